/*
 * Shows a window of cells onto a larger virtual table of rows and columns. Slot 0 of the cell
 * array stands for the current virtual row and column, and scrolling rotates the array and refills
 * the exposed line through a callback or the renderer. Text cells point into one string pool owned
 * by the list, handed out through a stack of free strings. Initialize sets the totals to the
 * visible size, so larger totals have to be set after it. Changing totals only moves the window
 * start; FillAllCells is what fetches the contents.
 */
#include "FEng/FECodeListBox.hpp"

#include "FEng/FEGameInterface.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMemory.hpp"

#include <cstring>

FECodeListBoxSelectCB FECodeListBox::mpDefaultCallback = &FECodeListBox::DefaultSelectCallback;

namespace {

uint32_t Mod(int64_t v, uint32_t total) {
    // The remainder takes the sign of v, so -1 with a total of 5 gives -1 and then 4. The total
    // must not be 0.
    int64_t m = v % total;
    return static_cast<uint32_t>(m < 0 ? m + total : m);
}

} // namespace

// The renderer, callbacks and callback data are shared with the source, while CopyProperties gives
// the copy its own cells and strings.
FECodeListBox::FECodeListBox(const FECodeListBox &src, bool bReference)
    : FEObject(src, bReference), mpobRenderer(src.mpobRenderer), mulNumTotalColumns(src.mulNumTotalColumns),
      mulNumTotalRows(src.mulNumTotalRows), mstViewDimensions(src.mstViewDimensions),
      mpSelectionCallback(src.mpSelectionCallback), mpSetCellCallback(src.mpSetCellCallback),
      mpvCallbackData(src.mpvCallbackData) {
    CopyProperties(src);
}

FECodeListBox::~FECodeListBox() {
    // Strings need no release cell by cell, because their text lies inside mpsStrings.
    bFree(mpstCells);
    bFree(mppsStringData);
    bFree(mpsStrings);
}

void FECodeListBox::CopyProperties(const FECodeListBox &src) {
    // Bits 1 to 3 come from the source; the other flags of this list are kept.
    mulFlags = (mulFlags & ~0xEu) | (src.mulFlags & 0xEu);
    mstViewDimensions = src.mstViewDimensions;
    if (src.mulFlags & CLBF_CellsAllocated)
        Initialize(src.mulNumVisibleColumns, src.mulNumVisibleRows);
    // The totals follow Initialize, which would otherwise overwrite them with the visible counts.
    SetTotalNumColumns(src.mulNumTotalColumns);
    SetTotalNumRows(src.mulNumTotalRows);
    // The pool has to exist before the cell loop below, which draws a string from it for each text
    // cell.
    AllocateStrings(src.mulNumStrings, src.mulStringSize);
    if (!mpstCells || !src.mpstCells)
        return;
    for (uint32_t i = 0; i < mulNumVisibleColumns * mulNumVisibleRows; ++i) {
        FEListBoxCell &to = mpstCells[i];
        const FEListBoxCell &from = src.mpstCells[i];
        to.ulColor = from.ulColor;
        to.stScale = from.stScale;
        to.stResource = from.stResource;
        to.ulType = from.ulType;
        to.ulJustification = from.ulJustification;
        if (from.ulType == FELBCT_Text) {
            // Text is copied rather than shared, since each list frees its own pool. When the pool
            // has run out the cell gets a null string but keeps its label hash.
            short *text = AllocateString();
            if (text && from.u.string.psString) {
                uint32_t n = FEWideStrLen(from.u.string.psString);
                // Longer text is cut to leave room for the terminator: with a string size of 32,
                // at most 31 characters are copied.
                n = n < mulStringSize ? n : mulStringSize - 1;
                std::memcpy(text, from.u.string.psString, n * 2u);
                text[n] = 0;
            }
            to.u.string.psString = text;
            to.u.string.ulLabelHash = from.u.string.ulLabelHash;
        } else {
            // Cells of other types hold no pool string, so their part of the union is copied as it
            // is.
            to.u.r = from.u.r;
        }
    }
}

