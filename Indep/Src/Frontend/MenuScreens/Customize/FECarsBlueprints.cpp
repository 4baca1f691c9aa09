/*
 * Drives a garage browser with three levels: a filtered list of cars, the blueprints of the
 * selected car, and an option menu on the selected blueprint. Refreshes run downwards from
 * UpdateCarList through UpdateCarDisplay, UpdateBlueprintList and UpdateBlueprintDisplay to
 * UpdateStats, so a caller enters at the level whose data changed. Reloading the cars or the
 * blueprints also resets the selection at that level. mMenuVisible is shared by these steps: it
 * decides whether the blueprint panel or the menu shows, and who receives the accept button. Data
 * comes from commands that gTheDALManager fills in place.
 */
#include "Frontend/MenuScreens/Customize/FECarsBlueprints.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/VehicleDB.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "eventsys/EventSys.hpp"

#include <cstdio>

namespace {

constexpr unsigned kPadAccept = 0x406415E3u;
constexpr int kMusicCarsBlueprints = 5;

} // namespace

FECarsBlueprints::FECarsBlueprints(ScreenConstructorData *data)
    : MenuScreen(data), mStatsWidget(data ? data->PackageFilename : nullptr, 3, 0.0f, 0.25f) {
    mCarFilter.mode = DALVehicleCommands::MODE_MAX;
    mCarFilter.handle = kNoFilter;
    // Two of these screens can be alive together: the first takes sInstance, the next sInstance2.
    // The destructor clears only the pointer that holds this object.
    if (!sInstance)
        sInstance = this;
    else
        sInstance2 = this;
    FE::String::SetLanguageHash(PackageFilename, FE::String::HashString("DAMAGE_HEADER_%d", 1),
                                kDamageHeaderText);
    // The option menu opens only on a blueprint.
    FE::Object::SetInvisible(PackageFilename, kMenuPanel);
    // The message is built and posted only when the event queue exists.
    if (EventSys::Internal::GetQueue(0))
        MControlRouteweaver(true, 0, kMusicCarsBlueprints, 0).Post(EventSys::Hash32("FrontendScreen"));
}

FECarsBlueprints::~FECarsBlueprints() {
    if (sInstance2 == this)
        sInstance2 = nullptr;
    else if (sInstance == this)
        sInstance = nullptr;
}

void FECarsBlueprints::Script(unsigned obj, const char *script) {
    FE::Object::SetScript(PackageFilename, obj, FEHash(script), true);
}

// Puts n into the object name before hashing, so "MODE_ICON_%d" with 3 reaches MODE_ICON_3.
void FECarsBlueprints::Script(const char *objFormat, int n, const char *script) {
    FE::Object::SetScript(PackageFilename, FE::String::HashString(objFormat, n), FEHash(script), true);
}

void FECarsBlueprints::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    // With the menu open, accept ends here even when the chosen option is disabled or out of
    // range, so the base class does not see it. Other messages, and accept with the menu closed,
    // go on to MenuScreen.
    if (msg == kPadAccept && mMenuVisible) {
        if (mSelectedMenuIndex >= 0 && mSelectedMenuIndex < mNumMenuItems &&
            mMenuItems[mSelectedMenuIndex].enabled && FEManager::mInstance)
            FEManager::mInstance->OnOptionSelected(static_cast<unsigned>(mMenuItems[mSelectedMenuIndex].id),
                                                   FEStateManager::PAD_BUTTON_PRESSED);
        return;
    }
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}

// Returns a copy, or a default CarInfo when the list is empty or the index is out of range.
// Callers such as UpdateStats take a zero handle to mean no car.
FECarsBlueprints::CarInfo FECarsBlueprints::GetSelectedCar() const {
    if (mNumCarInfos <= 0 || mSelectedCarIndex < 0 || mSelectedCarIndex >= mNumCarInfos)
        return CarInfo{};
    return mCarInfos[mSelectedCarIndex];
}

int FECarsBlueprints::GetNumBlueprints() const {
    int n = 0;
    for (const BlueprintInfo &bp : mBPInfos)
        n += bp.used ? 1 : 0;
    return n;
}

