// The car render connection: opened through the factory, loaded through the
// car loader, refused past the table's four; and the pose it draws: body
// roll, pitch and ride height from a scripted packet sequence, steering and
// wheel spin, the wheels kept where the physics put them.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AttribSys/VaultFixture.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Camera/Camera.hpp"
#include "Support/FollowCamera.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/Render.hpp"
#include "Render/View.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarRender.hpp"
#include "World/CarRenderConn.hpp"
#include "World/RenderConn.hpp"
#include "World/WorldConn.hpp"
#include "Render/ShaperLights.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"

#include <algorithm>

// Drives a car's render connection with packets that the tests write themselves. The fixture loads
// a small tuning vault, opens the render service for a ScriptedCar and advances one frame at a
// time through Frame. In each frame the connection asks the ScriptedCar for its packet, and the
// tests then read the resulting pose from the connection. Velocity and acceleration are written
// into the world server's body record with the same id. Player one's view and the frame memory
// pointers are shared globals, so they are reset after use.
extern int eFrameCounter;

namespace {

// Degrees to radians, rounded to six decimals. A rate of 14 degrees a second over one kDt frame
// gives 14 * 0.017453 / 60, about 0.00407 rad, which is how the expected steps below are built.
constexpr float kDeg = 0.017453f;
constexpr float kDt = 1.0f / 60.0f;

// The drawn car's tuning: degrees, g for the full angle, degrees a second.
const char *kCarVault = R"(
vault rendercars
type bool 1 u8
type float 4 f32
type int 4 i32
type UMath::Vector4 16 f32 f32 f32 f32
type UMath::Vector3 12 f32 f32 f32
type RoadNoiseRecord 16 f32 f32 f32 f32
class ecar
field IsSkinned bool
field TireOffsets UMath::Vector4 array
field MaxTireSteer float
field SteerSpeed float
field BodySquat UMath::Vector3
field BodyDive UMath::Vector3
field BodyRoll UMath::Vector3
field WheelWell float
field MinRideHeight float
field MaxRideHeight float
field WheelSpokeCount int
field RoadNoise float
collection ecar default
collection ecar posed
TireOffsets 1.3 0.8 0.3 0.3 1.3 -0.8 0.3 0.3 -1.3 -0.8 0.3 0.3 -1.3 0.8 0.3 0.3
MaxTireSteer 32
SteerSpeed 240
BodySquat 1.5 0.6 12
BodyDive 2 0.9 15
BodyRoll 2.5 0.9 14
WheelWell 30
MinRideHeight 2
MaxRideHeight 6
RoadNoise 2
collection ecar bare
class simsurface
field RenderNoise RoadNoiseRecord
collection simsurface default
collection simsurface null parent default
collection simsurface smooth parent default
RenderNoise 10 0.5 2 12
collection simsurface rough parent default
RenderNoise 6 2 0 10
)";

// Finds a surface by its collection name in the vault text, so the fixture's vault has to be
// loaded before this is called.
SimSurface Surface(const char *name) {
    return SimSurface(Attrib::FindCollection(SimSurface::ClassKey(), Attrib::StringToKey(name)));
}

// A car whose render packets a test writes.
class ScriptedCar : public Sim::IServiceable {
public:
    // Every request is counted, even a refused one, while the view flag is noted only for packets
    // that are answered. The type is compared before the cast because static_cast checks nothing
    // at run time.
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        ++mCalls;
        if (!mServes || packet->Type() != RenderConn::Pkt_Car_Service::SType())
            return false;
        auto &p = *static_cast<RenderConn::Pkt_Car_Service *>(packet);
        mSeenInView.push_back(p.mInView);
        if (mFill)
            mFill(p);
        return true;
    }
    // Set to false to make the car refuse its packets; the connection then hides the car until a
    // later frame is served.
    bool mServes = true;
    int mCalls = 0;
    std::vector<bool> mSeenInView;
    // Runs on each packet that is served, so a lambda capturing by reference can change its inputs
    // between frames. Left empty, the packet goes back as it came.
    std::function<void(RenderConn::Pkt_Car_Service &)> mFill;
};

