#pragma once
// Rewards of a won or dominated race day: repair and free-car markers, cash
// and performance parts for the player's race-day cars, handed out once the
// front end's attributes are loaded. A reward is given by raising
// EAwardMarker, which awards it at once through the marker manager.

#include <cstdint>

#include "Database/DAL/DALManager.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Misc/AttribAsset.hpp"
#include "World/CarSlotID.hpp"

// A few questions about the markers; every other value answers false.
class DALRewards : public DALInterface {
public:
    enum {
        DAL_REWARDS_NUM_FOR_LATER_SELECTION = 16000,
        DAL_REWARDS_HAS_PLAYER_MARKER = 16002,
        DAL_REWARDS_ICON = 16003,
    };

    DALRewards() : DALInterface(DAL_INTERFACE_REWARDS) {}
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
};

namespace DALRewardsCommands {

#include "Database/DAL/DALRewardsTables.inc"

using BasketType = FEMarkerManager::BasketType;

// The push waiting for the front end's attributes.
struct WaitingForVEValue {
    int mWaiting = 0;
    FEVaultLoadedCallback mPreviousCallback = nullptr;
    int mRewardsFlags = 0;
};
extern WaitingForVEValue mWaitingForVEVaule;

void PushRewards(BasketType basket, unsigned int rewardGroup);
// One performance part for the car at the level a roll gives; false when
// the roll reaches no level or no slot has a part.
bool AwardPartForCar(BasketType basket, int carHandle, int p1, int p2, int p3, int p4);
// A total repair by chance (never from the win group), else a repair.
void AwardRepairMarker(unsigned int rewardGroup, BasketType basket, int chance);
// A cash reward of the group at random; 0 when it has none.
uint32_t GetCashRewardFromGroup(unsigned int rewardGroup);
int GetNumCashRewardsFromGroup(unsigned int rewardGroup);
uint32_t GetCashRewardFromGroupIndex(unsigned int rewardGroup, int n);
void LoadFEVault();
void PushRewardsFEVaultLoadCallBack(bool loaded);

// The highest level 1-4 whose probability reaches the roll r (1-100); 0
// when r is above all four.
int GetPartLevel(int r, const int probabilities[4]);
// The slot of a part reward's attempt: a random one for the first 16, then
// each in order; CARSLOTID_INVALID after the last.
CAR_SLOT_ID GetSlotForAttempt(int attempt);
constexpr int kNumRandomSlotAttempts = 16;
constexpr int kNumSlotAttempts = kNumRandomSlotAttempts + 7;

class DL_RW_UtilizePlayerMarker : public DLCommandObject {
public:
    explicit DL_RW_UtilizePlayerMarker(FEMarkerManager::ePossibleMarker marker) : markerType(marker) {}
    FEMarkerManager::ePossibleMarker markerType;

protected:
    void Execute() override;
};

class DL_RW_GetListOfRewards : public DLCommandObject {
public:
    struct MarkerInfo {
        FEMarkerManager::ePossibleMarker markerType = FEMarkerManager::MARKER_NONE;
        uint32_t param1 = 0;
        uint32_t param2 = 0;
    };
    explicit DL_RW_GetListOfRewards(BasketType basket) : basketType(basket) {}
    MarkerInfo mTheMarkers[FEMarkerManager::MarkerBasket::kMaxMarkers];
    int mNumMarkers = 0;
    BasketType basketType;

protected:
    void Execute() override;
};

// Offers the challenge car in the basket for later selection.
class DL_RW_AwardChallengeCar : public DLCommandObject {
public:
    explicit DL_RW_AwardChallengeCar(BasketType basket) : basketType(basket) {}
    BasketType basketType;

protected:
    void Execute() override;
};

// Queues the push of a race day's rewards: bit 0 won, bit 1 dominated,
// bit 2 a showdown dominated. A push while one waits is dropped.
class DL_RW_PushRewards : public DLCommandObject {
public:
    explicit DL_RW_PushRewards(uint32_t flags) : mRewardsFlags(flags) {}
    uint32_t mRewardsFlags;

protected:
    void Execute() override;
};

} // namespace DALRewardsCommands
