// The car's own effects: nitrous flames held at the exhaust places, a missed
// shift's one burst, glass bursting at windows and lamps that just broke,
// engine smoke from damage level 2; the icon from its table.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "World/CarEffects.hpp"

#include "AttribSys/VaultFixture.hpp"
#include "Camera/Camera.hpp"
#include "Support/FollowCamera.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/View.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarRender.hpp"
#include "World/CarRenderConn.hpp"
#include "World/VehicleFX.hpp"
#include "World/WorldConn.hpp"

namespace {

// Opens one car through the render service and steps it frame by frame, counting the effects that
// appear in a private emitter system. A test edits the packet mCar.mNext or sends an event to the
// connection, Frames runs CarRender_Service, and the connection pulls the packet through
// OnService. The effects are then found by world position with At or totalled with Count. The
// packet, the vault and the swapped gEmitterSystem are shared by the fixture, so SetUp must finish
// before a frame runs and TearDown undoes it.
constexpr float kDt = 1.0f / 60.0f;

// The collection "flamer" in class ecar must match the car type's name, since the connection is
// opened with that name's hash. All four effect groups use the same emitter, because the tests
// look at place, count and enabled state and not at looks.
const char *kEffectsVault = R"(
vault careffects
type float 4 f32
type Attrib::RefSpec 12
class emitterdata
collection emitterdata puff
class emittergroup
field Emitters Attrib::RefSpec array
field FarClip float
collection emittergroup default
collection emittergroup flames
Emitters emitterdata puff
FarClip 500
collection emittergroup glass
Emitters emitterdata puff
FarClip 500
collection emittergroup smoke
Emitters emitterdata puff
FarClip 500
collection emittergroup fire
Emitters emitterdata puff
FarClip 500
class ecar
field NOSEffect Attrib::RefSpec
field MissShiftEffect Attrib::RefSpec
field DamageEffect Attrib::RefSpec
field DeathEffect Attrib::RefSpec
field GlassShatterEffectSideFront Attrib::RefSpec
field GlassShatterEffectSideRear Attrib::RefSpec
field GlassShatterEffectHeadlights Attrib::RefSpec
collection ecar default
collection ecar flamer
NOSEffect emittergroup flames
MissShiftEffect emittergroup flames
DamageEffect emittergroup smoke
DeathEffect emittergroup fire
GlassShatterEffectSideFront emittergroup glass
GlassShatterEffectSideRear emittergroup glass
GlassShatterEffectHeadlights emittergroup glass
)";

class Packets : public Sim::IServiceable {
public:
    // Copies the whole of mNext on each request, so a field set by a test stays in force until the
    // test changes it. Other packet types are refused and left untouched.
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        if (packet->Type() != RenderConn::Pkt_Car_Service::SType())
            return false;
        *static_cast<RenderConn::Pkt_Car_Service *>(packet) = mNext;
        return true;
    }
    RenderConn::Pkt_Car_Service mNext;
};

