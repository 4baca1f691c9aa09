// Packet players and asynchronous bank loads.

#include "SndTestSupport.hpp"

#include "Host/cdvd/HostFileIo.hpp"
#include "Support/SystemTestSupport.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "snd/source/library/cmn/sndbankasync.hpp"
#include "snd/source/library/cmn/sndpktplay.hpp"
#include "snd/source/library/mix/mix.hpp"
#include "tools/lib/SoundBankWriter.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// A pointer to one of these goes to SNDPKTPLAY_create as the callback data, which is how the two
// free functions below reach the vectors of the running test. Entries stay in the order the
// callbacks ran.
struct Events {
    std::vector<void *> released;
    std::vector<int> frames;
};

// The cast is right only because Player passes an Events pointer as the callback data; both
// callbacks depend on that pairing.
void OnRelease(void *samples, void *data) {
    static_cast<Events *>(data)->released.push_back(samples);
}
void OnFrames(int, int frames, void *data) {
    static_cast<Events *>(data)->frames.push_back(frames);
}

// Test bodies run inside the critical section that SetUp enters. They fetch packets and report
// played frames by calling the player's internal functions themselves, then run the queued
// callbacks with SNDPKTPLAYI_flushcallbackdata, so each step can be checked on its own.
class SndPacket : public ::testing::Test {
protected:
    void SetUp() override {
        SndTest::Options o;
        o.mainVoices = 6;
        // Four streams here match the four player slots that TearDown walks; raise both together.
        o.change = [](SNDSYSSET &s) { s.maxstreams = 4; };
        ASSERT_EQ(SndTest::Start(o), 0);
        SNDSYS_entercritical();
    }
    void TearDown() override {
        // Players are stopped and destroyed before their memory is freed below, because each one
        // lives in a block from Block. An empty slot has a null entry and is skipped.
        for (int p = 0; p < 4; ++p)
            if (sndpps.ppc[p]) {
                SNDPKTPLAY_stop(p);
                SNDPKTPLAY_destroy(p);
            }
        SNDSYS_leavecritical();
        SndTest::Stop();
        for (void *b : mBlocks)
            bFree(b);
    }
    // The memory is cleared because bMalloc is not relied on to do it, so a block used as samples
    // holds silence. TearDown frees whatever is recorded in mBlocks, and tests must not free it
    // themselves.
    void *Block(int bytes) {
        void *b = bMalloc(bytes, 0);
        std::memset(b, 0, static_cast<size_t>(bytes));
        mBlocks.push_back(b);
        return b;
    }
    // A started player of `channels` 16-bit channels with room for `packets`.
    int Player(int channels, int packets, Events *events) {
        // Creation is given no packet count, just a block and its size, so the room for packets
        // comes from the size computed here.
        const int size = SNDPKTPLAY_overhead(packets);
        const int p = SNDPKTPLAY_create(OnRelease, OnFrames, events, Block(size), size);
        EXPECT_GE(p, 0);
        SNDSAMPLEFORMAT fmt{24000, static_cast<uint8_t>(channels), 8};
        SNDSAMPLEATTR attr;
        SND_attrsetdef(&attr);
        // This render mode gives the player a software mixer voice. The unpacker test needs that,
        // since it looks its voice up in sndmix.
        attr.rendermode = SNDRENDER_MAINCPU;
        SNDPLAYOPTS opts;
        SNDplaysetdef(&opts);
        EXPECT_GE(SNDPKTPLAY_start(p, &fmt, &attr, &opts), 0);
        return p;
    }
    // Returns what the submit returns: a running number from 0 for an accepted packet, or a
    // negative error. The braces clear the remaining channel pointers, and a mono caller leaves
    // the second one null.
    int Submit(int p, int frames, void *left, void *right = nullptr) {
        SNDPACKET pk{};
        pk.numframes = static_cast<uint32_t>(frames);
        pk.psamples[0] = left;
        pk.psamples[1] = right;
        return SNDPKTPLAY_submit(p, &pk);
    }
    // Counts voices with a nonzero status, so a test can compare the number in use before and
    // after a restart.
    int Busy() {
        int n = 0;
        for (int v = 0; v < sndgs.voicestotal; ++v)
            n += sndgs.chan[v].status != 0;
        return n;
    }
    std::vector<void *> mBlocks;
};

