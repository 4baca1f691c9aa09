/*
 * Runs the career's hub map and its tree menu as a state machine. Pad, option and dialog handlers
 * act on mCurState and push, switch or pop screens, dialogs and child managers, naming the state
 * to be in next; HandleChildFlowDone and HandleStateChange carry on from that state. Start routes
 * by entry point, NextStepInFlow chooses between tree and map, and HandleScreenConstructed fills
 * the screen that comes up. The tiers in mTierList are shared with the map screen, so DeleteTiers
 * runs before the map is left. A race goes through StartOfflineGame and EnterRaceDay to car
 * selection, whose forward exit ends this flow.
 */
#include "Frontend/StateManagers/Hub/FEHubMapStateManager.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALMemcard.hpp"
#include "Database/DAL/DALMemcardCommands.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEStats.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/HubMap/FEHubNotEligible.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/StateManagers/Customize/FECarLotStateManager.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeStateManager.hpp"
#include "Frontend/StateManagers/FECodeEntryStateManager.hpp"
#include "Frontend/StateManagers/FEMoviesStateManager.hpp"
#include "Frontend/StateManagers/Hub/FECareerOverviewStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEMarkerManagementStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEShowdownKingStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDaySettingsStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDayStateManager.hpp"
#include "Frontend/StateManagers/Statistics/FECareerStatsStateManager.hpp"
#include "Frontend/StateManagers/Statistics/FEPersonalStatsStateManager.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GHubRecord.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Gameplay/Torqueway/GTorquewayGameKeys.hpp"
#include "FEng/FEHash.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/TrackStreamer.hpp"

// Set to 0 by the constructor and again when the player backs out of the map.
uint32_t debugHubKey = 0;

namespace {

// The dialogs' texts and buttons.
constexpr unsigned kSelectOfflineText = 0x39763e7fu, kCreateOfflineText = 0xd1f1d3bdu;
// Solo is passed as the first button and split as the second; HandleButtonPressed reads the second
// one as split screen, so the two belong together.
constexpr unsigned kSoloButton = 0x5fa7fdfcu, kSplitButton = 0xd7a787a5u;
constexpr unsigned kNeedsProfileText = 0x4d178195u;
// Load comes first and delete second in the dialog, the order HandleButtonPressed expects.
constexpr unsigned kLoadDeleteText = 0xa2e6bfceu, kLoadButton = 0x6168adeau, kDeleteButton = 0x0f24f1a1u;
constexpr unsigned kDeleteText = 0x1a6a6197u, kDeleteSharedText = 0xa35c786du;
constexpr unsigned kDeletedText = 0xe6750fbcu;
constexpr unsigned kRaceDayIntroText = 0x5959fd16u, kCareerIntroText = 0x330215b9u;

// Starting from 0 makes an id for which GetInt writes nothing read as 0, which the callers take as
// "not set".
int Value(int id) {
    int v = 0;
    gTheDALManager.GetInt(id, v);
    return v;
}

void SetValue(int id, int v) {
    gTheDALManager.SetInt(id, v);
}

// Null before a game exists, so callers test the result.
GHub *CurrentHub() {
    return GTorquewayGame::mObj ? GTorquewayGame::mObj->GetCurrentHub() : nullptr;
}

// The record of the hub selected on the map (a custom race day's).
bool SelectedRecord(Gameplay::GHubRecord &record) {
    // Goes from the map's selection to the game's own hub by key. With no map, selection, game or
    // matching hub it returns false and leaves the caller's record as it was.
    FEMapScreen *map = FEMapScreen::sInstance;
    const FEMapHub *hub = map ? map->GetSelectedHub() : nullptr;
    GHub *g = hub && GTorquewayGame::mObj ? GTorquewayGame::mObj->GetHub(hub->mMapHubData.mHubKey) : nullptr;
    if (!g)
        return false;
    record = g->GetCustomizationData();
    return true;
}

} // namespace

// Registers the instance and has the hub cars created before Start can open car selection.
FEHubMapStateManager::FEHubMapStateManager(FEStateManager *parent, int entryPoint)
    : FEStateManager(parent, entryPoint) {
    // The career entry has its own camera; the other entries, the king ones included, use CAM8.
    // HandleFlowDone plays the matching way back.
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->PlayICECam(entryPoint != HUBMAP_ENTER_CAREER ? "FEICECAM_CAM8"
                                                                               : "FEICECAM_CAM2");
    sInstance = this;
    debugHubKey = 0;
    DALHubCommands::CreateHubCars cars;
    gTheDALManager.HandleCommand(&cars, -1);
}

// The tiers and the saved tree state belong to this manager and go with it. sInstance is cleared
// only while it still points here, so a manager created later keeps its registration.
FEHubMapStateManager::~FEHubMapStateManager() {
    DeleteTiers();
    delete mpStateData;
    mpStateData = nullptr;
    if (sInstance == this)
        sInstance = nullptr;
}

void FEHubMapStateManager::PlayTreeCamera(const char *name) const {
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->PlayICECam(name);
}

