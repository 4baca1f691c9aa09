// The cars the race and the front end make: the debug start cars of the
// players along the start heading, and the showroom car.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Support/WorldSupport.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/Startup.hpp"
#include "Physics/PVehicleSupport.hpp"
#include "Sim/Activities/FESimActivity.hpp"
#include "Sim/Activities/QuickGame.hpp"
#include "World/VehicleCustomizations.hpp"

namespace {

using namespace VehicleTest;

// Every test here steers car creation through process-wide start-up variables and options, so
// TearDown puts each one back. The tests then start either the race activity or the front end's
// activity and look at the cars its players end up with.
class RaceCars : public VehicleFixture {
protected:
    void TearDown() override {
        SkipFE = 0;
        SkipFEPlayerBluePrintType = 0;
        SkipFETransmissionSetup = -1;
        DALTest::ClearInt(DAL_OPTIONS_TRANSMISSION);
        std::strcpy(SkipFEPlayerCar, "vantor");
        // An empty name is a terminator in the first byte. Only the first player keeps a default
        // car, so a leftover second name cannot reach the next test.
        SkipFEPlayer2Car[0] = SkipFEPlayer3Car[0] = SkipFEPlayer4Car[0] = '\0';
        DALTest::ClearInt(INT_NUM_PLAYERS);
        // The copies made for car bodies go before the vault they come from.
        pvehiclesForSkipFE.clear();
        VehicleFixture::TearDown();
    }
    // Loads the players of a race whose players name these cars.
    static std::vector<IVehicle *> StartWith(std::vector<std::string> names) {
        SkipFE = 1;
        char *slots[] = {SkipFEPlayerCar, SkipFEPlayer2Car, SkipFEPlayer3Car, SkipFEPlayer4Car};
        // Takes at most four names, one per slot, and each must fit its slot's buffer. Slots
        // beyond the given names are left as they were; the player count set below matches the
        // names given.
        for (size_t i = 0; i < names.size(); ++i)
            std::strcpy(slots[i], names[i].c_str());
        DALTest::SetInt(INT_NUM_PLAYERS, static_cast<int>(names.size()));
        Sim::IActivity *activity =
            Sim::IActivity::CreateInstance(UCrc32(stringhash32("QuickGame")), Sim::Param());
        // The players and their cars are made while this state is handled, so names and player
        // count must be set before it.
        activity->QueryInterface<Sim::IStateManager>()->OnManageState(Sim::STATE_INITIALIZING);
        std::vector<IVehicle *> cars;
        // A player without a car adds a null instead of being skipped, so cars[i] belongs to
        // names[i].
        for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
            ISimable *car = player->GetSimable();
            cars.push_back(car ? car->QueryInterface<IVehicle>() : nullptr);
        }
        return cars;
    }
    // Key of the i-th body the car's attributes refer to; body 0 is the one a body name replaces,
    // as the preset test shows.
    static Attrib::Key Body(const IVehicle *car, unsigned int i) {
        return car->GetVehicleAttributes().vehicle(i).GetCollectionKey();
    }
};

TEST_F(RaceCars, FourStartCarsStandThreeMetresApartAlongTheHeading) {
    SkipFE = 1;
    // The steps of StartWith are spelled out because this test needs the QuickGame itself, which
    // StartWith does not return.
    for (char *name : {SkipFEPlayerCar, SkipFEPlayer2Car, SkipFEPlayer3Car, SkipFEPlayer4Car})
        std::strcpy(name, "vantor");
    DALTest::SetInt(INT_NUM_PLAYERS, 4);
    Sim::IActivity *activity =
        Sim::IActivity::CreateInstance(UCrc32(stringhash32("QuickGame")), Sim::Param());
    ASSERT_NE(activity, nullptr);
    // The downcast holds only because the activity was created under the name "QuickGame".
    QuickGame *game = static_cast<QuickGame *>(activity->QueryInterface<Sim::IStateManager>());
    game->OnManageState(Sim::STATE_INITIALIZING);
    ASSERT_EQ(game->GetState(), QuickGame::RACESTATE_LOADING_PLAYERS);
    ASSERT_EQ(IVehicle::Count(VEHICLE_PLAYERS), 4u);
    ASSERT_EQ(IPlayer::Count(PLAYER_ALL), 4u);
    const UMath::Vector3 &start = game->GetStartLocation();
    const UMath::Vector3 &heading = game->GetStartDirection();
    int i = 0;
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        ISimable *car = player->GetSimable();
        ASSERT_NE(car, nullptr) << "player " << i;
        const UMath::Vector3 &p = car->GetPosition();
        // Player 0 stands on the start itself, player 1 at 3 m and player 3 at 9 m.
        const float along = 3.0f * static_cast<float>(i);
        // Exact comparison works because the multiples of three are exact in a float and the same
        // sum is formed here. Height is left out, since the race sets it from the ground.
        EXPECT_EQ(p.x, start.x + heading.x * along) << i;
        EXPECT_EQ(p.z, start.z + heading.z * along) << i;
        // The race keeps its players' cars.
        IVehicle *vehicle = car->QueryInterface<IVehicle>();
        ASSERT_NE(vehicle, nullptr);
        EXPECT_EQ(static_cast<IVehicleCache *>(game)->OnQueryVehicleCache(vehicle, nullptr), VCR_WANT) << i;
        ++i;
    }
    // Without this count an empty player list would skip the loop and pass with nothing checked.
    EXPECT_EQ(i, 4);
}

