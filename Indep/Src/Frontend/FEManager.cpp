#include "Render/FrameTrace.hpp"
#include "Frontend/FEManager.hpp"

void FinishedRenderingFEngLayer();

FEManager *FEManager::mInstance = nullptr;

FEManager::FEManager() : FEStateManager(nullptr) {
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

int DrawFEng = 1;

// The interface renderer is not built: the foreground is one layer, whose
// end flushes the polygons gathered for it.
void FEManager::Render() {
    if (!DrawFEng)
        return;
    FrameTraceNote("FEManager::Render");
    FinishedRenderingFEngLayer();
}
