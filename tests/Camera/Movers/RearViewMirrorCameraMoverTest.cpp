// The mirror camera looks back from the car and only with the option on;
// the picture-in-picture camera looks down on the car from 80 m.
#include "Camera/Movers/RearViewMirrorCameraMover.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Support/DALSupport.hpp"
#include "Misc/CameraShake.hpp"
#include "Render/View.hpp"

#include "../CameraTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

void ExpectNear(const bVector3 &got, const bVector3 &want, const char *what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// A car at p, turned by yaw degrees from render +x.
CameraAnchor CarAt(const bVector3 &p, float yaw) {
    CameraAnchor a;
    const float r = yaw * 3.14159265f / 180.0f, c = std::cos(r), s = std::sin(r);
    a.mGeomRot =
        bMatrix4{bVector4(c, s, 0, 0), bVector4(-s, c, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    a.mGeomPos = p;
    return a;
}

class Mirror : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCameraShakers();
        mSavedRVM = RVMOffsetInCar;
        mSavedPIP = PIPOffsetInCar;
    }
    void TearDown() override {
        DALTest::ClearInt(DAL_OPTIONS_REARVIEW_ON);
        RVMOffsetInCar = mSavedRVM;
        PIPOffsetInCar = mSavedPIP;
    }
    bVector3 mSavedRVM, mSavedPIP;
};

TEST_F(Mirror, LooksBackFromTheCarWithTheOptionOn) {
    ViewSlot slot(EVIEW_PLAYER1_RVM);
    slot.own.SetRenderDash(1);
    DALTest::SetInt(DAL_OPTIONS_REARVIEW_ON, 1);
    struct Case {
        float yaw;
        bVector3 back;
    } cases[] = {{0, bVector3(-1, 0, 0)}, {90, bVector3(0, -1, 0)}, {180, bVector3(1, 0, 0)}};
    for (const Case &c : cases) {
        CameraAnchor car = CarAt(bVector3(10, -4, 2), c.yaw);
        RVMOffsetInCar = bVector3(0, 0, 0);
        RearViewMirrorCameraMover mirror(EVIEW_PLAYER1_RVM, &car);
        EXPECT_EQ(slot.own.GetRenderDash(), 0) << "no dashboard in the mirror";
        mirror.Update(1.0f / 60.0f);
        ExpectNear(*slot.own.GetPosition(), car.mGeomPos, "eye at the car");
        ExpectNear(*slot.own.GetDirection(), c.back, "looking back");
        EXPECT_EQ(slot.own.GetFieldOfView(), 0x4E20);
        EXPECT_EQ(slot.own.GetNearZ(), RVMnearz);
        EXPECT_EQ(slot.own.GetFarZ(), RVMfarz);
        // The offset moves the eye half a metre in the camera's frame.
        RVMOffsetInCar = bVector3(0, 0.5f, 0);
        mirror.Update(1.0f / 60.0f);
        const bVector3 *eye = slot.own.GetPosition();
        const float dx = eye->x - car.mGeomPos.x, dy = eye->y - car.mGeomPos.y, dz = eye->z - car.mGeomPos.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.5f, 1e-4f);
    }
}

TEST_F(Mirror, WithTheOptionOffNothingChanges) {
    ViewSlot slot(EVIEW_PLAYER1_RVM);
    CameraAnchor car = CarAt(bVector3(10, -4, 2), 30);
    RearViewMirrorCameraMover mirror(EVIEW_PLAYER1_RVM, &car);
    slot.own.SetFieldOfView(1234);
    slot.own.SetNearZ(0.1f);
    slot.own.SetFarZ(9.0f);
    const bMatrix4 before = *slot.own.GetCameraMatrix();
    DALTest::SetInt(DAL_OPTIONS_REARVIEW_ON, 0);
    mirror.Update(1.0f / 60.0f);
    EXPECT_EQ(std::memcmp(&before, slot.own.GetCameraMatrix(), sizeof(before)), 0);
    EXPECT_EQ(slot.own.GetFieldOfView(), 1234);
    EXPECT_EQ(slot.own.GetNearZ(), 0.1f);
    EXPECT_EQ(slot.own.GetFarZ(), 9.0f);
}

TEST_F(Mirror, PictureInPictureLooksDownFromEightyMetres) {
    ViewSlot slot(EVIEW_PLAYER1_PIP);
    slot.view->Active = 0;
    CameraAnchor car = CarAt(bVector3(10, 20, 0), 70);
    PIPOffsetInCar = bVector3(0, 0, 0);
    {
        PipCameraMover pip(EVIEW_PLAYER1_PIP, &car);
        EXPECT_EQ(pip.GetAnchor(), &car);
        pip.Update(1.0f / 60.0f);
        ExpectNear(*slot.own.GetPosition(), bVector3(10, 18, 80), "above the car");
        ExpectNear(*slot.own.GetDirection(), bVector3(0, 0, -1), "straight down");
        EXPECT_EQ(slot.own.GetFieldOfView(), 0xE7E);
        EXPECT_EQ(slot.view->Active, 1);
    }
    EXPECT_EQ(slot.view->Active, 0); // its going ends the view
}

} // namespace
