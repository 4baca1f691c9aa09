/*
 * Copies the hub's facts from the data layer into plain members; they are a snapshot and change
 * only when ReadHubKind runs again.
 */
#include "Frontend/StateManagers/Hub/FEHubKind.hpp"

#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"

namespace {

// A failed read counts as 0, which makes a flag false.
int Value(int id) {
    int v = 0;
    return gTheDALManager.GetInt(id, v) ? v : 0;
}

} // namespace

void FEHubKind::ReadHubKind() {
    FE::Career::FECareer *career = FE::Career::FECareer::sInstance;
    mEnteredFromCarSelect = career && career->mHubEnteredFromCarSelect;
    mIsCustomHub = Value(DALHub::INT_IS_CUSTOM) > 0;
    mIsCareerHub = Value(DALHub::INT_IS_CAREER) > 0;
    mIsChallengeHub = Value(DALHub::INT_IS_CHALLENGE) > 0;
    mIsShowdownHub = Value(DALHub::INT_IS_SHOWDOWN) > 0;
    mIsFreeStyleHub = Value(DALHub::INT_IS_FREESTYLE) > 0;
    mIsSplitScreenHub = Value(DALHub::INT_IS_SPLIT_SCREEN) > 0;
    mIsKingHub = Value(DALHub::INT_IS_KING_HUB) > 0;
    const int players = Value(DALHub::INT_NUM_PLAYERS);
    // Clamped because it indexes two-player arrays: 0 becomes 1, and 3 becomes 2.
    mNumPlayers = players < 1 ? 1 : (players > 2 ? 2 : players);
}
