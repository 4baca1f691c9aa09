// The stream manager's channels over the sound library's streams, and the
// stream engine giving the drive to world data.

#include "AudioTestSupport.hpp"

#include "Host/iop/snddrv.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/OvurStream/src/stream.hpp"
#include "QivXSound/SFXCTL/NIS_RevManager.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "World/CarLoader.hpp"
#include "World/TrackStreamer.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

using namespace AudioTest;

namespace {

// Tests the half-open range from the pool's start up to, not including, start plus size, and gives
// false when the pool has no start. The base address itself counts as inside here, whereas the
// engine's own offset checks in a later test leave it out.
bool InAudioPool(const void *p) {
    const auto *start = static_cast<const char *>(gAudioMemoryManager.GetMemoryPoolStart());
    const auto *at = static_cast<const char *>(p);
    return start && at >= start && at < start + gAudioMemoryManager.GetMemoryPoolSize();
}

// Each test runs on a sound driver set up anew. A fatal failure in SetUp skips the test body, but
// TearDown still runs, so the cleanup has to cope with a test that stopped halfway.
class StreamChannels : public ::testing::Test {
protected:
    void SetUp() override {
        Ruri::System::Shutdown();
        Host::Iop::StartSoundDriverModule();
        mRig.mRoot.InitializeDriver();
        ASSERT_TRUE(Snd::System::IsInited());
    }
    void TearDown() override {
        // These two are globals that the tests below change, and a failed ASSERT can leave them
        // set. Without the reset the next test would start with world data seemingly loading.
        TheCarLoader.LoadingInProgress = 0;
        TheTrackStreamer.LoadingPhase = LOADING_IDLE;
        SNDSYS_restore();
        Ruri::System::Shutdown();
        delete mRig.mRoot.m_pQivXSND8Wrapper;
        // The rig is a member and is destroyed after TearDown, so it must not keep a pointer to
        // the deleted wrapper.
        mRig.mRoot.m_pQivXSND8Wrapper = nullptr;
    }
    Rig mRig;
};

TEST_F(StreamChannels, EachModeMakesItsChannelsAtTheirSizesAndSplitScreenHasNoSpeech) {
    // A channel's expected buffer is the library's overhead for its stream plus the sample data.
    // For music, 163840 bytes are five blocks of 32768, and each step of the increase constant
    // adds one more block.
    const int music = SNDSTRM_overhead(32, 8) + 163840 + INCREASE_MUSICSTREAM_BLOCKS * 32768;
    const int nis = SNDSTRM_overhead(32, 8) + 131072 + INCREASE_NISSFXSTRM_BLOCKS * 32768;
    const int speech = SNDSTRM_overhead(32, 16) + 65536;
    struct Case {
        eGAMEMODE mode;
        // Indexed by stream type, so the order of the numbers matters: speech, music, cut-scene
        // effects, then a type that has no channel in any mode.
        int sizes[STYPE_MAX]; // 0: no channel
    };
    for (const Case &c :
         {Case{SNDGM_FRONTEND, {speech, music, nis, 0}}, Case{SNDGM_RACE, {speech, music, nis, 0}},
          Case{SNDGM_SPLITSCREEN, {0, music, nis, 0}}}) {
        SCOPED_TRACE(c.mode);
        {
            // The inner scope ends the manager's life before the check that the global pointer is
            // null again, and before the next mode makes its own manager.
            QivXS_StreamManager manager;
            manager.InitializeStreams(c.mode);
            EXPECT_EQ(gpQivXS_StrmMgr, &manager);
            for (size_t i = 0; i < std::size(c.sizes); ++i) {
                const int type = static_cast<int>(i);
                QivXS_StreamChannel *channel = manager.GetStreamChannel(type);
                if (!c.sizes[i]) {
                    EXPECT_EQ(channel, nullptr) << type;
                    continue;
                }
                ASSERT_NE(channel, nullptr) << type;
                EXPECT_EQ(channel->m_SChP.StrmType, type);
                EXPECT_EQ(channel->m_SChP.StrmState, 0);
                EXPECT_GE(channel->m_handle, 0);
                EXPECT_EQ(channel->m_BufferSize, c.sizes[i]);
                EXPECT_TRUE(InAudioPool(channel->m_buffer));
            }
            // STYPE_MAX is one past the last type and must give null instead of an element beyond
            // the table.
            EXPECT_EQ(manager.GetStreamChannel(STYPE_MAX), nullptr);
        }
        EXPECT_EQ(gpQivXS_StrmMgr, nullptr);
    }
}

TEST_F(StreamChannels, VolumesTakeTheirOwnScalesAndABadRampChangesNothing) {
    QivXS_StreamManager manager;
    manager.InitializeStreams(SNDGM_FRONTEND);
    QivXS_StreamChannel *ch = manager.GetStreamChannel(STYPE_PA_SPEECH);
    ASSERT_NE(ch, nullptr);
    struct Ramp {
        int vol, ms, result, stored, library;
    };
    // The rows run in order on one channel and build on each other. Volume is clamped to 0..100
    // and scaled to 0..127 with the fraction dropped: 50 * 127 / 100 = 63.5 gives 63, and 150 is
    // stored as 100 and gives 127. The last row has a negative time, returns -5 and must leave the
    // zeros set by the row before it.
    for (const Ramp &r :
         {Ramp{50, 0, 0, 50, 63}, Ramp{150, 0, 0, 100, 127}, Ramp{-20, 0, 0, 0, 0}, Ramp{80, -1, -5, 0, 0}}) {
        SCOPED_TRACE(r.vol);
        EXPECT_EQ(ch->RampVol(r.vol, r.ms), r.result);
        EXPECT_EQ(ch->m_vol, r.stored);
        EXPECT_EQ(SNDSTRM_getprogvol(ch->m_handle), r.library);
    }
    // Unramped, the volume is on 0..127: 127 is full.
    ch->SetVol(127, false);
    EXPECT_EQ(ch->m_vol, 127);
    ch->SetVol(127, true);
    EXPECT_EQ(ch->m_vol, 100) << "ramped, it is on 0..100";

    ch->SetupBigFileStuff("SOUND\\PFDATA\\SPEECH.STR", 4096);
    EXPECT_STREQ(ch->m_pStrmFileName, "SOUND\\PFDATA\\SPEECH.STR");
    EXPECT_EQ(ch->m_nStreamOffset, 4096);
    EXPECT_EQ(ch->m_nBigFileOffset, 0);
    EXPECT_FALSE(ch->IsPlaying()) << "nothing queued";
    EXPECT_TRUE(ch->AlmostDone());
    EXPECT_EQ(ch->GetTimeBuffered(), 0);
}

TEST_F(StreamChannels, OnlyAudioStreamsGiveWayToWorldData) {
    auto *inPool = gAudioMemoryManager.AllocateMemoryChar(64, "test", false);
    ASSERT_TRUE(InAudioPool(inPool));
    const unsigned audio = bArenaOffset(inPool);
    const unsigned base = bArenaOffset(gAudioMemoryManager.GetMemoryPoolStart());
    // One past the pool's last byte. Both this and the base are refused as audio handles further
    // down, so a handle has to lie strictly between them.
    const unsigned end = base + static_cast<unsigned>(gAudioMemoryManager.GetMemoryPoolSize());
    void *outside = bMalloc(64, 0);
    const unsigned other = bArenaOffset(outside);
    struct Case {
        int carLoading;
        eLoadingPhase phase;
        bool audio, other, none;
    };
    // Either loading sign alone is enough to hold back audio. The last column is for offset 0,
    // which is answered like an audio offset, not like memory outside the pool.
    for (const Case &c :
         {Case{0, LOADING_IDLE, false, false, false}, Case{1, LOADING_IDLE, true, false, true},
          Case{0, static_cast<eLoadingPhase>(1), true, false, true}}) {
        TheCarLoader.LoadingInProgress = c.carLoading;
        TheTrackStreamer.LoadingPhase = c.phase;
        EXPECT_EQ(IsWorldDataStreaming(audio), c.audio);
        EXPECT_EQ(IsWorldDataStreaming(other), c.other);
        EXPECT_EQ(IsWorldDataStreaming(base), c.other) << "the pool's base is outside it";
        EXPECT_EQ(IsWorldDataStreaming(0), c.none);
    }
    EXPECT_TRUE(AssignAudioStreamHandle(audio));
    EXPECT_FALSE(AssignAudioStreamHandle(base));
    EXPECT_FALSE(AssignAudioStreamHandle(end));
    EXPECT_FALSE(AssignAudioStreamHandle(other));
    bFree(outside);
    gAudioMemoryManager.FreeMemory(inPool);
}

// A stream in audio memory stops for world data when it reads at low
// priority, and goes on once the loading is over.
TEST_F(StreamChannels, AnAudioStreamPausesWhileWorldDataLoadsAndGoesOnAfter) {
    constexpr int kChunk = 1024;
    constexpr int kChunks = 64;
    constexpr int32_t kEnd = 0x454E4421;
    // 64 chunks of 1024 bytes are 65536, and the closing chunk is a bare header of 8 bytes, so
    // 65544 in all.
    const int bytes = kChunk * kChunks + 8;
    auto *source = static_cast<uint8_t *>(bMalloc(bytes, bMemoryAlignmentFlags(64)));
    for (int i = 0; i < kChunks; ++i) {
        // The size in the header counts the header too, which leaves 1016 bytes of payload. They
        // are filled with the chunk's index so that the reader can check the order.
        const STREAMCHUNKHDR h{0x41544144, kChunk};
        std::memcpy(source + i * kChunk, &h, sizeof(h));
        std::memset(source + i * kChunk + 8, i, kChunk - 8);
    }
    const STREAMCHUNKHDR endChunk{kEnd, 8};
    std::memcpy(source + kChunks * kChunk, &endChunk, sizeof(endChunk));
    for (const bool audio : {true, false}) {
        SCOPED_TRACE(audio);
        // Room for 16384 bytes of data against a source of 65536, so the stream fills up and stops
        // with most of the source still unread.
        const int size = STREAM_overhead(4, 1, 1) + 16384;
        // Where the block lies is the one difference between the two passes, and it decides
        // whether the stream gives way.
        char *block = audio ? gAudioMemoryManager.AllocateMemoryChar(size, "test", false)
                            : static_cast<char *>(bMalloc(size, bMemoryAlignmentFlags(64)));
        ASSERT_NE(block, nullptr);
        const int h = STREAM_create(4, 1, 1, block, size);
        ASSERT_NE(h, 0);
        ASSERT_NE(STREAM_queuemem(h, source, bytes, kEnd), 0);
        ASSERT_EQ(STREAM_state(h), STREAM_STOPPED) << "the buffer is full";
        const int full = STREAM_gettable(h);
        // Set after the buffer has filled; set earlier, it would keep the audio stream from
        // filling at all.
        TheCarLoader.LoadingInProgress = 1;
        for (int i = 0; i < 8; ++i)
            STREAM_release(h, STREAM_get(h));
        // Eight released chunks free 8192 bytes. A paused stream shows exactly that much less to
        // get, while one that reads on has refilled some of it.
        const int taken = 8 * kChunk;
        if (audio) {
            EXPECT_EQ(STREAM_state(h), STREAM_STOPPED);
            EXPECT_EQ(STREAM_gettable(h), full - taken) << "nothing read while world data loads";
        } else {
            EXPECT_GT(STREAM_gettable(h), full - taken) << "other streams read on";
        }
        TheCarLoader.LoadingInProgress = 0;
        EXPECT_GT(STREAM_gettable(h), full - taken) << "read again once loading is over";
        // The whole source still arrives, in order.
        int seen = 8;
        // Counting starts at 8 because chunks 0 to 7 were taken above. Chunks 8 to 63 follow,
        // leaving the count at 64; a stream that runs dry early ends the loop too, and the count
        // then falls short.
        while (STREAMCHUNKHDR *c = STREAM_get(h)) {
            if (c->type == kEnd)
                break;
            EXPECT_EQ(reinterpret_cast<uint8_t *>(c)[8], seen % 256);
            ++seen;
            STREAM_release(h, c);
            // The result is dropped; the call is there to let the stream read on into the space
            // just released.
            STREAM_gettable(h);
        }
        EXPECT_EQ(seen, kChunks);
        STREAM_destroy(h);
        // The block goes back to the allocator it came from, and not before the stream living in
        // it is destroyed.
        if (audio)
            gAudioMemoryManager.FreeMemory(block);
        else
            bFree(block);
    }
    // Both passes read from this memory while they drain, so it is freed after the loop.
    bFree(source);
}

} // namespace

namespace {

TEST_F(StreamChannels, TheRootMakesOneCutSceneRevManagerThatRevsNothing) {
    // The test creates no manager itself: the one found here comes from the fixture's driver
    // setup.
    NIS_RevManager *rev = g_pNISRevMgr;
    ASSERT_NE(rev, nullptr);
    EXPECT_TRUE(InAudioPool(rev));
    // Even after the full sequence of open, start and update, the manager must stay uninitialized,
    // with no recordings and no data.
    rev->OpenNISRevData(1);
    rev->StartNISReving();
    rev->Update(0.1f);
    EXPECT_FALSE(rev->IsInitialized);
    EXPECT_EQ(rev->RecordingCount, 0);
    EXPECT_EQ(rev->pRevData, nullptr);
}

} // namespace
