#pragma once
// AI interfaces of simulated objects and models.

#include <vector>

#include "AI/DriveLine/DriveLineGates.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimParam.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "UCOM/UCOM.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

class AIAvoidable;
class GRacerInfo;
class AIMistakeContainer;
class AIStrategy;
class AITarget;
class ISimable;
namespace Attrib::Gen {
class aivehicle;
class vehicle;
} // namespace Attrib::Gen
namespace AI {
struct CollisionInfo;
// A car's predicted contacts with other cars, each record from the AI heap.
typedef std::vector<CollisionInfo *> CollisionVector;
} // namespace AI

class IPursuitAI : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IPursuitAI)

    // What the car's siren plays.
    enum SirenState {
        SIREN_OFF = -1,
        SIREN_WAIL = 0,
        SIREN_YELP = 1,
        SIREN_SCREAM = 2,
        SIREN_DIE = 3,
    };

    explicit IPursuitAI(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void StartPatrol() {}
    virtual void StartRoadBlock() = 0;
    virtual void StartFlee() {}
    virtual void SetInPursuit(bool) {}
    virtual bool GetInPursuit() const { return false; }
    // A target given wins over a simable given.
    virtual void StartPursuit(AITarget *target, ISimable *simable) = 0;
    virtual void DoInPositionGoal() {}
    virtual void EndPursuit() = 0;
    // The car's valid target; null without one.
    virtual AITarget *GetPursuitTarget() { return nullptr; }
    // False without a support goal.
    virtual bool StartSupportGoal() { return false; }
    // The car's valid target when it is not already in pursuit.
    virtual AITarget *PursuitRequest() { return nullptr; }
    virtual void SetInFormation(bool) {}
    virtual bool GetInFormation() const { return false; }
    virtual void SetInPosition(bool) {}
    virtual bool GetInPosition() const { return false; }
    virtual void SetInPositionGoal(const UCrc32 &) {}
    virtual const UCrc32 &GetInPositionGoal() const { return UCrc32::kNull; }
    virtual void SetInPositionOffset(const UMath::Vector3 &) {}
    virtual const UMath::Vector3 &GetInPositionOffset() const { return UMath::Vector3::kZero; }
    // Whether the car is breaking through a road block.
    virtual void SetBreaker(bool) {}
    virtual bool GetBreaker() const { return false; }
    virtual void SetDamagedByPerp(bool) {}
    virtual bool GetDamagedByPerp() const { return false; }
    virtual SirenState GetSirenState() const { return SIREN_OFF; }
    virtual float GetTimeSinceTargetSeen() const { return 0.0f; }
    virtual void ZeroTimeSinceTargetSeen() {}
    virtual bool CanSeeTarget(AITarget *) { return false; }
    virtual const UCrc32 &GetSupportGoal() const { return UCrc32::kNull; }
    // The goal of the cars supporting this one; the key of "" clears it.
    virtual void SetSupportGoal(const UCrc32 &) {}
    virtual bool SetWithinEngagementRadius() { return false; }
    virtual bool WasWithinEngagementRadius() const { return false; }
};

// How a navigator placed at a car picks its lane.
enum eLaneSelection {
    SELECT_CENTER_LANE = 0,
    SELECT_CURRENT_LANE = 1,
    SELECT_VALID_LANE = 2,
};

// A car's store of untyped pointers by a 32-bit name hash; it owns nothing.
class IDataRepository {
public:
    virtual ~IDataRepository() {}
    // The slot of a hash, made on first use.
    virtual unsigned int GetDataIndex(unsigned int hash) = 0;
    virtual void *GetData(unsigned int index) = 0;
    virtual void SetData(unsigned int hash, void *data) = 0;
};

