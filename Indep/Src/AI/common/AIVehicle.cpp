// The AI behaviour's life: construction, what it owns, its interfaces'
// plain answers, goals, controllers and the collision reactions.

#include "AI/common/AIVehicle.hpp"

#include <cmath>
#include <cstring>

#include "AI/common/AIGoal.hpp"
#include "AI/common/AITarget.hpp"
#include "AI/common/AIVehicleController.hpp"
#include "AI/common/mistakes/AIMistakeContainer.hpp"
#include "AI/common/tactics/AIStrategy.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/aggression.hpp"
#include "Generated/AttribSys/aivehicle.hpp"
#include "Generated/AttribSys/collisionreactions.hpp"
#include "Generated/AttribSys/mistakes.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Math/Table.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/common/Sim.hpp"
#include "Speech/SoundAI.hpp"

namespace {

// Racing classes whose oversteer is corrected gently.
constexpr int kRaceCar_ClassExotic = 1;
constexpr int kRaceCar_ClassMuscle = 2;

// Null when the attribute is missing; the constructor passes that straight on to build an instance
// with no collection.
const Attrib::Collection *RefCollection(const Attrib::Instance &instance, Attrib::Key key) {
    const void *p = instance.GetAttributePointer(key, 0);
    return p ? static_cast<const Attrib::RefSpec *>(p)->GetCollection() : nullptr;
}

} // namespace

// The map holds index + 1, because a new entry reads 0 and that has to mean "not seen yet". The
// first hash stores 1 and returns 0, the second stores 2 and returns 1.
unsigned int IDataRepositoryImpl::GetDataIndex(unsigned int hash) {
    unsigned int &slot = dataHashToIndex[hash];
    if (slot == 0) {
        if (dataRepository.capacity() == 0)
            dataRepository.reserve(10);
        // The slot is filled with null first, so GetData gives null for an index that was handed
        // out before SetData ran.
        dataRepository.push_back(nullptr);
        slot = static_cast<unsigned int>(dataRepository.size());
    }
    return slot - 1;
}

void *IDataRepositoryImpl::GetData(unsigned int index) {
    return index < dataRepository.size() ? dataRepository[index] : nullptr;
}

void IDataRepositoryImpl::SetData(unsigned int hash, void *data) {
    // GetDataIndex may grow the vector, but it finishes before the element is looked up, so the
    // reference is to the new storage.
    dataRepository[GetDataIndex(hash)] = data;
}

