/*
 * Keeps a flat table of race results and unlock flags, found by race hash, and fills, saves and
 * resets it. Lookups run through GetScoreInfo, which claims a record for a hash it does not know,
 * so even a query can use up a slot. Init sizes the table from the race database, so the database
 * has to exist first for its races to be counted. The unlock functions work on the flags of these
 * same records, and the helpers at the end pass moments of the race on to the registered
 * statistics keepers.
 */
#include "Gameplay/GRaceStatistics.hpp"

#include <cstring>
#include <new>

#include "Gameplay/GEvent.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/GStatsImpl.hpp"
#include "Gameplay/Torqueway/GCareerStatsKeys.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"

GRaceStatistics *GRaceStatistics::mObj = nullptr;

void GRaceStatistics::Init() {
    if (mObj)
        return;
    const unsigned int races = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetStaticRaceCount() : 0;
    GRaceStatistics *stats = new GRaceStatistics(races + CareerStatsKeys::kExtraRaces);
    // Has to follow construction: the constructor sets mObj, and the default unlocks reach their
    // records through it.
    stats->Reset();
}

void GRaceStatistics::Shutdown() {
    delete mObj;
}

GRaceStatistics::GRaceStatistics(unsigned int count) : mRaceCount(count) {
    mRaceScoreInfo = static_cast<GRaceSaveInfo *>(bMalloc(static_cast<int>(GetSaveSize()), 2048));
    // A zero hash marks a free record, so zeroed memory is a valid empty table.
    std::memset(static_cast<void *>(mRaceScoreInfo), 0, GetSaveSize());
    mObj = this;
}

GRaceStatistics::~GRaceStatistics() {
    bFree(mRaceScoreInfo);
    if (mObj == this)
        mObj = nullptr;
}

void GRaceStatistics::Reset() {
    std::memset(static_cast<void *>(mRaceScoreInfo), 0, GetSaveSize());
    GUnlockSystem::ResetDefaultUnlocks(0);
}

// The race's unlock and completion flags go too. A hash not yet in the table gets an empty record
// here.
void GRaceStatistics::Reset(uint32_t hash) {
    if (GRaceSaveInfo *r = GetScoreInfo(hash)) {
        std::memset(static_cast<void *>(r), 0, sizeof *r);
        r->mRaceHash = hash;
    }
}

// Linear search. With the hashes A, B, 0 in the table, looking up B returns index 1, while looking
// up C reaches index 2 and claims it. The pointer leads into the table itself, so writes through
// it are kept, and it dies with the table.
GRaceSaveInfo *GRaceStatistics::GetScoreInfo(uint32_t hash) {
    if (hash == 0)
        return nullptr;
    // Records are used front to back: the first free one ends the search.
    for (unsigned int i = 0; i < mRaceCount; ++i) {
        GRaceSaveInfo &r = mRaceScoreInfo[i];
        if (r.mRaceHash == hash)
            return &r;
        if (r.mRaceHash == 0) {
            // Only the hash tells that a record is free; the other bytes may come from a loaded
            // image, so they are cleared before use.
            std::memset(static_cast<void *>(&r), 0, sizeof r);
            r.mRaceHash = hash;
            return &r;
        }
    }
    return nullptr;
}

// Copies the whole record; out is untouched on failure. A race seen for the first time still gives
// true, with nothing but its hash set.
bool GRaceStatistics::GetRaceData(uint32_t hash, GRaceSaveInfo &out) {
    const GRaceSaveInfo *r = GetScoreInfo(hash);
    if (!r)
        return false;
    std::memcpy(static_cast<void *>(&out), r, sizeof out);
    return true;
}

// The buffer needs room for GetSaveSize() bytes and is moved past them. The result is the number
// of records, the unit in which Load takes its count.
unsigned int GRaceStatistics::Save(unsigned char *&buffer, unsigned int) {
    std::memcpy(buffer, mRaceScoreInfo, GetSaveSize());
    buffer += GetSaveSize();
    return mRaceCount;
}

void GRaceStatistics::Load(unsigned char *&buffer, unsigned int count) {
    // The stored flags replace the first unlocks.
    std::memset(static_cast<void *>(mRaceScoreInfo), 0, GetSaveSize());
    // A shorter image leaves the rest of the table free: with 100 records and a count of 80, 80
    // are copied and 20 stay zero.
    const unsigned int n = count < mRaceCount ? count : mRaceCount;
    std::memcpy(static_cast<void *>(mRaceScoreInfo), buffer, n * sizeof(GRaceSaveInfo));
    buffer += n * sizeof(GRaceSaveInfo);
}

