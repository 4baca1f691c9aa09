#include "generated/Events/ESimFrameBegin.hpp"

#include "generated/Events/EAnimUpdate.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Sim/common/Sim.hpp"

void ESimFrameBegin::OnProcess() {
    // The first frame has no previous frame to play on from.
    if (fFrame.LastFrame > 0.0f) {
        TheICEManager.Update(fFrame.LastFrame);
        if (TheICEManager.mCameraMover)
            TheICEManager.mCameraMover->UpdateFrameBegin(fFrame.LastFrame);
        EAnimUpdate::Create(fFrame.LastFrame);
    }
    Sim::Internal::BeginFrame(fFrame);
}
