#pragma once
// The summary of a car's active blueprint. Until its screens are built the
// flow ends as soon as it starts, back to where it was opened from.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

class FEBlueprintSummaryStateManager : public FEStateManager {
public:
    FEBlueprintSummaryStateManager(FEStateManager *parent, const DALVehicleCommands::CarInfo &car,
                                   int blueprint)
        : FEStateManager(parent), mCarInfo(car), mBlueprintIndex(blueprint) {}
    void Start() override { Exit(0, false); }

    DALVehicleCommands::CarInfo mCarInfo;
    int mBlueprintIndex;
};
