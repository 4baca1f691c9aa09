// The track-side camera: where it stands for a rolling car on a road, how it
// follows the car and picks again, how it ends the jump shot, and the score
// factor of a new spot.
#include "Camera/Movers/TrackCarCameraMover.hpp"

#include "Camera/CameraAI.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Support/GameFakes.hpp"
#include "Support/RoadSupport.hpp"

#include "../CameraTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace Fakes;

float Dist(const bVector3 &a, const bVector3 &b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(CameraCutBoost, ScoresSpotsNearTheCarThePreviousSpotOrItsDirectionLower) {
    struct Case {
        const char *what;
        bVector3 prev, next, car;
        float boost;
    };
    const float c = 0.8f; // cosine of the two lines of sight in the last case
    const Case cases[] = {
        {"no previous spot (a zero component)", {0, 5, 5}, {1, 1, 1}, {2, 2, 2}, 1.0f},
        {"far from everything, seen across", {100, 100, 1}, {-100, 100, 1}, {0, 0, 1}, 1.0f},
        {"2 m from the car", {100, 100, 1}, {-2, 0, 1}, {0, 0, 1}, 1.0f - 3.0f * 0.18f},
        {"10 m from the previous spot, the car between them",
         {1, 20, 1},
         {1, 10, 1},
         {1, 15, 1},
         1.0f - 10.0f * 0.045f},
    };
    for (const Case &k : cases)
        EXPECT_NEAR(GetCameraCutBoost(&k.prev, &k.next, &k.car), k.boost, 2e-3f) << k.what;
    // From nearly the previous direction: the cosine above 0.7 costs 3 per unit.
    const bVector3 car(1, 1, 1), prev(101, 1, 1), next(1 + 100 * c, 1 + 100 * std::sqrt(1 - c * c), 1);
    EXPECT_NEAR(GetCameraCutBoost(&prev, &next, &car), 1.0f - (c - 0.7f) * 2.9999998f, 1e-4f);
    const bVector3 same(101, 1.5f, 1);
    EXPECT_LT(GetCameraCutBoost(&prev, &same, &car), 0.02f) << "the same spot again scores lowest";
}

class TrackCarMover : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedWorld = WorldTimer;
        WorldTimer = Timer(40000);
        mSavedState = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        mMe.mPlayer.SetRenderPort(EVIEW_PLAYER1);
        Drive(mMe, mCar);
    }
    void TearDown() override {
        mMover.reset();
        mRoads.reset();
        WorldTimer = mSavedWorld;
        TheGameFlowManager.CurrentGameFlowState = mSavedState;
    }
    // A straight road through the origin along render x, or turned a
    // quarter about the vertical (along render y).
    void Road(bool turned) {
        mRoads.reset();
        mRoads = std::make_unique<RoadWorld>(
            turned ? "rprofile 1  1 4 2  1 4 2\nrnode 300 0 0 0\nrnode -300 0 0 0\n"
                     "rroad\nrsegment 0 1 road 0\n"
                   : "rprofile 1  1 4 2  1 4 2\nrnode 0 0 -300 0\nrnode 0 0 300 0\n"
                     "rroad\nrsegment 0 1 road 0\n");
        ASSERT_EQ(mRoads->mError, "");
        ASSERT_TRUE(mRoads->Start());
    }
    // The car at p heading along f at speed v, wheels down.
    void Place(const bVector3 &p, const bVector3 &f, float v) {
        const bVector3 left(-f.y, f.x, 0);
        const bMatrix4 m{bVector4(f.x, f.y, 0, 0), bVector4(left.x, left.y, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(p.x, p.y, p.z, 1)};
        const bVector3 vel(f.x * v, f.y * v, 0), zero(0, 0, 0);
        mAnchor.Update(0.0f, m, vel, zero);
        mAnchor.mVelocity = vel;
        mAnchor.mVelMag = v;
        mAnchor.mIsTouchingGround = true;
        mAnchor.mWorldID = mCar.mSimable.mWorldID;
    }
    void Step(float dt) {
        WorldTimer.PackedTime += static_cast<int32_t>(dt * 4000.0f);
        mMover->Update(dt);
    }

    Timer mSavedWorld;
    GameFlowState mSavedState{};
    ViewSlot mView{EVIEW_PLAYER1};
    Log mLog;
    PlayerEntity mMe{mLog, true, 0};
    Car mCar{mLog};
    CameraAnchor mAnchor;
    std::unique_ptr<RoadWorld> mRoads;
    std::unique_ptr<TrackCarCameraMover> mMover;
};

