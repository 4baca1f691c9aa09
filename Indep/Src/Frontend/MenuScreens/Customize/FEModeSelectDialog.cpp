/*
 * Drives the race-mode dialog's buttons by name hash: the caller unlocks or locks drift, places
 * the cursor for a mode, and later reads back the hash of the button under it. The newest dialog
 * is reachable through mInstance.
 */
#include "Frontend/MenuScreens/Customize/FEModeSelectDialog.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"

FEModeSelectDialog::FEModeSelectDialog(ScreenConstructorData *data)
    : MenuScreen(data), mpPackage(data ? data->pPackage : nullptr) {
    mInstance = this;
    FE::String::SetLanguageHash(PackageFilename, kTitle, kTitleText);
}

FEModeSelectDialog::~FEModeSelectDialog() {
    // A newer dialog may already have registered itself; only the current one clears the pointer.
    if (mInstance == this)
        mInstance = nullptr;
}

void FEModeSelectDialog::EnableDriftIcon() {
    FE::Object::SetScript(PackageFilename, kDriftButton, FEHash("UNHIGHLIGHT"), true);
    FE::Object::SetScript(PackageFilename, kDriftLock, FEHash("HIDE"), true);
    FE::Button::EnableButton(PackageFilename, kDriftButton);
}

// Changes the look, the lock and the button's usability together, as EnableDriftIcon does in
// reverse.
void FEModeSelectDialog::DisableDriftIcon() {
    FE::Object::SetScript(PackageFilename, kDriftButton, FEHashUpper("Inactive"), true);
    FE::Object::SetScript(PackageFilename, kDriftLock, FEHash("SHOW"), true);
    FE::Button::DisableButton(PackageFilename, kDriftButton);
}

void FEModeSelectDialog::SetCurrentButton(DALVehicleCommands::RaceMode mode) {
    if (!mpPackage)
        return;
    // Grip is the fallback for any mode not tested below.
    unsigned button = kGripButton;
    if (mode == DALVehicleCommands::MODE_DRAG)
        button = kDragButton;
    else if (mode == DALVehicleCommands::MODE_SPEED)
        button = kSpeedButton;
    else if (mode == DALVehicleCommands::MODE_DRIFT)
        button = kDriftButton;
    FE::Button::SetCurrentButton(PackageFilename, button, true);
}

unsigned FEModeSelectDialog::GetCurrentButton() const {
    if (!mpPackage)
        return 0;
    const FEObject *button = FE::Button::GetCurrentButton(PackageFilename);
    return button ? button->NameHash : 0;
}
