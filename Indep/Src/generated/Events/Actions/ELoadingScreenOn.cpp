/*
 * Registers a loading request, raises the sound state that fits it, and puts up a loading screen
 * chosen from the loading type. Flag and sound come before the early return, so a request made
 * while a screen is already up still counts. The new screen is serviced at once instead of waiting
 * for the next frame.
 */
#include "generated/Events/ELoadingScreenOn.hpp"

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenSelector.hpp"
#include "Misc/GlobalLoads.hpp"
#include "generated/Events/ESetShouldDeleteHuds.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "QivXSound/SndControlState.hpp"

void ELoadingScreenOn::OnConstruct() {
    if (LoadingMonitor::mInstance)
        LoadingMonitor::mInstance->SetLoadingFlag(
            static_cast<LoadingMonitor::eLOADING_REQUESTS>(fLoadingState));
    switch (fLoadingState) {
    case LoadingMonitor::eLOADING_FE_TO_GAME:
    case LoadingMonitor::eLOADING_GAME_TO_FE:
    case LoadingMonitor::eLOADING_START_RACE:
    case LoadingMonitor::eLOADING_RACE_OVER:
    case LoadingMonitor::eLOADING_WARP:
        SetSoundControlState(true, SNDSTATE_LOADTRANSITION, "ELoadingScreenOn");
        break;
    case LoadingMonitor::eLOADING_NIS:
        SetSoundControlState(true, SNDSTATE_NISLOADING, "ELoadingScreenOn");
        break;
    case LoadingMonitor::eLOADING_MOVIE_FINISHED:
    case LoadingMonitor::eLOADING_INTERMISIONSYNC:
    case LoadingMonitor::eLOADING_DEMO_MARKETING:
        break;
    default:
        // Values from the total upwards get the mini load state, but not while the load transition
        // state is already active.
        if (fLoadingState >= LoadingMonitor::eLOADING_REQUESTS_TOTAL &&
            !IsSoundControlStateActive(SNDSTATE_LOADTRANSITION))
            SetSoundControlState(true, SNDSTATE_MINILOAD, "ELoadingScreenOn");
        break;
    }
    cFEng *feng = cFEng::mInstance;
    if (!feng || feng->IsPackagePushed(GetLoadingScreenPackageName()))
        return;
    int kind = FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(fLoadingType);
    const char *package = FELoadingScreenSelector::GetPackageForTip(kind);
    // Kind 9 leaves the done flag as it was; the other kinds start with loading not done.
    if (kind != 9)
        LoadingScreenBase::mDoneLoading = false;
    // The stored name is what ELoadingScreenOff uses to find and pop the screen, so it must match
    // the package pushed below.
    SetLoadingScreenPackageName(package);
    PopBootLoadingScreen(package);
    // The check above used the previously stored name; this one asks about the newly chosen
    // package, so it is not pushed twice.
    if (!feng->IsPackagePushed(package)) {
        ESetShouldDeleteHuds::Create(true);
        feng->PushNoControlPackage(package, 105, kind);
    }
    bSawLoadingScreen = 0;
    // Runs the queued front end work now, since the test of sLoadingScreen below relies on the
    // screen having had its chance to be built.
    feng->Service();
    FEPackageManager::Tick();
    // A package the disc lacks builds no screen; nothing would ever let the
    // load end, so it may end at once.
    if (!LoadingScreenBase::sLoadingScreen)
        LoadingScreenBase::mAllowLoadingScreenToExit = true;
}
