/*
 * Runs the player's driving camera by turning the state of the car into fields of one anchor,
 * which the driving mover and the rear view mirror mover share. Update first makes sure the right
 * car is bound, then picks the point of view, fills the anchor and advances it, and last adds
 * camera shake. Collision callbacks and the jump cut message arrive between updates and leave
 * behind timers or a snap request. Player and car are held as attachments, so their detaching
 * clears the pointers kept here. The global flags tell the rest of the game that a slow-motion or
 * game breaker camera is active.
 */
#include "Camera/Actions/CDActionDrive.hpp"

#include <cmath>

#include "Camera/Camera.hpp"
#include "Camera/Movers/DebugCameraMovers.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Camera/Movers/RearViewMirrorCameraMover.hpp"
#include "Damage/IAttachmentSystem.hpp"
#include "Database/DAL/DALOptionsCommands.hpp"
#include "Database/VehicleDB.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/Messages/MJumpCut.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IExplosion.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/CameraShake.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/GlobalLoads.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "Render/View.hpp"
#include "World/VehicleCustomizations.hpp"
#include "World/VisualTreatment.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/common/WWorldPos.hpp"
#include "eventsys/EventHash.hpp"

bool gCinematicMomementCamera = false;
bool gGameBreakerCamera = false;
// Time the slow-motion weight takes to fall from 1 to 0. It is shared by all instances: a
// cinematic start sets it back to 2 and SetSpecial replaces it.
float kCinematicMomementSeconds = 2.0f;
// When set, any race in racing play mode is treated as a drift race by the anchor, whatever the
// driver style.
bool SmartLookAheadCamera = false;

namespace {

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

IPlayer *PlayerOfPort(int view) {
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL))
        if (player->GetRenderPort() == view)
            return player;
    return nullptr;
}

// Accepts a null vehicle, so callers can query an interface without first checking that a car is
// bound.
template <class I> I *Of(const IVehicle *vehicle) {
    return vehicle ? vehicle->QueryInterface<I>() : nullptr;
}

} // namespace

// The car's camera records: its ecar reference of its blueprint.
unsigned int CDActionDrive::ECarOf(const IVehicle *vehicle) {
    if (!vehicle)
        return 0;
    const VehicleCustomizations *custom = vehicle->GetCustomizations();
    // The blueprint index selects the entry of the ecar attribute; a car without customizations
    // uses entry 0. A missing entry gives key 0.
    const int index = custom ? custom->GetBluePrintIndex() : 0;
    const Attrib::Attribute refs = vehicle->GetVehicleAttributes().Get(Attrib::StringToKey("ecar"));
    Attrib::RefSpec ref;
    if (!refs.Get<Attrib::RefSpec>(static_cast<unsigned int>(index), ref))
        return 0;
    return ref.GetCollectionKey();
}

FASTMEM_CLASS_OPERATORS(CDActionDrive)

CameraAI::Action *CDActionDrive::Construct(CameraAI::Director *director) {
    IPlayer *player = director ? PlayerOfPort(director->GetViewID()) : nullptr;
    if (!player || !player->GetSettings())
        return nullptr;
    ISimable *car = player->GetSimable();
    // A car with world ID 0 has nothing for the target reference to follow, so no action is made
    // for it.
    if (!car || !car->GetWorldID())
        return nullptr;
    return new CDActionDrive(director, player);
}

