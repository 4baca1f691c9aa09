// The car render record: its part cells and their pool, the level of
// detail picked from the car's size on screen, the part culler's planes,
// and a frame of a car through the passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/CarRender.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPartDatabase.hpp"
#include "Nokra/bStringHash.hpp"
#include "Lumivex/RenderDataSupport.hpp"
#include "Render/DefragFixer.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/RideInfo.hpp"
#include "tools/lib/CarGen.hpp"
#include "World/SampleCarRender.hpp"
#include "Lumivex/eStripDataE.hpp"
#include "Lumivex/eSolidPlat.hpp"
#include "Render/LightMaterial.hpp"

namespace {

// A cell keeps its model and its hidden flag in one integer, mModel, which works because the
// alignment leaves the low bits of the model's offset zero. The test swaps and clears the model
// with the flag set, then drops the flag last: only with both gone does the integer read 0. The
// cell is empty by then, so the test frees both models itself.
TEST(CarPartModelCell, TheHiddenBitSurvivesEveryWrite) {
    InitCarRender();
    eModel *a = NewCarPartModel(0x1234u);
    eModel *b = NewCarPartModel(0x5678u);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bArenaOffset(a) & 15u, 0u) << "pool models are 16-byte aligned, leaving the flag bits free";
    CarPartModel cell;
    cell.SetModel(a);
    EXPECT_EQ(cell.GetModel(), a);
    EXPECT_FALSE(cell.IsHidden());
    cell.Hide(true);
    cell.SetModel(b);
    EXPECT_EQ(cell.GetModel(), b);
    EXPECT_TRUE(cell.IsHidden());
    cell.SetModel(nullptr);
    EXPECT_EQ(cell.GetModel(), nullptr);
    EXPECT_TRUE(cell.IsHidden()) << "clearing a cell keeps its hidden flag";
    cell.Hide(false);
    EXPECT_EQ(cell.mModel, 0u);
    FreeCarPartModel(a);
    FreeCarPartModel(b);
}

TEST(CarPartModelCell, AFullPoolAnswersNullAndRecovers) {
    InitCarRender();
    const int free = CountFreeCarPartModels();
    ASSERT_GT(free, 0);
    std::vector<eModel *> taken;
    // The pool reports that it is full by returning null, which ends the loop. The assertion
    // inside keeps a pool that never runs out from looping forever.
    while (eModel *m = NewCarPartModel(0x99u)) {
        taken.push_back(m);
        ASSERT_LE(static_cast<int>(taken.size()), 1024) << "the pool holds 1,024 part models";
    }
    EXPECT_EQ(static_cast<int>(taken.size()), free);
    EXPECT_EQ(CountFreeCarPartModels(), 0);
    for (eModel *m : taken)
        FreeCarPartModel(m);
    // Models are counted against the starting value, not against 1,024, so models held elsewhere
    // do not upset the test.
    EXPECT_EQ(CountFreeCarPartModels(), free);
}

TEST(CarRenderInfoRecord, SlotsOutsideTheGridAnswerZeroAndChangeNothing) {
    CarRenderInfo info;
    // One slot below the range, the first one past the model slots, and one far beyond. The
    // functions return a name hash or a pointer, so 0 and null mean that nothing was found.
    for (int slot : {-1, static_cast<int>(CARSLOTID_MODEL_NUM), 164}) {
        EXPECT_EQ(info.FindCarPart(slot), 0u) << slot;
        EXPECT_EQ(info.HideCarPart(slot, true), 0u) << slot;
        EXPECT_EQ(info.GetModel(static_cast<CAR_SLOT_ID>(slot), 0, CARPART_LOD_A), nullptr);
    }
    // The HideCarPart calls above must not have set a flag in some neighbouring cell, which would
    // show as a nonzero value.
    for (auto &slot : info.mCarPartModels)
        for (const CarPartModel &c : slot[0])
            EXPECT_EQ(c.mModel, 0u);
}

TEST(CarRenderInfoRecord, HidingAndDamageStateFollowTheCells) {
    InitCarRender();
    CarRenderInfo info;
    // The level range decides which cells the hide calls reach: levels 0 to 2 here, with level 3
    // left as the untouched witness.
    info.mMinLodLevel = CARPART_LOD_A;
    info.mMaxLodLevel = CARPART_LOD_C;
    for (int l = 0; l <= 2; ++l)
        for (int s = CARSLOTID_DAMAGE0_FRONT; s <= CARSLOTID_DAMAGE0_REARRIGHT; ++s)
            info.mCarPartModels[s][0][l].SetModel(NewCarPartModel(0x700u + s));
    info.mCarPartModels[CARSLOTID_HOOD][0][0].SetModel(NewCarPartModel(0x42u));
    // Returns the name hash of the slot's model, 0x42. Only level 0 holds a model, yet the flag is
    // set at each level in the range, so a model loaded there later would start hidden.
    EXPECT_EQ(info.HideCarPart(CARSLOTID_HOOD, true), 0x42u);
    for (int l = 0; l <= 2; ++l)
        EXPECT_TRUE(info.mCarPartModels[CARSLOTID_HOOD][0][l].IsHidden()) << l;
    EXPECT_FALSE(info.mCarPartModels[CARSLOTID_HOOD][0][3].IsHidden()) << "levels outside the range stay";
    info.SetCarDamageState(false, CARSLOTID_DAMAGE0_FRONT, CARSLOTID_DAMAGE0_REARRIGHT);
    for (int s = CARSLOTID_DAMAGE0_FRONT; s <= CARSLOTID_DAMAGE0_REARRIGHT; ++s)
        EXPECT_TRUE(info.mCarPartModels[s][0][1].IsHidden()) << s;
    // The last two arguments are an inclusive slot range: both named slots come back into view and
    // the next one stays hidden.
    info.SetCarDamageState(true, CARSLOTID_DAMAGE0_FRONT, CARSLOTID_DAMAGE0_FRONT + 1);
    EXPECT_FALSE(info.mCarPartModels[CARSLOTID_DAMAGE0_FRONT][0][2].IsHidden());
    EXPECT_FALSE(info.mCarPartModels[CARSLOTID_DAMAGE0_FRONT + 1][0][0].IsHidden());
    EXPECT_TRUE(info.mCarPartModels[CARSLOTID_DAMAGE0_FRONT + 2][0][0].IsHidden());
    EXPECT_FALSE(info.mCarPartModels[CARSLOTID_BASE][0][0].IsHidden()) << "an empty cell is left alone";
    const int before = CountFreeCarPartModels();
    // Reloading with no ride frees every model but keeps the flags.
    info.UpdateCarParts();
    // Six damage slots at three levels plus the single hood model make 6 * 3 + 1 = 19 models
    // returned to the pool.
    EXPECT_EQ(CountFreeCarPartModels(), before + 19);
    EXPECT_TRUE(info.mCarPartModels[CARSLOTID_HOOD][0][0].IsHidden());
    EXPECT_EQ(info.mCarPartModels[CARSLOTID_HOOD][0][0].GetModel(), nullptr);
}

