/*
 * Passes its task's time step on to AIAvoidable, which does the updating and the debug drawing.
 * The object holds just the task handle, taken in the constructor and given back in the
 * destructor; a call for another task returns false.
 */
#include "AI/activities/AvoidableManager.hpp"

#include "AI/AIAvoidable.hpp"

AvoidableManager::AvoidableManager(Sim::Param) : Sim::Activity(0), mSimulateTask() {
    mSimulateTask = AddTask(Schedule::AvoidableManager, 0.25f, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mSimulateTask, "AvoidableManager");
}

AvoidableManager::~AvoidableManager() {
    RemoveTask(mSimulateTask);
}

Sim::IActivity *AvoidableManager::Construct(Sim::Param params) {
    AvoidableManager *manager = new AvoidableManager(params);
    return manager ? static_cast<Sim::IActivity *>(manager) : nullptr;
}

bool AvoidableManager::OnTask(HSIMTASK task, float dT) {
    if (task != mSimulateTask)
        return false;
    AIAvoidable::UpdateAllAvoidables(dT);
    return true;
}

void AvoidableManager::OnDebugDraw() {
    AIAvoidable::DrawAll();
}
