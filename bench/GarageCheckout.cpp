// The garage's checkout and part list over the sample database: a checkout
// of ten parts against the two performance ratings it makes (goal: at most
// 3 times them), and the list of a slot whose database holds 200 parts, 100
// part collections of two kits each (goal: at least 2,500 lists a second).
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Nokra/bPrintf.hpp"
#include "Support/CarInfoSupport.hpp"
#include "Support/DALSupport.hpp"
#include "World/CarSlotID.hpp"
#include "World/RideInfo.hpp"
#include "bench/SampleVaults.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using Attrib::StringToKey;

// The Garage constructor installs this as the print hook. It drops every string it is given, so
// text printed through that hook writes nothing to the console while a benchmark is being timed.
int Quiet(int, const char *) {
    return 1;
}

// The checkout's ten slots, each given one priced part of attributes only.
const char *const kCheckoutSlots[] = {"BUMPER_FRONT", "BUMPER_REAR",      "SPOILER",           "DOOR_LEFT",
                                      "DOOR_RIGHT",   "SIDE_MIRROR_LEFT", "SIDE_MIRROR_RIGHT", "SEAT_LEFT",
                                      "SEAT_RIGHT",   "EXHAUST"};
// Each of these collections covers kits 0 and 1, so BM_PartListOf200Parts expects 2 * 100 = 200
// choices. Its check is derived from this constant and follows a change here.
constexpr int kListCollections = 100;

// Text of one part_fedata collection: a header line and a single row of values. The decimal digits
// of 1000 + price are pasted after "0x", so price 700 gives 0x1700, not the hex form of 1700. The
// same row then carries 700 and, further on, 750.
std::string FeData(const std::string &name, int price) {
    return "collection part_fedata " + name + "\n0x3EF64943 0x" + std::to_string(1000 + price) + " 0 " +
           std::to_string(price) + " 1 0 0 0 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 X 0x2 0 " +
           std::to_string(price + 50) + " 2 0 0 0 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 Y\n";
}

// The vantor's slot line "<SLOT> <n> <parts> <SLOT>" given the parts.
void ReplaceSlot(std::string &text, const std::string &slot, const std::vector<std::string> &parts) {
    // The slot is searched for only after the vantor header, because other collections may have a
    // row of the same name. The newline before and the space after the slot name make it match a
    // whole first word, not part of a longer one.
    const std::string anchor = "collection car_parts vantor\n";
    const size_t at = text.find(anchor);
    const size_t line = at == std::string::npos ? at : text.find("\n" + slot + " ", at);
    // A missing header or row leaves the text as it was. The benchmarks notice that later, when
    // their part counts do not match.
    if (line == std::string::npos)
        return;
    const size_t end = text.find('\n', line + 1);
    std::string row = slot + " " + std::to_string(parts.size());
    for (const std::string &p : parts)
        row += " car_part " + p;
    // Replaces what lies between the two newlines and keeps both, so the neighbouring lines stay
    // intact. The HOOD row becomes "HOOD 100 car_part bench_hood0 ... car_part bench_hood99 HOOD";
    // the number must equal the count of names that follow.
    text.replace(line + 1, end - line - 1, row + " " + slot);
}

std::string Database() {
    std::string text = BenchSample::SampleDatabase(), extra;
    for (const char *slot : kCheckoutSlots) {
        const std::string name = std::string("bench_") + slot;
        extra += FeData(name + "_data", 700) + "collection car_part " + name + "\nfe_data part_fedata " +
                 name + "_data\nname " + name + "\nkit_min 0\nkit_max 0\n";
        // The row keeps the vantor part and gains the priced one, for example "SPOILER 2 car_part
        // vantor_SPOILER car_part bench_SPOILER SPOILER". CheckoutParts later tells the two apart
        // by price.
        ReplaceSlot(text, slot, {std::string("vantor_") + slot, name});
    }
    std::vector<std::string> hoods;
    for (int i = 0; i < kListCollections; ++i) {
        const std::string name = "bench_hood" + std::to_string(i);
        // A kit range of 0 to 1 yields two choices per collection, where the checkout parts above
        // have 0 to 0 and yield one. Prices run from 500 to 599, so every hood has its own data
        // row.
        extra += FeData(name + "_data", 500 + i) + "collection car_part " + name + "\nfe_data part_fedata " +
                 name + "_data\nname " + name + "\nkit_min 0\nkit_max 1\n";
        hoods.push_back(name);
    }
    ReplaceSlot(text, "HOOD", hoods);
    return text + extra;
}