CDActionDrive::CDActionDrive(CameraAI::Director *director, IPlayer *player)
    : IAttachable(this), mDirector(director), mPlayer(player),
      mPlayerObject(player ? player->GetOwner() : nullptr), mViewID(director->GetViewID()) {
    gGameBreakerCamera = false;
    gCinematicMomementCamera = false;
    if (director->IsCinematicMomement()) {
        // Starts at full weight, so the view opens already zoomed and slowed instead of easing in.
        mCinematicMomementTimer = 1.0f;
        kCinematicMomementSeconds = 2.0f;
        gCinematicMomementCamera = true;
        mPulseTimer = 0.3f;
    }
    // Must exist before the player is attached, and the anchor before AquireCar, which writes into
    // it.
    mAttachments = new Sim::Attachments(this);
    mMsgJumpCut =
        Zodeze::Handler::MemberHandler<MJumpCut, CDActionDrive>(this, &CDActionDrive::MessageJumpCut)
            ._AddToPort(EventSys::Hash32("CameraMessagePort"));
    mAttachments->Attach(player);
    mAnchor = new CameraAnchor;
    AquireCar();
    if (const bMatrix4 *m = mTarget.GetMatrix()) {
        bMatrix4 matrix = *m;
        ToBasePoint(matrix);
        // A zero time step places the anchor at the car before the movers are built on it.
        mAnchor->Update(0.0f, matrix, *mTarget.GetVelocity(), *mTarget.GetAcceleration());
    }
    const PlayerSettings *settings = player->GetSettings();
    mMover =
        new DrivingCameraMover(mViewID, mAnchor, ECarOf(mVehicle),
                               GetPOVTypeFromPlayerCamera(settings ? settings->CurCam : PSC_CLOSE), false);
    mRearViewMirrorMover = new RearViewMirrorCameraMover(EVIEW_PLAYER1_RVM, mAnchor);
    // Full weight 1 gives a zoom of 0.6, by the same formula that Update uses.
    if (mCinematicMomementTimer > 0.0f)
        mMover->mZoom = 1.0f - 0.4f * mCinematicMomementTimer;
}

CDActionDrive::~CDActionDrive() {
    // The handler calls into this object, so it is destroyed before the members it reads.
    if (mMsgJumpCut != Zodeze::HHANDLER{})
        Zodeze::Handler::Destroy(mMsgJumpCut);
    if (mPlayer)
        mAttachments->Detach(mPlayer);
    if (mVehicle)
        mAttachments->Detach(mVehicle);
    // Both movers were given the anchor, so they are deleted before it.
    delete mRearViewMirrorMover;
    delete mMover;
    delete mAnchor;
    delete mAttachments;
    Sim::Collision::RemoveListener(this);
}

Attrib::StringKey CDActionDrive::GetName() const {
    static const Attrib::StringKey key = CameraAI::ActionKey("CDActionDrive");
    return key;
}

CameraMover *CDActionDrive::GetMover() {
    return mMover;
}

void CDActionDrive::Reset() {
    // Update compares the gear with this value, so the next update reports a gear change unless
    // the car is in gear 0.
    mGear = 0;
    mGameBreakerScale = 0.0f;
    mWorldCollisionTime = mGroundCollisionTime = mObjectCollisionTime = 0.0f;
    mPulseTimer = 0.0f;
    mCinematicMomementTimer = 0.0f;
    mCinematicMomementTimerInc = false;
}

void CDActionDrive::SetSpecial(float seconds) {
    // Zero or negative time is ignored, which also keeps the divisor in Update positive. The
    // weight then climbs to 1 and stays there until Reset clears the flag.
    if (seconds > 0.0f) {
        kCinematicMomementSeconds = seconds;
        mCinematicMomementTimerInc = true;
    }
}

bool CDActionDrive::Attach(UCOM::IUnknown *other) {
    return mAttachments && mAttachments->Attach(other);
}

bool CDActionDrive::Detach(UCOM::IUnknown *other) {
    return mAttachments && mAttachments->Detach(other);
}

bool CDActionDrive::IsAttached(const UCOM::IUnknown *other) const {
    return mAttachments && mAttachments->IsAttached(other);
}

void CDActionDrive::OnDetached(IAttachable *other) {
    // Compared by the objects noted while they were whole: a player or car
    // detaching from its destructor has already lost the interfaces held here.
    const UCOM::Object *object = other ? other->GetOwner() : nullptr;
    if (mPlayer && object == mPlayerObject) {
        mPlayer = nullptr;
        mPlayerObject = nullptr;
    }
    if (mVehicle && object == mVehicleObject)
        OnCarDetached();
}

