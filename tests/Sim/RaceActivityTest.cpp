// The race and front-end activities as the simulation clock sees them: the
// time scale of the game breaker and the cameras, the loading stages and
// what each waits for, the front end's first ticks, and the gameplay
// activity's frame message and its start and stop orders.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GManager.hpp"
#include "Support/GameplaySupport.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Support/RaceSupport.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MNotifySimTick.hpp"
#include "Input/IOModule.hpp"
#include "Input/InputGameState.hpp"
#include "Interfaces/SimActivities/IGameState.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Misc/Startup.hpp"
#include "Render/View.hpp"
#include "Sim/Activities/FESimActivity.hpp"
#include "Sim/Activities/GameplayActivity.hpp"
#include "Sim/Activities/QuickGame.hpp"
#include "Sim/SimTestSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Interfaces/Simables/IAudible.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/LanguageSupport.hpp"

namespace {

// The i-th opponent in id order (the order they were made in).
const GIOpponent *NthOpponent(int i) {
    GOpponentIterator it = GOpponentManager::sOpponentManager->GetIterator();
    for (; it.IsValid() && i > 0; --i)
        it.Advance();
    return it.Get();
}

using namespace SimTest;

class RaceActivity : public SimFixture {
protected:
    // Also called by hand between the cases of a table, followed by SetUp, to give each case a
    // fresh simulation. The settings undone here are globals that outlive a test; the view in
    // particular may point at this fixture's own mCamera and has to let go before the fixture is
    // destroyed.
    void TearDown() override {
        View::sViews[EVIEW_PLAYER1].pCamera = nullptr;
        DALTest::ClearInt(INT_EVENT_IS_MULTIPLAYER);
        DALTest::ClearInt(INT_NUM_PLAYERS);
        LoadingScreenBase::mAllowLoadingScreenToExit = false;
        LoadingScreenBase::mDoneLoading = false;
        SimFixture::TearDown();
    }
    // Makes the activity by the hash of its name and asks it for the interface I; null when no
    // activity was made, otherwise whatever QueryInterface answers.
    template <class I> I *Make(const char *name) {
        Sim::IActivity *a = Sim::IActivity::CreateInstance(UCrc32(stringhash32(name)), Sim::Param());
        return a ? a->QueryInterface<I>() : nullptr;
    }
    // Scales from 1.0, one tick at a time, until the scale is `until`; the tick it got there.
    static int TicksTo(Sim::ITimeManager *time, float &scale, float until) {
        // scale is the caller's and carries on from one call to the next. The comparison is exact,
        // so a ramp has to land on its target and not step past it; one that never lands gives -1
        // after 1000 ticks.
        for (int tick = 1; tick <= 1000; ++tick) {
            scale = time->OnManageTime(Sim::kTickDuration, scale);
            if (scale == until)
                return tick;
        }
        return -1;
    }

