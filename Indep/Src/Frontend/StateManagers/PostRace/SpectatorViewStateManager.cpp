/*
 * Keeps the spectator overlay up for a limited time and feeds it while the race runs behind it.
 * Each tick counts the timer down, then refreshes the clock and leaderboard. Timeout and accept
 * both go through ExitSpectator with their own reason, while the triggers only post cycle events
 * and leave the view change to whoever handles them.
 */
#include "Frontend/StateManagers/PostRace/SpectatorViewStateManager.hpp"

#include "Frontend/MenuScreens/Ingame/FESpectatorOverlay.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "generated/Events/ESpectatorCycleLeft.hpp"
#include "generated/Events/ESpectatorCycleRight.hpp"

void SpectatorViewStateManager::Start() {
    // The base Start is not called here, so the flag is cleared by hand; HandleEnterComplete
    // relies on it.
    mbScreenConstructed = false;
    Push(kOverlayPackage, SPECTATORVIEW_MAIN);
}

void SpectatorViewStateManager::HandleScreenConstructed() {
    mbScreenConstructed = true;
    mTimer = Timer(kViewTime);
    FESpectatorOverlay *overlay = FESpectatorOverlay::sInstance;
    if (GetCurState() != SPECTATORVIEW_MAIN || !overlay)
        return;
    overlay->ShowTimer(true);
    char text[32];
    mTimer.PrintToString(text, sizeof text, 0);
    overlay->SetTimerDisplay(text);
}

void SpectatorViewStateManager::UpdateLeaderboard() {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    if (player && FESpectatorOverlay::sInstance)
        FESpectatorOverlay::sInstance->UpdateLeaderboard(player);
}

void SpectatorViewStateManager::HandleScreenTick() {
    mTimer.CountDown(RealTimeElapsed);
    char text[32];
    mTimer.PrintToString(text, sizeof text, 0);
    if (mTimer.GetSeconds() <= 0.0f && !mbExited)
        ExitSpectator(TIMER_OVER);
    FESpectatorOverlay *overlay = FESpectatorOverlay::sInstance;
    if (GetCurState() == SPECTATORVIEW_MAIN && overlay) {
        overlay->SetTimerDisplay(text);
        UpdateLeaderboard();
    }
}

void SpectatorViewStateManager::HandlePadAccept() {
    if (GetCurState() == SPECTATORVIEW_MAIN)
        ExitSpectator(USER_CANCEL);
}

void SpectatorViewStateManager::HandleLTrigger() {
    if (GetCurState() == SPECTATORVIEW_MAIN)
        ESpectatorCycleLeft::Create();
}

void SpectatorViewStateManager::HandleRTrigger() {
    if (GetCurState() == SPECTATORVIEW_MAIN)
        ESpectatorCycleRight::Create();
}

void SpectatorViewStateManager::ExitSpectator(int reason) {
    // EnterExitState decides whether the exit may happen now; Exit runs only when it agrees.
    if (EnterExitState(reason))
        Exit(reason, true);
}

void SpectatorViewStateManager::HandleEnterComplete() {
    // Picks up an exit that was asked for too early. It always reports NORMAL_EXIT, not the reason
    // first given.
    if (mbShouldExit && mbScreenConstructed)
        ExitSpectator(NORMAL_EXIT);
}
