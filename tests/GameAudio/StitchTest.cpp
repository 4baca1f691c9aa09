// The stitched-sample player: the chunk loader against damaged pairs, the
// sample class following each reference's own type, the reverse start order,
// the per-type budget's pruning and the wrappers' slot pools.
#include <gtest/gtest.h>

#include "AudioTestSupport.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/STICH_Playback.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "tools/lib/StitchWriter.hpp"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using StitchWriter::SampleRef;
using StitchWriter::Stitch;

Stitch MakeStitch(int type, std::vector<int> refTypes, std::vector<int> priorities = {}) {
    Stitch s;
    s.Type = static_cast<int8_t>(type);
    for (size_t i = 0; i < refTypes.size(); ++i) {
        SampleRef r;
        r.SampleIndex = static_cast<uint32_t>(100 + i);
        r.Type = static_cast<int16_t>(refTypes[i]);
        r.Priority = static_cast<uint8_t>(i < priorities.size() ? priorities[i] : 0);
        s.Refs.push_back(r);
    }
    return s;
}

// The registry's memory for the module wrappers.
struct Blocks : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

class Stitches : public ::testing::Test {
protected:
    void SetUp() override {
        Ruri::System::Shutdown();
        ASSERT_EQ(Ruri::System::SetAllocator(&mAlloc), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        mRig.mRoot.m_pSTICH_Playback = new ("test stitches") cSTICH_PlayBack();
        for (int t = 0; t < MAX_NUM_STICH_TYPE; ++t) {
            ASSERT_EQ(cSTICH_PlayBack::NumQueued(static_cast<STICH_TYPE>(t)), 0);
            ASSERT_EQ(cSTICH_PlayBack::NumPlaying(static_cast<STICH_TYPE>(t)), 0);
        }
    }
    void TearDown() override {
        mWrappers.clear();
        for (bChunk *c : mChunks) {
            UnloaderSoundStichs(c);
            bFree(c);
        }
        Ruri::System::Shutdown();
    }
    cSTICH_PlayBack &Player() { return *mRig.mRoot.m_pSTICH_Playback; }
    // The bytes as a chunk in game memory, loaded.
    bChunk *Load(const std::vector<uint8_t> &bytes) {
        auto *c = static_cast<bChunk *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(16)));
        std::memcpy(c, bytes.data(), bytes.size());
        mChunks.push_back(c);
        EXPECT_EQ(LoaderSoundStichs(c), 1);
        return c;
    }
    bChunk *Load(const std::vector<Stitch> &stitches) {
        ChunkWriter w;
        StitchWriter::WriteChunk(w, stitches);
        return Load(w.Bytes());
    }
    cStichWrapper *Wrap(SND_Stich *s) {
        cStichWrapper *w = new cStichWrapper(*s);
        mWrappers.emplace_back(w);
        return w;
    }
    // Marks every sample that the player started as held by the module.
    static void HoldStarted(STICH_TYPE type) {
        for (cSampleWarpper *s : cSampleWarpper::GetActiveSet(type))
            s->m_eIsPlaying = eSTITCH_PLAY_STATUS_PLAYING;
    }
    Blocks mAlloc;
    AudioTest::Rig mRig;
    std::vector<bChunk *> mChunks;
    std::vector<std::unique_ptr<cStichWrapper>> mWrappers;
};

