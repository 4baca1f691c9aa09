// The pause request count: deferred first pauses, nesting, unpausing, the
// photo-mode state, the slot's refused values, and each reason a pause is
// not possible now.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/PreRace/FEPreRaceMatchupStateManager.hpp"
#include "Misc/GameFlow.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameFakes.hpp"

namespace {

using P = DALPauseStates;

// Holds both pause counters at one moment, so a single comparison shows where a request stands.
// {0, 1} means one request is waiting for the end of the frame, and {1, 0} means that same request
// is now in force.
struct Count {
    int request, waiting;
    bool operator==(const Count &) const = default;
};
Count Now() {
    return {P::mPauseRequest, P::mPauseOnEndOfRender};
}

// The counters and the state are statics of DALPauseStates, so they outlive a test. Resetting them
// both before and after each test keeps a pause left by one case from deciding the next. Note that
// IsPaused() is expected to be false with the state at DAL_PS_IS_PAUSED, so that state alone does
// not make the game paused.
class PauseStates : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        P::mPauseRequest = 0;
        P::mPauseOnEndOfRender = 0;
        P::mPauseState = P::DAL_PS_IS_PAUSED;
    }
};

TEST_F(PauseStates, AFirstPauseWaitsForTheFrameAndFurtherOnesNest) {
    EXPECT_TRUE(P::RequestPause(true));
    EXPECT_FALSE(P::IsPaused()) << "not before the frame on screen is drawn";
    EXPECT_EQ(Now(), (Count{0, 1}));
    // The waiting request moves over here, {0, 1} becoming {1, 0}, and the call returns the count
    // now in force.
    EXPECT_EQ(P::PauseOnEndOfRender(), 1);
    EXPECT_TRUE(P::IsPaused());
    EXPECT_TRUE(P::ShouldPause());
    // While paused a pause is never possible, and a forced one nests at once.
    EXPECT_FALSE(P::RequestPause(false));
    EXPECT_EQ(Now(), (Count{1, 0}));
    EXPECT_TRUE(P::RequestPause(true));
    EXPECT_TRUE(P::RequestPause(true));
    EXPECT_EQ(Now(), (Count{3, 0}));
    // Each unpause takes back one request, whatever caused it: 3 goes to 1 after two calls, and
    // the third call brings it to 0 and ends the pause.
    P::RequestUnPause();
    P::RequestUnPause();
    EXPECT_EQ(Now(), (Count{1, 0})) << "two unpauses undo the two nested requests";
    P::RequestUnPause();
    EXPECT_FALSE(P::IsPaused());
    P::RequestUnPause();
    EXPECT_EQ(Now(), (Count{0, 0})) << "never below 0";
}

TEST_F(PauseStates, AnUnpauseBeforeTheFrameEndsDropsTheWaitingRequest) {
    EXPECT_TRUE(P::RequestPause(true));
    // Nothing is in force yet, so this unpause must take from the waiting count. Otherwise the
    // frame's end would still pause a game whose pause was already withdrawn.
    P::RequestUnPause();
    EXPECT_EQ(Now(), (Count{0, 0}));
    EXPECT_EQ(P::PauseOnEndOfRender(), 0);
    EXPECT_FALSE(P::IsPaused()) << "the game never paused";
}

TEST_F(PauseStates, PhotoModeHasItsOwnStateAndTheSlotServesNoValue) {
    DALTest::EnsureOptions();
    P::RequestPhotoModePause();
    EXPECT_EQ(P::mPauseState, 8001);
    EXPECT_EQ(Now(), (Count{0, 0})) << "the request count is not touched";
    P::RequestPhotoModeUnPause();
    EXPECT_EQ(P::mPauseState, 8000);
    // A real pause is put in force before the slot is asked, so the refusals below can't be
    // explained by there being nothing to report.
    P::RequestPause(true);
    P::PauseOnEndOfRender();
    ASSERT_NE(gTheDALManager.mInterfaces[DAL_INTERFACE_PAUSE_STATES], nullptr);
    EXPECT_TRUE(gTheDALManager.mInterfaces[DAL_INTERFACE_PAUSE_STATES]->IsInterfaceValid(8000, -1, -1, -1));
    for (int id : {8000, 8001, 8002}) {
        // Known starting values for the outputs. A getter that returned false but still wrote
        // something would change 77, 7.0 or "abc" and fail the checks at the end of the loop.
        int i = 77;
        float f = 7.0f;
        char text[4] = "abc";
        EXPECT_FALSE(gTheDALManager.GetInt(id, i)) << id;
        EXPECT_FALSE(gTheDALManager.SetInt(id, 1)) << id;
        EXPECT_FALSE(gTheDALManager.IncrementInt(id, 1)) << id;
        EXPECT_FALSE(gTheDALManager.DecrementInt(id, 1)) << id;
        EXPECT_FALSE(gTheDALManager.GetFloat(id, f)) << id;
        EXPECT_FALSE(gTheDALManager.SetFloat(id, 1.0f)) << id;
        EXPECT_FALSE(gTheDALManager.GetString(id, text, 4)) << id;
        EXPECT_FALSE(gTheDALManager.SetString(id, "x", 1)) << id;
        EXPECT_EQ(i, 77);
        EXPECT_EQ(f, 7.0f);
        EXPECT_STREQ(text, "abc");
    }
}

