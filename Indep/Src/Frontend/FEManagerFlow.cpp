// The front-end manager's start-up, update, start and stop as the start-up
// and the game flow call them.

#include "Frontend/FEManager.hpp"
#include "Database/FEStats.hpp"
#include "Frontend/FERenderObject.hpp"
#include "Frontend/FEngRender.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/feicecameras.hpp"
#include "ICE/runtime/common/ICEManager.hpp"

#include <cctype>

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
