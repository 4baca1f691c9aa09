// Physics objects and their behaviours: priorities and run order, loading
// and releasing by mechanic and signature, pausing, deferred deletion,
// ownership walks and the table of 160 simables.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Nokra/FastMem.hpp"
#include "PhysicsObjectSupport.hpp"
#include "PhysicsTestSupport.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "World/common/WWorldPos.hpp"

namespace PhysicsTest {
namespace {

// Drives physics objects through their life: loading probes as behaviours, ticking, pausing,
// attaching, killing and deletion. The probes and the test object write each call they receive to
// one shared log, so most tests clear it, act, and compare the exact sequence. Kill only queues an
// object; the deletion comes with a later tick or at shutdown, and tests that compare logs or
// counts run ticks to get past it. The last tests fill the simable table to its limit and shut the
// simulation down with objects still in it.
const UCrc32 kProbeA("ProbeA"), kProbeB("ProbeB"), kProbeC("ProbeC");

class PhysicsObjects : public ObjectFixture {};

TEST_F(PhysicsObjects, PrioritiesFollowTheBehaviourOrder) {
    // A priority is the place of the mechanic's first entry in the collection's order, and an
    // unlisted mechanic gets the length of the list. In "twice" (engine, audio, engine) the engine
    // is 0, audio 1, and draw 3, because the repeated entry still counts. An empty order gives 0
    // to all.
    struct Case {
        const char *collection;
        const Attrib::StringKey *mechanic;
        int priority;
    } const cases[] = {
        {"unordered", &BEHAVIOR_MECHANIC_ENGINE, 0},  {"unordered", &BEHAVIOR_MECHANIC_DRAW, 0},
        {"ordered", &BEHAVIOR_MECHANIC_RIGIDBODY, 0}, {"ordered", &BEHAVIOR_MECHANIC_ENGINE, 1},
        {"ordered", &BEHAVIOR_MECHANIC_DRAW, 2},      {"twice", &BEHAVIOR_MECHANIC_ENGINE, 0},
        {"twice", &BEHAVIOR_MECHANIC_AUDIO, 1},       {"twice", &BEHAVIOR_MECHANIC_DRAW, 3},
        {"nonesuch", &BEHAVIOR_MECHANIC_ENGINE, 0}, // the class's default collection
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.collection) + " " + c.mechanic->GetString());
        Thing *t = new Thing(c.collection);
        // The same probe serves for every mechanic, so the differing priorities come from the
        // mechanic and not from the signature.
        Behavior *b = t->LoadBehavior(Mechanic(*c.mechanic), kProbeA, Sim::Param());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetPriority(), c.priority);
        EXPECT_EQ(b->GetIOwner(), static_cast<ISimable *>(t));
        EXPECT_EQ(b->GetMechanic(), Mechanic(*c.mechanic));
        EXPECT_EQ(b->GetSignature(), kProbeA);
        t->Kill();
    }
}

