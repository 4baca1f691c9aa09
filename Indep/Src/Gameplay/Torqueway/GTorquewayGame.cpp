/*
 * Runs the career as one object, mObj, which Init creates and Shutdown deletes. Race days and
 * tiers are built from the gameplay collections, race days first, because the tiers then write
 * themselves into the race days they list. The current race day and tier are mirrored in
 * GManager's restart list, and a change of race day may run an activity at once or reload the
 * track. Between BeginGameplay and EndGameplay the object also holds the damage tracker, the slot
 * activities and a message handler. The users' race-day cars are kept as handles that are looked
 * up again at each use, since a car can vanish in between.
 */
#include "Gameplay/Torqueway/GTorquewayGame.hpp"

#include <cstdio>
#include <cstring>

#include "Gameplay/GMoviePlayer.hpp"
#include "Animation/NIS.hpp"
#include "Nokra/bStringHash.hpp"
#include "generated/Events/ECommitAudioAssets.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/RideInfo.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "Sim/common/SimSystem.hpp"
#include "Sim/common/Sim.hpp"
#include "Physics/PVehicle.hpp"
#include "Misc/MainLoop.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Gameplay/GEvent.hpp"
#include "Database/VehicleDB.hpp"
#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FEUserProfile.hpp"
#include <cmath>
#include "Nokra/bPtr32.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/Torqueway/GCareerStatsKeys.hpp"
#include "Gameplay/GRaceKeys.hpp"
#include "Gameplay/GObjectBlock.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GHubKeys.hpp"
#include "Gameplay/Torqueway/GDamageometer.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayAchievments.hpp"
#include "Gameplay/Torqueway/GTorquewayRaceStats.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MNotifyVehicleDestroyed.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Gameplay/Torqueway/GTorquewayGameKeys.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Frontend/FEManagerTables.hpp"
#include "Frontend/MenuScreens/Ingame/FeChyron.hpp"
#include "Lua/Torqueway/LuaCareerBinders.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "World/RaceStarter.hpp"
#include "generated/Events/EQuitToFE.hpp"
#include "Gameplay/GSaveBlockKeys.hpp"
#include "Nokra/bPrintf.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Gameplay/GameplayKeys.hpp"
#include "Generated/AttribSys/gameplay.hpp"

namespace {
// The collection "tracks", known by its key.
constexpr uint32_t kTracks = 0x41B22371u;
// Ties the literal to the name at compile time, so a change to either one alone stops the build.
static_assert(Attrib::StringToKeyConst("tracks") == kTracks);
constexpr uint32_t kHubParent = Attrib::StringToKeyConst("hub");
constexpr uint32_t kFireworksSelectionSet = Attrib::StringToKeyConst("FireworksSelectionSet");
constexpr uint32_t kHubOnlySelectionSet = Attrib::StringToKeyConst("HubOnlySelectionSet");
constexpr uint32_t kTierParent = Attrib::StringToKeyConst("tier");

// Null until the attribute database exists; ChildrenOf then returns an empty list.
const Attrib::Class *GameplayClass() {
    return Attrib::Database::sThis ? Attrib::Database::sThis->GetClass(GameplayKeys::kGameplayClass)
                                   : nullptr;
}

// The keys of the class's collections whose parent is `parent`, in class order.
std::vector<uint32_t> ChildrenOf(uint32_t parent) {
    std::vector<uint32_t> keys;
    const Attrib::Class *c = GameplayClass();
    // Key 0 ends the walk. Without a class the walk starts at 0, so c is not dereferenced in the
    // loop.
    for (uint32_t k = c ? c->GetFirstCollection() : 0; k; k = c->GetNextCollection(k)) {
        const Attrib::Collection *col = c->GetCollection(k);
        // Direct children only: a collection whose grandparent is the wanted parent is not taken.
        if (col && col->GetParent() && col->GetParent()->GetKey() == parent)
            keys.push_back(k);
    }
    return keys;
}

} // namespace

// Registers the object as the race days' helper at once, but leaves mObj alone; Init sets that
// after construction.
GTorquewayGame::GTorquewayGame()
    : UCOM::Object(1), IVehicleCache(this), mHubBinder(std::make_unique<LuaHubBinder>()),
      mTierBinder(std::make_unique<LuaTierBinder>()),
      mRaceParametersBinder(std::make_unique<LuaRaceParametersBinder>()),
      mTorquewayStats(std::make_unique<GTorquewayRaceStats>()) {
    GHub::SetHelper(this);
    GTorquewayAchievments::Init();
}

// mObj is cleared first, so code reached during the teardown finds no running career game.
// EndGameplay needs mCurrentHub, so it comes before the lists go. Tiers are released before race
// days because ReleaseTierList walks mHubs to clear the tier pointers.
GTorquewayGame::~GTorquewayGame() {
    if (mObj == this)
        mObj = nullptr;
    EndGameplay();
    // The helper is cleared only if it is still this object, so another helper set in the meantime
    // stays registered.
    if (GHub::mHubSimHelper == this)
        GHub::SetHelper(nullptr);
    GTorquewayAchievments::Shutdown();
    ReleaseTierList();
    ReleaseHubList();
}

