// The AI's per-car tick on the sample track's roads (the network of the
// whole 4 km lap): three computer racers from the start straight alone
// (today's racer tick) and with two traffic cars cruising in their lane
// ahead of them and a pursuit car after the last racer; each iteration is a
// whole simulation tick (every car's think, goal and action, the
// avoidables' update and the cars' moves), reported per car and per racer.
// And the recovery's check whether a car wedged against a wreck is stuck,
// with the wreck's contact reported each tick (goal for both: well inside a
// 1/60 s tick, 333 us for the field). Run with TW_SOURCE_DIR naming the
// source tree (the track's description).
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AI/RacerSupport.hpp"
#include "Generated/Messages/MNotifyRacerReady.hpp"
#include "Generated/Messages/MNotifyRacerStarted.hpp"
#include "AI/actions/AIActionRecovery.hpp"
#include "AI/activities/AvoidableManager.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Sim/common/SimCollision.hpp"
#include "tests/Support/RoadSupport.hpp"
#include "tools/lib/CircuitLine.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace {

using namespace RacerTest;

// The road lines of the sample track, as the generator builds them.
std::string SampleTrackRoads() {
    const char *root = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/data/tracks/L6R_A.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    trackw::TrackDescription track;
    trackgen::Circuit circuit;
    RoadNetworkDescription roads;
    std::string error;
    if (!trackw::ReadTrackDescription(lines, 1, track, error) ||
        !trackgen::PlaceLines(track.Lines, circuit, error) || !trackgen::CircuitRoads(circuit, roads, error))
        return "";
    return RoadLines(roads);
}

class Lap : public RacerFixture {
public:
    explicit Lap(std::string roads) : mRoads(std::move(roads)) {}
    void TestBody() override {}
    std::string RoadLines() const override { return mRoads; }
    void Start() { SetUp(); }
    void Stop() {
        Clear();
        TearDown();
    }
    void Clear() {
        mStatus.ClearRacers();
        cars.clear();
    }
    // A car at `ahead` metres along the start straight (it runs north from
    // the line at the origin), `across` metres right of its centre line.
    Car &Add(const char *driver, DriverClass kind, DriverStyle style, float ahead, float across) {
        cars.push_back(
            std::make_unique<Car>(driver, kind, style, "car", UMath::Vector3(-across, 0.0f, ahead)));
        return *cars.back();
    }
    void Tick() {
        Frame(Sim::kTickDuration);
        for (auto &c : cars)
            c->Drive(Sim::kTickDuration);
    }
    std::vector<std::unique_ptr<Car>> cars;
    using RacerFixture::mStatus;
    using RacerFixture::Racer;

private:
    std::string mRoads;
};

// Three racers two abreast from the line; with `traffic` two traffic cars
// 60 and 120 m up the straight at 14 m/s and a pursuit car 30 m behind
// the last racer, after it. The problem when a car would not drive, else null.
const char *Field(Lap &lap, bool traffic, int &racers) {
    lap.Clear();
    racers = 0;
    for (int i = 0; i < 3; ++i) {
        Car &car = lap.Add("RaceTestDriver", DRIVER_RACER, STYLE_RACING, 6.0f * static_cast<float>(2 - i),
                           i % 2 ? 2.0f : -2.0f);
        RaceDriver *ai = lap.Racer(car);
        if (!ai)
            return "no racer";
        // The car pulls with the engine its speed plan reads, as in the racing tests.
        car.brakeRate = 12.0f;
        car.power = ai->GetHandlingStats().enginefactor;
        car.gasRate = car.power / 13.888889f;
        ai->SetGoal(UCrc32(stringhash32("AIGoalRacer")));
        // Started from a rolling grid: ready and let go at once.
        const EventSys::Hash32 gameplay("Gameplay");
        MNotifyRacerReady(car.thing->GetInstanceHandle()).Send(gameplay);
        MNotifyRacerStarted(car.thing->GetInstanceHandle()).Send(gameplay);
        ++racers;
    }
    if (!traffic)
        return nullptr;
    for (float ahead : {60.0f, 120.0f}) {
        Car &car = lap.Add("AIVehicleTraffic", DRIVER_TRAFFIC, STYLE_TRAFFIC, ahead, 2.0f);
        ITrafficAI *driver = car.thing->Find<ITrafficAI>();
        if (!driver)
            return "no traffic driver";
        driver->StartDriving(14.0f);
    }
    Car &cop = lap.Add("AIVehicleCopCar", DRIVER_COP, STYLE_TRAFFIC, -30.0f, 0.0f);
    IPursuitAI *pursuit = cop.thing->Find<IPursuitAI>();
    if (!pursuit)
        return "no pursuit driver";
    cop.SetSpeed(18.0f);
    pursuit->StartPursuit(nullptr, lap.cars[2]->thing);
    return nullptr;
}