// The driver of a computer-driven car (answered by the AI behaviours). A
// driver without the part an operation needs answers 0, false or nothing.
class IVehicleAI : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IVehicleAI)
    typedef driveline::math::vector_2<float> vec2;

    explicit IVehicleAI(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IVehicleAI() override {}

    virtual ISimable *GetSimable() const { return nullptr; }
    virtual IVehicle *GetVehicle() const { return nullptr; }
    virtual const void *GetSplinePath() { return nullptr; }
    // Forces the gear direction for `time` seconds.
    virtual void SetReverseOverride(float) {}
    virtual bool GetReverseOverride() const { return false; }
    // Bits of the driving wanted this tick: 1 steering, 2 gas and brake, 4 reverse.
    static constexpr unsigned int DF_ALL = 7;
    virtual unsigned int GetDriveFlags() const { return 0; }
    virtual void ClearDriveFlags() {}
    virtual void DoReverse() {}
    virtual void DoSteering() {}
    virtual void DoGasBrake() {}
    virtual void DoDriving(unsigned int) {}
    virtual const UMath::Vector3 &GetDriveDirection() const { return UMath::Vector3::kZero; }
    virtual void SetDriveDirection(const UMath::Vector3 &) {}
    virtual const UMath::Vector3 &GetVectorToPath() const { return UMath::Vector3::kZero; }
    virtual void SetVectorToPath(const UMath::Vector3 &) {}
    virtual float GetDriveSpeed() const { return 0.0f; }
    virtual void SetDriveSpeed(float) {}
    virtual float GetMaxThrottle() const { return 0.0f; }
    virtual void SetMaxThrottle(float) {}
    virtual const UMath::Vector3 &GetDriveTarget() const { return UMath::Vector3::kZero; }
    virtual void SetDriveTarget(const UMath::Vector3 &) {}
    // Signed sideways place across the road: -1 and +1 at its edges.
    virtual float GetRoadOffset() const { return 0.0f; }
    // Signed radius of the road ahead, metres: 0 on a straight.
    virtual float GetRoadCurvature() const { return 0.0f; }
    virtual float GetCornerAngle() const { return 0.0f; }
    virtual float GetLookAhead() const { return 0.0f; }
    virtual void SetDriverStyle(DriverStyle style) = 0;
    // The drive-to road navigator; null without one.
    virtual WRoadNav *GetDriveToNav() { return nullptr; }
    virtual bool GetDrivableToDriveToNav() { return false; }
    virtual void Reset() {}
    virtual void ResetDriveToNav(eLaneSelection) {}
    virtual bool ResetVehicleToRoadNav(WRoadNav *) { return false; }
    virtual bool ResetVehicleToRoadNav(short, char, float) { return false; }
    virtual bool ResetVehicleToRoadPos(const UMath::Vector3 &, const UMath::Vector3 &) { return false; }
    virtual float GetPathDistanceRemaining() { return 0.0f; }
    virtual AITarget *GetTarget() const { return nullptr; }
    virtual bool GetDrivableToTargetPos() const { return false; }
    virtual bool GetDrivableToPursuitTargetPos() const { return false; }
    virtual AITarget *GetPursuitTarget() const { return nullptr; }
    virtual const std::vector<AIAvoidable *> *GetAvoidableList() const { return nullptr; }
    virtual void SetAvoidableRadius(float) {}
    virtual float GetTopSpeed() const { return 0.0f; }
    virtual float GetAcceleration(float) const { return 0.0f; }
    virtual bool GetWorldAvoidanceInfo(float, UMath::Vector3 &, UMath::Vector3 &) const { return false; }
    virtual bool HasWorldCollision(const UMath::Vector3 &) const { return false; }
    virtual float GetLastSpawnTime() const { return 0.0f; }
    virtual void SetSpawned() {}
    virtual void UnSpawn() {}
    virtual bool CanRespawn(bool) { return false; }
    // The car's aivehicle attributes; null without them.
    virtual const Attrib::Gen::aivehicle *GetAttributes() const { return nullptr; }
    virtual bool EnableSimplePhysics() { return false; }
    virtual bool IsSimplePhysicsActive() const { return false; }
    virtual bool DisableSimplePhysics(bool) { return false; }
    virtual UMath::Vector3 *GetPursuitOffset() { return nullptr; }
    virtual float GetStunTime() const { return 0.0f; }
    virtual void SetStunTime(float) {}
    virtual bool IsCurrentGoal(const UCrc32 &) const { return false; }
    // The key of the driver's current goal; the null key without one.
    virtual UCrc32 GetGoalName() const { return UCrc32::kNull; }
    virtual void SetGoal(const UCrc32 &) {}
    virtual bool IsGoalAccomplished() const { return false; }
    virtual void ResetVehicleCollisionReactions() {}
    virtual bool IsCurrentAction(const UCrc32 &) const { return false; }
    virtual UCrc32 GetActionName() const { return UCrc32::kNull; }
    virtual float GetSkill() const { return 0.0f; }
    virtual float GetBaseSkill() const { return 0.0f; }
    // 0 to 1: how readily the driver takes a revealed shortcut.
    virtual float GetShortcutSkill() const { return 0.0f; }
    // Percent, 0 to 100.
    virtual float GetPercentRaceComplete() const { return 0.0f; }
    virtual bool IsCrashed() const { return false; }
    virtual void SetCrashed(bool) {}
    virtual bool IsOnHighway() const { return false; }
    virtual WRoadNavInfluence *GetNavInfluence() { return nullptr; }
    virtual bool IsCopVehicle() const { return false; }
    virtual void UpdateNavPos(float, const UMath::Vector3 &, float) {}
    virtual bool CheckOffPath(bool) { return false; }
    // The drive gates; null without any.
    virtual const driveline::gate_vector<78> *GetGateVector() const { return nullptr; }
    virtual const UMath::Vector3 &GetLineStartPoint() const { return UMath::Vector3::kZero; }
    virtual void CopyLineToGates(float, int, int, bool, bool) {}
    virtual void CleanUpGateVector() {}
    virtual void DetectPossibleCollisions(float, float) {}
    virtual void ClearCollisions() {}
    virtual void HandleCollisions(float) {}
    virtual const AI::CollisionVector *GetCollisionInfos() const { return nullptr; }
    virtual void EnableObstacleAvoidance() {}
    virtual void DisableObstacleAvoidance() {}
    virtual float GetSpeedLevel() const { return 0.0f; }
    virtual void SetSpeedLevel(float) {}
    virtual void SetBrakeAggression(float) {}
    virtual void SetMinBrakeAggression(float) {}
    virtual float GetBrakeAggression() const { return 0.0f; }
    virtual void SetCornerAggression(float) {}
    virtual void SetMinCornerAggression(float) {}
    virtual float GetCornerAggression() const { return 0.0f; }
    virtual void SetPassingAggression(float) {}
    virtual float GetPassingAggression() const { return 0.0f; }
    virtual void SetObstacleAvoidanceSafetyMargin(float) {}
    virtual float GetObstacleAvoidanceSafetyMargin() const { return 0.0f; }
    virtual void SetTargetLineOffset(float) {}
    virtual float GetTargetLineOffset() const { return 0.0f; }
    // Drift help of a human's car, each tick in drift style.
    virtual void DriftHelp(const Attrib::Gen::vehicle &, bool, float, float) {}
    virtual IDataRepository *GetDataRepository() { return nullptr; }
    virtual AIStrategy *GetStrategy() const { return nullptr; }
    virtual void DoStrategy(float) {}
    virtual void SmoothCutGates() {}
    virtual AIMistakeContainer *GetMistakeContainer() const { return nullptr; }
    virtual void DoMistakes(float) {}
    virtual void SetDynamicGateCount(int) {}
    virtual bool GetDriftLine(unsigned int, float, float, UMath::Vector3 &, UMath::Vector3 &) {
        return false;
    }
    virtual bool GetDriftLinePoint(unsigned int, float, float, UMath::Vector3 &) { return false; }
    virtual GRace::AI_AggressionLevel GetAggressionLevel() const { return GRace::kAggression_Intermediate; }
    virtual GRace::AI_MistakeLevel GetMistakeLevel() const { return GRace::kMistake_Intermediate; }
    virtual int GetTurnIndicatorLevel() const { return 0; }
    virtual void SetReadyToStart(bool) {}
    virtual void SetCanStart(bool) {}
    virtual bool ReadyToStart() const { return false; }
    virtual bool CanStart() const { return false; }
    virtual void SetThrottleModifier(float) {}
    virtual float GetThrottleModifier() const { return 0.0f; }
    virtual bool LookAheadForCurve(int, vec2 &, float &, int &, int &, int) { return false; }
    virtual float GetCornerSpeed() { return 0.0f; }
    virtual float GetCornerSpeed(float) { return 0.0f; }
    virtual float GetDriftCornerSpeed() { return 0.0f; }
    virtual float GetDriftCornerSpeed(float) { return 0.0f; }
    virtual void SetForceBrakeLightsOn(bool) {}
    virtual bool GetForceBrakeLightsOn() const = 0;
};

