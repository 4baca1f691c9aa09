// The front-end manager as the root flow: the gradient screen first, then
// the boot flow for entry point 1 (which ends at once) and the main menu.

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Database/DAL/DALPostRaceCommands.hpp"
#include "Misc/Startup.hpp"
#include "Frontend/StateManagers/FEBundleStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubRootStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Generated/Messages/MNotifyExitMatchup.hpp"
#include "Generated/Messages/MNotifyMovieFinished.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "Misc/GameFlow.hpp"
#include "World/CrowdManager.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"
#include "Support/MessageCatch.hpp"
#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Support/FengRig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// No card in use while it lives: the boot flow's card flow ends at once and a
// save's body is made in memory.
struct NoCards {
    int was = IsMemcardEnabled;
    NoCards() { IsMemcardEnabled = 0; }
    ~NoCards() { IsMemcardEnabled = was; }
};

// The front end draws the crowd's debug graphs after the engine: its
// timing profile is switched on and off by the tweak as the front end draws.
TEST(FEManagerTest, DrawingTheFrontEndSwitchesTheCrowdsDebugProfileByItsTweak) {
    auto map = std::make_unique<Crowd::DistanceMap>();
    Crowd::DistanceMap *const savedMap = TheCrowdManager.mDistMap;
    const int savedTweak = Tweak_Crowds_DoDebugProfile, savedDraw = DrawFEng;
    TheCrowdManager.mDistMap = map.get();
    FEManager root;
    DrawFEng = 1;
    for (int tweak : {1, 0, 1}) {
        Tweak_Crowds_DoDebugProfile = tweak;
        root.Render();
        EXPECT_EQ(dynamic_cast<Crowd::ProfileActive *>(map->mProfile) != nullptr, tweak != 0) << tweak;
    }
    // Not drawn, nothing changes.
    DrawFEng = 0;
    Tweak_Crowds_DoDebugProfile = 0;
    root.Render();
    EXPECT_NE(dynamic_cast<Crowd::ProfileActive *>(map->mProfile), nullptr);
    Tweak_Crowds_DoDebugProfile = savedTweak;
    DrawFEng = savedDraw;
    TheCrowdManager.mDistMap = savedMap;
}

TEST(FEManagerTest, EntryOnePushesTheBootFlowAndEntryThreeTheMainMenu) {
    EventTest::Start();
    NoCards noCards;
    struct Case {
        int entry;
        const char *screen;
        int state;
    };
    for (const Case c :
         {Case{1, "FeBlackScreen.fng", FESTATE_BOOTFLOW}, Case{0, "FeBlackScreen.fng", FESTATE_BOOTFLOW},
          Case{3, "FeMainMenu.fng", FESTATE_MAIN_MENU}}) {
        FengRig::Bridge rig;
        auto root = std::make_unique<FEManager>();
        root->OnQuitToFE(c.entry);
        root->StartFE();
        ASSERT_FALSE(rig.QueuedPushes().empty());
        EXPECT_EQ(rig.QueuedPushes().back(), "FEICEGradient.fng");
        EXPECT_EQ(root->GetCurState(), FESTATE_ICE_GRADIENT);
        // The gradient screen is constructed: the flows start, the boot flow
        // with its black screen (its splash then waits for Start).
        root->OnScreenConstructed(nullptr);
        EXPECT_EQ(rig.QueuedPushes().back(), c.screen) << c.entry;
        EXPECT_EQ(root->GetCurState(), c.state) << c.entry;
        if (c.state == FESTATE_BOOTFLOW) {
            EXPECT_EQ(root->GetEntryPoint(), 0) << c.entry;
        }
        ASSERT_NE(root->GetActiveChild(), nullptr);
        EXPECT_STREQ(root->GetActiveChild()->GetNameOfLastScreenPushed(), c.screen);
        // A second screen does not start the flows again.
        const size_t pushed = rig.QueuedPushes().size();
        root->OnScreenConstructed(nullptr);
        if (c.state == FESTATE_MAIN_MENU) {
            EXPECT_EQ(rig.QueuedPushes().size(), pushed);
        }
        root.reset();
        EventSys::Flush(0);
    }
}

