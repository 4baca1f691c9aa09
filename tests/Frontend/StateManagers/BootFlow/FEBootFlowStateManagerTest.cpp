// The boot flow on the console's list: the order of its steps with and
// without a controller, the logo's and the attract movie's skipping, the
// splash's prompt, start and attract timers, the reset before the
// auto-load, a failed boot check, the attract entry point and the language
// list. The card's flows end at once (no card in use), so the flow walks
// its list; screens are reported by hand.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "Support/DALSupport.hpp"

#include "Database/DAL/DALOptions.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MenuScreens/LanguageSelectScreen.hpp"
#include "Frontend/MenuScreens/SplashScreen.hpp"
#include "Input/ActionQueue.hpp"
#include "Misc/Timer.hpp"
#include "Psx2/src/PS2BootFlowStateManager.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Boot = FEBootFlowStateManager;

// Stands as the parent of the flow under test and notes each exit code the flow reports, so a test
// can tell a flow that ended once from one still running or one that ended twice. Begin hands it a
// flow, which starts at once. From there the tests play the engine's part: they set the clock,
// report screens as built or gone and movies as over, and press buttons by calling the flow's
// handlers. What the flow did is read from its current list entry, its state, the states it passed
// through and the packages it queued.
class Root : public Controls::RecordingRoot {
public:
    void Begin(FEStateManager *flow) { PushChildManager(flow, 99); }
    void HandleChildFlowDone(int e) override { Done.push_back(e); }
    std::vector<int> Done;
};

// The console's flow with its list reachable.
class TestBoot : public PS2BootFlowStateManager {
public:
    using PS2BootFlowStateManager::PS2BootFlowStateManager;
    // These switches are read while the flow runs, and mLanguages already when its list is built,
    // so they must be set before the flow is pushed on its parent.
    bool mController = true;
    bool mLanguages = false;
    // The card's boot check is held open, to be answered by the test.
    bool mHoldBootCheck = false;
    // Keeps the whole history, because one call can carry the flow through several states and
    // GetCurState shows just the last.
    std::vector<int> States;
    bool DoControllerCheck() override { return mController; }
    void HandleStateChange() override {
        // Noted before the base class acts, so states entered from inside that call come after
        // this one in the list.
        States.push_back(GetCurState());
        if (mHoldBootCheck && GetCurState() == STATE_BOOTCHECK) {
            // Goes to the waiting state without letting the base class handle STATE_BOOTCHECK. The
            // flow then stands still until the test calls HandleChildFlowDone with a result.
            ChangeState(STATE_DO_BOOTCHECK);
            return;
        }
        PS2BootFlowStateManager::HandleStateChange();
    }
    bool Entered(int state) const {
        for (int s : States)
            if (s == state)
                return true;
        return false;
    }
    void InitStateList() override {
        // Added ahead of the console's own entries, so the language list comes before the logo. It
        // still follows the backdrop and the controller check, which the flow puts in front of
        // whatever this method adds.
        if (mLanguages)
            AddScreenState(STATE_LANGUAGE_SELECT, LanguageSelectScreen::kPackage, 15, false,
                           STATE_DO_LANGUAGE_SELECT, 0.0f);
        PS2BootFlowStateManager::InitStateList();
    }
    // The list entry and the current state differ: during the logo the entry is STATE_QIV_LOGO
    // while the state is STATE_PLAYING_MOVIE. With no current entry, -99 makes a comparison fail
    // instead of reading through null.
    int Entry() const { return GetCurrentEntry() ? GetCurrentEntry()->mState : -99; }
};

class BootFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        DALTest::EnsureMemcard();
        mCardWas = Qiv::Memcard::MemcardManager::IsMemcardEnabled();
        // With the card off, its flows end at once and the list can be walked without answering
        // them. The old setting is kept for TearDown.
        Qiv::Memcard::MemcardManager::SetMemcardEnabled(false);
        EventTest::Start();
        mSavedTime = RealTimer;
        // Every test starts at 1000 s, so the times set later read as offsets: 1007.9 is 7.9 s
        // after the start.
        At(1000.0f);
    }
    void TearDown() override {
        // The flows go first, while the clock and the card setting are still the ones they ran
        // with.
        mRoot.DeleteChildManagers(false);
        RealTimer = mSavedTime;
        Qiv::Memcard::MemcardManager::SetMemcardEnabled(mCardWas);
        EventSys::Flush(0);
    }
    // The timer counts 4000 units a second, so 1010 s is stored as 4,040,000.
    static void At(float seconds) { RealTimer = Timer(static_cast<int32_t>(seconds * 4000.0f)); }
    TestBoot *Begin(int entry = Boot::ENTRY_MAIN, bool controller = true, bool holdBootCheck = false) {
        // The parent owns the flow, so mFlow is valid only until DeleteChildManagers. A test that
        // begins a second flow deletes the first one before that.
        auto *flow = new TestBoot(&mRoot, entry);
        flow->mController = controller;
        flow->mHoldBootCheck = holdBootCheck;
        mFlow = flow;
        // Emptied before the start, so Pushed can't match a package queued by an earlier flow.
        mRig.TakeQueuedCommands();
        mRoot.Begin(flow);
        return flow;
    }
    // The screen that was left has gone: the flow enters its next state.
    void Gone() { mRoot.OnScreenDestructed(); }
    // Through the backdrop to the logo movie.
    void ToLogo() {
        ASSERT_EQ(mFlow->GetCurState(), Boot::STATE_DO_BACKDROP);
        // Reporting the backdrop as built carries the flow through the controller check and the
        // boot check to the logo within this one call, as long as neither has to wait.
        mFlow->HandleScreenConstructed();
        ASSERT_EQ(mFlow->Entry(), Boot::STATE_QIV_LOGO);
        ASSERT_EQ(mFlow->GetCurState(), Boot::STATE_PLAYING_MOVIE);
    }
    // From the logo through the attract movie to the splash.
    void ToSplash(float at) {
        At(at);
        // The logo ends as a finished movie and not by a button, so its eight-second rule plays no
        // part. The clock stays at `at` through both movies, which makes `at` the splash's start
        // time.
        mFlow->HandleMovieComplete();
        Gone();
        ASSERT_EQ(mFlow->Entry(), Boot::STATE_ATTRACT);
        mFlow->HandleMovieComplete();
        Gone();
        ASSERT_EQ(mFlow->GetCurState(), Boot::STATE_DO_SPLASH);
    }
    bool Pushed(const std::string &name) const {
        for (const std::string &p : mRig.QueuedPushes())
            if (p == name)
                return true;
        return false;
    }
    std::vector<int> ListStates() const {
        std::vector<int> s;
        const auto &list = mFlow->GetStateList();
        // The list ends at its EndOfList node, not at null. The terminal state is an ordinary
        // entry and is included.
        for (const bNode *n = list.bList::GetHead(); n != list.EndOfList(); n = n->GetNext())
            s.push_back(static_cast<const FEBootFlowState *>(n)->mState);
        return s;
    }

    Controls::Rig mRig;
    Root mRoot;
    TestBoot *mFlow = nullptr;
    Timer mSavedTime;
    bool mCardWas = true;
};

TEST_F(BootFlowTest, TheConsoleListRunsInOrderAndAMissingControllerAsksAfterTheBackdrop) {
    Begin();
    EXPECT_EQ(ListStates(),
              (std::vector<int>{Boot::STATE_BACKDROP, Boot::STATE_CONTROLLER_CHECK, Boot::STATE_BOOTCHECK,
                                Boot::STATE_QIV_LOGO, Boot::STATE_ATTRACT, Boot::STATE_SPLASH,
                                Boot::STATE_AUTOLOAD, Boot::STATE_TERMINAL_STATE}));
    EXPECT_TRUE(Pushed("FeBlackScreen.fng"));
    EXPECT_TRUE(mFlow->HandleIsGameMode(13));
    EXPECT_FALSE(mFlow->HandleIsGameMode(14));
    ToLogo();
    EXPECT_TRUE(Pushed("FEAnyMovie.fng"));
    mRoot.DeleteChildManagers(false);

    // A pad was seen and is gone: the OK dialog holds the flow after the
    // backdrop, and any button of it goes on.
    cFEngJoyInput joy;
    // The controller switch is true in all three runs; the input object makes the difference. The
    // first run had none, this one has one with no pad connected, and the last has a connected
    // pad.
    Begin(Boot::ENTRY_MAIN, true);
    mFlow->HandleScreenConstructed();
    EXPECT_EQ(mFlow->GetCurState(), Boot::STATE_DO_CONTROLLER_CHECK);
    EXPECT_EQ(mFlow->Entry(), Boot::STATE_CONTROLLER_CHECK);
    EXPECT_TRUE(Pushed("FeDialog.fng"));
    mFlow->HandlePadAccept();
    EXPECT_EQ(mFlow->GetCurState(), Boot::STATE_DO_CONTROLLER_CHECK) << "Accept alone does not pass it";
    // The button only asks the dialog to leave; the flow moves on when Gone reports that the
    // screen is gone.
    mFlow->HandleButtonPressed(0);
    Gone();
    EXPECT_EQ(mFlow->Entry(), Boot::STATE_QIV_LOGO);
    mRoot.DeleteChildManagers(false);

    // With a pad plugged in there is no dialog.
    joy.GetQueue(0)->IO_SetConnected(true);
    // The pad is connected before the flow begins, because the check runs as soon as the backdrop
    // is reported built.
    Begin(Boot::ENTRY_MAIN, true);
    mFlow->HandleScreenConstructed();
    EXPECT_EQ(mFlow->Entry(), Boot::STATE_QIV_LOGO);
}

