// A wheel's ground contact: the surface it holds for its stick time, the
// height it searches for the ground, its place and speed from the body, and
// its reset and first placement.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Physics/Wheel.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Support/GameFakes.hpp"
#include "Support/SurfaceSupport.hpp"
#include "Support/WorldSupport.hpp"

namespace {

// Road and grass have different stick times, so the time left on a wheel also shows which surface
// set it. The other three collections set none of their own.
const char *kSurfaces = R"(
vault wheelsurfaces
type float 4
class simsurface
field STICK float
collection simsurface default
collection simsurface null
collection simsurface unknown
collection simsurface road
STICK 0.5
collection simsurface grass
STICK 0.2
)";

// A body with its own matrix, spin and size.
class SpinningBody : public Fakes::Body {
public:
    // The fake supplies position and velocity, while the overrides below return public members
    // that a test can set directly.
    SpinningBody(UCOM::Object *o, Fakes::Log &log) : Fakes::Body(o, log) {}
    void GetMatrix4(UMath::Matrix4 &m) const override { m = mMatrix; }
    const UMath::Vector3 &GetDimension() const override { return mDimension; }
    const UMath::Vector3 &GetAngularVelocity() const override { return mSpin; }
    UMath::Matrix4 mMatrix = UMath::Matrix4::kIdentity;
    // The y value of 0.5 is what limits the ground search when a wheel is first placed from this
    // body.
    UMath::Vector3 mDimension{1.0f, 0.5f, 2.0f};
    UMath::Vector3 mSpin{0.0f, 0.0f, 0.0f};
};

// Loads the surfaces and a flat world of grass for each test. Surfaces are compared by the address
// of their collection, so two with equal values would still count as different.
class Wheels : public ::testing::Test {
protected:
    // The surfaces are loaded before the surface system starts and before a world is built whose
    // ground names one of them.
    void SetUp() override {
        mVault = Load(kSurfaces, mGC);
        ASSERT_TRUE(mVault.mOk);
        SimSurface::InitSystem();
        // The ground: flat at height 0 under |x|, |z| < 100, of grass.
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(100.0f, "grass"));
    }
    // Takes things down in the opposite order to SetUp: the world and the remembered surfaces go
    // while the vault that holds their collections is still loaded.
    void TearDown() override {
        mWorld.reset();
        ForgetSurfaces();
        Unload(mVault);
    }
    // Held by pointer so that a test can replace the ground partway through.
    std::unique_ptr<LoadedWorld> mWorld;
    static const Attrib::Collection *Named(const char *name) {
        return Attrib::FindCollection(SimSurface::ClassKey(), Attrib::StringToKey(name));
    }
    // A body matrix a quarter turn about y, placed at t.
    static UMath::Matrix4 Turned(const UMath::Vector3 &t) {
        // The rows are the images of the body's axes: local x points to world -z and local z to
        // world x. An arm of (1, 0, 2) therefore becomes (2, 0, -1).
        UMath::Matrix4 m;
        m.v0 = UMath::Vector4(0, 0, -1, 0);
        m.v1 = UMath::Vector4(0, 1, 0, 0);
        m.v2 = UMath::Vector4(1, 0, 0, 0);
        m.v3 = UMath::Vector4(t.x, t.y, t.z, 1);
        return m;
    }
    CountingGC mGC;
    LoadedVault mVault;
};