bool FECodeListBox::Initialize(uint32_t columns, uint32_t rows) {
    // The product is taken in 64 bits, because 65536 by 65536 would wrap to 0 in 32 bits and pass
    // the test.
    if (static_cast<uint64_t>(columns) * rows > MAX_CELLS)
        return false;
    // Text cells that fall away give their strings back to the pool.
    auto release = [](FEListBoxCell &cell, void *list) {
        if (cell.ulType == FELBCT_Text)
            static_cast<FECodeListBox *>(list)->DeallocateString(cell.u.string.psString);
    };
    // The old visible counts are still needed here to find the existing cells, so the members
    // change only after the reshape succeeds.
    if (!FEReshapeCells(mpstCells, mulNumVisibleColumns, mulNumVisibleRows, columns, rows, release, this))
        return false;
    mulNumVisibleColumns = columns;
    mulNumVisibleRows = rows;
    SetTotalNumColumns(columns);
    SetTotalNumRows(rows);
    mulFlags |= CLBF_CellsAllocated;
    return true;
}

// Replaces the pool with count strings of size characters each, terminator included, and moves the
// text of existing cells across. The new blocks are complete before any member changes, so a
// failure leaves the old pool in use. A count or size of 0 drops the pool and leaves text cells
// with null strings.
bool FECodeListBox::AllocateStrings(uint32_t count, uint32_t size) {
    if (static_cast<uint64_t>(count) * size > MAX_STRING_CHARS)
        return false;
    short **stack = nullptr;
    short *pool = nullptr;
    if (count && size) {
        stack = static_cast<short **>(FEngMalloc(count * static_cast<uint32_t>(sizeof(short *))));
        pool = static_cast<short *>(FEngMalloc(count * size * 2u));
        if (!stack || !pool) {
            bFree(stack);
            bFree(pool);
            return false;
        }
        std::memset(pool, 0, count * size * 2u);
        // With a size of 32, string 0 starts at character 0, string 1 at 32 and string 2 at 64.
        for (uint32_t i = 0; i < count; ++i)
            stack[i] = pool + i * size;
    }
    short **oldStack = mppsStringData;
    short *oldPool = mpsStrings;
    mppsStringData = stack;
    mpsStrings = pool;
    mulNumStrings = stack ? count : 0;
    mulStringSize = stack ? size : 0;
    // The whole new stack counts as free, so the AllocateString calls below hand out strings from
    // its start.
    mulCurrentString = 0;
    // Text cells move to strings of the new pool.
    for (uint32_t i = 0; mpstCells && i < mulNumVisibleColumns * mulNumVisibleRows; ++i) {
        FEListBoxCell &cell = mpstCells[i];
        if (cell.ulType != FELBCT_Text)
            continue;
        short *old = cell.u.string.psString;
        short *text = AllocateString();
        if (text && old) {
            uint32_t n = 0;
            // Stops one short of the new size so that the terminator fits; text from a pool of
            // longer strings is cut here.
            while (n + 1 < mulStringSize && old[n])
                n += 1;
            std::memcpy(text, old, n * 2u);
            text[n] = 0;
        }
        cell.u.string.psString = text;
    }
    // The old pool can go only now, as the loop above was still reading text from it.
    bFree(oldStack);
    bFree(oldPool);
    return true;
}

// Entries of mppsStringData below mulCurrentString are handed out and those from it onward are
// free. Taking a string advances the index; an exhausted or absent pool gives null.
short *FECodeListBox::AllocateString() {
    if (mulCurrentString >= mulNumStrings)
        return nullptr;
    short *text = mppsStringData[mulCurrentString++];
    text[0] = 0;
    return text;
}

void FECodeListBox::DeallocateString(short *text) {
    if (!text || !mpsStrings || mulCurrentString == 0)
        return;
    // A pointer outside the pool is ignored, so it can never enter the stack and be handed out
    // later.
    if (text < mpsStrings || text >= mpsStrings + mulNumStrings * mulStringSize)
        return;
    // The string goes into the last used slot, whichever string was there before. With three
    // handed out, a returned string lands in slot 2 and is the next one given out.
    mppsStringData[--mulCurrentString] = text;
}

// Derives the first visible index from the target, which is clamped to the last entry. In wrap
// mode the target sits in the middle of the window: with a total of 10, 5 visible and target 1,
// the start is 1 - 2 = -1, which becomes 9, and the window runs 9, 0, 1, 2, 3. Otherwise the
// window starts at the target.
uint32_t FECodeListBox::CalculateCurrentFromTarget(uint32_t target, uint32_t total, uint32_t visible) const {
    if (total == 0)
        return 0;
    uint32_t t = target < total ? target : total - 1;
    if (mulFlags & CLBF_Wrap)
        return Mod(static_cast<int64_t>(t) - visible / 2, total);
    return t;
}

