// Photo mode over the sample disc's "FePhotoMode.fng": the showcase entry
// pushes it, the view and the enabled pad queue follow the controlling
// player, queued actions orbit and focus the camera, accept takes no
// photo, the orbit goes on from the garage camera's pose, and leaving hands
// the garage's camera back still.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Camera/Movers/SelectCarCameraMover.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Ingame/FePhotoModeMenuScreen.hpp"
#include "Frontend/StateManagers/FEPhotoModeStateManager.hpp"
#include "Input/ActionID.hpp"
#include "Input/ActionQueue.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Controls;
using Flow = FEPhotoModeStateManager;

// Runs photo mode under a bare root manager that exposes the pushing of a child flow, with the
// test building the screen the flow queues. The controlling player is global state read from
// FEManager::mInstance, so it is set before the flow starts, and it settles the view and which
// port's action queue listens. Actions put in that queue are turned into camera speeds by
// OnScreenTick, not on arrival. Deleting the root's children is how these tests leave photo mode
// and set off its clean-up.
class Root : public FEManager {
public:
    void Enter(FEStateManager *flow) { PushChildManager(flow, 0); }
};

class PhotoModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        ASSERT_TRUE(mRig.AddSample(Flow::kPackageName));
        mRoot = std::make_unique<Root>();
        mSavedPlayer = FEManager::mInstance->mCurrControllingPlayer;
    }
    void TearDown() override {
        // The player belongs to the shared manager, not to this fixture, so it is put back for the
        // tests that follow.
        FEManager::mInstance->mCurrControllingPlayer = mSavedPlayer;
        if (mRoot)
            mRoot->DeleteChildManagers(false);
        // Tests that pop the screen themselves set mScreen to null, which keeps it from being
        // popped twice.
        if (mScreen)
            mRig.Pop(mScreen);
        mRoot.reset();
    }
    // Photo mode for the controlling player, its screen built.
    Flow *Begin(int player) {
        FEManager *fe = FEManager::mInstance;
        // Ports come first, then the player, then the flow, since the flow picks its view and
        // enabled queue from them.
        fe->SetPlayersJoystickPort(0, 0);
        fe->SetPlayersJoystickPort(1, 1);
        fe->mCurrControllingPlayer = player;
        auto *flow = new Flow(mRoot.get(), Flow::PHOTOMODE_SHOWCASE, 0x1234u);
        mRoot->Enter(flow);
        EXPECT_EQ(mRig.LastQueuedPush(), Flow::kPackageName);
        mScreen = mRig.Push(Flow::kPackageName);
        EXPECT_NE(mScreen, nullptr);
        EXPECT_NE(FePhotoModeMenuScreen::sInstance, nullptr);
        EXPECT_EQ(Flow::sInstance, flow);
        return flow;
    }
    Rig mRig;
    std::unique_ptr<Root> mRoot;
    FEPackage *mScreen = nullptr;
    int mSavedPlayer = 0;
};

TEST_F(PhotoModeTest, TheSecondPlayerGetsViewTwoAndOnlyItsPortsQueue) {
    struct Case {
        int player;
        int view;
        bool port0, port1;
    };
    // Views count from 1 and ports from 0: player 0 gets view 1 and port 0, player 1 gets view 2
    // and port 1.
    for (const Case &c : {Case{0, 1, true, false}, Case{1, 2, false, true}}) {
        Flow *flow = Begin(c.player);
        ASSERT_TRUE(flow->IsScreenConstructed()) << c.player;
        EXPECT_EQ(flow->GetViewID(), c.view) << c.player;
        ASSERT_NE(flow->GetCameraMover(), nullptr);
        ASSERT_NE(flow->GetActionQueue(0), nullptr);
        ASSERT_NE(flow->GetActionQueue(1), nullptr);
        // Both queues exist for either player; only the enabled state differs, so input from the
        // other port is not listened to.
        EXPECT_EQ(flow->GetActionQueue(0)->IsEnabled(), c.port0) << c.player;
        EXPECT_EQ(flow->GetActionQueue(1)->IsEnabled(), c.port1) << c.player;
        // The take-photo button stays hidden.
        FEObject *button =
            FE::Object::FindObject(Flow::kPackageName, FePhotoModeMenuScreen::kTakePhotoButton);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->Flags & 1u);
        // Deleting the flow must also clear its instance pointer, or the second case would start
        // beside a stale one.
        mRoot->DeleteChildManagers(false);
        EXPECT_EQ(Flow::sInstance, nullptr);
        mRig.Pop(mScreen);
        mScreen = nullptr;
    }
}