// The initialiser sets the owned pointers to null and the body then fills them. Order matters in
// the body: vehicle data comes first, then navigation and targets, then strategy and handling, and
// the think task is added at the end, when these are in place.
AIVehicle::AIVehicle(const BehaviorParams &params, float update_rate, float stagger, Sim::TaskMode taskmode)
    : VehicleBehavior(params, 3), IVehicleAI(params.fowner),
      IInput(params.fowner), AI::IAvoidable(params.fowner), AIAvoidable(static_cast<IVehicleAI *>(this)),
      mAIHeap(), mDriveGates(), mLeftLineCursor(0), mRightLineCursor(0), mBestLineCursor(0),
      mDynamicGateCount(5), mDriveToNav(nullptr), mDirToNav(UMath::Vector3::kZero), mDrivableToNav(false),
      mDrivableToNavTimer(Sim::GetTime() - 100.0f), mDriveSpeed(0.0f), mMaxThrottle(1.0f),
      mVectorToPath(UMath::Vector3::kZero), mDest(UMath::Vector3::kZero),
      mDriveDirection(UMath::Vector3::kZero), mAirTimer(0.0f), mLandReactTimer(0.0f), mWheelsOffGround(false),
      mGlueFactor(0.0f), mReverseOverrideTimer(0.0f), mReverseOverrideSteer(0.0f),
      mReverseOverrideDirection(false), mTarget(nullptr), mPursuitTarget(nullptr), mDestSegment(-1),
      mDrivableToTargetPos(false), mDrivableToPursuitTargetPos(false), mReversingSpeed(false),
      mSteeringBehind(false), mPursuitOffset(UMath::Vector3::kZero), mAggressionAttributes(nullptr),
      mMistakesAttributes(nullptr), mAIHandlingStats{}, mThinkTask{}, mLastSpawnTime(0.0f),
      mCanRespawn(false), mCurrentGoal(nullptr), mStunTime(0.0f), mGoalName(UCrc32::kNull),
      mIsAvoidable(true), mAvoidableRadius(20.0f), mDriveFlags(0), mCollisionBody(nullptr),
      mITransmission(nullptr), mISuspension(nullptr), mIEngine(nullptr), mControls{}, mAttributes(nullptr),
      mDampedAngularVel{0.0f, 0.0f, 5.6f, 3.0f}, mDampedAngle{0.0f, 0.0f, 5.6f, 3.0f}, mAccelData{},
      mTopSpeed(0.0f), mSimplePhysicsEnabled(false), mSteerCorrectionPower(0.9f),
      mCrashed(false), mNavInfluence{}, mMotionController(nullptr), mStrategy(nullptr),
      mMistakeContainer(nullptr), mBrakeAggression(1.0f), mCornerAggression(1.0f), mPassingAggression(0.0f),
      mObstacleAvoidanceSafetyMargin(0.5f), mTargetLineOffset(0.5f), mTargetLineOffsetForce(0.02f),
      mLineStartPoint(UMath::Vector3::kZero), mSpeedLevel(1.0f), mTurnIndicatorLevel(0), mMaxTorque(0.0f),
      mMaxTorqueRPM(0.0f), mAggressionLevel(GRace::kAggression_Intermediate),
      mMistakeLevel(GRace::kMistake_Intermediate), mForceBrakeLightsOn(false), mUseDragThrottle(false),
      mDragStagingTargetBoost(1.0f), mThrottleModifier(1.0f), mObstacleAvoidanceFlag(true),
      mGearShiftEnabled(true), mBreakEnabled(true), mReadyToStart(false), mCanStart(false),
      mIsAutomaticShift(true), mPoints(nullptr) {
    PhysicsObject *owner = Behavior::GetOwner();
    mCollisionBody = owner->Find<ICollisionBody>();

    // The vehicle's physics collection and its acceleration by speed.
    static const Attrib::Gen::pvehicle kNoVehicle(static_cast<const Attrib::Collection *>(nullptr));
    // The reference needs an object to bind to, so a car without a vehicle interface reads from a
    // shared empty collection.
    const Attrib::Gen::pvehicle &pvehicle = mVehicle ? mVehicle->GetVehicleAttributes() : kNoVehicle;
    const Attrib::Gen::vehicle vehicle(RefCollection(pvehicle, Attrib::Gen::pvehicle::vehicle_Key()));
    std::memset(mAccelData, 0, sizeof(mAccelData));
    // Without vehicle data the table stays zero and mTopSpeed stays 0, which GetAcceleration tests
    // for.
    if (vehicle.GetLayoutPointer())
        Physics::Info::ComputeAccelerationTable(vehicle, mTopSpeed, mAccelData, 10);
    mAttributes = new Attrib::Gen::aivehicle(RefCollection(pvehicle, Attrib::StringToKey("aivehicle")));

    mDriveToNav = new WRoadNav;
    Sim::Collision::AddListener(this, static_cast<IVehicleAI *>(this), "AIVehicle");
    if (SoundAI::mInstance)
        SoundAI::mInstance->Attach(GetIOwner());
    // Starts the destination at the car's own position rather than at the world origin.
    if (IRigidBody *body = GetIOwner()->GetRigidBody())
        mDest = body->GetPosition();

    if (mDriveToNav) {
        mDriveToNav->SetVehicle(this);
        WRoadNav::EPathType path = WRoadNav::kPathNone;
        bool trail = false, decisions = false;
        const DriverClass dc = mVehicle ? mVehicle->GetDriverClass() : DRIVER_NONE;
        // The vehicle class is tested before the driver class, so a helicopter gets the chopper
        // path whoever drives it.
        if (mVehicle && mVehicle->GetVehicleClass() == VehicleClass::CHOPPER) {
            path = WRoadNav::kPathChopper;
        } else if (dc == DRIVER_HUMAN || dc == DRIVER_REMOTE) {
            path = WRoadNav::kPathPlayer;
            trail = decisions = true;
        } else if (dc == DRIVER_RACER || dc == DRIVER_REMOTE_RACER) {
            path = WRoadNav::kPathRacer;
            trail = decisions = true;
        } else if (dc == DRIVER_COP) {
            path = WRoadNav::kPathCop;
            trail = true;
        } else if (dc == DRIVER_TRAFFIC) {
            // Traffic keeps a cookie trail, but its path type stays kPathNone.
            trail = true;
        }
        mDriveToNav->SetPathType(path);
        mDriveToNav->SetCookieTrail(trail);
        mDriveToNav->SetDecisionFilter(decisions);
    }

    mTarget = new AITarget(GetIOwner());
    mPursuitTarget = new AITarget(GetIOwner());

    const void *racing = pvehicle.GetAttributePointer(Attrib::StringToKey("RacingClass"), 0);
    const int racingClass = racing ? *static_cast<const int *>(racing) : 0;
    // Exotic and muscle cars get 0.1; other classes, and cars with no RacingClass attribute, read
    // as 0 and get 0.9.
    mSteerCorrectionPower =
        (racingClass == kRaceCar_ClassExotic || racingClass == kRaceCar_ClassMuscle) ? 0.1f : 0.9f;
    mMotionController = nullptr;
    SetStrategiesAndMistakes();
    SetAggressionLevel(GRace::kAggression_Intermediate);
    if (vehicle.GetLayoutPointer())
        mMaxTorque = Physics::Info::MaxInductedTorque(vehicle, mMaxTorqueRPM) * 1.3558f;
    // Has to follow the torque step, whose results it takes; without vehicle data it is given 0
    // for both.
    mAIHandlingStats.setup(mVehicle, mMaxTorque, mMaxTorqueRPM);
    // Looks up the transmission, suspension and engine interfaces, which the initialiser left
    // null.
    ResetInternals();
    mThinkTask = AddTask(Schedule::AIVehicle, update_rate, stagger, taskmode);
    // An empty handle means no task was added; the destructor makes the same test before removing
    // it.
    if (mThinkTask != HSIMTASK{})
        Sim::ProfileTask(mThinkTask, "AI Think");
}