TEST_F(BootFlowTest, TheLogoIsSkippableOnlyAfterEightSecondsAndTheAttractMovieAtOnce) {
    Begin();
    ToLogo();
    At(1007.9f);
    mFlow->HandlePadAccept();
    mFlow->HandlePadStart();
    // Nothing should have been left, so this report must not move the flow either. Without it, a
    // skip that was wrongly accepted would go unnoticed.
    Gone();
    EXPECT_EQ(mFlow->Entry(), Boot::STATE_QIV_LOGO);
    At(1008.1f);
    mFlow->HandlePadStart();
    Gone();
    EXPECT_EQ(mFlow->Entry(), Boot::STATE_ATTRACT);
    EXPECT_EQ(mFlow->GetCurState(), Boot::STATE_PLAYING_MOVIE);
    // The clock hasn't moved since the attract movie began, so this skip shows that it has no
    // waiting time.
    mFlow->HandlePadAccept();
    Gone();
    EXPECT_EQ(mFlow->GetCurState(), Boot::STATE_DO_SPLASH);
    EXPECT_TRUE(Pushed("Splash.fng"));
}

TEST_F(BootFlowTest, TheSplashPromptsAfterFiveSecondsIgnoresEarlyStartAndPlaysTheAttractAfterThirty) {
    cFEngJoyInput joy;
    joy.GetQueue(0)->IO_SetConnected(true);
    Begin();
    ToLogo();
    ToSplash(1010.0f);
    EXPECT_EQ(mFlow->GetSplashTimer().GetPackedTime(), 1010 * 4000);
    // 4.9 s after the splash came up at 1010 s: start, accept and a tick must all leave it
    // standing.
    At(1014.9f);
    mFlow->HandlePadStart();
    mFlow->HandlePadAccept();
    mFlow->HandleScreenTick();
    EXPECT_EQ(mFlow->GetCurState(), Boot::STATE_DO_SPLASH);
    EXPECT_FALSE(mFlow->IsPastSplash());
    // Pad activity does not hold the attract movie back.
    joy.GetQueue(0)->mActionTime = Timer(1039 * 4000);
    // 29.9 s on the splash, and 0.9 s after the pad's last action. At 1040.1 the splash has run
    // 30.1 s but the pad has been idle for only 1.1 s, so the attract movie must depend on the
    // splash's time alone.
    At(1039.9f);
    mFlow->HandleScreenTick();
    EXPECT_EQ(mFlow->GetCurState(), Boot::STATE_DO_SPLASH);
    At(1040.1f);
    mFlow->HandleScreenTick();
    // The timer is unset as it fires, so the second tick below can't ask for the attract movie
    // again.
    EXPECT_EQ(mFlow->GetSplashTimer().GetPackedTime(), Timer::kUnset);
    mFlow->HandleScreenTick();
    Gone();
    EXPECT_EQ(mFlow->Entry(), Boot::STATE_ATTRACT);
    EXPECT_EQ(mFlow->GetCurState(), Boot::STATE_PLAYING_MOVIE);
    // Back on the splash both timers start again.
    At(1045.0f);
    mFlow->HandleMovieComplete();
    Gone();
    EXPECT_EQ(mFlow->GetCurState(), Boot::STATE_DO_SPLASH);
    EXPECT_EQ(mFlow->GetSplashTimer().GetPackedTime(), 1045 * 4000);
    // 4 s on the new timer, so start is still ignored. Counted from the first splash at 1010 s it
    // would be 39 s and start would pass.
    At(1049.0f);
    mFlow->HandlePadStart();
    EXPECT_FALSE(mFlow->IsPastSplash());
}