// A game started straight into a race opens the front end at the main menu
// when it first comes; the boot-flow switch leaves that choice alone.
TEST(FEManagerTest, ADirectRaceStartOpensTheFrontEndAtTheMainMenu) {
    const int skip = SkipFE, bootFlow = SkipFEBootFlow;
    struct Case {
        int skipFE, skipBootFlow, entry;
    };
    for (const Case c : {Case{0, 0, FEENTRY_BOOTFLOW}, Case{0, 1, FEENTRY_BOOTFLOW},
                         Case{1, 0, FEENTRY_MAIN_MENU}, Case{1, 1, FEENTRY_MAIN_MENU}}) {
        SkipFE = c.skipFE;
        SkipFEBootFlow = c.skipBootFlow;
        FEManager root;
        EXPECT_EQ(root.GetEntryPoint(), c.entry) << c.skipFE << c.skipBootFlow;
    }
    SkipFE = skip;
    SkipFEBootFlow = bootFlow;
}

// Starting the menus anywhere but at the boot flow tells the music player,
// in the front end only.
TEST(FEManagerTest, StartingTheMenusPastTheBootFlowTellsTheMusicPlayerInTheFrontEnd) {
    EventTest::Start();
    NoCards noCards;
    const GameFlowState saved = TheGameFlowManager.GetState();
    struct Case {
        int entry;
        GameFlowState flow;
        size_t sent;
    };
    for (const Case c : {Case{FEENTRY_MAIN_MENU, GAMEFLOW_STATE_IN_FRONTEND, 1},
                         Case{FEENTRY_QUICKRACE, GAMEFLOW_STATE_IN_FRONTEND, 1},
                         Case{FEENTRY_MAIN_MENU, GAMEFLOW_STATE_RACING, 0},
                         Case{FEENTRY_BOOTFLOW, GAMEFLOW_STATE_IN_FRONTEND, 0}}) {
        Catch<MControlRouteweaver> sent(EventSys::Hash32("Routeweaver5"));
        TheGameFlowManager.SetState(c.flow);
        cFEng feng;
        auto root = std::make_unique<FEManager>();
        root->OnQuitToFE(c.entry);
        root->StartFE();
        root->OnScreenConstructed(nullptr);
        ASSERT_EQ(sent.mGot.size(), c.sent) << c.entry << " " << c.flow;
        if (c.sent) {
            EXPECT_TRUE(sent.mGot[0].GetLicenced());
            EXPECT_EQ(sent.mGot[0].GetPathEvent(), 0u);
            EXPECT_EQ(sent.mGot[0].GetPathControl(), 0u);
            EXPECT_EQ(sent.mGot[0].GetPartID(), 0u);
        }
        EXPECT_EQ(root->GetCurState(), c.entry == FEENTRY_BOOTFLOW ? FESTATE_BOOTFLOW : FESTATE_MAIN_MENU)
            << c.entry;
        root.reset();
        EventSys::Flush(0);
    }
    TheGameFlowManager.SetState(saved);
}

} // namespace

namespace {

TEST(FEManagerTest, EveryonesLastUsedPortIsSetForAllFourPlayers) {
    FEManager root;
    root.mCurrControllingPlayer = 4;
    root.SetLastUsedFeJoyport(2);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(root.mLastUsedFeJoyport[p], 2) << p;
    EXPECT_EQ(root.GetLastUsedFeJoyport(), -1);
    root.mCurrControllingPlayer = 1;
    root.SetLastUsedFeJoyport(3);
    EXPECT_EQ(root.mLastUsedFeJoyport[1], 3);
    EXPECT_EQ(root.mLastUsedFeJoyport[0], 2);
    EXPECT_EQ(root.GetLastUsedFeJoyport(), 3);
}

} // namespace

