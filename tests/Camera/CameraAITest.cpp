// The camera director: directors come and go with the players of the two
// views, the action's successor beats a request, the track-side shots and
// their timers, a cinematic shot handing the camera back, a declining
// action.
#include "Camera/CameraAI.hpp"

#include "Camera/Camera.hpp"
#include "Animation/AnimMomentScene.hpp"
#include "Animation/NIS.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Generated/Messages/MICECameraFinished.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Misc/GameFlow.hpp"
#include "QivXSound/SndCamera.hpp"
#include "Render/View.hpp"
#include "Support/GameFakes.hpp"
#include "Support/MessageCatch.hpp"

#include "CameraTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Fakes;

// A camera action that records what the director does with it.
struct TestAction : CameraAI::Action {
    explicit TestAction(const char *name) : mName(name) {}
    void Update(float dt) override {
        ++mUpdates;
        mLastDt = dt;
    }
    void Reset() override { ++mResets; }
    Attrib::StringKey GetName() const override { return CameraAI::ActionKey(mName.c_str()); }
    // Looking up a name that has no entry inserts an empty string, so an action without a chosen
    // successor needs no setup.
    Attrib::StringKey GetNext() const override { return CameraAI::ActionKey(sNext[mName].c_str()); }
    CameraMover *GetMover() override { return nullptr; }
    void SetSpecial(float v) override { mSpecial = v; }

    std::string mName;
    int mUpdates = 0, mResets = 0;
    // Both start at -1 so that a call with 0 can be told from no call at all.
    float mLastDt = -1.0f, mSpecial = -1.0f;
    // Per action name: the successor it asks for; whether it declines.
    static inline std::map<std::string, std::string> sNext;
    // A missing name reads as false, so actions are made unless a test declines them by name.
    static inline std::map<std::string, bool> sDecline;
    // Counts the actions built, so a test can tell a kept action from a new one of the same name.
    static inline int sMade = 0;
};

// The name is a template argument, so each instance is a plain function that fits a prototype and
// still knows which action to build. Such an argument needs static storage, hence the constexpr
// arrays below.
template <const char *Name> CameraAI::Action *Make(CameraAI::Director *) {
    // Declining comes before the count, so sMade grows only when an action is really built.
    if (TestAction::sDecline[Name])
        return nullptr;
    ++TestAction::sMade;
    return new TestAction(Name);
}

// The first four are the names the director is expected to pick by itself; TestA to TestC come up
// only when a test asks for them.
constexpr char kDrive[] = "CDActionDrive";
constexpr char kTrackCar[] = "CDActionTrackCar";
constexpr char kIce[] = "CDActionIce";
constexpr char kFE[] = "CDActionFE";
constexpr char kA[] = "TestA";
constexpr char kB[] = "TestB";
constexpr char kC[] = "TestC";

// Rewraps the hash of the action key, so a prototype is registered under the same number that the
// director's requests carry.
UCrc32 K(const char *name) {
    return UCrc32(CameraAI::ActionKey(name).mHash32);
}

// The cast holds only while the director's action was built by Make. A test that leads the
// director to a name without a prototype in the fixture needs one added there first. No action
// gives an empty name.
std::string NameOf(const CameraAI::Director &d) {
    const auto *a = static_cast<const TestAction *>(d.GetAction());
    return a ? a->mName : "";
}