// Each test gets its own vault, car types and world services. Connections opened through Open are
// remembered in mServices and closed in TearDown, so a test closes one itself only when it needs
// the place in the table.
class CarRenderConnTest : public ::testing::Test {
protected:
    void SetUp() override {
        mVault = Load(kCarVault, mGC);
        ASSERT_TRUE(mVault.mOk);
        WorldConn::InitServices();
    }
    // The order matters: connections close while the world services and the vault still exist, and
    // the camera mover is taken off the view before reset destroys it, since the view would
    // otherwise keep pointers into a deleted FollowCamera.
    void TearDown() override {
        for (HSIMSERVICE s : mServices)
            Sim::CloseService(s);
        mServices.clear();
        if (mFollow) {
            View::sViews[EVIEW_PLAYER1].UnattachGameCameraMover(mFollow.get());
            View::sViews[EVIEW_PLAYER1].pCamera = nullptr;
        }
        mFollow.reset();
        WorldConn::RestoreServices();
        Unload(mVault);
    }

    // Opens a connection for the client and looks it up again by id. The type is passed as a hash,
    // so it has to be one of the names in mTypes. A refused open returns null and leaves mServices
    // as it was, so TearDown has nothing extra to close.
    CarRenderConn *Open(ScriptedCar *client, WUID id, const char *type = "posed") {
        RenderConn::Pkt_Car_Open open;
        open.mModelHash = bStringHash(type);
        open.mWorldID = id;
        open.mUsage = CarRenderUsage_AIRacer;
        HSIMSERVICE s = Sim::OpenService(UCrc32(RenderConn::kRenderServer), client, &open);
        if (!s)
            return nullptr;
        mServices.push_back(s);
        return static_cast<CarRenderConn *>(VehicleRenderConn::Find(id));
    }
    // The body record the world service keeps for a car.
    static WorldConn::Server::Body *Body(WUID id) { return WorldConn::_Server->Find(id); }
    // Player one's camera follows the car, so it always animates.
    void FollowCar(WUID id) {
        // The view holds raw pointers to the camera and the mover, both inside mFollow, so mFollow
        // has to outlive the attachment. Detach the old one before calling this a second time.
        mFollow = std::make_unique<FollowCamera>(id);
        View::sViews[EVIEW_PLAYER1].pCamera = &mFollow->mCamera;
        ASSERT_TRUE(View::sViews[EVIEW_PLAYER1].AttachGameCameraMover(mFollow.get()));
    }
    // One simulated frame: the counter moves on, loading is updated, then the cars are served with
    // kDt. Loading comes before serving, so the first call after Open already brings a car from
    // S_Loaded to S_Updated.
    static void Frame() {
        ++eFrameCounter;
        RenderConn::UpdateLoading();
        CarRender_Service(kDt);
    }

    CountingGC mGC;
    LoadedVault mVault;
    // Two racing car types whose names match vault collections: "posed" has the full tuning,
    // "bare" has none of its own.
    LoadedCarInfo mTypes{
        std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("posed", CAR_USAGE_TYPE_RACING, ""),
                                 CarInfoWriter::MakeCarType("bare", CAR_USAGE_TYPE_RACING, "")}};
    std::vector<HSIMSERVICE> mServices;
    std::unique_ptr<FollowCamera> mFollow;
};

TEST_F(CarRenderConnTest, TheCarLoadsThenShowsOnlyOnServedFrames) {
    ScriptedCar car;
    CarRenderConn *conn = Open(&car, 31);
    ASSERT_NE(conn, nullptr);
    // Nothing of the car is on the disc: it has its render record at once.
    EXPECT_EQ(conn->mState, VehicleRenderConn::S_Loaded);
    EXPECT_EQ(conn->GetWorldID(), 31u);
    EXPECT_NE(conn->GetBodyMatrix(), nullptr);
    Frame();
    EXPECT_EQ(conn->mState, VehicleRenderConn::S_Updated);
    ASSERT_NE(conn->GetRenderInfo(), nullptr);
    EXPECT_TRUE(conn->CanRender());
    // The refused frame still counts as a fetch. Three frames with one refusal give a fetch count
    // of 3 and a served count of 2.
    car.mServes = false;
    Frame();
    EXPECT_FALSE(conn->CanRender());
    EXPECT_TRUE(conn->GetFlags() & CarRenderConn::CF_HIDDEN);
    car.mServes = true;
    Frame();
    EXPECT_TRUE(conn->CanRender());
    EXPECT_FALSE(conn->GetFlags() & CarRenderConn::CF_HIDDEN);
    EXPECT_EQ(conn->GetFetchCount(), 3u);
    EXPECT_EQ(conn->GetServedCount(), 2u);
}

