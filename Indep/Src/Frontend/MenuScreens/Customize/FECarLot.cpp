/*
 * Writes the car lot's values straight to package objects addressed by the hash constants of the
 * class. The constructor sets the cash and two fixed labels; after that RefreshCarInfo rewrites
 * the price, cash, name, logo, drive train and data sheet for one car. Tier, counter, lock and
 * purchase option have their own setters and are not touched by it, so a change of car needs those
 * calls too. No copy of the car is kept here.
 */
#include "Frontend/MenuScreens/Customize/FECarLot.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"

namespace {

constexpr unsigned kCashLabel = 0x7D5ABBC0u;
constexpr unsigned kCashLabelText = 0x090A1C88u;
constexpr unsigned kPriceLabel = 0x612ACF56u;
constexpr unsigned kPriceLabelText = 0xBD60322Eu;

// The layout around the amount comes from a localised string, so it follows the chosen language.
void Money(const char *package, unsigned obj, int amount) {
    FE::String::Printf(package, obj, Localize::GetLocalizedString(FECarLot::kMoneyFormat), amount);
}

// Values outside 0 to 3 read as FILTER_ALL: 1 gives entry 1, while -1 and 7 both give entry 3.
unsigned DriveTrainText(int filter) {
    return filter >= 0 && filter <= 3 ? FECarLot::kDriveTrainTexts[filter] : FECarLot::kDriveTrainTexts[3];
}

} // namespace

FECarLot::FECarLot(ScreenConstructorData *data) : MenuScreen(data) {
    mInstance = this;
    // Starts at 0, which is what the screen shows should GetInt write nothing.
    int cash = 0;
    gTheDALManager.GetInt(DAL_CAREER_CASH, cash);
    Money(PackageFilename, kCash, cash);
    FE::String::SetLanguageHash(PackageFilename, kCashLabel, kCashLabelText);
    FE::String::SetLanguageHash(PackageFilename, kPriceLabel, kPriceLabelText);
}

FECarLot::~FECarLot() {
    if (mInstance == this)
        mInstance = nullptr;
}

// The lock is shown and hidden by running scripts on its object, while the purchase option below
// is switched by plain visibility.
void FECarLot::ShowLock() {
    FE::Object::SetScript(PackageFilename, kLock, FEHash("SHOW"), true);
}

void FECarLot::HideLock() {
    FE::Object::SetScript(PackageFilename, kLock, FEHash("HIDE"), true);
}

void FECarLot::ShowPurchaseOption() {
    FE::Object::SetVisible(PackageFilename, kPurchaseOption);
}

void FECarLot::HidePurchaseOption() {
    FE::Object::SetInvisible(PackageFilename, kPurchaseOption);
}

void FECarLot::SetCarTier(unsigned hash) {
    FE::Image::SetTextureHash(PackageFilename, kTier, hash);
}

// Both numbers are printed as given, so the caller decides whether counting starts at 1.
void FECarLot::SetNumberInfo(int n, int count) {
    FE::String::Printf(PackageFilename, kCounter, Localize::GetLocalizedString(kCounterFormat), n, count);
}

// This writes the title of the drive train filter; the drive train of the car itself is another
// object, filled by RefreshCarInfo from the same texts.
void FECarLot::SetDriveTrain(int filter) {
    FE::String::SetLanguageHash(PackageFilename, kDriveTrainTitle, DriveTrainText(filter));
}

void FECarLot::EnableDriftIcon() {
    FE::Object::SetScript(PackageFilename, kDriftIcon, FEHashUpper("INACTIVE"), true);
}

void FECarLot::DisableDriftIcon() {
    FE::Object::SetScript(PackageFilename, kDriftIcon, FEHashUpper("ACTIVE"), true);
}

void FECarLot::RefreshCarInfo(uint32_t cost, int cash, const DALVehicleCommands::CarInfo &car,
                              unsigned manuLogo, int driveTrain,
                              const DALVehicleCommands::GetCarStats &stats) {
    Money(PackageFilename, kPrice, static_cast<int>(cost));
    Money(PackageFilename, kCash, cash);
    FE::String::SetLanguageHash(PackageFilename, kCarName, car.carNameHash);
    FE::Image::SetTextureHash(PackageFilename, kMakerLogo, manuLogo);
    FE::String::SetLanguageHash(PackageFilename, kDriveTrain, DriveTrainText(driveTrain));

    int units = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_UNITS, units);
    // The setting is read on each refresh, so a change of units shows the next time a car is
    // filled in. Any value but 0 means metric.
    const bool metric = units != 0;
    // The six heading objects have consecutive hashes, so heading i is kHeadings + i. The first
    // four texts serve both unit systems; the last two come from the pair chosen below.
    for (int i = 0; i < 4; ++i)
        FE::String::SetLanguageHash(PackageFilename, kHeadings + static_cast<unsigned>(i), kHeadingTexts[i]);
    const unsigned *tail = metric ? kMetricHeadings : kImperialHeadings;
    FE::String::SetLanguageHash(PackageFilename, kHeadings + 4, tail[0]);
    FE::String::SetLanguageHash(PackageFilename, kHeadings + 5, tail[1]);

    FE::String::Printf(PackageFilename, kPower, Localize::GetLocalizedString(kPowerFormat),
                       stats.horsepowerValue, stats.horsepowerRPM);
    // Torque arrives in foot-pounds and is converted for metric only: 300 becomes 300 * 1.3558 =
    // 406.74. Its engine speed is printed unchanged.
    if (metric)
        FE::String::Printf(PackageFilename, kTorque, Localize::GetLocalizedString(kMetricTorqueFormat),
                           stats.torqueValue * kFootPoundsToNewtonMetres, stats.torqueRPM);
    else
        FE::String::Printf(PackageFilename, kTorque, Localize::GetLocalizedString(kImperialTorqueFormat),
                           stats.torqueValue, stats.torqueRPM);
    // The stats carry the top speed in both units, so it is picked here and not converted.
    if (metric)
        FE::String::Printf(PackageFilename, kTopSpeed, Localize::GetLocalizedString(kMetricSpeedFormat),
                           stats.topSpeedKPH);
    else
        FE::String::Printf(PackageFilename, kTopSpeed, Localize::GetLocalizedString(kImperialSpeedFormat),
                           stats.topSpeedMPH);
    FE::String::Printf(PackageFilename, k0to60, Localize::GetLocalizedString(kTimeFormat), stats.time0to60);
    FE::String::Printf(PackageFilename, k0to100, Localize::GetLocalizedString(kTimeFormat), stats.time0to100);
}
