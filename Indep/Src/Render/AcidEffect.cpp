/*
 * Runs a particle effect as the owner of a doubly linked list of emitters. SetEmitters builds the
 * list from the group's attribute data, Update hands the emitters the effect's intensity,
 * placement and path since the last update, and DestroyEmitter unlinks, counts down and deletes
 * them. An emitter that reaches ECS_OFF is removed during that same update. The emitter system may
 * be absent, so uses of gEmitterSystem are guarded.
 */
#include "Render/AcidEffect.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Nokra/FastMem.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/Flares.hpp"

#include <cmath>
#include <cstring>

FASTMEM_CLASS_OPERATORS(AcidEffect)

namespace {

const Attrib::Key &Key(const char *name, Attrib::Key &slot) {
    // Zero marks a key not hashed yet.
    if (!slot)
        slot = Attrib::StringToKey(name);
    return slot;
}
Attrib::Key gEmittersKey = 0, gRangesKey = 0, gFarClipKey = 0;

} // namespace

AcidEffect::AcidEffect(const Attrib::Collection *group, uint32_t contextFlags)
    : mFlags(0), mIntensity(1.0f), mGroup(group), mContextFlags(contextFlags) {
    mFlags |= kEnabled;
    mLocalWorld =
        bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    if (group)
        mLoaded = SetEmitters(contextFlags);
}

AcidEffect::~AcidEffect() {
    // Emitters go first, while mListed still stands, so that DestroyEmitter lowers the system's
    // count. The deletion callback then sees an effect with an empty list.
    UnloadEmitters(true);
    if (mOnDelete)
        mOnDelete(mOnDeleteArgument, this);
    if (gEmitterSystem)
        gEmitterSystem->RemoveAcidEffect(this);
}

bool AcidEffect::SetEmitters(uint32_t) {
    if (!mGroup)
        return false;
    int n = 0;
    while (n < EmitterSystem::kMaxEmittersPerGroup && mGroup->GetData(Key("Emitters", gEmittersKey), n))
        ++n;
    if (n == 0)
        return false;
    int ranges = 0;
    while (mGroup->GetData(Key("IntensityRanges", gRangesKey), ranges))
        ++ranges;
    AcidEmitter *tail = mEmitters;
    while (tail && tail->mNext)
        tail = tail->mNext;
    for (int i = 0; i < n; ++i) {
        // gEmittersKey was filled by the counting loop above.
        const auto *ref = static_cast<const Attrib::RefSpec *>(mGroup->GetData(gEmittersKey, i));
        const Attrib::Collection *data =
            ref ? Attrib::FindCollection(ref->GetClassKey(), ref->GetCollectionKey()) : nullptr;
        if (!data)
            continue;
        AcidEmitter *e = new AcidEmitter(data, this);
        if (!e)
            return false;
        float lo = 0.0f, hi = 999999.0f;
        // Ranges count only if there is one per emitter entry; otherwise the emitter accepts 0 to
        // 999999. An empty or reversed pair such as (0.5, 0.2) becomes 0 to 1.
        if (ranges == n) {
            float r[2] = {};
            std::memcpy(r, mGroup->GetData(gRangesKey, i), sizeof(r));
            lo = r[0], hi = r[1];
            if (lo == hi || hi < lo)
                lo = 0.0f, hi = 1.0f;
        }
        e->SetIntensityRange(lo, hi);
        e->Enable();
        e->mPrev = tail;
        if (tail)
            tail->mNext = e;
        else
            mEmitters = e;
        tail = e;
        ++mNumEmitters;
    }
    if (const void *p = mGroup->GetData(Key("FarClip", gFarClipKey), 0))
        std::memcpy(&mFarClip, p, sizeof(mFarClip));
    return true;
}

void AcidEffect::DestroyEmitter(AcidEmitter *e) {
    if (e->mPrev)
        e->mPrev->mNext = e->mNext;
    else
        mEmitters = e->mNext;
    if (e->mNext)
        e->mNext->mPrev = e->mPrev;
    // The zero tests keep the unsigned counters from wrapping, and the system's count is lowered
    // only for a listed effect.
    if (mNumEmitters)
        --mNumEmitters;
    if (mListed && gEmitterSystem && gEmitterSystem->mNumEmitters)
        --gEmitterSystem->mNumEmitters;
    delete e;
}

void AcidEffect::UnloadEmitters(bool) {
    while (mEmitters)
        DestroyEmitter(mEmitters);
}

void AcidEffect::Enable() {
    for (AcidEmitter *e = mEmitters; e; e = e->mNext)
        e->Enable();
    mFlags |= kEnabled;
}

void AcidEffect::Disable() {
    for (AcidEmitter *e = mEmitters; e; e = e->mNext)
        e->Disable();
    mFlags &= ~kEnabled;
}

void AcidEffect::SetInheritVelocity(const bVector3 &v) {
    mInheritVelocity = v;
    for (AcidEmitter *e = mEmitters; e; e = e->mNext)
        e->mInheritVelocity = v;
}

bool AcidEffect::MakeOneShot(bool forced) {
    mEmittersOneShot = mEmittersOneShot || forced;
    bool any = false;
    for (AcidEmitter *e = mEmitters; e; e = e->mNext)
        if (forced || (e->GetAttributes() && e->GetAttributes()->GetAttributes().IsOneShot)) {
            e->MakeOneShot();
            any = true;
        }
    // A forced call returns true even with an empty list.
    return forced || any;
}

void AcidEffect::Update(float dT) {
    mAge += dT;
    if (!EnableParticleSystem || !IsEnabled())
        return;
    // Distance stops the spawning, not the emitters' clocks: they are still updated with close
    // false.
    const bool close =
        gEmitterSystem && gEmitterSystem->IsCloseEnough(this, !(mContextFlags & GAMEPLAY_EFFECT), 0.7f);
    AcidEmitter::LineSegment segment;
    segment.endPosition = bVector3(mLocalWorld.v3.x, mLocalWorld.v3.y, mLocalWorld.v3.z);
    const float dx = mLastPosition.x - mLocalWorld.v3.x, dy = mLastPosition.y - mLocalWorld.v3.y,
                dz = mLastPosition.z - mLocalWorld.v3.z;
    segment.length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Moving from (0, 0, 0) to (3, 4, 0) gives length 5 and direction (-0.6, -0.8, 0), pointing
    // back to the start. Standing still would divide by zero.
    segment.toStartPosition = segment.length > 0.0f
                                  ? bVector3(dx / segment.length, dy / segment.length, dz / segment.length)
                                  : bVector3(0.0f, 0.0f, 0.0f);
    for (AcidEmitter *e = mEmitters; e;) {
        // next is read first since DestroyEmitter may delete e.
        AcidEmitter *next = e->mNext;
        float adjustment = 0.0f;
        e->Update(dT, &adjustment, close, mIntensity, mLocalWorld, segment);
        if (e->GetControlState() == ECS_OFF || (mContextFlags & DEAD_SURFACE_EFFECT))
            DestroyEmitter(e);
        e = next;
    }
    // Without this, an effect that stays put would spawn along its old path again.
    mLastPosition = mLocalWorld.v3;
}
