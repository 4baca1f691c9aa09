// List boxes and code list boxes: selection moves, scrolling, cells and
// their strings, refused moves and their reports.
#include "FEngTestSupport.hpp"

#include "FEng/FECodeListBox.hpp"
#include "FEng/FEListBox.hpp"

#include <bit>

namespace {

// These tests drive the two list box classes through scrolling, reshaping, filling and copying.
// FEListBox holds its cells itself and scrolls a location toward a target over repeated updates,
// while FECodeListBox shows a small window of real cells over a larger virtual grid. The host
// fixture records cell requests and game messages, so a refused move can be told from an accepted
// one. Lists are sized before they are scrolled or filled, and the pool allocation count is
// compared around the tests that own strings.
class FEListBoxTest : public FEngTest {
protected:
    TestHost host;

    FEListBox *Columns(std::initializer_list<float> sizes, float view) {
        auto *list = MakeObject<FEListBox>(sizeof(FEObjData));
        EXPECT_TRUE(list->SetNumColumns(static_cast<uint32_t>(sizes.size())));
        EXPECT_TRUE(list->SetNumRows(1));
        uint32_t i = 0;
        for (float s : sizes)
            list->mpstColumnData[i++].fValue = s;
        // The widths were written straight into the column data, so the running offsets must be
        // rebuilt before a scroll uses them.
        list->RecalculateCummulative();
        list->mstViewDimensions = {view, 10.0f};
        return list;
    }
    static void RunScroll(FEListBox *list) {
        // The cap ends the loop even if a scroll never settles; the location check that follows
        // then fails instead of the test hanging.
        for (int i = 0; i < 1000 && (list->mulFlags & FEListBox::LBF_Scrolling); ++i)
            list->Update(1.0f);
    }
    // Reading also empties the host's record, so a call returns just the messages since the
    // previous one.
    std::vector<unsigned int> Reports() {
        std::vector<unsigned int> v = host.GameIds();
        host.Game.clear();
        return v;
    }
};

TEST_F(FEListBoxTest, NewListDefaults) {
    FEListBox list;
    EXPECT_EQ(list.mulFlags, FEListBox::LBF_Clamp);
    // Compared as bits to pin the exact float, about -1/720: the sign makes the selection fade out
    // first.
    EXPECT_EQ(std::bit_cast<uint32_t>(list.mfAlphaDelta), 0xBAB60B61u);
    EXPECT_EQ(list.mstSelectionSpeed.h, 1.0f);
    EXPECT_EQ(list.GetPCellData(0, 0), nullptr);
    FECodeListBox code;
    EXPECT_EQ(code.mulFlags, FECodeListBox::CLBF_Bounded);
    EXPECT_EQ(static_cast<uint32_t>(code.mstSelectionColor), 0xFFFFFFFFu);
    EXPECT_EQ(code.mpSelectionCallback, &FECodeListBox::DefaultSelectCallback);
    FEListBoxCell cell;
    FEListBox::InitializeCell(cell);
    EXPECT_EQ(cell.ulColor, 0xFFFFFFFFu);
    EXPECT_EQ(cell.u.r.right, 1.0f);
    EXPECT_EQ(cell.stScale.v, 1.0f);
}

TEST_F(FEListBoxTest, ClampedMovesStopAtTheEnds) {
    FEListBox *list = Columns({100, 100, 100}, 100);
    // Starting off the column edge gives the refused move something to do: the column stays 0, but
    // the view still has to scroll from 50 back to 0.
    list->mstCurrentLocation.h = 50.0f;
    list->ScrollSelection(-1, 0);
    EXPECT_EQ(list->mulCurrentColumn, 0u);
    EXPECT_EQ(list->mstTargetLocation.h, 0.0f);
    EXPECT_NE(list->mulFlags & FEListBox::LBF_Scrolling, 0u);
    RunScroll(list);
    EXPECT_EQ(list->mstCurrentLocation.h, 0.0f);
    list->ScrollSelection(5, 0);
    EXPECT_EQ(list->mulCurrentColumn, 2u);
    // Five steps are cut to the last column, whose offset is the two widths before it: 100 + 100.
    EXPECT_EQ(list->mstTargetLocation.h, 200.0f);
    // One horizontal move per scroll; a vertical one may join it.
    list->ScrollSelection(-1, 0);
    // The scroll to 200 is still running, so this move is dropped, not queued.
    EXPECT_EQ(list->mulCurrentColumn, 2u);
    RunScroll(list);
    EXPECT_EQ(list->mstCurrentLocation.h, 200.0f);
    delete list;
    // Remaining columns narrower than the view: the last page stays full.
    FEListBox *wide = Columns({100, 100, 100, 100}, 250);
    wide->ScrollSelection(3, 0);
    EXPECT_EQ(wide->mulCurrentColumn, 3u);
    // Column 3 starts at 300, but the widths total 400 and the view takes 250, so the offset stops
    // at 400 - 250 = 150.
    EXPECT_EQ(wide->mstTargetLocation.h, 150.0f);
    delete wide;
}

TEST_F(FEListBoxTest, WrappingMovesRunPastTheEnds) {
    FEListBox *list = Columns({10, 20, 30}, 10);
    list->SetAutoWrap(true);
    EXPECT_EQ(list->mulFlags & FEListBox::LBF_Clamp, 0u);
    // The widths total 60, and offset 60 shows the same place as 0. Jumping there first lets the
    // view run backwards to column 2 at 10 + 20 = 30 without crossing the whole list.
    list->ScrollSelection(-1, 0);
    EXPECT_EQ(list->mulCurrentColumn, 2u);
    EXPECT_EQ(list->mstCurrentLocation.h, 60.0f); // past the end, running back
    EXPECT_EQ(list->mstTargetLocation.h, 30.0f);
    EXPECT_NE(list->mulFlags & FEListBox::LBF_WrapH, 0u);
    EXPECT_EQ(list->mstDirection.h, -1.0f);
    RunScroll(list);
    EXPECT_EQ(list->mstCurrentLocation.h, 30.0f);
    // Forward past the last column: on to the first, then back to 0.
    list->ScrollSelection(1, 0);
    EXPECT_EQ(list->mulCurrentColumn, 0u);
    // The target is the total width, not 0, so the motion keeps its direction; once it arrives,
    // the location is reduced to 0 and the wrap flag cleared.
    EXPECT_EQ(list->mstTargetLocation.h, 60.0f);
    RunScroll(list);
    EXPECT_EQ(list->mstCurrentLocation.h, 0.0f);
    EXPECT_EQ(list->mulFlags & FEListBox::LBF_WrapH, 0u);
    // A move of more than a whole turn adds the turns.
    list->ScrollSelection(4, 0);
    EXPECT_EQ(list->mulCurrentColumn, 1u);
    // Four steps over three columns are one turn and one column: 60 + 10 = 70.
    EXPECT_EQ(list->mstTargetLocation.h, 70.0f);
    delete list;
}

TEST_F(FEListBoxTest, SelectionBlinks) {
    FEListBox list;
    list.Update(360.0f);
    EXPECT_FLOAT_EQ(list.mfCurrentAlpha, 0.5f);
    // Alpha would reach 0.5 - 1 = -0.5; it is held at 0 and the delta changes sign, so the next
    // 360 units bring it back up to 0.5.
    list.Update(720.0f);
    EXPECT_EQ(list.mfCurrentAlpha, 0.0f);
    EXPECT_GT(list.mfAlphaDelta, 0.0f);
    list.Update(360.0f);
    EXPECT_FLOAT_EQ(list.mfCurrentAlpha, 0.5f);
}

TEST_F(FEListBoxTest, CellsSurviveReshapingAndReleaseTheirTexts) {
    // Baseline for the leak check at the end; the inner block makes sure the list is gone before
    // the counts are compared.
    int before = FEngPoolAllocations();
    {
        auto *list = new FEListBox();
        ASSERT_TRUE(list->SetNumColumns(2));
        ASSERT_TRUE(list->SetNumRows(2));
        EXPECT_NE(list->mulFlags & FEListBox::LBF_DataAllocated, 0u);
        const short hello[] = {'H', 'e', 'y', 0};
        // SetCellString writes to the current cell, so the position is set first.
        list->mulCurrentColumn = 1;
        list->mulCurrentRow = 1;
        list->SetCellString(hello);
        list->GetPCellData(0, 1)->ulColor = 0x11223344u;
        ASSERT_TRUE(list->SetNumColumns(3));
        FEListBoxCell *kept = list->GetPCellData(1, 1);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->ulType, static_cast<uint32_t>(FELBCT_Text));
        EXPECT_EQ(kept->u.string.psString[2], 'y');
        EXPECT_EQ(list->GetPCellData(0, 1)->ulColor, 0x11223344u);
        // Cells of an added column start from the same defaults that InitializeCell gives.
        EXPECT_EQ(list->GetPCellData(2, 1)->ulColor, 0xFFFFFFFFu);
        FEListBox *copy = static_cast<FEListBox *>(list->Clone(false));
        // The clone has its own text, so deleting it leaves the original's string intact.
        EXPECT_NE(copy->GetPCellData(1, 1)->u.string.psString, kept->u.string.psString);
        EXPECT_EQ(copy->GetPCellData(1, 1)->u.string.psString[0], 'H');
        delete copy;
        ASSERT_TRUE(list->SetNumRows(1)); // the text cell falls away
        EXPECT_EQ(list->GetPCellData(1, 1), nullptr);
        // Changing a text cell's type frees its text.
        list->mulCurrentRow = 0;
        list->SetCellString(hello);
        list->SetCellType(FELBCT_Image);
        // The cell's data is a union: after the switch from text to image the rectangle must hold
        // its defaults, not the remains of a string pointer.
        EXPECT_EQ(list->GetPCellData(1, 0)->u.r.right, 1.0f);
        // Puts a text back so that dropping all columns below has one to release.
        list->SetCellString(hello);
        // Both requests exceed a limit, and a refusal leaves the list as it was: three columns
        // remain.
        EXPECT_FALSE(list->SetNumColumns(FEListBox::MAX_ENTRIES + 1));
        EXPECT_FALSE(list->SetNumRows(FEListBox::MAX_CELLS));
        EXPECT_EQ(list->mulNumColumns, 3u);
        // Zero columns is a valid size, not an error, and leaves no cell array.
        ASSERT_TRUE(list->SetNumColumns(0));
        EXPECT_EQ(list->mpstCells, nullptr);
        list->Terminate();
        EXPECT_EQ(list->mulFlags & FEListBox::LBF_DataAllocated, 0u);
        EXPECT_EQ(list->mulNumRows, 0u);
        delete list;
    }
    EXPECT_EQ(FEngPoolAllocations(), before);
}

