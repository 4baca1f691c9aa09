/*
 * Records earned baskets as pending bits and gives the challenge car marker through the marker
 * manager.
 */
#include "Database/DAL/DALRewardsCommands.hpp"

#include "Database/DataLogic/MarkerSystem.hpp"

namespace DALRewardsCommands {

void DL_RW_PushRewards::Execute() {
    // Bits are merged, so pushing 1 and then 2 leaves 3, and repeating a basket adds nothing.
    sPendingBaskets |= mBaskets;
    mState = EXECUTED;
}

void DL_RW_AwardChallengeCar::Execute() {
    if (FEMarkerManager *markers = FEMarkerManager::sInstance)
        markers->AddPlayerMarker(FEMarkerManager::MARKER_CHALLENGECAR, 0, 0,
                                 static_cast<FEMarkerManager::BasketType>(mBasket));
    mState = EXECUTED;
}

} // namespace DALRewardsCommands
