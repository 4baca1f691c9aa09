/*
 * Turns pad input, dialog answers and child-flow results into moves of one state machine, with
 * mCurState deciding what each handler does. All slots are loaded into mRaceDays at construction,
 * and the handlers work on the entry that mCurrRaceDay picks. Drawing goes through the current
 * screen instance, which may be null and is tested before each use. Two jobs are handed to child
 * flows: defining events and saving after a delete. When a child ends, HandleChildFlowDone may
 * push this flow's own screen again with a state that tells HandleScreenConstructed where to
 * resume.
 */
#include "Frontend/StateManagers/Raceday/FERaceDayManageStateManager.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALRaceDayCommands.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDayEventManageStateManager.hpp"
#include "Nokra/bPrintf.hpp"

// An enterSlot of -1 means no slot was asked for, so the flow begins with slot choice at slot 0.
// With five slots, 0 to 4 open directly, while -2 or 5 marks the entry as bad. mCurrRaceDay still
// falls back to 0 then, so CurrentSlot() never indexes outside mRaceDays.
FERaceDayManageStateManager::FERaceDayManageStateManager(FEStateManager *parent, uint8_t playMode,
                                                         int8_t enterSlot)
    : FEStateManager(parent), mEnterRaceDaySlot(enterSlot), mPlayMode(playMode) {
    sInstance = this;
    // Every entry gets empty defaults before any load, so whatever a load leaves unwritten reads
    // as an unfilled slot with no events.
    for (FERaceDayManageScreenOptions &slot : mRaceDays) {
        for (FERaceDayManageListOptionInfo &list : slot.mScreenOptions)
            list.Clear();
        slot.mCurrSetting = 0;
        slot.mIsFilled = false;
        slot.mCurrEvent = slot.mLastEvent = 0;
        slot.mIsShared = false;
        slot.mPlayMode = playMode;
    }
    for (uint8_t i = 0; i < kNumSlots; ++i)
        LoadSlot(i);
    mBadEntrySlot = enterSlot < -1 || enterSlot >= kNumSlots;
    mCurrRaceDay = enterSlot >= 0 && enterSlot < kNumSlots ? static_cast<uint8_t>(enterSlot) : 0;
}

FERaceDayManageStateManager::~FERaceDayManageStateManager() {
    // A newer manager may have registered itself since, and its pointer must survive this one's
    // destruction.
    if (sInstance == this)
        sInstance = nullptr;
}

// The command is given the address of the slot's own entry, so the result lands in mRaceDays
// without a copy here. The index is not checked; callers must pass one below kNumSlots.
void FERaceDayManageStateManager::LoadSlot(uint8_t slot) {
    DALRaceDayCommands::GetRaceDaySlotOptionsForIndex get(slot, &mRaceDays[slot]);
    gTheDALManager.HandleCommand(&get, -1);
}

void FERaceDayManageStateManager::Start() {
    // The constructor only records a bad entry slot; the flow ends here, before a screen is
    // pushed.
    if (mBadEntrySlot) {
        bPrintf("Race-day editor: there is no slot %d, nothing opens\n", mEnterRaceDaySlot);
        Exit(1, false);
        return;
    }
    Push(kPackage, STATE_INITIALIZING);
}

void FERaceDayManageStateManager::ShowSlot() {
    if (FERaceDayManageScreen *screen = FERaceDayManageScreen::spInstance) {
        screen->EnableSlot(static_cast<int8_t>(mCurrRaceDay));
        screen->DisplayRaceDaySettings(&CurrentSlot(), static_cast<int8_t>(mCurrRaceDay));
    }
}

