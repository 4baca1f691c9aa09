// Sound streams, their controls and status, and the chunked stream engine
// under them.

#include "SndTestSupport.hpp"

#include "Nokra/bPrintf.hpp"

#include "QivXSound/OvurStream/src/stream.hpp"
#include "snd/source/library/cmn/sndpktplay.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <vector>

namespace {

using SoundStream::Format;

std::vector<int16_t> Tone(int frames, double hz = 440.0, int rate = 22050) {
    return SoundSynth::Tone(hz, rate, frames, 12000);
}

// Bytes kept in the arena, where the engine can name them.
struct ArenaBytes {
    uint8_t *p = nullptr;
    int size = 0;
    // The optional room adds zero bytes after the data, so that a walk over the chunks which runs
    // past the data still reads inside this block.
    explicit ArenaBytes(const std::vector<uint8_t> &bytes, int room = 0)
        : size(static_cast<int>(bytes.size()) + room) {
        // An empty vector still asks for 4 bytes, so that p is a real block for the destructor to
        // free.
        p = static_cast<uint8_t *>(bMalloc(size > 0 ? size : 4, bMemoryAlignmentFlags(64)));
        std::memset(p, 0, static_cast<size_t>(size));
        std::memcpy(p, bytes.data(), bytes.size());
    }
    ~ArenaBytes() { bFree(p); }
    // Copying is ruled out because two objects would free the same block.
    ArenaBytes(const ArenaBytes &) = delete;
    ArenaBytes &operator=(const ArenaBytes &) = delete;
};

// Puts chunks one after another without padding of its own, giving the image of a request as it
// lies in memory.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

STREAMHEADER *Engine(int handle) {
    // A stream engine handle is the arena offset of a tap, and the tap points to its engine.
    // Nothing is checked here, so the handle must belong to an engine that still exists.
    return bPtr32<TAPSTRUCT>{static_cast<uint32_t>(handle)}.get()->stream.get();
}

int FreeEngineRequests(int handle) {
    int n = 0;
    for (REQUESTSTRUCT *r = Engine(handle)->freereq.get(); r; r = r->next.get())
        ++n;
    return n;
}

// Tests drive the streams by hand: SNDSYS_service moves requests and packets along, and driver
// ticks let time pass so that sound is played.
class SndStream : public ::testing::Test {
protected:
    void SetUp() override {
        SndTest::Options o;
        o.mainVoices = 12;
        o.change = [](SNDSYSSET &s) { s.maxstreams = 6; };
        ASSERT_EQ(SndTest::Start(o), 0);
        // Fixes the fade timer at 20 ms an update, which the step count of the fade test relies
        // on: 1000 / 20 = 50.
        Snd::gVariableTimerPeriod = 20.0f;
    }
    void TearDown() override {
        // Covers the six streams set in SetUp, whether or not a test created them. It comes before
        // the blocks are freed because the streams live in that memory.
        for (int i = 0; i < 6; ++i)
            SNDSTRM_destroy(i);
        SndTest::Stop();
        for (void *b : mBlocks)
            bFree(b);
    }
    int Create(int requests = 4, int packets = 16, int buffer = 32768) {
        // The overhead covers the request and packet lists, and the rest of the block is left for
        // stream data. A block is kept until TearDown even when the test destroys its stream
        // earlier.
        const int size = SNDSTRM_overhead(requests, packets) + buffer;
        void *mem = bMalloc(size, bMemoryAlignmentFlags(64));
        mBlocks.push_back(mem);
        SNDPLAYOPTS opts;
        SNDplaysetdef(&opts);
        return SNDSTRM_create(&opts, requests, packets, mem, size);
    }
    // Service passes, with sound-driver ticks between them when asked.
    void Serve(int passes, int ticks = 0) {
        for (int i = 0; i < passes; ++i) {
            // With ticks at 0, service runs but the driver plays nothing, so frame counts after
            // such a pass are exactly what was submitted.
            SNDSYS_service();
            if (ticks)
                SndTest::Ticks(ticks);
        }
    }
    std::vector<void *> mBlocks;
};

TEST_F(SndStream, RequestHandlesCountPerStreamAndAFullListRefusesWithoutTheEngine) {
    int streams[4];
    // One request each, so that the second one queued on a stream already finds the list full.
    for (int &s : streams)
        s = Create(1);
    ASSERT_EQ(streams[3], 3);
    const std::vector<uint8_t> one = SoundStream::Request(Format{}, {Tone(280)}, 280);
    ArenaBytes a(one), b(one);
    const int first = SNDSTRM_queuemem(3, 0, a.p, 0);
    // A handle is a serial number times 256 plus the stream number: the first request on stream 3
    // gives 259. The serial counts separately for each stream, and the low byte leads back to the
    // stream.
    EXPECT_EQ(first, 256 + 3);
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(3);
    // Counted before the refused call. An unchanged count afterwards shows that the stream's own
    // list was checked first and no engine request was used up.
    const int freeBefore = FreeEngineRequests(s->streamhandle);
    EXPECT_EQ(SNDSTRM_queuemem(3, 0, b.p, 0), -13);
    EXPECT_EQ(FreeEngineRequests(s->streamhandle), freeBefore) << "the engine was asked";
    SNDSTRM_purge(3);
    // Gives 259 + 256 = 515. The refused request in between took no serial number.
    EXPECT_EQ(SNDSTRM_queuemem(3, 0, b.p, 0), first + 256);
    EXPECT_EQ(SNDSTRM_queuemem(9, 0, b.p, 0), -8);
    EXPECT_EQ(SNDSTRM_queuefile(9, 0, "x", 0), -8);
    EXPECT_EQ(SNDSTRM_modifyhold(first, 0), -8) << "purged";
}

TEST_F(SndStream, AHoldKeepsDataBackUntilEnoughIsBuffered) {
    Format f; // 22,050 Hz mono QivXA
    SNDSAMPLEFORMAT sf{22050, 1, 10};
    const uint32_t rate = SNDSTRMI_calcdatarate(&sf);
    // This comes to 11714 bytes a second after integer division, and the hold test below turns
    // buffered bytes into milliseconds with it.
    EXPECT_EQ(rate, 22050u * 136u / 256u);
    struct Case {
        int frames;
    };
    // At 22050 Hz, 1120 frames last about 51 ms and 11760 about 533 ms, so the second can satisfy
    // a hold of 500 ms and the first cannot.
    for (const Case c : {Case{28 * 40}, Case{28 * 420}}) {
        SCOPED_TRACE(c.frames);
        const int st = Create(4, 64, 65536);
        ASSERT_GE(st, 0);
        ArenaBytes data(SoundStream::Request(f, {Tone(c.frames)}, 28 * 20));
        const int req = SNDSTRM_queuemem(st, 500, data.p, 0);
        ASSERT_GT(req, 0);
        SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(st);
        SNDSYS_service(); // the header
        ASSERT_EQ(s->state, 1);
        // Read after the header pass and before the pass that decides on the hold, so the
        // expectation uses the amount which that pass will see. For example, 6000 bytes give 6000
        // * 1000 / 11714 = 512 ms, which is enough.
        const int buffered = STREAM_gettable(s->streamhandle);
        const bool enough = static_cast<uint32_t>(buffered) * 1000u / rate >= 500u;
        SNDSYS_service();
        SNDREQUESTSTATUS rs;
        ASSERT_EQ(SNDSTRM_requeststatus(req, &rs), 0);
        // The engine holds the whole region and has nothing left to read, but
        // a free request remains: only the buffered time releases the hold.
        EXPECT_EQ(rs.state != 0, enough) << buffered << " bytes buffered";
        // Lowering the hold to 0 takes effect at the next service pass. State 0 is a request held
        // back, 2 one that is playing and 3 one that has ended.
        EXPECT_EQ(SNDSTRM_modifyhold(req, 0), 0);
        SNDSYS_service();
        ASSERT_EQ(SNDSTRM_requeststatus(req, &rs), 0);
        EXPECT_EQ(rs.state, 2);
        SNDSTRM_destroy(st);
    }
    // A hold of -1 lasts until changed; one above 32,767 ms keeps its value.
    const int st = Create();
    ArenaBytes data(SoundStream::Request(f, {Tone(28 * 400)}, 28 * 20));
    const int req = SNDSTRM_queuemem(st, -1, data.p, 0);
    // The 11200 frames last about 508 ms, so the amount of data is not what keeps this request
    // waiting.
    Serve(4);
    SNDREQUESTSTATUS rs;
    SNDSTRM_requeststatus(req, &rs);
    EXPECT_EQ(rs.state, 0);
    EXPECT_EQ(SNDSTRM_modifyhold(req, 40000), 0);
    EXPECT_EQ(SNDSTRMI_getrequestptr(req)->holdtime, 40000);
}

TEST_F(SndStream, SameFormatRequestsJoinAndANewRateRestartsAfterTheFirstPlayedOut) {
    const int st = Create(4, 32, 65536);
    const Format f{22050, 8, false};
    ArenaBytes a(SoundStream::Request(f, {Tone(2000)}, 500));
    ArenaBytes b(SoundStream::Request(f, {Tone(2000, 660.0)}, 500));
    Format other = f;
    other.samplerate = 11025;
    ArenaBytes c(SoundStream::Request(other, {Tone(1000, 330.0, 11025)}, 500));
    // All three are queued before the first service pass, so the later ones are already waiting
    // when the earlier ones run out.
    const int ra = SNDSTRM_queuemem(st, 0, a.p, 0);
    const int rb = SNDSTRM_queuemem(st, 0, b.p, 0);
    const int rc = SNDSTRM_queuemem(st, 0, c.p, 0);
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(st);
    Serve(3);
    // The handle identifies this start of the voice. The same handle later means that the next
    // request was joined on, and a different one means a restart.
    const int voice = s->shandle;
    ASSERT_GE(SNDVOICEI_get(voice), 0);
    SNDREQUESTSTATUS status;
    bool sawPending = false;
    // Bounded at 60 passes of one service and one tick each, so a stuck stream fails the checks
    // below instead of hanging the test.
    for (int i = 0; i < 60 && SNDSTRM_requeststatus(rb, &status) == 0 && status.state != 3; ++i) {
        Serve(1, 1);
        // Compared only while the second request still exists. Once it is gone, the restart for
        // the new rate may already have given the stream another handle.
        if (SNDSTRMI_getrequestptr(rb)) {
            EXPECT_EQ(s->shandle, voice) << "the second request restarted the voice";
        }
        // State 2 is the wait in which the new format is known but the old sound has not played
        // out. It has to be noticed inside the loop because it passes.
        sawPending = sawPending || s->state == 2;
    }
    // A request that has ended can still be asked about and answers with state 3, so callers need
    // not catch the moment it finishes.
    SNDSTRM_requeststatus(ra, &status);
    EXPECT_EQ(status.state, 3);
    SNDSTRM_requeststatus(rb, &status);
    EXPECT_EQ(status.state, 3);
    EXPECT_TRUE(sawPending) << "the new rate did not wait for the old to drain";
    for (int i = 0; i < 10 && s->cursf.samplerate != 11025; ++i)
        Serve(1, 1);
    EXPECT_EQ(s->cursf.samplerate, 11025);
    EXPECT_EQ(s->state, 1);
    EXPECT_NE(s->shandle, voice);
    SNDSTRM_requeststatus(rc, &status);
    EXPECT_EQ(status.state, 2);
    EXPECT_GT(status.timetoend, 0);
    for (int i = 0; i < 60 && SNDSTRM_requeststatus(rc, &status) == 0 && status.state != 3; ++i)
        Serve(1, 1);
    EXPECT_EQ(status.state, 3);
    EXPECT_EQ(status.currenttime, 0);
    EXPECT_EQ(status.timetoend, 0);
    SNDSTREAMSTATUS ss;
    EXPECT_EQ(SNDSTRM_status(st, &ss), 0);
    EXPECT_EQ(ss.outstandingrequests, 0);
}

TEST_F(SndStream, DataChunksAreCheckedAgainstTheChunk) {
    const Format f{22050, 8, false}, mt{22050, 4, false};
    auto pcm = [](int frames) { return std::vector<uint8_t>(static_cast<size_t>(frames) * 2, 0x11); };
    // The 64 frames take 128 bytes. With the start moved by 64, only half of them still lie inside
    // the chunk, so the whole chunk must be dropped.
    std::vector<uint8_t> pastEnd = SoundStream::DataChunk(false, 64, {pcm(64)});
    pastEnd[12] = 0x40; // channel 0 starts 64 bytes further on
    // 65 frames of 16 bits need 130 bytes and the chunk has 128.
    std::vector<uint8_t> tooMany = SoundStream::DataChunk(false, 65, {pcm(64)});
    std::vector<uint8_t> generic = SoundStream::DataChunk(true, 256, {pcm(256)});
    struct Case {
        const char *what;
        std::vector<uint8_t> header, data;
        int frames; // submitted
    };
    const Case cases[] = {
        {"a good chunk", SoundStream::HeaderChunk(f, 1, 64), SoundStream::DataChunk(false, 64, {pcm(64)}),
         64},
        {"zero frames", SoundStream::HeaderChunk(f, 1, 64), SoundStream::DataChunk(false, 0, {pcm(64)}), 0},
        {"an offset past the chunk", SoundStream::HeaderChunk(f, 1, 64), pastEnd, 0},
        {"more frames than bytes", SoundStream::HeaderChunk(f, 1, 65), tooMany, 0},
        {"big-endian words after GSTR", SoundStream::HeaderChunk(Format{22050, 8, true}, 1, 256), generic,
         256},
        {"three channels", SoundStream::HeaderChunk(f, 3, 64),
         SoundStream::DataChunk(false, 64, {pcm(64), pcm(64), pcm(64)}), 0},
        // MT is measured by no fixed bytes a frame, but its decoder's bound is four a frame.
        {"an MT chunk", SoundStream::HeaderChunk(mt, 1, 640), SoundStream::DataChunk(false, 640, {pcm(64)}),
         640},
        {"MT frames past the decoder's count", SoundStream::HeaderChunk(mt, 1, 0x3D000118),
         SoundStream::DataChunk(false, 0x3D000118, {pcm(64)}), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int st = Create();
        ArenaBytes data(Join({c.header, c.data, SoundStream::EndChunk()}));
        // Queuing succeeds for the bad chunks too, because they are checked when the stream reads
        // them. A refusal therefore shows as 0 frames outstanding and not as an error here.
        ASSERT_GT(SNDSTRM_queuemem(st, 0, data.p, 0), 0);
        // No ticks are given, so nothing has been played and the outstanding frames equal the
        // frames submitted.
        Serve(3);
        SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(st);
        EXPECT_EQ(SNDPKTPLAY_framesoutstanding(s->packetinstancehandle), c.frames);
        SNDSTRM_destroy(st);
    }
}

TEST_F(SndStream, ControlsStoreTheirValuesAndReachThePlayingVoice) {
    const int st = Create();
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(st);
    // Pairs a control with the option field it writes, through a member pointer, so one loop can
    // check values beyond the range. A time factor of 1000 is raised to 2048 and 10000 lowered to
    // 8192; the call still returns 0.
    struct Clamp {
        int (*fn)(int, int);
        int value;
        uint16_t SNDPLAYOPTS::*field;
        int stored;
    };
    for (const Clamp &c : {Clamp{SNDSTRM_timemult, 1000, &SNDPLAYOPTS::timemult, 2048},
                           Clamp{SNDSTRM_timemult, 10000, &SNDPLAYOPTS::timemult, 8192},
                           Clamp{SNDSTRM_pitchmult, 20000, &SNDPLAYOPTS::pitchmult, 16384}}) {
        EXPECT_EQ(c.fn(st, c.value), 0);
        EXPECT_EQ(s->po.*c.field, c.stored);
    }
    SNDSTRM_timemult(st, 4096);
    SNDSTRM_pitchmult(st, 4096);
    EXPECT_EQ(SNDSTRM_setvol(st, -1, 0.5f), 0);
    // 0.5 * 127 is 63.5, and the conversion cuts it to 63.
    EXPECT_EQ(SNDSTRM_getprogvol(st), static_cast<int>(0.5f * 127.0f));
    // Channel -1 means all channels and 0 to 5 name one of them, so 6 and -2 lie just outside. The
    // effect level below takes a bus number in that place and has no value for all, so -1 is
    // refused there.
    EXPECT_EQ(SNDSTRM_setvol(st, 6, 0.5f), -8);
    EXPECT_EQ(SNDSTRM_setvol(st, -2, 0.5f), -8);
    EXPECT_EQ(SNDSTRM_setazimuth(st, 7, 0.0f), -8);
    EXPECT_EQ(SNDSTRM_fxlevel(st, Snd::gMaxFxBuses, 10), -8);
    EXPECT_EQ(SNDSTRM_fxlevel(st, -1, 10), -8);
    EXPECT_EQ(SNDSTRM_setvol(st + 1, -1, 0.5f), -8);
    SNDREQUESTSTATUS rs;
    // No request was queued, yet a handle on an existing stream reads as ended. The error -8 is
    // kept for handles whose stream does not exist, as with stream 5 below.
    EXPECT_EQ(SNDSTRM_requeststatus(256 + st, &rs), 0);
    EXPECT_EQ(rs.state, 3);
    EXPECT_EQ(SNDSTRM_requeststatus(-1, &rs), -8);
    EXPECT_EQ(SNDSTRM_requeststatus(256 + 5, &rs), -8);

    // A stereo stream playing: the azimuths reach its two voices.
    SNDSTRM_setvol(st, -1, 1.0f);
    ArenaBytes data(SoundStream::Request(Format{22050, 8, false}, {Tone(4000), Tone(4000, 550.0)}, 500));
    ASSERT_GT(SNDSTRM_queuemem(st, 0, data.p, 0), 0);
    Serve(2);
    const int voice = SNDVOICEI_get(s->shandle);
    ASSERT_GE(voice, 0);
    const CHANPUB &m = sndgs.chan[voice];
    ASSERT_EQ(m.numchan, 2);
    EXPECT_EQ(SNDSTRM_setazimuth(st, -1, 0.0f), 0);
    // The table holds directions in 256ths of a turn, hence the factor of 256 to reach the 16-bit
    // azimuth.
    EXPECT_EQ(sndgs.chan[m.voices[0]].azimuth, Snd::gAzimuthSpacingsLut[1][0] * 256);
    EXPECT_EQ(sndgs.chan[m.voices[1]].azimuth, Snd::gAzimuthSpacingsLut[1][1] * 256);
    // 315 / 360 * 65536 = 57344, and 45 degrees gives 8192 in the same way.
    EXPECT_EQ(Snd::StreamAzimuth(315.0f), 57344);
    EXPECT_EQ(Snd::StreamAzimuth(45.0f), 8192);
    // Channel numbers in these calls are not voice positions. For this stereo stream, channel 1
    // reaches the first voice and channel 2, used below, the second.
    EXPECT_EQ(SNDSTRM_setazimuth(st, 1, 0.0f), 0);
    EXPECT_EQ(sndgs.chan[m.voices[0]].azimuth, 0) << "the left channel straight ahead";
    EXPECT_EQ(SNDSTRM_setvol(st, 2, 0.25f), 0);
    EXPECT_FLOAT_EQ(sndgs.chan[m.voices[1]].programmedVol, 0.25f);
    EXPECT_EQ(SNDSTRM_fxlevel(st, 0, 127), 0);
    // The factor is 1/127, so level 127 is stored as about 1.0.
    EXPECT_FLOAT_EQ(s->pFxVolume[0], 127 * 0.007874016f);

    // A timed fade: 0.02 a 20 ms update from 1.0 to 0 over one second.
    SNDSTRM_setvol(st, -1, 1.0f);
    EXPECT_EQ(SNDSTRM_autovol(st, 1000, 0), 0);
    float last = 1.0f;
    int updates = 0;
    while (Snd::gVariableTimerList.items > 0 && updates < 100) {
        // The test moves the timer on itself, one update at a time, so the fade does not depend on
        // real time. The list becomes empty when the fade ends, and 100 is the bound if it does
        // not.
        Snd::gVariableTimerTick += 1;
        SNDSYSI_variabletimerservice();
        ++updates;
        const float v = s->sourceChannelState[0].vol;
        EXPECT_LT(v, last);
        // The last step is left out because it stops at zero and may be shorter than 0.02.
        // Rounding in the repeated subtraction can also leave a tiny rest, which is why 51 updates
        // are accepted.
        if (v > 0.0f) {
            EXPECT_NEAR(last - v, 0.02f, 1e-4f);
        }
        last = v;
    }
    EXPECT_GE(updates, 50);
    EXPECT_LE(updates, 51);
    EXPECT_EQ(s->sourceChannelState[0].vol, 0.0f);
    EXPECT_EQ(sndgs.chan[m.voices[0]].programmedVol, 0.0f);
    // Time 0 sets at once and stops a running fade.
    SNDSTRM_autovol(st, 1000, 127);
    EXPECT_GT(Snd::gVariableTimerList.items, 0);
    EXPECT_EQ(SNDSTRM_autovol(st, 0, 127), 0);
    EXPECT_EQ(Snd::gVariableTimerList.items, 0);
    // The stream has two channels, but the fourth state is set as well: the call writes the volume
    // for channels that the present sound does not use.
    EXPECT_EQ(s->sourceChannelState[3].vol, 1.0f);
    // Destroying a stream takes its faders off the list.
    SNDSTRM_autovol(st, 500, 0);
    SNDSTRM_destroy(st);
    EXPECT_EQ(Snd::gVariableTimerList.items, 0);
}

TEST_F(SndStream, AStreamOnAnotherStreamsTapPlaysWhatItsOwnerQueued) {
    // The owner's engine, as the movie player keeps one.
    const int engineBytes = STREAM_overhead(4, 1, 1) + 32768;
    void *engineMemory = bMalloc(engineBytes, bMemoryAlignmentFlags(64));
    mBlocks.push_back(engineMemory);
    const int engine = STREAM_create(4, 1, 1, engineMemory, engineBytes);
    ASSERT_NE(engine, 0);
    // No buffer is added to this size, since the data stays in the owner's engine. Eight bytes
    // less is already refused.
    const int size = SNDSTRM_overheadtap(4, 16);
    void *mem = bMalloc(size, bMemoryAlignmentFlags(64));
    mBlocks.push_back(mem);
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    EXPECT_EQ(SNDSTRM_createtap(engine, &opts, 4, 16, mem, size - 8), -9) << "too little memory";
    const int st = SNDSTRM_createtap(engine, &opts, 4, 16, mem, size);
    ASSERT_GE(st, 0);
    ArenaBytes data(SoundStream::Request(Format{22050, 8, false}, {Tone(2000)}, 500));
    // The owner queues the data and gets an engine id; the sound stream is then told which id to
    // play. The last argument is the type of the end chunk, the bytes of "SCEl" read as a
    // little-endian number.
    const int id = STREAM_queuemem(engine, data.p, 0, 0x6C454353);
    ASSERT_NE(id, 0);
    const int req = SNDSTRM_queuerequestid(st, 0, id);
    EXPECT_EQ(req, 256 + st);
    Serve(2);
    SNDSTREAMCHANNEL *s = SNDSTRMI_getstreamptr(st);
    EXPECT_EQ(s->fromtap, 1);
    EXPECT_GE(SNDVOICEI_get(s->shandle), 0);
    EXPECT_GT(SNDPKTPLAY_framesoutstanding(s->packetinstancehandle), 0);
    // Its destruction leaves the owner's engine alone.
    EXPECT_EQ(SNDSTRM_destroy(st), 0);
    // A nonzero buffer size shows that the engine still exists. Its owner has to destroy it, after
    // which the same handle gives 0.
    EXPECT_NE(STREAM_buffersize(engine), 0);
    STREAM_destroy(engine);
    EXPECT_EQ(STREAM_buffersize(engine), 0);
}

TEST_F(SndStream, EngineHandsChunksToItsTapAndRefusesBadHandles) {
    EXPECT_EQ(STREAM_overhead(2, 1, 1), 448 + 584 + 12 + 16);
    std::vector<uint8_t> block(static_cast<size_t>(STREAM_overhead(2, 1, 1)) + 6144);
    ArenaBytes mem(block);
    EXPECT_EQ(STREAM_create(257, 1, 1, mem.p, mem.size), 0);
    EXPECT_EQ(STREAM_create(2, 17, 1, mem.p, mem.size), 0);
    // The block has 6144 bytes beyond the overhead, which is enough, while 64 fewer are refused.
    EXPECT_EQ(STREAM_create(2, 1, 1, mem.p, mem.size - 64), 0);
    const int h = STREAM_create(2, 1, 1, mem.p, mem.size);
    ASSERT_NE(h, 0);
    EXPECT_EQ(STREAM_state(h), STREAM_IDLE);
    EXPECT_EQ(STREAM_get(h + 4), nullptr);
    EXPECT_EQ(STREAM_gettable(12345), 0);
    const std::vector<uint8_t> payload(100, 7);
    ArenaBytes src(Join({SoundStream::Chunk("ABCD", payload), SoundStream::Chunk("SCEl", {}),
                         SoundStream::Chunk("LATE", payload)}));
    // A size of 0 makes the engine measure the data by walking its chunks up to the end type given
    // last.
    const int id = STREAM_queuemem(h, src.p, 0, 0x6C454353);
    EXPECT_NE(id, 0);
    STREAMCHUNKHDR *c = STREAM_get(h);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, 0x44434241);
    // The size in a chunk header includes the 8 bytes of the header: 100 + 8 = 108.
    EXPECT_EQ(c->size, 108u);
    STREAMCHUNKHDR *end = STREAM_get(h);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->type, 0x6C454353);
    EXPECT_EQ(STREAM_get(h), nullptr) << "the chunk after the end is not part of the request";
    STREAM_release(h, c);
    // The second release of the same chunk must change nothing. If it were counted again, the
    // usage would not come back to exactly 0.
    STREAM_release(h, c);
    STREAM_release(h, end);
    EXPECT_EQ(Engine(h)->bufferusage, 0);
    EXPECT_EQ(STREAM_state(h), STREAM_IDLE);
    STREAM_destroy(h);
    EXPECT_EQ(STREAM_state(h), 0);
    EXPECT_EQ(STREAM_queuemem(h, src.p, 0, 0), 0);
}

