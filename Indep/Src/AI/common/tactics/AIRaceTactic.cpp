/*
 * Runs a racing car's basic behaviour: it settles how to treat the cars around it, decides when to
 * fire nitrous and lets the racing line wander between the gate's two lines. An update takes these
 * in that order, and the line is left alone while the car is staging. Collision choices are
 * written into records reached through the AI vehicle, and the previous choice is read back from
 * them so that decisions don't flicker. The drafting, blocking and passing tactics run the same
 * collision step first and then overwrite single records. Both nitrous routines count down the
 * same timer, though they refill it differently.
 */
#include <algorithm>
#include <cmath>

#include "AI/DriveLine/DriveLineSpeed.hpp"
#include "AI/common/AIPlane.hpp"
#include "AI/common/AIVehicle.hpp"
#include "AI/common/tactics/AIStrategy.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Math/SimRandom.hpp"
#include "Sim/common/Sim.hpp"

namespace {

using namespace AIPlane;

// A raw draw from the simulation's generator; callers divide it by 65536 to get a fraction below
// 1.
float SimDraw() {
    return static_cast<float>(Sim::GetRandom().SimRandom_Generate());
}

// The car's nitrous collection: its vehicle collection's "NOS" reference.
const Attrib::Collection *NosCollection(const IVehicle *vehicle) {
    if (!vehicle)
        return nullptr;
    const Attrib::Gen::pvehicle &pv = vehicle->GetVehicleAttributes();
    // Follows two references, from the vehicle's attributes to its collection and from there to
    // the nitrous one. A break at either gives null, which DoNOS answers by turning to the default
    // collection.
    const void *v = pv.GetAttributePointer(Attrib::Gen::pvehicle::vehicle_Key(), 0);
    const Attrib::Collection *vc = v ? static_cast<const Attrib::RefSpec *>(v)->GetCollection() : nullptr;
    if (!vc)
        return nullptr;
    const Attrib::Instance vi(vc, 0);
    const void *n = vi.GetAttributePointer(Attrib::StringToKey("NOS"), 0);
    return n ? static_cast<const Attrib::RefSpec *>(n)->GetCollection() : nullptr;
}

// The sum of both cars' half lengths.
float HalfLengths(const AI::CollisionInfo &c) {
    return c.my_info.dimension.y + c.his_info.dimension.y;
}

vec2 PositionOf(const IVehicleAI *ai) {
    const IVehicle *v = ai ? ai->GetVehicle() : nullptr;
    return v ? Flat(v->GetPosition()) : vec2();
}

} // namespace

AIRaceTactic::AIRaceTactic(AITacticParams *params)
    : AITactic(params), mCurrentCollInfo(nullptr), mNOSTimer(0.0f) {}

// Gives the car's place at the first gate as a fraction, 0 on the left line and 1 on the right.
// When it returns false the fraction is left unset, so callers have to test the result before
// using it.
bool AIRaceTactic::GetPositionBetweenLines(float &fraction) const {
    AIVehicle *ai = GetAI();
    if (!ai || !mVehicle || ai->GetDriveGates().empty())
        return false;
    const driveline::road_gate &g = ai->GetDriveGates()[0];
    const float width = g.rightline - g.leftline;
    if (std::fabs(width) < 1e-5f)
        return false;
    const float lateral = Dot(g.direction, Flat(mVehicle->GetPosition()) - g.position);
    fraction = Clamp((lateral - g.leftline) / width, 0.0f, 1.0f);
    return true;
}

// Shifts the offset by a random step of at most 2 units of road either way. On a road 10 wide, a u
// of 0.5 adds 0.1.
void AIRaceTactic::NudgeTargetLineOffset(float x) {
    AIVehicle *ai = GetAI();
    if (!ai || ai->GetDriveGates().empty())
        return;
    const driveline::road_gate &g = ai->GetDriveGates()[0];
    const float width = std::max(1.0f, g.rightline - g.leftline);
    const float u = 2.0f * SimDraw() / 65536.0f - 1.0f;
    float to = x + Clamp(2.0f * u / width, -1.0f, 1.0f);
    // An offset past either end is reflected back in: 0.95 + 0.1 = 1.05 becomes 0.95. The step is
    // held to 1, so for an x between 0 and 1 a single reflection is enough.
    if (to < 0.0f)
        to = -to;
    else if (to > 1.0f)
        to = 2.0f - to;
    ai->SetTargetLineOffset(to);
}