// Chooses the first child or screen. It can run more than once: HandleChildFlowDone calls it again
// after the career movie and after one exit of race-day creation, so each step here must cope with
// a repeat.
void FEHubMapStateManager::Start() {
    // Quick match skips the map: the hub comes from the stored current hub, and car selection is
    // opened as multiplayer.
    if (mEntryPoint == HUBMAP_ENTER_CAR_SELECT) {
        const uint32_t hub = static_cast<uint32_t>(Value(INT_CURRENT_HUB_FROM_ATTRIB));
        PushChildManager(
            new FEHubMapCarSelectStateManager(this, HUBMAP_CARSELECT_ENTER_RACEDAY_QUICKMATCH, hub, true),
            HUBMAP_CARSELECT_QUICKMATCH);
        return;
    }
    const bool career = mEntryPoint != HUBMAP_ENTER_RACEDAY;
    // A waiting movie goes before everything else in the career. When it ends Start runs again;
    // with the flag cleared by then, that second run passes this block instead of playing the
    // movie forever.
    if (career && Value(INT_CAREER_IS_MOVIE_TO_PLAY)) {
        movieNameToPlay[0] = '\0';
        // The buffer is emptied before the read and terminated after it, so it holds a proper
        // string even if GetString writes nothing or fills it completely.
        gTheDALManager.GetString(DAL_CAREER_NAME_OF_MOVIE_TO_PLAY, movieNameToPlay, kMovieNameSize, -1, -1,
                                 -1);
        movieNameToPlay[kMovieNameSize - 1] = '\0';
        // Played once: the career's flag goes.
        SetValue(INT_CAREER_IS_MOVIE_TO_PLAY, 0);
        PushChildManager(new FEMoviesStateManager(this, movieNameToPlay, false), HUBMAP_CAREER_FMV);
        return;
    }
    // Intro and progress open the same child with the same arguments; only the state differs, and
    // HandleChildFlowDone treats both alike.
    if (mEntryPoint == HUBMAP_ENTER_KING_FLOW_INTRO || mEntryPoint == HUBMAP_ENTER_KING_FLOW_PROGRESS) {
        mActiveHubKey = static_cast<uint32_t>(Value(INT_CURRENT_HUB_FROM_ATTRIB));
        if (FeGarageMain::spInstance)
            FeGarageMain::spInstance->ShowBlackPoly();
        // The state is worked out before mEntryPoint is overwritten below, as it depends on the
        // old value.
        const int state = mEntryPoint == HUBMAP_ENTER_KING_FLOW_INTRO ? HUBMAP_SPECIAL_KING_FLOW_INTRO
                                                                      : HUBMAP_SPECIAL_KING_FLOW_PROGRESS;
        // From here on the flow counts as a career one, so the later tests on mEntryPoint load
        // career hubs and let back on the map return to the tree.
        mEntryPoint = HUBMAP_ENTER_CAREER;
        PushChildManager(new FEShowdownKingStateManager(this, 0, mActiveHubKey), state);
        return;
    }
    if (mEntryPoint == HUBMAP_ENTER_KING_FLOW_DEFEATED) {
        mEntryPoint = HUBMAP_ENTER_CAREER;
        PushChildManager(new FEShowdownKingStateManager(
                             this, 2, static_cast<uint32_t>(Value(INT_CURRENT_HUB_FROM_ATTRIB))),
                         HUBMAP_SPECIAL_KING_FLOW_DEFEATED);
        return;
    }
    NextStepInFlow();
}

// Decides which screen the player gets at the start and after most child flows. The race day has
// its own map. In the career the tree opens when nothing is new and no hub is active; a newly
// unlocked hub, a won or dominated one, or an active hub opens the map instead.
void FEHubMapStateManager::NextStepInFlow() {
    // The tiers must be loaded first, since the query below works on mTierList. The map screen
    // does not have to exist yet; when it is built, HandleScreenConstructed loads them again and
    // hands them over.
    LoadHubs();
    DALHubCommands::GetNewlyUnlockedHubs news;
    news.mTierList = &mTierList;
    news.mPreviewOnly = true;
    gTheDALManager.HandleCommand(&news, -1);
    const bool changed = !news.mNewlyUnlockedHubs.empty() || !news.mNewlyEliteUnlockedHubs.empty() ||
                         news.mHubWonOrDominated != nullptr;
    if (mEntryPoint == HUBMAP_ENTER_RACEDAY) {
        Push("FERaceDayHubMap.fng", HUBMAP_MAIN);
        return;
    }
    if (!changed && !HubKey()) {
        Push("FEHubTree.fng", HUBMAP_OPTIONS_VIEW);
        return;
    }
    bPrintf("Hub map: the career's map%s\n", changed ? ", something new on it" : "");
    Push("FEHubMap.fng", HUBMAP_MAIN);
}

// The map lets go of its hubs before the tiers are killed, because HubsLoaded gave it a pointer to
// this list. mLastHubEntered came from the same load and is dropped too. Calling this twice is
// harmless: the second time the list is empty.
void FEHubMapStateManager::DeleteTiers() {
    if (FEMapScreen *map = FEMapScreen::sInstance)
        map->ReleaseHubs();
    for (FEMapTier *tier : mTierList)
        KillFEMapScreenTier(tier);
    mTierList.clear();
    mLastHubEntered = nullptr;
}

// Replaces the tiers, so FEMapHub pointers taken before this call must not be used after it.
// Without a map screen the tiers are still loaded, with no package name, and nobody is told.
void FEHubMapStateManager::LoadHubs() {
    DeleteTiers();
    FEMapScreen *map = FEMapScreen::sInstance;
    DALHubCommands::GetMapHubs hubs;
    hubs.mPkgName = map ? map->GetPackageName() : nullptr;
    hubs.mTierList = &mTierList;
    // Race day and car selection get the other set of hubs; every other entry point gets the
    // career's.
    hubs.mCareerHubs = mEntryPoint != HUBMAP_ENTER_RACEDAY && mEntryPoint != HUBMAP_ENTER_CAR_SELECT;
    gTheDALManager.HandleCommand(&hubs, -1);
    mLastHubEntered = hubs.mLastHubEntered;
    if (map)
        map->HubsLoaded(&mTierList, hubs.mCareerHubs);
}

// Sets up a map whose hubs have just been loaded. An active hub is restored first; otherwise hubs
// with something to animate start the animation, and HandleScreenTick leaves that state once it
// ends; otherwise an initial hub is selected.
void FEHubMapStateManager::SetInitState() {
    FEMapScreen *map = FEMapScreen::sInstance;
    // Cleared even when there is no map, so a split-screen choice from an earlier race day does
    // not carry over. Callers that need it set it after this call.
    mIsSplitScreenHub = false;
    if (!map)
        return;
    if (const uint32_t key = HubKey()) {
        map->RestoreScreen(key);
    } else if (map->HubsToAnimate()) {
        map->StartAnim();
        ChangeState(HUBMAP_ANIMATION_VIEW);
    } else {
        map->RestoreScreen(0);
        map->SelectInitialHub(false, false);
    }
    // The race-day map's introduction is shown once: the seen flag is stored before the dialog
    // opens. The camera message is held back by mNeedToFireIceCamDone until the dialog closes and
    // HandleStateChange sees HUBMAP_MAIN.
    if (mEntryPoint == HUBMAP_ENTER_RACEDAY && Value(INT_CAREER_RACEDAY_MAP_SEEN) == 0) {
        SetValue(INT_CAREER_RACEDAY_MAP_SEEN, 1);
        mNeedToFireIceCamDone = true;
        ShowDialog(HUBMAP_RACEDAY_INTRO_DIALOG);
    }
}

