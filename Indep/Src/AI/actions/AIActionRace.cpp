/*
 * Drives a computer racer through a race and, in a separate test action, measures how steering
 * turns into path curvature. Messages on the gameplay port and a physics task settle when the car
 * may start. Each Update first refreshes the route to the race target, then lets the vehicle AI
 * work over its gates, and only then picks a speed and an aim point from those gates and hands
 * both to DoDriving. After the finish it can brake, bleed off speed or move the car to the road's
 * edge. The steering test replaces Update entirely and works the input controls itself.
 */
#include "AI/actions/AIActionRace.hpp"

#include <algorithm>
#include <cmath>

#include "AI/DriveLine/DriveLineSpeed.hpp"
#include "AI/common/AITarget.hpp"
#include "AI/common/AIVehicle.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MNotifyRacerReady.hpp"
#include "Generated/Messages/MNotifyRacerStarted.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bMath.hpp"
#include "Physics/Behavior.hpp"

namespace {

// Both race callbacks are added to this one port, so every racer's ready and started messages
// arrive here and the handlers must pick out their own.
const EventSys::Hash32 kGameplayPort("Gameplay");

// Null outside a race as well as when the race has no parameters, so callers test one pointer
// instead of two conditions.
const GRaceParameters *RaceParameters() {
    return GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
}

// Without a body the result is +z, which gives callers a usable unit direction in place of a zero
// vector.
UMath::Vector3 Forward(const IRigidBody *rb) {
    UMath::Vector3 f(0.0f, 0.0f, 1.0f);
    if (rb)
        rb->GetForwardVector(f);
    return f;
}

// Wraps a lap percentage, so 110 becomes 10. Truncation keeps the sign, so -10 stays -10; a caller
// that subtracts must add 100 first to get a result from 0 up to 100.
float Mod100(float x) {
    return x - 100.0f * std::trunc(x / 100.0f);
}

} // namespace

// The start value of mLastFindPosition lies 1e8 below the world, so no real target is within 1
// unit of it and the first pass through the route code in Update must search.
AIActionRaceBase::AIActionRaceBase(AIActionParams *params, float score)
    : AIAction(params, score), mIRigidBody(nullptr), mIEngine(nullptr), mIVehicle(nullptr), mIInput(nullptr),
      mCheater(nullptr), mLastFindPosition(0.0f, -1e8f, 0.0f), mPerpetrator(nullptr),
      mLaneType(WRoadNav::kLaneRacing), mResetTask{}, hRacerReadyCallback{}, hRacerStartedCallback{},
      mCountDownTimer(-3.0f) {
    // A tutorial race uses the traffic lane instead of the racing lane; BeginAction, Update and
    // FinishAction all write this choice to the navigator.
    const GRaceParameters *parms = RaceParameters();
    if (parms && parms->GetIsTutorialRace())
        mLaneType = WRoadNav::kLaneTraffic;
    if (ISimable *owner = GetOwner()) {
        mIRigidBody = owner->GetRigidBody();
        mIEngine = owner->QueryInterface<IEngine>();
        mIVehicle = owner->QueryInterface<IVehicle>();
        mIInput = owner->QueryInterface<IInput>();
        mCheater = owner->QueryInterface<ICheater>();
        mPerpetrator = owner->QueryInterface<IPerpetrator>();
    }
    // The handlers hold this object's address from here on, not just between BeginAction and
    // FinishAction, so the destructor has to destroy them.
    hRacerReadyCallback = Zodeze::Handler::MemberHandler<MNotifyRacerReady, AIActionRaceBase>(
                              this, &AIActionRaceBase::RacerReadyHandler)
                              ._AddToPort(kGameplayPort);
    hRacerStartedCallback = Zodeze::Handler::MemberHandler<MNotifyRacerStarted, AIActionRaceBase>(
                                this, &AIActionRaceBase::RacerStartedHandler)
                                ._AddToPort(kGameplayPort);
}

// Removes the task again in case the action is deleted without FinishAction having run; the empty
// handle marks it as already gone.
AIActionRaceBase::~AIActionRaceBase() {
    if (mResetTask != HSIMTASK{}) {
        RemoveTask(mResetTask);
        mResetTask = HSIMTASK{};
    }
    Zodeze::Handler::Destroy(hRacerReadyCallback);
    Zodeze::Handler::Destroy(hRacerStartedCallback);
}

