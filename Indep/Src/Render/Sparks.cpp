/*
 * Turns queued spark requests into short-lived particles and hands them to the sprite manager.
 * AddXenonEffect fills gNGEffectList during the frame; UpdateXenonEmitters then ages the living
 * particles, moves the queue into sProcessing and builds an NGEffect for each request, whose
 * constructor runs a CGEmitter per emitter reference. New particles go into the fixed pool of
 * gParticleList, and GeneratePolys queues a sprite for each. Random draws continue one shared seed
 * from emitter to emitter.
 */
#include "Render/Sparks.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/Flares.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

XenonEffectList gNGEffectList;
ParticleList gParticleList;
uint32_t randomSeed = 0x5A4B0001u;

namespace {

XenonEffectList sProcessing;

float ReadFloat(const Attrib::Collection *c, const char *name) {
    // The value starts at zero, so that is the result whenever the read writes nothing.
    float v = 0.0f;
    ReadParticleAttribute(c, name, &v, sizeof(v));
    return v;
}
bVector4 ReadVector(const Attrib::Collection *c, const char *name) {
    float v[4] = {};
    ReadParticleAttribute(c, name, v, sizeof(v));
    return bVector4(v[0], v[1], v[2], v[3]);
}
float Uniform(float range, uint32_t *seed) {
    // A zero or negative range yields 0 and leaves the seed untouched.
    return range > 0.0f ? bRandom(range, seed) : 0.0f;
}

} // namespace

void AddXenonEffect(AcidEffect *piggyback, const Attrib::Collection *spec, const bMatrix4 *mat,
                    const bVector4 *vel, float intensity) {
    if (gNGEffectList.mCount >= XenonEffectList::kMax || !spec)
        return;
    // Slots are reused once the count is reset, so every field is written here, with zero velocity
    // and an identity matrix as the defaults.
    XenonEffectDef &d = gNGEffectList.mDefs[gNGEffectList.mCount++];
    d.intensity = intensity;
    d.vel = vel ? *vel : bVector4(0.0f, 0.0f, 0.0f, 0.0f);
    d.mat = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    if (mat)
        d.mat.v3 = mat->v3;
    d.spec = spec;
    d.piggyback_effect = piggyback;
}

// Drops waiting requests only; particles already spawned live out their time.
void ClearXenonEmitters() {
    gNGEffectList.mCount = 0;
    sProcessing.mCount = 0;
}

void ParticleList::AgeParticles(float dt) {
    // Life is counted in 1/8191 s. A step of 1/30 s is about 273.03 units, so a life of 8191
    // becomes 7917 after truncation.
    const float dl = dt * 8191.0f;
    int out = 0;
    for (int i = 0; i < mNumParticles; ++i) {
        NGParticle p = mParticles[i];
        // Dropping the particle here also keeps the subtraction below from going negative, which
        // an unsigned life could not hold.
        if (static_cast<float>(p.life) < dl)
            continue;
        p.age += dt;
        p.life = static_cast<uint16_t>(static_cast<float>(p.life) - dl);
        // Survivors are packed towards the front in their old order; out never passes i, so no
        // unread particle is overwritten.
        mParticles[out++] = p;
    }
    mNumParticles = out;
}

void ParticleList::GeneratePolys() {
    // The texture is looked up on first use and kept; while the lookup gives null it is tried
    // again on the next call.
    if (!mContrail_tex)
        mContrail_tex = GetTextureInfo(bStringHash("PS2_CONTRAIL"), 0, 0);
    if (!mSparks_tex)
        mSparks_tex = GetTextureInfo(bStringHash("PS2_SPARKS"), 0, 0);
    for (int i = 0; i < mNumParticles; ++i)
        NGSpriteManager.AddSpark(mParticles[i], mParticles[i].isContrail ? mContrail_tex : mSparks_tex);
}

