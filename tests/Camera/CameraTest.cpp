// The render camera: keys and rates, the freeze, the eye of a matrix,
// projection and hand-held noise.
#include "Camera/Camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The camera takes a world-to-view matrix, so the eye lies at the negated translation:
// Translation(-5, 0, 0) puts it at x = 5.
bMatrix4 Translation(float x, float y, float z) {
    return bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(x, y, z, 1)};
}

// Sets the global freeze for one scope and puts the old value back on the way out, even when a
// failed ASSERT returns early. With 0 it makes sure that the camera does update.
struct Frozen {
    explicit Frozen(int on) : saved(Camera::StopUpdating) { Camera::StopUpdating = on; }
    ~Frozen() { Camera::StopUpdating = saved; }
    int saved;
};

TEST(Camera, RatesFollowTheTimeStep) {
    Frozen thaw(0);
    Camera c;
    EXPECT_EQ(c.VelocityKey.Position.x, 0.0f); // the start is set twice
    c.SetCameraMatrix(Translation(-2, 0, 0), 0.5f);
    // The distance is taken from the keys, so the test doesn't depend on where a new camera
    // starts.
    const float moved = c.GetCurrentKey().Position.x - c.PreviousKey.Position.x;
    EXPECT_FLOAT_EQ(c.GetVelocityPosition()->x, moved / 0.5f);
    const float rate = c.GetVelocityPosition()->x;
    // At dt 0 both keys move on but the rates stay.
    c.SetCameraMatrix(Translation(-5, 0, 0), 0.0f);
    // The step to 5 pushes the earlier eye, 2, into the previous key; the rate is kept, as there
    // is no time to divide by.
    EXPECT_EQ(c.GetPosition()->x, 5.0f);
    EXPECT_EQ(c.GetPreviousPosition()->x, 2.0f);
    EXPECT_EQ(c.GetVelocityPosition()->x, rate);
    // A cut: every rate is zero, whatever dt.
    c.ClearVelocity();
    // Changed along with the eye, to show that the cut zeroes the other rates too and not just the
    // position's.
    c.SetFocalDistance(3.0f);
    // Without the cut, 5 to 40 in 0.01 s would be a rate of 3500. The step also uses up the
    // request, so bClearVelocity is false again and later steps have rates.
    c.SetCameraMatrix(Translation(-40, 0, 0), 0.01f);
    EXPECT_EQ(c.GetVelocityPosition()->x, 0.0f);
    EXPECT_EQ(c.VelocityKey.FocalDistance, 0.0f);
    EXPECT_EQ(c.ElapsedTime, 1.0f);
    EXPECT_FALSE(c.bClearVelocity);
}

TEST(Camera, ANarrowingFieldOfViewHasANegativeRate) {
    Frozen thaw(0);
    Camera c;
    const bAngle fov = c.GetFieldOfView();
    c.SetCameraMatrix(*c.GetCameraMatrix(), 1.0f / 60.0f);
    // SetFieldOfView takes no time step; the SetCameraMatrix after it supplies the 1/60 s. One
    // angle unit lost in that time is -60 units a second, read back as a signed 16-bit number.
    c.SetFieldOfView(static_cast<bAngle>(fov - 1));
    c.SetCameraMatrix(*c.GetCameraMatrix(), 1.0f / 60.0f);
    EXPECT_EQ(static_cast<int16_t>(c.GetVelocityFieldOfView()), -60);
}

TEST(Camera, FrozenChangesNothing) {
    Camera c;
    c.SetCameraMatrix(Translation(-1, 2, 3), 0.25f);
    CameraParams current = c.CurrentKey, previous = c.PreviousKey, velocity = c.VelocityKey;
    const float elapsed = c.ElapsedTime;
    {
        Frozen freeze(1);
        // Both the matrix and the time step differ from the first call's, so a key or an
        // ElapsedTime written during the freeze would show.
        c.SetCameraMatrix(Translation(9, 9, 9), 0.5f);
    }
    // The keys are compared byte for byte, which covers their fields without naming them;
    // ElapsedTime lies outside the keys and is checked on its own.
    EXPECT_EQ(std::memcmp(&current, &c.CurrentKey, sizeof current), 0);
    EXPECT_EQ(std::memcmp(&previous, &c.PreviousKey, sizeof previous), 0);
    EXPECT_EQ(std::memcmp(&velocity, &c.VelocityKey, sizeof velocity), 0);
    EXPECT_EQ(c.ElapsedTime, elapsed);
}

TEST(Camera, EyeDirectionAndTargetOfAMatrix) {
    Frozen thaw(0);
    Camera c;
    // A quarter turn about z with a translation: the eye is -(R^T t).
    const bMatrix4 m{bVector4(0, 1, 0, 0), bVector4(-1, 0, 0, 0), bVector4(0, 0, 1, 0), bVector4(3, 4, 5, 1)};
    c.SetTargetDistance(2.0f);
    c.SetCameraMatrix(m, 1.0f);
    const float t[3] = {3, 4, 5};
    // Repeats the rotation of m and has to change with it. Row 0 gives -4, row 1 gives 3 and row 2
    // gives -5, so the eye is (-4, 3, -5).
    const float rows[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        float e = 0;
        for (int j = 0; j < 3; ++j)
            e -= t[j] * rows[i][j];
        EXPECT_FLOAT_EQ((&c.GetPosition()->x)[i], e) << i;
    }
    EXPECT_FLOAT_EQ(c.GetDirection()->z, 1.0f);
    // The direction is +z here, so the target lies 2 further along z, at -3.
    EXPECT_FLOAT_EQ(c.GetTarget()->z, c.GetPosition()->z + 2.0f);
    UMath::Vector3 sim = c.GetPositionSimSpace();
    // Simulation space takes (-y, z, x) of the eye, here (-3, -5, -4).
    EXPECT_EQ(sim.x, -c.GetPosition()->y);
    EXPECT_EQ(sim.y, c.GetPosition()->z);
    EXPECT_EQ(sim.z, c.GetPosition()->x);
}

