// The player's driver aids on a car standing at the origin facing +z: the
// racing-line and track-boundary steering assists, the standstill hold and
// braking assist, and the drift help.

#include <cmath>
#include <memory>

#include "AI/common/AIVehicleHuman.hpp"
#include "ChassisSupport.hpp"
#include "Database/FEOptions.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Sim/common/Sim.hpp"

namespace {

using namespace ChassisTest;

// A vehicle whose driver aid levels, slip and speed are plain values the tests set. What the
// driver writes through SetDriverAidLevel lands in the same array, so its changes can be read
// back.
class AidVehicle : public CarVehicle {
public:
    using CarVehicle::CarVehicle;
    bool IsDriverAidOn(DriverAidType t) const override { return level[t] > 0; }
    void SetDriverAidLevel(DriverAidType t, int l, bool) override { level[t] = l; }
    int GetDriverAidLevel(DriverAidType t) const override { return level[t]; }
    int GetDriverAidMaxLevel(DriverAidType) const override { return maxLevel; }
    float GetSlipAngle() const override { return slip; }
    const UMath::Vector3 &GetPosition() const override { return position; }
    int level[NUM_DRIVER_AIDS] = {};
    int maxLevel = 10;
    // In turns, not degrees or radians: the tests write degrees / 360.
    float slip = 0.0f;
    UMath::Vector3 position{0.0f, 0.0f, 0.0f};
};

// Puts the chassis switches that the aids ask for into plain fields. The speed control counts as
// on whenever its level is above 0, so the two can never disagree.
class AidChassis : public Fakes::Chassis {
public:
    using Fakes::Chassis::Chassis;
    SteeringType GetSteeringType() const override { return type; }
    bool IsRacelineAssistOn() const override { return raceline; }
    int GetDriftDynamicBrakeLevel() const override { return dynamicBrake; }
    bool IsDriftSpeedControlOn() const override { return speedControl > 0; }
    int GetDriftSpeedControlLevel() const override { return speedControl; }
    bool IsDriftGlueToRoadOn() const override { return false; }
    SteeringType type = kWheelSpeedSensitive;
    bool raceline = true;
    int dynamicBrake = 3;
    int speedControl = 0;
};

constexpr float kTurn = 0.159154937f; // one radian in turns

class HumanAssists : public ChassisFixture {
protected:
    std::string Vault() const override {
        // Four entries, so the drift tests can tell from the result which one was used and what
        // happens past the last.
        std::string v = ChassisVault("DRIFT_EXTRA_THROTTLE_VELOCITY 1 2 3 4\n");
        // A value needs its field declared too, and the declaration has to come before the next
        // class begins. If that marker were missing from the text, insert would throw.
        v.insert(v.find("class simsurface"), "field DRIFT_EXTRA_THROTTLE_VELOCITY float array\n");
        return v;
    }
    void SetUp() override {
        ChassisFixture::SetUp();
        mThing = new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")), 0);
        mVehicle = std::make_unique<AidVehicle>(mThing, mLog, mThing);
        mVehicle->driver = DRIVER_HUMAN;
        mBox = std::make_unique<Gearbox>(mThing);
        mChassis = std::make_unique<AidChassis>(mThing, mLog);
        mThing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("FlatBody"), Sim::Param());
        // Kept as the concrete type so tests can write position, heading, velocity and spin
        // directly.
        mBodyPtr = static_cast<FlatBody *>(mThing->Find<IRigidBody>());
        mDriver = static_cast<AIVehicleHuman *>(
            mThing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_AI), UCrc32("AIVehicleHuman"), AIParams()));
        // Stops a failed load here, before the tests call through the pointer.
        ASSERT_NE(mDriver, nullptr);
        ASSERT_NE(mBodyPtr, nullptr);
        mEntity = new PhysicsTest::Driver;
        mEntity->mPlayer.mControllerPort = 0;
        mEntity->mPlayer.mPlayerSettings = &mSettings;
        mThing->AttachEntity(mEntity);
    }
    void TearDown() override {
        // Undoes SetUp from the outside in: the entity is detached and the behaviours are released
        // first, then the fakes built on the Thing go while it still exists, and only then is the
        // Thing killed.
        mThing->DetachEntity();
        mThing->ReleaseBehaviors();
        mChassis.reset();
        mBox.reset();
        mVehicle.reset();
        mThing->Kill();
        mEntity->Kill();
        ChassisFixture::TearDown();
    }
    // n gates across +z every 3 m from z0, running left (-x) to right, with
    // the drive line at offset cross.
    void Gates(int n, float cross = 0.0f, float speed = 20.0f, float z0 = 0.0f) {
        driveline::gate_vector<78> &g = mDriver->GetDriveGates();
        // Each call replaces the road, so tests can call it again for another layout.
        g.clear();
        for (int i = 0; i < n; ++i) {
            driveline::road_gate r;
            // Gate i lies 3 * i metres past z0, so with the default start gate 5 is 15 m ahead.
            r.position = driveline::math::vector_2<float>(0.0f, z0 + 3.0f * static_cast<float>(i));
            // Points along the gate from left to right, not along the road.
            r.direction = driveline::math::vector_2<float>(1.0f, 0.0f);
            r.left = r.leftline = -5.0f;
            r.right = r.rightline = 5.0f;
            r.cross = cross;
            r.speed = speed;
            g.push_back(r);
        }
    }
    // The car's heading turned by the sine s towards +x.
    void Heading(float s) {
        // Keeps the axes at unit length and needs s between -1 and 1. For s = 0.1 the forward axis
        // becomes (0.1, 0, 0.995); right and forward turn together and stay perpendicular.
        const float c = std::sqrt(1.0f - s * s);
        mBodyPtr->mMatrix.v0 = UMath::Vector4(c, 0.0f, -s, 0.0f);
        mBodyPtr->mMatrix.v2 = UMath::Vector4(s, 0.0f, c, 0.0f);
    }
    void Gas(float value) {
        mDriver->FetchInput();
        ActionData d(GAMEACTION_GAS, value, 0);
        mDriver->GetActionQueue()->ReceiveAction(d, false);
        // The action only waits in the queue until this fetch takes it into the gas control.
        mDriver->FetchInput();
    }
    Thing *mThing = nullptr;
    Fakes::Log mLog;
    PlayerSettings mSettings;
    std::unique_ptr<AidVehicle> mVehicle;
    std::unique_ptr<Gearbox> mBox;
    std::unique_ptr<AidChassis> mChassis;
    FlatBody *mBodyPtr = nullptr;
    AIVehicleHuman *mDriver = nullptr;
    PhysicsTest::Driver *mEntity = nullptr;
};