// A second call does nothing while a game exists. The order matters: mObj is set before the build,
// so a lookup through it works meanwhile; the tiers need the race days, and SetCustomHubsTiers
// needs both lists.
void GTorquewayGame::Init() {
    if (mObj)
        return;
    auto *game = new GTorquewayGame();
    mObj = game;
    game->BuildHubList();
    game->BuildTierList();
    game->SetCustomHubsTiers();
    GMoviePlayer::SetPlayCareerMovieProc(&GTorquewayGame::ShouldPlayCareerMovie);
    bPrintf("Career: %d race day(s), %d tier(s)\n", game->GetHubCount(), game->GetTierCount());
}

void GTorquewayGame::Shutdown() {
    delete mObj;
    mObj = nullptr;
}

// GetHub finds only what the walk at the end puts into mHubsSet, so the slots' collections have to
// exist before that walk. A slot thus has an owning clone in mCustomSlotOwners, while lookups
// return the GHub made for the same key in mHubs.
void GTorquewayGame::BuildHubList() {
    ReleaseHubList();
    // The custom slots first: race days cloned from their template.
    const Attrib::Gen::gameplay slotTemplate(CareerGameKeys::kCustomHubTemplate);
    // Returns 0 when the template is absent or the clone got no key; in the latter case the clone
    // is destroyed on return.
    auto makeSlot = [&](const char *name) -> uint32_t {
        if (!slotTemplate.GetConstCollection())
            return 0;
        auto slot = std::make_unique<GHub>(&slotTemplate, name);
        const uint32_t key = slot->GetCollectionKey();
        if (key)
            mCustomSlotOwners.push_back(std::move(slot));
        return key;
    };
    for (int i = 0; i < kNumCustomHubs; ++i) {
        std::snprintf(mCustomKeys[i], sizeof mCustomKeys[i], "ctm%u", static_cast<unsigned>(i) % 10u);
        // A slot made earlier is kept. ReleaseHubList does not touch mCustomSlotOwners or the
        // keys, so a rebuild reuses the slots instead of cloning them again.
        if (!mCustomHubs[i])
            mCustomHubs[i] = makeSlot(mCustomKeys[i]);
    }
    if (!mCustomPlayHub)
        mCustomPlayHub = makeSlot("crnr");
    for (uint32_t key : ChildrenOf(kHubParent)) {
        mHubs.push_back(std::make_unique<GHub>(key));
        // mHubs owns the race day; the map holds a plain pointer to the same object for lookup by
        // key.
        mHubsSet[key] = mHubs.back().get();
    }
}

// Starts at -1 so that the play slot is included with slots 0 to 4. If the tier is not found, the
// slots' tier becomes null.
void GTorquewayGame::SetCustomHubsTiers() {
    GTier *tier = GetTier(CareerGameKeys::kCustomHubTier);
    for (int i = -1; i < kNumCustomHubs; ++i)
        if (GHub *hub = GetCustomHubFromIndex(i))
            hub->SetTier(tier);
}

GHub *GTorquewayGame::GetCustomHubFromIndex(int index) const {
    return GetHub(GetCustomHubKeyFromIndex(index));
}

// An index outside 0 to 4 gives the play slot, so 5 and kNoCustomHub do so as well as -1. Check an
// index from GetCustomHubIndexFromKey against kNoCustomHub before passing it here.
uint32_t GTorquewayGame::GetCustomHubKeyFromIndex(int index) const {
    return index >= 0 && index < kNumCustomHubs ? mCustomHubs[index] : mCustomPlayHub;
}

int GTorquewayGame::GetCustomHubIndexFromKey(uint32_t key) const {
    // A slot that could not be made holds key 0, so 0 has to be refused before the comparisons or
    // it would match such a slot.
    if (!key)
        return kNoCustomHub;
    if (key == mCustomPlayHub)
        return -1;
    for (int i = 0; i < kNumCustomHubs; ++i)
        if (mCustomHubs[i] == key)
            return i;
    return kNoCustomHub;
}

// Replaces all tiers and sets the back pointer of each race day they list. If two tiers list the
// same race day, the later one in collection order stays as its tier.
void GTorquewayGame::BuildTierList() {
    ReleaseTierList();
    for (uint32_t key : ChildrenOf(kTierParent)) {
        mTiers.push_back(std::make_unique<GTier>(key));
        GTier *tier = mTiers.back().get();
        for (const auto &kv : tier->GetHubs())
            if (kv.second)
                kv.second->SetTier(tier);
    }
}

// The current race day and the map hold plain pointers into mHubs, so they are emptied before the
// owners are destroyed.
void GTorquewayGame::ReleaseHubList() {
    mCurrentHub = nullptr;
    mHubsSet.clear();
    mHubs.clear();
}

void GTorquewayGame::ReleaseTierList() {
    mCurrentTier = nullptr;
    // The race days outlive the tiers here, so their tier pointers are cleared first; otherwise
    // they would point at deleted objects.
    for (auto &hub : mHubs)
        hub->SetTier(nullptr);
    mTiers.clear();
}

GHub *GTorquewayGame::GetHub(uint32_t key) const {
    auto it = mHubsSet.find(key);
    return it == mHubsSet.end() ? nullptr : it->second;
}