    Fakes::Log mLog;
    Camera mCamera;
};

TEST_F(RaceActivity, TheGameBreakerSlowsTimeToAQuarterAndRampsBack) {
    Sim::ITimeManager *time = Make<Sim::ITimeManager>("QuickGame");
    ASSERT_NE(time, nullptr);
    IGameState *state = time->QueryInterface<IGameState>();
    ASSERT_EQ(state, IGameState::mInstance);
    // Nothing hands this player to the activity: the fake is found because it exists, and its
    // mGameBreaker flag is what turns the power on and off.
    Fakes::PlayerEntity player(mLog, true, 0);
    player.mPlayer.mGameBreaker = true;
    float scale = 1.0f;
    // Down and back cover the same 0.75, here in 23 ticks and below in 91: time slows about four
    // times as fast as it recovers.
    EXPECT_EQ(TicksTo(time, scale, 0.25f), 23);
    EXPECT_TRUE(state->InGameBreaker());
    player.mPlayer.mGameBreaker = false;
    EXPECT_EQ(TicksTo(time, scale, 1.0f), 91);
    EXPECT_TRUE(state->InGameBreaker()) << "the ramp ends on the tick after it reached 1.0";
    EXPECT_EQ(time->OnManageTime(Sim::kTickDuration, scale), 1.0f);
    EXPECT_FALSE(state->InGameBreaker());
}

TEST_F(RaceActivity, ACameraAskingForSlowMotionWinsAndClearsThePower) {
    Sim::ITimeManager *time = Make<Sim::ITimeManager>("QuickGame");
    ASSERT_NE(time, nullptr);
    Fakes::PlayerEntity player(mLog, true, 0);
    player.mPlayer.mGameBreaker = true;
    float scale = 1.0f;
    scale = time->OnManageTime(Sim::kTickDuration, scale);
    ASSERT_TRUE(time->QueryInterface<IGameState>()->InGameBreaker());
    View::sViews[EVIEW_PLAYER1].pCamera = &mCamera;
    mCamera.GetCurrentKey().SimTimeMultiplier = 0.001f;
    // The camera's 0.001 is raised to the floor of 0.01, and the power ends in the same call.
    EXPECT_EQ(time->OnManageTime(Sim::kTickDuration, scale), 0.01f);
    EXPECT_FALSE(time->QueryInterface<IGameState>()->InGameBreaker());
    mCamera.GetCurrentKey().SimTimeMultiplier = 0.5f;
    // From 1.0 to 0.5 in one call: a camera's request is not ramped as the power's is.
    EXPECT_EQ(time->OnManageTime(Sim::kTickDuration, 1.0f), 0.5f) << "at once";
}

TEST_F(RaceActivity, AMultiplayerEventAlwaysRunsAtFullSpeed) {
    Sim::ITimeManager *time = Make<Sim::ITimeManager>("QuickGame");
    ASSERT_NE(time, nullptr);
    Fakes::PlayerEntity player(mLog, true, 0);
    player.mPlayer.mGameBreaker = true;
    View::sViews[EVIEW_PLAYER1].pCamera = &mCamera;
    mCamera.GetCurrentKey().SimTimeMultiplier = 0.5f;
    // Three things now ask for another speed: the power, the camera's 0.5 and the tweak's 2.0.
    // Starting at 0.5 also shows that a multiplayer event jumps back to 1.0 without a ramp.
    Tweak_GameSpeed = 2.0f;
    DALTest::SetInt(INT_EVENT_IS_MULTIPLAYER, 1);
    float scale = 0.5f;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(scale = time->OnManageTime(Sim::kTickDuration, scale), 1.0f);
    DALTest::ClearInt(INT_EVENT_IS_MULTIPLAYER);
    // With the event setting gone the tweak gives 2.0, even though the camera still asks for 0.5.
    EXPECT_EQ(time->OnManageTime(Sim::kTickDuration, 1.0f), 2.0f) << "the game-speed tweak";
    // A global that this class's TearDown does not list, so the test puts it back itself.
    Tweak_GameSpeed = 1.0f;
}

// A stage's condition, held by a fake until released.
// A racer's car whose sound or model is still loading.
struct HeldCar : UCOM::Object, IAudible, IRenderable {
    // The simable is built on this same object, so a race status that is given just the simable
    // can still reach the car's sound and model interfaces.
    explicit HeldCar(Fakes::Log &log)
        : UCOM::Object(3), IAudible(this), IRenderable(this), mSimable(this, log) {}
    // The flags say what is still held, so the answers are their opposites: mAudio true means not
    // audible yet.
    bool IsAudible() const override { return !mAudio; }
    bool IsRenderable() const override { return !mModels; }
    bool InView() const override { return false; }
    HMODEL GetModelHandle() const override { return HMODEL{}; }
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
    float DistanceToView() const override { return 0.0f; }
    bool mAudio = false, mModels = false;
    Fakes::Simable mSimable;
};
struct HeldStatus : GRaceStatus {
    // The car is a racer of this status from the start; with neither flag set it holds nothing up.
    explicit HeldStatus(Fakes::Log &log) : mCar(log) { AddSimablePlayer(&mCar.mSimable); }
    HeldCar mCar;
    // These are references into mCar, which is declared above them so that it is built before they
    // bind.
    bool &mAudio = mCar.mAudio;
    bool &mModels = mCar.mModels;
};
// Holds its stage from the moment it is made, since mLoading starts true. The test does not hand
// it over: making it is what lets the activity find it, and without one the stage passes.
struct HeldHud : UCOM::Object, IHud {
    HeldHud() : IHud(this) {}
    void FadeAllForSpeedBreaker(bool) override {}
    void FadeAll(bool) override {}
    void StartNewMode(IPlayer *) override {}
    bool IsLoading() const override { return mLoading; }
    bool mLoading = true;
};
// The counterpart for the cinematic, with the sense reversed: it holds while mLoaded is false.
struct HeldNIS : UCOM::Object, INIS {
    HeldNIS() : INIS(this) {}
    CAnimScene *GetAnimScene() const override { return nullptr; }
    bool IsLoaded() const override { return mLoaded; }
    bool mLoaded = false;
};

TEST_F(RaceActivity, EachStageWaitsForItsConditionOneStageATick) {
    struct Case {
        const char *what;
        // The stage at which loading is expected to stop while the named condition is unmet.
        QuickGame::eState held;
    } cases[] = {
        {"nothing", QuickGame::RACESTATE_LOADING_WAIT_FOR_USER_INPUT},
        {"hud", QuickGame::RACESTATE_LOADING_UI},
        {"audio", QuickGame::RACESTATE_LOADING_OPPONENT_AUDIO},
        {"models", QuickGame::RACESTATE_LOADING_OPPONENT_MODELS},
        {"nis", QuickGame::RACESTATE_LOADING_NIS},
    };
    for (const Case &c : cases) {
        const std::string what = c.what;
        HeldStatus status(mLog);
        status.mAudio = what == "audio";
        status.mModels = what == "models";
        HeldHud *hud = what == "hud" ? new HeldHud : nullptr;
        HeldNIS *nis = what == "nis" ? new HeldNIS : nullptr;
        // The wait for user input ends when the loading screen may exit, so the case with nothing
        // else held is stopped there by withholding that permission.
        LoadingScreenBase::mAllowLoadingScreenToExit = what != "nothing";
        Sim::IStateManager *manager = Make<Sim::IStateManager>("QuickGame");
        ASSERT_NE(manager, nullptr);
        QuickGame *game = static_cast<QuickGame *>(manager);
        // Far more ticks than stages: it stops where the fake holds it, one stage per tick.
        for (int tick = 1; tick <= 30; ++tick) {
            EXPECT_EQ(manager->OnManageState(Sim::STATE_INITIALIZING), Sim::STATE_INITIALIZING);
            // Stages are numbered in step with the ticks: with a hold at stage h, ticks 1 to h
            // reach stages 1 to h and the later ticks stay at h.
            EXPECT_EQ(game->GetState(), std::min<int>(tick, c.held)) << what << " tick " << tick;
        }
        if (what == "nothing") {
            EXPECT_TRUE(LoadingScreenBase::mDoneLoading) << "the loading screen is told loading is done";
        }
        // Everything is let go at once. The loop below is bounded, so a stuck stage fails the
        // check for READY instead of hanging the test.
        status.mAudio = status.mModels = false;
        if (hud)
            hud->mLoading = false;
        if (nis)
            nis->mLoaded = true;
        LoadingScreenBase::mAllowLoadingScreenToExit = true;
        for (int tick = 0; tick < 30 && game->GetState() < QuickGame::RACESTATE_READY; ++tick)
            EXPECT_EQ(manager->OnManageState(Sim::STATE_INITIALIZING), Sim::STATE_INITIALIZING);
        EXPECT_EQ(game->GetState(), QuickGame::RACESTATE_READY) << what;
        // The tick that reaches READY still answers INITIALIZING; it is the call after it that
        // turns the simulation active.
        EXPECT_EQ(manager->OnManageState(Sim::STATE_INITIALIZING), Sim::STATE_ACTIVE);
        EXPECT_EQ(manager->OnManageState(Sim::STATE_ACTIVE), Sim::STATE_ACTIVE);
        // Deleted before the simulation is rebuilt, so no hold reaches the next case; for the
        // cases that made none, deleting null does nothing.
        delete hud;
        delete nis;
        TearDown();
        SetUp();
    }
}

TEST_F(RaceActivity, WithoutCinematicDisplayOrRaceStatusEveryStagePasses) {
    // No race status, hud or cinematic exists here, so those stages have nothing to wait for.
    ASSERT_EQ(GRaceStatus::fObj, nullptr);
    LoadingScreenBase::mAllowLoadingScreenToExit = true;
    Sim::IStateManager *manager = Make<Sim::IStateManager>("QuickGame");
    QuickGame *game = static_cast<QuickGame *>(manager);
    for (int tick = 1; tick <= QuickGame::RACESTATE_READY; ++tick) {
        // The stage also moves on when STATE_NONE is passed in, not just STATE_INITIALIZING.
        manager->OnManageState(Sim::STATE_NONE);
        EXPECT_EQ(game->GetState(), tick);
    }
    EXPECT_EQ(manager->OnManageState(Sim::STATE_INITIALIZING), Sim::STATE_ACTIVE);
    // The supporting activities came up at stage 4: the gameplay runtime with them.
    EXPECT_NE(GRaceStatus::fObj, nullptr);
    EXPECT_NE(LuaRuntimeBase::mObj, nullptr);
}

TEST_F(RaceActivity, TooManyPlayersAreCutToFourWithAMessage) {
    PrintCapture print;
    const std::string longName(40, 'n');
    // The first player's label is 40 letters long to show the cut to 31; the other three players
    // share one label.
    TestSupport::LanguageTable names({{0x393CA814, longName}, {0x7B070985, "Player 2"}});
    DALTest::SetInt(INT_NUM_PLAYERS, 7);
    Sim::IStateManager *manager = Make<Sim::IStateManager>("QuickGame");
    manager->OnManageState(Sim::STATE_INITIALIZING);
    EXPECT_EQ(IPlayer::Count(PLAYER_LOCAL), 4u);
    EXPECT_EQ(IPlayer::Count(PLAYER_ALL), 4u);
    EXPECT_TRUE(print.Has("QuickGame: 7 players asked for; the race takes 4")) << print.sText;
    // Settings and views by player: only the first has a view of its own. Each is a
    // local human of the race, its name cut to the name's room.
    const GOpponentManager &humans = *GOpponentManager::sOpponentManager;
    ASSERT_EQ(humans.GetOpponentCount(), 4);
    int i = 0;
    // Walks the player list and the opponents in id order side by side; the pointers must match,
    // so both were filled in the same order.
    for (IPlayer *p : IPlayer::GetList(PLAYER_LOCAL)) {
        EXPECT_EQ(p->GetSettingsIndex(), i);
        EXPECT_EQ(p->GetRenderPort(), i == 0 ? 1 : -1);
        const GIOpponent *o = NthOpponent(i);
        ASSERT_TRUE(o && o->QueryInterface<GILocalHumanOpponent>());
        EXPECT_EQ(o->QueryInterface<GILocalHumanOpponent>()->GetPlayer(), p);
        EXPECT_EQ(o->GetOpponentName(), i == 0 ? std::string(31, 'n') : std::string("Player 2"));
        EXPECT_EQ(o->GetStatus(), GIOpponent::kStatus_Racing);
        ++i;
    }
}

TEST_F(RaceActivity, TheFirstPlayerIsNamedByPlayersCareerAndTheCareerPlayersName) {
    // Only the cases' values answer the career player's name: the layer's own
    // career interface, once another test has started the layer, would too.
    struct CareerSlotAside {
        // slot comes first because kept and the constructor both use it, and kept reads the
        // pointer before the constructor's body clears it.
        const int slot = DALTest::SlotOf(DAL_CAREER_PLAYER_NAME);
        DALInterface *const kept = gTheDALManager.mInterfaces[slot];
        CareerSlotAside() { gTheDALManager.mInterfaces[slot] = nullptr; }
        // Put back by the destructor, so a failed ASSERT that leaves the test early restores it
        // too.
        ~CareerSlotAside() { gTheDALManager.mInterfaces[slot] = kept; }
    } aside;
    const std::string longName(40, 'a');
    // A single player outside a career takes the served name, cut to 31 letters, or the label
    // Driver when none is served. In a career the label Career wins over the served name, and with
    // two players the first is Player 1.
    struct Case {
        int players;
        bool career;
        const char *careerName; // served by the data layer, or none
        std::string first;
    } cases[] = {
        {1, false, nullptr, "Driver"},
        {1, false, "Ace", "Ace"},
        {1, false, longName.c_str(), std::string(31, 'a')},
        {1, true, "Ace", "Career"},
        {2, false, "Ace", "Player 1"},
    };
    for (const Case &c : cases) {
        auto labels = std::make_unique<TestSupport::LanguageTable>(
            std::vector<TestSupport::LanguageText>{{0x393CA814, "Driver"},
                                                   {0x44885A91, "Career"},
                                                   {0x7B070984, "Player 1"},
                                                   {0x7B070985, "Player 2"}});
        DALTest::SetInt(INT_NUM_PLAYERS, c.players);
        DALTest::SetInt(INT_IS_CAREER, c.career ? 1 : 0);
        if (c.careerName)
            DALTest::SetString(DAL_CAREER_PLAYER_NAME, c.careerName);
        Make<Sim::IStateManager>("QuickGame")->OnManageState(Sim::STATE_INITIALIZING);
        const GOpponentManager &humans = *GOpponentManager::sOpponentManager;
        ASSERT_EQ(humans.GetOpponentCount(), c.players);
        EXPECT_EQ(NthOpponent(0)->GetOpponentName(), c.first) << c.players << " " << c.career;
        if (c.players == 2) {
            EXPECT_STREQ(NthOpponent(1)->GetOpponentName(), "Player 2");
        }
        labels.reset();
        // Cleared for each case here, as this class's own TearDown does not list them.
        DALTest::ClearInt(INT_IS_CAREER);
        DALTest::ClearString(DAL_CAREER_PLAYER_NAME);
        TearDown();
        SetUp();
    }
}

// A racer's car is driven from one pad: the pad the front end gave the
// player, or, when the menus let any pad drive it, the pad that last drove
// the menus (the first when none did, or none is known).
TEST_F(RaceActivity, APlayerAnyPadDrivesTakesThePadTheMenusLastUsed) {
    // ports and want go by player, with -1 filling a place that is not used. A last used pad of -1
    // or JOYSTICK_PORT_ALL names no single pad, so the first is taken. A player with a pad of its
    // own is unaffected: in the two-player case the first keeps JOYSTICK_PORT1 while the second
    // takes JOYSTICK_PORT1 + 2. Without a front end the pads follow the players' order, 0 and 1.
    struct Case {
        const char *what;
        bool frontEnd;
        int players;
        int ports[2];
        int lastUsed;
        int want[2];
    } cases[] = {
        {"its own pad", true, 1, {JOYSTICK_PORT1 + 2, -1}, JOYSTICK_PORT1 + 1, {JOYSTICK_PORT1 + 2, -1}},
        {"any pad, the last used",
         true,
         1,
         {JOYSTICK_PORT_ALL, -1},
         JOYSTICK_PORT1 + 3,
         {JOYSTICK_PORT1 + 3, -1}},
        {"any pad, none used", true, 1, {JOYSTICK_PORT_ALL, -1}, -1, {JOYSTICK_PORT1, -1}},
        {"any pad, every pad last",
         true,
         1,
         {JOYSTICK_PORT_ALL, -1},
         JOYSTICK_PORT_ALL,
         {JOYSTICK_PORT1, -1}},
        {"two players, the second any pad",
         true,
         2,
         {JOYSTICK_PORT1, JOYSTICK_PORT_ALL},
         JOYSTICK_PORT1 + 2,
         {JOYSTICK_PORT1, JOYSTICK_PORT1 + 2}},
        {"no front end", false, 2, {-1, -1}, -1, {0, 1}},
    };
    for (const Case &c : cases) {
        // The front end has to exist with its pads set before the first tick, which is when the
        // players are made.
        std::unique_ptr<FEManager> fe = c.frontEnd ? std::make_unique<FEManager>() : nullptr;
        if (fe) {
            for (int p = 0; p < 2; ++p)
                fe->SetPlayersJoystickPort(p, c.ports[p]);
            fe->SetLastUsedFeJoyport(c.lastUsed);
        }
        DALTest::SetInt(INT_NUM_PLAYERS, c.players);
        Make<Sim::IStateManager>("QuickGame")->OnManageState(Sim::STATE_INITIALIZING);
        int i = 0;
        for (IPlayer *p : IPlayer::GetList(PLAYER_LOCAL)) {
            // Stops before a surplus player could read past the end of want.
            ASSERT_LT(i, c.players) << c.what;
            EXPECT_EQ(p->GetControllerPort(), c.want[i]) << c.what << ", player " << i;
            ++i;
        }
        // Catches too few players, which the loop alone would let by.
        EXPECT_EQ(i, c.players) << c.what;
        fe.reset();
        TearDown();
        SetUp();
    }
}

// A race database of one race, "sprint", looping or not.
std::string SprintRace(bool loops) {
    // The race as the text of one record. IsLoopingRace is the field that varies, since it decides
    // whether the lap switch counts.
    return std::string("collection gameplay sprint parent race\nTemplate 0\nEventID sprint\nIsLoopingRace ") +
           (loops ? "1" : "0") + "\nTrafficLevel 70\nDifficultyLevel 10\n";
}

TEST_F(RaceActivity, AQuickRaceIsMadeFromTheStartupSwitchesOnlyWhenTheFrontEndIsSkipped) {
    // The lap count is the switch's 3 for a looping race and 1 for a race from A to B. The traffic
    // density of 0.456 becomes a whole percentage by cutting, not rounding: 45.6 gives 45. The
    // switch that disables traffic makes it 0.
    struct Case {
        const char *what;
        int skipFE;
        const char *race;
        bool loops, alreadyStarting, disableTraffic;
        bool made;
        int laps, traffic;
    } cases[] = {
        {"a looping race", 1, "sprint", true, false, false, true, 3, 45},
        {"a race from A to B, no traffic", 1, "sprint", false, false, true, true, 1, 0},
        {"the front end not skipped", 0, "sprint", true, false, false, false, 0, 0},
        {"a start-up race already", 1, "sprint", true, true, false, false, 0, 0},
        {"no such race", 1, "nosuch", true, false, false, false, 0, 0},
    };
    for (const Case &c : cases) {
        PrintCapture print;
        RaceTest::RaceData races(SprintRace(c.loops));
        GRaceDatabase &db = races.Database();
        GRaceCustom *earlier = nullptr;
        if (c.alreadyStarting) {
            // This race must remain the start-up race. The test gives up its own claim by freeing
            // it, yet the database goes on answering with the same pointer, which the comparisons
            // below rely on.
            earlier = db.AllocCustomRace(races.Race("sprint"));
            db.SetStartupRace(earlier, GRace::kRaceContext_QuickRace);
            db.FreeCustomRace(earlier);
        }
        // The switches are globals read when the activity is made, so they are set first. Apart
        // from those the case varies, their values differ from the ones put back at the end, so a
        // switch that is ignored shows up in the checks.
        SkipFE = c.skipFE;
        std::strcpy(SkipFERaceID, c.race);
        SkipFETrackDirection = 1;
        SkipFENumLaps = 3;
        SkipFEPracticeMode = 1;
        SkipFEDisableTraffic = c.disableTraffic;
        SkipFETrafficDensity = 0.456f;
        SkipFENumAICars = 3;
        SkipFEDifficulty = GRace::kRaceDifficulty_Hard;
        SkipFEDisableCops = 1;
        SkipFERaceType = GRace::kRaceContext_Career;
        SkipFEAssistLevel = 2;
        GIMessageAdapter::Set(0);
        PlayerSettings &player = DALTest::EnsureOptions().mOptionsSettings.ThePlayerSettings[0];
        player.DriverAssistLevel = DA_FAMILY;
        // Making the activity is enough: the quick race is set up without a single tick.
        Make<Sim::IActivity>("QuickGame");
        const GRaceCustom *startup = db.GetStartupRace();
        const bool made = startup && startup != earlier;
        EXPECT_EQ(made, c.made) << c.what;
        EXPECT_EQ(db.GetStartupRace(), made ? startup : earlier) << c.what;
        int assist = -1;
        EXPECT_TRUE(gTheDALManager.GetInt(DAL_OPTIONS_ASSIST_LEVEL, assist, 0, -1, -1)) << c.what;
        // DA_FAMILY, set above, reads back as 0, so 0 means the profile was left alone.
        EXPECT_EQ(assist, c.made ? 2 : 0)
            << "the switch reaches the profile only in a quick race: " << c.what;
        EXPECT_EQ(GIMessageAdapter::Get(), c.made ? 1u : 0u) << c.what;
        if (made) {
            const GRaceCustom &r = *startup;
            EXPECT_EQ(r.GetIndex()->mParentKey, Attrib::StringToKey("sprint"));
            EXPECT_TRUE(r.IsFreedByOwner()) << "the database keeps it";
            EXPECT_TRUE(r.GetReversed());
            EXPECT_EQ(r.GetNumLaps(), c.laps) << c.what;
            EXPECT_TRUE(r.GetIsPracticeMode());
            EXPECT_FALSE(r.GetIsSlotcarRace());
            EXPECT_EQ(r.GetTrafficDensity(), c.traffic) << c.what;
            EXPECT_EQ(r.GetWantedOpponents(), 3u);
            EXPECT_EQ(r.GetDifficulty(), GRace::kRaceDifficulty_Hard);
            EXPECT_FALSE(r.GetCopsEnabled());
            EXPECT_EQ(db.GetStartupRaceContext(), GRace::kRaceContext_Career);
            EXPECT_EQ(assist, 2);
        }
        EXPECT_EQ(print.Has("QuickGame: no race \"nosuch\""), std::string(c.race) == "nosuch") << c.what;
        TearDown();
        SetUp();
    }
    // These globals outlive the test, and a SkipFE left on could have later tests in the same
    // process make a quick race of their own.
    SkipFE = 0;
    SkipFERaceID[0] = '\0';
    SkipFETrackDirection = SkipFEPracticeMode = SkipFEDisableTraffic = SkipFENumAICars = 0;
    SkipFEDisableCops = SkipFERaceType = SkipFEAssistLevel = 0;
    SkipFENumLaps = 2;
    SkipFETrafficDensity = 0.0f;
    SkipFEDifficulty = GRace::kRaceDifficulty_Medium;
    GIMessageAdapter::Set(0);
    DALTest::EnsureOptions().mOptionsSettings.ThePlayerSettings[0].DriverAssistLevel = DA_FAMILY;
}

TEST_F(RaceActivity, TheFrontEndInitialisesThenMakesItsPlayerAndRuns) {
    // The simulation the fixture brought up is stopped first, so that Init can start one around
    // the front end's activity.
    Sim::Shutdown();
    Sim::Init(UCrc32(stringhash32("FESimActivity")), false);
    ASSERT_NE(FESimActivity::sFESimActivity, nullptr);
    Frame(Sim::kTickDuration);
    EXPECT_EQ(Sim::GetState(), Sim::STATE_INITIALIZING);
    EXPECT_EQ(IPlayer::Count(PLAYER_LOCAL), 0u);
    Frame(Sim::kTickDuration);
    EXPECT_EQ(Sim::GetState(), Sim::STATE_ACTIVE);
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetSettingsIndex(), 0);
    EXPECT_EQ(player->GetRenderPort(), 1);
    Frame(Sim::kTickDuration);
    EXPECT_EQ(IPlayer::Count(PLAYER_LOCAL), 1u) << "one player only";
    // The camera's multiplier sets the front end's speed.
    Sim::ITimeManager *time = static_cast<Sim::ITimeManager *>(FESimActivity::sFESimActivity);
    View::sViews[EVIEW_PLAYER1].pCamera = &mCamera;
    // The speed is kept between 0.01 and 1.0: 0.001 is raised and 2.0 is lowered, so a camera can
    // slow the front end but not hurry it.
    for (auto [asked, got] : {std::pair{0.5f, 0.5f}, {0.001f, 0.01f}, {2.0f, 1.0f}}) {
        mCamera.GetCurrentKey().SimTimeMultiplier = asked;
        EXPECT_EQ(time->OnManageTime(Sim::kTickDuration, 1.0f), got) << asked;
    }
    Sim::Shutdown();
    EXPECT_EQ(FESimActivity::sFESimActivity, nullptr);
}

