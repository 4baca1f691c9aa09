/*
 * Runs the gameplay side of a session: it brings vaults from a pack file into a few reused slot
 * buffers, keeps the icons, characters, stock cars, milestones and speed traps, and starts
 * activities and races. Many methods extend a GManagerBase step of the same name, and where the
 * base call stands among their own steps matters. When vaults come or go during gameplay,
 * ConnectRuntimeInstances has to run again so that no connection leads to objects that are gone.
 * Icons share one array with the visible ones in front, and a stock car leaves its map when
 * someone takes it over.
 */
#include "Gameplay/GManager.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AttribSys/AttribSys.hpp"
#include "Gameplay/Core/GAttribAllocators.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GCharacterKeys.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Gameplay/GIcon.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Gameplay/GMapManager.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GMilestone.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GPresentationController.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Animation/NIS.hpp"
#include "Misc/GlobalLoads.hpp"
#include "Nokra/bPtr32.hpp"
#include "World/WorldScenery.hpp"
#include "generated/Events/EPlayRaceNIS.hpp"
#include "Generated/Messages/MNotifyMilestoneProgress.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IArticulatedVehicle.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/LZCompress.hpp"
#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bMath.hpp"
#include "Physics/PVehicle.hpp"
#include "QivXSound/QivXSound.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Sim/common/Sim.hpp"
#include "World/TimeOfDay.hpp"
#include "World/TrackInfo.hpp"
#include "World/TrackPath.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/TrackStreamer.hpp"
#include "World/WorldProps.hpp"

namespace {

bool CollectionExists(uint32_t key) {
    return key && Attrib::FindCollection(GameplayKeys::kGameplayClass, key);
}

bool BoolAttribute(const GRuntimeInstance *object, const char *name) {
    return object->GetFlag(Attrib::StringToKey(name));
}

// Answers with the vehicle of the first local player that has a simable. If that simable has no
// IVehicle the answer is null, and later players are not tried.
IVehicle *FirstLocalPlayerVehicle() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        if (ISimable *simable = player->GetSimable())
            return simable->QueryInterface<IVehicle>();
    return nullptr;
}

// Reads n bytes at the file's position; the count that arrived.
int ReadWhole(bFile *file, void *buffer, int n) {
    // The callback writes through a pointer to this stack object, so the wait below must finish
    // before the function returns. Starting at -1 keeps a result that was not delivered from
    // passing for a read of 0 bytes.
    struct Result {
        int mBytes = -1;
    } result;
    bReadAsyncWithResult(
        file, buffer, n, [](void *param, int bytes) { static_cast<Result *>(param)->mBytes = bytes; },
        &result);
    bWaitUntilAsyncDone(file);
    return result.mBytes;
}

} // namespace

void GManager::Init(const char *vaultPackName) {
    // A second call leaves the running manager and its helpers alone.
    if (mObj)
        return;
    GManagerBase::Init(new GManager(vaultPackName));
    GMapManager::Init();
    GOpponentManager::Init();
    GIMessageAdapter::Init();
    GPresentationController::Init();
    GMoviePlayer::Initialize();
}

GManager::GManager(const char *vaultPackName)
    : GManagerBase(vaultPackName), UCOM::Object(), IVehicleCache(this),
      mVaultPackFile(nullptr), mSlotSize{}, mStreamedSlots{}, mVaultInSlot{}, mTransientPoolNumber(-1),
      mTransientPoolMemory(nullptr), mFreeRoamStartMarker(0), mFreeRoamFromSafeHouseStartMarker(0),
      mStartFreeRoamFromSafeHouse(false), mOverrideFreeRoamStartMarker(0), mWarping(false),
      mWarpStartPursuit(false), mWarpTargetMarker(0), mStartFreeRoamPursuit(false),
      mQueuedPursuitMinHeat(0.0f), mRestartEventHash(0) {}

GManager::~GManager() {
    if (mInGameplay)
        EndGameplay();
    // Characters go before the stock cars: a car handed back through ReleaseStockCar while a
    // character unspawns is then still caught by ClearStockCars.
    UnspawnAllCharacters();
    ClearStockCars();
    ReleaseSpeedTraps();
    ReleaseMilestones();
    FreeAllIcons();
    GMapManager::Shutdown();
    GIMessageAdapter::Shutdown();
    GOpponentManager::Shutdown();
    delete GPresentationController::mObj;
    // While the manager's own hooks still run: the streamed vaults (they
    // live in the slot buffers), then the core and the vault records.
    ReleaseVaults();
    for (GVault *&v : mVaultInSlot)
        v = nullptr;
    if (mVaultPackFile)
        bClose(mVaultPackFile);
    mVaultPackFile = nullptr;
    ReleaseStreamingBuffers();
    // Comes last, because the pool is closed only if all its memory has come back, and the vaults
    // had to give theirs up first.
    AfterUnloadTransientVaults();
}

void GManager::InitializeInternalData() {
    for (GVault *&v : mVaultInSlot)
        v = nullptr;
    for (uint32_t &w : mHidingSpotFound)
        w = 0;
    mActiveCharacters.reserve(16);
    GManagerBase::InitializeInternalData();
}

void GManager::InitializeVaults() {
    // The base comes first: the gathering below reads gameplay collections, which have to be
    // loaded by then.
    GManagerBase::InitializeVaults();
    AllocateMilestones();
    AllocateSpeedTraps();
    RefreshZoneIcons();
    RefreshTrackMarkerIcons();
    if (mNumMilestones || mNumSpeedTraps)
        bPrintf("GManager: %u milestone(s), %u speed trap(s)\n", mNumMilestones, mNumSpeedTraps);
}

void GManager::PreDestroyGameplayObjects() {
    UnspawnAllCharacters();
    ClearStockCars();
    // The start-up race outlives the objects (it goes as the session's data
    // is cleared): its activity lets go of their handlers and triggers now.
    if (GRaceDatabase *db = GRaceDatabase::mObj)
        if (GRaceCustom *race = db->GetStartupRace())
            if (GActivity *activity = race->GetRaceActivity())
                activity->Suspend();
}

void GManager::PostClearSessionData() {
    // Pairs with the registration in PostStartActivities; without it, section changes between
    // sessions would still reach NotifyCollisionPackLoaded.
    TheTrackStreamer.RemoveSectionActivateCallback(&GManager::NotifyCollisionPackLoaded);
    // The race and its activity were made for this session; a restart makes
    // them again from mRestartEventHash.
    if (GRaceDatabase *db = GRaceDatabase::mObj)
        db->ClearStartupRace();
    mOverrideFreeRoamStartMarker = 0;
    ApplyTimeOfDayTickOver();
}

void GManager::ResetAllGameplayData() {
    GManagerBase::ResetAllGameplayData();
    // Has to come before ResetMilestones, which calls CreateMilestoneTrackingInfo: that one leaves
    // types already in the map untouched, so it must find the map reset.
    ResetMilestoneTrackingInfo();
    ResetMilestones();
    ResetSpeedTraps();
    for (uint32_t &w : mHidingSpotFound)
        w = 0;
    mPendingSMS.clear();
    mFreeRoamStartMarker = 0;
    mFreeRoamFromSafeHouseStartMarker = 0;
    mOverrideFreeRoamStartMarker = 0;
    mStartFreeRoamFromSafeHouse = false;
}

// Turns a remembered race hash into the session's start-up race, in career context. With a hash of
// 0, or one the database does not know, no race is set here, and BeginGameplay falls back to
// roaming if there is no other.
void GManager::PreBeginGameplay() {
    if (!mRestartEventHash)
        return;
    if (GRaceDatabase *db = GRaceDatabase::mObj)
        if (const GRaceParameters *race = db->GetRaceFromHash(mRestartEventHash)) {
            if (GRaceCustom *custom = db->AllocCustomRace(race)) {
                db->SetStartupRace(custom, GRace::kRaceContext_Career);
                db->FreeCustomRace(custom);
            }
        }
    // Cleared even if the race was not found, so a restart is tried once and does not repeat at
    // the next start.
    mRestartEventHash = 0;
}

void GManager::BeginGameplay() {
    EnterGameplay();
    if (GTorquewayGame::mObj)
        GTorquewayGame::mObj->BeginGameplay();
    GManagerBase::BeginGameplay();
    // The list is swapped out before the calls, so an entry runs once. A callback that calls
    // AddRestartCallback adds to the emptied member list, for the next start, instead of growing
    // the vector being walked.
    std::vector<RestartCallback> callbacks;
    callbacks.swap(mRestartCallbackList);
    for (RestartCallback f : callbacks)
        if (f)
            f();
    // GetRespawnMarker reads this flag to choose between the two start markers; left set, it would
    // send later respawns to the safe house one.
    mStartFreeRoamFromSafeHouse = false;
    // Without a race to begin with, gameplay is free roaming.
    if (GRaceStatus::fObj && !(GRaceDatabase::mObj && GRaceDatabase::mObj->GetStartupRace()))
        GRaceStatus::fObj->SetRoaming();
    if (g_pQivXSound)
        g_pQivXSound->StartNewGamePlay();
    // Tests for exactly 1, while StartActivities treats any non-zero SkipFE as a direct start.
    if (SkipFE == 1)
        ApplySkipFESwitches();
    bPrintf("GManager: gameplay begins with %u objects and %u icon(s)\n", GetNumInstances(), mNumIcons);
}

