/*
 * Chooses one deliberate driving error at a time for a computer-driven car and applies it. On an
 * update the container checks that mistakes are allowed, rerolls the enabled flags if their timer
 * has run out, scores the enabled mistakes and runs the best. Scoring is not read-only: the
 * bumping mistakes pick their target there, and their BeginMistake and Update rely on it. A
 * running mistake acts through the car's AI by changing aggression, collision handling, line
 * offset or staging boost.
 */
#include "AI/common/mistakes/AIMistakeContainer.hpp"

#include <cmath>

#include "AI/common/AIPlane.hpp"
#include "AI/common/AIVehicle.hpp"
#include "Animation/NIS.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/AttribSys/aggression.hpp"
#include "Generated/AttribSys/mistakes.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/Sim.hpp"

namespace {

using namespace AIPlane;

vec2 PositionOf(const IVehicleAI *ai) {
    const IVehicle *v = ai ? ai->GetVehicle() : nullptr;
    return v ? Flat(v->GetPosition()) : vec2();
}
float SpeedOf(const IVehicleAI *ai) {
    const IVehicle *v = ai ? ai->GetVehicle() : nullptr;
    return v ? v->GetSpeed() : 0.0f;
}

// Rows of the car's collision body: 0 its right, 2 its forward.
vec2 Row(const AIVehicle *ai, int row) {
    const ICollisionBody *b = ai ? ai->GetCollisionBody() : nullptr;
    // Without a collision body the flat axes stand in, so the projections onto right and forward
    // still have a direction.
    if (!b)
        return row == 0 ? vec2(1.0f, 0.0f) : vec2(0.0f, 1.0f);
    const UMath::Matrix4 &m = b->GetMatrix4();
    return Flat(row == 0 ? m.v0 : m.v2);
}
vec2 OwnPosition(const AIVehicle *ai) {
    const ICollisionBody *b = ai ? ai->GetCollisionBody() : nullptr;
    if (b)
        return Flat(b->GetPosition());
    return PositionOf(ai);
}

// A point's place between a gate's reference lines, 0 to 1 (0.5 on a gate without width).
float LineFraction(const driveline::road_gate &g, const vec2 &q) {
    const float width = g.rightline - g.leftline;
    if (std::fabs(width) < 1e-5f)
        return 0.5f;
    // With lines at -4 and 4, a point 2 to the right gives (2 + 4) / 8 = 0.75; points beyond
    // either line are held at 0 or 1.
    return Clamp((Dot(g.direction, q - g.position) - g.leftline) / width, 0.0f, 1.0f);
}

// A missing instance or attribute reads as 0. The stored value is reinterpreted without a type
// check, so the name must belong to a float attribute.
float Optional(const Attrib::Instance *instance, const char *name) {
    if (!instance)
        return 0.0f;
    const void *p = instance->GetAttributePointer(Attrib::StringToKey(name), 0);
    return p ? *static_cast<const float *>(p) : 0.0f;
}

} // namespace

// Starting the timer at the current time lets the ControlMistakes call below pass its check at
// once. The list is still empty then, as derived constructors fill it later, so that call only
// schedules the first real roll. Until it comes, mistakes keep the flag their own constructors
// gave them.
AIMistakeContainer::AIMistakeContainer(AIMistakeContainerParams *params)
    : mAI(params ? params->mAI : nullptr), mCurrentMistake(nullptr), mMistakes(),
      mNextMistake(Sim::GetTime()), mEnabled(false), mRequestBrakeFlag(false) {
    ControlMistakes();
}

AIMistakeContainer::~AIMistakeContainer() {
    for (AIMistake *m : mMistakes)
        delete m;
    mMistakes.clear();
}

FASTMEM_CLASS_OPERATORS(AIMistakeContainer)

AIMistake *AIMistakeContainer::AddMistake(const char *name) {
    AIMistakeParams params{mAI};
    AIMistake *m = AIMistake::CreateInstance(UCrc32(stringhash32(name)), &params);
    // A null result is not stored, so the loops over the list can use its entries unchecked.
    if (m)
        mMistakes.push_back(m);
    return m;
}

