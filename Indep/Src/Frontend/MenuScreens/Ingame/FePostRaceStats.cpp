/*
 * Shows post-race figures as rows of label, sub-label and value, and switches the screen's
 * prompts, art and timer. The constructor builds one StatSlot for each row it finds in the
 * package; a BaseDatum holds a row's texts, and StatSlot::Update prints them when the slot is
 * given that datum. The remaining methods look objects up by hash and set their text, visibility
 * or script, sharing the small helpers below.
 */
#include "Frontend/MenuScreens/Ingame/FePostRaceStats.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"

#include <cstdio>

namespace {

// Taking the array by reference lets sizeof give the real buffer size; longer text is cut and
// still terminated, and null becomes empty.
void Copy(char (&out)[BaseDatum::kTextSize], const char *text) {
    std::snprintf(out, sizeof out, "%s", text ? text : "");
}

// A null object is skipped, so callers can pass a lookup's result straight in.
void Show(FEObject *obj, const char *text) {
    if (obj)
        FE::String::Printf(obj, "{0:s}", text ? text : "");
}

void Visible(const char *pkg, unsigned hash, bool show) {
    show ? FE::Object::SetVisible(pkg, hash) : FE::Object::SetInvisible(pkg, hash);
}

} // namespace

void BaseDatum::SetLabel(const char *text) {
    Copy(macLabel, text);
}

void BaseDatum::SetSubLabel(const char *text) {
    Copy(macSubLabel, text);
}

void BaseDatum::SetStat(const char *text) {
    Copy(macStat, text);
}

void StatSlot::Update(ArrayDatum *datum, bool selected, FEObject *cursor) {
    // The base updates first, so the un-highlight script below has the last word even for the
    // selected row.
    ArraySlot::Update(datum, selected, cursor);
    // Rows never stay highlighted.
    if (FEngObject && scripts)
        FE::Object::SetScript(FEngObject, scripts->unHighHash, true);
    // The cast gives null for an empty slot or another kind of datum, and this method then leaves
    // the texts alone.
    auto *d = dynamic_cast<BaseDatum *>(datum);
    if (!d)
        return;
    Show(label, d->GetLabel());
    Show(subLabel, d->GetSubLabel());
    Show(value, d->GetStat());
}

FePostRaceStats::FePostRaceStats(ScreenConstructorData *data)
    : ArrayScrollerMenu(data, 1, kRows, false, false) {
    sInstance = this;
    const char *pkg = GetPackageName();
    // Object names count from 1, so the first row looks up DATA_ROW_1 and COLUMN_ONE_R1. A row
    // lacking its group, first or third column gets no slot.
    for (int n = 1; n <= kRows; ++n) {
        FEObject *row = FE::Object::FindObject(pkg, FE::String::HashString("DATA_ROW_%d", n));
        FEObject *one = FE::Object::FindObject(pkg, FE::String::HashString("COLUMN_ONE_R%d", n));
        FEObject *two = FE::Object::FindObject(pkg, FE::String::HashString("COLUMN_TWO_R%d", n));
        FEObject *three = FE::Object::FindObject(pkg, FE::String::HashString("COLUMN_THREE_R%d", n));
        // The middle column may be missing.
        if (row && one && three)
            AddSlot(new StatSlot(row, one, two, three));
    }
    // Set after the loop, once the slots have been added.
    SetInitialPosition(0, -1);
}

FePostRaceStats::~FePostRaceStats() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FePostRaceStats::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    // Direction presses stop here, so the base scroller doesn't get to act on them.
    if (msg == PAD_UP || msg == PAD_DOWN || msg == PAD_LEFT || msg == PAD_RIGHT)
        return;
    ArrayScrollerMenu::NotificationMessage(msg, obj, param1, param2);
}

void FePostRaceStats::ShowScreen(bool show) {
    const char *pkg = GetPackageName();
    Visible(pkg, kMainGroup, show);
    Visible(pkg, kHelpGroup, show);
    // The timer group follows the whole screen, so showing the screen brings it back even after
    // ShowTimer(false); hide it again afterwards if it isn't wanted.
    Visible(pkg, kTimerGroup, show);
}

void FePostRaceStats::SetPlayerName(const char *text) {
    Show(FE::Object::FindObject(GetPackageName(), kPlayerName), text);
}

void FePostRaceStats::ShowLTrigger(bool show) {
    Visible(GetPackageName(), kLTrigger, show);
}

void FePostRaceStats::ShowRTrigger(bool show) {
    Visible(GetPackageName(), kRTrigger, show);
}

void FePostRaceStats::ShowAButton(bool show) {
    for (unsigned hash : kAButton)
        Visible(GetPackageName(), hash, show);
}

void FePostRaceStats::ShowBButton(bool show) {
    for (unsigned hash : kBButton)
        Visible(GetPackageName(), hash, show);
}

void FePostRaceStats::ShowArrows(bool show) {
    for (unsigned hash : kArrows)
        Visible(GetPackageName(), hash, show);
}

void FePostRaceStats::ShowTotaledArt(bool show) {
    for (unsigned hash : kTotaledArt)
        Visible(GetPackageName(), hash, show);
    // The A button follows the art both ways. A caller that hides the art but wants the button
    // must call ShowAButton(true) after this.
    ShowAButton(show);
}

void FePostRaceStats::ShowTimer(bool show) {
    const char *pkg = GetPackageName();
    Visible(pkg, kTimerGroup, show);
    // The script runs just on showing; hiding changes visibility alone.
    if (show)
        FE::Object::SetScript(pkg, kTimerGroup, FEHashUpper("Show"), true);
}

void FePostRaceStats::SetTimerTitle(unsigned textHash) {
    Show(FE::Object::FindObject(GetPackageName(), kTimerTitle), Localize::GetLocalizedString(textHash));
}

void FePostRaceStats::SetTimerDisplay(const char *text) {
    Show(FE::Object::FindObject(GetPackageName(), kTimerText), text);
}

// The count becomes a script name: 4 gives "items4", whose hash is run on each object in kItems
// and then queued to the package as a message.
void FePostRaceStats::SetNumSlotsVisible(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "items%d", n);
    const unsigned script = FEHashUpper(name);
    for (unsigned hash : kItems)
        FE::Object::SetScript(GetPackageName(), hash, script, true);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(script, GetPackageName(), nullptr);
}
