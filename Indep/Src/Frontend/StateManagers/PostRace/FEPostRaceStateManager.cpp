/*
 * Holds what the post-race flows share: filling the stats, rewards and standings screens, routing
 * a restart through car repair, and leaving the race. Screen data comes from commands run by
 * gTheDALManager, which fill a local object that is then copied field by field into the screen
 * singleton. Leaving goes through ExitPostRace, which records the exit state once and ends the
 * flow; HandleFlowDone then reads that state to choose which messages and events the game
 * receives. The factory at the end picks the concrete flow for a race type.
 */
#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"

#include "Camera/CameraAI.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEManagerTables.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewards.hpp"
#include "Frontend/MenuScreens/Ingame/FePostRaceStats.hpp"
#include "Frontend/MenuScreens/Ingame/PlayerList.hpp"
#include "Frontend/StateManagers/PostRace/FixCarStateManagers.hpp"
#include "Frontend/StateManagers/PostRace/SeriesPostRaceStateManager.hpp"
#include "Frontend/StateManagers/PostRace/SinglePlayerPostRaceStateManager.hpp"
#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALPostRaceCommands.hpp"
#include "Nokra/bPrintf.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/PostRace/FERaceResultStateManager.hpp"
#include "Frontend/StateManagers/PostRace/PracticePostRaceStateManager.hpp"
#include "Frontend/StateManagers/PostRace/SplitPostRaceStateManager.hpp"
#include "Generated/Messages/MFlowReadyForOutro.hpp"
#include "Generated/Messages/MFreezeCamera.hpp"
#include "Generated/Messages/MNotifyEscaped.hpp"
#include "Generated/Messages/MNotifyExitHeat.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"
#include "generated/Events/EQuitToFE.hpp"
#include "generated/Events/ERestartRace.hpp"
#include "generated/Events/EUnPause.hpp"

namespace {

// The gameplay port is held as a ready hash number, while the camera port is held as a name and
// hashed when a message is posted.
constexpr unsigned int kGameplayPort = 0x20D60DBFu;
constexpr const char *kCameraPort = "CameraMessagePort";
// The escape reason the career reads as "left the event".
constexpr int kEscapedFromEvent = 2;
// The hub's challenge flag.
constexpr int kIntIsChallenge = 14018;
// The race-day rewards screen's accept text.
constexpr unsigned kDDayAcceptText = 0x8CDDF74Au;

// A failed read gives 0, so callers can't tell a missing value from a real zero: a flag that can't
// be read counts as off, and an unreadable heat counts as heat 0.
int Value(int id, int i1 = -1) {
    int v = 0;
    return gTheDALManager.GetInt(id, v, i1, -1, -1) ? v : 0;
}

// Puts -1, no event, in the career's index of the event to lock. Without a career there is nothing
// to clear.
void ForgetEventToLock() {
    if (FE::Career::FECareer *career = FE::Career::FECareer::sInstance)
        career->ssEventIndexToBeLocked = -1;
}

} // namespace

const char *const FEPostRaceStateManager::kpacRewardsScreenName = "FEPostRaceRewards.fng";
const char *const FEPostRaceStateManager::kpacStatsScreenName = "FEPostRaceStats.fng";
const char *const FEPostRaceStateManager::kpacPlayerListScreenName = "FePostRacePlayerList.fng";
const char *const FEPostRaceStateManager::kpacInvalidString = "FEPostRaceStats.fng";

FEPostRaceStateManager::FEPostRaceStateManager(FEStateManager *parent) : FEStateManager(parent) {
    mbStartedFlow = true;
    // Read once here; SetupRewards and SetupPlayerList later rely on this stored copy rather than
    // asking again.
    mbIsOnlineRace = Value(INT_EVENT_IS_ONLINE) != 0;
    // A loading screen left from the race goes.
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
}

FEPostRaceStateManager::~FEPostRaceStateManager() {
    mbStartedFlow = false;
}

bool FEPostRaceStateManager::HandleIsGameMode(int mode) {
    return mode == FE_GAME_MODE_POSTRACE;
}

// Gate for leaving the flow: true is returned at most once, and only then may the caller call
// Exit. Before the screen is constructed the request is only noted in mbShouldExit, for
// HandleEnterComplete to act on. After a successful exit, further requests are refused, so a
// second button press can't change the chosen state.
bool FEPostRaceStateManager::EnterExitState(int state) {
    if (!mbScreenConstructed) {
        mbShouldExit = true;
        return false;
    }
    if (mbExited)
        return false;
    // The state has to be set before the caller ends the flow, because HandleFlowDone switches on
    // mCurState.
    ChangeState(state);
    mbExited = true;
    return true;
}

void FEPostRaceStateManager::ExitPostRace(int exitState) {
    if (EnterExitState(exitState))
        Exit(true);
}

