#pragma once
// The task scheduler. Everything the simulation does per tick is a task: a
// handler registered at one of eighteen levels with a rate and a start
// offset. Each tick runs the levels in order, each level as one pass over its
// tasks in the order they were added. Removing a task only marks it; the
// record is deleted where no pass can be walking over it.

#include <cstddef>
#include <cstdint>

#include "Sim/common/SimHandles.hpp"
#include "UTL/UTLCountable.hpp"

// The task levels; the value is the level, 0 runs first. Scoped, so that the
// names stay free for the classes and namespaces of those subsystems.
enum class Schedule : int32_t {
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
};

constexpr int MAX_SCHEDULES = 18;

namespace Sim {

enum TaskMode : int32_t {
    TASK_FRAME_FIXED = 0,
    TASK_FRAME_VARIABLE = 1,
};

// The handler of scheduled tasks; one handler may own several and tells
// them apart by the handle.
class ITaskable {
public:
    virtual bool OnTask(HSIMTASK task, float dT) = 0;

protected:
    ~ITaskable() {}
};

} // namespace Sim

class SimTask : public UTL::Countable<SimTask> {
public:
    // Live records, removed-but-undeleted ones included.
    static constexpr uint32_t kMaxTasks = 1000;
    static constexpr uint32_t kFlagModeMask = 0xF;
    static constexpr uint32_t kFlagRemoved = 0x10;

    SimTask(int schedule, float rate, Sim::ITaskable *handler, float start_offset, Sim::TaskMode mode);
    ~SimTask();
    SimTask(const SimTask &) = delete;
    SimTask &operator=(const SimTask &) = delete;

    // From the small-block allocator; null when it has no room.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    bool IsDirty() const { return (mFlags & kFlagRemoved) != 0; }
    // Marks the record removed; it is deleted where no walk can be on it.
    void MarkRemoved() {
        mFlags |= kFlagRemoved;
        mDirtyLevel[mSchedule] = true;
    }
    void Link();
    void UnLink();
    void Run(float dT_fixed, float dT_variable);

    // One pass over a level: every task gets its chance to run, then the
    // records removed meanwhile are deleted.
    static void UpdateSchedule(int schedule, float dT_fixed, float dT_variable);

    // The record of a handle on any level, removed or not; null when none.
    static SimTask *Find(HSIMTASK handle);
    static void DeleteDirty(int schedule);
    static void DeleteAll(int schedule);
    static SimTask *GetFirst(int schedule) { return mRoot[schedule]; }

    float mRate;
    Sim::ITaskable *mHandler;
    float mUpdate;
    int32_t mSchedule;
    SimTask *mHead; // previous task of the level
    SimTask *mTail; // next task of the level
    uint32_t mFlags;
    float mBank;
    HSIMTASK mHandle;
    HSIMPROFILE mProfile;

    static constinit inline uint32_t mNextHandle = 1;
    static constinit inline SimTask *mRoot[MAX_SCHEDULES] = {};
    // Whether a level holds a removed record, so that clean levels skip the deletion walk.
    static constinit inline bool mDirtyLevel[MAX_SCHEDULES] = {};
};
