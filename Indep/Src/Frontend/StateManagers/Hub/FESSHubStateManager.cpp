/*
 * Adapts the hub flow to two players on one screen: it asks each for driver aids and transmission,
 * checks that both can drive an event, offers repairs and starts the race. The questions and
 * repairs are loops spread over states: a state handler shows a dialog or screen for one player,
 * the answer raises that player's index, and the return to the state takes the next. The career
 * object carries over what must outlast this manager, such as the event to lock and events already
 * found unplayable. States not handled here fall through to the base class.
 */
#include "Frontend/StateManagers/Hub/FESSHubStateManager.hpp"

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALMemcard.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/MenuScreens/Hub/FESSHubWinDialog.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"

using FE::Career::FECareer;

namespace {

void Run(DLCommandObject &command) {
    gTheDALManager.HandleCommand(&command, -1);
}

// Turns a button hash into its position in the open dialog. A hash of 0 never matches, even if a
// button reports 0, so it gives -1 like an unknown one.
int ButtonIndex(unsigned hash) {
    for (int i = 0; i < 3; ++i)
        if (hash != 0 && FEDialogScreen::GetButtonHash(i) == hash)
            return i;
    return -1;
}

// The dialogs get these in order and the position of the pressed button is stored as the setting,
// so reordering a table changes what a choice means.
constexpr unsigned kAssistButtons[3] = {0xD18E484Eu, 0x8B139859u, 0xDD697FF5u};
constexpr unsigned kTransmissionButtons[3] = {0x9F42C871u, 0xB9897388u, 0x1080B9AAu};

} // namespace

FESSHubStateManager::FESSHubStateManager(FEStateManager *parent, int entryPoint)
    : FEHubStateManager(parent, entryPoint) {
    if (FEManager *fe = FEManager::mInstance) {
        fe->mCurrControllingPlayer = 0;
        // The ports come from the career, so each player keeps the same pad. Without a career,
        // player p gets port p.
        for (int p = 0; p < kMaxPlayers; ++p)
            fe->SetPlayersJoystickPort(p, FECareer::sInstance ? FECareer::sInstance->GetSSPlayerPort(p) : p);
    }
}

bool FESSHubStateManager::EventPlayable(int player, unsigned eventIndex) {
    if (player < 0 || player >= kMaxPlayers)
        return false;
    const int hash = DALInt(DALHub::INT_EVENT_HASH, static_cast<int>(eventIndex));
    const int mode = DALInt(INT_EVENT_MODE, hash);
    int car = kNoCar;
    uint32_t name = 0;
    GetCarHandleAndNameHashForType(GetDALHubCarTypeFromDALEventModeType(mode), car, name, player);
    // Only the damage value 3 keeps a car from racing, and then one repair marker for that player
    // is enough to make the event playable.
    if (DALInt(DAL_CAREER_DAMAGE_CARHANDLE, car, player) != 3)
        return true;
    return FECareer::sInstance && FECareer::sInstance->mRepairMarkers[player] > 0;
}

// Locks the event just raced, awards points where one player cannot drive an event, and returns
// whether any unplayed event is left that both can drive. A false result makes
// HandleScreenConstructed show the winner.
bool FESSHubStateManager::CheckSSPostEventState() {
    FECareer *career = FECareer::sInstance;
    GHub *hub = FEHubCurrentHub();
    if (!hub || !career)
        return false;
    // Clearing comes before the event is locked below, or a lock made here would be wiped at once.
    if (mEnteredFromCarSelect)
        career->ClearSSHubSettings();
    // -1 means no race was started. Otherwise the index was left by STATE_SPLIT_SCREEN_START_RACE.
    if (career->ssEventIndexToBeLocked != -1)
        career->SetSSEventsPlayed(static_cast<uint32_t>(career->ssEventIndexToBeLocked));
    const int n = DALInt(DALHub::INT_NUM_EVENTS);
    if (n < 1)
        return false;
    bool playable = false;
    for (int e = 0; e < n; ++e) {
        const uint32_t event = static_cast<uint32_t>(e);
        if (career->GetSSEventsPlayed(event))
            continue;
        const bool p0 = EventPlayable(0, event);
        const bool p1 = EventPlayable(1, event);
        // Recorded once: re-entering the hub gives no second bonus.
        if (!p0 && !career->GetSSEventsNoCars(event, 0)) {
            career->SetSSEventsNoCars(event, 0);
            if (p1)
                hub->AppendScore(1, GetNoCarsBonusPoints());
        }
        if (!p1 && !career->GetSSEventsNoCars(event, 1)) {
            career->SetSSEventsNoCars(event, 1);
            if (p0)
                hub->AppendScore(0, GetNoCarsBonusPoints());
        }
        // The loop goes on after a playable event is found, because the later events still need
        // their bonuses handed out.
        playable = playable || (p0 && p1);
    }
    return playable;
}

