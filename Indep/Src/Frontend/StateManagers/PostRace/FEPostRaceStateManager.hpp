#pragma once
// The post-race flows: the base every flow that runs when a race stops for
// its results derives from (its exit protocol and the way it sends the game
// on), and the factory that picks the flow for a kind of event.

#include "Frontend/StateManagers/FEStateManager.hpp"

namespace DALCareerCommands {
class CarDamageInfoFromRace;
}

class FEPostRaceStateManager : public FEStateManager {
public:
    enum eFEPostRaceType {
        FirstPlayableFlow = 0,
        NormalFlow = 1,
        SeriesFlow = 2,
        MatchupFlow = 3,
        SplitScreenFlow = 4,
        OnlineFlow = 5,
        Spectator = 6,
        PracticeFlow = 7,
        DemoFlow = 8,
        NUM_TYPES = 9,
    };
    enum eFEPostRaceState {
        POSTRACESTATE_REWARDS = 0,
        POSTRACESTATE_PLAYERLIST = 1,
        POSTRACESTATE_RESULTS = 2,
        POSTRACESTATE_MULTI_CLASS_RESULTS = 3,
        POSTRACESTATE_TOURNAMENT_RESULTS = 4,
        POSTRACESTATE_STATS = 5,
        POSTRACESTATE_OPTIONS = 6,
        POSTRACESTATE_WAITING = 7,
        POSTRACESTATE_EXIT_RESTART = 8,
        POSTRACESTATE_EXIT_TO_HUB = 9,
        POSTRACESTATE_EXIT_TO_HEAT = 10,
        POSTRACESTATE_EXIT_AFTER_TOTALING = 11,
        POSTRACESTATE_SPLIT_REWARDS = 12,
        POSTRACESTATE_PRACTICE = 13,
        SHADOW_WEBSITE_UPLOAD_MUST_BE_ONLINE = 14,
        SHADOW_WEBSITE_MAX_SHADOWS_EXIST = 15,
        SHADOW_CAPTURE_DIALOG = 16,
        SHADOW_CAPTURE_DIALOG_CONFIRM = 17,
        SHADOW_SAVE_LOCAL = 18,
        SHADOW_WEBSITE_UPLOAD_SUCCESSFUL = 19,
        SHADOW_WEBSITE_UPLOAD_UPLOADING = 20,
        SHADOW_WEBSITE_UPLOAD_SHADOW = 21,
        SHADOW_WEBSITE_UPLOAD_SHADOW_ERROR = 22,
        SHADOW_WEBSITE_UPLOAD_RETRY = 23,
        SHADOW_WEBSITE_UPLOADING_OVERWRITE = 24,
        STATE_RESTART_TOTALED = 25,
        STATE_RESTART_NOTOTALED = 26,
        POSTRACESTATE_CONFIRM_RESTART = 27,
        POSTRACESTATE_CONFIRM_RESTART_ONLINE = 28,
        POSTRACESTATE_TO_REPAIR = 29,
        POSTRACESTATE_REPAIR = 30,
        POSTRACESTATE_DAMAGE_DIALOG = 31,
    };
    enum ePlayerListState { PLAYERLIST_INTERIM = 0, PLAYERLIST_FINAL = 1 };
    // A repair child flow runs.
    static constexpr int POSTRACESTATE_REPAIR_FLOW = 36;
    // What a repair flow answers its parent.
    enum eFixCarExitReason { EXIT_RESTART = 0, EXIT_CANCEL = 1 };

    static const char *const kpacRewardsScreenName;
    static const char *const kpacStatsScreenName;
    static const char *const kpacPlayerListScreenName;
    static const char *const kpacInvalidString;

    explicit FEPostRaceStateManager(FEStateManager *parent);
    ~FEPostRaceStateManager() override;

    void Start() override { mbScreenConstructed = false; }
    void HandleScreenConstructed() override { mbScreenConstructed = true; }
    void HandleEnterComplete() override;
    void HandleFlowDone() override;
    bool HandleIsGameMode(int mode) override;

    // Asks for the flow's end in an exit state (8-11); before the first
    // screen is built the wish is kept and becomes an exit to the hub.
    void ExitPostRace(int exitState);
    // The post-race flows' exit rule: asked before the first screen is
    // built, the wish waits for the entry's end; the state is entered once.
    // True when the caller is to leave now.
    bool EnterExitState(int state);
    static void SetUpExitCameras();
    bool UploadStats() {
        mbUploadedStats = true;
        return true;
    }
    static bool CanSaveShadow() { return false; }
    // Player 0 gives 1 in split screen; every other case gives 0.
    static int GetNextPlayerID(int player);
    virtual void HandleStartResults() {}
    // Fills the rewards screen for the kind of event; without it nothing.
    virtual void SetupRewards(int player);
    // Fills a screen no flow shows.
    virtual void SetupMultiClassResults() {}
    virtual void SetupResults() {}
    // Fills the series standings; without the list nothing.
    virtual void SetupPlayerList(ePlayerListState mode);
    // Fills the statistics page for player 0 or 1; others change nothing.
    virtual void SetupStatsPage(int player);
    void SetupSingleRewards(int player);
    void SetupSplitScreenRewards(int player);
    // A restart that a damaged car may have to be repaired for first.
    void HandleRestartRequest(DALCareerCommands::CarDamageInfoFromRace *damage);
    virtual void HandleTotaledFixFlowDone(int result);
    virtual void HandleDamagedFixFlowDone(int result);

    bool mbUploadedShadow = false;
    bool mbUploadedStats = false;
    bool mbScreenConstructed = false;
    bool mbExited = false;
    bool mbShouldExit = false;
    bool mbIsOnlineRace = false;
    bool mbStartedFlow = false;
    bool mbContinueDisabled = false;
};

class SimplePostRaceFactory {
public:
    // Null for the kinds without a flow here.
    static FEStateManager *CreatePostRaceFlow(FEPostRaceStateManager::eFEPostRaceType type,
                                              FEStateManager *parent);
};
