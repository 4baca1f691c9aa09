/*
 * Drives cars along the road network, cruising in traffic or chasing a target, and sets up the
 * goals that offer these actions. While there is a road to follow, Update pushes the car's
 * navigator ahead with KeepAhead, then takes a wished speed and lowers it: PlanSpeed for the bends
 * and, in traffic, GapSpeed for cars in the way. Point and speed go to the vehicle AI, and
 * DoDriving comes last so that it acts on this update's values. The navigator keeps its place
 * between updates, so BeginAction sets its type, lane and race filter just once.
 */
#include "AI/actions/AIActionRoad.hpp"

#include <algorithm>
#include <cmath>

#include "AI/common/AITarget.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/Behavior.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"

namespace {

float FlatLength(float x, float z) {
    return std::sqrt(x * x + z * z);
}

// The heading of a direction on the ground, radians.
float Heading(const UMath::Vector3 &d) {
    return std::atan2(d.x, d.z);
}

// The size of the turn between two headings, without its side, taken the short way round. Headings
// jump at plus and minus pi, so the difference is wrapped first: from 3.0 to -3.0 it is -6.0, and
// adding 2 pi gives about 0.28 rad instead of nearly a full turn.
float TurnBetween(float a, float b) {
    constexpr float kPi = 3.14159265f;
    float d = b - a;
    while (d > kPi)
        d -= 2.0f * kPi;
    while (d < -kPi)
        d += 2.0f * kPi;
    return std::fabs(d);
}

} // namespace

float AIRoad::PlanSpeed(const WRoadNav &like, const UMath::Vector3 &from, const UMath::Vector3 &dir,
                        float limit) {
    // The road from the car on, with the navigator's kind of lanes and routes.
    WRoadNav probe;
    // The plan runs on a separate navigator so that looking ahead leaves the car's own where it
    // is. One with no type set is probed as kTypeDirection.
    probe.SetNavType(like.GetNavType() == WRoadNav::kTypeNone ? WRoadNav::kTypeDirection : like.GetNavType());
    probe.SetPathType(like.GetPathType());
    probe.SetLaneType(like.GetLaneType());
    probe.SetRaceFilter(like.GetRaceFilter());
    probe.SetTrafficFilter(like.GetTrafficFilter());
    probe.InitAtPoint(from, dir, false, 1.0f);
    if (!probe.IsValid())
        return limit;
    // The road's heading from one point of the plan to the next: the turn
    // between two such chords over their length is the bend's curvature at
    // the point between them.
    float plan = limit;
    UMath::Vector3 at = probe.GetPosition();
    float dist = 0.0f;
    float heading = 0.0f;
    bool first = true;
    for (int i = 0; i < kPlanSteps; ++i) {
        probe.IncNavPosition(kPlanStep, probe.GetForwardVector(), 0.0f, false);
        if (!probe.IsValid() || probe.HitDeadEnd())
            break;
        const UMath::Vector3 next = probe.GetPosition();
        const float step = FlatLength(next.x - at.x, next.z - at.z);
        // Points this close together give no reliable heading, and dividing by so short a step
        // would turn a slight change into a sharp bend.
        if (step < 0.5f)
            break;
        const float h = Heading(UMath::Vector3(next.x - at.x, 0.0f, next.z - at.z));
        // A bend needs two chords, so the first one only supplies a heading. At this point dist
        // still reaches just to `at`, the point between the two chords, because it grows only
        // after the test.
        if (!first) {
            const float curvature = TurnBetween(heading, h) / step;
            // The bend's speed, and how fast the car may come at it from here.
            if (curvature > 1e-4f) {
                // Sideways acceleration is speed squared times curvature, which gives the bend's
                // speed; braking over dist then adds 2 * kBraking * dist to its square. A turn of
                // 0.2 rad over 10 m is a curvature of 0.02 and allows about 18 m/s; with that bend
                // 30 m away, the car may do sqrt(325 + 300) = 25 m/s here.
                const float bend = std::sqrt(kCorneringGrip / curvature);
                plan = std::min(plan, std::sqrt(bend * bend + 2.0f * kBraking * dist));
            }
        }
        first = false;
        dist += step;
        heading = h;
        at = next;
    }
    return plan;
}

