// The reset to the road: the trail of safe positions a car lays down, which
// one a reset uses, when a car resets on its own, and what a reset leaves.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChassisSupport.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "EngineSupport.hpp"
#include "Interfaces/Simables/IResetable.hpp"
#include "Physics/behaviors/ResetCar.hpp"
#include "Support/TrackPathSupport.hpp"
#include "World/TrackPath.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "generated/Events/EVehicleReset.hpp"

namespace ChassisTest {
namespace {

// The vehicle puts the car where it is asked.
class PlacingVehicle : public CarVehicle {
public:
    // The body comes as a reference to the rig's pointer because the vehicle is built before the
    // body is loaded. The pointer is null at this moment and is seen here as soon as the rig fills
    // it in.
    PlacingVehicle(UCOM::Object *o, Fakes::Log &log, ISimable *s, FlatBody *&body)
        : CarVehicle(o, log, s), mBody(body) {}
    bool SetVehicleOnGround(const UMath::Vector3 &p, const UMath::Vector3 &d, bool) override {
        // Each request is recorded, even one that is then refused through placeOk, so the size of
        // this list counts attempts and not successes.
        placed.push_back(p);
        facing = d;
        if (mBody)
            mBody->mPosition = p;
        return placeOk;
    }
    std::vector<UMath::Vector3> placed;
    UMath::Vector3 facing{0, 0, 0};
    bool placeOk = true;
    FlatBody *&mBody;
};

// The body's invulnerability, counting down as the body does.
class VehicleBody : public IRBVehicle {
public:
    explicit VehicleBody(UCOM::Object *o) : IRBVehicle(o) {}
    void SetTargetPosition(const UMath::Vector3 &) override {}
    void SetCollisionMass(float) override {}
    void SetCollisionCOG(const UMath::Vector3 &) override {}
    void EnableObjectCollisions(bool) override {}
    bool AreObjectCollisionsEnabled() const override { return true; }
    void SetInvulnerability(eInvulnerablitiy s, float t) override {
        state = s;
        left = t;
    }
    eInvulnerablitiy GetInvulnerability() const override { return state; }
    void SetReactions(DriverClass, const Attrib::Gen::collisionreactions &) override {}
    const Attrib::Gen::collisionreactions &GetReactions(DriverClass) const override { return *mReactions; }
    // Called once per check. A two-second protection ends after about 120 ticks of 1/60 s; the
    // time left then simply runs on below zero.
    void Tick(float dT) {
        left -= dT;
        if (left <= 0.0f)
            state = INVULNERABLE_NONE;
    }
    eInvulnerablitiy state = INVULNERABLE_NONE;
    float left = 0.0f;
    const Attrib::Gen::collisionreactions *mReactions = nullptr;
};

// A car with the reset behaviour on wheels whose contact the test sets.
struct ResetCarRig {
    // The vehicle, wheels and vehicle body attach themselves to the thing before any behaviour is
    // loaded, so the reset behaviour finds them in place. The rigid body is loaded before it too.
    ResetCarRig() : thing(new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")), 0)) {
        vehicle = std::make_unique<PlacingVehicle>(thing, log, thing, body);
        wheels = std::make_unique<EngineTest::Wheels>(thing);
        vehicleBody = std::make_unique<VehicleBody>(thing);
        thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("FlatBody"), Sim::Param());
        // Filling this pointer also gives PlacingVehicle its body, since that holds a reference to
        // it.
        body = static_cast<FlatBody *>(thing->Find<IRigidBody>());
        body->mPosition = UMath::Vector3(0.0f, 0.6f, 0.0f);
        reset = static_cast<ResetCar *>(
            thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RESET), UCrc32("ResetCar"), Sim::Param()));
        // On the plane's surface.
        thing->GetWPos().fSurface =
            Attrib::FindCollection(Attrib::StringToKey("simsurface"), Attrib::StringToKey("default"));
    }
    // Behaviours go first, while the interfaces they may use still exist. The interfaces follow in
    // reverse order of making, and the thing they are attached to goes last.
    ~ResetCarRig() {
        thing->ReleaseBehaviors();
        vehicleBody.reset();
        wheels.reset();
        vehicle.reset();
        thing->Kill();
    }
    // Runs the check task directly, with no scheduler, n times at 1/60 s: Check(60) is one second.
    // The protection counts down after the task, so each check still sees the time left from the
    // one before.
    void Check(int n = 1) {
        for (int i = 0; i < n; ++i) {
            reset->OnTask(reset->GetCheckTask(), kDt);
            vehicleBody->Tick(kDt);
        }
    }
    void MoveTo(float z) { body->mPosition = UMath::Vector3(0.0f, 0.6f, z); }
    void Flip() {
        // Half a turn about the forward axis: up and side are both reversed, so the matrix stays a
        // proper rotation. Lifting the wheels goes with it, as a car on its roof has none on the
        // ground.
        body->mMatrix.v1 = UMath::Vector4(0.0f, -1.0f, 0.0f, 0.0f);
        body->mMatrix.v0 = UMath::Vector4(-1.0f, 0.0f, 0.0f, 0.0f);
        for (bool &g : wheels->ground)
            g = false;
    }

    static constexpr float kDt = 1.0f / 60.0f;
    Fakes::Log log;
    Thing *thing;
    // Null until the constructor has loaded the rigid body.
    FlatBody *body = nullptr;
    std::unique_ptr<PlacingVehicle> vehicle;
    std::unique_ptr<EngineTest::Wheels> wheels;
    std::unique_ptr<VehicleBody> vehicleBody;
    ResetCar *reset = nullptr;
};

