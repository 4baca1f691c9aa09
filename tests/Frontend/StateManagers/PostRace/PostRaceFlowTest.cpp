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
#include "Frontend/StateManagers/PostRace/SplitPostRaceStateManager.hpp"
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

class Root : public FEManager {
public:
    void Enter(FEStateManager *flow) { PushChildManager(flow, FESTATE_POSTRACE); }
};

// What reached the gameplay port and the event queue once it is flushed.
struct Sent {
    std::vector<std::string> events;
    size_t outros = 0, heats = 0;
    std::vector<int> escapes;
    bool Has(const char *name) const { return std::find(events.begin(), events.end(), name) != events.end(); }
};

class PostRaceFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        mFlow = FERaceResultStateManager::CreateInstance(&mRoot);
        mRoot.Enter(mFlow);
    }
    void TearDown() override {
        mRoot.DeleteChildManagers(false);
        EventSys::Flush(0);
    }
    // The pushed screen is built.
    void Construct() { mRoot.OnScreenConstructed(nullptr); }
    // The engine takes the left screen down: the flow ends.
    void DestroyLeftScreen() {
        FEPackage pkg;
        pkg.OldControllers = 1;
        ScreenConstructorData data;
        data.pPackage = &pkg;
        MenuScreen screen(&data);
        mRoot.OnScreenDestructing(&screen);
        mRoot.OnScreenDestructed();
    }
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
    FengRig::Bridge mRig;
    Root mRoot;
    FERaceResultStateManager *mFlow = nullptr;
};

TEST_F(PostRaceFlowTest, TheResultsTablesContinueLeavesForTheHubOnceAndInAPostRaceMode) {
    EXPECT_EQ(mRig.QueuedPushes(), std::vector<std::string>{"FeEventMatchup.fng"});
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_RESULTS);
    EXPECT_TRUE(mRoot.IsGameMode(FE_GAME_MODE_POSTRACE));
    EXPECT_FALSE(mFlow->HandleIsGameMode(FE_GAME_MODE_PAUSE));
    Construct();
    EXPECT_TRUE(mFlow->mbScreenConstructed);
    mRoot.OnPadAccept();
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HUB);
    EXPECT_TRUE(mFlow->mbExited);
    mRoot.OnPadAccept(); // a second continue
    DestroyLeftScreen();
    const Sent sent = Flush();
    EXPECT_EQ(sent.outros, 1u) << "the race goes on to its outro once";
    EXPECT_TRUE(sent.Has("EUnPause"));
    EXPECT_TRUE(sent.escapes.empty());
    EXPECT_EQ(mRoot.GetChildManager(), nullptr);
}

TEST_F(PostRaceFlowTest, AnExitAskedBeforeTheScreenIsBuiltLeavesForTheHubWhenItsEntryCompletes) {
    for (int asked : {FEPostRaceStateManager::POSTRACESTATE_EXIT_RESTART,
                      FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HEAT,
                      FEPostRaceStateManager::POSTRACESTATE_EXIT_AFTER_TOTALING}) {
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
    struct Case {
        int state;
        size_t outros, heats;
        std::vector<int> escapes;
        const char *event;
        int loading;
    };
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
        mRoot.mCurrentLoadingState = FEManager::LS_LOADING_NONE;
        Construct();
        Flush(); // what the flow's start queued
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

TEST(PostRaceFactoryTest, TheRaceResultPracticeAndSplitKindsHaveAFlowAndTheManagerLoadsItsBundleFirst) {
    EventTest::Start();
    if (!gTheDALManager.mInited)
        gTheDALManager.Init();
    cFEng eng;
    for (int kind = 0; kind < FEPostRaceStateManager::NUM_TYPES; ++kind) {
        Root parent;
        FEStateManager *flow = SimplePostRaceFactory::CreatePostRaceFlow(
            static_cast<FEPostRaceStateManager::eFEPostRaceType>(kind), &parent);
        const bool matchup = kind == FEPostRaceStateManager::MatchupFlow;
        const bool practice = kind == FEPostRaceStateManager::PracticeFlow;
        const bool split = kind == FEPostRaceStateManager::SplitScreenFlow;
        EXPECT_EQ(flow != nullptr, matchup || practice || split) << kind;
        EXPECT_EQ(dynamic_cast<FERaceResultStateManager *>(flow) != nullptr, matchup) << kind;
        EXPECT_EQ(dynamic_cast<PracticePostRaceStateManager *>(flow) != nullptr, practice) << kind;
        EXPECT_EQ(dynamic_cast<SplitPostRaceStateManager *>(flow) != nullptr, split) << kind;
        delete flow;
    }
    struct Case {
        int reason, state;
        bool flow;
    };
    for (const Case c : {Case{3, FESTATE_POSTRACE, true}, Case{4, FESTATE_SERIESPOSTRACE, false},
                         Case{5, FESTATE_POSTRACE, false}}) {
        Root root;
        root.OnPauseRequest(c.reason, true, 0);
        EXPECT_EQ(root.GetCurState(), c.state) << c.reason;
        auto *bundle = dynamic_cast<FEBundleStateManager *>(root.GetActiveChild());
        ASSERT_NE(bundle, nullptr) << c.reason;
        EXPECT_EQ(bundle->mTrackStreamingSize, 0);
        EXPECT_EQ(dynamic_cast<FERaceResultStateManager *>(bundle->mpNextStateManager) != nullptr, c.flow)
            << c.reason;
        root.DeleteChildManagers(false);
        do
            DALPauseStates::RequestUnPause();
        while (DALPauseStates::IsPaused());
    }
    EventSys::Flush(0);
}

} // namespace