TEST_F(BootFlowTest, StartOnTheSplashResetsTheSavedDataBeforeTheAutoloadAndTheFlowEnds) {
    Qiv::Memcard::JyxMemcardInterface *jyx = Qiv::Memcard::JyxMemcardInterface::sInstance;
    ASSERT_NE(jyx, nullptr);
    // Resets the data first, so the autosave value read next is the default that the test expects
    // to find again.
    jyx->DefaultAllData();
    int autosave = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_AUTOSAVE_ON, autosave, -1, -1, -1);
    Begin();
    ToLogo();
    ToSplash(1010.0f);
    // Flipped away from its default; otherwise the comparison at the end would hold even if start
    // reset nothing.
    gTheDALManager.SetInt(DAL_OPTIONS_AUTOSAVE_ON, autosave ? 0 : 1);
    At(1015.1f);
    // With no card, this one call resets the data, runs the auto-load and ends the flow, so no
    // Gone is needed before the checks.
    const Controls::Played played = Controls::Play([&] { mFlow->HandlePadStart(); });
    EXPECT_EQ(played.Id, 1);
    int after = -1;
    gTheDALManager.GetInt(DAL_OPTIONS_AUTOSAVE_ON, after, -1, -1, -1);
    EXPECT_EQ(after, autosave) << "the profile's options are back at their defaults";
    EXPECT_TRUE(mFlow->IsPastSplash());
    EXPECT_TRUE(mFlow->Entered(Boot::STATE_DO_AUTOLOAD));
    // The auto-load ended at once (no card); the flow has ended normally.
    EXPECT_EQ(mRoot.Done, (std::vector<int>{Boot::EXIT_NORMAL}));
}

TEST_F(BootFlowTest, AFailedBootCheckSkipsTheAutoload) {
    // Result 2 is the failed check and 1 a passed one; both rounds take the same path up to the
    // auto-load.
    for (const int result : {2, 1}) {
        mRoot.DeleteChildManagers(false);
        // The root is shared by both rounds, so the exit code of the first must not be counted in
        // the second.
        mRoot.Done.clear();
        Begin(Boot::ENTRY_MAIN, true, true);
        mFlow->HandleScreenConstructed();
        ASSERT_EQ(mFlow->GetCurState(), Boot::STATE_DO_BOOTCHECK);
        mFlow->HandleChildFlowDone(result);
        EXPECT_EQ(mFlow->DidBootCheckFail(), result == 2);
        ASSERT_EQ(mFlow->Entry(), Boot::STATE_QIV_LOGO);
        ToSplash(1010.0f);
        At(1016.0f);
        mFlow->HandlePadStart();
        // The auto-load's list entry is reached in both rounds. Only the state that does the
        // loading tells them apart, which is why both are checked.
        EXPECT_TRUE(mFlow->Entered(Boot::STATE_AUTOLOAD)) << result;
        EXPECT_EQ(mFlow->Entered(Boot::STATE_DO_AUTOLOAD), result != 2) << result;
        EXPECT_EQ(mRoot.Done, (std::vector<int>{Boot::EXIT_NORMAL})) << result;
    }
}

