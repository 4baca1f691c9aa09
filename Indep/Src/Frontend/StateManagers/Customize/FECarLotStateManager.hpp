#pragma once
// The car lot: every stock car sorted by maker and filtered by drive train
// while the garage shows it; a purchase with cash or a free-car marker, the
// race mode the car is built for, then the new car's customisation.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

#include <cstdint>
#include <vector>

class FECarLotStateManager : public FEStateManager {
public:
    using CarInfo = DALVehicleCommands::CarInfo;
    enum eState {
        STATE_BROWSE = 0,
        STATE_MODE_SELECT = 1,
        STATE_TOO_MANY_CARS = 2,
        STATE_NOT_ENOUGH_CASH = 3,
        STATE_PAY_WITH = 4,
        STATE_CUSTOMIZE = 6,
        STATE_SHOWCASE = 7,
    };
    enum eDriveTrainFilter { FILTER_FWD = 0, FILTER_RWD = 1, FILTER_AWD = 2, FILTER_ALL = 3 };

    static constexpr unsigned kTooManyCarsFormat = 0x9C982CBEu;
    static constexpr unsigned kNotEnoughCashText = 0x971B8A21u;
    static constexpr unsigned kPayWithText = 0x1B77D8C7u;
    static constexpr unsigned kPayWithCash = 0xBD60322Eu;
    static constexpr unsigned kPayWithMarker = 0x0BC33EA5u;
    static constexpr int kFreeCarMarker = 17;

    static inline FECarLotStateManager *sInstance = nullptr;

    FECarLotStateManager(FEStateManager *parent, int entryPoint);
    ~FECarLotStateManager() override;

    void Start() override;
    void HandleScreenConstructed() override;
    void HandlePadLeft(unsigned) override;
    void HandlePadRight(unsigned) override;
    void HandleLTrigger() override;
    void HandleRTrigger() override;
    void HandlePadButton4() override;
    void HandlePadBack() override;
    void HandlePadAccept() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned button) override;
    void HandleChildFlowDone(int exitPoint) override;

    static bool SortByManufacturer(const CarInfo &a, const CarInfo &b);
    static DALVehicleCommands::RaceMode GetButtonPressed(unsigned hash);

    // The stock cars by drive train, and all of them.
    void FillCarLists();
    void ShowCurrentCar();
    const std::vector<CarInfo> &GetCurrentCarList() const { return mCurrentCarList; }
    int GetCurrentCarIndex() const { return mCurrentCarIndex; }
    int GetCurrentDriveTrain() const { return mCurrentDriveTrain; }
    bool IsCurrentCarLocked() const { return mCurrentCarIsLocked; }
    bool UsedCash() const { return mUsedCash; }
    // The car made by the last purchase (0 before one).
    uint32_t GetBoughtCar() const { return mBoughtCar; }

    std::vector<CarInfo> mAWDCarList;
    std::vector<CarInfo> mRWDCarList;
    std::vector<CarInfo> mFWDCarList;
    std::vector<CarInfo> mAllCarList;
    std::vector<CarInfo> mCurrentCarList;
    int mCurrentDriveTrain = FILTER_ALL;
    int mCurrentCarIndex = 0;
    uint32_t mCurrentCarCost = 0;
    int mPlayerCash = 0;
    bool mUsedCash = false;
    bool mCurrentCarIsLocked = false;
    uint32_t mPrevModeButton = 0;

private:
    const std::vector<CarInfo> &ListOf(int filter) const;
    void SetFilter(int filter);
    bool HasFreeCarMarker() const;
    static int Cash();
    // Ends in the mode choice when the cash pays, else in the refusal.
    void CheckCashThenChooseMode(bool fromDialog);
    void Buy(DALVehicleCommands::RaceMode mode);

    bool mListsFilled = false;
    bool mRenderingEnabled = false;
    uint32_t mBoughtCar = 0;
};
