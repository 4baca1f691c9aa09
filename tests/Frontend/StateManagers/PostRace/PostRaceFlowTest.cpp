// The post-race flows under the front-end manager: the race-result flow's
// table screen, the exit protocol (an early exit becomes an exit to the
// hub, a second one is ignored), what each exit state sends the game, the
// factory's kinds and the bundle the manager loads them in.

#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/StateManagers/FEBundleStateManager.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"
#include "Frontend/StateManagers/PostRace/FERaceResultStateManager.hpp"
#include "Frontend/StateManagers/PostRace/PracticePostRaceStateManager.hpp"
#include "Frontend/StateManagers/PostRace/SeriesPostRaceStateManager.hpp"
#include "Frontend/StateManagers/PostRace/SinglePlayerPostRaceStateManager.hpp"
#include "Frontend/StateManagers/PostRace/SplitPostRaceStateManager.hpp"
#include "Misc/Startup.hpp"
#include "FEng/FEPackage.hpp"
#include "Generated/Messages/MFlowReadyForOutro.hpp"
#include "Generated/Messages/MNotifyEscaped.hpp"
#include "Generated/Messages/MNotifyExitHeat.hpp"
#include "Support/MessageCatch.hpp"
#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Support/FengRig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Enter puts a flow under the front-end manager as its child. From then on the tests feed input
// and screen callbacks to this root, and the flow answers them through its parent, as it would in
// the game.
class Root : public FEManager {
public:
    void Enter(FEStateManager *flow) { PushChildManager(flow, FESTATE_POSTRACE); }
};

// What reached the gameplay port and the event queue once it is flushed.
struct Sent {
    // Names of the events recorded during one flush, in the order the recorder returned them.
    std::vector<std::string> events;
    // Counts of MFlowReadyForOutro and MNotifyExitHeat messages caught on the Gameplay port during
    // the same flush.
    size_t outros = 0, heats = 0;
    // The fReason of each MNotifyEscaped caught, so an empty list means that no escape was sent.
    std::vector<int> escapes;
    bool Has(const char *name) const { return std::find(events.begin(), events.end(), name) != events.end(); }
};

// SetUp leaves a race-result flow entered with its table screen queued but not yet built. A test
// chooses when to call Construct, and so can act on either side of that moment.
class PostRaceFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The DAL manager is global and outlives a test, so it is initialised just once for the
        // whole run.
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        mFlow = FERaceResultStateManager::CreateInstance(&mRoot);
        mRoot.Enter(mFlow);
    }
    void TearDown() override {
        // Flows still held are removed first, then the queue is flushed, so that neither a flow
        // nor a leftover event reaches the next test.
        mRoot.DeleteChildManagers(false);
        EventSys::Flush(0);
    }
    // The pushed screen is built.
    void Construct() { mRoot.OnScreenConstructed(nullptr); }
    // The engine takes the left screen down: the flow ends.
    void DestroyLeftScreen() {
        // The package and the screen are locals that must outlive both calls below. The root is
        // told first that the screen is going, then that it is gone.
        FEPackage pkg;
        pkg.OldControllers = 1;
        ScreenConstructorData data;
        data.pPackage = &pkg;
        MenuScreen screen(&data);
        mRoot.OnScreenDestructing(&screen);
        mRoot.OnScreenDestructed();
    }
    // Delivers what is queued and reports it. The three catchers have to exist before the flush,
    // since messages arrive during it, and they go away on return, so each call counts just its
    // own flush.
    Sent Flush() {
        Catch<MFlowReadyForOutro> outro(EventSys::Hash32("Gameplay"));
        Catch<MNotifyExitHeat> heat(EventSys::Hash32("Gameplay"));
        Catch<MNotifyEscaped> escaped(EventSys::Hash32("Gameplay"));
        Sent sent;
        sent.events = EventTest::FlushRecorded(0);
        sent.outros = outro.mGot.size();
        sent.heats = heat.mGot.size();
        for (const MNotifyEscaped &m : escaped.mGot)
            sent.escapes.push_back(m.fReason);
        return sent;
    }
    // Declared before the root, so the rig is built first and is still there when the root is
    // destroyed.
    FengRig::Bridge mRig;
    Root mRoot;
    FERaceResultStateManager *mFlow = nullptr;
};

