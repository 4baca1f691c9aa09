// The bridge over a real engine: pops of the controlling packages and the
// pad input that follows them, messages to every package, control masks of
// the players' ports, error screens pausing the game once, and the watcher
// of unplugged controllers raising its screen.

#include "tests/FEng/FEngTestSupport.hpp"
#include "tests/Support/FengRig.hpp"

#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/IUnplugErrorAllowable.hpp"
#include "Input/ActionQueue.hpp"
#include "tools/lib/FngWriter.hpp"

#include <memory>

namespace {

std::vector<uint8_t> Plain(const char *name) {
    fng::Package pkg;
    std::string error;
    EXPECT_TRUE(fng::ReadPackageDescription({std::string("package ") + name}, 1, pkg, error)) << error;
    std::vector<uint8_t> out;
    EXPECT_TRUE(fng::WritePackage(pkg, out, error)) << error;
    return out;
}

class cFEngBridgeTest : public FEngTest {
protected:
    void SetUp() override {
        FEngTest::SetUp();
        mEngine = new FEngine();
        mEngine->pInterface = &mHost;
        mEngine->SetNumJoyPads(2);
        for (const char *n : {"A.fng", "B.fng", "C.fng", "E.fng", "F.fng", cFEngJoyInput::kUnpluggedPackage})
            mHost.Packages[n] = Plain(n);
        mFeng = std::make_unique<cFEng>();
        mFeng->mpEngine = mEngine;
        mRoot = std::make_unique<FEManager>();
        mJoy = std::make_unique<cFEngJoyInput>();
        mPauses = DALPauseStates::mPauseRequest;
        mWaiting = DALPauseStates::mPauseOnEndOfRender;
    }
    void TearDown() override {
        mJoy.reset();
        mRoot.reset();
        mFeng.reset();
        delete mEngine;
        DALPauseStates::mPauseRequest = mPauses;
        DALPauseStates::mPauseOnEndOfRender = mWaiting;
        FEngTest::TearDown();
    }
    void Push(const char *name, int priority, unsigned controllers) {
        ASSERT_NE(mEngine->PushPackage(name, priority, controllers, false), nullptr) << name;
    }
    int QueuedPops() const {
        int n = 0;
        for (auto *c = static_cast<FEPackageCommand *>(mEngine->PackageCommands.head); c; c = c->GetNext())
            n += (c->iCommand & FEPackageCommand::Pop) ? 1 : 0;
        return n;
    }
    TestHost mHost;
    FEngine *mEngine = nullptr;
    std::unique_ptr<cFEng> mFeng;
    std::unique_ptr<FEManager> mRoot;
    std::unique_ptr<cFEngJoyInput> mJoy;
    int mPauses = 0;
    int mWaiting = 0;
};

TEST_F(cFEngBridgeTest, PopsCoverTheControllingPackagesAndTheLastTurnsPadInputOff) {
    Push("A.fng", 0, 1);
    Push("B.fng", 1, 1);
    Push("C.fng", 2, 1);
    Push("F.fng", 104, 0); // an overlay: never popped here
    // A stray action waits in a queue; leaving every package flushes it.
    ActionData a(FRONTENDACTION_UP, 1.0f, 0);
    ASSERT_TRUE(mJoy->GetQueue(0)->ReceiveAction(a, false));
    ASSERT_TRUE(mJoy->IsJoyEnabled(4));
    mFeng->QueuePackagePop(0);
    EXPECT_EQ(QueuedPops(), 3);
    EXPECT_FALSE(mJoy->IsJoyEnabled(4));
    EXPECT_TRUE(mJoy->GetQueue(0)->IsEmpty());
    mEngine->Update(0, 0);
    EXPECT_EQ(mEngine->GetNumPackagesBelowPriority(100), 0);
    EXPECT_NE(mEngine->FindActivePackage("F.fng"), nullptr);

    // A count above the number of controlling packages pops only those.
    Push("A.fng", 0, 1);
    Push("B.fng", 1, 1);
    mJoy->JoyEnable(4, true);
    mFeng->QueuePackagePop(5);
    EXPECT_EQ(QueuedPops(), 2);
    mEngine->Update(0, 0);
    // One of two leaves a controlling package, and input stays on.
    Push("A.fng", 0, 1);
    Push("B.fng", 1, 1);
    mJoy->JoyEnable(4, true);
    mFeng->QueuePackagePop(1);
    EXPECT_EQ(QueuedPops(), 1);
    EXPECT_TRUE(mJoy->IsJoyEnabled(4));
}

TEST_F(cFEngBridgeTest, AMessageWithoutAPackageGoesToEveryPackageFromItselfWithMaskZero) {
    Push("A.fng", 0, 1);
    Push("B.fng", 1, 1);
    Push("F.fng", 104, 0);
    mFeng->QueuePackageMessage(0x1234u, nullptr, nullptr);
    std::vector<FEPackage *> order;
    for (FEMessageNode *m = static_cast<FEMessageNode *>(mEngine->MsgQ.head); m; m = m->GetNext()) {
        EXPECT_EQ(m->MsgID, 0x1234u);
        EXPECT_EQ(m->ControlMask, 0u);
        EXPECT_TRUE(m->pMsgTarget.Is(FETarget_SenderAndTargets));
        order.push_back(m->pFromPackage);
    }
    EXPECT_EQ(order, (std::vector<FEPackage *>{mEngine->FindActivePackage("A.fng"),
                                               mEngine->FindActivePackage("B.fng"),
                                               mEngine->FindActivePackage("F.fng")}));
    // A name no package has queues nothing; a known one queues once, mask 255.
    const uint32_t before = mEngine->GetNumQueuedMessages();
    mFeng->QueuePackageMessage(0x99u, "Nowhere.fng", nullptr);
    EXPECT_EQ(mEngine->GetNumQueuedMessages(), before);
    mFeng->QueuePackageMessage(0x99u, "B.fng", nullptr);
    ASSERT_EQ(mEngine->GetNumQueuedMessages(), before + 1);
    auto *last = static_cast<FEMessageNode *>(mEngine->MsgQ.tail);
    EXPECT_EQ(last->ControlMask, 0xFFu);
    EXPECT_EQ(last->pFromPackage, mEngine->FindActivePackage("B.fng"));
    // A game message from a package reaches the host.
    mFeng->QueueGameMessage(0x77u, "A.fng", 0x1u);
    mEngine->ProcessMessageQueue();
    EXPECT_EQ(mHost.GameIds().back(), 0x77u);
}

TEST_F(cFEngBridgeTest, ControlMasksFollowThePlayersPorts) {
    struct Case {
        int port;
        unsigned mask;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 4}, Case{3, 8}, Case{4, 255}, Case{-1, 255}})
        EXPECT_EQ(cFEng::MapJoyportToControlMask(c.port), c.mask) << c.port;
    for (const Case c : {Case{0, 1}, Case{1, 6}, Case{2, 4}, Case{3, 8}, Case{4, 0}, Case{4, 0x10}})
        EXPECT_EQ(cFEng::MapControlMaskToJoyport(c.mask), c.port) << c.mask;

    mRoot->mCurrControllingPlayer = 4;
    mRoot->SetPlayersJoystickPort(0, 0);
    for (int p = 1; p < 4; ++p)
        mRoot->SetPlayersJoystickPort(p, -1);
    EXPECT_EQ(cFEng::MapCurrControllingPlayerJoyportToControlMask(), 255u);
    mRoot->SetPlayersJoystickPort(1, 1);
    mRoot->SetPlayersJoystickPort(2, 3);
    mRoot->SetPlayersJoystickPort(3, 0);
    EXPECT_EQ(cFEng::MapCurrControllingPlayerJoyportToControlMask(), 0xBu);
    mRoot->mCurrControllingPlayer = 2;
    EXPECT_EQ(cFEng::MapCurrControllingPlayerJoyportToControlMask(), 8u);
    // A push hands the new package the controlling player's port.
    mFeng->QueuePackagePush("A.fng", 0);
    mEngine->Update(0, 0);
    ASSERT_NE(mEngine->FindActivePackage("A.fng"), nullptr);
    EXPECT_EQ(mEngine->FindActivePackage("A.fng")->Controllers, 8u);
}

