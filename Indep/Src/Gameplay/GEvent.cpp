/*
 * Keeps the score of an event of one or more heats: who takes part, how they did, where they start
 * and what they earn. An opponent id maps to a row of mHeatStats, with heat columns and a total,
 * and to an entry of mPoints. IsValidHeat moves to the next heat, Store fills that heat's column,
 * Tally folds it into the total and ranks the totals, and BestowRewards turns the totals into
 * points for the hub. Ids are looked up in the opponent manager on use, so an opponent that has
 * gone resolves to null.
 */
#include "Gameplay/GEvent.hpp"

#include <algorithm>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GObjectBlock.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/results.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bDebug.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sim/common/Sim.hpp"

namespace {

constexpr int kDidNotFinish = GRacerInfo::kReason_DidNotFinish;
constexpr int kTotalled = GRacerInfo::kReason_Totalled;

bool DidNotFinish(int reason) {
    // Compares with the whole mask, so a reason that shares only some of its bits does not count.
    return (reason & kDidNotFinish) == kDidNotFinish;
}
bool WasTotalled(int reason) {
    return (reason & kTotalled) == kTotalled;
}
// Gives null when there is no opponent manager, so callers have to test the result.
GIOpponent *Resolve(unsigned int id) {
    return GOpponentManager::sOpponentManager ? GOpponentManager::sOpponentManager->Find(id) : nullptr;
}
bool IsDragType(int t) {
    return t >= 16 && t <= 22;
}
bool IsDriftType(int t) {
    return t >= 23 && t <= 31;
}
// Results where a larger value is better: top speed, sector shootout, time attack, wheelie and drift.
bool LargerIsBetter(int t) {
    return (t >= 3 && t <= 5) || (t >= 9 && t <= 11) || (t >= 12 && t <= 14) || (t >= 19 && t <= 21) ||
           IsDriftType(t);
}
GManager *Manager() {
    return static_cast<GManager *>(GManagerBase::mObj);
}

} // namespace

void GEvent::Init() {
    // A second Init keeps the existing event. Shutdown nulls the pointer, so Init can create a new
    // one after it.
    if (!sInstance)
        sInstance = new GEvent;
}

void GEvent::Shutdown() {
    delete sInstance;
    sInstance = nullptr;
}

GEvent::GEvent() {
    for (auto &row : mHeatStats)
        for (HeatStats &s : row)
            s = HeatStats();
    for (Points &p : mPoints)
        p = Points();
    // Without the collection there is no activity, and mEventActivity has to be tested before use.
    if (Attrib::FindCollection(Attrib::Gen::gameplay::ClassKey(), EventKeys::kEventActivity)) {
        mEventActivity = new GActivity(EventKeys::kEventActivity);
        mEventActivity->AllocateConnectionBuffer(GObjectBlock::CalcNumConnections(EventKeys::kEventActivity));
    }
    mEventKey = EventKeys::kEventActivity;
    mRaces.assign(1, 0);
    if (SkipFE) {
        // The debug race start runs one heat of whatever opponents exist.
        SetNumHeats(1);
        mCurrentHeat = 0;
        if (GOpponentManager *m = GOpponentManager::sOpponentManager)
            for (GOpponentIterator it = m->GetIterator(); it.IsValid(); it.Advance()) {
                it.Get()->EnterRace();
                AddOpponent(it.Get());
            }
    }
}

GEvent::~GEvent() {
    delete mEventActivity;
    mEventActivity = nullptr;
    Cleanup();
}

// Limits the count to 0 through kMaxHeats, because a row of mHeatStats has no columns for further
// heats.
void GEvent::SetNumHeats(int n) {
    if (n > kMaxHeats) {
        bPrintf("GEvent: event %08X has %d heats; %d are run\n", mEventKey, n, kMaxHeats);
        n = kMaxHeats;
    }
    mNumHeats = n < 0 ? 0 : n;
}

void GEvent::SetHeats(int numHeats, bool ascending) {
    SetNumHeats(numHeats);
    mAscending = ascending;
}

const GRaceParameters *GEvent::GetRace() const {
    const GRaceDatabase *db = GRaceDatabase::mObj;
    return db && !mRaces.empty() ? db->GetRaceFromKey(mRaces[0]) : nullptr;
}