// The cached interfaces belong to mechanics that can be swapped while the action lives, so the
// matching pointer is fetched anew. It may become null, which is why the methods test these
// pointers on each use.
void AIActionRaceBase::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_AI.mHash32)
        mIInput = GetOwner() ? GetOwner()->QueryInterface<IInput>() : nullptr;
    else if (mechanic.GetValue() == BEHAVIOR_MECHANIC_RIGIDBODY.mHash32)
        mIRigidBody = mAI ? mAI->QueryInterface<IRigidBody>() : nullptr;
    else if (mechanic.GetValue() == BEHAVIOR_MECHANIC_ENGINE.mHash32)
        mIEngine = GetOwner() ? GetOwner()->QueryInterface<IEngine>() : nullptr;
}

// Arms the countdown: the car is ready but held, and OnTask has to add up three seconds before the
// timer climbs from -3 to 0 and releases it.
void AIActionRaceBase::RacerReadyHandler(const MNotifyRacerReady &msg) {
    if (!GetOwner() || !mAI || msg.fRacer != GetOwner()->GetInstanceHandle())
        return;
    mAI->SetReadyToStart(true);
    mAI->SetCanStart(false);
    mCountDownTimer = -3.0f;
}

// Releases the car at once. Setting the timer to 0 keeps OnTask from holding a countdown of its
// own after the official start.
void AIActionRaceBase::RacerStartedHandler(const MNotifyRacerStarted &msg) {
    if (!GetOwner() || !mAI || msg.fRacer != GetOwner()->GetInstanceHandle())
        return;
    mAI->SetReadyToStart(true);
    mAI->SetCanStart(true);
    mCountDownTimer = 0.0f;
}

// The countdown advances on whichever task arrives, but only the action's own task is reported as
// handled. The second half of that test keeps an empty handle from matching when no task is
// scheduled.
bool AIActionRaceBase::OnTask(HSIMTASK task, float dt) {
    if (mAI && mAI->ReadyToStart()) {
        mCountDownTimer += dt;
        if (mCountDownTimer >= 0.0f)
            mAI->SetCanStart(true);
    }
    if (task == mResetTask && mResetTask != HSIMTASK{}) {
        if (mAI)
            mAI->CheckOffPath(false);
        return true;
    }
    return false;
}

// Tries the car's position and heading on a temporary navigator, so a failed attempt leaves the
// AI's own navigator untouched. The action can start only where that yields a valid spot on the
// road network.
bool AIActionRaceBase::CanBeAttempted(float) {
    if (!mIRigidBody || !mAI || !mVehicle || !mIEngine || !mIInput)
        return false;
    WRoadNav nav;
    nav.SetNavType(WRoadNav::kTypeDirection);
    nav.InitAtPoint(mIRigidBody->GetPosition(), Forward(mIRigidBody), true, 1.0f);
    return nav.IsValid();
}

void AIActionRaceBase::BeginAction(float) {
    if (!mAI)
        return;
    // Type, lane and an emptied cookie trail are set before ResetDriveToNav, so the reset works
    // with them. Update later asks the trail whether the goal segment was passed, and old entries
    // would give a false yes.
    if (WRoadNav *nav = mAI->GetDriveToNav()) {
        nav->SetNavType(WRoadNav::kTypeDirection);
        nav->SetLaneType(mLaneType);
        nav->SetCookieTrail(true);
        nav->ResetCookieTrail();
    }
    mAI->ResetDriveToNav(SELECT_VALID_LANE);
    // The guard keeps a repeated BeginAction from adding a second task whose handle would
    // overwrite the first and leave it running.
    if (mResetTask == HSIMTASK{})
        mResetTask = AddTask(Schedule::Physics, 0.25f, 0.0f, Sim::TASK_FRAME_VARIABLE);
    // A human driver keeps the chosen driver aids unless the AI has control of the car.
    const IHumanAI *human = mAI->QueryInterface<IHumanAI>();
    if (human && !human->GetAiControl())
        return;
    if (mVehicle) {
        mVehicle->SetDriverAidLevel(ANTI_BRAKE_LOCK, 3, true);
        mVehicle->SetDriverAidLevel(TRACTION_CONTROL, 1, true);
        mVehicle->SetDriverAidLevel(STABILITY_MANAGEMENT, 0, true);
    }
}

