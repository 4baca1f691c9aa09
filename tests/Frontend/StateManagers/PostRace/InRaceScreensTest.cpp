// The in-race screens over the sample packages and the flows that fill
// them: the rewards per kind of event, the standings with both highlights,
// the damage dialog's layouts for each mix of markers, cash and event cash,
// the restart-with-damage decision, the spectator view's countdown, and
// the online series countdown.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Support/DALSupport.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEObjectTables.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScoreSlider.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewards.hpp"
#include "Frontend/MenuScreens/Ingame/FESpectatorOverlay.hpp"
#include "Frontend/MenuScreens/Ingame/FETotaledOverlay.hpp"
#include "Frontend/MenuScreens/Ingame/FeDamageDialog.hpp"
#include "Frontend/MenuScreens/Ingame/PlayerList.hpp"
#include "Frontend/StateManagers/PostRace/FixCarStateManagers.hpp"
#include "Frontend/StateManagers/PostRace/SeriesPostRaceStateManager.hpp"
#include "Frontend/StateManagers/PostRace/SinglePlayerPostRaceStateManager.hpp"
#include "Frontend/StateManagers/PostRace/SpectatorViewStateManager.hpp"
#include "Generated/Messages/MNotifyExitHeat.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Controls;
using Record = DALCareerCommands::CarDamageInfoFromRace;

// Opens PushChildManager to the tests. A flow entered here becomes the manager's child under
// FESTATE_POSTRACE, so the pad, tick and screen calls made on the manager reach it, and
// DeleteChildManagers takes it down again.
class Root : public FEManager {
public:
    void Enter(FEStateManager *flow) { PushChildManager(flow, FESTATE_POSTRACE); }
};

// Bit 0 of Flags set means hidden. A missing object also counts as not visible, so a false result
// alone does not tell hidden from absent.
bool Visible(const char *pkg, unsigned hash) {
    const FEObject *o = FE::Object::FindObject(pkg, hash);
    return o && (o->Flags & 1u) == 0;
}

// Takes the script by name and hashes it. PlayerList::kHighlightScript is already a hash, so
// checks on it must call IsScriptSet directly.
bool ScriptIs(const char *pkg, unsigned hash, const char *script) {
    return FE::Object::IsScriptSet(pkg, hash, FEHashUpper(script));
}

// The single flow with its state open to the test.
class OpenSingle : public SinglePlayerPostRaceStateManager {
public:
    explicit OpenSingle(FEStateManager *parent) : SinglePlayerPostRaceStateManager(parent) {}
    using FEStateManager::ChangeState;
};

// A record with the given figures, not run through the data layer.
class Figures : public Record {
public:
    // The base is built with 0 and then five fields are overwritten, so a case controls exactly
    // these figures. The flows are handed a pointer to the record, so it has to be declared where
    // it outlives the flow that uses it.
    Figures(unsigned markers, unsigned totaled, unsigned cash, unsigned level, unsigned cost) : Record(0) {
        mNumRegularRepairMarkers = markers;
        mNumTotaledRepairMarkers = totaled;
        mCashAvailable = cash;
        mDamageLevel = level;
        mDamageCost = cost;
    }
};

