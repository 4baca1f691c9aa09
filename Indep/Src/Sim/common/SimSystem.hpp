#pragma once
// The one simulation system that exists while a simulation runs: the state,
// speed and time step given by the game activity, the game activity itself,
// the four system tasks, the start-up list of simulation subsystems and the
// two tracked player cameras.

#include <cstddef>
#include <cstdint>

#include "Generated/AttribSys/system.hpp"
#include "Sim/common/Sim.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"

namespace Sim {
class IActivity;
}

class SimSystem : public UCOM::Object, public Sim::ITaskable {
public:
    SimSystem();
    ~SimSystem() override;
    SimSystem(const SimSystem &) = delete;
    SimSystem &operator=(const SimSystem &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Creates the game activity; an unknown name leaves none.
    void Start(UCrc32 activity);
    // Once per tick: the tick's time step, or 0 when it is not to run tasks.
    float UpdateState();
    // Deletes what was released since the last tick.
    void CollectGarbage();
    bool OnTask(HSIMTASK task, float dT) override;

    HSIMTASK AddTask(int schedule, float rate, Sim::ITaskable *handler, float start_offset,
                     Sim::TaskMode mode);
    void RemoveTask(HSIMTASK task, Sim::ITaskable *handler);
    void ModifyTask(HSIMTASK task, float rate);

    void PauseInput(bool bPaused);
    float DistanceToCamera(const UMath::Vector3 &position) const;
    void FetchCameras();

    float mTimeStep;
    float mTargetSpeed;
    float mSpeed;
    int32_t mEvent;
    Sim::State mState;
    Sim::IActivity *mKernel;
    bool mInputPaused;
    HSIMTASK mWorldTriggers;
    HSIMTASK mWorldUpdate;
    HSIMTASK mRigidBodies;
    HSIMTASK mModelUpdate;
    Attrib::Gen::system mAttribs;
    UMath::Vector4 mCameras[2]; // x, y, z in simulation space; w 1 for a camera found
    uint32_t mCameraTargets[2]; // world ids of what the cameras follow

private:
    void StartSubSystems();
    void RestoreSubSystems();
};