// Loads the database and car info, buys one vantor and opens its first blueprint for customising.
// It works on global managers, so only one may exist at a time. If the stock car or the bought car
// is not found, mCar stays null, and each benchmark must test it before use.
struct Garage {
    Garage() : mDb(Database()), mInfo(CarInfo()) {
        bSetUserPutStringFunction(Quiet);
        DALTest::EnsureOptions();
        FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
        stable.Default();
        const FECarRecord *stock = stable.GetStockCarRecord(StringToKey("vantor"));
        if (!stock)
            return;
        DALVehicleCommands::CreateCustomizableCar buy(stock->Handle, DALVehicleCommands::MODE_GRIP);
        gTheDALManager.HandleCommand(&buy, -1);
        mCar = stable.GetCarRecordByHandle(buy.newCar);
        if (mCar)
            gCarCustomizeManager.Activate(mCar->Handle, BLUEPRINT1);
    }
    // Empties the global state that refers to this garage's car and parts. The body runs before
    // mInfo and mDb are destroyed, so the database is still loaded while references to it are
    // dropped. Garbage collection comes last, when those references are gone.
    ~Garage() {
        gCarCustomizeManager.DeActivate();
        gCarCustomizeManager.TuningCar = nullptr;
        gCarCustomizeManager.ThePVehicle =
            Attrib::Gen::pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        ShoppingCart::ClearAllCarts();
        DALTest::EnsureProfile().GetCarStable().DeleteAllCars();
        Attrib::Database::Get().CollectGarbage();
    }
    static std::vector<uint8_t> CarInfo() {
        using namespace CarInfoWriter;
        ChunkWriter w;
        AddCarTypeChunk(w, {MakeCarType("vantor", CAR_USAGE_TYPE_RACING, "Racing")});
        AddSlotTypeChunk(w, OwnTypeSlotRows(), {});
        return w.Bytes();
    }
    // The ten priced parts, one per slot, as the part lists give them.
    std::vector<StandardSelectablePart *> CheckoutParts() const {
        std::vector<StandardSelectablePart *> parts;
        for (const char *name : kCheckoutSlots) {
            const CAR_SLOT_ID slot = static_cast<CAR_SLOT_ID>(GetCarSlotIDFromName(name));
            bTList<ISelectablePart> list;
            // The list's elements are deleted at the end of each pass, so the chosen parts are
            // copied out first. The caller owns the copies and must delete them.
            StandardSelectablePart::GetPartsList(slot, list, 0, 0);
            for (ISelectablePart *p : list)
                if (p->GetPrice() > 0)
                    parts.push_back(static_cast<StandardSelectablePart *>(p->CopyPart()));
            list.DeleteAllElements();
        }
        return parts;
    }
    BenchSample::Loaded mDb;
    LoadedCarInfo mInfo;
    FECarRecord *mCar = nullptr;
};

// One rating of the stored blueprint, as the checkout makes it before and
// after installing.
float Rating(FECarRecord *car) {
    // The order matters: the ride is built from the stored blueprint, then written into a local
    // vehicle, and the rating command takes both. The car record itself is only read here.
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    RideInfo ride;
    stable.BuildRideForPlayer(car->Handle, 0, &ride, BLUEPRINT1);
    Attrib::Gen::pvehicle vehicle(car->VehicleKey);
    vehicle.Modify(Attrib::Instance::GUKeyInternal(Attrib::Gen::pvehicle::ClassKey(), "DynamicPhysicsForFE"),
                   0);
    ride.WriteTo(vehicle, true);
    DALVehicleCommands::GetVehiclePerformance rating(
        &ride, vehicle, static_cast<DALVehicleCommands::RaceMode>(car->GetCustomizationRec()->GetMode()));
    gTheDALManager.HandleCommand(&rating);
    return rating.Performance;
}

void BM_CheckoutTenParts(benchmark::State &state) {
    Garage garage;
    if (!garage.mCar) {
        state.SkipWithError("no customised car");
        return;
    }
    std::vector<StandardSelectablePart *> parts = garage.CheckoutParts();
    // The count must equal the number of entries in kCheckoutSlots. A slot with no priced part, or
    // with two, would change the work being timed, so the run is refused.
    if (parts.size() != 10) {
        state.SkipWithError("the ten priced parts are not listed");
        return;
    }
    ShoppingCart &cart = ShoppingCart::sCarts[PLAYER_1];
    int total = 0;
    for (auto _ : state) {
        // The cart is filled again for each iteration with the clock stopped, so only Checkout is
        // timed. The cart receives copies because the same ten parts serve every iteration. The
        // total is read before Checkout, while the cart is still full.
        state.PauseTiming();
        for (StandardSelectablePart *p : parts)
            cart.AddPartToCart(p->CopyPart(), false);
        total = cart.GetCartTotal(CCT_TOTAL);
        state.ResumeTiming();
        cart.Checkout();
    }
    state.counters["cart_total"] = total;
    for (StandardSelectablePart *p : parts)
        delete p;
}
BENCHMARK(BM_CheckoutTenParts)->Unit(benchmark::kMicrosecond);

// The two ratings alone, the checkout's floor.
void BM_TwoPerformanceRatings(benchmark::State &state) {
    Garage garage;
    if (!garage.mCar) {
        state.SkipWithError("no customised car");
        return;
    }
    float sum = 0.0f;
    for (auto _ : state) {
        // Two ratings, as a checkout rates before and after installing. Nothing is installed in
        // between, so both rate the same blueprint; the sum keeps the results in use.
        sum += Rating(garage.mCar);
        sum += Rating(garage.mCar);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TwoPerformanceRatings)->Unit(benchmark::kMicrosecond);

// The hood list: 100 collections of kits 0 and 1, 200 choices.
void BM_PartListOf200Parts(benchmark::State &state) {
    Garage garage;
    if (!garage.mCar) {
        state.SkipWithError("no customised car");
        return;
    }
    int listed = 0;
    // The time covers building the list, counting it and deleting its elements. Without the
    // deletion, the parts of every pass would pile up.
    for (auto _ : state) {
        bTList<ISelectablePart> list;
        StandardSelectablePart::GetPartsList(CARSLOTID_HOOD, list, 0, 0);
        listed = list.CountElements();
        list.DeleteAllElements();
    }
    if (listed != 2 * kListCollections)
        state.SkipWithError("the hoods are not listed");
    // One item is one whole list, not one part, so the reported items per second can be held
    // directly against the goal of 2,500 lists.
    state.SetItemsProcessed(state.iterations());
    state.counters["choices"] = listed;
}
BENCHMARK(BM_PartListOf200Parts)->Unit(benchmark::kMicrosecond);

} // namespace
