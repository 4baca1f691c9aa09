/*
 * Runs the particle effects: it lends clouds from a fixed pool, creates and destroys effects under
 * limits on effects and emitters, and starts world effects from loaded libraries. Chunks enter
 * through Loader, which files their libraries in mLibs, sorted by key, and strings their triggers
 * on one list. Update moves the clouds, starts or stops library effects by distance and trigger,
 * then sorts and updates the effects; Render draws the clouds, not the effects. A library reaches
 * its running effect through mGroup, which a deletion callback clears, so an empty mGroup means
 * the library may start again.
 */
#include "Render/EmitterSystem.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Camera/Camera.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/AcidForceField.hpp"
#include "Render/Sparks.hpp"
#include "Lumivex/eModel.hpp"
#include "Render/Flares.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"

EmitterSystem TheEmitterSystem;
int IsInNIS = 0;
int CarGuysCamera = 0;
uint32_t EmitterTriggerSeed = 0x3BC00u;

namespace {

struct SetGlobal {
    // Defined after TheEmitterSystem in the same source file, so the system is already constructed
    // when the pointer to it is set.
    SetGlobal() { gEmitterSystem = &TheEmitterSystem; }
} sSetGlobal;

const Attrib::Key kEmitterGroupClass = 0xABA86E60u;
const Attrib::Key kDefaultCollection = 0xEEC2271Au;

const Attrib::Key &EmittersKey() {
    static const Attrib::Key k = Attrib::StringToKey("Emitters");
    return k;
}
const Attrib::Key &FarClipKey() {
    static const Attrib::Key k = Attrib::StringToKey("FarClip");
    return k;
}

// Gives 0 when the group is null or has no FarClip, which callers then treat as a very short range
// and not as an error.
float FarClipOf(const Attrib::Collection *group) {
    const void *p = group ? group->GetData(FarClipKey(), 0) : nullptr;
    float v = 0.0f;
    if (p)
        std::memcpy(&v, p, sizeof(v));
    return v;
}

bVector3 TranslationOf(const bMatrix4 &m) {
    return bVector3(m.v3.x, m.v3.y, m.v3.z);
}

void Refuse(const char *what, int section, const char *problem) {
    bReleasePrintf("Particles: %s of section %d refused: %s\n", what, section, problem);
}

bChunkLoader sPackLoader(BCHUNK_EMITTER_PACK, EmitterSystem::Loader, EmitterSystem::Unloader);
bChunkLoader sLibLoader(BCHUNK_EMITTER_LIBRARY, EmitterSystem::Loader, EmitterSystem::Unloader);

} // namespace

EmitterSystem::EmitterSystem() {
    Init();
}

EmitterSystem::~EmitterSystem() {
    // The global instance skips the cleanup and leaves its wrappers and models to the end of the
    // process; other instances own theirs and delete them here.
    if (this == &TheEmitterSystem)
        return;
    for (int i = 0; i < mNumEmitterData; ++i)
        delete mEmitterDataMap[i].Wrapper;
    for (eModel *m : mModelList)
        if (m) {
            m->UnInit();
            delete m;
        }
}

void EmitterSystem::Init() {
    // This is also the limit on loaded libraries: LoadLibraries compares against the capacity and
    // refuses a pack that would make the vector grow.
    mLibs.reserve(400);
    ClearXenonEmitters();
    mInUseClouds = mInUseLinkedClouds = mInUseGeometryClouds = mAvailableClouds = nullptr;
    // Runs backwards so that the free list ends up in array order with mClouds[0] at its head.
    for (int i = kNumClouds - 1; i >= 0; --i) {
        mClouds[i].mPrev = nullptr;
        mClouds[i].mNext = mAvailableClouds;
        if (mAvailableClouds)
            mAvailableClouds->mPrev = &mClouds[i];
        mAvailableClouds = &mClouds[i];
    }
}

// ---- clouds ----

namespace {

// The head moves only if it really is this cloud, so a cloud without links that is not on the list
// leaves the list untouched. Clearing both links at the end readies it for PushFront on another
// list.
void Unlist(AcidParticleCloud **list, AcidParticleCloud *c) {
    if (c->mPrev)
        c->mPrev->mNext = c->mNext;
    else if (*list == c)
        *list = c->mNext;
    if (c->mNext)
        c->mNext->mPrev = c->mPrev;
    c->mNext = c->mPrev = nullptr;
}
void PushFront(AcidParticleCloud **list, AcidParticleCloud *c) {
    c->mPrev = nullptr;
    c->mNext = *list;
    if (*list)
        (*list)->mPrev = c;
    *list = c;
}

} // namespace

// Moves a cloud from the free list to the given in-use list and hands the caller one reference, to
// be given back through ReleaseParticleCloud. Null means the pool is empty, which is an ordinary
// result that callers must expect.
AcidParticleCloud *EmitterSystem::LendCloud(EmitterDataAttribWrapper *data, AcidParticleCloud **list) {
    AcidParticleCloud *c = mAvailableClouds;
    if (!c)
        return nullptr;
    Unlist(&mAvailableClouds, c);
    c->AddReference();
    c->Reset(data);
    PushFront(list, c);
    return c;
}

