/*
 * Runs the career's menu between races as a state machine over two screens, the option tree and
 * the map of hubs. A chosen row can start another flow as a child; mCurState records which kind is
 * running, and HandleChildFlowDone() uses it to bring the tree back or to leave. A race day's hub
 * is made current by EnterRaceDay() before its car selection starts, and a forward exit from that
 * selection ends this flow with kExitToHub. The tiers in mTierList are shared with the map screen,
 * so they are torn down through DeleteTiers().
 */
#include "Frontend/StateManagers/FEHubMapStateManager.hpp"

#include "Database/DAL/DALHubCommands.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/StateManagers/Customize/FECarLotStateManager.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeStateManager.hpp"
#include "Frontend/StateManagers/FECodeEntryStateManager.hpp"
#include "Frontend/StateManagers/Hub/FECareerOverviewStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEMarkerManagementStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDaySettingsStateManager.hpp"
#include "Frontend/StateManagers/Statistics/FECareerStatsStateManager.hpp"
#include "Frontend/StateManagers/Statistics/FEPersonalStatsStateManager.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Gameplay/Torqueway/GTorquewayGameKeys.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

FEHubMapStateManager::~FEHubMapStateManager() {
    DeleteTiers();
    // A newer hub map may have registered itself in its constructor, so the pointer is cleared
    // only while it still names this object.
    if (sInstance == this)
        sInstance = nullptr;
}

// Killing the tiers while the screen still refers to their hubs would leave it with dangling
// pointers, hence the release first. The list is left empty, so a second call, such as the
// destructor's after StartOfflineGame(), finds nothing to kill.
void FEHubMapStateManager::DeleteTiers() {
    if (FEMapScreen *map = FEMapScreen::sInstance)
        map->ReleaseHubs();
    for (FEMapTier *tier : mTierList)
        KillFEMapScreenTier(tier);
    mTierList.clear();
    // This points at a single hub, so it must not outlive the tiers.
    mLastHubEntered = nullptr;
}

void FEHubMapStateManager::LoadHubs() {
    DeleteTiers();
    FEMapScreen *map = FEMapScreen::sInstance;
    DALHubCommands::GetMapHubs hubs;
    hubs.mPkgName = map ? map->GetPackageName() : nullptr;
    hubs.mTierList = &mTierList;
    // True for the plain career entry (0) and the king entries (3 to 5), false for race day (1)
    // and car select (2). The map screen is given the same flag below.
    hubs.mCareerHubs = mEntryPoint != HUBMAP_ENTER_RACEDAY && mEntryPoint != HUBMAP_ENTER_CAR_SELECT;
    gTheDALManager.HandleCommand(&hubs, -1);
    mLastHubEntered = hubs.mLastHubEntered;
    if (map)
        map->HubsLoaded(&mTierList, hubs.mCareerHubs);
}

// Expects LoadHubs() to have run, because the map decides from its hubs whether there is something
// to animate.
void FEHubMapStateManager::SetInitState() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (!map)
        return;
    if (map->HubsToAnimate()) {
        map->StartAnim();
        ChangeState(STATE_HUB_ANIMATION);
        return;
    }
    // With nothing to animate the state stays STATE_HUB_MAIN, so the pad handlers work at once.
    map->RestoreScreen(0);
    map->SelectInitialHub(false, false);
}

// Polls for the end of the animation. Until then the state is not STATE_HUB_MAIN, which is what
// keeps accept, back and the triggers from acting on the map.
void FEHubMapStateManager::HandleScreenTick() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (mCurState == STATE_HUB_ANIMATION && map && map->IsAnimDone())
        ChangeState(STATE_HUB_MAIN);
}

void FEHubMapStateManager::HandlePadAccept() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (mCurState != STATE_HUB_MAIN || !map || !map->IsStartRaceDaySelected())
        return;
    // The garage and the custom race days are reached from the tree.
    if (map->IsPreviewOnlyHubSelected() || map->IsGarageSelected() || map->IsCustomHubSelected()) {
        FESound::PlayId(21);
        return;
    }
    FESound::PlayId(1);
    StartOfflineGame();
}

// The triggers have two uses: with the details shown they move the highlight there, otherwise they
// step between tiers.
void FEHubMapStateManager::HandleLTrigger() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (mCurState != STATE_HUB_MAIN || !map)
        return;
    if (map->IsDetailsShown())
        map->MoveHightLightLeft();
    else
        map->PrevTier();
}

void FEHubMapStateManager::HandleRTrigger() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (mCurState != STATE_HUB_MAIN || !map)
        return;
    if (map->IsDetailsShown())
        map->MoveHightLightRight();
    else
        map->NextTier();
}

