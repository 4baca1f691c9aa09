// The rigid-body behaviours on a physics object: made from their creation
// records, found as the object's body, moved by the rigid-body task.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Interfaces/Simables/IRigidBody.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Sim/common/SimPacket.hpp"
#include "World/WorldConn.hpp"

namespace PhysicsTest {
namespace {

// Loads full and simple rigid bodies onto physics objects and checks what the object reports, how
// ticks move it and what the world is told. Both kinds are loaded under the same mechanic key, so
// loading one replaces the other. Ticks runs the simulation forward, and the expected positions
// rest on 60 ticks to the second. The last test puts a fake connection in place of the world's,
// which records the opening packet and asks for frames as the world would.
const UCrc32 kRigidBody("RigidBody"), kSimpleRigidBody("SimpleRigidBody");
const UCrc32 kBody = UCrc32(0x8BA55001u); // BEHAVIOR_MECHANIC_RIGIDBODY

class Bodies : public ObjectFixture {
protected:
    // A full body on a new object; the records only need to live while it is built.
    Behavior *LoadFull(Thing *t, const UMath::Vector3 &pos, const UMath::Vector3 &vel,
                       const UMath::Vector3 &angVel = UMath::Vector3(0, 0, 0),
                       const UMath::Matrix4 &m = UMath::Matrix4::kIdentity) {
        const UMath::Vector3 moment(1, 1, 1), half(1, 0.5f, 2);
        RBComplexParams params(pos, vel, angVel, m, 1500.0f, moment, half, true, nullptr, 0);
        return t->LoadBehavior(kBody, kRigidBody, params);
    }
    // Uses the same mechanic as LoadFull, so on an object that already has a body this swaps it.
    Behavior *LoadSimple(Thing *t, const UMath::Vector3 &pos, float radius = 0.5f) {
        const UMath::Vector3 zero(0, 0, 0);
        RBSimpleParams params(pos, zero, zero, UMath::Matrix4::kIdentity, radius, 10.0f);
        return t->LoadBehavior(kBody, kSimpleRigidBody, params);
    }
};

TEST_F(Bodies, TheBodyMechanicGivesTheObjectItsBody) {
    // Ties the literal to the named mechanic, since the helpers load by the literal.
    ASSERT_EQ(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), kBody);
    Thing *t = new Thing("unordered");
    Behavior *b = LoadFull(t, UMath::Vector3(1, 2, 3), UMath::Vector3(4, 0, 3));
    ASSERT_NE(b, nullptr);
    IRigidBody *body = t->GetRigidBody();
    ASSERT_NE(body, nullptr);
    // The cast goes through the concrete class because the interface is a different base of it,
    // possibly at another address. It holds as long as b really is a RigidBody.
    EXPECT_EQ(body, static_cast<IRigidBody *>(static_cast<RigidBody *>(b)));
    EXPECT_EQ(t->Find<ICollisionBody>(), static_cast<ICollisionBody *>(static_cast<RigidBody *>(b)));
    EXPECT_FALSE(t->IsRigidBodySimple());
    EXPECT_EQ(t->GetPosition().y, 2.0f);
    // The velocity is (4, 0, 3), so the speed is sqrt(16 + 9) = 5.
    EXPECT_EQ(body->GetSpeed(), 5.0f);
    EXPECT_EQ(body->GetMass(), 1500.0f);
    UMath::Matrix4 m;
    t->GetTransform(m);
    // The transform carries the position in its last row, with w set to 1.
    EXPECT_EQ(m.v3.x, 1.0f);
    EXPECT_EQ(m.v3.z, 3.0f);
    EXPECT_EQ(m.v3.w, 1.0f);
    UMath::Vector3 d;
    t->GetDimension(d);
    EXPECT_EQ(d.z, 2.0f);

    // A simple body in its place: the old one goes, the object's body follows.
    ASSERT_NE(LoadSimple(t, UMath::Vector3(0, 7, 0)), nullptr);
    EXPECT_TRUE(t->IsRigidBodySimple());
    EXPECT_FALSE(t->IsRigidBodyComplex());
    EXPECT_EQ(t->GetPosition().y, 7.0f);
    EXPECT_EQ(t->Find<ICollisionBody>(), nullptr);
    ISimpleBody *simple = t->Find<ISimpleBody>();
    ASSERT_NE(simple, nullptr);
    // The first argument clears bits and the second sets them. 0x8101 is set first, then 0x1 is
    // cleared and 0x4000 set: 0x8100 | 0x4000 = 0xC100. The exact result also shows that a new
    // body starts with no flags.
    simple->ModifyFlags(0, 0x8101);
    simple->ModifyFlags(0x1, 0x4000);
    EXPECT_EQ(static_cast<SimpleRigidBody *>(simple)->GetFlags(), 0xC100u);
    const SimCollisionMap *map = simple->GetCollisionMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->fBitMap[0] | map->fBitMap[1] | map->fBitMap[2], 0u) << "nothing overlapped";