void AIRoad::KeepAhead(WRoadNav &nav, const UMath::Vector3 &position, float lead,
                       const UMath::Vector3 *toward) {
    if (!nav.IsValid())
        return;
    const UMath::Vector3 &p = nav.GetPosition();
    const UMath::Vector3 f = nav.GetForwardVector();
    const float dx = p.x - position.x, dz = p.z - position.z;
    // A navigator the car has passed counts as at the car.
    const float along = dx * f.x + dz * f.z;
    const float dist = along > 0.0f ? FlatLength(dx, dz) : 0.0f;
    // Moves the navigator forward only; one already farther off than `lead` stays put. With a lead
    // of 22 m and the navigator 15 m ahead, it advances 7 m.
    if (dist < lead)
        nav.IncNavPosition(lead - dist, toward ? *toward : f, 0.0f, false);
}

float AIRoad::GapSpeed(const IVehicle *self, const UMath::Vector3 &forward, float limit, float reach,
                       float halfWidth, float stopGap) {
    if (!self)
        return limit;
    const UMath::Vector3 &p = self->GetPosition();
    const float flen = FlatLength(forward.x, forward.z);
    // Written as a negated test so that a NaN length is turned away along with zero, before the
    // division below.
    if (!(flen > 0.0f))
        return limit;
    const float fx = forward.x / flen, fz = forward.z / flen;
    float speed = limit;
    for (IVehicle *other : IVehicle::GetList(VEHICLE_ALL)) {
        if (other == self || !other->IsActive())
            continue;
        const UMath::Vector3 &o = other->GetPosition();
        const float dx = o.x - p.x, dz = o.z - p.z;
        const float along = dx * fx + dz * fz;
        // The cross product with the unit direction gives the sideways distance from the path;
        // which side it is on does not matter.
        const float across = std::fabs(dx * fz - dz * fx);
        if (along <= 0.0f || along > reach || across > halfWidth)
            continue;
        const float gap = along - stopGap;
        const float theirs = std::max(other->GetSpeed(), 0.0f);
        // Two seconds behind at its speed; closer, slower, to a stop at the gap.
        const float keep =
            gap <= 0.0f ? 0.0f : std::min(theirs + gap * 0.5f, std::sqrt(2.0f * kBraking * gap));
        // The lowest allowance of all cars in the strip counts, which need not come from the
        // nearest one. With stopGap 7, a car 27 m ahead doing 10 m/s leaves a gap of 20 m: the
        // smaller of 10 + 10 and sqrt(200) allows about 14 m/s.
        speed = std::min(speed, keep);
    }
    return speed;
}

// Traffic.

AIActionTraffic::AIActionTraffic(AIActionParams *params) : AIAction(params, 0.0f), mCruiseSpeed(-1.0f) {}

void AIActionTraffic::BeginAction(float) {
    if (!mAI)
        return;
    if (WRoadNav *nav = mAI->GetDriveToNav()) {
        nav->SetNavType(WRoadNav::kTypeDirection);
        nav->SetLaneType(WRoadNav::kLaneTraffic);
        // In a race, on along its route.
        nav->SetRaceFilter(WRoadNetwork::IsRaceFilterValid());
        nav->CancelPathFinding();
    }
}

void AIActionTraffic::Update(float) {
    if (!mAI || !mVehicle)
        return;
    // Taken before the first SetDriveSpeed below. Each update overwrites the driver's speed, so
    // reading it again later would make a slowdown for a bend or a queue the new cruising speed.
    if (mCruiseSpeed < 0.0f)
        mCruiseSpeed = std::max(mAI->GetDriveSpeed(), 0.0f);
    WRoadNav *nav = mAI->GetDriveToNav();
    if (!nav)
        return;
    if (!nav->IsValid())
        mAI->ResetDriveToNav(SELECT_VALID_LANE);
    // Tested again because the reset may leave the navigator invalid. The car is then told to
    // stop, and DoDriving still runs to act on that.
    if (!nav->IsValid()) {
        mAI->SetDriveSpeed(0.0f);
        mAI->DoDriving(IVehicleAI::DF_ALL);
        return;
    }
    const UMath::Vector3 &p = mVehicle->GetPosition();
    const float v = std::max(mVehicle->GetSpeed(), 0.0f);
    // The lead grows with speed, 22 m at 20 m/s, so a faster car steers at a point farther away.
    const float lead = 10.0f + 0.6f * v;
    AIRoad::KeepAhead(*nav, p, lead);
    const UMath::Vector3 &n = nav->GetPosition();
    float speed = AIRoad::PlanSpeed(*nav, p, nav->GetForwardVector(), mCruiseSpeed);
    UMath::Vector3 heading(0.0f, 0.0f, 1.0f);
    mVehicle->ComputeHeading(&heading);
    speed = AIRoad::GapSpeed(mVehicle, heading, speed, 40.0f, 2.5f, 7.0f);
    mAI->SetDriveTarget(n);
    mAI->SetDriveSpeed(speed);
    mAI->DoDriving(IVehicleAI::DF_ALL);
}

