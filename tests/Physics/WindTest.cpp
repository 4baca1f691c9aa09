// The gusting wind on a car: direction, gusts drawn from the default seed,
// held for 2 s and scaled by the car's speed.

#include <gtest/gtest.h>

#include <cmath>

#include "Nokra/bMath.hpp"
#include "Physics/Wind.hpp"

namespace {

// Each test sets up its own Wind with SetWindCondition (minimum, maximum, orientation in degrees)
// and reads it through GetDirection or Update, which takes seconds and the car's speed. A draw
// advances the global bDefaultSeed, so the tests whose results hang on a draw set it first. The
// exact gusts are predicted by repeating the draws on a copy of that seed.
TEST(Wind, NoWindWithoutAMaximum) {
    Wind w;
    EXPECT_EQ(w.Update(0.1f, 80.0f).Magnitude(), 0.0f) << "a new wind is still";
    for (float orientation : {0.0f, 45.0f, 270.0f}) {
        w.SetWindCondition(0.0f, 0.0f, orientation);
        EXPECT_EQ(w.GetDirection().Magnitude(), 0.0f);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(w.Update(0.1f, 80.0f).Magnitude(), 0.0f);
    }
}

TEST(Wind, DirectionFromTheOrientation) {
    // The expected pairs are (-sin, cos) of the orientation: 90 degrees gives x = -1 and z = 0.
    struct Case {
        float degrees, x, z;
    } const cases[] = {{0.0f, 0.0f, 1.0f}, {90.0f, -1.0f, 0.0f}, {180.0f, 0.0f, -1.0f}, {-90.0f, 1.0f, 0.0f}};
    for (const Case &c : cases) {
        Wind w;
        w.SetWindCondition(1.0f, 2.0f, c.degrees);
        EXPECT_NEAR(w.GetDirection().x, c.x, 1e-6f) << c.degrees;
        EXPECT_EQ(w.GetDirection().y, 0.0f);
        EXPECT_NEAR(w.GetDirection().z, c.z, 1e-6f) << c.degrees;
    }
}

TEST(Wind, GustsScaleWithTheCarsSpeed) {
    // z is 5 times carSpeed / 40, with that factor held between 0 and 1: 20 gives 2.5, 80 still 5,
    // -10 gives 0.
    struct Case {
        float carSpeed, z;
    } const cases[] = {{80.0f, 5.0f}, {40.0f, 5.0f}, {20.0f, 2.5f}, {0.0f, 0.0f}, {-10.0f, 0.0f}};
    for (const Case &c : cases) {
        Wind w;
        // Equal limits make the gust 5 whatever is drawn.
        w.SetWindCondition(5.0f, 5.0f, 0.0f);
        const UVector3 v = w.Update(1.0f / 60.0f, c.carSpeed);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, c.z) << c.carSpeed;
    }
}

TEST(Wind, AGustHoldsTwoSecondsAndIsDrawnFromTheDefaultSeed) {
    bDefaultSeed = 0x1234567u;
    Wind w;
    w.SetWindCondition(2.0f, 10.0f, 0.0f);
    // Copied before Update moves the global seed on.
    uint32_t seed = bDefaultSeed;
    const float first = 2.0f + 8.0f * bRandom(1.0f, &seed);
    EXPECT_EQ(w.Update(0.5f, 40.0f).z, first);
    EXPECT_EQ(bDefaultSeed, seed) << "drawn from the default seed";
    EXPECT_EQ(w.Update(1.0f, 40.0f).z, first);
    EXPECT_EQ(w.Update(0.9f, 40.0f).z, first) << "1.9 s after the draw";
    const float second = 2.0f + 8.0f * bRandom(1.0f, &seed);
    ASSERT_NE(second, first);
    EXPECT_EQ(w.Update(0.6f, 40.0f).z, second) << "2.5 s after the draw";
    EXPECT_EQ(bDefaultSeed, seed);

    // A new condition keeps the gust until the next draw; a maximum of 0
    // clears it at the next update.
    w.SetWindCondition(2.0f, 10.0f, 90.0f);
    // z holds although 90 degrees points along x, so the old direction is held too.
    EXPECT_EQ(w.Update(0.1f, 40.0f).z, second);
    w.SetWindCondition(0.0f, 0.0f, 90.0f);
    EXPECT_EQ(w.Update(0.1f, 40.0f).Magnitude(), 0.0f);
}

TEST(Wind, AReversedRangeIsKept) {
    bDefaultSeed = 99u;
    Wind w;
    w.SetWindCondition(10.0f, 4.0f, 0.0f);
    for (int i = 0; i < 20; ++i) {
        // Each 2.5 s step outlasts the hold, so every pass draws anew.
        const float z = w.Update(2.5f, 40.0f).z;
        EXPECT_GT(z, 4.0f);
        EXPECT_LE(z, 10.0f);
    }
}

} // namespace
