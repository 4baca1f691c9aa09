/*
 * Answers the data layer's questions about one racer of the running race: times, speeds,
 * positions, drift results and texts. A getter first checks IsInterfaceValid, answers the ids that
 * need no racer record, and takes the rest from the GRacerInfo that GetRacerInfo finds for the
 * racer number. The returned bool says whether the value means anything; some ids write the output
 * and still return false. Several answers depend on other rows, such as the event type and the lap
 * count, which are asked through gTheDALManager. Nothing is stored here: each call reads the race
 * status afresh.
 */
#include "Database/DAL/DALRacer.hpp"

#include <cstdio>

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/Startup.hpp"

namespace {

// Speeds convert by way of miles per hour: 10 m/s becomes 22.37 mph, and that times kMphToKph
// gives 36.0 km/h.
constexpr float kMpsToMph = 2.23699f;
constexpr float kMphToKph = 1.60931f;
constexpr float kKphToMps = 0.27778f;
constexpr float kMphToMps = 0.44703f;
constexpr float kMetresToFeet = 3.2808f;
// The lap-time rows compare with this value exactly; a time equal to it is reported as no answer.
constexpr float kUnsetTime = -1.0f;

bool Metric() {
    return DALLangHash::IsMetric();
}

// Metres per second in the speed units the player chose.
float ToDisplay(float mps) {
    float v = mps * kMpsToMph;
    if (Metric())
        v = v * kMphToKph;
    return v;
}

// The value stays 0 unless the row writes it, so a caller must look at ok before trusting it,
// above all before dividing by it.
int Ask(int id, bool &ok, int i1 = -1) {
    int value = 0;
    ok = gTheDALManager.GetInt(id, value, i1, -1, -1);
    return value;
}

// The row's success flag is dropped here: the fallback comes back whenever the query leaves the
// value alone.
int AskOr(int id, int fallback) {
    int value = fallback;
    gTheDALManager.GetInt(id, value, -1, -1, -1);
    return value;
}

int RaceType() {
    return GRaceStatus::GetRaceType();
}

// A range test, so it relies on the top-speed race types standing next to each other in the enum,
// from HeadsUp to Class.
bool IsTopSpeedRace() {
    const int t = RaceType();
    return t >= GRace::kRaceType_TopSpeed_HeadsUp && t <= GRace::kRaceType_TopSpeed_Class;
}

bool IsCheckpointRace() {
    return RaceType() == GRace::kRaceType_Checkpoint;
}

bool IsSectorRace() {
    const int t = RaceType();
    return t >= GRace::kRaceType_SectorShootout_HeadsUp && t <= GRace::kRaceType_SectorShootout_Class;
}

// Null when no race status exists or it has no parameters; callers test for it.
const GRaceParameters *Race() {
    return GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
}

// Without race parameters the count is 0, which makes the drift lap rows refuse any lap above 0.
int RaceLaps() {
    const GRaceParameters *race = Race();
    return race ? race->GetNumLaps() : 0;
}

// Uses GRaceStatus::Get(), so the status must exist; both callers check that first. A player
// without a simable gives null.
GRacerInfo *RacerOfPlayer(const IPlayer *player) {
    ISimable *simable = player ? player->GetSimable() : nullptr;
    return simable ? GRaceStatus::Get().GetRacerInfo(simable) : nullptr;
}

// The answer is true for either state: a flag that is off is a valid 0, not a missing value.
bool Flag(int &out, bool on) {
    out = on ? 1 : 0;
    return true;
}

// The value is written; the answer tells whether it means anything.
bool NonZero(float &out, float value) {
    out = value;
    return value != 0.0f;
}

// The constant true lets a case write its value and report success in one return statement.
bool Set(float &out, float value) {
    out = value;
    return true;
}

bool Set(int &out, int value) {
    out = value;
    return true;
}

// For rankings: a position of 0 or less is still written but reported as no answer.
bool Positive(int &out, int value) {
    out = value;
    return value > 0;
}

} // namespace

// ---- Resolution

GRaceStatus *DALRacer::GetRaceStatus() {
    // Null when no race is running. Code that dereferences it relies on an earlier
    // IsInterfaceValid, which fails in that case.
    return GRaceStatus::fObj;
}

// The lookup for best-round drag races. Player two is racer 1 of the status here, not the last
// local player as in GetRacerInfo, and finishing positions give null.
GRacerInfo *DALRacer::GetRacerInfoForEvent(int racer) {
    GRaceStatus *status = GetRaceStatus();
    if (!status)
        return nullptr;
    if (racer == DAL_RACER_NUM_PLAYER_ONE)
        return RacerOfPlayer(IPlayer::First(PLAYER_LOCAL));
    if (racer == DAL_RACER_NUM_PLAYER_TWO)
        return status->GetRacerInfo(1);
    return nullptr;
}

