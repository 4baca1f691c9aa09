// The engine of a car: one tick at full throttle in third gear, with a
// turbocharger and the racing throttle model, on a fixture chassis whose
// wheels turn with the road (goal: at least 2 million ticks per second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/AttribSys.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/behaviors/Engine.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"
#include "UCOM/UCrc32.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchVault.hpp"
#include "tools/lib/VaultWriter.hpp"
#include "support/BenchActivity.hpp"

namespace {

// The dump is read by position. Layout offsets follow from the type sizes: TORQUE is a 44-byte
// Curve at 16, so UPSHIFT_THROTTLE starts at 60. In the Curve rows of the car the fifth number is
// a count n, and three runs of n numbers follow it: 9 is followed by 27 numbers in TORQUE, 3 by 9
// in UPSHIFT_CLUTCH. GEAR_RATIO and GEAR_EFFICIENCY run in parallel with eight entries each, and
// the ratio 0 has efficiency 0. A reference names a class and a collection that must also be in
// the text, as "nos shots" is.
const char *const kVault = R"(vault benchengine
type float 4
type bool 1 u8
type unsigned_int 4 u32
type unsigned_char 1 u8
type Attrib::RefSpec 12
type AxlePair 8 f32 f32
type Curve 44 curve
class vehicle layout 352
field TORQUE Curve layout 16
field UPSHIFT_THROTTLE Curve layout 60
field SECTION_WIDTH AxlePair layout 160
field RIM_SIZE AxlePair layout 168
field ASPECT_RATIO AxlePair layout 240
field TORQUE_SPLIT float layout 280
field RED_LINE float layout 284
field MASS float layout 288
field LOW_BOOST float layout 292
field IDLE float layout 296
field HIGH_BOOST float layout 300
field FLYWHEEL_MASS float layout 308
field FINAL_GEAR float layout 312
field FORCED_INDUCTION Attrib::RefSpec layout 336
field GEAR_RATIO float array
field GEAR_EFFICIENCY float array
field SPEED_LIMITER float array
field ENGINE_BRAKING float array
field NOS Attrib::RefSpec array
field MAX_RPM float
field ENGINE_BRAKING_NEUTRAL float
field CLUTCH_SLIP float
field UPSHIFT_CLUTCH Curve
field DOWNSHIFT_THROTTLE Curve
field DOWNSHIFT_CLUTCH Curve
field MIN_TIRE_TRACTION_TO_SHIFT_UP_FIRST_GEAR float
field MIN_TIRE_TRACTION_TO_SHIFT_UP float
field DRAG_SHIFT_ERROR Attrib::RefSpec
class pvehicle layout 8
field vehicle Attrib::RefSpec array
class table_data layout 416
field data float array max 100 layout 0
field argMin float layout 408
field argMax float layout 412
class nos layout 36
field TORQUE_BOOST float layout 0
field NOS_DISENGAGE float layout 20
field NOS_CAPACITY float layout 24
field FLOW_RATE float layout 28
field NOS_NUM_STAGES unsigned_char layout 32
class forced_induction layout 32
field Type unsigned_int layout 0
field PeakPSI float layout 8
field LagTime float layout 12
field HasBypassValve bool layout 16
field HasBlowoffValve bool layout 17
field BoostStartRPM float layout 20
field BoostMinThrottle float layout 24
field BoostAlwaysThrottle float layout 28
class drag_shift_error layout 12
field SHORT_SHIFT_PUNISH_FACTOR float layout 0
field MAX_SHIFT_DELAY float layout 4
field LATE_SHIFT_PUNISH_FACTOR float layout 8
field PERFECT_SHIFT_RANGE float array
collection vehicle car
TORQUE 1000 9000 0 400 9 0 0.125 0.25 0.375 0.5 0.625 0.75 0.875 1 0.45 0.575 0.675 0.7375 0.75 0.7125 0.625 0.5 0.375 0 0 0 0 0 0 0 0 0
UPSHIFT_THROTTLE 0 0.5 0 1 2 0 0.5 0 1 0 0
SECTION_WIDTH 245 275
RIM_SIZE 18 18
ASPECT_RATIO 40 35
TORQUE_SPLIT 0
RED_LINE 7000
MASS 1450
LOW_BOOST 0.1
IDLE 900
HIGH_BOOST 0.3
FLYWHEEL_MASS 8
FINAL_GEAR 3.6
FORCED_INDUCTION forced_induction turbo
GEAR_RATIO -3.2 0 3.3 2.1 1.5 1.15 0.95 0.8
GEAR_EFFICIENCY 0.9 0 0.92 0.93 0.94 0.95 0.95 0.94
ENGINE_BRAKING 0.4 0.3 0.2
NOS nos shots
MAX_RPM 7500
ENGINE_BRAKING_NEUTRAL 0.1
CLUTCH_SLIP 0.3
UPSHIFT_CLUTCH 0 0.25 0 1 3 0 0.1 0.25 1 1 0 0 0 0
DOWNSHIFT_THROTTLE 0 0.2 0 1 2 0 0.2 0.5 1 0 0
DOWNSHIFT_CLUTCH 0 0.2 0 1 3 0 0.1 0.2 1 1 0 0 0 0
MIN_TIRE_TRACTION_TO_SHIFT_UP_FIRST_GEAR 0.5
MIN_TIRE_TRACTION_TO_SHIFT_UP 0.7
DRAG_SHIFT_ERROR drag_shift_error default
collection pvehicle car
vehicle vehicle car
collection table_data 0xE3762E23
data 0 0.15 0.3 0.45 0.6 0.75 0.9 1
argMin 0
argMax 1
collection table_data 0x379B7231
data 0 0.14 0.28 0.42 0.56 0.7 0.85 1
argMin 0
argMax 1
collection nos default
collection nos shots
TORQUE_BOOST 0.4
NOS_DISENGAGE 1
NOS_CAPACITY 4
NOS_NUM_STAGES 2
collection forced_induction default
collection forced_induction turbo
Type 1
PeakPSI 9
LagTime 0.8
HasBlowoffValve 1
BoostStartRPM 0.3
BoostMinThrottle 0.2
BoostAlwaysThrottle 0.9
collection drag_shift_error default
)";