GTier *GTorquewayGame::GetTier(uint32_t key) const {
    for (const auto &t : mTiers)
        if (t->GetCollectionKey() == key)
            return t.get();
    return nullptr;
}

GHub *GTorquewayGame::GetHubFromIndex(int index) const {
    return index >= 0 && index < GetHubCount() ? mHubs[static_cast<size_t>(index)].get() : nullptr;
}

GTier *GTorquewayGame::GetTierFromIndex(int index) const {
    return index >= 0 && index < GetTierCount() ? mTiers[static_cast<size_t>(index)].get() : nullptr;
}

namespace {

constexpr uint32_t kTrackRegion = Attrib::StringToKeyConst("TrackRegion");
// A race day's track number: its track's region plus 1000; 0 without one.
int TrackNumberOf(const GHub *hub) {
    const auto *track =
        static_cast<const uint32_t *>(hub->GetGameplayObj().GetAttributePointer(HubKeys::kTrack, 0));
    if (!track || !*track)
        return 0;
    const Attrib::Gen::gameplay collection(*track);
    const auto *region = static_cast<const int32_t *>(collection.GetAttributePointer(kTrackRegion, 0));
    // A region of 3 gives track number 1003. The 0 for a missing region differs from the number of
    // any region except -1000.
    return region ? *region + 1000 : 0;
}

// Null without a manager, without an instance of that key, and when the instance is not an
// activity.
GActivity *ActivityOf(uint32_t key) {
    return GManager::Get() ? dynamic_cast<GActivity *>(GManager::Get()->FindInstance(key)) : nullptr;
}

} // namespace

// Takes the old tier's activity off the restart list, suspends it if it runs, and puts the new
// tier's on. Null just drops the current tier. The new activity is not started here.
void GTorquewayGame::SetCurrentTier(GTier *tier) {
    // Tiers are compared by key, so setting the same tier again leaves its running activity
    // undisturbed.
    if (tier && mCurrentTier && tier->GetCollectionKey() == mCurrentTier->GetCollectionKey())
        return;
    GManager *manager = GManager::Get();
    if (mCurrentTier && manager) {
        manager->RemoveRestartActivity(mCurrentTier->GetCollectionKey());
        if (GActivity *activity = ActivityOf(mCurrentTier->GetCollectionKey()))
            if (activity->GetIsRunning()) {
                // The variables are handled while the activity still runs, before it is suspended.
                activity->SerializeVars(false);
                activity->Suspend();
            }
    }
    mCurrentTier = tier;
    if (tier && manager)
        manager->AddResartActivity(tier->GetCollectionKey());
}

// Moves the career to a race day along one of three ways. In the frontend the activity is only put
// on the restart list. If the track number changes, it is put on that list and the track reloads.
// On the same track the activity is run at once. Only the reload returns true.
bool GTorquewayGame::SetCurrentHub(GHub *hub) {
    GManager *manager = GManager::Get();
    if (mCurrentHub && manager)
        manager->RemoveRestartActivity(mCurrentHub->GetCollectionKey());
    mCurrentHub = hub;
    // Without a race day the start marker override is cleared, while the current tier and the
    // track number stay as they were.
    if (!hub) {
        if (manager)
            manager->mOverrideFreeRoamStartMarker = 0;
        return false;
    }
    // The tier follows the race day, so a race day without a tier also drops the current tier.
    SetCurrentTier(hub->GetTier());
    hub->Prepare();
    const auto *marker =
        static_cast<const uint32_t *>(hub->GetGameplayObj().GetAttributePointer(HubKeys::kRespawnMarker, 0));
    // A race day without a respawn marker writes 0, so the previous race day's marker does not
    // linger.
    if (manager)
        manager->mOverrideFreeRoamStartMarker = marker ? *marker : 0;
    // The old number is kept for the comparison below: going from 1001 to a race day in region 3
    // writes 1003 and leads to a reload, while a second race day in region 3 does not.
    const int before = TheRaceParameters.TrackNumber;
    TheRaceParameters.TrackNumber = TrackNumberOf(hub);
    const uint32_t key = hub->GetCollectionKey();
    if (TheGameFlowManager.IsInFrontend()) {
        if (manager)
            manager->AddResartActivity(key);
        return false;
    }
    if (TheRaceParameters.TrackNumber != before) {
        if (manager)
            manager->AddResartActivity(key);
        FeChyron::Dismiss();
        TheGameFlowManager.ReloadTrack();
        return true;
    }
    if (GActivity *activity = ActivityOf(key))
        activity->Run();
    return false;
}

void GTorquewayGame::DDayFlowDone() {
    if (sDDayFlowDone)
        return;
    // Set before the work starts, so a call made again from within it returns at once.
    sDDayFlowDone = true;
    DALCareerCommands::DDayFlowDone done;
    gTheDALManager.HandleCommand(&done);
    GCareer::sCareerSaveInfo.mDDayFlowDone = 1;
    GIMessageAdapter::Set(1);
    GTier *tier = GetTier(CareerGameKeys::kFirstTier);
    SetCurrentTier(tier);
    GCareer::UnlockTier(tier);
    GHub *hub = GetHub(CareerGameKeys::kFirstHub);
    // SetCurrentHub also sets the race day's own tier, so that is the tier that stays current if
    // it differs from the one set above.
    SetCurrentHub(hub);
    GCareer::UnlockHub(hub);
    // In the frontend there is no world to leave, so the quit event is created only outside it.
    if (!TheGameFlowManager.IsInFrontend())
        EQuitToFE::Create(FEENTRY_HUBMAP, 0);
}