TEST_F(Wheels, TheSurfaceHoldsForItsStickTime) {
    const SimSurface grass(Named("grass")), road(Named("road"));
    // The exact comparisons below rely on the loaded value being the same float as the literal.
    ASSERT_EQ(grass.STICK(), 0.2f);
    Wheel w(0);
    // A new wheel holds the null surface, with no time left to block the first real one.
    EXPECT_EQ(w.GetSurface().GetConstCollection(), SimSurface::kNull.GetConstCollection());
    w.UpdateSurface(grass);
    EXPECT_EQ(w.GetSurface().GetConstCollection(), Named("grass"));
    EXPECT_EQ(w.GetSurfaceStick(), 0.2f);

    // 0.17, 0.14, ... 0.02, then cleared: the step is not smaller than what is left.
    float expected = 0.2f;
    for (int call = 1; call <= 6; ++call) {
        w.UpdateTime(0.03f);
        // Subtracting step by step repeats the wheel's own rounding, so the comparison can be
        // exact. The closed formula is checked with a tolerance because it rounds differently.
        expected -= 0.03f;
        EXPECT_EQ(w.GetSurfaceStick(), expected) << "call " << call;
        EXPECT_NEAR(w.GetSurfaceStick(), 0.2f - 0.03f * call, 1e-6f);
        // Road is offered while grass still has time left, so it is refused, and the offer must
        // not change the remaining time either.
        w.UpdateSurface(road);
        EXPECT_EQ(w.GetSurface().GetConstCollection(), Named("grass")) << "call " << call;
    }
    // About 0.02 is left and the step is 0.03, so the time stops at exactly 0 instead of going
    // negative.
    w.UpdateTime(0.03f);
    EXPECT_EQ(w.GetSurfaceStick(), 0.0f);
    w.UpdateTime(0.03f);
    EXPECT_EQ(w.GetSurfaceStick(), 0.0f);
    // With no time left the offer is accepted, and the wheel takes road's own 0.5.
    w.UpdateSurface(road);
    EXPECT_EQ(w.GetSurface().GetConstCollection(), Named("road"));
    EXPECT_EQ(w.GetSurfaceStick(), 0.5f);

    // The kept surface offered again re-arms it; another leaves it alone.
    w.UpdateTime(0.1f);
    EXPECT_EQ(w.GetSurfaceStick(), 0.5f - 0.1f);
    w.UpdateSurface(grass);
    EXPECT_EQ(w.GetSurfaceStick(), 0.5f - 0.1f);
    w.UpdateSurface(road);
    EXPECT_EQ(w.GetSurfaceStick(), 0.5f);

    // Asking the dynamic surfaces still takes the offered one where none lies.
    Wheel puddles(Wheel::kUseDynamicSurfaces);
    puddles.UpdateSurface(road);
    EXPECT_EQ(puddles.GetSurface().GetConstCollection(), Named("road"));
    EXPECT_EQ(puddles.GetSurfaceStick(), 0.5f);
}

// Placing the wheel reports the ground's surface as offering that surface
// does, along a drive over road, grass and ground of no surface, with a reset.
TEST_F(Wheels, PlacingReportsTheFoundSurfaceAsOfferingItDoes) {
    const Attrib::Collection *road = Named("road"), *grass = Named("grass");
    // A null ground stands for the null surface, the reset comes before the placement, and dT
    // passes after it. The first steps run like this: road sets 0.5 and drops to 0.4, road again
    // restores 0.5 and drops to 0.3, then grass is refused twice while the time falls to 0.2 and
    // to 0. The fifth step finally takes grass.
    const struct Step {
        const Attrib::Collection *ground;
        float dT;
        bool reset;
    } steps[] = {{road, 0.1f, false},  {road, 0.2f, false},    {grass, 0.1f, false},   {grass, 0.3f, false},
                 {grass, 0.1f, false}, {road, 0.25f, false},   {nullptr, 0.1f, false}, {nullptr, 0.6f, false},
                 {road, 0.6f, false},  {road, 0.1f, true},     {grass, 0.3f, false},   {grass, 0.3f, false},
                 {road, 0.05f, false}, {nullptr, 0.05f, true}, {road, 0.0f, false},    {road, 0.7f, false}};
    UCOM::Object owner;
    Fakes::Log log;
    SpinningBody body(&owner, log);
    body.mPosition = UMath::Vector3(0, 0.5f, 0);
    Wheel placed(0), offered(0);
    int n = 0;
    for (const Step &s : steps) {
        ++n;
        if (s.reset) {
            placed.Reset();
            offered.Reset();
        }
        // Ground of that surface; of the null surface where there is none.
        mWorld.reset();
        // The old world has been released by the separate reset. Assigning alone would build the
        // new world while the old one still existed.
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(100.0f, s.ground == road    ? "road"
                                                                  : s.ground == grass ? "grass"
                                                                                      : "null"));
        // One wheel finds its surface by searching the ground, the other is handed it directly.
        // Their surface and time must agree after every step.
        placed.InitPosition(body, 0.3f);
        offered.UpdateSurface(SimSurface(s.ground));
        EXPECT_EQ(placed.GetSurface().GetConstCollection(), offered.GetSurface().GetConstCollection())
            << "step " << n;
        EXPECT_EQ(placed.GetSurfaceStick(), offered.GetSurfaceStick()) << "step " << n;
        placed.UpdateTime(s.dT);
        offered.UpdateTime(s.dT);
    }
    // Agreement alone would not show two wheels going wrong together, so the end state is fixed
    // too: road was taken at 0.5 and the last 0.7 used it up.
    EXPECT_EQ(placed.GetSurface().GetConstCollection(), road);
    EXPECT_EQ(placed.GetSurfaceStick(), 0.0f);
}

