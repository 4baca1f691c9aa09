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
#include "Gameplay/GManager.hpp"
#include "Gameplay/GMilestone.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bStringHash.hpp"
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
    } cases[] = {{5, 5, 10.5f, 10.2f, 0},
                 {5, 5, 12.0f, 10.0f, -1},
                 {5, 5, 10.0f, 12.0f, 1},
                 {4, 5, 99.0f, 1.0f, -1},
                 {6, 5, 1.0f, 99.0f, 1}};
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

namespace {

class GIconTable : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mSwitch = TWEAK_ShowAllGameplayIcons;
    }
    void TearDown() override {
        TWEAK_ShowAllGameplayIcons = mSwitch;
        EventSys::ClearQueues(-1);
    }
    int mSwitch = 0;
};

TEST_F(GIconTable, FreeingKeepsTheVisibleIconsInFront) {
    GameplayTest::GameplayData data("");
    GManager &m = data.Manager();
    GRaceStatus status;
    status.mPlayMode = GRaceStatus::kPlayMode_Roaming; // event icons shown
    std::vector<GIcon *> icons;
    for (int i = 0; i < 6; ++i) {
        GIcon *icon = m.AllocIcon(IconKeys::kType_RaceSprint, bVector3(float(i), 0, 0), 0.0f, i == 5);
        ASSERT_NE(icon, nullptr);
        if (i % 2 == 0)
            icon->Show();
        icons.push_back(icon);
    }
    m.UpdateTriggerAvailability();
    m.UpdateIconVisibility();
    ASSERT_EQ(m.GetNumVisibleIcons(), 3u);
    m.FreeIcon(m.GetIcon(0));
    ASSERT_EQ(m.GetNumIcons(), 5u);
    ASSERT_EQ(m.GetNumVisibleIcons(), 2u);
    for (unsigned int i = 0; i < m.GetNumIcons(); ++i)
        EXPECT_EQ(m.GetIcon(i)->IsFlagSet(GIcon::kFlag_Show), i < m.GetNumVisibleIcons()) << i;
    m.FreeDisposableIcons(IconKeys::kType_RaceSprint);
    EXPECT_EQ(m.GetNumIcons(), 4u) << "the disposable one";
    // A full table refuses more.
    while (m.GetNumIcons() < GManager::kMaxIcons)
        ASSERT_NE(m.AllocIcon(IconKeys::kType_Checkpoint, bVector3(0, 0, 0), 0.0f, false), nullptr);
    EXPECT_EQ(m.AllocIcon(IconKeys::kType_Checkpoint, bVector3(0, 0, 0), 0.0f, false), nullptr);
    m.FreeAllIcons();
    EXPECT_EQ(m.GetNumIcons(), 0u);
}

TEST_F(GIconTable, KindsFollowTheirSwitchesAndTheDevelopmentSwitchShowsAll) {
    GameplayTest::GameplayData data("");
    GManager &m = data.Manager();
    GRaceStatus status;
    status.mPlayMode = GRaceStatus::kPlayMode_Roaming;
    const IconKeys::Type kinds[] = {IconKeys::kType_RaceShootout, IconKeys::kType_Checkpoint,
                                    IconKeys::kType_HighSpeed, IconKeys::kType_GateCarLot,
                                    IconKeys::kType_PursuitBreaker};
    for (IconKeys::Type k : kinds)
        m.AllocIcon(k, bVector3(0, 0, 0), 0.0f, false)->Show();
    m.UpdateTriggerAvailability();
    TWEAK_ShowAllGameplayIcons = 0;
    m.UpdateIconVisibility();
    ASSERT_EQ(m.GetNumVisibleIcons(), 1u) << "only the gate, roaming";
    EXPECT_EQ(m.GetIcon(0)->GetType(), IconKeys::kType_GateCarLot);
    TWEAK_ShowAllGameplayIcons = 1;
    m.UpdateIconVisibility();
    EXPECT_EQ(m.GetNumVisibleIcons(), 5u);
    TWEAK_ShowAllGameplayIcons = 0;
    for (unsigned int i = 0; i < m.GetNumIcons(); ++i)
        m.GetIcon(i)->Hide();
    m.RestorePursuitBreakerIcons(-1);
    for (unsigned int i = 0; i < m.GetNumIcons(); ++i)
        EXPECT_EQ(m.GetIcon(i)->IsFlagSet(GIcon::kFlag_Show),
                  m.GetIcon(i)->GetType() == IconKeys::kType_PursuitBreaker);
    // The map's car icons grow to full size once and stay.
    for (int i = 0; i < 30; ++i)
        m.UpdateCarIcons(0.1f);
    EXPECT_FLOAT_EQ(m.mCarIconScale, 1.0f);
}

TEST_F(GIconTable, GateTriggersOwnTheirIcons) {
    GameplayTest::GameplayData data(
        "collection gameplay time_bonus_checkpoint parent trigger\nTemplate 1\n"
        "collection gameplay bonus parent time_bonus_checkpoint\nTemplate 0\nTemplateBinding 6\n"
        "Position 5 6 0\n");
    GManager &m = data.Manager();
    m.BeginGameplay();
    const GTrigger *bonus = data.Get<GTrigger>("bonus");
    ASSERT_NE(bonus, nullptr);
    ASSERT_NE(bonus->mIcon, nullptr);
    EXPECT_EQ(bonus->mIcon->GetType(), IconKeys::kType_TimeBonusCheckPoint);
    EXPECT_EQ(bonus->mIcon->mTexHash, bStringHash("MINIMAP_ICON_CHECKPOINT"));
    EXPECT_FLOAT_EQ(bonus->mIcon->mPosition.x, 5.0f) << "world axes";
    EXPECT_FALSE(bonus->IsEnabled()) << "a time bonus waits to be enabled";
    EXPECT_EQ(bonus->mFlags & (GTrigger::kFlag_TimeBonus | GTrigger::kFlag_OnGround),
              GTrigger::kFlag_TimeBonus | GTrigger::kFlag_OnGround);
    EXPECT_EQ(m.GetNumIcons(), 1u);
    m.EndGameplay();
    EXPECT_EQ(m.GetNumIcons(), 0u) << "freed with its trigger";
}

} // namespace
