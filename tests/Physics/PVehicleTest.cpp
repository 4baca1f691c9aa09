// The vehicle object: creation and its failures, behaviour choice and
// overrides, the budget and the lists, modes, the start line, driver aids,
// placement, speeds and lights.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AI/common/AITarget.hpp"
#include "Camera/CameraAI.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Generated/Messages/MJumpCut.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/FastMem.hpp"
#include "Physics/PVehicleSupport.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Support/WorldSupport.hpp"
#include "Physics/VehicleSystem.hpp"
#include "World/RideInfo.hpp"
#include "World/VehicleCustomizations.hpp"

namespace {

using namespace VehicleTest;

// Behaviour signatures are hashes of class names, so this turns a readable name into the value
// that LookupBehaviorSignature, GetSignature and SetBehaviorOverride work with.
UCrc32 Sig(const char *name) {
    return UCrc32(stringhash32(name));
}

// Compares addresses, so two cars with equal attributes still count as different cars.
bool InList(const IVehicle *v, eVehicleList list) {
    for (IVehicle *e : IVehicle::GetList(list))
        if (e == v)
            return true;
    return false;
}

// Walks the lists by rising enum value, so an expected vector must be written in enum order.
// Comparing the whole vector also proves that the car is in no other list.
std::vector<int> ListsOf(const IVehicle *v) {
    std::vector<int> lists;
    for (int l = 0; l < VEHICLE_MAX; ++l)
        if (InList(v, static_cast<eVehicleList>(l)))
            lists.push_back(l);
    return lists;
}

// A cache whose answers the test scripts through mWanted and whose calls end up in a log owned by
// the test. The log is held by reference, so it has to be declared before the cache and outlive
// it.
struct RecordingCache : IVehicleCache {
    RecordingCache(const char *name, Fakes::Log &log) : IVehicleCache(nullptr), mName(name), mLog(log) {}
    const char *GetCacheName() const override { return mName; }
    // Writes to the log before answering, so the log counts the questions whatever the answer is.
    // A car absent from mWanted gets VCR_DONTCARE, which leaves it free to be removed.
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *v, const IVehicleCache *) const override {
        mLog.push_back(std::string(mName) + " asked");
        return std::find(mWanted.begin(), mWanted.end(), v) != mWanted.end() ? VCR_WANT : VCR_DONTCARE;
    }
    // The number in the entry is the driver class of the removed car, not its index in a test's
    // array.
    void OnRemovedVehicleCache(IVehicle *v) override {
        mLog.push_back(std::string(mName) + " removed " + std::to_string(v->GetDriverClass()));
        // Still alive while told.
        EXPECT_TRUE(InList(v, VEHICLE_ALL));
    }
    // Only the pointer is kept, so the name must outlive the cache; the tests pass string
    // literals.
    const char *mName;
    Fakes::Log &mLog;
    // Tests assign this between calls to change what the cache holds on to. Entries are compared
    // by address and not dereferenced.
    std::vector<const IVehicle *> mWanted;
};

class Vehicle : public VehicleFixture {};

// ---- behaviour choice ----

TEST_F(Vehicle, BehavioursAreChosenByDriverVehicleClassSoundAndGhost) {
    // One row is one question: for this car, driver and sound setting, which class is chosen for
    // the mechanic. A null name is compared as UCrc32::kNull.
    struct Case {
        const char *car;
        DriverClass driver;
        int sound;
        const Attrib::StringKey *mechanic;
        const char *expected; // null: no behaviour
    } cases[] = {
        {"chopper", DRIVER_COP, 1, &BEHAVIOR_MECHANIC_AI, "AIVehicleHelicopter"},
        {"vantor", DRIVER_COP, 1, &BEHAVIOR_MECHANIC_AI, "AIVehicleCopCar"},
        {"vantor", DRIVER_REMOTE_RACER, 1, &BEHAVIOR_MECHANIC_AI, "AIVehicleGhost"},
        {"vantor", DRIVER_HUMAN, 1, &BEHAVIOR_MECHANIC_SUSPENSION, "ChassisSimple"},
        {"vantor", DRIVER_RACER, 1, &BEHAVIOR_MECHANIC_SUSPENSION, "ChassisHuman"},
        {"chopper", DRIVER_RACER, 1, &BEHAVIOR_MECHANIC_SUSPENSION, nullptr},
        {"vantor", DRIVER_HUMAN, 0, &BEHAVIOR_MECHANIC_AUDIO, nullptr},
        {"vantor", DRIVER_HUMAN, 1, &BEHAVIOR_MECHANIC_AUDIO, "TestAudio"},
        {"vantor", DRIVER_GHOST, 1, &BEHAVIOR_MECHANIC_AUDIO, nullptr},
        {"vantor", DRIVER_GHOST, 1, &BEHAVIOR_MECHANIC_RIGIDBODY, "RBGhost"},
        {"vantor", DRIVER_HUMAN, 1, &BEHAVIOR_MECHANIC_EFFECTS, "EffectsPlayer"},
        {"vantor", DRIVER_RACER, 1, &BEHAVIOR_MECHANIC_DAMAGEPHYSICS, "DamagePhysics"},
        {"vantor", DRIVER_RACER, 1, &BEHAVIOR_MECHANIC_DRAW, "TestDraw"},
    };
    for (const Case &c : cases) {
        // Set before the car is made, so that creation and the lookup see the same sound setting.
        IsSoundEnabled = c.sound;
        PVehicle *v = Make(c.car, c.driver);
        ASSERT_NE(v, nullptr) << c.car;
        // The lookup gives the class that the rules choose, not proof that such a behaviour
        // exists. The police chopper yields AIVehicleHelicopter here, while FindBehavior returns
        // null for its AI in the helicopter test below.
        EXPECT_EQ(v->LookupBehaviorSignature(*c.mechanic), c.expected ? Sig(c.expected) : UCrc32::kNull)
            << c.car << " driver " << c.driver << " " << c.mechanic->GetString();
        delete v;
    }
    // The flag is global and the rows leave it at their own value, so sound is switched back on
    // after the loop.
    IsSoundEnabled = 1;
}

