#include "Frontend/FEManager.hpp"

FEManager *FEManager::mInstance = nullptr;

FEManager::FEManager() {
    mInstance = this;
}

FEManager::~FEManager() {
    if (mInstance == this)
        mInstance = nullptr;
}

void FEManager::OnPauseRequest(int reason, bool force, int player) {
    mPendingPauseReason = reason;
    mPendingPauseForce = force;
    mPendingPausePlayer = player;
}
