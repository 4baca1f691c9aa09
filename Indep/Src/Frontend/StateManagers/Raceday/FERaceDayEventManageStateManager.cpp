/*
 * Edits a race day as a list of up to eight events, each a row of indexes for mode, type, race and
 * laps into the catalogue fetched by the constructor. Pad input moves a state machine between the
 * event list, the value rows and the save line, and HandleStateChange draws whichever state is
 * entered. In the caller's slot, mCurrEvent is the cursor and mLastEvent the number of events. The
 * indexes become real race data in CommitEvents, which must run before the race day is created.
 * Saving and car picking run as child flows whose results arrive in HandleChildFlowDone.
 */
#include "Frontend/StateManagers/Raceday/FERaceDayEventManageStateManager.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALRaceDayCommands.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"

namespace {

void Nav(const char *name) {
    FESound::Play(name);
}

} // namespace

FERaceDayEventManageStateManager::FERaceDayEventManageStateManager(FEStateManager *parent,
                                                                   FERaceDayManageScreenOptions *slot,
                                                                   uint8_t slotId)
    : FEStateManager(parent), mRaceDayData(slot) {
    sInstance = this;
    mRaceDaySlotId = slotId;
    // The slot belongs to the caller, must not be null and has to outlive this flow. Editing
    // starts from an empty list, whatever counts the slot held before.
    mRaceDayData->mCurrEvent = 0;
    mRaceDayData->mLastEvent = 0;
    DALRaceDayCommands::GetRaceDayAvailableRaces get(mRaceDayData, &mAvailableEvents);
    gTheDALManager.HandleCommand(&get, -1);
}

FERaceDayEventManageStateManager::~FERaceDayEventManageStateManager() {
    // Leaves the pointer alone if another instance has replaced this one.
    if (sInstance == this)
        sInstance = nullptr;
}

bool FERaceDayEventManageStateManager::IsChallenge() const {
    return mRaceDayData->mScreenOptions[SETTINGS_OPTION_CHALLENGE_HUB].mCurrOption != 0;
}

// Follows the row's indexes through mode, type and race, checking each before it is used, and
// gives null at the first that is out of range. The result points into mAvailableEvents and is not
// a copy.
const FERaceDayEventData *
FERaceDayEventManageStateManager::ChosenRace(const FERaceDayEventEventBuffer &row) const {
    if (row.mCurrMode >= kNumModes)
        return nullptr;
    const FERaceDayEventManageModeData &mode = mAvailableEvents.mModeData[row.mCurrMode];
    if (row.mCurrType >= mode.mTypesData.size())
        return nullptr;
    const FERaceDayEventManageEventTypes &type = mode.mTypesData[row.mCurrType];
    return row.mCurEvent < type.mEvents.size() ? &type.mEvents[row.mCurEvent] : nullptr;
}

void FERaceDayEventManageStateManager::CommitEvents() {
    for (int i = 0; i < mRaceDayData->mLastEvent && i < kMaxEvents; ++i) {
        const FERaceDayEventData *race = ChosenRace(mEvents[i]);
        if (!race)
            continue;
        mRaceDayData->mEvents[i] = *race;
        // Laps are chosen as an index from zero, so mCurrLaps 2 is stored as 3. A race offering
        // fewer than two keeps the count it was copied with.
        if (race->mNumLapsOrHeats >= 2)
            mRaceDayData->mEvents[i].mCurrNumLapsOrHeats = static_cast<uint8_t>(mEvents[i].mCurrLaps + 1);
    }
}

void FERaceDayEventManageStateManager::HandleScreenConstructed() {
    FERaceDayEventManageScreen *screen = Screen();
    if (!screen)
        return;
    if (mCurState == STATE_INITIALIZING) {
        screen->Init(mRaceDayData, &mAvailableEvents);
        ChangeState(STATE_CHOOSING_EVENT);
    } else if (mCurState == STATE_BACK_FROM_CARSELECT) {
        // The screen is a new one after car selection, so it is filled again from the kept data
        // before the save line is restored.
        screen->Init(mRaceDayData, &mAvailableEvents);
        screen->UpdateData(&Row());
        screen->HideModeOptions();
        screen->HighlightRow(Current(), false);
        screen->SetSelectionToRaceDay();
        // Undoes the step back made in HandleChildFlowDone. With three events the cursor goes from
        // 3 to 2, so that UpdateData above gets a filled row, and returns to 3 here.
        if (mRaceDayData->mCurrEvent < kMaxEvents)
            ++mRaceDayData->mCurrEvent;
        ChangeState(STATE_CHALLENGE_PICK_CARS);
    }
}

