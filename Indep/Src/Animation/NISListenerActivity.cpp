/*
 * Turns two kinds of posted message into calls on the race-start scene. A racer-ready message for
 * the local player's simable starts the light tree and breaks the flag girl's loop, and a freeze
 * message goes on to the camera. The constructor hooks both handlers to their ports, adds a task
 * and creates the recorder entity, and the destructor takes these down again. The static mInstance
 * keeps Construct to one listener: the constructor sets it and the destructor clears it.
 */
#include "Animation/NISListenerActivity.hpp"

#include "Animation/AnimCarReplay.hpp"
#include "Animation/AnimPlayer.hpp"
#include "Animation/BasicCharacterAnimEntity.hpp"
#include "Camera/Camera.hpp"
#include "Generated/Messages/MFreezeCamera.hpp"
#include "Generated/Messages/MNISFlagGirlStart.hpp"
#include "Generated/Messages/MNotifyRacerReady.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimEntity.hpp"

INISLISTENER *INISLISTENER::mInstance = nullptr;

namespace {
const EventSys::Hash32 kGameplayPort("Gameplay");
const EventSys::Hash32 kCameraPort("CameraMessagePort");
} // namespace

NISListenerActivity::NISListenerActivity() : Sim::Activity(1), INISLISTENER(this) {
    INISLISTENER::mInstance = this;
    mMessageFreezeCamera = Zodeze::Handler::MemberHandler<MFreezeCamera, NISListenerActivity>(
                               this, &NISListenerActivity::OnFreezeCamera)
                               ._AddToPort(kCameraPort);
    mMsgCommandRacerReady = Zodeze::Handler::MemberHandler<MNotifyRacerReady, NISListenerActivity>(
                                this, &NISListenerActivity::OnRacerStart)
                                ._AddToPort(kGameplayPort);
    mSimulateTask = AddTask(Schedule::NISListenerActivity, 0.5f, 0.0f, Sim::TASK_FRAME_FIXED);
    // The car-motion recorder lives with the race (it idles unless switched on).
    mRecorder = UCOM::Factory<Sim::Param, Sim::IEntity, UCrc32>::CreateInstance(
        UCrc32(stringhash32("CarRecorder")), Sim::Param(UCrc32(), nullptr));
}

NISListenerActivity::~NISListenerActivity() {
    // Only while it still lives: the world's end may have collected it first.
    for (Sim::IEntity *e : Sim::IEntity::GetList(Sim::ENTITY_ALL))
        if (e == mRecorder)
            mRecorder->Kill();
    if (mSimulateTask != HSIMTASK{})
        RemoveTask(mSimulateTask);
    // Both handlers are bound to this object, so they must go with it, or a later message would
    // call into freed memory.
    Zodeze::Handler::Destroy(mMessageFreezeCamera);
    Zodeze::Handler::Destroy(mMsgCommandRacerReady);
    Sim::Collision::RemoveListener(this);
    // Cleared only when it still names this object, so the end of another instance leaves the
    // registered one in place.
    if (INISLISTENER::mInstance == this)
        INISLISTENER::mInstance = nullptr;
}

Sim::IActivity *NISListenerActivity::Construct(Sim::Param) {
    if (INISLISTENER::mInstance)
        return nullptr;
    NISListenerActivity *activity = new NISListenerActivity;
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}

bool NISListenerActivity::OnTask(HSIMTASK task, float dT) {
    // Its own task needs no work per tick; other handles go to the base class.
    if (task == mSimulateTask)
        return true;
    return Sim::Activity::OnTask(task, dT);
}

void NISListenerActivity::OnCollision(const Sim::Collision::Info &) {}

void NISListenerActivity::OnRacerStart(const MNotifyRacerReady &message) {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ISimable *simable = player ? player->GetSimable() : nullptr;
    // Racers other than the local player are told apart by instance handle. Without a local player
    // or a simable there is nothing to compare with, and the message is dropped.
    if (!simable || message.fRacer != simable->GetInstanceHandle())
        return;
    CBasicCharacterAnimEntity::StartLightTree();
    // The loop is broken only while a global scene exists, but the flag-girl message below is
    // posted either way.
    if (TheAnimPlayer.GetGlobalScene())
        TheAnimPlayer.BreakFlagGirlLoop();
    MNISFlagGirlStart().Post(kGameplayPort);
}

void NISListenerActivity::OnFreezeCamera(const MFreezeCamera &message) {
    Camera::MessageFreezeCamera(message.fIsFrozen != 0);
}