TEST_F(RaceCars, APlayerWhoseCarNamesNothingHasNoCarAndTheOthersDo) {
    SkipFE = 1;
    std::strcpy(SkipFEPlayerCar, "nosuchcar");
    std::strcpy(SkipFEPlayer2Car, "vantor");
    DALTest::SetInt(INT_NUM_PLAYERS, 2);
    // The capture has to exist before the state is handled, because the message is printed during
    // that call.
    SimTest::PrintCapture print;
    Sim::IActivity *activity =
        Sim::IActivity::CreateInstance(UCrc32(stringhash32("QuickGame")), Sim::Param());
    activity->QueryInterface<Sim::IStateManager>()->OnManageState(Sim::STATE_INITIALIZING);
    // The message counts players from 1, so list entry 0 is reported as player 1.
    EXPECT_TRUE(print.Has("QuickGame: no car \"nosuchcar\" for player 1")) << print.sText;
    std::vector<bool> hasCar;
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        hasCar.push_back(player->GetSimable() != nullptr);
    // The first player is still in the list, only without a car. The extra parentheses keep the
    // comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(hasCar, (std::vector<bool>{false, true}));
}

TEST_F(RaceCars, TheStartIsLiftedAMetreAboveTheGroundUnderIt) {
    // Flat ground 2.5 m below the start.
    LoadedWorld ground(PlaneWorld(100.0f, "default", 0.0f, 0.0f, -2.5f));
    SimTest::PrintCapture print;
    const std::vector<IVehicle *> cars = StartWith({"vantor", "vantor"});
    ASSERT_EQ(cars.size(), 2u);
    // Ground at -2.5 plus one metre gives -1.5. The second car's z of 3.00 is its 3 m step along a
    // heading that points down +z here.
    EXPECT_TRUE(print.Has("QuickGame: player 1's car \"vantor\" at (0.00, -1.50, 0.00)")) << print.sText;
    EXPECT_TRUE(print.Has("QuickGame: player 2's car \"vantor\" at (0.00, -1.50, 3.00)")) << print.sText;
}

TEST_F(RaceCars, StartCarsComeFromPresetRidesCarsAndCarBodies) {
    // The switch asks for drag while the preset below carries drift, so the result tells which of
    // the two was applied.
    SkipFEPlayerBluePrintType = BLUEPRINT_DRAG;
    SkipFETransmissionSetup = 1;
    // A test interface in the options' slot takes what the race writes.
    DALTest::SetInt(DAL_OPTIONS_TRANSMISSION, -1);
    SimTest::PrintCapture print;
    const std::vector<IVehicle *> cars = StartWith({"vantor_drift", "vantor", "coupe_wide", "lost"});
    // The null for "lost" is counted here too; only three cars are really made, which is why the
    // heat is set three times at the end.
    ASSERT_EQ(cars.size(), 4u);
    // Starts at a value the race does not write, so the 1 expected below must come from the
    // option.
    int transmission = -1;
    EXPECT_TRUE(gTheDALManager.GetInt(DAL_OPTIONS_TRANSMISSION, transmission, 0, -1, -1));
    EXPECT_EQ(transmission, 1) << "the players' transmission option";
    // A preset ride: its car, set up the preset's way; the ride writes its
    // physics into a run-time child of the car.
    ASSERT_NE(cars[0], nullptr);
    EXPECT_TRUE(cars[0]->GetVehicleAttributes().IsDynamic());
    // The car's own collection is the run-time child, so the car it was made from shows only as
    // the parent.
    EXPECT_EQ(cars[0]->GetVehicleAttributes().GetParent(), Attrib::StringHash32("vantor"));
    ASSERT_NE(cars[0]->GetCustomizations(), nullptr);
    // Drift from the preset wins over the drag set by the switch.
    EXPECT_EQ(cars[0]->GetCustomizations()->bluePrintType, BLUEPRINT_DRIFT);
    // A car: set up the start-up switch's way.
    ASSERT_NE(cars[1], nullptr);
    ASSERT_NE(cars[1]->GetCustomizations(), nullptr);
    EXPECT_EQ(cars[1]->GetCustomizations()->bluePrintType, BLUEPRINT_DRAG);
    EXPECT_TRUE(cars[1]->GetVehicleAttributes().IsDynamic());
    EXPECT_EQ(cars[1]->GetVehicleAttributes().GetParent(), Attrib::StringHash32("vantor"));
    // A body: a copy of the car its name starts with, driving with that
    // body, the car's other body references kept.
    ASSERT_NE(cars[2], nullptr);
    const Attrib::Gen::pvehicle &copy = cars[2]->GetVehicleAttributes();
    EXPECT_TRUE(copy.IsDynamic());
    EXPECT_EQ(copy.GetParent(), Attrib::StringHash32("coupe"));
    ASSERT_EQ(copy.Num_vehicle(), 2u);
    // Only entry 0 is swapped for the named body; entry 1 still holds what the source car had.
    EXPECT_EQ(Body(cars[2], 0), Attrib::StringHash32("coupe_wide"));
    EXPECT_EQ(Body(cars[2], 1), Attrib::StringHash32("vantor"));
    // A preset of no car gives no car.
    EXPECT_EQ(cars[3], nullptr);
    EXPECT_TRUE(print.Has("QuickGame: no car \"lost\" for player 4")) << print.sText;
    // Every car made gets the driver's pursuit heat.
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "SetHeat(1)"), 3);
}

