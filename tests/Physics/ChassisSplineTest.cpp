// The spline chassis of cinematic cars on the flat ground fixture: how it
// follows the cinematic's placements, limits the tilt, animates pitch and
// shake, and hands its locks and burnout to the controls and wheels.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ChassisSupport.hpp"
#include "Interfaces/Simables/INISCar.hpp"
#include "Physics/behaviors/ChassisSpline.hpp"
#include "generated/Events/ENISBrakelock.hpp"
#include "generated/Events/ENISBurnout.hpp"
#include "generated/Events/ENISCarFullyAnimated.hpp"
#include "generated/Events/ENISCarPitch.hpp"
#include "generated/Events/ENISConstraint.hpp"
#include "generated/Events/ENISSteering.hpp"

namespace ChassisTest {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDeg = kPi / 180.0f;

// The vehicle places the car where it is asked.
class PlacingVehicle : public CarVehicle {
public:
    using CarVehicle::CarVehicle;
    // Only records the request and reports success; the body is not moved. The count tells a test
    // whether the chassis went through the vehicle or moved the body itself.
    bool SetVehicleOnGround(const UMath::Vector3 &p, const UMath::Vector3 &, bool) override {
        placedAt = p;
        ++placed;
        return true;
    }
    UMath::Vector3 placedAt{0, 0, 0};
    int placed = 0;
};

// Controls that keep what the chassis writes back.
class WrittenControls : public Controls {
public:
    using Controls::Controls;
    // Stores into the same field that tests preset, so a value written by the chassis replaces the
    // preset and can be read straight back.
    void SetControlBrake(float b) override { brake = b; }
    void SetControlHandBrake(float h) override { hand = h; }
};

// A cinematic car: the fixture's car with the spline chassis.
struct SplineCar {
    // The vehicle, the controls and the body all exist before the chassis is loaded, so it is
    // constructed with everything in place. The casts rely on the behaviour names passed here.
    SplineCar() : thing(new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")), 0)) {
        vehicle = std::make_unique<PlacingVehicle>(thing, log, thing);
        controls = std::make_unique<WrittenControls>(thing);
        thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("FlatBody"), Sim::Param());
        body = static_cast<FlatBody *>(thing->Find<IRigidBody>());
        body->mPosition = UMath::Vector3(0.0f, 0.6f, 0.0f);
        chassis = static_cast<ChassisSpline *>(thing->LoadBehavior(
            UCrc32(BEHAVIOR_MECHANIC_SUSPENSION), UCrc32("ChassisSpline"), SuspensionParams()));
    }
    // The behaviours are released while the controls and the vehicle still exist; those two go
    // next, and the thing they were built on goes last.
    ~SplineCar() {
        thing->ReleaseBehaviors();
        controls.reset();
        vehicle.reset();
        thing->Kill();
    }

    static constexpr float kDt = 1.0f / 60.0f;
    Fakes::Log log;
    // A plain pointer, ended by Kill in the destructor and not by a delete.
    Thing *thing;
    std::unique_ptr<PlacingVehicle> vehicle;
    std::unique_ptr<WrittenControls> controls;
    FlatBody *body = nullptr;
    ChassisSpline *chassis = nullptr;
};

// A placement at the point facing the heading (radians, as the chassis
// measures it: atan2(z, -x) of the forward row).
UMath::Matrix4 Placement(float x, float z, float heading) {
    // Heading 0 faces -x and heading 90 degrees faces +z, which gives the identity rotation. The
    // car is level, and its height is always 0.
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    const float fx = -std::cos(heading), fz = std::sin(heading);
    m.v2 = UMath::Vector4(fx, 0.0f, fz, 0.0f);
    m.v0 = UMath::Vector4(fz, 0.0f, -fx, 0.0f); // up x forward
    m.v3 = UMath::Vector4(x, 0.0f, z, 1.0f);
    return m;
}

float AngleBetween(const UMath::Vector4 &a, const UMath::Vector4 &b) {
    const float d = a.x * b.x + a.y * b.y + a.z * b.z;
    // Rounding can push the product of two equal unit rows slightly above 1, where acos would
    // return NaN.
    return std::acos(d > 1.0f ? 1.0f : d);
}

