/*
 * Turns emitter attribute data into particles. EmitterDataAttribWrapper reads a collection once
 * into plain values and precomputes cubic coefficients for colour and size over a particle's life.
 * On an update, EmitterControl steps a small state machine that decides whether to emit; if so and
 * the effect is close enough, SpawnParticles works out a count, draws random properties and adds
 * the particles to the attached cloud. Clouds are borrowed from the emitter system and handed back
 * when full, on disabling and on destruction. Control and spawning keep separate random seeds.
 */
#include "Render/AcidEmitter.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Lumivex/eMathE.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/AcidParticleCloud.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/Flares.hpp"
#include "Render/Sparks.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

uint32_t EmitterRandomSeed = 0xAC1D0001u;

FASTMEM_CLASS_OPERATORS(EmitterDataAttribWrapper)
FASTMEM_CLASS_OPERATORS(AcidEmitter)

namespace {

// A missing or wrongly sized attribute leaves out untouched, so the default in EmitterDataValues
// stays.
template <class T> void Read(const Attrib::Collection *c, const char *name, T &out) {
    ReadParticleAttribute(c, name, &out, sizeof(T));
}
void ReadBool(const Attrib::Collection *c, const char *name, bool &out) {
    // Unlike with Read, a missing flag becomes false whatever default the struct has; ReadVector
    // gives zeros in the same way.
    uint8_t v = 0;
    Read(c, name, v);
    out = v != 0;
}
void ReadVector(const Attrib::Collection *c, const char *name, bVector4 &out) {
    float v[4] = {};
    Read(c, name, v);
    out = bVector4(v[0], v[1], v[2], v[3]);
}

EmitterDataValues ReadValues(const Attrib::Collection *c) {
    EmitterDataValues d;
    if (!c)
        return d;
    ReadVector(c, "VolumeExtent", d.VolumeExtent);
    ReadVector(c, "VolumeCenter", d.VolumeCenter);
    ReadVector(c, "VelocityStart", d.VelocityStart);
    ReadVector(c, "VelocityDelta", d.VelocityDelta);
    ReadVector(c, "AccelStart", d.AccelStart);
    ReadVector(c, "AccelDelta", d.AccelDelta);
    ReadVector(c, "Size", d.Size);
    Read(c, "Color1", d.Color1);
    Read(c, "Color2", d.Color2);
    Read(c, "Color3", d.Color3);
    Read(c, "Color4", d.Color4);
    Read(c, "ColorVariance", d.ColorVariance);
    Read(c, "SizeVariance", d.SizeVariance);
    Read(c, "RotationVariance", d.RotationVariance);
    Read(c, "Speed", d.Speed);
    Read(c, "SpeedVariance", d.SpeedVariance);
    Read(c, "SpreadAngle", d.SpreadAngle);
    Read(c, "SpreadAsDisc", d.SpreadAsDisc);
    Read(c, "NumParticles", d.NumParticles);
    Read(c, "NumParticlesVariance", d.NumParticlesVariance);
    Read(c, "MinParticlesPerMeter", d.MinParticlesPerMeter);
    Read(c, "Life", d.Life);
    Read(c, "LifeVariance", d.LifeVariance);
    Read(c, "InitialAngleRange", d.InitialAngleRange);
    Read(c, "RotationalVelocity", d.RotationalVelocity);
    Read(c, "RotationalVelocityEnd", d.RotationalVelocityEnd);
    Read(c, "RandomRotationDirection", d.RandomRotationDirection);
    Read(c, "MotionInherit", d.MotionInherit);
    Read(c, "MotionInheritVariance", d.MotionInheritVariance);
    Read(c, "MotionLive", d.MotionLive);
    Read(c, "StartDelay", d.StartDelay);
    ReadBool(c, "StartDelayRandomVariance", d.StartDelayRandomVariance);
    Read(c, "OnCycle", d.OnCycle);
    Read(c, "OnCycleVariance", d.OnCycleVariance);
    Read(c, "OffCycle", d.OffCycle);
    Read(c, "OffCycleVariance", d.OffCycleVariance);
    ReadBool(c, "IsOneShot", d.IsOneShot);
    ReadBool(c, "EliminateUnnecessaryRandomness", d.EliminateUnnecessaryRandomness);
    ReadBool(c, "RenderLinked", d.RenderLinked);
    Read(c, "Gravity", d.Gravity);
    Read(c, "Drag", d.Drag);
    Read(c, "AxisConstraint", d.AxisConstraint);
    Read(c, "TextureAnimation", d.TextureAnimation);
    Read(c, "Texture", d.Texture);
    Read(c, "PostProcessingEffect", d.PostProcessingEffect);
    Read(c, "GeometryEmission", d.GeometryEmission);
    // i walks the references and NumXenonEffects the slots filled, so a reference whose collection
    // is not found is passed over without leaving a gap. The first missing entry or a full array
    // ends the loop.
    for (uint32_t i = 0; d.NumXenonEffects < EmitterDataValues::kMaxXenonEffects; ++i) {
        uint32_t ref[3]; // class key, collection key, cached pointer
        if (!ReadParticleAttribute(c, "XenonEffect", &ref, sizeof(ref), i))
            break;
        if (const Attrib::Collection *e = Attrib::FindCollection(ref[0], ref[1]))
            d.XenonEffect[d.NumXenonEffects++] = e;
    }
    return d;
}

// A 16-bit turn fraction of an angle in degrees.
unsigned short Turn(float degrees) {
    // 90 degrees gives 16384. Going through int lets a negative angle wrap: -90 becomes -16384 and
    // then 49152, the same direction as 270. The product has to fit an int, so angles must stay
    // below 32768 in size.
    return static_cast<unsigned short>(static_cast<int>(degrees * 65536.0f) / 360);
}

// A range of zero or less yields 0 without drawing, which also leaves the seed as it was.
float Uniform(float range, uint32_t *seed) {
    return range > 0.0f ? bRandom(range, seed) : 0.0f;
}

} // namespace

