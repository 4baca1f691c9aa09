// The jump prediction: a car's coming flight over flat ground from its
// wheels, its velocity and gravity, one sample per 3 m of travel.
#include "Camera/CameraAI.hpp"

#include "Support/GameFakes.hpp"
#include "Support/WorldSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace Fakes;

class AverageAirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Flat ground at y = 0 for 500 m around the origin.
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(500.0f, "asphalt"));
        mCar.mCollision.mGravity = -9.81f;
    }
    void TearDown() override { mWorld.reset(); }
    // The car's wheels all at height y, moving at v.
    void Fly(float y, const UMath::Vector3 &v) {
        for (auto &w : mCar.mChassis.mWheels)
            w.y = y;
        mCar.mBody.mVelocity = v;
        mCar.mBody.mSpeed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    // The flight of a point from height y0 rising at vy under gravity, seen
    // at times first, first + dt, ... up to its landing or the horizon.
    struct Flight {
        float average = 0, highest = 0, last = 0;
    };
    static Flight Expected(float y0, float vy, float first, float dt, int samples) {
        Flight f;
        f.highest = y0;
        float sum = 0;
        int i = 1;
        for (; i <= samples; ++i) {
            const float t = first + static_cast<float>(i - 1) * dt;
            f.last = t;
            const float h = y0 + vy * t - 0.5f * 9.81f * t * t;
            if (h <= 0)
                break;
            sum += h;
            f.highest = std::fmax(f.highest, h);
        }
        f.average = sum / static_cast<float>(std::min(i, samples));
        return f;
    }
    Log mLog;
    Car mCar{mLog};
    std::unique_ptr<LoadedWorld> mWorld;
};

TEST_F(AverageAirTest, AnAirborneCarFliesUntilItLandsOnTheGround) {
    // 20 m/s ahead: 20 samples over 3 s, 0.15 s apart, shifted by one as the
    // wheels are half a metre up already; it lands between 1.05 and 1.2 s.
    Fly(0.5f, UMath::Vector3(0, 5, std::sqrt(400.0f - 25.0f)));
    mCar.mBody.mSpeed = 20.0f;
    float highest = -1, air = -1;
    const float m = CameraAI::AverageAir(&mCar.mSimable, 3.0f, &highest, &air);
    const Flight want = Expected(0.5f, 5.0f, 0.3f, 0.15f, 19);
    EXPECT_NEAR(air, 1.2f, 1e-4f);
    EXPECT_NEAR(air, want.last, 1e-4f);
    EXPECT_NEAR(highest, want.highest, 1e-3f);
    EXPECT_NEAR(m, want.average, 1e-3f);
    EXPECT_GT(m, 1.0f);
}

TEST_F(AverageAirTest, ACarOnTheGroundSamplesFromItsFirstStep) {
    Fly(0.0f, UMath::Vector3(0, 8, std::sqrt(900.0f - 64.0f)));
    mCar.mBody.mSpeed = 30.0f;
    float highest = -1, air = -1;
    const float m = CameraAI::AverageAir(&mCar.mSimable, 3.0f, &highest, &air);
    // 30 samples 0.1 s apart from 0.1 s; the flight lasts about 1.63 s.
    const Flight want = Expected(0.0f, 8.0f, 0.1f, 0.1f, 29);
    EXPECT_NEAR(air, want.last, 1e-4f);
    EXPECT_NEAR(air, 1.7f, 1e-4f);
    EXPECT_NEAR(highest, want.highest, 1e-3f);
    EXPECT_NEAR(m, want.average, 1e-3f);
}

TEST_F(AverageAirTest, NoPredictionForASlowCarOrTooShortAHorizon) {
    struct Case {
        const char *what;
        float speed, horizon;
    } cases[] = {
        {"below 10 m/s", 9.9f, 3.0f}, {"no sample", 20.0f, 0.1f}, {"one step, nothing between", 20.0f, 0.2f}};
    for (const Case &c : cases) {
        Fly(0.5f, UMath::Vector3(0, 0, c.speed));
        float highest = 0, air = 0;
        const float m = CameraAI::AverageAir(&mCar.mSimable, c.horizon, &highest, &air);
        EXPECT_EQ(m, 0.0f) << c.what;
        EXPECT_TRUE(std::isfinite(m)) << c.what;
    }
    EXPECT_EQ(CameraAI::AverageAir(nullptr, 3.0f, nullptr, nullptr), 0.0f);
}

} // namespace
