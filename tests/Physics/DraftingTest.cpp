// Drafting cones, their placement behind a car, and the per-tick update of
// the registered drafters.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Interfaces/Simables/IDrafter.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Physics/Drafter.hpp"
#include "Physics/behaviors/RigidBody.hpp"

namespace PhysicsTest {
namespace {

// The inclination given by the soft walls: pi / 200, or 0.9 degrees. It is compared exactly, so
// the literal must round to the same float as the value in the cone.
constexpr float kWall = 0.01570796f;

// A cone along +x from the origin, left towards +z, as the draft zone makes it.
Cone AlongX(float nearLimit) {
    Cone c;
    c.radius = 35.0f;
    // The full opening. A point may be half of it, 0.11 rad, to either side of the axis, and the
    // expected values below are worked out from that half.
    c.angle = 0.22f;
    c.SetLeft(UMath::Vector3(0, 0, 1));
    // Distance from the apex at which the inside begins. Zero or a negative value includes the
    // apex; 10 leaves out the first 10 m.
    c.mOffsetOfConeCenter = nearLimit;
    return c;
}

// The angle is in radians from the axis of AlongX, positive towards +z, which is left there.
UMath::Vector3 Polar(float rho, float theta) {
    return UMath::Vector3(rho * std::cos(theta), 0.0f, rho * std::sin(theta));
}

TEST(DraftCone, InsideAndItsMeasures) {
    const Cone c = AlongX(0.0f);
    EXPECT_TRUE(c.IsInside(UMath::Vector3(35, 0, 0))) << "the far end on the axis";
    EXPECT_FALSE(c.IsInside(UMath::Vector3(35.01f, 0, 0)));
    float rho = -1, theta = -1;
    // Both outputs start at -1, so the zero read afterwards must have been written by the call.
    c.GetCylindricalCoordinates(UMath::Vector3(1e-7f, 0, 0), rho, theta);
    EXPECT_EQ(theta, 0.0f) << "too near the apex to have an angle";
    c.GetCylindricalCoordinates(Polar(10.0f, -0.05f), rho, theta);
    EXPECT_NEAR(theta, -0.05f, 1e-5f) << "to the right: negative";
    EXPECT_NEAR(rho, 10.0f, 1e-5f);

    // Only a cone whose near limit is at or before the apex holds a point that close.
    const Cone stable = AlongX(-2.0f), draft = AlongX(10.0f);
    EXPECT_TRUE(stable.IsInside(UMath::Vector3(1e-7f, 0, 0)));
    EXPECT_FALSE(draft.IsInside(UMath::Vector3(1e-7f, 0, 0)));
    EXPECT_FALSE(draft.IsInside(UMath::Vector3(9.9f, 0, 0)));

    // Inside, the alignment is the angle over the half opening, 0.055 / 0.11 = 0.5, and the
    // distance is measured against the radius, 17.5 / 35 = 0.5. A point outside gets 1 for both,
    // whichever limit it breaks.
    struct Case {
        UMath::Vector3 p;
        float alignment, distanceToCenter;
    } const measures[] = {
        {UMath::Vector3(17.5f, 0, 0), 0.0f, 0.5f}, {Polar(20.0f, 0.055f), 0.5f, 20.0f / 35.0f},
        {UMath::Vector3(36, 0, 0), 1.0f, 1.0f},    {Polar(20.0f, 0.2f), 1.0f, 1.0f},
        {UMath::Vector3(-5, 0, 0), 1.0f, 1.0f},
    };
    for (const Case &m : measures) {
        SCOPED_TRACE(testing::Message() << m.p.x << "," << m.p.z);
        EXPECT_NEAR(c.GetNormalizedAlignmentAngle(m.p), m.alignment, 1e-4f);
        EXPECT_NEAR(c.GetNormalizedDistanceToCenter(m.p), m.distanceToCenter, 1e-5f);
    }
}

TEST(DraftCone, ApproximatedDistanceToTheBoundary) {
    const Cone c = AlongX(10.0f);
    // Inside, the nearest limit counts: at (34, 0, 0) the far end is 1 m away and the side 34 x
    // 0.11 = 3.74 m. Within the opening but out of range it is the distance from the apex less the
    // radius, so 5 m gives 5 - 35 = -30. Short of the radius but outside the opening it is the arc
    // to the side, 20 x (0.21 - 0.11) = 2. The last row is the law of cosines between the point
    // and the far corner.
    struct Case {
        const char *where;
        UMath::Vector3 p;
        float distance;
    } const cases[] = {
        {"inside, nearer the far end", UMath::Vector3(34, 0, 0), 1.0f},
        {"inside, nearer the side", Polar(20.0f, 0.1f), 20.0f * 0.01f},
        {"beside the apex", Polar(5.0f, 1.6f), 5.0f},
        {"behind the apex", UMath::Vector3(-5, 0, 0), 5.0f},
        {"within the opening, too near", UMath::Vector3(5, 0, 0), -30.0f},
        {"within the opening, too far", UMath::Vector3(40, 0, 0), 5.0f},
        {"outside the opening, short", Polar(20.0f, 0.21f), 2.0f},
        {"past the far corner", Polar(40.0f, 0.21f),
         std::sqrt(35.0f * 35.0f + 40.0f * 40.0f - 2.0f * 35.0f * 40.0f * std::cos(0.1f))},
    };
    for (const Case &k : cases)
        EXPECT_NEAR(c.GetApproximatedDistance(k.p), k.distance, 1e-4f) << k.where;
}

TEST(DraftCone, SoftWalls) {
    const Cone draft = AlongX(10.0f), stable = AlongX(0.0f);
    // A wall acts when it is near, and the nearer one wins: at 34.8 m and -0.1 rad the far end is
    // 0.2 m away and the side 34.8 x 0.01 = 0.348 m, so the push is along the axis. Away from the
    // walls the buffer zone pushes away from the apex and the drafting zone towards it.
    struct Case {
        const char *where;
        const Cone *cone;
        UMath::Vector3 p;
        UMath::Vector3 push;
        float inclination;
    } const cases[] = {
        {"0.3 m before the far end", &draft, UMath::Vector3(34.7f, 0, 0), UMath::Vector3(1, 0, 0), kWall},
        {"the far end, off the axis", &draft, Polar(34.8f, -0.1f), UMath::Vector3(1, 0, 0), kWall},
        {"side wall, left", &stable, Polar(5.0f, 0.05f), UMath::Vector3(0, 0, 1), kWall},
        {"side wall, right", &stable, Polar(5.0f, -0.05f), UMath::Vector3(0, 0, -1), kWall},
        {"buffer zone", &draft, UMath::Vector3(15, 0, 0), UMath::Vector3(1, 0, 0), 1.4f},
        {"drafting zone", &draft, UMath::Vector3(25, 0, 0), UMath::Vector3(-1, 0, 0), 0.7f},
        {"outside", &draft, UMath::Vector3(5, 0, 0), UMath::Vector3(0, 0, 0), 0.0f},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.where);
        // Set to values that no row expects, so the row outside the cone shows that zeros are
        // written and the outputs are not just left alone.
        UMath::Vector3 push(9, 9, 9);
        float inclination = 9;
        k.cone->GetDirectionAndAngleFromSoftWalls(k.p, push, inclination);
        EXPECT_EQ(push.x, k.push.x);
        EXPECT_EQ(push.y, k.push.y);
        EXPECT_EQ(push.z, k.push.z);
        EXPECT_EQ(inclination, k.inclination);
    }
}

class DraftZones : public ObjectFixture {
protected:
    // A car with a full body at the origin facing +z.
    Thing *Car(const UMath::Vector3 &velocity) {
        // The caller must end the car with Kill. The body gets its velocity on loading, since the
        // length of the draft cone depends on the speed.
        Thing *t = new Thing("unordered", SIMABLE_VEHICLE);
        const UMath::Vector3 zero(0, 0, 0), one(1, 1, 1);
        RBComplexParams params(zero, velocity, zero, UMath::Matrix4::kIdentity, 1000.0f, one, one, true,
                               nullptr, 0);
        t->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("RigidBody"), params);
        return t;
    }
};