// Collision listening stops first, so no collision is reported to a half-destroyed car. Pointers
// are set to null as their objects go, so code run by the later deletes finds null and not a
// dangling pointer.
AIVehicle::~AIVehicle() {
    Sim::Collision::RemoveListener(this);
    if (SoundAI::mInstance)
        SoundAI::mInstance->Detach(GetIOwner());
    delete mDriveToNav;
    mDriveToNav = nullptr;
    delete mTarget;
    mTarget = nullptr;
    delete mPursuitTarget;
    mPursuitTarget = nullptr;
    ClearGoal();
    delete mMotionController;
    mMotionController = nullptr;
    delete mStrategy;
    mStrategy = nullptr;
    delete mMistakeContainer;
    mMistakeContainer = nullptr;
    if (mThinkTask != HSIMTASK{})
        RemoveTask(mThinkTask);
    delete mAttributes;
    delete mAggressionAttributes;
    delete mMistakesAttributes;
    delete[] mPoints;
    // Done in the body, while the mAIHeap member still exists, because the records go back to that
    // heap.
    ClearCollisions();
}

FASTMEM_CLASS_OPERATORS(AIVehicle)
FASTMEM_CLASS_OPERATORS(AIVehicleEmpty)

Behavior *AIVehicle::Construct(const BehaviorParams &bp) {
    // A plain AI car uses an update rate of 1.0 and no stagger, where AIPerpVehicle passes 0.5 and
    // a rotating phase.
    return new AIVehicle(bp, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE);
}

Behavior *AIVehicleEmpty::Construct(const BehaviorParams &bp) {
    return new AIVehicleEmpty(bp);
}

