/*
 * Plays a cinematic take on one view, with a camera anchor fed from the car the shot is about.
 * Construct declines unless a take can be chosen or is forced; the constructor then fills the
 * anchor before it builds the mover that reads it. Update reads the debug button, finds the car
 * again by its handle and refreshes the anchor. The car can change by message or vanish by
 * detaching, so the handle and the attached vehicle are tracked separately. Once cancelled,
 * GetNext names the action that was running before.
 */
#include "Camera/Actions/CDActionIce.hpp"

#include "Camera/Actions/CDActionTrackCar.hpp"
#include "Camera/Camera.hpp"
#include "Camera/ICE/runtime/Jyx/User_ICECameraMover.hpp"
#include "Generated/Messages/MICECarAttach.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Input/ActionID.hpp"
#include "Input/ActionQueue.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/VehicleRenderConn.hpp"
#include "eventsys/EventHash.hpp"

int Tweak_EnableICEAuthoring = 0;
int Tweak_ForceICEReplay = 0;

namespace {

constexpr unsigned int kIceControllerKey = 0x444BA7CBu;
constexpr const char *kQueueTag = "CDActionIce";

// Gives null for a null vehicle as well as for a missing interface, so callers need a single test.
template <class I> I *Of(const IVehicle *vehicle) {
    return vehicle ? vehicle->QueryInterface<I>() : nullptr;
}

bool InFrontEnd() {
    return TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND;
}

} // namespace

FASTMEM_CLASS_OPERATORS(CDActionIce)

CameraAI::Action *CDActionIce::Construct(CameraAI::Director *director) {
    if (!director)
        return nullptr;
    // Outside the front end a shot needs a car to anchor on; in the front end it may run without
    // one.
    if (director->GetCarHandle() == HSIMABLE{} && !InFrontEnd())
        return nullptr;
    if (!TheICEManager.ChooseCameraPlaybackTrack() && !Tweak_ForceICEReplay)
        return nullptr;
    return new CDActionIce(director);
}

CDActionIce::CDActionIce(CameraAI::Director *director)
    : mViewID(director->GetViewID()), mICECar(director->GetCarHandle()) {
    mActionQ = CameraAI::NewActionQueue(1, kIceControllerKey, "CDActionIce", kQueueTag);
    mPrev = CameraAI::ActionKey("");
    mICECarAttach =
        Zodeze::Handler::MemberHandler<MICECarAttach, CDActionIce>(this, &CDActionIce::OnICECarAttach)
            ._AddToPort(EventSys::Hash32("CameraMessagePort"));
    // Must exist before AquireCar, which attaches the vehicle.
    mAttachments = new Sim::Attachments(this);
    if (!InFrontEnd())
        if (ISimable *s = FindSimable(mICECar)) {
            mICECarObject = static_cast<const UCOM::IUnknown *>(s)->GetOwner();
            mAttachments->Attach(s);
        }
    // The director still holds the outgoing action here, so its name is noted as the one to return
    // to.
    if (const CameraAI::Action *current = director->GetAction())
        mPrev = current->GetName();
    // AquireCar writes the world ID and car data into the anchor, so the anchor is created first.
    mAnchor = new CameraAnchor;
    AquireCar();
    const bVector3 zero(0.0f, 0.0f, 0.0f);
    // The front end anchors the take at the origin with no rotation or motion; elsewhere the
    // anchor starts at the car's centre of gravity. The zero time step sets a pose without
    // advancing time.
    if (InFrontEnd()) {
        const bMatrix4 identity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                                bVector4(0, 0, 0, 1)};
        mAnchor->Update(0.0f, identity, zero, zero);
    } else if (const bMatrix4 *m = mTarget.GetMatrix()) {
        bMatrix4 matrix = *m;
        CDActionCarFollow::ToCenterOfGravity(mVehicle, matrix, true);
        mAnchor->Update(0.0f, matrix, *mTarget.GetVelocity(), *mTarget.GetAcceleration());
    }
    ICETake *take = TheICEManager.GetCameraTake();
    mMover = new User_ICECameraMover(mViewID, mAnchor, take);
    const float length = take && take->pTakeData ? take->pTakeData->Length : 0.0f;
    bPrintf("CameraAI: view %d plays a cinematic take of %.2f s\n", mViewID, static_cast<double>(length));
}

CDActionIce::~CDActionIce() {
    bPrintf("CameraAI: view %d's cinematic camera ends\n", mViewID);
    TheICEManager.ReleaseCameraTake();
    TheICEManager.SetGenericCameraToPlay("", -1, 0);
    // The handler goes first, so that no attach message reaches an action that is being taken
    // apart.
    if (mICECarAttach != Zodeze::HHANDLER{})
        Zodeze::Handler::Destroy(mICECarAttach);
    if (ISimable *s = FindSimable(mICECar))
        mAttachments->Detach(s);
    // Has to precede the deletes below: it detaches the vehicle and writes to the anchor.
    ReleaseCar(true);
    delete mMover;
    delete mAnchor;
    delete mAttachments;
    CameraAI::DeleteActionQueue(mActionQ, kQueueTag);
}

Attrib::StringKey CDActionIce::GetName() const {
    static const Attrib::StringKey key = CameraAI::ActionKey("CDActionIce");
    return key;
}

Attrib::StringKey CDActionIce::GetNext() const {
    // An empty key asks for no change; the earlier action is named only after a cancel.
    return mDone ? mPrev : CameraAI::ActionKey("");
}

