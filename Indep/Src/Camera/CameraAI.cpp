/*
 * Chooses which camera action runs in each view and steps it. Update matches the directors to the
 * local players, and to the picture-in-picture inset, then each director counts down its shot
 * timers, lets SelectAction settle the wanted mode and updates its one action, whose mover places
 * the camera. The MaybeDo functions watch the car and start timed shots through the directors,
 * which return to the driving camera when the timer runs out. The rest is a shared list of bodies
 * to keep clear of, and the choice of a free corner for the pause and staging cameras.
 */
#include "Camera/CameraAI.hpp"

#include <cmath>
#include <new>

#include "Camera/Actions/CDActionDrive.hpp"
#include "Camera/Camera.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Render/View.hpp"

#include "Animation/AnimChooser.hpp"
#include "Animation/AnimDriverManager.hpp"
#include "Animation/NIS.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Generated/Messages/MGamePlayMoment.hpp"
#include "Generated/Messages/MICECameraFinished.hpp"
#include "Generated/Messages/MPostBossFlowCameraFinished.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "ICE/runtime/common/ICEServices.hpp"
#include "Input/ActionQueue.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IBody.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Misc/GameFlow.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "World/TrackPath.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Sim/common/Sim.hpp"
#include "QivXSound/SndCamera.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "eventsys/EventHash.hpp"

#include "Camera/CameraAITables.inc"
#include "Camera/CameraAIJumpTables.inc"

namespace CameraAI {

namespace {
constexpr unsigned int kGameplayPort = 0x20D60DBFu;
constexpr unsigned int kDebugControllerKey = 0x98C7A2F5u;
constexpr unsigned int kCrashMomentKey = 0x2D8ACB81u;
constexpr unsigned int kJumpMomentKey = 0xA3447E3Fu;
int gResetCount = 0;

// Actions are compared by hash alone; no action matches no key.
bool IsNamed(const Action *action, Attrib::StringKey key) {
    return action && action->GetName().mHash32 == key.mHash32;
}

void SendMoment(unsigned int key) {
    const UMath::Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    MGamePlayMoment(zero, zero, zero, 0, key).Send(EventSys::Hash32("MomentStrm"));
}

const Attrib::StringKey &KeyDrive() {
    // Hashed on the first call, so the key is ready for Director's constructor whatever order
    // globals are initialised in.
    static const Attrib::StringKey k = ActionKey("CDActionDrive");
    return k;
}
const Attrib::StringKey &KeyTrackCar() {
    static const Attrib::StringKey k = ActionKey("CDActionTrackCar");
    return k;
}
const Attrib::StringKey &KeyIce() {
    static const Attrib::StringKey k = ActionKey("CDActionIce");
    return k;
}
const Attrib::StringKey &KeyFE() {
    static const Attrib::StringKey k = ActionKey("CDActionFE");
    return k;
}
const Attrib::StringKey &KeyRaceStart() {
    static const Attrib::StringKey k = ActionKey("CDActionRaceStart");
    return k;
}

// The front mover of a view, when it is a driving camera with an anchor.
CameraAnchor *DriveAnchorOf(int view) {
    View *v = View::GetView(view);
    CameraMover *m = v ? v->GetFirstCameraMover() : nullptr;
    if (!m || m->GetType() != CM_DRIVE_CUBIC)
        return nullptr;
    return m->GetAnchor();
}
} // namespace

// Requests, not states: SelectAction clears both when it acts on either. An Off left pending while
// another action runs therefore cannot cut short the race start that a later On asks for.
int TheRaceStartCamOn = 0;
int TheRaceStartCamOff = 0;

// A null or empty name gives hash 0, which the directors read as no action wanted; GetNext uses it
// to say it has no successor.
Attrib::StringKey ActionKey(const char *name) {
    Attrib::StringKey key{};
    key.mHash32 = name && *name ? Attrib::StringHash32(name) : 0u;
    key.mString.Offset = 0;
    return key;
}

// Returns null when the allocation fails. Free is given the size and tag again, so a queue made
// here has to go through DeleteActionQueue with the same tag, not through delete.
ActionQueue *NewActionQueue(int port, unsigned int configKey, const char *name, const char *tag) {
    void *p = gFastMem.Alloc(sizeof(ActionQueue), tag);
    return p ? ::new (p) ActionQueue(port, configKey, name, false) : nullptr;
}

// Clears the caller's pointer, so a second call does nothing.
void DeleteActionQueue(ActionQueue *&queue, const char *tag) {
    if (!queue)
        return;
    queue->~ActionQueue();
    gFastMem.Free(queue, sizeof(ActionQueue), tag);
    queue = nullptr;
}

// While this is false, MaybeDoCrashCam and MaybeDoJumpCam return at their first test. The roll and
// totaled shots do not ask it.
bool AreMomentCamerasEnabled() {
    return false;
}

// ---- directors ----

Director *Director::mDirectors[kMaxDirectors] = {};
int Director::mNumDirectors = 0;

// Being noexcept, a null from Alloc makes the new expression yield null without running the
// constructor.
void *Director::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "CameraAI::Director");
}