// A chunk header as damaged data may carry it: type and size as given,
// then `payload` bytes.
std::vector<uint8_t> RawChunk(int32_t type, uint32_t size, size_t payload) {
    // The size is written as given and is not derived from the payload, so the header can claim
    // more or less than what follows.
    std::vector<uint8_t> out(8 + payload, 0);
    std::memcpy(out.data(), &type, 4);
    std::memcpy(out.data() + 4, &size, 4);
    return out;
}

TEST_F(SndStream, ADamagedChunkEndsItsRequestAndASizeWalkWithoutItsEndIsRefused) {
    const int bytes = STREAM_overhead(4, 1, 1) + 16384;
    std::vector<uint8_t> block(static_cast<size_t>(bytes));
    ArenaBytes mem(block);
    const int h = STREAM_create(4, 1, 1, mem.p, mem.size);
    ASSERT_NE(h, 0);
    const int32_t kEnd = 0x6C454353;
    const std::vector<uint8_t> payload(100, 7);
    // The refusals are release messages.
    const int printing = EnableReleasePrintf;
    // Switched on for the test, which looks for the refusal texts in the captured output; the
    // earlier value is put back at the end.
    EnableReleasePrintf = 1;
    struct Case {
        const char *what;
        std::vector<uint8_t> bad;
    } const cases[] = {
        {"a chunk of 4 bytes", RawChunk(0x41414141, 4, 8)},
        {"a chunk of the wrap mark's type", RawChunk(-1, 16, 8)},
        {"a chunk of the consumed type", RawChunk(-2, 16, 8)},
        {"a chunk larger than the whole buffer", RawChunk(0x41414141, 20000, 8)},
    };
    for (const Case &c : cases) {
        // The good chunk takes 8 + 100 = 108 bytes, which is the offset the message must name for
        // the damaged one behind it. The two chunks after that are well formed but must not be
        // delivered.
        const std::vector<uint8_t> data =
            Join({SoundStream::Chunk("ABCD", payload), c.bad, SoundStream::Chunk("LATE", payload),
                  SoundStream::Chunk("SCEl", {})});
        ArenaBytes src(data);
        ::testing::internal::CaptureStdout();
        // The size is given here, so the data is not walked beforehand. The request is accepted
        // and the damage is found when the chunks are read.
        ASSERT_NE(STREAM_queuemem(h, src.p, src.size, kEnd), 0) << c.what;
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("STREAM: data in memory: the chunk at offset 108"), std::string::npos)
            << c.what << out;
        STREAMCHUNKHDR *first = STREAM_get(h);
        ASSERT_NE(first, nullptr) << c.what;
        EXPECT_EQ(first->type, 0x44434241) << c.what;
        // The reader still gets a chunk of the end type, in place of the damaged one, so code that
        // waits for the end of a request does not wait for ever.
        STREAMCHUNKHDR *end = STREAM_get(h);
        ASSERT_NE(end, nullptr) << c.what;
        EXPECT_EQ(end->type, kEnd) << c.what << ": the request ends at the damaged chunk";
        EXPECT_EQ(STREAM_get(h), nullptr) << c.what;
        STREAM_release(h, first);
        STREAM_release(h, end);
        EXPECT_EQ(Engine(h)->bufferusage, 0) << c.what;
        EXPECT_EQ(STREAM_state(h), STREAM_IDLE) << c.what;
    }
    // Measured by its chunks, data whose end chunk never comes is refused:
    // a damaged chunk on the way, or none within 16 MiB of chunks.
    for (const std::vector<uint8_t> &data :
         {Join({SoundStream::Chunk("ABCD", payload), RawChunk(0x41414141, 4, 8),
                SoundStream::Chunk("SCEl", {})}),
          Join({SoundStream::Chunk("ABCD", payload), SoundStream::Chunk("LATE", payload)})}) {
        ArenaBytes src(data, 64); // zeros after: the walk ends on them, inside the block
        ::testing::internal::CaptureStdout();
        // With size 0 the walk needs an end chunk to know the length, so the whole request is
        // refused and the engine stays idle.
        EXPECT_EQ(STREAM_queuemem(h, src.p, 0, kEnd), 0);
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("no end chunk"), std::string::npos);
        EXPECT_EQ(STREAM_state(h), STREAM_IDLE);
    }
    {
        // 16 MiB of well-formed chunks and no end: the walk stops there.
        std::vector<uint8_t> big(static_cast<size_t>(17) << 20, 0);
        // Writes 17 headers, each claiming 1 MiB, over a block of zeros. The limit of 16 MiB is
        // thus reached while the chunks are still well formed and inside the block.
        for (size_t at = 0; at + (1 << 20) <= big.size(); at += 1 << 20) {
            const std::vector<uint8_t> c = RawChunk(0x41414141, 1 << 20, 0);
            std::memcpy(big.data() + at, c.data(), 8);
        }
        ArenaBytes src(big);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(STREAM_queuemem(h, src.p, 0, kEnd), 0);
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("within 16 MiB"), std::string::npos);
    }
    EnableReleasePrintf = printing;
    STREAM_destroy(h);
}

