// The track loader's scenery-group switches: a barrier scenery group opened
// by name (its visible-section group, its scenery and its barriers), the
// door a track opens with, and every group and barrier shut at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>
#include <string>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GRaceStatus/GPresentationController.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/GlobalLoads.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/Scenery.hpp"
#include "World/TrackPath.hpp"
#include "World/VisibleSection.hpp"
#include "World/WorldScenery.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WCollision.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/SceneryWriter.hpp"

namespace {

int Listed(unsigned int hash) {
    return static_cast<int>(std::count(std::begin(TheVisibleSectionManager.EnabledGroups),
                                       std::end(TheVisibleSectionManager.EnabledGroups), hash));
}

// Two groups of one instance each and a barrier of each; the door is only
// loaded when asked.
struct Groups : ::testing::Test {
    void Load(bool door) {
        ChunkWriter ow;
        WriteSceneryOverrides(ow, {{101, 0, 0x18}, {101, 1, 0x18}});
        overrides = std::make_unique<ArenaChunk>(ow.Bytes());
        ChunkWriter gw;
        std::vector<SceneryGroupSource> list{{"BARRIER_SHORTCUT", 3, {0}}};
        if (door)
            list.push_back({"SCENERY_GROUP_DOOR", 4, {1}});
        WriteSceneryGroups(gw, list);
        groups = std::make_unique<ArenaChunk>(gw.Bytes());
        ASSERT_EQ(LoaderScenery(overrides->Chunk()), 1);
        ASSERT_EQ(LoaderSceneryGroup(groups->Chunk()), 1);
        barriers[0].GroupHash = shortcut;
        barriers[1].GroupHash = doorHash;
        TheTrackPathManager.SetBarriers(barriers, 2);
        TheVisibleSectionManager.DisableAllGroups();
    }
    void TearDown() override {
        TheTrackPathManager.SetBarriers(nullptr, 0);
        TheVisibleSectionManager.DisableAllGroups();
        if (groups)
            UnloaderSceneryGroup(groups->Chunk());
        if (overrides)
            UnloaderScenery(overrides->Chunk());
    }
    static bool Shown(int record) { return (GetSceneryOverrideInfo(record)->ExcludeFlags & 0x18u) == 0; }

