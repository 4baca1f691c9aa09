/*
 * Sets up a running simulation in which a PVehicle can be built from test data and its dealings
 * with its behaviours observed. SetUp loads the vault text, collision bounds and car types; Make
 * then looks a car up by name and constructs it with the behaviours the fixture has registered.
 * Those behaviours read answers from gKnobs and append calls to gLog, so a test sets a knob, acts
 * on the car and reads the log. Both globals start fresh in SetUp, and TearDown ends the
 * simulation before it drops the data the cars use.
 */
#pragma once
// Vehicles under test: a small vault of cars, their bounds, the car types
// of the budget, and behaviours for each mechanic that note what they are
// told and answer what the test puts in their knobs.

#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "AttribSys/VaultFixture.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/PVehicle.hpp"
#include "Sim/SimTestSupport.hpp"
#include "Support/BoundsSupport.hpp"
#include "Support/GameFakes.hpp"
#include "World/CarLoader.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/common/WWorldPos.hpp"

namespace VehicleTest {

// Global because the factories construct the behaviours from their parameters alone, which leaves
// no way to hand each a log. All of them append to this one, so it also shows the order of calls
// across behaviours.
inline Fakes::Log gLog;

// What the behaviours answer.
struct Knobs {
    float rpm = 0.0f;
    float launchRpm = 0.0f;
    float launchWidth = 0.0f;
    bool gearChanging = false;
    bool reversing = false;
    float speedometer = 0.0f;
    bool manualClutch = false;
    float brake = 0.0f;
    int difficulty = 1;
    // These are the settings the driver's controls answer with. The levels in force are kept
    // apart, in levels below.
    int tcs = 1, abs = 1, esc = 1;
    int wheelsOnGround = 4;
    bool forceBrakeLights = false;
    // Indexed by driver aid. The setters of TestEngine and TestChassis write here and their
    // getters read back, so a test can see the level a car was given or put one in beforehand.
    int levels[NUM_DRIVER_AIDS] = {};
};
inline Knobs gKnobs;

inline std::string F(float v) {
    return Fakes::F(v);
}

// Engine and gearbox: "Engine".
class TestEngine : public Behavior, public Fakes::Engine, public Fakes::Transmission, public IRaceEngine {
public:
    // The count given to Behavior agrees with the interfaces the class adds: three here, one in
    // TestChassis, none in TestPlain. Keep it in step when adding a base.
    explicit TestEngine(const BehaviorParams &bp)
        : Behavior(bp, 3), Fakes::Engine(bp.fowner, gLog), Fakes::Transmission(bp.fowner),
          IRaceEngine(bp.fowner) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new TestEngine(bp); }
    void Reset() override {}
    Rpm GetRPM() const override { return gKnobs.rpm; }
    bool IsTractionControlOn() const override { return gKnobs.levels[TRACTION_CONTROL] > 0; }
    int GetTractionControlLevel() const override { return gKnobs.levels[TRACTION_CONTROL]; }
    // Traction control is answered by the engine here and the other aids by the chassis. This
    // setter logs its call; those of the chassis only store the level.
    void SetTractionControlLevel(int l) override {
        gKnobs.levels[TRACTION_CONTROL] = l;
        gLog.push_back("TCS=" + std::to_string(l));
    }
    Rpm GetPerfectLaunchRange(float &range) override {
        range = gKnobs.launchWidth;
        return gKnobs.launchRpm;
    }
    // Accepts any gear but changes no state: gearChanging and reversing stay as the test set them.
    bool Shift(GearID gear) override {
        gLog.push_back("Shift(" + std::to_string(gear) + ")");
        return true;
    }
    bool IsGearChanging() const override { return gKnobs.gearChanging; }
    bool IsReversing() const override { return gKnobs.reversing; }
    float GetSpeedometer() const override { return gKnobs.speedometer; }
};

