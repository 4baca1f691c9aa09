// One slot's car list of the hub car selection (the player's cars of the
// slot's mode within the tier, then the presets) from a stable of 369 of
// its 370 records (stock cars, the 22 customisable copies the stable takes
// and its debug car), beside the data layer's stock list of the same stable
// (goal: at most 1.5 times it).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Database/CarDatabaseSupport.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "Nokra/bPrintf.hpp"
#include "Support/DALSupport.hpp"

namespace {

int Quiet(int, const char *) {
    return 1;
}

// Stock cars for the records the debug car and the most purchased cars leave.
constexpr int kStockCars = FEPlayerCarDB::kNumCars - 1 - FEPlayerCarDB::kMaxPurchasedCars;

struct Stable {
    Stable() {
        bSetUserPutStringFunction(Quiet);
        std::string cars, list = "collection car_list 0xCDCA884C\nStockCars";
        for (int i = 0; i < kStockCars; ++i) {
            const std::string name = "car" + std::to_string(i);
            std::string car = CarDatabase::Car(name, i % 3);
            const std::string at = "\nIsCustomizable 1\n";
            car.insert(car.find(at) + at.size(), "Cost " + std::to_string(1000 + i) + "\n");
            cars += car;
            list += " pvehicle " + name;
        }
        mDb = std::make_unique<CarDatabase::Loaded>(cars + list + "\n");
        mStable = &DALTest::EnsureProfile().GetCarStable();
        mStable->Default();
        // The player's cars: copies of the stock cars while the stable takes them.
        for (int i = 0; i < FEPlayerCarDB::kNumCars; ++i) {
            const FECarRecord *stock = mStable->GetCarByIndex(i % kStockCars);
            if (!stock || stock->IsFree() || !mStable->CreateNewCustomCar(stock->Handle))
                break;
        }
    }
    std::unique_ptr<CarDatabase::Loaded> mDb;
    FEPlayerCarDB *mStable = nullptr;
};

Stable &Get() {
    static Stable s;
    return s;
}

int UsedRecords() {
    int used = 0;
    for (int i = 0; i < FEPlayerCarDB::kNumCars; ++i)
        used += Get().mStable->GetCarByIndex(i)->IsFree() ? 0 : 1;
    return used;
}

void BM_HubSlotCarList(benchmark::State &state) {
    Get();
    size_t rows = 0;
    for (auto _ : state) {
        DALVehicleCommands::GetCarsForHub list(0, DALVehicleCommands::MODE_GRIP);
        gTheDALManager.HandleCommand(&list, -1);
        rows = list.mVector.size();
        benchmark::DoNotOptimize(list.mVector.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["cars"] = UsedRecords();
}
BENCHMARK(BM_HubSlotCarList);

void BM_StockCarListOfTheSameStable(benchmark::State &state) {
    Get();
    size_t rows = 0;
    for (auto _ : state) {
        DALVehicleCommands::GetStockCars list;
        gTheDALManager.HandleCommand(&list, -1);
        rows = list.mVector.size();
        benchmark::DoNotOptimize(list.mVector.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["cars"] = UsedRecords();
}
BENCHMARK(BM_StockCarListOfTheSameStable);

} // namespace