    const unsigned int shortcut = bStringHash("BARRIER_SHORTCUT"), doorHash = bStringHash("SCENERY_GROUP_DOOR");
    std::unique_ptr<ArenaChunk> overrides, groups;
    TrackPathBarrier barriers[2] = {};
};

// A name the visible-section manager knows opens all three; any other
// name, or a known name without a group, changes no scenery.
TEST_F(Groups, ABarrierGroupOpensByItsName) {
    Load(false);
    struct Case {
        const char *name;
        bool listed, shown, barrier;
    } const cases[] = {
        {"SHORTCUT", false, false, false},
        {"NOWHERE_BARRIER_SHORTCUT", false, false, false},
        {"BARRIER_SHORTCUT", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EnableBarrierSceneryGroup(c.name, false);
        EXPECT_EQ(Listed(bStringHash(c.name)), c.listed ? 1 : 0);
        EXPECT_EQ(Shown(0), c.shown);
        EXPECT_EQ(barriers[0].Enabled, c.barrier ? 1 : 0);
        EXPECT_EQ(barriers[1].Enabled, 0) << "another group's barrier";
    }
    EnableBarrierSceneryGroup("SCENERY_GROUP_DOOR", false);
    EXPECT_EQ(Listed(doorHash), 1) << "a known kind of name is listed without a group";
    EXPECT_FALSE(Shown(1));
}

// The track opens with its door shut when it has one; closing shuts every
// group, scenery group and barrier.
TEST_F(Groups, TheDoorOpensWithTheTrackAndEverythingShutsAtTheClose) {
    for (const bool door : {false, true}) {
        SCOPED_TRACE(door ? "a door" : "no door");
        TearDown();
        Load(door);
        TrackLoader::InitTopologyAndSceneryGroups();
        EXPECT_EQ(Listed(doorHash), door ? 1 : 0);
        EXPECT_EQ(barriers[1].Enabled, door ? 1 : 0);
        EXPECT_EQ(Shown(1), door);
        EXPECT_FALSE(Shown(0)) << "other groups wait for whoever wants them";
        EnableBarrierSceneryGroup("BARRIER_SHORTCUT", false);
        ASSERT_TRUE(Shown(0));
        TrackLoader::CloseTopologyAndSceneryGroups();
        EXPECT_FALSE(Shown(0));
        EXPECT_FALSE(Shown(1));
        EXPECT_EQ(barriers[0].Enabled, 0);
        EXPECT_EQ(barriers[1].Enabled, 0);
        EXPECT_EQ(Listed(shortcut), 0);
        EXPECT_EQ(Listed(doorHash), 0);
    }
}

// A group's walls in the collision world: a race's update of the selection
// sets has the colliders gather again, so a car standing where it was meets
// the walls of a group that came on; traffic never meets them (their
// exclusion bits); an update outside the race leaves the colliders alone.
TEST(SelectionSets, ARacesUpdateHasTheCollidersMeetTheGroupsThatCameOn) {
    struct Race : ISelectionSet {
        void GetEnabledSelectionSets(GPresentationController &, SelectionSetHashList &list, bool forRace) override {
            if (forRace)
                list.push_back(GPresentationController::ResolveSelectionSet("gates"));
        }
    } race;
    EventTest::Start();
    std::string error;
    // Two walls 1 m either side of the car's place: the far one in group 3.
    LoadedWorld world(WorldFromText(R"(grid 0 0 10 40 40
island 0 0 0 40 40
section 0
instance 100 0 100
surface asphalt
barrier 0 0 -1 0 -4 -1 2 4
instance 100 0 100 group 3
surface asphalt
barrier 0 0 1 0 -4 1 2 4
)",
                                    error));
    ASSERT_EQ(error, "");
    ChunkWriter ow;
    WriteSceneryOverrides(ow, {{101, 0, 0x18}});
    ArenaChunk overrides(ow.Bytes());
    ChunkWriter gw;
    WriteSceneryGroups(gw, {{"SCENERY_GROUP_gates_SD", 3, {0}}});
    ArenaChunk groups(gw.Bytes());
    ASSERT_EQ(LoaderScenery(overrides.Chunk()), 1);
    ASSERT_EQ(LoaderSceneryGroup(groups.Chunk()), 1);
    DisableAllSceneryGroups(true);
    const UMath::Vector3 at(100, 1, 100);
    WCollider *car = WCollider::Create(0, WCollider::kColliderShape_Cylinder, WCollider::kAll, 0);
    WCollider *traffic = WCollider::Create(0, WCollider::kColliderShape_Cylinder, WCollider::kAll,
                                           kCollisionInstanceFlag_kNoTrafficCollisionFlag);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(traffic, nullptr);
    for (WCollider *c : {car, traffic})
        c->Refresh(at, 3.0f, false);
    GPresentationController controller;
    struct Step {
        const char *what;
        bool forRace;
        bool gathersAgain;       // the colliders' cached walls were dropped
        size_t carWalls, trafficWalls; // after a refresh where they stood
    } const steps[] = {
        {"the race's update turns the group on", true, true, 2, 1},
        {"the race's update again", true, true, 2, 1},
        // What the colliders gathered stays until they move on.
        {"an update outside the race", false, false, 2, 1},
    };
    ASSERT_EQ(car->GetBarrierList().size(), 1u) << "the group is off";
    ASSERT_EQ(traffic->GetBarrierList().size(), 1u);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        controller.UpdateSelectionSets(step.forRace);
        EXPECT_EQ(car->Validate(), !step.gathersAgain);
        EXPECT_EQ(traffic->Validate(), !step.gathersAgain);
        for (WCollider *c : {car, traffic})
            c->Refresh(at, 3.0f, false);
        EXPECT_EQ(car->GetBarrierList().size(), step.carWalls);
        EXPECT_EQ(traffic->GetBarrierList().size(), step.trafficWalls);
    }
    // A collider gathering afresh after the last update meets the open wall only.
    WCollider *fresh = WCollider::Create(0, WCollider::kColliderShape_Cylinder, WCollider::kAll, 0);
    ASSERT_NE(fresh, nullptr);
    fresh->Refresh(at, 3.0f, false);
    EXPECT_EQ(fresh->GetBarrierList().size(), 1u);
    for (WCollider *c : {car, traffic, fresh})
        WCollider::Destroy(c);
    UnloaderSceneryGroup(groups.Chunk());
    UnloaderScenery(overrides.Chunk());
    EventSys::ClearQueues(-1);
}

