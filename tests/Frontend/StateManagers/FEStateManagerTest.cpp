// The state-manager framework with the package facade's record of pushes
// and pops: screens counted on the active chain, exits with and without
// their screens, switches, child flows, restored options, deferred deletes.

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEPackage.hpp"
#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Support/FengRig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Calls recorded by a manager, in order.
class Recorder : public FEStateManager {
public:
    // The log is borrowed and must outlive the manager, because the destructor still writes to it.
    Recorder(FEStateManager *parent, std::vector<std::string> *log, const char *name)
        : FEStateManager(parent), mLog(log), mName(name) {}
    // The entry marks the moment of actual deletion, which lets the tests tell a manager that was
    // merely replaced from one that is gone.
    ~Recorder() override {
        if (mLog)
            mLog->push_back(mName + ":deleted");
    }
    void Start() override { mLog->push_back(mName + ":Start"); }
    // The handlers here only log and do not call the base class, so what a test sees afterwards is
    // the framework's own doing.
    void HandleChildFlowDone(int exitPoint) override {
        mLog->push_back(mName + ":ChildFlowDone " + std::to_string(exitPoint));
    }
    void HandleFlowDone() override { mLog->push_back(mName + ":FlowDone"); }
    void HandleExitComplete() override { mLog->push_back(mName + ":ExitComplete"); }
    void HandleButtonReleased(unsigned h) override {
        mLog->push_back(mName + ":Released " + std::to_string(h));
    }
    void HandlePadButton3() override { mLog->push_back(mName + ":Button3"); }
    void HandleOptionSelected(unsigned o, ePadButton) override {
        mLog->push_back(mName + ":Selected " + std::to_string(o));
    }

    using FEStateManager::ChangeState;
    using FEStateManager::Exit;
    using FEStateManager::Push;
    using FEStateManager::PushChildManager;
    using FEStateManager::SwitchForward;

    std::vector<std::string> *mLog;
    std::string mName;
};

// Plays the part of the engine by hand: it builds screens, lets them leave, and reports both to
// the root, which passes the reports down to the active manager.
class FEStateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mRig = std::make_unique<FengRig::Bridge>();
        mRig->Blank({"A.fng", "B.fng", "C.fng", "Next.fng"});
        mRoot = std::make_unique<Recorder>(nullptr, &mLog, "root");
    }
    void TearDown() override {
        // Done here and not left to the members' destructors: mLog is declared last and so
        // destroyed first, while managers write to it as they die. The flush then runs the deletes
        // still waiting, with the log and the rig both alive.
        mRoot.reset();
        EventSys::Flush(0);
        mRig.reset();
    }
    // A screen built and counted on the active chain.
    void Construct(const char *name) {
        // The push is queued, carried out by Service, and only then reported, because it is the
        // report that makes the active manager count the screen.
        mRig->mEng.QueuePackagePush(name, 0);
        mRig->Service();
        mRoot->OnScreenConstructed(nullptr);
    }
    // The screen in control is told to leave; its leave plays out at once.
    void FinishLeave(const std::string &screen, unsigned leave = FEStateManager::LEAVE_BACK) {
        // The leave message is expected once in each of the two queues and nowhere else, so a
        // second screen told to leave at the same time fails here.
        EXPECT_EQ(mRig->Messages(), (std::vector<FengRig::Queued>{{leave, screen, false}, {leave, screen, true}}));
        // Both queues are emptied, or the next call would find these messages beside its own.
        // OnExitComplete then says the leave has played, and Service carries out the pop that
        // follows.
        mRig->TakeMessages(false);
        mRig->TakeMessages(true);
        mRoot->OnExitComplete();
        mRig->Service();
    }
    std::unique_ptr<FengRig::Bridge> mRig;
    std::unique_ptr<Recorder> mRoot;
    std::vector<std::string> mLog;
};

