// The world object of a built world, the explosions a restore kills and the
// vehicle-cycling tool of the world service.

#include <gtest/gtest.h>

#include "Database/CarDatabaseSupport.hpp"
#include "Interfaces/Simables/IExplosion.hpp"
#include "World/World.hpp"
#include "World/WorldDebug.hpp"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Each car keeps a reference to the test's counter, so the counter has to outlive the car. The
// count rises in an overriding destructor, so a delete through a Car pointer is counted too.
struct CountedCar : Car {
    explicit CountedCar(int &deleted) : mDeleted(deleted) {}
    ~CountedCar() override { ++mDeleted; }
    int &mDeleted;
};

TEST(World, ANewWorldIsTheCurrentOneWithItsCountersAndTimeScaleAtRest) {
    // A world left over from an earlier test would spoil both pointer checks below, so the test
    // stops here if one exists.
    ASSERT_EQ(pCurrentWorld, nullptr);
    {
        // The inner block ends the world's life before the last check, which expects the
        // destructor to have cleared pCurrentWorld again.
        World world;
        EXPECT_EQ(pCurrentWorld, &world);
        EXPECT_TRUE(world.CarList.IsEmpty());
        EXPECT_EQ(world.TotalNumCars, 0);
        EXPECT_EQ(world.AICarPos + world.CopCarPos + world.TrafficCarPos + world.ParkedCarPos, 0);
        EXPECT_EQ(world.OnlinePauseWorld, 0);
        EXPECT_EQ(world.CollisionPredictionID, 1u);
        EXPECT_EQ(world.PotentialDriveTargetID, 1u);
        EXPECT_EQ(world.fTimeScale, 1.0f);
        EXPECT_EQ(world.PreviousTimeToWaste, 0.0f);
        // The seed is only bounded, not compared with a fixed value, so it may differ from one
        // world to the next.
        EXPECT_LT(world.WorldRandomSeed, 0x7FFFFFFFu);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(world.PlayerPositions[i].x + world.PlayerPositions[i].y + world.PlayerPositions[i].z,
                      0.0f);
            EXPECT_EQ(world.PlayerDATs[i], 0.0f);
        }
        EXPECT_EQ(world.Teleporter, nullptr);

        // All five fields are moved off their resting values first; otherwise the checks after
        // ResetTimeScale would pass even if it did nothing.
        world.fTimeScale = 0.25f;
        world.fTimeScaleTimer = 3.0f;
        world.fTimeToRemainPaused = 2.0f;
        world.TimeScaleCallback = [](int) {};
        world.TimeScaleCallbackParam = 7;
        world.ResetTimeScale();
        EXPECT_EQ(world.fTimeScale, 1.0f);
        EXPECT_EQ(world.fTimeScaleTimer, 0.0f);
        EXPECT_EQ(world.fTimeToRemainPaused, 0.0f);
        EXPECT_EQ(world.TimeScaleCallback, nullptr);
        EXPECT_EQ(world.TimeScaleCallbackParam, 0);
    }
    EXPECT_EQ(pCurrentWorld, nullptr);
}

TEST(World, DeletingTheWorldDeletesEveryCarOfItsList) {
    int deleted = 0;
    // Held by pointer so that reset() picks the moment of destruction and the counter can be read
    // on both sides of it.
    auto world = std::make_unique<World>();
    for (int i = 0; i < 3; ++i)
        world->CarList.AddTail(new CountedCar(deleted));
    // Still zero here: joining the list deletes nothing. After the reset the count must be exactly
    // 3, one deletion for each car, which shows that the list owns what was added to it.
    EXPECT_EQ(deleted, 0);
    world.reset();
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(pCurrentWorld, nullptr);
}

TEST(World, KillingNoExplosionDoesNothing) {
    KillExplosion(nullptr);
    SUCCEED() << "a null explosion is ignored";
}