// The base class sets the aids to 3, 1 and 0, so this must run after it to bring all three down to
// 0.
void AIActionDragRaceStage::BeginAction(float dt) {
    AIActionRaceBase::BeginAction(dt);
    const IHumanAI *human = mAI ? mAI->QueryInterface<IHumanAI>() : nullptr;
    if ((human && !human->GetAiControl()) || !mVehicle)
        return;
    mVehicle->SetDriverAidLevel(ANTI_BRAKE_LOCK, 0, false);
    mVehicle->SetDriverAidLevel(TRACTION_CONTROL, 0, false);
    mVehicle->SetDriverAidLevel(STABILITY_MANAGEMENT, 0, false);
}

// Undoes what the action left on the car: the catch-up override goes back to -1, the task is
// removed and forced brake lights go off. The message handlers stay registered so that a later
// BeginAction still gets its messages.
void AIActionRaceBase::FinishAction(float) {
    if (mAI)
        if (WRoadNav *nav = mAI->GetDriveToNav())
            nav->SetLaneType(mLaneType);
    if (mCheater)
        mCheater->SetCatchupCheatOverride(-1.0f);
    if (mResetTask != HSIMTASK{}) {
        RemoveTask(mResetTask);
        mResetTask = HSIMTASK{};
    }
    if (mAI)
        mAI->SetForceBrakeLightsOn(false);
}

// Looks 0.45 seconds ahead at the current speed, between a floor and 70. At speed 40 that is 18,
// raised to 20 under simple physics; at speed 200 the 90 is cut to 70.
float AIActionRaceBase::GetLookAhead(float speed, bool simplePhysics) {
    const float minimum = simplePhysics ? 20.0f : 2.0f;
    return std::min(70.0f, std::max(0.45f * speed, minimum));
}

// Walks the gates twice from the car's present position and speed, for 0.2 and for 0.7 seconds.
// The near speed is the answer; the far one only tells whether the car will be slowing, which
// turns on the brake lights. The speed floor keeps a standing car from starting the walk at zero.
float AIActionRaceBase::GetSpeedProfileDesiredSpeed() {
    if (!mVehicle || !mAI)
        return 0.0f;
    const float v = std::max(1e-6f, mVehicle->GetSpeed());
    const driveline::gate_vector<78> *gates = mAI->GetGateVector();
    if (!gates)
        return 0.0f;
    unsigned int i1 = 0, i2 = 0;
    UMath::Vector3 p1 = mVehicle->GetPosition(), p2 = p1;
    float s1 = v, s2 = v;
    driveline::walk_timestep_along_driveline(*gates, 0.2f, i1, p1, s1);
    const bool ok = driveline::walk_timestep_along_driveline(*gates, 0.7f, i2, p2, s2);
    mAI->SetForceBrakeLightsOn(ok && s2 < s1);
    return s1;
}