AcidParticleCloud *EmitterSystem::RequestUnusedParticleCloud(EmitterDataAttribWrapper *data) {
    return LendCloud(data, &mInUseClouds);
}

AcidParticleCloud *EmitterSystem::RequestUnusedLinkedParticleCloud(EmitterDataAttribWrapper *data) {
    return LendCloud(data, &mInUseLinkedClouds);
}

// Geometry clouds are shared: emitters with the same data wrapper fill one cloud until it is full,
// and each holds its own reference. The wrappers are compared by address, which works because
// GetEmitterData keeps one wrapper per key.
AcidParticleCloud *EmitterSystem::RequestUnusedGeometryCloud(EmitterDataAttribWrapper *data) {
    for (AcidParticleCloud *c = mInUseGeometryClouds; c; c = c->mNext)
        if (c->GetEmitterDataAttribWrapper() == data && !c->IsFull()) {
            c->AddReference();
            return c;
        }
    return LendCloud(data, &mInUseGeometryClouds);
}

// Only drops the reference. The cloud stays on its list, still moving and drawn, until its
// particles are gone and UpdateClouds takes it back.
void EmitterSystem::ReleaseParticleCloud(AcidParticleCloud *cloud) {
    if (cloud)
        cloud->RemoveReference();
}

unsigned int EmitterSystem::GetNumParticles() const {
    unsigned int n = 0;
    for (const AcidParticleCloud *list : {mInUseClouds, mInUseLinkedClouds, mInUseGeometryClouds})
        for (const AcidParticleCloud *c = list; c; c = c->mNext)
            n += c->GetNumParticles();
    return n;
}

int EmitterSystem::NumFreeClouds() const {
    int n = 0;
    for (const AcidParticleCloud *c = mAvailableClouds; c; c = c->mNext)
        ++n;
    return n;
}

void EmitterSystem::UpdateClouds(AcidParticleCloud **list, float dt, bool withFields) {
    for (AcidParticleCloud *c = *list; c;) {
        // Read before the cloud can be moved, because Unlist clears mNext and PushFront then
        // points it into the free list.
        AcidParticleCloud *next = c->mNext;
        // Both counts must be zero: an empty cloud may still have an emitter about to fill it, and
        // a released one may still have live particles.
        if (c->GetNumParticles() == 0 && c->GetReferenceCount() == 0) {
            Unlist(list, c);
            PushFront(&mAvailableClouds, c);
        } else {
            c->Update(dt, withFields ? mAcidForceFields : nullptr, withFields ? mNumForceFields : 0);
        }
        c = next;
    }
}

// Takes clouds back whatever their particle or reference counts. Unlist advances the head each
// time, which is what ends the inner loop.
void EmitterSystem::ReturnAllClouds() {
    for (AcidParticleCloud **list : {&mInUseClouds, &mInUseLinkedClouds, &mInUseGeometryClouds})
        while (AcidParticleCloud *c = *list) {
            Unlist(list, c);
            PushFront(&mAvailableClouds, c);
        }
}

// The field is not owned and must be removed before it is destroyed, as UpdateClouds passes the
// raw pointers on each frame. Null, or a field beyond kMaxForceFields, is silently ignored.
void EmitterSystem::AddAcidForceField(IAcidForceField *field) {
    if (field && mNumForceFields < kMaxForceFields)
        mAcidForceFields[mNumForceFields++] = field;
}

// Closes the gap so the first mNumForceFields entries stay in use and in order. Only the first
// match goes, so a field added twice has to be removed twice.
void EmitterSystem::RemoveAcidForceField(IAcidForceField *field) {
    for (int i = 0; i < mNumForceFields; ++i)
        if (mAcidForceFields[i] == field) {
            for (int j = i + 1; j < mNumForceFields; ++j)
                mAcidForceFields[j - 1] = mAcidForceFields[j];
            mAcidForceFields[--mNumForceFields] = nullptr;
            return;
        }
}

// Creates the model of a slot on first use and keeps it for later calls. A slot whose model
// already has a name hash is returned as it is, whatever nameHash the caller passes.
eModel *EmitterSystem::GetGeometry(unsigned int index, unsigned int nameHash) {
    if (index >= static_cast<unsigned int>(kNumGeometryModels))
        return nullptr;
    if (!mModelList[index]) {
        mModelList[index] = new eModel();
        if (!mModelList[index])
            return nullptr;
    }
    if (mModelList[index]->GetNameHash() == 0)
        mModelList[index]->Init(nameHash);
    return mModelList[index];
}

