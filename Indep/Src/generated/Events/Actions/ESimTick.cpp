/*
 * Runs one tick, then adds its time to a copy of the frame and chains another ESimTick until Stage
 * reaches NumStages, when ESimFrameEnd follows.
 */
#include "generated/Events/ESimTick.hpp"

#include "generated/Events/ESimFrameEnd.hpp"
#include "Sim/common/Sim.hpp"

void ESimTick::OnProcess() {
    if (!Sim::Exists()) {
        ESimFrameEnd::Create(fFrame);
        return;
    }
    float step = Sim::Internal::Tick(fFrame);
    Sim::Internal::Frame frame = fFrame;
    frame.ElapsedSim += step;
    frame.ElapsedReal += Sim::kTickDuration;
    frame.Stage += 1;
    if (frame.Stage < frame.NumStages)
        ESimTick::Create(frame);
    else
        ESimFrameEnd::Create(frame);
}