bool ReadParticleAttribute(const Attrib::Collection *c, const char *name, void *out, std::size_t size,
                           uint32_t index) {
    const Attrib::Key key = Attrib::StringToKey(name);
    const void *p = c ? c->GetData(key, index) : nullptr;
    if (!p)
        return false;
    const Attrib::Class *cls = c->GetClass();
    const Attrib::Definition *def = cls ? cls->GetDefinition(key) : nullptr;
    // The stored size has to match exactly, since the bytes are copied raw. A mismatch is printed
    // and out keeps its old contents, as it does when the attribute is missing.
    if (!def || def->mSize != size) {
        bReleasePrintf("Particles: attribute %s of collection 0x%08X has %u bytes, not %u: not used\n", name,
                       static_cast<unsigned>(c->GetKey()), def ? static_cast<unsigned>(def->mSize) : 0u,
                       static_cast<unsigned>(size));
        return false;
    }
    std::memcpy(out, p, size);
    return true;
}

void GetFloatColor(uint32_t colour, bVector4 &out) {
    // The top byte goes to x and the lowest to w, scaled so that 255 is 1: 0xFF800000 gives about
    // (1, 0.502, 0, 0).
    out = bVector4(static_cast<float>((colour >> 24) & 0xFF) / 255.0f,
                   static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                   static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(colour & 0xFF) / 255.0f);
}

EmitterDataAttribWrapper::EmitterDataAttribWrapper(const Attrib::Collection *collection)
    : mCollection(collection), mStaticData(ReadValues(collection)) {
    CalculateBases();
}

void EmitterDataAttribWrapper::CalculateBases() {
    if (!mCollection)
        return;
    bMatrix4 colours;
    GetFloatColor(mStaticData.Color1, colours.v0);
    GetFloatColor(mStaticData.Color2, colours.v1);
    GetFloatColor(mStaticData.Color3, colours.v2);
    GetFloatColor(mStaticData.Color4, colours.v3);
    bezier_basis(&mColourBasis, &colours);
    // The curve starts at x and ends at w, with y and z shaping it between. A Size of (1, 1, 1, 3)
    // gives the coefficients (2, 0, 0, 1), so SizeAt(0.5) is 0.125 * 2 + 1 = 1.25.
    const bVector4 &s = mStaticData.Size;
    // B x (x, y, z, w) as a column.
    mSizeBasis = bVector4(-s.x + 3.0f * s.y - 3.0f * s.z + s.w, 3.0f * s.x - 6.0f * s.y + 3.0f * s.z,
                          -3.0f * s.x + 3.0f * s.y, s.x);
}

