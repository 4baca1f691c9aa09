// The lens flare: element placement along the line through the centre,
// stretch, scale, rotation and colour with the sun's distance from the
// centre, nothing behind the camera or for a set outside the table, the
// alpha threshold of queued elements, and the collection names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "AttribSys/AttribHash.hpp"
#include "Camera/Camera.hpp"
#include "Lumivex/eOccludedFlareE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Render/LensFlare.hpp"
#include "Render/View.hpp"

namespace {

// Lends the player-one view a camera, platform data and a render target that belong to the test.
// The view outlives the fixture, so TearDown must put the saved pointers back or later users would
// follow dangling ones.
struct LensFlareFixture : ::testing::Test {
    void SetUp() override {
        view = View::GetView(EVIEW_PLAYER1);
        savedCamera = view->pCamera;
        view->pCamera = &camera;
        savedPlat = view->PlatInfo;
        std::memset(static_cast<void *>(&plat), 0, sizeof(plat));
        // The platform data points at the fixture's matrices, so a test can change projection
        // between two updates and the next Update sees it.
        plat.WorldClipGBMatrix = &projection;
        plat.WorldScreenMatrix = &screen;
        view->PlatInfo = &plat;
        projection =
            bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
        // A 512 x 448 screen; the sun's screen point at (200, 150), clear of
        // the edges.
        savedTarget = view->GetRenderTarget();
        std::memset(static_cast<void *>(&target), 0, sizeof(target));
        target.ScissorW = 512, target.ScissorH = 448;
        view->SetRenderTarget(&target);
        savedDraw = MainDraw0Context;
        MainDraw0Context = &target;
        const float w = 256.0f, h = 224.0f;
        screen = projection;
        // The translation is 2048 - 256 + 200 = 1992 and 2048 - 224 + 150 = 1974. Less the screen
        // corner at (1792, 1824), that is the point (200, 150).
        screen.v3 = bVector4(2048.0f - w + 200.0f, 2048.0f - h + 150.0f, 0.0f, 1.0f);
        // The flare queue is shared between tests, so it is emptied before and after each one for
        // the counts to start at 0.
        OccludedFlare::DiscardAll();
    }
    void TearDown() override {
        OccludedFlare::DiscardAll();
        testCenter = 0;
        view->pCamera = savedCamera;
        view->PlatInfo = savedPlat;
        view->SetRenderTarget(savedTarget);
        MainDraw0Context = savedDraw;
    }
    // One active element of set 0: size 0.1, at mul (x, y), stretch and
    // scale multipliers with power 1, colour from centre to edge.
    static void Element(LensFlare &lf, int e, float mul, float stretch, float scale, float alpha_centre,
                        float alpha_edge) {
        lf.InitElement(0, e, 0.1f, 0.1f, -1, mul, mul, nullptr);
        lf.elements[0][e].active = 1;
        // The first number is the multiplier and the second the power, so at distance d from the
        // centre the result is stretch * d or scale * d.
        const float s[6] = {stretch, 1, 0, 0, 0, 0}, c[6] = {scale, 1, 0, 0, 0, 0};
        lf.ModifyElement(0, static_cast<unsigned>(e), LPROP_Stretch, s);
        lf.ModifyElement(0, static_cast<unsigned>(e), LPROP_Scale, c);
        // Pairs of centre and edge values for red, green and blue: red rises from 0 to 1, green
        // stays at 0.5 and blue falls from 1 to 0. This makes the distance readable from the
        // colour.
        const float shift[6] = {0, 1, 0.5f, 0.5f, 1, 0};
        const float fade[6] = {alpha_centre, alpha_edge, 0, 0, 0, 0};
        lf.ModifyElement(0, static_cast<unsigned>(e), LPROP_ColShift, shift);
        lf.ModifyElement(0, static_cast<unsigned>(e), LPROP_Fade, fade);
    }
    View *view = nullptr;
    Camera camera;
    Camera *savedCamera = nullptr;
    eViewPlatInfo plat{}, *savedPlat = nullptr;
    bMatrix4 projection{}, screen{};
    eRenderTarget target{};
    eRenderTarget *savedTarget = nullptr, *savedDraw = nullptr;
};

TEST_F(LensFlareFixture, SunAtTheCentrePutsEveryElementThereUnstretched) {
    LensFlare lf(1, 3);
    for (int e = 0; e < 3; ++e)
        Element(lf, e, -1.0f + e, 2.0f, 3.0f, 0.5f, 0.5f);
    // Overrides the projected position: the sun below is off centre, yet Update has to work with
    // distance 0. TearDown clears the global again.
    testCenter = 1;
    const bVector3 sun(0.3f, 0.2f, 5.0f);
    lf.Update(0, &sun, view, 1.0f);
    EXPECT_EQ(lf.flag, 0u);
    EXPECT_EQ(lf.distS, 0.0f);
    for (int e = 0; e < 3; ++e) {
        const LF_element &el = lf.elements[0][e];
        EXPECT_EQ(el.calc_position.x, 0.0f);
        EXPECT_EQ(el.calc_position.y, 0.0f);
        EXPECT_EQ(el.calc_stretch, 0.0f);
        EXPECT_EQ(el.calc_scale, 0.0f);
        // A calculated scale of 0 does not shrink the element to nothing; it keeps a basis of
        // 0.0525.
        EXPECT_NEAR(el.calc_basis_x.x, 0.1f * 0.525f, 1e-5f);
        EXPECT_FLOAT_EQ(el.calc_colour.red, 0.0f) << "the centre's colour";
    }
}

TEST_F(LensFlareFixture, ElementsLieOnTheLineThroughTheCentre) {
    LensFlare lf(1, 3);
    Element(lf, 0, -1.0f, 1.0f, 1.0f, 0.5f, 0.5f);
    Element(lf, 1, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f);
    Element(lf, 2, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f);
    const bVector3 sun(0.3f, 0.1f, 5.0f); // s = (0.3, -0.2)
    lf.Update(0, &sun, view, 1.0f);
    ASSERT_EQ(lf.flag, 0u);
    // The square root of 0.09 + 0.04, about 0.361. With multiplier and power 1 it is also the
    // expected stretch, scale and red.
    const float d = std::sqrt(0.3f * 0.3f + 0.2f * 0.2f);
    EXPECT_FLOAT_EQ(lf.distS, d);
    const LF_element *el = lf.elements[0];
    EXPECT_FLOAT_EQ(el[0].calc_position.x, 0.3f);
    EXPECT_FLOAT_EQ(el[0].calc_position.y, -0.2f);
    // The position is the sun's times the negated multiplier: 0.5 gives -0.5 * (0.3, -0.2) =
    // (-0.15, 0.1), across the centre, while -1 lands on the sun itself.
    EXPECT_FLOAT_EQ(el[1].calc_position.x, -0.15f);
    EXPECT_FLOAT_EQ(el[1].calc_position.y, 0.1f);
    // Every position is a multiple of the sun's: on one line through 0.
    for (int e = 0; e < 3; ++e)
        EXPECT_NEAR(el[e].calc_position.x * -0.2f - el[e].calc_position.y * 0.3f, 0.0f, 1e-6f) << e;
    EXPECT_FLOAT_EQ(el[0].calc_stretch, d);
    EXPECT_FLOAT_EQ(el[0].calc_scale, d);
    EXPECT_FLOAT_EQ(el[0].calc_colour.red, d) << "centre 0 to edge 1";
    EXPECT_FLOAT_EQ(el[0].calc_colour.green, 0.5f);
    EXPECT_FLOAT_EQ(el[0].calc_colour.blue, 1.0f - d);
    // Drawn: one occlusion-tested flare per visible element at the sun's
    // screen point, corners pushed out by the stretch.
    lf.Render(0);
    ASSERT_EQ(OccludedFlare::Count(), 3);
    // Any of the three would do here, since all share the same alpha and green.
    const OccludedFlare *first = sFlareList.GetHead();
    EXPECT_EQ(first->mView, view);
    EXPECT_EQ(first->mPoly.GetFlags(), 1) << "aspect corrected";
    // An alpha of 0.5 * 255 = 127.5 is cut to 127. Green is 0.5 as well but ends at 63, so colour
    // and alpha are not scaled alike.
    EXPECT_EQ(first->mPoly.Colours[0][3], 127);
    EXPECT_EQ(first->mPoly.Colours[0][1], 63);
}

TEST_F(LensFlareFixture, BehindTheCameraOffScreenOrAnUnknownSetNothing) {
    LensFlare lf(1, 1);
    Element(lf, 0, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    // The other rows add nothing to w, so the projected w becomes -1 for every point, whatever its
    // depth.
    projection.v3.w = -1.0f;
    const bVector3 sun(0.1f, 0.1f, 5.0f);
    lf.Update(0, &sun, view, 1.0f);
    EXPECT_EQ(lf.flag, 1u) << "negative w";
    // Render goes by the flag that the last Update left, so it must not run on positions from an
    // earlier, visible sun.
    lf.Render(0);
    EXPECT_EQ(OccludedFlare::Count(), 0);
    projection.v3.w = 1.0f;
    // With w back at 1 the projected x is 1.5, past the screen edge at 1.
    const bVector3 wide(1.5f, 0.0f, 5.0f);
    lf.Update(0, &wide, view, 1.0f);
    EXPECT_EQ(lf.flag, 1u) << "off screen";
    // One past the last valid set; neither call may index the element table with it.
    lf.Update(kLensFlareSets, &sun, view, 1.0f);
    EXPECT_EQ(lf.flag, 1u);
    lf.Render(kLensFlareSets);
    EXPECT_EQ(OccludedFlare::Count(), 0);
}

TEST_F(LensFlareFixture, FadedBelowOneHundredthIsNotQueuedAndOcclusionScalesAlpha) {
    LensFlare lf(1, 2);
    Element(lf, 0, -1.0f, 0.0f, 0.0f, 0.009f, 0.009f);
    Element(lf, 1, -1.0f, 0.0f, 0.0f, 0.8f, 0.8f);
    const bVector3 sun(0.1f, 0.1f, 5.0f);
    // The last argument multiplies alpha: 0.8 becomes 0.4 and is drawn, 0.009 becomes 0.0045 and
    // stays under the 0.01 threshold.
    lf.Update(0, &sun, view, 0.5f);
    EXPECT_FLOAT_EQ(lf.elements[0][1].calc_colour.alpha, 0.4f);
    lf.Render(0);
    EXPECT_EQ(OccludedFlare::Count(), 1);
}

TEST(LensFlareNames, TwoDigitSetAndElement) {
    char name[32];
    LensFlareCollectionName(name, sizeof(name), 3, 7);
    EXPECT_EQ(std::string(name), "s03elem07");
    LensFlareCollectionName(name, sizeof(name), 9, 14);
    EXPECT_EQ(std::string(name), "s09elem14");
    // The class key is a constant in the code, so it has to match the hash of the class name or
    // the lookup would find nothing.
    EXPECT_EQ(Attrib::StringToKey("lensflare"), kLensFlareClassKey);
}

} // namespace
