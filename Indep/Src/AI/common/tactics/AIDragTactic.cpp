// The computer drag racer's strategy and tactic.

#include <cmath>

#include "AI/common/AIPlane.hpp"
#include "AI/common/AIVehicle.hpp"
#include "AI/common/tactics/AIStrategy.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/AttribSys/aggression.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Nokra/bMath.hpp"

namespace {

using namespace AIPlane;

// An optional aggression figure, read by its name; 0 when missing.
float Optional(const AIVehicle *ai, const char *name) {
    const Attrib::Gen::aggression *a = ai ? ai->GetAggressionAttributes() : nullptr;
    // The value is read as a float with no type check, so the name has to belong to a float
    // attribute.
    const void *p = a ? a->GetAttributePointer(Attrib::StringToKey(name), 0) : nullptr;
    return p ? *static_cast<const float *>(p) : 0.0f;
}

// Gives false when no race status or no race parameters exist, so Update then weaves as in an
// ordinary drag race.
bool IsWheelieRace() {
    const GRaceParameters *parms = GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
    if (!parms)
        return false;
    const GRace::Type t = parms->GetRaceType();
    return t == GRace::kRaceType_Drag_Wheelie_HeadsUp || t == GRace::kRaceType_Drag_Wheelie_Mixed ||
           t == GRace::kRaceType_Drag_Wheelie_Class;
}

} // namespace

AIDragStrategy::AIDragStrategy(AIStrategyParams *params) : AIStrategy(params) {
    AddTactic("AIDragTactic");
}

// The offset of 1000 lies outside the 0 to 1 range of LanePosition. A measured lane replaces it in
// BeginTactic when there are gates, or in the slow branch of Update.
AIDragTactic::AIDragTactic(AITacticParams *params)
    : AIRaceTactic(params), mTimeSpentInWheelie(0.0f), mMaxOfStraightLimit(bSin(6.5707965f)),
      mCenterlineOffset(1000.0f), mElapsedTime(0.0f), mDirection(0.0f), mDuration(0.0f), mOffset(0.0f),
      mDoNOS(false), mCurrentGear(G_NEUTRAL) {}

// Projects the car onto the first gate's direction and scales the result between the gate's two
// lines, 0 being the left line and 1 the right. With lines at -4 and 4 and the car at 2 the result
// is 6 / 8 = 0.75. Without gates, or with lines too close together to divide by, it gives the
// middle, 0.5.
float AIDragTactic::LanePosition() const {
    const AIVehicle *ai = GetAI();
    const ICollisionBody *body = ai ? ai->GetCollisionBody() : nullptr;
    if (!ai || ai->GetGateVector()->empty())
        return 0.5f;
    const driveline::road_gate &g = (*ai->GetGateVector())[0];
    const vec2 p = body ? Flat(body->GetPosition()) : (mVehicle ? Flat(mVehicle->GetPosition()) : vec2());
    const float width = g.rightline - g.leftline;
    if (std::fabs(width) < 1e-5f)
        return 0.5f;
    return Clamp((Dot(g.direction, p - g.position) - g.leftline) / width, 0.0f, 1.0f);
}

// Scores 1 in the race states from post-staging to race over, and 0 otherwise. While the car is
// still staging it returns before the throttle setting is touched.
float AIDragTactic::GetScore() {
    AIVehicle *ai = GetAI();
    if (!ai || (mVehicle && mVehicle->IsDragStaging()) || !GRaceStatus::Exists())
        return 0.0f;
    const GRacerInfo *r = GRaceStatus::Get().GetRacerInfo(ai->GetSimable());
    const int s = r ? r->GetState() : GRacerInfo::kState_None;
    const bool staged = s == GRacerInfo::kState_PostStaging || s == GRacerInfo::kState_Handicap ||
                        s == GRacerInfo::kState_Countdown || s == GRacerInfo::kState_Racing ||
                        s == GRacerInfo::kState_RaceOver;
    // Scoring has a side effect: the drag throttle follows the race state even before this tactic
    // is running.
    ai->SetUseDragThrottle(staged);
    return staged ? 1.0f : 0.0f;
}

void AIDragTactic::BeginTactic() {
    AIVehicle *ai = GetAI();
    if (!ai)
        return;
    const int n = static_cast<int>(ai->GetGateVector()->size());
    if (n > 0) {
        ai->SetDynamicGateCount(5);
        mCenterlineOffset = LanePosition();
        ai->SetTargetLineOffset(mCenterlineOffset);
        ai->CopyLineToGates(mCenterlineOffset, 0, n, true, true);
        ai->SetUseDragThrottle(false);
        if (ITransmission *box = ai->GetTransmission())
            box->Shift(G_NEUTRAL);
    }
    // Shifting by hand is set even when there are no gates; FinishTactic turns the automatic back
    // on.
    ai->SetAutomaticShift(false);
}

void AIDragTactic::FinishTactic() {
    if (AIVehicle *ai = GetAI()) {
        ai->SetUseDragThrottle(false);
        ai->SetAutomaticShift(true);
    }
}

