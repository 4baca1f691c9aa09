/*
 * Closes a frame: queues the world, sound and render updates if simulated time advanced, then the
 * camera and crowd updates, and ends the frame last.
 */
#include "generated/Events/ESimFrameEnd.hpp"

#include "generated/Events/ECameraUpdate.hpp"
#include "generated/Events/ECrowdUpdate.hpp"
#include "generated/Events/ERenderUpdate.hpp"
#include "generated/Events/ESoundUpdate.hpp"
#include "generated/Events/EWorldUpdate.hpp"
#include "Sim/common/Sim.hpp"

void ESimFrameEnd::OnProcess() {
    if (!Sim::Exists())
        return;
    // ESimTick sums ElapsedSim over its ticks, so steps that total 0 skip these three.
    if (fFrame.ElapsedSim > 0.0f && Sim::GetState() == Sim::STATE_ACTIVE) {
        EWorldUpdate::Create(fFrame.ElapsedSim);
        ESoundUpdate::Create(fFrame.ElapsedSim);
        ERenderUpdate::Create(fFrame.ElapsedSim);
    }
    // Cameras and crowds follow real time, so they move while paused.
    if (fFrame.ElapsedReal > 0.0f) {
        ECameraUpdate::Create(fFrame.ElapsedReal);
        ECrowdUpdate::Create(fFrame.ElapsedReal);
    }
    Sim::Internal::EndFrame(fFrame);
}
