#pragma once
// The dyno: what the performance model computes for the car as the cart
// would leave it (power, torque, weight, weight per power, red line and,
// by the car's mode, cornering grip), and a simulated copy of the car on a
// full-speed test run in the garage whose measured times, speeds and
// distances replace the placeholders when the test reports on "yo".

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "eventsys/Zodeze.hpp"

#include <cstdint>

class MDynoResults;

class FEDyno : public MenuScreen {
public:
    static constexpr int kNumRows = 10;
    static constexpr unsigned int kPlaceholderFormat = 0xB5DD59BBu;
    static constexpr unsigned int kNoTopSpeedText = 0xB33CC978u;
    static constexpr int kIdleOptimization = 4;

    static inline FEDyno *sInstance = nullptr;

    explicit FEDyno(ScreenConstructorData *data);
    ~FEDyno() override;

    void Setup(DALVehicleCommands::CarInfo car);
    void HandleDynoResults(const MDynoResults &results);
    void LoadSimCar();
    void UnloadSimCar();
    void SetupDynoStats();
    // Row (from 0): its label, and the localised format printed with the values.
    template <class... Args> void SetStat(int row, unsigned labelHash, unsigned formatHash, Args... values);

    // Rows the last set-up wrote, and whether a test result came.
    int GetRowsWritten() const { return mRowsWritten; }
    bool HasResults() const { return mHasResults; }
    const Physics::Info::CorrectedPerformance &GetPerformance() const { return mPerformance; }

private:
    void SetRowText(int row, unsigned labelHash, const char *text);
    int Mode() const;
    bool IsMetric() const;

    Physics::Info::CorrectedPerformance mPerformance;
    Attrib::Gen::pvehicle mPVehicle{static_cast<const Attrib::Collection *>(nullptr)};
    Zodeze::HHANDLER mDynoResultsHandler{};
    bool mHasHandler = false;
    FECustomizeCarStatsWidget mWidget;
    int mRowsWritten = 0;
    bool mHasResults = false;
    bool mSimCarLoaded = false;
};
