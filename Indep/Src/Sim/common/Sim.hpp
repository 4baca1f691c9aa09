#pragma once
// The simulation kernel's clock and task levels: each main-loop pass queues a
// frame of fixed 1/60 s ticks, and each tick runs the eighteen task levels in
// order through the frame events.

#include <cstdint>

#include "Sim/common/SimFrame.hpp"

class UCrc32;

enum Schedule {
    WorldTriggers = 0,
    RigidBodies = 1,
    Commentary = 2,
    AIVehicle = 3,
    Physics = 4,
    AvoidableManager = 5,
    AISurveyManager = 6,
    AITrafficManager = 7,
    AICopManager = 8,
    AIPursuit = 9,
    FX = 10,
    WorldUpdate = 11,
    Online = 12,
    Hud = 13,
    NISListenerActivity = 14,
    SampleWingmanObserver = 15,
    Speech = 16,
    GamePlay = 17,
    MAX_SCHEDULES = 18,
};

namespace Sim {

enum State {
    STATE_NONE = 0,
    STATE_INITIALIZING = 1,
    STATE_ACTIVE = 3,
    STATE_IDLE = 4,
};

// One fixed tick.
constexpr float kTimeStep = 1.0f / 60.0f;
constexpr int kMaxTicksPerFrame = 8;

void Init(const UCrc32 &activityKey, bool onlineRace);
void Shutdown();
bool Exists();
State GetState();
float GetTime();
float GetTimeStep();

// Banks the real time step and posts a frame of ticks; returns the time that
// did not fit in the most ticks one frame may run.
float QueueEvents(float step);

// A task of one level, run by RunTasks with the fixed and variable steps.
using TaskFn = void (*)(void *context, float fixedStep, float variableStep);
// Returns false when the level is full or out of range.
bool AddTask(Schedule schedule, TaskFn fn, void *context);
void RemoveTask(Schedule schedule, TaskFn fn, void *context);

namespace Internal {

void BeginFrame(const Frame &frame);
float Tick(const Frame &frame);
void RunTasks(int schedule, float fixedStep, float variableStep);
void EndFrame(const Frame &frame);

// Pauses (STATE_IDLE) or resumes (STATE_ACTIVE) a running simulation.
void SetIdle(bool idle);

struct Counters {
    int mTicks; // ticks run in this frame
    int mTaskCalls[MAX_SCHEDULES];
    float mFrameRealTime; // measured seconds of the last frame
    float mLastFrame;     // simulated seconds of the last frame
    float mCarry;         // banked real time below one tick
};
const Counters &GetCounters();

} // namespace Internal
} // namespace Sim
