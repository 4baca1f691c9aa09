// The simulation kernel: one level pass over 1,000 tasks against a plain
// loop of the same virtual calls (goal: at most 1.3 times as long), empty
// ticks through the two event queues (goal: 500,000 ticks/s), and
// collision dispatch into a full table of 256 listener nodes (goal: 50
// million dispatches/s).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Nokra/bStringHash.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Sim/common/SimKernel.hpp"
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

// A game activity that keeps the simulation active.
class Counter : public Sim::ITaskable {
public:
    bool OnTask(HSIMTASK, float dT) override {
        mSum += dT;
        return true;
    }
    float mSum = 0.0f;
};

constexpr int kTasks = 1000;
constexpr int kLevel = static_cast<int>(Schedule::SampleWingmanObserver);

void BM_LevelPassOver1000Tasks(benchmark::State &state) {
    Counter handler;
    std::vector<SimTask *> tasks;
    for (int i = 0; i < kTasks; ++i)
        tasks.push_back(new SimTask(kLevel, 1.0f, &handler, 0.0f, Sim::TASK_FRAME_FIXED));
    for (auto _ : state)
        SimTask::UpdateSchedule(kLevel, 0.016f, 0.0f);
    benchmark::DoNotOptimize(handler.mSum);
    for (SimTask *t : tasks)
        delete t;
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_LevelPassOver1000Tasks);

// The same calls from a plain array of handlers, for the ratio.
void BM_PlainLoopOver1000Handlers(benchmark::State &state) {
    Counter handler;
    std::vector<Sim::ITaskable *> handlers(kTasks, &handler);
    std::vector<HSIMTASK> handles(kTasks);
    for (int i = 0; i < kTasks; ++i)
        handles[i] = HSIMTASK{static_cast<uint32_t>(i + 1)};
    for (auto _ : state) {
        for (int i = 0; i < kTasks; ++i)
            handlers[i]->OnTask(handles[i], 0.016f);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(handler.mSum);
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_PlainLoopOver1000Handlers);

// Frames of eight ticks, each tick its eighteen level events, with only
// the system tasks to run.
void BM_EmptyTicks(benchmark::State &state) {
    StartEvents();
    Sim::Init(BenchSupport::kActive, false);
    for (auto _ : state) {
        Sim::QueueEvents(0.15f);
        EventSys::Flush(1);
    }
    Sim::Shutdown();
    state.counters["ticks/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * Sim::kMaxTicksPerFrame, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyTicks);

class Heard final : public Sim::Collision::IListener {
public:
    void OnCollision(const Sim::Collision::Info &) override { ++mCalls; }
    long mCalls = 0;
};

// 256 nodes: 128 objects with two listeners each; every collision is
// between two of them and reaches four listeners.
void BM_RespondIntoAFullTable(benchmark::State &state) {
    StartEvents();
    Sim::Init(BenchSupport::kActive, false);
    std::vector<std::unique_ptr<Heard>> listeners;
    for (uint32_t object = 1; object <= 128; ++object) {
        for (int k = 0; k < 2; ++k) {
            listeners.push_back(std::make_unique<Heard>());
            Sim::Collision::AddListener(listeners.back().get(), HSIMABLE{object}, "bench");
        }
    }
    Sim::Collision::Info info{};
    info.type = Sim::Collision::OBJECT;
    uint32_t a = 1;
    for (auto _ : state) {
        info.objA = HSIMABLE{a};
        info.objB = HSIMABLE{(a * 37u) % 128u + 1u};
        Sim::Collision::Respond(info);
        a = a % 128u + 1u;
    }
    long calls = 0;
    for (const auto &l : listeners)
        calls += l->mCalls;
    Sim::Shutdown();
    state.counters["dispatches/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["listener calls/s"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RespondIntoAFullTable);

} // namespace
