// Preparing a race: its opponents, computer drivers topping up the field, the
// heats' visibility, handicaps and the start grid; cleaning up after it.

#include <algorithm>

#include "Database/DAL/DALManager.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GPerformanceMatchManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GStartGrid.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/MainLoop.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bDebug.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "QivXSound/QivXSound.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "generated/Events/ECommitAudioAssets.hpp"
#include "generated/Events/ECommitRenderAssets.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"

namespace {

// Builds the field of a race, gets its cars ready, puts them on the start grid and cleans up
// afterwards. Prepare drives the sequence: old lists are cleared, computer drivers fill free
// places, grid numbers are given out, and the numbered opponents are gathered and sorted. That
// sorted list of ids is shared state, and PlaceGrid later reads a position in it as a grid slot.
// Opponents are kept as ids and looked up when needed, so users of the list have to handle an id
// that no longer resolves.
GOpponentManager *Opponents() {
    return GOpponentManager::sOpponentManager;
}
GIOpponent *Resolve(unsigned int id) {
    return Opponents() ? Opponents()->Find(id) : nullptr;
}
bool IsDrift(int t) {
    return t >= 23 && t <= 31;
}
// The build stops if the two headers stop agreeing on this key, instead of attribute reads going
// to the wrong field at run time.
static_assert(EventKeys::kVehicleRecords == Attrib::Gen::pvehicle::vehicle_Key());

// A float of a vehicle record of the car; 0 without the record or the value.
float CarRecordValue(const Attrib::Gen::pvehicle &car, unsigned int entry, uint32_t key) {
    const Attrib::Gen::vehicle record(car.vehicle(entry));
    float f = 0.0f;
    if (record.GetConstCollection())
        record.Get(key).Get<float>(0, f);
    return f;
}

// The race-day setting for computer opponents; on when nothing answers it.
constexpr int kSettingsAIOpponents = 17017;

} // namespace

// Takes the next free slot of mRacerInfo and returns a pointer into that array, or null when the
// grid is full. A racer's index equals its slot.
GRacerInfo *GRaceStatus::AddRacer(GRuntimeInstance *instance) {
    if (!bAssert(mRacerCount < kMaxRacers))
        return nullptr;
    GRacerInfo &r = mRacerInfo[mRacerCount];
    // The slot may hold an earlier race's racer, so it is wiped before anything is set.
    r.ClearAll();
    GCharacter *character = instance && instance->GetType() == kGameplayObjType_Character
                                ? static_cast<GCharacter *>(instance)
                                : nullptr;
    r.SetGameCharacter(character);
    r.SetIndex(mRacerCount++);
    // Runs after the character is set, because a name may already be there by then. A random name
    // is the last resort.
    if (!r.GetName()[0] && !r.ChooseRacerName())
        r.ChooseRandomName();
    if (mRaceContext == GRace::kRaceContext_Career && instance) {
        // Read from the instance itself, so one that is not a character can still supply a skill;
        // a missing attribute gives 0.
        const void *skill = instance->GetAttributePointer(Attrib::StringToKey("SkillLevel"), 0);
        r.mStats.mLocal.mSkillLevel = skill ? *static_cast<const int32_t *>(skill) : 0;
    }
    return &r;
}

void GRaceStatus::AddOpponent(GIOpponent *o) {
    if (o)
        mOpponents.push_back(o->Id());
}