using SplineFixture = ChassisFixture;

TEST_F(SplineFixture, IsTheCarsCinematicControl) {
    SplineCar car;
    ASSERT_NE(car.chassis, nullptr);
    // The cast is needed because the interface is a base of the chassis; the comparison is between
    // pointers of the same type.
    EXPECT_EQ(car.thing->Find<INISCarControl>(), static_cast<INISCarControl *>(car.chassis));
    // Steering is kept in turns, so 0.125 is 45 degrees, whereas the constraint is in degrees.
    EXPECT_EQ(car.chassis->GetMaxSteering(), 0.125f);
    EXPECT_EQ(car.chassis->GetConstraintAngle(), 60.0f);
    EXPECT_EQ(gNIS_AeroDynamics, 1.0f);
}

// Speed and turn rate come from the difference between two placements, so each check places the
// car twice and reads the result of the second.
TEST_F(SplineFixture, FollowsThePlacementsSpeedAndTurnRate) {
    SplineCar car;
    car.body->mVelocity = UMath::Vector3(3.0f, -1.25f, 4.0f);
    car.chassis->SetNISPosition(Placement(0.0f, 0.0f, 0.0f), false, SplineCar::kDt);
    car.chassis->SetNISPosition(Placement(1.0f, 0.0f, 0.0f), false, SplineCar::kDt);
    // One unit along x in 1/60 s is a speed of 60, which replaces the 3 the body had.
    EXPECT_NEAR(car.body->mVelocity.x, 60.0f, 1e-3f);
    EXPECT_EQ(car.body->mVelocity.y, -1.25f) << "the body keeps its own fall";
    EXPECT_NEAR(car.body->mVelocity.z, 0.0f, 1e-4f);
    EXPECT_EQ(car.body->mPosition.x, 1.0f);
    EXPECT_EQ(car.body->mPosition.y, 0.6f) << "the body keeps its own height";

    struct Case {
        // The first two cases cross the seam at 180 degrees: from 179 to -179 is a turn of +2, not
        // -358. In 1/60 s that is 120 degrees, or about 2.09 radians, per second.
        float from, to, rate; // degrees
    } cases[] = {{179.0f, -179.0f, 2.0f}, {-179.0f, 179.0f, -2.0f}, {10.0f, 20.0f, 10.0f}};
    for (const Case &c : cases) {
        car.chassis->SetNISPosition(Placement(0.0f, 0.0f, c.from * kDeg), false, SplineCar::kDt);
        car.chassis->SetNISPosition(Placement(0.0f, 0.0f, c.to * kDeg), false, SplineCar::kDt);
        EXPECT_NEAR(car.body->mSpin.y, c.rate * kDeg / SplineCar::kDt, 1e-2f) << c.from << " to " << c.to;
    }
    // No time step: no speed.
    car.chassis->SetNISPosition(Placement(5.0f, 0.0f, 0.0f), false, 0.0f);
    EXPECT_EQ(car.body->mVelocity.x, 0.0f);
    EXPECT_EQ(car.body->mSpin.y, 0.0f);
}

TEST_F(SplineFixture, TheHeadingIsTheCinematics) {
    SplineCar car;
    const UMath::Matrix4 m = Placement(0.0f, 0.0f, 30.0f * kDeg);
    car.chassis->SetNISPosition(m, false, SplineCar::kDt);
    // The forward rows agree to within a thousandth of a radian, and the body stays upright
    // because the placement has no tilt.
    EXPECT_NEAR(AngleBetween(car.body->mMatrix.v2, m.v2), 0.0f, 1e-3f);
    EXPECT_NEAR(car.body->mMatrix.v1.y, 1.0f, 1e-5f);
}