// A car rolling at 10 m/s: the eye stands 5 s of travel ahead beside the
// road (at most 9 m off its line), half a metre up; the same scene turned a
// quarter turn gives the same spot, turned.
TEST_F(TrackCarMover, PicksASpotAheadBesideTheRoadAndTurnsWithTheScene) {
    Road(false);
    Place(bVector3(0, 0, 0), bVector3(1, 0, 0), 10.0f);
    mMover = std::make_unique<TrackCarCameraMover>(EVIEW_PLAYER1, &mAnchor, false);
    const bVector3 eye = mMover->GetEye();
    EXPECT_NEAR(eye.x, 50.0f, 1.0f);
    EXPECT_GT(std::fabs(eye.y), 0.5f);
    EXPECT_LE(std::fabs(eye.y), 9.0f);
    EXPECT_NEAR(eye.z, TrackCarEyeOffsetZ[2] + Tweak_AddToEyeHeight[2], 1e-3f) << "no ground: no height fix";
    EXPECT_EQ(Dist(mMover->GetPreviousEye(), eye), 0.0f);
    EXPECT_EQ(mView.own.GetSimTimeMultiplier(), Tweak_JumpCamSimSpeedMult[2]);
    mMover.reset();
    EXPECT_EQ(mView.own.GetSimTimeMultiplier(), 1.0f) << "the simulation's speed comes back";

    Road(true);
    Place(bVector3(0, 0, 0), bVector3(0, 1, 0), 10.0f);
    mMover = std::make_unique<TrackCarCameraMover>(EVIEW_PLAYER1, &mAnchor, false);
    const bVector3 turned = mMover->GetEye();
    EXPECT_NEAR(turned.x, -eye.y, 1e-2f);
    EXPECT_NEAR(turned.y, eye.x, 1e-2f);
    EXPECT_NEAR(turned.z, eye.z, 1e-3f);
}

// The car drives at the spot: the camera turns to keep it in view, picks a
// new spot once the car is too close (not within the first 1.5 s), and
// after the car has been on its wheels for 1 s it ends the jump shot 2 s
// later through the director.
TEST_F(TrackCarMover, FollowsTheCarPicksAgainWhenTooCloseAndEndsAfterLanding) {
    Road(false);
    Place(bVector3(0, 0, 0), bVector3(1, 0, 0), 10.0f);
    mMover = std::make_unique<TrackCarCameraMover>(EVIEW_PLAYER1, &mAnchor, false);
    const bVector3 first = mMover->GetEye();
    CameraAI::Director director(EVIEW_PLAYER1);
    director.mTrackCarTime = 5.0f;
    const float dt = 1.0f / 60.0f;
    bVector3 dir0 = *mView.own.GetDirection();
    int frames = 0;
    for (; frames < 600 && mMover->GetPlacements() == 1; ++frames) {
        Place(bVector3(10.0f * dt * static_cast<float>(frames + 1), 0, 0), bVector3(1, 0, 0), 10.0f);
        Step(dt);
        if (frames == 0)
            dir0 = *mView.own.GetDirection();
    }
    const bVector3 dir1 = *mView.own.GetDirection();
    EXPECT_GT(std::fabs(dir1.y - dir0.y) + std::fabs(dir1.x - dir0.x), 0.05f) << "the camera turned";
    ASSERT_EQ(mMover->GetPlacements(), 2) << "picked again";
    const float carX = 10.0f * dt * static_cast<float>(frames);
    EXPECT_GT(frames, 90) << "not within 1.5 s";
    EXPECT_LT(Dist(first, bVector3(carX, 0, 0)), 6.0f) << "the car had come within the framing distance";
    EXPECT_GT(mMover->GetEye().x, carX + 20.0f) << "the new spot is ahead again";
    // The car stops: 1.5 s after the new placement the end is decided, and
    // it comes 2 s later.
    for (int i = 0; i < 400 && director.GetTrackCarTime() != -1.0f; ++i) {
        Place(bVector3(carX, 0, 0), bVector3(1, 0, 0), 0.0f);
        Step(dt);
    }
    EXPECT_EQ(director.GetTrackCarTime(), -1.0f) << "MaybeKillJumpCam ended the shot";
}

// A totalled car keeps the shot running (the wait does not end it).
TEST_F(TrackCarMover, ATotalledCarIsNotEndedByTheWait) {
    Road(false);
    Place(bVector3(0, 0, 0), bVector3(1, 0, 0), 0.0f);
    mAnchor.mIsVehicleTotaled = true;
    mMover = std::make_unique<TrackCarCameraMover>(EVIEW_PLAYER1, &mAnchor, false);
    CameraAI::Director director(EVIEW_PLAYER1);
    director.mTrackCarTime = 5.0f;
    for (int i = 0; i < 400; ++i)
        Step(1.0f / 60.0f);
    EXPECT_GT(mMover->GetWaitTime(), 0.0f);
    EXPECT_EQ(director.GetTrackCarTime(), 5.0f);
}

} // namespace