TEST_F(FEListBoxTest, FillCounterWalksRowMajor) {
    FEListBox list;
    ASSERT_TRUE(list.SetNumColumns(2));
    ASSERT_TRUE(list.SetNumRows(2));
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    for (int i = 0; i < 5; ++i) {
        seen.push_back({list.mulCurrentColumn, list.mulCurrentRow});
        list.IncrementCellByColumn();
    }
    // The column advances first and carries into the row; after the last cell (1, 1) the counter
    // returns to (0, 0).
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}}));
}

TEST_F(FEListBoxTest, PageModeRefusesPastTheLastFullPage) {
    FECodeListBox list(&host);
    ASSERT_TRUE(list.Initialize(1, 4));
    list.SetTotalNumRows(10);
    list.mulFlags |= FECodeListBox::CLBF_PageMode;
    const unsigned int atMax = FEHashUpper("CLB AT MAX"), atMin = FEHashUpper("CLB AT MIN");
    for (int i = 0; i < 5; ++i)
        list.ScrollSelection(0, 1);
    EXPECT_EQ(list.mulCurrentVirtualRow, 5u);
    EXPECT_TRUE(Reports().empty());
    list.ScrollSelection(0, 1); // would put row 6 first
    EXPECT_EQ(list.mulCurrentVirtualRow, 5u);
    ASSERT_EQ(host.Game.size(), 1u);
    EXPECT_EQ(host.Game[0], (HostMessage{atMax, &list, 255, nullptr}));
    // Drops the message just checked so that the next comparison starts from an empty record.
    Reports();
    for (int i = 0; i < 5; ++i)
        list.ScrollSelection(0, -1);
    EXPECT_EQ(list.mulCurrentVirtualRow, 0u);
    EXPECT_EQ(list.mulTargetRow, 0u);
    list.ScrollSelection(0, -1);
    EXPECT_EQ(Reports(), (std::vector<unsigned int>{atMin}));
    // A list that shows all it has refuses every move with both reports.
    list.SetTotalNumRows(4);
    list.ScrollSelection(0, 1);
    EXPECT_EQ(Reports(), (std::vector<unsigned int>{atMin, atMax}));
    EXPECT_EQ(FEHashUpper(FECodeListBoxAtMax), atMax);
}

