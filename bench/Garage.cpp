// The garage's two lists over a 370-car stable: re-filtering the cars and
// blueprints screen (goal at most 1.5 times the data layer's stock list of
// that stable) and one step of the car lot to the next car, without the car
// load (goal at most 1.5 times the data-layer commands it runs for that car;
// those commands with the car's tier, which the step works out too, are its
// floor).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Database/CarDatabaseSupport.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/MenuScreens/Customize/FECarLot.hpp"
#include "Frontend/MenuScreens/Customize/FECarsBlueprints.hpp"
#include "Frontend/StateManagers/Customize/FECarLotStateManager.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Support/DALSupport.hpp"

namespace {

int Quiet(int, const char *) {
    return 1;
}

// 346 priced stock cars and the 23 the garage takes bought (the stable's
// debug car makes 370).
struct Stable {
    Stable() {
        bSetUserPutStringFunction(Quiet);
        std::string cars, list = "collection car_list 0xCDCA884C\nStockCars";
        for (int i = 0; i < FEPlayerCarDB::kNumCars - 24; ++i) {
            const std::string name = "car" + std::to_string(i);
            std::string car = CarDatabase::Car(name, i % 3);
            const std::string at = "\nIsCustomizable 1\n";
            car.insert(car.find(at) + at.size(), "Cost " + std::to_string(1000 + i) + "\n");
            cars += car;
            list += " pvehicle " + name;
        }
        mDb = std::make_unique<CarDatabase::Loaded>(cars + list + "\n");
        DALTest::EnsureOptions();
        mStable = &DALTest::EnsureProfile().GetCarStable();
        mStable->Default();
        DALVehicleCommands::GetStockCars stock;
        gTheDALManager.HandleCommand(&stock, -1);
        for (size_t i = 0; i < 2 * stock.mVector.size(); ++i) {
            const DALVehicleCommands::CarInfo &row = stock.mVector[i % stock.mVector.size()];
            DALVehicleCommands::MaximumPurchasedCarsReached full;
            gTheDALManager.HandleCommand(&full, -1);
            if (full.mIsAtMaximum)
                break;
            DALVehicleCommands::CreateCustomizableCar buy(row.handle, DALVehicleCommands::MODE_GRIP);
            gTheDALManager.HandleCommand(&buy, -1);
            if (buy.newCar == 0xFFFFFFFFu)
                break;
            ++mBought;
        }
    }
    std::unique_ptr<CarDatabase::Loaded> mDb;
    FEPlayerCarDB *mStable = nullptr;
    int mBought = 0;
};

Stable &Get() {
    static Stable s;
    return s;
}

void BM_StockCarListOfTheStable(benchmark::State &state) {
    Get();
    for (auto _ : state) {
        DALVehicleCommands::GetStockCars list;
        gTheDALManager.HandleCommand(&list, -1);
        benchmark::DoNotOptimize(list.mVector.data());
    }
}
BENCHMARK(BM_StockCarListOfTheStable);

void BM_BlueprintsScreenRefilter(benchmark::State &state) {
    Stable &s = Get();
    ScreenConstructorData data;
    data.PackageFilename = "FECarsBlueprints.fng"; // not loaded: no object is found
    FECarsBlueprints screen(&data);
    int listed = 0;
    for (auto _ : state) {
        screen.SetCarFilter(4, 0);
        listed = screen.GetNumCars();
    }
    state.counters["cars"] = listed;
    state.counters["bought"] = s.mBought;
}
BENCHMARK(BM_BlueprintsScreenRefilter);

// What the car lot asks of the data layer for one car.
void BM_CarLotCommandsForOneCar(benchmark::State &state) {
    Get();
    DALVehicleCommands::GetStockCars stock;
    gTheDALManager.HandleCommand(&stock, -1);
    size_t i = 0;
    for (auto _ : state) {
        const uint32_t handle = stock.mVector[i++ % stock.mVector.size()].handle;
        FECarRecord *record = DALVehicleCommands::GetCarStable()->GetCarRecordByHandle(handle);
        benchmark::DoNotOptimize(record->IsUnlocked());
        DALVehicleCommands::GetPVehicleKey key(handle);
        gTheDALManager.HandleCommand(&key, -1);
        DALVehicleCommands::GetCarStats stats(handle);
        gTheDALManager.HandleCommand(&stats, -1);
        int cash = 0;
        gTheDALManager.GetInt(DAL_CAREER_CASH, cash);
        benchmark::DoNotOptimize(stats.topSpeedMPH + static_cast<float>(cash));
    }
}
BENCHMARK(BM_CarLotCommandsForOneCar);

// The same commands and the car's tier, which the step also works out for
// each car it shows: the least the step can cost.
void BM_CarLotCommandsAndTierForOneCar(benchmark::State &state) {
    Get();
    DALVehicleCommands::GetStockCars stock;
    gTheDALManager.HandleCommand(&stock, -1);
    size_t i = 0;
    for (auto _ : state) {
        const uint32_t handle = stock.mVector[i++ % stock.mVector.size()].handle;
        FECarRecord *record = DALVehicleCommands::GetCarStable()->GetCarRecordByHandle(handle);
        benchmark::DoNotOptimize(record->IsUnlocked());
        DALVehicleCommands::GetPVehicleKey key(handle);
        gTheDALManager.HandleCommand(&key, -1);
        const Attrib::Gen::pvehicle vehicle(key.pvehicleKey);
        benchmark::DoNotOptimize(Physics::Info::GetTier(
            vehicle, Physics::Info::GetPerformanceTypeAssociatedWithBluePrintType(BLUEPRINT_GRIP), BLUEPRINT_GRIP));
        DALVehicleCommands::GetCarStats stats(handle);
        gTheDALManager.HandleCommand(&stats, -1);
        int cash = 0;
        gTheDALManager.GetInt(DAL_CAREER_CASH, cash);
        benchmark::DoNotOptimize(stats.topSpeedMPH + static_cast<float>(cash));
    }
}
BENCHMARK(BM_CarLotCommandsAndTierForOneCar);

void BM_CarLotStepToTheNextCar(benchmark::State &state) {
    Get();
    ScreenConstructorData data;
    data.PackageFilename = "FECarLot.fng"; // not loaded: no object is found
    FECarLot screen(&data);
    FECarLotStateManager flow(nullptr, 0);
    flow.FillCarLists();
    for (auto _ : state)
        flow.HandlePadRight(0);
    state.counters["cars"] = static_cast<double>(flow.GetCurrentCarList().size());
}
BENCHMARK(BM_CarLotStepToTheNextCar);

} // namespace
