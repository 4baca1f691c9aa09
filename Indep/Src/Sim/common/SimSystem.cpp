/*
 * Drives one simulation: once per tick UpdateState frees what was released, asks the game activity
 * for speed and state, and hands back the step the tick should run with. The object is itself a
 * task handler, and OnTask tells its four tasks apart by handle to step the bodies, the triggers,
 * the events with input and surfaces, and the models. AddTask, RemoveTask and ModifyTask work on
 * the SimTask lists, where removal marks a record and CollectGarbage deletes it later. Subsystems
 * start from an attribute list in the constructor and are restored in reverse order at the end of
 * the destructor.
 */
#include "Sim/common/SimSystem.hpp"

#include "AI/common/AITarget.hpp"
#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/Drafter.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimEntity.hpp"
#include "Sim/common/SimKernel.hpp"
#include "Sim/common/SimModel.hpp"
#include "Sim/common/SimParam.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "Sim/common/SimSurface.hpp"
#include "World/common/WGrid.hpp"
#include "World/common/WTriggerManager.hpp"
#include "eventsys/EventSequencer.hpp"

namespace {
constexpr Attrib::Key kDefaultCollection = 0xEEC2271Au; // "default"
// Below this a tick's step counts as a paused simulation (1e-6).
constexpr float kMinTimeStep = std::bit_cast<float>(0x358637BDu);
} // namespace

SimSystem::SimSystem()
    : UCOM::Object(3), mTimeStep(Sim::kTickDuration), mTargetSpeed(1.0f), mSpeed(1.0f), mEvent(-1),
      mState(Sim::STATE_NONE), mKernel(nullptr), mInputPaused(false), mWorldTriggers(HSIMTASK{}),
      mWorldUpdate(HSIMTASK{}), mRigidBodies(HSIMTASK{}), mModelUpdate(HSIMTASK{}),
      mAttribs(Attrib::FindCollection(Attrib::Gen::system::ClassKey(), kDefaultCollection)),
      mCameras{UMath::Vector4::kZero, UMath::Vector4::kZero}, mCameraTargets{0, 0} {
    // The initialiser list has already built mAttribs, so the subsystem list can be read here.
    StartSubSystems();
    // Made before any other task, each is the first of its level.
    mRigidBodies = AddTask(static_cast<int>(Schedule::RigidBodies), 1.0f, this, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mRigidBodies, "RigidBodies");
    mWorldTriggers =
        AddTask(static_cast<int>(Schedule::WorldTriggers), 1.0f, this, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mWorldTriggers, "WorldTriggers");
    mWorldUpdate = AddTask(static_cast<int>(Schedule::WorldUpdate), 1.0f, this, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mWorldUpdate, "WorldUpdate");
    // Shares the WorldUpdate level with the task above but counts frames: SimTask::Run gives it
    // time only when dT_variable is above zero.
    mModelUpdate =
        AddTask(static_cast<int>(Schedule::WorldUpdate), 1.0f, this, 0.0f, Sim::TASK_FRAME_VARIABLE);
    Sim::ProfileTask(mModelUpdate, "ModelUpdate");
}

SimSystem::~SimSystem() {
    if (mKernel) {
        mKernel->Release();
        mKernel = nullptr;
    }
    // These calls only mark the four records; the CollectGarbage that follows deletes them.
    RemoveTask(mRigidBodies, this);
    RemoveTask(mWorldTriggers, this);
    RemoveTask(mWorldUpdate, this);
    RemoveTask(mModelUpdate, this);
    CollectGarbage();
    Sim::Activity::GetGC().Shutdown();
    Sim::Entity::GetGC().Shutdown();
    PhysicsObject::GetGC().Shutdown();
    Sim::Model::GetGC().Shutdown();
    // Takes away the tasks other handlers left registered, marked or not, so that no record
    // remains when the subsystems are restored.
    for (int level = 0; level < MAX_SCHEDULES; ++level)
        SimTask::DeleteAll(level);
    RestoreSubSystems();
}

void *SimSystem::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "SimSystem");
}

void SimSystem::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "SimSystem");
}

void SimSystem::StartSubSystems() {
    unsigned int n = mAttribs.Num_SimSubSystems();
    for (unsigned int i = 0; i < n; ++i) {
        const Attrib::StringKey &name = mAttribs.SimSubSystems(i);
        // A listed name for which FindInit returns null is skipped.
        if (Sim::SubSystem *s = Sim::SubSystem::FindInit(UCrc32(name.mHash32))) {
            Sim::SubSystem::ValidateHeap(true, true);
            s->mInit();
            Sim::SubSystem::ValidateHeap(false, true);
        }
    }
}