class CameraDirector : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The maps and the counter are static and outlive a fixture, so what one test sets would
        // otherwise steer the next.
        TestAction::sNext.clear();
        TestAction::sDecline.clear();
        TestAction::sMade = 0;
        // The game flow state is global: it is kept here and put back in TearDown, as a test may
        // change it.
        mSavedState = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        // Index -1 stands for no generic shot here; a shot left over from another test would take
        // the camera from the drive action.
        TheICEManager.SetGenericCameraToPlay("", -1, 0);
    }
    void TearDown() override {
        TheGameFlowManager.CurrentGameFlowState = mSavedState;
        TheICEManager.SetGenericCameraToPlay("", -1, 0);
        EventSys::ClearQueues(-1);
    }
    // Newer than the unit's own records, so found first.
    CameraAI::ActionFactory::Prototype mDrive{K(kDrive), &Make<kDrive>};
    CameraAI::ActionFactory::Prototype mTrack{K(kTrackCar), &Make<kTrackCar>};
    CameraAI::ActionFactory::Prototype mIce{K(kIce), &Make<kIce>};
    CameraAI::ActionFactory::Prototype mFE{K(kFE), &Make<kFE>};
    CameraAI::ActionFactory::Prototype mA{K(kA), &Make<kA>};
    CameraAI::ActionFactory::Prototype mB{K(kB), &Make<kB>};
    CameraAI::ActionFactory::Prototype mC{K(kC), &Make<kC>};
    GameFlowState mSavedState{};
    Log mLog;
};

TEST_F(CameraDirector, DirectorsComeAndGoWithThePlayersOfTheirViews) {
    // Directors follow the render ports: each Update makes the ones that are wanted and drops
    // those whose player has gone. A dt of 0 is enough for both.
    PlayerEntity one(mLog, true, 0);
    one.mPlayer.SetRenderPort(EVIEW_PLAYER1);
    CameraAI::Update(0.0f);
    ASSERT_NE(CameraAI::FindDirector(EVIEW_PLAYER1), nullptr);
    EXPECT_EQ(CameraAI::FindDirector(EVIEW_PLAYER2), nullptr);
    EXPECT_EQ(NameOf(*CameraAI::FindDirector(EVIEW_PLAYER1)), kDrive);
    // The chosen action's key is also passed on to the sound camera's slot for the first player.
    EXPECT_EQ(SndCamera::m_NewCamAction[0].mHash32, CameraAI::ActionKey(kDrive).mHash32);
    {
        PlayerEntity two(mLog, true, 1);
        two.mPlayer.SetRenderPort(EVIEW_PLAYER2);
        CameraAI::Update(0.0f);
        ASSERT_NE(CameraAI::FindDirector(EVIEW_PLAYER2), nullptr);
        EXPECT_EQ(CameraAI::Director::GetNumDirectors(), 2);
    }
    // The second player was destroyed with its block, but its director goes only at this update.
    CameraAI::Update(0.0f);
    EXPECT_EQ(CameraAI::FindDirector(EVIEW_PLAYER2), nullptr);
    EXPECT_NE(CameraAI::FindDirector(EVIEW_PLAYER1), nullptr);
    // Leaving the view, while the player itself lives on, takes the director away as well.
    one.mPlayer.SetRenderPort(EVIEW_NONE);
    CameraAI::Update(0.0f);
    EXPECT_EQ(CameraAI::Director::GetNumDirectors(), 0);
}

TEST_F(CameraDirector, TheActionsSuccessorBeatsARequestAndADeclineKeepsTheAction) {
    CameraAI::Director d(EVIEW_PLAYER1);
    d.SetAction(CameraAI::ActionKey(kA));
    ASSERT_EQ(NameOf(d), kA);
    // A now names B as its successor, so the request for C below ends in B.
    TestAction::sNext[kA] = kB;
    d.SetAction(CameraAI::ActionKey(kC));
    EXPECT_EQ(NameOf(d), kB);
    // The successor is taken at a selection too.
    TestAction::sNext[kB] = kA;
    d.SelectAction();
    EXPECT_EQ(NameOf(d), kA);
    // With A still naming B, the request for C would end in B and the decline would never be
    // reached.
    TestAction::sNext.clear();
    TestAction::sDecline[kC] = true;
    d.SetAction(CameraAI::ActionKey(kC));
    d.Update(0.1f);
    EXPECT_EQ(NameOf(d), kA); // kept, and it ran
    // This A was built by SelectAction above, so its count started at 0 and the one update is the
    // frame just run.
    EXPECT_EQ(static_cast<TestAction *>(d.GetAction())->mUpdates, 1);
    TestAction::sDecline[kC] = false;
    d.Update(0.1f); // the pending request is retried
    EXPECT_EQ(NameOf(d), kC);
    // The same name again makes nothing new.
    const int made = TestAction::sMade;
    d.SetAction(CameraAI::ActionKey(kC));
    d.Update(0.1f);
    EXPECT_EQ(TestAction::sMade, made);
}