CameraMover *CDActionIce::GetMover() {
    return mMover;
}

void CDActionIce::Reset() {
    if (mMover)
        mMover->ResetState();
}

void CDActionIce::OnDetached(IAttachable *other) {
    // By the objects noted while whole: a detaching object may be half gone.
    const UCOM::Object *object = other ? other->GetOwner() : nullptr;
    // The shot's car and the followed vehicle are checked separately, since one detaching object
    // can be both. Clearing the handle also stops AquireCar from looking the car up again.
    if (object && object == mICECarObject) {
        mICECar = HSIMABLE{};
        mICECarObject = nullptr;
    }
    if (mVehicle && object == mVehicleObject)
        ReleaseCar(false);
}

// Pass false when the vehicle is already detaching, so that it is not detached a second time.
void CDActionIce::ReleaseCar(bool detach) {
    if (mVehicle) {
        IVehicle *v = mVehicle;
        // Cleared before Detach, so an OnDetached call for this car during it finds no vehicle and
        // does not release again.
        mVehicle = nullptr;
        mVehicleObject = nullptr;
        if (detach)
            Detach(v);
    }
    mTarget.Set(0);
    if (mAnchor)
        mAnchor->mWorldID = 0;
}

// Cheap to call each frame: it returns at once while the followed vehicle still matches the
// handle. If the car has no matrix yet, mVehicle stays null and the next Update tries again.
void CDActionIce::AquireCar() {
    if (mICECar == HSIMABLE{})
        return;
    if (mVehicle) {
        const ISimable *followed = mVehicle->GetSimable();
        if (!followed || followed->GetInstanceHandle() != mICECar)
            ReleaseCar(true);
        if (mVehicle)
            return;
    }
    ISimable *s = FindSimable(mICECar);
    if (!s)
        return;
    mTarget.Set(s->GetWorldID());
    if (!mTarget.GetMatrix())
        return;
    IVehicle *v = s->QueryInterface<IVehicle>();
    if (!v)
        return;
    mVehicle = v;
    mVehicleObject = v->GetOwner();
    Attach(v);
    mAnchor->mWorldID = mTarget.GetWorldID();
    if (ITransmission *t = Of<ITransmission>(v))
        mAnchor->mTopSpeed = t->GetMaxSpeedometer();
    if (IChassis *c = Of<IChassis>(v))
        mAnchor->mNumWheels = c->GetNumWheels();
}

void CDActionIce::OnICECarAttach(const MICECarAttach &message) {
    mICECar = message.GetHandle();
    AquireCar();
}

void CDActionIce::Update(float dt) {
    // The whole queue is drained each frame, so presses made while authoring is off are dropped
    // and not kept for later.
    while (mActionQ && !mActionQ->IsEmpty()) {
        const ActionRef action = mActionQ->GetAction();
        if (!action.IsValid())
            break;
        if (action->id == CAMERAACTION_DEBUG && Tweak_EnableICEAuthoring) {
            Tweak_EnableICEAuthoring = 0;
            mDone = true;
        }
        mActionQ->PopAction();
    }
    // Without a car the anchor keeps its last pose, which in the front end is the identity pose
    // set by the constructor.
    if (mICECar == HSIMABLE{}) {
        ReleaseCar(true);
        return;
    }
    AquireCar();
    const bMatrix4 *m = mTarget.GetMatrix();
    // A freeze holds the anchor's pose and car data, but the button and the car lookup above still
    // run.
    if (!m || mAnchorFrozen)
        return;
    bMatrix4 matrix = *m;
    CDActionCarFollow::ToCenterOfGravity(mVehicle, matrix, true);
    CameraAnchor &a = *mAnchor;
    a.mSlipAngle = mVehicle ? mVehicle->GetSlipAngle() : 0.0f;
    // Reset first, so a vehicle without an engine reports zeros and not the last car's values.
    a.mNosPercentageLeft = a.mRPM = 0.0f;
    a.mIsNosEngaged = false;
    if (IEngine *engine = Of<IEngine>(mVehicle)) {
        a.mNosPercentageLeft = engine->GetNOSCapacity();
        a.mRPM = engine->GetRPM();
        a.mIsNosEngaged = engine->IsNOSEngaged();
    }
    float slip = 0.0f;
    if (IChassis *chassis = Of<IChassis>(mVehicle))
        for (int i = 0; i < chassis->GetNumWheels(); ++i) {
            const float s = chassis->GetWheelSlip(static_cast<unsigned int>(i));
            // Only positive slip is added: wheels at 0.2, -0.1, 0.3 and 0 give 0.5.
            if (s > 0.0f)
                slip += s;
        }
    a.mForwardSlip = slip;
    // A mover locked to the rendered car needs the matrix the car is drawn with, so that one
    // replaces the centre of gravity matrix once the render car is loaded. Velocity and
    // acceleration still come from mTarget.
    if (mMover && mMover->IsLockedToRenderObject())
        if (const VehicleRenderConn *conn = VehicleRenderConn::Find(a.mWorldID))
            if ((conn->GetState() == VehicleRenderConn::S_Loaded ||
                 conn->GetState() == VehicleRenderConn::S_Updated) &&
                conn->GetRenderMatrix())
                matrix = *conn->GetRenderMatrix();
    a.Update(dt, matrix, *mTarget.GetVelocity(), *mTarget.GetAcceleration());
}
