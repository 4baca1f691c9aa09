// The cinematic camera action and the two development actions: when they
// run, the car a shot follows and how it moves to another, the frozen
// anchor, the debug button, the alternating debug cameras and the
// watch-car camera's choice of car.
#include "Camera/Movers/Driving/DCBehaviors.hpp"
#include "Camera/Actions/CDActionIce.hpp"

#include "Camera/Actions/CDActionDebug.hpp"
#include "Camera/Camera.hpp"
#include "Camera/Movers/DebugCameraMovers.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Database/FEOptions.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Generated/Messages/MICECarAttach.hpp"
#include "Input/ActionID.hpp"
#include "Input/ActionQueue.hpp"
#include "Misc/GameFlow.hpp"
#include "Support/GameFakes.hpp"
#include "World/WorldConn.hpp"
#include "World/WorldConnFrame.hpp"

#include "../../ICE/ICESupport.hpp"
#include "../CameraTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Fakes;

// An action that only has a name, as the one a development camera replaces.
struct Named : CameraAI::Action {
    void Update(float) override {}
    void Reset() override {}
    // The tests expect this key back from GetNext when a development action or a cinematic ends,
    // which shows that they return to the action they replaced.
    Attrib::StringKey GetName() const override { return CameraAI::ActionKey("CDActionDrive"); }
    Attrib::StringKey GetNext() const override { return CameraAI::ActionKey(""); }
    CameraMover *GetMover() override { return &mMover; }
    void SetSpecial(float) override {}
    // Made for EVIEW_NONE, apart from the EVIEW_PLAYER1 view that the actions under test use.
    CameraMover mMover{EVIEW_NONE, CM_DRIVE_CUBIC};
};

// Each test starts in a race with the player driving mCar, one loaded shot and the tweak and
// watch-car switches at zero. Much of this is global state that outlives the fixture, so TearDown
// has to put it back or the next test would inherit it.
class CameraActions : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // PlaceBody looks bodies up through WorldConn::_Server, so the services must be up first.
        // TearDown pairs this with RestoreServices.
        WorldConn::InitServices();
        // Must be read before the next line overwrites it, as TearDown restores the flow state
        // from this copy.
        mSavedState = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        mMe.mPlayer.SetRenderPort(EVIEW_PLAYER1);
        mMe.mPlayer.mPlayerSettings = &mSettings;
        Drive(mMe, mCar);
        icetake::Take t = icetest::MainTake(4.0f);
        mCameras.Load({icetest::Set(icetest::kGenericSet, "SHOT", {t})});
        Tweak_EnableICEAuthoring = Tweak_ForceICEReplay = 0;
        CameraDebugWatchCar = mToggleCar = mToggleCarList = 0;
    }
    void TearDown() override {
        // The action goes first, while the loaded cameras, the director and the world services it
        // was built on are still there. Unloading the cameras earlier would pull the take from
        // under a running cinematic.
        mAction.reset();
        // The watch-car's driving mover made the behaviours' shared tuning
        // without a vault.
        DCBehaviorReleaseAttributes();
        mCameras.Unload();
        // The request is kept by TheICEManager and not by the fixture, so it is replaced here to
        // keep it from reaching the next test.
        TheICEManager.SetGenericCameraToPlay("", -1, 0);
        TheGameFlowManager.CurrentGameFlowState = mSavedState;
        Tweak_EnableICEAuthoring = Tweak_ForceICEReplay = 0;
        CameraDebugWatchCar = mToggleCar = mToggleCarList = 0;
        WorldConn::RestoreServices();
        EventSys::ClearQueues(-1);
    }
    // Only tells the manager which shot is wanted. An action for it exists once the test calls
    // CDActionIce::Construct.
    void Request() { TheICEManager.SetGenericCameraToPlay("SHOT", 0, eICE_GENERIC); }
    // The car's world body and its rigid body at p (its centre of gravity
    // is its origin).
    void PlaceBody(Car &car, const bVector3 &p) {
        // p is in render axes. The rigid body wants simulation axes and is converted, while the
        // world body below takes p as it is, so the two describe the same place.
        car.mBody.mPosition = WorldConn::ToSimulation(p);
        WorldConn::Server::Body *b = WorldConn::_Server->Find(car.mSimable.mWorldID);
        // Call this only after an action refers to the car, or Find returns null. A failed ASSERT
        // in a helper leaves just the helper, and the test itself carries on.
        ASSERT_NE(b, nullptr);
        // No rotation, with p in the last row as the translation.
        b->matrix = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                             bVector4(p.x, p.y, p.z, 1)};
    }
    static void Press(ActionQueue *q, int id) {
        ASSERT_NE(q, nullptr);
        // The press carries the queue's own port and goes straight into the queue. Nothing happens
        // until the action's next Update reads it.
        ActionData a(id, 1.0f, q->GetPort());
        q->ReceiveAction(a, false);
    }

    GameFlowState mSavedState{};
    Log mLog;
    ViewSlot mView1{EVIEW_PLAYER1};
    PlayerSettings mSettings;
    PlayerEntity mMe{mLog, true, 0};
    // The world IDs 77 and 78 are how the tests tell which car an anchor follows.
    Car mCar{mLog, 77}, mOther{mLog, 78};
    CameraAI::Director mDirector{EVIEW_PLAYER1};
    icetest::LoadedCameras mCameras;
    // Declared last, so even without TearDown it would be destroyed before the director and
    // cameras it depends on.
    std::unique_ptr<CameraAI::Action> mAction;
};

