// The grip racer's tactics beside plain racing: drafting behind a car
// ahead, blocking one behind, passing one on the outside of a corner.

#include <cmath>

#include "AI/common/AIPlane.hpp"
#include "AI/common/AIRegistration.hpp"
#include "AI/common/AIVehicle.hpp"
#include "AI/common/tactics/AIStrategy.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/AttribSys/aggression.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bMath.hpp"
#include "Sim/common/Sim.hpp"

namespace {

using namespace AIPlane;

// The centre distance at which two cars in line would touch. Half lengths of 2.4 and 2.3 give 4.7:
// a current_distance above 4.7 means clear ahead, one below -4.7 clear behind.
float HalfLengths(const AI::CollisionInfo &c) {
    return c.my_info.dimension.y + c.his_info.dimension.y;
}

const IVehicle *VehicleOf(const IVehicleAI *ai) {
    return ai ? ai->GetVehicle() : nullptr;
}

// A missing vehicle counts as standing still here, and as standing at the origin in PositionOf.
float SpeedOf(const IVehicleAI *ai) {
    const IVehicle *v = VehicleOf(ai);
    return v ? v->GetSpeed() : 0.0f;
}

vec2 PositionOf(const IVehicleAI *ai) {
    const IVehicle *v = VehicleOf(ai);
    return v ? Flat(v->GetPosition()) : vec2();
}

// Without a body the result is the zero vector. Its dot product with anything is 0, so the heading
// tests of the draft fail instead of passing by accident.
vec2 ForwardOf(const IVehicleAI *ai) {
    const ISimable *s = ai ? ai->GetSimable() : nullptr;
    const IRigidBody *body = s ? s->GetRigidBody() : nullptr;
    if (!body)
        return vec2();
    UMath::Vector3 f;
    body->GetForwardVector(f);
    return Flat(f);
}

// A zero vector stays zero rather than being divided by its length.
vec2 Unit(const vec2 &v) {
    const float l = std::sqrt(v.len2());
    return l > 0.0f ? vec2(v.x / l, v.y / l) : vec2();
}

// For unit vectors this is the sine of the angle from a to b, with the sign giving the side of the
// turn: (1, 0) and (0, 1) give 1, swapped they give -1.
float Cross(const vec2 &a, const vec2 &b) {
    return a.x * b.y - a.y * b.x;
}

// The car's place and axes from its collision body.
struct Frame {
    // The vectors mean something only when ok is true; FrameOf leaves it false for a car without a
    // collision body.
    vec2 position, forward, side;
    bool ok = false;
};

Frame FrameOf(const AIVehicle *ai) {
    Frame f;
    const ICollisionBody *body = ai ? ai->GetCollisionBody() : nullptr;
    if (!body)
        return f;
    const UMath::Matrix4 &m = body->GetMatrix4();
    f.position = Flat(body->GetPosition());
    f.forward = Flat(m.v2);
    f.side = Flat(m.v0);
    f.ok = true;
    return f;
}

// An owner without racer info counts as not finished.
bool RacerFinished(ISimable *owner) {
    const GRacerInfo *r = owner ? AIVehicle::FindRacerInfo(owner) : nullptr;
    return r && r->IsFinishReason(GRacerInfo::kReason_Completed);
}

// An aggression figure; 1 when the car has no aggression attributes.
template <class Get> float Aggression(const AIVehicle *ai, Get get) {
    const Attrib::Gen::aggression *a = ai ? ai->GetAggressionAttributes() : nullptr;
    return a && a->GetLayoutPointer() ? get(*a) : 1.0f;
}

} // namespace

// Draft.

AIDraftTactic::AIDraftTactic(AITacticParams *params)
    : AIRaceTactic(params), mTimeDrafting(-1.0f), mTarget(nullptr) {}

// Putting the clock back to -1 gives the next draft one second with the strictest limits and no
// pull on the gates, because both ramps clamp a negative time to 0.
void AIDraftTactic::FinishTactic() {
    mTarget = nullptr;
    mTimeDrafting = -1.0f;
}