// Takes up an exit that EnterExitState had to put off. The requested state was not kept, so the
// deferred exit goes to the hub.
void FEPostRaceStateManager::HandleEnterComplete() {
    if (mbShouldExit && mbScreenConstructed)
        ExitPostRace(POSTRACESTATE_EXIT_TO_HUB);
}

// Releases the camera freeze before the restart camera mover is created. The restart, hub and
// totaled exits run this before their own events; the heat exit does not.
void FEPostRaceStateManager::SetUpExitCameras() {
    MFreezeCamera(false).Post(EventSys::Hash32(kCameraPort));
    CameraMoverRestartRace();
}

void FEPostRaceStateManager::HandleFlowDone() {
    mbStartedFlow = false;
    switch (mCurState) {
    case POSTRACESTATE_EXIT_RESTART:
        SetUpExitCameras();
        ERestartRace::Create();
        break;
    case POSTRACESTATE_EXIT_TO_HUB:
        SetUpExitCameras();
        // Race day leaves for the main menu as an escaped event, and clears the event to lock
        // first. Other events only report that the outro may start. Both paths unpause the game.
        if (Value(INT_EVENT_IS_DDAY) == 1) {
            // The opening race day has no hub to go back to.
            ForgetEventToLock();
            MNotifyEscaped(kEscapedFromEvent).Post(EventSys::Hash32(kGameplayPort));
            EUnPause::Create();
            EQuitToFE::Create(FEENTRY_MAIN_MENU, 0);
        } else {
            MFlowReadyForOutro().Post(EventSys::Hash32(kGameplayPort));
            EUnPause::Create();
        }
        break;
    // The heat counts from 0: after heats 0 and 1 the sum is 1 or 2 and the loading screen goes
    // up, after heat 2 the sum is 3 and it is skipped. The exit message is posted either way.
    case POSTRACESTATE_EXIT_TO_HEAT:
        // No loading screen after the third heat.
        if (Value(INT_EVENT_CURRENT_HEAT) + 1 != 3)
            ELoadingScreenOn::Create(LoadingMonitor::eLOADING_RACE_OVER, LS_LOADING_QUICK_LOAD);
        MNotifyExitHeat().Post(EventSys::Hash32(kGameplayPort));
        break;
    // Leaving with a totaled car counts as escaping the event, so no event stays marked for
    // locking. The loading state is set on the manager before the escape message goes out.
    case POSTRACESTATE_EXIT_AFTER_TOTALING:
        ForgetEventToLock();
        if (FEManager *fe = FEManager::mInstance)
            fe->mCurrentLoadingState = FEManager::LS_LOADING_HUB_FROM_EVENT;
        SetUpExitCameras();
        EUnPause::Create();
        MNotifyEscaped(kEscapedFromEvent).Post(EventSys::Hash32(kGameplayPort));
        break;
    default:
        break;
    }
}

// In split screen this flips between the two players, 0 to 1 and 1 to 0. Otherwise the answer is
// 0, whatever was passed in.
int FEPostRaceStateManager::GetNextPlayerID(int player) {
    if (Value(INT_EVENT_IS_SPLITSCREEN) == 0)
        return 0;
    return player == 0 ? 1 : 0;
}

// Fills the stats screen for player 0 or 1; another number, or no screen, leaves everything
// untouched. It can be called again for the other player, since the old rows are cleared before
// new ones are added.
void FEPostRaceStateManager::SetupStatsPage(int player) {
    FePostRaceStats *screen = FePostRaceStats::sInstance;
    if (player < 0 || player > 1 || !screen)
        return;
    DL_PR_GetStatsList stats;
    stats.mnPlayerID = player;
    gTheDALManager.HandleCommand(&stats, -1);
    screen->SetPlayerName(stats.macPlayerName);
    screen->ClearData();
    screen->ShowTotaledArt(false);
    for (int i = 0; i < stats.GetNumRows(); ++i) {
        // Columns 0, 1 and 2 of a stats row are label, sub-label and value. The new row is handed
        // to the screen and not deleted here.
        auto *row = new StatDatum();
        row->SetLabel(stats.GetStatsData(i, 0));
        row->SetSubLabel(stats.GetStatsData(i, 1));
        row->SetStat(stats.GetStatsData(i, 2));
        screen->AddDatum(row);
    }
    // The arrows show only in split screen, where GetNextPlayerID has a second player to switch
    // to.
    screen->ShowArrows(Value(INT_EVENT_IS_SPLITSCREEN) != 0);
    screen->SetNumSlotsVisible(stats.GetNumRows());
    screen->SetInitialPosition(0, -1);
    screen->RefreshHeader();
    screen->ShowAButton(false);
}

