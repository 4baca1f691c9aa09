// The track-side and showcase actions: the side the showcase camera takes
// beside a rival, and what the actions feed their movers from the car.
#include "Camera/Actions/CDActionTrackCar.hpp"

#include "Camera/Movers/ShowcaseCameraMover.hpp"
#include "Camera/Movers/TrackCarCameraMover.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Database/FEOptions.hpp"
#include "Support/GameFakes.hpp"
#include "World/WorldConn.hpp"

#include "../CameraTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Fakes;

// Opens AddSimablePlayer to the tests, so a car can be entered without starting a race. The
// returned racer info is used to set its rank.
struct Race : GRaceStatus {
    GRacerInfo *Enter(ISimable *car) { return AddSimablePlayer(car); }
};

// The player's car and a rival; simulation axes (y up).
class ShowcaseSide : public ::testing::Test {
protected:
    // IsRightSide takes no arguments and works from game-wide state, so the race status is saved
    // and emptied here and the player is put in a car before each test.
    void SetUp() override {
        mSaved = GRaceStatus::fObj;
        GRaceStatus::fObj = nullptr;
        Drive(mMe, mMine);
    }
    void TearDown() override { GRaceStatus::fObj = mSaved; }
    // Writes the heading into the first row and the position into the last. The two rows between
    // keep their identity values, so this is not a full rotation, just the parts these cases rely
    // on.
    static void Put(Car &car, UMath::Vector3 at, UMath::Vector3 velocity, UMath::Vector3 heading) {
        car.mSimable.mTransform = UMath::Matrix4::kIdentity;
        car.mSimable.mTransform.v0 = UMath::Vector4(heading.x, heading.y, heading.z, 0);
        car.mSimable.mTransform.v3 = UMath::Vector4(at.x, at.y, at.z, 1);
        car.mSimable.mVelocity = velocity;
    }
    Log mLog;
    PlayerEntity mMe{mLog, true, 0};
    Car mMine{mLog, 77}, mRival{mLog, 78};
    GRaceStatus *mSaved = nullptr;
};

TEST_F(ShowcaseSide, TheOtherSideOnlyBesideARivalOnTheShownSide) {
    struct Case {
        const char *what;
        bool race, rival;
        int rank;
        UMath::Vector3 rivalAt, velocity;
        bool other;
    };
    // The player drives along +z: (0, 1, 0) x heading points to +x.
    const UMath::Vector3 ahead(0, 0, 20), still(0, 0, 0.2f);
    // With the heading along +z the side axis is (0, 1, 0) x (0, 0, 1) = (1, 0, 0). A rival at (3,
    // 0, 1) gives +3, which counts for the leader, while the second-placed car needs a negative
    // value such as -3. Distance ignores height: (5.9, 30, 0) counts as 5.9 m and is inside the 6
    // m limit.
    const Case cases[] = {
        {"no race status", false, true, 1, {3, 0, 0}, ahead, false},
        {"no rival", true, false, 1, {3, 0, 0}, ahead, false},
        {"leading, rival on the positive side", true, true, 1, {3, 0, 1}, ahead, true},
        {"leading, rival on the negative side", true, true, 1, {-3, 0, 1}, ahead, false},
        {"second, rival on the negative side", true, true, 2, {-3, 0, 1}, ahead, true},
        {"second, rival on the positive side", true, true, 2, {3, 0, 1}, ahead, false},
        {"rival 6.1 m away", true, true, 1, {6.1f, 0, 0}, ahead, false},
        {"rival just within 6 m, high above", true, true, 1, {5.9f, 30, 0}, ahead, true},
        {"third", true, true, 3, {3, 0, 1}, ahead, false},
        // Standing still (0.04 squared speed): its transform's first row,
        // here along -z, is the heading, so the sides swap.
        {"a stationary car uses its transform", true, true, 1, {-3, 0, 1}, still, true},
    };
    for (const Case &c : cases) {
        // A new race for each case, so no racer or rank carries over from the one before.
        Race race;
        GRaceStatus::fObj = c.race ? &race : nullptr;
        // The transform first points along -z, against the velocity. That stays so only for the
        // stationary case, where the side axis becomes (-1, 0, 0) and a rival at x = -3 gives +3.
        // Using the velocity there would give -3 and the wrong side.
        Put(mMine, UMath::Vector3(0, 0, 0), c.velocity, UMath::Vector3(0, 0, -1));
        // Separates the two speeds in the table, 20 and 0.2. Moving cars get a transform that
        // agrees with their velocity.
        if (c.velocity.z > 1.0f)
            mMine.mSimable.mTransform.v0 = UMath::Vector4(0, 0, 1, 0);
        Put(mRival, c.rivalAt, c.velocity, UMath::Vector3(0, 0, 1));
        // The player is entered before the rival. The rival takes rank 2 behind a leader and rank
        // 1 otherwise, so the two never share a rank.
        race.Enter(&mMine.mSimable)->SetRanking(c.rank);
        if (c.rival)
            race.Enter(&mRival.mSimable)->SetRanking(c.rank == 1 ? 2 : 1);
        EXPECT_EQ(IsRightSide(), c.other) << c.what;
        // race ends with this pass, so the global pointer must let go of it first.
        GRaceStatus::fObj = nullptr;
    }
}

