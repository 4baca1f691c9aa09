#pragma once
// The ground contact of one wheel of a body: where the wheel point is, how
// fast it moves, the ground plane under it and the road surface it reports.
// The chassis tyres derive from it. A surface, once touched, is reported for
// its STICK time so that short patches of another do not flicker the result.

#include <cstdint>

#include "Sim/common/SimSurface.hpp"
#include "UMath/UMath.hpp"
#include "World/common/WWorldPos.hpp"

class IRigidBody;
class WCollider;

class Wheel {
public:
    // Asks the dynamic surfaces (puddles, spills) for the surface at the wheel.
    static constexpr uint32_t kUseDynamicSurfaces = 2;

    explicit Wheel(unsigned int flags);

    // Clears the contact state, the surface and the ground cache; the arm,
    // the position and the flags stay.
    void Reset();
    // Counts the stick time down; a step not smaller than what is left clears it.
    void UpdateTime(float dT);
    // Takes the offered surface once the stick time has run out; offering
    // the kept surface again re-arms it.
    void UpdateSurface(const SimSurface &surface);
    // Places the wheel from the body and refreshes its ground and surface;
    // answers whether a ground face is known. The centre of gravity is a
    // world-space offset from the body position.
    bool UpdatePosition(const UMath::Vector3 &angularVelocity, const UMath::Vector3 &linearVelocity,
                        const UMath::Matrix4 &bodyMatrix, const UMath::Vector3 &centreOfGravity, float dT,
                        float radius, bool flag, const WCollider *collider, float heightLimit);
    // The first placement from a body at rest in time, searching no higher
    // than the per-tick callers do (the body's height).
    bool InitPosition(const IRigidBody &body, float radius);

    const UMath::Vector3 &GetPosition() const { return mPosition; }
    const UMath::Vector3 &GetVelocity() const { return mVelocity; }
    const UMath::Vector3 &GetWorldArm() const { return mWorldArm; }
    const UMath::Vector3 &GetLocalArm() const { return mLocalArm; }
    void SetLocalArm(const UMath::Vector3 &arm) { mLocalArm = arm; }
    const UMath::Vector4 &GetNormal() const { return mNormal; }
    const SimSurface &GetSurface() const { return mSurface; }
    float GetSurfaceStick() const { return mSurfaceStick; }
    const WWorldPos &GetWorldPos() const { return mWorldPos; }
    unsigned int GetFlags() const { return mFlags; }

protected:
    // The surface the ground search found, offered as UpdateSurface does.
    void OfferSurface(const Attrib::Collection *found);

    WWorldPos mWorldPos;
    UMath::Vector4 mNormal;
    alignas(16) UMath::Vector3 mPosition;
    uint32_t mFlags;
    alignas(16) UMath::Vector3 mForce;
    float mAirTime;
    alignas(16) UMath::Vector3 mLocalArm;
    float mCompression;
    alignas(16) UMath::Vector3 mWorldArm;
    uint32_t pad;
    alignas(16) UMath::Vector3 mVelocity;
    uint32_t pad2;
    SimSurface mSurface;
    float mSurfaceStick;
    UMath::Vector4 mIntegral;
    // The kept surface's STICK, read while it has been kept all along (the
    // wheel holds its collection): null once the surface is taken anew.
    const Attrib::Collection *mStickSurface;
    float mStickValue;
};