TEST(CarRenderInfoRecord, UsageNames) {
    // 8 is a real entry of the table whose text is "Invalid"; values on either side of the table,
    // such as 9 and -1, give "Error!" instead.
    const std::pair<int, const char *> cases[] = {{0, "Player"}, {1, "RemotePlayer"}, {5, "AIHeli"},
                                                  {6, "NISCar"}, {7, "Ghost"},        {8, "Invalid"},
                                                  {9, "Error!"}, {-1, "Error!"}};
    for (const auto &c : cases)
        EXPECT_STREQ(GetCarRenderUsageString(static_cast<CarRenderUsage>(c.first)), c.second) << c.first;
}

TEST(CarRenderInfoRecord, WheelOffsetsAreZeroWithoutACarType) {
    CarRenderInfo info;
    // A nonzero start value shows that the update writes the zeros itself.
    info.WheelYRenderOffset[2] = 5.0f;
    info.UpdateWheelYRenderOffset();
    for (float y : info.WheelYRenderOffset)
        EXPECT_EQ(y, 0.0f);
}

// The culler.

struct Culler : ::testing::Test {
    // The game state is set to racing because in the front end the culler shows everything. The
    // eleven parts are placed here: four tyres, four brakes, two sides and the underside, with the
    // two sides borrowing the positions of the front left and rear right tyres.
    void SetUp() override {
        saved = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        const bVector3 tyres[4] = {
            {1.3f, 0.8f, 0.3f}, {1.3f, -0.8f, 0.3f}, {-1.3f, -0.8f, 0.3f}, {-1.3f, 0.8f, 0.3f}};
        for (int i = 0; i < 4; ++i) {
            culler.InitPart(static_cast<eCullableCarParts>(CULLABLE_CAR_PART_TIRE_FL + i), &tyres[i]);
            culler.InitPart(static_cast<eCullableCarParts>(CULLABLE_CAR_PART_BRAKE_FL + i), &tyres[i]);
        }
        culler.InitPart(CULLABLE_CAR_PART_SIDE_FRONT, &tyres[0]);
        culler.InitPart(CULLABLE_CAR_PART_SIDE_REAR, &tyres[2]);
        const bVector3 centre(0.0f, 0.0f, 0.3f);
        culler.InitPart(CULLABLE_CAR_PART_UNDERNEATH, &centre);
    }
    void TearDown() override { TheGameFlowManager.CurrentGameFlowState = saved; }
    // What the planes say, computed here from the table.
    static bool Expected(int p, const bVector3 &position, const bVector3 &eye, float extra = 0.0f) {
        const CarPartCullingPlaneInfo &info = CarPartCullingPlaneInfoTable[p];
        int outside = 0;
        for (int j = 0; j < info.NumPlanes; ++j) {
            const bVector3 &n = info.Normal[j];
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            const float d =
                ((eye.x - position.x) * n.x + (eye.y - position.y) * n.y + (eye.z - position.z) * n.z) / len -
                info.NormalDistance[j] - (j == 0 ? extra : 0.0f);
            outside += d >= 0.0f;
        }
        return info.Polarity == CULLING_POLARITY_ANY_VISIBLE ? outside != info.NumPlanes : outside == 0;
    }
    CarPartCuller culler;
    GameFlowState saved{};
};

TEST_F(Culler, CamerasAroundTheCarAgreeWithTheElevenPlanes) {
    const bVector3 eyes[] = {{6, 0, 1.2f}, {-6, 0, 1.2f}, {0, 6, 1.2f}, {0, -6, 1.2f},
                             {0, 0, 8},    {0, 0, -3},    {4, 4, 0.3f}, {-4, -4, 5}};
    int culled = 0, shown = 0;
    for (const bVector3 &eye : eyes) {
        // The results stay in the culler until the next call, so all parts are asked about one eye
        // before moving to the next.
        culler.CullParts(&eye, 0, false);
        for (int p = 0; p < NUM_CULLABLE_CAR_PARTS; ++p) {
            const bool want = Expected(p, culler.CarPartInfoTable[p].Position, eye);
            EXPECT_EQ(culler.IsPartVisible(static_cast<eCullableCarParts>(p)), want)
                << CarPartCullingPlaneInfoTable[p].Name << " from " << eye.x << "," << eye.y << "," << eye.z;
            (want ? shown : culled) += 1;
        }
    }
    // Both counts must be nonzero; a rule that showed or hid everything would otherwise agree with
    // itself unnoticed.
    EXPECT_GT(culled, 0) << "some cameras hide some parts";
    EXPECT_GT(shown, 0);
    // From straight above the underside is hidden; from below it shows.
    const bVector3 above(0, 0, 8), below(0, 0, -3);
    culler.CullParts(&above, 0, false);
    EXPECT_FALSE(culler.IsPartVisible(CULLABLE_CAR_PART_UNDERNEATH));
    culler.CullParts(&below, 0, false);
    EXPECT_TRUE(culler.IsPartVisible(CULLABLE_CAR_PART_UNDERNEATH));
}