// Two player-usable cars and one that is not.
std::string SelectionCars() {
    // The last record is written out by hand to carry PlayerUsable 0. The tests below expect a
    // list of two names, so this row is what shows the filter working.
    return CarDatabase::Car("coupe", 0) + CarDatabase::Car("hatch", 2) +
           "collection pvehicle hidden\nMODEL hidden\nPlayerUsable 0\nCollectionName hidden\n";
}

// Saves the global request when constructed and restores it when destroyed, which also covers a
// failed ASSERT leaving the test early. Declare it before the first write to ChangePlayerVehicle.
struct ChangeSwitch {
    int saved = ChangePlayerVehicle;
    ~ChangeSwitch() { ChangePlayerVehicle = saved; }
};

TEST(DebugVehicleSelection, ListsThePlayerUsableCarsAndAnswersAsACacheThatDoesNotCare) {
    CarDatabase::Loaded db(SelectionCars());
    ASSERT_TRUE(db.Ok()) << db.mError;
    DebugVehicleSelection selection;
    std::vector<std::string> names = selection.GetSelectionList();
    // Sorted before comparing, so the test does not depend on the order in which the database
    // hands out its cars.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"coupe", "hatch"}));
    EXPECT_EQ(selection.GetSelectionIndex(), 0u);
    EXPECT_STREQ(selection.GetCacheName(), "DebugVehicleSelection");
    EXPECT_EQ(selection.OnQueryVehicleCache(nullptr, nullptr), VCR_DONTCARE);
    // It is one of the vehicle caches while it lives.
    bool listed = false;
    for (IVehicleCache *cache : IVehicleCache::GetList())
        listed = listed || cache == &selection;
    EXPECT_TRUE(listed);
}

TEST(DebugVehicleSelection, ARequestStepsThroughTheListAndIsClearedEvenWithoutAPlayer) {
    CarDatabase::Loaded db(SelectionCars());
    ASSERT_TRUE(db.Ok()) << db.mError;
    ChangeSwitch saved;
    // Drops any instance an earlier test left, so that Init starts a new one at index 0.
    DebugVehicleSelection::Shutdown();
    DebugVehicleSelection::Init();
    DebugVehicleSelection *self = DebugVehicleSelection::mThis;
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(DebugVehicleSelection::mOnOff, 1);
    ASSERT_EQ(self->GetSelectionList().size(), 2u);

    // Without a local player nothing is switched.
    EXPECT_FALSE(self->SwitchPlayerVehicle("coupe", nullptr, nullptr));

    ChangePlayerVehicle = 0;
    DebugVehicleSelection::Service();
    EXPECT_EQ(self->GetSelectionIndex(), 0u) << "no request";

    // With two cars the index wraps: 0 to 1, 1 back to 0, then 1 again. The request is set anew in
    // each round because Service clears it, even though no player is there to be switched.
    for (uint32_t expected : {1u, 0u, 1u}) {
        ChangePlayerVehicle = 1;
        DebugVehicleSelection::Service();
        EXPECT_EQ(self->GetSelectionIndex(), expected);
        EXPECT_EQ(ChangePlayerVehicle, 0);
    }
    DebugVehicleSelection::Shutdown();
    EXPECT_EQ(DebugVehicleSelection::mThis, nullptr);
    EXPECT_EQ(DebugVehicleSelection::mOnOff, 0);
}

TEST(DebugVehicleSelection, AnEmptyListSwitchesNothingAndKeepsTheRequest) {
    ChangeSwitch saved;
    DebugVehicleSelection::Shutdown();
    DebugVehicleSelection::Init(); // no vehicle database: nothing to list
    ASSERT_NE(DebugVehicleSelection::mThis, nullptr);
    ASSERT_TRUE(DebugVehicleSelection::mThis->GetSelectionList().empty());
    ChangePlayerVehicle = 1;
    DebugVehicleSelection::Service();
    // Unlike with the two-car list, the request stays at 1 and the index does not move when there
    // is nothing to step through.
    EXPECT_EQ(ChangePlayerVehicle, 1);
    EXPECT_EQ(DebugVehicleSelection::mThis->GetSelectionIndex(), 0u);
    DebugVehicleSelection::Shutdown();
}

} // namespace
