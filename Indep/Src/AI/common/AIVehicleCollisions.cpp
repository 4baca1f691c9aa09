// Predicted contacts with other cars and what the racer does about them:
// the prediction along both cars' gates, the gate restore with the
// per-update levels, the gate cuts of a pass, braking behind and the taper
// of cut limits.

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <new>

#include "AI/DriveLine/DriveLineSpeed.hpp"
#include "AI/common/AIRegistration.hpp"
#include "AI/common/AIPlane.hpp"
#include "AI/common/AIVehicle.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/AttribSys/aggression.hpp"
#include "Generated/AttribSys/mistakes.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"

namespace {

using namespace AIPlane;

// A gate's direction runs across the road, so a quarter turn of it gives the way the road runs at
// that gate. A direction of (1, 0) gives (0, 1). The length is kept, so a unit direction gives a
// unit result.
vec2 RoadAlong(const driveline::road_gate &g) {
    return vec2(-g.direction.y, g.direction.x);
}

// The four corners of a car's footprint.
std::array<vec2, 4> Corners(const AIVehicleFutureInfo &info) {
    // The dimension counts from the centre, y along the nose and x to the side, so a car with
    // (1.0, 2.3) covers 2.0 by 4.6.
    const vec2 along = info.forward * info.dimension.y;
    const vec2 side = vec2(-info.forward.y, info.forward.x) * info.dimension.x;
    return {info.position + along + side, info.position + along - side, info.position - along + side,
            info.position - along - side};
}

// Narrows the limit on the passing side towards the other car's edge (l, r)
// less the margin, by the weight (0 keeps the border), never across the other limit.
void CutLimit(driveline::road_gate &gate, float l, float r, float margin, bool pass_left, float weight) {
    // Passing on the left takes room from the right limit, and the reverse. With rightborder 5, l
    // 1 and margin 1.5, weight 1 puts the limit at -0.5 and weight 0.5 at 2.25. The outer std::min
    // means a second cut can narrow the gate further but never widen it, so cuts for several cars
    // add up until CleanUpGateVector puts the borders back.
    if (pass_left) {
        const float limit = gate.rightborder + weight * ((l - margin) - gate.rightborder);
        gate.right = std::min(gate.right, std::max(gate.left, limit));
    } else {
        const float limit = gate.leftborder + weight * ((r + margin) - gate.leftborder);
        gate.left = std::min(gate.right, std::max(gate.left, limit));
    }
}

// The prediction horizon: two seconds, or less for a driver of little skill.
float Horizon(const Attrib::Gen::mistakes *mistakes) {
    // The skill attribute is read directly as seconds: 1.2 gives a horizon of 1.2 s, and 3 still
    // gives 2 s. At zero the prediction loops do not run at all, so no contact is found.
    float h = 2.0f;
    if (mistakes && mistakes->GetLayoutPointer())
        h = std::min(h, mistakes->ObstacleAvoidanceSkill());
    return h;
}

// A car that has finished or is spectating is still on the road, so it keeps predicting contacts
// like one that is racing.
bool RacingState(GRacerInfo::State s) {
    return s == GRacerInfo::kState_Racing || s == GRacerInfo::kState_RaceOver ||
           s == GRacerInfo::kState_Spectate;
}

bool PointToPointRace() {
    const GRaceParameters *parms = GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
    if (!parms)
        return false;
    // The range is half open: kRaceType_P2P_Max itself is not a point to point type.
    const int type = parms->GetRaceType();
    return type >= GRace::kRaceType_P2P_Min && type < GRace::kRaceType_P2P_Max;
}

} // namespace

// Works on the components along forward, so sideways distance and sideways speed play no part. For
// a car 20 ahead, a minDistance of 5 and a closing speed of 10, along is -20 and time becomes 2.5.
// The result is negative when he draws away fast enough to make c negative; the caller in
// DetectPossibleCollisions raises it to the predicted start of the contact.
bool AI::Math::GetTimeOfHit(const UMath::Vector3 &myPosition, const UMath::Vector3 &hisPosition,
                            const UMath::Vector3 &myVelocity, const UMath::Vector3 &hisVelocity,
                            const UMath::Vector3 &forward, float minDistance, float &time) {
    const float c = forward.x * (myVelocity.x - hisVelocity.x) + forward.y * (myVelocity.y - hisVelocity.y) +
                    forward.z * (myVelocity.z - hisVelocity.z);
    // With no speed difference along forward there is nothing to divide by. The time is left as
    // the caller set it, so it has to be initialised before the call.
    if (c == 0.0f)
        return false;
    // D + minDistance over the closing speed, with D the other car's distance
    // ahead: meant as the time he lies minDistance behind.
    const float along = forward.x * (myPosition.x - hisPosition.x) +
                        forward.y * (myPosition.y - hisPosition.y) +
                        forward.z * (myPosition.z - hisPosition.z);
    time = (minDistance - along) / c;
    return true;
}

