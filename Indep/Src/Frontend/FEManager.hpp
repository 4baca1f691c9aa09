#pragma once
// The front-end manager. The single instance exists from the front end's
// start-up on (mInstance is null before).

#include "Frontend/FEManagerTables.hpp"

enum eGarageType {
    GARAGETYPE_NONE = 0,
    GARAGETYPE_MAIN_FE = 1,
    GARAGETYPE_CAREER_SAFEHOUSE = 2,
    GARAGETYPE_CUSTOMIZATION_SHOP = 3,
    GARAGETYPE_CUSTOMIZATION_SHOP_BACKROOM = 4,
    GARAGETYPE_CAR_LOT = 5,
};

#include "Frontend/StateManagers/FEStateManager.hpp"

extern int DrawFEng;

class MenuScreen;

// The root of the state-manager tree.
class FEManager : public FEStateManager {
public:
    static FEManager *mInstance;

    FEManager();
    ~FEManager() override;
    // Runs once the gradient screen is up: the boot flow for entry point 1,
    // else the main menu.
    void Start() override;
    void HandleScreenConstructed() override;
    void HandleChildFlowDone(int exitPoint) override;
    // Pushes the main menu's flow (CreateMainMenuStateManager) as child state 3.
    void GotoMainMenu(int entryPoint);
    // The flow the main menu runs: the main state manager for that entry.
    virtual FEStateManager *CreateMainMenuStateManager(int entryPoint);
    // True when the front end starts at one of the career's entry points.
    bool IsEntryPointCareer() const;

    // A pause request (reasons used by events: 0 pause, 1 safehouse, 2 car
    // lot, 8 and 9 messages, 10 movie); the screen comes up on the next update.
    virtual void OnPauseRequest(int reason, bool force, int player);
    // The flow of a granted pause: reasons 3, 4 and 5 the post-race flow in
    // its bundle (reason 3 in a post-race game mode makes none).
    void CreatePauseMenuFlow(int reason, bool force, int player);
    static const char *GetPauseBundleName() { return "GLOBAL\\InGamePause.bun"; }

    // Asks the data layer whether the spectator view may open.
    virtual void OnSpectatorModeRequest(int reason, bool force, int mode);
    // The matchup flow comes in its own bundle, under the root.
    virtual void OnPreRaceMatchupRequest();
    // By the start-up switch; by default only a headless run skips it.
    static bool IsPreRaceMatchupSkipped();
    virtual void OnUnpauseRequest();
    void CleanupPauseMenu();
    virtual void OnSignInComplete() {}
    // True when the manager or its active child chain is in that game mode.
    virtual bool IsGameMode(int mode) const {
        return const_cast<FEManager *>(this)->FEStateManager::IsGameMode(mode);
    }
    // Asks the data layer whether the crash mode may start.
    virtual void OnCrashFlowRequest(int reason, bool force, int mode);
    // Goes to the hub unless it is there.
    virtual void OnHubScreenRequest();
    // Stores a non-zero entry point for the front end to start at; while
    // racing, the flows go and the track is unloaded.
    virtual void OnQuitToFE(int entryPoint);
    // A series' results keep the game held.
    virtual void TeardownPostRace() {
        if (mCurState != FESTATE_SERIESPOSTRACE)
            OnUnpauseRequest();
    }
    // The hub's flow in its bundle, as child state 4.
    void GotoHub();
    // The current hub's event as the race the game flow loads; false when
    // there is no such race.
    static bool SetHubEventAsStartupRace(unsigned int eventIndex);
    // The music goes on after a pause, a movie or the results.
    void NotifyMusicFlow();
    // An online pause is refused while a cinematic plays.
    bool CanOnlinePause() const;
    // Nothing on this console.
    void SetRichPresence(int presence) { (void)presence; }
    void UpdateVisualEffects() {}
    static constexpr const char *kHubBundle = "GLOBAL\\InGameHub.bun";
    static constexpr const char *kPreRaceMatchupBundle = "GLOBAL\\PreRaceMatchup.bun";
    static constexpr const char *kPostRaceBundle = "GLOBAL\\InGamePostrace.bun";
    static constexpr const char *kMovieBundle = "GLOBAL\\InGameMovie.bun";
    static constexpr int kHubTrackStreamingSize = 0x600000;
    // A development switch: the next start of the menus goes straight to the
    // main menu with pad 1 driving, once.
    static inline int sDebugBootCar = 0;
    // The controller port of front-end player 0..3 (-1 none, 4 every port);
    // -1 for player 4 or more.
    virtual int GetPlayersJoystickPort(int player) const {
        return player >= 0 && player < 4 ? mPlayerJoyports[player] : -1;
    }
    // Ignored for player 4 or more; releasing a port drops its required
    // mark, setting one clears its controller-error wish.
    void SetPlayersJoystickPort(int player, int port);
    // 1 when the port is player 1's, else 0.
    int GetJoystickPortsPlayer(int port) const { return port == mPlayerJoyports[1] ? 1 : 0; }
    int GetCurrControllingPlayerJoyPort() const {
        return mCurrControllingPlayer >= 0 && mCurrControllingPlayer < 4
                   ? mPlayerJoyports[mCurrControllingPlayer]
                   : -1;
    }
    void SetQivTunqSecondButton();
    void SetWheelControllerConfigValidity();
    // Messages the manager sends to packages.
    static constexpr unsigned int kScreenConstructed = 0x1B244EC4u;
    static constexpr unsigned int kScreenDestructed = 0xBE3E422Bu;
    static constexpr unsigned int kGradientConstructed = 0x24186DC3u;
    static constexpr unsigned int kSilentInFrontEnd = 0x610FB233u;
    // Granted pauses whose flow was asked for.
    unsigned int mPauseFlowsRequested = 0;
    // The post-race flow kind the data layer gave the last reason-5 pause.
    int mPostRaceFlowType = -1;
    void OnScreenConstructed(MenuScreen *screen) override;
    void OnScreenDestructed() override;
    // The garage's camera shot ends, then the flows refresh.
    void OnRefresh() override;
    eMenuSoundTriggers OnNotifySound(unsigned msg, eMenuSoundTriggers trigger) override;
    // Saves the profile through the memory-card flow, entry 1.
    void HandleAutosave() override;
    void HandleExitAll() override { OnChildFlowDone(-1); }

