// The player's input step: the human driver of the sample coupe reads one
// step's controller actions (gas, brake, steering both ways) from the
// player's action queue into the car's controls, automatic reverse and the
// shifting rules included.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "AI/common/AIVehicleHuman.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Database/FEOptions.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Input/ActionID.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimEntity.hpp"
#include "Sim/common/SimKernel.hpp"
#include "Support/GameFakes.hpp"
#include "UCOM/UCrc32.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchActivity.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchVault.hpp"

namespace {

// The least car that can carry a behaviour: its simulation task is empty and it has no model, so
// the benchmark measures the input code and not the physics.
class Car : public PhysicsObject {
public:
    explicit Car(const Attrib::Instance &attributes) : PhysicsObject(attributes, SIMABLE_VEHICLE, 0, 0) {}
    void OnTaskSimulate(float) override {}
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
};

// The local player at pad 0 with its settings.
class Driver : public Sim::Entity {
public:
    // mLog and mSettings are declared before mPlayer, so both are already constructed when the
    // player receives them and are destroyed only after it. Keep that order.
    Driver() : mPlayer(this, mLog, true, 0) {
        mPlayer.mControllerPort = 0;
        mPlayer.mPlayerSettings = &mSettings;
    }
    using Sim::Entity::SetPosition;
    // Positions are ignored. Overriding one overload would hide the base's others, hence the using
    // declaration above.
    void SetPosition(const UMath::Vector3 &) override {}
    Fakes::Log mLog;
    PlayerSettings mSettings;
    Fakes::Player mPlayer;
};

// The static's initialiser runs once, and the car and driver stay for the whole process. The vault
// has to be loaded before the car is created, since the car's attributes are looked up in it by
// key.
AIVehicleHuman *Human() {
    static AIVehicleHuman *human = [] {
        BenchSupport::StartEvents(65536, 65536);
        const std::string file = __FILE__;
        BenchSupport::LoadSampleVault(file.substr(0, file.rfind("/bench/")));
        Sim::Init(BenchSupport::kActive, false);
        Car *car = new Car(Attrib::Gen::pvehicle(Attrib::StringToKey("vantor")));
        auto *h = static_cast<AIVehicleHuman *>(
            car->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_AI), UCrc32("AIVehicleHuman"), AIParams()));
        // There is no benchmark state here to report an error through, so a missing behaviour ends
        // the program.
        if (!h)
            std::abort();
        car->AttachEntity(new Driver);
        h->FetchInput(); // binds the queue to the player's pad
        return h;
    }();
    return human;
}

void BM_HumanInputStep(benchmark::State &state) {
    AIVehicleHuman *human = Human();
    ActionQueue *queue = human->GetActionQueue();
    float gas = 0.1f;
    for (auto _ : state) {
        // Gas climbs by 0.01 a step from 0.1 to just past 0.9 and then starts over, so each step
        // brings a changed value that is never zero. The check after the loop relies on that.
        gas = gas > 0.9f ? 0.1f : gas + 0.01f;
        // Left 0.2 and right 0.5 are sent together, so the steering that results is their
        // difference, 0.3 to the right.
        ActionData a(GAMEACTION_GAS, gas, 0), b(GAMEACTION_BRAKE, 0.0f, 0), l(GAMEACTION_STEERLEFT, 0.2f, 0),
            r(GAMEACTION_STEERRIGHT, 0.5f, 0);
        queue->ReceiveAction(a, false);
        queue->ReceiveAction(b, false);
        queue->ReceiveAction(l, false);
        queue->ReceiveAction(r, false);
        human->FetchInput();
        benchmark::DoNotOptimize(human->GetControlSteering());
    }
    // Checked once, outside the timing: steering must be within 0.01 of 0.3 and gas above zero.
    // Written as negated comparisons, the test also rejects a NaN.
    if (!(human->GetControlSteering() > 0.29f && human->GetControlSteering() < 0.31f) ||
        !(human->GetControlGas() > 0.0f))
        state.SkipWithError("the actions did not reach the controls");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HumanInputStep);

} // namespace
