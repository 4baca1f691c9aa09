/*
 * Runs the outer flow of a hub: it puts up a streamed picture backdrop, saves on arrival, runs the
 * hub's own flow as a child and turns that child's exit code into a save, a restart or a way out.
 * Start pushes the backdrop; once that screen is built, the pictures are requested and the arrival
 * step pushes the first child. From there HandleChildFlowDone moves the flow on, using mCurState
 * to tell which child ended. Picture hashes pass from the pending set to the second displayed set
 * while fading in, then to the first, and whichever array holds them owes the unload.
 */
#include "Frontend/StateManagers/Hub/FEHubRootStateManager.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEManagerTables.hpp"
#include "Frontend/MenuScreens/Ingame/FeChyron.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"
#include "generated/Events/EQuitToFE.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/MenuScreens/HubMap/FEHubBackdrop.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/TrackStreamer.hpp"

namespace {

constexpr const char *kMusicPort = "FrontendScreen";
// The music cue of arriving in a race day.
constexpr unsigned kHubArrivalPathControl = 8;

// A failed lookup reads as 0, so callers cannot tell it from a stored 0; flags then count as off
// and reward counts as none.
int Value(int id, int i1 = -1) {
    int v = 0;
    return gTheDALManager.GetInt(id, v, i1) ? v : 0;
}

} // namespace

FEHubRootStateManager *FEHubRootStateManager::CreateHubRootStateManager(FEStateManager *parent) {
    return new FESDHubRootStateManager(parent);
}

FEHubRootStateManager::FEHubRootStateManager(FEStateManager *parent) : FEStateManager(parent) {
    ReadHubKind();
}

// Zone switching stays off for the life of this object; the destructor turns it back on. The
// static pointer is how the load callback, which gets no object, finds the flow.
FESDHubRootStateManager::FESDHubRootStateManager(FEStateManager *parent) : FEHubRootStateManager(parent) {
    TheTrackStreamer.DisableZoneSwitching("FEHubBackdrop");
    spInstance = this;
}

// A non-zero first hash marks a set as held. A set still loading is in neither array: its callback
// finds spInstance cleared and unloads the set itself.
FESDHubRootStateManager::~FESDHubRootStateManager() {
    for (unsigned int *set : {mDisplayedTextureHash1, mDisplayedTextureHash2})
        if (set[0] != 0) {
            eUnloadStreamingTexture(set, kTextures);
            for (int i = 0; i < kTextures; ++i)
                set[i] = 0;
        }
    TheTrackStreamer.EnableZoneSwitching();
    TheTrackStreamer.RefreshLoading();
    if (spInstance == this)
        spInstance = nullptr;
}

void FESDHubRootStateManager::Start() {
    // Without the backdrop's package nobody would report it built: the hub
    // goes on without it.
    if (!FEPackageManager::mInstance ||
        !FEPackageManager::mInstance->GetPackageData(FEHubBackdrop::kPackage)) {
        bReleasePrintf("FEHubBackdrop: no backdrop package; the hub starts without it\n");
        // The backdrop is not pushed on this path, so its construction cannot take the loading
        // screen down.
        ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
        FEHubRootStateManager::Start();
        return;
    }
    Push(FEHubBackdrop::kPackage, STATE_BACKDROP);
}

void FESDHubRootStateManager::HandleScreenConstructed() {
    // Screens built in later states must not run the arrival steps again.
    if (mCurState != STATE_BACKDROP)
        return;
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
    SetHubId();
    StartAutoSaveOnHubEnter();
}

void FESDHubRootStateManager::SetHubId() {
    mOrgId = Value(DALHub::INT_ORG_ID);
    const uint32_t hub = static_cast<uint32_t>(Value(INT_CURRENT_HUB_FROM_ATTRIB));
    // The showdowns that are not a king's, and two hubs of their own, show
    // the showdown organisation's pictures.
    if ((Value(DALHub::INT_IS_SHOWDOWN) != 0 && Value(DALHub::INT_IS_KING_HUB) == 0) || hub == 0xd8243c7cu ||
        hub == 0xb417e552u)
        mOrgId = 7;
    LoadTexture();
}

// Names count rows and columns from 1, while the array is flat from 0. Organisation 7, set 1, row
// 2, column 3 gives "HUB_7_1_2_3" at index (2 - 1) * 4 + (3 - 1) = 6. The 2 by 4 layout must match
// what RefreshTexture is told.
void FESDHubRootStateManager::SetHashes(int orgId, int set, unsigned int (&out)[kTextures]) {
    for (int row = 1; row <= 2; ++row)
        for (int column = 1; column <= 4; ++column) {
            char name[48];
            bSNPrintf(name, sizeof(name), "HUB_%d_%d_%d_%d", orgId, set, row, column);
            out[(row - 1) * 4 + (column - 1)] = FEHashUpper(name);
        }
}

