#pragma once
// The summary of one blueprint of a car: a physics page of measured figures
// and a personal page of the player's record with it, flipped with
// button 4. The figures are read once, when the flow is made; a page flip
// only rebuilds its rows.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"
#include "World/RideInfo.hpp"

#include <cstdint>
#include <vector>

struct bpsRow;

using BluePrintSummaryData = std::vector<bpsRow *>;

enum eFECarLotState {
    BPSUMMARY_LOGING_ONLINE = 0,
    BPSUMMARY_PUSHING_SCREEN = 1,
    BPSUMMARY_PHYSICS = 2,
    BPSUMMARY_PERSONAL = 3,
    BPSUMMARY_SHARED = 4,
    BPSUMMARY_SHARED_NO_SHARED_FOUND = 5,
    BPSUMMARY_SHARED_DOWNLOADING_DONE = 6,
    BPSUMMARY_SHARED_DOWNLOADING = 7,
    BPSUMMARY_SHARED_DOWNLOADING_ERROR = 8,
};

class FEBlueprintSummaryStateManager : public FEStateManager {
public:
    static inline FEBlueprintSummaryStateManager *sInstance = nullptr;

    FEBlueprintSummaryStateManager(FEStateManager *parent, DALVehicleCommands::CarInfo car, int blueprint);
    ~FEBlueprintSummaryStateManager() override;

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleStateChange() override;
    void HandlePadButton4() override;
    void HandlePadBack() override;
    void HandleButtonPressed(unsigned) override { HandlePadBack(); }
    void HandleChildFlowDone(int exitPoint) override;
    void HandleShowDialog() override;

    void RefreshScreen();
    void Cleanup();
    void SetupPlayerCommon();
    void SetupPlayerGripBlueprint();
    void SetupPlayerDriftBlueprint();
    void SetupPlayerDragBlueprint();
    void SetupPlayerSpeedBlueprint();
    void SetupPhysicsCommon();
    void SetupPhysicsGripBlueprint();
    void SetupPhysicsDriftBlueprint();
    void SetupPhysicsDragBlueprint();
    void SetupPhysicsSpeedBlueprint();
    // No shared blueprints in this game.
    void SetupSharedCommon() {}
    void HandleBlueprintDownload() {}

    const BluePrintSummaryData &GetRows() const { return mScreenData; }
    uint32_t GetCarNameHash() const { return mCarNameHash; }
    const char *GetCreatorName() const { return mCreatorName; }
    uint32_t GetVehicleKey() const { return mKey; }
    // The figures and records read when the flow was made.
    DALVehicleCommands::GetBlueprintSummary *GetFigures() const { return mpBPInfo; }

    static constexpr uint32_t kNoName = 0x881F8EFAu;

private:
    // A row: the label's text and the value through the localised format.
    template <class... Args> void AddRow(uint32_t label, const char *format, Args... args);
    template <class... Args> void AddRow(uint32_t label, uint32_t format, Args... args);
    // The rows of the mode (4 counts as speed; larger adds none).
    void ModeRows(bool personal);
    static bool Metric();

    RideInfo mRide;
    uint32_t mKey = 0;
    DALVehicleCommands::RaceMode mMode = DALVehicleCommands::MODE_MAX;
    [[maybe_unused]] void *mpBlueprintSharedStats = nullptr; // no shared blueprints here
    DALVehicleCommands::GetBlueprintSummary *mpBPInfo = nullptr;
    [[maybe_unused]] int mBPIndex = 0;
    BluePrintSummaryData mScreenData;
    [[maybe_unused]] bool mIsSharedBP = false;
    char mCreatorName[32] = {};
    uint32_t mCarNameHash = 0;
};