void FECodeListBox::SetTotalNumColumns(uint32_t n) {
    mulNumTotalColumns = n;
    mulCurrentVirtualColumn = CalculateCurrentFromTarget(mulTargetColumn, n, mulNumVisibleColumns);
}

void FECodeListBox::SetTotalNumRows(uint32_t n) {
    mulNumTotalRows = n;
    mulCurrentVirtualRow = CalculateCurrentFromTarget(mulTargetRow, n, mulNumVisibleRows);
}

namespace {
// Turns a virtual index into a slot by its distance ahead of the window start, going round the end
// of the table. With a total of 10, 5 visible and current 8, index 1 gives 1 - 8 + 10 = 3. The
// result is -1 only when nothing exists or nothing is visible.
int RealIndex(uint32_t virtualIndex, uint32_t current, uint32_t total, uint32_t visible) {
    if (total == 0 || visible == 0)
        return -1;
    uint32_t v = virtualIndex >= total ? virtualIndex % total : virtualIndex;
    int64_t d = static_cast<int64_t>(v) - current;
    if (d < 0)
        d += total;
    return static_cast<int>(d % visible);
}
} // namespace

int FECodeListBox::GetRealColumn(uint32_t virtualColumn) const {
    return RealIndex(virtualColumn, mulCurrentVirtualColumn, mulNumTotalColumns, mulNumVisibleColumns);
}

int FECodeListBox::GetRealRow(uint32_t virtualRow) const {
    return RealIndex(virtualRow, mulCurrentVirtualRow, mulNumTotalRows, mulNumVisibleRows);
}

FEListBoxCell *FECodeListBox::GetCell(uint32_t column, uint32_t row) const {
    if (!mpstCells || column >= mulNumVisibleColumns || row >= mulNumVisibleRows)
        return nullptr;
    // Cells are stored row by row: with 4 visible columns, column 1 of row 2 is cell 9.
    return &mpstCells[row * mulNumVisibleColumns + column];
}

// The callback takes precedence over the renderer, and both receive virtual indices, not slots.
// With neither set the cell keeps its contents.
void FECodeListBox::FillCell(uint32_t column, uint32_t row) {
    if (mpSetCellCallback)
        mpSetCellCallback(mpvCallbackData, this, column, row);
    else if (mpobRenderer)
        mpobRenderer->SetCellData(this, column, row);
}

void FECodeListBox::FillAllCells() {
    uint32_t tc = mulNumTotalColumns, tr = mulNumTotalRows;
    uint32_t vc = mulNumVisibleColumns, vr = mulNumVisibleRows;
    if (!tc || !tr || !vc || !vr)
        return;
    // Taking the smaller count requests each virtual row once when the table is shorter than the
    // window: 3 rows in a window of 5 fill 3 rows.
    uint32_t rows = tr < vr ? tr : vr;
    uint32_t columns = tc < vc ? tc : vc;
    uint32_t row = mulCurrentVirtualRow % tr;
    for (uint32_t r = 0; r < rows; ++r, row = (row + 1) % tr) {
        // The column starts again at the left edge of the window for each row, and the remainder
        // carries it past the last column to 0.
        uint32_t column = mulCurrentVirtualColumn % tc;
        for (uint32_t c = 0; c < columns; ++c, column = (column + 1) % tc)
            FillCell(column, row);
    }
}

// Applies a change to a block given in virtual indices, translating them through GetRealRow and
// GetRealColumn. A block that runs past the end of the table continues at its start.
template <class F>
void FECodeListBox::ForCellsOf(uint32_t startColumn, uint32_t startRow, uint32_t columns, uint32_t rows,
                               F apply) {
    // Only the cells that are visible exist: at most one turn of each axis.
    uint32_t rowCount = rows < mulNumVisibleRows ? rows : mulNumVisibleRows;
    uint32_t columnCount = columns < mulNumVisibleColumns ? columns : mulNumVisibleColumns;
    for (uint32_t r = 0; r < rowCount; ++r) {
        int real = GetRealRow(startRow + r);
        for (uint32_t c = 0; real >= 0 && c < columnCount; ++c) {
            int realColumn = GetRealColumn(startColumn + c);
            if (FEListBoxCell *cell =
                    realColumn >= 0 ? GetCell(static_cast<uint32_t>(realColumn), static_cast<uint32_t>(real))
                                    : nullptr)
                apply(*cell);
        }
    }
}

