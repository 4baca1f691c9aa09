// Tiers: their counters and streaks, and what unlocking a tier opens.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/GameplaySupport.hpp"

namespace {

using Attrib::StringToKey;

// The collections differ where the tests need it: one day of each listed pair lacks
// InitiallyUnlocked, tier_b also lists a name that is no day, tier_self unlocks itself, and
// tier_last names no tier to unlock.
const char *kTiers = R"(
collection gameplay day_open
HubType 6
InitiallyUnlocked 1
collection gameplay day_closed
HubType 6
collection gameplay day_b_open
HubType 6
InitiallyUnlocked 1
collection gameplay day_b_later
HubType 6
collection gameplay tier_b
Hubs day_b_open day_b_later not_a_day
collection gameplay tier_a
Hubs day_open day_closed
UnlocksTier tier_b
collection gameplay tier_self
UnlocksTier tier_self
collection gameplay tier_last
)";

// Builds a small career from kTiers and installs it as the global game. The career's save records,
// unlock list and newly dominated tier are static, so they are cleared after each test.
class Tiers : public ::testing::Test {
protected:
    void SetUp() override {
        mData = std::make_unique<GameplayTest::GameplayData>(kTiers);
        for (const char *day : {"day_open", "day_closed", "day_b_open", "day_b_later"})
            mGame.AddHub(StringToKey(day));
        for (const char *tier : {"tier_a", "tier_b", "tier_self", "tier_last"})
            mGame.AddTier(StringToKey(tier));
        // The days and tiers must already be in mGame here, because both lookups are used without
        // a null check. This sets the link from a day back to its tier; the Hubs field gives the
        // other direction.
        for (const char *day : {"day_open", "day_closed"})
            mGame.GetHub(StringToKey(day))->SetTier(&Tier("tier_a"));
        for (const char *day : {"day_b_open", "day_b_later"})
            mGame.GetHub(StringToKey(day))->SetTier(&Tier("tier_b"));
        GTorquewayGame::mObj = &mGame;
        GCareer::Init();
    }
    void TearDown() override {
        // The global pointer goes first, so nothing can reach mGame through it while the game is
        // cleared; the gameplay data is released last.
        GTorquewayGame::mObj = nullptr;
        GCareer::sHubData.clear();
        GCareer::sTierData.clear();
        GCareer::ClearNewHubUnlocks();
        GCareer::sNewTierDominated = nullptr;
        mGame.Clear();
        mData.reset();
    }
    // Dereferences the lookup directly, so it may only be given names that SetUp added.
    GTier &Tier(const char *name) { return *mGame.GetTier(StringToKey(name)); }

    std::unique_ptr<GameplayTest::GameplayData> mData;
    GameplayTest::CareerGame mGame;
};

// An increment moves the old count into the previous one: two wins leave 2 and 1, one record
// leaves 1 and 0. ResetPrevHubData then brings the previous counts level, to 2 and 1.
TEST_F(Tiers, CountsKeepThePreviousValueUntilReset) {
    GTier &t = Tier("tier_a");
    t.IncrementHubWon();
    t.IncrementHubWon();
    t.IncrementHubRecordReached();
    EXPECT_EQ(t.GetHubWonCount(), 2u);
    EXPECT_EQ(t.GetPrevHubWonCount(), 1u);
    EXPECT_EQ(t.GetHubRecordCount(), 1u);
    EXPECT_EQ(t.GetPrevHubRecordCount(), 0u);
    t.ResetPrevHubData();
    EXPECT_EQ(t.GetPrevHubWonCount(), 2u);
    EXPECT_EQ(t.GetPrevHubRecordCount(), 1u);
    t.Reset();
    // The counts are unsigned, so one sum of zero checks all three at once.
    EXPECT_EQ(t.GetHubWonCount() + t.GetPrevHubWonCount() + t.GetHubRecordCount(), 0u);
}

// The two streaks exclude each other: won, lost, lost gives 0 wins and 2 losses, and the next win
// gives 1 and 0 instead of resuming the earlier streak.
TEST_F(Tiers, AWinAfterTwoLossesStartsANewStreak) {
    GTier &t = Tier("tier_a");
    t.IncrementConsecutiveRacesWon();
    t.IncrementConsecutiveRacesLost();
    t.IncrementConsecutiveRacesLost();
    EXPECT_EQ(t.GetConsecutiveRacesWon(), 0u);
    EXPECT_EQ(t.GetConsecutiveRacesLost(), 2u);
    t.IncrementConsecutiveRacesWon();
    EXPECT_EQ(t.GetConsecutiveRacesWon(), 1u);
    EXPECT_EQ(t.GetConsecutiveRacesLost(), 0u);
}

