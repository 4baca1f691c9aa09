// The debug cameras flown from the second pad's action queue: the response
// curve, turbo speeds, the pitch limits, the orbit's limits and heading,
// and the near plane they hold.
#include "Camera/Movers/DebugCameraMovers.hpp"

#include "Input/ActionID.hpp"
#include "Input/ActionQueue.hpp"
#include "Render/View.hpp"
#include "Support/GameFakes.hpp"
#include "World/WorldConnFrame.hpp"

#include "../CameraTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace Fakes;

// Given both to the movers and to the actions pressed, so that an action carries the number of the
// pad the mover listens to.
constexpr int kSecondPad = 1;

// Feeds one action straight into a mover's queue, where it waits for the next JoyHandler or
// Update. A failed assertion here ends only this helper; the calling test carries on.
void Press(ActionQueue *q, int id, float value) {
    ASSERT_NE(q, nullptr);
    ActionData a(id, value, kSecondPad);
    ASSERT_TRUE(q->ReceiveAction(a, false));
}

// Angle above the horizontal in radians: positive when the look point is higher than the eye.
// Using the horizontal distance keeps it independent of heading.
float PitchOf(const bVector3 &eye, const bVector3 &look) {
    const float dx = look.x - eye.x, dy = look.y - eye.y, dz = look.z - eye.z;
    return std::atan2(dz, std::sqrt(dx * dx + dy * dy));
}

// The slot is a member, so player one's camera is replaced before a test builds a mover and
// restored after the last mover has gone. The eye starts level with its look point, at pitch 0 and
// facing +x.
class DebugCameras : public ::testing::Test {
protected:
    ViewSlot mSlot{EVIEW_PLAYER1};
    bVector3 mEye{0, 0, 10}, mLook{20, 0, 10};
};

TEST_F(DebugCameras, TheResponseCurveSetsTheRates) {
    const struct {
        float value, height;
    } cases[] = {{0.6f, 1.5f}, {0.0f, 0.0f}, {-0.5f, 0.0f}, {1.0f, 10.0f}, {3.0f, 10.0f}, {0.3f, 0.3f}};
    // One mover serves all the cases, which shows that each press sets the rate and does not add
    // to it: 0 after 0.6 brings the height rate back to 0. Negative input counts as 0, and input
    // above 1 counts as 1.
    DebugWorldCameraMover world(EVIEW_PLAYER1, &mEye, &mLook, kSecondPad);
    for (const auto &c : cases) {
        Press(world.mActionQ, DEBUGACTION_MOVE_UP, c.value);
        world.JoyHandler();
        EXPECT_NEAR(world.HeightInc, c.height, 1e-5f) << c.value;
    }
    Press(world.mActionQ, DEBUGACTION_LOOK_LEFT, 0.6f);
    Press(world.mActionQ, DEBUGACTION_MOVE_D_FORWARD, 1.0f);
    Press(world.mActionQ, DEBUGACTION_SCREENSHOT, 1.0f); // not the camera's: dropped
    world.JoyHandler();
    EXPECT_EQ(world.TurnHInc, 3000);
    EXPECT_EQ(world.ForwardInc, -20.0f);
    // JoyHandler empties the whole queue, including the action it has no use for, so nothing stays
    // behind to be handled later.
    EXPECT_TRUE(world.mActionQ->IsEmpty());
}

TEST_F(DebugCameras, SuperTurboBeatsTurbo) {
    const struct {
        bool turbo, super;
        float factor;
    } cases[] = {{false, false, 1.0f}, {true, false, 3.06f}, {true, true, 7.16f}, {false, true, 7.16f}};
    for (const auto &c : cases) {
        // Eye is static, so a new mover in each case brings it back to the fixture's x of 0.
        DebugWorldCameraMover world(EVIEW_PLAYER1, &mEye, &mLook, kSecondPad);
        world.Update(0.0f); // the camera looks along +x
        Press(world.mActionQ, DEBUGACTION_TURBO, c.turbo ? 1.0f : 0.0f);
        Press(world.mActionQ, DEBUGACTION_SUPER_TURBO, c.super ? 1.0f : 0.0f);
        Press(world.mActionQ, DEBUGACTION_MOVE_FORWARD, 1.0f);
        world.Update(0.5f);
        // Full forward is 20 units a second, so half a second gives 10 times the factor: 30.6 with
        // turbo and 71.6 with super turbo. With both held the factor is 7.16 and not the product
        // of the two.
        EXPECT_NEAR(DebugWorldCameraMover::Eye.x, 20.0f * 0.5f * c.factor, 1e-3f) << c.factor;
    }
}

