// One highlight move of the customisation part list (the four rows' texts
// and prices, the rating change on the preview ride with its tier, the
// preview request) against the slider-stats command it runs alone on the
// same ride (goal: at most 1.5 times). The sample disc's coupe, bought
// for grip, offers six hoods in the sample list package.
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePartList.hpp"
#include "Nokra/bPrintf.hpp"
#include "Support/CarInfoSupport.hpp"
#include "Support/DALSupport.hpp"
#include "World/RideInfo.hpp"
#include "bench/FrontEndBench.hpp"
#include "bench/SampleVaults.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Attrib::StringToKey;

constexpr const char *kPkg = "FeCustomizePart_LIST.fng";

// Swallows the engine's printed text, which would otherwise be timed along with the moves.
int Quiet(int, const char *) {
    return 1;
}

// The sample database with six priced hoods in the coupe's hood slot.
std::string Database() {
    std::string text = BenchSample::SampleDatabase();
    std::string hoods, list;
    // Each hood is two records, its front-end data and the part that refers to it. The prices go
    // 500, 600 and so on to 1000, so neighbouring rows show different texts.
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        hoods += "collection part_fedata bench_hood_data" + n + "\n0x3EF64943 " + std::to_string(0xB100 + i) +
                 " 0 " + std::to_string(500 + 100 * i) + " 1 0 0 0 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 X\n" +
                 "collection car_part bench_hood" + n + "\nfe_data part_fedata bench_hood_data" + n +
                 "\nname bench_hood" + n + "\nkit_min 0\nkit_max 0\n";
        list += " car_part bench_hood" + n;
    }
    const std::string anchor = "collection car_parts vantor\n";
    const size_t at = text.find(anchor);
    // The search for the slot starts at the coupe's own record, or another car's HOOD line could
    // be taken. If either is missing the text goes back unchanged, without the six hoods.
    const size_t hood = at == std::string::npos ? at : text.find("\nHOOD ", at);
    if (hood == std::string::npos)
        return text;
    const size_t end = text.find('\n', hood + 1);
    // Replaces the one line, leaving its line breaks on both sides. The new line starts with the
    // count 6, which must agree with the number of parts listed after it.
    text.replace(hood + 1, end - hood - 1, "HOOD 6" + list + " HOOD");
    return text + hoods;
}