TEST_F(Culler, ForcedAndFrontEndShowEverything) {
    const bVector3 above(0, 0, 8);
    // The eye from which the underside was hidden above is used on purpose: the forced argument
    // alone has to bring it back.
    culler.CullParts(&above, 0, true);
    for (int p = 0; p < NUM_CULLABLE_CAR_PARTS; ++p)
        EXPECT_TRUE(culler.IsPartVisible(static_cast<eCullableCarParts>(p))) << p;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    culler.CullParts(&above, 0, false);
    for (int p = 0; p < NUM_CULLABLE_CAR_PARTS; ++p)
        EXPECT_TRUE(culler.IsPartVisible(static_cast<eCullableCarParts>(p))) << p;
}

TEST_F(Culler, SteeringWidensTheFrontTyresFirstPlane) {
    // An eye just outside the front-left tyre's side plane: steering moves
    // that plane out past the eye (both signs of the angle count alike).
    const bVector3 &p = culler.CarPartInfoTable[CULLABLE_CAR_PART_TIRE_FL].Position;
    // 0x10000 - 0x0800 is 0xF800, which is the same angle with the opposite sign in 16 bits.
    for (uint16_t steer : {static_cast<uint16_t>(0x0800), static_cast<uint16_t>(0x10000 - 0x0800)}) {
        // 0x0800 is 2048, so the plane moves out by 2048 / 12000, about 0.17.
        const float extra = 0x0800 / 12000.0f;
        int changed = 0;
        for (float y = 0.0f; y < 1.5f; y += 0.05f) {
            const bVector3 eye(p.x, p.y - y, p.z + 0.5f);
            culler.CullParts(&eye, steer, false);
            const bool got = culler.IsPartVisible(CULLABLE_CAR_PART_TIRE_FL);
            EXPECT_EQ(got, Expected(CULLABLE_CAR_PART_TIRE_FL, p, eye, extra)) << y;
            // Counts the eyes for which steering changes the answer. Without one such eye in the
            // sweep, the comparison above would also pass for a culler that ignores the angle.
            changed += got != Expected(CULLABLE_CAR_PART_TIRE_FL, p, eye, 0.0f);
        }
        EXPECT_GT(changed, 0) << "the steering angle matters for some eyes";
    }
}

// Level of detail and a frame.

struct CarView : ::testing::Test {
    // Everything changed on the shared player view is saved first. The platform data is saved as a
    // whole copy, because the view holds it by pointer and the changes go straight into it. Frame
    // memory is allocated as well, since PreRender builds its matrices there.
    void SetUp() override {
        saved = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        eAllocateFrameMallocBuffers(256 * 1024, 0);
        view = View::GetView(EVIEW_PLAYER1);
        savedCamera = view->pCamera;
        savedH = view->H;
        savedMin = view->PixelMinSize;
        savedPlat = *view->PlatInfo;
        view->pCamera = &camera;
        view->PlatInfo->WorldClipGBMatrix = nullptr;
        // The smallest size that is drawn: a car of 5 pixels or more counts, one of 4 does not.
        view->PixelMinSize = 5;
        camera.GetCurrentKey().Position = bVector3(-0.5f, 0, 0);
        camera.GetCurrentKey().Direction = bVector3(1, 0, 0);
        info.mMinLodLevel = CARPART_LOD_A;
        info.mMaxLodLevel = CARPART_LOD_E;
        FrameTraceClear();
    }
    // The forced levels go back to -1, meaning not forced, so that a test that sets them does not
    // decide the levels of the next one. Tests may also leave the view without a camera or the
    // frame buffer full; both are put right here.
    void TearDown() override {
        ForceTireLOD = -1;
        ForceCarLOD = -1;
        view->pCamera = savedCamera;
        view->H = savedH;
        view->PixelMinSize = savedMin;
        *view->PlatInfo = savedPlat;
        eFreeFrameMallocBuffers();
        TheGameFlowManager.CurrentGameFlowState = saved;
        gFrameTraceOn = false;
        FrameTraceClear();
    }
    // Sets the view's H so that the car measures `pixels` on screen.
    bool Measure(int pixels) {
        const bVector3 at(0, 0, 0);
        for (float h = 1.0f; h < 100000.0f; h *= 1.001f) {
            view->H = h;
            if (view->GetPixelSize(&at, info.mRadius) == pixels)
                return true;
        }
        return false;
    }
    View *view = nullptr;
    Camera camera, *savedCamera = nullptr;
    float savedH = 0.0f;
    int savedMin = 0;
    eViewPlatInfo savedPlat;
    CarRenderInfo info;
    GameFlowState saved{};
    const bMatrix4 identity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                               bVector4(0, 0, 0, 1)};
};

