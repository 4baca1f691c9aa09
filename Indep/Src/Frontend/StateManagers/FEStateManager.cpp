/*
 * Routes front-end events down a chain of flows and carries out their screen changes step by step.
 * Input goes to the deepest active manager, whose handlers ask for a push, pop, switch or exit.
 * Apart from a push, such a request is mostly stored in members while the current screen is told
 * to leave. When that screen is destroyed, OnScreenDestructed calls ProcessScreenTransition, which
 * performs the next stored step or leaves one more screen. A finished flow reports to its parent,
 * which detaches it and may start another.
 */
#include "Frontend/StateManagers/FEStateManager.hpp"

#include "FEng/FEMessageIds.hpp"
#include "FEng/FEPackage.hpp"
#include "Frontend/FEAnyMovieScreen.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Nokra/bPrintf.hpp"
#include "generated/Events/EDeleteChildManager.hpp"

#include <cstring>

FEStateManager::FEStateManager(FEStateManager *parent) : mParentManager(parent) {}

FEStateManager::FEStateManager(FEStateManager *parent, int entryPoint)
    : mEntryPoint(entryPoint), mParentManager(parent) {}

FEStateManager::~FEStateManager() {
    // Deletes the child directly, not through an event; its destructor does the same, so the whole
    // branch below goes at once.
    DeleteChildManagers(false);
    mStateOptions.DeleteAllElements();
    delete[] mNextScreen;
}

void FEStateManager::DeleteChildManagers(bool deferred) {
    if (!mChildManager)
        return;
    // A child often reports its end from its own methods, which are still on the call stack. The
    // deferred path therefore hands it to an event instead of deleting it here. Either way the
    // pointer is cleared, so the child is detached immediately.
    if (deferred)
        EDeleteChildManager::Create(mChildManager);
    else
        delete mChildManager;
    mChildManager = nullptr;
}

FEStateManager *FEStateManager::GetDeepest() {
    FEStateManager *m = this;
    while (FEStateManager *child = m->GetActiveChild())
        m = child;
    return m;
}

bool FEStateManager::GetCanSkipMovie() {
    // The global flag lets any flow's movie be skipped, whatever the flow's own flag says.
    return mCanSkipMovie || gSkipMovieFromTimeOut != 0;
}

void FEStateManager::OnEvent(int event) {
    if (FEStateManager *child = GetActiveChild())
        child->OnEvent(event);
    else
        HandleEvent(event);
}

eMenuSoundTriggers FEStateManager::OnNotifySound(unsigned msg, eMenuSoundTriggers trigger) {
    if (FEStateManager *child = GetActiveChild())
        return child->OnNotifySound(msg, trigger);
    return HandleNotifySound(msg, trigger);
}

void FEStateManager::OnRefresh() {
    if (FEStateManager *child = GetActiveChild())
        child->OnRefresh();
    else
        HandleRefresh();
}

void FEStateManager::OnScreenTick() {
    if (FEStateManager *child = GetActiveChild())
        child->OnScreenTick();
    else
        HandleScreenTick();
}

void FEStateManager::OnPadButton(ePadButton button) {
    if (FEStateManager *child = GetActiveChild()) {
        child->OnPadButton(button);
        return;
    }
    // Switches on an int because only the first and last button numbers have enumerators. Values
    // without a case, such as PAD_ACCEPT, are dropped here; accept and start have their own
    // notifications.
    switch (static_cast<int>(button)) {
    case 0:
        HandlePadButton0();
        break;
    case 1:
        HandlePadButton1();
        break;
    case 2:
        HandlePadButton2();
        break;
    case 3:
        HandlePadButton3();
        break;
    case 4:
        HandlePadButton4();
        break;
    case 5:
        HandlePadButton5();
        break;
    case 6:
        HandlePadButton6();
        break;
    case 7:
        HandlePadButton7();
        break;
    case 8:
        HandlePadButton8();
        break;
    case 9:
        HandlePadButton9();
        break;
    case PAD_LTRIGGER:
        HandleLTrigger();
        break;
    case PAD_RTRIGGER:
        HandleRTrigger();
        break;
    default:
        break;
    }
}