// Picks the layer by driver class. The default also takes in remote drivers, remote racers and
// cars with no driver, not just traffic.
const char *AIVehicle::GetLorvanthLayerName(int driverClass) {
    switch (driverClass) {
    case DRIVER_COP:
        return "CopCars";
    case DRIVER_HUMAN:
        return "PlayerCars";
    case DRIVER_RACER:
        return "RacingCars";
    default:
        return "TrafficCars";
    }
}

// Rebuilds both objects for the vehicle's driver style: drag has its own pair, and other styles,
// or no vehicle, use the grip pair. Drift gets neither, so both pointers stay null, which is why
// the methods that use them test for it.
void AIVehicle::SetStrategiesAndMistakes() {
    delete mStrategy;
    mStrategy = nullptr;
    delete mMistakeContainer;
    mMistakeContainer = nullptr;
    const DriverStyle style = mVehicle ? mVehicle->GetDriverStyle() : STYLE_NONE;
    if (style == STYLE_DRIFT)
        return;
    const bool drag = style == STYLE_DRAG;
    AIStrategyParams sp{GetIOwner(), this};
    mStrategy =
        AIStrategy::CreateInstance(UCrc32(stringhash32(drag ? "AIDragStrategy" : "AIGripStrategy")), &sp);
    AIMistakeContainerParams mp{this};
    mMistakeContainer = AIMistakeContainer::CreateInstance(
        UCrc32(stringhash32(drag ? "AIDragMistakeContainer" : "AIGripMistakeContainer")), &mp);
}

// Takes ownership of the strategy and deletes the old one. Passing the one already held must
// return early, or it would be deleted while still in use.
void AIVehicle::SetStrategy(AIStrategy *strategy) {
    if (strategy == mStrategy)
        return;
    delete mStrategy;
    mStrategy = strategy;
}

void AIVehicle::DoStrategy(float dT) {
    if (mStrategy)
        mStrategy->DoStrategy(dT);
}

void AIVehicle::DoMistakes(float dT) {
    if (mMistakeContainer)
        mMistakeContainer->Update(dT);
}

void AIVehicle::RecoverFromMistake() {
    if (mMistakeContainer)
        mMistakeContainer->StopMistake(1.0f);
}

// Looks the cached interfaces up again and puts the driving state back to its start. The motion
// controller is kept and only reset, while the goal is deleted.
void AIVehicle::ResetInternals() {
    PhysicsObject *owner = Behavior::GetOwner();
    mITransmission = owner->Find<ITransmission>();
    mISuspension = owner->Find<IChassis>();
    mIEngine = owner->Find<IEngine>();
    // Also clears the goal name, so a later SetGoal with the same name builds the goal anew
    // instead of returning early.
    ClearGoal();
    mLastSpawnTime = 0.0f;
    mCanRespawn = false;
    mCrashed = false;
    SetDriverStyle(mVehicle ? mVehicle->GetDriverStyle() : STYLE_NONE);
    if (mMotionController)
        mMotionController->Reset();
    mDrivableToNav = false;
    mReverseOverrideDirection = false;
    mDrivableToTargetPos = false;
    mDrivableToPursuitTargetPos = false;
    mReversingSpeed = false;
    mSteeringBehind = false;
    mNavInfluence.m_IsInfluencer = false;
    mDestSegment = -1;
    mReverseOverrideTimer = 0.0f;
    mReverseOverrideSteer = 0.0f;
    // Latches the old valid state before the next line clears it; the other way round, the latch
    // would always end up false.
    mNavInfluence.m_IsLatched = mNavInfluence.m_IsValid;
    mNavInfluence.m_IsValid = false;
}

// Lighter than ResetInternals: the goal, controller and cached interfaces stay, while navigation,
// collision records and the strategy pair are renewed.
void AIVehicle::Reset() {
    mBreakEnabled = true;
    mGearShiftEnabled = true;
    ResetDriveToNav(SELECT_CURRENT_LANE);
    ClearCollisions();
    SetStrategiesAndMistakes();
}

