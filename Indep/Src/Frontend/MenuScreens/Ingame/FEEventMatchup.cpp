/*
 * Builds and fills the event matchup table. The layout in keTableType picks the main group's
 * script and the kind of slot made for each row, and the same value later decides which title and
 * which line-count message are used. Each slot's Update casts the datum it is given to its own
 * type, writes the labels and highlights by player type. The remaining methods look up package
 * objects by hash on each call and show, hide or fill them.
 */
#include "Frontend/MenuScreens/Ingame/FEEventMatchup.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"

#include <cstdio>

namespace {

// The table does not scroll by pad: the four directions are swallowed.
constexpr unsigned kPadDirections[4] = {PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT};

// N comes from the array itself, so the text is cut to N - 1 characters and stays terminated. Null
// gives an empty label.
template <int N> void CopyLabel(char (&out)[N], const char *text) {
    std::snprintf(out, N, "%s", text ? text : "");
}

// The text goes in as an argument and not as the format, so braces in a racer's name are not read
// as placeholders. A missing object is skipped.
void Show(FEObject *obj, const char *text) {
    if (obj)
        FE::String::Printf(obj, "{0:s}", text ? text : "");
}

// Puts the row number into the name and looks up its hash: "BG_R%d" with row 3 finds "BG_R3". Rows
// count from 1.
FEObject *Find(const char *pkg, const char *format, int row) {
    return FE::Object::FindObject(pkg, FE::String::HashString(format, row));
}

// Player types 1 and 2 light the row's backing for that local player; 3
// starts the row's icon.
void Highlight(unsigned type, FEObject *backing, FEObject *icon) {
    // Any other type, 0 for example, starts no script at all.
    if ((type == 1 || type == 2) && backing)
        FE::Object::SetScript(backing, FEHashUpper(type == 1 ? "HIGHLIGHT_P1" : "HIGHLIGHT_P2"), true);
    else if (type == 3 && icon)
        FE::Object::SetScript(icon, FEHashUpper("Init"), true);
}

void UnHighlight(FEObject *row, ArrayScripts *scripts) {
    if (row && scripts)
        FE::Object::SetScript(row, scripts->unHighHash, true);
}

} // namespace

FEEventMatchupDatum::FEEventMatchupDatum(const char *label0, const char *label1, const char *label2,
                                         unsigned playerType, unsigned playerNumber)
    : ArrayDatum(0, playerNumber), mPlayerNumber(playerNumber), mPlayerType(playerType) {
    SetLabel(0, label0);
    SetLabel(1, label1);
    SetLabel(2, label2);
}

// The one way in for labels, so the index check here guards the array for the constructor and for
// later callers.
void FEEventMatchupDatum::SetLabel(int i, const char *text) {
    if (i >= 0 && i < 3)
        CopyLabel(mLabels[i], text);
}

FEDoubleLineDatum::FEDoubleLineDatum(unsigned leftNumber, unsigned rightNumber, unsigned leftType,
                                     unsigned rightType, const char *col2Top, const char *col2Bottom,
                                     const char *col3Top, const char *col3Bottom, const char *col4Top,
                                     const char *col4Bottom)
    : ArrayDatum(0, leftNumber), mLeftPlayerNumber(leftNumber), mRightPlayerNumber(rightNumber),
      mLeftPlayerType(leftType), mRightPlayerType(rightType) {
    CopyLabel(macCol2TopLabel, col2Top);
    CopyLabel(macCol2BottomLabel, col2Bottom);
    CopyLabel(macCol3TopLabel, col3Top);
    CopyLabel(macCol3BottomLabel, col3Bottom);
    CopyLabel(macCol4TopLabel, col4Top);
    CopyLabel(macCol4BottomLabel, col4Bottom);
}

FESingleLineMatchupSlot::FESingleLineMatchupSlot(FEObject *row, FEObject *backing, FEObject *icon,
                                                 FEObject *col1, FEObject *col2, FEObject *col3,
                                                 int rowNumber)
    : ArraySlot(row), mpColumns{col1, col2, col3}, mpWholeRow(row), mpBacking(backing), mpOrgIcon(icon),
      mnRowNumber(rowNumber) {}