TEST_F(DraftZones, ConesSettleBehindTheCarLongerWithSpeed) {
    const DraftZone fresh;
    EXPECT_EQ(fresh.mDraftCone.radius, 35.0f);
    EXPECT_EQ(fresh.mStableCone.radius, 10.0f);
    EXPECT_EQ(fresh.mDraftCone.angle, 0.22f);
    EXPECT_EQ(fresh.mStableCone.angle, 0.22f);

    // Standing: the forward vector (+z) sets the rear; the first placement
    // turns from +x a fifth of the way.
    Thing *standing = Car(UMath::Vector3(0, 0, 0.5f));
    DraftZone zone;
    zone.UpdateCones(standing);
    // The target is the rear direction (0, 0, -1), and a fifth of the way from +x gives (0.8, 0,
    // -0.2). The apex is that blend times -10, before it is brought to unit length, hence (-8, 0,
    // 2). The direction is the same blend divided by its length n, about 0.825.
    EXPECT_NEAR(zone.mDraftCone.center.x, -8.0f, 1e-6f);
    EXPECT_NEAR(zone.mDraftCone.center.z, 2.0f, 1e-6f);
    const float n = std::sqrt(0.8f * 0.8f + 0.2f * 0.2f);
    EXPECT_NEAR(zone.mDraftCone.direction.x, 0.8f / n, 1e-6f);
    EXPECT_NEAR(zone.mDraftCone.direction.z, -0.2f / n, 1e-6f);
    EXPECT_NEAR(zone.mDraftCone.left.x, -0.2f / n, 1e-6f);
    EXPECT_NEAR(zone.mDraftCone.left.z, -0.8f / n, 1e-6f);
    EXPECT_NEAR(zone.mStableCone.center.x, -1.6f, 1e-6f) << "2 m ahead, as the cones turn";
    EXPECT_EQ(zone.mDraftCone.mOffsetOfConeCenter, 10.0f);
    EXPECT_EQ(zone.mStableCone.mOffsetOfConeCenter, -2.0f);
    EXPECT_EQ(zone.GetDraftCone().radius, 35.0f);
    // Each update leaves about four fifths of the remaining error, so after 61 of them some 1e-6
    // is left, well within the tolerances below.
    for (int i = 0; i < 60; ++i)
        zone.UpdateCones(standing);
    EXPECT_NEAR(zone.mDraftCone.direction.z, -1.0f, 1e-5f);
    EXPECT_NEAR(zone.mDraftCone.center.z, 10.0f, 1e-4f) << "the apex 10 m ahead";
    EXPECT_NEAR(zone.mStableCone.center.z, 2.0f, 1e-4f);
    EXPECT_TRUE(zone.mDraftCone.IsInside(UMath::Vector3(0, 0, -10))) << "right behind the car";
    EXPECT_TRUE(zone.mDraftCone.IsInside(UMath::Vector3(0, 0, -0.01f))) << "the inside starts at the car";
    // With the apex at z = 10 and a near limit of 10 the inside begins at the car's own position.
    // This point is 9.5 m from the apex and too near, while z = -0.01 is 10.01 m away and inside.
    EXPECT_FALSE(zone.mDraftCone.IsInside(UMath::Vector3(0, 0, 0.5f)));

    // The length is 35 m up to 1 m/s and 70 m from 70 m/s on, and rises evenly between: 35.5 m/s
    // is 34.5 / 69, half way, which gives 52.5 m. The zone is used again for each car because the
    // length follows the current speed at once and does not settle like the direction.
    struct Case {
        float speed, length;
    } const lengths[] = {{0.5f, 35.0f}, {1.0f, 35.0f}, {35.5f, 52.5f}, {70.0f, 70.0f}, {100.0f, 70.0f}};
    for (const Case &c : lengths) {
        Thing *car = Car(UMath::Vector3(0, 0, c.speed));
        zone.UpdateCones(car);
        EXPECT_EQ(zone.mDraftCone.radius, c.length) << c.speed;
        EXPECT_EQ(zone.mStableCone.radius, 10.0f);
        car->Kill();
    }
    standing->Kill();
}