// Looks for another car inside a box reaching 3 units each way along the car's own axes. A car 2
// ahead and 2.5 to the side blocks the draft, one 10 ahead in the same lane doesn't. A car without
// a collision body is taken to have room.
bool AIDraftTactic::HasEnoughSpace() const {
    AIVehicle *ai = GetAI();
    const Frame me = FrameOf(ai);
    if (!me.ok)
        return true;
    for (AIAvoidable *n : ai->GetAvoidableNeighbors()) {
        UCOM::IUnknown *obj = n ? n->GetAvoidableObject() : nullptr;
        const IVehicleAI *other = obj ? obj->QueryInterface<IVehicleAI>() : nullptr;
        // The neighbour list is guarded against holding the car itself, which would be at distance
        // 0 and fail the test.
        if (!other || other == static_cast<const IVehicleAI *>(ai))
            continue;
        const vec2 d = PositionOf(other) - me.position;
        if (std::fabs(Dot(d, me.forward)) < 3.0f && std::fabs(Dot(d, me.side)) < 3.0f)
            return false;
    }
    return true;
}

// The entry test for a draft, all or nothing: similar speed, short distance, similar heading, and
// the leader almost straight ahead. Heading may differ by about 19 degrees (cosine 0.943) and
// bearing by about 11 (cosine 0.98). A bias near 0 switches drafting off.
float AIDraftTactic::GetAttemptingScore(AI::CollisionInfo &c) {
    AIVehicle *ai = GetAI();
    const float bias = Aggression(ai, [](const Attrib::Gen::aggression &a) { return a.DraftBias(); });
    const float proximity =
        Aggression(ai, [](const Attrib::Gen::aggression &a) { return a.DraftProximity(); });
    if (bias < 1e-6f)
        return 0.0f;
    const float dv = (mVehicle ? mVehicle->GetSpeed() : 0.0f) - SpeedOf(mTarget);
    // With a bias of 1 the speed difference must lie between -2.5 and 5. Bias widens only the
    // closing side.
    if (!(-2.5f < dv && dv < 5.0f * bias))
        return 0.0f;
    if (!(c.current_distance < 15.0f * proximity))
        return 0.0f;
    const Frame me = FrameOf(ai);
    if (!me.ok || Dot(me.forward, ForwardOf(c.his_info.ai)) < 0.943f)
        return 0.0f;
    return Dot(me.forward, Unit(PositionOf(c.his_info.ai) - me.position)) >= 0.98f ? 1.0f : 0.0f;
}

// The test for keeping a draft. It starts near the entry limits and loosens them over the first
// second after the clock passes 0, so small changes don't break a settled draft. Halfway, at r =
// 0.5, the distance limit is 17.5 and the speed band, at a bias of 1, runs from -3.75 to 7.5. The
// bearing limit is looser than at entry from the start, 0.96 against 0.98.
float AIDraftTactic::GetRemainingScore() {
    AIVehicle *ai = GetAI();
    const Frame me = FrameOf(ai);
    if (!me.ok || !mTarget)
        return 0.0f;
    const float bias = Aggression(ai, [](const Attrib::Gen::aggression &a) { return a.DraftBias(); });
    const float proximity =
        Aggression(ai, [](const Attrib::Gen::aggression &a) { return a.DraftProximity(); });
    const float r = Clamp(mTimeDrafting, 0.0f, 1.0f);
    const float maxDist = 20.0f * r + 15.0f * (1.0f - r);
    const float maxDv = 10.0f * r + 5.0f * (1.0f - r);
    const float dv = (mVehicle ? mVehicle->GetSpeed() : 0.0f) - SpeedOf(mTarget);
    if (!(-0.5f * maxDv * bias < dv && dv < maxDv * bias))
        return 0.0f;
    const vec2 d = PositionOf(mTarget) - me.position;
    if (!(std::sqrt(d.len2()) < maxDist * proximity))
        return 0.0f;
    if (Dot(me.forward, ForwardOf(mTarget)) < 0.917f * r + 0.943f * (1.0f - r))
        return 0.0f;
    return Dot(me.forward, Unit(d)) >= 0.96f ? 1.0f : 0.0f;
}