void Director::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "CameraAI::Director");
}

Director::Director(int view) : mViewID(view), mDesiredMode(KeyDrive()) {
    // The constructor registers the director itself, which is why Update can drop the result of
    // new. Only registered directors are found by view or stepped.
    if (mNumDirectors < kMaxDirectors)
        mDirectors[mNumDirectors++] = this;
    // A director may outlive the heap that was current when it was made (a
    // race's overlay pool).
    mInputQ = NewActionQueue(1, kDebugControllerKey, "CameraAI", "CameraAI::Director");
}

Director::~Director() {
    if (mViewID == EVIEW_PLAYER1_PIP)
        View::GetView(mViewID)->Active = 0;
    ReleaseAction();
    DeleteActionQueue(mInputQ, "CameraAI::Director");
    for (int i = 0; i < mNumDirectors; ++i) {
        if (mDirectors[i] == this) {
            // Closes the gap so that the live entries stay packed from 0 to mNumDirectors - 1.
            // Since this moves entries, loops that may delete directors work on a copy of the
            // array.
            for (int j = i + 1; j < mNumDirectors; ++j)
                mDirectors[j - 1] = mDirectors[j];
            mDirectors[--mNumDirectors] = nullptr;
            break;
        }
    }
}

void Director::ReleaseAction() {
    delete mAction;
    mAction = nullptr;
}

CameraMover *Director::GetMover() {
    return mAction ? mAction->GetMover() : nullptr;
}

// The next action is made before the old one is released, so a failed creation leaves the running
// camera in place. For a moment both exist. Unlike SelectAction, this leaves mCarHandle and the
// cinematic flags as they are.
bool Director::SwitchTo(Attrib::StringKey key) {
    Action *next = ActionFactory::CreateInstance(UCrc32(key.mHash32), this);
    if (!next)
        return false;
    ReleaseAction();
    mAction = next;
    SetNewSndCamAction(key, mViewID);
    return true;
}

void Director::SetAction(Attrib::StringKey key) {
    mDesiredMode = key;
    // The running action's own successor overrides the caller's request. If the switch then fails,
    // mDesiredMode keeps the wish and SelectAction tries again on the next update.
    if (mAction) {
        const Attrib::StringKey next = mAction->GetNext();
        if (next.mHash32)
            mDesiredMode = next;
    }
    if (IsNamed(mAction, mDesiredMode) || !mDesiredMode.mHash32)
        return;
    SwitchTo(mDesiredMode);
}

void Director::Reset() {
    mCarHandleOverride = HSIMABLE{};
    mPrepareToEnableIce = false;
    // 0 is the idle value of the timers. A negative one would be taken by SelectAction as a shot
    // that has just ended.
    mPursuitStartTime = mBossFlowStartTime = mTrackCarTime = mTrackCarWait = 0.0f;
    mIsCinematicMomement = false;
    mCinematicSlowdownSeconds = 0.0f;
    mIsFollowingWingman = false;
    SetAction(KeyDrive());
    if (mAction)
        mAction->Reset();
}

namespace {
// Counts a running timer down. One that reaches 0 or below in this frame
// ends its shot (reads as below 0); the idle 0 never does.
void CountDown(float &timer, float dt) {
    if (timer <= 0.0f)
        return;
    timer -= dt;
    // A timer of 0.5 stepped by 0.5 lands exactly on 0, which would read as idle, and its shot
    // would never end. The tiny negative value lets SelectAction's test see it.
    if (timer <= 0.0f && timer > -1.0e-6f)
        timer = -1.0e-6f;
}
} // namespace