// Finds or makes the single wrapper for a collection key. The system owns the wrapper, so callers
// must not delete it; null means no collection or a full table.
EmitterDataAttribWrapper *EmitterSystem::GetEmitterData(const Attrib::Collection *data) {
    if (!data)
        return nullptr;
    const uint32_t key = data->GetKey();
    EmitterDataEntry *begin = mEmitterDataMap, *end = mEmitterDataMap + mNumEmitterData;
    EmitterDataEntry *it =
        std::lower_bound(begin, end, key, [](const EmitterDataEntry &e, uint32_t k) { return e.Key < k; });
    if (it != end && it->Key == key)
        return it->Wrapper;
    if (mNumEmitterData == kMaxEmitterData)
        return nullptr;
    auto *w = new EmitterDataAttribWrapper(data);
    if (!w)
        return nullptr;
    // Shifts the later entries up to keep the table sorted for the binary search. With keys 10 and
    // 30, adding 20 moves 30 up one slot and writes 20 in its place. The check for a full table
    // above guarantees the spare slot.
    std::move_backward(it, end, end + 1);
    *it = EmitterDataEntry{key, w};
    ++mNumEmitterData;
    return w;
}

// Counts by asking for entry 0, 1, 2 and so on until one is absent, stopping at
// kMaxEmittersPerGroup. A single reference that does not resolve gives -1, and CreateAcidEffect
// then refuses the whole group.
int EmitterSystem::CountEmitters(const Attrib::Collection *group) {
    int n = 0;
    for (; n < kMaxEmittersPerGroup; ++n) {
        const void *p = group->GetData(EmittersKey(), static_cast<uint32_t>(n));
        if (!p)
            break;
        const auto *ref = static_cast<const Attrib::RefSpec *>(p);
        if (!Attrib::FindCollection(ref->GetClassKey(), ref->GetCollectionKey()))
            return -1;
    }
    return n;
}

// The emitter test includes the newcomers, so landing exactly on kMaxEmitters is allowed; the
// effect test asks whether one more still fits.
bool EmitterSystem::OverLimit(unsigned int emitters) const {
    return mNumEmitters + emitters > kMaxEmitters || mNumAcidEffects >= kMaxAcidEffects;
}

// Sacrifices plain world effects first, in list order, until enough emitters are freed. With 10
// too many, effects of 6 and 5 emitters go: 10, 4, -1, stop. If that is not enough, one further
// effect goes, of any kind but gameplay.
void EmitterSystem::MakeRoom(unsigned int emitters) {
    // Can be zero or negative when only the number of effects is at its limit; the first world
    // effect destroyed then ends the pass.
    long excess = static_cast<long>(mNumEmitters) + emitters - static_cast<long>(kMaxEmitters);
    for (AcidEffect *e = mAcidEffects; e;) {
        AcidEffect *next = e->mNext;
        const uint32_t f = e->mContextFlags;
        if ((f & WORLD_EFFECT) && !(f & (GAMEPLAY_EFFECT | TRIGGERED_EFFECT))) {
            // Must come before Destroy, after which the effect can no longer be read.
            excess -= e->mNumEmitters;
            Destroy(e);
            if (excess <= 0)
                return;
        }
        e = next;
    }
    for (AcidEffect *e = mAcidEffects; e; e = e->mNext)
        if (!(e->mContextFlags & GAMEPLAY_EFFECT)) {
            Destroy(e);
            return;
        }
}

// Null is a normal answer here: particles may be switched off, the group may be the default
// collection or hold a broken reference, or the limits may be reached. The effect returned is
// already on the list and counted.
AcidEffect *EmitterSystem::CreateAcidEffect(const Attrib::Collection *group, unsigned int flags) {
    if (!EnableParticleSystem || !group || group->GetKey() == kDefaultCollection)
        return nullptr;
    const int n = CountEmitters(group);
    if (n < 0)
        return nullptr;
    const unsigned int emitters = static_cast<unsigned int>(n);
    if (OverLimit(emitters) && (flags & GAMEPLAY_EFFECT))
        MakeRoom(emitters);
    // Tested again because MakeRoom may not have freed enough. During a cinematic the limits are
    // waived, which is why the list can grow past kMaxAcidEffects.
    if (!IsInNIS && OverLimit(emitters)) {
        mWarnedRefusal = true;
        return nullptr;
    }
    AcidEffect *effect = new AcidEffect(group, flags);
    if (!effect)
        return nullptr;
    effect->Enable();
    effect->SetInheritVelocity(bVector3(0.0f, 0.0f, 0.0f));
    // Libraries are found by group key, so an effect made directly from a group also starts at its
    // library's place if one is loaded.
    if (const EmitterLibrary *lib = FindLibrary(group->GetKey()))
        effect->SetLocalWorld(lib->LocalWorld);
    Link(effect);
    mNumEmitters += effect->mNumEmitters;
    ++mNumAcidEffects;
    return effect;
}

AcidEffect *EmitterSystem::CreateAcidEffect(uint32_t groupKey, unsigned int flags) {
    if (!EnableParticleSystem)
        return nullptr;
    const Attrib::Collection *group = Attrib::FindCollection(kEmitterGroupClass, groupKey);
    return group ? CreateAcidEffect(group, flags) : nullptr;
}