float AIDraftTactic::GetScore() {
    AIVehicle *ai = GetAI();
    if (!ai || !mVehicle || RacerFinished(GetOwner()) || mVehicle->GetSpeed() < Twk_DraftMinSpeed ||
        !HasEnoughSpace())
        return 0.0f;
    // Picks the nearest car that is wholly ahead and closer than 15 units.
    AI::CollisionInfo *candidate = nullptr;
    for (AI::CollisionInfo *c : *ai->GetCollisionInfos()) {
        const float cur = c->current_distance;
        if (HalfLengths(*c) < cur && cur < 15.0f && (!candidate || cur < candidate->current_distance))
            candidate = c;
    }
    if (IsCurrentTactic()) {
        const float rem = GetRemainingScore();
        // A better leader: end this draft for an update, to start afresh on it.
        if (candidate && candidate->his_info.ai != mTarget && rem < GetAttemptingScore(*candidate))
            return 0.0f;
        // The running draft is judged on mTarget, not on the candidate, so a leader between 15 and
        // 20 units ahead can still be kept.
        return rem;
    }
    if (!candidate)
        return 0.0f;
    // Set before scoring, because GetAttemptingScore takes the leader's speed from mTarget.
    mTarget = candidate->his_info.ai;
    return GetAttemptingScore(*candidate);
}

void AIDraftTactic::Update(float dt) {
    DefaultCollisionResolution();
    AIVehicle *ai = GetAI();
    if (!ai)
        return;
    // Comes after DefaultCollisionResolution, which writes the same two fields and would otherwise
    // undo this. The braking weight is 1 while time_since_collision is 0, falls to 0.6 at 0.02 and
    // is gone at 0.05.
    if (AI::CollisionInfo *c = mTarget ? ai->GetCollisionInfo(mTarget) : nullptr) {
        c->passing = AI::BRAKE;
        c->weight = 1.0f - std::fmin(1.0f, 20.0f * c->time_since_collision);
    }
    ai->SetDynamicGateCount(10);
    // The clock starts at -1, so the pull is 0 for the first second and reaches full strength when
    // the clock shows 2.
    const float ramp = Clamp(0.5f * mTimeDrafting, 0.0f, 1.0f);
    driveline::gate_vector<78> &mine = ai->GetDriveGates();
    const driveline::gate_vector<78> *his = mTarget ? mTarget->GetGateVector() : nullptr;
    if (his && mine.size() > 6 && his->size() > 1) {
        // Onto the leader's line at the sixth gate, pushed off it further on
        // (the weights go negative on purpose).
        for (std::size_t j = 6, i = 1; j < 10 && j < mine.size() && i < his->size(); ++j, ++i) {
            // The leader's gate 1 is matched with this car's gate 6, 2 with 7, and so on. The
            // leader's crossing point is projected onto this gate, since a target is a distance
            // along the gate's own direction. At full ramp the weights for gates 6 to 9 are 0.1,
            // 0, -0.1 and -0.2.
            driveline::road_gate &g = mine[j];
            g.target = Dot(g.direction, (*his)[i].get_cross() - g.position);
            g.targetweight = (0.1f - 0.1f * static_cast<float>(j - 6)) * ramp;
        }
    }
    mTimeDrafting += dt;
}

// Block.

AIBlockTactic::AIBlockTactic(AITacticParams *params)
    : AIRaceTactic(params), mCurrentCollInfo(nullptr), mGateIdx(0), mBlockPosition(), mBlockingTime(-1.0f),
      mLastBlocking(0.0f), mTarget(nullptr), mEnable(false), mEnableTimer(0.0f) {}

// The clock starts at -1, so a block counts for the pause in GetAttemptingScore only after about
// 1.1 seconds of updates. A shorter one can be tried again at once.
void AIBlockTactic::FinishTactic() {
    mCurrentCollInfo = nullptr;
    if (mBlockingTime > 0.1f)
        mLastBlocking = Sim::GetTime();
    mBlockingTime = -1.0f;
}