// With room for 8 packets, seven submits return 0 to 6 and the eighth returns -13. Keeping one
// entry unused lets a ring tell full from empty when it compares its two positions.
TEST_F(SndPacket, TheRingKeepsOneEntryFree) {
    Events ev;
    const int p = Player(1, 8, &ev);
    void *data = Block(64);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(Submit(p, 16, data), k);
    EXPECT_EQ(SNDPKTPLAY_submitspace(p), 0);
    EXPECT_EQ(Submit(p, 16, data), -13);
    // The refused packet adds nothing: the count is 7 * 16 = 112 frames, not 128.
    EXPECT_EQ(SNDPKTPLAY_framesoutstanding(p), 7 * 16);
    EXPECT_EQ(SNDPKTPLAY_purge(p, 0, 1), -15);
    // Starting again while playing frees the old set first.
    const int before = Busy();
    SNDSAMPLEFORMAT fmt{24000, 1, 8};
    SNDSAMPLEATTR attr;
    SND_attrsetdef(&attr);
    attr.rendermode = SNDRENDER_MAINCPU;
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    // The second start uses the same mono format. If the first voice were not freed, Busy would
    // come out one higher than before.
    ASSERT_GE(SNDPKTPLAY_start(p, &fmt, &attr, &opts), 0);
    EXPECT_EQ(Busy(), before);
}

// Plays the part of the two voices by hand: channel 0 and channel 1 fetch packets separately, and
// a packet's samples go back to their owner after both channels have fetched past it. The second
// half checks how played frames are counted and how the callback queue behaves when it fills.
TEST_F(SndPacket, StereoReleasesFramesAndMissingChannels) {
    Events ev;
    const int p = Player(2, 8, &ev);
    void *a = Block(64), *b = Block(64);
    Submit(p, 32, a, b);
    // The null right channel makes this packet exist for channel 1 without samples, which is a
    // different case from having no packet at all.
    Submit(p, 48, a, nullptr);
    int frames = 0, cont = 0;
    EXPECT_EQ(SNDPKTPLAYI_get(p, 0, &frames, &cont), a);
    EXPECT_EQ(frames, 32);
    EXPECT_EQ(SNDPKTPLAYI_get(p, 0, &frames, &cont), a);
    // Callbacks are queued while packets are fetched and run here, so the vectors are looked at
    // after a flush to see what has been queued so far.
    SNDPKTPLAYI_flushcallbackdata();
    EXPECT_TRUE(ev.released.empty()) << "channel 1 has not fetched the first packet";
    EXPECT_EQ(SNDPKTPLAYI_get(p, 1, &frames, &cont), b);
    EXPECT_TRUE(ev.released.empty());
    // SNDPKTPLAY_NODATA means that there is a packet but no samples for this channel. A null
    // result, as channel 0 gets further down, means that no packet is left.
    EXPECT_EQ(SNDPKTPLAYI_get(p, 1, &frames, &cont), SNDPKTPLAY_NODATA) << "no data for this channel";
    SNDPKTPLAYI_flushcallbackdata();
    ASSERT_EQ(ev.released.size(), 1u) << "released at the first fetch after both fetched it";
    // There is one release for a packet, not one for each buffer: the callback gets the channel 0
    // pointer, and b is not reported separately.
    EXPECT_EQ(ev.released[0], a);
    EXPECT_EQ(SNDPKTPLAYI_get(p, 0, &frames, &cont), nullptr) << "nothing left, but the release test ran";
    SNDPKTPLAYI_flushcallbackdata();
    EXPECT_EQ(ev.released.size(), 2u);
    // Only the channel of the highest voice reports played frames.
    const int master = SNDVOICEI_get(sndpps.ppc[p]->shandle);
    // Yields 0 or 1, the channel on the higher voice, so 1 - high names the other one. Both
    // channels play the same frames at once, and counting both reports would subtract them twice.
    const int high = SNDPKTPLAYI_gethighchannel(master, 2);
    const uint32_t out = sndpps.ppc[p]->outstandingplatformframes;
    SNDPKTPLAYI_freeframes(p, 1 - high, 10);
    EXPECT_EQ(sndpps.ppc[p]->outstandingplatformframes, out);
    SNDPKTPLAYI_freeframes(p, high, 10);
    EXPECT_EQ(sndpps.ppc[p]->outstandingplatformframes, out - 10);
    // More reports than the queue holds run it early rather than overwrite it.
    for (int k = 0; k < 100; ++k)
        SNDPKTPLAYI_freeframes(p, high, 0);
    EXPECT_EQ(ev.frames.size(), 96u) << "the 97th report ran the 96 queued";
    SNDPKTPLAYI_flushcallbackdata();
    EXPECT_EQ(ev.frames.size(), 101u);
}

