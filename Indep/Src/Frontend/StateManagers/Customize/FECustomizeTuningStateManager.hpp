#pragma once
// The flow around the car-tuning screen, entered from the garage (entry 0,
// with the car's information) or from the pause menu of a practice race
// (entry 1, none). Its least form until the tuning screen exists: it ends
// at once with exit point 0, leaving the car's tuning as it was.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

class FECustomizeTuningStateManager : public FEStateManager {
public:
    enum eFETuningState {
        TUNING_MAIN = 0,
        TUNING_CANNOT_TUNE_PRESET = 1,
        TUNING_HELP = 2,
        TUNING_DEFAULT_CONFIRM = 3
    };

    FECustomizeTuningStateManager(FEStateManager *parent, int entryPoint,
                                  const DALVehicleCommands::CarInfo *carInfo)
        : FEStateManager(parent, entryPoint) {
        if (carInfo)
            mCarInfo = *carInfo;
        sInstance = this;
    }
    ~FECustomizeTuningStateManager() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    void Start() override { Exit(0, true); }

    DALVehicleCommands::CarInfo mCarInfo{};
    static inline FECustomizeTuningStateManager *sInstance = nullptr;
};
