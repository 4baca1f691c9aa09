// Full bodies against the sample track: dropped on its ground and kerbs
// until they sleep, pushed into its walls, the map's edge walls and its
// box, and a ground mesh larger than the transform buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BitDigest.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WCollisionAssets.hpp"

// The fixture loads a specs vault and the sample track, Drop puts boxes into that world, and the
// tests move them on with Ticks, most often after a ResolveForce. Results are read in two ways:
// from the body's own state after a tick, and from the collision records a Heard listener gathers
// meanwhile. DropAndPush joins both into one fixed run, which the wall test checks for its limits
// and the last test for its exact bits. That last test starts this same program again as child
// processes, told apart by an environment variable.
extern char **environ;

namespace PhysicsTest {
namespace {

const UCrc32 kRigidBody("RigidBody");
const UCrc32 kBodyMechanic = UCrc32(0x8BA55001u); // BEHAVIOR_MECHANIC_RIGIDBODY
using State = RigidBody::State;

// "default": a prop box that falls, sleeps and bounces a little off walls;
// "pinned": the same without drag, whose force would count as a push.
const char *kSpecsVault = R"(
vault worldspecs
type float 4 f32
type bool 1 u8
type vec4 16 f32 f32 f32 f32
class rigidbodyspecs
field GRAVITY float
field SLEEP_VELOCITY float
field COLLISION_BOX_PAD vec4
field WORLD_MOMENT_SCALE vec4
field GROUND_MOMENT_SCALE vec4
field WALL_ELASTICITY vec4
field GROUND_ELASTICITY vec4
field WALL_FRICTION float array
field GROUND_FRICTION float array
field OBJ_FRICTION float array
field DRAG vec4
field DRAG_ANGULAR vec4
collection rigidbodyspecs default
GRAVITY -9.81
SLEEP_VELOCITY 0.2
DRAG 0.2 0.2 0.2 0
DRAG_ANGULAR 0.1 0.1 0.1 0
COLLISION_BOX_PAD 0.05 0.05 0.05 0
WORLD_MOMENT_SCALE 1 1 1 0
GROUND_MOMENT_SCALE 1 1 1 0
WALL_ELASTICITY 0.2 0.2 0.2 0
GROUND_ELASTICITY 0.1 0.1 0.1 0
collection rigidbodyspecs pinned
GRAVITY -9.81
SLEEP_VELOCITY 0.2
COLLISION_BOX_PAD 0.05 0.05 0.05 0
GROUND_MOMENT_SCALE 1 1 1 0
collection rigidbodyspecs floating
GRAVITY 0
SLEEP_VELOCITY 0.2
COLLISION_BOX_PAD 0.05 0.05 0.05 0
WORLD_MOMENT_SCALE 1 1 1 0
WALL_ELASTICITY 0.2 0.2 0.2 0
)";

// Keeps a copy of each record in the order reported, so records.front() is the first contact and
// the list can still be read after the listener is removed.
struct Heard : Sim::Collision::IListener {
    std::vector<Sim::Collision::Info> records;
    void OnCollision(const Sim::Collision::Info &info) override { records.push_back(info); }
    int Count(Sim::Collision::CollisionType t) const {
        int n = 0;
        for (const Sim::Collision::Info &r : records)
            n += r.Type() == t;
        return n;
    }
};

// One tick's outcome. The last test digests all six values, so a change to what is stored here
// changes the digest.
struct TraceRow {
    float y, vy, x, vx;
    int levers;
    int mode;
};

class WorldContact : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        mSpecs = Load(kSpecsVault, mGC);
        ASSERT_TRUE(mSpecs.mOk);
        // The sample track is looked for under TW_SOURCE_DIR, or under the working directory when
        // the variable is not set.
        const char *dir = std::getenv("TW_SOURCE_DIR");
        std::string error;
        mWorld = std::make_unique<LoadedWorld>(SampleTrackWorld(dir ? dir : ".", error));
        ASSERT_EQ(error, "");
    }
    void TearDown() override {
        // The things are killed and one more tick is run while the track is still loaded; only
        // then does the world go, then the base fixture, and the specs last.
        for (Thing *t : mThings)
            t->Kill();
        Ticks(1);
        mWorld.reset();
        ObjectFixture::TearDown();
        Unload(mSpecs);
    }
    RigidBody *Drop(const char *collection, const UMath::Vector3 &pos, Thing **thing = nullptr,
                    const UMath::Vector3 &half = UMath::Vector3(0.5f, 0.5f, 0.5f)) {
        // Makes a resting, unrotated box of mass 100 at pos. `half` holds half extents, to which
        // the specs add a pad of 0.05, so the default box touches things 0.55 from its centre. The
        // thing goes into mThings for TearDown to kill; callers only borrow the pointers.
        // "unordered" names no collection in the vault above, and the tests that use it expect the
        // falling, sleeping box described for "default".
        Thing *t = new Thing(collection);
        const UMath::Vector3 zero(0, 0, 0), moment(80, 80, 80);
        RBComplexParams params(pos, zero, zero, UMath::Matrix4::kIdentity, 100.0f, moment, half, true,
                               nullptr, 0);
        auto *b = static_cast<RigidBody *>(t->LoadBehavior(kBodyMechanic, kRigidBody, params));
        mThings.push_back(t);
        if (thing)
            *thing = t;
        return b;
    }
    void Listen(Heard &heard, Thing *t) {
        // The listener is registered by address, so `heard` has to be removed again before it goes
        // out of scope.
        Sim::Collision::AddListener(&heard, static_cast<const UCOM::IUnknown *>(t->GetRigidBody()), "test");
    }
    static TraceRow Row(const RigidBody *b) {
        const State &s = b->GetState();
        return {s.position.y, s.linearVel.y, s.position.x, s.linearVel.x, s.leversInContact, s.mode};
    }

    // Dropped from 2 m, then pushed into the east wall: the trace of both.
    std::vector<TraceRow> DropAndPush(Heard &heard) {
        Thing *t = nullptr;
        // The box's padded side starts at 13.55, 1.45 m short of the wall at x = 15, so the fall
        // ends before the wall plays a part.
        RigidBody *b = Drop("unordered", UMath::Vector3(13, 2, 0), &t);
        Listen(heard, t);
        std::vector<TraceRow> trace;
        for (int i = 0; i < 240; ++i) {
            Ticks(1);
            trace.push_back(Row(b));
        }
        for (int i = 0; i < 120; ++i) {
            // A force lasts for one tick and has to be given again before each. 3000 on a mass of
            // 100 is 30 m/s2, about three times gravity.
            b->ResolveForce(UMath::Vector3(3000, 0, 0));
            Ticks(1);
            trace.push_back(Row(b));
        }
        // `heard` belongs to the caller, who may drop it after this returns; its records stay.
        Sim::Collision::RemoveListener(&heard);
        return trace;
    }

    LoadedVault mSpecs;
    // Held by pointer so that TearDown can release the world at its own point, ahead of the base
    // fixture.
    std::unique_ptr<LoadedWorld> mWorld;
    std::vector<Thing *> mThings;
};