// The order matters. Grid numbers have to exist before AddOpponentsToRace, which skips opponents
// without one, and the list must be complete before it is sorted. Visibility is settled before the
// opponents are prepared. Online races get neither computer drivers nor grid numbers here.
void GRaceStatus::Prepare() {
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_START_RACE, LS_LOADING_FE);
    for (int i = 0; i < 3; ++i)
        MiniMainLoop();
    const bool single = mRaceParms && (mRaceParms->GetIsPracticeMode() || mRaceParms->GetIsSlotcarRace());
    ClearOpponents();
    ClearRacers();
    const bool online = DALInt(INT_EVENT_IS_ONLINE) != 0;
    if (Opponents())
        Opponents()->PopulateRaceList();
    if (!online) {
        int aiOn = 1;
        gTheDALManager.GetInt(kSettingsAIOpponents, aiOn);
        if (aiOn)
            FillGridWithAI(single);
        if (GEvent *event = GEvent::Get())
            event->AssignGridNumbers();
    }
    AddOpponentsToRace();
    SortOpponentsForGrid();
    SyncronizeAdaptiveBonus();
    if (GManager *manager = GManager::Get())
        manager->ClearStockCars();
    WRoadNetwork::ResetShortcuts();
    GPerformanceMatchManager::Init();
    if (mRaceParms) {
        GPerformanceMatchManager::mObj.SetEventMinPercent(
            static_cast<int32_t>(mRaceParms->GetPerformanceMatchOverrideMinPercent()));
        GPerformanceMatchManager::mObj.SetEventMaxPercent(
            static_cast<int32_t>(mRaceParms->GetPerformanceMatchOverrideMaxPercent()));
    }
    UpdateOpponentVisibilityForTournament();
    // Passed to the callback by address. A local is enough, as EnumerateOpponents finishes its
    // calls before it returns.
    int flags = GIOpponent::kFlag_LowResolution;
    EnumerateOpponents(
        [](unsigned int id, void *ctx) {
            if (GIOpponent *o = Resolve(id))
                o->Prepare(static_cast<GIOpponent::Flags>(*static_cast<int *>(ctx)));
        },
        &flags, true);
    // Held for the two calls that follow and released before the stock cars are preloaded; an
    // early return added in between would leave it set.
    mVehicleCacheLocked = true;
    SetRacerHandicaps();
    SetDriftScoringFactorBasedOnPerformance();
    mVehicleCacheLocked = false;
    if (GManager *manager = GManager::Get())
        manager->PreloadStockCarsForActivity(mRaceParms ? mRaceParms->GetActivity() : nullptr);
    if (mRaceContext == GRace::kRaceContext_Career || GIMessageAdapter::IsOnlineIntended()) {
        ECommitAudioAssets::Create();
        ECommitRenderAssets::Create();
    }
    if (g_pQivXSound)
        g_pQivXSound->StartNewGamePlay();
}

void GRaceStatus::FillGridWithAI(bool single) {
    if (DALInt(INT_EVENT_IS_SPLITSCREEN) != 0 || !Opponents())
        return;
    // A king makes it a duel of two, ahead of the practice and slotcar case of one. SkipFE
    // overrides both with its own number of cars plus one for the player.
    int target = GOpponentManager::IsKingPresent() ? 2 : (single ? 1 : kMaxRacers);
    if (SkipFE)
        target = SkipFENumAICars + 1;
    if (target > kMaxRacers) {
        // The race holds four racers.
        bPrintf("GRaceStatus: %d racers asked for; the grid takes %d\n", target, kMaxRacers);
        target = kMaxRacers;
    }
    GEvent *event = GEvent::Get();
    const int have = event ? event->GetOpponentCount() : Opponents()->GetOpponentCount();
    // Counted once before the loop, because the opponents added below would change the count. With
    // a target of 4 and 2 present, the new ones are created with 2 and 3; a full field gives zero
    // or less and the loop does not run.
    const int need = target - have;
    for (int i = 0; i < need; ++i) {
        const unsigned int character = Opponents()->GetCharacter(static_cast<unsigned int>(i));
        // Running out of characters, or failing to create a driver, ends the filling, and the race
        // goes on with a smaller field.
        if (!character)
            break;
        GIOpponent *o = Opponents()->CreateLocalAI(character, GOpponentManager::GetNextOfflineId(), have + i);
        if (!o)
            break;
        o->EnterRace();
        // The event has to know the driver too, since Prepare next asks it to assign the grid
        // numbers.
        if (event)
            event->AddOpponent(o);
    }
}

void GRaceStatus::AddOpponentsToRace() {
    if (!Opponents())
        return;
    for (GOpponentIterator it = Opponents()->GetIterator(); it.IsValid(); it.Advance())
        if (it.Get()->GetGridNumber() != GIOpponent::NOT_IN_GRID)
            AddOpponent(it.Get());
}

// Stable, so opponents with equal grid numbers keep the order they joined in. An id that does not
// resolve sorts as 0.
void GRaceStatus::SortOpponentsForGrid() {
    std::stable_sort(mOpponents.begin(), mOpponents.end(), [](unsigned int a, unsigned int b) {
        const GIOpponent *oa = Resolve(a);
        const GIOpponent *ob = Resolve(b);
        return (oa ? oa->GetGridNumber() : 0) < (ob ? ob->GetGridNumber() : 0);
    });
}

