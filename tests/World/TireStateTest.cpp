// Tyre states of a drawn car on a flat world: a braking, locked wheel lays
// skid marks; a spinning one builds up smoke time and ramps its smoke;
// grass raises dust with speed; a ghost makes no smoke; hiding the car ends
// its marks.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "AttribSys/VaultFixture.hpp"
#include "Camera/Camera.hpp"
#include "Support/FollowCamera.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/View.hpp"
#include "Support/CarInfoSupport.hpp"
#include "Support/SurfaceSupport.hpp"
#include "Support/WorldSupport.hpp"
#include "World/CarRender.hpp"
#include "World/CarRenderConn.hpp"
#include "World/SkidMaker.hpp"
#include "World/TireState.hpp"
#include "World/WorldConn.hpp"

namespace {

constexpr float kDt = 1.0f / 60.0f;

const char *kTyreVault = R"(
vault tyres
type bool 1 u8
type float 4 f32
type int 4 i32
type unsigned_char 1 u8
type unsigned_short 2 u16
type UMath::Vector4 16 f32 f32 f32 f32
type UMath::Vector3 12 f32 f32 f32
type Attrib::RefSpec 12
type TireEffectRecord 36 u32 ref ref f32 f32
class emitterdata
collection emitterdata puff
class emittergroup
field Emitters Attrib::RefSpec array
field FarClip float
collection emittergroup default
collection emittergroup smoke
Emitters emitterdata puff
FarClip 500
collection emittergroup dust
Emitters emitterdata puff
FarClip 500
class simsurface
field TireSlipEffects TireEffectRecord array
field TireSlideEffects TireEffectRecord array
field TireDriveEffects TireEffectRecord array
field TireSmokeEffects TireEffectRecord array
field Decal int
collection simsurface default
Decal -1
collection simsurface null parent default
collection simsurface unknown parent default
collection simsurface road parent default
Decal 0
TireSmokeEffects 1 emittergroup dust emittergroup dust 0 1 0 emittergroup smoke emittergroup smoke 0.5 6
collection simsurface grass parent default
Decal 2
TireDriveEffects 0 emittergroup dust emittergroup dust 3 20
class ecar
field TireOffsets UMath::Vector4 array
field TireSkidWidth float array
field SlipFX float array
field SkidFX float array
collection ecar default
collection ecar tyred
TireOffsets 1.3 0.8 0.3 0.3 1.3 -0.8 0.3 0.3 -1.3 -0.8 0.3 0.3 -1.3 0.8 0.3 0.3
TireSkidWidth 0.2 0.2 0.2 0.2
SlipFX 1 1
SkidFX 1 1
)";

class ScriptedCar : public Sim::IServiceable {
public:
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        if (!mServes || packet->Type() != RenderConn::Pkt_Car_Service::SType())
            return false;
        mFill(*static_cast<RenderConn::Pkt_Car_Service *>(packet));
        return true;
    }
    bool mServes = true;
    std::function<void(RenderConn::Pkt_Car_Service &)> mFill = [](RenderConn::Pkt_Car_Service &) {};
};

