#include "QivXSound/Dynamic_Mixer/GameDMixImp.hpp"

#include "QivXSound/Dynamic_Mixer/DMixIO.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMap.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMaster.hpp"
#include "QivXSound/Dynamic_Mixer/SnapshotMixer.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndBase.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"

#include <cstdio>
#include <new>

namespace Tarvel {

IDynamicMixer::~IDynamicMixer() {
    delete mMixMaster;
    mMixMaster = nullptr;
    if (mpSnapshot) {
        mpSnapshot->DestroySnapshots();
        MixerMemBase::Free(mpSnapshot);
        mpSnapshot = nullptr;
    }
}

void IDynamicMixer::CreateMixer(MAP_CREATE_PARAMS &params) {
    mCreateParams = params;
    MixerMemBase::pAllocator = params.MixerAllocator;
    delete mMixMaster;
    mMixMaster = new ("JyxMixMaster") JyxMixMaster();
    if (mMixMaster)
        mMixMaster->mNumStates = params.NumMixStates;
    if (!mpSnapshot)
        if (void *p = MixerMemBase::Alloc(sizeof(SnapshotMixer), "SnapshotMixer"))
            mpSnapshot = ::new (p) SnapshotMixer();
    if (mpSnapshot)
        mpSnapshot->Construct();
}

void IDynamicMixer::InitMap(int *mapImage) {
    if (!mMixMaster)
        return;
    mMixMaster->CreateMainMainMap(mapImage, nullptr);
    mMixMaster->AssignSFXCallbacks(this);
    mMixMaster->InitMixMap();
    if (mpSnapshot)
        mpSnapshot->AttachToMixMap(mMixMaster->m_pMainMixMap);
}

void IDynamicMixer::ProcessMixMap(float dt) {
    if (mpSnapshot)
        mpSnapshot->Update(dt);
    if (mMixMaster) {
        mMixMaster->ProcessMixMap(dt, miCamState);
        ++mFramesProcessed;
    }
}

void IDynamicMixer::DestroyMap() {
    if (mMixMaster)
        mMixMaster->DestroyMainMainMap();
    if (mpSnapshot)
        mpSnapshot->DestroySnapshots();
}

int IDynamicMixer::InitSnapshots(void *data) {
    if (!mpSnapshot || !mpSnapshot->InitSnapshots(data))
        return 0;
    if (mMixMaster)
        mpSnapshot->AttachToMixMap(mMixMaster->m_pMainMixMap);
    return 1;
}

void IDynamicMixer::SetSnapshot(int snapshot, bool on) {
    if (mpSnapshot)
        mpSnapshot->SetSnapshot(snapshot, on);
}

void IDynamicMixer::SetSnapshotTimed(int snapshot, float seconds) {
    if (mpSnapshot)
        mpSnapshot->SetSnapshotTimed(snapshot, seconds);
}

DMixIO *IDynamicMixer::GetDMixIO(int state, int copy, int object, int) {
    JyxMixMap *map = mMixMaster ? mMixMaster->m_pMainMixMap : nullptr;
    if (!map)
        return nullptr;
    const uint32_t want = static_cast<uint32_t>(state & 0xFF) << 16 |
                          static_cast<uint32_t>(copy & 0x1F) << 11 |
                          static_cast<uint32_t>(object & 0x7F) << 4;
    for (int k = 0; k < map->AssignedDMixIO(); ++k)
        if (DMixIO *io = map->GetDMixIO(k); io && (io->GetDMixID() & 0x00FFFFF0u) == want)
            return io;
    return nullptr;
}

} // namespace Tarvel

int GameDMixImp::ConnectDMixIO(Tarvel::DMixIO *io) {
    if (io && g_pQivXSound)
        if (SndBase *o = g_pQivXSound->GetSndBase_Object(io->GetDMixID()))
            o->SetDMixIOPtr(io);
    return 1;
}

void GameDMixImp::DisconnectDMixIO(Tarvel::DMixIO *io) {
    if (!io || !g_pQivXSound)
        return;
    if (SndBase *o = g_pQivXSound->GetSndBase_Object(io->GetDMixID()); o && o->m_pDMixIO == io)
        o->SetDMixIOPtr(nullptr);
}

int GameDMixImp::GetStateCount(int state) {
    const CSTATEMGR_Base *m = state >= 0 && state < eMM_MAX_MAIN_MIXSTATES
                                  ? QivXSound::GetStateMgr(static_cast<eMAINMAPSTATES>(state))
                                  : nullptr;
    return m ? m->m_CurNumStates : 0;
}

int GameDMixImp::DMixPrintf(const char *, ...) {
    return 0;
}

void GameDMixImp::LogMap(const char *name) {
    JyxMixMap *map = mMixMaster && mMixMaster->m_bMapReady ? mMixMaster->m_pMainMixMap : nullptr;
    if (!gLogSound || !map)
        return;
    char copies[128] = {};
    size_t at = 0;
    for (int s = 0; s < map->mNumStates && at + 8 < sizeof(copies); ++s)
        at += static_cast<size_t>(
            std::snprintf(copies + at, sizeof(copies) - at, "%s%d", s ? " " : "", map->GetCopies(s)));
    SndLog("mix map %s loaded: %d states, copies [%s]; %d mix controls, %d 3D controls, %d event controls, "
           "%d sub "
           "and %d master channels; %d objects connected",
           name, map->mNumStates, copies, map->m_nAssignedMixCtlProc, map->m_nAssigned3DProc,
           map->m_nAssignedEvtProc, map->m_nAssignedSubProc, map->m_nAssignedMasterProc,
           map->AssignedDMixIO());
}
