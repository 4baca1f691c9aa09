/*
 * Runs the screens after a matchup-style race as a state machine. Start picks the matchup table
 * or, for a wrecked car, the statistics page, and HandleScreenConstructed fills the screen once it
 * exists. The pad handlers then switch pages, ask for the hub or open the restart offer, and the
 * dialog and child-flow handlers lead to a restart, an exit or back to the wrecked car's page.
 * What an input does depends on the current state. One timer, set in Start, serves the pages and
 * ends the flow online.
 */
#include "Frontend/StateManagers/PostRace/FERaceResultStateManager.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALPostRaceCommands.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FEEventMatchup.hpp"
#include "Frontend/MenuScreens/Ingame/FePostRaceStats.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Misc/Startup.hpp"

#include <cstdio>

namespace {

constexpr unsigned kTimerTitleText = 0xDD729F67u;
constexpr unsigned kRestartTotaledText = 0xB6CEF0C3u;
constexpr unsigned kNoTotaledMarkerText = 0x55241A56u;
constexpr unsigned kVersusText = 0xB2FF6DC3u;
constexpr uint32_t kTrackType = Attrib::StringToKeyConst("TrackType");

// The caller's start value comes back if the DAL leaves v untouched: IsCrashing passes -1 so that
// this cannot read as 1, while the event flags fall back to 0.
int Value(int id, int i1 = -1, int start = 0) {
    int v = start;
    gTheDALManager.GetInt(id, v, i1, -1, -1);
    return v;
}

// The hub's "TrackType" decides which racer of a pair sits on the left.
bool LeftIsFirstOfPair() {
    const GTorquewayGame *game = GTorquewayGame::mObj;
    const GHub *hub =
        game ? game->GetHub(static_cast<uint32_t>(Value(INT_CURRENT_HUB_FROM_ATTRIB))) : nullptr;
    // A missing game, hub or attribute gives false, which puts the second racer of a pair on the
    // left; only a stored 2 puts the first one there.
    if (!hub)
        return false;
    const auto *type = static_cast<const int32_t *>(hub->GetGameplayObj().GetAttributePointer(kTrackType, 0));
    return type && *type == 2;
}

} // namespace

FERaceResultStateManager::FERaceResultStateManager(FEStateManager *parent)
    : FEPostRaceStateManager(parent),
      mpDamageInfo(std::make_unique<DALCareerCommands::CarDamageInfoFromRace>(0)) {
    mbUploadedShadow = false;
    mbUploadedStats = false;
    // The record is filled once, here; HandlePadAccept reads its marker count and the repair
    // request works on the same object. With SkipFE set it stays as constructed.
    if (!SkipFE)
        gTheDALManager.HandleCommand(mpDamageInfo.get(), -1);
}

bool FERaceResultStateManager::IsCrashing() const {
    return Value(kRacerIsCrashing, 0, -1) == 1;
}

// Locks once 4000 of the 40000 ticks are left (1.0 s), so that no page switch starts just before
// HandleScreenTick leaves for the hub.
bool FERaceResultStateManager::InputLocked() const {
    return mbIsOnlineRace && !mbExited && mTimer.GetSeconds() <= 1.0f;
}

void FERaceResultStateManager::Start() {
    GetEventMatchupType type;
    gTheDALManager.HandleCommand(&type, -1);
    // Has to be stored before the table is filled, because SetupEventMachup chooses the layout
    // from this static.
    FEEventMatchup::keTableType = static_cast<FEEventMatchup::eEventTableType>(type.meType);
    mTimer = Timer(kOnlineTimer);
    // Both first screens start in the results state; HandleScreenConstructed asks IsCrashing again
    // to tell them apart.
    Push(IsCrashing() ? kpacStatsScreenName : kMatchupScreenName, POSTRACESTATE_RESULTS);
}

// Rewrites the shared mTimerText buffer, so call it before handing that buffer to SetTimerDisplay.
void FERaceResultStateManager::ShowTimerText() {
    mTimer.PrintToString(mTimerText, sizeof mTimerText, 0);
}