TEST_F(FEStateManagerTest, ExitWithoutScreensReportsAtOnceAndWithScreensAfterLeavingThem) {
    for (bool popScreens : {false, true}) {
        mLog.clear();
        mRig->Clear();
        auto *child = new Recorder(mRoot.get(), &mLog, "child");
        // The child is active before the screens are built, so all three are counted on it and not
        // on the root.
        mRoot->PushChildManager(child, 1);
        for (const char *s : {"A.fng", "B.fng", "C.fng"})
            Construct(s);
        EXPECT_EQ(child->GetNumScreensPushed(), 3);
        child->Exit(7, popScreens);
        if (!popScreens) {
            // Nothing popped: the screens are the parent's now.
            mRig->Service();
            // All three screens are still there although the child has finished, and none was told
            // to leave.
            EXPECT_EQ(mRig->Controlling().size(), 3u);
            EXPECT_TRUE(mRig->Messages().empty());
            EXPECT_EQ(child->GetSubState(), FEStateManager::FESUBSTATE_INVALID);
        } else {
            // One screen at a time, the top one first.
            for (int i = 0; i < 3; ++i) {
                EXPECT_NE(child->GetSubState(), FEStateManager::FESUBSTATE_INVALID) << i;
                // Counts down from the top: i = 0 is C with 2 screens left, i = 1 is B with 1, i =
                // 2 is A with 0.
                FinishLeave(std::string(1, static_cast<char>('C' - i)) + ".fng");
                EXPECT_EQ(mRig->Controlling().size(), static_cast<size_t>(2 - i));
                // The screen's destructor, then the package data's report.
                FEPackage pkg;
                pkg.OldControllers = 1;
                ScreenConstructorData data;
                data.pPackage = &pkg;
                MenuScreen screen(&data);
                // Both reports follow each leave, destructing before destructed. They have to be
                // in before the next round, which looks for the leave of the screen below.
                mRoot->OnScreenDestructing(&screen);
                mRoot->OnScreenDestructed();
            }
        }
        // Other entries such as Start are filtered out, so the size check proves the parent was
        // told exactly once.
        std::vector<std::string> done;
        for (const std::string &l : mLog)
            if (l.find("ChildFlowDone") != std::string::npos)
                done.push_back(l);
        ASSERT_EQ(done.size(), 1u) << popScreens;
        EXPECT_EQ(done[0], "root:ChildFlowDone 7");
        // Deletion waits for the flush, so the child's last entry is looked for only after it.
        EventSys::Flush(0);
        EXPECT_NE(std::find(mLog.begin(), mLog.end(), "child:deleted"), mLog.end());
        EXPECT_EQ(mRoot->GetChildManager(), nullptr);
    }
}

TEST_F(FEStateManagerTest, SwitchForwardLeavesTheGivenNumberOfScreensBeforePushing) {
    // Asking for 0 or 1 gives the same result, since the screen in control leaves either way: 3 -
    // 1 + 1 = 3. With 2, B goes as well: 3 - 2 + 1 = 2.
    for (int numToPop : {0, 1, 2}) {
        mRig->Clear();
        for (const char *s : {"A.fng", "B.fng", "C.fng"})
            Construct(s);
        mRoot->SwitchForward("Next.fng", 4, numToPop);
        // The screen in control leaves first.
        FinishLeave("C.fng", FEStateManager::LEAVE_FORWARD);
        mRoot->OnScreenDestructed();
        if (numToPop == 2) {
            // Only the top screen leaves with the forward message; the ones under it use the
            // default, LEAVE_BACK.
            FinishLeave("B.fng");
            EXPECT_EQ(mRig->Controlling().size(), 1u);
            mRoot->OnScreenDestructed();
        }
        // The push of the new screen waits for the last leaving screen to be reported gone and
        // takes effect with this service.
        mRig->Service();
        ASSERT_FALSE(mRig->Controlling().empty());
        EXPECT_EQ(mRig->Controlling().back(), "Next.fng") << numToPop;
        EXPECT_EQ(mRig->InControl(), "Next.fng") << numToPop;
        EXPECT_EQ(mRig->Controlling().size(), numToPop == 2 ? 2u : 3u) << numToPop;
        EXPECT_EQ(mRoot->GetCurState(), 4);
        EXPECT_STREQ(mRoot->GetNameOfLastScreenPushed(), "Next.fng");
    }
}

TEST_F(FEStateManagerTest, AParentInStateMinusOneReturnsToItsPreviousState) {
    mRoot->ChangeState(6);
    auto *child = new Recorder(mRoot.get(), &mLog, "child");
    // The second argument is the state the parent takes while the child runs. With -1 the parent
    // has no state of its own to stay in, so the child's exit takes it back to 6, and -1 becomes
    // the previous state.
    mRoot->PushChildManager(child, -1);
    EXPECT_EQ(mRoot->GetCurState(), -1);
    child->Exit(2, false);
    EXPECT_EQ(mRoot->GetCurState(), 6);
    EXPECT_EQ(mRoot->GetPrevState(), -1);
}

