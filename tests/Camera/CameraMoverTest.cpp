// Movers: the per-view stack, the frame step, the anchor, and the functions
// that keep a camera off walls, ground and cars.
#include "Camera/Camera.hpp"
#include "Camera/CameraAI.hpp"

#include "AttribSys/AttribInstance.hpp"
#include "Interfaces/Simables/IBody.hpp"
#include "Lumivex/eMathE.hpp"
#include "Render/View.hpp"
#include "Support/WorldSupport.hpp"
#include "World/TrackStreamer.hpp"
#include "World/common/WCollider.hpp"

#include "CameraTestSupport.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Misc/Timer.hpp"
#include "Support/GameFakes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class CountingMover : public CameraMover {
public:
    CountingMover(int view, CameraMoverTypes type = CM_NONE_TYPE) : CameraMover(view, type) {}
    ~CountingMover() override { Disable(); }
    void Update(float dt) override {
        ++Updates;
        LastDt = dt;
    }
    void ResetState() override { ++Resets; }
    int Updates = 0, Resets = 0;
    float LastDt = 0;
};

bVector3 EyeOf(const bMatrix4 &m) {
    bMatrix4 inv;
    eInvertTransformationMatrix(&inv, &m);
    return bVector3(inv.v3.x, inv.v3.y, inv.v3.z);
}

bMatrix4 LookAt(const bVector3 &eye, const bVector3 &look) {
    bMatrix4 m;
    eCreateLookAtMatrix(&m, eye, look, bVector3(0, 0, 1));
    return m;
}

TEST(CameraMovers, TheLatestEnabledMoverRunsItsView) {
    ViewSlot slot(EVIEW_PLAYER2);
    CountingMover first(EVIEW_PLAYER2);
    {
        CountingMover second(EVIEW_PLAYER2, CM_DRIVE_CUBIC);
        EXPECT_TRUE(second.IsEnabled());
        EXPECT_EQ(second.GetCamera(), &slot.own);
        UpdateCameraMovers(0.25f);
        EXPECT_EQ(first.Updates, 0);
        EXPECT_EQ(second.Updates, 1);
        EXPECT_EQ(second.LastDt, 0.25f);
        first.Updates = 7; // its state survives being covered
    }
    UpdateCameraMovers(0.5f);
    EXPECT_EQ(first.Updates, 8);
    EXPECT_EQ(slot.view->GetFirstCameraMover(), &first);
    first.Disable();
    EXPECT_EQ(slot.view->GetFirstCameraMover(), nullptr);
    first.Enable();
    EXPECT_EQ(slot.view->GetFirstCameraMover(), &first);
}

TEST(CameraMovers, AMoverWithoutAViewIsNeverRun) {
    CountingMover lone(EVIEW_NONE);
    EXPECT_FALSE(lone.IsEnabled());
    EXPECT_EQ(lone.GetCamera(), nullptr);
    EXPECT_EQ(lone.GetTarget(), nullptr);
    lone.Enable();
    UpdateCameraMovers(0.1f);
    EXPECT_EQ(lone.Updates, 0);
    EXPECT_EQ(lone.GetAnchorID(), 0u);
    // The base answers of the virtual queries.
    EXPECT_EQ(lone.GetPOVType(), -1);
    EXPECT_TRUE(lone.IsOutsidePOV());
    EXPECT_FALSE(lone.IsHoodPOV());
    EXPECT_EQ(lone.MinDistToWall(), 0.7f);
}

TEST(CameraMovers, DashboardFlagMovesInAndOutUnlessFrozen) {
    ViewSlot slot(EVIEW_PLAYER1_RVM);
    slot.own.SetRenderDash(1);
    CountingMover m(EVIEW_PLAYER1_RVM);
    EXPECT_EQ(m.RenderDash, 1);
    EXPECT_EQ(slot.own.GetFarZ(), 10000.0f);
    slot.own.SetRenderDash(0);
    m.Disable();
    EXPECT_EQ(m.RenderDash, 0);
    slot.own.SetRenderDash(1);
    m.RenderDash = 0;
    Camera::StopUpdating = 1;
    m.Enable();
    Camera::StopUpdating = 0;
    EXPECT_EQ(slot.own.GetRenderDash(), 1);
    m.Disable();
    m.RenderDash = 0;
    m.Enable();
    EXPECT_EQ(slot.own.GetRenderDash(), 0);
}