void AIRaceTactic::BeginTactic() {
    float f;
    if (GetPositionBetweenLines(f))
        NudgeTargetLineOffset(f);
}

void AIRaceTactic::Update(float dt) {
    DefaultCollisionResolution();
    const GRaceParameters *parms = GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
    if (parms && GRaceParameters::GetRaceVariant(parms->GetRaceType()) == GRace::kRaceVariant_TopSpeed)
        DoTopSpeedNOS(dt);
    else
        DoNOS(dt);
    AIVehicle *ai = GetAI();
    if (!ai || !mVehicle)
        return;
    // During staging the target follows the car's real position, so no random shift pulls it
    // sideways.
    if (mVehicle->IsStaging()) {
        float f;
        if (GetPositionBetweenLines(f))
            ai->SetTargetLineOffset(f);
        return;
    }
    // True with a chance of about dt / 3, which makes one nudge every 3 seconds on average
    // whatever the update rate.
    if (SimDraw() * 3.0f / 65536.0f < dt)
        NudgeTargetLineOffset(ai->GetTargetLineOffset());
}

float AIRaceTactic::GetCurvature(unsigned int gate) {
    AIVehicle *ai = GetAI();
    return ai ? ai->GetGateCurvature(gate, 200.0f) : 0.0f;
}

void AIRaceTactic::DefaultCollisionResolution() {
    AIVehicle *ai = GetAI();
    const AI::CollisionVector *infos = ai ? ai->GetCollisionInfos() : nullptr;
    if (!infos || infos->empty())
        return;
    if (infos->size() == 1) {
        ResolveCollision(*infos->front());
        return;
    }
    // ResolveMultipleCollisions sorts its argument, so it gets a copy of the list. The copied
    // pointers still lead to the same records, and the results reach the AI vehicle.
    AI::CollisionVector v(*infos);
    ResolveMultipleCollisions(v);
}