// Appends at the tail and leaves the counters to the caller, so each use must be paired with
// updates of mNumAcidEffects and mNumEmitters.
void EmitterSystem::Link(AcidEffect *effect) {
    effect->mNext = nullptr;
    effect->mPrev = nullptr;
    if (!mAcidEffects) {
        mAcidEffects = effect;
    } else {
        AcidEffect *tail = mAcidEffects;
        while (tail->mNext)
            tail = tail->mNext;
        tail->mNext = effect;
        effect->mPrev = tail;
    }
    effect->mListed = true;
}

// The effect must be on the list: one without a predecessor is taken for the head, and
// mAcidEffects is overwritten. RemoveAcidEffect searches the list first for this reason.
void EmitterSystem::Unlink(AcidEffect *effect) {
    if (effect->mPrev)
        effect->mPrev->mNext = effect->mNext;
    else
        mAcidEffects = effect->mNext;
    if (effect->mNext)
        effect->mNext->mPrev = effect->mPrev;
    effect->mNext = effect->mPrev = nullptr;
    effect->mListed = false;
}

void EmitterSystem::AddAcidEffect(AcidEffect *effect) {
    if (!effect)
        return;
    // An effect already listed is ignored; linking it twice would corrupt the list and count its
    // emitters twice.
    for (AcidEffect *e = mAcidEffects; e; e = e->mNext)
        if (e == effect)
            return;
    Link(effect);
    ++mNumAcidEffects;
    mNumEmitters += effect->mNumEmitters;
}

void EmitterSystem::RemoveAcidEffect(AcidEffect *effect) {
    for (AcidEffect *e = mAcidEffects; e; e = e->mNext)
        if (e == effect) {
            Unlink(effect);
            --mNumAcidEffects;
            // The min keeps the total from falling below zero: with 3 counted and 5 to take away,
            // the result is 0.
            mNumEmitters -= std::min(mNumEmitters, effect->mNumEmitters);
            effect->mNumEmitters = 0;
            return;
        }
}

void EmitterSystem::Destroy(AcidEffect *effect) {
    delete effect; // the destructor takes it off the list
}

// Effects marked kKeepAlive survive, but their clouds do not: every cloud in use goes back to the
// pool.
void EmitterSystem::KillEverything() {
    ++mKills;
    for (AcidEffect *e = mAcidEffects; e;) {
        AcidEffect *next = e->mNext;
        if (!(e->mFlags & AcidEffect::kKeepAlive))
            Destroy(e);
        e = next;
    }
    ReturnAllClouds();
}

// Starts the library's effect and ties the two together: mGroup points to the effect, and the
// subscription clears mGroup when the effect is deleted. If creation is refused mGroup stays
// empty, so a later pass can try again.
void EmitterSystem::StartLibraryEffect(EmitterLibrary *lib, unsigned int flags, bool moveTo) {
    AcidEffect *effect = CreateAcidEffect(lib->GroupKey, flags);
    if (!effect)
        return;
    effect->SubscribeToDeletion(lib, &EmitterSystem::NotifyLibOfDeletion);
    lib->mGroup.set(effect);
    // CreateAcidEffect may have placed the effect by a different library with the same group key;
    // either branch puts it at this library's own matrix.
    if (moveTo)
        effect->MoveTo(lib->LocalWorld);
    else
        effect->SetLocalWorld(lib->LocalWorld);
    // Without this flag Update would never advance the effect, as nothing else holds it but the
    // library.
    effect->mFlags |= AcidEffect::kAutoUpdate;
}

// Rearms every trigger and restarts each library that has no running effect, without testing
// distance. The next ServiceWorldEffects destroys those that have no triggers, lie outside the
// front-end section and are too far away.
void EmitterSystem::RefreshWorldEffects() {
    ++mRefreshes;
    for (WorldFXTrigger *t = mWorldTriggers; t; t = t->mNext.get()) {
        t->mState = 1;
        t->mLastEnd = 0.0f;
    }
    for (const LibEntry &entry : mLibs)
        if (!entry.Lib->mGroup && entry.Lib->SectionNumber != 0)
            StartLibraryEffect(entry.Lib, WORLD_EFFECT, true);
}

void EmitterSystem::NotifyLibOfDeletion(void *library, AcidEffect *) {
    static_cast<EmitterLibrary *>(library)->mGroup.set(nullptr);
}

// Several libraries may share a key. The lower bound gives the first of them, which is the one
// loaded earliest, since LoadLibraries inserts equal keys behind the existing ones.
EmitterLibrary *EmitterSystem::FindLibrary(uint32_t key) const {
    auto it = std::lower_bound(mLibs.begin(), mLibs.end(), key,
                               [](const LibEntry &e, uint32_t k) { return e.Key < k; });
    return it != mLibs.end() && it->Key == key ? it->Lib : nullptr;
}