namespace {

constexpr uint32_t kHubEnableSelectionSet = Attrib::StringToKeyConst("EnableSelectionSet");
constexpr uint32_t kHubOnlySelectionSet = Attrib::StringToKeyConst("HubOnlySelectionSet");

// The scenery groups a race day lists under `key`, each shown.
void EnableHubSelectionSets(const GHub &hub, uint32_t key) {
    const Attrib::Attribute names = hub.GetGameplayObj().Get(key);
    for (uint32_t i = 0, n = names.GetLength(); i < n; ++i) {
        // Starts as null, and both the Get and the pointer are tested, so an entry without a name
        // is passed over and the loop goes on.
        bPtr32<const char> name{};
        if (names.Get<bPtr32<const char>>(i, name) && name.get())
            GPresentationController::EnableSelectionSet(name.get(), true);
    }
}

GHub *FindHubByID(const GTorquewayGame &game, const char *id) {
    for (int i = 0; i < game.GetHubCount(); ++i)
        if (GHub *hub = game.GetHubFromIndex(i); hub && std::strcmp(hub->GetHubID(), id) == 0)
            return hub;
    return nullptr;
}

// Matches the ID against the race day's events and looks a match up in the race database. If the
// database does not hold its key the search goes on, so a later event with the same ID can still
// answer. An empty id, no database or no match gives null.
GRaceParameters *FindHubRaceByID(const GHub &hub, const char *id) {
    GRaceDatabase *db = GRaceDatabase::mObj;
    if (!db || !id[0])
        return nullptr;
    for (uint32_t i = 0, n = hub.GetNumEvents(true); i < n; ++i)
        if (std::strcmp(hub.GetEventID(static_cast<int>(i)), id) == 0)
            if (GRaceParameters *race = db->GetRaceFromKey(hub.GetEventKey(static_cast<int>(i), true)))
                return race;
    return nullptr;
}

} // namespace

// A direct start can stand at a race day (and one of its races) and open
// with a cinematic, without the front end that would set them up.
void GManager::ApplySkipFESwitches() {
    DisableAllSceneryGroups(false);
    GTorquewayGame *game = GTorquewayGame::mObj;
    GHub *hub = game && SkipFEForceHubSelectionSet[0] ? FindHubByID(*game, SkipFEForceHubSelectionSet) : nullptr;
    if (SkipFEForceHubSelectionSet[0] && !hub)
        bPrintf("GManager: no race day \"%s\" for the direct start\n", SkipFEForceHubSelectionSet);
    if (hub) {
        game->SetCurrentTier(hub->GetTier());
        // Reset comes before the sky, the opponents and the scenery are set up, so that it cannot
        // undo them.
        hub->Reset();
        hub->UpdateSunAndSky();
        if (GOpponentManager::sOpponentManager)
            GOpponentManager::sOpponentManager->SetupHubOpponents(&hub->GetGameplayObj());
        EnableHubSelectionSets(*hub, kHubEnableSelectionSet);
        if (GRaceParameters *race = FindHubRaceByID(*hub, SkipFEForceRaceSelectionSet)) {
            // Blocks until the race's data is in, since its barrier and selection-set names are
            // read right after.
            race->BlockUntilLoaded();
            EnableHubSelectionSets(*hub, kHubEnableSelectionSet);
            char name[64];
            for (unsigned int i = 0, n = race->GetBarrierCount(); i < n; ++i) {
                race->GetBarrierName(i, name, sizeof(name));
                EnableBarrierSceneryGroup(name, race->GetBarrierIsFlipped(i));
            }
            for (unsigned int i = 0, n = race->GetEnabledSelectionSetCount(); i < n; ++i)
                if (const char *set = race->GetEnabledSelectionSetName(i))
                    GPresentationController::EnableSelectionSet(set, true);
            bPrintf("GManager: the direct start stands at race day %s, race %s\n", hub->GetHubID(),
                    SkipFEForceRaceSelectionSet);
        } else {
            // With no race named, or none found, the race day stands by itself and gets its
            // hub-only groups; barriers belong to the race branch.
            EnableHubSelectionSets(*hub, kHubOnlySelectionSet);
            bPrintf("GManager: the direct start stands at race day %s\n", hub->GetHubID());
        }
    }
    // Independent of the race day above: the cinematic needs both its name and its context, and
    // one without the other does nothing.
    if (SkipFEForceNIS[0] && SkipFEForceNISContext[0]) {
        EPlayRaceNIS::Create(EventSys::Hash32(0u), SkipFEForceNIS, SkipFEForceNISContext, 0, 0, "", "");
        bPrintf("GManager: the direct start plays %s (%s)\n", SkipFEForceNIS, SkipFEForceNISContext);
    }
}

// The race-day game ends first, while the manager's objects still exist, then the base ends, then
// waiting messages are dropped. ExitGameplay comes last, as the counterpart to EnterGameplay at
// the very start of BeginGameplay.
void GManager::EndGameplay() {
    if (GTorquewayGame::mObj)
        GTorquewayGame::mObj->EndGameplay();
    GManagerBase::EndGameplay();
    bPrintf("GManager: gameplay ended, %u objects left\n", GetNumInstances());
    mOverrideFreeRoamStartMarker = 0;
    GIMessageAdapter::Clear();
    ExitGameplay();
}

// UpdateTriggerAvailability sets the mAllow flags that UpdateIconVisibility reads; swapped, icons
// would follow a change of play mode one update late. Useless characters go before pending ones
// are tried, so a spawn in the same update can use what they gave up.
void GManager::Update(float dT) {
    GManagerBase::Update(dT);
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->Update(dT);
    UnspawnUselessCharacters();
    ServicePendingCharacters();
    UpdatePendingSMS();
    UpdateTriggerAvailability();
    UpdateIconVisibility();
    UpdateCarIcons(dT);
}

// Icons.

GIcon *GManager::AllocIcon(IconKeys::Type type, const bVector3 &position, float rotation, bool disposable) {
    // Callers have to expect null, both for a full array and for a failed allocation.
    if (mNumIcons >= kMaxIcons)
        return nullptr;
    GIcon *icon = new GIcon(type, position, rotation);
    if (!icon)
        return nullptr;
    // Appended behind the visible icons, so a new icon counts as not visible until the next
    // UpdateIconVisibility.
    mIcons[mNumIcons++] = icon;
    if (disposable)
        icon->MarkDisposable();
    return icon;
}

// Finds the icon by its address; null, or a pointer that is not in the array, changes nothing. A
// found icon is deleted, so the caller's pointer is dead afterwards.
void GManager::FreeIcon(GIcon *icon) {
    for (unsigned int i = 0; icon && i < mNumIcons; ++i)
        if (mIcons[i] == icon) {
            FreeIconAt(i);
            return;
        }
}

// Closes the gap without shifting the array, at the price of its order. With 5 icons of which 3
// are visible, freeing index 1 moves icon 2 into slot 1 and icon 4 into slot 2, leaving 4 icons
// with 2 visible. Freeing index 3 instead just moves icon 4 into slot 3.
void GManager::FreeIconAt(unsigned int i) {
    if (i >= mNumIcons)
        return;
    delete mIcons[i];
    const unsigned int last = mNumIcons - 1;
    if (i < mNumVisibleIcons) {
        // The visible icons stay in front.
        const unsigned int lastVisible = mNumVisibleIcons - 1;
        mIcons[i] = mIcons[lastVisible];
        mIcons[lastVisible] = mIcons[last];
        --mNumVisibleIcons;
    } else {
        mIcons[i] = mIcons[last];
    }
    mIcons[last] = nullptr;
    --mNumIcons;
}

void GManager::FreeDisposableIcons(IconKeys::Type type) {
    // Walks from the back because FreeIconAt fills slot i from higher slots, which this loop has
    // already checked; walking forwards would skip the icon moved in.
    for (unsigned int i = mNumIcons; i-- > 0;)
        if (mIcons[i]->GetType() == type && mIcons[i]->IsFlagSet(GIcon::kFlag_Disposable))
            FreeIconAt(i);
}

void GManager::FreeAllIcons() {
    while (mNumIcons)
        FreeIconAt(mNumIcons - 1);
    mNumVisibleIcons = 0;
}

// Relies on the visible icons being the first mNumVisibleIcons entries; the answer is as old as
// the last UpdateIconVisibility, apart from icons freed since.
bool GManager::GetIsIconVisible(const GIcon *icon) const {
    for (unsigned int i = 0; icon && i < mNumVisibleIcons; ++i)
        if (mIcons[i] == icon)
            return true;
    return false;
}

void GManager::UpdateTriggerAvailability() {
    const bool roaming =
        GRaceStatus::fObj && GRaceStatus::fObj->GetPlayMode() == GRaceStatus::kPlayMode_Roaming;
    mAllowEngageEvents = mAllowEngageSafehouse = mAllowMenuGates = roaming;
}