// Holds what a test changes outside itself (pushed screens, overridden integers, pauses) so that
// TearDown can undo it even when an assertion ends the test early.
class InRaceScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The data layer manager is global and outlives each test, so only the first test to get
        // here initialises it.
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        // Registers the sample packages with the rig. Nothing is on screen until a test calls Push
        // with one of these names.
        for (const char *p : {"FePostRaceRewards.fng", "FePostRacePlayerList.fng", "FeDamageDialog.fng",
                              "SpectatorOverlay.fng", "TotaledOverlay.fng", "FeDialog.fng"})
            ASSERT_TRUE(mRig.AddSample(p)) << p;
        mRoot = std::make_unique<Root>();
    }
    void TearDown() override {
        // Flows go first, while their manager still exists and their screens are still up; then
        // the manager, then the screens.
        mRoot->DeleteChildManagers(false);
        mRoot.reset();
        for (FEPackage *p : mPushed)
            mRig.Pop(p);
        // A test that loops over cases sets the same id several times, so an id can be cleared
        // more than once here.
        for (int id : mSet)
            DALTest::ClearInt(id);
        // The pause state is global and a flow may leave it set. It loops because more than one
        // request can be outstanding, and a remaining pause would carry over into the next test.
        while (DALPauseStates::IsPaused())
            DALPauseStates::RequestUnPause();
        // Comes last so that events queued by the steps above are delivered now and not in the
        // next test.
        EventSys::Flush(0);
    }
    // Overrides a data layer integer and remembers the id for TearDown. Call it before creating
    // the flow or pushing the screen that depends on the value.
    void Set(int id, int value) {
        DALTest::SetInt(id, value);
        mSet.push_back(id);
    }
    // Plays the engine's part and builds a package. The screen is remembered for TearDown, so a
    // test that pops it itself must also clear mPushed, or it would be popped twice.
    FEPackage *Push(const char *name) {
        FEPackage *p = mRig.Push(name);
        if (p)
            mPushed.push_back(p);
        return p;
    }

    // Declared first and so destroyed last, after everything that was built on top of it.
    Rig mRig;
    std::unique_ptr<Root> mRoot;
    std::vector<FEPackage *> mPushed;
    std::vector<int> mSet;
};

constexpr const char *kRewards = "FePostRaceRewards.fng";
constexpr const char *kDialog = "FeDamageDialog.fng";

TEST_F(InRaceScreensTest, TheRewardsScreenShowsWhatEachKindOfEventAllows) {
    using R = FEPostRaceRewards;
    // The four integers are the inputs and the three flags are what the screen must show for them.
    struct Case {
        const char *what;
        int dday, split, online, cash;
        bool raceAgain, cashGroup, singleHidden;
    };
    // The inputs do not act alone. Race day has cash 0 and still shows the cash group, while a
    // plain race with cash 0 hides it. Online and split screen each remove the race again button,
    // but only split screen and race day hide the single group.
    const Case cases[] = {
        {"a race", 0, 0, 0, 1, true, true, false},
        {"a race without cash", 0, 0, 0, 0, true, false, false},
        {"an online race", 0, 0, 1, 1, false, true, false},
        {"split screen", 0, 1, 0, 1, false, true, true},
        {"a race day", 1, 0, 0, 0, true, true, true},
    };
    for (const Case &c : cases) {
        Set(INT_EVENT_IS_DDAY, c.dday);
        Set(INT_IS_SPLIT_SCREEN, c.split);
        Set(INT_EVENT_IS_ONLINE, c.online);
        Set(INT_EVENT_HAS_CASH, c.cash);
        auto *flow = SinglePlayerPostRaceStateManager::CreateInstance(mRoot.get());
        mRoot->Enter(flow);
        // Compared without regard to case, unlike the other package checks. Entering the flow only
        // queues the push; the screen itself is built by the Push call that follows.
        ASSERT_STRCASEEQ(mRig.LastQueuedPush().c_str(), kRewards) << c.what;
        FEPackage *screen = Push(kRewards);
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(R::sInstance, nullptr);
        // Building the screen is enough to inform the flow: nothing here calls
        // OnScreenConstructed. The stats are already marked as uploaded at that point as well.
        EXPECT_TRUE(flow->mbScreenConstructed) << c.what;
        EXPECT_TRUE(flow->mbUploadedStats) << c.what;
        EXPECT_FALSE(Visible(kRewards, R::kButtonHashes[R::eRewardButton_SaveShadow])) << c.what;
        EXPECT_EQ(Visible(kRewards, R::kButtonHashes[R::eRewardButton_RaceAgain]), c.raceAgain) << c.what;
        EXPECT_EQ(Visible(kRewards, R::kCashGroup), c.cashGroup) << c.what;
        // The single group is hidden by running a script, so the script is checked and not the
        // visibility flag.
        EXPECT_EQ(ScriptIs(kRewards, R::kSingleGroup, "HIDE"), c.singleHidden) << c.what;
        if (c.dday) {
            EXPECT_EQ(TextOf(kRewards, R::kAButtonText), Localize::GetLocalizedString(0x8CDDF74Au));
        }
        // Each case needs a manager with no child and no screen left from the previous one. The
        // list is cleared because the screen has just been popped by hand.
        mRoot->DeleteChildManagers(false);
        mRig.Pop(screen);
        mPushed.clear();
        EventSys::Flush(0);
    }
}