TEST_F(CameraActions, ACinematicNeedsACarOutsideTheFrontEndAndATakeUnlessForced) {
    Request();
    EXPECT_EQ(CDActionIce::Construct(&mDirector), nullptr) << "no car in a race";
    mDirector.mCarHandle = mCar.Handle();
    // The car is present now, but only SHOT is loaded, so this name finds no take and the refusal
    // can't be blamed on the car.
    TheICEManager.SetGenericCameraToPlay("NONE", 0, eICE_GENERIC);
    EXPECT_EQ(CDActionIce::Construct(&mDirector), nullptr) << "no take";
    Tweak_ForceICEReplay = 1;
    mAction.reset(CDActionIce::Construct(&mDirector));
    EXPECT_NE(mAction, nullptr) << "forced";
    mAction.reset();
    Tweak_ForceICEReplay = 0;
    // In the front end a shot plays without a car, anchored at the origin.
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    // The handle is emptied so that a car can't be the reason the shot is accepted.
    mDirector.mCarHandle = HSIMABLE{};
    Request();
    auto *ice = static_cast<CDActionIce *>(CDActionIce::Construct(&mDirector));
    // Ownership passes to mAction before the ASSERT, so leaving the test early still frees the
    // action. The raw pointer is kept only to reach the derived class.
    mAction.reset(ice);
    ASSERT_NE(ice, nullptr);
    EXPECT_EQ(ice->GetMover()->GetType(), CM_ICE);
    // Together these two checks sample an identity pose: no offset in x, and a first row pointing
    // along x.
    EXPECT_EQ(ice->GetAnchor()->mGeomPos.x, 0.0f);
    EXPECT_EQ(ice->GetAnchor()->mGeomRot.v0.x, 1.0f);
    EXPECT_NE(TheICEManager.GetCameraTake(), nullptr);
    mAction.reset();
    EXPECT_EQ(TheICEManager.GetCameraTake(), nullptr) << "the take goes with the action";
    EXPECT_FALSE(TheICEManager.IsGenericCameraPlaying());
}

