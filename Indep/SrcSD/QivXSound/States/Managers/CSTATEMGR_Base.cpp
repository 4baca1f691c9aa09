/*
 * Builds, drives and tears down pools of sound states, and makes states, objects and controllers
 * by looking them up in type records. RegisterStates and RegisterSFX fill three static lists
 * shared by all managers, so they must run before a world is entered. EnterWorld then uses
 * CreateStates, which takes each new state through CreateState, Setup and the forced controllers.
 * While bIsInitialized is set, UpdateParams and ProcessUpdate pass down the state list; ExitWorld
 * clears the flag and empties the list.
 */
#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"

#include "QivXSound/SndLog.hpp"
#include "QivXSound/States/CSTATE_Collision.hpp"
#include "QivXSound/States/QivXCar.hpp"
#include "Sim/common/Sim.hpp"

#include <cstdio>
#include <cstring>
#include <initializer_list>

bPList<SndBase::TypeInfo> CSTATEMGR_Base::m_SFXClassList;
bPList<SndBase::TypeInfo> CSTATEMGR_Base::m_SFXCTRLClassList;
bPList<CSTATE_Base::StateInfo> CSTATEMGR_Base::m_STATEClassList;

namespace {

// Turns type indexes into creation masks, so the asserts tie the hex literals given to
// CreateStates to the enums: indexes 4 and 5 give 0x10 | 0x20 = 0x30. Moving an index out of its
// mask stops the build instead of silently creating other objects.
constexpr int Bits(std::initializer_list<int> indexes) {
    int m = 0;
    for (int i : indexes)
        m |= 1 << i;
    return m;
}
static_assert(Bits({SFXOBJ_SPEECH, SFXOBJ_AMBIENCE, SFXOBJ_MOVIES, SFXOBJ_COMMON, SFXOBJ_NISPROJ_STRMS,
                    SFXOBJ_FEHUD}) == 0x5F);
static_assert(Bits({SFXCTL_MASTER_VOLUME, SFXCTL_GAME_STATE, SFXCTL_GAMEFLOW}) == 0x13);
static_assert(Bits({eCARSFX_DUAL_SLIVRA, eCARSFX_TURBOS, eCARSFX_NITRO, eSFXOBJ_SPUTTER, eSFXOBJ_SKIDS_NG,
                    eCARSFX_ROADNZ, eSFXOBJ_WINDNOISE, eSFXOBJ_WINDWEATHER, eSFXOBJ_REVERB,
                    eCARSFX_PRECOLWOOSH, eSFXOBJ_DRIVETRAIN, eSFXOBJ_DAMAGE, eSFXOBJ_BODYFX}) == 0x767BC);
static_assert((0x767BC & ~Bits({eCARSFX_DUAL_SLIVRA})) + Bits({eCARSFX_SINGLE_SLIVRA}) == 0x767BA);
static_assert(Bits({SFXCTL_3DREAR}) == 0x40 && Bits({SFXCTL_TUNNEL, SFXCTL_3DCARPOS}) == 0x30);
static_assert(Bits({eCARSFX_DARU_ENGINE, eCARSFX_SKIDS}) == 0x41 &&
              Bits({eCARSFX_SINGLE_SLIVRA, eCARSFX_SKIDS}) == 0x42);

// The built flag picks the record: 1 refers to the class's own s_StateInfo, 0 to a bare record
// defined below whose createState is null, so CreateState returns null if it is chosen.
#define SND_STATE_REF_0(name) &SndStates::name
#define SND_STATE_REF_1(name) const_cast<CSTATE_Base::StateInfo *>(&name::s_StateInfo)
#define SND_STATE_REF(name, built) SND_STATE_REF_##built(name)

namespace SndStates {
#define SND_STATE_DEF_0(name, id, base) CSTATE_Base::StateInfo name = {id, #name, base, nullptr};
#define SND_STATE_DEF_1(name, id, base)
#define SND_STATE(name, id, base, built) SND_STATE_DEF_##built(name, id, base)
#include "QivXSound/SndTypeRecords.inc"
#undef SND_STATE
} // namespace SndStates

// Table order is registration order, and CreateState falls back on the first record of a slot.
CSTATE_Base::StateInfo *const kStateRecords[] = {
#define SND_STATE(name, id, base, built) SND_STATE_REF(name, built),
#include "QivXSound/SndTypeRecords.inc"
#undef SND_STATE
};
static_assert(sizeof(kStateRecords) / sizeof(kStateRecords[0]) == 7);

template <class T> void Clear(bPList<T> &list) {
    while (!list.IsEmpty())
        list.RemoveHead();
}

template <class T> T *RecordOf(bPNode *n) {
    return static_cast<T *>(n->GetObject());
}

// "Name Name ..." of a list of objects, cut to fit.
void Names(const SndBase *head, char *out, size_t size) {
    out[0] = 0;
    size_t used = 0;
    for (const SndBase *o = head; o; o = o->m_pNextSFX) {
        // snprintf returns the length it wanted, so a result that reaches the space left means the
        // text was cut. It is still terminated, and stopping here keeps used below size.
        const int n = std::snprintf(out + used, size - used, "%s%s", used ? " " : "", o->GetTypeName());
        if (n < 0 || static_cast<size_t>(n) >= size - used)
            break;
        used += static_cast<size_t>(n);
    }
}

} // namespace