// Disabling the mistake as well as finishing it keeps Update from choosing it again before a later
// roll enables it. Other mistakes keep their flags and may still run during the delay. Stopping at
// time 100 with a delay of 3 allows no roll before 103.
void AIMistakeContainer::StopMistake(float delay) {
    if (mCurrentMistake) {
        mCurrentMistake->FinishMistake();
        mCurrentMistake->SetEnabled(false);
        mCurrentMistake = nullptr;
    }
    mNextMistake = Sim::GetTime() + delay;
}

void AIMistakeContainer::ControlMistakes() {
    const float now = Sim::GetTime();
    if (now < mNextMistake)
        return;
    mNextMistake = now + 5.0f + bRandom(2.0f);
    // Each mistake rolls on its own, so several or none may end up enabled. The running one skips
    // the roll, so that a reroll cannot cut it off midway.
    for (AIMistake *m : mMistakes) {
        if (m == mCurrentMistake)
            m->SetEnabled(true);
        else
            m->SetEnabled(bRandom(1.0f) <= m->GetProbability());
    }
}

// Holds mistakes back during an NIS, while the car is staging and once its racer has completed the
// race. A car without racer info counts as still racing.
bool AIMistakeContainer::ShouldCheckForMistakes() {
    if (INIS::mInstance || !mAI)
        return false;
    const IVehicle *v = mAI->GetVehicle();
    if (!v || v->IsStaging())
        return false;
    const GRacerInfo *racer = AIVehicle::FindRacerInfo(mAI->GetSimable());
    return !(racer && racer->IsFinishReason(GRacerInfo::kReason_Completed));
}

void AIMistakeContainer::Update(float dt) {
    // Leaving here changes nothing: the current mistake stays current without being updated, and a
    // pending brake request stays set.
    if (!ShouldCheckForMistakes())
        return;
    ControlMistakes();
    AIMistake *best = nullptr;
    // The strict comparison against 0 means a score of 0 never runs, and on a tie the mistake
    // added first wins.
    float bestScore = 0.0f;
    for (AIMistake *m : mMistakes) {
        if (!m->IsEnabled())
            continue;
        const float s = m->GetScore(dt);
        if (s > bestScore) {
            best = m;
            bestScore = s;
        }
    }
    if (!best) {
        // Dropped without its finish call, on purpose.
        mCurrentMistake = nullptr;
    } else {
        // The old mistake finishes before the new one begins. mCurrentMistake changes only
        // afterwards, so IsCurrentMistake is still false inside BeginMistake but true by the first
        // Update.
        if (best != mCurrentMistake) {
            if (mCurrentMistake)
                mCurrentMistake->FinishMistake();
            best->BeginMistake();
        }
        mCurrentMistake = best;
        best->Update(dt);
    }
    // Cleared last, so a request made by another car remains readable through this car's whole
    // update.
    mRequestBrakeFlag = false;
}

// The order settles ties: side and back bumping both score 1, so side bumping wins when both
// apply, and either beats the late brake's 0.5.
AIGripMistakeContainer::AIGripMistakeContainer(AIMistakeContainerParams *params)
    : AIMistakeContainer(params) {
    AddMistake("AILateBrakeMistake");
    AddMistake("AISideBumpingMistake");
    AddMistake("AIBackBumpingMistake");
    AddMistake("AIBrakeTooMuchMistake");
}

AIDragMistakeContainer::AIDragMistakeContainer(AIMistakeContainerParams *params)
    : AIMistakeContainer(params) {
    AddMistake("AIDragStagingMistake");
}

// Unlike the base rule, this lets mistakes run during drag staging, which the staging mistake
// needs; any other staging still blocks them. It does not look at whether the race is completed.
bool AIDragMistakeContainer::ShouldCheckForMistakes() {
    if (INIS::mInstance || !mAI)
        return false;
    const IVehicle *v = mAI->GetVehicle();
    if (!v)
        return false;
    return !v->IsStaging() || v->IsDragStaging();
}