// Works out where to stand in the other car's way and whether that spot can be reached. It leaves
// the answer in mBlockPosition and mGateIdx, which Update steers by, so a scoring call has to come
// before each update. The caller must already have checked that there is an AI vehicle.
float AIBlockTactic::IsBlockable(AI::CollisionInfo &c) {
    AIVehicle *ai = GetAI();
    const IVehicle *his = VehicleOf(c.his_info.ai);
    const ISimable *hisSimable = c.his_info.ai ? c.his_info.ai->GetSimable() : nullptr;
    const float t = c.collision_start_time;
    const vec2 p = his ? Flat(his->GetPosition()) : vec2();
    UMath::Vector3 velocity(0.0f, 0.0f, 0.0f);
    if (hisSimable)
        hisSimable->GetLinearVelocity(velocity);
    const vec2 u = Flat(velocity);
    // Halfway between the position held in the collision record and the place the other car's
    // present velocity takes it to by the start of the collision.
    mBlockPosition = (c.his_info.position + (p + u * t)) * 0.5f;
    mGateIdx = c.my_info.gates_idx;
    const driveline::gate_vector<78> &gates = ai->GetDriveGates();
    // The index comes from the collision record and may lie beyond the gates the car has now.
    if (mGateIdx >= gates.size())
        return 0.0f;
    const driveline::road_gate &g = gates[mGateIdx];
    const float lateral = std::fabs(Dot(g.direction, mBlockPosition - g.position) -
                                    Dot(g.direction, c.my_info.position - g.position));
    const float half = c.my_info.dimension.x;
    // Within its own half width of the spot the car is already in the way, so there is no move to
    // make.
    if (lateral <= half)
        return 0.0f;
    // The reach grows with the time left, between 5 and 10 units. With a half width of 1 and 0.2
    // seconds left, a sideways move of more than 1 and less than 6 is accepted.
    return lateral < half + 10.0f * Clamp(t, 0.5f, 1.0f) ? 1.0f : 0.0f;
}

// Starts a block only 10 seconds or more after the last one that counted, and only against a car
// that is at least as fast but no more than 25 faster.
float AIBlockTactic::GetAttemptingScore(AI::CollisionInfo &c) {
    if (Sim::GetTime() - mLastBlocking < 10.0f)
        return 0.0f;
    const float dv = SpeedOf(c.his_info.ai) - (mVehicle ? mVehicle->GetSpeed() : 0.0f);
    if (dv < 0.0f || dv > 25.0f)
        return 0.0f;
    mCurrentCollInfo = &c;
    mTarget = c.his_info.ai;
    return IsBlockable(c);
}

float AIBlockTactic::GetRemainingScore() {
    // Counted from -1, this allows about 7 seconds of blocking in all.
    if (mBlockingTime > 6.0f)
        return 0.0f;
    AIVehicle *ai = GetAI();
    // The record is looked up again from mTarget at each scoring, so a car that has dropped out of
    // the collision list ends the block instead of leaving an old pointer in use.
    mCurrentCollInfo = mTarget ? ai->GetCollisionInfo(mTarget) : nullptr;
    if (!mCurrentCollInfo)
        return 0.0f;
    return mCurrentCollInfo->current_distance < -HalfLengths(*mCurrentCollInfo) &&
                   IsBlockable(*mCurrentCollInfo) > 0.0f
               ? 1.0f
               : 0.0f;
}