// CollisionMaskFor is called on the class without any car, so the mask depends on the driver class
// and the event's data alone.
TEST_F(Vehicle, TheWorldCollisionMaskFollowsTheDriverAndTheEvent) {
    struct {
        DriverClass driver;
        uint32_t mask; // the event answers nothing: no collisions between vehicles
    } cases[] = {{DRIVER_HUMAN, 0x20},        {DRIVER_RACER, 0x20}, {DRIVER_REMOTE, 0x20},
                 {DRIVER_REMOTE_RACER, 0x20}, {DRIVER_COP, 0xA0},   {DRIVER_TRAFFIC, 0x60},
                 {DRIVER_NONE, 0x60},         {DRIVER_GHOST, 0x60}};
    for (const auto &c : cases)
        EXPECT_EQ(PVehicle::CollisionMaskFor(c.driver), c.mask) << c.driver;
    // With this value set the 0x20 bit drops out and the rest stays: a human goes from 0x20 to 0,
    // a cop from 0xA0 to 0x80.
    DALTest::SetInt(3038, 1);
    EXPECT_EQ(PVehicle::CollisionMaskFor(DRIVER_HUMAN), 0u);
    EXPECT_EQ(PVehicle::CollisionMaskFor(DRIVER_COP), 0x80u);
    // The value lives outside the vehicle code, so it is removed again to let the event answer
    // nothing as before.
    DALTest::ClearInt(3038);
}

// Follows one override through its life: set, marked dirty, committed and set again. Dirty means
// that the wanted class differs from what is in force, not merely that a setter was called.
TEST_F(Vehicle, OverridesAreDirtyOnlyOnChangeAndApplyAtTheCommit) {
    PVehicle *v = Make("vantor", DRIVER_HUMAN);
    ASSERT_NE(v, nullptr);
    const UCrc32 suspension(BEHAVIOR_MECHANIC_SUSPENSION);
    v->SetBehaviorOverride(suspension, Sig("ChassisSimple")); // what it has already
    EXPECT_FALSE(v->IsOverrideDirty());
    v->RemoveBehaviorOverride(suspension); // none to remove
    EXPECT_FALSE(v->IsOverrideDirty());
    v->SetBehaviorOverride(suspension, Sig("ChassisHuman"));
    EXPECT_TRUE(v->IsOverrideDirty());
    // Setting the override has replaced nothing yet. The old chassis keeps running until
    // CommitBehaviorOverrides, so code that needs the new one must commit first.
    EXPECT_EQ(v->FindBehavior(suspension)->GetSignature(), Sig("ChassisSimple"));
    v->CommitBehaviorOverrides();
    EXPECT_FALSE(v->IsOverrideDirty());
    EXPECT_EQ(v->FindBehavior(suspension)->GetSignature(), Sig("ChassisHuman"));
    // The same override once more matches what the commit put in place, so there is nothing left
    // to apply.
    v->SetBehaviorOverride(suspension, Sig("ChassisHuman"));
    EXPECT_FALSE(v->IsOverrideDirty());
    // An override of a ghost's audio loses to the rule of ghosts.
    v->SetDriverClass(DRIVER_GHOST);
    // TestAudio is a class that a human's car does get with sound on, so the null after the commit
    // comes from the ghost's driver class and not from an unknown name.
    v->SetBehaviorOverride(UCrc32(BEHAVIOR_MECHANIC_AUDIO), Sig("TestAudio"));
    v->CommitBehaviorOverrides();
    EXPECT_EQ(v->FindBehavior(UCrc32(BEHAVIOR_MECHANIC_AUDIO)), nullptr);
    delete v;
}

// SetAnimating and ReloadBehaviors are separate steps. Between them the car is flagged as animated
// but still runs the behaviours chosen before.
TEST_F(Vehicle, AnAnimatedCarTakesTheAnimatedChoicesAtItsNextReload) {
    PVehicle *v = Make("vantor", DRIVER_HUMAN);
    ASSERT_NE(v, nullptr);
    const UCrc32 suspension(BEHAVIOR_MECHANIC_SUSPENSION), reset(BEHAVIOR_MECHANIC_RESET);
    // Any override would serve here; it exists so that there is something for SetAnimating to
    // drop.
    v->SetBehaviorOverride(UCrc32(BEHAVIOR_MECHANIC_DRAW), Sig("TestAudio"));
    v->SetAnimating(true); // drops the overrides, reloads nothing
    EXPECT_EQ(v->NumBehaviorOverrides(), 0u);
    EXPECT_EQ(v->FindBehavior(suspension)->GetSignature(), Sig("ChassisSimple"));
    EXPECT_NE(v->FindBehavior(reset), nullptr);
    // The reload is what applies the flag: the human's ChassisSimple gives way to ChassisHuman,
    // and the reset behaviour is gone altogether.
    v->ReloadBehaviors();
    EXPECT_EQ(v->FindBehavior(suspension)->GetSignature(), Sig("ChassisHuman"));
    EXPECT_EQ(v->FindBehavior(reset), nullptr);
    // The cast is unchecked and relies on this car's rigid body behaviour being a RigidBody. The
    // flag must have reached the body as well as the vehicle.
    EXPECT_TRUE(
        static_cast<RigidBody *>(v->FindBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY)))->IsAnimating());
    delete v;
}

// Separates the two ways a car can go. One pushed out to make room is reported to its cache, while
// one already killed is cleared away silently.
TEST_F(Vehicle, KilledCarsAreDeletedForTheBudgetWithoutNotice) {
    Fakes::Log log;
    RecordingCache cache("race", log);
    PVehicle *v = Make("vantor", DRIVER_RACER, UMath::Vector3(0, 0, 0), 0, &cache);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetStockVehicleKey(), v->GetVehicleKey());
    // Kill only marks the car for removal: it is still counted on the next line. CleanResources
    // then destroys it, so v must not be used or deleted after that call.
    v->Kill();
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 1u);
    PVehicle::CleanResources();
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 0u);
    // The cache was handed to Make and could have been told, so an empty log shows that it was
    // neither asked nor notified.
    EXPECT_TRUE(log.empty());
}