TEST_F(Wheels, SearchHeight) {
    // The expected search height is the radius plus the downward travel plus the horizontal
    // travel, cut to half the height limit. Velocity (3, 0, 4) has a horizontal speed of 5, so 0.1
    // s adds 0.5. With a fall of 6 m/s as well the sum is 0.3 + 0.6 + 0.5 = 1.4, which a limit of
    // 2 cuts to 1.
    struct Case {
        const char *what;
        UMath::Vector3 velocity;
        float dT, radius, heightLimit, search;
    };
    const float tick = 1.0f / 60.0f;
    const Case cases[] = {
        {"at rest in time: the radius", {3, -6, 4}, 0.0f, 0.3f, 4.0f, 0.3f},
        {"at most half the height limit", {0, 0, 0}, 0.0f, 0.3f, 0.4f, 0.2f},
        {"moving up adds nothing", {0, 6, 0}, tick, 0.3f, 4.0f, 0.3f},
        {"moving down at 6 m/s adds 0.1", {0, -6, 0}, tick, 0.3f, 4.0f, 0.3f + 6.0f * tick},
        {"the horizontal travel", {3, 0, 4}, 0.1f, 0.3f, 4.0f, 0.3f + 0.5f},
        {"both, limited", {3, -6, 4}, 0.1f, 0.3f, 2.0f, 1.0f},
    };
    for (const Case &c : cases) {
        Wheel w(0);
        // Read before the update, so the later check does not depend on the count a new wheel
        // starts with.
        const uint16_t searches = w.GetWorldPos().fUsageCount;
        EXPECT_TRUE(w.UpdatePosition(UMath::Vector3(0, 0, 0), c.velocity, UMath::Matrix4::kIdentity,
                                     UMath::Vector3(0, 0, 0), c.dT, c.radius, false, nullptr, c.heightLimit))
            << c.what;
        EXPECT_FLOAT_EQ(w.GetWorldPos().fYOffset, c.search) << c.what;
        // One search, from that height.
        EXPECT_EQ(w.GetWorldPos().fUsageCount, searches + 1) << c.what;
    }
}