TEST_F(DraftZones, NoCarOrNoBodyLeavesTheZone) {
    DraftZone zone;
    zone.UpdateCones(nullptr);
    // A thing for which no rigid body behaviour has been loaded, so there is no position or
    // velocity to place the cones by.
    Thing *bodiless = new Thing("unordered");
    zone.UpdateCones(bodiless);
    const DraftZone fresh;
    // Compares the cones byte by byte with those of a new zone, so a write to any field would
    // show.
    EXPECT_EQ(std::memcmp(&zone.mDraftCone, &fresh.mDraftCone, sizeof(Cone)), 0);
    EXPECT_EQ(std::memcmp(&zone.mStableCone, &fresh.mStableCone, sizeof(Cone)), 0);
    bodiless->Kill();
}

// A drafter that notes every call of the update.
class TestDrafter : public UCOM::Object, public IDrafter {
public:
    // The base constructor puts the drafter into the global set if there is room, and destroying
    // the drafter takes it out again. The simable may be null. The log is kept by reference so
    // that several drafters write their calls into one sequence.
    TestDrafter(std::string name, ISimable *simable, Log &log)
        : UCOM::Object(1), IDrafter(this), mName(std::move(name)), mSimable(simable), mLog(log) {}

    void UpdateDraftZone() override { mLog.push_back(mName + ".Zone"); }
    bool IsBeingDrafted() const override { return false; }
    bool IsDrafting() const override { return false; }
    void UpdateDrafting(float dT) override {
        mLog.push_back(mName + ".Drafting(" + std::to_string(dT) + ")");
    }
    float GetDraftingValue() const override { return 0.0f; }
    float GetDraftingValueInDraftedZone(HSIMABLE) const override { return 0.0f; }
    float GetDraftedValue() const override { return 0.0f; }
    // The cast is valid because the drafters that the test creates are of this class. The name of
    // the lead is logged so that the test can see who was passed.
    void UpdateDrafted(const IDrafter *lead, float) override {
        mLog.push_back(mName + ".Drafted(" + static_cast<const TestDrafter *>(lead)->mName + ")");
    }
    const DraftZone &GetDraftZone() const override { return mZone; }
    const SituationInDraftZone &GetSituationInDraftZone(const IDrafter &) const override {
        return mSituation;
    }
    void UpdateSituationInDraftZone(HSIMABLE hSim, float) override {
        mLog.push_back(mName + ".Situation(" + std::to_string(static_cast<uint32_t>(hSim)) + ")");
    }
    void ComputeDraftingForce(UMath::Vector3 &force) const override { force = UMath::Vector3::kZero; }
    ISimable *GetSimable() const override { return mSimable; }

