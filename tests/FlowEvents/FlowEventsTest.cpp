/*
 * Fires game flow events and checks which effects come at once, when the event is created, and
 * which wait until its record in queue 0 is processed. Doubles derived from the real managers
 * write their calls into one shared log, which the tests compare as text, so the order of calls is
 * checked along with the arguments. Loading requests, sound states, the language and the game flow
 * state are globals. The fixture or the test that changes them sets them back, because the next
 * test starts from whatever is left there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Support/GameFakes.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/RaceSupport.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenSelector.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRuntimeInstance.hpp"

#include "generated/Events/EAbandonRace.hpp"
#include "generated/Events/EAddSMS.hpp"
#include "generated/Events/ECellCall.hpp"
#include "generated/Events/EChangeState.hpp"
#include "generated/Events/EEnterCareerZone.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"
#include "generated/Events/EPause.hpp"
#include "generated/Events/EQuitToFE.hpp"
#include "generated/Events/EReloadGame.hpp"
#include "generated/Events/ERestartRace.hpp"
#include "Camera/CameraAI.hpp"
#include "Render/View.hpp"
#include "Interfaces/SimActivities/IGameState.hpp"
#include "generated/Events/EShowCrashFlow.hpp"
#include "generated/Events/EShowHubScreen.hpp"
#include "generated/Events/EShowMarketingScreen.hpp"
#include "generated/Events/EShowSMS.hpp"
#include "generated/Events/EUnPause.hpp"
#include "Generated/Messages/MNotifyEscaped.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Generated/Messages/MStateEnter.hpp"
#include "Generated/Messages/MStateExit.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "AI/GPS.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"
#include "World/WorldProps.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/LanguageSupport.hpp"
#include "Support/ScriptedHandlers.hpp"
#include "Support/FengRig.hpp"

namespace {

using namespace Fakes;
using EventSys::Hash32;

// Takes the place of the front end and turns requests into log lines. Nothing is passed on to
// FEManager, so a request leaves its line and opens no menu. The log is held by reference and has
// to outlive this object.
struct FrontEnd : FEManager {
    Log &mLog;
    explicit FrontEnd(Log &log) : mLog(log) {}
    void OnPauseRequest(int r, bool f, int p) override {
        // The flag goes through std::to_string as an integer, so true is logged as 1: a forced
        // pause for port 1 reads "OnPauseRequest(0,1,1)".
        mLog.push_back("OnPauseRequest(" + std::to_string(r) + "," + std::to_string(f) + "," +
                       std::to_string(p) + ")");
    }
    void OnUnpauseRequest() override { mLog.push_back("OnUnpauseRequest"); }
    void OnCrashFlowRequest(int r, bool f, int m) override {
        mLog.push_back("OnCrashFlowRequest(" + std::to_string(r) + "," + std::to_string(f) + "," +
                       std::to_string(m) + ")");
    }
    void OnHubScreenRequest() override { mLog.push_back("OnHubScreenRequest"); }
    void OnQuitToFE(int e) override { mLog.push_back("OnQuitToFE(" + std::to_string(e) + ")"); }
};

// Gives each test an empty log and an audio root, and brings the event system and the loading
// monitor to a known state. The log is a member, so it outlives the doubles that the test bodies
// create on their stacks.
class FlowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        LoadingMonitor::Initialize();
        g_ActiveCtlStates = 0;
        SetLoadingScreenPackageName("Loading.fng");
    }
    void TearDown() override {
        // Records that a test left unprocessed are dropped here. Otherwise the next test's flush
        // would run them against doubles that no longer exist.
        EventSys::ClearQueues(-1);
        g_ActiveCtlStates = 0;
        // The monitor is reached through a static instance, so a request left up would still count
        // as loading in the next test.
        LoadingMonitor::mInstance->mLoadingStatesBitMask = 0;
    }
    Log mLog;
    // Control states switch only while the audio root exists.
    QivXSound mSound;
};

// Each case starts from given sound states and lists what must be active after one request. The
// two eLOADING_RESET_ALL rows belong together: with the transition state already active nothing is
// added, while from 0 the mini load state comes on.
TEST_F(FlowEvents, LoadingScreenSoundStates) {
    cFEng feng;
    struct Case {
        int state;
        unsigned before, after;
    };
    // A control state's number is its bit position in g_ActiveCtlStates, so the masks are built by
    // shifting 1.
    const unsigned T = 1u << SNDSTATE_LOADTRANSITION, N = 1u << SNDSTATE_NISLOADING,
                   M = 1u << SNDSTATE_MINILOAD;
    const std::vector<Case> cases = {
        {LoadingMonitor::eLOADING_START_RACE, 0, T},     {LoadingMonitor::eLOADING_NIS, 0, N},
        {LoadingMonitor::eLOADING_MOVIE_FINISHED, 0, 0}, {LoadingMonitor::eLOADING_RESET_ALL, T, T},
        {LoadingMonitor::eLOADING_RESET_ALL, 0, M},
    };
    for (const Case &c : cases) {
        g_ActiveCtlStates = c.before;
        ELoadingScreenOn::Create(c.state, LS_LOADING_FE);
        EXPECT_EQ(g_ActiveCtlStates, c.after) << c.state;
        // Takes the request back without an ELoadingScreenOff, so the next case again begins with
        // no load under way.
        LoadingMonitor::mInstance->mLoadingStatesBitMask = 0;
    }
}

// Two requests share one screen. The first pushes the package, the second finds it there, and it
// is popped when the last of the two is withdrawn. The second half repeats this with a load that
// picks another package.
TEST_F(FlowEvents, LoadingScreenComesDownWhenNoRequestRemains) {
    FengRig::Bridge rig;
    rig.Blank({"Loading.fng", "Loading_Controller.fng"});
    const cFEng &feng = rig.mEng;
    // The local player's display writes "ReleaseHud(0)" to the log, 0 being the index given here.
    PlayerEntity me(mLog, true, 0);
    FELoadingScreenSelector::Reset(); // the previous tip is none
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_START_RACE, LS_LOADING_GAME_FROM_FE);
    EXPECT_TRUE(feng.IsPackagePushed("Loading.fng"));
    EXPECT_EQ(mLog, Log{"ReleaseHud(0)"}); // the displays go when the screen comes up
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_NIS, LS_LOADING_GAME_FROM_FE);
    EXPECT_EQ(rig.NoControl(), std::vector<std::string>{"Loading.fng"}); // never pushed twice
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_START_RACE);
    // The sound state of the first request ends with that request, although the screen itself
    // stays up for the second.
    EXPECT_FALSE(IsSoundControlStateActive(SNDSTATE_LOADTRANSITION));
    EXPECT_TRUE(feng.IsPackagePushed("Loading.fng")); // the NIS request is still up
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_NIS);
    EXPECT_FALSE(feng.IsPackagePushed("Loading.fng"));
    EXPECT_EQ(g_ActiveCtlStates, 0u);
    // A load with a tip chooses the tip's screen and clears the done flag.
    LoadingScreenBase::mDoneLoading = true;
    // LS_LOADING_DDAY leads to Loading_Controller.fng, where the loads above used Loading.fng. The
    // flag was set to true just before so that its clearing can be seen.
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_FE_TO_GAME, LS_LOADING_DDAY);
    EXPECT_FALSE(LoadingScreenBase::mDoneLoading);
    EXPECT_TRUE(feng.IsPackagePushed("Loading_Controller.fng"));
    // The screen was raised for eLOADING_FE_TO_GAME, yet eLOADING_RESET_ALL takes it down: it
    // withdraws whatever requests are up, not one of its own.
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
    EXPECT_FALSE(LoadingMonitor::mInstance->IsLoading());
    EXPECT_FALSE(feng.IsPackagePushed("Loading_Controller.fng"));
    // The selector remembers its last choice in static state, so it is put back for later tests.
    FELoadingScreenSelector::Reset();
}

// Creating the event adjusts the difficulty and raises the loading request immediately. Restoring
// the world, telling gameplay and resetting game state and camera must wait for the queue, so the
// counters are read both before and after the flush.
TEST_F(FlowEvents, RestartRaceActsAtOnceAndWhenProcessed) {
    cFEng feng;
    struct Race : GRaceStatus {
        // A pointer rather than a reference, because the object is made without a constructor
        // argument. It has to be set before the first event fires.
        Log *mLog;
        void UpdateAdaptiveDifficulty(eAdaptiveGainReason r, const ISimable *s) override {
            // The second number is 1 when no simable was passed, so "Adaptive(5,1)" means reason 5
            // for nobody in particular.
            mLog->push_back("Adaptive(" + std::to_string(r) + "," + std::to_string(s == nullptr) + ")");
        }
    } race;
    race.mLog = &mLog;
    // Implements the game state interface on an object of its own. The test never hands it to the
    // event; being constructed is enough for RaceReset to reach it.
    struct State : UCOM::Object, IGameState {
        State() : IGameState(this) {}
        int mResets = 0;
        bool InGameBreaker() const override { return false; }
        void RaceReset() override { ++mResets; }
    } state;
    CameraAI::Director director(EVIEW_PLAYER1);
    // Any handle that differs from the default would do. It is set so that the default found at
    // the end proves the override was cleared.
    CameraAI::SetCarHandleOverride(EVIEW_PLAYER1, HSIMABLE{42});
    ASSERT_EQ(CameraAI::GetCarHandleOverride(EVIEW_PLAYER1), HSIMABLE{42});
    Catch<MRestartRace> gameplay("Gameplay");
    // Both counts run on across tests, so the checks compare with these starting values and not
    // with fixed numbers.
    int restores = World_GetRestoreCount();
    int cameraResets = CameraAI::GetResetCount();
    ERestartRace::Create();
    EXPECT_EQ(mLog, Log{"Adaptive(5,1)"});
    EXPECT_TRUE(LoadingMonitor::mInstance->IsLoading());
    EXPECT_EQ(World_GetRestoreCount(), restores);
    // This call does the processing as well as returning the names of the records in the order
    // they ran. The checks below it depend on that, and the HUD reload has to come last, after the
    // restart message.
    EXPECT_EQ(EventTest::FlushRecorded(0),
              (std::vector<std::string>{"ERestartRace", "ELoadingScreenOn", "ESetShouldDeleteHuds",
                                        "MRestartRace", "EReloadHud"}));
    EXPECT_EQ(gameplay.mGot.size(), 1u);
    EXPECT_EQ(World_GetRestoreCount(), restores + 1);
    // The game state and the camera direction are reset when the record is processed.
    EXPECT_EQ(state.mResets, 1);
    EXPECT_EQ(CameraAI::GetResetCount(), cameraResets + 1);
    EXPECT_EQ(CameraAI::GetCarHandleOverride(EVIEW_PLAYER1), HSIMABLE{});
}

// The message goes through the queue, hence the flush before it is counted. The loading bit for
// the end of a race is checked in the same pass.
TEST_F(FlowEvents, AbandonRaceTellsGameplayTheRacerEscaped) {
    cFEng feng;
    Catch<MNotifyEscaped> gameplay("Gameplay");
    EAbandonRace::Create();
    EventSys::Flush(0);
    ASSERT_EQ(gameplay.mGot.size(), 1u);
    EXPECT_EQ(gameplay.mGot[0].fReason, 2);
    EXPECT_TRUE(LoadingMonitor::mInstance->mLoadingStatesBitMask &
                (1u << LoadingMonitor::eLOADING_RACE_OVER));
}

// Runs a table of events against the logging front end. An empty expected log means that the
// request must be swallowed.
TEST_F(FlowEvents, FrontEndRequests) {
    FrontEnd fe(mLog);
    struct Case {
        const char *name;
        std::function<void()> post;
        Log expected;
    };
    // Declared ahead of the table because two of its functions hold a reference to it. The career
    // context set by the "sms" row is not taken back by any row, so "sms outside career" has to
    // stand before it.
    DALTest::EventScope events;
    const std::vector<Case> cases = {
        {"pause", [] { EPause::Create(1, true); }, {"OnPauseRequest(0,1,1)"}},
        {"unpause", [] { EUnPause::Create(); }, {"OnUnpauseRequest"}},
        {"hub", [] { FireAndRun(StaticBlob(EShowHubScreen::kEventID), {}); }, {"OnHubScreenRequest"}},
        {"crash",
         [] { FireAndRun(StaticBlob(EShowCrashFlow::kEventID), {}); },
         {"OnCrashFlowRequest(1,1,0)"}},
        {"crash in split screen",
         [&events] {
             // The two-player setting changes the last argument from 0 to 4 compared with the
             // plain crash row. It is switched off again so that the later rows run without it.
             events.TwoPlayerHub(true);
             FireAndRun(StaticBlob(EShowCrashFlow::kEventID), {});
             events.TwoPlayerHub(false);
         },
         {"OnCrashFlowRequest(1,1,4)"}},
        {"sms outside career", [] { EShowSMS::Create(0, 3, false); }, {}},
        {"sms",
         [&events] {
             events.Context(GRace::kRaceContext_Career);
             // Player index, message and force flag arrive as "OnPauseRequest(9,1,1)": 9 for a
             // single message, then the flag, then the player. A message number of -1 asks for the
             // list and gives 8 instead.
             EShowSMS::Create(1, 3, true);
         },
         {"OnPauseRequest(9,1,1)"}},
        {"sms list", [] { EShowSMS::Create(0, -1, false); }, {"OnPauseRequest(8,0,0)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mLog.clear();
        c.post();
        EventSys::Flush(0);
        EXPECT_EQ(mLog, c.expected);
    }
    RaceTest::SummaryRace tutorial(GRaceIndexData::kFlag_TutorialRace);
    struct Race : GRaceStatus {
    } race;
    // The race status now points at a race flagged as a tutorial. That race is declared first, so
    // it outlives the status that refers to it.
    race.mRaceParms = &tutorial.mRace;
    mLog.clear();
    // Two requests go in and one comes out. The surviving line carries the 9 of a single message,
    // not the 8 of the list, so during a tutorial the list is refused while message 0 still opens.
    EShowSMS::Create(0, -1, false);
    EShowSMS::Create(0, 0, false);
    EventSys::Flush(0);
    EXPECT_EQ(mLog, Log{"OnPauseRequest(9,0,0)"});
}

// In English a call stays a call. In Polish and Dutch it is followed by a text message with the
// same number, unless that number is -1, which stands for no message.
TEST_F(FlowEvents, CellCallOnlyInSpokenLanguages) {
    // Index 1 is chosen so that the player index in the resulting message can be told from a
    // default of 0.
    PlayerEntity me(mLog, true, 1);
    Localize::eLanguages saved = Localize::GetCurrentLanguage();
    struct Case {
        Localize::eLanguages language;
        int id;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {Localize::eLANGUAGE_ENGLISH, 3, {"ECellCall"}},
        {Localize::eLANGUAGE_POLISH, -1, {"ECellCall"}},
        {Localize::eLANGUAGE_POLISH, 3, {"ECellCall", "EShowSMS"}},
        {Localize::eLANGUAGE_DUTCH, 0, {"ECellCall", "EShowSMS"}},
    };
    for (const Case &c : cases) {
        Localize::SetCurrentLanguage(c.language);
        EventSys::FireEvent(StaticBlob(ECellCall::kEventID).I(c.id).Data(), nullptr, false);
        // Processes just the call's record. A text message queued by it is left in place, where it
        // can be examined before it runs.
        ASSERT_TRUE(EventSys::Pop(0));
        // The length of the list picks the branch: two names mean that a message must be waiting,
        // one name that the queue must be empty.
        if (c.records.size() == 2) {
            auto *sms = reinterpret_cast<EShowSMS *>(EventTest::Q(0).mDeletionPoint);
            // The record was reached by a cast from raw queue memory, so its name is checked
            // first. A mismatch ends the test before fields of some other event are read.
            ASSERT_STREQ(sms->GetEventName(), "EShowSMS");
            EXPECT_EQ(sms->fPlayerIndex, 1);
            EXPECT_EQ(sms->fShowMsg, c.id);
            EXPECT_FALSE(sms->fForcePause);
        } else {
            EXPECT_EQ(EventTest::PeekNext(0), "");
        }
        // Drops the waiting message unprocessed, so the next case pops its own call and not this
        // leftover.
        EventSys::ClearQueues(-1);
    }
    Localize::SetCurrentLanguage(saved);
}

// The gameplay manager noting the text messages it is asked for.
struct Gameplay : GManager {
    Log &mLog;
    explicit Gameplay(Log &log) : GManager(GameplayKeys::kVaultPackName), mLog(log) {}
    void AddSMS(int n) override { mLog.push_back("AddSMS(" + std::to_string(n) + ")"); }
};

// An activity with two states of its template, and a race activity.
const char *kFlowObjects = R"(
collection gameplay flow_template parent activity
collection gameplay flow parent flow_template
Name flow
CollectionName activities/flow
Template 0
TemplateBinding 1
collection gameplay flow_initial parent state
Template 0
TemplateBinding 3
Name initial
templateref flow_template
collection gameplay flow_done parent state
Template 0
TemplateBinding 3
Name done
templateref flow_template
collection gameplay race_activity parent activity
Template 0
TemplateBinding 1
)";

// Objects in the vault text are named by strings, while EChangeState takes the hashed keys of
// those names.
uint32_t Key(const char *name) {
    return Attrib::StringToKey(name);
}

// The flow activity's handlers: each state reports entering, the first also leaving.
std::string FlowWithHandlers() {
    using ScriptedHandlers::Handler;
    // A handler is tied to its message by the kind's numeric value, so the script text is put
    // together at run time.
    const uint32_t enter = MStateEnter::_GetKind().Value, exit = MStateExit::_GetKind().Value;
    return std::string(kFlowObjects) +
           Handler("flow_on_enter", "flow_initial", "flow", enter, {ScriptedHandlers::Log("enter initial")}) +
           Handler("flow_on_exit", "flow_initial", "flow", exit, {ScriptedHandlers::Log("left initial")}) +
           Handler("flow_done_enter", "flow_done", "flow", enter, {ScriptedHandlers::Log("enter done")});
}

// Follows one gameplay manager through a text message, state changes and a quit to the front end.
// State changes are queued, so a request takes effect at the flush and not where it is made.
TEST_F(FlowEvents, GameplayManagerRequests) {
    GameplayTest::GameplayOptions options;
    options.mManager = new Gameplay(mLog);
    GameplayTest::GameplayData data(FlowWithHandlers(), {}, options);
    ScriptedHandlers::ScriptHost scripts;
    // The cast holds because the manager given in the options above is the one that the data
    // returns.
    Gameplay &gameplay = static_cast<Gameplay &>(data.Manager());
    gameplay.BeginGameplay();
    // Starting gameplay may post events of its own. They are dropped so that the queue checks
    // below see only what this test creates.
    EventSys::ClearQueues(-1);
    GActivity *activity = data.Get<GActivity>("flow");
    GState *initial = data.Get<GState>("flow_initial");
    ASSERT_TRUE(activity && initial && data.Get<GState>("flow_done"));
    EventSys::FireEvent(StaticBlob(EAddSMS::kEventID).I(21).Data(), nullptr, false);
    EXPECT_EQ(mLog, Log{"AddSMS(21)"});
    EventSys::Flush(0);
    mLog.clear();
    // This request and the two after it name a wrong or missing object and must be ignored. They
    // enter the queue ahead of the valid one, so the flush also shows that a bad request does not
    // hold up those behind it.
    EChangeState::Create(Key("flow_initial"), Key("flow")); // a state is no activity
    EChangeState::Create(Key("flow"), Key("flow_missing"));
    EChangeState::Create(Key("flow"), Key("race_activity")); // an activity is no state
    activity->Run();                                         // asks for its "initial" state
    EXPECT_EQ(activity->GetCurrentState(), nullptr) << "state changes wait for the queue";
    EXPECT_EQ(EventTest::PeekNext(0), "EChangeState");
    EventSys::Flush(0);
    EXPECT_EQ(activity->GetCurrentState(), initial);
    // A single line proves that none of the three bad requests entered a state.
    EXPECT_EQ(scripts.mReport.mLines, Log{"enter initial:1@flow"});
    EChangeState::Create(Key("flow"), Key("flow_done"));
    EventSys::Flush(0);
    EXPECT_EQ(activity->GetCurrentState(), data.Get<GState>("flow_done"));
    // The old state's exit handler runs before the new state's enter handler. The numbers go on
    // from 1 to 3 because the report is not cleared between the two changes.
    EXPECT_EQ(scripts.mReport.mLines,
              (Log{"enter initial:1@flow", "left initial:2@flow", "enter done:3@flow"}));

    FrontEnd fe(mLog);
    FengRig::Bridge rig;
    rig.Blank({"Pause.fng"});
    rig.mEng.QueuePackagePush("Pause.fng", 0);
    // A queued push takes effect when the rig is serviced, so the package gains control here and
    // not on the line before.
    rig.Service();
    ASSERT_EQ(rig.Controlling(), std::vector<std::string>{"Pause.fng"});
    mLog.clear();
    // Quitting is split in two. The screens go and the sound is switched off without a flush,
    // while the front end's call and the safe house flag wait for the queue.
    EQuitToFE::Create(3, 0);
    rig.Service();
    EXPECT_TRUE(rig.Controlling().empty());
    EXPECT_TRUE(IsSoundControlStateActive(SNDSTATE_OFF));
    EXPECT_FALSE(gameplay.mStartFreeRoamFromSafeHouse);
    EventSys::Flush(0);
    EXPECT_EQ(mLog, (Log{"OnQuitToFE(3)"}));
    EXPECT_TRUE(gameplay.mStartFreeRoamFromSafeHouse);
    // Ends what BeginGameplay started, while the data and the script host are still alive.
    gameplay.EndGameplay();
}

// The same event is sent in two game flow states. In the front end nothing is noted even after the
// flush; while racing the race's event hash is stored as soon as the event is created.
TEST_F(FlowEvents, ReloadGameOnlyWhileRacing) {
    RaceTest::RaceData data(std::string(kFlowObjects) +
                            "collection gameplay reload_race parent race\nTemplate 0\nTemplateBinding 1\n"
                            "EventID reload_race\n");
    GManager &gameplay = data.Manager();
    gameplay.BeginGameplay();
    EventSys::ClearQueues(-1);
    GRuntimeInstance *race = data.Data().Object("reload_race");
    ASSERT_NE(race, nullptr);
    GameFlowState saved = TheGameFlowManager.CurrentGameFlowState;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    EReloadGame::Create(race);
    EventSys::Flush(0);
    EXPECT_EQ(gameplay.mRestartEventHash, 0u);
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    EReloadGame::Create(race);
    // The hash comes from the object's EventID text, which in this vault happens to equal its
    // collection name.
    EXPECT_EQ(gameplay.mRestartEventHash, Attrib::StringHash32("reload_race"));
    EventSys::ClearQueues(-1); // the reload itself belongs to the game flow's tests
    // The game flow manager is a global, so the state found at the start is put back.
    TheGameFlowManager.CurrentGameFlowState = saved;
}

// The first event queues a push that the service step carries out. With the package in control,
// the same event must queue nothing, or the screen would be stacked on itself.
TEST_F(FlowEvents, MarketingScreenIsPushedOnlyWhenNotInControl) {
    FengRig::Bridge rig;
    rig.Blank({"Marketing1.fng"});
    FireAndRun(std::move(StaticBlob(EShowMarketingScreen::kEventID).I(30)), {});
    EXPECT_EQ(rig.QueuedPushes(), std::vector<std::string>{"Marketing1.fng"});
    rig.Service();
    EXPECT_TRUE(rig.mEng.IsPackageInControl("Marketing1.fng"));
    FireAndRun(std::move(StaticBlob(EShowMarketingScreen::kEventID).I(30)), {});
    EXPECT_TRUE(rig.QueuedPushes().empty());
    EXPECT_EQ(rig.Controlling(), std::vector<std::string>{"Marketing1.fng"});
}

// Stands in for the display's message interface and logs the text, the icon, the script and the
// last argument. The two unnamed integers are left out of the line and so are not checked.
struct Flasher : IGenericMessage {
    Flasher(UCOM::Object *o, Log &log) : IGenericMessage(o), mLog(log) {}
    bool RequestGenericMessage(const char *text, unsigned int icon, unsigned int script, int, int,
                               int p) override {
        mLog.push_back(std::string(text) + "|" + std::to_string(icon) + "|" + std::to_string(script) + "|" +
                       std::to_string(p));
        return true;
    }
    void HideLoopingGenericMessage(int, int) override {}
    Log &mLog;
};

// Heats 0, 39, 250 and -40 must give icon levels 1, 2, 5 and -1, each with its own script. The
// zone and crew names are hostile to formatting on purpose: any percent sign that remains must
// come out as plain text.
TEST_F(FlowEvents, CareerZoneFlasherByHeatLevel) {
    // The two %s are replaced by "docks" and "%s crew" and the result is put in capitals. The %s
    // brought in by the crew name and the %n%x at the end are not expanded, which gives "ENTERING
    // DOCKS OF %S CREW %N%X".
    TestSupport::LanguageTable texts({{0xE4EFFECD, "entering %s of %s %n%x"}});
    PlayerEntity me(mLog, true, 0);
    Display display(mLog);
    Flasher flasher(&display, mLog);
    // Links the player to the display; the flasher was built on that same display object.
    me.mPlayer.mHud = &display.mHud;
    struct Case {
        int heat;
        int level;
        unsigned script;
    };
    const std::vector<Case> cases = {
        {0, 1, 0x1B1D96E5}, {39, 2, 0xA19BB14C}, {250, 5, 0xA7AA2F78}, {-40, -1, 0x8AB83EDB}};
    for (const Case &c : cases) {
        mLog.clear();
        EEnterCareerZone::Create("docks", "%s crew", c.heat);
        EventSys::Flush(0);
        // The icon is passed as the hash of its name, so the name is rebuilt here. Heat -40 leads
        // to "FLASHER_ICON_HEAT_LVL_-1".
        std::string icon = "FLASHER_ICON_HEAT_LVL_" + std::to_string(c.level);
        // Stops the test if nothing was logged, since the next check reads the first element.
        ASSERT_EQ(mLog.size(), 1u);
        EXPECT_EQ(mLog[0], "ENTERING DOCKS OF %S CREW %N%X|" + std::to_string(bStringHash(icon.c_str())) +
                               "|" + std::to_string(c.script) + "|1")
            << c.heat;
    }
}

} // namespace
