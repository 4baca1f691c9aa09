// The race-style steering models: counter-steer thresholds, the speed range,
// the post-collision narrowing, the Wii remote's dead zone, the caps on the
// maximum, and the drift assist's states and output.

#include <algorithm>
#include <cmath>
#include <vector>

#include "ChassisSupport.hpp"
#include "Physics/SteeringDrift.hpp"
#include "Physics/SteeringHuman.hpp"

namespace {

using namespace ChassisTest;

// Gives the steering tests a car with known tuning and a road to follow. Expected angles below are
// worked out from these settings, so changing one means working them out again.
class Steering : public ChassisFixture {
protected:
    std::string VaultChanges() const override {
        return "STEERING_RANGE 1 0.5 0.25\n"
               "COUNTER_STEER_MIN_ANGLE 12\n"
               "COUNTER_STEER_STRENGTH_MIN 1\n"
               "COUNTER_STEER_STRENGTH_MED 1.5\n"
               "COUNTER_STEER_STRENGTH_MAX 3\n"
               "COUNTER_STEER_RANGE_THROTTLE_EFFECT 0\n"
               "TANK_SLAPPER_TIMER 0.5\n";
    }
    // A straight road along +z from the origin.
    std::string RoadLines() const override {
        return "rprofile 1  1 5 2.5  1 5 2.5\nrnode 0 0 0 0\nrnode 0 0 500 0\nrroad\nrsegment 0 1 road 0\n";
    }
    void SetUp() override {
        // The base comes first here and last in TearDown, so that the car's attributes are looked
        // up and dropped while the fixture's data is loaded.
        ChassisFixture::SetUp();
        mInfo = std::make_unique<Attrib::Gen::vehicle>(Attrib::StringToKey("car"));
    }
    void TearDown() override {
        mInfo.reset();
        ChassisFixture::TearDown();
    }
    // Inputs at full throttle and 60 ticks a second, moving straight ahead along local z. The rear
    // slip angles get opposite signs: 8 gives 8 on the right and -8 on the left.
    static HumanSteeringInputs Inputs(float steer, float speed, float rearSlip) {
        HumanSteeringInputs in{};
        in.mSteerType = kWheelSpeedSensitive;
        in.mSpeed = speed;
        in.mTimeDelta = 1.0f / 60.0f;
        in.mSteerInput = steer;
        in.mGasInput = 1.0f;
        in.mRearRightSlipAngle = rearSlip;
        in.mRearLeftSlipAngle = -rearSlip;
        in.mLocalVeloctity = UVector3(0.0f, 0.0f, speed);
        return in;
    }
    // Models are handed the bare pointer. They are locals of the test bodies, so they are gone
    // before TearDown resets it.
    std::unique_ptr<Attrib::Gen::vehicle> mInfo;
};

// The limits themselves do not count: racing needs more than 8 degrees, drift more than 10 and a
// speed above 1 m/s. Slip must have the sign of the steering, so -1 with 9 fails and -1 with -9
// passes, and zero steering never qualifies.
TEST_F(Steering, CounterSteerNeedsRearSlipAboveTheThresholdInTheSteeringDirection) {
    struct Case {
        bool drift;
        float steer, speed, rearRightSlip;
        bool counter;
    } cases[] = {
        {false, 1.0f, 20.0f, 8.0f, false},  {false, 1.0f, 20.0f, 8.01f, true},
        {false, -1.0f, 20.0f, 9.0f, false}, {false, -1.0f, 20.0f, -9.0f, true},
        {false, 0.0f, 20.0f, 20.0f, false}, {true, 1.0f, 20.0f, 10.0f, false},
        {true, 1.0f, 20.0f, 10.01f, true},  {true, 1.0f, 1.0f, 20.0f, false},
        {true, 1.0f, 1.01f, 20.0f, true},   {true, -1.0f, 20.0f, -11.0f, true},
    };
    for (const Case &c : cases) {
        SteeringRacing racing;
        SteeringDrift drift;
        // The cast lets both branches yield a reference to the base, so m is the chosen model
        // itself and not a sliced copy.
        SteeringHuman &m = c.drift ? static_cast<SteeringHuman &>(drift) : racing;
        m.SetTireInfo(mInfo.get());
        HumanSteeringInputs in = Inputs(c.steer, c.speed, c.rearRightSlip);
        // The left rear mirrors the right for a slide the other way.
        in.mRearLeftSlipAngle = c.rearRightSlip;
        // Called for its side effect: it decides the counter-steer state that the next line reads.
        m.CalculateMaxSteering(in);
        EXPECT_EQ(m.IsCounterSteering(), c.counter) << (c.drift ? "drift " : "racing ") << c.steer << " at "
                                                    << c.speed << " m/s, slip " << c.rearRightSlip;
    }
}

TEST_F(Steering, SpeedRangeReachesTheLastEntryAt110AndTheMaximumStaysCapped) {
    SteeringRacing racing;
    racing.SetTireInfo(mInfo.get());
    // The angles are 45 degrees times the range. At 55 m/s the factor is 0.375, halfway between
    // the entries 0.5 and 0.25; at 110 it is 0.25, and beyond that it stays there.
    const float expected[][2] = {{0.0f, 45.0f}, {55.0f, 16.875f}, {110.0f, 11.25f}, {200.0f, 11.25f}};
    for (const auto &e : expected)
        EXPECT_NEAR(racing.CalculateMaxSteering(Inputs(0.0f, e[0], 0.0f)), e[1], 1e-4f) << e[0] << " m/s";
    // A strength of 3 on a 50-degree slide would give 150 degrees.
    EXPECT_FLOAT_EQ(racing.CalculateMaxSteering(Inputs(1.0f, 5.0f, 50.0f)), 45.0f);
    // Shows that the 45 above came from capping the counter-steer and not from the ordinary range.
    EXPECT_TRUE(racing.IsCounterSteering());
    SteeringDrift drift;
    drift.SetTireInfo(mInfo.get());
    // The same slide under the drift model is capped at 75 degrees instead of 45.
    EXPECT_FLOAT_EQ(drift.CalculateMaxSteering(Inputs(1.0f, 5.0f, 50.0f)), 75.0f);
}

class SteeringNoRange : public Steering {
protected:
    // Replaces the parent's whole list, so its counter-steer settings are not applied either. The
    // tests here steer with 0 and do not depend on them.
    std::string VaultChanges() const override { return "STEERING_RANGE\n"; }
};

TEST_F(SteeringNoRange, AnEmptyRangeLeavesTheFullAngle) {
    // Makes sure the line without values really gives an empty table; otherwise the angles below
    // would prove nothing.
    ASSERT_EQ(mInfo->Num_STEERING_RANGE(), 0u);
    SteeringRacing racing;
    racing.SetTireInfo(mInfo.get());
    for (float speed : {0.0f, 50.0f, 150.0f})
        EXPECT_FLOAT_EQ(racing.CalculateMaxSteering(Inputs(0.0f, speed, 0.0f)), 45.0f) << speed;
}

// The timers fit (impulse - 10) / 30: 10 gives 0, 25 gives 0.5 and 40 gives 1. A hit of 12 would
// give about 0.07 alone, so the 0.5 that remains shows the longer time is kept.
TEST_F(Steering, CollisionImpulsesSetTheTimerAndAWeakerHitNeverShortensIt) {
    auto hit = [](SteeringHuman &m, float impulse, bool immobile = false) {
        Sim::Collision::Info info{};
        info.impulseA = impulse;
        info.objAImmobile = immobile ? 1u : 0u;
        info.normal = UMath::Vector3(0.0f, 1.0f, 0.0f);
        m.OnCollision(info);
    };
    SteeringRacing m;
    hit(m, 10.0f);
    EXPECT_EQ(m.GetCollisionTimer(), 0.0f);
    hit(m, 25.0f);
    EXPECT_FLOAT_EQ(m.GetCollisionTimer(), 0.5f);
    hit(m, 12.0f);
    EXPECT_FLOAT_EQ(m.GetCollisionTimer(), 0.5f);
    hit(m, 40.0f);
    EXPECT_FLOAT_EQ(m.GetCollisionTimer(), 1.0f);
    SteeringRacing still;
    // Even an impulse of 100 leaves the timer at 0 when the object hit is marked immobile.
    hit(still, 100.0f, true);
    EXPECT_EQ(still.GetCollisionTimer(), 0.0f);
    // Narrowing: none on the tick of a full hit; then the table's factor at
    // a forward speed past 53.2 m/s.
    m.SetTireInfo(mInfo.get());
    // A model that was never hit gives the unnarrowed maximum for the same inputs, to compare
    // with.
    SteeringRacing fresh;
    fresh.SetTireInfo(mInfo.get());
    HumanSteeringInputs in = Inputs(0.0f, 60.0f, 0.0f);
    const float full = fresh.CalculateMaxSteering(in);
    EXPECT_FLOAT_EQ(m.CalculateMaxSteering(in), full);
    m.Update(in, in.mTimeDelta);
    // Time since the full hit, as the timer started at 1. The factor rises from 0.2 towards 0.5
    // over 0.2 s; after one tick of 1/60 s it is 0.2 + 0.3 / 12 = 0.225, under the 0.3 checked
    // last.
    const float e = 1.0f - m.GetCollisionTimer();
    EXPECT_NEAR(m.GetLastMaximum(), full * (0.2f + 0.3f * e / 0.2f), 1e-3f);
    EXPECT_LT(m.GetLastMaximum(), full * 0.3f);
}

TEST_F(Steering, WiiRemoteDeadZone) {
    SteeringRacing m;
    m.SetTireInfo(mInfo.get());
    // Exactly the edge of the dead zone, which must still give no steering at all.
    HumanSteeringInputs in = Inputs(0.07f, 0.0f, 0.0f);
    in.mSteerType = kWiiRemote;
    m.Update(in, in.mTimeDelta);
    EXPECT_EQ(m.GetSteering(), 0.0f);
    in.mSteerInput = -1.0f;
    m.Update(in, in.mTimeDelta);
    // GetSteering is in turns, hence the 360. Full input enters as 0.75; less the dead zone and
    // rescaled by 0.93 that is about 0.731, or 32.9 degrees to the negative side.
    EXPECT_NEAR(m.GetSteering() * 360.0f, -(0.75f - 0.07f) / 0.93f * 45.0f, 1e-3f);
}

// A vehicle AI whose navigator drove 90 m along the fixture's road (+z),
// laying its trail of cookies.
class RoadAI : public IVehicleAI {
public:
    explicit RoadAI(UCOM::Object *o) : IVehicleAI(o) {
        nav.SetNavType(WRoadNav::kTypeDirection);
        nav.InitAtSegment(0, 0.0f, UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 1), true);
        // The trail is laid by moving, so the navigator must be set on the segment first and then
        // advanced.
        nav.IncNavPosition(90.0f, UMath::Vector3(0, 0, 0), 0.0f, false);
    }
    void SetDriverStyle(DriverStyle) override {}
    bool GetForceBrakeLightsOn() const override { return false; }
    // With withRoad off the AI exists but has no navigator, a case apart from having no AI.
    WRoadNav *GetDriveToNav() override { return withRoad ? &nav : nullptr; }
    WRoadNavWithCookies nav;
    bool withRoad = true;
};