GRacerInfo *DALRacer::GetRacerInfo(int racer) {
    GRaceStatus *status = GetRaceStatus();
    if (!status)
        return nullptr;
    const GRaceParameters *race = status->GetRaceParameters();
    const int type = RaceType();
    // This has to come before the position search: in a best-round drag event, position numbers
    // must not be resolved through the rankings.
    if (race && type >= GRace::kRaceType_Drag_Min && type < GRace::kRaceType_Drag_Max &&
        race->GetEventStyle() == GRace::kEventStyle_BestRound)
        return GetRacerInfoForEvent(racer);
    if (racer >= DAL_RACER_NUM_POSITION_ONE && racer <= DAL_RACER_NUM_POSITION_MAX) {
        for (int i = 0; i < status->GetNumRacers(); ++i) {
            GRacerInfo *r = status->GetRacerInfo(i);
            // Position numbers run one above the ranking, so number n finds the racer ranked n -
            // 1. If nobody holds that ranking the result is null.
            if (r && r->GetRanking() == racer - 1)
                return r;
        }
        return nullptr;
    }
    if (racer == DAL_RACER_NUM_PLAYER_ONE)
        return RacerOfPlayer(IPlayer::First(PLAYER_LOCAL));
    if (racer == DAL_RACER_NUM_PLAYER_TWO)
        return RacerOfPlayer(IPlayer::Last(PLAYER_LOCAL));
    return nullptr;
}

// Turns a data-layer racer number into the racer's index in the race status, by comparing
// simables. It is -1 when the number resolves to no racer or no entry matches.
int DALRacer::GetRaceStatusRacerIndex(int racer) {
    const GRacerInfo *info = GetRacerInfo(racer);
    if (!info)
        return -1;
    const ISimable *simable = info->GetSimable();
    GRaceStatus &status = GRaceStatus::Get();
    for (int i = 0; i < status.GetNumRacers(); ++i)
        if (status.GetRacerInfo(i)->GetSimable() == simable)
            return i;
    return -1;
}

// Only the racer number matters. A true answer promises a race status but not a racer: a drift
// event passes even when GetRacerInfo finds nobody, so the getters still have to test the record
// for null.
bool DALRacer::IsInterfaceValid(int, int racer, int, int) {
    if (!GetRaceStatus())
        return false;
    if (GetRacerInfo(racer))
        return true;
    return AskOr(INT_EVENT_TYPE, DAL_EVENT_TYPE_NONE) == DAL_EVENT_TYPE_DRIFT;
}

// ---- Shared rules

int DALRacer::LapsCompleted(const GRacerInfo &r) {
    // Checkpoint and top-speed races count booths or traps in place of laps, and finishing adds
    // one more: four traps crossed and the race completed make 5. Other races use the arbitrated
    // lap count, with nothing added.
    const int finished = r.IsFinishReason(GRacerInfo::kReason_Completed) ? 1 : 0;
    if (IsCheckpointRace())
        return r.mStats.mLocal.mTollboothsCrossed + finished;
    if (IsTopSpeedRace())
        return r.mStats.mLocal.mSpeedTrapsCrossed + finished;
    return r.mStats.mArbitrated.mLapsCompleted;
}

// The lap the racer is on, held to the race's lap count: with 3 laps, two done gives 3, and three
// done still gives 3. A practice race has no such cap. Without a known lap count it fails and
// leaves out alone.
bool DALRacer::CurrentLap(const GRacerInfo &r, int &out) {
    const int done = LapsCompleted(r);
    if (AskOr(INT_EVENT_IS_PRACTICE_RACE, 0) != 0)
        return Set(out, done + 1);
    bool ok = false;
    const int laps = Ask(INT_NUM_LAPS, ok);
    if (!ok)
        return false;
    const int type = AskOr(INT_EVENT_TYPE, DAL_EVENT_TYPE_NONE);
    // For speed traps and checkpoints the number shown is how many have been passed, so it starts
    // at 0; for laps it is the one being driven, so it starts at 1.
    const int next = type == DAL_EVENT_TYPE_SPEEDTRAP || type == DAL_EVENT_TYPE_CHECKPOINT ? done : done + 1;
    return Set(out, laps < next ? laps : next);
}

// Kilometres per hour as held, miles per hour when imperial.
float DALRacer::SpeedTrapTotal(const GRacerInfo &r) {
    const float kph = r.mStats.mArbitrated.mPointTotal;
    // Miles per hour are reached through metres per second: 100 km/h is 27.778 m/s, or about 62.14
    // mph.
    return Metric() ? kph : kph * kKphToMps * kMpsToMph;
}