// Guards the link between code and package data: a hash that no longer matches an object would
// leave a null pointer or an update without effect. The screens pushed here stay up together until
// TearDown.
TEST_F(InRaceScreensTest, EveryObjectTheScreensBindIsInTheSamplePackages) {
    using R = FEPostRaceRewards;
    ASSERT_NE(Push(kRewards), nullptr);
    FEPostRaceRewards *r = FEPostRaceRewards::sInstance;
    ASSERT_NE(r, nullptr);
    for (FEObject *b : r->mapButtons)
        EXPECT_NE(b, nullptr);
    ASSERT_NE(r->mpScoreSlider, nullptr);
    for (FEObject *o :
         {r->mpScoreSlider->mpWinBar, r->mpScoreSlider->mpDominateBar, r->mpScoreSlider->mpScoreBacking,
          r->mpScoreSlider->mpCurScoreData, r->mpScoreSlider->mpWinData, r->mpScoreSlider->mpDominateData})
        EXPECT_NE(o, nullptr);
    for (const auto &texts : kRewardTextObjects)
        for (unsigned hash : texts) {
            // A zero entry names no object, so there is nothing to look up.
            if (hash) {
                EXPECT_NE(FE::Object::FindObject(kRewards, hash), nullptr) << std::hex << hash;
            }
        }
    for (unsigned hash : {R::kMainGroup, R::kTimerGroup, R::kTimerTitle, R::kTimerText, R::kAButtonText,
                          R::kCashGroup, R::kSingleGroup, R::kDDayGroup, R::kSplitGroup})
        EXPECT_NE(FE::Object::FindObject(kRewards, hash), nullptr) << std::hex << hash;

    constexpr const char *kList = "FePostRacePlayerList.fng";
    ASSERT_NE(Push(kList), nullptr);
    ASSERT_NE(PlayerList::mpInstance, nullptr);
    for (FEObject *o : PlayerList::mpInstance->mapTitleFengObjects)
        EXPECT_NE(o, nullptr);
    for (unsigned hash : {PlayerList::kScreenTitle, PlayerList::kHighlight1, PlayerList::kHighlight2,
                          PlayerList::kTimerGroup, PlayerList::kTimerTitle, PlayerList::kTimerText})
        EXPECT_NE(FE::Object::FindObject(kList, hash), nullptr) << std::hex << hash;

    ASSERT_NE(Push(kDialog), nullptr);
    for (unsigned hash : FeDamageDialog::sButtonHashes)
        EXPECT_NE(FE::Object::FindObject(kDialog, hash), nullptr) << std::hex << hash;
    for (unsigned hash : FeDamageDialog::kDamageBar)
        EXPECT_NE(FE::Object::FindObject(kDialog, hash), nullptr) << std::hex << hash;
    for (unsigned hash :
         {FeDamageDialog::kDialogTitle, FeDamageDialog::kDialogText, FeDamageDialog::kRepairDisplayTitle,
          FeDamageDialog::kCashDisplayTitle, FeDamageDialog::kRepairCost, FeDamageDialog::kCashDisplay,
          FeDamageDialog::kRepairMarkers, FeDamageDialog::kTotaledMarkers})
        EXPECT_NE(FE::Object::FindObject(kDialog, hash), nullptr) << std::hex << hash;

    constexpr const char *kOverlay = "SpectatorOverlay.fng";
    ASSERT_NE(Push(kOverlay), nullptr);
    ASSERT_NE(FESpectatorOverlay::sInstance, nullptr);
    const LeaderBoard *board = FESpectatorOverlay::sInstance->mpLeaderboard;
    ASSERT_NE(board, nullptr);
    EXPECT_NE(board->mDataLeaderboardGroup, nullptr);
    // Every row up to kMaxRows must have its group, name and number, however many racers an event
    // has.
    for (int i = 0; i < LeaderBoard::kMaxRows; ++i) {
        EXPECT_NE(board->mRacerGroup[i], nullptr) << i;
        EXPECT_NE(board->mDataRacerName[i], nullptr) << i;
        EXPECT_NE(board->mDataRacerNum[i], nullptr) << i;
    }
    EXPECT_NE(FE::Object::FindObject(kOverlay, FESpectatorOverlay::kTimerText), nullptr);
    ASSERT_NE(Push("TotaledOverlay.fng"), nullptr);
    EXPECT_NE(FETotaledOverlay::sInstance, nullptr);
}

