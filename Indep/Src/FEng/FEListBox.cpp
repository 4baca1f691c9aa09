/*
 * Holds a list box's column and row sizes and its grid of cells, and animates the selection as it
 * moves over them. Cells are stored row by row, and a text cell owns its string, so resizing,
 * copying and freeing all have to treat the strings along with the cells. A selection move sets
 * the new current entry at once and computes a target offset; Update then moves the visible offset
 * towards it until CompleteScroll snaps it into place. The targets come from cumulative offsets,
 * so RecalculateCummulative has to run after sizes change and before a scroll.
 */
#include "FEng/FEListBox.hpp"

#include "Nokra/bMemory.hpp"

#include <cstring>

uint32_t FEWideStrLen(const short *text) {
    uint32_t n = 0;
    if (text)
        while (text[n])
            n += 1;
    return n;
}

// The count includes the terminator: a text of two characters takes three units, or 6 bytes. Null
// gives null, as does a failed allocation.
short *FEWideStrDup(const short *text) {
    if (!text)
        return nullptr;
    uint32_t n = FEWideStrLen(text) + 1;
    auto *copy = static_cast<short *>(FEngMalloc(n * 2u));
    if (copy)
        std::memcpy(copy, text, n * 2u);
    return copy;
}

// Moves alpha back and forth between 0 and 1. At 0.9 with delta 0.1 and 2 ticks it would reach
// 1.1, so it stops at 1 and delta becomes -0.1; the excess is dropped.
void FEListBlink(float &alpha, float &delta, float ticks) {
    alpha += delta * ticks;
    if (alpha < 0.0f) {
        alpha = 0.0f;
        delta = -delta;
    } else if (alpha > 1.0f) {
        alpha = 1.0f;
        delta = -delta;
    }
}

namespace {

// Returns a new array and leaves the old one to the caller. Growing from 3 to 5 copies three
// entries and leaves two zeroed; shrinking copies only the first n.
FEListEntryData *NewEntries(uint32_t n, const FEListEntryData *old, uint32_t oldCount) {
    auto *data =
        static_cast<FEListEntryData *>(FEngMalloc(n * static_cast<uint32_t>(sizeof(FEListEntryData))));
    if (!data)
        return nullptr;
    std::memset(data, 0, n * sizeof(FEListEntryData));
    uint32_t keep = oldCount < n ? oldCount : n;
    if (old && keep)
        std::memcpy(data, old, keep * sizeof(FEListEntryData));
    return data;
}

// ulType tells whether the union holds a string, so it must still have its old value when this is
// called.
void ReleaseCellString(FEListBoxCell &cell) {
    if (cell.ulType == FELBCT_Text) {
        bFree(cell.u.string.psString);
        cell.u.string.psString = nullptr;
    }
}

// The sum of the sizes from index `from` up to (not including) `to`,
// taken cyclically over n entries.
float CyclicSpan(const FEListEntryData *data, uint32_t n, uint32_t from, uint32_t to) {
    float sum = 0.0f;
    // The loop below stops at once when from and to are the same entry, so a full turn needs its
    // own case. For 4 entries, from 3 to 1 adds entries 3 and 0.
    if (to == n) { // a whole turn
        for (uint32_t i = 0; i < n; ++i)
            sum += data[i].fValue;
        return sum;
    }
    for (uint32_t i = from % n; i != to % n; i = (i + 1) % n)
        sum += data[i].fValue;
    return sum;
}

} // namespace

FEListBox::FEListBox(const FEListBox &src, bool bReference)
    : FEObject(src, bReference), mulFlags(src.mulFlags), mstViewDimensions(src.mstViewDimensions),
      mstCurrentLocation(src.mstCurrentLocation), mstSelectionSpeed(src.mstSelectionSpeed),
      mulCurrentColumn(src.mulCurrentColumn), mulCurrentRow(src.mulCurrentRow),
      mstTargetLocation(src.mstTargetLocation), mstDirection(src.mstDirection),
      mfCurrentAlpha(src.mfCurrentAlpha), mfAlphaDelta(src.mfAlphaDelta) {
    if (src.mpstColumnData && src.mulNumColumns)
        mpstColumnData = NewEntries(src.mulNumColumns, src.mpstColumnData, src.mulNumColumns);
    if (src.mpstRowData && src.mulNumRows)
        mpstRowData = NewEntries(src.mulNumRows, src.mpstRowData, src.mulNumRows);
    // A count is kept only if its array was made, so no later loop runs over a missing array.
    mulNumColumns = mpstColumnData ? src.mulNumColumns : 0;
    mulNumRows = mpstRowData ? src.mulNumRows : 0;
    uint32_t cells = mulNumColumns * mulNumRows;
    if (src.mpstCells && cells &&
        (mpstCells = static_cast<FEListBoxCell *>(
             FEngMalloc(cells * static_cast<uint32_t>(sizeof(FEListBoxCell)))))) {
        std::memcpy(mpstCells, src.mpstCells, cells * sizeof(FEListBoxCell));
        // The block copy also copied the string pointers. Each text cell needs a string of its
        // own, or both boxes would free the same one.
        for (uint32_t i = 0; i < cells; ++i)
            if (mpstCells[i].ulType == FELBCT_Text)
                mpstCells[i].u.string.psString = FEWideStrDup(src.mpstCells[i].u.string.psString);
    }
}