// The event type decides what a score is: a race time, a speed total or drift points. Time and
// speed are asked again by racer number, so the record may be null for them. Types outside the
// handled ranges fail without touching out.
bool DALRacer::FinalScore(GRacerInfo *r, int racer, float &out) {
    const int type = AskOr(INT_EVENT_TYPE, DAL_EVENT_TYPE_NONE);
    if (type < 1 || type > 40)
        return false;
    if (type == DAL_EVENT_TYPE_CIRCUIT || type == DAL_EVENT_TYPE_SPRINT || type == DAL_EVENT_TYPE_RACE_WARS ||
        (type >= 26 && type <= 28))
        return gTheDALManager.GetFloat(DAL_RACER_RACE_TIME, out, racer, -1, -1);
    if (type == DAL_EVENT_TYPE_SPEEDTRAP) {
        float total = 0.0f;
        const bool ok = gTheDALManager.GetFloat(FLT_RACER_SPEEDTRAP_TOTAL_SPEED, total, racer, -1, -1);
        // The total arrives in the player's units and is turned back into metres per second, so
        // the score doesn't depend on that choice: 200 km/h and 124.28 mph both give about 55.56.
        out = total * (Metric() ? kKphToMps : kMphToMps);
        return ok;
    }
    if (type >= 32 && type <= 40) {
        // Only the drift score reads the record itself, so only here does a missing racer make it
        // fail.
        if (!r)
            return false;
        return Set(out, static_cast<float>(r->mDriftScoring.GetReport().totalPoints));
    }
    return false;
}

// ---- Floats