void CDActionDrive::OnCarDetached() {
    // The listener is removed while mVehicle still names the car; the pointers are cleared last.
    // With mVehicle null, a later AquireCar can bind a car again.
    if (mVehicle)
        Sim::Collision::RemoveListener(this, mVehicle);
    if (mTarget.GetMatrix())
        mTarget.Set(0);
    mAnchor->mWorldID = 0;
    mVehicle = nullptr;
    mVehicleObject = nullptr;
}

void CDActionDrive::AquireCar() {
    if (!mPlayer)
        return;
    ISimable *s = mPlayer->GetSimable();
    // Nothing is rebound while the player keeps the same car, and following a wingman holds the
    // present one.
    if (Sim::IsSameObject(s, mVehicle) || mDirector->IsFollowingWingman())
        return;
    IVehicle *v = s ? s->QueryInterface<IVehicle>() : nullptr;
    if (!v)
        return;
    if (mVehicle)
        Detach(mVehicle);
    // The reference is set before the car is adopted: without a matrix for it, mVehicle is not
    // switched to the new car.
    mTarget.Set(s->GetWorldID());
    if (!mTarget.GetMatrix())
        return;
    mVehicle = v;
    mVehicleObject = v->GetOwner();
    Attach(v);
    Sim::Collision::AddListener(this, v, "CDActionDrive");
    mAnchor->mWorldID = mTarget.GetWorldID();
    bPrintf("CameraAI: view %d drives behind world id %u\n", mViewID, mAnchor->mWorldID);
    if (const IRigidBody *body = s->GetRigidBody()) {
        const UMath::Vector3 &d = body->GetDimension();
        mAnchor->mDimension = bVector3(d.x, d.y, d.z);
    }
    if (ITransmission *t = Of<ITransmission>(v)) {
        mAnchor->mTopSpeed = t->GetMaxSpeedometer();
        // Seeds the gear so that taking over a car already in third does not count as a gear
        // change.
        mGear = static_cast<int>(t->GetGear());
    }
    if (IChassis *c = Of<IChassis>(v))
        mAnchor->mNumWheels = c->GetNumWheels();
    mAnchor->mCarClass = kCarClass_Default;
    DebugCarCameraMover::mVehicle = mVehicle;
    const Attrib::Attribute classes = v->GetVehicleAttributes().Get(Attrib::StringToKey("RacingClass"));
    int racingClass = 0;
    // Values 1 to 3 are cast to the anchor's class; a missing or other value keeps the default set
    // above.
    if (classes.Get<int>(0, racingClass) && racingClass >= 1 && racingClass <= 3)
        mAnchor->mCarClass = static_cast<AnchorCarClass>(racingClass);
}

// Moves the matrix's origin from the body's position to its underside and keeps the rotation.
// Without a rigid body the matrix is left alone.
void CDActionDrive::ToBasePoint(bMatrix4 &matrix) const {
    const ISimable *s = mVehicle ? mVehicle->GetSimable() : nullptr;
    const IRigidBody *body = s ? s->GetRigidBody() : nullptr;
    if (!body)
        return;
    // Half the y dimension down in the body's own axes: a height of 1.4 gives -0.7. The offset is
    // turned into world axes first, and the position is added by hand below.
    UMath::Vector3 local(0.0f, -0.5f * body->GetDimension().y, 0.0f);
    body->ConvertLocalToWorld(local, false);
    const UMath::Vector3 &at = body->GetPosition();
    const bVector3 p =
        WorldConn::ToPresentation(UMath::Vector3(local.x + at.x, local.y + at.y, local.z + at.z));
    matrix.v3 = bVector4(p.x, p.y, p.z, 1.0f);
}