TEST(CameraMovers, PrecullerIsOffWhileADebugOrTrackMoverLives) {
    const int before = DisablePrecullerCounter;
    {
        CountingMover a(EVIEW_NONE, CM_TRACK_CAR), b(EVIEW_NONE, CM_DEBUG_WORLD),
            c(EVIEW_NONE, CM_DRIVE_CUBIC);
        EXPECT_EQ(DisablePrecullerCounter, before + 2);
    }
    EXPECT_EQ(DisablePrecullerCounter, before);
}

TEST(CameraMovers, PlayerCamerasFeedTheStreamer) {
    ViewSlot one(EVIEW_PLAYER1), two(EVIEW_PLAYER2);
    one.view->Active = 1;
    two.view->Active = 0;
    CountingMover m(EVIEW_PLAYER1, CM_DRIVE_CUBIC);
    one.own.SetCameraMatrix(LookAt(bVector3(1, 2, 3), bVector3(9, 2, 3)), 1.0f);
    one.own.SetCameraMatrix(LookAt(bVector3(2, 2, 3), bVector3(9, 2, 3)), 0.5f);
    TheTrackStreamer.StreamingPositions[1].PositionSet = true;
    UpdateCameraMovers(1.0f / 60.0f);
    const StreamingPositionEntry &e = TheTrackStreamer.GetStreamingPosition(0);
    EXPECT_TRUE(e.PositionSet);
    EXPECT_TRUE(e.Predicted);
    EXPECT_NEAR(e.Position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(e.Velocity.x, 2.0f, 1e-4f);
    EXPECT_NEAR(e.Direction.x, 1.0f, 1e-5f);
    EXPECT_FALSE(TheTrackStreamer.GetStreamingPosition(1).PositionSet); // cleared, not predicted
    bStreamingPositionFromICE = true;
    UpdateCameraMovers(1.0f / 60.0f);
    bStreamingPositionFromICE = false;
    EXPECT_EQ(e.Velocity.x, 0.0f);
    EXPECT_EQ(e.Direction.x, 0.0f);
    TheTrackStreamer.ClearStreamingPositions();
}

TEST(CameraMovers, RestartingTheRaceResetsThePlayerMovers) {
    ViewSlot slot(EVIEW_PLAYER1);
    CountingMover m(EVIEW_PLAYER1);
    CameraMoverRestartRace();
    EXPECT_EQ(m.Resets, 1);
}

TEST(CameraAnchors, VelocityFromSuccessivePositions) {
    const struct {
        const char *what;
        float dt, dx;
        float velocity, accel;
    } cases[] = {
        {"steady", 0.5f, 10.0f, 20.0f, 0.0f},
        {"dt 0 keeps the rates", 0.0f, 3.0f, 20.0f, 0.0f},
        {"a teleport keeps the rates", 1.0f, 301.0f, 20.0f, 0.0f},
        {"speeding up", 0.5f, 15.0f, 30.0f, 20.0f},
    };
    for (const auto &c : cases) {
        CameraAnchor a;
        bMatrix4 car{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
        a.Update(1.0f, car, bVector3(0, 0, 0), bVector3(0, 0, 0));
        car.v3.x = 10.0f;
        a.Update(0.5f, car, bVector3(0, 0, 0), bVector3(0, 0, 0)); // 20 m/s
        a.mAccel = bVector3(0, 0, 0);
        car.v3.x += c.dx;
        a.Update(c.dt, car, bVector3(0, 0, 0), bVector3(0, 0, 0));
        EXPECT_EQ(a.mGeomPos.x, car.v3.x) << c.what;
        EXPECT_FLOAT_EQ(a.mVelocity.x, c.velocity) << c.what;
        EXPECT_FLOAT_EQ(a.mVelMag, c.velocity) << c.what;
        EXPECT_FLOAT_EQ(a.mAccel.x, c.accel) << c.what;
        EXPECT_EQ(a.mGeomRot.v3.x, 0.0f) << c.what;
    }
    CameraAnchor v;
    v.mIsDoingVertigoEffect = true;
    bMatrix4 still{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    v.Update(3.0f, still, bVector3(0, 0, 0), bVector3(0, 0, 0));
    EXPECT_TRUE(v.mIsDoingVertigoEffect);
    v.Update(1.5f, still, bVector3(0, 0, 0), bVector3(0, 0, 0));
    EXPECT_FALSE(v.mIsDoingVertigoEffect);
    EXPECT_EQ(v.mTimeDoingVertigoEffect, 0.0f);
    EXPECT_TRUE(v.mCanDoVertigoAgain);
}

// Flat ground at y 0 and a two-sided wall across simulation z = -0.2
// (render x = -0.2) for simulation x in -5..5 (render y in -5..5).
const char *kCameraWorld = R"(grid -200 -200 10 40 40
island 0 0 0 40 40
section 0
instance 0 0 0
surface asphalt
strip 0 0 -200 0 -200  -200 0 200  200 0 -200  200 0 200
barrier 0 16 -5 0 -0.2 5 4 -0.2
)";

class Body : public IBody {
public:
    Body(float x, float y, float z, UMath::Vector3 half) : IBody(nullptr), mHalf(half) {
        mTransform = UMath::Matrix4::kIdentity;
        mTransform.v3 = UMath::Vector4(x, y, z, 1);
    }
    void GetTransform(UMath::Matrix4 &m) const override { m = mTransform; }
    void GetLinearVelocity(UMath::Vector3 &v) const override { v = UMath::Vector3(0, 0, 0); }
    void GetAngularVelocity(UMath::Vector3 &v) const override { v = UMath::Vector3(0, 0, 0); }
    void GetDimension(UMath::Vector3 &d) const override { d = mHalf; }
    const Attrib::Instance &GetAttributes() const override { return mAttributes; }
    unsigned int GetWorldID() const override { return 0; }
    UMath::Matrix4 mTransform;
    UMath::Vector3 mHalf;
    Attrib::Instance mAttributes{nullptr, 0};
};

class CameraClearance : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        mWorld = std::make_unique<LoadedWorld>(WorldFromText(kCameraWorld, error));
        ASSERT_EQ(error, "");
        CameraAI::Init();
    }
    void TearDown() override {
        while (CameraAI::GetNumAvoidables() > 0)
            CameraAI::RemoveAvoidable(CameraAI::TheAvoidables->Bodies[0]);
        CameraAI::Shutdown();
        mWorld.reset();
    }
    std::unique_ptr<LoadedWorld> mWorld;
    ViewSlot mSlot{EVIEW_PLAYER1};
    CountingMover mMover{EVIEW_PLAYER1, CM_DRIVE_CUBIC};
};