// The line point 15 m ahead and 15 / sqrt(3) to the side: 30 degrees off
// the heading, 1/12 of a turn.
constexpr float kSide = 8.660254f;

TEST_F(HumanAssists, TheRacingLineAssistBendsButNeverTurnsThePlayersSteering) {
    // stick matters for a pad only: the assist is weighted by where the control stood in the step
    // before.
    struct Row {
        const char *what;
        SteeringType type;
        int level;
        float side;  // of the line at gate 5
        float stick; // the steering control of the step before
        float in;
        float out; // expected, as a formula of the table below
    };
    const float c20 = 0.5f;        // level 20 at 30 degrees: 2.5, to full lock
    // 0.4 per turn of angle, times the 1/12 turn to the line: about 0.033, so a steering of 0.5
    // becomes 0.533.
    const float c1 = 0.4f / 12.0f; // level 1
    // The rules in the table: input as small as 0.13 is left alone, the result is held to full
    // lock, and a correction against the player stops at 0. Levels outside the table act like its
    // nearest end. On a pad the full share applies at mid travel, half of it at 0.055 and 0.945,
    // and none at full lock.
    const Row rows[] = {
        {"level 0", kWheelSpeedSensitive, 0, kSide, 0.0f, 0.5f, 0.5f},
        {"a speed-insensitive wheel", kWheelSpeedInsensitive, 20, kSide, 0.0f, 0.5f, 0.5f},
        {"small steering", kWheelSpeedSensitive, 20, kSide, 0.0f, 0.13f, 0.13f},
        {"small steering left", kWheelSpeedSensitive, 20, -kSide, 0.0f, -0.13f, -0.13f},
        {"with the player", kWheelSpeedSensitive, 1, kSide, 0.0f, 0.5f, 0.5f + c1},
        {"clamped to full lock", kWheelSpeedSensitive, 20, kSide, 0.0f, 0.5f, 1.0f},
        {"against 0.2: cancelled, not reversed", kWheelSpeedSensitive, 20, -kSide, 0.0f, 0.2f, 0.0f},
        {"a level past the table", kWheelSpeedSensitive, 25, kSide, 0.0f, -0.5f, -0.5f + c20},
        {"a level below the table", kWheelSpeedSensitive, -3, kSide, 0.0f, 0.5f, 0.5f},
        {"pad at 0.5: all of it", kGamePad, 1, kSide, 0.5f, 0.5f, 0.5f + c1},
        {"pad at 0.055: half", kGamePad, 1, kSide, 0.055f, 0.5f, 0.5f + c1 * 0.5f},
        {"pad at 0.945: half", kGamePad, 1, kSide, 0.945f, 0.5f, 0.5f + c1 * 0.5f},
        {"pad at full lock: none", kGamePad, 1, kSide, 1.0f, 0.5f, 0.5f},
    };
    for (const Row &r : rows) {
        Gates(8, r.side);
        mChassis->type = r.type;
        mVehicle->level[RACELINE_ASSIST] = r.level;
        // Stands in for the step before, from which the pad rows take their weight.
        mDriver->SetControlSteering(r.stick);
        EXPECT_NEAR(mDriver->SteeringAIAssisted_RaceLine(r.in), r.out, 2e-4f) << r.what;
    }
    // Still on the gates of the last row, whose line is 30 degrees off at gate 5: 30 / 360 of a
    // turn. There are 8 gates, so index 8 is past the end and gives 0.
    EXPECT_NEAR(mDriver->CalcualteAngle_CarHeadingVsBestRaceline(5), 1.0f / 12.0f, 1e-5f);
    EXPECT_EQ(mDriver->CalcualteAngle_CarHeadingVsBestRaceline(8), 0.0f);
}

