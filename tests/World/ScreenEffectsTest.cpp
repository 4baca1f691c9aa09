// The per-view screen-effect store: adding, ageing by control, palettes,
// and the catch-up tick before a frame.
#include <gtest/gtest.h>

#include "Lumivex/eRenderStageQueueE.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/View.hpp"
#include "World/ScreenEffects.hpp"
#include "World/WorldRender.hpp"

namespace {

// Value-initialised, so every field other than the intensity and the colour starts at zero.
ScreenEffectDef Def(float intensity) {
    ScreenEffectDef d{};
    d.intensity = intensity;
    d.r = 10, d.g = 20, d.b = 30;
    return d;
}

TEST(ScreenEffects, AddingAndAgeingByControl) {
    ScreenEffectDB db;
    // This refused add leaves no count behind: after the second tint below, numType is 1, not 2.
    db.AddScreenEffect(SE_TINT, 0.005f, 1, 2, 3);
    EXPECT_EQ(db.SE_inf[SE_TINT].active, 0u) << "below 0.01 stays off";
    db.AddScreenEffect(SE_TINT, 0.5f, 1, 2, 3);
    db.AddScreenEffect(SE_GLARE, Def(1.0f), 1, SEC_BOOLEAN);
    db.AddScreenEffect(SE_MOTION_BLUR, Def(1.0f), 1, SEC_FUNCTION);
    EXPECT_EQ(db.SE_inf[SE_TINT].active, 1u);
    EXPECT_EQ(db.SE_data[SE_TINT].g, 2.0f);
    EXPECT_EQ(db.numType[SE_TINT], 1u);
    // One update ends the tint, added without naming a controller, and the SEC_FUNCTION blur. Both
    // still age once, so frameNum is 1 while active and numType drop to 0.
    db.Update(0.5f);
    EXPECT_FLOAT_EQ(db.SE_time, 0.5f);
    for (ScreenEffectType t : {SE_TINT, SE_MOTION_BLUR}) {
        EXPECT_EQ(db.SE_inf[t].active, 0u) << t;
        EXPECT_EQ(db.SE_inf[t].frameNum, 1u) << t;
        EXPECT_EQ(db.numType[t], 0u) << t;
    }
    db.Update(0.5f);
    EXPECT_EQ(db.SE_inf[SE_GLARE].active, 1u) << "a boolean effect stays";
    EXPECT_EQ(db.SE_inf[SE_GLARE].frameNum, 2u);
    EXPECT_EQ(db.SE_inf[SE_TINT].frameNum, 1u) << "inactive slots do not age";
    // Adding to an occupied slot replaces it, so an intensity of 0, under the 0.01 threshold,
    // switches off an effect that updates alone leave on.
    db.AddScreenEffect(SE_GLARE, Def(0.0f), 1, SEC_BOOLEAN);
    EXPECT_EQ(db.SE_inf[SE_GLARE].active, 0u) << "replaced by a weak one";
}

TEST(ScreenEffects, PalettesHoldNothing) {
    ScreenEffectDB db;
    for (int p = 0; p < EFX_NUMBER; ++p)
        db.AddPaletteEffect(static_cast<ScreenEffectPalette>(p));
    for (int t = 0; t < SE_NUM_TYPES; ++t)
        EXPECT_EQ(db.SE_inf[t].active, 0u);
    ScreenEffectPaletteDef def{};
    // The palette's arrays run in parallel: index 0 of each gives the type, definition and
    // controller of its one effect.
    def.NumEffects = 1;
    def.SE_type[0] = SE_VISUAL_SIG;
    def.SE_Def[0] = Def(0.7f);
    def.SE_Controller[0] = SEC_BOOLEAN;
    db.AddPaletteEffect(def);
    EXPECT_EQ(db.SE_inf[SE_VISUAL_SIG].active, 1u);
    EXPECT_EQ(db.SE_inf[SE_VISUAL_SIG].Controller, SEC_BOOLEAN);
}

TEST(ScreenEffects, TickCatchesUpOnlyAfterAMissedFrameWhileRacing) {
    View *view = View::GetView(EVIEW_PLAYER1);
    // The view, frame counter and game state are shared by the whole program, so their values are
    // kept and put back at the end.
    const int8_t wasActive = view->Active;
    ScreenEffectDB *wasStore = view->ScreenEffects;
    const int wasFrame = eFrameCounter;
    const GameFlowState wasState = TheGameFlowManager.CurrentGameFlowState;
    ScreenEffectDB db;
    view->ScreenEffects = &db;
    view->Active = 1;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    TickSFX();
    // Read after the first tick, so whatever that tick added, depending on earlier frames, does
    // not affect the checks below.
    const float start = db.SE_time;
    ++eFrameCounter;
    TickSFX();
    EXPECT_EQ(db.SE_time, start) << "consecutive frames";
    // A step of 2 means one frame went by without a tick, which adds a single 1/30 s.
    eFrameCounter += 2;
    TickSFX();
    EXPECT_FLOAT_EQ(db.SE_time, start + 1.0f / 30.0f) << "after a missed frame, once";
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    eFrameCounter += 5;
    TickSFX();
    EXPECT_FLOAT_EQ(db.SE_time, start + 1.0f / 30.0f) << "not outside racing";
    view->Active = 0;
    UpdateAllScreenEFX();
    EXPECT_FLOAT_EQ(db.SE_time, start + 1.0f / 30.0f) << "inactive views are not aged";
    // The view must not keep a pointer to the local db after the test returns. EXPECT failures do
    // not end the test, so this is still reached.
    view->ScreenEffects = wasStore;
    view->Active = wasActive;
    eFrameCounter = wasFrame;
    TheGameFlowManager.CurrentGameFlowState = wasState;
}

TEST(ScreenEffects, AccumulationFlushRequest) {
    // The request outlives a single test, so it is cleared first to give a known start.
    AccumulationBufferFlushed();
    EXPECT_EQ(QueryFlushAccumulationBuffer(), 0);
    FlushAccumulationBuffer();
    EXPECT_EQ(QueryFlushAccumulationBuffer(), 1);
    AccumulationBufferFlushed();
    EXPECT_EQ(QueryFlushAccumulationBuffer(), 0);
}

} // namespace
