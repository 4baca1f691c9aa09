/*
 * Packs particle state into small integer fields and keeps a cloud of particles in one fixed
 * array, next to the counters and list links by which its owner manages it. The reference count is
 * separate from the particle count, so a cloud can still hold particles after its last holder has
 * let go, or have a holder and no particles yet.
 */
#pragma once
// Up to 50 live particles sharing one emitterdata description: moved every
// frame and drawn as camera-facing sprites, one strip, or one model each.

#include "Nokra/bVector.hpp"

#include <cstddef>
#include <cstdint>

class EmitterDataAttribWrapper;
class IAcidForceField;
class View;
struct TextureInfo;

struct EmitterParticle {
    bVector3 mVel;
    bVector3 mAcc;
    float mPosX, mPosY, mPosZ;
    uint32_t mUVStart, mUVEnd; // s high, t low, 65535 = 1.0
    uint16_t mLife;            // 1/1024 s left
    // Being 16 bits wide, the angle wraps by itself at a full turn; 16384 is a quarter turn.
    uint16_t mAngle;           // 65536 a turn
    uint16_t mAnimFrame;
    int16_t mForceFieldData; // -1 untouched, >= 0 carried, -2 released
    // bit 0 turn the other way, 1-3 rotation axis, 4-11 size, 12-19 colour,
    // 20-27 rotation-speed multipliers (x 63.75)
    uint32_t mVariance;

    // The limit of 4 is what eight bits can hold at this scale: 4.0 * 63.75 = 255.
    static float ClampV(float v) { return v < 0.0f ? 0.0f : (v > 4.0f ? 4.0f : v); }
    bool GetRotationDirection() const { return (mVariance & 1u) != 0; }
    // Three bits give 0 to 7, matching the eight entries of ROTATIONAL_AXIS. Low bits 1011 mean
    // axis 5 with the direction bit set.
    unsigned int GetRotationAxis() const { return (mVariance >> 1) & 7u; }
    // A stored 51 reads back as 0.8 and 255 as 4.0.
    float GetSizeVariance() const { return static_cast<float>((mVariance >> 4) & 0xFFu) / 63.75f; }
    float GetColorVariance() const { return static_cast<float>((mVariance >> 12) & 0xFFu) / 63.75f; }
    float GetRotationalVariance() const { return static_cast<float>((mVariance >> 20) & 0xFFu) / 63.75f; }
    void SetVariance(bool direction, unsigned int axis, float size, float colour, float rotation);
};

class AcidParticleCloud {
public:
    static constexpr unsigned int NUM_PARTICLES_PER_CLOUD = 50;

    AcidParticleCloud();
    // Because it is noexcept, a null return makes the new expression yield null without running
    // the constructor.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void Reset(EmitterDataAttribWrapper *data);
    void AddParticle(const EmitterParticle &particle, EmitterDataAttribWrapper *data = nullptr);
    // The index is not checked here or in SetParticle and must be below NUM_PARTICLES_PER_CLOUD.
    // SetParticle leaves the live count as it is.
    void GetParticle(unsigned int index, EmitterParticle &out) const { out = m_ParticleArray[index]; }
    void SetParticle(unsigned int index, const EmitterParticle &p) { m_ParticleArray[index] = p; }
    EmitterParticle *Particles() { return m_ParticleArray; }
    unsigned int GetNumParticles() const { return m_NumActiveParticles; }
    bool IsFull() const { return m_NumActiveParticles >= NUM_PARTICLES_PER_CLOUD; }
    const bVector3 *GetBoundingBox() const { return m_BoundingBox; }
    EmitterDataAttribWrapper *GetEmitterDataAttribWrapper() const { return mEmitterData; }
    int GetEmitterPostProcessingEffect() const;
    void Sort();
    void Update(float dt, IAcidForceField *const *fields, int numFields);
    void Render(View *view);
    void RenderLinked(View *view);
    void RenderGeometry(View *view);
    bVector3 GetLinkedParticleUpVector(View *view, unsigned int index) const;
    static int GetAnimatedTextureFrameIndex(int side, int fps, float dt, int position, int *newPosition);

    void AddReference() { ++mReferenceCount; }
    // Stops at zero, since the unsigned count would otherwise wrap to a huge value and the cloud
    // would look held for good.
    void RemoveReference() {
        if (mReferenceCount)
            --mReferenceCount;
    }
    unsigned int GetReferenceCount() const { return mReferenceCount; }

    // Place in the emitter system's cloud lists.
    AcidParticleCloud *mNext = nullptr;
    // There is one pair of links, so a cloud can be on only one list at a time.
    AcidParticleCloud *mPrev = nullptr;

private:
    EmitterParticle m_ParticleArray[NUM_PARTICLES_PER_CLOUD];
    bVector3 m_BoundingBox[2];
    unsigned int m_NumActiveParticles = 0;
    EmitterDataAttribWrapper *mEmitterData = nullptr;
    TextureInfo *mEmitterTexture = nullptr;
    unsigned int mReferenceCount = 0;
};

// The axes geometry particles spin about.
extern const bVector3 ROTATIONAL_AXIS[8];
