// The environment map: face bindings, the redraw schedule, the face
// cameras, the sphere-map positions and the face mesh packets.

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eEnvMapE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/Render.hpp"
#include "Render/View.hpp"
#include "RenderDataSupport.hpp"
#include "World/CarRender.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Gives a float's exact bit pattern, so packet words can be compared with no tolerance. The copy
// through memcpy avoids reading a float through an integer pointer, which the language leaves
// undefined.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

class AnchoredMover : public CameraMover {
public:
    AnchoredMover() : CameraMover(EVIEW_NONE, CM_DRIVE_CUBIC) { pCamera = &Player1Camera; }
    CameraAnchor *GetAnchor() const override { return HasAnchor ? &Anchor : nullptr; }
    bool IsHoodPOV() override { return Hood; }
    mutable CameraAnchor Anchor;
    bool HasAnchor = true;
    bool Hood = false;
};

// The environment map, the player view and the frame counter are globals shared with other tests,
// so SetUp records what it changes and TearDown puts it back.
struct EnvMap : ::testing::Test {
    void SetUp() override {
        RenderData::StartRenderer();
        eInitActiveTextures();
        // Must come before the Views are read below, and a failure here stops the set-up with a
        // fatal assertion.
        ASSERT_EQ(eInitEnvMap(), 1);
        savedState = TheGameFlowManager.CurrentGameFlowState;
        // The schedule depends on the game state: in the front end every face is reported
        // disabled, so the tests start out racing.
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        savedFrame = eFrameCounter;
        Render::NumCopsActiveCherry = 0;
        player = View::GetView(EVIEW_PLAYER1);
        savedCamera = player->pCamera;
        player->pCamera = &Player1Camera;
        for (int f = 0; f < ENVMAP_NUM_FACES; ++f)
            savedActive[f] = eGetEnvMap()->Views[f]->Active;
    }
    void TearDown() override {
        // The mover is a member of the fixture and dies with it, so the view has to let go of its
        // address first. Tests that never attached it pass through here too.
        player->UnattachGameCameraMover(&mover);
        player->pCamera = savedCamera;
        for (int f = 0; f < ENVMAP_NUM_FACES; ++f)
            eGetEnvMap()->Views[f]->Active = savedActive[f];
        TheGameFlowManager.CurrentGameFlowState = savedState;
        eFrameCounter = savedFrame;
        Render::NumCopsActiveCherry = 0;
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
    }
    // Reads the schedule's answer for faces 0 to 5 in order. It doesn't look at the views' Active
    // flags, which UpdateCameras sets and the camera tests check.
    std::vector<int> Enabled() {
        std::vector<int> v;
        for (int f = 0; f < ENVMAP_NUM_FACES; ++f)
            v.push_back(IsFaceEnabled(f));
        return v;
    }
    AnchoredMover mover;
    View *player = nullptr;
    GameFlowState savedState{};
    int savedFrame = 0;
    Camera *savedCamera = nullptr;
    int8_t savedActive[ENVMAP_NUM_FACES] = {};
};

TEST_F(EnvMap, FaceBindingsAndTheirInverse) {
    // The view numbers don't run in face order, while the targets do: face 0 has view 43 and
    // target 13, face 2 has view 41 and target 15. A face's view can't be had by adding its index
    // to a base.
    const int views[] = {43, 44, 41, 42, 45, 46};
    const int targets[] = {13, 14, 15, 16, 17, 18};
    for (int f = 0; f < ENVMAP_NUM_FACES; ++f) {
        EXPECT_EQ(GetEnvmapViewID(f), views[f]) << f;
        EXPECT_EQ(GetEnvmapTargetID(f), targets[f]) << f;
        EXPECT_EQ(GetEnvmapFace(views[f]), f) << f;
        eView *view = eGetEnvMap()->Views[f];
        ASSERT_EQ(view, View::GetView(views[f]));
        EXPECT_EQ(view->GetCamera(), &eGetEnvMap()->Cameras[f]);
        EXPECT_EQ(view->GetRenderTarget(), eGetRenderTarget(targets[f]));
    }
    // Faces just below and just past the valid range 0 to 5, and one far outside it, give 0 for
    // both lookups.
    for (int bad : {-1, 6, 100}) {
        EXPECT_EQ(GetEnvmapViewID(bad), 0);
        EXPECT_EQ(GetEnvmapTargetID(bad), 0);
    }
    // 40 and 47 border the face views 41 to 46. The fallback is itself a real face, so the result
    // alone doesn't tell a caller whether the view was a face view.
    for (int other : {0, static_cast<int>(EVIEW_PLAYER1), 40, 47, -3})
        EXPECT_EQ(GetEnvmapFace(other), ENVMAP_F) << other;
}