// What may hold a pause back.
struct Scene : INIS {
    explicit Scene(UCOM::Object *owner) : INIS(owner) {}
    CAnimScene *GetAnimScene() const override { return nullptr; }
    bool IsPlaying() const override { return mPlaying; }
    bool mPlaying = true;
};
// Answers yes for exactly one mode. The starting value -1 keeps every case that doesn't choose a
// mode away from the hub and post-race reasons.
struct Front : FEManager {
    bool IsGameMode(int mode) const override { return mode == mMode; }
    int mMode = -1;
};
struct Engine : cFEng {
    bool IsPackagePushed(const char *package) const override {
        // Null is tested first because comparing a std::string with a null pointer is undefined.
        // An empty mPushed matches nothing, so an unset loading screen name can't pass for a
        // pushed package.
        return package && !mPushed.empty() && mPushed == package;
    }
    std::string mPushed;
};
// One object carries the hud, the fade and the countdown, each built with it as owner.
// WithDisplay() hands the player just the hud, so the other two have to be reached through that
// shared owner.
struct Display : UCOM::Object {
    struct Hud : Fakes::Hud {
        using Fakes::Hud::Hud;
        bool WasInitialized() const override { return mInitialized; }
        bool mInitialized = true;
    };
    struct Fade : IFadeToBlack {
        using IFadeToBlack::IFadeToBlack;
        bool BeginFadeToBlack() override { return true; }
        void EndFadeToBlack() override {}
        bool IsFading() const override { return mFading; }
        bool mFading = false;
    };
    struct Countdown : ICountdown {
        using ICountdown::ICountdown;
        void BeginCountdown(bool) override {}
        bool IsActive() const override { return mActive; }
        bool mActive = false;
    };
    explicit Display(Fakes::Log &log) : mHud(this, log), mFade(this), mCountdown(this) {}
    Hud mHud;
    Fade mFade;
    Countdown mCountdown;
};

// Everything one case may set up, built afresh for each pass. The order of the members matters:
// mLog and mSceneOwner come before the objects that refer to them, so they are destroyed after
// those.
struct Situation {
    Fakes::Log mLog;
    UCOM::Object mSceneOwner;
    Front mFront;
    Engine mEngine;
    std::unique_ptr<Fakes::PlayerEntity> mPlayer;
    std::unique_ptr<Display> mDisplay;
    std::unique_ptr<Scene> mScene;
    std::unique_ptr<FEPreRaceMatchupStateManager> mMatchup;
    std::unique_ptr<FEMemcardStateManager> mMemcard;

    // Gives the case a player whose hud belongs to a display. It returns the display so that a
    // case can raise one flag in the same expression.
    Display &WithDisplay() {
        mPlayer = std::make_unique<Fakes::PlayerEntity>(mLog, true, 0);
        mDisplay = std::make_unique<Display>(mLog);
        mPlayer->mPlayer.mHud = &mDisplay->mHud;
        return *mDisplay;
    }
};