TEST_F(CameraClearance, AWallBehindTheEyePullsItIn) {
    const bVector3 target(10, 0, 1);
    bVector3 eye(0, 0, 1);
    EXPECT_TRUE(mMover.AdjustHeightAroundTopology(&eye, &target));
    // Either ray ends margin metres behind the eye, a little to the side; the
    // wall cuts it at x = -0.2 square on, and the eye moves half the push.
    const float fovScale =
        std::clamp(static_cast<float>(mSlot.own.GetFieldOfView()) * (360.0f / 65536.0f) / 70.0f, 1.0f, 1.5f);
    const float w = 0.44f * fovScale * 10.0f;
    const float l = std::sqrt(100.0f + w * w);
    const float qx = -Tweak_TopologyMargin[0] * 10.0f / l, qy = Tweak_TopologyMargin[0] * w / l;
    const float tq = std::sqrt((10.0f - qx) * (10.0f - qx) + qy * qy);
    const float push = tq * (1.0f - 10.2f / (10.0f - qx));
    EXPECT_NEAR(eye.x, push * 0.5f, 1e-3f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-6f);
    EXPECT_NEAR(eye.z, 1.0f, 1e-6f);
    EXPECT_NEAR(mMover.fAccumulatedClearance, push * 0.5f, 1e-3f);
    // Too close to tell a direction: nothing.
    bVector3 out(7, 7, 7);
    EXPECT_FALSE(mMover.EnforceMinGapToWalls(nullptr, &target, &target, &out));
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_TRUE(mMover.IsSomethingInBetween(&target, &out) == false);
    const bVector3 behind(-3, 0, 1);
    EXPECT_TRUE(mMover.IsSomethingInBetween(&target, &behind));
}