// True if any active interest point is near enough; the second point counts only in
// EVIEWMODE_TWOH. Without useDirection distance alone decides. With it, the position must also lie
// within the view cone whose half-angle has the given cosine.
bool EmitterSystem::IsCloseEnough(const bVector3 *position, float farClip, int useDirection,
                                  float cosine) const {
    const int points = ViewMode::GetCurrent() == EVIEWMODE_TWOH ? 2 : 1;
    for (int i = 0; i < points; ++i) {
        const float dx = position->x - mInterestPoints[i].x;
        const float dy = position->y - mInterestPoints[i].y;
        const float dz = position->z - mInterestPoints[i].z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!useDirection) {
            if (d < farClip)
                return true;
            continue;
        }
        // Close positions pass even behind the camera. The early return also keeps d well away
        // from zero in the division below.
        if (d < 20.0f)
            return true;
        if (d < farClip) {
            const bVector4 &v = mInterestVectors[i];
            // The dot product over d is the cosine of the angle off the view direction. An offset
            // of (30, 0, 40) with direction (0, 0, 1) gives 40 / 50 = 0.8, which passes a limit of
            // 0.55.
            if ((dx * v.x + dy * v.y + dz * v.z) / d > cosine)
                return true;
        }
    }
    return false;
}

bool EmitterSystem::IsCloseEnough(const AcidEffect *effect, int useDirection, float cosine) const {
    if (effect->mContextFlags & FRONTEND_EFFECT)
        return true;
    const bVector3 p = TranslationOf(effect->mLocalWorld);
    return IsCloseEnough(&p, FarClipOf(effect->mGroup), useDirection, cosine);
}

void EmitterSystem::RefreshInterestPoints() {
    for (int i = 0; i < 2; ++i) {
        View *view = View::GetView(EVIEW_PLAYER1 + i);
        Camera *camera = view ? view->GetCamera() : nullptr;
        // A view without a camera keeps its previous interest point and direction.
        if (!camera)
            continue;
        const bVector3 *p = camera->GetPosition();
        const bVector3 *d = camera->GetDirection();
        mInterestPoints[i] = bVector4(p->x, p->y, p->z, 1.0f);
        mInterestVectors[i] = bVector4(d->x, d->y, d->z, 0.0f);
    }
}

void EmitterSystem::ServiceWorldEffects() {
    for (const LibEntry &entry : mLibs) {
        EmitterLibrary *lib = entry.Lib;
        // Libraries in section 0 are only looked up by key, front-end ones start when loaded, and
        // those with triggers wait for FireTriggersAt.
        if (lib->SectionNumber == 0 || lib->SectionNumber == kFrontEndSection || lib->mNumTriggers != 0)
            continue;
        const Attrib::Collection *group = Attrib::FindCollection(kEmitterGroupClass, lib->GroupKey);
        const bVector3 p = TranslationOf(lib->LocalWorld);
        // The extra 20 units start an effect a little before it comes within its own clip
        // distance. A group that is not found has a FarClip of 0, leaving only the 20.
        const bool near = IsCloseEnough(&p, FarClipOf(group) + 20.0f, 1, 0.55f);
        // The mGroup tests make this act only on a change: one start on coming near, one Destroy
        // on leaving. Destroy empties mGroup through NotifyLibOfDeletion.
        if (near && !lib->mGroup)
            StartLibraryEffect(lib, WORLD_EFFECT, false);
        else if (!near && lib->mGroup)
            Destroy(lib->mGroup.get());
    }
}

// Tests one point against the armed triggers, those in state 1. Bit 0 of mFlags records that a
// trigger has had its roll, so staying inside does not roll again each frame; bit 1 records that
// the roll succeeded. Triggers that fire go to state 2 and are collected, and their effects start
// after the walk.
void EmitterSystem::FireTriggersAt(const bVector3 &point) {
    EmitterLibrary *fired[kMaxTriggersPerUpdate];
    int numFired = 0;
    for (WorldFXTrigger *t = mWorldTriggers; t; t = t->mNext.get()) {
        if (t->mState != 1)
            continue;
        const float dx = point.x - t->mWorldPos[0], dy = point.y - t->mWorldPos[1],
                    dz = point.z - t->mWorldPos[2];
        // Squared values avoid a square root: with radius 5, an offset of (3, 3, 0) gives 18 < 25
        // and is inside. A point exactly on the radius is outside. Being outside clears both bits,
        // so the next entry rolls afresh.
        if (!(dx * dx + dy * dy + dz * dz < t->mTriggerRadius * t->mTriggerRadius)) {
            t->mFlags &= static_cast<uint8_t>(~3u);
            continue;
        }
        // A full list leaves the trigger to roll in a later update.
        if ((t->mFlags & 1) || numFired == kMaxTriggersPerUpdate)
            continue;
        bool fire = false;
        // 65535 always fires and 0 never does, neither using up a random number. Between them the
        // draw must be below mProbability, so a draw of 20000 fires a trigger set to 32768.
        if (t->mProbability == 65535) {
            fire = true;
        } else if (t->mProbability != 0) {
            fire = bRandom(65535, &EmitterTriggerSeed) < t->mProbability;
            t->mFlags = static_cast<uint8_t>(fire ? (t->mFlags | 2u) : (t->mFlags & ~2u));
        }
        if (fire) {
            t->mState = 2;
            fired[numFired++] = t->mLib.get();
        }
        // Set whether or not the roll succeeded, so a failed roll also waits for the point to
        // leave.
        t->mFlags |= 1;
    }
    // A library that is null or still has a running effect is passed over, though its trigger has
    // already gone to state 2.
    for (int i = 0; i < numFired; ++i) {
        EmitterLibrary *lib = fired[i];
        if (!lib || lib->mGroup)
            continue;
        StartLibraryEffect(lib, WORLD_EFFECT | TRIGGERED_EFFECT, false);
        if (AcidEffect *e = lib->mGroup.get()) {
            e->MakeOneShot(false);
            bReleasePrintf("Particles: a trigger of section %d fired its effect\n", lib->SectionNumber);
        }
    }
}