// Works in two steps: first one bool per icon type from play mode, race type and the shown flags,
// then for each icon its own flags combined with its type's bool. On the way it rebuilds the
// partition of mIcons that FreeIconAt and GetIsIconVisible count on.
void GManager::UpdateIconVisibility() {
    const GRaceStatus *status = GRaceStatus::fObj;
    const GRaceParameters *race = status ? status->GetRaceParameters() : nullptr;
    const bool racing = status && status->GetPlayMode() == GRaceStatus::kPlayMode_Racing;
    const int type = race ? static_cast<int>(race->GetRaceType()) : -1;
    mEventIconsShown = mSpeedTrapIconsShown = mAllowEngageEvents;
    mMenuGateIconsShown = mAllowMenuGates;
    mSpeedTrapRaceIconsShown =
        racing && type >= GRace::kRaceType_TopSpeed_Min && type < GRace::kRaceType_TopSpeed_Max;
    mTimeBonusIconsShown = racing && type == GRace::kRaceType_Checkpoint;
    // All false to start with, which the cinematic branch relies on: there, only icons with
    // kFlag_AlwaysVisible stay shown.
    bool visible[IconKeys::kType_Count] = {};
    if (TWEAK_ShowAllGameplayIcons) {
        for (bool &v : visible)
            v = true;
    } else if (INIS::mInstance) {
        // A cinematic shows none.
    } else {
        // Relies on the race icon types being consecutive in IconKeys; a type inserted between
        // these two would be shown along with the events.
        for (int k = IconKeys::kType_RaceSprint; k <= IconKeys::kType_RaceRival; ++k)
            visible[k] = mEventIconsShown;
        visible[IconKeys::kType_GateSafehouse] = mAllowEngageSafehouse;
        visible[IconKeys::kType_GateCarLot] = visible[IconKeys::kType_GateCustomShop] = mMenuGateIconsShown;
        visible[IconKeys::kType_HidingSpot] = mHidingSpotIconsShown;
        visible[IconKeys::kType_PursuitBreaker] = mPursuitBreakerIconsShown;
        visible[IconKeys::kType_SpeedTrap] = mSpeedTrapIconsShown;
        visible[IconKeys::kType_SpeedTrapInRace] = mSpeedTrapRaceIconsShown;
        visible[IconKeys::kType_TimeBonusCheckPoint] = mTimeBonusIconsShown;
    }
    mNumVisibleIcons = 0;
    for (unsigned int i = 0; i < mNumIcons; ++i) {
        GIcon *icon = mIcons[i];
        // A type beyond the table is treated as type 0, so the index stays inside visible.
        const unsigned int kind = icon->GetType() < IconKeys::kType_Count ? icon->GetType() : 0;
        const bool shown = icon->IsFlagSet(GIcon::kFlag_AlwaysVisible) ||
                           (icon->IsFlagSet(GIcon::kFlag_Show) && visible[kind]);
        if (shown) {
            if (!icon->IsFlagSet(GIcon::kFlag_Enabled))
                icon->Enable();
            // Swaps a shown icon to the end of the front part. mNumVisibleIcons is at most i, so
            // the icon that lands in slot i has been handled already. From hidden, shown, shown:
            // at i = 1 slots 1 and 0 swap, at i = 2 slots 2 and 1 swap, which gives shown, shown,
            // hidden.
            std::swap(mIcons[i], mIcons[mNumVisibleIcons]);
            ++mNumVisibleIcons;
        } else if (icon->IsFlagSet(GIcon::kFlag_Enabled)) {
            icon->Disable();
        }
    }
}

void GManager::UpdateCarIcons(float dT) {
    if (std::fabs(1.0f - mCarIconScale) <= dT) {
        mCarIconScale = 1.0f;
        return;
    }
    mCarIconScale += mCarIconPulseDirection * dT;
    if (mCarIconScale > 1.0f) {
        mCarIconScale = 1.0f;
        mCarIconPulseDirection = -1.0f;
    } else if (mCarIconScale < 0.0f) {
        // At the bottom the scale is held at 0 and the direction turns upwards: falling from 0.01
        // with a dT of 0.03 it would reach -0.02, and becomes 0.
        mCarIconScale = 0.0f;
        mCarIconPulseDirection = 1.0f;
    }
}

namespace {
// An icon belongs to its own section and to a combined one, so either number arriving or leaving
// affects it.
bool InSection(const GIcon *icon, int section) {
    return icon->mSectionID == section || icon->mCombSectionID == section;
}
} // namespace

namespace {
// In a top-speed race its speed-trap icons, in a checkpoint race its
// time-bonus icons, are not shown by spawning.
void DisableRaceOwnIcon(GIcon *icon, int raceType) {
    const bool topSpeed =
        raceType >= GRace::kRaceType_TopSpeed_Min && raceType < GRace::kRaceType_TopSpeed_Max;
    if (topSpeed && icon->GetType() == IconKeys::kType_SpeedTrapInRace &&
        icon->IsFlagSet(GIcon::kFlag_Enabled))
        icon->Disable();
    if (raceType == GRace::kRaceType_Checkpoint && icon->GetType() == IconKeys::kType_TimeBonusCheckPoint &&
        icon->IsFlagSet(GIcon::kFlag_Enabled))
        icon->Disable();
}

// The type as an int, with -1 for no race status or no race, so callers can compare it without a
// null test.
int RunningRaceType() {
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    return race ? static_cast<int>(race->GetRaceType()) : -1;
}

// A negative number means no section and answers false without asking the streamer; a section that
// is known but not yet activated is false too.
bool SectionActivated(int number) {
    const TrackStreamingSection *s = number >= 0 ? TheTrackStreamer.FindSection(number) : nullptr;
    return s && s->Status == TrackStreamingSection::ACTIVATED;
}
} // namespace

// Serves a section that has just arrived. An icon without a section gets one looked up first, so
// an icon added since the last SpawnAllLoadedSectionIcons is not missed.
void GManager::SpawnSectionIcons(int section) {
    const int type = RunningRaceType();
    for (unsigned int i = 0; i < mNumIcons; ++i) {
        GIcon *icon = mIcons[i];
        if (icon->mSectionID < 0)
            icon->FindSection();
        if (!InSection(icon, section))
            continue;
        DisableRaceOwnIcon(icon, type);
        icon->Spawn();
    }
}

// Catches up with sections that became active before the icons existed or before the callback was
// registered. It looks each icon's section up afresh and spawns those whose section is active. A
// running cinematic suppresses it, as it does the spawning in NotifyCollisionPackLoaded.
void GManager::SpawnAllLoadedSectionIcons() {
    if (INIS::mInstance)
        return;
    const int type = RunningRaceType();
    for (unsigned int i = 0; i < mNumIcons; ++i) {
        GIcon *icon = mIcons[i];
        icon->FindSection();
        if (icon->mSectionID < 0)
            continue;
        DisableRaceOwnIcon(icon, type);
        // The combined section counts only if the streamer does not know the icon's own one. An
        // own section that is known but not active keeps the icon from spawning here, even if the
        // combined one is active.
        const bool known = TheTrackStreamer.FindSection(icon->mSectionID) != nullptr;
        if (known ? SectionActivated(icon->mSectionID) : SectionActivated(icon->mCombSectionID))
            icon->Spawn();
    }
}

// Static, so that the streamer can hold it as a plain callback; hence the lookup of the manager.
// Leaving sections lose their icons even during a cinematic, while spawning is skipped then.
// Triggers are told in both cases.
void GManager::NotifyCollisionPackLoaded(int section, bool loaded) {
    GManager *manager = Get();
    if (!manager)
        return;
    if (!loaded)
        manager->UnspawnSectionIcons(section);
    else if (!INIS::mInstance)
        manager->SpawnSectionIcons(section);
    GTrigger::NotifyCollisionPackLoaded(section, loaded);
}

// IconKeys carries its own copy of the hidden-zone number; the build stops if it drifts from the
// track path's.
static_assert(IconKeys::kHiddenZoneType == TRACK_PATH_ZONE_HIDDEN);

void GManager::RefreshZoneIcons() {
    // Freeing the old disposable icons first makes a repeated call replace them instead of
    // doubling them. Hiding-spot icons not marked disposable stay.
    FreeDisposableIcons(IconKeys::kType_HidingSpot);
    static const uint32_t kTexture = bStringHash(IconKeys::kHidingSpotTexture);
    for (TrackPathZone *z = TheTrackPathManager.FindZone(nullptr, TRACK_PATH_ZONE_HIDDEN, nullptr); z;
         z = TheTrackPathManager.FindZone(nullptr, TRACK_PATH_ZONE_HIDDEN, z)) {
        GIcon *icon = AllocIcon(IconKeys::kType_HidingSpot,
                                bVector3(z->Position.x, z->Position.y, z->Elevation), 0.0f, true);
        if (!icon)
            continue;
        icon->Show();
        icon->ShowOnMap();
        icon->mColour = IconKeys::kHidingSpotColour;
        icon->mTexHash = kTexture;
    }
    // Outside gameplay the icons are just made; SpawnAllLoadedSectionIcons in PostStartActivities
    // reaches them later.
    if (mInGameplay)
        SpawnAllLoadedSectionIcons();
}

// Visitor for ForEachTrackPositionMarker. It answers true in each case, also for a marker of
// another name and when the icon array is full.
bool GManager::AddIconForTrackMarker(TrackPositionMarker *marker, unsigned int nameHash) {
    GManager *manager = Get();
    if (!manager || !marker || marker->NameHash != nameHash)
        return true;
    static const uint32_t kTexture = bStringHash(IconKeys::kPursuitBreakerTexture);
    const bVector3 &p = marker->Position;
    // The marker's angle is not in degrees, which the icon's constructor takes, so it is scaled
    // here.
    GIcon *icon =
        manager->AllocIcon(IconKeys::kType_PursuitBreaker, bVector3(p.x, p.y, p.z),
                           static_cast<float>(marker->Angle) * IconKeys::kMarkerAngleToDegrees, true);
    if (icon) {
        icon->Show();
        icon->ShowOnMap();
        icon->mColour = IconKeys::kPursuitBreakerColour;
        icon->mTexHash = kTexture;
    }
    return true;
}

