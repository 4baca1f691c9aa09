// The movie screens: the aspect script the movie screen sets, the garage
// hidden and shown again, the movie audio state while the screen lives, the
// skip after five seconds, and the subtitle screen's clock.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/GameAudio/AudioTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEAnyMovieScreen.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Ingame/FESubtitler.hpp"
#include "Frontend/StateManagers/FEMoviesStateManager.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "MoviePlayer/SubTitler.hpp"
#include "QivXSound/SndControlState.hpp"
#include "Support/DALSupport.hpp"
#include "FEng/FEString.hpp"
#include "Nokra/bString.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Controls;

// Each test pushes a sample package through mRig, fetches the screen object back by its package
// name and calls the handlers itself, so nothing advances unless the test makes it. The screens
// are steered through process-wide state: the game flow state, the sound control states, the
// widescreen option, the clock and the event queue. SetUp puts these at a known start and TearDown
// puts back or clears what a test may have changed, so the tests don't depend on their order.
class MovieScreens : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // A package has to be added before a test can push it. A fatal assertion in SetUp also
        // keeps the test body from running.
        ASSERT_TRUE(mRig.AddSample("FEAnyMovie.fng"));
        ASSERT_TRUE(mRig.AddSample("FESubtitler.fng"));
        ASSERT_TRUE(mRig.AddSample("FeGarageMain.fng"));
        ASSERT_TRUE(mRig.AddSample("QIV_TUNQ.fng"));
        mSavedState = TheGameFlowManager.CurrentGameFlowState;
        g_ActiveCtlStates = 0;
        ResetRealTime();
    }
    void TearDown() override {
        DALTest::ClearInt(DAL_OPTIONS_WIDESCREEN);
        TheGameFlowManager.CurrentGameFlowState = mSavedState;
        g_ActiveCtlStates = 0;
        EventSys::Flush(0);
    }
    // The script the package's movie object runs.
    unsigned MovieScript(FEPackage *) {
        // The lookup goes by package name, so the package must still be pushed. A missing object
        // or script gives 0, which fails the comparison with a script's hash instead of crashing.
        FEObject *movie = FE::Object::FindObject(FEAnyMovieScreen::kPackage, FEHashUpper("movie"));
        return movie && movie->pCurrentScript ? movie->pCurrentScript->ID : 0;
    }
    Rig mRig;
    GameFlowState mSavedState{};
};

TEST_F(MovieScreens, TheAspectScriptFollowsTheWidescreenOptionAndTheMovie) {
    struct Case {
        int widescreen;
        const char *movie;
        const char *script;
    };
    // With the option on, the bumper gets WS_MOVIE with or without the _ws ending and in whatever
    // letter case, while Attract is letterboxed. With it off the name no longer matters: even
    // Qiv_Bumper_WS runs STANDARD.
    for (const Case c : {Case{1, "qIV_bUMPER_ws", "WS_MOVIE"}, Case{1, "Qiv_Bumper", "WS_MOVIE"},
                         Case{1, "Attract", "WS_LETTERBOX_MOVIE"}, Case{0, "Attract", "STANDARD"},
                         Case{0, "Qiv_Bumper_WS", "STANDARD"}}) {
        SCOPED_TRACE(std::string(c.movie) + (c.widescreen ? " widescreen" : ""));
        // The script is read straight after the push, with no tick between, so the option and the
        // movie's name must both be in place first.
        DALTest::SetInt(DAL_OPTIONS_WIDESCREEN, c.widescreen);
        FEAnyMovieScreen::SetMovieName(c.movie);
        FEPackage *p = mRig.Push(FEAnyMovieScreen::kPackage);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(MovieScript(p), FEHashUpper(c.script));
        auto *screen = static_cast<FEAnyMovieScreen *>(mRig.Screen(FEAnyMovieScreen::kPackage));
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->IsStandardAspectRatio()) << "no other product's movies on this disc";
        mRig.Pop(p);
    }
}

