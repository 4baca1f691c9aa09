/*
 * Walks the front end through its boot sequence, kept as a list of entries that Start builds and
 * mpCurStateNode steps along. Entering an entry's state makes HandleStateChange push its screen,
 * movie, dialog or child manager, or move straight on. Input, timeouts, finished movies and
 * finished child managers then lead to GotoNextState or PopToNextState, which both advance through
 * AdvanceEntry. The splash is the exception: it is timed by the manager's own mTimer and can jump
 * back to the attract movie. The terminal entry comes last and exits the flow.
 */
#include "Frontend/StateManagers/BootFlow/FEBootFlowStateManager.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/LanguageSelectScreen.hpp"
#include "Frontend/MenuScreens/SplashScreen.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Input/ActionQueue.hpp"
#include "Misc/BuildRegion.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"
#include "generated/Events/EMagicBlackCurtain.hpp"
#include "generated/Events/EMagicBlackCurtainOff.hpp"

#include <cstdint>

// Subtracts as unsigned and reads the result as signed, so the count may wrap between the two
// times: from 0xFFFFFFF0 to 0x10 is 32 ticks, or 0.008. 4000 ticks make 1.0, and a start later
// than now gives a negative result.
float BootFlowElapsed(const Timer &start, const Timer &now) {
    const int32_t ticks = static_cast<int32_t>(static_cast<uint32_t>(now.GetPackedTime()) -
                                               static_cast<uint32_t>(start.GetPackedTime()));
    return static_cast<float>(ticks) * 0.00025f;
}

FEBootFlowState::FEBootFlowState(int state, const FEBootFlowStateParameters &params,
                                 FEBootFlowStateManager *manager)
    : mbSkippable(params.mbSkippable), mfSkippableAfter(params.mfSkippableAfter), mbIsMovie(params.mbIsMovie),
      mbIsScreen(params.mbIsScreen), mState(state), mNextState(params.mnNextState),
      mnTimeOut(params.mnTimeOut), mpStateManager(manager), mTimer(Timer::kUnset) {
    // The name is copied, so the caller's string need not outlive the call. A null name becomes
    // empty and a long one is cut to fit with its terminator.
    bStrNCpy(macName, params.mpcName ? params.mpcName : "", kNameSize);
    macName[kNameSize - 1] = 0;
}

float FEBootFlowState::GetElapsed() const {
    return BootFlowElapsed(mTimer, RealTimer);
}

// With no delay set, the flag alone decides. Otherwise the entry also becomes skippable once the
// delay has passed, even if the flag is false: with 3.0 and false, a press at 2.9 is refused and
// one at 3.1 is taken.
bool FEBootFlowState::CanSkip() {
    if (mfSkippableAfter == 0.0f)
        return mbSkippable;
    return GetElapsed() > mfSkippableAfter ? true : mbSkippable;
}

// A timeout of -1 means the entry waits for ever. The limit itself does not count as passed, so 15
// expires only above 15.0, and the timer is then unset.
bool FEBootFlowState::HasTimedOut() {
    if (mnTimeOut == -1)
        return false;
    if (static_cast<float>(mnTimeOut) < GetElapsed()) {
        mTimer = Timer(Timer::kUnset);
        return true;
    }
    return false;
}

void FEBootFlowState::StartTimer() {
    mTimer = RealTimer;
}

FEBootFlowStateManager::FEBootFlowStateManager(FEStateManager *parent, int entryPoint)
    : FEStateManager(parent, entryPoint) {
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->ShowBlackPoly();
}

// The list owns its entries, so pointers returned by the Add methods are dead after this.
FEBootFlowStateManager::~FEBootFlowStateManager() {
    while (!mStateList.IsEmpty())
        delete mStateList.RemoveHead();
}

FEBootFlowState *FEBootFlowStateManager::Append(int state, const FEBootFlowStateParameters &params) {
    FEBootFlowState *entry = new FEBootFlowState(state, params, this);
    mStateList.AddTail(entry);
    return entry;
}

FEBootFlowState *FEBootFlowStateManager::AddState(int state, int timeOut, bool skippable) {
    FEBootFlowStateParameters p;
    p.mnTimeOut = timeOut;
    p.mbSkippable = skippable;
    return Append(state, p);
}

FEBootFlowState *FEBootFlowStateManager::AddScreenState(int state, const char *packageName, int timeOut,
                                                        bool skippable, int nextState, float skippableAfter) {
    FEBootFlowStateParameters p;
    p.mbIsScreen = true;
    p.mpcName = packageName;
    p.mnTimeOut = timeOut;
    p.mbSkippable = skippable;
    p.mnNextState = nextState;
    p.mfSkippableAfter = skippableAfter;
    return Append(state, p);
}

