#include "Camera/CameraAI.hpp"

#include "Camera/Camera.hpp"
#include "Render/View.hpp"

#include "Animation/AnimScene.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IBody.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/GameFlow.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/VehicleCustomizations.hpp"
#include "World/WorldConnFrame.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "World/common/WCollisionMgr.hpp"

#include "Camera/CameraAITables.inc"

namespace CameraAI {

namespace {
// The first player, of all, whose picture is the view's.
IPlayer *PlayerOfView(int view) {
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL))
        if (player->GetRenderPort() == view)
            return player;
    return nullptr;
}

Sim::SubSystem gSubSystem("CameraAI", &Init, &Shutdown);
HSIMABLE gJumpCamRequest{};
const IPlayer *gTotaledCamRequest = nullptr;
constexpr int kNumViews = 4;
HSIMABLE gCarOverride[kNumViews] = {};
int gResetCount = 0;
const char *gActionRequest[kNumViews] = {};
} // namespace

void SetAction(int view, const char *actionName) {
    if (view >= 0 && view < kNumViews)
        gActionRequest[view] = actionName;
}

const char *TakeActionRequest(int view) {
    if (view < 0 || view >= kNumViews)
        return "";
    const char *name = gActionRequest[view] ? gActionRequest[view] : "";
    gActionRequest[view] = nullptr;
    return name;
}

AvoidableList *TheAvoidables = nullptr;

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

void Reset() {
    gJumpCamRequest = HSIMABLE{};
    gTotaledCamRequest = nullptr;
    for (HSIMABLE &car : gCarOverride)
        car = HSIMABLE{};
    for (const char *&action : gActionRequest)
        action = nullptr;
    gResetCount += 1;
}

int GetResetCount() {
    return gResetCount;
}

void SetCarHandleOverride(int view, HSIMABLE car) {
    if (view >= 0 && view < kNumViews)
        gCarOverride[view] = car;
}

HSIMABLE GetCarHandleOverride(int view) {
    return view >= 0 && view < kNumViews ? gCarOverride[view] : HSIMABLE{};
}

void MaybeDoTotaledCam(const IPlayer *player) {
    gTotaledCamRequest = player;
}

const IPlayer *TakeTotaledCamRequest() {
    const IPlayer *p = gTotaledCamRequest;
    gTotaledCamRequest = nullptr;
    return p;
}

void MaybeDoJumpCam(const ISimable *simable) {
    if (simable)
        gJumpCamRequest = simable->GetInstanceHandle();
}

HSIMABLE TakeJumpCamRequest() {
    HSIMABLE h = gJumpCamRequest;
    gJumpCamRequest = HSIMABLE{};
    return h;
}

} // namespace CameraAI

// The directors are not built yet: the movers of the two player views
// forget their smoothing.
void CameraMoverRestartRace() {
    CameraAI::Reset();
    for (int id = EVIEW_PLAYER1; id <= EVIEW_PLAYER2; ++id)
        if (CameraMover *m = View::GetView(id)->GetFirstCameraMover())
            m->ResetState();
}

namespace CameraAI {

namespace {

// Until the directors and their drive action are built, each player view
// that has a racing car gets a driving camera following it from behind.
struct DriveCamera {
    CameraAnchor *Anchor = nullptr;
    DrivingCameraMover *Mover = nullptr;
    unsigned int WorldID = 0;
};
constexpr int kDriveViews[2] = {EVIEW_PLAYER1, EVIEW_PLAYER2};
DriveCamera gDrive[2];

void ReleaseDrive(DriveCamera &d) {
    delete d.Mover;
    delete d.Anchor;
    d = DriveCamera{};
}

// The car's matrix in render axes, its position the body's.
bool CarMatrix(const ISimable *car, bMatrix4 &out) {
    const IRigidBody *body = car->GetRigidBody();
    if (!body)
        return false;
    UMath::Matrix4 m;
    body->GetMatrix4(m);
    const UMath::Vector3 &at = body->GetPosition();
    m.v3 = UMath::Vector4(at.x, at.y, at.z, 1.0f);
    out = WorldConn::ToPresentation(m);
    return true;
}

// The car's camera records: its vehicle's ecar reference of its blueprint.
unsigned int ECarOf(ISimable *car) {
    IVehicle *vehicle = car->QueryInterface<IVehicle>();
    if (!vehicle)
        return 0;
    const VehicleCustomizations *custom = vehicle->GetCustomizations();
    const unsigned int index = custom ? static_cast<unsigned int>(custom->bluePrintType) : 0u;
    const Attrib::Attribute refs = vehicle->GetVehicleAttributes().Get(Attrib::StringToKey("ecar"));
    Attrib::RefSpec ref;
    if (!refs.Get<Attrib::RefSpec>(index, ref) && !refs.Get<Attrib::RefSpec>(0, ref))
        return 0;
    return ref.GetCollectionKey();
}

void FeedAnchor(CameraAnchor &anchor, ISimable *car, const bMatrix4 &matrix, float dt) {
    IChassis *chassis = car->QueryInterface<IChassis>();
    anchor.mIsTouchingGround = chassis && chassis->GetNumWheelsOnGround() > 0;
    anchor.Update(dt, matrix, anchor.mVelocity, anchor.mAccel);
}

void UpdateDrive(int view, DriveCamera &d, float dt) {
    IPlayer *player = PlayerOfView(view);
    ISimable *car = player && player->GetSettings() ? player->GetSimable() : nullptr;
    const unsigned int id = car ? car->GetWorldID() : 0;
    bMatrix4 matrix;
    if (!id || TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING || !CarMatrix(car, matrix)) {
        ReleaseDrive(d);
        return;
    }
    if (d.Mover && d.WorldID == id) {
        FeedAnchor(*d.Anchor, car, matrix, dt);
        return;
    }
    ReleaseDrive(d);
    d.Anchor = new CameraAnchor;
    d.Anchor->mWorldID = id;
    FeedAnchor(*d.Anchor, car, matrix, 0.0f);
    d.WorldID = id;
    d.Mover = new DrivingCameraMover(view, d.Anchor, ECarOf(car), POV_OUTSIDE_CLOSE, false);
    bPrintf("CameraAI: view %d drives behind world id %u\n", view, id);
}

} // namespace

// The directors are not built yet; the avoidables list is what the
// subsystem holds, with the stand-in driving cameras.
void Init() {
    if (!TheAvoidables)
        TheAvoidables = new AvoidableList{};
}

void Shutdown() {
    for (DriveCamera &d : gDrive)
        ReleaseDrive(d);
    delete TheAvoidables;
    TheAvoidables = nullptr;
}

void Update(float dt) {
    for (int i = 0; i < 2; ++i)
        UpdateDrive(kDriveViews[i], gDrive[i], dt);
}

} // namespace CameraAI

namespace CameraAI {

namespace {

constexpr float kCornerHeight = -0.6f;
constexpr float kAvoidableClearanceSq = 6.25f;
constexpr float kFlipCycleSeconds = 6.0f;

} // namespace

void SafeCorner(int view, bool pauseShot, bool corners[4]) {
    for (int i = 0; i < 4; ++i)
        corners[i] = true;
    IPlayer *player = PlayerOfView(view);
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
            const int c = ((start + i) % 4 + 4) % 4;
            if (corners[c]) {
                flipX = kFlipCorners[c][0];
                flipY = kFlipCorners[c][1];
                break;
            }
        }
    }
    if (pov == POV_OUTSIDE_STAGING && PlayerOfView(view)) {
        bool corners[4];
        SafeCorner(view, false, corners);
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
