// The vehicle's own per-tick work: the driver-aid poll, its simulation step
// and its light task, on four cars with no behaviours (goal: at least 5
// million vehicle-ticks/s).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Generated/AttribSys/pvehicle.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PVehicle.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"
#include "UCOM/UCrc32.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchActivity.hpp"

namespace {

// Creates a few vehicles once and calls their simulation and light tasks directly, so no scheduler
// time enters the figure. The vehicles live in a function-level static shared by all calls, and
// their task handles are collected before the loop starts.
constexpr int kVehicles = 4;

// The initialiser runs once, in a fixed order: events, then the simulation, then the vehicles that
// rely on both. The vehicles are not deleted here, so the pointers stay good for later calls.
const std::vector<PVehicle *> &Vehicles() {
    static const std::vector<PVehicle *> vehicles = [] {
        BenchSupport::StartEvents(65536, 65536);
        Sim::Init(BenchSupport::kActive, false);
        std::vector<PVehicle *> made;
        // The cast selects the constructor that takes a collection; a null one gives the vehicles
        // no attribute data.
        const Attrib::Gen::pvehicle none(static_cast<const Attrib::Collection *>(nullptr));
        const UMath::Vector3 forward(0, 0, 1);
        for (int i = 0; i < kVehicles; ++i) {
            // The cars stand 4 units apart along x, at 0, 4, 8 and 12.
            const UMath::Vector3 at(4.0f * i, 0, 0);
            made.push_back(new PVehicle(i == 0 ? DRIVER_HUMAN : DRIVER_RACER, none, forward, at, nullptr,
                                        nullptr, PVehicle::Resource(), nullptr, false));
        }
        return made;
    }();
    return vehicles;
}

void BM_VehicleOwnTickWork(benchmark::State &state) {
    const std::vector<PVehicle *> &vehicles = Vehicles();
    std::vector<HSIMTASK> simulate, fx;
    for (PVehicle *v : vehicles) {
        simulate.push_back(v->GetSimulateTask());
        fx.push_back(v->GetFXTask());
    }
    for (auto _ : state) {
        for (int i = 0; i < kVehicles; ++i) {
            // The handle tells OnTask which of the vehicle's tasks to run, so each handle must go
            // to the vehicle it came from.
            vehicles[i]->OnTask(simulate[i], 0.016f);
            vehicles[i]->OnTask(fx[i], 0.016f);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(vehicles.front()->GetSpeed());
    // Both tasks of one vehicle count as a single item, which makes four items per pass.
    state.SetItemsProcessed(state.iterations() * kVehicles);
}
BENCHMARK(BM_VehicleOwnTickWork);

} // namespace