TEST_F(Wheels, PlaceAndSpeedFromTheBody) {
    Wheel w(0);
    // No component of the arm, spin, velocity or centre offset is zero, so a dropped or swapped
    // term changes a result.
    w.SetLocalArm(UMath::Vector3(0.7f, -0.3f, 1.3f));
    const UMath::Matrix4 m = Turned(UMath::Vector3(10.1f, 2.2f, 5.3f));
    const UMath::Vector3 spin(0.3f, 1.1f, -0.7f), velocity(1.9f, -0.2f, 3.7f), cog(0.1f, 0.05f, -0.9f);
    ASSERT_TRUE(w.UpdatePosition(spin, velocity, m, cog, 1.0f / 60.0f, 0.3f, true, nullptr, 2.0f));

    // The vector code gives the plain single-precision results to the bit.
    const UMath::Vector3 a = w.GetLocalArm();
    // The arm is turned by the three rotation rows without the translation. The order of the
    // additions matters, because the checks below are exact and regrouping could change the last
    // bit.
    const UMath::Vector3 arm(a.x * m.v0.x + a.y * m.v1.x + a.z * m.v2.x,
                             a.x * m.v0.y + a.y * m.v1.y + a.z * m.v2.y,
                             a.x * m.v0.z + a.y * m.v1.z + a.z * m.v2.z);
    EXPECT_EQ(w.GetWorldArm().x, arm.x);
    EXPECT_EQ(w.GetWorldArm().y, arm.y);
    EXPECT_EQ(w.GetWorldArm().z, arm.z);
    // The quarter turn moves the local z of 1.3 to world x, and the local x of 0.7 to world z with
    // its sign reversed.
    EXPECT_FLOAT_EQ(arm.x, 1.3f);
    EXPECT_FLOAT_EQ(arm.z, -0.7f);
    EXPECT_EQ(w.GetPosition().x, m.v3.x + arm.x);
    EXPECT_EQ(w.GetPosition().y, m.v3.y + arm.y);
    EXPECT_EQ(w.GetPosition().z, m.v3.z + arm.z);
    // The lever runs from the centre of gravity to the wheel. The offset is subtracted from the
    // turned arm as given, so it is taken in world axes.
    const UMath::Vector3 l(arm.x - cog.x, arm.y - cog.y, arm.z - cog.z);
    // The wheel's velocity is the body's plus the cross product of spin and lever.
    EXPECT_EQ(w.GetVelocity().x, velocity.x + (spin.y * l.z - spin.z * l.y));
    EXPECT_EQ(w.GetVelocity().y, velocity.y + (spin.z * l.x - spin.x * l.z));
    EXPECT_EQ(w.GetVelocity().z, velocity.z + (spin.x * l.y - spin.y * l.x));

    // The ground found: its plane, and its surface with the surface's stick time.
    EXPECT_GT(w.GetNormal().y, 0.99f);
    // The fourth component is minus the wheel's height over this flat ground: 2.2 - 0.3 = 1.9, so
    // about -1.9.
    EXPECT_NEAR(w.GetNormal().w, -w.GetPosition().y, 1e-3f);
    EXPECT_EQ(w.GetSurface().GetConstCollection(), Named("grass"));
    EXPECT_EQ(w.GetSurfaceStick(), 0.2f);

    // Off the ground the last face stays and the surface holds.
    w.UpdateTime(0.05f);
    // At x = 500 the wheel is far outside the ground's 100, yet the update still returns true: a
    // miss is not reported as a failure.
    ASSERT_TRUE(w.UpdatePosition(spin, velocity, Turned(UMath::Vector3(500, 2, 0)), cog, 1.0f / 60.0f, 0.3f,
                                 false, nullptr, 2.0f));
    EXPECT_EQ(w.GetSurface().GetConstCollection(), Named("grass"));
    EXPECT_GT(w.GetNormal().y, 0.99f);
    // Once the stick time is over the null surface of the miss is taken.
    w.UpdateTime(1.0f);
    w.UpdatePosition(spin, velocity, Turned(UMath::Vector3(500, 2, 0)), cog, 1.0f / 60.0f, 0.3f, false,
                     nullptr, 2.0f);
    EXPECT_EQ(w.GetSurface().GetConstCollection(), SimSurface::kNull.GetConstCollection());
}

