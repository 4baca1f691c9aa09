#pragma once
// The race-day editor's slot screen ("FE_RaceDayCreation.fng"): the five
// save slots, a slot's four settings as lists of options, its events with
// the highlighted event's name and preview. What it shows of a slot is
// filled by the race-day commands.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include <cstdint>
#include <vector>

// The four settings of a race day, in screen order.
enum SettingOptions {
    SETTINGS_OPTION_LOCATION = 0,
    SETTINGS_OPTION_CHALLENGE_HUB = 1,
    SETTINGS_OPTION_DIFFICULTY = 2,
    SETTINGS_OPTION_REPAIR_MARKERS = 3,
    SETTINGS_NUM_OPTIONS = 4,
};

struct FERaceDayManageListOptionData {
    int mData = 0;
    // The language key shown for it.
    uint32_t mDisplayData = 0;
};

struct FERaceDayManageListOptionInfo {
    std::vector<FERaceDayManageListOptionData> mOptionData;
    uint32_t mCurrOption = 0;
    uint32_t mNumOptions = 0;
    void Clear() {
        mOptionData.clear();
        mCurrOption = 0;
        mNumOptions = 0;
    }
};

// One event of a race day: its race, icon, preview, names and how many
// laps or heats it runs.
struct FERaceDayEventData {
    int mData = 0;
    uint32_t mEventMode = 0;
    uint32_t mPreviewHash = 0;
    uint32_t mDisplayStringHash = 0;
    uint32_t mAltDisplayStringHash = 0;
    // 0 a fixed count, 1 laps, 2 heats.
    uint8_t mLapsHeatMode = 0;
    // How many choices the count offers.
    uint8_t mNumLapsOrHeats = 0;
    uint8_t mCurrNumLapsOrHeats = 0;
};

// One slot as the screen shows it.
struct FERaceDayManageScreenOptions {
    static constexpr int kMaxEvents = 8;
    FERaceDayManageListOptionInfo mScreenOptions[SETTINGS_NUM_OPTIONS];
    int8_t mCurrSetting = 0;
    // A race day is saved in the slot.
    bool mIsFilled = false;
    FERaceDayEventData mEvents[kMaxEvents];
    uint8_t mCurrEvent = 0;
    // The number of events.
    uint8_t mLastEvent = 0;
    uint8_t mPlayMode = 0;
    bool mIsShared = false;
};

class FERaceDayManageScreen : public MenuScreen {
public:
    static constexpr int kNumSlots = 5;
    static constexpr unsigned int kPreviewImage = 0x588C893Au;
    static constexpr unsigned int kTitle = 0xEA57CFD9u;
    static constexpr unsigned int kPlayModeLine = 0xEA57CFDAu;
    static constexpr unsigned int kPrevArrow = 0xB54D454Fu;
    static constexpr unsigned int kNextArrow = 0x209B751Fu;
    static constexpr unsigned int kHubImage = 0xE1AA38ADu;
    static constexpr unsigned int kHubHighlight = 0x551FE4DCu;
    static constexpr unsigned int kSlotNumber = 0xCBA5B722u;
    static constexpr unsigned int kSlotNumberFormat = 0x273AB144u;
    static constexpr unsigned int kHelpLine = 0xB78B4BFCu;
    static constexpr unsigned int kEventName = 0xE64C5C94u;
    static inline FERaceDayManageScreen *spInstance = nullptr;

    explicit FERaceDayManageScreen(ScreenConstructorData *data);
    ~FERaceDayManageScreen() override;

    void Init(const FERaceDayManageScreenOptions *slots, uint8_t playMode);
    void EnableSlot(int8_t slot);
    void DisableSlots();
    void DisplayRaceDaySettings(FERaceDayManageScreenOptions *slot, int8_t index);
    void EnableSetting(int8_t setting);
    void DisableSettings();
    bool HighlightNextSetting();
    bool HighlightPrevSetting();
    void DisplayEventDetails();
    void EnableEventDetails();
    void DisableEventDetails();
    void HighlightEvent(bool forward);
    static unsigned int PlayModeText(uint8_t playMode);

    FERaceDayManageScreenOptions *mRaceDaySettings = nullptr;
    int8_t mLastSlot = -1;
    int8_t mLastSetting = -1;
    uint8_t mPlayMode = 1;
    int mStreamedIconHandle = 0;

private:
    void Script(unsigned int object, const char *script);
    void ScriptN(const char *format, int n, const char *script);
    void ShowSettingHelp(int setting);
    void ShowOption(int setting);
    void SetArrows(int setting);
};