bool GRaceStatistics::LoadImage(const void *bytes, unsigned int size, const char *&problem) {
    if (!bytes) {
        problem = "no data";
        return false;
    }
    // Tested before Load, which clears the table first; a refused image therefore leaves the
    // present records alone.
    if (size != GetSaveSize()) {
        problem = "size does not match the race table";
        return false;
    }
    // Load wants a movable non-const pointer but only reads through it, so the caller's bytes do
    // not change.
    unsigned char *at = static_cast<unsigned char *>(const_cast<void *>(bytes));
    Load(at, size / sizeof(GRaceSaveInfo));
    return true;
}

namespace {

// Larger wins.
template <class T> void KeepLarger(T &stored, T value) {
    if (value > stored)
        stored = value;
}
// The comparison is unsigned: a stored -1 reads as 4294967295, and no value replaces it.
void KeepLargerCount(int32_t &stored, uint32_t value) {
    if (value > static_cast<uint32_t>(stored))
        stored = static_cast<int32_t>(value);
}
// Smaller wins; a stored 0.0 is nothing recorded yet. A new value of 0.0
// or less is no time at all (a lap never run reads -1) and never replaces one.
void KeepSmaller(float &stored, float value) {
    // From a stored 0.0, a time of 62.5 is taken, then 60.0 replaces it, while 65.0 and -1 leave
    // 60.0 in place.
    if (value > 0.0f && (value < stored || stored == 0.0f))
        stored = value;
}
// Takes the fixed-point fields, for which the template cannot settle on one type. The new value is
// converted first, so both sides are compared in the form the record can hold.
void KeepLarger(udecfix16 &stored, float value) {
    const udecfix16 v(value);
    if (static_cast<float>(v) > static_cast<float>(stored))
        stored = v;
}
// Drops the fraction, 1234.9 giving 1234. Negative values become 0 because converting them
// straight to unsigned is undefined.
uint32_t Truncated(float v) {
    return v <= 0.0f ? 0u : static_cast<uint32_t>(v);
}

} // namespace

void GRaceStatistics::Update(uint32_t hash, const GRacerInfo *racer) {
    GRaceSaveInfo *r = racer ? GetScoreInfo(hash) : nullptr;
    if (!r)
        return;
    const GArbitratedRacerStats &a = racer->mStats.mArbitrated;
    const GLocalRacerStats &l = racer->mStats.mLocal;
    // The two speeds are kept before the race is looked up, so they count even when the database
    // does not know the race.
    KeepLarger(r->mTopSpeed, a.mTopSpeed);
    KeepLarger(r->mAverageSpeed, racer->CalcAverageSpeed());
    const GRaceParameters *race = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromHash(hash) : nullptr;
    if (!race)
        return;
    GHighScoresUnion &h = r->mHighScores;
    const float time = racer->GetRaceTime();
    // The variant picks the union member to write. All members share the same 12 bytes, so a
    // reader must choose by the same variant or it will take one kind of result for another.
    switch (GRaceParameters::GetRaceVariant(race->GetRaceType())) {
    case GRace::kRaceVariant_SpeedChallenge:
        KeepSmaller(h.mSpeedClassData.mBestTime, time);
        KeepLarger(h.mSpeedClassData.mAverageSpeed, a.mAvgSpeed);
        break;
    case GRace::kRaceVariant_TopSpeed: {
        KeepLarger(h.mSpeedTopSpeedData.mBestTotalSpeed, a.mAccumulatedCheckpointSpeeds);
        KeepLargerCount(h.mSpeedTopSpeedData.mBestCheckpointsWon,
                        static_cast<uint32_t>(racer->GetNumTopSpeedCheckpointsWon()));
        float highest = 0.0f;
        const unsigned int n = race->GetNumCheckpoints();
        // At most 16 entries are read, whatever the race's checkpoint count. With no checkpoints,
        // highest stays 0.0 and cannot replace a stored speed.
        for (unsigned int i = 0; i < n && i < 16; ++i)
            highest = a.mCheckpointTopSpeeds[i] > highest ? a.mCheckpointTopSpeeds[i] : highest;
        KeepLarger(h.mSpeedTopSpeedData.mHighestSpeed, highest);
        break;
    }
    case GRace::kRaceVariant_Circuit:
        KeepSmaller(h.mGripCircuitData.mBestTime, time);
        KeepSmaller(h.mGripCircuitData.mBestLapTime, a.mBestLapTime);
        break;
    case GRace::kRaceVariant_SectorShootout:
        KeepLargerCount(h.mGripSectorShootoutData.mBestSectorPoints, Truncated(a.mPointTotal));
        KeepLargerCount(h.mGripSectorShootoutData.mBestSectorsClaimed,
                        static_cast<uint32_t>(racer->GetSectorsClaimed()));
        KeepLargerCount(h.mGripSectorShootoutData.mBestSectorScore, Truncated(a.mBestSectorPoints));
        break;
    case GRace::kRaceVariant_TimeAttack:
        KeepSmaller(h.mGripTimeAttackData.mBestLapTime, a.mBestLapTime);
        break;
    case GRace::kRaceVariant_Drag:
        KeepSmaller(h.mDragDragData.mBestTime, time);
        KeepSmaller(h.mDragDragData.mBestReactionTime, l.mReactionTime);
        KeepSmaller(h.mDragDragData.mBestZeroSixtyTime, l.mZeroToSixtyTime);
        break;
    case GRace::kRaceVariant_Drag_Wheelie:
        // For this variant the race result is the value kept as the longest wheelie.
        KeepLarger(h.mDragWheelieData.mLongestWheelie, a.mRaceResult);
        break;
    // Other variants keep just the two speeds stored above.
    default:
        break;
    }
}

