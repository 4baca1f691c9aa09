// A race day's visit turned into career progress: the days it unlocks, the
// reward baskets it pushes, and the cinematic flags kept in its record.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALRewardsCommands.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/GameFakes.hpp"
#include "Support/GameplaySupport.hpp"
#include "eventsys/EventSys.hpp"

namespace {

using Attrib::StringToKey;

const char *kDays = R"(
collection gameplay opener
HubType 6
WinThreshold 10
DominateThreshold 20
UnlockHubs later_a later_b
collection gameplay strict
HubType 6
WinThreshold 10
DominateThreshold 20
UnlockOnlyOnDominate 1
UnlockHubs later_c
collection gameplay challenge
HubType 6
ChallengeHub 1
DominateThreshold 20
collection gameplay showdown
HubType 6
ShowDownHub 1
DominateThreshold 20
collection gameplay later_a
HubType 6
collection gameplay later_b
HubType 6
collection gameplay later_c
HubType 6
collection gameplay preset
HubType 2
WinThreshold 10
collection gameplay tier_late
Hubs later_a later_b later_c
)";

// Writes down the markers it is given.
struct CountingMarkers : FEMarkerManager {
    void AddPlayerMarker(ePossibleMarker marker, uint32_t, uint32_t, BasketType basket) override {
        mGiven.push_back(static_cast<int>(marker) * 10 + static_cast<int>(basket));
    }
    std::vector<int> mGiven;
};

class HubProgress : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mData = std::make_unique<GameplayTest::GameplayData>(kDays);
        FEMarkerManager::Init();
        for (const char *day :
             {"opener", "strict", "challenge", "showdown", "later_a", "later_b", "later_c", "preset"})
            mGame.AddHub(StringToKey(day));
        // The later days sit in an open tier, so they stay closed until unlocked.
        mGame.AddTier(StringToKey("tier_late"));
        for (const char *day : {"later_a", "later_b", "later_c"})
            Hub(day).SetTier(mGame.GetTier(StringToKey("tier_late")));
        GTorquewayGame::mObj = &mGame;
        GMoviePlayer::Initialize();
        GCareer::Init();
        GCareer::UnlockTier(mGame.GetTier(StringToKey("tier_late")));
        mPlayers.push_back(std::make_unique<Fakes::Player>(&mObject, mLog, true, 0));
        DALRewardsCommands::DL_RW_PushRewards::sPendingBaskets = 0;
    }
    void TearDown() override {
        DALRewardsCommands::DL_RW_PushRewards::sPendingBaskets = 0;
        GameplayTest::ForgetCareer();
        mPlayers.clear();
        mGame.Clear();
        mData.reset();
        EventSys::ClearQueues(-1);
    }
    GHub &Hub(const char *name) { return *mGame.GetHub(StringToKey(name)); }
    static uint32_t Baskets() { return DALRewardsCommands::DL_RW_PushRewards::sPendingBaskets; }

    std::unique_ptr<GameplayTest::GameplayData> mData;
    GameplayTest::CareerGame mGame;
    Fakes::Log mLog;
    UCOM::Object mObject;
    std::vector<std::unique_ptr<Fakes::Player>> mPlayers;
};

TEST_F(HubProgress, AWinUnlocksTheListedDaysAndPushesItsBaskets) {
    GHub &opener = Hub("opener");
    ASSERT_FALSE(GCareer::IsHubUnlocked(&Hub("later_a")));
    opener.AppendScore(0, 15); // won, not dominated
    EXPECT_FALSE(opener.Unlock(true));
    EXPECT_TRUE(GCareer::IsHubUnlocked(&Hub("later_a")));
    EXPECT_TRUE(GCareer::IsHubUnlocked(&Hub("later_b")));
    EXPECT_EQ(Baskets(), 1u) << "the win basket";
    DALRewardsCommands::DL_RW_PushRewards::sPendingBaskets = 0;
    opener.AppendScore(0, 10); // now dominated too
    EXPECT_TRUE(opener.Unlock(true)) << "dominated for the first time";
    EXPECT_EQ(Baskets(), 2u) << "the domination basket";
    // Without rewards wanted, or on a day that is no career day, none.
    DALRewardsCommands::DL_RW_PushRewards::sPendingBaskets = 0;
    GHub &preset = Hub("preset");
    preset.AppendScore(0, 50);
    preset.Unlock(true);
    EXPECT_EQ(Baskets(), 0u);
}

TEST_F(HubProgress, SomeDaysUnlockOnlyWhenDominated) {
    GHub &strict = Hub("strict");
    ASSERT_FALSE(GCareer::IsHubUnlocked(StringToKey("later_c")));
    strict.AppendScore(0, 15);
    strict.Unlock(false);
    EXPECT_FALSE(GCareer::IsHubUnlocked(StringToKey("later_c"))) << "a win is not enough";
    EXPECT_EQ(Baskets(), 0u) << "no rewards asked for";
    strict.AppendScore(0, 10);
    strict.Unlock(false);
    EXPECT_TRUE(GCareer::IsHubUnlocked(StringToKey("later_c")));
}

TEST_F(HubProgress, ChallengeAndShowdownDaysPayOnlyForDomination) {
    // The counting manager takes the single instance's place while it lives.
    FEMarkerManager *was = FEMarkerManager::sInstance;
    auto markersOwner = std::make_unique<CountingMarkers>();
    CountingMarkers &markers = *markersOwner;
    ASSERT_EQ(FEMarkerManager::sInstance, &markers);
    const std::vector<int> oneCar{FEMarkerManager::MARKER_CHALLENGECAR * 10 + FEMarkerManager::BASKET_CARS};
    GHub &challenge = Hub("challenge");
    challenge.AppendScore(0, 25);
    EXPECT_TRUE(challenge.Unlock(true));
    EXPECT_EQ(Baskets(), 2u);
    EXPECT_EQ(markers.mGiven, oneCar) << "the challenge car, in the cars basket";
    DALRewardsCommands::DL_RW_PushRewards::sPendingBaskets = 0;
    GHub &showdown = Hub("showdown");
    showdown.AppendScore(0, 25);
    showdown.Unlock(true);
    EXPECT_EQ(Baskets(), 4u) << "the showdown domination basket";
    // A second visit dominating again earns the challenge car no more.
    GHub again(StringToKey("challenge"));
    again.AppendScore(0, 25);
    again.Unlock(true);
    EXPECT_EQ(markers.mGiven, oneCar);
    markersOwner.reset();
    FEMarkerManager::sInstance = was;
}

TEST_F(HubProgress, CinematicFlagsLiveInTheCareerRecordOfCareerDays) {
    GHub &opener = Hub("opener");
    EXPECT_FALSE(opener.HasDoneIntroNIS());
    opener.SetDoneIntroNIS();
    opener.SetDoneUnlockNIS();
    EXPECT_TRUE(opener.HasDoneIntroNIS());
    EXPECT_FALSE(opener.HasDoneDelayedNIS());
    EXPECT_TRUE(opener.HasDoneUnlockNIS());
    EXPECT_EQ(GCareer::GetHubSaveFromKey(opener.GetCollectionKey())->mFlags & 0xE00u, 512u | 2048u);
    GHub visit(StringToKey("opener"));
    EXPECT_TRUE(visit.HasDoneIntroNIS()) << "another visit reads the same record";
    GHub &preset = Hub("preset");
    preset.SetDoneIntroNIS();
    EXPECT_FALSE(preset.HasDoneIntroNIS()) << "only career days keep them";
}

} // namespace