TEST_F(Tiers, UnlockingOpensTheNamedTierWithItsInitialDaysOnly) {
    // These two come before tier_a is unlocked, so the check that all four tiers are still closed
    // covers only their effect.
    Tier("tier_last").Unlock();
    Tier("tier_self").Unlock();
    for (const char *tier : {"tier_a", "tier_b", "tier_self", "tier_last"})
        EXPECT_FALSE(GCareer::IsTierUnlocked(StringToKey(tier))) << "no tier named, or itself: " << tier;
    EXPECT_TRUE(GCareer::GetNewHubUnlocks().empty());
    Tier("tier_a").Unlock();
    EXPECT_TRUE(GCareer::IsTierUnlocked(StringToKey("tier_b")));
    EXPECT_FALSE(GCareer::IsTierUnlocked(StringToKey("tier_a")));
    EXPECT_TRUE(GCareer::IsHubUnlocked(StringToKey("day_b_open")));
    EXPECT_FALSE(GCareer::IsHubUnlocked(StringToKey("day_b_later")));
    EXPECT_FALSE(GCareer::IsHubUnlocked(StringToKey("day_open"))) << "tier A's own days stay as they were";
    // One entry only: day_b_later opens later and not_a_day names no hub, so neither is reported
    // as new.
    EXPECT_EQ(GCareer::GetNewHubUnlocks(), std::vector<uint32_t>{StringToKey("day_b_open")});
}

TEST_F(Tiers, TheHubSetSkipsKeysThatNameNoDay) {
    const auto hubs = Tier("tier_b").GetHubs();
    ASSERT_EQ(hubs.size(), 2u);
    EXPECT_EQ(hubs.count(StringToKey("day_b_open")), 1u);
    EXPECT_EQ(hubs.count(StringToKey("day_b_later")), 1u);
    // The tier itself is still reached through mGame, so only GetHubs feels the missing global
    // game.
    GTorquewayGame::mObj = nullptr;
    EXPECT_TRUE(Tier("tier_b").GetHubs().empty()) << "no career game";
}

// The first domination finds no day flagged and leaves the tier unannounced. With both days
// flagged, the second raises the count to 2, keeps 1 as the previous value and announces the tier.
TEST_F(Tiers, TheDominationThatCompletesATierMakesItTheNewOne) {
    GTier &a = Tier("tier_a");
    a.IncrementHubDominated();
    EXPECT_EQ(GCareer::GetNewTierDominated(), nullptr);
    // The flags are written straight into the days' save records and must be there before the
    // second increment, which is the call expected to notice the completed tier.
    for (const char *day : {"day_open", "day_closed"})
        GCareer::GetHubSaveFromKey(StringToKey(day))->mFlags |= GCareerItemSaveInfo::kFlag_Dominated;
    a.IncrementHubDominated();
    EXPECT_EQ(GCareer::GetNewTierDominated(), &a);
    EXPECT_EQ(a.GetPrevHubDominatedCount(), 1u);
    GCareer::ClearNewTierDominated();
    EXPECT_EQ(GCareer::GetNewTierDominated(), nullptr);
    EXPECT_EQ(a.GetPrevHubDominatedCount(), 2u) << "forgetting it brings the previous count up";
}

TEST_F(Tiers, StatisticsTravelAsFourLittleEndianBytes) {
    GTier &a = Tier("tier_a");
    // The two values use four different byte values, so a swapped byte or field shows: 0x0102
    // followed by 0x0304 is written as 02 01 04 03.
    a.mStats.mChallengesCompleted = 0x0102;
    a.mStats.mRacesWon = 0x0304;
    unsigned char bytes[4] = {};
    EXPECT_EQ(a.Serialize(bytes), 4);
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[3], 0x03);
    // Reading into another tier proves that the values came from the bytes and not from what
    // tier_a already held.
    GTier &b = Tier("tier_b");
    EXPECT_EQ(b.Deserialize(bytes), 4);
    EXPECT_EQ(b.mStats.mChallengesCompleted, 0x0102);
    EXPECT_EQ(b.mStats.mRacesWon, 0x0304);
}

TEST_F(Tiers, WrappersAreListedInConstructionOrder) {
    // The fixture's own tiers are wrappers too, so the count is compared with this starting value
    // and not with zero.
    const size_t before = GProgressionActivityWrapper::Count();
    auto first = std::make_unique<GTier>(1u);
    auto second = std::make_unique<GTier>(2u);
    auto third = std::make_unique<GTier>(3u);
    EXPECT_EQ(GProgressionActivityWrapper::Count(), before + 3);
    // Destroying the middle wrapper must take it out of the list, so the one after first becomes
    // third.
    second.reset();
    EXPECT_EQ(GProgressionActivityWrapper::Next(first.get()), third.get());
}

} // namespace