TEST_F(CameraDirector, TrackSideShotsEndOnTheirTimers) {
    struct Case {
        const char *what;
        std::function<void(CameraAI::Director &)> start;
        float dt;
        int frames; // frames the shot is seen for
    };
    // Frames times dt gives the length of a shot: 140 * 0.25 = 35 s for a roll, 8 * 0.25 = 2 s for
    // a totalled car, and 4 * 0.5 = 2 s for the jump, half a second more than its 1.5 s. Steps of
    // 0.25 and 0.5 are exact in binary, so the countdown meets 0 without rounding.
    const Case cases[] = {
        {"roll", [](CameraAI::Director &d) { d.RollStart(); }, 0.25f, 140},
        {"totalled", [](CameraAI::Director &d) { d.TotaledStart(); }, 0.25f, 8},
        {"jump of 1.5 s", [](CameraAI::Director &d) { d.JumpStart(1.5f); }, 0.5f, 4},
    };
    for (const Case &c : cases) {
        CameraAI::Director d(EVIEW_PLAYER1);
        d.Update(0.0f);
        ASSERT_EQ(NameOf(d), kDrive) << c.what;
        c.start(d);
        ASSERT_EQ(NameOf(d), kTrackCar) << c.what;
        int seen = 0;
        // The bound of 1000 frames turns a shot that never ends into a failed count instead of a
        // hang.
        while (NameOf(d) == kTrackCar && seen < 1000) {
            d.Update(c.dt);
            if (NameOf(d) == kTrackCar)
                ++seen;
        }
        // The last frame's countdown reaches exactly 0 and ends the shot.
        EXPECT_EQ(seen, c.frames - 1) << c.what;
        EXPECT_EQ(NameOf(d), kDrive) << c.what;
        EXPECT_EQ(d.GetTrackCarTime(), 0.0f) << c.what;
        // The end of a shot also starts the 5 s wait before a roll may start another.
        EXPECT_EQ(d.GetTrackCarWait(), 5.0f) << c.what;
    }
    // Idle timers end nothing.
    CameraAI::Director idle(EVIEW_PLAYER1);
    idle.SetAction(CameraAI::ActionKey(kA));
    for (int i = 0; i < 10; ++i)
        idle.Update(0.25f);
    EXPECT_EQ(NameOf(idle), kA);
}

// A roll shot starts at 35 s, so its first two seconds are over once less than 33 s are left.
TEST_F(CameraDirector, AJumpEndCutsARollShotOnlyAfterItsFirstTwoSeconds) {
    CameraAI::Director d(EVIEW_PLAYER1);
    d.Update(0.0f);
    d.RollStart();
    d.Update(1.5f);
    d.JumpEnd(); // 33.5 s left: kept
    d.Update(0.1f);
    EXPECT_EQ(NameOf(d), kTrackCar);
    d.Update(0.5f);
    d.JumpEnd(); // 32.9 s left: cut
    // The cut shows at the next update, even one with a dt of 0.
    d.Update(0.0f);
    EXPECT_EQ(NameOf(d), kDrive);
    EXPECT_TRUE(d.IsCinematicMomement() || NameOf(d) == kDrive);
}

// A driving camera that shows a car on its roof.
struct RolledMover : CameraMover {
    RolledMover() : CameraMover(EVIEW_PLAYER1, CM_DRIVE_CUBIC) {
        // The third row is the car's up axis; with z at -1 it points at the ground.
        mAnchor.mGeomRot.v2 = bVector4(0, 0, -1, 0);
        mAnchor.mVelMag = 25.0f;
    }
    CameraAnchor *GetAnchor() const override { return &mAnchor; }
    // GetAnchor is const but hands out a pointer that can be written through, so the anchor has to
    // be mutable.
    mutable CameraAnchor mAnchor;
};