void GManager::RefreshTrackMarkerIcons() {
    FreeDisposableIcons(IconKeys::kType_PursuitBreaker);
    ForEachTrackPositionMarker(&GManager::AddIconForTrackMarker, bStringHash(IconKeys::kIconMarkerName));
    if (mInGameplay)
        SpawnAllLoadedSectionIcons();
}

void GManager::RefreshWorldParticleEffects() {
    for (GObjectIterator<GTrigger> it; it.IsValid(); it.Advance())
        it.GetInstance()->RefreshParticleEffects();
    for (unsigned int i = 0; i < mNumIcons; ++i)
        mIcons[i]->RefreshEffects();
}

void NotifyGameZonesChanged() {
    if (GManager *manager = GManager::Get())
        manager->RefreshZoneIcons();
}

void NotifyTrackMarkersChanged() {
    if (GManager *manager = GManager::Get())
        manager->RefreshTrackMarkerIcons();
}

void GManager::UnspawnSectionIcons(int section) {
    for (unsigned int i = 0; i < mNumIcons; ++i)
        if (InSection(mIcons[i], section))
            mIcons[i]->Unspawn();
}

void GManager::UnspawnAllIcons() {
    for (unsigned int i = 0; i < mNumIcons; ++i)
        mIcons[i]->Unspawn();
}

// Section -1 stands for all sections. Show only sets a flag: the icons appear with a later
// UpdateIconVisibility, if mPursuitBreakerIconsShown allows them.
void GManager::RestorePursuitBreakerIcons(int section) {
    for (unsigned int i = 0; i < mNumIcons; ++i)
        if (mIcons[i]->GetType() == IconKeys::kType_PursuitBreaker &&
            (section == -1 || InSection(mIcons[i], section)))
            mIcons[i]->Show();
}

// Disables a trigger and hides its icon if it is an engage trigger and also names a target
// activity; both must hold, and other triggers keep their state.
void GManager::RefreshEngageTriggerIcons() {
    static const uint32_t kTargetActivity = Attrib::StringToKey("TargetActivity");
    for (GObjectIterator<GTrigger> it; it.IsValid(); it.Advance()) {
        GTrigger *t = it.GetInstance();
        if (!(t->mFlags & GTrigger::kFlag_Engage) || !t->GetAttributePointer(kTargetActivity, 0))
            continue;
        if (t->IsEnabled())
            t->Disable();
        if (t->mIcon)
            t->mIcon->Hide();
    }
}

// Characters.

void GManager::AttachCharacter(GCharacter *character) {
    // Keeps a character in the list once, since DetachCharacter erases a single entry and a double
    // would leave a stale pointer behind. New ones go to the back, which matters because
    // OnQueryVehicleCache treats the front entry differently.
    if (character &&
        std::find(mActiveCharacters.begin(), mActiveCharacters.end(), character) == mActiveCharacters.end())
        mActiveCharacters.push_back(character);
}

void GManager::DetachCharacter(GCharacter *character) {
    auto it = std::find(mActiveCharacters.begin(), mActiveCharacters.end(), character);
    if (it != mActiveCharacters.end())
        mActiveCharacters.erase(it);
}

// Takes the front anew on each turn instead of iterating, because unspawning can remove the
// character from the vector through DetachCharacter. The front entry is gone after a turn either
// way, and that is what ends the loop.
void GManager::UnspawnAllCharacters() {
    while (!mActiveCharacters.empty()) {
        GCharacter *first = mActiveCharacters.front();
        first->Unspawn();
        // A character that did not leave the list is taken off it.
        if (!mActiveCharacters.empty() && mActiveCharacters.front() == first)
            mActiveCharacters.erase(mActiveCharacters.begin());
    }
}

void GManager::ServicePendingCharacters() {
    // Works on a copy, since a spawn may attach or detach characters and so move the vector. The
    // loop ends with the first success, so at most one character spawns per update.
    const std::vector<GCharacter *> pending = mActiveCharacters;
    for (GCharacter *c : pending)
        if (c->SpawnPending() && c->AttemptSpawn())
            break;
}

void GManager::UnspawnUselessCharacters() {
    for (GCharacter *c : mActiveCharacters)
        if (c->IsNoLongerUseful()) {
            c->Unspawn();
            // The break is needed: unspawning may change mActiveCharacters, and the range loop's
            // iterators would no longer hold. Other useless characters wait for later updates.
            break;
        }
}

// Stock cars.

void GManager::ReserveStockCar(const char *name) {
    // An unset car type arrives here as null or an empty string and is ignored.
    if (!name || !*name)
        return;
    const uint32_t key = Attrib::StringHash32(name);
    // One car per name: a second request finds the key and makes nothing.
    if (mStockCars.count(key))
        return;
    const Attrib::Gen::pvehicle attributes(Attrib::StringToKey(name));
    const UMath::Vector3 zero(0.0f, 0.0f, 0.0f), ahead(0.0f, 0.0f, 1.0f);
    VehicleParams params(this, DRIVER_TRAFFIC, attributes, ahead, zero, 0);
    ISimable *car =
        UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(stringhash32("PVehicle")), params);
    IVehicle *vehicle = car ? car->QueryInterface<IVehicle>() : nullptr;
    if (!vehicle)
        return;
    // Parked cars are kept deactivated, since they are all made at the origin.
    vehicle->Deactivate();
    mStockCars[key] = car;
}

// An entry without an IVehicle cannot hold this back, and an empty pool counts as loaded.
bool GManager::StockCarsLoaded() const {
    for (const auto &s : mStockCars) {
        const IVehicle *v = s.second->QueryInterface<IVehicle>();
        if (v && v->IsLoading())
            return false;
    }
    return true;
}

// Hands the car over: its entry goes, so ClearStockCars no longer kills it, and the taker has to
// give it back through ReleaseStockCar or see to its end. Null means the pool has none by that
// name.
ISimable *GManager::GetStockCar(const char *name) {
    auto it = mStockCars.find(Attrib::StringHash32(name));
    if (it == mStockCars.end())
        return nullptr;
    ISimable *car = it->second;
    mStockCars.erase(it);
    return car;
}

// Serves drag races and play without a race; in a race of another mode the answer is null.
// Articulated vehicles are left out of the draw. As in GetStockCar, the chosen car leaves the
// pool.
ISimable *GManager::GetRandomEmergencyStockCar() {
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    if (race && GRaceParameters::GetRaceMode(race->GetRaceType()) != GRace::kRaceMode_Drag)
        return nullptr;
    // Gathers iterators rather than cars, so the pick can be erased without a second search. A
    // map's iterators hold until their own entry is erased, which happens once, at the end.
    std::vector<std::map<uint32_t, ISimable *>::iterator> usable;
    for (auto it = mStockCars.begin(); it != mStockCars.end(); ++it)
        if (!it->second->QueryInterface<IArticulatedVehicle>())
            usable.push_back(it);
    if (usable.empty())
        return nullptr;
    auto pick = usable[static_cast<size_t>(bRandom(static_cast<int>(usable.size())))];
    ISimable *car = pick->second;
    mStockCars.erase(pick);
    return car;
}

void GManager::ReleaseStockCar(ISimable *simable) {
    if (simable)
        mStockCars[simable->GetAttributes().GetCollection()] = simable;
}

void GManager::ClearStockCars() {
    // The map is emptied before the cars are killed. A kill that reports back through
    // OnRemovedVehicleCache then finds nothing to erase, instead of removing the entry this loop
    // stands on.
    std::map<uint32_t, ISimable *> cars;
    cars.swap(mStockCars);
    for (auto &s : cars)
        s.second->Kill();
}

// A size of 0 gives null without asking bMalloc; the other Allocate hooks for a given size below
// keep the same rule.
void *GManager::AllocateResidentVaultStorage(uint32_t size) {
    return size ? bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16)) : nullptr;
}

void GManager::NotifyVaultLoaded(GVault *vault) {
    if (GRaceDatabase::mObj)
        GRaceDatabase::mObj->NotifyVaultLoaded(vault);
}

void GManager::NotifyVaultUnloading(GVault *vault) {
    if (GRaceDatabase::mObj)
        GRaceDatabase::mObj->NotifyVaultUnloading(vault);
}

