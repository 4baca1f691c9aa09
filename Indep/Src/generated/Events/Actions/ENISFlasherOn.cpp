#include "generated/Events/ENISFlasherOn.hpp"

#include "Animation/NIS.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"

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
    FENISFlasher::mCurrentState = kind;
    if (FENISFlasher::sInstance) {
        if (!FENISFlasher::mPackageIsLoading)
            FENISFlasher::sInstance->Init();
    } else if (!FENISFlasher::mPackageIsLoading) {
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackagePush("HUD_NISFlashers.fng", 0);
        FENISFlasher::mPackageIsLoading = true;
    }
}
