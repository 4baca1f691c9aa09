#pragma once
// The card layer's cooperative tasks: each step starts at most one console
// card request, a sub-task or a message, then waits. One task is current;
// a task that starts another is suspended on a stack and resumes where it
// left off when the other ends.

#include <cstdint>

#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"
#include "ovurmemcard/source/lib/ps2/BlockCalculator.hpp"
#include "ovurmemcard/source/lib/ps2/Ps2TaskTables.hpp"

namespace Ovurmc {

class TaskManager;

// A card task ends as the library's requests do.
using TaskResult = OvurmcIface::TaskResult;
using OvurmcIface::RESULT_CANCELLED;
using OvurmcIface::RESULT_FAILED;
using OvurmcIface::RESULT_RETRY;
using OvurmcIface::RESULT_SUCCESS;
using OvurmcIface::RESULT_UNKNOWN;

class Task {
public:
    virtual ~Task() = default;
    virtual void Init(bool) {
        mState = TS_START;
        mSubstate = TS_START;
    }
    // A start the manager cannot take (its stack is full).
    virtual void Refused() {}

    TaskID GetID() const { return mID; }
    TaskState GetState() const { return mState; }
    void SetState(TaskState s) { mState = s; }
    TaskState GetSubstate() const { return mSubstate; }
    void SetSubstate(TaskState s) { mSubstate = s; }

    TaskManager *mParent = nullptr;
    TaskID mID = TID_NONE;
    TaskState mState = TS_START;
    TaskState mSubstate = TS_START;
};

class Ps2Task : public Task {
public:
    void Init(bool notify) override {
        mTaskResult = RESULT_UNKNOWN;
        mCardStatus = STATUS_UNKNOWN;
        mNotifyUser = notify;
        mState = TS_START;
        mCardID = {0, 0};
    }
    void Refused() override {
        mTaskResult = RESULT_FAILED;
        mCardStatus = STATUS_FAILED;
    }
    void End();

    CardID mCardID{0, 0};
    TaskResult mTaskResult = RESULT_UNKNOWN;
    CardStatus mCardStatus = STATUS_UNKNOWN;
    bool mNotifyUser = false;
};

class TaskStack {
public:
    static constexpr int kCapacity = 16;
    bool Push(Task *t);
    Task *Pop();

    Task *mBuf[kCapacity] = {};
    int mNumTasks = 0;
};

class TaskManager {
public:
    virtual ~TaskManager() = default;
    // False (the task told through Refused, nothing changed) when a current
    // task cannot be suspended because the stack is full.
    virtual bool StartTask(Task *t);
    virtual void EndTask(Task *t);
    virtual void UpdateCurrentTask() {}

    Task *GetCurrentTask() const { return mCurrentTask; }
    static bool IsPublicTrcTask(const Task *t);
    void TrcSingletonAssert() {}

    Task *mCurrentTask = nullptr;
    TaskStack mTaskStack;
    int mPublicTrcFunctionRefcount = 0;
};

// Holds a notice on screen for a least time, in the ticks the game passes
// to the library's update (1,000 a second).
class MessageTimer {
public:
    void Init() {
        mIsActive = false;
        mNumTicksElapsed = 0;
        mNumTicksToExpire = 0;
    }
    void Set(uint32_t ticks) {
        mIsActive = true;
        mNumTicksElapsed = 0;
        mNumTicksToExpire = ticks;
    }
    void SetDefault() { Set(mNumSecondsDefaultDelay * 1000); }
    void Stop() { mIsActive = false; }
    void AddElapsedTime(uint32_t ticks) {
        if (mIsActive)
            mNumTicksElapsed += ticks;
    }
    // True while a waiting task must hold; the first call that finds the
    // time passed stops the timer.
    bool IsHolding() {
        if (!mIsActive)
            return false;
        if (mNumTicksElapsed <= mNumTicksToExpire)
            return true;
        mIsActive = false;
        return false;
    }
    bool IsExpired() { return !IsHolding(); }

    bool mIsActive = false;
    uint32_t mNumTicksElapsed = 0;
    uint32_t mNumTicksToExpire = 0;
    uint32_t mNumSecondsDefaultDelay = 3;
};

} // namespace Ovurmc
