// The pause flow over the sample disc's pause and dialog packages: the
// root rows each kind of event gets, back and start at the root resuming,
// the quit and restart questions and what each answer sends the game, the
// default button refused where a level cannot be reset, and a pause that
// is not allowed ending at once.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Ingame/FePauseMain.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/Pause/FEPauseStateManager.hpp"
#include "Frontend/StateManagers/PreRace/FEPreRaceMatchupStateManager.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Controls;

// Drives the pause flow from a bare root manager, with the test playing the engine. The flow only
// queues a package; Begin and Dialog check the queue and then build the menu or the question, and
// pad or button calls on the root reach the flow as its child. Leave pops the screens, which is
// when the display flag returns and the parting events are sent. The usual order is Begin, an
// option, Dialog, a button, Leave. Event settings are read from the data layer, so they must be
// set before Begin.
constexpr int kIsCrashing = 1059;
constexpr int kIsPracticeRace = 3050;
constexpr auto kButton5 = static_cast<FEStateManager::ePadButton>(5);

// Gives the tests a public way to push a flow, always under the pause state id.
class Root : public FEManager {
public:
    void Enter(FEStateManager *flow) { PushChildManager(flow, FESTATE_PAUSE); }
};

class PauseFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        for (const char *p : {"FeSharedLib.fng", FEPauseStateManager::kPackageName, "FeDialog.fng"})
            ASSERT_TRUE(mRig.AddSample(p)) << p;
        mRoot = std::make_unique<Root>();
        // The display flag is a global that several tests overwrite, so its value is kept for
        // TearDown.
        mSavedShouldCreateHud = FEngHud::sShouldCreateHUD;
        // A memory-card or matchup flow left alive elsewhere would refuse the pause.
        ASSERT_TRUE(FEPauseStateManager::CanPause());
    }
    void TearDown() override {
        // The flows go first, while the root and the settings they may still refer to are there.
        mRoot->DeleteChildManagers(false);
        mRoot.reset();
        // Cleared whether or not this test set them, because a failed ASSERT can leave a test
        // before its own clean-up.
        for (int id : {kIsCrashing, kIsPracticeRace, static_cast<int>(INT_EVENT_IS_ONLINE),
                       static_cast<int>(INT_EVENT_IS_DDAY), static_cast<int>(INT_EVENT_HAS_DAMAGE)})
            DALTest::ClearInt(id);
        // Repeated until the state reads unpaused, since more than one pause request may be
        // outstanding.
        while (DALPauseStates::IsPaused())
            DALPauseStates::RequestUnPause();
        FEngHud::sShouldCreateHUD = mSavedShouldCreateHud;
        // Sends off what is still queued so that the next test does not receive it.
        EventSys::Flush(0);
    }
    // The flow starts; its menu is built as the engine would.
    void Begin() {
        // The root holds the flow as its child; mFlow is just a view of it and is stale once the
        // root's children are deleted.
        mFlow = FEPauseStateManager::CreateInstance(mRoot.get());
        mRoot->Enter(mFlow);
        // Checked before LastQueuedPush is asked, so a flow that queued nothing fails here with a
        // plain message.
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        ASSERT_EQ(mRig.LastQueuedPush(), FEPauseStateManager::kPackageName);
        mScreen = mRig.Push(FEPauseStateManager::kPackageName);
        ASSERT_NE(mScreen, nullptr);
        ASSERT_NE(FePauseMain::spInstance, nullptr);
    }
    // Ids come back in display order, so comparing the result checks the order of the rows as well
    // as their presence. With no menu or no level it is empty, which fails the comparison instead
    // of crashing.
    std::vector<int> Rows() {
        std::vector<int> ids;
        FEAnimMenuLevel *level =
            FePauseMain::spInstance ? FePauseMain::spInstance->GetCurrentLevel() : nullptr;
        if (level)
            for (FETreeDataNode *n : level->GetNodes())
                ids.push_back(n->mId);
        return ids;
    }
    // The flow's dialog is built; its buttons answer.
    void Dialog() {
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        ASSERT_EQ(mRig.LastQueuedPush(), "FeDialog.fng");
        mDialog = mRig.Push("FeDialog.fng");
        ASSERT_NE(mDialog, nullptr);
        // Button 0 answers no and button 1 yes. With equal hashes a press could not tell the two
        // apart, and the answer tests would prove nothing.
        ASSERT_NE(FEDialogScreen::GetButtonHash(0), FEDialogScreen::GetButtonHash(1));
    }
    // The engine takes the flow's screens down as it leaves them; the events
    // it sent the game on the way. The flow is gone once it has left: its
    // exit point is kept in mLeftAt.
    std::vector<std::string> Leave() {
        // Read before anything is flushed or popped, because the flow may be gone afterwards. -2
        // means there was no flow to ask; -1 is what a flow reports while it is still running.
        mLeftAt = mFlow ? mFlow->GetExitPoint() : -2;
        // The result of this flush is ignored. The list the tests look at is the one from the
        // flush after the pops.
        EventTest::FlushRecorded(0);
        // The dialog lies over the menu, so it is popped first. Both pointers are cleared to keep
        // a later call from popping them again.
        if (mDialog) {
            mRig.Pop(mDialog);
            mDialog = nullptr;
        }
        if (mScreen) {
            mRig.Pop(mScreen);
            mScreen = nullptr;
        }
        // Dropped so that no test goes on to use a flow that has left.
        mFlow = nullptr;
        return EventTest::FlushRecorded(0);
    }
    static bool Has(const std::vector<std::string> &v, const char *e) {
        return std::find(v.begin(), v.end(), e) != v.end();
    }

    Rig mRig;
    std::unique_ptr<Root> mRoot;
    // Borrowed from the root; null before Begin and after Leave.
    FEPauseStateManager *mFlow = nullptr;
    int mLeftAt = -2; // the flow's exit point as it left
    FEPackage *mScreen = nullptr;
    FEPackage *mDialog = nullptr;
    bool mSavedShouldCreateHud = true;
};