bVector4 EmitterDataAttribWrapper::ColourAt(float t) const {
    const float w[4] = {t * t * t, t * t, t, 1.0f};
    const bVector4 *rows[4] = {&mColourBasis.v0, &mColourBasis.v1, &mColourBasis.v2, &mColourBasis.v3};
    bVector4 c(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 4; ++i)
        c = bVector4(c.x + w[i] * rows[i]->x, c.y + w[i] * rows[i]->y, c.z + w[i] * rows[i]->z,
                     c.w + w[i] * rows[i]->w);
    return c;
}

float EmitterDataAttribWrapper::SizeAt(float t) const {
    return t * t * t * mSizeBasis.x + t * t * mSizeBasis.y + t * mSizeBasis.z + mSizeBasis.w;
}

float EmitterDataAttribWrapper::AgeFraction(float life) const {
    // life is what remains, in 1/1024 s, as SpawnParticles stores it. With Life at 2 the base is
    // 2048, so 512 left gives 0.75. A particle given a shorter life by LifeVariance starts part of
    // the way along: 1 s of 2 begins at 0.5.
    const float base = mStaticData.Life * 1024.0f;
    return base > 0.0f ? 1.0f - life / base : 1.0f;
}

// ---- control ----

bool EmitterControl::Update(float dt, AcidEmitter *emitter, float *timeAdjustment) {
    // A disabled emitter keeps its state and remaining time, so it resumes where it stopped.
    if (!EnableParticleSystem || !emitter->IsEnabled())
        return false;
    *timeAdjustment = 0.0f;
    const EmitterDataValues &d = emitter->GetAttributes()->GetAttributes();
    const float delay = d.StartDelayRandomVariance ? Uniform(d.StartDelay, &mSeed) : d.StartDelay;
    const bool oneShot = d.IsOneShot || (emitter->mFlags & FORCED_ALL_TO_ONESHOT);
    // Cycling needs an on time plus either an off time or a one-shot, which ends after its first
    // on time and so has no use for an off time. Without cycling the emitter settles in ECS_ON.
    const bool cycling = (d.OnCycle != 0.0f || d.OnCycleVariance != 0.0f) &&
                         (d.OffCycle != 0.0f || d.OffCycleVariance != 0.0f || oneShot);
    const float onTime = d.OnCycle + Uniform(d.OnCycleVariance, &mSeed);
    const float offTime = d.OffCycle + Uniform(d.OffCycleVariance, &mSeed);
    switch (mState) {
    case ECS_NOT_STARTED:
        if (delay != 0.0f) {
            mState = ECS_DELAYING;
            mTime = delay - dt;
            return false;
        }
        if (cycling) {
            mState = ECS_ON_CYCLE;
            mTime = std::max(0.0f, onTime - dt);
        } else {
            mState = ECS_ON;
            mTime = 0.0f;
        }
        return true;
    case ECS_DELAYING:
        mTime -= dt;
        if (mTime > 0.0f)
            return false;
        *timeAdjustment = mTime;
        if (cycling) {
            mState = ECS_ON_CYCLE;
            // mTime is zero or below here, so adding carries the overshoot into the new phase:
            // -0.02 plus an on time of 0.5 leaves 0.48, and the cycle does not drift.
            mTime += onTime;
        } else {
            mState = ECS_ON;
            mTime = 0.0f;
        }
        return true;
    case ECS_ON_CYCLE:
        mTime -= dt;
        if (mTime > 0.0f)
            return true;
        *timeAdjustment = mTime + dt;
        if (oneShot) {
            // Returning true lets the last stretch be emitted; AcidEffect::Update sees ECS_OFF
            // right after and destroys the emitter.
            mState = ECS_OFF;
            mTime = 0.0f;
        } else {
            mState = ECS_OFF_CYCLE;
            mTime += offTime;
        }
        return true;
    case ECS_OFF_CYCLE:
        mTime -= dt;
        if (mTime > 0.0f)
            return false;
        *timeAdjustment = mTime;
        mState = ECS_ON_CYCLE;
        mTime += onTime;
        return true;
    case ECS_ON:
        return true;
    default:
        return false;
    }
}

