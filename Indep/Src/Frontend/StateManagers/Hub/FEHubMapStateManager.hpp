#pragma once
// The hub map flow: the career between races. It shows the career's tree
// menu ("FEHubTree.fng"), the career's map ("FEHubMap.fng") or the race
// day's ("FERaceDayHubMap.fng"); from them the car selection that starts a
// race day, the race-day editor, the showdown kings, statistics, markers,
// code entry and saving. After the first unlock animation the career is
// saved once and the map's introduction shown once.

#include "Frontend/StateManagers/FEStateManager.hpp"

#include "Frontend/MenuScreens/HubMap/FEMapHub.hpp"

#include <cstdint>

class FEAnimMenuStateData;

// A development override of the hub acted on; 0 in normal play.
extern uint32_t debugHubKey;

class FEHubMapStateManager : public FEStateManager {
public:
    // The flow's states.
    enum eFEHubMapState {
        HUBMAP_MAIN = 0,
        HUBMAP_OPTIONS_VIEW = 1,
        HUBMAP_ANIMATION_VIEW = 2,
        HUBMAP_CAREER_FMV = 3,
        HUBMAP_CAREER_CROWN_ANIMATION = 4,
        HUBMAP_CAREER_OVERVIEW = 5,
        HUBMAP_CARLOT = 6,
        HUBMAP_STATS_SELECTION = 7,
        HUBMAP_CAREER_STATS = 8,
        HUBMAP_CUSTOMIZATION = 9,
        HUBMAP_CUSTOMIZATION_FROM_ICON = 10,
        HUBMAP_CARSELECT = 11,
        HUBMAP_CARSELECT_QUICKMATCH = 12,
        HUBMAP_DEBUG_CAR = 13,
        HUBMAP_ENTER_DEBUG_CAR = 14,
        HUBMAP_REQUIRED_CARS = 15,
        HUBMAP_REQUIRED_CARS_CUSTOMRACEDAY = 16,
        HUBMAP_CARS_MENU_SELECT = 17,
        HUBMAP_RACE_DAY_CREATE = 18,
        HUBMAP_RACE_DAY_DELETE_MENU = 19,
        HUBMAP_RACE_DAY_DELETE_CONFIRM_DIALOG = 20,
        HUBMAP_RACE_DAY_SETTINGS = 21,
        HUBMAP_RACE_DAY_SETTINGS_FROM_CREATE = 22,
        HUBMAP_TRANSITION_RACE_DAY_MEMCARD_SAVE_AFTER_DELETE = 23,
        HUBMAP_RACE_DAY_MEMCARD_SAVE_AFTER_DELETE = 24,
        HUBMAP_PLAYMODE_SELECT_OFFLINE = 25,
        HUBMAP_PLAYMODE_CREATE_OFFLINE = 26,
        HUBMAP_RACEDAY_CREATE_NEEDS_PROFILE = 27,
        HUBMAP_TRANSITION_CONFIRMING_LOADDELETE = 28,
        HUBMAP_PLAYMODE_LOADDELETE = 29,
        HUBMAP_TRANSITION_CONFIRMING_DELETING = 30,
        HUBMAP_CONFIRMING_DELETED_RACEDAY = 31,
        HUBMAP_TRANSITION_CONFIRMING_DELETED = 32,
        HUBMAP_CONFIRMED_DELETED_RACEDAY = 33,
        HUBMAP_SPECIAL_KING_FLOW_INTRO = 34,
        HUBMAP_SPECIAL_KING_FLOW_PROGRESS = 35,
        HUBMAP_SPECIAL_KING_FLOW_DEFEATED = 36,
        HUBMAP_SPECIAL_KING_FLOW_DEFEATED_SAVE = 37,
        HUBMAP_MAIN_LOAD_INTO_SETTINGS = 38,
        HUBMAP_MEMCARD_AUTOSAVE_ONE_TIME = 39,
        HUBMAP_MEMCARD_SAVE = 40,
        HUBMAP_MEMCARD_SELECT_DEVICE = 41,
        HUBMAP_RACEDAY_INTRO_DIALOG = 42,
        HUBMAP_CAREER_INTRO_DIALOG = 43,
        HUBMAP_DIALOG_HUB_HAS_WHEELIE_EVENT = 44,
        HUBMAP_WAITING_ON_DISK_ERROR = 45,
        HUBMAP_CODE_ENTRY = 46,
        HUBMAP_AUTOSAVE_CODE_ENTRY = 47,
        NUM_STATES = 48,
    };
    enum eHubMapOptionsEnter {
        HUBMAP_ENTER_CAREER = 0,
        HUBMAP_ENTER_RACEDAY = 1,
        HUBMAP_ENTER_CAR_SELECT = 2,
        HUBMAP_ENTER_KING_FLOW_INTRO = 3,
        HUBMAP_ENTER_KING_FLOW_PROGRESS = 4,
        HUBMAP_ENTER_KING_FLOW_DEFEATED = 5,
    };
    // The map ends with this when a race day is to be entered.
    static constexpr int kExitToHub = 2;
    static constexpr unsigned kTreeTitle = 0x5815a2b5u;
    static constexpr int kMovieNameSize = 64;
    static constexpr int kSaveNameSize = 512;
    // The not-eligible screen's race modes, in its order.
    enum eMode { MODE_GRIP = 0, MODE_DRIFT = 1, MODE_DRAG = 2, MODE_SPEED = 3, NUM_MODES = 4 };
    static inline FEHubMapStateManager *sInstance = nullptr;

