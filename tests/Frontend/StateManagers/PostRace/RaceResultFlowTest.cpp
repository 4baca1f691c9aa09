// The race-result flow over the sample disc's post-race packages: the
// three table layouts filled from the race's results, the statistics page
// and back, the wrecked car's totalled page with its restart question or
// its notice, and the online timer that locks the last second and ends on
// the hub.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALPostRaceCommands.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FEEventMatchup.hpp"
#include "Frontend/MenuScreens/Ingame/FePostRaceStats.hpp"
#include "Frontend/StateManagers/PostRace/FERaceResultStateManager.hpp"
#include "Misc/Timer.hpp"
#include "Support/DALSupport.hpp"
#include "tests/EventSys/EventTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Controls;

constexpr const char *kMatchup = "FeEventMatchup.fng";
constexpr const char *kStats = "FEPostRaceStats.fng";
// Id of a DAL integer. Set to 1 before the flow starts, it makes the flow open on the totalled
// page instead of the table.
constexpr int kIsCrashing = 1059;
// The pad button that opens the statistics page from the table; the totalled page ignores it.
constexpr auto kButton4 = static_cast<FEStateManager::ePadButton>(4);

class Root : public FEManager {
public:
    void Enter(FEStateManager *flow) { PushChildManager(flow, FESTATE_POSTRACE); }
};

// Bit 0 of the flags hides an object. A missing object also counts as not visible.
bool Visible(const char *pkg, unsigned hash) {
    FEObject *obj = FE::Object::FindObject(pkg, hash);
    return obj && !(obj->Flags & 1u);
}

// Text of one table cell. The row number is put into the name before hashing and counts from 1, so
// COLUMN_TWO_R%d with row 1 looks up COLUMN_TWO_R1.
std::string Cell(const char *format, int row) {
    return TextOf(kMatchup, FE::String::HashString(format, row));
}

// Appends one racer by hand, so the tables can be filled without a race. The order of the calls is
// the order of the rows, and text too long for its field is cut to fit.
void AddResult(GetMatchupResults &r, const char *place, const char *name, const char *stat, unsigned id,
               EventMatchupResult::eRacerType type) {
    auto *e = new EventMatchupResult();
    std::snprintf(e->macPlace, sizeof e->macPlace, "%s", place);
    std::snprintf(e->macName, sizeof e->macName, "%s", name);
    std::snprintf(e->macStat, sizeof e->macStat, "%s", stat);
    e->mnID = id;
    e->meRacerType = type;
    r.mDataVector.push_back(e);
}

// Begin, NextScreen and Dialog play the engine's part: the flow queues a push, and these helpers
// build the package it asked for. The flow thus moves between screens just when a test lets it.
class RaceResultFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        // The flow can ask for any of these three packages, so all are registered before it
        // starts.
        ASSERT_TRUE(mRig.AddSample(kMatchup));
        ASSERT_TRUE(mRig.AddSample(kStats));
        ASSERT_TRUE(mRig.AddSample("FeDialog.fng"));
        mRoot = std::make_unique<Root>();
    }
    void TearDown() override {
        mRoot->DeleteChildManagers(false);
        mRoot.reset();
        // These DAL integers outlive a test. All three are cleared whichever test ran, or a later
        // flow could start online or wrecked.
        for (int id :
             {kIsCrashing, static_cast<int>(INT_EVENT_IS_ONLINE), static_cast<int>(INT_EVENT_HAS_DAMAGE)})
            DALTest::ClearInt(id);
        FEEventMatchup::keTableType = FEEventMatchup::eMode_SingleLine;
        EventSys::Flush(0);
    }
    // The flow starts; its first screen is built as the engine would.
    void Begin(FEEventMatchup::eEventTableType type = FEEventMatchup::eMode_SingleLine) {
        mFlow = FERaceResultStateManager::CreateInstance(mRoot.get());
        mRoot->Enter(mFlow);
        // Set after the flow has been entered and before its screen is built, so this is the table
        // type in force while the screen is made.
        FEEventMatchup::keTableType = type;
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        // Builds whatever the flow queued last, which is the table for a normal race and the
        // statistics page for a wreck.
        mScreen = mRig.Push(mRig.LastQueuedPush().c_str());
        ASSERT_NE(mScreen, nullptr);
    }
    // The engine takes the current screen down and builds the next one.
    void NextScreen() {
        // The old screen goes down before the queue is read, so a push made during its teardown is
        // seen as well.
        mRig.Pop(mScreen);
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        mScreen = mRig.Push(mRig.LastQueuedPush().c_str());
        ASSERT_NE(mScreen, nullptr);
    }
    // The flow's dialog is built; its buttons answer.
    void Dialog() {
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        ASSERT_EQ(mRig.LastQueuedPush(), "FeDialog.fng");
        ASSERT_NE(mRig.Push("FeDialog.fng"), nullptr);
        // With equal hashes the tests could not tell which of the two buttons they had pressed.
        ASSERT_NE(FEDialogScreen::GetButtonHash(0), FEDialogScreen::GetButtonHash(1));
    }
    std::vector<std::string> Events() { return EventTest::FlushRecorded(0); }
    static bool Has(const std::vector<std::string> &v, const char *e) {
        return std::find(v.begin(), v.end(), e) != v.end();
    }

    Rig mRig;
    std::unique_ptr<Root> mRoot;
    FERaceResultStateManager *mFlow = nullptr;
    FEPackage *mScreen = nullptr;
};

