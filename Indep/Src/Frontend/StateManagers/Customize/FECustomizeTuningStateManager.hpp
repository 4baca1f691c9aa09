#pragma once
// The flow around the car-tuning screen. From the garage (entry 0, with the
// car's information) it tunes the customisation manager's car and puts the
// tuning into the shopping cart on leaving; from the pause menu (entry 1,
// none) it tunes the player's current car, writes the values straight into
// the saved car and the screen applies them to the running car. The
// triggers switch slider groups in any state; the help and the reset
// question are dialogs over the screen.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

class FECustomizeTuning;

class FECustomizeTuningStateManager : public FEStateManager {
public:
    enum eFETuningState {
        TUNING_MAIN = 0,
        TUNING_CANNOT_TUNE_PRESET = 1,
        TUNING_HELP = 2,
        TUNING_DEFAULT_CONFIRM = 3
    };
    enum eFETuningGroup {
        SELECTED_SUSPENSION = 0,
        SELECTED_ENGINE = 1,
        SELECTED_DRIVETRAIN = 2,
        SELECTED_BRAKES = 3,
        NUM_SELECTED_GROUPS = 4
    };
    static constexpr const char *kPackageName = "FECustomization_TUNING.fng";
    static constexpr unsigned int kCannotTunePresetText = 0xAF0E6C81u;
    static constexpr unsigned int kResetText = 0x25B3C0DEu;

    static inline FECustomizeTuningStateManager *sInstance = nullptr;

    FECustomizeTuningStateManager(FEStateManager *parent, int entryPoint,
                                  const DALVehicleCommands::CarInfo *carInfo);
    ~FECustomizeTuningStateManager() override;

    void Start() override;
    void HandleScreenConstructed() override;
    void HandlePadBack() override;
    void HandleButtonPressed(unsigned button) override;
    void HandlePadButton4() override;
    void HandlePadButton5() override;
    void HandleShowDialog() override;
    void HandleLTrigger() override;
    void HandleRTrigger() override;

    eFETuningGroup GetCurrentGroup() const { return mCurrentGroup; }
    FECarRecord *GetCarRecord() const { return mCarRec; }
    BLUEPRINT_NUMBER GetBlueprintNumber() const { return mBlueprintNumber; }
    const DALVehicleCommands::CarInfo &GetCarInfo() const { return mCarInfo; }
    unsigned GetTuningHelpText() const { return mTuningHelpText; }

private:
    static FECustomizeTuning *Screen();
    void ChangeGroup(int step);
    // The screen's values into the cart (garage) or the saved car (pause).
    void HandOnValues();
    void InstallIntoRecord();

    eFETuningGroup mCurrentGroup = SELECTED_SUSPENSION;
    FECarRecord *mCarRec = nullptr;
    BLUEPRINT_NUMBER mBlueprintNumber = BLUEPRINT1;
    DALVehicleCommands::CarInfo mCarInfo{};
    unsigned mTuningHelpText = 0;
};