// The two pairs of timers stop for different kinds of pause, but selection and the action's update
// go on in both. Counting comes first, so a shot that runs out is ended in the same frame.
void Director::Update(float dt) {
    if (!TheGameFlowManager.IsPaused()) {
        CountDown(mTrackCarTime, dt);
        CountDown(mTrackCarWait, dt);
    }
    if (!DALPauseStates::ShouldPause()) {
        CountDown(mPursuitStartTime, dt);
        CountDown(mBossFlowStartTime, dt);
    }
    SelectAction();
    if (mAction) {
        // Given to the driving action before its update, every frame. A switch made in
        // SelectAction has already zeroed the value, so a new driving action starts with 0.
        if (IsNamed(mAction, KeyDrive()))
            mAction->SetSpecial(mCinematicSlowdownSeconds);
        mAction->Update(dt);
    }
    if (mViewID == EVIEW_PLAYER1_PIP)
        View::GetView(mViewID)->Active = 1;
}

// Later steps overrule earlier ones by writing mDesiredMode again: ended timers, then race start
// or the roll and crash shots, then a scripted scene, and last the running action's own successor.
// The switch itself comes at the end, except that a roll or crash shot switches at once through
// SetAction.
void Director::SelectAction() {
    if (mTrackCarTime < 0.0f) {
        mTrackCarTime = 0.0f;
        // Keeps MaybeDoRollCam from starting another shot for 5 s; the crash, jump and totaled
        // shots ignore this wait.
        mTrackCarWait = 5.0f;
        mDesiredMode = KeyDrive();
        mIsCinematicMomement = true;
    }
    if (mPursuitStartTime < 0.0f) {
        mPursuitStartTime = 0.0f;
        mDesiredMode = KeyDrive();
        mIsCinematicMomement = true;
    }
    if (mBossFlowStartTime < 0.0f) {
        mBossFlowStartTime = 0.0f;
        mDesiredMode = KeyDrive();
    }
    // Sent on each frame with less than 0.07 s left, about four times at 60 frames a second, so it
    // comes shortly before the return to the driving camera rather than with it.
    if (mBossFlowStartTime > 0.0f && mBossFlowStartTime < 0.07f) {
        MPostBossFlowCameraFinished message;
        message.Post(EventSys::Hash32(kGameplayPort));
    }
    if (IsNamed(mAction, KeyRaceStart()) && TheRaceStartCamOff) {
        TheRaceStartCamOn = TheRaceStartCamOff = 0;
        mDesiredMode = KeyDrive();
    } else if (TheRaceStartCamOn) {
        TheRaceStartCamOn = TheRaceStartCamOff = 0;
        mDesiredMode = KeyRaceStart();
    } else {
        MaybeDoRollCam(mViewID);
        MaybeDoCrashCam(mViewID);
    }
    // A scripted scene clears the shot timers to idle 0, not below it, so none of them can pull
    // the view back to the driving camera while the scene runs or just after it.
    if (MaybeDoICECam(mViewID)) {
        mDesiredMode = KeyIce();
        if (INIS::mInstance && INIS::mInstance->IsPlaying())
            mIsCinematicMomement = INIS::mInstance->IsWorldMomement();
        mPursuitStartTime = mBossFlowStartTime = mTrackCarTime = 0.0f;
    } else if (IsNamed(mAction, KeyIce())) {
        // Reached when the scripted action is still running but no scene asks for it any more.
        mDesiredMode = TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND ? KeyFE() : KeyDrive();
        MICECameraFinished message;
        message.Post(EventSys::Hash32(kGameplayPort));
    }
    if (mAction) {
        const Attrib::StringKey next = mAction->GetNext();
        if (next.mHash32)
            mDesiredMode = next;
        if (IsNamed(mAction, mDesiredMode))
            return;
    }
    if (!mDesiredMode.mHash32)
        return;
    // Resolved before the action is created, so that its construction can already use the handle.
    // An override serves one switch: it is cleared below once creation succeeds, and kept for
    // another try if it fails.
    mCarHandle = mCarHandleOverride != HSIMABLE{} ? mCarHandleOverride : FindPlayerCarHandle(mViewID);
    Action *next = ActionFactory::CreateInstance(UCrc32(mDesiredMode.mHash32), this);
    if (!next)
        return;
    // Cleared only after the new action exists, so its construction can still read what led to the
    // switch.
    mIsCinematicMomement = false;
    mCinematicSlowdownSeconds = 0.0f;
    ReleaseAction();
    mAction = next;
    mCarHandleOverride = HSIMABLE{};
    SetNewSndCamAction(mDesiredMode, mViewID);
}

void Director::RollStart() {
    mTrackCarTime = 35.0f;
    SetAction(KeyTrackCar());
}

void Director::TotaledStart() {
    mTrackCarTime = 2.0f;
    SetAction(KeyTrackCar());
}