void UpdateXenonEmitters(float dt) {
    // Ageing comes before spawning, so new particles do not lose a frame of life in the update
    // that creates them.
    gParticleList.AgeParticles(dt);
    // Working from a copy leaves the public queue empty, so a request added while these are
    // handled waits for the next update.
    sProcessing = gNGEffectList;
    gNGEffectList.mCount = 0;
    for (int i = 0; i < sProcessing.mCount; ++i) {
        const XenonEffectDef &d = sProcessing.mDefs[i];
        // A request of an effect switched off since is dropped.
        if (!d.piggyback_effect || d.piggyback_effect->IsEnabled())
            NGEffect effect(d, d.piggyback_effect == nullptr);
    }
    sProcessing.mCount = 0;
    gParticleList.GeneratePolys();
}

// Has nothing to do, as GeneratePolys has already queued the sprites during the update.
void DrawXenonEmitters(eView *) {}

NGEffect::NGEffect(const XenonEffectDef &request, bool contrail) {
    static const Attrib::Key kEmitters = Attrib::StringToKey("NGEmitter");
    // The emitter list has no stored count here: indices are read until GetData returns null. A
    // reference whose collection is not found is skipped and the rest still spawn.
    for (uint32_t i = 0;; ++i) {
        const auto *ref = static_cast<const Attrib::RefSpec *>(request.spec->GetData(kEmitters, i));
        if (!ref)
            break;
        if (const Attrib::Collection *c =
                Attrib::FindCollection(ref->GetClassKey(), ref->GetCollectionKey())) {
            CGEmitter emitter(c, request);
            // The spawn interval is a fixed 1/30 s, whatever the length of the frame.
            emitter.SpawnParticles(1.0f / 30.0f, 1.0f, contrail);
        }
    }
}

CGEmitter::CGEmitter(const Attrib::Collection *emitter, const XenonEffectDef &request)
    : mEmitterDef(emitter), mVel(request.vel), mLocalWorld(request.mat) {}