TEST_F(CarView, BodyLevelsFollowTheSizeOnScreen) {
    const bVector3 at(0, 0, 0);
    const struct {
        int pixels, level;
    } cases[] = {{200, 0}, {125, 0}, {124, 1}, {100, 1}, {20, 2}, {9, 4}, {4, -1}};
    for (const auto &c : cases) {
        ASSERT_TRUE(Measure(c.pixels)) << c.pixels;
        int body = 0, tire = 0;
        EXPECT_EQ(info.GetLOD(view, &at, &identity, 0, body, tire), c.level) << c.pixels << " pixels";
        EXPECT_EQ(body, c.level);
        EXPECT_EQ(tire, c.level);
    }
    // The range kept loaded bounds the answer.
    info.mMinLodLevel = CARPART_LOD_C;
    info.mMaxLodLevel = CARPART_LOD_D;
    int body = 0, tire = 0;
    ASSERT_TRUE(Measure(200));
    EXPECT_EQ(info.GetLOD(view, &at, &identity, 0, body, tire), CARPART_LOD_C);
    ASSERT_TRUE(Measure(20));
    EXPECT_EQ(info.GetLOD(view, &at, &identity, 0, body, tire), CARPART_LOD_D);
    ForceCarLOD = 0;
    EXPECT_EQ(info.GetLOD(view, &at, &identity, 0, body, tire), CARPART_LOD_C) << "forced levels are clamped";
    // Body and tyre levels are forced separately, and the tyre's 4 is held to D, the coarsest
    // level loaded.
    ForceTireLOD = 4;
    info.GetLOD(view, &at, &identity, 0, body, tire);
    EXPECT_EQ(tire, CARPART_LOD_D);
}

TEST_F(CarView, ReflectionsNeedMoreSizeOnADryRoadAndSkipCarsFarBelow) {
    const bVector3 at(0, 0, 0);
    int body = 0, tire = 0;
    // 12 pixels are 8 after the reflection factor: below 5 + 10.
    ASSERT_TRUE(Measure(12));
    EXPECT_EQ(info.GetLOD(view, &at, &identity, 1, body, tire), -1);
    EXPECT_GE(info.GetLOD(view, &at, &identity, 0, body, tire), 0);
    ASSERT_TRUE(Measure(200));
    // Calls with and without the reflection flag at the same size; the expected value is relative,
    // so it follows the thresholds if they are retuned.
    const int reflected = info.GetLOD(view, &at, &identity, 1, body, tire);
    EXPECT_EQ(reflected, info.GetLOD(view, &at, &identity, 0, body, tire) + 1) << "one level coarser";
    // The limit on how far a car may lie below the camera falls between 9 and 11. Only reflections
    // are tested against it here.
    camera.GetCurrentKey().Position = bVector3(-0.5f, 0, 11.0f);
    EXPECT_EQ(info.GetLOD(view, &at, &identity, 1, body, tire), -1) << "11 below the camera";
    camera.GetCurrentKey().Position = bVector3(-0.5f, 0, 9.0f);
    EXPECT_NE(info.GetLOD(view, &at, &identity, 1, body, tire), -1) << "9 below the camera";
}

TEST_F(CarView, ShadowMapViewsDrawTinyCars) {
    // This view is not the one the fixture saves, so its camera, H and platform data are kept and
    // put back by hand.
    View *shadow = View::GetView(EVIEW_SHADOWMAPCAR1);
    Camera *keep = shadow->pCamera;
    eViewPlatInfo plat = *shadow->PlatInfo;
    const float h = shadow->H;
    shadow->pCamera = &camera;
    shadow->PlatInfo->WorldClipGBMatrix = nullptr;
    // An H this small makes the car far smaller than any player view would draw. The shadow view
    // still gets an answer, the coarsest level of the range.
    shadow->H = 0.01f;
    const bVector3 at(0, 0, 0);
    int body = 0, tire = 0;
    EXPECT_EQ(info.GetLOD(shadow, &at, &identity, 0, body, tire), CARPART_LOD_E);
    shadow->pCamera = keep;
    shadow->H = h;
    *shadow->PlatInfo = plat;
}

TEST_F(CarView, PreRenderBuildsTheFrameMatricesAndAFullBufferSkipsTheCar) {
    const bVector3 at(2.0f, 1.0f, 0.5f);
    ASSERT_TRUE(Measure(200));
    camera.GetCurrentKey().Position = bVector3(2.0f, 1.0f, 0.5f - 3.0f);
    bMatrix4 car = identity;
    // The car matrix carries a different position from the one passed separately, which shows
    // which of them is used: the biased matrix takes its place from the position argument, while
    // mCarMatrix keeps the 7 of the matrix.
    car.v3 = bVector4(7, 7, 7, 1);
    info.PreRender(view, &at, &car, &identity, 0);
    ASSERT_NE(info.mBiasedLocalWorld, nullptr);
    ASSERT_NE(info.mDistanceToCamera, nullptr);
    // The camera stands exactly 3 below the car's position, so the distance is 3 whatever the car
    // matrix says.
    EXPECT_FLOAT_EQ(*info.mDistanceToCamera, 3.0f);
    EXPECT_FLOAT_EQ(info.mBiasedLocalWorld->v3.x, 2.0f);
    EXPECT_FLOAT_EQ(info.mBiasedLocalWorld->v3.z, 0.5f + 0.014f) << "the body is raised";
    EXPECT_FLOAT_EQ(info.mCarMatrix->v3.x, 7.0f);
    // Frame memory used up: no matrices, nothing to draw.
    CurrentBufferPos = CurrentBufferEnd;
    EXPECT_EQ(info.PreRender(view, &at, &car, &identity, 0), 0);
    // The matrix pointers from the earlier call must be cleared too, or a later pass could draw
    // with the previous frame's memory.
    EXPECT_EQ(info.mBiasedLocalWorld, nullptr);
    EXPECT_FALSE(info.Render(view, &at, &car, &identity, nullptr, nullptr, nullptr, 0, 0, 0, 0, 1.0f,
                             CARPART_LOD_A, CARPART_LOD_A));
}