void FERaceDayEventManageStateManager::ShowRow() {
    FERaceDayEventManageScreen *screen = Screen();
    if (!screen)
        return;
    if (Filled()) {
        screen->UpdateData(&Row());
        screen->DisplayModeOptions();
    } else {
        screen->HideModeOptions();
    }
}

void FERaceDayEventManageStateManager::HandleStateChange() {
    FERaceDayEventManageScreen *screen = Screen();
    if (!screen)
        return;
    switch (mCurState) {
    case STATE_CHOOSING_EVENT:
        screen->HighlightRow(Current(), true);
        screen->HighlightSaveLine(false);
        screen->HighlightValueRow(0);
        ShowRow();
        screen->ShowDeleteHint(Filled());
        break;
    case STATE_CHOOSING_MODE:
        // Keeps a copy of the row for HandlePadBack to restore. It is taken whenever this state is
        // entered.
        mEventBuffer = Row();
        screen->UpdateData(&Row());
        screen->DisplayModeOptions();
        screen->HighlightMode(Row().mCurrMode);
        screen->HighlightValueRow(0);
        screen->ShowDeleteHint(false);
        break;
    case STATE_CHOOSING_TYPE:
    case STATE_CHOOSING_RACE:
    case STATE_CHOOSING_LAPS: {
        // The mode, type, race and laps states must stay consecutive: the difference is the row
        // number on screen, 1 for type up to 3 for laps. Step and the up and down handlers count
        // on the same order.
        const int row = mCurState - STATE_CHOOSING_MODE;
        const int current = mCurState == STATE_CHOOSING_TYPE   ? Row().mCurrType
                            : mCurState == STATE_CHOOSING_RACE ? Row().mCurEvent
                                                               : Row().mCurrLaps;
        screen->UpdateArrows(row, current, Count(mCurState));
        screen->HighlightValueRow(row);
        break;
    }
    case STATE_SAVE_RACEDAY:
    case STATE_CHALLENGE_PICK_CARS:
        screen->HideModeOptions();
        screen->HighlightRow(Current(), false);
        screen->HighlightSaveLine(true);
        screen->ShowDeleteHint(false);
        break;
    // Reached when the save dialog has closed: the dialog pops back to this state, and only then
    // is the memory card flow pushed.
    case STATE_MEMCARD_SAVE_POP_BACK:
        PushChildManager(FEMemcardStateManager::CreateInstance(
                             this, FEMemcardStateManager::ENTRY_SAVE_CHANGES_CAREER_ONLY),
                         STATE_MEMCARD_SAVE_INPROGRESS);
        break;
    default:
        break;
    }
}

// How many values the state's row offers.
int FERaceDayEventManageStateManager::Count(int state) const {
    const FERaceDayEventEventBuffer &row = mEvents[Current()];
    const FERaceDayEventManageModeData &mode = Mode();
    switch (state) {
    case STATE_CHOOSING_MODE:
        return kNumModes;
    case STATE_CHOOSING_TYPE:
        return static_cast<int>(mode.mTypesData.size());
    case STATE_CHOOSING_RACE:
        return row.mCurrType < mode.mTypesData.size()
                   ? static_cast<int>(mode.mTypesData[row.mCurrType].mEvents.size())
                   : 0;
    case STATE_CHOOSING_LAPS: {
        // A race without laps, or a row that resolves to no race, still counts as one value, so
        // Step refuses to move in either direction.
        const FERaceDayEventData *race = ChosenRace(row);
        return race && race->mNumLapsOrHeats > 0 ? race->mNumLapsOrHeats : 1;
    }
    default:
        return 0;
    }
}