// Registering appends without looking for duplicates, so registering again without this would list
// each record twice.
void CSTATEMGR_Base::ClearClassLists() {
    Clear(m_SFXClassList);
    Clear(m_SFXCTRLClassList);
    Clear(m_STATEClassList);
}

void CSTATEMGR_Base::RegisterSFX(SndBase::TypeInfo *record) {
    m_SFXClassList.AddTail(record);
}

void CSTATEMGR_Base::RegisterSFXCTL(SndBase::TypeInfo *record) {
    m_SFXCTRLClassList.AddTail(record);
}

void CSTATEMGR_Base::RegisterSTATE(CSTATE_Base::StateInfo *record) {
    m_STATEClassList.AddTail(record);
}

void RegisterStates() {
    for (CSTATE_Base::StateInfo *r : kStateRecords)
        CSTATEMGR_Base::RegisterSTATE(r);
}

void RegisterSFX() {
    for (SndBase::TypeInfo *r : g_SFXTypeRecords)
        CSTATEMGR_Base::RegisterSFX(r);
    for (SndBase::TypeInfo *r : g_SFXCTLTypeRecords)
        CSTATEMGR_Base::RegisterSFXCTL(r);
    // The computer cars' own physics controller (their slot's index 0).
    CSTATEMGR_Base::RegisterSFXCTL(&SndTypes::SFXCTL_AIPhysics);
}

SndBase *CSTATEMGR_Base::Create(bPList<SndBase::TypeInfo> &list, int stateIndex, int index) {
    // The AI-car and cop-car slots borrow the player car's types; a record
    // of the manager's own slot wins over a borrowed one, and a later own
    // record wins only when it derives from the choice.
    const int own = m_eStateType;
    const bool borrows = own == eMM_AIRACECAR || own == eMM_COPCAR;
    const SndBase::TypeInfo *choice = nullptr;
    for (bNode *n = list.GetHead(); n != list.EndOfList(); n = n->Next) {
        const SndBase::TypeInfo *r = RecordOf<SndBase::TypeInfo>(static_cast<bPNode *>(n));
        if (r->Index() != index)
            continue;
        const bool mine = r->Slot() == own;
        if (!mine && !(borrows && r->Slot() == eMM_PLAYERCAR))
            continue;
        if (!choice)
            choice = r;
        else if (mine && choice->Slot() != own)
            choice = r;
        else if (mine && r->IsA(choice))
            choice = r;
    }
    // An own record without createObject still beats a borrowed one that has it; the result is
    // then null and nothing is made for that index.
    if (!choice || !choice->createObject)
        return nullptr;
    SndBase *o = choice->createObject(choice->Allocator());
    // Packs slot, state and index: slot 1, state 2, index 6 give 0x10000 | 0x1000 | 0x60 =
    // 0x11060. The fields stay apart while the state is below 32 and the index below 128.
    if (o)
        o->objectID = own << 16 | stateIndex << 11 | index << 4;
    return o;
}