TEST_F(CarRenderConnTest, AFifthCarIsRefusedWithOneMessageAndTheFourStay) {
    constexpr WUID kRoom = VehicleRenderConn::kMaxConnections;
    // The expected message below spells out the number 4, so a changed limit stops the build here
    // instead of failing on the text.
    static_assert(kRoom == 4, "the simulation's limit of vehicles");
    ScriptedCar cars[kRoom + 1];
    for (WUID id = 1; id <= kRoom; ++id)
        ASSERT_NE(Open(&cars[id - 1], id), nullptr) << id;
    const std::string out = CaughtPrints([&] { EXPECT_EQ(Open(&cars[kRoom], kRoom + 1), nullptr); });
    EXPECT_EQ(out, "CarRenderConn: refused: the render table holds 4 vehicles\n");
    EXPECT_EQ(VehicleRenderConn::GetList().size(), kRoom);
    EXPECT_EQ(VehicleRenderConn::Find(kRoom + 1), nullptr);
    Frame();
    // The refused car was never connected, so no frame asks it for a packet, while the four
    // accepted ones still draw.
    EXPECT_EQ(cars[kRoom].mCalls, 0);
    for (WUID id = 1; id <= kRoom; ++id)
        EXPECT_TRUE(VehicleRenderConn::Find(id)->CanRender()) << id;
    // Room again once one goes.
    Sim::CloseService(mServices.front());
    // The closed handle leaves the list at once; TearDown would close it a second time otherwise.
    mServices.erase(mServices.begin());
    EXPECT_NE(Open(&cars[kRoom], kRoom + 1), nullptr);
}

// A car loaded at once commits the render assets through the event queue;
// one spooled in does not.
TEST_F(CarRenderConnTest, OpeningACarPostsOneCommitOfTheRenderAssetsUnlessItIsSpooled) {
    EventTest::Start();
    ScriptedCar now, spooled;
    ASSERT_NE(Open(&now, 21), nullptr);
    EXPECT_EQ(EventTest::FlushRecorded(0), std::vector<std::string>{"ECommitRenderAssets"});
    // Written out by hand because the Open helper has no way to ask for a spooled load. The handle
    // still goes into mServices so that TearDown closes it.
    RenderConn::Pkt_Car_Open open;
    open.mModelHash = bStringHash("posed");
    open.mWorldID = 22;
    open.mUsage = CarRenderUsage_AIRacer;
    open.mSpoolLoad = true;
    HSIMSERVICE s = Sim::OpenService(UCrc32(RenderConn::kRenderServer), &spooled, &open);
    ASSERT_NE(s, nullptr);
    mServices.push_back(s);
    EXPECT_NE(VehicleRenderConn::Find(22), nullptr);
    EXPECT_TRUE(EventTest::FlushRecorded(0).empty());
    EventSys::ClearQueues(-1);
}