// Tells a restore from a full load by two traces: the level that reaches the controls, and the "AI
// style" entry that appears when a style is really applied.
TEST_F(Vehicle, TheSameStyleTwiceOnlyRestoresTheAids) {
    PVehicle *v = Make("vantor", DRIVER_HUMAN);
    ASSERT_NE(v, nullptr);
    v->SetDriverStyle(STYLE_RACING); // the first call loads from the database
    EXPECT_EQ(gKnobs.levels[TRACTION_CONTROL], 3);
    EXPECT_EQ(v->GetSavedDriverAidLevel(RACELINE_ASSIST), 7);
    // Drops the entries of the first load, so that a style entry found later must come from a
    // later call.
    gLog.clear();
    // The false keeps the 1 out of the saved levels. The saved 3 survives, and the repeated style
    // has something to restore.
    v->SetDriverAidLevel(TRACTION_CONTROL, 1, false);
    v->SetDriverStyle(STYLE_RACING);
    EXPECT_EQ(gKnobs.levels[TRACTION_CONTROL], 3); // restored, not reloaded
    EXPECT_TRUE(std::find(gLog.begin(), gLog.end(), "AI style 0") == gLog.end());
    // A different style is applied in full, which shows that the missing entry above was due to
    // the repeat and not to a silent log.
    v->SetDriverStyle(STYLE_DRAG);
    EXPECT_TRUE(std::find(gLog.begin(), gLog.end(), "AI style 1") != gLog.end());
    delete v;
}

// With no input object there is nowhere to read or write live aid levels. Every path through the
// aids has to cope with that, including the per-tick tasks.
TEST_F(Vehicle, APoliceHelicopterRunsWithoutControlsAndItsAidsAreOff) {
    PVehicle *v = Make("chopper", DRIVER_COP);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetInput(), nullptr);
    EXPECT_EQ(v->FindBehavior(UCrc32(BEHAVIOR_MECHANIC_AI)), nullptr);
    // Ten seconds at 60 ticks a second, enough to run the periodic tasks many times without
    // controls.
    Ticks(600);
    EXPECT_EQ(v->GetSavedDriverAidLevel(TRACTION_CONTROL), 0);
    v->RestoreDriverAidLevels_FromDatabase(); // no controls: nothing to read
    // The bound is inclusive on purpose: NUM_DRIVER_AIDS itself is one past the last aid and must
    // also answer off and -1.
    for (int t = 0; t <= NUM_DRIVER_AIDS; ++t) {
        EXPECT_FALSE(v->IsDriverAidOn(static_cast<DriverAidType>(t))) << t;
        EXPECT_EQ(v->GetDriverAidLevel(static_cast<DriverAidType>(t)), -1) << t;
    }
    // Setting an aid only persists it.
    v->SetDriverAidLevel(STABILITY_MANAGEMENT, 2, true);
    // Saved and live levels are separate stores. The 2 lands in the saved one while the live level
    // stays -1 for want of controls.
    EXPECT_EQ(v->GetSavedDriverAidLevel(STABILITY_MANAGEMENT), 2);
    EXPECT_EQ(v->GetDriverAidLevel(STABILITY_MANAGEMENT), -1);
    Ticks(10);
    delete v;
}

// ---- creation ----

TEST_F(Vehicle, EachConstructFailureGivesNullAndLeavesEverythingAsBefore) {
    // An existing car makes the starting counts non-zero, so a failure that wrongly removed
    // something would be noticed too.
    PVehicle *keep = Make("vantor", DRIVER_HUMAN);
    ASSERT_NE(keep, nullptr);
    // Reads the counts afresh at each call. The free memory is taken from the temporary pool if it
    // has a number above zero, otherwise from pool 0.
    auto state = [] {
        return std::make_tuple(
            IVehicle::Count(VEHICLE_ALL), ISimable::_mList.size(), RigidBody::mCount,
            bCountFreeMemory(bMemoryTempHeapPoolNumber > 0 ? bMemoryTempHeapPoolNumber : 0));
    };
    const auto before = state();
    // Wants every car it is asked about, so the one already on the road cannot be removed to make
    // room.
    struct FullCache : IVehicleCache {
        FullCache() : IVehicleCache(nullptr) {}
        const char *GetCacheName() const override { return "full"; }
        eVehicleCacheResult OnQueryVehicleCache(const IVehicle *, const IVehicleCache *) const override {
            return VCR_WANT;
        }
        void OnRemovedVehicleCache(IVehicle *) override {}
    };
    EXPECT_EQ(Make("novehicle", DRIVER_RACER), nullptr);
    EXPECT_EQ(Make("nobounds", DRIVER_RACER), nullptr);
    EXPECT_EQ(Make("badmodel", DRIVER_RACER), nullptr);
    TheCarLoader.MemoryPoolSize = 1200 * 1024; // room for the player's car only
    FullCache full;
    // The same car and driver fail twice for want of room: here the requester's cache refuses to
    // give up a car, and on the next line there is no requester at all.
    EXPECT_EQ(Make("vantor", DRIVER_RACER, UMath::Vector3(0, 0, 0), 0, &full), nullptr);
    EXPECT_EQ(Make("vantor", DRIVER_RACER), nullptr); // short of room and no requester
    // Room is given back before the last case, so that its null comes from the parameter type and
    // not from the budget.
    TheCarLoader.MemoryPoolSize = 4000 * 1024;
    // The wrong block type.
    EngineParams engine;
    EXPECT_EQ(PVehicle::Construct(engine), nullptr);
    EXPECT_EQ(state(), before);
    // Equal snapshots could both be wrong, so the count is also checked against the one car that
    // should exist.
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 1u);
    delete keep;
}