void FERaceResultStateManager::HandleScreenConstructed() {
    mbScreenConstructed = true;
    const bool online = Value(INT_EVENT_IS_ONLINE) != 0;
    if (mCurState == POSTRACESTATE_RESULTS && IsCrashing()) {
        if (FePostRaceStats *stats = FePostRaceStats::sInstance) {
            stats->ShowScreen(false);
            stats->ShowAButton(true);
            stats->ShowBButton(false);
            stats->ShowTotaledArt(true);
        }
        // Leaving the results state makes accept offer a restart instead of the hub, and makes
        // button 4 and back do nothing.
        ChangeState(STATE_TOTALED_STATS);
    } else if (mCurState == POSTRACESTATE_RESULTS) {
        FEEventMatchup *screen = FEEventMatchup::mpInstance;
        if (!screen)
            return;
        SetupEventMachup();
        if (online) {
            screen->SetTimerTitle(kTimerTitleText);
            screen->ShowTimer(true);
            ShowTimerText();
            screen->SetTimerDisplay(mTimerText);
            // Accept is ignored on this table online, so its prompt is hidden.
            screen->SetButtonVisiblity(FEEventMatchup::eEventMatchupButton_Continue, false);
        } else {
            screen->ShowTimer(false);
        }
    } else if (mCurState == POSTRACESTATE_STATS) {
        FePostRaceStats *stats = FePostRaceStats::sInstance;
        if (!stats)
            return;
        // Outside split screen GetNextPlayerID gives only 0, so the triggers have no other player
        // to show.
        if (Value(INT_EVENT_IS_SPLITSCREEN) == 0) {
            stats->ShowLTrigger(false);
            stats->ShowRTrigger(false);
        }
        if (online) {
            stats->SetTimerTitle(kTimerTitleText);
            stats->ShowTimer(true);
            ShowTimerText();
            stats->SetTimerDisplay(mTimerText);
        } else {
            stats->ShowTimer(false);
        }
        stats->ShowBButton(true);
        // Each entry starts again at player 0. The selection must match the page being filled,
        // since ShowNextPlayersStats steps on from it.
        mnSelectedPlayer = 0;
        SetupStatsPage(0);
    }
}

void FERaceResultStateManager::HandleScreenTick() {
    // The timer is not reset between pages: 4 s spent on the table leave 6 s for the rest. It also
    // runs offline, where reaching zero has no effect.
    mTimer.CountDown(RealTimeElapsed);
    ShowTimerText();
    // The state is not tested, so the time limit holds on whichever page is open; mbExited stops
    // later ticks from asking again.
    if (mTimer.GetSeconds() <= 0.0f && !mbExited && mbIsOnlineRace)
        ExitPostRace(POSTRACESTATE_EXIT_TO_HUB);
    if (mCurState == POSTRACESTATE_RESULTS && FEEventMatchup::mpInstance)
        FEEventMatchup::mpInstance->SetTimerDisplay(mTimerText);
    else if (mCurState == POSTRACESTATE_STATS && FePostRaceStats::sInstance)
        FePostRaceStats::sInstance->SetTimerDisplay(mTimerText);
}

void FERaceResultStateManager::HandlePadAccept() {
    // Online the timer does the leaving, except that a wrecked car's page still accepts the
    // restart offer.
    if (mbIsOnlineRace && mCurState != STATE_TOTALED_STATS)
        return;
    if (mCurState == POSTRACESTATE_RESULTS) {
        ExitPostRace(POSTRACESTATE_EXIT_TO_HUB);
        FESound::PlayId(1);
    } else if (mCurState == STATE_TOTALED_STATS) {
        // One marker or more opens the yes/no restart question, none opens the notice. The state
        // chosen here is what HandleShowDialog and HandleButtonPressed go by.
        ShowDialog(mpDamageInfo->mNumTotaledRepairMarkers > 0 ? POSTRACESTATE_CONFIRM_RESTART
                                                              : STATE_NO_TOTALED_MARKER);
        FESound::PlayId(1);
    }
}

void FERaceResultStateManager::HandlePadButton4() {
    if (InputLocked() || mCurState != POSTRACESTATE_RESULTS)
        return;
    SwitchForward(kpacStatsScreenName, POSTRACESTATE_STATS, 1);
    FESound::PlayId(11);
}

void FERaceResultStateManager::HandlePadBack() {
    if (InputLocked() || mCurState != POSTRACESTATE_STATS)
        return;
    SwitchBack(kMatchupScreenName, POSTRACESTATE_RESULTS, 1);
    FESound::PlayId(2);
}

// In split screen the player goes 0, 1, 0, so both triggers step the same way. Otherwise 0 gives 0
// again, the page is not refilled, and false keeps the right trigger silent.
bool FERaceResultStateManager::ShowNextPlayersStats() {
    if (mCurState != POSTRACESTATE_STATS)
        return false;
    const int next = GetNextPlayerID(static_cast<int>(mnSelectedPlayer));
    if (next == static_cast<int>(mnSelectedPlayer))
        return false;
    mnSelectedPlayer = static_cast<unsigned>(next);
    SetupStatsPage(next);
    return true;
}

void FERaceResultStateManager::HandleLTrigger() {
    ShowNextPlayersStats();
}

void FERaceResultStateManager::HandleRTrigger() {
    if (ShowNextPlayersStats())
        FESound::PlayId(14);
}

void FERaceResultStateManager::HandleShowDialog() {
    if (mCurState == POSTRACESTATE_CONFIRM_RESTART)
        FEDialogScreen::ShowYesNo(kRestartTotaledText);
    else if (mCurState == STATE_NO_TOTALED_MARKER)
        FEDialogScreen::ShowOk(kNoTotaledMarkerText);
}

void FERaceResultStateManager::HandleButtonPressed(unsigned buttonHash) {
    // Button 1 is yes; any other answer declines and leaves. The record passed on still belongs to
    // this manager, which must outlive a repair flow using it.
    if (mCurState == POSTRACESTATE_CONFIRM_RESTART) {
        if (buttonHash == FEDialogScreen::GetButtonHash(1))
            HandleRestartRequest(mpDamageInfo.get());
        else
            ExitPostRace(POSTRACESTATE_EXIT_AFTER_TOTALING);
    } else if (mCurState == STATE_NO_TOTALED_MARKER) {
        ExitPostRace(POSTRACESTATE_EXIT_AFTER_TOTALING);
    }
}