// Chooses between ignoring, braking and passing left or right for one car, then sets how strongly
// that choice counts. Clear cases are settled by distance and gaps. Doubtful ones are marked as a
// squeeze and must earn enough points, or the car brakes instead.
void AIRaceTactic::ResolveCollision(AI::CollisionInfo &c) {
    AIVehicle *ai = GetAI();
    if (!ai)
        return;
    const AI::Passing old = c.passing;
    const float cur = c.current_distance;
    const float L = HalfLengths(c);
    const ICollisionBody *body = ai->GetCollisionBody();
    const vec2 me = body ? Flat(body->GetPosition()) : (mVehicle ? Flat(mVehicle->GetPosition()) : vec2());
    const vec2 him = PositionOf(c.his_info.ai);
    vec2 sideways(1.0f, 0.0f);
    if (body)
        sideways = Flat(body->GetMatrix4().v0);
    const float mySpeed = c.my_info.speed, hisSpeed = c.his_info.speed;
    AI::Passing decision = old;
    bool squeeze = false;
    // After a collision the earlier choice stands while the other car is still clear ahead;
    // otherwise the car is ignored.
    if (c.time_since_collision > 0.0f) {
        decision = cur > L ? old : AI::IGNORE_VEHICLE;
    } else if (cur <= L) {
        // Here the cars overlap lengthwise. With L = 4.7, a car more than 2.35 behind is ignored,
        // and one nearer than that is steered away from, towards the side it isn't on.
        if (cur < -L * 0.5f) {
            decision = AI::IGNORE_VEHICLE;
        } else {
            decision = Dot(him - me, sideways) >= 0.0f ? AI::LEFT : AI::RIGHT;
            c.collision_end_time = std::min(c.collision_start_time + 0.4f, c.collision_end_time);
        }
    } else {
        const float w = hisSpeed > 1e-6f ? ai->GetObstacleAvoidanceSafetyMargin() : 0.0f;
        const bool canL = c.distance_left > 0.0f;
        const bool canR = c.distance_right < 0.0f;
        // A car ahead that is more than 5 percent faster is pulling away and needs no action: 42.5
        // against 40 is ignored, 41 isn't. The tiny addend prevents a division by zero at a
        // standstill.
        if ((hisSpeed - mySpeed) / (mySpeed + 1e-6f) > 0.05f) {
            decision = AI::IGNORE_VEHICLE;
        } else if (c.gap_left < w && c.gap_right < w) {
            // The order matters: both gaps too small means braking, then a side with 20 percent to
            // spare is taken, left before right. With a margin of 1, a left gap of 1.3 passes at
            // once, while 1.1 falls through to the tests below.
            decision = AI::BRAKE;
        } else if (1.2f * w <= c.gap_left && canL) {
            decision = AI::LEFT;
        } else if (1.2f * w <= c.gap_right && canR) {
            decision = AI::RIGHT;
        } else if (c.gap_left < w) {
            decision = AI::RIGHT;
            squeeze = true;
        } else if (c.gap_right < w) {
            decision = AI::LEFT;
            squeeze = true;
        } else {
            const float blockedL = canL ? 0.0f : std::fabs(c.distance_left);
            const float blockedR = canR ? 0.0f : std::fabs(c.distance_right);
            if (blockedL + blockedR == 0.0f) {
                // Neither side blocked: no weighing (it would divide by 0).
                decision = AI::RIGHT;
            } else {
                vec2 d = him - me;
                const float len = std::sqrt(d.len2());
                if (len > 0.0f)
                    d *= 1.0f / len;
                const float side = Dot(d, sideways);
                const float t = std::min(0.75f, c.collision_start_time);
                const float gaps = c.gap_left + c.gap_right;
                const float shareL = gaps > 0.0f ? c.gap_left / gaps : 0.5f;
                const float shareR = gaps > 0.0f ? c.gap_right / gaps : 0.5f;
                // A distant collision is weighed by the share of free room, a close one by which
                // side is less blocked and where the other car is. With t = 0.5, gaps of 3 and 1,
                // a blocked left of 1, a free right and side 0, left scores 0.375 and right 0.625,
                // so right wins.
                float scoreL = shareL * t + (blockedR / (blockedL + blockedR) + side) * (1.0f - t);
                float scoreR = shareR * t + (blockedL / (blockedL + blockedR) - side) * (1.0f - t);
                // A side already chosen has its score raised by a fifth, so two nearly equal sides
                // don't alternate between updates.
                if (old == AI::LEFT)
                    scoreL *= 1.2f;
                if (old == AI::RIGHT)
                    scoreR *= 1.2f;
                decision = scoreR < scoreL ? AI::LEFT : AI::RIGHT;
            }
            squeeze = true;
        }
    }
    if (squeeze) {
        const unsigned int g = std::max(5u, c.my_info.gates_idx);
        // Curvature times speed gives the turning rate; its sign tells which side is the inside of
        // the bend, and passing there earns extra points.
        const float yaw = GetCurvature(g) * mySpeed;
        float shift = 0.0f;
        if (decision == AI::RIGHT)
            shift = c.distance_right < 0.0f ? std::fabs(c.distance_right) : 0.0f;
        else
            shift = c.distance_left > 0.0f ? std::fabs(c.distance_left) : 0.0f;
        const float inside =
            ((decision == AI::RIGHT && yaw > 0.0f) || (decision == AI::LEFT && yaw < 0.0f)) ? 1.0f : 0.0f;
        // Room shrinks with the sideways move needed and recovers with the time available. A shift
        // of 1 with 4 seconds left gives 1 - 1 / 2 = 0.5.
        float room = 1.0f;
        if (shift > 0.0f)
            room =
                1.0f - std::min(1.0f, shift / (1.0f + 0.25f * std::min(c.time_of_hit, c.collision_end_time)));
        float a = 0.0f;
        const driveline::gate_vector<78> *mine = c.my_info.gates, *his = c.his_info.gates;
        if (mine && his && c.my_info.gates_idx + 10 < mine->size() &&
            c.his_info.gates_idx + 10 < his->size()) {
            // Compares the speeds planned ten gates further on, which show an advantage the
            // present speeds may hide. Being 5 percent faster gives 0.5, and from 20 percent the
            // value stays at 2.
            const float vMe = (*mine)[c.my_info.gates_idx + 10].speed;
            float vHim = (*his)[c.his_info.gates_idx + 10].speed;
            const IVehicle *hv = c.his_info.ai ? c.his_info.ai->GetVehicle() : nullptr;
            // A human's planned speed is scaled by the throttle, so one who lifts off counts as
            // slower and easier to pass.
            if (hv && hv->GetDriverClass() == DRIVER_HUMAN) {
                const IInput *in = hv->QueryInterface<IInput>();
                if (in)
                    vHim *= in->GetControlGas();
            }
            a = vMe != 0.0f ? Clamp((vMe - vHim) / vMe * 10.0f, 0.0f, 2.0f) : 0.0f;
        } else {
            // A car standing still has no speed edge (the ratio would divide by 0).
            a = mySpeed != 0.0f ? Clamp((mySpeed - hisSpeed) / mySpeed * 10.0f, 0.0f, 2.0f) : 0.0f;
        }
        const float slow = Clamp((5.0f - hisSpeed) * 0.2f, 0.0f, 1.0f);
        float widthF = 0.0f;
        if (mine && c.my_info.gates_idx < mine->size()) {
            const driveline::road_gate &mg = (*mine)[c.my_info.gates_idx];
            widthF = Clamp((mg.rightline - mg.leftline) * 0.2f, 0.0f, 1.0f);
        }
        const float aggr = ai->GetPassingAggression() - 1.0f;
        const float score =
            room + 2.5f * a + 3.0f * slow + 2.0f * std::fabs(yaw) + inside * std::fabs(yaw) + aggr + widthF;
        // A car that is already braking needs more points to start a pass. A score of 3.05 lets a
        // pass under way go on but keeps a braking car behind.
        const float threshold = old == AI::BRAKE ? 3.25f : 2.75f;
        if (score < threshold)
            decision = AI::BRAKE;
    }
    c.passing = decision;
    const bool side = decision == AI::LEFT || decision == AI::RIGHT;
    if ((old == AI::BRAKE && side) || (old == AI::LEFT && decision == AI::RIGHT) ||
        (old == AI::RIGHT && decision == AI::LEFT))
        c.time_since_collision = 0.0f;
    c.collision_duration = Clamp(c.collision_duration, 0.0f, 1.0f);
    vec2 forward(0.0f, 1.0f);
    if (const IRigidBody *rb = GetOwner() ? GetOwner()->GetRigidBody() : nullptr) {
        UMath::Vector3 f;
        rb->GetForwardVector(f);
        forward = Flat(f);
    }
    const float along = Dot(him - me, forward);
    float dv = mySpeed - hisSpeed;
    // The speed difference is a divisor below, so it is kept at least 0.01 away from zero without
    // changing its sign.
    if (std::fabs(dv) < 0.01f)
        dv = dv < 0.0f ? -0.01f : 0.01f;
    // The weight is 0 for a car well behind and rises as a gap ahead closes: 20 units at a closing
    // speed of 4 give 1 - 0.5 = 0.5. Alongside, it is 0 when this car is the faster one and 1
    // otherwise.
    if (along < -(L + 1.0f))
        c.weight = 0.0f;
    else if (std::fabs(along) < L + 0.5f)
        c.weight = dv > 0.0f ? 0.0f : 1.0f;
    else
        c.weight = 1.0f - Clamp(0.1f * along / dv, 0.0f, 1.0f);
    if (decision == AI::BRAKE)
        c.weight = 1.0f;
    // Comes last because it replaces even the full weight of braking. After a collision the weight
    // drops with collision_duration, from 1 at 0 to 0.5 at 0.25 and nothing at 0.5.
    if (c.time_since_collision > 0.0f) {
        c.collision_duration = Clamp(c.collision_duration, 0.0f, 0.5f);
        c.weight = 1.0f - 2.0f * c.collision_duration;
    }
}