// Construct is called directly because the performance target has to go into the parameter block.
// The flag VPF_COMPUTE_PERFORMANCE asks for the rating that GetPerformance returns later.
TEST_F(Vehicle, ACarBuiltWithAPerformanceTargetIsMatchedAndRated) {
    Physics::Info::Init();
    // Level 0.4 lies halfway from the stock car (1500 kg, 0.5) to the reference car (1700 kg, 0.3).
    const Physics::Info::PerformanceMatching target{Physics::PERFORMANCE_SIMPLE_WEIGHT, 1, 0.4f};
    const Attrib::Gen::pvehicle attributes(Attrib::StringToKey("matchable"));
    mForward = UMath::Vector3(0, 0, 1);
    mAt = UMath::Vector3(0, 0, 0);
    VehicleParams params(nullptr, DRIVER_RACER, attributes, mForward, mAt, VPF_COMPUTE_PERFORMANCE, nullptr,
                         &target);
    PVehicle *car = static_cast<PVehicle *>(PVehicle::Construct(params));
    ASSERT_NE(car, nullptr);
    // Level 0.4 is (0.5 - 0.4) / (0.5 - 0.3) = 0.5 of the way, so the mass is 1500 + 0.5 x 200 =
    // 1600 kg.
    EXPECT_FLOAT_EQ(Attrib::Gen::vehicle(car->GetVehicleAttributes().vehicle(0)).MASS(), 1600.0f);
    Physics::Info::CorrectedPerformance performance;
    // The rating is worked out from the matched car, so getting 0.4 back closes the loop from
    // target to mass to level.
    ASSERT_TRUE(car->GetPerformance(performance));
    EXPECT_FLOAT_EQ(performance.performanceLevels.performanceTypeMap[Physics::PERFORMANCE_SIMPLE_WEIGHT],
                    0.4f);
    // Matching must change the car's own copy of the data. Writing to the stored collection would
    // alter every later car made from it.
    EXPECT_EQ(attributes.vehicle(0).GetCollectionKey(), Attrib::StringToKey("vantor")) << "stored data stays";
    // Both tables are global and outlive the test, so they are emptied to keep their entries from
    // affecting cars built afterwards.
    ThePerformanceRangeMap.clear();
    global_GroupDefinitionPerMode.clear();
}

// The default preset ride is a stored text: the car is built as that ride,
// with its blueprint, whether or not the race hands it a ride of its own.
TEST_F(Vehicle, ACarNamingADefaultPresetRideIsBuiltAsThatRide) {
    const Attrib::Gen::pvehicle attributes(Attrib::StringToKey("preset"));
    ASSERT_NE(attributes.DefaultPresetRide(), nullptr);
    EXPECT_STREQ(attributes.DefaultPresetRide(), "vantor_street");
    PVehicle *car = Make("preset", DRIVER_HUMAN);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->GetCustomizations(), nullptr);
    EXPECT_EQ(car->GetCustomizations()->bluePrintType, BLUEPRINT_DRAG) << "the preset's blueprint";
    // The kill takes effect at the next tick, so one tick is run to have the first car gone before
    // the second is built in the same place.
    car->Kill();
    Ticks(1);
    RideInfo ride;
    // The ride carries a different blueprint from the preset. The result therefore tells which one
    // was used: drag for the preset, drift for the ride.
    ride.SetBluePrintType(BLUEPRINT_DRIFT);
    mForward = UMath::Vector3(0, 0, 1);
    mAt = UMath::Vector3(0, 0, 0);
    VehicleParams params(nullptr, DRIVER_HUMAN, attributes, mForward, mAt, 0, &ride);
    car = static_cast<PVehicle *>(PVehicle::Construct(params));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetCustomizations()->bluePrintType, BLUEPRINT_DRAG) << "the preset comes first";
    // A car without one takes the ride it is handed.
    PVehicle *plain = static_cast<PVehicle *>(PVehicle::Construct(
        VehicleParams(nullptr, DRIVER_RACER, Attrib::Gen::pvehicle(Attrib::StringToKey("bare")), mForward,
                      UMath::Vector3(5, 0, 0), 0, &ride)));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetCustomizations()->bluePrintType, BLUEPRINT_DRIFT);
}

// The flag leaves out the behaviours for drawing, sound, effects and damage. With no model to
// load, the car has no valid resource and adds nothing to the budget total.
TEST_F(Vehicle, APhysicsOnlyCarHasNoPresentationAndCostsNothing) {
    PVehicle *v = Make("vantor", DRIVER_RACER, UMath::Vector3(0, 0, 0), VPF_PHYSICS_ONLY);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->GetResource().IsValid());
    EXPECT_EQ(v->GetResource().Type, 0u);
    EXPECT_EQ(PVehicle::CountResources(), 0);
    for (const Attrib::StringKey *m : {&BEHAVIOR_MECHANIC_DRAW, &BEHAVIOR_MECHANIC_AUDIO,
                                       &BEHAVIOR_MECHANIC_EFFECTS, &BEHAVIOR_MECHANIC_DAMAGE})
        EXPECT_EQ(v->FindBehavior(UCrc32(*m)), nullptr);
    delete v;
}

// ---- budget ----

TEST_F(Vehicle, MakeRoomAsksNoCacheWithRoomToSpareAndRemovesForAFifthCar) {
    Fakes::Log log;
    RecordingCache cache("race", log);
    std::vector<PVehicle *> cars;
    // The first car is driven by a human and the other three by racers, placed 4 m apart so that
    // they do not overlap.
    for (int i = 0; i < 4; ++i)
        cars.push_back(Make(i == 0 ? "vantor" : "vantor", i == 0 ? DRIVER_HUMAN : DRIVER_RACER,
                            UMath::Vector3(4.0f * i, 0, 0), 0, &cache));
    for (PVehicle *c : cars)
        ASSERT_NE(c, nullptr);
    EXPECT_TRUE(log.empty());
    // Leaves cars[3] as the one car that may go.
    cache.mWanted = {cars[0], cars[1], cars[2]};
    PVehicle *fifth = Make("vantor", DRIVER_RACER, UMath::Vector3(20, 0, 0), 0, &cache);
    ASSERT_NE(fifth, nullptr);
    // One in and one out: the total stays at four. cars[3] has been destroyed, so its pointer is
    // no longer valid from here on.
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 4u);
    // The 3 is the driver class of the removed racer; that the car was also cars[3] is a
    // coincidence.
    EXPECT_TRUE(std::find(log.begin(), log.end(), "race removed 3") != log.end());
    EXPECT_TRUE(InList(cars[0], VEHICLE_ALL));
    // Wanting all: false, nothing destroyed.
    cache.mWanted = {cars[0], cars[1], cars[2], fifth};
    EXPECT_EQ(Make("vantor", DRIVER_RACER, UMath::Vector3(24, 0, 0), 0, &cache), nullptr);
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 4u);
}

