/*
 * Ties a menu of up to three buttons to its flow: construction publishes the live instance and
 * binds the buttons, then the flow sets the texts and the button count. Left and right presses are
 * answered with a sound. The hash of the last current button is kept between calls, because a
 * press counts as a move only when the current button differs from it.
 */
#include "Frontend/MenuScreens/Ingame/FEPostRacePractice.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"

FEPostRacePractice::FEPostRacePractice(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    Setup();
}

FEPostRacePractice::~FEPostRacePractice() {
    // A later instance may have taken the pointer over, and it must survive this one's
    // destruction.
    if (sInstance == this)
        sInstance = nullptr;
}

void FEPostRacePractice::Setup() {
    const char *pkg = GetPackageName();
    mpButton1 = FE::Object::FindObject(pkg, sSmallButtonHashes[0]);
    mpButton2 = FE::Object::FindObject(pkg, sSmallButtonHashes[1]);
    mpButton3 = FE::Object::FindObject(pkg, sSmallButtonHashes[2]);
    FE::Button::SetCurrentButton(pkg, sSmallButtonHashes[0], true);
    FE::Button::EnableButton(pkg, sSmallButtonHashes[0]);
    FE::Button::EnableButton(pkg, sSmallButtonHashes[1]);
    mLastButtonHash = sSmallButtonHashes[0];
    mnCurrentButtonID = 0;
}

void FEPostRacePractice::SetText(unsigned hash, const char *text) {
    if (FEObject *obj = FE::Object::FindObject(GetPackageName(), hash))
        FE::String::Printf(obj, "{0:s}", text ? text : "");
}

void FEPostRacePractice::SetNumberOfButtons(int n) {
    static const char *const kScripts[3] = {"ONE_BUTTON", "TWO_BUTTON", "THREE_BUTTON"};
    if (n < 1 || n > 3)
        return;
    const char *pkg = GetPackageName();
    // Starts at 1, so the first button is left as it is. With n = 2, button 1 is enabled, button 2
    // is disabled and kScripts[1], "TWO_BUTTON", runs.
    for (int i = 1; i < 3; ++i) {
        if (i < n)
            FE::Button::EnableButton(pkg, sSmallButtonHashes[i]);
        else
            FE::Button::DisableButton(pkg, sSmallButtonHashes[i]);
    }
    FE::Button::SetCurrentButton(pkg, sSmallButtonHashes[0], true);
    mLastButtonHash = sSmallButtonHashes[0];
    FE::Object::SetScript(pkg, kButtonGroup, FEHashUpper(kScripts[n - 1]), true);
}

void FEPostRacePractice::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    if (msg != PAD_LEFT && msg != PAD_RIGHT)
        return;
    FEObject *current = FE::Button::GetCurrentButton(GetPackageName());
    // With no current button, or the same one as before, the other pair of sounds plays.
    if (current && current->NameHash != mLastButtonHash) {
        mLastButtonHash = current->NameHash;
        FESound::PlayId(msg == PAD_LEFT ? 7 : 8);
    } else {
        FESound::PlayId(msg == PAD_LEFT ? 22 : 23);
    }
}