namespace {

TEST(FEManagerTest, PortsBelongToPlayersZeroToThreeAndStartGivesPlayerOneEveryPort) {
    EventTest::Start();
    FengRig::Bridge rig;
    rig.Blank({"FeGarageMain.fng"});
    const cFEng &feng = rig.mEng;
    FEManager root;
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(root.GetPlayersJoystickPort(p), -1) << p;
    root.SetPlayersJoystickPort(4, 2); // ignored
    EXPECT_EQ(root.GetPlayersJoystickPort(4), -1);
    root.SetPlayersJoystickPort(1, 3);
    EXPECT_EQ(root.GetJoystickPortsPlayer(3), 1);
    EXPECT_EQ(root.GetJoystickPortsPlayer(2), 0);
    root.mCurrControllingPlayer = 1;
    EXPECT_EQ(root.GetCurrControllingPlayerJoyPort(), 3);
    root.mCurrControllingPlayer = 4;
    EXPECT_EQ(root.GetCurrControllingPlayerJoyPort(), -1);
    root.StartFE();
    root.OnScreenConstructed(nullptr);
    EXPECT_EQ(root.GetPlayersJoystickPort(0), 4);
    EXPECT_EQ(root.GetPlayersJoystickPort(1), -1);
    EXPECT_EQ(root.mCurrControllingPlayer, 0);
    EXPECT_TRUE(feng.IsPackagePushed("FeGarageMain.fng"));
    root.StopFE();
    EXPECT_EQ(root.mLastUsedFeJoyport[0], 4);
    EventSys::Flush(0);
}

// A flow that says it is in one game mode.
class ModeFlow : public FEStateManager {
public:
    ModeFlow(FEStateManager *parent, int mode) : FEStateManager(parent, 0), mMode(mode) {}
    void Start() override {}
    bool HandleIsGameMode(int mode) override { return mode == mMode; }
    int mMode;
};

class ModeRoot : public FEManager {
public:
    void Enter(int mode) { PushChildManager(new ModeFlow(this, mode), FESTATE_POSTRACE); }
};

TEST(FEManagerTest, TheDataLayerGrantsCrashAndSpectatorFlowsAndNamesThePostRaceKind) {
    EventTest::Start();
    if (!gTheDALManager.mInited)
        gTheDALManager.Init();
    const int savedDemo = SkipFEDemo;
    ModeRoot root;
    root.Enter(FE_GAME_MODE_CAREER);
    root.OnCrashFlowRequest(1, true, 0);
    root.OnSpectatorModeRequest(0, true, 4);
    EXPECT_EQ(root.mPauseFlowsRequested, 2u) << "both requests are granted";
    EXPECT_EQ(root.mPostRaceFlowType, -1);
    SkipFEDemo = 1;
    root.OnPauseRequest(5, true, 0);
    EXPECT_EQ(root.mPostRaceFlowType, FEPostRaceStateManager::DemoFlow);
    SkipFEDemo = 0;
    root.OnPauseRequest(5, true, 0);
    EXPECT_EQ(root.mPostRaceFlowType, FEPostRaceStateManager::NormalFlow);
    root.OnPauseRequest(4, true, 0);
    EXPECT_EQ(root.mPostRaceFlowType, FEPostRaceStateManager::NormalFlow) << "only reason 5 asks";
    SkipFEDemo = savedDemo;
    root.DeleteChildManagers(false);
    EventSys::Flush(0);
    // The granted pauses hold the game: they go with the test.
    do
        DALPauseStates::RequestUnPause();
    while (DALPauseStates::IsPaused());
}

TEST(FEManagerTest, APostRacePauseInAPostRaceModeAsksForNoFlow) {
    EventTest::Start();
    struct Case {
        int mode;
        int reason;
        bool asked;
    };
    for (const Case c : {Case{FE_GAME_MODE_POSTRACE, 3, false}, Case{FE_GAME_MODE_POSTRACE, 4, true},
                         Case{FE_GAME_MODE_CAREER, 3, true}, Case{FE_GAME_MODE_PAUSE, 0, false},
                         Case{FE_GAME_MODE_CAREER, 0, true}}) {
        ModeRoot root;
        root.Enter(c.mode);
        root.OnPauseRequest(c.reason, true, 2);
        EXPECT_EQ(root.mPauseFlowsRequested, c.asked ? 1u : 0u) << c.mode << " " << c.reason;
        EXPECT_EQ(root.mPendingPauseReason, c.reason);
        EXPECT_EQ(DALPauseStates::mPauseOnEndOfRender > 0, c.asked) << "a flow comes with a held game";
        root.DeleteChildManagers(false);
        do
            DALPauseStates::RequestUnPause();
        while (DALPauseStates::IsPaused());
    }
    EventSys::Flush(0);
}

} // namespace