// A mode is missing when the hub requires a car for it and the player has none. For a hub that
// needs grip and drift, with only a grip car owned, just missing[MODE_DRIFT] is true; modes the
// hub does not use stay false.
void FEHubMapStateManager::GetMissingModes(uint32_t hubKey, bool (&missing)[NUM_MODES]) const {
    DALHubCommands::GetRequiredCarsToRaceHub required;
    required.mHubKey = hubKey;
    gTheDALManager.HandleCommand(&required, -1);
    for (int m = 0; m < NUM_MODES; ++m)
        missing[m] = required.mRequiredCars[m] && !required.mHasCars[m];
}

// Race-day and challenge hubs pass without a check of the player's cars. For other hubs a single
// missing mode is enough to refuse; the selected hub is tested, or HubKey() when nothing is
// selected.
bool FEHubMapStateManager::IsPlayerEligibleToRace() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (mEntryPoint == HUBMAP_ENTER_RACEDAY || (map && map->IsChallengeHubSelected()))
        return true;
    const FEMapHub *hub = map ? map->GetSelectedHub() : nullptr;
    bool missing[NUM_MODES];
    GetMissingModes(hub ? hub->mMapHubData.mHubKey : HubKey(), missing);
    for (bool m : missing)
        if (m)
            return false;
    return true;
}

// Fills the tree only while it has no level, so a repeated call does not add the rows twice.
void FEHubMapStateManager::FillTree() {
    FEMapTreeMenu *tree = FEMapTreeMenu::sInstance;
    if (!tree || tree->GetCurrentLevel())
        return;
    // Coming back from a child flow: the saved state is used once and freed, and the tree state
    // the player left from is restored. With the pointer null again, the next empty tree is built
    // from the rows below.
    if (mpStateData) {
        tree->Init(mpStateData);
        delete mpStateData;
        mpStateData = nullptr;
        ChangeState(mLastTreeState);
        return;
    }
    mLastTreeState = HUBMAP_OPTIONS_VIEW;
    FETreeDataList rows;
    FETreeData::GetChildren(FEOPTION_HUBMAP_ROOT, &rows);
    // The event records and the race day are rows the map adds itself.
    rows.AddTail(new FETreeDataNode(FEOPTION_CAREER_STATS_EVENT, nullptr, 0,
                                    bStringHash("FEOPTION_CAREER_STATS_EVENT")));
    // The row is left out when the option tree has no such node.
    if (FETreeDataNode *raceDay = FETreeData::GetDataNode(FEOPTION_RACE_DAY_SELECT))
        rows.AddTail(raceDay);
    tree->AddLevel(&rows);
    SetupHelp();
}

// Runs once a pushed screen exists; mCurState, set by that push, tells which one it is.
void FEHubMapStateManager::HandleScreenConstructed() {
    switch (mCurState) {
    case HUBMAP_OPTIONS_VIEW:
        FillTree();
        break;
    case HUBMAP_MAIN:
        // NextStepInFlow may have loaded the hubs before this screen existed. Loading again gives
        // the map its package name and the list, which SetInitState needs.
        LoadHubs();
        SetInitState();
        break;
    case HUBMAP_REQUIRED_CARS:
    case HUBMAP_REQUIRED_CARS_CUSTOMRACEDAY:
        // Shows which modes lack a car, by the same rule that IsPlayerEligibleToRace refused on.
        if (FEHubNotEligible *screen = FEHubNotEligible::sInstance) {
            FEMapScreen *map = FEMapScreen::sInstance;
            const FEMapHub *hub = map ? map->GetSelectedHub() : nullptr;
            bool missing[NUM_MODES];
            GetMissingModes(hub ? hub->mMapHubData.mHubKey : HubKey(), missing);
            screen->Init(missing[MODE_GRIP], missing[MODE_DRIFT], missing[MODE_DRAG], missing[MODE_SPEED]);
        }
        break;
    // Reached when a race day has just been created: the map is built first and the settings are
    // put on top, so the selected hub is there when they end with a start.
    case HUBMAP_MAIN_LOAD_INTO_SETTINGS: {
        LoadHubs();
        SetInitState();
        if (!IsPlayerEligibleToRace()) {
            Push("FEHubNotEligible.fng", HUBMAP_REQUIRED_CARS_CUSTOMRACEDAY);
            break;
        }
        // SetInitState has just cleared the split-screen flag, so it is taken from the current
        // hub's record after that call. The settings get 1 for split screen and 0 otherwise.
        if (GHub *hub = CurrentHub())
            mIsSplitScreenHub = hub->GetCustomizationData().GetPlayMode() == PLAY_MODE_SPLIT;
        PushChildManager(new FERaceDaySettingsStateManager(this, mIsSplitScreenHub ? 1 : 0,
                                                           FERaceDaySettingsStateManager::ORIGIN_MAP, false),
                         HUBMAP_RACE_DAY_SETTINGS);
        break;
    }
    default:
        break;
    }
}

void FEHubMapStateManager::SetupHelp() {
    if (FEMapTreeMenu *tree = FEMapTreeMenu::sInstance)
        tree->ShowYHelp(false);
}

// HandleShowDialog turns the input off and HandleButtonPressed turns it on again, so the tree does
// not react behind a dialog.
void FEHubMapStateManager::SetTreeInput(bool on) const {
    if (FEMapTreeMenu *tree = FEMapTreeMenu::sInstance)
        tree->SetTreeInputEnabled(on);
}

// The test is whether a career is loaded. Without one the player gets a notice instead of the solo
// or split-screen question.
void FEHubMapStateManager::CheckForAliasLoaded() {
    if (Value(DAL_MEMCARD_IS_CAREER_LOADED))
        StartCustomDayCreation();
    else
        ShowDialog(HUBMAP_RACEDAY_CREATE_NEEDS_PROFILE);
}

void FEHubMapStateManager::StartCustomDayCreation() {
    ShowDialog(HUBMAP_PLAYMODE_CREATE_OFFLINE);
}