void Director::CrashStart() {
    mTrackCarTime = 2.0f;
    SendMoment(kCrashMomentKey);
    SetAction(KeyTrackCar());
}

void Director::JumpStart(float seconds) {
    // MaybeDoJumpCam passes 1 to 4 seconds, so the shot lasts from about 1.33 to 5.33.
    mTrackCarTime = seconds * 4.0f / 3.0f;
    SendMoment(kJumpMomentKey);
    SetAction(KeyTrackCar());
}

void Director::JumpEnd() {
    // Ends a jump shot, which never starts above 5.33, but spares a roll shot during its first 2
    // s, while its 35 has not yet fallen to 33. The value is -1 because only a negative timer
    // makes SelectAction end the shot; 0 would leave it on screen.
    if (mTrackCarTime < 33.0f)
        mTrackCarTime = -1.0f;
}

// ---- the module ----

IPlayer *FindPlayer(int view) {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        if (player->GetRenderPort() == view)
            return player;
    return nullptr;
}

Director *FindDirector(int view) {
    for (int i = 0; i < Director::GetNumDirectors(); ++i)
        if (Director::GetDirector(i)->GetViewID() == view)
            return Director::GetDirector(i);
    return nullptr;
}

Director *FindDirectorByWorldID(unsigned int worldID) {
    // Goes through each player's current car on every call, so it stays right after a player
    // changes car. A director whose player has no car is passed over.
    for (int i = 0; i < Director::GetNumDirectors(); ++i) {
        Director *d = Director::GetDirector(i);
        IPlayer *player = FindPlayer(d->GetViewID());
        ISimable *car = player ? player->GetSimable() : nullptr;
        if (car && car->GetWorldID() == worldID)
            return d;
    }
    return nullptr;
}

HSIMABLE FindPlayerCarHandle(int view) {
    // The inset has no player of its own and shows player 1's car.
    IPlayer *player = FindPlayer(view == EVIEW_PLAYER1_PIP ? EVIEW_PLAYER1 : view);
    if (!player || !player->GetSettings())
        return HSIMABLE{};
    ISimable *car = player->GetSimable();
    if (car && car->GetWorldID())
        return car->GetInstanceHandle();
    // The cinematic's cars stand in only for a player with no car at all. A car whose world ID is
    // 0 gives the empty handle instead.
    if (!car && INIS::mInstance) {
        for (const char *name : {"car1", "car2"}) {
            ISimable *nis = INIS::mInstance->GetCar(UCrc32(name));
            if (nis && nis->GetWorldID())
                return nis->GetInstanceHandle();
        }
    }
    return HSIMABLE{};
}

void Update(float dt) {
    // Directors are made and deleted before the copy below is taken, so a new one is stepped in
    // its first frame and one whose player has gone is not stepped again.
    for (int view : {EVIEW_PLAYER1, EVIEW_PLAYER2}) {
        IPlayer *player = FindPlayer(view);
        Director *director = FindDirector(view);
        if (director && !player)
            delete director;
        else if (player && !director)
            new Director(view);
    }
    // The inset's director lives while a picture-in-picture cinematic plays
    // for the one player; it goes before its take would hand the inset a
    // driving camera.
    const bool pip = INIS::mInstance && INIS::mInstance->GetType() == NIS::PIP && INIS::mInstance->IsPlaying() &&
                     FindPlayer(EVIEW_PLAYER1) && !FindDirector(EVIEW_PLAYER2);
    Director *inset = FindDirector(EVIEW_PLAYER1_PIP);
    if (inset && !pip)
        delete inset;
    else if (pip && !inset && Director::GetNumDirectors() < Director::kMaxDirectors)
        new Director(EVIEW_PLAYER1_PIP);
    // A copy: an action may end its own director's view.
    Director *directors[Director::kMaxDirectors] = {};
    const int n = Director::GetNumDirectors();
    for (int i = 0; i < n; ++i)
        directors[i] = Director::GetDirector(i);
    for (int i = 0; i < n; ++i)
        directors[i]->Update(dt);
}

void Reset() {
    for (int i = 0; i < Director::GetNumDirectors(); ++i)
        Director::GetDirector(i)->Reset();
    TheRaceStartCamOn = TheRaceStartCamOff = 0;
    // Only ever grows, so a caller can tell that a reset has happened by comparing it with a value
    // kept earlier.
    gResetCount += 1;
}

int GetResetCount() {
    return gResetCount;
}

