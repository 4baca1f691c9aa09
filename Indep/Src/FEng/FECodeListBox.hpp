/*
 * Keeps the state of one list box in matching column and row fields: cells in the window, size of
 * the grid, current position and target. Cell contents come through mpSetCellCallback, which
 * receives mpvCallbackData, with the renderer as the fallback filler. Cell text is made of shorts
 * and taken from a string pool that belongs to the box. Initialize and AllocateStrings can refuse
 * a request, so test their results before relying on cells or strings.
 */
#pragma once
// Code list boxes: a window of visible cells over a larger virtual grid
// whose contents the game supplies through a cell-fill callback. Scrolling
// shifts the visible cells and asks for the newly exposed ones.

#include "FEng/FEListBox.hpp"

#include <cstdint>

class FECodeListBox;
class FEGameInterface;

typedef void (*FECodeListBoxSelectCB)(FECodeListBox *list);
typedef void (*FECodeListBoxSetCellCB)(void *data, FECodeListBox *list, unsigned int column,
                                       unsigned int row);

class FECodeListBox : public FEObject {
public:
    enum FECodeListBoxFlags : uint32_t {
        // Each flag has its own bit, so they can be combined: CLBF_Bounded | CLBF_Wrap is 0xA.
        CLBF_CellsAllocated = 0x1,
        CLBF_Bounded = 0x2,
        CLBF_PageMode = 0x4,
        CLBF_Wrap = 0x8,
    };
    static constexpr uint32_t MAX_CELLS = 65536;
    // 1,048,576 characters, which is 2 MiB when a short takes two bytes.
    static constexpr uint32_t MAX_STRING_CHARS = 1u << 20;

    // The default cell filler.
    FEGameInterface *mpobRenderer;
    uint32_t mulNumVisibleColumns = 0;
    uint32_t mulNumVisibleRows = 0;
    uint32_t mulFlags = CLBF_Bounded;
    uint32_t mulNumTotalColumns = 0;
    uint32_t mulNumTotalRows = 0;
    uint32_t mulCurrentVirtualColumn = 0;
    uint32_t mulCurrentVirtualRow = 0;
    uint32_t mulTargetColumn = 0;
    uint32_t mulTargetRow = 0;
    FEPoint mstViewDimensions = {0, 0};
    FEListBoxCell *mpstCells = nullptr;
    uint32_t mulNumStrings = 0;
    uint32_t mulStringSize = 0;
    uint32_t mulCurrentString = 0;
    short **mppsStringData = nullptr;
    short *mpsStrings = nullptr;
    float mfCurrentAlpha = 1.0f;
    // Negative, so adding it lowers mfCurrentAlpha; 720 such steps lead from 1.0 to 0.0.
    float mfAlphaDelta = -1.0f / 720.0f;
    FEColor mstSelectionColor = FEColor(0xFFFFFFFFu);
    // Read from the static when a box is built with the renderer constructor, so a later change of
    // mpDefaultCallback does not reach boxes that already exist.
    FECodeListBoxSelectCB mpSelectionCallback = mpDefaultCallback;
    FECodeListBoxSetCellCB mpSetCellCallback = nullptr;
    void *mpvCallbackData = nullptr;

    static FECodeListBoxSelectCB mpDefaultCallback;

    explicit FECodeListBox(FEGameInterface *renderer = nullptr) : mpobRenderer(renderer) {
        Type = FE_CodeList;
    }
    FECodeListBox(const FECodeListBox &src, bool bReference);
    ~FECodeListBox() override;
    FEObject *Clone(bool bReference) override { return new FECodeListBox(*this, bReference); }

    // False (nothing changed) for a shape or pool beyond the limits.
    bool Initialize(uint32_t columns, uint32_t rows);
    bool AllocateStrings(uint32_t count, uint32_t size);
    short *AllocateString();
    void DeallocateString(short *text);
    void CopyProperties(const FECodeListBox &src);

    void SetTotalNumColumns(uint32_t n);
    void SetTotalNumRows(uint32_t n);
    uint32_t CalculateCurrentFromTarget(uint32_t target, uint32_t total, uint32_t visible) const;
    int GetRealColumn(uint32_t virtualColumn) const;
    int GetRealRow(uint32_t virtualRow) const;
    FEListBoxCell *GetCell(uint32_t column, uint32_t row) const;
    void FillAllCells();

    // In these three setters the first pair is the starting cell and the last pair is a number of
    // columns and rows, not an end cell.
    void SetCellColor(uint32_t startColumn, uint32_t startRow, const FEColor &colour, uint32_t columns,
                      uint32_t rows);
    void SetCellScale(uint32_t startColumn, uint32_t startRow, const FEPoint &scale, uint32_t columns,
                      uint32_t rows);
    void SetCellJustification(uint32_t startColumn, uint32_t startRow, uint32_t justification,
                              uint32_t columns, uint32_t rows);
    void SetSelectionColor(const FEColor &colour) { mstSelectionColor = colour; }

    void ScrollSelection(int dx, int dy);
    void Update(float ticks);
    static void DefaultSelectCallback(FECodeListBox *list);

private:
    // Takes current and target by reference so that one routine can move either axis; bColumn
    // tells which one it is working on.
    bool ScrollSelection(int n, uint32_t &current, uint32_t &target, uint32_t total, uint32_t visible,
                         bool bColumn);
    bool CheckMovement(int n, uint32_t current, uint32_t target, uint32_t total, uint32_t visible);
    void Report(const char *text);
    void FillCell(uint32_t column, uint32_t row);
    void ShiftCells(bool bColumn, bool forward);
    // Only declared here, so it can be instantiated only where its definition is visible.
    template <class F>
    void ForCellsOf(uint32_t startColumn, uint32_t startRow, uint32_t columns, uint32_t rows, F apply);
};
