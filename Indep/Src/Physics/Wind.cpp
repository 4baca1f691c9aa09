#include "Physics/Wind.hpp"

#include <cmath>

#include "Nokra/bMath.hpp"

namespace {

// Below this there is no wind.
constexpr float kNoWind = 1e-6f;
constexpr Seconds kGustTime = 2.0f;
// A car at this speed or faster feels the whole gust.
constexpr Mps kFullWindSpeed = 40.0f;
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

} // namespace

void Wind::SetWindCondition(float minWindSpeed, float maxWindSpeed, float orientation) {
    mWindMinSpeed = minWindSpeed;
    mWindMaxSpeed = maxWindSpeed;
    if (maxWindSpeed < kNoWind) {
        mWindDirection = UVector3(0.0f, 0.0f, 0.0f);
        return;
    }
    const float a = orientation * kDegreesToRadians;
    mWindDirection = UVector3(-std::sin(a), 0.0f, std::cos(a));
}

const UVector3 &Wind::Update(float dT, float carSpeed) {
    if (mWindMaxSpeed < kNoWind) {
        mWindVelocity = UVector3(0.0f, 0.0f, 0.0f);
        return mWindVelocity;
    }
    mUpdateWindSpeedTimer -= dT;
    if (!(mUpdateWindSpeedTimer < 0.0f))
        return mWindVelocity;
    mUpdateWindSpeedTimer = kGustTime;
    // The default seed is recorded with the input, so replays draw the same gusts.
    const float r = bRandom(1.0f);
    const float gust = mWindMinSpeed + (mWindMaxSpeed - mWindMinSpeed) * r;
    float k = carSpeed / kFullWindSpeed;
    k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
    mWindVelocity = mWindDirection * (gust * k);
    return mWindVelocity;
}