// A missing or empty movie name adds nothing and returns null, so the sequence simply goes on
// without that movie and callers must allow for null.
FEBootFlowState *FEBootFlowStateManager::AddMovieState(int state, const char *movieName, int timeOut,
                                                       bool skippable, int nextState, float skippableAfter) {
    if (!movieName || !movieName[0])
        return nullptr;
    FEBootFlowStateParameters p;
    p.mbIsMovie = true;
    p.mpcName = movieName;
    p.mnTimeOut = timeOut;
    p.mbSkippable = skippable;
    p.mnNextState = nextState;
    p.mfSkippableAfter = skippableAfter;
    return Append(state, p);
}

FEBootFlowState *FEBootFlowStateManager::AddMovieState(int state, const char *movieName, bool skippable,
                                                       int nextState, float skippableAfter) {
    // No timeout, so the movie ends by playing out or by being skipped.
    return AddMovieState(state, movieName, -1, skippable, nextState, skippableAfter);
}

// The order of the calls is the order of the boot. The terminal entry must be added after
// InitStateList, because reaching it exits the flow.
void FEBootFlowStateManager::Start() {
    AddState(STATE_BACKDROP, -1, false);
    if (DoControllerCheck())
        AddState(STATE_CONTROLLER_CHECK, -1, false);
    if (BuildRegion::ShowLanguageSelect())
        AddScreenState(STATE_LANGUAGE_SELECT, LanguageSelectScreen::kPackage, 15, false,
                       STATE_DO_LANGUAGE_SELECT, 0.0f);
    InitStateList();
    AddState(STATE_TERMINAL_STATE, -1, false);
    // An attract entry point starts at the attract movie, or at the head of the list when there is
    // none. The head always exists, since the backdrop was added above.
    if (mEntryPoint == ENTRY_ATTRACT) {
        mpCurStateNode = FindAttractNode();
        if (mpCurStateNode) {
            ChangeState(mpCurStateNode->mState);
            return;
        }
    }
    if (mEntryPoint == ENTRY_MAIN || mEntryPoint == ENTRY_ATTRACT) {
        mpCurStateNode = mStateList.GetHead();
        ChangeState(mpCurStateNode->mState);
    }
}

FEBootFlowState *FEBootFlowStateManager::FindAttractNode() {
    // Walked as plain nodes: the list's end is no state.
    for (bNode *n = mStateList.bList::GetHead(); n != mStateList.EndOfList(); n = n->GetNext())
        if (auto *s = static_cast<FEBootFlowState *>(n); s->mState == STATE_ATTRACT)
            return s;
    return nullptr;
}

// Does nothing until an attract entry has been entered once, as that is when HandleStateChange
// records the node. The position is set before the state changes because the movie's name is read
// from it.
void FEBootFlowStateManager::JumpToAttract() {
    if (!mpAttractStateNode)
        return;
    mpCurStateNode = mpAttractStateNode;
    PopForward(STATE_ATTRACT);
}

void FEBootFlowStateManager::UpdateBlackPoly() {
    FE::Object::SetScript("FeBlackScreen.fng", kBlackPolyObject,
                          bShowBlackPoly ? FEHashUpper("SHOW") : FEHashUpper("HIDE"), true);
}

// Moves to the following entry and returns it. At the end of the list it returns null and leaves
// the position alone, so callers then change no state.
FEBootFlowState *FEBootFlowStateManager::AdvanceEntry() {
    UpdateBlackPoly();
    if (!mpCurStateNode)
        return nullptr;
    bNode *after = mpCurStateNode->bNode::GetNext();
    if (after == mStateList.EndOfList())
        return nullptr;
    auto *next = static_cast<FEBootFlowState *>(after);
    mpCurStateNode = next;
    // No loading screen may cover what the player must answer.
    if (next->mState == STATE_LANGUAGE_SELECT || next->mState == STATE_CONTROLLER_CHECK ||
        next->mState == STATE_BOOTCHECK)
        ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
    return next;
}

void FEBootFlowStateManager::GotoNextState() {
    if (FEBootFlowState *next = AdvanceEntry())
        ChangeState(next->mState);
}

void FEBootFlowStateManager::PopToNextState() {
    if (FEBootFlowState *next = AdvanceEntry())
        PopForward(next->mState);
}

