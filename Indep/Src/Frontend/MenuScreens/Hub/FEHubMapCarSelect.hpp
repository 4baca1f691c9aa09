/*
 * Declares the picker together with the entry, slot and stats types it works on. A flow calls Init
 * once for the row, then ShowDropDown for each slot it wants filled. CarSelectDatum entries carry
 * the answers: the base scroller tracks the current one, FECarSelectArraySlot draws its name, and
 * the GetSelected methods read its handle and type. SetSelectedCarName then copies the choice into
 * the row.
 */
#pragma once
// The hub's car selection screen ("Car_Select.fng"): a row of race-mode
// icons with a cursor under the slot being chosen, a paging list of cars
// for that slot, each slot's chosen car name, the highlighted car's
// ratings, tier and mode icon, a filter label and a blueprint button. The
// flow decides what the lists hold; the screen shows them and answers the
// highlighted entry.

#include "Database/DAL/DALHubCommands.hpp"
#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"

#include <cstdint>
#include <vector>

class FEString;
namespace DALVehicleCommands {
class GetSliderStats;
struct BlueprintInfo;
} // namespace DALVehicleCommands

// One entry of the drop-down: a car's short name, its handle and its hub
// car slot (4 for the placeholder of an empty list).
class CarSelectDatum : public ArrayDatum {
public:
    // The name hash goes to the base datum and is also kept here, where the slot and
    // SetSelectedCarName read it.
    CarSelectDatum(uint32_t nameHash, uint32_t handle, uint8_t hubCarType)
        : ArrayDatum(nameHash, 0), mCarNameHash(nameHash), mCarHandle(handle), mHubCarType(hubCarType) {}
    uint32_t mCarNameHash;
    uint32_t mCarHandle;
    uint8_t mHubCarType;
};

// The scroller's single visible cell: the base class handles the image, and this class adds the
// car's name in mCarText.
class FECarSelectArraySlot : public ArraySlot {
public:
    FECarSelectArraySlot(FEObject *image, FEString *text) : ArraySlot(image), mCarText(text) {}
    void Update(ArrayDatum *datum, bool selected, FEObject *cursor) override;
    FEString *mCarText;
};

// What ShowCarStats needs for one car. The screen reads it during the call and does not keep the
// pointer.
struct FECarSelectStats {
    // May be null; the bars are then left unchanged while the tier and type images are still set.
    DALVehicleCommands::GetSliderStats *mStats = nullptr;
    int mNumStats = 3;
    // Null means the car has no blueprint, which hides the blueprint button and mark.
    const DALVehicleCommands::BlueprintInfo *bluePrintName = nullptr;
    uint32_t mCarTypeHash = 0;
    uint32_t mCarTierHash = 0;
};

