// A racer's finish: the reason it comes to, results made up for racers that
// cannot finish by driving, and the statistics handed to the race-day event.

#include <cmath>

#include "Database/DAL/DALManager.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GPerformanceMatchManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/AttribSys/resultsimulation.hpp"
#include "Generated/AttribSys/target_time_overrides.hpp"
#include "Generated/Messages/MNotifyPlayerRanking.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Nokra/bMath.hpp"
#include "eventsys/EventHash.hpp"

namespace {

constexpr uint32_t kTargetTimeOverrides = 0x0BADE6F6u;
constexpr uint32_t kDriftPerformanceRating = Attrib::StringToKeyConst("DRIFT_PERFORMANCE_RATING");
constexpr float kMphToMetresPerSecond = 0.44702727f;

int RaceType() {
    return GRaceStatus::GetRaceType();
}
bool In(int t, int lo, int hi) {
    return t >= lo && t <= hi;
}
// The race kind's column of the resolver tables; -1 for kinds without one.
int ResolverIndex(int t) {
    if (In(t, 0, 2) || In(t, 6, 15))
        return 0;
    if (In(t, 16, 18))
        return 1;
    if (In(t, 19, 21))
        return 2;
    if (In(t, 23, 31))
        return 3;
    // Kinds 3 to 5 and 22 end up here, as does anything outside 0 to 31. ResolveRace then calls no
    // resolver, so the racer's time, points and distance stay as they are.
    return -1;
}
bool DidNotFinish(int reason) {
    // Both bits of 10 (2 and 8) have to be set, which is how the specific failures count too: 42 &
    // 10 is 10, so a totalled racer did not finish, while 6 & 10 is 2, so one that crossed the
    // line did.
    return (reason & GRacerInfo::kReason_DidNotFinish) == GRacerInfo::kReason_DidNotFinish;
}
// The wheelie race's length, 400 to 1000 m.
float WheelieLength() {
    const GRaceParameters *parms = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    const float length = parms ? parms->GetRaceLengthMeters() : 0.0f;
    // With no race status or no parameters the length is 0 and becomes 400, so callers can divide
    // by the result.
    return length < 400.0f ? 400.0f : (length > 1000.0f ? 1000.0f : length);
}
float MaxWheeliePoints() {
    const Attrib::Gen::target_time_overrides tto(kTargetTimeOverrides);
    return tto.MaxWheeliePoints();
}
// A random float in [0, range).
float Draw(float range) {
    // A range of zero or less gives 0, so an estimate of 0 gets no random part.
    return range > 0.0f ? bRandom(range) : 0.0f;
}

} // namespace

// By race kind: grip and speed challenge, drag time, drag wheelie, drift.
const GRacerInfo::FinishResolver GRacerInfo::mExtrapolateFinishFuncs[4] = {
    &GRacerInfo::ExtrapolateTime, &GRacerInfo::ExtrapolateDragTime, &GRacerInfo::ExtrapolateDragWheelie,
    &GRacerInfo::ExtrapolateDriftPoints};
// The columns must stay in the same order as in the table above, because ResolverIndex gives one
// index for both.
const GRacerInfo::FinishResolver GRacerInfo::mNoFinishFuncs[4] = {
    &GRacerInfo::ZeroTime, &GRacerInfo::ZeroDragTime, &GRacerInfo::ZeroDragWheelie,
    &GRacerInfo::ZeroDriftPoints};

// Runs the resolver for the running race's kind from the chosen table. A resolver may rewrite the
// racer's time, points or distance as a side effect, and the reason it returns replaces the one
// passed in.
int GRacerInfo::ResolveRace(ResolverTable table, int reason) {
    const int t = RaceType();
    const int i = ResolverIndex(t);
    if (i >= 0)
        reason =
            (this->*(table == kResolve_Extrapolate ? mExtrapolateFinishFuncs : mNoFinishFuncs)[i])(reason);
    if (In(t, 12, 14) && (reason & (2 | 8)) == 0 && mStats.mArbitrated.mBestLapTime < 0.0f)
        reason = kReason_DidNotFinish;
    return reason;
}