TEST_F(HumanAssists, TheAssistRunsFromTheStepOnlyWhenTheChassisHasItOn) {
    Gates(8, kSide);
    mVehicle->level[RACELINE_ASSIST] = 1;
    mChassis->type = kWheelSpeedSensitive;
    mChassis->raceline = false;
    mDriver->FetchInput();
    ActionData d(GAMEACTION_STEERRIGHT, 0.5f, 0);
    mDriver->GetActionQueue()->ReceiveAction(d, false);
    mDriver->FetchInput();
    // With the chassis switch off the steering comes through untouched, although the aid level is
    // 1.
    EXPECT_FLOAT_EQ(mDriver->GetControlSteering(), 0.5f);
    mChassis->raceline = true;
    // No new action is sent: the held 0.5 is fetched again, so the difference comes from the
    // switch alone.
    mDriver->FetchInput();
    EXPECT_NEAR(mDriver->GetControlSteering(), 0.5f + 0.4f / 12.0f, 2e-4f);
}

TEST_F(HumanAssists, TheBrakingAssistAndTheStandstillHold) {
    struct Row {
        const char *what;
        int level;
        float speed, gateSpeed, gas, brake;
        GearID gear;
        float brakeOut, gasOut;
    };
    // When the assist brakes, the brake is capped at 0.79 and the gas is cut to 0. At a standstill
    // the hold is 1.0 and fades with speed: 0.625 at 0.25 m/s forwards and also at 0.5 m/s
    // backwards. Gas releases it in first but not in neutral. The 20 m/s row is 44.7 mph, just
    // under the 45 mph limit.
    const Row rows[] = {
        {"level 0 never brakes", 0, 40.0f, 20.0f, 0.0f, 0.0f, G_FIRST, 0.0f, -1.0f},
        {"level 20, 0.1 m/s over: the cap", 20, 25.1f, 25.0f, 1.0f, 0.0f, G_FIRST, 0.79f, 0.0f},
        {"level 20 at the gate speed", 20, 25.0f, 25.0f, 1.0f, 0.0f, G_FIRST, 0.0f, -1.0f},
        {"the player's own brake passes only as the cap", 10, 25.0f, 25.0f, 0.0f, 1.0f, G_FIRST, 0.79f, 0.0f},
        {"below 45 mph nothing", 20, 20.0f, 5.0f, 1.0f, 0.0f, G_FIRST, -1.0f, -1.0f},
        {"a level past the table is level 20", 99, 25.1f, 25.0f, 1.0f, 0.0f, G_FIRST, 0.79f, 0.0f},
        {"stopped in first, no pedals: full hold", 20, 0.0f, 0.0f, 0.0f, 0.0f, G_FIRST, 1.0f, -1.0f},
        {"at 0.25 m/s the hold fades", 20, 0.25f, 0.0f, 0.0f, 0.0f, G_FIRST, 0.625f, -1.0f},
        {"between 0.5 and 1 m/s forward nothing", 20, 0.7f, 0.0f, 0.0f, 0.0f, G_FIRST, -1.0f, -1.0f},
        {"rolling back in reverse", 20, -0.5f, 0.0f, 0.0f, 0.0f, G_REVERSE, 0.625f, -1.0f},
        {"gas in first, clutch released: none", 20, 0.0f, 0.0f, 1.0f, 0.0f, G_FIRST, -1.0f, -1.0f},
        {"gas in neutral: still held", 20, 0.0f, 0.0f, 1.0f, 0.0f, G_NEUTRAL, 1.0f, -1.0f},
    };
    for (const Row &r : rows) {
        // 31 gates are the fewest that allow the assist, which looks at the gate with index 30.
        Gates(31, 0.0f, r.gateSpeed);
        mVehicle->level[BRAKING_ASSIST] = r.level;
        mVehicle->speed = r.speed;
        mBox->gear = r.gear;
        // -1: left as it was.
        mDriver->SetControlBrake(-1.0f);
        mDriver->SetControlGas(-1.0f);
        mDriver->DoAutoBraking(r.gas, r.brake, 0.0f);
        EXPECT_NEAR(mDriver->GetControlBrake(), r.brakeOut, 1e-5f) << r.what;
        EXPECT_NEAR(mDriver->GetControlGas(), r.gasOut, 1e-5f) << r.what;
    }
    // A wide road thirty gates ahead, or fewer gates: no assist.
    Gates(31, 0.0f, 25.0f);
    mDriver->GetDriveGates()[30].right = 40.0f;
    mVehicle->level[BRAKING_ASSIST] = 20;
    mVehicle->speed = 30.0f;
    // The mark is set again, so an untouched brake can be told from one set to 0.
    mDriver->SetControlBrake(-1.0f);
    mDriver->DoAutoBraking(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(mDriver->GetControlBrake(), -1.0f);
    // One gate fewer, so index 30 does not exist and the assist must stay out of it.
    Gates(30, 0.0f, 25.0f);
    mDriver->DoAutoBraking(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(mDriver->GetControlBrake(), -1.0f);
}

TEST_F(HumanAssists, TheBoundaryAssistPushesBackOnlyNearTheEdge) {
    WRoadNav *nav = mDriver->GetDriveToNav();
    ASSERT_NE(nav, nullptr);
    // A reference, so the changes below go straight into the navigation the driver reads.
    NavCookie &c = nav->mCurrentCookie;
    c.Forward = bVector2(0.0f, 1.0f);
    c.Centre = UMath::Vector3(0.0f, 0.0f, 0.0f);
    c.LeftOffset = -5.0f;
    c.RightOffset = 5.0f;
    // Pointing slightly to the right, towards the edge the car is moved to below.
    Heading(0.1f);
    // Inside the central band: nothing.
    mBodyPtr->mPosition = UMath::Vector3(1.4f, 0.0f, 0.0f);
    // 1.4 m is 28 percent of the 5 m half width, still in the middle band although the heading
    // points outwards.
    EXPECT_EQ(mDriver->SteeringAIAssisted_TrackBoundaries(0.0f), 0.0f);
    EXPECT_EQ(mDriver->SteeringAIAssisted_TrackBoundaries(0.3f), 0.3f);
    // Near the right edge heading out: steered back left.
    mBodyPtr->mPosition = UMath::Vector3(4.0f, 0.0f, 0.0f);
    // The heading error in turns: asin(0.1) is 0.1002 rad, or 0.01594 of a turn.
    const float h = std::asin(0.1f) * kTurn;
    // 0.01594 * 50 + 0.2 = 0.997, just under the cap of 1, so the push is about 0.0249.
    const float back = 0.025f * std::fmin(1.0f, h * 50.0f + 0.2f);
    // Negative steering is to the left, away from the right edge.
    EXPECT_NEAR(mDriver->SteeringAIAssisted_TrackBoundaries(0.0f), -back, 1e-6f);
    // Steering further out makes it stronger.
    EXPECT_NEAR(mDriver->SteeringAIAssisted_TrackBoundaries(0.5f), 0.5f - back * 2.0f, 1e-6f);
    // Heading back in: nothing.
    Heading(-0.1f);
    EXPECT_EQ(mDriver->SteeringAIAssisted_TrackBoundaries(0.0f), 0.0f);
    // The road ahead turning across the heading: nothing.
    Heading(0.1f);
    WRoadNav::Trail *trail = nav->GetCookieTrail();
    ASSERT_NE(trail, nullptr);
    trail->Clear();
    // The index has to start over along with the emptied trail.
    nav->nCookieIndex = 0;
    NavCookie turned = c;
    // Turned 30 degrees to the right of the current cookie, so the car's small outward heading no
    // longer points off the road.
    turned.Forward = bVector2(0.5f, 0.8660254f);
    // Five straight cookies and then the turned one. The shorter trail below, without the sixth,
    // gets the push again, so it is the sixth that holds the assist back.
    for (int i = 0; i < 6; ++i)
        trail->AddNew(i < 5 ? c : turned);
    EXPECT_EQ(mDriver->SteeringAIAssisted_TrackBoundaries(0.0f), 0.0f);
    // A trail that ends before the turn: the assist acts.
    trail->Clear();
    for (int i = 0; i < 5; ++i)
        trail->AddNew(c);
    EXPECT_NEAR(mDriver->SteeringAIAssisted_TrackBoundaries(0.0f), -back, 1e-6f);
    // A cookie of no width: nothing.
    c.LeftOffset = c.RightOffset = 0.0f;
    // With both offsets at 0 there is no width to measure the car's place against, and the input
    // comes back unchanged.
    const float s = mDriver->SteeringAIAssisted_TrackBoundaries(0.2f);
    EXPECT_EQ(s, 0.2f);
}

class DriftHelp : public HumanAssists {
protected:
    // One drift-help call at speed v, accelerating by a, from a fresh body.
    UMath::Vector3 Help(float v, float a, bool counter = false, float dT = 1.0f / 60.0f) {
        mVehicle->speed = v;
        // Velocity and torque start afresh, so the returned velocity shows the effect of this call
        // alone. Slip, spin, gates and the drift timer carry over from call to call.
        mBodyPtr->mVelocity = UMath::Vector3(0.0f, 0.0f, v);
        mBodyPtr->mTorque = UVector3();
        // The acceleration is passed as the speed of the step before: for v = 20 and a = 1 that is
        // 20 - 1/60 = 19.983.
        mDriver->DriftHelp(Attrib::Gen::vehicle(Attrib::StringToKey("car")), counter, v - a * dT, dT);
        return mBodyPtr->mVelocity;
    }
};

TEST_F(DriftHelp, StartsAtFifteenDegreesOnThreeWheelsWithGasAndHoldsTwoSeconds) {
    Gates(10, 0.0f, 30.0f);
    mChassis->mOnGround = 3;
    Gas(1.0f);
    mVehicle->slip = 14.0f / 360.0f;
    // An unchanged velocity means no help at all: 14 degrees is under the 15 needed.
    EXPECT_EQ(Help(20.0f, 1.0f).z, 20.0f);
    EXPECT_EQ(mDriver->GetDriftForceTimer(), 0.0f);
    // The braking aid follows the drift's dynamic brake on a straight.
    EXPECT_EQ(mVehicle->level[BRAKING_ASSIST], 3);
    mVehicle->slip = 16.0f / 360.0f;
    EXPECT_NE(Help(20.0f, 1.0f).z, 20.0f);
    // Exactly 2.0, so the call that starts the hold does not count down yet.
    EXPECT_EQ(mDriver->GetDriftForceTimer(), 2.0f);
    // Gas off and out of the drift: the help goes on for the hold's time.
    Gas(0.0f);
    mVehicle->slip = 0.0f;
    EXPECT_NE(Help(20.0f, 1.0f).z, 20.0f);
    EXPECT_NEAR(mDriver->GetDriftForceTimer(), 2.0f - 1.0f / 60.0f, 1e-5f);
    // Two seconds are 120 calls; the bound leaves a few spare and ends the loop if the timer
    // sticks.
    for (int i = 0; i < 130 && mDriver->GetDriftForceTimer() > 0.0f; ++i)
        Help(20.0f, 1.0f);
    EXPECT_LE(mDriver->GetDriftForceTimer(), 0.0f);
    // The hold is over and there is no gas or slip, so the velocity is untouched again.
    EXPECT_EQ(Help(20.0f, 1.0f).z, 20.0f);
    // On two wheels it never starts.
    Gas(1.0f);
    mChassis->mOnGround = 2;
    // Twice the angle needed, with the gas down, so only the missing third wheel can stop it.
    mVehicle->slip = 30.0f / 360.0f;
    EXPECT_EQ(Help(20.0f, 1.0f).z, 20.0f);
}

TEST_F(DriftHelp, NothingBelowEightMetresASecond) {
    Gates(10, 0.0f, 30.0f);
    Gas(1.0f);
    mVehicle->slip = 30.0f / 360.0f;
    EXPECT_EQ(Help(7.9f, -1.0f).z, 7.9f);
    // Below 8 m/s the drift is still noticed and its timer set, but the velocity is left alone.
    EXPECT_EQ(mDriver->GetDriftForceTimer(), 2.0f);
}

TEST_F(DriftHelp, SpeedControlAndExtraThrottle) {
    const float dT = 1.0f / 60.0f;
    Gas(1.0f);
    mVehicle->slip = 30.0f / 360.0f;
    mVehicle->maxLevel = 10;
    // Equal to the highest level, so the speed control works at full strength.
    mChassis->speedControl = 10;
    // The same car with the ideal speed 5 m/s below and 5 m/s above it: only
    // the speed control differs (accelerating at 2 m/s^2: -2 - 3).
    const float v0 = 30.0f;
    // The ideal speed is the gate speed times 1.2, so dividing by it puts the ideal at 25 m/s for
    // a car doing 30.
    Gates(10, 0.0f, (v0 - 5.0f) / 1.2f);
    const float over = Help(v0, 2.0f).z;
    Gates(10, 0.0f, (v0 + 5.0f) / 1.2f);
    const float under = Help(v0, 2.0f).z;
    // Subtracting the two runs removes everything else the help does. What remains is -5 m/s^2
    // over one step, about -0.083 m/s.
    EXPECT_NEAR(over - under, -5.0f * dT, 1e-4f);
    // Half the level: -2 - 1.5.
    mChassis->speedControl = 5;
    Gates(10, 0.0f, (v0 - 5.0f) / 1.2f);
    // Only the second part scales with the level, 3 going to 1.5, while the 2 that cancels the
    // acceleration stays whole.
    EXPECT_NEAR(Help(v0, 2.0f).z - under, -3.5f * dT, 1e-4f);
    // No step, no speed control.
    mChassis->speedControl = 10;
    Gates(10, 0.0f, (v0 - 5.0f) / 1.2f);
    // With a zero step the acceleration cannot be formed from the speed difference; the velocity
    // must stay finite and exactly as it was.
    const UMath::Vector3 still = Help(v0, 2.0f, false, 0.0f);
    EXPECT_TRUE(std::isfinite(still.z));
    EXPECT_EQ(still.z, v0);

    // Slowing in the drift without speed control: the table's entry by
    // 20 mph steps, the last for anything faster.
    mChassis->speedControl = 0;
    Gates(10, 0.0f, 100.0f);
    // 2.23698997 converts metres per second to miles per hour; 70 mph is about 31.3 m/s.
    const float mph70 = 70.0f / 2.23698997f, mph100 = 100.0f / 2.23698997f;
    auto extra = [&](float v) {
        // Both runs get the same help apart from the extra throttle, so their difference over dT
        // is the table entry itself.
        const float with = Help(v, -1.0f).z;
        const float without = Help(v, 1.0f).z; // accelerating: nothing extra
        return (with - without) / dT;
    };
    // 70 / 20 gives index 3, the entry 4. 100 / 20 would be index 5, past the end, and takes the
    // last entry too; 50 / 20 gives index 2, the entry 3.
    EXPECT_NEAR(extra(mph70), 4.0f, 1e-2f);
    EXPECT_NEAR(extra(mph100), 4.0f, 1e-2f);
    EXPECT_NEAR(extra(50.0f / 2.23698997f), 3.0f, 1e-2f);
}

TEST_F(DriftHelp, AnEmptyExtraThrottleTableAddsNothing) {
    Gates(10, 0.0f, 100.0f);
    Gas(1.0f);
    mVehicle->slip = 30.0f / 360.0f;
    mVehicle->speed = 30.0f;
    // Does what Help does, but with attributes of the caller's choice.
    auto run = [&](const Attrib::Gen::vehicle &attributes, float a) {
        mBodyPtr->mVelocity = UMath::Vector3(0.0f, 0.0f, 30.0f);
        mDriver->DriftHelp(attributes, false, 30.0f - a / 60.0f, 1.0f / 60.0f);
        return mBodyPtr->mVelocity.z;
    };
    // Attributes without a collection behind them have no entries in the table.
    const Attrib::Gen::vehicle none(static_cast<const Attrib::Collection *>(nullptr));
    EXPECT_EQ(none.Num_DRIFT_EXTRA_THROTTLE_VELOCITY(), 0u);
    // Slowing and accelerating must end at the same velocity, since the only difference between
    // them would come from the table.
    EXPECT_EQ(run(none, -1.0f), run(none, 1.0f));
}

TEST_F(DriftHelp, TheYawTorqueNeedsCounterSteerAndMoreThanFortyDegrees) {
    Gates(10, 0.0f, 30.0f);
    Gas(1.0f);
    // The torque appears only with counter-steer, a slip beyond 40 degrees (40 itself is not
    // enough) and a spin opposite in sign to the slip. Its sign follows the slip: 50 gives 3000,
    // -50 gives -3000.
    struct Row {
        float slipDegrees, spin;
        bool counter;
        float torque;
    } rows[] = {
        {50.0f, -0.5f, true, 3000.0f},  {50.0f, -0.5f, false, 0.0f}, {40.0f, -0.5f, true, 0.0f},
        {-50.0f, 0.5f, true, -3000.0f}, {50.0f, 0.5f, true, 0.0f},
    };
    for (const Row &r : rows) {
        mVehicle->slip = r.slipDegrees / 360.0f;
        // Written for each row because Help does not reset the spin; the torque it does clear, so
        // rows cannot add up.
        mBodyPtr->mSpin = UMath::Vector3(0.0f, r.spin, 0.0f);
        Help(20.0f, 1.0f, r.counter);
        EXPECT_FLOAT_EQ(mBodyPtr->mTorque.y, r.torque) << r.slipDegrees << " " << r.counter;
    }
}

} // namespace