// Unpacks the pack's compressed copy into a new block and returns it with size set; the caller
// then owns the block. On failure the problem is reported here, null comes back and size stays 0.
// Name, file, header and length are checked before memory is taken for the output, so a bad copy
// is turned down early.
uint8_t *GManager::LoadVaultPackImage(const char *name, uint32_t &size) {
    size = 0;
    // Same size as mVaultPackFileName, so a name that fits there is not cut here.
    char compressed[sizeof(mVaultPackFileName)];
    bSafeStrCpy(compressed, name, sizeof(compressed));
    char *ext = nullptr;
    for (char *p = compressed; *p && !ext; ++p)
        if (bStrNICmp(p, ".BIN", 4) == 0)
            ext = p;
    if (!ext) {
        ReportFileProblem("GManager", name, "the pack's name has no \".BIN\" to find its compressed copy by");
        return nullptr;
    }
    // Four characters replace four, so whatever follows, the terminating zero included, stays in
    // place: TRACK.BIN becomes TRACK.LZC.
    std::memcpy(ext, ".LZC", 4);
    int packedSize = 0;
    void *packed = bGetFile(compressed, &packedSize, MEMORY_FLAG_TOP);
    if (!packed) {
        ReportFileProblem("GManager", name, "its compressed copy \"%s\" is %s", compressed,
                          bFileSize(compressed) < 0 ? "missing" : "unreadable");
        return nullptr;
    }
    // A file too short for a header gets an empty one, so LZReadHeader does not read past the
    // block. The chain below tests the length again first and takes the sizes only from a header
    // found valid.
    const LZHeader header = packedSize >= LZ_HEADER_SIZE ? LZReadHeader(packed) : LZHeader{};
    int blockSize = 0, unpacked = 0;
    const bool sound = packedSize >= LZ_HEADER_SIZE && LZValidHeader(&header) &&
                       LZClaimedSizes(header, blockSize, unpacked) && unpacked > 0;
    uint8_t *image = nullptr;
    if (!sound) {
        ReportFileProblem("GManager", name, "its compressed copy \"%s\" (%d bytes) has no sound block header",
                          compressed, packedSize);
    } else if (blockSize > packedSize) {
        // The header claims more bytes than arrived, for example 5000 where the file has 4096.
        ReportFileProblem("GManager", name,
                          "its compressed copy \"%s\" is damaged: cut short at %d of %d bytes", compressed,
                          packedSize, blockSize);
    } else if (!(image = static_cast<uint8_t *>(bMalloc(unpacked, sMeasuringPoolSource | MEMORY_FLAG_TOP |
                                                                      bMemoryAlignmentFlags(64))))) {
        ReportFileProblem("GManager", name, "no memory for the pack (%d bytes)", unpacked);
    } else if (LZDecompressBounded(packed, packedSize, image, unpacked) != unpacked) {
        ReportFileProblem("GManager", name, "its compressed copy \"%s\" is damaged", compressed);
        bFree(image);
        image = nullptr;
    } else if (const int plain = bFileSize(name); plain != unpacked) {
        // Streaming reads the plain copy by the offsets of this one.
        if (plain < 0)
            ReportFileProblem("GManager", name, "missing from the disc");
        else
            ReportFileProblem("GManager", name, "holds %d bytes but its compressed copy \"%s\" unpacks to %d",
                              plain, compressed, unpacked);
        bFree(image);
        image = nullptr;
    }
    // Reached on success and on each failure after the file was read, so the compressed block is
    // freed once on all these paths.
    bFree(packed);
    if (image)
        size = static_cast<uint32_t>(unpacked);
    return image;
}

// Answers -1 if the vault is in no slot. Null finds the first empty slot, since empty slots hold
// null.
int GManager::SlotOf(const GVault *vault) const {
    for (int s = 0; s < kNumSlots; ++s)
        if (mVaultInSlot[s] == vault)
            return s;
    return -1;
}

// Gives the vault its slot's buffer and makes it the occupant. The footprint is compared with what
// AllocateStreamingBuffers obtained, which is 0 if that failed. Null means the vault cannot load:
// it has no slot, the slot has no buffer, or the room is too small.
uint8_t *GManager::GetAvailableVaultBuffer(GVault *vault) {
    const int slot = vault ? vault->GetSlot() : -1;
    if (slot < 0)
        return nullptr;
    if (!mStreamedSlots[slot] || vault->GetFootprint() > mSlotSize[slot]) {
        ReportFileProblem("GManager", mVaultPackFileName,
                          "vault \"%s\" needs %u bytes but slot %d holds %u; it is not loaded",
                          vault->GetName(), vault->GetFootprint(), slot, mSlotSize[slot]);
        return nullptr;
    }
    // The old occupant is unloaded before the slot is given away, since the new data will
    // overwrite the memory it lives in. The new vault is recorded after that, so an unload that
    // clears the slot through ReleaseVaultBuffer cannot wipe the new entry.
    if (GVault *occupant = mVaultInSlot[slot])
        if (occupant->IsLoaded())
            occupant->Unload();
    mVaultInSlot[slot] = vault;
    return mStreamedSlots[slot];
}

void GManager::ReleaseVaultBuffer(GVault *vault) {
    const int slot = SlotOf(vault);
    if (slot >= 0)
        mVaultInSlot[slot] = nullptr;
    // The vault it replaced is gone: nothing may point at its objects.
    if (mInGameplay)
        ConnectRuntimeInstances();
}

// Reads the two parts of a vault into the caller's buffers, which must hold GetDataSize and
// GetLoadDataSize bytes. The pack is opened and closed within the call. After false the buffers
// may be partly filled and must not be used.
bool GManager::ReadVaultData(GVault *vault, uint8_t *dataBuffer, uint8_t *loadBuffer) {
    mVaultPackFile = bOpen(mVaultPackFileName, BOPEN_MODE_READONLY);
    if (!mVaultPackFile) {
        ReportFileProblem("GManager", mVaultPackFileName, "cannot be opened to read vault \"%s\"",
                          vault->GetName());
        return false;
    }
    const uint64_t fileSize = static_cast<uint64_t>(bFileSize(mVaultPackFile));
    const char *problem = nullptr;
    int got = 0;
    uint32_t want = 0;
    // Added in 64 bits, because a sum kept in 32 bits could wrap: 0xFFFFFFF0 + 0x20 would come out
    // as 0x10 and pass the test.
    if (uint64_t(vault->GetDataOffset()) + vault->GetDataSize() > fileSize ||
        uint64_t(vault->GetLoadDataOffset()) + vault->GetLoadDataSize() > fileSize) {
        problem = "lies past the end of the file";
    } else {
        bSeek(mVaultPackFile, static_cast<int>(vault->GetDataOffset()), 0);
        want = vault->GetDataSize();
        // A part of 0 bytes is not read at all and counts as complete, since got and want are then
        // both 0.
        got = want ? ReadWhole(mVaultPackFile, dataBuffer, static_cast<int>(want)) : 0;
        // The second part is read only if the first came in full. got and want are reused, so the
        // test below and the report speak of the part that was read last.
        if (got == static_cast<int>(want)) {
            bSeek(mVaultPackFile, static_cast<int>(vault->GetLoadDataOffset()), 0);
            want = vault->GetLoadDataSize();
            got = want ? ReadWhole(mVaultPackFile, loadBuffer, static_cast<int>(want)) : 0;
        }
        if (got != static_cast<int>(want))
            problem = "came up short";
    }
    bClose(mVaultPackFile);
    mVaultPackFile = nullptr;
    if (problem) {
        ReportFileProblem("GManager", mVaultPackFileName,
                          "vault \"%s\": the read %s (%d of %u bytes); not loaded", vault->GetName(), problem,
                          got, want);
        return false;
    }
    return true;
}

void *GManager::AllocateTemporaryClassStorage(uint32_t size) {
    return size ? bMalloc(static_cast<int>(size), MEMORY_FLAG_TOP) : nullptr;
}

void *GManager::AllocateInstanceMap(uint32_t size) {
    return size ? bMalloc(static_cast<int>(size), 0) : nullptr;
}

void *GManager::AllocateObjectStateBuffer(uint32_t size) {
    return size ? bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16)) : nullptr;
}

void *GManager::AllocateVaultBuffer(uint32_t size) {
    void *p = size ? bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16)) : nullptr;
    // Zeroed, unlike the blocks from the neighbouring hooks.
    if (p)
        std::memset(p, 0, size);
    return p;
}

void *GManager::AllocateBuffer(uint32_t size, const char *) {
    return size ? bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16)) : nullptr;
}

// Makes the measuring pool at the first call and keeps it for later ones; a call returns a new
// allocator object on that one pool. If no pool number or no memory is to be had it returns null
// and stores nothing, so the next call tries again.
LoggingAttribAllocator *GManager::GetVaultAllocator() {
    if (mTransientPoolNumber < 0) {
        const int pool = bGetFreeMemoryPoolNum();
        void *memory = pool < 0 ? nullptr
                                : bMalloc(static_cast<int>(sMeasuringPoolSize),
                                          sMeasuringPoolSource | MEMORY_FLAG_TOP | bMemoryAlignmentFlags(64));
        if (!memory)
            return nullptr;
        bInitMemoryPool(pool, memory, static_cast<int>(sMeasuringPoolSize), GameplayKeys::kMeasuringPoolName);
        bSetMemoryPoolDebugTracing(pool, false);
        mTransientPoolNumber = pool;
        mTransientPoolMemory = memory;
        // Taken while the pool is still unused: AfterUnloadTransientVaults compares with it to see
        // whether everything came back.
        mTransientPoolFreeAtStart = bCountFreeMemory(pool);
    }
    return new PreloadingAttribAllocator(mTransientPoolNumber);
}