void AIRaceTactic::ResolveMultipleCollisions(AI::CollisionVector &v) {
    for (AI::CollisionInfo *c : v)
        ResolveCollision(*c);
    // Sorted by start time so that in the loop below an earlier collision narrows the later ones
    // and not the reverse. The stable sort keeps cars with equal times in their list order.
    std::stable_sort(v.begin(), v.end(), [](const AI::CollisionInfo *a, const AI::CollisionInfo *b) {
        return a->collision_start_time < b->collision_start_time;
    });
    for (std::size_t i = 0; i < v.size(); ++i) {
        AI::CollisionInfo &ci = *v[i];
        if (ci.passing != AI::LEFT && ci.passing != AI::RIGHT)
            continue;
        for (std::size_t j = i + 1; j < v.size(); ++j) {
            AI::CollisionInfo &cj = *v[j];
            if (cj.passing != AI::LEFT && cj.passing != AI::RIGHT)
                continue;
            // The second collision begins after the first is over, so the two don't share the road
            // at the same time.
            if (cj.collision_start_time > ci.collision_end_time)
                continue;
            const float hi = (ci.distance_left + ci.distance_right) * 0.5f;
            const float hj = (cj.distance_left + cj.distance_right) * 0.5f;
            const float cI = ci.distance_left + hi, cJ = cj.distance_left + hj;
            if (std::fabs(cI - cJ) < 0.3f + hi + hj) {
                // The later car takes the tighter limits of the two. A positive distance_left
                // means open, so the smaller one is stricter; distance_right is open when
                // negative, so the larger one is: -3 and -1 give -1.
                cj.gap_left = std::min(ci.gap_left, cj.gap_left);
                cj.gap_right = std::min(ci.gap_right, cj.gap_right);
                cj.distance_left = std::min(ci.distance_left, cj.distance_left);
                cj.distance_right = std::max(ci.distance_right, cj.distance_right);
            }
        }
    }
}

