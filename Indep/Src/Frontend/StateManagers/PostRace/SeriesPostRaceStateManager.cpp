/*
 * Shows the standings between two heats and leaves for the next one. Offline, pad accept is the
 * way on; online, the continue button is hidden and accept ignored, so the countdown or an exit
 * message ends the screen. All of these call ExitPostRace with the same target. The message
 * handler is registered for the object's whole life, not just while the list is up.
 */
#include "Frontend/StateManagers/PostRace/SeriesPostRaceStateManager.hpp"

#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Ingame/PlayerList.hpp"
#include "Generated/Messages/MNotifyExitHeat.hpp"

namespace {
constexpr const char *kFrontendPort = "Frontend";
} // namespace

SeriesPostRaceStateManager::SeriesPostRaceStateManager(FEStateManager *parent)
    : FEPostRaceStateManager(parent) {
    mMExitHeatHandler = Zodeze::Handler::MemberHandler<MNotifyExitHeat, SeriesPostRaceStateManager,
                                                       SeriesPostRaceStateManager>(
                            this, &SeriesPostRaceStateManager::MessageExitHeat)
                            ._AddToPort(EventSys::Hash32(kFrontendPort));
}

SeriesPostRaceStateManager::~SeriesPostRaceStateManager() {
    // The handler holds a pointer to this object, so it must go before the object does; an empty
    // handle means there is nothing to destroy.
    if (mMExitHeatHandler != Zodeze::HHANDLER{})
        Zodeze::Handler::Destroy(mMExitHeatHandler);
}

void SeriesPostRaceStateManager::MessageExitHeat(const MNotifyExitHeat &) {
    ExitPostRace(POSTRACESTATE_EXIT_TO_HEAT);
}

void SeriesPostRaceStateManager::Start() {
    FEPostRaceStateManager::Start();
    Push(kpacPlayerListScreenName, POSTRACESTATE_REWARDS);
}

void SeriesPostRaceStateManager::HandleScreenConstructed() {
    PlayerList *list = PlayerList::mpInstance;
    if (mCurState != POSTRACESTATE_REWARDS || !list)
        return;
    mbScreenConstructed = true;
    SetupPlayerList(PLAYERLIST_INTERIM);
    list->ShowTimer(false);
    if (!mbIsOnlineRace)
        return;
    list->SetButtonVisiblity(PlayerList::ePlayerListButton_Continue, false);
    // The countdown starts when the list is built, not in Start, so loading time does not eat into
    // it.
    mTimer = Timer(kOnlineTime);
    list->SetTimerTitle(kTimerTitle);
    list->ShowTimer(true);
    char text[32];
    mTimer.PrintToString(text, sizeof text, 0);
    list->SetTimerDisplay(text);
}

void SeriesPostRaceStateManager::HandleScreenTick() {
    mTimer.CountDown(RealTimeElapsed);
    char text[32];
    mTimer.PrintToString(text, sizeof text, 0);
    // The timer runs offline too, but its end counts only online, and mbExited stops later ticks
    // from asking again.
    if (mTimer.GetSeconds() <= 0.0f && !mbExited && mbIsOnlineRace)
        ExitPostRace(POSTRACESTATE_EXIT_TO_HEAT);
    if (mCurState == POSTRACESTATE_REWARDS && PlayerList::mpInstance)
        PlayerList::mpInstance->SetTimerDisplay(text);
}

void SeriesPostRaceStateManager::HandlePadAccept() {
    if (mCurState == POSTRACESTATE_REWARDS && !mbIsOnlineRace)
        ExitPostRace(POSTRACESTATE_EXIT_TO_HEAT);
}

void SeriesPostRaceStateManager::SwitchPlayer() {
    if (mCurState != POSTRACESTATE_REWARDS)
        return;
    FESound::PlayId(13);
    // With nobody else to show, the next ID equals the current one and the rewards are left as
    // they are.
    const int next = GetNextPlayerID(mnSelectedPlayer);
    if (next != mnSelectedPlayer) {
        mnSelectedPlayer = next;
        SetupRewards(next);
    }
}
