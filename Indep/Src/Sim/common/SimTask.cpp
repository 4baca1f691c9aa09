#include "Sim/common/SimTask.hpp"

#include "Nokra/FastMem.hpp"

SimTask::SimTask(int schedule, float rate, Sim::ITaskable *handler, float start_offset, Sim::TaskMode mode)
    : mRate(rate < 1.0f ? rate : 1.0f), mHandler(handler), mUpdate(-start_offset), mSchedule(schedule),
      mHead(nullptr), mTail(nullptr), mFlags(static_cast<uint32_t>(mode) & kFlagModeMask), mBank(0.0f),
      mHandle(HSIMTASK{mNextHandle}), mProfile(HSIMPROFILE{}) {
    mNextHandle += 1;
    Link();
}

SimTask::~SimTask() {
    UnLink();
}

void *SimTask::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "SimTask");
}

void SimTask::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "SimTask");
}

void SimTask::Link() {
    // A level holds tasks of one level only, so the place behind every equal
    // level is the end of the list.
    SimTask *last = mRoot[mSchedule];
    if (!last) {
        mRoot[mSchedule] = this;
        return;
    }
    while (last->mTail && last->mTail->mSchedule <= mSchedule)
        last = last->mTail;
    mTail = last->mTail;
    mHead = last;
    if (mTail)
        mTail->mHead = this;
    last->mTail = this;
}

void SimTask::UnLink() {
    if (mRoot[mSchedule] == this)
        mRoot[mSchedule] = mTail;
    if (mHead)
        mHead->mTail = mTail;
    if (mTail)
        mTail->mHead = mHead;
    mHead = mTail = nullptr;
}

void SimTask::Run(float dT_fixed, float dT_variable) {
    if (IsDirty() || mRate <= 0.0f)
        return;
    switch (mFlags & kFlagModeMask) {
    case Sim::TASK_FRAME_FIXED:
        mUpdate += mRate;
        if (mUpdate >= 1.0f) {
            mHandler->OnTask(mHandle, dT_fixed / mRate);
            mUpdate -= 1.0f;
        }
        break;
    case Sim::TASK_FRAME_VARIABLE:
        // Variable tasks count frames: time is offered in a frame's first tick only.
        if (dT_variable <= 0.0f)
            break;
        mUpdate += mRate;
        mBank += dT_variable;
        if (mUpdate >= 1.0f) {
            mHandler->OnTask(mHandle, mBank);
            mBank = 0.0f;
            mUpdate -= 1.0f;
        }
        break;
    default:
        break;
    }
}

void SimTask::UpdateSchedule(int schedule, float dT_fixed, float dT_variable) {
    // The successor is read after the run: a task the handler removed stays
    // linked and is skipped, one it added at this level is reached.
    for (SimTask *t = mRoot[schedule]; t; t = t->mTail)
        t->Run(dT_fixed, dT_variable);
    DeleteDirty(schedule);
}

SimTask *SimTask::Find(HSIMTASK handle) {
    for (int level = 0; level < MAX_SCHEDULES; ++level)
        for (SimTask *t = mRoot[level]; t; t = t->mTail)
            if (t->mHandle == handle)
                return t;
    return nullptr;
}

void SimTask::DeleteDirty(int schedule) {
    if (!mDirtyLevel[schedule])
        return;
    mDirtyLevel[schedule] = false;
    for (SimTask *t = mRoot[schedule]; t;) {
        SimTask *next = t->mTail;
        if (t->IsDirty())
            delete t;
        t = next;
    }
}

void SimTask::DeleteAll(int schedule) {
    while (mRoot[schedule])
        delete mRoot[schedule];
}