TEST(Camera, ProjectionOfThePlaneAndOfStraightAhead) {
    Frozen thaw(0);
    Camera c;
    c.SetCameraMatrix(Translation(0, 0, 0), 1.0f);
    const struct {
        // The first point has depth 0, where dividing by depth has no result; the projection has
        // to answer 0, 0 instead.
        bVector3 world;
        float x, y;
    } cases[] = {
        {bVector3(4, -3, 0), 0, 0}, // in the camera's plane
        {bVector3(0, 0, 7), 0, 0},  // straight ahead
    };
    for (const auto &k : cases) {
        // Starts at 9 so that a call that writes nothing fails.
        bVector2 out(9, 9);
        c.ProjectNormalized(&k.world, &out);
        EXPECT_EQ(out.x, k.x);
        EXPECT_EQ(out.y, k.y);
    }
    // Off to the side by the half field of view's tangent lands at 1.
    const float half = static_cast<float>(c.GetFieldOfView()) * (3.14159265f / 65536.0f);
    // A full turn is 65536 angle units, so pi / 65536 gives half the field in radians. The point
    // is 10 deep and 10 * tan(half) aside, which is the edge of the view.
    bVector3 edge(std::tan(half) * 10.0f, 0, 10.0f);
    bVector2 out;
    c.ProjectNormalized(&edge, &out);
    EXPECT_NEAR(out.x, 1.0f, 1e-4f);
}

TEST(Camera, NoiseIsTheIntegerLattice) {
    EXPECT_EQ(Camera::NoiseBase(0), 1.0f - 1376312589.0f / 1073741824.0f);
    // Integers interpolate to the lattice itself; halves to the mean.
    EXPECT_EQ(Camera::NoiseInterpolated(3.0f), Camera::NoiseBase(3));
    // -1.5 lies between -2 and -1, so the lower neighbour must come from rounding down; cutting
    // toward zero would pick -1 and the wrong pair.
    EXPECT_FLOAT_EQ(Camera::NoiseInterpolated(-1.5f), 0.5f * (Camera::NoiseBase(-2) + Camera::NoiseBase(-1)));
    for (float x : {-7.3f, 0.0f, 0.37f, 12.9f}) {
        EXPECT_LE(std::fabs(Camera::Noise(x)), 2.0f) << x;
        EXPECT_LE(std::fabs(Camera::Noise2(x)), 1.75f) << x;
    }
}

TEST(Camera, ZeroAmplitudesStillRunTheLowPass) {
    Camera c;
    bMatrix4 m = Translation(1, 2, 3);
    const bMatrix4 before = m;
    c.ApplyNoise(&m, 0.3f, 1.0f);
    const float *a = &m.v0.x, *b = &before.v0.x;
    // Walks the matrix as 16 floats in a row, which relies on its four vectors lying back to back.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-6f) << i;
    EXPECT_EQ(c.GetNoiseIntensity(), 0.0f);
    // The filter starts at 0 and takes in 0.05 of the new noise, though the amplitudes are 0 and
    // the matrix doesn't move.
    const float expected = 0.05f * Camera::Noise2(0.3f);
    EXPECT_FLOAT_EQ(c.GetCurrentKey().PosNoise2Value.x, expected);
    EXPECT_FLOAT_EQ(c.GetCurrentKey().RotNoise2Value.y, expected);
    c.ApplyNoise(&m, 0.3f, 1.0f);
    // The same time gives the same noise, so the second call keeps 0.95 of the old value and adds
    // the same share again: 1.95 times the first.
    EXPECT_FLOAT_EQ(c.GetCurrentKey().PosNoise2Value.x, expected * 0.95f + expected);
}

TEST(Camera, PositionNoiseMovesByItsAmplitude) {
    Camera c;
    c.SetNoiseFrequency(0, bVector4(1, 1, 0, 0));
    c.SetNoiseAmplitude(0, bVector4(0.5f, 0, 0, 0));
    bMatrix4 m = Translation(0, 0, 0);
    c.ApplyNoise(&m, 2.0f, 2.0f);
    // Amplitude 0.5, times the noise at time 2 with frequency 1, times the last argument, 2.
    const float p = 0.5f * Camera::Noise(2.0f) * 2.0f;
    EXPECT_FLOAT_EQ(m.v3.x, p);
    EXPECT_FLOAT_EQ(c.GetNoiseIntensity(), std::fabs(p));
    // The z frequency was given as 0 but reads back as 1.
    EXPECT_EQ(c.GetCurrentKey().PosNoise[0].frequency.z, 1.0f);
    c.ResetNoise();
    EXPECT_EQ(c.GetCurrentKey().PosNoise[0].amplitude.x, 0.0f);
}

TEST(Camera, FovRelativeNoiseAtTheBaselineIsUnchanged) {
    Camera c;
    c.SetFieldOfView(aBaselineFovNoise);
    // Angles are whole units, so one unit of rounding is allowed.
    EXPECT_NEAR(c.FovRelativeAngle(1000), 1000, 1);
    c.SetFieldOfView(static_cast<bAngle>(aBaselineFovNoise / 2));
    // At half the baseline field the same turn would shift the picture further, and the angle
    // comes out smaller.
    EXPECT_LT(c.FovRelativeAngle(1000), 1000);
}

} // namespace
