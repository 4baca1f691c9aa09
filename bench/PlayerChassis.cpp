// The player's car on the sample coupe, rolling at 30 m/s on flat ground with
// its human driver steering: one tick of its chassis, and one tick of its
// chassis and engine together.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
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
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Physics/behaviors/ChassisHuman.hpp"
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

// The sample disc's database, from its description beside this file.
std::string SampleVault() {
    // The path is built from this source file's own name: everything after the last slash is
    // dropped and the data path is added, so bench/PlayerChassis.cpp leads to bench/../data. If
    // the compiler was given a relative name, the result depends on the working directory.
    std::string path = __FILE__;
    path = path.substr(0, path.find_last_of('/')) + "/../data/GLOBAL/ATTRIBUTES.vaults";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // A missing file also ends up here as empty text. There is no benchmark state to report to at
    // this point, so the program stops.
    if (text.str().empty())
        std::abort();
    return text.str();
}

// Fixed controls, half gas and a slight steer, so each tick gets the same driver input.
class Controls : public IInput {
public:
    explicit Controls(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override {}
    void SetControlGas(float) override {}
    float GetControlGas() const override { return 0.5f; }
    float GetControlSteering() const override { return 0.2f; }
};

// The human driver steers: the race-style steering model runs each tick.
class Human : public IHumanAI {
public:
    explicit Human(UCOM::Object *o) : IHumanAI(o) {}
    bool GetAiControl() const override { return false; }
};

// A bare vehicle object: it has no model and does nothing in its own tick, so the cost measured is
// that of the behaviours loaded into it.
class Car : public PhysicsObject {
public:
    explicit Car(const Attrib::Instance &attributes) : PhysicsObject(attributes, SIMABLE_VEHICLE, 0, 0) {}
    void OnTaskSimulate(float) override {}
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
};

// Null until PlayerCar has run for the first time, so call that before using it.
Behavior *gEngine = nullptr;

// The sample coupe with its engine at 30 m/s on level ground, its body only moved by its
// velocity, resting on its wheels.
ChassisHuman *PlayerCar() {
    // The setup runs once, on the first call. Both benchmarks then share this car, and the later
    // one goes on from the state in which the earlier one left it.
    static ChassisHuman *chassis = [] {
        BenchSupport::StartEvents(65536, 65536);
        BenchSupport::LoadVault(SampleVault());
        // Not deleted, so the world stays loaded for as long as the benchmarks run.
        new LoadedWorld(PlaneWorld(500.0f, "default"));
        Sim::Init(BenchSupport::kActive, false);
        // Looks the car up by key, which needs the vault loaded above.
        const Attrib::Gen::pvehicle attributes(Attrib::StringToKey("vantor"));
        Car *car = new Car(attributes);
        // The pointers are not kept: the two interfaces are tied to the car through the object
        // passed to their constructors.
        new Controls(car);
        new Human(car);
        // Body and velocity share one heading, so the car starts without sideways slip. At 0.3 rad
        // the forward axis is about (0.296, 0, 0.955) and the velocity about (8.9, 0, 28.7), which
        // is 30 m/s long.
        const float heading = 0.3f, sinH = std::sin(heading), cosH = std::cos(heading);
        UMath::Matrix4 orientation = UMath::Matrix4::kIdentity;
        orientation.v0 = UMath::Vector4(cosH, 0.0f, -sinH, 0.0f);
        orientation.v2 = UMath::Vector4(sinH, 0.0f, cosH, 0.0f);
        const UMath::Vector3 at(0.0f, 0.55f, 0.0f), velocity(30.0f * sinH, 0.0f, 30.0f * cosH), zero(0, 0, 0),
            moment(2500, 2700, 700), dimension(0.9f, 0.5f, 2.2f);
        RBComplexParams body(at, velocity, zero, orientation, 1450.0f, moment, dimension, true, nullptr, 0);
        car->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("RigidBody"), body);
        gEngine = car->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_ENGINE), UCrc32("Engine"), EngineParams());
        if (!gEngine)
            std::abort();
        auto *c = static_cast<ChassisHuman *>(car->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION),
                                                                UCrc32("ChassisHuman"), SuspensionParams()));
        if (!c)
            std::abort();
        // The engine was loaded before the chassis existed, so each is told about the other once
        // both are there.
        gEngine->OnBehaviorChange(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION));
        c->OnBehaviorChange(UCrc32(BEHAVIOR_MECHANIC_ENGINE));
        c->Reset();
        // The same 30 m/s as the body's velocity, so that the drivetrain and the road speed agree
        // from the first tick.
        c->MatchSpeed(30.0f);
        // Gathers the ground around the starting point. The lookup can give null, and then this
        // step is skipped.
        if (WCollider *collider = WCollider::Get(car->GetWorldID()))
            collider->Refresh(at, 3.0f, false);
        return c;
    }();
    return chassis;
}

// Times the chassis alone; the difference from the benchmark below shows what the engine adds.
void BM_ChassisHumanTick(benchmark::State &state) {
    ChassisHuman *chassis = PlayerCar();
    for (auto _ : state) {
        chassis->OnTaskSimulate(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    // Looked at after the loop, so it costs no measured time. A car off its wheels would skip much
    // of the tyre work, so its figure is reported as an error.
    if (chassis->GetNumWheelsOnGround() != 4)
        state.SkipWithError("the car is not on its wheels");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChassisHumanTick);

// One player car's tick: its chassis and its engine.
void BM_PlayerCarTick(benchmark::State &state) {
    // This call also sets gEngine, so it has to come before the loop even when this benchmark is
    // run by itself.
    ChassisHuman *chassis = PlayerCar();
    for (auto _ : state) {
        chassis->OnTaskSimulate(1.0f / 60.0f);
        gEngine->OnTaskSimulate(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    if (chassis->GetNumWheelsOnGround() != 4)
        state.SkipWithError("the car is not on its wheels");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerCarTick);

} // namespace