void GRaceStatus::EnumerateOpponents(void (*fn)(unsigned int id, void *ctx), void *ctx, bool pump) {
    // Works on a copy, since the callback or a pass of the main loop may change mOpponents and
    // invalidate a walk over it. An id removed meanwhile is still handed out, so callbacks must
    // check that it resolves.
    const std::vector<unsigned int> ids = mOpponents;
    for (unsigned int id : ids) {
        fn(id, ctx);
        if (pump)
            MiniMainLoop();
    }
}

// Whole division forms the groups: with a heat size of 4, grid numbers 0 to 3 are group 0 and 5 is
// group 1. Without a heat size everybody shares group 0.
int GRaceStatus::GetHeatGroup(const GIOpponent *o) const {
    const int size = mRaceParms ? mRaceParms->GetHeatSize() : 0;
    return size > 0 && o ? o->GetGridNumber() / size : 0;
}

void GRaceStatus::UpdateOpponentVisibilityForTournament() {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    const GIOpponent *me = Opponents() ? Opponents()->GetOpponent(player) : nullptr;
    const bool aiHidden = IsDrift(GetRaceType()) && DALInt(INT_EVENT_IS_MULTIPLAYER) != 0;
    for (unsigned int id : mOpponents) {
        GIOpponent *o = Resolve(id);
        if (!o)
            continue;
        // Shows only the heat of the local player. Without one the comparison falls back to group
        // 0, the first heat.
        bool hidden = o->GetGridNumber() == GIOpponent::NOT_IN_GRID || GetHeatGroup(o) != GetHeatGroup(me);
        // In multiplayer drift races computer drivers are hidden even in the player's own heat.
        if (aiHidden && o->QueryInterface<GIArtificalOpponent>())
            hidden = true;
        o->SetHidden(hidden);
    }
}

void GRaceStatus::SetRacerHandicaps() {
    const int type = GetRaceType();
    for (int i = 0; i < mRacerCount; ++i)
        mRacerInfo[i].SetGroupName("");
    // Unless the race asks for a heads-up start, the handicap equals the racer's index: 0, 1, 2
    // and so on. Missing race parameters count as no such request.
    if (type >= 3 && type <= 5 && !(mRaceParms && mRaceParms->GetHeadsupStart())) {
        for (int i = 0; i < mRacerCount; ++i)
            mRacerInfo[i].SetHandicap(static_cast<float>(mRacerInfo[i].GetIndex()));
        return;
    }
    if (IsDrift(type) && DALInt(INT_EVENT_IS_MULTIPLAYER) != 0)
        for (int i = 0; i < mRacerCount; ++i) {
            mRacerInfo[i].SetFlag(GRacerInfo::kFlag_DisableCountdown);
            // Odd indices get 2 and even ones keep their handicap, which splits the racers into
            // alternating pairs.
            if (mRacerInfo[i].GetIndex() & 1)
                mRacerInfo[i].SetHandicap(2.0f);
        }
}

void GRaceStatus::PlaceGrid(const GMarker *trackLayout) {
    mVehicleCacheLocked = true;
    // With opponents, the smaller of the two counts bounds the loop, so the index into mOpponents
    // stays in range.
    const int n = mOpponents.empty() ? mRacerCount : std::min(mRacerCount, NumOpponents());
    for (int i = 0; i < n; ++i) {
        // With opponents, grid slot i takes the i-th opponent's racer.
        GRacerInfo *r = &mRacerInfo[i];
        if (!mOpponents.empty()) {
            const GIOpponent *o = Resolve(mOpponents[static_cast<size_t>(i)]);
            r = nullptr;
            for (int k = 0; k < mRacerCount && o; ++k)
                if (mRacerInfo[k].GetOpponent() == o)
                    r = &mRacerInfo[k];
            // A slot whose opponent has no racer stays empty; the others do not move up, as the
            // slot number is the position in the list.
            if (!r)
                continue;
        }
        UMath::Vector3 position, direction;
        // Without a grid position the racer is left where it is, with its handicap unchanged.
        if (!GStartGrid::GetGrid(i, position, direction, trackLayout))
            continue;
        ISimable *s = r->GetSimable();
        if (IVehicle *v = s ? s->QueryInterface<IVehicle>() : nullptr) {
            v->Activate();
            v->SetVehicleOnGround(position, direction, true);
        }
        r->SetHandicap(mRaceHandicap);
        bPrintf("GRaceStatus: grid %d: racer %d \"%s\" (opponent %u) at (%.1f, %.1f, %.1f)\n", i,
                r->GetIndex(), r->GetName(), r->GetOpponent() ? r->GetOpponent()->Id() : 0u,
                static_cast<double>(position.x), static_cast<double>(position.y),
                static_cast<double>(position.z));
    }
    mVehicleCacheLocked = false;
}