// A four-wheeled chassis: "ChassisHuman" and "ChassisSimple".
class TestChassis : public Behavior, public IChassis {
public:
    explicit TestChassis(const BehaviorParams &bp) : Behavior(bp, 1), IChassis(bp.fowner) {
        // In a wheel's index, bit 0 set means positive x and bit 1 set means negative z. Wheel 3,
        // with both set, is at (0.8, -0.3, -1.3).
        const float x = 0.8f, z = 1.3f;
        mLocal[0] = UMath::Vector3(-x, -0.3f, z);
        mLocal[1] = UMath::Vector3(x, -0.3f, z);
        mLocal[2] = UMath::Vector3(-x, -0.3f, -z);
        mLocal[3] = UMath::Vector3(x, -0.3f, -z);
    }
    static Behavior *Construct(const BehaviorParams &bp) { return new TestChassis(bp); }
    void Reset() override { gLog.push_back("reset chassis"); }
    void OnPause() override { gLog.push_back("pause chassis"); }
    void OnUnPause() override { gLog.push_back("resume chassis"); }
    int GetNumWheels() const override { return 4; }
    int GetNumWheelsOnGround() const override { return gKnobs.wheelsOnGround; }
    // Answers with the local position, so it does not follow the car. The mask wraps the index, 5
    // to wheel 1, and so keeps it inside the array.
    const UMath::Vector3 &GetWheelPos(unsigned int i) const override { return mLocal[i & 3]; }
    const UMath::Vector3 &GetWheelLocalPos(unsigned int i) const override { return mLocal[i & 3]; }
    float GetRideHeight(unsigned int) const override { return 0.1f; }
    float GuessCompression(unsigned int, float) const override { return 0.0f; }
    void MatchSpeed(float s) override { gLog.push_back("Chassis::MatchSpeed(" + F(s) + ")"); }
// Writes the three overrides of one aid over its entry in the knobs. Whether the aid is on is
// derived from the level, so setting level 0 turns it off and no separate flag can disagree.
#define TEST_AID(Is, Get, Set, T)                                                                            \
    bool Is() const override {                                                                               \
        return gKnobs.levels[T] > 0;                                                                         \
    }                                                                                                        \
    int Get() const override {                                                                               \
        return gKnobs.levels[T];                                                                             \
    }                                                                                                        \
    void Set(int l) override {                                                                               \
        gKnobs.levels[T] = l;                                                                                \
    }
    TEST_AID(IsAntiBrakeLockOn, GetAntiBrakeLockLevel, SetAntiBrakeLockLevel, ANTI_BRAKE_LOCK)
    TEST_AID(IsStabilityManagementOn, GetStabilityManagementLevel, SetStabilityManagementLevel,
             STABILITY_MANAGEMENT)
    TEST_AID(IsDriftAsssistOn, GetDriftAssistLevel, SetDriftAssistLevel, DRIFT_STEERING_ASSIST)
    TEST_AID(IsDriftGlueToRoadOn, GetDriftGlueToRoadLevel, SetDriftGlueToRoadLevel, DRIFT_GLUE_TO_ROAD)
    TEST_AID(IsDriftDynamicBrakeOn, GetDriftDynamicBrakeLevel, SetDriftDynamicBrakeLevel, DRIFT_DYNAMIC_BRAKE)
    TEST_AID(IsDriftSpeedControlOn, GetDriftSpeedControlLevel, SetDriftSpeedControlLevel, DRIFT_SPEED_CONTROL)
    TEST_AID(IsRacelineAssistOn, GetRacelineAssistLevel, SetRacelineAssistLevel, RACELINE_ASSIST)
    TEST_AID(IsBrakingAssistOn, GetBrakingAssistLevel, SetBrakingAssistLevel, BRAKING_ASSIST)
#undef TEST_AID
    UMath::Vector3 mLocal[4];
};

// A driver with controls: every AI signature but the helicopter's.
class TestDriver : public Behavior, public IInput, public IVehicleAI, public IPerpetrator {
public:
    explicit TestDriver(const BehaviorParams &bp)
        : Behavior(bp, 3), IInput(bp.fowner), IVehicleAI(bp.fowner), IPerpetrator(bp.fowner) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new TestDriver(bp); }
    void Reset() override {}
    void ClearInput() override { gLog.push_back("ClearInput"); }
    void SetControlGas(float) override {}
    float GetControlBrake() const override { return gKnobs.brake; }
    // Goes into the knob that GetControlBrake reads, so a brake set through the interface and one
    // set by the test come back the same way. Gas, by contrast, is dropped.
    void SetControlBrake(float b) override { gKnobs.brake = b; }
    void SetControlClutch(float c) override { gLog.push_back("Clutch(" + F(c) + ")"); }
    bool IsManualClutch() const override { return gKnobs.manualClutch; }
    int GetTractionControlSetting() const override { return gKnobs.tcs; }
    int GetABSSetting() const override { return gKnobs.abs; }
    int GetStabilityManagmentSetting() const override { return gKnobs.esc; }
    int GetDifficultySetting() const override { return gKnobs.difficulty; }
    void SetDriverStyle(DriverStyle s) override { gLog.push_back("AI style " + std::to_string(s)); }
    bool GetForceBrakeLightsOn() const override { return gKnobs.forceBrakeLights; }
    void SetHeat(float heat) override { gLog.push_back("SetHeat(" + F(heat) + ")"); }
};