TEST_F(SplineFixture, TiltStaysWithinHalfTheConstraint) {
    struct Case {
        bool aboutX;
        // The expected value is the angle left between the body's up and the cinematic's. At a
        // constraint of 60, an offset of 20 is left whole and one of 40 is cut to 30. A constraint
        // of 100 is first clamped to 80, which gives 40, and 0 makes the body follow exactly.
        float constraint, offset, expected; // degrees
    } cases[] = {{true, 60.0f, 40.0f, 30.0f}, {false, 60.0f, 40.0f, 30.0f},  {true, 60.0f, -40.0f, 30.0f},
                 {true, 60.0f, 20.0f, 20.0f}, {false, 100.0f, 50.0f, 40.0f}, {true, 0.0f, 10.0f, 0.0f}};
    for (const Case &c : cases) {
        // A new car for each case, so each one starts upright and without an earlier placement.
        SplineCar car;
        car.chassis->SetConstraintAngle(c.constraint);
        UMath::Matrix4 m = UMath::Matrix4::kIdentity;
        if (c.aboutX)
            UMath::MultXRot(m, c.offset / 360.0f, m);
        else
            UMath::MultZRot(m, c.offset / 360.0f, m);
        m.v3 = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        car.chassis->SetNISPosition(m, false, SplineCar::kDt);
        EXPECT_NEAR(AngleBetween(car.body->mMatrix.v1, m.v1) / kDeg, c.expected, 0.05f)
            << (c.aboutX ? "x " : "z ") << c.constraint << " " << c.offset;
    }
}

TEST_F(SplineFixture, PitchRisesToHalfItsParameterAndEnds) {
    SplineCar car;
    // The time step passed to SetNISPosition also drives the animation, so four steps of 0.5 cover
    // its length of 2 and give a quarter, a half, a quarter and nothing of the parameter.
    car.chassis->SetAnimPitch(0.3f, 2.0f);
    // A dip of 0.3 m over a quarter of the 4.4 m body.
    const float peak = std::atan2(0.3f, 1.1f) / kPi;
    const UMath::Matrix4 m = Placement(0.0f, 0.0f, 0.0f);
    car.chassis->SetNISPosition(m, false, 0.5f);
    EXPECT_NEAR(car.chassis->GetAnimPitch(), peak * 0.25f, 1e-3f);
    car.chassis->SetNISPosition(m, false, 0.5f);
    EXPECT_NEAR(car.chassis->GetAnimPitch(), peak * 0.5f, 1e-3f) << "half the parameter at the middle";
    car.chassis->SetNISPosition(m, false, 0.5f);
    EXPECT_NEAR(car.chassis->GetAnimPitch(), peak * 0.25f, 1e-3f);
    car.chassis->SetNISPosition(m, false, 0.5f);
    EXPECT_EQ(car.chassis->GetAnimPitch(), 0.0f) << "ended at its length";

    // A negative depth only changes the sign. One step of 0.5 reaches the middle of the length of
    // 1, where the roll is largest.
    car.chassis->SetAnimRoll(-0.2f, 1.0f);
    car.chassis->SetNISPosition(m, false, 0.5f);
    EXPECT_NEAR(car.chassis->GetAnimRoll(), -std::atan2(0.2f, 0.45f) / kPi * 0.5f, 1e-3f);
}

TEST_F(SplineFixture, ShakeRampsInAndOutOverItsRampCycles) {
    SplineCar car;
    // Cycles last 0.1 within a length of 1, so there are ten. The ramp of 0.25 is two and a half
    // cycles, and the table below shows it taking three whole ones.
    car.chassis->SetAnimShake(0.2f, 0.1f, 0.25f, 1.0f);
    const float amplitude = std::atan2(0.2f, 0.45f) / kPi;
    const UMath::Matrix4 m = Placement(0.0f, 0.0f, 0.0f);
    // At the start of each cycle: three cycles in, three out.
    const float envelope[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f,        1.0f,
                              1.0f, 1.0f,        1.0f,        2.0f / 3.0f, 1.0f / 3.0f};
    float t = 0.0f;
    for (int n = 0; n < 10; ++n) {
        // Sampled just after each cycle begins, where the shake is at its peak, so the value shows
        // the envelope alone. The small shift keeps rounding from placing a sample in the cycle
        // before.
        const float at = n * 0.1f + 0.001f;
        // The chassis takes a step and not a time, so the previous sample time is subtracted:
        // 0.001 first, then 0.1 each time.
        car.chassis->SetNISPosition(m, false, at - t);
        t = at;
        EXPECT_NEAR(car.chassis->GetAnimShake(), amplitude * envelope[n], 2e-3f) << "cycle " << n;
    }
    // The total is now 1.101, past the length of 1, so the shake has ended and is exactly zero.
    car.chassis->SetNISPosition(m, false, 0.2f);
    EXPECT_EQ(car.chassis->GetAnimShake(), 0.0f);
}

