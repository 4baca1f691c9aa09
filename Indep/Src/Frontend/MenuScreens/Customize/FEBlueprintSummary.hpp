#pragma once
// The blueprint summary: a page of label and value rows (eleven slots)
// beside the car's three rating bars, its title, mode icon, tier badge,
// power and torque figures and the page-flip help.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include <cstdint>
#include <vector>

class FECustomizeStatsWidget;
class RideInfo;

// One row of the page: label, value and a third column kept empty here.
struct bpsRow {
    char mHeader[100] = {};
    char mData[100] = {};
    char mGamerTag[100] = {};
};

class FEBlueprintSummary : public MenuScreen {
public:
    // The summary while it is built; banners keep their help button off it.
    static inline FEBlueprintSummary *mInstance = nullptr;
    static constexpr int kNumRows = 11;

    explicit FEBlueprintSummary(ScreenConstructorData *data);
    ~FEBlueprintSummary() override;

    virtual void Setup(RideInfo *ride, unsigned int vehicleKey, DALVehicleCommands::RaceMode mode);
    void UpdateStats(const DALVehicleCommands::GetSliderStats *stats);
    // Rows beyond the eleven slots are not shown.
    void Refresh(const std::vector<bpsRow *> &rows);
    void SetHelpBar(const char *text);
    void SetHP(const char *text);
    void SetTorque(const char *text);
    void SetModeIcon(uint32_t hash);
    void SetCarTitle(uint32_t hash);

private:
    FECustomizeStatsWidget *mStatsWidget = nullptr;
};