void SetAction(int view, const char *actionName) {
    if (Director *d = FindDirector(view))
        d->SetAction(ActionKey(actionName));
}

CameraMover *GetMover(int view) {
    Director *d = FindDirector(view);
    return d ? d->GetMover() : nullptr;
}

bool IsPIPActive() {
    return FindDirector(EVIEW_PLAYER1_PIP) != nullptr;
}

void SetCarHandleOverride(int view, HSIMABLE car) {
    if (Director *d = FindDirector(view))
        d->SetCarHandleOverride(car);
}

HSIMABLE GetCarHandleOverride(int view) {
    Director *d = FindDirector(view);
    return d ? d->GetCarHandleOverride() : HSIMABLE{};
}

bool MaybeDoICECam(int view) {
    if (!FindDirector(view))
        return false;
    // While the inset exists it alone gets scripted cameras, and player 1's view is refused.
    // Without it the other views may have them.
    if (IsPIPActive() != (view == EVIEW_PLAYER1_PIP))
        return false;
    // A playing cinematic decides alone: if its scene does not control the camera, the in-game
    // scene is not tried, only the generic camera.
    ICEScene *scene = nullptr;
    if (INIS::mInstance && INIS::mInstance->IsPlaying())
        scene = INIS::mInstance->GetScene();
    else if (CAnimDriverManager::mEnableCameraCut)
        scene = CAnimDriverManager::GetInGameScene();
    if (scene && scene->IsControllingCamera())
        return true;
    return TheICEManager.IsGenericCameraPlaying();
}

void MaybeDoRollCam(int view) {
    if (INIS::mInstance)
        return;
    Director *d = FindDirector(view);
    if (!d || d->mTrackCarTime > 0.0f || d->mTrackCarWait > 0.0f || gGameBreakerCamera)
        return;
    // The anchor exists only behind a driving camera, so a shot already on screen cannot start
    // another.
    const CameraAnchor *a = DriveAnchorOf(view);
    if (!a)
        return;
    // An impact counts only off the ground, and either way the car has to be upside down. On its
    // roof at speed 25 it starts the shot, hit or not; resting on its roof at 5 with ground
    // contact it does not.
    const bool hit =
        (a->mObjectCollision > 0.25f || a->mWorldCollision > 0.25f || a->mGroundCollision > 0.25f) &&
        !a->mIsTouchingGround;
    if ((hit || a->mVelMag > 20.0f) && a->mGeomRot.v2.z < 0.0f)
        d->RollStart();
}

void MaybeDoCrashCam(int view) {
    if (!AreMomentCamerasEnabled() || INIS::mInstance)
        return;
    Director *d = FindDirector(view);
    if (!d || d->mTrackCarTime > 0.0f || gGameBreakerCamera)
        return;
    const CameraAnchor *a = DriveAnchorOf(view);
    if (!a)
        return;
    if ((a->mVelMag > 20.0f || (a->mVelMag > 10.0f && a->mIsTouchingGround)) && a->mIsCloseToRoadBlock)
        d->CrashStart();
}

void MaybeDoTotaledCam(const IPlayer *player) {
    if (!player || Sim::GetNumUsers() >= 2)
        return;
    // No timer is tested, so this replaces whatever shot is running, even a roll with 30 s left,
    // by one of 2 s.
    if (Director *d = FindDirector(player->GetRenderPort()))
        d->TotaledStart();
}

// Only while the moment cameras are on (they stay off).
void MaybeDoJumpCam(const ISimable *simable) {
    if (!AreMomentCamerasEnabled() || !simable || INIS::mInstance || CAnimDriverManager::mEnableCameraCut)
        return;
    int eventType = 0;
    gTheDALManager.GetInt(INT_EVENT_TYPE, eventType, -1, -1, -1);
    if (eventType == DAL_EVENT_TYPE_CANYON)
        return;
    Director *d = FindDirectorByWorldID(simable->GetWorldID());
    if (!d || d->mTrackCarTime > 0.0f || gGameBreakerCamera)
        return;
    const IRigidBody *body = simable->QueryInterface<IRigidBody>();
    if (!body)
        return;
    const float speed = body->GetSpeed();
    if (speed < 10.0f)
        return;
    // Simulation (x, y, z) lies at (z, -x) on the track plane.
    const UMath::Vector3 &at = body->GetPosition();
    const bVector2 point(at.z, -at.x);
    // Picks the pair of thresholds: index 1 inside a jump camera zone, 0 elsewhere.
    const int zone = TheTrackPathManager.FindZone(&point, TRACK_PATH_ZONE_JUMP_CAM, nullptr) ? 1 : 0;
    float highest = 0.0f, airTime = 0.0f;
    // The two outputs start at 0 because AverageAir does not write them when it gives up early.
    const float m = AverageAir(simable, 3.0f, &highest, &airTime);
    // The jump has to be long and high enough, yet not implausibly high. An air time of 1.5 s
    // gives 3, hence a shot of 4 s; one of 0.4 s is raised to 1.
    if (m < 20.1f && highest < 20.1f && airTime < 3.1f && m > 1.0f &&
        highest > Tweak_JumpCamHighestAirTresh[zone] && airTime * speed > Tweak_JumpCamLongestAirTresh[zone])
        d->JumpStart(std::fmin(std::fmax(2.0f * airTime, 1.0f), 4.0f));
}