void SetAIVehicleFutureInfo(IVehicleAI *ai, AIVehicleFutureInfo &info) {
    // The reset comes first, so a car without a vehicle, body or AI keeps the default values
    // instead of those from an earlier use of the same info.
    info = AIVehicleFutureInfo{};
    info.ai = ai;
    if (!ai)
        return;
    const IVehicle *vehicle = ai->GetVehicle();
    if (vehicle) {
        const UMath::Vector3 &p = vehicle->GetPosition();
        info.position = Flat(p);
        info.height = p.y;
        info.speed = vehicle->GetSpeed();
    }
    const ISimable *simable = ai->GetSimable();
    const IRigidBody *rb = simable ? simable->GetRigidBody() : nullptr;
    if (rb) {
        const UMath::Vector3 &d = rb->GetDimension();
        info.dimension = vec2(d.x, d.z);
        UMath::Vector3 f;
        rb->GetForwardVector(f);
        vec2 f2 = Flat(f);
        const float len = std::sqrt(f2.len2());
        // A car standing on its nose or tail has almost no forward direction in the plane. The
        // vector then stays short, which avoids a division by nearly zero.
        if (len > 1.1920929e-7f)
            f2 *= 1.0f / len;
        info.forward = f2;
    }
    // This is a pointer to the gate vector the AI hands out, not a copy, so an info must not
    // outlive it. The walk starts at gate 0 from the car's present position.
    info.gates = const_cast<driveline::gate_vector<78> *>(ai->GetGateVector());
    info.gates_idx = 0;
}

// Steps one car forward along its own gates, which is how both prediction loops move the cars in
// time with each other. Those loops ignore the result and stop when gates_idx reaches the end of
// the gates.
bool MoveAIVehicleFutureInfo(AIVehicleFutureInfo &info, float timestep) {
    if (!info.gates)
        return false;
    const unsigned int before = info.gates_idx;
    // The walk works on a 3D point, while the info keeps the plane position and the height apart,
    // so they are joined here and split again afterwards.
    UMath::Vector3 p(info.position.x, info.height, info.position.y);
    const bool ok =
        driveline::walk_timestep_along_driveline(*info.gates, timestep, info.gates_idx, p, info.speed);
    info.position = vec2(p.x, p.z);
    info.height = p.y;
    // The heading changes when a gate has been passed, and then follows the line from the previous
    // gate's crossing point to the current one. Index 0 has no previous gate and an index past the
    // end has no current one, so both keep the old heading.
    if (info.gates_idx != before && info.gates_idx != 0 && info.gates_idx < info.gates->size()) {
        const vec2 d =
            (*info.gates)[info.gates_idx].get_cross() - (*info.gates)[info.gates_idx - 1].get_cross();
        const float len = std::sqrt(d.len2());
        if (len >= 1.1920929e-7f)
            info.forward = d * (1.0f / len);
    }
    return ok;
}