// The selection is tested from the most special kind to the most general, and each branch returns,
// so a custom hub or the garage icon never reaches the race start at the end.
void FEHubMapStateManager::AcceptOnMap() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (!map)
        return;
    // A custom hub that is preview only leads to creating a race day; any other one already holds
    // a race day, to be loaded or deleted.
    if (map->IsCustomHubSelected()) {
        FESound::PlayId(1);
        if (!map->IsPreviewOnlyHubSelected())
            ShowDialog(HUBMAP_PLAYMODE_LOADDELETE);
        else
            CheckForAliasLoaded();
        return;
    }
    if (map->IsGarageSelected()) {
        FESound::PlayId(1);
        bPrintf("Hub map: customisation from the garage icon\n");
        // The tiers go before the switch takes the map screen off. The last argument, 1, is that
        // one screen.
        DeleteTiers();
        SwitchChildManager(new FECustomizeStateManager(this, 0, false, true), HUBMAP_CUSTOMIZATION_FROM_ICON,
                           1);
        return;
    }
    if (!map->IsStartRaceDaySelected())
        return;
    // The solo or split-screen question comes first here; its answer calls StartOfflineGame.
    if (mEntryPoint == HUBMAP_ENTER_RACEDAY) {
        FESound::PlayId(1);
        ShowDialog(HUBMAP_PLAYMODE_SELECT_OFFLINE);
        return;
    }
    // A hub that can be beaten only once, and has not been, opens the showdown king instead of car
    // selection. Once defeated it falls through to the normal start below.
    if (map->IsHubDefeatOneTimeOnly() && !map->IsHubDefeated()) {
        FESound::PlayId(1);
        if (!IsPlayerEligibleToRace()) {
            Push("FEHubNotEligible.fng", HUBMAP_REQUIRED_CARS);
            return;
        }
        // The key is copied out before DeleteTiers releases the hub it is read from, and stored
        // because Start reads it back for the king's later entry points.
        const uint32_t key = map->GetSelectedHub()->mMapHubData.mHubKey;
        SetValue(INT_CURRENT_HUB_FROM_ATTRIB, static_cast<int>(key));
        if (FeGarageMain::spInstance)
            FeGarageMain::spInstance->ShowBlackPoly();
        bPrintf("Hub map: the showdown king\n");
        DeleteTiers();
        SwitchChildManager(new FEShowdownKingStateManager(this, 0, key), HUBMAP_SPECIAL_KING_FLOW_INTRO, 1);
        return;
    }
    if (map->IsPreviewOnlyHubSelected())
        return;
    FESound::PlayId(1);
    // Only the map is on the stack here, hence one screen to pop; from the play-mode dialog it is
    // two.
    StartOfflineGame(1);
}

void FEHubMapStateManager::HandlePadAccept() {
    switch (mCurState) {
    case HUBMAP_MAIN:
        AcceptOnMap();
        break;
    // Notices with nothing to choose: accept closes them just as back does.
    case HUBMAP_REQUIRED_CARS:
    case HUBMAP_REQUIRED_CARS_CUSTOMRACEDAY:
    case HUBMAP_RACEDAY_INTRO_DIALOG:
    case HUBMAP_CAREER_INTRO_DIALOG:
        FESound::PlayId(1);
        PopBack(HUBMAP_MAIN);
        break;
    default:
        break;
    }
}

// While the details are shown the trigger moves their highlight; otherwise it goes to the previous
// tier. HandleRTrigger is the mirror image.
void FEHubMapStateManager::HandleLTrigger() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (mCurState != HUBMAP_MAIN || !map)
        return;
    if (map->IsDetailsShown())
        map->MoveHightLightLeft();
    else
        map->PrevTier();
}

void FEHubMapStateManager::HandleRTrigger() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (mCurState != HUBMAP_MAIN || !map)
        return;
    if (map->IsDetailsShown())
        map->MoveHightLightRight();
    else
        map->NextTier();
}

// Changes the details window's mode, which is possible only for a hub that can be raced, not for a
// preview.
void FEHubMapStateManager::HandlePadButton4() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (mCurState != HUBMAP_MAIN || !map || !map->IsStartRaceDaySelected() || map->IsPreviewOnlyHubSelected())
        return;
    FESound::PlayId(11);
    map->ChangePopopWindowMode();
}

// Starts car selection for the selected hub. numScreensToPop is how many screens of this manager
// car selection replaces: 1 for the map alone, 2 with a dialog over it. A player without the
// needed cars gets the not-eligible screen instead.
void FEHubMapStateManager::StartOfflineGame(int numScreensToPop) {
    if (!IsPlayerEligibleToRace()) {
        bPrintf("Hub map: not eligible for the race day\n");
        Push("FEHubNotEligible.fng", HUBMAP_REQUIRED_CARS);
        return;
    }
    FEMapScreen *map = FEMapScreen::sInstance;
    const FEMapHub *selected = map ? map->GetSelectedHub() : nullptr;
    // With nothing selected the key is 0, which EnterRaceDay refuses, so the player hears the
    // error sound and stays where he is.
    const uint32_t key = selected ? selected->mMapHubData.mHubKey : 0;
    if (!EnterRaceDay(key)) {
        FESound::PlayId(21);
        return;
    }
    // Stored only after EnterRaceDay has accepted the key, so a refused start leaves the previous
    // hub in place.
    SetValue(INT_CURRENT_HUB_FROM_ATTRIB, static_cast<int>(key));
    // The career ignores the split-screen flag; only the race-day entry looks at it.
    int mode = HUBMAP_CARSELECT_ENTER_CAREER;
    if (mEntryPoint == HUBMAP_ENTER_RACEDAY)
        mode =
            mIsSplitScreenHub ? HUBMAP_CARSELECT_ENTER_RACEDAY_SPLITSCREEN : HUBMAP_CARSELECT_ENTER_RACEDAY;
    if (Value(DALHub::INT_IS_CHALLENGE) && !Value(DALHub::INT_IS_CUSTOM_CHALLENGE) &&
        FeGarageMain::spInstance)
        FeGarageMain::spInstance->ShowBlackPoly();
    bPrintf("Hub map: choosing the race day's cars\n");
    // From here on the selected hub must not be touched, as it goes with the tiers; car selection
    // gets the copied key.
    DeleteTiers();
    SwitchChildManager(new FEHubMapCarSelectStateManager(this, mode, key, false), HUBMAP_CARSELECT,
                       numScreensToPop);
}