void AIActionRaceBase::Update(float dt) {
    if (!mAI || !mVehicle)
        return;
    // The wish to stop is only noted here. It takes effect after GetDesiredSpeed, so the gate and
    // collision work still runs for a wrecked car.
    bool stop = mVehicle->IsDestroyed();
    const bool staging = mVehicle->IsStaging();
    WRoadNav *nav = mAI->GetDriveToNav();
    if (nav)
        nav->SetLaneType(mLaneType);
    GRaceStatus *status = GRaceStatus::Exists() ? &GRaceStatus::Get() : nullptr;
    const GRaceParameters *parms = status ? status->GetRaceParameters() : nullptr;
    if (status && status->GetPlayMode() == GRaceStatus::kPlayMode_Racing && parms && parms->HasFinishLine()) {
        // Without a usable target, or with either of the two tested route flags set, there is
        // nothing to race towards, so the car stops unless its driver is a ghost.
        const AITarget *target = mAI->GetTarget();
        if (!target || !target->IsValid() || (status->GetRaceRouteFlags() & 0x9u) != 0) {
            if (mVehicle->GetDriverClass() != DRIVER_GHOST)
                stop = true;
        } else if (nav && !nav->FindingPath() && nav->GetNavType() != WRoadNav::kTypePath) {
            // A new search is skipped only if the target has moved less than 1 unit since the last
            // one and either the goal segment is already in the cookie trail or, in a race without
            // laps, this racer has completed it.
            bool need = true;
            const UMath::Vector3 &tp = target->GetPosition();
            const float dx = tp.x - mLastFindPosition.x, dy = tp.y - mLastFindPosition.y,
                        dz = tp.z - mLastFindPosition.z;
            if (dx * dx + dy * dy + dz * dz < 1.0f) {
                if (nav->IsSegmentInCookieTrail(nav->nPathGoalSegment, true))
                    need = false;
                if (!parms->GetIsLoopingRace()) {
                    const GRacerInfo *r = mPerpetrator ? mPerpetrator->GetRacerInfo() : nullptr;
                    if (r && r->IsFinishReason(GRacerInfo::kReason_Completed))
                        need = false;
                }
            }
            if (need && mIRigidBody) {
                // The navigator is put back at the car before searching, so the path begins where
                // the car is now. Storing the target position is what lets the next update see
                // that it hasn't moved.
                nav->InitAtPoint(mIRigidBody->GetPosition(), Forward(mIRigidBody), false, 0.0f);
                nav->FindPathNow(&tp, &target->GetDirection(), nullptr);
                mLastFindPosition = tp;
            }
        }
    }
    const float speed = mVehicle->GetSpeed();
    // The collision horizon shrinks with speed: up to 5.7 it is the full 0.5, at 28.5 it is 0.1.
    // The floor of 1 avoids a division by zero for a parked car.
    const float horizon = std::min(0.5f, 2.85f / std::max(speed, 1.0f));
    // These calls work on shared AI state and their order matters: clean-up comes before
    // detection, strategy and mistakes before collision handling, and all of them before the
    // desired speed and the aim point are read from the gates.
    mAI->CleanUpGateVector();
    mAI->DetectPossibleCollisions(horizon, dt);
    if (mIInput)
        mIInput->SetControlNOS(false);
    mAI->DoStrategy(dt);
    mAI->DoMistakes(dt);
    GRacerInfo *racer = status ? status->GetRacerInfo(GetOwner()) : nullptr;
    // Collisions are acted on only for a racer who is racing, done or spectating. In other cases,
    // such as before the start, the detected ones are dropped so they can't pile up into later
    // updates.
    if (racer &&
        (racer->GetState() == GRacerInfo::kState_Racing || racer->GetState() == GRacerInfo::kState_RaceOver ||
         racer->GetState() == GRacerInfo::kState_Spectate)) {
        mAI->HandleCollisions(horizon);
        mAI->SmoothCutGates();
    } else {
        mAI->ClearCollisions();
    }
    mAI->UpdateNavPos(200.0f, UMath::Vector3(0.0f, 0.0f, 0.0f), dt);
    mAI->SetAvoidableRadius(200.0f);
    float desired = GetDesiredSpeed();
    if (stop)
        desired = 0.0f;

    // Walks from gate to gate, using up the look-ahead distance measured on the ground plane, and
    // interpolates inside the leg where it runs out. With 18 to go and gates 10 and then 16 apart,
    // 8 is left for the second leg, so the target is halfway along it.
    float look = GetLookAhead(speed, mAI->IsSimplePhysicsActive());
    const driveline::gate_vector<78> *gates = mAI->GetGateVector();
    UMath::Vector3 prev = mIRigidBody ? mIRigidBody->GetPosition() : mVehicle->GetPosition();
    UMath::Vector3 target;
    bool found = false;
    if (gates) {
        for (std::size_t i = 0; i < gates->size() && !found; ++i) {
            const driveline::road_gate &g = (*gates)[i];
            const driveline::math::vector_2<float> c = g.get_cross();
            const UMath::Vector3 p(c.x, g.height, c.y);
            const float ddx = p.x - prev.x, ddz = p.z - prev.z;
            const float d = std::sqrt(ddx * ddx + ddz * ddz);
            if (look <= d) {
                const float f = d > 0.0f ? look / d : 0.0f;
                target = UMath::Vector3(prev.x + (p.x - prev.x) * f, prev.y + (p.y - prev.y) * f,
                                        prev.z + (p.z - prev.z) * f);
                found = true;
            } else {
                look -= d;
                prev = p;
            }
        }
    }
    // With no gates, or gates that end before the look-ahead does, the car aims 10 units straight
    // ahead so that DoDriving still gets a target.
    if (!found) {
        const UMath::Vector3 base = mIRigidBody ? mIRigidBody->GetPosition() : mVehicle->GetPosition();
        const UMath::Vector3 f = Forward(mIRigidBody);
        target = UMath::Vector3(base.x + 10.0f * f.x, base.y + 10.0f * f.y, base.z + 10.0f * f.z);
    }
    // While staging, the navigator's own position replaces the look-ahead point; the desired speed
    // is left as it was.
    if (staging && nav)
        target = nav->GetPosition();
    mAI->SetDriveTarget(target);
    mAI->SetDriveSpeed(desired);

    if (racer && racer->IsFinishReason(GRacerInfo::kReason_Completed)) {
        const bool dnf = racer->IsFinishReason(GRacerInfo::kReason_DidNotFinish);
        const bool drag =
            parms && GRaceParameters::GetRaceMode(parms->GetRaceType()) == GRace::kRaceMode_Drag;
        if (dnf || drag) {
            mVehicle->SetDriverAidLevel(ANTI_BRAKE_LOCK, 1, false);
            mAI->SetDriveSpeed(0.0f);
            mAI->SetSpeedLevel(0.0f);
            // Takes 3 percent off the velocity on each update, on top of the zero drive speed, so
            // a drag car loses half its speed in about 23 updates.
            if (drag && mIRigidBody) {
                const UMath::Vector3 &v = mIRigidBody->GetLinearVelocity();
                mIRigidBody->SetLinearVelocity(UMath::Vector3(v.x * 0.97f, v.y * 0.97f, v.z * 0.97f));
            }
        }
        if (dnf && gates && !gates->empty() && !drag)
            GetOutOfTheWay();
    }
    // Comes last because it acts on the drive target and speed, which the code above may have set
    // twice.
    mAI->DoDriving(IVehicleAI::DF_ALL);
}

