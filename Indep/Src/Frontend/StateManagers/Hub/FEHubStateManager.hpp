/*
 * Declares the state numbers, entry and exit codes and per-player car records behind one hub
 * visit. InitCarsBroughtIn fills a table of cars by type and player, and the lookups, repair and
 * reward code all read that table, so it has to be filled before they run. A car picked by
 * scrolling is first parked in the pending arrays; the screen tick later hands it to
 * ProcessPendingCarChanges, which makes the real switch and updates the data layer. Steps that
 * differ between hub variants are virtual, and CreateHubStateManager picks the variant.
 */
#pragma once
// One visit to a race day: the post-race sequence (celebrations, reward
// markers, reward car), the hub menu, picking an event, a race mode and a
// car, repairs, options and the memory card, and the race launch. The hub
// root runs it as its child and receives its exit point.

#include <cstdint>

#include "Database/DataLogic/MarkerSystem.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubKind.hpp"
#include "eventsys/Zodeze.hpp"

// These types appear below only in references and pointers, so incomplete declarations are enough.
// Code that touches their members needs the full headers.
class FETreeDataList;
class MHubEventChanged;
class MHubEventChangedAcknowledge;
class MHubCarChanged;
class MHubCarChangedAcknowledge;
class MHubEventLoad;
class GHub;
namespace DALVehicleCommands {
struct CarInfo;
}

// Travels as a plain int through the constructor. ENTRY_REPAIRSCREEN also selects the info text in
// InitRepairCarsScreen, where it takes precedence over the split-screen texts.
enum eFEHubEntryPoint { ENTRY_NONE = 0, ENTRY_REPAIRSCREEN = 1 };

enum eFEHubExitPoint {
    EXIT_NONE = 0,
    EXIT_TO_FE = 1,
    EXIT_TO_MAIN_MENU = 2,
    EXIT_START_EVENT = 3,
    EXIT_AFTER_REWARDS = 4,
    EXIT_RESTART_STATE_MANAGER_SPLITSCREEN_REPLAY = 5,
    EXIT_RESTART_STATE_MANAGER_TO_REPAIR_SCREEN = 6,
    EXIT_RESTART_STATE_MANAGER_GENERAL = 7,
};

// There is no "none" value: mFEStype starts as FES_TRACK_RECORD_BROKEN, so its value alone does
// not say that a celebration is due.
enum eFEStype { FES_TRACK_RECORD_BROKEN = 0, FES_HUB_WON = 1, FES_HUB_DOMINATED = 2 };

// Practice races go straight to car selection while set.
extern bool HideShadowOptions;