class Tyres : public ::testing::Test {
protected:
    void SetUp() override {
        mVault = Load(kTyreVault, mGC);
        ASSERT_TRUE(mVault.mOk);
        SimSurface::InitSystem();
        mSaved = gEmitterSystem;
        gEmitterSystem = &mSystem;
        WorldConn::InitServices();
        SkidSet::InitSkids(128);
    }
    void TearDown() override {
        if (mService)
            Sim::CloseService(mService);
        if (mFollow)
            View::sViews[EVIEW_PLAYER1].UnattachGameCameraMover(mFollow.get());
        View::sViews[EVIEW_PLAYER1].pCamera = nullptr;
        mFollow.reset();
        SkidSet::CloseSkids();
        WorldConn::RestoreServices();
        while (AcidEffect *e = mSystem.FirstEffect()) {
            e->UnSubscribe();
            delete e;
        }
        gEmitterSystem = mSaved;
        mWorld.reset();
        ForgetSurfaces();
        Unload(mVault);
    }
    CarRenderConn *Open(ScriptedCar *car, const char *ground) {
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(200.0f, ground));
        RenderConn::Pkt_Car_Open open;
        open.mModelHash = bStringHash("tyred");
        open.mWorldID = 12;
        open.mUsage = CarRenderUsage_AIRacer;
        mService = Sim::OpenService(UCrc32(RenderConn::kRenderServer), car, &open);
        mFollow = std::make_unique<FollowCamera>(12);
        View::sViews[EVIEW_PLAYER1].pCamera = &mFollow->mCamera;
        EXPECT_TRUE(View::sViews[EVIEW_PLAYER1].AttachGameCameraMover(mFollow.get()));
        return static_cast<CarRenderConn *>(VehicleRenderConn::Find(12));
    }
    // The car drives along x at speed.
    void Drive(float speed, int frames) {
        WorldConn::Server::Body *body = WorldConn::_Server->Find(12);
        for (int i = 0; i < frames; ++i) {
            body->velocity = bVector3(speed, 0.0f, 0.0f);
            body->matrix.v3.x += speed * kDt;
            CarRender_Service(kDt);
        }
    }
    static SimSurface Surface(const char *name) {
        return SimSurface(Attrib::FindCollection(SimSurface::ClassKey(), Attrib::StringToKey(name)));
    }

    CountingGC mGC;
    LoadedVault mVault;
    EmitterSystem mSystem;
    EmitterSystem *mSaved = nullptr;
    LoadedCarInfo mTypes{
        std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("tyred", CAR_USAGE_TYPE_RACING, "")}};
    std::unique_ptr<LoadedWorld> mWorld;
    std::unique_ptr<FollowCamera> mFollow;
    HSIMSERVICE mService = nullptr;
};

void OnAllWheels(RenderConn::Pkt_Car_Service &p, const SimSurface &surface) {
    p.mGroundState = 0xF;
    for (int i = 0; i < 4; ++i) {
        p.mSurfaces[i] = surface;
        p.mTireLoad[i] = 1000.0f;
        p.mTireToleratedSlipRatio[i] = 0.1f;
        p.mWheelSpeed[i] = 20.0f;
    }
}

TEST_F(Tyres, ALockedBrakingWheelLaysMarksUnderItAndHidingEndsThem) {
    ScriptedCar car;
    const SimSurface road = Surface("road");
    float ratio = -0.9f;
    car.mFill = [&](RenderConn::Pkt_Car_Service &p) {
        OnAllWheels(p, road);
        p.mTireSlipRatio[2] = p.mTireSlipRatio[3] = ratio;
    };
    CarRenderConn *conn = Open(&car, "road");
    ASSERT_NE(conn, nullptr);
    Drive(20.0f, 10);
    // Load ramp (1000 - 200) / 1800, times the lock beyond the tolerance.
    ASSERT_NE(conn->mTireState[2], nullptr);
    ASSERT_TRUE(conn->mTireState[2]->HasGround());
    const SkidSet *rear = conn->mTireState[2]->mSkidMaker.Current();
    ASSERT_NE(rear, nullptr);
    EXPECT_EQ(conn->mTireState[0]->mSkidMaker.Current(), nullptr) << "the front wheels roll";
    EXPECT_GE(SkidSet::NumSkidSets(), 2);
    bVector3 centre, half;
    rear->GetLastPoints(&centre, &half);
    const float bodyX = WorldConn::_Server->Find(12)->matrix.v3.x;
    EXPECT_NEAR(centre.x, bodyX - 1.3f, 0.5f);
    EXPECT_NEAR(centre.y, -0.8f, 0.05f);
    EXPECT_NEAR(centre.z, 0.0f, 0.05f) << "on the ground";
    EXPECT_NEAR(std::fabs(half.y), 0.1f, 0.02f) << "half the skid width across the path";

    // A mark of 0.1 or less lays nothing: a lock of 0.09.
    ratio = -(0.1f + 0.9f * (0.09f / (800.0f / 1800.0f)));
    Drive(20.0f, 3);
    EXPECT_EQ(conn->mTireState[2]->mSkidMaker.Current(), nullptr);
    ratio = -0.9f;
    Drive(20.0f, 3);
    EXPECT_NE(conn->mTireState[2]->mSkidMaker.Current(), nullptr);
    car.mServes = false;
    Drive(20.0f, 1);
    EXPECT_EQ(conn->mTireState[2]->mSkidMaker.Current(), nullptr);
}

