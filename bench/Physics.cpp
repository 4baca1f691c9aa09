// The per-tick cost of the physics models: a 16-knot tuning curve, one tyre
// with its contact patch, and the suspension, torque distribution, stability
// control and aerodynamics of one car.
#include "Math/Spline.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bMemory.hpp"
#include "Physics/Core/Aerodynamics.hpp"
#include "Physics/Core/Curve.hpp"
#include "Physics/Core/StabilityManagement.hpp"
#include "Physics/Core/Suspension.hpp"
#include "Physics/Core/Tire.hpp"
#include "Physics/Core/Transmission.hpp"
#include "Physics/PhysicsTypes.hpp"
#include "tests/Physics/TireSupport.hpp"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

using namespace Physics::Core;

// The allocators' state; a step that allocates changes it.
struct AllocationMark {
    // Both amounts are read when the mark is built, so build it after the setup, which may
    // allocate, and just before the loop to be checked.
    int freeBytes = bCountFreeMemory(0);
    uint32_t fastUsed = gFastMem.GetUsed();
    bool Same() const { return freeBytes == bCountFreeMemory(0) && fastUsed == gFastMem.GetUsed(); }
};

// Builds a curve whose knots lie on a 0 to 1 scale, with the real ranges held apart in xMin to
// yMax. The 48 floats are three runs of 16: x, y, then the second derivatives that the spline call
// fills in.
Curve SixteenKnots() {
    float data[48];
    for (int i = 0; i < 16; ++i) {
        data[i] = static_cast<float>(i) / 15.0f;
        // Gives an uneven curve between 0.5 and 0.9: for i = 3, 21 % 5 = 1, so y = 0.5 + 0.4 / 4 =
        // 0.6.
        data[16 + i] = 0.5f + 0.4f * static_cast<float>((i * 7) % 5) / 4.0f;
    }
    Math::spline(data, data + 16, 16, 1e30f, 1e30f, data + 32);
    float *block = static_cast<float *>(bMalloc(sizeof(data), 0));
    std::memcpy(block, data, sizeof(data));
    Curve source;
    source.xMin = 1000.0f;
    source.xMax = 8000.0f;
    source.yMin = 100.0f;
    source.yMax = 400.0f;
    VariableArray *arrays[3] = {&source.X, &source.Y, &source.Y2};
    for (int a = 0; a < 3; ++a) {
        // The three arrays point into the one block, at offsets 0, 16 and 32, so none of them may
        // be freed by itself.
        arrays[a]->mArray.set(block + 16 * a);
        arrays[a]->mLength = 16;
    }
    Curve curve;
    // The clone must come before the block is freed, since the returned curve relies on having its
    // own copy of the knots.
    curve.Clone(source);
    bFree(block);
    return curve;
}

void BM_CurveGetValue(benchmark::State &state) {
    const Curve curve = SixteenKnots();
    float x = 900.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.GetValue(x));
        // Sweeps x from 900 to just above 8100 in steps of 13.7, so the lookups fall in all the
        // intervals and also beyond both ends of the 1000 to 8000 range.
        x = x > 8100.0f ? 900.0f : x + 13.7f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveGetValue);

// The shared road patch with this car's mass, returned by value so that each benchmark can change
// its own.
TirePatch::State Patch() {
    TirePatch::State p = RoadTirePatch();
    p.mass = 1400.0f;
    return p;
}

