#pragma once
// The gusting wind on one car. Each gust is drawn at random within the set
// range and held for 2 s; a car feels it in proportion to its speed, fully
// from 40 m/s.

#include "Physics/PhysicsTypes.hpp"
#include "UMath/UVector3.hpp"

class Wind {
public:
    Wind() : mWindMaxSpeed(0.0f), mWindMinSpeed(0.0f), mUpdateWindSpeedTimer(0.0f) {}
    ~Wind() {}

    // The orientation is in degrees: 0 blows along +z, 90 along -x. The
    // current gust stays until the next draw.
    void SetWindCondition(float minWindSpeed, float maxWindSpeed, float orientation);
    // The wind velocity for this tick.
    const UVector3 &Update(float dT, float carSpeed);

    const UVector3 &GetDirection() const { return mWindDirection; }
    Mps GetMaxSpeed() const { return mWindMaxSpeed; }
    const UVector3 &GetVelocity() const { return mWindVelocity; }

private:
    UVector3 mWindDirection;
    Mps mWindMaxSpeed;
    Mps mWindMinSpeed;
    UVector3 mWindVelocity;
    Seconds mUpdateWindSpeedTimer;
};