// Clears the global state these tests touch: the multiplayer option, the track barriers and the
// event queues. The barriers matter most, as the manager is handed a pointer to a test's local
// wall, and a failed assertion can leave the test before it takes the wall back.
class ResetFixture : public ChassisFixture {
protected:
    void TearDown() override {
        DALTest::ClearInt(INT_EVENT_IS_MULTIPLAYER);
        TheTrackPathManager.SetBarriers(nullptr, 0);
        EventSys::ClearQueues(-1);
        ChassisFixture::TearDown();
    }
    // The resets posted so far.
    std::vector<EVehicleReset> Resets() {
        // Empties the queue while reading it: events of other kinds are dropped, and a second call
        // returns only what was posted since.
        std::vector<EVehicleReset> got;
        for (;;) {
            EventSys::Event *e = EngineTest::PeekRecord();
            // The event is copied before Pop takes it off the queue. Its name is compared first,
            // because the cast is valid only for that type.
            if (e && std::string(e->GetEventName()) == "EVehicleReset")
                got.push_back(*static_cast<EVehicleReset *>(e));
            if (!EventSys::Pop(0))
                break;
        }
        return got;
    }
};

TEST_F(ResetFixture, ACrawlingCarRecordsACookieEveryTwoMetres) {
    ResetCarRig car;
    ASSERT_NE(car.reset, nullptr);
    EXPECT_EQ(car.thing->Find<IResetable>(), static_cast<IResetable *>(car.reset));
    EXPECT_FALSE(car.reset->HasResetPosition());
    // Ten checks from z = 0 to 4.5 in half-metre steps. The first lays a cookie at 0, then come 2
    // and 4; 4.5 is only half a metre past the last.
    for (int step = 0; step < 10; ++step) {
        car.MoveTo(step * 0.5f);
        car.Check();
    }
    // A reference, so the later counts see what further checks add.
    const auto &trail = car.reset->GetCookies();
    ASSERT_EQ(trail.Count(), 3);
    EXPECT_EQ(trail.Oldest().position.z, 0.0f);
    EXPECT_EQ(trail.NthOldest(1).position.z, 2.0f);
    EXPECT_EQ(trail.Newest().position.z, 4.0f);
    EXPECT_EQ(trail.Newest().flags, 1u);
    EXPECT_EQ(trail.Newest().direction.z, 1.0f) << "the body's forward axis";
    // Over a second and a half of checks adds nothing: distance travelled counts here, not time.
    car.Check(100);
    EXPECT_EQ(trail.Count(), 3) << "standing still";
    // Not every wheel on the ground: nothing recorded.
    car.wheels->ground[1] = false;
    // Six metres from the last cookie would be enough to record one, so only the lifted wheel
    // holds it back.
    car.MoveTo(10.0f);
    car.Check();
    EXPECT_EQ(trail.Count(), 3);
}