bool DALRacer::GetFloat(int id, float &out, int racer, int i2, int i3) {
    (void)i3;
    // Has to precede the dereference of GetRaceStatus() below, which is null outside a race.
    if (!IsInterfaceValid(id, racer, -1, -1))
        return false;
    GRaceStatus &status = *GetRaceStatus();
    switch (id) {
    case FLT_RACER_DRIFT_CURRENT_DISTANCE_TO_FRIEND:
    case DAL_RACER_DRIFT_FURTHEST_DISTANCE_FROM_FOLLOWER:
    case DAL_RACER_DRIFT_CLOSEST_DISTANCE_TO_LEADER:
    case DAL_RACER_DRIFT_TOP_SCORE:
    case DAL_RACER_Avg_CHECKPOINT_SPEED:
    case DAL_RACER_DRAFT_TIME:
    case DAL_RACER_AVG_LAP_TIME:
    case DAL_RACER_SECTOR_TOTAL_SPEED:
    case DAL_RACER_SECTOR_HIGHEST_SPEED:
    case DAL_RACER_SECTOR_TOTAL_TIME:
        // These ids answer a constant 0 and report success, even in a drift event where no racer
        // is found.
        return Set(out, 0.0f);
    // The total over all racers' race timers; which racer was asked about makes no difference to
    // the sum.
    case DAL_RACER_SUMMED_TIME: {
        float sum = 0.0f;
        for (int i = 0; i < status.GetNumRacers(); ++i)
            sum += status.GetRacerInfo(i)->mRaceTimer.GetTime();
        return Set(out, sum);
    }
    case DAL_RACER_RACE_RESULT:
        // Tested before GEvent::Get() is used: without an event there is no result to read.
        if (SkipFE || !GEvent::Exists())
            return false;
        return Set(out, GEvent::Get()->GetRaceResult());
    case FLT_FINAL_SCORE:
        // Answered ahead of the null check below, since FinalScore deals with a missing record
        // itself.
        return FinalScore(GetRacerInfo(racer), racer, out);
    default:
        break;
    }

    // Every id from here on reads the record, which can be null in a drift event even though the
    // interface was valid.
    GRacerInfo *r = GetRacerInfo(racer);
    if (!r)
        return false;
    const GArbitratedRacerStats &arb = r->mStats.mArbitrated;
    const GLocalRacerStats &loc = r->mStats.mLocal;
    // The racer's index in the race status, which the per-racer status calls below take. It is
    // neither the ranking nor the data-layer racer number.
    const int index = r->GetIndex();
    const DriftScoreReport &drift = r->mDriftScoring.GetReport();
    const bool metric = Metric();

    switch (id) {
    case DAL_RACER_TOP_SPEED:
        return Set(out, ToDisplay(arb.mTopSpeed));
    case DAL_RACER_AVG_SPEED:
        return Set(out, ToDisplay(r->CalcAverageSpeed()));
    case DAL_RACER_PERCENT_COMPLETED:
        // A racer who has completed the race reports exactly 100, whatever the local progress
        // value holds.
        return Set(out, r->IsFinishReason(GRacerInfo::kReason_Completed) ? 100.0f : loc.mPctRaceComplete);
    case DAL_RACER_DISTANCE_AHEAD:
    case DAL_RACER_TIME_AHEAD:
    case DAL_RACER_POINTS_AHEAD: {
        // Here i2 is the rival, in the same numbering as racer, so it can be a player or a
        // position.
        const GRacerInfo *b = GetRacerInfo(i2);
        if (!b)
            return false;
        // Positive when the racer has more points than the rival.
        if (id == DAL_RACER_POINTS_AHEAD)
            return Set(out, arb.mPointTotal - b->mStats.mArbitrated.mPointTotal);
        const float pa = loc.mPctRaceComplete, pb = b->mStats.mLocal.mPctRaceComplete;
        if (id == DAL_RACER_DISTANCE_AHEAD) {
            float length = 0.0f;
            if (!gTheDALManager.GetFloat(FLT_LENGTH_LOCALIZED, length, -1, -1, -1))
                return false;
            return Set(out, length * (pa - pb));
        }
        // Below 1 per cent for either racer no time gap is given: out becomes 0 and the answer is
        // false.
        if (pa < 1.0f || pb < 1.0f) {
            out = 0.0f;
            return false;
        }
        // Both at 100 % would read one past the table: the last entry holds.
        int p = static_cast<int>(pa < pb ? pa : pb);
        if (p > 99)
            p = 99;
        // Compares the entries at the last whole per cent both have reached: progress of 57.8 and
        // 61.2 uses entry 57. It is the racer's time less the rival's, so 42.0 against 43.5 gives
        // -1.5 and a negative value means the racer got there sooner.
        return Set(out, loc.mPercentTimes[p] - b->mStats.mLocal.mPercentTimes[p]);
    }
    case FLT_POINTS: {
        float points = arb.mPointTotal;
        // In a top-speed race the points are a sum of km/h and must be converted for imperial
        // players; in other races they are plain points and go out unchanged.
        if (IsTopSpeedRace() && !metric)
            points = points * kKphToMps * kMpsToMph;
        return Set(out, points);
    }
    case DAL_RACER_RACE_TIME: {
        const GRaceParameters *race = status.GetRaceParameters();
        // With a time limit this id counts down the time remaining; without one it is the racer's
        // own timer. DAL_RACER_TOTAL_TIME gives that timer in both cases.
        if (race && race->GetTimeLimit() > 0.0f)
            return Set(out, status.GetRaceTimeRemaining());
        return Set(out, r->mRaceTimer.GetTime());
    }
    case DAL_RACER_TOTAL_TIME:
        return Set(out, r->mRaceTimer.GetTime());
    case DAL_RACER_ELAPSE_TIME:
        return Set(out, status.GetRaceTimeElapsed());
    case DAL_RACER_REMAIN_TIME: {
        const GRaceParameters *race = status.GetRaceParameters();
        // Without a time limit nothing remains to be counted, so the row fails and leaves out
        // untouched.
        if (!race || race->GetTimeLimit() <= 0.0f)
            return false;
        return Set(out, status.GetRaceTimeRemaining());
    }
    case DAL_RACER_LAP_TIME:
        // i2 is the lap; a time of 0 is reported as no answer.
        return NonZero(out, status.GetLapTime(i2, index, false));
    case DAL_RACER_SPLIT_TIME: {
        // Split times are kept for indices 0 to 3; the default -1 is turned away here before it
        // can index the array.
        if (i2 < 0 || i2 >= 4)
            return false;
        // The leader is measured against second place and everyone else against first, so nobody
        // is compared with themselves.
        const GRacerInfo *ref =
            GetRacerInfo(r->GetRanking() == 1 ? DAL_RACER_NUM_POSITION_ONE + 1 : DAL_RACER_NUM_POSITION_ONE);
        if (!ref || !GetRacerInfo(DAL_RACER_NUM_POSITION_ONE))
            return false;
        const float theirs = ref->mStats.mLocal.mSplitTimes[i2], mine = loc.mSplitTimes[i2];
        // A split that either racer hasn't set yet can't be compared, so there is no answer.
        if (theirs <= 0.0f || mine <= 0.0f)
            return false;
        // Positive when this racer was quicker: 30.0 against a rival's 31.5 gives 1.5.
        return Set(out, theirs - mine);
    }
    case DAL_RACER_SPLIT_TIME_TOTAL:
        if (i2 >= 0 && i2 < 4)
            return NonZero(out, loc.mSplitTimes[i2]);
        // Index 4 follows the four stored splits and stands for the whole race, read from the
        // running timer.
        if (i2 == 4)
            return Set(out, r->mRaceTimer.GetTime());
        return false;
    case DAL_RACER_LASTLAP_TIME:
        out = loc.mLastLapTime;
        return out != kUnsetTime;
    case DAL_RACER_BESTLAP_TIME:
        out = arb.mBestLapTime;
        return out != kUnsetTime;
    case DAL_RACER_CURLAP_TIME:
        out = r->mLapTimer.GetTime();
        return out != kUnsetTime;
    case DAL_RACER_TIME_BEHIND_LEAD:
        return Set(out, status.GetFinishTimeBehind(index));
    case DAL_RACER_BEST_LAP_TIME:
        return Set(out, status.GetBestLapTime(index));
    case DAL_RACER_TOP_SPEED_RAW:
        return Set(out, arb.mTopSpeed);
    case FLT_RACER_SPEEDTRAP_SPEED: {
        if (!IsTopSpeedRace())
            return false;
        const float mps = status.GetRaceSpeedTrapSpeed(i2, index);
        out = ToDisplay(mps);
        // The raw speed decides: a trap with speed 0 writes 0 and reports no answer.
        return mps != 0.0f;
    }
    case FLT_RACER_SPEEDTRAP_TOTAL_SPEED:
        // The race-type test comes first, so in any other race out isn't written at all.
        return IsTopSpeedRace() && NonZero(out, SpeedTrapTotal(*r));
    case FLT_RACER_SPEEDTRAP_TOTAL_SPEED_RAW:
        return IsTopSpeedRace() && NonZero(out, arb.mPointTotal * kKphToMps);
    case FLT_RACER_SPEEDTRAP_BEST_SPEED: {
        if (!IsTopSpeedRace())
            return false;
        const float mps = status.GetBestSpeedTrapSpeed(index);
        out = ToDisplay(mps);
        return mps != 0.0f;
    }
    case FLT_RACER_SPEEDTRAP_BEST_SPEED_RAW:
        return IsTopSpeedRace() && NonZero(out, status.GetBestSpeedTrapSpeed(index));
    case FLT_RACER_SPEEDTRAP_AVERAGE_SPEED: {
        if (!IsTopSpeedRace())
            return false;
        bool ok = false;
        const int traps = Ask(INT_NUM_LAPS, ok);
        // No traps has no average.
        if (!ok || traps == 0) {
            out = 0.0f;
            return false;
        }
        // Divides by the race's count of traps, not by those this racer has crossed: a total of
        // 300 over 3 traps is 100, even if only two have been passed.
        return Set(out, SpeedTrapTotal(*r) / static_cast<float>(traps));
    }
    case FLT_RACER_SPEEDTRAP_TOTAL_SPEED_BEHIND: {
        if (!IsTopSpeedRace())
            return false;
        const float mine = SpeedTrapTotal(*r);
        // Starting from the racer's own total keeps the result at 0 or below: the leader gets 0,
        // and 450 against a best of 500 gives -50.
        float best = mine;
        for (int i = 0; i < status.GetNumRacers(); ++i) {
            const GRacerInfo *other = status.GetRacerInfo(i);
            if (other == r)
                continue;
            const float theirs = SpeedTrapTotal(*other);
            if (theirs > best)
                best = theirs;
        }
        return Set(out, mine - best);
    }
    case DAL_RACER_TOP_CHECKPOINT_SPEED:
        return Set(out, r->GetBestCheckpointSpeed());
    case DAL_RACER_TOTAL_CHECKPOINT_SPEED:
        return Set(out, arb.mAccumulatedCheckpointSpeeds);
    case DAL_RACER_SECTOR_TOP_SPEED:
        // The two sector speeds go out as held, without the unit conversion that
        // DAL_RACER_TOP_SPEED gets.
        return Set(out, arb.mTopSpeed);
    case DAL_RACER_SECTOR_AVG_SPEED:
        return Set(out, r->CalcAverageSpeed());
    case DAL_RACER_REACTION_TIME:
        return Set(out, loc.mReactionTime);
    case DAL_RACER_60_FEET_TIME:
        return Set(out, loc.mSixtyFeetTime);
    case DAL_RACER_ZERO_TO_100:
        return Set(out, loc.mZeroToHundredTime);
    case DAL_RACER_ZERO_TO_60:
        return Set(out, loc.mZeroToSixtyTime);
    case FLT_CHECKPOINT_TIME_AHEAD_FOR_BOOTH:
        // i2 is the booth; a time of 0 counts as no answer.
        return IsCheckpointRace() && NonZero(out, status.GetRaceCheckPointTime(i2, index));
    case FLT_NOS_USED:
        return Set(out, arb.mPoundsNOSUsed);
    case FLT_SPEED_BREAKER_TIME_USED:
        return NonZero(out, loc.mSpeedBreakerTime);
    case FLT_JUMP_TIME:
        return NonZero(out, loc.mLongestAirTime);
    case FLT_ONLINE_XP_RACER_GAINED:
        return Set(out, loc.mDeltaXP);
    case DAL_RACER_DRIFT_LONGEST_DISTANCE: {
        // With no best drift the length is 0 and still a valid answer, whereas the longest-time
        // row below fails. For imperial players 50 metres become about 164 feet.
        const float length = drift.bestDriftInLength ? drift.bestDriftInLength->length : 0.0f;
        return Set(out, metric ? length : length * kMetresToFeet);
    }
    case DAL_RACER_DRIFT_LONGEST_TIME:
        if (!drift.bestDriftInDuration)
            return false;
        return Set(out, drift.bestDriftInDuration->duration);
    case DAL_RACER_DRIFT_AVERAGE_LENGHT_DISTANCE:
        return Set(out, metric ? drift.averageDriftLength : drift.averageDriftLength * kMetresToFeet);
    case DAL_RACER_DRIFT_AVERAGE_LENGHT_TIME:
        return Set(out, drift.averageDriftDuration);
    case DAL_RACER_DRAG_WHEELIE_DISTANCE:
        return Set(out, arb.mDragWheelieDistance);
    default:
        return false;
    }
}