// Sets up a driven car with a world body and no race status. An action can then be built and fed
// by moving the body or changing the wheel contacts.
class FollowActions : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        WorldConn::InitServices();
        mMe.mPlayer.SetRenderPort(EVIEW_PLAYER1);
        mMe.mPlayer.mPlayerSettings = &mSettings;
        Drive(mMe, mCar);
        mSaved = GRaceStatus::fObj;
        GRaceStatus::fObj = nullptr;
    }
    void TearDown() override {
        // The action is destroyed before the world services are restored, since its anchor follows
        // a body they serve.
        mAction.reset();
        GRaceStatus::fObj = mSaved;
        WorldConn::RestoreServices();
        EventSys::ClearQueues(-1);
    }
    // The car's world body at p, facing render +x.
    void PlaceBody(const bVector3 &p) {
        WorldConn::Server::Body *b = WorldConn::_Server->Find(mCar.mSimable.mWorldID);
        ASSERT_NE(b, nullptr);
        b->matrix = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                             bVector4(p.x, p.y, p.z, 1)};
    }

    Log mLog;
    ViewSlot mView1{EVIEW_PLAYER1};
    PlayerSettings mSettings;
    PlayerEntity mMe{mLog, true, 0};
    // Built without an ID of its own; the tests rely on the default being 77.
    Car mCar{mLog};
    CameraAI::Director mDirector{EVIEW_PLAYER1};
    std::unique_ptr<CameraAI::Action> mAction;
    GRaceStatus *mSaved = nullptr;
};

TEST_F(FollowActions, RunOnlyForAPlayerCarInTheWorld) {
    // World ID 0 stands for a car with no body in the world, and both actions refuse it.
    mCar.mSimable.mWorldID = 0;
    EXPECT_EQ(CDActionTrackCar::Construct(&mDirector), nullptr);
    EXPECT_EQ(CDActionShowcase::Construct(&mDirector), nullptr);
    // The car is valid again, so the next refusal comes from the missing settings alone.
    mCar.mSimable.mWorldID = 77;
    mMe.mPlayer.mPlayerSettings = nullptr;
    EXPECT_EQ(CDActionTrackCar::Construct(&mDirector), nullptr);
    mMe.mPlayer.mPlayerSettings = &mSettings;
    mAction.reset(CDActionTrackCar::Construct(&mDirector));
    ASSERT_NE(mAction, nullptr);
    EXPECT_EQ(mAction->GetName().mHash32, CameraAI::ActionKey("CDActionTrackCar").mHash32);
    EXPECT_EQ(mAction->GetNext().mHash32, 0u);
    ASSERT_NE(mAction->GetMover(), nullptr);
    EXPECT_EQ(mAction->GetMover()->GetType(), CM_TRACK_CAR);
    // The argument is evaluated first, so the showcase action is built while the track-side action
    // still exists; reset destroys the old one afterwards.
    mAction.reset(CDActionShowcase::Construct(&mDirector));
    ASSERT_NE(mAction, nullptr);
    EXPECT_EQ(mAction->GetMover()->GetType(), CM_SHOWCASE);
}

// No wheel down: the track-side action says the car is off the ground; the
// showcase action leaves the flag alone.
TEST_F(FollowActions, TheTrackSideActionFollowsTheWheelsOnTheGround) {
    auto *track = static_cast<CDActionTrackCar *>(CDActionTrackCar::Construct(&mDirector));
    mAction.reset(track);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetAnchor()->mWorldID, 77u);
    PlaceBody(bVector3(10, 20, 3));
    // The flag is worked out again in each Update: four wheels down sets it, and zero wheels
    // clears it below.
    mCar.mChassis.mOnGround = 4;
    track->Update(1.0f / 60.0f);
    EXPECT_TRUE(track->GetAnchor()->mIsTouchingGround);
    EXPECT_FLOAT_EQ(track->GetAnchor()->mGeomPos.x, 10.0f);
    mCar.mChassis.mOnGround = 0;
    track->Update(1.0f / 60.0f);
    EXPECT_FALSE(track->GetAnchor()->mIsTouchingGround);

    auto *show = static_cast<CDActionShowcase *>(CDActionShowcase::Construct(&mDirector));
    // This destroys the track-side action, so track must not be used from here on.
    mAction.reset(show);
    ASSERT_NE(show, nullptr);
    // Set by hand while the chassis still reports no wheel on the ground. If the showcase action
    // copied the wheel state as the other does, the flag would be false after Update.
    show->GetAnchor()->mIsTouchingGround = true;
    show->Update(1.0f / 60.0f);
    EXPECT_TRUE(show->GetAnchor()->mIsTouchingGround);
}

} // namespace