TEST_F(CameraClearance, GroundLiftsAndTunnelsCap) {
    const struct {
        const char *what;
        bool tunnel;
        float eyeZ, targetZ;
        bool changed;
        float expected;
    } cases[] = {
        // Level with the target, so that the wall rays miss the ground.
        {"skimming it", false, 0.1f, 0.1f, true, 0.25f},
        {"clear", false, 3.0f, 3.0f, false, 3.0f},
        {"high in a tunnel", true, 10.0f, 10.0f, true, 4.5f},
        {"high outside", false, 10.0f, 10.0f, false, 10.0f},
        // Looking down on the target, in a tunnel the probe stays at the eye.
        {"tunnel, looking down", true, 6.0f, 1.0f, true, 4.5f},
    };
    Rain rain(mSlot.view, RAIN);
    mSlot.view->Precipitation = &rain;
    for (const auto &c : cases) {
        mMover.fAccumulatedClearance = 0.0f;
        rain.inTunnel = c.tunnel;
        const bVector3 target(10, 50, c.targetZ);
        bVector3 eye(0, 50, c.eyeZ);
        EXPECT_EQ(mMover.AdjustHeightAroundTopology(&eye, &target), c.changed) << c.what;
        EXPECT_NEAR(eye.z, c.expected, 1e-5f) << c.what;
        EXPECT_NEAR(eye.x, 0.0f, 1e-6f) << c.what;
    }
    // A ray that runs into the ground pulls the eye in like a wall.
    mMover.fAccumulatedClearance = 0.0f;
    rain.inTunnel = 0;
    const bVector3 target(10, 50, 5.0f);
    bVector3 eye(0, 50, 0.1f);
    EXPECT_TRUE(mMover.AdjustHeightAroundTopology(&eye, &target));
    EXPECT_GT(eye.x, 0.0f);
    EXPECT_GE(eye.z, 0.25f);
}

TEST_F(CameraClearance, MinGapTopologyKeepsTheTargetOnScreen) {
    const bVector3 target(10, 50, 1);
    const bVector3 look(10, 52, 1); // the target sits off centre
    bMatrix4 m = LookAt(bVector3(0, 50, 0.1f), look);
    bVector3 before;
    eMulVector(&before, &m, &target);
    EXPECT_TRUE(mMover.MinGapTopology(&m, &target));
    EXPECT_NEAR(EyeOf(m).z, 0.25f, 1e-4f);
    bVector3 after;
    eMulVector(&after, &m, &target);
    // The rebuild turns by the offset's angle: close, not exact.
    EXPECT_NEAR(after.x / after.z, before.x / before.z, 0.01f);
    EXPECT_NEAR(after.y / after.z, before.y / before.z, 0.01f);
    // A target behind the camera leaves the matrix.
    bMatrix4 away = LookAt(bVector3(0, 50, 0.1f), bVector3(-10, 50, 0.1f));
    const bMatrix4 kept = away;
    EXPECT_FALSE(mMover.MinGapTopology(&away, &target));
    EXPECT_EQ(std::memcmp(&away, &kept, sizeof kept), 0);
}