// Turns closing speed into a value from 0 to 1 that is also the time left, since Update takes dt
// from it. The larger of old and new is kept, so a light knock cannot shorten a hard hit.
void CDActionDrive::OnCollision(const Sim::Collision::Info &info) {
    const UMath::Vector3 &v = info.closingVel;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    switch (info.Type()) {
    case Sim::Collision::OBJECT:
        // Objects count from speed 20 and saturate at 100: a speed of 60 gives 40 * 0.0125 = 0.5.
        if (speed > 20.0f)
            mObjectCollisionTime =
                std::fmax(mObjectCollisionTime, std::fmin(1.0f, (speed - 20.0f) * 0.0125f));
        break;
    case Sim::Collision::WORLD:
        // World and ground hits count from speed 3 and saturate at 20: 11.5 gives 8.5 / 17 = 0.5.
        if (speed > 3.0f)
            mWorldCollisionTime = std::fmax(mWorldCollisionTime, std::fmin(1.0f, (speed - 3.0f) / 17.0f));
        break;
    case Sim::Collision::GROUND:
        if (speed > 3.0f)
            mGroundCollisionTime = std::fmax(mGroundCollisionTime, std::fmin(1.0f, (speed - 3.0f) / 17.0f));
        break;
    default:
        break;
    }
}

void CDActionDrive::MessageJumpCut(const MJumpCut &message) {
    // The message goes out on a shared port, so only a cut naming this anchor's world ID makes the
    // mover snap.
    if (mAnchor && mMover && message.GetAnchorWorldID() == mAnchor->mWorldID)
        mMover->SetSnapNext();
}