TEST_F(WorldContact, ADroppedBoxComesToRestOnTheGroundAndSleeps) {
    Thing *t = nullptr;
    RigidBody *b = Drop("unordered", UMath::Vector3(0, 2, 0), &t);
    Heard heard;
    Listen(heard, t);
    std::vector<TraceRow> trace;
    // The loop ends on the tick that puts the box to sleep, so the last row shows the sleeping
    // mode. The limit of 600 turns a box that never sleeps into a failure and not a hang.
    for (int i = 0; i < 600 && !b->IsSleeping(); ++i) {
        Ticks(1);
        trace.push_back(Row(b));
    }
    Sim::Collision::RemoveListener(&heard);
    ASSERT_TRUE(b->IsSleeping()) << "after " << trace.size() << " ticks";
    EXPECT_GT(trace.size(), 20u) << "it fell first";
    EXPECT_GT(heard.Count(Sim::Collision::GROUND), 0);
    EXPECT_EQ(heard.Count(Sim::Collision::WORLD), 0);
    const Sim::Collision::Info &g = heard.records.front();
    EXPECT_EQ(g.objA, t->GetInstanceHandle());
    EXPECT_GT(g.normal.y, 0.99f);
    EXPECT_GT(g.force, 0.0f);
    // The centre falls from 2 to 0.55, and sqrt(2 * 9.81 * 1.45) is about 5.3 m/s; drag takes a
    // little off. A velocity read after the contact was resolved would be far smaller.
    EXPECT_LT(g.objAVel.y, -5.0f) << "the velocity before the landing";
    // Half the height plus the pad: 0.5 + 0.05, below the centre.
    EXPECT_NEAR(g.armA.y, -0.55f, 1e-5f) << "a bottom corner, body axes";
    // At rest 0.55 above the face (its normal's y is 0.9999).
    EXPECT_NEAR(b->GetPosition().y, 0.55f, 0.01f);
    float lowest = 10.0f;
    int touching = 0;
    for (const TraceRow &r : trace) {
        lowest = std::min(lowest, r.y);
        touching += r.levers > 0;
        // A box has eight corners to touch with.
        EXPECT_LE(r.levers, 8);
    }
    EXPECT_GT(lowest, 0.5f) << "never sank through";
    EXPECT_GT(touching, 0);
    EXPECT_EQ(trace.back().mode, State::MODE_SLEEPING);
    // Fewer than three points could not hold a box level.
    EXPECT_GE(b->GetNumContactPoints(), 3);
}