TEST_F(SplineFixture, LocksAndBurnoutReachTheControlsAndWheels) {
    // Both locks together press the foot brake, and the rear lock alone pulls the hand brake. The
    // front lock alone presses neither and shows only in the wheels' traction. A burnout raises
    // the gas from 0.5 to full.
    struct Case {
        bool front, rear;
        float burnout, gas, brake, hand;
    } cases[] = {{true, true, 0.0f, 0.5f, 1.0f, 0.0f},
                 {false, true, 0.0f, 0.5f, 0.0f, 1.0f},
                 {true, false, 4.0f, 1.0f, 0.0f, 0.0f},
                 {false, false, 0.0f, 0.5f, 0.0f, 0.0f}};
    for (const Case &c : cases) {
        SplineCar car;
        car.chassis->Reset();
        // Preset to a value that no case expects, so a zero found later must have been written by
        // the chassis.
        car.controls->brake = car.controls->hand = 0.5f;
        car.chassis->SetBrakeLock(c.front, c.rear);
        car.chassis->SetBurnout(c.burnout);
        car.chassis->OnTaskSimulate(SplineCar::kDt);
        EXPECT_EQ(car.controls->gas, c.gas);
        EXPECT_EQ(car.controls->brake, c.brake);
        EXPECT_EQ(car.controls->hand, c.hand);
        for (unsigned int w = 0; w < 4; ++w) {
            const bool locked = w < 2 ? c.front : c.rear;
            EXPECT_EQ(car.chassis->GetWheelTraction(w), locked ? 0.0f : 1.0f) << w;
            // Rear drive: only the rear wheels spin up.
            EXPECT_EQ(car.chassis->GetTire(w).mBurnout, w >= 2 ? c.burnout : 0.0f) << w;
        }
    }
}

TEST_F(SplineFixture, HoldsTheBodyOnItsSpringsWithoutPushingIt) {
    SplineCar car;
    car.chassis->Reset();
    car.body->mVelocity = UMath::Vector3(0.0f, 0.0f, 10.0f);
    // Without the cinematic's aerodynamics.
    const float aero = gNIS_AeroDynamics;
    // This is a global shared by all spline cars. It is put back right after the tick, before any
    // check, so other tests still find it at 1.
    gNIS_AeroDynamics = 0.0f;
    car.chassis->OnTaskSimulate(SplineCar::kDt);
    gNIS_AeroDynamics = aero;
    EXPECT_EQ(car.chassis->GetNumWheelsOnGround(), 4);
    EXPECT_GT(car.body->mForce.y, 0.0f);
    EXPECT_EQ(car.body->mForce.x, 0.0f);
    EXPECT_NEAR(car.body->mForce.z, 0.0f, 1e-3f) << "only lift, pitch and roll reach the body";
    // The wheel turns at road speed over radius, so it rolls along with the body although the
    // chassis does not push the body forward.
    EXPECT_NEAR(car.chassis->GetWheelAngularVelocity(0), 10.0f / car.chassis->GetWheelRadius(0), 0.05f);
}

