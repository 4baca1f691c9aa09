/*
 * Places an icon in the world and owns the particle effect that shows it. Spawn creates the effect
 * switched off, Enable positions it and turns it on, Disable turns it off, and Unspawn releases
 * it; Enable does nothing before Spawn. mFlags holds these states, and sNumSpawned counts the
 * icons whose spawned flag is set. An effect deleted elsewhere clears mEmitter through a callback.
 */
#include "Gameplay/GIcon.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMatrix.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "UMath/UMath.hpp"
#include "World/common/WCollisionMgr.hpp"

namespace {
// Created for the world and for gameplay.
constexpr unsigned int kEffectContext = 0x8040000u;
constexpr uint32_t kEmitterGroupClass = Attrib::StringToKeyConst("emittergroup");

// The model hash is 0 for each type, so Spawn skips CreateGeometry.
constexpr GIcon::EffectInfo Info(int type) {
    return GIcon::EffectInfo{static_cast<GIcon::Type>(type), 0u, IconKeys::kParticleHash[type]};
}
} // namespace

const GIcon::EffectInfo GIcon::kEffectInfo[IconKeys::kType_Count] = {
    Info(0),  Info(1),  Info(2),  Info(3),  Info(4),  Info(5),  Info(6),  Info(7),  Info(8),  Info(9),
    Info(10), Info(11), Info(12), Info(13), Info(14), Info(15), Info(16), Info(17), Info(18), Info(19)};
int GIcon::sNumSpawned = 0;

// Rotation is kept in 65536ths of a turn: 90 degrees gives 90 * 65536 / 360 = 16384, and -90 wraps
// to 49152.
GIcon::GIcon(Type type, const bVector3 &position, float rotationDegrees)
    : mType(type), mFlags(0), mSectionID(-1), mCombSectionID(-1),
      // Defined for any angle: data may hold one far outside a turn.
      mRotation(static_cast<uint16_t>(bFloatToInt(rotationDegrees * 65536.0f) / 360)), mModel(nullptr),
      mEmitter(nullptr), mPosition(position), mRaceHash(0), mColour(0), mTexHash(0) {
    FindSection();
}

GIcon::~GIcon() {
    Unspawn();
    mType = 0;
    mFlags = 0;
    mSectionID = mCombSectionID = -1;
    mRotation = 0;
    mRaceHash = mColour = mTexHash = 0;
}

// Because this is noexcept, a null result makes the new expression yield null without running the
// constructor.
void *GIcon::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "GIcon");
}

void GIcon::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "GIcon");
}

void GIcon::Spawn() {
    // Comes before the spawned flag is set, so on a first spawn the SetPosition inside
    // SnapToGround does nothing and Enable applies the height later.
    if (mType == IconKeys::kType_HidingSpot)
        SnapToGround();
    const EffectInfo &info = kEffectInfo[mType < IconKeys::kType_Count ? mType : 0];
    if (!mModel && info.mModelHash)
        CreateGeometry(info.mModelHash);
    if (!mEmitter && info.mParticleHash)
        CreateParticleEffect(info.mParticleHash);
    if (!IsFlagSet(kFlag_Spawned)) {
        ++sNumSpawned;
        SetFlag(kFlag_Spawned);
    }
    if (IsFlagSet(kFlag_HideUntilRespawn)) {
        Show();
        ClearFlag(kFlag_HideUntilRespawn);
    }
}

void GIcon::Unspawn() {
    Disable();
    ReleaseGeometry();
    ReleaseParticleEffect();
    if (IsFlagSet(kFlag_Spawned)) {
        --sNumSpawned;
        ClearFlag(kFlag_Spawned);
    }
}

void GIcon::Enable() {
    if (!IsFlagSet(kFlag_Spawned))
        return;
    SetPosition();
    if (mEmitter)
        mEmitter->Enable();
    SetFlag(kFlag_Enabled);
}

void GIcon::Disable() {
    if (mEmitter)
        mEmitter->Disable();
    ClearFlag(kFlag_Enabled);
}

void GIcon::RefreshEffects() {
    // Read first, because Disable clears the flag.
    const bool enabled = IsFlagSet(kFlag_Enabled);
    Disable();
    ReleaseParticleEffect();
    if (enabled)
        Enable();
}

// The drivable sections are the track streamer's; until one is known the
// icon keeps -1.
void GIcon::FindSection() {}

void GIcon::SnapToGround() {
    // A z of exactly 0 is taken as not yet placed; an icon with any other height is left alone.
    if (IsFlagSet(kFlag_OnGround) || mPosition.z != 0.0f)
        return;
    float height = 0.0f;
    // World (x, y, z up) is (-y, z, x) in the simulation.
    const UMath::Vector3 at(-mPosition.y, 0.0f, mPosition.x);
    // On a miss the ground flag stays clear, so a later call tries again.
    if (!WCollisionMgr(0).GetWorldHeightAtPointRigorous(at, height, nullptr))
        return;
    mPosition.z = height;
    SetFlag(kFlag_OnGround);
    SetPosition();
}

void GIcon::SetPosition() {
    if (!IsFlagSet(kFlag_Spawned))
        return;
    UMath::Matrix4 turn;
    UMath::MultYRot(UMath::Matrix4::kIdentity, static_cast<float>(mRotation) / 65536.0f, turn);
    bMatrix4 m;
    m.v0 = bVector4(turn.v0.x, turn.v0.y, turn.v0.z, 0.0f);
    m.v1 = bVector4(turn.v1.x, turn.v1.y, turn.v1.z, 0.0f);
    m.v2 = bVector4(turn.v2.x, turn.v2.y, turn.v2.z, 0.0f);
    m.v3 = bVector4(mPosition.x, mPosition.y, mPosition.z, 1.0f);
    if (mEmitter)
        mEmitter->SetLocalWorld(m);
}

// No kind of icon has a model.
void GIcon::CreateGeometry(uint32_t) {}
void GIcon::ReleaseGeometry() {
    mModel = nullptr;
}

void GIcon::CreateParticleEffect(uint32_t emitterKey) {
    if (!gEmitterSystem)
        return;
    AcidEffect *effect = gEmitterSystem->CreateAcidEffect(
        Attrib::FindCollection(kEmitterGroupClass, emitterKey), kEffectContext);
    if (!effect)
        return;
    effect->mFlags |= AcidEffect::kOneShot;
    // Without this, mEmitter would dangle if the effect were deleted from outside the icon.
    effect->SubscribeToDeletion(this, &GIcon::NotifyAcidEffectDelete);
    // Stays off until Enable has given it a position.
    effect->Disable();
    mEmitter = effect;
}

void GIcon::ReleaseParticleEffect() {
    if (!mEmitter)
        return;
    // Unsubscribed first so that the delete does not call back into this icon.
    mEmitter->UnSubscribe();
    delete mEmitter;
    mEmitter = nullptr;
}

void GIcon::NotifyAcidEffectDelete(void *icon, AcidEffect *effect) {
    auto *i = static_cast<GIcon *>(icon);
    // The comparison keeps a notice about another effect from clearing the current one.
    if (i && i->mEmitter == effect)
        i->mEmitter = nullptr;
}