void FERaceDayManageStateManager::HandleScreenConstructed() {
    FERaceDayManageScreen *screen = FERaceDayManageScreen::spInstance;
    if (!screen)
        return;
    switch (mCurState) {
    case STATE_INITIALIZING:
        screen->Init(mRaceDays, mPlayMode);
        // Compares the requested slot, not mCurrRaceDay, which is 0 both for "none asked for" and
        // for slot 0.
        if (mEnterRaceDaySlot != -1) {
            ShowSlot();
            ChangeState(STATE_SETTINGS);
        } else {
            ChangeState(STATE_CHOOSING_SLOT);
        }
        break;
    // Despite its name, this state is pushed after the delete's save flow ends. The new screen
    // needs Init with the reloaded slots before the player returns to slot choice.
    case STATE_ACCEPT_EVENT_MANAGER:
        screen->Init(mRaceDays, mPlayMode);
        screen->EnableSlot(static_cast<int8_t>(mCurrRaceDay));
        ChangeState(STATE_CHOOSING_SLOT);
        break;
    // The player left the event editor without saving, so the rebuilt screen shows the same slot
    // and its settings again and resumes on the events step.
    case STATE_BACK_OUT_EVENT_MANAGER:
        screen->Init(mRaceDays, mPlayMode);
        screen->EnableSlot(static_cast<int8_t>(mCurrRaceDay));
        screen->DisableSlots();
        screen->DisplayRaceDaySettings(&CurrentSlot(), static_cast<int8_t>(mCurrRaceDay));
        ChangeState(STATE_EVENTS);
        break;
    default:
        break;
    }
}

void FERaceDayManageStateManager::HandleStateChange() {
    FERaceDayManageScreen *screen = FERaceDayManageScreen::spInstance;
    if (!screen)
        return;
    switch (mCurState) {
    case STATE_CHOOSING_SLOT:
        ShowSlot();
        screen->DisplayEventDetails();
        screen->DisableSettings();
        break;
    case STATE_SETTINGS:
        screen->DisableSlots();
        screen->DisableEventDetails();
        screen->EnableSetting(CurrentSlot().mCurrSetting);
        break;
    case STATE_EVENTS:
        screen->DisableSettings();
        screen->EnableEventDetails();
        break;
    default:
        break;
    }
}

void FERaceDayManageStateManager::HandlePadLeft(unsigned) {
    if (mCurState == STATE_CHOOSING_SLOT) {
        // The slot row does not wrap: at either end only a different sound plays and the selection
        // stays.
        if (mCurrRaceDay == 0) {
            FESound::PlayId(22);
            return;
        }
        --mCurrRaceDay;
        ShowSlot();
        if (FERaceDayManageScreen *screen = FERaceDayManageScreen::spInstance)
            screen->DisplayEventDetails();
        FESound::PlayId(7);
    } else if (mCurState == STATE_SETTINGS) {
        FERaceDayManageScreen *screen = FERaceDayManageScreen::spInstance;
        // The screen reports whether the setting's value moved; a missing screen counts as not
        // moved.
        FESound::PlayId(screen && screen->HighlightPrevSetting() ? 7 : 22);
    }
}

void FERaceDayManageStateManager::HandlePadRight(unsigned) {
    if (mCurState == STATE_CHOOSING_SLOT) {
        if (mCurrRaceDay + 1 >= kNumSlots) {
            FESound::PlayId(23);
            return;
        }
        ++mCurrRaceDay;
        ShowSlot();
        if (FERaceDayManageScreen *screen = FERaceDayManageScreen::spInstance)
            screen->DisplayEventDetails();
        FESound::PlayId(8);
    } else if (mCurState == STATE_SETTINGS) {
        FERaceDayManageScreen *screen = FERaceDayManageScreen::spInstance;
        FESound::PlayId(screen && screen->HighlightNextSetting() ? 8 : 23);
    }
}