TEST_F(InRaceScreensTest, TextsAreShownAsTypedAndOutOfRangeIndicesChangeNothing) {
    ASSERT_NE(Push(kRewards), nullptr);
    FEPostRaceRewards *r = FEPostRaceRewards::sInstance;
    ASSERT_NE(r, nullptr);
    // Player names are data. Both printf and brace placeholders must come out unchanged, which
    // would fail if the name were ever used as a format string.
    r->SetPlayerName("%s %d {0:s} 100%");
    EXPECT_EQ(TextOf(kRewards, kRewardTextObjects[kReward_PlayerName][0]), "%s %d {0:s} 100%");
    // The second column of the text table belongs to the split-screen player, the first to the
    // main one.
    r->SetSplitPlayerName("{1:d}%n");
    EXPECT_EQ(TextOf(kRewards, kRewardTextObjects[kReward_PlayerName][1]), "{1:d}%n");
    r->SetRewardTitle(2, "third");
    // Valid title indices end at 2, so 3 and -1 must be dropped. The empty first reward value
    // below shows that neither landed there.
    r->SetRewardTitle(3, "none");
    r->SetRewardTitle(-1, "none");
    EXPECT_EQ(TextOf(kRewards, kRewardTextObjects[kReward_RewardTitle2][0]), "third");
    EXPECT_EQ(TextOf(kRewards, kRewardTextObjects[kReward_RewardValue0][0]), "");

    ASSERT_NE(Push("FePostRacePlayerList.fng"), nullptr);
    PlayerList *list = PlayerList::mpInstance;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetNumSlots(), PlayerList::kRows);
    // Index and object name differ: title 4 is the object COLUMN_6_TITLE. Index 5 is one past the
    // last title and must leave "total" in place.
    list->SetTableTitle(4, "total");
    list->SetTableTitle(5, "none");
    EXPECT_EQ(TextOf("FePostRacePlayerList.fng", FEHashUpper("COLUMN_6_TITLE")), "total");
    auto *row = new SeriesDatum();
    // The text has 63 characters and the row keeps the first 49. Label 6 is out of range: writing
    // it is ignored and reading it gives an empty string, not null.
    row->SetLabel(1, "A name that runs on far past the forty-nine characters of a row");
    row->SetLabel(6, "ignored");
    EXPECT_EQ(std::string(row->GetLabel(1)).size(), 49u);
    EXPECT_STREQ(row->GetLabel(6), "");
    // The row was never handed to the list, so the test still owns it.
    delete row;
}

TEST_F(InRaceScreensTest, TheStandingsHighlightBothLocalPlayersAndHideContinueOnline) {
    constexpr const char *kList = "FePostRacePlayerList.fng";
    ASSERT_NE(Push(kList), nullptr);
    PlayerList *list = PlayerList::mpInstance;
    ASSERT_NE(list, nullptr);
    // Each highlight has its own object and script prefix: row 3 gives POS3 on the first, row 5
    // gives APOS5 on the second. Setting the second must not clear the first, so both rows are
    // checked afterwards.
    list->HighlightSelection(3);
    list->HighlightSelection2(5);
    EXPECT_TRUE(ScriptIs(kList, PlayerList::kHighlight1, "POS3"));
    EXPECT_TRUE(ScriptIs(kList, PlayerList::kHighlight2, "APOS5"));
    EXPECT_TRUE(FE::Object::IsScriptSet(kList, FEHashUpper("DATA_ROW_3"), PlayerList::kHighlightScript));
    EXPECT_TRUE(FE::Object::IsScriptSet(kList, FEHashUpper("DATA_ROW_5"), PlayerList::kHighlightScript));

    // An online series: no continue, five seconds, and the first of the
    // timer and the race side's message moves on.
    Set(INT_EVENT_IS_ONLINE, 1);
    auto *flow = SeriesPostRaceStateManager::CreateInstance(mRoot.get());
    mRoot->Enter(flow);
    ASSERT_EQ(mRig.LastQueuedPush(), kList);
    // The list was pushed before this flow existed, so the flow could not have heard of it and has
    // to be told by hand.
    mRoot->OnScreenConstructed(list);
    EXPECT_TRUE(flow->mbScreenConstructed);
    EXPECT_FALSE(Visible(kList, PlayerList::kContinueButton));
    EXPECT_TRUE(Visible(kList, PlayerList::kTimerGroup));
    EXPECT_EQ(flow->mTimer.GetPackedTime(), SeriesPostRaceStateManager::kOnlineTime);
    mRoot->OnPadAccept();
    EXPECT_FALSE(flow->mbExited) << "online, continue does nothing";
    const float saved = RealTimeElapsed;
    // RealTimeElapsed is the length of one frame, and each tick takes it off the timer. Two of the
    // five seconds pass here, so the flow must still be waiting.
    RealTimeElapsed = 2.0f;
    mRoot->OnScreenTick();
    EXPECT_FALSE(flow->mbExited);
    // Post only queues the message; the flow receives it during the flush.
    MNotifyExitHeat().Post(EventSys::Hash32("Frontend"));
    EventSys::Flush(0);
    EXPECT_TRUE(flow->mbExited) << "the race side's message moves on";
    EXPECT_EQ(flow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HEAT);
    // Two seconds plus four is more than five, so the timer would have run out by now. The flow
    // has already left, and its state must not change a second time.
    RealTimeElapsed = 4.0f;
    mRoot->OnScreenTick();
    EXPECT_EQ(flow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HEAT);
    // The frame length is global, so it is put back for the tests that follow.
    RealTimeElapsed = saved;
}

