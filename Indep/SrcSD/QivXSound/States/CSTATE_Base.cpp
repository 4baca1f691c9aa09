/*
 * Implements the sound states, which own two singly linked lists: sound objects and the
 * controllers feeding them. Setup creates objects from flag bits, then the controllers they
 * request, through the state manager. Attach binds an entity, initializes controllers and starts
 * loading; UpdateParams then runs controllers before objects each step. Detach releases the entity
 * but keeps both lists for reuse, and Destroy deletes them. The derived states add a type record,
 * and some keep their own copy of the attachment.
 */
#include "QivXSound/States/CSTATE_Base.hpp"

#include "Nokra/bPrintf.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/SndBase.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"

#include <cstring>
#include <new>

// The type records form a chain through their base pointers; the null here ends the walk in IsA.
const CSTATE_Base::StateInfo CSTATE_Base::s_StateInfo = {0, "CSTATE_Base", nullptr,
                                                         &CSTATE_Base::CreateState};
const CSTATE_Base::StateInfo CSTATE_Main::s_StateInfo = {0x0, "CSTATE_Main", &CSTATE_Base::s_StateInfo,
                                                         &CSTATE_Main::CreateState};
const CSTATE_Base::StateInfo CSTATE_Music::s_StateInfo = {
    0x1010000, "CSTATE_Music", &CSTATE_Base::s_StateInfo, &CSTATE_Music::CreateState};
const CSTATE_Base::StateInfo CSTATE_DriveBy::s_StateInfo = {
    0x70000, "CSTATE_DriveBy", &CSTATE_Base::s_StateInfo, &CSTATE_DriveBy::CreateState};
const CSTATE_Base::StateInfo CSTATE_WorldObject::s_StateInfo = {
    0x50000, "CSTATE_WorldObject", &CSTATE_Base::s_StateInfo, &CSTATE_WorldObject::CreateState};

namespace {

// The type's name and a yes-or-no form of allocator go to the class's own operator new.
template <class T> CSTATE_Base *Make(unsigned allocator) {
    return new (T::s_StateInfo.stateName, allocator != 0) T();
}

// The index sits in bits 4 to 10 of the ID: 0x50030 shifted right by 4 is 0x5003, and its low
// seven bits give 3.
int ObjectIndex(const SndBase *o) {
    return (o->objectID >> 4) & 127;
}

void DropQueuedLoads(const SndBase *o) {
    if (!gDARUMgr)
        return;
    SndAssetQueue &q = gDARUMgr->mWaitForResolve;
    // Walks from the end so that a removal cannot make the loop skip an entry it has not yet seen.
    for (int i = q.Count() - 1; i >= 0; --i)
        if (q[i].pThis == o)
            q.RemoveAt(i);
}

void ZeroInputs(SndBase *o) {
    if (o->m_pDMixIO && o->m_pDMixIO->m_pDMixInputBlock)
        std::memset(o->m_pDMixIO->m_pDMixInputBlock, 0, 64);
}

} // namespace

// Compares records by address, and a type counts as being itself. A null argument gives false.
bool CSTATE_Base::StateInfo::IsA(const StateInfo *other) const {
    for (const StateInfo *s = this; s; s = s->baseStateInfo)
        if (s == other)
            return true;
    return false;
}

CSTATE_Base *CSTATE_Base::CreateState(unsigned allocator) {
    return Make<CSTATE_Base>(allocator);
}
CSTATE_Base *CSTATE_Main::CreateState(unsigned allocator) {
    return Make<CSTATE_Main>(allocator);
}
CSTATE_Base *CSTATE_Music::CreateState(unsigned allocator) {
    return Make<CSTATE_Music>(allocator);
}
CSTATE_Base *CSTATE_DriveBy::CreateState(unsigned allocator) {
    return Make<CSTATE_DriveBy>(allocator);
}
CSTATE_Base *CSTATE_WorldObject::CreateState(unsigned allocator) {
    return Make<CSTATE_WorldObject>(allocator);
}