void FESSHubStateManager::InitMainRootMenu() {
    FEHubScreen *screen = FEHubScreen::spInstance;
    if (!screen)
        return;
    FETreeDataList list;
    FETreeData::GetChildren(FEOPTION_HUB_ROOT_SPLIT_SCREEN, &list);
    screen->AddLevel(&list);
}

bool FESSHubStateManager::InitialOptionHighlightAction() {
    if (!FEHubStateManager::InitialOptionHighlightAction())
        return false;
    // Aids are asked for only on arrival from car select; a return from a race keeps the settings.
    // False is returned below because the menu is not ready until the questions are answered.
    if (mCurState != STATE_MAIN || !mEnteredFromCarSelect)
        return true;
    // A loaded profile keeps player 1's settings: only player 2 is asked.
    const int first = DALInt(DAL_MEMCARD_IS_ALIAS_LOADED) != 0 ? 1 : 0;
    mSSSetDriverAidsPlayerIndex = first;
    SetTreeInput(false);
    ChangeState(STATE_SELECT_ASSIST);
    return false;
}

void FESSHubStateManager::SetDriverAidsFromDialogOption(int button, int player) {
    // An unknown button gives -1 and leaves the setting alone, though the caller still moves on to
    // the next player.
    if (button < 0 || button > 2)
        return;
    gTheDALManager.SetInt(DAL_OPTIONS_ASSIST_LEVEL, button, player);
}

void FESSHubStateManager::SetDriverTransmissionFromDialogOption(int button, int player) {
    if (button < 0 || button > 2)
        return;
    // One answer sets all the driving modes. The third button (2) also turns the drag clutch on,
    // and the other two turn it off.
    gTheDALManager.SetInt(DAL_DRAG_CLUTCH, button == 2 ? 1 : 0, player);
    gTheDALManager.SetInt(DAL_DRIFT_TRANSMISSION, button, player);
    gTheDALManager.SetInt(DAL_SPEED_TRANSMISSION, button, player);
    gTheDALManager.SetInt(DAL_GRIP_TRANSMISSION, button, player);
}

void FESSHubStateManager::HandleScreenConstructed() {
    if (mCurState == STATE_INITIALIZING) {
        if (FEHubScreen *screen = FEHubScreen::spInstance) {
            screen->SetSplitScreen();
            screen->UpdateDamageLevel(DALInt(DAL_CAREER_DAMAGE_CURRENTCAR, 1), 1);
        }
        // Done before the base class sets up the hub, so that bonuses and the locked event are
        // already in place for it.
        const bool playable = CheckSSPostEventState();
        FEHubStateManager::HandleScreenConstructed();
        // Shown last, so the dialog state is entered after the base class has finished its own
        // setup.
        if (!playable)
            ShowDialog(STATE_SPLIT_SCREEN_WINNER_DIALOG_ACTIVE);
        return;
    }
    if (mCurState == STATE_SPLIT_SCREEN_WINNER_DIALOG_LOADING) {
        InitWinnerDialog();
        return;
    }
    FEHubStateManager::HandleScreenConstructed();
}

