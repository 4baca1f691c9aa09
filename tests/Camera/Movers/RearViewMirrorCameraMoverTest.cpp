// The mirror camera looks back from the car and only with the option on;
// the picture-in-picture camera looks down on the car from 80 m.
#include "Camera/Movers/RearViewMirrorCameraMover.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Support/DALSupport.hpp"
#include "Misc/CameraShake.hpp"
#include "Render/View.hpp"
#include "Sim/SimTestSupport.hpp"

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
    // The rows are the car's forward, left and up axes in render space. At yaw 90 c is 0 and s is
    // 1, so forward is (0, 1, 0) and looking back is (0, -1, 0). The position goes to mGeomPos,
    // not into the fourth row.
    a.mGeomRot =
        bMatrix4{bVector4(c, s, 0, 0), bVector4(-s, c, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    a.mGeomPos = p;
    return a;
}

class Mirror : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCameraShakers();
        // Both offsets are globals that the tests overwrite, so they are kept here and put back in
        // TearDown; otherwise one test's offset would shift the eye in the next.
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
    // Set to 1 beforehand so that the 0 expected in the first pass has to come from making the
    // mover.
    slot.own.SetRenderDash(1);
    DALTest::SetInt(DAL_OPTIONS_REARVIEW_ON, 1);
    struct Case {
        float yaw;
        bVector3 back;
    } cases[] = {{0, bVector3(-1, 0, 0)}, {90, bVector3(0, -1, 0)}, {180, bVector3(1, 0, 0)}};
    for (const Case &c : cases) {
        CameraAnchor car = CarAt(bVector3(10, -4, 2), c.yaw);
        // Needed in each pass, since the one before ends with the offset at 0.5.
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
        // The same mover picks up the new offset, so the global is read at the update and not just
        // when the mover is made. Only the length of the step is checked, which leaves its
        // direction open.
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
    // A copy, because GetCameraMatrix gives a pointer to the live matrix. The lens values above
    // are set after the mover is made, so they test the update alone.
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
        // The inner block ends the mover's life before the last check, which is how its
        // destruction is seen to switch Active back to 0.
        PipCameraMover pip(EVIEW_PLAYER1_PIP, &car);
        EXPECT_EQ(pip.GetAnchor(), &car);
        pip.Update(1.0f / 60.0f);
        // The eye stands 80 above the car and 2 short of it in render y. The car is at yaw 70, so
        // a shift that turned with the heading would give other x and y values.
        ExpectNear(*slot.own.GetPosition(), bVector3(10, 18, 80), "above the car");
        ExpectNear(*slot.own.GetDirection(), bVector3(0, 0, -1), "straight down");
        EXPECT_EQ(slot.own.GetFieldOfView(), 0xE7E);
        EXPECT_EQ(slot.view->Active, 1);
    }
    EXPECT_EQ(slot.view->Active, 0); // its going ends the view
}

// The player's shake turns the mirror's view about its eye, and only with
// the option on.
class ShakenMirror : public SimTest::SimFixture {
protected:
    void SetUp() override {
        SimTest::SimFixture::SetUp();
        ResetCameraShakers();
        mSaved = RVMOffsetInCar;
        RVMOffsetInCar = bVector3(0, 0, 0);
    }
    void TearDown() override {
        ResetCameraShakers();
        RVMOffsetInCar = mSaved;
        DALTest::ClearInt(DAL_OPTIONS_REARVIEW_ON);
        SimTest::SimFixture::TearDown();
    }
    bVector3 mSaved;
};

TEST_F(ShakenMirror, TheShakeTurnsTheMirrorAboutItsEye) {
    Frame(Sim::kTickDuration);
    ASSERT_EQ(Sim::GetSpeed(), 1.0f);
    ViewSlot slot(EVIEW_PLAYER1_RVM);
    DALTest::SetInt(DAL_OPTIONS_REARVIEW_ON, 1);
    CameraAnchor car = CarAt(bVector3(10, -4, 2), 90);
    RearViewMirrorCameraMover mirror(EVIEW_PLAYER1_RVM, &car);
    mirror.Update(1.0f / 60.0f);
    const bMatrix4 still = *slot.own.GetCameraMatrix();
    ExpectNear(*slot.own.GetDirection(), bVector3(0, -1, 0), "looking back");

    bVector3 jolt(0, 0.5f, 0.5f);
    ForceCameraShake(0, &jolt);
    // The order matters: the jolt is forced, the shakers advance by 0.05 s, and the mirror takes
    // up the shake at its next update.
    UpdateCameraShakers(0.05f);
    mirror.Update(1.0f / 60.0f);
    ExpectNear(*slot.own.GetPosition(), car.mGeomPos, "the eye stays");
    const bVector3 d = *slot.own.GetDirection();
    // The cosine is the dot product of the view direction with (0, -1, 0). The two bounds below
    // put the turn between about 0.08 and 10 degrees.
    const float cosine = -d.y; // against looking straight back
    EXPECT_LT(cosine, 1.0f - 1e-6f) << "the shake turns the view";
    EXPECT_GT(cosine, std::cos(10.0f * 3.14159265f / 180.0f)) << "a jolt, not a turn away";
    // The player view's camera turns the same way from the same shake.
    bMatrix4 shaken = still;
    // The shakers have not advanced since the mirror's update, so shaking the matrix saved before
    // the jolt must give what the mirror has already set.
    ApplyCameraShake(EVIEW_PLAYER1, &shaken);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR((&slot.own.GetCameraMatrix()->v0.x)[i], (&shaken.v0.x)[i], 1e-5f) << i;

    // With the option off the shaken mirror keeps its picture.
    DALTest::SetInt(DAL_OPTIONS_REARVIEW_ON, 0);
    const bMatrix4 before = *slot.own.GetCameraMatrix();
    // The shake moves on first, so a mirror that still updated would get a new picture; equal
    // bytes show that the option stops it.
    UpdateCameraShakers(0.05f);
    mirror.Update(1.0f / 60.0f);
    EXPECT_EQ(std::memcmp(&before, slot.own.GetCameraMatrix(), sizeof(before)), 0);
    // Once the shake is over the mirror looks straight back again.
    DALTest::SetInt(DAL_OPTIONS_REARVIEW_ON, 1);
    ResetCameraShakers();
    mirror.Update(1.0f / 60.0f);
    ExpectNear(*slot.own.GetDirection(), bVector3(0, -1, 0), "looking back");
}

} // namespace
