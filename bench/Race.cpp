// A race simulation: the race activity through its loading stages with four
// players, each driving a car, stepped by frames of one 1/60 s tick through
// the event queues as the main loop does (goal: simulated time at least
// 1,000 times the wall-clock time). The benchmark has no disc, so the cars
// are the vehicle object without attribute data.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PVehicle.hpp"
#include "Sim/common/Sim.hpp"
#include "UCOM/UCrc32.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchEvents.hpp"

namespace {

constexpr int kPlayers = 4;

void Frame() {
    Sim::QueueEvents(Sim::kTickDuration);
    while (EventSys::Pop(1)) {
    }
}

void StartRace() {
    static bool started = [] {
        BenchSupport::StartEvents(65536, 65536);
        DALTest::SetInt(INT_NUM_PLAYERS, kPlayers);
        LoadingScreenBase::mAllowLoadingScreenToExit = true;
        Sim::Init(UCrc32(stringhash32("QuickGame")), false);
        while (Sim::GetState() != Sim::STATE_ACTIVE)
            Frame();
        const Attrib::Gen::pvehicle none(static_cast<const Attrib::Collection *>(nullptr));
        const UMath::Vector3 forward(0, 0, 1);
        int i = 0;
        for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
            const UMath::Vector3 at(0, 0, 3.0f * static_cast<float>(i++));
            PVehicle *car = new PVehicle(DRIVER_HUMAN, none, forward, at, nullptr, nullptr,
                                         PVehicle::Resource(), nullptr, false);
            car->Attach(player);
        }
        return true;
    }();
    (void)started;
}

void BM_RaceSimulatedOverWallTime(benchmark::State &state) {
    StartRace();
    double simulated = 0.0, wall = 0.0;
    for (auto _ : state) {
        const float before = Sim::GetTime();
        const auto t0 = std::chrono::steady_clock::now();
        Frame();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simulated += static_cast<double>(Sim::GetTime() - before);
    }
    state.counters["sim_over_wall"] = wall > 0.0 ? simulated / wall : 0.0;
    state.counters["cars"] = static_cast<double>(IVehicle::Count(VEHICLE_PLAYERS));
}
BENCHMARK(BM_RaceSimulatedOverWallTime);

} // namespace
