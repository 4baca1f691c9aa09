/*
 * Holds three nested selections: a car in the filtered list, one of that car's blueprints, and an
 * entry in the option menu. Callers move them through the public scroll and set methods and read
 * them back through the getters, while the update methods that rebuild lists and displays stay
 * private. The selections are plain indices into arrays the screen owns, so each index is only
 * meaningful together with its array and count. Get() gives other code the screen, or null when
 * neither instance pointer is set.
 */
#pragma once
// The first screen of the garage ("FECarsBlueprints.fng"): the player's
// customisable cars filtered by race mode, the highlighted car's name, maker,
// mode, damage and cash, its three blueprints with their ratings, and a small
// option menu for the highlighted blueprint. The customise flow drives it;
// the menu's choice goes to the state-manager tree.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"

#include <cstdint>
#include <memory>

// The values run from 0 to 6 without gaps, giving seven ids, the same number as there are entries
// in kOptionLabels.
enum eFECarsBlueprintsOptionID {
    FEBPOPTION_CUSTOMIZE = 0,
    FEBPOPTION_SUMMARY = 1,
    FEBPOPTION_DELETE = 2,
    FEBPOPTION_RESET = 3,
    FEBPOPTION_SET_ACTIVE = 4,
    FEBPOPTION_APPLY_TO_CAR = 5,
    FEBPOPTION_PURCHASE_CAR = 6,
};

class FECarsBlueprints : public MenuScreen {
public:
    using CarInfo = DALVehicleCommands::CarInfo;
    using BlueprintInfo = DALVehicleCommands::BlueprintInfo;

    // Sizes mBPInfos and also bounds GetBlueprint, so the array and its range check change
    // together.
    static constexpr int kNumBlueprints = 3;
    // Smaller than the number of option ids: a menu can hold five of the seven at once. Code that
    // fills mMenuItems must stop at this limit or it writes past the array.
    static constexpr int kMaxMenuItems = 5;
    static constexpr int kAllModes = 4;
    static constexpr uint32_t kNoFilter = 0xFFFFFFFFu;

    // Package objects.
    static constexpr unsigned kMenuPanel = 0x9DD95AA8u;
    static constexpr unsigned kBlueprintPanel = 0x6DBAAF8Cu;
    static constexpr unsigned kCustomizeHint = 0x6A2DE8C9u;
    static constexpr unsigned kCarPanel = 0x4530BBA3u;
    static constexpr unsigned kActiveMarker = 0x4C3F69E8u;
    static constexpr unsigned kTabCursor = 0x872B5DBCu;
    static constexpr unsigned kBlueprintCursor = 0xB1142291u;
    static constexpr unsigned kDamagePanel = 0x9A794106u;
    static constexpr unsigned kLockPanel = 0xA934550Fu;
    static constexpr unsigned kLockText = 0xB79423A7u;
    static constexpr unsigned kCashText = 0x1930B057u;
    static constexpr unsigned kModeTitle = 0x06A923E2u;
    static constexpr unsigned kMakerLogo = 0xB270D4A5u;
    static constexpr unsigned kCarCounter = 0x5E74C695u;
    static constexpr unsigned kHelpHint1 = 0xBA8854E0u;
    static constexpr unsigned kHelpHint2 = 0x320CBCCBu;
    // Differs from kCarPanel only in its last digit (5 against 3), so take care when searching for
    // or copying either one.
    static constexpr unsigned kHelpHint3 = 0x4530BBA5u;
    static constexpr unsigned kSellRepairHint = 0x1B473D72u;
    static constexpr unsigned kApplyModeObject = 0xBF476111u;
    static constexpr unsigned kDamageHeader = 0xC7BBD8D6u;
    static constexpr unsigned kOnlineObject = 0x0A0C8AC1u;
    static constexpr unsigned kOnlineScriptObject = 0x3BC40C9Cu;
    // Package messages.
    static constexpr unsigned kCarsListed = 0xE58DEF0Eu;
    static constexpr unsigned kNoCarsListed = 0xA3CF8930u;
    // Texts.
    static constexpr unsigned kEmptyBlueprint = 0xAEE31E40u;
    static constexpr unsigned kDamageHeaderText = 0x514B447Eu;
    static constexpr unsigned kMoneyFormat = 0xE97F5CFCu;
    static constexpr unsigned kNoCarsName = 0x8FCE1D43u;
    static constexpr unsigned kLockedText = 0xC45703DBu;
    static constexpr unsigned kDamagedLockText = 0x0BDD7205u;
    static constexpr unsigned kApplyTitle = 0x34AC9C95u;
    static constexpr unsigned kApplyHint = 0x389E1E86u;
    static constexpr unsigned kRepairText = 0x663443F5u;
    static constexpr unsigned kSellText = 0xA5C88F62u;
    // Positions 0 to 4, customise to set active, have a text hash. Positions 5 and 6, apply to car
    // and purchase, hold 0.
    static constexpr unsigned kOptionLabels[7] = {
        0x0795BF00u, 0xC65697FFu, 0x944FA564u, 0x4B4D7214u, 0x187C27B8u, 0, 0};
    // Cars whose blueprints cannot be customised.
    static constexpr uint32_t kNotCustomizable[2] = {0x949D39B4u, 0xFA42AB55u};