// The contact patch alone, as the computer drivers' handling figures use it.
void BM_TirePatchCompute(benchmark::State &state) {
    TirePatch::State p = Patch();
    p.load = 4000.0f;
    p.staticGrip = 1.1f;
    p.surfaceGripCoef = 1.0f;
    p.time = 1.0f / 60.0f;
    p.lateralSpeed = 1.0f;
    TirePatch::Result r;
    float slip = 0.0f;
    for (auto _ : state) {
        p.slipRatio = slip;
        p.slipAngle = 0.5f * slip;
        TirePatch::Compute(p, r);
        benchmark::DoNotOptimize(r);
        // Slip climbs by 0.001 and jumps back to -0.3 once it passes 0.3, so driving and braking
        // slip are both covered. The angle follows at half of it: 0.2 gives 0.1.
        slip = slip > 0.3f ? -0.3f : slip + 0.001f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TirePatchCompute);

// Runs one tyre as a continuing simulation, with each step starting from the wheel speed that the
// last one produced.
void BM_TireCompute(benchmark::State &state) {
    Tire::State s;
    Tire::InitState(s);
    s.forwardNormal = UVector3(0.0f, 0.0f, 1.0f);
    s.lateralNormal = UVector3(1.0f, 0.0f, 0.0f);
    s.tireVelocity = UVector3(1.0f, 0.0f, 25.0f);
    s.radius = 0.32f;
    s.angularVelocity = 80.0f;
    s.load = 4000.0f;
    s.time = 1.0f / 60.0f;
    s.staticGrip = 1.1f;
    s.surfaceDriveGrip = 1.0f;
    s.surfaceRollResistance = 1.0f;
    s.slipSlope0 = 0.3f;
    s.throttleControlValue = 3.0f;
    s.driveTorque = 600.0f;
    s.gasInput = 0.8f;
    s.carSpeed = 25.0f;
    s.gear = G_THIRD;
    s.clutchEngaged = true;
    s.maxAngularVelocityFromEngine = 120.0f;
    s.antiBrakeLockSystemLevel = 2;
    TirePatch::State patch = Patch();
    Tire::Result r;
    Tire::InitResultState(r);
    // Taken after the states are set up, so only the steps themselves are checked.
    const AllocationMark mark;
    for (auto _ : state) {
        Tire::Compute(s, patch, r, &patch);
        // Without these two copies each step would repeat the first one's inputs. The patch also
        // persists from step to step.
        s.angularVelocity = r.angularVelocity;
        s.longitudinal_Fxo = r.longitudinal_Fxo;
        benchmark::DoNotOptimize(r);
    }
    // Checked once after the loop, which keeps the allocator queries out of the timing. An
    // allocation turns the result into an error.
    if (!mark.Same())
        state.SkipWithError("the tyre step allocated");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TireCompute);

// Holds the inputs and results of the four models side by side, so that a step can pass values
// between them without allocating.
struct Car {
    Suspension::State suspension;
    Suspension::Result suspended;
    Transmission::State transmission;
    Transmission::Result distributed;
    StabilityManagement::State stability;
    StabilityManagement::Result stabilised;
    Aerodynamics::State aero;
    Aerodynamics::Result aeroResult;

    Car() {
        // Must come first, as it wipes the whole object. It gives a zero start to what is not set
        // below, such as aeroResult.liftTimer, which the first Step reads before aerodynamics has
        // written any result.
        std::memset(static_cast<void *>(this), 0, sizeof(*this));
        suspension.vehicleUpVector = UVector3(0.0f, 1.0f, 0.0f);
        suspension.vehicleForwardVector = UVector3(0.0f, 0.0f, 1.0f);
        for (int w = 0; w < 4; ++w) {
            suspension.groundNormal[w] = UVector3(0.05f, 0.998f, 0.0f);
            suspension.steeringNormal[w] = UVector3(0.0f, 0.0f, 1.0f);
            suspension.lateralNormal[w] = UVector3(1.0f, 0.0f, 0.0f);
            suspension.compression[w] = 0.05f;
            // Differs by wheel, 0, 0.002, 0.004 and 0.006, so the four wheels do not all get the
            // same input.
            suspension.penetration[w] = 0.002f * static_cast<float>(w);
            transmission.isOnGround[w] = true;
            transmission.angularVelocity[w] = 80.0f;
            transmission.forwardVelocity[w] = 25.0f;
            transmission.idealTorque[w] = 1200.0f;
        }
        for (int a = 0; a < 2; ++a) {
            suspension.ride_height_specs[a] = 0.05f;
            suspension.travel_specs[a] = 0.15f;
            suspension.spring_specs[a] = 50000.0f;
            suspension.progression[a] = 2.0f;
            suspension.sway_specs[a] = 8000.0f;
            suspension.shock_specs[a] = 3000.0f;
            suspension.shock_ext_specs[a] = 4000.0f;
            suspension.shock_valving[a] = 0.1f;
            suspension.shock_digression[a] = 0.6f;
        }
        suspension.shockBlowout = 10.0f;
        suspension.time = 1.0f / 60.0f;
        suspension.mass = 1400.0f;
        transmission.differential[0] = 0.3f;
        transmission.differential[1] = 0.6f;
        transmission.differential[2] = 0.5f;
        transmission.torqueSplit = 0.4f;
        transmission.torqueSlipSlope0 = 0.3f;
        transmission.driveTorque = 2400.0f;
        transmission.engineBrakingTorque = 80.0f;
        // The values are matched to the fields by position, so a change in the order of State's
        // fields must be repeated here.
        stability = StabilityManagement::State{25.0f, 1.0f, 1.0f / 60.0f, 0.1f, 3, 0.3f, 0.5f, 0.4f, 0.0f};
        aero.bodyMatrix = UMath::Matrix4::kIdentity;
        aero.linearVelocity = UMath::Vector3(0.5f, 0.0f, 25.0f);
        // The body matrix is the identity, so the local velocity equals the world one. Turning the
        // body would mean rotating this value too.
        aero.carLocalVelocity = aero.linearVelocity;
        aero.carBodyDimension = UMath::Vector3(1.8f, 1.3f, 4.5f);
        aero.dragCoefficient = 0.4f;
        aero.aeroCoefficient = 0.5f;
        aero.aeroCoefficientMaxGroundEffect = 0.9f;
        aero.aeroCoefficientMaxLift = -0.2f;
        aero.aeroCoefficient90DegLoss = -0.5f;
        aero.aeroCG = 50.0f;
        aero.aeroFrontZ = 1.4f;
        aero.aeroRearZ = -1.4f;
        aero.minHeightAtRest = 0.12f;
        aero.bodyRideHeightNoDownforce = 0.12f;
        aero.groundEffectHeightRatio = 50.0f;
        aero.liftHeightRatio = 150.0f;
        aero.groundEffect = 1.0f;
        aero.gasInput = 0.8f;
        aero.carSpeed = 25.0f;
        aero.slipAngle = 0.01f;
        aero.dT = 1.0f / 60.0f;
    }

    // One tick in dependency order: suspension gives the ride height that aerodynamics needs, and
    // stability control gives the torque bias that the transmission needs.
    void Step() {
        Suspension::Compute(suspension, suspended);
        // Carries the compression forward, so the next tick continues the wheels' travel and does
        // not restart from 0.05.
        for (int w = 0; w < 4; ++w)
            suspension.compression[w] = suspended.compression[w];
        StabilityManagement::Compute(stability, stabilised);
        stability.underSteerTimer = stabilised.underSteerTimer;
        // Has to happen before the transmission runs, or it would use the bias of the tick before.
        for (int w = 0; w < 4; ++w)
            transmission.escTorqueBias[w] = stabilised.torqueAmount[w];
        Transmission::Compute(transmission, distributed);
        aero.bodyRideHeight = suspended.bodyRideHeight;
        aero.frontToRearHeightRatio = suspended.frontToRearHeightRatio;
        // This is still the previous tick's result, fed back as the starting timer before Compute
        // is given aeroResult to fill again.
        aero.liftTimer = aeroResult.liftTimer;
        Aerodynamics::Compute(aero, aeroResult);
    }
};

void BM_CarStep(benchmark::State &state) {
    Car car;
    // The car is fully built by now, so any difference found afterwards comes from the steps.
    const AllocationMark mark;
    for (auto _ : state) {
        car.Step();
        benchmark::DoNotOptimize(car.aeroResult);
        benchmark::DoNotOptimize(car.distributed);
    }
    if (!mark.Same())
        state.SkipWithError("the car step allocated");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CarStep);

} // namespace