TEST_F(WorldContact, PushedIntoAWallItStopsAtTheWall) {
    Heard heard;
    const std::vector<TraceRow> trace = DropAndPush(heard);
    // Fatal, because the loop over the records below would pass without checking anything if there
    // were none.
    ASSERT_GT(heard.Count(Sim::Collision::WORLD), 0);
    for (const TraceRow &r : trace)
        EXPECT_LE(r.x + 0.55f, 15.0f + 0.02f) << "never beyond the wall";
    // Touching the wall puts the centre at 15 - 0.55 = 14.45; the bound leaves 0.15 for a bounce
    // back or a tilt.
    EXPECT_GT(trace.back().x, 14.3f) << "it reached the wall";
    for (const Sim::Collision::Info &r : heard.records) {
        if (r.Type() != Sim::Collision::WORLD)
            continue;
        EXPECT_LT(r.normal.x, -0.99f) << "away from the wall";
        EXPECT_EQ(r.primA.shape, Sim::Collision::SHAPE_BOX);
        EXPECT_EQ(r.primB.shape, Sim::Collision::SHAPE_BOX);
        // The body's primitive can be named by its handle, while the wall's box is made without
        // one. The wall is also flat, so its z dimension is 0.
        EXPECT_NE(r.primA.handle, HCOLPRIM{});
        EXPECT_EQ(r.primB.handle, HCOLPRIM{});
        EXPECT_NEAR(r.primB.pos.x, 15.0f, 1e-4f) << "the wall's box";
        EXPECT_EQ(r.primB.dim.z, 0.0f);
    }
}

// Without gravity nothing turns the box: sent square into the east wall,
// low and far along it from the wall's middle, it meets the wall there.
TEST_F(WorldContact, AFloatingBoxSentSquareIntoTheWallAwayFromItsMiddleStopsAtIt) {
    Thing *t = nullptr;
    // The gap to the wall is 15 - 13.55 = 1.45 m, which takes 0.29 s at 5 m/s.
    RigidBody *b = Drop("floating", UMath::Vector3(13.0f, 0.8f, 25.0f), &t);
    ASSERT_NE(b, nullptr);
    Heard heard;
    Listen(heard, t);
    // One tick's shove to 5 m/s: a push is what lets the world test a prop.
    b->ResolveForce(UMath::Vector3(5.0f * 100.0f / Sim::kTickDuration, 0.0f, 0.0f));
    Ticks(1);
    // Force times one tick over the mass of 100 gives back the 5 m/s. The "floating" specs have
    // neither gravity nor drag, so this speed lasts until the wall.
    EXPECT_NEAR(b->GetLinearVelocity().x, 5.0f, 1e-3f);
    // The furthest point is kept because the wall sends the box back a little, and its last
    // position would not show that it arrived.
    float furthest = b->GetPosition().x;
    for (int i = 0; i < 60; ++i) {
        Ticks(1);
        furthest = std::max(furthest, b->GetPosition().x);
        EXPECT_LE(b->GetPosition().x + 0.55f, 15.0f + 0.02f) << "tick " << i;
    }
    Sim::Collision::RemoveListener(&heard);
    EXPECT_GT(heard.Count(Sim::Collision::WORLD), 0);
    EXPECT_GT(furthest + 0.55f, 14.9f) << "it reached the wall";
    EXPECT_LE(b->GetLinearVelocity().x, 0.0f) << "and went no further";
    EXPECT_NEAR(b->GetPosition().y, 0.8f, 1e-3f) << "square: nothing moved it up or down";
}