// A screen or movie entry is popped on the way to the next one; an entry of neither kind has its
// state changed without a pop.
void FEBootFlowStateManager::CheckForNextScreen() {
    EMagicBlackCurtain::Create();
    if (!mpCurStateNode || !mpCurStateNode->CanSkip())
        return;
    if (mpCurStateNode->mbIsMovie || mpCurStateNode->mbIsScreen)
        PopToNextState();
    else
        GotoNextState();
}

void FEBootFlowStateManager::CheckForScreenTimeout() {
    if (!mpCurStateNode || !mpCurStateNode->HasTimedOut())
        return;
    if (mpCurStateNode->mbIsMovie || mpCurStateNode->mbIsScreen)
        PopToNextState();
    else
        GotoNextState();
}

// Finds the latest action on the connected, enabled queues named FEng, in any letter case. It
// begins from mTimer, so input older than the splash is ignored, and it compares through
// BootFlowElapsed so that a wrapped clock still orders correctly.
Timer FEBootFlowStateManager::CalculateLastJoyEventTime() {
    Timer latest = mTimer;
    for (ActionQueue *q : ActionQueue::GetList()) {
        if (!q->IsConnected() || !q->IsEnabled() || !q->GetName() || bStrICmp(q->GetName(), "FEng") != 0)
            continue;
        if (BootFlowElapsed(latest, q->mActionTime) > 0.0f)
            latest = q->mActionTime;
    }
    return latest;
}

void FEBootFlowStateManager::HandleStateChange() {
    // Restarted on every state change, so skip delays and timeouts count from the latest state and
    // not from the start of the boot.
    if (mpCurStateNode)
        mpCurStateNode->StartTimer();
    switch (mCurState) {
    case STATE_TERMINAL_STATE:
        Exit(EXIT_NORMAL, true);
        return;
    case STATE_ATTRACT:
        mpAttractStateNode = mpCurStateNode;
        if (mpCurStateNode)
            PushMovie(mpCurStateNode->macName, STATE_PLAYING_MOVIE, mpCurStateNode->mbSkippable);
        return;
    case STATE_AUTOLOAD:
        EMagicBlackCurtainOff::Create();
        // After a failed boot check the auto-load is passed over.
        if (!mBootCheckFailed)
            PushChildManager(
                FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_AUTOLOAD),
                STATE_DO_AUTOLOAD);
        else
            GotoNextState();
        return;
    case STATE_BACKDROP:
        Push("FeBlackScreen.fng", STATE_DO_BACKDROP);
        return;
    case STATE_BOOTCHECK:
        PushChildManager(FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_BOOTCHECK),
                         STATE_DO_BOOTCHECK);
        return;
    case STATE_CONTROLLER_CHECK:
        // The dialog appears only when the input object exists and reports no pad; otherwise the
        // check passes at once.
        if (cFEngJoyInput::mInstance && !cFEngJoyInput::mInstance->IsAnyJoyPluggedIn())
            ShowDialog(STATE_DO_CONTROLLER_CHECK);
        else
            GotoNextState();
        return;
    case STATE_ENABLE_HOME_MENU:
        GotoNextState();
        return;
    case STATE_SPLASH:
        // Both the start prompt and the return to attract are measured from here.
        mTimer = RealTimer;
        Push(SplashScreen::GetFEngPackageName(), STATE_DO_SPLASH);
        return;
    default:
        break;
    }
    FEBootFlowState *entry = mpCurStateNode;
    if (!entry)
        return;
    // The entry is still current when its waiting state arrives, so this test stops a second push.
    // STATE_LANGUAGE_SELECT pushes the screen with STATE_DO_LANGUAGE_SELECT, and in that state the
    // two are equal and nothing happens.
    if (entry->mbIsMovie && entry->mNextState != mCurState)
        PushMovie(entry->macName, entry->mNextState, entry->mbSkippable);
    else if (entry->mbIsScreen && entry->mNextState != mCurState)
        Push(entry->macName, entry->mNextState);
}

void FEBootFlowStateManager::HandleShowDialog() {
    if (mCurState == STATE_DO_CONTROLLER_CHECK)
        FEDialogScreen::ShowOk(kNoControllerText);
}

void FEBootFlowStateManager::HandleButtonPressed(unsigned) {
    if (mCurState == STATE_DO_CONTROLLER_CHECK)
        PopToNextState();
}

