// Who is in front by each race variant's rule, the lap and checkpoint time
// tables, sector shootout data and the time gap between two racers.

#include <cmath>

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"

namespace {

// Orders racers through a table of comparison functions and serves the timing figures kept for
// laps, checkpoints, speed traps and sectors. InitRankingFuncs fills the table, GetRankingFunc
// picks an entry, and CalculateRankings sorts with it and writes the positions back into the
// racers. The comparators form a chain: a variant's own score decides first, then finishing time,
// then progress, so equal scores fall through to the next rule. Sector distances are read off the
// node distances of the race route, so the route must be built before SetSectorDistances runs.
bool DefaultRacerInFrontComp(const GRacerInfo &a, const GRacerInfo &b) {
    const float pa = a.mStats.mLocal.mPctRaceComplete, pb = b.mStats.mLocal.mPctRaceComplete;
    // With no progress on either side the racer nearer the start line leads, so 12 beats 20. If
    // just one of them is at zero, the percentages differ and decide.
    if (pa == 0.0f && pb == 0.0f) {
        const float da = a.mStats.mLocal.mDistanceToStartLine, db = b.mStats.mLocal.mDistanceToStartLine;
        if (da != db)
            return da < db;
    } else if (pa != pb) {
        return pa > pb;
    }
    // The last tie goes to the higher index, so of two racers with different indices exactly one
    // is in front.
    return a.mIndex > b.mIndex;
}

// A racer who crossed the finish beats one who has not, whatever their progress. Two finishers
// compare by their clocks, and two others by progress.
bool RaceTimeRacerInFrontComp(const GRacerInfo &a, const GRacerInfo &b) {
    const bool fa = a.IsFinishReason(GRacerInfo::kReason_CrossedFinish);
    const bool fb = b.IsFinishReason(GRacerInfo::kReason_CrossedFinish);
    if (fa != fb)
        return fa;
    if (fa)
        return a.mRaceTimer.GetTime() < b.mRaceTimer.GetTime();
    return DefaultRacerInFrontComp(a, b);
}

bool TimeAttackRacerInFrontComp(const GRacerInfo &a, const GRacerInfo &b) {
    const float la = a.mStats.mArbitrated.mBestLapTime, lb = b.mStats.mArbitrated.mBestLapTime;
    if (la != lb) {
        // Zero or less stands for no lap yet and must lose although it is the smaller number. With
        // 62.4 against 0 the first racer leads, with 0 against 62.4 the second.
        if (lb <= 0.0f)
            return true;
        if (la <= 0.0f)
            return false;
        return la < lb;
    }
    return RaceTimeRacerInFrontComp(a, b);
}

bool SpeedTrapRacerInFrontComp(const GRacerInfo &a, const GRacerInfo &b) {
    const float sa = a.mStats.mArbitrated.mAccumulatedCheckpointSpeeds;
    const float sb = b.mStats.mArbitrated.mAccumulatedCheckpointSpeeds;
    // The higher sum leads. Equal sums, two zeros for instance, are settled by finishing time and
    // then progress.
    return sa != sb ? sa > sb : RaceTimeRacerInFrontComp(a, b);
}

bool DragWheelieRacerInFrontComp(const GRacerInfo &a, const GRacerInfo &b) {
    const float wa = a.mStats.mArbitrated.mDragWheelieDistance,
                wb = b.mStats.mArbitrated.mDragWheelieDistance;
    return wa != wb ? wa > wb : RaceTimeRacerInFrontComp(a, b);
}

bool DriftAndSectorShootoutRacerInFrontComp(const GRacerInfo &a, const GRacerInfo &b) {
    const float pa = a.mStats.mArbitrated.mPointTotal, pb = b.mStats.mArbitrated.mPointTotal;
    return pa != pb ? pa > pb : RaceTimeRacerInFrontComp(a, b);
}

bool ValidLap(int lap) {
    return lap >= 0 && lap < GRaceStatus::kMaxLaps;
}
bool ValidRacer(int racer) {
    return racer >= 0 && racer < GRaceStatus::kMaxRacers;
}

} // namespace

