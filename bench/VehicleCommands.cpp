// The car lot's full list of a 370-car stable with names, logos and prices
// (goal at most 5 times one walk of the stable reading one attribute per
// car).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Database/CarDatabaseSupport.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "Nokra/bPrintf.hpp"
#include "Support/DALSupport.hpp"

namespace {

// Builds one large stable on first use and times two ways of reading it: a plain walk that fetches
// the cost of each occupied record, and the GetStockCars command sent through gTheDALManager. Both
// benchmarks reach the stable through Get, so they share the same data and its construction stays
// outside the timed loops. Quiet is installed as the print callback before the data is built and
// drops the text it is given.
int Quiet(int, const char *) {
    return 1;
}

// 369 priced stock cars (the stable's debug car makes 370).
struct Stable {
    Stable() {
        bSetUserPutStringFunction(Quiet);
        std::string cars, list = "collection car_list 0xCDCA884C\nStockCars";
        for (int i = 0; i < FEPlayerCarDB::kNumCars - 1; ++i) {
            const std::string name = "car" + std::to_string(i);
            std::string car = CarDatabase::Car(name, i % 3);
            const std::string at = "\nIsCustomizable 1\n";
            // The cost line goes in directly after the matched line, so the generated car text
            // must contain it. Car 0 costs 1000 and car 368 costs 1368.
            car.insert(car.find(at) + at.size(), "Cost " + std::to_string(1000 + i) + "\n");
            cars += car;
            list += " pvehicle " + name;
        }
        mDb = std::make_unique<CarDatabase::Loaded>(cars + list + "\n");
        mStable = &DALTest::EnsureProfile().GetCarStable();
        mStable->Default();
    }
    // Kept for as long as the stable, because the benchmarks look up car attributes by key while
    // they run.
    std::unique_ptr<CarDatabase::Loaded> mDb;
    // Points into the profile's stable and is not owned here.
    FEPlayerCarDB *mStable = nullptr;
};

Stable &Get() {
    // Built on the first call and kept until the process ends, so later calls cost only a check.
    static Stable s;
    return s;
}

void BM_StableWalkOneAttribute(benchmark::State &state) {
    FEPlayerCarDB &stable = *Get().mStable;
    for (auto _ : state) {
        int total = 0;
        for (int i = 0; i < FEPlayerCarDB::kNumCars; ++i) {
            const FECarRecord &car = *stable.GetCarByIndex(i);
            // Free records hold no car, so they are passed over without an attribute lookup.
            if (!car.IsFree())
                total += Attrib::Gen::frontend(car.GetFEKey()).Cost();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_StableWalkOneAttribute);

void BM_StockCarList(benchmark::State &state) {
    // Called only for its effect: the stable has to be filled before the first command.
    Get();
    size_t rows = 0;
    for (auto _ : state) {
        DALVehicleCommands::GetStockCars list;
        gTheDALManager.HandleCommand(&list, -1);
        // The list dies at the end of each pass, so its size is copied out for the counter.
        rows = list.mVector.size();
        benchmark::DoNotOptimize(list.mVector.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_StockCarList);

} // namespace