bool DetectCarCollision(const AIVehicleFutureInfo &my_info, const AIVehicleFutureInfo &his_info,
                        float duration, float safety_margin, float) {
    const vec2 between = his_info.position - my_info.position;
    // A cheap squared-distance test first: cars more than 15 apart are dropped before any gate is
    // read.
    if (between.len2() > 15.0f * 15.0f)
        return false;
    if (!my_info.gates || !his_info.gates || my_info.gates_idx >= my_info.gates->size() ||
        his_info.gates_idx >= his_info.gates->size())
        return false;
    const vec2 m = RoadAlong((*my_info.gates)[my_info.gates_idx]);
    const vec2 h = RoadAlong((*his_info.gates)[his_info.gates_idx]);
    // Both cars become intervals along my road direction, lengthened by the margin at both ends.
    // His front is also moved on by the distance he covers in this step, while my interval covers
    // my position at the start of the step.
    const vec2 myFront = my_info.position + m * (my_info.dimension.y + safety_margin);
    const vec2 myBack = my_info.position - m * (my_info.dimension.y + safety_margin);
    const vec2 hisBack = his_info.position - h * (his_info.dimension.y + safety_margin);
    const vec2 hisFront =
        his_info.position + h * (his_info.speed * duration + his_info.dimension.y + safety_margin);
    const float mf = Dot(myFront, m), mb = Dot(myBack, m), hb = Dot(hisBack, m), hf = Dot(hisFront, m);
    // The intervals must overlap, and my back must lie at least the margin behind his, so a car
    // level with me or behind me is no contact. With half lengths 2.3, margin 0.5, his centre 5
    // ahead, speed 20 and a step of 0.1, mine spans -2.8 to 2.8 and his 2.2 to 9.8, which is a
    // contact. At 6 ahead his back is at 3.2 and there is none. Sideways distance is not tested;
    // the caller works out the room on both sides.
    return hb < mf && mb < hf && mb <= hb - safety_margin;
}

void GetVehicleProjectionOnGate(driveline::road_gate &gate, const AIVehicleFutureInfo &info, float &left,
                                float &right) {
    // The range starts inverted so that the first corner sets both ends. The results are offsets
    // from gate.position along gate.direction, the same scale as the gate's limits and borders,
    // and a car standing at an angle takes up more of it.
    left = FLT_MAX;
    right = -FLT_MAX;
    for (const vec2 &corner : Corners(info)) {
        const float p = Dot(corner - gate.position, gate.direction);
        left = std::min(left, p);
        right = std::max(right, p);
    }
}

float GetProjectedHalfWidthOnGate(driveline::road_gate &gate, const AIVehicleFutureInfo &info) {
    float l, r;
    GetVehicleProjectionOnGate(gate, info, l, r);
    return (r - l) * 0.5f;
}

void GetAvoidableProjectionOnGate(driveline::road_gate &gate, const AIVehicleFutureInfo &his_info,
                                  float margin, float &left, float &right) {
    GetVehicleProjectionOnGate(gate, his_info, left, right);
    // Clamping to the borders lets the caller see a closed side by comparison: if his widened edge
    // reaches past the border, left comes out exactly equal to leftborder.
    left = Clamp(left - margin, gate.leftborder, gate.rightborder);
    right = Clamp(right + margin, gate.leftborder, gate.rightborder);
}

bool GatesCutter(driveline::road_gate &gate, const AIVehicleFutureInfo &his_info, float margin,
                 bool pass_left, float weight) {
    float l, r;
    GetVehicleProjectionOnGate(gate, his_info, l, r);
    CutLimit(gate, l, r, margin, pass_left, weight);
    return true;
}

bool RayRayIntersection(const vec2 &p1, const vec2 &d1, const vec2 &p2, const vec2 &d2, float &result) {
    // Solves p1 + result * d1 = p2 + s * d2 for the factor on the first ray. The result counts in
    // lengths of d1 and may be negative, because both rays are treated as endless lines. A
    // denominator near zero means they are parallel.
    const float den = d2.x * d1.y - d2.y * d1.x;
    if (std::fabs(den) < 1e-6f)
        return false;
    result = (d2.y * (p1.x - p2.x) - d2.x * (p1.y - p2.y)) / den;
    return true;
}

float RayGateIntersection(driveline::road_gate &gate, const vec2 &ray_start, const vec2 &ray_end,
                          float result) {
    const vec2 n = RoadAlong(gate);
    const vec2 d = ray_end - ray_start;
    // Crossing the gate makes sense when the ray runs forwards and the corner lies before the
    // gate. Otherwise the fallback passed in as result is returned.
    if (Dot(d, n) <= 0.0f || Dot(ray_end - gate.position, n) >= 0.0f)
        return result;
    float t;
    // With the gate at (0, 20) running along (1, 0), a ray from the origin through a corner at (1,
    // 10) gives 2: an obstacle seen 1 to the side halfway there blocks 2 at the gate.
    if (!RayRayIntersection(gate.position, gate.direction, ray_start, d, t))
        return result;
    return t;
}

