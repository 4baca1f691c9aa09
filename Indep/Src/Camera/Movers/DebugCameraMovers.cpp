/*
 * Moves a debug camera by controller, either freely through the world or in orbit around a
 * vehicle. Update drains the mover's own action queue through a shared table, which gives each
 * action an effect and a factor per camera, and stores the results as rates. The rates then move
 * an eye and a look point, which LookAt turns into the camera matrix. A rate stays in force until
 * another action replaces it, so a held stick keeps moving the view. Eye, Look and the turbo
 * switches are static, shared by the instances of a class and set anew by its constructor.
 */
#include "Camera/Movers/DebugCameraMovers.hpp"

#include <cmath>

#include "Camera/CameraAI.hpp"

#include "Input/ActionID.hpp"
#include "Input/ActionQueue.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Lumivex/eMathE.hpp"
#include "Math/Table.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bMath.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WGrid.hpp"

// A y other than zero marks a waiting jump. The world camera carries it out in its next Update and
// zeroes the vector.
bVector3 JumpToPosition(0.0f, 0.0f, 0.0f);
// One-shot requests: the world camera clears each flag as it takes the matching point below, which
// is given in simulation coordinates.
bool gDebugCameraSetEye = false;
bool gDebugCameraSetLook = false;
UMath::Vector3 gDebugCameraTweakableEye(0.0f, 0.0f, 0.0f);
UMath::Vector3 gDebugCameraTweakableLook(0.0f, 0.0f, 0.0f);

bVector3 DebugWorldCameraMover::Eye(0.0f, 0.0f, 0.0f);
bVector3 DebugWorldCameraMover::Look(0.0f, 0.0f, 0.0f);
int DebugWorldCameraMover::TurboOn = 0;
int DebugWorldCameraMover::SuperTurboOn = 0;
float DebugWorldCameraMover::TurboSpeed = 3.06f;
float DebugWorldCameraMover::SuperTurboSpeed = 7.16f;
bVector3 DebugCarCameraMover::Eye(0.0f, 0.0f, 0.0f);
bVector3 DebugCarCameraMover::Look(0.0f, 0.0f, 0.0f);
int DebugCarCameraMover::TurboOn = 0;
int DebugCarCameraMover::SuperTurboOn = 0;