FEListBox::~FEListBox() {
    FreeCells();
    bFree(mpstColumnData);
    bFree(mpstRowData);
}

// Overwrites the cell without freeing anything, so it is meant for fresh storage or a cell that
// owns no string.
void FEListBox::InitializeCell(FEListBoxCell &cell) {
    std::memset(&cell, 0, sizeof cell);
    cell.ulColor = 0xFFFFFFFFu;
    cell.stScale = {1.0f, 1.0f};
    cell.u.r = {0.0f, 0.0f, 1.0f, 1.0f};
}

// The number of cells comes from the current column and row counts, so this must run before either
// count changes.
void FEListBox::FreeCells() {
    if (mpstCells)
        for (uint32_t i = 0; i < mulNumColumns * mulNumRows; ++i)
            ReleaseCellString(mpstCells[i]);
    bFree(mpstCells);
    mpstCells = nullptr;
}

// Keeps each cell at its row and column, not at its index: going from 3 columns to 2, the cell at
// row 1, column 0 moves from index 3 to index 2. Cells outside the new shape go to release. The
// new block is made first, so on failure the old cells are untouched and false is returned.
bool FEReshapeCells(FEListBoxCell *&cells, uint32_t oldColumns, uint32_t oldRows, uint32_t columns,
                    uint32_t rows, void (*release)(FEListBoxCell &cell, void *context), void *context) {
    uint32_t count = columns * rows;
    FEListBoxCell *fresh = nullptr;
    if (count) {
        fresh =
            static_cast<FEListBoxCell *>(FEngMalloc(count * static_cast<uint32_t>(sizeof(FEListBoxCell))));
        if (!fresh)
            return false;
        for (uint32_t i = 0; i < count; ++i)
            FEListBox::InitializeCell(fresh[i]);
    }
    if (cells) {
        for (uint32_t r = 0; r < oldRows; ++r)
            for (uint32_t c = 0; c < oldColumns; ++c) {
                FEListBoxCell &old = cells[r * oldColumns + c];
                if (r < rows && c < columns)
                    fresh[r * columns + c] = old; // a text moves with its cell
                else
                    release(old, context);
            }
        bFree(cells);
    }
    cells = fresh;
    return true;
}

// Resizes one axis and the cell grid with it. Cells exist only while both axes have entries, so
// the first axis to be set makes none. On failure the old entries, cells and count stay as they
// were.
bool FEListBox::SetEntries(uint32_t n, bool columns) {
    uint32_t &count = columns ? mulNumColumns : mulNumRows;
    FEListEntryData *&entries = columns ? mpstColumnData : mpstRowData;
    uint32_t other = columns ? mulNumRows : mulNumColumns;
    // The product is taken in 64 bits so that a large n cannot wrap around and pass the limit.
    if (n > MAX_ENTRIES || static_cast<uint64_t>(n) * other > MAX_CELLS)
        return false;
    if (n == 0) {
        FreeCells();
        bFree(entries);
        entries = nullptr;
        count = 0;
        return true;
    }
    FEListEntryData *data = NewEntries(n, entries, count);
    if (!data ||
        !FEReshapeCells(
            mpstCells, mulNumColumns, mulNumRows, columns ? n : mulNumColumns, columns ? mulNumRows : n,
            [](FEListBoxCell &cell, void *) { ReleaseCellString(cell); }, nullptr)) {
        bFree(data);
        return false;
    }
    // The old entries are freed only after the grid has been reshaped, the last step that can
    // fail.
    bFree(entries);
    entries = data;
    count = n;
    mulFlags |= LBF_DataAllocated;
    return true;
}

bool FEListBox::SetNumColumns(uint32_t n) {
    return SetEntries(n, true);
}

bool FEListBox::SetNumRows(uint32_t n) {
    return SetEntries(n, false);
}