// Fires nitrous at random intervals when there is speed to gain, no slowing ahead and enough of
// the race behind the car for the stages already used.
void AIRaceTactic::DoNOS(float dt) {
    mNOSTimer -= dt;
    if (mNOSTimer > 0.0f)
        return;
    // Refilled before the checks, so a failed check also costs a wait of 3 to 9 seconds.
    mNOSTimer = 3.0f + 6.0f * SimDraw() / 65536.0f;
    AIVehicle *ai = GetAI();
    if (!ai || !mVehicle)
        return;
    const float speed = mVehicle->GetSpeed();
    if (speed > ai->GetTopSpeed() - 8.333334f || speed < 13.888889f)
        return;
    const IEngine *engine = GetOwner() ? GetOwner()->QueryInterface<IEngine>() : nullptr;
    if (!engine || !engine->HasNOS() || engine->IsNOSEngaged() || engine->GetNOSNumStages() <= 0)
        return;
    const GRacerInfo *racer = AIVehicle::FindRacerInfo(GetOwner());
    if (!racer)
        return;
    Attrib::Gen::nos nos(NosCollection(mVehicle));
    if (!nos.GetConstCollection())
        nos.Change(Attrib::StringToKey("default"));
    const unsigned int stages = nos.GetLayoutPointer() ? nos.NOS_NUM_STAGES() : 0u;
    // A collection without stages takes no decision (the share would divide by 0).
    if (stages == 0)
        return;
    // Spreads the stages over the race. With 3 of 5 left, 40 percent are used, so the next waits
    // until 30 percent of the race is done, given the 10 points of leeway.
    const float used = static_cast<float>(static_cast<int>(stages) - engine->GetNOSNumStages()) * 100.0f /
                       static_cast<float>(stages);
    if (racer->mStats.mLocal.mPctRaceComplete + 10.0f < used)
        return;
    const driveline::gate_vector<78> &gates = ai->GetDriveGates();
    float before = speed;
    // A single gate planned slower than the one before it, or a first gate slower than the car is
    // now, means slowing ahead, and the shot is held back.
    for (std::size_t i = 0; i < gates.size(); ++i) {
        if (gates[i].speed < before)
            return;
        before = gates[i].speed;
    }
    if (IInput *input = GetOwner()->QueryInterface<IInput>())
        input->SetControlNOS(true);
}

