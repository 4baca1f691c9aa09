/*
 * Turns effect packets into particles and sound, either over many frames or once. FetchData runs
 * Update on each listed connection; Update gets a packet through Service, splits its magnitude
 * into direction and strength, moves both position and direction to the presentation frame, and
 * passes them to UpdateParticles and UpdateAudio. When Service fails, Pause quiets the effect
 * until it succeeds again. A connection deletes its emitter and releases its audio event, and a
 * callback clears the emitter pointer if the emitter goes first. World_OneShotEffect takes similar
 * steps without a connection and keeps nothing it creates.
 */
#include "World/WorldEffectConn.hpp"

#include <cmath>

#include "Nokra/FastMem.hpp"
#include "QivXSound/AudioEvent.hpp"
#include "QivXSound/SndCamera.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "World/WorldConnFrame.hpp"

namespace {

// EffectCreationFlags compares the class keys of owner and context with these; the surface class
// and the default collection also form a connection's initial mSurface.
constexpr Attrib::Key kPVehicleClass = 0x4A97EC8Fu;
constexpr Attrib::Key kSmackableClass = 0xCE70D7DBu;
constexpr Attrib::Key kSimSurfaceClass = 0xFB111FEFu;
constexpr Attrib::Key kDefaultCollection = 0xEEC2271Au;

// Within this of a view the jump camera hears one-shot effects whatever
// their audio cull distance.
constexpr float kJumpCamAudioDistance = 150.0f;

const UMath::Vector3 kPresentationUp(0.0f, 0.0f, 1.0f);
const UMath::Vector3 kSimulationUp(0.0f, 1.0f, 0.0f);

// Gives null without an emitter system or a group, so callers have to test the result.
AcidEffect *CreateAcidEffect(const Attrib::Collection *group, unsigned int flags) {
    return gEmitterSystem && group ? gEmitterSystem->CreateAcidEffect(group, flags) : nullptr;
}

// The class key of the attributes selects which kind of event the factory makes; the result can be
// null.
Sound::AudioEvent *CreateAudioEvent(const Sound::AudioEventParams &params) {
    return Sound::AudioEventFactory::CreateInstance(params.mAttributes.GetClassKey(), params);
}

float Length(const UMath::Vector3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The normal's direction (left as it is for a zero magnitude) and strength.
float Normalise(UMath::Vector3 &v) {
    const float m = Length(v);
    if (m != 0.0f)
        v = UMath::Vector3(v.x / m, v.y / m, v.z / m);
    return m;
}

UMath::Vector3 ToUMath(const bVector3 &v) {
    return UMath::Vector3(v.x, v.y, v.z);
}

bVector3 Scaled(const bVector3 &v, float k) {
    return bVector3(v.x * k, v.y * k, v.z * k);
}

// The owner's velocity given to particles and sound.
bVector3 InheritedVelocity(const WorldConn::Reference &owner, float inherit) {
    // The velocity pointer is read only while the owner is locked; an unlocked owner or a factor
    // of 0 or less gives no inherited motion.
    if (owner.IsLocked() && inherit > 0.0f)
        return Scaled(*owner.GetVelocity(), inherit);
    return bVector3(0.0f, 0.0f, 0.0f);
}

} // namespace

namespace WorldConn {

// With the curve (0, 0.5, 0.25, 0), m = 1 gives 0.75, while m = 2 gives 2 and is cut to 1.
float Intensity(const UMath::Vector4 &c, float m) {
    const float v = c.x + c.y * m + c.z * m * m + c.w * m * m * m;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Either collection may be null: no owner adds no owner flag, and no context counts as an event
// sequence. COLLISION_EFFECT therefore implies a non-null context, which the connection's
// constructor relies on.
unsigned int EffectCreationFlags(const Attrib::Collection *ownerAttributes,
                                 const Attrib::Collection *context) {
    unsigned int flags = 0;
    const Attrib::Key owner = ownerAttributes ? Attrib::GetCollectionClassKey(ownerAttributes) : 0;
    if (owner == kPVehicleClass)
        flags = CAR_EFFECT;
    else if (owner == kSmackableClass)
        flags = SMACKABLE_EFFECT;
    const bool surface = context && Attrib::GetCollectionClassKey(context) == kSimSurfaceClass;
    return flags | (surface ? COLLISION_EFFECT : EVENT_SEQUENCE_EFFECT);
}

// The rows are copied without an axis change, so up and normal must already be in the presentation
// frame.
bMatrix4 EffectOrientation(const UMath::Vector3 &up, const UMath::Vector3 &normal, const bVector4 &position) {
    UMath::Matrix4 m;
    UMath::QuaternionToMatrix4(TiltOnto(up, normal), m);
    bMatrix4 r;
    r.v0 = bVector4(m.v0.x, m.v0.y, m.v0.z, m.v0.w);
    r.v1 = bVector4(m.v1.x, m.v1.y, m.v1.z, m.v1.w);
    r.v2 = bVector4(m.v2.x, m.v2.y, m.v2.z, m.v2.w);
    r.v3 = position;
    return r;
}

const Attrib::RefSpec &ChooseAudioAttributes(const Attrib::Gen::effects &effects, const bMatrix4 *ownerMatrix,
                                             const bVector3 *normal) {
    if (!ownerMatrix || !normal)
        return effects.AudioFX_DEFAULT();
    UMath::Vector3 n = ToUMath(*normal);
    Normalise(n);
    const bMatrix4 &m = *ownerMatrix;
    // Rows 0 and 2 of the owner's matrix are its forward and up axes. The normal points against
    // the side that was struck: one opposite to forward means the front. The limit 0.707 is about
    // the cosine of 45 degrees, so each side takes a cone of that half angle. A zero normal gives
    // f = s = 0 and ends as a side hit.
    const float f = m.v0.x * n.x + m.v0.y * n.y + m.v0.z * n.z;
    const float s = m.v2.x * n.x + m.v2.y * n.y + m.v2.z * n.z;
    const Attrib::RefSpec *chosen;
    if (f < -0.707f)
        chosen = &effects.AudioFX_FRONT();
    else if (f > 0.707f)
        chosen = &effects.AudioFX_REAR();
    else if (s < -0.707f)
        chosen = &effects.AudioFX_TOP();
    else if (s > 0.707f)
        chosen = &effects.AudioFX_BOTTOM();
    else
        chosen = &effects.AudioFX_SIDE();
    // A set lacking a class or collection key names no sound, so the default set stands in.
    if (chosen->GetClassKey() != 0 && chosen->GetCollectionKey() != 0)
        return *chosen;
    return effects.AudioFX_DEFAULT();
}

} // namespace WorldConn

// ---- effect connections ----

bTList<WorldEffectConn> WorldEffectConn::mList;

FASTMEM_CLASS_OPERATORS(WorldEffectConn)

WorldEffectConn::WorldEffectConn(const Sim::ConnectionData &data, const WorldConn::Pkt_Effect_Open &open)
    : Sim::Connection(data), mAttributes(open.mEffectGroup), mSurface(kSimSurfaceClass, kDefaultCollection),
      mOwnerRef(open.mOwner), mEmitters(nullptr), mPaused(false), mSilent(false), mAudioEvent(nullptr),
      mActee(open.mActee), mPrevSkidPoint(0.0f, 0.0f, 0.0f), mPrevSkid(false) {
    const unsigned int flags = WorldConn::EffectCreationFlags(open.mOwnerAttributes, open.mContext);
    // For a surface context, the default surface from the initialiser list is replaced by the
    // context's own collection.
    if (flags & COLLISION_EFFECT) {
        mSurface.Clean();
        mSurface.mCollectionKey = Attrib::GetCollectionKey(open.mContext);
        mSurface.GetCollection();
    }
    mList.AddTail(this);
    mEmitters = CreateAcidEffect(mAttributes.emittergroup().GetCollection(), flags | TRACKED_EFFECT);
    if (mEmitters) {
        // The emitter can be deleted elsewhere, and the callback keeps mEmitters from dangling. It
        // starts disabled, since it has no position until the first Update.
        mEmitters->SubscribeToDeletion(this, &HandleWorldEffectAcidEffectDelete);
        mEmitters->Disable();
    }
}

WorldEffectConn::~WorldEffectConn() {
    mSkidMaker.MakeNoSkid();
    if (mEmitters) {
        // Unsubscribing first keeps the delete from calling back into a connection that is being
        // destroyed.
        mEmitters->UnSubscribe();
        delete mEmitters;
        mEmitters = nullptr;
    }
    if (mAudioEvent) {
        mAudioEvent->Release();
        mAudioEvent = nullptr;
    }
    mList.Remove(this);
}

Sim::Connection *WorldEffectConn::Construct(const Sim::ConnectionData &data) {
    // The type test is what makes the downcast below valid.
    if (!data.pkt || data.pkt->Type() != WorldConn::Pkt_Effect_Open::SType())
        return nullptr;
    return new WorldEffectConn(data, *static_cast<const WorldConn::Pkt_Effect_Open *>(data.pkt));
}

void WorldEffectConn::FetchData(float dT) {
    for (auto it = mList.begin(); it != mList.end();) {
        WorldEffectConn *c = *it;
        // The iterator moves on before Update, so the loop survives a connection leaving the list
        // during its own update.
        ++it;
        c->Update(dT);
    }
}

void WorldEffectConn::HandleWorldEffectAcidEffectDelete(void *self, AcidEffect *effect) {
    auto *conn = static_cast<WorldEffectConn *>(self);
    if (conn->mEmitters == effect)
        conn->mEmitters = nullptr;
}

// Runs its body only on the change to paused, however many frames the service keeps failing. The
// emitter is kept and merely disabled, while the audio event is released and has to be made anew
// afterwards.
void WorldEffectConn::Pause() {
    if (mPaused)
        return;
    if (mAudioEvent) {
        mAudioEvent->Release();
        mAudioEvent = nullptr;
    }
    mPaused = true;
    if (mEmitters)
        mEmitters->Disable();
    mSkidMaker.MakeNoSkid();
    mPrevSkid = false;
}

void WorldEffectConn::Update(float dT) {
    WorldConn::Pkt_Effect_Service packet;
    if (!Service(&packet)) {
        Pause();
        return;
    }
    // Nothing is restarted here; the two update methods below bring back particles and sound if
    // strength and distance allow.
    mPaused = false;
    UMath::Vector3 normal = packet.mMagnitude;
    // Afterwards normal has unit length and m holds the strength. A magnitude of (0, 3, 4) gives m
    // = 5 and the direction (0, 0.6, 0.8).
    const float m = Normalise(normal);
    const float particles = WorldConn::Intensity(mAttributes.EmitterQuadratic(), m);
    const float audio = WorldConn::Intensity(mAttributes.AudioQuadratic(), m);

    bVector3 position = WorldConn::ToPresentation(packet.mPosition);
    bVector3 n = WorldConn::ToPresentation(normal);
    const bVector3 velocity = InheritedVelocity(mOwnerRef, mAttributes.InheritVelocity());
    // A tracking packet is relative to the owner. The position takes the full matrix, the normal
    // only its rotation, since a direction must not be shifted by the owner's place. The copies
    // keep input and output apart.
    if (packet.mTracking && mOwnerRef.IsLocked()) {
        const bVector3 local = position, localNormal = n;
        bMulMatrix(&position, mOwnerRef.GetMatrix(), &local);
        bRotateVector(&n, mOwnerRef.GetMatrix(), &localNormal);
    }
    const float distance = Sound::DistanceToView(&position);
    UpdateParticles(dT, particles, distance, position, n, velocity);
    UpdateAudio(audio, distance, position, n, velocity);
}

void WorldEffectConn::UpdateParticles(float dT, float intensity, float distance, const bVector3 &position,
                                      const bVector3 &normal, const bVector3 &velocity) {
    if (!mEmitters)
        return;
    // The negated comparison also disables the emitter at exactly the cull distance, or when the
    // distance is not a number.
    if (intensity <= 0.0f || !(distance < mAttributes.VisualCullDist())) {
        mEmitters->Disable();
        return;
    }
    const bMatrix4 m = WorldConn::EffectOrientation(kPresentationUp, ToUMath(normal),
                                                    bVector4(position.x, position.y, position.z, 1.0f));
    if (mEmitters->IsEnabled()) {
        mEmitters->MoveTo(m);
    } else {
        mEmitters->Enable();
        mEmitters->SetLocalWorld(m);
    }
    mEmitters->SetInheritVelocity(velocity);
    mEmitters->mIntensity = intensity;
    mEmitters->Update(dT);
}

void WorldEffectConn::UpdateAudio(float intensity, float distance, const bVector3 &position,
                                  const bVector3 &normal, const bVector3 &velocity) {
    const bool audible = intensity > 0.0f && distance < mAttributes.AudioCullDist();
    // A new event already receives this frame's values through its parameters, so Update is first
    // called on it a frame later. Going out of range releases the event, and coming back makes
    // another.
    if (!mAudioEvent) {
        if (mSilent || !audible)
            return;
        const Sound::AudioEventParams params(position, normal, velocity, intensity, mSurface,
                                             mOwnerRef.GetWorldID(), mActee);
        mAudioEvent = CreateAudioEvent(params);
        // A class without sound stays silent for the effect's life.
        if (!mAudioEvent)
            mSilent = true;
        return;
    }
    if (audible) {
        mAudioEvent->Update(position, normal, velocity, intensity);
    } else {
        mAudioEvent->Release();
        mAudioEvent = nullptr;
    }
}

// ---- one-shot effects ----

int World_OneShotEffect(Sim::Packet *packet) {
    if (!packet || packet->Type() != WorldConn::Pkt_Effect_Send::SType())
        return 0;
    const auto &send = *static_cast<const WorldConn::Pkt_Effect_Send *>(packet);
    const Attrib::Gen::effects effects(send.mEffectGroup);
    if (!effects.GetConstCollection())
        return 0;
    const unsigned int flags = WorldConn::EffectCreationFlags(send.mOwnerAttributes, send.mContext);
    const bVector3 position = WorldConn::ToPresentation(send.mPosition);
    WorldConn::Reference owner(send.mOwner);
    const bVector3 velocity = InheritedVelocity(owner, effects.InheritVelocity());
    const bVector3 normal = WorldConn::ToPresentation(send.mMagnitude);

    const float distance = Sound::DistanceToView(&position);
    // A distance equal to the limit still passes here, whereas a looping effect needs to be
    // strictly nearer: at 50 with a limit of 50, the one-shot is allowed and the loop is not.
    bool audioAllowed = !(effects.AudioCullDist() < distance);
    const bool particlesAllowed = !(effects.VisualCullDist() < distance);
    // This lifts the limit for sound alone; particles keep their own cull distance.
    if (SndCamera::m_CurCamState[0] == SndCamera::kJumpCam && distance < kJumpCamAudioDistance)
        audioAllowed = true;
    if (!audioAllowed && !particlesAllowed)
        return 0;

    // With neither curve present, strength equals the magnitude, cut to 1: 0.4 stays 0.4 and 3
    // becomes 1. If either attribute is valid, both curves are read from the effect.
    UMath::Vector4 emitterCurve(0.0f, 1.0f, 0.0f, 0.0f), audioCurve(0.0f, 1.0f, 0.0f, 0.0f);
    Attrib::Attribute emitterQ, audioQ;
    effects.EmitterQuadratic(emitterQ);
    effects.AudioQuadratic(audioQ);
    if (emitterQ.IsValid() || audioQ.IsValid()) {
        emitterCurve = effects.EmitterQuadratic();
        audioCurve = effects.AudioQuadratic();
    }
    // The direction is kept in the simulation frame as well, because the particle matrix below is
    // built there, while the sound uses the presentation normal.
    UMath::Vector3 simNormal = send.mMagnitude;
    const float m = Normalise(simNormal);
    const float particles = WorldConn::Intensity(emitterCurve, m);
    const float audio = WorldConn::Intensity(audioCurve, m);

    if (audio > 0.0f && audioAllowed) {
        const Attrib::RefSpec &attributes =
            WorldConn::ChooseAudioAttributes(effects, owner.GetMatrix(), &normal);
        const Sound::AudioEventParams params(position, normal, velocity, audio, attributes, send.mOwner,
                                             send.mActee);
        // A one-shot sound plays out by itself.
        if (Sound::AudioEvent *event = CreateAudioEvent(params))
            event->Release();
    }
    if (particles > 0.0f && particlesAllowed) {
        if (AcidEffect *effect =
                CreateAcidEffect(effects.emittergroup().GetCollection(), flags | FORCED_ALL_TO_ONESHOT)) {
            // Laid out in the simulation's frame, then turned into the renderer's.
            UMath::Matrix4 sim;
            UMath::QuaternionToMatrix4(WorldConn::TiltOnto(kSimulationUp, simNormal), sim);
            bMatrix4 m4 = WorldConn::ToPresentation(sim);
            // The tilt holds no position, and this one is already in presentation axes, so it is
            // set after the conversion; set earlier, it would be converted a second time.
            m4.v3 = bVector4(position.x, position.y, position.z, 1.0f);
            effect->mIntensity = particles;
            effect->MakeOneShot(true);
            effect->mFlags |= AcidEffect::kOneShot;
            effect->SetLocalWorld(m4);
            effect->SetInheritVelocity(velocity);
            // The emitter system owns it now.
        }
    }
    return 0;
}
