/*
 * Declares the state that an AI-driven car shares between its decision code and its controls, with
 * the accessors to both. Decisions are written through the IVehicleAI setters into members such as
 * mDest, mDriveSpeed and mDriveFlags, while the resulting controls sit in mControls and are read
 * and written through IInput. The inline setters just store their value, so nothing happens until
 * other code reads it. Several getters return pointers or references into the object itself, so
 * what they give is live and lasts only as long as the car. Driver classes derive from AIVehicle
 * and change it by overriding its virtual methods, as AIVehicleEmpty does.
 */
#pragma once
// The AI behaviour of a car: the base of every computer driver and of the
// player's driver aids. It publishes the car's AI, input and avoidance
// interfaces, owns the drive state the motion controller turns into
// controls (drive target, speed, flags), the road navigator it drives
// along, two targets, the goal, strategy, mistakes, controller and the ring
// of drive gates, and runs the "AI Think" task.

#include <cstddef>
#include <map>
#include <vector>

#include "AI/AIAvoidable.hpp"
#include "AI/DriveLine/AIHandlingStats.hpp"
#include "AI/DriveLine/DriveLineGates.hpp"
#include "AI/common/AIHeap.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/Debugable.hpp"
#include "Physics/Behavior.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Sim/common/SimTask.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

// Forward declarations are enough here because these types are used only through pointers and
// references. Holding one of them by value would need its full header, as WRoadNavInfluence and
// ai_handling_stats do below.
class AIGoal;
class AIMistakeContainer;
class AIStrategy;
class AITarget;
class AIVehicleController;
class ICollisionBody;
class IChassis;
class IEngine;
class ITransmission;
struct WCollisionTri;
namespace Attrib {
class Collection;
}
namespace Attrib::Gen {
class aggression;
class aivehicle;
class mistakes;
} // namespace Attrib::Gen

// A value that follows a target as a damped spring.
struct FloatSpring {
    float mX; // value
    // The rate carries over from one step to the next, so moving mX to a new value without also
    // resetting mV leaves the old motion in the spring, and the value keeps drifting by it.
    float mV; // rate
    float mC; // stiffness
    float mD; // damping
};

// One sampled point of the best line ahead (curve look-ahead).
struct RoadInfo {
    driveline::math::vector_2<float> pos;
    // If this is filled from CalculateCircleCenter, 0 stands for a practically straight stretch
    // and not for an infinitely tight bend, so test for it before dividing. The sign is only the
    // side: 50 and -50 are equally tight, and comparing tightness needs the absolute value.
    float radius;
    driveline::math::vector_2<float> center;
    driveline::math::vector_2<float> direction;
    float width;
};

// The signed radius of the circle through three points (0 when they are
// nearly collinear or its centre lies too far away); the sign gives the side.
float CalculateCircleCenter(const driveline::math::vector_2<float> &P1,
                            const driveline::math::vector_2<float> &P2,
                            const driveline::math::vector_2<float> &P3,
                            driveline::math::vector_2<float> &Center);

// Keeps untyped pointers under hash keys for the car that holds it. The pointers are raw, so
// destroying the repository does not delete what they point to; whoever stored an object remains
// answerable for its lifetime.
class IDataRepositoryImpl : public IDataRepository {
public:
    // Reading takes two steps, from hash to index and from index to pointer, while SetData takes
    // the hash directly. The two unsigned int arguments look alike to the compiler, so passing a
    // hash to GetData compiles without complaint.
    unsigned int GetDataIndex(unsigned int hash) override;
    void *GetData(unsigned int index) override;
    void SetData(unsigned int hash, void *data) override;

    // An entry stored at dataRepository[2] has the value 3 here. This keeps 0 free to mean "not
    // stored", which is also what the map's operator[] produces for a hash it has not seen;
    // subtract 1 before indexing the vector.
    std::map<unsigned int, unsigned int> dataHashToIndex; // slot + 1
    std::vector<void *> dataRepository;
};

