/*
 * Places points relative to the cones that trail a car, re-aims those cones, and steps all
 * drafters. A query on a point first turns it into a distance from the apex and a signed angle,
 * and IsInside on that pair decides whether the point counts at all. UpdateCones moves the cones
 * by writing their public fields, which the queries then read. UpdateDrafters lets the whole list
 * refresh its zones before it measures any pair, so no drafter is judged against a zone from the
 * tick before.
 */
#include "Physics/Drafter.hpp"

#include <cmath>
#include <cstddef>

#include "Interfaces/Simables/IDrafter.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "UMath/UVector3.hpp"

namespace {

constexpr float kQuarterTurn = 1.570796f;
constexpr float kNearApex = 1e-6f;
// A share per call, not per second, as UpdateCones takes no dT: for a small turn about a third of
// the gap is left after five calls (0.8^5 = 0.33).
constexpr float kTurnRate = 0.2f;

float Clamp(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace

// left stays zero until SetLeft is called; its dot product is then 0, so angles come out unsigned.
Cone::Cone()
    : center(0.0f, 0.0f, 0.0f), radius(1.0f), angle(1.0f), direction(1.0f, 0.0f, 0.0f),
      left(0.0f, 0.0f, 0.0f), mOffsetOfConeCenter(0.0f), mSideSoftWallWidth(10.0f),
      mInclanationSideSoftWall(0.01570796f), mBottomSoftWallWidth(0.5f),
      mInclanationBottomSoftWall(0.01570796f), mBufferZoneWidth(10.0f), mInclanationBufferZone(1.4f),
      mInclanationDraftingZone(0.7f) {}

void Cone::SetDirection(const UMath::Vector3 &v) {
    direction = UVector3(v).Normalize();
}

void Cone::SetLeft(const UMath::Vector3 &v) {
    left = UVector3(v).Normalize();
}

void Cone::GetCylindricalCoordinates(const UMath::Vector3 &p, float &rho, float &theta) const {
    UVector3 centerToPoint = UVector3(p) - center;
    rho = centerToPoint.Magnitude();
    theta = 0.0f;
    // This close to the apex there is no usable direction and the division would blow up, so theta
    // stays 0.
    if (rho > kNearApex) {
        // Normalize() would work out the same magnitude again.
        centerToPoint *= 1.0f / rho;
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
        theta = std::acos(Clamp(centerToPoint.Dot(direction), -1.0f, 1.0f));
        if (UVector3(left).Dot(centerToPoint) < 0.0f)
            theta = -theta;
    }
}

// Both ends and the sides count as inside. angle is the full opening, so each side gets half: with
// 0.22, theta may run from -0.11 to 0.11.
bool Cone::IsInside(const float &rho, const float &theta) const {
    return mOffsetOfConeCenter <= rho && rho <= radius && std::fabs(theta) <= angle * 0.5f;
}

bool Cone::IsInside(const UMath::Vector3 &p) const {
    float rho, theta;
    GetCylindricalCoordinates(p, rho, theta);
    return IsInside(rho, theta);
}

float Cone::GetNormalizedAlignmentAngle(const UMath::Vector3 &p) const {
    float rho, theta;
    GetCylindricalCoordinates(p, rho, theta);
    return GetNormalizedAlignmentAngle(rho, theta);
}

float Cone::GetNormalizedAlignmentAngle(const float &rho, const float &theta) const {
    if (!IsInside(rho, theta))
        return 1.0f;
    return Clamp(std::fabs(theta) / (angle * 0.5f), 0.0f, 1.0f);
}

float Cone::GetNormalizedDistanceToCenter(const UMath::Vector3 &p) const {
    float rho, theta;
    GetCylindricalCoordinates(p, rho, theta);
    return GetNormalizedDistanceToCenter(rho, theta);
}

float Cone::GetNormalizedDistanceToCenter(const float &rho, const float &theta) const {
    if (!IsInside(rho, theta))
        return 1.0f;
    // Measured from the apex, not from the near cut: with an offset of 10 and a radius of 35 the
    // smallest value inside is 10/35, about 0.29.
    return Clamp(std::fabs(rho) / radius, 0.0f, 1.0f);
}

float Cone::GetApproximatedDistance(const UMath::Vector3 &p) const {
    float rho, theta;
    GetCylindricalCoordinates(p, rho, theta);
    return GetApproximatedDistance(rho, theta);
}

float Cone::GetApproximatedDistance(const float &rho, const float &theta) const {
    const float half = angle * 0.5f;
    const float off = std::fabs(theta);
    if (IsInside(rho, theta)) {
        // The side gap is an arc length, rho times the angle left. With radius 35, angle 0.22, rho
        // 20 and theta 0.05 the end is 15 away and the side 20 * 0.06 = 1.2, so 1.2 is returned.
        const float toEnd = radius - rho;
        const float toSide = rho * (half - off);
        return toEnd < toSide ? toEnd : toSide;
    }
    // From beside or behind the apex, the apex itself is the nearest point of the cone.
    if (off >= kQuarterTurn)
        return rho;
    if (off < half)
        return rho - radius;
    if (rho < radius)
        return std::fabs(rho * (off - half));
    // To the far corner, by the law of cosines.
    return std::sqrt(radius * radius + rho * rho - 2.0f * radius * rho * std::cos(off - half));
}

// The regions are tested in a fixed order and the first match wins, so the far end takes
// precedence over the side, and the side over the buffer and drafting zones.
void Cone::GetDirectionAndAngleFromSoftWalls(const UMath::Vector3 &p, UMath::Vector3 &resultVector,
                                             float &inclination) const {
    resultVector = UMath::Vector3::kZero;
    inclination = 0.0f;
    float rho, theta;
    GetCylindricalCoordinates(p, rho, theta);
    if (!IsInside(rho, theta))
        return;
    if (radius - rho < mBottomSoftWallWidth) {
        resultVector = direction;
        inclination = mInclanationBottomSoftWall;
        return;
    }
    const float demiAngle = angle * 0.5f;
    if (std::fabs(rho * std::cos(std::fabs(theta) - demiAngle)) < mSideSoftWallWidth) {
        resultVector = theta >= 0.0f ? left : -UVector3(left);
        inclination = mInclanationSideSoftWall;
        return;
    }
    // With offset and buffer both 10, a point on the axis at 15 is pushed along the axis away from
    // the apex, while one at 25 falls through and is drawn back towards it.
    if (mOffsetOfConeCenter < rho && rho < mOffsetOfConeCenter + mBufferZoneWidth) {
        resultVector = direction;
        inclination = mInclanationBufferZone;
        return;
    }
    resultVector = -UVector3(direction);
    inclination = mInclanationDraftingZone;
}

DraftZone::DraftZone() : mOffsetOfDraftCone(10.0f), mOffsetOfStableCone(-2.0f) {
    mDraftCone.radius = 35.0f;
    mStableCone.radius = 10.0f;
    SetConeAngles(0.22f);
}

void DraftZone::UpdateCones(ISimable *simCar) {
    if (!simCar)
        return;
    const IRigidBody *body = simCar->GetRigidBody();
    if (!body)
        return;
    const UVector3 position(simCar->GetPosition());
    const float speed = body->GetSpeed();
    UVector3 carDirection;
    // At a crawl the velocity gives no steady heading, so the nose is used; above that the cones
    // trail the motion, even when the car slides.
    if (speed < 1.0f)
        body->GetForwardVector(carDirection);
    else
        carDirection = UVector3(body->GetLinearVelocity()).Normalize();
    const UVector3 target = -carDirection;
    const UVector3 current(mDraftCone.direction);
    const UVector3 newConeDirection = current + (target - current) * kTurnRate;
    UVector3 up;
    body->GetUpVector(up);
    // Perpendicular to the axis, so the sign of theta tells the two sides apart; SetLeft
    // normalises it.
    const UVector3 newConeLeft = up.Cross(newConeDirection);

    mDraftCone.mOffsetOfConeCenter = mOffsetOfDraftCone;
    mDraftCone.SetDirection(newConeDirection);
    mDraftCone.SetLeft(newConeLeft);
    // The apex sits ahead of the car by the same 10 m that IsInside cuts off, so on a settled axis
    // the zone begins at the car's position. The radius counts from that apex too.
    mDraftCone.center = position - newConeDirection * mOffsetOfDraftCone;
    // 35 m up to 1 m/s, 70 m from 70 m/s on.
    mDraftCone.radius = 35.0f + 35.0f * Clamp((speed - 1.0f) / 69.0f, 0.0f, 1.0f);

    mStableCone.mOffsetOfConeCenter = mOffsetOfStableCone;
    mStableCone.SetDirection(newConeDirection);
    mStableCone.SetLeft(newConeLeft);
    // The offset is negative, so this apex also lies ahead, by 2 m; as a minimum distance, -2 cuts
    // nothing off.
    mStableCone.center = position + newConeDirection * mOffsetOfStableCone;
}

void UpdateDrafters(float dT) {
    // By index and size each time: a drafter may go while it is called.
    const auto &list = IDrafter::GetList(DRAFTABLE_ALL);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (IDrafter *drafter = list[i])
            drafter->UpdateDraftZone();
    for (std::size_t i = 0; i < list.size(); ++i) {
        IDrafter *currentDrafter = list[i];
        if (!currentDrafter)
            continue;
        for (std::size_t j = 0; j < list.size(); ++j) {
            IDrafter *externalDrafter = list[j];
            if (j == i || !externalDrafter)
                continue;
            // Every ordered pair is visited, so four drafters with simables make twelve calls.
            if (ISimable *simCar = externalDrafter->GetSimable())
                currentDrafter->UpdateSituationInDraftZone(simCar->GetInstanceHandle(), dT);
        }
        currentDrafter->UpdateDrafting(dT);
    }
    // A pass of its own, so that UpdateDrafting has run down the whole list before any drafted
    // value is made.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (IDrafter *drafter = list[i])
            drafter->UpdateDrafted(drafter, dT);
}
