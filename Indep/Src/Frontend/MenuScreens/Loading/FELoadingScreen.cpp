/*
 * Registers the plain loading screen as the live one and queues messages to its package for the
 * boot-flow language choice and for widescreen. InitLoadingScreen reserves the memory once, and
 * the destructor also pops the tips package if that one is in control.
 */
#include "Frontend/MenuScreens/Loading/FELoadingScreen.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Misc/BuildRegion.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"

void *LoadingScreen::mLoadingScreenPtr = nullptr;
LoadingScreen *LoadingScreen::sLoadingScreen = nullptr;

void LoadingScreen::InitLoadingScreen() {
    if (!mLoadingScreenPtr)
        mLoadingScreenPtr = bMalloc(static_cast<int>(sizeof(LoadingScreen)), 0);
}

LoadingScreen::LoadingScreen(ScreenConstructorData *data) : LoadingScreenBase(data) {
    sLoadingScreen = this;
    cFEng *feng = cFEng::mInstance;
    if (feng && FEManager::mInstance && FEManager::mInstance->GetEntryPoint() == FESTATE_BOOTFLOW &&
        BuildRegion::ShowLanguageSelect())
        feng->QueuePackageMessage(bStringHash("INIT_SHOW"), GetPackageName(), nullptr);
    bSawLoadingScreen = 1;
    FE::Object::SetVisible(GetPackageName(), kLoadingObject);
    // Starting from 0 means that a read which stores nothing counts as not widescreen.
    int wide = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_WIDESCREEN, wide, -1, -1, -1);
    if (feng && wide)
        feng->QueuePackageMessage(bStringHash("CURRENT_GEN_WIDESCREEN"), GetPackageName(), nullptr);
}

LoadingScreen::~LoadingScreen() {
    // A newer screen may have registered itself since; its pointer must stay.
    if (sLoadingScreen == this)
        sLoadingScreen = nullptr;
    if (cFEng::mInstance && cFEng::mInstance->IsPackageInControl("Loading_Tips.fng"))
        cFEng::mInstance->QueuePackagePop(1);
}