TEST_F(CarView, AFrameRunsThePassesInOrder) {
    gFrameTraceOn = true;
    const bVector3 at(0, 0, 0);
    ASSERT_TRUE(Measure(200));
    camera.GetCurrentKey().Position = bVector3(-6.0f, 0, 0);
    // Measured again because the camera has moved back to 6 units, which changes the car's size
    // for the same H.
    ASSERT_TRUE(Measure(200));
    bMatrix4 tyres[4] = {identity, identity, identity, identity};
    EXPECT_TRUE(info.Render(view, &at, &identity, &identity, tyres, tyres, tyres, 0, 0, 0, 0, 1.0f,
                            CARPART_LOD_A, CARPART_LOD_A));
    std::vector<std::string> names;
    for (int i = 0; i < FrameTraceCount(); ++i)
        names.push_back(FrameTraceEntries()[i].Name);
    const std::vector<std::string> order = {"CarRenderInfo::RenderModels",
                                            "CarRenderInfo::RenderWheelsTiresBrakes"};
    ASSERT_GE(names.size(), order.size());
    size_t k = 0;
    // Looks for the expected names in order but allows others between them, so a new pass does not
    // break the test while a swapped pair does.
    for (const std::string &n : names)
        if (k < order.size() && n == order[k])
            ++k;
    EXPECT_EQ(k, order.size()) << "the body, then the wheels";
    // Too small for the view: not drawn, nothing traced.
    FrameTraceClear();
    ASSERT_TRUE(Measure(3));
    EXPECT_FALSE(info.Render(view, &at, &identity, &identity, tyres, tyres, tyres, 0, 0, 0, 0, 1.0f,
                             CARPART_LOD_A, CARPART_LOD_A));
    EXPECT_EQ(FrameTraceCount(), 0);
}

// Split screen shrinks the car by 0.7 before the thresholds; traffic cars
// and cars kept from level C count their tyre steps on the traffic table.
TEST_F(CarView, SplitScreenAndTrafficCarsTakeCoarserLevels) {
    const bVector3 at(0, 0, 0);
    int body = 0, tire = 0;
    // This local hides the fixture's member of the same name, which still holds the game state for
    // TearDown.
    const int saved = ViewMode::CurrentViewMode;
    // 160 pixels become 112 in split screen, under the 125 that level 0 needs, hence 1. Likewise
    // 14 become 9.8, which falls to level 4 from level 2.
    const struct { int pixels, one, split; } sizes[] = {{160, 0, 1}, {130, 0, 1}, {30, 1, 2}, {14, 2, 4}};
    for (const auto &c : sizes) {
        ASSERT_TRUE(Measure(c.pixels));
        ViewMode::CurrentViewMode = EVIEWMODE_ONE;
        EXPECT_EQ(info.GetLOD(view, &at, &identity, 0, body, tire), c.one) << c.pixels;
        ViewMode::CurrentViewMode = EVIEWMODE_TWOH;
        EXPECT_EQ(info.GetLOD(view, &at, &identity, 0, body, tire), c.split) << c.pixels << " split";
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
        EXPECT_EQ(info.GetLOD(view, &at, &identity, 0, body, tire), c.one) << "the front end is never split";
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    }
    ViewMode::CurrentViewMode = saved;

    // The tyre level a frame hands the wheel pass.
    gFrameTraceOn = true;
    camera.GetCurrentKey().Position = bVector3(-6.0f, 0, 0);
    bMatrix4 tyres[4] = {identity, identity, identity, identity};
    // Renders once and reads the tyre level from the argument of the wheel pass's trace entry. The
    // answer -2 means that the pass was not traced at all and cannot be mistaken for a level or
    // for the -1 of a car that is not drawn.
    auto tyreLevel = [&]() {
        FrameTraceClear();
        EXPECT_TRUE(info.Render(view, &at, &identity, &identity, tyres, tyres, tyres, 0, 0, 0, 0, 1.0f,
                                CARPART_LOD_A, CARPART_LOD_A));
        for (int i = 0; i < FrameTraceCount(); ++i)
            if (std::string(FrameTraceEntries()[i].Name) == "CarRenderInfo::RenderWheelsTiresBrakes")
                return FrameTraceEntries()[i].Arg;
        return -2;
    };
    CarTypeInfo traffic{};
    traffic.UsageType = CAR_USAGE_TYPE_TRAFFIC;
    // The traffic column stays finer for small cars: at 22 pixels it still gives 0 where a
    // player's car is at 2.
    const struct { int pixels, player, traffic; } levels[] = {{200, 0, 0}, {22, 2, 0}, {15, 2, 1}, {8, 4, 2}};
    for (const auto &c : levels) {
        ASSERT_TRUE(Measure(c.pixels));
        info.pCarTypeInfo = nullptr;
        EXPECT_EQ(tyreLevel(), c.player) << c.pixels;
        info.pCarTypeInfo = &traffic;
        EXPECT_EQ(tyreLevel(), c.traffic) << c.pixels << " traffic";
    }
    // A car kept from level C counts on the traffic table too.
    info.pCarTypeInfo = nullptr;
    // At 15 pixels the traffic table gives step 1. Counted from C, one step coarser is D, which
    // the next check expects.
    info.mMinLodLevel = CARPART_LOD_C;
    ASSERT_TRUE(Measure(15));
    EXPECT_EQ(tyreLevel(), CARPART_LOD_D);
}