// Cuts by what the other car hides as seen from my_position, not by where it stands. A car well
// before the gate needs this, since passing beside it at its own distance asks for a larger offset
// further on. Corners level with or beyond the gate fall back to the offset of his centre.
bool FirstGatesCutter(driveline::road_gate &gate, const AIVehicleFutureInfo &,
                      const AIVehicleFutureInfo &his_info, const vec2 &my_position, float margin,
                      bool pass_left, float weight) {
    const float projection = Dot(his_info.position - gate.position, gate.direction);
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const vec2 &corner : Corners(his_info)) {
        const float p = RayGateIntersection(gate, my_position, corner, projection);
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    CutLimit(gate, lo, hi, margin, pass_left, weight);
    return true;
}

GRacerInfo *AIVehicle::FindRacerInfo(const ISimable *owner) {
    if (!owner)
        return nullptr;
    // The racer info held by the driver object itself wins; the race status is asked when that has
    // none.
    if (const IPerpetrator *perp = owner->QueryInterface<IPerpetrator>())
        if (GRacerInfo *r = perp->GetRacerInfo())
            return r;
    return GRaceStatus::Exists() ? GRaceStatus::Get().GetRacerInfo(owner) : nullptr;
}

// Gives null for a car with no record yet. DetectPossibleCollisions adds a record only after this
// search has failed, which keeps it to one record for each car.
AI::CollisionInfo *AIVehicle::GetCollisionInfo(IVehicleAI *his) const {
    for (AI::CollisionInfo *c : mCollisionInfos)
        if (c->his_info.ai == his)
            return c;
    return nullptr;
}

void AIVehicle::GetCollisionHandlingVector(CollisionHandlingVector &vec,
                                           bool synch_with_collision_info) const {
    // Neighbours that are not vehicles with an AI are passed over, and so is this car itself.
    for (AIAvoidable *n : GetAvoidableNeighbors()) {
        UCOM::IUnknown *obj = n ? n->GetAvoidableObject() : nullptr;
        const IVehicle *v = obj ? obj->QueryInterface<IVehicle>() : nullptr;
        IVehicleAI *other = v ? v->GetAIVehiclePtr() : nullptr;
        if (!other || other == static_cast<const IVehicleAI *>(this))
            continue;
        CollisionHandlingData d{};
        // With synchronising on, cars without a record are left out. HandleCollisions dereferences
        // the collision pointer without a test and depends on this.
        if (synch_with_collision_info) {
            d.collision = GetCollisionInfo(other);
            if (!d.collision)
                continue;
        }
        d.collision_flag = false;
        SetAIVehicleFutureInfo(other, d.info);
        vec.push_back(d);
    }
}

