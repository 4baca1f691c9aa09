/*
 * Shows the cinematic flasher for an intro, finish camera or replay, and ignores other scene
 * types. Split screen shows none, and neither does an online finish camera. An existing display is
 * initialised again; otherwise its package is queued, provided its data is loaded.
 */
#include "generated/Events/ENISFlasherOn.hpp"

#include "Animation/NIS.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"

namespace {
const char kPackage[] = "HUD_NISFlashers.fng";
} // namespace

void ENISFlasherOn::OnConstruct() {
    int split = 0, online = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split, -1, -1, -1);
    if (split != 0)
        return;
    gTheDALManager.GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1);
    if (online != 0 && fIsIntroFlasher == NIS::FinishCam)
        return;
    int kind;
    switch (fIsIntroFlasher) {
    case NIS::Intro:
        kind = 2;
        break;
    case NIS::FinishCam:
        kind = 3;
        break;
    case NIS::Replay:
        kind = 4;
        break;
    default:
        return;
    }
    // Stored before the display is touched. While the package is still loading, this is all that a
    // further event changes.
    FENISFlasher::mCurrentState = kind;
    if (FENISFlasher::sInstance) {
        if (!FENISFlasher::mPackageIsLoading)
            FENISFlasher::sInstance->Init();
    } else if (!FENISFlasher::mPackageIsLoading) {
        // A package not loaded (the display's bundle is reloading) cannot be
        // pushed: nothing waits for it, or no later flasher would show.
        if (!FEPackageManager::mInstance || !FEPackageManager::mInstance->FindFEPackageData(kPackage))
            return;
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackagePush(kPackage, 0);
        // Keeps later events from queueing the same package again while this push is pending.
        FENISFlasher::mPackageIsLoading = true;
    }
}
