/*
 * Takes an AI racer through its race: preparing places the car and leaves it without a goal,
 * starting picks the goal and sets up navigation, and quitting returns it to plain racing. Between
 * those calls, each update chooses simple or full physics and then runs the goal. The deadline for
 * leaving simple physics links the two, as StartRace clears it and Update moves it on.
 */
#include "AI/common/AIVehicleRacecar.hpp"

#include "AI/common/AIGoal.hpp"
#include "AI/common/AITarget.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/FastMem.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/Sim.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"

namespace {

UCrc32 GoalKey(const char *name) {
    return UCrc32(stringhash32(name));
}

} // namespace

AIVehicleRacecar::AIVehicleRacecar(const BehaviorParams &bp)
    : AIPerpVehicle(bp), IRacer(bp.fowner), mSimTimeToNextConsiderSimplePhysics(0.0f),
      mDisableSimplePhysicsSimTime(0.0f) {
    SetGoal(GoalKey("AIGoalRacer"));
}

AIVehicleRacecar::~AIVehicleRacecar() {}

FASTMEM_CLASS_OPERATORS(AIVehicleRacecar)

Behavior *AIVehicleRacecar::Construct(const BehaviorParams &bp) {
    return new AIVehicleRacecar(bp);
}

// The goal is cleared and not replaced, so none runs until StartRace or QuitRace sets one. Full
// physics comes back before the car is placed.
void AIVehicleRacecar::PrepareForRace(const RacePreparationInfo &info) {
    ClearGoal();
    ComputeSkill();
    DisableSimplePhysics(false);
    ISimable *owner = GetIOwner();
    if (IVehicle *vehicle = GetVehicle()) {
        vehicle->Activate();
        vehicle->SetVehicleOnGround(info.Position, info.Direction, true);
    }
    ClearReverseOverride();
    if (IVehicle *vehicle = GetVehicle()) {
        // The speed is set after the car is placed. Passing the vehicle its own force-stop value
        // releases whatever holds it has.
        vehicle->SetSpeed(info.Speed);
        vehicle->ForceStopOff(vehicle->GetForceStop());
    }
    // Heat never starts below 1: 0.5 becomes 1, and 3 stays 3.
    SetHeat(info.HeatLevel > 1.0f ? info.HeatLevel : 1.0f);
    if (IEngine *engine = owner->QueryInterface<IEngine>())
        engine->ChargeNOS();
    if (IPlayer *player = owner->GetPlayer())
        player->ResetGameBreaker(true);
}

void AIVehicleRacecar::StartRace(DriverStyle style) {
    ClearGoal();
    SetStunTime(0.0f);
    mSimTimeToNextConsiderSimplePhysics = 0.0f;
    mDisableSimplePhysicsSimTime = 0.0f;
    if (IVehicle *vehicle = GetVehicle())
        vehicle->SetDriverStyle(style);
    // Only the drift style gets the stop-short goal; other styles race.
    SetGoal(GoalKey(style == STYLE_DRIFT ? "AIGoalStopShort" : "AIGoalRacer"));
    ISimable *owner = GetIOwner();
    if (IInputPlayer *input = owner->QueryInterface<IInputPlayer>())
        input->BlockInput(false);
    if (IRBVehicle *rb = owner->QueryInterface<IRBVehicle>())
        rb->SetInvulnerability(INVULNERABLE_NONE, 0.0f);
    WRoadNav *nav = GetDriveToNav();
    if (!nav)
        return;
    nav->SetLaneType(WRoadNav::kLaneRacing);
    if (WRoadNetwork::IsRaceFilterValid())
        nav->SetRaceFilter(true);
    // The old path is dropped and the type set to direction before the reset, so the navigation
    // restarts from a plain state. Without a valid target it goes on following the road's
    // direction.
    nav->CancelPathFinding();
    nav->SetNavType(WRoadNav::kTypeDirection);
    ResetDriveToNav(SELECT_VALID_LANE);
    if (!nav->IsValid())
        return;
    if (AITarget *target = GetTarget(); target && target->IsValid())
        nav->FindPath(&target->GetPosition(), &target->GetDirection(), nullptr);
    // This +Z direction is used only when the car has no rigid body.
    UMath::Vector3 forward(0.0f, 0.0f, 1.0f);
    if (const IRigidBody *body = owner->GetRigidBody())
        body->GetForwardVector(forward);
    nav->IncNavPosition(60.0f, forward, 0.0f, false);
    nav->UpdateOccludedPosition(false, false);
}

// Mirrors StartRace, but clears the target and always turns the race filter off, where StartRace
// only ever turns it on.
void AIVehicleRacecar::QuitRace() {
    ISimable *owner = GetIOwner();
    if (IVehicle *vehicle = GetVehicle())
        vehicle->SetDriverStyle(STYLE_RACING);
    SetGoal(GoalKey("AIGoalRacer"));
    if (IInputPlayer *input = owner->QueryInterface<IInputPlayer>())
        input->BlockInput(false);
    if (AITarget *target = GetTarget())
        target->Clear();
    if (IRBVehicle *rb = owner->QueryInterface<IRBVehicle>())
        rb->SetInvulnerability(INVULNERABLE_NONE, 0.0f);
    if (WRoadNav *nav = GetDriveToNav()) {
        nav->SetNavType(WRoadNav::kTypeDirection);
        nav->SetLaneType(WRoadNav::kLaneRacing);
        nav->SetRaceFilter(false);
        nav->CancelPathFinding();
        ResetDriveToNav(SELECT_VALID_LANE);
    }
}

// Simple physics is for AI cars off the world. Cars animating or staging, players, and racers
// marked as not finishing keep full physics; without a race status or racer entry that last test
// is skipped.
bool AIVehicleRacecar::ShouldDoSimplePhysics() const {
    const IVehicle *vehicle = GetVehicle();
    if (!vehicle || vehicle->IsAnimating() || vehicle->IsStaging())
        return false;
    const ISimable *owner = GetIOwner();
    if (owner->IsPlayer())
        return false;
    if (GRaceStatus *status = GRaceStatus::fObj)
        if (const GRacerInfo *racer = status->GetRacerInfo(owner))
            if (racer->IsFinishReason(GRacerInfo::kReason_DidNotFinish))
                return false;
    return vehicle->IsOffWorld();
}

void AIVehicleRacecar::Update(float dT) {
    const float now = Sim::GetTime();
    if (ShouldDoSimplePhysics()) {
        // Each update off the world moves the deadline on by a second. If the last is at time 10,
        // full physics returns from 11, so a car at the border does not switch back and forth.
        mDisableSimplePhysicsSimTime = now + 1.0f;
        if (!IsSimplePhysicsActive())
            EnableSimplePhysics();
    } else if (IsSimplePhysicsActive() && now >= mDisableSimplePhysicsSimTime) {
        DisableSimplePhysics(false);
    }
    // The physics mode is settled before the base update, and the goal runs last, on the state
    // both leave.
    AIPerpVehicle::Update(dT);
    mLastSpawnTime += dT;
    UpdateReverseOverride(dT);
    if (AIGoal *goal = GetGoal())
        goal->Update(dT);
}
