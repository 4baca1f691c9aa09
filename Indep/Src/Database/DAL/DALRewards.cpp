/*
 * Hands out race-day rewards and answers simple queries about the player's markers. A push command
 * stores its flags and hooks the vault-load callback; when the load reports, that callback puts
 * the former one back and, on success, calls PushRewards for the win and domination baskets.
 * PushRewards settles a repair, then a free car or cash, then performance parts, raising an
 * EAwardMarker event for each reward given. mWaitingForVEVaule is the state shared by command and
 * callback, and while its mWaiting is set further pushes return early. Chances come from the
 * current hub or its tier, so a push without both awards nothing.
 */
#include "Database/DAL/DALRewards.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FECareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bStringHash.hpp"
#include "generated/Events/EAwardMarker.hpp"

bool DALRewards::GetInt(int id, int &out, int i1, int, int) {
    FEMarkerManager *markers = FEMarkerManager::sInstance;
    switch (id) {
    // i1 is the basket. One outside BASKET_GENERAL to BASKET_CARS is refused before the cast to
    // the enum; a missing manager counts as an empty basket and still answers true.
    case DAL_REWARDS_NUM_FOR_LATER_SELECTION:
        if (i1 < FEMarkerManager::BASKET_GENERAL || i1 > FEMarkerManager::BASKET_CARS)
            return false;
        out = markers ? markers->GetNumMarkersForLaterSelection(static_cast<FEMarkerManager::BasketType>(i1))
                      : 0;
        return true;
    case DAL_REWARDS_HAS_PLAYER_MARKER:
        out = markers && markers->HasMarker(static_cast<FEMarkerManager::ePossibleMarker>(i1)) ? 1 : 0;
        return true;
    case DAL_REWARDS_ICON:
        // The answer is the hash of the icon's upper-cased name, not a table index. A marker
        // without a table row answers false and leaves out as it was.
        for (const DALRewardsCommands::RewardIcon &icon : DALRewardsCommands::kRewardIcons)
            if (icon.mMarker == i1) {
                out = static_cast<int>(bStringHashUpper(icon.mName));
                return true;
            }
        return false;
    default:
        return false;
    }
}

