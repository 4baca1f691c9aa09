/*
 * Gives the camera director two development actions that remember the key of the action they
 * replace and offer it through GetNext when they are done. The free camera ends on an action read
 * from its own queue, the watching one when its switch is zero. The watching action's Update
 * resolves the switches to a car, binds a world reference to it and feeds that reference's matrix,
 * velocity and acceleration to an anchor shared with its driving mover.
 */
#include "Camera/Actions/CDActionDebug.hpp"

#include "Camera/Actions/CDActionDrive.hpp"
#include "Camera/Actions/CDActionIce.hpp"
#include "Camera/Camera.hpp"
#include "Camera/CameraVector.hpp"
#include "Camera/Movers/DebugCameraMovers.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Input/ActionID.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/IOModule.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/FastMem.hpp"

using namespace CameraVector;

int CameraDebugWatchCar = 0;
int mToggleCar = 0;
int mToggleCarList = 0;
bool CDActionDebug::bSwapCarToWorld = false;

namespace {

constexpr unsigned int kDebugControllerKey = 0x98C7A2F5u;
constexpr const char *kQueueTag = "CDActionDebug";

// The switch is a plain int, so it must pass this test before it is cast to eVehicleList and used
// to fetch a list.
bool ListInRange(int list) {
    return list >= 0 && list < VEHICLE_MAX;
}

} // namespace

FASTMEM_CLASS_OPERATORS(CDActionDebug)
FASTMEM_CLASS_OPERATORS(CDActionDebugWatchCar)

// ---- the free debug camera ----

CameraAI::Action *CDActionDebug::Construct(CameraAI::Director *director) {
    return director ? new CDActionDebug(director) : nullptr;
}

CDActionDebug::CDActionDebug(CameraAI::Director *director) {
    mActionQ = CameraAI::NewActionQueue(JOYSTICK_PORT2, kDebugControllerKey, "CDActionDebug", kQueueTag);
    bVector3 eye(0.0f, 0.0f, 1.0f), look(0.0f, 0.0f, 1.0f);
    mPrev = CameraAI::ActionKey("");
    // With no current action the key stays empty and the start position above is used.
    if (CameraAI::Action *current = director->GetAction()) {
        mPrev = current->GetName();
        const CameraMover *m = current->GetMover();
        if (const Camera *c = m ? m->GetCamera() : nullptr) {
            eye = *c->GetPosition();
            // The look point lies 20 units ahead of the eye: from (5, 0, 2) facing (1, 0, 0) it is
            // (25, 0, 2).
            look = Add(eye, Scale(*c->GetDirection(), 20.0f));
        }
    }
    const int view = director->GetViewID();
    if (!bSwapCarToWorld)
        mMover = new DebugWorldCameraMover(view, &eye, &look, JOYSTICK_PORT2);
    else
        mMover = new DebugCarCameraMover(view, &eye, &look, JOYSTICK_PORT2);
    // Flipped after the choice, so the next construction takes the other mover.
    bSwapCarToWorld = !bSwapCarToWorld;
}

CDActionDebug::~CDActionDebug() {
    delete mMover;
    mMover = nullptr;
    CameraAI::DeleteActionQueue(mActionQ, kQueueTag);
}

Attrib::StringKey CDActionDebug::GetName() const {
    static const Attrib::StringKey key = CameraAI::ActionKey("CDActionDebug");
    return key;
}

Attrib::StringKey CDActionDebug::GetNext() const {
    return mDone ? mPrev : CameraAI::ActionKey("");
}

void CDActionDebug::Update(float) {
    while (mActionQ && !mActionQ->IsEmpty()) {
        const ActionRef action = mActionQ->GetAction();
        if (!action.IsValid())
            break;
        // While ICE authoring is on the action does not end the camera, but it is still popped
        // below so that the loop moves on.
        if (action->id == CAMERAACTION_DEBUG && !Tweak_EnableICEAuthoring)
            mDone = true;
        mActionQ->PopAction();
    }
}

