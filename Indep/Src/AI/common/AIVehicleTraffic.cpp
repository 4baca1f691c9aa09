/*
 * Creates traffic cars whose think tasks are spread over time, and sets a car in motion when
 * StartDriving is called. A new car sits on AIGoalNone; StartDriving swaps in AIGoalTraffic,
 * resets damage and input, sets speed and a target, and only then issues the first driving
 * command. After that, Update passes each time step to whichever goal is current.
 */
#include "AI/common/AIVehicleTraffic.hpp"

#include "AI/common/AIGoal.hpp"
#include "AI/common/AITarget.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/FastMem.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Nokra/bStringHash.hpp"

float AIVehicleTraffic::mStagger = 0.0f;

// Hands out the phase before advancing it, so successive cars get 0, 0.1, 0.2 and so on. The
// counter is shared by all traffic cars and drops to 0 once it reaches 1, which keeps each phase
// below 1.
float AIVehicleTraffic::NextStagger() {
    const float s = mStagger;
    mStagger += 0.1f;
    if (mStagger >= 1.0f)
        mStagger = 0.0f;
    return s;
}

AIVehicleTraffic::AIVehicleTraffic(const BehaviorParams &bp)
    : AIVehicle(bp, 0.1f, NextStagger(), Sim::TASK_FRAME_VARIABLE), ITrafficAI(bp.fowner) {
    SetGoal(UCrc32(stringhash32("AIGoalNone")));
    SetDriverStyle(STYLE_TRAFFIC);
}

AIVehicleTraffic::~AIVehicleTraffic() {}

FASTMEM_CLASS_OPERATORS(AIVehicleTraffic)

Behavior *AIVehicleTraffic::Construct(const BehaviorParams &bp) {
    return new AIVehicleTraffic(bp);
}

void AIVehicleTraffic::Update(float dT) {
    AIVehicle::Update(dT);
    mLastSpawnTime += dT;
    if (AIGoal *goal = GetGoal())
        goal->Update(dT);
}

void AIVehicleTraffic::StartDriving(float speed) {
    ClearGoal();
    SetGoal(UCrc32(stringhash32("AIGoalTraffic")));
    ISimable *owner = GetIOwner();
    if (IDamageReset *damage = owner->QueryInterface<IDamageReset>())
        damage->ResetDamage();
    ClearInput();
    if (IRBVehicle *rb = owner->QueryInterface<IRBVehicle>()) {
        rb->SetInvulnerability(INVULNERABLE_NONE, 0.0f);
        rb->EnableObjectCollisions(true);
    }
    IVehicle *vehicle = GetVehicle();
    if (vehicle)
        vehicle->SetSpeed(speed);
    SetDriveSpeed(speed);
    // A valid target wins over a valid nav; the last branch needs neither.
    const AITarget *target = GetTarget();
    const WRoadNav *nav = GetDriveToNav();
    if (target && target->IsValid()) {
        SetDriveTarget(target->GetPosition());
    } else if (nav && nav->IsValid()) {
        SetDriveTarget(nav->GetPosition());
    } else {
        UMath::Vector3 heading(0.0f, 0.0f, 1.0f);
        if (vehicle)
            vehicle->ComputeHeading(&heading);
        const IRigidBody *body = owner->GetRigidBody();
        // With no vehicle the body's position is used, then the origin. A car at (5, 0, 5) heading
        // (0, 0, 1) gets the target (5, 0, 15).
        const UMath::Vector3 at =
            vehicle ? vehicle->GetPosition() : (body ? body->GetPosition() : UMath::Vector3::kZero);
        SetDriveTarget(
            UMath::Vector3(at.x + 10.0f * heading.x, at.y + 10.0f * heading.y, at.z + 10.0f * heading.z));
    }
    DoDriving(kDriveSteering | kDriveGasBrake);
}
