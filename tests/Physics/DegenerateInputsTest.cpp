// Degenerate data never gives a NaN or an infinity: a disabled tyre, a zero
// radius or step, zero spans, empty arrays and too many gear ratios.

#include "PhysicsTestSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/Core/Aerodynamics.hpp"
#include "Physics/Core/StabilityManagement.hpp"
#include "Physics/Core/Suspension.hpp"
#include "Physics/Core/Tire.hpp"
#include "Physics/Core/Transmission.hpp"
#include "Physics/PhysicsInfo.hpp"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Physics::Core;

namespace {

// Every float of a record of floats only.
template <class T> std::vector<float> Floats(const T &record) {
    // Checks the size only, not the types: an integer or flag added to such a record would be read
    // here as the bits of a float. The copy also needs a record that can be copied byte by byte.
    static_assert(sizeof(T) % sizeof(float) == 0);
    std::vector<float> v(sizeof(T) / sizeof(float));
    std::memcpy(v.data(), &record, sizeof(T));
    return v;
}

// Goes on after a bad value, so one run reports all of them. The index is the position of the
// float in the record, or in the list that the caller wrote out.
void ExpectFinite(const std::vector<float> &values, const std::string &what) {
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(std::isfinite(values[i])) << what << ": value " << i << " is " << values[i];
}

// A patch with ordinary values that the cases spoil one at a time. InitState comes first so that
// fields not named here have a defined value too.
TirePatch::State Patch() {
    TirePatch::State p;
    TirePatch::InitState(p);
    p.Fzt = 1000.0f;
    p.Tw = 8.0f;
    p.Tp = 30.0f;
    p.A0 = 1068.0f;
    p.A1 = 11.3f;
    p.A2 = 2442.0f;
    p.CSvsFZ = 17.0f;
    p.C1 = 1.0f;
    p.C2 = 0.34f;
    p.C3 = 0.57f;
    p.C4 = 0.32f;
    p.Kmu = 0.1f;
    p.mass = 1400.0f;
    return p;
}

// A rolling wheel with ordinary values. The radius 0.3 times the angular velocity 10 is 3 m/s,
// equal to the forward speed, so there is no slip along the wheel at first, while 0.5 m/s sideways
// gives it a slip angle. Gas and brake are both applied, so driving and braking enter the same
// computation.
Tire::State Wheel() {
    Tire::State s;
    Tire::InitState(s);
    s.forwardNormal = UVector3(0.0f, 0.0f, 1.0f);
    s.lateralNormal = UVector3(1.0f, 0.0f, 0.0f);
    s.tireVelocity = UVector3(0.5f, 0.0f, 3.0f);
    s.radius = 0.3f;
    s.angularVelocity = 10.0f;
    s.load = 4000.0f;
    s.time = 1.0f / 60.0f;
    s.staticGrip = 1.0f;
    s.surfaceDriveGrip = 1.0f;
    s.throttleControlValue = 3.0f;
    s.driveTorque = 500.0f;
    s.gasInput = 1.0f;
    s.brake = 0.5f;
    s.brakeSpec = 1000.0f;
    s.brakeInput = 0.5f;
    s.antiBrakeLockSystemLevel = 2;
    s.clutchEngaged = true;
    s.gear = G_FIRST;
    s.maxAngularVelocityFromEngine = 100.0f;
    s.carSpeed = 3.0f;
    return s;
}

TEST(DegenerateInputs, TyreStaysFinite) {
    struct Case {
        const char *what;
        // Changes the wheel, the patch or both after they have been filled with ordinary values,
        // so a failure points to the one thing the case names.
        std::function<void(Tire::State &, TirePatch::State &)> spoil;
    } cases[] = {
        {"zero Fzt", [](Tire::State &, TirePatch::State &p) { p.Fzt = 0.0f; }},
        {"zero Tw", [](Tire::State &, TirePatch::State &p) { p.Tw = 0.0f; }},
        {"pressure term of zero", [](Tire::State &, TirePatch::State &p) { p.Tp = -5.0f; }},
        {"zero A2", [](Tire::State &, TirePatch::State &p) { p.A2 = 0.0f; }},
        {"zero A1 and A2", [](Tire::State &, TirePatch::State &p) { p.A1 = p.A2 = 0.0f; }},
        {"all coefficients zero", [](Tire::State &, TirePatch::State &p) { TirePatch::InitState(p); }},
        {"zero radius", [](Tire::State &s, TirePatch::State &) { s.radius = 0.0f; }},
        {"zero step", [](Tire::State &s, TirePatch::State &) { s.time = 0.0f; }},
        {"zero step, animated",
         [](Tire::State &s, TirePatch::State &) {
             // Both flags are needed together: the case before has the zero step without
             // animation, and this one checks the animated wheel with the same zero step.
             s.time = 0.0f;
             s.isAnimating = true;
         }},
        {"no grip", [](Tire::State &s, TirePatch::State &) { s.staticGrip = 0.0f; }},
        {"no load", [](Tire::State &s, TirePatch::State &) { s.load = 0.0f; }},
        {"at rest",
         [](Tire::State &s, TirePatch::State &) {
             s.tireVelocity = UVector3();
             s.angularVelocity = 0.0f;
         }},
        {"steep torque slope", [](Tire::State &s, TirePatch::State &) { s.slipSlope0 = -10.0f; }},
        {"vertical slope", [](Tire::State &s, TirePatch::State &) { s.slope = -4.712389f; }},
        {"anti-lock level 9", [](Tire::State &s, TirePatch::State &) { s.antiBrakeLockSystemLevel = 9; }},
        {"anti-lock level -3", [](Tire::State &s, TirePatch::State &) { s.antiBrakeLockSystemLevel = -3; }},
        {"reverse limit",
         [](Tire::State &s, TirePatch::State &) {
             s.maxAngularVelocityFromEngine = -1e-3f;
             s.gear = G_REVERSE;
         }},
        {"sideways", [](Tire::State &s, TirePatch::State &) { s.tireVelocity = UVector3(5.0f, 0.0f, 0.0f); }},
    };
    // Wheel and patch are built again for each case, so nothing spoiled in one reaches the next.
    for (const Case &c : cases) {
        Tire::State s = Wheel();
        TirePatch::State p = Patch();
        c.spoil(s, p);
        Tire::Result r;
        Tire::InitResultState(r);
        TirePatch::State used;
        // The last argument receives the patch state the tyre worked with. It is checked along
        // with the result, since a bad value there might not show in the result itself.
        Tire::Compute(s, p, r, &used);
        ExpectFinite(Floats(r), c.what);
        ExpectFinite(Floats(used), c.what);
        TirePatch::Result pr;
        // Runs the patch model by itself as well, so a bad value that the tyre would hide or
        // replace is still found.
        TirePatch::Compute(p, pr);
        ExpectFinite(Floats(pr), c.what);
    }
}

TEST(DegenerateInputs, ChassisModelsStayFinite) {
    Suspension::State s;
    // Everything starts at zero, including the step time, and only the fields set below are given
    // a value. The state is thus one with four wheels on flat ground and no time passing.
    std::memset(static_cast<void *>(&s), 0, sizeof(s));
    s.vehicleUpVector = UVector3(0.0f, 1.0f, 0.0f);
    for (int w = 0; w < 4; ++w) {
        s.groundNormal[w] = UVector3(0.0f, 1.0f, 0.0f);
        s.penetration[w] = 0.1f;
    }
    s.travel_specs[0] = s.travel_specs[1] = 0.2f;
    s.shock_specs[0] = s.shock_specs[1] = 1000.0f;
    s.shock_valving[0] = 1e-3f;
    s.isAtRest = true; // and no step time
    Suspension::Result sr{};
    Suspension::Compute(s, sr);
    ExpectFinite({sr.springForce[0], sr.springForce[1], sr.compression[0], sr.load[0], sr.digression[0],
                  sr.bodyRideHeight, sr.frontToRearHeightRatio, sr.maxDelta},
                 "suspension without a step time");

    Transmission::State t;
    std::memset(static_cast<void *>(&t), 0, sizeof(t));
    // Not zero, so a plain comparison with zero would let it through, yet so small that dividing
    // by it gives a huge number. The ideal torques stay at zero from the memset.
    t.driveTorque = 1e-30f;
    t.differential[0] = t.differential[1] = t.differential[2] = 1.0f;
    t.isOnGround[0] = t.isOnGround[1] = t.isOnGround[2] = t.isOnGround[3] = true;
    t.torqueSplit = 0.5f;
    Transmission::Result tr;
    Transmission::Compute(t, tr);
    ExpectFinite(Floats(tr), "transmission without ideal torques");

    // The values follow the order of the fields, so a change of that order would shift them
    // without an error. The fourth, 1.5707964, is a right angle in radians, where the cosine is
    // almost zero and the tangent is huge.
    StabilityManagement::State e{30.0f, 5.0f, 0.0f, 1.5707964f, 3, 0.3f, 1.0f, 0.0f, 1.0f};
    StabilityManagement::Result er;
    StabilityManagement::Compute(e, er);
    ExpectFinite({er.brakesAmount[0], er.brakesAmount[1], er.torqueAmount[2], er.underSteerTimer},
                 "stability control at a right angle");

    Aerodynamics::State a;
    Aerodynamics::InitState(a);
    a.groundEffect = 1.0f;
    a.carSpeed = 10.0f;
    a.bodyRideHeight = 0.3f; // above the band, with every span zero
    a.frontToRearHeightRatio = 2.0f;
    a.aeroCoefficient = 1.0f;
    // The limit is a global shared with other tests. It is saved here and put back after the last
    // Compute; in between, the maximum equals the minimum and the span for the height ratio is
    // zero.
    const float liftMax = Tweak_FrontToRearHeightRatioLiftMax;
    Tweak_FrontToRearHeightRatioLiftMax = Tweak_FrontToRearHeightRatioLiftMin;
    Aerodynamics::Result ar;
    Aerodynamics::InitResultState(ar);
    Aerodynamics::Compute(a, ar);
    a.groundEffect = 0.0f; // airborne with a body of no size
    a.linearVelocity = UMath::Vector3(1.0f, 2.0f, 3.0f);
    Aerodynamics::Compute(a, ar);
    Tweak_FrontToRearHeightRatioLiftMax = liftMax;
    ExpectFinite(Floats(ar), "aerodynamics with zero spans");
}

TEST(DegenerateInputs, VehicleQueriesStayFinite) {
    CountingGC gc;
    LoadedVault lv = Load("vault d\n" + PhysicsTest::VehicleClasses() + R"(
collection vehicle long
TORQUE 1000 1000 0 400 2 0 1 0.5 0.5 0 0
IDLE 3000
RED_LINE 3000
GEAR_RATIO -3 0 4 3.5 3 2.5 2 1.8 1.6 1.4 1.2 1 0.9 0.8
GEAR_EFFICIENCY 1 1 1 1 1 1 1 1 1 1 1 1 1 1
MASS 1000
SECTION_WIDTH 200 200
ASPECT_RATIO 50 50
)",
                          gc);
    ASSERT_TRUE(lv.mOk);
    // "long" has 14 gear ratios and the same idle and red line, so its range of engine speed has
    // no width. "missing" has no collection in the vault and stands for a car with no data of its
    // own.
    for (const char *name : {"long", "missing"}) {
        const Attrib::Gen::vehicle v(Attrib::StringToKey(name));
        float rpm = 0.0f, up[12] = {}, down[12] = {}, table[8] = {}, top = 0.0f;
        // The elements of a braced list are evaluated from left to right, so the rpm after each
        // query is the one that query has just written. Moving an rpm would check the wrong value.
        // Gear 13 is the last of the 14 ratios.
        std::vector<float> out = {Physics::Info::MaxTorque(v, rpm),
                                  rpm,
                                  Physics::Info::MaxInductedTorque(v, rpm),
                                  rpm,
                                  Physics::Info::MaxInductedPower(v, rpm),
                                  rpm,
                                  Physics::Info::InductionBoost(v, 2000.0f),
                                  Physics::Info::AvgInductedTorque(v, false),
                                  Physics::Info::AvgInductedTorque(v, true),
                                  Physics::Info::MaximumSpeed(v),
                                  Physics::Info::Speedometer(v, 2000.0f, G_FIRST),
                                  Physics::Info::Speedometer(v, 2000.0f, static_cast<GearID>(13)),
                                  Physics::Info::WheelDiameter(v, true),
                                  Physics::Info::EngineInertia(v, true),
                                  Physics::Info::AerodynamicSideForceAtAngle(v, 10.0f, 0.1f)};
        // The arrays hold 12 entries for a car with 14 ratios, so the size passed in has to limit
        // what is written. Entries that are not filled keep their zero and pass the check.
        Physics::Info::ShiftPoints(v, up, down, 12);
        out.insert(out.end(), up, up + 12);
        out.insert(out.end(), down, down + 12);
        Physics::Info::ComputeAccelerationTable(v, top, table, 8);
        out.insert(out.end(), table, table + 8);
        // The top speed is an output of ComputeAccelerationTable, so it can be added only after
        // that call.
        out.push_back(top);
        ExpectFinite(out, name);
    }
    // The vehicle instances live inside the loop and are gone by now, so none of them refers to
    // the vault when it is unloaded.
    Unload(lv);
}

} // namespace
