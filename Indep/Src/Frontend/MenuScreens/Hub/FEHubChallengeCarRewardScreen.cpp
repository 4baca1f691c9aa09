/*
 * Shows two reward cars side by side and lets the player pick one with up, down and accept. The
 * data reached through GetScreenData must be filled before Refresh, which writes it to the package
 * and puts the highlight back on the first car. Up and down change mIndexSelected, and accept
 * passes that index to FEManager. Those three messages end here; the rest go to the base menu
 * screen.
 */
#include "Frontend/MenuScreens/Hub/FEHubChallengeCarRewardScreen.hpp"

#include "Database/DAL/DALVehicleCommands.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEStreamedIcon.hpp"

FEHubChallengeCarRewardScreen *FEHubChallengeCarRewardScreen::sInstance = nullptr;

FEHubChallengeCarRewardScreen::FEHubChallengeCarRewardScreen(ScreenConstructorData *data)
    : MenuScreen(data), mStatsWidget(PackageFilename, kNumCars * kBarsPerCar, 0.0f, 0.25f) {
    // Cars count from 0 in the code but from 1 in the package, so car 0 uses CAR_LOGO_1.
    for (int k = 0; k < kNumCars; ++k)
        mFEStreamedIconHandle[k] = FEStreamedIcon::CreateStreamedIcon(
            FE::Image::FindImage(PackageFilename, FE::String::HashString("CAR_LOGO_%d", k + 1)));
    sInstance = this;
}

FEHubChallengeCarRewardScreen::~FEHubChallengeCarRewardScreen() {
    for (int k = 0; k < kNumCars; ++k) {
        // The commands belong to this screen, so a caller must not delete them after handing them
        // over. Deleting a null entry does nothing.
        delete mScreenData.mGetSliderStatsCommands[k];
        mScreenData.mGetSliderStatsCommands[k] = nullptr;
        if (mFEStreamedIconHandle[k])
            FEStreamedIcon::DestroyStreamedIcon(mFEStreamedIconHandle[k]);
    }
    if (sInstance == this)
        sInstance = nullptr;
}

void FEHubChallengeCarRewardScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1,
                                                        unsigned param2) {
    switch (msg) {
    case PAD_UP:
        MoveHighlightUp();
        break;
    case PAD_DOWN:
        MoveHighlightDown();
        break;
    case PAD_ACCEPT:
        FESound::PlayId(1);
        if (FEManager::mInstance)
            FEManager::mInstance->OnOptionSelected(static_cast<unsigned>(mIndexSelected),
                                                   FEStateManager::PAD_BUTTON_PRESSED);
        break;
    default:
        MenuScreen::NotificationMessage(msg, obj, param1, param2);
        break;
    }
}

void FEHubChallengeCarRewardScreen::Refresh() {
    for (int k = 0; k < kNumCars; ++k) {
        FE::String::Printf(PackageFilename, FE::String::HashString("DATA_CAR_%d", k + 1), "{0:s}",
                           Localize::GetLocalizedString(mScreenData.mCarNameHashes[k]));
        if (FEStreamedIcon *icon = FEStreamedIcon::Get(mFEStreamedIconHandle[k]))
            icon->ShowIcon(mScreenData.mManufacturersLogos[k]);
        const DALVehicleCommands::GetSliderStats *stats = mScreenData.mGetSliderStatsCommands[k];
        // A car without stats keeps its name and logo, and its bars are left as they were.
        if (!stats)
            continue;
        // Bars are numbered straight through both cars: bar 2 of car 1 is 3 * 1 + 2 = 5, the last
        // of the six the widget was built with.
        for (int j = 0; j < kBarsPerCar; ++j)
            mStatsWidget.SetValue(static_cast<unsigned>(kBarsPerCar * k + j), stats->Hashes[j],
                                  static_cast<unsigned>(stats->Levels[j]), stats->Values[j]);
    }
    FE::String::Printf(PackageFilename, FEHashUpper("TITLE_DATA"), "{0:s}",
                       Localize::GetLocalizedString(0xB100DC17u));
    mIndexSelected = 0;
    Highlight();
}

// Queues HIGHLIGHT1 or HIGHLIGHT2 for the package, so mIndexSelected must be set before the call.
void FEHubChallengeCarRewardScreen::Highlight() {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FE::String::HashString("HIGHLIGHT%d", mIndexSelected + 1),
                                              PackageFilename, nullptr);
}

// Jumps to the first car instead of stepping, which comes to the same with two cars. At the top
// only a different sound plays and no highlight is queued.
void FEHubChallengeCarRewardScreen::MoveHighlightUp() {
    if (mIndexSelected == 0) {
        FESound::PlayId(21);
        return;
    }
    mIndexSelected = 0;
    Highlight();
    FESound::PlayId(6);
}

// The mirror of MoveHighlightUp: jumps to the last car, or plays only the edge sound when already
// there.
void FEHubChallengeCarRewardScreen::MoveHighlightDown() {
    if (mIndexSelected == kNumCars - 1) {
        FESound::PlayId(20);
        return;
    }
    mIndexSelected = kNumCars - 1;
    Highlight();
    FESound::PlayId(5);
}
