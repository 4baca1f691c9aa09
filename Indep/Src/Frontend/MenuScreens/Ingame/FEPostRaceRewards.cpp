/*
 * Binds the screen's buttons and score slider at construction, then serves its flows by looking up
 * objects by hash in the package at each call. The table texts go through SetText, which picks an
 * object by text and layout; the timer and button texts name their object directly. Both end in
 * Show, which skips an object that was not found. Layout and timer changes run named scripts on
 * whole groups.
 */
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewards.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScoreSlider.hpp"

namespace {

void Show(FEObject *obj, const char *text) {
    // The text is an argument and not the format, so braces in it print as they are. Null text
    // clears the object.
    if (obj)
        FE::String::Printf(obj, "{0:s}", text ? text : "");
}

void Script(const char *pkg, unsigned object, const char *script) {
    FE::Object::SetScript(pkg, object, FEHashUpper(script), true);
}

} // namespace

FEPostRaceRewards::FEPostRaceRewards(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    Setup();
}

FEPostRaceRewards::~FEPostRaceRewards() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FEPostRaceRewards::Setup() {
    const char *pkg = GetPackageName();
    mnIndexOfPlayer = 0;
    // A button that is not found stays null here, and SetButtonVisiblity relies on that to skip
    // it.
    for (int i = 0; i < eRewardButton_Num; ++i)
        mapButtons[i] = FE::Object::FindObject(pkg, kButtonHashes[i]);
    FEObject *slider[6];
    for (int i = 0; i < 6; ++i)
        slider[i] = FE::Object::FindObject(pkg, FEHashUpper(kSliderObjects[i]));
    // The objects are passed by position, so the order of kSliderObjects must match the
    // constructor's parameters.
    mpScoreSlider =
        std::make_unique<FEHubScoreSlider>(slider[0], slider[1], slider[2], slider[3], slider[4], slider[5]);
}

void FEPostRaceRewards::ShowScreen(bool show) {
    show ? FE::Object::SetVisible(GetPackageName(), kMainGroup)
         : FE::Object::SetInvisible(GetPackageName(), kMainGroup);
}

void FEPostRaceRewards::SetScreenMode(int mode) {
    const char *pkg = GetPackageName();
    switch (mode) {
    case eRewardMode_Split:
        Script(pkg, kSingleGroup, "HIDE");
        Script(pkg, kDDayGroup, "HIDE");
        Script(pkg, kSplitGroup, "APPEAR");
        break;
    case eRewardMode_DDay:
        Script(pkg, kSingleGroup, "HIDE");
        Script(pkg, kDDayGroup, "SHOW");
        Script(pkg, kSplitGroup, "HIDE");
        break;
    // eRewardMode_Normal lands here too and runs no script, so the groups keep the state they had.
    default:
        break;
    }
}

void FEPostRaceRewards::SetButtonVisiblity(int button, bool show) {
    if (button < 0 || button >= eRewardButton_Num || !mapButtons[button])
        return;
    FE::Object::SetVisibility(mapButtons[button], show);
}

void FEPostRaceRewards::SetAButtonText(const char *text) {
    Show(FE::Object::FindObject(GetPackageName(), kAButtonText), text);
}

void FEPostRaceRewards::HideCashGroup() {
    FE::Object::SetInvisible(GetPackageName(), kCashGroup);
}

void FEPostRaceRewards::HideTopLine() {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper("FORMAT"), GetPackageName(), nullptr);
}

void FEPostRaceRewards::ShowTimer(bool show) {
    const char *pkg = GetPackageName();
    if (!show) {
        FE::Object::SetInvisible(pkg, kTimerGroup);
        return;
    }
    // Hiding only drops visibility, so each showing has to make the group visible as well as run
    // its script.
    FE::Object::SetVisible(pkg, kTimerGroup);
    Script(pkg, kTimerGroup, "Show");
}

void FEPostRaceRewards::SetTimerTitle(unsigned textHash) {
    Show(FE::Object::FindObject(GetPackageName(), kTimerTitle), Localize::GetLocalizedString(textHash));
}

void FEPostRaceRewards::SetTimerDisplay(const char *text) {
    Show(FE::Object::FindObject(GetPackageName(), kTimerText), text);
}

void FEPostRaceRewards::SetText(eRewardText which, bool split, const char *text) {
    if (which < 0 || which >= kReward_NumTexts)
        return;
    // Column 0 is the single layout and column 1 the split one. A zero entry means the text has no
    // object in that layout, and the call does nothing.
    const unsigned object = kRewardTextObjects[which][split ? 1 : 0];
    if (object != 0)
        Show(FE::Object::FindObject(GetPackageName(), object), text);
}

void FEPostRaceRewards::SetIndexed(eRewardText first, int i, bool split, const char *text) {
    // Checked before the addition, since first + 3 could still be a valid text and would overwrite
    // an unrelated object.
    if (i < 0 || i > 2)
        return;
    SetText(static_cast<eRewardText>(first + i), split, text);
}