// Takes fired triggers through the rest of their cycle. State 2 lasts while the library's effect
// exists; state 3 counts the reset time from its end; then state 1 arms the trigger again. An
// effect that could not be started counts as ended at once.
void EmitterSystem::AdvanceTriggers(float now) {
    for (WorldFXTrigger *t = mWorldTriggers; t; t = t->mNext.get()) {
        const EmitterLibrary *lib = t->mLib.get();
        if (t->mState == 2 && lib && !lib->mGroup) {
            t->mState = 3;
            // Ended at 12 with a reset time of 5, the trigger is armed again once now is past 17.
            t->mLastEnd = now;
        } else if (t->mState == 3 && now - t->mLastEnd > t->mResetTime) {
            t->mState = 1;
        }
    }
}

void EmitterSystem::UpdateTriggers() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        const ISimable *simable = player ? player->GetSimable() : nullptr;
        const IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
        if (!body)
            continue;
        const UMath::Vector3 &x = body->GetPosition();
        const UMath::Vector3 &v = body->GetLinearVelocity();
        // Looks ahead by 0.15 of the velocity, so a fast player sets triggers off early: a speed
        // of 40 along one axis moves the point 6 units.
        const float sx = x.x + v.x * 0.15f, sy = x.y + v.y * 0.15f, sz = x.z + v.z * 0.15f;
        // Physics and rendering use different axes. At rest at (10, 2, 30), the player is tested
        // at (30, -10, 2).
        FireTriggersAt(bVector3(sz, -sx, sy));
    }
    // Scales the world clock to the unit of mLastEnd and mResetTime: 8000 becomes 2.0.
    AdvanceTriggers(static_cast<float>(WorldTime) * 0.00025f);
}

// Puts the effects nearest to the first interest point at the front. The pointers are copied to an
// array, sorted there and linked again, so no effect is moved in memory.
void EmitterSystem::SortEffects() {
    if (!mAcidEffects || !mAcidEffects->mNext)
        return;
    // Four times the usual limit, because effects made during a cinematic are not held to
    // kMaxAcidEffects.
    AcidEffect *order[kMaxAcidEffects * 4];
    unsigned int n = 0;
    for (AcidEffect *e = mAcidEffects; e && n < kMaxAcidEffects * 4; e = e->mNext)
        order[n++] = e;
    if (n == kMaxAcidEffects * 4)
        return; // a cinematic's overflow: keep the order
    const bVector4 &c = mInterestPoints[0];
    auto dist = [&c](const AcidEffect *e) {
        const float dx = e->mLocalWorld.v3.x - c.x, dy = e->mLocalWorld.v3.y - c.y,
                    dz = e->mLocalWorld.v3.z - c.z;
        return dx * dx + dy * dy + dz * dz;
    };
    // Squared distances give the same order as true ones. The stable sort keeps effects at equal
    // distance from swapping places between frames.
    std::stable_sort(order, order + n,
                     [&](const AcidEffect *a, const AcidEffect *b) { return dist(a) < dist(b); });
    for (unsigned int i = 0; i < n; ++i) {
        order[i]->mPrev = i ? order[i - 1] : nullptr;
        order[i]->mNext = i + 1 < n ? order[i + 1] : nullptr;
    }
    mAcidEffects = order[0];
}

// The order matters. Clouds move first, so particles added by this frame's effects are not moved
// until the next Update. Library distances are tested against the interest points as they stood
// before the refresh, while the sort uses the new ones.
void EmitterSystem::Update(float dt) {
    if (!EnableParticleSystem)
        return;
    UpdateClouds(&mInUseClouds, dt, false);
    UpdateClouds(&mInUseLinkedClouds, dt, false);
    // Only geometry clouds are given the force fields.
    UpdateClouds(&mInUseGeometryClouds, dt, true);
    ServiceWorldEffects();
    UpdateTriggers();
    RefreshInterestPoints();
    SortEffects();
    for (AcidEffect *e = mAcidEffects; e;) {
        // Saved before the effect can be destroyed, since its links are gone afterwards.
        AcidEffect *next = e->mNext;
        if (e->mFlags & AcidEffect::kAutoUpdate)
            e->Update(dt);
        // An effect that has run out of emitters ends here unless it is marked kKeepAlive.
        // DEAD_SURFACE_EFFECT ends it either way.
        if ((e->mNumEmitters == 0 && !(e->mFlags & AcidEffect::kKeepAlive)) ||
            (e->mContextFlags & DEAD_SURFACE_EFFECT))
            Destroy(e);
        e = next;
    }
    UpdateXenonEmitters(dt);
}