// A group's barriers are the player's only when the group is a
// drive-through one: a positive flag; none, a negative flag or no group
// leave them to the others.
TEST(GroupBarriers, ADriveThroughGroupMarksItsBarriersAsThePlayers) {
    ChunkWriter gw;
    SceneryGroupSource through{"GATE_THROUGH", 5, {}};
    through.Barrier = through.DriveThrough = true;
    SceneryGroupSource plain{"GATE_PLAIN", 6, {}};
    plain.Barrier = true;
    SceneryGroupSource negative{"GATE_NEGATIVE", 7, {}};
    negative.Barrier = negative.DriveThrough = true;
    WriteSceneryGroups(gw, {through, plain, negative});
    ArenaChunk groups(gw.Bytes());
    ASSERT_EQ(LoaderSceneryGroup(groups.Chunk()), 1);
    SceneryGroup *group = FindSceneryGroup(bStringHash("GATE_NEGATIVE"));
    ASSERT_NE(group, nullptr);
    group->DriveThroughBarrierFlag = -1;
    struct Case {
        const char *name;
        int8_t player;
    } const cases[] = {{"GATE_THROUGH", 1}, {"GATE_PLAIN", 0}, {"GATE_NEGATIVE", 0}, {"GATE_NOGROUP", 0}};
    TrackPathBarrier barriers[4] = {};
    for (int i = 0; i < 4; ++i) {
        barriers[i].GroupHash = bStringHash(cases[i].name);
        barriers[i].PlayerBarrier = static_cast<int8_t>(1 - cases[i].player);
    }
    TheTrackPathManager.SetBarriers(barriers, 4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TheTrackPathManager.EnableBarriers(c.name);
        const TrackPathBarrier &b = barriers[&c - cases];
        EXPECT_EQ(b.Enabled, 1);
        EXPECT_EQ(b.PlayerBarrier, c.player);
    }
    TheTrackPathManager.SetBarriers(nullptr, 0);
    UnloaderSceneryGroup(groups.Chunk());
}

// The race's selection sets: after an update a group shows exactly when a
// provider asked for it (a race's sets only for the race), and a set is
// switched on or off by its name.
TEST(SelectionSets, AGroupShowsExactlyWhenAProviderAsksForIt) {
    struct Race : ISelectionSet {
        void GetEnabledSelectionSets(GPresentationController &, SelectionSetHashList &list, bool forRace) override {
            if (forRace)
                list.push_back(GPresentationController::ResolveSelectionSet("gates"));
        }
    } race;
    EventTest::Start(); // the race's update resets the props
    ChunkWriter ow;
    WriteSceneryOverrides(ow, {{101, 0, 0x18}, {101, 1, 0x18}});
    ArenaChunk overrides(ow.Bytes());
    ChunkWriter gw;
    WriteSceneryGroups(gw, {{"SCENERY_GROUP_gates_SD", 3, {0}}, {"SCENERY_GROUP_other_SD", 4, {1}}});
    ArenaChunk groups(gw.Bytes());
    ASSERT_EQ(LoaderScenery(overrides.Chunk()), 1);
    ASSERT_EQ(LoaderSceneryGroup(groups.Chunk()), 1);
    auto shown = [](int record) { return (GetSceneryOverrideInfo(record)->ExcludeFlags & 0x18u) == 0; };
    GPresentationController controller;
    struct Step {
        const char *what;
        int forRace;             // -1: no update
        const char *name;        // a set switched by name after it
        bool on, gates, other;   // the switch, then what shows
    } const steps[] = {
        {"the race's update", 1, nullptr, false, true, false},
        {"another set on by its name", -1, "other", true, true, true},
        {"the race's update again", 1, nullptr, false, true, false},
        {"the race's set off by its name", -1, "gates", false, false, false},
        {"an update outside the race", 0, nullptr, false, false, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.forRace >= 0)
            controller.UpdateSelectionSets(step.forRace == 1);
        if (step.name)
            GPresentationController::EnableSelectionSet(step.name, step.on);
        EXPECT_EQ(shown(0), step.gates);
        EXPECT_EQ(shown(1), step.other);
        EXPECT_EQ(SceneryGroupEnabledTable[3] != 0, step.gates);
        EXPECT_EQ(SceneryGroupEnabledTable[4] != 0, step.other);
    }
    UnloaderSceneryGroup(groups.Chunk());
    UnloaderScenery(overrides.Chunk());
    EventSys::ClearQueues(-1);
}

} // namespace
