/*
 * Switches the package's buttons, timer and background through hashed object names, and keeps
 * mpInstance on the live screen. Messages other than the four pad directions go on to the base
 * menu screen.
 */
#include "Frontend/MenuScreens/Hub/FEEventMatchup.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"

namespace {
// The table does not scroll by pad: the four directions are swallowed.
constexpr unsigned kPadDirections[4] = {0x72619778u, 0x911C0A4Bu, 0x9120409Eu, 0xB5971BF1u};
} // namespace

FEEventMatchup::FEEventMatchup(ScreenConstructorData *data) : MenuScreen(data) {
    mpInstance = this;
}

FEEventMatchup::~FEEventMatchup() {
    if (mpInstance == this)
        mpInstance = nullptr;
}

void FEEventMatchup::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    for (unsigned direction : kPadDirections)
        if (msg == direction)
            return;
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}

// Only Continue and Details map to an object here; a call for Back returns without touching the
// package.
void FEEventMatchup::SetButtonVisiblity(eEventMatchupButton button, bool visible) {
    unsigned hash = 0;
    if (button == eEventMatchupButton_Continue)
        hash = kContinueButton;
    else if (button == eEventMatchupButton_Details)
        hash = kDetailsButton;
    else
        return;
    const char *pkg = GetPackageName();
    // The script and the visible flag are changed together, so the button's animation state and
    // its visibility agree.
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

void FEEventMatchup::ShowTimer(bool visible) {
    const char *pkg = GetPackageName();
    // Hiding only clears the group's visibility, while each show also starts the "Show" script
    // again.
    if (!visible) {
        FE::Object::SetInvisible(pkg, kTimerGroup);
        return;
    }
    FE::Object::SetVisible(pkg, kTimerGroup);
    FE::Object::SetScript(pkg, kTimerGroup, FEHashUpper("Show"), true);
}