CSTATE_Base::CSTATE_Base() {}

CSTATE_Base::~CSTATE_Base() {
    // The derived part is already destroyed at this point, so the base version is named outright.
    CSTATE_Base::Destroy();
}

// Keeps creation order. Walking a pointer to the link handles the empty list without a special
// case. An object has one link, so it can be in one list at a time.
void CSTATE_Base::Append(SndBase *&head, SndBase *object) {
    object->m_pNextSFX = nullptr;
    SndBase **at = &head;
    while (*at)
        at = &(*at)->m_pNextSFX;
    *at = object;
}

// Objects must come first, since the controllers to create are learned by asking them.
void CSTATE_Base::Setup(int sfxFlags) {
    m_pAttachment = nullptr;
    bIsAttached = 0;
    m_SFXFlags = sfxFlags;
    CreateSFXObjs();
    CreateSFXCtrls();
}

// Each set bit is an object index: flags of 5 ask for objects 0 and 2. The unsigned cast keeps bit
// 31 usable.
void CSTATE_Base::CreateSFXObjs() {
    for (int i = 0; i < 32; ++i)
        if (static_cast<uint32_t>(m_SFXFlags) & (1u << i))
            NewSFXObj(i);
}

void CSTATE_Base::NewSFXObj(int index) {
    // Without a manager, or when it returns nothing, the index is passed over and the state simply
    // lacks that object.
    SndBase *o = m_pStateMgr ? m_pStateMgr->CreateSFX(m_InstNum, index) : nullptr;
    if (!o)
        return;
    o->SetupSFX(this);
    ++m_NumLoadedSFXObj;
    Append(m_pHeadSFXObj, o);
}

// Controllers can request controllers in turn. The second walk reaches those too, as they are
// appended at the tail, and it ends because a repeated request returns the existing controller
// instead of adding one. Two controllers that ask for each other are therefore linked, not created
// endlessly.
void CSTATE_Base::CreateSFXCtrls() {
    m_NumLoadedSFXCTL = 0;
    // GetController is asked twice for each accepted i: its answers must not change.
    for (SndBase *o = m_pHeadSFXObj; o; o = o->m_pNextSFX)
        for (int i = 0; o->GetController(i) != -1; ++i)
            if (SFXCTL *ctl = NewSFXCtrl(o->GetController(i)))
                o->AttachController(ctl);
    // Controllers appended here are walked too.
    for (SndBase *c = m_pHeadSFXCTL; c; c = c->m_pNextSFX)
        for (int i = 0; c->GetController(i) != -1; ++i)
            if (SFXCTL *ctl = NewSFXCtrl(c->GetController(i)))
                c->AttachController(ctl);
    // Sorting relinks the list, so it waits until both walks are finished.
    SortSFXCtl();
}

SFXCTL *CSTATE_Base::HasCtrlBeenAdded(int index) {
    for (SndBase *c = m_pHeadSFXCTL; c; c = c->m_pNextSFX)
        if (c->GetTypeInfo()->Index() == index)
            return static_cast<SFXCTL *>(c);
    return nullptr;
}

// Looks for an existing controller first, so a shared one is counted once and is still found when
// the state is full. An index of -1 is turned down silently, other unusable ones with a message.
SFXCTL *CSTATE_Base::NewSFXCtrl(int index) {
    if (SFXCTL *shared = HasCtrlBeenAdded(index))
        return shared;
    if (index == -1)
        return nullptr;
    // The sort holds kMaxControllers, all with indexes below it.
    if (index < 0 || index >= kMaxControllers || m_NumLoadedSFXCTL >= kMaxControllers) {
        bPrintf("AUD: sound state %s %d (slot %d): controller %d refused: a state holds %d controllers with "
                "indexes below %d\n",
                GetStateName(), m_InstNum, m_eStateType, index, kMaxControllers, kMaxControllers);
        return nullptr;
    }
    SndBase *c = m_pStateMgr ? m_pStateMgr->CreateSFXCTL(m_InstNum, index) : nullptr;
    if (!c)
        return nullptr;
    c->SetupSFX(this);
    Append(m_pHeadSFXCTL, c);
    ++m_NumLoadedSFXCTL;
    return static_cast<SFXCTL *>(c);
}