    t->ReleaseBehavior(kBody);
    EXPECT_EQ(t->GetRigidBody(), nullptr);
    // Without a body the object does not count as simple, so it answers as complex. Code that
    // needs a body has to test GetRigidBody.
    EXPECT_TRUE(t->IsRigidBodyComplex());
    t->Kill();
}

TEST_F(Bodies, ConstructionRefusesOtherBlocksAndFullPools) {
    Thing *t = new Thing("unordered");
    {
        SimTest::PrintCapture print;
        EXPECT_EQ(t->LoadBehavior(kBody, kRigidBody, Sim::Param()), nullptr);
        // The block carries the other body's type name and no data, so the refusal has to come
        // from the type alone, before the data is looked at.
        EXPECT_EQ(t->LoadBehavior(kBody, kSimpleRigidBody, Sim::Param(UCrc32("RBComplexParams"), nullptr)),
                  nullptr);
        EXPECT_TRUE(print.Has("RigidBody refused: its parameter block is of another type")) << print.sText;
        EXPECT_TRUE(print.Has("SimpleRigidBody refused")) << print.sText;
    }
    EXPECT_EQ(t->GetRigidBody(), nullptr);
    t->Kill();

    // 96 simple bodies fill their pool; the 97th object gets none.
    std::vector<Thing *> things;
    // The objects are kept in order, so that the pool's last entry can be matched with the last
    // object made.
    for (int i = 0; i < 96; ++i) {
        things.push_back(new Thing("unordered"));
        ASSERT_NE(LoadSimple(things.back(), UMath::Vector3(0, 0, 0)), nullptr) << i;
    }
    EXPECT_EQ(SimpleRigidBody::mCount, 96u);
    EXPECT_EQ(SimpleRigidBody::Get(95), things[95]->GetRigidBody());
    EXPECT_EQ(SimpleRigidBody::Get(96), nullptr);
    Thing *extra = new Thing("unordered");
    {
        SimTest::PrintCapture print;
        EXPECT_EQ(LoadSimple(extra, UMath::Vector3(0, 0, 0)), nullptr);
        EXPECT_TRUE(print.Has("the pool holds 96 bodies")) << print.sText;
    }
    // The refused body must not have been counted, or the pool would seem to hold one more than it
    // does.
    EXPECT_EQ(SimpleRigidBody::mCount, 96u);
    EXPECT_EQ(extra->GetRigidBody(), nullptr);
    things.push_back(extra);
    for (Thing *thing : things)
        thing->Kill();
    // The count is read one tick after the kills, not straight after them.
    Ticks(1);
    EXPECT_EQ(SimpleRigidBody::mCount, 0u);
}

// Two objects separate the two kinds of motion: one moves in a straight line without turning, the
// other turns on the spot.
TEST_F(Bodies, ActiveTicksMoveBodiesByTheirVelocities) {
    Thing *t = new Thing("unordered");
    ASSERT_NE(LoadFull(t, UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 10)), nullptr);
    // Spinning a quarter turn a second about the up axis.
    Thing *spinner = new Thing("unordered");
    ASSERT_NE(
        LoadFull(spinner, UMath::Vector3(5, 0, 0), UMath::Vector3(0, 0, 0), UMath::Vector3(0, 1.5707964f, 0)),
        nullptr);
    Ticks(60);
    // Sixty steps of 10/60 m add up to 10 m exactly in single precision.
    EXPECT_EQ(t->GetPosition().z, 10.0f);
    EXPECT_EQ(t->GetPosition().x, 0.0f);
    UMath::Vector3 forward;
    spinner->GetRigidBody()->GetForwardVector(forward);
    // The turn is built up over 60 small steps, so it is compared with a tolerance, unlike the
    // straight path above.
    EXPECT_NEAR(forward.x, 1.0f, 0.01f) << "forward turned from +z towards +x";
    EXPECT_NEAR(forward.z, 0.0f, 0.02f);
    UMath::Matrix4 m;
    spinner->GetRigidBody()->GetMatrix4(m);
    // Squared lengths of the side, up and forward rows. Rounding in repeated turning would slowly
    // stretch or shrink them unless the body keeps them in order, and a stretched row would scale
    // whatever is converted with the matrix.
    const float lengths[] = {m.v0.x * m.v0.x + m.v0.y * m.v0.y + m.v0.z * m.v0.z,
                             m.v1.x * m.v1.x + m.v1.y * m.v1.y + m.v1.z * m.v1.z,
                             forward.x * forward.x + forward.y * forward.y + forward.z * forward.z};
    for (float l : lengths)
        EXPECT_NEAR(l, 1.0f, 1e-5f) << "the rows stay unit vectors";
    EXPECT_EQ(spinner->GetPosition().x, 5.0f);

    // Paused simulation: nothing moves.
    SimTest::gKnobs.state = Sim::STATE_IDLE;
    Ticks(10);
    EXPECT_EQ(t->GetPosition().z, 10.0f);
    t->Kill();
    spinner->Kill();
}