void FEPostRaceStateManager::SetupRewards(int player) {
    FEPostRaceRewards *screen = FEPostRaceRewards::sInstance;
    if (!screen)
        return;
    // Race day shows its own mode and accept text and returns early, so no rewards are fetched and
    // the later button and cash checks don't run.
    if (Value(INT_EVENT_IS_DDAY) == 1) {
        screen->SetScreenMode(FEPostRaceRewards::eRewardMode_DDay);
        screen->SetAButtonText(Localize::GetLocalizedString(kDDayAcceptText));
        screen->SetButtonVisiblity(FEPostRaceRewards::eRewardButton_SaveShadow, false);
        return;
    }
    if (Value(INT_IS_SPLIT_SCREEN) != 0) {
        screen->SetScreenMode(FEPostRaceRewards::eRewardMode_Split);
        SetupSplitScreenRewards(player);
        screen->SetButtonVisiblity(FEPostRaceRewards::eRewardButton_RaceAgain, false);
    } else {
        SetupSingleRewards(player);
        if (mbIsOnlineRace) {
            screen->SetButtonVisiblity(FEPostRaceRewards::eRewardButton_RaceAgain, false);
            screen->SetButtonVisiblity(FEPostRaceRewards::eRewardButton_SaveShadow, false);
        }
    }
    // These last two checks serve both the split and single layouts. They only hide things, so
    // they can't bring back a button that was hidden above.
    if (Value(INT_EVENT_HAS_CASH) == 0)
        screen->HideCashGroup();
    if (!CanSaveShadow())
        screen->SetButtonVisiblity(FEPostRaceRewards::eRewardButton_SaveShadow, false);
}

void FEPostRaceStateManager::SetupSingleRewards(int player) {
    FEPostRaceRewards *screen = FEPostRaceRewards::sInstance;
    if (!screen)
        return;
    // The player index must be set before the command runs, as it selects whose rewards fill the
    // text fields.
    DL_PR_GetRewards rewards;
    rewards.mnPlayerIndexIn = player;
    gTheDALManager.HandleCommand(&rewards, -1);
    screen->SetPlayerName(rewards.macPlayerName);
    screen->SetYourScoreField(rewards.macYourScore);
    screen->SetCashValue(rewards.macCashValue);
    for (int i = 0; i < 3; ++i) {
        screen->SetRewardTitle(i, rewards.macRewardTitle[i]);
        screen->SetRewardValue(i, rewards.macRewardValue[i]);
    }
    screen->SetTargetTimeTitle(rewards.macTargetTitle);
    screen->SetTargetTimeValue(rewards.macTargetValue);
    screen->SetFinishTimeTitle(rewards.macResultTitle);
    screen->SetFinishTimeValue(rewards.macResultValue);
    screen->SetTargetTimePointDifference(rewards.macDifferenceValue);
    screen->SetPositionDescription(rewards.macPositionDescription);
    screen->SetDamageDescription(rewards.macDamageDescription);
    screen->SetMainTitle(rewards.macMainTitle);
    screen->SetPlacementString(rewards.macPlacementString);
    if (rewards.mbShouldHideTopLine)
        screen->HideTopLine();
}

// Uses the same command as SetupSingleRewards but writes to the split setters, and passes on no
// cash value. A field added to one of the two usually needs its counterpart in the other.
void FEPostRaceStateManager::SetupSplitScreenRewards(int player) {
    FEPostRaceRewards *screen = FEPostRaceRewards::sInstance;
    if (!screen)
        return;
    DL_PR_GetRewards rewards;
    rewards.mnPlayerIndexIn = player;
    gTheDALManager.HandleCommand(&rewards, -1);
    screen->SetSplitPlayerName(rewards.macPlayerName);
    screen->SetSplitYourScoreField(rewards.macYourScore);
    for (int i = 0; i < 3; ++i) {
        screen->SetSplitRewardTitle(i, rewards.macRewardTitle[i]);
        screen->SetSplitRewardValue(i, rewards.macRewardValue[i]);
    }
    screen->SetSplitTargetTimeTitle(rewards.macTargetTitle);
    screen->SetSplitTargetTimeValue(rewards.macTargetValue);
    screen->SetSplitFinishTimeTitle(rewards.macResultTitle);
    screen->SetSplitFinishTimeValue(rewards.macResultValue);
    screen->SetSplitTargetTimePointDifference(rewards.macDifferenceValue);
    screen->SetSplitPositionDescription(rewards.macPositionDescription);
    screen->SetSplitDamageDescription(rewards.macDamageDescription);
    screen->SetSplitMainTitle(rewards.macMainTitle);
    screen->SetSplitPlacementString(rewards.macPlacementString);
    if (rewards.mbShouldHideTopLine)
        screen->HideTopLine();
}