void FECodeListBox::SetCellColor(uint32_t startColumn, uint32_t startRow, const FEColor &colour,
                                 uint32_t columns, uint32_t rows) {
    uint32_t packed = colour;
    ForCellsOf(startColumn, startRow, columns, rows,
               [packed](FEListBoxCell &cell) { cell.ulColor = packed; });
}

void FECodeListBox::SetCellScale(uint32_t startColumn, uint32_t startRow, const FEPoint &scale,
                                 uint32_t columns, uint32_t rows) {
    ForCellsOf(startColumn, startRow, columns, rows, [&scale](FEListBoxCell &cell) { cell.stScale = scale; });
}

void FECodeListBox::SetCellJustification(uint32_t startColumn, uint32_t startRow, uint32_t justification,
                                         uint32_t columns, uint32_t rows) {
    ForCellsOf(startColumn, startRow, columns, rows,
               [justification](FEListBoxCell &cell) { cell.ulJustification = justification; });
}

// The text is sent as its hash, and without a renderer the report is dropped.
void FECodeListBox::Report(const char *text) {
    if (mpobRenderer)
        mpobRenderer->NotificationMessage(FEHashUpper(text), this, 255, nullptr);
}

// Decides whether a step of n may happen and reports the end that blocks it. Without CLBF_Bounded
// a list with entries and visible cells accepts the step, and ScrollSelection wraps the result.
bool FECodeListBox::CheckMovement(int n, uint32_t current, uint32_t target, uint32_t total,
                                  uint32_t visible) {
    bool page = (mulFlags & CLBF_PageMode) != 0;
    // When everything fits on one page, the list is at both ends at once, so both are reported.
    if (page && total <= visible) {
        Report(FECodeListBoxAtMin);
        Report(FECodeListBoxAtMax);
        return false;
    }
    // An empty list, or one that shows nothing, stays where it is.
    if (total == 0 || visible == 0) {
        Report(n < 0 ? FECodeListBoxAtMin : FECodeListBoxAtMax);
        return false;
    }
    if (!(mulFlags & CLBF_Bounded))
        return true;
    // Page mode tests the window start and the other modes test the target. Signed 64-bit values
    // let a step below 0 show as negative instead of wrapping.
    int64_t from = page ? current : target;
    int64_t limit = page ? static_cast<int64_t>(total) - visible : total;
    if (from + n < 0) {
        Report(FECodeListBoxAtMin);
        return false;
    }
    // A step that overshoots is refused whole, not shortened: outside page mode, target 8 plus 3
    // with a total of 10 moves nothing.
    if (from + n >= limit) {
        Report(FECodeListBoxAtMax);
        return false;
    }
    return true;
}

