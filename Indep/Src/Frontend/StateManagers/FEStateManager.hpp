/*
 * Defines the base of all flows: entry points that pass events to the deepest active manager,
 * empty hooks for a flow to override, and protected requests that change state, screen or child. A
 * derived flow implements Start and calls the requests from its hooks. Most requests fill the
 * pending members and take effect only after a screen is destroyed, so the current state can lag
 * behind the request.
 */
#pragma once
// Every front-end flow is a state manager: a tree with the front-end
// manager at its root, each manager with at most one child. The deepest
// active manager gets the player's input; managers drive screens only
// through cFEng and wait for a screen they left to be destroyed before
// pushing the next one.

#include "Nokra/bList.hpp"
#include "QivXSound/QivXSound.hpp"

class MenuScreen;

// Remembers which option was chosen in which state, so that the selection can be restored when the
// flow returns there.
class FEStateOption : public bTNode<FEStateOption> {
public:
    FEStateOption(int state, int option) : mState(state), mOption(option) {}
    int mState;
    int mOption;
};

// A manager owns its child and its pending screen name but not its parent. Requests share one set
// of pending members, so a second request made before the first has finished overwrites it.
class FEStateManager {
public:
    // A released button object's name hash also travels as one of these, so
    // the type holds any 32-bit value.
    enum ePadButton : unsigned int {
        // Only the ends of the range are named; buttons 1 to 8 travel as plain numbers cast to
        // this type.
        BUTTON_0 = 0,
        BUTTON_9 = 9,
        PAD_LTRIGGER = 10,
        PAD_RTRIGGER = 11,
        PAD_ACCEPT = 12,
        PAD_START = 13,
        PAD_BUTTON_PRESSED = 14,
        PAD_BUTTON_UNDEFINED = 15,
    };
    enum eSubStates {
        // Marks a flow that has reported its end; it may stay attached for a while but gets no
        // more events.
        FESUBSTATE_INVALID = -1,
        FESUBSTATE_NONE = 0,
        FESUBSTATE_SWITCHING_DIALOG = 1,
        FESUBSTATE_EXIT_ALL = 2,
        FESUBSTATE_EXITING = 3,
    };
    // Used as the state while a child runs on top; OnChildFlowDone then puts the previous state
    // back.
    enum eGlobalStates { FESTATE_MANAGER_PUSHED_TO_TOP = -1 };
    // Sent to a leaving package. The back message is also used for every further screen that a
    // multi-screen switch or an exit removes, even if the first one left forward.
    static constexpr unsigned int LEAVE_BACK = 0x93E8A57Cu;
    static constexpr unsigned int LEAVE_FORWARD = 0x2E76EDFBu;
    static constexpr int kScreenNameSize = 128;

    explicit FEStateManager(FEStateManager *parent);
    FEStateManager(FEStateManager *parent, int entryPoint);
    // A copy would share the raw child and screen name pointers, and both destructors would delete
    // them.
    FEStateManager(const FEStateManager &) = delete;
    FEStateManager &operator=(const FEStateManager &) = delete;
    virtual ~FEStateManager();

    // The versions in this class that route downward do so one level at a time through the virtual
    // call, so a manager on the way can step in. The non-virtual notifications below jump straight
    // to the deepest manager.
    virtual void OnEvent(int event);
    virtual eMenuSoundTriggers OnNotifySound(unsigned msg, eMenuSoundTriggers trigger);
    virtual void OnPadButton(ePadButton button);
    virtual void OnPadButtonRelease(ePadButton button);
    virtual void OnRefresh();
    virtual void OnScreenConstructed(MenuScreen *screen);
    virtual void OnScreenDestructed();
    virtual void OnScreenTick();
    virtual void SetCanSkipMovie(bool b) { mCanSkipMovie = b; }
    virtual bool GetCanSkipMovie();
    virtual void Start() = 0;
    virtual void SetInitialOption(MenuScreen *screen);