namespace {

enum DebugRate {
    kNone,
    kHeight,
    kStrafe,
    kForwardAnalog,
    kForward,
    kTurnV,
    kTurnH,
    kTurbo,
    kSuperTurbo,
    kDropCar
};

// One row serves both cameras: the same action may drive a different rate, with its own factor, in
// each, or kNone to be ignored.
struct DebugCameraAction {
    int id;
    DebugRate world;
    float worldFactor;
    DebugRate car;
    float carFactor;
};

#include "Camera/Movers/DebugCameraTables.inc"

constexpr unsigned int kDebugControllerKey = 0x98C7A2F5u;
constexpr unsigned short kDebugFov = 10194;
constexpr float kTwoPi = 6.28318530718f;

const DebugCameraAction *FindAction(int id) {
    for (const DebugCameraAction &a : kDebugCameraActions)
        if (a.id == id)
            return &a;
    return nullptr;
}

// A debug mover holds the near plane at 0.5 and reads its own queue.
void StartDebugMover(Camera *camera, float &prevNearZ, ActionQueue *&queue, int port) {
    if (camera) {
        prevNearZ = camera->GetNearZ();
        camera->SetNearZ(0.5f);
    }
    queue = CameraAI::NewActionQueue(port, kDebugControllerKey, "DebugWorld", "DebugWorld");
}

void EndDebugMover(Camera *camera, float prevNearZ, ActionQueue *&queue) {
    // The queue stands for a started mover: without one, neither the near plane nor the queue is
    // touched.
    if (!queue)
        return;
    if (camera)
        camera->SetNearZ(prevNearZ);
    CameraAI::DeleteActionQueue(queue, "DebugWorld");
}

// Takes every queued action, oldest first; ids not in the table are dropped.
template <class Apply> void DrainActions(ActionQueue *queue, Apply apply) {
    while (queue && !queue->IsEmpty()) {
        const ActionRef action = queue->GetAction();
        // An invalid action ends the drain and stays in the queue.
        if (!action.IsValid())
            break;
        if (const DebugCameraAction *a = FindAction(action->id))
            apply(*a, DebugCameraInput(action->data));
        // Popped whether or not the table knows it, or the loop would meet the same action for
        // ever.
        queue->PopAction();
    }
}

// Goes through int because converting an out-of-range float straight to short is undefined. A
// value of 40000 wraps to -25536.
short Rate16(float v) {
    return static_cast<short>(static_cast<int>(v));
}

// Gives a direction as a 16-bit angle, 65536 to the turn, so sums of angles wrap by themselves.
// The inputs become 16.16 fixed point, so each has to stay below 32768 in size.
unsigned short AngleOf(float x, float y) {
    return static_cast<unsigned short>(
        bFixATan(static_cast<int>(x * 65536.0f), static_cast<int>(y * 65536.0f)));
}

// Turns a 16-bit angle into radians: 0x4000 is a quarter turn, pi / 2.
float Rad(unsigned short a) {
    return static_cast<float>(a) * (kTwoPi / 65536.0f);
}

// Drops the first local player's car on the ground under the camera.
void DropCar(const bVector3 &at) {
    IPlayer *player = FirstLocalPlayer();
    ISimable *car = player ? player->GetSimable() : nullptr;
    IRigidBody *body = car ? car->GetRigidBody() : nullptr;
    if (!body)
        return;
    UMath::Vector3 p = WorldConn::ToSimulation(at);
    // Starts at the camera's own height, which is what counts if the ground query leaves h
    // untouched.
    float h = p.y;
    WCollisionMgr(0).GetWorldHeightAtPoint(p, h, nullptr);
    // Releases the car a little above the ground, so that it settles from there: ground at 12 puts
    // it at 15.
    p.y = h + 3.0f;
    body->SetPosition(p);
}

void LookAt(Camera *camera, const bVector3 &eye, const bVector3 &look, float dt) {
    bVector3 up;
    CameraMover::ComputeBankedUpVector(&up, &eye, &look, 0);
    bMatrix4 m;
    eCreateLookAtMatrix(&m, eye, look, up);
    // Only the field of view respects StopUpdating; the matrix is set regardless.
    if (!Camera::StopUpdating)
        camera->SetFieldOfView(kDebugFov);
    camera->SetCameraMatrix(m, dt);
}

} // namespace

float DebugCameraInput(float value) {
    // Built on the first call and kept. The point count comes from the array, so the curve can
    // grow without a change here.
    static const tGraph<float> graph(
        fDebugCameraInputData,
        static_cast<int>(sizeof(fDebugCameraInputData) / sizeof(fDebugCameraInputData[0])));
    float r = 0.0f;
    graph.GetValue(r, value);
    return r;
}

// ---- the world camera ----

DebugWorldCameraMover::DebugWorldCameraMover(int view, const bVector3 *start_position,
                                             const bVector3 *start_direction, int jp)
    : CameraMover(view, CM_DEBUG_WORLD), JoyPort(jp) {
    TurboOn = SuperTurboOn = 0;
    Eye = *start_position;
    Look = *start_direction;
    StartDebugMover(pCamera, PrevNearZ, mActionQ, jp);
}

DebugWorldCameraMover::~DebugWorldCameraMover() {
    EndDebugMover(pCamera, PrevNearZ, mActionQ);
}

void DebugWorldCameraMover::JoyHandler() {
    DrainActions(mActionQ, [this](const DebugCameraAction &a, float r) {
        // When several queued actions drive the same rate, the newest wins, as each one overwrites
        // the value.
        const float v = a.worldFactor * r;
        switch (a.world) {
        case kHeight:
            HeightInc = v;
            break;
        case kStrafe:
            StrafeInc = v;
            break;
        case kForwardAnalog:
            ForwardAnalogInc = v;
            break;
        case kForward:
            ForwardInc = v;
            break;
        case kTurnV:
            TurnVInc = Rate16(v);
            break;
        case kTurnH:
            TurnHInc = Rate16(v);
            break;
        case kTurbo:
            // Tests the input itself, so the table factor has no say in the switches.
            TurboOn = r != 0.0f;
            break;
        case kSuperTurbo:
            SuperTurboOn = r != 0.0f;
            break;
        case kDropCar:
            if (pCamera)
                DropCar(*pCamera->GetPosition());
            break;
        case kNone:
            break;
        }
    });
}

