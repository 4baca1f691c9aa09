#pragma once
// The career's commands: starting, resuming and finishing the opening of a
// career, the progression figure, car damage after a race and in the
// garage with its repair, repair prices, and leaving a career hub.

#include <cstdint>

#include "Database/DAL/DALCareer.hpp"

class GIOpponent;

namespace DALCareerCommands {

class StartCareer : public DLCommandObject {
protected:
    void Execute() override;
};

class ResumeCareer : public DLCommandObject {
protected:
    void Execute() override;
};

class DDayFlowDone : public DLCommandObject {
protected:
    void Execute() override;
};

class ExitForwardFromCarSelect : public DLCommandObject {
protected:
    void Execute() override;
};

class CareerHubQuitToFE : public DLCommandObject {
public:
    // The entry point the event was posted with.
    int mEntryPoint = 0;

protected:
    void Execute() override;
};

class CareerHubQuitToFEAchievments : public DLCommandObject {
protected:
    void Execute() override;
};

class CalcCareerProgression : public DLCommandObject {
public:
    int32_t mCareerProgression = 0;
    uint8_t mSpeedKingHubsDefeated = 0;
    uint8_t mDriftKingHubsDefeated = 0;
    uint8_t mGripKingHubsDefeated = 0;
    uint8_t mDragKingHubsDefeated = 0;
    uint8_t mShowdownKingHubsDefeated = 0;

protected:
    void Execute() override;
};

class GetCarRepairCost : public DLCommandObject {
public:
    GetCarRepairCost(uint32_t carHandle, float damage, int player)
        : mFECarHandle(carHandle), mDamageLevel(damage), mPlayerIndex(player) {}
    int32_t RepairCost = 0;
    // The price of repairing damage on a car of that value: the tuning's
    // share of the value, in whole tens.
    static int32_t PriceRepair(float carValue, float damage);

protected:
    void Execute() override;
    uint32_t mFECarHandle;
    float mDamageLevel;
    int32_t mPlayerIndex;
};

class CarDamageInfoFromRace : public DLCommandObject {
public:
    enum eRepairType { USE_CASH = 0, USE_MARKER = 1 };
    explicit CarDamageInfoFromRace(int player) : mPlayerIndex(player) {}
    void Repair(eRepairType type);

    uint32_t mNumRegularRepairMarkers = 0;
    uint32_t mNumTotaledRepairMarkers = 0;
    uint32_t mCashAvailable = 0;
    uint32_t mDamageLevel = 0;
    uint32_t mDamageCost = 0;

protected:
    void Execute() override;
    int32_t mPlayerIndex;
    float mDamageLevelFloat = 0.0f;
    uint32_t mFECarHandle = 0;
    GIOpponent *mpOpponent = nullptr;
};

class CarDamageInfoFromFE : public DLCommandObject {
public:
    enum eRepairType { USE_CASH = 0, USE_MARKER = 1 };
    explicit CarDamageInfoFromFE(uint32_t carHandle) : mFECarHandle(carHandle) {}
    void Repair(eRepairType type);

    uint32_t mNumRegularRepairMarkers = 0;
    uint32_t mNumTotaledRepairMarkers = 0;
    uint32_t mCashAvailable = 0;
    uint32_t mDamageLevel = 0;
    uint32_t mDamageCost = 0;

protected:
    void Execute() override;
    uint32_t mFECarHandle;
};

// Clears the damage of player 0's career hub cars.
void RepairAllCarsInCareerHub();

} // namespace DALCareerCommands