// An unknown race returns its own key and leaves the event as it was; otherwise the result is
// mEventKey. Practice runs a single heat whatever the race says.
uint32_t GEvent::StartEventFromKey(uint32_t raceKey, bool practice) {
    const GRaceDatabase *db = GRaceDatabase::mObj;
    const GRaceParameters *race = db ? db->GetRaceFromKey(raceKey) : nullptr;
    if (!race)
        return raceKey;
    const int n = practice ? 1 : race->GetNumHeats();
    // The same key is repeated once per heat, so a race of three heats gives three entries and
    // SetNumHeats gets 3. A heat count of zero still gives one entry.
    mRaces.assign(n > 0 ? static_cast<size_t>(n) : 1, raceKey);
    if (Manager())
        Manager()->RefreshBindings();
    const int type = static_cast<int>(race->GetRaceType());
    // Ascending means that the smaller result wins, as with race times.
    mAscending = !LargerIsBetter(type);
    SetNumHeats(static_cast<int>(mRaces.size()));
    return mEventKey;
}

// Rebuilds the list from the opponents that are racing now. ClearOpponents also wipes the
// statistics and the current heat, so this belongs before the first heat.
void GEvent::Prepare() {
    ClearOpponents();
    if (GOpponentManager *m = GOpponentManager::sOpponentManager)
        for (GOpponentIterator it = m->GetIterator(); it.IsValid(); it.Advance())
            if (it.Get()->GetStatus() == GIOpponent::kStatus_Racing)
                AddOpponent(it.Get());
}

void GEvent::AddOpponent(GIOpponent *o) {
    if (!o)
        return;
    // The next free row is the number of opponents already in. Opponents are only removed all
    // together, so a row is not handed out twice.
    const int r = GetOpponentCount();
    // The tables hold four rows; an opponent is in the event once.
    if (!bAssert(r < kMaxOpponents) || !bAssert(mOpponentStats.find(o->Id()) == mOpponentStats.end()))
        return;
    // The maps point into the event's own tables and own nothing. Being keyed by id, they stay
    // right when mOpponents is sorted for the grid.
    mOpponentStats[o->Id()] = &mHeatStats[r][0];
    mOpponentPoints[o->Id()] = &mPoints[r];
    mOpponents.push_back(o->Id());
}

void GEvent::ClearOpponents() {
    mOpponents.clear();
    mOpponentStats.clear();
    mOpponentPoints.clear();
    Reset();
}

void GEvent::Reset() {
    // -1 means no heat has begun, and the first IsValidHeat moves it to 0. With SkipFE the single
    // heat counts as already running.
    mCurrentHeat = SkipFE ? 0 : -1;
    for (auto &row : mHeatStats)
        for (HeatStats &s : row)
            s = HeatStats();
    for (Points &p : mPoints)
        p = Points();
}

int GEvent::RowOf(GIOpponent *o) const {
    if (!o)
        return -1;
    const auto at = mOpponentStats.find(o->Id());
    // The map points at the first column of a row and a row is kMaxHeats + 1 entries long. Row 2
    // therefore starts 2 * (kMaxHeats + 1) entries in, and the division gives 2.
    return at == mOpponentStats.end() ? -1
                                      : static_cast<int>((at->second - &mHeatStats[0][0]) / (kMaxHeats + 1));
}

GEvent::HeatStats *GEvent::GetStat(GIOpponent *o, int column) {
    const int row = RowOf(o);
    // Column -1, the current heat before the first one, gives null as well, so Store does nothing
    // then.
    if (row < 0 || column < 0 || column > kTotalColumn)
        return nullptr;
    return &mHeatStats[row][column];
}

GEvent::Points *GEvent::GetPoints(GIOpponent *o) {
    if (!o)
        return nullptr;
    const auto at = mOpponentPoints.find(o->Id());
    return at == mOpponentPoints.end() ? nullptr : at->second;
}

void GEvent::Store(GIOpponent *o, const HeatStats *stats) {
    if (HeatStats *s = stats ? GetStat(o, mCurrentHeat) : nullptr)
        *s = *stats;
}

// The total of the opponent ranked first. When nobody is ranked 1, the last opponent with
// statistics is used, and null is left only for an event without any.
GEvent::HeatStats *GEvent::GetStatToBeat() {
    HeatStats *last = nullptr;
    for (unsigned int id : mOpponents) {
        HeatStats *t = GetStat(Resolve(id), kTotalColumn);
        if (!t)
            continue;
        if (t->mRanking == 1)
            return t;
        last = t;
    }
    return last;
}