TEST_F(PhysicsObjects, BehavioursRunByPriorityThenLoadOrder) {
    struct Case {
        const char *collection;
        Log order;
    } const cases[] = {
        // Loaded draw, engine, rigid body.
        {"ordered", {"Thing.Tick", "ProbeC.Tick", "ProbeB.Tick", "ProbeA.Tick"}},
        {"unordered", {"Thing.Tick", "ProbeA.Tick", "ProbeB.Tick", "ProbeC.Tick"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.collection);
        Thing *t = new Thing(c.collection);
        t->LoadBehavior(Mechanic(BEHAVIOR_MECHANIC_DRAW), kProbeA, Sim::Param());
        t->LoadBehavior(Mechanic(BEHAVIOR_MECHANIC_ENGINE), kProbeB, Sim::Param());
        t->LoadBehavior(Mechanic(BEHAVIOR_MECHANIC_RIGIDBODY), kProbeC, Sim::Param());
        gLog.clear();
        Ticks(1);
        EXPECT_EQ(gLog, c.order);
        t->Kill();
        // Lets the killed object be deleted now; otherwise its deletion lines would land in the
        // log that the next case compares.
        Ticks(1);
    }
}

TEST_F(PhysicsObjects, LoadingByMechanicAndSignature) {
    Thing *t = new Thing("unordered");
    const UCrc32 engine = Mechanic(BEHAVIOR_MECHANIC_ENGINE), draw = Mechanic(BEHAVIOR_MECHANIC_DRAW);
    Behavior *a = t->LoadBehavior(engine, kProbeA, Sim::Param());
    t->LoadBehavior(draw, kProbeC, Sim::Param());
    gLog.clear();

    EXPECT_EQ(t->LoadBehavior(engine, kProbeA, Sim::Param()), a) << "the same signature again";
    EXPECT_TRUE(gLog.empty()) << "no change to tell of";

    // A different signature for an occupied mechanic replaces the behaviour: the old one is
    // deleted before the new one is told of anything.
    Behavior *b = t->LoadBehavior(engine, kProbeB, Sim::Param());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(t->FindBehavior(engine), b);
    // Told once of the release and once of the new behaviour, which hears it too.
    EXPECT_EQ(gLog, (Log{"ProbeA deleted", "ProbeC.Change(ENGINE)", "ProbeC.Change(ENGINE)",
                         "ProbeB.Change(ENGINE)"}));

    gLog.clear();
    // A null signature releases the mechanic without loading anything in its place.
    EXPECT_EQ(t->LoadBehavior(engine, UCrc32::kNull, Sim::Param()), nullptr);
    EXPECT_EQ(t->FindBehavior(engine), nullptr);
    EXPECT_EQ(gLog, (Log{"ProbeB deleted", "ProbeC.Change(ENGINE)"}));

    gLog.clear();
    // An unknown signature yields null, and as the mechanic is already empty there is no change to
    // report.
    EXPECT_EQ(t->LoadBehavior(engine, UCrc32("NoSuchBehaviour"), Sim::Param()), nullptr);
    EXPECT_EQ(t->FindBehavior(engine), nullptr);
    EXPECT_FALSE(t->IsBehaviorActive(engine));
    EXPECT_TRUE(gLog.empty());

    t->LoadBehavior(engine, kProbeA, Sim::Param());
    gLog.clear();
    t->ReleaseBehaviors();
    // Ascending by key, each release told to those left.
    ASSERT_LT(engine.GetValue(), draw.GetValue());
    EXPECT_EQ(gLog, (Log{"ProbeA deleted", "ProbeC.Change(ENGINE)", "ProbeC deleted"}));
    for (const UCrc32 &m : {engine, draw}) {
        EXPECT_EQ(t->FindBehavior(m), nullptr);
        EXPECT_FALSE(t->IsBehaviorActive(m));
        EXPECT_FALSE(t->ResetBehavior(m));
    }
    EXPECT_EQ(t->GetBehaviors().size(), 0u);

    t->Kill();
    gLog.clear();
    EXPECT_EQ(t->LoadBehavior(engine, kProbeA, Sim::Param()), nullptr) << "a killed owner loads nothing";
    EXPECT_TRUE(gLog.empty());
}

TEST_F(PhysicsObjects, PausingResettingAndTheOwnersAttachments) {
    Thing *t = new Thing("ordered");
    const UCrc32 engine = Mechanic(BEHAVIOR_MECHANIC_ENGINE), body = Mechanic(BEHAVIOR_MECHANIC_RIGIDBODY);
    Behavior *e = t->LoadBehavior(engine, kProbeA, Sim::Param());
    t->LoadBehavior(body, kProbeB, Sim::Param());
    gLog.clear();

    // Pausing acts on a change of state only: resuming a running behaviour or pausing a paused one
    // makes no call, which leaves a single OnPause in the log.
    t->PauseBehavior(engine, false); // already running
    t->PauseBehavior(engine, true);
    t->PauseBehavior(engine, true);
    EXPECT_EQ(gLog, (Log{"ProbeA.OnPause"}));
    EXPECT_TRUE(e->IsPaused());
    EXPECT_FALSE(t->IsBehaviorActive(engine));
    EXPECT_TRUE(t->IsBehaviorActive(body));
    gLog.clear();
    Ticks(1);
    EXPECT_EQ(gLog, (Log{"Thing.Tick", "ProbeB.Tick"})) << "a paused behaviour is skipped";
    // One of two paused behaviours resumed: the other stays skipped.
    t->PauseBehavior(body, true);
    t->PauseBehavior(body, false);
    gLog.clear();
    Ticks(1);
    EXPECT_EQ(gLog, (Log{"Thing.Tick", "ProbeB.Tick"}));
    gLog.clear();
    // Resuming through the behaviour itself has the same effect as going through its owner.
    e->Pause(false);
    EXPECT_EQ(gLog, (Log{"ProbeA.OnUnPause"}));

    // Released while paused, then loaded again: the new one runs.
    t->PauseBehavior(engine, true);
    t->ReleaseBehavior(engine);
    // The release deleted the old probe, so e has to take the new pointer. The pause went with the
    // old behaviour and does not stay with the mechanic.
    e = t->LoadBehavior(engine, kProbeC, Sim::Param());
    t->PauseBehavior(body, true);
    t->PauseBehavior(body, false);
    gLog.clear();
    Ticks(1);
    EXPECT_EQ(gLog, (Log{"Thing.Tick", "ProbeB.Tick", "ProbeC.Tick"}));
    t->ReleaseBehavior(engine);
    e = t->LoadBehavior(engine, kProbeA, Sim::Param());

    gLog.clear();
    // One reset goes to the engine alone, the next to all behaviours in run order, rigid body
    // before engine.
    EXPECT_TRUE(t->ResetBehavior(engine));
    t->Reset();
    EXPECT_EQ(gLog, (Log{"ProbeA.Reset", "ProbeB.Reset", "ProbeA.Reset"}));

    // An attached object is heard of by every behaviour, in run order.
    Driver *driver = new Driver;
    gLog.clear();
    EXPECT_TRUE(t->Attach(static_cast<Sim::IEntity *>(driver)));
    EXPECT_EQ(t->GetEntity(), static_cast<Sim::IEntity *>(driver));
    EXPECT_EQ(t->GetPlayer(), static_cast<IPlayer *>(&driver->mPlayer));
    EXPECT_TRUE(t->IsPlayer());
    EXPECT_EQ(driver->GetSimable(), static_cast<ISimable *>(t)) << "both sides linked";
    // The refused second attachment makes no calls either: the log below holds one notice for each
    // behaviour.
    EXPECT_FALSE(t->Attach(&driver->mPlayer)) << "the entity again, by another interface";
    EXPECT_EQ(gLog, (Log{"ProbeB.OnOwnerAttached", "ProbeA.OnOwnerAttached"}));
    gLog.clear();
    // Attaching null detaches the current entity, and the driver's link back to the object is
    // cleared too.
    t->AttachEntity(nullptr);
    EXPECT_EQ(t->GetEntity(), nullptr);
    EXPECT_FALSE(t->IsPlayer());
    EXPECT_EQ(gLog, (Log{"ProbeB.OnOwnerDetached", "ProbeA.OnOwnerDetached"}));
    EXPECT_EQ(driver->GetSimable(), nullptr);
    driver->Kill();
    t->Kill();
}

TEST_F(PhysicsObjects, KilledObjectsAnswerUntilTheNextTick) {
    Thing *t = new Thing("unordered");
    const HSIMABLE handle = t->GetInstanceHandle();
    // Without an id of its own, an object derives its world id from its handle by setting one
    // fixed bit.
    EXPECT_EQ(t->GetWorldID(), static_cast<uint32_t>(handle) | 0x1000000u);
    EXPECT_NE(t->GetSimulateTask(), HSIMTASK{});
    t->LoadBehavior(Mechanic(BEHAVIOR_MECHANIC_ENGINE), kProbeA, Sim::Param());
    const std::size_t released = PhysicsObject::GetGC().NumReleased();
    gLog.clear();
    t->Kill();
    t->Kill();
    EXPECT_EQ(PhysicsObject::GetGC().NumReleased(), released + 1) << "queued once";
    EXPECT_TRUE(t->IsDirty());
    EXPECT_EQ(FindSimable(handle), static_cast<ISimable *>(t));
    EXPECT_EQ(t->GetWorldID(), static_cast<uint32_t>(handle) | 0x1000000u);
    // A kill within a tick: the rest of that tick runs nothing of it.
    EXPECT_TRUE(t->OnTask(t->GetSimulateTask(), Sim::kTickDuration));
    EXPECT_TRUE(gLog.empty());
    EXPECT_FALSE(t->OnTask(HSIMTASK{12345}, Sim::kTickDuration)) << "not its task";
    Ticks(1);
    // The derived destructor's body runs before that of the base, so the object's line comes ahead
    // of its behaviour's.
    EXPECT_EQ(gLog, (Log{"Thing deleted", "ProbeA deleted"}));
    EXPECT_EQ(FindSimable(handle), nullptr);

    // A world id given at construction is kept.
    Thing *given = new Thing(Attrib::Instance(), 0x4000123u);
    EXPECT_EQ(given->GetWorldID(), 0x4000123u);
    given->Kill();
}

TEST_F(PhysicsObjects, WithoutABodyQueriesAnswerZero) {
    Thing *t = new Thing("unordered");
    UMath::Matrix4 m = UMath::Matrix4::kZero;
    t->GetTransform(m);
    EXPECT_EQ(std::memcmp(&m, &UMath::Matrix4::kIdentity, sizeof(m)), 0);
    // Starting from 1, 2, 3 shows that the query writes zeros and does not leave the vector
    // untouched.
    UMath::Vector3 v(1, 2, 3);
    t->GetLinearVelocity(v);
    EXPECT_EQ(v.x + v.y + v.z, 0.0f);
    v = UMath::Vector3(1, 2, 3);
    t->GetDimension(v);
    EXPECT_EQ(v.x + v.y + v.z, 0.0f);
    EXPECT_EQ(&t->GetPosition(), &UMath::Vector3::kZero);
    EXPECT_EQ(t->GetRigidBody(), nullptr);
    EXPECT_FALSE(t->IsRigidBodySimple());
    // Without a body the answer is "complex", so a true result here does not mean that a body
    // exists.
    EXPECT_TRUE(t->IsRigidBodyComplex());
    EXPECT_FALSE(t->ProcessStimulus(1)) << "no event sequencer";
    EXPECT_EQ(t->GetCausality(), HCAUSE{});
    EXPECT_EQ(t->GetWPos().fYOffset, 0.025f);
    EXPECT_EQ(t->Find<IBody>(), static_cast<IBody *>(t));
    EXPECT_EQ(t->Find<IAttachable>(), static_cast<IAttachable *>(t));
    t->Kill();
}

TEST_F(PhysicsObjects, OwnershipWalks) {
    Thing *vehicle = new Thing("unordered", SIMABLE_VEHICLE);
    Thing *other = new Thing("unordered", SIMABLE_VEHICLE);
    vehicle->SetOwnerObject(vehicle); // every vehicle owns itself
    other->SetOwnerObject(other);
    // Ownership is kept as a handle and looked up when asked, here from prop to vehicle, which
    // then leads to itself.
    Thing *prop = new Thing("unordered", SIMABLE_SMACKABLE, vehicle->GetInstanceHandle());
    EXPECT_EQ(prop->GetOwner(), static_cast<ISimable *>(vehicle));
    EXPECT_TRUE(prop->IsOwnedBy(vehicle));
    EXPECT_FALSE(prop->IsOwnedBy(other));
    EXPECT_FALSE(prop->IsOwnedBy(nullptr));
    EXPECT_FALSE(vehicle->IsOwnedByPlayer());

    // Owned by a player's car, through a prop.
    Driver *driver = new Driver;
    vehicle->AttachEntity(driver);
    // The walk goes from debris to prop to vehicle, and finds the player at the third object.
    Thing *debris = new Thing("unordered", SIMABLE_FRAGMENT, prop->GetInstanceHandle());
    EXPECT_TRUE(debris->IsOwnedByPlayer());
    EXPECT_TRUE(debris->IsOwnedBy(vehicle));
    EXPECT_TRUE(vehicle->IsOwnedByPlayer()) << "its own owner";
    vehicle->DetachEntity();
    Thing *lone = new Thing("unordered", SIMABLE_VEHICLE);
    lone->AttachEntity(driver);
    EXPECT_TRUE(lone->IsPlayer());
    // The walk starts at the owner. This car carries a player but has no owner, unlike the one
    // above that owns itself.
    EXPECT_FALSE(lone->IsOwnedByPlayer()) << "the object itself is not asked";
    lone->Kill();
    driver->Kill();

    // A cycle of two answers false instead of walking for ever.
    Thing *a = new Thing("unordered");
    Thing *b = new Thing("unordered");
    a->SetOwnerObject(b);
    b->SetOwnerObject(a);
    EXPECT_FALSE(a->IsOwnedBy(other));
    EXPECT_FALSE(a->IsOwnedByPlayer());
    // The direct owner is found on the first step, before the cycle matters.
    EXPECT_TRUE(a->IsOwnedBy(b));

    // An owner that is gone ends the walk.
    prop->SetOwnerObject(nullptr);
    EXPECT_EQ(prop->GetOwnerHandle(), HSIMABLE{});
    other->Kill();
    Ticks(1);
    // A stale handle finds no object, so the owner is null and the walk has nowhere to go,
    // although the vehicle itself is still alive.
    Thing *orphan = new Thing("unordered", SIMABLE_SMACKABLE, Fakes::Stale(vehicle->GetInstanceHandle()));
    EXPECT_EQ(orphan->GetOwner(), nullptr);
    EXPECT_FALSE(orphan->IsOwnedBy(vehicle));
    for (Thing *t : {vehicle, prop, debris, a, b, orphan})
        t->Kill();
}

// The bytes on the small-block allocator's free lists.
uint64_t FastMemFreeBytes() {
    uint64_t bytes = 0;
    for (int i = 0; i < FastMem::NUM_LISTS; ++i)
        bytes += FreePieces(static_cast<uint32_t>(16 * (i + 1))).size() * 16u * (i + 1);
    return bytes;
}

TEST_F(PhysicsObjects, TheTableHolds160Simables) {
    const std::size_t before = ISimable::InstanceCount();
    ASSERT_EQ(before, 0u);
    auto fill = [&] {
        std::vector<Thing *> things;
        for (std::size_t i = 0; i < PhysicsObject::kMaxPhysicsObjects; ++i) {
            Thing *t = new Thing("ordered");
            // A refused object comes back from new as null. Stopping here keeps the loop from
            // using it, and the size check afterwards reports the shortfall.
            if (!t)
                break;
            t->LoadBehavior(Mechanic(BEHAVIOR_MECHANIC_ENGINE), kProbeA, Sim::Param());
            things.push_back(t);
        }
        return things;
    };
    // A first round carves what the objects need from the allocator's blocks.
    for (Thing *t : fill())
        t->Kill();
    Ticks(2);
    const uint64_t freeBytes = FastMemFreeBytes();

    std::vector<Thing *> things = fill();
    ASSERT_EQ(things.size(), 160u);
    EXPECT_EQ(ISimable::InstanceCount(), 160u);
    {
        SimTest::PrintCapture print;
        // The table is full, so the next object is refused with a message and the count stays at
        // 160.
        EXPECT_EQ(new Thing("ordered"), nullptr);
        EXPECT_TRUE(print.Has("physics object refused")) << print.sText;
    }
    EXPECT_EQ(ISimable::InstanceCount(), 160u);
    // Handles grow: the table stays sorted, every one found.
    for (Thing *t : things)
        EXPECT_EQ(FindSimable(t->GetInstanceHandle()), static_cast<ISimable *>(t));
    for (Thing *t : things)
        t->Kill();
    Ticks(2);
    EXPECT_EQ(ISimable::InstanceCount(), 0u);
    EXPECT_EQ(PhysicsObject::GetGC().Size(), 0u);
    // All pieces that the objects and their behaviours took are back on the free lists, none lost
    // and none returned twice.
    EXPECT_EQ(FastMemFreeBytes(), freeBytes);
}

TEST_F(PhysicsObjects, ShutdownDeletesEveryPhysicsObject) {
    // One object is alive and the other is queued for deletion when the simulation stops; the log
    // shows that both are deleted, once each.
    new Thing("unordered");
    (new Thing("unordered"))->Kill();
    Sim::Shutdown();
    EXPECT_EQ(gLog, (Log{"Thing deleted", "Thing deleted"}));
    EXPECT_EQ(PhysicsObject::GetGC().Size(), 0u);
    EXPECT_EQ(ISimable::InstanceCount(), 0u);
}

} // namespace
} // namespace PhysicsTest