void FESingleLineMatchupSlot::Update(ArrayDatum *datum, bool selected, FEObject *cursor) {
    ArraySlot::Update(datum, selected, cursor);
    // Runs before the cast, so a row given no datum or one of another type still gets its
    // unhighlight script.
    UnHighlight(mpWholeRow, scripts);
    // The cast yields null for a null datum as well as for a wrong type, so one test covers both.
    auto *d = dynamic_cast<FEEventMatchupDatum *>(datum);
    if (!d)
        return;
    for (int i = 0; i < 3; ++i)
        Show(mpColumns[i], d->GetLabel(i));
    Highlight(d->mPlayerType, mpBacking, mpOrgIcon);
}

// Both icon members receive the same object, so player type 3 on either side starts the one icon.
// texts holds top and bottom for three columns in turn; entries may be null, because Show skips
// them.
FEDoubleLineMatchupSlot::FEDoubleLineMatchupSlot(FEObject *row, FEObject *backingLeft, FEObject *backingRight,
                                                 FEObject *icon, FEObject *const texts[6], int rowNumber)
    : ArraySlot(row), mpWholeRow(row), mpBackingLeft(backingLeft), mpBackingRight(backingRight),
      mpOrgIconLeft(icon), mpOrgIconRight(icon), mpCol1TopText(texts[0]), mpCol1BottomText(texts[1]),
      mpCol2TopText(texts[2]), mpCol2BottomText(texts[3]), mpCol3TopText(texts[4]),
      mpCol3BottomText(texts[5]), mnRowNumber(rowNumber) {}

void FEDoubleLineMatchupSlot::Update(ArrayDatum *datum, bool selected, FEObject *cursor) {
    ArraySlot::Update(datum, selected, cursor);
    UnHighlight(mpWholeRow, scripts);
    auto *d = dynamic_cast<FEDoubleLineDatum *>(datum);
    if (!d)
        return;
    // The middle column has one line: its bottom label is not shown.
    Show(mpCol1TopText, d->macCol2TopLabel);
    // The datum counts its columns from 2 and the slot from 1, so Col2 labels go to Col1 texts and
    // Col4 labels to Col3 texts.
    Show(mpCol1BottomText, d->macCol2BottomLabel);
    Show(mpCol2TopText, d->macCol3TopLabel);
    Show(mpCol3TopText, d->macCol4TopLabel);
    Show(mpCol3BottomText, d->macCol4BottomLabel);
    Highlight(d->mLeftPlayerType, mpBackingLeft, mpOrgIconLeft);
    Highlight(d->mRightPlayerType, mpBackingRight, mpOrgIconRight);
}

// Setup runs in here, so keTableType has to hold the wanted layout before the screen is
// constructed. Changing it afterwards does not rebuild the rows. The Back entry of mapButtons
// stays null, and the third title kept is the divided layout's top one.
FEEventMatchup::FEEventMatchup(ScreenConstructorData *data)
    : ArrayScrollerMenu(data, 1, kRows, false, false) {
    mpInstance = this;
    const char *pkg = GetPackageName();
    mapButtons[eEventMatchupButton_Continue] = FE::Object::FindObject(pkg, kContinueButton);
    mapButtons[eEventMatchupButton_Details] = FE::Object::FindObject(pkg, kDetailsButton);
    mapTitleFengObjects[0] = FE::Object::FindObject(pkg, kSingleTitle);
    mapTitleFengObjects[1] = FE::Object::FindObject(pkg, kDoubleTitle);
    mapTitleFengObjects[2] = FE::Object::FindObject(pkg, kDividedTopTitle);
    Setup();
}

FEEventMatchup::~FEEventMatchup() {
    // A newer screen may have taken the pointer already; it must not be cleared then.
    if (mpInstance == this)
        mpInstance = nullptr;
}

