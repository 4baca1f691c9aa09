// The driver kinds made by name: the race's opponent (placed, started, let
// go, simple physics off the world), traffic (think phases, start driving)
// and the ghost (its own loops, the outside values, reversing).

#include <cmath>

#include "AI/common/AITarget.hpp"
#include "AI/common/AIVehicleGhost.hpp"
#include "AI/common/AIVehicleRacecar.hpp"
#include "AI/common/AIVehicleTraffic.hpp"
#include "AIVehicleSupport.hpp"
#include "Sim/common/Sim.hpp"

namespace {

using namespace AITest;
using PointMass::Car;

// Hashes a goal name with stringhash32, so a test can hand IsCurrentGoal a key and still read as
// plain text.
UCrc32 Key(const char *name) {
    return UCrc32(stringhash32(name));
}

class DriverKinds : public AIFixture {
protected:
    // The cast checks the real type: a driver of another kind, or no driver at all, comes back as
    // null instead of a wrong pointer. Callers therefore assert on the result before using it.
    template <class T> T *Brain(Car &c) { return dynamic_cast<T *>(c.driver_); }
};

TEST_F(DriverKinds, EachKindIsMadeByNameAndPublishesItsInterface) {
    Car racer("AIVehicleRacecar", DRIVER_RACER, STYLE_RACING);
    Car traffic("AIVehicleTraffic", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    Car ghost("AIVehicleGhost", DRIVER_GHOST, STYLE_RACING);
    AIVehicleRacecar *r = Brain<AIVehicleRacecar>(racer);
    AIVehicleTraffic *t = Brain<AIVehicleTraffic>(traffic);
    AIVehicleGhost *g = Brain<AIVehicleGhost>(ghost);
    // ASSERT rather than EXPECT, because everything below dereferences these pointers.
    ASSERT_TRUE(r && t && g);
    // An interface base can sit at a different address from the object itself, so the driver is
    // cast to the interface first and the two pointers are compared as the same type. Equality
    // then shows that the car publishes this very driver.
    EXPECT_EQ(racer.thing->Find<IRacer>(), static_cast<IRacer *>(r));
    EXPECT_EQ(racer.thing->Find<IPerpetrator>(), static_cast<IPerpetrator *>(r));
    EXPECT_EQ(traffic.thing->Find<ITrafficAI>(), static_cast<ITrafficAI *>(t));
    EXPECT_EQ(ghost.thing->Find<IAIVehicleGhost>(), static_cast<IAIVehicleGhost *>(g));
    EXPECT_TRUE(r->IsCurrentGoal(Key("AIGoalRacer")));
    EXPECT_TRUE(t->IsCurrentGoal(Key("AIGoalNone")));
    EXPECT_TRUE(g->IsCurrentGoal(Key("AIGoalRacer")));
    // Other cars do not steer round a ghost.
    EXPECT_FALSE(g->IsAIAvoidable());
    EXPECT_FALSE(r->GaveHeadStart());
}

TEST_F(DriverKinds, ElevenTrafficCarsThinkAtTenthsThenStartOver) {
    // The stagger is static and shared by all traffic cars, so traffic made by an earlier test
    // would have moved it. Without this reset the expected phases depend on test order.
    AIVehicleTraffic::mStagger = 0.0f;
    for (int i = 0; i < 11; ++i) {
        const float want = i < 10 ? 0.1f * static_cast<float>(i) : 0.0f;
        // Read before the car is made, because making it moves the stagger on. Car 0 finds 0.0,
        // car 3 finds 0.3, car 9 finds 0.9 and car 10 finds 0.0 again. The tolerance absorbs the
        // rounding of repeated additions of 0.1.
        EXPECT_NEAR(AIVehicleTraffic::mStagger, want, 1e-5f) << "car " << i;
        Car car("AIVehicleTraffic", DRIVER_TRAFFIC, STYLE_TRAFFIC);
        ASSERT_NE(car.driver_, nullptr);
    }
    // Car 10 started again from zero, so a single step has been added and the value can be
    // compared exactly.
    EXPECT_EQ(AIVehicleTraffic::mStagger, 0.1f);
}

TEST_F(DriverKinds, StartingADriftRaceStopsShortAndQuittingGoesBackToRacing) {
    Car car("AIVehicleRacecar", DRIVER_RACER, STYLE_RACING);
    AIVehicleRacecar *ai = Brain<AIVehicleRacecar>(car);
    ASSERT_NE(ai, nullptr);
    // A stun time other than zero, so that the zero read after the start proves StartRace cleared
    // it.
    ai->SetStunTime(3.0f);
    ai->StartRace(STYLE_DRIFT);
    EXPECT_TRUE(ai->IsCurrentGoal(Key("AIGoalStopShort")));
    EXPECT_EQ(ai->GetStunTime(), 0.0f);
    ai->StartRace(STYLE_RACING);
    EXPECT_TRUE(ai->IsCurrentGoal(Key("AIGoalRacer")));
    // Gives the car a live target, so that the invalid target at the end is a real change and not
    // just the state it began in.
    ai->GetTarget()->Aquire(UMath::Vector3(0.0f, 0.0f, 50.0f), UMath::Vector3(0.0f, 0.0f, 1.0f), false);
    ASSERT_TRUE(ai->GetTarget()->IsValid());
    ai->StartRace(STYLE_DRIFT);
    ai->QuitRace();
    EXPECT_TRUE(ai->IsCurrentGoal(Key("AIGoalRacer")));
    EXPECT_FALSE(ai->GetTarget()->IsValid());
}

TEST_F(DriverKinds, PreparingARacePlacesTheCarWithAtLeastHeatOne) {
    Car car("AIVehicleRacecar", DRIVER_RACER, STYLE_RACING);
    AIVehicleRacecar *ai = Brain<AIVehicleRacecar>(car);
    ASSERT_NE(ai, nullptr);
    // One heat on each side of the floor: 0.25 is raised to 1, while 3 is kept as given. The same
    // car is prepared twice, so the second pass also covers preparing over an earlier preparation.
    for (float heat : {0.25f, 3.0f}) {
        RacePreparationInfo info{UMath::Vector3(4.0f, 0.0f, 30.0f), 7.0f, UMath::Vector3(0.0f, 0.0f, 1.0f),
                                 heat, 1u};
        ai->PrepareForRace(info);
        EXPECT_EQ(car.body->mPosition.x, 4.0f);
        EXPECT_EQ(car.body->mPosition.z, 30.0f);
        EXPECT_NEAR(car.vehicle->GetSpeed(), 7.0f, 1e-5f);
        EXPECT_EQ(ai->GetHeat(), heat > 1.0f ? heat : 1.0f) << heat;
        EXPECT_EQ(ai->GetGoal(), nullptr) << "the start sets the goal";
    }
}

// Off the world the car drives in simple physics, and stays in it until a
// second after its last think that asked for it.
TEST_F(DriverKinds, ARacerOffTheWorldKeepsSimplePhysicsForASecondAfterItLastAsked) {
    Car car("AIVehicleRacecar", DRIVER_RACER, STYLE_RACING);
    AIVehicleRacecar *ai = Brain<AIVehicleRacecar>(car);
    ASSERT_NE(ai, nullptr);
    car.vehicle->offWorld = true;
    // The switch comes from a think, not from setting the flag, so it may take several ticks. The
    // cap of 90 makes a car that never switches fail at the assert below instead of hanging the
    // test.
    for (int i = 0; i < 90 && !ai->IsSimplePhysicsActive(); ++i)
        Ticks(1, {});
    ASSERT_TRUE(ai->IsSimplePhysicsActive());
    EXPECT_EQ(car.vehicle->mode, PHYSICS_MODE_EMULATED);
    // Keeps the car off the world for a while after the switch, so the release time read next is
    // not simply the one from the first moment of simple physics.
    Ticks(30, {});
    car.vehicle->offWorld = false;
    // Read after the car is back on the world and before another tick runs, so it still comes from
    // a think that found the car off the world.
    const float release = ai->GetDisableSimplePhysicsSimTime();
    EXPECT_GT(release, Sim::GetTime());
    // The release lies at most one second ahead, since the think that set it was now or earlier.
    EXPECT_LE(release, Sim::GetTime() + 1.0f);
    int ticks = 0;
    // Simple physics must hold at each tick up to the release. The count of 120 only ends the loop
    // should simulation time stop advancing.
    while (Sim::GetTime() < release && ticks++ < 120) {
        EXPECT_TRUE(ai->IsSimplePhysicsActive()) << Sim::GetTime() << " before " << release;
        Ticks(1, {});
    }
    // The next think after the second lets it go.
    for (int i = 0; i < 90 && ai->IsSimplePhysicsActive(); ++i)
        Ticks(1, {});
    EXPECT_FALSE(ai->IsSimplePhysicsActive());
    EXPECT_EQ(car.vehicle->mode, PHYSICS_MODE_SIMULATED);
}

TEST_F(DriverKinds, OnlyARacerStillInTheRaceOrFinishedWellGoesOverToSimplePhysics) {
    InRace(GRace::kRaceType_Circuit_HeadsUp);
    Car car("AIVehicleRacecar", DRIVER_RACER, STYLE_RACING);
    AIVehicleRacecar *ai = Brain<AIVehicleRacecar>(car);
    ASSERT_NE(ai, nullptr);
    // Enters the car in the race status, which yields the racer record whose finish reason the
    // cases below change.
    GRacerInfo *racer = mStatus.AddSimablePlayer(car.thing);
    ASSERT_NE(racer, nullptr);
    car.vehicle->offWorld = true;
    // Reason 0 stands for a racer with no finish reason yet. Crossing the finish is the one reason
    // listed here that still allows simple physics.
    struct Case {
        int reason;
        bool simple;
    } cases[] = {{0, true},
                 {GRacerInfo::kReason_CrossedFinish, true},
                 {GRacerInfo::kReason_DidNotFinish, false},
                 {GRacerInfo::kReason_Totalled, false},
                 {GRacerInfo::kReason_FalseStart, false}};
    for (const Case &c : cases) {
        racer->mStats.mArbitrated.mFinishReason = c.reason;
        // Asks the decision directly, with no ticks in between, so think timing plays no part in
        // these cases.
        EXPECT_EQ(ai->ShouldDoSimplePhysics(), c.simple) << c.reason;
    }
    car.vehicle->staging = true;
    // Back to a reason that allows simple physics, so that staging alone can account for the
    // refusal.
    racer->mStats.mArbitrated.mFinishReason = 0;
    EXPECT_FALSE(ai->ShouldDoSimplePhysics()) << "staging";
    car.vehicle->staging = false;
    car.vehicle->offWorld = false;
    EXPECT_FALSE(ai->ShouldDoSimplePhysics()) << "on the world";
    // A did-not-finish racer off the world never switches over.
    racer->mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_DidNotFinish;
    car.vehicle->offWorld = true;
    // Longer than the 90 ticks the test above allows a racer to switch over in, so staying in full
    // physics is not just a think that has yet to come.
    Ticks(120, {});
    EXPECT_FALSE(ai->IsSimplePhysicsActive());
}

TEST_F(DriverKinds, TrafficStartsDrivingAtTheTargetTheRoadOrTenMetresAhead) {
    Car car("AIVehicleTraffic", DRIVER_TRAFFIC, STYLE_TRAFFIC, "car", UMath::Vector3(5.0f, 0.0f, 7.0f));
    // The facing has length one, so ten metres along it is (6, 8). From (5, 7) that puts the
    // expected drive target at (11, 15).
    car.Face(0.6f, 0.8f);
    AIVehicleTraffic *ai = Brain<AIVehicleTraffic>(car);
    ASSERT_NE(ai, nullptr);
    // With neither a navigator nor a target to aim at, StartDriving has to fall back on the point
    // ahead.
    ASSERT_FALSE(ai->GetDriveToNav()->IsValid());
    ai->StartDriving(12.0f);
    EXPECT_TRUE(ai->IsCurrentGoal(Key("AIGoalTraffic")));
    EXPECT_EQ(ai->GetDriveSpeed(), 12.0f);
    EXPECT_NEAR(car.vehicle->GetSpeed(), 12.0f, 1e-4f);
    EXPECT_EQ(ai->GetDriveFlags(), AIVehicle::kDriveSteering | AIVehicle::kDriveGasBrake);
    const UMath::Vector3 &ahead = ai->GetDriveTarget();
    EXPECT_NEAR(ahead.x, 5.0f + 6.0f, 1e-4f);
    EXPECT_NEAR(ahead.z, 7.0f + 8.0f, 1e-4f);
    // A valid navigator is aimed at next; a target before it.
    car.body->mPosition = UMath::Vector3(0.0f, 0.0f, 0.0f);
    car.Face(0.0f, 1.0f);
    // The car is moved and turned first, because the navigator is reset from where the car now
    // stands.
    ai->ResetDriveToNav(SELECT_VALID_LANE);
    ASSERT_TRUE(ai->GetDriveToNav()->IsValid());
    ai->StartDriving(9.0f);
    EXPECT_EQ(ai->GetDriveTarget().x, ai->GetDriveToNav()->GetPosition().x);
    EXPECT_EQ(ai->GetDriveTarget().z, ai->GetDriveToNav()->GetPosition().z);
    // The navigator stays valid here, so aiming at (-3, 40) shows that the target takes precedence
    // over it.
    ai->GetTarget()->Aquire(UMath::Vector3(-3.0f, 0.0f, 40.0f), UMath::Vector3(0.0f, 0.0f, 1.0f), false);
    ai->StartDriving(9.0f);
    EXPECT_EQ(ai->GetDriveTarget().x, -3.0f);
    EXPECT_EQ(ai->GetDriveTarget().z, 40.0f);
}

// Adds a common starting state for the ghost tests, which call OnTaskSimulate themselves for one
// step instead of running ticks.
class Ghost : public DriverKinds {
protected:
    // A ghost rolling at `speed` along +z, told to drive towards +x.
    AIVehicleGhost *Rolling(Car &car, float speed, GearID gear) {
        AIVehicleGhost *ai = Brain<AIVehicleGhost>(car);
        if (!ai)
            return nullptr;
        // Its own loops only: no goal moves the drive speed and direction.
        ai->ClearGoal();
        // Speed, gear and drive orders are all set again on each call, so one car can be reused
        // from case to case.
        car.body->mVelocity = UMath::Vector3(0.0f, 0.0f, speed);
        // The vehicle's speed is signed, the body's is not.
        car.vehicle->body = nullptr;
        car.vehicle->speed = speed;
        car.box->gear = gear;
        // A unit vector turned from +z towards +x, so a car rolling along z always has a heading
        // error to steer out.
        ai->SetDriveDirection(UMath::Vector3(0.6f, 0.0f, 0.8f));
        // Above the 5 the tests roll forward at, so the speed loop asks for gas until a test
        // lowers it.
        ai->SetDriveSpeed(10.0f);
        return ai;
    }
};

TEST_F(Ghost, ReversingItSteersOnlyWhileRollingBackwards) {
    Car car("AIVehicleGhost", DRIVER_GHOST, STYLE_RACING);
    struct Case {
        float speed;
        GearID gear;
        float steering; // 0: none, else its sign
        bool full;      // a quarter of a full lock, the rest towards the outside 0
    } cases[] = {
        {5.0f, G_FIRST, 1.0f, false}, {5.0f, G_REVERSE, 0.0f, false}, {-5.0f, G_REVERSE, 1.0f, true}};
    // In a forward gear the ghost steers towards +x. In reverse while still rolling forward it
    // holds the wheel straight, and once it rolls backwards it steers at full lock.
    for (const Case &c : cases) {
        AIVehicleGhost *ai = Rolling(car, c.speed, c.gear);
        ASSERT_NE(ai, nullptr);
        ai->OnTaskSimulate(Sim::kTickDuration);
        const float s = ai->GetControlSteering();
        if (c.steering == 0.0f) {
            EXPECT_EQ(s, 0.0f) << c.speed;
        } else {
            EXPECT_GT(s * c.steering, 0.0f) << c.speed << " gear " << c.gear;
        }
        if (c.full) {
            // Full lock is 1 and the outside steering is left at 0, so the blend gives 1 + (0 - 1)
            // * 0.75 = 0.25. The sign is checked above, hence the absolute value.
            EXPECT_FLOAT_EQ(std::fabs(s), 0.25f);
        }
        EXPECT_FALSE(ai->IsSteeringBehind());
    }
}

TEST_F(Ghost, WithoutAWheelAngleItDoesNotSteer) {
    Car car("AIVehicleGhost", DRIVER_GHOST, STYLE_RACING);
    car.chassis->maxSteering = 0.0f;
    AIVehicleGhost *ai = Rolling(car, 5.0f, G_FIRST);
    ASSERT_NE(ai, nullptr);
    ai->OnTaskSimulate(Sim::kTickDuration);
    EXPECT_EQ(ai->GetControlSteering(), 0.0f);
    // With a steering range of zero, NaN or infinity must not reach the controls; isfinite rejects
    // both.
    EXPECT_TRUE(std::isfinite(ai->GetControlGas()));
}

TEST_F(Ghost, ItsOwnDrivingIsBlendedThreeQuartersTowardsTheOutsideValues) {
    Car alone("AIVehicleGhost", DRIVER_GHOST, STYLE_RACING);
    Car told("AIVehicleGhost", DRIVER_GHOST, STYLE_RACING);
    AIVehicleGhost *a = Rolling(alone, 5.0f, G_FIRST);
    AIVehicleGhost *b = Rolling(told, 5.0f, G_FIRST);
    ASSERT_TRUE(a && b);
    // Set on one ghost only. The other keeps outside values of 0 and serves as the baseline, so
    // both must start from the same rolling state.
    b->SetRemoteControlSteering(1.0f);
    b->SetRemoteControlThrottling(1.0f);
    b->SetRemoteControlBraking(0.5f);
    b->SetRemoteControlHandBrake(1.0f);
    a->OnTaskSimulate(Sim::kTickDuration);
    b->OnTaskSimulate(Sim::kTickDuration);
    // Same loops, so the told one's value is its own plus 3/4 of the way to 1.
    const float own = a->GetControlSteering() / 0.25f;
    EXPECT_NE(own, 0.0f);
    // The baseline was blended towards 0, which leaves a quarter of its own steering; dividing by
    // 0.25 recovers it. If own were 0.4, the baseline would report 0.1 and the told ghost 0.4 +
    // 0.6 * 0.75 = 0.85. The fmin covers an own value above 1, where the blend could pass full
    // lock.
    EXPECT_NEAR(b->GetControlSteering(), std::fmin(1.0f, own + (1.0f - own) * 0.75f), 1e-5f);
    // Slower than asked: gas, no brake.
    EXPECT_GT(a->GetControlGas(), 0.0f);
    EXPECT_EQ(a->GetControlBrake(), 0.0f);
    EXPECT_GT(b->GetControlGas(), a->GetControlGas());
    EXPECT_LE(b->GetControlGas(), 1.0f);
    EXPECT_EQ(b->GetControlHandBrake(), 0.0f) << "the outside hand brake is only kept";
    // Faster than asked: brake, three quarters of the way to the outside brake.
    for (Car *c : {&alone, &told}) {
        // Body velocity and vehicle speed are separate once Rolling has detached the body, so both
        // have to be changed together.
        c->body->mVelocity = UMath::Vector3(0.0f, 0.0f, 8.0f);
        c->vehicle->speed = 8.0f;
        Brain<AIVehicleGhost>(*c)->SetDriveSpeed(2.0f);
        Brain<AIVehicleGhost>(*c)->OnTaskSimulate(Sim::kTickDuration);
    }
    EXPECT_EQ(a->GetControlGas(), 0.0f);
    // The ghost's own brake is at its full 1 here. Blended towards 0 it gives 0.25, and towards
    // the outside 0.5 it gives 1 - 0.375 = 0.625.
    EXPECT_NEAR(a->GetControlBrake(), 0.25f, 1e-5f);
    EXPECT_NEAR(b->GetControlBrake(), 1.0f + (0.5f - 1.0f) * 0.75f, 1e-5f);
    // Gas and brake share one signed value, and braking is its negative side.
    EXPECT_LT(b->GetThrottleBrake(), 0.0f);
}

} // namespace