void GManager::AfterUnloadTransientVaults() {
    if (mTransientPoolNumber < 0)
        return;
    if (bCountFreeMemory(mTransientPoolNumber) != mTransientPoolFreeAtStart) {
        // Something still lives in the pool: it stays rather than be freed under its user.
        ReportFileProblem("GManager", mVaultPackFileName,
                          "%d bytes of the measuring pool are still in use after its vaults went",
                          mTransientPoolFreeAtStart - bCountFreeMemory(mTransientPoolNumber));
        // Forgetting the pool leaves its memory in place and makes GetVaultAllocator set up a new
        // one next time.
        mTransientPoolNumber = -1;
        mTransientPoolMemory = nullptr;
        return;
    }
    bCloseMemoryPool(mTransientPoolNumber);
    bFree(mTransientPoolMemory);
    mTransientPoolNumber = -1;
    mTransientPoolMemory = nullptr;
}

// Sizes a slot for the largest transient vault assigned to it, since one vault at a time lives
// there: footprints of 300000 and 450000 bytes in slot 2 give one buffer of 450000. A slot without
// vaults gets none.
void GManager::AllocateStreamingBuffers() {
    for (int s = 0; s < kNumSlots; ++s) {
        uint32_t largest = 0;
        for (uint32_t i = 0; i < mVaultCount; ++i)
            if (mVaults[i].IsTransient() && mVaults[i].GetSlot() == s)
                largest = std::max(largest, mVaults[i].GetFootprint());
        mStreamedSlots[s] =
            largest ? static_cast<uint8_t *>(bMalloc(static_cast<int>(largest), bMemoryAlignmentFlags(16)))
                    : nullptr;
        // A failed allocation records size 0 here, so GetAvailableVaultBuffer turns vaults down
        // instead of handing out a null buffer.
        mSlotSize[s] = mStreamedSlots[s] ? largest : 0;
        if (largest && !mStreamedSlots[s])
            ReportFileProblem("GManager", mVaultPackFileName, "no memory for slot %d (%u bytes)", s, largest);
    }
    GManagerBase::AllocateStreamingBuffers();
}

void GManager::ReleaseStreamingBuffers() {
    for (int s = 0; s < kNumSlots; ++s) {
        if (mStreamedSlots[s])
            bFree(mStreamedSlots[s]);
        mStreamedSlots[s] = nullptr;
        mSlotSize[s] = 0;
    }
    GManagerBase::ReleaseStreamingBuffers();
}

void GManager::BeforeLoadVault(GVault *) {
    bServiceFileSystem();
}

void GManager::LoadSyncTransient(GVault **vaults, int count) {
    if (!vaults || count <= 0)
        return;
    // The whole group is locked before the first load and unlocked after the last. DropSlot leaves
    // a locked vault in place, so it cannot drop one of them while the others load.
    for (int i = 0; i < count; ++i)
        if (vaults[i])
            vaults[i]->LockVault();
    bool loaded = false;
    for (int i = 0; i < count; ++i)
        if (vaults[i] && !vaults[i]->IsLoaded())
            loaded |= LoadVaultSync(vaults[i], false);
    for (int i = 0; i < count; ++i)
        if (vaults[i])
            vaults[i]->UnlockVault();
    // One reconnection serves the whole group, and none is made if nothing new was loaded.
    if (loaded && mInGameplay)
        ConnectRuntimeInstances();
}

// Empties a slot without reconnecting, which is left to the caller. True means a vault really
// went; a number out of range, an empty slot, and an occupant that is locked or not loaded give
// false.
bool GManager::DropSlot(int slot) {
    if (slot < 0 || slot >= kNumSlots)
        return false;
    GVault *occupant = mVaultInSlot[slot];
    if (!occupant || !occupant->IsLoaded() || occupant->IsLocked())
        return false;
    occupant->Unload();
    mVaultInSlot[slot] = nullptr;
    return true;
}

bool GManager::UnloadSlot(int slot) {
    if (!DropSlot(slot))
        return false;
    // No connection may lead to the objects that went.
    if (mInGameplay)
        ConnectRuntimeInstances();
    return true;
}

// Drops the slots chosen by mask, except where the occupant is listed in keep, which is locked
// meanwhile. It uses DropSlot rather than UnloadSlot, so several dropped slots cost one
// reconnection at the end. keep may be null.
void GManager::UnloadTransientVaults(GVault **keep, int count, uint32_t mask) {
    for (int i = 0; keep && i < count; ++i)
        if (keep[i])
            keep[i]->LockVault();
    // Fixes both which slot a vault flag stands for and the order in which slots empty. A mask of
    // kFlag_Race | kFlag_RaceBin drops slot 2, then slot 0.
    static constexpr struct {
        uint32_t mFlag;
        int mSlot;
    } kOrder[] = {{GVault::kFlag_Region, 1},
                  {GVault::kFlag_Race, 2},
                  {GVault::kFlag_Track, 3},
                  {GVault::kFlag_RaceBin, 0}};
    for (const auto &o : kOrder)
        if (mask & o.mFlag)
            DropSlot(o.mSlot);
    for (int i = 0; keep && i < count; ++i)
        if (keep[i])
            keep[i]->UnlockVault();
    if (mInGameplay)
        ConnectRuntimeInstances();
}

void GManager::PreConnectRuntimeInstances() {
    // The start-up race runs as its custom race's own activity.
    if (GRaceCustom *race = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetStartupRace() : nullptr)
        if (GRaceStatus::fObj)
            race->CreateRaceActivity();
}

void GManager::StartActivities() {
    const GRaceCustom *startup = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetStartupRace() : nullptr;
    // A direct start leaves the world activities out unless DebugStartWorldActivities asks for
    // them.
    bool world = !SkipFE || DebugStartWorldActivities;
    if (startup) {
        // A race whose activity has no states has no scripts to run it: the
        // quick-race activity starts that race itself.
        if (GActivity *race = startup->GetRaceActivity())
            race->Run();
        const GRace::Context context = GRaceDatabase::mObj->GetStartupRaceContext();
        if (GRaceStatus::fObj)
            GRaceStatus::fObj->SetRaceContext(context);
        // A start-up race outside career context runs without the world activities. In career
        // context they run beside it, but StartWorldActivities is then told that this is not free
        // roam.
        world = world && context == GRace::kRaceContext_Career;
    }
    // Whether the start-up race's vault differs from its race bin's: known once races run their activities.
    const bool vaultsDiffer = false;
    if (world) {
        StartWorldActivities(startup == nullptr);
        if (vaultsDiffer && SkipFEEnableDebugActivity) {
            StartDebugActivities();
            return;
        }
        StartBinActivity();
    }
    if (SkipFEEnableDebugActivity)
        StartDebugActivities();
}

// Runs the activities flagged to start by themselves and those whose keys are on the restart list.
// FreeRoamOnly ones need freeRoam, and DebugActivity ones are left to StartDebugActivities. A key
// on the restart list overrides all of these conditions, and the list is used up afterwards.
void GManager::StartWorldActivities(bool freeRoam) {
    for (GObjectIterator<GActivity> it; it.IsValid(); it.Advance()) {
        GActivity *a = it.GetInstance();
        const bool restart = std::find(mRestartActivityKeys.begin(), mRestartActivityKeys.end(),
                                       a->GetCollectionKey()) != mRestartActivityKeys.end();
        const bool autoStart = a->GetFlag(GameplayKeys::kAutoStart) &&
                               !(BoolAttribute(a, "FreeRoamOnly") && !freeRoam) &&
                               !BoolAttribute(a, "DebugActivity");
        if (autoStart || restart)
            a->Run();
    }
    mRestartActivityKeys.clear();
}

void GManager::StartCustomRaceFromInGame(uint32_t eventHash) {
    const GRaceDatabase *db = GRaceDatabase::mObj;
    StartCustomRaceFromInGame(db ? db->GetCustomRaceFromHash(eventHash) : nullptr);
}

void GManager::StartCustomRaceFromInGame(GRaceCustom *race) {
    if (!race)
        return;
    // An activity is made only if the race has neither its own nor one from an earlier start; if
    // that yields none, the race does not start.
    if (!race->GetActivity() && !race->GetRaceActivity()) {
        race->CreateRaceActivity();
        if (!race->GetRaceActivity())
            return;
    }
    // The new activity has to be connected before it runs.
    ConnectRuntimeInstances();
    StartRaceActivityFromInGame(race);
}

void GManager::StartRaceActivityFromInGame(GRaceParameters *race) {
    if (!race)
        return;
    // Waits first, because the activity may be among the data still loading, and GetActivity could
    // answer null if asked too early.
    race->BlockUntilLoaded();
    GActivity *activity = race->GetActivity();
    // The race's own activity is preferred; a custom race falls back on the one made by
    // CreateRaceActivity. The cast gives null for other races, and then nothing starts.
    if (!activity)
        if (const auto *custom = dynamic_cast<const GRaceCustom *>(race))
            activity = custom->GetRaceActivity();
    if (!activity)
        return;
    activity->Reset();
    activity->Run();
}

void GManager::StartDebugActivities() {
    for (GObjectIterator<GActivity> it; it.IsValid(); it.Advance())
        if (BoolAttribute(it.GetInstance(), "DebugActivity"))
            it.GetInstance()->Run();
}