TEST_F(Wheels, ResetKeepsTheArmAndPlaceButNotTheSurface) {
    Wheel w(Wheel::kUseDynamicSurfaces);
    w.SetLocalArm(UMath::Vector3(1, 0, 2));
    ASSERT_TRUE(w.UpdatePosition(UMath::Vector3(0, 1, 0), UMath::Vector3(0, 0, 5),
                                 Turned(UMath::Vector3(3, 1, 4)), UMath::Vector3(0, 0, 0), 0.1f, 0.3f, false,
                                 nullptr, 4.0f));
    ASSERT_EQ(w.GetSurface().GetConstCollection(), Named("grass"));
    // Copied by value before the reset, so that the later checks compare against the old state.
    const UMath::Vector3 position = w.GetPosition(), arm = w.GetWorldArm();
    w.Reset();
    EXPECT_EQ(w.GetSurface().GetConstCollection(), SimSurface::kNull.GetConstCollection());
    EXPECT_EQ(w.GetSurfaceStick(), 0.0f);
    // It was 3 before the reset: the body's 5 plus -2 from a spin of 1 about y on the turned arm
    // (2, 0, -1).
    EXPECT_EQ(w.GetVelocity().z, 0.0f);
    EXPECT_EQ(w.GetNormal().y, 0.0f);
    EXPECT_FALSE(w.GetWorldPos().OnValidFace());
    // The search height returns to a small fixed value, not to 0 or to the height last used.
    EXPECT_EQ(w.GetWorldPos().fYOffset, 0.025f);
    EXPECT_EQ(w.GetPosition().x, position.x);
    EXPECT_EQ(w.GetPosition().z, position.z);
    EXPECT_EQ(w.GetWorldArm().x, arm.x);
    EXPECT_EQ(w.GetLocalArm().z, 2.0f);
    // The flag given at construction survives, so a reset wheel goes on asking the dynamic
    // surfaces.
    EXPECT_EQ(w.GetFlags(), Wheel::kUseDynamicSurfaces);
}

TEST_F(Wheels, TheFirstPlacementIsFromTheBodysPositionAtRestInTime) {
    UCOM::Object owner;
    Fakes::Log log;
    SpinningBody body(&owner, log);
    body.mPosition = UMath::Vector3(4, 1.5f, -2);
    body.mMatrix = Turned(UMath::Vector3(99, 99, 99)); // the translation row is not the body's place
    // With any time step this fall and forward speed would enlarge the search, so the plain radius
    // found below shows that none was applied.
    body.mVelocity = UMath::Vector3(0, -30, 20);
    body.mSpin = UMath::Vector3(0, 2, 0);
    Wheel w(0);
    w.SetLocalArm(UMath::Vector3(1, -0.5f, 0));
    ASSERT_TRUE(w.InitPosition(body, 0.3f));
    // The arm (1, -0.5, 0) turns into (0, -0.5, -1), and adding the body's (4, 1.5, -2) gives (4,
    // 1, -3).
    EXPECT_EQ(w.GetPosition().x, 4.0f);
    EXPECT_EQ(w.GetPosition().y, 1.0f);
    EXPECT_EQ(w.GetPosition().z, -3.0f);
    // No time passes: the radius alone, within the body's height.
    EXPECT_EQ(w.GetWorldPos().fYOffset, 0.3f);
    // The spin of 2 about y acts on the turned arm's z of -1 and gives -2 in x. The arm's x is 0,
    // so the forward speed of 20 is unchanged.
    EXPECT_EQ(w.GetVelocity().x, 0.0f + 2.0f * -1.0f);
    EXPECT_EQ(w.GetVelocity().z, 20.0f);
    Wheel big(0);
    ASSERT_TRUE(big.InitPosition(body, 0.8f));
    // A radius of 0.8 exceeds the body's y dimension, so the search is cut to 0.5.
    EXPECT_EQ(big.GetWorldPos().fYOffset, 0.5f);
    EXPECT_EQ(big.GetSurface().GetConstCollection(), Named("grass"));
}

} // namespace