TEST_F(RaceResultFlowTest, TheSingleAndDividedTablesShowEachResultARow) {
    Begin();
    ASSERT_NE(FEEventMatchup::mpInstance, nullptr);
    EXPECT_FALSE(Visible(kMatchup, FEEventMatchup::kBackground[0])) << "the table hides its background";
    EXPECT_FALSE(Visible(kMatchup, FEEventMatchup::kTimerGroup)) << "offline there is no timer";
    GetMatchupResults results;
    AddResult(results, "1", "Ana", "1:01.00", 9, EventMatchupResult::eType_Player1);
    AddResult(results, "2", "Bo", "1:02.00", 4, EventMatchupResult::eType_Rival);
    AddResult(results, "3", "Cy", "1:03.00", 5, EventMatchupResult::eType_Normal);
    // Drops the messages sent while the screen was built, so that those checked below come from
    // filling the table.
    mRig.TakePackageMessages();
    mFlow->SetupSingleLineTable(&results);
    EXPECT_EQ(FEEventMatchup::mpInstance->GetNumData(), 3);
    EXPECT_EQ(Cell("COLUMN_TWO_R%d", 1), "Ana");
    EXPECT_EQ(Cell("COLUMN_THREE_R%d", 3), "1:03.00");
    // Three results need three lines, and the package is told so by a message that carries the
    // count in its name.
    EXPECT_TRUE(Controls::Has(mRig.TakePackageMessages(), FEHash("SL_LINES_3")));

    FEEventMatchup::keTableType = FEEventMatchup::eMode_Divided;
    // The same three results still give four lines in each half, so here the line count does not
    // follow the number of racers.
    mFlow->SetupDividedTable(&results);
    // Taking the messages empties the list, so one batch is kept for all three checks.
    const std::vector<unsigned> sent = mRig.TakePackageMessages();
    EXPECT_TRUE(Controls::Has(sent, FEHash("DIV_T_LINES_4"))) << "each half shows four rows";
    EXPECT_TRUE(Controls::Has(sent, FEHash("DIV_B_LINES_4")));
    EXPECT_FALSE(Controls::Has(sent, FEHash("DIV_T_LINES_3")));
}