void FEHubMapStateManager::StartOfflineGame() {
    FEMapScreen *map = FEMapScreen::sInstance;
    // The key is copied out here because DeleteTiers() below takes the selected hub away. No map
    // or no selection gives 0, which EnterRaceDay() refuses.
    const uint32_t key = map && map->GetSelectedHub() ? map->GetSelectedHub()->mMapHubData.mHubKey : 0;
    if (!EnterRaceDay(key)) {
        FESound::PlayId(21);
        return;
    }
    bPrintf("Hub map: choosing the race day's cars\n");
    // Done only after the race day was accepted; on a refusal the map keeps its tiers and stays
    // usable.
    DeleteTiers();
    SwitchChildManager(new FEHubMapCarSelectStateManager(this, HUBMAP_CARSELECT_ENTER_CAREER, key, false),
                       STATE_CAR_SELECT, mNumScreensPushed);
}

// Serves both screens: the hub map gets its tiers and first selection, the tree gets its root
// rows. A tree that already has a level is left alone, so the rows are not added twice.
void FEHubMapStateManager::HandleScreenConstructed() {
    if (mCurState == STATE_HUB_MAIN) {
        LoadHubs();
        SetInitState();
        return;
    }
    FEMapTreeMenu *map = FEMapTreeMenu::sInstance;
    if (mCurState != STATE_MAP || !map || map->GetCurrentLevel())
        return;
    FETreeDataList rows;
    FETreeData::GetChildren(FEOPTION_HUBMAP_ROOT, &rows);
    // The event records and the race day are rows the map adds itself.
    rows.AddTail(new FETreeDataNode(FEOPTION_CAREER_STATS_EVENT, nullptr, 0,
                                    bStringHash("FEOPTION_CAREER_STATS_EVENT")));
    if (FETreeDataNode *raceDay = FETreeData::GetDataNode(FEOPTION_RACE_DAY_SELECT))
        rows.AddTail(raceDay);
    map->AddLevel(&rows);
}

// Only the garage row gets a preview here.
void FEHubMapStateManager::HandleOptionHighlighted(unsigned option) {
    FEMapTreeMenu *map = FEMapTreeMenu::sInstance;
    if (mCurState != STATE_MAP || !map || option != FEOPTION_HUBMAP_CARS)
        return;
    FETreeDataList rows;
    FETreeData::GetChildren(FEOPTION_HUBMAP_CARS, &rows);
    map->SetPreview(&rows);
}

void FEHubMapStateManager::HandleOptionSelected(unsigned option, ePadButton) {
    if (mCurState != STATE_MAP)
        return;
    switch (option) {
    case FEOPTION_HUBMAP_CARS:
        // The garage's two rows open as the next level.
        if (FEMapTreeMenu *map = FEMapTreeMenu::sInstance) {
            // Fills the preview first, so that GoForward() has the garage's rows to open.
            HandleOptionHighlighted(option);
            map->GoForward();
        }
        break;
    case FEOPTION_HUBMAP_CARLOT:
        bPrintf("Hub map: car lot\n");
        // Both garage flows replace the tree's screen, so HandleChildFlowDone() has to push the
        // tree again for STATE_GARAGE. The flows started with PushChildManager() below only need a
        // change of state on return.
        SwitchChildManager(new FECarLotStateManager(this, 0), STATE_GARAGE, 1);
        break;
    case FEOPTION_HUBMAP_CAR_CUSTOMIZATION:
        bPrintf("Hub map: customisation\n");
        SwitchChildManager(new FECustomizeStateManager(this, 0, false, false), STATE_GARAGE, 1);
        break;
    case FEOPTION_CAREER_STATS_PERSONAL:
        bPrintf("Hub map: personal statistics\n");
        PushChildManager(new FEPersonalStatsStateManager(this, 0), STATE_CHILD);
        break;
    case FEOPTION_CAREER_STATS_EVENT:
        bPrintf("Hub map: event records\n");
        PushChildManager(new FECareerStatsStateManager(this, 0), STATE_CHILD);
        break;
    case FEOPTION_HUBMAP_SELECT_HUB:
        // The career's map (STATE_HUB_MAIN) loses the car selection's screen
        // count when it makes way for it, so the row still takes the first
        // race day, whose cars are chosen before it is entered.
        if (EnterFirstRaceDay()) {
            bPrintf("Hub map: choosing the race day's cars\n");
            // The tree makes way for the car screen.
            SwitchChildManager(new FEHubMapCarSelectStateManager(this, HUBMAP_CARSELECT_ENTER_CAREER,
                                                                 CareerGameKeys::kFirstHub, false),
                               STATE_CAR_SELECT, mNumScreensPushed);
        } else {
            FESound::PlayId(21);
        }
        break;
    case FEOPTION_HUBMAP_CAREER_SUMMARY:
        bPrintf("Hub map: career overview\n");
        PushChildManager(new FECareerOverviewStateManager(this, 0), STATE_CHILD);
        break;
    case FEOPTION_HUBMAP_MARKER_MANAGEMENT:
        bPrintf("Hub map: marker shop\n");
        PushChildManager(new FEMarkerManagementStateManager(this), STATE_CHILD);
        break;
    case FEOPTION_CODE_ENTRY:
        bPrintf("Hub map: code entry\n");
        // Has a state of its own because its exit value matters: 1 leads to a save, which
        // STATE_CHILD would not do.
        PushChildManager(FECodeEntryStateManager::CreateInstance(this, 0), STATE_CODE_ENTRY);
        break;
    case FEOPTION_RACE_DAY_SELECT:
        bPrintf("Hub map: race-day settings\n");
        PushChildManager(
            new FERaceDaySettingsStateManager(this, 0, FERaceDaySettingsStateManager::ORIGIN_MAP, true),
            STATE_CHILD);
        break;
    default:
        FESound::PlayId(21);
        break;
    }
}

