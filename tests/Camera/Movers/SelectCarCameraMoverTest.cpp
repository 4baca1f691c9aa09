// The orbit camera: its ease, the moves to a desired pose, user control
// with its limits, and what it hands the camera.
#include "Camera/Movers/SelectCarCameraMover.hpp"

#include "Render/EmitterSystem.hpp"

#include "../CameraTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class OrbitMover : public ::testing::Test {
protected:
    // The angles are the vertical orbit angle, the horizontal one and the radius of 6 m; the 0 and
    // 50 in the call are the roll and the field of view in degrees.
    void Move(float h, float time, float damping = 7.0f, int periods = 1) {
        bVector3 angles(100.0f, h, 6.0f), look(0, 0, 0.5f);
        mMover.SetDesiredOrientation(angles, 0.0f, 50.0f, look, time, damping, periods);
    }
    // Declared before the mover, so the view is set up before the mover is made and outlives it.
    ViewSlot mView{EVIEW_PLAYER1};
    SelectCarCameraMover mMover{EVIEW_PLAYER1};
};

// The ease weight reaches the goal at u = 1/(2P + 1), never passes it and
// ends on it.
TEST(OrbitEase, ArrivesNeverOvershootsAndEndsOnTheGoal) {
    // The u above is the square of this fraction: 0.5774 squared is 1/3 for one period, 0.4472
    // squared is 1/5 for two.
    struct Case {
        int periods;
        float arrive; // fraction of the move time
    };
    for (const Case &c : {Case{1, 0.5774f}, Case{2, 0.4472f}}) {
        // first stays at -1 until the weight reaches 1; dip then keeps the largest shortfall after
        // that. Steps of 0.0001 of the move time are fine enough for the 0.002 tolerance on the
        // arrival.
        float first = -1.0f, dip = 0.0f;
        for (int i = 0; i <= 10000; ++i) {
            const float f = static_cast<float>(i) / 10000.0f;
            const float b = SelectCarCameraMover::Ease(f, 1.0f, 7.0f, c.periods);
            ASSERT_LE(b, 1.0f);
            ASSERT_GE(b, 0.0f);
            if (first < 0.0f && b >= 1.0f)
                first = f;
            if (first >= 0.0f)
                dip = std::fmax(dip, 1.0f - b);
        }
        EXPECT_NEAR(first, c.arrive, 2e-3f) << c.periods << " period(s)";
        EXPECT_EQ(SelectCarCameraMover::Ease(1.0f, 1.0f, 7.0f, c.periods), 1.0f);
        if (c.periods == 1)
            EXPECT_EQ(dip, 0.0f) << "one period holds the goal";
        else
            EXPECT_NEAR(dip, 0.0053f, 6e-4f) << "two periods fall back a little";
    }
    EXPECT_EQ(SelectCarCameraMover::Ease(0.5f, 0.0f, 7.0f, 1), 1.0f) << "no move time: at the goal";
}

TEST(OrbitEase, TheNearestTurnOfTheGoalAngle) {
    // The goal may leave the range 0 to 360 to make the turn the short one: from 350, going to 370
    // is 20 degrees where going to 10 would be 340.
    EXPECT_EQ(SelectCarCameraMover::FindBestAngleGoal(350.0f, 10.0f), 370.0f);
    EXPECT_EQ(SelectCarCameraMover::FindBestAngleGoal(10.0f, 350.0f), -10.0f);
    EXPECT_EQ(SelectCarCameraMover::FindBestAngleGoal(100.0f, 120.0f), 120.0f);
    EXPECT_EQ(SelectCarCameraMover::FindBestAngleGoal(0.0f, 180.0f), 180.0f) << "a tie keeps the goal";
}

TEST_F(OrbitMover, ZeroTimeSettlesAtOnceAndHolds) {
    // Even with no move time the request only sets the goal; the next update takes the pose over.
    Move(30.0f, 0.0f);
    EXPECT_EQ(mMover.ControlMode, SelectCarCameraMover::kMoving);
    mMover.Update(1.0f / 60.0f);
    EXPECT_EQ(mMover.ControlMode, SelectCarCameraMover::kHolding);
    EXPECT_EQ(mMover.CurrentCameraData.OrbitHAngle, 30.0f);
    EXPECT_EQ(mMover.CurrentCameraData.Radius, 6.0f);
    EXPECT_EQ(mView.own.GetFieldOfView(), static_cast<bAngle>(50 * 65536 / 360));
    // 6 m from the look-at point.
    const bVector3 *eye = mView.own.GetPosition();
    const float dz = eye->z - 0.5f;
    EXPECT_NEAR(std::sqrt(eye->x * eye->x + eye->y * eye->y + dz * dz), 6.0f, 1e-3f);
    EXPECT_NEAR(mView.own.GetTargetDistance(), 6.0f, 1e-3f);
}

TEST_F(OrbitMover, AMoveAcrossNorthGoesThroughItAndEndsWrapped) {
    bVector3 angles(100.0f, 350.0f, 6.0f), look(0, 0, 0);
    mMover.SetCurrentOrientation(angles, 0.0f, 40.0f, look);
    Move(10.0f, 1.0f);
    // The goal is kept unwrapped, so the angle climbs 20 degrees from 350 instead of running back
    // 340; the current angle is what gets wrapped.
    EXPECT_EQ(mMover.GoalAnimCameraData.OrbitHAngle, 370.0f);
    float lowest = 360.0f;
    for (int i = 0; i < 70; ++i) {
        mMover.Update(1.0f / 60.0f);
        const float h = mMover.CurrentCameraData.OrbitHAngle;
        EXPECT_TRUE(h >= 0.0f && h <= 360.0f) << h;
        if (h < 180.0f)
            lowest = std::fmin(lowest, h);
    }
    EXPECT_EQ(mMover.ControlMode, SelectCarCameraMover::kHolding);
    EXPECT_NEAR(mMover.CurrentCameraData.OrbitHAngle, 10.0f, 1e-3f);
}