TEST_F(Tyres, AWheelSpinningOnTheRoadBuildsUpItsSmokeAndAGhostMakesNone) {
    ScriptedCar car;
    const SimSurface road = Surface("road");
    bool ghost = false;
    car.mFill = [&](RenderConn::Pkt_Car_Service &p) {
        OnAllWheels(p, road);
        p.mTireSlipRatio[3] = 3.0f;
        p.mIsGhostCar = ghost;
    };
    CarRenderConn *conn = Open(&car, "road");
    ASSERT_NE(conn, nullptr);
    const int frames = 40;
    Drive(5.0f, frames);
    const float rate = (3.0f - 0.8f) / 4.2f * 7.0f;
    const float slipping = rate * kDt * static_cast<float>(frames);
    EXPECT_NEAR(conn->mTimeSlipping[3], slipping, 1e-4f);
    EXPECT_EQ(conn->mTimeSlipping[0], 0.0f);
    const AcidEffect *smoke = conn->mTireState[3]->mSmokeFX.GetGroup();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(conn->mTireState[3]->mSmokeFX.GetEmitterKey(), Attrib::StringToKey("smoke"));
    EXPECT_NEAR(smoke->mIntensity, (slipping - 0.5f) / 5.5f, 1e-4f);
    EXPECT_TRUE(smoke->IsEnabled());
    EXPECT_EQ(conn->mTireState[0]->mSmokeFX.GetGroup(), nullptr) << "no time slipping, no smoke";
    // The smoke time is held at 10 and falls at 5 a second once the wheel grips.
    Drive(5.0f, 600);
    EXPECT_EQ(conn->mTimeSlipping[3], 10.0f);

    ghost = true;
    const float before = conn->mTimeSlipping[3];
    Drive(5.0f, 10);
    EXPECT_EQ(conn->mTimeSlipping[3], before) << "a ghost's smoke time does not move";
}

TEST_F(Tyres, GrassRaisesDustWithSpeed) {
    ScriptedCar car;
    const SimSurface grass = Surface("grass");
    car.mFill = [&](RenderConn::Pkt_Car_Service &p) { OnAllWheels(p, grass); };
    CarRenderConn *conn = Open(&car, "grass");
    ASSERT_NE(conn, nullptr);
    Drive(13.0f, 5);
    const TireState &tyre = *conn->mTireState[1];
    EXPECT_EQ(tyre.mDriveFX.GetEmitterKey(), Attrib::StringToKey("dust"));
    ASSERT_NE(tyre.mDriveFX.GetGroup(), nullptr);
    EXPECT_NEAR(tyre.mDriveFX.GetGroup()->mIntensity, (13.0f - 3.0f) / 17.0f, 1e-3f);
    EXPECT_EQ(tyre.mSkidMaker.Current(), nullptr) << "rolling leaves no mark";
    // Off the ground the dust goes.
    car.mFill = [&](RenderConn::Pkt_Car_Service &p) {
        OnAllWheels(p, grass);
        p.mGroundState = 0;
    };
    Drive(13.0f, 1);
    EXPECT_EQ(tyre.mDriveFX.GetGroup(), nullptr);
}

} // namespace