void FEEventMatchup::Setup() {
    static const char *const kLayoutScripts[3] = {"SINGLE", "DOUBLE", "DIVIDED"};
    // The range test also protects the index into kLayoutScripts. A value outside it leaves the
    // table without slots.
    if (keTableType >= eMode_SingleLine && keTableType <= eMode_Divided) {
        FE::Object::SetScript(GetPackageName(), kMainGroup, FEHashUpper(kLayoutScripts[keTableType]), false);
        if (keTableType == eMode_DoubleLine)
            BuildDoubleLineRows();
        else
            BuildSingleLineRows(keTableType == eMode_Divided);
    }
    // Comes after the rows are added, as the position refers to the slots.
    SetInitialPosition(0, -1);
}

// Single and divided tables share the same slot type and differ only in object names: row 2's
// first column is "COLUMN_ONE_R2" or "DIV_COLUMN_ONE_R2".
void FEEventMatchup::BuildSingleLineRows(bool divided) {
    const char *pkg = GetPackageName();
    for (int n = 1; n <= kRows; ++n) {
        FEObject *row = Find(pkg, divided ? "DIVIDED_TABLE_DATA_ROW_%d" : "SINGLE_LINE_DATA_ROW_%d", n);
        FEObject *backing = Find(pkg, divided ? "DIVIDED_TABLE_BG_R%d" : "BG_R%d", n);
        FEObject *icon = Find(pkg, divided ? "DIV_ORG_ICON_R%d" : "ORG_ICON_R%d", n);
        FEObject *c1 = Find(pkg, divided ? "DIV_COLUMN_ONE_R%d" : "COLUMN_ONE_R%d", n);
        FEObject *c2 = Find(pkg, divided ? "DIV_COLUMN_TWO_R%d" : "COLUMN_TWO_R%d", n);
        FEObject *c3 = Find(pkg, divided ? "DIV_COLUMN_THREE_R%d" : "COLUMN_THREE_R%d", n);
        // A row missing any of its objects gets no slot, so the slot count can be below kRows and
        // a slot's index need not be its row number less one.
        if (row && backing && icon && c1 && c2 && c3)
            AddSlot(new FESingleLineMatchupSlot(row, backing, icon, c1, c2, c3, n));
    }
}

// Same row-by-row build as the single-line table, with a left and a right backing.
void FEEventMatchup::BuildDoubleLineRows() {
    const char *pkg = GetPackageName();
    for (int n = 1; n <= kRows; ++n) {
        FEObject *row = Find(pkg, "DOUBLE_LINE_DATA_ROW_%d", n);
        FEObject *left = Find(pkg, "DL_BG_LEFT_R%d", n);
        FEObject *right = Find(pkg, "DL_BG_RIGHT_R%d", n);
        FEObject *icon = Find(pkg, "DL_ORG_ICON_LEFT_R%d", n);
        // The order must match the slot constructor. The null keeps the place of the middle
        // column's bottom text, so that the later entries do not shift.
        FEObject *const texts[6] = {
            Find(pkg, "DL_COLUMN_TWO_TEXT1_R%d", n),   Find(pkg, "DL_COLUMN_TWO_TEXT2_R%d", n),
            Find(pkg, "DL_COLUMN_THREE_TEXT1_R%d", n), nullptr,
            Find(pkg, "DL_COLUMN_FOUR_TEXT1_R%d", n),  Find(pkg, "DL_COLUMN_FOUR_TEXT2_R%d", n),
        };
        // The first column's two texts may be missing.
        if (row && left && right && icon && texts[2] && texts[4] && texts[5])
            AddSlot(new FEDoubleLineMatchupSlot(row, left, right, icon, texts, n));
    }
}

// part matters only in the divided layout, where below 1 means the top title and anything else the
// bottom one.
void FEEventMatchup::SetTableTitle(const char *text, int part) {
    unsigned hash = 0;
    switch (keTableType) {
    case eMode_SingleLine:
        hash = kSingleTitle;
        break;
    case eMode_DoubleLine:
        hash = kDoubleTitle;
        break;
    case eMode_Divided:
        hash = part < 1 ? kDividedTopTitle : kDividedBottomTitle;
        break;
    default:
        return;
    }
    Show(FE::Object::FindObject(GetPackageName(), hash), text ? text : "");
}