namespace DALRewardsCommands {

WaitingForVEValue mWaitingForVEVaule;

namespace {

constexpr int kNoHubValue = -1;

void Award(BasketType basket, uint32_t reward, int param1 = 0, int param2 = 0) {
    EAwardMarker::Create(basket, reward, param1, param2);
}

// Maps a reward record to its marker type through the record's name attribute. A record without
// that attribute passes a null name on, and without a manager the result is MARKER_NONE, so no
// reward counts as cash then.
FEMarkerManager::ePossibleMarker MarkerOfReward(uint32_t reward) {
    const Attrib::Gen::gameplay award(reward);
    const auto *text = static_cast<const bPtr32<const char> *>(award.GetAttributePointer(kRewardNameKey, 0));
    const char *name = text ? text->get() : nullptr;
    return FEMarkerManager::sInstance ? FEMarkerManager::sInstance->GetMarkerFromBigBangAward(name)
                                      : FEMarkerManager::MARKER_NONE;
}

int IntOf(const Attrib::Gen::gameplay &record, uint32_t key, int fallback) {
    const auto *v = static_cast<const int32_t *>(record.GetAttributePointer(key, 0));
    return v ? *v : fallback;
}

// The hub's own probability; its tier's where the hub has -1 (or none).
int HubProbability(const GHub &hub, uint32_t key) {
    const int own = IntOf(hub.GetGameplayObj(), key, kNoHubValue);
    return own != kNoHubValue ? own : IntOf(hub.GetTier()->GetGameplayObj(), key, 0);
}

} // namespace

int GetPartLevel(int r, const int probabilities[4]) {
    // Tested from level 4 down, so the best level that the roll reaches wins. With probabilities
    // 100, 60, 30, 10 a roll of 25 fails level 4 (10) and stops at level 3 (30).
    for (int level = 4; level >= 1; --level)
        if (probabilities[level - 1] >= r)
            return level;
    return 0;
}

CAR_SLOT_ID GetSlotForAttempt(int attempt) {
    if (attempt < 0 || attempt >= kNumSlotAttempts)
        return CARSLOTID_INVALID;
    if (attempt < kNumRandomSlotAttempts)
        return PossibleSlotIDs[bRandom(7)];
    // Attempts 16 to 22 map to table entries 0 to 6, so each slot is tried once even if the random
    // attempts kept missing it.
    return PossibleSlotIDs[attempt - kNumRandomSlotAttempts];
}

int GetNumCashRewardsFromGroup(unsigned int rewardGroup) {
    const Attrib::Gen::gameplay group(rewardGroup);
    int count = 0;
    for (uint32_t i = 0, n = group.Get(kRewardListKey).GetLength(); i < n; ++i) {
        const auto *key = static_cast<const uint32_t *>(group.GetAttributePointer(kRewardListKey, i));
        if (key && MarkerOfReward(*key) == FEMarkerManager::MARKER_CASH)
            ++count;
    }
    return count;
}

// Finds the cash reward numbered n, counting from 0 among the cash entries only. The countdown
// sits last in the condition so that other entries do not use it up: with n = 1 the first cash
// entry lowers it to 0 and the second is returned. 0 means there was no such entry.
uint32_t GetCashRewardFromGroupIndex(unsigned int rewardGroup, int n) {
    const Attrib::Gen::gameplay group(rewardGroup);
    for (uint32_t i = 0, length = group.Get(kRewardListKey).GetLength(); i < length; ++i) {
        const auto *key = static_cast<const uint32_t *>(group.GetAttributePointer(kRewardListKey, i));
        if (key && MarkerOfReward(*key) == FEMarkerManager::MARKER_CASH && n-- == 0)
            return *key;
    }
    return 0;
}

uint32_t GetCashRewardFromGroup(unsigned int rewardGroup) {
    // Counting and lookup must use the same cash test, or the roll could point past the last
    // match. In a group without cash the lookup matches nothing whatever the roll, which gives 0.
    return GetCashRewardFromGroupIndex(rewardGroup, bRandom(GetNumCashRewardsFromGroup(rewardGroup)));
}

void AwardRepairMarker(unsigned int rewardGroup, BasketType basket, int chance) {
    const int r = bRandom(100) + 1;
    // The roll runs from 1 to 100, so a chance of 0 never gives the total repair and 100 always
    // does outside the win group.
    Award(basket, r <= chance && rewardGroup != kWinGroup ? kTotalRepairReward : kRepairReward);
}

bool AwardPartForCar(BasketType basket, int carHandle, int p1, int p2, int p3, int p4) {
    const int probabilities[4] = {p1, p2, p3, p4};
    // The level is rolled once and kept for every attempt; only the slot changes from one attempt
    // to the next.
    const int level = GetPartLevel(bRandom(100) + 1, probabilities);
    // A roll above every level wins no part; the caller pays cash instead.
    if (level == 0)
        return false;
    for (int attempt = 0; attempt < kNumSlotAttempts; ++attempt) {
        const CAR_SLOT_ID slot = GetSlotForAttempt(attempt);
        DALVehicleCommands::GetMarkerPartList list(static_cast<uint32_t>(carHandle), slot, level);
        gTheDALManager.HandleCommand(&list, -1);
        // Of the parts listed for the slot, only those of the highest partLevel stay in the draw.
        // Levels 2, 3, 3 leave the two parts of level 3. The kept pointers refer into
        // list.mVector, which must not change until the award is done.
        uint32_t best = 0;
        for (const DALVehicleCommands::CarPartMarkerInfo &part : list.mVector)
            best = std::max(best, part.partLevel);
        std::vector<const DALVehicleCommands::CarPartMarkerInfo *> kept;
        for (const DALVehicleCommands::CarPartMarkerInfo &part : list.mVector)
            if (part.partLevel == best)
                kept.push_back(&part);
        if (kept.empty())
            continue;
        const DALVehicleCommands::CarPartMarkerInfo &part = *kept[bRandom(static_cast<int>(kept.size()))];
        // The package info is stored before the award is raised, because the event is handled at
        // once and the marker's details should be in place by then.
        if (FEMarkerManager *markers = FEMarkerManager::sInstance)
            markers->SetPackageMarkerInfo(
                basket, static_cast<uint32_t>(carHandle),
                {static_cast<int>(part.partLevel), slot, static_cast<int>(part.partNameHash)});
        Award(basket, kPerformancePartReward, static_cast<int>(part.partNameHash), carHandle);
        return true;
    }
    return false;
}

// Fills one basket with up to five rewards: a repair, a free car or cash, and three parts or their
// cash replacements. A repair, cash, free car or part marker that the player already selected
// takes one away from its own kind, leaving up to four.
void PushRewards(BasketType basket, unsigned int rewardGroup) {
    FEMarkerManager *markers = FEMarkerManager::sInstance;
    // The basket's old package info goes first, before the early return, so it is dropped even
    // when no hub is current.
    if (markers)
        markers->ClearPackageMarkerInfo(basket);
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!hub || !hub->GetTier())
        return;
    const bool winGroup = rewardGroup == kWinGroup;
    // This must run before the selected marker is read below, since that value decides which
    // rewards are left out.
    if (markers && (winGroup || hub->IsShowdown() || hub->IsChallenge()))
        markers->ClearWinSelectedMarker();

