// The direct start's switches as gameplay begins: the race day it stands
// at (tier, reset, sky, cast, scenery groups), the race of that day whose
// groups come on, and the cinematic it opens with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GOpponentPicker.hpp"
#include "Gameplay/GRaceStatus/GPresentationController.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/CustomHubSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "World/VisibleSection.hpp"
#include "World/WorldScenery.hpp"
#include "generated/Events/EPlayRaceNIS.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/SceneryWriter.hpp"

namespace {

using Attrib::StringToKey;

// A race day with a race and a second race of another day, a character it
// names and one of the pool.
const char *kDays = R"(
collection gameplay hub
Template 1
collection gameplay tier
Template 1
collection gameplay 0xED12C9AF
Children c_pool
collection gameplay c_named parent character
Template 0
TemplateBinding 4
DifficultyFilterTo 3
PresetRide ride_named
collection gameplay c_pool parent character
Template 0
TemplateBinding 4
DifficultyFilterTo 3
PresetRide ride_pool
collection gameplay day_layout
EnableSelectionSet race_set
Barriers -7
BarriersExtra *BARRIER_GATE
collection gameplay day_race parent race
Template 0
EventID day.race
TrackLayout day_layout
collection gameplay far_race parent race
Template 0
EventID far.race
TrackLayout day_layout
collection gameplay day parent hub
hub_id day.1
HubType 6
Races day_race
Opponents c_named
RivalAppearanceChance 0
EnableSelectionSet hub_set
HubOnlySelectionSet hub_only
collection gameplay day_tier parent tier
Hubs day
)";

// Group numbers of the groups the switches may show.
enum Group { kHubSet = 1, kHubOnly, kRaceSet, kSpline, kGate, kStale };

// Loads one set of scenery groups and one career game for the whole table of cases. The switches,
// the scenery table, the opponent manager and the game pointer are global, so SetUp keeps or
// builds them and TearDown puts them back.
class DirectStart : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The switch names are character arrays that the cases overwrite, so they are copied into
        // strings here.
        mKept = {SkipFE, SkipFEForceHubSelectionSet, SkipFEForceRaceSelectionSet, SkipFEForceNIS,
                 SkipFEForceNISContext};
        ChunkWriter gw;
        WriteSceneryGroups(gw, {{"SCENERY_GROUP_hub_set_SD", kHubSet, {}},
                                {"SCENERY_GROUP_hub_only_SD", kHubOnly, {}},
                                {"SCENERY_GROUP_race_set_SD", kRaceSet, {}},
                                {"BARRIER_SPLINE_7", kSpline, {}},
                                {"BARRIER_GATE", kGate, {}},
                                {"SCENERY_GROUP_stale_SD", kStale, {}}});
        mGroups = std::make_unique<ArenaChunk>(gw.Bytes());
        // If this fails, the rest of SetUp and the test body are skipped but TearDown still runs,
        // which is why TearDown checks the opponent manager before using it.
        ASSERT_EQ(LoaderSceneryGroup(mGroups->Chunk()), 1);
        // The data comes before the game, because the tier list below is built from it.
        mRaces = std::make_unique<RaceTest::RaceData>(kDays);
        mGame = CustomHubTest::MakeCareerGame();
        // A tier finds its days through the running career game.
        mGame->BuildTierList();
        GOpponentManager::Init();
    }
    void TearDown() override {
        if (GOpponentManager::sOpponentManager)
            GOpponentManager::sOpponentManager->GetOfflinePicker()->Clear();
        GOpponentManager::Shutdown();
        // Cleared before the game is destroyed, so the global pointer never leads to a dead
        // object. The game in turn goes before the data its tiers and hubs came from.
        GTorquewayGame::mObj = nullptr;
        mGame.reset();
        mRaces.reset();
        TheVisibleSectionManager.DisableAllGroups();
        // The groups are switched off while their chunk is still loaded; the unloader then needs
        // the same chunk that SetUp loaded.
        DisableAllSceneryGroups(true);
        if (mGroups)
            UnloaderSceneryGroup(mGroups->Chunk());
        SkipFE = mKept.skipFE;
        Set(SkipFEForceHubSelectionSet, mKept.hub);
        Set(SkipFEForceRaceSelectionSet, mKept.race);
        Set(SkipFEForceNIS, mKept.nis);
        Set(SkipFEForceNISContext, mKept.context);
        EventSys::ClearQueues(-1);
    }
    // Taking the array by reference accepts only buffers of exactly this size, so the limit given
    // to the copy always matches the target.
    static void Set(char (&to)[kSkipFENameSize], const std::string &text) {
        bSafeStrCpy(to, text.c_str(), kSkipFENameSize);
    }
    struct Kept {
        int skipFE;
        std::string hub, race, nis, context;
    } mKept;
    std::unique_ptr<ArenaChunk> mGroups;
    std::unique_ptr<RaceTest::RaceData> mRaces;
    std::unique_ptr<GTorquewayGame> mGame;
};