// Predicts the car's flight over the next horizon seconds by sampling a ballistic path against the
// ground. Returns the mean height over the samples and gives the greatest height and the time of
// the last sample. It returns 0 for a slow car, for one lacking an interface, or when something is
// in the way.
float AverageAir(const ISimable *car, float horizon, float *highest, float *airTime) {
    const IRigidBody *body = car ? car->QueryInterface<IRigidBody>() : nullptr;
    const ICollisionBody *collision = car ? car->QueryInterface<ICollisionBody>() : nullptr;
    const IChassis *chassis = car ? car->QueryInterface<IChassis>() : nullptr;
    const IVehicle *vehicle = car ? car->QueryInterface<IVehicle>() : nullptr;
    if (!body || !collision || !chassis || !vehicle)
        return 0.0f;
    const float speed = body->GetSpeed();
    if (speed < 10.0f)
        return 0.0f;
    // One sample for every 3 units travelled: speed 30 over 3 s gives 30 steps of 0.1 s.
    const int n = static_cast<int>(speed * horizon / 3.0f);
    if (n <= 0)
        return 0.0f;
    const float dt = horizon / static_cast<float>(n);
    UMath::Vector3 up;
    body->GetUpVector(up);
    // The path starts from the mean of the four tyre bottoms, each a wheel position moved down the
    // body's up axis by the wheel's radius, so height 0 means touching the ground.
    UMath::Vector3 start(0.0f, 0.0f, 0.0f);
    for (unsigned int w = 0; w < 4; ++w) {
        const UMath::Vector3 &p = chassis->GetWheelPos(w);
        const float r = chassis->GetWheelRadius(w);
        start = UMath::Vector3(start.x + (p.x - up.x * r) * 0.25f, start.y + (p.y - up.y * r) * 0.25f,
                               start.z + (p.z - up.z * r) * 0.25f);
    }
    WCollisionMgr mgr(0);
    float ground = 0.0f;
    UMath::Vector3 normal;
    float h0 = 0.0f;
    if (mgr.GetWorldHeightAtPoint(start, ground, &normal))
        h0 = std::fmax(start.y - ground, 0.0f);
    float top = 0.0f, shift = 0.0f;
    // A car already off the ground counts its present height as a candidate for the highest, and
    // its samples run one step later: from 0.2 to 3.0 s instead of 0.1 to 2.9 in the example of 30
    // steps.
    if (h0 > 0.0f) {
        top = h0;
        shift = dt;
    }
    const Attrib::Gen::vehicle attributes(vehicle->GetVehicleAttributes().vehicle(0));
    const float mass = body->GetMass();
    // Downforce at the present speed is added to gravity and held constant for the whole flight.
    // The mass test avoids a division by zero.
    const float a = collision->GetGravity() -
                    (mass > 0.0f ? Physics::Info::AerodynamicDownforce(attributes, speed) / mass : 0.0f);
    const UMath::Vector3 &v = body->GetLinearVelocity();
    // A straight line over the first half second of travel. If it meets the world, the prediction
    // is dropped.
    const UMath::Vector4 seg[2] = {
        UMath::Vector4(start.x, start.y, start.z, 1.0f),
        UMath::Vector4(start.x + 0.5f * v.x, start.y + 0.5f * v.y, start.z + 0.5f * v.z, 1.0f)};
    WCollisionMgr::WorldCollisionInfo info;
    if (mgr.CheckHitWorld(seg, info, 3) && info.HitSomething())
        return 0.0f;
    float sum = 0.0f, last = 0.0f, above = start.y;
    int lastIndex = 0;
    for (int i = 1; i < n; ++i) {
        const float t = static_cast<float>(i) * dt + shift;
        lastIndex = i;
        last = t;
        // Height follows v * t + a * t * t / 2: a climb of 5 with an acceleration of -10 gives (5
        // - 2.5) * 0.5 = 1.25 after half a second.
        const UMath::Vector3 p(start.x + v.x * t, start.y + (v.y + a * t * 0.5f) * t, start.z + v.z * t);
        // The ground is looked for under the point; a point that has sunk
        // below it finds it from the height of the sample before.
        bool found = mgr.GetWorldHeightAtPoint(p, ground, &normal);
        if (!found)
            found =
                mgr.GetWorldHeightAtPoint(UMath::Vector3(p.x, above, p.z), ground, &normal) && ground >= p.y;
        // Samples without ground, or over ground steeper than about 60 degrees for a unit normal,
        // add no height but still count in the average and in the air time.
        if (!found || normal.y < 0.5f)
            continue;
        const float h = p.y - ground;
        // The landing sample ends the flight and is counted with height 0: heights of 1, 2 and 1
        // and then a landing average 4 / 4 = 1.
        if (h <= 0.0f)
            break;
        sum += h;
        top = std::fmax(top, h);
        above = p.y;
    }
    if (highest)
        *highest = top;
    if (airTime)
        *airTime = last;
    // One sample or none: no average to take.
    return lastIndex > 0 ? sum / static_cast<float>(lastIndex) : 0.0f;
}