// The walls round the map stop what is sent into them, along each of the
// four edges and across the cells' borders; the road's kerbs carry what
// rests on them at their height.
TEST_F(WorldContact, TheMapsEdgeWallsStopABodyAndItsKerbsCarryOne) {
    // In the collision world's frame: the map spans -1408 to 640 in x and
    // -640 to 1408 in z; each case's wall lies `Wall` along its direction.
    const struct Case {
        UMath::Vector3 From, Along;
        float Wall;
    } cases[] = {
        {UMath::Vector3(0, 0.8f, 1403), UMath::Vector3(0, 0, 1), 1408},
        {UMath::Vector3(635, 0.8f, -100), UMath::Vector3(1, 0, 0), 640},
        {UMath::Vector3(-1403, 0.8f, 768), UMath::Vector3(-1, 0, 0), 1408},
        {UMath::Vector3(140, 0.8f, -635), UMath::Vector3(0, 0, -1), 640},
    };
    // Each case has its own box and its own Heard, so a hit on one wall cannot stand in for a
    // missing hit on another.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.From.x << " " << c.From.z);
        Thing *t = nullptr;
        RigidBody *b = Drop("floating", c.From, &t);
        ASSERT_NE(b, nullptr);
        Heard heard;
        Listen(heard, t);
        // Distance along the case's direction, so that one upper bound serves walls on either side
        // of the origin: x = -1403 along -x is 1403, 5 m short of the wall at 1408.
        auto along = [&](const UMath::Vector3 &v) {
            return v.x * c.Along.x + v.y * c.Along.y + v.z * c.Along.z;
        };
        // Enough for 10 m/s after one tick. The padded side then has 4.45 m to go, about 0.45 s.
        const float push = 10.0f * 100.0f / Sim::kTickDuration;
        b->ResolveForce(UMath::Vector3(c.Along.x * push, c.Along.y * push, c.Along.z * push));
        Ticks(1);
        float furthest = along(b->GetPosition());
        for (int i = 0; i < 90; ++i) {
            Ticks(1);
            furthest = std::max(furthest, along(b->GetPosition()));
            ASSERT_LE(along(b->GetPosition()) + 0.55f, c.Wall + 0.02f) << "tick " << i;
        }
        Sim::Collision::RemoveListener(&heard);
        EXPECT_GT(heard.Count(Sim::Collision::WORLD), 0);
        EXPECT_GT(furthest + 0.55f, c.Wall - 0.1f) << "it reached the wall";
        EXPECT_LE(along(b->GetLinearVelocity()), 0.0f) << "and went no further";
    }
    // The kerb along the right of the start straight, from 4 to 5 m off its
    // centre line and 5 cm high: a small box dropped on it rests 5 cm higher
    // than one on the road beside it.
    const UMath::Vector3 half(0.3f, 0.3f, 0.3f);
    // With the pad the small box reaches 0.35 from its centre, from 4.15 to 4.85 in x, so it lies
    // wholly on the kerb. It should rest at 0.35 + 0.05 = 0.40, the one on the road at 0.35.
    RigidBody *onKerb = Drop("unordered", UMath::Vector3(4.5f, 1.0f, 20), nullptr, half);
    RigidBody *beside = Drop("unordered", UMath::Vector3(2.5f, 1.0f, 20), nullptr, half);
    // Both have to be asleep before the heights are compared; a box still settling could be off by
    // more than the 1 cm allowed.
    for (int i = 0; i < 600 && !(onKerb->IsSleeping() && beside->IsSleeping()); ++i)
        Ticks(1);
    EXPECT_NEAR(onKerb->GetPosition().y, 0.40f, 0.01f);
    EXPECT_NEAR(beside->GetPosition().y, 0.35f, 0.01f);
}

