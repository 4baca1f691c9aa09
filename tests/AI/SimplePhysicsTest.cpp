// Distant cars in simple physics (switching, the placement step on the
// drive line and the ground), the wall rays ahead and the spawn timers.

#include <cmath>
#include <vector>

#include "AIVehicleSupport.hpp"
#include "eventsys/EventSequencer.hpp"

namespace {

using namespace AITest;
using PointMass::Car;

// Distant cars are tested by switching a driver to simple physics, running one placement step by
// hand and reading the car's body afterwards; the spawn timers, the event sequencer reset and the
// wall rays are tested by direct calls too. The driver class opens up its road navigation and
// spawn clock so that a test can set a cross-section or an age without driving there. Cars get
// this driver through the prototype the fixture registers, and the fixture can replace the ground
// under them. In each placement test EnableSimplePhysics comes before UpdateSimplePhysics.
class Placed : public AIVehicle {
public:
    explicit Placed(const BehaviorParams &bp) : AIVehicle(bp, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new Placed(bp); }
    WRoadNav *Nav() const { return mDriveToNav; }
    void SetSpawnTime(float t) { mLastSpawnTime = t; }
};

// A body that keeps the last invulnerability it was given.
class Shield : public Fakes::RBVehicle {
public:
    // Built on the car's own object, which is how the physics switch reaches it.
    Shield(UCOM::Object *o, Fakes::Log &log) : Fakes::RBVehicle(o, log) {}
    void SetInvulnerability(eInvulnerablitiy state, float seconds) override {
        mState = state;
        mSeconds = seconds;
    }
    // Starts at none, so a test can tell that no invulnerability was given.
    eInvulnerablitiy mState = INVULNERABLE_NONE;
    float mSeconds = 0.0f;
};

float Length(const UMath::Vector3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
// Drops the fourth component so that a matrix row can be measured as a direction; the tests read
// v1 as the car's up and v2 as its forward.
UMath::Vector3 RowOf(const UMath::Vector4 &r) {
    return UMath::Vector3(r.x, r.y, r.z);
}

class SimplePhysics : public AIFixture {
protected:
    // Valid only for cars made with the "PlacedAIVehicle" driver, since the cast is not checked. A
    // null driver stays null, which the callers test for.
    Placed *Brain(Car &c) { return static_cast<Placed *>(c.driver_); }
    // A car on the oval's first straight with its gates laid ahead.
    Placed *OnTheOval(Car &car) {
        Placed *ai = Brain(car);
        if (!ai)
            return nullptr;
        ai->ResetDriveToNav(SELECT_VALID_LANE);
        // The direction type is set before UpdateNavPos, which follows the +z direction it is
        // given to lay the gates.
        ai->Nav()->SetNavType(WRoadNav::kTypeDirection);
        ai->UpdateNavPos(200.0f, UMath::Vector3(0.0f, 0.0f, 1.0f), 0.0f);
        return ai;
    }
    // Ground y = a x over the square instead of the level plane.
    void Slope(float a) {
        // The road network is shut down before the world under it goes and started again on the
        // new one. The explicit reset matters: assigning alone would build the second world while
        // the first was still alive.
        WRoadNetwork::Shutdown();
        mWorld.reset();
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(300.0f, "default", a));
        WRoadNetwork::Init();
    }
    // Registers the driver under the name the tests give to Car, so it has to exist before the
    // first car is made and outlive the last.
    Behavior::Prototype mPlaced{UCrc32("PlacedAIVehicle"), &Placed::Construct};
};

TEST_F(SimplePhysics, SwitchingSetsThePhysicsModeAndBackNeedsGroundUnlessForced) {
    Car car("PlacedAIVehicle", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(0, 0, -40));
    Shield shield(car.thing, car.log);
    Placed *ai = Brain(car);
    ASSERT_NE(ai, nullptr);
    EXPECT_FALSE(ai->IsSimplePhysicsActive());
    EXPECT_FALSE(ai->DisableSimplePhysics(true)); // not on
    EXPECT_TRUE(ai->EnableSimplePhysics());
    EXPECT_TRUE(ai->EnableSimplePhysics());
    EXPECT_TRUE(ai->IsSimplePhysicsActive());
    EXPECT_EQ(car.vehicle->mode, PHYSICS_MODE_EMULATED);

    car.vehicle->ground = false;
    // Without ground an unforced switch changes nothing: the car stays in simple physics and gets
    // no shield.
    EXPECT_FALSE(ai->DisableSimplePhysics(false));
    EXPECT_TRUE(ai->IsSimplePhysicsActive());
    EXPECT_EQ(shield.mState, INVULNERABLE_NONE);
    // False does not mean that the switch failed. The result tells whether the car was placed on
    // the ground, so a forced switch can return false and still end simple physics.
    EXPECT_FALSE(ai->DisableSimplePhysics(true)); // forced off, no ground placement
    EXPECT_FALSE(ai->IsSimplePhysicsActive());
    EXPECT_EQ(car.vehicle->mode, PHYSICS_MODE_SIMULATED);

    car.vehicle->ground = true;
    // Spin and speed are given values that would show a loss, as the switch back must carry both
    // over. Only this return, with ground under the car, is checked for the one second of
    // invulnerability.
    car.body->mSpin = UMath::Vector3(0.0f, 0.3f, 0.0f);
    car.SetSpeed(12.0f);
    ai->EnableSimplePhysics();
    EXPECT_TRUE(ai->DisableSimplePhysics(false));
    EXPECT_EQ(car.body->mSpin.y, 0.3f);
    EXPECT_NEAR(car.body->GetSpeed(), 12.0f, 1e-5f);
    EXPECT_EQ(shield.mState, INVULNERABLE_FROM_PHYSICS_SWITCH);
    EXPECT_EQ(shield.mSeconds, 1.0f);
}

TEST_F(SimplePhysics, AStandingCarCreepsWithAValidHeadingOnTheGround) {
    Car car("PlacedAIVehicle", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(0, 3, -40));
    Placed *ai = OnTheOval(car);
    ASSERT_NE(ai, nullptr);
    ASSERT_GT(ai->GetDriveGates().size(), 2u);
    // With no speed there is no direction of travel to normalise, and dividing by zero length
    // would fill the matrix with NaN. The car also starts 3 m up, so the height check below shows
    // that it was put down on the ground.
    car.SetSpeed(0.0f);
    ai->EnableSimplePhysics();
    ai->UpdateSimplePhysics(Sim::kTickDuration);
    const UMath::Vector3 v = car.body->mVelocity;
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    // The speed floor: a tiny step, never none.
    EXPECT_NEAR(Length(v), 0.000001f, 1e-9f);
    EXPECT_GT(v.z, 0.0f); // along the oval's first straight
    EXPECT_NEAR(Length(RowOf(car.body->mMatrix.v2)), 1.0f, 1e-5f);
    // Level ground: upright, at the ground plus the body's half height.
    EXPECT_NEAR(car.body->mMatrix.v1.y, 1.0f, 1e-5f);
    EXPECT_NEAR(car.body->mPosition.y, car.body->mDimension.y, 1e-4f);
    EXPECT_EQ(car.body->mSpin.y, 0.0f);
}

TEST_F(SimplePhysics, SlopesOver45DegreesAreNotFollowed) {
    struct Case {
        float a;      // ground rise per metre of x
        // The cases close in on 45 degrees, a rise of 1: 0.99 is about 44.7 degrees and 1.05 about
        // 46.4.
        bool follows; // the car's up row takes the ground normal
    } cases[] = {{0.5f, true}, {0.99f, true}, {1.05f, false}, {1.5f, false}};
    for (const Case &c : cases) {
        // The ground is replaced before the car is made, and the car is gone at the end of each
        // pass, so no car outlives the world it was placed in.
        Slope(c.a);
        // At x = 10 the ground is at 10a, so a start at 12a is above it on each slope: 6 over 5
        // for a = 0.5.
        Car car("PlacedAIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC, "car", UMath::Vector3(10, 12 * c.a, 0));
        Placed *ai = Brain(car);
        ASSERT_NE(ai, nullptr);
        car.SetSpeed(5.0f);
        ai->EnableSimplePhysics();
        ai->UpdateSimplePhysics(Sim::kTickDuration);
        // The normal of y = a x is (-a, 1, 0) divided by sqrt(1 + a * a). For a = 0.5 that gives
        // an up row of about (-0.447, 0.894, 0).
        const float n = 1.0f / std::sqrt(1.0f + c.a * c.a);
        const UMath::Vector3 up = RowOf(car.body->mMatrix.v1);
        if (c.follows) {
            EXPECT_NEAR(up.y, n, 1e-4f) << c.a;
            EXPECT_NEAR(up.x, -c.a * n, 1e-4f) << c.a;
        } else {
            EXPECT_NEAR(up.y, 1.0f, 1e-5f) << c.a;
        }
        // The height is the ground's under the car whichever.
        EXPECT_NEAR(car.body->mPosition.y, 10.0f * c.a + car.body->mDimension.y, 1e-3f) << c.a;
    }
}

TEST_F(SimplePhysics, APointOutsideTheCrossSectionComesBackToItsEdge) {
    struct Case {
        float x;     // across the road (the cross-section runs along +z)
        // With Forward at (0, 1) the signed offset is simply x, negative on the left. So -9 is
        // pulled in to the left edge at -4, 8 to the right edge at 3, and 1 is inside and stays.
        float after; // expected signed offset after the step
    } cases[] = {{-9.0f, -4.0f}, {8.0f, 3.0f}, {1.0f, 1.0f}};
    for (const Case &c : cases) {
        Car car("PlacedAIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC, "car", UMath::Vector3(c.x, 0, 0));
        Placed *ai = Brain(car);
        ASSERT_NE(ai, nullptr);
        ASSERT_TRUE(ai->Nav()->HasCookieTrail());
        // A reference, so the lines below change the navigation's own cookie and the step reads
        // them. The trail must exist, as asserted above.
        NavCookie &k = ai->Nav()->mCurrentCookie;
        k.Centre = UMath::Vector3(0, 0, 0);
        k.Forward = bVector2(0, 1);
        k.LeftOffset = -4.0f;
        k.RightOffset = 3.0f;
        // At rest the step moves the car by next to nothing, so a change in x comes from the pull
        // to the edge and not from driving.
        car.SetSpeed(0.0f);
        ai->EnableSimplePhysics();
        ai->UpdateSimplePhysics(Sim::kTickDuration);
        // e = Forward.y * x - Forward.x * z
        EXPECT_NEAR(car.body->mPosition.x, c.after, 1e-5f) << c.x;
    }
}

TEST_F(SimplePhysics, OffTheWorldTheCarRidesOnTheWalkedHeight) {
    Car car("PlacedAIVehicle", DRIVER_NONE, STYLE_NONE, "car", UMath::Vector3(0, 0, 0));
    Placed *ai = Brain(car);
    ASSERT_NE(ai, nullptr);
    // No ground can be found under the car, so its height has to come from the walked point
    // instead.
    car.vehicle->offWorld = true;
    ai->EnableSimplePhysics();
    ai->UpdateSimplePhysics(Sim::kTickDuration);
    // No trail, no gates: the point walked is the body's own, one metre up.
    EXPECT_NEAR(car.body->mPosition.y, 1.0f + car.body->mDimension.y, 1e-5f);
}

TEST_F(SimplePhysics, TheRespawnTimersAndTheMark) {
    // The rows bracket two waits: 8 s when no respawn is available (7 fails, 9 passes) and 10 s
    // when one is (9 fails, 11 passes).
    struct Case {
        bool available;
        float seconds;
        bool can;
    } cases[] = {{false, 7.0f, false}, {false, 9.0f, true}, {true, 9.0f, false}, {true, 11.0f, true}};
    for (const Case &c : cases) {
        // A new car for each row, because asking with no respawn available marks the car and would
        // shorten the wait in later rows.
        Car car("PlacedAIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
        Placed *ai = Brain(car);
        ASSERT_NE(ai, nullptr);
        // SetSpawned clears the clock, so it has to come before the time is set.
        ai->SetSpawned();
        ai->SetSpawnTime(c.seconds);
        EXPECT_EQ(ai->CanRespawn(c.available), c.can) << c.available << " " << c.seconds;
    }
    // An earlier unavailable ask marks the car: then 8 s are enough with a respawn available.
    Car car("PlacedAIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    Placed *ai = Brain(car);
    ai->SetSpawned();
    // The answer is not used; the call is made for the mark it leaves. Without it, 9 s with a
    // respawn available is refused, as in the third row above.
    ai->CanRespawn(false);
    ai->SetSpawnTime(9.0f);
    EXPECT_TRUE(ai->CanRespawn(true));
    // A new spawn clears the mark and the clock.
    ai->SetSpawned();
    EXPECT_EQ(ai->GetLastSpawnTime(), 0.0f);
    ai->SetSpawnTime(9.0f);
    EXPECT_FALSE(ai->CanRespawn(true));
}

// An event sequencer that notes the times it is reset to.
class ResetNoter : public EventSequencer::IEngine {
public:
    HENGINE GetHandle() const override { return HENGINE{}; }
    // Must not delete: the test keeps the noter on its stack and hands out only its address.
    void Release() override {}
    const char *Name() const override { return "noter"; }
    void Unload() override {}
    bool IsLoaded() const override { return true; }
    EventSequencer::IContext *GetContext() const override { return nullptr; }
    void SetContext(EventSequencer::IContext *) override {}
    int NumSystems() const override { return 0; }
    uint32_t GetSystemID(int) const override { return 0; }
    EventSequencer::System *GetSystemByIndex(int) override { return nullptr; }
    EventSequencer::System *FindSystem(uint32_t) override { return nullptr; }
    bool AnySystemInAction() const override { return false; }
    bool ProcessStimulus(uint32_t, uint32_t, float, EventSequencer::IContext *, EventSequencer::QueueMode) override {
        return false;
    }
    bool ProcessStimulus(uint32_t, float, EventSequencer::IContext *, EventSequencer::QueueMode) override {
        return false;
    }
    bool Trigger(float, EventSequencer::IContext *, EventSequencer::QueueMode) override { return false; }
    bool FireEventTag(uint32_t, EventSequencer::IContext *) override { return false; }
    void Flush() override {}
    void Stop(float, bool, EventSequencer::IContext *) override {}
    void Complete(float, bool, EventSequencer::IContext *) override {}
    void Pause(float, EventSequencer::IContext *) override {}
    void Resume(float, EventSequencer::IContext *) override {}
    // The one override that keeps anything; the rest give fixed answers to fill out the interface.
    void Reset(float time) override { mResets.push_back(time); }
    void SetVerbose(bool) override {}
    bool IsVerbose() const override { return false; }
    std::vector<float> mResets;
};

TEST_F(SimplePhysics, ASpawnResetsTheCarsEventSequencerToNow) {
    Car car("PlacedAIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    Placed *ai = Brain(car);
    ASSERT_NE(ai, nullptr);
    ai->SetSpawned(); // without a sequencer: nothing to reset
    ResetNoter sequencer;
    car.thing->mEventSequencer = &sequencer;
    ai->SetSpawned();
    // The noter is declared after the car and so is destroyed before it. Clearing the pointer
    // keeps the car's object from holding a dead one while it is torn down.
    car.thing->mEventSequencer = nullptr;
    ASSERT_EQ(sequencer.mResets.size(), 1u);
    // Compared exactly, because no frame runs between the spawn and this check and the simulation
    // time has not moved.
    EXPECT_EQ(sequencer.mResets[0], Sim::GetTime());
}

TEST_F(SimplePhysics, UnspawningLeavesSimplePhysicsAndDeactivates) {
    Car car("PlacedAIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    Placed *ai = Brain(car);
    ASSERT_NE(ai, nullptr);
    // Switched on first, so that UnSpawn has something to leave.
    ai->EnableSimplePhysics();
    ai->UnSpawn();
    EXPECT_FALSE(ai->IsSimplePhysicsActive());
    EXPECT_TRUE(car.vehicle->deactivated);
}

TEST_F(SimplePhysics, WallRaysSeeNothingOnOpenGroundAndNoneWhileReversing) {
    Car car("PlacedAIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    Placed *ai = Brain(car);
    ASSERT_NE(ai, nullptr);
    // The 7s are markers. On the forward call they must be overwritten with zero even though
    // nothing is hit.
    UMath::Vector3 left(7, 7, 7), right(7, 7, 7);
    // The open plane: no hit, both normals cleared.
    EXPECT_FALSE(ai->GetWorldAvoidanceInfo(0.0f, left, right));
    EXPECT_EQ(Length(left), 0.0f);
    EXPECT_EQ(Length(right), 0.0f);
    car.box->gear = G_REVERSE;
    left = right = UMath::Vector3(7, 7, 7);
    EXPECT_FALSE(ai->GetWorldAvoidanceInfo(0.0f, left, right));
    // In reverse the normals are left as they were, so a caller must go by the result and not read
    // them after false.
    EXPECT_EQ(left.x, 7.0f);
    EXPECT_EQ(right.z, 7.0f);
}

} // namespace
