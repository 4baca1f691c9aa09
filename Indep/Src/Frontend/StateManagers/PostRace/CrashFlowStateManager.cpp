/*
 * Runs the crash overlay from push to exit: accept or a kept request goes through ExitCrashMode,
 * and the flow's end posts the outro message to the gameplay port.
 */
#include "Frontend/StateManagers/PostRace/CrashFlowStateManager.hpp"

#include "Generated/Messages/MFlowReadyForOutro.hpp"

namespace {
constexpr unsigned int kGameplayPort = 0x20D60DBFu;
} // namespace

void CrashFlowStateManager::Start() {
    mbScreenConstructed = false;
    Push(kOverlayPackage, CRASHFLOWSTATE_OVERLAY);
}

void CrashFlowStateManager::HandlePadAccept() {
    if (GetCurState() == CRASHFLOWSTATE_OVERLAY)
        ExitCrashMode(USER_CANCEL);
}

void CrashFlowStateManager::ExitCrashMode(int reason) {
    if (EnterExitState(reason))
        Exit(reason, true);
}

void CrashFlowStateManager::HandleEnterComplete() {
    // An exit refused while the overlay was still being built is taken up here, as NORMAL_EXIT.
    if (mbShouldExit && mbScreenConstructed)
        ExitCrashMode(NORMAL_EXIT);
}

void CrashFlowStateManager::HandleFlowDone() {
    const int exitPoint = GetExitPoint();
    if (exitPoint >= TIMER_OVER && exitPoint <= NORMAL_EXIT)
        MFlowReadyForOutro().Post(EventSys::Hash32(kGameplayPort));
}