// Filters route by the chunk type: a chunk sent to the null or abort tap,
// or left to the catch-all's null tap, is consumed where it lies and never
// counts as buffered data; the tap sees only its own chunks.
TEST_F(SndStream, ChunksForNoTapAreConsumedOutsideTheBufferUsage) {
    const int bytes = STREAM_overhead(4, 3, 1) + 16384;
    std::vector<uint8_t> block(static_cast<size_t>(bytes));
    ArenaBytes mem(block);
    const int h = STREAM_create(4, 3, 1, mem.p, mem.size);
    ASSERT_NE(h, 0);
    auto type = [](const char *t) {
        int32_t v;
        // Copies the four characters as they lie in memory, so the number compares equal to the
        // type field of a chunk with that tag.
        std::memcpy(&v, t, 4);
        return v;
    };
    // A filter compares the chunk type under a mask: -1 compares every bit, and a mask of 0 with a
    // value of 0 matches any type. The third filter must match anything, or some chunks would have
    // nowhere to go, so the mask of 5 is refused.
    STREAM_setfilter(h, 1, -1, type("SKIP"), STREAM_ABORTTAP);
    STREAM_setfilter(h, 2, -1, type("ABCD"), 1);
    STREAM_setfilter(h, 3, 5, 0, 1); // refused: the last filter stays a catch-all
    STREAM_setfilter(h, 3, 0, 0, STREAM_NULLTAP);
    // Filters are numbered from 1 in the call but stored from index 0, so this is the third one.
    EXPECT_EQ(Engine(h)->filter.get()[2].tapnum, STREAM_NULLTAP);
    const std::vector<uint8_t> payload(52, 3);
    ArenaBytes src(Join({SoundStream::Chunk("ABCD", payload), SoundStream::Chunk("SKIP", payload),
                         SoundStream::Chunk("OTHR", payload), SoundStream::Chunk("ABCD", payload),
                         SoundStream::Chunk("SCEl", {})}));
    ASSERT_NE(STREAM_queuemem(h, src.p, 0, type("SCEl")), 0);
    // Each chunk is 52 + 8 = 60 bytes, making 120 for the two. The end chunk falls to the null tap
    // here as well, so the tap gets null after its two chunks.
    EXPECT_EQ(Engine(h)->bufferusage, 2 * 60) << "only the two chunks of the tap";
    EXPECT_EQ(STREAM_gettable(h), 2 * 60);
    EXPECT_EQ(STREAM_isendofstream(h), 0) << "the tap still has data";
    STREAMCHUNKHDR *a = STREAM_get(h);
    STREAMCHUNKHDR *b = STREAM_get(h);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->type, type("ABCD"));
    EXPECT_EQ(b->type, type("ABCD"));
    EXPECT_EQ(STREAM_get(h), nullptr);
    STREAM_release(h, a);
    STREAM_release(h, b);
    EXPECT_EQ(Engine(h)->bufferusage, 0);
    // The stream counts as ended after both chunks have been released, not when the last one was
    // fetched.
    EXPECT_EQ(STREAM_isendofstream(h), 1);
    STREAM_destroy(h);
}