TEST_F(EnvMap, ScheduleFollowsStateSpeedAndPursuit) {
    // At rest five faces are redrawn and face 2 is left out.
    const std::vector<int> rest = {1, 1, 0, 1, 1, 1};
    // Each row redraws three faces. Face 0 is in every row and face 2 in none; over the five
    // frames faces 1 and 3 come up twice, faces 4 and 5 three times.
    const std::vector<std::vector<int>> rows = {
        {1, 1, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 1}, {1, 1, 0, 0, 1, 0}, {1, 0, 0, 1, 0, 1}, {1, 0, 0, 0, 1, 1}};
    // No mover: the resting set.
    EXPECT_EQ(Enabled(), rest);
    ASSERT_TRUE(player->AttachGameCameraMover(&mover));
    // A speed of exactly 5 still counts as rest, whatever the frame; 5.5 below no longer does.
    mover.Anchor.mVelMag = 5.0f;
    for (int frame = 0; frame < 5; ++frame) {
        eFrameCounter = frame;
        EXPECT_EQ(Enabled(), rest) << frame;
    }
    mover.Anchor.mVelMag = 5.5f;
    for (int frame = 0; frame < 10; ++frame) {
        // 1000 is a multiple of 5, so the ten frames start at row 0 and run through the cycle
        // twice.
        eFrameCounter = 1000 + frame;
        EXPECT_EQ(Enabled(), rows[(1000 + frame) % 5]) << frame;
    }
    // With the speed at zero only the pursuit can bring in the schedule. Two cops leave the
    // resting set; the third selects row 3, as the counter is 3.
    mover.Anchor.mVelMag = 0.0f;
    Render::NumCopsActiveCherry = 2;
    eFrameCounter = 3;
    EXPECT_EQ(Enabled(), rest);
    Render::NumCopsActiveCherry = 3;
    EXPECT_EQ(Enabled(), rows[3]);
    // The cop count is still 3 here, so this shows that a missing anchor outranks the pursuit.
    mover.HasAnchor = false;
    EXPECT_EQ(Enabled(), rest);
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    EXPECT_EQ(Enabled(), std::vector<int>(6, 0));
}

TEST_F(EnvMap, ReflectionCoordinates) {
    struct Case {
        bVector3 r;
        float s, t;
    };
    // The position is s = x / m + 0.5 with m = 2 * sqrt(x*x + y*y + (z+1)*(z+1)). For (1, 0, 0) m
    // is 2 * sqrt(2), which gives about 0.854.
    const float k = 0.5f + 1.0f / (2.0f * std::sqrt(2.0f));
    const Case cases[] = {
        {{0, 0, 1}, 0.5f, 0.5f},
        {{0, 0, 7}, 0.5f, 0.5f},
        {{1, 0, 0}, k, 0.5f},
        {{0, -3, 0}, 0.5f, 1.0f - k},
    };
    for (const Case &c : cases) {
        // The call normalises its argument in place, so it gets a copy: (0, 0, 7) comes back with
        // length 1, as checked last.
        bVector3 r = c.r;
        bVector2 st;
        ComputeReflectionST(&r, &st);
        EXPECT_NEAR(st.x, c.s, 1e-6f);
        EXPECT_NEAR(st.y, c.t, 1e-6f);
        EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z, 1.0f, 1e-6f);
    }
    // The table keeps its directions unnormalised; F fills the centre and
    // B the rim.
    const RefSample &f00 = ReflectionSamples[ENVMAP_F][0][0];
    EXPECT_FLOAT_EQ(f00.Rx, -1.0f);
    EXPECT_FLOAT_EQ(f00.Ry, -1.0f);
    EXPECT_FLOAT_EQ(f00.Rz, 1.0f);
    EXPECT_EQ(f00.Fs, 0.0f);
    // Grid steps of 0.2 cover the face from 0 to 1, and directions from -1 to 1. Index 2 gives Ft
    // = 0.4 and Ry = 2 * 0.4 - 1 = -0.2; index 5 gives Fs = 1.
    const RefSample &r52 = ReflectionSamples[ENVMAP_R][5][2];
    EXPECT_FLOAT_EQ(r52.Rx, 1.0f);
    EXPECT_NEAR(r52.Ry, -0.2f, 1e-6f);
    EXPECT_NEAR(r52.Rz, -1.0f, 1e-6f);
    EXPECT_EQ(Bits(r52.Fs), Bits(0.2f * 5.0f));
    EXPECT_EQ(Bits(r52.Ft), Bits(0.2f * 2.0f));
    for (int i = 0; i < kEnvMapGrid; ++i)
        for (int j = 0; j < kEnvMapGrid; ++j) {
            const RefSample &f = ReflectionSamples[ENVMAP_F][i][j];
            const RefSample &b = ReflectionSamples[ENVMAP_B][i][j];
            // 0.36 separates the two faces with room on both sides: F's corner (-1, -1, 1) lies
            // about 0.23 from the centre, B's corner (-1, -1, -1) about 0.44.
            EXPECT_LT(std::hypot(f.Rs - 0.5f, f.Rt - 0.5f), 0.36f);
            EXPECT_GT(std::hypot(b.Rs - 0.5f, b.Rt - 0.5f), 0.36f);
        }
}