void MaybeKillJumpCam(unsigned int worldID) {
    if (Director *d = FindDirectorByWorldID(worldID))
        d->JumpEnd();
}

void ICEAnchorFreeze(bool freeze) {
    for (int i = 0; i < Director::GetNumDirectors(); ++i) {
        Director *d = Director::GetDirector(i);
        // Other actions are skipped because SetSpecial means something else to them: the driving
        // action takes it as slowdown seconds.
        if (IsNamed(d->GetAction(), KeyIce()))
            d->GetAction()->SetSpecial(freeze ? 1.0f : 0.0f);
    }
}

// ---- the avoidables ----

AvoidableList *TheAvoidables = nullptr;

// Does nothing without a list, for null, for a body already present or when the list is full. The
// list keeps bare pointers that SafeCorner follows, so a body must be removed before it is
// destroyed.
void AddAvoidable(IBody *body) {
    AvoidableList *list = TheAvoidables;
    if (!list || !body || IsAvoidable(body) || list->Count >= AvoidableList::kMax)
        return;
    list->Bodies[list->Count++] = body;
}

void RemoveAvoidable(IBody *body) {
    AvoidableList *list = TheAvoidables;
    if (!list)
        return;
    for (int i = 0; i < list->Count; ++i) {
        if (list->Bodies[i] == body) {
            for (int j = i + 1; j < list->Count; ++j)
                list->Bodies[j - 1] = list->Bodies[j];
            list->Bodies[--list->Count] = nullptr;
            return;
        }
    }
}

bool IsAvoidable(const IBody *body) {
    const AvoidableList *list = TheAvoidables;
    for (int i = 0; list && i < list->Count; ++i)
        if (list->Bodies[i] == body)
            return true;
    return false;
}

int GetNumAvoidables() {
    return TheAvoidables ? TheAvoidables->Count : 0;
}

void Init() {
    if (!TheAvoidables)
        TheAvoidables = new AvoidableList{};
}

void Shutdown() {
    // From here the avoidable functions do nothing, as they all test for the list, so actions
    // destroyed below may still call them.
    delete TheAvoidables;
    TheAvoidables = nullptr;
    // Each delete shifts the live array, so looping over it directly would skip every second
    // director.
    Director *directors[Director::kMaxDirectors] = {};
    const int n = Director::GetNumDirectors();
    for (int i = 0; i < n; ++i)
        directors[i] = Director::GetDirector(i);
    for (int i = 0; i < n; ++i)
        delete directors[i];
}

} // namespace CameraAI

void CameraMoverRestartRace() {
    // Comes first because the reset can replace a director's action, and with it the front mover
    // fetched below.
    CameraAI::Reset();
    for (int id = EVIEW_PLAYER1; id <= EVIEW_PLAYER2; ++id)
        if (CameraMover *m = View::GetView(id)->GetFirstCameraMover())
            m->ResetState();
}

