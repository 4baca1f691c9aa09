#pragma once
// The simulation kernel: a clock that cuts the main loop's time into ticks
// of 1/60 s, each tick run as a chain of events on the event queues, and
// the services the simulated objects rely on.

#include <bit>
#include <cstdint>

#include "Sim/common/SimFrame.hpp"
#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimTask.hpp"
#include "UMath/UMath.hpp"

class UCrc32;
class SimRandom;
class SimSystem;

namespace Sim {

// One tick of wall-clock time: 1/60 s in single precision.
inline constexpr float kTickDuration = std::bit_cast<float>(0x3C888889u);
inline constexpr int kMaxTicksPerFrame = 8;

enum State : int32_t {
    STATE_NONE = 0,
    STATE_INITIALIZING = 1,
    STATE_ACTIVE = 3,
    STATE_IDLE = 4,
};

enum eUserMode : int32_t {
    USER_LOCAL = 0,
    USER_ONLINE = 1,
};

// Starts a simulation whose game activity is made by the activity factory
// under that name key; no simulation may exist.
void Init(UCrc32 activity, bool onlineRace);
void Shutdown();
bool Exists();

// Queues the frame of ticks that the pass's wall-clock time pays for;
// answers the time discarded by the cap of 8 ticks.
float QueueEvents(float advance_time);

State GetState();
float GetTime();
float GetTimeStep();
float GetSpeed();
SimRandom &GetRandom();

// The scheduler of the running simulation (one must exist). A level outside
// the eighteen is refused with a null handle.
HSIMTASK AddTask(Schedule schedule, float rate, ITaskable *handler, float start_offset, TaskMode mode);
void RemoveTask(HSIMTASK task, ITaskable *handler);
void ModifyTask(HSIMTASK task, float rate);

// Profiling hooks; they keep nothing.
void ProfileTask(HSIMTASK task, const char *name);
void CaptureProfile();

// Input pause while the game loads.
void Suspend();
bool IsInputEnabled();
// Distance from the nearer player camera; 0 until a camera was found.
float DistanceToCamera(const UMath::Vector3 &position);
// Moves the track streamer's focus; blocking waits until the track around it is in.
void SetStream(const UMath::Vector3 &location, bool blocking);
// Fast scratch memory for the rigid-body step (null: none).
void SetWorkspace(void *data_buffer, void *stack);
// The rigid-body budget; a full-body request over the limit frees the
// farthest sleeping disposable for a later request.
bool CanSpawnRigidBody(const UMath::Vector3 &position, bool highPriority);
bool CanSpawnSimpleRigidBody(const UMath::Vector3 &position, bool highPriority);
int GetNumUsers();
int GetNumCameras();

namespace Internal {

extern SimSystem *mSystem;
extern float mTime;
extern float mTimeBank;
extern float mLastFrameTime;
extern void *mWorkspace;
extern void *mStack;
extern eUserMode mUserMode;

void BeginFrame(const Frame &frame);
float Tick(const Frame &frame);
void EndFrame(const Frame &frame);
void RunTasks(int schedule, float dt_fixed, float dt_variable);

} // namespace Internal
} // namespace Sim