TEST_F(RaceActivity, TheInputDevicesHearTheRacesAnswersWhileItExists) {
    EXPECT_FALSE(InputGameState().IsRacing());
    Sim::Shutdown();
    // Without this the loading would wait for the user, and the loop below would run out before
    // the simulation is active.
    LoadingScreenBase::mAllowLoadingScreenToExit = true;
    Sim::Init(UCrc32(stringhash32("QuickGame")), false);
    Frame(Sim::kTickDuration);
    EXPECT_FALSE(InputGameState().IsRacing()) << "still loading";
    EXPECT_TRUE(InputGameState().ShouldPauseInput());
    for (int i = 0; i < 20 && Sim::GetState() != Sim::STATE_ACTIVE; ++i)
        Frame(Sim::kTickDuration);
    ASSERT_EQ(Sim::GetState(), Sim::STATE_ACTIVE);
    Frame(Sim::kTickDuration);
    EXPECT_TRUE(InputGameState().IsRacing());
    EXPECT_FALSE(InputGameState().ShouldPauseInput());
    Fakes::Car car(mLog);
    car.mSimable.mVelocity = UMath::Vector3(1, 2, 3);
    UMath::Vector3 v;
    ASSERT_TRUE(InputGameState().GetObjectVelocity(car.Handle(), v));
    EXPECT_EQ(Fakes::V(v), "(1,2,3)");
    EXPECT_TRUE(InputGameState().IsVehicle(car.Handle()));
    // A stale handle is refused even though its car still exists.
    EXPECT_FALSE(InputGameState().GetObjectVelocity(Fakes::Stale(car.Handle()), v));
    Sim::Shutdown();
    EXPECT_FALSE(InputGameState().IsRacing()) << "the front end's defaults are back";
    // The car is still alive, so the false comes from the race's answers being gone and not from
    // the handle.
    EXPECT_FALSE(InputGameState().IsVehicle(car.Handle()));
}