TEST_F(CameraClearance, AParkedCarLiftsTheEyeOntoItsRoundedBox) {
    // Half extents (x right, y up, z forward) 1, 0.7, 2: with the gap the
    // rounded box is 2.8 long, 1.8 wide and 1.5 high in render axes.
    Body car(0, 0, 0, UMath::Vector3(1, 0.7f, 2));
    CameraAI::AddAvoidable(&car);
    CameraAI::AddAvoidable(&car);
    EXPECT_EQ(CameraAI::GetNumAvoidables(), 1);
    const float gap = Tweak_MinSphereGapToCar[0];
    const struct {
        bVector3 point;
        float lift;
    } cases[] = {
        {bVector3(0, 0, 0.5f), 0.7f + gap - 0.5f},
        {bVector3(0, 0, 1.6f), 0.0f},       // above it
        {bVector3(9, 0, 0.5f), 0.0f},       // beside it
        {bVector3(2.7f, 1.7f, 0.5f), 0.0f}, // in the square's corner, not the rounded one
    };
    for (const auto &c : cases)
        EXPECT_NEAR(mMover.AdjustHeightAroundCar(&c.point), c.lift, 1e-5f) << c.point.x << " " << c.point.z;
    // Half of the lift arrives at once; the target keeps its place.
    const bVector3 target(10, 0, 0.5f);
    bMatrix4 m = LookAt(bVector3(0, 0, 0.5f), target);
    const bVector3 slow(0, 0, 0);
    EXPECT_TRUE(mMover.MinGapCars(&m, &target, &slow));
    EXPECT_NEAR(EyeOf(m).z, 0.5f + (0.7f + gap - 0.5f) * 0.5f, 1e-4f);
    EXPECT_NEAR(mMover.fSavedAdjust, 0.7f + gap - 0.5f, 1e-5f);
    CameraAI::RemoveAvoidable(&car);
    EXPECT_EQ(CameraAI::GetNumAvoidables(), 0);
    EXPECT_EQ(mMover.AdjustHeightAroundCar(&cases[0].point), 0.0f);
}

TEST_F(CameraClearance, AStackOfCarsLiftsAtMostSixteenTimes) {
    // Boxes 2 m apart, each 1.5 m high with the gap: every lift lands inside
    // the next one up.
    std::vector<std::unique_ptr<Body>> stack;
    for (int i = 0; i < 20; ++i) {
        stack.push_back(std::make_unique<Body>(0, 2.0f * i, 0, UMath::Vector3(1, 0.7f, 2)));
        CameraAI::AddAvoidable(stack.back().get());
    }
    const float top = 0.7f + Tweak_MinSphereGapToCar[0];
    const bVector3 target(30, 0, 0.5f);
    bMatrix4 m = LookAt(bVector3(0, 0, 0.5f), target);
    const bVector3 slow(0, 0, 0);
    EXPECT_TRUE(mMover.MinGapCars(&m, &target, &slow));
    // One lift to the first roof, fifteen more of 2 m.
    EXPECT_NEAR(mMover.fSavedAdjust, top - 0.5f + 15 * 2.0f, 1e-3f);
}

TEST_F(CameraClearance, ATargetBehindLeavesTheMatrixButKeepsTheSmoothing) {
    Body car(0, 0, 0, UMath::Vector3(1, 0.7f, 2));
    CameraAI::AddAvoidable(&car);
    const bVector3 target(10, 0, 0.5f);
    bMatrix4 m = LookAt(bVector3(0, 0, 0.5f), bVector3(-10, 0, 0.5f));
    const bMatrix4 kept = m;
    const bVector3 slow(0, 0, 0);
    EXPECT_FALSE(mMover.MinGapCars(&m, &target, &slow));
    EXPECT_EQ(std::memcmp(&m, &kept, sizeof kept), 0);
    EXPECT_GT(mMover.fSavedAdjust, 0.0f);
    EXPECT_GT(mMover.fAccumulatedAdjust, 0.0f);
}