// The flag is cleared first because DDayFlowDone returns at once while it is set, which would
// leave the SkipCareerIntro path without a first tier and race day.
void GTorquewayGame::StartNewCareer() {
    sDDayFlowDone = false;
    for (auto &tier : mTiers)
        tier->Reset();
    GHub::ClearInProgressFlags();
    mEliteOrgUnlockFlags = 0;
    mGripTrackRecordCount = mDragTrackRecordCount = mDriftTrackRecordCount = mSpeedTrackRecordCount = 0;
    if (SkipCareerIntro) {
        DDayFlowDone();
    } else {
        // The player's car is left to the restart callback, so it is not made here.
        if (GManager *manager = GManager::Get())
            manager->AddRestartCallback(&GTorquewayGame::CreatePlayerCarForDDay);
        SetCurrentTier(GetTier(CareerGameKeys::kDDayTier));
        // The D-Day race day is made current without joining the restart list.
        if (mCurrentHub && GManager::Get())
            GManager::Get()->RemoveRestartActivity(mCurrentHub->GetCollectionKey());
        // Assigned directly, since SetCurrentHub would also prepare the race day and could run its
        // activity or reload the track. The track number it would have set is therefore written by
        // hand below.
        mCurrentHub = GetHub(HubKeys::kDDayHub);
        if (mCurrentHub)
            TheRaceParameters.TrackNumber = TrackNumberOf(mCurrentHub);
        if (GRaceDatabase *db = GRaceDatabase::mObj)
            if (const GRaceParameters *race = db->GetRaceFromHash(CareerGameKeys::kDDayRace))
                if (GRaceCustom *custom = db->AllocCustomRace(race)) {
                    db->SetStartupRace(custom, GRace::kRaceContext_Career);
                    db->FreeCustomRace(custom);
                }
    }
    if (mCurrentHub)
        mCurrentHub->SetRequestedEventKey(CareerGameKeys::kDDayRace);
}

// Modes are 1 grip, 2 speed, 3 drag and 4 drift, and GetTrackRecordCount must use the same
// numbers. Other modes are ignored, and without a current race day nothing is counted.
void GTorquewayGame::IncTrackRecordsBroken(int mode) {
    if (!mCurrentHub)
        return;
    switch (mode) {
    case 1:
        ++mGripTrackRecordCount;
        break;
    case 2:
        ++mSpeedTrackRecordCount;
        break;
    case 3:
        ++mDragTrackRecordCount;
        break;
    case 4:
        ++mDriftTrackRecordCount;
        break;
    default:
        break;
    }
}

uint32_t GTorquewayGame::GetTrackRecordCount(int mode) const {
    switch (mode) {
    case 1:
        return mGripTrackRecordCount;
    case 2:
        return mSpeedTrackRecordCount;
    case 3:
        return mDragTrackRecordCount;
    case 4:
        return mDriftTrackRecordCount;
    default:
        return 0;
    }
}

// Static because it is handed to the movie player as a plain function; it therefore goes through
// mObj and answers false without a game or a race day.
bool GTorquewayGame::ShouldPlayCareerMovie() {
    return mObj && mObj->mCurrentHub && mObj->mCurrentHub->IsCareerHub();
}

// Each resource is made only if it is absent, so a repeated call does not duplicate it. The
// current race day's BeginGameplay, however, is called every time.
void GTorquewayGame::BeginGameplay() {
    for (int i = 0; i <= kNumCustomHubs; ++i) {
        // Index 5 is the play slot, the last entry of mCustomActivities. A slot with key 0 gets no
        // activity.
        const uint32_t key = i < kNumCustomHubs ? mCustomHubs[i] : mCustomPlayHub;
        if (key && !mCustomActivities[i]) {
            mCustomActivities[i] = new GActivity(key);
            // The buffer is sized from the connections counted for the same collection key.
            mCustomActivities[i]->AllocateConnectionBuffer(GObjectBlock::CalcNumConnections(key));
        }
    }
    if (!mDamageometer)
        mDamageometer = std::make_unique<GDamageometer>();
    // An empty handle means not registered. Without this test a second registration would
    // overwrite the first handle, and EndGameplay could no longer destroy that handler.
    if (mMsgNotifyVehicleDestroyed == Zodeze::HHANDLER{})
        mMsgNotifyVehicleDestroyed = Zodeze::Handler::MemberHandler<MNotifyVehicleDestroyed, GTorquewayGame>(
                                         this, &GTorquewayGame::OnVehicleDestroyed)
                                         ._AddToPort("Gameplay");
    if (mCurrentHub)
        mCurrentHub->BeginGameplay();
}

