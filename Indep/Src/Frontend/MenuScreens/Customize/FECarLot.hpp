/*
 * Pairs the car lot's setters with the hashes they need: some address objects in the package,
 * others localised texts or printf formats. The setters write to the package at once and store
 * nothing, so mInstance is the only state declared here.
 */
#pragma once
// The car lot ("FECarLot.fng"): the stock car the garage shows, with its
// price, tier, drive train, data sheet, place in the list and lock, and the
// career cash. The car lot's flow fills it.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include <cstdint>

class FECarLot : public MenuScreen {
public:
    // The values index kDriveTrainTexts, so the order of the two must stay the same.
    enum eDriveTrainFilter { FILTER_FWD = 0, FILTER_RWD = 1, FILTER_AWD = 2, FILTER_ALL = 3 };

    // The hashes must agree with the package and the language data, because an object or text is
    // found by its number alone.
    static constexpr unsigned kCash = 0x1930B057u;
    static constexpr unsigned kMoneyFormat = 0xE97F5CFCu;
    static constexpr unsigned kLock = 0x5488C150u;
    static constexpr unsigned kPurchaseOption = 0x4530BBA3u;
    static constexpr unsigned kTier = 0x24344458u;
    static constexpr unsigned kCounter = 0x5E74C695u;
    static constexpr unsigned kCounterFormat = 0x483F6065u;
    static constexpr unsigned kDriveTrainTitle = 0x7D7FFAD9u;
    static constexpr unsigned kDriftIcon = 0x00119144u;
    static constexpr unsigned kPrice = 0x281E2E87u;
    static constexpr unsigned kCarName = 0x41C46A4Fu;
    static constexpr unsigned kMakerLogo = 0xB270D4A5u;
    static constexpr unsigned kDriveTrain = 0x8ACE2709u;
    static constexpr unsigned kPower = 0x8ACE270Au;
    static constexpr unsigned kTorque = 0x8ACE270Bu;
    static constexpr unsigned kTopSpeed = 0x8ACE270Cu;
    static constexpr unsigned k0to60 = 0x8ACE270Du;
    static constexpr unsigned k0to100 = 0x8ACE270Eu;
    // RefreshCarInfo adds 0 to 5 to this, reaching 0x7767EBC4 to 0x7767EBC9.
    static constexpr unsigned kHeadings = 0x7767EBC4u; // six, in a row
    // The last entry also serves as the fallback for a filter outside 0 to 3.
    static constexpr unsigned kDriveTrainTexts[4] = {0xDC9305E5u, 0xDC9338F1u, 0xDC92F0A0u, 0xDC92EF3Du};
    static constexpr unsigned kHeadingTexts[4] = {0xFE52954Du, 0xDB1BC1F5u, 0xFC746667u, 0xC4607DD2u};
    // Entry 0 of either pair goes to the fifth heading and entry 1 to the sixth.
    static constexpr unsigned kMetricHeadings[2] = {0x2F7DF1B2u, 0x3D7CE578u};
    static constexpr unsigned kImperialHeadings[2] = {0x0D33B129u, 0x2F7DFA34u};
    static constexpr unsigned kPowerFormat = 0x78B9E1D8u;
    static constexpr unsigned kMetricTorqueFormat = 0xCF4D0EE3u;
    static constexpr unsigned kImperialTorqueFormat = 0x62B4B1C0u;
    static constexpr unsigned kMetricSpeedFormat = 0x30A6B176u;
    static constexpr unsigned kImperialSpeedFormat = 0x199F9378u;
    static constexpr unsigned kTimeFormat = 0xDEDF6E62u;
    static constexpr float kFootPoundsToNewtonMetres = 1.3558f;

    // Points at the screen built last and becomes null when that one is destroyed; it does not own
    // the screen.
    static inline FECarLot *mInstance = nullptr;

    explicit FECarLot(ScreenConstructorData *data);
    ~FECarLot() override;

    void ShowLock();
    void HideLock();
    void ShowPurchaseOption();
    void HidePurchaseOption();
    void SetCarTier(unsigned hash);
    void SetNumberInfo(int n, int count);
    void SetDriveTrain(int filter);
    void EnableDriftIcon();
    void DisableDriftIcon();
    // The price and cash share one money format. Torque must be passed in foot-pounds whatever the
    // units option says, since the conversion happens inside.
    void RefreshCarInfo(uint32_t cost, int cash, const DALVehicleCommands::CarInfo &car, unsigned manuLogo,
                        int driveTrain, const DALVehicleCommands::GetCarStats &stats);
};
