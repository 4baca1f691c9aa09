#pragma once
// What a drawn car's tyre leaves behind: skid marks on the road, the four
// surface effects (slip, slide, drive and smoke), chosen by the surface
// under the tyre and the tyre's condition, and the wheel-arch force field
// that carries the smoke round the wheel. The car connection drives the
// four tyre states from its packet once per served frame.

#include <cstddef>
#include <cstdint>

#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "Sim/common/SimSurface.hpp"
#include "World/SkidMaker.hpp"
#include "World/common/WWorldPos.hpp"

class AcidEffect;
class WCollider;
class WheelWellForceField;
namespace Attrib {
class RefSpec;
}

namespace SurfaceEffects {

class Effect {
public:
    Effect() = default;
    virtual ~Effect();
    Effect(const Effect &) = delete;
    Effect &operator=(const Effect &) = delete;

    void Set(const Attrib::RefSpec &spec);
    void SetKey(uint32_t key) { mEmitterKey = key; }
    // The live effect, made from the wanted key when it is not that already.
    bool CreateFX(const bMatrix4 &matrix);
    void ReleaseFX();
    void UpdateEffect(float intensity, const bVector3 &velocity, const bMatrix4 &car_matrix, float dT,
                      const bVector4 &pos);
    uint32_t GetEmitterKey() const { return mEmitterKey; }
    AcidEffect *GetGroup() const { return mGroup; }

    uint32_t mEmitterKey = 0;
    AcidEffect *mGroup = nullptr;
    uint32_t mGroupKey = 0;
};

class RampedEffect : public Effect {
public:
    void Set(const Attrib::RefSpec &spec, float min, float max);
    void Update(float value, const bVector3 &velocity, const bMatrix4 &car_matrix, float dT,
                const bVector4 &pos);

    float mMinValue = 0.0f;
    float mMaxValue = 1.0f;
};

} // namespace SurfaceEffects

enum TireCondition : uint32_t {
    kGrip = 0,
    kWet = 1,
    kFlat = 2,
    kDrift = 3,
    kDrag = 4,
};

enum eDecalType {
    DECAL_TYPE_NONE = -1,
    DECAL_TYPE_SKID_CONCRETE = 0,
    DECAL_TYPE_SKID_DIRT = 1,
    DECAL_TYPE_SKID_GRASS = 2,
    DECAL_TYPE_SKID_SAND = 3,
    DECAL_TYPE_SCRAPE_METAL = 4,
    DECAL_TYPE_SCRAPE_PLASTIC = 5,
    DECAL_TYPE_SCRAPE_WOOD = 6,
    DECAL_TYPE_SCRAPE_CONCRETE = 7,
};

class TireState : public bTNode<TireState> {
public:
    TireState();
    ~TireState();
    TireState(const TireState &) = delete;
    TireState &operator=(const TireState &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Finds the ground under the tyre; a new surface or condition picks
    // the effects again.
    void UpdateWorld(const WCollider *wc, bool rain, bool flat, DriverStyle style, DriverClass driverClass,
                     const SimSurface &surface);
    void SetSurface(const SimSurface &surface, bool requestLowLodEffect);
    void DoSkids(float intensity, const bVector3 &deltaPos, const bMatrix4 &tireWorldMatrix, float SkidWidth);
    void DoFX(float slipSpeed, float skidSpeed, float smokeQuantity, const bVector3 &tireVelocity,
              const bVector3 &tireNormal, const bMatrix4 &car_matrix, float dT);
    void UpdateWheelWellForces(float slip, const bMatrix4 &tirematrix, const bMatrix4 &car_matrix, float dT);
    void KillFX();
    void KillSkids() { mSkidMaker.MakeNoSkid(); }
    // The ground normal in car axes: straight up without a face.
    bVector3 GroundNormal() const;
    bool HasGround() const { return mWPos.OnValidFace(); }

    bVector4 mPrevTirePos{0.0f, 0.0f, 0.0f, 0.0f};
    WWorldPos mWPos;
    SkidMaker mSkidMaker;
    bVector4 mTirePos{0.0f, 0.0f, 0.0f, 0.0f};
    bVector4 mGroundPos{0.0f, 0.0f, 0.0f, 0.0f};
    float mRoll = 0.0f;
    bool mRaining = false;
    bool mFlat = false;
    DriverStyle mStyle = STYLE_RACING;
    bool mNISSmokeOverride = false;
    SimSurface mSurface{static_cast<const Attrib::Collection *>(nullptr)};
    SurfaceEffects::RampedEffect mSlipFX, mSkidFX, mDriveFX, mSmokeFX;
    // Kept for the next frame's choice of effects.
    bool mLowLod = true;
    const bVector3 *mTireLocalForceFieldSpline = nullptr;
    WheelWellForceField *mWheelWellForceField = nullptr;

    static bTList<TireState> &List();

private:
    float HeightAt(const bVector3 &carPoint) const;
};

// Switched on by a cinematic's smoke override of a car.
extern bool NISSmokeOverride;
extern float Tweak_MaxTimeSlippingToEmitSmoke;
extern int Tweak_DoFXSlip, Tweak_DoFXSlide, Tweak_DoFXSmoke, Tweak_DoFXDrive;
extern int SkipFEDisableSmoke;