TEST_F(RaceCars, ACarBodyMakesOneCopyOfTheCarItsBoundedNameStartsWith) {
    // 45 characters in all: 40 before the underscore, which is more than the 31 kept for a car's
    // name.
    const std::string longBody = std::string(40, 'l') + "_wide";
    const std::vector<IVehicle *> cars = StartWith({"vantor_wide", "vantor_wide", longBody});
    ASSERT_EQ(cars.size(), 3u);
    ASSERT_NE(cars[0], nullptr);
    ASSERT_NE(cars[1], nullptr);
    EXPECT_EQ(Body(cars[0], 0), Attrib::StringHash32("vantor_wide"));
    // Comparing the collections themselves, not their keys, shows that both cars share one copy
    // instead of owning two equal ones.
    EXPECT_EQ(cars[0]->GetVehicleAttributes().GetConstCollection(),
              cars[1]->GetVehicleAttributes().GetConstCollection())
        << "the second player drives the copy the first one's name made";
    // The car's name is cut at 31 characters.
    ASSERT_NE(cars[2], nullptr);
    EXPECT_EQ(cars[2]->GetVehicleAttributes().GetParent(),
              Attrib::StringHash32(std::string(31, 'l').c_str()));
    // Only the car's name is cut; the body is looked up by all 45 characters.
    EXPECT_EQ(Body(cars[2], 0), Attrib::StringHash32(longBody.c_str()));
    // Three players leave two copies, as both "vantor_wide" players share one entry under the full
    // body name.
    EXPECT_EQ(pvehiclesForSkipFE.size(), 2u);
    EXPECT_EQ(pvehiclesForSkipFE.count("vantor_wide"), 1u);
}

TEST_F(RaceCars, TheShowroomCarStandsBesideTheOriginWithItsBrakeHeldUntilUnloaded) {
    // The simulation the fixture started is ended first, so that a new one can run the front end's
    // activity in place of the race.
    Sim::Shutdown();
    Sim::Init(UCrc32(stringhash32("FESimActivity")), false);
    // The activity and its local player are looked up only after these ticks.
    Ticks(2);
    ASSERT_NE(FESimActivity::sFESimActivity, nullptr);
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ASSERT_NE(player, nullptr);
    const Attrib::Gen::pvehicle car(Attrib::StringToKey("vantor"));
    FESimActivity::sFESimActivity->LoadSimCar(car, nullptr, nullptr);
    ISimable *showroom = player->GetSimable();
    ASSERT_NE(showroom, nullptr);
    // Without ground the car stays where it was put.
    const UMath::Vector3 &p = showroom->GetPosition();
    EXPECT_EQ(p.x, -1.5f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    // Full brake, as the test's recorded controls show it.
    EXPECT_EQ(gKnobs.brake, 1.0f);
    // The front end never holds a car back from the budget.
    EXPECT_EQ(static_cast<IVehicleCache *>(FESimActivity::sFESimActivity)
                  ->OnQueryVehicleCache(showroom->QueryInterface<IVehicle>(), nullptr),
              VCR_DONTCARE);
    FESimActivity::UnloadSimCar();
    // The player lets go of the car at once, but the vehicle itself lives until the next tick.
    // After that tick the showroom pointer must not be used.
    EXPECT_EQ(player->GetSimable(), nullptr);
    Ticks(1);
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 0u) << "killed and deleted at the next tick";
    FESimActivity::UnloadSimCar(); // without a car: nothing
}

TEST_F(RaceCars, ASecondShowroomCarTakesThePlayerAndLeavesTheFirstStanding) {
    Sim::Shutdown();
    Sim::Init(UCrc32(stringhash32("FESimActivity")), false);
    Ticks(2);
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ASSERT_NE(player, nullptr);
    const Attrib::Gen::pvehicle car(Attrib::StringToKey("vantor"));
    FESimActivity::sFESimActivity->LoadSimCar(car, nullptr, nullptr);
    ISimable *first = player->GetSimable();
    // No unload in between: loading gives the player the new car without removing the old one.
    FESimActivity::sFESimActivity->LoadSimCar(car, nullptr, nullptr);
    ISimable *second = player->GetSimable();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    Ticks(1);
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 2u) << "the first car is not removed";
    // Unloading reaches only the car the player holds now, the second. The first has no player any
    // more, so one vehicle remains after the tick.
    FESimActivity::UnloadSimCar();
    Ticks(1);
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 1u);
}

} // namespace
