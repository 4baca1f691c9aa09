// The main-menu flow: the career and profile branches by what the card
// holds, a career loaded from the card continuing at once, the king-intro
// entries, the race-day row and the quit question.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "Support/DALSupport.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapStateManager.hpp"
#include "Frontend/StateManagers/FEMainStateManager.hpp"
#include "Misc/Startup.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Main = FEMainStateManager;
using MC = Qiv::Memcard::MCStateManager;
using Qiv::Memcard::JyxMemcardInterface;

// The flow with its state reachable, to stand where a child flow answers.
class Open : public Main {
public:
    using Main::Main;
    // Puts the flow into a state directly, without running the child flow that would normally be
    // active there.
    void Enter(int s) { ChangeState(s); }
};

// Stands above the flow as its parent and keeps the exit points reported to it, in order.
class Root : public Controls::RecordingRoot {
public:
    void Begin(FEStateManager *flow) { PushChildManager(flow, 99); }
    void HandleChildFlowDone(int e) override { Done.push_back(e); }
    std::vector<int> Done;
};

// The part of a menu row the tests compare. Id and label must both match, so a right option under
// a wrong label still fails.
struct Row {
    int Id;
    unsigned Label;
    bool operator==(const Row &o) const { return Id == o.Id && Label == o.Label; }
};
// Found by gtest when it prints a failed comparison. The label is shown in hex to match the
// constants in the tests.
std::ostream &operator<<(std::ostream &os, const Row &r) {
    return os << r.Id << "/" << std::hex << r.Label;
}

// Copies the rows in list order, so comparing two vectors also checks the order of the menu.
std::vector<Row> Rows(const FETreeDataList &list) {
    std::vector<Row> rows;
    // Walked as plain nodes: the list's end is no row.
    for (const bNode *b = list.bList::GetHead(); b != list.EndOfList(); b = b->GetNext()) {
        const auto *n = static_cast<const FETreeDataNode *>(b);
        rows.push_back({n->mId, n->mLabelHash});
    }
    return rows;
}

// The card switch, the loaded flags and SkipCareerIntro are global, so SetUp notes them and
// TearDown puts them back. The flow itself belongs to the root's chain.
class MainFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before sInstance is read, which the assertion below expects to be set.
        DALTest::EnsureMemcard();
        EventTest::Start();
        jyx = JyxMemcardInterface::sInstance;
        ASSERT_NE(jyx, nullptr);
        mCardWas = Qiv::Memcard::MemcardManager::IsMemcardEnabled();
        mSkipWas = SkipCareerIntro;
        mProfileWas = jyx->GetCurrentlyActiveProfile()->mLoaded;
        mCareerWas = jyx->GetCurrentlyActiveCareer()->mLoaded;
        SkipCareerIntro = 0;
    }
    void TearDown() override {
        // The flow goes while the flags still have the test's values. The event flush comes last,
        // after the globals are restored.
        mRoot.DeleteChildManagers(false);
        Qiv::Memcard::MemcardManager::SetMemcardEnabled(mCardWas);
        SkipCareerIntro = mSkipWas;
        jyx->GetCurrentlyActiveProfile()->mLoaded = mProfileWas;
        jyx->GetCurrentlyActiveCareer()->mLoaded = mCareerWas;
        EventSys::Flush(0);
    }
    // Sets the three facts the menu branches depend on. No card is read; the loaded flags are
    // simply overwritten.
    void Card(bool enabled, bool profile, bool career) {
        Qiv::Memcard::MemcardManager::SetMemcardEnabled(enabled);
        jyx->GetCurrentlyActiveProfile()->mLoaded = profile;
        jyx->GetCurrentlyActiveCareer()->mLoaded = career;
    }
    // Starts the flow at the given entry. The pointer is for looking only: the root's
    // DeleteChildManagers disposes of the flow, so callers must not use it after that.
    Open *Begin(int entry) {
        auto *flow = new Open(&mRoot, entry);
        mRoot.Begin(flow);
        return flow;
    }

    // Declared before the root, so it is destroyed after it and the flow's root never outlives the
    // rig.
    Controls::Rig mRig;
    Root mRoot;
    JyxMemcardInterface *jyx = nullptr;
    bool mCardWas = true, mProfileWas = false, mCareerWas = false;
    int mSkipWas = 0;
};