TEST_F(CarRenderConnTest, AStillCarLeansOnlyByItsDriveshaftAndSitsAtItsRideHeight) {
    ScriptedCar car;
    car.mFill = [](RenderConn::Pkt_Car_Service &p) {
        // Full roll and pitch are requested, but with no velocity in the body record they have no
        // effect. Only the driveshaft's 0.01 rad is left to show.
        p.mExtraBodyRoll = p.mExtraBodyPitch = 1.0f;
        p.mDriveshaftInducedBodyRoll = 0.01f;
    };
    CarRenderConn *conn = Open(&car, 40);
    ASSERT_NE(conn, nullptr);
    FollowCar(40);
    WorldConn::Server::Body *body = Body(40);
    ASSERT_NE(body, nullptr);
    body->matrix.v3 = bVector4(100.0f, 50.0f, 2.0f, 1.0f);
    body->acceleration = bVector3(0.0f, 6.0f, 0.0f); // hard cornering, but standing
    // The lean moves at the BodyRoll rate, about 0.00407 rad a frame, so the expected values run
    // 0.00407, 0.00814, 0.01, 0.01: the third frame is cut off at the target.
    const float step = 14.0f * kDeg * kDt;
    float expected = 0.0f;
    for (int frame = 0; frame < 4; ++frame) {
        Frame();
        expected = std::fmin(expected + step, 0.01f);
        EXPECT_NEAR(conn->mExtraBodyAngle.x, expected, 1e-6f) << frame;
        EXPECT_EQ(conn->mExtraBodyAngle.y, 0.0f);
    }
    // Ride height: min + 0.5 of the range, in inches, over the body less 3 cm.
    const float lift = (2.0f + 0.5f * 4.0f) * 0.0254f;
    // With the body at 2.0 the lift is 4 inches, 0.1016 m, so the drawn height is 2.0 - 0.03 +
    // 0.1016 = 2.0716.
    EXPECT_NEAR(conn->GetPose().mRenderMatrix.v3.z, 2.0f - 0.03f + lift, 1e-4f);
    EXPECT_NEAR(conn->GetPose().mRenderMatrix.v1.z, std::sin(expected), 2e-4f);
}

TEST_F(CarRenderConnTest, CorneringRollsAndBrakingDivesTowardTheirTargets) {
    ScriptedCar car;
    car.mFill = [](RenderConn::Pkt_Car_Service &p) { p.mExtraBodyRoll = p.mExtraBodyPitch = 1.0f; };
    CarRenderConn *conn = Open(&car, 41);
    ASSERT_NE(conn, nullptr);
    FollowCar(41);
    WorldConn::Server::Body *body = Body(41);
    // A moving car is needed here: the same kind of acceleration on a standing car does not lean
    // it.
    body->velocity = bVector3(20.0f, 0.0f, 0.0f);
    // 0.5 g to the left, 1 g of braking.
    body->acceleration = bVector3(-1.0f / 0.102041f, 0.5f / 0.102041f, 0.0f);
    const float lat = 0.5f, fwd = -1.0f;
    // The g range from -0.9 to 0.9 maps onto -1 to 1 and is then scaled by the full angle. For 0.5
    // g this is 2 * (1.4 / 1.8) - 1 = 0.556, so the roll target is 2.5 * 0.556, about 1.39
    // degrees.
    const float rollTarget = 2.5f * kDeg * (2.0f * ((lat + 0.9f) / 1.8f) - 1.0f);
    const float pitchTarget = 2.0f * kDeg * (2.0f * ((-fwd * 0.102041f + 0.9f) / 1.8f) - 1.0f);
    float roll = 0.0f, pitch = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        Frame();
        // At 14 / 60 = 0.233 degrees a frame, the roll needs six frames for its 1.39 degrees. The
        // dive target is only about 0.23 degrees, under one frame's step of 0.25, so it is reached
        // in the first frame.
        roll = std::fmin(roll + 14.0f * kDeg * kDt, rollTarget);
        pitch = std::fmin(pitch + 15.0f * kDeg * kDt, pitchTarget);
        ASSERT_NEAR(conn->mExtraBodyAngle.x, roll, 1e-5f) << frame;
        ASSERT_NEAR(conn->mExtraBodyAngle.y, pitch, 1e-5f) << frame;
    }
    // Exact equality is possible because fmin returns the target itself once the step would pass
    // it. These two lines prove that 30 frames were enough to arrive.
    EXPECT_EQ(roll, rollTarget);
    EXPECT_EQ(pitch, pitchTarget);
    // Braking at 0.2 g is inside the dead zone: the body settles back level.
    body->acceleration = bVector3(-0.19f / 0.102041f, 0.0f, 0.0f);
    for (int frame = 0; frame < 120; ++frame)
        Frame();
    // Both angles come back to exactly zero, not merely near it: the lateral acceleration is gone
    // too, and 120 frames are two full seconds of settling.
    EXPECT_EQ(conn->mExtraBodyAngle.y, 0.0f);
    EXPECT_EQ(conn->mExtraBodyAngle.x, 0.0f);
}