// Undoes BeginGameplay, and the destructor calls it too. Pointers and handle are reset after
// release, so a second call does not release them twice.
void GTorquewayGame::EndGameplay() {
    for (GActivity *&activity : mCustomActivities) {
        delete activity;
        activity = nullptr;
    }
    // The handler carries a pointer to this object, so it must be gone before the object is.
    if (mMsgNotifyVehicleDestroyed != Zodeze::HHANDLER{}) {
        Zodeze::Handler::Destroy(mMsgNotifyVehicleDestroyed);
        mMsgNotifyVehicleDestroyed = {};
    }
    mDamageometer.reset();
    if (mCurrentHub)
        mCurrentHub->EndGameplay();
}

// Sets the flag only for the first local player's car, matched by instance handle; other wrecks
// are ignored. Once set, the flag is not cleared here.
void GTorquewayGame::OnVehicleDestroyed(const MNotifyVehicleDestroyed &msg) {
    if (GCareer::sHasTotalledCar)
        return;
    IPlayer *first = IPlayer::First(PLAYER_LOCAL);
    ISimable *car = first ? first->GetSimable() : nullptr;
    if (car && car->GetInstanceHandle() == msg.GetRacer())
        GCareer::sHasTotalledCar = true;
}

float GTorquewayGame::GetDamageForResults(GIOpponent *opponent) {
    return mDamageometer ? mDamageometer->GetDamageForResults(opponent) : 0.0f;
}

void GTorquewayGame::RepairDamage(GOpponent *opponent) {
    if (mDamageometer && opponent)
        mDamageometer->RepairDamage(opponent->GetSimable());
}

void GTorquewayGame::RepairCareerDamage(GOpponent *opponent) {
    if (mDamageometer && opponent)
        mDamageometer->RepairCareerDamage(opponent->GetSimable());
}

float GTorquewayGame::TransitionToHubFromRace(GIOpponent *opponent) {
    return mDamageometer ? mDamageometer->GoingIntoHubFromRace(opponent) : 0.0f;
}

float GTorquewayGame::TransitionToRaceFromHub(GIOpponent *opponent, float stored) {
    return mDamageometer ? mDamageometer->GoingIntoRaceFromHub(opponent, stored) : 0.0f;
}

void GTorquewayGame::TransitionToRaceFromRace(GIOpponent *opponent) {
    if (mDamageometer)
        mDamageometer->GoingIntoRaceFromRace(opponent);
}

// Goes through the opponent manager rather than the damage tracker, and skips local players that
// have no opponent.
void GTorquewayGame::RepairAllLocalPlayers() {
    GOpponentManager *manager = GOpponentManager::sOpponentManager;
    if (!manager)
        return;
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        if (GIOpponent *opponent = manager->GetOpponent(player))
            opponent->RepairDamage();
}

void GTorquewayGame::RepairAllLocalAIs() {
    if (!GRaceStatus::Exists())
        return;
    GRaceStatus &status = GRaceStatus::Get();
    for (int i = 0; i < status.GetNumRacers(); ++i) {
        GRacerInfo *racer = status.GetRacerInfo(i);
        GIOpponent *opponent = racer ? racer->GetOpponent() : nullptr;
        // The interface picks out the locally driven artificial opponents, so human racers in the
        // same list are not repaired.
        if (opponent && opponent->QueryInterface<GILocalArtificalOpponent>())
            opponent->RepairDamage();
    }
}

void GTorquewayGame::AwardKingCar(uint32_t presetKey, int blueprint) {
    // The garage's car commands come with the career's data layer.
    ++sKingCarsAwarded;
    bPrintf("GTorquewayGame: king's car %08X (blueprint %d) awarded\n", presetKey, blueprint);
}

// The bit in mEliteOrgUnlockFlags makes this happen once per organisation. Save stores the bits
// and StartNewCareer clears them, so the unlock and movie do not repeat after loading but can in a
// new career.
void GTorquewayGame::UnlockEliteOrgTier(int org, const GRuntimeInstance *instance) {
    if (!GRaceStatus::Exists() || !instance)
        return;
    const GRaceStatus &status = GRaceStatus::Get();
    if (status.GetPlayMode() != GRaceStatus::kPlayMode_Racing ||
        status.GetRaceContext() != GRace::kRaceContext_Career)
        return;
    const CareerStatsKeys::EliteOrgTier *elite = nullptr;
    // The loop has no break, so the last entry wins if an organisation is listed twice.
    for (const auto &e : CareerStatsKeys::kEliteOrgTiers)
        if (e.mOrg == org)
            elite = &e;
    if (!elite || (mEliteOrgUnlockFlags & elite->mBit))
        return;
    if (GTier *tier = GetTier(instance->GetCollectionKey())) {
        GCareer::UnlockTier(tier);
        tier->UnlockChildren();
    }
    // The bit is set and the movie queued even if no tier has the instance's key.
    mEliteOrgUnlockFlags |= elite->mBit;
    if (GMoviePlayer *movies = GMoviePlayer::Get())
        movies->Queue(elite->mMovie);
}