// The driver of a human's car.
class IHumanAI : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IHumanAI)

    explicit IHumanAI(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // The human steers unless the computer has taken over.
    virtual bool IsPlayerSteering() const { return !GetAiControl(); }
    // The computer drives the car for the human.
    virtual bool GetAiControl() const = 0;
    virtual void SetAiControl(bool) {}
    // A place in the world the player's moment is about (radius 0: none).
    virtual void SetWorldMoment(const UMath::Vector3 &, float) {}
    virtual const UMath::Vector3 &GetWorldMomentPosition() const { return UMath::Vector3::kZero; }
    virtual float GetWorldMomentRadius() const { return 0.0f; }
    virtual void ClearWorldMoment() {}
    // The car points against the race.
    virtual bool IsFacingWrongWay() const { return false; }
    // Puts the car back on the road, the camera with it.
    virtual void ResetVehicle() {}
    // Plans the car's speed along the loaded best racing line.
    virtual void CalculateBestLineSpeeds() {}
    // One planned speed per best-line point; empty until planned.
    virtual const std::vector<float> &GetBestLineSpeeds() const {
        static const std::vector<float> none;
        return none;
    }
};

// The driver of a car the police may chase.
class IPerpetrator : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IPerpetrator)

    explicit IPerpetrator(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IPerpetrator() override {}

    virtual float GetHeat() const { return 0.0f; }
    // The pursuit heat of the driver.
    virtual void SetHeat(float heat) = 0;
    virtual bool GetHeatChangedInCareer() const { return false; }
    virtual void AddCostToState(int) {}
    virtual int GetCostToState() const { return 0; }
    virtual void SetCostToState(int) {}
    virtual bool IsRacing() const { return false; }
    virtual bool IsBeingPursued() const { return false; }
    virtual bool IsHiddenFromCars() const { return false; }
    virtual bool IsHiddenFromHelicopters() const { return false; }
    // fraction 0 to 1 of how hidden the car is; false when not at all.
    virtual bool IsPartiallyHidden(float &fraction) const {
        fraction = 0.0f;
        return false;
    }
    virtual void AddToPendingRepPointsFromCopDestruction(int) {}
    virtual void AddToPendingRepPointsNormal(int) {}
    virtual int GetPendingRepPointsNormal() const { return 0; }
    virtual int GetPendingRepPointsFromCopDestruction() const { return 0; }
    virtual void ClearPendingRepPoints() {}
    virtual void SetRacerInfo(GRacerInfo *) {}
    virtual GRacerInfo *GetRacerInfo() const { return nullptr; }
    virtual float GetLastTrafficHitTime() const { return 0.0f; }
    virtual void Set911CallTime(float) {}
    virtual float Get911CallTime() const { return 0.0f; }
};