bool FEHubMapStateManager::EnterFirstRaceDay() {
    return EnterRaceDay(CareerGameKeys::kFirstHub);
}

// Makes the hub the game's current one. It needs a game, a hub known under a nonzero key, and a
// career; if one is lacking it returns false before anything has changed.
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
    // Done last, when the hub cars exist and an adapter is set. CurrentHub() returns this hub
    // afterwards.
    game->SetCurrentHub(hub);
    return true;
}

// Only the three tree states count, so highlights arriving in other states do not overwrite the
// remembered one.
void FEHubMapStateManager::HandleOptionHighlighted(unsigned option) {
    if (mCurState != HUBMAP_OPTIONS_VIEW && mCurState != HUBMAP_STATS_SELECTION &&
        mCurState != HUBMAP_CARS_MENU_SELECT)
        return;
    // The statistics and cars rows show their own rows as the next column.
    FEMapTreeMenu *tree = FEMapTreeMenu::sInstance;
    // Only the first column has such previews; in the second column its own rows are already the
    // ones shown.
    if (tree && mCurState == HUBMAP_OPTIONS_VIEW &&
        (option == FEOPTION_CAREER_STATS || option == FEOPTION_HUBMAP_CARS)) {
        FETreeDataList rows;
        FETreeData::GetChildren(static_cast<eFEStaticTreeOptionId>(option), &rows);
        tree->SetPreview(&rows);
    }
    SetupHelp();
    // Remembered so that FillTree can return to the same column after a child flow.
    mLastTreeState = mCurState;
}

// This manager owns the returned data. An older state is freed first; without a tree the result is
// null and FillTree builds a fresh one.
void FEHubMapStateManager::SaveTreeState() {
    delete mpStateData;
    mpStateData = FEMapTreeMenu::sInstance ? FEMapTreeMenu::sInstance->GetStateData() : nullptr;
}

// Saving has to come before the switch, which takes the tree's screen away.
void FEHubMapStateManager::SwitchFromTree(FEStateManager *child, int state) {
    SaveTreeState();
    SwitchChildManager(child, state, 1);
}

// Rows with a submenu only change the state; the others open a child or the map. The state given
// to a child decides what happens when it ends, not which child it is: several share HUBMAP_CARLOT
// because HandleChildFlowDone handles their return the same way.
void FEHubMapStateManager::HandleOptionSelected(unsigned option, ePadButton) {
    if (mCurState != HUBMAP_OPTIONS_VIEW && mCurState != HUBMAP_STATS_SELECTION &&
        mCurState != HUBMAP_CARS_MENU_SELECT)
        return;
    switch (option) {
    case FEOPTION_CAREER_STATS:
        ChangeState(HUBMAP_STATS_SELECTION);
        break;
    case FEOPTION_HUBMAP_CARS:
        ChangeState(HUBMAP_CARS_MENU_SELECT);
        break;
    case FEOPTION_CAREER_STATS_PERSONAL:
        bPrintf("Hub map: personal statistics\n");
        SwitchFromTree(new FEPersonalStatsStateManager(this, 0), HUBMAP_CARLOT);
        break;
    case FEOPTION_CAREER_STATS_EVENT:
        bPrintf("Hub map: event records\n");
        SwitchFromTree(new FECareerStatsStateManager(this, 0), HUBMAP_CARLOT);
        break;
    case FEOPTION_HUBMAP_SELECT_HUB:
        bPrintf("Hub map: the career's map\n");
        PlayTreeCamera("FEICECAM_CAM3");
        SwitchForward("FEHubMap.fng", HUBMAP_MAIN, 1);
        break;
    case FEOPTION_HUBMAP_CAREER_SUMMARY:
        bPrintf("Hub map: career overview\n");
        SwitchFromTree(new FECareerOverviewStateManager(this, 0), HUBMAP_CAREER_OVERVIEW);
        break;
    case FEOPTION_HUBMAP_MARKER_MANAGEMENT:
        bPrintf("Hub map: marker shop\n");
        SwitchFromTree(new FEMarkerManagementStateManager(this), HUBMAP_CARLOT);
        break;
    case FEOPTION_CODE_ENTRY:
        bPrintf("Hub map: code entry\n");
        SwitchFromTree(FECodeEntryStateManager::CreateInstance(this, 0), HUBMAP_CODE_ENTRY);
        break;
    case FEOPTION_MEMCARD_SAVE_CAREER:
        bPrintf("Hub map: saving the career\n");
        // Pushed on top of the tree instead of replacing it, so no tree state is saved and the
        // return only changes the state back.
        PushChildManager(
            FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_TREE_CAREER),
            HUBMAP_MEMCARD_SAVE);
        break;
    case FEOPTION_RACE_DAY_SELECT:
        bPrintf("Hub map: race-day settings\n");
        SaveTreeState();
        // Returns through HUBMAP_CAREER_STATS, which like HUBMAP_CARLOT leads to NextStepInFlow.
        SwitchChildManager(
            new FERaceDaySettingsStateManager(this, 0, FERaceDaySettingsStateManager::ORIGIN_MAP, true),
            HUBMAP_CAREER_STATS, 1);
        break;
    case FEOPTION_HUBMAP_CARLOT:
        bPrintf("Hub map: car lot\n");
        SwitchFromTree(new FECarLotStateManager(this, 0), HUBMAP_CARLOT);
        break;
    case FEOPTION_HUBMAP_CAR_CUSTOMIZATION:
        bPrintf("Hub map: customisation\n");
        SwitchFromTree(new FECustomizeStateManager(this, 0, false, false), HUBMAP_CUSTOMIZATION);
        break;
    // An option without a case here gives the error sound and changes nothing.
    default:
        FESound::PlayId(21);
        break;
    }
}

void FEHubMapStateManager::PushMap(int state) {
    Push("FEHubMap.fng", state);
}

