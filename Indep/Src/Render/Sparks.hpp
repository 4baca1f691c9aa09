#pragma once
// Sparks and contrails: ballistic streaks with no per-frame physics (their
// place is a closed form of their age), spawned from spark effects that
// emitters and cars request during a frame.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

namespace Attrib {
class Collection;
}
class AcidEffect;
struct TextureInfo;

struct XenonEffectDef {
    float intensity;
    bVector4 vel;
    bMatrix4 mat;
    const Attrib::Collection *spec; // a fuelcell_effect
    AcidEffect *piggyback_effect;
};

// The requests of a frame, at most 20.
struct XenonEffectList {
    static constexpr int kMax = 20;
    XenonEffectDef mDefs[kMax];
    int mCount = 0;
};
extern XenonEffectList gNGEffectList;

struct NGParticle {
    bVector3 initialPos;
    uint32_t color; // A<<24 | B<<16 | G<<8 | R
    bVector3 vel;
    float gravity;
    uint16_t life; // 1/8191 s
    uint8_t length;
    uint8_t width;
    float age;
    int32_t isContrail;
};

struct ParticleList {
    static constexpr int kMaxParticles = 300;
    NGParticle mParticles[kMaxParticles];
    int mNumParticles = 0;
    TextureInfo *mContrail_tex = nullptr;
    TextureInfo *mSparks_tex = nullptr;
    TextureInfo *mCurrentTexture = nullptr;

    NGParticle *GetNextParticle() {
        return mNumParticles < kMaxParticles ? &mParticles[mNumParticles++] : nullptr;
    }
    void AgeParticles(float dt);
    void GeneratePolys();
};
extern ParticleList gParticleList;

// The spark streams' seed.
extern uint32_t randomSeed;

// Queues a spark effect for this frame (the 21st and later are dropped);
// only the matrix's translation is kept.
void AddXenonEffect(AcidEffect *piggyback, const Attrib::Collection *spec, const bMatrix4 *mat,
                    const bVector4 *vel, float intensity);
void ClearXenonEmitters();
// Ages the sparks, turns the frame's requests into sparks and queues their
// sprites.
void UpdateXenonEmitters(float dt);
void DrawXenonEmitters(class eView *view);

// The spawner of one fuelcell_emitter for one request.
class CGEmitter {
public:
    CGEmitter(const Attrib::Collection *emitter, const XenonEffectDef &request);
    void SpawnParticles(float dt, float intensity, bool contrail);

private:
    const Attrib::Collection *mEmitterDef;
    bVector4 mVel;
    bMatrix4 mLocalWorld;
};

// Spawns the particles of every emitter of a fuelcell_effect.
class NGEffect {
public:
    NGEffect(const XenonEffectDef &request, bool contrail);
};