// One object stands behind several interfaces, so its IVehicleAI, IInput and AIAvoidable pointers
// can hold different addresses. Convert between them with the language's casts. A pointer that
// passes through void *, as in the data repository, must be cast back to exactly the type it was
// stored from.
class AIVehicle : public VehicleBehavior,
                  public IVehicleAI,
                  public IInput,
                  public AI::IAvoidable,
                  public Sim::Collision::IListener,
                  public AIAvoidable,
                  public Debugable {
public:
    // Drive flags.
    enum : unsigned int {
        // Each flag is a separate bit, so they combine with OR: steering with gas and brake is 1 |
        // 2 = 3, and adding reverse gives 7. A new flag needs the next free bit, 8.
        kDriveSteering = 1,
        kDriveGasBrake = 2,
        kDriveReverse = 4,
    };

    // The set of controls that the IInput accessors read and write. The fields have no default
    // initialisers, so Clear, or initialisation with empty braces, is what brings them to a known
    // state.
    struct InputControls {
        float fSteering, fGas, fBrake, fHandBrake, fClutch, fOverSteer;
        bool fNOS;
        bool bCruiseControl;
        // Assigning a value-initialised object sets the numbers to 0 and both bools to false, and
        // it will cover a field added later too. Cruise control is among them, so after ClearInput
        // GetCruiseControl also returns false.
        void Clear() { *this = InputControls{}; }
    };

    AIVehicle(const BehaviorParams &params, float update_rate, float stagger, Sim::TaskMode taskmode);
    ~AIVehicle() override;

    // Being noexcept, this reports a failed allocation by returning null; the new expression then
    // skips the constructor and yields null as well. Without noexcept the compiler could take the
    // result as non-null and construct into it.
    static void *operator new(std::size_t size) noexcept;
    // Since the destructor is virtual, deleting through a base pointer still picks the operator
    // delete of the object's real class and passes that class's size.
    static void operator delete(void *p, std::size_t size);

    // The factory function of "AIVehicle".
    static Behavior *Construct(const BehaviorParams &bp);

    // Behavior
    void Reset() override;
    int GetPriority() const override { return -10; }
    // The car takes no action when something is attached to or detached from its owner; a derived
    // class that cares can override these.
    void OnOwnerAttached(IAttachable *) override {}
    void OnOwnerDetached(IAttachable *) override {}
    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    bool OnTask(HSIMTASK task, float dT) override;

    // What the AI vehicle adds.
    virtual void Update(float dT);
    bool GetCruiseControl() const override { return mControls.bCruiseControl; }
    virtual void SetAutomaticShift(bool on) { mIsAutomaticShift = on; }
    virtual void OnDebugDraw() {}
    virtual void SetTargetLineOffsetForce(float f) { mTargetLineOffsetForce = f; }
    virtual float GetTargetLineOffsetForce() const { return mTargetLineOffsetForce; }
    virtual void SetStrategy(AIStrategy *strategy);
    virtual bool UseDragThrottle() const { return mUseDragThrottle; }
    virtual void SetUseDragThrottle(bool on) { mUseDragThrottle = on; }
    virtual bool OnClearCausality(float start_time);
    virtual void OnDriving(float dT);
    virtual void ResetInternals();
    // The plain AI is tethered to nobody, whatever object is asked about. A driver that follows a
    // target on a tether has to override this.
    virtual bool IsTetheredToTarget(UCOM::IUnknown *) { return false; }

    // Sim::Collision::IListener
    void OnCollision(const Sim::Collision::Info &cinfo) override;
    // AI::IAvoidable
    void MakeAIAvoidable(bool avoidable) override { mIsAvoidable = avoidable; }
    bool IsAIAvoidable() const override;
    // AIAvoidable
    bool OnUpdateAvoidable(UMath::Vector3 &position, float &radius) override;

    // IVehicleAI
    ISimable *GetSimable() const override { return GetIOwner(); }
    IVehicle *GetVehicle() const override { return mVehicle; }
    // The base has no spline path, so callers must be ready for null.
    const void *GetSplinePath() override { return nullptr; }
    void SetReverseOverride(float time) override;
    // The timer alone decides: 0.2 left means the override is active, and exactly 0 or below means
    // it is over.
    bool GetReverseOverride() const override { return mReverseOverrideTimer > 0.0f; }
    unsigned int GetDriveFlags() const override { return mDriveFlags; }
    void ClearDriveFlags() override { mDriveFlags = 0; }
    // The three Do methods for single flags add their bit and leave the others, so requests pile
    // up until ClearDriveFlags. From 0, DoSteering then DoGasBrake gives 3. DoDriving replaces the
    // whole set instead: calling it with 1 after that leaves steering alone and drops gas and
    // brake.
    void DoReverse() override { mDriveFlags |= kDriveReverse; }
    void DoSteering() override { mDriveFlags |= kDriveSteering; }
    void DoGasBrake() override { mDriveFlags |= kDriveGasBrake; }
    void DoDriving(unsigned int flags) override { mDriveFlags = flags; }
    // This returns a reference to the member, not a copy. A caller that binds a reference sees the
    // new direction after the next SetDriveDirection and must copy the vector to keep the old one;
    // the path vector and the drive target behave the same way.
    const UMath::Vector3 &GetDriveDirection() const override { return mDriveDirection; }
    void SetDriveDirection(const UMath::Vector3 &d) override { mDriveDirection = d; }
    const UMath::Vector3 &GetVectorToPath() const override { return mVectorToPath; }
    void SetVectorToPath(const UMath::Vector3 &v) override { mVectorToPath = v; }
    float GetDriveSpeed() const override { return mDriveSpeed; }
    void SetDriveSpeed(float s) override { mDriveSpeed = s; }
    float GetMaxThrottle() const override { return mMaxThrottle; }
    // The value is stored without a clamp, so keeping it in range is up to the caller.
    void SetMaxThrottle(float t) override { mMaxThrottle = t; }
    const UMath::Vector3 &GetDriveTarget() const override { return mDest; }
    void SetDriveTarget(const UMath::Vector3 &d) override { mDest = d; }
    float GetRoadOffset() const override;
    float GetRoadCurvature() const override;
    float GetCornerAngle() const override;
    float GetLookAhead() const override;
    void SetDriverStyle(DriverStyle style) override;
    // The caller gets the car's own navigator, so moving it moves the one the car drives along.
    // Work on a copy to look ahead without side effects.
    WRoadNav *GetDriveToNav() override { return mDriveToNav; }
    bool GetDrivableToDriveToNav() override;
    void ResetDriveToNav(eLaneSelection lane_selection) override;
    bool ResetVehicleToRoadNav(WRoadNav *other) override;
    bool ResetVehicleToRoadNav(short segment, char lane, float timeStep) override;
    bool ResetVehicleToRoadPos(const UMath::Vector3 &position, const UMath::Vector3 &direction) override;
    float GetPathDistanceRemaining() override;
    AITarget *GetTarget() const override { return mTarget; }
    // This and the pursuit version return a stored answer and test nothing when called, so the
    // result is only as fresh as the last write to the flag.
    bool GetDrivableToTargetPos() const override { return mDrivableToTargetPos; }
    bool GetDrivableToPursuitTargetPos() const override { return mDrivableToPursuitTargetPos; }
    AITarget *GetPursuitTarget() const override { return mPursuitTarget; }
    // Takes the address of the list that GetAvoidableNeighbors returns, so the result is never
    // null, though the list can be empty. It is a live view; do not hold iterators into it across
    // an update of the neighbours.
    const std::vector<AIAvoidable *> *GetAvoidableList() const override { return &GetAvoidableNeighbors(); }
    void SetAvoidableRadius(float r) override { mAvoidableRadius = r; }
    float GetTopSpeed() const override { return mTopSpeed; }
    float GetAcceleration(float at) const override;
    bool HasWorldCollision(const UMath::Vector3 &point) const override;
    float GetLastSpawnTime() const override { return mLastSpawnTime; }
    bool GetWorldAvoidanceInfo(float, UMath::Vector3 &leftCollNormal,
                               UMath::Vector3 &rightCollNormal) const override;
    void SetSpawned() override;
    void UnSpawn() override;
    bool CanRespawn(bool respawnAvailable) override;
    bool EnableSimplePhysics() override;
    bool IsSimplePhysicsActive() const override { return mSimplePhysicsEnabled; }
    bool DisableSimplePhysics(bool force_even_if_there_is_no_ground) override;
    const Attrib::Gen::aivehicle *GetAttributes() const override { return mAttributes; }
    // The pointer is writable and there is no setter beside it: callers change the offset in
    // place, and the car gets no notice of it.
    UMath::Vector3 *GetPursuitOffset() override { return &mPursuitOffset; }
    float GetStunTime() const override { return mStunTime; }
    void SetStunTime(float t) override { mStunTime = t; }
    // The goal queries compare mGoalName and do not look at mCurrentGoal. Code that replaces the
    // goal object has to change the name with it, or these queries answer for the previous goal.
    bool IsCurrentGoal(const UCrc32 &name) const override { return name == mGoalName; }
    UCrc32 GetGoalName() const override { return mGoalName; }
    void SetGoal(const UCrc32 &name) override;
    bool IsGoalAccomplished() const override;
    void ResetVehicleCollisionReactions() override;
    bool IsCurrentAction(const UCrc32 &name) const override;
    UCrc32 GetActionName() const override;
    bool IsCrashed() const override { return mCrashed; }
    void SetCrashed(bool c) override { mCrashed = c; }
    bool IsOnHighway() const override;
    WRoadNavInfluence *GetNavInfluence() override { return &mNavInfluence; }
    bool IsCopVehicle() const override;
    void UpdateNavPos(float lookAheadDistance, const UMath::Vector3 &direction, float) override;
    // True when the navigator and the gates were rebuilt.
    bool CheckOffPath(bool ishuman) override;
    void CopyLineToGates(float offset, int begin, int end, bool cross, bool target) override;
    void SetDynamicGateCount(int count) override;
    int GetTurnIndicatorLevel() const override;
    bool LookAheadForCurve(int NumberOfPointsToLookAhead, vec2 &Center, float &Radius, int &StartIndex,
                           int &EndIndex, int StartOffset) override;
    // The overload without a radius and the one with it are separate virtual functions. A derived
    // class that overrides just one hides the other for calls through its own type, unless it adds
    // a using declaration; the drift pair below works the same way.
    float GetCornerSpeed() override;
    float GetCornerSpeed(float r) override;
    float GetDriftCornerSpeed() override;
    float GetDriftCornerSpeed(float r) override;
    // A read-only view of the same gates that GetDriveGates exposes for writing. The 78 is part of
    // the type, so the member and both accessors have to change together.
    const driveline::gate_vector<78> *GetGateVector() const override { return &mDriveGates; }
    const UMath::Vector3 &GetLineStartPoint() const override { return mLineStartPoint; }
    void ClearCollisions() override;
    void CleanUpGateVector() override;
    void DetectPossibleCollisions(float lookahead_time, float elapsed_time) override;
    void HandleCollisions(float lookahead_time) override;
    void SmoothCutGates() override;
    const AI::CollisionVector *GetCollisionInfos() const override { return &mCollisionInfos; }
    void EnableObstacleAvoidance() override { mObstacleAvoidanceFlag = true; }
    void DisableObstacleAvoidance() override { mObstacleAvoidanceFlag = false; }
    float GetSpeedLevel() const override { return mSpeedLevel; }
    void SetSpeedLevel(float s) override { mSpeedLevel = s; }
    void SetBrakeAggression(float a) override { mBrakeAggression = a; }
    // Raises the value and never lowers it. From 0.4, a minimum of 0.7 gives 0.7, and a later
    // minimum of 0.5 changes nothing. The minimum is not remembered, so a plain SetBrakeAggression
    // afterwards can go below it; set the base value first and the minimums after.
    void SetMinBrakeAggression(float a) override {
        if (a > mBrakeAggression)
            mBrakeAggression = a;
    }
    float GetBrakeAggression() const override { return mBrakeAggression; }
    void SetCornerAggression(float a) override { mCornerAggression = a; }
    // Same rule as for braking: several callers can each ask for a minimum in any order, and the
    // highest one wins as long as no plain set comes in between.
    void SetMinCornerAggression(float a) override {
        if (a > mCornerAggression)
            mCornerAggression = a;
    }
    float GetCornerAggression() const override { return mCornerAggression; }
    void SetPassingAggression(float a) override { mPassingAggression = a; }
    float GetPassingAggression() const override { return mPassingAggression; }
    void SetObstacleAvoidanceSafetyMargin(float m) override { mObstacleAvoidanceSafetyMargin = m; }
    float GetObstacleAvoidanceSafetyMargin() const override { return mObstacleAvoidanceSafetyMargin; }
    // Independent of mTargetLineOffsetForce: each of the two has its own setter, and writing one
    // leaves the other as it was.
    void SetTargetLineOffset(float o) override { mTargetLineOffset = o; }
    float GetTargetLineOffset() const override { return mTargetLineOffset; }
    IDataRepository *GetDataRepository() override { return &mDataRepository; }
    AIStrategy *GetStrategy() const override { return mStrategy; }
    void DoStrategy(float dT) override;
    AIMistakeContainer *GetMistakeContainer() const override { return mMistakeContainer; }
    void DoMistakes(float dT) override;
    bool GetDriftLine(unsigned int gate_index, float skill_level, float margin, UMath::Vector3 &line_pos,
                      UMath::Vector3 &direction) override;
    bool GetDriftLinePoint(unsigned int gate_index, float skill_level, float margin,
                           UMath::Vector3 &line_pos) override;
    GRace::AI_AggressionLevel GetAggressionLevel() const override { return mAggressionLevel; }
    GRace::AI_MistakeLevel GetMistakeLevel() const override { return mMistakeLevel; }
    // Being ready and being allowed to start are two separate flags. Neither setter touches the
    // other, so code that needs both must test both.
    void SetReadyToStart(bool r) override { mReadyToStart = r; }
    void SetCanStart(bool c) override { mCanStart = c; }
    bool ReadyToStart() const override { return mReadyToStart; }
    bool CanStart() const override { return mCanStart; }
    void SetThrottleModifier(float m) override { mThrottleModifier = m; }
    float GetThrottleModifier() const override { return mThrottleModifier; }
    void SetForceBrakeLightsOn(bool on) override { mForceBrakeLightsOn = on; }
    bool GetForceBrakeLightsOn() const override { return mForceBrakeLightsOn; }

    // IInput
    void ClearInput() override { mControls.Clear(); }
    float GetControlBrake() const override { return mControls.fBrake; }
    float GetControlGas() const override { return mControls.fGas; }
    float GetControlSteering() const override { return mControls.fSteering; }
    float GetControlOverSteer() const override { return mControls.fOverSteer; }
    bool GetControlNOS() const override { return mControls.fNOS; }
    float GetControlHandBrake() const override { return mControls.fHandBrake; }
    float GetControlClutch() const override { return mControls.fClutch; }
    // The inline control setters store what they get, with no range check or smoothing, and the
    // getters return it unchanged. Any limit has to be applied before the call.
    void SetControlSteering(float s) override { mControls.fSteering = s; }
    void SetControlOverSteer(float s) override { mControls.fOverSteer = s; }
    void SetControlGas(float g) override { mControls.fGas = g; }
    void SetControlBrake(float b) override { mControls.fBrake = b; }
    // The only control setter that is not a plain inline store, so go through it and do not write
    // mControls.fNOS directly. The field is a bool in spite of its f prefix.
    void SetControlNOS(bool nos) override;
    void SetControlHandBrake(float h) override { mControls.fHandBrake = h; }
    void SetControlClutch(float c) override { mControls.fClutch = c; }
    bool IsAutomaticShift() const override { return mIsAutomaticShift; }

    // The rest of the drive state.
    void ClearGoal();
    void SetController(const char *name);
    void SetStrategiesAndMistakes();
    void SetAggressionLevel(GRace::AI_AggressionLevel level);
    void SetMistakeLevel(GRace::AI_MistakeLevel level);
    void RecoverFromMistake();
    float GetGateCurvature(unsigned int idx, float maximumCurvatureRadius) const;
    float GetLandReactFactor() const;
    float GetGlueFactor() const { return mGlueFactor; }
    // Only the spring's value is given out; its rate stays internal. The same holds for
    // GetDampedAngle.
    float GetDampedAngularVel() const { return mDampedAngularVel.mX; }
    float GetDampedAngle() const { return mDampedAngle.mX; }
    // These getters hand back the stored pointer without a check, so if the car has no such part
    // at the moment, a null goes straight to the caller.
    IEngine *GetEngine() const { return mIEngine; }
    ITransmission *GetTransmission() const { return mITransmission; }
    IChassis *GetSuspension() const { return mISuspension; }
    ICollisionBody *GetCollisionBody() const { return mCollisionBody; }
    const Attrib::Gen::aggression *GetAggressionAttributes() const { return mAggressionAttributes; }
    const Attrib::Gen::mistakes *GetMistakesAttributes() const { return mMistakesAttributes; }
    AIVehicleController *GetController() const { return mMotionController; }
    AIGoal *GetGoal() const { return mCurrentGoal; }
    const ai_handling_stats &GetHandlingStats() const { return mAIHandlingStats; }
    bool IsReversingSpeed() const { return mReversingSpeed; }
    bool IsGearShiftEnabled() const { return mGearShiftEnabled; }
    float GetDragStagingTargetBoost() const { return mDragStagingTargetBoost; }
    void SetDragStagingTargetBoost(float b) { mDragStagingTargetBoost = b; }
    // Not the same state as kDriveReverse: this writes mReversingSpeed, DoReverse sets a bit in
    // mDriveFlags, and neither changes the other. ClearDriveFlags does not reset this one.
    void SetReversingSpeed(bool r) { mReversingSpeed = r; }
    bool IsSteeringBehind() const { return mSteeringBehind; }
    void SetSteeringBehind(bool s) { mSteeringBehind = s; }
    // Gives write access to the gates without touching mDynamicGateCount or the line cursors, so a
    // caller that adds or removes gates has to think of those too.
    driveline::gate_vector<78> &GetDriveGates() { return mDriveGates; }

    // Predicted contacts.
    AI::CollisionInfo *GetCollisionInfo(IVehicleAI *his) const;
    void GetCollisionHandlingVector(CollisionHandlingVector &vec, bool synch_with_collision_info) const;
    void BrakeBehind(const AIVehicleFutureInfo &my_info, const AIVehicleFutureInfo &his_info, float,
                     float distance, float, float min_speed);
    // The car's race record: its perpetrator's, else the running race's.
    static GRacerInfo *FindRacerInfo(const ISimable *owner);

    // The drive gates.
    float MeasureLineOffset() const;
    void SetLineOffset(unsigned int idx);
    void UpdateGateLine(int begin, int end);
    void OptimizeGates(int count);
    void UpdateRoadSlants();
    int GetDynamicGateCount() const { return mDynamicGateCount; }
    float GetMaxGs() const;

    // The tick.
    void UpdateGlue(float dT);
    void UpdateReverseOverride(float dT);
    void UpdateTargeting();
    void UpdateRoadNavInfo();
    void UpdateSimplePhysics(float dT);
    // A world face's unit normal turned up, its y held below 1; straight up when degenerate.
    static UMath::Vector3 FaceUpNormal(const WCollisionTri &face);
    // The car's vehicle collection through its "vehicle" reference.
    static const Attrib::Collection *VehicleCollection(const IVehicle *vehicle);
    float GetOverSteerCorrection(float steer) const;
    bool WorldCollision(const UMath::Vector3 &pos, const UMath::Vector3 &dest, float raiseDist,
                        float closeDistSq) const;
    // Inside the class this name hides the free function above, whose arguments are of another
    // type and which also returns the centre. A member function that wants the free one must write
    // ::CalculateCircleCenter.
    static float CalculateCircleCenter(const bVector2 &P1, const bVector2 &P2, const bVector2 &P3);
    void ClearReverseOverride();

    // The debug layer of a driver class.
    static const char *GetLorvanthLayerName(int driverClass);

protected:
    // Members are constructed in the order of declaration and destroyed in reverse. Standing
    // first, this handle exists before the other members are built and is let go after they are
    // destroyed; moving it down would shorten that span.
    misc::singleton_ptr<AIHeap> mAIHeap;
    driveline::gate_vector<78> mDriveGates;
    int mLeftLineCursor, mRightLineCursor, mBestLineCursor;
    int mDynamicGateCount;
    WRoadNav *mDriveToNav;
    UMath::Vector3 mDirToNav;
    bool mDrivableToNav;
    float mDrivableToNavTimer;
    float mDriveSpeed;
    float mMaxThrottle;
    UMath::Vector3 mVectorToPath;
    UMath::Vector3 mDest;
    UMath::Vector3 mDriveDirection;
    float mAirTimer;
    float mLandReactTimer;
    bool mWheelsOffGround;
    float mGlueFactor;
    float mReverseOverrideTimer;
    float mReverseOverrideSteer;
    bool mReverseOverrideDirection;
    AITarget *mTarget;
    AITarget *mPursuitTarget;
    short mDestSegment;
    bool mDrivableToTargetPos;
    bool mDrivableToPursuitTargetPos;
    bool mReversingSpeed;
    bool mSteeringBehind;
    UMath::Vector3 mPursuitOffset;
    Attrib::Gen::aggression *mAggressionAttributes;
    Attrib::Gen::mistakes *mMistakesAttributes;
    ai_handling_stats mAIHandlingStats;
    HSIMTASK mThinkTask;
    float mLastSpawnTime;
    bool mCanRespawn;
    AIGoal *mCurrentGoal;
    float mStunTime;
    UCrc32 mGoalName;
    bool mIsAvoidable;
    float mAvoidableRadius;
    unsigned int mDriveFlags;
    ICollisionBody *mCollisionBody;
    ITransmission *mITransmission;
    IChassis *mISuspension;
    IEngine *mIEngine;
    InputControls mControls;
    Attrib::Gen::aivehicle *mAttributes;
    FloatSpring mDampedAngularVel;
    FloatSpring mDampedAngle;
    // Valid indices are 0 to 9, so a lookup computed from a speed has to be held within that range
    // at both ends.
    float mAccelData[10];
    float mTopSpeed;
    bool mSimplePhysicsEnabled;
    float mSteerCorrectionPower;
    bool mCrashed;
    WRoadNavInfluence mNavInfluence;
    AIVehicleController *mMotionController;
    AIStrategy *mStrategy;
    AIMistakeContainer *mMistakeContainer;
    float mBrakeAggression;
    float mCornerAggression;
    float mPassingAggression;
    float mObstacleAvoidanceSafetyMargin;
    float mTargetLineOffset;
    float mTargetLineOffsetForce;
    UMath::Vector3 mLineStartPoint;
    float mSpeedLevel;
    // Mutable so that a const method such as GetTurnIndicatorLevel can store into it. A const call
    // on the car is therefore no promise that its state stays untouched.
    mutable int mTurnIndicatorLevel;
    float mMaxTorque;
    float mMaxTorqueRPM;
    GRace::AI_AggressionLevel mAggressionLevel;
    GRace::AI_MistakeLevel mMistakeLevel;
    bool mForceBrakeLightsOn;
    AI::CollisionVector mCollisionInfos;
    bool mUseDragThrottle;
    float mDragStagingTargetBoost;
    float mThrottleModifier;
    bool mObstacleAvoidanceFlag;
    bool mGearShiftEnabled;
    bool mBreakEnabled;
    bool mReadyToStart;
    bool mCanStart;
    bool mIsAutomaticShift;
    // Held by value, so GetDataRepository never returns null and the repository goes away with the
    // car. Pointers taken from it earlier are not affected by that.
    IDataRepositoryImpl mDataRepository;
    // A bare pointer that carries no length, so code that indexes it must take the number of
    // points from the place that allocates them.
    RoadInfo *mPoints;
};

// The plain AI behaviour, with no driver of its own.
class AIVehicleEmpty : public AIVehicle {
public:
    // Fixes the update rate at 1, the stagger at 0 and the task mode at TASK_FRAME_VARIABLE, which
    // leaves the behaviour parameters as the only argument to supply.
    explicit AIVehicleEmpty(const BehaviorParams &bp) : AIVehicle(bp, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE) {}

    // This pair replaces the one inherited from AIVehicle for objects of this class. Keep the two
    // matched: memory taken by this new is returned through this delete, even when the object is
    // deleted as an AIVehicle.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory function of "AIVehicleEmpty".
    static Behavior *Construct(const BehaviorParams &bp);

    // Forwards to the base by its qualified name. Without the qualifier the call would be virtual,
    // come back here and recurse without end.
    void Update(float dT) override { AIVehicle::Update(dT); }
    void OnDebugDraw() override {}
};
