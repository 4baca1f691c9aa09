// The data layer's driving-camera value: the first mover of the player's
// view decides.

#include <gtest/gtest.h>

#include "Camera/Camera.hpp"
#include "CameraTestSupport.hpp"
#include "Database/DAL/DALManager.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Render/View.hpp"
#include "Support/GameFakes.hpp"

namespace {

// The least that counts as a camera mover: a type and an anchor. The anchor is mutable because the
// const GetAnchor hands out a pointer through which it may be changed.
struct Mover : CameraMover {
    explicit Mover(CameraMoverTypes type) : CameraMover(EVIEW_PLAYER1, type) {}
    CameraAnchor *GetAnchor() const override { return &mAnchor; }
    mutable CameraAnchor mAnchor;
};

int DrivingCamera(bool &ok) {
    // A value the query does not give for either kind of camera, so a failed query that leaves its
    // output alone returns -1.
    int v = -1;
    ok = gTheDALManager.GetInt(DAL_VEHICLE_IS_DRIVING_CAMERA, v, 0);
    return v;
}

TEST(DrivingCameraValue, TheFirstMoverOfThePlayersViewDecides) {
    EventTest::Start();
    // The manager is shared by the whole test program, so it is initialised only if no earlier
    // test has done so.
    if (!gTheDALManager.mInited)
        gTheDALManager.Init();
    ViewSlot slot(EVIEW_PLAYER1);
    Fakes::Log log;
    Fakes::PlayerEntity player(log, true, 0);
    player.mPlayer.SetRenderPort(EVIEW_PLAYER1);
    bool ok = true;
    ASSERT_EQ(slot.view->GetFirstCameraMover(), nullptr);
    EXPECT_EQ(DrivingCamera(ok), -1);
    EXPECT_FALSE(ok) << "no mover";
    {
        // The drive mover alone answers 1. The orbit mover added after it becomes first and turns
        // the answer to 0, although the drive mover is still on the list.
        Mover drive(CM_DRIVE_CUBIC);
        EXPECT_EQ(DrivingCamera(ok), 1);
        EXPECT_TRUE(ok);
        Mover orbit(CM_ORBIT_CAR); // movers put themselves in front
        EXPECT_EQ(DrivingCamera(ok), 0);
        EXPECT_TRUE(ok);
    }
    player.mPlayer.SetRenderPort(-1);
    EXPECT_EQ(DrivingCamera(ok), -1);
    EXPECT_FALSE(ok) << "no view";
}

} // namespace