TEST_F(CarRenderConnTest, TheWheelsStayWhereThePhysicsPutThemWhileTheBodyLeans) {
    ScriptedCar car;
    car.mFill = [](RenderConn::Pkt_Car_Service &p) {
        p.mExtraBodyRoll = 1.0f;
        for (int i = 0; i < 4; ++i)
            p.mCompressions[i] = 0.01f * static_cast<float>(i);
    };
    CarRenderConn *conn = Open(&car, 42);
    ASSERT_NE(conn, nullptr);
    FollowCar(42);
    WorldConn::Server::Body *body = Body(42);
    body->matrix.v3 = bVector4(10.0f, 20.0f, 1.0f, 1.0f);
    body->velocity = bVector3(15.0f, 0.0f, 0.0f);
    body->acceleration = bVector3(0.0f, 0.8f / 0.102041f, 0.0f);
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    // Guards the checks below: on a level body the wheels would sit right even if nothing made up
    // for the lean.
    ASSERT_GT(conn->mExtraBodyAngle.x, 0.01f);
    const CarRenderConn::Pose &pose = conn->GetPose();
    const float offsets[4][2] = {{1.3f, 0.8f}, {1.3f, -0.8f}, {-1.3f, -0.8f}, {-1.3f, 0.8f}};
    for (int i = 0; i < 4; ++i) {
        bMatrix4 world;
        // The tyre matrices are relative to the leaning render matrix, so the two are multiplied
        // to get the world position. The result must contain neither lean nor ride height. Wheel
        // 3, for example, sits at 1.0 - 0.03 + 0.3 + 0.03 = 1.30.
        bMulMatrix(&world, &pose.mRenderMatrix, &pose.mTireMatrices[i]);
        EXPECT_NEAR(world.v3.x, 10.0f + offsets[i][0], 1e-4f) << i;
        EXPECT_NEAR(world.v3.y, 20.0f + offsets[i][1], 1e-4f) << i;
        EXPECT_NEAR(world.v3.z, 1.0f - 0.03f + 0.3f + 0.01f * static_cast<float>(i), 1e-4f) << i;
    }
}

TEST_F(CarRenderConnTest, FrontWheelsSteerAtTheirRateUpToTheLockAndTheSpokesNeverStand) {
    ScriptedCar car;
    // Captured by reference below, so assigning a new value here changes what the next frame's
    // packet says.
    float steer = 0.3f, speed = 10.0f;
    car.mFill = [&](RenderConn::Pkt_Car_Service &p) {
        p.mSteering[0] = p.mSteering[1] = steer;
        for (float &w : p.mWheelSpeed)
            w = speed;
    };
    CarRenderConn *conn = Open(&car, 43);
    ASSERT_NE(conn, nullptr);
    FollowCar(43);
    // 240 degrees a second is 4 degrees, about 0.0698 rad, a frame. Four frames give 0.279 and a
    // fifth would give 0.349, so the fifth frame stops at the requested 0.3.
    const float step = 240.0f * kDeg * kDt;
    Frame(); // loads and takes the first step
    EXPECT_NEAR(conn->mSteering[0], step, 1e-6f);
    Frame();
    Frame();
    EXPECT_NEAR(conn->mSteering[1], 3.0f * step, 1e-5f);
    Frame();
    Frame();
    EXPECT_EQ(conn->mSteering[0], 0.3f);
    steer = 1.0f;
    for (int i = 0; i < 20; ++i)
        Frame();
    // The request of 1.0 rad is beyond the lock, so the wheel ends at MaxTireSteer, 32 degrees or
    // about 0.559 rad.
    EXPECT_NEAR(conn->mSteering[0], 32.0f * kDeg, 1e-6f);

    // Standing: the wheel turns by speed / radius; driving past 4 m/s the
    // turn is held under 2/7 of a spoke gap.
    const float before = conn->mRoll[2];
    Frame();
    // 10 / 0.3 / 60 is about 0.556 rad a frame. That is more than the moving car's limit of
    // (1.2566 - 0.03) * 2 / 7, about 0.350, so the check after it really meets the limit.
    EXPECT_NEAR(conn->mRoll[2] - before, speed / 0.3f * kDt, 1e-5f);
    Body(43)->velocity = bVector3(12.0f, 0.0f, 0.0f);
    const float gap = 6.2831855f / 5.0f;
    const float start = conn->mRoll[2];
    Frame();
    float turned = conn->mRoll[2] - start;
    // The roll angle may wrap at a full turn between the two readings; adding one turn recovers
    // the real step.
    if (turned < 0.0f)
        turned += 6.2831855f;
    EXPECT_NEAR(turned, (gap - 0.03f) * 2.0f / 7.0f, 1e-5f);
}

