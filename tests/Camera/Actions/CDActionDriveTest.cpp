// The driving camera action: when it can run, how it follows the car's
// world body, the point of view it picks, collisions, slow motion, the
// jump cut and the out-of-time hold.
#include "Camera/Actions/CDActionDrive.hpp"

#include "Camera/Camera.hpp"
#include "Camera/Movers/Driving/DCBehaviors.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Camera/Movers/RearViewMirrorCameraMover.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Interfaces/Simables/IExplosion.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FEOptions.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MJumpCut.hpp"
#include "Misc/CameraShake.hpp"
#include "Misc/GlobalLoads.hpp"
#include "Render/View.hpp"
#include "Support/GameFakes.hpp"
#include "World/WorldConn.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/common/WWorldPos.hpp"

#include "../CameraTestSupport.hpp"

#include <gtest/gtest.h>

#include "EventSys/EventTestSupport.hpp"
#include "Support/RaceSupport.hpp"

#include <cmath>
#include <memory>

namespace {

using namespace Fakes;

// The driver's controls with the two camera buttons.
struct Controls : IInput {
    // Attached to the car's own object, which is how the action comes to see these buttons: the
    // tests set the fields here and pass nothing to the action.
    explicit Controls(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override {}
    void SetControlGas(float) override {}
    float GetControlBrake() const override { return mBrake; }
    float GetControlSteering() const override { return mSteer; }
    bool IsLookBackButtonPressed() const override { return mLookBack; }
    bool IsPullBackButtonPressed() const override { return mPullBack; }
    float mBrake = 0.0f, mSteer = 0.0f;
    bool mLookBack = false, mPullBack = false;
};

// A race answered by its summary; a time limit needs a race of the data.
struct Params : RaceTest::SummaryRace {
    // Replaces the whole flag word, so any other flag set on the race is lost.
    void SetSlotcar(bool slotcar) { mIndex.mFlags = slotcar ? GRaceIndexData::kFlag_SlotcarRace : 0u; }
};

// A race of the given parameters whose one racer drives the car.
struct Race : GRaceStatus {
    // Points into this object's own mParams, so the parameters live as long as the race. A test
    // may aim mRaceParms at another race afterwards.
    Race() { mRaceParms = &mParams.mRace; }
    GRacerInfo *Enter(ISimable *car) { return AddSimablePlayer(car); }
    Params mParams;
};

class DriveAction : public ::testing::Test {
protected:
    void SetUp() override {
        // Puts one player with settings at the first view's port and in the car. Races and shakers
        // are global, so the current race is set aside and the shakers are cleared; a test starts
        // without a race unless it installs one.
        EventTest::Start();
        WorldConn::InitServices();
        mMe.mPlayer.SetRenderPort(EVIEW_PLAYER1);
        mMe.mPlayer.mPlayerSettings = &mSettings;
        Drive(mMe, mCar);
        mCar.mSimable.mWPos = &mWPos;
        mSavedRace = GRaceStatus::fObj;
        GRaceStatus::fObj = nullptr;
        ResetCameraShakers();
    }
    void TearDown() override {
        // The action goes first, while the director, the car and the world services it was built
        // on still exist, and before the shared tuning is released.
        mAction.reset();
        // The behaviours' shared tuning was made without a vault.
        DCBehaviorReleaseAttributes();
        // Puts back what SetUp set aside, so a race made by a test does not stay installed for the
        // next one.
        GRaceStatus::fObj = mSavedRace;
        TrackStreamerLoadingBarUp = false;
        WorldConn::RestoreServices();
        EventSys::ClearQueues(-1);
    }
    CDActionDrive *Make() {
        // Construct gives null when the action cannot run, and reset then leaves mAction empty.
        // The new action is built before reset destroys the one held so far, so for a moment both
        // exist; call mAction.reset() first where that matters.
        mAction.reset(static_cast<CDActionDrive *>(CDActionDrive::Construct(&mDirector)));
        return mAction.get();
    }
    // The car's world body: facing render +x at p.
    void PlaceBody(const bVector3 &p) {
        // Sets both views of the car's place: the render matrix of the world body and the
        // simulation position of the fake body, which uses another frame and so needs the
        // conversion. A failed assertion here leaves this helper but not the test that called it.
        WorldConn::Server::Body *b = WorldConn::_Server->Find(mCar.mSimable.mWorldID);
        ASSERT_NE(b, nullptr);
        b->matrix = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                             bVector4(p.x, p.y, p.z, 1)};
        mCar.mBody.mPosition = WorldConn::ToSimulation(p);
    }

