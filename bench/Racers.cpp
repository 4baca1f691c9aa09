// The racing update of computer racers: one AIActionRace::Update (gate
// clean-up, contact prediction, tactics, mistakes, collision handling,
// navigation with the drive-line optimiser and speed plan, aim and speed)
// for each of 12 racers in a pack on the test oval (goal: at most 25 us a
// racer; all 12 within 2 % of a 1/60 s tick, 333 us), and for a pack of
// four, every one with its race record.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "AI/actions/AIActionRace.hpp"
#include "AI/activities/AvoidableManager.hpp"
#include "AI/RacerSupport.hpp"

namespace {

using namespace RacerTest;

// The racers' world, set up as the racing tests set it up.
class Pack : public RacerFixture {
public:
    void TestBody() override {}
    void Start() { SetUp(); }
    void Stop() {
        for (auto &c : cars)
            c.reset();
        TearDown();
    }
    std::array<std::unique_ptr<Car>, 12> cars;
    std::array<AIActionRaceBase *, 12> actions{};
    using RacerFixture::mStatus;
    using RacerFixture::Racer;
    using RacerFixture::Ticks;
};

void BM_RaceUpdatePack(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    Pack pack;
    pack.Start();
    std::unique_ptr<Sim::IActivity> avoidance(AvoidableManager::Construct(Sim::Param()));
    // Four rows of three on the first straight, 6 m apart.
    for (int i = 0; i < count; ++i) {
        const UMath::Vector3 at(-2.5f + 2.5f * static_cast<float>(i % 3), 0.0f, -48.0f + 6.0f * (i / 3));
        pack.cars[i] = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car", at);
        pack.cars[i]->SetSpeed(20.0f - static_cast<float>(i));
        RaceDriver *ai = pack.Racer(*pack.cars[i]);
        if (!ai) {
            state.SkipWithError("no racer");
            pack.Stop();
            return;
        }
        ai->SetGoal(UCrc32(stringhash32("AIGoalRacer")));
        pack.actions[i] =
            ai->GetGoal() ? dynamic_cast<AIActionRaceBase *>(ai->GetGoal()->GetCurrentAction()) : nullptr;
        if (!pack.actions[i]) {
            state.SkipWithError("no racing action");
            pack.Stop();
            return;
        }
    }
    AIAvoidable::UpdateAllAvoidables(0.25f);
    AIAvoidable::UpdateAllAvoidables(0.25f);
    std::size_t neighbours = 0;
    int recorded = 0;
    for (int i = 0; i < count; ++i) {
        neighbours += static_cast<AIVehicle *>(pack.cars[i]->driver_)->GetAvoidableNeighbors().size();
        recorded += pack.mStatus.GetRacerInfo(pack.cars[i]->thing) ? 1 : 0;
    }
    const std::array<UMath::Vector3, 12> start = [&] {
        std::array<UMath::Vector3, 12> s;
        for (int i = 0; i < count; ++i)
            s[i] = pack.cars[i]->body->mPosition;
        return s;
    }();
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            pack.actions[i]->Update(1.0f / 60.0f);
        // Move the cars a step and now and then put the pack back, so the work stays the same.
        for (int i = 0; i < count; ++i)
            pack.cars[i]->Drive(1.0f / 60.0f);
        if (++n == 120) {
            state.PauseTiming();
            for (int i = 0; i < count; ++i) {
                pack.cars[i]->body->mPosition = start[i];
                pack.cars[i]->Face(0.0f, 1.0f);
                pack.cars[i]->SetSpeed(20.0f - static_cast<float>(i));
            }
            n = 0;
            state.ResumeTiming();
        }
    }
    state.counters["racers"] = count;
    // The race status holds four race records; racers without one skip prediction and handling.
    state.counters["with_records"] = recorded;
    state.counters["neighbours_each"] = static_cast<double>(neighbours) / count;
    state.counters["per_racer_us"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
    avoidance.reset();
    pack.Stop();
}
BENCHMARK(BM_RaceUpdatePack)->Arg(12)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