// Finds a blueprint that could be made active: with 0 and 2 in use and 0 active, the result is 2.
// It is -1 when there is none.
int FECarsBlueprints::GetFirstInactiveBlueprintIndex() const {
    for (int i = 0; i < kNumBlueprints; ++i)
        if (mBPInfos[i].used && !mBPInfos[i].active)
            return i;
    return -1;
}

// Of the entry kept as the filter, UpdateCarList uses the handle. All modes are selected so that
// the mode hides no car of this type, and handle 0 starts the list at its first car.
void FECarsBlueprints::ShowCarType(const CarInfo &car) {
    mCarFilter = car;
    mMode = kAllModes;
    UpdateCarList(0);
}

void FECarsBlueprints::SetCarFilter(int mode, unsigned int handle) {
    // A mode of -2 keeps the current one. Other values outside the range wrap round: -1 becomes
    // all modes (4) and 5 becomes 0.
    if (mode != -2)
        mMode = mode;
    FE::Object::SetInvisible(PackageFilename, kOnlineObject);
    FE::Object::SetScript(PackageFilename, kOnlineScriptObject, FEHash("NOTONLINE"), true);
    if (mMode < 0)
        mMode = kAllModes;
    else if (mMode > kAllModes)
        mMode = 0;
    // Ends a restriction set by ShowCarType. The handle argument does not filter; it only names
    // the car to select in the new list.
    mCarFilter.handle = kNoFilter;
    UpdateCarList(handle);
}

void FECarsBlueprints::ScrollCarFilter(int dir) {
    // The cycle runs all (4), grip, drift, drag, speed and round again.
    int next = mMode;
    if (dir > 0)
        next = mMode == kAllModes ? 0 : mMode + 1;
    else if (dir < 0)
        next = mMode == 0 ? kAllModes : mMode - 1;
    if (next > kAllModes || next < 0)
        next = kAllModes;
    // Handle 0 makes the new list start at its first car. With dir 0 the current mode is simply
    // applied again.
    SetCarFilter(next, 0);
}

// Reloads the cars for the current filter and mode and selects the one with the given handle, or
// the first if the handle is 0 or not listed. It ends in UpdateCarDisplay even for an empty list,
// because that method also draws the empty state.
void FECarsBlueprints::UpdateCarList(unsigned int handle) {
    DALVehicleCommands::GetModeHashes names(mMode);
    gTheDALManager.HandleCommand(&names, -1);
    FE::String::SetLanguageHash(PackageFilename, kModeTitle, names.mLanguageHash);

    DALVehicleCommands::GetCustomizableCars cars(mCarFilter.handle,
                                                 static_cast<DALVehicleCommands::RaceMode>(mMode));
    gTheDALManager.HandleCommand(&cars, -1);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(kCarsListed, PackageFilename, nullptr);
    FE::Object::SetVisible(PackageFilename, kCarPanel);
    // While the menu is open these two stay as UpdateMenuList left them, hidden.
    if (!mMenuVisible) {
        FE::Object::SetVisible(PackageFilename, kBlueprintPanel);
        FE::Object::SetVisible(PackageFilename, kCustomizeHint);
    }
    FE::Object::SetVisible(PackageFilename, kActiveMarker);

    // Icon 1 stands for all modes and icons 2 to 5 for modes 0 to 3, so mode 2 lights icon 4. Icon
    // 6 matches no mode and is only unhighlighted.
    for (int icon = 1; icon <= 6; ++icon) {
        const bool current =
            (icon == 1 && mMode == kAllModes) || (icon >= 2 && icon <= 5 && mMode == icon - 2);
        Script("MODE_ICON_%d", icon, current ? "HIGHLIGHT" : "UNHIGHLIGHT");
    }
    if (mMode == kAllModes) {
        FE::Object::SetScript(PackageFilename, kTabCursor, FEHash("POS1A"), true);
    } else {
        // The cursor positions follow the icon numbers: mode 2 gives POS4A, beside icon 4.
        char pos[16];
        std::snprintf(pos, sizeof(pos), "POS%dA", mMode + 2);
        FE::Object::SetScript(PackageFilename, kTabCursor, FEHash(pos), true);
    }

    mNumCarInfos = static_cast<int>(cars.mVector.size());
    // The old array is freed here and an empty list leaves a null pointer, so the entries may be
    // read only after checking mNumCarInfos.
    mCarInfos.reset(mNumCarInfos ? new CarInfo[static_cast<size_t>(mNumCarInfos)] : nullptr);
    mSelectedCarIndex = 0;
    for (int i = 0; i < mNumCarInfos; ++i) {
        mCarInfos[i] = cars.mVector[static_cast<size_t>(i)];
        if (handle && mCarInfos[i].handle == handle)
            mSelectedCarIndex = i;
    }

    FeGarageMain *garage = FeGarageMain::spInstance;
    if (mNumCarInfos > 0) {
        if (garage)
            garage->EnableCarRendering();
        // A single car leaves nothing to scroll to, and ScrollCar ignores the input in that case
        // as well.
        const char *arrows = mNumCarInfos == 1 ? "HIDE" : "SHOW";
        Script(FE::String::HashString("LEFT_ARROW"), arrows);
        Script(FE::String::HashString("RIGHT_ARROW"), arrows);
        Script(kHelpHint1, "SHOW");
        Script(kHelpHint2, "SHOW");
    } else {
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackageMessage(kNoCarsListed, PackageFilename, nullptr);
        Script(kHelpHint2, "HIDE");
        // With no car to show, any load in progress is cancelled and drawing is turned off. The
        // branch above turns drawing on again once a filter finds cars.
        if (garage) {
            garage->CancelCarLoad();
            garage->DisableCarRendering();
        }
    }
    UpdateCarDisplay();
}