float GEvent::GetRaceResult() {
    const HeatStats *s = GetStatToBeat();
    return s ? s->mResult : 0.0f;
}

// Advances the heat as well as testing for one, so it must be called once per heat. With three
// heats, calls starting from -1 give 0, 1 and 2; the fourth returns false and leaves the heat at
// 2.
bool GEvent::IsValidHeat() {
    if (mCurrentHeat < mNumHeats - 1) {
        ++mCurrentHeat;
        return true;
    }
    return false;
}

void GEvent::Tally() {
    for (unsigned int id : mOpponents)
        if (GIOpponent *o = Resolve(id))
            TallyOpponent(o);
    // Ranking compares the totals with each other, so it waits until they are all up to date.
    CalculateRankings();
}

void GEvent::TallyOpponent(GIOpponent *o) {
    const int h = mCurrentHeat;
    HeatStats *s = GetStat(o, h);
    HeatStats *t = GetStat(o, kTotalColumn);
    if (!s || !t)
        return;
    // The first heat is the total so far, including the ranking stored with it. CalculateRankings
    // leaves that ranking alone in heat 0.
    if (h == 0) {
        *t = *s;
        return;
    }
    // An unfinished heat does not change the best values kept from earlier ones.
    if (!DidNotFinish(s->mReason)) {
        if (mAscending) {
            // Zero stands for no time yet. Without this test, a first time of 52 would give min(0,
            // 52) = 0 and the total would stay at zero. It is read before mRaceTime is overwritten
            // because the points depend on it too.
            const bool noTime = t->mRaceTime == 0.0f;
            t->mResult = t->mResult == 0.0f ? s->mResult : std::min(t->mResult, s->mResult);
            t->mRaceTime = noTime ? s->mRaceTime : std::min(t->mRaceTime, s->mRaceTime);
            t->mPoints = noTime ? s->mPoints : std::min(t->mPoints, s->mPoints);
        } else {
            t->mResult = std::max(t->mResult, s->mResult);
            t->mRaceTime = std::max(t->mRaceTime, s->mRaceTime);
            t->mPoints = std::max(t->mPoints, s->mPoints);
        }
    }
    // A totalled car loses what it had gained in earlier heats. CalculateRankings then treats the
    // zero result as the worst when smaller is better.
    if (WasTotalled(s->mReason)) {
        t->mRanking = s->mRanking;
        t->mResult = t->mPoints = t->mRaceTime = 0.0f;
    }
    // After the third heat the total takes the reason of the latest finished heat. If heat 0 was
    // finished and heats 1 and 2 were not, that is heat 0's reason; if none was finished, it is
    // the third heat's own.
    if (h == 2) {
        const HeatStats *row = GetStat(o, 0);
        int reason = GRacerInfo::kReason_Completed;
        bool allFailed = true;
        for (int c = 0; c < 3; ++c)
            if (!DidNotFinish(row[c].mReason)) {
                reason = row[c].mReason;
                allFailed = false;
            }
        t->mReason = allFailed ? s->mReason : reason;
    } else
        t->mReason = s->mReason;
}

void GEvent::CalculateRankings() {
    if (mCurrentHeat == 0)
        return;
    float results[kMaxOpponents];
    unsigned int ids[kMaxOpponents];
    int n = 0;
    for (unsigned int id : mOpponents) {
        const HeatStats *t = GetStat(Resolve(id), kTotalColumn);
        if (!t || n >= kMaxOpponents)
            continue;
        results[n] = t->mResult;
        ids[n++] = id;
    }
    // Tells whether the right entry should move ahead of the left one. The comparison is strict,
    // so ties keep the order of mOpponents.
    const auto better = [this](float right, float left) {
        if (!mAscending)
            return right > left;
        // A zero result means no time and has to sort last, not first. Results of 0, 61.5 and 59
        // end up as 59, 61.5, 0.
        const float r = right == 0.0f ? 100000.0f : right;
        const float l = left == 0.0f ? 100000.0f : left;
        return r < l;
    };
    // Results and ids are swapped together, so an id still belongs to its result when the ranks
    // are handed out. As many passes as entries are enough to sort any order.
    for (int pass = 0; pass < n; ++pass)
        for (int j = 0; j + 1 < n; ++j)
            if (better(results[j + 1], results[j])) {
                std::swap(results[j], results[j + 1]);
                std::swap(ids[j], ids[j + 1]);
            }
    for (int i = 0; i < n; ++i)
        if (HeatStats *t = GetStat(Resolve(ids[i]), kTotalColumn))
            t->mRanking = i + 1;
}