float AIBlockTactic::GetScore() {
    AIVehicle *ai = GetAI();
    if (!ai)
        return 0.0f;
    const float now = Sim::GetTime();
    // The willingness to block is drawn anew now and then, not at each update. The timer is put up
    // to 0.5 ahead, so the next draw comes after 1.5 to 2 seconds. A block bias of 1 gives even
    // chances. A block already running doesn't look at mEnable.
    if (now - mEnableTimer > 1.5f) {
        const float p = 0.5f * Aggression(ai, [](const Attrib::Gen::aggression &a) { return a.BlockBias(); });
        mEnable = bRandom(1.0f) <= p;
        mEnableTimer = now + bRandom(0.5f);
    }
    if (RacerFinished(GetOwner()))
        return 0.0f;
    if (IsCurrentTactic())
        return GetRemainingScore();
    AI::CollisionInfo *behind = nullptr;
    // Distances behind are negative, so the largest is the nearest: -10 wins over -30.
    for (AI::CollisionInfo *c : *ai->GetCollisionInfos()) {
        const float cur = c->current_distance;
        if (-40.0f < cur && cur < -HalfLengths(*c) && (!behind || cur > behind->current_distance))
            behind = c;
    }
    return behind && mEnable ? GetAttemptingScore(*behind) : 0.0f;
}

void AIBlockTactic::Update(float dt) {
    DefaultCollisionResolution();
    mBlockingTime += dt;
    AIVehicle *ai = GetAI();
    if (!mCurrentCollInfo || !ai)
        return;
    const float f =
        0.5f * Aggression(ai, [](const Attrib::Gen::aggression &a) { return a.BlockAggression(); });
    // Overrides what DefaultCollisionResolution chose for this car; with LEFT, RIGHT or BRAKE the
    // car would try to avoid the one it is blocking.
    mCurrentCollInfo->passing = AI::IGNORE_VEHICLE;
    const driveline::gate_vector<78> &gates = ai->GetDriveGates();
    if (mGateIdx >= gates.size())
        return;
    const driveline::road_gate &g = gates[mGateIdx];
    const float width = g.rightline - g.leftline;
    // Turns the blocking spot into the 0 to 1 fraction between the gate's lines that the target
    // offset uses, with the middle for a gate too narrow to divide by.
    const float x =
        std::fabs(width) < 1e-5f
            ? 0.5f
            : Clamp((Dot(g.direction, mBlockPosition - g.position) - g.leftline) / width, 0.0f, 1.0f);
    ai->SetTargetLineOffset(x);
    // Cubing keeps the pull gentle: an aggression of 1 gives f = 0.5 and a force of 0.125, an
    // aggression of 2 gives the full 1.
    ai->SetTargetLineOffsetForce(f * f * f);
}

// Pass.

AIPassTactic::AIPassTactic(AITacticParams *params)
    : AIRaceTactic(params), mCornerType(left_corner), mStraightDirection(), mTargetVehicle(nullptr),
      mTacticFinished(false), mResetCollisionCounter(false) {}

// A finished flag left over from the last pass would make GetScore end the new one at once. The
// other flag lets Update clear the target's collision_duration once per pass.
void AIPassTactic::BeginTactic() {
    mTacticFinished = false;
    mResetCollisionCounter = true;
}

void AIPassTactic::ResetGateWeights() {
    AIVehicle *ai = GetAI();
    if (!ai)
        return;
    driveline::gate_vector<78> &gates = ai->GetDriveGates();
    for (std::size_t i = 0; i < gates.size(); ++i) {
        gates[i].targetweight = 0.0f;
        gates[i].curvatureweight = 1.0f;
    }
}