TEST_F(EnvMap, MeshPacketBytes) {
    // The filler makes any checked word that the writer skips show up as a mismatch.
    std::vector<uint32_t> p(kEnvMapMeshBytes / 4, 0xDEADBEEFu);
    WriteEnvMapMesh(ENVMAP_U, 256.0f, 128.0f, p.data());
    auto qw = [&](int q) { return std::vector<uint32_t>(p.begin() + q * 4, p.begin() + q * 4 + 4); };
    using V = std::vector<uint32_t>;
    EXPECT_EQ(qw(0), (V{0x00000001u, 0x202A4000u, 0x00000012u, 0}));
    EXPECT_EQ(qw(1), (V{0, 0, Bits(1.0f), 0}));
    EXPECT_EQ(qw(2), (V{128, 128, 128, 96}));
    // Each strip takes 15 quadwords, three of set-up and twelve vertices. With the three leading
    // ones that makes 3 + 5 * 15 = 78, the size the queued packet reports.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(qw(3 + 15 * k), (V{0x00000001u, 0x102A4000u, 0x00000002u, 0})) << k;
        EXPECT_EQ(qw(4 + 15 * k), (V{0, 0, Bits(1.0f), 0})) << k;
        EXPECT_EQ(qw(5 + 15 * k), (V{0x0000800Cu, 0x242A4000u, 0x00000052u, 0})) << k;
        for (int v = 0; v < 12; ++v) {
            const V q = qw(6 + 15 * k + v);
            // Vertices zigzag between rows k and k + 1, so neighbouring strips share a row. In
            // strip 2, vertex 5 is row 3, column 2, with coordinates 0.6 and 0.4.
            const int row = k + (v & 1), col = v >> 1;
            EXPECT_EQ(q[0], Bits(0.2f * static_cast<float>(row))) << k << " " << v;
            EXPECT_EQ(q[1], Bits(0.2f * static_cast<float>(col))) << k << " " << v;
            EXPECT_EQ(q[3], 0xFFFFFFFFu);
        }
    }
    // Face U, column 0: rows 0 and 1 point along (-1, -1, -1) and
    // (-0.6, -1, -1).
    const auto xy = [](double x, double y, double z) {
        // Works out the expected position independently, in doubles. Coordinates centre on 2048
        // and lose their fraction before the shift by 4. For (-1, -1, -1) on 256 by 128, x is
        // 1967.6 and y 2007.8, so the word is 0x7D707AF0.
        const double n = std::sqrt(x * x + y * y + z * z);
        x /= n, y /= n, z /= n;
        const double m = 2.0 * std::sqrt(x * x + y * y + (z + 1.0) * (z + 1.0));
        const int sx = static_cast<int>((x / m + 0.5) * 256.0 - 128.0 + 2048.0);
        const int sy = static_cast<int>((y / m + 0.5) * 128.0 - 64.0 + 2048.0);
        return static_cast<uint32_t>(sx << 4) | static_cast<uint32_t>(sy << 4) << 16;
    };
    EXPECT_EQ(qw(6)[2], xy(-1, -1, -1));
    EXPECT_EQ(qw(7)[2], xy(-0.6, -1, -1));
}