// Stepping past either end leaves the settings step instead of wrapping. From setting 0, -1 gives
// -1 and returns to slot choice. mCurrSetting is not changed on those exits, so coming back up
// from the events highlights the last setting again.
void FERaceDayManageStateManager::MoveSetting(int step) {
    FERaceDayManageScreenOptions &slot = CurrentSlot();
    const int next = slot.mCurrSetting + step;
    if (next < 0) {
        ChangeState(STATE_CHOOSING_SLOT);
        return;
    }
    if (next >= SETTINGS_NUM_OPTIONS) {
        ChangeState(STATE_EVENTS);
        return;
    }
    slot.mCurrSetting = static_cast<int8_t>(next);
    if (FERaceDayManageScreen *screen = FERaceDayManageScreen::spInstance)
        screen->EnableSetting(slot.mCurrSetting);
}

void FERaceDayManageStateManager::HandlePadUp() {
    switch (mCurState) {
    case STATE_CHOOSING_SLOT:
        FESound::PlayId(21);
        break;
    case STATE_SETTINGS:
        FESound::PlayId(6);
        MoveSetting(-1);
        break;
    case STATE_EVENTS:
        FESound::PlayId(6);
        // A filled slot's settings are passed over, just as Down refuses to enter them from slot
        // choice.
        ChangeState(CurrentSlot().mIsFilled ? STATE_CHOOSING_SLOT : STATE_SETTINGS);
        break;
    default:
        break;
    }
}

void FERaceDayManageStateManager::HandlePadDown() {
    switch (mCurState) {
    case STATE_CHOOSING_SLOT:
        if (CurrentSlot().mIsFilled) {
            FESound::PlayId(20);
        } else {
            FESound::PlayId(5);
            ChangeState(STATE_SETTINGS);
        }
        break;
    case STATE_SETTINGS:
        FESound::PlayId(5);
        MoveSetting(1);
        break;
    case STATE_EVENTS:
        FESound::PlayId(20);
        break;
    default:
        break;
    }
}

// The editor receives a pointer into mRaceDays, so it works on this manager's data and must not
// outlive it. STATE_EVENTS_DEFINE is what HandleChildFlowDone later matches to read the editor's
// result.
void FERaceDayManageStateManager::OpenEventEditor() {
    SwitchChildManager(new FERaceDayEventManageStateManager(this, &CurrentSlot(), mCurrRaceDay),
                       STATE_EVENTS_DEFINE, 1);
}

void FERaceDayManageStateManager::HandlePadAccept() {
    switch (mCurState) {
    case STATE_CHOOSING_SLOT:
        FESound::PlayId(1);
        if (CurrentSlot().mIsFilled) {
            mSlotState = STATE_SLOT_PREVIEW_OR_DELETE;
            ShowDialog(STATE_CONFIRM_DELETE_RACEDAY);
        } else {
            mSlotState = STATE_SLOT_CREATE;
            mSettingsState = STATE_SETTING_LOCATION;
            mEventState = STATE_EVENTS_CREATE;
            ChangeState(STATE_SETTINGS);
        }
        break;
    case STATE_SETTINGS:
        FESound::PlayId(1);
        // Accept goes straight to the events whichever setting is highlighted; Down walks through
        // them one at a time.
        ChangeState(STATE_EVENTS);
        break;
    case STATE_EVENTS:
        FESound::PlayId(1);
        OpenEventEditor();
        break;
    default:
        break;
    }
}

void FERaceDayManageStateManager::HandlePadBack() {
    switch (mCurState) {
    case STATE_CHOOSING_SLOT:
        FESound::PlayId(2);
        Exit(1, true);
        break;
    case STATE_SETTINGS:
        FESound::PlayId(2);
        ChangeState(STATE_CHOOSING_SLOT);
        break;
    case STATE_EVENTS:
        FESound::PlayId(2);
        ChangeState(CurrentSlot().mIsFilled ? STATE_CHOOSING_SLOT : STATE_SETTINGS);
        break;
    case STATE_CONFIRM_DELETE_RACEDAY:
        PopBack(mPrevState);
        break;
    default:
        break;
    }
}