// The protected base keeps the hub-kind members usable here and in derived hubs, while outside
// callers cannot reach them.
class FEHubStateManager : public FEStateManager, protected FEHubKind {
public:
    // Values the hub never enters (online lists, leaderboards, shadow cars,
    // repair-all dialogs) keep their numbers only.
    enum eFEHubState {
        // The numbers are written out and have gaps (8, 9 and 15, for example), so adding a state
        // does not shift the others.
        STATE_INITIALIZING = 0,
        STATE_MAIN = 1,
        STATE_OPTIONS = 2,
        STATE_SELECTING_CAR = 3,
        STATE_SELECTING_CAR_ACTIONS = 4,
        STATE_SELECTING_RACE = 5,
        STATE_SELECTING_RACE_CAR = 6,
        STATE_SELECTING_RACE_MODE = 7,
        STATE_MARKER_SELECTION_LOADING = 10,
        STATE_MARKER_SELECTION_ACTIVE = 11,
        STATE_MARKER_SELECTION_MADE = 12,
        STATE_CHALLENGECAR_SELECTION_LOADING = 13,
        STATE_CHALLENGECAR_SELECTION_ACTIVE = 14,
        STATE_BLUEPRINTSUMMARY_MANAGER = 16,
        STATE_FES_DOMINATE_LOADING = 17,
        STATE_FES_DOMINATE_ACTIVE = 18,
        STATE_DIALOG_TOTALED_CAR_FOR_EVENT = 25,
        STATE_DIALOG_DAMAGED_CAR_FOR_EVENT = 26,
        STATE_DIALOG_BLUEPRINTSUMMARY = 29,
        STATE_DIALOG_CONFIRM_RETIRE_NOTDOMINATED = 33,
        STATE_DIALOG_CONFIRM_EXIT_CAREER = 34,
        STATE_DIALOG_CONFIRM_QUIT = 35,
        STATE_DIALOG_WONHUB_LEAVE_CONFIRM = 38,
        STATE_DIALOG_DOMINATEHUB_LEAVE_CONFIRM = 39,
        STATE_SELECT_ASSIST = 40,
        STATE_SELECT_TRANSMISSION = 41,
        STATE_DIALOG_SELECT_ASSIST = 42,
        STATE_DIALOG_SELECT_TRANSMISSION = 43,
        // The common way onward: the reward car step jumps here when it has no hub, car or screen
        // to work with.
        STATE_NEXTSTEP_INFLOW = 47,
        STATE_IN_MEMCARD_FLOW = 51,
        STATE_SPLIT_SCREEN_CHECK_PLAYER_DAMAGE = 56,
        STATE_SPLIT_SCREEN_START_RACE = 57,
        STATE_SPLIT_SCREEN_WINNER_DIALOG_LOADING = 58,
        STATE_SPLIT_SCREEN_WINNER_DIALOG_ACTIVE = 59,
        STATE_SPLIT_SCREEN_DIALOG_EVENT_NA = 60,
        STATE_MAINREPAIRSCREEN_LOADING = 61,
        STATE_MAINREPAIRSCREEN_ACTIVE = 62,
        STATE_HUB_PROGRESS = 63,
        // One past the highest state number, 63, and not the number of names listed. It has to be
        // raised by hand if a state 64 is added.
        NUM_STATES = 64,
    };
    // The caller names only the means of payment. Which of the two marker stocks pays is decided
    // from the damage level of the highlighted car.
    enum eRepairUsing { REPAIR_USEMARKER = 0, REPAIR_USECASH = 1 };
    // Valid types are 0 to 4, the first index of mCarsBroughtIn. The backup car has a slot of its
    // own among them.
    static constexpr int kNumCarTypes = 5;
    // Sizes the per-player arrays. Loops that fill cars run to mNumPlayers instead, which
    // therefore must not exceed 2.
    static constexpr int kMaxPlayers = 2;
    // Means an empty slot, no selection yet or no switch pending, depending on the field. Handle 0
    // is not treated as "no car".
    static constexpr int kNoCar = -1;
    // Car switches wait this long after the last highlight.
    static constexpr float kCarChangeDelay = 0.3f;
    static constexpr const char *kHubPackage = "FEHubOnline.fng";
    static constexpr const char *kRepairPackage = "FEHubForcedCarRepair.fng";
    static constexpr const char *kCelebrationPackage = "FESdominate.fng";
    static constexpr const char *kMarkerPackage = "FEMarkerSelection.fng";
    static constexpr const char *kRewardCarPackage = "FE_SelectRewardCar.fng";
    static constexpr const char *kProgressPackage = "FEHubProgress.fng";

    // Tells the repair screen whose cars to list and whose markers to spend. Both repair methods
    // check the index against 0 to 1 before using it.
    struct ForcedCarRepairData {
        int mPlayerIndex = 0;
    };

    static inline FEHubStateManager *mInstance = nullptr;
    // The track icon wanted (0 none) and whether a load is in flight.
    static inline uint32_t mLoadingIcon = 0;
    static inline bool mIsLoadingIcon = false;

    // The split-screen hub when the data layer says so, else the plain one.
    static FEHubStateManager *CreateHubStateManager(FEStateManager *parent, int entryPoint);

    FEHubStateManager(FEStateManager *parent, int entryPoint);
    ~FEHubStateManager() override;