bool FEHubMapStateManager::EnterFirstRaceDay() {
    return EnterRaceDay(CareerGameKeys::kFirstHub);
}

// Every check comes before the first change, so a false result leaves the game, the cars and the
// message adapter as they were. A key of 0 is refused without a lookup.
bool FEHubMapStateManager::EnterRaceDay(uint32_t hubKey) {
    GTorquewayGame *game = GTorquewayGame::mObj;
    GHub *hub = game && hubKey ? game->GetHub(hubKey) : nullptr;
    FE::Career::FECareer *career = FE::Career::FECareer::sInstance;
    if (!hub || !career)
        return false;
    DALHubCommands::CreateHubCars cars;
    gTheDALManager.HandleCommand(&cars, -1);
    // The race day is played offline: the message adapter answers the hub.
    if (GIMessageAdapter::Get() == 0)
        GIMessageAdapter::Set(GIMessageAdapter::kMode_Offline);
    // Set last, once the cars have been created. The message adapter is switched to offline only
    // if no mode was set, so an existing mode is kept.
    game->SetCurrentHub(hub);
    return true;
}

// mCurState still holds the state given when the child was started, so it tells which flow has
// ended; exitPoint is read according to that flow.
void FEHubMapStateManager::HandleChildFlowDone(int exitPoint) {
    if (mCurState == STATE_CAR_SELECT) {
        if (exitPoint == HUBMAP_CARSELECT_EXIT_FORWARD) {
            bPrintf("Hub map: entering the race day\n");
            Exit(kExitToHub, true);
        } else {
            bPrintf("Hub map: back from car selection\n");
            Push("FEHubTree.fng", STATE_MAP);
        }
        return;
    }
    if (mCurState == STATE_GARAGE) {
        bPrintf("Hub map: back from the garage\n");
        Push("FEHubTree.fng", STATE_MAP);
        return;
    }
    // The save runs as STATE_CHILD, so its own end comes back through the last lines here and
    // returns to the tree. Any other exit from code entry falls through to them directly.
    if (mCurState == STATE_CODE_ENTRY && exitPoint == 1) {
        // Something was unlocked: the career keeps it.
        bPrintf("Hub map: saving the career's unlocks\n");
        PushChildManager(FEMemcardStateManager::CreateInstance(
                             this, FEMemcardStateManager::ENTRY_SAVE_CHANGES_CAREER_ONLY),
                         STATE_CHILD);
        return;
    }
    bPrintf("Hub map: back from a child flow (exit %d)\n", exitPoint);
    ChangeState(STATE_MAP);
}

// Back undoes one step at a time. With the garage rows open above the root, two levels are open
// and the first press closes one; the next finds a single level and ends the flow with 0.
void FEHubMapStateManager::HandlePadBack() {
    if (mCurState == STATE_MAP) {
        FEMapTreeMenu *map = FEMapTreeMenu::sInstance;
        if (map && map->GetNumOpenLevels() > 1) {
            FESound::PlayId(2);
            map->GoBack();
            return;
        }
        Exit(0, true);
    } else if (mCurState == STATE_HUB_MAIN) {
        FESound::PlayId(2);
        bPrintf("Hub map: back to the tree\n");
        // The tiers go while the map screen is still there to release its hubs; the tree is
        // brought back after that.
        DeleteTiers();
        SwitchBack("FEHubTree.fng", STATE_MAP, 1);
    }
}