// Plants a buffer in the player as if time stretching had allocated it, then stops twice. The
// allocation count must change at the first stop and stay the same at the second.
TEST_F(SndPacket, StoppingFreesTimeStretchBuffersOnce) {
    Events ev;
    const int p = Player(1, 4, &ev);
    // Taken from the sound memory manager rather than from Block, because the stop gives it back
    // to that manager and nummallocs follows it.
    void *ts = SNDMEMI_allocz(64);
    ASSERT_NE(ts, nullptr);
    const int allocs = sndgs.mm->nummallocs;
    // The player keeps an arena offset instead of a pointer. Zero stands for no buffer, and
    // resetting it to zero is what keeps the second stop from freeing the same memory again.
    sndpps.ppc[p]->ptsdata[0].Offset = bArenaOffset(ts);
    EXPECT_EQ(SNDPKTPLAY_stop(p), 0);
    const int after = sndgs.mm->nummallocs;
    EXPECT_NE(after, allocs) << "the buffer was freed";
    EXPECT_EQ(sndpps.ppc[p]->ptsdata[0].Offset, 0u);
    EXPECT_EQ(SNDPKTPLAY_stop(p), 0);
    EXPECT_EQ(sndgs.mm->nummallocs, after) << "and only once";
    EXPECT_EQ(sndpps.ppc[p]->shandle, -1);
}

TEST_F(SndPacket, ThePacketUnpackerFillsWithZerosAndReportsOneCallLater) {
    Events ev;
    const int p = Player(1, 4, &ev);
    std::vector<int16_t> pcm(300);
    // Samples run from 1 to 300, so no real sample is zero and the zero fill after them can be
    // told apart.
    for (int i = 0; i < 300; ++i)
        pcm[static_cast<size_t>(i)] = static_cast<int16_t>(i + 1);
    auto *data = static_cast<int16_t *>(Block(600));
    std::memcpy(data, pcm.data(), 600);
    Submit(p, 300, data);
    const int master = SNDVOICEI_get(sndpps.ppc[p]->shandle);
    // Voice numbers run through the two hardware groups first and then the mixer voices, so both
    // counts come off to give the index into sndmix.smv. With counts of 48 and 0, for instance,
    // voice 50 would be mixer voice 2.
    const int mixer = master - sndgs.sso.set.voicesspu - sndgs.sso.set.voicesiopcpu;
    auto *src = static_cast<SFILTERNODE *>(sndmix.smv[mixer].pups);
    ASSERT_NE(src, nullptr);
    float a[512], b[512];
    // The filter is asked for 512 frames and has 300. It returns the 300 real ones, writes them to
    // b as unscaled floats, and clears the other 212.
    EXPECT_EQ(src->filterfn(src, 512, a, b, 0), 300);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(b[i], i < 300 ? static_cast<float>(i + 1) : 0.0f) << i;
    SNDPKTPLAYI_flushcallbackdata();
    EXPECT_TRUE(ev.frames.empty());
    // The 300 frames of the previous call are reported during this one, although it produces
    // nothing itself. Frames therefore reach OnFrames one call after they were unpacked.
    EXPECT_EQ(src->filterfn(src, 512, a, b, 0), 0) << "starved: nothing this call";
    SNDPKTPLAYI_flushcallbackdata();
    ASSERT_EQ(ev.frames.size(), 1u);
    EXPECT_EQ(ev.frames[0], 300);
    // A packet with no data for the channel plays as silence.
    Submit(p, 64, nullptr);
    // The buffer may still hold zeros from earlier calls, so it is filled with 5 first; the zeros
    // checked below must then have been written by the filter.
    for (float &x : b)
        x = 5.0f;
    // Returns 64, not 0: a packet without samples still takes up its time, unlike a starved call.
    EXPECT_EQ(src->filterfn(src, 64, a, b, 0), 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(b[i], 0.0f);
}

// Asynchronous loads.

std::vector<uint8_t> ToneBank(int patches, bool mixer) {
    // Writes one description line for each patch and compiles them in memory. Patch 1, for
    // example, becomes "patch 1 tone hz=400 seconds=0.4 rate=24000", and the mixer suffix makes
    // the bank playable without a move to sound RAM.
    std::vector<std::string> lines;
    for (int p = 0; p < patches; ++p)
        lines.push_back("patch " + std::to_string(p) + " tone hz=" + std::to_string(300 + 100 * p) +
                        " seconds=0.4 rate=24000" + (mixer ? " mixer=1" : ""));
    std::vector<uint8_t> bank;
    std::string error;
    EXPECT_TRUE(SoundBank::CompileBankDescription(lines, bank, error)) << error;
    return bank;
}

// Serves loads from memory and from files alike. A test that reads files calls Files first, and
// mFiles tells TearDown whether there is a file system to undo.
class SndAsyncBank : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::StartSystem();
        ASSERT_EQ(SndTest::Start(), 0);
    }
    void TearDown() override {
        if (mFiles) {
            FILE_restore();
            FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
            FILE_setopts(&o);
        }
        SndTest::Stop();
        for (void *b : mBlocks)
            bFree(b);
    }
    void Files(const std::string &root) {
        // A failed assertion here leaves this helper but not the calling test, and mFiles then
        // stays false, so TearDown does not restore a file system that was not set up.
        ASSERT_TRUE(Host::HostFiles::SetRoot(root.c_str()));
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        o.DiscType = 0;
        FILE_setopts(&o);
        ASSERT_EQ(FILE_init(nullptr, 0), 1);
        mFiles = true;
    }
    void *Block(int bytes) {
        void *b = bMalloc(bytes, 64);
        mBlocks.push_back(b);
        return b;
    }
    // Runs the sound service and driver until the file load ends (bounded).
    int Finish() {
        // The state is 0 while loading, 1 on success and negative on failure, so any nonzero value
        // ends the loop. If 2000 passes are not enough, the 0 returned fails the caller's check.
        for (int k = 0; k < 2000 && SNDBANK_asyncdone() == 0; ++k) {
            SNDSYS_service();
            EXPECT_TRUE(Host::Audio::AdvanceTicks(1));
        }
        return SNDBANK_asyncdone();
    }
    // Handed to SNDBANK_asyncload, which calls it with the size of the bank header to obtain
    // memory for it. It is static so that it converts to a plain function pointer.
    static void *Header(int size) { return bMalloc(size, 64); }
    std::vector<void *> mBlocks;
    bool mFiles = false;
};

