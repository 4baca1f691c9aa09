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

namespace {

constexpr const char *kMusicPort = "FrontendScreen";
// The music cue of arriving in a race day.
constexpr unsigned kHubArrivalPathControl = 8;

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

void FESDHubRootStateManager::Start() {
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
    FEHubRootStateManager::Start();
}

void FEHubRootStateManager::GetGOpponentDamage(int player) {
    GOpponentManager *opponents = GOpponentManager::sOpponentManager;
    if (!opponents || !GTorquewayGame::mObj)
        return;
    if (GIOpponent *opponent = opponents->GetPlayerOpponentByIndex(player))
        gTheDALManager.SetFloat(DAL_CAREER_FLOAT_DAMAGE_CURRENTCAR,
                                GTorquewayGame::mObj->TransitionToHubFromRace(opponent), player);
}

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
    if (!mIsCareerHub || (win <= 0 && dom <= 0)) {
        GCareer::SetActiveHubKeyOnSave(mIsCareerHub);
        Autosave(STATE_MEMCARD_AUTOSAVE_ON_HUB_ENTRY);
        return;
    }
    // The rewards are chosen first; the save waits for the way out.
    PushChildManager(FEHubStateManager::CreateHubStateManager(this, ENTRY_NONE), STATE_HUBSTATEMANAGER);
}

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
        PushChildManager(FEHubStateManager::CreateHubStateManager(this, ENTRY_REPAIRSCREEN),
                         STATE_HUBSTATEMANAGER);
        break;
    case EXIT_RESTART_STATE_MANAGER_GENERAL:
        PushChildManager(FEHubStateManager::CreateHubStateManager(this, ENTRY_NONE), STATE_HUBSTATEMANAGER);
        break;
    default:
        Exit(exitPoint, true);
        break;
    }
}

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