void FEStateManager::OnPadButtonRelease(ePadButton button) {
    if (FEStateManager *child = GetActiveChild()) {
        child->OnPadButtonRelease(button);
        return;
    }
    switch (static_cast<int>(button)) {
    case 0:
        HandlePadButton0Release();
        break;
    case 1:
        HandlePadButton1Release();
        break;
    case 2:
        HandlePadButton2Release();
        break;
    case 3:
        HandlePadButton3Release();
        break;
    case 4:
        HandlePadButton4Release();
        break;
    case 5:
        HandlePadButton5Release();
        break;
    case 6:
        HandlePadButton6Release();
        break;
    case 7:
        HandlePadButton7Release();
        break;
    case 8:
        HandlePadButton8Release();
        break;
    case 9:
        HandlePadButton9Release();
        break;
    case PAD_LTRIGGER:
        HandleLTriggerRelease();
        break;
    case PAD_RTRIGGER:
        HandleRTriggerRelease();
        break;
    default:
        // Anything else is taken as the name hash of a released button object and passed on whole.
        HandleButtonReleased(static_cast<unsigned>(button));
        break;
    }
}

void FEStateManager::OnOptionSelected(unsigned option, ePadButton button) {
    FEStateManager *m = GetDeepest();
    // The choice is recorded before the handler runs, because the handler may change mCurState.
    // New entries go to the head, so SetInitialOption finds the latest first.
    m->mStateOptions.AddHead(new FEStateOption(m->mCurState, static_cast<int>(option)));
    m->HandleOptionSelected(option, button);
}

void FEStateManager::OnExitAll() {
    FEStateManager *m = GetDeepest();
    // A child that has already finished can still be attached; it is dropped before this manager
    // begins its own exit. ExitAll then climbs, as each finished manager calls OnExitAll on its
    // parent.
    m->DeleteChildManagers(true);
    m->HandleExitAll();
}

void FEStateManager::OnExitComplete() {
    GetDeepest()->HandleExitComplete();
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackagePop(1);
}

void FEStateManager::OnScreenConstructed(MenuScreen *screen) {
    // Each manager on the way down counts the screen, so a parent's count includes those of its
    // active descendants. Only the deepest one runs the handler and restores the selection.
    ++mNumScreensPushed;
    if (FEStateManager *child = GetActiveChild()) {
        child->OnScreenConstructed(screen);
        return;
    }
    HandleScreenConstructed();
    SetInitialOption(screen);
}

void FEStateManager::OnScreenDestructing(MenuScreen *screen) {
    const FEPackage *pkg = screen ? screen->GetPackage() : nullptr;
    if (!pkg || pkg->OldControllers == 0)
        return;
    // Mirrors the counting in OnScreenConstructed along the active chain. The check against 0
    // matters because Exit(false) clears the count while screens are still up.
    for (FEStateManager *m = this; m; m = m->GetActiveChild())
        if (m->mNumScreensPushed > 0)
            --m->mNumScreensPushed;
}

void FEStateManager::OnScreenDestructed() {
    if (FEStateManager *child = GetActiveChild()) {
        child->OnScreenDestructed();
        return;
    }
    // The hook runs before the transition, so a request it stores is picked up in the same pass.
    HandleScreenDestructed();
    ProcessScreenTransition();
}

void FEStateManager::OnChildFlowDone(int exitPoint) {
    DeleteChildManagers(true);
    HandleChildFlowDone(exitPoint);
    // A child pushed with state -1 borrows the parent's state for its lifetime. From state 3 the
    // push gives current -1 and previous 3; this restores 3, unless the handler has moved on.
    // HandleStateChange is not called for it.
    if (mCurState == -1) {
        mCurState = mPrevState;
        mPrevState = -1;
    }
}

// Restores the option last chosen in the current state, then forgets that entry and all newer
// ones, since going back makes them stale. With entries for states 2, 1, 0 from the head and
// current state 1, those for 2 and 1 are removed and 0 stays.
void FEStateManager::SetInitialOption(MenuScreen *screen) {
    FEStateOption *found = nullptr;
    for (FEStateOption *o = mStateOptions.GetHead(); o != mStateOptions.EndOfList(); o = o->GetNext())
        if (o->mState == mCurState) {
            found = o;
            break;
        }
    if (!found)
        return;
    // Copied out because the loop deletes the found entry.
    const int option = found->mOption;
    for (;;) {
        FEStateOption *head = mStateOptions.RemoveHead();
        const bool last = head == found;
        delete head;
        if (last)
            break;
    }
    if (screen)
        screen->SetInitialOptionUsingDescHash(option);
}