TEST_F(DebugCameras, ThePitchStopsShortOfTheVertical) {
    for (const float look : {1.0f, -1.0f}) {
        DebugWorldCameraMover world(EVIEW_PLAYER1, &mEye, &mLook, kSecondPad);
        Press(world.mActionQ, look > 0 ? DEBUGACTION_LOOK_UP : DEBUGACTION_LOOK_DOWN, 1.0f);
        // Six seconds of full input is enough to reach the stop; the remaining updates check that
        // it holds.
        for (int i = 0; i < 60; ++i)
            world.Update(0.1f);
        // "Up" turns the pitch down, as the pad's mapping expects.
        const float limit = (look > 0 ? -(0x10000 - 0xC00A) : 0x3FF6) * 6.28318530718f / 65536.0f;
        // Angles count 65536 to the turn, so a quarter is 16384. Both limits are 16374 units, ten
        // short of that, or about 89.95 degrees, which keeps the look direction from becoming
        // parallel to the up axis.
        EXPECT_NEAR(PitchOf(DebugWorldCameraMover::Eye, DebugWorldCameraMover::Look), limit, 1e-3f) << look;
    }
}

TEST_F(DebugCameras, TheOrbitKeepsItsLimitsAndFollowsTheCar) {
    Log log;
    Car car(log);
    // The vehicle pointer is static and the car is local to the test, so the pointer is cleared at
    // both ends; it must not outlive the car.
    DebugCarCameraMover::mVehicle = nullptr;
    {
        DebugCarCameraMover orbit(EVIEW_PLAYER1, &mEye, &mLook, kSecondPad);
        const bMatrix4 before = *mSlot.own.GetCameraMatrix();
        orbit.Update(0.1f);
        EXPECT_EQ(std::memcmp(&before, mSlot.own.GetCameraMatrix(), sizeof(before)), 0) << "no car: nothing";
        DebugCarCameraMover::mVehicle = &car.mVehicle;
        Press(orbit.mActionQ, DEBUGACTION_MOVE_FORWARD, 1.0f);
        Press(orbit.mActionQ, DEBUGACTION_LOOK_DOWN, 1.0f);
        // A press stays in force until another value arrives for the same action, so one press
        // drives all hundred updates, ten seconds in total. The distance stops at 2.7 and the
        // pitch at 0.1 radian short of straight down, -(1.5707963 - 0.1).
        for (int i = 0; i < 100; ++i)
            orbit.Update(0.1f);
        EXPECT_EQ(orbit.mCameraDistance, 2.7f);
        EXPECT_NEAR(orbit.mCameraPitch, -1.4707963f, 1e-6f);
        // The held action is released with a 0 first; otherwise it would work against the opposite
        // one.
        Press(orbit.mActionQ, DEBUGACTION_LOOK_DOWN, 0.0f);
        Press(orbit.mActionQ, DEBUGACTION_LOOK_UP, 1.0f);
        for (int i = 0; i < 100; ++i)
            orbit.Update(0.1f);
        EXPECT_NEAR(orbit.mCameraPitch, 1.4707963f, 1e-6f);
        EXPECT_EQ(mSlot.own.GetNearZ(), 0.5f);
    }
    DebugCarCameraMover::mVehicle = nullptr;
}

TEST_F(DebugCameras, TheOrbitsHeadingComesFromTheBodyOrElseTheCarsTransform) {
    Log log;
    Car car(log);
    DebugCarCameraMover::mVehicle = &car.mVehicle;
    // The body's forward is simulation +z (render +x); the car's own
    // transform faces simulation +x (render -y).
    car.mSimable.mTransform = UMath::Matrix4::kIdentity;
    // Only the forward row is turned, since the heading is taken from that row. It differs from
    // the body's direction on purpose: the result shows which of the two was read.
    car.mSimable.mTransform.v2 = UMath::Vector4(1, 0, 0, 0);
    for (bool withBody : {true, false}) {
        // Without a body the heading must fall back on the car's transform. Simulation +x comes
        // out as render -y, hence the second expected value.
        car.mSimable.mBody = withBody ? &car.mBody : nullptr;
        DebugCarCameraMover orbit(EVIEW_PLAYER1, &mEye, &mLook, kSecondPad);
        orbit.Update(0.1f);
        const bVector3 want = withBody ? bVector3(1, 0, 0) : bVector3(0, -1, 0);
        EXPECT_NEAR(orbit.mCarHeading.x, want.x, 1e-5f) << withBody;
        EXPECT_NEAR(orbit.mCarHeading.y, want.y, 1e-5f) << withBody;
        EXPECT_TRUE(std::isfinite(DebugCarCameraMover::Eye.x)) << withBody;
    }
    DebugCarCameraMover::mVehicle = nullptr;
}

} // namespace
