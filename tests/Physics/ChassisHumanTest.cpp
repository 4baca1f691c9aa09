// The player chassis on the flat fixture ground: its wheel and handling
// queries, reset, the tick's brake rules, the hold, tripping, the forced
// compression, and cars with missing data driving on.

#include <cmath>

#include "ChassisSupport.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/Simables/IDamagePhysics.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/SteeringHuman.hpp"
#include "Physics/behaviors/ChassisHuman.hpp"

namespace {

using namespace ChassisTest;

// The human driver's answers the chassis reads.
class Human : public IHumanAI {
public:
    // The base constructor ties this object to the thing it is given, so it must be released
    // before that thing goes; ~HumanCar sees to the order.
    explicit Human(UCOM::Object *o) : IHumanAI(o) {}
    bool GetAiControl() const override { return false; }
};

// A fixture car whose suspension is swapped for the player chassis. The thing owns the loaded
// behaviours, while this struct owns the driver object, and the tests reach body, controls and
// vehicle through the Car base.
struct HumanCar : Car {
    // The suspension behaviour left by the base constructor is released first, and the pointer to
    // it is cleared so that nothing follows it afterwards. The driver object and the DRIVER_HUMAN
    // setting both come before LoadBehavior, so they are in place while ChassisHuman is
    // constructed.
    explicit HumanCar(bool withHuman = true) : Car(true, UMath::Vector3(0.0f, 0.65f, 0.0f)) {
        thing->ReleaseBehavior(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION));
        chassis = nullptr;
        if (withHuman)
            human = std::make_unique<Human>(thing);
        vehicle->driver = DRIVER_HUMAN;
        human_ = static_cast<ChassisHuman *>(thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION),
                                                                 UCrc32("ChassisHuman"), SuspensionParams()));
    }
    // The behaviours go first, so the chassis is released while the driver object still exists.
    // Left to the implicit order, human would be destroyed before the Car base got a chance to
    // release anything.
    ~HumanCar() {
        thing->ReleaseBehaviors();
        human.reset();
    }
    // The chassis runs before the body is integrated, so the forces of a tick move the body in
    // that same tick. Tests that must look at the state between the two steps call them by hand
    // instead.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            human_->OnTaskSimulate(kDt);
            body->Integrate(kDt);
        }
    }
    // Lets the springs find their rest over 180 ticks, then removes what motion is left. The
    // settled height and wheel state are kept, so a test that sets a velocity next starts from
    // exactly that velocity.
    void Settle() {
        human_->Reset();
        Tick(180);
        body->mVelocity = UMath::Vector3(0, 0, 0);
        body->mSpin = UMath::Vector3(0, 0, 0);
    }
    // Samples position, velocity, the load on wheel 0 and the slip of wheel 2. Both NaN and
    // infinity fail; orientation and spin are not looked at.
    bool Finite() const {
        const UMath::Vector3 &p = body->mPosition, &v = body->mVelocity;
        for (float x : {p.x, p.y, p.z, v.x, v.y, v.z, human_->GetWheelLoad(0), human_->GetWheelSlip(2)})
            if (!std::isfinite(x))
                return false;
        return true;
    }
    std::unique_ptr<Human> human;
    // Not owned: the pointer is valid until ReleaseBehaviors runs in the destructor.
    ChassisHuman *human_ = nullptr;
};

// The sample coupe's tyres and steering.
inline std::string PlayerCar() {
    // Each line is an attribute name followed by its values. The last line ends in a newline too,
    // which lets BrokenPlayerCar append further lines directly.
    return "Kmu 0.124 0.124\nKa 0.05 0.05\nFzt 1000 1100\nCSvsFZ 17 17\nC1 1 1\nC2 0.34 0.34\nC3 0.57 0.57\n"
           "C4 0.32 0.32\nA0 1068 1068\nA1 11.3 11.3\nA2 2442 2442\nTw 8 9\nTp 30 30\nEBRAKE 800\n"
           "THROTTLE_CONTROL_CURVE 0 1 0 1 2 0 1 0 1 0 0\nTORQUE_SLIP_SLOPE0 0.3\n"
           "STEERING 1 1 0.9\nSTEERING_RANGE 1 0.7 0.5\nSTEERING_SPEED 1 1 1\n"
           "OUT_OF_GRIP_ANGLE 20\nBACK_IN_GRIP_ANGLE 8\nSLIP_TO_GRIP_TIME 0.3\nSLIP_TO_GRIP_STRENGTH 0.02\n";
}