TEST_F(Bodies, BodyQueriesInBodyAndWorldAxes) {
    Thing *t = new Thing("unordered");
    // Turned a quarter turn about y: side (0, 0, -1), up (0, 1, 0), forward (1, 0, 0).
    UMath::Matrix4 turned = UMath::Matrix4::kIdentity;
    turned.v0 = UMath::Vector4(0, 0, -1, 0);
    turned.v2 = UMath::Vector4(1, 0, 0, 0);
    ASSERT_NE(LoadFull(t, UMath::Vector3(10, 0, 0), UMath::Vector3(1, 0, 0), UMath::Vector3(0, 2, 0), turned),
              nullptr);
    IRigidBody *body = t->GetRigidBody();
    UMath::Vector3 v(0, 0, 1);
    // Local (0, 0, 1) is one metre along the forward row (1, 0, 0). With true the position is
    // added as well, giving (11, 0, 0), and the way back removes it again.
    body->ConvertLocalToWorld(v, true);
    EXPECT_EQ(v.x, 11.0f);
    EXPECT_EQ(v.z, 0.0f);
    body->ConvertWorldToLocal(v, true);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 1.0f);
    // Point velocity: w x arm + v, arm from the centre of gravity.
    UMath::Vector3 pv;
    // The arm is (0, 0, 1) and the spin (0, 2, 0), so their cross product is (2, 0, 0). Adding the
    // body's own (1, 0, 0) gives 3.
    body->GetPointVelocity(UMath::Vector3(10, 0, 1), pv);
    EXPECT_EQ(pv.x, 3.0f);
    static_cast<ICollisionBody *>(static_cast<RigidBody *>(t->FindBehavior(kBody)))
        ->SetCenterOfGravity(UMath::Vector3(0, 0, 1)); // one metre forward, at (11, 0, 0)
    // The offset is given in body axes, so the centre moves along world x and the arm becomes (-1,
    // 0, 1). The cross product is then (2, 0, 2), which leaves x at 3 and brings in 2 along z.
    body->GetPointVelocity(UMath::Vector3(10, 0, 1), pv);
    EXPECT_EQ(pv.x, 3.0f);
    EXPECT_EQ(pv.z, 2.0f);
    // Placed: at rest, where it is put.
    body->PlaceObject(UMath::Matrix4::kIdentity, UMath::Vector3(0, 1, 0));
    EXPECT_EQ(body->GetSpeed(), 0.0f);
    EXPECT_EQ(body->GetAngularVelocity().y, 0.0f);
    EXPECT_EQ(t->GetPosition().y, 1.0f);
    UMath::Vector3 forward;
    body->GetForwardVector(forward);
    EXPECT_EQ(forward.z, 1.0f);
    t->Kill();
}

// The world's body connection: keeps what it was opened with, pulls a
// frame when asked and notes its close.
class BodyConn : public Sim::Connection {
public:
    // The opening packet is copied into a member, so the test can read it after the opener is done
    // with its own. The cast relies on the type check in Make.
    explicit BodyConn(const Sim::ConnectionData &d)
        : Sim::Connection(d), mServer(d.server),
          mOpen(*static_cast<const WorldConn::Pkt_Body_Open *>(d.pkt)) {
        sOpened.push_back(this);
    }
    // The type is checked before anything is built; a missing or different packet yields no
    // connection.
    static Sim::Connection *Make(const Sim::ConnectionData &d) {
        return d.pkt && d.pkt->Type() == WorldConn::Pkt_Body_Open::SType() ? new BodyConn(d) : nullptr;
    }
    bool Pull(WorldConn::Pkt_Body_Service &p) { return Service(&p); }