// The gameplay manager noting what is up when it is called.
struct TracedManager : GManager {
    Fakes::Log &mLog;
    explicit TracedManager(Fakes::Log &log) : GManager(GameplayKeys::kVaultPackName), mLog(log) {}
    // One letter for each part that is up and a dash for each that is not, in a fixed order:
    // events, race status, Lua runtime, post office, bindery, attributes, reset snapshot. B and A
    // need more than existence: the part must also be bound. "-RLPBAS" reads as all but the
    // events.
    std::string Up() const {
        return std::string(GEvent::Exists() ? "E" : "-") + (GRaceStatus::fObj ? "R" : "-") +
               (LuaRuntimeBase::mObj ? "L" : "-") + (LuaPostOffice::fObj ? "P" : "-") +
               (LuaBindery::fObj && LuaBindery::fObj->mBoundTo ? "B" : "-") +
               (LuaAttributes::fObj && LuaAttributes::fObj->mBoundTo ? "A" : "-") +
               (LuaRuntimeBase::mObj && LuaRuntimeBase::mObj->HasResetSnapshot() ? "S" : "-");
    }
    void PreBeginGameplay() override {
        // Noted before the base runs, so the entry shows what was up on arrival and not what the
        // call itself changed.
        mLog.push_back("Pre " + Up());
        GManager::PreBeginGameplay();
    }
    void BeginGameplay() override {
        mLog.push_back("Begin " + Up());
        GManager::BeginGameplay();
    }
    void EndGameplay() override {
        mLog.push_back("End " + Up());
        GManager::EndGameplay();
    }
    void Update(float dT) override {
        mLog.push_back("Update");
        GManager::Update(dT);
    }
};