// CalculateRankings reaches this table through GetRankingFunc, so it has to be filled before the
// first ranking.
void GRaceStatus::InitRankingFuncs() {
    mRankingFuncs[GRace::kRaceVariant_None] = DefaultRacerInFrontComp;
    mRankingFuncs[GRace::kRaceVariant_SpeedChallenge] = RaceTimeRacerInFrontComp;
    mRankingFuncs[GRace::kRaceVariant_TopSpeed] = SpeedTrapRacerInFrontComp;
    mRankingFuncs[GRace::kRaceVariant_Circuit] = RaceTimeRacerInFrontComp;
    mRankingFuncs[GRace::kRaceVariant_SectorShootout] = DriftAndSectorShootoutRacerInFrontComp;
    mRankingFuncs[GRace::kRaceVariant_TimeAttack] = TimeAttackRacerInFrontComp;
    mRankingFuncs[GRace::kRaceVariant_Drag] = RaceTimeRacerInFrontComp;
    mRankingFuncs[GRace::kRaceVariant_Drag_Wheelie] = DragWheelieRacerInFrontComp;
    mRankingFuncs[GRace::kRaceVariant_Drift_Solo] = DriftAndSectorShootoutRacerInFrontComp;
    mRankingFuncs[GRace::kRaceVariant_Drift_Race] = DriftAndSectorShootoutRacerInFrontComp;
    mRankingFuncs[GRace::kRaceVariant_Drift_Tandem] = DriftAndSectorShootoutRacerInFrontComp;
}

GRacerInfo::RacerCompareFP GRaceStatus::GetRankingFunc(int variant) const {
    // A type without a variant ranks by progress.
    return variant >= 0 && variant < kNumVariants && mRankingFuncs[variant] ? mRankingFuncs[variant]
                                                                            : DefaultRacerInFrontComp;
}

// Ranks each racer group on its own, so two groups give two first places. In roaming play or
// without race parameters it returns at once and the old rankings stay.
void GRaceStatus::CalculateRankings() {
    if (!mRaceParms || mPlayMode == kPlayMode_Roaming)
        return;
    GRacerInfo *groups[2][kMaxRacers];
    int counts[2] = {0, 0};
    int numGroups = 1;
    for (int i = 0; i < mRacerCount && i < kMaxRacers; ++i) {
        // Every group value other than zero lands in list 1.
        const int g = mRacerInfo[i].mStats.mLocal.mRacerGroup ? 1 : 0;
        groups[g][counts[g]++] = &mRacerInfo[i];
        numGroups = g + 1 > numGroups ? g + 1 : numGroups;
    }
    const GRacerInfo::RacerCompareFP comp =
        GetRankingFunc(static_cast<int>(GRaceParameters::GetRaceVariant(mRaceParms->GetRaceType())));
    for (int g = 0; g < numGroups; ++g) {
        GRacerInfo **list = groups[g];
        const int n = counts[g];
        // Each pass leaves the rearmost racer of the unsorted part at place last. With the true
        // order A, B, C and the list C, A, B, the first pass swaps to B, A, C and the second to A,
        // B, C.
        for (int last = n - 1; last >= 1; --last)
            for (int i = 0; i < last; ++i)
                if (list[i]->IsBehind(*list[last], comp)) {
                    GRacerInfo *t = list[i];
                    list[i] = list[last];
                    list[last] = t;
                }
        // AI racers get a second ranking among themselves, found by taking off the humans already
        // passed. For human, AI, human, AI the two AI racers get 2 - 1 = 1 and 4 - 2 = 2, while
        // humans hold 0.
        int humansAhead = 0;
        for (int k = 0; k < n; ++k) {
            list[k]->SetRanking(k + 1);
            if (list[k]->GetIsHuman()) {
                list[k]->mAiRanking = 0;
                ++humansAhead;
            } else {
                list[k]->mAiRanking = k + 1 - humansAhead;
            }
        }
    }
}

