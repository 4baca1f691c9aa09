/*
 * Fills the reward screen from the reward record, asking the data layer for the car's active
 * blueprint, ratings and tier. The blueprint found first serves both the ratings and the garage,
 * so the numbers shown and the car behind them belong to the same setup.
 */
#include "Frontend/MenuScreens/Career/FEShowdownKingReward.hpp"

#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/VehicleDB.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"

using namespace DALHubCommands;

void FEShowdownKingReward::Init(const GetKingHubRewardData &reward) {
    // This handle value marks a reward with no car; the screen is then left untouched, cash
    // included.
    if (reward.mCarHandle == 0xFFFFFFFFu)
        return;
    using namespace DALVehicleCommands;
    FEPlayerCarDB *stable = GetCarStable();
    FECarRecord *car = stable ? stable->GetCarRecordByHandle(reward.mCarHandle) : nullptr;
    GetActiveBlueprintNumber active(reward.mCarHandle);
    gTheDALManager.HandleCommand(&active, -1);
    // A number outside the blueprint range falls back to BLUEPRINT1 before anything uses it.
    const BLUEPRINT_NUMBER blueprint = active.Number < BLUEPRINT_MAX ? active.Number : BLUEPRINT1;
    // With no stable or no record for the handle, the ratings and name are skipped, but tier,
    // cash, icon and garage are still handled.
    if (car) {
        GetSliderStats stats(car, blueprint);
        gTheDALManager.HandleCommand(&stats, -1);
        for (int i = 0; i < 3; ++i)
            mStatsWidget.SetValue(static_cast<unsigned>(i), stats.Hashes[i],
                                  static_cast<unsigned>(stats.Levels[i]), stats.Values[i]);
        FE::String::SetLanguageHash(PackageFilename, FEHashUpper("CAR_TYPE_DATA"), car->GetNameHash());
    }
    const RaceMode mode = reward.mRaceMode < MODE_MAX ? static_cast<RaceMode>(reward.mRaceMode) : MODE_GRIP;
    GetTierForCustomizableCar tier(reward.mCarHandle, mode);
    gTheDALManager.HandleCommand(&tier, -1);
    FE::Image::SetTextureHash(PackageFilename, FEHashUpper("CAR_TIER"),
                              FE::String::HashString("CAR_TIER_%d", static_cast<int>(tier.mTier)));
    FE::String::Printf(PackageFilename, kCash, "{0:f.0}", reward.mCashReward);
    static constexpr const char *kIcons[] = {"MODE_ICON_GRIP", "MODE_ICON_DRIFT", "MODE_ICON_DRAG",
                                             "MODE_ICON_SPEED"};
    // The mode indexes kIcons, whose order must follow the race mode numbers; modes from 4 up have
    // no icon and hide the object.
    if (reward.mRaceMode < 4) {
        FE::Object::SetVisible(PackageFilename, kModeIcon);
        FE::Image::SetTextureHash(PackageFilename, kModeIcon, FEHashUpper(kIcons[reward.mRaceMode]));
    } else {
        FE::Object::SetInvisible(PackageFilename, kModeIcon);
    }
    if (FeGarageMain *garage = FeGarageMain::spInstance) {
        // A pending load is cancelled before the garage is given the reward car.
        if (garage->mCarState == GARAGE_CAR_WAITING_FOR_LOAD)
            garage->CancelCarLoad();
        garage->SetRideInfo(reward.mCarHandle, blueprint);
        if (!garage->IsCarRendering())
            garage->EnableCarRendering();
    }
}

void FEShowdownKingReward::HideScreen() {
    FE::Object::SetInvisible(PackageFilename, kScreenGroup);
}