// The full rigid body, noting the collision body's switches: "LoggedBody".
class LoggedBody : public RigidBody {
public:
    using RigidBody::RigidBody;
    static Behavior *Construct(const BehaviorParams &bp) {
        const RBComplexParams *p = bp.fparams.Fetch<RBComplexParams>();
        return p ? new LoggedBody(bp, *p) : nullptr;
    }
    // The four switches log first and then run the real ones, so the body still behaves as a
    // RigidBody, and a switch the base might call in turn would be logged after its caller.
    void DisableModeling() override {
        gLog.push_back("DisableModeling");
        RigidBody::DisableModeling();
    }
    void EnableModeling() override {
        gLog.push_back("EnableModeling");
        RigidBody::EnableModeling();
    }
    void DisableTriggering() override {
        gLog.push_back("DisableTriggering");
        RigidBody::DisableTriggering();
    }
    void EnableTriggering() override {
        gLog.push_back("EnableTriggering");
        RigidBody::EnableTriggering();
    }
};

// A behaviour that only notes its pauses: "TestDraw" and the others.
class TestPlain : public Behavior {
public:
    explicit TestPlain(const BehaviorParams &bp) : Behavior(bp, 0) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new TestPlain(bp); }
    void Reset() override {}
};

// CarVault turns each name into a field of pvehicle, BEHAVIOR_MECHANIC_AI for the first. A
// mechanic has to stand here before a car in the vault can name a behaviour for it.
inline const char *kMechanics[] = {"AI",   "RIGIDBODY", "SUSPENSION", "ENGINE", "DAMAGE", "DAMAGEPHYSICS",
                                   "DRAW", "AUDIO",     "EFFECTS",    "RESET"};

// What a race started without the front end can name besides a car: the
// bodies "coupe_wide" (heavier than the coupe's) and "vantor_wide", the
// car "coupe" with two body references, a car of a 31-character name for
// bodies whose names start with more, and the presets "vantor_drift" (a
// drift set-up of vantor) and "lost" (of no car).
inline std::string CarBodiesAndPresets() {
    const std::string longName(31, 'l');
    // The bodies name vantor as their parent and take from it what they do not set: coupe_wide has
    // its own mass of 1700, while vantor_wide keeps 1500. CarVault adds this text after the
    // vehicle vantor they build on.
    return "collection vehicle coupe_wide parent vantor\nMASS 1700\n"
           "collection vehicle vantor_wide parent vantor\n"
           "collection vehicle " +
           longName + "lllllllll_wide parent vantor\n" +
           "collection pvehicle coupe\nMODEL vantor\nCollectionName coupe\nCLASS CAR\n"
           "vehicle vehicle vantor vehicle vantor\n"
           "BEHAVIOR_MECHANIC_RIGIDBODY RigidBody\n"
           "collection pvehicle " +
           longName + "\nMODEL vantor\nCLASS CAR\nvehicle vehicle vantor\n" +
           "BEHAVIOR_MECHANIC_RIGIDBODY RigidBody\n"
           "collection presetride vantor_drift\nCarType pvehicle vantor\nBluePrint 1\n"
           "collection presetride lost\nCarType pvehicle nosuchcar\nBluePrint 1\n";
}

// The cars: "vantor" with every mechanic of its own, "bare" with a body
// only, "chopper" a helicopter, "novehicle" without physics, "nobounds"
// without collision bounds and "badmodel" of no car type.
inline std::string CarVault() {
    // The text declares value types first, then classes with their fields, then collections. A
    // field marked layout with a number sits at that offset in its class, as MASS does at 288 in
    // the 352 bytes of vehicle. This part stops inside class pvehicle, so that the loop below can
    // go on with its fields.
    std::string v = R"(
vault testcars
type float 4 f32
type char 1 u8
type char* 4 text
type Attrib::RefSpec 12
type Attrib::StringKey 8 stringkey
type UMath::Vector4 16 f32 f32 f32 f32
type int 4 i32
class vehicle layout 352
field TENSOR_SCALE UMath::Vector4 layout 0
field MASS float layout 288
class driver_assist
field TCS_LVL char
field RACELINE_LVL char
field ESC_LVL char
field DRIFT_STEERING_LVL char
field DRIFT_SPEED_CONTROL_LVL char
field DRIFT_GLUE_TO_ROAD_LVL char
field DRIFT_DYNAMIC_BRAKE_LVL char
field AUTO_BRAKE_LVL char
field ABS_LVL char
class pvehicle layout 8
field MODEL Attrib::StringKey layout 0
field vehicle Attrib::RefSpec array
field CollectionName char*
field DefaultPresetRide char*
field CLASS Attrib::StringKey
)";
    // These lines still belong to pvehicle, whose field list ends where the next text opens class
    // presetride.
    for (const char *m : kMechanics)
        v += std::string("field BEHAVIOR_MECHANIC_") + m + " Attrib::StringKey\n";
    v += R"(class presetride