void EmitterSystem::Render(View *view, int effect) {
    // CarGuysCamera hides the particles without stopping them, as Update does not look at it.
    if (!EnableParticleSystem || CarGuysCamera)
        return;
    FrameTraceNote("EmitterSystem::Render", view ? view->GetID() : -1, effect);
    if (!view)
        return;
    for (AcidParticleCloud *c = mInUseClouds; c; c = c->mNext)
        if (c->GetEmitterPostProcessingEffect() == effect)
            c->Render(view);
    for (AcidParticleCloud *c = mInUseLinkedClouds; c; c = c->mNext)
        c->RenderLinked(view);
    for (AcidParticleCloud *c = mInUseGeometryClouds; c; c = c->mNext)
        if (c->GetEmitterPostProcessingEffect() == effect)
            c->RenderGeometry(view);
}

// ---- libraries ----

namespace {

// The pack of a library chunk after its bytes are checked; null (with a
// message) when its counts run past the chunk.
EmitterLibraryPack *ReadLibraryPack(bChunk *chunk) {
    char *data = chunk->GetAlignedData(16);
    const long size = chunk->GetAlignedSize(16);
    if (size < static_cast<long>(sizeof(EmitterLibraryPack))) {
        Refuse("emitter library pack", -1, "its header is cut short");
        return nullptr;
    }
    auto *pack = reinterpret_cast<EmitterLibraryPack *>(data);
    if (pack->NumEmitterLibraries < 0) {
        Refuse("emitter library pack", pack->SectionNumber, "its library count is negative");
        return nullptr;
    }
    // Walks the same layout as ForEachLibrary: the header, then each library followed directly by
    // its own triggers. A library with 3 triggers advances the offset by its own size plus three
    // trigger sizes.
    long at = sizeof(EmitterLibraryPack);
    for (int i = 0; i < pack->NumEmitterLibraries; ++i) {
        // The library must lie wholly inside the chunk before its trigger count can be read; the
        // triggers it announces are checked afterwards.
        if (at + static_cast<long>(sizeof(EmitterLibrary)) > size) {
            Refuse("emitter library pack", pack->SectionNumber, "its library count runs past the chunk");
            return nullptr;
        }
        const auto *lib = reinterpret_cast<const EmitterLibrary *>(data + at);
        at += sizeof(EmitterLibrary) + static_cast<long>(lib->mNumTriggers) * sizeof(WorldFXTrigger);
        if (at > size) {
            Refuse("emitter library pack", pack->SectionNumber,
                   "a library's trigger count runs past the chunk");
            return nullptr;
        }
    }
    return pack;
}

// Calls f for each library with a pointer to its triggers. The pack must have passed
// ReadLibraryPack, as nothing is checked here, and f must not change mNumTriggers, which is read
// afterwards to find the next library.
template <class F> void ForEachLibrary(EmitterLibraryPack *pack, F f) {
    char *at = reinterpret_cast<char *>(pack + 1);
    for (int i = 0; i < pack->NumEmitterLibraries; ++i) {
        auto *lib = reinterpret_cast<EmitterLibrary *>(at);
        auto *triggers = reinterpret_cast<WorldFXTrigger *>(lib + 1);
        f(lib, triggers);
        at = reinterpret_cast<char *>(triggers + lib->mNumTriggers);
    }
}

} // namespace

// Uses the libraries and triggers in place, so the chunk must stay in memory until UnloadLibraries
// has run. A pack already loaded is ignored, and a refused one leaves the lists unchanged. All
// these cases return 1.
int EmitterSystem::LoadLibraries(bChunk *chunk) {
    EmitterLibraryPack *pack = ReadLibraryPack(chunk);
    if (!pack ||
        std::find(mLoadedPacks, mLoadedPacks + mNumLoadedPacks, pack) != mLoadedPacks + mNumLoadedPacks)
        return 1;
    if (mNumLoadedPacks == kMaxLoadedPacks) {
        Refuse("emitter library pack", pack->SectionNumber, "256 library packs are loaded already");
        return 1;
    }
    // Checked for the whole pack before anything is registered, so a pack is taken in full or not
    // at all.
    if (mLibs.size() + static_cast<size_t>(pack->NumEmitterLibraries) > mLibs.capacity()) {
        Refuse("emitter library pack", pack->SectionNumber, "the loaded packs hold 400 libraries already");
        return 1;
    }
    mLoadedPacks[mNumLoadedPacks++] = pack;
    pack->EndianSwapped = 1;
    ForEachLibrary(pack, [this](EmitterLibrary *lib, WorldFXTrigger *triggers) {
        // The bytes come from a file, so mGroup is emptied before anything tests it for a running
        // effect.
        lib->mGroup.set(nullptr);
        auto it = std::upper_bound(mLibs.begin(), mLibs.end(), lib->GroupKey,
                                   [](uint32_t k, const LibEntry &e) { return k < e.Key; });
        mLibs.insert(it, LibEntry{lib->GroupKey, lib});
        if (lib->SectionNumber == 0)
            return;
        for (int t = 0; t < lib->mNumTriggers; ++t) {
            WorldFXTrigger *trigger = &triggers[t];
            trigger->mState = 1;
            trigger->mFlags = 0;
            // Gives the trigger its way back to the library, which FireTriggersAt needs to start
            // the effect and AdvanceTriggers to see it end.
            trigger->mLib.set(lib);
            trigger->mPrev.set(nullptr);
            trigger->mNext.set(mWorldTriggers);
            if (mWorldTriggers)
                mWorldTriggers->mPrev.set(trigger);
            mWorldTriggers = trigger;
            ++mNumTriggers;
        }
        // ServiceWorldEffects skips the front-end section, so its effects start here.
        if (lib->mNumTriggers == 0 && lib->SectionNumber == kFrontEndSection)
            StartLibraryEffect(lib, WORLD_EFFECT | FRONTEND_EFFECT, false);
    });
    bReleasePrintf("Particles: section %d: %d emitter libraries, %u triggers in all\n", pack->SectionNumber,
                   pack->NumEmitterLibraries, mNumTriggers);
    return 1;
}

