// Icons, milestones and speed traps: headings in sixty-fourths of a turn,
// spawn counts, the order of goals and the speeds of traps.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GIcon.hpp"
#include "Gameplay/GMilestone.hpp"
#include "Support/GameplaySupport.hpp"

namespace {

TEST(GIcons, HeadingsAreKeptIn65536thsOfATurn) {
    const struct {
        float degrees;
        uint16_t stored;
    } cases[] = {{0.0f, 0}, {90.0f, 16384}, {180.0f, 32768}, {359.9f, 65517}, {-90.0f, 49152}};
    for (const auto &c : cases) {
        GIcon icon(IconKeys::kType_RaceSprint, bVector3(1, 2, 3), c.degrees);
        EXPECT_EQ(icon.mRotation, c.stored) << c.degrees;
        EXPECT_EQ(icon.mSectionID, -1);
        EXPECT_EQ(icon.mCombSectionID, -1);
    }
    // Far outside a turn the heading stays defined: it is held at the converter's end.
    GIcon far(IconKeys::kType_RaceSprint, bVector3(0, 0, 0), 1.0e12f);
    GIcon nan(IconKeys::kType_RaceSprint, bVector3(0, 0, 0), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(far.mRotation, static_cast<uint16_t>(INT32_MAX / 360));
    EXPECT_EQ(nan.mRotation, 0);
}

TEST(GIcons, SpawningCountsOnceAndBringsBackAnIconHiddenUntilRespawn) {
    const int before = GIcon::sNumSpawned;
    auto *icon = new GIcon(IconKeys::kType_SpeedTrapInRace, bVector3(0, 0, 5), 0.0f);
    icon->Show();
    icon->ShowOnMap();
    icon->HideUntilRespawn();
    EXPECT_FALSE(icon->IsFlagSet(GIcon::kFlag_Show));
    EXPECT_TRUE(icon->IsFlagSet(GIcon::kFlag_ShowOnMap));
    icon->Enable();
    EXPECT_FALSE(icon->IsFlagSet(GIcon::kFlag_Enabled)) << "only a spawned icon is enabled";
    icon->Spawn();
    icon->Spawn();
    EXPECT_EQ(GIcon::sNumSpawned, before + 1);
    EXPECT_TRUE(icon->IsFlagSet(GIcon::kFlag_Show));
    EXPECT_FALSE(icon->IsFlagSet(GIcon::kFlag_HideUntilRespawn));
    icon->Enable();
    EXPECT_TRUE(icon->IsFlagSet(GIcon::kFlag_Enabled));
    icon->RefreshEffects();
    EXPECT_TRUE(icon->IsFlagSet(GIcon::kFlag_Enabled));
    // A hiding spot above the ground is never moved down.
    GIcon spot(IconKeys::kType_HidingSpot, bVector3(1, 1, 4), 0.0f);
    spot.Spawn();
    EXPECT_FLOAT_EQ(spot.mPosition.z, 4.0f);
    EXPECT_FALSE(spot.IsFlagSet(GIcon::kFlag_OnGround));
    spot.Unspawn();
    delete icon;
    EXPECT_EQ(GIcon::sNumSpawned, before);
    EXPECT_EQ(GIcon::kEffectInfo[IconKeys::kType_SpeedTrap].mParticleHash,
              GIcon::kEffectInfo[IconKeys::kType_RaceSpeedtrap].mParticleHash);
    EXPECT_EQ(GIcon::kEffectInfo[IconKeys::kType_Invalid].mParticleHash, 0u);
    for (int i = 0; i < IconKeys::kType_Count; ++i) {
        EXPECT_EQ(GIcon::kEffectInfo[i].mType, i);
        EXPECT_EQ(GIcon::kEffectInfo[i].mModelHash, 0u);
    }
}

TEST(GMilestones, GoalsSortByTypeThenBiggerFirstAndCloseGoalsTie) {
    GMilestone a, b;
    const struct {
        uint32_t typeA, typeB;
        float goalA, goalB;
        int sign; // of SortCompare(a, b)
    } cases[] = {{5, 5, 10.5f, 10.2f, 0}, {5, 5, 12.0f, 10.0f, -1}, {5, 5, 10.0f, 12.0f, 1},
                 {4, 5, 99.0f, 1.0f, -1}, {6, 5, 1.0f, 99.0f, 1}};
    for (const auto &c : cases) {
        a.mTypeKey = c.typeA;
        b.mTypeKey = c.typeB;
        a.mRequiredValue = c.goalA;
        b.mRequiredValue = c.goalB;
        const int r = GMilestone::SortCompare(a, b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.goalA << " " << c.goalB;
    }
    a.mState = GMilestone::kState_Awarded;
    a.Unlock();
    EXPECT_EQ(a.mState, GMilestone::kState_Awarded);
    a.mState = GMilestone::kState_Locked;
    a.Unlock();
    EXPECT_EQ(a.mState, GMilestone::kState_Available);
}

TEST(GMilestones, RecordsResetFromTheirCollections) {
    EventTest::Start();
    GameplayTest::GameplayData data("collection gameplay trap\nBinIndex 3\n"
                                    "collection gameplay goal\nBinIndex 2\n");
    // Keys known only by value: written as raw attributes would need the
    // class to know them, so only the fields named in the class are read here.
    GSpeedTrap trap;
    trap.mFlags = GSpeedTrap::kFlag_Completed;
    trap.Init(Attrib::StringToKey("trap"));
    EXPECT_EQ(trap.mFlags, 0);
    EXPECT_EQ(trap.mBinNumber, 3);
    EXPECT_EQ(trap.mSpeedTrapKey, Attrib::StringToKey("trap"));
    EXPECT_FLOAT_EQ(trap.mRequiredValue, 0.0f);
    EXPECT_NEAR(200.0f * IconKeys::kKmhToMps, 55.556f, 1e-3f);
    GMilestone goal;
    goal.Init(Attrib::StringToKey("goal"));
    EXPECT_EQ(goal.mState, GMilestone::kState_Locked);
    EXPECT_EQ(goal.mBinNumber, 2);
    EXPECT_EQ(goal.GetLocalizationTag(), 0);
    EventSys::ClearQueues(-1);
}

} // namespace