TEST_F(cFEngBridgeTest, TheFirstErrorScreenPausesTheGameAndTheLastPopResumesIt) {
    Push("A.fng", 0, 1);
    mFeng->PushErrorPackage("E.fng", 0, 0);
    EXPECT_TRUE(mFeng->IsErrorState());
    EXPECT_TRUE(mFeng->bWasPaused);
    // The pause takes hold once the frame on screen is drawn.
    EXPECT_EQ(DALPauseStates::PauseOnEndOfRender(), mPauses + 1);
    // The error screen takes the port's controller.
    EXPECT_EQ(mEngine->FindActivePackage("E.fng")->Controllers, 1u);
    // A second one pauses nothing more.
    mFeng->PushErrorPackage(cFEngJoyInput::kUnpluggedPackage, 1, 1);
    EXPECT_EQ(mFeng->GetNumErrorScreenPackages(), 2);
    EXPECT_EQ(DALPauseStates::mPauseRequest, mPauses + 1);
    // Popping one of two resumes nothing.
    mFeng->PopErrorPackage();
    mEngine->Update(0, 0);
    EXPECT_TRUE(mFeng->bWasPaused);
    EXPECT_EQ(DALPauseStates::mPauseRequest, mPauses + 1);
    ActionData a(FRONTENDACTION_UP, 1.0f, 0);
    ASSERT_TRUE(mJoy->GetQueue(0)->ReceiveAction(a, false));
    mFeng->PopErrorPackage();
    mEngine->Update(0, 0);
    EXPECT_FALSE(mFeng->bWasPaused);
    EXPECT_EQ(DALPauseStates::mPauseRequest, mPauses);
    EXPECT_EQ(mFeng->GetNumErrorScreenPackages(), 0);
    // The resume flushed the pad input.
    EXPECT_TRUE(mJoy->GetQueue(0)->IsEmpty());
    // A package the host does not have raises nothing.
    mFeng->PushErrorPackage("Missing.fng", 0, 0);
    EXPECT_FALSE(mFeng->bWasPaused);
}

