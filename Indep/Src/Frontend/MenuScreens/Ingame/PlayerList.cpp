/*
 * Fills a table of up to 12 rows and six text columns from SeriesDatum entries and marks rows by
 * running FEng scripts. The constructor publishes the live instance and runs Setup, which finds
 * the page's objects by hashed name and makes one SeriesSlot per complete row. SeriesSlot::Update
 * then copies a datum's six texts to its row. Titles, the timer and the highlights bypass the data
 * and act on the page's objects directly.
 */
#include "Frontend/MenuScreens/Ingame/PlayerList.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"

#include <cstdio>

namespace {

constexpr unsigned kAccept = 0x406415E3u;
constexpr const char *kColumnNames[SeriesDatum::kColumns] = {"COLUMN_ONE_R%d",   "COLUMN_TWO_R%d",
                                                             "COLUMN_THREE_R%d", "COLUMN_FOUR_R%d",
                                                             "COLUMN_FIVE_R%d",  "COLUMN_SIX_R%d"};

// A null object is skipped and a null text shows as empty, so a failed lookup can be passed
// straight in. The text is an argument of the format, so format characters inside it are not
// interpreted.
void Show(FEObject *obj, const char *text) {
    if (obj)
        FE::String::Printf(obj, "{0:s}", text ? text : "");
}

} // namespace

void SeriesDatum::SetLabel(int index, const char *text) {
    if (index < 0 || index >= kColumns)
        return;
    // Cuts the text to the 50-byte cell: of 60 characters the first 49 stay, then the closing
    // null.
    std::snprintf(macLabel[index], sizeof macLabel[index], "%s", text ? text : "");
}

const char *SeriesDatum::GetLabel(int index) const {
    return index >= 0 && index < kColumns ? macLabel[index] : "";
}

SeriesSlot::SeriesSlot(FEObject *row, FEObject *const (&columns)[SeriesDatum::kColumns], int rowNumber)
    : ArraySlot(row), mpWholeRow(row), mnRowNumber(rowNumber) {
    for (int i = 0; i < SeriesDatum::kColumns; ++i)
        mpColumns[i] = columns[i];
}

void SeriesSlot::Update(ArrayDatum *datum, bool selected, FEObject *cursor) {
    ArraySlot::Update(datum, selected, cursor);
    // Rows never stay highlighted: the racers' marks are the list's own.
    if (FEngObject && scripts)
        FE::Object::SetScript(FEngObject, scripts->unHighHash, true);
    // A null datum or one of another type gives null here, and no column is written.
    auto *d = dynamic_cast<SeriesDatum *>(datum);
    if (!d)
        return;
    for (int i = 0; i < SeriesDatum::kColumns; ++i)
        Show(mpColumns[i], d->GetLabel(i));
}

PlayerList::PlayerList(ScreenConstructorData *data) : ArrayScrollerMenu(data, 1, kRows, false, false) {
    mpInstance = this;
    Setup();
}

PlayerList::~PlayerList() {
    if (mpInstance == this)
        mpInstance = nullptr;
}

void PlayerList::Setup() {
    const char *pkg = GetPackageName();
    // The continue button sits after the five titles, at index 5, which SetTableTitle's range
    // check keeps out of its reach.
    mapTitleFengObjects[kTitles] = FE::Object::FindObject(pkg, kContinueButton);
    FE::Object::SetScript(pkg, FEHashUpper("HELP_STANDINGS_GROUP"), FEHashUpper("HIDE"), true);
    for (int n = 1; n <= kRows; ++n) {
        FEObject *row = FE::Object::FindObject(pkg, FE::String::HashString("DATA_ROW_%d", n));
        FEObject *columns[SeriesDatum::kColumns];
        bool whole = row != nullptr;
        for (int c = 0; c < SeriesDatum::kColumns; ++c) {
            columns[c] = FE::Object::FindObject(pkg, FE::String::HashString(kColumnNames[c], n));
            whole = whole && columns[c];
        }
        // A row missing its own object or one of its six columns gets no slot, so the slots made
        // here hold no null column.
        if (whole)
            AddSlot(new SeriesSlot(row, columns, n));
    }
    // Titles start at the second column: index 0 is COLUMN_2_TITLE and index 4 is COLUMN_6_TITLE.
    for (int i = 0; i < kTitles; ++i)
        mapTitleFengObjects[i] =
            FE::Object::FindObject(pkg, FE::String::HashString("COLUMN_%d_TITLE", i + 2));
    ClearData();
    SetInitialPosition(0, -1);
}

void PlayerList::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    // Directional input stops here and does not reach the base list, so it cannot scroll the
    // table.
    if (msg == PAD_UP || msg == PAD_DOWN || msg == PAD_LEFT || msg == PAD_RIGHT)
        return;
    if (msg == kAccept)
        FESound::PlayId(1);
    ArrayScrollerMenu::NotificationMessage(msg, obj, param1, param2);
}

void PlayerList::SetScreenTitle(const char *text) {
    Show(FE::Object::FindObject(GetPackageName(), kScreenTitle), text);
}

void PlayerList::SetTableTitle(int i, const char *text) {
    if (i < 0 || i >= kTitles)
        return;
    Show(mapTitleFengObjects[i], text);
}

void PlayerList::SetButtonVisiblity(int button, bool show) {
    if (button != ePlayerListButton_Continue || !mapTitleFengObjects[kTitles])
        return;
    FE::Object::SetVisibility(mapTitleFengObjects[kTitles], show);
}

// With posScript "APOS" and n 3, the marker runs the script APOS3 and the row object DATA_ROW_3
// runs the highlight script.
void PlayerList::Highlight(const char *posScript, unsigned marker, int n) {
    const char *pkg = GetPackageName();
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", posScript, n);
    FE::Object::SetScript(pkg, marker, FEHashUpper(name), true);
    FE::Object::SetScript(pkg, FE::String::HashString("DATA_ROW_%d", n), kHighlightScript, true);
}

void PlayerList::HighlightSelection(int n) {
    Highlight("POS", kHighlight1, n);
}

void PlayerList::HighlightSelection2(int n) {
    Highlight("APOS", kHighlight2, n);
}

void PlayerList::ShowTimer(bool show) {
    const char *pkg = GetPackageName();
    if (!show) {
        FE::Object::SetInvisible(pkg, kTimerGroup);
        return;
    }
    FE::Object::SetVisible(pkg, kTimerGroup);
    FE::Object::SetScript(pkg, kTimerGroup, FEHashUpper("Show"), true);
}

void PlayerList::SetTimerTitle(unsigned textHash) {
    Show(FE::Object::FindObject(GetPackageName(), kTimerTitle), Localize::GetLocalizedString(textHash));
}

void PlayerList::SetTimerDisplay(const char *text) {
    Show(FE::Object::FindObject(GetPackageName(), kTimerText), text);
}

void PlayerList::SetNumSlotsVisible(int n) {
    char name[64];
    // For n 8 the package is sent the hash of "items8"; without a cFEng instance nothing is sent.
    std::snprintf(name, sizeof name, "items%d", n);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper(name), GetPackageName(), nullptr);
}