// Empties the event, then destroys disconnected and artificial opponents. The others stay in the
// manager and are repaired when the event is online.
void GEvent::Cleanup() {
    mNumHeats = 0;
    ClearOpponents();
    const bool online = DALInt(INT_EVENT_IS_ONLINE) != 0;
    GOpponentManager *m = GOpponentManager::sOpponentManager;
    if (!m)
        return;
    for (GOpponentIterator it = m->GetIterator(); it.IsValid(); it.Advance()) {
        GIOpponent *o = it.Get();
        if (o->GetStatus() == GIOpponent::kStatus_Disconnected || o->QueryInterface<GIArtificalOpponent>())
            o->Destroy();
        else if (online)
            o->RepairDamage();
    }
    // Runs after the loop, once the iterator is done with the manager's opponents.
    m->RemoveFlaggedOpponents();
}

// Sets up a single heat that is already running, so IsValidHeat returns false from here on.
// Statistics are wiped, but opponents already in the event keep their rows.
void GEvent::PrepareForDDay() {
    SetNumHeats(1);
    mCurrentHeat = 0;
    for (auto &row : mHeatStats)
        for (HeatStats &s : row)
            s = HeatStats();
    for (Points &p : mPoints)
        p = Points();
    GOpponentManager *m = GOpponentManager::sOpponentManager;
    if (!m)
        return;
    m->ClearOpponentPickers();
    for (GOpponentIterator it = m->GetIterator(); it.IsValid(); it.Advance()) {
        it.Get()->EnterRace();
        // One already in the event is refused by AddOpponent.
        if (mOpponentStats.find(it.Get()->Id()) == mOpponentStats.end())
            AddOpponent(it.Get());
    }
}

// Start grid.

void GEvent::AssignGridNumber(GIOpponent *o, int grid) {
    if (o)
        o->SetGridNumber(grid);
}

void GEvent::ClearGridNumbers() {
    for (unsigned int id : mOpponents)
        AssignGridNumber(Resolve(id), GIOpponent::NOT_IN_GRID);
}

void GEvent::AssignDefaultGridNumbers() {
    int i = 0;
    for (unsigned int id : mOpponents)
        AssignGridNumber(Resolve(id), i++);
}

void GEvent::AssignGridNumbers() {
    // An opponent that none of the methods below places stays marked as not in the grid.
    ClearGridNumbers();
    const bool multiplayer = DALInt(INT_EVENT_IS_MULTIPLAYER) != 0;
    const int type = GRaceStatus::GetRaceType();
    if (!multiplayer && (IsDragType(type) || IsDriftType(type)))
        AssignDragEventGridNumbers();
    else if (!AssignGridNumbersBasedOnPerformance())
        AssignDefaultGridNumbers();
    // Comes last because it works by swapping places in a grid that is already filled.
    ForcePlayerAtGridPosition();
}