// The rear tyres' face test: the tyre's axle against the camera's viewing
// direction; 1 with the test switched off or no camera.
TEST_F(CarView, TheTyreFaceIsItsAxleAgainstTheViewingDirection) {
    // Its position of (3, 4, 5) is there to show that only the direction of the axle counts, not
    // where the tyre stands.
    const bMatrix4 turned = {bVector4(-1, 0, 0, 0), bVector4(0, -1, 0, 0), bVector4(0, 0, 1, 0),
                             bVector4(3, 4, 5, 1)};
    const bMatrix4 quarter = {bVector4(0, 1, 0, 0), bVector4(-1, 0, 0, 0), bVector4(0, 0, 1, 0),
                              bVector4(0, 0, 0, 1)};
    struct Case {
        bVector3 Direction;
        const bMatrix4 *Tyre;
        float Face;
    } cases[] = {
        {{0, 1, 0}, &identity, 1.0f}, {{0, 1, 0}, &turned, -1.0f},        {{1, 0, 0}, &identity, 0.0f},
        {{-1, 0, 0}, &quarter, 1.0f}, {{0, 0.6f, 0.8f}, &identity, 0.6f},
    };
    for (const Case &c : cases) {
        camera.GetCurrentKey().Direction = c.Direction;
        EXPECT_FLOAT_EQ(CarRenderInfo::TireFace(c.Tyre, view), c.Face) << c.Direction.x << " " << c.Face;
    }
    camera.GetCurrentKey().Direction = bVector3(0, 1, 0);
    TireFaceIt = 0;
    EXPECT_FLOAT_EQ(CarRenderInfo::TireFace(&turned, view), 1.0f) << "the test switched off";
    // Switched on again before the camera is removed, so that the last check depends on the
    // missing camera alone. The turned tyre would give -1 if the test were still made.
    TireFaceIt = 1;
    view->pCamera = nullptr;
    EXPECT_FLOAT_EQ(CarRenderInfo::TireFace(&turned, view), 1.0f) << "no camera";
}

} // namespace

TEST_F(SampleCarRender, TheModelGridOfEachSampleCarIsTheCheckedInOne) {
    for (const CarInfoWriter::CarDescription &car : mCars) {
        RideInfo *ride = Ride(car);
        // Taken before the record exists. The record lives in the inner block so that its
        // destructor has run when the count is compared at the end.
        const int before = CountFreeCarPartModels();
        std::string grid;
        {
            CarRenderInfo info(ride);
            EXPECT_EQ(info.GetPoolShortfall(), 0);
            grid = Grid(info);
            const std::string path = "tests/World/data/CarModelGrid_" + car.Name + ".txt";
            // In update mode the grid is written to the source tree first and then compared as
            // usual, so the run also proves that the file reads back unchanged. TW_SOURCE_DIR must
            // be set for this.
            if (std::getenv("TW_UPDATE_SCENES")) {
                const char *root = std::getenv("TW_SOURCE_DIR");
                ASSERT_NE(root, nullptr);
                std::ofstream(std::string(root) + "/" + path) << grid;
            }
            EXPECT_EQ(grid, ReadSourceFile(path)) << path << " (TW_UPDATE_SCENES=1 writes it)";
            // The rear wheel shows the front one's model.
            eModel *front = info.GetModel(CARSLOTID_WHEEL_FRONT, 0, info.mMinLodLevel);
            eModel *rear = info.GetModel(CARSLOTID_WHEEL_REAR, 0, info.mMinLodLevel);
            ASSERT_NE(front, nullptr);
            ASSERT_NE(rear, nullptr);
            // Two separate models with the same name hash: the rear wheel has its own pool entry,
            // so the slots can be freed independently.
            EXPECT_NE(front, rear);
            EXPECT_EQ(front->GetNameHash(), rear->GetNameHash());
            // The wheel models' sizes, measured from their boxes.
            bVector3 mn, mx;
            ASSERT_TRUE(front->GetBoundingBox(&mn, &mx));
            // Width is the box's extent across the car (y), and radius is half its extent along
            // the car (x).
            EXPECT_FLOAT_EQ(info.WheelWidths[0], std::fabs(mx.y - mn.y));
            EXPECT_FLOAT_EQ(info.WheelRadius[0], std::fabs(mx.x - mn.x) / 2.0f);
            // The markers the passes place parts on.
            EXPECT_NE(info.DriverPositionMarker, nullptr) << car.Name;
            EXPECT_NE(info.PlatePositionMarkers[0], nullptr) << car.Name;
            EXPECT_NE(info.PlatePositionMarkers[1], nullptr) << car.Name;
            EXPECT_NE(info.SeatPositionMarkers[0], nullptr) << car.Name;
            EXPECT_NE(info.ExhaustPositionMarkers[0], nullptr) << car.Name;
            // The body box covers the body's own.
            eModel *body = info.GetModel(CARSLOTID_BODY, 0, info.mMinLodLevel);
            ASSERT_NE(body, nullptr);
            ASSERT_TRUE(body->GetBoundingBox(&mn, &mx));
            EXPECT_LE(info.AABBMin.x, mn.x);
            EXPECT_GE(info.AABBMax.x, mx.x);
            // The model offset is the middle of the whole car's box, not of the body's box that mn
            // and mx hold at this point.
            EXPECT_FLOAT_EQ(info.ModelOffset.x, (info.AABBMin.x + info.AABBMax.x) / 2.0f);
            // The damage overlays start hidden; hiding survives reloading.
            info.HideCarPart(CARSLOTID_HOOD, true);
            info.UpdateCarParts();
            EXPECT_TRUE(info.mCarPartModels[CARSLOTID_HOOD][0][info.mMinLodLevel].IsHidden());
            // The grid text marks each hidden model with " hidden", seven characters. A range of
            // three levels, for example, makes the text 21 characters longer, and any lost or
            // added model would change the length as well.
            EXPECT_EQ(Grid(info).size(), grid.size() + std::string(" hidden").size() *
                                                           (info.mMaxLodLevel - info.mMinLodLevel + 1))
                << "the same models, the hood hidden at each level";
        }
        EXPECT_EQ(CountFreeCarPartModels(), before) << "every model goes back to the pool";
        EXPECT_FALSE(grid.empty());
    }
}