    const Attrib::Gen::gameplay &tier = hub->GetTier()->GetGameplayObj();
    const int freeCarChance = IntOf(tier, kFreeCarProbabilityKey, 0);
    const int totalRepairChance = IntOf(tier, kFreeTotalRepairProbabilityKey, 0);
    const uint32_t *levelKeys = winGroup ? kWinPartLevelKeys : kDominatePartLevelKeys;
    int levels[4];
    for (int i = 0; i < 4; ++i)
        levels[i] = HubProbability(*hub, levelKeys[i]);

    const FEMarkerManager::ePossibleMarker selected =
        markers ? markers->GetWinSelectedMarker().mMarkerSelected.markerType : FEMarkerManager::MARKER_NONE;
    if (selected != FEMarkerManager::MARKER_FREEREPAIR && selected != FEMarkerManager::MARKER_FREETOTALREPAIR)
        AwardRepairMarker(rewardGroup, basket, totalRepairChance);
    // A free car and cash share one reward, so selecting either removes it. The win group never
    // gives the car and goes on to cash; a group without cash gives nothing here.
    if (selected != FEMarkerManager::MARKER_CASH && selected != FEMarkerManager::MARKER_FREECAR) {
        const int r = bRandom(100) + 1;
        if (r <= freeCarChance && !winGroup)
            Award(basket, kFreeCarReward);
        else if (const uint32_t cash = GetCashRewardFromGroup(rewardGroup))
            Award(basket, cash);
    }

    std::vector<int> cars;
    if (FE::Career::FECareer *career = FE::Career::FECareer::sInstance)
        for (int type = FE::Career::INT_GRIP_CAR; type < FE::Career::INT_INVALID_CARTYPE; ++type) {
            const uint32_t handle = career->GetCarHandle(0, FE::Career::HUBTYPE_CAREER,
                                                         static_cast<FE::Career::DAL_HUB_CARS>(type));
            // 0xFFFFFFFF marks a slot without a car. Such slots are skipped so that no part is
            // drawn for them.
            if (handle != 0xFFFFFFFFu)
                cars.push_back(static_cast<int>(handle));
        }
    const int n = static_cast<int>(cars.size());
    // The order is shuffled so that the same cars are not always served first when there are more
    // cars than parts wanted. Without cars the loop does not run, so bRandom is not called with 0.
    for (int i = 0; i < n; ++i)
        std::swap(cars[i], cars[bRandom(n)]);