void GManager::PostStartActivities() {
    // Registered before the loaded sections are gone through: a section activated from here on is
    // reported, and one already active is caught by SpawnAllLoadedSectionIcons.
    TheTrackStreamer.AddSectionActivateCallback(&GManager::NotifyCollisionPackLoaded);
    // UpdateIconVisibility works out the other switches anew on its next run, but leaves the
    // pursuit-breaker and hiding-spot ones as they are set here.
    mPursuitBreakerIconsShown = mHidingSpotIconsShown = mEventIconsShown = mMenuGateIconsShown = false;
    mSpeedTrapIconsShown = mSpeedTrapRaceIconsShown = mTimeBonusIconsShown = false;
    RefreshEngageTriggerIcons();
    SpawnAllLoadedSectionIcons();
    const bool startup = GRaceDatabase::mObj && GRaceDatabase::mObj->GetStartupRace();
    if (!startup && GPresentationController::mObj)
        GPresentationController::mObj->UpdateSelectionSets(false);
}

// First half of a warp: points the streamer at the marker, sets the player's car there and records
// the target. NotifyWorldService does the second half once nothing is loading. Outside roaming,
// during another warp or for an unknown marker it answers false and has changed nothing.
bool GManager::WarpToMarker(uint32_t markerKey, bool startPursuit) {
    if (!GRaceStatus::fObj || GRaceStatus::fObj->GetPlayMode() != GRaceStatus::kPlayMode_Roaming || mWarping)
        return false;
    GMarker *marker = FindObject<GMarker>(markerKey);
    if (!marker)
        return false;
    TheTrackStreamer.EnableZoneSwitching();
    Sim::SetStream(marker->mPosition, false);
    if (IVehicle *vehicle = FirstLocalPlayerVehicle()) {
        vehicle->SetVehicleOnGround(marker->mPosition, marker->mDirection, true);
        // Deactivated until the second half, so that the car does not drive or fall while the
        // world around it is still loading.
        vehicle->Deactivate();
    }
    mWarpStartPursuit = startPursuit;
    mWarping = true;
    mWarpTargetMarker = markerKey;
    return true;
}

void GManager::NotifyWorldService() {
    // Waits until streaming is idle. A target of 0 means the car has already been put down.
    if (!mWarping || !mWarpTargetMarker || TheTrackStreamer.IsLoadingInProgress())
        return;
    if (GMarker *marker = FindObject<GMarker>(mWarpTargetMarker))
        if (IVehicle *vehicle = FirstLocalPlayerVehicle()) {
            // Placed a second time, since the ground at the marker may not have been loaded the
            // first time.
            vehicle->SetVehicleOnGround(marker->mPosition, marker->mDirection, true);
            vehicle->Activate();
        }
    mWarpTargetMarker = 0;
    if (mWarpStartPursuit)
        World_RestoreProps();
    else
        mWarping = false;
}

// A key lasts until the next StartWorldActivities, which clears the list. Adding it twice has no
// further effect.
void GManager::AddResartActivity(uint32_t key) {
    if (std::find(mRestartActivityKeys.begin(), mRestartActivityKeys.end(), key) ==
        mRestartActivityKeys.end())
        mRestartActivityKeys.push_back(key);
}

void GManager::RemoveRestartActivity(uint32_t key) {
    mRestartActivityKeys.erase(std::remove(mRestartActivityKeys.begin(), mRestartActivityKeys.end(), key),
                               mRestartActivityKeys.end());
}

void GManager::AddRestartCallback(RestartCallback callback) {
    if (callback)
        mRestartCallbackList.push_back(callback);
}

// Tries the override first, then the safe house or free-roam start, then a default name built from
// the loaded track's region. Stored keys are checked against the attribute database, so a stale
// one falls through to the next choice. The default is returned unchecked and is also stored as
// the free-roam start.
uint32_t GManager::GetRespawnMarker() {
    if (CollectionExists(mOverrideFreeRoamStartMarker))
        return mOverrideFreeRoamStartMarker;
    const uint32_t chosen =
        mStartFreeRoamFromSafeHouse ? mFreeRoamFromSafeHouseStartMarker : mFreeRoamStartMarker;
    if (CollectionExists(chosen))
        return chosen;
    const TrackInfo *track = TrackInfo::LoadedTrackInfo;
    char name[64];
    // Formatted with an empty region first, so a name exists even if no track is loaded.
    bSNPrintf(name, sizeof(name), GameplayKeys::kCareerStartFormat, "");
    if (track) {
        // One byte longer than RegionName and zeroed, so the copy ends with a zero even if the
        // field is filled to its last byte.
        char region[sizeof(track->RegionName) + 1] = {};
        std::memcpy(region, track->RegionName, sizeof(track->RegionName));
        bSNPrintf(name, sizeof(name), GameplayKeys::kCareerStartFormat, region);
    }
    mFreeRoamStartMarker = Attrib::StringToLowerCaseKey(name);
    return mFreeRoamStartMarker;
}

void GManager::GetRespawnLocation(UMath::Vector3 &position, UMath::Vector3 &direction) {
    const Attrib::Gen::gameplay marker(GetRespawnMarker());
    GRaceParameters::ExtractPosition(marker, position);
    GRaceParameters::ExtractDirection(marker, direction, 0.0f);
}

// Preloading characters' cars.

void GManager::PreloadStockCarsForActivity(const GActivity *activity) {
    // Cleared before the test, so a null activity serves to empty the pool.
    ClearStockCars();
    if (!activity)
        return;
    const GRaceParameters *race =
        GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromActivity(activity) : nullptr;
    // A drag race takes the cars of all its characters; otherwise only characters flagged for it
    // are preloaded.
    const bool all = race && GRaceParameters::GetRaceMode(race->GetRaceType()) == GRace::kRaceMode_Drag;
    RecursivePreloadCharacterCars(activity, all);
}

void GManager::RecursivePreloadCharacterCars(const GRuntimeInstance *instance, bool preloadAll) {
    // Children that come back round are followed only this deep.
    struct Walk {
        GManager *self;
        bool all;
        void Visit(const GRuntimeInstance *i, int depth) {
            // The starting instance has depth 0, so at most 33 levels are visited. Null covers
            // children whose key FindInstance cannot resolve.
            if (!i || depth > 32)
                return;
            if (i->GetType() == kGameplayObjType_Character &&
                (all || i->GetFlag(CharacterKeys::kForcePreload))) {
                const auto *car = static_cast<const bPtr32<const char> *>(
                    i->GetAttributePointer(CharacterKeys::kCarType, 0));
                // Characters that share a car type cost one car, since ReserveStockCar ignores a
                // name it already holds.
                self->ReserveStockCar(car ? car->get() : nullptr);
            }
            const Attrib::Attribute children = i->Get(GameplayKeys::kChildren);
            for (uint32_t c = 0, n = children.GetLength(); c < n; ++c)
                Visit(self->FindInstance(children.Get<GCollectionKey>(c).mCollectionKey), depth + 1);
        }
    } walk{this, preloadAll};
    walk.Visit(instance, 0);
}

// The vehicle cache.

eVehicleCacheResult GManager::OnQueryVehicleCache(const IVehicle *vehicle,
                                                  const IVehicleCache *requester) const {
    // Pooled cars are looked at first, then the cars of active characters; a vehicle that is
    // neither gets VCR_DONTCARE.
    for (auto it = mStockCars.begin(); it != mStockCars.end(); ++it) {
        if (it->second->QueryInterface<IVehicle>() != vehicle)
            continue;
        // Only the cinematic may take a pooled car.
        const IVehicleCache *cinematic =
            INIS::mInstance ? INIS::mInstance->QueryInterface<IVehicleCache>() : nullptr;
        // With a requester, the car is given up only to the running cinematic. Without one, it is
        // given up if no cinematic runs. So a plain query during a cinematic gets VCR_WANT, and so
        // does a query from another cache at any time.
        const bool give = requester ? (cinematic && requester == cinematic) : !INIS::mInstance;
        if (!give)
            return VCR_WANT;
        // The entry goes before the answer, so ClearStockCars cannot kill a car that has been
        // given up.
        mStockCars.erase(it);
        return VCR_DONTCARE;
    }
    const GCharacter *driver = nullptr;
    for (const GCharacter *c : mActiveCharacters)
        if (c->GetSpawnedVehicle() == vehicle) {
            driver = c;
            break;
        }
    if (!driver)
        return VCR_DONTCARE;
    // A car taken from the stock pool, or one with no time off screen, is kept.
    if (driver->IsFlagSet(GCharacter::kCharFlag_UsingStockCar) || vehicle->GetOffscreenTime() == 0.0f)
        return VCR_WANT;
    // Of the rest, only the car of the first active character is released; the others are kept
    // until their driver moves to the front of the list.
    return driver == mActiveCharacters.front() ? VCR_DONTCARE : VCR_WANT;
}

void GManager::OnRemovedVehicleCache(IVehicle *vehicle) {
    // The vehicle is already being removed, so its entry is dropped without a Kill.
    for (auto it = mStockCars.begin(); it != mStockCars.end(); ++it)
        if (it->second->QueryInterface<IVehicle>() == vehicle) {
            mStockCars.erase(it);
            return;
        }
}

// Milestones and speed traps.

namespace {

const Attrib::Collection *GameplayCollection(uint32_t key) {
    return Attrib::FindCollection(GameplayKeys::kGameplayClass, key);
}

// Insertion keeps the order safe whatever the comparison answers.
void SortMilestones(GMilestone *m, unsigned int n) {
    // Moves a record back while it compares below its neighbour: 3, 1, 2 becomes 1, 3, 2 and then
    // 1, 2, 3. Records that compare equal keep their order.
    for (unsigned int i = 1; i < n; ++i)
        for (unsigned int j = i; j > 0 && GMilestone::SortCompare(m[j], m[j - 1]) < 0; --j)
            std::swap(m[j], m[j - 1]);
}

} // namespace