void SimSystem::RestoreSubSystems() {
    // The index is tested before it is lowered, so the unsigned count stops at zero: three entries
    // give 2, 1, 0, and an empty list gives none.
    for (unsigned int i = mAttribs.Num_SimSubSystems(); i-- > 0;) {
        const Attrib::StringKey &name = mAttribs.SimSubSystems(i);
        if (Sim::SubSystem *s = Sim::SubSystem::FindRestore(UCrc32(name.mHash32))) {
            Sim::SubSystem::ValidateHeap(true, false);
            s->mRestore();
            Sim::SubSystem::ValidateHeap(false, false);
        }
    }
}

void SimSystem::Start(UCrc32 activity) {
    mKernel = Sim::IActivity::CreateInstance(activity, Sim::Param());
}

float SimSystem::UpdateState() {
    // Has to run outside a schedule pass, because DeleteDirty frees records such a pass would be
    // walking over.
    CollectGarbage();
    if (mKernel) {
        if (Sim::ITimeManager *time = mKernel->QueryInterface<Sim::ITimeManager>())
            mSpeed = time->OnManageTime(Sim::kTickDuration, mSpeed);
        if (Sim::IStateManager *state = mKernel->QueryInterface<Sim::IStateManager>()) {
            mState = state->OnManageState(mState);
            PauseInput(state->ShouldPauseInput());
        }
    } else {
        mState = Sim::STATE_NONE;
        mSpeed = 1.0f;
    }
    // mTimeStep keeps the scaled step even when 0 is returned below, so the field and the return
    // value differ while the simulation is not active.
    mTimeStep = mSpeed * Sim::kTickDuration;
    if (mState == Sim::STATE_ACTIVE && mTimeStep > kMinTimeStep)
        return mTimeStep;
    return 0.0f;
}

void SimSystem::CollectGarbage() {
    PhysicsObject::GetGC().Collect();
    Sim::Activity::GetGC().Collect();
    Sim::Model::GetGC().Collect();
    Sim::Entity::GetGC().Collect();
    for (int level = 0; level < MAX_SCHEDULES; ++level)
        SimTask::DeleteDirty(level);
}

bool SimSystem::OnTask(HSIMTASK task, float dT) {
    if (task == mRigidBodies) {
        FetchCameras();
        SimpleRigidBody::Update(dT, Sim::Internal::mWorkspace);
        // RigidBody::Update runs between the push and the pop on the same workspace
        // SimpleRigidBody::Update has just finished with, so the two take turns on it.
        RigidBody::PushSP(Sim::Internal::mWorkspace);
        RigidBody::Update(dT);
        RigidBody::PopSP();
        AITarget::TrackAll();
        UpdateDrafters(dT);
        return true;
    }
    if (task == mWorldTriggers) {
        if (WTriggerManager::fgTriggerManager)
            WTriggerManager::fgTriggerManager->Update(dT);
        WGridManagedDynamicElem::UpdateElems();
        return true;
    }
    if (task == mWorldUpdate) {
        EventSequencer::UpdateDelta(dT);
        for (IInputPlayer *player : UTL::Listable<IInputPlayer, 4>::GetList())
            player->FetchInput();
        SimSurface::UpdateSystem();
        return true;
    }
    if (task == mModelUpdate) {
        for (IModel *model : UTL::Listable<IModel, 416>::GetList())
            model->OnProcessFrame(dT);
        return true;
    }
    return false;
}

// Limits the rate to one run per pass and the offset to zero or more. SimTask starts counting at
// minus the offset: with rate 0.25 and offset 1 the counter climbs from -1 to 1 and the first run
// comes on the eighth pass. Each refusal returns an empty handle.
HSIMTASK SimSystem::AddTask(int schedule, float rate, Sim::ITaskable *handler, float start_offset,
                            Sim::TaskMode mode) {
    if (schedule < 0 || schedule >= MAX_SCHEDULES) {
        bPrintf("Sim: task refused: level %d is not one of the %d task levels\n", schedule, MAX_SCHEDULES);
        return HSIMTASK{};
    }
    float r = rate < 1.0f ? rate : 1.0f;
    float offset = start_offset > 0.0f ? start_offset : 0.0f;
    if (!handler)
        return HSIMTASK{};
    if (SimTask::Count() >= SimTask::kMaxTasks) {
        bPrintf("Sim: task refused at level %d: %u task records exist\n", schedule, SimTask::Count());
        return HSIMTASK{};
    }
    SimTask *task = new SimTask(schedule, r, handler, offset, mode);
    // The allocator's operator new is noexcept, so on null the constructor is skipped and no
    // record gets linked.
    return task ? task->mHandle : HSIMTASK{};
}

void SimSystem::RemoveTask(HSIMTASK task, Sim::ITaskable *) {
    // A handle that names no record is ignored.
    if (SimTask *t = SimTask::Find(task))
        t->MarkRemoved();
}

// A rate of zero or less parks the task without removing it, because SimTask::Run then returns
// before it counts.
void SimSystem::ModifyTask(HSIMTASK task, float rate) {
    if (SimTask *t = SimTask::Find(task))
        t->mRate = rate;
}