int EmitterSystem::UnloadLibraries(bChunk *chunk) {
    auto *pack = reinterpret_cast<EmitterLibraryPack *>(chunk->GetAlignedData(16));
    // Packs are recognised by address, so one that was refused at load is not found and nothing is
    // undone for it. The last entry then fills the gap, which means the table keeps no order.
    EmitterLibraryPack **found = std::find(mLoadedPacks, mLoadedPacks + mNumLoadedPacks, pack);
    if (found == mLoadedPacks + mNumLoadedPacks)
        return 1;
    *found = mLoadedPacks[--mNumLoadedPacks];
    ForEachLibrary(pack, [this](EmitterLibrary *lib, WorldFXTrigger *triggers) {
        if (AcidEffect *e = lib->mGroup.get()) {
            // Unsubscribed first so that the deletion does not call back into the library; mGroup
            // is cleared by hand instead.
            e->UnSubscribe();
            Destroy(e);
            lib->mGroup.set(nullptr);
        }
        // Mirrors the load, where triggers of section 0 libraries were never put on the list.
        // Their links are unset file data and must not be followed.
        if (lib->SectionNumber != 0)
            for (int t = 0; t < lib->mNumTriggers; ++t) {
                WorldFXTrigger *trigger = &triggers[t];
                WorldFXTrigger *prev = trigger->mPrev.get(), *next = trigger->mNext.get();
                if (prev)
                    prev->mNext.set(next);
                else if (mWorldTriggers == trigger)
                    mWorldTriggers = next;
                if (next)
                    next->mPrev.set(prev);
                --mNumTriggers;
            }
        // Matches the pointer as well as the key, because another loaded library may have the same
        // key.
        for (auto it = mLibs.begin(); it != mLibs.end(); ++it)
            if (it->Key == lib->GroupKey && it->Lib == lib) {
                mLibs.erase(it);
                break;
            }
    });
    return 1;
}

// Returns 1 for the two chunk types handled here, even if their contents are refused, and 0 for
// null or any other type.
int EmitterSystem::Loader(bChunk *chunk) {
    if (!chunk)
        return 0;
    if (chunk->GetID() == BCHUNK_EMITTER_LIBRARY)
        return gEmitterSystem ? gEmitterSystem->LoadLibraries(chunk) : 1;
    if (chunk->GetID() == BCHUNK_EMITTER_PACK) {
        // Effect records are accepted and otherwise unused.
        if (chunk->GetSize() < static_cast<int>(sizeof(EmitterPackHeader)))
            Refuse("effect pack", -1, "its header is cut short");
        return 1;
    }
    return 0;
}

int EmitterSystem::Unloader(bChunk *chunk) {
    if (!chunk)
        return 0;
    if (chunk->GetID() == BCHUNK_EMITTER_LIBRARY)
        return gEmitterSystem ? gEmitterSystem->UnloadLibraries(chunk) : 1;
    // The effect pack's records are file data, never live effects.
    return chunk->GetID() == BCHUNK_EMITTER_PACK ? 1 : 0;
}

// ---- cinematics ----

void EmitterSystem_OnStartNIS() {
    // The flag makes a second start harmless: without it, effects already running in the cinematic
    // would be killed and restarted.
    if (IsInNIS || !gEmitterSystem)
        return;
    gEmitterSystem->KillEverything();
    gEmitterSystem->RefreshWorldEffects();
    // Set last, so the world effects restarted above are still held to the usual limits.
    IsInNIS = 1;
}

void EmitterSystem_OnEndNis() {
    if (!IsInNIS || !gEmitterSystem)
        return;
    gEmitterSystem->KillEverything();
    gEmitterSystem->RefreshWorldEffects();
    // Cleared last, so the restart above runs with the limits still waived.
    IsInNIS = 0;
}
