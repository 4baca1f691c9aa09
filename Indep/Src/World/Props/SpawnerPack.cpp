/*
 * Keeps the loaded prop spawner packs in a linked list, makes and releases the models of their
 * spawners, and remembers by section which props were gone. Loader checks a chunk in place, links
 * it and, while a simulation exists, runs OnLoad; OnUnload later writes the section record that
 * the next OnLoad reads. Spawners and animators meet through handles found by ID, so either side
 * may come first. The exclusion and restore functions walk the same pack list and hide props or
 * make their models again.
 */
#include "World/Props/SpawnerPack.hpp"

#include <cstring>

#include "AttribSys/AttribSys.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/smackable.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sim/common/Sim.hpp"
#include "World/Props/PropModels.hpp"
#include "World/Scenery.hpp"
#include "eventsys/EventSequencer.hpp"

namespace Props {

// A prop is kept away while its mExcludeFlags shares at least one bit with this mask.
uint32_t ThePropExclusions = 0;
PropSectionQ ThePropSections;
const Attrib::Class *TheSmackableClass = nullptr;

namespace {

constexpr uint32_t kSmackableClassKey = 0xCE70D7DBu; // "smackable"

// The loaded packs, linked through their own arena-offset words.
SpawnerPack *gFirstPack = nullptr;
// Both ends are null when the list is empty. The packs lie in chunk memory, so the list owns
// nothing.
SpawnerPack *gLastPack = nullptr;

// Adds at the tail, so walks run in load order. The pack must not be linked already, since its
// links are overwritten.
void Append(SpawnerPack *pack) {
    pack->mNext.set(nullptr);
    pack->mPrev.set(gLastPack);
    if (gLastPack)
        gLastPack->mNext.set(pack);
    else
        gFirstPack = pack;
    gLastPack = pack;
}

// Compares addresses without reading through the pointer, so it can be asked about a pack that was
// refused.
bool IsLinked(const SpawnerPack *pack) {
    for (SpawnerPack *p = gFirstPack; p; p = p->GetNext())
        if (p == pack)
            return true;
    return false;
}

// The pack must be in the list. One with null links is taken for the sole member, and both ends
// become null.
void Unlink(SpawnerPack *pack) {
    SpawnerPack *next = pack->mNext.get();
    SpawnerPack *prev = pack->mPrev.get();
    if (prev)
        prev->mNext.set(next);
    else
        gFirstPack = next;
    if (next)
        next->mPrev.set(prev);
    else
        gLastPack = prev;
    pack->mNext.set(nullptr);
    pack->mPrev.set(nullptr);
}

// The callback may make or release models but must not unlink the pack being walked, whose next
// link is read after its spawners are done.
template <class F> void ForEachSpawner(F f) {
    for (SpawnerPack *p = gFirstPack; p; p = p->GetNext())
        for (int i = 0; i < p->NumSpawners; ++i)
            f(p->GetSpawner(i));
}

bool ActivelyRacing() {
    return GRaceStatus::fObj && GRaceStatus::fObj->mActivelyRacing;
}

void RestorePursuitBreakerIcons(int section) {
    if (GManager *manager = GManager::Get())
        manager->RestorePursuitBreakerIcons(section);
}

// The handle map: IDs in ascending order over a fixed pool of 64 entries.
struct HandleEntry {
    // Equals the handle's mID, so a search need not touch the handles themselves.
    uint32_t ID;
    AnimHandle *Handle;
};
// Only the first gNumHandles entries count; what lies behind them is stale.
HandleEntry gHandles[AnimHandle::kMaxHandles];
uint32_t gNumHandles = 0;

// Returns the first index whose ID is not below id, or gNumHandles when there is none. With IDs
// 10, 20, 30, asking for 20 gives 1 and asking for 25 gives 2, the place where 25 would be
// inserted.
uint32_t LowerBound(uint32_t id) {
    uint32_t lo = 0, hi = gNumHandles;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (gHandles[mid].ID < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

SpawnerPack *FirstSpawnerPack() {
    return gFirstPack;
}

// ---- section memory ----

bool PropSection::Any() const {
    for (uint32_t w : Rebuilds)
        if (w)
            return true;
    return false;
}

// The section ID and load time stay, so the record remains findable but remembers no missing prop.
void PropSection::ClearAll() {
    std::memset(Rebuilds, 0, sizeof(Rebuilds));
}

void PropSectionQ::Reset() {
    Size = 0;
    // Marks a ring that was never filled; the first Push then takes slot 0.
    Head = -1;
    Tail = 0;
    MaxSize = kMaxSize;
    for (PropSection &s : mSlots) {
        s.LastLoadTime = 0.0f;
        s.SectionID = -1;
        s.ClearAll();
    }
}

// Head is the newest record and Tail the oldest. In a full ring the new record lands in the oldest
// one's slot, so Tail steps on and Size stays.
void PropSectionQ::Push(const PropSection &record) {
    Head = Head < 0 ? 0 : Newer(Head);
    mSlots[Head] = record;
    if (Size == MaxSize)
        Tail = Newer(Tail);
    else
        ++Size;
}

// Drops the oldest record. Head stays even when the ring runs empty, because the next Push steps
// to the slot where Tail then stands.
void PropSectionQ::Pop() {
    if (Size == 0)
        return;
    Tail = Newer(Tail);
    --Size;
}

// Searches from newest to oldest. Head may be -1 in an empty ring, but then Size is 0 and no slot
// is read. The pointer is good until records are next pushed or reordered.
PropSection *PropSectionQ::Find(int id) {
    int i = Head;
    for (int n = 0; n < Size; ++n, i = Older(i))
        if (mSlots[i].SectionID == id)
            return &mSlots[i];
    return nullptr;
}

// The result is always the newest record. With A, B, C from oldest to newest, asking for A leaves
// B, C, A; an unknown ID goes through Push and may drop the oldest.
PropSection *PropSectionQ::FindOrAdd(int id) {
    PropSection *found = Find(id);
    if (found) {
        // The record becomes the newest; the records after it move back one
        // slot, so nothing else is dropped.
        const PropSection copy = *found;
        int i = static_cast<int>(found - mSlots);
        while (i != Head) {
            const int next = Newer(i);
            mSlots[i] = mSlots[next];
            i = next;
        }
        mSlots[Head] = copy;
        return &mSlots[Head];
    }
    PropSection fresh;
    fresh.LastLoadTime = 0.0f;
    fresh.SectionID = id;
    fresh.ClearAll();
    Push(fresh);
    return &mSlots[Head];
}

// ---- animation handles ----

FASTMEM_CLASS_OPERATORS(AnimHandle)

AnimHandle::AnimHandle(uint32_t id) : mAnimator(nullptr), mSpawner(nullptr), mID(id) {
    // Inserting here keeps the IDs ascending, as LowerBound needs. The caller must have made sure
    // that there is room and that the ID is not in the table, as Lock does.
    const uint32_t at = LowerBound(id);
    std::memmove(&gHandles[at + 1], &gHandles[at], (gNumHandles - at) * sizeof(HandleEntry));
    gHandles[at] = {id, this};
    ++gNumHandles;
}

AnimHandle::~AnimHandle() {
    const uint32_t at = LowerBound(mID);
    // A handle that is not the one listed under its ID removes nothing.
    if (at < gNumHandles && gHandles[at].Handle == this) {
        std::memmove(&gHandles[at], &gHandles[at + 1], (gNumHandles - at - 1) * sizeof(HandleEntry));
        --gNumHandles;
    }
}

AnimHandle *AnimHandle::Find(uint32_t id) {
    const uint32_t at = LowerBound(id);
    // The index can equal gNumHandles, so the range test has to come before the entry is read.
    return at < gNumHandles && gHandles[at].ID == id ? gHandles[at].Handle : nullptr;
}

// Finds or makes the handle of an ID and joins whichever sides are given; a null side leaves what
// is stored. ID 0 never has a handle.
AnimHandle *AnimHandle::Lock(uint32_t id, Spawner *spawner, IAnimator *animator) {
    if (id == 0)
        return nullptr;
    AnimHandle *handle = Find(id);
    // One animator moves a prop: a second one asking for it gets nothing,
    // so that the first one's release cannot leave it holding a freed handle.
    if (handle && animator && handle->mAnimator && handle->mAnimator != animator)
        return nullptr;
    if (!handle) {
        // Only a new handle needs room, so known IDs can still be locked when the table is full.
        if (gNumHandles >= kMaxHandles)
            return nullptr;
        handle = new AnimHandle(id);
        if (!handle)
            return nullptr;
    }
    if (animator)
        handle->mAnimator = animator;
    // This replaces a spawner already held without asking; BindAnim rules that case out before it
    // calls.
    if (spawner)
        handle->mSpawner = spawner;
    return handle;
}

void AnimHandle::Destroy() {
    delete this;
}

// The handle lives while either side holds it. Without a spawner it is deleted here, so the caller
// must not use it afterwards.
void AnimHandle::ReleaseAnimator() {
    mAnimator = nullptr;
    if (!mSpawner)
        Destroy();
}

// Tags are dropped silently when the prop has no spawner, model or event sequencer at the moment.
void AnimHandle::FireEventTags(const uint32_t *tags, uint32_t count) {
    if (!mSpawner || !tags || count == 0)
        return;
    Scenery *model = mSpawner->GetModel();
    EventSequencer::IEngine *engine = model ? model->GetEventSequencer() : nullptr;
    if (!engine)
        return;
    for (uint32_t i = 0; i < count; ++i)
        engine->FireEventTag(tags[i], nullptr);
}

// ---- spawners ----

SceneryOverrideInfo *Spawner::GetOverride() const {
    return GetSceneryOverrideInfo(mSceneryOverrideInfoNumber);
}

// True means that a model exists, whether new or from before. A disabled scenery group, missing
// attributes or a failed creation gives false, on which OnLoad hides the instance.
bool Spawner::CreateModel() {
    if (GetModel())
        return true;
    if (IsSceneryGroupDisabled())
        return false;
    const Attrib::Collection *attributes = FindAttributes(UCrc32(mAttributes));
    if (!attributes) {
        mSimModel.set(nullptr);
        return false;
    }
    mSimModel.set(Scenery::CreateInstance(this, attributes));
    return GetModel() != nullptr;
}

void Spawner::ReleaseModel() {
    Scenery *model = GetModel();
    // Cleared before the model is destroyed, so GetModel already gives null while DestroyInstance
    // runs.
    mSimModel.set(nullptr);
    if (model)
        Scenery::DestroyInstance(model);
}

// A prop with a handle is switched through its animator and its override record is left alone. If
// the handle has no animator yet, nothing happens.
void Spawner::ShowInstance() {
    if (AnimHandle *handle = GetAnimHandle()) {
        if (handle->mAnimator)
            handle->mAnimator->SetPropState(IAnimator::STATE_VISIBLE, true);
    } else if (SceneryOverrideInfo *info = GetOverride()) {
        info->EnableRendering();
    }
}

void Spawner::HideInstance() {
    if (AnimHandle *handle = GetAnimHandle()) {
        if (handle->mAnimator)
            handle->mAnimator->SetPropState(IAnimator::STATE_VISIBLE, false);
    } else if (SceneryOverrideInfo *info = GetOverride()) {
        info->DisableRendering();
    }
}

// Either exclude bit is enough to hide an unanimated prop. A handle without an animator counts as
// not visible.
bool Spawner::IsInstanceVisible() const {
    if (AnimHandle *handle = GetAnimHandle())
        return handle->mAnimator && handle->mAnimator->GetPropState(IAnimator::STATE_VISIBLE);
    const SceneryOverrideInfo *info = GetOverride();
    return info &&
           (info->ExcludeFlags & (SceneryOverrideInfo::kHidden | SceneryOverrideInfo::kGroupDisabled)) == 0;
}

bool Spawner::IsSceneryGroupDisabled() const {
    const SceneryOverrideInfo *info = GetOverride();
    return info && (info->ExcludeFlags & SceneryOverrideInfo::kGroupDisabled) != 0;
}

bool Spawner::IsPersistent() const {
    const Scenery *model = GetModel();
    return model && model->Persists() != 0;
}

// Copies the animator's pose into the spawner's own position and orientation. Without a pose those
// keep their last values, the requested velocities become zero and the result is false.
bool Spawner::Pose(UMath::Vector3 *linearVelocity, UMath::Vector3 *angularVelocity) {
    AnimHandle *handle = GetAnimHandle();
    UMath::Matrix4 transform;
    if (handle && handle->mAnimator &&
        handle->mAnimator->GetPropPose(&transform, linearVelocity, angularVelocity)) {
        mPosition[0] = transform.v3.x;
        mPosition[1] = transform.v3.y;
        mPosition[2] = transform.v3.z;
        UMath::Vector4 q;
        UMath::Matrix4ToQuaternion(transform, q);
        mOrientation[0] = q.x;
        mOrientation[1] = q.y;
        mOrientation[2] = q.z;
        mOrientation[3] = q.w;
        return true;
    }
    if (linearVelocity)
        *linearVelocity = UMath::Vector3(0.0f, 0.0f, 0.0f);
    if (angularVelocity)
        *angularVelocity = UMath::Vector3(0.0f, 0.0f, 0.0f);
    return false;
}

// Lock also finds a handle that SetAnimator made before this pack was loaded. If it returns null,
// the spawner goes on as an unanimated one.
void Spawner::BindAnim() {
    if (GetAnimHandle() || !(mSpawnFlags & SF_ANIMATED))
        return;
    // A handle joins one spawner: a second spawner of the same ID (damaged
    // data) stays unanimated rather than share it.
    const AnimHandle *taken = AnimHandle::Find(mUniqueID);
    if (taken && taken->mSpawner && taken->mSpawner != this)
        return;
    mAnimHandle.set(AnimHandle::Lock(mUniqueID, this, nullptr));
}

// Counterpart of ReleaseAnimator. A handle that still has an animator survives, so a spawner
// loaded later with the same ID finds it again.
void Spawner::ReleaseAnim() {
    AnimHandle *handle = GetAnimHandle();
    if (!handle)
        return;
    handle->mSpawner = nullptr;
    if (!handle->mAnimator)
        handle->Destroy();
    mAnimHandle.set(nullptr);
}

// The model and the handle keep plain pointers to this spawner, which would still point to the old
// memory after a move.
void Spawner::OnMoved() {
    if (Scenery *model = GetModel())
        model->SetSpawner(this);
    if (AnimHandle *handle = GetAnimHandle())
        handle->mSpawner = this;
}

namespace {
// The scenery info of the spawner's instance, or null.
const SceneryInfo *FindSceneryInfo(const Spawner &spawner) {
    // Goes from override record to section header, instance and info number, checking each index
    // against its table before it is used.
    const SceneryOverrideInfo *info = spawner.GetOverride();
    if (!info)
        return nullptr;
    const ScenerySectionHeader *header = GetScenerySectionHeader(info->SectionNumber);
    if (!header || info->InstanceNumber < 0 || info->InstanceNumber >= header->NumSceneryInstances)
        return nullptr;
    const SceneryInstance *instance = header->pSceneryInstance.get();
    const SceneryInfo *infos = header->pSceneryInfo.get();
    if (!instance || !infos)
        return nullptr;
    const int number = instance[info->InstanceNumber].SceneryInfoNumber;
    return number >= 0 && number < header->NumSceneryInfo ? &infos[number] : nullptr;
}
} // namespace

uint32_t Spawner::GetRenderMesh() const {
    if (const SceneryInfo *info = FindSceneryInfo(*this))
        for (uint32_t hash : info->NameHash)
            if (hash)
                return hash;
    return kDefaultRenderMesh;
}

const ModelHeirarchy *Spawner::GetRenderHeirarchy() const {
    const SceneryInfo *info = FindSceneryInfo(*this);
    return info ? info->mHeirarchy.get() : nullptr;
}

// ---- packs ----

SpawnerPack *SpawnerPack::FromChunk(bChunk *chunk, bool report) {
    // Counts the bytes left after aligning to 16, since the pack is used where it lies in the
    // chunk and is not copied.
    const int room = chunk->GetAlignedSize(16);
    SpawnerPack *pack = reinterpret_cast<SpawnerPack *>(chunk->GetAlignedData(16));
    // The order of the tests matters: the count may be read only once the header is known to fit,
    // and limiting it first keeps the size product from overflowing.
    const char *problem = nullptr;
    if (room < static_cast<int>(sizeof(SpawnerPack)))
        problem = "it is shorter than its header";
    else if (pack->NumSpawners < 0 || pack->NumSpawners > kMaxSpawners)
        problem = "its spawner count is outside 0 to 2048";
    else if (static_cast<int>(sizeof(SpawnerPack)) + pack->NumSpawners * static_cast<int>(sizeof(Spawner)) >
             room)
        problem = "it is cut short of its spawners";
    if (!problem)
        return pack;
    if (report)
        bReleasePrintf("Props: spawner pack of %d bytes refused: %s\n", chunk->GetSize(), problem);
    return nullptr;
}

// Returns 0 for a chunk of another type and 1 for one it has dealt with, even when the pack was
// refused.
int SpawnerPack::Loader(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_SMACKABLE_SPAWNER_PACK)
        return 0;
    SpawnerPack *pack = FromChunk(chunk, true);
    if (!pack)
        return 1;
    Append(pack);
    // A nonzero offset means that the chunk was only moved in memory. Its models and handles live
    // on and just need the new addresses; clearing the run-time words here would lose them.
    if (ChunkMovementOffset != 0) {
        pack->OnMoved();
        return 1;
    }
    pack->EndianSwap();
    // What the file holds in the run-time words means nothing here.
    for (int i = 0; i < pack->NumSpawners; ++i)
        pack->GetSpawner(i).ClearRunTime();
    for (int i = 0; i < pack->NumSpawners; ++i) {
        const Spawner &s = pack->GetSpawner(i);
        if (!s.GetOverride())
            bReleasePrintf("Props: spawner %d of section %d refused: override record %u is outside the "
                           "table of %d\n",
                           i, pack->ScenerySectionNumber, s.mSceneryOverrideInfoNumber,
                           NumSceneryOverrideInfos);
    }
    // Without a simulation the pack is linked but gets no models here.
    if (Sim::Exists())
        pack->OnLoad();
    return 1;
}

int SpawnerPack::Unloader(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_SMACKABLE_SPAWNER_PACK)
        return 0;
    SpawnerPack *pack = reinterpret_cast<SpawnerPack *>(chunk->GetAlignedData(16));
    // A refused pack was never linked.
    if (chunk->GetAlignedSize(16) < static_cast<int>(sizeof(SpawnerPack)) || !IsLinked(pack))
        return 1;
    // In a move the models and handles are kept; the pack is just unlinked, and Loader links it
    // again at its new place.
    if (ChunkMovementOffset == 0)
        pack->OnUnload();
    Unlink(pack);
    return 1;
}

void SpawnerPack::RegisterLoader() {
    // A function static is built on the first call, so calling this again registers nothing more.
    static bChunkLoader mLoader(BCHUNK_SMACKABLE_SPAWNER_PACK, &SpawnerPack::Loader, &SpawnerPack::Unloader);
}

void SpawnerPack::EndianSwap() {
    if (EndianSwapped == 0)
        EndianSwapped = 1;
}

void SpawnerPack::OnMoved() {
    for (int i = 0; i < NumSpawners; ++i)
        GetSpawner(i).OnMoved();
}

// Decides for each spawner whether its prop comes back. It stays hidden if the section record
// marks it as gone, if an exclusion bit matches or if no model can be made.
void SpawnerPack::OnLoad() {
    PropSection *record = ThePropSections.Find(ScenerySectionNumber);
    // An old record is forgotten and the props return, but not during active racing, when the
    // record holds however old it is.
    if (record && !ActivelyRacing() && record->LastLoadTime + kSectionMemoryTime < Sim::GetTime()) {
        record->ClearAll();
        record = nullptr;
    }
    if (!record || !record->Any())
        RestorePursuitBreakerIcons(ScenerySectionNumber);
    for (int n = 0; n < NumSpawners; ++n) {
        Spawner &s = GetSpawner(n);
        // A spawner without its override record is never made.
        if (!s.GetOverride())
            continue;
        // Must come before the hiding below, because HideInstance goes through the handle when
        // there is one.
        s.BindAnim();
        if ((record && n < kRememberedSpawners && record->Test(n)) ||
            (s.mExcludeFlags & ThePropExclusions) != 0)
            s.HideInstance();
        else if (!s.CreateModel())
            s.HideInstance();
    }
}

// Writes the record that OnLoad reads. Without a simulation nothing is remembered, but models and
// handles are still released.
void SpawnerPack::OnUnload() {
    PropSection *record = nullptr;
    if (Sim::Exists()) {
        record = ThePropSections.FindOrAdd(ScenerySectionNumber);
        record->LastLoadTime = Sim::GetTime();
    }
    for (int n = 0; n < NumSpawners; ++n) {
        Spawner &s = GetSpawner(n);
        // The bit means gone: not visible, without a persistent model and not merely switched off
        // with its group. It must be worked out before the two releases below, which take away the
        // model and handle it is read from.
        if (record && n < kRememberedSpawners)
            record->Set(n, !(s.IsInstanceVisible() || s.IsPersistent() || s.IsSceneryGroupDisabled()));
        s.ReleaseModel();
        s.ReleaseAnim();
    }
}

// ---- free functions ----

void Init() {
    TheSmackableClass =
        Attrib::Database::sThis ? Attrib::Database::Get().GetClass(kSmackableClassKey) : nullptr;
    if (!TheSmackableClass)
        bReleasePrintf("Props: the smackable attribute class is not loaded\n");
}

const Attrib::Collection *FindAttributes(UCrc32 key) {
    // By class key each time: the class may go with a reloaded vault.
    return Attrib::FindCollection(kSmackableClassKey, key.GetValue());
}

// May be called before or after the spawner's pack is loaded. Null means ID 0, a full table, a
// failed allocation or a prop that already has another animator.
AnimHandle *SetAnimator(uint32_t id, IAnimator *animator) {
    return AnimHandle::Lock(id, nullptr, animator);
}

void AddExclusions(uint32_t flags) {
    // Stops only if every given bit is set already. With mask 1 and flags 3 it goes on, and the
    // mask becomes 3.
    if ((ThePropExclusions & flags) == flags)
        return;
    ThePropExclusions |= flags;
    ForEachSpawner([flags](Spawner &s) {
        if ((s.mExcludeFlags & flags) != 0) {
            s.ReleaseModel();
            s.HideInstance();
        }
    });
}

void RemoveExclusions(uint32_t flags) {
    if ((ThePropExclusions & flags) == 0)
        return;
    // Cleared before the walk, which tests the new mask. With mask 3 and flags 1 the mask becomes
    // 2: a prop with flags 1 gets its model back, one with flags 3 stays away.
    ThePropExclusions &= ~flags;
    ForEachSpawner([flags](Spawner &s) {
        // A prop still excluded by another bit stays away.
        if ((s.mExcludeFlags & flags) != 0 && (s.mExcludeFlags & ThePropExclusions) == 0 && s.GetOverride())
            s.CreateModel();
    });
}

// Resets existing models in place and makes the missing ones. Excluded props are skipped, and
// CreateModel itself turns down those in a disabled group.
void RestoreScenery() {
    const uint32_t mask = ThePropExclusions;
    ForEachSpawner([mask](Spawner &s) {
        if ((s.mExcludeFlags & mask) != 0 || !s.GetOverride())
            return;
        if (Scenery *model = s.GetModel())
            model->RestoreScene();
        else
            s.CreateModel();
    });
}

// Works in one direction: it takes away props whose group is now disabled but does not bring back
// those whose group was enabled again.
void SyncSceneryGroupOverrides() {
    ForEachSpawner([](Spawner &s) {
        if (s.IsSceneryGroupDisabled()) {
            s.ReleaseModel();
            s.HideInstance();
        }
    });
}

// Empties the ring without wiping its slots. Find looks at no more than Size records, so the old
// contents cannot be reached.
void ResetTimers() {
    ThePropSections.Size = 0;
    ThePropSections.Head = -1;
    ThePropSections.Tail = 0;
}

// Forgets the section records but leaves current models alone; the effect shows when a section is
// next loaded.
void ResetScenery() {
    ResetTimers();
}

} // namespace Props