    // The hooks do nothing by default, so a flow overrides just the events it cares about; the few
    // that return a value or act are the exceptions.
    virtual void HandleAnimationLoaded(const char *, const char *) {}
    virtual void HandleAutosave() {}
    virtual void HandleButtonPressed(unsigned) {}
    virtual void HandleButtonReleased(unsigned) {}
    virtual void HandleButtonHighlight(unsigned) {}
    virtual void HandleChildFlowStart() {}
    virtual void HandleChildFlowDone(int) {}
    virtual void HandleEasterEggActivated(int) {}
    virtual void HandleEnterComplete() {}
    virtual void HandleEnterStarted() {}
    virtual void HandleShowScreen() {}
    virtual void HandleHideScreen() {}
    virtual void HandleEvent(int) {}
    // By default an exit-all request is obeyed at once. An override must call ExitAll itself at
    // some point, or the request stops at this flow.
    virtual void HandleExitAll() { ExitAll(); }
    virtual void HandleExitComplete() {}
    virtual void HandleFlowDone() {}
    virtual bool HandleIsGameMode(int) { return false; }
    virtual void HandleMouseChanged() {}
    virtual void HandleMouseWheelDown() {}
    virtual void HandleMouseWheelUp() {}
    virtual void HandleMovieComplete() {}
    virtual void HandleMovieStarted() {}
    // Returning the trigger unchanged leaves the sound as it was asked for.
    virtual eMenuSoundTriggers HandleNotifySound(unsigned, eMenuSoundTriggers trigger) { return trigger; }
    virtual void HandleOnlineDisconnect() {}
    virtual void HandleOnlineGameDisconnect() {}
    virtual void HandleOptionHighlighted(unsigned) {}
    virtual void HandleOptionSelected(unsigned, ePadButton) {}
    virtual void HandlePackageDestructed() {}
    virtual void HandlePadAccept() {}
    virtual void HandlePadBack() {}
    virtual void HandlePadDown() {}
    virtual void HandlePadButton0() {}
    virtual void HandlePadButton1() {}
    virtual void HandlePadButton2() {}
    virtual void HandlePadButton3() {}
    virtual void HandlePadButton4() {}
    virtual void HandlePadButton5() {}
    virtual void HandlePadButton6() {}
    virtual void HandlePadButton7() {}
    virtual void HandlePadButton8() {}
    virtual void HandlePadButton9() {}
    virtual void HandlePadButton0Release() {}
    virtual void HandlePadButton1Release() {}
    virtual void HandlePadButton2Release() {}
    virtual void HandlePadButton3Release() {}
    virtual void HandlePadButton4Release() {}
    virtual void HandlePadButton5Release() {}
    virtual void HandlePadButton6Release() {}
    virtual void HandlePadButton7Release() {}
    virtual void HandlePadButton8Release() {}
    virtual void HandlePadButton9Release() {}
    virtual void HandleLTrigger() {}
    virtual void HandleLTriggerRelease() {}
    virtual void HandlePadLeft(unsigned) {}
    virtual void HandlePadUp() {}
    virtual void HandlePadRight(unsigned) {}
    virtual void HandlePadStart() {}
    virtual void HandlePadQuit() {}
    virtual void HandleRefresh() {}
    virtual void HandleRTrigger() {}
    virtual void HandleRTriggerRelease() {}
    virtual void HandleScreenConstructed() {}
    virtual void HandleScreenDestructed() {}
    virtual void HandleScreenTick() {}
    virtual void HandleScreenTimeout() {}
    // Gets no argument, so an override has to tell from mCurState which dialog is meant.
    virtual void HandleShowDialog() {}
    virtual void HandleSignInComplete() {}
    // Runs after each ChangeState with the new state already in mCurState. It may call Exit, as
    // the movie flow does.
    virtual void HandleStateChange() {}
    virtual void HandleWidgetValueChanged(unsigned, unsigned) {}