TEST_F(WorldContact, PushedIntoTheBoxObjectItStopsAndTheObjectStays) {
    Thing *t = nullptr;
    RigidBody *b = Drop("unordered", UMath::Vector3(12, 0.6f, 27), &t);
    Heard heard;
    Listen(heard, t);
    const WCollisionObject *box = nullptr;
    bool hitObject = false;
    for (int i = 0; i < 120; ++i) {
        b->ResolveForce(UMath::Vector3(0, 0, 4000));
        Ticks(1);
        // Gathered over all the ticks, so a contact counts even if the flag is down again by the
        // end of the run.
        hitObject = hitObject || b->HasHadObjectCollision();
        // The object's near face is at z = 29, a metre before its centre at 30, so the box stops
        // with its own centre near 28.45.
        EXPECT_LE(b->GetPosition().z + 0.55f, 29.0f + 0.02f) << "tick " << i;
    }
    EXPECT_TRUE(hitObject) << "an object contact marks the body";
    Sim::Collision::RemoveListener(&heard);
    const WCollisionObjectList &objects = b->GetWCollider()->GetObbList();
    ASSERT_FALSE(objects.empty());
    // The list comes from the body's own collider. Its first entry is the object the body was
    // pushed into, as the centre at x = 12, z = 30 shows.
    box = objects[0];
    EXPECT_EQ(box->fPosRadius.z, 30.0f) << "the object never moves";
    EXPECT_EQ(box->fPosRadius.x, 12.0f);
    int hits = 0;
    for (const Sim::Collision::Info &r : heard.records)
        if (r.Type() == Sim::Collision::WORLD) {
            ++hits;
            EXPECT_LT(r.normal.z, -0.99f);
            EXPECT_EQ(r.primA.shape, Sim::Collision::SHAPE_UNKNOWN) << "object contacts carry no primitives";
        }
    EXPECT_GT(hits, 0);
    EXPECT_GT(b->GetPosition().z, 28.0f);
}

TEST_F(WorldContact, APropNeverHitNorPushedMeetsOnlyTheGround) {
    // Half inside the east wall and inside the box object.
    RigidBody *inWall = Drop("pinned", UMath::Vector3(14.7f, 1.0f, 0));
    RigidBody *inBox = Drop("pinned", UMath::Vector3(12, 1.0f, 28.7f));
    for (int i = 0; i < 120; ++i)
        Ticks(1);
    // Compared exactly: with no drag and no wall contact nothing may touch this coordinate, not
    // even by a rounding step.
    EXPECT_EQ(inWall->GetPosition().x, 14.7f);
    EXPECT_EQ(inBox->GetPosition().z, 28.7f);
    // The grass there lies 5 cm under the road.
    EXPECT_NEAR(inWall->GetPosition().y, 0.50f, 0.01f) << "but it stands on the ground";
    // Once pushed it takes the wall.
    inWall->ResolveForce(UMath::Vector3(0, 0, 1));
    Ticks(2);
    EXPECT_LT(inWall->GetPosition().x, 14.46f);
}

TEST_F(WorldContact, AGroundMeshUsesAtMostSixteenVertices) {
    Thing *t = nullptr;
    RigidBody *b = Drop("pinned", UMath::Vector3(0, 0.1f, 0), &t, UMath::Vector3(0.3f, 0.3f, 0.3f));
    // 16 vertices 0.2 below the position, then 4 far deeper.
    std::vector<UMath::Vector4> verts;
    // A grid of five columns and four rows, 0.1 apart. Indices 0 to 15 are the shallow ones, so a
    // limit that takes the first 16 leaves out exactly the deep four.
    for (int i = 0; i < 20; ++i)
        verts.emplace_back(static_cast<float>(i % 5) * 0.1f, i < 16 ? -0.2f : -1.5f,
                           static_cast<float>(i / 5) * 0.1f, 1.0f);
    // Its box stays out of the ground pass: only the mesh touches the ground.
    auto *box = const_cast<RigidBody::Primitive *>(b->GetPrimitives().GetHead());
    box->mFlags &= ~RigidBody::Primitive::VSGROUND;
    b->AddCollisionMesh(UCrc32("m"), verts.data(), 20, SimSurface(nullptr),
                        CollisionGeometry::kBounds_MeshVsGround, false);
    // All 20 vertices are kept in the mesh; the limit applies only when they are tested against
    // the ground.
    ASSERT_EQ(b->GetMeshes().VertCount(), 20u);
    b->GetState().mode = State::MODE_AWAKE;
    Ticks(1);
    // With the body at 0.1 the shallow vertices lie at -0.1 and the deep ones at -1.4. All 20 are
    // under the ground, so a count of 16 comes from the limit and not from vertices that miss.
    EXPECT_EQ(b->GetState().leversInContact, 16);
    // Lifted by the depth of the first 16 (about 0.1 plus the tick's fall), not 1.4.
    EXPECT_LT(b->GetPosition().y, 0.25f);
    EXPECT_GT(b->GetPosition().y, 0.15f);
}