    // Message handlers.
    virtual void OnMHubEventChanged(const MHubEventChanged &message);
    // Both acknowledge handlers do nothing here and are virtual so that a derived hub can react.
    virtual void OnMHubEventChangedAcknowledge(const MHubEventChangedAcknowledge &) {}
    virtual void OnMHubCarChangedAcknowledge(const MHubCarChangedAcknowledge &) {}
    virtual void OnMHubEventLoad(const MHubEventLoad &message);
    virtual void OnMHubCarChanged(const MHubCarChanged &message);

    virtual void GenerateEventNamesPreview(FETreeDataList &list);
    virtual void ShowCarListPreview();
    virtual void UpdateScoresAndConditions();
    virtual void ChangeCarBasedOnCarHandle(int handle, int player, bool immediate);
    virtual void ChangeCarBasedOnCarHandleImm(int handle, int player, bool force);
    virtual void ProcessPendingCarChanges(bool force);
    virtual void SetGOpponentCarDamageLevel(int player);
    virtual bool IsRepairCarsScreenNeeded();
    virtual void InitMainRootMenu();
    virtual void NextStepInFlow();
    virtual void ShowCarActionsPreview(int handle);
    // Called as the last step of each completed car switch, after the data layer holds the new
    // car. An override can therefore read the new state.
    virtual void UpdateSwitchedToBackup(int) {}
    virtual void SetupHelp();
    virtual bool ShouldAutoSaveAtEntry() { return mShouldSaveAtEntry; }
    virtual bool ShouldAutoSaveAtExit() { return mShouldSaveAtExit; }
    virtual void RepairFromMainRepairScreen(eRepairUsing how);
    virtual bool InitialOptionHighlightAction();

    void Start() override;
    void HandleButtonPressed(unsigned button) override;
    void HandleChildFlowDone(int exitPoint) override;
    void HandleEvent(int event) override;
    void HandleExitAll() override;
    void HandleFlowDone() override;
    bool HandleIsGameMode(int mode) override;
    void HandleOnlineDisconnect() override {}
    void HandleOptionHighlighted(unsigned option) override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    void HandlePadBack() override;
    void HandlePadButton1() override {}
    void HandlePadButton4() override {}
    void HandlePadButton5() override;
    void HandlePadLeft(unsigned) override;
    void HandleScreenConstructed() override;
    // The tick is what makes deferred car switches happen. Without it a highlighted car would stay
    // pending until someone forces the switch.
    void HandleScreenTick() override { ProcessPendingCarChanges(false); }
    void HandleShowDialog() override;
    void HandleStateChange() override;

    void ExitAllManagers(int exitPoint);
    bool ShouldExitHub() const { return false; }

    // Cars (brought in, switching, damage, detuning, repairs).
    void InitCarsBroughtIn();
    void InitNumRepairMarkers();
    unsigned GetCarTypeFromHandle(int handle, int player) const;
    static unsigned GetDALHubCarTypeFromDALEventModeType(int mode);
    static int GetVehicleCommandsRaceModeFromDalHubMode(unsigned type);
    void GetCarHandleAndNameHashForType(unsigned type, int &handle, uint32_t &nameHash, int player) const;
    uint32_t GetCarNameHash(int handle, int player) const;
    uint32_t GetCarManuLogoHash(int handle, int player) const;
    void ChangeCarBasedOnEventIndex(unsigned eventIndex, int player, bool immediate);
    void DetunePerformance();
    void ResetPerformanceDetuning();
    void SetWasInHubOnAllCars();
    void InitRepairCarsScreen();
    void InitMarkerSelectionScreen(FEMarkerManager::BasketType basket);
    void InitChallengeCarSelectionScreen();
    bool GetBluePrintInfoForCar(int handle, DALVehicleCommands::CarInfo &info, int &blueprintNumber) const;

    // Previews, the track icon and the track information.
    void SetCarListAsPreview();
    void UpdateTrackPreview(unsigned eventIndex);
    static void OnLoadStreamingTextureComplete(void *loaded);
    void ReleaseTrackPreviewIcon();
    void InitTrackPreviewWindowInfo();
    void InitHubProgressScreen();