// The catch-up help a computer driver gets.
class ICheater : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ICheater)

    explicit ICheater(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~ICheater() override {}

    // 0 (none) to 1.
    virtual float GetCatchupCheat() const = 0;
    virtual void SetCatchupCheatOverride(float) {}
};

class ITrafficAI : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ITrafficAI)

    explicit ITrafficAI(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~ITrafficAI() override {}

    // Puts the car on the road driving at that speed, metres per second.
    virtual void StartDriving(float speed) = 0;
};

// Where and how the race puts a racer before its start.
struct RacePreparationInfo {
    UMath::Vector3 Position;
    float Speed; // metres per second
    UMath::Vector3 Direction;
    float HeatLevel;
    unsigned int Flags;
};

// The race's hold on a racing car: placed, started, let go.
class IRacer : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IRacer)

    explicit IRacer(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IRacer() override {}

    virtual void PrepareForRace(const RacePreparationInfo &info) = 0;
    virtual void StartRace(DriverStyle style) = 0;
    virtual void QuitRace() = 0;
    // Whether the driver left the line before the start.
    virtual bool GaveHeadStart() const { return false; }
};

// Steering and pedal values a ghost blends its own driving towards.
class IAIVehicleGhost : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IAIVehicleGhost)

    explicit IAIVehicleGhost(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IAIVehicleGhost() override {}

    virtual void SetRemoteControlSteering(float steering) = 0;
    virtual void SetRemoteControlThrottling(float gas) = 0;
    virtual void SetRemoteControlBraking(float brake) = 0;
    virtual void SetRemoteControlHandBrake(float handBrake) = 0;
};

namespace AI {

class IAvoidable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IAvoidable)

    explicit IAvoidable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // Whether AI drivers are to avoid the object.
    virtual void MakeAIAvoidable(bool avoidable) = 0;
    virtual bool IsAIAvoidable() const = 0;
};

} // namespace AI

// The parameter block of the AI behaviours: nothing beyond its type.
struct AIParams : Sim::Param {
    AIParams() : Sim::Param(TypeName(), this) {}
    static UCrc32 TypeName() {
        static const UCrc32 key(stringhash32("AIParams"));
        return key;
    }
};