// The records belong to the shared heap's block, so they are returned there with the size of one
// record and not deleted. With no heap only the list is emptied.
void AIVehicle::ClearCollisions() {
    AIHeap *heap = mAIHeap.get();
    for (AI::CollisionInfo *c : mCollisionInfos)
        if (heap && c)
            heap->block.deallocate(c, sizeof(AI::CollisionInfo));
    mCollisionInfos.clear();
}

void AIVehicle::SetGoal(const UCrc32 &name) {
    // Asking for the present goal leaves it running with its current action.
    if (name == mGoalName)
        return;
    delete mCurrentGoal;
    mCurrentGoal = nullptr;
    // Stored before the collision reactions are reset, because those are looked up by goal name.
    mGoalName = name;
    ResetVehicleCollisionReactions();
    // Goals such as AIGoalRacer already choose and begin an action in their constructor. During
    // this call mCurrentGoal is still null, so an action that asks this car for its current action
    // gets the answer for no goal.
    mCurrentGoal = AIGoal::CreateInstance(name, GetIOwner());
}

// Leaves the collision reactions of the old goal in place until the next SetGoal.
void AIVehicle::ClearGoal() {
    delete mCurrentGoal;
    mCurrentGoal = nullptr;
    mGoalName = UCrc32::kNull;
}

bool AIVehicle::IsGoalAccomplished() const {
    return mCurrentGoal && mCurrentGoal->IsGoalAccomplished();
}

bool AIVehicle::IsCurrentAction(const UCrc32 &name) const {
    return mCurrentGoal && mCurrentGoal->IsCurrentAction(name);
}

UCrc32 AIVehicle::GetActionName() const {
    // The current action is tested here as well, so a goal that has not chosen yet, such as a new
    // AIGoalNone, gives the same answer as no goal.
    if (mCurrentGoal && mCurrentGoal->GetCurrentAction())
        return mCurrentGoal->GetActionName();
    return UCrc32(stringhash32(""));
}

// Chooses how this car reacts to collisions with human and racer cars. Traffic, cops and racers
// look up the current goal in their attributes, where the first matching record wins and the
// default serves if none matches. Human and remote drivers use the "player" collection.
void AIVehicle::ResetVehicleCollisionReactions() {
    IRBVehicle *body = Behavior::GetOwner()->Find<IRBVehicle>();
    if (!body || !mVehicle)
        return;
    const DriverClass own = mVehicle->GetDriverClass();
    const Attrib::Collection *reactions = nullptr;
    if (own == DRIVER_TRAFFIC || own == DRIVER_COP || own == DRIVER_RACER) {
        if (!mAttributes)
            return;
        const unsigned int n = mAttributes->Num_PlayerCollisions();
        for (unsigned int i = 0; i < n && !reactions; ++i) {
            const AICollisionReactionRecord &r = mAttributes->PlayerCollisions(i);
            if (r.Goal == mGoalName.GetValue())
                reactions = r.Reaction.GetCollection();
        }
        if (!reactions)
            reactions = mAttributes->PlayerCollisionsDefault().GetCollection();
    } else if (own == DRIVER_HUMAN || own == DRIVER_REMOTE) {
        reactions = Attrib::FindCollection(Attrib::Gen::collisionreactions::ClassKey(),
                                           Attrib::StringToKey("player"));
    } else {
        // Other driver classes, remote racers among them, keep the reactions they have.
        return;
    }
    const Attrib::Gen::collisionreactions instance(reactions);
    // The same reactions are set for each of these four driver classes.
    for (DriverClass dc : {DRIVER_HUMAN, DRIVER_REMOTE, DRIVER_REMOTE_RACER, DRIVER_RACER})
        body->SetReactions(dc, instance);
}