// ---- emitter ----

AcidEmitter::AcidEmitter(const Attrib::Collection *data, AcidEffect *effect)
    : mFlags(effect ? (effect->mContextFlags & 0xFFFF0000u) : 0u), mGroup(effect) {
    mDynamicData = gEmitterSystem ? gEmitterSystem->GetEmitterData(data) : nullptr;
    // Emitters draw their seeds from one shared sequence, so that two made from the same data do
    // not spawn alike. The bound, 2 to the 31st, fits the unsigned seed.
    mRandomSeed = static_cast<uint32_t>(bRandom(2147483648.0f, &EmitterRandomSeed));
    mControl.mSeed ^= mRandomSeed;
}

AcidEmitter::~AcidEmitter() {
    // The cloud is handed back to the system, not deleted, so its particles can live on.
    if (mCurrentlyAttachedCloud && gEmitterSystem)
        gEmitterSystem->ReleaseParticleCloud(mCurrentlyAttachedCloud);
    mCurrentlyAttachedCloud = nullptr;
}

void AcidEmitter::Disable() {
    mFlags &= ~kEnabled;
    if (mCurrentlyAttachedCloud && gEmitterSystem)
        gEmitterSystem->ReleaseParticleCloud(mCurrentlyAttachedCloud);
    mCurrentlyAttachedCloud = nullptr;
}

uint32_t AcidEmitter::GetTextureHash() const {
    return mDynamicData ? mDynamicData->GetAttributes().Texture.mEnum : 0u;
}

AcidParticleCloud *AcidEmitter::RequestUnusedParticleCloud(EmitterDataAttribWrapper *data) {
    if (!gEmitterSystem || !data)
        return nullptr;
    // Linked wins over geometry when the data asks for both.
    if (data->GetAttributes().RenderLinked)
        return gEmitterSystem->RequestUnusedLinkedParticleCloud(data);
    if (data->GetAttributes().GeometryEmission.mEnum != 0)
        return gEmitterSystem->RequestUnusedGeometryCloud(data);
    return gEmitterSystem->RequestUnusedParticleCloud(data);
}

void AcidEmitter::GetDiscVelocity(const bMatrix4 &m, float &x, float &y, float &z, uint32_t *seed,
                                  float spread) {
    // The direction has a random angle in the emitter's XY plane, tilted about Y by up to half the
    // spread either way; a spread of 30 tilts by -15 to 15 degrees.
    const float tilt = Uniform(spread, seed) - spread * 0.5f;
    const float a = Uniform(360.0f, seed) - 180.0f;
    const unsigned short ta = Turn(a);
    const bVector4 d(bCos(ta), bSin(ta), 0.0f, 0.0f);
    bMatrix4 r,
        identity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    eRotateY(&r, &identity, Turn(tilt));
    bVector4 t, w;
    eMulVector(&t, &r, &d);
    bMatrix4 rot = m;
    rot.v3 = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
    eMulVector(&w, &rot, &t);
    x = w.x, y = w.y, z = w.z;
}

void AcidEmitter::GetConeVelocity(const bMatrix4 &m, float &x, float &y, float &z, uint32_t *seed,
                                  float spread) {
    // Three angles of up to half the spread turn the emitter's row v2 about X, Y and Z. That row
    // is already in world space, so no further transform by m follows.
    const float a0 = Uniform(spread, seed) - spread * 0.5f;
    const float a1 = Uniform(spread, seed) - spread * 0.5f;
    const float a2 = Uniform(spread, seed) - spread * 0.5f;
    bMatrix4 r0, r1, r2,
        identity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    eRotateX(&r0, &identity, Turn(a0));
    eRotateY(&r1, &r0, Turn(a1));
    eRotateZ(&r2, &r1, Turn(a2));
    const bVector4 axis(m.v2.x, m.v2.y, m.v2.z, 0.0f);
    bVector4 w;
    eMulVector(&w, &r2, &axis);
    x = w.x, y = w.y, z = w.z;
}

