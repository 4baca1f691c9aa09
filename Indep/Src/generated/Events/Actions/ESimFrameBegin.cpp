#include "generated/Events/ESimFrameBegin.hpp"

#include "generated/Events/EAnimUpdate.hpp"
#include "Sim/common/Sim.hpp"

void ESimFrameBegin::OnProcess() {
    // The first frame has no previous frame to animate.
    if (fFrame.LastFrame > 0.0f)
        EAnimUpdate::Create(fFrame.LastFrame);
    Sim::Internal::BeginFrame(fFrame);
}
