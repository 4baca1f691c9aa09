/*
 * Drives the crowd animation from the simulation: the constructor books a world-update task,
 * OnTask hands each step's time to TheCrowdManager, and the destructor removes the task.
 */
#include "World/CrowdAnimActivity.hpp"

#include "Nokra/bStringHash.hpp"
#include "World/CrowdManager.hpp"

CrowdAnimActivity::CrowdAnimActivity() : Sim::Activity(0), mTask() {
    mTask = AddTask(Schedule::WorldUpdate, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE);
}

CrowdAnimActivity::~CrowdAnimActivity() {
    RemoveTask(mTask);
}

Sim::IActivity *CrowdAnimActivity::Construct(Sim::Param) {
    CrowdAnimActivity *activity = new CrowdAnimActivity;
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}

bool CrowdAnimActivity::OnTask(HSIMTASK task, float dT) {
    // A handle other than its own is turned down with false, so the crowd clock advances for mTask
    // alone.
    if (task != mTask)
        return false;
    TheCrowdManager.UpdateAnimations(dT);
    return true;
}

namespace {

// Registered by name: the race's supporting activities are made from it.
Sim::ActivityFactory::Prototype _CrowdAnimActivity(UCrc32(stringhash32("CrowdAnimActivity")),
                                                   &CrowdAnimActivity::Construct);

} // namespace