// ---- Integers

bool DALRacer::GetInt(int id, int &out, int racer, int i2, int i3) {
    if (!IsInterfaceValid(id, racer, -1, -1))
        return false;
    GRaceStatus &status = *GetRaceStatus();
    // May be null in a drift event. The first switch copes with that case by case; the second runs
    // only with a record.
    GRacerInfo *r = GetRacerInfo(racer);

    // Rows that need no racer.
    switch (id) {
    case DAL_RACER_CURR_CAR_HANDLE:
        // The career car is returned whichever racer was asked about.
        return gTheDALManager.GetInt(DAL_CAREER_CAR, out, -1, -1, -1);
    case DAL_RACER_CURR_CAR_CLASS:
    case DAL_RACER_IS_DISCONNECTED:
        out = 0;
        return false;
    case INT_CURRDRIFT_NUM_WHEELS_IN_BONUS_ZONE:
    case INT_DRIFT_WAS_TOO_SLOW:
    case DAL_RACER_SECTOR_DOMINATED_POINTS:
        return Set(out, 0);
    case DAL_RACER_TOTAL_SECTOR_POINTS:
        return Set(out, -1);
    case INT_RACER_SPEEDTRAP_NUM_SPEEDTRAPS: {
        bool ok = false;
        const int traps = Ask(INT_NUM_LAPS, ok);
        if (ok)
            out = traps;
        return true;
    }
    // A 0 is a full answer here, even without a racer. It becomes 1 only in a ranked heads-up
    // speed challenge, for a local player who finished backwards.
    case DAL_RACER_PLAYER_WAS_SHOWBOATING: {
        out = 0;
        if (!r || AskOr(INT_EVENT_IS_RANKED, 0) == 0 || RaceType() != GRace::kRaceType_SpeedChallenge_HeadsUp)
            return true;
        const ISimable *simable = r->GetSimable();
        const IPlayer *player = simable && simable->IsPlayer() ? simable->GetPlayer() : nullptr;
        if (player && player->IsLocal() && r->mStats.mLocal.mFinishedBackwards)
            out = 1;
        return true;
    }
    case DAL_RACER_PLAYER_GAVE_HEADSTART: {
        out = 0;
        ISimable *simable = r ? r->GetSimable() : nullptr;
        if (!simable)
            return true;
        // The racer interface is looked for on the simable first and then on the AI of its
        // vehicle. If neither has it, the answer is a valid 0.
        const IRacer *driver = simable->QueryInterface<IRacer>();
        if (!driver)
            if (const IVehicle *vehicle = simable->QueryInterface<IVehicle>())
                if (const IVehicleAI *ai = vehicle->GetAIVehiclePtr())
                    driver = ai->QueryInterface<IRacer>();
        out = driver && driver->GaveHeadStart() ? 1 : 0;
        return true;
    }
    case DAL_RACER_DRIFT_NUM_DRIFTS:
        // Without a racer the count is set to -1 before failing, so a caller that ignores the bool
        // can tell it from no drifts.
        if (!r) {
            out = -1;
            return false;
        }
        return Set(out, static_cast<int>(r->mDriftScoring.GetReport().numberOfDriftChains));
    case DAL_RACER_DRIFT_LAP_POSITION:
    case DAL_RACER_DRIFT_SPLIT_POSITION:
    case INT_RACER_BREAKERS_ACTIVATED:
        // These ids differ from the others only in writing 0 when there is no racer; with one,
        // they leave this switch and are answered in the next.
        if (!r) {
            out = 0;
            return false;
        }
        break;
    default:
        break;
    }

    if (!r)
        return false;
    const GArbitratedRacerStats &arb = r->mStats.mArbitrated;
    const GLocalRacerStats &loc = r->mStats.mLocal;
    const int index = r->GetIndex();
    DriftScoring &scoring = r->mDriftScoring;
    DriftScoreReport &drift = scoring.mDriftScoreReport;

    switch (id) {
    case DAL_RACER_SECTOR_WIN_PERCENT: {
        const unsigned int sectors = status.GetNumSectors();
        // The zero test guards the division below. The result is rounded down: 2 of 3 sectors is
        // 200 / 3, or 66.
        if (!IsSectorRace() || sectors == 0)
            return false;
        return Set(out, static_cast<int>(static_cast<unsigned int>(r->GetSectorsClaimed() * 100) / sectors));
    }
    case DAL_RACER_SECTORS_WON:
    case DAL_RACER_SECTORS_CLAIMED:
        return Set(out, r->GetSectorsClaimed());
    case DAL_RACER_POSITION:
    case DAL_RACER_DRIFT_LAP_POSITION:
    case DAL_RACER_DRIFT_SPLIT_POSITION:
        // The lap and split positions of a drift race are simply the present ranking; i2 isn't
        // consulted.
        return Set(out, r->GetRanking());
    case DAL_RACER_LAPS_COMPLETED:
        return Set(out, LapsCompleted(*r));
    case DAL_RACER_CURR_LAP_NUM:
        return CurrentLap(*r, out);
    case DAL_RACER_IS_CRASHING:
        return Flag(out, r->IsFinishReason(GRacerInfo::kReason_Totalled));
    case DAL_RACER_IS_BUSTED:
        return Flag(out, r->IsFinishReason(GRacerInfo::kReason_Busted));
    case DAL_RACER_IS_KOED:
        return Flag(out, r->IsFinishReason(GRacerInfo::kReason_KnockedOut));
    case DAL_RACER_IS_FINISHED:
        return Flag(out, r->IsFinishReason(GRacerInfo::kReason_Completed));
    case INT_RACER_DNF:
        return Flag(out, r->IsFinishReason(GRacerInfo::kReason_DidNotFinish));
    case DAL_RACER_IS_FALSE_START:
        return Flag(out, r->GetFinishReason() == GRacerInfo::kReason_FalseStart);
    case DAL_RACER_IS_ENGINE_BLOWN:
        return Flag(out, r->GetFinishReason() == GRacerInfo::kReason_EngineBlown);
    case DAL_RACER_IS_CHALLENGE_COMPLETE:
        return Flag(out, r->IsFinishReason(GRacerInfo::kReason_ChallengeCompleted));
    case DAL_RACER_TRAFFIC_COLLISIONS:
        return Set(out, loc.mNumTrafficCarsHit);
    case DAL_RACER_POSITION_ON_LAP:
        // In a top-speed race i2 is a trap, otherwise a lap.
        return Positive(out, IsTopSpeedRace() ? status.GetRaceSpeedTrapPosition(i2, index)
                                              : status.GetLapPosition(i2, index, false));
    case DAL_RACER_SPLIT_POSITION:
        if (i2 >= 0 && i2 < 4)
            return Positive(out, loc.mSplitRankings[i2]);
        // As with the split times, index 4 means the race as a whole, here the current ranking.
        if (i2 == 4)
            return Positive(out, r->GetRanking());
        return false;
    case DAL_RACER_CURRDRIFT_SCORE:
    case DAL_RACER_DRIFT_TOTAL_POINTS:
    case DAL_RACER_DRIFT_TOTAL_POINTS_100:
    case DAL_RACER_SECTOR_TOTAL_POINTS:
        // The fraction is cut off, not rounded: 1234.9 points become 1234.
        return Set(out, static_cast<int>(arb.mPointTotal));
    case DAL_RACER_CURRDRIFT_CHAINSCORE:
        // The live chain and multiplier rows answer only to player one's own number; a position
        // number fails even when player one holds that position.
        return racer == DAL_RACER_NUM_PLAYER_ONE && Set(out, static_cast<int>(arb.mPointTotal));
    case DAL_RACER_CURRDRIFT_MULTIPLIER:
        return racer == DAL_RACER_NUM_PLAYER_ONE &&
               Set(out, static_cast<int>(scoring.GetCurrentMultiplier()));
    case DAL_RACER_LASTAWARDED_MULTIPLIER:
        return racer == DAL_RACER_NUM_PLAYER_ONE &&
               Set(out, static_cast<int>(scoring.GetLastCompletedDriftChainAwardedMultiplier()));
    case DAL_RACER_DRIFT_LAP_SCORE: {
        if (i2 > RaceLaps())
            return false;
        const DriftLapReport *lap = drift.GetDriftLapReport(i2);
        // A lap within the limit that has no report yet scores a valid 0.
        return Set(out, lap ? static_cast<int>(lap->lapScore) : 0);
    }
    case DAL_RACER_DRIFT_SPLIT_SCORE: {
        if (i3 > RaceLaps() || i2 > scoring.GetNumberOfDriftSections())
            return false;
        // Here i2 is the section and i3 the lap. A negative i3, meaning none was given, reads lap
        // 0.
        DriftLapReport *lap = drift.GetDriftLapReport(i3 < 0 ? 0 : i3);
        const DriftSectionReport *section = lap ? lap->GetDriftSectionReport(i2) : nullptr;
        return Set(out, section ? static_cast<int>(section->sectionScore) : 0);
    }
    case INT_RACER_SPEEDTRAP_POSITION_AT_TRAP:
        return IsTopSpeedRace() && Positive(out, status.GetRaceSpeedTrapPosition(i2, index));
    case DAL_RACER_DRIFT_HIGHEST:
        return Set(out, drift.bestDriftInScore ? static_cast<int>(drift.bestDriftInScore->awardedPoints) : 0);
    case DAL_RACER_DRIFT_AVERAGE_SCORE:
        return Set(out, static_cast<int>(drift.averageDriftScore));
    case DAL_RACER_DRIFT_BEST_LAP_SCORE: {
        // Starting at 0 means that a racer with no lap reports gets 0 as a valid answer.
        int best = 0;
        for (const auto &lap : drift.driftLapReports)
            if (static_cast<int>(lap.second.lapScore) > best)
                best = static_cast<int>(lap.second.lapScore);
        return Set(out, best);
    }
    case DAL_RACER_DRIFT_LAST_LAP_SCORE: {
        // Written first so that both failures below leave -1 behind.
        out = -1;
        const int done = LapsCompleted(*r);
        if (done < 1)
            return false;
        // Lap reports count from 0, so after three completed laps the last one is report 2.
        const DriftLapReport *lap = drift.GetDriftLapReport(done - 1);
        if (!lap)
            return false;
        return Set(out, static_cast<int>(lap->lapScore));
    }
    case INT_TURN_INDICATOR_LEVEL: {
        // The indicator belongs to the vehicle's AI, reached through simable and vehicle; if any
        // link is missing there is no answer.
        ISimable *simable = r->GetSimable();
        const IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr;
        const IVehicleAI *ai = vehicle ? vehicle->GetAIVehiclePtr() : nullptr;
        if (!ai)
            return false;
        return Set(out, ai->GetTurnIndicatorLevel());
    }
    case INT_RACER_BREAKERS_ACTIVATED:
        return Set(out, loc.mNumRaceBreakersActivated);
    case INT_IS_CAMERA_ATTACHED:
        // The stored flag marks a detached camera, so it is inverted to answer whether it is
        // attached.
        return Flag(out, !r->IsFlagSet(GRacerInfo::kFlag_CameraDetached));
    case DAL_RACER_SECTOR_BEST_SECTOR_POINTS:
        return Set(out, static_cast<int>(arb.mBestSectorPoints));
    case DAL_RACER_SECTOR_CHKPOINTS_WON:
    case DAL_RACER_CHECKPOINTS_WON:
        return Set(out, r->GetNumTopSpeedCheckpointsWon());
    default:
        return false;
    }
}