void AIActionRaceBase::GetOutOfTheWay() {
    const driveline::gate_vector<78> *gates = mAI->GetGateVector();
    GRaceStatus *status = GRaceStatus::Exists() ? &GRaceStatus::Get() : nullptr;
    GRacerInfo *racer = status ? status->GetRacerInfo(GetOwner()) : nullptr;
    if (!gates || gates->empty() || !racer)
        return;
    const driveline::road_gate &g = (*gates)[0];
    const UMath::Vector3 &p = mVehicle->GetPosition();
    // Projects the car onto the line across the road and turns that into a fraction, 0 at the left
    // edge and 1 at the right. With edges at -6 and 6, a car at 3 is at 0.75. A gate with almost
    // no width counts as the middle.
    const float lateral = g.direction.x * (p.x - g.position.x) + g.direction.y * (p.z - g.position.y);
    const float width = g.right - g.left;
    const float fraction = std::fabs(width) < 1e-5f ? 0.5f : (lateral - g.left) / width;
    // A car in the outer tenth on either side is already out of the way. Written as a negation,
    // the test also returns when the fraction is not a number.
    if (!(fraction > 0.1f && fraction < 0.9f))
        return;
    // The watched stretch is 400 units as a percentage of the lap, at most 25: a lap of 4000 gives
    // 10, one of 1000 gives 25.
    const float lap = racer->mStats.mArbitrated.mLapsCompleted == 0 ? status->GetFirstLapLength()
                                                                    : status->GetSubsequentLapLength();
    // A race without a lap length watches the whole lap.
    const float window = lap > 0.0f ? std::min(25.0f, 400.0f / lap * 100.0f) : 25.0f;
    const float own = racer->mStats.mLocal.mPctLapComplete;
    // Both ends wrap at the lap line. With 95 percent done and a window of 10, hi is 5 and lo is
    // 85, so hi < lo marks the wrapped case and a player at 2 or 90 counts as near. At 50 percent
    // the plain range 40 to 60 applies.
    const float hi = Mod100(own + window), lo = Mod100(own + 100.0f - window);
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL)) {
        const GRacerInfo *pr = status->GetRacerInfo(player->GetSimable());
        if (pr) {
            const float q = pr->mStats.mLocal.mPctLapComplete;
            const bool inside = hi < lo ? (q < hi || q > lo) : (lo < q && q < hi);
            if (inside)
                return;
        }
        // The straight-line check covers players without racer info, and those far off by lap
        // percentage but close by where the track runs near itself.
        const UMath::Vector3 &pp = player->GetPosition();
        const float dx = pp.x - p.x, dy = pp.y - p.y, dz = pp.z - p.z;
        if (dx * dx + dy * dy + dz * dz < 400.0f * 400.0f)
            return;
    }
    const float edge = g.bestline > 0.5f ? g.left : g.right;
    const driveline::math::vector_2<float> at = g.at(edge);
    const UMath::Vector3 where(at.x, p.y + 1.0f, at.y);
    // The gate's direction points across the road, so swapping its parts and negating one turns it
    // along the road. A small random offset keeps moved cars from all standing exactly parallel.
    UMath::Vector3 facing(-g.direction.y + (bRandom(0.2f) - 0.1f), 0.0f,
                          g.direction.x + (bRandom(0.2f) - 0.1f));
    const float len = std::sqrt(facing.x * facing.x + facing.z * facing.z);
    if (len > 0.0f)
        facing = UMath::Vector3(facing.x / len, 0.0f, facing.z / len);
    mVehicle->SetVehicleOnGround(where, facing, true);
}