    const int wanted = selected == FEMarkerManager::MARKER_PERFORMANCEPART ? 2 : 3;
    int awarded = 0;
    if (!hub->IsChallenge())
        for (int i = 0; i < n && awarded < wanted; ++i)
            if (AwardPartForCar(basket, cars[i], levels[0], levels[1], levels[2], levels[3]))
                ++awarded;
    // Cash makes up for each part not given. With three wanted and two cars served, one cash
    // reward follows; a challenge hub skips the parts and gets all of them as cash. The counter
    // advances even when the group has no cash, so the loop ends.
    for (; awarded < wanted; ++awarded)
        if (const uint32_t cash = GetCashRewardFromGroup(rewardGroup))
            Award(basket, cash);
}

// Swaps in the reward callback and keeps the one it replaces, which PushRewardsFEVaultLoadCallBack
// needs to restore. The flags must already be stored, as the callback reads them.
void LoadFEVault() {
    mWaitingForVEVaule.mWaiting = 1;
    mWaitingForVEVaule.mPreviousCallback = SetFEVaultLoadCallback(PushRewardsFEVaultLoadCallBack);
}

void PushRewardsFEVaultLoadCallBack(bool loaded) {
    SetFEVaultLoadCallback(mWaitingForVEVaule.mPreviousCallback);
    mWaitingForVEVaule.mPreviousCallback = nullptr;
    const int flags = mWaitingForVEVaule.mRewardsFlags;
    // A failed load gives no rewards, yet the flags and mWaiting are still cleared below so that a
    // later push can start. Bit 1 takes precedence over bit 2: flags 5 push the win and showdown
    // groups, flags 6 only the ordinary domination group.
    if (loaded) {
        if (flags & 1)
            PushRewards(FEMarkerManager::BASKET_WIN, kWinGroup);
        if (flags & 2)
            PushRewards(FEMarkerManager::BASKET_DOMINATE, kDominateGroup);
        else if (flags & 4)
            PushRewards(FEMarkerManager::BASKET_DOMINATE, kShowdownDominateGroup);
    }
    mWaitingForVEVaule.mWaiting = 0;
    mWaitingForVEVaule.mRewardsFlags = 0;
}

void DL_RW_UtilizePlayerMarker::Execute() {
    if (FEMarkerManager *markers = FEMarkerManager::sInstance)
        markers->UtilizeMarker(markerType);
    mState = EXECUTED;
}

void DL_RW_GetListOfRewards::Execute() {
    // Zeroed first so that a missing manager yields an empty list. Rows at or above mNumMarkers
    // are not filled by this call, and the copy stops at kMaxMarkers to stay inside the array.
    mNumMarkers = 0;
    if (FEMarkerManager *markers = FEMarkerManager::sInstance) {
        const int count = markers->GetNumMarkersForLaterSelection(basketType);
        for (int i = 0; i < count && i < FEMarkerManager::MarkerBasket::kMaxMarkers; ++i) {
            MarkerInfo &row = mTheMarkers[i];
            markers->GetMarkerForLaterSelection(basketType, i, &row.markerType, &row.param1, &row.param2);
            mNumMarkers = i + 1;
        }
    }
    mState = EXECUTED;
}

void DL_RW_AwardChallengeCar::Execute() {
    if (FEMarkerManager *markers = FEMarkerManager::sInstance)
        markers->AddMarkerForLaterSelection(basketType, FEMarkerManager::MARKER_CHALLENGECAR, 0, 0);
    mState = EXECUTED;
}

void DL_RW_PushRewards::Execute() {
    // Returning here leaves mState and the stored flags untouched, so the push already waiting
    // keeps its own baskets.
    if (mWaitingForVEVaule.mWaiting)
        return;
    mWaitingForVEVaule.mRewardsFlags = static_cast<int>(mRewardsFlags);
    LoadFEVault();
    mState = EXECUTED;
}

} // namespace DALRewardsCommands
