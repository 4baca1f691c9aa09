#pragma once
// The customisation menu: the animated tree of categories of the customise
// flow, with the car's ratings, the player's cash and a look-ahead panel
// that previews the highlighted category.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"

class FECustomizationMenu : public FEAnimMenu {
public:
    static constexpr unsigned kTitle = 0xCFC1136Cu;
    static constexpr unsigned kCashObject = 0x1930B057u;
    static constexpr unsigned kMoneyFormat = 0xE97F5CFCu;

    explicit FECustomizationMenu(ScreenConstructorData *data);
    ~FECustomizationMenu() override;

    // The car's name, mode, ratings (as the cart would make it, no change)
    // and tier, and the cash.
    void Setup(const DALVehicleCommands::CarInfo &car);
    void SetLookAheadHashes(unsigned texture, unsigned text);
    void ShowLookAheadPanel();
    void HideLookAheadPanel();

    static FECustomizationMenu *mInstance;
    FECustomizeCarStatsWidget mWidget;
};
