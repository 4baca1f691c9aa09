/*
 * Checks the services the simulation offers the rest of the game: pausing input, the streaming
 * focus, the budgets of rigid bodies, the distance to the cameras, and the counts of users and
 * views. Fake cars, players and props write their calls to a Log, so a test compares the exact
 * calls and their order. State that the simulation refreshes in its tick, such as the input pause
 * and the camera positions, shows up only after a Frame. Several tests end with Shutdown to see
 * what each service answers without a simulation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AttribSys/AttribSys.hpp"
#include "Camera/Camera.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/IFeedback.hpp"
#include "Interfaces/Simables/IDisposable.hpp"
#include "Render/View.hpp"
#include "Sim/SimTestSupport.hpp"
#include "Support/GameFakes.hpp"
#include "World/TrackStreamer.hpp"

namespace {

using namespace SimTest;
using Fakes::Log;

using Fakes::Feedback;

// Notes ClearInput in the shared log, which is how the tests see that a pause or resume reached
// the car's controls.
struct Controls : IInput {
    Controls(UCOM::Object *o, Log &log) : IInput(o), mLog(log) {}
    void ClearInput() override { mLog.push_back("ClearInput"); }
    void SetControlGas(float) override {}
    Log &mLog;
};

// Controller configurations that do or do not follow the input pause.
struct ControllerClass {
    // The attribute database lasts for the whole program, so the class and its two collections are
    // registered once, on first use, and shared from then on.
    static ControllerClass &Get() {
        static ControllerClass c;
        return c;
    }
    const Attrib::Collection *mPausable = nullptr;
    const Attrib::Collection *mFixed = nullptr;

private:
    ControllerClass() {
        auto *c =
            new Attrib::ClassPrivate(Attrib::Gen::controller::ClassKey(), 0, 0, 16, 8, 0, nullptr, nullptr);
        Database().AddClass(c);
        mPausable = Make(c, "pausable", true);
        mFixed = Make(c, "fixed", false);
    }
    static const Attrib::Collection *Make(Attrib::ClassPrivate *c, const char *name, bool pausable) {
        auto *col = new Attrib::Collection(c, nullptr, Attrib::StringToKey(name), 4);
        // No vault is loaded here, so the flag is written straight into the collection's layout.
        static_cast<Attrib::Gen::controller::_LayoutStruct *>(col->mLayout)->Pauseable = pausable;
        return col;
    }
};

class SimServices : public SimFixture {
protected:
    // Dereferences the running simulation's system, so call it only between Init and Shutdown.
    SimSystem &System() { return *Sim::Internal::mSystem; }
    // A member of the fixture, so it outlives the fakes in a test body that keep a reference to
    // it.
    Log mLog;
};

TEST_F(SimServices, InputPauseFollowsPausableQueuesOnly) {
    ControllerClass &cc = ControllerClass::Get();
    ActionQueue pausable(false), fixed(false), disabledFixed(false);
    pausable.mAttributes.Change(cc.mPausable);
    fixed.mAttributes.Change(cc.mFixed);
    disabledFixed.mAttributes.Change(cc.mFixed);
    // Disabled before the pause, to show that resuming does not enable a queue the pause never
    // touched.
    disabledFixed.Enable(false);
    Fakes::Car car(mLog);
    Controls controls(&car, mLog);
    Fakes::PlayerEntity me(mLog, true, 0);
    Fakes::Drive(me, car);
    UCOM::Object pad;
    Feedback ffb(&pad, mLog);
    me.mPlayer.mFFB = &ffb;
    // Drops whatever building and linking the fakes has noted, so that the log holds the pause's
    // calls alone.
    mLog.clear();

    EXPECT_TRUE(Sim::IsInputEnabled());
    System().PauseInput(true);
    System().PauseInput(true); // already paused: nothing
    // One set of calls for two requests, with the effects stopped before the controls are cleared.
    EXPECT_EQ(mLog, (Log{"PauseEffects", "ResetEffects", "ClearInput"}));
    EXPECT_FALSE(Sim::IsInputEnabled());
    EXPECT_FALSE(pausable.IsEnabled());
    EXPECT_TRUE(fixed.IsEnabled());
    EXPECT_FALSE(disabledFixed.IsEnabled());
    mLog.clear();
    // Resuming restarts no effect and re-enables only what the pause disabled.
    System().PauseInput(false);
    EXPECT_EQ(mLog, (Log{"ClearInput"}));
    EXPECT_TRUE(pausable.IsEnabled());
    EXPECT_TRUE(fixed.IsEnabled());
    EXPECT_FALSE(disabledFixed.IsEnabled());
    // The game activity's answer sets it every tick; the loading loop forces it on.
    gKnobs.pauseInput = true;
    // The tick asks the test kernel's ShouldPauseInput, which answers from the knob.
    Frame(1.0f / 60.0f);
    EXPECT_FALSE(Sim::IsInputEnabled());
    gKnobs.pauseInput = false;
    Frame(1.0f / 60.0f);
    EXPECT_TRUE(Sim::IsInputEnabled());
    Sim::Suspend();
    EXPECT_FALSE(Sim::IsInputEnabled());
    Sim::Shutdown();
    EXPECT_FALSE(Sim::IsInputEnabled());
    // With no simulation left, the call only has to return.
    Sim::Suspend();
}

TEST_F(SimServices, StreamingFocusIsTheRendererPoint) {
    // Marked as set beforehand, so the check below can see that setting the focus clears the
    // second position.
    TheTrackStreamer.StreamingPositions[1].PositionSet = true;
    struct Case {
        bool blocking;
    } const cases[] = {{false}, {true}};
    // The blocking case comes last because it leaves input held until the Frame after the loop.
    for (const Case &c : cases) {
        Sim::SetStream(UMath::Vector3(1, 2, 3), c.blocking);
        const StreamingPositionEntry &p = TheTrackStreamer.GetStreamingPosition(0);
        EXPECT_TRUE(p.PositionSet);
        // Simulation (x, y, z) becomes renderer (z, -x, y), so (1, 2, 3) turns into (3, -1, 2).
        EXPECT_EQ(p.Position.x, 3.0f);
        EXPECT_EQ(p.Position.y, -1.0f);
        EXPECT_EQ(p.Position.z, 2.0f);
        EXPECT_FALSE(TheTrackStreamer.GetStreamingPosition(1).PositionSet);
        // A blocking move holds input until the game activity's next answer.
        EXPECT_EQ(Sim::IsInputEnabled(), !c.blocking);
    }
    Frame(1.0f / 60.0f);
    EXPECT_TRUE(Sim::IsInputEnabled());
    // Emptied first, so a position set after the shutdown would show.
    TheTrackStreamer.ClearStreamingPositions();
    Sim::Shutdown();
    Sim::SetStream(UMath::Vector3(1, 2, 3), false);
    EXPECT_FALSE(TheTrackStreamer.GetStreamingPosition(0).PositionSet);
}

// A prop that may be removed: disposable, simulated, with a collision body.
struct Prop : UCOM::Object {
    struct Disposable : IDisposable {
        explicit Disposable(UCOM::Object *o) : IDisposable(o) {}
        bool IsRequired() const override { return mRequired; }
        bool mRequired = false;
    };
    Prop(Log &log, float x, bool sleeping)
        : mDisposable(this), mSimable(this, log), mBody(this, log), mCollision(this, log) {
        mSimable.mBody = &mBody;
        mBody.mPosition = UMath::Vector3(x, 0, 0);
        mCollision.mSleeping = sleeping;
    }
    Disposable mDisposable;
    Fakes::Simable mSimable;
    Fakes::Body mBody;
    Fakes::CollisionBody mCollision;
};

// Awake, at 90, and required, at 200, are farther than farProp at 50 but must be passed over: one
// is not asleep, the other says it is required. Of the two left, nearProp is only 10 away.
TEST_F(SimServices, RigidBodyBudgetFreesTheFarthestSleepingProp) {
    UCOM::Object owner(0);
    std::vector<std::unique_ptr<FullBody>> bodies;
    Log nearLog, farLog, awakeLog, requiredLog;
    Prop nearProp(nearLog, 10, true), farProp(farLog, -50, true), awake(awakeLog, 90, false),
        required(requiredLog, 200, true);
    required.mDisposable.mRequired = true;
    const UMath::Vector3 here(0, 0, 0);
    // The limit is 52 bodies, or 64 with the high flag. At the limit the answer is no; a prop is
    // killed only above it, at 53 or 65.
    struct Case {
        unsigned int bodies;
        bool high, answer, kills;
    } const cases[] = {
        {51, false, true, false}, {52, false, false, false}, {53, false, false, true},
        {60, true, true, false},  {64, true, false, false},  {65, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bodies << (c.high ? " high" : ""));
        // Each FullBody holds one slot of the pool, so adding or dropping them sets the exact
        // count for the case.
        while (RigidBody::mCount < c.bodies)
            bodies.push_back(std::make_unique<FullBody>(&owner));
        while (RigidBody::mCount > c.bodies)
            bodies.pop_back();
        farLog.clear();
        EXPECT_EQ(Sim::CanSpawnRigidBody(here, c.high), c.answer);
        // The fake notes the kill but stays in place, so the same prop is chosen again in the last
        // case.
        EXPECT_EQ(farLog, c.kills ? Log{"Kill"} : Log{});
        EXPECT_TRUE(nearLog.empty());
        EXPECT_TRUE(awakeLog.empty());
        EXPECT_TRUE(requiredLog.empty());
    }
    bodies.clear();
    // Simple bodies: the limits and nothing culled.
    std::vector<std::unique_ptr<LightBody>> light;
    // The same pattern with limits of 72 and 96: one below is accepted, the limit itself refused.
    struct Simple {
        unsigned int bodies;
        bool high, answer;
    } const simple[] = {{71, false, true}, {72, false, false}, {95, true, true}, {96, true, false}};
    // The counts only rise from case to case, so bodies are added and never dropped.
    for (const Simple &c : simple) {
        while (SimpleRigidBody::mCount < c.bodies)
            light.push_back(std::make_unique<LightBody>(&owner));
        EXPECT_EQ(Sim::CanSpawnSimpleRigidBody(here, c.high), c.answer) << c.bodies;
    }
}

class Mover : public CameraMover {
public:
    Mover(Camera *c, unsigned int target) : CameraMover(EVIEW_NONE, CM_NONE_TYPE) {
        pCamera = c;
        mAnchor.mWorldID = target;
    }
    // A target of zero means no anchor at all. The method is const but hands out a pointer to
    // non-const, hence the mutable member.
    CameraAnchor *GetAnchor() const override { return mAnchor.mWorldID ? &mAnchor : nullptr; }
    mutable CameraAnchor mAnchor;
};

TEST_F(SimServices, DistanceToTheNearerPlayerCamera) {
    UMath::Vector3 p(0, 0, 0);
    EXPECT_EQ(Sim::DistanceToCamera(p), 0.0f); // no camera yet
    Camera one, two;
    // Renderer (bx, by, bz) is the simulation point (-by, bz, bx).
    one.GetCurrentKey().Position = bVector3(0, -3, 4);
    // In simulation space the cameras stand at (3, 4, 0) and (6, 8, 0), which are 5 and 10 away
    // from the origin.
    two.GetCurrentKey().Position = bVector3(0, -6, 8);
    Mover m1(&one, 0x1000001u), m2(&two, 0);
    View::GetView(EVIEW_PLAYER1)->AttachGameCameraMover(&m1);
    Frame(1.0f / 60.0f); // the rigid-body task fetches the cameras
    EXPECT_EQ(Sim::DistanceToCamera(p), 5.0f);
    EXPECT_EQ(System().mCameraTargets[0], 0x1000001u);
    // With one view in use, the second slot repeats the first camera.
    EXPECT_EQ(System().mCameras[1].x, System().mCameras[0].x);
    View::GetView(EVIEW_PLAYER2)->AttachGameCameraMover(&m2);
    Frame(1.0f / 60.0f);
    EXPECT_EQ(Sim::DistanceToCamera(p), 5.0f);
    // The second camera is the nearer one here: the offset (3, 4, 0) gives 5, against 10 to the
    // first.
    EXPECT_EQ(Sim::DistanceToCamera(UMath::Vector3(9, 12, 0)), 5.0f);
    EXPECT_EQ(Sim::DistanceToCamera(UMath::Vector3(6, 8, 0)), 0.0f);
    // The movers are locals of this test while the views outlast it, so both are detached before
    // the end.
    View::GetView(EVIEW_PLAYER1)->UnattachGameCameraMover(&m1);
    View::GetView(EVIEW_PLAYER2)->UnattachGameCameraMover(&m2);
    Frame(1.0f / 60.0f);
    EXPECT_EQ(Sim::DistanceToCamera(UMath::Vector3(6, 8, 0)), 0.0f);
    Sim::Shutdown();
    EXPECT_EQ(Sim::DistanceToCamera(p), 0.0f);
}

TEST_F(SimServices, UsersAndPlayerViews) {
    Fakes::PlayerEntity one(mLog, true, 0), two(mLog, true, 1), remote(mLog, false, 0);
    one.mPlayer.mRenderPort = EVIEW_PLAYER1;
    // Not one of the two player views, so this player counts as a user but brings no camera. The
    // remote player adds to neither count, although its port is a player view.
    two.mPlayer.mRenderPort = 3;
    remote.mPlayer.mRenderPort = EVIEW_PLAYER2;
    EXPECT_EQ(Sim::GetNumUsers(), 2);
    EXPECT_EQ(Sim::GetNumCameras(), 1);
    two.mPlayer.mRenderPort = EVIEW_PLAYER2;
    EXPECT_EQ(Sim::GetNumCameras(), 2);
}

TEST_F(SimServices, WorkspaceIsKeptForTheRigidBodyStep) {
    alignas(16) static unsigned char buffer[64];
    Sim::SetWorkspace(buffer, nullptr);
    EXPECT_EQ(Sim::Internal::mWorkspace, buffer);
    // Clears the pointer again so that it does not stay behind for later tests.
    Sim::SetWorkspace(nullptr, nullptr);
    EXPECT_EQ(Sim::Internal::mWorkspace, nullptr);
}

} // namespace