// Three racers make two rows: Ana and Bo share the first, and Cy is alone in the second with an
// empty right side.
TEST_F(RaceResultFlowTest, TheDoubleTablePairsRacersAndAnOddLastRacerHasARowAlone) {
    Begin(FEEventMatchup::eMode_DoubleLine);
    ASSERT_NE(FEEventMatchup::mpInstance, nullptr);
    GetMatchupResults results;
    AddResult(results, "1", "Ana", "9.1", 1, EventMatchupResult::eType_Player1);
    AddResult(results, "2", "Bo", "9.2", 2, EventMatchupResult::eType_Normal);
    AddResult(results, "3", "Cy", "9.3", 3, EventMatchupResult::eType_Rival);
    mRig.TakePackageMessages();
    mFlow->SetupDoubleLineTable(&results);
    ASSERT_EQ(FEEventMatchup::mpInstance->GetNumData(), 2);
    // Data are indexed from 0 while the cells on screen count from 1, so the datum at 1 is the one
    // shown in row 2.
    auto *pair = dynamic_cast<FEDoubleLineDatum *>(FEEventMatchup::mpInstance->GetDatumAt(0));
    auto *alone = dynamic_cast<FEDoubleLineDatum *>(FEEventMatchup::mpInstance->GetDatumAt(1));
    ASSERT_TRUE(pair && alone);
    // Without a hub whose track type is 2 the second racer of a pair is on the left.
    EXPECT_STREQ(pair->macCol2TopLabel, "Bo");
    EXPECT_STREQ(pair->macCol4TopLabel, "Ana");
    EXPECT_EQ(pair->mLeftPlayerNumber, 2u);
    EXPECT_EQ(pair->mRightPlayerType, 1u);
    EXPECT_STREQ(alone->macCol2TopLabel, "Cy");
    EXPECT_STREQ(alone->macCol4TopLabel, "");
    EXPECT_EQ(alone->mRightPlayerNumber, 0u);
    EXPECT_EQ(alone->mRightPlayerType, 0u);
    // The racer added as a rival gives 3 here, as the one added as the first player gave 1 on the
    // right of the pair.
    EXPECT_EQ(alone->mLeftPlayerType, 3u);
    EXPECT_EQ(Cell("DL_COLUMN_TWO_TEXT1_R%d", 2), "Cy");
    EXPECT_TRUE(Controls::Has(mRig.TakePackageMessages(), FEHash("DL_LINES_2")));
}

// Goes from the table to the statistics page and back, then leaves, which shows that continue
// still works on a table built a second time. Each change of page needs NextScreen before the new
// screen can be checked.
TEST_F(RaceResultFlowTest, ButtonFourOpensTheStatisticsPageAndBackReturnsToTheTable) {
    Begin();
    Played p = Play([&] { mRoot->OnPadButton(kButton4); });
    EXPECT_EQ(p.Id, 11);
    NextScreen();
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_STATS);
    EXPECT_EQ(mRig.LastQueuedPush(), kStats);
    ASSERT_NE(FePostRaceStats::sInstance, nullptr);
    EXPECT_FALSE(Visible(kStats, FePostRaceStats::kLTrigger)) << "no player switch outside split screen";
    EXPECT_FALSE(Visible(kStats, FePostRaceStats::kRTrigger));
    EXPECT_TRUE(Visible(kStats, FePostRaceStats::kBButton[0]));
    EXPECT_FALSE(Visible(kStats, FePostRaceStats::kAButton[0])) << "the page has no accept";
    EXPECT_FALSE(Visible(kStats, FePostRaceStats::kTotaledArt[0]));
    EXPECT_FALSE(Visible(kStats, FePostRaceStats::kTimerGroup));
    p = Play([&] { mRoot->OnPadAccept(); });
    EXPECT_EQ(p.Count, 0) << "accept does nothing on the page";
    EXPECT_FALSE(mFlow->mbExited);
    p = Play([&] { mRoot->OnPadButton(FEStateManager::PAD_RTRIGGER); });
    EXPECT_EQ(p.Count, 0) << "outside split screen the player does not change";
    p = Play([&] { mRoot->OnPadBack(); });
    EXPECT_EQ(p.Id, 2);
    NextScreen();
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_RESULTS);
    EXPECT_EQ(mRig.LastQueuedPush(), kMatchup);
    p = Play([&] { mRoot->OnPadAccept(); });
    EXPECT_EQ(p.Id, 1);
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HUB);
}