// A count of 0 becomes 1, so the index and the division in AverageValue hold. The clamp is
// repeated because mHistory is declared, and so initialised, before mNumberOfElements.
StabilityDetector::StabilityDetector(unsigned int count)
    : mHistory(new float[count > 0 ? count : 1]()), mNumberOfElements(count > 0 ? count : 1),
      mCurrentIndex(0) {}

StabilityDetector::~StabilityDetector() {
    delete[] mHistory;
}

// The write index stays where it is; with all slots equal, the starting point of the ring makes no
// difference.
void StabilityDetector::Clear() {
    for (unsigned int i = 0; i < mNumberOfElements; ++i)
        mHistory[i] = 0.0f;
}

void StabilityDetector::PushBack(float value) {
    mHistory[mCurrentIndex++] = value;
    if (mCurrentIndex >= mNumberOfElements)
        mCurrentIndex = 0;
}

// Divides by the full size, so slots not yet written count as zeros and pull the mean down until
// the ring has been filled once.
float StabilityDetector::AverageValue() const {
    float sum = 0.0f;
    for (unsigned int i = 0; i < mNumberOfElements; ++i)
        sum += mHistory[i];
    return sum / static_cast<float>(mNumberOfElements);
}

// The tolerance is the full width of the band relative to the mean: a mean of 0.02 with 0.1 allows
// 0.019 to 0.021. The absolute value keeps the band valid for negative curvature, and a ring of
// zeros counts as stable.
bool StabilityDetector::IsStable(float tolerance) const {
    const float avg = AverageValue();
    const float band = std::fabs(avg * tolerance * 0.5f);
    for (unsigned int i = 0; i < mNumberOfElements; ++i)
        if (mHistory[i] < avg - band || mHistory[i] > avg + band)
            return false;
    return true;
}

// Both timers start at their limits, so the first Update skips driving and goes straight to
// setting up a run.
AIActionSteeringTest::AIActionSteeringTest(AIActionParams *params)
    : AIActionRaceBase(params, 0.0f), mIInput(nullptr), mIRigidBody(nullptr), mSimable(GetOwner()),
      mVehicle(nullptr), mTimeTurning(7.0f), mTimeGoingStraight(3.0f), mStartingSpeed(5.0f),
      mSteeringValue(0.0f), mSteeringIncrementForStudy(0.025f), mMaxSteeringValue(1.0f),
      mSearchingMaxSteeringAngle(true), mStudyingInterval(false), mStabilityReached(false),
      mPreviousPreviousPosition(0.0f, 0.0f, 0.0f), mPreviousPosition(0.0f, 0.0f, 0.0f),
      mStabilityDetector(40) {
    if (mSimable) {
        mIInput = mSimable->QueryInterface<IInput>();
        mIRigidBody = mSimable->GetRigidBody();
        mVehicle = mSimable->QueryInterface<IVehicle>();
    }
}