    static inline FECarsBlueprints *sInstance = nullptr;
    static inline FECarsBlueprints *sInstance2 = nullptr;
    // The second instance when there is one, else the first.
    static FECarsBlueprints *Get() { return sInstance2 ? sInstance2 : sInstance; }

    explicit FECarsBlueprints(ScreenConstructorData *data);
    ~FECarsBlueprints() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    int GetNumCars() const { return mNumCarInfos; }
    // Returns a copy, so changing the result does not alter the entry in the list. GetBlueprint
    // differs: it hands out a pointer into the screen's own array.
    CarInfo GetSelectedCar() const;
    // Indices 0 to 2 give a pointer that the caller must not delete or keep after the screen is
    // gone. Index 3 or -1 gives null, so check the result before using it.
    BlueprintInfo *GetBlueprint(int i) { return i >= 0 && i < kNumBlueprints ? &mBPInfos[i] : nullptr; }
    int GetNumBlueprints() const;
    int GetFirstInactiveBlueprintIndex() const;
    int GetSelectedBlueprintIndex() const { return mSelectedBPIndex; }
    int GetSelectedCarIndex() const { return mSelectedCarIndex; }
    int GetMode() const { return mMode; }
    uint32_t GetFilterHandle() const { return mCarFilter.handle; }
    bool IsMenuVisible() const { return mMenuVisible; }
    int GetNumMenuItems() const { return mNumMenuItems; }
    int GetSelectedMenuIndex() const { return mSelectedMenuIndex; }
    // The index is not checked here. Callers keep it from 0 up to, but not including,
    // GetNumMenuItems().
    eFECarsBlueprintsOptionID GetMenuItem(int i) const { return mMenuItems[i].id; }
    // This and the next query answer false in every case, so a caller that branches on them takes
    // the ordinary blueprint path.
    bool IsDownloadedBlueprint(int) const { return false; }
    bool IsMaxDLCBlueprints() const { return false; }

    void ShowCarType(const CarInfo &car);
    // -2 keeps the mode; the handle is highlighted when it is listed.
    void SetCarFilter(int mode, unsigned int handle);
    void ScrollCarFilter(int dir);
    void ScrollCar(int dir);
    void ScrollBlueprint(int dir);
    void RefreshBlueprintList(int index);
    void SetMenuVisible(bool visible);
    void ScrollMenu(int dir);
    void SetApplyBlueprintMode(bool on);
    void SetDamageLevel(int level);
    void SetCarRepairText();
    void SetCarSellText();

private:
    struct MenuItem {
        eFECarsBlueprintsOptionID id = FEBPOPTION_CUSTOMIZE;
        bool enabled = false;
    };

    void UpdateCarList(unsigned int handle);
    void UpdateCarDisplay();
    void UpdateBlueprintList();
    void UpdateBlueprintDisplay();
    void UpdateMenuList();
    void UpdateMenuHighlight();
    void UpdateStats();
    bool IsSelectedCarDamaged() const;
    void Script(unsigned obj, const char *script);
    void Script(const char *objFormat, int n, const char *script);

    // The length of mCarInfos, which cannot report its own size. Replace the array and this count
    // together. Before the first fill the pointer is null and the count 0.
    int mNumCarInfos = 0;
    std::unique_ptr<CarInfo[]> mCarInfos;
    BlueprintInfo mBPInfos[kNumBlueprints];
    CarInfo mCarFilter;
    // Starts on the value for all modes, so a new screen is not narrowed to a single race mode.
    int mMode = kAllModes;
    int mSelectedCarIndex = 0;
    int mSelectedBPIndex = 0;
    bool mMenuVisible = false;
    int mSelectedMenuIndex = 0;
    int mNumMenuItems = 0;
    unsigned mEmptyBlueprintLangHash = kEmptyBlueprint;
    MenuItem mMenuItems[kMaxMenuItems];
    FECustomizeStatsWidget mStatsWidget;
};