TEST_F(CameraActions, ARunningShotMovesToAnotherCarAndAFrozenAnchorKeepsItsFraming) {
    mDirector.mCarHandle = mCar.Handle();
    Request();
    auto *ice = static_cast<CDActionIce *>(CDActionIce::Construct(&mDirector));
    mAction.reset(ice);
    ASSERT_NE(ice, nullptr);
    // Bodies are served once something refers to them.
    PlaceBody(mCar, bVector3(10, 0, 0));
    // The anchor takes the car's pose during Update, so the body has to be placed before it.
    ice->Update(1.0f / 60.0f);
    EXPECT_EQ(ice->GetAnchor()->mWorldID, 77u);
    EXPECT_FLOAT_EQ(ice->GetAnchor()->mGeomPos.x, 10.0f);
    // Pins the message kind at compile time: a different value stops the build.
    static_assert(MICECarAttach::_GetKind().Value == 0xEE94AA42u);
    // The message changes the followed car at once, before any Update. The anchor catches up in
    // the next one, and mOther's body can be placed only after this, once the action refers to it.
    MICECarAttach(mOther.Handle()).Send(EventSys::Hash32("CameraMessagePort"));
    EXPECT_EQ(ice->GetICECar(), mOther.Handle());
    PlaceBody(mOther, bVector3(-40, 5, 0));
    ice->Update(1.0f / 60.0f);
    EXPECT_EQ(ice->GetAnchor()->mWorldID, 78u);
    EXPECT_FLOAT_EQ(ice->GetAnchor()->mGeomPos.x, -40.0f);
    // Frozen: the car drives on, the anchor stays.
    ice->SetSpecial(0.5f);
    EXPECT_TRUE(ice->IsAnchorFrozen());
    PlaceBody(mOther, bVector3(-20, 5, 0));
    ice->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(ice->GetAnchor()->mGeomPos.x, -40.0f);
    // Zero thaws the anchor. It doesn't replay the missed movement: the next Update goes directly
    // from -40 to the car's present x of -20.
    ice->SetSpecial(0.0f);
    ice->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(ice->GetAnchor()->mGeomPos.x, -20.0f);
}

// With authoring on, the debug button ends a cinematic (and authoring);
// with it off the button ends a debug camera and a cinematic ignores it.
TEST_F(CameraActions, TheDebugButtonEndsAuthoringThenTheDebugCamera) {
    mDirector.mCarHandle = mCar.Handle();
    Named drive;
    // Set before Construct, so the new actions have an action to return to. drive is a local and
    // mDirector outlives it, so the pointer is cleared again at the end of the test.
    mDirector.mAction = &drive;
    Request();
    auto *ice = static_cast<CDActionIce *>(CDActionIce::Construct(&mDirector));
    mAction.reset(ice);
    ASSERT_NE(ice, nullptr);
    Press(ice->GetActionQueue(), CAMERAACTION_DEBUG);
    ice->Update(1.0f / 60.0f);
    EXPECT_EQ(ice->GetNext().mHash32, 0u) << "ignored without authoring";
    Tweak_EnableICEAuthoring = 1;
    Press(ice->GetActionQueue(), CAMERAACTION_DEBUG);
    ice->Update(1.0f / 60.0f);
    EXPECT_EQ(ice->GetNext().mHash32, CameraAI::ActionKey("CDActionDrive").mHash32);
    // The action itself switched authoring off as it ended.
    EXPECT_EQ(Tweak_EnableICEAuthoring, 0);
    mAction.reset();

    auto *debug = static_cast<CDActionDebug *>(CDActionDebug::Construct(&mDirector));
    mAction.reset(debug);
    ASSERT_NE(debug, nullptr);
    // Authoring has to be switched on again, because the cinematic above cleared it. The same
    // button then has the opposite effect: it ends the debug camera only while authoring is off.
    Tweak_EnableICEAuthoring = 1;
    Press(debug->GetActionQueue(), CAMERAACTION_DEBUG);
    debug->Update(1.0f / 60.0f);
    EXPECT_EQ(debug->GetNext().mHash32, 0u) << "authoring keeps the debug camera";
    Tweak_EnableICEAuthoring = 0;
    Press(debug->GetActionQueue(), CAMERAACTION_DEBUG);
    debug->Update(1.0f / 60.0f);
    EXPECT_EQ(debug->GetNext().mHash32, CameraAI::ActionKey("CDActionDrive").mHash32);
    mAction.reset();
    mDirector.mAction = nullptr;
}