TEST_F(SampleCarRender, AMovedPackKeepsEveryModelAndMarker) {
    RideInfo *ride = Ride(mCars[0]);
    CarRenderInfo info(ride);
    const std::string grid = Grid(info);
    ASSERT_NE(info.DriverPositionMarker, nullptr);
    RenderData::Bundle &pack = *mPacks[0];
    const uint8_t *from = pack.Bytes();
    // Offsets are measured from the pack's old start, so this is meant for pointers taken before
    // the move.
    const auto offset = [&](const void *p) { return static_cast<const uint8_t *>(p) - from; };
    const ptrdiff_t driverAt = offset(info.DriverPositionMarker);
    // Makes sure that the marker lies inside this pack; one stored elsewhere would not move and
    // the test would show nothing.
    ASSERT_GT(driverAt, 0);
    ASSERT_LT(driverAt, pack.Size());
    pack.Move();
    gDefragFixer.Init();
    // Old start, size and distance moved have to be registered before Refresh, which uses them to
    // carry the record's pointers over to the new place. From here on the old start serves as an
    // address for arithmetic only.
    ASSERT_TRUE(gDefragFixer.Add(from, pack.Size(), pack.Bytes() - from));
    info.Refresh();
    gDefragFixer.Init();
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(info.DriverPositionMarker), pack.Bytes() + driverAt);
    for (ePositionMarker *m : info.PlatePositionMarkers) {
        ASSERT_NE(m, nullptr);
        EXPECT_GE(reinterpret_cast<uint8_t *>(m), pack.Bytes());
        EXPECT_LT(reinterpret_cast<uint8_t *>(m), pack.Bytes() + pack.Size());
    }
    // The grid text is compared as well, so the models must still be found after the move and not
    // just the markers.
    EXPECT_EQ(Grid(info), grid);
}

TEST_F(SampleCarRender, AnEmptiedPoolLeavesCellsEmptyWithOneMessage) {
    RideInfo *ride = Ride(mCars[0]);
    std::vector<eModel *> held;
    // Room for three models only.
    while (CountFreeCarPartModels() > 3)
        held.push_back(NewCarPartModel(0x77u));
    // Starts before the record is built, because the message appears while the record loads its
    // parts.
    RenderData::Printed printed;
    {
        CarRenderInfo info(ride);
        EXPECT_GT(info.GetPoolShortfall(), 0);
        const std::string grid = Grid(info);
        // The grid has one line for each model, so three lines mean that the last free models were
        // used and the other cells stayed empty.
        EXPECT_EQ(std::count(grid.begin(), grid.end(), '\n'), 3) << grid;
        EXPECT_EQ(printed.Count("CarPartModelPool is full"), 1) << printed.Text();
    }
    // The record gives back its three models and no more; cells that never got one must not be
    // freed.
    EXPECT_EQ(CountFreeCarPartModels(), 3);
    for (eModel *m : held)
        FreeCarPartModel(m);
}

// The body colour comes from the body's custom paint material, its maximum
// diffuse colour by its scale, and alpha; none without that material.
TEST_F(SampleCarRender, TheBodyPaintIsTheBodyMaterialsColour) {
    RideInfo *ride = Ride(mCars[0]);
    CarRenderInfo info(ride);
    ride->mCustomPaints[0].resultLightMaterial = nullptr;
    ride->mCustomPaints[0].valid = false;
    EXPECT_EQ(info.GetBodyPaint(), 0u);
    eLightMaterial paint(bStringHash("TEST_BODY_PAINT"));
    eLightMaterialData &d = paint.feData;
    d.DiffuseMaxR = 1.0f, d.DiffuseMaxG = 0.5f, d.DiffuseMaxB = 0.25f, d.DiffuseMaxScale = 0.5f;
    d.DiffuseMaxA = 1.0f;
    ride->mCustomPaints[0].resultLightMaterial = &paint;
    ride->mCustomPaints[0].valid = true;
    // Red is the lowest byte and alpha the highest. Each colour is multiplied by the scale and by
    // 255 with the fraction dropped: 1.0 * 0.5 * 255 = 127.5 gives 127, then 63.75 gives 63 and
    // 31.875 gives 31. Alpha ignores the scale and stays 255.
    EXPECT_EQ(info.GetBodyPaint(), 127u | 63u << 8 | 31u << 16 | 255u << 24);
    d.DiffuseMaxScale = 1.0f, d.DiffuseMaxA = 0.0f;
    EXPECT_EQ(info.GetBodyPaint(), 255u | 127u << 8 | 63u << 16);
    // The ride outlives this test's local paint material, so its pointer must be cleared before
    // the function ends.
    ride->mCustomPaints[0].resultLightMaterial = nullptr;
    ride->mCustomPaints[0].valid = false;
}