class PlayerChassis : public ChassisFixture {
protected:
    std::string VaultChanges() const override { return PlayerCar(); }
    // Ties the name that HumanCar passes to LoadBehavior to the function that constructs the
    // chassis.
    Behavior::Prototype mHuman{UCrc32("ChassisHuman"), &ChassisHuman::Construct};
};

TEST_F(PlayerChassis, QueriesAndAids) {
    HumanCar car;
    ASSERT_NE(car.human_, nullptr);
    ChassisHuman &c = *car.human_;
    car.Settle();
    // Wheels 2 and 3 are the rear pair and never receive a steering angle here.
    EXPECT_EQ(c.GetWheelSteer(2), 0.0f);
    EXPECT_EQ(c.GetWheelSteer(3), 0.0f);
    // Levels above the top are clamped, so 9 reads back as 4, while 1 is in range and is stored as
    // given.
    c.SetStabilityManagementLevel(9);
    EXPECT_EQ(c.GetStabilityManagementLevel(), 4);
    c.SetStabilityManagementLevel(1);
    EXPECT_EQ(c.GetStabilityManagementLevel(), 1);
    // Matching a road speed sets each wheel to speed over radius, so multiplying by the radius
    // must give 20 back. A wheel that rolls at road speed has no slip, and its brake is cleared as
    // well.
    c.MatchSpeed(20.0f);
    for (unsigned int w = 0; w < 4; ++w) {
        EXPECT_NEAR(c.GetWheelAngularVelocity(static_cast<int>(w)) * c.GetWheelRadius(w), 20.0f, 1e-4f);
        EXPECT_EQ(c.GetWheelSlip(w), 0.0f);
        EXPECT_EQ(c.GetTireState(w).brake, 0.0f);
    }
    // On its wheels, however it is tilted, the car needs no reset.
    EXPECT_TRUE(c.IsWheelOnGround(0));
    car.body->mMatrix = UMath::Matrix4::kIdentity;
    // Only the up row is flipped; the other rows stay those of the identity. No tick follows, so
    // the wheels still count as grounded from Settle, and that contact decides the answer.
    car.body->mMatrix.v1 = UMath::Vector4(0.0f, -1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(c.IsStaticResetCondition());
}

TEST_F(PlayerChassis, ResetPutsAWheelJustAboveTheRoadOnTheGround) {
    HumanCar car;
    // The wheel points hang 2 cm above the road, less than the ride height.
    car.body->mPosition = UMath::Vector3(0.0f, 0.5f + 0.2f, 0.0f);
    // No tick is run, so the compression of 0.01 and the ground contact come from Reset alone.
    car.human_->Reset();
    for (unsigned int w = 0; w < 4; ++w) {
        EXPECT_FLOAT_EQ(car.human_->GetCompression(w), 0.01f) << w;
        EXPECT_TRUE(car.human_->IsWheelOnGround(w));
    }
    EXPECT_EQ(car.human_->GetNumWheelsOnGround(), 4);
}

// Simulation and integration are called separately because the hold has to be seen right after the
// chassis tick, before the body is integrated again.
TEST_F(PlayerChassis, HeldBrakeOnLevelGroundHoldsTheCarStill) {
    HumanCar car;
    car.Settle();
    car.controls->brake = 1.0f;
    car.body->mVelocity = UMath::Vector3(0.0f, 0.0f, 0.3f);
    int held = 0;
    for (int i = 0; i < 60; ++i) {
        car.human_->OnTaskSimulate(Car::kDt);
        // The hold zeroes the body's velocity and the wheels' spin within the tick.
        if (UVector3(car.body->mVelocity).Magnitude() == 0.0f) {
            // The hold need not act on every tick; the test asks only that it acts at least once
            // in the 60.
            ++held;
            EXPECT_EQ(car.human_->GetWheelAngularVelocity(2), 0.0f);
        }
        car.body->Integrate(Car::kDt);
        // The car starts at 0.3, so this bound lets the brake and springs add less than 0.05 in
        // any direction.
        EXPECT_LT(UVector3(car.body->mVelocity).Magnitude(), 0.35f) << i;
    }
    EXPECT_GT(held, 0);
    // Off the brake it rolls on.
    car.controls->brake = 0.0f;
    // The earlier ticks may have stopped the car, so the speed is given again. One tick without
    // the brake must leave more than 0.25 of the 0.3.
    car.body->mVelocity = UMath::Vector3(0.0f, 0.0f, 0.3f);
    car.human_->OnTaskSimulate(Car::kDt);
    EXPECT_GT(car.body->mVelocity.z, 0.25f);
    EXPECT_TRUE(car.Finite());
}

TEST_F(PlayerChassis, BrakeStandAndHandBrakeTurn) {
    HumanCar car;
    car.Settle();
    // Both axles are driven with the fixture gearbox's split of 0.25.
    car.controls->gas = 0.9f;
    car.controls->brake = 0.6f;
    // The speed is 5 times 0.44703, about 2.24. The expected tyre brake is that 5 times 0.05,
    // which is 0.25, in place of the 0.6 the driver is pressing.
    car.body->mVelocity = UMath::Vector3(0.0f, 0.0f, 5.0f * 0.44703f);
    car.human_->OnTaskSimulate(Car::kDt);
    for (unsigned int w = 0; w < 4; ++w)
        EXPECT_NEAR(car.human_->GetTireState(w).brake, 5.0f * 0.05f, 0.01f) << w;
    car.controls->gas = 0.5f;
    // With the gas down from 0.9 to 0.5 the brake stand rule no longer applies, and the tyre gets
    // the driver's 0.6 unchanged.
    car.human_->OnTaskSimulate(Car::kDt);
    EXPECT_FLOAT_EQ(car.human_->GetTireState(0).brake, 0.6f);

    car.controls->gas = car.controls->brake = 0.0f;
    car.controls->hand = 0.5f;
    // The same slide is tried to both sides, since the hand brake rule depends on its direction.
    for (float sign : {1.0f, -1.0f}) {
        const float z = 30.0f * 0.44703f;
        // The sideways part is forward speed times the tangent of 0.06 of a full turn, or 21.6
        // degrees. With z about 13.4, x is about 5.3.
        car.body->mVelocity = UMath::Vector3(sign * z * std::tan(0.06f * 6.2831855f), 0.0f, z);
        car.human_->OnTaskSimulate(Car::kDt);
        // Half a hand brake becomes a full one on the rear wheel when the car slides towards +x,
        // and stays at 0.5 when it slides towards -x. The front wheel gets none either way.
        EXPECT_FLOAT_EQ(car.human_->GetTireState(2).eBrake, sign > 0.0f ? 1.0f : 0.5f) << sign;
        EXPECT_EQ(car.human_->GetTireState(0).eBrake, 0.0f);
    }
}

// Holds the car in a steady slide by hand and waits for the extra tumbling ride height to appear,
// which is the sign that the car has tripped.
TEST_F(PlayerChassis, SidewaysSlideTripsAfterASecondInRacingNeverInDrift) {
    struct Case {
        DriverStyle style;
        bool override_;
        bool trips;
    } cases[] = {{STYLE_RACING, false, true}, {STYLE_DRIFT, false, false}, {STYLE_DRIFT, true, true}};
    for (const Case &c : cases) {
        // A new car for each case, so that slide time gathered in one case cannot carry over into
        // the next.
        HumanCar car;
        car.Settle();
        car.vehicle->style = c.style;
        car.human_->SetAICatchOverride(c.override_);
        bool tripped = false;
        int ticks = 0;
        // The counter is raised before the condition is tested, so after a trip it includes the
        // tick that tripped. A car that does not trip leaves the loop at 90.
        for (; ticks < 90 && !tripped; ++ticks) {
            car.body->mPosition.y = 0.65f;
            // Speed 10 at 60 degrees from straight ahead. Height, velocity and spin are all
            // written again on each tick and the body is not integrated, so tyre forces cannot end
            // the slide early.
            car.body->mVelocity = UMath::Vector3(8.660254f, 0.0f, 5.0f);
            car.body->mSpin = UMath::Vector3(0, 0, 0);
            car.human_->OnTaskSimulate(Car::kDt);
            tripped = car.human_->GetTumblingExtraRide() > 0.0f;
        }
        EXPECT_EQ(tripped, c.trips) << c.style << " " << c.override_;
        // The delay is checked for racing only. With the catch override the test asks for a trip
        // within the 90 ticks, but not how soon.
        if (c.trips && !c.override_) {
            EXPECT_GE(ticks, 59);
        }
    }
}

TEST_F(PlayerChassis, ForcedCompressionOutsideDragRacesLastsOneTick) {
    HumanCar car;
    car.Settle();
    // The vehicle's style is left as the fixture made it, not set to drag, so the flag must be
    // gone after a single tick.
    car.human_->ForceCompression(0, 0.05f);
    EXPECT_TRUE(car.human_->IsForcedCompression());
    car.Tick();
    EXPECT_FALSE(car.human_->IsForcedCompression());
}

class BrokenPlayerCar : public PlayerChassis, public ::testing::WithParamInterface<const char *> {
protected:
    // The parameter follows the complete sample car, so its lines come after the full entries for
    // the same attributes.
    std::string VaultChanges() const override { return PlayerCar() + GetParam(); }
};

TEST_P(BrokenPlayerCar, DrivesWithFiniteState) {
    // The parameter also serves as a switch: the text "noai" in it builds the car without the
    // driver object, though the vehicle still reports DRIVER_HUMAN.
    HumanCar car(std::string(GetParam()).find("noai") == std::string::npos);
    car.Settle();
    car.box->torque = 600.0f;
    car.controls->gas = 1.0f;
    car.controls->steer = 0.5f;
    for (int i = 0; i < 600; ++i) {
        // Halfway through, full throttle with half steering changes at once to full brake with
        // full opposite steering, so both the driven and the braked paths run at speed.
        if (i == 300) {
            car.controls->gas = 0.0f;
            car.controls->brake = 1.0f;
            car.controls->steer = -1.0f;
        }
        car.Tick();
        // Checked after every tick, and fatal, so the message names the first tick that went
        // wrong.
        ASSERT_TRUE(car.Finite()) << "tick " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cars, BrokenPlayerCar,
                         ::testing::Values("Mu0\n", "STEERING_RANGE\n", "STEERING\nYAW_SPEED\n",
                                           "TOE\nCAMBER_LEFT_SIDE\n", "# noai\n"));

} // namespace

namespace {

// Engine speeds the test sets, over 1000 ... 7000 rpm.
class Revs : public Fakes::Engine {
public:
    // With the limit of 7000 below this makes a range of 6000, the numbers that WindowCentre uses;
    // the two must be changed together.
    Revs(UCOM::Object *o, Fakes::Log &log) : Fakes::Engine(o, log) { mMinRPM = 1000.0f; }
    Rpm GetMaxRPM() const override { return 7000.0f; }
};

// A vehicle AI with the drive gates of a strip along +x.
class StripAI : public IVehicleAI {
public:
    // Five gates at x = 0, 50, 100, 150 and 200, each reaching 5 to the left and right. The count
    // is set after they are filled in.
    explicit StripAI(UCOM::Object *o) : IVehicleAI(o) {
        for (int i = 0; i < 5; ++i) {
            driveline::road_gate &g = gates.gates[i];
            g.position = driveline::road_gate::vec2(50.0f * static_cast<float>(i), -5.0f);
            g.direction = driveline::road_gate::vec2(0.0f, 1.0f);
            g.left = g.right = 5.0f;
        }
        gates.count = 5;
    }
    void SetDriverStyle(DriverStyle) override {}
    bool GetForceBrakeLightsOn() const override { return false; }
    const driveline::gate_vector<78> *GetGateVector() const override { return &gates; }
    driveline::gate_vector<78> gates;
};

struct StagingCar : HumanCar {
    // The engine is a member, so it is created after the base has loaded the chassis;
    // OnBehaviorChange makes the chassis look for it. The car settles before the staging flags are
    // set, so staging begins from rest with no boost gathered.
    StagingCar() : engine(thing, log) {
        human_->OnBehaviorChange(UCrc32(BEHAVIOR_MECHANIC_ENGINE));
        Settle();
        vehicle->staging = vehicle->dragStaging = true;
    }
    // The centre of the boost window at the boost now.
    float WindowCentre() const {
        // The window is given as fractions of the rev range, so a centre of 0.5 would be 0.5 *
        // 6000 + 1000 = 4000 rpm. It depends on the boost reached so far, so callers that want to
        // stay inside it ask again before each tick.
        const UMath::Vector3 w = Physics::Info::GetCurrentBoostWindow(
            Attrib::Gen::vehicle(Attrib::StringToKey("car")), human_->GetDragBoost());
        return w.y * 6000.0f + 1000.0f;
    }
    // The revs are written again before each chassis tick, so they are held for the whole stretch.
    void Stage(float rpm, int ticks) {
        for (int i = 0; i < ticks; ++i) {
            engine.mRPM = rpm;
            human_->OnTaskSimulate(kDt);
            body->Integrate(kDt);
        }
    }
    Revs engine;
};

TEST_F(PlayerChassis, StagingRevsInTheWindowGiveFullBoostAfter118Ticks) {
    StagingCar car;
    // One tick per call, so that the window centre is worked out anew as the boost grows. After
    // 117 ticks the boost must still be short of 1, and the next tick must fill it.
    for (int i = 0; i < 117; ++i)
        car.Stage(car.WindowCentre(), 1);
    EXPECT_LT(car.human_->GetDragBoost(), 1.0f);
    car.Stage(car.WindowCentre(), 1);
    EXPECT_FLOAT_EQ(car.human_->GetDragBoost(), 1.0f);
    // Without a road under the car the pose is kept and stays finite.
    for (float x : {car.body->mMatrix.v0.x, car.body->mMatrix.v2.z, car.body->mPosition.x})
        EXPECT_TRUE(std::isfinite(x));
}

TEST_F(PlayerChassis, StagingRevsAboveTheWindowSwingTheAngleToFiveDegrees) {
    StagingCar car;
    // 6900 rpm is just under the limit of 7000 and above the window, so the angle builds up while
    // the boost stays at zero.
    car.Stage(6900.0f, 300);
    EXPECT_NEAR(car.human_->GetDragStagingAngle(), 5.0f, 0.05f);
    EXPECT_EQ(car.human_->GetDragBoost(), 0.0f);
    const float before = car.human_->GetDragStagingAngle();
    car.Stage(car.WindowCentre(), 1);
    // Back in the window, one tick takes away the share 2 * kDt of the angle, so the swing fades
    // in proportion to its size.
    EXPECT_NEAR(car.human_->GetDragStagingAngle(), before - before * 2.0f * Car::kDt, 1e-4f);
}

// The car's AI with a navigator on the fixture's road, running +z under the car.
class RoadStagingAI : public IVehicleAI {
public:
    explicit RoadStagingAI(UCOM::Object *o) : IVehicleAI(o) {
        // The navigator starts at 0.5 on segment 0, at the origin and heading along +z, the same
        // way the car faces.
        nav.InitAtSegment(0, 0.5f, UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 1), true);
    }
    void SetDriverStyle(DriverStyle) override {}
    bool GetForceBrakeLightsOn() const override { return false; }
    WRoadNav *GetDriveToNav() override { return &nav; }
    WRoadNavWithCookies nav;
};

class StagingOnRoad : public PlayerChassis {
protected:
    // Supplies the segment 0 on which RoadStagingAI starts its navigator; the test asserts that
    // the navigator is valid before it relies on it.
    std::string RoadLines() const override {
        return "rprofile 1  1 4 2  1 4 2\nrnode 0 0 -100 0\nrnode 0 0 100 0\nrroad\nrsegment 0 1 road 0\n";
    }
};

TEST_F(StagingOnRoad, StagingSwingsTheCarAboutTheRoadsUpAxis) {
    StagingCar car;
    RoadStagingAI ai(car.thing);
    ASSERT_TRUE(ai.nav.IsValid());
    // The AI is created after the chassis, so the chassis has to be told before it can use the
    // navigator.
    car.human_->OnBehaviorChange(UCrc32(BEHAVIOR_MECHANIC_AI));
    const UMath::Vector4 before = car.body->mMatrix.v2;
    car.Stage(6900.0f, 300);
    const float angle = car.human_->GetDragStagingAngle();
    // Only the size is fixed; the side to which the car swings is left open.
    ASSERT_NEAR(std::fabs(angle), 5.0f, 0.05f);
    // Turned about the vertical: the forward row swings in the plane of the road.
    const UMath::Vector4 &f = car.body->mMatrix.v2;
    // At 5 degrees the sine is about 0.087, so the x part of the forward row becomes that share of
    // the old z part.
    EXPECT_NEAR(std::fabs(f.x), std::sin(angle * 3.14159265f / 180.0f) * std::fabs(before.z), 1e-3f);
    EXPECT_NEAR(f.y, before.y, 1e-3f);
    EXPECT_TRUE(std::isfinite(car.body->mPosition.x));
}

TEST_F(PlayerChassis, RevvingThenTwoSecondsAtIdleFreezesTheBoost) {
    StagingCar car;
    for (int i = 0; i < 30; ++i)
        car.Stage(car.WindowCentre(), 1);
    const float boost = car.human_->GetDragBoost();
    EXPECT_GT(boost, 0.2f);
    // The idle flag must still be off after 120 ticks at the minimum of 1000 rpm and on after two
    // more.
    car.Stage(1000.0f, 120);
    EXPECT_FALSE(car.human_->HasRPMReturnedToIdle());
    car.Stage(1000.0f, 2);
    EXPECT_TRUE(car.human_->HasRPMReturnedToIdle());
    for (int i = 0; i < 60; ++i)
        car.Stage(car.WindowCentre(), 1);
    // Compared exactly with the value taken before the idling: neither the idle ticks nor 60 more
    // ticks in the window may change it.
    EXPECT_EQ(car.human_->GetDragBoost(), boost);
}

TEST_F(PlayerChassis, LeavingStagingRealignsTheCarOnceAlongTheStrip) {
    StagingCar car;
    StripAI ai(car.thing);
    car.human_->OnBehaviorChange(UCrc32(BEHAVIOR_MECHANIC_AI));
    // Ten ticks of staging make the chassis store the angle it had beforehand, which it needs
    // again when staging ends.
    car.Stage(car.WindowCentre(), 10);
    EXPECT_TRUE(car.human_->HasPreStagingAngle());
    car.vehicle->staging = car.vehicle->dragStaging = false;
    car.Stage(1000.0f, 1);
    EXPECT_FALSE(car.human_->HasPreStagingAngle());
    // Forward along +x with the right row along -z is a level car facing down the strip. The
    // stored angle is used up in the same tick.
    EXPECT_NEAR(car.body->mMatrix.v2.x, 1.0f, 1e-4f);
    EXPECT_NEAR(car.body->mMatrix.v0.z, -1.0f, 1e-4f);
    // Turned by hand afterwards, it is left alone.
    car.body->mMatrix = UMath::Matrix4::kIdentity;
    // The turn happens only on the tick that leaves staging, so a second tick must keep the
    // identity heading exactly.
    car.human_->OnTaskSimulate(Car::kDt);
    EXPECT_EQ(car.body->mMatrix.v2.z, 1.0f);
}

// The two cars are ticked in turn within each step, so state shared between chassis objects would
// show up as one car's slide appearing in the other.
TEST_F(PlayerChassis, EachCarKeepsItsOwnSlipToGripState) {
    HumanCar a, b;
    a.Settle();
    b.Settle();
    // Car a slides past the out-of-grip angle; car b drives straight.
    for (int i = 0; i < 3; ++i) {
        // Sideways 6 against forward 10 is about 31 degrees, past the OUT_OF_GRIP_ANGLE of 20 in
        // the car's data.
        a.body->mVelocity = UMath::Vector3(6.0f, 0.0f, 10.0f);
        b.body->mVelocity = UMath::Vector3(0.0f, 0.0f, 10.0f);
        a.human_->OnTaskSimulate(Car::kDt);
        b.human_->OnTaskSimulate(Car::kDt);
    }
    EXPECT_TRUE(a.human_->GetRubberBand().allowRubberBand);
    EXPECT_FALSE(b.human_->GetRubberBand().allowRubberBand);
}

// A damage-physics behaviour that halves every coefficient.
class HalfDamage : public IDamagePhysics {
public:
    explicit HalfDamage(UCOM::Object *o) : IDamagePhysics(o) {}
    float CalcDamagedDownforceCoef(float c) const override { return c * 0.5f; }
    float CalcDamagedDragCoef(float c) const override { return c * 0.5f; }
    void SetDamageLevel(int) override {}
};

TEST_F(PlayerChassis, AeroCoefficientsWithoutDamagePhysicsAreTheCarsOwn) {
    HumanCar car;
    const Attrib::Gen::vehicle v(Attrib::StringToKey("car"));
    // With a coefficient of zero the halved and the plain value would be equal, and the comparison
    // below would prove nothing.
    ASSERT_GT(v.DRAG_COEFFICIENT(), 0.0f);
    EXPECT_FLOAT_EQ(car.human_->GetDragCoefficient(), v.DRAG_COEFFICIENT());
    EXPECT_FLOAT_EQ(car.human_->GetDownCoefficient(), v.AERO_COEFFICIENT());
    HalfDamage damage(car.thing);
    // The coefficients pass through the damage interface only once the chassis has been told to
    // look for it.
    car.human_->OnBehaviorChange(UCrc32(BEHAVIOR_MECHANIC_DAMAGEPHYSICS));
    EXPECT_FLOAT_EQ(car.human_->GetDragCoefficient(), v.DRAG_COEFFICIENT() * 0.5f);
    EXPECT_FLOAT_EQ(car.human_->GetDownCoefficient(), v.AERO_COEFFICIENT() * 0.5f);
}

} // namespace