TEST_F(CarRenderConnTest, TheCarIsInViewOnceDrawnInAPlayerViewAndTheHoodCameraSeesNoLean) {
    ScriptedCar car;
    car.mFill = [](RenderConn::Pkt_Car_Service &p) { p.mExtraBodyRoll = 1.0f; };
    CarRenderConn *conn = Open(&car, 44);
    ASSERT_NE(conn, nullptr);
    Frame();
    Frame();
    ASSERT_EQ(car.mSeenInView.size(), 2u);
    EXPECT_FALSE(car.mSeenInView.back());
    // Not anchored, never drawn: the body does not animate.
    WorldConn::Server::Body *body = Body(44);
    body->velocity = bVector3(15.0f, 0.0f, 0.0f);
    body->acceleration = bVector3(0.0f, 0.8f / 0.102041f, 0.0f);
    Frame();
    EXPECT_EQ(conn->mExtraBodyAngle.x, 0.0f);

    FollowCar(44);
    // The camera is placed five metres to the side, which is the distance the connection should
    // report after the draw.
    mFollow->mCamera.GetCurrentKey().Position = bVector3(0.0f, 5.0f, 0.0f);
    gFrameTraceOn = true;
    FrameTraceClear();
    RenderCars(&View::sViews[EVIEW_PLAYER1], 0, 0);
    int drawn = 0;
    // Counts trace entries by name, since RenderCars also records itself and other passes.
    for (int i = 0; i < FrameTraceCount(); ++i)
        drawn += std::string(FrameTraceEntries()[i].Name) == "CarRenderInfo::Render";
    gFrameTraceOn = false;
    EXPECT_EQ(drawn, 1);
    EXPECT_NEAR(conn->mDistanceToView, 5.0f, 0.04f);
    // Being drawn shows up in the packet of the following frame, so one more frame has to run
    // before the flag is read.
    Frame();
    EXPECT_TRUE(car.mSeenInView.back());
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_GT(conn->mExtraBodyAngle.x, 0.0f);

    // The cockpit camera of the car does not draw it; the hood camera draws
    // the body as the physics hold it.
    mFollow->mRenderCar = false;
    gFrameTraceOn = true;
    FrameTraceClear();
    RenderCars(&View::sViews[EVIEW_PLAYER1], 0, 0);
    EXPECT_EQ(FrameTraceCount(), 1); // only the entry point itself
    gFrameTraceOn = false;
}