// mCurState is still the state the child was started with, so it tells which flow has ended. What
// exitPoint means depends on that child: 1 is forward from car selection but back to the map from
// the king's flow.
void FEHubMapStateManager::HandleChildFlowDone(int exitPoint) {
    switch (mCurState) {
    // The movie's flag is cleared, so this takes Start on to its next step.
    case HUBMAP_CAREER_FMV:
        Start();
        return;
    case HUBMAP_CAREER_CROWN_ANIMATION:
    case HUBMAP_CAREER_OVERVIEW:
    case HUBMAP_CARLOT:
    case HUBMAP_CAREER_STATS:
    case HUBMAP_CUSTOMIZATION:
    case HUBMAP_DEBUG_CAR:
    case HUBMAP_AUTOSAVE_CODE_ENTRY:
        bPrintf("Hub map: back from a child flow (exit %d)\n", exitPoint);
        // The hubs are loaded afresh here, since the child may have changed the career. Something
        // newly unlocked brings up the map even if the player left from the tree.
        NextStepInFlow();
        return;
    case HUBMAP_CUSTOMIZATION_FROM_ICON:
        // The garage icon sits on the map, so this goes back there directly without asking
        // NextStepInFlow.
        PushMap(HUBMAP_MAIN);
        return;
    case HUBMAP_CARSELECT:
        if (exitPoint == HUBMAP_CARSELECT_EXIT_FORWARD) {
            bPrintf("Hub map: entering the race day\n");
            Exit(kExitToHub, true);
        } else {
            bPrintf("Hub map: back from car selection\n");
            NextStepInFlow();
        }
        return;
    case HUBMAP_CARSELECT_QUICKMATCH:
        Exit(exitPoint == HUBMAP_CARSELECT_EXIT_FORWARD ? kExitToHub : 0, true);
        return;
    // Exit 0 asks solo or split screen again, 1 starts the flow over, and 2 loads the map with the
    // settings on top. A multiplayer race day does not go on to these offline settings.
    case HUBMAP_RACE_DAY_CREATE:
        if (exitPoint == 0) {
            mIsSplitScreenHub = false;
            ShowDialog(HUBMAP_PLAYMODE_CREATE_OFFLINE);
        } else if (exitPoint == 1) {
            Start();
        } else if (exitPoint == 2) {
            GHub *hub = CurrentHub();
            if (hub && hub->GetCustomizationData().GetPlayMode() != PLAY_MODE_MULTIPLAYER) {
                mActiveHubKey = hub->GetCollectionKey();
                Push("FERaceDayHubMap.fng", HUBMAP_MAIN_LOAD_INTO_SETTINGS);
            }
        }
        return;
    // Exit 1 starts the race day. On exit 0 the split-screen choice is dropped; settings opened by
    // themselves on the map leave it as it is, while those opened from the load dialog bring that
    // dialog back.
    case HUBMAP_RACE_DAY_SETTINGS:
    case HUBMAP_RACE_DAY_SETTINGS_FROM_CREATE:
        if (exitPoint == 1) {
            StartOfflineGame(1);
        } else if (exitPoint == 0) {
            mIsSplitScreenHub = false;
            if (mCurState == HUBMAP_RACE_DAY_SETTINGS)
                ChangeState(HUBMAP_MAIN);
            else
                ShowDialog(HUBMAP_PLAYMODE_LOADDELETE);
        }
        return;
    case HUBMAP_RACE_DAY_MEMCARD_SAVE_AFTER_DELETE:
        ChangeState(HUBMAP_MAIN);
        return;
    // Exit 0 goes on to the hub and ends this flow; exit 1 puts the map back, which the switch to
    // the king's flow had removed.
    case HUBMAP_SPECIAL_KING_FLOW_INTRO:
    case HUBMAP_SPECIAL_KING_FLOW_PROGRESS:
        if (exitPoint == 0)
            Exit(kExitToHub, true);
        else if (exitPoint == 1)
            PushMap(HUBMAP_MAIN);
        return;
    case HUBMAP_SPECIAL_KING_FLOW_DEFEATED:
        // Both calls must come before the save is pushed, so that the saved career no longer names
        // the beaten king's hub as active. The next state turns the saving of the key on again.
        GCareer::ClearSavedActiveHubKey();
        GCareer::SetActiveHubKeyOnSave(false);
        PushChildManager(FEMemcardStateManager::CreateInstance(
                             this, FEMemcardStateManager::ENTRY_SAVE_CHANGES_CAREER_ONLY),
                         HUBMAP_SPECIAL_KING_FLOW_DEFEATED_SAVE);
        return;
    case HUBMAP_SPECIAL_KING_FLOW_DEFEATED_SAVE:
        // Undoes the setting made for the save that has just ended; left off, later saves would go
        // without the active hub.
        GCareer::SetActiveHubKeyOnSave(true);
        PushMap(HUBMAP_MAIN);
        return;
    // After the first autosave the map's introduction follows, once: the flag is stored before the
    // dialog opens. If it was seen already, the map becomes usable at once.
    case HUBMAP_MEMCARD_AUTOSAVE_ONE_TIME:
        if (Value(INT_CAREER_MAP_SEEN) == 0) {
            SetValue(INT_CAREER_MAP_SEEN, 1);
            bPrintf("Hub map: the map's introduction\n");
            ShowDialog(HUBMAP_CAREER_INTRO_DIALOG);
        } else {
            ChangeState(HUBMAP_MAIN);
        }
        return;
    // The tree stayed on screen below the save, so only the state has to return.
    case HUBMAP_MEMCARD_SAVE:
    case HUBMAP_MEMCARD_SELECT_DEVICE:
        ChangeState(HUBMAP_OPTIONS_VIEW);
        SetupHelp();
        return;
    case HUBMAP_CODE_ENTRY:
        if (exitPoint == 1) {
            // Something was unlocked: the career keeps it.
            bPrintf("Hub map: saving the career's unlocks\n");
            // The save ends in its own state, and from there the flow goes on to NextStepInFlow,
            // just as the other exit does directly.
            PushChildManager(
                FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_AUTOSAVE),
                HUBMAP_AUTOSAVE_CODE_ENTRY);
        } else {
            bPrintf("Hub map: back from a child flow (exit %d)\n", exitPoint);
            NextStepInFlow();
        }
        return;
    default:
        return;
    }
}

