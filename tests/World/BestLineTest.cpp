// Best-line arrows: the quad and its colour from green to red by the car's
// speed over the line's, the fade with distance under the off-road
// ceiling, and when the arrows are not drawn at all.
#include <gtest/gtest.h>

#include <cmath>

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/View.hpp"
#include "Support/DALSupport.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"
#include "World/WorldRender.hpp"

namespace {

TEST(BestLine, AQuadBetweenTwoPointsGreenToRed) {
    const bVector3 prev(0, 0, 0), cur(1, 0, 0), side(0, 0.4f, 0);
    const struct {
        float Redness;
        uint8_t R, G;
    } cases[] = {{0.0f, 32, 192}, {1.0f, 192, 32}, {0.5f, 112, 112}};
    for (const auto &c : cases) {
        ePoly p;
        MakeBestlinePoly(&p, cur, prev, side, 50, c.Redness, 0);
        const bVector3 want[4] = {{0, 0.4f, 0}, {1, 0.4f, 0}, {1, -0.4f, 0}, {0, -0.4f, 0}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(p.Vertices[i].x, want[i].x);
            EXPECT_FLOAT_EQ(p.Vertices[i].y, want[i].y);
            EXPECT_EQ(p.UVs[i][0], uv[i][0]);
            EXPECT_EQ(p.UVs[i][1], uv[i][1]);
            EXPECT_EQ(p.Colours[i][0], c.R);
            EXPECT_EQ(p.Colours[i][1], c.G);
            EXPECT_EQ(p.Colours[i][2], 32);
            EXPECT_EQ(p.Colours[i][3], 50);
        }
    }
}

// 11.111112 units a second over the line's speed is fully red.
TEST(BestLine, RednessFollowsTheSpeedAboveTheLines) {
    for (float over : {-5.0f, 0.0f, 5.5555556f, 11.111112f, 30.0f}) {
        const float redness = std::clamp(over / 11.111112f, 0.0f, 1.0f);
        ePoly p;
        MakeBestlinePoly(&p, bVector3(1, 0, 0), bVector3(0, 0, 0), bVector3(0, 1, 0), 10, redness, 0);
        EXPECT_EQ(p.Colours[0][0], static_cast<int>(redness * 160.0f + 32.0f)) << over;
    }
}

TEST(BestLine, FadeWithDistanceUnderTheCeiling) {
    EXPECT_EQ(BestLineAlphaCeiling(0.0f), 72);
    EXPECT_EQ(BestLineAlphaCeiling(0.5f), 36);
    EXPECT_EQ(BestLineAlphaCeiling(1.0f), 0); // 2.2 off the road: 1.0 past its margin
    EXPECT_EQ(BestLineAlphaCeiling(5.0f), 0);
    EXPECT_EQ(BestLineAlpha(37.5f, 72), 72); // 90 degrees: full
    EXPECT_EQ(BestLineAlpha(37.5f, 255), 255);
    EXPECT_EQ(BestLineAlpha(0.0f, 72), 0);
    EXPECT_LE(BestLineAlpha(75.0f, 255), 1);
    EXPECT_LE(BestLineAlpha(120.0f, 255), 1);
    for (float d : {5.0f, 15.0f, 30.0f, 60.0f}) {
        const float s = std::sin(d * 2.4f * 3.14159265f / 180.0f);
        EXPECT_NEAR(BestLineAlpha(d, 255), static_cast<int>(255.0f * s * s), 2) << d;
    }
    EXPECT_TRUE(IsVisible(bVector3(0, 0, 0), bVector3(100, -10, 0), bVector3(120, 10, 0), 110.0f * 110.0f));
    EXPECT_FALSE(IsVisible(bVector3(0, 0, 0), bVector3(100, -10, 0), bVector3(120, 10, 0), 109.0f * 109.0f));
}

struct FakeNIS : INIS {
    CAnimScene *GetAnimScene() const override { return nullptr; }
};

// A loaded line is taken into use by the first drawn frame; the frames
// that draw nothing leave it as it is.
class BestLineFrames : public ::testing::Test {
protected:
    void SetUp() override {
        InitBestLine();
        mState = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        mSaved = WRaceLine::s_instance;
        WRaceLine::s_instance = &mLine;
        for (int i = 0; i < 10; ++i) {
            mLine.m_racing_line_best.push_back(bVector2(0.0f, 3.0f * static_cast<float>(i)));
            mLine.m_height_best.push_back(0.0f);
        }
        mLine.GenerateCornerLineRanges();
        mLine.SetRaceLineStatus(RACE_LINE_LOADED);
        DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);
        DALTest::SetInt(DAL_OPTIONS_BESTLINE, 1);
        mView.SetID(EVIEW_PLAYER1, "player 1");
    }
    void TearDown() override {
        WRaceLine::s_instance = mSaved;
        TheGameFlowManager.CurrentGameFlowState = mState;
        DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);
        DALTest::ClearInt(DAL_OPTIONS_BESTLINE);
        normal_size = 0;
    }
    WRaceLine mLine;
    WRaceLine *mSaved = nullptr;
    View mView;
    GameFlowState mState{};
};