namespace {

TEST_F(PlayerChassis, TheRaceStyleChoosesTheSteeringModelOnce) {
    HumanCar car;
    car.Settle();
    // Without a race status the first model stays.
    car.vehicle->style = STYLE_DRIFT;
    car.Tick();
    EXPECT_EQ(car.human_->GetSteering()->GetSteeringType(), RACING_STEERING);
    // The race status is global, so it is created only after the first check and shut down at the
    // end to keep it from later tests.
    GRaceStatus::Init();
    car.Tick();
    const SteeringHuman *drift = car.human_->GetSteering();
    EXPECT_EQ(drift->GetSteeringType(), DRIFT_STEERING);
    car.Tick(5);
    // The same pointer after five more ticks shows that the model is kept while the style stays
    // the same, not rebuilt each tick.
    EXPECT_EQ(car.human_->GetSteering(), drift);
    car.vehicle->style = STYLE_DRAG;
    car.Tick();
    EXPECT_EQ(car.human_->GetSteering()->GetSteeringType(), DRAG_STEERING);
    GRaceStatus::Shutdown();
}

TEST_F(PlayerChassis, WithoutAHumanDriverTheSteeringIsSpeedScaled) {
    HumanCar car(false);
    car.Settle();
    car.controls->steer = 1.0f;
    // Zeroed first, because the steering call is made directly with a hand-made state instead of
    // one from a tick.
    Chassis::State state{};
    state.steer_input = 1.0f;
    struct Case {
        DriverStyle style;
        float speed, expected;
    } cases[] = {
        {STYLE_RACING, 0.0f, 45.0f}, {STYLE_RACING, 25.0f, 45.0f * 0.9f}, {STYLE_DRAG, 25.0f, 45.0f}};
    for (const Case &c : cases) {
        state.driver_style = static_cast<short>(c.style);
        state.speed = c.speed;
        // The result is in turns, so 360 makes it degrees. Racing falls from 45 at rest to 40.5 at
        // speed 25, while drag keeps 45 at that speed.
        EXPECT_FLOAT_EQ(car.human_->DoAISteering(state) * 360.0f, c.expected) << c.style << " " << c.speed;
        // The call also leaves the limit, in degrees, in the steering model.
        EXPECT_FLOAT_EQ(car.human_->GetSteering()->GetMaximumSteering(), c.expected);
    }
}

} // namespace