TEST_F(MainFlowTest, TheCareerAndProfileBranchesFollowWhatTheCardHolds) {
    // Labels as hashes. kLoad serves the load row in both the career and the profile branch; only
    // the option id tells the two apart.
    constexpr unsigned kContinue = 0x8098a54cu, kResume = 0x178a09e2u, kLoad = 0xb24a4ac3u,
                       kNewCareer = 0x424b7d9eu, kNewAlias = 0xd6db7dedu, kSaveAlias = 0xb24de892u;
    Main *flow = Begin(FEENTRY_MAIN_MENU);
    EXPECT_EQ(flow->GetCurState(), Main::STATE_MAIN);
    const Row load{FEOPTION_MEMCARD_LOAD_CAREER, kLoad}, fresh{FEOPTION_MEMCARD_NEW_CAREER, kNewCareer};
    struct Case {
        bool enabled, profile, career, skip;
        std::vector<Row> want;
    };
    // The label of a loaded career's first row depends on the database, so the expected row is
    // worked out from the same value: above 0 it is kContinue, otherwise kResume. If nothing is
    // read, 0 stays and gives kResume.
    int canResume = 0;
    gTheDALManager.GetInt(INT_CAREER_CAN_RESUME, canResume, -1, -1, -1);
    const Row loadedContinue{FEOPTION_MEMCARD_CONTINUE_CAREER, canResume > 0 ? kContinue : kResume};
    // With the card on, only a loaded career adds the row on top; a profile alone changes nothing.
    // With the card off, or with the intro skipped, that row appears with nothing loaded, and its
    // label is then kContinue whatever canResume says.
    const Case cases[] = {
        {true, false, false, false, {load, fresh}},
        {true, true, false, false, {load, fresh}},
        {true, true, true, false, {loadedContinue, load, fresh}},
        {false, false, false, false, {{FEOPTION_MEMCARD_CONTINUE_CAREER, kContinue}, load, fresh}},
        {true, false, false, true, {{FEOPTION_MEMCARD_CONTINUE_CAREER, kContinue}, load, fresh}},
    };
    for (const Case &c : cases) {
        Card(c.enabled, c.profile, c.career);
        SkipCareerIntro = c.skip;
        // A new list each time, so rows from one case cannot appear in the next.
        FETreeDataList list;
        flow->BuildCareerBranch(&list);
        EXPECT_EQ(Rows(list), c.want) << c.enabled << c.profile << c.career << c.skip;
    }
    // The last case above left this at 1.
    SkipCareerIntro = 0;
    for (const bool profile : {false, true}) {
        Card(true, profile, false);
        FETreeDataList list;
        flow->BuildAliasBranch(&list);
        std::vector<Row> want = {{FEOPTION_MEMCARD_LOAD_ALIAS, kLoad},
                                 {FEOPTION_MEMCARD_NEW_ALIAS, kNewAlias}};
        // Saving needs a loaded profile, so the third row is expected in the second round only.
        if (profile)
            want.push_back({FEOPTION_MEMCARD_SAVE_ALIAS, kSaveAlias});
        EXPECT_EQ(Rows(list), want) << profile;
    }
}