TEST_F(PauseFlowTest, EachKindOfEventGetsItsRootRows) {
    struct Case {
        const char *what;
        int id;
        int value;
        std::vector<int> rows;
    };
    // An id of 0 marks the plain race, for which no setting is forced. The other cases change one
    // setting each, so a difference in rows comes from that setting alone.
    const std::vector<Case> cases = {
        {"a race", 0, 0, {FEOPTION_PAUSE_QUIT_TO_HUB, FEOPTION_PAUSE_RESTART_RACE, FEOPTION_PAUSE_OPTIONS}},
        // The mute entry goes with its empty list: only quit is left.
        {"online", INT_EVENT_IS_ONLINE, 1, {FEOPTION_PAUSE_QUIT_TO_HUB}},
        {"practice without a blueprint",
         kIsPracticeRace,
         1,
         {FEOPTION_PAUSE_QUIT_TO_HUB, FEOPTION_PAUSE_RESTART_RACE, FEOPTION_PAUSE_OPTIONS}},
        {"the first day",
         INT_EVENT_IS_DDAY,
         1,
         {FEOPTION_PAUSE_QUIT_TO_HUB, FEOPTION_PAUSE_RESTART_RACE, FEOPTION_PAUSE_OPTIONS}},
        {"a crashing car", kIsCrashing, 1, {FEOPTION_PAUSE_QUIT_TO_HUB, FEOPTION_PAUSE_OPTIONS}},
    };
    for (const Case &c : cases) {
        if (c.id)
            DALTest::SetInt(c.id, c.value);
        Begin();
        EXPECT_EQ(Rows(), c.rows) << c.what;
        EXPECT_TRUE(mRoot->IsGameMode(FE_GAME_MODE_PAUSE)) << c.what;
        // Each case takes down its flow, screen and setting before the next Begin; otherwise the
        // next menu would be built on top of this one or under its setting.
        mRoot->DeleteChildManagers(false);
        mRig.Pop(mScreen);
        mScreen = nullptr;
        if (c.id)
            DALTest::ClearInt(c.id);
    }
}

TEST_F(PauseFlowTest, BackOrStartAtTheRootResumesAndTheDisplayComesBack) {
    for (const bool start : {false, true}) {
        // Starts switched off, so that finding it on after Leave shows that resuming turned it on.
        FEngHud::sShouldCreateHUD = false;
        Begin();
        if (start)
            mRoot->OnPadStart();
        else
            mRoot->OnPadBack();
        EXPECT_FALSE(FEngHud::sShouldCreateHUD) << "not before the menu has gone";
        const std::vector<std::string> sent = Leave();
        EXPECT_EQ(mLeftAt, FEPauseStateManager::PAUSESTATE_NORMAL) << start;
        EXPECT_TRUE(FEngHud::sShouldCreateHUD) << start;
        EXPECT_FALSE(Has(sent, "ERestartRace")) << start;
        EXPECT_FALSE(Has(sent, "ELoadingScreenOn")) << start;
        // Empties the root so that the second pass, with start, begins from the same state as the
        // first.
        mRoot->DeleteChildManagers(false);
    }
}

