// The view core: identity, visibility, on-screen sizes, depth bias and the
// world light context; the game's 47 views.
#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Render/View.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives each test a local view at the origin looking along +z. Visibility and screen positions go
// through the global platform record of player 1, so that record is saved, its two matrices are
// cleared, and TearDown puts it back. A test that needs the record calls SetID first to connect
// the view to it.
struct ViewCore : ::testing::Test {
    void SetUp() override {
        camera.GetCurrentKey().Position = bVector3(0, 0, 0);
        camera.GetCurrentKey().Direction = bVector3(0, 0, 1);
        view.pCamera = &camera;
        // Set by hand because no matrices are built here. With 100, a radius of 1 seen from a
        // distance of 10 covers 10 pixels.
        view.H = 100.0f;
        // Other tests leave a view's matrices pointing into frame memory of
        // theirs; these cases test against the identity.
        saved = ViewPlatInfoTable[EVIEW_PLAYER1];
        ViewPlatInfoTable[EVIEW_PLAYER1].WorldClipGBMatrix = nullptr;
        ViewPlatInfoTable[EVIEW_PLAYER1].WorldScreenMatrix = nullptr;
    }
    void TearDown() override { ViewPlatInfoTable[EVIEW_PLAYER1] = saved; }
    eViewPlatInfo saved;
    Camera camera;
    eView view;
};

TEST_F(ViewCore, PixelSizes) {
    EXPECT_EQ(view.GetPixelSize(2.0f, 1.0f), 200); // inside: 2 H
    // Radius times H over distance: 2 * 100 / 4 = 50.
    EXPECT_EQ(view.GetPixelSize(2.0f, 4.0f), 50);
    const bVector3 ahead(0, 0, 11);
    // The distance is taken to the near side of the sphere: 1 * 100 / (11 - 1) = 10.
    EXPECT_EQ(view.GetPixelSize(&ahead, 1.0f), 10);
    const bVector3 near(0, 0, 1.2f);
    // The near side is 0.2 away, which by the formula would be 500; the result stays at 2 H = 200.
    EXPECT_EQ(view.GetPixelSize(&near, 1.0f), 200);
    const bVector3 behind(0, 0, -5);
    EXPECT_EQ(view.GetPixelSize(&behind, 1.0f), 0);
    const bVector3 min(-1, -1, 9), max(1, 1, 11);
    // Radius sqrt(3): distance 10 - sqrt(3).
    EXPECT_EQ(view.GetPixelSize(&min, &max), static_cast<int>(1.7320508f * 100.0f / (10.0f - 1.7320508f)));
    const bVector3 minBehind(-1, -1, -12), maxBehind(1, 1, -10);
    EXPECT_EQ(view.GetPixelSize(&minBehind, &maxBehind), 0);
    const bVector3 minAround(-1, -1, -1), maxAround(1, 1, 1);
    // A box around the camera gives H, not the 2 H that the sphere overloads give.
    EXPECT_EQ(view.GetPixelSize(&minAround, &maxAround), 100); // inside: H
}

TEST_F(ViewCore, DepthBiasScalesAboutTheCameraKeepingTheOutline) {
    camera.GetCurrentKey().Position = bVector3(1, 2, 3);
    const bMatrix4 start{bVector4(2, 0, 0, 0), bVector4(0, 2, 0, 0), bVector4(0, 0, 2, 0),
                         bVector4(5, 6, 13, 1)};
    bMatrix4 m = start;
    view.BiasMatrixForZSorting(&m, 1.0f);
    EXPECT_EQ(0, std::memcmp(&m, &start, sizeof(m)));
    // Each point moves along its line to the camera, so it keeps its place on screen while its
    // depth changes. For x: 1 + (5 - 1) * 0.5 = 3, and the axes shrink by the same factor, from 2
    // to 1.
    view.BiasMatrixForZSorting(&m, 0.5f);
    EXPECT_EQ(m.v0.x, 1.0f);
    EXPECT_EQ(m.v2.z, 1.0f);
    EXPECT_EQ(m.v3.x, 3.0f); // halfway from the camera
    EXPECT_EQ(m.v3.y, 4.0f);
    EXPECT_EQ(m.v3.z, 8.0f);
    // The fourth component is not scaled; with 0.5 here the division by w would undo the bias.
    EXPECT_EQ(m.v3.w, 1.0f);
}

