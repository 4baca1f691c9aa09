/*
 * Switches the parts of the photo mode screen by hash: the controls text, the take-photo button
 * and the two help groups. The constructor publishes the live instance and queues a platform
 * message to the package, and each later call does nothing without a package name.
 */
#include "Frontend/MenuScreens/Ingame/FePhotoModeMenuScreen.hpp"

#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Nokra/bStringHash.hpp"

FePhotoModeMenuScreen::FePhotoModeMenuScreen(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    if (cFEng::mInstance && PackageFilename)
        cFEng::mInstance->QueuePackageMessage(bStringHash("PLATFORM_NOTWII"), PackageFilename, nullptr);
}

FePhotoModeMenuScreen::~FePhotoModeMenuScreen() {
    // Cleared only by the instance still registered, so a replacement screen keeps its pointer.
    if (sInstance == this)
        sInstance = nullptr;
}

void FePhotoModeMenuScreen::SetIsShowingControls(bool showing) {
    if (!PackageFilename)
        return;
    FEObject *text = FE::Object::FindObject(PackageFilename, kControlsString);
    // The text names one of two states, and a missing translation prints as empty.
    const char *s = Localize::GetLocalizedString(showing ? kControlsShownText : kControlsHiddenText);
    if (text)
        FE::String::PrintfText(text, s ? s : "");
}

void FePhotoModeMenuScreen::HideTakePhotoButton() {
    if (PackageFilename)
        FE::Object::SetInvisible(PackageFilename, kTakePhotoButton);
}

void FePhotoModeMenuScreen::ShowDPadHelp(bool show) {
    if (!PackageFilename)
        return;
    // The two helps are switched as a pair, so showing one hides the other.
    if (show) {
        FE::Object::SetVisible(PackageFilename, kDPadHelp);
        FE::Object::SetInvisible(PackageFilename, kStickHelp);
    } else {
        FE::Object::SetVisible(PackageFilename, kStickHelp);
        FE::Object::SetInvisible(PackageFilename, kDPadHelp);
    }
}