// The plain path: the screen is built, accept is pressed, the screen goes down and the queue is
// flushed. The messages are counted after the flush, because until then they wait in the queue.
TEST_F(PostRaceFlowTest, TheResultsTablesContinueLeavesForTheHubOnceAndInAPostRaceMode) {
    EXPECT_EQ(mRig.QueuedPushes(), std::vector<std::string>{"FeEventMatchup.fng"});
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_RESULTS);
    EXPECT_TRUE(mRoot.IsGameMode(FE_GAME_MODE_POSTRACE));
    // Asked of the flow itself rather than through the root, to show that the flow refuses the
    // pause mode on its own.
    EXPECT_FALSE(mFlow->HandleIsGameMode(FE_GAME_MODE_PAUSE));
    Construct();
    EXPECT_TRUE(mFlow->mbScreenConstructed);
    mRoot.OnPadAccept();
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HUB);
    EXPECT_TRUE(mFlow->mbExited);
    // The state is already the exit to the hub. If this press started another exit, the outro
    // count below would be 2 instead of 1.
    mRoot.OnPadAccept(); // a second continue
    DestroyLeftScreen();
    const Sent sent = Flush();
    EXPECT_EQ(sent.outros, 1u) << "the race goes on to its outro once";
    EXPECT_TRUE(sent.Has("EUnPause"));
    EXPECT_TRUE(sent.escapes.empty());
    // The root has let go of the flow by now, so mFlow is not read after the screen is taken down.
    EXPECT_EQ(mRoot.GetChildManager(), nullptr);
}

// An exit asked too early is remembered in mbShouldExit while the flow stays on its results. It is
// carried out at OnEnterComplete, and then the state asked for is lost: a restart asked here ends
// as an exit to the hub, with one outro, no heat exit and no ERestartRace.
TEST_F(PostRaceFlowTest, AnExitAskedBeforeTheScreenIsBuiltLeavesForTheHubWhenItsEntryCompletes) {
    for (int asked : {FEPostRaceStateManager::POSTRACESTATE_EXIT_RESTART,
                      FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HEAT,
                      FEPostRaceStateManager::POSTRACESTATE_EXIT_AFTER_TOTALING}) {
        // The first round uses the flow made by SetUp. That one ends with its screen, so each
        // later round needs a new flow.
        if (asked != FEPostRaceStateManager::POSTRACESTATE_EXIT_RESTART) {
            mFlow = FERaceResultStateManager::CreateInstance(&mRoot);
            mRoot.Enter(mFlow);
        }
        mFlow->ExitPostRace(asked);
        EXPECT_TRUE(mFlow->mbShouldExit) << asked;
        EXPECT_FALSE(mFlow->mbExited) << asked;
        EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_RESULTS) << asked;
        Construct();
        EXPECT_FALSE(mFlow->mbExited) << "the screen's entry has not completed yet";
        mRoot.OnEnterComplete();
        EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HUB) << asked;
        mFlow->ExitPostRace(asked); // ignored
        EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HUB) << asked;
        DestroyLeftScreen();
        const Sent sent = Flush();
        EXPECT_EQ(sent.outros, 1u) << asked;
        EXPECT_EQ(sent.heats, 0u) << asked;
        EXPECT_FALSE(sent.Has("ERestartRace")) << asked;
    }
}