// Needs a race with parameters, and only switches sets on; nothing here switches them off again.
// Empty names are skipped.
void GTorquewayGame::ShowFireworks() {
    const GRaceParameters *race = GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
    if (!race)
        return;
    const Attrib::Gen::gameplay layout(race->GetTrackLayout());
    const Attrib::Attribute sets = layout.Get(kFireworksSelectionSet);
    for (uint32_t i = 0, n = sets.GetLength(); i < n; ++i) {
        bPtr32<const char> name{};
        if (sets.Get<bPtr32<const char>>(i, name) && name.get())
            GPresentationController::EnableSelectionSet(name.get(), true);
    }
}

void GTorquewayGame::GetEnabledSelectionSets(GPresentationController &, SelectionSetHashList &list,
                                             bool forRace) {
    if (!mCurrentHub)
        return;
    const Attrib::Gen::gameplay &day = mCurrentHub->GetGameplayObj();
    // The race day supplies its own sets only if both attributes have entries. With two names in
    // one and none in the other, both lists come from the track, so the two sources are not mixed.
    const bool own =
        day.Get(RaceKeys::kEnableSelectionSet).GetLength() && day.Get(kHubOnlySelectionSet).GetLength();
    const auto *track = static_cast<const uint32_t *>(day.GetAttributePointer(HubKeys::kTrack, 0));
    const Attrib::Gen::gameplay trackObj(track ? *track : 0);
    // A reference to one of two local objects, both of which outlive the calls to append.
    const Attrib::Gen::gameplay &source = own ? day : trackObj;
    auto append = [&](uint32_t key) {
        const Attrib::Attribute names = source.Get(key);
        for (uint32_t i = 0, n = names.GetLength(); i < n; ++i) {
            bPtr32<const char> name{};
            if (!names.Get<bPtr32<const char>>(i, name) || !name.get())
                continue;
            const unsigned int hash = GPresentationController::ResolveSelectionSet(name.get());
            // This value marks a name that did not resolve, so it is kept out of the list.
            // Duplicates are not filtered.
            if (hash != 0xFFFFFFFFu)
                list.push_back(hash);
        }
    };
    append(RaceKeys::kEnableSelectionSet);
    if (!forRace)
        append(kHubOnlySelectionSet);
}

int GTorquewayGame::GetCurrentHubDifficulty() const {
    if (!mCurrentHub)
        return 0;
    const void *p =
        mCurrentHub->GetGameplayObj().GetAttributePointer(Attrib::StringToKey("DifficultyLevel"), 0);
    return p ? *static_cast<const int *>(p) : 0;
}

// Searches two levels down, from "tracks" to each track and then to that track's children. The
// first track that lists the layout wins, and empty entries are skipped.
uint32_t GTorquewayGame::GetTrackFromTrackLayout(uint32_t layout) {
    if (!layout)
        return 0;
    const Attrib::Gen::gameplay tracks(kTracks);
    const unsigned int count = tracks.Get(GameplayKeys::kChildren).GetLength();
    for (unsigned int i = 0; i < count; ++i) {
        const auto *track =
            static_cast<const uint32_t *>(tracks.GetAttributePointer(GameplayKeys::kChildren, i));
        if (!track || !*track)
            continue;
        const Attrib::Gen::gameplay t(*track);
        const unsigned int n = t.Get(GameplayKeys::kChildren).GetLength();
        for (unsigned int j = 0; j < n; ++j) {
            const auto *child =
                static_cast<const uint32_t *>(t.GetAttributePointer(GameplayKeys::kChildren, j));
            if (child && *child == layout)
                return *track;
        }
    }
    return 0;
}

// The word order here is grip, drag, drift, speed, flags, which differs from the mode numbers;
// Load must read the same order.
void GTorquewayGame::Save(uint8_t *&p) const {
    const uint32_t words[5] = {mGripTrackRecordCount, mDragTrackRecordCount, mDriftTrackRecordCount,
                               mSpeedTrackRecordCount, mEliteOrgUnlockFlags};
    // Guards the record size: adding a word without changing the save block's constant stops the
    // build.
    static_assert(sizeof(words) == SaveBlockKeys::kCareerGameBytes);
    std::memcpy(p, words, sizeof(words));
    // Five words are 20 bytes, and (20 + 15) & ~15 moves the pointer by 32. The 12 bytes of
    // padding are not written.
    p += (sizeof(words) + 15u) & ~15u;
}

// Reads 20 bytes and moves on by 32, matching Save, so whatever follows in the save stays aligned
// with the writer. The caller must supply a complete record.
void GTorquewayGame::Load(const uint8_t *&p) {
    uint32_t words[5];
    std::memcpy(words, p, sizeof(words));
    mGripTrackRecordCount = words[0];
    mDragTrackRecordCount = words[1];
    mDriftTrackRecordCount = words[2];
    mSpeedTrackRecordCount = words[3];
    // The flags take a whole word in the save but a byte in memory, so only the low eight bits
    // survive.
    mEliteOrgUnlockFlags = static_cast<uint8_t>(words[4]);
    p += (sizeof(words) + 15u) & ~15u;
}

// Race-day cars.