// Times the shot so that the burn ends near a checkpoint. Unlike DoNOS it doesn't refill the timer
// first, so a failed early check is simply tried again at the next update.
void AIRaceTactic::DoTopSpeedNOS(float dt) {
    mNOSTimer -= dt;
    if (mNOSTimer > 0.0f)
        return;
    AIVehicle *ai = GetAI();
    if (!ai || !mVehicle)
        return;
    const float speed = mVehicle->GetSpeed();
    if (speed < 13.888889f)
        return;
    const IEngine *engine = GetOwner() ? GetOwner()->QueryInterface<IEngine>() : nullptr;
    if (!engine || !engine->HasNOS() || engine->IsNOSEngaged() || engine->GetNOSNumStages() <= 0)
        return;
    const Attrib::Gen::nos nos(NosCollection(mVehicle));
    const float burn = nos.GetLayoutPointer() ? nos.NOS_CAPACITY() : 0.0f;
    const driveline::gate_vector<78> &gates = ai->GetDriveGates();
    unsigned int index = 0;
    UMath::Vector3 end = mVehicle->GetPosition();
    float endSpeed = speed;
    // Walks the driveline for the length of the burn to find where the car will be when it ends.
    // If the gates run out first, the last gate stands in for that place; fewer than two gates
    // give no estimate.
    if (!driveline::walk_timestep_along_driveline(gates, burn, index, end, endSpeed)) {
        if (gates.size() < 2)
            return;
        const driveline::road_gate &last = gates[gates.size() - 1];
        const vec2 p = last.get_cross();
        end = UMath::Vector3(p.x, last.height, p.y);
        endSpeed = last.speed;
    }
    const GRacerInfo *racer = AIVehicle::FindRacerInfo(GetOwner());
    const GRaceParameters *parms = GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
    if (!racer || !parms)
        return;
    const int hit = racer->mStats.mLocal.mCheckpointsHitThisLap;
    // Checkpoints hit this lap also serve as the index of the next one. The remaining count is a
    // divisor further down, so it has to be positive.
    const int remaining = static_cast<int>(parms->GetNumCheckpoints()) - hit;
    if (remaining <= 0 || hit < 0)
        return;
    auto distanceTo = [&](unsigned int index) {
        UMath::Vector3 cp;
        parms->GetCheckpointPosition(index, cp);
        const float dx = cp.x - end.x, dy = cp.y - end.y, dz = cp.z - end.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    // A car without a top speed looks again after the least wait.
    const float top = ai->GetTopSpeed();
    // The time to cover the distance at top speed, but at least 0.05: a distance of 100 at 50
    // waits 2 seconds.
    auto wait = [&](float d) { return top > 0.0f ? std::max(0.05f, d / top) : 0.05f; };
    const float d = distanceTo(static_cast<unsigned int>(hit));
    if (d > 20.0f) {
        mNOSTimer = wait(d);
        return;
    }
    const float r = SimDraw() / 65536.0f;
    // The chance of firing is stages left over checkpoints left. Two stages for four checkpoints
    // fire about half the time, and with at least as many stages as checkpoints the shot isn't
    // skipped.
    if (static_cast<float>(engine->GetNOSNumStages()) / static_cast<float>(remaining) < r) {
        const unsigned int next = static_cast<unsigned int>(hit) + 1u;
        // After a skipped checkpoint the wait is measured to the following one, so the draw isn't
        // repeated at once for the same place. At the last checkpoint there is no next, and the
        // distance already found is used.
        mNOSTimer = wait(next < parms->GetNumCheckpoints() ? distanceTo(next) : d);
        return;
    }
    if (IInput *input = GetOwner()->QueryInterface<IInput>())
        input->SetControlNOS(true);
}