void FERaceDayEventManageStateManager::Step(bool right) {
    if (mCurState < STATE_CHOOSING_MODE || mCurState > STATE_CHOOSING_LAPS)
        return;
    FERaceDayEventEventBuffer &row = Row();
    uint8_t *value = mCurState == STATE_CHOOSING_MODE   ? &row.mCurrMode
                     : mCurState == STATE_CHOOSING_TYPE ? &row.mCurrType
                     : mCurState == STATE_CHOOSING_RACE ? &row.mCurEvent
                                                        : &row.mCurrLaps;
    // A row's count depends only on the rows above it, so it still holds for the arrows after this
    // value has changed.
    const int count = Count(mCurState);
    // Values stop at the ends and do not wrap. With three values, right is refused at 2 because 2
    // + 1 >= 3, and left at 0. A count of 0 refuses both at a starting value of 0.
    if (right ? *value + 1 >= count : *value == 0) {
        FESound::PlayId(right ? 23 : 22);
        return;
    }
    *value = static_cast<uint8_t>(*value + (right ? 1 : -1));
    // What follows the changed value starts again.
    if (mCurState <= STATE_CHOOSING_MODE)
        row.mCurrType = 0;
    // Lower indexes mean something only under the choice above them: race 4 of one type may not
    // exist in the next. Changing the type therefore resets race and laps but keeps the mode.
    if (mCurState <= STATE_CHOOSING_TYPE)
        row.mCurEvent = 0;
    if (mCurState <= STATE_CHOOSING_RACE)
        row.mCurrLaps = 0;
    Nav(right ? "SOUND_MAP_MENU_NAV_RIGHT" : "SOUND_MAP_MENU_NAV_LEFT");
    if (FERaceDayEventManageScreen *screen = Screen()) {
        screen->UpdateData(&row);
        if (mCurState == STATE_CHOOSING_MODE)
            screen->HighlightMode(row.mCurrMode);
        else
            screen->UpdateArrows(mCurState - STATE_CHOOSING_MODE, *value, count);
    }
}

void FERaceDayEventManageStateManager::ToSaveLine() {
    // A challenge must have its cars picked before it can be saved, so its last line opens car
    // selection until that is done.
    ChangeState(IsChallenge() && !mChallengePickedCars ? STATE_CHALLENGE_PICK_CARS : STATE_SAVE_RACEDAY);
}

void FERaceDayEventManageStateManager::HandlePadUp() {
    switch (mCurState) {
    case STATE_CHOOSING_EVENT:
        if (mRaceDayData->mCurrEvent == 0) {
            FESound::PlayId(21);
            return;
        }
        FESound::PlayId(6);
        // The highlight comes off before the cursor moves, while the cursor still names the old
        // row.
        if (Screen())
            Screen()->HighlightRow(Current(), false);
        --mRaceDayData->mCurrEvent;
        ChangeState(STATE_CHOOSING_EVENT);
        break;
    case STATE_CHOOSING_MODE:
        FESound::PlayId(21);
        break;
    case STATE_CHOOSING_TYPE:
    case STATE_CHOOSING_RACE:
    case STATE_CHOOSING_LAPS:
        Nav("SOUND_MAP_MENU_NAV_UP");
        ChangeState(mCurState - 1);
        break;
    case STATE_SAVE_RACEDAY:
    case STATE_CHALLENGE_PICK_CARS:
        FESound::PlayId(6);
        // On the save line the cursor equals the number of events. With three events it drops from
        // 3 to 2, the last filled row, passing over the new-event row.
        if (mRaceDayData->mCurrEvent > 0)
            --mRaceDayData->mCurrEvent;
        ChangeState(STATE_CHOOSING_EVENT);
        break;
    default:
        break;
    }
}

void FERaceDayEventManageStateManager::HandlePadDown() {
    switch (mCurState) {
    case STATE_CHOOSING_EVENT: {
        const int current = mRaceDayData->mCurrEvent, last = mRaceDayData->mLastEvent;
        // With three events, down from row 2 goes to the new-event row 3, and down from there to
        // the save line. With eight there is no new-event row, so row 7 leads straight to it.
        if (current >= last || current + 1 >= kMaxEvents) {
            // From the new-event row (or the eighth) to the save line.
            if (last == 0) {
                FESound::PlayId(20);
                return;
            }
            FESound::PlayId(5);
            // Up from the save line comes back to the eighth row.
            if (current < last)
                mRaceDayData->mCurrEvent = static_cast<uint8_t>(current + 1);
            ToSaveLine();
            return;
        }
        FESound::PlayId(5);
        if (Screen())
            Screen()->HighlightRow(current, false);
        ++mRaceDayData->mCurrEvent;
        ChangeState(STATE_CHOOSING_EVENT);
        break;
    }
    case STATE_CHOOSING_MODE:
        // A mode without types has no rows below it, so down does nothing.
        if (Count(STATE_CHOOSING_TYPE) > 0) {
            Nav("SOUND_MAP_MENU_NAV_DOWN");
            ChangeState(STATE_CHOOSING_TYPE);
        }
        break;
    case STATE_CHOOSING_TYPE:
    case STATE_CHOOSING_RACE:
        Nav("SOUND_MAP_MENU_NAV_DOWN");
        ChangeState(mCurState + 1);
        break;
    case STATE_CHOOSING_LAPS:
        FESound::PlayId(20);
        break;
    default:
        break;
    }
}