    // Notifications that go to the deepest active manager's hook.
    void OnAutosave() { GetDeepest()->HandleAutosave(); }
    void OnButtonHighlight(unsigned h) { GetDeepest()->HandleButtonHighlight(h); }
    void OnButtonPressed(unsigned h) { GetDeepest()->HandleButtonPressed(h); }
    void OnEasterEggActivated(int i) { GetDeepest()->HandleEasterEggActivated(i); }
    void OnEnterComplete() { GetDeepest()->HandleEnterComplete(); }
    void OnEnterStarted() { GetDeepest()->HandleEnterStarted(); }
    void OnHideScreen() { GetDeepest()->HandleHideScreen(); }
    void OnShowScreen() { GetDeepest()->HandleShowScreen(); }
    void OnPadAccept() { GetDeepest()->HandlePadAccept(); }
    void OnPadBack() { GetDeepest()->HandlePadBack(); }
    void OnPadDown() { GetDeepest()->HandlePadDown(); }
    void OnPadStart() { GetDeepest()->HandlePadStart(); }
    void OnPadUp() { GetDeepest()->HandlePadUp(); }
    void OnPadQuit() { GetDeepest()->HandlePadQuit(); }
    void OnSignInComplete() { GetDeepest()->HandleSignInComplete(); }
    void OnMovieComplete() { GetDeepest()->HandleMovieComplete(); }
    void OnMovieStarted() { GetDeepest()->HandleMovieStarted(); }
    void OnMouseChanged() { GetDeepest()->HandleMouseChanged(); }
    void OnMouseWheelUp() { GetDeepest()->HandleMouseWheelUp(); }
    void OnMouseWheelDown() { GetDeepest()->HandleMouseWheelDown(); }
    void OnOptionHighlighted(unsigned o) { GetDeepest()->HandleOptionHighlighted(o); }
    void OnPadLeft(unsigned h) { GetDeepest()->HandlePadLeft(h); }
    void OnPadRight(unsigned h) { GetDeepest()->HandlePadRight(h); }
    void OnWidgetValueChanged(unsigned a, unsigned b) { GetDeepest()->HandleWidgetValueChanged(a, b); }
    void OnOptionSelected(unsigned option, ePadButton button);
    void OnExitAll();
    void OnExitComplete();
    void OnScreenDestructing(MenuScreen *screen);
    // Concerns this manager itself, not the deepest one: it runs on the parent when the child is
    // attached but not yet started.
    void OnChildFlowStart() { HandleChildFlowStart(); }
    void OnChildFlowDone(int exitPoint);

    static ePadButton TranslateFEButtonHash(unsigned msg);
    bool IsGameMode(int mode);