TEST_F(WorldContact, ABodyWithoutAColliderSaysSoOnce) {
    std::vector<WCollider *> taken;
    // Uses up the colliders before the drop, so that none is left for the body. This has to come
    // first, since the body would otherwise get one.
    while (WCollider::Count() < 256)
        taken.push_back(WCollider::Create(0, WCollider::kColliderShape_Sphere, WCollider::kAll, 0));
    std::string out;
    RigidBody *b = nullptr;
    {
        // Output is captured only inside this block, so the text is copied out before the block
        // ends. Five ticks give the message the chance to come again, which the count below would
        // show.
        SimTest::PrintCapture print;
        b = Drop("unordered", UMath::Vector3(0, 2, 0));
        for (int i = 0; i < 5; ++i)
            Ticks(1);
        out = print.sText;
    }
    ASSERT_EQ(b->GetWCollider(), nullptr);
    size_t n = 0;
    for (size_t at = out.find("no world collider"); at != std::string::npos;
         at = out.find("no world collider", at + 1))
        ++n;
    EXPECT_EQ(n, 1u) << out;
    EXPECT_LT(b->GetPosition().y, 2.0f) << "it still falls";
    // Given back so that the tests after this one can have colliders again.
    for (WCollider *c : taken)
        WCollider::Destroy(c);
}

// The same run in another process gives the same bits.
TEST_F(WorldContact, DropAndPushTraceIsTheSameInSeparateProcesses) {
    Heard heard;
    const std::vector<TraceRow> trace = DropAndPush(heard);
    BitDigest bits;
    for (const TraceRow &r : trace) {
        // Order matters to the digest: four floats, then the two integers, row by row, the same in
        // each process.
        for (float f : {r.y, r.vy, r.x, r.vx})
            bits.Float(f);
        bits.Word(static_cast<uint32_t>(r.levers));
        bits.Word(static_cast<uint32_t>(r.mode));
    }
    const uint64_t digest = bits.h;
    // Set only for the child processes. A child writes its digest and the number of wall hits to
    // the named file and returns here; without the return it would start children of its own.
    if (const char *out = std::getenv("TW_TRACE_OUT")) {
        FILE *f = std::fopen(out, "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "%016llx %d\n", static_cast<unsigned long long>(digest),
                     heard.Count(Sim::Collision::WORLD));
        std::fclose(f);
        return;
    }
    std::vector<std::string> results;
    for (int run = 0; run < 2; ++run) {
        // The process id and the run number keep the files of several test programs, and of the
        // two runs, apart.
        const std::string file = "/tmp/tw_trace_" + std::to_string(getpid()) + "_" + std::to_string(run);
        const std::string env = "TW_TRACE_OUT=" + file;
        // The child gets this process's environment plus TW_TRACE_OUT. The array holds bare
        // pointers, so `env` has to outlive the spawn, and a null has to end it.
        std::vector<char *> envp;
        for (char **e = environ; *e; ++e)
            envp.push_back(*e);
        envp.push_back(const_cast<char *>(env.c_str()));
        envp.push_back(nullptr);
        // Limits the child to this one test. It is a plain string because argv wants writable
        // characters.
        std::string filter = "--gtest_filter=WorldContact.DropAndPushTraceIsTheSameInSeparateProcesses";
        char *argv[] = {const_cast<char *>("/proc/self/exe"), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        // The file is complete only once the child has ended, and a child whose own checks failed
        // exits with a code other than 0.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        FILE *f = std::fopen(file.c_str(), "r");
        ASSERT_NE(f, nullptr);
        char line[64] = {};
        ASSERT_NE(std::fgets(line, sizeof(line), f), nullptr);
        std::fclose(f);
        std::remove(file.c_str());
        results.emplace_back(line);
    }
    EXPECT_EQ(results[0], results[1]);
    char mine[64];
    // The same format as the child writes, newline included, because fgets keeps the newline in
    // the line read back.
    std::snprintf(mine, sizeof(mine), "%016llx %d\n", static_cast<unsigned long long>(digest),
                  heard.Count(Sim::Collision::WORLD));
    EXPECT_EQ(results[0], std::string(mine)) << "and the same as this process";
}

} // namespace
} // namespace PhysicsTest
