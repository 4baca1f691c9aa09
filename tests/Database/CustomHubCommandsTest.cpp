// The custom-hub editor's race choices over a career of two race days and a
// custom one, on two tracks with three layouts.
#include <set>

#include <gtest/gtest.h>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALCustomHubCommands.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/RaceSupport.hpp"

namespace {

using Attrib::StringToKey;
using namespace DALCustomHubCommands;

// Track_a has two layouts and track_b one. c1 and c2 share lay_a1, so a choice per layout has
// something to drop, while c3 is alone on lay_a2. d1 differs from c1 just in its Variant, 6
// against 3, which puts a second race type on lay_a1. "missing" is listed by day_1 but has no
// collection.
const char *kCareer = R"(
collection gameplay tracks
Children track_a track_b
collection gameplay track_a
Children lay_a1 lay_a2
collection gameplay track_b
Children lay_b
collection gameplay c1 parent race
Template 0
Variant 3
TrackLayout lay_a1
collection gameplay c2 parent race
Template 0
Variant 3
TrackLayout lay_a1
collection gameplay c3 parent race
Template 0
Variant 3
TrackLayout lay_a2
collection gameplay d1 parent race
Template 0
Variant 6
TrackLayout lay_a1
collection gameplay dday parent race
Template 0
Variant 3
DDayRace 1
TrackLayout lay_a1
collection gameplay no_track parent race
Template 0
Variant 3
collection gameplay b1 parent race
Template 0
Variant 3
TrackLayout lay_b
collection gameplay x1 parent race
Template 0
Variant 3
TrackLayout lay_b
collection gameplay day_1
HubType 6
Races c1 c2 c3 d1 dday no_track missing
collection gameplay day_2
HubType 6
Races b1
collection gameplay custom
HubType 8
Races x1
)";

class CustomHubCommands : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mRaces = std::make_unique<RaceTest::RaceData>(kCareer);
        for (const char *h : {"day_1", "day_2", "custom"})
            mGame.AddHub(StringToKey(h));
        // Set last, when the race data and the three hubs are in place for the commands to find.
        GTorquewayGame::mObj = &mGame;
    }
    void TearDown() override {
        // The global outlives the fixture, which GoogleTest builds anew for each test, so it must
        // not keep pointing at mGame. The hubs are cleared before the race data goes.
        GTorquewayGame::mObj = nullptr;
        mGame.Clear();
        mRaces.reset();
        EventSys::ClearQueues(-1);
    }
    static RaceSet Keys(std::initializer_list<const char *> names) {
        RaceSet s;
        for (const char *n : names)
            s.insert(StringToKey(n));
        return s;
    }
    // The race is dereferenced unchecked, so the name must be one kCareer defines.
    GRace::Type TypeOf(const char *race) const { return mRaces->Race(race)->GetRaceType(); }

    std::unique_ptr<RaceTest::RaceData> mRaces;
    GameplayTest::CareerGame mGame;
};

TEST_F(CustomHubCommands, RacesTracksTypesAndOneRacePerLayout) {
    ASSERT_NE(mRaces->Race("c1"), nullptr);
    // The mode and filter expectations below need two distinct types. If they were equal, the sets
    // would collapse to one entry.
    ASSERT_NE(TypeOf("c1"), TypeOf("d1"));
    // The 7 is a marker already in the set. It shows that the command inserts without clearing,
    // and it is erased before the set feeds the other commands.
    RaceSet races = {7};
    GetUnlockedRaces unlocked(&races);
    gTheDALManager.HandleCommand(&unlocked, -1);
    // No D-Day race, race without a track, missing race or custom race day.
    RaceSet expected = Keys({"c1", "c2", "c3", "d1", "b1"});
    expected.insert(7);
    EXPECT_EQ(races, expected) << "added to what the set held";
    races.erase(7);
    RaceSet all;
    GetAllRaces every(&all);
    gTheDALManager.HandleCommand(&every, -1);
    EXPECT_EQ(all, races);

    TrackSet tracks;
    GetUnlockedTracks t(&tracks, &races);
    gTheDALManager.HandleCommand(&t, -1);
    // Four of the races lead to track_a and b1 to track_b, and the set folds the repeats.
    EXPECT_EQ(tracks, (TrackSet{StringToKey("track_a"), StringToKey("track_b")}));

    const uint32_t a = StringToKey("track_a");
    RaceModeSet modes;
    // kRaceMode_NumTypes stands for no mode filter here, so both types on track_a come back.
    GetUnlockedRaceModes anyMode(&modes, &races, a, GRace::kRaceMode_NumTypes);
    gTheDALManager.HandleCommand(&anyMode, -1);
    EXPECT_EQ(modes, (RaceModeSet{TypeOf("c1"), TypeOf("d1")}));
    RaceModeSet drag;
    // The filter takes a mode, derived from the type by GetRaceMode, while the result set holds
    // types.
    GetUnlockedRaceModes dragOnly(&drag, &races, a, GRaceParameters::GetRaceMode(TypeOf("d1")));
    gTheDALManager.HandleCommand(&dragOnly, -1);
    EXPECT_EQ(drag, RaceModeSet{TypeOf("d1")});

    // One race of the type per layout, the lowest key; every race for any type.
    RaceSet filtered;
    GetFilteredRaces one(&filtered, &races, a, TypeOf("c1"));
    gTheDALManager.HandleCommand(&one, -1);
    // Keys are hashes, so their order need not follow the names and the lower one is computed. d1
    // falls out by type and b1 by track.
    const uint32_t lowA1 = std::min(StringToKey("c1"), StringToKey("c2"));
    EXPECT_EQ(filtered, (RaceSet{lowA1, StringToKey("c3")}));
    RaceSet any;
    // kRaceType_None also lifts the limit per layout: c1, c2 and d1 all stay although they share
    // lay_a1.
    GetFilteredRaces everyType(&any, &races, a, GRace::kRaceType_None);
    gTheDALManager.HandleCommand(&everyType, -1);
    EXPECT_EQ(any, Keys({"c1", "c2", "c3", "d1"}));
}

} // namespace