    FEHubMapStateManager(FEStateManager *parent, int entryPoint);
    ~FEHubMapStateManager() override;
    static FEHubMapStateManager *CreateHubMapStateManager(FEStateManager *parent, int entryPoint) {
        return new FEHubMapStateManager(parent, entryPoint);
    }
    // Makes the first race day current for a visit from car selection.
    static bool EnterFirstRaceDay();
    // The same for the race day of that key.
    static bool EnterRaceDay(uint32_t hubKey);

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleOptionHighlighted(unsigned option) override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    void HandleChildFlowDone(int exitPoint) override;
    void HandlePadBack() override;
    void HandlePadAccept() override;
    void HandlePadLeft(unsigned) override;
    void HandleLTrigger() override;
    void HandleRTrigger() override;
    void HandlePadButton4() override;
    void HandleScreenTick() override;
    void HandleStateChange() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned button) override;
    void HandlePackageDestructed() override;
    void HandleFlowDone() override;
    virtual void StartCustomDayCreation();

    void NextStepInFlow();
    // The map's tiers again from the data layer, handed to the map screen.
    void LoadHubs();
    void SetInitState();
    // The tiers and their hubs; the map screen lets go of them first.
    void DeleteTiers();
    void StartOfflineGame(int numScreensToPop);
    bool IsPlayerEligibleToRace();
    // For each race mode (grip, drift, drag, speed): the hub asks for a
    // car of it and the player has none.
    void GetMissingModes(uint32_t hubKey, bool (&missing)[NUM_MODES]) const;
    void SetHubCars() {}
    void CheckForAliasLoaded();
    void SetupHelp();
    void SetRichPresence() {}
    // The hub the flow acts on: the development override when set.
    uint32_t HubKey() const { return debugHubKey ? debugHubKey : mActiveHubKey; }

    // The map takes the stick only while it is the flow's screen.
    bool IsMapMain() const { return mCurState == HUBMAP_MAIN; }

    uint32_t mActiveHubKey = 0;
    FEMapTierList mTierList;
    // Given by the data layer when the hubs are loaded.
    FEMapHub *mLastHubEntered = nullptr;
    FEAnimMenuStateData *mpStateData = nullptr;
    int mLastTreeState = HUBMAP_OPTIONS_VIEW;
    bool mIsSplitScreenHub = false;
    int mIndexOfRaceDayToBeDeleted = -1;
    char movieNameToPlay[kMovieNameSize] = {};
    bool mCrownAnimationPlayed = false;
    bool mNeedToFireIceCamDone = false;
    // While set, the map does not move its selection.
    bool mWaitingOnDiskError = false;

private:
    // The tree menu's rows, or its saved state again.
    void FillTree();
    // The tree's state kept while a child flow replaces it.
    void SaveTreeState();
    void SwitchFromTree(FEStateManager *child, int state);
    void PushMap(int state);
    // Accept on the map's main state, in the flow's order of cases.
    void AcceptOnMap();
    void PlayTreeCamera(const char *name) const;
    void SetTreeInput(bool on) const;
};