// Walks all sixteen elements from v0.x, which relies on the four rows lying one after another in
// memory. The tolerance is absolute, per element.
bool Near(const bMatrix4 &a, const bMatrix4 &b) {
    const float *x = &a.v0.x, *y = &b.v0.x;
    for (int i = 0; i < 16; ++i)
        if (std::fabs(x[i] - y[i]) > 1e-5f)
            return false;
    return true;
}

TEST_F(EnvMap, FaceCamerasFollowTheLineOfSight) {
    ASSERT_TRUE(player->AttachGameCameraMover(&mover));
    eFrameCounter = 0;
    Camera::StopUpdating = 0;
    // The player camera looks along +Y at the car; face B's camera looks
    // the same way, face F's back at the viewer.
    bVector3 viewer(5.0f, -10.0f, 2.0f), centre(5.0f, 0.0f, 2.0f);
    eGetEnvMap()->UpdateCameras(&viewer, &centre);
    const std::vector<int> rest = {1, 1, 0, 1, 1, 1};
    for (int f = 0; f < ENVMAP_NUM_FACES; ++f)
        EXPECT_EQ(eGetEnvMap()->Views[f]->Active, rest[f]) << f;
    bMatrix4 expect;
    eCreateLookAtMatrix(&expect, centre, bVector3(5.0f, -1.0f, 2.0f), bVector3(0, 0, 1));
    const Camera &front = eGetEnvMap()->Cameras[ENVMAP_F];
    EXPECT_TRUE(Near(front.CurrentKey.Matrix, expect));
    EXPECT_EQ(front.CurrentKey.NearZ, 0.5f);
    EXPECT_EQ(front.CurrentKey.FarZ, 64.0f);
    EXPECT_EQ(front.CurrentKey.FieldOfView, 0x4000);
    EXPECT_EQ(front.CurrentKey.FocalDistance, 0.0f);
    // Looking straight up, +Z can't serve as the up vector because it is parallel to the view, so
    // +Y takes its place.
    eCreateLookAtMatrix(&expect, centre, bVector3(5.0f, 0.0f, 3.0f), bVector3(0, 1, 0));
    EXPECT_TRUE(Near(eGetEnvMap()->Cameras[ENVMAP_U].CurrentKey.Matrix, expect));

    // At speed the schedule row decides, and the hood view lifts the centre.
    mover.Anchor.mVelMag = 20.0f;
    mover.Hood = true;
    eFrameCounter = 2;
    // UpdateCameras writes the raised centre back through the pointer, so the starting value is
    // set explicitly: x then goes from 5 to 6 and z from 2 to 3.
    centre = bVector3(5.0f, 0.0f, 2.0f);
    eGetEnvMap()->UpdateCameras(&viewer, &centre);
    EXPECT_FLOAT_EQ(centre.x, 6.0f);
    EXPECT_FLOAT_EQ(centre.z, 3.0f);
    const std::vector<int> row2 = {1, 1, 0, 0, 1, 0};
    for (int f = 0; f < ENVMAP_NUM_FACES; ++f)
        EXPECT_EQ(eGetEnvMap()->Views[f]->Active, row2[f]) << f;
}