// ---- Texts

bool DALRacer::GetString(int id, char *buffer, int bufferSize, int racer, int, int) {
    // The buffer is checked before anything is written, since a size of 0 or less would be cast to
    // an unsigned size below.
    if (!buffer || bufferSize <= 0 || !IsInterfaceValid(id, racer, -1, -1))
        return false;
    const auto copy = [&](const char *text) {
        // Text longer than the buffer is cut to bufferSize - 1 characters and still terminated; a
        // null text becomes an empty string.
        std::snprintf(buffer, static_cast<size_t>(bufferSize), "%s", text ? text : "");
        return true;
    };
    // These two texts are fixed, so they are answered before a racer record is required.
    switch (id) {
    case DAL_RACER_CURR_BLUEPRINT_NAME:
        return copy("BLUEPRINT1 (FAKE)");
    case DAL_RACER_DAMAGE_STATE:
        return copy("GAMEPLAY TO DO(FAKE)");
    default:
        break;
    }
    const GRacerInfo *r = GetRacerInfo(racer);
    if (!r)
        return false;
    switch (id) {
    case DAL_RACER_NAME:
        return copy(r->GetName());
    case DAL_RACER_CURR_CAR_NAME:
        if (GetRaceStatus()->GetRaceContext() != GRace::kRaceContext_Career)
            return true;
        return gTheDALManager.GetString(DAL_CAREER_CAR_NAME, buffer, bufferSize, -1, -1, -1);
    default:
        return false;
    }
}

// ---- Writes: the race is only read.

bool DALRacer::SetFloat(int, float, int, int, int) {
    // Like the other four write methods, it returns false for every id and changes nothing, so a
    // caller can tell that the value wasn't taken.
    return false;
}
bool DALRacer::SetInt(int, int, int, int, int) {
    return false;
}
bool DALRacer::IncrementInt(int, int, int, int, int) {
    return false;
}
bool DALRacer::DecrementInt(int, int, int, int, int) {
    return false;
}
bool DALRacer::SetString(int, const char *, int, int, int, int) {
    return false;
}