field CarType Attrib::RefSpec
field BluePrint int
collection vehicle vantor
TENSOR_SCALE 1 1 1 0
MASS 1500
collection driver_assist 0x256E86BB
TCS_LVL 3
RACELINE_LVL 7
ESC_LVL 2
DRIFT_STEERING_LVL 4
DRIFT_SPEED_CONTROL_LVL 1
DRIFT_GLUE_TO_ROAD_LVL 5
DRIFT_DYNAMIC_BRAKE_LVL 6
AUTO_BRAKE_LVL 8
ABS_LVL 2
collection pvehicle vantor
MODEL vantor
CollectionName vantor
CLASS CAR
vehicle vehicle vantor
BEHAVIOR_MECHANIC_RIGIDBODY RigidBody
BEHAVIOR_MECHANIC_ENGINE Engine
BEHAVIOR_MECHANIC_SUSPENSION ChassisSimple
BEHAVIOR_MECHANIC_DRAW TestDraw
BEHAVIOR_MECHANIC_AUDIO TestAudio
BEHAVIOR_MECHANIC_EFFECTS TestEffects
BEHAVIOR_MECHANIC_DAMAGE TestDamage
BEHAVIOR_MECHANIC_RESET TestReset
collection pvehicle logged
MODEL vantor
CollectionName logged
CLASS CAR
vehicle vehicle vantor
BEHAVIOR_MECHANIC_RIGIDBODY LoggedBody
BEHAVIOR_MECHANIC_SUSPENSION ChassisSimple
collection pvehicle bare
MODEL vantor
CollectionName bare
CLASS CAR
vehicle vehicle vantor
BEHAVIOR_MECHANIC_RIGIDBODY RigidBody
collection pvehicle chopper
MODEL vantor
CollectionName chopper
CLASS CHOPPER
vehicle vehicle vantor
BEHAVIOR_MECHANIC_RIGIDBODY RigidBody
collection pvehicle novehicle
MODEL vantor
CLASS CAR
collection pvehicle nobounds
MODEL kestrel
CLASS CAR
vehicle vehicle vantor
collection pvehicle badmodel
MODEL nosuchcar
CLASS CAR
vehicle vehicle vantor
)";
    v += CarBodiesAndPresets();
    // A car built as the preset ride it names, known by its name's
    // upper-case hash.
    char preset[16];
    // The preset is filed under the hash written as hexadecimal text, while the car gives the
    // plain name, so a lookup has to hash that name in upper case to find it. The text takes 2 + 8
    // characters and the end mark, 11 of the 16.
    std::snprintf(preset, sizeof(preset), "0x%08X", bStringHashUpper("vantor_street"));
    v += std::string("collection pvehicle preset\nMODEL vantor\nCollectionName preset\nCLASS CAR\n"
                     "vehicle vehicle vantor\nDefaultPresetRide vantor_street\n"
                     "BEHAVIOR_MECHANIC_RIGIDBODY RigidBody\ncollection presetride ") +
         preset + "\nCarType pvehicle preset\nBluePrint 2\n";
    // Weight levels of the grip blueprint and a car matched between a
    // lighter stock and a heavier reference car.
    v += "type PerformanceStatsRange 12 u32 f32 f32\n"
         "class performance_stats layout 4\nfield blueprint int layout 0\n"
         "field performanceRanges PerformanceStatsRange array\n"
         "collection performance_stats grip\nblueprint 0\nperformanceRanges 34 1000 2000\n"
         "collection pvehicle matchable\nMODEL vantor\nCollectionName matchable\nCLASS CAR\n"
         "vehicle vehicle vantor vehicle vantor vehicle coupe_wide\nBEHAVIOR_MECHANIC_RIGIDBODY RigidBody\n";
    return v;
}