// Looks for a long straight that ends in a sharp corner, then for a car to pass just ahead on the
// suitable side. Along the way it stores the corner type, the straight's direction and the target
// for Update. Once running, it keeps its score of 1 until Update sets mTacticFinished.
float AIPassTactic::GetScore() {
    AIVehicle *ai = GetAI();
    if (!ai || !mVehicle)
        return 0.0f;
    if (GRaceStatus::Exists() && GRaceStatus::Get().GetRaceTimeElapsed() < 10.0f)
        return 0.0f;
    const driveline::gate_vector<78> &gates = ai->GetDriveGates();
    const int n = static_cast<int>(gates.size());
    if (RacerFinished(GetOwner()) || n < 5)
        return 0.0f;
    if (IsCurrentTactic())
        return mTacticFinished ? 0.0f : 1.0f;

    // The end of the straight.
    vec2 s = gates[0].direction;
    // Becomes the index of the last gate of the straight, or stays -1 when no gate ahead turns far
    // enough from the average direction.
    int t0 = -1;
    for (int i = 1; i < n; ++i) {
        const float c = Cross(s, gates[static_cast<std::size_t>(i)].direction);
        if (std::fabs(c) > 0.1f) {
            t0 = i - 1;
            break;
        }
        // A running average whose weight shrinks with distance, 0.5 for the first gate, 0.4 for
        // the second and 0.2 for the seventh, so one uneven gate barely moves it. It is brought
        // back to unit length to keep the cross product a sine.
        s += (gates[static_cast<std::size_t>(i)].direction - s) * (2.0f / static_cast<float>(i + 3));
        const float l = std::sqrt(s.len2());
        if (l > 1.1920929e-07f)
            s /= l;
    }
    if (t0 < 0 || t0 < 15)
        return 0.0f;
    // The corner's sharpest turn over its first gates.
    float c = Cross(s, gates[static_cast<std::size_t>(t0 + 1)].direction);
    int r = t0 + 1;
    // t0 + 1 is a valid gate, being the one that broke the straight; up to 13 more are searched,
    // as far as the gates go.
    for (int j = t0 + 2; j <= t0 + 14 && j < n; ++j) {
        const float cj = Cross(s, gates[static_cast<std::size_t>(j)].direction);
        if (std::fabs(cj) > std::fabs(c)) {
            c = cj;
            // Kept as tuned: once a sharper turn is found the test below
            // looks at the second gate.
            r = 1;
        }
    }
    // A sine of 0.5 means the road has to turn by at least 30 degrees from the straight.
    if (std::fabs(c) < 0.5f)
        return 0.0f;
    const vec2 q0 = gates[0].position, qt = gates[static_cast<std::size_t>(t0)].position,
               qr = gates[static_cast<std::size_t>(r)].position;
    if (Cross(q0 - qt, qr - q0) * c < 0.0f)
        return 0.0f;
    mCornerType = c < 0.0f ? right_corner : left_corner;
    // Gate directions run across the road, so a quarter turn gives the direction along it: (1, 0)
    // becomes (0, 1).
    mStraightDirection = vec2(-s.y, s.x);

    const ICollisionBody *body = ai->GetCollisionBody();
    const IRigidBody *rigid = GetOwner() ? GetOwner()->GetRigidBody() : nullptr;
    if (!body || !rigid)
        return 0.0f;
    const vec2 me = Flat(body->GetPosition());
    const vec2 vel = Flat(body->GetLinearVelocity());
    const float v2 = vel.len2();
    // A standing car has no one within half a second of it.
    if (!(v2 > 0.0f))
        return 0.0f;
    UMath::Vector3 right3;
    rigid->GetRightVector(right3);
    const vec2 right = Flat(right3);
    for (AIAvoidable *a : ai->GetAvoidableNeighbors()) {
        UCOM::IUnknown *obj = a ? a->GetAvoidableObject() : nullptr;
        IVehicle *his = obj ? obj->QueryInterface<IVehicle>() : nullptr;
        if (!his || his == mVehicle)
            continue;
        const vec2 rel = Flat(his->GetPosition()) - me;
        // The time until this car, at its present velocity, is closest to where the other stands
        // now. With the other 10 ahead and a speed of 40 it is 400 / 1600 = 0.25. A negative time
        // means the other is behind.
        const float tau = Dot(rel, vel) / v2;
        if (tau < 0.0f || tau > 0.5f)
            continue;
        const vec2 miss = me + vel * tau - Flat(his->GetPosition());
        if (std::sqrt(miss.len2()) > 20.0f)
            continue;
        const float side = Dot(rel, right);
        // Update moves to the left of the target for a left corner and to the right for a right
        // one, so the target has to be on the opposite side of this car. The first car that fits
        // is taken, not the nearest.
        if ((mCornerType == left_corner && side > 0.0f) || (mCornerType == right_corner && side <= 0.0f)) {
            mTargetVehicle = his;
            return 1.0f;
        }
    }
    return 0.0f;
}