// The slot's custom paint material goes on its model under the paint's
// names, other materials stay; a carbon-fibre part adds its render flag.
TEST_F(SampleCarRender, TheSlotsPaintMaterialGoesOnItsModel) {
    RideInfo *ride = Ride(mCars[0]);
    CarRenderInfo info(ride);
    uint32_t names[4] = {};
    uint32_t count = 0;
    ride->GetMaterialReplaceStringHashForCustomPaintSlot(CUSTOM_PAINT_SLOT_BODY, names, count);
    ASSERT_GT(count, 0u);
    SolidSource probe = RenderData::Solid("PAINT_PROBE", {bStringHash("PAINT_PROBE_TEXTURE")});
    // One material name that the body's paint slot replaces and one that it does not know, so a
    // single model shows both the swap and the restraint.
    probe.LightMaterials = {names[0], bStringHash("KEPT_MATERIAL")};
    probe.Flags = ESOLID_ISLIT;
    SolidListSource list;
    list.Filename = "PAINT_PROBE.BIN";
    list.Solids = {probe};
    RenderData::Bundle bundle(RenderData::SolidBytes(list));
    ASSERT_TRUE(bundle.Load());
    eModel model;
    model.Init(bStringHash("PAINT_PROBE"));
    ASSERT_NE(model.GetSolid(), nullptr);
    const eLightMaterialEntry *table = model.GetSolid()->LightMaterialTable.get();
    ASSERT_NE(table, nullptr);
    eLightMaterial *kept = table[1].LightMaterial.get();
    DBCarPart *body = ride->GetPart(CARSLOTID_BODY);
    ASSERT_NE(body, nullptr);
    const uint16_t flagsBefore = body->materialFlags;
    // Cleared so that the first two calls see a plain painted part; the test sets the carbon-fibre
    // bit later and restores the old value at the end.
    body->materialFlags = 0;

    // No paint material: nothing changes.
    eLightMaterial *before = table[0].LightMaterial.get();
    // Starts at 1 to show that the call adds its bit to the flags and does not overwrite them.
    unsigned int flags = 1;
    info.SwapSDMaterials(&model, CARSLOTID_BODY, flags);
    EXPECT_EQ(table[0].LightMaterial.get(), before);
    EXPECT_EQ(flags, 1u);

    // (In the arena, as the tables hold offsets.)
    auto paint = std::make_unique<eLightMaterial>(bStringHash("TEST_BODY_PAINT"));
    // Only the pointer is stored in the ride, so paint must stay alive until the slot is cleared
    // at the end of the test.
    ride->partLightMaterials[CUSTOM_PAINT_SLOT_BODY] = paint.get();
    info.SwapSDMaterials(&model, CARSLOTID_BODY, flags);
    EXPECT_EQ(table[0].LightMaterial.get(), paint.get());
    EXPECT_EQ(table[1].LightMaterial.get(), kept);
    EXPECT_EQ(flags, 1u) << "a painted part adds no flag";
    // A carbon-fibre part (material flags 1) is drawn with 0x04000000.
    body->materialFlags = 1;
    info.SwapSDMaterials(&model, CARSLOTID_BODY, flags);
    EXPECT_EQ(flags, 1u | 0x04000000u);
    // No model: nothing at all.
    unsigned int none = 0;
    info.SwapSDMaterials(nullptr, CARSLOTID_BODY, none);
    EXPECT_EQ(none, 0u);

    body->materialFlags = flagsBefore;
    // Done before paint is destroyed on leaving the function, so the ride is not left pointing at
    // it.
    ride->partLightMaterials[CUSTOM_PAINT_SLOT_BODY] = nullptr;
    model.UnInit();
}

// Normals are smoothed across the body panels' models (here the body and
// the hood meet at a seam), never into other parts (the glass on it too).
TEST(CarRenderSmoothing, TheBodyPanelsShareTheirSeamNormals) {
    RenderData::StartRenderer();
    InitCarRender();
    const unsigned int seam = 0x1000;
    // Builds a solid with one smoothing vertex. All three solids use the same seam value, so by
    // position alone they would all be smoothed together; only the slot they are put in can keep
    // the glass out.
    auto solid = [&](const char *name, signed char x, signed char y, signed char z) {
        SolidSource s = RenderData::Solid(name, {bStringHash("SMOOTH_TEXTURE")});
        s.SmoothVertices = {{seam, 1, x, y, z}};
        s.SmoothVertexPlats = {{seam, 1u << 1, 0}};
        return s;
    };
    SolidListSource list;
    list.Filename = "SMOOTH.BIN";
    list.Solids = {solid("SMOOTH_BODY", 127, 0, 0), solid("SMOOTH_HOOD", 0, 127, 0),
                   solid("SMOOTH_GLASS", 0, 0, 127)};
    RenderData::Bundle bundle(RenderData::SolidBytes(list));
    ASSERT_TRUE(bundle.Load());
    // Pool models, as the grid holds them.
    eModel *body = NewCarPartModel(bStringHash("SMOOTH_BODY"));
    eModel *hood = NewCarPartModel(bStringHash("SMOOTH_HOOD"));
    eModel *glass = NewCarPartModel(bStringHash("SMOOTH_GLASS"));
    // No free calls follow: once set in the record's cells, these models are returned to the pool
    // by its destructor.
    ASSERT_TRUE(body && hood && glass);
    // Reads the normal of the first vertex of the first strip straight from the model's vertex
    // data, so it shows what smoothing has really written.
    auto normal = [](eModel *m) {
        eSolidPlatInfo *p = m->GetSolid()->GetPlatInfo();
        signed char *x, *y, *z;
        eStripDataE(p->GetStripData(p->GetStrip(0))).GetElementNORM(0, &x, &y, &z);
        return std::array<int, 3>{*x, *y, *z};
    };
    const std::array<int, 3> glassBefore = normal(glass);
    {
        CarRenderInfo info;
        // One level is enough here, and it confines the smoothing to the level whose cells are
        // filled below.
        info.mMinLodLevel = info.mMaxLodLevel = CARPART_LOD_A;
        info.GetCell(CARSLOTID_BODY, 0)->SetModel(body);
        info.GetCell(CARSLOTID_HOOD, 0)->SetModel(hood);
        info.GetCell(CARSLOTID_WINDOW_FRONT, 0)->SetModel(glass);
        info.DoSmoothNormals();
        const std::array<int, 3> b = normal(body), h = normal(hood);
        for (int axis = 0; axis < 2; ++axis) {
            // Body (127, 0, 0) and hood (0, 127, 0) add up to a diagonal which, brought back to
            // length 127, is about 89.8 on each axis. The tolerance covers rounding to signed
            // bytes.
            EXPECT_NEAR(b[axis], 127 * std::sqrt(0.5f), 1.5f) << axis;
            EXPECT_EQ(b[axis], h[axis]) << axis;
        }
        // Had the glass joined in, its (0, 0, 127) would have drawn all three axes to about 73.
        EXPECT_EQ(b[2], 0) << "the glass is no body panel";
        EXPECT_EQ(normal(glass), glassBefore);
        // The grid frees its pool models.
    }
}