TEST_F(MovieScreens, TheScreenHidesTheGarageAndHoldsTheMovieSoundStateWhileItLives) {
    // Game audio follows the control states once its root is there.
    AudioTest::Rig audio;
    QivXSound *const savedRoot = g_pQivXSound;
    // The root belongs to the local audio rig, so the global pointer is put back at the end of the
    // test, before that rig is destroyed.
    g_pQivXSound = &audio.mRoot;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    // The garage goes up before the movie, so the movie screen has an instance to hide when it is
    // pushed.
    FEPackage *garagePackage = mRig.Push("FeGarageMain.fng");
    ASSERT_NE(FeGarageMain::spInstance, nullptr);
    FEAnyMovieScreen::SetMovieName("Attract");
    // Empties the queue, so the commands taken at the end were queued by the movie screen's coming
    // and going and not by the garage's.
    mRig.TakeQueuedCommands();
    FEPackage *p = mRig.Push(FEAnyMovieScreen::kPackage);
    EXPECT_TRUE(FeGarageMain::spInstance->HideEntireScreen);
    EXPECT_EQ(FeGarageMain::spInstance->mCarHandle, FeGarageMain::kNoCar) << "the car load was forgotten";
    EXPECT_TRUE(IsSoundControlStateActive(SNDSTATE_FMV));
    auto *screen = static_cast<FEAnyMovieScreen *>(mRig.Screen(FEAnyMovieScreen::kPackage));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->HidGarage());
    EXPECT_NE(screen->GetSubtitler(), nullptr);
    EXPECT_EQ(SubTitler::s_pCurrentSubtitler, screen->GetSubtitler());
    // The checks after this pop read statics and the garage instance, not `screen`, which belonged
    // to the popped package.
    mRig.Pop(p);
    EXPECT_FALSE(FeGarageMain::spInstance->HideEntireScreen) << "shown again";
    EXPECT_FALSE(IsSoundControlStateActive(SNDSTATE_FMV));
    EXPECT_STREQ(FEAnyMovieScreen::GetMovieName(), "");
    EXPECT_FALSE(FEAnyMovieScreen::sIsMoviePlaying);
    EXPECT_EQ(SubTitler::s_pCurrentSubtitler, nullptr);
    const std::vector<std::string> queued = mRig.TakeQueuedCommands();
    // Either outcome counts: the push still waits in the queue, or the engine has already made the
    // package active.
    EXPECT_TRUE(std::find(queued.begin(), queued.end(), "push QIV_TUNQ.fng") != queued.end() ||
                mRig.mEngine.FindActivePackage("QIV_TUNQ.fng") != nullptr)
        << "the music control's package comes back on leaving in the front end";
    mRig.Pop(garagePackage);
    g_pQivXSound = savedRoot;
}

TEST_F(MovieScreens, AMovieFlowCanBeSkippedOnlyAfterFiveSeconds) {
    class Parent : public FEStateManager {
    public:
        Parent() : FEStateManager(nullptr) {}
        void Start() override {}
        void HandleChildFlowDone(int exitPoint) override { Done.push_back(exitPoint); }
        using FEStateManager::PushChildManager;
        std::vector<int> Done;
    } parent;
    // Allocated with new because the parent takes it over as a child; DeleteChildManagers at the
    // end of the test destroys it.
    auto *flow = new FEMoviesStateManager(&parent, "Attract", false);
    parent.PushChildManager(flow, 1);
    EXPECT_EQ(flow->GetCurState(), FEMoviesStateManager::MOVIESTATE_PLAYING_MOVIE);
    EXPECT_TRUE(FEAnyMovieScreen::sIsMoviePlaying);
    // The flow only queues its push. The test pushes the package itself on the next line to get a
    // live screen.
    ASSERT_EQ(mRig.LastQueuedPush(), FEAnyMovieScreen::kPackage);
    FEPackage *p = mRig.Push(FEAnyMovieScreen::kPackage);
    auto *screen = static_cast<FEAnyMovieScreen *>(mRig.Screen(FEAnyMovieScreen::kPackage));
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 4; ++i) {
        // The step's length is set first, then added to the clock, and only then does the screen
        // get its tick. Four steps of 1.2 s make 4.8 s, just short of the limit.
        RealTimeElapsed = 1.2f;
        AdvanceRealTime();
        screen->NotificationMessage(SubTitler::kTickMessage, nullptr, 0, 0);
    }
    // Leaving the movie is a message to the screen with control.
    auto leaves = [&] {
        // Throws away messages from earlier steps, so the size returned counts only what this one
        // accept sent.
        mRig.TakePackageMessages();
        flow->HandlePadAccept();
        return mRig.TakePackageMessages().size();
    };
    EXPECT_EQ(leaves(), 0u) << "4.8 s: not yet";
    // 4.8 s + 0.3 s = 5.1 s, the first tick past the limit. The flag is up before accept is tried
    // again.
    RealTimeElapsed = 0.3f;
    AdvanceRealTime();
    screen->NotificationMessage(SubTitler::kTickMessage, nullptr, 0, 0);
    EXPECT_TRUE(gSkipMovieFromTimeOut);
    EXPECT_EQ(leaves(), 1u) << "after 5 s accept ends it";
    mRig.Pop(p);
    parent.DeleteChildManagers(false);
}

TEST_F(MovieScreens, AnEndAfterTheMovieEndedDoesNothing) {
    class Parent : public FEStateManager {
    public:
        Parent() : FEStateManager(nullptr) {}
        void Start() override {}
        void HandleChildFlowDone(int) override { ++Done; }
        int Done = 0;
    } parent;
    // No movie named: it is over at once.
    FEAnyMovieScreen::SetMovieName("");
    // This flow is on the stack and started directly; it is never pushed on the parent, so the
    // parent must not delete it.
    FEMoviesStateManager flow(&parent, "", false);
    flow.Start();
    ASSERT_EQ(flow.GetCurState(), FEMoviesStateManager::MOVIESTATE_COMPLETE);
    // Drops whatever Start queued, so the empty queue checked below speaks only for the second
    // end.
    mRig.TakeQueuedCommands();
    flow.HandleMovieComplete();
    EXPECT_EQ(flow.GetCurState(), FEMoviesStateManager::MOVIESTATE_COMPLETE);
    EXPECT_TRUE(mRig.TakeQueuedCommands().empty());
}