TEST_F(FEListBoxTest, BoundedSelectionMovesAndTheViewFollows) {
    FECodeListBox list(&host);
    ASSERT_TRUE(list.Initialize(1, 3));
    list.SetTotalNumRows(10);
    ASSERT_TRUE(list.AllocateStrings(3, 8));
    // The three real cells take all three pool strings and hold a, b and c, so the later checks
    // can tell which string moved where.
    for (uint32_t r = 0; r < 3; ++r) {
        FEListBoxCell *c = list.GetCell(0, r);
        c->ulType = FELBCT_Text;
        c->u.string.psString = list.AllocateString();
        c->u.string.psString[0] = static_cast<short>('a' + r);
        c->u.string.psString[1] = 0;
    }
    short *top = list.GetCell(0, 0)->u.string.psString;
    list.ScrollSelection(0, 1);
    list.ScrollSelection(0, 1);
    EXPECT_EQ(list.mulTargetRow, 2u);
    EXPECT_EQ(list.mulCurrentVirtualRow, 0u);
    EXPECT_TRUE(host.Cells.empty());
    list.ScrollSelection(0, 1); // the selection leaves the view: it moves one row
    EXPECT_EQ(list.mulTargetRow, 3u);
    EXPECT_EQ(list.mulCurrentVirtualRow, 1u);
    // The host packs a request as column in the high 16 bits and virtual row in the low ones. One
    // row came into view, so one cell is asked for.
    EXPECT_EQ(host.Cells, (std::vector<unsigned int>{0u << 16 | 3u}));
    // The top cell fell off with its string and became the exposed bottom one.
    EXPECT_EQ(list.GetCell(0, 2)->u.string.psString, top);
    EXPECT_EQ(list.GetCell(0, 0)->u.string.psString[0], 'b');
    // The real row is the virtual row less the first visible one: 3 - 1 = 2.
    EXPECT_EQ(list.GetRealRow(3), 2);
    EXPECT_EQ(list.GetRealRow(1), 0);
    host.Cells.clear();
    list.ScrollSelection(0, -1);
    list.ScrollSelection(0, -1);
    // The selection went from row 3 to row 1, which is still the top visible row, so the view has
    // not moved.
    EXPECT_EQ(list.mulCurrentVirtualRow, 1u);
    list.ScrollSelection(0, -1); // from the top visible row: the view moves up
    EXPECT_EQ(list.mulCurrentVirtualRow, 0u);
    EXPECT_EQ(host.Cells, (std::vector<unsigned int>{0u << 16 | 0u}));
    // Scrolling up rotates the other way: the bottom cell's string, which was the top one before,
    // returns to the top.
    EXPECT_EQ(list.GetCell(0, 0)->u.string.psString, top);
    // Past the first row: refused and reported.
    list.ScrollSelection(0, -1);
    EXPECT_EQ(Reports(), (std::vector<unsigned int>{FEHashUpper("CLB AT MIN")}));
}

