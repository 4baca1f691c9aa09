// The customisation manager's preview car: the stored configuration, a cart
// of ten parts and the part under the cursor written into a ride (goal: at
// least 20,000 a second), over the sample disc's cars.
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSlotID.hpp"
#include "World/RideInfo.hpp"
#include "SampleCars.hpp"

#include <benchmark/benchmark.h>
#include <string>

namespace {

void BM_CreatePreviewRideInfoTenCartItems(benchmark::State &state) {
    SampleCarInfo loaded;
    const int type = static_cast<int>(bStringHash("vantor"));
    const char *names[] = {"HOOD",       "SPOILER",          "BUMPER_FRONT",      "BUMPER_REAR", "DOOR_LEFT",
                           "DOOR_RIGHT", "SIDE_MIRROR_LEFT", "SIDE_MIRROR_RIGHT", "SEAT_LEFT",   "EXHAUST"};
    ShoppingCart &cart = ShoppingCart::sCarts[PLAYER_1];
    // The first car pack's parts, one to each slot.
    int found = 0;
    for (int i = 0; i < 10; ++i) {
        const int slot = GetCarSlotIDFromName(names[i]);
        DBCarPart part = CarPartPartsTable ? CarPartPartsTable[i] : DBCarPart{};
        found += part.isValid ? 1 : 0;
        cart.AddPartToCart(new StandardSelectablePart(part, static_cast<CAR_SLOT_ID>(slot)), false);
    }
    gCarCustomizeManager.ReplaceTopPart(
        new StandardSelectablePart(CarPartPartsTable ? CarPartPartsTable[10] : DBCarPart{}, CARSLOTID_HOOD),
        PLAYER_1);
    RideInfo ride;
    ride.Init(type, CarRenderUsage_Player, 0, 0, 0, nullptr);
    for (auto _ : state) {
        gCarCustomizeManager.CreatePreviewRideInfo(&ride);
        benchmark::DoNotOptimize(ride.GetPart(CARSLOTID_HOOD));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["parts_found"] = found;
    cart.DeleteCartElements();
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
}
BENCHMARK(BM_CreatePreviewRideInfoTenCartItems);

} // namespace