TEST_F(InRaceScreensTest, TheDamageDialogStartsFullOnButtonZeroAndHidesCashWithoutEventCash) {
    Set(INT_EVENT_HAS_CASH, 0);
    // Empties the rig's message list first, so that the HIDE_CASH found below can only come from
    // building this dialog.
    mRig.TakePackageMessages();
    ASSERT_NE(Push(kDialog), nullptr);
    FeDamageDialog *d = FeDamageDialog::mInstance;
    ASSERT_NE(d, nullptr);
    for (unsigned seg : FeDamageDialog::kDamageBar)
        EXPECT_TRUE(ScriptIs(kDialog, seg, "FILLED"));
    FEObject *current = FE::Button::GetCurrentButton(kDialog);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->NameHash, FeDamageDialog::GetButtonHash(0));
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEHashUpper("HIDE_CASH")));
    d->SetDamageLevel(0);
    for (unsigned seg : FeDamageDialog::kDamageBar)
        EXPECT_TRUE(ScriptIs(kDialog, seg, "UNFILLED"));
    // The level is the number of filled segments: at 2, indices 0 and 1 are filled and index 2 is
    // not.
    d->SetDamageLevel(2);
    EXPECT_TRUE(ScriptIs(kDialog, FeDamageDialog::kDamageBar[1], "FILLED"));
    EXPECT_TRUE(ScriptIs(kDialog, FeDamageDialog::kDamageBar[2], "UNFILLED"));
    // Level 4 must not be treated as a full bar. Segment 2 was unfilled at level 2 and has to stay
    // so.
    d->SetDamageLevel(4);
    EXPECT_TRUE(ScriptIs(kDialog, FeDamageDialog::kDamageBar[2], "UNFILLED"))
        << "an unknown level changes nothing";
    // The current button was 0, which this layout disables, so the selection has to move to button
    // 1 or the player would be left on a dead button.
    d->SetTwoButtonDialog();
    current = FE::Button::GetCurrentButton(kDialog);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->NameHash, FeDamageDialog::GetButtonHash(1));
    const FEObject *zero = FE::Object::FindObject(kDialog, FeDamageDialog::GetButtonHash(0));
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(zero->Flags & FF_IgnoreButton) << "button 0 is disabled";
    EXPECT_TRUE(d->mbTwoButtons);
}

