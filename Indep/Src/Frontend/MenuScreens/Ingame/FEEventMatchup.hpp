/*
 * Splits the table into datums, which hold copied text and player types, and slots, which hold the
 * package objects of one row and draw a datum into them. FEEventMatchup makes the slots in its
 * constructor according to the static keTableType. Single and divided layouts use the single-line
 * pair of types and the double layout uses the other pair, so the datums added must match the
 * layout or the slots will not draw them.
 */
#pragma once
// The event matchup screen ("FeEventMatchup.fng"): the table of an event's
// racers before and after a race, as one racer a row, two racers a row or
// a table divided into a top and a bottom group. The flows choose the
// layout before the push, fill the rows and drive its title, timer,
// buttons and background.

#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"

class FEEventMatchupDatum : public ArrayDatum {
public:
    // The size includes the terminating zero.
    static constexpr int kLabelSize = 50;
    FEEventMatchupDatum(const char *label0, const char *label1, const char *label2, unsigned playerType,
                        unsigned playerNumber);
    // Keeps at most 49 characters; an index outside 0-2 is ignored.
    void SetLabel(int i, const char *text);
    // An index out of range gives an empty string, not null, so the result can be printed
    // directly.
    const char *GetLabel(int i) const { return i >= 0 && i < 3 ? mLabels[i] : ""; }

    uint32_t mPlayerNumber;
    // 1 and 2 light the row's backing for that local player, 3 starts the icon, and other values
    // leave both alone.
    uint32_t mPlayerType;
    char mLabels[3][kLabelSize] = {};
};

// Two racers side by side: the left racer's two texts, the middle column's
// two and the right racer's two.
class FEDoubleLineDatum : public ArrayDatum {
public:
    // Each label keeps up to 49 characters and is copied, so the caller's text need not outlive
    // the constructor.
    static constexpr int kLabelSize = 50;
    FEDoubleLineDatum(unsigned leftNumber, unsigned rightNumber, unsigned leftType, unsigned rightType,
                      const char *col2Top, const char *col2Bottom, const char *col3Top,
                      const char *col3Bottom, const char *col4Top, const char *col4Bottom);

    char macCol2TopLabel[kLabelSize] = {};
    char macCol2BottomLabel[kLabelSize] = {};
    char macCol3TopLabel[kLabelSize] = {};
    char macCol3BottomLabel[kLabelSize] = {};
    char macCol4TopLabel[kLabelSize] = {};
    char macCol4BottomLabel[kLabelSize] = {};
    uint32_t mLeftPlayerNumber;
    uint32_t mRightPlayerNumber;
    // Each side has its own type, so one row can light its left backing for player 1 and its right
    // for player 2.
    uint32_t mLeftPlayerType;
    uint32_t mRightPlayerType;
};

// One racer per row, for the plain and the divided table alike. The object pointers are looked up
// once, when the row is built.
class FESingleLineMatchupSlot : public ArraySlot {
public:
    FESingleLineMatchupSlot(FEObject *row, FEObject *backing, FEObject *icon, FEObject *col1, FEObject *col2,
                            FEObject *col3, int rowNumber);
    void Update(ArrayDatum *datum, bool selected, FEObject *cursor) override;

    FEObject *mpColumns[3];
    FEObject *mpWholeRow;
    FEObject *mpBacking;
    FEObject *mpOrgIcon;
    int mnRowNumber;
};

// One row with two racers. Left and right have their own backings, while the constructor takes a
// single icon for both sides.
class FEDoubleLineMatchupSlot : public ArraySlot {
public:
    FEDoubleLineMatchupSlot(FEObject *row, FEObject *backingLeft, FEObject *backingRight, FEObject *icon,
                            FEObject *const texts[6], int rowNumber);
    void Update(ArrayDatum *datum, bool selected, FEObject *cursor) override;

    FEObject *mpWholeRow;
    FEObject *mpBackingLeft;
    FEObject *mpBackingRight;
    FEObject *mpOrgIconLeft;
    FEObject *mpOrgIconRight;
    // Either text of this column may be null, as rows are built without them; the other columns'
    // top texts are required.
    FEObject *mpCol1TopText;
    FEObject *mpCol1BottomText;
    FEObject *mpCol2TopText;
    FEObject *mpCol2BottomText;
    FEObject *mpCol3TopText;
    FEObject *mpCol3BottomText;
    int mnRowNumber;
};

class FEEventMatchup : public ArrayScrollerMenu {
public:
    // The values index the layout script table in Setup, so their order must stay as it is.
    enum eEventTableType { eMode_SingleLine = 0, eMode_DoubleLine = 1, eMode_Divided = 2 };
    // The values index mapButtons, so a new button needs a larger array there.
    enum eEventMatchupButton {
        eEventMatchupButton_Continue = 0,
        eEventMatchupButton_Back = 1,
        eEventMatchupButton_Details = 2,
    };
    static constexpr const char *kPackageName = "FeEventMatchup.fng";
    // Rows are looked up by number from 1 to 8 in every layout.
    static constexpr int kRows = 8;
    static constexpr unsigned kMainGroup = 0xFB3B0BD0u;
    static constexpr unsigned kContinueButton = 0x83C77238u;
    static constexpr unsigned kDetailsButton = 0x109EAA06u;
    static constexpr unsigned kBackground[2] = {0x7119FDAAu, 0xFCEC9630u};
    static constexpr unsigned kTimerGroup = 0xFA9C840Cu;
    static constexpr unsigned kTimerTitle = 0x7E779385u;
    static constexpr unsigned kTimerText = 0x77CE0364u;
    static constexpr unsigned kSingleTitle = 0xAD99D3F0u;
    static constexpr unsigned kDoubleTitle = 0x6C2EF737u;
    static constexpr unsigned kDividedTopTitle = 0x38DA1DD1u;
    static constexpr unsigned kDividedBottomTitle = 0x38DA1DD2u;
    static constexpr unsigned kSingleTable = 0xCA8F8FF7u;
    static constexpr unsigned kDoubleTable = 0x034219D0u;
    // Static, because the constructor reads it: set it before the screen is made. It keeps its
    // value for the next screen.
    static inline eEventTableType keTableType = eMode_SingleLine;
    static inline FEEventMatchup *mpInstance = nullptr;

    explicit FEEventMatchup(ScreenConstructorData *data);
    ~FEEventMatchup() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    // Passes the sound through as it came, in place of the base class's own choice.
    eMenuSoundTriggers NotifySoundMessage(unsigned, eMenuSoundTriggers sound) override { return sound; }
    void Setup();
    void SetTableTitle(const char *text, int part);
    void SetNumSlotsVisible(int n, int part);
    void HighlightSelection(int n);
    void SetButtonVisiblity(eEventMatchupButton button, bool visible);
    void ShowBackground(bool visible);
    void ShowTimer(bool visible);
    void SetTimerTitle(unsigned textHash);
    void SetTimerDisplay(const char *text);

    FEObject *mapTitleFengObjects[3] = {};
    // Indexed by eEventMatchupButton; an entry is null when nothing was looked up or found for it.
    FEObject *mapButtons[3] = {};

private:
    void BuildSingleLineRows(bool divided);
    void BuildDoubleLineRows();
};