TEST_F(Steering, DriftAssistStatesAndOutput) {
    Thing *thing = new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")), 0);
    RoadAI ai(thing);
    ASSERT_NE(ai.nav.GetCookie(3), nullptr) << "the trail runs along the road";
    // The road runs along world z, yet the cookie's y is 1: its direction is flat, with y holding
    // world z.
    EXPECT_FLOAT_EQ(ai.nav.GetCookie(3)->Forward.y, 1.0f);
    SteeringDrift m;
    m.SetTireInfo(mInfo.get());
    m.SetAI(&ai);
    HumanSteeringInputs in = Inputs(1.0f, 20.0f, 30.0f);
    // This angle is in turns, while the rear slip angles passed to Inputs are in degrees.
    in.mCarSlipAngle = 30.0f / 360.0f;
    in.mLinearVeloctity = UVector3(10.0f, 0.0f, 10.0f);
    in.mVehicleForwardVector = UVector3(0.0f, 0.0f, 1.0f);
    // Must come before AIHelpedSteering, since the counter-steer state it sets is what the drift
    // starts from.
    m.CalculateMaxSteering(in);
    ASSERT_TRUE(m.IsCounterSteering());
    // The first two calls return the driver's 20 unchanged while the state moves to entering and
    // then drifting. The assist shows in the output from the third call on.
    EXPECT_FLOAT_EQ(m.AIHelpedSteering(in, 20.0f, 10.0f), 20.0f);
    EXPECT_EQ(m.GetDriftState(), DRIFTSTEER_ENTERING);
    EXPECT_FLOAT_EQ(m.AIHelpedSteering(in, 20.0f, 10.0f), 20.0f);
    EXPECT_EQ(m.GetDriftState(), DRIFTSTEER_DRIFTING);
    const float assisted = m.AIHelpedSteering(in, 20.0f, 10.0f);
    EXPECT_NE(assisted, 20.0f);
    EXPECT_GE(assisted, 0.0f);
    EXPECT_LE(assisted, 75.0f);
    // Steering the other way the output never crosses to positive; no input gives 0.
    in.mSteerInput = -1.0f;
    EXPECT_LE(m.AIHelpedSteering(in, -5.0f, 10.0f), 0.0f);
    in.mSteerInput = 0.0f;
    EXPECT_EQ(m.AIHelpedSteering(in, 30.0f, 10.0f), 0.0f);
    // Off the throttle the assist fades out over 0.2 s: full blend on the
    // first exiting call, the driver's alone once the timer passed 0.2.
    in.mSteerInput = 1.0f;
    in.mGasInput = 0.0f;
    // This call only switches the state to exiting; the fade is counted from the next one.
    m.AIHelpedSteering(in, 20.0f, 10.0f);
    ASSERT_EQ(m.GetDriftState(), DRIFTSTEER_EXITING);
    int calls = 0;
    float first = 0.0f, last = 0.0f;
    // The limit of 100 ends the test with a failure rather than a hang if the state never leaves
    // exiting.
    while (m.GetDriftState() == DRIFTSTEER_EXITING && calls < 100) {
        last = m.AIHelpedSteering(in, 20.0f, 10.0f);
        if (calls++ == 0)
            first = last;
    }
    EXPECT_EQ(m.GetDriftState(), DRIFTSTEER_INACTIVE);
    // 0.2 s at 60 ticks a second is 12 calls; a 13th is allowed because the summed float steps may
    // fall just short of 0.2.
    EXPECT_GE(calls, 12);
    EXPECT_LE(calls, 13);
    EXPECT_GT(std::fabs(first - 20.0f), 0.01f);
    // The last call must keep less than a tenth of the first one's difference from the driver's
    // 20, so the assist does not end with a jump.
    EXPECT_LT(std::fabs(last - 20.0f), std::fabs(first - 20.0f) * 0.1f);
    thing->Kill();
}