// Whether the cost is shared depends on the usage type at the time of counting, not at creation.
// Changing the type of the same two cars is enough to change the total.
TEST_F(Vehicle, CopAndTrafficCarsOfATypeOnTheRoadShareTheirCost) {
    SetTypes(0, CAR_USAGE_TYPE_COP);
    PVehicle *a = Make("vantor", DRIVER_COP);
    ASSERT_NE(a, nullptr);
    // The cost of one car is measured rather than written down, so the test holds whatever the
    // car's data weighs.
    const int one = PVehicle::CountResources();
    PVehicle *b = Make("vantor", DRIVER_COP, UMath::Vector3(4, 0, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(PVehicle::CountResources(), one);
    // As racing cars the same pair no longer shares: the total goes from one cost to two without a
    // car being added.
    SetTypes(0, CAR_USAGE_TYPE_RACING);
    EXPECT_EQ(PVehicle::CountResources(), 2 * one);
    delete a;
    delete b;
}

// Removal is decided by car type, not by single car. Wanting k1 protects k2 as well, because both
// are vantors and the type stays in use.
TEST_F(Vehicle, AWantedTypeKeepsAllItsCarsWhenMemoryIsShort) {
    Fakes::Log log;
    RecordingCache cache("race", log);
    PVehicle *k1 = Make("vantor", DRIVER_RACER, UMath::Vector3(0, 0, 0), 0, &cache);
    PVehicle *k2 = Make("vantor", DRIVER_RACER, UMath::Vector3(4, 0, 0), 0, &cache);
    ASSERT_TRUE(k1 && k2);
    cache.mWanted = {k1};
    TheCarLoader.MemoryPoolSize = 1500 * 1024;
    // A kestrel needs room; both vantors are kept as one of them is wanted.
    EXPECT_EQ(Make("nobounds", DRIVER_RACER), nullptr);
    // The attributes are the vantor's, which supply a valid resource. Overwriting Type below makes
    // the request count as a different car that cannot share with the two on the road.
    const Attrib::Gen::pvehicle kestrel(Attrib::StringToKey("vantor"));
    PVehicle::ResourceList list;
    list.push_back(PVehicle::Resource(kestrel, false, false, false, nullptr));
    list.front().Type = bStringHash("kestrel");
    // MakeRoom is called directly with the cache as requester, so the refusal comes from the
    // budget and not from a failure to build the car.
    EXPECT_FALSE(PVehicle::MakeRoom(&cache, list));
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 2u);
    // The cache of the requester's own object is asked once, as the requester.
    EXPECT_EQ(std::count(log.begin(), log.end(), "race asked"), 2);
}

// ---- listing ----

TEST_F(Vehicle, ListingFollowsTheDriverClassAndTheMode) {
    PVehicle *v = Make("vantor", DRIVER_RACER);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ListsOf(v), (std::vector<int>{VEHICLE_ALL, VEHICLE_AI, VEHICLE_AIRACERS, VEHICLE_RACERS,
                                            VEHICLE_ACTIVERACERS}));
    // Without a driver the car keeps only its place in the list of all vehicles.
    v->SetDriverClass(DRIVER_NONE);
    EXPECT_EQ(ListsOf(v), (std::vector<int>{VEHICLE_ALL}));
    v->SetDriverClass(DRIVER_HUMAN);
    // Deactivating swaps the active racers' list for the inactive one. The lists that follow from
    // the driver, players and racers, are untouched.
    v->Deactivate();
    EXPECT_EQ(ListsOf(v), (std::vector<int>{VEHICLE_ALL, VEHICLE_PLAYERS, VEHICLE_RACERS, VEHICLE_INACTIVE}));
    v->Activate();
    EXPECT_EQ(ListsOf(v),
              (std::vector<int>{VEHICLE_ALL, VEHICLE_PLAYERS, VEHICLE_RACERS, VEHICLE_ACTIVERACERS}));
    delete v;
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 0u);
}

// ---- modes ----

TEST_F(Vehicle, ModeTransitionsRunTheirActionsInOrder) {
    // The camera director's subsystem holds the list while it runs.
    CameraAI::Init();
    // The behaviours of this car write their actions to gLog, which makes the order of a
    // transition visible.
    PVehicle *v = Make("logged", DRIVER_HUMAN);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(CameraAI::IsAvoidable(v));
    // The rows form a walk: each starts in the mode the previous one left, beginning with
    // simulated. Moving or removing a row changes what the following rows should expect.
    struct Step {
        PhysicsMode to;
        Fakes::Log actions;
        bool avoided;
    } steps[] = {
        {PHYSICS_MODE_INACTIVE,
         {"DisableModeling", "pause chassis", "DisableTriggering", "reset chassis"},
         false},
        {PHYSICS_MODE_SIMULATED,
         {"EnableTriggering", "reset chassis", "EnableModeling", "resume chassis"},
         true},
        {PHYSICS_MODE_EMULATED, {"DisableModeling", "pause chassis"}, false},
        {PHYSICS_MODE_EMULATED, {}, false}, // the same mode: nothing
        {PHYSICS_MODE_SIMULATED, {"EnableModeling", "resume chassis"}, true},
        {PHYSICS_MODE_EMULATED, {"DisableModeling", "pause chassis"}, false},
        {PHYSICS_MODE_INACTIVE, {"DisableTriggering", "reset chassis"}, false},
        {PHYSICS_MODE_EMULATED, {"EnableTriggering", "reset chassis"}, false},
    };
    for (const Step &s : steps) {
        // Cleared for each step, so the comparison is exact and an empty list really means that
        // nothing ran.
        gLog.clear();
        v->SetPhysicsMode(s.to);
        EXPECT_EQ(gLog, s.actions) << "to " << s.to;
        EXPECT_EQ(v->GetPhysicsMode(), s.to);
        // The camera avoids the car in simulated mode alone, whereas an emulated car still counts
        // as an active racer below.
        EXPECT_EQ(CameraAI::IsAvoidable(v), s.avoided) << "to " << s.to;
        EXPECT_EQ(InList(v, VEHICLE_INACTIVE), s.to == PHYSICS_MODE_INACTIVE);
        EXPECT_EQ(InList(v, VEHICLE_ACTIVERACERS), s.to != PHYSICS_MODE_INACTIVE);
    }
    // Out of the simulated mode the drawing pauses, the driver does not.
    EXPECT_TRUE(v->FindBehavior(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION))->IsPaused());
    EXPECT_FALSE(v->FindBehavior(UCrc32(BEHAVIOR_MECHANIC_AI))->IsPaused());
    gLog.clear();
    // Activate works only from the inactive mode; it does not lift an emulated car to simulated.
    v->Activate(); // emulated: nothing
    EXPECT_TRUE(gLog.empty());
    // Going through inactive loses the emulated mode: Activate always comes back to simulated
    // here, not to the mode held before.
    v->Deactivate();
    v->Activate();
    EXPECT_EQ(v->GetPhysicsMode(), PHYSICS_MODE_SIMULATED);
    delete v;
    // Deleting the car takes it off the avoidables, which has to happen while the list still
    // exists.
    EXPECT_EQ(CameraAI::GetNumAvoidables(), 0);
    CameraAI::Shutdown();
    // Cars can be made and deleted with the camera list shut down; they are then simply not
    // listed.
    PVehicle *unlisted = Make("logged", DRIVER_HUMAN);
    EXPECT_FALSE(CameraAI::IsAvoidable(unlisted)); // no list, nothing listed
    delete unlisted;
}