TEST_F(PostRaceFlowTest, EachExitStateSendsTheGameOnItsOwnWay) {
    // What one exit state must produce: the number of outro and heat messages, the escape reasons,
    // one event that must be among those sent, and the loading state left on the root.
    struct Case {
        int state;
        size_t outros, heats;
        std::vector<int> escapes;
        const char *event;
        int loading;
    };
    // The four exits are told apart by these columns together. The hub and totalling exits both
    // send EUnPause, but the hub exit sends an outro, while totalling sends an escape with reason
    // 2 and sets the loading state.
    const Case cases[] = {
        {FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HUB, 1, 0, {}, "EUnPause", FEManager::LS_LOADING_NONE},
        {FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HEAT,
         0,
         1,
         {},
         "ELoadingScreenOn",
         FEManager::LS_LOADING_NONE},
        {FEPostRaceStateManager::POSTRACESTATE_EXIT_AFTER_TOTALING,
         0,
         0,
         {2},
         "EUnPause",
         FEManager::LS_LOADING_HUB_FROM_EVENT},
        {FEPostRaceStateManager::POSTRACESTATE_EXIT_RESTART,
         0,
         0,
         {},
         "ERestartRace",
         FEManager::LS_LOADING_NONE},
    };
    bool first = true;
    for (const Case &c : cases) {
        if (!first) {
            mFlow = FERaceResultStateManager::CreateInstance(&mRoot);
            mRoot.Enter(mFlow);
        }
        first = false;
        // The loading state belongs to the root, which all rounds share. The totalling round
        // leaves it at LS_LOADING_HUB_FROM_EVENT, and without this reset the restart round after
        // it would fail its check for LS_LOADING_NONE.
        mRoot.mCurrentLoadingState = FEManager::LS_LOADING_NONE;
        Construct();
        Flush(); // what the flow's start queued
        // The screen is already built here, so the state asked for is kept and not turned into an
        // exit to the hub.
        mFlow->ExitPostRace(c.state);
        DestroyLeftScreen();
        const Sent sent = Flush();
        EXPECT_EQ(sent.outros, c.outros) << c.state;
        EXPECT_EQ(sent.heats, c.heats) << c.state;
        EXPECT_EQ(sent.escapes, c.escapes) << c.state;
        EXPECT_TRUE(sent.Has(c.event)) << c.state;
        EXPECT_EQ(mRoot.mCurrentLoadingState, c.loading) << c.state;
    }
}