class CarEffects : public ::testing::Test {
protected:
    void SetUp() override {
        InitCarEffects();
        mVault = Load(kEffectsVault, mGC);
        ASSERT_TRUE(mVault.mOk);
        // The global system is replaced before the service opens and put back in TearDown, so that
        // effects land in mSystem, where At and Count look.
        mSaved = gEmitterSystem;
        gEmitterSystem = &mSystem;
        WorldConn::InitServices();
        RenderConn::Pkt_Car_Open open;
        open.mModelHash = bStringHash("flamer");
        // The same id, 21, ties together the connection, the follow camera and the world body
        // whose matrix is set below.
        open.mWorldID = 21;
        open.mUsage = CarRenderUsage_AIRacer;
        mService = Sim::OpenService(UCrc32(RenderConn::kRenderServer), &mCar, &open);
        mConn = static_cast<CarRenderConn *>(VehicleRenderConn::Find(21));
        ASSERT_NE(mConn, nullptr);
        mFollow = std::make_unique<FollowCamera>(21);
        View::sViews[EVIEW_PLAYER1].pCamera = &mFollow->mCamera;
        ASSERT_TRUE(View::sViews[EVIEW_PLAYER1].AttachGameCameraMover(mFollow.get()));
        // The places the car renderer finds on the car's markers.
        CarRenderInfo &r = *mConn->GetRenderInfo();
        const struct {
            CarEffectPosition p;
            float x, y, z;
        } places[] = {{CARFXPOS_EXHAUST, -2.0f, 0.4f, 0.3f},
                      {CARFXPOS_EXHAUST, -2.0f, -0.4f, 0.3f},
                      {CARFXPOS_ENGINE, 1.5f, 0.0f, 0.7f},
                      {CARFXPOS_WINDOW_LEFT_FRONT, 0.3f, 0.7f, 1.1f},
                      {CARFXPOS_WINDOW_LEFT_REAR, -0.6f, 0.7f, 1.1f},
                      {CARFXPOS_WINDOW_RIGHT_FRONT, 0.3f, -0.7f, 1.1f},
                      {CARFXPOS_HEADLIGHT_LEFT, 2.1f, 0.6f, 0.6f}};
        // Cleared first so that only the listed places exist; otherwise the exact effect counts in
        // the tests could not hold.
        r.ClearEmitterPositions();
        for (const auto &e : places)
            ASSERT_TRUE(r.AddEmitterPosition(r.EmitterPositionList[e.p], e.x, e.y, e.z, nullptr));
        // Moves the body off the origin, so an effect at the right local place but without the
        // car's transform is not found. The exhaust at (-2, 0.4, 0.3) comes out at (48, 10.4,
        // 0.27).
        WorldConn::_Server->Find(21)->matrix.v3 = bVector4(50.0f, 10.0f, 0.0f, 1.0f);
    }
    void TearDown() override {
        // The service closes while the emitter system, vault and camera are still in place. The
        // view lets go of the mover before mFollow is destroyed.
        Sim::CloseService(mService);
        View::sViews[EVIEW_PLAYER1].UnattachGameCameraMover(mFollow.get());
        View::sViews[EVIEW_PLAYER1].pCamera = nullptr;
        mFollow.reset();
        WorldConn::RestoreServices();
        // Each effect is unsubscribed before it is deleted, and the loop asks for the first one
        // again instead of following mNext out of freed memory.
        while (AcidEffect *e = mSystem.FirstEffect()) {
            e->UnSubscribe();
            delete e;
        }
        gEmitterSystem = mSaved;
        Unload(mVault);
        CloseCarEffects();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            CarRender_Service(kDt);
    }
    // The live effects at a world point, of a group.
    std::vector<const AcidEffect *> At(float x, float y, float z) const {
        // Disabled effects are returned too, so callers check IsEnabled themselves. The tolerance
        // of 1 mm is far below the 3 cm of kDown, so leaving that offset out would find nothing.
        std::vector<const AcidEffect *> found;
        for (const AcidEffect *e = mSystem.FirstEffect(); e; e = e->mNext)
            if (std::fabs(e->mLocalWorld.v3.x - x) < 1e-3f && std::fabs(e->mLocalWorld.v3.y - y) < 1e-3f &&
                std::fabs(e->mLocalWorld.v3.z - z) < 1e-3f)
                found.push_back(e);
        return found;
    }
    int Count() const {
        int n = 0;
        for (const AcidEffect *e = mSystem.FirstEffect(); e; e = e->mNext)
            ++n;
        return n;
    }

    CountingGC mGC;
    LoadedVault mVault;
    EmitterSystem mSystem;
    EmitterSystem *mSaved = nullptr;
    // Built with the fixture, before SetUp runs, so the type "flamer" is already loaded when the
    // service opens.
    LoadedCarInfo mTypes{
        std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("flamer", CAR_USAGE_TYPE_RACING, "")}};
    Packets mCar;
    HSIMSERVICE mService = nullptr;
    CarRenderConn *mConn = nullptr;
    std::unique_ptr<FollowCamera> mFollow;
};

// The render matrix sits 3 cm under the body.
constexpr float kDown = -0.03f;

