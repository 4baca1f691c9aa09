// The performance bars during a part preview: one Execute of the bars
// command after the ride's engine kit changes, against one corrected
// performance of the same car (goal: at most 3 times).
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "World/CarPart.hpp"
#include "World/CarSlotID.hpp"
#include "World/RideInfo.hpp"
#include "bench/SampleVaults.hpp"

#include <benchmark/benchmark.h>

namespace {

using Attrib::StringToKey;

// Sets the cost of refreshing the performance bars after a kit change against one corrected
// performance of the same car in grip mode. Both sides fit the engine through SetEngineKit. The
// baseline does so once and writes the ride into the car's attributes before timing, while the
// other changes the kit on every pass and runs one command object again and again. Garbage is
// collected after the inner scope has let go of the ride and the attributes.
void SetEngineKit(RideInfo &ride, uint16_t kit) {
    DBCarPart part{};
    part.isValid = 1;
    part.kitNum = kit;
    part.partAttributes.set(const_cast<Attrib::Collection *>(
        Attrib::FindCollection(StringToKey("car_part"), StringToKey("engine"))));
    ride.SetCarPart(CARSLOTID_ENGINE_PACKAGE, &part);
}

void BM_CorrectedPerformanceOfTheCar(benchmark::State &state) {
    BenchSample::Loaded db(BenchSample::SampleDatabase());
    {
        RideInfo ride;
        SetEngineKit(ride, 1);
        Attrib::Gen::pvehicle car(StringToKey("vantor"));
        // WriteTo is tried only if the car has a collection. Its success matters, because
        // otherwise the loop would time a car without the ride's parts.
        if (!car.GetConstCollection() || !ride.WriteTo(car, true)) {
            state.SkipWithError("no sample car");
            return;
        }
        for (auto _ : state) {
            // The constructor does the calculation, so a new object is needed for each
            // measurement.
            const Physics::Info::CorrectedPerformance performance(car, BLUEPRINT_GRIP);
            benchmark::DoNotOptimize(
                performance.performanceLevels.performanceTypeMap[Physics::PERFORMANCE_COMPLEX_POWER]);
        }
    }
    Attrib::Database::Get().CollectGarbage();
}
BENCHMARK(BM_CorrectedPerformanceOfTheCar)->Unit(benchmark::kMicrosecond);

void BM_SliderStatsAfterAPartChange(benchmark::State &state) {
    BenchSample::Loaded db(BenchSample::SampleDatabase());
    {
        RideInfo ride;
        // The command gets the ride's address once, so the ride must outlive it; declared second,
        // it is destroyed first.
        DALVehicleCommands::GetSliderStats bars(&ride, StringToKey("vantor"), DALVehicleCommands::MODE_GRIP);
        uint16_t kit = 0;
        for (auto _ : state) {
            SetEngineKit(ride, kit);
            // The kits run 0, 1, 2, 0, so two successive passes never have the same kit. Fitting
            // the part is included in the time.
            kit = static_cast<uint16_t>((kit + 1) % 3);
            bars.Execute();
            benchmark::DoNotOptimize(bars.Levels[0]);
        }
    }
    Attrib::Database::Get().CollectGarbage();
}
BENCHMARK(BM_SliderStatsAfterAPartChange)->Unit(benchmark::kMicrosecond);

} // namespace