// Walks this car and its neighbours forward in equal steps and keeps a record for each car that
// comes into contact. Records live on between updates while the contact is still predicted, which
// preserves the chosen way of passing, the weight and the growing collision_duration.
// HandleCollisions later acts on them.
void AIVehicle::DetectPossibleCollisions(float lookahead_time, float elapsed_time) {
    if (!mObstacleAvoidanceFlag || !GRaceStatus::Exists() ||
        GRaceStatus::Get().GetPlayMode() != GRaceStatus::kPlayMode_Racing) {
        ClearCollisions();
        return;
    }
    const GRacerInfo *racer = GRaceStatus::Get().GetRacerInfo(GetSimable());
    if (!racer || !RacingState(racer->GetState()) || mDriveGates.empty()) {
        ClearCollisions();
        return;
    }
    // All records age first. A contact found again below sets its age back to zero, so whatever is
    // still above zero at the end was not predicted this time and is removed.
    for (AI::CollisionInfo *c : mCollisionInfos)
        c->time_since_collision += elapsed_time;
    AIVehicleFutureInfo mine;
    SetAIVehicleFutureInfo(this, mine);
    CollisionHandlingVector entries;
    GetCollisionHandlingVector(entries, false);
    const float horizon = Horizon(mMistakesAttributes);
    const bool p2p = PointToPointRace();
    const UMath::Vector3 myPos = mCollisionBody ? mCollisionBody->GetPosition() : mVehicle->GetPosition();
    const UMath::Vector3 myVel = mCollisionBody ? mCollisionBody->GetLinearVelocity() : UMath::Vector3();
    UMath::Vector3 myFwd(0.0f, 0.0f, 1.0f);
    if (mCollisionBody) {
        const UMath::Vector4 &row = mCollisionBody->GetMatrix4().v2;
        myFwd = UMath::Vector3(row.x, row.y, row.z);
    }
    vec2 heading(myFwd.x, myFwd.z);
    {
        const float len = std::sqrt(heading.len2());
        if (len > 1.1920929e-7f)
            heading *= 1.0f / len;
    }
    AIHeap *heap = mAIHeap.get();
    float duration = 0.0f;
    while (mine.gates_idx < mDriveGates.size() && duration < horizon) {
        // The last step is shortened to end on the horizon: with a lookahead of 0.3 and a horizon
        // of 2 there are six full steps and one of 0.2.
        const float step = std::min(lookahead_time, horizon - duration);
        driveline::road_gate &g = mDriveGates[mine.gates_idx];
        for (CollisionHandlingData &e : entries) {
            if (!e.info.gates || e.info.gates->empty())
                continue;
            if (DetectCarCollision(mine, e.info, step, mObstacleAvoidanceSafetyMargin, 0.0f)) {
                const float hw = GetProjectedHalfWidthOnGate(g, mine);
                float l, r;
                // His edges are widened by my half width plus the margin, so l and r are the
                // offsets at which my centre would just clear him.
                GetAvoidableProjectionOnGate(g, e.info, hw + mObstacleAvoidanceSafetyMargin, l, r);
                // When the widened edge meets the gate's limit there is no room on that side, and
                // the gap drops to 0.2. Point to point races keep 1.2 either way.
                const float gapL = (l == g.left && !p2p) ? 0.2f : 1.2f;
                const float gapR = (r == g.right && !p2p) ? 0.2f : 1.2f;
                // The first contact in this walk fills the record. Later contacts with the same
                // car keep that data, lower the gaps and move the end time.
                if (!e.collision_flag) {
                    e.collision_flag = true;
                    AI::CollisionInfo *c = GetCollisionInfo(e.info.ai);
                    if (c) {
                        c->collision_duration += elapsed_time;
                    } else if (heap) {
                        // A full heap gives no record: this contact is left out this update.
                        void *p = heap->block.allocate(sizeof(AI::CollisionInfo));
                        if (p) {
                            // The record is built in memory from the AI heap, so it has to go back
                            // through deallocate with the same size and not through delete. It
                            // starts as IGNORE_VEHICLE, which HandleCollisions skips until passing
                            // is changed.
                            c = new (p) AI::CollisionInfo{};
                            c->collision_duration = 0.0f;
                            c->weight = 1.0f;
                            c->passing = AI::IGNORE_VEHICLE;
                            mCollisionInfos.push_back(c);
                        }
                    }
                    e.collision = c;
                    if (c) {
                        c->my_info = mine;
                        c->his_info = e.info;
                        c->gap_left = gapL;
                        c->gap_right = gapR;
                        c->collision_start_time = duration;
                        const float p = Clamp(Dot(mine.position - g.position, g.direction), g.left, g.right);
                        // These are signed sideways moves from my own offset: with l at -1, r at 4
                        // and my car at 1, passing left takes -2 and passing right 3.
                        c->distance_left = l - p;
                        c->distance_right = r - p;
                        c->time_since_collision = 0.0f;
                        c->min_brake_speed = 0.0f;
                        const IVehicle *hv = e.info.ai->GetVehicle();
                        const UMath::Vector3 hisPos = hv ? hv->GetPosition() : UMath::Vector3();
                        // Measured between the cars as they stand now, not at the predicted
                        // contact, and negative when he is behind. BrakeBehind turns it into a
                        // number of gates.
                        c->current_distance = Dot(Flat(hisPos) - Flat(myPos), heading);
                        float t = 0.0f;
                        const float both = mine.dimension.y + e.info.dimension.y;
                        if (c->current_distance >= both) {
                            const ISimable *hs = e.info.ai->GetSimable();
                            const IRigidBody *hrb = hs ? hs->GetRigidBody() : nullptr;
                            const UMath::Vector3 hisVel = hrb ? hrb->GetLinearVelocity() : UMath::Vector3();
                            AI::Math::GetTimeOfHit(myPos, hisPos, myVel, hisVel, myFwd, both, t);
                        }
                        // If the cars are already closer than their two half lengths, t stays 0.
                        // Taking the larger value then gives the predicted start, and it also
                        // absorbs a negative time from a car drawing away.
                        c->time_of_hit = std::max(t, duration);
                    }
                } else if (e.collision) {
                    e.collision->gap_left = std::min(e.collision->gap_left, gapL);
                    e.collision->gap_right = std::min(e.collision->gap_right, gapR);
                }
                if (e.collision)
                    e.collision->collision_end_time = duration;
            }
            // The other car moves on whether or not there was a contact, so that its position
            // belongs to the same moment as mine in the next step.
            MoveAIVehicleFutureInfo(e.info, step);
        }
        MoveAIVehicleFutureInfo(mine, step);
        duration += step;
        // A step of zero would never reach the horizon, so the loop ends after one pass.
        if (!(step > 0.0f))
            break;
    }
    for (std::size_t i = 0; i < mCollisionInfos.size();) {
        AI::CollisionInfo *c = mCollisionInfos[i];
        if (c->time_since_collision > 0.0f) {
            if (heap)
                heap->block.deallocate(c, sizeof(AI::CollisionInfo));
            mCollisionInfos.erase(mCollisionInfos.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            // The index moves on only when nothing was erased, because erasing shifts the next
            // record into this place.
            ++i;
        }
    }
}

// Puts the gates and the driving levels back to their starting values. It has to come before
// HandleCollisions in an update: cuts can only narrow a gate and passing adds to the speed level,
// so both would build up from one update to the next.
void AIVehicle::CleanUpGateVector() {
    const GRacerInfo *racer = FindRacerInfo(GetSimable());
    const bool raceover = racer && racer->IsFinishReason(GRacerInfo::kReason_Completed);
    // While the race runs, the floor of FLT_MAX means no speed limit at any gate. After completing
    // it, the limits fall from gate to gate down to the floor.
    float floor = FLT_MAX, decel = 0.0f;
    if (raceover) {
        decel = -4.0f;
        floor = Twk_FinishRaceSpeedLimit;
        const GRaceParameters *parms =
            GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
        if (parms) {
            const GRace::Variant v = GRaceParameters::GetRaceVariant(parms->GetRaceType());
            if (v == GRace::kRaceVariant_SpeedChallenge || v == GRace::kRaceVariant_TopSpeed ||
                v == GRace::kRaceVariant_Drift_Solo)
                floor = 0.0f;
        }
    }
    float v = mVehicle ? mVehicle->GetSpeed() : 0.0f;
    vec2 last = mCollisionBody ? Flat(mCollisionBody->GetPosition())
                               : (mVehicle ? Flat(mVehicle->GetPosition()) : vec2());
    for (std::size_t i = 0; i < mDriveGates.size(); ++i) {
        driveline::road_gate &g = mDriveGates[i];
        g.left = g.leftborder;
        g.right = g.rightborder;
        g.target = g.cross;
        g.targetweight = 0.0f;
        const vec2 p = g.get_cross();
        // Uses v² = v0² + 2as over the distance to the next gate. From 20 with gates 10 apart and
        // -4, the limits are about 17.9 and then 15.5. The std::max keeps the root from going
        // negative once the car would have stopped.
        v = std::sqrt(std::max(0.0f, v * v + 2.0f * decel * std::sqrt((p - last).len2())));
        g.speedlimit = std::max(floor, v);
        last = p;
    }
    mTargetLineOffsetForce = 0.01f;
    // A negative factor leaves the level at 1. Above that it falls with the factor: 0.5 gives
    // 0.725 and 1 gives 0.45.
    const float base = mGlueFactor < 0.0f ? 1.0f : 1.0f - 0.55f * mGlueFactor;
    float brake = base, corner = base;
    if (mAggressionAttributes && mAggressionAttributes->GetLayoutPointer()) {
        // Crosswise on purpose: the brake level takes the corner attribute
        // and the corner level the brake attribute.
        brake *= Clamp(1.0f + 0.2f * (mAggressionAttributes->CornerAggression() - 1.0f), 0.95f, 1.05f);
        corner *= Clamp(1.0f + 0.2f * (mAggressionAttributes->BrakeAggression() - 1.0f), 0.95f, 1.05f);
        SetPassingAggression(mAggressionAttributes->PassingAggression());
        SetObstacleAvoidanceSafetyMargin(mAggressionAttributes->PassingDistance() * 0.5f);
    }
    if (raceover) {
        SetCornerAggression(0.5f);
        SetBrakeAggression(0.5f);
        SetSpeedLevel(1.0f);
    } else {
        SetCornerAggression(corner);
        SetBrakeAggression(brake);
        SetSpeedLevel(base);
    }
}

void AIVehicle::BrakeBehind(const AIVehicleFutureInfo &my_info, const AIVehicleFutureInfo &his_info, float,
                            float distance, float, float) {
    if (mDriveGates.empty())
        return;
    // A car beside or behind (negative distance) steps back no gate.
    int backstep = static_cast<int>(distance * 0.33333334f);
    if (backstep < 0)
        backstep = 0;
    const int at = static_cast<int>(my_info.gates_idx);
    std::size_t idx = backstep >= at ? 0u : static_cast<std::size_t>(at - backstep);
    if (idx >= mDriveGates.size())
        return;
    // The limit comes down to his speed, but not below zero if he rolls backwards. The next two
    // gates get it too, provided both exist, so the speed is held over a stretch.
    const float s = std::max(0.0f, std::min(mDriveGates[idx].speedlimit, his_info.speed));
    mDriveGates[idx].speedlimit = s;
    if (idx + 2 < mDriveGates.size()) {
        mDriveGates[idx + 1].speedlimit = s;
        mDriveGates[idx + 2].speedlimit = s;
    }
}

// Repeats the walk of DetectPossibleCollisions and acts during the recorded contact windows. Use
// the same lookahead_time for both: a contact seen in one step has equal start and end times, and
// steps of another length can jump over it. A start and end of 0.6 is met by steps of 0.3, but not
// by steps of 0.25.
void AIVehicle::HandleCollisions(float lookahead_time) {
    CollisionHandlingVector entries;
    GetCollisionHandlingVector(entries, true);
    if (entries.empty())
        return;
    AIVehicleFutureInfo mine;
    SetAIVehicleFutureInfo(this, mine);
    const float horizon = Horizon(mMistakesAttributes);
    const std::size_t count = mDriveGates.size();
    std::size_t lastCut = count;
    const vec2 myNow = mVehicle ? Flat(mVehicle->GetPosition()) : mine.position;
    float duration = 0.0f;
    while (mine.gates_idx < mDriveGates.size() && duration < horizon) {
        const float step = std::min(lookahead_time, horizon - duration);
        driveline::road_gate &g = mDriveGates[mine.gates_idx];
        for (CollisionHandlingData &e : entries) {
            AI::CollisionInfo &c = *e.collision;
            if (c.passing == AI::IGNORE_VEHICLE)
                continue;
            // Outside the window, or once braking is set, the car is just moved on to stay in step
            // with mine.
            if (duration < c.collision_start_time || duration > c.collision_end_time || e.collision_flag) {
                MoveAIVehicleFutureInfo(e.info, step);
                continue;
            }
            if (c.passing == AI::BRAKE) {
                BrakeBehind(mine, e.info, duration, c.current_distance, c.weight, c.min_brake_speed);
                // Braking is applied once, at the first step of the contact; the flag stops later
                // steps from limiting more gates.
                e.collision_flag = true;
            } else {
                const bool left = c.passing == AI::LEFT;
                SetSpeedLevel(GetSpeedLevel() + 1.0f);
                const float margin = GetProjectedHalfWidthOnGate(g, mine) + mObstacleAvoidanceSafetyMargin;
                GatesCutter(g, e.info, margin, left, c.weight);
                mDynamicGateCount = std::max(mDynamicGateCount, static_cast<int>(mine.gates_idx) + 10);
                // The value count stands for no cut, so the line offset is set only when some gate
                // was narrowed.
                lastCut = mine.gates_idx;
                if (mine.gates_idx > 0) {
                    // The car is then between the previous gate and this one, so both are cut and
                    // the line is already clear on the way in.
                    GatesCutter(mDriveGates[mine.gates_idx - 1], e.info, margin, left, c.weight);
                } else {
                    const vec2 n = RoadAlong(g);
                    const IVehicle *hv = e.info.ai ? e.info.ai->GetVehicle() : nullptr;
                    const vec2 hisNow = hv ? Flat(hv->GetPosition()) : e.info.position;
                    const vec2 seen = hisNow - myNow;
                    // No earlier gate exists here. The cut by sight is made when he is predicted
                    // wholly before gate 0, is now ahead of me by more than both half lengths, and
                    // stands less than his half width off my path.
                    if (Dot(e.info.position - g.position, n) < -e.info.dimension.y &&
                        Dot(seen, n) > mine.dimension.y + e.info.dimension.y &&
                        std::fabs(Dot(seen, g.direction)) < e.info.dimension.x)
                        FirstGatesCutter(g, c.my_info, c.his_info, myNow, margin, left, c.weight);
                }
            }
            MoveAIVehicleFutureInfo(e.info, step);
        }
        MoveAIVehicleFutureInfo(mine, step);
        duration += step;
        if (!(step > 0.0f))
            break;
    }
    if (lastCut != count)
        SetLineOffset(static_cast<unsigned int>(lastCut));
}

// Turns single cut gates into gradual ramps, the left limits first and then the right. It belongs
// after the cuts, as it finds them by comparing limits with borders.
void AIVehicle::SmoothCutGates() {
    const int count = static_cast<int>(mDriveGates.size());
    for (int side = 0; side < 2; ++side) {
        auto limit = [&](int i) -> float & { return side == 0 ? mDriveGates[i].left : mDriveGates[i].right; };
        auto cut = [&](int i) {
            const driveline::road_gate &g = mDriveGates[i];
            return side == 0 ? g.left != g.leftborder : g.right != g.rightborder;
        };
        int j = 0;
        while (j < count - 1) {
            if (!cut(j)) {
                ++j;
                continue;
            }
            int k = j + 1;
            // The search stops at the next cut gate or eleven gates on, whichever comes first. In
            // the second case limit(k) is the plain border, so the cut fades out to it. A run that
            // reaches the last gate first is left as it is.
            while (k < count && !cut(k) && k < j + 11)
                ++k;
            if (k >= count) {
                ++j;
                continue;
            }
            const float a = limit(j), b = limit(k);
            for (int m = j + 1; m < k; ++m) {
                // With limits of 1 at gate 3 and 3 at gate 7, gates 4, 5 and 6 get 1.5, 2 and 2.5.
                const float alpha = static_cast<float>(m - j) / static_cast<float>(k - j);
                limit(m) = a * (1.0f - alpha) + b * alpha;
            }
            j = k;
        }
    }
    // Into a cut the same way: the first cut gate of a run is reached over at
    // most ten gates from the border (from the car's own gate when the cut is
    // nearer), so the line never steps sideways between two gates. What is
    // blended is the depth of the cut off each gate's own border, and the ramp
    // never crosses the gate's other limit.
    for (int side = 0; side < 2; ++side) {
        auto limit = [&](int i) -> float & { return side == 0 ? mDriveGates[i].left : mDriveGates[i].right; };
        auto border = [&](int i) {
            return side == 0 ? mDriveGates[i].leftborder : mDriveGates[i].rightborder;
        };
        auto cut = [&](int i) { return limit(i) != border(i); };
        // Goes backwards to find gates where a cut begins. The first pass has already filled the
        // gaps between neighbouring cuts, and those gates now count as cut.
        for (int k = count - 1; k > 1; --k) {
            if (!cut(k) || cut(k - 1))
                continue;
            int j = k - 1;
            while (j > 0 && j > k - 11 && !cut(j - 1))
                --j;
            if (j > 0 && j > k - 11)
                --j; // stopped at a cut gate: blend from it
            // An uncut gate has depth 0. With a first cut of -4 at gate 4 and none before it, j
            // ends at 0 and gates 1, 2 and 3 get depths of -1, -2 and -3.
            const float a = limit(j) - border(j), b = limit(k) - border(k);
            for (int m = j + 1; m < k; ++m) {
                const float alpha = static_cast<float>(m - j) / static_cast<float>(k - j);
                const driveline::road_gate &g = mDriveGates[m];
                const float v = border(m) + a * (1.0f - alpha) + b * alpha;
                limit(m) = side == 0 ? std::min(v, g.right) : std::max(v, g.left);
            }
            // Together with the loop's own --k this continues at j, so the gates of the ramp just
            // made are not taken for new cuts.
            k = j + 1;
        }
    }
}