TEST_F(PauseStates, EachReasonAgainstAPauseRefusesIt) {
    EventTest::Start();
    const GameFlowState flow = TheGameFlowManager.CurrentGameFlowState;
    // Copied into a string because one case replaces the name, and a bare pointer might then no
    // longer give the old text.
    const std::string loading = GetLoadingScreenPackageName();
    // The set member is a plain function pointer, so the lambdas can't capture anything. A case
    // changes the world through its Situation or through globals, and any global it touches must
    // be put back at the end of the loop.
    struct Case {
        const char *what;
        void (*set)(Situation &);
        bool possible;
    };
    const Case cases[] = {
        {"a race runs and nothing holds a pause back", [](Situation &) {}, true},
        {"an online event", [](Situation &) { DALTest::SetInt(INT_EVENT_IS_ONLINE, 1); }, false},
        {"no race", [](Situation &) { TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND; },
         false},
        {"a cinematic plays", [](Situation &s) { s.mScene = std::make_unique<Scene>(&s.mSceneOwner); },
         false},
        {"a cinematic exists but does not play",
         [](Situation &s) {
             s.mScene = std::make_unique<Scene>(&s.mSceneOwner);
             s.mScene->mPlaying = false;
         },
         true},
        {"the crash flasher loads its package",
         [](Situation &) {
             FENISFlasher::mPackageIsLoading = 1;
             FENISFlasher::mCurrentState = 4;
         },
         false},
        {"another flasher loads its package",
         [](Situation &) {
             FENISFlasher::mPackageIsLoading = 1;
             FENISFlasher::mCurrentState = 3;
         },
         true},
        {"the display fades to black", [](Situation &s) { s.WithDisplay().mFade.mFading = true; }, false},
        {"the start countdown runs", [](Situation &s) { s.WithDisplay().mCountdown.mActive = true; }, false},
        {"a countdown of a display not yet set up",
         [](Situation &s) {
             Display &d = s.WithDisplay();
             d.mCountdown.mActive = true;
             d.mHud.mInitialized = false;
         },
         true},
        {"without a display, in the race-day hub",
         [](Situation &s) { s.mFront.mMode = FE_GAME_MODE_EVENT_HUB; }, false},
        {"with a display, the hub mode does not count",
         [](Situation &s) {
             // The same mode refuses the pause two rows up, where no display exists. Together the
             // two rows show that the hub is asked about in the absence of a display.
             s.WithDisplay();
             s.mFront.mMode = FE_GAME_MODE_EVENT_HUB;
         },
         true},
        {"without a display, the pause screen is up",
         [](Situation &s) { s.mEngine.mPushed = "X360_Pause.fng"; }, false},
        {"the pre-race matchup exists",
         [](Situation &s) { s.mMatchup = std::make_unique<FEPreRaceMatchupStateManager>(nullptr); }, false},
        {"a memory-card flow exists",
         [](Situation &s) { s.mMemcard = std::make_unique<FEMemcardStateManager>(nullptr, 0); }, false},
        {"the loading screen is up",
         [](Situation &s) {
             SetLoadingScreenPackageName("LS_Test.fng");
             s.mEngine.mPushed = "LS_Test.fng";
         },
         false},
        {"an event is loaded and nobody drives",
         [](Situation &) {
             DALTest::SetInt(INT_EVENT_TYPE, 0);
             DALTest::SetInt(2022, 0);
         },
         false},
        {"an event is loaded and a player drives",
         [](Situation &) {
             DALTest::SetInt(INT_EVENT_TYPE, 0);
             DALTest::SetInt(2022, 1);
         },
         true},
        {"the post-race screens", [](Situation &s) { s.mFront.mMode = FE_GAME_MODE_POSTRACE; }, false},
        {"already paused", [](Situation &) { P::mPauseRequest = 1; }, false},
    };
    for (const Case &c : cases) {
        Reset();
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        // Shadows the event slot: no event is loaded unless a case says so.
        DALTest::SetInt(INT_EVENT_IS_ONLINE, 0);
        {
            // The inner block destroys the Situation before the checks after it, so the two
            // sInstance tests see what the managers' destructors left behind.
            Situation s;
            c.set(s);
            EXPECT_EQ(P::IsPausePossible(), c.possible) << c.what;
            // Taken after the case is set, not assumed to be {0, 0}: the already paused case
            // starts at {1, 0}, and its refusal must leave exactly that.
            const Count before = Now();
            EXPECT_EQ(P::RequestPause(false), c.possible) << c.what;
            if (!c.possible) {
                EXPECT_EQ(Now(), before) << c.what << ": a refused request changes nothing";
            }
        }
        EXPECT_EQ(FEPreRaceMatchupStateManager::sInstance, nullptr);
        EXPECT_EQ(FEMemcardStateManager::sInstance, nullptr);
        // These statics are not part of the Situation and would otherwise reach the next case,
        // where a loading crash flasher would refuse a pause expected to be possible.
        FENISFlasher::mPackageIsLoading = 0;
        FENISFlasher::mCurrentState = 0;
        SetLoadingScreenPackageName(loading.c_str());
        for (int id : {int(INT_EVENT_IS_ONLINE), int(INT_EVENT_TYPE), 2022})
            DALTest::ClearInt(id);
    }
    TheGameFlowManager.CurrentGameFlowState = flow;
}

} // namespace