TEST_F(OrbitMover, PadCallsDuringAMoveAreIgnoredAndSwitchToUserControlOtherwise) {
    Move(30.0f, 1.0f);
    mMover.SetHRotateSpeed(5.0f, true);
    mMover.Tilt(1.0f, TILT_UP);
    mMover.Dutch(2.0f, DUTCH_LEFT);
    EXPECT_EQ(mMover.ControlMode, SelectCarCameraMover::kMoving);
    EXPECT_EQ(mMover.OrbitHSpeed, 0.0f);
    EXPECT_EQ(mMover.RollSpeed, 0.0f);
    // One frame more than the 60 of the move, so rounding in the summed time does not leave it
    // unfinished.
    for (int i = 0; i < 61; ++i)
        mMover.Update(1.0f / 60.0f);
    ASSERT_EQ(mMover.ControlMode, SelectCarCameraMover::kHolding);
    mMover.Tilt(1.0f, TILT_DOWN);
    EXPECT_EQ(mMover.ControlMode, SelectCarCameraMover::kUserControl) << "tilt only takes control";
    const SelectCarCameraData before = mMover.CurrentCameraData;
    mMover.Update(1.0f / 60.0f);
    EXPECT_EQ(mMover.CurrentCameraData.OrbitHAngle, before.OrbitHAngle);
    mMover.Dutch(2.0f, DUTCH_LEFT);
    // The roll speed is half the argument, with its sign from the direction: 2 to the left gives
    // 1, 2 to the right -1. The focus speed below takes its argument whole.
    EXPECT_EQ(mMover.RollSpeed, 1.0f) << "one degree per 1/60 s";
    mMover.Dutch(2.0f, DUTCH_RIGHT);
    EXPECT_EQ(mMover.RollSpeed, -1.0f);
    mMover.MoveFocus(3.0f, FOCUS_RIGHT);
    EXPECT_EQ(mMover.FocusSpeed, -3.0f);
}

TEST_F(OrbitMover, UserControlIsClampedUnlessTheCarGuysSwitchIsOn) {
    // The move is settled first, because pad calls made during one are dropped.
    Move(30.0f, 0.0f);
    mMover.Update(1.0f / 60.0f);
    mMover.SetZoomSpeed(100.0f, true);
    mMover.SetVRotateSpeed(100.0f, false);
    mMover.SetHRotateSpeed(-100.0f, false);
    mMover.MoveFocus(100.0f, FOCUS_LEFT);
    mMover.Dutch(-20.0f, DUTCH_LEFT);
    mMover.Update(1.0f / 60.0f);
    const SelectCarCameraData &c = mMover.CurrentCameraData;
    EXPECT_EQ(c.Radius, 10.0f);
    EXPECT_EQ(c.OrbitVAngle, 125.0f);
    EXPECT_EQ(c.FOV, 90.0f);
    EXPECT_TRUE(c.OrbitHAngle >= 0.0f && c.OrbitHAngle <= 360.0f);
    // A Dutch of -20 gives a roll speed of -10, and one update of 1/60 s takes the roll from 0 to
    // -10, which is kept as 350.
    EXPECT_EQ(c.RollAngle, 350.0f) << "wrapped";
    mMover.SetZoomSpeed(-100.0f, false);
    mMover.SetVRotateSpeed(-100.0f, false);
    mMover.Update(1.0f / 60.0f);
    EXPECT_EQ(c.Radius, 4.65f);
    EXPECT_EQ(c.OrbitVAngle, 90.0f);
    const int saved = CarGuysCamera;
    CarGuysCamera = 1;
    // No speed is set again before this update, so those of the last calls carry the pose on past
    // 4.65 and 90 once the switch lifts the limits.
    mMover.Update(1.0f / 60.0f);
    CarGuysCamera = saved;
    EXPECT_LT(c.Radius, 4.65f);
    EXPECT_LT(c.OrbitVAngle, 90.0f);
}

TEST_F(OrbitMover, AFocalDistanceOfZeroSwitchesDepthOfFieldOff) {
    // Starts non-zero so that the zeros checked later have to come from the second update and not
    // from the camera's starting values.
    mMover.CurrentCameraData.FocalDistance = 8.0f;
    mMover.Update(1.0f / 60.0f);
    EXPECT_EQ(mView.own.GetDepthOfField(), 8.0f);
    EXPECT_EQ(mView.own.GetDOFMaxIntensity(), 3.0f);
    mMover.CurrentCameraData.FocalDistance = 0.0f;
    mMover.Update(1.0f / 60.0f);
    EXPECT_EQ(mView.own.GetDepthOfField(), 0.0f);
    EXPECT_EQ(mView.own.GetFocalDistance(), 0.0f);
    EXPECT_EQ(mView.own.GetDOFFalloff(), 0.0f);
    EXPECT_EQ(mView.own.GetDOFMaxIntensity(), 0.0f);
}

} // namespace
