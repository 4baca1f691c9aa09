#pragma once
// The boot flow: an ordered list of boot steps (black backdrop, controller
// check, language choice, the card's boot check, the logo and attract
// movies, the splash with its start prompt, the card's auto-load), walked
// one entry at a time. The console's subclass supplies the middle of the
// list.

#include "Frontend/IUnplugErrorAllowable.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bList.hpp"

class FEBootFlowStateManager;

struct FEBootFlowStateParameters {
    bool mbIsMovie = false;
    bool mbSkippable = false;
    float mfSkippableAfter = 0.0f;
    int mnNextState = 0;
    int mnTimeOut = -1;
    const char *mpcName = "";
    bool mbIsScreen = false;
};

class FEBootFlowState : public bTNode<FEBootFlowState> {
public:
    static constexpr int kNameSize = 256;
    FEBootFlowState(int state, const FEBootFlowStateParameters &params, FEBootFlowStateManager *manager);
    virtual ~FEBootFlowState() {}
    // Skippable as the entry says, or once it has run its skippable-after
    // time.
    virtual bool CanSkip();
    // Fires once: the timer stops when the time-out is seen.
    virtual bool HasTimedOut();
    virtual void StartTimer();
    // Seconds since StartTimer (negative while the timer is stopped).
    float GetElapsed() const;

    char macName[kNameSize];
    bool mbSkippable;
    float mfSkippableAfter;
    bool mbIsMovie;
    bool mbIsScreen;
    int mState;
    int mNextState;
    int mnTimeOut;
    FEBootFlowStateManager *mpStateManager;
    Timer mTimer;
};

class FEMovieBootFlowState : public FEBootFlowState {
public:
    using FEBootFlowState::FEBootFlowState;
    ~FEMovieBootFlowState() override {}
};

class FEBootFlowStateManager : public FEStateManager, public IUnplugErrorAllowable {
public:
    enum eFEBootFlowState {
        STATE_TERMINAL_STATE = -1,
        STATE_ATTRACT = 0,
        STATE_AUTOLOAD = 1,
        STATE_BACKDROP = 2,
        STATE_BOOTCHECK = 3,
        STATE_CONTROLLER_CHECK = 4,
        STATE_QIV_LOGO = 5,
        STATE_HI_DEF = 6,
        STATE_ENABLE_HOME_MENU = 7,
        STATE_LANGUAGE_SELECT = 8,
        STATE_PSA = 9,
        STATE_SPLASH = 10,
        STATE_NUM_MAIN_STATES = 11,
        STATE_DO_AUTOLOAD = 12,
        STATE_DO_BACKDROP = 13,
        STATE_DO_BOOTCHECK = 14,
        STATE_DO_CONTROLLER_CHECK = 15,
        STATE_DO_LANGUAGE_SELECT = 16,
        STATE_DO_SPLASH = 17,
        STATE_POP_BACKDROP = 18,
        STATE_SHOWING_SCREEN = 19,
        STATE_PLAYING_ATTRACT = 20,
        STATE_PLAYING_QIV_LOGO = 21,
        STATE_PLAYING_HI_DEF = 22,
        STATE_PLAYING_MOVIE = 23,
        STATE_NUM_TOTAL_STATES = 24,
    };
    enum eEntryPoint { ENTRY_MAIN = 0, ENTRY_ATTRACT = 1 };
    enum eExitPoint { EXIT_NORMAL = 0, EXIT_TIMEOUT = 1, NUM_EXIT_POINTS = 2 };

    static constexpr unsigned int kBlackPolyObject = 0x98c469ebu;
    static constexpr unsigned int kNoControllerText = 0x6acfd225u;
    static constexpr float kSplashPromptAfter = 5.0f;
    static constexpr float kSplashAttractAfter = 30.0f;

    FEBootFlowStateManager(FEStateManager *parent, int entryPoint);
    ~FEBootFlowStateManager() override;
    // Builds the console's flow.
    static FEBootFlowStateManager *CreateInstance(FEStateManager *parent, int entryPoint);

    virtual FEBootFlowState *AddState(int state, int timeOut, bool skippable);
    virtual FEBootFlowState *AddScreenState(int state, const char *packageName, int timeOut, bool skippable,
                                            int nextState, float skippableAfter);
    virtual FEBootFlowState *AddMovieState(int state, const char *movieName, int timeOut, bool skippable,
                                           int nextState, float skippableAfter);
    virtual FEBootFlowState *AddMovieState(int state, const char *movieName, bool skippable, int nextState,
                                           float skippableAfter);
    virtual void BuildLanguageList();
    virtual Timer CalculateLastJoyEventTime();
    virtual void CheckForScreenTimeout();
    virtual void CheckForNextScreen();
    virtual bool DoControllerCheck() = 0;
    virtual FEBootFlowState *FindAttractNode();
    virtual int GetScreenTimeoutValue() { return -1; }
    virtual void JumpToAttract();
    virtual void PopToNextState();
    virtual void GotoNextState();
    virtual void InitStateList() = 0;

    void Start() override;
    void HandleChildFlowDone(int result) override;
    void HandleMovieComplete() override;
    void HandleMovieStarted() override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    void HandleScreenConstructed() override;
    void HandleScreenDestructed() override {}
    void HandleScreenTick() override;
    void HandleStateChange() override;
    bool HandleIsGameMode(int mode) override;
    void HandlePadAccept() override;
    void HandleLTrigger() override {}
    void HandleRTrigger() override {}
    void HandlePadStart() override;
    void HandleButtonPressed(unsigned button) override;
    void HandleShowDialog() override;
    bool IsUnplugMessageAllowed() override { return true; }

    // For the flow's tests.
    FEBootFlowState *GetCurrentEntry() const { return mpCurStateNode; }
    const bTList<FEBootFlowState> &GetStateList() const { return mStateList; }
    bool IsPastSplash() const { return bPastSplash; }
    bool DidBootCheckFail() const { return mBootCheckFailed; }
    const Timer &GetSplashTimer() const { return mTimer; }

protected:
    FEBootFlowState *Append(int state, const FEBootFlowStateParameters &params);
    void UpdateBlackPoly();
    // Makes the next list entry current and clears loading screens before
    // the steps that must be seen; answers it (null at the list's end).
    FEBootFlowState *AdvanceEntry();

    Timer mTimer{Timer::kUnset};
    bTList<FEBootFlowState> mStateList;
    FEBootFlowState *mpAttractStateNode = nullptr;
    FEBootFlowState *mpCurStateNode = nullptr;
    bool mBootCheckFailed = false;
    bool bShowBlackPoly = true;
    bool bPastSplash = false;
    bool mbIsSmokeTest = false;
    bool mbIsDebug = false;
};

// Seconds from `start` to `now`: the signed tick difference; a stopped timer
// gives a negative time.
float BootFlowElapsed(const Timer &start, const Timer &now);