// Returns false without touching the grid for D-Day races and for types from 16 up, and the caller
// falls back to list order.
bool GEvent::AssignGridNumbersBasedOnPerformance() {
    const GRaceStatus *status = GRaceStatus::fObj;
    const GRaceParameters *parms = status ? status->GetRaceParameters() : nullptr;
    const int type = GRaceStatus::GetRaceType();
    if ((parms && parms->GetIsDDayRace()) || type >= 16)
        return false;
    const int n = GetOpponentCount();
    bool taken[4] = {false, false, false, false};
    // Puts the lowest performance level first. This reorders mOpponents itself, and opponents of
    // equal level keep their order.
    std::stable_sort(mOpponents.begin(), mOpponents.end(), [](unsigned int a, unsigned int b) {
        GIOpponent *oa = Resolve(a);
        GIOpponent *ob = Resolve(b);
        const float la = oa ? oa->GetPerformanceLevel(GIOpponent::kPerformanceLevel_Min) : 0.0f;
        const float lb = ob ? ob->GetPerformanceLevel(GIOpponent::kPerformanceLevel_Min) : 0.0f;
        return la < lb;
    });
    int k = 0;
    // Local humans choose first, so that the others can fill in around them.
    for (unsigned int id : mOpponents) {
        GIOpponent *o = Resolve(id);
        const int at = k++;
        if (!o || !o->QueryInterface<GILocalHumanOpponent>())
            continue;
        int p = at;
        if (at < 2)
            p = n >= 4 ? (at + 2 < n ? at + 2 : n - 1) : at;
        // A second local human may want the same place. If the two are at 0 and 2 of four, the
        // first is moved to 2 and the second goes on to 3.
        if (p >= 0 && p < 4 && taken[p]) {
            for (int q = p + 1; q < 4; ++q)
                if (!taken[q]) {
                    p = q;
                    break;
                }
        }
        AssignGridNumber(o, p);
        if (p >= 0 && p < 4)
            taken[p] = true;
    }
    // The others take the lowest free place in sorted order, weakest first. With a local human on
    // 2, three others get 0, 1 and 3.
    for (unsigned int id : mOpponents) {
        GIOpponent *o = Resolve(id);
        if (!o || o->QueryInterface<GILocalHumanOpponent>())
            continue;
        int p = 0;
        if (taken[0])
            for (int q = 1; q < 4; ++q)
                if (!taken[q]) {
                    p = q;
                    break;
                }
        AssignGridNumber(o, p);
        taken[p] = true;
    }
    return true;
}

void GEvent::FindPlayerAndLeaderIndex(unsigned int &player, unsigned int &leader) {
    const unsigned int n = static_cast<unsigned int>(mOpponents.size());
    // An index equal to the number of opponents means not found, so callers must check it before
    // using it.
    player = leader = n;
    for (unsigned int i = 0; i < n; ++i) {
        GIOpponent *o = Resolve(mOpponents[i]);
        if (!o)
            continue;
        if (o->QueryInterface<GIHumanOpponent>())
            player = i;
        if (const HeatStats *t = GetStat(o, kTotalColumn); t && t->mRanking == 1)
            leader = i;
    }
}

// In the last heat the player meets the leader: the player gets 0, the leader 1 and the rest count
// up from 2. With the player at index 3 of four and the leader at 1, the list gets 2, 1, 3, 0. If
// the player leads, or neither is found, the grid is drawn at random.
void GEvent::AssignDragEventGridNumbers() {
    if (mCurrentHeat == mNumHeats - 1 && !SkipFE) {
        unsigned int player = 0, leader = 0;
        FindPlayerAndLeaderIndex(player, leader);
        if (player != leader) {
            int next = 2;
            for (unsigned int i = 0; i < mOpponents.size(); ++i) {
                GIOpponent *o = Resolve(mOpponents[i]);
                AssignGridNumber(o, i == player ? 0 : (i == leader ? 1 : next++));
            }
            return;
        }
    }
    AssignRandomGridNumbers(IsDriftType(GRaceStatus::GetRaceType()));
}

void GEvent::AssignRandomGridNumbers(bool playerFirst) {
    const unsigned int n = static_cast<unsigned int>(mOpponents.size());
    unsigned int player = 0, leader = 0;
    FindPlayerAndLeaderIndex(player, leader);
    // g[i] is the grid place of opponent i. After this it is only changed by swaps, so the places
    // stay 0 to n - 1 with no duplicates.
    std::vector<int> g(n);
    for (unsigned int i = 0; i < n; ++i)
        g[i] = static_cast<int>(i);
    for (unsigned int i = 1; i < n; ++i)
        std::swap(g[i], g[static_cast<unsigned int>(bRandom(static_cast<int>(i + 1)))]);
    if (player < n) {
        if (playerFirst && g[player] != 0)
            for (unsigned int z = 0; z < n; ++z)
                if (g[z] == 0) {
                    std::swap(g[z], g[player]);
                    break;
                }
        // Places are paired 0 with 1 and 2 with 3, so a player on 2 faces 3 and a player on 3
        // faces 2. With an odd number of opponents the last place has no partner, and the loop
        // below finds nothing.
        const int partner = (g[player] & 1) ? g[player] - 1 : g[player] + 1;
        const auto totalled = [](GIOpponent *o) {
            return o && o->GetDamageSeverity() == GIOpponent::kDamageSeverity_Totalled;
        };
        for (unsigned int k = 0; k < n; ++k) {
            if (g[k] != partner)
                continue;
            // A totalled partner trades places with the first other opponent whose car is not
            // totalled. If there is none, the pair stays as drawn.
            if (totalled(Resolve(mOpponents[k])))
                for (unsigned int m = 0; m < n; ++m) {
                    GIOpponent *om = Resolve(mOpponents[m]);
                    if (m != k && m != player && om && !totalled(om)) {
                        std::swap(g[k], g[m]);
                        break;
                    }
                }
            break;
        }
    }
    for (unsigned int i = 0; i < n; ++i)
        AssignGridNumber(Resolve(mOpponents[i]), g[i]);
}