// Rotates the cells by one slot along an axis and requests contents for the exposed line. The
// caller must already have moved the window start, as the exposed index is worked out from it.
void FECodeListBox::ShiftCells(bool bColumn, bool forward) {
    uint32_t vc = mulNumVisibleColumns, vr = mulNumVisibleRows;
    if (!mpstCells || !vc || !vr)
        return;
    // The cell that falls off, with its string, becomes the exposed one.
    if (!bColumn) {
        for (uint32_t c = 0; c < vc; ++c) {
            if (forward) {
                // Saving the whole cell keeps its string pointer owned by exactly one cell; simply
                // overwriting it would lose that string to the pool.
                FEListBoxCell off = mpstCells[c];
                for (uint32_t r = 0; r + 1 < vr; ++r)
                    mpstCells[r * vc + c] = mpstCells[(r + 1) * vc + c];
                mpstCells[(vr - 1) * vc + c] = off;
            } else {
                FEListBoxCell off = mpstCells[(vr - 1) * vc + c];
                // Runs from the bottom up so that each cell is read before it is overwritten.
                for (uint32_t r = vr - 1; r > 0; --r)
                    mpstCells[r * vc + c] = mpstCells[(r - 1) * vc + c];
                mpstCells[c] = off;
            }
        }
        if (!mulNumTotalColumns || !mulNumTotalRows)
            return;
        // Going forward exposes the bottom row, going back the top one. With a total of 10, 4
        // visible and the start now at 8, the bottom row is 8 + 3 = 11, which becomes 1.
        uint32_t row =
            Mod(static_cast<int64_t>(mulCurrentVirtualRow) + (forward ? vr - 1 : 0), mulNumTotalRows);
        for (uint32_t c = 0; c < vc; ++c)
            FillCell(Mod(static_cast<int64_t>(mulCurrentVirtualColumn) + c, mulNumTotalColumns), row);
    } else {
        for (uint32_t r = 0; r < vr; ++r) {
            FEListBoxCell *line = &mpstCells[r * vc];
            if (forward) {
                FEListBoxCell off = line[0];
                for (uint32_t c = 0; c + 1 < vc; ++c)
                    line[c] = line[c + 1];
                line[vc - 1] = off;
            } else {
                FEListBoxCell off = line[vc - 1];
                for (uint32_t c = vc - 1; c > 0; --c)
                    line[c] = line[c - 1];
                line[0] = off;
            }
        }
        if (!mulNumTotalColumns || !mulNumTotalRows)
            return;
        uint32_t column =
            Mod(static_cast<int64_t>(mulCurrentVirtualColumn) + (forward ? vc - 1 : 0), mulNumTotalColumns);
        for (uint32_t r = 0; r < vr; ++r)
            FillCell(column, Mod(static_cast<int64_t>(mulCurrentVirtualRow) + r, mulNumTotalRows));
    }
}

// Serves both axes, changing the start and target passed by reference. The result tells whether
// the window moved, so a target that moves within the window still gives false.
bool FECodeListBox::ScrollSelection(int n, uint32_t &current, uint32_t &target, uint32_t total,
                                    uint32_t visible, bool bColumn) {
    if (n == 0)
        return false;
    if (!CheckMovement(n, current, target, total, visible))
        return false;
    bool moved = false;
    if (mulFlags & CLBF_Wrap) {
        // Start and target move together, which keeps the target at its place in the window.
        current = Mod(static_cast<int64_t>(current) + n, total);
        target = Mod(static_cast<int64_t>(target) + n, total);
        moved = true;
    } else if ((mulFlags & CLBF_Bounded) && (mulFlags & CLBF_PageMode)) {
        current = Mod(static_cast<int64_t>(current) + n, total);
        // In bounded page mode the target always follows the first visible entry.
        target = current;
        moved = true;
    } else {
        // The old target is needed after the step, to tell whether the selection stood at the
        // window start.
        uint32_t old = target;
        target = Mod(static_cast<int64_t>(target) + n, total);
        if (n >= 0) {
            // The window follows once the target passes its last slot. With a total of 10, 4
            // visible, start 2 and target 5, a step of 1 gives target 6, a distance of 4, so the
            // start becomes 3.
            if (current != old && Mod(static_cast<int64_t>(target) - current, total) >= visible) {
                current = Mod(static_cast<int64_t>(current) + n, total);
                // Going back, the window moves only if the target stood on its first entry, and
                // then starts at the new target.
                moved = true;
            }
        } else if (current == old) {
            current = target;
            moved = true;
        }
    }
    if (moved && total)
        ShiftCells(bColumn, n > 0);
    return moved;
}

void FECodeListBox::ScrollSelection(int dx, int dy) {
    // Columns go first, so cells filled by a row shift already use the new column start. An axis
    // with a step of 0 returns before any report.
    ScrollSelection(dx, mulCurrentVirtualColumn, mulTargetColumn, mulNumTotalColumns, mulNumVisibleColumns,
                    true);
    ScrollSelection(dy, mulCurrentVirtualRow, mulTargetRow, mulNumTotalRows, mulNumVisibleRows, false);
}

void FECodeListBox::Update(float ticks) {
    // The callback runs before the blink step, so it sees the alpha left by the previous update.
    if (mpSelectionCallback)
        mpSelectionCallback(this);
    FEListBlink(mfCurrentAlpha, mfAlphaDelta, ticks);
}

void FECodeListBox::DefaultSelectCallback(FECodeListBox *list) {
    // Scales the blink alpha to a colour byte: 1.0 gives 255 and 0 gives 0.
    list->mstSelectionColor.a = bFloatToInt(list->mfCurrentAlpha * 255.0f);
}
