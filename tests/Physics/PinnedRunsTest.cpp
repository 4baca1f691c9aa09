// Short runs of the tyre step, the simplified chassis and the drafting pass
// whose every output is pinned to the bit: a faster form of any of them must
// compute the same numbers. Each run folds all its outputs of every step
// into a digest and pins a few final values for a readable failure.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ChassisSupport.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/Core/Tire.hpp"
#include "Physics/Core/TirePatch.hpp"
#include "TireSupport.hpp"
#include "Physics/Drafter.hpp"

namespace {

using namespace Physics::Core;
using ChassisTest::Car;
using ChassisTest::ChassisFixture;

// Copies the bytes rather than casting a pointer, which the aliasing rules forbid. Comparing the
// result with EXPECT_EQ is stricter than comparing floats: 0.0f gives 0x00000000 but -0.0f gives
// 0x80000000, and a NaN equals itself when its pattern matches.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Reverses Bits, so that a pinned pattern can serve as a number in a comparison with a tolerance.
float FromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// FNV-1a over the bit patterns of what a run produced.
class Digest {
public:
    // Hashes the pattern, not the value, so a change in the last bit or in the sign of a zero
    // alters the digest. A plain int argument would be ambiguous between this overload and the
    // next, which is why callers cast counts and flags to uint32_t.
    void Add(float f) { Add(Bits(f)); }
    void Add(uint32_t u) {
        for (int i = 0; i < 4; ++i) {
            // Feeds the lowest byte first by shifting, so the digest does not depend on the byte
            // order of the machine: 1.0f, or 0x3F800000, goes in as 00, 00, 80, 3F.
            mHash ^= (u >> (8 * i)) & 0xFFu;
            // The product wraps modulo 2^64, which is well defined for an unsigned type and part
            // of the hash.
            mHash *= 0x100000001B3ull;
        }
        ++mCount;
    }
    void Add(const UMath::Vector3 &v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    uint64_t Value() const { return mHash; }
    int Count() const { return mCount; }

private:
    // The start must not be zero: from zero, leading zero bytes would leave the hash at zero
    // however many were added.
    uint64_t mHash = 0xCBF29CE484222325ull;
    int mCount = 0;
};

// Tyre.

TirePatch::State RoadPatch() {
    TirePatch::State p = RoadTirePatch();
    p.mass = 1400.0f;
    return p;
}

// The axes are x for sideways, y for up and z for forward. InitState runs first because the
// assignments after it replace some of what it sets; each scenario then overrides only what makes
// it different.
Tire::State Wheel(float forward, float sideways) {
    Tire::State s;
    Tire::InitState(s);
    s.groundNormal = UVector3(0.0f, 1.0f, 0.0f);
    s.forwardNormal = UVector3(0.0f, 0.0f, 1.0f);
    s.lateralNormal = UVector3(1.0f, 0.0f, 0.0f);
    s.tireVelocity = UVector3(sideways, 0.0f, forward);
    s.radius = 0.32f;
    // Matches the spin to the road speed, so the wheel starts out rolling without slip: 25 / 0.32
    // = 78.125, and a reversing wheel at -6 gets -18.75.
    s.angularVelocity = forward / 0.32f;
    s.load = 4000.0f;
    s.time = 1.0f / 60.0f;
    s.staticGrip = 1.1f;
    s.surfaceDriveGrip = 1.0f;
    s.surfaceRollResistance = 1.0f;
    s.slipSlope0 = 0.3f;
    s.throttleControlValue = 3.0f;
    s.carSpeed = forward;
    s.gear = G_THIRD;
    s.clutchEngaged = true;
    s.maxAngularVelocityFromEngine = 200.0f;
    s.brakeSpec = 3000.0f;
    s.eBrakeSpec = 2000.0f;
    return s;
}

// Each run starts from a state and changes the wheel's road speed by a
// step each tick while its sideways speed swings.
struct TireRun {
    const char *name;
    Tire::State state;
    // Added to the forward speed once per step, counted from the start. The last of 40 steps has k
    // = 39, so the anti-lock run goes from 20 to 20 - 0.15 * 39 = 14.15.
    float speedStep;
};

// The order matters: the test pairs each run with its pins by index, so a new run belongs at the
// end, or its pins at the same place in the table. Every scenario after the first assigns a fresh
// Wheel to s, so no setting leaks from one run into the next.
std::vector<TireRun> TireRuns() {
    std::vector<TireRun> runs;
    Tire::State s = Wheel(25.0f, 1.0f);
    s.driveTorque = 600.0f;
    s.gasInput = 0.8f;
    s.antiBrakeLockSystemLevel = 2;
    s.maxAngularVelocityFromEngine = 120.0f;
    runs.push_back({"driven at 25 m/s", s, 0.05f});

    s = Wheel(20.0f, 2.5f);
    s.brake = 1.0f;
    s.brakeInput = 0.9f;
    s.engineBrakingTorque = 40.0f;
    s.antiBrakeLockSystemLevel = 2;
    runs.push_back({"braking with anti-lock", s, -0.15f});

    s = Wheel(18.0f, -3.0f);
    s.brake = 0.7f;
    s.brakeInput = 0.6f;
    s.antiBrakeLockSystemLevel = 0;
    s.camber = 0.02f;
    runs.push_back({"braking without anti-lock, cambered", s, -0.12f});

    s = Wheel(2.0f, 0.2f);
    s.gear = G_FIRST;
    s.driveTorque = 1500.0f;
    s.gasInput = 0.95f;
    s.driverStyle = STYLE_DRIFT;
    s.clutchKickExtraSpin = 0.5f;
    s.throttleControlValue = 0.4f;
    s.carSlipAngle = 0.05f;
    s.maxAngularVelocityFromEngine = 60.0f;
    runs.push_back({"drift launch in first", s, 0.1f});

    s = Wheel(12.0f, 4.0f);
    s.eBrake = 1.0f;
    s.slope = 0.1f;
    s.driveTorque = 300.0f;
    s.gasInput = 0.5f;
    s.dragBoost = 0.5f;
    s.maximumTorqueRatio = 0.8f;
    runs.push_back({"hand brake uphill with drag boost", s, -0.08f});

    // Forward speed, torque and the engine's spin limit are all negative here. The speed step is
    // negative too, so the wheel gathers speed backwards, from -6 to -7.17.
    s = Wheel(-6.0f, 0.5f);
    s.gear = G_REVERSE;
    s.driveTorque = -500.0f;
    s.gasInput = 0.7f;
    s.slope = -0.08f;
    s.maxAngularVelocityFromEngine = -30.0f;
    runs.push_back({"reversing downhill", s, -0.03f});

    // Slows from 0.3 to 0.3 - 0.005 * 39 = 0.105, so the road speed stays low without ever
    // changing sign.
    s = Wheel(0.3f, 0.05f);
    s.brake = 0.5f;
    s.carSpeed = 0.3f;
    runs.push_back({"held at a standstill", s, -0.005f});

    // A load below zero stands for a wheel off the road. Both pinned forces of this run are
    // exactly positive zero, while its spin still has a value to pin.
    s = Wheel(15.0f, 0.0f);
    s.load = -10.0f;
    s.driveTorque = 200.0f;
    s.brake = 0.2f;
    runs.push_back({"in the air", s, 0.0f});
    return runs;
}

TEST(PinnedRuns, TyreSteps) {
    // The digest and final values of each run, and the final values the step
    // gave when it took the slip angle's sine and cosine from the arc tangent
    // (it now takes them from the velocities: the same to rounding).
    struct Pin {
        uint64_t digest;
        uint32_t angularVelocity, longitudeForce, lateralForce;
        uint32_t trigAngularVelocity, trigLongitudeForce, trigLateralForce;
    };
    const Pin pins[] = {
        {0x34FDE8DB95A12C50ull, 0x42A820F4u, 0xC2F14AC7u, 0x44865584u, 0x42A820F4u, 0xC2F14AC7u, 0x44865584u},
        {0x722A8B2A89C4200Full, 0x4219ED17u, 0xC55DE41Cu, 0x4513DE13u, 0x4219ED17u, 0xC55DE41Bu, 0x4513DE13u},
        {0xBC10E385229B9CB7ull, 0x42189F8Au, 0xC52068CBu, 0xC554DD6Bu, 0x42189F8Au, 0xC52068CCu, 0xC554DD6Bu},
        {0x49051981FDF1857Dull, 0x41AF409Eu, 0x450B7B31u, 0x4468E3E4u, 0x41AF409Eu, 0x450B7B31u, 0x4468E3E4u},
        {0x934645A84E0BA7FBull, 0x40958BF8u, 0xC56343C5u, 0x44D4BDC1u, 0x40958C04u, 0xC56343C8u, 0x44D4BDC1u},
        {0x35D7EE2D5C3FA69Cull, 0xC1B9FEB0u, 0xC50A060Au, 0x44EF0BD5u, 0xC1B9FEB0u, 0xC50A060Au, 0x44EF0BD5u},
        {0xD1ECBAEE05B909D5ull, 0x3E9F7766u, 0xC5259D6Fu, 0x4478BD5Du, 0x3E9F7766u, 0xC5259D6Fu, 0x4478BD5Du},
        {0x1134AD23C77FDF05ull, 0x4270D548u, 0x00000000u, 0x00000000u, 0x4270D548u, 0x00000000u, 0x00000000u},
    };
    const std::vector<TireRun> runs = TireRuns();
    // Stops the test at once on a mismatch, since the loop below indexes pins with the positions
    // of runs.
    ASSERT_EQ(runs.size(), std::size(pins));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        Tire::State s = runs[i].state;
        // Patch and result live outside the step loop, so whatever one step leaves in them is
        // still there when the next begins. Moving them inside would change the digests.
        TirePatch::State patch = RoadPatch();
        Tire::Result r;
        Tire::InitResultState(r);
        Digest d;
        const UVector3 start = s.tireVelocity;
        for (int step = 0; step < 40; ++step) {
            const float k = static_cast<float>(step);
            // Computed from the saved start rather than from the previous step, so rounding does
            // not build up. At step 0 the cosine is 1 and the run begins exactly at its starting
            // velocity; the sideways swing then repeats about every 25 steps.
            s.tireVelocity = UVector3(start.x * std::cos(0.25f * k), 0.0f, start.z + runs[i].speedStep * k);
            // Replaces the signed speed that Wheel stored, so the reversing run passes a positive
            // car speed.
            s.carSpeed = std::fabs(s.tireVelocity.z);
            Tire::Compute(s, patch, r, &patch);
            // The hash depends on order: adding, dropping or swapping an entry changes every
            // digest even when the tyre step computes the same numbers.
            const float out[] = {r.angularVelocity,
                                 r.longitudeForce,
                                 r.lateralForce,
                                 r.torqueRatio,
                                 r.slipRatio,
                                 r.idealTorque,
                                 r.slip,
                                 r.isABSOn,
                                 r.slipAngle,
                                 r.forwardVelocity,
                                 r.lateralVelocity,
                                 r.brakeTorque,
                                 r.longitudinal_Fxo,
                                 patch.slipAngle,
                                 patch.slipRatio,
                                 patch.staticGrip,
                                 patch.longitudinal_Fxo};
            for (float f : out)
                d.Add(f);
            // Closes the loop: the spin and longitudinal_Fxo that came out become the input of the
            // next step, so a difference in an early step can carry through to the final values.
            s.angularVelocity = r.angularVelocity;
            s.longitudinal_Fxo = r.longitudinal_Fxo;
        }
        // The digest covers all 40 steps and the pins after it only the last. If the digest alone
        // fails, the difference arose along the way or in an output without a pin of its own.
        EXPECT_EQ(d.Value(), pins[i].digest) << runs[i].name;
        EXPECT_EQ(Bits(r.angularVelocity), pins[i].angularVelocity)
            << runs[i].name << ": " << r.angularVelocity;
        EXPECT_EQ(Bits(r.longitudeForce), pins[i].longitudeForce) << runs[i].name << ": " << r.longitudeForce;
        EXPECT_EQ(Bits(r.lateralForce), pins[i].lateralForce) << runs[i].name << ": " << r.lateralForce;
        const struct {
            float value;
            uint32_t trig;
        } nearTrig[] = {{r.angularVelocity, pins[i].trigAngularVelocity},
                        {r.longitudeForce, pins[i].trigLongitudeForce},
                        {r.lateralForce, pins[i].trigLateralForce}};
        for (const auto &n : nearTrig) {
            const float trig = FromBits(n.trig);
            // The tolerance is relative, one part in 100,000. The hand brake run ends 12
            // representable floats away from its older spin of about 4.67 and passes easily. Where
            // the older value is zero, as for the forces in the air, the tolerance is zero too and
            // the match must be exact.
            EXPECT_NEAR(n.value, trig, 1e-5f * std::fabs(trig)) << runs[i].name;
        }
    }
}

// The simplified chassis on the flat ground: a start on the throttle while
// steering, hard braking the other way, then the hand brake with some gas.

void AddTyres(Digest &d, const ChassisSimple &chassis) {
    // Folds in 12 scalars and three vectors per wheel, so 21 words for each and 84 per call, in
    // wheel order.
    for (unsigned int w = 0; w < 4; ++w) {
        const ChassisSimple::Tire &t = chassis.GetTire(w);
        const float out[] = {t.mAV,         t.mLoad,       t.mLateralForce, t.mLongitudeForce,
                             t.mSlip,       t.mSlipAngle,  t.mTraction,     t.mAppliedTorque,
                             t.mLastTorque, t.mAngularAcc, t.mRoadSpeed,    t.GetCompression()};
        for (float f : out)
            d.Add(f);
        d.Add(t.GetPosition());
        d.Add(t.GetForce());
        d.Add(t.GetVelocity());
    }
}

TEST_F(ChassisFixture, PinnedRunOfTheSimplifiedChassis) {
    Car car;
    car.box->torque = 900.0f;
    // Runs before the digest exists, so the settling affects the pins only through the state it
    // leaves behind.
    car.Settle();
    struct Phase {
        int ticks;
        float gas, brake, hand, steer;
    } const phases[] = {
        {90, 1.0f, 0.0f, 0.0f, 0.3f}, {40, 0.0f, 1.0f, 0.0f, -0.5f}, {30, 0.5f, 0.0f, 1.0f, 0.8f}};
    Digest d;
    // The phases follow one another on the same car without a reset, 160 ticks in all, so a change
    // in the first shows in everything after it.
    for (const Phase &p : phases) {
        car.controls->gas = p.gas;
        car.controls->brake = p.brake;
        car.controls->hand = p.hand;
        car.controls->steer = p.steer;
        // First gear needs gas and a released hand brake, so only the opening phase gets it.
        // Braking has no gas, and the last phase has gas but the hand brake on; both use second.
        car.box->gear = p.gas > 0.0f && p.hand == 0.0f ? G_FIRST : G_SECOND;
        for (int i = 0; i < p.ticks; ++i) {
            car.Tick();
            d.Add(car.body->mPosition);
            d.Add(car.body->mVelocity);
            d.Add(car.body->mSpin);
            d.Add(car.body->mCOG);
            d.Add(car.chassis->GetState().speed);
            d.Add(car.chassis->GetMaxSteering());
            d.Add(static_cast<uint32_t>(car.chassis->GetNumWheelsOnGround()));
            AddTyres(d, *car.chassis);
        }
    }
    const float speed = UVector3(car.body->mVelocity).Magnitude();
    // Guards against a run that is reproducible but empty, such as a car that never leaves its
    // place.
    EXPECT_GT(speed, 1.0f) << "the car moved";
    EXPECT_EQ(Bits(car.body->mPosition.x), 0x401709E8u) << car.body->mPosition.x;
    EXPECT_EQ(Bits(car.body->mPosition.z), 0x4117415Au) << car.body->mPosition.z;
    EXPECT_EQ(Bits(speed), 0x40C2CA34u) << speed;
    EXPECT_EQ(d.Value(), 0x4997FAA06884A370ull);
}

// Drafting among six cars of different speeds and lanes, the followers
// closing in and weaving through the cones.

TEST_F(ChassisFixture, PinnedRunOfTheDraftingPass) {
    // x is the lane, z the place along the road and weave the reach of the sideways sway. The
    // second car starts 18 behind the first and gains 3 per second, while the fifth, at 40, drops
    // back.
    struct Start {
        float x, z, speed, weave;
    } const starts[] = {{0.0f, 0.0f, 55.0f, 0.0f},    {0.4f, -18.0f, 58.0f, 0.6f},
                        {-1.5f, -30.0f, 57.0f, 1.2f}, {2.0f, -45.0f, 61.0f, 0.3f},
                        {0.0f, -70.0f, 40.0f, 0.0f},  {-0.5f, -9.0f, 54.0f, 2.0f}};
    std::vector<std::unique_ptr<Car>> cars;
    for (std::size_t i = 0; i < std::size(starts); ++i)
        cars.push_back(std::make_unique<Car>());
    Digest d;
    for (int pass = 0; pass < 240; ++pass) {
        // Taken from the pass number rather than summed, so the scripted paths gather no rounding
        // error.
        const float t = static_cast<float>(pass) * Car::kDt;
        for (std::size_t i = 0; i < cars.size(); ++i) {
            const Start &s = starts[i];
            Car &car = *cars[i];
            // The car's index shifts the phase, so the weaving cars do not sway in step. The
            // sideways velocity below is the derivative of this sway, hence the factor 1.7 and the
            // cosine; change one and the other must follow.
            const float sway = s.weave * std::sin(t * 1.7f + static_cast<float>(i));
            car.body->mPosition = UMath::Vector3(s.x + sway, 0.6f, s.z + s.speed * t);
            car.body->mVelocity =
                UMath::Vector3(s.weave * 1.7f * std::cos(t * 1.7f + static_cast<float>(i)), 0.0f, s.speed);
            Chassis::State state;
            car.chassis->ComputeState(Car::kDt, state);
        }
        // Runs once per pass, after all six cars have been placed, so no car is measured against a
        // position left from the previous pass.
        UpdateDrafters(Car::kDt);
        for (const auto &car : cars) {
            d.Add(car->chassis->GetDraftingValue());
            d.Add(car->chassis->GetDraftedValue());
            const Cone &cone = car->chassis->GetDraftZone().GetDraftCone();
            d.Add(cone.center);
            d.Add(cone.direction);
            d.Add(cone.left);
            d.Add(cone.radius);
            UMath::Vector3 force;
            car->chassis->ComputeDraftingForce(force);
            d.Add(force);
            for (const auto &other : cars) {
                // Compares the owning pointers, so a car skips only itself: five situations per
                // car and 30 per pass.
                if (other == car)
                    continue;
                const SituationInDraftZone &s = car->chassis->GetSituationInDraftZone(*other->chassis);
                d.Add(static_cast<uint32_t>(s.inDraftZone));
                const float out[] = {s.simTimeEnteredDraftZone,   s.timeInDraftZone,  s.draftValue,
                                     s.distanceToDraftZone,       s.leadDrafterSpeed, s.alignmentAngle,
                                     s.normalizedDistanceToCenter};
                for (float f : out)
                    d.Add(f);
            }
        }
    }
    const float drafting = cars[1]->chassis->GetDraftingValue(),
                drafted = cars[0]->chassis->GetDraftedValue();
    // Makes sure that the scene really produces drafting, so that the pins below cannot settle on
    // a run where nothing happens.
    EXPECT_GT(drafting, 0.0f) << "the second car drafts the first";
    EXPECT_EQ(Bits(drafting), 0x3F385E54u) << drafting;
    EXPECT_EQ(Bits(drafted), 0x3E763F31u) << drafted;
    EXPECT_EQ(d.Value(), 0x361399A0C9603E55ull);
}

} // namespace
