// The sound-library tracks: the base's levels, pause and status arithmetic,
// channel sets, the stream track's queueing and time scaling, and the bank
// track's patches and status.

#include "PathTestSupport.hpp"

#include "Host/cdvd/HostFileIo.hpp"
#include "Host/kernel/Kernel.hpp"
#include "QivXSound/OvurStream/src/stream.hpp"
#include "Snd/SndTestSupport.hpp"
#include "Support/SystemTestSupport.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/filesysopts.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
#include "tools/lib/SoundBankWriter.hpp"
#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

namespace {

using PathTest::Build;
using PathTest::Loop;
using namespace Path;

// A stream track whose status is given and whose sends are counted.
class FixedStream : public PathTrackSndStream {
public:
    FixedStream() : PathTrackSndStream(3) {}
    // Stands in for asking the sound library: it hands over the given status and clears the flag
    // that asks for a new one.
    void CheckStatus() override {
        mStatus = given;
        mUpdateStatus = 0;
    }
    void UpdateSendGain() override { ++sends; }
    PATHSTATUS given{};
    int sends = 0;
};

class PathSndTrack : public PathTest::Engine {};

TEST_F(PathSndTrack, LevelsOutsideTheirRangesAreRefused) {
    FixedStream t;
    struct Case {
        const char *what;
        int result;
        int expected;
    };
    // The calls run while the array is built, in the order written, so the sends they cause are
    // already counted when the results are compared.
    const Case cases[] = {
        {"volume 128", t.SetVolume(128), -8},
        {"volume -1", t.SetVolume(-1), -8},
        {"volume 0", t.SetVolume(0), 0},
        {"gain 1.01", t.SetGain(1.01f), -8},
        {"gain -0.01", t.SetGain(-0.01f), -8},
        {"gain 1", t.SetGain(1.0f), 0},
        {"pitch 16385", t.SetPitchMult(16385), -8},
        {"pitch -1", t.SetPitchMult(-1), -8},
        {"stretch 2047", t.SetStretchMult(2047), -8},
        {"stretch 8193", t.SetStretchMult(8193), -8},
        {"stretch 4096 again", t.SetStretchMult(4096), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // Volume 0 and gain 1 changed something; the same values again do not.
    EXPECT_EQ(t.sends, 2);
    EXPECT_EQ(t.SetVolume(0), 0);
    EXPECT_EQ(t.SetGain(1.0f), 0);
    EXPECT_EQ(t.sends, 2);
    EXPECT_EQ(t.GetVolume(), 0);
}

TEST_F(PathSndTrack, BarsAndBeatsComeFromThePlayingNode) {
    MusicProject::Project p = Loop(1);
    // The node lasts 4000 ms: two bars of 2000, each with four beats of 500. With 1300 left, 2700
    // have passed, which is five whole beats, so beat 6 is playing, counted from 1. The rest of
    // the beat is 1300 mod 500 = 300.
    p.nodes[0].fields.Set("bars", 2).Set("beats", 4);
    ASSERT_EQ(Add(Build(p)), 0);
    // The node's bars and beats are looked up in the current project, so it is set by hand here
    // and cleared again at the end.
    Path::rwstate = Path::rwstates[0];
    FixedStream t;
    t.given.playingnode = 0;
    t.given.nodeduration = 4000;
    t.given.timeleftinnode = 1300;
    PATHSTATUS s{};
    EXPECT_EQ(t.GetPathStatus(&s), 1);
    EXPECT_EQ(s.barduration, 2000u);
    EXPECT_EQ(s.beatduration, 500u);
    EXPECT_EQ(s.playingbeat, 6);
    EXPECT_EQ(s.timeleftinbar, 1300u);
    EXPECT_EQ(s.timeleftinbeat, 300u);
    // Time scaling: stretched half as long at twice the pitch; stopped by pitch 0.
    t.mSndPlayOpts->pitchmult = 8192;
    EXPECT_EQ(t.GetPathStatus(&s), 1);
    EXPECT_EQ(s.nodeduration, 2000u);
    EXPECT_EQ(s.barduration, 1000u);
    EXPECT_EQ(s.timeleftinbeat, 150u);
    // The scaling must go into the copy that is returned. Applied to the stored status, a second
    // call would halve 2000 to 1000.
    EXPECT_EQ(t.GetPathStatus(&s), 1);
    EXPECT_EQ(s.nodeduration, 2000u) << "scaled once, not on every call";
    // At pitch 0 the music does not move on, so the times become the largest int instead of being
    // divided by 0.
    t.mSndPlayOpts->pitchmult = 0;
    EXPECT_EQ(t.GetPathStatus(&s), 1);
    for (unsigned int v :
         {s.nodeduration, s.barduration, s.beatduration, s.timeleftinnode, s.timeleftinbar, s.timeleftinbeat})
        EXPECT_EQ(v, 0x7FFFFFFFu);
    EXPECT_EQ(s.timeremaining, 0x7FFFFFFF);
    // Without a node, nothing divides.
    t.mSndPlayOpts->pitchmult = 4096;
    t.given = PATHSTATUS{};
    // The project has one node, so node 5 gives no bars or beats to divide by; the beat fields
    // must come out as 0.
    t.given.playingnode = 5;
    t.given.nodeduration = 900;
    // The earlier status is still held, so it has to be renewed before the changed one is seen.
    t.UpdateStatus();
    EXPECT_EQ(t.GetPathStatus(&s), 1);
    EXPECT_EQ(s.beatduration, 0u);
    EXPECT_EQ(s.playingbeat, 0);
    Path::rwstate = nullptr;
}

TEST_F(PathSndTrack, APauseByPitchComesBackToThePitchItHad) {
    FixedStream t;
    EXPECT_EQ(t.GetPitchMult(), 4096);
    t.Pause(1);
    EXPECT_EQ(t.GetPitchMult(), 0);
    t.Pause(0);
    EXPECT_EQ(t.GetPitchMult(), 4096);
    // Paused from a pitch that was set to 0.
    t.SetPitchMult(3000);
    // Writing the field directly leaves the 3000 set before as the pitch to return to. A pause
    // that took over the 0 would leave the track standing still after the resume.
    t.mPitchMult = 0;
    t.Pause(1);
    EXPECT_EQ(t.GetPitchMult(), 0);
    t.Pause(0);
    EXPECT_EQ(t.GetPitchMult(), 3000);
}

TEST_F(PathSndTrack, ARemovedChannelSetIsFreeAndCountsAgainWhenRouted) {
    FixedStream t;
    // The list of channels ends at -1. The four values before it give two source channels.
    t.RouteChannels(2, 0, 0, 1, 1, -1);
    EXPECT_EQ(t.mNumChannelSets, 1);
    EXPECT_EQ(t.mChannelSets[2].channelset, 0);
    EXPECT_EQ(t.mChannelSets[2].numsourcechannels, 2);
    t.RemoveChannelSet(2);
    EXPECT_EQ(t.mNumChannelSets, 0);
    EXPECT_EQ(t.mChannelSets[2].channelset, -1);
    // The -1 in channelset marks a free set. The removal has to check it, or the count would fall
    // to -1 here.
    t.RemoveChannelSet(2);
    EXPECT_EQ(t.mNumChannelSets, 0) << "a free set is not removed twice";
    t.RouteChannels(2, 1, 0, -1);
    EXPECT_EQ(t.mNumChannelSets, 1);
    t.RouteChannels(9, 0, 0, -1);
    EXPECT_EQ(t.mNumChannelSets, 1) << "no such set";
    // The angles are stored as ints: 90.7 loses its fraction, and 1e12, too large for an int, is
    // held at the greatest one.
    t.AddChannelSet(2, 2, 90.7f, 1e12f, CHANNELNORM_SQRT);
    EXPECT_EQ(t.mChannelSets[2].frontangle, 90);
    EXPECT_EQ(t.mChannelSets[2].rearangle, 0x7FFFFFFF);
    int a, b, c, d;
    t.mChannelSets[2].volume = 77;
    t.GetChannelsVolume(2, a, b, c, d);
    EXPECT_EQ(a, 77);
    EXPECT_EQ(b + c + d, 0);
}

// Tracks on a running sound library.
class PathSndLive : public PathTest::Engine {
protected:
    // The sound library must run before the engine is set up on it, and TearDown goes the other
    // way round.
    void SetUp() override {
        SndTest::Options o;
        o.mainVoices = 12;
        o.change = [](SNDSYSSET &s) { s.maxstreams = 4; };
        ASSERT_EQ(SndTest::Start(o), 0);
        PathTest::Engine::SetUp();
    }
    void TearDown() override {
        PathTest::Engine::TearDown();
        SndTest::Stop();
        // These blocks hold stream memory, so they are freed after the sound library has stopped
        // using them.
        for (void *b : blocks)
            bFree(b);
        // There is a directory just in the tests that called Files. The file system is put back
        // first and the directory, which was its root, goes last.
        if (dir) {
            FILE_restore();
            FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
            FILE_setopts(&o);
            dir.reset();
        }
    }
    void Files() {
        TestSupport::StartSystem();
        dir = std::make_unique<TestSupport::TempDir>("tw_path");
        ASSERT_TRUE(Host::HostFiles::SetRoot(dir->path.c_str()));
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        o.DiscType = 0;
        FILE_setopts(&o);
        ASSERT_EQ(FILE_init(nullptr, 0), 1);
    }
    std::unique_ptr<TestSupport::TempDir> dir;
    int Stream() {
        // The stream needs room for its own administration, for 32 requests here, on top of 64 KiB
        // of data.
        const int size = SNDSTRM_overhead(32, 8) + 65536;
        void *mem = bMalloc(size, bMemoryAlignmentFlags(64));
        blocks.push_back(mem);
        SNDPLAYOPTS opts;
        SNDplaysetdef(&opts);
        return SNDSTRM_create(&opts, 32, 8, mem, size);
    }
    std::vector<void *> blocks;
};

// The length of the region a request found, once the stream has read its header.
int QueuedLength(int request) {
    SNDREQUESTSTATUS rs{};
    // A request's length is unknown until the stream has read the region's header, which takes
    // service calls. After 3,000 tries of 1 ms the answer is -1.
    for (int i = 0; i < 3000; ++i) {
        SNDSYS_service();
        if (SNDSTRM_requeststatus(request, &rs) == 0 && rs.state != 0)
            return rs.timetoend;
        KernelDelayThreadUs(1000);
    }
    return -1;
}

TEST_F(PathSndLive, ARegionIsQueuedFromTheCacheWhenTheCacheHoldsIt) {
    Files();
    // Byte 128,000 of the cache holds a 100 ms region, of the file a 200 ms one.
    SoundStream::Format f;
    // At 22,050 samples a second, 2,205 samples last 100 ms and 4,410 last 200 ms. The length
    // found below thus tells whether the cache or the file was read.
    f.samplerep = 8;
    const std::vector<uint8_t> shorter =
        SoundStream::Request(f, {SoundSynth::Tone(440, 22050, 2205, 8000)}, 2205);
    const std::vector<uint8_t> longer =
        SoundStream::Request(f, {SoundSynth::Tone(440, 22050, 4410, 8000)}, 4410);
    std::vector<char> cache(200000, 0);
    std::memcpy(cache.data() + 128000, shorter.data(), shorter.size());
    std::string file(128000, '\0');
    file.append(reinterpret_cast<const char *>(longer.data()), longer.size());
    dir->Write("THEME.MUS", file);
    struct Case {
        int cacheSize;
        int length;
    };
    // A cache of 200,000 bytes reaches past the region at 128,000; one of 100,000 ends before it,
    // so the file must be used.
    for (const Case c : {Case{200000, 100}, Case{100000, 200}}) {
        SCOPED_TRACE(c.cacheSize);
        const int handle = Stream();
        ASSERT_GE(handle, 0);
        auto *t = new PathTrackSndStream(3);
        ASSERT_EQ(t->AttachStreamInstance(handle, nullptr), 0);
        EXPECT_EQ(t->AttachStreamInstance(handle, nullptr), -188);
        char path[] = "THEME.MUS";
        t->SetFilePath(path);
        t->StreamCache(cache.data(), c.cacheSize);
        // The offset counts units of 128 bytes: 1000 * 128 = 128,000.
        const int r = t->Play(3, 1000, 0, 0, 1500);
        ASSERT_GE(r, 0);
        EXPECT_EQ(QueuedLength(r), c.length);
        EXPECT_EQ(t->mRequests[0].requesthandle, r);
        EXPECT_EQ(t->mRequests[0].node, 3);
        // The duration is kept as the caller gave it, 1500, whatever the length of the region
        // itself.
        EXPECT_EQ(t->mRequests[0].duration, 1500);
        EXPECT_EQ(t->mStatus.readyforrequest, 0);
        // The newest request takes place 0, so the one for node 3 moves to place 1.
        ASSERT_GE(t->Play(4, 1000, 0, 0, 900), 0);
        EXPECT_EQ(t->mRequests[1].node, 3) << "the older request moved up";
        EXPECT_EQ(t->mActiveRequests, 2);
        EXPECT_EQ(t->TimeRemaining(5), -8);
        EXPECT_EQ(t->TimeRemaining(2), -8) << "no request there";
        // A pointer that is not null at first shows that the detach really writes it. The stream
        // was attached without a buffer, so null comes back.
        char *buffer = reinterpret_cast<char *>(1);
        EXPECT_EQ(t->DetachStreamInstance(buffer), handle);
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(t->DetachStreamInstance(buffer), -43);
        EXPECT_LT(t->Play(3, 0, 0, 0, 100), 0) << "no stream";
        delete t;
        // Detaching gave the stream back to the test, so deleting the track does not end it and it
        // is destroyed here.
        SNDSTRM_destroy(handle);
    }
}

TEST_F(PathSndLive, AnImplementationWithBufferSecondsMakesItsOwnStream) {
    ASSERT_EQ(Add(Build(Loop())), 0);
    ASSERT_EQ(PATH_createstreamtrack(0x11000002, "A.MUS", 2500), 0);
    auto *t = static_cast<PathTrackSndStream *>(PATH_createstreamimp(0x11000002, 3, 1.5f));
    ASSERT_NE(t, nullptr);
    EXPECT_GE(t->mHandle, 0);
    ASSERT_NE(t->mBuffer, nullptr);
    ASSERT_NE(SNDSTRMI_getstreamptr(t->mHandle), nullptr);
    // The handle is copied because the implementation goes with its track in the next call.
    const int handle = t->mHandle;
    EXPECT_EQ(PATH_destroy(0x11000002), 1);
    EXPECT_EQ(SNDSTRMI_getstreamptr(handle), nullptr) << "the track's own stream went with it";
}

// Eight 500 ms tones at 48 kHz, patch p at 200 + 100 p Hz.
std::vector<uint8_t> EightTones() {
    SoundBank::BankWriter w;
    for (int p = 0; p < 8; ++p) {
        // 24,000 samples at 48,000 a second give the 500 ms that the test below uses as the length
        // of a beat.
        const std::vector<int16_t> tone = SoundSynth::Tone(200.0 + 100 * p, 48000, 24000, 8000);
        w.SetPatch(
            p, SoundBank::Patch{{SoundBank::SpuTimbre(
                   w.AddSample(SoundBank::PART_SPU, SoundBank::EncodeAdpcm(tone)), 24000, 48000, false)}});
    }
    return w.Build();
}

TEST_F(PathSndLive, ABankNodePlaysItsBeatsPatchAndCountsTheBeatsToCome) {
    MusicProject::Project p = Loop(1);
    p.nodes[0].fields.Set("beats", 4).Set("beat_playbeats", 1);
    ASSERT_EQ(Add(Build(p)), 0);
    // Held, so that the timer pass of the driver's ticks leaves the current project alone.
    ASSERT_EQ(PATHI_lock("test", 0x7FFFFFFF), 1);
    Path::rwstate = Path::rwstates[0];
    SndTest::ArenaBank bank(EightTones());
    int handle = -1;
    ASSERT_EQ(SNDbankadd(&handle, bank.bank), 7);
    auto *t = new PathTrackSndBank(4);
    // The second argument packs two numbers: the upper half is the sub-bank, 2, and the lower half
    // the first patch, 5.
    EXPECT_EQ(t->Play(0, 0x00020005, 3, 0, 500), -1) << "sub-bank 2 is not there";
    ASSERT_EQ(t->AttachSubBank(2, handle), 0);
    EXPECT_EQ(t->AttachSubBank(2, handle), -188);
    const int voice = t->Play(0, 0x00020005, 3, 0, 500);
    ASSERT_GE(voice, 0);
    // Beats come in counted from 1 and are stored from 0: beat 3 becomes 2, and patch 5 + 2 = 7
    // plays.
    EXPECT_EQ(t->mPatchNum, 7);
    EXPECT_EQ(t->mHandle, handle);
    EXPECT_EQ(t->mRequest.beat, 2);
    // Beat 1: request beat 0, three beats to come.
    ASSERT_GE(t->Play(0, 0x00020005, 1, 0, 500), 0);
    EXPECT_EQ(t->mPatchNum, 5);
    EXPECT_LT(SNDtimeremaining(voice), 0) << "the previous voice was stopped";
    bool sawThirty = false;
    // Forty ticks of 10 ms make 400 ms, less than the tone's 500, so the voice is still playing at
    // the last check. SNDtimeremaining counts in hundredths of a second, hence the factor of 10.
    for (int tick = 0; tick < 40; ++tick) {
        t->CheckStatus();
        const int left = SNDtimeremaining(t->mRequest.requesthandle) * 10;
        ASSERT_GT(left, 0);
        EXPECT_EQ(t->mStatus.nodeduration, 2000u);
        EXPECT_EQ(t->mStatus.timeleftinnode, static_cast<unsigned int>(3 * 500 + left)) << tick;
        EXPECT_EQ(t->mStatus.timebuffered, 500);
        // With 300 ms left in this beat and three beats of 500 to come, the node has 1800 left.
        // The flag makes sure that this moment was really met.
        if (left == 300) {
            sawThirty = true;
            EXPECT_EQ(t->mStatus.timeleftinnode, 1800u);
        }
        SndTest::Ticks(1);
    }
    EXPECT_TRUE(sawThirty);
    // The voice's programmed volume is read back while it plays.
    t->SetGain(0.5f);
    // The volume the track reports is refreshed from the voice by the status check, so the halved
    // gain shows after it.
    t->CheckStatus();
    EXPECT_EQ(t->GetVolume(), SNDCTRL_getprogvol(t->mRequest.requesthandle));
    EXPECT_LT(t->GetVolume(), 127);
    // Detaching returns the handle but leaves the bank loaded; the test added it and removes it
    // below, after the track is gone.
    EXPECT_EQ(t->DetachSubBank(2), handle);
    EXPECT_EQ(t->GetSubBankPtr(2), nullptr);
    delete t;
    EXPECT_EQ(SNDbankremove(handle), 0) << "an attached bank stays its owner's";
    PATHI_unlock();
}

} // namespace