// Closes the racer's run: settles the reason, hands the car over or stops it, then stores the
// result. In split screen the no-finish resolvers are skipped and the reason is taken as given.
void GRacerInfo::FinishRace(int reason) {
    if (DALInt(INT_EVENT_IS_SPLITSCREEN) == 0)
        reason = ResolveRace(kResolve_NoFinish, reason);
    // Has to come before StoreRaceResults, which reads the stored reason to decide whether there
    // is a result at all.
    SetFinishReason(reason);
    IVehicle *vehicle = GetVehicle();
    // An exact comparison, not a bit test: a completed challenge (258) also goes to ForceStop and
    // does not get its completion set to 100.
    if (reason == kReason_CrossedFinish) {
        mStats.mLocal.mPctRaceComplete = 100.0f;
        // The car drives on by itself once the computer drivers can drive it.
        SetFlag(kFlag_ControllingAI);
    } else
        ForceStop();
    StopTimers();
    if (vehicle) {
        // The direction is kept apart because the finishing speed below is the length of the
        // velocity vector and has no sign.
        mStats.mLocal.mFinishedBackwards = vehicle->GetSpeed() < 0.0f;
        const ISimable *s = GetSimable();
        const IRigidBody *body = s ? s->GetRigidBody() : nullptr;
        if (body) {
            const UMath::Vector3 &v = body->GetLinearVelocity();
            mStats.mLocal.mFinishingSpeed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        }
    }
    StoreRaceResults();
}

// Finishes a local racer that is still under way with an invented result. Racers that already have
// a finish reason are left alone, so a second call changes nothing.
void GRacerInfo::ExtrapolateFinish() {
    if (!GetIsLocalRacer() || HasFinishReason())
        return;
    // The resolver is offered a normal finish but may answer otherwise: a drag racer can come back
    // with a false start, and FinishRace then stops its car.
    const int reason = ResolveRace(kResolve_Extrapolate, kReason_CrossedFinish);
    FinishRace(reason);
    MNotifyRacerFinished(mhSimable, reason).Post(EventSys::Hash32("Gameplay"));
}

// Projects a finish time from the progress made so far and puts it on the race timer, where
// StoreRaceResults picks it up. The reference is the time of the first local human in the opponent
// list, and stays 0 unless that player has crossed the finish.
int GRacerInfo::ExtrapolateTime(int reason) {
    float reference = 0.0f;
    if (GOpponentManager *m = GOpponentManager::sOpponentManager)
        for (GOpponentIterator it = m->GetIterator(); it.IsValid(); it.Advance())
            if (it.Get()->QueryInterface<GILocalHumanOpponent>()) {
                if (GRaceStatus::fObj)
                    for (int i = 0; i < GRaceStatus::fObj->GetNumRacers(); ++i) {
                        const GRacerInfo *r = GRaceStatus::fObj->GetRacerInfo(i);
                        if (r->GetOpponent() == it.Get() && r->IsFinishReason(kReason_CrossedFinish))
                            reference = r->GetRaceTime();
                    }
                break;
            }
    const float p = mStats.mLocal.mPctRaceComplete;
    // Past 10 percent the time is scaled up: 60 s at 50 percent gives 120 s. Below that the sample
    // is too short to scale, and at 0 it would divide by zero, so the opponent's target time is
    // used, or 0 without an opponent.
    float estimate =
        p > 10.0f ? GetRaceTime() / (p * 0.01f) : (mOpponent ? mOpponent->GetDynamicTargetTime() : 0.0f);
    // The random band is 5 percent of the estimate, and shrinks to what is left of the race near
    // its end: at 98 percent it is 2.
    const float spreadPercent = p > 10.0f && 100.0f - p < 5.0f ? 100.0f - p : 5.0f;
    const float spread = estimate * spreadPercent * 0.01f;
    // The band is centred on the estimate: 120 s with a spread of 6 s gives 117 to 123 s.
    estimate += Draw(spread) - spread * 0.5f;
    // A racer still driving when the player finished must not be given a better time, so an
    // estimate below the reference is moved to the reference or up to half a spread after it.
    SetRaceTime(estimate < reference ? reference + Draw(spread * 0.5f) : estimate);
    return reason;
}

int GRacerInfo::ExtrapolateDragTime(int reason) {
    const Attrib::Gen::resultsimulation sim(EventKeys::kDefault);
    // The roll comes first: a false start has no run to estimate, so it leaves with a time of 0
    // and the top speed untouched.
    if (bRandom(100) < sim.DragFalseStartChance()) {
        SetRaceTime(0.0f);
        return kReason_FalseStart;
    }
    if (const IVehicle *v = GetVehicle()) {
        const int blueprint = GRaceStatus::fObj ? GRaceStatus::fObj->GetAppropriateBlueprintType() : 0;
        const Physics::Info::CorrectedPerformance figures(v->GetVehicleAttributes(),
                                                          static_cast<BluePrintType>(blueprint));
        const float mph = figures.absolutePerformanceStats
                              .performanceTypeMap[Physics::PERFORMANCE_SIMPLE_SPEED_QUARTER_MILE_MPH];
        // Up to a sixteenth is added to the car's quarter mile figure: 160 mph becomes 160 to 170
        // mph, stored as about 71.5 to 76 m/s.
        mStats.mArbitrated.mTopSpeed = (mph + Draw(mph * 0.0625f)) * kMphToMetresPerSecond;
    }
    return ExtrapolateTime(reason);
}