void DebugWorldCameraMover::Update(float dt) {
    if (!pCamera)
        return;
    if (JumpToPosition.y != 0.0f) {
        // The grid maker must get the point before it is raised by 3 for the camera.
        if (WGridMaker::fgGridMaker)
            WGridMaker::fgGridMaker->SetStartPos(WorldConn::ToSimulation(JumpToPosition));
        JumpToPosition.z += 3.0f;
        bVector3 d(Eye.x - Look.x, Eye.y - Look.y, Eye.z - Look.z);
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Keeps the viewing direction but puts the eye 10 units from the target: an offset of (0,
        // -30, 40) has length 50 and shrinks to (0, -6, 8). The test avoids a division by zero
        // when eye and look coincide.
        const float s = len > 0.0f ? 10.0f / len : 0.0f;
        Look = JumpToPosition;
        Eye = bVector3(Look.x + d.x * s, Look.y + d.y * s, Look.z + d.z * s);
        JumpToPosition = bVector3(0.0f, 0.0f, 0.0f);
    }
    // Comes after the jump, so a point set by hand wins when both are waiting.
    if (gDebugCameraSetEye) {
        gDebugCameraSetEye = false;
        Eye = WorldConn::ToPresentation(gDebugCameraTweakableEye);
    }
    if (gDebugCameraSetLook) {
        gDebugCameraSetLook = false;
        Look = WorldConn::ToPresentation(gDebugCameraTweakableLook);
    }
    JoyHandler();
    const bVector3 d(Look.x - Eye.x, Look.y - Eye.y, Look.z - Eye.z);
    unsigned short h = AngleOf(d.x, d.y);
    const float speed = SuperTurboOn ? SuperTurboSpeed : (TurboOn ? TurboSpeed : 1.0f);
    if (TurnHInc != 0 || TurnVInc != 0 || HeightInc != 0.0f) {
        h = static_cast<unsigned short>(h + static_cast<int>(TurnHInc * dt));
        // Pitches up to 0x7FFF look up and those from 0x8000 look down, with the verticals at
        // 0x4000 and 0xC000. A pitch of 0x3FF0 plus a step of 0x20 makes 0x4010 and is brought
        // back to 0x3FF6, because at the vertical the heading could no longer be read from x and
        // y.
        unsigned short p = static_cast<unsigned short>(AngleOf(std::sqrt(d.x * d.x + d.y * d.y), d.z) +
                                                       static_cast<int>(TurnVInc * dt));
        // Kept off the vertical.
        if (p >= 0x3FF7 && p <= 0x7FFF)
            p = 0x3FF6;
        else if (p >= 0x8000 && p <= 0xC009)
            p = 0xC00A;
        // The eye is raised before Look is rebuilt 20 units ahead of it, so a change of height
        // does not tilt the view.
        Eye.z += HeightInc * speed * dt;
        const float cp = std::cos(Rad(p)), sp = std::sin(Rad(p));
        Look = bVector3(Eye.x + 20.0f * cp * std::cos(Rad(h)), Eye.y + 20.0f * cp * std::sin(Rad(h)),
                        Eye.z + 20.0f * sp);
    }
    // This is the direction the camera had before this call, so a turn made now steers forward
    // movement from the next frame on.
    const bVector3 &dir = *pCamera->GetDirection();
    // This rate moves only in x and y and so holds the height, while the analog one follows the
    // full viewing direction. Eye and Look shift by the same amount, which keeps the view angle.
    if (ForwardInc != 0.0f) {
        const float s = ForwardInc * speed * dt;
        Eye.x += dir.x * s, Eye.y += dir.y * s;
        Look.x += dir.x * s, Look.y += dir.y * s;
    } else if (ForwardAnalogInc != 0.0f) {
        const float s = ForwardAnalogInc * speed * dt;
        Eye = bVector3(Eye.x + dir.x * s, Eye.y + dir.y * s, Eye.z + dir.z * s);
        Look = bVector3(Look.x + dir.x * s, Look.y + dir.y * s, Look.z + dir.z * s);
    }
    if (StrafeInc != 0.0f) {
        // A quarter turn added to the heading gives the sideways direction, level with the ground.
        const unsigned short side = static_cast<unsigned short>(h + 0x4000);
        const float s = StrafeInc * speed * dt;
        Eye.x += std::cos(Rad(side)) * s, Eye.y += std::sin(Rad(side)) * s;
        Look.x += std::cos(Rad(side)) * s, Look.y += std::sin(Rad(side)) * s;
    }
    LookAt(pCamera, Eye, Look, dt);
}

// ---- the car camera ----

DebugCarCameraMover::DebugCarCameraMover(int view, const bVector3 *start_position,
                                         const bVector3 *start_direction, int jp)
    : CameraMover(view, CM_DEBUG_WORLD), JoyPort(jp) {
    TurboOn = SuperTurboOn = 0;
    Eye = *start_position;
    Look = *start_direction;
    StartDebugMover(pCamera, PrevNearZ, mActionQ, jp);
}

DebugCarCameraMover::~DebugCarCameraMover() {
    EndDebugMover(pCamera, PrevNearZ, mActionQ);
}

void DebugCarCameraMover::JoyHandler() {
    DrainActions(mActionQ, [this](const DebugCameraAction &a, float r) {
        const float v = a.carFactor * r;
        switch (a.car) {
        case kHeight:
            HeightInc = v;
            break;
        case kForwardAnalog:
            ForwardAnalogInc = v;
            break;
        case kTurnV:
            TurnVInc = Rate16(v);
            break;
        case kTurnH:
            TurnHInc = Rate16(v);
            break;
        // Effects meant only for the world camera, such as strafe and turbo, are ignored here.
        default:
            break;
        }
    });
}

void DebugCarCameraMover::Update(float dt) {
    // Without a vehicle the queue is not drained either, so actions wait in it.
    if (!mVehicle || !pCamera)
        return;
    JoyHandler();
    if (TurnHInc != 0 || TurnVInc != 0 || ForwardAnalogInc != 0.0f) {
        mCameraRotation += dt * TurnHInc * 0.0001f;
        // Wraps into 0 to two pi, negatives included: -1 becomes about 5.28.
        mCameraRotation -= kTwoPi * std::floor(mCameraRotation / kTwoPi);
        mCameraPitch -= dt * TurnVInc * 0.0001f;
        // Stops 0.1 radian short of straight up or down, so the eye never sits directly above or
        // below the car, where the view would have no clear up direction.
        mCameraPitch = std::fmax(-1.4707963f, std::fmin(1.4707963f, mCameraPitch));
        // The camera can come no closer than 2.7; there is no limit outwards.
        mCameraDistance = std::fmax(2.7f, mCameraDistance - ForwardAnalogInc * dt);
    }
    mCarPosition = WorldConn::ToPresentation(mVehicle->GetPosition());
    // Without a rigid body the vehicle's own transform gives the heading.
    const ISimable *simable = mVehicle->GetSimable();
    const IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
    UMath::Vector3 forward(0.0f, 0.0f, 1.0f);
    if (body) {
        body->GetForwardVector(forward);
    } else if (simable) {
        UMath::Matrix4 m;
        simable->GetTransform(m);
        forward = UMath::Vector3(m.v2.x, m.v2.y, m.v2.z);
    }
    mCarHeading = WorldConn::ToPresentation(forward);
    // Rounding can push a unit vector's x just past 1, for which acos would give NaN.
    const float hx = std::fmax(-1.0f, std::fmin(1.0f, mCarHeading.x));
    // acos covers only half a turn, so the sign of y picks the side: a heading of (0, -1) gives pi
    // / 2, turned into -pi / 2.
    float yaw = std::acos(hx);
    if (mCarHeading.y < 0.0f)
        yaw = -yaw;
    // Cosa and Sina take fractions of a full turn, hence the division by two pi.
    const float turn = (yaw + mCameraRotation) / kTwoPi;
    const float cp = UMath::Cosa(mCameraPitch / kTwoPi);
    Look = mCarPosition;
    // Places the eye on a sphere around the car. At distance 10 with no pitch or rotation and the
    // car facing +x, it is 10 units ahead looking back; a rotation of pi puts it behind.
    Eye = bVector3(mCarPosition.x + mCameraDistance * cp * UMath::Cosa(turn),
                   mCarPosition.y + mCameraDistance * cp * UMath::Sina(turn),
                   mCarPosition.z + mCameraDistance * UMath::Sina(mCameraPitch / kTwoPi));
    LookAt(pCamera, Eye, Look, dt);
}
