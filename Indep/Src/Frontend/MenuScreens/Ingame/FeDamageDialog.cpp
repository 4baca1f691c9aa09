/*
 * Drives a three-button dialog by finding objects in its package by hash, then printing text into
 * them or running scripts on them. Construction publishes the live instance and runs Setup, after
 * which callers fill in labels, costs and counts and may switch to the two-button layout.
 * mLastButtonHash is shared by Setup, SetTwoButtonDialog and both message handlers: it holds the
 * last highlight seen, and the sounds depend on whether the current button still matches it.
 */
#include "Frontend/MenuScreens/Ingame/FeDamageDialog.hpp"

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"

namespace {
// Highlight moves that would repeat the sound of the button already current.
constexpr unsigned kSoundMessageA = 0x480DF13Fu;
constexpr unsigned kSoundMessageB = 0xB205316Cu;
} // namespace

FeDamageDialog::FeDamageDialog(ScreenConstructorData *data) : MenuScreen(data) {
    mInstance = this;
    Setup();
}

FeDamageDialog::~FeDamageDialog() {
    // A newer dialog may have registered itself before this one is destroyed, and its pointer must
    // survive.
    if (mInstance == this)
        mInstance = nullptr;
}

void FeDamageDialog::Setup() {
    const char *pkg = GetPackageName();
    FE::Button::SetCurrentButton(pkg, sButtonHashes[0], true);
    for (unsigned hash : sButtonHashes)
        FE::Button::EnableButton(pkg, hash);
    // The current button is read back rather than assumed to be button 0; with none current the
    // hash keeps its old value.
    if (FEObject *current = FE::Button::GetCurrentButton(pkg))
        mLastButtonHash = current->NameHash;
    // Each level in turn, so the bar starts full with every segment's script run.
    for (int level = 0; level <= 3; ++level)
        SetDamageLevel(level);
    // Starting from -1 means only a definite 0 hides the cash; if the query leaves the value
    // alone, the cash stays on screen.
    int hasCash = -1;
    gTheDALManager.GetInt(INT_EVENT_HAS_CASH, hasCash, -1, -1, -1);
    if (hasCash == 0 && cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper("HIDE_CASH"), pkg, nullptr);
}

void FeDamageDialog::SetTwoButtonDialog() {
    const char *pkg = GetPackageName();
    mbTwoButtons = true;
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(kTwoButtonMessage, pkg, nullptr);
    // The highlight moves to button 1 before button 0 is disabled, so it isn't left on a dead
    // button. The stored hash is refreshed below, or the next press would be compared with button
    // 0.
    FE::Button::SetCurrentButton(pkg, sButtonHashes[1], true);
    FE::Button::DisableButton(pkg, sButtonHashes[0]);
    FE::Button::EnableButton(pkg, sButtonHashes[1]);
    FE::Button::EnableButton(pkg, sButtonHashes[2]);
    if (FEObject *current = FE::Button::GetCurrentButton(pkg))
        mLastButtonHash = current->NameHash;
}

void FeDamageDialog::SetButtonLabel(int i, unsigned textHash) {
    if (i < 0 || i > 2)
        return;
    Localised(sButtonHashes[i], textHash);
}

void FeDamageDialog::Localised(unsigned object, unsigned textHash) {
    if (FEObject *obj = FE::Object::FindObject(GetPackageName(), object))
        FE::String::Printf(obj, "{0:s}", Localize::GetLocalizedString(textHash));
}

// The localised string is itself the format, and the amount is its argument.
void FeDamageDialog::Cash(unsigned object, int amount) {
    if (FEObject *obj = FE::Object::FindObject(GetPackageName(), object))
        FE::String::Printf(obj, Localize::GetLocalizedString(kCashFormat), amount);
}

void FeDamageDialog::Count(unsigned object, int n) {
    char text[128];
    FE::String::LocSNPrintf(text, sizeof text, Localize::GetLocalizedString(kCountFormat), n);
    if (FEObject *obj = FE::Object::FindObject(GetPackageName(), object))
        FE::String::PrintfText(obj, text);
}

void FeDamageDialog::SetDamageLevel(int level) {
    if (level < 0 || level > 3)
        return;
    // All three segments are set on each call, so the bar can go down as well as up: level 2 gives
    // FILLED, FILLED, UNFILLED.
    for (int i = 0; i < 3; ++i)
        FE::Object::SetScript(GetPackageName(), kDamageBar[i], FEHashUpper(i < level ? "FILLED" : "UNFILLED"),
                              true);
}

void FeDamageDialog::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    // The base handles the press first, so the button read below is the one current afterwards. A
    // changed highlight plays 7 for left or 8 for right; an unchanged or absent one plays 22 or
    // 23.
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    if (msg != PAD_LEFT && msg != PAD_RIGHT)
        return;
    FEObject *current = FE::Button::GetCurrentButton(GetPackageName());
    if (current && current->NameHash != mLastButtonHash) {
        mLastButtonHash = current->NameHash;
        FESound::PlayId(msg == PAD_LEFT ? 7 : 8);
    } else {
        FESound::PlayId(msg == PAD_LEFT ? 22 : 23);
    }
}

// Filters two messages and passes the trigger of any other through. Storing the new hash here
// silences a second message for the same highlight, and NotificationMessage will then see that
// highlight as unchanged too.
eMenuSoundTriggers FeDamageDialog::NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) {
    if (msg != kSoundMessageA && msg != kSoundMessageB)
        return trigger;
    FEObject *current = FE::Button::GetCurrentButton(GetPackageName());
    if (!current || current->NameHash == mLastButtonHash)
        return UISND_NONE;
    mLastButtonHash = current->NameHash;
    return trigger;
}
