/*
 * Runs ICECameraMover on small takes built in code and checks what it hands to a fake camera.
 * MoverRig loads one take, registers a mover and selects the take; each Frame call then runs the
 * begin and end steps. Between frames the tests change the fake car, the take's parameter or the
 * mover's own fields. Many expected positions build on the car's starting place, (10, 20, 0).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ICEFakes.hpp"
#include "ICESupport.hpp"

namespace {

using namespace icetest;
using icetake::Take;

// A mover on a generic take, with fakes for the world, the car and the camera.
struct MoverRig {
    // Declared first, so the fake services exist before the cameras are loaded and outlast them.
    Services services;
    LoadedCameras cams;
    FakeAnchor *anchor = new FakeAnchor;
    FakeCamera *camera = new FakeCamera;
    ICECameraMover *mover = nullptr;

    // The order matters: the take must be loaded before it can be chosen by name, and the mover
    // registered before the manager picks a track for playback.
    explicit MoverRig(const Take &t) {
        cams.Load({Set(kGenericSet, "RIG", {t})});
        mover = new ICECameraMover(1, anchor, nullptr, camera);
        TheICEManager.Register(mover);
        TheICEManager.SetGenericCameraToPlay("RIG", 0, eICE_GENERIC);
        EXPECT_TRUE(TheICEManager.ChooseCameraPlaybackTrack());
    }
    // The take is let go first, while the mover and the loaded camera data it came from still
    // exist; the members are destroyed only after this body.
    ~MoverRig() {
        TheICEManager.ReleaseCameraTake();
        delete mover;
    }
    ICETake *Take() { return TheICEManager.GetCameraTake(); }
    // Both halves get the same time step. The manager is not updated here, so the take's parameter
    // stays where a test put it.
    void Frame(float dt = 1.0f / 60.0f) {
        mover->UpdateFrameBegin(dt);
        mover->UpdateFrameEnd(dt);
    }
};

// Each coordinate has the same value at both keys, so the camera holds still at any parameter.
// Space 0 is relative to the car and turns with it, 1 is the world, and 2 is the car's position
// with world axes. Both vectors need three elements.
Take Still(std::vector<double> eye, std::vector<double> look, int space = 1) {
    Take t;
    t.Length = 4;
    t.Span(eICE_CHANNEL_MAIN);
    t.Set("EYE_X", {eye[0], eye[0]});
    t.Set("EYE_Y", {eye[1], eye[1]});
    t.Set("EYE_Z", {eye[2], eye[2]});
    t.Set("LOOK_X", {look[0], look[0]});
    t.Set("LOOK_Y", {look[1], look[1]});
    t.Set("LOOK_Z", {look[2], look[2]});
    t.Set("SPACE_EYE", {static_cast<double>(space)});
    t.Set("SPACE_LOOK", {static_cast<double>(space)});
    return t;
}

TEST(ICECameraMover, TimeScaleZeroRunsAtTheLowerBound) {
    Take t = Still({0, 0, 1}, {5, 0, 1});
    t.Span(eICE_CHANNEL_TIME);
    t.Set("TIME_SCALE", {0, 0});
    MoverRig rig(t);
    rig.Frame(0.5f);
    // A scale of 0 is raised to 0.01, so half a second becomes 0.5 * 0.01 = 0.005 for the camera,
    // and time never stops fully.
    EXPECT_FLOAT_EQ(rig.mover->mSimTime, 0.01f);
    EXPECT_FLOAT_EQ(rig.camera->mSimTime, 0.01f);
    EXPECT_FLOAT_EQ(rig.camera->mDt, 0.005f);
}

TEST(ICECameraMover, WorldSpaceLooksAlongTheTake) {
    MoverRig rig(Still({0, 0, 1}, {5, 0, 1}));
    rig.Frame();
    EXPECT_NEAR(rig.camera->mMatrix.v0.x, 1.0f, 1e-5f); // forward
    EXPECT_NEAR(rig.camera->mMatrix.v2.z, 1.0f, 1e-5f); // up
    EXPECT_NEAR(rig.camera->mMatrix.v3.z, 1.0f, 1e-5f);
    // From (0, 0, 1) to (5, 0, 1) the distance to the look point is 5.
    EXPECT_NEAR(rig.camera->mTarget, 5.0f, 1e-5f);
    // Default lens 24 mm.
    EXPECT_EQ(rig.camera->mFov, ICE::ConvertLensLengthToFovAngle(24.0f));
}

TEST(ICECameraMover, FirstFrameIsAHardCut) {
    Take t = Still({0, 0, 0}, {1, 0, 0}, 0);
    t.Set("PLAYER_SPACE_BUNGEE", {1});
    MoverRig rig(t);
    // Far from the car, so that only a jump, not a gradual approach, can bring it back in one
    // frame.
    rig.mover->mBungeePlayerPos = {500, 500, 500};
    // Counted after the rig is built, so resets made during set-up do not matter.
    const int resets = rig.services.world.mResets;
    rig.Frame();
    EXPECT_EQ(rig.services.world.mResets, resets + 1);
    EXPECT_NEAR(rig.mover->mBungeePlayerPos.x, 10.0f, 1e-4f); // back on the car
    // The second frame continues the same take; it is no cut and must not reset the effects again.
    rig.Frame();
    EXPECT_EQ(rig.services.world.mResets, resets + 1);
}

TEST(ICECameraMover, BungeeClosesTenPercentPerCallAtTheStart) {
    Take t = Still({0, 0, 0}, {1, 0, 0}, 0);
    t.Set("PLAYER_SPACE_BUNGEE", {1});
    // With the look point in world space only the eye uses the bungee, which gives one step per
    // frame instead of two.
    t.Set("SPACE_LOOK", {1});
    MoverRig rig(t);
    rig.Frame(); // the cut puts the frame on the car
    // The car jumps 100 units in x, from 10 to 110.
    rig.anchor->mPos = {110, 20, 0};
    // Parameter stays 0 (no manager update): one eye call per frame.
    rig.mover->UpdateFrameEnd(1.0f / 60.0f);
    // A tenth of the gap is closed on each call: 10 + 100 / 10 = 20, then 20 + 90 / 10 = 29.
    EXPECT_NEAR(rig.mover->mBungeePlayerPos.x, 20.0f, 1e-3f);
    rig.mover->UpdateFrameEnd(1.0f / 60.0f);
    EXPECT_NEAR(rig.mover->mBungeePlayerPos.x, 29.0f, 1e-3f);
    // At the end of the take the bungee closes the whole gap at once and lands on the car.
    rig.Take()->SetParameter(1.0f, true, false);
    rig.mover->UpdateFrameEnd(1.0f / 60.0f);
    EXPECT_NEAR(rig.mover->mBungeePlayerPos.x, 110.0f, 1e-3f);
}

TEST(ICECameraMover, ZeroShakeLeavesTheMatrix) {
    Take t = Still({0, 0, 1}, {5, 3, 1});
    t.Span(eICE_CHANNEL_SHAKE);
    // A frequency is set but no amplitude, so the shake runs with no strength.
    t.Set("SHAKE_FREQUENCY", {1, 1});
    MoverRig rig(t);
    rig.Take()->SetParameter(0.4f, true, false);
    rig.Frame();
    const ICE::Matrix4 still = rig.camera->mMatrix;
    // The same eye and look without shake, straight from the matrix rule.
    const float *a = &still.v0.x;
    EXPECT_NEAR(a[12], 0.0f, 1e-6f);
    EXPECT_NEAR(a[14], 1.0f, 1e-6f);
    // The look direction is (5, 3, 0), whose length is the root of 25 + 9.
    const float len = std::sqrt(34.0f);
    EXPECT_NEAR(a[0], 5.0f / len, 1e-6f);
    EXPECT_NEAR(a[1], 3.0f / len, 1e-6f);
}

TEST(ICECameraMover, ShakeScalesWithTheLens) {
    Take t = Still({0, 0, 1}, {5, 0, 1});
    t.Span(eICE_CHANNEL_SHAKE);
    t.Set("SHAKE_AMPLITUDE", {1, 1});
    t.Set("SHAKE_FREQUENCY", {1, 1});
    MoverRig rig(t);
    // The angles are 16-bit and wrap: 0xFE00 reads as -512 once cast to signed, so a negative turn
    // is covered too.
    for (uint16_t a : {uint16_t(0x100), uint16_t(0x300), uint16_t(0xFE00)}) {
        // A full circle is 65536, so these lenses see 60 and 30 degrees. At 60 degrees the angle
        // passes nearly unchanged; at 30 it shrinks by sin 15 / sin 30, about 0.5176, so a narrow
        // lens does not magnify the shake.
        const int wide = static_cast<int16_t>(ICE::FovRelativeAngle(65536 / 6, a));
        const int narrow = static_cast<int16_t>(ICE::FovRelativeAngle(65536 / 12, a));
        EXPECT_NEAR(wide, static_cast<int16_t>(a), 4);
        EXPECT_NEAR(static_cast<double>(narrow) / wide, 0.5176, 0.03);
    }
    rig.Take()->SetParameter(0.3f, true, false);
    rig.Frame();
    // A shaken camera leaves the straight line.
    EXPECT_GT(std::fabs(rig.camera->mMatrix.v0.y) + std::fabs(rig.camera->mMatrix.v0.z), 1e-4f);
}

TEST(ICECameraMover, RecordedShakeWithoutDataAddsNothing) {
    Take t = Still({0, 0, 1}, {5, 0, 1});
    t.Span(eICE_CHANNEL_SHAKE);
    t.Set("SHAKE_AMPLITUDE", {1, 1});
    t.Set("SHAKE_FREQUENCY", {1, 1});
    t.Set("SHAKE_TYPE", {2});
    MoverRig rig(t);
    // No shake set is loaded, so the recorded type has no keys and the camera keeps looking
    // straight along x.
    EXPECT_EQ(rig.mover->GetNumShakeTakeKeys(2), 0);
    rig.Frame();
    EXPECT_NEAR(rig.camera->mMatrix.v0.x, 1.0f, 1e-5f);
}

TEST(ICECameraMover, RecordedShakeBeyondAUnitQuaternionStaysANumber) {
    Take shake;
    shake.Span(eICE_CHANNEL_SHAKE_DATA);
    // The squares of x, y and z add up to 3, more than a unit quaternion allows. Taking w as the
    // root of 1 - 3 would give NaN, which would spread through the matrix.
    shake.Set("SHAKE_QUAT_X", {1, 1});
    shake.Set("SHAKE_QUAT_Y", {1, 1});
    shake.Set("SHAKE_QUAT_Z", {1, 1});
    icetake::CameraSet set = Set(kShakeSet, "S0", {shake});
    set.Groups.push_back(icetake::Group{ICE::StringHash("S1"), {shake}});
    // Loaded before the rig and outside its block, so the shake data is still there while the rig
    // is torn down.
    LoadedCameras shakes({set});
    Take t = Still({0, 0, 1}, {5, 0, 1});
    t.Span(eICE_CHANNEL_SHAKE);
    t.Set("SHAKE_AMPLITUDE", {1, 1});
    t.Set("SHAKE_FREQUENCY", {1, 1});
    t.Set("SHAKE_TYPE", {1});
    {
        MoverRig rig(t);
        EXPECT_EQ(rig.mover->GetNumShakeTakeKeys(1), 2);
        rig.Frame();
        const float *m = &rig.camera->mMatrix.v0.x;
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(m[i])) << i;
    }
}

TEST(ICECameraMover, HalfwaySpeedBlendsHeadingAndTravel) {
    MoverRig rig(Still({0, 0, 1}, {5, 0, 1}));
    // At this speed heading and travel count equally: half of the car's forward x and half of the
    // sideways y.
    rig.anchor->mVel = {0, 14.5f, 0}; // sideways
    rig.Frame();
    EXPECT_NEAR(rig.mover->mForward->x.mValDesired, 0.5f, 1e-5f);
    EXPECT_NEAR(rig.mover->mForward->y.mValDesired, 0.5f, 1e-5f);
}

TEST(ICECameraMover, HybridSpaceIsTheCarPositionWithWorldAxes) {
    MoverRig rig(Still({1, 2, 3}, {30, 20, 3}, 2));
    rig.anchor->mRot = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    rig.Frame();
    // The car is turned, but the offset (1, 2, 3) is added without turning it: 10 + 1, 20 + 2 and
    // 0 + 3.
    EXPECT_NEAR(rig.camera->mMatrix.v3.x, 11.0f, 1e-5f);
    EXPECT_NEAR(rig.camera->mMatrix.v3.y, 22.0f, 1e-5f);
    EXPECT_NEAR(rig.camera->mMatrix.v3.z, 3.0f, 1e-5f);
}

TEST(ICECameraMover, UnknownAvatarUsesTheAnchor) {
    Take t = Still({1, 2, 3}, {30, 20, 3}, 2);
    // Only two avatars exist, so index 4 falls back to the car and the eye lands at 10 + 1.
    t.Set("AVATAR_EYE", {4});
    MoverRig rig(t);
    rig.services.scenes.mAvatars = 2;
    rig.Frame();
    EXPECT_NEAR(rig.camera->mMatrix.v3.x, 11.0f, 1e-5f);
}

TEST(ICECameraMover, KnownAvatarPlacesTheEye) {
    Take t = Still({1, 2, 3}, {30, 20, 3}, 2);
    // Index 2 is still valid with two avatars. The eye follows that avatar, which the fake puts at
    // x = 100, and not the car.
    t.Set("AVATAR_EYE", {2});
    MoverRig rig(t);
    rig.services.scenes.mAvatars = 2;
    rig.Frame();
    EXPECT_NEAR(rig.camera->mMatrix.v3.x, 101.0f, 1e-4f);
}

TEST(ICECameraMover, PlayerSpaceTurnsWithTheCar) {
    MoverRig rig(Still({-5, 0, 2}, {0, 0, 1}, 0));
    rig.anchor->mRot = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    rig.Frame();
    // The quarter turn maps the car's forward to y, so 5 behind the car is (10, 15) instead of (5,
    // 20).
    EXPECT_NEAR(rig.camera->mMatrix.v3.x, 10.0f, 1e-5f);
    EXPECT_NEAR(rig.camera->mMatrix.v3.y, 15.0f, 1e-5f);
    // The view runs from there to the car, 5 along y and 1 down: 5 / sqrt(26) is about 0.98.
    EXPECT_NEAR(rig.camera->mMatrix.v0.y, 0.98f, 0.01f);
}

TEST(ICECameraMover, PausedMoverKeepsTheCameraAndCountsTime) {
    MoverRig rig(Still({0, 0, 1}, {5, 0, 1}));
    rig.Frame();
    // A value no real frame would produce; if it is still there after the paused frame, the camera
    // was not touched.
    rig.camera->mDt = -1.0f;
    rig.mover->mPaused = true;
    rig.Frame(0.1f);
    EXPECT_EQ(rig.camera->mDt, -1.0f);
    rig.mover->mPaused = false;
    rig.Frame(0.1f);
    // The 0.1 spent in pause is kept and handed over with the next 0.1, so no time is lost.
    EXPECT_NEAR(rig.camera->mDt, 0.2f, 1e-6f);
}

} // namespace