// Holds the pedal at full throttle. ClearInput and SetControlGas do nothing, so no call through
// the interface can change the 1.0 and every tick sees the same load.
class Controls : public IInput {
public:
    explicit Controls(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override {}
    void SetControlGas(float) override {}
    float GetControlGas() const override { return 1.0f; }
};

// Four wheels turning at 30 m/s; what the engine sets is kept.
class Wheels : public IChassis {
public:
    explicit Wheels(UCOM::Object *o) : IChassis(o) {}
    float GetWheelTraction(unsigned int) const override { return 1.0f; }
    int GetNumWheels() const override { return 4; }
    const UMath::Vector3 &GetWheelPos(unsigned int) const override { return UMath::Vector3::kZero; }
    bool IsWheelOnGround(unsigned int) const override { return true; }
    int GetNumWheelsOnGround() const override { return 4; }
    // The mask keeps an index inside the four-element array: 5 reads wheel 1 and -1 reads wheel 3.
    float GetWheelAngularVelocity(int w) const override { return av[w & 3]; }
    void SetWheelAngularVelocity(int w, float v) override { av[w & 3] = v; }
    void SetWheelMaxAngularVelocity(int w, float v) override { cap[w & 3] = v; }
    float GetWheelIdealTorque(unsigned int) const override { return 2000.0f; }
    void MatchSpeed(float) override {}
    // Overwrites whatever wheel speeds the last tick set, so each tick starts from the same road
    // speed. 30 m/s over a radius of 0.325 m is about 92.3 rad/s. The radius agrees with the
    // second tyre size in the vault: half of an 18 inch rim is 228.6 mm, and 35% of 275 mm adds
    // 96.3 mm, 324.9 mm in all.
    void Roll() {
        for (float &w : av)
            w = 30.0f / 0.325f;
    }
    float av[4] = {};
    float cap[4] = {};
};

// Plain pointers into the simulated car. Nothing here deletes them, and they are used until the
// process ends.
struct Bench {
    Engine *engine;
    Wheels *wheels;
};

// Builds the car on the first call and returns the same one afterwards. The benchmark library may
// run the function several times while it looks for an iteration count, and the event system,
// vault and simulation must be started only once.
const Bench &Car() {
    static const Bench bench = [] {
        BenchSupport::StartEvents(65536, 65536);
        BenchSupport::LoadVault(kVault);
        Sim::Init(BenchSupport::kActive, false);
        // The key is looked up among the loaded collections, so the vault has to be in place
        // first. The pvehicle row "car" then refers to the vehicle row "car".
        const Attrib::Gen::pvehicle attributes(Attrib::StringToKey("car"));
        PVehicle *car =
            new PVehicle(DRIVER_RACER, attributes, UMath::Vector3(0, 0, 1), UMath::Vector3(0, 0, 0), nullptr,
                         nullptr, PVehicle::Resource(), nullptr, false);
        // The controls and wheels are built on the car before the engine behaviour is loaded, so
        // both interfaces are already there when the engine is constructed.
        new Controls(car);
        Bench b{nullptr, new Wheels(car)};
        // The cast is not checked at run time, so the name given must produce an Engine. A null
        // result stays null through the cast and is caught below.
        b.engine = static_cast<Engine *>(
            car->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_ENGINE), UCrc32("Engine"), EngineParams()));
        if (!b.engine)
            std::abort();
        // The timed loop never asks for a gear, and the check after it expects the car still to be
        // in third.
        b.engine->SetTransmissionOverride(OVERRIDE_MANUAL);
        b.engine->Shift(G_THIRD);
        // 120 ticks of 1/60 s are two simulated seconds, run untimed to let the shift and the
        // turbocharger settle before measuring.
        for (int i = 0; i < 120; ++i) {
            b.wheels->Roll();
            b.engine->OnTaskSimulate(1.0f / 60.0f);
        }
        return b;
    }();
    return bench;
}

void BM_EngineTick(benchmark::State &state) {
    const Bench &b = Car();
    for (auto _ : state) {
        b.wheels->Roll();
        b.engine->OnTaskSimulate(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    // Looks at the state after the last tick, so a car that stalled or left its gear gives an
    // error instead of a flattering time. The throttle test is written as a negated comparison so
    // that NaN fails it too.
    if (b.engine->GetGear() != G_THIRD || !b.engine->IsClutchEngaged() || !(b.engine->GetThrottle() > 0.5f) ||
        !(b.engine->GetDriveTorque() != 0.0f))
        state.SkipWithError("the engine is not driving in third");
    // One item is one tick, which makes the reported rate directly comparable with the goal.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineTick);

} // namespace