class Forbidding : public IUnplugErrorAllowable {
public:
    bool IsUnplugMessageAllowed() override { return Allowed; }
    bool Allowed = false;
};

TEST_F(cFEngBridgeTest, APulledControllerRaisesTheUnpluggedScreenOnceAndOnlyWhenAllowed) {
    Push("A.fng", 0, 1);
    mRoot->SetPlayersJoystickPort(0, 0);
    ActionQueue *q = mJoy->GetQueue(0);
    q->IO_SetConnected(true);
    mJoy->CheckUnplugged();
    EXPECT_TRUE(mJoy->IsRequiredJoy(0));
    EXPECT_FALSE(mJoy->bWantControllerError[0]);
    EXPECT_FALSE(mFeng->IsErrorState());

    q->IO_SetConnected(false);
    {
        // Something on screen forbids the error: the wish waits.
        Forbidding no;
        mJoy->CheckUnplugged();
        EXPECT_TRUE(mJoy->bWantControllerError[0]);
        EXPECT_FALSE(mFeng->IsErrorState());
        no.Allowed = true;
        EXPECT_TRUE(mJoy->IsAllowingControllerError());
    }
    mJoy->CheckUnplugged();
    EXPECT_TRUE(mFeng->IsErrorState());
    EXPECT_EQ(mRoot->mCurrErroringPlayer, 0);
    FEPackage *screen = mEngine->FindActivePackage(cFEngJoyInput::kUnpluggedPackage);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->bErrorScreen);
    // Up already: not pushed again; while a player errors the port keeps
    // its mark from its owner and the wish clears.
    mJoy->CheckUnplugged();
    EXPECT_EQ(mFeng->GetNumErrorScreenPackages(), 1);
    EXPECT_TRUE(mJoy->IsRequiredJoy(0));
    EXPECT_FALSE(mJoy->bWantControllerError[0]);

    // Port -1 never wishes; releasing a player's port drops its mark.
    mJoy->WantControllerError(-1);
    for (bool w : mJoy->bWantControllerError)
        EXPECT_FALSE(w);
    mRoot->SetPlayersJoystickPort(0, -1);
    EXPECT_FALSE(mJoy->IsRequiredJoy(0));
}

// What is pushed and what has control come from the engine alone: a push
// still queued is neither, names match without case for the one and with
// case for the other, and while a screen is built only the package
// manager's packages count.
TEST(cFEngQueries, PushedAndInControlAnswerFromTheEngine) {
    FengRig::Bridge rig;
    rig.Blank({"Menu.fng", "Over.fng"});
    cFEng &feng = rig.mEng;
    feng.QueuePackagePush("Menu.fng", 0);
    EXPECT_FALSE(feng.IsPackagePushed("Menu.fng")) << "queued only";
    EXPECT_FALSE(feng.IsPackageInControl("Menu.fng")) << "queued only";
    rig.Service();
    feng.PushNoControlPackage("Over.fng", 105, 0);
    // A package on the engine's list that the package manager never gave out.
    auto *raw = new FEPackage();
    raw->SetName("Raw.fng");
    raw->Controllers = 0;
    rig.mEngine.PackList.AddPackage(raw);

    struct Case {
        const char *name;
        int inConstructor;
        bool pushed, control;
    } cases[] = {
        {"Menu.fng", 0, true, true},  {"MENU.FNG", 0, true, false}, {"Over.fng", 0, true, false},
        {"Raw.fng", 0, true, false},  {"Raw.fng", 1, false, false}, {"Menu.fng", 1, true, true},
        {"None.fng", 0, false, false}, {nullptr, 0, false, false},
    };
    const int saved = FEPackageData::mInScreenConstructor;
    for (const Case &c : cases) {
        FEPackageData::mInScreenConstructor = c.inConstructor;
        const std::string what = std::string(c.name ? c.name : "(null)") + " " + std::to_string(c.inConstructor);
        EXPECT_EQ(feng.IsPackagePushed(c.name), c.pushed) << what;
        EXPECT_EQ(feng.IsPackageInControl(c.name), c.control) << what;
    }
    FEPackageData::mInScreenConstructor = saved;
    rig.mEngine.PackList.RemovePackage(raw);
    delete raw;

    // Popped: gone from both.
    feng.QueuePackagePop(1);
    rig.Service();
    EXPECT_FALSE(feng.IsPackagePushed("Menu.fng"));
    EXPECT_FALSE(feng.IsPackageInControl("Menu.fng"));
    EXPECT_TRUE(feng.IsPackagePushed("Over.fng"));
    {
        cFEng bare;
        EXPECT_FALSE(bare.IsPackagePushed("Over.fng")) << "no engine";
        EXPECT_FALSE(bare.IsPackageInControl("Over.fng")) << "no engine";
    }
}

} // namespace
