#include "Frontend/StateManagers/PostRace/SpectatorViewStateManager.hpp"

#include "generated/Events/ESpectatorCycleLeft.hpp"
#include "generated/Events/ESpectatorCycleRight.hpp"

void SpectatorViewStateManager::Start() {
    mbScreenConstructed = false;
    Push(kOverlayPackage, SPECTATORVIEW_MAIN);
}

void SpectatorViewStateManager::HandleScreenConstructed() {
    mbScreenConstructed = true;
    mTimer = Timer(kViewTime);
}

void SpectatorViewStateManager::HandleScreenTick() {
    mTimer.CountDown(RealTimeElapsed);
    if (mTimer.GetSeconds() <= 0.0f && !mbExited)
        ExitSpectator(TIMER_OVER);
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
    if (EnterExitState(reason))
        Exit(reason, true);
}

void SpectatorViewStateManager::HandleEnterComplete() {
    if (mbShouldExit && mbScreenConstructed)
        ExitSpectator(NORMAL_EXIT);
}