FEStateManager::ePadButton FEStateManager::TranslateFEButtonHash(unsigned msg) {
    // Relies on the ten pressed messages being consecutive, so the offset is the button number.
    // Released messages are looked up one by one, and press and release give the same result.
    if (msg >= PAD_BUTTON0 && msg <= PAD_BUTTON9)
        return static_cast<ePadButton>(msg - PAD_BUTTON0);
    static constexpr unsigned kReleased[10] = {
        PAD_BUTTON0_RELEASED, PAD_BUTTON1_RELEASED, PAD_BUTTON2_RELEASED, PAD_BUTTON3_RELEASED,
        PAD_BUTTON4_RELEASED, PAD_BUTTON5_RELEASED, PAD_BUTTON6_RELEASED, PAD_BUTTON7_RELEASED,
        PAD_BUTTON8_RELEASED, PAD_BUTTON9_RELEASED};
    for (int i = 0; i < 10; ++i)
        if (msg == kReleased[i])
            return static_cast<ePadButton>(i);
    // The :: prefix selects the global message IDs; without it these names would mean the class's
    // own enumerators.
    switch (msg) {
    case ::PAD_LTRIGGER:
    case PAD_LTRIGGER_RELEASED:
        return PAD_LTRIGGER;
    case ::PAD_RTRIGGER:
    case PAD_RTRIGGER_RELEASED:
        return PAD_RTRIGGER;
    case ::PAD_ACCEPT:
    case PAD_ACCEPT_RELEASED:
        return PAD_ACCEPT;
    case ::PAD_START:
    case PAD_START_RELEASED:
        return PAD_START;
    case BUTTON_PRESSED:
    case BUTTON_RELEASED:
        return PAD_BUTTON_PRESSED;
    default:
        return PAD_BUTTON_UNDEFINED;
    }
}

bool FEStateManager::IsGameMode(int mode) {
    for (FEStateManager *m = this; m; m = m->GetActiveChild())
        if (m->HandleIsGameMode(mode))
            return true;
    return false;
}

void FEStateManager::ChangeState(int state) {
    // Both states are stored before the hook runs, since the hook may read them, change state
    // again or exit.
    mPrevState = mCurState;
    mCurState = state;
    int depth = 0;
    for (const FEStateManager *m = mParentManager; m; m = m->mParentManager)
        ++depth;
    bPrintf("FEFlow: flow %d state %d -> %d\n", depth, mPrevState, mCurState);
    HandleStateChange();
}

void FEStateManager::CopyLastScreen(const char *name) {
    // Names longer than 127 characters are cut. strncpy adds no terminator to a full copy, so the
    // last byte is set by hand.
    std::strncpy(mLastScreenPushed, name ? name : "", kScreenNameSize - 1);
    mLastScreenPushed[kScreenNameSize - 1] = 0;
}

void FEStateManager::Push(const char *name, int state) {
    ChangeState(state);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackagePush(name, 0);
    CopyLastScreen(name);
}

void FEStateManager::Switch(const char *name, unsigned leaveMsg, int state, int numScreensToPop) {
    // The count, state and name must all be in place by the time the leaving screen is destroyed,
    // as ProcessScreenTransition reads them then.
    mNumScreensToPop = numScreensToPop;
    SetNextState(state);
    LeaveCurrentScreen(leaveMsg);
    SetNextScreen(name);
}

void FEStateManager::SetNextScreen(const char *name) {
    // Keeps its own copy, because the name is used only after the old screen has gone, when the
    // caller's string may no longer exist. Null just cancels a waiting push.
    delete[] mNextScreen;
    mNextScreen = nullptr;
    if (!name)
        return;
    const size_t n = std::strlen(name);
    mNextScreen = new char[n + 1];
    std::memcpy(mNextScreen, name, n + 1);
}

