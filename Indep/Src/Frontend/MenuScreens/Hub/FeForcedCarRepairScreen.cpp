/*
 * Draws the list of damaged cars and moves a highlight through it. The caller fills the ScreenData
 * through GetScreenData and then calls RefreshDisplay, which writes every text, resets the
 * highlight to the first row and sets the button callouts for that car. Up and down change the
 * highlight and refresh the callouts; accept sends the chosen row, counted from 0, to the
 * FEManager. Rows are counted from 1 in mIndexHighlighted and in the package's object names, but
 * from 0 in the array and in what the flow receives.
 */
#include "Frontend/MenuScreens/Hub/FeForcedCarRepairScreen.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"

#include <algorithm>

FeForcedCarRepairScreen *FeForcedCarRepairScreen::mInstance = nullptr;

namespace {

constexpr unsigned kMoneyFormat = 0xE97F5CFCu;

void Script(const char *package, unsigned object, const char *script) {
    FE::Object::SetScript(package, object, FEHashUpper(script), true);
}

// The text goes in as an argument and not as the format, so braces in a translation are printed
// and not read as fields.
void Localised(const char *package, unsigned object, unsigned label) {
    FE::String::Printf(package, object, "{0:s}", Localize::GetLocalizedString(label));
}

// Here the localised string is itself the format, which lets each language place the currency sign
// and the digits; it must hold a field that takes an int.
void Money(const char *package, unsigned object, int amount) {
    FE::String::Printf(package, object, Localize::GetLocalizedString(kMoneyFormat), amount);
}

// Queues a message for the package; without a cFEng it is dropped.
void Message(const char *package, unsigned message) {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(message, package, nullptr);
}

} // namespace

FeForcedCarRepairScreen::FeForcedCarRepairScreen(ScreenConstructorData *data) : MenuScreen(data) {
    mInstance = this;
    Localised(PackageFilename, 0x1B473D73u, 0x0F63CBE1u);
    Localised(PackageFilename, 0x92C47D2Eu, 0x0F63CBE1u);
    Localised(PackageFilename, 0xF6630882u, 0xBB59947Eu);
    Localised(PackageFilename, 0xBC000461u, 0xBB59947Eu);
}

FeForcedCarRepairScreen::~FeForcedCarRepairScreen() {
    // Only the screen that mInstance still points to clears it, so a replacement built earlier
    // stays registered.
    if (mInstance == this)
        mInstance = nullptr;
}

// The count as the package can show it: the flow fills at most five rows.
int FeForcedCarRepairScreen::NumCars() const {
    return std::clamp(mScreenData.numCarsForRepair, 0, kMaxCars);
}

void FeForcedCarRepairScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1,
                                                  unsigned param2) {
    switch (msg) {
    case PAD_UP:
        MoveHighlightUp();
        break;
    case PAD_DOWN:
        MoveHighlightDown();
        break;
    case PAD_ACCEPT:
        // The flow gets the row counted from 0: with the third row highlighted, mIndexHighlighted
        // is 3 and 2 is sent.
        if (FEManager::mInstance)
            FEManager::mInstance->OnOptionSelected(static_cast<unsigned>(GetIndexHighlighted()),
                                                   FEStateManager::PAD_BUTTON_PRESSED);
        break;
    default:
        MenuScreen::NotificationMessage(msg, obj, param1, param2);
        break;
    }
}