// Null when there are no cells or the position is outside the grid; the setters below then do
// nothing.
FEListBoxCell *FEListBox::GetPCellData(uint32_t column, uint32_t row) const {
    if (!mpstCells || column >= mulNumColumns || row >= mulNumRows)
        return nullptr;
    return &mpstCells[row * mulNumColumns + column];
}

void FEListBox::SetCellType(uint32_t type) {
    FEListBoxCell *cell = GetPCellData(mulCurrentColumn, mulCurrentRow);
    if (!cell || cell->ulType == type)
        return;
    ReleaseCellString(*cell);
    // The rectangle shares storage with the string, so it gets its default values when a cell
    // stops being text. A change between two other types keeps the rectangle.
    if (type != FELBCT_Text && cell->ulType == FELBCT_Text)
        cell->u.r = {0.0f, 0.0f, 1.0f, 1.0f};
    cell->ulType = type;
}

void FEListBox::SetCellString(const short *text) {
    FEListBoxCell *cell = GetPCellData(mulCurrentColumn, mulCurrentRow);
    if (!cell)
        return;
    // A text makes the cell a text cell; its rectangle gives way to it.
    if (cell->ulType == FELBCT_Text)
        ReleaseCellString(*cell);
    cell->ulType = FELBCT_Text;
    // A null text or a failed copy leaves a text cell with a null string.
    cell->u.string.psString = FEWideStrDup(text);
    cell->u.string.ulLabelHash = 0xFFFFFFFFu;
}

// Goes through the grid row by row and starts over at the end. With 3 columns and 2 rows, column 2
// of row 0 leads to column 0 of row 1, and the last cell leads to the first.
void FEListBox::IncrementCellByColumn() {
    mulCurrentColumn += 1;
    if (mulCurrentColumn < mulNumColumns)
        return;
    mulCurrentColumn = 0;
    mulCurrentRow += 1;
    if (mulCurrentRow >= mulNumRows)
        mulCurrentRow = 0;
}

void FEListBox::SetAutoWrap(bool wrap) {
    if (wrap)
        mulFlags &= ~LBF_Clamp;
    else
        mulFlags |= LBF_Clamp;
}

// Each entry gets the sum of the sizes before it, without its own: sizes 10, 20, 30 give 0, 10,
// 30.
void FEListBox::RecalculateCummulative() {
    float sum = 0.0f;
    for (uint32_t i = 0; mpstColumnData && i < mulNumColumns; ++i) {
        mpstColumnData[i].fCummulativeValue = sum;
        sum += mpstColumnData[i].fValue;
    }
    sum = 0.0f;
    for (uint32_t i = 0; mpstRowData && i < mulNumRows; ++i) {
        mpstRowData[i].fCummulativeValue = sum;
        sum += mpstRowData[i].fValue;
    }
}

void FEListBox::Terminate() {
    // The flag is cleared along with the data, so a second call does nothing until entries are set
    // again.
    if (!(mulFlags & LBF_DataAllocated))
        return;
    mulFlags &= ~LBF_DataAllocated;
    FreeCells();
    bFree(mpstColumnData);
    bFree(mpstRowData);
    mpstColumnData = mpstRowData = nullptr;
    mulNumColumns = mulNumRows = 0;
}

namespace {

// One axis of a selection move; the flag bits are those of that axis.
void ScrollAxis(int d, uint32_t &current, uint32_t n, const FEListEntryData *data, float &currentOffset,
                float &targetOffset, float view, uint32_t &flags, uint32_t wrapBit, uint32_t movedBit) {
    // Signed 64-bit values let k go below zero or past n without wrapping. The caller guarantees
    // that data exists and n is not zero.
    int64_t c = current;
    int64_t k = c + d;
    if (flags & FEListBox::LBF_Clamp) {
        k = k < 0 ? 0 : k >= n ? n - 1 : k;
        current = static_cast<uint32_t>(k);
        targetOffset = data[current].fCummulativeValue;
    } else if (k < 0) {
        uint32_t w = static_cast<uint32_t>(((k % n) + n) % n);
        current = w;
        // Moves the visible offset forward so that the scroll still runs backwards. With four
        // entries of size 10, going from entry 1 by -2 selects entry 3: the offset becomes 30 + 20
        // = 50 and the target 30.
        currentOffset = data[w].fCummulativeValue + CyclicSpan(data, n, w, static_cast<uint32_t>(c));
        targetOffset = data[w].fCummulativeValue;
        flags |= wrapBit;
    } else if (k >= n) {
        // Columns c ... k - 1 taken cyclically: whole turns, then the rest.
        float turn = CyclicSpan(data, n, 0, n);
        // With 4 entries, moving from 1 by 9 gives k = 10: two whole turns plus the span from
        // entry 1 to 2. The target may lie past the total size, so that the scroll keeps running
        // forwards.
        int64_t turns = (k - c) / n;
        targetOffset = currentOffset + static_cast<float>(turns) * turn +
                       CyclicSpan(data, n, static_cast<uint32_t>(c), static_cast<uint32_t>(k % n));
        current = static_cast<uint32_t>(k % n);
        flags |= wrapBit;
    } else {
        current = static_cast<uint32_t>(k);
        targetOffset = data[current].fCummulativeValue;
    }
    float rest = 0.0f;
    for (uint32_t i = current; i < n; ++i)
        rest += data[i].fValue;
    // Too little is left after the current entry to fill the view. When clamped, the target moves
    // back by the gap: 30 left in a view of 50 moves it by 20. Otherwise the axis is marked as
    // wrapping.
    if (rest < view) {
        if (flags & FEListBox::LBF_Clamp)
            targetOffset -= view - rest;
        else
            flags |= wrapBit;
    }
    flags |= movedBit;
}

} // namespace