// The first half asks the factory directly for each kind. The second half goes through
// OnPauseRequest and finds the flow waiting inside a bundle manager, which is the root's active
// child.
TEST(PostRaceFactoryTest, EachKindWithAFlowGetsItsOwnAndTheManagerLoadsItsBundleFirst) {
    EventTest::Start();
    if (!gTheDALManager.mInited)
        gTheDALManager.Init();
    cFEng eng;
    using T = FEPostRaceStateManager;
    for (int kind = 0; kind < T::NUM_TYPES; ++kind) {
        // The flow gets a parent but is not pushed under it, so the test owns the flow and deletes
        // it at the end of the round.
        Root parent;
        FEStateManager *flow =
            SimplePostRaceFactory::CreatePostRaceFlow(static_cast<T::eFEPostRaceType>(kind), &parent);
        // Each check compares two booleans, so it fails both when the right kind lacks its class
        // and when another kind has it. A dynamic_cast of null gives null, which lets the kinds
        // without a flow pass through these checks too.
        EXPECT_EQ(dynamic_cast<FERaceResultStateManager *>(flow) != nullptr, kind == T::MatchupFlow) << kind;
        EXPECT_EQ(dynamic_cast<PracticePostRaceStateManager *>(flow) != nullptr, kind == T::PracticeFlow)
            << kind;
        EXPECT_EQ(dynamic_cast<SplitPostRaceStateManager *>(flow) != nullptr, kind == T::SplitScreenFlow)
            << kind;
        EXPECT_EQ(dynamic_cast<SinglePlayerPostRaceStateManager *>(flow) != nullptr, kind == T::NormalFlow)
            << kind;
        EXPECT_EQ(dynamic_cast<SeriesPostRaceStateManager *>(flow) != nullptr, kind == T::SeriesFlow) << kind;
        // For these four kinds the factory returns null, so a caller has to cope with having no
        // flow.
        const bool none = kind == T::FirstPlayableFlow || kind == T::OnlineFlow || kind == T::Spectator ||
                          kind == T::DemoFlow;
        EXPECT_EQ(flow == nullptr, none) << kind;
        delete flow;
    }
    // The reason is what OnPauseRequest is given, the state is what the root must then be in, and
    // isFlow tests the class of the flow that the bundle holds for later.
    struct Case {
        int reason, state;
        bool (*isFlow)(FEStateManager *);
    };
    const Case cases[] = {
        {3, FESTATE_POSTRACE,
         [](FEStateManager *f) { return dynamic_cast<FERaceResultStateManager *>(f) != nullptr; }},
        {4, FESTATE_SERIESPOSTRACE,
         [](FEStateManager *f) { return dynamic_cast<SeriesPostRaceStateManager *>(f) != nullptr; }},
        {5, FESTATE_POSTRACE,
         [](FEStateManager *f) { return dynamic_cast<SinglePlayerPostRaceStateManager *>(f) != nullptr; }},
    };
    for (const Case &c : cases) {
        Root root;
        root.OnPauseRequest(c.reason, true, 0);
        EXPECT_EQ(root.GetCurState(), c.state) << c.reason;
        // The flow is not the root's direct child yet: the bundle manager stands between them and
        // keeps it in mpNextStateManager.
        auto *bundle = dynamic_cast<FEBundleStateManager *>(root.GetActiveChild());
        ASSERT_NE(bundle, nullptr) << c.reason;
        EXPECT_EQ(bundle->mTrackStreamingSize, 0);
        EXPECT_TRUE(c.isFlow(bundle->mpNextStateManager)) << c.reason;
        root.DeleteChildManagers(false);
        // The request above paused the game. Unpausing is repeated until the pause is gone, so
        // that the next round starts from a running game.
        do
            DALPauseStates::RequestUnPause();
        while (DALPauseStates::IsPaused());
    }
    EventSys::Flush(0);
}

TEST(PostRaceFactoryTest, ADemoRaceEndsItsStopAsAnExitToTheHubWithNoFlowHeld) {
    EventTest::Start();
    if (!gTheDALManager.mInited)
        gTheDALManager.Init();
    cFEng eng;
    // Empties the queue first, so that the outro and EUnPause found below come from this pause
    // request.
    EventSys::Flush(0);
    // SkipFEDemo is a global, so it is put back right after the request, before any check can
    // fail.
    const int saved = SkipFEDemo;
    SkipFEDemo = 1;
    Root root;
    const int before = root.GetCurState();
    // Reason 5 gives the single-player flow in the test above. With SkipFEDemo set, the kind
    // becomes DemoFlow, for which the factory has no flow, so the root keeps its state and gets no
    // child.
    root.OnPauseRequest(5, true, 0);
    SkipFEDemo = saved;
    EXPECT_EQ(root.GetActiveChild(), nullptr);
    EXPECT_EQ(root.GetCurState(), before);
    EXPECT_EQ(root.mPostRaceFlowType, FEPostRaceStateManager::DemoFlow);
    // Made after the request but still in time, since the message waits in the queue until the
    // flush on the next line.
    Catch<MFlowReadyForOutro> outro(EventSys::Hash32("Gameplay"));
    const std::vector<std::string> events = EventTest::FlushRecorded(0);
    EXPECT_EQ(outro.mGot.size(), 1u);
    EXPECT_NE(std::find(events.begin(), events.end(), "EUnPause"), events.end());
    do
        DALPauseStates::RequestUnPause();
    while (DALPauseStates::IsPaused());
}

} // namespace