// Forty-five seconds of racing from a standing start: the start straight
// and the bends after it.
constexpr int kTicks = 45 * 60;

void BM_LapTick(benchmark::State &state) {
    const bool traffic = state.range(0) != 0;
    const std::string roads = SampleTrackRoads();
    if (roads.empty()) {
        state.SkipWithError("set TW_SOURCE_DIR to the source tree");
        return;
    }
    Lap lap(roads);
    lap.Start();
    std::unique_ptr<Sim::IActivity> avoidance(AvoidableManager::Construct(Sim::Param()));
    int racers = 0;
    if (const char *problem = Field(lap, traffic, racers)) {
        state.SkipWithError(problem);
        avoidance.reset();
        lap.Stop();
        return;
    }
    // The field starts again after each stint, so the work stays the same.
    int n = 0;
    double travelled = 0.0;
    long fields = 0;
    for (auto _ : state) {
        lap.Tick();
        if (++n == kTicks) {
            state.PauseTiming();
            for (auto &c : lap.cars)
                travelled += std::hypot(c->body->mPosition.x, c->body->mPosition.z);
            ++fields;
            Field(lap, traffic, racers);
            n = 0;
            state.ResumeTiming();
        }
    }
    const double cars = static_cast<double>(lap.cars.size());
    state.counters["cars"] = cars;
    state.counters["racers"] = racers;
    state.counters["per_car_us"] =
        benchmark::Counter(cars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["per_racer_us"] = benchmark::Counter(
        racers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // How far from the line a car got in a stint, on average: the field drove.
    if (fields > 0)
        state.counters["metres_each"] = travelled / (static_cast<double>(fields) * cars);
    avoidance.reset();
    lap.Stop();
}
BENCHMARK(BM_LapTick)->ArgName("traffic")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A racer held with its nose on a wreck standing across the straight, its
// gas down and the contact reported every tick: the recovery's check,
// which backs it out once it has stood 1.5 s in touch.
void BM_RecoveryStuckCheck(benchmark::State &state) {
    const std::string roads = SampleTrackRoads();
    if (roads.empty()) {
        state.SkipWithError("set TW_SOURCE_DIR to the source tree");
        return;
    }
    Lap lap(roads);
    lap.Start();
    Car &car = lap.Add("RaceTestDriver", DRIVER_RACER, STYLE_RACING, 0.0f, 2.0f);
    Car &wreck = lap.Add("", DRIVER_NONE, STYLE_NONE, 4.5f, 2.0f);
    RaceDriver *ai = lap.Racer(car);
    AIActionParams params{car.thing};
    std::unique_ptr<AIActionGetUnstuck> unstuck(ai ? new AIActionGetUnstuck(&params) : nullptr);
    if (!unstuck) {
        state.SkipWithError("no racer");
        lap.Stop();
        return;
    }
    Sim::Collision::Info contact{};
    contact.objA = car.thing->GetInstanceHandle();
    contact.objB = wreck.thing->GetInstanceHandle();
    long backedOut = 0;
    for (auto _ : state) {
        car.input->SetControlGas(1.0f);
        unstuck->OnCollision(contact);
        if (unstuck->CanBeAttempted(Sim::kTickDuration)) {
            ++backedOut;
            ai->ClearReverseOverride();
        }
    }
    state.counters["backed_out_per_s_of_ticks"] =
        static_cast<double>(backedOut) * 60.0 / static_cast<double>(state.iterations());
    unstuck.reset();
    lap.Stop();
}
BENCHMARK(BM_RecoveryStuckCheck)->Unit(benchmark::kNanosecond);

} // namespace