AIMistake::AIMistake(AIMistakeParams *params) : mAI(params ? params->mAI : nullptr), mEnabled(true) {}

FASTMEM_CLASS_OPERATORS(AIMistake)

bool AIMistake::IsCurrentMistake() const {
    const AIMistakeContainer *c = mAI ? mAI->GetMistakeContainer() : nullptr;
    return c && c->GetCurrentMistake() == this;
}

AILateBrakeMistake::AILateBrakeMistake(AIMistakeParams *params) : AIMistake(params), mTimeActive(0.0f) {
    // Overrides the base's enabled default, so the mistake waits for a roll to switch it on.
    SetEnabled(false);
}

float AILateBrakeMistake::GetProbability() {
    const Attrib::Gen::mistakes *m = mAI ? mAI->GetMistakesAttributes() : nullptr;
    return m && m->GetLayoutPointer() ? m->LateBrakeProbability() : 0.0f;
}

float AILateBrakeMistake::GetScore(float) {
    // Ends a run after 15 s. The time counts only while this mistake is current, because a stale
    // value from an earlier run is reset in BeginMistake.
    if (IsCurrentMistake() && mTimeActive > 15.0f)
        return 0.0f;
    if (!mAI || mAI->GetDriveGates().empty())
        return 0.0f;
    const driveline::road_gate &g = mAI->GetDriveGates()[0];
    const float lateral = Dot(g.direction, OwnPosition(mAI) - g.position);
    // The car must be strictly between the borders of its first drive gate.
    if (!(g.leftborder < lateral && lateral < g.rightborder))
        return 0.0f;
    float c = 0.0f;
    // Absolute values keep opposite bends from cancelling out. Four samples of 0.006 add up to
    // 0.024, which passes the 0.02 limit.
    for (unsigned int i : {12u, 24u, 36u, 48u})
        c += std::fabs(mAI->GetGateCurvature(i, 200.0f));
    return c > 0.02f ? 0.5f : 0.0f;
}

void AILateBrakeMistake::Update(float dt) {
    mTimeActive += dt;
    mAI->SetMinBrakeAggression(4.0f);
    mAI->SetMinCornerAggression(2.5f);
}

AISideBumpingMistake::AISideBumpingMistake(AIMistakeParams *params)
    : AIMistake(params), mTarget(nullptr), mTargetSpeed(0.0f) {
    SetEnabled(false);
}

float AISideBumpingMistake::GetProbability() {
    const Attrib::Gen::aggression *a = mAI ? mAI->GetAggressionAttributes() : nullptr;
    // Half the bias serves as the probability: a bias of 0.6 gives 0.3.
    return a && a->GetLayoutPointer() ? a->SideBumpBias() * 0.5f : 0.0f;
}

float AISideBumpingMistake::GetScore(float) {
    if (!mAI)
        return 0.0f;
    const vec2 me = OwnPosition(mAI), forward = Row(mAI, 2);
    // A running bump tolerates 3 units of fore-and-aft offset, while a new one needs less than 2,
    // so small shifts do not end it right after it starts.
    if (IsCurrentMistake()) {
        if (!mTarget)
            return 0.0f;
        return std::fabs(Dot(PositionOf(mTarget) - me, forward)) < 3.0f ? 1.0f : 0.0f;
    }
    const float mySpeed = SpeedOf(mAI);
    IVehicleAI *best = nullptr;
    float bestAlong = 2.0f;
    for (AIAvoidable *n : mAI->GetAvoidableNeighbors()) {
        UCOM::IUnknown *obj = n ? n->GetAvoidableObject() : nullptr;
        IVehicleAI *other = obj ? obj->QueryInterface<IVehicleAI>() : nullptr;
        if (!other || other == static_cast<IVehicleAI *>(mAI))
            continue;
        const float along = std::fabs(Dot(PositionOf(other) - me, forward));
        // Picks the neighbour most nearly level with the car, at a speed within 10 of its own.
        // Sideways distance is not tested here.
        if (along < bestAlong && std::fabs(SpeedOf(other) - mySpeed) < 10.0f) {
            best = other;
            bestAlong = along;
        }
    }
    if (!best)
        return 0.0f;
    // Stored during scoring because BeginMistake reads this target's speed.
    mTarget = best;
    return 1.0f;
}