namespace {

// A root whose state the test sets, as its flows would.
class StateRoot : public FEManager {
public:
    void Go(int state) { ChangeState(state); }
};

struct Held {
    // The game held by a pause and a movie, with the music paused.
    static void Hold() {
        DALPauseStates::RequestPause(true);
        DALPauseStates::PauseOnEndOfRender(); // the frame on screen is drawn
        SetSoundControlState(true, SNDSTATE_PAUSE, "test");
        SetSoundControlState(true, SNDSTATE_FMV, "test");
    }
    static void Release() {
        while (DALPauseStates::IsPaused())
            DALPauseStates::RequestUnPause();
        SetSoundControlState(false, SNDSTATE_PAUSE, "test");
        SetSoundControlState(false, SNDSTATE_FMV, "test");
    }
};

TEST(FEManagerTest, FlowsEndingTellTheGameplayPortAndLetTheMusicGoOn) {
    EventTest::Start();
    QivXSound sound;
    cFEng feng;
    const EventSys::Hash32 gameplay(0x20D60DBFu);
    struct Case {
        int state;
        bool unpauses;
        int movieFinished, exitMatchup, musicFlow;
    };
    for (const Case c : {Case{FESTATE_MOVIE, true, 1, 0, 1}, Case{FESTATE_PRERACE, false, 0, 1, 0},
                         Case{FESTATE_POSTRACE, true, 0, 0, 1}, Case{FESTATE_SERIESPOSTRACE, true, 0, 0, 1},
                         Case{FESTATE_PAUSE, true, 0, 0, 1}, Case{FESTATE_IDLE, false, 0, 0, 0}}) {
        Catch<MNotifyMovieFinished> movie(gameplay);
        Catch<MNotifyExitMatchup> matchup(gameplay);
        Catch<MNotifyMusicFlow> music(EventSys::Hash32("PostRaceFlow"));
        StateRoot root;
        root.Go(FESTATE_MAIN_MENU);
        root.Go(c.state);
        Held::Hold();
        root.HandleChildFlowDone(0);
        EventSys::Flush(0);
        EXPECT_EQ(movie.mGot.size(), static_cast<size_t>(c.movieFinished)) << c.state;
        EXPECT_EQ(matchup.mGot.size(), static_cast<size_t>(c.exitMatchup)) << c.state;
        ASSERT_EQ(music.mGot.size(), static_cast<size_t>(c.musicFlow)) << c.state;
        if (c.musicFlow) {
            EXPECT_EQ(music.mGot[0].GetPart(), -1);
            EXPECT_EQ(music.mGot[0].GetMusicType(), -1);
        }
        EXPECT_EQ(DALPauseStates::IsPaused(), !c.unpauses) << c.state;
        EXPECT_EQ(IsSoundControlStateActive(SNDSTATE_PAUSE), c.musicFlow == 0) << c.state;
        EXPECT_EQ(IsSoundControlStateActive(SNDSTATE_FMV), c.musicFlow == 0) << c.state;
        // The matchup's end goes back to where the game was.
        if (c.state == FESTATE_PRERACE) {
            EXPECT_EQ(root.GetCurState(), FESTATE_MAIN_MENU);
        }
        Held::Release();
    }
}

// The main menu's flow ending with exit point 0 or 1 starts the race: the
// game flow is asked to leave the front end; exit 2 goes to the hub;
// other exits ask nothing.
TEST(FEManagerTest, TheMainMenusRaceExitsLeaveTheFrontEnd) {
    void (*const saved)(int) = TheGameFlowManager.pSingleFunction;
    for (const int exitPoint : {0, 1, 2, -1}) {
        StateRoot root;
        root.Go(FESTATE_MAIN_MENU);
        TheGameFlowManager.pSingleFunction = nullptr;
        root.HandleChildFlowDone(exitPoint);
        EXPECT_EQ(TheGameFlowManager.pSingleFunction == BeginGameFlowUnloadingFrontEnd,
                  exitPoint == 0 || exitPoint == 1)
            << exitPoint;
        // Exit 2 is the hub map's way into a race day: the hub follows.
        EXPECT_EQ(root.GetCurState(), exitPoint == 2 ? FESTATE_HUB : FESTATE_MAIN_MENU) << exitPoint;
        root.DeleteChildManagers(false);
    }
    TheGameFlowManager.pSingleFunction = saved;
}

// An autosave reaching the root saves the profile through the memory-card
// flow as entry 1, under the autosave state.
TEST(FEManagerTest, AnAutosaveSavesTheProfileThroughTheMemoryCardFlow) {
    EventTest::Start();
    cFEng feng;
    FEMemcardStateManager::ResetSaves();
    NoCards noCards;
    StateRoot root;
    root.Go(FESTATE_MAIN_MENU);
    root.OnAutosave();
    EXPECT_EQ(FEMemcardStateManager::GetNumSaves(), 1);
    EXPECT_EQ(FEMemcardStateManager::GetLastEntryPoint(), 1);
    EXPECT_FALSE(FEMemcardStateManager::GetLastSavedProfile().empty());
    EXPECT_EQ(root.GetCurState(), FESTATE_AUTOSAVE);
    FEMemcardStateManager::ResetSaves();
    EventSys::Flush(0);
}

TEST(FEManagerTest, ASeriesResultsTeardownKeepsTheGameHeld) {
    EventTest::Start();
    cFEng feng;
    for (int state : {FESTATE_SERIESPOSTRACE, FESTATE_POSTRACE}) {
        StateRoot root;
        root.Go(state);
        Held::Hold();
        root.TeardownPostRace();
        EXPECT_EQ(DALPauseStates::IsPaused(), state == FESTATE_SERIESPOSTRACE) << state;
        Held::Release();
    }
    EventSys::Flush(0);
}

TEST(FEManagerTest, TheHubComesInItsBundleOnceAndAQuitOutsideARaceKeepsTheFlows) {
    EventTest::Start();
    cFEng feng;
    StateRoot root;
    root.Go(FESTATE_MAIN_MENU);
    root.OnHubScreenRequest();
    EXPECT_EQ(root.GetCurState(), FESTATE_HUB);
    auto *hub = dynamic_cast<FEBundleStateManager *>(root.GetActiveChild());
    ASSERT_NE(hub, nullptr);
    // The bundle's load has begun at the hub's streaming size.
    EXPECT_NE(hub->mpBundle, nullptr);
    EXPECT_EQ(hub->mTrackStreamingSize, FEManager::kHubTrackStreamingSize);
    // The hub's root waits in the bundle manager for the bundle.
    auto *flow = dynamic_cast<FESDHubRootStateManager *>(hub->mpNextStateManager);
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->GetParentManager(), hub);
    root.OnHubScreenRequest(); // already there
    EXPECT_EQ(root.GetActiveChild(), hub);
    ASSERT_NE(TheGameFlowManager.GetState(), GAMEFLOW_STATE_RACING);
    root.OnQuitToFE(FEENTRY_HUBMAP);
    EXPECT_EQ(root.GetEntryPoint(), FEENTRY_HUBMAP);
    EXPECT_EQ(root.GetActiveChild(), hub);
    root.OnQuitToFE(0); // a zero entry point is not stored
    EXPECT_EQ(root.GetEntryPoint(), FEENTRY_HUBMAP);
    root.DeleteChildManagers(false);
    EventSys::Flush(0);
}

} // namespace