// Laps and racers count from 0, and a time for an index outside the table is dropped silently.
void GRaceStatus::SetLapTime(int lap, int racer, float t) {
    if (ValidLap(lap) && ValidRacer(racer))
        mLapTimes[lap][racer] = t;
}

float GRaceStatus::GetLapTime(int lap, int racer, bool cumulative) const {
    if (!ValidLap(lap) || !ValidRacer(racer))
        return 0.0f;
    if (!cumulative)
        return mLapTimes[lap][racer];
    float sum = 0.0f;
    // A gap in the laps makes the whole sum 0, since a partial sum would pass for a very fast
    // total. Laps of 61, 0 and 59 give 0 for lap 2, not 120.
    for (int l = 0; l <= lap; ++l) {
        if (mLapTimes[l][racer] <= 0.0f)
            return 0.0f;
        sum += mLapTimes[l][racer];
    }
    return sum;
}

void GRaceStatus::SetCheckpointTime(int lap, int checkpoint, int racer, float t) {
    if (ValidLap(lap) && ValidRacer(racer) && checkpoint >= 0 && checkpoint < kMaxCheckpoints)
        mCheckTimes[lap][checkpoint][racer] = t;
}

float GRaceStatus::GetCheckpointTime(int lap, int checkpoint, int racer) const {
    if (ValidLap(lap) && ValidRacer(racer) && checkpoint >= 0 && checkpoint < kMaxCheckpoints)
        return mCheckTimes[lap][checkpoint][racer];
    return 0.0f;
}

int GRaceStatus::GetLapPosition(int lap, int racer, bool cumulative) const {
    const float mine = GetLapTime(lap, racer, cumulative);
    int position = 1;
    for (int r = 0; r < mRacerCount; ++r) {
        if (r == racer)
            continue;
        const float t = GetLapTime(lap, r, cumulative);
        // Racers without a time, held as 0, do not count as faster. Equal times share a place: 61,
        // 61 and 63 rank 1, 1 and 3.
        position += t > 0.0f && t < mine ? 1 : 0;
    }
    return position;
}

float GRaceStatus::GetFinishTimeBehind(int racer) const {
    const GRacerInfo *me = GetRacerInfo(racer);
    if (!me)
        return 0.0f;
    // Starting from the racer's own time keeps the result from going below zero, and the fastest
    // racer gets 0. A time of 95.0 against a best of 92.5 gives 2.5.
    float fastest = me->GetRaceTime();
    for (int r = 0; r < mRacerCount; ++r)
        fastest = mRacerInfo[r].GetRaceTime() < fastest ? mRacerInfo[r].GetRaceTime() : fastest;
    return me->GetRaceTime() - fastest;
}

float GRaceStatus::GetBestLapTime(int racer) const {
    if (!ValidRacer(racer))
        return 0.0f;
    float best = mLapTimes[0][racer];
    // Without race parameters just the first lap is looked at. The clamp below keeps a race with
    // more laps than the table holds from reading past its end.
    int laps = mRaceParms ? mRaceParms->GetNumLaps() : 1;
    laps = laps > kMaxLaps ? kMaxLaps : laps;
    for (int l = 1; l < laps; ++l) {
        const float t = mLapTimes[l][racer];
        // A later lap with no time yet holds 0 and must not win as the shortest.
        if (t > 0.0f && t < best)
            best = t;
    }
    return best;
}

float GRaceStatus::GetRaceSpeedTrapSpeed(int trap, int racer) const {
    const GRacerInfo *r = GetRacerInfo(racer);
    return r && trap >= 0 && trap < kMaxSpeedTraps ? r->mStats.mLocal.mSpeedTrapSpeed[trap] : 0.0f;
}

int GRaceStatus::GetRaceSpeedTrapPosition(int trap, int racer) const {
    const GRacerInfo *r = GetRacerInfo(racer);
    // Returns -1 for a bad racer or trap, so that it cannot be mistaken for a place.
    return r && trap >= 0 && trap < kMaxSpeedTraps ? r->mStats.mLocal.mSpeedTrapPosition[trap] : -1;
}