TEST_F(InRaceScreensTest, TheDamagedCarsFlowOffersTheRepairsTheFiguresAllow) {
    struct Case {
        // A marker repair needs at least one marker. A cash repair needs event cash and enough
        // money: 500 covers a cost of 100, 50 does not. With neither, the flow starts at the
        // restart confirmation; with one, the dialog has two buttons; with both, neither "only"
        // flag is set.
        const char *what;
        unsigned markers, cash, cost;
        int eventCash;
        int firstState;
        bool markerOnly, cashOnly;
    };
    using F = FixDamagedCarStateManager;
    const Case cases[] = {
        {"no marker, no event cash", 0, 500, 100, 0, F::STATE_RESTART_DAMAGED_CONFIRM, false, false},
        {"no marker, too little cash", 0, 50, 100, 1, F::STATE_RESTART_DAMAGED_CONFIRM, false, false},
        {"cash, no marker", 0, 500, 100, 1, F::STATE_REPAIR_CONFIRM, false, true},
        {"markers, too little cash", 2, 50, 100, 1, F::STATE_REPAIR_CONFIRM, true, false},
        {"markers, no event cash", 2, 500, 100, 0, F::STATE_REPAIR_CONFIRM, true, false},
        {"markers and cash", 2, 500, 100, 1, F::STATE_REPAIR_CONFIRM, false, false},
    };
    for (const Case &c : cases) {
        Set(INT_EVENT_HAS_CASH, c.eventCash);
        // Declared before the flow, which is given its address, so that it is destroyed after it.
        Figures record(c.markers, 0, c.cash, 2, c.cost);
        // This flow lives on the stack and is started directly, not entered on the manager. That
        // is why its handlers are called by hand here, including the one for the finished dialog.
        F flow(mRoot.get(), &record);
        flow.Start();
        EXPECT_EQ(flow.GetCurState(), c.firstState) << c.what;
        flow.HandlePadBack();
        flow.HandlePadAccept();
        EXPECT_EQ(flow.GetCurState(), c.firstState) << c.what << ": back and accept do nothing";
        if (c.firstState == F::STATE_RESTART_DAMAGED_CONFIRM)
            continue; // no repair to offer: the dialog is never reached
        FEPackage *dialog = Push(kDialog);
        ASSERT_NE(dialog, nullptr);
        flow.HandleDamageDialogConstructed();
        EXPECT_EQ(flow.mbCanOnlyRepairWithMarker, c.markerOnly) << c.what;
        EXPECT_EQ(flow.mbCanOnlyRepairWithCash, c.cashOnly) << c.what;
        EXPECT_EQ(FeDamageDialog::mInstance->mbTwoButtons, c.markerOnly || c.cashOnly) << c.what;
        // Only the marker-only layout has its own text on button 2. Cash only and the full choice
        // share the other one.
        EXPECT_EQ(TextOf(kDialog, FeDamageDialog::GetButtonHash(2)),
                  Localize::GetLocalizedString(c.markerOnly ? 0x4363604Bu : 0xAAB50668u))
            << c.what;
        mRig.Pop(dialog);
        mPushed.clear();
        EventSys::Flush(0);
    }
}

