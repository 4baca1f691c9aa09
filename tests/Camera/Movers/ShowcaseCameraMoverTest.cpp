// The fixed framings: the showcase camera beside a car, the still camera
// and the race-start camera over the grid.
#include "Camera/Movers/ShowcaseCameraMover.hpp"

#include "Misc/GameFlow.hpp"
#include "Support/WorldSupport.hpp"

#include "../CameraTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The car at p with forward f, left l and up u (render axes).
void Place(CameraAnchor &a, const bVector3 &p, const bVector3 &f, const bVector3 &l, const bVector3 &u) {
    const bMatrix4 m{bVector4(f.x, f.y, f.z, 0), bVector4(l.x, l.y, l.z, 0), bVector4(u.x, u.y, u.z, 0),
                     bVector4(p.x, p.y, p.z, 1)};
    const bVector3 zero(0, 0, 0);
    a.Update(0.0f, m, zero, zero);
}

class FixedMovers : public ::testing::Test {
protected:
    ViewSlot mView{EVIEW_PLAYER1};
    CameraAnchor mCar;
};

// Level car facing +x: the default camera stands on its left (+y), the
// right-side one on its right; a pitched and rolled car with the same
// heading gives the same picture.
TEST_F(FixedMovers, TheShowcaseTurnsWithTheHeadingOnly) {
    Place(mCar, bVector3(10, 20, 0), bVector3(1, 0, 0), bVector3(0, 1, 0), bVector3(0, 0, 1));
    ShowcaseCameraMover left(EVIEW_PLAYER1, &mCar, false);
    EXPECT_TRUE(mView.own.bClearVelocity) << "the first frame is a cut";
    left.Update(0.0f);
    const bVector3 eyeLeft = *mView.own.GetPosition();
    EXPECT_GT(eyeLeft.y, 20.0f + 4.0f);
    EXPECT_NEAR(eyeLeft.x, 12.0f, 0.05f) << "beside the point 2 m toward the front";
    EXPECT_EQ(mView.own.GetFieldOfView(), static_cast<bAngle>(90 * 65536 / 360));
    const bMatrix4 level = left.mCameraMatrix;
    left.Disable();

    ShowcaseCameraMover right(EVIEW_PLAYER1, &mCar, true);
    EXPECT_EQ(right.mLatAng, -90.0f);
    right.Update(0.0f);
    EXPECT_LT(mView.own.GetPosition()->y, 20.0f - 4.0f);
    right.Disable();

    const float c = std::cos(0.3f), s = std::sin(0.3f);
    // Pitched nose-up and rolled.
    Place(mCar, bVector3(10, 20, 0), bVector3(c, 0, s), bVector3(0, c, s), bVector3(-s, -s, c));
    ShowcaseCameraMover tilted(EVIEW_PLAYER1, &mCar, false);
    for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(tilted.mCameraMatrix.v0.x, level.v0.x, 1e-3f);
        EXPECT_NEAR(tilted.mCameraMatrix.v1.y, level.v1.y, 1e-3f);
        EXPECT_NEAR(tilted.mCameraMatrix.v2.z, level.v2.z, 1e-3f);
        EXPECT_NEAR(tilted.mCameraMatrix.v3.x, level.v3.x, 1e-2f);
    }
    tilted.mUpAng = 1.0f;
    tilted.Update(0.0f);
    EXPECT_EQ(tilted.mUpAng, 3.0f) << "raised to 3 degrees and kept";
}

TEST_F(FixedMovers, FrozenCamerasStillTakeTheMatrixButNotTheLens) {
    StillCameraMover still(EVIEW_PLAYER1);
    still.Eye = bVector3(0, 0, 2);
    still.Look = bVector3(10, 0, 2);
    still.FOV = 5000;
    mView.own.SetFieldOfView(1234);
    Camera::StopUpdating = 1;
    still.Update(0.0f);
    Camera::StopUpdating = 0;
    EXPECT_EQ(mView.own.GetFieldOfView(), 1234);
    still.Update(0.0f);
    EXPECT_EQ(mView.own.GetFieldOfView(), 5000);
    EXPECT_NEAR(mView.own.GetPosition()->z, 2.0f, 1e-4f);
}

// Flat ground at 0: a start position 10 m up drops onto it when the mover
// is made; with no race-start record the eye sits on the look-at point and
// the camera keeps its previous view.
TEST_F(FixedMovers, TheRaceStartSnapsToTheGroundAndHoldsWithoutValues) {
    std::string error;
    const auto world = std::make_unique<LoadedWorld>(WorldFromText(
        "grid -200 -200 10 40 40\nisland 0 0 0 40 40\nsection 0\ninstance 0 0 0\nsurface asphalt\n"
        "strip 0 0 -200 0 -200  -200 0 200  200 0 -200  200 0 200\n",
        error));
    ASSERT_EQ(error, "");
    const bVector3 high(5, 6, 10);
    const GameFlowState saved = TheGameFlowManager.CurrentGameFlowState;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    RaceStartCameraMover start(EVIEW_PLAYER1, &high, 0x4000);
    TheGameFlowManager.CurrentGameFlowState = saved;
    EXPECT_EQ(start.GetPosition().z, 0.0f);
    EXPECT_EQ(start.GetPosition().x, 5.0f);
    const bMatrix4 before = *mView.own.GetCameraMatrix();
    start.Update(1.0f / 60.0f);
    start.Update(1.0f / 60.0f);
    const bMatrix4 &after = *mView.own.GetCameraMatrix();
    EXPECT_TRUE(std::isfinite(after.v0.x) && std::isfinite(after.v3.z));
    EXPECT_EQ(after.v3.x, before.v3.x);
    EXPECT_EQ(after.v2.y, before.v2.y);
    EXPECT_EQ(start.GetPosition().z, 0.0f) << "no second snap";
}

} // namespace