TEST_F(SndAsyncBank, LoadBufferSizesAndBanksFromMemory) {
    // Both sizes are written as 504 bytes plus four equal shares. A share of 100000 is capped at
    // 24576, while a share of 1000 gives 960, which is 15 * 64.
    EXPECT_EQ(SNDBANKI_loadbufsize(504 + 4 * 100000), 24576);
    EXPECT_EQ(SNDBANKI_loadbufsize(504 + 4 * 1000), 960);
    // No device parts: ready at once.
    SndTest::ArenaBank main(ToneBank(2, true));
    int h = -1;
    // Here 8 comes back for a bank that is ready at once; the bank further down, whose samples
    // must still move, gives 7. Both are successes, so callers ask SNDBANK_asyncloadmemdone which
    // state they are in.
    EXPECT_EQ(SNDBANK_asyncloadmem(&h, main.bank), 8);
    EXPECT_EQ(SNDBANK_asyncloadmemdone(), 1);
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    EXPECT_GE(SNDBANK_play(h, 1, &opts), 0);
    // Sound-RAM samples: moved by the 100 Hz client, then resolved.
    SndTest::ArenaBank spu(ToneBank(3, false));
    int h2 = -1;
    EXPECT_EQ(SNDBANK_asyncloadmem(&h2, spu.bank), 7);
    EXPECT_EQ(SNDBANK_asyncloadmemdone(), 0);
    EXPECT_EQ(SNDbankheadersize(h2), -8) << "a slot still loading has no header";
    // The move to sound RAM runs on the host's own thread, so the ticks it
    // takes depend on the machine's load: bounded by time, not by ticks.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The ticks drive the client that moves the samples, so waiting without them would not finish.
    // The state is checked again after the loop, which turns a timeout into a failure.
    while (!SNDBANK_asyncloadmemdone() && std::chrono::steady_clock::now() < until)
        SndTest::Ticks(1);
    EXPECT_EQ(SNDBANK_asyncloadmemdone(), 1);
    EXPECT_EQ(SNDbankheadersize(h2), spu.bank->hdrsize);
    EXPECT_GE(SNDBANK_play(h2, 2, &opts), 0);
}

