// The rain state of a view, the wind that sways scenery and the face
// pixelation rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "Lumivex/eMathE.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Render/View.hpp"
#include "World/Rain.hpp"
#include "World/WorldScenery.hpp"

namespace {

// Snapshots the wind globals through its member initialisers and writes them back in its
// destructor. Declaring one at the top of a test is enough: the globals return to their old values
// however the test leaves its scope. A test that changes another wind global needs a member for it
// here.
struct WindSaved {
    float ang = windAng, speed = wspeed, elapsed = WorldTimeElapsed;
    int wmul = WSpeedMultiplier, smul = SwayMaxMultiplier;
    ~WindSaved() {
        windAng = ang;
        wspeed = speed;
        WorldTimeElapsed = elapsed;
        WSpeedMultiplier = wmul;
        SwayMaxMultiplier = smul;
    }
};

TEST(Rain, ConstructionAndInitOfAType) {
    View *view = View::GetView(EVIEW_PLAYER1);
    Rain rain(view, INACTIVE);
    EXPECT_EQ(rain.MyView, view);
    EXPECT_EQ(rain.NumRainPoints, -1);
    EXPECT_FLOAT_EQ(rain.percentPrecip[INACTIVE], 1.0f);
    EXPECT_FLOAT_EQ(rain.percentPrecip[RAIN], 0.0f);
    EXPECT_EQ(rain.PRECIPpoly[1].Colours[2][3], 28);
    EXPECT_EQ(rain.PRECIPpoly[0].Colours[0][0], 127);
    EXPECT_FLOAT_EQ(rain.PRECIPpoly[0].UVs[2][1], 0.1f);
    EXPECT_EQ(rain.OSrain.NumOnScreen, 0);

    // Init sets this global, so it is kept here and put back by hand on the last line. The checks
    // below accept a whole number of seconds from 0 up to, but not including, 5400.
    const float accumulated = AccumulatedWorldTimeSeconds;
    rain.Init(INACTIVE, 1.0f);
    EXPECT_EQ(rain.NumRainPoints, 350);
    // A share of 1.0 gives all 350 points to the type asked for, which leaves none for RAIN.
    EXPECT_EQ(rain.NumOfType[INACTIVE], 350u);
    EXPECT_EQ(rain.NumOfType[RAIN], 0u);
    EXPECT_FLOAT_EQ(rain.precipRadius[0].y, RAINRadiusY);
    EXPECT_FLOAT_EQ(rain.precipWindEffect[0][1], 0.5f * RAINwindEffect);
    EXPECT_EQ(rain.OldSwapBuffer, 1u);
    EXPECT_GE(AccumulatedWorldTimeSeconds, 0.0f);
    EXPECT_LT(AccumulatedWorldTimeSeconds, 5400.0f);
    EXPECT_EQ(AccumulatedWorldTimeSeconds, std::floor(AccumulatedWorldTimeSeconds));
    AccumulatedWorldTimeSeconds = accumulated;
}

TEST(Rain, TunnelAndOverpassOfAView) {
    View *view = View::GetView(EVIEW_PLAYER2);
    // The view is shared and will point at a Rain on this test's stack. The old pointer has to go
    // back before the test ends, or the view would be left with a dangling one.
    Rain *saved = view->Precipitation;
    view->Precipitation = nullptr;
    EXPECT_EQ(view->AmIinATunnel(1), 0);
    Rain rain(view, RAIN);
    view->Precipitation = &rain;
    // The overpass is set alone first, so that the two flag values give different answers. Once
    // inTunnel is set, flag 0 answers as well.
    rain.inOverpass = 1;
    EXPECT_EQ(view->AmIinATunnel(0), 0) << "flag 0 asks for a tunnel only";
    EXPECT_NE(view->AmIinATunnel(1), 0);
    rain.inTunnel = 1;
    EXPECT_NE(view->AmIinATunnel(0), 0);
    view->Precipitation = saved;
}

TEST(Wind, AngleAdvancesAndRestarts) {
    WindSaved saved;
    // At a wind speed of 10, half a second adds 5 degrees. 355 + 10 * 37 = 725 is past the end and
    // restarts at 0, while 355 + 5 = 360 is kept, so the limit itself still counts as in range.
    struct Case {
        float start, elapsed, expected;
    } cases[] = {
        {0.0f, 0.5f, 5.0f},
        {0.0f, 0.0f, 0.01f},   // a frame without elapsed time still moves the wind
        {355.0f, 37.0f, 0.0f}, // past 360 it starts again at 0, not 10
        {355.0f, 0.5f, 360.0f},
    };
    wspeed = 10.0f;
    for (const Case &c : cases) {
        windAng = c.start;
        WorldTimeElapsed = c.elapsed;
        Rain::UpdateWind();
        EXPECT_NEAR(windAng, c.expected, 1e-4f) << c.start << " + " << c.elapsed;
    }
}

// The sway of one instance equals the rotation about the wind axis by the
// angle its factors give, turned about the vertical by the same angle.
TEST(Wind, SwayUsesTheInstanceFactorsOrTheirDefaults) {
    WindSaved saved;
    windAng = 7.0f;
    // The translation (5, 6, 7) is there so that a result with a zero translation row proves it
    // was dropped.
    bMatrix4 object{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(5, 6, 7, 1)};
    // Recomputes the sway independently. Speed 5 and phase 30 give 7 * 5 + 30 = 65 degrees, which
    // is 11832 in units of 65536 to a turn, with a sine of about 0.906. That sine scales half of
    // swayMax times the sway factor.
    auto expected = [](int speed, int sway, int phase) {
        const float s =
            std::sin(static_cast<float>(static_cast<int>((7.0f * speed + phase) * 65536.0f / 360.0f)) * 2.0f *
                     3.14159265f / 65536.0f);
        const float degrees = s * swayMax * 0.5f * static_cast<float>(sway);
        // The sine can be negative, and converting a negative float straight to unsigned short is
        // undefined. Going through int wraps it instead: -90 degrees becomes -16384, then 49152.
        const unsigned short a = static_cast<unsigned short>(static_cast<int>(degrees * 65536.0f / 360.0f));
        bMatrix4 r, out;
        eCreateAxisRotationMatrix(&r, bVector3(1, 0, 0), a);
        eRotateZ(&out, &r, a);
        return out;
    };
    // Factors of 0 stand for the defaults, speed 5 and sway 3; other values are used as given. The
    // inputs are listed sway first, the wanted values speed first.
    struct Case {
        unsigned char sway, speed;
        int wantSpeed, wantSway;
    } cases[] = {{0, 0, 5, 3}, {2, 4, 4, 2}};
    for (const Case &c : cases) {
        bMatrix4 out;
        CreateWindRotMatrix(nullptr, &out, 30, &object, c.sway, c.speed);
        const bMatrix4 want = expected(c.wantSpeed, c.wantSway, 30);
        EXPECT_NEAR(out.v1.z, want.v1.z, 2e-3f) << int(c.sway) << " " << int(c.speed);
        EXPECT_NEAR(out.v0.y, want.v0.y, 2e-3f) << int(c.sway) << " " << int(c.speed);
        EXPECT_FLOAT_EQ(out.v3.x, 0.0f) << "the sway carries no translation";
        EXPECT_FLOAT_EQ(windAxis.x, 1.0f) << "without rain state the wind blows along x";
    }
    // Global factors win over the instance's.
    WSpeedMultiplier = 4;
    // The global factors are set only after the loop, because they would override the factors its
    // cases pass in. Here the instance passes 9 and 9, so a match with 4 and 2 shows the globals
    // were used.
    SwayMaxMultiplier = 2;
    bMatrix4 out;
    CreateWindRotMatrix(nullptr, &out, 30, &object, 9, 9);
    EXPECT_NEAR(out.v1.z, expected(4, 2, 30).v1.z, 2e-3f);
}

TEST(FacePixelation, KeepsItsLastPositionWhileOffOrOutsideARace) {
    View *view = View::GetView(EVIEW_PLAYER1);
    FacePixelation pixelation(view);
    pixelation.mScreenX = 11.0f;
    pixelation.mScreenY = 22.0f;
    const int state = TheGameFlowManager.CurrentGameFlowState;
    const int on = FacePixelation::mPixelationOn;
    // Each Render call fails just one condition: first pixelation is off during a race, then it is
    // on outside one. Either alone must leave the position at 11, 22.
    FacePixelation::mPixelationOn = 0;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    pixelation.Render();
    FacePixelation::mPixelationOn = 1;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    pixelation.Render();
    float x, y, w, h;
    pixelation.GetData(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(x, 11.0f);
    EXPECT_FLOAT_EQ(y, 22.0f);
    EXPECT_FLOAT_EQ(w, FacePixelation::mWidth);
    EXPECT_FLOAT_EQ(h, FacePixelation::mHeight);
    FacePixelation::mPixelationOn = on;
    TheGameFlowManager.CurrentGameFlowState = static_cast<GameFlowState>(state);
}

} // namespace