// Invents a wheelie distance from the hub difficulty and the opponent's performance level, then
// the points that belong to it. The race timer is not touched.
int GRacerInfo::ExtrapolateDragWheelie(int reason) {
    const Attrib::Gen::resultsimulation sim(EventKeys::kDefault);
    const float bases[] = {sim.DragWheelieDistanceEasy(), sim.DragWheelieDistanceNormal(),
                           sim.DragWheelieDistanceHard(), sim.DragWheelieDistanceInsane()};
    float factor = 1.0f;
    if (mOpponent) {
        const float lo = mOpponent->GetPerformanceLevel(GIOpponent::kPerformanceLevel_Min);
        const float hi = mOpponent->GetPerformanceLevel(GIOpponent::kPerformanceLevel_Max);
        factor = mOpponent->GetPerformanceLevel(GIOpponent::kPerformanceLevel_Current);
        factor = factor < lo ? lo : (factor > hi ? hi : factor);
    }
    // Applied after the opponent's own limits, so whatever those are, the target stays between a
    // tenth of the base distance and all of it.
    factor = factor < 0.1f ? 0.1f : (factor > 1.0f ? 1.0f : factor);
    // The difficulty is used directly as an index, so it must be 0 to 3, in the order of the array
    // above.
    const float target = bases[GPerformanceMatchManager::GetHubDifficulty()] * factor;
    const float spread = target * sim.DragWheelieSpread();
    // Spreads evenly to both sides: a target of 200 m with a spread of 0.1 gives 180 to 220 m.
    mStats.mArbitrated.mDragWheelieDistance = target + Draw(2.0f * spread) - spread;
    mStats.mArbitrated.mPointTotal =
        MaxWheeliePoints() * (mStats.mArbitrated.mDragWheelieDistance / WheelieLength());
    return reason;
}

// Invents a drift score as a share of the highest score, lowered for cars with a weak drift
// rating.
int GRacerInfo::ExtrapolateDriftPoints(int reason) {
    const Attrib::Gen::resultsimulation sim(EventKeys::kDefault);
    const float m = DriftScoring::GetMaxScoreScaled();
    const float factors[] = {sim.DriftEasyFactor(), sim.DriftNormalFactor(), sim.DriftHardFactor(),
                             sim.DriftInsaneFactor()};
    const float base = m * factors[GPerformanceMatchManager::GetHubDifficulty()];
    const float ratingSpread = static_cast<float>(sim.DriftRatingSpreadPercent()) * m * 0.01f;
    const float rating = GRaceStatus::BlendCarRecords(mOpponent, kDriftPerformanceRating);
    const float s = m * sim.DriftSpread();
    // A rating of 1 loses nothing and a rating of 0 the whole rating spread. With a maximum of
    // 10000, factor 0.5, 10 percent rating spread, rating 0.4 and drift spread 0.05, it is 5000 -
    // 600, give or take 500: 3900 to 4900.
    const float score = base - ratingSpread * (1.0f - rating) + Draw(2.0f * s) - s;
    mStats.mArbitrated.mPointTotal = std::ceil(score);
    return reason;
}

// Without a finish: a totalled opponent's result counts for nothing.
static bool TotalledOffline(const GIOpponent *o) {
    return o && !GIMessageAdapter::IsOnlineIntended() &&
           o->GetDamageSeverity() == GIOpponent::kDamageSeverity_Totalled;
}

// For a totalled opponent the reason passed in is dropped, even a crossed finish, so FinishRace
// stops the car and StoreRaceResults stores a zero result. Otherwise the time and the reason stay
// as they are.
int GRacerInfo::ZeroTime(int reason) {
    if (!TotalledOffline(mOpponent))
        return reason;
    SetRaceTime(0.0f);
    return kReason_Totalled;
}

int GRacerInfo::ZeroDragTime(int reason) {
    // Drag results are times as well; the separate method fills the drag column of the table.
    return ZeroTime(reason);
}

int GRacerInfo::ZeroDragWheelie(int reason) {
    if (!TotalledOffline(mOpponent))
        return reason;
    // The distance and the points are cleared together, because PrePassStatistics works the points
    // out again from the distance.
    mStats.mArbitrated.mDragWheelieDistance = 0.0f;
    mStats.mArbitrated.mPointTotal = 0.0f;
    return kReason_Totalled;
}