void FESDHubRootStateManager::LoadTexture() {
    // The index counts from 0 and the set names from 1. The hashes go into a static array because
    // the load may outlive this object.
    SetHashes(mOrgId, mCurTextureIndex + 1, sPendingTextureHash);
    TheTrackStreamer.MakeSpaceInPool(kPoolBytes, true, FORCE_DEFRAG_TOP);
    eLoadStreamingTexture(sPendingTextureHash, kTextures, TextureLoadCallback, nullptr, 7, -1);
}

void FESDHubRootStateManager::TextureLoadCallback(void *) {
    if (spInstance && FEHubBackdrop::spInstance) {
        // The wait for the next set starts when this one has loaded, not when it was requested.
        spInstance->mTimer = RealTimer;
        for (int i = 0; i < kTextures; ++i)
            spInstance->mDisplayedTextureHash2[i] = sPendingTextureHash[i];
        FEHubBackdrop::spInstance->RefreshTexture(sPendingTextureHash, 2, 4);
    } else {
        // Nobody shows the set any more.
        eUnloadStreamingTexture(sPendingTextureHash, kTextures);
    }
    // By now the hashes are either copied to the displayed set or unloaded, so the pending array
    // no longer owns them.
    for (unsigned int &h : sPendingTextureHash)
        h = 0;
}

void FESDHubRootStateManager::OnEvent(int event) {
    if (static_cast<unsigned>(event) != FEHubBackdrop::kFadeComplete) {
        FEStateManager::OnEvent(event);
        return;
    }
    // The old set is unloaded before its hashes are overwritten, as this array is the record of
    // them. On the first fade it is empty and there is nothing to unload.
    if (mDisplayedTextureHash1[0] != 0)
        eUnloadStreamingTexture(mDisplayedTextureHash1, kTextures);
    for (int i = 0; i < kTextures; ++i) {
        mDisplayedTextureHash1[i] = mDisplayedTextureHash2[i];
        mDisplayedTextureHash2[i] = 0;
    }
    // Moves on only after a completed fade; after the last set the index returns to 0.
    mCurTextureIndex = (mCurTextureIndex + 1) % kSets;
}

void FESDHubRootStateManager::OnScreenTick() {
    if (mCurState == STATE_HUBSTATEMANAGER && mTimer.GetPackedTime() != Timer::kUnset) {
        // Subtracting as unsigned keeps the difference right when the counter wraps: from
        // 0xFFFFFF00 to 0x100 is 512 ticks, which scales to 0.128. 4000 ticks scale to 1.0.
        const int32_t ticks = static_cast<int32_t>(static_cast<uint32_t>(RealTimer.GetPackedTime()) -
                                                   static_cast<uint32_t>(mTimer.GetPackedTime()));
        if (static_cast<float>(ticks) * 0.00025f >= kNextSetAfter) {
            LoadTexture();
            // Unset means no wait is running, so later ticks do not request the set again; the
            // load callback sets the timer anew.
            mTimer = Timer(Timer::kUnset);
        }
    }
    FEHubRootStateManager::OnScreenTick();
}

// Returns nothing: it stores the damage from the player's race car under that player's index, and
// leaves the stored value alone when there is no opponent manager, game or opponent.
void FEHubRootStateManager::GetGOpponentDamage(int player) {
    GOpponentManager *opponents = GOpponentManager::sOpponentManager;
    if (!opponents || !GTorquewayGame::mObj)
        return;
    if (GIOpponent *opponent = opponents->GetPlayerOpponentByIndex(player))
        gTheDALManager.SetFloat(DAL_CAREER_FLOAT_DAMAGE_CURRENTCAR,
                                GTorquewayGame::mObj->TransitionToHubFromRace(opponent), player);
}

// The state passed in records why the save runs; HandleChildFlowDone picks the next step from it.
void FEHubRootStateManager::Autosave(int state) {
    PushChildManager(FEMemcardStateManager::CreateInstance(this, kMemcardEntryAutosave), state);
}

void FEHubRootStateManager::StartAutoSaveOnHubEnter() {
    MControlRouteweaver(true, 0, kHubArrivalPathControl, 0).Post(EventSys::Hash32(kMusicPort));
    if (!mEnteredFromCarSelect)
        for (int p = 0; p < mNumPlayers; ++p)
            GetGOpponentDamage(p);
    const int win = Value(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, FEMarkerManager::BASKET_WIN);
    const int dom = Value(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, FEMarkerManager::BASKET_DOMINATE);
    // In a career hub, one waiting reward of either kind is enough to skip this save. Other hubs
    // save first whatever the counts.
    if (!mIsCareerHub || (win <= 0 && dom <= 0)) {
        GCareer::SetActiveHubKeyOnSave(mIsCareerHub);
        Autosave(STATE_MEMCARD_AUTOSAVE_ON_HUB_ENTRY);
        return;
    }
    // The rewards are chosen first; the save waits for the way out.
    PushChildManager(FEHubStateManager::CreateHubStateManager(this, ENTRY_NONE), STATE_HUBSTATEMANAGER);
}