// Opponents are cleaned up first, without running the main loop in between. Practice then puts
// their damage back, ending on the initial level so that this value is the one that stands.
void GRaceStatus::Cleanup() {
    EnumerateOpponents(
        [](unsigned int id, void *) {
            if (GIOpponent *o = Resolve(id))
                o->Cleanup();
        },
        nullptr, false);
    if (mRaceParms && mRaceParms->GetIsPracticeMode())
        for (unsigned int id : mOpponents)
            if (GIOpponent *o = Resolve(id)) {
                o->RestoreDamage();
                o->SetDamageLevel(o->GetInitialDamageLevel());
            }
}

void GRaceStatus::ResetDamageOnAllOpponents(bool store) {
    if (!Opponents())
        return;
    // Goes through the manager's opponents, not just those entered in this race.
    for (GOpponentIterator it = Opponents()->GetIterator(); it.IsValid(); it.Advance())
        store ? it.Get()->RequestDamageStoreAndRepair() : it.Get()->RequestDamageRepair();
}

void GRaceStatus::DoDDayRaceResetDamageCleanup() {
    if (mRaceParms && mRaceParms->GetIsDDayRace())
        ResetDamageOnAllOpponents(false);
}

float GRaceStatus::GetAveragePlayerPerformance() const {
    const int type = GetAppropriatePerformanceType();
    const auto blueprint = static_cast<BluePrintType>(GetAppropriateBlueprintType());
    // The type indexes the table of ratings below, so a value outside it has to be turned away
    // first.
    if (type < 0 || type >= Physics::NUMBER_PERFORMANCE)
        return 0.0f;
    float sum = 0.0f;
    int n = 0;
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL)) {
        ISimable *s = player->GetSimable();
        const IVehicle *v = s ? s->QueryInterface<IVehicle>() : nullptr;
        // Players without a vehicle are left out of the count as well as the sum: ratings of 4 and
        // 6 beside a player with no car average 5.
        if (!v)
            continue;
        const Physics::Info::BiasedCorrectedPerformance rating(v->GetVehicleAttributes(), blueprint);
        sum += rating.performanceLevels.performanceTypeMap[type];
        ++n;
    }
    return n ? sum / static_cast<float>(n) : 0.0f;
}

// Blends between vehicle records 3 and 4 by the car's performance. With values 1 and 2, and levels
// from 2 to 6 with 3 as the current one, t is 0.25 and the result 1.25. Without an opponent it is
// 0.
float GRaceStatus::BlendCarRecords(const GIOpponent *o, uint32_t key) {
    if (!o)
        return 0.0f;
    const Attrib::Gen::pvehicle car(o->GetVehicleKey());
    const float fa = CarRecordValue(car, 3, key);
    const float fb = CarRecordValue(car, 4, key);
    const float pmin = o->GetPerformanceLevel(GIOpponent::kPerformanceLevel_Min);
    const float pmax = o->GetPerformanceLevel(GIOpponent::kPerformanceLevel_Max);
    const float pcur = o->GetPerformanceLevel(GIOpponent::kPerformanceLevel_Current);
    // A range close to zero yields record 3 instead of a division by almost nothing; the next line
    // keeps the result between the two records.
    float t = pmax - pmin > 1e-6f ? (pcur - pmin) / (pmax - pmin) : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return fa + (fb - fa) * t;
}

void GRaceStatus::SetDriftScoringFactorBasedOnPerformance() {
    if (!IsDrift(GetRaceType()))
        return;
    for (int i = 0; i < mRacerCount; ++i) {
        GRacerInfo &r = mRacerInfo[i];
        const ISimable *s = r.GetSimable();
        const GIOpponent *o = r.GetOpponent();
        // Computer drivers, and racers without a car or an opponent, get a factor of 1, so no
        // value from their car's records reaches them.
        if (!s || !s->IsPlayer() || !o) {
            r.mStats.mLocal.mDriftFactor = 1.0f;
            continue;
        }
        r.mStats.mLocal.mDriftFactor = BlendCarRecords(o, EventKeys::kDriftFactor);
    }
}