// Bits whose controller already exists add nothing. New ones go to the end of the list, as no sort
// follows here.
void CSTATE_Base::ForceCreateSFXCtrls(int mask) {
    for (int i = 0; i < 32; ++i)
        if (static_cast<uint32_t>(mask) & (1u << i))
            NewSFXCtrl(i);
}

// Selection sort by object index: the pointers are copied out, the list is emptied, and the lowest
// remaining entry is linked on each pass. Indexes 2, 0, 1 come out as 0, 1, 2, and equal indexes
// keep their order.
void CSTATE_Base::SortSFXCtl() {
    SndBase *array[kMaxControllers] = {};
    int n = 0;
    for (SndBase *c = m_pHeadSFXCTL; c && n < kMaxControllers; c = c->m_pNextSFX)
        array[n++] = c;
    m_pHeadSFXCTL = nullptr;
    SndBase **tail = &m_pHeadSFXCTL;
    for (;;) {
        // The search starts at kMaxControllers, so an entry with an index at or above it would
        // never be picked and would drop out of the list.
        int best = -1, bound = kMaxControllers;
        for (int i = 0; i < n; ++i)
            if (array[i] && ObjectIndex(array[i]) < bound) {
                bound = ObjectIndex(array[i]);
                best = i;
            }
        if (best < 0)
            break;
        *tail = array[best];
        array[best]->m_pNextSFX = nullptr;
        tail = &array[best]->m_pNextSFX;
        array[best] = nullptr;
    }
}

// Controllers are initialized before the objects request their data. The entity is only pointed
// to; the state never deletes it.
void CSTATE_Base::Attach(void *entity) {
    m_pAttachment = entity;
    bIsAttached = 1;
    SndLog("slot %d state %d %s attached", m_eStateType, m_InstNum, GetStateName());
    for (SndBase *c = m_pHeadSFXCTL; c; c = c->m_pNextSFX)
        c->InitSFX();
    LoadData();
}

void CSTATE_Base::LoadData() {
    for (SndBase *o = m_pHeadSFXObj; o; o = o->m_pNextSFX)
        o->SetupLoadData();
}

void CSTATE_Base::UpdateParams(float dt) {
    // A pause freezes the state's own clock, but the calls below still receive the full dt. The
    // clock also runs while nothing is attached.
    if (g_QivXIsPaused()) {
        t_DeltaTime = 0.0f;
    } else {
        t_DeltaTime = dt;
        t_CurTime += dt;
    }
    if (!bIsAttached)
        return;
    // Controllers go first so that objects, which hold them through AttachController, can use this
    // step's values.
    for (SndBase *c = m_pHeadSFXCTL; c; c = c->m_pNextSFX) {
        c->UpdateParams(dt);
        c->UpdateMixerOutputs();
    }
    for (SndBase *o = m_pHeadSFXObj; o; o = o->m_pNextSFX) {
        o->UpdateParams(dt);
        o->UpdateMixerOutputs();
    }
}

void CSTATE_Base::ProcessUpdate() {
    for (SndBase *o = m_pHeadSFXObj; o; o = o->m_pNextSFX)
        o->ProcessUpdate();
}