    // Static, so both survive from one test to the next and are reset before use. The stored
    // pointers are not removed on close, so after a kill just the size of the list may be used.
    static inline std::vector<BodyConn *> sOpened;
    static inline int sClosed = 0;
    UCrc32 mServer;
    WorldConn::Pkt_Body_Open mOpen;

protected:
    void OnClose() override {
        ++sClosed;
        // The connection owns itself and ends here, so nothing may touch it after this statement.
        delete this;
    }
    int OnStatusCheck() override { return 0; }
};

TEST_F(Bodies, TheWorldFollowsTheBodyThroughItsConnection) {
    BodyConn::sOpened.clear();
    BodyConn::sClosed = 0;
    // Has to be in place before the first body is loaded, because the connection is opened during
    // that load.
    Sim::ConnectionFactory::Prototype bodyClass(UCrc32(stringhash32("WorldBodyConn")), &BodyConn::Make);

    Thing *none = new Thing("unordered");
    // The behaviour name is unknown, so the load gives the object no body, and therefore nothing
    // for the world to follow.
    none->LoadBehavior(Mechanic(BEHAVIOR_MECHANIC_ENGINE), UCrc32("NoSuchBehaviour"), Sim::Param());
    EXPECT_TRUE(BodyConn::sOpened.empty()) << "no body, no connection";
    none->Kill();

    Thing *t = new Thing("unordered");
    UMath::Matrix4 turned = UMath::Matrix4::kIdentity;
    turned.v0 = UMath::Vector4(0, 0, -1, 0);
    turned.v2 = UMath::Vector4(1, 0, 0, 0);
    ASSERT_NE(LoadFull(t, UMath::Vector3(1, 2, 0), UMath::Vector3(0, 0, 10), UMath::Vector3(0, 0, 0), turned),
              nullptr);
    ASSERT_EQ(BodyConn::sOpened.size(), 1u);
    BodyConn *conn = BodyConn::sOpened[0];
    EXPECT_EQ(t->GetBodyService(), static_cast<HSIMSERVICE>(conn));
    EXPECT_EQ(conn->mServer.GetValue(), 0x998C21C0u);
    EXPECT_EQ(conn->mOpen.mID, t->GetWorldID());
    // The packet holds the rotation and the position in one matrix: the side row's -1 comes from
    // turned, and the last row is where the body was placed.
    EXPECT_EQ(conn->mOpen.mMatrix.v0.z, -1.0f);
    EXPECT_EQ(conn->mOpen.mMatrix.v3.x, 1.0f);
    EXPECT_EQ(conn->mOpen.mMatrix.v3.y, 2.0f);
    EXPECT_EQ(conn->mOpen.mMatrix.v3.z, 0.0f);

    // The frame pulled after a second of ticks carries the moved body.
    Ticks(60);
    WorldConn::Pkt_Body_Service frame{};
    ASSERT_TRUE(conn->Pull(frame));
    // A frame is filled from the body at the time it is asked for: 60 ticks at 10 m/s put z at 10,
    // while the rotation and x are as they were at the opening.
    EXPECT_EQ(frame.mMatrix.v3.z, 10.0f);
    EXPECT_EQ(frame.mMatrix.v3.x, 1.0f);
    EXPECT_EQ(frame.mMatrix.v2.x, 1.0f);
    EXPECT_EQ(frame.mVelocity.z, 10.0f);
    // Another kind of packet, or another service, is not filled.
    WorldConn::Pkt_Body_Open other(UMath::Matrix4::kZero, 0);
    // The packet starts out zeroed, so a partial fill would show in the matrix below.
    EXPECT_FALSE(conn->Service(&other));
    EXPECT_EQ(other.mMatrix.v0.x, 0.0f);
    EXPECT_FALSE(t->OnService(nullptr, &frame));

    // Another body keeps the one connection; without a body it stays open
    // and answers nothing, until the kill closes it.
    ASSERT_NE(LoadSimple(t, UMath::Vector3(0, 7, 0)), nullptr);
    EXPECT_EQ(BodyConn::sOpened.size(), 1u);
    t->ReleaseBehavior(kBody);
    EXPECT_EQ(t->GetRigidBody(), nullptr);
    EXPECT_EQ(t->GetBodyService(), static_cast<HSIMSERVICE>(conn));
    EXPECT_EQ(BodyConn::sClosed, 0);
    EXPECT_FALSE(conn->Pull(frame));
    // Closing the connection deletes it, so conn is invalid from here on and the checks below use
    // the counters and the object.
    t->Kill();
    EXPECT_EQ(BodyConn::sClosed, 1);
    EXPECT_EQ(t->GetBodyService(), nullptr);
    // One more tick must not open a new connection for the killed object.
    Ticks(1);
    EXPECT_EQ(BodyConn::sOpened.size(), 1u);
}

} // namespace
} // namespace PhysicsTest