// Asks the career data afresh on each call, so a repair shows at the next refresh. No selected car
// counts as undamaged, and any level but 0 as damaged.
bool FECarsBlueprints::IsSelectedCarDamaged() const {
    const CarInfo car = GetSelectedCar();
    if (!car.handle)
        return false;
    DALCareerCommands::CarDamageInfoFromFE damage(car.handle);
    gTheDALManager.HandleCommand(&damage, -1);
    return damage.mDamageLevel != 0;
}

void FECarsBlueprints::UpdateCarDisplay() {
    // The damage panel is hidden on every car change, so SetDamageLevel has to be called after
    // this method for the panel to appear.
    Script(kDamagePanel, "HIDE");
    int cash = 0;
    gTheDALManager.GetInt(DAL_CAREER_CASH, cash);
    FE::String::Printf(PackageFilename, kCashText, Localize::GetLocalizedString(kMoneyFormat), cash);

    if (mNumCarInfos > 0) {
        const CarInfo car = GetSelectedCar();
        // The mode shown is the car's own and not the filter's, so a list of all modes still tells
        // the cars apart.
        DALVehicleCommands::GetModeHashes names(car.mode);
        gTheDALManager.HandleCommand(&names, -1);
        FE::String::SetLanguageHash(PackageFilename, FE::String::HashString("MODE_TYPE_DATA"),
                                    names.mLanguageHash);
        FE::String::SetLanguageHash(PackageFilename, FE::String::HashString("CAR_TYPE_DATA"),
                                    car.carNameHash);
        FE::Image::SetTextureHash(PackageFilename, kMakerLogo, car.carManuLogoHash);
        if (IsSelectedCarDamaged())
            FE::Object::SetInvisible(PackageFilename, kCustomizeHint);
        else
            FE::Object::SetVisible(PackageFilename, kCustomizeHint);
        // The index counts from 0, so the third of eight cars reads 3/8.
        FE::String::Printf(PackageFilename, kCarCounter, "{0:d}/{1:d}", mSelectedCarIndex + 1, mNumCarInfos);
        FE::Object::SetVisible(PackageFilename, kCarCounter);
        UpdateBlueprintList();
        return;
    }
    // Without a car the mode text comes from the filter instead.
    DALVehicleCommands::GetModeHashes names(mMode);
    gTheDALManager.HandleCommand(&names, -1);
    FE::String::SetLanguageHash(PackageFilename, FE::String::HashString("CAR_TYPE_DATA"), kNoCarsName);
    FE::Image::SetTextureHash(PackageFilename, kMakerLogo, FE::String::HashString("NOCARS_ICONS"));
    FE::String::SetLanguageHash(PackageFilename, FE::String::HashString("MODE_TYPE_DATA"),
                                names.mLanguageHash);
    Script(kBlueprintCursor, "HIDE");
    // UpdateCarList shows the panels and the hint again, and the branch above the counter, once
    // there are cars.
    for (unsigned obj : {kCarCounter, kCarPanel, kBlueprintPanel, kCustomizeHint})
        FE::Object::SetInvisible(PackageFilename, obj);
}