// With a track record of 5000 and an old best of 3000, a total of 6000 returns 1. With an old best
// of 5500 it returns 2, and a total of 5200 then returns 0.
int GRaceStatistics::Update(uint32_t hash, GIOpponent *opponent) {
    GRaceSaveInfo *r = GetScoreInfo(hash);
    const GRaceParameters *race =
        r && GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromHash(hash) : nullptr;
    if (!race)
        return 0;
    const uint32_t track = Truncated(race->GetTrackRecord());
    // Read before KeepLarger overwrites it; the result below depends on the previous best.
    const uint32_t old = r->mPoints;
    GEvent *event = GEvent::Get();
    const GRacerInfo::GRacerPoints *p = event && opponent ? event->GetPoints(opponent) : nullptr;
    // Added in 64 bits so that large parts cannot wrap, then clamped to the unsigned range of
    // mPoints: 3000 - 500 + 200 gives 2700, and a negative sum gives 0.
    const int64_t sum = p ? static_cast<int64_t>(p->mRankingPoints) + p->mDamagePoints + p->mEventBonus : 0;
    const uint32_t total = sum <= 0 ? 0u : sum > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
    KeepLarger(r->mPoints, total);
    // Has to beat the higher of the two; a tie is no record.
    if (total <= (track > old ? track : old))
        return 0;
    r->mFlags |= kRecord_Broken;
    return old > track ? 2 : 1;
}

void GRaceStatistics::SetComplete(uint32_t hash, GRace::Context context) {
    GRaceSaveInfo *r = GetScoreInfo(hash);
    if (!r)
        return;
    // Every context other than career counts as quick race.
    const uint32_t bit =
        context == GRace::kRaceContext_Career ? kCompleted_ContextCareer : kCompleted_ContextQuickRace;
    // Tested before the bit is set, so only the first completion in a context is new. A race done
    // in quick race becomes new again when first completed in career.
    if (!(r->mFlags & bit))
        r->mFlags |= kNewly_Completed;
    r->mFlags |= bit;
}

uint32_t GRaceStatistics::GetBestScore(uint32_t hash) {
    const GRaceSaveInfo *r = GetScoreInfo(hash);
    return r ? r->mPoints : 0;
}

// One matching bit is enough: asking for kCompleted_ContextAny is true after a career completion
// alone.
bool GRaceStatistics::CheckRaceScoreFlags(uint32_t hash, uint32_t flags) {
    const GRaceSaveInfo *r = GetScoreInfo(hash);
    return r && (r->mFlags & flags) != 0;
}

void GRaceStatistics::ClearNewlyCompleted(uint32_t hash) {
    if (GRaceSaveInfo *r = GetScoreInfo(hash))
        r->mFlags &= ~static_cast<uint32_t>(kNewly_Completed);
}

// Unlocks.