    // What the front end is loading into (the loading screens read it).
    enum eFELoadingDirection {
        LS_LOADING_NONE = 0,
        LS_LOADING_HUB_FROM_FE = 1,
        LS_LOADING_FE_FROM_HUB = 2,
        LS_LOADING_EVENT_FROM_HUB = 3,
        LS_LOADING_HUB_FROM_EVENT = 4,
        LS_LOADING_DDAY = 5,
    };
    int mCurrentLoadingState = LS_LOADING_NONE;
    // The chosen event of the current hub.
    unsigned int mEventIndex = 0;
    // The interface's foreground, layer by layer, while DrawFEng is set.
    void Render();

    // The last port that drove the menus, per front-end player.
    int GetLastUsedFeJoyport() const {
        return mCurrControllingPlayer >= 0 && mCurrControllingPlayer < 4
                   ? mLastUsedFeJoyport[mCurrControllingPlayer]
                   : -1;
    }
    // For the controlling player, or all four when that is "everyone" (4 or more).
    void SetLastUsedFeJoyport(int port) {
        if (mCurrControllingPlayer >= 0 && mCurrControllingPlayer < 4)
            mLastUsedFeJoyport[mCurrControllingPlayer] = port;
        else
            for (int &p : mLastUsedFeJoyport)
                p = port;
    }
    int mCurrControllingPlayer = 0;
    int mCurrErroringPlayer = -1;
    int mPlayerJoyports[4] = {-1, -1, -1, -1};
    int mLastUsedFeJoyport[4] = {-1, -1, -1, -1};
    int mQivTunqDelay = 0;
    bool mQivTunqFirstButton = false;
    int mEventHash = 0;
    unsigned int mFEngOverflowMemPoolSize = 0;
    bool mNISIntroFlasherPlaying = false;

    bool mRestartDemo = false;
    int mPendingPauseReason = -1;
    bool mPendingPauseForce = false;
    int mPendingPausePlayer = 0;

    // Start-up, the per-frame update and the front end's start and stop.
    static void Init();
    static void InitICE();
    void Update();
    void StartFE();
    void StopFE();
    bool IsFEStarted() const { return mFEStarted; }
    unsigned int GetUpdateCount() const { return mUpdateCount; }

    eGarageType GetGarageType() const { return mGarageType; }
    void SetGarageType(eGarageType type) {
        mPreviousGarageType = mGarageType;
        mGarageType = type;
    }
    // The file-name prefix of a garage's images ("" for none).
    static const char *GetGaragePrefixFromType(eGarageType type);
    // The garage scene's file ("" for none).
    const char *GetGarageNameFromType() const;
    eGarageType mGarageType = GARAGETYPE_NONE;
    eGarageType mPreviousGarageType = GARAGETYPE_NONE;

private:
    bool mFEStarted = false;
    unsigned int mUpdateCount = 0;
};

// Marks the end of a start-up step begun at startTicks (`bGetTicker`); the
// console build reported long steps, this one keeps the call sites only.
void DetectMacroPause(int startTicks, const char *format, ...);