// Rewrites the whole screen from mScreenData. Call it after changing the data, since the setters
// of the flow write straight into the struct and nothing redraws by itself.
void FeForcedCarRepairScreen::RefreshDisplay() {
    const char *pkg = PackageFilename;
    const int cars = NumCars();
    // Picks the package's layout for the number of rows. The count is already clamped, so 7 cars
    // give SET_5 and a negative count gives SET_0.
    Message(pkg, FE::String::HashString("SET_%d", cars));
    FE::String::Printf(pkg, kRepairMarkerCount, "{0:d}", mScreenData.numRepairMarkers);
    FE::String::Printf(pkg, kTotalRepairMarkerCount, "{0:d}", mScreenData.numTotalRepairMarkers);
    Localised(pkg, FEHashUpper("TITLE_DATA"), mScreenData.titleLanguageHash);
    if (mScreenData.infoLanguageHash) {
        Localised(pkg, FEHashUpper("MESSAGE_TEXT"), mScreenData.infoLanguageHash);
        Script(pkg, FEHashUpper("INFO_TEXT_GROUP"), "SHOW");
    } else {
        Script(pkg, FEHashUpper("INFO_TEXT_GROUP"), "HIDE");
    }
    // HideCashElements has to come before this call if the cash text is to be left unwritten.
    if (!mCashElementsHidden)
        Money(pkg, FEHashUpper("CASH_DATA"), mScreenData.cash);
    for (int row = 1; row <= cars; ++row) {
        const CarRepairInfo &car = mScreenData.carsForRepair[row - 1];
        Localised(pkg, FE::String::HashString("CAR_DATA_%d", row), car.carNameHash);
        Money(pkg, FE::String::HashString("COST_%d_DATA", row), car.cashNeeded);
        const int level = static_cast<int>(car.damageLevel);
        // A level outside the enum leaves this row's header and bars untouched, while its name and
        // cost are already written.
        if (level < DAMAGE_REPAIRED || level > DAMAGE_TOTALED)
            continue;
        Localised(pkg, FE::String::HashString("DAMAGE_HEADER_%d", row), 0x62C864E4u);
        // The level is the number of filled bars: level 2 fills bars 1 and 2 and leaves 3
        // unfilled, and level 0 leaves all three unfilled.
        for (int bar = 1; bar <= kNumDamageBars; ++bar)
            Script(pkg, FE::String::HashString("DAMAGE_BAR_%d_%d", row, bar),
                   bar <= level ? "FILLED" : "UNFILLED");
    }
    // Each refresh puts the highlight back on the first row, so a row set by the caller beforehand
    // does not survive.
    mScreenData.mIndexHighlighted = 1;
    HighlightOption();
}

void FeForcedCarRepairScreen::HighlightOption() {
    const char *pkg = PackageFilename;
    // Runs over all five rows, not just those in use, so that no row keeps an old highlight when
    // the list gets shorter.
    for (int row = 1; row <= kMaxCars; ++row) {
        const char *script = row == mScreenData.mIndexHighlighted ? "HIGHLIGHT" : "UNHIGHLIGHT";
        Script(pkg, FE::String::HashString("UNDER_HIGHLIGHT_%d", row), script);
        Script(pkg, FE::String::HashString("CAR_DATA_%d", row), script);
    }
    UpdateButtonCallouts();
}

void FeForcedCarRepairScreen::UpdateButtonCallouts() {
    const int index = GetIndexHighlighted();
    // With no cars the index is 0 and the count is 0, so the callouts stay as they were.
    if (index < 0 || index >= NumCars())
        return;
    const CarRepairInfo &car = mScreenData.carsForRepair[index];
    const char *pkg = PackageFilename;
    if (car.canUseMarker && car.canUseCash) {
        // With both ways to pay, the shared callout object is set to INIT before the two single
        // callouts are shown.
        Script(pkg, kBothCallout, "INIT");
        Script(pkg, kMarkerCallout, "SHOW");
        Script(pkg, kCashCallout, "SHOW");
    } else if (car.canUseMarker) {
        Script(pkg, kCashCallout, "HIDE");
        Script(pkg, kMarkerCallout, "SHOW");
    } else {
        // Reached when no marker can be used: the cash callout then depends on canUseCash alone,
        // and with neither way to pay both are hidden.
        Script(pkg, kMarkerCallout, "HIDE");
        Script(pkg, kCashCallout, car.canUseCash ? "SHOW" : "HIDE");
    }
}

void FeForcedCarRepairScreen::HideCashElements() {
    Message(PackageFilename, FEHashUpper("HIDE_CASH_ELEMENTS"));
    Message(PackageFilename, FEHashUpper("DAMAGE_BAR_POS_2"));
    // Nothing in this class sets the flag back, so the cash text stays unwritten for the life of
    // the screen.
    mCashElementsHidden = true;
}

void FeForcedCarRepairScreen::HideTotalRepairMarkers() {
    Script(PackageFilename, kTotalMarkersGroup, "HIDE");
}

// The highlight does not wrap: on row 1 it stays put and only another sound plays.
void FeForcedCarRepairScreen::MoveHighlightUp() {
    if (mScreenData.mIndexHighlighted > 1) {
        --mScreenData.mIndexHighlighted;
        HighlightOption();
        FESound::PlayId(6);
    } else {
        FESound::PlayId(21);
    }
}

void FeForcedCarRepairScreen::MoveHighlightDown() {
    // With 3 cars the last step goes from row 2 to 3; on row 3, or with an empty list, only the
    // sound for a blocked move plays.
    if (mScreenData.mIndexHighlighted < NumCars()) {
        ++mScreenData.mIndexHighlighted;
        HighlightOption();
        FESound::PlayId(5);
    } else {
        FESound::PlayId(20);
    }
}
