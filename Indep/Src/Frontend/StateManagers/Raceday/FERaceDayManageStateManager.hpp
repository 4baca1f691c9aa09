#pragma once
// The race-day editor's slot flow on "FE_RaceDayCreation.fng": choose one
// of five save slots; an empty one takes its four settings and then its
// events from the event editor, a filled one shows its events and may be
// deleted. Race-day data only goes through the race-day commands.

#include "Frontend/MenuScreens/RaceDay/FERaceDayManageScreen.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

#include <cstdint>

class FERaceDayManageStateManager : public FEStateManager {
public:
    enum eRaceDayManageState {
        STATE_INITIALIZING = 0,
        STATE_CHOOSING_SLOT = 1,
        STATE_SETTINGS = 2,
        STATE_EVENTS = 3,
        STATE_EVENTS_DEFINE = 4,
        STATE_ACCEPT_EVENT_MANAGER = 5,
        STATE_BACK_OUT_EVENT_MANAGER = 6,
        STATE_CONFIRM_DELETE_RACEDAY = 7,
        STATE_MEMCARD_DELETE_INPROGRESS = 8,
    };
    enum eRaceDaySlotState { STATE_SLOT_CREATE = 0, STATE_SLOT_PREVIEW_OR_DELETE = 1 };
    enum eRaceDaySettingState {
        STATE_SETTING_PREVIEW_ONLY = 0,
        STATE_SETTING_LOCATION = 1,
        STATE_SETTING_CHALLENGE_HUB = 2,
        STATE_SETTING_DIFFICULTY = 3,
        STATE_SETTING_REPAIR_MARKERS = 4,
    };
    enum eRaceDayEventState { STATE_EVENTS_CREATE = 0, STATE_EVENTS_PREVIEW = 1 };
    static constexpr int kNumSlots = FERaceDayManageScreen::kNumSlots;
    static constexpr const char *kPackage = "FE_RaceDayCreation.fng";
    static constexpr unsigned int kDeleteText = 0x1A6A6197u;
    static constexpr unsigned int kDeleteSharedText = 0xA35C786Du;
    static constexpr int kMessageSize = 512;
    static inline FERaceDayManageStateManager *sInstance = nullptr;

    FERaceDayManageStateManager(FEStateManager *parent, uint8_t playMode, int8_t enterSlot);
    ~FERaceDayManageStateManager() override;

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleStateChange() override;
    void HandlePadLeft(unsigned) override;
    void HandlePadRight(unsigned) override;
    void HandlePadUp() override;
    void HandlePadDown() override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandleLTrigger() override;
    void HandleRTrigger() override;
    void HandlePadButton5() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned button) override;
    void HandleChildFlowDone(int result) override;

    FERaceDayManageScreenOptions &CurrentSlot() { return mRaceDays[mCurrRaceDay]; }

    eRaceDaySlotState mSlotState = STATE_SLOT_CREATE;
    eRaceDaySettingState mSettingsState = STATE_SETTING_PREVIEW_ONLY;
    eRaceDayEventState mEventState = STATE_EVENTS_CREATE;
    FERaceDayManageScreenOptions mRaceDays[kNumSlots];
    uint8_t mCurrRaceDay = 0;
    int8_t mEnterRaceDaySlot;
    uint8_t mPlayMode;

private:
    void LoadSlot(uint8_t slot);
    void ShowSlot();
    void OpenEventEditor();
    void MoveEvent(bool forward);
    void MoveSetting(int step);
    // An entry slot outside the five: nothing opens.
    bool mBadEntrySlot = false;
};
