/*
 * Runs the scheduled simulation tasks, but only while the simulation is active.
 */
#include "generated/Events/ESimTask.hpp"

#include "Sim/common/Sim.hpp"

void ESimTask::OnProcess() {
    if (Sim::Exists() && Sim::GetState() == Sim::STATE_ACTIVE)
        Sim::Internal::RunTasks(fSchedule, fFixedStep, fVariableStep);
}