TEST_F(FEListBoxTest, WrapAndEmptyLists) {
    FECodeListBox list(&host);
    // Replaces the default flags, so bounded mode is off before the totals are set.
    list.mulFlags = FECodeListBox::CLBF_Wrap;
    ASSERT_TRUE(list.Initialize(2, 2));
    list.SetTotalNumColumns(5);
    // In wrap mode the selection sits mid-view: the view starts half a view before it.
    EXPECT_EQ(list.mulCurrentVirtualColumn, 4u);
    EXPECT_EQ(list.CalculateCurrentFromTarget(0, 5, 2), 4u);
    list.ScrollSelection(-1, 0);
    EXPECT_EQ(list.mulCurrentVirtualColumn, 3u);
    EXPECT_EQ(list.mulTargetColumn, 4u);
    // The view starts at virtual column 3, so 3 and 4 fall on real columns 0 and 1; 8 reduces to 3
    // and gives the same answer.
    EXPECT_EQ(list.GetRealColumn(3), 0);
    EXPECT_EQ(list.GetRealColumn(4), 1);
    EXPECT_EQ(list.GetRealColumn(8), 0); // reduced modulo the total
    EXPECT_EQ(list.GetRealColumn(0), 0);
    // An empty list keeps position 0 and says why it does not move.
    FECodeListBox empty(&host);
    empty.mulFlags = 0;
    ASSERT_TRUE(empty.Initialize(1, 3));
    empty.SetTotalNumRows(0);
    empty.ScrollSelection(0, 1);
    empty.ScrollSelection(0, -1);
    // Wrap mode has no end to stop at, but with no rows there is nothing to wrap onto, so the move
    // is refused here too.
    empty.mulFlags = FECodeListBox::CLBF_Wrap;
    empty.ScrollSelection(0, 1);
    EXPECT_EQ(empty.mulCurrentVirtualRow, 0u);
    EXPECT_EQ(empty.mulTargetRow, 0u);
    EXPECT_EQ(Reports(), (std::vector<unsigned int>{FEHashUpper("CLB AT MAX"), FEHashUpper("CLB AT MIN"),
                                                    FEHashUpper("CLB AT MAX")}));
    // -1 stands for no real row.
    EXPECT_EQ(empty.GetRealRow(0), -1);
    FECodeListBox none(nullptr);
    none.Initialize(0, 0);
    none.SetTotalNumRows(5);
    none.ScrollSelection(0, 1); // nothing visible: no division, nobody to tell
    EXPECT_EQ(none.GetRealRow(2), -1);
    none.FillAllCells();
}