TEST_F(MovieScreens, ASwitchWithNoNameReplaysTheStoredMovie) {
    FEAnyMovieScreen::SetMovieName("Attract");
    // Emptied so that the last queued push can only come from PushMovie.
    mRig.TakeQueuedCommands();
    FEAnyMovieScreen::PushMovie(nullptr);
    EXPECT_EQ(mRig.LastQueuedPush(), FEAnyMovieScreen::kPackage);
    EXPECT_STREQ(FEAnyMovieScreen::GetMovieName(), "Attract");
    EXPECT_TRUE(FEAnyMovieScreen::sIsMoviePlaying);
    // No screen is pushed here, so no pop clears the flag as it does in the garage test; it is
    // cleared by hand to keep it from the next test.
    FEAnyMovieScreen::sIsMoviePlaying = false;
}

TEST_F(MovieScreens, ASubtitleShowsItsTextOverItsBackingAndNullOrEmptyHideIt) {
    // The second label exists but its text is empty, so hiding on 0x5002 is tested apart from
    // hiding on the null key.
    Texts texts(
        {LanguageWriter::MakeLabel(0x5001u, u"the square leads"), LanguageWriter::MakeLabel(0x5002u, u"")});
    FESubtitler::SetMovieName("IntroSample");
    FEPackage *p = mRig.Push("FESubtitler.fng");
    auto *screen = static_cast<FESubtitler *>(mRig.Screen("FESubtitler.fng"));
    ASSERT_NE(screen, nullptr);
    // The sequence has no timing file: the text and backing are looked up
    // as a loaded one would.
    auto *s = dynamic_cast<GenericSubTitler *>(screen->GetSubtitler());
    ASSERT_NE(s, nullptr);
    // The package name is filled in before OnLoad, which looks for the text and its backing in
    // that package.
    bSafeStrCpy(s->m_PackageName, "FESubtitler.fng");
    s->OnLoad("IntroSample");
    ASSERT_NE(s->m_pString, nullptr);
    ASSERT_NE(s->m_pBacking, nullptr);
    // Bit 0 of Flags means hidden: set here, cleared while a subtitle shows, set again when it
    // goes.
    EXPECT_EQ(s->m_pString->Flags & 1u, 1u) << "hidden until a subtitle comes";
    EXPECT_EQ(TextOf("FESubtitler.fng", 0x599B8442u), "") << "emptied";
    // Reads the position anew on each call, since the backing moves with every key.
    auto backingTop = [&] {
        float x = 0, y = 0;
        FE::Object::GetTopLeft(s->m_pBacking, x, y);
        return y;
    };
    s->OnKeyFrameUpdate(0x5001u);
    EXPECT_EQ(s->m_pString->LabelHash, 0x5001u);
    EXPECT_EQ(s->m_pString->Flags & 1u, 0u) << "visible";
    float sx = 0, sy = 0;
    FE::Object::GetTopLeft(s->m_pString, sx, sy);
    EXPECT_FLOAT_EQ(backingTop(), sy) << "the backing stands under the text";
    for (unsigned key : {SubTitler::kNullKey, 0x5002u}) {
        SCOPED_TRACE(key);
        // Shows a real subtitle first in each round, so the hidden state checked below comes from
        // this key and is not left over from the round before.
        s->OnKeyFrameUpdate(0x5001u);
        s->OnKeyFrameUpdate(key);
        EXPECT_EQ(s->m_pString->Flags & 1u, 1u) << "invisible";
        EXPECT_EQ(TextOf("FESubtitler.fng", 0x599B8442u), "") << "emptied";
        // The backing is hidden by its position: its top goes to y = 6000, where a shown subtitle
        // has it level with the text.
        EXPECT_FLOAT_EQ(backingTop(), 6000.0f);
    }
    mRig.Pop(p);
}

TEST_F(MovieScreens, TheSubtitleScreenStartsItsClockAtOnce) {
    FESubtitler::SetMovieName("IntroSample");
    // A null name after a real one must be accepted. The screen still gets a subtitler, and its
    // clock runs right after the push, before any tick.
    FESubtitler::SetMovieName(nullptr);
    FEPackage *p = mRig.Push("FESubtitler.fng");
    auto *screen = static_cast<FESubtitler *>(mRig.Screen("FESubtitler.fng"));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetSubtitler(), nullptr);
    EXPECT_TRUE(screen->GetSubtitler()->IsClockRunning());
    EXPECT_FALSE(screen->IsUnplugMessageAllowed()) << "not in the event hub";
    mRig.Pop(p);
    EXPECT_STREQ(FESubtitler::MovieFilename, "");
}

} // namespace