float GRaceStatus::GetBestSpeedTrapSpeed(int racer) const {
    const GRacerInfo *r = GetRacerInfo(racer);
    if (!r)
        return 0.0f;
    float best = r->mStats.mLocal.mSpeedTrapSpeed[0];
    // The bound nSpeedTraps is set when the route is built, so slots beyond the race's own traps
    // are not searched.
    for (int t = 1; t < nSpeedTraps && t < kMaxSpeedTraps; ++t) {
        const float s = r->mStats.mLocal.mSpeedTrapSpeed[t];
        if (s > 0.0f && s > best)
            best = s;
    }
    return best;
}

// Reads the racer's own stats, not the mCheckTimes table that GetCheckpointTime serves.
float GRaceStatus::GetRaceCheckPointTime(int checkpoint, int racer) const {
    const GRacerInfo *r = GetRacerInfo(racer);
    return r && checkpoint >= 0 && checkpoint < kMaxCheckpoints
               ? r->mStats.mLocal.mTimeRemainingToBooth[checkpoint]
               : 0.0f;
}

// Sectors: the setters count from 1, the index getters from 0.

void GRaceStatus::ClearSectorShootoutData() {
    mNumSectors = 0;
    for (int i = 0; i < kMaxSectors; ++i) {
        mSectorTime[i] = mSectorBestPoints[i] = mSectorDistance[i] = 0.0f;
        // All bits set means no owner.
        mSectorOwner[i] = 0xFFFFFFFFu;
    }
}

void GRaceStatus::SetNumSectors(unsigned int n) {
    mNumSectors = n > static_cast<unsigned int>(kMaxSectors) ? kMaxSectors : n;
}

void GRaceStatus::SetSectorOwner(unsigned int sector, unsigned int racer) {
    if (sector >= 1 && sector <= static_cast<unsigned int>(kMaxSectors))
        mSectorOwner[sector - 1] = racer - 1;
}

unsigned int GRaceStatus::GetSectorOwner(unsigned int index) const {
    return index < static_cast<unsigned int>(kMaxSectors) ? mSectorOwner[index] : 0xFFFFFFFFu;
}

void GRaceStatus::SetSectorTime(unsigned int sector, float t) {
    if (sector >= 1 && sector <= static_cast<unsigned int>(kMaxSectors))
        mSectorTime[sector - 1] = t;
}

// Unlike the getters for owner and best points, this one counts from 1, so sector 2 reads slot 1.
float GRaceStatus::GetSectorTime(unsigned int sector) const {
    return sector >= 1 && sector <= static_cast<unsigned int>(kMaxSectors) ? mSectorTime[sector - 1] : 0.0f;
}

void GRaceStatus::SetSectorBestPoints(unsigned int sector, float points) {
    if (sector >= 1 && sector <= static_cast<unsigned int>(kMaxSectors))
        mSectorBestPoints[sector - 1] = points;
}

float GRaceStatus::GetSectorBestPoints(unsigned int index) const {
    return index < static_cast<unsigned int>(kMaxSectors) ? mSectorBestPoints[index] : 0.0f;
}

// Needs mNumSectors set and the route built, because the distance of a trigger is worked out from
// the route's nodes. A sector with no trigger, no position or no place on the route gets 0.
void GRaceStatus::SetSectorDistances() {
    if (!mRaceParms || !mRaceParms->GetGameplayObj())
        return;
    const Attrib::Attribute triggers =
        mRaceParms->GetGameplayObj()->Get(Attrib::StringToKey("SectorTriggers"));
    const unsigned int have = triggers.GetLength();
    for (unsigned int i = 0; i < mNumSectors; ++i) {
        mSectorDistance[i] = 0.0f;
        GCollectionKey key;
        if (i >= have || !triggers.Get<GCollectionKey>(i, key))
            continue;
        // The object's position comes in simulation axes.
        const GRuntimeInstance *sector = key;
        UMath::Vector3 at;
        float d = 0.0f;
        if (sector && sector->GetPosition(at) && GRace::GetRaceDistanceAtPoint(d, at))
            mSectorDistance[i] = d;
    }
}

