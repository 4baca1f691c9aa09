#pragma once
// The hub's car selection: before a hub's races each player chooses a car
// for every race mode the hub's events use and, where the hub allows it, a
// backup car, on "Car_Select.fng" in front of the garage's car view. The
// choices go to the career's hub-car slots; leaving forward makes the car
// of the current event the career car. In split screen player 2 joins
// through the press-start flow and chooses after player 1.

#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/IUnplugErrorAllowable.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

#include <cstdint>
#include <memory>
#include <vector>

enum eFEHubMapCarSelectState {
    HUBMAP_CARSELECT_MAIN = 0,
    HUBMAP_SELECTING_CAR_1 = 1,
    HUBMAP_SELECTING_CAR_2 = 2,
    HUBMAP_SELECTING_CAR_3 = 3,
    HUBMAP_SELECTING_CAR_4 = 4,
    HUBMAP_SELECTING_CAR_5 = 5,
    HUBMAP_BLUEPRINT_SUMMARY = 6,
    HUBMAP_PLAYER2_PRESS_START = 7,
    HUBMAP_CONFIRM_EXIT_BACK = 8,
    HUBMAP_CAREER_RACEWKND_INTRO = 9,
    HUBMAP_MEMCARD_SAVE_INPROGRESS = 10,
    HUBMAP_SAVE_CONFIRM = 11,
    HUBMAP_WHEELIE_PERF_MSG = 12,
    HUBMAP_WHEELIE_DRIVETRAIN_MSG = 13,
};

enum eFEHubMapCarSelectEnter {
    HUBMAP_CARSELECT_ENTER_CAREER = 0,
    HUBMAP_CARSELECT_ENTER_RACEDAY = 1,
    HUBMAP_CARSELECT_ENTER_RACEDAY_MULTIPLAYER = 2,
    HUBMAP_CARSELECT_ENTER_RACEDAY_SPLITSCREEN = 3,
    HUBMAP_CARSELECT_ENTER_CUSTOM_CHALLENGE_PICKCARS = 4,
    HUBMAP_CARSELECT_ENTER_CUSTOM_CHALLENGE_SPLITSCREEN_PICKCARS = 5,
    HUBMAP_CARSELECT_ENTER_RACEDAY_QUICKMATCH = 6,
    NUM_ENTER_STATES = 7,
};

enum eFEHubMapCarSelectExit {
    HUBMAP_CARSELECT_EXIT_BACK = 0,
    HUBMAP_CARSELECT_EXIT_FORWARD = 1,
    HUBMAP_CARSELECT_EXIT_CUSTOM_CHALLENGE_CARS_PICKED = 2,
};

struct CustomizableCarsForRaceMode {
    DALVehicleCommands::GetCarsForHub mCarList;
    uint32_t mSelectedCarHandle[2] = {0xFFFFFFFF, 0xFFFFFFFF};
};

class FEHubMapCarSelectStateManager : public FEStateManager, public IUnplugErrorAllowable {
public:
    static constexpr uint32_t kNoCar = 0xFFFFFFFF;
    static constexpr unsigned int kFilterCareer = 0xB04DAEDCu;
    static constexpr unsigned int kFilterPreset = 0x0D5030B0u;
    static constexpr unsigned int kBackupLabel = 0xA982F5F4u;
    static constexpr unsigned int kConfirmExitText = 0x03A49DD7u;
    static constexpr unsigned int kSaveConfirmText = 0xACB93AD3u;
    static constexpr unsigned int kWheeliePerfText = 0x78CEA6E8u;
    static constexpr unsigned int kWheelieDrivetrainText = 0xE19F0DC7u;
    static constexpr unsigned int kPlayer1Label = 0x7B070984u;
    static constexpr unsigned int kPlayer2Label = 0x7B070985u;

    static inline FEHubMapCarSelectStateManager *sInstance = nullptr;

    FEHubMapCarSelectStateManager(FEStateManager *parent, int entryPoint, unsigned int hubKey,
                                  bool multiplayer);
    ~FEHubMapCarSelectStateManager() override;

    void Start() override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandleLTrigger() override;
    void HandleRTrigger() override;
    void HandlePadButton5() override;
    void HandleOptionHighlighted(unsigned) override;
    void HandleButtonPressed(unsigned button) override;
    void HandleShowDialog() override;
    void HandleScreenConstructed() override;
    void HandleScreenTick() override {}
    void HandleChildFlowStart() override;
    void HandleChildFlowDone(int result) override;
    void HandleFlowDone() override;
    void HandleOnlineDisconnect() override;
    void HandleOnlineGameDisconnect() override;
    bool IsUnplugMessageAllowed() override { return mIsAllowUnplugMessage; }

    // The player's hub car of the current event's mode (the grip car for a
    // mode it does not know) becomes the player's career car. hubType 0 is
    // the career's hub cars, 1 the others'; anything else and a player
    // other than 0 or 1 change nothing.
    static void SelectCareerCar(int hubType, int player);

    void InitDataForScreen();
    void SetupCarSelectForChallengeHub();
    void SetCarsFromRaceType(bool animate, bool keepFilter);
    uint8_t GetCarsFiltersForCurrentRaceType();
    bool CycleCarsToSelect(bool right, unsigned int &labelHash);
    uint32_t GetCarToShow();
    void ShowCar(unsigned int handle);
    void HandleLastCarSelected();
    bool IsAllCarsSelected();
    bool AllowedToSelectBonusCar();
    uint32_t GetSelectedCarHandle();
    const DALVehicleCommands::CarInfo *GetSelectedCarInfo();
    bool GetBluePrintInfoForCar(const DALVehicleCommands::CarInfo **info, int &blueprintIndex);
    void SetupBlueprintDisplay();
    static FE::Career::DAL_HUB_CARS GetHubCarTypeFromVehicleType(DALVehicleCommands::RaceMode mode);
    uint32_t DebugGetCarName();

    uint32_t mHubKey;
    uint8_t mCurrCarToSelect = 0;
    uint8_t mNumCarsToSelect = 0;
    uint16_t mEventCarsSelected[2] = {};
    std::unique_ptr<DALHubCommands::GetRaceModeTypesFromHub> mRaceModeTypesCmd;
    std::vector<std::unique_ptr<CustomizableCarsForRaceMode>> mCarListsForRaceModes;
    uint32_t mBackupCarHandle[2] = {kNoCar, kNoCar};
    uint32_t mLastSelectedCarHandle = kNoCar;
    bool mCarRendering = false;
    bool mIsChallengeHub = false;
    bool mIsCustomHub = false;
    uint8_t mPlayerId = 0;
    bool mIsMultiplayer;
    bool mCanSelectBackupCar = false;
    uint8_t mCurrCarFilterType = 1;
    uint8_t mCarFilterType = 1;
    int mHubTypeIndex;
    bool mHubHasShownWheelieMsg = false;
    bool mIsAllowUnplugMessage = true;

private:
    bool InBackupSlot() const { return mCurrCarToSelect >= mNumCarsToSelect; }
    bool Choosing() const {
        return mCurState >= HUBMAP_SELECTING_CAR_1 && mCurState <= HUBMAP_SELECTING_CAR_5;
    }
    FE::Career::eHubType HubType() const { return static_cast<FE::Career::eHubType>(mHubTypeIndex); }
    void Refill();
    void StepBackAfterDialog(bool refill);
    // The ratings the screen shows of the car last shown.
    std::unique_ptr<DALVehicleCommands::GetSliderStats> mShownStats;
};