// Gives 0 for a draw, otherwise the number of the winner counted from 1, which goes straight into
// the text.
int FESSHubStateManager::GetWinner() const {
    DALHubCommands::GetScoresAndConditions scores;
    Run(scores);
    if (scores.mScorePlayer1 == scores.mScorePlayer2)
        return 0;
    return scores.mScorePlayer2 < scores.mScorePlayer1 ? 1 : 2;
}

void FESSHubStateManager::GetWinnerText(char *out, int size) const {
    if (!out || size < 1)
        return;
    const int winner = GetWinner();
    if (winner == 0) {
        FE::String::LocSNPrintf(out, size, "{0:s}", Localize::GetLocalizedString(0xEA518AF7u));
        return;
    }
    // The text is limited to kWinnerTextSize even when the caller's buffer is larger, and to the
    // buffer when it is smaller.
    const int n = size < kWinnerTextSize ? size : kWinnerTextSize;
    FE::String::LocSNPrintf(out, n, Localize::GetLocalizedString(0xC05D9EA8u), winner);
}

void FESSHubStateManager::InitWinnerDialog() {
    // The state changes first, so that a button press on the dialog reaches ExitWinnerDialog.
    ChangeState(STATE_SPLIT_SCREEN_WINNER_DIALOG_ACTIVE);
    if (FESSHubWinDialog *dialog = FESSHubWinDialog::sInstance) {
        DALHubCommands::GetScoresAndConditions scores;
        Run(scores);
        char text[kWinnerTextSize];
        GetWinnerText(text, sizeof text);
        dialog->ShowFESSHubWinDialog(static_cast<unsigned>(scores.mScorePlayer1),
                                     static_cast<unsigned>(scores.mScorePlayer2), text);
    }
}

void FESSHubStateManager::ExitWinnerDialog(unsigned button) {
    // Only the first button returns to the front end. Any other, including a hash that matches
    // none, starts a replay.
    if (ButtonIndex(button) == 0) {
        if (FEManager::mInstance)
            FEManager::mInstance->mCurrentLoadingState = FEManager::LS_LOADING_FE_FROM_HUB;
        ExitAllManagers(EXIT_TO_FE);
    } else {
        ExitAllManagers(EXIT_RESTART_STATE_MANAGER_SPLITSCREEN_REPLAY);
    }
}

void FESSHubStateManager::HandleShowDialog() {
    switch (mCurState) {
    case STATE_DIALOG_SELECT_ASSIST: {
        SetTreeInput(false);
        const int p = mSSSetDriverAidsPlayerIndex;
        const unsigned text = p == 0 ? 0x67519441u : (p == 1 ? 0x53936922u : 0x2B01FEECu);
        FEDialogScreen::ShowDialog(text, 3, kAssistButtons[0], kAssistButtons[1], kAssistButtons[2], true);
        break;
    }
    case STATE_DIALOG_SELECT_TRANSMISSION: {
        SetTreeInput(false);
        const unsigned text = mSSSetDriverTransmissionPlayerIndex == 0 ? 0x9387B61Fu : 0x7FC98B00u;
        FEDialogScreen::ShowDialog(text, 3, kTransmissionButtons[0], kTransmissionButtons[1],
                                   kTransmissionButtons[2], true);
        break;
    }
    case STATE_SPLIT_SCREEN_WINNER_DIALOG_ACTIVE: {
        // The menu tree stops taking input while a dialog is open, so one press cannot act on
        // both.
        SetTreeInput(false);
        char text[kWinnerTextSize];
        GetWinnerText(text, sizeof text);
        FEDialogScreen::ShowDialog(text, Localize::GetLocalizedString(0x8CD76F81u),
                                   Localize::GetLocalizedString(0xEB3E42CBu), nullptr, true);
        break;
    }
    case STATE_SPLIT_SCREEN_DIALOG_EVENT_NA:
        SetTreeInput(false);
        FEDialogScreen::ShowOk(mLangHashEventNotAvailable);
        break;
    default:
        FEHubStateManager::HandleShowDialog();
        break;
    }
}