void FERaceDayEventManageStateManager::HandlePadAccept() {
    FERaceDayEventManageScreen *screen = Screen();
    switch (mCurState) {
    case STATE_CHOOSING_EVENT:
        FESound::PlayId(1);
        if (screen)
            screen->FreezeEventHighlight(Current());
        ChangeState(STATE_CHOOSING_MODE);
        break;
    case STATE_CHOOSING_MODE:
    case STATE_CHOOSING_TYPE:
    case STATE_CHOOSING_RACE:
    case STATE_CHOOSING_LAPS: {
        // A mode without types offers no race, so the row cannot be accepted.
        if (Mode().mTypesData.empty()) {
            FESound::PlayId(18);
            return;
        }
        FESound::PlayId(1);
        const FERaceDayEventData *race = ChosenRace(Row());
        if (screen) {
            screen->HideModeOptions();
            screen->SetRowName(Current(), race ? race->mAltDisplayStringHash : 0);
            screen->HighlightRow(Current(), false);
        }
        // Only a new row raises the count. With two events, accepting row 2 makes the count 3 and
        // the cursor 3; accepting a change to row 0 leaves the count at 2 and moves the cursor to
        // 1.
        if (!Filled() && mRaceDayData->mLastEvent < kMaxEvents) {
            ++mRaceDayData->mLastEvent;
            if (screen)
                screen->AddEvent();
        }
        ++mRaceDayData->mCurrEvent;
        if (mRaceDayData->mCurrEvent < kMaxEvents)
            ChangeState(STATE_CHOOSING_EVENT);
        else
            ToSaveLine(); // eight rows: no ninth, on to the save line
        break;
    }
    case STATE_SAVE_RACEDAY:
        FESound::PlayId(1);
        ShowDialog(STATE_SAVE_CONFIRM);
        break;
    case STATE_CHALLENGE_PICK_CARS: {
        FESound::PlayId(1);
        CommitEvents();
        // The race day has to exist before cars are picked, because the child flow is given the
        // hub key read from this command after it has run. If no cars are picked,
        // HandleChildFlowDone cancels it.
        DALRaceDayCommands::CreateActiveRaceDay create(mRaceDayData, mRaceDaySlotId, &mAvailableEvents);
        gTheDALManager.HandleCommand(&create, -1);
        const int entry = mRaceDayData->mPlayMode == 1
                              ? HUBMAP_CARSELECT_ENTER_CUSTOM_CHALLENGE_SPLITSCREEN_PICKCARS
                              : HUBMAP_CARSELECT_ENTER_CUSTOM_CHALLENGE_PICKCARS;
        SwitchChildManager(new FEHubMapCarSelectStateManager(this, entry, create.mRaceDayHubKey, false),
                           STATE_CHALLENGE_PICKING_CARS, 1);
        break;
    }
    default:
        break;
    }
}

void FERaceDayEventManageStateManager::HandlePadBack() {
    switch (mCurState) {
    case STATE_CHOOSING_EVENT:
    case STATE_SAVE_RACEDAY:
    case STATE_CHALLENGE_PICK_CARS:
        FESound::PlayId(2);
        ShowDialog(STATE_EXIT_CONFIRM);
        break;
    case STATE_CHOOSING_MODE:
    case STATE_CHOOSING_TYPE:
    case STATE_CHOOSING_RACE:
    case STATE_CHOOSING_LAPS:
        FESound::PlayId(2);
        // Drops the changes made since the mode row was last entered.
        Row() = mEventBuffer;
        if (Screen()) {
            Screen()->UpdateData(&Row());
            Screen()->HideModeOptions();
        }
        ChangeState(STATE_CHOOSING_EVENT);
        break;
    case STATE_EXIT_CONFIRM:
    case STATE_SAVE_CONFIRM:
        FESound::PlayId(2);
        // Both dialogs can be opened from more than one place or state, so back returns to the
        // state that was left.
        PopBack(mPrevState);
        break;
    default:
        break;
    }
}

void FERaceDayEventManageStateManager::HandlePadButton5() {
    if (mCurState != STATE_CHOOSING_EVENT || !Filled())
        return;
    FESound::PlayId(12);
    DeleteCurrentEvent();
}