namespace {

// A cinematic of a kind, playing or not.
struct Cinematic : INIS {
    Cinematic(UCOM::Object *owner, bool playing, int type) : INIS(owner), mPlaying(playing), mType(type) {}
    CAnimScene *GetAnimScene() const override { return nullptr; }
    bool IsPlaying() const override { return mPlaying; }
    int GetType() const override { return mType; }
    bool mPlaying;
    int mType;
};

// Online, only a race intro under way keeps the pause menu away.
TEST(FEManagerTest, AnOnlinePauseWaitsOnlyForARaceIntroUnderWay) {
    struct Case {
        const char *what;
        bool cinematic, playing;
        int type;
        bool canPause;
    };
    for (const Case c :
         {Case{"no cinematic", false, false, 0, true}, Case{"intro playing", true, true, 1, false},
          Case{"intro loading", true, false, 1, true}, Case{"ending playing", true, true, 3, true},
          Case{"unknown playing", true, true, 0, true}}) {
        ASSERT_EQ(INIS::mInstance, nullptr);
        UCOM::Object owner;
        std::unique_ptr<Cinematic> cinematic;
        if (c.cinematic)
            cinematic = std::make_unique<Cinematic>(&owner, c.playing, c.type);
        FEManager root;
        EXPECT_EQ(root.CanOnlinePause(), c.canPause) << c.what;
    }
}

// The debug boot-car switch starts the menus at the main menu once, with
// pad 1 driving and the loading screen taken down, whatever the entry.
TEST(FEManagerTest, TheDebugBootCarSwitchGoesToTheMainMenuOnceWithPadOne) {
    EventTest::Start();
    NoCards noCards;
    for (const int entry : {FEENTRY_BOOTFLOW, FEENTRY_HUBMAP}) {
        FengRig::Bridge rig;
        auto root = std::make_unique<FEManager>();
        root->OnQuitToFE(entry);
        FEManager::sDebugBootCar = 1;
        EventTest::FlushRecorded(0);
        root->StartFE();
        root->OnScreenConstructed(nullptr);
        EXPECT_EQ(FEManager::sDebugBootCar, 0) << entry;
        EXPECT_EQ(root->GetPlayersJoystickPort(0), 0) << entry;
        EXPECT_EQ(root->GetCurState(), FESTATE_MAIN_MENU) << entry;
        ASSERT_NE(root->GetActiveChild(), nullptr);
        EXPECT_EQ(root->GetActiveChild()->GetEntryPoint(), FEENTRY_MAIN_MENU) << entry;
        ASSERT_FALSE(rig.QueuedPushes().empty()) << entry;
        EXPECT_EQ(rig.QueuedPushes().back(), "FeMainMenu.fng") << entry;
        const std::vector<std::string> events = EventTest::FlushRecorded(0);
        EXPECT_NE(std::find(events.begin(), events.end(), "ELoadingScreenOff"), events.end()) << entry;
        // Once: the next start takes the entry's own way (the boot flow,
        // which clears the entry point, or the main menu with the entry).
        root->Start();
        if (entry == FEENTRY_HUBMAP) {
            ASSERT_NE(root->GetActiveChild(), nullptr);
            EXPECT_EQ(root->GetActiveChild()->GetEntryPoint(), FEENTRY_HUBMAP);
        } else {
            EXPECT_EQ(root->GetEntryPoint(), 0) << "the boot flow ran";
        }
        root->DeleteChildManagers(false);
        root.reset();
        EventSys::Flush(0);
    }
}

// The career's entry points, and the main menu's flow made by the manager's
// own hook, which a derived manager may give another.
TEST(FEManagerTest, TheCareersEntryPointsAndTheMainMenusFlowComesFromItsHook) {
    const std::vector<int> career = {5, 6, 8, 10, 11, 12, 13, 14, 15, 21, 22};
    for (int entry = 1; entry <= FEENTRY_HUBMAP_KING_INTRO_GRIP; ++entry) {
        FEManager root;
        root.OnQuitToFE(entry);
        EXPECT_EQ(root.IsEntryPointCareer(), std::find(career.begin(), career.end(), entry) != career.end())
            << entry;
    }
    EventTest::Start();
    NoCards noCards;
    struct Hooked : FEManager {
        std::vector<int> Asked;
        FEStateManager *CreateMainMenuStateManager(int entry) override {
            Asked.push_back(entry);
            return FEManager::CreateMainMenuStateManager(entry);
        }
    };
    {
        FengRig::Bridge rig;
        auto root = std::make_unique<Hooked>();
        root->GotoMainMenu(FEENTRY_HUBMAP);
        EXPECT_EQ(root->Asked, std::vector<int>{FEENTRY_HUBMAP});
        EXPECT_EQ(root->GetCurState(), FESTATE_MAIN_MENU);
        ASSERT_NE(root->GetActiveChild(), nullptr);
        EXPECT_EQ(root->GetActiveChild()->GetEntryPoint(), FEENTRY_HUBMAP);
        root->DeleteChildManagers(false);
    }
    EventSys::Flush(0);
}

} // namespace