void AIDragTactic::Update(float dt) {
    AIVehicle *ai = GetAI();
    if (!ai || ai->GetGateVector()->empty())
        return;
    const IChassis *chassis = ai->GetSuspension();
    // A compression of exactly 0 at wheel 0 or 1 is taken as a wheel off the ground.
    const bool wheelie =
        chassis && (chassis->GetCompression(0) == 0.0f || chassis->GetCompression(1) == 0.0f);
    const float speed = mVehicle ? mVehicle->GetSpeed() : 0.0f;
    // The weight grows by 0.01 a second and is applied to the already blended offset at each
    // update, so the drift gathers pace. At 10 seconds an offset of 0.6 becomes 0.1 * 0.78 + 0.9 *
    // 0.6 = 0.618. A slow car or a wheelie restarts the clock and takes the lane from where the
    // car really is.
    if (speed > 5.0f && !wheelie) {
        mElapsedTime += dt;
        const float w = Clamp(mElapsedTime * 0.01f, 0.0f, 1.0f);
        // The lane drifts towards the middle of its half of the road.
        mCenterlineOffset =
            (mCenterlineOffset > 0.5f ? w * 0.78f : w * 0.22f) + (1.0f - w) * mCenterlineOffset;
    } else {
        ai->SetDynamicGateCount(5);
        mElapsedTime = 0.0f;
        mCenterlineOffset = LanePosition();
    }
    DefaultCollisionResolution();
    if (!IsWheelieRace())
        DontDriveStraight(dt);
    // Has to come after DontDriveStraight, which spots a gear change by comparing with
    // mCurrentGear; DoNOS overwrites that field with the present gear.
    DoNOS(dt);
    ai->SetUseDragThrottle(true);
}

// Steers in three phases: at low speed it holds the lane exactly, up to 90 percent of the race it
// wanders around the lane by mOffset, and after that it lets the wander die away.
void AIDragTactic::DontDriveStraight(float dt) {
    AIVehicle *ai = GetAI();
    if (!ai)
        return;
    const float speed = mVehicle ? mVehicle->GetSpeed() : 0.0f;
    if (!GRaceStatus::Exists() || speed <= 15.0f) {
        ai->SetTargetLineOffset(mCenterlineOffset);
        ai->SetTargetLineOffsetForce(1.0f);
        ai->CopyLineToGates(mCenterlineOffset, 0, static_cast<int>(ai->GetGateVector()->size()), true, true);
        return;
    }
    const GRacerInfo *r = GRaceStatus::Get().GetRacerInfo(ai->GetSimable());
    if (!r)
        return;
    const float f = r->GetPctRaceComplete() * 0.01f;
    if (f < 0.9f) {
        mDuration -= dt;
        const ITransmission *box = ai->GetTransmission();
        const GearID gear = box ? box->GetGear() : mCurrentGear;
        // Kept as tuned: the offset is clamped to 0.15, so the last test
        // never holds.
        if (mDuration < 0.0f || gear != mCurrentGear || std::fabs(mOffset) == 0.2f) {
            // A new spell of wandering picks its side by a coin toss and lasts at most 2.5
            // seconds, or until the next gear change.
            mDirection = bRandom(1.0f) > 0.5f ? 1.0f : -1.0f;
            mDuration = bRandom(1.0f) * 2.5f;
        }
        // The step is taken once per update. An ability of 0, also used when the attribute is
        // missing, gives 1/60 of the lane range; an ability of 1 gives no step at all.
        const float lo = (1.0f - Optional(ai, "DragSteeringAbilityMin")) / 60.0f;
        const float hi = (1.0f - Optional(ai, "DragSteeringAbilityMax")) / 60.0f;
        const float step = lo + (hi - lo) * bRandom(1.0f);
        mOffset = Clamp(mOffset + mDirection * step, -0.15f, 0.15f);
        float target = mCenterlineOffset + mOffset;
        // The stored offset is cut back along with the target, so it can't build up beyond the
        // road edge. With the lane at 0.1 and an offset of -0.15, the target becomes 0 and the
        // offset -0.1.
        if (target < 0.0f) {
            mOffset = -mCenterlineOffset;
            target = 0.0f;
        } else if (target > 1.0f) {
            mOffset = 1.0f - mCenterlineOffset;
            target = 1.0f;
        }
        ai->SetTargetLineOffset(target);
        ai->SetTargetLineOffsetForce(1.0f);
        return;
    }
    // The weave fades out towards the finish.
    const float g = (f - 0.9f) * 10.0f;
    // At 95 percent of the race g is 0.5 and half of the last offset remains. mOffset itself stays
    // unchanged, so the fade depends on progress alone.
    ai->SetTargetLineOffset(g > 1.0f ? mCenterlineOffset : mCenterlineOffset + (1.0f - g) * mOffset);
    ai->SetTargetLineOffsetForce(0.01f);
}

void AIDragTactic::DoNOS(float) {
    AIVehicle *ai = GetAI();
    if (!ai)
        return;
    const ITransmission *box = ai->GetTransmission();
    const GearID gear = box ? box->GetGear() : mCurrentGear;
    // Kept as tuned: a chance of 1 never uses nitrous, 0 almost always does.
    if (gear != mCurrentGear && gear > G_FIRST && !mDoNOS)
        mDoNOS = Optional(ai, "DragUseNOSChance") < bRandom(1.0f);
    // Stored before the early returns below, so that each gear change leads to one draw at most.
    mCurrentGear = gear;
    if (!mDoNOS || !mVehicle || mVehicle->GetSpeed() < 13.888889f)
        return;
    ISimable *owner = GetOwner();
    const IEngine *engine = owner ? owner->QueryInterface<IEngine>() : nullptr;
    IInput *input = owner ? owner->QueryInterface<IInput>() : nullptr;
    // mDoNOS stays set once drawn, so this test runs at every later update and asks for nitrous
    // again whenever it is idle and stages remain.
    if (engine && engine->HasNOS() && !engine->IsNOSEngaged() && engine->GetNOSNumStages() != 0 && input)
        input->SetControlNOS(true);
}