void AISideBumpingMistake::BeginMistake() {
    mTargetSpeed = SpeedOf(mTarget);
}

void AISideBumpingMistake::Update(float) {
    if (!mAI || !mTarget)
        return;
    if (AI::CollisionInfo *c = mAI->GetCollisionInfo(mTarget)) {
        c->passing = AI::IGNORE_VEHICLE;
        // The other car is ignored as an obstacle until it falls below the speed it had at the
        // start. Then this car may brake, down to the midpoint of its own speed and that starting
        // speed: 40 and 30 give 35.
        if (SpeedOf(mTarget) < mTargetSpeed) {
            c->passing = AI::BRAKE;
            c->min_brake_speed = 0.5f * c->my_info.speed + 0.5f * mTargetSpeed;
            // Fades from 1 right at a collision to 0 after 0.05 s; at 0.02 s it is 0.6.
            c->weight = 1.0f - std::min(1.0f, c->time_since_collision * 20.0f);
        }
    }
    const float lateral = Dot(PositionOf(mTarget) - OwnPosition(mAI), Row(mAI, 0));
    const driveline::gate_vector<78> *his = mTarget->GetGateVector();
    const driveline::gate_vector<78> &mine = mAI->GetDriveGates();
    // Steers only when the target is more than 3 units to the side; the size checks protect index
    // 5 in both gate lists.
    if (std::fabs(lateral) <= 3.0f || !his || his->size() < 6 || mine.size() < 6)
        return;
    const driveline::road_gate &hg = (*his)[5];
    // Aims 3 units beyond the cross point of the target's gate, on the side where the target lies,
    // so the car presses towards it.
    const vec2 q = hg.get_cross() + hg.direction * (lateral > 0.0f ? 3.0f : -3.0f);
    mAI->SetTargetLineOffset(LineFraction(mine[5], q));
}

AIBackBumpingMistake::AIBackBumpingMistake(AIMistakeParams *params)
    : AIMistake(params), mTarget(nullptr), mLastTargetSpeed(0.0f), mAverageSpeed(0.0f), mLastBumping(0.0f) {
    SetEnabled(false);
}

float AIBackBumpingMistake::GetProbability() {
    const Attrib::Gen::aggression *a = mAI ? mAI->GetAggressionAttributes() : nullptr;
    return a && a->GetLayoutPointer() ? a->RearBumpBias() * 0.5f : 0.0f;
}

float AIBackBumpingMistake::IsBumpable(IVehicleAI *other, float distance) const {
    if (!other || distance < 0.0f || distance > 10.0f)
        return 0.0f;
    const float side = std::fabs(Dot(PositionOf(other) - OwnPosition(mAI), Row(mAI, 0)));
    // The allowed sideways offset widens with distance, from 1 at contact to 1.5 at 5 units and 2
    // at 10.
    return side < 1.0f + 0.1f * distance ? 1.0f : 0.0f;
}

float AIBackBumpingMistake::GetScore(float) {
    if (!mAI)
        return 0.0f;
    // Finds the nearest car within 10 units ahead whose left and right distances straddle this
    // car's path.
    const AI::CollisionInfo *ahead = nullptr;
    for (const AI::CollisionInfo *c : *mAI->GetCollisionInfos())
        if (c->current_distance > 0.0f && c->current_distance < 10.0f && c->distance_left < 0.0f &&
            c->distance_right > 0.0f && (!ahead || c->current_distance < ahead->current_distance))
            ahead = c;
    if (IsCurrentMistake()) {
        // The gap to the chosen target is measured afresh, since the nearest car ahead may be a
        // different one.
        const float d = Dot(PositionOf(mTarget) - OwnPosition(mAI), Row(mAI, 2));
        float score = IsBumpable(mTarget, d);
        if (ahead && ahead->his_info.ai != mTarget &&
            IsBumpable(ahead->his_info.ai, ahead->current_distance) > score)
            score = 0.0f;
        return score;
    }
    // A new target is taken only when more than 2 s have passed since FinishMistake last ran.
    if (ahead && Sim::GetTime() - mLastBumping > 2.0f) {
        mTarget = ahead->his_info.ai;
        return IsBumpable(mTarget, ahead->current_distance);
    }
    return 0.0f;
}