    int GetCurState() const { return mCurState; }
    int GetPrevState() const { return mPrevState; }
    int GetNextState() const { return mNextState; }
    int GetEntryPoint() const { return mEntryPoint; }
    void SetEntryPoint(int entryPoint) { mEntryPoint = entryPoint; }
    int GetExitPoint() const { return mExitPoint; }
    void SetExitPoint(int exitPoint) { mExitPoint = exitPoint; }
    // Points into this object's buffer, so it is valid only while the manager lives and changes
    // with the next push. Pops and movies do not update it.
    const char *GetNameOfLastScreenPushed() const { return mLastScreenPushed; }
    int GetNumScreensPushed() const { return mNumScreensPushed; }
    int GetSubState() const { return mSubState; }
    FEStateManager *GetChildManager() const { return mChildManager; }
    FEStateManager *GetParentManager() const { return mParentManager; }
    // The child when it exists and is not finished.
    FEStateManager *GetActiveChild() const {
        // A finished child is treated as absent, so events fall back to this manager even before
        // the child is detached.
        return mChildManager && mChildManager->mSubState != FESUBSTATE_INVALID ? mChildManager : nullptr;
    }
    FEStateManager *GetDeepest();
    int GetNumStateOptions() const { return mStateOptions.CountElements(); }
    void DeleteChildManagers(bool deferred);

protected:
    void ChangeState(int state);
    void Push(const char *name, int state);
    // The two pops differ only in the leave message. The state passed in takes effect when the
    // screen has been destroyed, not on return.
    void PopBack(int state) { Pop(LEAVE_BACK, state); }
    void PopForward(int state) { Pop(LEAVE_FORWARD, state); }
    // The count includes the current screen: 0 and 1 both leave only that one, and 2 leaves one
    // more before the new screen is pushed.
    void SwitchBack(const char *name, int state, int numScreensToPop) {
        Switch(name, LEAVE_BACK, state, numScreensToPop);
    }
    void SwitchForward(const char *name, int state, int numScreensToPop) {
        Switch(name, LEAVE_FORWARD, state, numScreensToPop);
    }
    // Takes effect at once because no screen has to leave first.
    void ShowDialog(int state) {
        ChangeState(state);
        HandleShowDialog();
    }
    void SwitchDialogForward(int state) {
        // Set before the pop so that the pass after the screen's destruction shows the dialog, by
        // which time the new state is current.
        mSubState = FESUBSTATE_SWITCHING_DIALOG;
        PopForward(state);
    }
    void PushMovie(const char *name, int state, bool skippable);
    void SwitchMovie(const char *name, int state);
    void PushChildManager(FEStateManager *child, int state);
    void SwitchChildManager(FEStateManager *child, int state, int numScreensToPop);
    // A single argument selects the other overload and is the pop flag: Exit(0) would keep the
    // screens up and leave the exit point unchanged.
    void Exit(int exitPoint, bool bPopScreens) {
        mExitPoint = exitPoint;
        Exit(bPopScreens);
    }
    void Exit(bool bPopScreens);
    void ExitAll();

    int mCurState = 0;
    int mEntryPoint = 0;
    // Reported to the parent as it stands, so a flow that exits without choosing an exit point
    // gives -1.
    int mExitPoint = -1;
    int mNextState = -1;
    int mPrevState = -1;
    int mSubState = FESUBSTATE_NONE;
    char mLastScreenPushed[kScreenNameSize] = {};
    // Owned here. Non-null means that a push is waiting for the old screen to go.
    char *mNextScreen = nullptr;
    // A separate flag is needed because -1 is itself a usable state and cannot mean that none is
    // waiting.
    bool mNextStateValid = false;
    bool mExitingAllStateManagers = false;
    // Includes the screens of active descendants. An exit that pops screens reports to the parent
    // only once this is 0.
    int mNumScreensPushed = 0;
    int mNumScreensToPop = 0;
    FEStateManager *mParentManager = nullptr;
    FEStateManager *mChildManager = nullptr;
    // Holds what follows the last screen: the parent means this flow ends, another manager means a
    // child to start, and null means neither.
    FEStateManager *mNextManager = nullptr;
    bTList<FEStateOption> mStateOptions;
    bool mCanSkipMovie = false;

private:
    void SetNextState(int state) {
        mNextState = state;
        mNextStateValid = true;
    }
    void Pop(unsigned leaveMsg, int state) {
        SetNextState(state);
        LeaveCurrentScreen(leaveMsg);
    }
    void Switch(const char *name, unsigned leaveMsg, int state, int numScreensToPop);
    void SetNextScreen(const char *name);
    void LeaveCurrentScreen(unsigned leaveMsg);
    void SetChildManager(FEStateManager *child) {
        // Must come before the assignment, since it clears mChildManager. The new child must not
        // be the current one, which is handed over for deletion here.
        DeleteChildManagers(true);
        mChildManager = child;
    }
    void StartChildManager() {
        // Needs a non-null child. The parent's hook runs first, so it can prepare before the child
        // pushes its own screen.
        OnChildFlowStart();
        mChildManager->Start();
    }
    void ProcessScreenTransition();
    void CopyLastScreen(const char *name);
};