// A canceled request's chunks still waiting on the tap are given back; the
// tap goes on with the next request's; a second cancel or an id of no
// request does nothing.
TEST_F(SndStream, ACanceledRequestGivesBackItsWaitingChunks) {
    const int bytes = STREAM_overhead(4, 1, 1) + 16384;
    std::vector<uint8_t> block(static_cast<size_t>(bytes));
    ArenaBytes mem(block);
    const int h = STREAM_create(4, 1, 1, mem.p, mem.size);
    ASSERT_NE(h, 0);
    const int32_t kEnd = 0x6C454353;
    const std::vector<uint8_t> payload(52, 5);
    ArenaBytes a(Join({SoundStream::Chunk("AAAA", payload), SoundStream::Chunk("AAAA", payload),
                       SoundStream::Chunk("SCEl", {})}));
    ArenaBytes b(Join({SoundStream::Chunk("BBBB", payload), SoundStream::Chunk("SCEl", {})}));
    const int first = STREAM_queuemem(h, a.p, 0, kEnd);
    ASSERT_NE(first, 0);
    // Taken before the second request is queued, so the difference further down is the second
    // one's share. Measuring both keeps the test free of assumptions about how the engine counts
    // end chunks.
    const int firstBytes = STREAM_gettable(h);
    const int second = STREAM_queuemem(h, b.p, 0, kEnd);
    ASSERT_NE(second, 0);
    const int secondBytes = STREAM_gettable(h) - firstBytes;
    ASSERT_GT(secondBytes, 0);
    // None of the first request's chunks has been fetched, so its whole share must leave both the
    // waiting bytes and the buffer usage.
    STREAM_cancelrequest(h, first);
    EXPECT_EQ(STREAM_gettable(h), secondBytes);
    EXPECT_EQ(Engine(h)->bufferusage, secondBytes);
    STREAM_cancelrequest(h, first);
    STREAM_cancelrequest(h, 0x7FFFFF01);
    EXPECT_EQ(STREAM_gettable(h), secondBytes) << "nothing more given back";
    STREAMCHUNKHDR *c = STREAM_get(h);
    ASSERT_NE(c, nullptr);
    int32_t want;
    std::memcpy(&want, "BBBB", 4);
    EXPECT_EQ(c->type, want) << "the tap goes on with the second request";
    STREAM_release(h, c);
    STREAMCHUNKHDR *end = STREAM_get(h);
    ASSERT_NE(end, nullptr);
    STREAM_release(h, end);
    EXPECT_EQ(Engine(h)->bufferusage, 0);
    EXPECT_EQ(STREAM_isendofstream(h), 1);
    // Canceling the later request while the earlier one's chunks wait keeps those.
    const int again = STREAM_queuemem(h, a.p, 0, kEnd);
    const int later = STREAM_queuemem(h, b.p, 0, kEnd);
    ASSERT_NE(again, 0);
    ASSERT_NE(later, 0);
    // This is the opposite order: the canceled chunks lie behind the ones that stay. The waiting
    // bytes fall back to the first share, and the next chunk fetched is still one of the earlier
    // request.
    STREAM_cancelrequest(h, later);
    EXPECT_EQ(STREAM_gettable(h), firstBytes);
    EXPECT_EQ(Engine(h)->bufferusage, firstBytes);
    int32_t early;
    std::memcpy(&early, "AAAA", 4);
    STREAMCHUNKHDR *kept = STREAM_get(h);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->type, early);
    STREAM_destroy(h);
}

} // namespace