namespace {

const GRaceParameters *RaceOf(uint32_t hash) {
    return GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromHash(hash) : nullptr;
}

// May claim a record, unlike RaceOf, which only asks the database.
GRaceSaveInfo *RecordOf(uint32_t hash) {
    return GRaceStatistics::Exists() ? GRaceStatistics::Get()->GetScoreInfo(hash) : nullptr;
}

} // namespace

// A race the database does not know counts as excluded. Type and context play no part.
bool GUnlockSystem::IsExcluded(uint32_t hash, int, GRace::Context) {
    const GRaceParameters *race = RaceOf(hash);
    return !race || race->GetIsOnlineOnlyRace();
}

bool GUnlockSystem::IsUnlocked(uint32_t hash, int type, GRace::Context context) {
    if (type != 0)
        return false;
    uint32_t bit = 0;
    switch (context) {
    case GRace::kRaceContext_QuickRace:
        bit = GRaceStatistics::kUnlocked_QuickRace;
        break;
    case GRace::kRaceContext_Career:
        bit = GRaceStatistics::kUnlocked_Career;
        break;
    case GRace::kRaceContext_Online:
        bit = GRaceStatistics::kUnlocked_Online;
        break;
    default:
        return false;
    }
    const GRaceSaveInfo *r = RecordOf(hash);
    // The flag alone does not decide: a flag kept for a race that the database does not hold reads
    // as locked.
    return r && (r->mFlags & bit) && !IsExcluded(hash, type, context);
}

// The context is ignored: one call opens the race for career and, unless it is barred there, for
// quick race.
void GUnlockSystem::Unlock(uint32_t hash, int type, GRace::Context) {
    const GRaceParameters *race = RaceOf(hash);
    // The race is checked first, so an unknown hash does not take up a record.
    GRaceSaveInfo *r = type == 0 && race ? RecordOf(hash) : nullptr;
    if (!r)
        return;
    if (!race->GetNeverInQuickRace())
        r->mFlags |= GRaceStatistics::kUnlocked_QuickRace;
    r->mFlags |= GRaceStatistics::kUnlocked_Career;
}

void GUnlockSystem::ResetDefaultUnlocks(int type) {
    GRaceDatabase *db = GRaceDatabase::mObj;
    if (type != 0 || !db || !GRaceStatistics::Exists())
        return;
    for (unsigned int i = 0; i < db->GetStaticRaceCount(); ++i) {
        const GRaceParameters *race = db->GetRaceParameters(i);
        if (!race || race->GetIsDDayRace())
            continue;
        const bool q = race->GetInitiallyUnlockedQuickRace();
        const bool o = race->GetInitiallyUnlockedOnline();
        const bool c = race->GetInitiallyUnlockedChallenge() && !race->GetIsBossRace();
        const bool never = race->GetNeverInQuickRace();
        // Nothing to grant, so no record is claimed for this race.
        if (!q && !o && !c && never)
            continue;
        GRaceSaveInfo *r = RecordOf(race->GetEventHash());
        if (!r)
            continue;
        // Drops completion and record flags along with old unlocks; points and best results stay.
        r->mFlags = 0;
        if (q || c)
            r->mFlags |= GRaceStatistics::kUnlocked_QuickRace;
        if (o)
            r->mFlags |= GRaceStatistics::kUnlocked_Online;
        // Career depends on this alone. A race with no initial unlock that is allowed in quick
        // race gets career only; one with just the challenge unlock that is barred from quick race
        // gets quick race only.
        if (!never)
            r->mFlags |= GRaceStatistics::kUnlocked_Career;
    }
}

void GUnlockRace::Unlock(const GRaceParameters *race) {
    if (race)
        Unlock(race->GetEventHash());
}

// Statistics keepers.

void GStatsHelpers::UpdatePreRaceStats() {
    UpdateStats(IGameplayStats::kUpdateRaceStart);
}

void GStatsHelpers::UpdatePostRaceStats() {
    UpdateStats(IGameplayStats::kUpdatePostRace);
}

void GStatsHelpers::UpdatePostHubEventStats() {
    UpdateStats(IGameplayStats::kUpdatePostHubEvent);
}

// The type must be a StatsUpdateType value, since it is cast without a test.
void GStatsHelpers::UpdateStats(int type) {
    if (SkipFE)
        return;
    for (IGameplayStats *keeper : IGameplayStats::GetList())
        keeper->UpdateStats(static_cast<IGameplayStats::StatsUpdateType>(type));
}
