#pragma once
// The race-day editor's slot screen: a least screen until its flow is
// built, and what it shows of a slot (its four settings as lists of
// options, its events and its flags), filled by the race-day commands.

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
    explicit FERaceDayManageScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
