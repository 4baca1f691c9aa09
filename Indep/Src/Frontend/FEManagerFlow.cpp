// The front-end manager's start-up, update, start and stop as the start-up
// and the game flow call them.

#include "Frontend/FEManager.hpp"
#include "Frontend/FERenderObject.hpp"
#include "Frontend/FEngRender.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"

void FEManager::Init() {
    if (!mInstance)
        new FEManager();
    // The front end's renderer and its render-object pools.
    if (!cFEngRender::mInstance) {
        new cFEngRender();
        bPrintf("FEngRender: %d render contexts, %d render objects and %d polys in their pools\n",
                cFEngRender::kNumContexts, bCountTotalSlots(FERenderObjectSlotPool()),
                bCountTotalSlots(FERenderPolySlotPool()));
    }
    mInstance->SetGarageType(GARAGETYPE_MAIN_FE);
}

const char *FEManager::GetGaragePrefixFromType(eGarageType type) {
    switch (type) {
    case GARAGETYPE_MAIN_FE:
        return "QRACE";
    case GARAGETYPE_CAREER_SAFEHOUSE:
        return "CAREER";
    case GARAGETYPE_CUSTOMIZATION_SHOP:
    case GARAGETYPE_CUSTOMIZATION_SHOP_BACKROOM:
        return "CSHOP";
    case GARAGETYPE_CAR_LOT:
        return "CARLOT";
    default:
        return "";
    }
}

// The cinematic camera shots of the front end are not there yet.
void FEManager::InitICE() {}

void FEManager::Update() {
    mUpdateCount += 1;
    // No loading-screen package is drawn yet, so none keeps a finished load
    // waiting: the screen may go as soon as loading is done.
    LoadingScreenBase::mAllowLoadingScreenToExit = LoadingScreenBase::mDoneLoading;
}

void FEManager::StartFE() {
    mFEStarted = true;
}

void FEManager::StopFE() {
    mFEStarted = false;
}