// A simulation with the cars' vault, their bounds, the behaviours and a
// flat budget of car types: "vantor" racing, "kestrel" racing.
class VehicleFixture : public SimTest::SimFixture {
protected:
    void SetUp() override {
        SimTest::SimFixture::SetUp();
        mVault = Load(CarVault(), mGC);
        ASSERT_TRUE(mVault.mOk);
        // Only vantor is given bounds, so a car whose model is kestrel, as that of nobounds is,
        // finds none.
        mBounds = std::make_unique<LoadedBounds>(std::vector<BoundsCollection>{MakeCollection(
            "vantor", {MakeNode("ROOT", -1, CollisionGeometry::kBounds_Box, 0, 0, 0, 1.0f, 0.6f, 2.2f)})});
        ASSERT_EQ(mBounds->mLoaded, 1);
        // Reset after the simulation starts and before the test makes a car, so neither an earlier
        // test nor the start leaves entries or settings behind.
        gLog.clear();
        gKnobs = Knobs{};
        SetTypes(1000, CAR_USAGE_TYPE_RACING);
        TheCarLoader.MemoryPoolSize = 4000 * 1024;
    }
    void TearDown() override {
        // The simulation ends first, so that no car is still running when the car types, bounds
        // and vault it was built from go away. The vault is unloaded last, after the base fixture
        // is down.
        Sim::Shutdown();
        PVehicle::CleanResources();
        mCarInfo.reset();
        TheCarLoader.MemoryPoolSize = 0;
        mBounds.reset();
        SimTest::SimFixture::TearDown();
        Unload(mVault);
    }
    // The car types of the budget: vantor and kestrel of the given usage;
    // the costs come from the memory profiles.
    void SetTypes(unsigned int, CarUsageType usage) {
        // The old types are dropped before the new ones are made. Assigning alone would build the
        // new ones first and then destroy the old, running the old clean-up after the fresh load.
        mCarInfo.reset();
        mCarInfo = std::make_unique<LoadedCarInfo>(
            std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("vantor", usage, "Racing"),
                                     CarInfoWriter::MakeCarType("kestrel", usage, "Racing")});
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            Frame(Sim::kTickDuration);
    }
    // Goes through PVehicle's own construct function, which may answer null, so callers check the
    // result before using the car.
    PVehicle *Make(const char *car, DriverClass driver, UMath::Vector3 at = UMath::Vector3(0, 0, 0),
                   uint32_t flags = 0, IVehicleCache *cache = nullptr) {
        const Attrib::Gen::pvehicle attributes(Attrib::StringToKey(car));
        mForward = UMath::Vector3(0, 0, 1);
        mAt = at;
        VehicleParams params(cache, driver, attributes, mForward, mAt, flags);
        return static_cast<PVehicle *>(PVehicle::Construct(params));
    }

    // Declared before the vault that is loaded with it, so it is destroyed after it.
    CountingGC mGC;
    LoadedVault mVault;
    std::unique_ptr<LoadedBounds> mBounds;
    std::unique_ptr<LoadedCarInfo> mCarInfo;
    UMath::Vector3 mForward, mAt;
    // Each prototype ties a behaviour name to a construct function. As members they are in place
    // before SetUp runs and last until the fixture is destroyed, after TearDown.
    Behavior::Prototype mLoggedBody{UCrc32("LoggedBody"), &LoggedBody::Construct};
    Behavior::Prototype mEngine{UCrc32("Engine"), &TestEngine::Construct};
    // Both chassis names lead to one class, as do the five driver names below, so the answers a
    // car gets do not depend on which of them is chosen.
    Behavior::Prototype mChassisSimple{UCrc32("ChassisSimple"), &TestChassis::Construct};
    Behavior::Prototype mChassisHuman{UCrc32("ChassisHuman"), &TestChassis::Construct};
    Behavior::Prototype mHuman{UCrc32("AIVehicleHuman"), &TestDriver::Construct};
    Behavior::Prototype mRacer{UCrc32("AIVehicleRacecar"), &TestDriver::Construct};
    Behavior::Prototype mCop{UCrc32("AIVehicleCopCar"), &TestDriver::Construct};
    Behavior::Prototype mTraffic{UCrc32("AIVehicleTraffic"), &TestDriver::Construct};
    Behavior::Prototype mEmpty{UCrc32("AIVehicleEmpty"), &TestDriver::Construct};
    Behavior::Prototype mDraw{UCrc32("TestDraw"), &TestPlain::Construct};
    Behavior::Prototype mAudio{UCrc32("TestAudio"), &TestPlain::Construct};
    Behavior::Prototype mEffects{UCrc32("TestEffects"), &TestPlain::Construct};
    Behavior::Prototype mDamage{UCrc32("TestDamage"), &TestPlain::Construct};
    Behavior::Prototype mReset{UCrc32("TestReset"), &TestPlain::Construct};
};

} // namespace VehicleTest