void GEvent::ForcePlayerAtGridPosition() {
    const GRaceStatus *status = GRaceStatus::fObj;
    const GRaceParameters *parms = status ? status->GetRaceParameters() : nullptr;
    const int f = parms ? static_cast<int>(parms->GetForcePlayerAtGridPosition()) : -1;
    const int n = GetOpponentCount();
    if (f < 0 || n == 0)
        return;
    GIOpponent *locals[2] = {nullptr, nullptr};
    for (unsigned int id : mOpponents) {
        GIOpponent *o = Resolve(id);
        const GILocalHumanOpponent *h = o ? o->QueryInterface<GILocalHumanOpponent>() : nullptr;
        const int index = h ? h->GetPlayerIndex() : -1;
        if (index == 0 || index == 1)
            locals[index] = o;
    }
    // A place beyond the grid becomes the last one. The second local player gets the next place,
    // or the one before when the first has the last. With four opponents, 1 gives 1 and 2, while 7
    // gives 3 and 2. A lone opponent makes the second target -1, which is skipped.
    const int t0 = f < n ? f : n - 1;
    const int targets[2] = {t0, t0 == n - 1 ? n - 2 : t0 + 1};
    for (int p = 0; p < 2; ++p) {
        GIOpponent *me = locals[p];
        if (!me || targets[p] < 0)
            continue;
        for (unsigned int id : mOpponents) {
            GIOpponent *o = Resolve(id);
            if (o && o->GetGridNumber() == targets[p]) {
                if (me->GetGridNumber() != targets[p]) {
                    // Whoever holds the target takes the player's old place. The two targets
                    // differ, so the second swap leaves the first player where it is.
                    o->SetGridNumber(me->GetGridNumber());
                    me->SetGridNumber(targets[p]);
                }
                break;
            }
        }
    }
}

// Points and rewards.

void GEvent::CalculatePoints(GIOpponent *o, Points *p, const HeatStats *s, const GRaceParameters *race) {
    if (!p || !s)
        return;
    const Attrib::Gen::results data(EventKeys::kDefault);
    // Ranks start at 1 and the score table at 0. An unranked opponent gets no ranking points.
    p->mRankingPoints = s->mRanking >= 1 ? static_cast<int32_t>(data.RankingScore(s->mRanking - 1)) : 0;
    p->mEventBonus = 0;
    const int type = race ? static_cast<int>(race->GetRaceType()) : -1;
    // These types pay the points scored in the race as the bonus. The rest earn it by beating a
    // target.
    if ((type >= 9 && type <= 11) || (type >= 19 && type <= 21) || IsDriftType(type))
        p->mEventBonus = static_cast<int32_t>(s->mPoints);
    else if (!DidNotFinish(s->mReason) && o) {
        const float target = o->GetDynamicTargetTime();
        if (target > 0.0f) {
            const float x = type >= 12 && type <= 14 ? s->mResult : s->mRaceTime;
            // A time of 90 against a target of 100 gives 0.9, and so a tenth of the largest bonus.
            // Reaching the target exactly gives nothing.
            const float ratio = x / target;
            if (ratio < 1.0f)
                p->mEventBonus = static_cast<int32_t>((1.0f - ratio) * data.MaxEventBonus());
        }
    }
    // The full damage bonus holds up to a third of damage, falls evenly to zero at two thirds, and
    // is gone above that. Damage of 0.5 gives f = 0.5 and costs half the bonus.
    const float bonus = data.MaxNoDamageBonus();
    p->mDamagePoints = static_cast<int32_t>(bonus);
    float d = GTorquewayGame::mObj ? GTorquewayGame::mObj->GetDamageForResults(o) : 0.0f;
    d = d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
    if (d > 0.01f) {
        if (d > 0.6666667f)
            p->mDamagePoints = 0;
        else if (d > 0.33333334f) {
            float f = (d - 0.33333334f) / 0.33333334f;
            // Close to two thirds the rest of the bonus is dropped at once: damage of 0.66 gives f
            // of about 0.98, which counts as 1.
            if (f > 0.95f)
                f = 1.0f;
            p->mDamagePoints -= static_cast<int32_t>(f * bonus);
        }
    }
    if (type >= 19 && type <= 21 && p->mEventBonus == 0)
        p->mRankingPoints = 0;
    // Must stay last, because ranking and damage points have been filled in above even for an
    // opponent who did not finish.
    if (DidNotFinish(s->mReason))
        *p = Points();
}

