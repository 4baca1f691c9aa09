/*
 * Fills the customisation menu from the car database and drives its look-ahead panel through
 * package messages. Setup turns the shopping cart into a temporary ride, sends it to the DAL in
 * two commands, and passes the answers to the widget. The most recently constructed menu is the
 * one mInstance points to.
 */
#include "Frontend/MenuScreens/Customize/FECustomizationMenu.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Nokra/bTempHeap.hpp"
#include "World/RideInfo.hpp"

FECustomizationMenu *FECustomizationMenu::mInstance = nullptr;

FECustomizationMenu::FECustomizationMenu(ScreenConstructorData *data)
    : FEAnimMenu(data), mWidget(data ? data->PackageFilename : nullptr, 3, 0.0f, 0.25f) {
    mInstance = this;
    SetTitleHash(kTitle);
}

FECustomizationMenu::~FECustomizationMenu() {
    // A newer menu may already have replaced the pointer, and clearing it without this check would
    // lose that one.
    if (mInstance == this)
        mInstance = nullptr;
}

void FECustomizationMenu::Setup(const DALVehicleCommands::CarInfo &car) {
    mWidget.Setup(car);
    FE::String::Printf(GetPackageName(), kCashObject, Localize::GetLocalizedString(kMoneyFormat),
                       DALInt(DAL_CAREER_CASH));
    bTempHeapObject<RideInfo> ride;
    // The widget and the cash are already set up at this point, so a failed allocation skips only
    // the ratings and the tier.
    if (!ride.get())
        return;
    gCarCustomizeManager.CreateShoppingCartRideInfo(ride.get());
    // With no tuning car the key is 0, and both commands below are still sent with it.
    const uint32_t key = gCarCustomizeManager.TuningCar ? gCarCustomizeManager.TuningCar->VehicleKey : 0;
    DALVehicleCommands::GetSliderStats stats(ride.get(), key, car.mode);
    // The command object carries the answer as well as the question, so its arrays are read only
    // after this call.
    gTheDALManager.HandleCommand(&stats);
    // Three rows, matching the 3 the widget was constructed with.
    for (unsigned i = 0; i < 3; ++i)
        mWidget.SetValue(i, stats.Hashes[i], static_cast<unsigned>(stats.Levels[i]), stats.Values[i], 0.0f);
    DALVehicleCommands::GetTierForCustomizableCar tier(ride.get(), key, car.mode);
    gTheDALManager.HandleCommand(&tier);
    mWidget.SetTier(tier.mTier);
}

void FECustomizationMenu::SetLookAheadHashes(unsigned texture, unsigned text) {
    ShowLookAheadPanel();
    FE::Image::SetTextureHash(GetPackageName(), FEHashUpper("LOOK_AHEAD_GRAPHIC"), texture);
    FE::String::SetLanguageHash(GetPackageName(), FEHashUpper("LOOK_AHEAD_DESC"), text);
}

void FECustomizationMenu::ShowLookAheadPanel() {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper("SHOW_LOOKAHEAD"), GetPackageName(), nullptr);
}

void FECustomizationMenu::HideLookAheadPanel() {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper("MINIMIZE"), GetPackageName(), nullptr);
}