    // Read by tests and the split-screen hub.
    unsigned GetEventIndex() const { return mEventIndex; }
    int GetHubExitPoint() const { return mHubExitPoint; }
    int GetNumPlayers() const { return mNumPlayers; }
    int GetCarBroughtIn(int type, int player) const { return mCarsBroughtIn[type][player]; }
    int GetSelectedCarHandle(int player) const { return mSelectedCarHandle[player]; }
    int GetPendingChangeCarHandle(int player) const { return mPendingChangeCarHandle[player]; }
    int GetBackupCarType(int player) const { return mBackupCarType[player]; }
    bool GetMarkerScreenDominated() const { return mMarkerScreenDominated; }
    eFEStype GetFEStype() const { return mFEStype; }
    int CountRegisteredHandlers() const;

protected:
    void RegisterZODEZEHandlers();
    void LaunchEvent();
    bool CheckCareerDominateRetireOk();
    void QuitHub();
    // The menu's tree input, when the hub screen exists.
    static void SetTreeInput(bool on);
    static bool IsFiltered(int option);
    static void FilterOptions(FETreeDataList &list);
    // A value of the data layer; 0 when it answers nothing.
    static int DALInt(int id, int i1 = -1, int i2 = -1, int i3 = -1);
    // Zero, negative values and an unanswered query all count as false.
    static bool DALFlag(int id) { return DALInt(id) > 0; }

    // Also picks the first car: when no current car is known, InitCarsBroughtIn takes the one
    // matching this event's mode.
    unsigned mEventIndex = 0;
    bool mShouldSaveAtEntry = true;
    bool mShouldSaveAtExit = true;
    bool mInitialOptionHighlightAction = false;
    // Five handles, one for each of the OnMHub handlers declared above.
    Zodeze::HHANDLER mHHFEOnHubEventChanged{};
    Zodeze::HHANDLER mHHFEOnHubEventChangedAcknowledge{};
    Zodeze::HHANDLER mHHFEOnHubCarChanged{};
    Zodeze::HHANDLER mHHFEOnHubCarChangedAcknowledge{};
    Zodeze::HHANDLER mHHFEOnHubEventLoad{};
    // 5 is one past the last slot, so it means "no backup" until InitCarsBroughtIn reads the
    // stored type.
    int mBackupCarType[kMaxPlayers] = {5, 5};
    // Indexed by type first, then by player. Holds car handles, with kNoCar for an empty slot.
    int mCarsBroughtIn[kNumCarTypes][kMaxPlayers];
    // The car last switched to, not the one highlighted. Unforced switches compare against it to
    // skip repeated work.
    int mSelectedCarHandle[kMaxPlayers] = {kNoCar, kNoCar};
    // The handle found in the slot that mBackupCarType names, or kNoCar when there is no backup
    // type.
    int mCarThatHasBackup[kMaxPlayers] = {kNoCar, kNoCar};
    int mHubExitPoint = EXIT_NONE;
    ForcedCarRepairData mForcedCarRepairData;
    bool mMarkerScreenDominated = false;
    eFEStype mFEStype = FES_TRACK_RECORD_BROKEN;
    bool mEntryRepairScreenShown = false;
    bool mHasCarActionsPreview = false;
    bool mFESWinDone = false;
    bool mFESDominateDone = false;
    bool mHubWonLeaveConfirm = false;
    bool mHubDominatedLeaveConfirm = false;
    bool mHubWasJustDominated = false;
    bool mHubWasJustWon = false;
    bool mTrackRecordFESshown = false;
    bool mDisconnected = true;
    int mHubTypeIndex = 0;
    // At most one waiting switch per player; a newer request overwrites the older one. kNoCar
    // means nothing is waiting, and the time stored beside it then has no meaning.
    int mPendingChangeCarHandle[kMaxPlayers] = {kNoCar, kNoCar};
    int mPendingChangeCarTimeRequested[kMaxPlayers] = {};
};

// The hub currently played; null outside a race day.
GHub *FEHubCurrentHub();