SndBase *CSTATEMGR_Base::CreateSFX(int stateIndex, int index) {
    return Create(m_SFXClassList, stateIndex, index);
}

SndBase *CSTATEMGR_Base::CreateSFXCTL(int stateIndex, int index) {
    return Create(m_SFXCTRLClassList, stateIndex, index);
}

// The slot must match. Its first record is the fallback when none has the wanted instance type,
// and among exact matches a derived record replaces its base. Returns null when no record fits or
// the chosen one cannot create.
CSTATE_Base *CSTATEMGR_Base::CreateState(int instanceType, int) {
    const CSTATE_Base::StateInfo *choice = nullptr;
    for (bNode *n = m_STATEClassList.GetHead(); n != m_STATEClassList.EndOfList(); n = n->Next) {
        const CSTATE_Base::StateInfo *r = RecordOf<CSTATE_Base::StateInfo>(static_cast<bPNode *>(n));
        if (r->Slot() != m_eStateType)
            continue;
        if (!choice)
            choice = r;
        else if (r->InstanceType() == instanceType && choice->InstanceType() != instanceType)
            choice = r;
        else if (r->InstanceType() == instanceType && r->IsA(choice))
            choice = r;
    }
    if (!choice || !choice->createState)
        return nullptr;
    CSTATE_Base *s = choice->createState(choice->Allocator());
    if (!s)
        return nullptr;
    // The number is the count before this state joins, so a new pool is numbered 0, 1, 2 in list
    // order; ExitWorld resets the count.
    s->m_InstNum = m_CurNumStates;
    s->m_eStateType = m_eStateType;
    s->m_StateInstType = instanceType;
    s->m_pStateMgr = this;
    s->m_pNextState = nullptr;
    // Walks the links themselves, so an empty list needs no special case: at ends on the head
    // pointer or on the last state's null m_pNextState.
    CSTATE_Base **at = &m_pHeadStateObj;
    CSTATE_Base *last = nullptr;
    while (*at) {
        last = *at;
        at = &(*at)->m_pNextState;
    }
    *at = s;
    s->m_pPreviousState = last;
    ++m_CurNumStates;
    return s;
}

// A state that cannot be created is skipped, so the pool may end up smaller than count.
void CSTATEMGR_Base::CreateStates(int count, int flags, int forcedControllers) {
    for (int i = 0; i < count; ++i) {
        CSTATE_Base *s = CreateState(0, 0);
        if (!s)
            continue;
        s->Setup(flags);
        if (forcedControllers)
            s->ForceCreateSFXCtrls(forcedControllers);
    }
}

void CSTATEMGR_Base::LogEnter(const char *what) {
    if (!gLogSound)
        return;
    SndLog("slot %d %s: %d states", static_cast<int>(m_eStateType), what, m_CurNumStates);
    for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState) {
        char objects[256], controllers[256];
        Names(s->m_pHeadSFXObj, objects, sizeof(objects));
        Names(s->m_pHeadSFXCTL, controllers, sizeof(controllers));
        SndLog("slot %d state %d %s: objects [%s] controllers [%s]", static_cast<int>(m_eStateType),
               s->m_InstNum, s->GetStateName(), objects, controllers);
    }
}

// Opens the gate for the per-frame updates. The derived managers call it after creating their
// states, so the updates start on a complete pool.
void CSTATEMGR_Base::EnterWorld(eSndGameMode) {
    bIsInitialized = 1;
}

// Takes the first unattached state in list order, whatever the entity; null means the whole pool
// is in use, and the caller must cope with that.
CSTATE_Base *CSTATEMGR_Base::GetFreeState(void *) {
    for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState)
        if (!s->IsAttached())
            return s;
    return nullptr;
}