    // Must stay ahead of mMe and mCar, which are constructed with it. Members are destroyed in
    // reverse order, so mAction, declared after the director and the car, also goes before them.
    Log mLog;
    ViewSlot mView1{EVIEW_PLAYER1}, mMirror{EVIEW_PLAYER1_RVM};
    PlayerSettings mSettings;
    PlayerEntity mMe{mLog, true, 0};
    Car mCar{mLog};
    WWorldPos mWPos{0.025f};
    CameraAI::Director mDirector{EVIEW_PLAYER1};
    std::unique_ptr<CDActionDrive> mAction;
    GRaceStatus *mSavedRace = nullptr;
};

TEST_F(DriveAction, RunsOnlyForAPlayerWithSettingsAndACarInTheWorld) {
    struct Case {
        const char *what;
        int port;
        bool settings, car;
        uint32_t worldID;
        bool made;
    };
    // Each of the first four rows differs from the last in one condition, so a refusal can be put
    // down to that condition. The row that succeeds has to stay last, because the checks after the
    // loop use the action it leaves behind.
    const Case cases[] = {
        {"no player of the view", EVIEW_PLAYER2, true, true, 77, false},
        {"no settings", EVIEW_PLAYER1, false, true, 77, false},
        {"no car", EVIEW_PLAYER1, true, false, 77, false},
        {"a car outside the world", EVIEW_PLAYER1, true, true, 0, false},
        {"all there", EVIEW_PLAYER1, true, true, 77, true},
    };
    for (const Case &c : cases) {
        mMe.mPlayer.SetRenderPort(c.port);
        mMe.mPlayer.mPlayerSettings = c.settings ? &mSettings : nullptr;
        mMe.mPlayer.mSimable = c.car ? &mCar.mSimable : nullptr;
        mCar.mSimable.mWorldID = c.worldID;
        EXPECT_EQ(Make() != nullptr, c.made) << c.what;
    }
    ASSERT_NE(mAction, nullptr);
    EXPECT_EQ(mAction->GetName().mHash32, CameraAI::ActionKey("CDActionDrive").mHash32);
    EXPECT_EQ(mAction->GetNext().mHash32, 0u);
    EXPECT_EQ(mAction->GetMover(), mAction->GetDrivingMover());
    EXPECT_EQ(mAction->GetAnchor()->mWorldID, 77u);
    EXPECT_EQ(mAction->GetMirrorMover()->GetViewID(), EVIEW_PLAYER1_RVM);
    // The mirror has its own view but shares the driving camera's anchor object, so one update of
    // the anchor serves both.
    EXPECT_EQ(mAction->GetMirrorMover()->GetAnchor(), mAction->GetAnchor());
}

TEST_F(DriveAction, TheAnchorFollowsTheCarsBasePoint) {
    ASSERT_NE(Make(), nullptr);
    // Three different coordinates, so an axis mixed up or negated between the two frames would
    // show.
    PlaceBody(bVector3(10, 20, 3));
    mAction->Update(1.0f / 60.0f);
    // The fake body has no size: the base point is the body's position.
    const bVector3 &at = mAction->GetAnchor()->mGeomPos;
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    EXPECT_FLOAT_EQ(at.y, 20.0f);
    EXPECT_FLOAT_EQ(at.z, 3.0f);
}

TEST_F(DriveAction, PointOfViewByPriority) {
    Controls controls(&mCar);
    ASSERT_NE(Make(), nullptr);
    // The rows run from the strongest reason to the weakest, each leaving weaker ones switched on
    // to be overruled. Staging wins in the first row although pull-back and slotcar are set too;
    // pull-back beats slotcar in the third; the player's own choice counts once all three are off.
    // PSC_TUNING has no view of its own here and gives the close one.
    struct Case {
        bool loadingBar, staging, pullBack, slotcar;
        ePlayerSettingsCameras preferred;
        int want;
    };
    // (The pause view needs an idle simulation; the loading bar row shows
    // the next choices go on as without a pause.)
    const Case cases[] = {
        {false, true, true, true, PSC_HOOD, POV_OUTSIDE_STAGING},
        {true, true, false, false, PSC_HOOD, POV_OUTSIDE_STAGING},
        {false, false, true, true, PSC_HOOD, POV_OUTSIDE_FAR},
        {false, false, false, true, PSC_HOOD, POV_OUTSIDE_SLOTCAR},
        {false, false, false, false, PSC_HOOD, POV_HOOD},
        {false, false, false, false, PSC_TUNING, POV_OUTSIDE_CLOSE},
    };
    Race race;
    // Needed for the rows that test the player's choice, since without a race that choice is not
    // followed.
    GRaceStatus::fObj = &race;
    for (const Case &c : cases) {
        TrackStreamerLoadingBarUp = c.loadingBar;
        mCar.mVehicle.mDragStagingCamera = c.staging;
        controls.mPullBack = c.pullBack;
        race.mParams.SetSlotcar(c.slotcar);
        mSettings.CurCam = c.preferred;
        // The same action serves all rows, so the view has to be chosen afresh on each update, not
        // once when the action is made.
        mAction->Update(1.0f / 60.0f);
        EXPECT_EQ(mAction->GetDrivingMover()->GetPOVType(), c.want) << c.want;
    }
    // Without a race the preferred camera is the far one.
    GRaceStatus::fObj = nullptr;
    // The settings still hold PSC_TUNING from the last row, which gave the close view while a race
    // was there.
    mAction->Update(1.0f / 60.0f);
    EXPECT_EQ(mAction->GetDrivingMover()->GetPOVType(), POV_OUTSIDE_FAR);
}

TEST_F(DriveAction, CollisionsByKindAndSpeed) {
    ASSERT_NE(Make(), nullptr);
    // The object rows fit a ramp of (speed - 20) / 80 kept within 0 and 1: 60 gives 40 / 80 = 0.5,
    // and 500 is held at 1. World hits start lower, with nothing at 3 and a half at 11.5, while a
    // ground hit at 20 already counts in full. A collision of type NONE leaves all three at zero.
    struct Case {
        Sim::Collision::CollisionType type;
        float speed;
        float object, world, ground;
    };
    const Case cases[] = {
        {Sim::Collision::OBJECT, 20.0f, 0, 0, 0},    {Sim::Collision::OBJECT, 60.0f, 0.5f, 0, 0},
        {Sim::Collision::OBJECT, 100.0f, 1, 0, 0},   {Sim::Collision::OBJECT, 500.0f, 1, 0, 0},
        {Sim::Collision::WORLD, 3.0f, 0, 0, 0},      {Sim::Collision::WORLD, 11.5f, 0, 0.5f, 0},
        {Sim::Collision::GROUND, 20.0f, 0, 0, 1.0f}, {Sim::Collision::NONE, 90.0f, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Clears the strength left by the row before, which would otherwise still be there as no
        // time passes between rows.
        mAction->Reset();
        Sim::Collision::Info info{};
        info.type = c.type;
        // The speed lies along z here and along x in the hit below; 100 gives full strength both
        // ways, so the length of the velocity counts and not its direction.
        info.closingVel = UMath::Vector3(0, 0, c.speed);
        mAction->OnCollision(info);
        PlaceBody(bVector3(0, 0, 0));
        // A step of zero carries the hit to the anchor without any decay, so the strength can be
        // compared as it was struck.
        mAction->Update(0.0f);
        const CameraAnchor &a = *mAction->GetAnchor();
        EXPECT_NEAR(a.mObjectCollision, c.object, 1e-6f) << c.type << " at " << c.speed;
        EXPECT_NEAR(a.mWorldCollision, c.world, 1e-6f) << c.type << " at " << c.speed;
        EXPECT_NEAR(a.mGroundCollision, c.ground, 1e-6f) << c.type << " at " << c.speed;
    }
    // A hit decays by one a second.
    mAction->Reset();
    Sim::Collision::Info hit{};
    hit.type = Sim::Collision::OBJECT;
    hit.closingVel = UMath::Vector3(100, 0, 0);
    mAction->OnCollision(hit);
    // Full strength 1 less 0.25 for a quarter of a second leaves 0.75.
    mAction->Update(0.25f);
    EXPECT_FLOAT_EQ(mAction->GetAnchor()->mObjectCollision, 0.75f);
}

TEST_F(DriveAction, SlowMotionAfterATrackSideShotEasesOut) {
    // Set before Make, because the timer already stands at 1 when the action has just been made.
    mDirector.mIsCinematicMomement = true;
    ASSERT_NE(Make(), nullptr);
    EXPECT_EQ(mAction->GetCinematicMomementTimer(), 1.0f);
    EXPECT_TRUE(gCinematicMomementCamera);
    PlaceBody(bVector3(0, 0, 0));
    Camera *camera = mAction->GetDrivingMover()->GetCamera();
    ASSERT_NE(camera, nullptr);
    // The timer falls by half a unit a second: 1 - 0.26 * 0.5 = 0.87.
    mAction->Update(0.26f); // weight 0.87
    EXPECT_NEAR(mAction->GetCinematicMomementTimer(), 0.87f, 1e-5f);
    // The multiplier is 1 - 0.75 * weight, here 1 - 0.6525 = 0.3475, so time runs slowest at full
    // weight.
    EXPECT_NEAR(camera->GetSimTimeMultiplier(), 0.3475f, 1e-4f);
    EXPECT_TRUE(gCinematicMomementCamera);
    EXPECT_NEAR(mAction->GetDrivingMover()->mZoom, 1.0f - 0.4f * 0.87f, 1e-5f);
    // 0.87 - 1.5 * 0.5 = 0.12. The ramp would still give 0.91 there, but below a weight of 2/15,
    // where it reaches 0.9, the multiplier goes straight to 1 and the global flag drops while the
    // timer is still above zero.
    mAction->Update(1.5f); // weight 0.12, below 2/15
    EXPECT_NEAR(mAction->GetCinematicMomementTimer(), 0.12f, 1e-5f);
    EXPECT_EQ(camera->GetSimTimeMultiplier(), 1.0f);
    EXPECT_FALSE(gCinematicMomementCamera);
    // A slow-down length ramps in at four times the rate.
    mAction->SetSpecial(1.0f);
    mAction->Update(0.1f);
    EXPECT_NEAR(mAction->GetCinematicMomementTimer(), 0.52f, 1e-5f);
}

TEST_F(DriveAction, TheGameBreakerZoomRampsWithThePlayersMode) {
    ASSERT_NE(Make(), nullptr);
    PlaceBody(bVector3(0, 0, 0));
    mMe.mPlayer.mGameBreaker = true;
    // The scale gains 4 a second, so an eighth of a second gives 0.5, and the zoom is 1 - 0.4 *
    // 0.5 = 0.8.
    mAction->Update(0.125f);
    EXPECT_FLOAT_EQ(mAction->GetGameBreakerScale(), 0.5f);
    EXPECT_TRUE(gGameBreakerCamera);
    EXPECT_FLOAT_EQ(mAction->GetDrivingMover()->mZoom, 0.8f);
    mMe.mPlayer.mGameBreaker = false;
    // A whole second is more than the way down from 0.5 needs; the scale has to stop at exactly
    // zero and not run below it.
    mAction->Update(1.0f);
    EXPECT_EQ(mAction->GetGameBreakerScale(), 0.0f);
    EXPECT_FALSE(gGameBreakerCamera);
}

TEST_F(DriveAction, OnlyItsOwnCarsJumpCutSnapsTheCamera) {
    ASSERT_NE(Make(), nullptr);
    PlaceBody(bVector3(0, 0, 0));
    // One frame has to pass first, so that the mover is not waiting to snap and a later snap can
    // come from the message alone.
    mAction->Update(1.0f / 60.0f);
    DrivingCameraMover *mover = mAction->GetDrivingMover();
    ASSERT_FALSE(mover->IsSnapNext());
    // The message carries a world ID. The fake car's is 77, so 78 stands for some other car and
    // must be ignored. Each check follows its Send directly, so the message has to arrive before
    // Send returns.
    MJumpCut(78).Send(EventSys::Hash32("CameraMessagePort"));
    EXPECT_FALSE(mover->IsSnapNext());
    MJumpCut(77).Send(EventSys::Hash32("CameraMessagePort"));
    EXPECT_TRUE(mover->IsSnapNext());
    // The car moved far: the next frame puts the eye at its target at once.
    PlaceBody(bVector3(30, 0, 0));
    mAction->Update(1.0f / 60.0f);
    // The curve's current value is compared with the value it is heading for. After a move of 30
    // an eye that eased over would still lie between the two places.
    bVector3 eye, want;
    mover->GetEyeCurve().GetVal(&eye);
    mover->GetEyeCurve().GetValDesired(&want);
    EXPECT_FLOAT_EQ(eye.x, want.x);
    EXPECT_FLOAT_EQ(eye.y, want.y);
    EXPECT_FLOAT_EQ(eye.z, want.z);
}

TEST_F(DriveAction, OutOfTimeTheOutsideCameraHoldsUntilTheRacerFinishes) {
    EventTest::Start();
    // Declared before the race, which points into this data, so that it is destroyed after it.
    RaceTest::RaceData races(
        "collection gameplay timed parent race\nTemplate 0\nTemplateBinding 1\nTimeLimit 60\n");
    Race race;
    // Replaces the summary race the constructor set, as that one has no time limit to run out.
    race.mRaceParms = races.Race("timed");
    ASSERT_NE(race.mRaceParms, nullptr);
    ASSERT_FLOAT_EQ(race.mRaceParms->GetTimeLimit(), 60.0f);
    // The clock has run out.
    race.mRaceMasterTimer.SetTime(61.0f);
    // One second past the limit gives 0 and not -1: the remaining time does not go negative.
    ASSERT_FLOAT_EQ(race.GetRaceTimeRemaining(), 0.0f);
    GRaceStatus::fObj = &race;
    // The hold is for outside views, so the test picks one.
    mSettings.CurCam = PSC_CLOSE;
    ASSERT_NE(Make(), nullptr);
    GRacerInfo *racer = race.Enter(mMe.mPlayer.GetSimable());
    ASSERT_NE(racer, nullptr);
    ASSERT_EQ(race.GetRacerInfo(mMe.mPlayer.GetSimable()), racer);
    PlaceBody(bVector3(0, 0, 0));
    mAction->Update(1.0f / 60.0f); // the close view is an outside one
    // The body moves on to 5, and an anchor still following it would read 5 after the update.
    PlaceBody(bVector3(5, 0, 0));
    mAction->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(mAction->GetAnchor()->mGeomPos.x, 0.0f);                        // held
    // A finish reason on the racer ends the hold, although the clock is still out; the body has
    // not moved since, so the next update brings the anchor straight to 5.
    racer->mStats.mArbitrated.mFinishReason = 0x40 | GRacerInfo::kReason_Completed; // knocked out, say
    mAction->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(mAction->GetAnchor()->mGeomPos.x, 5.0f);
    // A totalled racer marks the anchor.
    racer->SetFlag(GRacerInfo::kFlag_Crashing);
    mAction->Update(1.0f / 60.0f);
    EXPECT_TRUE(mAction->GetAnchor()->mIsVehicleTotaled);
}

} // namespace

namespace {

// A car whose blueprint names camera records, one of them a hood view.
const char *kHoodCar = R"(
vault hoodcar
type float 4
type bool 1 u8
type char* 4 text
type Attrib::RefSpec 12
type CameraReactionRecord 28 u32 f32 f32 f32 f32 f32 f32
class camera
field Fov CameraReactionRecord array
field Position CameraReactionRecord array
field Height CameraReactionRecord array
field IsHood bool
field IsBumper bool
field CollectionName char*
class ecar
field Camera_Hood Attrib::RefSpec
field Camera_Close Attrib::RefSpec
class pvehicle
field ecar Attrib::RefSpec array
collection camera default
CollectionName default
Fov 0 0 60 60 100 60 60
Position 0 0 3 3 100 3 3
Height 0 0 1 1 100 1 1
collection camera close
CollectionName close
Fov 0 0 60 60 100 60 60
Position 0 0 5 5 100 5 5
Height 0 0 1.5 1.5 100 1.5 1.5
collection camera hood
CollectionName hood
Fov 0 0 60 60 100 60 60
Position 0 0 -1 -1 100 -1 -1
Height 0 0 0.5 0.5 100 0.5 0.5
IsHood 1
collection ecar car
Camera_Hood camera hood
Camera_Close camera close
collection pvehicle hoodcar
ecar ecar car ecar car ecar car ecar car
)";

// An explosion standing at a place of the presentation frame.
struct Blast : UCOM::Object, IExplosion {
    // The place is given in the render frame and kept in the simulation frame, the one GetOrigin
    // answers in. No test hands the blast to the action: it is found because it exists, and it is
    // gone once it leaves scope.
    explicit Blast(const bVector3 &at) : IExplosion(this), mOrigin(WorldConn::ToSimulation(at)) {}
    const UMath::Vector3 &GetOrigin() const override { return mOrigin; }
    float GetExpansionSpeed() const override { return mSpeed; }
    float GetMaximumRadius() const override { return 10.0f; }
    float GetRadius() const override { return 1.0f; }
    HCAUSE GetCausality() const override { return HCAUSE{}; }
    float GetCausalityTime() const override { return 0.0f; }
    bool HasDamage() const override { return false; }
    unsigned int GetTargets() const override { return 0; }
    HMODEL GetSource() const override { return HMODEL{}; }
    UMath::Vector3 mOrigin;
    float mSpeed = 3.0f;
};

class DriveShake : public DriveAction {
protected:
    void SetUp() override {
        DriveAction::SetUp();
        // The vault has to be loaded before the next lines look up "hoodcar" in it by key.
        mVault = Load(kHoodCar, mGC);
        ASSERT_TRUE(mVault.mOk);
        mCar.mVehicle.mAttributes = Attrib::Gen::pvehicle(Attrib::StringToKey("hoodcar"));
        // The player's choice of hood or close view is followed only while there is a race.
        GRaceStatus::fObj = &mRace;
    }
    void TearDown() override {
        // The order matters: first the car lets go of its collection, then the base class destroys
        // the action, and last the vault whose data they were reading is unloaded.
        mCar.mVehicle.mAttributes = Attrib::Gen::pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        DriveAction::TearDown();
        Unload(mVault);
    }
    // The shake a car of the view's choice gives when it gains `step`
    // metres a frame from standing, in one frame of 1/60 s.
    tShaker ShakeOfAPull(ePlayerSettingsCameras view, float step) {
        mSettings.CurCam = view;
        if (!Make())
            return tShaker{};
        // An earlier call leaves the body at its step, so it is put back to the start before the
        // three settling frames.
        PlaceBody(bVector3(0, 0, 0));
        for (int i = 0; i < 3; ++i) // whatever the body did before, it stands
            mAction->Update(1.0f / 60.0f);
        // The control frame: the shakers are cleared and the body stands still, so a shake found
        // after the next move comes from that move. Slot 0 is the one that is read.
        ResetCameraShakers();
        mAction->Update(1.0f / 60.0f);
        EXPECT_EQ(CameraShakers[0].pAmplitude, nullptr) << "standing";
        // A step of 0.1 in one frame of 1/60 s is a speed of 6 m/s gained at once.
        PlaceBody(bVector3(step, 0, 0));
        mAction->Update(1.0f / 60.0f);
        EXPECT_EQ(mAction->GetDrivingMover()->IsHoodPOV(), view == PSC_HOOD);
        // Copied out, because the shakers are global and the next call clears them.
        const tShaker s = CameraShakers[0];
        mAction.reset();
        return s;
    }
    CountingGC mGC;
    LoadedVault mVault;
    Race mRace;
};

// The hood view shakes as an outside view would at half the pull.
TEST_F(DriveShake, TheHoodViewHalvesTheAccelerationShake) {
    // The steps are 0.1 and 0.05, and 0.05f is exactly half of 0.1f as a float, so the hood and
    // half-step results can be compared for equality and not just nearness.
    const tShaker close = ShakeOfAPull(PSC_CLOSE, 0.1f);
    const tShaker hood = ShakeOfAPull(PSC_HOOD, 0.1f);
    const tShaker half = ShakeOfAPull(PSC_CLOSE, 0.05f);
    ASSERT_NE(close.pAmplitude, nullptr);
    ASSERT_NE(hood.pAmplitude, nullptr);
    // Makes sure the strength does reach the duration; were it the same for every pull, the
    // equalities below would prove nothing.
    EXPECT_LT(hood.fDuration, close.fDuration);
    EXPECT_EQ(hood.fDuration, half.fDuration);
    EXPECT_EQ(hood.vShake.x, half.vShake.x);
    EXPECT_EQ(hood.vShake.y, half.vShake.y);
    EXPECT_EQ(hood.vShake.z, half.vShake.z);
}

// An explosion near the eye pushes the camera by its growth over the
// frame's time, halved in the hood view; a frame without time pushes
// nothing.
TEST_F(DriveShake, AnExplosionShakesByItsGrowthOverTheFrameAndNeverWithoutTime) {
    // Growth over a frame is speed times dt. Outside, 3 / 60 = 0.05; in the hood view 6 / 60 =
    // 0.1, which halves to the same 0.05. The other rows have a dt of zero or less and must leave
    // no shake in either view.
    struct Case {
        ePlayerSettingsCameras view;
        float dt, speed;
        bool shakes;
    };
    const Case cases[] = {{PSC_CLOSE, 0.0f, 3.0f, false},
                          {PSC_CLOSE, -0.1f, 3.0f, false},
                          {PSC_CLOSE, 1 / 60.0f, 3.0f, true},
                          {PSC_HOOD, 1 / 60.0f, 6.0f, true},
                          {PSC_HOOD, 0.0f, 6.0f, false}};
    // Indexed by view, 0 for close and 1 for hood; the two rows that shake fill one slot each.
    tShaker shaken[2];
    for (const Case &c : cases) {
        mSettings.CurCam = c.view;
        ASSERT_NE(Make(), nullptr);
        PlaceBody(bVector3(0, 0, 0));
        mAction->Update(1.0f / 60.0f);
        // Taken after a first frame, once the mover has placed the eye, and copied so that it
        // stays put when the camera moves. The blast then stands 3 away, well inside its maximum
        // radius of 10.
        const bVector3 eye = *mAction->GetDrivingMover()->GetCamera()->GetPosition();
        Blast blast(bVector3(eye.x + 3.0f, eye.y, eye.z));
        blast.mSpeed = c.speed;
        ResetCameraShakers();
        mAction->Update(c.dt);
        EXPECT_EQ(CameraShakers[0].pAmplitude != nullptr, c.shakes) << c.view << " dt " << c.dt;
        // Checked on the rows without a shake too, since a division by a dt of zero would show up
        // as an infinity or a NaN.
        EXPECT_TRUE(std::isfinite(CameraShakers[0].vShake.x)) << c.view << " dt " << c.dt;
        if (c.shakes)
            shaken[c.view == PSC_HOOD] = CameraShakers[0];
        // Destroyed before the next pass, so the next Make does not run while this action still
        // exists.
        mAction.reset();
    }
    // Twice the growth in the hood view shakes as much as once outside.
    EXPECT_EQ(shaken[0].fDuration, shaken[1].fDuration);
    // Equal durations alone could hide a difference in the push, so its x part, the axis the blast
    // lies on, is compared as well.
    EXPECT_EQ(shaken[0].vShake.x, shaken[1].vShake.x);
}

} // namespace