TEST_F(SndAsyncBank, ABankFromTheDiscLoadsAndPlays) {
    const char *build = std::getenv("TW_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "TW_BUILD_DIR is not set";
    // The bank path used below is relative to this root, so the build directory must contain
    // SOUND/IG_GLOBAL.
    Files(build);
    const int mem = 504 + 4 * 4096;
    const int h =
        SNDBANK_asyncload(const_cast<char *>("SOUND/IG_GLOBAL/IG_ENGINE.BNK"), 0, Block(mem), mem, Header);
    ASSERT_GE(h, 0);
    // The handle is given out as soon as the load starts, but the slot answers -8 like an invalid
    // one until Finish has run the load to its end.
    EXPECT_EQ(SNDbankheadersize(h), -8);
    EXPECT_EQ(Finish(), 1);
    ASSERT_GT(SNDbankheadersize(h), 0);
    // Capturing starts before the two sounds so that their beginning is recorded. The level check
    // then shows that they were heard, not merely that the play calls were accepted.
    SndTest::Capture capture;
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    // A sound-RAM note and a mixer voice.
    ASSERT_GE(SNDBANK_play(h, 1, &opts), 0);
    ASSERT_GE(SNDBANK_play(h, 5, &opts), 0);
    SndTest::Ticks(20);
    const std::vector<int16_t> samples = capture.Finish();
    EXPECT_GT(SndTest::Rms(SndTest::Channel(samples, 0, 2000)), 1000.0);
    EXPECT_EQ(SNDbankremove(h), 0);
}

TEST_F(SndAsyncBank, FailuresEndTheLoadAndFreeTheSlot) {
    TestSupport::TempDir dir("tw_sndasync");
    const std::vector<uint8_t> bank = ToneBank(4, false);
    {
        // Keeps the first two thirds of the bank, so the file opens but ends too early. The
        // enclosing block closes the stream, and so flushes the file, before a load reads it.
        std::ofstream cut(dir.path + "/CUT.BNK", std::ios::binary);
        cut.write(reinterpret_cast<const char *>(bank.data()),
                  static_cast<std::streamsize>(bank.size() * 2 / 3));
    }
    Files(dir.path);
    int largest = 0;
    // The free sound RAM, the allocation count and the next free slot are noted before the loads
    // and compared after each failure, so anything left behind by one shows up.
    const int freeBefore = SNDPLATFORM_memlargestunused(&largest);
    const int allocs = sndgs.mm->nummallocs;
    // This finds a free slot without reserving it, so repeated calls give the same number. The
    // loop at the end of the test has to mark slots itself for that reason.
    const int slot = SNDBANKI_alloc();
    const int mem = 504 + 4 * 1024;
    struct Case {
        const char *name;
        int error;
    } cases[] = {{"MISSING.BNK", -19}, {"CUT.BNK", -19}};
    for (const Case &c : cases) {
        const int h = SNDBANK_asyncload(const_cast<char *>(c.name), 0, Block(mem), mem, Header);
        // An error may be known at once or not until the file is read, so both a handle and the
        // error are accepted here. Finish must report the error in either case.
        EXPECT_TRUE(h == slot || h == c.error) << c.name << " " << h;
        EXPECT_EQ(Finish(), c.error) << c.name;
        EXPECT_EQ(SNDBANKI_alloc(), slot) << c.name << ": the slot is free again";
        EXPECT_EQ(SNDPLATFORM_memlargestunused(&largest), freeBefore)
            << c.name << ": sound RAM is free again";
        EXPECT_EQ(sndgs.mm->nummallocs, allocs) << c.name;
        EXPECT_EQ(sndbas.pi, nullptr);
    }
    // No free slot: nothing starts.
    std::vector<int> taken;
    for (int h = SNDBANKI_alloc(); h >= 0; h = SNDBANKI_alloc()) {
        // A non-null header and the lock make the slot look occupied. The value 1 is not a real
        // address, so the entries are cleared again before TearDown stops the sound system.
        sndgs.banklist[h].phdr = reinterpret_cast<BANKVER5 *>(uintptr_t(1));
        sndgs.banklist[h].locked = 1;
        taken.push_back(h);
    }
    EXPECT_EQ(SNDBANK_asyncload(const_cast<char *>("CUT.BNK"), 0, Block(mem), mem, Header), -9);
    EXPECT_EQ(sndbas.pi, nullptr);
    for (int h : taken)
        sndgs.banklist[h] = BANKLIST{};
}

} // namespace