TEST_F(CameraActions, DebugCamerasAlternateWorldAndCar) {
    // The flag is static and shared by all instances, so the order of cameras depends on its value
    // at the start. False makes the world camera come first.
    CDActionDebug::bSwapCarToWorld = false;
    // Three passes give world, car, world. The third shows that the choice swings back instead of
    // staying on the car.
    for (int i = 0; i < 3; ++i) {
        mAction.reset(CDActionDebug::Construct(&mDirector));
        ASSERT_NE(mAction, nullptr);
        const bool world = dynamic_cast<DebugWorldCameraMover *>(mAction->GetMover()) != nullptr;
        const bool car = dynamic_cast<DebugCarCameraMover *>(mAction->GetMover()) != nullptr;
        EXPECT_EQ(world, i % 2 == 0) << i;
        EXPECT_EQ(car, i % 2 == 1) << i;
        mAction.reset();
    }
    // An odd number of constructions leaves the flag flipped, so it is put back for whatever test
    // runs next.
    CDActionDebug::bSwapCarToWorld = false;
}

TEST_F(CameraActions, TheWatchCarCameraFollowsListAndIndexAndKeepsItsTargetOtherwise) {
    Named drive;
    EXPECT_EQ(CDActionDebugWatchCar::Construct(&mDirector), nullptr) << "needs a current action";
    mDirector.mAction = &drive;
    // The list now holds two cars, mCar first. Index 1 therefore picks mOther, and index 2 lies
    // past the end and wraps to index 0, mCar.
    mOther.mVehicle.AddToList(VEHICLE_PLAYERS);
    CameraDebugWatchCar = 1;
    mToggleCarList = VEHICLE_PLAYERS;
    mToggleCar = 1;
    auto *watch = static_cast<CDActionDebugWatchCar *>(CDActionDebugWatchCar::Construct(&mDirector));
    mAction.reset(watch);
    ASSERT_NE(watch, nullptr);
    // The action registers itself in the interface's list while it lives; the count is back to 0
    // once it is destroyed.
    EXPECT_EQ(IDebugWatchCar::Count(), size_t(1));
    // This first Update chooses mOther and makes its body available. Only then can PlaceBody find
    // it, and the second Update carries the pose to the mover's anchor.
    watch->Update(1.0f / 60.0f);
    PlaceBody(mOther, bVector3(2, 0, 0));
    watch->Update(1.0f / 60.0f);
    EXPECT_EQ(watch->GetWatched(), mOther.Handle());
    EXPECT_EQ(watch->GetSimable(), &mOther.mSimable);
    EXPECT_EQ(watch->GetDrivingMover()->GetAnchor()->mWorldID, 78u);
    mToggleCar = 2; // wraps round to the first
    watch->Update(1.0f / 60.0f);
    EXPECT_EQ(watch->GetWatched(), mCar.Handle());
    mToggleCarList = 12; // no such list: the target stays
    watch->Update(1.0f / 60.0f);
    EXPECT_EQ(watch->GetWatched(), mCar.Handle());
    EXPECT_EQ(watch->GetNext().mHash32, 0u);
    CameraDebugWatchCar = 0;
    // GetNext reads the switch when asked: the answer changes with no Update in between.
    EXPECT_EQ(watch->GetNext().mHash32, CameraAI::ActionKey("CDActionDrive").mHash32);
    mAction.reset();
    EXPECT_EQ(IDebugWatchCar::Count(), size_t(0));
    mDirector.mAction = nullptr;
}

} // namespace
