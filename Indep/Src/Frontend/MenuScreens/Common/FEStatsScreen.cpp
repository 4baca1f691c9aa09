/*
 * Binds a one-column scrolling table to numbered interface objects and steers it. The constructor
 * registers a slot for each complete row and then calls Setup, which empties the data, so flows
 * add their statistics afterwards through sInstance. A slot's Update prints the two texts of the
 * datum it is given. Input goes to the base scroller first, and up or down then runs the list on
 * towards its end.
 */
#include "Frontend/MenuScreens/Common/FEStatsScreen.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstdio>

namespace {

// Taking the array by reference keeps sizeof at the full 50 bytes; with a pointer parameter it
// would be the size of a pointer. Null text is stored as an empty label.
void CopyLabel(char (&out)[CareerStatDatum::kLabelSize], const char *text) {
    std::snprintf(out, sizeof out, "%s", text ? text : "");
}

} // namespace

void CareerStatDatum::SetLabel(const char *text) {
    CopyLabel(mLabel1, text);
}

void CareerStatDatum::SetSubLabel(const char *text) {
    CopyLabel(mLabel2, text);
}

void CareerStatSlot::Update(ArrayDatum *datum, bool isSelected, FEObject *cursor) {
    ArraySlot::Update(datum, isSelected, cursor);
    // Anything offering a label and a value may be shown.
    auto *stat = dynamic_cast<CareerStatDatum *>(datum);
    // A null datum, or one of another type, stops here after the base update, and this method
    // leaves both texts as they were.
    if (!stat)
        return;
    if (label)
        FE::String::Printf(label, "{0:s}", stat->GetLabel());
    if (subLabel)
        FE::String::Printf(subLabel, "{0:s}", stat->GetSubLabel());
}

FEStatsScreen::FEStatsScreen(ScreenConstructorData *data) : ArrayScrollerMenu(data, 1, kRows, true, false) {
    sInstance = this;
    const char *pkg = GetPackageName();
    // Object names count from 1: row 3 is made of ROW_3, COLUMN_1_DATA_3 and COLUMN_2_DATA_3. A
    // row missing any of the three gets no slot.
    for (int n = 1; n <= GetWidth() * GetHeight(); ++n) {
        FEObject *row = FE::Object::FindObject(pkg, FE::String::HashString("ROW_%d", n));
        FEObject *label = FE::Object::FindObject(pkg, FE::String::HashString("COLUMN_%d_DATA_%d", 1, n));
        FEObject *value = FE::Object::FindObject(pkg, FE::String::HashString("COLUMN_%d_DATA_%d", 2, n));
        if (row && label && value)
            AddSlot(new CareerStatSlot(row, label, value));
    }
    Setup();
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(bStringHash("PLATFORM_NOTWII"), pkg, nullptr);
}

FEStatsScreen::~FEStatsScreen() {
    // Another screen may have been built before this one is destroyed; the test keeps its pointer
    // from being cleared.
    if (sInstance == this)
        sInstance = nullptr;
}

// Can be called again to empty the table for a new set of statistics; the data goes first, so the
// position and header are set on an empty list.
void FEStatsScreen::Setup() {
    ClearData();
    SetInitialPosition(0, -1);
    RefreshHeader();
}

void FEStatsScreen::SetText(unsigned hash, const char *text) {
    if (FEObject *obj = FE::Object::FindObject(GetPackageName(), hash))
        FE::String::Printf(obj, "{0:s}", text ? text : "");
}

void FEStatsScreen::SetToggleVisiblity(unsigned toggle, bool show) {
    FE::Object::SetScript(GetPackageName(), toggle == 1 ? kToggle1Group : kToggle2Group,
                          FEHashUpper(show ? "SHOW" : "HIDE"), true);
}

void FEStatsScreen::ShowTrackPreviewIcon(unsigned textureHash) {
    FEImage *image = FE::Image::FindImage(GetPackageName(), kTrackPreview);
    if (!image)
        return;
    FE::Object::SetVisible(image);
    FE::Image::SetTextureHash(image, textureHash);
}

void FEStatsScreen::HideTrackPreviewIcon() {
    if (FEObject *image = FE::Object::FindObject(GetPackageName(), kTrackPreview))
        FE::Object::SetInvisible(image);
}

void FEStatsScreen::DisableEventScroll() {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(kDisableScroll, nullptr, nullptr);
    if (FEObject *arrows = FE::Object::FindObject(GetPackageName(), kScrollArrows))
        FE::Object::SetInvisible(arrows);
}

// The scroll bar appears only when there are more entries than the 11 rows: 5 gives HIDE and
// SET_5, 11 gives HIDE and SET_11, 12 gives SHOW and SET_11. The literal 12 therefore has to stay
// one above kRows.
void FEStatsScreen::SetNumSlotsVisible(int n) {
    const char *pkg = GetPackageName();
    FE::Object::SetScript(pkg, kScrollBar, FEHashUpper(n >= 12 ? "SHOW" : "HIDE"), true);
    char name[64];
    std::snprintf(name, sizeof name, "SET_%d", n >= kRows ? kRows : n);
    FE::Object::SetScript(pkg, kTable, FEHashUpper(name), true);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper(name), pkg, nullptr);
}

void FEStatsScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    ArrayScrollerMenu::NotificationMessage(msg, obj, param1, param2);
    switch (msg) {
    case PAD_DOWN:
    case PAD_UP: {
        const bool down = msg == PAD_DOWN;
        // The run starts from whatever datum is current after the base call. With ten data and
        // index 4 current, down takes five steps to index 9. A negative index ends the loop before
        // it starts.
        const int count = GetNumData();
        int steps = 0;
        // Each step must move, or a datum the scroller skips would hold us.
        for (int at = GetIndex(GetCurrentDatum()); at >= 0 && at != (down ? count - 1 : 0);) {
            down ? ScrollDown() : ScrollUp();
            const int now = GetIndex(GetCurrentDatum());
            if (now == at)
                break;
            at = now;
            ++steps;
        }
        // Only moves made by this loop are counted, so a list already at its end here plays 20 or
        // 21 instead of 5 or 6.
        FESound::PlayId(down ? (steps ? 5 : 20) : (steps ? 6 : 21));
        break;
    }
    case kMouseLeftPress:
        if (obj && cFEng::mInstance) {
            // A click on either toggle arrow is queued as the matching pad message for this
            // package, so whatever handles pad left and right serves the mouse too.
            if (obj->NameHash == kToggleRightArrow)
                cFEng::mInstance->QueueGameMessage(PAD_RIGHT, GetPackageName(), 255);
            else if (obj->NameHash == kToggleLeftArrow)
                cFEng::mInstance->QueueGameMessage(PAD_LEFT, GetPackageName(), 255);
        }
        break;
    default:
        break;
    }
}