// Goes two directories up from this source file. A file that cannot be opened gives an empty list,
// and the caller finds out when the package is served.
std::vector<std::string> PackageLines() {
    const std::filesystem::path file = std::filesystem::path(__FILE__).parent_path().parent_path() / "data" /
                                       "frontend" / (std::string(kPkg) + ".txt");
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// The database and the car info are members, so they are loaded before the constructor's body buys
// a car from them. If no stock car is found mCar stays null, which each benchmark tests before
// going on.
struct Garage {
    Garage() : mDb(Database()), mInfo(CarInfo()) {
        bSetUserPutStringFunction(Quiet);
        DALTest::EnsureOptions();
        FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
        stable.Default();
        const FECarRecord *stock = stable.GetStockCarRecord(StringToKey("vantor"));
        if (!stock)
            return;
        // The command works on the handle of the stock car and leaves the handle of the bought one
        // in newCar, so that field has meaning only after HandleCommand.
        DALVehicleCommands::CreateCustomizableCar buy(stock->Handle, DALVehicleCommands::MODE_GRIP);
        gTheDALManager.HandleCommand(&buy, -1);
        mCar = stable.GetCarRecordByHandle(buy.newCar);
        if (mCar)
            gCarCustomizeManager.Activate(mCar->Handle, BLUEPRINT1);
    }
    // The customise manager is global and outlives this object, while mDb goes right after this
    // body. Its references to the car and its vehicle data are therefore cleared here, along with
    // the carts and the bought cars, so the next Garage starts afresh.
    ~Garage() {
        gCarCustomizeManager.DeActivate();
        gCarCustomizeManager.TuningCar = nullptr;
        gCarCustomizeManager.ThePVehicle =
            Attrib::Gen::pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        ShoppingCart::ClearAllCarts();
        DALTest::EnsureProfile().GetCarStable().DeleteAllCars();
    }
    // Static, because it runs while the members are still being initialised. The car type has the
    // same name, vantor, as the car in the database.
    static std::vector<uint8_t> CarInfo() {
        using namespace CarInfoWriter;
        ChunkWriter w;
        AddCarTypeChunk(w, {MakeCarType("vantor", CAR_USAGE_TYPE_RACING, "Racing")});
        AddSlotTypeChunk(w, OwnTypeSlotRows(), {});
        return w.Bytes();
    }
    BenchSample::Loaded mDb;
    LoadedCarInfo mInfo;
    FECarRecord *mCar = nullptr;
};

void BM_SliderStatsCommandOfThePreview(benchmark::State &state) {
    Garage garage;
    if (!garage.mCar) {
        state.SkipWithError("no customised car");
        return;
    }
    {
        // The ride and the command live in a scope of their own, so that they have let go of their
        // data before CollectGarbage runs.
        RideInfo ride;
        gCarCustomizeManager.CreatePreviewRideInfo(&ride);
        DALVehicleCommands::GetSliderStats stats(&ride, garage.mCar->VehicleKey,
                                                 DALVehicleCommands::MODE_GRIP);
        // One command object is used for all passes, so its construction is not timed.
        for (auto _ : state) {
            gTheDALManager.HandleCommand(&stats);
            benchmark::DoNotOptimize(stats.Levels[0]);
        }
    }
    Attrib::Database::Get().CollectGarbage();
}
BENCHMARK(BM_SliderStatsCommandOfThePreview)->Unit(benchmark::kMicrosecond);

// The tier badge's command on the same ride, which each move also runs.
void BM_TierCommandOfThePreview(benchmark::State &state) {
    Garage garage;
    if (!garage.mCar) {
        state.SkipWithError("no customised car");
        return;
    }
    {
        RideInfo ride;
        gCarCustomizeManager.CreatePreviewRideInfo(&ride);
        for (auto _ : state) {
            // Made anew in each pass, so here the constructor is part of the time, unlike in the
            // slider benchmark.
            DALVehicleCommands::GetTierForCustomizableCar tier(&ride, garage.mCar->VehicleKey,
                                                               DALVehicleCommands::MODE_GRIP);
            gTheDALManager.HandleCommand(&tier);
            benchmark::DoNotOptimize(tier.mTier);
        }
    }
    Attrib::Database::Get().CollectGarbage();
}
BENCHMARK(BM_TierCommandOfThePreview)->Unit(benchmark::kMicrosecond);

void BM_PartListHighlightMove(benchmark::State &state) {
    Garage garage;
    if (!garage.mCar) {
        state.SkipWithError("no customised car");
        return;
    }
    {
        // Declared before the list, so the host is destroyed after it and is there for as long as
        // the screen is.
        benchfe::PackageHost host;
        std::string error;
        if (!benchfe::ServeAndPush(&host, kPkg, PackageLines(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        ScreenConstructorData data{kPkg, nullptr, 0};
        FECustomizePartList list(&data);
        DALVehicleCommands::CarInfo info;
        info.handle = garage.mCar->Handle;
        info.mode = DALVehicleCommands::MODE_GRIP;
        list.Setup(CARSLOTID_HOOD, info, false, false, CARSLOTID_NUM);
        // Four choices fill the four rows. This also keeps the divisor in the loop below above
        // zero.
        if (list.mNumChoices < 4) {
            state.SkipWithError("the hoods are not listed");
            return;
        }
        // The rows are the package's: the first row shows its hood's price.
        const FEObject *price = FE::Object::FindObject(kPkg, FE::String::HashString("PART_PRICE_DATA_%d", 1));
        // The type is tested before the cast, and the text must be there and not be empty.
        // Otherwise the moves would be timed without the cost of drawing their rows.
        if (!price || price->Type != FE_String || !static_cast<const FEString *>(price)->GetString() ||
            !static_cast<const FEString *>(price)->GetString()[0]) {
            state.SkipWithError("the rows are not drawn from the package");
            return;
        }
        // With 6 choices, steps 0 to 4 divide by 5 to 0 and go down, steps 5 to 9 give 1 and go
        // up, and step 10 goes down again. The highlight so stays within the list, and each
        // message is a real move.
        int step = 0;
        for (auto _ : state) {
            // Down through the list and back up, one row a move.
            const bool down = (step++ / (list.mNumChoices - 1)) % 2 == 0;
            list.NotificationMessage(down ? PAD_DOWN : PAD_UP, nullptr, 0, 0);
            // The frame is flushed within the timed loop, so what a move leaves for the frame is
            // counted with it.
            benchfe::FlushFrame();
        }
        // Set here because the list ends with this scope.
        state.counters["choices"] = list.mNumChoices;
    }
    Attrib::Database::Get().CollectGarbage();
}
BENCHMARK(BM_PartListHighlightMove)->Unit(benchmark::kMicrosecond);

} // namespace
