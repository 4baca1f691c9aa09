#pragma once
// Drafting: the cones that trail behind every drafting car, the queries the
// chassis asks of them, their placement each tick, and the once-per-tick
// update of every drafter that the simulation's rigid-body task runs after
// the bodies have moved. Lengths are metres, angles radians.

#include "UMath/UMath.hpp"

class ISimable;

// A cone lying along an axis from its apex. Points nearer the apex than
// mOffsetOfConeCenter or farther than radius are outside.
class Cone {
public:
    Cone();

    const UMath::Vector3 &GetDirection() const { return direction; }
    // Stored normalised; a zero vector stays zero.
    void SetDirection(const UMath::Vector3 &v);
    void SetLeft(const UMath::Vector3 &v);

    // rho: distance from the apex; theta: the signed angle from the axis,
    // negative to the right (against left).
    void GetCylindricalCoordinates(const UMath::Vector3 &p, float &rho, float &theta) const;
    bool IsInside(const float &rho, const float &theta) const;
    bool IsInside(const UMath::Vector3 &p) const;
    // 0 on the axis, 1 at the side; 1 outside.
    float GetNormalizedAlignmentAngle(const UMath::Vector3 &p) const;
    float GetNormalizedAlignmentAngle(const float &rho, const float &theta) const;
    // 0 at the apex, 1 at the far end; 1 outside.
    float GetNormalizedDistanceToCenter(const UMath::Vector3 &p) const;
    float GetNormalizedDistanceToCenter(const float &rho, const float &theta) const;
    // Roughly how far p is from the cone's boundary, positive inside.
    float GetApproximatedDistance(const UMath::Vector3 &p) const;
    float GetApproximatedDistance(const float &rho, const float &theta) const;
    // The push the cone gives a point inside it; both zero outside.
    void GetDirectionAndAngleFromSoftWalls(const UMath::Vector3 &p, UMath::Vector3 &resultVector,
                                           float &angle) const;

    UMath::Vector3 center;
    float radius; // length
    float angle;  // full opening angle
    UMath::Vector3 direction;
    UMath::Vector3 left;
    float mOffsetOfConeCenter;
    float mSideSoftWallWidth;
    float mInclanationSideSoftWall;
    float mBottomSoftWallWidth;
    float mInclanationBottomSoftWall;
    float mBufferZoneWidth;
    float mInclanationBufferZone;
    float mInclanationDraftingZone;
};

// The draft cone and a short stable cone close behind a car.
class DraftZone {
public:
    DraftZone();

    // Turns both cones a fifth of the way towards the car's rear and sets
    // them behind it; a null simable or one without a body leaves them.
    void UpdateCones(ISimable *simCar);
    const Cone &GetDraftCone() const { return mDraftCone; }
    void SetDraftConeRadius(const float &radius) { mDraftCone.radius = radius; }
    void SetStableConeRadius(const float &radius) { mStableCone.radius = radius; }
    void SetConeAngles(const float &angle) {
        mDraftCone.angle = angle;
        mStableCone.angle = angle;
    }

    Cone mDraftCone;
    Cone mStableCone;
    float mOffsetOfDraftCone;
    float mOffsetOfStableCone;
};

// Every registered drafter, in three passes: zones placed, then situations
// measured and drafting values made, then drafted values made.
void UpdateDrafters(float dT);