TEST_F(ResetFixture, AResetUsesTheOldestOfFourAndKeepsOnlyIt) {
    ResetCarRig car;
    // Cookies fall at 0, 2, 4, 6 and 8. The trail holds four, so 2 to 8 remain.
    for (int k = 0; k < 5; ++k) {
        car.MoveTo(k * 2.0f);
        car.Check();
    }
    ASSERT_EQ(car.reset->GetCookies().Count(), 4);
    EXPECT_EQ(car.reset->GetCookies().Oldest().position.z, 2.0f) << "the fifth overwrote the first";
    car.MoveTo(20.0f);
    // Earlier events are dropped so that the list read below holds only what this reset posts.
    EventSys::ClearQueues(-1);
    ASSERT_TRUE(car.reset->ResetVehicle(false));
    ASSERT_EQ(car.vehicle->placed.size(), 1u);
    EXPECT_EQ(car.vehicle->placed[0].z, 2.0f) << "no road network: as recorded";
    EXPECT_EQ(car.reset->GetCookies().Count(), 1);
    EXPECT_EQ(car.reset->GetCookies().Newest().position.z, 2.0f);
    EXPECT_EQ(car.vehicleBody->state, INVULNERABLE_FROM_RESET);
    // Still the full two seconds, as no check has run since the reset.
    EXPECT_EQ(car.vehicleBody->left, 2.0f);
    const std::vector<EVehicleReset> posted = Resets();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].fhSimable, car.thing->GetInstanceHandle());
    // The placement moves the body to z = 2, so the start of the jump has to be read before the
    // car is placed.
    EXPECT_EQ(posted[0].fFrom.z, 20.0f);
    EXPECT_EQ(posted[0].fTo.z, 2.0f);
}

TEST_F(ResetFixture, AGivenPositionIsUsedAsItStandsAndAFailedPlacementChangesNothing) {
    ResetCarRig car;
    car.reset->SetResetPosition(UMath::Vector3(5.0f, 1.25f, -3.0f), UMath::Vector3(1.0f, 0.0f, 0.0f));
    // A position given by hand has no flags, unlike the driven cookies, which carry 1. It is
    // therefore not moved to a road and keeps its height of 1.25.
    EXPECT_EQ(car.reset->GetCookies().Newest().flags, 0u);
    car.vehicle->placeOk = false;
    EXPECT_FALSE(car.reset->ResetVehicle(false));
    // The cookie survives a refused placement, so the same reset can be tried again, as happens
    // below.
    EXPECT_EQ(car.reset->GetCookies().Count(), 1);
    EXPECT_TRUE(Resets().empty());
    car.vehicle->placeOk = true;
    ASSERT_TRUE(car.reset->ResetVehicle(false));
    // The last entry is read because the refused attempt was recorded as well.
    EXPECT_EQ(car.vehicle->placed.back().x, 5.0f);
    EXPECT_EQ(car.vehicle->placed.back().y, 1.25f);
    EXPECT_EQ(car.vehicle->facing.x, 1.0f);
    car.reset->ClearResetPosition();
    EXPECT_FALSE(car.reset->HasResetPosition());
    EXPECT_FALSE(car.reset->ResetVehicle(false)) << "nothing to reset to";
}

// A road along x = 10 (one lane each way, 4 m wide); its driver's AI lets a car look for it.
class ResetOnRoads : public ResetFixture {
protected:
    std::string RoadLines() const override {
        // The two nodes lie at x = 10 with z from -100 to 100, so the segment runs along +z.
        return "rprofile 1  1 4 2  1 4 2\nrnode 10 0 -100 0\nrnode 10 0 100 0\nrroad\nrsegment 0 1 road 0\n";
    }
};