TEST_F(CameraDirector, ARollShotComesAgainFiveSecondsAfterTheLast) {
    // The slot is declared before the mover, so the view is there when the mover joins it and
    // outlives it.
    ViewSlot slot(EVIEW_PLAYER1);
    RolledMover rolled;
    ASSERT_EQ(slot.view->GetFirstCameraMover(), &rolled); // movers put themselves in front
    CameraAI::Director d(EVIEW_PLAYER1);
    d.Update(0.0f);
    EXPECT_EQ(NameOf(d), kTrackCar); // the car is on its roof at speed
    EXPECT_EQ(d.GetTrackCarTime(), 35.0f);
    // With all 35 s left this must not cut the shot; the line below shortens it by hand instead.
    d.JumpEnd();
    d.mTrackCarTime = 0.5f;
    d.Update(0.5f); // ends
    ASSERT_EQ(NameOf(d), kDrive);
    int frames = 0;
    while (NameOf(d) == kDrive && frames < 100) {
        d.Update(0.5f);
        ++frames;
    }
    // The frame that starts the new shot is counted too: the tenth brings the wait from 0.5 s to
    // 0.
    EXPECT_EQ(frames, 10); // 5 s of wait at 0.5 s a frame
    EXPECT_EQ(NameOf(d), kTrackCar);
    // The right way up nothing starts.
    rolled.mAnchor.mGeomRot.v2 = bVector4(0, 0, 1, 0);
    d.mTrackCarTime = -1.0f;
    d.Update(0.0f);
    ASSERT_EQ(NameOf(d), kDrive);
    // With the wait used up, only the car's upright position can keep a shot from starting.
    d.mTrackCarWait = 0.0f;
    d.Update(0.5f);
    EXPECT_EQ(NameOf(d), kDrive);
}

TEST_F(CameraDirector, ACinematicShotHandsBackAndIsReportedOnce) {
    Catch<MICECameraFinished> gameplay(EventSys::Hash32(0x20D60DBFu));
    for (GameFlowState state : {GAMEFLOW_STATE_RACING, GAMEFLOW_STATE_IN_FRONTEND}) {
        TheGameFlowManager.CurrentGameFlowState = state;
        // The catcher lives across both game states, so the first round's message has to go before
        // the second is counted.
        gameplay.mGot.clear();
        CameraAI::Director d(EVIEW_PLAYER1);
        d.Update(0.0f);
        // A track-side shot is left running on its timer, to show that the cinematic clears it.
        d.mTrackCarTime = 3.0f;
        TheICEManager.SetGenericCameraToPlay("Finish", 0, 0);
        d.Update(0.1f);
        EXPECT_EQ(NameOf(d), kIce);
        EXPECT_EQ(d.GetTrackCarTime(), 0.0f);
        d.Update(0.1f);
        TheICEManager.SetGenericCameraToPlay("", -1, 0);
        d.Update(0.1f);
        EXPECT_EQ(NameOf(d), state == GAMEFLOW_STATE_IN_FRONTEND ? kFE : kDrive);
        // One frame more after the hand-back, so that a report repeated each frame would show up
        // as a second message.
        d.Update(0.1f);
        // The report waits in the event queue; the catcher sees it only once the queue is flushed.
        EventSys::Flush(0);
        ASSERT_EQ(gameplay.mGot.size(), 1u);
        EXPECT_EQ(gameplay.mGot[0].mSize, 16u);
    }
}

TEST_F(CameraDirector, ResetGoesBackToTheDriveActionAndResetsIt) {
    CameraAI::Director d(EVIEW_PLAYER1);
    d.SetAction(CameraAI::ActionKey(kA));
    d.mTrackCarTime = 4.0f;
    d.SetCarHandleOverride(HSIMABLE{5});
    const int resets = CameraAI::GetResetCount();
    // The director is found without being passed in, so the reset reaches one that a test built
    // itself.
    CameraAI::Reset();
    EXPECT_EQ(CameraAI::GetResetCount(), resets + 1);
    EXPECT_EQ(NameOf(d), kDrive);
    // The drive action is newly made by the reset and then reset once itself.
    EXPECT_EQ(static_cast<TestAction *>(d.GetAction())->mResets, 1);
    EXPECT_EQ(d.GetTrackCarTime(), 0.0f);
    EXPECT_EQ(d.GetCarHandleOverride(), HSIMABLE{});
    // The drive action gets the slow-down length every frame.
    d.mCinematicSlowdownSeconds = 1.5f;
    d.Update(0.0f);
    EXPECT_EQ(static_cast<TestAction *>(d.GetAction())->mSpecial, 1.5f);
}