void AIBackBumpingMistake::BeginMistake() {
    // Starting both at the target's present speed keeps the average from having to climb from 0.
    mLastTargetSpeed = mAverageSpeed = SpeedOf(mTarget);
}

void AIBackBumpingMistake::FinishMistake() {
    mLastBumping = Sim::GetTime();
}

void AIBackBumpingMistake::Update(float) {
    if (!mAI || !mTarget)
        return;
    const float v = SpeedOf(mTarget);
    // The average follows a target that speeds up quickly and one that slows down slowly, so the
    // car keeps pushing when the target brakes. From 30, a target at 40 moves it to 35, one at 20
    // only to 29.5. mLastTargetSpeed stays at the speed from the start of the bump, and the step
    // is per call, not scaled by time.
    const float k = (v > mLastTargetSpeed && v > mAverageSpeed) ? 0.5f : 0.05f;
    mAverageSpeed += k * (v - mAverageSpeed);
    if (AI::CollisionInfo *c = mAI->GetCollisionInfo(mTarget)) {
        c->passing = AI::BRAKE;
        c->min_brake_speed = mAverageSpeed;
        c->weight = 1.0f - std::min(1.0f, c->time_since_collision * 20.0f);
        const driveline::gate_vector<78> &mine = mAI->GetDriveGates();
        // Steers at the target's position, expressed as a fraction across this car's own gate; the
        // index is checked first because the gate list may be shorter.
        if (c->my_info.gates_idx < mine.size())
            mAI->SetTargetLineOffset(LineFraction(mine[c->my_info.gates_idx], c->his_info.position));
    }
    mAI->SetMinCornerAggression(1.1f);
    mAI->SetMinBrakeAggression(1.1f);
    // Asks the car ahead to brake through its own container, where the flag lasts until that
    // container next completes an update.
    if (AIMistakeContainer *theirs = mTarget->GetMistakeContainer())
        theirs->RequestBrake();
}

AIDragStagingMistake::AIDragStagingMistake(AIMistakeParams *params) : AIMistake(params), mTargetBoost(1.0f) {}

float AIDragStagingMistake::GetScore(float) {
    const IVehicle *v = mAI ? mAI->GetVehicle() : nullptr;
    return v && v->IsDragStaging() ? 1.0f : 0.0f;
}

void AIDragStagingMistake::BeginMistake() {
    if (!mAI)
        return;
    const Attrib::Gen::aggression *a = mAI->GetAggressionAttributes();
    const float lo = Optional(a, "DragStagingAbilityMin"), hi = Optional(a, "DragStagingAbilityMax");
    // Draws a boost between the two attributes: limits of 0.4 and 0.8 with a draw of 0.5 give 0.6.
    // With no attributes both limits are 0, and so is the boost.
    mTargetBoost = lo + (hi - lo) * bRandom(1.0f);
    mAI->SetDragStagingTargetBoost(mTargetBoost);
}

void AIDragStagingMistake::FinishMistake() {
    // Puts the car back to the same boost of 1 that a new mistake starts with.
    if (mAI)
        mAI->SetDragStagingTargetBoost(1.0f);
}

float AIBrakeTooMuchMistake::GetProbability() {
    const Attrib::Gen::mistakes *m = mAI ? mAI->GetMistakesAttributes() : nullptr;
    return m && m->GetLayoutPointer() ? m->BrakeTooMuchProbability() : 0.0f;
}

void AIBrakeTooMuchMistake::Update(float) {
    if (!mAI)
        return;
    mAI->SetBrakeAggression(0.8f);
    mAI->SetCornerAggression(0.8f);
}