void FERaceDayManageStateManager::MoveEvent(bool forward) {
    FERaceDayManageScreenOptions &slot = CurrentSlot();
    if (mCurState != STATE_CHOOSING_SLOT || !slot.mIsFilled)
        return;
    // mLastEvent is a count, not an index. With 3 events, index 2 is the last, since 2 + 1 >= 3
    // stops the move; with 0 events both directions stop.
    if (forward ? slot.mCurrEvent + 1 >= slot.mLastEvent : slot.mCurrEvent == 0)
        return;
    slot.mCurrEvent = static_cast<uint8_t>(slot.mCurrEvent + (forward ? 1 : -1));
    if (FERaceDayManageScreen *screen = FERaceDayManageScreen::spInstance)
        screen->HighlightEvent(forward);
    FESound::PlayId(forward ? 14 : 13);
}

void FERaceDayManageStateManager::HandleLTrigger() {
    MoveEvent(false);
}

void FERaceDayManageStateManager::HandleRTrigger() {
    MoveEvent(true);
}

// A shortcut for empty slots: the event editor opens straight from slot choice, with the settings
// as they stand.
void FERaceDayManageStateManager::HandlePadButton5() {
    if (mCurState != STATE_CHOOSING_SLOT || CurrentSlot().mIsFilled)
        return;
    FESound::PlayId(12);
    OpenEventEditor();
}

void FERaceDayManageStateManager::HandleShowDialog() {
    if (mCurState != STATE_CONFIRM_DELETE_RACEDAY)
        return;
    char message[kMessageSize] = {};
    if (CurrentSlot().mIsShared) {
        DALRaceDayCommands::GetSharedRaceDaySaveName name(mCurrRaceDay);
        gTheDALManager.HandleCommand(&name, -1);
        // Ends the name inside its own array before it is read as a string.
        name.mSaveName[sizeof(name.mSaveName) - 1] = '\0';
        // The save's name is the text's argument, never its format.
        FE::String::LocSNPrintf(message, kMessageSize, Localize::GetLocalizedString(kDeleteSharedText),
                                name.mSaveName);
    } else {
        Localize::GetLocalizedString(message, kMessageSize, kDeleteText);
    }
    message[kMessageSize - 1] = '\0';
    FEDialogScreen::ShowDialog(message, Localize::GetLocalizedString(FEDialogScreen::kLabelNo),
                               Localize::GetLocalizedString(FEDialogScreen::kLabelYes), nullptr, true);
}

void FERaceDayManageStateManager::HandleButtonPressed(unsigned button) {
    if (mCurState != STATE_CONFIRM_DELETE_RACEDAY)
        return;
    // Button 0 is the first label given to ShowDialog, "No", and leads back just as the Back
    // button does.
    if (button == FEDialogScreen::GetButtonHash(0)) {
        PopBack(mPrevState);
        return;
    }
    // The command must run before the save flow starts, so that what gets saved already reflects
    // it.
    DALRaceDayCommands::CancelSaveForActiveRaceDay cancel(mCurrRaceDay);
    gTheDALManager.HandleCommand(&cancel, -1);
    SwitchChildManager(FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_SAVE_CHANGES),
                       STATE_MEMCARD_DELETE_INPROGRESS, 1);
}

void FERaceDayManageStateManager::HandleChildFlowDone(int result) {
    switch (mCurState) {
    case STATE_EVENTS_DEFINE:
        if (result == 0)
            Exit(1, true);
        else if (result == 1)
            Push(kPackage, STATE_BACK_OUT_EVENT_MANAGER);
        break;
    case STATE_MEMCARD_DELETE_INPROGRESS:
        // The slot is read again whatever the save's result, so the screen shows what the database
        // now holds rather than the old entry.
        LoadSlot(mCurrRaceDay);
        Push(kPackage, STATE_ACCEPT_EVENT_MANAGER);
        break;
    default:
        break;
    }
}