TEST_F(ViewCore, VisibilityOfBoxesAndModels) {
    // Connects the view to its platform record. The record's clip matrix is null, so the identity
    // applies and x and y are inside from -1 to 1.
    view.SetID(EVIEW_PLAYER1, "EVIEW_PLAYER1");
    ASSERT_EQ(view.PlatInfo, &ViewPlatInfoTable[EVIEW_PLAYER1]);
    const bVector3 a(-0.5f, -0.5f, -0.5f), b(0.5f, 0.5f, 0.5f);
    // A null local matrix means that the box is already in world space.
    EXPECT_EQ(view.GetVisibleState(&a, &b, nullptr), EVISIBLESTATE_FULL);
    const bVector3 c(2, 2, 0), d(3, 3, 0.5f);
    EXPECT_EQ(view.GetVisibleState(&c, &d, nullptr), EVISIBLESTATE_NOT);
    // The box reaches past both side planes, but no single plane has all of it on its outer side,
    // so it counts as partial.
    const bVector3 e(-3, 0, 0), f(3, 0.5f, 0.5f);
    EXPECT_EQ(view.GetVisibleState(&e, &f, nullptr), EVISIBLESTATE_PARTIAL);
    // The same box as in the first check, moved 10 along x and so past the right plane.
    bMatrix4 moveAway{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                      bVector4(10, 0, 0, 1)};
    EXPECT_EQ(view.GetVisibleState(&a, &b, &moveAway), EVISIBLESTATE_NOT);
    auto model = std::make_unique<eModel>();
    EXPECT_EQ(view.GetVisibleState(model.get(), nullptr), EVISIBLESTATE_FULL); // no solid: a zero box
}

// Against a clip matrix: a point on the guard band's edge is inside, a box
// with corners beyond both side planes but none wholly outside one plane
// is partial, a box wholly beyond the right plane is not visible; a local
// matrix applies before the clip matrix.
TEST_F(ViewCore, ClipTestsOnTheGuardBand) {
    // Doubles x and y, so their edges lie at 0.5: 2 * 0.5 = 1 equals w and is still inside, while
    // 0.51 gives 1.02 and is out. z is not scaled and runs from -1 to 1.
    const bMatrix4 clip{bVector4(2, 0, 0, 0), bVector4(0, 2, 0, 0), bVector4(0, 0, 1, 0),
                        bVector4(0, 0, 0, 1)};
    struct Point {
        float x, y, z;
        eVisibleState want;
    } points[] = {{0.5f, 0, 0, EVISIBLESTATE_FULL},
                  {-0.5f, 0.5f, 1.0f, EVISIBLESTATE_FULL},
                  {0.51f, 0, 0, EVISIBLESTATE_NOT},
                  {0, -0.6f, 0, EVISIBLESTATE_NOT},
                  {0, 0, -1.01f, EVISIBLESTATE_NOT}};
    for (const Point &p : points) {
        const bVector3 v(p.x, p.y, p.z);
        EXPECT_EQ(ClassifyPoint(&v, &clip), p.want) << p.x << " " << p.y << " " << p.z;
    }
    const bVector3 rightMin(0.6f, -0.1f, 0), rightMax(0.9f, 0.1f, 0.5f);
    EXPECT_EQ(ClassifyAABB(&rightMin, &rightMax, &clip), EVISIBLESTATE_NOT);
    // Reaches past both side planes like the partial box below, but y from 3 to 4 becomes 6 to 8,
    // so the top plane alone rules it out.
    const bVector3 wideMin(-2, 3, 0), wideMax(2, 4, 0.5f);
    EXPECT_EQ(ClassifyAABB(&wideMin, &wideMax, &clip), EVISIBLESTATE_NOT) << "all beyond the top plane";
    const bVector3 spanMin(-2, -0.1f, 0), spanMax(2, 0.1f, 0.5f);
    EXPECT_EQ(ClassifyAABB(&spanMin, &spanMax, &clip), EVISIBLESTATE_PARTIAL);
    const bVector3 inMin(-0.5f, -0.5f, -1), inMax(0.5f, 0.5f, 1);
    EXPECT_EQ(ClassifyAABB(&inMin, &inMax, &clip), EVISIBLESTATE_FULL)
        << "corners on the boundary count as in";

    // Local first: scaled by 0.5, then moved right by 0.4, the unit box
    // lies beyond the right plane of the identity only if the order is kept.
    view.SetID(EVIEW_PLAYER1, "EVIEW_PLAYER1");
    bMatrix4 local{bVector4(0.5f, 0, 0, 0), bVector4(0, 0.5f, 0, 0), bVector4(0, 0, 0.5f, 0),
                   bVector4(1.6f, 0, 0, 1)};
    const bVector3 unitMin(0, 0, 0), unitMax(1, 1, 1);
    // Under the local matrix, x from 0 to 1 becomes 0.5 * x + 1.6, so 1.6 to 2.1, all of it beyond
    // the plane at 1.
    EXPECT_EQ(view.GetVisibleState(&unitMin, &unitMax, &local), EVISIBLESTATE_NOT);
    const bVector3 in(-1.5f, 0, 0), out(-1.0f, 0, 0);
    EXPECT_EQ(view.GetVisibleStateSB(&in, &local), EVISIBLESTATE_FULL) << "0.5 * -1.5 + 1.6 = 0.85";
    EXPECT_EQ(view.GetVisibleStateSB(&out, &local), EVISIBLESTATE_NOT) << "0.5 * -1 + 1.6 = 1.1";
}