// ---- the watch-car camera ----

CameraAI::Action *CDActionDebugWatchCar::Construct(CameraAI::Director *director) {
    // The constructor reads the current action's name unchecked, so an action must exist here.
    return director && director->GetAction() ? new CDActionDebugWatchCar(director) : nullptr;
}

CDActionDebugWatchCar::CDActionDebugWatchCar(CameraAI::Director *director)
    : IDebugWatchCar(this), mPrev(director->GetAction()->GetName()) {
    mAnchor = new CameraAnchor;
    IVehicle *car = nullptr;
    if (ListInRange(mToggleCarList)) {
        const eVehicleList list = static_cast<eVehicleList>(mToggleCarList);
        // An index past the end leaves the car null, which ECarOf turns into key 0. AquireTarget
        // wraps instead: index 5 in a list of 3 picks car 2.
        if (mToggleCar >= 0 && static_cast<std::size_t>(mToggleCar) < IVehicle::Count(list))
            car = IVehicle::GetList(list)[static_cast<std::size_t>(mToggleCar)];
    }
    mMover = new DrivingCameraMover(director->GetViewID(), mAnchor, CDActionDrive::ECarOf(car),
                                    POV_OUTSIDE_FAR, false);
}

CDActionDebugWatchCar::~CDActionDebugWatchCar() {
    ReleaseTarget();
    // The mover was built on the anchor, so it goes first.
    delete mMover;
    mMover = nullptr;
    delete mAnchor;
    mAnchor = nullptr;
}

Attrib::StringKey CDActionDebugWatchCar::GetName() const {
    static const Attrib::StringKey key = CameraAI::ActionKey("CDActionDebugWatchCar");
    return key;
}

Attrib::StringKey CDActionDebugWatchCar::GetNext() const {
    return CameraDebugWatchCar ? CameraAI::ActionKey("") : mPrev;
}

CameraMover *CDActionDebugWatchCar::GetMover() {
    return mMover;
}

ISimable *CDActionDebugWatchCar::GetSimable() {
    return FindSimable(mhSimable);
}

void CDActionDebugWatchCar::ReleaseTarget() {
    if (mTarget.GetMatrix()) {
        mhSimable = HSIMABLE{};
        mTarget.Set(0);
    }
}

void CDActionDebugWatchCar::AquireTarget() {
    // The handle is looked up again on each update, so a car that no longer resolves is let go
    // before another is chosen.
    if (!FindSimable(mhSimable))
        ReleaseTarget();
    if (mToggleCar < 0 || !ListInRange(mToggleCarList))
        return;
    const eVehicleList list = static_cast<eVehicleList>(mToggleCarList);
    const std::size_t n = IVehicle::Count(list);
    if (n == 0)
        return;
    IVehicle *v = IVehicle::GetList(list)[static_cast<std::size_t>(mToggleCar) % n];
    ISimable *s = v ? v->GetSimable() : nullptr;
    // Already watching this car: the mover's records and the reference stay as they are.
    if (!s || s->GetInstanceHandle() == mhSimable)
        return;
    const unsigned int id = s->GetWorldID();
    // Checked before the release below, so a car without a world ID does not cost the view its
    // present target.
    if (id == 0)
        return;
    ReleaseTarget();
    mMover->SetECar(CDActionDrive::ECarOf(v));
    mTarget.Set(id);
    mhSimable = s->GetInstanceHandle();
}

void CDActionDebugWatchCar::Update(float dt) {
    AquireTarget();
    const bMatrix4 *m = mTarget.GetMatrix();
    // Without a matrix the anchor keeps its last state.
    if (!m)
        return;
    mAnchor->mWorldID = mTarget.GetWorldID();
    mAnchor->Update(dt, *m, *mTarget.GetVelocity(), *mTarget.GetAcceleration());
}
