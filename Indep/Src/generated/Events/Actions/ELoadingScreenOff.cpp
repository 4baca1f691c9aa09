/*
 * Ends one loading request: clears its flag in the loading monitor, switches off the sound state
 * that belongs to it, and pops the loading screen if nothing else is loading.
 */
#include "generated/Events/ELoadingScreenOff.hpp"

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "QivXSound/SndControlState.hpp"

void ELoadingScreenOff::OnConstruct() {
    LoadingMonitor *monitor = LoadingMonitor::mInstance;
    if (monitor)
        monitor->UnsetLoadingFlag(static_cast<LoadingMonitor::eLOADING_REQUESTS>(fLoadingState));
    switch (fLoadingState) {
    case LoadingMonitor::eLOADING_FE_TO_GAME:
    case LoadingMonitor::eLOADING_GAME_TO_FE:
    case LoadingMonitor::eLOADING_START_RACE:
    case LoadingMonitor::eLOADING_RACE_OVER:
    case LoadingMonitor::eLOADING_WARP:
        SetSoundControlState(false, SNDSTATE_LOADTRANSITION, "ELoadingScreenOff");
        break;
    case LoadingMonitor::eLOADING_NIS:
        SetSoundControlState(false, SNDSTATE_NISLOADING, "ELoadingScreenOff");
        break;
    // A full reset has no single matching sound state, so each one a loading event can raise is
    // tested and switched off if active.
    case LoadingMonitor::eLOADING_RESET_ALL: {
        static const eSNDCTLSTATE kStates[] = {SNDSTATE_LOADTRANSITION, SNDSTATE_MINILOAD,
                                               SNDSTATE_NISLOADING};
        for (eSNDCTLSTATE s : kStates)
            if (IsSoundControlStateActive(s))
                SetSoundControlState(false, s, "ELoadingScreenOff::eLOADING_RESET_ALL");
        break;
    }
    default:
        break;
    }
    cFEng *feng = cFEng::mInstance;
    // Tested after the flag was cleared, so a request still pending keeps the screen up. Without a
    // monitor nothing can hold it, and a pushed screen is popped.
    if ((!monitor || !monitor->IsLoading()) && feng && feng->IsPackagePushed(GetLoadingScreenPackageName()))
        feng->PopNoControlPackage(GetLoadingScreenPackageName());
}
