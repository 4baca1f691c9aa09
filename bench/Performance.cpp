// The performance model on the sample disc's cars: the absolute figures of
// a car, building a car's physics from 20 installed parts, a car's corrected
// performance (a grid of 100 cars is rated within one frame at 6,000 a
// second) and matching a car to a target (goal: 1,000 a second).
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Nokra/bMemory.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PerformanceMatching.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/PhysicsUpgradesNew.hpp"
#include "World/RideInfo.hpp"
#include "bench/SampleVaults.hpp"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace Refactor::Physics::Upgrades;
using Attrib::StringToKey;
using Attrib::Gen::vehicle;
using BenchSample::Loaded;
using BenchSample::SampleDatabase;

constexpr int kParts = 20;

// Twenty parts of two or three upgrades each, one installing a turbo and
// changing values, one nitrous.
std::string BenchParts() {
    const char *const attributes[] = {"TORQUE", "RED_LINE",          "MASS",         "BRAKES",
                                      "Mu0",    "SPRING_STIFFNESS",  "GEAR_RATIO",   "FINAL_GEAR",
                                      "EBRAKE", "SWAYBAR_STIFFNESS", "SECTION_WIDTH"};
    const int n = sizeof(attributes) / sizeof(attributes[0]);
    std::string d = "collection nos bench_shot\nTORQUE_BOOST 0.3\nNOS_CAPACITY 6\n";
    for (int i = 0; i < kParts; ++i) {
        const std::string id = std::to_string(i);
        d += "collection physics_upgrade_set bench_set" + id + "\nPhysicsUpgrades";
        for (int k = 0; k < 2 + i % 2; ++k)
            d += std::string(" vehicle ") + attributes[(i + 3 * k) % n] + " 0 -1 0.5";
        d += "\ncollection part_physics bench_part" + id +
             "\nUpgradeDescriptions physics_upgrade_set bench_set" + id + " 0.25\n";
        if (i == 0)
            d += "ForcedInduction forced_induction turbo_small\nValueModifiers vehicle HIGH_BOOST 0 -1 0 0 0 "
                 "0.3 "
                 "vehicle MASS 0 -1 0 0 1 18\n";
        if (i == 1)
            d += "Nos nos bench_shot\n";
        d += "collection car_part bench_car" + id + "\nphysics part_physics bench_part" + id + "\n";
    }
    return d;
}

void BM_AbsolutePerformanceFetch(benchmark::State &state) {
    Loaded db(SampleDatabase());
    {
        const vehicle car(StringToKey("vantor"));
        if (!car.GetConstCollection()) {
            state.SkipWithError("no sample car");
            return;
        }
        for (auto _ : state) {
            Physics::Info::AbsolutePerformanceStats stats;
            benchmark::DoNotOptimize(stats.Fetch(car));
            benchmark::DoNotOptimize(stats.performanceTypeMap[Physics::PERFORMANCE_SIMPLE_TOPSPEED]);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AbsolutePerformanceFetch)->Unit(benchmark::kMicrosecond);

RideInfo BenchRide() {
    RideInfo ride;
    for (int i = 0; i < kParts; ++i) {
        DBCarPart part{};
        part.isValid = 1;
        part.partAttributes.set(const_cast<Attrib::Collection *>(Attrib::FindCollection(
            StringToKey("car_part"), StringToKey(("bench_car" + std::to_string(i)).c_str()))));
        ride.SetCarPart(i, &part);
    }
    return ride;
}

// The parts' upgrade map and the blend from the stock toward the high-end
// car, freed again each time.
void BM_Upgrade(benchmark::State &state) {
    Loaded db(SampleDatabase() + BenchParts());
    {
        const Attrib::Gen::pvehicle car(StringToKey("vantor"));
        const vehicle stock(car.vehicle(GRIP_STOCK)), highend(car.vehicle(GRIP_HIGHEND));
        const RideInfo ride = BenchRide();
        size_t entries = 0;
        for (auto _ : state) {
            UpgradeMap map;
            GetUpgradeMapFromRideInfo(ride, map);
            entries = map.size();
            const vehicle upgraded = Upgrade(stock, highend, map);
            benchmark::DoNotOptimize(upgraded.MASS());
        }
        Attrib::Database::Get().CollectGarbage();
        state.counters["upgrades"] = static_cast<double>(entries);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Upgrade)->Unit(benchmark::kMicrosecond);

// The whole physics of a ride as the car writer builds it: upgrade, then the
// parts' sub-collections and value changes.
void BM_UpgradeRide(benchmark::State &state) {
    Loaded db(SampleDatabase() + BenchParts());
    {
        const Attrib::Gen::pvehicle car(StringToKey("vantor"));
        const vehicle stock(car.vehicle(GRIP_STOCK)), highend(car.vehicle(GRIP_HIGHEND));
        const RideInfo ride = BenchRide();
        for (auto _ : state) {
            UpgradeMap map;
            GetUpgradeMapFromRideInfo(ride, map);
            vehicle upgraded = Upgrade(stock, highend, map);
            UpdateReferences(upgraded, ride);
            ModifyValues(upgraded, ride);
            benchmark::DoNotOptimize(upgraded.MASS());
        }
        Attrib::Database::Get().CollectGarbage();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpgradeRide)->Unit(benchmark::kMicrosecond);

// Three absolute fetches (the reference cars, then the car) and the levels.
void BM_CorrectedPerformance(benchmark::State &state) {
    Loaded db(SampleDatabase());
    {
        const Attrib::Gen::pvehicle car(StringToKey("vantor"));
        if (!car.GetConstCollection()) {
            state.SkipWithError("no sample car");
            return;
        }
        for (auto _ : state) {
            const Physics::Info::CorrectedPerformance performance(car, BLUEPRINT_GRIP);
            benchmark::DoNotOptimize(
                performance.performanceLevels.performanceTypeMap[Physics::PERFORMANCE_COMPLEX_GRIP]);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CorrectedPerformance)->Unit(benchmark::kMicrosecond);

// An opponent matched to a grip level between its reference cars: the
// estimate, up to two blends and their ratings, freed again each time.
void BM_MatchPerformance(benchmark::State &state) {
    Loaded db(SampleDatabase());
    {
        const Attrib::Gen::pvehicle stored(StringToKey("vantor"));
        if (!stored.GetConstCollection()) {
            state.SkipWithError("no sample car");
            return;
        }
        const Physics::Info::CorrectedPerformance rated(stored, BLUEPRINT_GRIP);
        const float s = rated.stockMeasuredPerformance.performanceLevels
                            .performanceTypeMap[Physics::PERFORMANCE_COMPLEX_GRIP];
        const float h = rated.highendMeasuredPerformance.performanceLevels
                            .performanceTypeMap[Physics::PERFORMANCE_COMPLEX_GRIP];
        const Physics::Info::PerformanceMatching target{Physics::PERFORMANCE_COMPLEX_GRIP, 1,
                                                        s + 0.4f * (h - s)};
        for (auto _ : state) {
            Attrib::Gen::pvehicle car(stored);
            benchmark::DoNotOptimize(MatchPerformance(car, target, BLUEPRINT_GRIP));
        }
        Attrib::Database::Get().CollectGarbage();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchPerformance)->Unit(benchmark::kMicrosecond);

} // namespace