// Loads the selected car's blueprints and selects the active one, or the first when none is
// active. The earlier selection is lost, which is why RefreshBlueprintList applies its index
// afterwards.
void FECarsBlueprints::UpdateBlueprintList() {
    mSelectedBPIndex = 0;
    DALVehicleCommands::GetBlueprintInfo info(GetSelectedCar().handle);
    gTheDALManager.HandleCommand(&info, -1);
    if (!info.mVector.empty()) {
        for (int i = 0; i < kNumBlueprints && i < static_cast<int>(info.mVector.size()); ++i) {
            mBPInfos[i] = info.mVector[static_cast<size_t>(i)];
            if (mBPInfos[i].active)
                mSelectedBPIndex = i;
        }
    }
    UpdateBlueprintDisplay();
}

void FECarsBlueprints::UpdateStats() {
    const CarInfo car = GetSelectedCar();
    if (!car.handle)
        return;
    FEPlayerCarDB *stable = DALVehicleCommands::GetCarStable();
    FECarRecord *record = stable ? stable->GetCarRecordByHandle(car.handle) : nullptr;
    if (!record)
        return;
    // The list index is used directly as the blueprint number and as the index into
    // mBlueprintTier, so all three must keep the same order.
    const auto bp = static_cast<BLUEPRINT_NUMBER>(mSelectedBPIndex);
    DALVehicleCommands::GetSliderStats stats(record, bp);
    gTheDALManager.HandleCommand(&stats, -1);
    const unsigned tierObject = FE::String::HashString("CAR_TIER");
    FE::Object::SetVisible(PackageFilename, tierObject);
    const FECustomizationRecord *custom = record->GetCustomizationRec();
    // A car without a customisation record shows tier 0, that is the texture CAR_TIER_0.
    const int tier = custom ? custom->mBlueprintTier[mSelectedBPIndex] : 0;
    FE::Image::SetTextureHash(PackageFilename, tierObject, FE::String::HashString("CAR_TIER_%d", tier));
    for (int i = 0; i < 3; ++i)
        mStatsWidget.SetValue(static_cast<unsigned>(i), stats.Hashes[i],
                              static_cast<unsigned>(stats.Levels[i]), stats.Values[i]);
}

void FECarsBlueprints::UpdateBlueprintDisplay() {
    // Hidden first and shown again below only if the selected blueprint is locked, so the lock of
    // the previous selection does not linger.
    Script(kLockPanel, "HIDE");
    if (!mMenuVisible)
        FE::Object::SetVisible(PackageFilename, kBlueprintPanel);
    for (int n = 1; n <= kNumBlueprints; ++n) {
        const BlueprintInfo &bp = mBPInfos[n - 1];
        const unsigned under = FE::String::HashString("UNDER_TEXT_%d", n);
        const unsigned data = FE::String::HashString("BLUEPRINT_DATA_%d", n);
        if (n - 1 == mSelectedBPIndex) {
            // With the menu open the row keeps an idle highlight, as the input then belongs to the
            // menu.
            Script(under, mMenuVisible ? "HIGHLIGHT_IDLE" : "HIGHLIGHT");
            Script(data, "HIGHLIGHT");
            if (bp.locked) {
                FE::Object::SetVisible(PackageFilename, kLockPanel);
                Script(kLockPanel, "SHOW");
                FE::String::SetLanguageHash(PackageFilename, kLockText, kLockedText);
            }
        } else {
            const char *script = bp.used ? "UNHIGHLIGHT" : "GREY";
            Script(under, script);
            Script(data, script);
        }
        // A used slot shows its own name as plain text; an empty one shows a localised
        // placeholder.
        if (bp.used)
            FE::String::Printf(PackageFilename, data, "{0:s}", bp.name);
        else
            FE::String::SetLanguageHash(PackageFilename, data, mEmptyBlueprintLangHash);
        // The marker follows the active blueprint and not the selection: with blueprint index 1
        // active it moves to POS2 wherever the cursor stands.
        if (bp.active) {
            char pos[16];
            std::snprintf(pos, sizeof(pos), "POS%d", n);
            FE::Object::SetScript(PackageFilename, kActiveMarker, FEHash(pos), true);
        }
    }
    if (mMenuVisible) {
        Script(kBlueprintCursor, "HIDE");
    } else {
        char pos[16];
        std::snprintf(pos, sizeof(pos), "POS%d", mSelectedBPIndex + 1);
        FE::Object::SetScript(PackageFilename, kBlueprintCursor, FEHash(pos), true);
    }
    UpdateStats();
    // These hints depend on the selected slot being in use. This runs after UpdateCarList has
    // shown kHelpHint2, so the choice made here is the one that stays.
    const char *help = mBPInfos[mSelectedBPIndex].used ? "SHOW" : "HIDE";
    Script(kHelpHint3, help);
    Script(kHelpHint2, help);
}