void FESSHubStateManager::HandleButtonPressed(unsigned button) {
    switch (mCurState) {
    case STATE_DIALOG_SELECT_ASSIST:
        SetDriverAidsFromDialogOption(ButtonIndex(button), mSSSetDriverAidsPlayerIndex);
        // Raised before PopBack, because the state returned to reads it to choose the next player.
        // Starting at 0 with two players, it asks 0 and 1, then finds 2 and goes on to the
        // transmission.
        mSSSetDriverAidsPlayerIndex += 1;
        PopBack(STATE_SELECT_ASSIST);
        break;
    case STATE_DIALOG_SELECT_TRANSMISSION:
        SetDriverTransmissionFromDialogOption(ButtonIndex(button), mSSSetDriverTransmissionPlayerIndex);
        mSSSetDriverTransmissionPlayerIndex += 1;
        PopBack(STATE_SELECT_TRANSMISSION);
        break;
    case STATE_SPLIT_SCREEN_WINNER_DIALOG_ACTIVE:
        ExitWinnerDialog(button);
        break;
    case STATE_SPLIT_SCREEN_DIALOG_EVENT_NA:
        // The event list takes input again, since the player is back to choosing an event.
        SetTreeInput(true);
        PopBack(mPrevState);
        break;
    default:
        FEHubStateManager::HandleButtonPressed(button);
        break;
    }
}

void FESSHubStateManager::HandleOptionHighlighted(unsigned option) {
    if (mCurState != STATE_SELECTING_RACE) {
        FEHubStateManager::HandleOptionHighlighted(option);
        return;
    }
    // While an event is being chosen the option is its index, and both players' cars follow the
    // highlight.
    for (int p = 0; p < mNumPlayers; ++p)
        ChangeCarBasedOnEventIndex(option, p, false);
    UpdateTrackPreview(option);
}

void FESSHubStateManager::HandleOptionSelected(unsigned option, ePadButton button) {
    if (mCurState != STATE_SELECTING_RACE) {
        FEHubStateManager::HandleOptionSelected(option, button);
        return;
    }
    FECareer *career = FECareer::sInstance;
    unsigned reason = 0;
    const bool p0 = EventPlayable(0, option);
    const bool p1 = EventPlayable(1, option);
    // An event already played is reported first, whatever the cars' state. After that, the text
    // depends on whether the first player, the second or both cannot drive it; 0 means the event
    // can be started.
    if (career && career->GetSSEventsPlayed(option))
        reason = 0x15000E28u;
    else if (!p0)
        reason = p1 ? 0xE7F95C2Cu : 0x1149783Bu;
    else if (!p1)
        reason = 0xE7F95C2Du;
    if (reason != 0) {
        mLangHashEventNotAvailable = reason;
        ShowDialog(STATE_SPLIT_SCREEN_DIALOG_EVENT_NA);
        return;
    }
    mEventIndex = option;
    // Starts the damage check at the first player again, since an earlier pass leaves the index at
    // the end.
    mSSRepairPlayerIndex = 0;
    SetTreeInput(false);
    ChangeState(STATE_SPLIT_SCREEN_CHECK_PLAYER_DAMAGE);
}

void FESSHubStateManager::HandlePadBack() {
    if (mCurState == STATE_MAINREPAIRSCREEN_ACTIVE) {
        // Backing out skips the repair for this player only. Without the step, the same player's
        // repair screen would open again.
        mSSRepairPlayerIndex += 1;
        PopBack(STATE_SPLIT_SCREEN_CHECK_PLAYER_DAMAGE);
        return;
    }
    FEHubStateManager::HandlePadBack();
}