void AcidEmitter::Update(float dt, float *timeAdjustment, bool closeEnough, float intensity,
                         const bMatrix4 &localWorld, const LineSegment &segment) {
    if (!EnableParticleSystem || !IsEnabled() || !mDynamicData)
        return;
    // The control runs whatever the distance, so cycles and one-shots keep their timing while the
    // emitter is too far away to spawn.
    const bool emit = mControl.Update(dt, this, timeAdjustment);
    if (emit && closeEnough && dt + *timeAdjustment > 0.0f)
        SpawnParticles(dt + *timeAdjustment, intensity, localWorld, segment);
    // The newest particle of a linked cloud is pinned to the emitter, so the chain reaches it even
    // on updates that spawn nothing.
    if (mDynamicData->GetAttributes().RenderLinked && mCurrentlyAttachedCloud &&
        mCurrentlyAttachedCloud->GetNumParticles() > 0) {
        EmitterParticle *last =
            &mCurrentlyAttachedCloud->Particles()[mCurrentlyAttachedCloud->GetNumParticles() - 1];
        last->mPosX = localWorld.v3.x, last->mPosY = localWorld.v3.y, last->mPosZ = localWorld.v3.z;
    }
}

void AcidEmitter::SpawnParticles(float seconds, float intensity, const bMatrix4 &localWorld,
                                 const LineSegment &segment) {
    if (intensity <= 0.0f || intensity > mMaxIntensity || intensity < mMinIntensity || !mDynamicData)
        return;
    const EmitterDataValues &d = mDynamicData->GetAttributes();
    // The variance lowers the rate to its minimum rather than drawing one: intensity 0.5, 100
    // particles and variance 0.2 give 40 a second.
    const float rate = intensity * d.NumParticles * (1.0f - d.NumParticlesVariance);
    const bool oneShot = (mFlags & kOneShot) || (mFlags & FORCED_ALL_TO_ONESHOT);
    // A one-shot without an on time counts for the shortest particle life instead of the seconds
    // passed in: Life 2 and LifeVariance 0.25 give 1.5 s.
    const float duration = oneShot && d.OnCycle == 0.0f && d.OnCycleVariance == 0.0f
                               ? d.Life * (1.0f - d.LifeVariance)
                               : seconds;
    float count = rate * duration;
    // A fast emitter gets enough particles to cover its path: at 2 per metre over 3 metres, a
    // count of 4 is raised to 6. The small constant avoids dividing by zero at a standstill.
    if (d.MinParticlesPerMeter > 0.0f && count / (segment.length + 0.0001f) < d.MinParticlesPerMeter)
        count = d.MinParticlesPerMeter * segment.length;
    // A count that is not a number, or below zero, spawns nothing.
    if (!(count > 0.0f))
        count = 0.0f;
    // The cap is applied before the cast, because a float too large for int must not be converted.
    int n = static_cast<int>(std::min(count, 4096.0f));
    if (n == 0) {
        // Counts below one are saved up: at 0.4 per call the sum passes 1 on the third call, which
        // spawns one particle and keeps 0.2.
        mParticleAccumulation += count;
        if (mParticleAccumulation > 1.0f) {
            mParticleAccumulation -= 1.0f;
            n = 1;
        }
    }
    bMatrix4 m = localWorld;
    const float stepLength = n > 0 ? segment.length / static_cast<float>(n) : 0.0f;
    // m starts at the current position and steps back toward the previous one. Four particles over
    // 2 units sit 0.5, 1, 1.5 and 2 units behind, before their volume offset.
    const bVector3 step(segment.toStartPosition.x * stepLength, segment.toStartPosition.y * stepLength,
                        segment.toStartPosition.z * stepLength);
    // Draws use a copy that is stored back after the loop; without that store, the next call would
    // repeat the same sequence.
    uint32_t seed = mRandomSeed;
    const bool linked = d.RenderLinked;
    bool sparks = true;
    for (int k = 0; k < n; ++k) {
        if (!mCurrentlyAttachedCloud) {
            mCurrentlyAttachedCloud = RequestUnusedParticleCloud(mDynamicData);
        } else if (mCurrentlyAttachedCloud->IsFull()) {
            AcidParticleCloud *full = mCurrentlyAttachedCloud;
            EmitterParticle p1{}, p2{};
            if (linked) {
                // The last two particles are copied before the cloud is released. The new cloud
                // starts with a copy of the last one and a second set 0.001 further in the same
                // direction, so the chain continues without a break. A full linked cloud must
                // therefore hold at least two.
                full->GetParticle(full->GetNumParticles() - 1, p1);
                full->GetParticle(full->GetNumParticles() - 2, p2);
            }
            gEmitterSystem->ReleaseParticleCloud(full);
            mCurrentlyAttachedCloud = RequestUnusedParticleCloud(mDynamicData);
            if (linked && mCurrentlyAttachedCloud) {
                mCurrentlyAttachedCloud->AddParticle(p1);
                float dx = p1.mPosX - p2.mPosX, dy = p1.mPosY - p2.mPosY, dz = p1.mPosZ - p2.mPosZ;
                const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (l > 0.0f)
                    dx /= l, dy /= l, dz /= l;
                EmitterParticle q = p1;
                q.mPosX += dx * 0.001f, q.mPosY += dy * 0.001f, q.mPosZ += dz * 0.001f;
                mCurrentlyAttachedCloud->AddParticle(q);
            }
        }
        if (!mCurrentlyAttachedCloud) {
            sparks = false;
            break;
        }
        m.v3.x += step.x, m.v3.y += step.y, m.v3.z += step.z;
        bVector3 vel(0.0f, 0.0f, 0.0f), acc(0.0f, 0.0f, 0.0f);
        // Speed 10 with variance 0.3 gives 7 to 10. A result of zero selects the velocity and
        // acceleration ranges below; with a speed, acceleration stays zero.
        const float speed = d.Speed * (1.0f - d.SpeedVariance) + Uniform(d.Speed * d.SpeedVariance, &seed);
        if (speed != 0.0f) {
            float x, y, z;
            if (d.SpreadAsDisc)
                GetDiscVelocity(m, x, y, z, &seed, d.SpreadAngle);
            else
                GetConeVelocity(m, x, y, z, &seed, d.SpreadAngle);
            vel = bVector3(x * speed, y * speed, z * speed);
        } else if (d.EliminateUnnecessaryRandomness) {
            // Ranges here run from start to start plus delta along world axes: 5 and 2 give 5 to
            // 7.
            vel.x = d.VelocityStart.x + Uniform(d.VelocityDelta.x, &seed);
            vel.y = d.VelocityStart.y + Uniform(d.VelocityDelta.y, &seed);
            vel.z = d.VelocityStart.z + Uniform(d.VelocityDelta.z, &seed);
            acc.x = d.AccelStart.x + Uniform(d.AccelDelta.x, &seed);
            acc.y = d.AccelStart.y + Uniform(d.AccelDelta.y, &seed);
            acc.z = d.AccelStart.z + Uniform(d.AccelDelta.z, &seed);
        } else {
            // Delta reaches both ways here, so 5 and 2 give 3 to 7, and the velocity is turned by
            // the emitter's rows. The acceleration is not turned.
            const float lx = d.VelocityStart.x - d.VelocityDelta.x + 2.0f * Uniform(d.VelocityDelta.x, &seed);
            const float ly = d.VelocityStart.y - d.VelocityDelta.y + 2.0f * Uniform(d.VelocityDelta.y, &seed);
            const float lz = d.VelocityStart.z - d.VelocityDelta.z + 2.0f * Uniform(d.VelocityDelta.z, &seed);
            vel = bVector3(lz * m.v2.x + ly * m.v1.x + lx * m.v0.x, lz * m.v2.y + ly * m.v1.y + lx * m.v0.y,
                           lz * m.v2.z + ly * m.v1.z + lx * m.v0.z);
            acc.x = d.AccelStart.x - d.AccelDelta.x + 2.0f * Uniform(d.AccelDelta.x, &seed);
            acc.y = d.AccelStart.y - d.AccelDelta.y + 2.0f * Uniform(d.AccelDelta.y, &seed);
            acc.z = d.AccelStart.z - d.AccelDelta.z + 2.0f * Uniform(d.AccelDelta.z, &seed);
        }
        // Picks a point in a box of full size VolumeExtent around VolumeCenter: centre 1 and
        // extent 2 give 0 to 2.
        const bVector4 local(d.VolumeCenter.x + Uniform(d.VolumeExtent.x, &seed) - d.VolumeExtent.x * 0.5f,
                             d.VolumeCenter.y + Uniform(d.VolumeExtent.y, &seed) - d.VolumeExtent.y * 0.5f,
                             d.VolumeCenter.z + Uniform(d.VolumeExtent.z, &seed) - d.VolumeExtent.z * 0.5f,
                             1.0f);
        bVector4 pos;
        eMulVector(&pos, &m, &local);
        // Capped at 60 s because mLife holds 1024ths in 16 bits: 60 * 1024 is 61440, below the
        // limit of 65535.
        const float life =
            std::min(d.Life * (1.0f - d.LifeVariance) + Uniform(d.Life * d.LifeVariance, &seed), 60.0f);
        const float range = d.InitialAngleRange;
        // A range of 90 spreads 45 degrees to either side; negative values wrap to the top of the
        // 16-bit turn.
        const unsigned short angle = static_cast<unsigned short>(
            static_cast<int>(Uniform(range * 65536.0f / 360.0f, &seed) - range * 65536.0f / 720.0f));
        if (d.MotionInherit != 0.0f) {
            const float f = std::clamp(d.MotionInherit * (1.0f - d.MotionInheritVariance) +
                                           Uniform(d.MotionInherit * d.MotionInheritVariance, &seed),
                                       0.0f, 1.0f);
            if (!d.MotionLive)
                vel = bVector3(vel.x + mInheritVelocity.x * f, vel.y + mInheritVelocity.y * f,
                               vel.z + mInheritVelocity.z * f);
        }
        // Once the system holds 1024 particles, new ones are dropped unless IsInNIS is set. The
        // draws above have moved the seed on by then.
        if (!IsInNIS && gEmitterSystem && gEmitterSystem->GetNumParticles() >= 1024)
            continue;
        ++mNumParticles;
        EmitterParticle p{};
        p.mVel = vel, p.mAcc = acc;
        p.mPosX = pos.x, p.mPosY = pos.y, p.mPosZ = pos.z;
        p.mLife = static_cast<uint16_t>(std::max(life, 0.0f) * 1024.0f);
        p.mAngle = angle;
        p.mForceFieldData = -1;
        const bool direction = d.RandomRotationDirection && (seed & 1u);
        const unsigned int axis = static_cast<unsigned int>(bRandom(8, &seed));
        // Gives 1 - v to 1 + v, so 0.2 means 0.8 to 1.2. It draws without the emitter's seed.
        auto variance = [](float v) { return 1.0f + (v > 0.0f ? bRandom(2.0f * v) - v : 0.0f); };
        p.SetVariance(direction, axis, variance(d.SizeVariance), variance(d.ColorVariance),
                      variance(d.RotationVariance));
        GetStandardUVs(p.mUVStart, p.mUVEnd);
        if (d.TextureAnimation.AnimType != 0) {
            // AnimType is the side of a square sheet, so 4 means 16 frames. Start frame 5 is then
            // stored as 5 / 15 * 65535 = 21845.
            const int frames = d.TextureAnimation.AnimType * d.TextureAnimation.AnimType;
            const int start = d.TextureAnimation.RandomStartFrame ? bRandom(frames, &seed) : 0;
            // A single-frame book shows its one frame.
            p.mAnimFrame = frames > 1 ? static_cast<uint16_t>(static_cast<float>(start) /
                                                              static_cast<float>(frames - 1) * 65535.0f)
                                      : 0;
            GetAnimatedUVs(static_cast<EffectParticleAnimation>(d.TextureAnimation.AnimType), start,
                           &p.mUVStart, &p.mUVEnd);
        }
        mCurrentlyAttachedCloud->AddParticle(p, mDynamicData);
    }
    // Stays true when n was zero, so these effects do not depend on a particle being spawned;
    // failing to get a cloud skips them.
    if (sparks) {
        const bVector4 inherit(mInheritVelocity.x, mInheritVelocity.y, mInheritVelocity.z, 0.0f);
        for (int i = 0; i < d.NumXenonEffects; ++i)
            AddXenonEffect(mGroup, d.XenonEffect[i], &localWorld, &inherit, 1.0f);
    }
    mRandomSeed = seed;
}