TEST_F(InRaceScreensTest, ARestartWithDamageGoesThroughTheRepairFlowTheCarNeeds) {
    struct Case {
        const char *what;
        int hasDamage, challenge;
        unsigned level;
        bool restartsAtOnce;
        bool totaledFlow;
    };
    // The checks that allow an immediate restart win over the damage: the first two cases have
    // level 2 and restart anyway. After them the level decides: 0 restarts, 2 opens the damaged
    // car's flow and 3 the totalled car's.
    const Case cases[] = {
        {"an event without damage", 0, 0, 2, true, false},
        {"a challenge hub (cash repair)", 1, 1, 2, true, false},
        {"an undamaged car", 1, 0, 0, true, false},
        {"a damaged car", 1, 0, 2, false, false},
        {"a totalled car", 1, 0, 3, false, true},
    };
    for (const Case &c : cases) {
        Set(INT_EVENT_HAS_DAMAGE, c.hasDamage);
        Set(14018, c.challenge);
        // Made with new because CreateInstance would not give the subclass that opens ChangeState.
        // The manager's DeleteChildManagers removes it at the end of the case.
        auto *flow = new OpenSingle(mRoot.get());
        mRoot->Enter(flow);
        FEPackage *screen = Push(kRewards);
        ASSERT_NE(screen, nullptr);
        // No markers and no cash: which repair flow opens depends on the damage level, not on what
        // the player can pay for.
        Figures record(0, 0, 0, c.level, 100);
        flow->HandleRestartRequest(&record);
        EXPECT_EQ(flow->mbExited, c.restartsAtOnce) << c.what;
        if (c.restartsAtOnce) {
            EXPECT_EQ(flow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_EXIT_RESTART) << c.what;
        } else {
            EXPECT_EQ(flow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_REPAIR_FLOW) << c.what;
            FEStateManager *child = flow->GetActiveChild();
            EXPECT_EQ(dynamic_cast<FixTotaledCarStateManager *>(child) != nullptr, c.totaledFlow) << c.what;
            EXPECT_EQ(dynamic_cast<FixDamagedCarStateManager *>(child) != nullptr, !c.totaledFlow) << c.what;
            // A cancelled repair goes back to the rewards; a restart answer restarts.
            flow->HandleChildFlowDone(FEPostRaceStateManager::EXIT_CANCEL);
            EXPECT_EQ(flow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_REWARDS) << c.what;
            EXPECT_FALSE(flow->mbExited);
            // Goes straight back into the repair state, so the second answer can be tried on the
            // same flow without another restart request.
            flow->ChangeState(FEPostRaceStateManager::POSTRACESTATE_REPAIR_FLOW);
            flow->HandleChildFlowDone(FEPostRaceStateManager::EXIT_RESTART);
            EXPECT_EQ(flow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_EXIT_RESTART) << c.what;
        }
        // The flow has to go before the end of the loop body, where the record it was given is
        // destroyed.
        mRoot->DeleteChildManagers(false);
        mRig.Pop(screen);
        mPushed.clear();
        EventSys::Flush(0);
    }
}

TEST_F(InRaceScreensTest, TheSpectatorViewCountsTwentySecondsAndEndsOnce) {
    constexpr const char *kOverlay = "SpectatorOverlay.fng";
    auto *flow = SpectatorViewStateManager::CreateInstance(mRoot.get());
    mRoot->Enter(flow);
    ASSERT_EQ(mRig.LastQueuedPush(), kOverlay);
    FEPackage *overlay = Push(kOverlay);
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(FESpectatorOverlay::sInstance, nullptr);
    EXPECT_NE(FESpectatorOverlay::sInstance->mpLeaderboard, nullptr);
    mRoot->OnScreenConstructed(FESpectatorOverlay::sInstance);
    // Packed time counts 4000 units a second, so the twenty seconds are 80000.
    EXPECT_EQ(flow->mTimer.GetPackedTime(), SpectatorViewStateManager::kViewTime);
    EXPECT_TRUE(Visible(kOverlay, FESpectatorOverlay::kTimerGroup));
    // Drops the events recorded while the view was opening, so the counts below cover just the pad
    // calls.
    EventTest::FlushRecorded(0);
    mRoot->OnPadUp();
    mRoot->OnPadBack();
    mRoot->OnPadButton(FEStateManager::PAD_LTRIGGER);
    mRoot->OnPadButton(FEStateManager::PAD_RTRIGGER);
    const std::vector<std::string> events = EventTest::FlushRecorded(0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "ESpectatorCycleLeft"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "ESpectatorCycleRight"), 1);
    EXPECT_FALSE(flow->mbExited) << "up, back and the triggers never end the view";
    const float saved = RealTimeElapsed;
    // Leaves half a second of the twenty. The next tick uses up exactly that, which shows that the
    // view ends on reaching zero and does not need to pass it.
    RealTimeElapsed = 19.5f;
    mRoot->OnScreenTick();
    EXPECT_FALSE(flow->mbExited);
    EXPECT_NE(TextOf(kOverlay, FESpectatorOverlay::kTimerText), "");
    RealTimeElapsed = 0.5f;
    mRoot->OnScreenTick();
    // Put back before the checks, since nothing after this point depends on the frame length.
    RealTimeElapsed = saved;
    EXPECT_TRUE(flow->mbExited);
    EXPECT_EQ(flow->GetCurState(), SpectatorViewStateManager::TIMER_OVER);
    // An accept would normally end the view as USER_CANCEL. The reason for the first exit has to
    // stand, so the state remains TIMER_OVER.
    mRoot->OnPadAccept();
    EXPECT_EQ(flow->GetCurState(), SpectatorViewStateManager::TIMER_OVER) << "a later accept changes nothing";
}

} // namespace