// Waits for the map's animation to end. The first time in a career an autosave follows; otherwise,
// or without statistics, the map becomes usable at once.
void FEHubMapStateManager::HandleScreenTick() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (mCurState != HUBMAP_ANIMATION_VIEW || !map || !map->IsAnimDone())
        return;
    FE::Stats::FEStats *stats = FE::Stats::FEStats::sInstance;
    if (!stats || stats->GetStat(FE::Stats::CAREER_HAS_SAVED_ONCE) != 0.0f) {
        ChangeState(HUBMAP_MAIN);
        return;
    }
    // Marked before the save is pushed, so this branch is not taken again. Statistics are floats,
    // and anything other than 0 means true.
    stats->SetStatTrue(FE::Stats::CAREER_HAS_SAVED_ONCE);
    bPrintf("Hub map: the career's first autosave\n");
    PushChildManager(
        FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_AUTOSAVE_CAREER),
        HUBMAP_MEMCARD_AUTOSAVE_ONE_TIME);
}

void FEHubMapStateManager::HandlePadLeft(unsigned) {
    if (mCurState == HUBMAP_STATS_SELECTION || mCurState == HUBMAP_CARS_MENU_SELECT)
        ChangeState(HUBMAP_OPTIONS_VIEW);
}

// Leaves one level. Dialogs and notices return to the map, submenus to the first column, and the
// map or the first column to whatever lies before it.
void FEHubMapStateManager::HandlePadBack() {
    switch (mCurState) {
    case HUBMAP_MAIN:
        // Forgetting the active hub keeps it from being picked again when the map is next opened.
        mActiveHubKey = 0;
        debugHubKey = 0;
        FESound::PlayId(2);
        // Only the career has a tree behind the map. Start has turned the king entries into the
        // career one, so they go back to the tree as well.
        if (mEntryPoint != HUBMAP_ENTER_CAREER) {
            Exit(0, true);
            return;
        }
        bPrintf("Hub map: back to the tree\n");
        if (FeGarageMain::spInstance) {
            FeGarageMain::spInstance->PlayICECam("FEICECAM_CAM3BCK");
            FeGarageMain::spInstance->ShowRandomCar();
        }
        DeleteTiers();
        SwitchBack("FEHubTree.fng", HUBMAP_OPTIONS_VIEW, 1);
        return;
    case HUBMAP_OPTIONS_VIEW:
        Exit(0, true);
        return;
    case HUBMAP_STATS_SELECTION:
    case HUBMAP_CARS_MENU_SELECT:
        ChangeState(HUBMAP_OPTIONS_VIEW);
        return;
    case HUBMAP_REQUIRED_CARS:
    case HUBMAP_REQUIRED_CARS_CUSTOMRACEDAY:
    case HUBMAP_PLAYMODE_SELECT_OFFLINE:
    case HUBMAP_PLAYMODE_CREATE_OFFLINE:
    case HUBMAP_RACEDAY_CREATE_NEEDS_PROFILE:
    case HUBMAP_PLAYMODE_LOADDELETE:
    case HUBMAP_RACEDAY_INTRO_DIALOG:
    case HUBMAP_CAREER_INTRO_DIALOG:
        FESound::PlayId(2);
        PopBack(HUBMAP_MAIN);
        return;
    // The load or delete dialog cannot be opened until this one is gone, so the pop ends in a
    // transition state and HandleStateChange opens it.
    case HUBMAP_CONFIRMING_DELETED_RACEDAY:
        FESound::PlayId(2);
        PopBack(HUBMAP_TRANSITION_CONFIRMING_LOADDELETE);
        return;
    // The race day is already deleted at this point, so back does the same as the button: the
    // career is saved.
    case HUBMAP_CONFIRMED_DELETED_RACEDAY:
        PopForward(HUBMAP_TRANSITION_RACE_DAY_MEMCARD_SAVE_AFTER_DELETE);
        return;
    default:
        return;
    }
}

// The transition states are steps between two dialogs or between a dialog and a child: the handler
// pops the old one into such a state, and the next one opens here.
void FEHubMapStateManager::HandleStateChange() {
    switch (mCurState) {
    case HUBMAP_MAIN:
        // Sent once, when the map is reached after the race-day introduction. The message goes to
        // the last pushed screen by name, so it is skipped when that name is empty.
        if (mNeedToFireIceCamDone) {
            mNeedToFireIceCamDone = false;
            if (cFEng::mInstance && GetNameOfLastScreenPushed()[0])
                cFEng::mInstance->QueuePackageMessage(FEHashUpper("ICE_CAMERA_DONE"),
                                                      GetNameOfLastScreenPushed(), nullptr);
        }
        break;
    case HUBMAP_TRANSITION_RACE_DAY_MEMCARD_SAVE_AFTER_DELETE: {
        SetDoNotDafaultData keep(true);
        gTheDALManager.HandleCommand(&keep, -1);
        PushChildManager(FEMemcardStateManager::CreateInstance(
                             this, FEMemcardStateManager::ENTRY_SAVE_CHANGES_CAREER_ONLY),
                         HUBMAP_RACE_DAY_MEMCARD_SAVE_AFTER_DELETE);
        break;
    }
    case HUBMAP_TRANSITION_CONFIRMING_LOADDELETE:
        ShowDialog(HUBMAP_PLAYMODE_LOADDELETE);
        break;
    case HUBMAP_TRANSITION_CONFIRMING_DELETING:
        ShowDialog(HUBMAP_CONFIRMING_DELETED_RACEDAY);
        break;
    case HUBMAP_TRANSITION_CONFIRMING_DELETED:
        ShowDialog(HUBMAP_CONFIRMED_DELETED_RACEDAY);
        break;
    default:
        break;
    }
}

