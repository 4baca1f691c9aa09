// The vinyl transform screen: its step table against known cells, the
// signed fields of a step, the side of the car in view by camera angle,
// the transform kinds the triggers cycle, mirroring rules for vinyls and
// decals, and arrows without a part.

#include "tests/EventSys/EventTestSupport.hpp"

#include "FEng/FEMessageIds.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylTransform.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"
#include "Camera/Movers/SelectCarCameraMover.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Puts a vinyl transform screen beside a real garage and sends it pad messages, then reads back
// its state, the part's transform and the garage's camera flags. The screen takes its view from
// the angle held by the garage's camera mover, so the fixture builds the garage and its mover
// before the screen. Teardown runs the other way, because destroying the screen still changes the
// garage. The step table is static and is checked without the fixture.
class VinylTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        mGarage = std::make_unique<FeGarageMain>(nullptr);
        mGarage->CreateNewCameraMover();
        mScreen = std::make_unique<FeVinylTransform>(&mData);
    }
    void TearDown() override {
        mScreen.reset();
        mGarage.reset();
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        // Events queued by this test are emptied here so that they cannot leak into the next one.
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    ScreenConstructorData mData{"FeVinylModify.fng", nullptr, 0};
    std::unique_ptr<FeGarageMain> mGarage;
    std::unique_ptr<FeVinylTransform> mScreen;
};

TEST(VinylTransformTable, KnownCellsAndSignedSteps) {
    struct Cell {
        int cam, kind, input, op, step;
    } cells[] = {
        {0, TRANS_MOVE, INPUT_UP, VINYL_TRANSLATEX, 1},    {0, TRANS_MOVE, INPUT_LEFT, VINYL_TRANSLATEY, -1},
        {1, TRANS_MOVE, INPUT_UP, VINYL_TRANSLATEX, -1},   {2, TRANS_SKEW, INPUT_LEFT, VINYL_SHEARY, 0},
        {3, TRANS_MOVE, INPUT_RIGHT, VINYL_TRANSLATEX, 1}, {4, TRANS_SCALE, INPUT_UP, VINYL_SCALEY, 1},
        {4, TRANS_SKEW, INPUT_DOWN, VINYL_SHEARX, -1},     {0, TRANS_ROTATE, INPUT_UP, VINYL_ROTATE, -1},
    };
    // The table is indexed by side in view, then transform kind, then arrow. With TRANS_MOVE, up
    // gives VINYL_TRANSLATEX by 1 on side 0 but by -1 on side 1.
    for (const Cell &c : cells) {
        const InputResult r = FeVinylTransform::stateTable[c.cam][c.kind][c.input];
        EXPECT_EQ(r.op, c.op) << c.cam << " " << c.kind << " " << c.input;
        EXPECT_EQ(r.step, c.step) << c.cam << " " << c.kind << " " << c.input;
    }
    // Every step is one place at most, every operation a transform kind.
    for (const auto &cam : FeVinylTransform::stateTable)
        for (const auto &kind : cam)
            for (const InputResult &r : kind) {
                EXPECT_GE(r.op, 0);
                EXPECT_LT(r.op, NUM_VINYL_TRANSFORM);
                // Squaring folds the sign away: -1, 0 and 1 pass, while 2 gives 4 and fails. A -1
                // read back as a large positive number would fail too.
                EXPECT_LE(r.step * r.step, 1);
            }
    EXPECT_EQ(FeVinylTransform::InputOf(PAD_RIGHT), INPUT_RIGHT);
    EXPECT_EQ(FeVinylTransform::InputOf(PAD_ACCEPT), INPUT_MAX);
}

TEST_F(VinylTransformTest, TheSideInViewFollowsTheCameraAngle) {
    // A boundary angle belongs to the side it opens: 134.9 is still side 3 and 135 is side 0, and
    // likewise 225 opens side 4. Side 3 wraps through zero, holding from 315 past 359 and 0 up to
    // 134.9.
    struct Case {
        float angle;
        int cam;
    } cases[] = {{0.0f, 3},   {90.0f, 3},  {134.9f, 3}, {135.0f, 0}, {180.0f, 0},
                 {225.0f, 4}, {270.0f, 4}, {315.0f, 3}, {359.0f, 3}};
    for (const Case &c : cases) {
        mGarage->GetCameraMover()->CurrentCameraData.OrbitHAngle = c.angle;
        mScreen->UpdateCameraState();
        EXPECT_EQ(mScreen->mCamState, c.cam) << c.angle;
    }
    EXPECT_FLOAT_EQ(mScreen->mRepeatTime, 3.0f);
    EXPECT_TRUE(mGarage->bUserRotate);
    EXPECT_FALSE(mGarage->bUserZoom);
    // The screen has to be destroyed here, since it is its destruction that swaps the two garage
    // flags checked next.
    mScreen.reset();
    EXPECT_FALSE(mGarage->bUserRotate) << "leaving gives the camera back";
    EXPECT_TRUE(mGarage->bUserZoom);
}

TEST_F(VinylTransformTest, TriggersCycleTheKindsAndMirroringFollowsTheLayerKind) {
    DBCarPart none{};
    VinylSelectablePart vinyl(0, &none);
    // Arrows without a part do nothing.
    mScreen->NotificationMessage(PAD_UP, nullptr, 0, 0);
    EXPECT_FALSE(mScreen->mRepeating);

    mScreen->SetupForLayer(&vinyl, false);
    const int kinds = mScreen->mMaxTransform;
    EXPECT_EQ(kinds, vinyl.IsNonDeformable() ? 3 : 4);
    for (int i = 1; i <= kinds; ++i) {
        mScreen->NotificationMessage(PAD_RTRIGGER, nullptr, 0, 0);
        // With four kinds the states run 1, 2, 3, 0, so the last press proves the wrap and leaves
        // the state at 0 for the left trigger, which then wraps to 3.
        EXPECT_EQ(mScreen->mTransformState, i % kinds);
    }
    mScreen->NotificationMessage(PAD_LTRIGGER, nullptr, 0, 0);
    EXPECT_EQ(mScreen->mTransformState, kinds - 1);

    // A vinyl that does not mirror by default cannot be mirrored; a decal can.
    ASSERT_FALSE(vinyl.GetDefaultMirror());
    mScreen->ToggleMirror();
    EXPECT_FALSE(mScreen->mMirrorOn);
    mScreen->SetupForLayer(&vinyl, true);
    mScreen->ToggleMirror();
    EXPECT_TRUE(mScreen->mMirrorOn);
    EXPECT_TRUE(vinyl.GetMirror());

    // An arrow steps the part and starts the fast redraw.
    const VinylSystem::VinylTransformPacked before = vinyl.GetTransform();
    mScreen->NotificationMessage(PAD_LTRIGGER, nullptr, 0, 0);
    // The left trigger moved off the current kind, so cycle until the move kind comes round; the
    // up arrow then has a translation to step.
    while (mScreen->mTransformState != TRANS_MOVE)
        mScreen->NotificationMessage(PAD_RTRIGGER, nullptr, 0, 0);
    mScreen->NotificationMessage(PAD_UP, nullptr, 0, 0);
    EXPECT_TRUE(mScreen->mRepeating);
    EXPECT_NE(std::memcmp(&before, &vinyl.GetTransform(), sizeof before), 0);
    // The part is a local that dies before TearDown destroys the screen, so the screen must not
    // keep pointing at it.
    mScreen->mVinylPart = nullptr;
}

} // namespace