void CDActionDrive::Update(float dt) {
    // Cleared on each update and raised again below only while the weights are high enough.
    gCinematicMomementCamera = false;
    gGameBreakerCamera = false;
    mWorldCollisionTime = std::fmax(0.0f, mWorldCollisionTime - dt);
    mGroundCollisionTime = std::fmax(0.0f, mGroundCollisionTime - dt);
    mObjectCollisionTime = std::fmax(0.0f, mObjectCollisionTime - dt);
    // Once the player has detached there is nobody to follow: the car is let go and the anchor is
    // not advanced.
    if (!mPlayer) {
        if (mVehicle) {
            Detach(mVehicle);
            mVehicle = nullptr;
            mVehicleObject = nullptr;
        }
        return;
    }
    AquireCar();
    CameraAnchor &a = *mAnchor;
    a.mIsVehicleDestroyed = mVehicle && mVehicle->IsDestroyed();
    a.mIsVehicleTotaled = false;
    GRaceStatus *race = GRaceStatus::fObj;
    GRacerInfo *racer = race ? race->GetRacerInfo(mPlayer->GetSimable()) : nullptr;
    if (racer && racer->IsFlagSet(GRacerInfo::kFlag_Crashing))
        a.mIsVehicleTotaled = true;
    // Out of time: an outside camera holds still until the racer finishes.
    if (mMover->IsOutsidePOV() && race) {
        const GRaceParameters *params = race->GetRaceParameters();
        // Applies only to races with a time limit. Returning here skips the anchor's update as
        // well as the choice of view.
        if (params && params->GetTimeLimit() > 0.0f && race->GetRaceTimeRemaining() <= 0.0f && racer &&
            !racer->IsFinishReason(GRacerInfo::kReason_Completed))
            return;
    }
    a.mIsCameraFrozen = false;
    a.mIsCloseToRoadBlock = false;
    IInput *input = Of<IInput>(mVehicle);
    if (input) {
        // Look back is dropped first, so it lasts only while the button is held, and staging at
        // the start line suppresses it.
        mMover->SetLookBack(false);
        if (input->IsLookBackButtonPressed() && !mVehicle->IsStaging())
            mMover->SetLookBack(true);
        a.mIsBrakeEngaged = input->GetControlBrake() > 0.0f;
        a.mIsHandBrakeEngaged = input->GetControlHandBrake() > 0.0f;
        a.mSteer = input->GetControlSteering();
    }
    if (mPulseTimer > 0.0f) {
        mPulseTimer -= dt;
        // Fires once as the countdown enters its last 0.05, then zeroes the timer so that the next
        // update cannot fire again.
        if (mPulseTimer > 0.0f && mPulseTimer < 0.05f) {
            mPulseTimer = 0.0f;
            if (IVisualTreatment *vt = IVisualTreatment::Get())
                vt->TriggerPulse(0.2f);
        }
    }
    float &w = mCinematicMomementTimer;
    const float k = kCinematicMomementSeconds;
    if (mCinematicMomementTimerInc)
        w = w < 1.0f ? w + 4.0f * dt / k : 1.0f;
    else
        w = w > 0.0f ? w - dt / k : 0.0f;
    if (w > 0.001f) {
        if (w > 0.5f)
            gCinematicMomementCamera = true;
        if (Camera *camera = mMover->GetCamera()) {
            // Weight 1 runs the simulation at a quarter speed, 0.5 at 0.625. Above 0.9, that is
            // below a weight of about 0.13, the multiplier snaps to 1, so normal speed is back
            // before this block stops running.
            const float m = (1.0f - w) * 0.75f + 0.25f;
            camera->SetSimTimeMultiplier(m > 0.9f ? 1.0f : m);
        }
    }
    if (mPlayer->InGameBreaker())
        mGameBreakerScale = std::fmin(1.0f, mGameBreakerScale + 4.0f * dt);
    else
        mGameBreakerScale = std::fmax(0.0f, mGameBreakerScale - dt);
    if (mGameBreakerScale > 0.001f)
        gGameBreakerCamera = true;
    const GRaceParameters *params = race ? race->GetRaceParameters() : nullptr;
    // The first match wins: pause, drag staging, the pull back button, a slotcar race, then the
    // player's own camera option. A pause under the loading bar does not count.
    if (TheGameFlowManager.IsPaused() && !TrackStreamerLoadingBarUp) {
        mMover->SetPovType(POV_OUTSIDE_PAUSE);
    } else if (mVehicle && mVehicle->ShouldUseDragStagingCamera()) {
        mMover->SetPovType(POV_OUTSIDE_STAGING);
    } else if (input && input->IsPullBackButtonPressed()) {
        mMover->SetPovType(POV_OUTSIDE_FAR);
    } else if (params && params->GetIsSlotcarRace()) {
        mMover->SetPovType(POV_OUTSIDE_SLOTCAR);
    } else {
        // Stands if the command writes no camera type.
        int camera = PSC_FAR;
        DALOptionsCommands::GetCameraType command(mPlayer, &camera);
        gTheDALManager.HandleCommand(&command, -1);
        mMover->SetPovType(GetPOVTypeFromPlayerCamera(static_cast<ePlayerSettingsCameras>(camera)));
    }
    const bMatrix4 *target = mTarget.GetMatrix();
    // The point of view is already set; without a matrix the rest of the anchor keeps its earlier
    // values.
    if (!target)
        return;
    a.mIsDragRace = a.mIsDriftRace = a.mIsCanyonDriftRace = false;
    if (mVehicle)
        a.mIsDriftRace =
            mVehicle->GetDriverStyle() == STYLE_DRIFT ||
            (SmartLookAheadCamera && race && race->GetPlayMode() == GRaceStatus::kPlayMode_Racing);
    bMatrix4 matrix = *target;
    a.mSlipAngle = mVehicle ? mVehicle->GetSlipAngle() : 0.0f;
    a.mSurface = nullptr;
    a.mIsTouchingGround = false;
    ISimable *simable = mVehicle ? mVehicle->GetSimable() : nullptr;
    ICollisionBody *collision = Of<ICollisionBody>(mVehicle);
    IChassis *chassis = Of<IChassis>(mVehicle);
    if (collision && chassis) {
        const int wheels = chassis->GetNumWheels();
        const int onGround = chassis->GetNumWheelsOnGround();
        // The surface is given only with all wheels down, while a single wheel is enough to count
        // as touching the ground.
        if (onGround == wheels && simable)
            a.mSurface = simable->GetWPos().GetSurface();
        a.mIsTouchingGround = onGround > 0;
    }
    if (collision)
        ToBasePoint(matrix);
    a.mIsOverRev = a.mIsNosEngaged = false;
    a.mRPM = a.mNosPercentageLeft = 0.0f;
    if (IEngine *engine = Of<IEngine>(mVehicle)) {
        a.mRPM = engine->GetRPM();
        a.mIsNosEngaged = engine->IsNOSEngaged();
        a.mNosPercentageLeft = engine->GetNOSCapacity();
        // Over-revving starts 500 below the redline: with a redline of 7000, above 6500.
        a.mIsOverRev = a.mRPM > engine->GetRedline() - 500.0f;
    }
    if (IAttachmentSystem *damage = Of<IAttachmentSystem>(mVehicle))
        a.mDamageLevel = static_cast<int>(damage->GetCarDamageValue());
    float slip = 0.0f, boost = 0.0f;
    if (chassis) {
        for (int i = 0; i < chassis->GetNumWheels(); ++i) {
            const float s = chassis->GetWheelSlip(static_cast<unsigned int>(i));
            // Only positive slip is summed, so wheels slipping the other way do not cancel it.
            if (s > 0.0f)
                slip += s;
        }
        boost = chassis->GetDragBoost();
    }
    a.mForwardSlip = slip;
    a.mDragBoost = boost;
    a.mDriftState = a.mDrift = 0.0f;
    if (a.mIsTouchingGround && mVehicle) {
        // The slip angle is in turns. At 0.05 it is 18 degrees, so mDriftState is 1; at speed 15
        // the speed factor is 0.5 and mDrift is 0.2 * 0.5 = 0.1. Up to speed 10 mDrift stays 0.
        const float deg = std::fabs(a.mSlipAngle) * 360.0f;
        a.mDriftState = Clamp01(deg / 10.0f);
        const float speedFactor = Clamp01((mVehicle->GetAbsoluteSpeed() - 10.0f) / 10.0f);
        a.mDrift = Clamp01(deg / 90.0f) * speedFactor;
    }
    a.mIsGearChanging = false;
    if (ITransmission *t = Of<ITransmission>(mVehicle)) {
        const int g = static_cast<int>(t->GetGear());
        // True just for the update in which the gear differs from the last one seen.
        a.mIsGearChanging = g != mGear;
        mGear = g;
    }
    a.mWorldCollision = mWorldCollisionTime;
    a.mGroundCollision = mGroundCollisionTime;
    a.mObjectCollision = mObjectCollisionTime;
    // The stronger of the two effects decides, they do not add up: 0.5 gives a zoom of 0.8, 1
    // gives 0.6.
    mMover->mZoom = 1.0f - 0.4f * std::fmax(mGameBreakerScale, mCinematicMomementTimer);
    // Comes after the fields above, so the anchor advances with this frame's state; the shake
    // below reads the acceleration it then holds.
    a.Update(dt, matrix, *mTarget.GetVelocity(), *mTarget.GetAcceleration());
    // Shake is kept per player, indexed from 0 by the view number less one, so other views stop
    // here.
    if (mViewID != EVIEW_PLAYER1 && mViewID != EVIEW_PLAYER2)
        return;
    // The hood view takes half the shake, from driving and explosions alike.
    const float f = mMover->IsHoodPOV() ? 0.5f : 1.0f;
    bVector3 accel(a.mAccel.x * f, a.mAccel.y * f, a.mAccel.z * f);
    MaybeCameraShake(mViewID - 1, &accel);
    // The explosion push divides by the frame's time: none without time.
    const Camera *camera = mMover->GetCamera();
    if (dt <= 0.0f || !camera)
        return;
    const bVector3 eye = *camera->GetPosition();
    for (IExplosion *explosion : IExplosion::GetList()) {
        const bVector3 p = WorldConn::ToPresentation(explosion->GetOrigin());
        const bVector3 d(p.x - eye.x, p.y - eye.y, p.z - eye.z);
        const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The margin of 2 lets the blast be felt just outside its radius. A distance of 0 has no
        // direction and would divide by zero.
        if (dist < explosion->GetMaximumRadius() + 2.0f && dist > 0.0f) {
            // The minus sign turns the push away from the blast, as d points towards it. Its size
            // does not depend on distance: an expansion speed of 30 at dt 0.02 gives 1500 anywhere
            // in reach, or 750 in the hood view.
            const float s = -explosion->GetExpansionSpeed() * f / dt;
            bVector3 push(d.x / dist * s, d.y / dist * s, d.z / dist * s);
            MaybeCameraShake(mViewID - 1, &push);
        }
    }
}