TEST_F(MainFlowTest, ACareerLoadedFromTheCardContinuesAtOnceIntoTheHubMap) {
    Card(false, true, true);
    SkipCareerIntro = 1;
    Main *flow = Begin(FEENTRY_MAIN_MENU);
    // Loading a career without a profile is refused with the dialog.
    Card(true, false, false);
    flow->HandleOptionSelected(FEOPTION_MEMCARD_LOAD_CAREER, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(flow->GetCurState(), Main::STATE_MUST_LOAD_ALIAS);
    // The answer alone is not the end of it: the dialog's screen must also be reported gone before
    // the menu state is checked.
    flow->HandleButtonPressed(FEDialogScreen::GetButtonHash(0));
    mRoot.OnScreenDestructed();
    EXPECT_EQ(flow->GetCurState(), Main::STATE_MAIN);
    // The card flow answered "continue": the career resumes at once (the
    // flow has no screen of its own counted, so the hub map is pushed).
    Card(false, true, true);
    // Valid because Begin creates an Open whatever type the caller stores it as.
    Open *probe = static_cast<Open *>(flow);
    // The answer is handled according to the current state, so the flow must stand in the
    // card-load state before the exit point is delivered.
    probe->Enter(Main::STATE_MEMCARD_CAREER_LOAD);
    probe->HandleChildFlowDone(MC::EXIT_CONTINUE_CAREER);
    EXPECT_TRUE(probe->mJustLoadedCareer);
    EXPECT_EQ(probe->GetCurState(), Main::STATE_CAREER);
    // The cast gives null for another type of flow, so the assertion checks both that a child
    // exists and that it is the hub map.
    auto *map = dynamic_cast<FEHubMapStateManager *>(probe->GetChildManager());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetEntryPoint(), FEHubMapStateManager::HUBMAP_ENTER_CAREER);
    // Backing out of the map brings the menu back.
    mRig.TakeQueuedCommands();
    probe->OnChildFlowDone(0);
    EXPECT_EQ(probe->GetCurState(), Main::STATE_MAIN);
    EXPECT_EQ(mRig.LastQueuedPush(), "FeMainMenu.fng");
}

TEST_F(MainFlowTest, AKingIntroEntrySetsItsHubAndOpensTheMapOnce) {
    SkipCareerIntro = 1;
    Main *flow = Begin(FEENTRY_HUBMAP_KING_INTRO_DRIFT);
    EXPECT_EQ(flow->GetEntryPoint(), FEENTRY_NONE) << "the entry is used once";
    EXPECT_EQ(flow->GetCurState(), Main::STATE_CAREER);
    auto *map = dynamic_cast<FEHubMapStateManager *>(flow->GetChildManager());
    ASSERT_NE(map, nullptr);
    // The map flow starts the king's flow and goes on as the career's map.
    EXPECT_EQ(map->GetCurState(), FEHubMapStateManager::HUBMAP_SPECIAL_KING_FLOW_INTRO);
    EXPECT_EQ(map->GetEntryPoint(), FEHubMapStateManager::HUBMAP_ENTER_CAREER);
    // Removes the first flow and its map before a second flow is started under the same root.
    mRoot.DeleteChildManagers(false);

    // The plain hub map entry is the contrast: it opens the same career map but keeps its entry
    // point, where the king entry was reset to none.
    Main *again = Begin(FEENTRY_HUBMAP);
    EXPECT_EQ(again->GetEntryPoint(), FEENTRY_HUBMAP);
    map = dynamic_cast<FEHubMapStateManager *>(again->GetChildManager());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetEntryPoint(), FEHubMapStateManager::HUBMAP_ENTER_CAREER);
}

TEST_F(MainFlowTest, TheQuitQuestionSetsTheExitFlagOnlyOnItsSecondButton) {
    Main *flow = Begin(FEENTRY_MAIN_MENU);
    // A process-wide flag, put back at the end. The checks after it are all EXPECTs, which do not
    // return, so the restoring line is reached even when one fails.
    const int was = ExitTheGameFlag;
    // Any button but the dialog's second (confirming) one declines.
    for (const int button : {0, 1}) {
        ExitTheGameFlag = 0;
        flow->HandleOptionSelected(FEOPTION_QUIT_GAME, FEStateManager::PAD_ACCEPT);
        EXPECT_EQ(flow->GetCurState(), Main::STATE_QUIT_GAME_CONFIRM);
        // Flipping bits with a nonzero mask gives a hash that is sure to differ from the second
        // button's, so round 0 tests an unrelated button.
        flow->HandleButtonPressed(button == 1 ? FEDialogScreen::GetButtonHash(1)
                                              : FEDialogScreen::GetButtonHash(1) ^ 0x5A5Au);
        mRoot.OnScreenDestructed();
        EXPECT_EQ(flow->GetCurState(), Main::STATE_MAIN);
        EXPECT_EQ(ExitTheGameFlag != 0, button == 1) << button;
    }
    ExitTheGameFlag = was;
}

} // namespace
