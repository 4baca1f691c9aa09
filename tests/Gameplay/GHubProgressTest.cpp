// A race day's visit turned into career progress: the days it unlocks, the
// reward baskets it pushes, and the cinematic flags kept in its record.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALRewards.hpp"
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

// The scores used below are picked against these numbers: 15 lies between WinThreshold 10 and
// DominateThreshold 20, while 25 passes both. The challenge and showdown entries set no
// WinThreshold, and preset differs from the rest in having HubType 2 instead of 6. A new entry
// must also be added to the list in SetUp before Hub() can find it.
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
        // Both the hubs and the tier have to be in mGame by now, because each lookup result is
        // used without a null check.
        for (const char *day : {"later_a", "later_b", "later_c"})
            Hub(day).SetTier(mGame.GetTier(StringToKey("tier_late")));
        GTorquewayGame::mObj = &mGame;
        GMoviePlayer::Initialize();
        GCareer::Init();
        GCareer::UnlockTier(mGame.GetTier(StringToKey("tier_late")));
        mPlayers.push_back(std::make_unique<Fakes::Player>(&mObject, mLog, true, 0));
        ForgetPush();
    }
    void TearDown() override {
        ForgetPush();
        GameplayTest::ForgetCareer();
        mPlayers.clear();
        mGame.Clear();
        mData.reset();
        EventSys::ClearQueues(-1);
    }
    // The reference points at the hub held by mGame, so score added through it is still there at
    // the next call with the same name. The name must be one registered in SetUp, since the result
    // of GetHub is dereferenced directly.
    GHub &Hub(const char *name) { return *mGame.GetHub(StringToKey(name)); }
    // The flags of the push waiting for the front end's attributes.
    static uint32_t Baskets() {
        return static_cast<uint32_t>(DALRewardsCommands::mWaitingForVEVaule.mRewardsFlags);
    }
    // Undoes a pending push so that the next Baskets() reading reflects only what follows. The
    // saved callback is put back first, because clearing the record would lose it, and only when a
    // push is waiting, since otherwise there is nothing to restore.
    static void ForgetPush() {
        if (DALRewardsCommands::mWaitingForVEVaule.mWaiting)
            SetFEVaultLoadCallback(DALRewardsCommands::mWaitingForVEVaule.mPreviousCallback);
        DALRewardsCommands::mWaitingForVEVaule = {};
    }

    std::unique_ptr<GameplayTest::GameplayData> mData;
    GameplayTest::CareerGame mGame;
    Fakes::Log mLog;
    UCOM::Object mObject;
    // Declared after mLog and mObject, which the players are built from, so the players are also
    // destroyed before them.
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
    ForgetPush();
    // Scores add up on the hub: 15 + 10 = 25 passes the threshold of 20, though 10 alone would
    // not. The flags are then exactly 2, not 3, so the win basket is not pushed a second time.
    opener.AppendScore(0, 10); // now dominated too
    EXPECT_TRUE(opener.Unlock(true)) << "dominated for the first time";
    EXPECT_EQ(Baskets(), 2u) << "the domination basket";
    // Without rewards wanted, or on a day that is no career day, none.
    ForgetPush();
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
    // The total is now 25, and the day opens even though the argument is false: it governs the
    // rewards, not the unlocking.
    strict.Unlock(false);
    EXPECT_TRUE(GCareer::IsHubUnlocked(StringToKey("later_c")));
}

TEST_F(HubProgress, ChallengeAndShowdownDaysPayOnlyForDomination) {
    FEMarkerManager &markers = *FEMarkerManager::sInstance;
    markers.Default();
    // The challenge cars offered for later selection.
    auto cars = [&markers] {
        std::vector<int> offered;
        for (int i = 0; i < markers.GetNumMarkersForLaterSelection(FEMarkerManager::BASKET_CARS); ++i) {
            FEMarkerManager::ePossibleMarker kind = FEMarkerManager::MARKER_NONE;
            // Both start at 1 so that a call leaving them untouched shows up: the entry would then
            // end in 2 rather than the expected 0.
            uint32_t p1 = 1, p2 = 1;
            markers.GetMarkerForLaterSelection(FEMarkerManager::BASKET_CARS, i, &kind, &p1, &p2);
            offered.push_back(static_cast<int>(kind) * 100 + static_cast<int>(p1 + p2));
        }
        return offered;
    };
    const std::vector<int> oneCar{FEMarkerManager::MARKER_CHALLENGECAR * 100};
    GHub &challenge = Hub("challenge");
    challenge.AppendScore(0, 25);
    EXPECT_TRUE(challenge.Unlock(true));
    EXPECT_EQ(Baskets(), 2u);
    EXPECT_EQ(cars(), oneCar) << "the challenge car, in the cars basket, parameters 0";
    ForgetPush();
    GHub &showdown = Hub("showdown");
    showdown.AppendScore(0, 25);
    showdown.Unlock(true);
    EXPECT_EQ(Baskets(), 4u) << "the showdown domination basket";
    // A second visit dominating again earns the challenge car no more.
    ForgetPush();
    // A fresh object built from the key carries nothing over from the challenge hub above, so the
    // earlier domination has to be known from outside the hub object.
    GHub again(StringToKey("challenge"));
    again.AppendScore(0, 25);
    again.Unlock(true);
    EXPECT_EQ(cars(), oneCar);
    markers.Default();
}

TEST_F(HubProgress, CinematicFlagsLiveInTheCareerRecordOfCareerDays) {
    GHub &opener = Hub("opener");
    EXPECT_FALSE(opener.HasDoneIntroNIS());
    opener.SetDoneIntroNIS();
    opener.SetDoneUnlockNIS();
    EXPECT_TRUE(opener.HasDoneIntroNIS());
    EXPECT_FALSE(opener.HasDoneDelayedNIS());
    EXPECT_TRUE(opener.HasDoneUnlockNIS());
    // The mask 0xE00 covers 512, 1024 and 2048 and ignores the record's other bits. The two
    // setters must leave 512 + 2048 = 2560, with 1024 still clear.
    EXPECT_EQ(GCareer::GetHubSaveFromKey(opener.GetCollectionKey())->mFlags & 0xE00u, 512u | 2048u);
    GHub visit(StringToKey("opener"));
    EXPECT_TRUE(visit.HasDoneIntroNIS()) << "another visit reads the same record";
    GHub &preset = Hub("preset");
    preset.SetDoneIntroNIS();
    EXPECT_FALSE(preset.HasDoneIntroNIS()) << "only career days keep them";
}

} // namespace