void AIPassTactic::Update(float) {
    DefaultCollisionResolution();
    AIVehicle *ai = GetAI();
    if (!ai || !mTargetVehicle)
        return;
    driveline::gate_vector<78> &gates = ai->GetDriveGates();
    if (gates.empty()) {
        mTacticFinished = true;
        return;
    }
    const driveline::road_gate &g = gates[0];
    const ICollisionBody *body = ai->GetCollisionBody();
    const vec2 mine = body ? Flat(body->GetPosition()) : Flat(mVehicle->GetPosition());
    // Both cars are measured along the first gate's direction, in the same units as the gate's
    // left and right edges.
    const float h = Dot(g.direction, Flat(mTargetVehicle->GetPosition()) - g.position);
    const float m = Dot(g.direction, mine - g.position);
    float x;
    if (mCornerType == right_corner) {
        // Aims 2.5 units to the right of the other car and gives up when that is less than 1 from
        // the edge. With the edge at 8, a car at 6 would need 8.5 and ends the pass; a car at 3
        // gives 5.5. If this car is already further out, at 6, it keeps its own place.
        x = h + 2.5f;
        if (g.right - 1.0f < x) {
            mTacticFinished = true;
            return;
        }
        if (x < m)
            x = std::fmin(m, g.right - 1.0f);
    } else {
        x = h - 2.5f;
        if (x < g.left + 1.0f) {
            mTacticFinished = true;
            return;
        }
        if (m < x)
            x = std::fmax(m, g.left + 1.0f);
    }
    const vec2 q = g.position + g.direction * x;
    const vec2 S = mStraightDirection;
    int set = 0;
    // Lays a line through the aim point along the straight and makes each gate's crossing with it
    // that gate's target. The loop stops at the first gate that fails, so the targets form one
    // unbroken run from gate 0.
    for (std::size_t k = 0; k < gates.size(); ++k) {
        driveline::road_gate &gk = gates[k];
        // Nearly parallel to the gate: no crossing to work out.
        if (std::fabs(Dot(S, gk.direction)) > 0.5f)
            break;
        const float denom = Cross(gk.direction, S);
        if (denom == 0.0f)
            break;
        // Solves gk.position + ck * gk.direction = q + t * S for ck; taking the cross product with
        // S removes the unknown t.
        const float ck = Cross(q - gk.position, S) / denom;
        if (ck < gk.left || ck > gk.right)
            break;
        gk.target = ck;
        gk.targetweight = 2e-5f;
        ++set;
    }
    if (set == 0) {
        mTacticFinished = true;
        return;
    }
    // Up to five of the nearest gates lose their pull, so the car eases onto the line, but the
    // last five of the run keep theirs. A run of 8 frees 3, one of 12 frees 5, and one of 5 or
    // fewer frees none.
    const int freeGates = set - 5 < 5 ? set - 5 : 5;
    for (int k = 0; k < freeGates; ++k)
        gates[static_cast<std::size_t>(k)].targetweight = 0.0f;
    ai->SetDynamicGateCount(set + 10);
    ai->SetBrakeAggression(1.3f);
    IVehicleAI *hisAI = mTargetVehicle->GetAIVehiclePtr();
    // Runs after DefaultCollisionResolution so that the side of this pass replaces the general
    // choice.
    if (AI::CollisionInfo *c = hisAI ? ai->GetCollisionInfo(hisAI) : nullptr) {
        c->passing = mCornerType == right_corner ? AI::RIGHT : AI::LEFT;
        c->collision_end_time = std::fmin(c->collision_start_time + 0.4f, c->collision_end_time);
        // The flag is cleared only here, so the reset waits until the target has a collision
        // record.
        if (mResetCollisionCounter) {
            c->collision_duration = 0.0f;
            mResetCollisionCounter = false;
        }
    }
}