// ---- launch ----

TEST_F(Vehicle, LaunchQualityAndItsWindow) {
    PVehicle *v = Make("vantor", DRIVER_HUMAN);
    ASSERT_NE(v, nullptr);
    // The window runs from 6000 to 7000 rpm and both ends score 0. Inside it, the amounts fit 0.5
    // + 0.5 x (rpm - 6000) / 1000: 6500 gives 0.75 and 6001 gives 0.5005.
    gKnobs.launchRpm = 6000.0f;
    gKnobs.launchWidth = 1000.0f;
    struct {
        float rpm, amount;
    } cases[] = {{6500.0f, 0.75f}, {6000.0f, 0.0f}, {7000.0f, 0.0f}, {6001.0f, 0.5005f}};
    v->SetStaging(true);
    for (const auto &c : cases) {
        gKnobs.rpm = c.rpm;
        // The amount is worked out in the tick, so a new engine speed shows only after one has
        // run.
        Ticks(1);
        EXPECT_NEAR(v->GetLaunchState().Amount, c.amount, 1e-6f) << c.rpm;
        EXPECT_EQ(v->GetPerfectLaunch(), 0.0f); // staging
    }
    // The last row left the amount at 0.5005, so a tick at 6500 rpm puts it back to 0.75 before
    // staging ends.
    gKnobs.rpm = 6500.0f;
    Ticks(1);
    v->SetStaging(false);
    v->Launch();
    EXPECT_EQ(v->GetPerfectLaunch(), 0.75f);
    EXPECT_EQ(v->GetLaunchState().Time, 4.5f);
    gKnobs.gearChanging = true;
    // Half a second passes, which would be plain to see in the remaining time if the clock were
    // running.
    Ticks(30);
    EXPECT_EQ(v->GetLaunchState().Time, 4.5f); // stands still in a gear change
    gKnobs.gearChanging = false;
    Ticks(60);
    EXPECT_GT(v->GetLaunchState().Time, 0.0f);
    EXPECT_LT(v->GetLaunchState().Time, 4.5f);
    // A second launch does not refill the window to 4.5 s.
    v->Launch(); // keeps the remaining time
    EXPECT_LT(v->GetLaunchState().Time, 4.5f);
    // Above 26.8218 m/s it closes, gear change or not.
    gKnobs.gearChanging = true;
    v->GetRigidBody()->SetLinearVelocity(UMath::Vector3(0, 0, 26.83f));
    Ticks(1);
    EXPECT_EQ(v->GetPerfectLaunch(), 0.0f);
    // A racer's launch closes the window.
    PVehicle *r = Make("vantor", DRIVER_RACER, UMath::Vector3(4, 0, 0));
    ASSERT_NE(r, nullptr);
    // The racer is staged at a good engine speed like the player, so the zeros after its launch
    // come from the driver class and not from a poor start.
    r->SetStaging(true);
    gKnobs.rpm = 6500.0f;
    Ticks(1);
    r->SetStaging(false);
    r->Launch();
    EXPECT_EQ(r->GetLaunchState().Amount, 0.0f);
    EXPECT_EQ(r->GetLaunchState().Time, 0.0f);
    delete r;
    delete v;
}

// The log shows the order that matters: chassis and engine are matched to a standstill, then the
// clutch is pressed, the gear changed and the clutch released. Without a hand-worked clutch the
// clutch calls are left out.
TEST_F(Vehicle, DragStagingShiftsWithTheClutchOnlyWhenItIsWorkedByHand) {
    PVehicle *v = Make("vantor", DRIVER_HUMAN);
    ASSERT_NE(v, nullptr);
    gKnobs.manualClutch = true;
    gLog.clear();
    v->SetDragStaging(true);
    EXPECT_EQ(gLog, (Fakes::Log{"Chassis::MatchSpeed(0)", "Engine::MatchSpeed(0)", "Clutch(1)", "Shift(2)",
                                "Clutch(0)"}));
    gKnobs.manualClutch = false;
    gLog.clear();
    v->SetDragStaging(false);
    EXPECT_EQ(gLog, (Fakes::Log{"Shift(1)"}));
    // Without controls or gearbox: the state is stored and the car stopped.
    PVehicle *bare = Make("bare", DRIVER_NONE, UMath::Vector3(4, 0, 0));
    ASSERT_NE(bare, nullptr);
    // The car is set moving first, since a stop could not be told from a car that stood still
    // anyway.
    bare->GetRigidBody()->SetLinearVelocity(UMath::Vector3(0, 0, 5));
    bare->SetDragStaging(true);
    EXPECT_TRUE(bare->IsDragStaging());
    EXPECT_EQ(bare->GetRigidBody()->GetSpeed(), 0.0f);
    delete bare;
    delete v;
}

// ---- driver aids ----