// Shows the dialog that belongs to mCurState. The button order matters, because
// HandleButtonPressed only asks whether the second one was pressed.
void FEHubMapStateManager::HandleShowDialog() {
    SetTreeInput(false);
    switch (mCurState) {
    case HUBMAP_PLAYMODE_SELECT_OFFLINE:
        FEDialogScreen::ShowDialog(kSelectOfflineText, 2, kSoloButton, kSplitButton, 0, true);
        break;
    case HUBMAP_PLAYMODE_CREATE_OFFLINE:
        FEDialogScreen::ShowDialog(kCreateOfflineText, 2, kSoloButton, kSplitButton, 0, true);
        break;
    case HUBMAP_RACEDAY_CREATE_NEEDS_PROFILE:
        FEDialogScreen::ShowOk(kNeedsProfileText);
        break;
    case HUBMAP_PLAYMODE_LOADDELETE:
        FEDialogScreen::ShowDialog(kLoadDeleteText, 2, kLoadButton, kDeleteButton, 0, true);
        break;
    case HUBMAP_CONFIRMING_DELETED_RACEDAY: {
        Gameplay::GHubRecord record;
        // The longer text names the save and is used for shared race days only; without a record
        // the plain question is asked.
        if (!SelectedRecord(record) || !record.GetIsShared()) {
            FEDialogScreen::ShowYesNo(kDeleteText);
            break;
        }
        // The save name comes from outside: it is only ever an argument.
        char name[kSaveNameSize];
        bSafeStrCpy(name, record.GetSaveName() ? record.GetSaveName() : "");
        char text[1024];
        FE::String::LocSNPrintf(text, static_cast<int>(sizeof(text)),
                                Localize::GetLocalizedString(kDeleteSharedText),
                                static_cast<const char *>(name));
        // No is the first button and Yes the second, so "second" in HandleButtonPressed means
        // delete.
        FEDialogScreen::ShowDialog(text, Localize::GetLocalizedString(FEDialogScreen::kLabelNo),
                                   Localize::GetLocalizedString(FEDialogScreen::kLabelYes), nullptr, true);
        break;
    }
    case HUBMAP_CONFIRMED_DELETED_RACEDAY:
        FEDialogScreen::ShowOk(kDeletedText);
        break;
    case HUBMAP_RACEDAY_INTRO_DIALOG:
        FEDialogScreen::ShowOk(kRaceDayIntroText);
        break;
    case HUBMAP_CAREER_INTRO_DIALOG:
        FEDialogScreen::ShowOk(kCareerIntroText);
        break;
    default:
        break;
    }
}

// Tells only the second button from the rest: it stands for split screen, delete or yes, depending
// on the dialog.
void FEHubMapStateManager::HandleButtonPressed(unsigned button) {
    const bool second = button == FEDialogScreen::GetButtonHash(1);
    switch (mCurState) {
    case HUBMAP_PLAYMODE_SELECT_OFFLINE:
        if (second)
            mIsSplitScreenHub = true;
        // Two screens go: the dialog and the map below it.
        StartOfflineGame(2);
        break;
    case HUBMAP_PLAYMODE_CREATE_OFFLINE: {
        mIsSplitScreenHub = second;
        FEMapScreen *map = FEMapScreen::sInstance;
        // Read before DeleteTiers, while the map still has its selection; without a map the slot
        // is -1.
        const int slot = map ? map->GetCustomHubSlotId() : -1;
        DeleteTiers();
        SwitchChildManager(new FERaceDayStateManager(this, second ? 1 : 0, static_cast<int8_t>(slot)),
                           HUBMAP_RACE_DAY_CREATE, mNumScreensPushed);
        break;
    }
    case HUBMAP_RACEDAY_CREATE_NEEDS_PROFILE:
    case HUBMAP_RACEDAY_INTRO_DIALOG:
    case HUBMAP_CAREER_INTRO_DIALOG:
        PopBack(HUBMAP_MAIN);
        break;
    case HUBMAP_PLAYMODE_LOADDELETE: {
        // Deleting needs a second question, which HandleStateChange asks once this dialog is
        // popped.
        if (second) {
            PopBack(HUBMAP_TRANSITION_CONFIRMING_DELETING);
            break;
        }
        Gameplay::GHubRecord record;
        // Multiplayer race days are not loaded through this offline path.
        if (!SelectedRecord(record) || record.GetPlayMode() == PLAY_MODE_MULTIPLAYER)
            break;
        const bool split = record.GetPlayMode() == PLAY_MODE_SPLIT;
        if (split)
            mIsSplitScreenHub = true;
        // The map stays under the settings (only the dialog goes): its
        // selected race day is the one the settings' end starts.
        SwitchChildManager(new FERaceDaySettingsStateManager(
                               this, split ? 1 : 0, FERaceDaySettingsStateManager::ORIGIN_MAP, false),
                           HUBMAP_RACE_DAY_SETTINGS_FROM_CREATE, 1);
        break;
    }
    case HUBMAP_CONFIRMING_DELETED_RACEDAY:
        if (second) {
            FEMapScreen *map = FEMapScreen::sInstance;
            // The command needs the hub the map has selected, so it runs while the tiers are still
            // loaded. The details are then hidden and refreshed, as they described the race day
            // that is gone.
            DALHubCommands::DeleteCustomMapHub del;
            del.mCustomHub = map ? map->GetSelectedHub() : nullptr;
            if (del.mCustomHub)
                gTheDALManager.HandleCommand(&del, -1);
            if (map) {
                map->SetDetailsDisplay(false);
                map->UpdatedDetailsForSelectedHub();
            }
            PopForward(HUBMAP_TRANSITION_CONFIRMING_DELETED);
        } else {
            PopBack(HUBMAP_TRANSITION_CONFIRMING_LOADDELETE);
        }
        break;
    case HUBMAP_CONFIRMED_DELETED_RACEDAY:
        PopForward(HUBMAP_TRANSITION_RACE_DAY_MEMCARD_SAVE_AFTER_DELETE);
        break;
    default:
        break;
    }
    // Every case ends in a break, so the input that HandleShowDialog turned off comes back
    // whichever button was pressed.
    SetTreeInput(true);
}

// Refreshes the track streamer's loading when a screen goes away in the map state. The race-day
// and car-selection entries are left out.
void FEHubMapStateManager::HandlePackageDestructed() {
    if (mCurState == HUBMAP_MAIN && mEntryPoint != HUBMAP_ENTER_RACEDAY &&
        mEntryPoint != HUBMAP_ENTER_CAR_SELECT)
        TheTrackStreamer.RefreshLoading();
}

// Plays the way back only when the flow is left backwards; going on to a hub has exit kExitToHub.
// mEntryPoint is read as it stands now, so a king entry that Start turned into the career one uses
// CAM2BCK.
void FEHubMapStateManager::HandleFlowDone() {
    if (mExitPoint == 0)
        PlayTreeCamera(mEntryPoint != HUBMAP_ENTER_CAREER ? "FEICECAM_CAM8BCK" : "FEICECAM_CAM2BCK");
}