namespace {

bool IsUser(int user) {
    return user >= 0 && user < GTorquewayGame::kMaxUsers;
}

// Null when the index is negative or beyond the current number of local players.
IPlayer *LocalPlayer(int user) {
    const auto &players = IPlayer::GetList(PLAYER_LOCAL);
    return user >= 0 && static_cast<size_t>(user) < players.size() ? players[static_cast<size_t>(user)]
                                                                   : nullptr;
}

} // namespace

// True when another car is wanted, when no car was made, or when the stored handle no longer finds
// one. A user outside 0 and 1 gives false.
bool GTorquewayGame::NeedToRecreatePlayerCar(int user, int car) const {
    if (!IsUser(user))
        return false;
    return mHubVehicleFEHandles[user] != car || mHubVehicles[user] == HSIMABLE{} ||
           !FindSimable(mHubVehicles[user]);
}

void GTorquewayGame::GetMarkerPosition(uint32_t marker, UMath::Vector3 &position, UMath::Vector3 &direction) {
    const Attrib::Gen::gameplay m(marker);
    const auto *layout = static_cast<const Attrib::Gen::gameplay::_LayoutStruct *>(m.GetLayoutPointer());
    // If the marker is not found, the result is the origin, facing +z.
    const bool found = m.GetConstCollection() && layout;
    position = found ? layout->Position : UMath::Vector3(0.0f, 0.0f, 0.0f);
    // Minus the rotation, in turns, about the vertical axis.
    const float turn = found ? -layout->Rotation / 360.0f : 0.0f;
    // Turns become radians. A Rotation of 90 gives -0.25 turns, about -1.5708, and so the
    // direction (-1, 0, 0); a Rotation of 0 gives (0, 0, 1).
    const float angle = turn * 6.2831855f;
    direction = UMath::Vector3(std::sin(angle), 0.0f, std::cos(angle));
}

// With destroy false the car stays in the world and only its handle is forgotten. For a valid user
// both entries end up empty, so the next NeedToRecreatePlayerCar is true. The result is -1 in
// every case.
int GTorquewayGame::DestroyVehicle(int user, bool destroy) {
    if (!IsUser(user))
        return -1;
    if (ISimable *car = destroy ? FindSimable(mHubVehicles[user]) : nullptr) {
        // The player is detached and the driver removed before the kill, so the player is not left
        // attached to a car that is going away.
        if (IPlayer *player = car->GetPlayer())
            car->Detach(player);
        if (IVehicle *vehicle = car->QueryInterface<IVehicle>()) {
            vehicle->SetDriverClass(DRIVER_NONE);
            vehicle->Deactivate();
        }
        car->Kill();
    }
    mHubVehicles[user] = HSIMABLE{};
    mHubVehicleFEHandles[user] = -1;
    return -1;
}

// Keeps the present car if it is still the wanted one. Otherwise the old car goes first, so any
// early return after that leaves the user without a car and with handle -1, and a later call tries
// again.
void GTorquewayGame::CreateVehicle(int user, int car, uint32_t marker) {
    if (!IsUser(user))
        return;
    if (!NeedToRecreatePlayerCar(user, car)) {
        SaveDamageForVehicle();
        return;
    }
    DestroyVehicle(user, true);
    // The old car's memory is free before the new one is made.
    if (Sim::Internal::mSystem)
        Sim::Internal::mSystem->CollectGarbage();
    UserProfile *profile = UserProfile::Get(0);
    FECarRecord *record =
        profile ? profile->GetCarStable().GetCarRecordByHandle(static_cast<uint32_t>(car)) : nullptr;
    // Also covers a missing profile, which makes the use of profile below valid.
    if (!record)
        return;
    // The parameters carry a plain pointer to this ride, so it must live until CreateInstance has
    // returned.
    auto ride = std::make_unique<RideInfo>();
    profile->GetCarStable().BuildRideForPlayer(static_cast<uint32_t>(car), 0, ride.get(), 3);
    UMath::Vector3 position, direction;
    GetMarkerPosition(marker, position, direction);
    float ground = 0.0f;
    // The marker's height is replaced only if the collision world knows the ground there;
    // otherwise it stays as given.
    if (WCollisionMgr(0).GetWorldHeightAtPoint(position, ground, nullptr))
        position.y = ground;
    const Attrib::Gen::pvehicle attributes(record->VehicleKey);
    VehicleParams params(this, DRIVER_HUMAN, attributes, direction, position,
                         VPF_SPOOL_RESOURCES | VPF_SNAP_TO_GROUND | VPF_COMPUTE_PERFORMANCE | VPF_CRITICAL,
                         ride.get());
    ISimable *made =
        UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(stringhash32("PVehicle")), params);
    if (!made) {
        bPrintf("GTorquewayGame: the race-day car %d of user %d could not be made\n", car, user);
        return;
    }
    // Stored before the player is attached and before MiniMainLoop runs, so code reached from
    // there already finds the car through its handle.
    mHubVehicles[user] = made->GetInstanceHandle();
    mHubVehicleFEHandles[user] = car;
    ApplyDamageForVehicle();
    if (IPlayer *player = LocalPlayer(user))
        made->Attach(player);
    if (IVehicle *vehicle = made->QueryInterface<IVehicle>())
        vehicle->SetStaging(true);
    MiniMainLoop();
}