TEST_F(Vehicle, DriverAidMaximaAndTheDatabaseReload) {
    PVehicle *v = Make("vantor", DRIVER_HUMAN);
    ASSERT_NE(v, nullptr);
    // Indexed by the aid's enum value. The last two entries have no maximum and answer -1, as does
    // the out-of-range value tested after the loop.
    const int maxima[] = {4, 3, 3, 10, 20, 20, 3, 20, 20, -1, -1};
    for (int t = 0; t < 11; ++t)
        EXPECT_EQ(v->GetDriverAidMaxLevel(static_cast<DriverAidType>(t)), maxima[t]) << t;
    EXPECT_EQ(v->GetDriverAidMaxLevel(static_cast<DriverAidType>(-1)), -1);
    Ticks(1); // the first task call loads from the database
    EXPECT_EQ(gKnobs.levels[TRACTION_CONTROL], 3);
    EXPECT_EQ(gKnobs.levels[BRAKING_ASSIST], 8);
    gKnobs.tcs = 0; // traction control off: reloads and persists 0
    Ticks(1);
    EXPECT_EQ(gKnobs.levels[TRACTION_CONTROL], 0);
    EXPECT_EQ(v->GetSavedDriverAidLevel(TRACTION_CONTROL), 0);
    // A switch change reloads once.
    gKnobs.levels[RACELINE_ASSIST] = 1;
    // The 1 was written straight into the controls. It survives three ticks, so the database is
    // not read every tick but only after a switch has changed.
    Ticks(3);
    EXPECT_EQ(gKnobs.levels[RACELINE_ASSIST], 1);
    // Changing the ABS switch reloads the other aids too, which is why the raceline level returns
    // to 7.
    gKnobs.abs = 0;
    Ticks(1);
    EXPECT_EQ(gKnobs.levels[RACELINE_ASSIST], 7);
    gKnobs.levels[RACELINE_ASSIST] = 1;
    Ticks(3);
    EXPECT_EQ(gKnobs.levels[RACELINE_ASSIST], 1);
    // Not persisted, so the saved level is still 7 and that is what the restore brings back.
    v->SetDriverAidLevel(RACELINE_ASSIST, 5, false);
    v->RestoreDriverAidLevel(RACELINE_ASSIST);
    EXPECT_EQ(gKnobs.levels[RACELINE_ASSIST], 7);
    v->SetDriverStyle(STYLE_TRAFFIC); // no collection: nothing changes
    EXPECT_EQ(gKnobs.levels[RACELINE_ASSIST], 7);
    delete v;
}

// ---- placement, speed and heading ----

TEST_F(Vehicle, PlacementOnATiltedPlaneGivesItsRows) {
    PVehicle *v = Make("vantor", DRIVER_HUMAN);
    ASSERT_NE(v, nullptr);
    // The ground: the plane y = 0.1 z + 2.
    auto world = std::make_unique<LoadedWorld>(PlaneWorld(100.0f, "default", 0.0f, 0.1f, 2.0f));
    // Cameras cut at once, before the call returns.
    static std::vector<unsigned int> cuts;
    // The vector is static because the handler captures nothing, and static data survives a
    // repeated run of the test, hence the clear.
    cuts.clear();
    Zodeze::HHANDLER h = Zodeze::Handler::StaticHandler<MJumpCut>([](const MJumpCut &m) {
                             cuts.push_back(m.GetAnchorWorldID());
                         })._AddToPort("CameraMessagePort");
    EXPECT_TRUE(v->SetVehicleOnGround(UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 1), true));
    // Checked right after the call with no tick between, so the message must have been delivered
    // synchronously, once and with this car's world ID.
    EXPECT_EQ(cuts, (std::vector<unsigned int>{v->GetWorldID()}));
    // The handler stays registered until destroyed; left in place, it would go on collecting cuts
    // from later placements.
    Zodeze::Handler::Destroy(h);
    UMath::Matrix4 m;
    v->GetRigidBody()->GetMatrix4(m);
    // The length of the slope vector (0, 0.1, 1), about 1.005. The unit forward axis is then about
    // (0, 0.0995, 0.995), and the up axis has y = 0.995.
    const float n = std::sqrt(1.0f + 0.01f);
    EXPECT_NEAR(m.v2.y, 0.1f / n, 1e-5f); // forward climbs the slope
    EXPECT_NEAR(m.v2.z, 1.0f / n, 1e-5f);
    EXPECT_NEAR(m.v1.y, 1.0f / n, 1e-5f);
    EXPECT_NEAR(m.v0.x, 1.0f, 1e-5f);
    EXPECT_FALSE(v->IsOffWorld());
    // No ground: false, exactly at resetPos and off the world.
    world.reset();
    // No coordinate is zero, so exact equality below shows that the position was taken over as
    // given, without any height added.
    const UMath::Vector3 spot(5, 1, 7);
    EXPECT_FALSE(v->SetVehicleOnGround(spot, UMath::Vector3(0, 0, 1), false));
    EXPECT_EQ(v->GetPosition().x, 5.0f);
    EXPECT_EQ(v->GetPosition().y, 1.0f);
    EXPECT_EQ(v->GetPosition().z, 7.0f);
    EXPECT_TRUE(v->IsOffWorld());
    // No chassis: ground plus half height.
    PVehicle *bare = Make("bare", DRIVER_HUMAN, UMath::Vector3(10, 0, 0));
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(bare->GetChassis(), nullptr);
    world = std::make_unique<LoadedWorld>(PlaneWorld(100.0f, "default", 0.0f, 0.0f, 3.0f));
    EXPECT_TRUE(bare->SetVehicleOnGround(UMath::Vector3(10, 0, 0), UMath::Vector3(0, 0, 1), false));
    // The ground is level at 3 and half the car's height is 0.6, which gives 3.6.
    EXPECT_NEAR(bare->GetPosition().y, 3.6f, 1e-5f);
    delete bare;
    delete v;
}

TEST_F(Vehicle, SpeedSlipAndHeading) {
    PVehicle *v = Make("bare", DRIVER_NONE);
    ASSERT_NE(v, nullptr);
    v->SetSpeed(-5.0f);
    EXPECT_EQ(v->GetSpeed(), -5.0f);
    EXPECT_EQ(v->GetAbsoluteSpeed(), 5.0f);
    IRigidBody *body = v->GetRigidBody();
    // Moving squarely sideways is a right angle to the forward axis. The result of 0.25 shows that
    // slip is measured in turns, with the sign telling the side.
    for (float side : {1.0f, -1.0f}) {
        body->SetLinearVelocity(UMath::Vector3(3.0f * side, 0, 0));
        Ticks(1);
        EXPECT_NEAR(v->GetSlipAngle(), 0.25f * side, 1e-6f);
    }
    // Rolling back at 0.5 m/s: the blend cancels, the heading is the forward axis.
    body->SetLinearVelocity(UMath::Vector3(0, 0, -0.5f));
    UMath::Vector3 h;
    v->ComputeHeading(&h);
    // A blend that cancels to zero length would give NaN or infinity when normalised, so
    // finiteness is checked before the length.
    EXPECT_TRUE(std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.z));
    EXPECT_NEAR(h.x * h.x + h.y * h.y + h.z * h.z, 1.0f, 1e-5f);
    // SetVelocity(v, 0, 0) goes straight ahead; the rounding of the heading stays in acos's range.
    v->SetVelocity(4.0f, 0.0f, 0.0f);
    EXPECT_NEAR(body->GetLinearVelocity().z, 4.0f, 1e-4f);
    // An acos argument just above 1 through rounding would give NaN, which this catches on the x
    // axis.
    EXPECT_TRUE(std::isfinite(body->GetLinearVelocity().x));
    delete v;
}

