#include "Sim/common/Sim.hpp"

#include "Math/SimRandom.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Sim/common/SimSystem.hpp"
#include "UCOM/UCrc32.hpp"
#include "eventsys/EventSequencer.hpp"
#include "generated/Events/ESimFrameBegin.hpp"
#include "generated/Events/ESimTask.hpp"
#include "generated/Events/ESimTick.hpp"

namespace Sim {
namespace Internal {

SimSystem *mSystem = nullptr;
float mTime = 0.0f;
float mTimeBank = 0.0f;
float mLastFrameTime = 0.0f;
void *mWorkspace = nullptr;
void *mStack = nullptr;
eUserMode mUserMode = USER_LOCAL;

namespace {
// Ticks per second, a little under 60, so that a time holding a whole
// number of ticks may pay one tick fewer and bank the rest.
constexpr float kTicksPerSecond = std::bit_cast<float>(0x426FFFFFu);
} // namespace

void BeginFrame(const Frame &frame) {
    ESimTick::Create(frame);
}

float Tick(const Frame &frame) {
    if (!mSystem)
        return 0.0f;
    float dT = mSystem->UpdateState();
    if (dT <= 0.0f)
        return dT;
    mTime += dT;
    // Variable-mode tasks are offered the previous frame's time once, in the first tick.
    float variable = frame.Stage == 0 ? frame.LastFrame : 0.0f;
    for (int level = 0; level < MAX_SCHEDULES; ++level)
        ESimTask::Create(level, dT, variable);
    return dT;
}

void EndFrame(const Frame &frame) {
    mLastFrameTime = frame.ElapsedSim;
}

void RunTasks(int schedule, float dt_fixed, float dt_variable) {
    // The level comes from an event record: one outside the table runs nothing.
    if (schedule < 0 || schedule >= MAX_SCHEDULES)
        return;
    SimTask::UpdateSchedule(schedule, dt_fixed, dt_variable);
}

void CheckHeap() {}

} // namespace Internal

using namespace Internal;

void Init(UCrc32 activity, bool onlineRace) {
    // One simulation at a time: a running one ends first rather than leak.
    if (mSystem)
        Shutdown();
    CheckHeap();
    mLastFrameTime = 0.0f;
    mTime = 0.0f;
    mTimeBank = 0.0f;
    Collision::CreateDispatcher();
    mUserMode = onlineRace ? USER_ONLINE : USER_LOCAL;
    GetRandom().Reset();
    mSystem = new SimSystem;
    if (mSystem)
        mSystem->Start(activity);
    EventSequencer::Reset(mTime);
}

void Shutdown() {
    if (mSystem) {
        delete mSystem;
        mSystem = nullptr;
    }
    GetRandom().Reset();
    Collision::DestroyDispatcher();
    mTime = 0.0f;
}

bool Exists() {
    return mSystem != nullptr;
}

float QueueEvents(float advance_time) {
    if (!mSystem || advance_time <= 0.0f)
        return 0.0f;
    float t = advance_time + mTimeBank;
    if (t < kTickDuration) {
        mTimeBank = t;
        return 0.0f;
    }
    int n = bFloatToInt(t * kTicksPerSecond);
    if (n < 1)
        n = 1;
    float remainder = t - static_cast<float>(n) * kTickDuration;
    float kept = remainder > 0.0f ? remainder : 0.0f;
    // While the simulation starts, the number of passes follows the disc's
    // reads: banking their remainders would make the first active ticks do so.
    if (mSystem->mState < STATE_ACTIVE)
        kept = 0.0f;
    mTimeBank = kept;
    float discarded = 0.0f;
    if (n > kMaxTicksPerFrame) {
        // More than one pass may pay for: the simulation falls behind instead.
        mTimeBank = 0.0f;
        discarded = kept + static_cast<float>(n - kMaxTicksPerFrame) * kTickDuration;
        n = kMaxTicksPerFrame;
    }
    ESimFrameBegin::Create(Frame{0, n, 0.0f, 0.0f, mLastFrameTime});
    return discarded;
}

State GetState() {
    return mSystem ? mSystem->mState : STATE_NONE;
}

float GetTime() {
    return mTime;
}

float GetTimeStep() {
    return mSystem ? mSystem->mTimeStep : 0.0f;
}

float GetSpeed() {
    return mSystem ? mSystem->mSpeed : 0.0f;
}

SimRandom &GetRandom() {
    static SimRandom random;
    return random;
}

// Without a simulation there is no scheduler: nothing is added or changed.
HSIMTASK AddTask(Schedule schedule, float rate, ITaskable *handler, float start_offset, TaskMode mode) {
    return mSystem ? mSystem->AddTask(static_cast<int>(schedule), rate, handler, start_offset, mode)
                   : HSIMTASK{};
}

void RemoveTask(HSIMTASK task, ITaskable *handler) {
    if (mSystem)
        mSystem->RemoveTask(task, handler);
}

void ModifyTask(HSIMTASK task, float rate) {
    if (mSystem)
        mSystem->ModifyTask(task, rate);
}

void ProfileTask(HSIMTASK, const char *) {}

void CaptureProfile() {}

} // namespace Sim