// Opens the menu beside the selected blueprint (index 1 gives POS2) and rebuilds its options from
// the state of the car and the blueprint. The order of the add calls is the order on screen.
void FECarsBlueprints::UpdateMenuList() {
    char pos[16];
    std::snprintf(pos, sizeof(pos), "POS%d", mSelectedBPIndex + 1);
    FE::Object::SetScript(PackageFilename, kMenuPanel, FEHash(pos), true);
    FE::Object::SetVisible(PackageFilename, kMenuPanel);
    FE::Object::SetInvisible(PackageFilename, kBlueprintPanel);
    FE::Object::SetInvisible(PackageFilename, kCustomizeHint);
    mSelectedMenuIndex = 0;
    mNumMenuItems = 0;

    const CarInfo car = GetSelectedCar();
    const BlueprintInfo &bp = mBPInfos[mSelectedBPIndex];
    const bool damaged = IsSelectedCarDamaged();
    // Appends an enabled option and labels its row; once kMaxMenuItems is reached, further ones
    // are dropped. The count goes up before the name is built, so the first option writes to
    // OPTION_DATA_1. kOptionLabels is indexed by the option id, so its order must match the enum.
    auto add = [this](eFECarsBlueprintsOptionID id) {
        if (mNumMenuItems >= kMaxMenuItems)
            return;
        mMenuItems[mNumMenuItems] = {id, true};
        ++mNumMenuItems;
        FE::String::SetLanguageHash(PackageFilename, FE::String::HashString("OPTION_DATA_%d", mNumMenuItems),
                                    kOptionLabels[id]);
    };
    // Customising needs an unlocked blueprint, an undamaged car and a car name that is not one of
    // the two in kNotCustomizable.
    if (!bp.locked && !damaged && car.carNameHash != kNotCustomizable[0] &&
        car.carNameHash != kNotCustomizable[1])
        add(FEBPOPTION_CUSTOMIZE);
    add(FEBPOPTION_SUMMARY);
    if (!damaged) {
        // The only blueprint in use can be reset but not deleted. A damaged car gets none of these
        // options, which leaves it the summary alone.
        add(GetNumBlueprints() != 1 ? FEBPOPTION_DELETE : FEBPOPTION_RESET);
        if (!bp.active)
            add(FEBPOPTION_SET_ACTIVE);
    }
    // The message name carries the number of options, so three of them send OPTION_SET_3.
    char set[16];
    std::snprintf(set, sizeof(set), "OPTION_SET_%d", mNumMenuItems);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper(set), PackageFilename, nullptr);
}

void FECarsBlueprints::UpdateMenuHighlight() {
    for (int n = 1; n <= mNumMenuItems; ++n) {
        const char *script = n - 1 == mSelectedMenuIndex ? "HIGHLIGHT" : "UNHIGHLIGHT";
        Script("OPTION_DATA_%d", n, script);
        Script("OPTION_HIGHLIGHT_%d", n, script);
    }
}