    std::string mName;
    ISimable *mSimable;
    Log &mLog;
    DraftZone mZone;
    SituationInDraftZone mSituation{};
};

TEST_F(DraftZones, TheUpdateRunsThreePassesOverTheDrafters) {
    // The set is global, so a drafter left by another test would add calls to the log and take up
    // room.
    ASSERT_EQ(IDrafter::Count(DRAFTABLE_ALL), 0u);
    std::vector<Thing *> cars;
    std::vector<std::unique_ptr<TestDrafter>> drafters;
    Log log;
    for (const char *name : {"A", "B", "C", "D"}) {
        cars.push_back(new Thing("unordered", SIMABLE_VEHICLE));
        drafters.push_back(std::make_unique<TestDrafter>(name, cars.back(), log));
    }
    // The handle of a car as text, in the form that UpdateSituationInDraftZone logs it.
    auto h = [&](int i) { return std::to_string(static_cast<uint32_t>(cars[i]->GetInstanceHandle())); };
    // Once the set is full one more finds no room: it is reported and takes no part.
    {
        std::vector<std::unique_ptr<TestDrafter>> fill;
        Log ignored;
        while (IDrafter::Count(DRAFTABLE_ALL) < kMaxDrafters)
            fill.push_back(std::make_unique<TestDrafter>("-", nullptr, ignored));
        // Must exist before the extra drafter, since the report is printed while that one is being
        // constructed.
        SimTest::PrintCapture print;
        // Writes to the same log as the first four, so a call to it would appear as an "E." entry
        // and break the comparison.
        TestDrafter extra("E", cars[0], log);
        EXPECT_TRUE(print.Has("table full")) << print.sText;
        EXPECT_EQ(IDrafter::Count(DRAFTABLE_ALL), kMaxDrafters);
        fill.clear();
        EXPECT_EQ(IDrafter::Count(DRAFTABLE_ALL), 4u);
        // Runs while the refused drafter is still alive. The fill has been removed, so just A to D
        // are in the set.
        UpdateDrafters(0.5f);
    }
    const std::string dt = std::to_string(0.5f);
    // First all zones are updated, so that each situation is measured against cones of the same
    // tick. Then each drafter is given the handles of the other three cars and updates its
    // drafting. The drafted pass comes last, when all of those values are known. With drafting
    // values of 0 throughout, each one is passed itself as the lead.
    const Log expected = {
        "A.Zone",
        "B.Zone",
        "C.Zone",
        "D.Zone",
        "A.Situation(" + h(1) + ")",
        "A.Situation(" + h(2) + ")",
        "A.Situation(" + h(3) + ")",
        "A.Drafting(" + dt + ")",
        "B.Situation(" + h(0) + ")",
        "B.Situation(" + h(2) + ")",
        "B.Situation(" + h(3) + ")",
        "B.Drafting(" + dt + ")",
        "C.Situation(" + h(0) + ")",
        "C.Situation(" + h(1) + ")",
        "C.Situation(" + h(3) + ")",
        "C.Drafting(" + dt + ")",
        "D.Situation(" + h(0) + ")",
        "D.Situation(" + h(1) + ")",
        "D.Situation(" + h(2) + ")",
        "D.Drafting(" + dt + ")",
        "A.Drafted(A)",
        "B.Drafted(B)",
        "C.Drafted(C)",
        "D.Drafted(D)",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(IDrafter::Count(DRAFTABLE_ALL), 4u) << "the refused one left nothing behind";

    // A drafter without a car is not measured; one alone only updates itself.
    drafters[1]->mSimable = nullptr;
    drafters.resize(2);
    log.clear();
    UpdateDrafters(0.5f);
    EXPECT_EQ(log, (Log{"A.Zone", "B.Zone", "A.Drafting(" + dt + ")", "B.Situation(" + h(0) + ")",
                        "B.Drafting(" + dt + ")", "A.Drafted(A)", "B.Drafted(B)"}));
    drafters.resize(1);
    log.clear();
    // The simulation's rigid-body task runs it once a tick, with the tick's step.
    Ticks(1);
    EXPECT_EQ(log, (Log{"A.Zone", "A.Drafting(" + std::to_string(Sim::kTickDuration) + ")", "A.Drafted(A)"}));
    // Drafters go before the cars, since they hold plain pointers to them.
    drafters.clear();
    for (Thing *car : cars)
        car->Kill();
}

} // namespace
} // namespace PhysicsTest