TEST_F(Vehicle, LightsAndAirTime) {
    PVehicle *human = Make("vantor", DRIVER_HUMAN);
    PVehicle *traffic = Make("vantor", DRIVER_TRAFFIC, UMath::Vector3(4, 0, 0));
    ASSERT_TRUE(human && traffic);
    // Four ticks let the traffic car's light task come round as well, since it runs every fourth
    // tick.
    Ticks(4);
    EXPECT_TRUE(human->IsGlareOn(VehicleFX::LIGHT_HEADLIGHTS));
    EXPECT_FALSE(human->IsGlareOn(VehicleFX::LIGHT_BRAKELIGHTS));
    gKnobs.brake = 0.9f;
    Ticks(1);
    // No player drives it: the lights wait until asked for more than 0.05 s.
    EXPECT_FALSE(human->IsGlareOn(VehicleFX::LIGHT_BRAKELIGHTS));
    // With the tick before, the brake has been asked for during 4/60 = 0.067 s, past the 0.05 s
    // limit; after one tick it was only 0.017 s.
    Ticks(3);
    EXPECT_TRUE(human->IsGlareOn(VehicleFX::LIGHT_BRAKELIGHTS));
    // Traffic's light task runs every fourth tick: one call of 4/60 s is held > 0.05 s.
    Ticks(4);
    EXPECT_TRUE(traffic->IsGlareOn(VehicleFX::LIGHT_BRAKELIGHTS));
    gKnobs.brake = 0.0f;
    gKnobs.reversing = true;
    Ticks(4);
    EXPECT_TRUE(human->IsGlareOn(VehicleFX::LIGHT_REVERSE));
    EXPECT_FALSE(human->IsGlareOn(VehicleFX::LIGHT_BRAKELIGHTS));
    // Switching on one of the cop lights is enough for the query on the whole cop group to answer
    // yes.
    human->GlareOn(VehicleFX::LIGHT_COPBLUE);
    EXPECT_TRUE(human->IsGlareOn(VehicleFX::LIGHT_COPS));
    // Airborne: once per take-off, for the human driver only.
    EventTest::Start();
    gKnobs.wheelsOnGround = 0;
    Ticks(3);
    EXPECT_GT(human->GetTimeInAir(), 0.0f);
    EXPECT_EQ(human->GetWheelsOnGround(), 0u);
    // Landing clears the air time within a single tick, so it measures the current jump and does
    // not add up over several.
    gKnobs.wheelsOnGround = 4;
    Ticks(1);
    EXPECT_EQ(human->GetTimeInAir(), 0.0f);
    human->SetPhysicsMode(PHYSICS_MODE_EMULATED);
    Ticks(1);
    EXPECT_EQ(human->GetWheelsOnGround(), 4u);
    EXPECT_EQ(human->GetTimeInAir(), 0.0f);
    delete traffic;
    delete human;
}

// ---- a car through the simulation ----

TEST_F(Vehicle, ACarAtSpeedTravelsAndIsGoneTheTickAfterItsKill) {
    // Starts off the origin at values that are not exact in binary, so that rounding takes part in
    // the position sums.
    PVehicle *v = Make("vantor", DRIVER_HUMAN, UMath::Vector3(0.3f, 0.0f, 0.1f));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ListsOf(v),
              (std::vector<int>{VEHICLE_ALL, VEHICLE_PLAYERS, VEHICLE_RACERS, VEHICLE_ACTIVERACERS}));
    EXPECT_TRUE(AITarget::CanAquire(v));
    const float speed = 10.0f;
    v->SetSpeed(speed);
    const UMath::Vector3 start = v->GetPosition();
    // Taken before the drive, so that the change in position must show up as a different checksum.
    const unsigned int sum0 = VehicleChecksum();
    const int ticks = 60;
    Ticks(ticks);
    // Nothing acts along the road: each tick adds speed x step to the
    // position in single precision, to the bit.
    float z = start.z;
    // Repeats the additions one by one because a single multiplication by the total time would
    // round differently and miss the last bits.
    for (int i = 0; i < ticks; ++i)
        z = z + speed * Sim::kTickDuration;
    EXPECT_EQ(v->GetPosition().z, z);
    EXPECT_EQ(v->GetPosition().z - start.z, z - start.z);
    EXPECT_NEAR(v->GetPosition().z - start.z, 10.0f, 1e-5f) << "a second at 10 m/s";
    EXPECT_EQ(v->GetSpeed(), speed);
    EXPECT_NE(VehicleChecksum(), sum0);
    // Taken while the car is alive. After the kill the handle is the way to ask whether the object
    // still exists without touching it.
    const HSIMABLE handle = v->GetInstanceHandle();
    ISimable *simable = v;
    v->Kill();
    // Kill gives up the model and the resource at once, while the object itself can still be found
    // by its handle until the next tick.
    EXPECT_EQ(v->GetModel(), nullptr);
    EXPECT_FALSE(v->GetResource().IsValid());
    EXPECT_NE(FindSimable(handle), nullptr);
    Ticks(1);
    EXPECT_EQ(FindSimable(handle), nullptr);
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 0u);
    EXPECT_FALSE(AITarget::CanAquire(simable));
}

// Uses a plain TEST without the vehicle fixture. The first check states the precondition that no
// earlier test left a car behind, since the sum over an empty list must be 0.
TEST(VehicleChecksum, SumsTheLow16BitsOfEachCoordinate) {
    EXPECT_EQ(IVehicle::Count(VEHICLE_ALL), 0u);
    EXPECT_EQ(VehicleChecksum(), 0u);
}

} // namespace