void GEvent::BestowRewards() {
    if (SkipFE)
        return;
    const GRaceParameters *race = GetRace();
    if (mOpponents.empty())
        return;
    bool won = false;
    for (unsigned int id : mOpponents) {
        GIOpponent *o = Resolve(id);
        if (!o)
            continue;
        GHub *hub = GTorquewayGame::CurrentHub();
        // Practice ends the whole method, so no points are worked out and nothing reaches the hub.
        if (hub && hub->GetPracticeMode())
            return;
        Points *p = GetPoints(o);
        const HeatStats *total = GetStat(o, kTotalColumn);
        // Points are worked out for artificial opponents too; only local humans go on to the hub
        // below.
        CalculatePoints(o, p, total, race);
        const GILocalHumanOpponent *human = o->QueryInterface<GILocalHumanOpponent>();
        if (!human || !p || !total || !hub)
            continue;
        const int score = p->mRankingPoints + p->mEventBonus + p->mDamagePoints;
        const uint32_t hash = race ? race->GetEventHash() : 0;
        // A single user is paid only for an improvement: after an earlier 500, a score of 650 adds
        // 150 and a score of 400 adds nothing. With two or more users the full score is added each
        // time.
        if (Sim::GetNumUsers() < 2) {
            const int prev = hub->GetEventScore(hash);
            if (prev < score)
                hub->AppendScore(human->GetPlayerIndex(), score - prev);
        } else
            hub->AppendScore(human->GetPlayerIndex(), score);
        // Called after the earlier score has been read, since the new score is passed in here.
        hub->SetEventData(hash, score, total->mRanking);
        if (total->mRanking == 1) {
            won = true;
            hub->SetRaceWon(race ? race->GetCollectionKey() : 0);
        }
    }
    // Checked after the loop, so the car is awarded once even if more than one local human is
    // ranked first.
    if (won && race && race->GetIsFinalKingRace())
        BestowKingsGoodies();
}

void GEvent::BestowKingsGoodies() {
    const GRaceParameters *race = GetRace();
    if (!race)
        return;
    int blueprint = -1;
    switch (GRaceParameters::GetRaceMode(race->GetRaceType())) {
    case GRace::kRaceMode_Grip:
        blueprint = 0;
        break;
    case GRace::kRaceMode_HighSpeedChallenge:
        blueprint = 3;
        break;
    case GRace::kRaceMode_Drag:
        blueprint = 2;
        break;
    case GRace::kRaceMode_Drift:
        blueprint = 1;
        break;
    default:
        // No blueprint for the race: no car is awarded.
        return;
    }
    // Looks for the king among the artificial opponents. Others are given key 0 only so that the
    // character object can be built, and the test on ai then skips them.
    for (unsigned int id : mOpponents) {
        GIOpponent *o = Resolve(id);
        const GIArtificalOpponent *ai = o ? o->QueryInterface<GIArtificalOpponent>() : nullptr;
        const Attrib::Gen::gameplay character(ai ? ai->GetCharacterKey() : 0);
        if (!ai || !character.GetConstCollection())
            continue;
        const void *type = character.GetAttributePointer(EventKeys::kOpponentType, 0);
        if (!type || *static_cast<const int32_t *>(type) != GRace::kOpponentType_King)
            continue;
        // The first of the king's rides for the blueprint is the car.
        if (const char *ride = GOpponentManager::FindPresetRide(
                ai->GetCharacterKey(),
                [blueprint](const Attrib::Gen::presetride &p) { return p.BluePrint() == blueprint; }))
            GTorquewayGame::AwardKingCar(Attrib::StringHash32(ride), blueprint);
    }
}