TEST_F(CarEffects, NitrousHoldsFlamesAtTheExhaustsAndAMissedShiftBurstsOnce) {
    mCar.mNext.mNos = true;
    Frames(3);
    ASSERT_EQ(At(48.0f, 10.4f, 0.3f + kDown).size(), 1u);
    ASSERT_EQ(At(48.0f, 9.6f, 0.3f + kDown).size(), 1u);
    // The pointer is used again after nitrous stops, which relies on the car holding its flame and
    // only disabling it.
    const AcidEffect *flame = At(48.0f, 10.4f, 0.3f + kDown)[0];
    EXPECT_TRUE(flame->IsEnabled());
    EXPECT_EQ(Count(), 2) << "one looping flame per exhaust, kept from frame to frame";
    // Nitrous wins over a missed shift in the same frame.
    mConn->HandleEvent(VehicleRenderConn::E_MISS_SHIFT);
    Frames(1);
    EXPECT_EQ(Count(), 2);
    // The flag is cleared even though nitrous won, so the missed shift does not burst later when
    // nitrous ends. The next burst needs a new event.
    EXPECT_FALSE(mConn->GetFlags() & CarRenderConn::CF_MISSSHIFT);
    mCar.mNext.mNos = false;
    Frames(1);
    EXPECT_FALSE(flame->IsEnabled()) << "stopped, still held";
    mConn->HandleEvent(VehicleRenderConn::E_MISS_SHIFT);
    Frames(1);
    // The two stopped flames still count: 2 held plus 2 bursts make 4.
    EXPECT_EQ(Count(), 4) << "one burst per exhaust";
    Frames(3);
    EXPECT_EQ(Count(), 4) << "fired once";
}

TEST_F(CarEffects, GlassBurstsWhereWindowsAndLampsJustBrokeAndDamageSmokesTheEngine) {
    Frames(1);
    const int before = Count();
    // The left side takes damage: both left windows burst; the right stays.
    mCar.mNext.mDamageInfo.Value = 1u << (3 * DamageZone::DZ_LEFT);
    mCar.mNext.mBrokenLights = VehicleFX::LIGHT_LHEAD;
    Frames(1);
    EXPECT_EQ(At(50.3f, 10.7f, 1.1f + kDown).size(), 1u);
    EXPECT_EQ(At(49.4f, 10.7f, 1.1f + kDown).size(), 1u);
    EXPECT_EQ(At(50.3f, 9.3f, 1.1f + kDown).size(), 0u);
    EXPECT_EQ(At(52.1f, 10.6f, 0.6f + kDown).size(), 1u) << "the broken headlamp";
    const int burst = Count();
    // Two left windows and one headlamp make 3. The packet still reports the same damage in the
    // next two frames, and the count must not grow.
    EXPECT_EQ(burst, before + 3);
    Frames(2);
    EXPECT_EQ(Count(), burst) << "only when they break";
    // Damage level 2 smokes the engine, 3 sets it on fire.
    mCar.mNext.mCarDamageLevel = 2;
    Frames(1);
    ASSERT_EQ(At(51.5f, 10.0f, 0.7f + kDown).size(), 1u);
    mCar.mNext.mCarDamageLevel = 3;
    Frames(1);
    // Exactly one effect at the engine shows that the fire replaced the smoke instead of joining
    // it.
    EXPECT_EQ(At(51.5f, 10.0f, 0.7f + kDown).size(), 1u) << "the holder swaps its effect";
    mCar.mNext.mCarDamageLevel = 1;
    Frames(1);
    for (const AcidEffect *e : At(51.5f, 10.0f, 0.7f + kDown))
        EXPECT_FALSE(e->IsEnabled());
}

TEST_F(CarEffects, TheIconComesFromItsTableAndItsStatusColour) {
    mCar.mNext.mIcon = kCarIcon_Target;
    mCar.mNext.mIconStatus = kCarIconStatus_Activated;
    mCar.mNext.mIconScale = 2.0f;
    Frames(1);
    // The colour follows the status: the same icon gives another value below once only mIconStatus
    // has changed.
    EXPECT_EQ(mConn->mIconColour, 0x9BFF41FFu);
    EXPECT_EQ(mConn->mIconScale, 2.0f);
    // No icon textures are loaded here: none to draw.
    EXPECT_EQ(mConn->mIconTexture, nullptr);
    mCar.mNext.mIconStatus = kCarIconStatus_Disabled;
    Frames(1);
    EXPECT_EQ(mConn->mIconColour, 0x646464FFu);
    // The spoke count's part attribute.
    EXPECT_EQ(bStringHash("SPOKE_COUNT"), 453943721u);
}

} // namespace