// The body shakes with the roughest surface under a grounded tyre, scaled by
// the car's own RoadNoise (2), growing with speed over the record's range; a
// blown-out tyre on the ground adds its own shaking; a side of the car with
// no wheel down only lifts. The lift follows the tyres' offsets.
TEST_F(CarRenderConnTest, RoadNoiseFollowsTheRoughestSurfaceUnderTheWheelsDown) {
    struct Record {
        float Frequency, Amplitude, MinSpeed, MaxSpeed;
    };
    // The first two repeat the RenderNoise rows of the vault; the third is the shaking of a
    // blown-out tyre, which no vault row supplies.
    const Record smooth{10, 0.5f, 2, 12}, rough{6, 2, 0, 10}, blowOut{4, 1, 0, 10};
    struct Case {
        const char *Name;
        const char *Surfaces[4];
        // Bit masks with one bit per wheel in the order of TireOffsets: front left 1, front right
        // 2, rear right 4, rear left 8. So 12 is the rear axle alone and 14 is everything but the
        // front left.
        int Grounded, BlownOut;
        float Speed;
        int Disabled;
        std::vector<Record> Want;
    } cases[] = {
        {"all down on smooth", {"smooth", "smooth", "smooth", "smooth"}, 15, 0, 7.0f, 0, {smooth}},
        {"the front on rough", {"rough", "rough", "smooth", "smooth"}, 15, 0, 7.0f, 0, {rough}},
        {"rough under a wheel in the air", {"rough", "smooth", "smooth", "smooth"}, 14, 0, 7.0f, 0, {smooth}},
        {"only the rear down", {"smooth", "smooth", "smooth", "smooth"}, 12, 0, 7.0f, 0, {smooth}},
        {"only the front left down", {"rough", "rough", "rough", "rough"}, 1, 0, 7.0f, 0, {rough}},
        {"a blow-out down", {"smooth", "smooth", "smooth", "smooth"}, 15, 4, 7.0f, 0, {smooth, blowOut}},
        {"a blow-out in the air", {"smooth", "smooth", "smooth", "smooth"}, 11, 4, 7.0f, 0, {smooth}},
        {"slower than the range", {"smooth", "smooth", "smooth", "smooth"}, 15, 0, 1.5f, 0, {}},
        {"no surface record", {"null", "null", "null", "null"}, 15, 0, 7.0f, 0, {}},
        {"switched off", {"rough", "rough", "rough", "rough"}, 15, 0, 7.0f, 1, {}},
    };
    WUID id = 50;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedCar car;
        car.mFill = [&](RenderConn::Pkt_Car_Service &p) {
            p.mGroundState = c.Grounded;
            p.mBlowOuts = c.BlownOut;
            for (int i = 0; i < 4; ++i)
                p.mSurfaces[i] = Surface(c.Surfaces[i]);
        };
        CarRenderConn *conn = Open(&car, id);
        ASSERT_NE(conn, nullptr);
        FollowCar(id);
        Body(id)->velocity = bVector3(c.Speed, 0.0f, 0.0f);
        Tweak_DisableRoadNoise = c.Disabled;
        bool moved = false;
        for (int frame = 0; frame < 12; ++frame) {
            Frame();
            const float t = conn->mAnimTime;
            float roll = 0.0f, pitch = 0.0f;
            for (const Record &r : c.Want) {
                // Speed sets both strength and frequency. At 7 m/s on smooth, k = (7 - 2) / (12 -
                // 2) = 0.5, so the roll swings by 2 * 0.5 * 0.5 = 0.5 degrees at 5 cycles a
                // second, and the pitch by half of that.
                const float k = std::clamp((c.Speed - r.MinSpeed) / (r.MaxSpeed - r.MinSpeed), 0.0f, 1.0f);
                const float a = 2.0f * r.Amplitude * kDeg * k, f = r.Frequency * k;
                // The blow-out record acts through the blown tyres on the ground alone. With masks
                // 15 and 4 that leaves wheel bit 4, so its pitch and roll follow the one-sided
                // rule even though all four wheels are down.
                const int tires = r.Frequency == blowOut.Frequency ? c.Grounded & c.BlownOut : c.Grounded;
                float p = a * 0.5f * std::sin(6.2831855f * f * t);
                float q = a * std::sin(6.2831855f * f * (t + 0.33f));
                // Masks 3 and 12 are the front and rear axles, 9 and 6 the left and right sides.
                // With a whole end or side off the ground the swing keeps one sign, so the
                // unsupported part rises and never dips.
                p = !(tires & 3) ? std::fabs(p) : !(tires & 12) ? -std::fabs(p) : p;
                q = !(tires & 9) ? std::fabs(q) : !(tires & 6) ? -std::fabs(q) : q;
                pitch += p;
                roll += q;
            }
            ASSERT_NEAR(conn->mRoadNoise.y, pitch, 1e-6f) << frame;
            ASSERT_NEAR(conn->mRoadNoise.x, roll, 1e-6f) << frame;
            // The lift is the largest of the pitch and roll displacements at the tyre offsets, 1.3
            // along the car and 0.8 across it, and never below zero. The two are not added
            // together.
            const float lift = std::fmax(std::fmax(0.0f, 1.3f * std::sin(pitch)),
                                         std::fmax(-1.3f * std::sin(pitch), 0.8f * std::sin(roll)));
            ASSERT_NEAR(conn->mRoadNoise.z, std::fmax(lift, -0.8f * std::sin(roll)), 1e-6f) << frame;
            moved = moved || conn->mRoadNoise.x != 0.0f;
        }
        // Checks that the cases expecting noise did move at some point, as comparing zeros frame
        // after frame would pass too.
        EXPECT_EQ(moved, !c.Want.empty());
        Tweak_DisableRoadNoise = 0;
        if (mFollow) {
            View::sViews[EVIEW_PLAYER1].UnattachGameCameraMover(mFollow.get());
            View::sViews[EVIEW_PLAYER1].pCamera = nullptr;
            mFollow.reset();
        }
        // Each case gives its place back: the table holds four vehicles, so the fifth of these ten
        // cases would otherwise be refused. The connection also has to go before this iteration's
        // ScriptedCar does.
        Sim::CloseService(mServices.back());
        mServices.pop_back();
        ++id;
    }
}