// The exit code matters only when the hub flow ends. After a save the flow goes on whatever code
// the save returned.
void FEHubRootStateManager::HandleChildFlowDone(int exitPoint) {
    switch (mCurState) {
    case STATE_MEMCARD_AUTOSAVE_ON_HUB_ENTRY:
        GCareer::SetActiveHubKeyOnSave(true);
        PushChildManager(FEHubStateManager::CreateHubStateManager(this, ENTRY_NONE), STATE_HUBSTATEMANAGER);
        return;
    case STATE_MEMCARD_AUTOSAVE_ON_HUB_EXIT_TO_MAIN_MENU: {
        DALCareerCommands::CareerHubQuitToFEAchievments achievements;
        gTheDALManager.HandleCommand(&achievements, -1);
        EQuitToFE::Create(FEENTRY_MAIN_MENU, 0);
        return;
    }
    case STATE_MEMCARD_AUTOSAVE_ON_HUB_EXIT_TO_FE:
    case STATE_MEMCARD_AUTOSAVE_ON_HUB_EXIT_AFTER_REWARDS:
        GCareer::SetActiveHubKeyOnSave(true);
        QuitFromHub();
        return;
    case STATE_HUBSTATEMANAGER:
        break;
    default:
        return;
    }
    switch (exitPoint) {
    case EXIT_TO_FE:
        if (mIsCareerHub) {
            // Leaving for the front end drops the saved hub key and saves with the flag off. The
            // main menu exit below keeps the key and saves with the flag on.
            GCareer::ClearSavedActiveHubKey();
            GCareer::SetActiveHubKeyOnSave(false);
            Autosave(STATE_MEMCARD_AUTOSAVE_ON_HUB_EXIT_TO_FE);
        } else {
            QuitFromHub();
        }
        break;
    case EXIT_TO_MAIN_MENU:
        GCareer::SetActiveHubKeyOnSave(true);
        Autosave(STATE_MEMCARD_AUTOSAVE_ON_HUB_EXIT_TO_MAIN_MENU);
        break;
    case EXIT_START_EVENT:
        FeChyron::DismissIcon(CHYRON_NONE);
        Exit(EXIT_START_EVENT, true);
        break;
    case EXIT_AFTER_REWARDS:
        GCareer::ClearSavedActiveHubKey();
        GCareer::SetActiveHubKeyOnSave(false);
        Autosave(STATE_MEMCARD_AUTOSAVE_ON_HUB_EXIT_AFTER_REWARDS);
        break;
    case EXIT_RESTART_STATE_MANAGER_SPLITSCREEN_REPLAY: {
        GHub *hub = FEHubCurrentHub();
        // Without a current hub there is nothing to replay, so the flow ends.
        if (!hub) {
            Exit(true);
            break;
        }
        hub->Reset();
        hub->Prepare();
        if (FE::Career::FECareer::sInstance)
            FE::Career::FECareer::sInstance->mHubEnteredFromCarSelect = true;
        PushChildManager(FEHubStateManager::CreateHubStateManager(this, ENTRY_NONE), STATE_HUBSTATEMANAGER);
        break;
    }
    case EXIT_RESTART_STATE_MANAGER_TO_REPAIR_SCREEN:
        // The state stays the same as for a normal start, so the new child's exit code comes back
        // through this switch.
        PushChildManager(FEHubStateManager::CreateHubStateManager(this, ENTRY_REPAIRSCREEN),
                         STATE_HUBSTATEMANAGER);
        break;
    case EXIT_RESTART_STATE_MANAGER_GENERAL:
        PushChildManager(FEHubStateManager::CreateHubStateManager(this, ENTRY_NONE), STATE_HUBSTATEMANAGER);
        break;
    default:
        // Codes not handled here go to the parent unchanged.
        Exit(exitPoint, true);
        break;
    }
}

// Hubs that are neither custom nor freestyle leave through the career command and return early, so
// the split-screen reset below is reached only by the other two kinds.
void FEHubRootStateManager::QuitFromHub() {
    if (!mIsCustomHub && !mIsFreeStyleHub) {
        DALCareerCommands::CareerHubQuitToFE quit;
        gTheDALManager.HandleCommand(&quit, -1);
        return;
    }
    if (mIsSplitScreenHub)
        if (FEManager *fe = FEManager::mInstance) {
            fe->mCurrControllingPlayer = 0;
            fe->SetPlayersJoystickPort(0, 4);
            fe->SetPlayersJoystickPort(1, -1);
        }
    EQuitToFE::Create(FEENTRY_HUBMAP_RACE_DAY, 0);
}