TEST_F(Stitches, TheLoaderKeepsGoodPairsAndRefusesOrClampsDamagedOnes) {
    // Two good stitches, then one that names 3 references with room for 2
    // (refused, the next kept), then one of 19 references (played as 18),
    // then two of no type the player has (refused: the sanitizers see an
    // out-of-range type taken as the enumeration).
    std::vector<Stitch> list = {MakeStitch(0, {0}),    MakeStitch(1, {1, 1}),
                                MakeStitch(1, {1, 1}), MakeStitch(1, std::vector<int>(19, 1)),
                                MakeStitch(63, {1}),   MakeStitch(-1, {0})};
    list[2].NumRefs = 3;
    Load(list);
    ASSERT_EQ(Player().GetStichList(STICH_TYPE_COLLISION)->size(), 1u);
    ASSERT_EQ(Player().GetStichList(STICH_TYPE_WOOSH)->size(), 2u);
    SND_Stich *big = Player().GetStich(STICH_TYPE_WOOSH, 1);
    EXPECT_EQ(big->Num_SampleRefs, 19);
    cStichWrapper *w = Wrap(big);
    w->Play(0, 0, 0);
    EXPECT_EQ(cSTICH_PlayBack::NumQueued(STICH_TYPE_WOOSH), 18);
    EXPECT_EQ(w->NumSamples(), 18);
    // An index outside the list gives the first; a type without stitches none.
    EXPECT_EQ(Player().GetStich(STICH_TYPE_WOOSH, 7), Player().GetStich(STICH_TYPE_WOOSH, 0));
    EXPECT_EQ(Player().GetStich(STICH_TYPE_WOOSH, -1), Player().GetStich(STICH_TYPE_WOOSH, 0));
    EXPECT_EQ(Player().GetStich(STICH_TYPE_STATIC, 0), nullptr);
}

TEST_F(Stitches, APairPastThePayloadEndsTheLoadKeepingEarlierStitches) {
    struct Case {
        const char *what;
        int patchAt; // byte offset from the pair's start of a size word to damage
        uint32_t value;
    };
    // The second pair starts at 8 + (8 + 20) + (8 + 20) = 64 in the chunk.
    const Case cases[] = {
        {"stitch record past the payload", 64 + 4, 0x7FFFFFF0u},
        {"stitch record too short", 64 + 4, 8u},
        {"reference chunk past the payload", 64 + 28 + 4, 0x100u},
        {"reference chunk of negative size", 64 + 28 + 4, 0xFFFFFFF0u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChunkWriter w;
        StitchWriter::WriteChunk(w, {MakeStitch(0, {0}), MakeStitch(0, {0}), MakeStitch(0, {0})});
        std::vector<uint8_t> bytes = w.Bytes();
        std::memcpy(bytes.data() + c.patchAt, &c.value, 4);
        bChunk *chunk = Load(bytes);
        EXPECT_EQ(Player().GetStichList(STICH_TYPE_COLLISION)->size(), 1u);
        UnloaderSoundStichs(chunk);
        EXPECT_TRUE(Player().GetStichList(STICH_TYPE_COLLISION)->empty());
    }
}

TEST_F(Stitches, EachSampleTakesTheClassOfItsOwnTypeAndTheQueueStartsLastFirst) {
    // A woosh stitch whose references say collision, woosh and collision.
    Load({MakeStitch(1, {0, 1, 0})});
    cStichWrapper *w = Wrap(Player().GetStich(STICH_TYPE_WOOSH, 0));
    w->Play(0, 0, 0);
    ASSERT_EQ(cSTICH_PlayBack::NumQueued(STICH_TYPE_WOOSH), 3);
    Player().Update(0.016f);
    EXPECT_EQ(cSTICH_PlayBack::NumQueued(STICH_TYPE_WOOSH), 0);
    for (int i = 0; i < 3; ++i) {
        cSampleWarpper *s = w->ActiveSamplesRefs[i];
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->DARU_ActiveSampleCol != nullptr, i != 1) << i;
        EXPECT_EQ(s->DARU_ActiveSampleWsh != nullptr, i == 1) << i;
    }
    // Started in reverse: the collision set holds the third, then the first.
    const cSampleWarpper::ActiveSet &col = cSampleWarpper::GetActiveSet(STICH_TYPE_COLLISION);
    ASSERT_EQ(col.size(), 2u);
    EXPECT_EQ(col[0], w->ActiveSamplesRefs[2]);
    EXPECT_EQ(col[1], w->ActiveSamplesRefs[0]);
    // Nothing in the module holds them: the stitch's next update lets them go.
    w->Update(nullptr);
    EXPECT_FALSE(w->IsPlaying());
    EXPECT_EQ(cSTICH_PlayBack::NumPlaying(STICH_TYPE_COLLISION), 0);
}

