#pragma once
// The race-day editor's event flow on "FE_RaceDayDefineEvents_New.fng":
// fills an empty slot with up to eight events (mode, type, race, laps or
// heats per row), then saves the race day to the memory card; a race day
// on a challenge hub has its cars picked first. Ends with 0 when saved,
// 1 when backed out.

#include "Frontend/MenuScreens/RaceDay/FERaceDayEventManageScreen.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

#include <cstdint>

class FERaceDayEventManageStateManager : public FEStateManager {
public:
    enum eRaceDayEventManageState {
        STATE_INITIALIZING = 0,
        STATE_BACK_FROM_CARSELECT = 1,
        STATE_CHOOSING_EVENT = 2,
        STATE_CHOOSING_MODE = 3,
        STATE_CHOOSING_TYPE = 4,
        STATE_CHOOSING_RACE = 5,
        STATE_CHOOSING_LAPS = 6,
        STATE_CHOOSING_DELETING = 7,
        STATE_SAVE_RACEDAY = 8,
        STATE_CHALLENGE_PICK_CARS = 9,
        STATE_CHALLENGE_PICKING_CARS = 10,
        STATE_MEMCARD_SAVE_INPROGRESS = 11,
        STATE_MEMCARD_SAVE_POP_BACK = 12,
        STATE_EXIT_CONFIRM = 13,
        STATE_SAVE_CONFIRM = 14,
    };
    static constexpr int kMaxEvents = FERaceDayManageScreenOptions::kMaxEvents;
    static constexpr int kNumModes = FERaceDayEventManageModeScreenOptions::kNumModes;
    static constexpr const char *kPackage = "FE_RaceDayDefineEvents_New.fng";
    static constexpr unsigned int kExitText = 0x997FA8BEu;
    static constexpr unsigned int kSaveText = 0xACB93AD3u;

    // The slot of the custom race day being edited; only this flow sets it.
    static inline uint8_t mRaceDaySlotId = 0;
    static inline FERaceDayEventManageStateManager *sInstance = nullptr;

    FERaceDayEventManageStateManager(FEStateManager *parent, FERaceDayManageScreenOptions *slot,
                                     uint8_t slotId);
    ~FERaceDayEventManageStateManager() override;

    void Start() override { Push(kPackage, STATE_INITIALIZING); }
    void HandleScreenConstructed() override;
    void HandleStateChange() override;
    void HandlePadUp() override;
    void HandlePadDown() override;
    void HandlePadLeft(unsigned) override { Step(false); }
    void HandlePadRight(unsigned) override { Step(true); }
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandlePadButton5() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned button) override;
    void HandleChildFlowDone(int result) override;

    void CommitEvents();
    void DeleteCurrentEvent();

    FERaceDayManageScreenOptions *mRaceDayData;
    FERaceDayEventManageModeScreenOptions mAvailableEvents;
    FERaceDayEventEventBuffer mEvents[kMaxEvents];
    FERaceDayEventEventBuffer mEventBuffer;
    bool mChallengePickedCars = false;

private:
    FERaceDayEventEventBuffer &Row() { return mEvents[Current()]; }
    int Current() const {
        return mRaceDayData->mCurrEvent < kMaxEvents ? mRaceDayData->mCurrEvent : kMaxEvents - 1;
    }
    bool Filled() const { return mRaceDayData->mCurrEvent < mRaceDayData->mLastEvent; }
    bool IsChallenge() const;
    const FERaceDayEventManageModeData &Mode() const {
        return mAvailableEvents.mModeData[mEvents[Current()].mCurrMode % kNumModes];
    }
    const FERaceDayEventData *ChosenRace(const FERaceDayEventEventBuffer &row) const;
    int Count(int state) const;
    void Step(bool right);
    void ToSaveLine();
    void ShowRow();
    FERaceDayEventManageScreen *Screen() const { return FERaceDayEventManageScreen::spInstance; }
};
