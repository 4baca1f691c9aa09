#pragma once
// One stream of particles of an effect, driven by an emitterdata
// collection: when it emits, how many particles, where and how they move.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "Render/ParticleQuad.hpp"

#include <cstddef>
#include <cstdint>

namespace Attrib {
class Collection;
}
class AcidEffect;
class AcidParticleCloud;

struct ParticleAnimationInfo {
    int32_t AnimType; // EffectParticleAnimation
    uint8_t FPS;
    uint8_t RandomStartFrame;
    uint8_t pad[2];
};
static_assert(sizeof(ParticleAnimationInfo) == 8);

struct ParticleTextureRecord {
    uint32_t mEnum; // the texture's name hash
    uint32_t mIndex;
};
struct EmittedGeometryRecord {
    uint32_t mEnum; // EmittedGeo
    uint32_t mIndex;
};

// The values of an emitterdata collection; all zero when absent.
struct EmitterDataValues {
    bVector4 VolumeExtent{}, VolumeCenter{}, VelocityStart{}, VelocityDelta{}, AccelStart{}, AccelDelta{};
    bVector4 Size{};
    uint32_t Color1 = 0, Color2 = 0, Color3 = 0, Color4 = 0; // 0xRRGGBBAA
    float ColorVariance = 0, SizeVariance = 0, RotationVariance = 0;
    float Speed = 0, SpeedVariance = 0, SpreadAngle = 0;
    int SpreadAsDisc = 0;
    float NumParticles = 0, NumParticlesVariance = 0, MinParticlesPerMeter = 0;
    float Life = 0, LifeVariance = 0;
    float InitialAngleRange = 0, RotationalVelocity = 0, RotationalVelocityEnd = 0;
    int RandomRotationDirection = 0;
    float MotionInherit = 0, MotionInheritVariance = 0;
    int MotionLive = 0;
    float StartDelay = 0;
    bool StartDelayRandomVariance = false;
    float OnCycle = 0, OnCycleVariance = 0, OffCycle = 0, OffCycleVariance = 0;
    bool IsOneShot = false, EliminateUnnecessaryRandomness = false, RenderLinked = false;
    float Gravity = 0, Drag = 0;
    int AxisConstraint = 0; // EffectParticleConstraint
    ParticleAnimationInfo TextureAnimation{};
    ParticleTextureRecord Texture{};
    int PostProcessingEffect = 0;
    EmittedGeometryRecord GeometryEmission{};
    // The spark effects (fuelcell_effect) every spawn fires.
    static constexpr int kMaxXenonEffects = 4;
    const Attrib::Collection *XenonEffect[kMaxXenonEffects] = {};
    int NumXenonEffects = 0;
};

class EmitterDataAttribWrapper {
public:
    explicit EmitterDataAttribWrapper(const Attrib::Collection *collection);
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void CalculateBases();
    const bMatrix4 &GetColourBasis() const { return mColourBasis; }
    const bVector4 &GetSizeBasis() const { return mSizeBasis; }
    const EmitterDataValues &GetAttributes() const { return mStaticData; }
    const Attrib::Collection *GetCollection() const { return mCollection; }
    // The curves at age fraction t: colour (R, G, B, A; 1.0 is 255) and size.
    bVector4 ColourAt(float t) const;
    float SizeAt(float t) const;
    // Age fraction of a particle with `life` 1/1024 s left: 1 when the data
    // gives no life.
    float AgeFraction(float life) const;

    const Attrib::Collection *mCollection;
    EmitterDataValues mStaticData;
    bMatrix4 mColourBasis{};
    bVector4 mSizeBasis{};
};

// Copies a particle attribute of `size` bytes (element `index` of an
// array); false, leaving `out`, when the collection lacks it, and false
// with a message when the database gives it another size.
bool ReadParticleAttribute(const Attrib::Collection *c, const char *name, void *out, std::size_t size,
                           uint32_t index = 0);

// x = bits 24-31 ... w = bits 0-7, each / 255.
void GetFloatColor(uint32_t colour, bVector4 &out);

enum EmitterControlState {
    ECS_ERROR = 0,
    ECS_NOT_STARTED = 1,
    ECS_DELAYING = 2,
    ECS_ON_CYCLE = 3,
    ECS_OFF_CYCLE = 4,
    ECS_ON = 5,
    ECS_OFF = 6,
};

class AcidEmitter;

struct EmitterControl {
    EmitterControlState mState = ECS_NOT_STARTED;
    float mTime = 0.0f;
    uint32_t mSeed = 0x5EED0001u; // the cycles' own stream
    // Whether the emitter emits this frame.
    bool Update(float dt, AcidEmitter *emitter, float *timeAdjustment);
};

class AcidEmitter {
public:
    enum : uint32_t { kOneShot = 0x01, kEnabled = 0x10 };
    struct LineSegment {
        bVector3 endPosition;
        bVector3 toStartPosition;
        float length;
    };

    AcidEmitter(const Attrib::Collection *data, AcidEffect *effect);
    ~AcidEmitter();
    AcidEmitter(const AcidEmitter &) = delete;
    AcidEmitter &operator=(const AcidEmitter &) = delete;
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void Enable() { mFlags |= kEnabled; }
    void Disable();
    bool IsEnabled() const { return (mFlags & kEnabled) != 0; }
    void MakeOneShot() { mFlags |= kOneShot; }
    bool IsOneShot() const { return (mFlags & kOneShot) != 0; }
    void SetIntensityRange(float lo, float hi) {
        mMinIntensity = lo;
        mMaxIntensity = hi;
    }
    void Update(float dt, float *timeAdjustment, bool closeEnough, float intensity,
                const bMatrix4 &localWorld, const LineSegment &segment);
    void SpawnParticles(float seconds, float intensity, const bMatrix4 &localWorld,
                        const LineSegment &segment);
    AcidParticleCloud *RequestUnusedParticleCloud(EmitterDataAttribWrapper *data);
    static void GetDiscVelocity(const bMatrix4 &m, float &x, float &y, float &z, uint32_t *seed,
                                float spread);
    static void GetConeVelocity(const bMatrix4 &m, float &x, float &y, float &z, uint32_t *seed,
                                float spread);
    static void GetStandardUVs(uint32_t &start, uint32_t &end) {
        start = 0;
        end = 0xFFFFFFFFu;
    }
    EmitterDataAttribWrapper *GetAttributes() const { return mDynamicData; }
    AcidEffect *GetAcidEffect() const { return mGroup; }
    EmitterControlState GetControlState() const { return mControl.mState; }
    float GetControlTime() const { return mControl.mTime; }
    uint32_t GetTextureHash() const;

    EmitterControl mControl;
    float mParticleAccumulation = 0.0f;
    uint32_t mRandomSeed = 0;
    uint32_t mFlags = 0;
    uint16_t mNumParticles = 0;
    uint16_t mListIndex = 0;
    bVector3 mInheritVelocity{0.0f, 0.0f, 0.0f};
    float mMinIntensity = 0.0f, mMaxIntensity = 1.0f;
    const void *mTexturePageRange = nullptr;
    EmitterDataAttribWrapper *mDynamicData = nullptr;
    AcidEffect *mGroup = nullptr;
    AcidParticleCloud *mCurrentlyAttachedCloud = nullptr;
    // Place in the effect's emitter list.
    AcidEmitter *mNext = nullptr;
    AcidEmitter *mPrev = nullptr;
};

// The seed every emitter's own stream is drawn from.
extern uint32_t EmitterRandomSeed;