void FESSHubStateManager::HandleStateChange() {
    FEHubStateManager::HandleStateChange();
    FEManager *fe = FEManager::mInstance;
    switch (mCurState) {
    case STATE_SELECT_ASSIST:
        if (mSSSetDriverAidsPlayerIndex < mNumPlayers) {
            if (fe)
                fe->mCurrControllingPlayer = mSSSetDriverAidsPlayerIndex;
            ShowDialog(STATE_DIALOG_SELECT_ASSIST);
        } else {
            // The same starting player as for the aids: a loaded profile leaves only the second to
            // be asked.
            mSSSetDriverTransmissionPlayerIndex = DALInt(DAL_MEMCARD_IS_ALIAS_LOADED) != 0 ? 1 : 0;
            ChangeState(STATE_SELECT_TRANSMISSION);
        }
        break;
    case STATE_SELECT_TRANSMISSION:
        if (mSSSetDriverTransmissionPlayerIndex < mNumPlayers) {
            if (fe)
                fe->mCurrControllingPlayer = mSSSetDriverTransmissionPlayerIndex;
            ShowDialog(STATE_DIALOG_SELECT_TRANSMISSION);
        } else {
            // Control goes back to the first player before the menu takes input, as the last
            // question may have left it with the second.
            if (fe)
                fe->mCurrControllingPlayer = 0;
            SetTreeInput(true);
            ChangeState(STATE_MAIN);
        }
        break;
    case STATE_SPLIT_SCREEN_CHECK_PLAYER_DAMAGE:
        // One player per pass: a repair screen, or the next player.
        while (mSSRepairPlayerIndex < mNumPlayers) {
            const int p = mSSRepairPlayerIndex;
            const bool hasMarker = FECareer::sInstance && FECareer::sInstance->mRepairMarkers[p] > 0;
            // The repair screen is offered only for a damaged car whose owner has a marker to
            // spend; others are passed over without a stop.
            if (DALInt(DAL_CAREER_DAMAGE_CURRENTCAR, p) != 0 && hasMarker) {
                if (fe)
                    fe->mCurrControllingPlayer = p;
                mForcedCarRepairData.mPlayerIndex = p;
                Push(kRepairPackage, STATE_MAINREPAIRSCREEN_LOADING);
                // Leaves the index on this player, so the check resumes from there when the repair
                // screen closes.
                return;
            }
            mSSRepairPlayerIndex += 1;
        }
        ChangeState(STATE_SPLIT_SCREEN_START_RACE);
        break;
    case STATE_SPLIT_SCREEN_START_RACE: {
        if (fe) {
            fe->mCurrControllingPlayer = 0;
            fe->mCurrentLoadingState = FEManager::LS_LOADING_EVENT_FROM_HUB;
            fe->mEventIndex = mEventIndex;
        }
        // Each player's current car is selected before the event change below, which asks for two
        // players.
        for (int p = 0; p < mNumPlayers; ++p) {
            DALHubCommands::SelectCar select;
            select.mCarHandle = DALInt(DAL_CAREER_CAR, p);
            select.mPlayerIndex = p;
            select.mSendToServer = false;
            Run(select);
        }
        // Kept in the career so that CheckSSPostEventState can mark the event as played once the
        // hub is opened again.
        if (FECareer::sInstance)
            FECareer::sInstance->ssEventIndexToBeLocked = static_cast<int32_t>(mEventIndex);
        ELoadingScreenOn::Create(LoadingMonitor::eLOADING_START_RACE, LS_LOADING_EVENT_FROM_HUB);
        DALHubCommands::ChangeEvent change;
        change.mEventIndex = static_cast<int>(mEventIndex);
        change.mMinPlayers = 2;
        Run(change);
        break;
    }
    default:
        break;
    }
}

// Replaces the base version: the two scores go to their own displays, with no cash, targets or
// crowns.
void FESSHubStateManager::UpdateScoresAndConditions() {
    DALHubCommands::GetScoresAndConditions scores;
    Run(scores);
    if (FEHubScreen *screen = FEHubScreen::spInstance) {
        screen->UpdateSplitScreenScore(scores.mScorePlayer1, 0);
        screen->UpdateSplitScreenScore(scores.mScorePlayer2, 1);
    }
}