TEST_F(DirectStart, TheSwitchesSetUpTheRaceDayItsRaceAndTheOpeningCinematic) {
    // The cinematic needs both its scene and its context. A day alone shows its hub set and its
    // hub-only set; with a race of its own, the hub-only set gives way to the race's set and
    // barriers. The race called far.race exists but is not among the day's Races, so that row ends
    // like the day alone. An unknown day shows nothing even when the race is real.
    struct Case {
        const char *what;
        int skipFE;
        const char *hub, *race, *nis, *context;
        // One flag drives several checks, because the tier, reset, sky and cast are all set
        // together or not at all.
        bool atDay;                      // the day's tier, reset, sky and cast
        std::vector<int> shown;          // groups on afterwards
        bool flipped;                    // the barrier groups show mirrored
        bool played;                     // the cinematic is asked for
    } const cases[] = {
        {"no direct start", 0, "day.1", "day.race", "Scene", "HUB", false, {kStale}, false, false},
        {"neither switch", 1, "", "", "", "", false, {}, false, false},
        {"a scene without its context", 1, "", "", "Scene", "", false, {}, false, false},
        {"a context without its scene", 1, "", "", "", "HUB", false, {}, false, false},
        {"both cinematic switches", 1, "", "", "Scene", "HUB", false, {}, false, true},
        {"an unknown day", 1, "nowhere", "day.race", "", "", false, {}, false, false},
        {"a day alone", 1, "day.1", "", "", "", true, {kHubSet, kHubOnly}, false, false},
        {"a day and another day's race", 1, "day.1", "far.race", "", "", true, {kHubSet, kHubOnly}, false,
         false},
        {"a day and its race", 1, "day.1", "day.race", "Scene", "HUB", true,
         {kHubSet, kRaceSet, kSpline, kGate}, true, true},
    };
    const uint32_t dayKey = StringToKey("day");
    GHub *day = mGame->GetHub(dayKey);
    ASSERT_NE(day, nullptr);
    ASSERT_NE(day->GetTier(), nullptr);
    const unsigned int named = StringToKey("c_named");
    // Free roam's selection sets show the stale group as gameplay begins.
    struct FreeRoam : ISelectionSet {
        void GetEnabledSelectionSets(GPresentationController &, SelectionSetHashList &list, bool) override {
            // The bare name stands for the group SCENERY_GROUP_stale_SD. It stays on only in the
            // row without a direct start; in the others even empty switches leave it off.
            list.push_back(GPresentationController::ResolveSelectionSet("stale"));
        }
    } freeRoam;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SkipFE = c.skipFE;
        Set(SkipFEForceHubSelectionSet, c.hub);
        Set(SkipFEForceRaceSelectionSet, c.race);
        Set(SkipFEForceNIS, c.nis);
        Set(SkipFEForceNISContext, c.context);
        mGame->SetCurrentTier(nullptr);
        // Every row starts from a score of exactly 50, whatever the row before did. A row that
        // reaches the day must find 0 afterwards, and the others must still find 50.
        day->Reset();
        day->AppendScore(0, 50);
        GOpponentManager::sOpponentManager->GetOfflinePicker()->Clear();
        DisableAllSceneryGroups(true);
        EventSys::ClearQueues(-1);

        GManager &m = mRaces->Manager();
        // The switches are read as gameplay begins, so everything above has to be set before this
        // call.
        m.BeginGameplay();

        std::vector<int> shown;
        // Groups are gathered in rising number, so the lists in the table must be in that order
        // too.
        for (int g = kHubSet; g <= kStale; ++g)
            if (SceneryGroupEnabledTable[g])
                shown.push_back(g);
        EXPECT_EQ(shown, c.shown);
        // Bit 2 of the table entry marks a mirrored group. Both barriers of day_layout are
        // mirrored, one written with a minus sign and the other with a star.
        for (int g : {kSpline, kGate})
            EXPECT_EQ((SceneryGroupEnabledTable[g] & 2) != 0, c.flipped) << "group " << g;
        EXPECT_EQ(mGame->GetCurrentTier(), c.atDay ? day->GetTier() : nullptr);
        EXPECT_EQ(day->GetScore(0), c.atDay ? 0u : 50u) << "the day is reset";
        EXPECT_EQ(day->GetCurrentSunAndSky(), c.atDay ? 0 : -1);
        const std::vector<unsigned int> cast = GOpponentManager::sOpponentManager->GetHubOpponents();
        // Exactly one, so a character cast twice fails as well. RivalAppearanceChance is 0 in the
        // data, and c_named is the only opponent the day lists.
        EXPECT_EQ(std::count(cast.begin(), cast.end(), named), c.atDay ? 1 : 0) << "the day's own cast";
        const auto played = EventTest::QueuedOf<EPlayRaceNIS>();
        // Stops the test on a wrong count, so that played[0] below exists whenever it is read.
        ASSERT_EQ(played.size(), c.played ? 1u : 0u);
        if (c.played) {
            EXPECT_STREQ(played[0]->fSceneName, c.nis);
            EXPECT_STREQ(played[0]->fSceneType, c.context);
            EXPECT_EQ(played[0]->fStartMarker, EventSys::Hash32(0u));
            EXPECT_EQ(played[0]->fCameraTrack, 0);
        }
        // The pointers in played lead to queued events, so the queue is cleared only after they
        // have been read.
        EventSys::ClearQueues(-1);
        // Gameplay has to end here so that the next row's BeginGameplay is a fresh start.
        m.EndGameplay();
    }
}

} // namespace