TEST_F(PhotoModeTest, QueuedActionsOrbitAndFocusTheCamera) {
    Flow *flow = Begin(0);
    SelectCarCameraMover *mover = flow->GetCameraMover();
    ASSERT_NE(mover, nullptr);
    struct Case {
        int action;
        float value;
        // A pointer to member lets one loop check three different speeds of the same mover.
        float SelectCarCameraMover::*speed;
        float expect;
    };
    // Opposite actions share one speed and differ in sign: up at 0.5 gives 0.5, down at 0.25 gives
    // -0.25. Left and the left trigger are likewise the positive sides.
    for (const Case &c : {Case{FRONTENDACTION_UP, 0.5f, &SelectCarCameraMover::OrbitVSpeed, 0.5f},
                          Case{FRONTENDACTION_DOWN, 0.25f, &SelectCarCameraMover::OrbitVSpeed, -0.25f},
                          Case{FRONTENDACTION_LEFT, 0.75f, &SelectCarCameraMover::OrbitHSpeed, 0.75f},
                          Case{FRONTENDACTION_RIGHT, 0.5f, &SelectCarCameraMover::OrbitHSpeed, -0.5f},
                          Case{FRONTENDACTION_LTRIGGER, 0.4f, &SelectCarCameraMover::FocusSpeed, 0.4f},
                          Case{FRONTENDACTION_RTRIGGER, 0.4f, &SelectCarCameraMover::FocusSpeed, -0.4f}}) {
        ActionData a(c.action, c.value, 0);
        ASSERT_TRUE(flow->GetActionQueue(0)->ReceiveAction(a, false)) << c.action;
        // The tick empties the queue and sets the speed; before it the action just waits.
        flow->OnScreenTick();
        EXPECT_FLOAT_EQ(mover->*c.speed, c.expect) << c.action;
        EXPECT_TRUE(flow->GetActionQueue(0)->IsEmpty()) << "every action is taken";
    }
}

TEST_F(PhotoModeTest, AcceptTakesNoPhotoAndStartTogglesTheControlsText) {
    Flow *flow = Begin(0);
    const size_t pushes = mRig.QueuedPushes().size();
    EXPECT_TRUE(flow->CanTakePhoto());
    mRoot->OnPadAccept();
    mRoot->OnPadAccept();
    // Accepts are counted, two presses giving 2, while the state, the substate and the queued
    // packages stay as they were.
    EXPECT_EQ(flow->mPhotoRequests, 2);
    EXPECT_EQ(mRig.QueuedPushes().size(), pushes) << "nothing is shown or saved";
    EXPECT_EQ(flow->GetCurState(), Flow::PHOTOMODE_SHOWCASE);
    EXPECT_EQ(flow->GetSubState(), FEStateManager::FESUBSTATE_NONE);
    EXPECT_FALSE(flow->IsShowingControls());
    mRoot->OnPadStart();
    EXPECT_TRUE(flow->IsShowingControls());
    mRoot->OnPadBack();
    EXPECT_EQ(flow->GetExitPoint(), Flow::PHOTOMODE_BACK);
}

TEST_F(PhotoModeTest, TheOrbitGoesOnFromTheGarageCamerasPose) {
    // Has to exist before Begin, so that the flow finds a garage camera to take over. Its null
    // parent means that it runs outside the root.
    FeGarageMain garage(nullptr);
    SelectCarCameraMover *garageMover = garage.GetCameraMover();
    ASSERT_NE(garageMover, nullptr);
    garageMover->CurrentCameraData.OrbitHAngle = 123.0f;
    garageMover->CurrentCameraData.Radius = 7.5f;
    garageMover->ControlMode = SelectCarCameraMover::kUserControl; // its shot has arrived
    // Both are switched on beforehand so that the checks after leaving can see them being cleared.
    garage.bUserRotate = true;
    garage.bUserZoom = true;
    Flow *flow = Begin(1);
    EXPECT_EQ(flow->GetCameraMover(), garageMover) << "no camera of its own";
    EXPECT_FLOAT_EQ(garageMover->CurrentCameraData.OrbitHAngle, 123.0f) << "the pose is kept";
    EXPECT_FLOAT_EQ(garageMover->CurrentCameraData.Radius, 7.5f);
    // Player 1 is in control, so the action goes through port 1, whose queue is the enabled one.
    ActionData a(FRONTENDACTION_LEFT, 0.5f, 1);
    ASSERT_TRUE(flow->GetActionQueue(1)->ReceiveAction(a, false));
    flow->OnScreenTick();
    EXPECT_FLOAT_EQ(garageMover->OrbitHSpeed, 0.5f);
    mRoot->DeleteChildManagers(false);
    EXPECT_FALSE(garage.bUserRotate);
    EXPECT_FALSE(garage.bUserZoom);
    EXPECT_FLOAT_EQ(garageMover->OrbitHSpeed, 0.0f) << "the garage's camera stops";
    EXPECT_EQ(garage.GetCameraMover(), garageMover) << "and stays the garage's";
    // Popped here and not left to TearDown, which runs after the local garage has been destroyed.
    mRig.Pop(mScreen);
    mScreen = nullptr;
}

} // namespace