void AIActionSteeringTest::Update(float dt) {
    if (!mIInput || !mSimable || !mIRigidBody || !mVehicle)
        return;
    const UMath::Vector3 p = mIRigidBody->GetPosition();
    float curvature = 0.0f;
    // Velocity and acceleration come from the last three positions, which assumes equal time
    // steps. The result is signed, one over the radius: a circle of radius 50 gives 0.02 in size.
    // Below a tiny speed it stays 0 to avoid dividing by zero.
    if (dt > 0.0f) {
        const float vx = (p.x - mPreviousPosition.x) / dt, vz = (p.z - mPreviousPosition.z) / dt;
        const float ax = (p.x - 2.0f * mPreviousPosition.x + mPreviousPreviousPosition.x) / (dt * dt);
        const float az = (p.z - 2.0f * mPreviousPosition.z + mPreviousPreviousPosition.z) / (dt * dt);
        const float v2 = vx * vx + vz * vz;
        if (v2 > 1e-6f)
            curvature = (vz * ax - az * vx) / std::sqrt(v2 * v2 * v2);
    }
    mPreviousPreviousPosition = mPreviousPosition;
    mPreviousPosition = p;
    const float speed = mVehicle->GetSpeed();
    // Throttle rises with the shortfall from the starting speed: 1 too slow gives 0.4, and 2.5 or
    // more gives full gas.
    const float gas = std::min(1.0f, std::max(0.0f, (mStartingSpeed - speed) * 0.4f));
    // Each run starts with three seconds straight ahead. This also moves the jump back to the
    // origin out of the three stored positions before any curvature is recorded.
    if (mTimeGoingStraight < 3.0f) {
        mTimeGoingStraight += dt;
        mIInput->SetControlGas(gas);
        mIInput->SetControlSteering(0.0f);
        return;
    }
    if (mTimeTurning < 7.0f) {
        mTimeTurning += dt;
        mIInput->SetControlGas(gas);
        mIInput->SetControlSteering(mSteeringValue);
        if (mSearchingMaxSteeringAngle) {
            // Losing a fifth of the starting speed marks the steering limit. The study then uses a
            // tenth of that limit as its step, and both timers are set to their limits so the next
            // Update sets up a new run.
            if (speed < 0.8f * mStartingSpeed) {
                mMaxSteeringValue = mSteeringValue;
                mSteeringValue = mSteeringIncrementForStudy = 0.1f * mMaxSteeringValue;
                mStudyingInterval = true;
                mSearchingMaxSteeringAngle = false;
                mTimeTurning = 7.0f;
                mTimeGoingStraight = 3.0f;
            }
        } else if (mStudyingInterval) {
            mStabilityDetector.PushBack(curvature);
            // Waits for 40 updates so that the ring of 40 holds values from this run alone. Near
            // the end of the seven seconds the run is accepted even if the curvature never
            // settled.
            if (mTimeTurning > 40.0f * dt && !mStabilityReached &&
                (mStabilityDetector.IsStable(0.1f) || mTimeTurning > 7.0f - 2.0f * dt))
                mStabilityReached = true;
        }
        return;
    }
    mTimeTurning = 0.0f;
    mTimeGoingStraight = 0.0f;
    mStabilityReached = false;
    // Once the steering passes the limit the phase changes: a finished study raises the starting
    // speed by 5, up to 70, and searches again, while a search that never slowed the car goes on
    // to the study. Otherwise the steering grows by one step.
    if (mSteeringValue > mMaxSteeringValue) {
        if (mStudyingInterval) {
            if (mStartingSpeed < 70.0f) {
                mSearchingMaxSteeringAngle = true;
                mSteeringValue = 0.025f;
                mStudyingInterval = false;
                mStartingSpeed += 5.0f;
            }
        } else {
            mStudyingInterval = true;
            mSteeringValue = 0.025f;
            mSearchingMaxSteeringAngle = false;
        }
    } else {
        mSteeringValue += mStudyingInterval ? mSteeringIncrementForStudy : 0.025f;
    }
    // Places the car just above the origin facing +z, then gives chassis, engine and body the same
    // speed, so the run starts at its test speed without the wheels or engine pulling against the
    // body.
    mVehicle->SetVehicleOnGround(UMath::Vector3(0.0f, 2.0f, 0.0f), UMath::Vector3(0.0f, 0.0f, 1.0f), true);
    if (IChassis *chassis = mSimable->QueryInterface<IChassis>())
        chassis->MatchSpeed(mStartingSpeed);
    if (mIEngine)
        mIEngine->MatchSpeed(mStartingSpeed);
    mIRigidBody->SetLinearVelocity(UMath::Vector3(0.0f, 0.0f, mStartingSpeed));
}