// The language screen leaves through HandleOptionSelected and the splash through start, so accept
// must not advance either of them.
void FEBootFlowStateManager::HandlePadAccept() {
    if (mCurState != STATE_DO_LANGUAGE_SELECT && mCurState != STATE_DO_SPLASH)
        CheckForNextScreen();
}

void FEBootFlowStateManager::HandlePadStart() {
    if (mCurState != STATE_DO_SPLASH) {
        CheckForNextScreen();
        return;
    }
    // Start is ignored until the time at which the prompt may appear.
    if (BootFlowElapsed(mTimer, RealTimer) < kSplashPromptAfter)
        return;
    // A new game starts from the defaults; the auto-load fills what the card
    // holds.
    if (Qiv::Memcard::JyxMemcardInterface::sInstance)
        Qiv::Memcard::JyxMemcardInterface::sInstance->DefaultAllData();
    FESound::PlayId(1);
    bPastSplash = true;
    // Must be cleared before GotoNextState, which passes the flag on to the black screen through
    // UpdateBlackPoly.
    bShowBlackPoly = false;
    GotoNextState();
}

void FEBootFlowStateManager::HandleScreenTick() {
    if (mCurState != STATE_DO_SPLASH) {
        CheckForScreenTimeout();
        return;
    }
    // Read once, so all the comparisons in this tick use the same moment.
    const Timer now = RealTimer;
    if (BootFlowElapsed(CalculateLastJoyEventTime(), now) > kSplashAttractAfter ||
        BootFlowElapsed(mTimer, now) > kSplashAttractAfter) {
        JumpToAttract();
        mTimer = Timer(Timer::kUnset);
    }
    if (BootFlowElapsed(mTimer, now) >= kSplashPromptAfter && SplashScreen::mInstance)
        SplashScreen::mInstance->ShowPressStart();
}

void FEBootFlowStateManager::HandleChildFlowDone(int result) {
    // Recorded before moving on, because the auto-load entry reads it. Only the boot check's
    // failure is kept; an auto-load result changes nothing here.
    if (mCurState == STATE_DO_BOOTCHECK && result == Qiv::Memcard::MCStateManager::EXIT_FAILED)
        mBootCheckFailed = true;
    GotoNextState();
}

void FEBootFlowStateManager::HandleScreenConstructed() {
    if (mCurState == STATE_DO_LANGUAGE_SELECT) {
        BuildLanguageList();
        return;
    }
    // The backdrop waits for nobody: once it is up, the garage's own black cover can go and the
    // flow advances without popping it.
    if (mCurState == STATE_DO_BACKDROP) {
        if (FeGarageMain::spInstance)
            FeGarageMain::spInstance->HideBlackPoly();
        GotoNextState();
    }
}

void FEBootFlowStateManager::HandleMovieStarted() {
    // The splash's background movie loops.
    if (mCurState == STATE_DO_SPLASH)
        MoviePlayer::SetLooping(true);
}

void FEBootFlowStateManager::HandleMovieComplete() {
    // The splash's movie is only its background, so its end must not advance the flow.
    if (mCurState != STATE_DO_SPLASH)
        PopToNextState();
}

// The option is the language number itself, as BuildLanguageList stores it in each row.
void FEBootFlowStateManager::HandleOptionSelected(unsigned option, ePadButton) {
    if (mCurState != STATE_DO_LANGUAGE_SELECT)
        return;
    Localize::SetCurrentLanguage(static_cast<Localize::eLanguages>(option));
    PopToNextState();
}

bool FEBootFlowStateManager::HandleIsGameMode(int mode) {
    return mode == FE_GAME_MODE_BOOTFLOW;
}

// Puts the current language first, then the other valid ones in number order. With 3 current and 0
// to 4 valid, the rows are 3, 0, 1, 2, 4.
void FEBootFlowStateManager::BuildLanguageList() {
    LanguageSelectScreen *menu = LanguageSelectScreen::sInstance;
    if (!menu)
        return;
    FETreeDataList rows;
    auto add = [&rows](int language) {
        char name[64];
        bSNPrintf(name, sizeof(name), "LANG_%s_NO_TRANSLATION",
                  Localize::GetLanguageName(static_cast<Localize::eLanguages>(language)));
        rows.AddTail(new FETreeDataNode(language, nullptr, 0, FEHashUpper(name)));
    };
    const int current = static_cast<int>(Localize::GetCurrentLanguage());
    add(current);
    for (int language = 0; language < 20; ++language)
        if (language != current && BuildRegion::IsLanguageValid(language))
            add(language);
    menu->AddLevel(&rows);
}