TEST_F(FEListBoxTest, FillingCellsThroughTheCallbackOrTheRenderer) {
    struct Seen {
        // Declared ahead of the list, which keeps a plain pointer to it, so it outlives that
        // pointer's use.
        std::vector<std::pair<unsigned, unsigned>> Cells;
    } seen;
    FECodeListBox list(nullptr);
    ASSERT_TRUE(list.Initialize(3, 2));
    list.SetTotalNumColumns(2);
    list.SetTotalNumRows(5);
    list.FillAllCells(); // no filler: nothing asked
    list.mpvCallbackData = &seen;
    // The lambda captures nothing, so it converts to a plain function pointer; its state arrives
    // through the data pointer.
    list.mpSetCellCallback = [](void *data, FECodeListBox *, unsigned column, unsigned row) {
        static_cast<Seen *>(data)->Cells.push_back({column, row});
    };
    list.FillAllCells();
    // There are three real columns but two virtual ones, so the third is not asked for: 2 columns
    // by 2 rows, row by row.
    EXPECT_EQ(seen.Cells, (std::vector<std::pair<unsigned, unsigned>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    // Without a callback the request goes to the renderer, which here is the host.
    list.mpSetCellCallback = nullptr;
    list.mpobRenderer = &host;
    list.FillAllCells();
    EXPECT_EQ(host.Cells.size(), 4u);
    // Cell fields set over a rectangle of virtual cells.
    list.SetCellColor(0, 1, FEColor(0x80FF0000u), 2, 1);
    EXPECT_EQ(list.GetCell(0, 1)->ulColor, 0x80FF0000u);
    EXPECT_EQ(list.GetCell(1, 1)->ulColor, 0x80FF0000u);
    EXPECT_EQ(list.GetCell(0, 0)->ulColor, 0xFFFFFFFFu);
    list.SetCellJustification(1, 0, 3, 1, 2);
    EXPECT_EQ(list.GetCell(1, 0)->ulJustification, 3u);
    EXPECT_EQ(list.GetCell(1, 1)->ulJustification, 3u);
    // The 9 by 9 rectangle is cut to the virtual cells in view, so real column 2 keeps its default
    // scale.
    list.SetCellScale(0, 0, FEPoint{2, 2}, 9, 9);
    EXPECT_EQ(list.GetCell(2, 1)->stScale.h, 1.0f); // a column no virtual cell shows
    EXPECT_EQ(list.GetCell(1, 1)->stScale.h, 2.0f);
}

TEST_F(FEListBoxTest, StringPoolsAndCopies) {
    int before = FEngPoolAllocations();
    {
        FECodeListBox list(&host);
        ASSERT_TRUE(list.Initialize(2, 1));
        ASSERT_TRUE(list.AllocateStrings(2, 4));
        short *a = list.AllocateString();
        short *b = list.AllocateString();
        // An exhausted pool answers null instead of growing.
        EXPECT_EQ(list.AllocateString(), nullptr);
        list.DeallocateString(b);
        EXPECT_EQ(list.AllocateString(), b);
        short foreign[4] = {};
        list.DeallocateString(foreign);
        const short text[] = {'a', 'b', 'c', 0};
        std::memcpy(a, text, sizeof text);
        FEListBoxCell *cell = list.GetCell(0, 0);
        cell->ulType = FELBCT_Text;
        cell->u.string.psString = a;
        list.GetCell(1, 0)->ulColor = 0x12345678u;
        // A smaller pool: the text moves, cut to fit.
        ASSERT_TRUE(list.AllocateStrings(1, 3));
        EXPECT_NE(cell->u.string.psString, a);
        EXPECT_EQ(cell->u.string.psString[0], 'a');
        EXPECT_EQ(cell->u.string.psString[2], 0);
        EXPECT_FALSE(list.AllocateStrings(2, FECodeListBox::MAX_STRING_CHARS));
        EXPECT_FALSE(list.Initialize(FECodeListBox::MAX_CELLS, 2));
        list.mfCurrentAlpha = 0.5f;
        list.mulFlags |= FECodeListBox::CLBF_PageMode;
        auto *copy = static_cast<FECodeListBox *>(list.Clone(false));
        // The clone starts at full alpha, not at the original's current 0.5.
        EXPECT_EQ(copy->mfCurrentAlpha, 1.0f);
        EXPECT_EQ(copy->mulFlags & 0xEu, list.mulFlags & 0xEu);
        EXPECT_EQ(copy->mulNumStrings, 1u);
        EXPECT_EQ(copy->GetCell(1, 0)->ulColor, 0x12345678u);
        EXPECT_NE(copy->GetCell(0, 0)->u.string.psString, cell->u.string.psString);
        EXPECT_EQ(copy->GetCell(0, 0)->u.string.psString[1], 'b');
        delete copy;
        // No time passes, so alpha stays 0.5 and the colour gets 0.5 * 255 = 127.5, cut to 127.
        list.Update(0.0f);
        EXPECT_EQ(list.mstSelectionColor.a, 127);
        ASSERT_TRUE(list.Initialize(1, 1)); // the text cell stays; the other goes
        EXPECT_EQ(list.GetCell(0, 0)->ulType, static_cast<uint32_t>(FELBCT_Text));
    }
    EXPECT_EQ(FEngPoolAllocations(), before);
}

} // namespace
