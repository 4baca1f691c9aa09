// The front-end manager's start-up, update, start and stop as the start-up
// and the game flow call them.

#include "Frontend/FEManager.hpp"
#include "Database/FEStats.hpp"
#include "Frontend/FERenderObject.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/StateManagers/FEBootFlowStateManager.hpp"
#include "Frontend/StateManagers/FEMainStateManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/FEngRender.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingControllerScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingTips.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/feicecameras.hpp"
#include "ICE/runtime/common/ICEManager.hpp"

#include <cctype>

void FEManager::Init() {
    if (!mInstance)
        new FEManager();
    // The engine's host, then the facade with the one engine.
    if (!cFEngGameInterface::pInstance)
        new cFEngGameInterface();
    if (!cFEng::mInstance) {
        InitFEngMemoryPool();
        // The loading screens' storage, so that loading allocates no screen.
        LoadingScreen::InitLoadingScreen();
        LoadingTips::InitLoadingTipsScreen();
        LoadingControllerScreen::InitLoadingControllerScreen();
        cFEng *feng = new cFEng();
        feng->mpEngine = new FEngine();
        feng->mpEngine->pInterface = cFEngGameInterface::pInstance;
        cFEngGameInterface::pInstance->pEngine = feng->mpEngine;
        // What the engine makes on its first update is made now, at start-up.
        feng->mpEngine->Update(0, 0);
    }
    FESound::Init();
    // The front end's renderer and its render-object pools.
    if (!cFEngRender::mInstance) {
        new cFEngRender();
        bPrintf("FEngRender: %d render contexts, %d render objects and %d polys in their pools\n",
                cFEngRender::kNumContexts, bCountTotalSlots(FERenderObjectSlotPool()),
                bCountTotalSlots(FERenderPolySlotPool()));
    }
    // The statistics register in both save files before the profile's records.
    FE::Stats::FEStats::CreateInstance();
    Qiv::Memcard::MemcardManager::Init();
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

// One camera group per front-end camera, named after its moment.
void FEManager::InitICE() {
    const Attrib::Class *cls = Attrib::Database::sThis
                                   ? Attrib::Database::Get().GetClass(Attrib::Gen::feicecameras::ClassKey())
                                   : nullptr;
    ICEContext *context = TheICEContextManager.GetContextByID(eICE_FE);
    if (!cls || !context)
        return;
    for (Attrib::Key key = cls->GetFirstCollection(); key; key = cls->GetNextCollection(key)) {
        const Attrib::Gen::feicecameras camera(cls->GetCollection(key));
        char name[64] = "FEICECAM_";
        size_t n = 9;
        for (const char *p = camera.ECinematicMoment(); p && *p && n < sizeof(name) - 1; ++p)
            name[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        name[n] = 0;
        context->AddCameraGroup(ICE::StringHash(name));
    }
}

void FEManager::Update() {
    mUpdateCount += 1;
    if (cFEngJoyInput::mInstance)
        cFEngJoyInput::mInstance->HandleJoy();
    if (cFEng::mInstance)
        cFEng::mInstance->Service();
}

void FEManager::StartFE() {
    mFEStarted = true;
    Push("FEICEGradient.fng", FESTATE_ICE_GRADIENT);
    if (cFEng::mInstance && !cFEng::mInstance->IsPackagePushed("QIV_TUNQ.fng"))
        cFEng::mInstance->PushNoControlPackage("QIV_TUNQ.fng", 104, 0);
}

void FEManager::HandleScreenConstructed() {
    if (mCurState == FESTATE_ICE_GRADIENT && !GetActiveChild())
        Start();
}

void FEManager::Start() {
    DeleteChildManagers(false);
    if (mEntryPoint == FESTATE_BOOTFLOW) {
        mEntryPoint = 0;
        PushChildManager(FEBootFlowStateManager::CreateInstance(this), FESTATE_BOOTFLOW);
        return;
    }
    GotoMainMenu(mEntryPoint != 0 ? mEntryPoint : FESTATE_MAIN_MENU);
}

void FEManager::HandleChildFlowDone(int) {
    if (mCurState == FESTATE_BOOTFLOW)
        GotoMainMenu(FESTATE_MAIN_MENU);
}

void FEManager::GotoMainMenu(int entryPoint) {
    PushChildManager(FEMainStateManager::CreateMainStateManager(this, entryPoint), FESTATE_MAIN_MENU);
}

void FEManager::StopFE() {
    mFEStarted = false;
}