TEST_F(SplineFixture, PlacingOnTheRoadAndExactControl) {
    SplineCar car;
    car.chassis->SetBurnout(3.0f);
    car.chassis->SetConstraintAngle(10.0f);
    // With the second argument true the vehicle does the placing, and the burnout and constraint
    // set above return to their defaults.
    EXPECT_TRUE(car.chassis->SetNISPosition(Placement(4.0f, 5.0f, 0.0f), true, SplineCar::kDt));
    EXPECT_EQ(car.vehicle->placed, 1);
    EXPECT_EQ(car.vehicle->placedAt.z, 5.0f);
    EXPECT_EQ(car.chassis->GetBurnout(), 0.0f) << "placing restores the controls";
    EXPECT_EQ(car.chassis->GetConstraintAngle(), 60.0f);

    // In this mode the placement is taken whole, height included, and the fall speed of 2 is
    // wiped. Without it the body keeps both, as the speed test above checks.
    car.chassis->FullAnimationControl(1);
    EXPECT_TRUE(car.chassis->IsUnderFullAnimationControl());
    car.body->mVelocity = UMath::Vector3(1.0f, 2.0f, 3.0f);
    UMath::Matrix4 m = Placement(7.0f, 8.0f, 1.0f);
    m.v3.y = 9.0f;
    EXPECT_TRUE(car.chassis->SetNISPosition(m, false, SplineCar::kDt));
    EXPECT_EQ(car.body->mPosition.y, 9.0f);
    EXPECT_EQ(car.body->mVelocity.y, 0.0f);

    // Mode 2 sends the next placement through the vehicle even though the argument is false, then
    // drops back to 0.
    car.chassis->FullAnimationControl(2);
    car.chassis->SetNISPosition(m, false, SplineCar::kDt);
    EXPECT_EQ(car.vehicle->placed, 2);
    EXPECT_EQ(car.chassis->GetFullAnimationControl(), 0) << "a one-shot request";
}

TEST_F(SplineFixture, TheCinematicEventsReachIt) {
    using Fakes::FireAndRun;
    using Fakes::StaticBlob;
    SplineCar car;
    // Addresses the events to this thing's handle, so they reach this car's chassis.
    const EventSys::DynamicData d = Fakes::ForSimable(car.thing->GetInstanceHandle());
    FireAndRun(std::move(StaticBlob(ENISConstraint::kEventID).Fl(30)), d);
    EXPECT_EQ(car.chassis->GetConstraintAngle(), 30.0f);
    FireAndRun(std::move(StaticBlob(ENISSteering::kEventID).Fl(30).Fl(0.5f)), d);
    // The event carries degrees and the chassis keeps turns; 30 degrees is about 0.083, below the
    // limit of 0.125, so it is not clamped.
    EXPECT_NEAR(car.chassis->GetNISSteering(), 30.0f / 360.0f, 1e-6f);
    EXPECT_EQ(car.chassis->GetNISSteeringWeight(), 0.5f);
    FireAndRun(std::move(StaticBlob(ENISBurnout::kEventID).Fl(12)), d);
    EXPECT_EQ(car.chassis->GetBurnout(), 12.0f);
    FireAndRun(std::move(StaticBlob(ENISCarFullyAnimated::kEventID).I(1)), d);
    EXPECT_TRUE(car.chassis->IsUnderFullAnimationControl());
    FireAndRun(std::move(StaticBlob(ENISCarPitch::kEventID).Fl(0.3f).Fl(2)), d);
    // Moves the animation on by 1, half of the length of 2 just sent, without placing the car.
    car.chassis->NISCarTweaks(1.0f);
    EXPECT_GT(car.chassis->GetAnimPitch(), 0.0f);
    FireAndRun(std::move(StaticBlob(ENISBrakelock::kEventID).U(1).U(1)), d);
    // The lock reaches the controls and wheels only when the chassis is ticked, not when the event
    // arrives.
    car.chassis->OnTaskSimulate(SplineCar::kDt);
    EXPECT_EQ(car.controls->brake, 1.0f);
    EXPECT_EQ(car.chassis->GetWheelTraction(0), 0.0f);
}

// The constraint is held between 0 and 80 degrees. Steering is cut to the maximum of 0.125 turns
// and its weight to 1, each on its own.
TEST_F(SplineFixture, ClampsItsControls) {
    SplineCar car;
    car.chassis->SetConstraintAngle(95.0f);
    EXPECT_EQ(car.chassis->GetConstraintAngle(), 80.0f);
    car.chassis->SetConstraintAngle(-5.0f);
    EXPECT_EQ(car.chassis->GetConstraintAngle(), 0.0f);
    car.chassis->SetSteering(0.5f, 2.0f);
    EXPECT_EQ(car.chassis->GetNISSteering(), 0.125f);
    EXPECT_EQ(car.chassis->GetNISSteeringWeight(), 1.0f);
}

} // namespace
} // namespace ChassisTest