TEST_F(Stitches, OverTheBudgetQueuedThenPlayingSamplesGoByPriority) {
    // 25 woosh samples playing: A's 18 (one of priority 0, the rest 1), B's 7 (2).
    std::vector<int> a(18, 1);
    a[5] = 0;
    Load({MakeStitch(1, std::vector<int>(18, 1), a),
          MakeStitch(1, std::vector<int>(7, 1), std::vector<int>(7, 2)),
          MakeStitch(1, {1, 1, 1, 1}, {0, 0, 5, 5}), MakeStitch(1, {1, 1, 1}, {200, 200, 200})});
    cStichWrapper *wa = Wrap(Player().GetStich(STICH_TYPE_WOOSH, 0));
    cStichWrapper *wb = Wrap(Player().GetStich(STICH_TYPE_WOOSH, 1));
    wa->Play(0, 0, 0);
    wb->Play(0, 0, 0);
    Player().Update(0.016f);
    HoldStarted(STICH_TYPE_WOOSH);
    ASSERT_EQ(cSTICH_PlayBack::NumPlaying(STICH_TYPE_WOOSH), 25);
    // Four more: the two queued of priority 0 go, then A's playing one of
    // priority 0, then A's first of priority 1.
    cStichWrapper *wc = Wrap(Player().GetStich(STICH_TYPE_WOOSH, 2));
    wc->Play(0, 0, 0);
    EXPECT_EQ(cSTICH_PlayBack::NumQueued(STICH_TYPE_WOOSH), 2);
    EXPECT_EQ(cSTICH_PlayBack::NumPlaying(STICH_TYPE_WOOSH), 23);
    EXPECT_EQ(wc->ActiveSamplesRefs[0]->m_eIsPlaying, eSTITCH_PLAY_STATUS_OFF);
    EXPECT_EQ(wc->ActiveSamplesRefs[1]->m_eIsPlaying, eSTITCH_PLAY_STATUS_OFF);
    EXPECT_EQ(wc->ActiveSamplesRefs[2]->m_eIsPlaying, eSTITCH_PLAY_STATUS_QUEUED);
    EXPECT_EQ(wa->ActiveSamplesRefs[5]->m_eIsPlaying, eSTITCH_PLAY_STATUS_OFF);
    int offInA = 0;
    for (cSampleWarpper *s : wa->ActiveSamplesRefs)
        offInA += s->m_eIsPlaying == eSTITCH_PLAY_STATUS_OFF;
    EXPECT_EQ(offInA, 2);
    for (cSampleWarpper *s : wb->ActiveSamplesRefs) {
        if (s) {
            EXPECT_EQ(s->m_eIsPlaying, eSTITCH_PLAY_STATUS_PLAYING);
        }
    }
}

TEST_F(Stitches, PrioritiesAboveTenArePrunedTooSoTheBudgetHolds) {
    Load({MakeStitch(1, std::vector<int>(18, 1), std::vector<int>(18, 200)),
          MakeStitch(1, std::vector<int>(7, 1), std::vector<int>(7, 200)),
          MakeStitch(1, {1, 1, 1}, {200, 200, 200})});
    Wrap(Player().GetStich(STICH_TYPE_WOOSH, 0))->Play(0, 0, 0);
    Wrap(Player().GetStich(STICH_TYPE_WOOSH, 1))->Play(0, 0, 0);
    Player().Update(0.016f);
    HoldStarted(STICH_TYPE_WOOSH);
    Wrap(Player().GetStich(STICH_TYPE_WOOSH, 2))->Play(0, 0, 0);
    EXPECT_EQ(cSTICH_PlayBack::NumQueued(STICH_TYPE_WOOSH) + cSTICH_PlayBack::NumPlaying(STICH_TYPE_WOOSH),
              25);
    EXPECT_EQ(cSTICH_PlayBack::NumQueued(STICH_TYPE_WOOSH), 0);
}

TEST_F(Stitches, AFullSlotPoolRefusesANewWrapper) {
    Load({MakeStitch(0, {0})});
    SND_Stich *s = Player().GetStich(STICH_TYPE_COLLISION, 0);
    int made = 0;
    while (made < 100) {
        cStichWrapper *w = new cStichWrapper(*s);
        if (!w)
            break;
        mWrappers.emplace_back(w);
        ++made;
    }
    EXPECT_EQ(made, 45);
    mWrappers.pop_back();
    cStichWrapper *again = new cStichWrapper(*s);
    EXPECT_NE(again, nullptr);
    mWrappers.emplace_back(again);
}

} // namespace
