// Tyre states of a drawn car on a flat world: a braking, locked wheel lays
// skid marks; a spinning one builds up smoke time and ramps its smoke;
// grass raises dust with speed; a ghost makes no smoke; hiding the car ends
// its marks; the wheel-arch fields ring the drawn wheels and carry small
// smoke round them.

#include <algorithm>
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
#include "Render/AcidEmitter.hpp"
#include "Render/AcidForceField.hpp"
#include "Render/AcidParticleCloud.hpp"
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
field Size UMath::Vector4
field Life float
collection emitterdata puff
collection emitterdata smokeball
Size 0.1 0.1 0.1 0.1
Life 4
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
field ExtraPitch float
collection ecar default
collection ecar tyred
ExtraPitch 3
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

bVector3 Minus(const bVector3 &a, const bVector3 &b) {
    return bVector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
float Dot3(const bVector3 &a, const bVector3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(const bVector3 &a) {
    return std::sqrt(Dot3(a, a));
}
bVector3 Along(const bVector3 &from, const bVector3 &to, float distance) {
    const bVector3 d = Minus(to, from);
    const float l = Length(d);
    return bVector3(from.x + d.x / l * distance, from.y + d.y / l * distance, from.z + d.z / l * distance);
}
float SegmentDistance(const bVector3 &p, const bVector3 &a, const bVector3 &b) {
    const bVector3 ab = Minus(b, a);
    const float t = std::clamp(Dot3(Minus(p, a), ab) / Dot3(ab, ab), 0.0f, 1.0f);
    return Length(Minus(p, bVector3(a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t)));
}

// The arch of a wheel as the test sees it: eight points from behind and
// below the wheel up over its top and down in front to under it, 1.2 tyre
// radii out, 0.05 to the car's left, in the plane of the wheel as drawn.
struct Arch {
    bVector3 point[8];
};

Arch ArchOf(const bVector3 &centre, const bVector3 &ahead, const bVector3 &left, const bVector3 &up,
            float radius) {
    Arch a;
    for (int k = 0; k < 8; ++k) {
        const float angle = (225.0f - 45.0f * static_cast<float>(k)) * 3.14159265f / 180.0f;
        const float x = std::cos(angle) * radius * 1.2f, z = std::sin(angle) * radius * 1.2f;
        a.point[k] = bVector3(centre.x + ahead.x * x + left.x * 0.05f + up.x * z,
                              centre.y + ahead.y * x + left.y * 0.05f + up.y * z,
                              centre.z + ahead.z * x + left.z * 0.05f + up.z * z);
    }
    return a;
}

bVector3 Row(const bVector4 &v) {
    return bVector3(v.x, v.y, v.z);
}

// The car stands turned a quarter round, its body pitched 3 degrees by its
// tuning, all four wheels spinning: each wheel's field rings the wheel as
// it is drawn (where the physics hold it, not tipped with the body), and a
// small puff of smoke behind the rear left wheel is caught, carried up over
// the wheel and down its front at the field's speed, then flung off.
TEST_F(Tyres, WheelArchFieldsRingTheDrawnWheelsAndCarrySmokeRoundTheArch) {
    ScriptedCar car;
    const SimSurface road = Surface("road");
    const float slip = 20.0f;
    car.mFill = [&](RenderConn::Pkt_Car_Service &p) {
        OnAllWheels(p, road);
        for (float &s : p.mTireSlip)
            s = slip;
    };
    CarRenderConn *conn = Open(&car, "road");
    ASSERT_NE(conn, nullptr);
    WorldConn::Server::Body *body = WorldConn::_Server->Find(12);
    ASSERT_NE(body, nullptr);
    const bVector3 ahead(0.0f, 1.0f, 0.0f), left(-1.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    body->matrix.v0 = bVector4(ahead.x, ahead.y, ahead.z, 0.0f);
    body->matrix.v1 = bVector4(left.x, left.y, left.z, 0.0f);
    body->matrix.v2 = bVector4(0.0f, 0.0f, 1.0f, 0.0f);
    Drive(0.0f, 3);

    const CarRenderConn::Pose &pose = conn->GetPose();
    EXPECT_NEAR(pose.mRenderMatrix.v0.z, -std::sin(3.0f * 0.017453f), 1e-3f) << "the body is drawn pitched";
    // Car-space wheel centres (x ahead, y left) from the tuning's tyre offsets.
    const float offsets[4][2] = {{1.3f, 0.8f}, {1.3f, -0.8f}, {-1.3f, -0.8f}, {-1.3f, 0.8f}};
    Arch arches[4];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const WheelWellForceField *field = conn->mTireState[i]->mWheelWellForceField;
        ASSERT_NE(field, nullptr);
        EXPECT_FLOAT_EQ(field->mForce, slip * 0.1f);
        // The wheel as drawn: its tyre matrix in the drawn body.
        bMatrix4 wheel;
        bMulMatrix(&wheel, &pose.mRenderMatrix, &pose.mTireMatrices[i]);
        const bVector3 centre = Row(wheel.v3);
        EXPECT_NEAR(centre.x, -offsets[i][1], 1e-3f);
        EXPECT_NEAR(centre.y, offsets[i][0], 1e-3f);
        EXPECT_NEAR(centre.z, 0.3f - 0.03f, 1e-3f) << "the tyre offset's height, the body let down 0.03";
        EXPECT_NEAR(Dot3(Row(wheel.v1), left), 1.0f, 1e-4f) << "the wheel stands square to the ground";
        arches[i] = ArchOf(centre, ahead, left, up, 0.3f);
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(field->mPoint[k].x, arches[i].point[k].x, 1e-3f) << k;
            EXPECT_NEAR(field->mPoint[k].y, arches[i].point[k].y, 1e-3f) << k;
            EXPECT_NEAR(field->mPoint[k].z, arches[i].point[k].z, 1e-3f) << k;
        }
        EXPECT_GT(field->mPoint[3].z, centre.z + 0.3f) << "the top of the arch clears the tyre";
    }

    // A young puff of small smoke 0.1 behind the rear left arch at axle
    // height (inside the field's box, which is the arch grown by its range).
    const Arch &arch = arches[3];
    const bVector3 centre3(-offsets[3][1], offsets[3][0], 0.27f);
    EmitterDataAttribWrapper *smoke = mSystem.GetEmitterData(
        Attrib::FindCollection(Attrib::StringToKey("emitterdata"), Attrib::StringToKey("smokeball")));
    ASSERT_NE(smoke, nullptr);
    AcidParticleCloud *cloud = mSystem.RequestUnusedGeometryCloud(smoke);
    ASSERT_NE(cloud, nullptr);
    EmitterParticle p{};
    p.mPosX = centre3.x - ahead.x * 0.46f + left.x * 0.05f;
    p.mPosY = centre3.y - ahead.y * 0.46f + left.y * 0.05f;
    p.mPosZ = centre3.z;
    p.mLife = 4 * 1024;
    p.mForceFieldData = -1;
    p.SetVariance(false, 0, 1, 1, 1);
    cloud->AddParticle(p);

    // The path the field should give it: caught onto the first point, then
    // each frame a step of the field's speed towards the point after the
    // nearest one, and past the last point thrown from the arch's foot along
    // its first segment.
    const float speed = slip * 0.1f, range = 0.13f;
    const int frame = static_cast<int>(kDt * 1024.0f);
    bVector3 expect(p.mPosX, p.mPosY, p.mPosZ), velocity(0.0f, 0.0f, 0.0f);
    int state = -1, carried = 0;
    float highest = expect.z;
    for (int tick = 0; tick < 150 && state != -2; ++tick) {
        SCOPED_TRACE(tick);
        Drive(0.0f, 1);
        mSystem.Update(kDt);
        int nearest = 0;
        for (int k = 1; k < 8; ++k)
            if (Length(Minus(expect, arch.point[k])) < Length(Minus(expect, arch.point[nearest])))
                nearest = k;
        float dist = 9e9f;
        if (nearest < 7)
            dist = std::min(dist, SegmentDistance(expect, arch.point[nearest], arch.point[nearest + 1]));
        if (nearest > 0)
            dist = std::min(dist, SegmentDistance(expect, arch.point[nearest - 1], arch.point[nearest]));
        if (state == -1) {
            ASSERT_LT(dist, 2.0f * range) << "near enough to be caught";
            expect = arch.point[0];
            state = 0;
        } else if (nearest < 7) {
            ASSERT_LE(dist, range) << "carried along the arch";
            expect = Along(expect, arch.point[nearest + 1], speed * kDt);
            state = nearest;
            ++carried;
        } else {
            const bVector3 out = Minus(Along(arch.point[0], arch.point[1], 1.0f), arch.point[0]);
            expect = Along(arch.point[0], arch.point[7], 2.0f * range);
            velocity = bVector3(out.x * speed * 0.1f, out.y * speed * 0.1f, out.z * speed * 0.1f);
            expect = bVector3(expect.x + velocity.x * 2.0f * kDt, expect.y + velocity.y * 2.0f * kDt,
                              expect.z + velocity.z * 2.0f * kDt);
            state = -2;
        }
        ASSERT_EQ(cloud->GetNumParticles(), 1u);
        EmitterParticle now;
        cloud->GetParticle(0, now);
        EXPECT_EQ(now.mForceFieldData, state);
        EXPECT_NEAR(now.mPosX, expect.x, 1e-4f);
        EXPECT_NEAR(now.mPosY, expect.y, 1e-4f);
        EXPECT_NEAR(now.mPosZ, expect.z, 1e-4f);
        if (state >= 0)
            EXPECT_EQ(now.mLife, 4 * 1024) << "the smoke does not age while it is carried";
        else
            EXPECT_EQ(now.mLife, 4 * 1024 - frame);
        highest = std::max(highest, now.mPosZ);
    }
    ASSERT_EQ(state, -2) << "thrown off the arch's end";
    // Round the arch at the field's speed, cutting its corners: less than
    // its seven segments, and over the top within a few centimetres of the
    // tread (0.3 above the centre).
    const float arc = 7.0f * Length(Minus(arch.point[1], arch.point[0]));
    EXPECT_LT(static_cast<float>(carried) * speed * kDt, arc);
    EXPECT_GT(static_cast<float>(carried) * speed * kDt, 0.75f * arc);
    EXPECT_GT(highest, centre3.z + 0.25f) << "over the top of the tyre";
    // Released smoke drifts off and no arch catches it again.
    for (int tick = 0; tick < 30; ++tick) {
        Drive(0.0f, 1);
        mSystem.Update(kDt);
        expect = bVector3(expect.x + velocity.x * kDt, expect.y + velocity.y * kDt, expect.z + velocity.z * kDt);
    }
    EmitterParticle last;
    cloud->GetParticle(0, last);
    EXPECT_EQ(last.mForceFieldData, -2);
    EXPECT_NEAR(last.mPosX, expect.x, 1e-3f);
    EXPECT_NEAR(last.mPosY, expect.y, 1e-3f);
    EXPECT_NEAR(last.mPosZ, expect.z, 1e-3f);
    mSystem.ReleaseParticleCloud(cloud);
}

// A field goes where its wheel goes while it is on, however weak the slip,
// and is off while its wheel is off the ground.
TEST_F(Tyres, AWheelArchFieldFollowsItsWheelAndGoesOffWithIt) {
    ScriptedCar car;
    const SimSurface road = Surface("road");
    float slip = 20.0f;
    bool grounded = true;
    car.mFill = [&](RenderConn::Pkt_Car_Service &p) {
        OnAllWheels(p, road);
        for (float &s : p.mTireSlip)
            s = slip;
        if (!grounded)
            p.mGroundState = 0;
    };
    CarRenderConn *conn = Open(&car, "road");
    ASSERT_NE(conn, nullptr);
    Drive(0.0f, 2);
    const WheelWellForceField &field = *conn->mTireState[0]->mWheelWellForceField;
    auto top = [&] {
        const CarRenderConn::Pose &pose = conn->GetPose();
        bMatrix4 wheel;
        bMulMatrix(&wheel, &pose.mRenderMatrix, &pose.mTireMatrices[0]);
        return bVector3(wheel.v3.x, wheel.v3.y + 0.05f, wheel.v3.z + 0.36f);
    };
    EXPECT_NEAR(Length(Minus(field.mPoint[3], top())), 0.0f, 1e-3f);

    // A slip of 0.5: a weak field, still round the wheel 3 m on.
    slip = 0.5f;
    Drive(20.0f, 9);
    EXPECT_FLOAT_EQ(field.mForce, 0.05f);
    EXPECT_NEAR(Length(Minus(field.mPoint[3], top())), 0.0f, 1e-3f) << "not left where the wheel was";

    // Off the ground: off, wherever it is.
    slip = 20.0f;
    grounded = false;
    Drive(20.0f, 1);
    EXPECT_EQ(field.mForce, 0.0f);
    const bVector3 around[2] = {bVector3(-1e3f, -1e3f, -1e3f), bVector3(1e3f, 1e3f, 1e3f)};
    EXPECT_FALSE(field.IsWithInField(around));
    // Back down it is on again at the wheel.
    grounded = true;
    Drive(20.0f, 1);
    EXPECT_FLOAT_EQ(field.mForce, 2.0f);
    EXPECT_NEAR(Length(Minus(field.mPoint[3], top())), 0.0f, 1e-3f);
}

} // namespace