void FEStateManager::LeaveCurrentScreen(unsigned leaveMsg) {
    FEPackage *pkg = cFEng::mInstance ? cFEng::mInstance->FindPackageWithControl() : nullptr;
    // Error screens lie over the flow's screen, so the search walks down past them to the package
    // that should really leave.
    while (pkg && pkg->bErrorScreen) {
        FEMinNode *below = pkg->prev;
        pkg = below && below != FENodeMarker ? static_cast<FEPackage *>(below) : nullptr;
    }
    // Packages are found by their name; the file name may carry a device.
    const char *name = pkg ? pkg->GetName() : nullptr;
    // With no package to send the leave message to, the exit counts as complete at once and the
    // pop is queued directly.
    if (!name || !*name) {
        OnExitComplete();
        return;
    }
    cFEng::mInstance->QueuePackageMessage(leaveMsg, name, nullptr);
    cFEng::mInstance->QueueGameMessage(leaveMsg, name, 0xFF);
}

void FEStateManager::PushMovie(const char *name, int state, bool skippable) {
    SetCanSkipMovie(skippable);
    ChangeState(state);
    FEAnyMovieScreen::PushMovie(name);
}

void FEStateManager::SwitchMovie(const char *name, int state) {
    ChangeState(state);
    FEAnyMovieScreen::SwitchMovie(name);
}

void FEStateManager::PushChildManager(FEStateManager *child, int state) {
    ChangeState(state);
    SetChildManager(child);
    if (mChildManager)
        StartChildManager();
}

void FEStateManager::SwitchChildManager(FEStateManager *child, int state, int numScreensToPop) {
    ChangeState(state);
    // The child waits here until the old screens are gone; ProcessScreenTransition then attaches
    // and starts it. The state, unlike in Switch, changes immediately.
    mNextManager = child;
    mNumScreensToPop = numScreensToPop;
    LeaveCurrentScreen(LEAVE_FORWARD);
}

void FEStateManager::Exit(bool bPopScreens) {
    // A zero count makes the transition below report to the parent at once and leaves the screens
    // up. Otherwise they are left one at a time, one per pass.
    if (!bPopScreens)
        mNumScreensPushed = 0;
    mSubState = FESUBSTATE_EXITING;
    mNextManager = mParentManager;
    ProcessScreenTransition();
}

void FEStateManager::ExitAll() {
    if (mParentManager)
        mExitingAllStateManagers = true;
    Exit(true);
}

// Performs at most one waiting step per call, in a fixed order: state, next screen, dialog, exit,
// next manager. Each destroyed screen brings the next call.
void FEStateManager::ProcessScreenTransition() {
    if (mNextStateValid) {
        // Cleared before ChangeState, since HandleStateChange may call Exit, which re-enters this
        // method and would otherwise apply the state twice.
        mNextStateValid = false;
        ChangeState(mNextState);
    }
    if (mNextScreen) {
        // With a count of 2 the first pass leaves a second screen and the next pass pushes; with 1
        // the push comes at once.
        --mNumScreensToPop;
        if (mNumScreensToPop > 0) {
            LeaveCurrentScreen(LEAVE_BACK);
            return;
        }
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackagePush(mNextScreen, 0);
        CopyLastScreen(mNextScreen);
        delete[] mNextScreen;
        mNextScreen = nullptr;
        return;
    }
    if (mSubState == FESUBSTATE_SWITCHING_DIALOG) {
        mSubState = FESUBSTATE_NONE;
        HandleShowDialog();
        return;
    }
    if (mSubState == FESUBSTATE_EXITING && mNumScreensPushed > 0) {
        LeaveCurrentScreen(LEAVE_BACK);
        return;
    }
    if (!mNextManager)
        return;
    if (mNextManager == mParentManager) {
        // Marking the flow finished before calling the parent stops GetActiveChild from routing
        // anything back to it.
        mSubState = FESUBSTATE_INVALID;
        mNextManager = nullptr;
        if (mExitingAllStateManagers) {
            HandleFlowDone();
            mParentManager->OnExitAll();
        } else {
            // The parent hears first here. HandleFlowDone can still run on this object afterwards
            // because the parent's deletion of it is deferred.
            mParentManager->OnChildFlowDone(mExitPoint);
            HandleFlowDone();
        }
        return;
    }
    --mNumScreensToPop;
    if (mNumScreensToPop > 0) {
        LeaveCurrentScreen(LEAVE_BACK);
        return;
    }
    SetChildManager(mNextManager);
    // Cleared before the start, because a child can finish inside Start and lead the parent to
    // store another manager here; clearing later would lose it.
    mNextManager = nullptr;
    StartChildManager();
}