class FEHubMapCarSelect : public ArrayScrollerMenu {
public:
    // Hashes of scripts, which Script and ScriptN play on an object. They are not object names,
    // unlike the markers that follow.
    static constexpr unsigned int kShow = 0x001CA7C0u;
    static constexpr unsigned int kHide = 0x0016A259u;
    static constexpr unsigned int kHighlight = 0x249DB7B7u;
    static constexpr unsigned int kUnhighlight = 0x7AB5521Au;
    static constexpr unsigned int kNormal = 0x6EBBFB68u;
    static constexpr unsigned int kArrowDisabled = 0x36819D93u;
    // One marker for each race mode plus one for the backup. Init places them along the row, and
    // ShowDropDown highlights the one for the current slot.
    static constexpr unsigned int kGripMarker = 0x48A0C5A4u;
    static constexpr unsigned int kDragMarker = 0x49D13770u;
    static constexpr unsigned int kDriftMarker = 0xBD9A874Bu;
    static constexpr unsigned int kSpeedMarker = 0x05F0FCE3u;
    static constexpr unsigned int kBackupMarker = 0xEBE8CFBCu;
    static constexpr unsigned int kBackupIcon = 0xE1222BB1u;
    static constexpr unsigned int kSlotImage = 0x321D416Fu;
    static constexpr unsigned int kLabel1 = 0x679B3495u;
    static constexpr unsigned int kLabel2 = 0xF453F317u;
    static constexpr unsigned int kCursorObject = 0xB54D4550u;
    static constexpr unsigned int kSlotPicture = 0xBA661EC7u;
    static constexpr unsigned int kCounter = 0x5E74C695u;
    static constexpr unsigned int kCounterFormat = 0x483F6065u;
    static constexpr unsigned int kDropDown = 0x9F34B537u;
    static constexpr unsigned int kBlueprintButton = 0x4F617281u;
    static constexpr unsigned int kBlueprintMark = 0x612ACF56u;
    static constexpr unsigned int kPlayerGroup = 0xB960C19Au;
    static constexpr unsigned int kPlayerText = 0xB98DB047u;
    static constexpr unsigned int kStatsGroup = 0xC4F177A1u;
    static constexpr unsigned int kStatsHide = 0x92F83B2Du;
    static constexpr unsigned int kTierImage = 0x1B4D866Fu;
    static constexpr unsigned int kTypeImage = 0x3C12EF41u;
    static constexpr unsigned int kFilterGroup = 0xF40E4E73u;
    static constexpr unsigned int kFilterText = 0x900B24F3u;
    static constexpr unsigned int kAnimateIn = 0x0CCFC0DEu;
    static constexpr unsigned int kLeftMessage = 0x0018C32Au;
    static constexpr unsigned int kRightMessage = 0x039FEFFDu;
    static constexpr unsigned int kNoCarName = 0x71B289C6u;
    // Returned by GetSelectedHandle both for the placeholder and when there is no current entry,
    // so it must never be a real car's handle.
    static constexpr uint32_t kNoCar = 0xFFFFFFFFu;
    // Doubles as the answer of GetSelectedCarType when nothing is selected.
    static constexpr uint8_t kPlaceholderType = 4;
    // Places in the row: up to four modes and the backup. The package's numbered objects run from
    // 1 to this value.
    static constexpr int kMaxSlots = 5;

    // Set by the constructor and cleared by the destructor only if it still points at that screen,
    // so a newer screen's claim survives. Null when no screen is up.
    static inline FEHubMapCarSelect *sInstance = nullptr;

    explicit FEHubMapCarSelect(ScreenConstructorData *data);
    ~FEHubMapCarSelect() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    void RefreshHeader() override { ArrayScrollerMenu::RefreshHeader(); }

    void Init(const std::vector<DALHubCommands::FEHubRaceModeType> &list, unsigned int hubNameHash,
              bool showBackup);
    // The slot counts from 0, while mCarSelectId and the package's object names count from 1. The
    // label also picks the slot's picture and marker, unless isBackup is set.
    void ShowDropDown(uint8_t slot, unsigned int labelHash, const std::vector<CarSelectDatum *> &list,
                      bool isBackup, bool animate);
    void HideDropDown();
    // Compare the result with kNoCar before using it as a car.
    uint32_t GetSelectedHandle() const;
    uint8_t GetSelectedCarType() const;
    void SetSelectedCarName();
    void HighlightBackupCarOption() { mBackupCarSelectOption = true; }
    void ShowBluePrintSummaryButton();
    void HideBluePrintSummaryButton();
    void SetPlayer(unsigned int labelHash);
    void ShowCarStats(FECarSelectStats *stats);
    void HideCarStats();
    void ShowFilter(unsigned int labelHash);
    void HideFilter();
    void MoveHighlight(bool) {}
    void HideNoCarsIcon() {}
    void ShowInfoPanel(unsigned int, unsigned int) {}
    void HideInfoPanel() {}

    // The current slot, counted from 1. It is 0 until Init runs, and no slot has that number.
    uint8_t mCarSelectId = 0;
    // Modes shown plus one when the backup is offered, so at most 5.
    uint8_t mNumSelectableEventCars = 0;
    bool mBackupCarSelectOption = false;
    bool mShowBackup = true;
    FECustomizeStatsWidget mStatsWidget;
    // The size of the list last given to ShowDropDown. The placeholder is not counted, so 0 means
    // there was no car to choose.
    uint32_t mNumCarsToSelectFrom = 0;

private:
    void Script(unsigned int object, unsigned int script);
    void ScriptN(const char *format, int n, unsigned int script);
    void PrintCounter(int index, int count);
    // Null when the scroller has no current entry, so each caller checks it first.
    const CarSelectDatum *Selected() const;
};
