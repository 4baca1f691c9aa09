// The garage camera action hands the last camera's pose to the garage's
// new orbit camera; the race-start action frames the director's start.
#include "Camera/Actions/CDActionFE.hpp"

#include "Camera/Movers/SelectCarCameraMover.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Lumivex/eMathE.hpp"
#include "Database/FEOptions.hpp"
#include "Support/GameFakes.hpp"
#include "tests/EventSys/EventTestSupport.hpp"

#include "../CameraTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace Fakes;

// Each test gets its own log, view, player and director. Members are built in the order they
// stand, so mLog exists before mMe takes it, and they are destroyed in reverse, the director
// first.
class GarageAction : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start(); // a garage posts to the game's queue as it comes up
        // The player, the view slot and the director all use EVIEW_PLAYER1, and Construct declines
        // while the settings pointer is null, so both are set here for every test.
        mMe.mPlayer.SetRenderPort(EVIEW_PLAYER1);
        mMe.mPlayer.mPlayerSettings = &mSettings;
    }
    Log mLog;
    ViewSlot mView{EVIEW_PLAYER1};
    PlayerSettings mSettings;
    PlayerEntity mMe{mLog, true, 0};
    CameraAI::Director mDirector{EVIEW_PLAYER1};
};

TEST_F(GarageAction, DeclinesWithoutAGarageOrAPlayerWithSettings) {
    EXPECT_EQ(CDActionFE::Construct(&mDirector), nullptr) << "no garage screen";
    FeGarageMain garage(nullptr);
    // The garage now exists, so the missing settings are the one reason left for Construct to
    // decline.
    mMe.mPlayer.mPlayerSettings = nullptr;
    EXPECT_EQ(CDActionFE::Construct(&mDirector), nullptr) << "no settings";
    EXPECT_NE(garage.GetCameraMover(), nullptr) << "the garage has its orbit camera from the start";
}

// The view's camera looks from (-5, 3, 2.5) toward the car's point, rolled
// a little: the orbit camera starts on the same pose and holds it.
TEST_F(GarageAction, TheOrbitCameraStartsWhereTheLastCameraWasAndHolds) {
    FeGarageMain garage(nullptr);
    // Set once, before the loop, so the first pass is the one that sees Construct turn it from
    // true to false.
    garage.mICECamPlaying = true;
    garage.mTrackPosition = bVector3(1, 1, 0);
    const bVector3 eye(-5, 3, 2.5f), look(1, 1, 0.5f);
    float rolls[2] = {0, 0};
    // The two passes tilt the up vector by 0.1 to opposite sides, which gives mirrored rolls. Both
    // use the same garage, so the second pass also shows that Construct gives a new start to a
    // mover that is already holding.
    for (int side = 0; side < 2; ++side) {
        bMatrix4 m;
        eCreateLookAtMatrix(&m, eye, look, bVector3(0.0f, side ? 0.1f : -0.1f, 1.0f));
        mView.own.SetCameraMatrix(m, 0.0f);
        // A full turn is 65536 units, so 45 degrees becomes 45 * 65536 / 360 = 8192, which the
        // mover must report as 45 again.
        mView.own.SetFieldOfView(static_cast<bAngle>(45 * 65536 / 360));
        // Both points are copied out through the pointers, because the camera is read again after
        // the mover's update and must be compared with its old pose.
        const bVector3 target = *mView.own.GetTarget(), at = *mView.own.GetPosition();
        const float dx = target.x - at.x, dy = target.y - at.y, dz = target.z - at.z;
        // The expected radius is the distance between the position and target the camera itself
        // reports, not between eye and look.
        const float radius = std::sqrt(dx * dx + dy * dy + dz * dz);
        std::unique_ptr<CameraAI::Action> action(CDActionFE::Construct(&mDirector));
        ASSERT_NE(action, nullptr);
        SelectCarCameraMover *orbit = garage.GetCameraMover();
        ASSERT_NE(orbit, nullptr);
        EXPECT_EQ(action->GetMover(), orbit);
        EXPECT_FALSE(garage.mICECamPlaying) << "the shot has handed back";
        EXPECT_EQ(orbit->ControlMode, SelectCarCameraMover::kMoving);
        // A copy, so the exact comparisons after Update can show any change the mover makes to its
        // own data.
        const SelectCarCameraData current = orbit->CurrentCameraData;
        EXPECT_NEAR(current.FOV, 45.0f, 0.01f);
        EXPECT_NEAR(current.Radius, radius, 1e-3f);
        rolls[side] = current.RollAngle;
        orbit->Update(1.0f / 60.0f);
        EXPECT_EQ(orbit->ControlMode, SelectCarCameraMover::kHolding) << "held after its first update";
        // Holding must leave the angles untouched, hence exact equality. The position below is
        // rebuilt from the orbit values and only has to agree within 0.05.
        EXPECT_EQ(orbit->CurrentCameraData.OrbitHAngle, current.OrbitHAngle);
        EXPECT_EQ(orbit->CurrentCameraData.OrbitVAngle, current.OrbitVAngle);
        EXPECT_EQ(orbit->CurrentCameraData.RollAngle, current.RollAngle);
        const bVector3 after = *mView.own.GetPosition();
        EXPECT_NEAR(after.x, at.x, 0.05f);
        EXPECT_NEAR(after.y, at.y, 0.05f);
        EXPECT_NEAR(after.z, at.z, 0.05f);
    }
    // One roll is a few degrees, the other the same below 360.
    EXPECT_NEAR(rolls[0] + rolls[1], 360.0f, 0.2f);
    // Rolls of 5 and 355, for example, add up to 360 and the smaller is 5. The lower bound is
    // needed because 0 and 360 would also pass the sum, with no roll at all.
    EXPECT_LT(std::fmin(rolls[0], rolls[1]), 10.0f);
    EXPECT_GT(std::fmin(rolls[0], rolls[1]), 0.5f);
}

// No player, settings or garage is set up here: a view and a director are enough for this action.
TEST(RaceStartAction, FramesTheDirectorsStartAndAlwaysRuns) {
    ViewSlot view(EVIEW_PLAYER1);
    CameraAI::Director director(EVIEW_PLAYER1);
    director.mStartPosition = bVector3(3, 4, 5);
    director.mStartAngle = 0x2000;
    std::unique_ptr<CameraAI::Action> action(CDActionRaceStart::Construct(&director));
    ASSERT_NE(action, nullptr);
    ASSERT_NE(action->GetMover(), nullptr);
    EXPECT_EQ(action->GetMover()->GetType(), CM_RACE_START);
    EXPECT_EQ(action->GetName().mHash32, CameraAI::ActionKey("CDActionRaceStart").mHash32);
    // A zero key means that the action names no successor.
    EXPECT_EQ(action->GetNext().mHash32, 0u);
}

} // namespace