namespace {

// Takes references so that it can null the caller's pointer and count. A second release then does
// no harm, as delete[] of null does nothing.
template <class T> void ReleaseRecords(T *&records, unsigned int &n, std::vector<uint32_t> &keys) {
    delete[] records;
    records = nullptr;
    n = 0;
    keys.clear();
}

// From the keys in gathering order.
template <class T> void InitRecords(T *records, unsigned int n, const std::vector<uint32_t> &keys) {
    for (unsigned int i = 0; i < n && i < keys.size(); ++i)
        records[i].Init(keys[i]);
}

} // namespace

// Rebuilds everything from the loaded vaults: old records go, keys are gathered under the root,
// tracking types are made from them, and one record per key is set up and sorted. Without keys the
// pointer stays null and the count 0, so loops over the records do nothing.
void GManager::AllocateMilestones() {
    ReleaseMilestones();
    GatherInstanceKeys(GameplayCollection(IconKeys::kMilestoneRoot), mMilestoneKeys,
                       IconKeys::kMilestoneTemplate);
    if (mMilestoneKeys.empty())
        return;
    CreateMilestoneTrackingInfo();
    mMilestones = new GMilestone[mMilestoneKeys.size()];
    mNumMilestones = static_cast<unsigned int>(mMilestoneKeys.size());
    InitRecords(mMilestones, mNumMilestones, mMilestoneKeys);
    // From here on a record's place need not match its key's place in mMilestoneKeys.
    SortMilestones(mMilestones, mNumMilestones);
}

void GManager::ReleaseMilestones() {
    ReleaseRecords(mMilestones, mNumMilestones, mMilestoneKeys);
}

void GManager::ResetMilestones() {
    CreateMilestoneTrackingInfo();
    InitRecords(mMilestones, mNumMilestones, mMilestoneKeys);
}

namespace {

// Answers how many records were written; a null out gets none and answers 0. The caller must have
// room for n.
template <class T> int SaveRecords(T *out, const T *records, unsigned int n) {
    for (unsigned int i = 0; out && i < n; ++i)
        out[i] = records[i];
    return out ? static_cast<int>(n) : 0;
}

// Each saved record over the one of the same key; the others are skipped.
template <class T> void LoadRecords(const T *saved, int count, T *records, unsigned int n, uint32_t T::*key) {
    // Matches through the key member the caller names, so a save still loads after records were
    // added, removed or reordered. A match replaces the whole record, not single fields.
    for (int r = 0; saved && r < count; ++r)
        for (unsigned int i = 0; i < n; ++i)
            if (records[i].*key == saved[r].*key) {
                records[i] = saved[r];
                break;
            }
}

} // namespace

int GManager::SaveMilestones(GMilestone *out) const {
    return SaveRecords(out, mMilestones, mNumMilestones);
}

void GManager::LoadMilestones(const GMilestone *records, int count) {
    LoadRecords(records, count, mMilestones, mNumMilestones, &GMilestone::mChallengeKey);
}

void GManager::AllocateSpeedTraps() {
    ReleaseSpeedTraps();
    GatherInstanceKeys(GameplayCollection(IconKeys::kSpeedTrapRoot), mSpeedTrapKeys,
                       IconKeys::kSpeedTrapTemplate);
    if (mSpeedTrapKeys.empty())
        return;
    mSpeedTraps = new GSpeedTrap[mSpeedTrapKeys.size()];
    mNumSpeedTraps = static_cast<unsigned int>(mSpeedTrapKeys.size());
    ResetSpeedTraps();
}

void GManager::ReleaseSpeedTraps() {
    ReleaseRecords(mSpeedTraps, mNumSpeedTraps, mSpeedTrapKeys);
}

void GManager::ResetSpeedTraps() {
    InitRecords(mSpeedTraps, mNumSpeedTraps, mSpeedTrapKeys);
}

int GManager::SaveSpeedTraps(GSpeedTrap *out) const {
    return SaveRecords(out, mSpeedTraps, mNumSpeedTraps);
}

void GManager::LoadSpeedTraps(const GSpeedTrap *records, int count) {
    LoadRecords(records, count, mSpeedTraps, mNumSpeedTraps, &GSpeedTrap::mSpeedTrapKey);
}

// Tracking values.

void GManager::CreateMilestoneTrackingInfo() {
    for (uint32_t key : mMilestoneKeys) {
        const Attrib::Gen::gameplay c(key);
        const auto *name =
            static_cast<const bPtr32<const char> *>(c.GetAttributePointer(IconKeys::kMilestoneType, 0));
        const char *text = name ? name->get() : nullptr;
        if (!text || !*text)
            continue;
        const uint32_t type = Attrib::StringToKey(text);
        // Several milestones can share a type; the first makes the entry and the rest leave it
        // alone, values included.
        if (mMilestoneTypeInfo.count(type))
            continue;
        // A goal is a value to reach: more is better.
        MilestoneTypeInfo info;
        info.mTypeKey = type;
        info.mFlags = MilestoneTypeInfo::kFlag_BiggerIsBetter;
        mMilestoneTypeInfo[type] = info;
    }
}

// Stores the latest value of a type and, if it beats the best, a new best with a message. Where
// bigger is better, 120 and then 100 leave a last value of 100 and a best of 120. Types without an
// entry in the map are ignored.
void GManager::TrackValue(const char *typeName, float value) {
    if (!typeName)
        return;
    auto it = mMilestoneTypeInfo.find(Attrib::StringToKey(typeName));
    if (it == mMilestoneTypeInfo.end())
        return;
    MilestoneTypeInfo &info = it->second;
    info.mLastKnownValue = value;
    const bool bigger = (info.mFlags & MilestoneTypeInfo::kFlag_BiggerIsBetter) != 0;
    // -1 marks a best that is not set yet, so the first value counts whichever direction is
    // better.
    if (info.mBestValue == -1.0f || (bigger ? value > info.mBestValue : value < info.mBestValue)) {
        info.mBestValue = value;
        MNotifyMilestoneProgress(typeName, value).Post(EventSys::Hash32("Gameplay"));
    }
}

void GManager::IncValue(const char *typeName) {
    if (!typeName)
        return;
    auto it = mMilestoneTypeInfo.find(Attrib::StringToKey(typeName));
    if (it == mMilestoneTypeInfo.end())
        return;
    const float last = it->second.mLastKnownValue;
    // Counts on from the last value, not the best: 4 gives 5, and -1, for none yet, gives 1.
    TrackValue(typeName, last == -1.0f ? 1.0f : last + 1.0f);
}

bool GManager::GetIsBiggerValueBetter(uint32_t typeKey) const {
    const MilestoneTypeInfo *info = GetMilestoneTypeInfo(typeKey);
    return info && (info->mFlags & MilestoneTypeInfo::kFlag_BiggerIsBetter);
}

// A null out answers 0 rather than the room needed; otherwise the caller must provide a place for
// each type in the map.
int GManager::SaveMilestoneInfo(MilestoneTypeInfo *out) const {
    int n = 0;
    for (const auto &m : mMilestoneTypeInfo)
        if (out)
            out[n++] = m.second;
    return n;
}

void GManager::LoadMilestoneInfo(const MilestoneTypeInfo *records, int count) {
    // The records come from the loaded milestones again; saved values fill only those.
    ResetMilestoneTrackingInfo();
    CreateMilestoneTrackingInfo();
    for (int r = 0; records && r < count; ++r) {
        // Saved values of types without a loaded milestone are dropped. mFlags is not taken from
        // the save and stays as CreateMilestoneTrackingInfo set it.
        auto it = mMilestoneTypeInfo.find(records[r].mTypeKey);
        if (it == mMilestoneTypeInfo.end())
            continue;
        it->second.mLastKnownValue = records[r].mLastKnownValue;
        it->second.mBestValue = records[r].mBestValue;
    }
}

// Text messages.

void GManager::AddSMS(int number) {
    for (int id : IconKeys::kDispatchedSMS)
        if (id == number) {
            DispatchSMSMessage(number);
            return;
        }
}

void GManager::UpdatePendingSMS() {
    // The pending career activity gets its turn only while no message waits; a waiting message
    // stays queued until CanPlaySMS allows it.
    if (mPendingSMS.empty()) {
        UpdatePendingCareerActivity();
        return;
    }
    if (CanPlaySMS())
        DispatchSMSMessage(PushSMSToInbox());
}

int GManager::PushSMSToInbox() {
    // -1 stands for an empty queue; UpdatePendingSMS tests for that beforehand, so it does not
    // dispatch -1.
    const int first = mPendingSMS.empty() ? -1 : mPendingSMS.front();
    mPendingSMS.clear();
    return first;
}

// Stops at room: 5 pending messages with room for 3 write the first 3 and answer 3. A null out
// answers 0.
int GManager::SaveSMSInfo(int *out, int room) const {
    int n = 0;
    for (int id : mPendingSMS) {
        if (!out || n >= room)
            break;
        out[n++] = id;
    }
    return n;
}

void GManager::LoadSMSInfo(const int *ids, int count) {
    // Replaces the queue instead of adding to it, so loading twice does not double the messages;
    // null ids leave it empty.
    mPendingSMS.clear();
    for (int i = 0; ids && i < count; ++i)
        mPendingSMS.push_back(ids[i]);
}
