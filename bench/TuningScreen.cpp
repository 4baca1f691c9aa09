// One tuning-slider step with its rating refresh (the values stored, the
// tuned ride's bars and tier computed) against the slider-stats command
// alone on the same ride (goal: at most 1.5 times).
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeTuning.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/TuningSelectablePart.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "World/CarPart.hpp"
#include "World/CarSlotID.hpp"
#include "World/RideInfo.hpp"
#include "bench/SampleVaults.hpp"

#include <benchmark/benchmark.h>

namespace {

using Attrib::StringToKey;

// Times two ways to the grip bars of the same car: a GetSliderStats command run directly, and a
// tuning slider moved and stored through the customize screen. Prepare fits the same kit 2 engine
// part in both, so one figure can be divided by the other. The sample database stays loaded around
// an inner scope that holds the ride and its users, and garbage is collected only once that scope
// has ended.
void Prepare(RideInfo &ride) {
    DBCarPart part{};
    part.isValid = 1;
    part.kitNum = 2;
    part.partAttributes.set(const_cast<Attrib::Collection *>(
        Attrib::FindCollection(StringToKey("car_part"), StringToKey("engine"))));
    ride.SetCarPart(CARSLOTID_ENGINE_PACKAGE, &part);
}

void BM_SliderStatsCommand(benchmark::State &state) {
    BenchSample::Loaded db(BenchSample::SampleDatabase());
    {
        // This scope destroys the ride before CollectGarbage runs, while db is still alive. Moving
        // the ride out of it would leave its attribute references in place during the collection.
        RideInfo ride;
        Prepare(ride);
        for (auto _ : state) {
            // The command is built anew on each pass, so its construction is part of the measured
            // time.
            DALVehicleCommands::GetSliderStats bars(&ride, StringToKey("vantor"),
                                                    DALVehicleCommands::MODE_GRIP);
            bars.Execute();
            benchmark::DoNotOptimize(bars.Levels[0]);
        }
    }
    Attrib::Database::Get().CollectGarbage();
}
BENCHMARK(BM_SliderStatsCommand)->Unit(benchmark::kMicrosecond);

void BM_TuningSliderStepWithItsRatings(benchmark::State &state) {
    BenchSample::Loaded db(BenchSample::SampleDatabase());
    {
        RideInfo ride;
        Prepare(ride);
        ScreenConstructorData data;
        FECustomizeTuning screen(&data);
        auto *part = new TuningSelectablePart(nullptr, BLUEPRINT1);
        // The part reads its ranges from the ride, so this follows Prepare.
        part->SetRanges(&ride);
        DALVehicleCommands::CarInfo info;
        info.mode = DALVehicleCommands::MODE_GRIP;
        // Not previewed: no garage car is rebuilt, no running car is found.
        screen.Setup(part, &ride, StringToKey("vantor"), info, false);
        const Attrib::RefSpec gearing(StringToKey("physics_tuning_slider"), StringToKey("gearing"));
        float value = 0.0f;
        for (auto _ : state) {
            // The value climbs by 0.1 and falls back to -0.5 once it is above 0.4, so it stays
            // between -0.5 and about 0.5. Each pass therefore stores a value that differs from the
            // one before.
            value = value > 0.4f ? -0.5f : value + 0.1f;
            part->SetTuning(gearing, value);
            screen.StoreSliderValues();
            benchmark::DoNotOptimize(screen.mLastChange[0]);
        }
    }
    Attrib::Database::Get().CollectGarbage();
}
BENCHMARK(BM_TuningSliderStepWithItsRatings)->Unit(benchmark::kMicrosecond);

} // namespace
