/*
 * Keeps one card task current: starting another suspends it on a fixed stack of sixteen, and
 * ending one puts the last suspended task, or null, back in its place.
 */
#include "ovurmemcard/source/lib/ps2/Ps2Task.hpp"

namespace Ovurmc {

void Ps2Task::End() {
    if (mParent)
        mParent->EndTask(this);
}

bool TaskStack::Push(Task *t) {
    if (mNumTasks >= kCapacity)
        return false;
    mBuf[mNumTasks++] = t;
    return true;
}

Task *TaskStack::Pop() {
    return mNumTasks > 0 ? mBuf[--mNumTasks] : nullptr;
}

bool TaskManager::IsPublicTrcTask(const Task *t) {
    return t &&
           ((t->mID >= TID_TRC_STARTGAME && t->mID <= TID_TRC_DELETEFILE) || t->mID == TID_TRC_LISTFILES);
}

bool TaskManager::StartTask(Task *t) {
    if (!t)
        return false;
    // Losing the suspended task would leave its flow without an end.
    if (mCurrentTask && !mTaskStack.Push(mCurrentTask)) {
        t->Refused();
        return false;
    }
    // Reached only after a successful push, so a refused task keeps its state and is not counted.
    t->mState = TS_START;
    t->mSubstate = TS_START;
    mCurrentTask = t;
    if (IsPublicTrcTask(t))
        ++mPublicTrcFunctionRefcount;
    return true;
}

void TaskManager::EndTask(Task *t) {
    mCurrentTask = mTaskStack.Pop();
    if (IsPublicTrcTask(t))
        --mPublicTrcFunctionRefcount;
}

} // namespace Ovurmc