void FERaceDayEventManageStateManager::DeleteCurrentEvent() {
    if (!Filled())
        return;
    FERaceDayEventManageScreen *screen = Screen();
    const int current = mRaceDayData->mCurrEvent;
    // Later rows move up by one. Deleting row 1 of four copies row 2 to 1 and row 3 to 2; the
    // count becomes 3 and row 3 is cleared, so that an event added there later starts from
    // defaults.
    for (int i = current; i + 1 < mRaceDayData->mLastEvent; ++i) {
        mEvents[i] = mEvents[i + 1];
        if (screen) {
            const FERaceDayEventData *race = ChosenRace(mEvents[i]);
            screen->SetRowName(i, race ? race->mAltDisplayStringHash : 0);
        }
    }
    --mRaceDayData->mLastEvent;
    mEvents[mRaceDayData->mLastEvent] = FERaceDayEventEventBuffer{};
    if (screen)
        screen->RemoveEvent();
    // Deleting the last row leaves the cursor on the new-event row, which has no options to show.
    // Deleting an earlier one leaves it on the row that moved up.
    if (mRaceDayData->mCurrEvent >= mRaceDayData->mLastEvent) {
        mRaceDayData->mCurrEvent = mRaceDayData->mLastEvent;
        if (screen)
            screen->HideModeOptions();
    }
    ChangeState(STATE_CHOOSING_EVENT);
}

void FERaceDayEventManageStateManager::HandleShowDialog() {
    if (mCurState == STATE_EXIT_CONFIRM)
        FEDialogScreen::ShowYesNo(kExitText);
    else if (mCurState == STATE_SAVE_CONFIRM)
        FEDialogScreen::ShowYesNo(kSaveText);
}

void FERaceDayEventManageStateManager::HandleButtonPressed(unsigned button) {
    if (mCurState != STATE_EXIT_CONFIRM && mCurState != STATE_SAVE_CONFIRM)
        return;
    // Button 0 is the refusal; any other hash confirms the open dialog.
    if (button == FEDialogScreen::GetButtonHash(0)) {
        PopBack(mPrevState);
        return;
    }
    if (mCurState == STATE_EXIT_CONFIRM) {
        // Leaving without saving empties the slot's list, so the caller finds no events in it.
        // Exit code 1 marks this case, while 0 is used after a save or after cars were picked.
        mRaceDayData->mCurrEvent = 0;
        mRaceDayData->mLastEvent = 0;
        Exit(1, true);
        return;
    }
    // The order matters: the rows are written to the slot, the race day is created from the slot,
    // and only then is it saved under its slot id.
    CommitEvents();
    DALRaceDayCommands::CreateActiveRaceDay create(mRaceDayData, mRaceDaySlotId, &mAvailableEvents);
    gTheDALManager.HandleCommand(&create, -1);
    DALRaceDayCommands::SaveActiveRaceDay save(mRaceDaySlotId);
    gTheDALManager.HandleCommand(&save, -1);
    PopBack(STATE_MEMCARD_SAVE_POP_BACK);
}

void FERaceDayEventManageStateManager::HandleChildFlowDone(int result) {
    if (mCurState == STATE_MEMCARD_SAVE_INPROGRESS) {
        // Only result 1 ends the flow. Anything else cancels the save and returns to the save line
        // with the rows intact, so the player can try again.
        if (result == 1) {
            Exit(0, true);
            return;
        }
        DALRaceDayCommands::CancelSaveForActiveRaceDay cancel(mRaceDaySlotId);
        gTheDALManager.HandleCommand(&cancel, -1);
        ChangeState(STATE_SAVE_RACEDAY);
    } else if (mCurState == STATE_CHALLENGE_PICKING_CARS) {
        if (result == HUBMAP_CARSELECT_EXIT_CUSTOM_CHALLENGE_CARS_PICKED) {
            Exit(0, true);
            return;
        }
        if (mRaceDayData->mCurrEvent > 0)
            --mRaceDayData->mCurrEvent;
        DALRaceDayCommands::CancelSaveForActiveRaceDay cancel(mRaceDaySlotId);
        gTheDALManager.HandleCommand(&cancel, -1);
        // Car selection was switched to, not pushed on top, so the manage screen is pushed again
        // and HandleScreenConstructed finishes the return.
        Push(kPackage, STATE_BACK_FROM_CARSELECT);
    }
}