void FEPostRaceStateManager::SetupPlayerList(ePlayerListState mode) {
    PlayerList *list = PlayerList::mpInstance;
    if (!list)
        return;
    if (mbIsOnlineRace)
        list->SetButtonVisiblity(PlayerList::ePlayerListButton_Continue, false);
    DL_PR_GetSeriesStandings standings;
    // The same command serves the running and the final standings; this flag chooses between them.
    standings.mbIsFinal = mode == PLAYERLIST_FINAL;
    gTheDALManager.HandleCommand(&standings, -1);
    list->ClearData();
    list->SetScreenTitle(standings.macCurrentRoundName);
    for (int i = 0; i < PlayerList::kTitles; ++i)
        list->SetTableTitle(i, standings.macColumnTitle[i]);
    for (const SeriesStanding *s : standings.mDataVector) {
        if (!s)
            continue;
        auto *row = new SeriesDatum();
        row->SetLabel(0, s->macPlace);
        row->SetLabel(1, s->macName);
        row->SetLabel(2, s->macRound1Stat);
        row->SetLabel(3, s->macRound2Stat);
        row->SetLabel(4, s->macRound3Stat);
        row->SetLabel(5, s->macFinalStat);
        row->mPlayerNumber = s->mnOpponentId;
        list->AddDatum(row);
    }
    list->RefreshHeader();
    list->SetNumSlotsVisible(static_cast<int>(standings.mDataVector.size()));
    // The highlight is the standings index plus one: index 0 highlights 1, index 3 highlights 4,
    // and -1 becomes 0. For the second player -1 means absent, and that highlight is then left
    // alone.
    list->HighlightSelection(standings.mnPlayer1Index + 1 > 0 ? standings.mnPlayer1Index + 1 : 0);
    if (standings.mnPlayer2Index != -1)
        list->HighlightSelection2(standings.mnPlayer2Index + 1 > 0 ? standings.mnPlayer2Index + 1 : 0);
}

// Decides whether a restart needs a repair first. Events without damage restart at once,
// challenges repair with cash without asking, and an undamaged car or missing damage info also
// restarts directly. What remains goes to a child flow, whose result decides whether the restart
// happens.
void FEPostRaceStateManager::HandleRestartRequest(DALCareerCommands::CarDamageInfoFromRace *damage) {
    if (Value(INT_EVENT_HAS_DAMAGE) == 0) {
        ExitPostRace(POSTRACESTATE_EXIT_RESTART);
        return;
    }
    if (Value(kIntIsChallenge) != 0) {
        if (damage)
            damage->Repair(DALCareerCommands::CarDamageInfoFromRace::USE_CASH);
        ExitPostRace(POSTRACESTATE_EXIT_RESTART);
        return;
    }
    if (!damage || damage->mDamageLevel == 0) {
        ExitPostRace(POSTRACESTATE_EXIT_RESTART);
        return;
    }
    // Level 3 is a totaled car and gets its own flow; other nonzero levels go to the damaged-car
    // flow. Both are pushed under the same repair state.
    if (damage->mDamageLevel == 3)
        PushChildManager(FixTotaledCarStateManager::CreateInstance(this, damage), POSTRACESTATE_REPAIR_FLOW);
    else
        PushChildManager(FixDamagedCarStateManager::CreateInstance(this, damage), POSTRACESTATE_REPAIR_FLOW);
}

// Takes the repair flow's answer: restart leaves the post-race flow, cancel returns to the rewards
// state, and another result changes nothing.
void FEPostRaceStateManager::HandleTotaledFixFlowDone(int result) {
    if (result == EXIT_RESTART)
        ExitPostRace(POSTRACESTATE_EXIT_RESTART);
    else if (result == EXIT_CANCEL)
        ChangeState(POSTRACESTATE_REWARDS);
}

void FEPostRaceStateManager::HandleDamagedFixFlowDone(int result) {
    HandleTotaledFixFlowDone(result);
}

// Creates the flow for a race type under the given parent. Callers must be ready for null, which
// is the answer for types without a flow.
FEStateManager *SimplePostRaceFactory::CreatePostRaceFlow(FEPostRaceStateManager::eFEPostRaceType type,
                                                          FEStateManager *parent) {
    switch (type) {
    case FEPostRaceStateManager::MatchupFlow:
        return FERaceResultStateManager::CreateInstance(parent);
    case FEPostRaceStateManager::PracticeFlow:
        return PracticePostRaceStateManager::CreateInstance(parent);
    case FEPostRaceStateManager::SplitScreenFlow:
        return SplitPostRaceStateManager::CreateInstance(parent);
    case FEPostRaceStateManager::NormalFlow:
        return SinglePlayerPostRaceStateManager::CreateInstance(parent);
    case FEPostRaceStateManager::SeriesFlow:
        return SeriesPostRaceStateManager::CreateInstance(parent);
    default:
        // The online, spectator, demo and first-playable kinds have no flow.
        return nullptr;
    }
}