TEST(CameraMoverMaths, BankedUpAndIsoProjection) {
    bVector3 up;
    const bVector3 eye(0, 0, 0), look(10, 0, 0);
    CameraMover::ComputeBankedUpVector(&up, &eye, &look, 0);
    EXPECT_NEAR(up.z, 1.0f, 1e-5f);
    CameraMover::ComputeBankedUpVector(&up, &eye, &look, 0x4000); // a quarter turn about forward
    EXPECT_NEAR(up.z, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(up.y), 1.0f, 1e-5f);
    bMatrix4 m = LookAt(eye, look);
    const bVector2 offset(0.25f, -0.1f);
    CameraMover::IsoProjectionMatrix(&m, &eye, &look, &offset);
    bVector3 p;
    eMulVector(&p, &m, &look);
    EXPECT_NEAR(p.x / p.z, 0.25f, 0.01f);
    EXPECT_NEAR(p.y / p.z, -0.1f, 0.01f);
}

// A mover that answers a chosen point of view.
class PovMover : public CameraMover {
public:
    PovMover(int view, int pov) : CameraMover(view, CM_DRIVE_CUBIC), mPov(pov) {}
    ~PovMover() override { Disable(); }
    int GetPOVType() override { return mPov; }
    int mPov;
};

// Player 1's car stands at simulation (0, 1, 2) facing +z, the wall 2.2 m
// behind it: the rear corners are behind the wall; a body by the front left
// corner blocks it for the pause shot only.
TEST_F(CameraClearance, SafeCornersAndThePauseViewsFlip) {
    Fakes::Log log;
    Fakes::Car car(log, 5);
    car.mBody.mPosition = UMath::Vector3(0, 1, 2);
    Fakes::Player player(nullptr, log, true, 0);
    player.mSimable = &car.mSimable;
    player.SetRenderPort(EVIEW_PLAYER1);
    const struct {
        bool pause;
        bool want[4];
    } shots[] = {{true, {true, true, false, false}}, {false, {true, true, false, false}}};
    for (const auto &c : shots) {
        bool corners[4] = {};
        CameraAI::SafeCorner(EVIEW_PLAYER1, c.pause, corners);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(corners[i], c.want[i]) << (c.pause ? "pause " : "staging ") << i;
    }
    Body near(-2.19f, 0.4f, 6.5f, UMath::Vector3(1, 1, 1));
    CameraAI::AddAvoidable(&near);
    bool corners[4] = {};
    CameraAI::SafeCorner(EVIEW_PLAYER1, true, corners);
    EXPECT_FALSE(corners[0]);
    EXPECT_TRUE(corners[1]);
    CameraAI::SafeCorner(EVIEW_PLAYER1, false, corners);
    EXPECT_TRUE(corners[0]);

    // From the third corner on: two behind the wall, one by the body; the
    // second corner is the first free one.
    const Timer real = RealTimer;
    RealTimer.SetTime(12.5f);
    PovMover pause(EVIEW_PLAYER1, POV_OUTSIDE_PAUSE);
    float x = 0, y = 0;
    CameraAI::FlipCamera(EVIEW_PLAYER1, x, y);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, 1.0f);
    // Staging with both rear corners blocked: the near side, from behind.
    pause.mPov = POV_OUTSIDE_STAGING;
    CameraAI::FlipCamera(EVIEW_PLAYER1, x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    RealTimer = real;
    CameraAI::RemoveAvoidable(&near);

    // Without the player's car every corner is free.
    player.mSimable = nullptr;
    CameraAI::SafeCorner(EVIEW_PLAYER1, true, corners);
    EXPECT_TRUE(corners[2] && corners[3]);
}

} // namespace
