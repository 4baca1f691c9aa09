// The render module: police counts and the render modifier, the clock of
// scrolling textures, the record of memory moves, polygon statistics and
// the 47 views.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPrintf.hpp"
#include "Render/DefragFixer.hpp"
#include "Render/Render.hpp"
#include "Render/View.hpp"
#include "Support/ArenaChunk.hpp"

namespace {

// Checks the render module's small pieces of shared state, for the most part by setting globals,
// making one call and reading the result. PreDisplay turns what the views counted into the figures
// of the last frame, and the scroll time picks its clock by the state of the game. The Defrag
// tests record moved memory ranges with Add and then ask Fix where a pointer has gone. Because
// views, timers and counters outlive a test, several tests put back what they changed or compare
// differences instead of totals.
TEST(RenderModule, PoliceCountsBecomeLastFramesAndSetTheModifier) {
    View *view = View::GetView(EVIEW_PLAYER1);
    // Each cherry takes 0.2 off the modifier, so three leave 0.4. Four would leave 0.2, but the
    // value stops at 0.25 and stays there for nine.
    struct Case {
        unsigned cherry;
        float modifier;
    } cases[] = {{0, 1.0f}, {1, 0.8f}, {3, 1.0f - 0.6f}, {4, 0.25f}, {9, 0.25f}};
    for (const Case &c : cases) {
        // PreDisplay empties the view's counters, so they are filled again for every case. The
        // call after the loop finds them empty and brings the modifier back to 1.
        view->NumCopsInView = 7;
        view->NumCopsTotal = 8;
        view->NumCopsCherry = c.cherry;
        Render::PreDisplay();
        EXPECT_EQ(Render::NumCopsActiveView, 7u);
        EXPECT_EQ(Render::NumCopsActiveTotal, 8u);
        EXPECT_EQ(Render::NumCopsActiveCherry, c.cherry);
        EXPECT_EQ(view->NumCopsInView + view->NumCopsTotal + view->NumCopsCherry, 0u);
        EXPECT_FLOAT_EQ(Render::RenderModifier, c.modifier) << c.cherry;
    }
    Render::PreDisplay();
    EXPECT_EQ(Render::NumCopsActiveCherry, 0u);
    EXPECT_FLOAT_EQ(Render::RenderModifier, 1.0f);
}

TEST(RenderModule, AViewWithoutAPlayerKeepsLastFramesCar) {
    Render::Ppos[0] = bVector3(1, 2, 3);
    Render::Pdir[0] = bVector3(0, 1, 0);
    int marker = 0;
    Render::Pcar[0] = &marker;
    Render::PreDisplay();
    EXPECT_FLOAT_EQ(Render::GetRenderCarPos(0)->z, 3.0f);
    EXPECT_FLOAT_EQ(Render::GetRenderCarDir(0)->y, 1.0f);
    EXPECT_EQ(Render::GetRenderCar(0), &marker);
    EXPECT_EQ(Render::GetRenderCar(2), nullptr);
    // The marker is a local variable, so its address must not stay in the global once the test
    // returns.
    Render::Pcar[0] = nullptr;
}

TEST(RenderModule, ScrollTimeIsTheWallClockInTheFrontEndElseTheWorldClock) {
    const GameFlowState state = TheGameFlowManager.CurrentGameFlowState;
    const Timer real = RealTimer, world = WorldTimer;
    // A second is 4000 ticks, so 8000 read as 2.0 and 2000 as 0.5. The two clocks differ so that
    // the result tells which one was used.
    RealTimer = Timer(8000);
    WorldTimer = Timer(2000);
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    EXPECT_FLOAT_EQ(Render::GetScrollTime(), 2.0f);
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    EXPECT_FLOAT_EQ(Render::GetScrollTime(), 0.5f);
    // Going back gives 2.0 again: the time is read from the clock in use and does not add up
    // across changes of state.
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    EXPECT_FLOAT_EQ(Render::GetScrollTime(), 2.0f);
    RealTimer = real;
    WorldTimer = world;
    TheGameFlowManager.CurrentGameFlowState = state;
}

// Only addresses are computed from the array and nothing is read through them. A real array keeps
// the offsets meaningful, and every test starts with an empty record.
class Defrag : public ::testing::Test {
protected:
    void SetUp() override { fixer.Init(); }
    char *At(uintptr_t offset) { return memory + offset; }
    DefragFixer fixer;
    alignas(16) static char memory[0x10000];
};
alignas(16) char Defrag::memory[0x10000];

TEST_F(Defrag, PointersInsideAMovedRangeMoveAtTheStartNotAtTheEnd) {
    ASSERT_TRUE(fixer.Add(At(0x1000), 0x100, -0x800));
    EXPECT_EQ(fixer.Fix(At(0x1000)), At(0x800)) << "exactly at a range's start";
    // The range covers 0x1000 up to but not including 0x1100. Its last byte moves down by 0x800,
    // from 0x10FF to 0x8FF, while the address right after it stays.
    EXPECT_EQ(fixer.Fix(At(0x10FF)), At(0x8FF));
    EXPECT_EQ(fixer.Fix(At(0x1100)), At(0x1100)) << "exactly at MemHigh";
    EXPECT_EQ(fixer.Fix(At(0xFFF)), At(0xFFF));
    void *null = nullptr;
    EXPECT_EQ(fixer.Fix(null), nullptr);
}

TEST_F(Defrag, SameOffsetMovesMergeEvenAcrossAGap) {
    ASSERT_TRUE(fixer.Add(At(0x1000), 0x100, 0x40));
    ASSERT_TRUE(fixer.Add(At(0x1200), 0x100, 0x40));
    EXPECT_EQ(fixer.NumRanges, 1);
    // The second range only pushes the end of the first out to 0x1300. Addresses between the two,
    // never added themselves, now move by 0x40 as well.
    EXPECT_EQ(fixer.RangeTable[0].End, reinterpret_cast<uintptr_t>(At(0x1300)));
    EXPECT_EQ(fixer.Fix(At(0x1150)), At(0x1190)) << "the gap belongs to the merged range";
    ASSERT_TRUE(fixer.Add(At(0x2000), 0x10, 0x80));
    EXPECT_EQ(fixer.NumRanges, 2);
    EXPECT_EQ(fixer.Fix(At(0x2008)), At(0x2088));
    // At a range's end, the next range in record order does not hold it.
    EXPECT_EQ(fixer.Fix(At(0x1300)), At(0x1300));
}

TEST_F(Defrag, AFullTableRefusesFurtherRanges) {
    // The ranges touch, so equal offsets would merge them into one. Alternating 1 and -1 forces a
    // new entry each time and fills the table.
    for (int i = 0; i < DefragFixer::kMaxRanges; ++i)
        ASSERT_TRUE(fixer.Add(At(i * 16), 16, (i % 2) ? 1 : -1)) << i;
    EXPECT_EQ(fixer.NumRanges, DefragFixer::kMaxRanges);
    const uintptr_t high = fixer.MemHigh;
    const std::string gPrinted = CaughtPrints([&] { EXPECT_FALSE(fixer.Add(At(0x8000), 16, 1000)); });
    EXPECT_NE(gPrinted.find("table is full"), std::string::npos) << gPrinted;
    EXPECT_EQ(fixer.NumRanges, DefragFixer::kMaxRanges);
    EXPECT_EQ(fixer.MemHigh, high) << "a refused move leaves the bounds";
    EXPECT_EQ(fixer.Fix(At(0x8000)), At(0x8000));
    // A move continuing the last range still merges.
    EXPECT_TRUE(fixer.Add(At(DefragFixer::kMaxRanges * 16), 16, 1));
}

TEST(RenderModule, PolygonCountsOfModelsWithASolid) {
    // Zeroed, aligned bytes stand in for a solid, so none has to be built or loaded; the polygon
    // count is the one field set.
    alignas(16) static unsigned char bytes[sizeof(eSolid)];
    std::memset(bytes, 0, sizeof(bytes));
    eSolid *solid = reinterpret_cast<eSolid *>(bytes);
    solid->NumPolys = 12;
    auto owned = std::make_unique<eModel>();
    auto bare = std::make_unique<eModel>();
    eModel &with = *owned, &without = *bare;
    with.Solid = solid;
    // The counters are global and keep adding up, so only the growth is compared: two calls with
    // 12 polygons make 24, and the model without a solid adds to neither counter.
    const int polys = PolyCounts[POLY_COUNT_MAIN_SCENERY], models = ModelCounts[POLY_COUNT_MAIN_SCENERY];
    AddPolyCount(POLY_COUNT_MAIN_SCENERY, &with);
    AddPolyCount(POLY_COUNT_MAIN_SCENERY, &without);
    AddPolyCount(POLY_COUNT_MAIN_SCENERY, &with);
    EXPECT_EQ(PolyCounts[POLY_COUNT_MAIN_SCENERY] - polys, 24);
    EXPECT_EQ(ModelCounts[POLY_COUNT_MAIN_SCENERY] - models, 2);
    with.Solid = nullptr;
}

TEST(RenderModule, FortySevenViewsKnowTheirIdsNamesAndNoMovers) {
    for (int id = 0; id < NUM_EVIEWS; ++id) {
        View *view = View::GetView(id);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetID(), id);
        EXPECT_STREQ(view->Name, View::sViewNames[id]);
        EXPECT_EQ(view->PlatInfo, eViewPlatInterface::GimmeMyViewPlatInfo(id));
    }
    EXPECT_STREQ(View::sViewNames[EVIEW_ENVMAP0D], "EVIEW_ENVMAP0D");
    // NUM_EVIEWS is one past the last valid id. Callers get null for it and must check before
    // using the view.
    EXPECT_EQ(View::GetView(NUM_EVIEWS), nullptr);
    EXPECT_EQ(View::GetView(EVIEW_NONE), nullptr);
    EXPECT_EQ(gPhotoMode.mBufferPtr, nullptr);
}

} // namespace