namespace CameraAI {

namespace {

constexpr float kCornerHeight = -0.6f;
// The square of 2.5, compared with squared distances to save the root.
constexpr float kAvoidableClearanceSq = 6.25f;
constexpr float kFlipCycleSeconds = 6.0f;

} // namespace

// Marks which of four points around the car are free for a camera: 0 and 1 in front, 2 and 3
// behind, with the even ones on the negative side. FlipCamera relies on this order. Without a car
// body all four stay true.
void SafeCorner(int view, bool pauseShot, bool corners[4]) {
    for (int i = 0; i < 4; ++i)
        corners[i] = true;
    IPlayer *player = FindPlayer(view);
    ISimable *car = player ? player->GetSimable() : nullptr;
    const IRigidBody *body = car ? car->GetRigidBody() : nullptr;
    if (!body)
        return;
    const int shot = pauseShot ? 0 : 1;
    const float side = Tweak_PauseCameraLeftTestPos[shot];
    const float front = Tweak_PauseCameraFrontTestPos[shot];
    const UMath::Vector3 local[4] = {
        UMath::Vector3(-side, kCornerHeight, front), UMath::Vector3(side, kCornerHeight, front),
        UMath::Vector3(-side, kCornerHeight, -front), UMath::Vector3(side, kCornerHeight, -front)};
    UMath::Matrix4 m;
    body->GetMatrix4(m);
    const UMath::Vector3 &at = body->GetPosition();
    for (int i = 0; i < 4; ++i) {
        const UMath::Vector3 &l = local[i];
        // Turns the corner from the car's axes into the world, so the four points follow its
        // heading and tilt.
        const UMath::Vector4 p(l.x * m.v0.x + l.y * m.v1.x + l.z * m.v2.x + at.x,
                               l.x * m.v0.y + l.y * m.v1.y + l.z * m.v2.y + at.y,
                               l.x * m.v0.z + l.y * m.v1.z + l.z * m.v2.z + at.z, 1.0f);
        UMath::Vector4 seg[2] = {UMath::Vector4(at.x, at.y, at.z, 1.0f), p};
        WCollisionMgr mgr(0);
        WCollisionMgr::WorldCollisionInfo info;
        mgr.CheckHitWorld(seg, info, 3);
        if (info.HitSomething()) {
            corners[i] = false;
            continue;
        }
        // Other bodies matter only for the pause shot; the staging shot tests the world alone.
        for (int j = 0; pauseShot && TheAvoidables && j < TheAvoidables->Count; ++j) {
            UMath::Matrix4 t;
            TheAvoidables->Bodies[j]->GetTransform(t);
            const float dx = t.v3.x - p.x, dy = t.v3.y - p.y, dz = t.v3.z - p.z;
            if (dx * dx + dy * dy + dz * dz < kAvoidableClearanceSq) {
                corners[i] = false;
                break;
            }
        }
    }
}

void FlipCamera(int view, float &flipX, float &flipY) {
    // Stays at 1, 1 for every other point of view, and for the pause shot when no corner is free.
    flipX = flipY = 1.0f;
    View *v = view != EVIEW_NONE ? View::GetView(view) : nullptr;
    CameraMover *mover = v ? v->GetFirstCameraMover() : nullptr;
    if (!mover)
        return;
    const int pov = mover->GetPOVType();
    if (pov == POV_OUTSIDE_PAUSE) {
        bool corners[4];
        SafeCorner(view, true, corners);
        // Recorded real time, so that a replay picks the same corners.
        const int start = bFloatToInt(RealTimer.GetSeconds() / kFlipCycleSeconds) % 4;
        for (int i = 0; i < 4; ++i) {
            // Tries all four corners in turn from the starting one: 3, 0, 1, 2 for a start of 3.
            // The second modulo keeps the index in 0 to 3 if start is negative, so -1 becomes 3.
            const int c = ((start + i) % 4 + 4) % 4;
            if (corners[c]) {
                flipX = kFlipCorners[c][0];
                flipY = kFlipCorners[c][1];
                break;
            }
        }
    }
    if (pov == POV_OUTSIDE_STAGING && FindPlayer(view)) {
        bool corners[4];
        SafeCorner(view, false, corners);
        // Only the rear corners count. When both or neither are free, the player's side decides:
        // -1 on the right, 1 otherwise. When just one is free it wins, corner 2 giving 1 and
        // corner 3 giving -1.
        const bool a = corners[2], b = corners[3];
        if (AnimChooser_IsPlayerOnRightSide())
            flipX = a && !b ? flipX : -1.0f;
        else if (b && !a)
            flipX = -1.0f;
        if (AnimChooser_IsPlayerFrontWheelDrive())
            flipY = -1.0f;
    }
}

} // namespace CameraAI