// The frame's entry places the faces round the followed car raised by the
// eye offset, seen from the player camera raised by the camera offset.
TEST_F(EnvMap, FaceCamerasRiseByTheEyeAndCameraOffsets) {
    ASSERT_TRUE(player->AttachGameCameraMover(&mover));
    eFrameCounter = 0;
    Camera::StopUpdating = 0;
    // Level once raised: the camera 0.35 below the car's centre.
    Player1Camera.GetCurrentKey().Position = bVector3(5.0f, -10.0f, 2.35f);
    // 2.35 + 0.6 for the camera and 2.0 + 0.95 for the car both come to 2.95, so the line of sight
    // is level.
    mover.Anchor.mGeomPos = bVector3(5.0f, 0.0f, 2.0f);
    UpdateEnvironmentMapCameras();
    bMatrix4 expect;
    eCreateLookAtMatrix(&expect, bVector3(5.0f, 0.0f, 2.95f), bVector3(5.0f, -1.0f, 2.95f),
                        bVector3(0, 0, 1));
    EXPECT_TRUE(Near(eGetEnvMap()->Cameras[ENVMAP_F].CurrentKey.Matrix, expect));
    // The line of sight from the raised camera to the raised eye.
    bMatrix4 sight;
    eCreateLookAtMatrix(&sight, bVector3(5.0f, -10.0f, 2.95f), bVector3(5.0f, 0.0f, 2.95f),
                        bVector3(0, 0, 1));
    // The stored matrix carries rotation only. Near compares every element, so the translation has
    // to be cleared from the expected one.
    sight.v0.w = sight.v1.w = sight.v2.w = 0.0f;
    sight.v3 = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(Near(hack_man_matrix, sight));
    EXPECT_EQ(EnvMapEyeOffset.z, 0.95f);
    EXPECT_EQ(EnvMapCamOffset.z, 0.6f);
    // TearDown restores the view's camera pointer but not this position.
    Player1Camera.GetCurrentKey().Position = bVector3(0.0f, 0.0f, 0.0f);
}

TEST_F(EnvMap, EnabledFacesQueueTheirMeshes) {
    // Linked once per run by the screen buffers; relinking would drop
    // what other fixtures set up.
    if (!eGetRenderTarget(TARGET_ENVRMAP0B)->GetTextureInfo(0)->GetPlatInfo()) {
        ASSERT_TRUE(eLinkRenderTargetTextureInfos());
    }
    eAllocateFrameMallocBuffers(64 * 1024, 0);
    eRenderTarget *dest = eGetRenderTarget(TARGET_ENVMAP0_FULL);
    // Whole targets are copied by value, because the test overwrites their fields and the call
    // sets the faces' background colours.
    const eRenderTarget savedDest = *dest;
    dest->ScissorW = dest->ScissorH = 256;
    dest->ID = TARGET_ENVMAP0_FULL;
    std::vector<eRenderTarget> saved;
    for (int f = 0; f < ENVMAP_NUM_FACES; ++f) {
        saved.push_back(*eGetRenderTarget(GetEnvmapTargetID(f)));
        eGetRenderTarget(GetEnvmapTargetID(f))->Active = 1;
        eGetEnvMap()->Views[f]->Active = 1;
    }
    // Every other face is active, so U's missing list comes from this flag, while B's is missing
    // although its view is active.
    eGetEnvMap()->Views[ENVMAP_U]->Active = 0;
    eCreateEnvMapPrims(dest);
    for (int f = 0; f < ENVMAP_NUM_FACES; ++f) {
        eRenderTarget *t = eGetRenderTarget(GetEnvmapTargetID(f));
        eActiveTexture *at = eCreateActiveTexture(t->GetTextureInfo(0));
        ASSERT_NE(at, nullptr);
        eDmaDataList *list = at->GetDmaDataList(TARGET_ENVMAP0_FULL);
        const bool queued = f != ENVMAP_B && f != ENVMAP_U;
        ASSERT_EQ(list != nullptr, queued) << f;
        if (!queued)
            continue;
        ASSERT_NE(list->Head, nullptr);
        EXPECT_EQ(list->Head->Type, EDMA_DIRECT);
        EXPECT_EQ(list->Head->QWordSize, 78);
        EXPECT_EQ(list->Head->Next, nullptr);
        // The grey fills three bytes under a top byte of 0x80: 0x80101010 for most faces,
        // 0x80141414 for D.
        const uint32_t grey = f == ENVMAP_D ? 20u : 16u;
        EXPECT_EQ(t->BackgroundColour, grey | grey << 8 | grey << 16 | 0x80000000u) << f;
        const auto *words = static_cast<const uint32_t *>(list->Head->pData);
        EXPECT_EQ(words[1], 0x202A4000u);
    }
    for (int f = 0; f < ENVMAP_NUM_FACES; ++f)
        *eGetRenderTarget(GetEnvmapTargetID(f)) = saved[f];
    *dest = savedDest;
    eFreeFrameMallocBuffers();
}

} // namespace
