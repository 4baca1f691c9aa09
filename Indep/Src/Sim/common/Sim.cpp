#include "Sim/common/Sim.hpp"

#include <chrono>
#include <cstring>

#include "generated/Events/ESimFrameBegin.hpp"
#include "generated/Events/ESimTask.hpp"
#include "generated/Events/ESimTick.hpp"
#include "Nokra/bFloatToInt.hpp"

namespace Sim {
namespace {

constexpr int kTasksPerLevel = 32;

struct Task {
    TaskFn mFn;
    void *mContext;
};

struct Kernel {
    bool mExists = false;
    State mState = STATE_NONE;
    float mTime = 0.0f;
    Internal::Counters mCounters{};
    std::chrono::steady_clock::time_point mFrameStart{};
    Task mTasks[MAX_SCHEDULES][kTasksPerLevel]{};
    int mTaskCount[MAX_SCHEDULES]{};
};

Kernel gKernel;

} // namespace

void Init(const UCrc32 &, bool) {
    gKernel.mExists = true;
    gKernel.mState = STATE_INITIALIZING;
    gKernel.mTime = 0.0f;
    gKernel.mCounters = Internal::Counters{};
}

void Shutdown() {
    gKernel.mExists = false;
    gKernel.mState = STATE_NONE;
    gKernel.mTime = 0.0f;
    gKernel.mCounters = Internal::Counters{};
}

bool Exists() {
    return gKernel.mExists;
}
State GetState() {
    return gKernel.mExists ? gKernel.mState : STATE_NONE;
}
float GetTime() {
    return gKernel.mTime;
}
float GetTimeStep() {
    return gKernel.mExists ? kTimeStep : 0.0f;
}

float QueueEvents(float step) {
    if (!Exists() || !(step > 0.0f))
        return 0.0f;
    Internal::Counters &c = gKernel.mCounters;
    float total = step + c.mCarry;
    if (total < kTimeStep) {
        c.mCarry = total;
        return 0.0f;
    }
    int count = bFloatToInt(total * 59.999996f);
    if (count < 1)
        count = 1;
    float rest = total - static_cast<float>(count) / 60.0f;
    c.mCarry = rest > 0.0f ? rest : 0.0f;
    float dropped = 0.0f;
    if (count > kMaxTicksPerFrame) {
        dropped = total - static_cast<float>(kMaxTicksPerFrame) / 60.0f;
        if (dropped < 0.0f)
            dropped = 0.0f;
        count = kMaxTicksPerFrame;
        c.mCarry = 0.0f;
    }
    ESimFrameBegin::Create(Internal::Frame{0, count, 0.0f, 0.0f, c.mLastFrame});
    return dropped;
}

bool AddTask(Schedule schedule, TaskFn fn, void *context) {
    if (schedule < 0 || schedule >= MAX_SCHEDULES || !fn)
        return false;
    int &n = gKernel.mTaskCount[schedule];
    // Reuse a slot freed by RemoveTask first.
    for (int i = 0; i < n; ++i) {
        if (!gKernel.mTasks[schedule][i].mFn) {
            gKernel.mTasks[schedule][i] = Task{fn, context};
            return true;
        }
    }
    if (n >= kTasksPerLevel)
        return false;
    gKernel.mTasks[schedule][n++] = Task{fn, context};
    return true;
}

void RemoveTask(Schedule schedule, TaskFn fn, void *context) {
    if (schedule < 0 || schedule >= MAX_SCHEDULES)
        return;
    for (int i = 0; i < gKernel.mTaskCount[schedule]; ++i) {
        Task &t = gKernel.mTasks[schedule][i];
        if (t.mFn == fn && t.mContext == context) {
            // Slots stay in place so a running level keeps its order.
            t = Task{nullptr, nullptr};
            return;
        }
    }
}

namespace Internal {

void BeginFrame(const Frame &frame) {
    Counters &c = gKernel.mCounters;
    c.mTicks = 0;
    std::memset(c.mTaskCalls, 0, sizeof(c.mTaskCalls));
    gKernel.mFrameStart = std::chrono::steady_clock::now();
    ESimTick::Create(frame);
}

float Tick(const Frame &frame) {
    if (!gKernel.mExists)
        return 0.0f;
    // A new simulation becomes active on its first tick; a paused one stays put.
    float step = 0.0f;
    if (gKernel.mState == STATE_INITIALIZING)
        gKernel.mState = STATE_ACTIVE;
    else if (gKernel.mState == STATE_ACTIVE)
        step = kTimeStep;
    if (step > 0.0f) {
        ++gKernel.mCounters.mTicks;
        gKernel.mTime += step;
        float variable = frame.Stage == 0 ? frame.LastFrame : 0.0f;
        for (int level = 0; level < MAX_SCHEDULES; ++level)
            ESimTask::Create(level, step, variable);
    }
    return step;
}

void RunTasks(int schedule, float fixedStep, float variableStep) {
    if (schedule < 0 || schedule >= MAX_SCHEDULES)
        return;
    ++gKernel.mCounters.mTaskCalls[schedule];
    // Tasks added while the level runs wait for the next tick.
    const int n = gKernel.mTaskCount[schedule];
    for (int i = 0; i < n; ++i) {
        Task t = gKernel.mTasks[schedule][i];
        if (t.mFn)
            t.mFn(t.mContext, fixedStep, variableStep);
    }
}

void EndFrame(const Frame &frame) {
    Counters &c = gKernel.mCounters;
    std::chrono::duration<float> spent = std::chrono::steady_clock::now() - gKernel.mFrameStart;
    c.mFrameRealTime = spent.count();
    c.mLastFrame = frame.ElapsedSim;
}

void SetIdle(bool idle) {
    if (gKernel.mExists && gKernel.mState != STATE_INITIALIZING)
        gKernel.mState = idle ? STATE_IDLE : STATE_ACTIVE;
}

const Counters &GetCounters() {
    return gKernel.mCounters;
}

} // namespace Internal
} // namespace Sim
