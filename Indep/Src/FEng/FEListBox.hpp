#pragma once
// List boxes authored in a package: a grid of cells with a blinking,
// smoothly scrolling selection.

#include "FEng/FEObject.hpp"

#include <cstdint>

struct ListBoxResource {
    uint32_t Handle;
    uint32_t UserParam;
    uint32_t ResourceIndex; // 0xFFFFFFFF: none
};

struct FEListBoxCell {
    uint32_t ulColor;
    FEPoint stScale;
    ListBoxResource stResource;
    uint32_t ulType; // 1 image (the rectangle), 2 text
    uint32_t ulJustification;
    union {
        FERect r;
        struct {
            short *psString;
            uint32_t ulLabelHash;
        } string;
    } u;
};

enum FEListBoxCellType : uint32_t {
    FELBCT_Image = 1,
    FELBCT_Text = 2,
};

struct FEListEntryData {
    float fValue;
    float fCummulativeValue;
    uint32_t ulJustification;
};

// Length of a 16-bit text (0 for null) and a copy of one from FEngMalloc.
uint32_t FEWideStrLen(const short *text);
short *FEWideStrDup(const short *text);

class FEListBox : public FEObject {
public:
    enum FEListBoxFlags : uint32_t {
        LBF_DataAllocated = 0x1,
        LBF_Scrolling = 0x2,
        LBF_Clamp = 0x4,
        LBF_WrapH = 0x8,
        LBF_WrapV = 0x10,
        LBF_MovedH = 0x20,
        LBF_MovedV = 0x40,
    };
    // Beyond any authored list; larger shapes are refused.
    static constexpr uint32_t MAX_ENTRIES = 4096;
    static constexpr uint32_t MAX_CELLS = 65536;

    uint32_t mulFlags = LBF_Clamp;
    uint32_t mulNumColumns = 0;
    uint32_t mulNumRows = 0;
    FEPoint mstViewDimensions = {0, 0};
    FEPoint mstCurrentLocation = {0, 0};
    FEListEntryData *mpstColumnData = nullptr;
    FEListEntryData *mpstRowData = nullptr;
    FEPoint mstSelectionSpeed = {1, 1};
    uint32_t mulCurrentColumn = 0;
    uint32_t mulCurrentRow = 0;
    FEListBoxCell *mpstCells = nullptr;
    FEPoint mstTargetLocation = {0, 0};
    FEPoint mstDirection = {0, 0};
    float mfCurrentAlpha = 1.0f;
    float mfAlphaDelta = -1.0f / 720.0f;

    FEListBox() { Type = FE_List; }
    FEListBox(const FEListBox &src, bool bReference);
    ~FEListBox() override;
    FEObject *Clone(bool bReference) override { return new FEListBox(*this, bReference); }

    static void InitializeCell(FEListBoxCell &cell);
    // False (nothing changed) for a shape beyond the limits.
    bool SetNumColumns(uint32_t n);
    bool SetNumRows(uint32_t n);
    void SetCellType(uint32_t type);
    void SetCellString(const short *text);
    void IncrementCellByColumn();
    FEListBoxCell *GetPCellData(uint32_t column, uint32_t row) const;
    void SetAutoWrap(bool wrap);
    void RecalculateCummulative();
    void Terminate();

    void ScrollSelection(int dx, int dy);
    void Update(float ticks);
    void CompleteScroll();

private:
    bool SetEntries(uint32_t n, bool columns);
    void FreeCells();
};

// Replaces a grid of cells by one of the new shape holding the cells that
// remain, fresh cells elsewhere; release gets each cell that falls away.
// False, with the grid unchanged, when there is no memory for it.
bool FEReshapeCells(FEListBoxCell *&cells, uint32_t oldColumns, uint32_t oldRows, uint32_t columns,
                    uint32_t rows, void (*release)(FEListBoxCell &cell, void *context), void *context);

// The blink of a selection: alpha runs between 0 and 1, turning at each end.
void FEListBlink(float &alpha, float &delta, float ticks);