TEST_F(BestLineFrames, NothingIsDrawnInSplitScreenACinematicOrOutsideARace) {
    DALTest::SetInt(INT_EVENT_IS_SPLITSCREEN, 1);
    RenderBestLine(&mView);
    EXPECT_EQ(mLine.GetRaceLineStatus(), RACE_LINE_LOADED);
    DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);
    {
        FakeNIS nis;
        RenderBestLine(&mView);
        EXPECT_EQ(mLine.GetRaceLineStatus(), RACE_LINE_LOADED);
    }
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    RenderBestLine(&mView);
    EXPECT_EQ(mLine.GetRaceLineStatus(), RACE_LINE_LOADED);
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    View other;
    other.SetID(EVIEW_PLAYER1_RVM, "mirror");
    RenderBestLine(&other);
    EXPECT_EQ(mLine.GetRaceLineStatus(), RACE_LINE_LOADED);
    RenderBestLine(nullptr);
    DALTest::SetInt(DAL_OPTIONS_BESTLINE, 0); // the option off
    RenderBestLine(&mView);
    EXPECT_EQ(mLine.GetRaceLineStatus(), RACE_LINE_LOADED);
    DALTest::SetInt(DAL_OPTIONS_BESTLINE, 1);
    RenderBestLine(&mView);
    EXPECT_EQ(mLine.GetRaceLineStatus(), RACE_LINE_IN_USE);
    EXPECT_EQ(normal_size, 10);
}

// A line longer than the cache: only its first 2000 points are looked at
// (every point here lies next to the car, so the rest would index past it).
TEST_F(BestLineFrames, ALongerLineUsesTheCachesPoints) {
    mLine.m_racing_line_best.clear();
    mLine.m_height_best.clear();
    for (int i = 0; i < 2500; ++i) {
        const float a = static_cast<float>(i) * 0.01f;
        mLine.m_racing_line_best.push_back(bVector2(3.0f * std::cos(a), 3.0f * std::sin(a)));
        mLine.m_height_best.push_back(0.0f);
    }
    mLine.GenerateCornerLineRanges();
    mLine.SetRaceLineStatus(RACE_LINE_LOADED);
    ResetBestLine();
    RenderBestLine(&mView);
    EXPECT_EQ(normal_size, 2500);
    EXPECT_EQ(mLine.GetRaceLineStatus(), RACE_LINE_IN_USE);
    // No ground under the points here: none is cached, every one is retried.
    for (int i = 0; i < kBestLineNormals; ++i)
        ASSERT_FALSE(gbest_line_normal[i].Cached()) << i;
}

TEST_F(BestLineFrames, ResetForgetsTheCachedNormals) {
    ASSERT_NE(gbest_line_normal, nullptr);
    gbest_line_normal[3].SetCached();
    gbest_line_normal[3].SetNormal(bVector3(1, 0, 0));
    EXPECT_EQ(gbest_line_normal[3].PadAsINT(), 1);
    ResetBestLine();
    EXPECT_FALSE(gbest_line_normal[3].Cached());
    EXPECT_EQ(gbest_line_normal[3].Normal().z, 1.0f);
}

} // namespace