int GRacerInfo::ZeroDriftPoints(int reason) {
    if (!TotalledOffline(mOpponent))
        return reason;
    mStats.mArbitrated.mPointTotal = 0.0f;
    return kReason_Totalled;
}

// Only announces the knock-out: neither the finish reason nor the state is changed here. For a
// racer that is not local nothing is posted.
void GRacerInfo::KnockOut() {
    if (GetIsLocalRacer())
        MNotifyRacerFinished(mhSimable, kReason_KnockedOut).Post(EventSys::Hash32("Gameplay"));
}

void GRacerInfo::ChallengeComplete() {
    if (GetIsLocalRacer())
        MNotifyRacerFinished(mhSimable, kReason_ChallengeCompleted).Post(EventSys::Hash32("Gameplay"));
}

// Picks the one number the racer is measured by for this kind of race. The unit differs by kind
// (metres, points, speed or seconds), so results compare only within one race.
void GRacerInfo::StoreRaceResults() {
    GArbitratedRacerStats &a = mStats.mArbitrated;
    if (DidNotFinish(a.mFinishReason)) {
        // The timer is cleared along with the record, since PrePassStatistics copies the timer
        // into mRaceTime and would bring the old time back.
        SetRaceTime(0.0f);
        a.mRaceTime = 0.0f;
        a.mRaceResult = 0.0f;
        return;
    }
    const int t = RaceType();
    if (In(t, 19, 21))
        a.mRaceResult = a.mDragWheelieDistance;
    else if (In(t, 9, 11) || In(t, 23, 31))
        a.mRaceResult = a.mPointTotal;
    else if (In(t, 12, 14))
        a.mRaceResult = a.mBestLapTime;
    else if (In(t, 3, 5))
        a.mRaceResult = a.mAccumulatedCheckpointSpeeds;
    else
        a.mRaceResult = GetRaceTime();
}

// Brings the arbitrated record up to date from the live values. Wheelie points follow the
// distance: 300 m of a 600 m race earns half the maximum.
void GRacerInfo::PrePassStatistics() {
    mStats.mArbitrated.mRaceTime = GetRaceTime();
    if (In(RaceType(), 19, 21))
        mStats.mArbitrated.mPointTotal =
            MaxWheeliePoints() * (mStats.mArbitrated.mDragWheelieDistance / WheelieLength());
}

void GRacerInfo::FinalizeStatistics() {
    // The opposite direction to PrePassStatistics: the timer takes the time in the record, so
    // GetRaceTime agrees with it from here on.
    mRaceTimer.Reset(mStats.mArbitrated.mRaceTime);
}

// Works out the racer's points from the stored result and ranking, so both must be settled before
// the call. Of the points only the event bonus is kept; a local human is also told the ranking.
void GRacerInfo::CalculateStatistics() {
    GRacerHeatStats s;
    s.mRanking = mRanking;
    s.mResult = mStats.mArbitrated.mRaceResult;
    s.mPoints = mStats.mArbitrated.mPointTotal;
    s.mRaceTime = mStats.mArbitrated.mRaceTime;
    s.mReason = mStats.mArbitrated.mFinishReason;
    GRacerPoints p;
    GEvent::CalculatePoints(mOpponent, &p, &s,
                            GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr);
    mStats.mLocal.mPotentialTargetPoints = p.mEventBonus;
    if (const GILocalHumanOpponent *h =
            mOpponent ? mOpponent->QueryInterface<GILocalHumanOpponent>() : nullptr)
        MNotifyPlayerRanking(h->GetPlayerIndex(), mRanking).Post(EventSys::Hash32("Gameplay"));
}

// Hands the result to the current event and does nothing when there is none. Opponents that are
// not local humans go in with player index -1.
void GRacerInfo::StoreStatistics() {
    GEvent *event = GEvent::Get();
    if (!event)
        return;
    const GILocalHumanOpponent *h = mOpponent ? mOpponent->QueryInterface<GILocalHumanOpponent>() : nullptr;
    GRacerHeatStats s;
    s.mRanking = mRanking;
    s.mPlayerIndex = h ? h->GetPlayerIndex() : -1;
    // Narrowed to 8 bits: a group of 256 would be stored as 0.
    s.mGroup = static_cast<uint8_t>(mStats.mLocal.mRacerGroup);
    s.mResult = mStats.mArbitrated.mRaceResult;
    s.mPoints = mStats.mArbitrated.mPointTotal;
    s.mRaceTime = mStats.mArbitrated.mRaceTime;
    s.mReason = mStats.mArbitrated.mFinishReason;
    event->Store(mOpponent, &s);
}