// Pursuit.

AIActionPursuit::AIActionPursuit(AIActionParams *params)
    : AIAction(params, 0.0f), mPursuitAI(mAI ? mAI->QueryInterface<IPursuitAI>() : nullptr) {}

void AIActionPursuit::OnBehaviorChange(const UCrc32 &mechanic) {
    // Other mechanics leave the cached pointer alone; a change of the AI one calls for a fresh
    // lookup, which may give null.
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_AI.mHash32)
        mPursuitAI = mAI ? mAI->QueryInterface<IPursuitAI>() : nullptr;
}

void AIActionPursuit::BeginAction(float) {
    if (!mAI)
        return;
    if (WRoadNav *nav = mAI->GetDriveToNav()) {
        nav->SetNavType(WRoadNav::kTypeDirection);
        nav->SetLaneType(WRoadNav::kLaneRacing);
        // In a race, after its racers along its route.
        nav->SetRaceFilter(WRoadNetwork::IsRaceFilterValid());
        nav->CancelPathFinding();
    }
}

void AIActionPursuit::Update(float) {
    if (!mAI || !mVehicle)
        return;
    WRoadNav *nav = mAI->GetDriveToNav();
    AITarget *target = mAI->GetTarget();
    const bool chasing = mPursuitAI && mPursuitAI->GetInPursuit() && target && target->IsValid();
    const UMath::Vector3 &p = mVehicle->GetPosition();
    // This branch must return: the code below uses target and nav without testing them for null.
    if (!chasing || !nav) {
        mAI->SetDriveTarget(nav && nav->IsValid() ? nav->GetPosition() : p);
        mAI->SetDriveSpeed(0.0f);
        mAI->DoDriving(IVehicleAI::DF_ALL);
        return;
    }
    if (!nav->IsValid())
        mAI->ResetDriveToNav(SELECT_VALID_LANE);
    const UMath::Vector3 &t = target->GetPosition();
    float theirs = 0.0f;
    UMath::Vector3 lead = t;
    if (ISimable *s = target->GetSimable())
        if (const IRigidBody *body = s->GetRigidBody()) {
            const UMath::Vector3 &w = body->GetLinearVelocity();
            theirs = FlatLength(w.x, w.z);
            // Aims where the target will be in half a second, 15 m ahead of it at 30 m/s. Without
            // a rigid body the aim stays on its position and its speed counts as 0.
            lead = UMath::Vector3(t.x + 0.5f * w.x, t.y, t.z + 0.5f * w.z);
        }
    const float v = std::max(mVehicle->GetSpeed(), 0.0f);
    const float dist = FlatLength(t.x - p.x, t.z - p.z);
    float speed = std::min(theirs + kCatchUp, kTopSpeed);
    if (nav->IsValid()) {
        // At a fork, the way towards the target.
        const float len = std::max(dist, 0.001f);
        // The floor under len keeps this division defined when both cars are at the same spot; the
        // direction is then zero.
        const UMath::Vector3 toward((t.x - p.x) / len, 0.0f, (t.z - p.z) / len);
        AIRoad::KeepAhead(*nav, p, 12.0f + 0.6f * v, &toward);
        speed = AIRoad::PlanSpeed(*nav, p, nav->GetForwardVector(), speed);
    }
    // Close and in sight: at the target itself, as fast as it goes and a little more.
    if (dist < kReach && mAI->GetDrivableToTargetPos()) {
        mAI->SetDriveTarget(lead);
        // This can only lower the speed, so the limit for the bends still holds. Behind a target
        // at 20 m/s it allows 24 m/s, not the 32 m/s of the chase.
        speed = std::min(speed, theirs + 4.0f);
    } else {
        mAI->SetDriveTarget(nav->IsValid() ? nav->GetPosition() : lead);
    }
    mAI->SetDriveSpeed(speed);
    mAI->DoDriving(IVehicleAI::DF_ALL);
}

AIGoalTraffic::AIGoalTraffic(ISimable *owner) : AIGoal(owner) {
    AddAction("AIActionTraffic");
    ChooseAction(0.0f);
}

AIGoal *AIGoalTraffic::Construct(ISimable *owner) {
    return new AIGoalTraffic(owner);
}

AIGoalPursuit::AIGoalPursuit(ISimable *owner) : AIGoal(owner) {
    AddAction("AIActionPursuit");
    AddAction("AIActionGetUnstuck");
    // Comes after both AddAction calls so that the choice has the actions to pick from.
    ChooseAction(0.0f);
}

AIGoal *AIGoalPursuit::Construct(ISimable *owner) {
    return new AIGoalPursuit(owner);
}