void CSTATEMGR_Base::UpdateParams(float dt) {
    if (!bIsInitialized)
        return;
    // A pause freezes the manager's own clock, but the states below still receive the real dt.
    if (g_QivXIsPaused()) {
        m_DeltaTime = 0.0f;
    } else {
        m_DeltaTime = dt;
        m_CurTime += dt;
    }
    for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState)
        s->UpdateParams(dt);
}

void CSTATEMGR_Base::ProcessUpdate() {
    if (!bIsInitialized)
        return;
    for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState)
        s->ProcessUpdate();
}

void CSTATEMGR_Base::ExitWorld() {
    const bool entered = bIsInitialized != 0 || m_pHeadStateObj;
    // Cleared before the deletions, so an update they set off returns at once from this manager.
    bIsInitialized = 0;
    m_CurNumStates = 0;
    int deleted = 0;
    for (CSTATE_Base *s = m_pHeadStateObj; s;) {
        CSTATE_Base *next = s->m_pNextState;
        s->Detach();
        // Off the list before it goes: its objects' unloads run sound updates
        // that look the manager's states up (a car half destroyed otherwise).
        m_pHeadStateObj = next;
        delete s;
        ++deleted;
        s = next;
    }
    m_pHeadStateObj = nullptr;
    if (entered)
        SndLog("slot %d leaves the world: %d states deleted", static_cast<int>(m_eStateType), deleted);
}

// An empty pool counts as loaded.
bool CSTATEMGR_Base::IsDataLoaded() {
    for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState)
        if (!s->IsDataLoaded())
            return false;
    return true;
}

CSTATE_Base *CSTATEMGR_Base::GetStateObj(int index) {
    for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState)
        if (s->m_InstNum == index)
            return s;
    return nullptr;
}

// Compares the pointer without asking whether the state is attached, so a null entity finds the
// first state that has no attachment.
CSTATE_Base *CSTATEMGR_Base::GetStateObj(void *entity) {
    for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState)
        if (s->m_pAttachment == entity)
            return s;
    return nullptr;
}

void CSTATEMGR_Base::SafeConnectOrphanObjects() {
    for (CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState)
        s->SafeConnectOrphanObjects();
}

int CSTATEMGR_Base::GetAttachedStateCount() const {
    int n = 0;
    for (const CSTATE_Base *s = m_pHeadStateObj; s; s = s->m_pNextState)
        n += s->IsAttached() ? 1 : 0;
    return n;
}

void CSTATEMGR_Main::EnterWorld(eSndGameMode mode) {
    // Speech, ambience, movies, common one-shots, cut-scene streams, FE/HUD;
    // the master-volume, game-state and game-flow controllers.
    CreateStates(1, 0x5F, 0x13);
    CSTATEMGR_Base::EnterWorld(mode);
    LogEnter("enters the world");
    // There is no entity to wait for, so the state is attached at once with null.
    if (m_pHeadStateObj)
        m_pHeadStateObj->Attach(nullptr);
}

void CSTATEMGR_Music::EnterWorld(eSndGameMode mode) {
    // One music object and controller drive the one music library: a pool
    // left from an earlier world (the in-game unload keeps it) goes first.
    if (bIsInitialized || m_pHeadStateObj)
        ExitWorld();
    CreateStates(1, 0x1, 0);
    if (m_pHeadStateObj)
        m_pHeadStateObj->Attach(nullptr);
    CSTATEMGR_Base::EnterWorld(mode);
    LogEnter("enters the world");
}

void CSTATEMGR_PlayerCar::EnterWorld(eSndGameMode mode) {
    // Two players each get the single granular engine in place of the dual.
    const int users = Sim::GetNumUsers();
    // One state per player: a single player gets 0x767BC, two get 0x767BA each. The forced mask
    // 0x40 is bit 6, the SFXCTL_3DREAR controller.
    CreateStates(users, users >= 2 ? 0x767BA : 0x767BC, 0x40);
    CSTATEMGR_Base::EnterWorld(mode);
    LogEnter("enters the world");
}