TEST_F(FEStateManagerTest, InitialOptionsRestoreTheNewestRecordOfTheStateAndDropTheNewerOnes) {
    struct Case {
        int state;
        int expectedOption;
        int recordsLeft;
    };
    // The newest record is 30 (state 3), then 50 (state 5), then 31 (state 3). State 3 takes 30
    // and leaves 2; state 5 drops 30, takes 50 and leaves 1; state 9 matches nothing, so the
    // option is -1 and all 3 stay.
    for (const Case c : {Case{3, 30, 2}, Case{5, 50, 1}, Case{9, -1, 3}}) {
        // A new manager for each case, because restoring an option uses up records.
        Recorder m(nullptr, &mLog, "m");
        // Records for states 3, 5, 3, newest first: selected in 3 (option 31), 5 (50), 3 (30).
        m.ChangeState(3);
        // The option is filed under the state current at that moment, so each ChangeState has to
        // come before its selection.
        m.OnOptionSelected(31, FEStateManager::PAD_ACCEPT);
        m.ChangeState(5);
        m.OnOptionSelected(50, FEStateManager::PAD_ACCEPT);
        m.ChangeState(3);
        m.OnOptionSelected(30, FEStateManager::PAD_ACCEPT);
        ASSERT_EQ(m.GetNumStateOptions(), 3);
        m.ChangeState(c.state);
        ScreenConstructorData data;
        MenuScreen screen(&data);
        m.SetInitialOption(&screen);
        EXPECT_EQ(screen.mInitialOption, c.expectedOption) << c.state;
        EXPECT_EQ(m.GetNumStateOptions(), c.recordsLeft) << c.state;
    }
}

TEST_F(FEStateManagerTest, ButtonHashesTranslateAndReleasesReachTheDeepestManager) {
    // Pressed and released hashes of a button lead to the same number, and a hash that is not
    // known gives PAD_BUTTON_UNDEFINED.
    EXPECT_EQ(FEStateManager::TranslateFEButtonHash(PAD_BUTTON3), 3);
    EXPECT_EQ(FEStateManager::TranslateFEButtonHash(PAD_BUTTON9_RELEASED), 9);
    EXPECT_EQ(FEStateManager::TranslateFEButtonHash(PAD_ACCEPT_RELEASED), FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(FEStateManager::TranslateFEButtonHash(BUTTON_RELEASED), FEStateManager::PAD_BUTTON_PRESSED);
    EXPECT_EQ(FEStateManager::TranslateFEButtonHash(PAD_RTRIGGER_RELEASED), FEStateManager::PAD_RTRIGGER);
    EXPECT_EQ(FEStateManager::TranslateFEButtonHash(0x12345678u), FEStateManager::PAD_BUTTON_UNDEFINED);

    auto *child = new Recorder(mRoot.get(), &mLog, "child");
    mRoot->PushChildManager(child, 1);
    // Drops what pushing the child logged, so the entries counted below come from input alone.
    mLog.clear();
    mRoot->OnPadButton(FEStateManager::PAD_ACCEPT);
    // Recorder has no handler for a pressed accept, so nothing is logged; its release does reach a
    // handler.
    EXPECT_TRUE(mLog.empty());
    mRoot->OnPadButton(static_cast<FEStateManager::ePadButton>(3));
    mRoot->OnPadButtonRelease(FEStateManager::PAD_ACCEPT);
    ASSERT_EQ(mLog.size(), 2u);
    EXPECT_EQ(mLog[0], "child:Button3");
    // The handler receives the translated button number, 12 for PAD_ACCEPT, and not the message
    // hash.
    EXPECT_EQ(mLog[1], "child:Released 12");
}

TEST_F(FEStateManagerTest, AManagerReplacedInItsOwnHandlerGoesAtTheNextFlush) {
    // The first child replaces itself from inside its handler.
    class SelfReplacing : public Recorder {
    public:
        using Recorder::Recorder;
        // Runs on the very object that is being replaced. If the push deleted the old child at
        // once, the line after it would read freed members.
        void HandleOptionSelected(unsigned, ePadButton) override {
            auto *parent = static_cast<Recorder *>(GetParentManager());
            parent->PushChildManager(new Recorder(parent, mLog, "second"), 2);
            // Still alive here: its members are read after the replacement.
            mLog->push_back(mName + ":after");
        }
    };
    mRoot->PushChildManager(new SelfReplacing(mRoot.get(), &mLog, "first"), 1);
    mRoot->OnOptionSelected(5, FEStateManager::PAD_ACCEPT);
    EXPECT_NE(std::find(mLog.begin(), mLog.end(), "first:after"), mLog.end());
    // Checked before the flush: the replaced manager must still exist once its handler has
    // returned.
    EXPECT_EQ(std::find(mLog.begin(), mLog.end(), "first:deleted"), mLog.end());
    EventSys::Flush(0);
    EXPECT_NE(std::find(mLog.begin(), mLog.end(), "first:deleted"), mLog.end());
    // The flush removes only the replaced manager; the new one stays as the root's child.
    ASSERT_NE(mRoot->GetChildManager(), nullptr);
    EXPECT_EQ(static_cast<Recorder *>(mRoot->GetChildManager())->mName, "second");
}

} // namespace