// Asks the package to show n lines by queueing a message named after the count: in the divided
// layout, n = 5 and part = 1 give "DIV_B_LINES_5". n is not checked against kRows.
void FEEventMatchup::SetNumSlotsVisible(int n, int part) {
    const char *prefix = nullptr;
    // The divided layout keeps this default too, so its presence test looks for the double table's
    // object.
    unsigned table = kDoubleTable;
    switch (keTableType) {
    case eMode_SingleLine:
        prefix = "SL_LINES_";
        table = kSingleTable;
        break;
    case eMode_DoubleLine:
        prefix = "DL_LINES_";
        break;
    case eMode_Divided:
        prefix = part < 1 ? "DIV_T_LINES_" : "DIV_B_LINES_";
        break;
    default:
        return;
    }
    // Nothing is queued unless the package holds the table and the front end exists.
    if (!FE::Object::FindObject(GetPackageName(), table) || !cFEng::mInstance)
        return;
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", prefix, n);
    cFEng::mInstance->QueuePackageMessage(FEHash(name), GetPackageName(), nullptr);
}

// Row 3 queues "HIGHLIGHT_3_P1". The name carries P1 whichever racer is meant.
void FEEventMatchup::HighlightSelection(int n) {
    if (!cFEng::mInstance)
        return;
    char name[64];
    std::snprintf(name, sizeof name, "HIGHLIGHT_%d_P1", n);
    cFEng::mInstance->QueuePackageMessage(FEHash(name), GetPackageName(), nullptr);
}

// The return keeps the base scroller from seeing a direction; other messages reach it unchanged.
void FEEventMatchup::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    for (unsigned direction : kPadDirections)
        if (msg == direction)
            return;
    ArrayScrollerMenu::NotificationMessage(msg, obj, param1, param2);
}

// Continue and Details have objects here; Back and other values are ignored.
void FEEventMatchup::SetButtonVisiblity(eEventMatchupButton button, bool visible) {
    unsigned hash = 0;
    if (button == eEventMatchupButton_Continue)
        hash = kContinueButton;
    else if (button == eEventMatchupButton_Details)
        hash = kDetailsButton;
    else
        return;
    const char *pkg = GetPackageName();
    // The script and the visibility flag are both set, so a button that is hidden goes at once and
    // does not wait for its script.
    FE::Object::SetScript(pkg, hash, FEHashUpper(visible ? "SHOW" : "HIDE"), true);
    if (visible)
        FE::Object::SetVisible(pkg, hash);
    else
        FE::Object::SetInvisible(pkg, hash);
}

void FEEventMatchup::ShowBackground(bool visible) {
    for (unsigned hash : kBackground)
        visible ? FE::Object::SetVisible(GetPackageName(), hash)
                : FE::Object::SetInvisible(GetPackageName(), hash);
}

// Hiding needs no script, while showing sets visibility first and then restarts the group's "Show"
// script.
void FEEventMatchup::ShowTimer(bool visible) {
    const char *pkg = GetPackageName();
    if (!visible) {
        FE::Object::SetInvisible(pkg, kTimerGroup);
        return;
    }
    FE::Object::SetVisible(pkg, kTimerGroup);
    FE::Object::SetScript(pkg, kTimerGroup, FEHashUpper("Show"), true);
}

// Takes the hash of a localized string, unlike SetTimerDisplay, which takes finished text.
void FEEventMatchup::SetTimerTitle(unsigned textHash) {
    Show(FE::Object::FindObject(GetPackageName(), kTimerTitle), Localize::GetLocalizedString(textHash));
}

void FEEventMatchup::SetTimerDisplay(const char *text) {
    Show(FE::Object::FindObject(GetPackageName(), kTimerText), text ? text : "");
}