// Looks up the interfaces of the changed mechanic again, since the cached pointers may belong to
// the part that was replaced; an engine change refreshes the transmission too. The goal and
// controller are told afterwards, so they already see the new pointers.
void AIVehicle::OnBehaviorChange(const UCrc32 &mechanic) {
    PhysicsObject *owner = Behavior::GetOwner();
    const unsigned int m = mechanic.GetValue();
    if (m == BEHAVIOR_MECHANIC_ENGINE.mHash32) {
        mIEngine = owner->Find<IEngine>();
        mITransmission = owner->Find<ITransmission>();
    } else if (m == BEHAVIOR_MECHANIC_SUSPENSION.mHash32) {
        mISuspension = owner->Find<IChassis>();
    } else if (m == BEHAVIOR_MECHANIC_RIGIDBODY.mHash32) {
        mCollisionBody = owner->Find<ICollisionBody>();
    }
    if (mCurrentGoal)
        mCurrentGoal->OnBehaviorChange(mechanic);
    if (mMotionController)
        mMotionController->OnBehaviorChange(mechanic);
}

void AIVehicle::SetController(const char *name) {
    const UCrc32 key(stringhash32(name));
    // The same controller is reset and kept; another name deletes it and makes a new one. The
    // comparison relies on GetHash giving the hash of the name the controller is made by.
    if (mMotionController && UCrc32(mMotionController->GetHash()) == key) {
        mMotionController->Reset();
        return;
    }
    delete mMotionController;
    mMotionController = AIVehicleController::CreateInstance(key, this);
}

bool AIVehicle::IsAIAvoidable() const {
    return mIsAvoidable && mAvoidableRadius > 0.0f && mVehicle && mVehicle->IsActive();
}

// The radius grows with speed but not below the base: with a base of 20, a speed of 15 gives 30,
// while a speed of 5 gives 10 and the base is used. On false, neither output is written.
bool AIVehicle::OnUpdateAvoidable(UMath::Vector3 &position, float &radius) {
    if (!IsAIAvoidable())
        return false;
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    if (!body)
        return false;
    const float reach = 2.0f * body->GetSpeed();
    radius = mAvoidableRadius > reach ? mAvoidableRadius : reach;
    position = body->GetPosition();
    return true;
}

void AIVehicle::OnCollision(const Sim::Collision::Info &) {
    // A crash ends the mistake in progress, in the same way as RecoverFromMistake.
    if (mMistakeContainer)
        mMistakeContainer->StopMistake(1.0f);
}

void AIVehicle::OnTaskSimulate(float dT) {
    // The drive flags start at 0, so a new car does not drive until something sets them.
    if (mVehicle && mVehicle->IsActive() && mDriveFlags != 0)
        OnDriving(dT);
}

void AIVehicle::OnDriving(float dT) {
    // While the vehicle is animated the controller is not updated, so the two do not both steer
    // it.
    if (mVehicle && mVehicle->IsAnimating())
        return;
    if (mMotionController)
        mMotionController->Update(dT);
}

bool AIVehicle::OnClearCausality(float start_time) {
    // Blame lapses after two seconds, the same span AIPerpVehicle allows a chain of hits; that
    // class overrides this to return false.
    return Sim::GetTime() - start_time > 2.0f;
}

float AIVehicle::GetLandReactFactor() const {
    // Rises with the square root of the timer: 0.5 gives 1.2 * 0.5 = 0.6, and the cap of 1 is
    // reached at about 1.39.
    const float f = 1.2f * std::sqrt(0.5f * mLandReactTimer);
    return f < 1.0f ? f : 1.0f;
}

float AIVehicle::GetAcceleration(float at) const {
    // Covers a car without vehicle data, whose top speed is 0 and would leave the table no range.
    if (!(mTopSpeed > 0.0f))
        return 0.0f;
    const Table table(mAccelData, 10, 0.0f, mTopSpeed);
    // The ten samples run from 0 to the top speed, so reversing is looked up by its absolute
    // speed.
    return table.GetValue(std::fabs(at));
}

void AIVehicle::SetControlNOS(bool nos) {
    // Nitrous is refused during drag staging, whatever is asked for; without a vehicle the request
    // is taken as it is.
    mControls.fNOS = (mVehicle && mVehicle->IsDragStaging()) ? false : nos;
}