// Changes the user's car while keeping its place: the new car is made at the marker, then moved to
// where the old one stood. Without an old car it stays at the marker.
void GTorquewayGame::SetPlayerVehicle(int user, int car, uint32_t marker) {
    if (!IsUser(user))
        return;
    // -1 means no car chosen yet; the start car is then also stored as the user's career car, so
    // later reads agree with the car that is made.
    if (car == -1) {
        car = DALInt(INT_CAREER_START_CAR);
        gTheDALManager.SetInt(DAL_CAREER_CAR, car, user);
    }
    if (NeedToRecreatePlayerCar(user, car)) {
        const ISimable *old = FindSimable(mHubVehicles[user]);
        const bool had = old != nullptr;
        // The position is copied now because old must not be used once DestroyVehicle has run.
        const UMath::Vector3 where = had ? old->GetPosition() : UMath::Vector3(0.0f, 0.0f, 0.0f);
        DestroyVehicle(user, true);
        CreateVehicle(user, car, marker);
        ISimable *made = FindSimable(mHubVehicles[user]);
        // Only the position is carried over; the facing is still the one taken from the marker.
        if (had && made) {
            UMath::Vector3 at = where;
            float ground = 0.0f;
            if (WCollisionMgr(0).GetWorldHeightAtPoint(at, ground, nullptr))
                at.y = ground;
            if (IRigidBody *body = made->GetRigidBody())
                body->SetPosition(at);
        }
        ECommitAudioAssets::Create();
    } else {
        SaveDamageForVehicle();
    }
    if (INIS *nis = INIS::mInstance) {
        // The list holds the addresses of the handle members, not copies of them, and has
        // kMaxUsers entries. The count passed is capped to match, so three users still give 2.
        HSIMABLE *cars[kMaxUsers] = {&mHubVehicles[0], &mHubVehicles[1]};
        const int users = Sim::GetNumUsers();
        nis->UpdateCarList(cars, users < kMaxUsers ? users : kMaxUsers);
    }
}

// Claims a vehicle while one of the race-day handles still leads to it. When this object is itself
// the asker it has no opinion, so it does not hold back its own request.
eVehicleCacheResult GTorquewayGame::OnQueryVehicleCache(const IVehicle *vehicle,
                                                        const IVehicleCache *asker) const {
    if (!vehicle || asker == this)
        return VCR_DONTCARE;
    for (HSIMABLE h : mHubVehicles)
        if (h != HSIMABLE{})
            if (const ISimable *car = FindSimable(h))
                if (car->QueryInterface<IVehicle>() == vehicle)
                    return VCR_WANT;
    return VCR_DONTCARE;
}

// The vehicle is already being removed, so only the bookkeeping is cleared, without a kill.
// NeedToRecreatePlayerCar then reports true for that user.
void GTorquewayGame::OnRemovedVehicleCache(IVehicle *vehicle) {
    for (int user = 0; user < kMaxUsers; ++user) {
        const ISimable *car = mHubVehicles[user] != HSIMABLE{} ? FindSimable(mHubVehicles[user]) : nullptr;
        if (car && car->QueryInterface<IVehicle>() == vehicle) {
            mHubVehicles[user] = HSIMABLE{};
            mHubVehicleFEHandles[user] = -1;
        }
    }
}

// Runs as a restart callback without an object, hence mObj below. The car is not entered in
// mHubVehicles, so GetHubVehicle does not return it and OnQueryVehicleCache does not claim it.
void GTorquewayGame::CreatePlayerCarForDDay() {
    const int car = DALInt(INT_CAREER_START_CAR);
    gTheDALManager.SetInt(DAL_CAREER_CAR, car);
    if (Sim::Internal::mSystem)
        Sim::Internal::mSystem->CollectGarbage();
    UserProfile *profile = UserProfile::Get(0);
    FECarRecord *record =
        profile ? profile->GetCarStable().GetCarRecordByHandle(static_cast<uint32_t>(car)) : nullptr;
    if (record) {
        auto ride = std::make_unique<RideInfo>();
        profile->GetCarStable().BuildRideForPlayer(static_cast<uint32_t>(car), 0, ride.get(), 3);
        // No marker is used: the car is made at the origin facing +z, with the snap-to-ground flag
        // set.
        const UMath::Vector3 position(0.0f, 0.0f, 0.0f), direction(0.0f, 0.0f, 1.0f);
        const Attrib::Gen::pvehicle attributes(record->VehicleKey);
        VehicleParams params(
            mObj, DRIVER_HUMAN, attributes, direction, position,
            VPF_SPOOL_RESOURCES | VPF_SNAP_TO_GROUND | VPF_COMPUTE_PERFORMANCE | VPF_CRITICAL, ride.get());
        ISimable *made = UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(
            UCrc32(stringhash32("PVehicle")), params);
        if (IPlayer *player = IPlayer::First(PLAYER_LOCAL); made && player)
            made->Attach(player);
    }
    // The sky and the event are prepared even if no car could be made.
    if (mObj && mObj->mCurrentHub)
        mObj->mCurrentHub->UpdateSunAndSky();
    if (GEvent *event = GEvent::Get())
        event->PrepareForDDay();
}
