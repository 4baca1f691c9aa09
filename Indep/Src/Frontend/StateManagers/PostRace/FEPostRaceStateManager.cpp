#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"

#include "Camera/CameraAI.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEManagerTables.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/PostRace/FERaceResultStateManager.hpp"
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

constexpr unsigned int kGameplayPort = 0x20D60DBFu;
constexpr const char *kCameraPort = "CameraMessagePort";
// The escape reason the career reads as "left the event".
constexpr int kEscapedFromEvent = 2;

int Value(int id, int i1 = -1) {
    int v = 0;
    return gTheDALManager.GetInt(id, v, i1, -1, -1) ? v : 0;
}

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

void FEPostRaceStateManager::ExitPostRace(int exitState) {
    if (!mbScreenConstructed) {
        mbShouldExit = true;
        return;
    }
    if (mbExited)
        return;
    ChangeState(exitState);
    Exit(true);
    mbExited = true;
}

void FEPostRaceStateManager::HandleEnterComplete() {
    if (mbShouldExit && mbScreenConstructed)
        ExitPostRace(POSTRACESTATE_EXIT_TO_HUB);
}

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
    case POSTRACESTATE_EXIT_TO_HEAT:
        // No loading screen after the third heat.
        if (Value(INT_EVENT_CURRENT_HEAT) + 1 != 3)
            ELoadingScreenOn::Create(LoadingMonitor::eLOADING_RACE_OVER,
                                     LS_LOADING_QUICK_LOAD);
        MNotifyExitHeat().Post(EventSys::Hash32(kGameplayPort));
        break;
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

int FEPostRaceStateManager::GetNextPlayerID(int player) {
    if (Value(INT_EVENT_IS_SPLITSCREEN) == 0)
        return 0;
    return player == 0 ? 1 : 0;
}

FEStateManager *SimplePostRaceFactory::CreatePostRaceFlow(FEPostRaceStateManager::eFEPostRaceType type,
                                                          FEStateManager *parent) {
    switch (type) {
    case FEPostRaceStateManager::MatchupFlow:
        return FERaceResultStateManager::CreateInstance(parent);
    default:
        // The single, series, split-screen and practice flows are not built:
        // their kinds get no flow, as the online, spectator and demo kinds.
        return nullptr;
    }
}