TEST_F(Steering, DriftAssistWithoutARoadHoldsTheDriversSteering) {
    Thing *thing = new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")), 0);
    RoadAI ai(thing);
    ai.nav.ClearCookieTrail();
    // The three ways to lack a road: no AI, an AI without a navigator, and a navigator whose trail
    // is empty.
    for (int variant = 0; variant < 3; ++variant) {
        SteeringDrift m;
        m.SetTireInfo(mInfo.get());
        m.SetAI(variant == 0 ? nullptr : &ai);
        ai.withRoad = variant == 2;
        HumanSteeringInputs in = Inputs(1.0f, 20.0f, 30.0f);
        in.mCarSlipAngle = 30.0f / 360.0f;
        m.CalculateMaxSteering(in);
        // Two calls would not be enough, as the driver's steering passes through unchanged while a
        // drift begins even with a road. The later calls are where an assist would show.
        for (int i = 0; i < 5; ++i) {
            const float out = m.AIHelpedSteering(in, 20.0f, 10.0f);
            // An empty trail must not lead to a division by zero that spreads into the output.
            EXPECT_TRUE(std::isfinite(out));
            EXPECT_FLOAT_EQ(out, 20.0f) << variant << " call " << i;
        }
    }
    thing->Kill();
}

} // namespace

namespace {

// A drift model that notes its own destruction.
class DriftProbe : public SteeringDrift {
public:
    // Holds a reference to the caller's flag, which therefore has to outlive the probe.
    explicit DriftProbe(bool &gone) : mGone(gone) {}
    ~DriftProbe() { mGone = true; }
    bool &mGone;
};

TEST_F(Steering, ModelsAreDeletedWhollyThroughTheBase) {
    bool gone = false;
    SteeringHuman *m = new DriftProbe(gone);
    // Deleting through the base pointer runs the probe's destructor only if the base destructor is
    // virtual; without that the behaviour is undefined and parts of the drift model could be left
    // behind.
    delete m;
    EXPECT_TRUE(gone);
}

} // namespace