TEST_F(RaceActivity, TheGameplayActivityStartsAndStopsTheRuntimeInOrderAndTicksTheScripts) {
    GameplayTest::GameplayOptions options;
    options.mManager = new TracedManager(mLog);
    GameplayTest::GameplayData data(
        "collection gameplay roam parent activity\nTemplate 0\nTemplateBinding 1\n", {}, options);
    EXPECT_EQ(data.Object("roam"), nullptr) << "objects come with gameplay";
    Catch<MNotifySimTick> gameplay(EventSys::Hash32("Gameplay"));
    Sim::IActivity *activity =
        Sim::IActivity::CreateInstance(UCrc32(stringhash32("GameplayActivity")), Sim::Param());
    ASSERT_NE(activity, nullptr);
    // Nothing is up at the first call and all seven parts are at the second: the runtime comes up
    // between the two.
    EXPECT_EQ(mLog, (Fakes::Log{"Pre -------", "Begin ERLPBAS"}));
    EXPECT_NE(data.Object("roam"), nullptr);
    EXPECT_TRUE(data.Manager().GetInGameplay());
    // The task's first frame is the one it was added in.
    Frame(Sim::kTickDuration);
    // Recorded messages are delivered before the clearing, or one from the first frame would be
    // counted below.
    EventTest::FlushRecorded(0);
    mLog.clear();
    gameplay.mGot.clear();
    // One message per rendered frame, whatever its ticks.
    for (int frame = 0; frame < 3; ++frame)
        Frame(Sim::kTickDuration * 2.0f);
    // Three frames of two ticks and this one of a single tick make seven ticks, but must give four
    // updates and four messages.
    Frame(Sim::kTickDuration);
    EventTest::FlushRecorded(0);
    EXPECT_EQ(mLog, (Fakes::Log{"Update", "Update", "Update", "Update"}));
    ASSERT_EQ(gameplay.mGot.size(), 4u);
    // Compared bit by bit: the last message has to carry the simulation's exact time and step,
    // with no rounding between them.
    EXPECT_EQ(Bits(gameplay.mGot[3].fSimTime), Bits(Sim::GetTime()));
    EXPECT_EQ(Bits(gameplay.mGot[3].fTimeStep), Bits(Sim::GetTimeStep()));
    // Another task is not the activity's: no message, no update.
    mLog.clear();
    gameplay.mGot.clear();
    // The handle is not the activity's own task, and the answer false says so to the caller.
    EXPECT_FALSE(static_cast<GameplayActivity *>(activity)->OnTask(HSIMTASK{0xFFFFFFu}, Sim::kTickDuration));
    EventTest::FlushRecorded(0);
    EXPECT_TRUE(gameplay.mGot.empty());
    EXPECT_TRUE(mLog.empty());
    mLog.clear();
    // The release ends gameplay, and the frame that follows adds no update: End is the sole entry
    // in the log.
    activity->Release();
    Frame(Sim::kTickDuration);
    // Gameplay events go first, the scripts and then the race status after the manager.
    EXPECT_EQ(mLog, (Fakes::Log{"End -RLPBAS"}));
    EXPECT_EQ(data.Object("roam"), nullptr);
    EXPECT_FALSE(data.Manager().GetInGameplay());
    EXPECT_EQ(GRaceStatus::fObj, nullptr);
    EXPECT_EQ(LuaRuntimeBase::mObj, nullptr);
}

} // namespace