void FEListBox::ScrollSelection(int dx, int dy) {
    // An axis already moving ignores new moves until CompleteScroll clears its bit; the other axis
    // can still start.
    if ((mulFlags & LBF_MovedH) && (mulFlags & LBF_MovedV))
        return;
    if (mulFlags & LBF_MovedH)
        dx = 0;
    if (mulFlags & LBF_MovedV)
        dy = 0;
    // An empty axis has nothing to move to.
    if (!mpstColumnData || mulNumColumns == 0)
        dx = 0;
    if (!mpstRowData || mulNumRows == 0)
        dy = 0;
    if (dx == 0 && dy == 0)
        return;
    if (dx)
        ScrollAxis(dx, mulCurrentColumn, mulNumColumns, mpstColumnData, mstCurrentLocation.h,
                   mstTargetLocation.h, mstViewDimensions.h, mulFlags, LBF_WrapH, LBF_MovedH);
    if (dy)
        ScrollAxis(dy, mulCurrentRow, mulNumRows, mpstRowData, mstCurrentLocation.v, mstTargetLocation.v,
                   mstViewDimensions.v, mulFlags, LBF_WrapV, LBF_MovedV);
    mulFlags |= LBF_Scrolling;
    // Both axes share one direction, so it is worked out again from the present location even if
    // one axis was already moving.
    float x = mstTargetLocation.h - mstCurrentLocation.h;
    float y = mstTargetLocation.v - mstCurrentLocation.v;
    float len = FEngSqrt(x * x + y * y);
    // A distance this short is finished at once, which also keeps the division below away from
    // zero.
    if (len < 0.1f) {
        CompleteScroll();
        return;
    }
    mstDirection = {x / len, y / len};
}

void FEListBox::Update(float ticks) {
    FEListBlink(mfCurrentAlpha, mfAlphaDelta, ticks);
    if (!(mulFlags & LBF_Scrolling))
        return;
    // The selection speed is projected onto the direction, and its sign is dropped because the
    // direction already carries it. Direction (1, 0), speed (4, 2) and 2 ticks give a step of 8.
    float speed =
        FEngAbs(mstDirection.h * mstSelectionSpeed.h + mstDirection.v * mstSelectionSpeed.v) * ticks;
    mstCurrentLocation.h += mstDirection.h * speed;
    mstCurrentLocation.v += mstDirection.v * speed;
    float toTarget = mstDirection.h * mstTargetLocation.h + mstDirection.v * mstTargetLocation.v;
    float atCurrent = mstDirection.h * mstCurrentLocation.h + mstDirection.v * mstCurrentLocation.v;
    // The difference is the distance left along the direction. With the target at 20 and the
    // location at 24 it is -4: the step went past, so the scroll ends on the target.
    if (toTarget - atCurrent < 0.0f)
        CompleteScroll();
}

void FEListBox::CompleteScroll() {
    mulFlags &= ~(LBF_Scrolling | LBF_MovedH | LBF_MovedV);
    mstCurrentLocation = mstTargetLocation;
    // A forward wrap to entry 0 ends at the total size, not at 0. With four entries of size 10 the
    // location goes from 40 back to 0, the same place in the cycle, and the wrap flag is no longer
    // needed.
    if (mulCurrentColumn == 0) {
        mstCurrentLocation.h = 0.0f;
        mulFlags &= ~LBF_WrapH;
    }
    if (mulCurrentRow == 0) {
        mstCurrentLocation.v = 0.0f;
        mulFlags &= ~LBF_WrapV;
    }
}