void CGEmitter::SpawnParticles(float dt, float intensity, bool contrail) {
    if (intensity <= 0.0f)
        return;
    const Attrib::Collection *c = mEmitterDef;
    const float numParticles = ReadFloat(c, "NumParticles"), variance = ReadFloat(c, "NumParticlesVariance");
    // A whole number of sparks, never below none: a fractional count would
    // never reach exactly zero and use up every spark.
    const float count = std::max(0.0f, std::round(intensity * numParticles * (1.0f - 100.0f * variance)));
    if (count <= 0.0f)
        return;
    // Start times are spread over the interval so that the particles do not all begin at one
    // point. Ten particles over 1/30 s are 1/300 s apart, the last at 0.03 s.
    const float step = dt / count;
    const bVector4 colour = ReadVector(c, "Colour1");
    // A component of 1.0 packs to 128. Colour (1, 0.5, 0, 1) gives 0x80004080, alpha in the top
    // byte and red in the lowest. The mask wraps, so 2.0 would pack to 0.
    const uint32_t packed = (static_cast<uint32_t>(static_cast<int>(colour.w * 128.0f)) & 0xFF) << 24 |
                            (static_cast<uint32_t>(static_cast<int>(colour.z * 128.0f)) & 0xFF) << 16 |
                            (static_cast<uint32_t>(static_cast<int>(colour.y * 128.0f)) & 0xFF) << 8 |
                            (static_cast<uint32_t>(static_cast<int>(colour.x * 128.0f)) & 0xFF);
    // The variance shortens every life by the same share: a Life of 2 with 0.25 gives 1.5 s,
    // stored as 12286 units.
    const float baseLife = ReadFloat(c, "Life") * (1.0f - ReadFloat(c, "LifeVariance"));
    const float lengthStart = ReadFloat(c, "LengthStart"), lengthDelta = ReadFloat(c, "LengthDelta");
    const float gravityStart = ReadFloat(c, "GravityStart"), gravityDelta = ReadFloat(c, "GravityDelta");
    const float height = ReadFloat(c, "HeightStart");
    const bVector4 extent = ReadVector(c, "VolumeExtent"), centre = ReadVector(c, "VolumeCenter");
    const bVector4 start = ReadVector(c, "VelocityStart"), inherit = ReadVector(c, "VelocityInherit");
    const bVector4 delta = ReadVector(c, "VelocityDelta");
    const bMatrix4 &m = mLocalWorld;
    // The start velocity turned into the world by the request's rotation.
    const bVector3 turned(start.x * m.v0.x + start.y * m.v1.x + start.z * m.v2.x,
                          start.x * m.v0.y + start.y * m.v1.y + start.z * m.v2.y,
                          start.x * m.v0.z + start.y * m.v1.z + start.z * m.v2.z);
    uint32_t seed = randomSeed;
    float t = 0.0f;
    for (float left = count; left > 0.0f; left -= 1.0f, t += step) {
        // This already counts the slot as used. When the pool of 300 is full the remaining
        // particles are given up.
        NGParticle *p = gParticleList.GetNextParticle();
        if (!p)
            break;
        const float length = lengthStart + Uniform(lengthDelta, &seed);
        if (length < 0.0f) {
            // Hands back the slot just taken, since its fields have not been filled in, and ends
            // this emitter's spawning.
            --gParticleList.mNumParticles;
            break;
        }
        // A draw of 0 gives 1 - delta and a draw of delta gives 1 + delta, so a delta of 0.2
        // scales the axis by 0.8 to 1.2.
        const float sx = 1.0f - delta.x + 2.0f * Uniform(delta.x, &seed);
        const float sy = 1.0f - delta.y + 2.0f * Uniform(delta.y, &seed);
        const float sz = 1.0f - delta.z + 2.0f * Uniform(delta.z, &seed);
        const bVector3 vel((inherit.x * mVel.x + turned.x) * sx, (inherit.y * mVel.y + turned.y) * sy,
                           (inherit.z * mVel.z + turned.z) * sz);
        const float gravity = gravityStart - gravityDelta + 2.0f * Uniform(gravityDelta, &seed);
        // The extent is the full width of the box, not half: with centre 0 and extent 2, draws of
        // 0 and 2 land at -1 and 1.
        const float lx = centre.x + Uniform(extent.x, &seed) - extent.x * 0.5f;
        const float ly = centre.y + Uniform(extent.y, &seed) - extent.y * 0.5f;
        const float lz = centre.z + Uniform(extent.z, &seed) - extent.z * 0.5f;
        const bVector3 pos(lx * m.v0.x + ly * m.v1.x + lz * m.v2.x + m.v3.x,
                           lx * m.v0.y + ly * m.v1.y + lz * m.v2.y + m.v3.y,
                           lx * m.v0.z + ly * m.v1.z + lz * m.v2.z + m.v3.z);
        // Moves the start along the path by this particle's own offset t. The gravity term has no
        // factor of one half, so the value acts as half the acceleration, along z.
        p->initialPos = bVector3(pos.x + vel.x * t, pos.y + vel.y * t, pos.z + vel.z * t + gravity * t * t);
        p->isContrail = contrail ? 1 : 0;
        p->color = packed;
        // The 16-bit field caps life at about 8 s.
        p->life = static_cast<uint16_t>(std::clamp(baseLife * 8191.0f, 0.0f, 65535.0f));
        p->vel = vel;
        p->gravity = gravity;
        p->age = t;
        // Negative lengths were rejected above, so only the upper limit is needed; the width has
        // had no such test and is clamped at both ends.
        p->length = static_cast<uint8_t>(std::min(length, 255.0f));
        p->width = static_cast<uint8_t>(std::clamp(height, 0.0f, 255.0f));
    }
    // Stored back after either break as well, so the next emitter does not repeat the same draws.
    randomSeed = seed;
}
