/*
 * Tests of the table that links collision listeners to simable handles, and of the lookup from a
 * collision index to a rigid body. Listeners are added under a handle, Respond is given an Info
 * naming one or two handles, and the listeners called write their names to the shared log gHeard.
 * Comparing that log checks both who was called and in what order, so it is cleared before each
 * new measurement. Removal, changes made during a callback, a full table and a missing simulation
 * go through the same steps. The last two tests need no simulation and check the layout of Info
 * and the order of the bodies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Sim/SimTestSupport.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Support/GameFakes.hpp"

namespace {

using namespace SimTest;
using Fakes::Log;
using Sim::Collision::Info;

Log gHeard;

// Logs its name first and then runs mAct if one is set, so a listener that changes the table still
// shows up in the log.
struct Listener final : Sim::Collision::IListener {
    explicit Listener(const char *name) : mName(name) {}
    void OnCollision(const Info &) override {
        gHeard.push_back(mName);
        if (mAct)
            mAct();
    }
    std::string mName;
    std::function<void()> mAct;
};

Info Collision(Sim::Collision::CollisionType type, HSIMABLE a, HSIMABLE b) {
    Info info;
    // Clears the whole struct, flag bits included, so that a test's outcome depends on just the
    // three fields set below.
    std::memset(&info, 0, sizeof(info));
    info.type = type;
    info.objA = a;
    info.objB = b;
    return info;
}

class SimCollision : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // Cleared after the base set-up, so that nothing logged by an earlier test is left.
        gHeard.clear();
    }
    // B's handle is lower than A's on purpose for the order checks: an "A first" result cannot
    // come from sorting the handles.
    const HSIMABLE A{7}, B{3}, C{9};
};

// The listeners of objA are called before those of objB, each group in the order it was added.
// World and ground collisions call objA's alone, even when objB is set. c1 listens to a handle
// that takes no part, so it stays silent.
TEST_F(SimCollision, ListenersOfAThenOfBInRegistrationOrder) {
    Listener a1("a1"), a2("a2"), b1("b1"), c1("c1");
    // Registration order differs from handle order.
    Sim::Collision::AddListener(&c1, C, "c1");
    Sim::Collision::AddListener(&a1, A, "a1");
    Sim::Collision::AddListener(&b1, B, "b1");
    Sim::Collision::AddListener(&a2, A, "a2");
    // The same listener and handle a second time add no second node, so "a1" is heard once per
    // collision.
    Sim::Collision::AddListener(&a1, A, "a1 again");
    struct Case {
        const char *name;
        Info info;
        Log heard;
    } const cases[] = {
        {"objects", Collision(Sim::Collision::OBJECT, A, B), {"a1", "a2", "b1"}},
        {"objects the other way", Collision(Sim::Collision::OBJECT, B, A), {"b1", "a1", "a2"}},
        {"world", Collision(Sim::Collision::WORLD, A, B), {"a1", "a2"}},
        {"ground", Collision(Sim::Collision::GROUND, A, B), {"a1", "a2"}},
        {"object without B", Collision(Sim::Collision::OBJECT, A, HSIMABLE{}), {"a1", "a2"}},
        {"nobody listening", Collision(Sim::Collision::OBJECT, HSIMABLE{5}, HSIMABLE{6}), {}},
    };
    for (const Case &c : cases) {
        gHeard.clear();
        Sim::Collision::Respond(c.info);
        EXPECT_EQ(gHeard, c.heard) << c.name;
    }
}

TEST_F(SimCollision, RemovalMatchesWithNullAsAnyAndKeepsOrder) {
    Listener l("l"), m("m");
    Sim::Collision::AddListener(&l, A, "l");
    Sim::Collision::AddListener(&m, A, "m");
    Sim::Collision::AddListener(&l, B, "l");
    Sim::Collision::AddListener(&m, B, "m");
    // A null participant matches every node of the listener.
    Sim::Collision::AddListener(&l, HSIMABLE{}, "l anywhere");
    // Without a participant the call removes all three nodes of l: those under A, under B and
    // under the null handle. The two nodes of m remain, hence "m" twice.
    Sim::Collision::RemoveListener(&l);
    Sim::Collision::Respond(Collision(Sim::Collision::OBJECT, A, B));
    EXPECT_EQ(gHeard, (Log{"m", "m"}));
    // Removes by handle, whoever is listening. Of m's two nodes the one under B is left, so the
    // same collision is now heard once.
    Sim::Collision::RemoveParticipant(A);
    gHeard.clear();
    Sim::Collision::Respond(Collision(Sim::Collision::OBJECT, A, B));
    EXPECT_EQ(gHeard, (Log{"m"}));
    Sim::Collision::RemoveListener(&m, B);
    Sim::Collision::RemoveListener(&m, B); // not registered: nothing
    gHeard.clear();
    Sim::Collision::Respond(Collision(Sim::Collision::OBJECT, A, B));
    EXPECT_TRUE(gHeard.empty());
}

// Respond must keep its place while the table changes under it. The victim, deleted before its
// turn, must not be called, the adder after it must not be skipped, and a listener added during
// the call is first heard in the next one.
TEST_F(SimCollision, ListenersChangedFromOnCollisionAreSafe) {
    auto victim = std::make_unique<Listener>("victim");
    Listener killer("killer"), adder("adder"), late("late");
    Sim::Collision::AddListener(&killer, A, "killer");
    Sim::Collision::AddListener(victim.get(), A, "victim");
    Sim::Collision::AddListener(&adder, A, "adder");
    // The killer unregisters and deletes the next listener, the adder registers another.
    killer.mAct = [&] {
        // Unregister first, then delete: the other way round, the table would hold a pointer to a
        // destroyed listener.
        Sim::Collision::RemoveListener(victim.get());
        victim.reset();
    };
    adder.mAct = [&] {
        // Handle 6 lies just below A, so in a table ordered by handle these nodes would go in
        // front of the ones being walked and shift them.
        for (int i = 0; i < 8; ++i)
            Sim::Collision::AddListener(&late, HSIMABLE{static_cast<uint32_t>(A) - 1}, "late");
        Sim::Collision::AddListener(&late, A, "late");
    };
    Sim::Collision::Respond(Collision(Sim::Collision::WORLD, A, HSIMABLE{}));
    EXPECT_EQ(gHeard, (Log{"killer", "adder"}));
    // The actions must not run again. The victim is already gone, and a second run would pass a
    // null listener to RemoveListener.
    killer.mAct = nullptr;
    adder.mAct = nullptr;
    gHeard.clear();
    Sim::Collision::Respond(Collision(Sim::Collision::WORLD, A, HSIMABLE{}));
    EXPECT_EQ(gHeard, (Log{"killer", "adder", "late"}));
}

// Handles 1000 to 1255 fill the 256 nodes, so the next registration is refused with a printed
// message and leaves the others alone: the last one in, 1255, is still heard. Removing one
// listener frees a node, and the refused registration then succeeds.
TEST_F(SimCollision, TheTableHoldsTwoHundredAndFiftySixNodes) {
    PrintCapture print;
    std::vector<std::unique_ptr<Listener>> all;
    for (uint32_t i = 0; i < 256; ++i) {
        all.push_back(std::make_unique<Listener>("x"));
        Sim::Collision::AddListener(all.back().get(), HSIMABLE{1000 + i}, "x");
    }
    Listener extra("extra");
    Sim::Collision::AddListener(&extra, A, "extra");
    EXPECT_TRUE(print.Has("\"extra\" of simable 7 refused")) << print.sText;
    Sim::Collision::Respond(Collision(Sim::Collision::WORLD, A, HSIMABLE{}));
    EXPECT_TRUE(gHeard.empty());
    Sim::Collision::Respond(Collision(Sim::Collision::WORLD, HSIMABLE{1255}, HSIMABLE{}));
    EXPECT_EQ(gHeard, (Log{"x"}));
    // Room made, the registration goes in.
    Sim::Collision::RemoveListener(all.front().get());
    Sim::Collision::AddListener(&extra, A, "extra");
    gHeard.clear();
    Sim::Collision::Respond(Collision(Sim::Collision::WORLD, A, HSIMABLE{}));
    EXPECT_EQ(gHeard, (Log{"extra"}));
}

// A listener can be registered through any interface of an object that leads to its simable. It is
// added here through the car's body and removed through its collision interface, which works
// because both lead to the same handle. An object without a simable registers nothing.
TEST_F(SimCollision, ObjectsRegisterThroughTheirSimable) {
    Fakes::Car car(gHeard);
    Listener l("l");
    UCOM::Object bare;
    Fakes::Body unsimulated(&bare, gHeard);
    Sim::Collision::AddListener(&l, &unsimulated, "no simable");
    Sim::Collision::AddListener(&l, &car.mBody, "by the body");
    // The car's parts write to the same log, so their entries are dropped before the collision is
    // measured.
    gHeard.clear();
    Sim::Collision::Respond(Collision(Sim::Collision::WORLD, car.Handle(), HSIMABLE{}));
    EXPECT_EQ(gHeard, (Log{"l"}));
    // Removing for an object without a simable takes nothing.
    Sim::Collision::RemoveListener(&l, &unsimulated);
    gHeard.clear();
    Sim::Collision::Respond(Collision(Sim::Collision::WORLD, car.Handle(), HSIMABLE{}));
    EXPECT_EQ(gHeard, (Log{"l"}));
    Sim::Collision::RemoveListener(&l, &car.mCollision);
    gHeard.clear();
    Sim::Collision::Respond(Collision(Sim::Collision::WORLD, car.Handle(), HSIMABLE{}));
    EXPECT_TRUE(gHeard.empty());
}

// The table lives and dies with the simulation. Neither the listener added before the shutdown nor
// the one added while no simulation exists is heard after the new start.
TEST_F(SimCollision, WithoutASimulationNothingIsHeard) {
    Listener l("l");
    Sim::Collision::AddListener(&l, A, "l");
    Sim::Shutdown();
    Sim::Collision::Respond(Collision(Sim::Collision::WORLD, A, HSIMABLE{}));
    Sim::Collision::AddListener(&l, A, "l");
    Sim::Init(KernelName(), false);
    Sim::Collision::Respond(Collision(Sim::Collision::WORLD, A, HSIMABLE{}));
    EXPECT_TRUE(gHeard.empty()); // a new simulation starts with an empty table
}

TEST(SimCollisionInfo, TypeAndFlagsShareOneWord) {
    Info info;
    std::memset(&info, 0, sizeof(info));
    info.type = Sim::Collision::GROUND;
    info.objADetached = 1;
    info.sliding = 1;
    uint32_t word;
    // Reads the four bytes right after normal, where type and flags are packed together. The type
    // takes the low bits, 3 for GROUND, and the two flags set bits 4 and 7, so the word is 3 + 16
    // + 128 = 147.
    std::memcpy(&word, reinterpret_cast<const char *>(&info.normal) + sizeof(info.normal), 4);
    EXPECT_EQ(word, 3u | (1u << 4) | (1u << 7));
    EXPECT_EQ(info.Type(), Sim::Collision::GROUND);
    // A zeroed primitive has no shape and counts as invalid; setting the shape alone makes it
    // valid.
    Info::Primitive p{};
    EXPECT_FALSE(p.IsValid());
    p.shape = Sim::Collision::SHAPE_SPHERE;
    EXPECT_TRUE(p.IsValid());
}

TEST(SimCollisionMap, OrderedBodiesAreFullBodiesThenSimpleOnes) {
    // Declared before the bodies so that it is destroyed after them, as they are built with a
    // pointer to it.
    UCOM::Object owner(0);
    std::vector<std::unique_ptr<FullBody>> full;
    std::vector<std::unique_ptr<LightBody>> light;
    for (int i = 0; i < 64; ++i)
        full.push_back(std::make_unique<FullBody>(&owner));
    for (int i = 0; i < 96; ++i)
        light.push_back(std::make_unique<LightBody>(&owner));
    // The 64 full bodies take indices 0 to 63 and the 96 simple ones follow, so index 159 is
    // simple body 159 - 64 = 95. Both ranges are full here, and indices on either side of them
    // give null.
    struct Case {
        int index;
        IRigidBody *body;
    } const cases[] = {
        {0, full[0].get()},     {63, full[63].get()}, {64, light[0].get()},
        {159, light[95].get()}, {160, nullptr},       {-1, nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SimCollisionMap::GetOrderedBody(c.index), c.body) << c.index;
    EXPECT_EQ(RigidBody::mCount, 64u);
    EXPECT_EQ(SimCollisionMap::GetRB(64), nullptr);
    EXPECT_EQ(SimCollisionMap::GetSRB(96), nullptr);
    // A freed slot is empty, and the next body takes it.
    full[10].reset();
    EXPECT_EQ(SimCollisionMap::GetRB(10), nullptr);
    full[10] = std::make_unique<FullBody>(&owner);
    EXPECT_EQ(SimCollisionMap::GetRB(10), full[10].get());
}

} // namespace