// The icon above the car is drawn after the car, its matrix in frame
// memory: a car without an icon asks for none; out of frame memory the icon
// is left out and the shortfall of one matrix is counted.
TEST_F(CarRenderConnTest, TheBillboardIconTakesAMatrixOfFrameMemoryAfterTheCar) {
    ScriptedCar car;
    CarRenderConn *conn = Open(&car, 47);
    ASSERT_NE(conn, nullptr);
    FollowCar(47);
    mFollow->mCamera.GetCurrentKey().Position = bVector3(0.0f, 8.0f, 2.0f);
    Frame();
    ASSERT_TRUE(conn->CanRender());
    uint8_t *const pos = CurrentBufferPos, *const end = CurrentBufferEnd;
    static uint8_t none[16];
    // Position and end are made equal, so no request for frame memory can succeed and each one
    // adds its size to the failure amount. The real pointers are put back at the end of the test.
    CurrentBufferPos = CurrentBufferEnd = none;
    FrameMallocFailed = 0;
    TextureInfo icon{};
    auto shortfall = [&](TextureInfo *texture) {
        conn->mIconTexture = texture;
        const unsigned int before = FrameMallocFailAmount;
        RenderCars(&View::sViews[EVIEW_PLAYER1], 0, 0);
        return FrameMallocFailAmount - before;
    };
    // Other parts of the draw may also ask for frame memory, so the draw without an icon serves as
    // the baseline and only the difference is held against one matrix.
    const unsigned int bare = shortfall(nullptr);
    EXPECT_EQ(shortfall(&icon) - bare, sizeof(bMatrix4));
    EXPECT_EQ(FrameMallocFailed, 1);
    EXPECT_EQ(shortfall(nullptr), bare);
    conn->mIconTexture = nullptr;
    CurrentBufferPos = pos, CurrentBufferEnd = end;
    FrameMallocFailed = 0;
}

TEST_F(CarRenderConnTest, ACarTypeWithoutTuningUsesFiveSpokesAndAStraightBody) {
    ScriptedCar car;
    car.mFill = [](RenderConn::Pkt_Car_Service &p) {
        p.mExtraBodyRoll = 1.0f;
        p.mSteering[0] = 0.4f;
    };
    CarRenderConn *conn = Open(&car, 45, "bare");
    ASSERT_NE(conn, nullptr);
    FollowCar(45);
    Body(45)->velocity = bVector3(15.0f, 0.0f, 0.0f);
    Body(45)->acceleration = bVector3(0.0f, 0.8f / 0.102041f, 0.0f);
    for (int i = 0; i < 10; ++i)
        Frame();
    // Five spokes are the fallback when no WheelSpokeCount is given, making the separation 2 * pi
    // / 5, about 1.257 rad.
    EXPECT_FLOAT_EQ(conn->mSpokeSeparationDistance, 6.2831855f / 5.0f);
    EXPECT_EQ(conn->mExtraBodyAngle.x, 0.0f);
    // Without MaxTireSteer the requested 0.4 rad comes out as zero steering.
    EXPECT_EQ(conn->mSteering[0], 0.0f);
    // Without offsets the wheels sit at the body's origin with 0.3 m tyres.
    EXPECT_EQ(conn->mTireRadius[3], 0.3f);
}

} // namespace