// Also runs its cleanup when nothing is attached; only the log line depends on it. The objects and
// controllers survive for the next Attach.
bool CSTATE_Base::Detach() {
    if (bIsAttached)
        SndLog("slot %d state %d %s detached", m_eStateType, m_InstNum, GetStateName());
    m_pAttachment = nullptr;
    bIsAttached = 0;
    for (SndBase *o = m_pHeadSFXObj; o; o = o->m_pNextSFX) {
        o->Detach();
        if (o->m_pDMixIO)
            o->m_pDMixIO->TurnOffMixOutput();
        // Entries left in the queue would still refer to this object and keep IsDataLoaded false
        // for the state.
        DropQueuedLoads(o);
        ZeroInputs(o);
    }
    for (SndBase *c = m_pHeadSFXCTL; c; c = c->m_pNextSFX) {
        c->Detach();
        ZeroInputs(c);
    }
    return true;
}

// Each link is read before its owner is deleted. Clearing the heads lets the destructor call this
// again after an explicit Destroy without deleting anything twice.
void CSTATE_Base::Destroy() {
    for (SndBase *c = m_pHeadSFXCTL; c;) {
        SndBase *next = c->m_pNextSFX;
        delete c;
        c = next;
    }
    for (SndBase *o = m_pHeadSFXObj; o;) {
        SndBase *next = o->m_pNextSFX;
        delete o;
        o = next;
    }
    m_pHeadSFXCTL = m_pHeadSFXObj = nullptr;
    m_NumLoadedSFXCTL = m_NumLoadedSFXObj = 0;
}

SndBase *CSTATE_Base::GetSndBaseObject(int index) {
    for (SndBase *o = m_pHeadSFXObj; o; o = o->m_pNextSFX)
        if (ObjectIndex(o) == index)
            return o;
    return nullptr;
}

// Not every object is an effect object: the cut-scene stream's derives from
// SndBase alone.
SFX_Base *CSTATE_Base::GetSFXObject(int index) {
    // A missing object passes through as null, since dynamic_cast of a null pointer gives null.
    return dynamic_cast<SFX_Base *>(GetSndBaseObject(index));
}

SFXCTL *CSTATE_Base::GetSFXCTLObject(int index) {
    for (SndBase *c = m_pHeadSFXCTL; c; c = c->m_pNextSFX)
        if (ObjectIndex(c) == index)
            return static_cast<SFXCTL *>(c);
    return nullptr;
}

// Data counts as loaded when no queued request belongs to an object of this state; without a
// manager there is no queue to wait for.
bool CSTATE_Base::IsDataLoaded() {
    if (!gDARUMgr)
        return true;
    SndAssetQueue &q = gDARUMgr->mWaitForResolve;
    for (int i = 0; i < q.Count(); ++i)
        if (q[i].pThis && q[i].pThis->m_pStateBase == this)
            return false;
    return true;
}

// Every object is connected when the mixer makes its records: nothing is left
// to connect here.
void CSTATE_Base::SafeConnectOrphanObjects() {}

CSTATE_DriveBy::CSTATE_DriveBy() {
    m_DriveByInfo.eDriveByType = DRIVE_BY_LAMPPOST;
}

// The fields are copied before the base call, which already runs the controllers' InitSFX and the
// objects' SetupLoadData. A null info keeps the earlier values. The base still stores the caller's
// pointer itself until Detach.
void CSTATE_DriveBy::Attach(void *info) {
    if (info) {
        const stDriveByInfo &in = *static_cast<const stDriveByInfo *>(info);
        m_DriveByInfo.eDriveByType = in.eDriveByType;
        m_DriveByInfo.pQivXCar = in.pQivXCar;
        m_DriveByInfo.ClosingVelocity = in.ClosingVelocity;
        m_DriveByInfo.vLocation = in.vLocation;
        m_DriveByInfo.UniqueID = in.UniqueID;
    }
    CSTATE_Base::Attach(info);
}

void CSTATE_WorldObject::Attach(void *entity) {
    // Set before the base call so that it is in place while controllers and objects start up.
    mSndAttachment = entity;
    CSTATE_Base::Attach(entity);
}

bool CSTATE_WorldObject::Detach() {
    // Cleared first, so the objects' own Detach calls already find it null.
    mSndAttachment = nullptr;
    return CSTATE_Base::Detach();
}