TEST_F(ViewCore, ScreenPositionIsCentredOnTheTargetsScissor) {
    view.SetID(EVIEW_PLAYER1, "EVIEW_PLAYER1");
    eRenderTarget own{};
    view.SetRenderTarget(&own);
    eRenderTarget *target = &own;
    target->ScissorW = 640;
    target->ScissorH = 448;
    // Moves the world origin to 2048, 2048, the point that GetScreenPosition treats as the middle
    // of the screen. It then comes out at half the scissor size, 320 and 224.
    bMatrix4 screen{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                    bVector4(2048, 2048, 5, 1)};
    // Points into this test's stack; TearDown replaces the record before another test can read it.
    ViewPlatInfoTable[EVIEW_PLAYER1].WorldScreenMatrix = &screen;
    const bVector3 origin(0, 0, 0);
    bVector3 out;
    view.GetScreenPosition(&out, &origin);
    EXPECT_FLOAT_EQ(out.x, 320.0f);
    EXPECT_FLOAT_EQ(out.y, 224.0f);
    EXPECT_FLOAT_EQ(out.z, 5.0f);
    target->ScissorW = 641;
    const bVector3 right(10, -4, 0);
    view.GetScreenPosition(&out, &right);
    // 641 / 2 is 320 in whole numbers, so the result is 10 + 320 = 330 and not 330.5.
    EXPECT_FLOAT_EQ(out.x, 330.0f) << "half the width truncated";
    EXPECT_FLOAT_EQ(out.y, 220.0f);
    // The view is a fixture member and outlives own, so it lets go of it here.
    view.SetRenderTarget(nullptr);
}

TEST_F(ViewCore, WorldLightContextComesFromFrameMemory) {
    // No frame buffer is allocated at this point, so the context stays null.
    view.SetupWorldLightContext();
    EXPECT_EQ(view.WorldLightContext, nullptr);
    eAllocateFrameMallocBuffers(8192, 0);
    // The next allocation starts at the cursor, so the context must have this address, and the
    // cursor then moves on by the 224 bytes it takes.
    uint8_t *before = CurrentBufferPos;
    view.SetupWorldLightContext();
    EXPECT_EQ(reinterpret_cast<uint8_t *>(view.WorldLightContext), before);
    EXPECT_EQ(CurrentBufferPos, before + 224);
    eFreeFrameMallocBuffers();
}

TEST(Views, FortySevenViewsNamedByTheirIds) {
    for (int id = 0; id < NUM_EVIEWS; ++id) {
        const View *v = View::GetView(id);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->ID, id);
        // Each view has the platform record at its own index, so two views do not share matrices.
        EXPECT_EQ(v->PlatInfo, &ViewPlatInfoTable[id]);
        EXPECT_EQ(v->PixelMinSize, 4);
        EXPECT_EQ(v->FovBias, 1.0f);
    }
    EXPECT_STREQ(View::GetView(EVIEW_PLAYER1_RVM)->Name, "EVIEW_PLAYER1_RVM");
    EXPECT_STREQ(View::GetView(EVIEW_ANTI_ALIAS)->Name, "EVIEW_ANTI_ALIAS");
    EXPECT_STREQ(View::GetView(EVIEW_ENVMAP0D)->Name, "EVIEW_ENVMAP0D");
    // Pins the number itself, so an entry put in ahead of it in the enumeration shows up here.
    EXPECT_EQ(EVIEW_ENVMAP0F, 41);
    // One past the last view; like EVIEW_NONE it gives null, so callers have to be ready for that.
    EXPECT_EQ(View::GetView(NUM_EVIEWS), nullptr);
    EXPECT_EQ(View::GetView(EVIEW_NONE), nullptr);
    CameraMover first(EVIEW_NONE, CM_NONE_TYPE), second(EVIEW_NONE, CM_NONE_TYPE);
    View &v = View::sViews[EVIEW_PLAYER2];
    EXPECT_TRUE(v.AttachGameCameraMover(&first));
    EXPECT_TRUE(v.AttachGameCameraMover(&second));
    // A mover that is already attached is refused, and it keeps its place in the list, as the next
    // check shows.
    EXPECT_FALSE(v.AttachGameCameraMover(&first));
    EXPECT_EQ(v.GetFirstCameraMover(), &second); // the latest is in front
    v.UnattachGameCameraMover(&second);
    EXPECT_EQ(v.GetFirstCameraMover(), &first);
    // sViews is static while both movers are locals, so the list has to be empty again before they
    // go out of scope.
    v.UnattachGameCameraMover(&first);
    EXPECT_EQ(v.GetFirstCameraMover(), nullptr);
}

} // namespace