// The least a driver's AI needs to be. Being attached to the car is what matters: without one
// FindNearestRoad gives up at once.
class DriverAI : public IVehicleAI {
public:
    explicit DriverAI(UCOM::Object *o) : IVehicleAI(o) {}
    void SetDriverStyle(DriverStyle) override {}
    bool GetForceBrakeLightsOn() const override { return false; }
};

TEST_F(ResetOnRoads, TheNearestRoadIsUsedUnlessItLiesBehindABarrier) {
    ASSERT_TRUE(WRoadNetwork::IsValid());
    ResetCarRig car;
    // The same cookie as in the cases below, so the missing AI is the only reason for this
    // refusal.
    ResetCookie alone{UMath::Vector3(0.0f, 0.6f, 0.0f), ResetCookie::kSnapToRoad, UMath::Vector3(0, 0, 1),
                      0.0f};
    EXPECT_FALSE(car.reset->FindNearestRoad(alone)) << "a car without a driver's AI";
    // Declared after the rig, so it is destroyed first, while the car it is attached to still
    // exists.
    DriverAI ai(car.thing);
    // The lane nearest the car, 2 m from the road's centre line (as stored).
    const float lane = WRoadNetwork::GetProfile(0)->GetLane(0).GetOffset();
    // A wall across x = 5 on the track plane, where x maps to -y.
    TrackPathBarrier wall{{bVector2(-10.0f, -5.0f), bVector2(10.0f, -5.0f)}, 1, 0, 0, 0, 0};
    // No barrier, an enabled one and a disabled one. In the first case the wall is enabled but the
    // count of zero hides it.
    struct Case {
        int barriers;
        int8_t enabled;
        bool used;
    } cases[] = {{0, 1, true}, {1, 1, false}, {1, 0, true}};
    for (const Case &c : cases) {
        wall.Enabled = c.enabled;
        TheTrackPathManager.SetBarriers(&wall, c.barriers);
        // A fresh cookie for each case, because a successful search writes the road's position and
        // direction into it.
        ResetCookie cookie{UMath::Vector3(0.0f, 0.6f, 0.0f), ResetCookie::kSnapToRoad,
                           UMath::Vector3(0.0f, 0.0f, 1.0f), 0.0f};
        EXPECT_EQ(car.reset->FindNearestRoad(cookie), c.used) << c.barriers << " " << int(c.enabled);
        // With the lane 2 m off the centre line the car goes to x = 8. Behind the wall the cookie
        // keeps its x of 0.
        EXPECT_FLOAT_EQ(cookie.position.x, c.used ? 10.0f - lane : 0.0f);
        EXPECT_FLOAT_EQ(cookie.position.z, 0.0f);
        if (c.used) {
            EXPECT_FLOAT_EQ(cookie.direction.z, 1.0f) << "along the road";
        }
    }
    TheTrackPathManager.SetBarriers(nullptr, 0);
    // In a race under way the car faces the way the race runs the road.
    MarkerRaceStatus race;
    // Three things are in place before the search: a race under way, the segment marked as part of
    // it, and a valid filter. The direction then turns from +1 to -1.
    race.mActivelyRacing = true;
    WRoadNetwork::GetSegmentNonConst(0)->SetInRace(true);
    WRoadNetwork::SetRaceFilterValid(true);
    ResetCookie cookie{UMath::Vector3(0.0f, 0.6f, 0.0f), ResetCookie::kSnapToRoad, UMath::Vector3(0, 0, 1),
                       0.0f};
    ASSERT_TRUE(car.reset->FindNearestRoad(cookie));
    EXPECT_FLOAT_EQ(cookie.direction.z, -1.0f);
    // A reset of a car that drove off the road puts it there.
    car.MoveTo(20.0f);
    // Lays the trail's first cookie at x = 0, z = 20; the searches above worked on local cookies
    // and left the trail empty. The reset then moves only x, over to the lane.
    car.Check();
    ASSERT_TRUE(car.reset->HasResetPosition());
    ASSERT_TRUE(car.reset->ResetVehicle(false));
    ASSERT_EQ(car.vehicle->placed.size(), 1u);
    EXPECT_NEAR(car.vehicle->placed[0].x, 10.0f - lane, 1e-4f);
    EXPECT_NEAR(car.vehicle->placed[0].z, 20.0f, 1e-3f);
}

