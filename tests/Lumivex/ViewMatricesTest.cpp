// View matrices: depth ranges per z-buffer format, the guard band, the
// auto-K division, the projection; the letterbox bars.

#include "Camera/Camera.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Render/View.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Ties a local view, target and camera together, so no global view is touched. The camera matrix
// is the identity, which makes world space and view space the same and lets the tests give points
// directly in view space.
struct ViewMatrices : ::testing::Test {
    void SetUp() override {
        target.ScissorW = 512, target.ScissorH = 448;
        target.AspectRatioX = 1.0f, target.AspectRatioY = 0.875f;
        view.SetRenderTarget(&target);
        view.pCamera = &camera;
        camera.GetCurrentKey().NearZ = 1.0f;
        camera.GetCurrentKey().FarZ = 1001.0f;
        // A quarter of a 0x10000 turn, so 90 degrees. The tangent of half of it is 1, which keeps
        // the expected numbers simple.
        camera.GetCurrentKey().FieldOfView = 0x4000;
        camera.GetCurrentKey().Matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    }
    // Fills m from the present state of view, target and camera, so it has to run again after a
    // change to them. A force_near of 0 leaves the near plane to the camera's key.
    void Build(float force_near = 0.0f) {
        CreateViewMatricies(&view, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], force_near, 0.0f, 0.0f);
    }
    // Screen position and depth of a view-space point through a matrix.
    static bVector4 Project(const bMatrix4 &mat, float x, float y, float z) {
        // Divides by w but keeps the undivided w in the fourth component; a point whose w is 0
        // cannot be put through it.
        bVector4 p(x, y, z, 1.0f), r;
        eMulVector(&r, &mat, &p);
        return bVector4(r.x / r.w, r.y / r.w, r.z / r.w, r.w);
    }
    eRenderTarget target{};
    eView view;
    Camera camera;
    bMatrix4 m[6];
};

TEST_F(ViewMatrices, DepthRangesOfEachZBufferFormat) {
    struct Case {
        int zmode;
        float nearDepth, farDepth;
    } cases[] = {{PSMZ24, 4.0f, 2.0000038f}, {PSMZ16, 3.0f, 2.0000038f}, {PSMZ32, 3.0f, 2.0000038f}};
    for (const Case &c : cases) {
        target.ZBufferMode = c.zmode;
        // The depth range is built into the matrices, so each format needs its own Build. Depth
        // falls with distance: the near plane has the larger value.
        Build();
        EXPECT_NEAR(Project(m[0], 0, 0, 1.0f).z, c.nearDepth, 2e-6f) << c.zmode;
        EXPECT_NEAR(Project(m[0], 0, 0, 1001.0f).z, c.farDepth, 2e-6f) << c.zmode;
        // Through the guard band and back: the same screen positions.
        bMatrix4 composed;
        // m[1] comes first and m[2] second: view space to guard band, then guard band to screen.
        eMulMatrix(&composed, &m[1], &m[2]);
        for (float z : {1.0f, 10.0f, 500.0f}) {
            bVector4 a = Project(m[0], 3.0f, -2.0f, z), b = Project(composed, 3.0f, -2.0f, z);
            EXPECT_NEAR(a.x, b.x, 1e-2f);
            EXPECT_NEAR(a.z, b.z, 1e-5f);
        }
    }
    // The centre of the view is the centre of the target; H is its half-width
    // over tan(fov / 2).
    Build();
    EXPECT_NEAR(view.H, 256.0f, 1e-3f);
    bVector4 centre = Project(m[0], 0, 0, 50.0f);
    EXPECT_NEAR(centre.x, 2048.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 2048.0f, 1e-3f);
    // At x = z the point is 45 degrees off the axis, so it lands 256 * 50 / 50 = 256 right of the
    // centre, on the target's edge.
    EXPECT_NEAR(Project(m[0], 50.0f, 0, 50.0f).x, 2048.0f + 256.0f, 1e-2f);
    EXPECT_NEAR(view.FovDegrees, 90.0f, 1e-4f);
    EXPECT_NEAR(target.FovBias, 1.0f, 1e-5f);
}

TEST_F(ViewMatrices, ForcedNearAutoKAndGuardBand) {
    Build(0.25f);
    EXPECT_EQ(view.NearZ, 0.25f);
    Build(0.0f);
    EXPECT_EQ(view.NearZ, 1.0f);
    // A copy, because the next Build overwrites m[2]. With bAutoK at 0 the matrix comes out H
    // times as large; that common factor drops out in the division by w.
    bMatrix4 autok = m[2];
    bAutoK = 0;
    Build();
    bAutoK = 1;
    const float H = view.H;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float a = (&autok.v0.x)[4 * r + c], b = (&m[2].v0.x)[4 * r + c];
            // The tolerance grows with the element, about 1% of it plus 0.01, since the entries
            // differ widely in size.
            EXPECT_NEAR(a * H, b, 1e-2f * (std::fabs(b) + 1.0f)) << r << c;
        }
    // Player views take the display guard band.
    view.ID = EVIEW_PLAYER1;
    ClipGBVolumeScaleXDisp = 0.25f;
    Build();
    // With H at 256 this is 256 / 128 = 2 for the player view; view 30 ignores the changed scale
    // and gets 256 / 256 = 1.
    EXPECT_NEAR(m[1].v0.x, view.H / (512.0f * 0.25f), 1e-5f);
    view.ID = 30;
    Build();
    EXPECT_NEAR(m[1].v0.x, view.H / (512.0f * 0.5f), 1e-5f);
    ClipGBVolumeScaleXDisp = 0.5f;
    EXPECT_NEAR(m[1].v1.y, view.H / (448.0f * 0.909f), 1e-5f);
}

TEST_F(ViewMatrices, ProjectionRows) {
    bMatrix4 p;
    // With near 1 and far 11 the z scale is 11 / (11 - 1) = 1.1. Depth 1 gives 1.1 - 1.1 = 0, and
    // depth 11 gives (12.1 - 1.1) / 11 = 1. The w column copies z, and y changes sign.
    UpdateProjMatrix(&p, 2.0f, 3.0f, 1.0f, 11.0f);
    EXPECT_EQ(p.v0.x, 2.0f);
    EXPECT_EQ(p.v1.y, -3.0f);
    EXPECT_FLOAT_EQ(p.v2.z, 1.1f);
    EXPECT_EQ(p.v2.w, 1.0f);
    EXPECT_FLOAT_EQ(p.v3.z, -1.1f);
    EXPECT_EQ(p.v3.w, 0.0f);
}

} // namespace