// A cinematic of a chosen type that plays a camera-only scene.
struct ShotCinematic : INIS {
    // Nothing passes this object to the camera code: being alive is enough for CameraAI::Update to
    // find it, so its scope decides how long the shot exists.
    ShotCinematic(int type, ICEScene *scene) : mType(type), mScene(scene) {}
    int GetType() const override { return mType; }
    bool IsPlaying() const override { return mPlaying; }
    ICEScene *GetScene() const override { return mScene; }
    CAnimScene *GetAnimScene() const override { return nullptr; }
    int mType;
    ICEScene *mScene;
    bool mPlaying = true;
};

TEST_F(CameraDirector, APictureInPictureShotGetsTheInsetsDirectorWhileTheRaceViewKeepsDriving) {
    const bMatrix4 identity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};
    CAnimMomentScene scene(0x1234u, 0, 3.0f, identity, identity);
    // Only a picture in picture that is playing opens the inset. While it loads, no view shows the
    // shot; the other types go to the race view.
    const struct {
        const char *Name;
        int Type;
        bool Playing;
        bool Inset;
    } cases[] = {
        {"picture in picture, playing", NIS::PIP, true, true},
        {"picture in picture, loading", NIS::PIP, false, false},
        {"world moment", NIS::Moment, true, false},
        {"finish camera", NIS::FinishCam, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        PlayerEntity one(mLog, true, 0);
        one.mPlayer.SetRenderPort(EVIEW_PLAYER1);
        // The race view's director exists and drives before the shot appears, so the checks below
        // see what the shot changes.
        CameraAI::Update(0.0f);
        {
            ShotCinematic nis(c.Type, &scene);
            nis.mPlaying = c.Playing;
            CameraAI::Update(0.1f);
            CameraAI::Director *inset = CameraAI::FindDirector(EVIEW_PLAYER1_PIP);
            ASSERT_EQ(inset != nullptr, c.Inset);
            EXPECT_EQ(CameraAI::IsPIPActive(), c.Inset);
            ASSERT_NE(CameraAI::FindDirector(EVIEW_PLAYER1), nullptr);
            // The shot goes to the inset; without one, to the race view.
            const bool raceViewShot = c.Playing && !c.Inset;
            EXPECT_EQ(NameOf(*CameraAI::FindDirector(EVIEW_PLAYER1)), raceViewShot ? kIce : kDrive);
            if (inset) {
                EXPECT_EQ(NameOf(*inset), kIce);
                EXPECT_EQ(View::GetView(EVIEW_PLAYER1_PIP)->Active, 1);
                // The shot's end takes the inset away before it could drive.
                nis.mPlaying = false;
                CameraAI::Update(0.1f);
                EXPECT_EQ(CameraAI::FindDirector(EVIEW_PLAYER1_PIP), nullptr);
                EXPECT_EQ(View::GetView(EVIEW_PLAYER1_PIP)->Active, 0);
                EXPECT_EQ(NameOf(*CameraAI::FindDirector(EVIEW_PLAYER1)), kDrive);
            }
        }
        // The cinematic is destroyed by now, so the race view is free again and no inset may
        // remain.
        CameraAI::Update(0.1f);
        EXPECT_EQ(CameraAI::FindDirector(EVIEW_PLAYER1_PIP), nullptr);
        // Each case makes its own player, so the directors must be gone before the next one
        // starts.
        one.mPlayer.SetRenderPort(EVIEW_NONE);
        CameraAI::Update(0.0f);
        EXPECT_EQ(CameraAI::Director::GetNumDirectors(), 0);
    }
}

} // namespace