TEST_F(ResetFixture, WithoutARoadNetworkTheCookieIsKept) {
    ResetCarRig car;
    // With an AI attached, the missing network is the only thing left to make the search fail.
    DriverAI ai(car.thing);
    ResetCookie cookie{UMath::Vector3(1.0f, 0.6f, 2.0f), ResetCookie::kSnapToRoad, UMath::Vector3(0, 0, 1),
                       0.0f};
    EXPECT_FALSE(car.reset->FindNearestRoad(cookie));
    EXPECT_EQ(cookie.position.x, 1.0f);
}

TEST_F(ResetFixture, AManualResetWithinTwoSecondsOfTheLastIsRefused) {
    ResetCarRig car;
    car.reset->SetResetPosition(UMath::Vector3(0.0f, 0.6f, 0.0f), UMath::Vector3(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(car.reset->ResetVehicle(true));
    EXPECT_EQ(car.vehicleBody->state, INVULNERABLE_FROM_MANUAL_RESET);
    car.Check(60);
    EXPECT_FALSE(car.reset->ResetVehicle(true)) << "one second later";
    EXPECT_EQ(car.vehicle->placed.size(), 1u);
    // 121 checks in all, about 2.02 s. The one beyond 120 covers the rounding of 1/60 as it is
    // summed.
    car.Check(61);
    EXPECT_TRUE(car.reset->ResetVehicle(true)) << "after two seconds";
    EXPECT_EQ(car.vehicle->placed.size(), 2u);
}

TEST_F(ResetFixture, OnItsRoofACarIsResetAfterFourSecondsOnlyInMultiplayer) {
    for (int multiplayer : {0, 1}) {
        // A new rig for each mode, so no flipped time or placement carries over.
        ResetCarRig car;
        DALTest::SetInt(INT_EVENT_IS_MULTIPLAYER, multiplayer);
        car.reset->SetResetPosition(UMath::Vector3(0.0f, 0.6f, 0.0f), UMath::Vector3(0.0f, 0.0f, 1.0f));
        car.vehicle->driver = DRIVER_RACER;
        car.Flip();
        // 240 checks come to four seconds, which is not yet enough; the ten after them take the
        // time to about 4.17 s.
        car.Check(240);
        EXPECT_TRUE(car.vehicle->placed.empty()) << multiplayer;
        car.Check(10);
        EXPECT_EQ(car.vehicle->placed.size(), multiplayer ? 1u : 0u) << multiplayer;
        if (!multiplayer) {
            // Outside multiplayer the flipped time has not built up at all, even after 250 checks.
            EXPECT_EQ(car.reset->GetFlippedOver(), 0.0f);
        }
        DALTest::ClearInt(INT_EVENT_IS_MULTIPLAYER);
    }
}

TEST_F(ResetFixture, AHumanCarOffTheWorldIsResetAtTheNextCheck) {
    for (DriverClass driver : {DRIVER_HUMAN, DRIVER_RACER}) {
        ResetCarRig car;
        car.vehicle->driver = driver;
        // Lays the cookie while the car still has a surface under it; the reset needs a position
        // to go back to.
        car.Check();
        ASSERT_EQ(car.reset->GetCookies().Count(), 1);
        // Over no surface, its wheels too.
        car.thing->GetWPos().fSurface = nullptr;
        car.MoveTo(30.0f);
        car.Check();
        EXPECT_EQ(car.vehicle->placed.size(), driver == DRIVER_HUMAN ? 1u : 0u) << driver;
    }
}

TEST_F(ResetFixture, AResetZoneResetsTheCarToItsPointAtOnce) {
    ResetCarRig car;
    // Around the car's track point (z, -x) = (0, 0); its point 20 m ahead
    // on the track plane and its direction across.
    ZoneRun zones;
    zones.Add(TRACK_PATH_ZONE_RESET_TO_POINT, -5.0f, -5.0f, 5.0f, 5.0f);
    // Track points map as (z, -x), so (20, 3) comes back as x = -3 and z = 20.
    zones.Zone(0)->Position = bVector2(20.0f, 3.0f);
    // Length two on purpose of the check below: (0, 2) becomes (0, 1), which maps to x = -1 in the
    // world.
    zones.Zone(0)->Direction = bVector2(0.0f, 2.0f);
    // The size passed is in bytes, not a number of zones.
    ASSERT_TRUE(TheTrackPathManager.SetZones(zones.Zone(0), static_cast<int>(zones.mBytes.size())));
    car.Check();
    // Cleared before the assertions, since a failing ASSERT returns from the test and would leave
    // the manager with the local zones.
    TheTrackPathManager.Clear();
    ASSERT_EQ(car.vehicle->placed.size(), 1u);
    EXPECT_EQ(car.vehicle->placed[0].x, -3.0f);
    EXPECT_EQ(car.vehicle->placed[0].z, 20.0f);
    EXPECT_EQ(car.vehicle->facing.x, -1.0f) << "normalised and mapped back";
    EXPECT_EQ(car.vehicleBody->state, INVULNERABLE_FROM_RESET);
    // A first check with all wheels down would normally record a cookie; the zone's reset takes
    // its place.
    EXPECT_TRUE(car.reset->GetCookies().IsEmpty()) << "nothing recorded in the same check";
}

TEST(CookieTrail, ARingOfTheLastCookies) {
    CookieTrail<int, 4> trail;
    EXPECT_TRUE(trail.IsEmpty());
    EXPECT_EQ(trail.Last(), -1);
    for (int k = 1; k <= 3; ++k)
        trail.AddNew(k);
    EXPECT_EQ(trail.Oldest(), 1);
    EXPECT_EQ(trail.Newest(), 3);
    EXPECT_EQ(trail.NthNewest(1), 2);
    trail.AddNew(4);
    trail.AddNew(5);
    // Six values into four places: 5 and 6 overwrite 1 and 2, which leaves 3, 4, 5 and 6.
    trail.AddNew(6);
    EXPECT_EQ(trail.Count(), 4);
    EXPECT_EQ(trail.Capacity(), 4);
    EXPECT_EQ(trail.Oldest(), 3);
    EXPECT_EQ(trail.NthOldest(1), 4);
    EXPECT_EQ(trail.Newest(), 6);
    // With four held, the newest but three is the same entry as the oldest.
    EXPECT_EQ(trail.NthNewest(3), 3);
    trail.Clear();
    EXPECT_TRUE(trail.IsEmpty());
    trail.AddNew(7);
    // After clearing, a single entry is both oldest and newest, and nothing of the old ring shows
    // through.
    EXPECT_EQ(trail.Oldest(), 7);
    EXPECT_EQ(trail.Newest(), 7);
}

TEST(TrackBarriers, SegmentsMeetEndPointsIncluded) {
    // In order: a crossing at (1, 1), an end point touching at (1, 0), a line one unit beyond the
    // end, two parallels, and two overlapping pieces of the same line. The last counts as not
    // meeting although the pieces share points.
    struct Case {
        bVector2 a1, a2, b1, b2;
        bool meet;
    } cases[] = {{{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
                 {{0, 0}, {1, 0}, {1, -1}, {1, 1}, true},
                 {{0, 0}, {1, 0}, {2, -1}, {2, 1}, false},
                 {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
                 {{0, 0}, {1, 0}, {0.5f, 0}, {2, 0}, false}};
    for (const Case &c : cases)
        EXPECT_EQ(DoLinesIntersect(c.a1, c.a2, c.b1, c.b2), c.meet) << c.b1.x << "," << c.b1.y;
}

} // namespace
} // namespace ChassisTest
