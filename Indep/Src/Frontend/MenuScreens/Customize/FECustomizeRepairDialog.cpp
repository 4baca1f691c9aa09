/*
 * Shows what a repair costs against the player's cash and markers and tracks which of three
 * payment icons is selected. The setters store their figure and print it; Init then reads the
 * stored figures, so it has to come after them. Highlighting and disabling happen through messages
 * queued to the screen's package, while mCurrentSelected and mIsIconAvailable hold the state
 * behind them.
 */
#include "Frontend/MenuScreens/Customize/FECustomizeRepairDialog.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"

#include <cstdio>

namespace {

// The one damage level that Init treats as totalled.
constexpr int kDamageTotaled = 3;
constexpr unsigned kMoneyFormat = 0xE97F5CFC;

// Pairs of object and text hashes, written once by the constructor; texts that depend on the
// player's figures have setters instead.
const struct {
    unsigned Object;
    unsigned Text;
} kFixedTexts[] = {
    {0x2BD9F6BD, 0xC58D2B61}, {0x04DA37D9, 0x8B26110A}, {0x96792F80, 0x664C9A61}, {0x94B51F10, 0xF6B3F520},
    {0x96792F81, 0xBD60322E}, {0xD8BAAB4A, 0x8710442F}, {0x25B4E80B, 0xAE9D7B85}, {0x72AF24CC, 0xDA99270A},
};

} // namespace

FECustomizeRepairDialog::FECustomizeRepairDialog(ScreenConstructorData *data) : MenuScreen(data) {
    mInstance = this;
    if (const char *package = GetPackageName())
        for (const auto &t : kFixedTexts)
            FE::String::SetLanguageHash(package, t.Object, t.Text);
}

FECustomizeRepairDialog::~FECustomizeRepairDialog() {
    // Clears the pointer only if it is still this dialog's, so a dialog opened meanwhile stays
    // registered.
    if (mInstance == this)
        mInstance = nullptr;
}

// The figure is stored even when there is no package to print to, because Init compares it with
// the cost.
void FECustomizeRepairDialog::SetCash(int cash) {
    mCash = cash;
    if (const char *package = GetPackageName())
        FE::String::Printf(package, FEHashUpper("CASH_AVAILABLE_DATA"),
                           Localize::GetLocalizedString(kMoneyFormat), cash);
}

void FECustomizeRepairDialog::SetRepairCost(int cost) {
    mCost = cost;
    if (const char *package = GetPackageName())
        FE::String::Printf(package, 0x55769933u, Localize::GetLocalizedString(kMoneyFormat), cost);
}

void FECustomizeRepairDialog::SetNumRepairMarkers(int n) {
    mNumRepairMarkers = n;
    // An int's plain digits and sign take at most eleven characters, as in -2147483648, plus the
    // terminator.
    char text[12];
    FE::String::LocSPrintf(text, "{0:d}", n);
    if (const char *package = GetPackageName())
        if (FEObject *obj = FE::Object::FindObject(package, 0x19141B1Cu))
            FE::String::PrintfText(obj, text);
}

void FECustomizeRepairDialog::SetNumTotalledMarkers(int n) {
    mNumTotalledMarkers = n;
    char text[12];
    FE::String::LocSPrintf(text, "{0:d}", n);
    if (const char *package = GetPackageName())
        if (FEObject *obj = FE::Object::FindObject(package, FEHashUpper("TOTAL_MARKER_DATA")))
            FE::String::PrintfText(obj, text);
}

// Repair markers pay only for a car that is not totalled, totalled markers only for one that is. A
// totalled car with two repair markers and no totalled marker therefore starts on cash.
void FECustomizeRepairDialog::Init(int damageLevel) {
    mDamageLevel = damageLevel;
    const bool totalled = damageLevel == kDamageTotaled;
    if (mNumRepairMarkers > 0 && !totalled) {
        mIsIconAvailable[ICON_REPAIR_MARKER] = true;
        mCurrentSelected = ICON_REPAIR_MARKER;
    } else if (totalled && mNumTotalledMarkers > 0) {
        mIsIconAvailable[ICON_TOTALLED_MARKER] = true;
        mCurrentSelected = ICON_TOTALLED_MARKER;
    } else {
        // Cash is the fallback selection whether or not it covers the cost; the flag below decides
        // if its icon is usable.
        mCurrentSelected = ICON_CASH;
    }
    // Equal amounts suffice: 500 in cash pays a cost of 500.
    mIsIconAvailable[ICON_CASH] = mCash >= mCost;
    SelectIcon(mCurrentSelected);
    DisableIcons();
}

// Builds the message name from the format and the number and sends its hash. The longest name
// used, UNHIGHLIGHT_MARKER_3, has 20 characters and fits the buffer. Without a cFEng instance
// nothing is sent.
void FECustomizeRepairDialog::Queue(const char *format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper(name), GetPackageName(), nullptr);
}

// Changes only what is shown: mCurrentSelected is left to Init and Scroll.
void FECustomizeRepairDialog::SelectIcon(int icon) {
    // Out of range icons go to the nearest end: -1 becomes 0 and 5 becomes 2.
    icon = icon < 0 ? 0 : icon > 2 ? 2 : icon;
    // All markers are unhighlighted first, so just the chosen one ends up lit. The disable
    // messages follow last, so they come after the highlighting for an icon that cannot be used.
    for (int i = 1; i <= NUM_ICONS; ++i)
        Queue("UNHIGHLIGHT_MARKER_%d", i);
    Queue("HIGHLIGHT_MARKER_%d", icon + 1);
    DisableIcons();
}

void FECustomizeRepairDialog::DisableIcons() {
    // Icons count from 0 in the array and from 1 in the message names, so ICON_CASH sends
    // DISABLE_3.
    for (int i = 0; i < NUM_ICONS; ++i)
        if (!mIsIconAvailable[i])
            Queue("DISABLE_%d", i + 1);
}

// With no icon lit the selection stays: a round of three steps at most.
void FECustomizeRepairDialog::Scroll(int step) {
    int at = mCurrentSelected;
    for (int tries = 0; tries < NUM_ICONS; ++tries) {
        // Adding NUM_ICONS keeps the remainder from going negative: from icon 0 a step of -1 gives
        // (0 - 1 + 3) % 3 = 2. The third try is back at the start, so a sole usable icon selects
        // itself again.
        at = (at + step + NUM_ICONS) % NUM_ICONS;
        if (mIsIconAvailable[at]) {
            mCurrentSelected = at;
            break;
        }
    }
    SelectIcon(mCurrentSelected);
}

void FECustomizeRepairDialog::ScrollLeft() {
    Scroll(-1);
}

void FECustomizeRepairDialog::ScrollRight() {
    Scroll(1);
}
