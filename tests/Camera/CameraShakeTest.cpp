// The shakers: what a hit starts, forced shakes, the on-off rule and the
// slow-motion rule.
#include "Misc/CameraShake.hpp"
#include "Sim/SimTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// CameraShakers outlives a test, so it is cleared on both sides: a shake left running could hold
// off the next test's hit.
struct Shakers : ::testing::Test {
    void SetUp() override { ResetCameraShakers(); }
    void TearDown() override { ResetCameraShakers(); }
};

TEST_F(Shakers, AHitStartsAShakeByItsWeightedSize) {
    // 350 is halfway from 100 to 600 and gets the halfway values: 0.1 + 0.5 * 0.3 = 0.25 and 0.3 +
    // 0.5 * 0.4 = 0.5 s. A hit of 99 starts nothing, and 5000 is held to what 600 gives.
    const struct {
        float weighted; // along z, weighed 1.0
        bool starts;
        float amplitude, duration;
    } cases[] = {{99, false, 0, 0},
                 {100, true, 0.1f, 0.3f},
                 {350, true, 0.25f, 0.5f},
                 {600, true, 0.4f, 0.7f},
                 {5000, true, 0.4f, 0.7f}};
    for (const auto &c : cases) {
        ResetCameraShakers();
        bVector3 hit(0, 0, c.weighted);
        MaybeCameraShake(1, &hit);
        const tShaker &s = CameraShakers[1];
        // A null pAmplitude marks a shaker at rest.
        ASSERT_EQ(s.pAmplitude != nullptr, c.starts) << c.weighted;
        if (!c.starts)
            continue;
        EXPECT_FLOAT_EQ(s.fDuration, c.duration) << c.weighted;
        EXPECT_FLOAT_EQ(std::fabs(s.vShake.z), c.amplitude) << c.weighted;
        EXPECT_FLOAT_EQ(s.GetAmplitude(), 1.0f) << c.weighted; // the envelope starts at full
    }
    // The side axes weigh 0.7: 140 across is a 98 hit.
    ResetCameraShakers();
    bVector3 side(140, 0, 0);
    MaybeCameraShake(0, &side);
    EXPECT_EQ(CameraShakers[0].pAmplitude, nullptr);
}

TEST_F(Shakers, AWeakerHitNeverCutsAStrongerShakeButAForcedOneDoes) {
    bVector3 strong(0, 0, 600), weak(0, 0, 100);
    MaybeCameraShake(0, &strong);
    UpdateCameraShakers(0.07f); // a tenth of the shake: amplitude 0.7
    // The strong shake has faded to 0.7 * 0.4 = 0.28, still above the 0.1 this hit would bring, so
    // its 0.7 s must not become 0.3 s.
    MaybeCameraShake(0, &weak);
    EXPECT_FLOAT_EQ(CameraShakers[0].fDuration, 0.7f);
    bVector3 forced(0.2f, 0, 0.3f);
    ForceCameraShake(0, &forced);
    EXPECT_FLOAT_EQ(CameraShakers[0].fDuration, 0.6f);
    // The forced x is stored with its sign turned, and the clock restarts at 0 although a shake
    // was running.
    EXPECT_EQ(CameraShakers[0].vShake.x, -0.2f);
    EXPECT_EQ(CameraShakers[0].fTime, 0.0f);
    UpdateCameraShakers(0.59f);
    EXPECT_NE(CameraShakers[0].pAmplitude, nullptr);
    // 0.59 s was just inside the forced 0.6 s; this step makes it 0.61 s and the shaker is
    // released.
    UpdateCameraShakers(0.02f);
    EXPECT_EQ(CameraShakers[0].pAmplitude, nullptr);
}

TEST_F(Shakers, OddHalfCyclesAreStill) {
    bVector3 v(0, 0, 1);
    ForceCameraShake(2, &v);
    tShaker &s = CameraShakers[2];
    const struct {
        float cycles;
        bool moving;
    } cases[] = {{0.5f, true}, {1.5f, false}, {2.5f, true}, {3.5f, false}};
    for (const auto &c : cases) {
        // The clock is set by hand to the middle of a cycle: 0 and 2 move, 1 and 3 rest.
        s.fTime = c.cycles / s.fFrequency;
        // GetShake has to write the zero itself, as a z left at 9 would count as moving.
        bVector3 out(9, 9, 9);
        GetShake(2, &out);
        EXPECT_EQ(out.z != 0.0f, c.moving) << c.cycles;
        // The envelope is still above half, so the rest comes from the cycle and not from a faded
        // shake.
        EXPECT_GT(s.GetAmplitude(), 0.5f) << c.cycles;
    }
}

TEST_F(Shakers, TheEnvelopeEndsAtItsLastPoint) {
    const struct {
        // The curve jumps from 0 to 1 at x = 0, which is why a shake begins at full strength.
        float x, y;
    } cases[] = {{-0.1f, 0}, {0, 1}, {0.05f, 0.85f}, {0.4f, 0.45f}, {0.75f, 0.2f}, {1.0f, 0}};
    for (const auto &c : cases)
        EXPECT_NEAR(ShakeAmplitudeEnvelope.GetValue(c.x), c.y, 1e-6f) << c.x;
    EXPECT_EQ(ShakeAmplitudeEnvelope.GetSlope(-1), 0.0f);
    EXPECT_EQ(ShakeAmplitudeEnvelope.GetSlope(4), 0.0f);
    EXPECT_EQ(ShakeAmplitudeEnvelope.GetIndex(2.0f), 4);
}

class ShakenViews : public SimTest::SimFixture {};

TEST_F(ShakenViews, OnlyAtNormalSpeedAndOnlyThePlayersViews) {
    bVector3 v(0, 0.5f, 0.5f);
    const bMatrix4 still{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(0, 0, 0, 1)};
    const struct {
        int view;
        float speed;
        bool turns;
    } cases[] = {{1, 1.0f, true}, {3, 1.0f, true}, {2, 1.0f, false}, {4, 1.0f, false}, {1, 0.5f, false}};
    for (const auto &c : cases) {
        SimTest::gKnobs.speed = c.speed;
        // The speed knob is set before the frame runs, and the next line makes sure Sim::GetSpeed
        // took it.
        Frame(Sim::kTickDuration);
        ASSERT_EQ(Sim::GetSpeed(), c.speed);
        ForceCameraShake(0, &v); // the frame's camera step advanced it
        bMatrix4 m = still;
        ApplyCameraShake(c.view, &m);
        EXPECT_EQ(m.v1.z != 0.0f, c.turns) << c.view << " " << c.speed;
        EXPECT_EQ(m.v3.x, 0.0f); // the eye stays
        // Starts below zero, so an unshaken view passes whether the value is left alone or set to
        // 0.
        float hud = -1.0f;
        ApplyHudShake(c.view, hud);
        EXPECT_EQ(hud > 0.0f, c.turns) << c.view << " " << c.speed;
    }
    // Slowed, the shakers still advance.
    const float before = CameraShakers[0].fTime;
    // The last case left the speed at 0.5, so this step runs slowed.
    UpdateCameraShakers(0.1f);
    EXPECT_GT(CameraShakers[0].fTime, before);
}

} // namespace