void FECarsBlueprints::SetMenuVisible(bool visible) {
    // The flag is set first because UpdateBlueprintDisplay reads it to pick the highlight and the
    // cursor. UpdateMenuHighlight runs last, since it needs the count and selection that
    // UpdateMenuList has just reset.
    mMenuVisible = visible;
    if (visible) {
        UpdateMenuList();
    } else {
        Script(kMenuPanel, "HIDE");
        FE::Object::SetInvisible(PackageFilename, kMenuPanel);
        FE::Object::SetVisible(PackageFilename, kBlueprintPanel);
        if (IsSelectedCarDamaged())
            FE::Object::SetInvisible(PackageFilename, kCustomizeHint);
        else
            FE::Object::SetVisible(PackageFilename, kCustomizeHint);
    }
    UpdateBlueprintDisplay();
    UpdateMenuHighlight();
}

void FECarsBlueprints::ScrollCar(int dir) {
    if (mNumCarInfos < 2 || dir == 0)
        return;
    // Adding the count keeps the remainder from going negative: stepping back from 0 in a list of
    // 5 gives (0 - 1 + 5) % 5 = 4.
    mSelectedCarIndex = (mSelectedCarIndex + (dir > 0 ? 1 : -1) + mNumCarInfos) % mNumCarInfos;
    UpdateCarDisplay();
}

void FECarsBlueprints::ScrollBlueprint(int dir) {
    if (mNumCarInfos < 1 || dir == 0)
        return;
    // Wraps over all the slots, so empty and locked blueprints can be selected too;
    // UpdateBlueprintDisplay shows their state.
    mSelectedBPIndex = (mSelectedBPIndex + (dir > 0 ? 1 : -1) + kNumBlueprints) % kNumBlueprints;
    UpdateBlueprintDisplay();
}

void FECarsBlueprints::ScrollMenu(int dir) {
    if (mNumMenuItems < 1 || dir == 0)
        return;
    // Only the highlight is redrawn, as the options do not depend on which one is selected.
    mSelectedMenuIndex = (mSelectedMenuIndex + (dir > 0 ? 1 : -1) + mNumMenuItems) % mNumMenuItems;
    UpdateMenuHighlight();
}

void FECarsBlueprints::RefreshBlueprintList(int index) {
    UpdateBlueprintList();
    // A valid index replaces the active blueprint that was just selected and needs a second
    // redraw. Any other value, such as -1, keeps the active one.
    if (index >= 0 && index < kNumBlueprints) {
        mSelectedBPIndex = index;
        UpdateBlueprintDisplay();
    }
}

void FECarsBlueprints::SetApplyBlueprintMode(bool on) {
    const unsigned title = FE::String::HashString("TITLE_DATA");
    if (on) {
        FE::Object::SetInvisible(PackageFilename, kApplyModeObject);
        FE::String::SetLanguageHash(PackageFilename, title, kApplyTitle);
    } else {
        FE::Object::SetVisible(PackageFilename, kApplyModeObject);
        FE::String::SetLanguageHash(PackageFilename, title, kApplyHint);
    }
}

// The repair and sell texts share one object, so the later call wins. The customise hint hidden
// here is not brought back by SetCarSellText; that happens when the car display is refreshed or
// the menu closes.
void FECarsBlueprints::SetCarRepairText() {
    FE::String::SetLanguageHash(PackageFilename, kSellRepairHint, kRepairText);
    FE::Object::SetInvisible(PackageFilename, kCustomizeHint);
}

void FECarsBlueprints::SetCarSellText() {
    FE::String::SetLanguageHash(PackageFilename, kSellRepairHint, kSellText);
}

// Level 0 hides the damage panel and leaves the lock panel alone. Any other level shows both, with
// the damage text on the lock, so call this after the car display has been refreshed, which hides
// them.
void FECarsBlueprints::SetDamageLevel(int level) {
    if (level == 0) {
        Script(kDamagePanel, "HIDE");
        return;
    }
    // Level 2 fills bars 1 and 2 and empties bar 3. A level outside 1 to 3 leaves the bars as they
    // were.
    if (level >= 1 && level <= 3)
        for (int n = 1; n <= 3; ++n)
            Script("DAMAGE_BAR_%d", n, n <= level ? "FILLED" : "UNFILLED");
    Script(kDamagePanel, "SHOW");
    FE::Object::SetVisible(PackageFilename, kDamagePanel);
    Script(kLockPanel, "SHOW");
    FE::Object::SetVisible(PackageFilename, kLockPanel);
    FE::String::SetLanguageHash(PackageFilename, kLockText, kDamagedLockText);
}