TEST_F(BootFlowTest, TheAttractEntryStartsWithTheAttractMovieOrWithTheFirstEntryWithoutOne) {
    Begin(Boot::ENTRY_ATTRACT);
    EXPECT_EQ(mFlow->Entry(), Boot::STATE_ATTRACT);
    EXPECT_EQ(mFlow->GetCurState(), Boot::STATE_PLAYING_MOVIE);
    EXPECT_TRUE(Pushed("FEAnyMovie.fng"));
    mRoot.DeleteChildManagers(false);

    // A list without an attract movie begins at its first entry.
    class NoAttract : public TestBoot {
    public:
        using TestBoot::TestBoot;
        void InitStateList() override {
            AddMovieState(STATE_ATTRACT, "", true, STATE_PLAYING_MOVIE, 0.0f);
            AddState(STATE_SPLASH, -1, false);
        }
    };
    // Begin makes a TestBoot, so this flow is built and pushed by hand, without emptying the queue
    // first.
    auto *flow = new NoAttract(&mRoot, Boot::ENTRY_ATTRACT);
    mFlow = flow;
    mRoot.Begin(flow);
    EXPECT_EQ(flow->Entry(), Boot::STATE_BACKDROP);
    EXPECT_EQ(flow->GetCurState(), Boot::STATE_DO_BACKDROP);
    // The override adds only the splash, so the other three entries come from the flow itself: two
    // in front of the override's entries and the terminal state behind.
    EXPECT_EQ(ListStates(), (std::vector<int>{Boot::STATE_BACKDROP, Boot::STATE_CONTROLLER_CHECK,
                                              Boot::STATE_SPLASH, Boot::STATE_TERMINAL_STATE}))
        << "a movie with no name is not added";
}

TEST_F(BootFlowTest, TheLanguageListShowsTheCurrentLanguageFirstAndEndsAfterFifteenSeconds) {
    auto *flow = new TestBoot(&mRoot, Boot::ENTRY_MAIN);
    flow->mLanguages = true;
    mFlow = flow;
    mRoot.Begin(flow);
    // The clock still stands at 1000 s when the language list comes up, so its 15 s run out at
    // 1015 s.
    flow->HandleScreenConstructed();
    ASSERT_EQ(flow->Entry(), Boot::STATE_LANGUAGE_SELECT);
    EXPECT_EQ(flow->GetCurState(), Boot::STATE_DO_LANGUAGE_SELECT);
    EXPECT_TRUE(Pushed("LS_LangSelect.fng"));
    const FEBootFlowState *entry = flow->GetCurrentEntry();
    EXPECT_TRUE(entry->mbIsScreen);
    EXPECT_EQ(entry->mnTimeOut, 15);
    // Accept belongs to the menu here.
    flow->HandlePadAccept();
    EXPECT_EQ(flow->Entry(), Boot::STATE_LANGUAGE_SELECT);
    At(1014.9f);
    flow->HandleScreenTick();
    Gone();
    EXPECT_EQ(flow->Entry(), Boot::STATE_LANGUAGE_SELECT);
    // Read before the time-out, to show that leaving this way keeps the language as it was.
    const Localize::eLanguages language = Localize::GetCurrentLanguage();
    At(1015.1f);
    flow->HandleScreenTick();
    Gone();
    EXPECT_EQ(flow->Entry(), Boot::STATE_QIV_LOGO);
    EXPECT_EQ(Localize::GetCurrentLanguage(), language);
}

TEST_F(BootFlowTest, AnEntrysNameIsCutToItsBufferAndAnEmptyMovieIsNotAdded) {
    class Lists : public TestBoot {
    public:
        using TestBoot::TestBoot;
        void InitStateList() override {
            // Longer than the entry's name buffer, so kNameSize - 1 letters remain and the last
            // place holds the terminating zero.
            const std::string longName(300, 'M');
            Long = AddMovieState(STATE_QIV_LOGO, longName.c_str(), 4, true, STATE_PLAYING_MOVIE, 0.0f);
            Empty = AddMovieState(STATE_ATTRACT, "", true, STATE_PLAYING_MOVIE, 0.0f);
        }
        // These point at entries of the flow's own list, so they may be read only while the flow
        // lives.
        FEBootFlowState *Long = nullptr, *Empty = nullptr;
    };
    auto *flow = new Lists(&mRoot, Boot::ENTRY_MAIN);
    mFlow = flow;
    mRoot.Begin(flow);
    ASSERT_NE(flow->Long, nullptr);
    EXPECT_EQ(std::string(flow->Long->macName), std::string(FEBootFlowState::kNameSize - 1, 'M'));
    EXPECT_EQ(flow->Long->mnTimeOut, 4);
    EXPECT_EQ(flow->Empty, nullptr);
}

} // namespace
