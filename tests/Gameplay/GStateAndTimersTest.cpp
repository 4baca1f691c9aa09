// Object-state blocks, the named timers, the stopwatch and the career map.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GMapManager.hpp"
#include "Gameplay/GTimer.hpp"
#include "Generated/Messages/MNotifyTimer.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/MessageCatch.hpp"

namespace {

using GameplayTest::GameplayData;

class GState : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

// Fills the block with one value so that later reads can recognise it. Returns null when the
// allocation is refused, and leaves the check to the caller.
uint8_t *Block(GManager &m, uint32_t key, uint32_t size, bool persistent, uint8_t fill) {
    auto *p = static_cast<uint8_t *>(m.AllocObjectStateBlock(key, size, persistent));
    if (p)
        std::memset(p, fill, size);
    return p;
}

TEST_F(GState, BlocksKeepTheirBytesAndASmallerRequestKeepsTheBlock) {
    GameplayData data("");
    GManager &m = data.Manager();
    ASSERT_EQ(m.mObjectStateBufferSize, 16384u);
    uint8_t *a = Block(m, 7, 40, true, 0xA7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    // Smaller: the same bytes, the smaller size recorded.
    EXPECT_EQ(m.AllocObjectStateBlock(7, 16, true), a);
    EXPECT_EQ(a[15], 0xA7);
    // The header lies directly in front of the data, so index -1 from the data pointer reaches it.
    EXPECT_EQ(reinterpret_cast<GManagerBase::ObjectStateBlockHeader *>(a)[-1].mSize, 16u);
    // Larger: a new block, zero-filled when persistent.
    auto *bigger = static_cast<uint8_t *>(m.AllocObjectStateBlock(7, 64, true));
    ASSERT_NE(bigger, nullptr);
    EXPECT_NE(bigger, a);
    // The old contents are not carried over: the bytes are 0, not 0xA7.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(bigger[i], 0) << i;
    // A key with a session block is found there before its persistent one.
    uint8_t *session = Block(m, 7, 8, false, 0x5E);
    EXPECT_EQ(m.GetObjectStateBlock(7), session);
    m.ClearAllSessionData();
    EXPECT_EQ(static_cast<uint8_t *>(m.GetObjectStateBlock(7))[0], 0) << "the persistent one";
    m.ClearObjectStateBlock(7);
    EXPECT_EQ(m.GetObjectStateBlock(7), nullptr);
}

TEST_F(GState, SpaceBehindTheFreePointerHoldsHeaderAndDataRoundedToSixteen) {
    GameplayData data("");
    GManager &m = data.Manager();
    // A block takes 8 + size bytes, rounded up to 16. Size 8 needs exactly 16, while size 9 makes
    // 17 and needs 32. Size 24 needs 32 and size 25 needs 48. Even size 0 needs 16 for its header,
    // so it does not fit when nothing is free.
    const struct {
        uint32_t freeBytes, size;
        bool fits;
    } cases[] = {{16, 8, true}, {16, 9, false}, {32, 24, true}, {32, 25, false}, {0, 0, false}};
    for (const auto &c : cases) {
        // Each case starts from an empty buffer. The one filling block leaves no holes, so closing
        // gaps cannot gain any space.
        m.ResetAllGameplayData();
        // Fill all but freeBytes with one block.
        ASSERT_NE(m.AllocObjectStateBlock(1, 16384 - 8 - c.freeBytes, true), nullptr) << c.freeBytes;
        EXPECT_EQ(m.AllocObjectStateBlock(2, c.size, true) != nullptr, c.fits)
            << c.freeBytes << " " << c.size;
    }
}

TEST_F(GState, CompactionMovesBlocksAndKeepsEveryOneFindable) {
    GameplayData data("");
    GManager &m = data.Manager();
    // Ten blocks of 1,500 bytes, both kinds; two in the middle go.
    for (uint32_t k = 1; k <= 10; ++k)
        ASSERT_NE(Block(m, k, 1500, k % 2 == 0, static_cast<uint8_t>(k)), nullptr) << k;
    // Kept only to compare addresses. Compaction moves blocks, so a pointer held across an
    // allocation may no longer point at its block.
    uint8_t *before = static_cast<uint8_t *>(m.GetObjectStateBlock(7));
    // Key 3 is a session block and key 4 a persistent one, so the hole spans both kinds.
    m.ClearObjectStateBlock(3);
    m.ClearObjectStateBlock(4);
    // Fits only once the hole has been closed.
    const uint32_t freeNow =
        static_cast<uint32_t>(m.mObjectStateBuffer + m.mObjectStateBufferSize - m.mObjectStateBufferFree);
    // Each block takes 1508 bytes rounded to 1520, so ten use 15,200 and leave 1,184 behind the
    // free pointer. Clearing two does not move that pointer. Closing their 3,040-byte hole raises
    // the free space to 4,224, enough for the new block.
    ASSERT_LT(freeNow, 1500u + 8);
    uint8_t *big = Block(m, 11, 1500, true, 0xBB);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(m.GetObjectStateBlock(7), before) << "moved down";
    for (uint32_t k = 1; k <= 10; ++k) {
        auto *p = static_cast<uint8_t *>(m.GetObjectStateBlock(k));
        if (k == 3 || k == 4) {
            EXPECT_EQ(p, nullptr) << k;
            continue;
        }
        ASSERT_NE(p, nullptr) << k;
        // The first and last bytes are both checked, so a move that copied too little or
        // overlapped wrongly would be caught.
        EXPECT_EQ(p[0], k) << k;
        EXPECT_EQ(p[1499], k) << k;
    }
    EXPECT_EQ(static_cast<uint8_t *>(m.GetObjectStateBlock(11))[1499], 0xBB);
    // What does not fit even then is refused.
    EXPECT_EQ(m.AllocObjectStateBlock(12, 16384, true), nullptr);
}

TEST_F(GState, PersistentBlocksAreSavedInKeyOrderAndLoadedBack) {
    GameplayData data("");
    GManager &m = data.Manager();
    Block(m, 30, 5, true, 0x30);
    Block(m, 10, 20, true, 0x10);
    Block(m, 20, 8, false, 0x20);
    std::vector<uint8_t> out(256, 0xEE);
    uint8_t *at = out.data();
    uint32_t count = 0;
    // The call moves the write pointer past what it wrote and reports the number of records, which
    // the load needs later. Key 20 is a session block and is skipped.
    ASSERT_TRUE(m.SavePersistentStateBlocks(at, out.data(), static_cast<uint32_t>(out.size()), count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(at - out.data(), 32 + 16) << "8 + 20 and 8 + 5, each rounded to 16";
    uint32_t firstKey;
    std::memcpy(&firstKey, out.data(), 4);
    EXPECT_EQ(firstKey, 10u);
    // Too small an area: false.
    uint8_t *short_at = out.data();
    uint32_t n = 0;
    // The first record's 32 bytes fit into 40, but the second would end at 48.
    EXPECT_FALSE(m.SavePersistentStateBlocks(short_at, out.data(), 40, n));
    m.ResetAllGameplayData();
    const uint8_t *in = out.data();
    m.LoadPersistentStateBlocks(in, out.data() + out.size(), count);
    EXPECT_EQ(in - out.data(), 48);
    ASSERT_NE(m.GetObjectStateBlock(10), nullptr);
    EXPECT_EQ(static_cast<uint8_t *>(m.GetObjectStateBlock(10))[19], 0x10);
    EXPECT_EQ(static_cast<uint8_t *>(m.GetObjectStateBlock(30))[4], 0x30);
    EXPECT_EQ(m.GetObjectStateBlock(20), nullptr);
    // A record that claims more than the bytes given is not read.
    m.ResetAllGameplayData();
    const uint8_t *cut = out.data();
    // The first record needs 8 + 20 = 28 bytes and only 20 are offered. The read pointer stays
    // where it was, so the caller can tell that nothing was consumed.
    m.LoadPersistentStateBlocks(cut, out.data() + 20, 2);
    EXPECT_EQ(cut, out.data());
    EXPECT_EQ(m.GetObjectStateBlock(10), nullptr);
}

TEST_F(GState, TimersAnnounceOnceAnUpdateAndKeepTheRest) {
    GameplayData data("");
    GManager &m = data.Manager();
    Catch<MNotifyTimer> timers(EventSys::Hash32("Gameplay"));
    ASSERT_TRUE(m.SetTimer("tick", 0.5f));
    // 1.2 covers the 0.5 interval twice, yet one update posts one message and takes off one
    // interval, leaving 0.7. The next update posts again and leaves 0.2, and the third has nothing
    // to post.
    m.UpdateTimers(1.2f);
    // The messages are queued when posted, so each update needs a flush before the catcher can see
    // them.
    EventSys::Flush(0);
    ASSERT_EQ(timers.mGot.size(), 1u);
    EXPECT_STREQ(timers.mGot[0].GetName(), "tick");
    float left = 0;
    ASSERT_TRUE(m.GetTimerTimeRemaining("tick", &left));
    EXPECT_FLOAT_EQ(m.GetTimer(0).GetElapsed(), 1.2f - 0.5f);
    // The time remaining goes negative, here 0.5 - 0.7 = -0.2, while an elapsed interval is still
    // waiting for its message.
    EXPECT_FLOAT_EQ(left, 0.5f - (1.2f - 0.5f));
    m.UpdateTimers(0.0f);
    EventSys::Flush(0);
    EXPECT_EQ(timers.mGot.size(), 2u) << "the remainder still exceeds the interval";
    m.UpdateTimers(0.0f);
    EventSys::Flush(0);
    EXPECT_EQ(timers.mGot.size(), 2u);
    // Asking again restarts the same timer.
    ASSERT_TRUE(m.SetTimer("tick", 2.0f));
    EXPECT_FLOAT_EQ(m.GetTimer(0).GetElapsed(), 0.0f);
    // The second slot is still idle, so the first was found by its name and used again.
    EXPECT_FALSE(m.GetTimer(1).IsRunning());
    m.KillTimer("tick");
    EXPECT_FALSE(m.GetTimerTimeRemaining("tick", &left)) << "a stopped timer is not asked";
    EXPECT_FALSE(m.GetTimerTimeRemaining(nullptr, &left));
    EXPECT_FALSE(m.GetTimerTimeRemaining("tick", nullptr));
}

TEST_F(GState, LongNamesAreCutSoTheyTakeANewSlotEachTime) {
    GameplayData data("");
    GManager &m = data.Manager();
    const char *name = "nineteen_characters"; // 19
    ASSERT_EQ(std::strlen(name), 19u);
    // The slot stores 18 characters and their hash, but the search uses the hash of the whole
    // name. A 19-character name therefore never finds its own slot, and each call takes another
    // one.
    ASSERT_TRUE(m.SetTimer(name, 1.0f));
    EXPECT_STREQ(m.GetTimer(0).GetName(), "nineteen_character");
    EXPECT_EQ(m.GetTimer(0).GetNameHash(), bStringHash("nineteen_character"));
    ASSERT_TRUE(m.SetTimer(name, 1.0f));
    EXPECT_TRUE(m.GetTimer(1).IsRunning()) << "the cut name's hash is not the whole name's";
    const char *eighteen = "eighteen_character";
    ASSERT_EQ(std::strlen(eighteen), 18u);
    ASSERT_TRUE(m.SetTimer(eighteen, 1.0f));
    ASSERT_TRUE(m.SetTimer(eighteen, 1.0f));
    EXPECT_TRUE(m.GetTimer(2).IsRunning());
    EXPECT_FALSE(m.GetTimer(3).IsRunning()) << "an 18-character name finds its slot again";
}

TEST_F(GState, EightRunningTimersRefuseANinthAndSavesHoldEight) {
    GameplayData data("");
    GManager &m = data.Manager();
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m.SetTimer(("t" + std::to_string(i)).c_str(), 1.0f + i));
    EXPECT_FALSE(m.SetTimer("ninth", 1.0f));
    for (int i = 0; i < 8; ++i)
        EXPECT_STRNE(m.GetTimer(i).GetName(), "ninth");
    // 0.25 is less than the shortest interval of 1.0, so no timer elapses and all eight are saved
    // with the same elapsed time.
    m.UpdateTimers(0.25f);
    // Larger than the eight slots and filled with a known byte, so a ninth record written by
    // mistake would show.
    SavedTimerInfo saved[12];
    std::memset(saved, 0x7A, sizeof(saved));
    EXPECT_EQ(m.SaveTimerInfo(saved), 8);
    uint8_t untouched[sizeof(SavedTimerInfo)];
    std::memset(untouched, 0x7A, sizeof(untouched));
    EXPECT_EQ(std::memcmp(&saved[8], untouched, sizeof(untouched)), 0) << "past eight nothing is written";
    // Stops the timers first, so that the running ones checked below must come from the load.
    m.ResetTimers();
    EXPECT_FALSE(m.GetTimer(3).IsRunning());
    // Twelve records claimed: eight slots read.
    for (SavedTimerInfo &s : saved)
        s.mName[19] = 'x'; // no terminator in the record
    m.LoadTimerInfo(saved, 12);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(m.GetTimer(i).IsRunning()) << i;
        EXPECT_FLOAT_EQ(m.GetTimer(i).GetInterval(), 1.0f + i) << i;
        EXPECT_FLOAT_EQ(m.GetTimer(i).GetElapsed(), 0.25f) << i;
        // The hash matches the restored name, so a loaded timer can be found again by SetTimer and
        // KillTimer.
        EXPECT_EQ(m.GetTimer(i).GetNameHash(), bStringHash(("t" + std::to_string(i)).c_str())) << i;
    }
    // A null array and a negative count must both be accepted without reading anything.
    m.LoadTimerInfo(nullptr, 3);
    m.LoadTimerInfo(saved, -1);
}

TEST(GTimers, TheStopwatchKeepsItsTimeAcrossStartsAndStops) {
    GTimer t;
    EXPECT_FALSE(t.IsRunning());
    t.Reset(5.0f);
    EXPECT_FLOAT_EQ(t.GetTime(), 5.0f);
    t.Start();
    // The clock is really running here, hence the tolerance. Starting a running timer must not set
    // it back to zero.
    t.Start();
    EXPECT_TRUE(t.IsRunning());
    EXPECT_NEAR(t.GetTime(), 5.0f, 1e-3f) << "a second start keeps what was counted";
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
    // Setting the time on a stopped stopwatch does not start it.
    t.SetTime(2.0f);
    EXPECT_FLOAT_EQ(t.GetTime(), 2.0f);
    EXPECT_FALSE(t.IsRunning());
}

// Records how often it was called and by which timer. The timer is given only a pointer to it, so
// it has to outlive its use there.
struct Count : GElapsedCallback {
    int mCalls = 0;
    GCallbackTimer *mLast = nullptr;
    void Elapsed(GCallbackTimer *t) override {
        ++mCalls;
        mLast = t;
    }
};

TEST(GTimers, ACallbackTimerCallsInsteadOfPosting) {
    GCallbackTimer t;
    Count count;
    t.SetCallback(&count);
    t.SetInterval(1.0f);
    t.Update(5.0f);
    EXPECT_EQ(count.mCalls, 0) << "not running";
    t.Start();
    // One call is made and one interval taken off, 2.5 - 1.0 = 1.5, just as for the named timers.
    t.Update(2.5f);
    EXPECT_EQ(count.mCalls, 1);
    EXPECT_EQ(count.mLast, &t);
    EXPECT_FLOAT_EQ(t.GetElapsed(), 1.5f);
    // Without a callback the interval is still used up: 1.5 + 1.0 - 1.0 = 1.5.
    t.SetCallback(nullptr);
    t.Update(1.0f);
    EXPECT_FLOAT_EQ(t.GetElapsed(), 1.5f);
}

// The map template is known by its key; a map with two regions and a map
// collection that is itself a template.
const char *kMaps = R"(
collection gameplay 0xE04CBEBB
Template 1
collection gameplay career_map parent 0xE04CBEBB
Template 0
MapRegion downtown 0 4 0 6 harbour 4 3 6 2
collection gameplay empty_map parent 0xE04CBEBB
Template 0
collection gameplay map_template parent 0xE04CBEBB
Template 1
MapRegion nowhere 0 0 0 0
)";

TEST_F(GState, EachMapCollectionGetsAMapWithItsRegions) {
    GameplayData data(kMaps);
    ASSERT_NE(GMapManager::mObj, nullptr);
    // career_map and empty_map get maps, the second with no regions. The two collections marked
    // Template 1 are left out, although map_template has the same parent and a region of its own.
    ASSERT_EQ(GMapManager::mObj->mMaps.size(), 2u);
    // Searched by key, so the test does not depend on the order of the maps.
    const GMap *career = nullptr;
    for (const GMap *map : GMapManager::mObj->mMaps)
        if (map->GetCollection() == Attrib::StringToKey("career_map"))
            career = map;
    ASSERT_NE(career, nullptr);
    ASSERT_EQ(career->GetNumRegions(), 2u);
    const GMapRegion *harbour = career->GetRegion(1);
    EXPECT_EQ(harbour->mMap, career);
    EXPECT_EQ(harbour->mRegionIndex, 1u);
    EXPECT_EQ(harbour->mZone, nullptr);
    ASSERT_NE(harbour->mInfo, nullptr);
    EXPECT_STREQ(harbour->mInfo->mName.get(), "harbour");
    // The four numbers after the region's name, 4 3 6 2, are read as curve start, curve count,
    // triangle start and triangle count. All four differ, so a swapped pair would be noticed.
    EXPECT_EQ(harbour->mInfo->mCurveStart, 4);
    EXPECT_EQ(harbour->mInfo->mCurveCount, 3);
    EXPECT_EQ(harbour->mInfo->mTriangleStart, 6);
    EXPECT_EQ(harbour->mInfo->mTriangleCount, 2);
    // An index equal to the number of regions gives null instead of reading past the list.
    EXPECT_EQ(career->GetRegion(2), nullptr);
}

} // namespace
