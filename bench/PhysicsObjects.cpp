// Physics objects: the lookup of a simable by handle among 160 live ones
// (goal: at least 100 million lookups/s), and the physics level's pass over
// 160 objects with 8 behaviours each against a plain loop of the same
// virtual calls (goal: at most 1.3 times as long).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Nokra/bStringHash.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"
#include "Sim/common/SimTask.hpp"
#include "UCOM/UCrc32.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchActivity.hpp"

namespace {

void StartEvents() {
    static bool started = [] {
        BenchSupport::StartEvents(65536, 65536);
        return true;
    }();
    (void)started;
}

class Work : public Behavior {
public:
    explicit Work(const BehaviorParams &bp) : Behavior(bp, 0) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new Work(bp); }
    void Reset() override {}
    // Each its own count, so that the calls do not wait for one another.
    void OnTaskSimulate(float) override { ++mTicks; }
    int mTicks = 0;
};
Behavior::Prototype gWork(UCrc32("BenchWork"), &Work::Construct);

class Thing : public PhysicsObject {
public:
    Thing() : PhysicsObject(Attrib::Instance(), SIMABLE_SMACKABLE, 0, 0) {}
    void OnTaskSimulate(float) override { ++mTicks; }
    int mTicks = 0;
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
};

constexpr int kObjects = 160;
constexpr int kBehaviors = 8;

std::vector<Thing *> MakeObjects() {
    std::vector<Thing *> things;
    for (int i = 0; i < kObjects; ++i) {
        Thing *t = new Thing;
        for (int b = 0; b < kBehaviors; ++b)
            t->LoadBehavior(UCrc32(static_cast<uint32_t>(0x1000 + b)), UCrc32("BenchWork"), Sim::Param());
        things.push_back(t);
    }
    return things;
}

// One running simulation and one set of objects for every benchmark, so
// that the pass and the plain loop reach the same memory in the same layout.
const std::vector<Thing *> &Objects() {
    static const std::vector<Thing *> things = [] {
        StartEvents();
        Sim::Init(BenchSupport::kActive, false);
        return MakeObjects();
    }();
    return things;
}

void BM_SimableLookupAmong160(benchmark::State &state) {
    const std::vector<Thing *> &things = Objects();
    // Handles in a scattered order, so the search cannot learn one path.
    std::vector<HSIMABLE> handles;
    for (int i = 0; i < 1024; ++i)
        handles.push_back(things[(i * 97) % kObjects]->GetInstanceHandle());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindSimable(handles[i]));
        i = (i + 1) & 1023u;
    }
    state.counters["lookups/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimableLookupAmong160);

// The physics level as the scheduler runs it each tick.
void BM_PhysicsLevelPass(benchmark::State &state) {
    const std::vector<Thing *> &things = Objects();
    for (auto _ : state)
        SimTask::UpdateSchedule(static_cast<int>(Schedule::Physics), 0.016f, 0.0f);
    benchmark::DoNotOptimize(things.front()->mTicks);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PhysicsLevelPass);

// The same virtual calls on the same objects from plain arrays, for the ratio.
void BM_PlainLoopOfTheSameCalls(benchmark::State &state) {
    const std::vector<Thing *> &things = Objects();
    std::vector<PhysicsObject *> objects(things.begin(), things.end());
    std::vector<Behavior *> behaviors;
    for (Thing *t : things)
        for (std::size_t b = 0; b < t->GetBehaviors().size(); ++b)
            behaviors.push_back(t->GetBehaviors()[b]);
    for (auto _ : state) {
        for (int o = 0; o < kObjects; ++o) {
            objects[o]->OnTaskSimulate(0.016f);
            for (int b = 0; b < kBehaviors; ++b)
                behaviors[o * kBehaviors + b]->OnTaskSimulate(0.016f);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(things.front()->mTicks);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PlainLoopOfTheSameCalls);

} // namespace