TEST_F(RaceResultFlowTest, AWreckedCarGetsTheTotalledPageAndLeavesAfterTotallingWithoutAMarker) {
    // Has to be set before Begin, because the flow picks its first screen when it starts.
    DALTest::SetInt(kIsCrashing, 1);
    Begin();
    EXPECT_EQ(mRig.LastQueuedPush(), kStats) << "a wreck starts on the statistics page";
    EXPECT_EQ(mFlow->GetCurState(), FERaceResultStateManager::STATE_TOTALED_STATS);
    EXPECT_TRUE(Visible(kStats, FePostRaceStats::kTotaledArt[0]));
    EXPECT_TRUE(Visible(kStats, FePostRaceStats::kAButton[0]));
    EXPECT_FALSE(Visible(kStats, FePostRaceStats::kBButton[0]));
    EXPECT_FALSE(Visible(kStats, FePostRaceStats::kMainGroup));
    // Written after the page is up and still obeyed, since the marker count decides what accept
    // does: 0 leads to the notice, 1 to the restart question.
    mFlow->mpDamageInfo->mNumTotaledRepairMarkers = 0;
    mRoot->OnPadButton(kButton4);
    mRoot->OnPadBack();
    EXPECT_EQ(mFlow->GetCurState(), FERaceResultStateManager::STATE_TOTALED_STATS) << "only accept counts";
    Played p = Play([&] { mRoot->OnPadAccept(); });
    EXPECT_EQ(p.Id, 1);
    EXPECT_EQ(mFlow->GetCurState(), FERaceResultStateManager::STATE_NO_TOTALED_MARKER);
    Dialog();
    // Button 1 is the one that restarts when the question is asked, so pressing it here shows that
    // the notice does not treat it that way.
    mRoot->OnButtonPressed(FEDialogScreen::GetButtonHash(1));
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_EXIT_AFTER_TOTALING)
        << "the notice leaves whatever button is pressed";
}

TEST_F(RaceResultFlowTest, WithATotalledMarkerTheWreckAsksForARestart) {
    DALTest::SetInt(kIsCrashing, 1);
    DALTest::SetInt(INT_EVENT_HAS_DAMAGE, 0);
    struct Case {
        int button;
        int state;
    };
    for (const Case c : {Case{0, FEPostRaceStateManager::POSTRACESTATE_EXIT_AFTER_TOTALING},
                         Case{1, FEPostRaceStateManager::POSTRACESTATE_EXIT_RESTART}}) {
        // SetUp makes no flow, so the first round has nothing to clear. The second must remove the
        // first flow, its page and its dialog.
        if (mFlow) {
            mRoot->DeleteChildManagers(false);
            // Unloads from the front until no package is left. If one cannot be unloaded it would
            // be returned again and again, so the loop stops there.
            while (FEPackage *p = mRig.mEngine.PackList.GetFirstPackage())
                if (!mRig.mEngine.UnloadPackage(p))
                    break;
        }
        Begin();
        mFlow->mpDamageInfo->mNumTotaledRepairMarkers = 1;
        mRoot->OnPadAccept();
        EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_CONFIRM_RESTART);
        Dialog();
        // Button 0 declines and leaves after totalling, button 1 accepts and restarts.
        mRoot->OnButtonPressed(FEDialogScreen::GetButtonHash(c.button));
        EXPECT_EQ(mFlow->GetCurState(), c.state) << c.button;
    }
}

TEST_F(RaceResultFlowTest, OnlineTheTimerHidesContinueLocksTheLastSecondAndEndsOnTheHub) {
    // Set before Begin, as the flow has already taken it into mbIsOnlineRace by the time the
    // screen is up.
    DALTest::SetInt(INT_EVENT_IS_ONLINE, 1);
    Begin();
    EXPECT_TRUE(mFlow->mbIsOnlineRace);
    EXPECT_TRUE(Visible(kMatchup, FEEventMatchup::kTimerGroup));
    EXPECT_FALSE(Visible(kMatchup, FEEventMatchup::kContinueButton));
    EXPECT_FALSE(TextOf(kMatchup, FEEventMatchup::kTimerText).empty());
    mRoot->OnPadAccept();
    EXPECT_FALSE(mFlow->mbExited) << "online, continue is the timer's";
    // The tick takes its time step from this global, so the test sets it by hand and puts it back
    // after the last tick.
    const float saved = RealTimeElapsed;
    // The timer starts at 10 seconds, so 10 - 9.25 leaves 0.75, just inside the last second, where
    // button 4 no longer opens the statistics page.
    RealTimeElapsed = 9.25f;
    mRoot->OnScreenTick();
    EXPECT_FLOAT_EQ(mFlow->mTimer.GetSeconds(), 0.75f);
    Played p = Play([&] { mRoot->OnPadButton(kButton4); });
    EXPECT_EQ(p.Count, 0) << "the last second takes no input";
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_RESULTS);
    // One more second is longer than the 0.75 left, so the timer runs out on this tick and the
    // flow leaves by itself.
    RealTimeElapsed = 1.0f;
    mRoot->OnScreenTick();
    RealTimeElapsed = saved;
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HUB);
    EXPECT_TRUE(mFlow->mbExited);
}

} // namespace
