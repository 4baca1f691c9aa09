// The simplified chassis of computer cars: one tick on flat ground (goal: at
// least 2 million per second), and the drafting pass over twenty drafting
// cars (goal: at most 25 us per pass).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/AttribSys.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/simsurface.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Drafter.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/behaviors/ChassisSimple.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"
#include "UCOM/UCrc32.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WWorldPos.hpp"
#include "tests/Support/WorldSupport.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchVault.hpp"
#include "tools/lib/VaultWriter.hpp"
#include "support/BenchActivity.hpp"

namespace {

// The chassis' attributes of one car, laid out as the game reads them.
const char *const kVault = R"(vault benchchassis
type float 4
type Attrib::RefSpec 12
type AxlePair 8 f32 f32
class vehicle layout 352
field BRAKES AxlePair layout 104
field SWAYBAR_STIFFNESS AxlePair layout 128
field SPRING_STIFFNESS AxlePair layout 136
field SHOCK_VALVING AxlePair layout 144
field SHOCK_DIGRESSION AxlePair layout 152
field SECTION_WIDTH AxlePair layout 160
field RIM_SIZE AxlePair layout 168
field ASPECT_RATIO AxlePair layout 240
field ROLL_CENTER float layout 276
field TORQUE_SPLIT float layout 280
field MASS float layout 288
field FRONT_WEIGHT_BIAS float layout 304
field EBRAKE float layout 316
field DRAG_COEFFICIENT float layout 320
field AERO_COEFFICIENT float layout 328
field AERO_CG float layout 332
field YAW_SPEED float array
field Mu0 AxlePair array
field TRACK_WIDTH AxlePair
field FRONT_AXLE float
field WHEEL_BASE float
field SPRING_PROGRESSION AxlePair
field SHOCK_STIFFNESS AxlePair
field SHOCK_EXT_STIFFNESS AxlePair
field SHOCK_BLOWOUT float
field TRAVEL AxlePair
field RIDE_HEIGHT AxlePair
field STEERING float
class pvehicle layout 8
field vehicle Attrib::RefSpec array
class simsurface
field STICK float
field DRIVE_GRIP float
field LATERAL_GRIP float
field ROLLING_RESISTANCE float
collection vehicle car
BRAKES 600 450
SWAYBAR_STIFFNESS 200 150
SPRING_STIFFNESS 450 400
SHOCK_VALVING 0.3 0.3
SHOCK_DIGRESSION 0 0
SECTION_WIDTH 245 275
RIM_SIZE 18 18
ASPECT_RATIO 40 35
ROLL_CENTER 0.1
MASS 1400
FRONT_WEIGHT_BIAS 50
EBRAKE 800
DRAG_COEFFICIENT 0.4
AERO_COEFFICIENT 0.3
AERO_CG 50
YAW_SPEED 1
Mu0 1.1 1.08
TRACK_WIDTH 1.6 1.6
FRONT_AXLE 1.3
WHEEL_BASE 2.6
SPRING_PROGRESSION 2 2
SHOCK_STIFFNESS 30 30
SHOCK_EXT_STIFFNESS 30 30
SHOCK_BLOWOUT 20
TRAVEL 6 6
RIDE_HEIGHT 4 4
STEERING 1
collection pvehicle car
vehicle vehicle car
collection simsurface default
DRIVE_GRIP 1
LATERAL_GRIP 1
ROLLING_RESISTANCE 0.5
)";

class Controls : public IInput {
public:
    explicit Controls(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override {}
    void SetControlGas(float) override {}
    float GetControlGas() const override { return 0.5f; }
    float GetControlSteering() const override { return 0.2f; }
};

class Car : public PhysicsObject {
public:
    explicit Car(const Attrib::Instance &attributes) : PhysicsObject(attributes, SIMABLE_VEHICLE, 0, 0) {}
    void OnTaskSimulate(float) override {}
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
};

struct World {
    std::vector<ChassisSimple *> chassis;
};

// Twenty cars in a column at 50 m/s, each 15 m behind the one before and a
// little to one side or the other, their bodies only moved by their
// velocities, resting 0.55 m above the ground. The road runs across the
// world's axes: on an axis the cones' sideways components would turn
// towards zero by a fifth each pass and end as denormal numbers, which
// cost many times an ordinary operation.
const World &Cars() {
    static const World world = [] {
        BenchSupport::StartEvents(65536, 65536);
        BenchSupport::LoadVault(kVault);
        // Level ground of the default surface under the column, for the whole run.
        new LoadedWorld(PlaneWorld(500.0f, "default"));
        Sim::Init(BenchSupport::kActive, false);
        World w;
        const Attrib::Gen::pvehicle attributes(Attrib::StringToKey("car"));
        const float heading = 0.3f, sinH = std::sin(heading), cosH = std::cos(heading);
        UMath::Matrix4 orientation = UMath::Matrix4::kIdentity;
        orientation.v0 = UMath::Vector4(cosH, 0.0f, -sinH, 0.0f);
        orientation.v2 = UMath::Vector4(sinH, 0.0f, cosH, 0.0f);
        for (int i = 0; i < 20; ++i) {
            Car *car = new Car(attributes);
            new Controls(car);
            const float back = -15.0f * static_cast<float>(i), side = i % 2 ? 0.3f : -0.3f;
            const UMath::Vector3 at(back * sinH + side * cosH, 0.55f, back * cosH - side * sinH);
            const UMath::Vector3 velocity(50.0f * sinH, 0.0f, 50.0f * cosH), zero(0, 0, 0),
                moment(2500, 2700, 700), dimension(0.9f, 0.5f, 2.2f);
            RBComplexParams body(at, velocity, zero, orientation, 1400.0f, moment, dimension, true, nullptr,
                                 0);
            car->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("RigidBody"), body);
            auto *c = static_cast<ChassisSimple *>(car->LoadBehavior(
                UCrc32(BEHAVIOR_MECHANIC_SUSPENSION), UCrc32("ChassisSimple"), SuspensionParams()));
            if (!c)
                std::abort();
            c->Reset();
            // The wheels search the ground through the body's collider.
            if (WCollider *collider = WCollider::Get(car->GetWorldID()))
                collider->Refresh(at, 3.0f, false);
            w.chassis.push_back(c);
        }
        return w;
    }();
    return world;
}

void BM_ChassisSimpleTick(benchmark::State &state) {
    ChassisSimple *chassis = Cars().chassis.front();
    for (auto _ : state) {
        chassis->OnTaskSimulate(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    if (chassis->GetNumWheelsOnGround() != 4)
        state.SkipWithError("the car is not on its wheels");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChassisSimpleTick);

void BM_UpdateDrafters20(benchmark::State &state) {
    const World &world = Cars();
    Chassis::State s;
    for (ChassisSimple *c : world.chassis)
        c->ComputeState(1.0f / 60.0f, s);
    // The cones turn behind the cars over the first passes.
    for (int i = 0; i < 60; ++i)
        UpdateDrafters(1.0f / 60.0f);
    for (auto _ : state) {
        UpdateDrafters(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    if (IDrafter::Count(DRAFTABLE_ALL) != 20 || !world.chassis[1]->IsDrafting())
        state.SkipWithError("not twenty drafting cars");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateDrafters20)->Unit(benchmark::kMicrosecond);

} // namespace