void FERaceResultStateManager::HandleChildFlowDone(int result) {
    // The result is read as a repair answer only while a repair flow is the child.
    if (mCurState == POSTRACESTATE_REPAIR_FLOW)
        HandleTotaledFixFlowDone(result);
}

// Cancel returns to the wrecked car's page, where accept can make the offer again.
void FERaceResultStateManager::HandleTotaledFixFlowDone(int result) {
    if (result == EXIT_RESTART)
        ExitPostRace(POSTRACESTATE_EXIT_RESTART);
    else if (result == EXIT_CANCEL)
        ChangeState(STATE_TOTALED_STATS);
}

void FERaceResultStateManager::SetupEventMachup() {
    FEEventMatchup *screen = FEEventMatchup::mpInstance;
    if (!screen)
        return;
    GetMatchupResults results;
    gTheDALManager.HandleCommand(&results, -1);
    screen->ShowBackground(false);
    // A type outside these three leaves the rows and titles untouched.
    switch (FEEventMatchup::keTableType) {
    case FEEventMatchup::eMode_SingleLine:
        SetupSingleLineTable(&results);
        screen->SetTableTitle(results.macTableTitle1, 0);
        break;
    case FEEventMatchup::eMode_DoubleLine:
        SetupDoubleLineTable(&results);
        screen->SetTableTitle(results.macTableTitle1, 0);
        break;
    case FEEventMatchup::eMode_Divided:
        SetupDividedTable(&results);
        screen->SetTableTitle(results.macTableTitle1, 0);
        screen->SetTableTitle(results.macTableTitle2, 1);
        break;
    default:
        break;
    }
}

namespace {

void AddRows(FEEventMatchup *screen, GetMatchupResults *results) {
    screen->ClearData();
    unsigned i = 0;
    // The index counts null entries too, so a row keeps its place in the results: A, null, C get 0
    // and 2.
    for (const EventMatchupResult *r : results->mDataVector) {
        if (r)
            screen->AddDatum(new FEEventMatchupDatum(r->macPlace, r->macName, r->macStat,
                                                     static_cast<unsigned>(r->meRacerType), i));
        ++i;
    }
    screen->SetInitialPosition(0, -1);
}

} // namespace

void FERaceResultStateManager::SetupSingleLineTable(GetMatchupResults *results) {
    FEEventMatchup *screen = FEEventMatchup::mpInstance;
    if (!screen || !results)
        return;
    AddRows(screen, results);
    screen->SetNumSlotsVisible(static_cast<int>(results->mDataVector.size()), 0);
    screen->RefreshHeader();
}

void FERaceResultStateManager::SetupDividedTable(GetMatchupResults *results) {
    FEEventMatchup *screen = FEEventMatchup::mpInstance;
    if (!screen || !results)
        return;
    AddRows(screen, results);
    screen->RefreshHeader();
    // Each half shows four rows whatever the count.
    screen->SetNumSlotsVisible(4, 0);
    screen->SetNumSlotsVisible(4, 1);
    screen->RefreshHeader();
}

void FERaceResultStateManager::SetupDoubleLineTable(GetMatchupResults *results) {
    FEEventMatchup *screen = FEEventMatchup::mpInstance;
    if (!screen || !results)
        return;
    screen->ClearData();
    const bool firstOnLeft = LeftIsFirstOfPair();
    const char *versus = Localize::GetLocalizedString(kVersusText);
    const std::vector<EventMatchupResult *> &rows = results->mDataVector;
    int shown = 0;
    // Five results give the pairs 0-1 and 2-3 and then 4 alone, three lines in all. A null first
    // entry drops its whole pair; a null second one is shown as a missing partner.
    for (size_t i = 0; i < rows.size(); i += 2) {
        const EventMatchupResult *a = rows[i];
        const EventMatchupResult *b = i + 1 < rows.size() ? rows[i + 1] : nullptr;
        if (!a)
            continue;
        if (b) {
            const EventMatchupResult *left = firstOnLeft ? a : b;
            const EventMatchupResult *right = firstOnLeft ? b : a;
            screen->AddDatum(
                new FEDoubleLineDatum(left->mnID, right->mnID, static_cast<unsigned>(left->meRacerType),
                                      static_cast<unsigned>(right->meRacerType), left->macName, left->macStat,
                                      versus, "", right->macName, right->macStat));
        } else {
            // An odd count: the last racer has no partner.
            screen->AddDatum(new FEDoubleLineDatum(a->mnID, 0, static_cast<unsigned>(a->meRacerType), 0,
                                                   a->macName, a->macStat, versus, "", "", ""));
        }
        ++shown;
    }
    screen->SetInitialPosition(0, -1);
    // Counts the lines added, not the racers, so dropped pairs take no slot.
    screen->SetNumSlotsVisible(shown, 0);
    screen->RefreshHeader();
}