float GRaceStatus::GetSectorDistancePercent(float distance) const {
    if (mNumSectors > 0) {
        // Every sector is worth the same share, however long it is. With four sectors a share is
        // 25, and if the first two end at 1000 and 3000, a distance of 2000 gives 25 + 25 * 1000 /
        // 2000 = 37.5.
        const float step = 100.0f / static_cast<float>(mNumSectors);
        float prev = 0.0f;
        for (unsigned int i = 0; i < mNumSectors && i < static_cast<unsigned int>(kMaxSectors); ++i) {
            const float e = mSectorDistance[i];
            // Passing this test means e is greater than prev, so the division below cannot be by
            // zero.
            if (prev < distance && distance <= e)
                return static_cast<float>(i) * step + step * (distance - prev) / (e - prev);
            prev = e;
        }
    }
    // Reached for a distance at or before the start, for one beyond the last sector's end, and
    // when there are no sectors.
    return distance <= 0.0f ? 0.0f : 100.0f;
}

int GRaceStatus::GetAppropriatePerformanceType() const {
    const int variant =
        mRaceParms ? static_cast<int>(GRaceParameters::GetRaceVariant(mRaceParms->GetRaceType())) : 0;
    switch (variant) {
    case GRace::kRaceVariant_SpeedChallenge:
    case GRace::kRaceVariant_TopSpeed:
        return 40;
    case GRace::kRaceVariant_Drag:
    case GRace::kRaceVariant_Drag_Wheelie:
        return 38;
    case GRace::kRaceVariant_Drift_Solo:
    case GRace::kRaceVariant_Drift_Race:
    case GRace::kRaceVariant_Drift_Tandem:
        return 37;
    default:
        return 36;
    }
}

// Modes 2 to 4 map in reverse to 3 to 1. Other modes, and a missing race, give 0.
int GRaceStatus::GetAppropriateBlueprintType() const {
    switch (mRaceParms ? static_cast<int>(GRaceParameters::GetRaceMode(mRaceParms->GetRaceType())) : 0) {
    case 2:
        return 3;
    case 3:
        return 2;
    case 4:
        return 1;
    default:
        return 0;
    }
}

// The result is positive when a leads b and negative when a trails. It returns false, with out at
// 0, when no estimate can be made, so callers must test the return value and not read 0 as level.
bool GRace::EstimateTimeAhead(float &out, const GRacerInfo *a, const GRacerInfo *b) {
    out = 0.0f;
    const GRaceStatus *race = GRaceStatus::fObj;
    if (!a || !b || !race)
        return false;
    const float ca = a->mStats.mLocal.mPctRaceComplete, cb = b->mStats.mLocal.mPctRaceComplete;
    const int pa = static_cast<int>(ca), pb = static_cast<int>(cb);
    // Below one percent there is no estimate.
    if (pa == 0 || pb == 0)
        return false;
    // Far apart, or with one racer done, the recorded times at the last whole percent both have
    // reached are compared. At 47.2 and 41.8 percent that is 41, and if a was there at 62.5 and b
    // at 70.0, a leads by 7.5.
    if (std::abs(pa - pb) >= 3 || pa >= 100 || pb >= 100) {
        int k = pa < pb ? pa : pb;
        // The table ends at 99.
        k = k > 99 ? 99 : k;
        out = b->mStats.mLocal.mPercentTimes[k] - a->mStats.mLocal.mPercentTimes[k];
        return true;
    }
    // Close together, the gap in distance is divided by the speed of the racer behind, who has to
    // cover it. At 50.5 and 49.5 percent of 8000 the gap is 80, which at speed 40 makes 2.
    const float gap = (ca - cb) * race->fRaceLength * 0.01f;
    const ISimable *trailing = gap > 0.0f ? b->GetSimable() : a->GetSimable();
    const IRigidBody *body = trailing ? trailing->GetRigidBody() : nullptr;
    if (!body)
        return false;
    const float speed = body->GetSpeed();
    // The floor of 30 keeps a stopped or slow car from giving an endless or huge gap.
    out = gap / (speed > 30.0f ? speed : 30.0f);
    return true;
}