TEST_F(PauseFlowTest, QuitAsksFirstAndYesLeavesForTheHubWhileNoReturnsToTheMenu) {
    Begin();
    mRoot->OnOptionSelected(FEOPTION_PAUSE_QUIT_TO_HUB, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(mFlow->GetCurState(), FEPauseStateManager::PAUSESTATE_CONFIRM_EXIT);
    Dialog();
    mRoot->OnButtonPressed(FEDialogScreen::GetButtonHash(0));
    // Popped here rather than through Leave, because after a no the flow and its menu live on.
    mRig.Pop(mDialog);
    mDialog = nullptr;
    EXPECT_EQ(mFlow->GetCurState(), FEPauseStateManager::PAUSESTATE_MAIN) << "no goes back to the menu";
    EXPECT_EQ(mFlow->GetExitPoint(), -1);

    // Asks a second time to show that a no leaves nothing behind that would block the question.
    mRoot->OnOptionSelected(FEOPTION_PAUSE_QUIT_TO_HUB, FEStateManager::PAD_ACCEPT);
    Dialog();
    mRoot->OnButtonPressed(FEDialogScreen::GetButtonHash(1));
    const std::vector<std::string> sent = Leave();
    EXPECT_EQ(mLeftAt, FEPauseStateManager::PAUSESTATE_CONFIRMING_JUMPTO_FE);
    EXPECT_TRUE(Has(sent, "ELoadingScreenOn"));
    EXPECT_TRUE(Has(sent, "EUnPause"));
    EXPECT_FALSE(Has(sent, "EQuitToFE")) << "outside the first day the race day takes the player away";
}

TEST_F(PauseFlowTest, OnTheFirstDayAConfirmedQuitGoesToTheMainMenu) {
    // Same steps as an ordinary quit, with this one setting changed; the events then swap round,
    // EQuitToFE being sent and ELoadingScreenOn not.
    DALTest::SetInt(INT_EVENT_IS_DDAY, 1);
    Begin();
    mRoot->OnOptionSelected(FEOPTION_PAUSE_QUIT_TO_HUB, FEStateManager::PAD_ACCEPT);
    Dialog();
    mRoot->OnButtonPressed(FEDialogScreen::GetButtonHash(1));
    const std::vector<std::string> sent = Leave();
    EXPECT_TRUE(Has(sent, "EQuitToFE"));
    EXPECT_TRUE(Has(sent, "EUnPause"));
    EXPECT_FALSE(Has(sent, "ELoadingScreenOn"));
    EXPECT_EQ(mRoot->mCurrentLoadingState, FEManager::LS_LOADING_FE_FROM_HUB);
}

TEST_F(PauseFlowTest, ARestartOfAnUndamagedEventRestartsOnceConfirmed) {
    // Set outright so that the result does not rest on whatever the data layer would answer by
    // itself.
    DALTest::SetInt(INT_EVENT_HAS_DAMAGE, 0);
    Begin();
    mRoot->OnOptionSelected(FEOPTION_PAUSE_RESTART_RACE, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(mFlow->GetCurState(), FEPauseStateManager::PAUSESTATE_CONFIRM_RESTART);
    Dialog();
    mRoot->OnButtonPressed(FEDialogScreen::GetButtonHash(1));
    const std::vector<std::string> sent = Leave();
    EXPECT_EQ(mLeftAt, FEPauseStateManager::PAUSESTATE_CONFIRMING_RESTART);
    EXPECT_TRUE(Has(sent, "ERestartRace"));
    EXPECT_FALSE(Has(sent, "EQuitToFE"));
}

TEST_F(PauseFlowTest, TheRootAndTheFirstOptionsLevelCannotBeReset) {
    Begin();
    // The refusal shows in two ways: the sound that is played, and a state that stays where it was
    // with no question asked.
    Played p = Play([&] { mRoot->OnPadButton(kButton5); });
    EXPECT_EQ(p.Id, 27) << "the refusal";
    EXPECT_EQ(mFlow->GetCurState(), FEPauseStateManager::PAUSESTATE_MAIN);
    mRoot->OnOptionSelected(FEOPTION_PAUSE_OPTIONS, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(mFlow->GetCurState(), FEPauseStateManager::STATE_LEVEL_1);
    EXPECT_FALSE(mFlow->CanDefaultOption(FEOPTION_OPTIONS_AUDIO));
    mRoot->OnPadStart();
    EXPECT_EQ(mFlow->GetCurState(), FEPauseStateManager::STATE_LEVEL_1)
        << "start outside the root does nothing";
    // Back climbs one level at a time: from STATE_LEVEL_1 it reaches PAUSESTATE_MAIN, and a
    // further back there would resume the game.
    mRoot->OnPadBack();
    EXPECT_EQ(mFlow->GetCurState(), FEPauseStateManager::PAUSESTATE_MAIN);
    EXPECT_EQ(mFlow->GetExitPoint(), -1) << "the flow goes on";
}

TEST_F(PauseFlowTest, APauseDuringThePreRaceMatchupEndsAtOnceWithResume) {
    FEngHud::sShouldCreateHUD = false;
    // Merely being alive is enough for this flow to forbid the pause; it is never pushed. As a
    // local it is gone before TearDown and the next test's CanPause check.
    FEPreRaceMatchupStateManager matchup(nullptr);
    // Counted beforehand because the rig keeps earlier pushes in its list; an unchanged size means
    // that no package was asked for.
    const size_t pushed = mRig.QueuedPushes().size();
    mFlow = FEPauseStateManager::CreateInstance(mRoot.get());
    mRoot->Enter(mFlow);
    EXPECT_EQ(mRig.QueuedPushes().size(), pushed) << "nothing is shown";
    // Read before the flush below, while the ended flow can still be asked.
    EXPECT_EQ(mFlow->GetExitPoint(), FEPauseStateManager::PAUSESTATE_NORMAL);
    EXPECT_TRUE(FEngHud::sShouldCreateHUD);
    EventSys::Flush(0);
    EXPECT_FALSE(mRoot->IsGameMode(FE_GAME_MODE_PAUSE));
}

} // namespace
