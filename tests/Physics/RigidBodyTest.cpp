// Full rigid bodies: the state pool and its workspace copy, construction,
// primitives, the tick's pass, contacts between bodies and joints.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Nokra/FastMem.hpp"
#include "BitDigest.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/dynamics/Articulation.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Sim/common/SimSurface.hpp"
#include "generated/Events/EKillJoint.hpp"

namespace PhysicsTest {
namespace {

// Exercises full rigid bodies by moving them, colliding them and joining them, then reading back
// state records, contact reports and joint pivots. Bodies come in two ways: built directly and
// owned by the test, or loaded as a behavior on a Thing, which attaches them to a specs
// collection. Control reaches them through Pass, which runs one bare update with or without a
// workspace, through Ticks, which runs the simulation, or through direct calls to Separate and
// Resolve. The slot tables, the joint list and the event queues are shared between tests, so each
// test must release what it made. Several tests compare against recorded bit digests, so their
// inputs and the order of their random draws are part of the expected result.
const UCrc32 kRigidBody("RigidBody");
const UCrc32 kBodyMechanic = UCrc32(0x8BA55001u); // BEHAVIOR_MECHANIC_RIGIDBODY
constexpr float kDt = 1.0f / 60.0f;
using State = RigidBody::State;
using StatePool = ScratchPtr<RigidBody::State, 64>;

// Specs by the owner's collection: "ordered" bodies bounce off each other
// with friction; every other body has none of it.
const char *kSpecsVault = R"(
vault rbspecs
type float 4
type vec4 16 f32 f32 f32 f32
class rigidbodyspecs
field GRAVITY float
field OBJ_ELASTICITY vec4
field OBJ_FRICTION float array
field COLLISION_BOX_PAD vec4
field DRAG vec4
field DRAG_ANGULAR vec4
field SLEEP_VELOCITY float
collection rigidbodyspecs default
collection rigidbodyspecs ordered
OBJ_ELASTICITY 0.5 0.5 0.5 0
OBJ_FRICTION 0.5 0.4
COLLISION_BOX_PAD 0.1 0.1 0.1 0
collection rigidbodyspecs pinned
GRAVITY -9.81
OBJ_ELASTICITY 0.3 0.4 0.5 0
OBJ_FRICTION 0.6 0.45
DRAG 0.2 0.3 0.4 0
DRAG_ANGULAR 0.5 0.4 0.3 0
SLEEP_VELOCITY 0.02
)";

const Sim::Param kNoParams;
const UCrc32 kNoKey;
// The null second argument leaves a body without an owning object, so a body built from this is
// deleted by the test that made it, not by a Thing.
const BehaviorParams kUnowned{kNoParams, nullptr, kNoKey, kNoKey};

// Filled by position in most tests, so the field order matters: {{1, 0, 0}, {}, {}, {1, 1, 1},
// 3000.0f} gives position, velocity, spin, half extents and mass. Swapping two vector fields would
// still compile and quietly change the scenes.
struct Spec {
    UMath::Vector3 pos{0, 0, 0};
    UMath::Vector3 vel{0, 0, 0};
    UMath::Vector3 angVel{0, 0, 0};
    UMath::Vector3 half{1, 1, 1};
    float mass = 1000.0f;
};

// The caller owns the returned body. This bypasses LoadBehavior and therefore its refusals, which
// is how one test builds a 65th body. The moment of 500 on each axis is what the slot test reads
// back from a reused slot.
RigidBody *Unowned(const Spec &s) {
    const UMath::Vector3 moment(500, 500, 500);
    return new RigidBody(kUnowned, RBComplexParams(s.pos, s.vel, s.angVel, UMath::Matrix4::kIdentity, s.mass,
                                                   moment, s.half, true, nullptr, 0));
}

class RigidBodies : public ObjectFixture {
protected:
    // The base fixture comes up first, and a vault that fails to load stops the test before any
    // body can be built on missing collections.
    void SetUp() override {
        ObjectFixture::SetUp();
        mSpecs = Load(kSpecsVault, mGC);
        ASSERT_TRUE(mSpecs.mOk);
    }
    void TearDown() override {
        // Bodies are destroyed here while the fixture is still up. Left to the member destructor,
        // they would go only after the base TearDown and after the specs were unloaded.
        mBodies.clear();
        Dynamics::Articulation::Release(nullptr);
        ObjectFixture::TearDown();
        Unload(mSpecs);
    }
    // mBodies keeps ownership. The returned pointer survives growth of the vector, because only
    // the unique_ptr moves, but it dies once its element is erased or the vector is cleared.
    RigidBody *Add(const Spec &s) {
        mBodies.emplace_back(Unowned(s));
        return mBodies.back().get();
    }
    // A full body on a new object of that collection.
    RigidBody *OnThing(const char *collection, const Spec &s, Thing **thing = nullptr) {
        // The new Thing is not deleted here; tests dispose of it with Kill, which is why its
        // pointer can be handed out.
        Thing *t = new Thing(collection);
        const UMath::Vector3 moment(500, 500, 500);
        RBComplexParams params(s.pos, s.vel, s.angVel, UMath::Matrix4::kIdentity, s.mass, moment, s.half,
                               true, nullptr, 0);
        Behavior *b = t->LoadBehavior(kBodyMechanic, kRigidBody, params);
        if (thing)
            *thing = t;
        // A refused load gives null, and the cast keeps it null. The Thing has already been passed
        // out by then, so a test can still kill an object whose body was refused.
        return static_cast<RigidBody *>(b);
    }
    // Push and pop must stay paired around the update, since the pop carries the records back to
    // main memory. Nothing else of a simulation tick runs here, so callers that loop over this
    // empty the event queues themselves.
    static void Pass(void *workspace) {
        RigidBody::PushSP(workspace);
        RigidBody::Update(kDt);
        RigidBody::PopSP();
    }

    LoadedVault mSpecs;
    std::vector<std::unique_ptr<RigidBody>> mBodies;
    // Tests read this as an array of State indexed by slot, so it has to be aligned for State and
    // large enough for the block that PushSP places in it.
    alignas(64) unsigned char mWorkspace[16 * 1024];
};

TEST_F(RigidBodies, SlotsAreTakenFromTheFirstFreeInBothTables) {
    RigidBody *a = Add({}), *b = Add({}), *c = Add({});
    EXPECT_EQ(a->GetIndex(), 0u);
    EXPECT_EQ(c->GetIndex(), 2u);
    // Erasing the middle body frees slot 1 while 0 and 2 stay taken. The next body must fill that
    // hole rather than take slot 3, and its tensor must not carry over from the previous occupant.
    mBodies.erase(mBodies.begin() + 1);
    EXPECT_EQ(RigidBody::Get(1), nullptr);
    b = Add({{7, 8, 9}});
    EXPECT_EQ(b->GetIndex(), 1u);
    EXPECT_EQ(RigidBody::Get(1), static_cast<IRigidBody *>(b));
    EXPECT_EQ(&b->GetState(), StatePool::Block() + 1) << "the state record of slot 1";
    EXPECT_EQ(b->GetInertiaTensor().x, 500.0f) << "set afresh";
    // One past the last slot, 63, must give null rather than read beyond the table.
    EXPECT_EQ(RigidBody::Get(64), nullptr);
    EXPECT_EQ(RigidBody::mCount, 3u);
}

TEST_F(RigidBodies, TheBlockFollowsTheWorkspace) {
    RigidBody *a = Add({{1, 2, 3}});
    RigidBody::PushSP(mWorkspace);
    EXPECT_EQ(&a->GetState(), reinterpret_cast<State *>(mWorkspace)) << "slot 0 in the workspace";
    // Construction between push and pop must write to the current block, not to main memory. The
    // raw read at index 1 checks this before the pop could hide a mistake by copying.
    RigidBody *b = Add({{4, 5, 6}});
    EXPECT_EQ(reinterpret_cast<State *>(mWorkspace)[1].position.y, 5.0f) << "built in the workspace";
    RigidBody::PopSP();
    const State *ram = reinterpret_cast<const State *>(StatePool::mRAMBuffer);
    EXPECT_EQ(&b->GetState(), ram + 1);
    EXPECT_EQ(ram[1].position.z, 6.0f) << "carried back by the pop";
    EXPECT_EQ(a->GetPosition().x, 1.0f);
    // Without a workspace nothing moves.
    RigidBody::PushSP(nullptr);
    EXPECT_EQ(&a->GetState(), ram);
    RigidBody::PopSP();
    EXPECT_EQ(&a->GetState(), ram);
}

TEST_F(RigidBodies, FreeSlotsStayFreeWhileTheBlockMoves) {
    // Each body's x equals its slot number, so a record that lands in the wrong slot shows up as a
    // wrong position.
    for (int i = 0; i < 6; ++i)
        Add({{static_cast<float>(i), 0, 0}});
    // Free slots 0 and 3: each shares a pair of table entries with a taken one.
    mBodies.erase(mBodies.begin() + 3);
    // The higher index goes first; erasing element 0 first would shift the rest and free slot 4 in
    // place of 3. Slots 1, 2, 4 and 5 remain.
    mBodies.erase(mBodies.begin());
    const State *ram = reinterpret_cast<const State *>(StatePool::mRAMBuffer);
    const State *ws = reinterpret_cast<const State *>(mWorkspace);
    // The second round starts from pointers that have already been moved out and back once, so
    // damage left by the first pop would show.
    for (int round = 0; round < 2; ++round) {
        RigidBody::PushSP(mWorkspace);
        for (const auto &b : mBodies)
            EXPECT_EQ(&b->GetState(), ws + b->GetIndex());
        RigidBody::PopSP();
        for (const auto &b : mBodies) {
            EXPECT_EQ(&b->GetState(), ram + b->GetIndex());
            EXPECT_EQ(b->GetPosition().x, static_cast<float>(b->GetIndex()));
        }
    }
    // A null entry must stay null through relocation. If the block's displacement were added to it
    // too, the slot would look taken and the next bodies could not fill 0, 3 and then 6.
    EXPECT_EQ(StatePool::mPointer[0], nullptr);
    EXPECT_EQ(StatePool::mPointer[3], nullptr);
    EXPECT_EQ(StatePool::mPointer[6], nullptr);
    EXPECT_EQ(Add({})->GetIndex(), 0u);
    EXPECT_EQ(Add({})->GetIndex(), 3u);
    EXPECT_EQ(Add({})->GetIndex(), 6u);
}

TEST_F(RigidBodies, AFullPoolAndAMasslessBodyAreRefused) {
    std::vector<Thing *> things;
    for (int i = 0; i < 64; ++i) {
        // The element is added before its address is taken, and OnThing does not touch the vector,
        // so the out pointer stays valid during the call.
        things.push_back(nullptr);
        ASSERT_NE(OnThing("unordered", {{static_cast<float>(i) * 5, 0, 0}}, &things.back()), nullptr) << i;
    }
    Thing *extra = nullptr;
    {
        // Each capture has its own scope, so the text checked for this refusal is separate from
        // that of the slotless body below.
        SimTest::PrintCapture print;
        EXPECT_EQ(OnThing("unordered", {}, &extra), nullptr);
        EXPECT_TRUE(print.Has("RigidBody refused: the pool holds 64 bodies")) << print.sText;
    }
    EXPECT_EQ(RigidBody::mCount, 64u);
    for (unsigned int i = 0; i < 64; ++i)
        EXPECT_EQ(RigidBody::GetBody(i)->GetIndex(), i);
    // Built past the gate, a body holds no slot and stays out of the passes.
    {
        SimTest::PrintCapture print;
        // Going round LoadBehavior reaches the constructor with all 64 slots taken. The body is
        // still counted, giving 65, but it is inactive, and the pass that follows must cope with
        // its presence.
        std::unique_ptr<RigidBody> past(Unowned({}));
        EXPECT_TRUE(print.Has("no state slot")) << print.sText;
        EXPECT_FALSE(past->IsActive());
        EXPECT_EQ(RigidBody::mCount, 65u);
        Pass(nullptr);
    }
    EXPECT_EQ(RigidBody::mCount, 64u);
    for (unsigned int i = 0; i < 64; ++i)
        EXPECT_EQ(RigidBody::GetBody(i)->GetIndex(), i) << "tables intact";
    // The Thing whose body was refused exists all the same and has to be killed with the others.
    things.push_back(extra);
    for (Thing *t : things)
        t->Kill();
    Ticks(1);
    EXPECT_EQ(RigidBody::mCount, 0u);

    Thing *light = nullptr;
    SimTest::PrintCapture print;
    EXPECT_EQ(OnThing("ordered", {.mass = 0.0f}, &light), nullptr);
    char named[64];
    // The message names the collection by its key, printed as eight upper-case hex digits, so the
    // expected text is built from the same hash.
    std::snprintf(named, sizeof(named), "of \"%08X\" is not positive", Attrib::StringToKey("ordered"));
    EXPECT_TRUE(print.Has(named)) << print.sText;
    light->Kill();
}

TEST_F(RigidBodies, PrimitivesByHandle) {
    RigidBody *a = Add({});
    const SimSurface surface(0u);
    ASSERT_TRUE(a->AddCollisionSphere(0.5f, UMath::Vector3(0, 2, 0), surface, RigidBody::Primitive::VSOBJECTS,
                                      UCrc32("ball")));
    const RigidBody::PrimList &prims = a->GetPrimitives();
    EXPECT_EQ(prims.GetHead()->mShape, Sim::Collision::SHAPE_SPHERE) << "spheres first";
    EXPECT_TRUE(prims.GetHead()->HasFlags(RigidBody::Primitive::ONESIDED));
    // The sphere was added after the construction primitive yet sits before it in the list, and
    // its handle is 4 higher: handles follow the order of creation, not the list order.
    EXPECT_EQ(static_cast<uint32_t>(prims.GetHead()->mHandle),
              static_cast<uint32_t>(prims.GetTail()->mHandle) + 4);
    std::vector<HCOLPRIM> seen;
    auto collect = [](HCOLPRIM h, void *ctx) {
        static_cast<std::vector<HCOLPRIM> *>(ctx)->push_back(h);
        return false;
    };
    // With a callback that returns false, one handle is expected although the list holds two
    // primitives. The name check below shows that it is the ball's.
    EXPECT_EQ(a->EnumPrimitiveHandles(collect, &seen), 1);
    ASSERT_EQ(seen.size(), 1u);

    // The outputs start with values the ball does not have, so each check proves that GetPrimitive
    // wrote that field. The offset comes back in row v3 with w set to 1.
    UMath::Matrix4 m = UMath::Matrix4::kZero;
    UMath::Vector3 dim(9, 9, 9);
    UCrc32 name;
    Sim::Collision::Shape shape = Sim::Collision::SHAPE_MAX;
    a->GetPrimitive(seen[0], &m, &name, &dim, &shape);
    EXPECT_EQ(name, UCrc32("ball"));
    EXPECT_EQ(m.v3.y, 2.0f);
    EXPECT_EQ(m.v3.w, 1.0f);
    EXPECT_EQ(dim.x, 0.5f);
    EXPECT_EQ(shape, Sim::Collision::SHAPE_SPHERE);

    // A handle the body does not own leaves the outputs and the body alone.
    const HCOLPRIM foreign = static_cast<HCOLPRIM>(static_cast<uint32_t>(seen[0]) + 400);
    UMath::Matrix4 untouched = UMath::Matrix4::kZero;
    UMath::Vector3 keep(9, 9, 9);
    a->GetPrimitive(foreign, &untouched, &name, &keep, &shape);
    EXPECT_EQ(keep.x, 9.0f);
    EXPECT_EQ(untouched.v3.w, 0.0f);
    const UMath::Vector3 big(5, 5, 5);
    // Writing through the foreign handle must be ignored too. The ball is read again, with null
    // for the outputs not wanted, and must still measure 0.5.
    a->ModifyPrimitive(foreign, &UMath::Matrix4::kIdentity, &big);
    a->GetPrimitive(seen[0], nullptr, nullptr, &dim, nullptr);
    EXPECT_EQ(dim.x, 0.5f);

    const float before = prims.GetRadius();
    a->BeginModifyPrimitives();
    a->ModifyPrimitive(seen[0], nullptr, &big);
    EXPECT_EQ(prims.GetRadius(), before) << "until the batch ends";
    a->EndModifyPrimitives();
    // The radius is the length of the dimension vector plus the distance of the offset: 5 *
    // sqrt(3) + 2, about 10.66. This holds even though the primitive is a sphere.
    EXPECT_NEAR(prims.GetRadius(), 5.0f * std::sqrt(3.0f) + 2.0f, 1e-5f);

    a->EnableCollisionGeometries(UCrc32("ball"), false);
    EXPECT_TRUE(prims.GetHead()->HasFlags(RigidBody::Primitive::DISABLED));
    // A disabled primitive still counts towards the mass. The box has volume 2 * 2 * 2 = 8 at y 0
    // and the ball weighs in as 10 * 10 * 10 = 1000 at y 2, so the centre lies at 2000 / 1008,
    // about 1.98.
    EXPECT_TRUE(a->DistributeMass());
    EXPECT_NEAR(a->GetCenterOfGravity().y, 2.0f * 1000.0f / (1000.0f + 8.0f), 1e-4f) << "volume weighted";

    // Persistant or not, a mesh keeps what it needs.
    std::vector<UMath::Vector4> verts(3, UMath::Vector4(1, 2, 3, 0));
    a->AddCollisionMesh(UCrc32("m"), verts.data(), 3, surface, CollisionGeometry::kBounds_MeshVsGround,
                        false);
    // The source is overwritten in place. A mesh that had kept only the pointer would now read 0
    // instead of 2.
    verts.assign(3, UMath::Vector4(0, 0, 0, 0));
    EXPECT_EQ(a->GetMeshes().GetHead()->mVerts[2].y, 2.0f);
    EXPECT_EQ(a->GetMeshes().VertCount(), 3u);
}

TEST_F(RigidBodies, IntegrationClampsAndGravityComesNextTick) {
    RigidBody *a = Add({{0, 0, 0}, {400, 0, 0}});
    // The position advances with the old velocity, 400 / 60, and only then is the speed clamped to
    // 300. Clamping first would move the body just 5.
    Pass(nullptr);
    EXPECT_EQ(a->GetPosition().x, 400.0f * kDt);
    EXPECT_EQ(a->GetLinearVelocity().x, 300.0f);

    // A force resolved during a tick moves the body in the next one.
    RigidBody *b = Add({{0, 50, 0}});
    // 6000 / 1000 is an acceleration of 6, which over 1/60 s gives a velocity of 0.1. The force is
    // only stored until the pass turns it into velocity, hence the check for 0 in between.
    b->ResolveForce(UMath::Vector3(0, 6000, 0));
    EXPECT_EQ(b->GetLinearVelocity().y, 0.0f);
    Pass(nullptr);
    EXPECT_FLOAT_EQ(b->GetLinearVelocity().y, 6000.0f / 1000.0f * kDt);
    EXPECT_EQ(b->GetForce().y, 0.0f) << "the next tick starts from nothing";

    // Sleeping bodies ignore Accelerate and wake on a resolve.
    b->GetState().mode = State::MODE_SLEEPING;
    // An applied acceleration would have lifted the velocity to about 100; it stays at the 0.1
    // left by the pass.
    b->Accelerate(UMath::Vector3(0, 100, 0), 1.0f);
    EXPECT_FLOAT_EQ(b->GetLinearVelocity().y, 0.1f);
    b->ResolveForce(UMath::Vector3(0, 1, 0));
    EXPECT_FALSE(b->IsSleeping());
    // Full damping clears the force pending from the resolve above as well as the velocity.
    // Otherwise the next pass would set the body moving again.
    b->Damp(1.0f);
    EXPECT_EQ(b->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(b->GetForce().y, 0.0f);
}

// Bodies spread over a small yard, thrown at each other and spinning.
void Yard(RigidBodies *t, std::vector<RigidBody *> &out, std::vector<std::unique_ptr<RigidBody>> &owner) {
    // Five columns by four rows at a pitch of 2.5 leave gaps of 0.5 between boxes 2 wide.
    // Neighbours in a row head towards or away from each other at 3 each, so contacts come within
    // a few ticks. No random numbers are used, so each call sets up the same scene, and changing a
    // value here changes the digest pinned for the yard.
    for (int i = 0; i < 20; ++i) {
        const float x = static_cast<float>(i % 5) * 2.5f, z = static_cast<float>(i / 5) * 2.5f;
        Spec s;
        s.pos = {x, 0, z};
        s.vel = {(i % 2 ? -3.0f : 3.0f), 0, (i % 3 ? 1.0f : -2.0f)};
        s.angVel = {0.1f * static_cast<float>(i % 4), 0.5f, 0};
        s.mass = 500.0f + 100.0f * static_cast<float>(i);
        owner.emplace_back(Unowned(s));
        out.push_back(owner.back().get());
    }
    (void)t;
}

// Forces at points on a turned body with an offset centre of gravity, as the
// chassis applies them every tick: the sums are pinned.
TEST_F(RigidBodies, ForcesAtPointsAddUpAsTheyAlwaysHave) {
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto draw = [&seed](float lo, float hi) {
        // Unsigned overflow wraps, which the generator relies on. The top 24 bits divided by 2^24
        // give a value from 0 up to but not including 1, and 24 bits fit a float exactly, so no
        // draw is rounded.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<float>((seed >> 40) & 0xFFFFFF) / 16777216.0f;
    };
    auto vec = [&draw](float lo, float hi) {
        // The x and y draws are made in statement order and z last. Three draws as constructor
        // arguments would be evaluated in an unspecified order and could change the digest.
        const float x = draw(lo, hi), y = draw(lo, hi);
        return UMath::Vector3(x, y, draw(lo, hi));
    };
    PhysicsTest::BitDigest d;
    for (int body = 0; body < 8; ++body) {
        UVector3 axis = vec(-1, 1);
        axis.Normalize();
        // The quaternion takes a as the half angle, so the body is turned by 2a, up to 3 radians
        // either way. The normalised axis keeps the quaternion at unit length.
        const float a = draw(-1.5f, 1.5f), s = std::sin(a);
        UMath::Matrix4 turn;
        UMath::QuaternionToMatrix4(UMath::Vector4(axis.x * s, axis.y * s, axis.z * s, std::cos(a)), turn);
        const UMath::Vector3 moment(500, 500, 500), half(1, 0.5f, 2);
        // The last drawn first, as recorded: one draw a statement.
        const UMath::Vector3 angVel = vec(-1, 1);
        const UMath::Vector3 vel = vec(-5, 5);
        const UMath::Vector3 pos = vec(-50, 50);
        mBodies.emplace_back(new RigidBody(
            kUnowned, RBComplexParams(pos, vel, angVel, turn, 1400.0f, moment, half, true, nullptr, 0)));
        RigidBody *b = mBodies.back().get();
        b->SetCenterOfGravity(vec(-0.3f, 0.3f));
        // No pass runs in between, so the forces and torques keep accumulating. Hashing after each
        // of the 50 calls catches a difference in an intermediate sum, not just in the final one.
        for (int i = 0; i < 50; ++i) {
            const UMath::Vector3 force = vec(-20000, 20000);
            const UVector3 point = UVector3(b->GetPosition()) + vec(-2.5f, 2.5f);
            b->ResolveForce(force, point);
            d.Vec(b->GetForce());
            d.Vec(b->GetTorque());
        }
    }
    EXPECT_EQ(d.h, 0x26c55dcc66ae6655ull) << std::hex << d.h;
}

TEST_F(RigidBodies, AWorkspacePassIsBitIdenticalToOneInMainMemory) {
    std::vector<std::vector<State>> finals;
    // The same yard runs twice, first through the workspace and then in place. Emptying mBodies at
    // the end of a round frees the slots, so the second round starts from an empty pool again.
    for (void *ws : {static_cast<void *>(mWorkspace), static_cast<void *>(nullptr)}) {
        std::vector<RigidBody *> bodies;
        Yard(this, bodies, mBodies);
        int contacts = 0;
        for (int tick = 0; tick < 600; ++tick) {
            Pass(ws);
            for (RigidBody *b : bodies)
                contacts += b->HasHadObjectCollision();
            // These loops call Pass instead of Ticks, so the queues are emptied by hand to keep
            // events from piling up over the run.
            EventSys::ClearQueues(-1);
        }
        // Guards against an empty proof: bodies that never touched would match without the contact
        // code having run.
        EXPECT_GT(contacts, 20) << "the bodies met";
        std::vector<State> f;
        for (RigidBody *b : bodies)
            f.push_back(b->GetState());
        finals.push_back(f);
        mBodies.clear();
    }
    ASSERT_EQ(finals[0].size(), finals[1].size());
    // Comparing raw bytes is stricter than comparing floats; a change from 0 to -0 would fail
    // here.
    EXPECT_EQ(std::memcmp(finals[0].data(), finals[1].data(), finals[0].size() * sizeof(State)), 0);
}

// The computed part of a body's record.
struct Digest : BitDigest {
    void Body(const State &s) {
        Vec(s.orientation);
        Vec(s.position);
        Vec(s.linearVel);
        Vec(s.angularVel);
        Vec(s.force);
        Vec(s.torque);
        // Only the three axis rows go in; the fourth row of the matrix is left out.
        for (const UMath::Vector4 *row : {&s.bodyMatrix.v0, &s.bodyMatrix.v1, &s.bodyMatrix.v2})
            Vec(*row);
        Float(s.mass);
        Float(s.radius);
        Word(s.status);
        Word(s.statusPrev);
        Word(s.mode);
    }
};

// Every contact record heard, in order.
struct Recorder : Sim::Collision::IListener {
    Digest digest;
    int count = 0;
    void OnCollision(const Sim::Collision::Info &r) override {
        ++count;
        Digest &d = digest;
        for (const UMath::Vector3 *v :
             {&r.position, &r.normal, &r.closingVel, &r.armA, &r.armB, &r.objAVel, &r.objBVel, &r.slidingVel})
            d.Vec(*v);
        d.Float(r.force);
        d.Float(r.impulseA);
        d.Float(r.impulseB);
        // Five flags share one word, in bits 0 to 4. An immobile A in a sliding contact, for
        // example, gives 1 + 16 = 17.
        d.Word(r.objAImmobile | r.objADetached << 1 | r.objBImmobile << 2 | r.objBDetached << 3 |
               r.sliding << 4);
        for (const Sim::Collision::Info::Primitive *p : {&r.primA, &r.primB}) {
            d.Vec(p->pos);
            d.Vec(p->orient);
            d.Vec(p->dim);
            d.Word(static_cast<uint32_t>(p->shape));
        }
    }
};

// A loose pile of tilted boxes of several sizes under gravity, friction,
// restitution and drag; some carry a ball, one is held by the world until
// pushed hard enough. Where it ends and what it reported are pinned, so any
// change to what the pass computes, or in which order, shows here.
TEST_F(RigidBodies, APileEndsWhereItAlwaysHas) {
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((seed >> 40) & 0xFFFFFF) / 16777216.0f;
    };
    const SimSurface surface(0u);
    Recorder heard;
    std::vector<Thing *> things;
    std::vector<RigidBody *> bodies;
    for (int i = 0; i < 40; ++i) {
        Spec s;
        // Four columns in x, four rows in z and a new layer after 16 bodies: body 23 sits at
        // column 3, row 1, layer 1. Draws inside braces are evaluated from left to right, so these
        // lists keep a fixed order; parentheses would not guarantee it.
        s.pos = {static_cast<float>(i % 4) * 1.05f + 0.1f * (next() - 0.5f),
                 static_cast<float>(i / 16) * 1.05f + 0.1f * (next() - 0.5f),
                 static_cast<float>((i / 4) % 4) * 1.05f + 0.1f * (next() - 0.5f)};
        s.vel = {2.0f * (next() - 0.5f), 2.0f * (next() - 0.5f), 2.0f * (next() - 0.5f)};
        s.angVel = {next() - 0.5f, next() - 0.5f, next() - 0.5f};
        // Half extents from 0.4 to 0.6 against a pitch of 1.05 let some neighbours overlap from
        // the start, while others have a gap.
        s.half = {0.4f + 0.2f * next(), 0.4f + 0.2f * next(), 0.4f + 0.2f * next()};
        s.mass = 200.0f + 800.0f * next();
        Thing *t = nullptr;
        RigidBody *b = OnThing("pinned", s, &t);
        ASSERT_TRUE(b);
        things.push_back(t);
        bodies.push_back(b);
        // Drawn z first, as recorded: one draw a statement.
        const float az = next() - 0.5f;
        const float ay = next() - 0.5f;
        const float ax = next() - 0.5f;
        UVector3 axis(ax, ay, az);
        axis.Normalize();
        // Sina and Cosa take fractions of a full turn. This half angle stays within 0.1 of a turn,
        // or 36 degrees, so a box tilts by at most 72.
        const float half = 0.2f * (next() - 0.5f);
        b->SetOrientation(UMath::Vector4(axis.x * UMath::Sina(half), axis.y * UMath::Sina(half),
                                         axis.z * UMath::Sina(half), UMath::Cosa(half)));
        // Picks bodies 3, 10, 17, 24, 31 and 38.
        if (i % 7 == 3) {
            ASSERT_TRUE(b->AddCollisionSphere(0.3f, UMath::Vector3(0, 0.6f, 0), surface,
                                              RigidBody::Primitive::VSOBJECTS, UCrc32("ball")));
        }
        if (i == 5)
            b->AttachedToWorld(true, 300.0f);
        // One recorder listens for all 40 bodies, so its digest also depends on the order in which
        // contacts of different bodies are reported.
        Sim::Collision::AddListener(&heard, static_cast<const UCOM::IUnknown *>(t->GetRigidBody()), "test");
    }
    int touching = 0;
    for (int tick = 0; tick < 240; ++tick) {
        Ticks(1);
        for (RigidBody *b : bodies)
            touching += b->HasHadObjectCollision();
    }
    // The final states are hashed before the Things are killed, while the body pointers are still
    // valid.
    Digest end;
    for (RigidBody *b : bodies)
        end.Body(b->GetState());
    EXPECT_GT(touching, 400) << "the pile stayed in contact";
    EXPECT_GT(heard.count, 200);
    EXPECT_EQ(end.h, 0x3fa7202fa4817e07ull) << std::hex << end.h;
    EXPECT_EQ(heard.digest.h, 0x7a8e655cba28e975ull)
        << std::hex << heard.digest.h << std::dec << " of " << heard.count;
    // The recorder lives on this stack frame, so it must be unregistered before the function
    // returns.
    Sim::Collision::RemoveListener(&heard);
    for (Thing *t : things)
        t->Kill();
}

// The yard without specs: no friction, restitution or drag, and contacts
// that turn nothing. Where it ends is pinned.
TEST_F(RigidBodies, AYardWithoutSpecsEndsWhereItAlwaysHas) {
    // Unlike the comparison above, which only sets two runs against each other, this holds one
    // workspace run to a recorded result. A change that affected both memory paths alike would
    // show here.
    std::vector<RigidBody *> bodies;
    Yard(this, bodies, mBodies);
    int contacts = 0;
    for (int tick = 0; tick < 300; ++tick) {
        Pass(mWorkspace);
        for (RigidBody *b : bodies)
            contacts += b->HasHadObjectCollision();
        EventSys::ClearQueues(-1);
    }
    Digest end;
    for (RigidBody *b : bodies)
        end.Body(b->GetState());
    EXPECT_GT(contacts, 20);
    EXPECT_EQ(end.h, 0x2aaa283dcdf65105ull)
        << std::hex << end.h << std::dec << " after " << contacts << " contacts";
}

// A body that notes each pair it is handed, and lets none collide.
struct Noting : RigidBody {
    using RigidBody::RigidBody;
    // Shared by all instances, so it has to be cleared before each group of passes; otherwise
    // pairs from earlier steps would be counted again.
    static inline std::vector<std::pair<const RigidBody *, const RigidBody *>> sPairs;
    // The body asked is recorded as the first of the pair. Returning false keeps the bodies from
    // being pushed apart, so the same overlaps return in every pass.
    bool CanCollideWith(const RigidBody &other) const override {
        sPairs.emplace_back(this, &other);
        return false;
    }
};

TEST_F(RigidBodies, EachPairOnceATickFirstStartingFirst) {
    const UMath::Vector3 moment(1, 1, 1), half(1, 1, 1), zero(0, 0, 0);
    const UMath::Vector3 pa(0.5f, 0, 0), pb(0, 0, 0), pc(50, 0, 0);
    auto make = [&](const UMath::Vector3 &p) {
        return std::make_unique<Noting>(kUnowned, RBComplexParams(p, zero, zero, UMath::Matrix4::kIdentity, 1,
                                                                  moment, half, true, nullptr, 0));
    };
    // The body at 0.5 is built before the one at 0. On x the later one starts lower; on z they
    // tie, and new ends go before equal ones. So b leads whichever axis is swept, and the body at
    // 50 meets neither.
    auto a = make(pa), b = make(pb), far = make(pc);
    Noting::sPairs.clear();
    Pass(nullptr);
    Pass(nullptr);
    ASSERT_EQ(Noting::sPairs.size(), 2u);
    for (auto &p : Noting::sPairs)
        EXPECT_EQ(p.first, b.get()) << "b starts first on both axes";

    // Two at one place: the later body's ends went in first and never swap.
    auto c = make(pc);
    Noting::sPairs.clear();
    Pass(nullptr);
    Pass(nullptr);
    // Two passes with two overlapping pairs each: b with a, and c with far. The count below
    // accepts c and far only in that order.
    ASSERT_EQ(Noting::sPairs.size(), 4u);
    int cFirst = 0;
    for (auto &p : Noting::sPairs)
        cFirst += p.first == c.get() && p.second == far.get();
    EXPECT_EQ(cFirst, 2);

    // A body of radius 0 may keep its maximum end before its minimum end
    // (new ends go before equal ones); the pass still ends.
    auto d = std::make_unique<Noting>(kUnowned, RBComplexParams(pc, zero, zero, UMath::Matrix4::kIdentity, 1,
                                                                moment, zero, true, nullptr, 0));
    HCOLPRIM h{};
    d->EnumPrimitiveHandles(
        [](HCOLPRIM handle, void *ctx) {
            *static_cast<HCOLPRIM *>(ctx) = handle;
            return true;
        },
        &h);
    // The primitive is shrunk to nothing through its handle, and ending the modification
    // recomputes the radius that the next assertion needs to be 0.
    d->ModifyPrimitive(h, nullptr, &zero);
    d->EndModifyPrimitives();
    ASSERT_EQ(d->GetPrimitives().GetRadius(), 0.0f);
    // Confirms that the maximum end really does precede the minimum end on x. Without this, the
    // passes below could succeed without meeting the case at all.
    ASSERT_EQ(d->GetGrid()->mX.mMax.mTail, &d->GetGrid()->mX.mMin);
    Noting::sPairs.clear();
    Pass(nullptr);
    Pass(nullptr);
    EXPECT_FALSE(Noting::sPairs.empty());
}

// Keeps a copy of each record for reading after the tick, where Recorder only folds the values
// into a digest.
struct Heard : Sim::Collision::IListener {
    std::vector<Sim::Collision::Info> records;
    void OnCollision(const Sim::Collision::Info &info) override { records.push_back(info); }
};

TEST_F(RigidBodies, BoxesDrivenTogetherCollideAndPart) {
    Thing *ta = nullptr, *tb = nullptr;
    RigidBody *a = OnThing("ordered", {{-1.5f, 0, 0}}, &ta);
    RigidBody *b = OnThing("ordered", {{1.5f, 0, 0}}, &tb);
    ASSERT_TRUE(a && b);
    Heard heard;
    Sim::Collision::AddListener(&heard, static_cast<const UCOM::IUnknown *>(ta->GetRigidBody()), "test");
    // Each box gains 60 * 1/60 = 1 of speed per tick, so they meet well within the 30 tries. The
    // loop stops at the first record, so no further push spoils the rebound.
    for (int i = 0; i < 30 && heard.records.empty(); ++i) {
        a->ResolveForce(UMath::Vector3(60000, 0, 0));
        b->ResolveForce(UMath::Vector3(-60000, 0, 0));
        Ticks(1);
    }
    ASSERT_FALSE(heard.records.empty());
    const Sim::Collision::Info &r = heard.records.front();
    EXPECT_EQ(r.Type(), Sim::Collision::OBJECT);
    EXPECT_GT(r.force, 0.0f);
    // Once they overlap on both axes the sweep runs along z, where b's ends went in first.
    EXPECT_EQ(r.objA, tb->GetInstanceHandle());
    EXPECT_EQ(r.objB, ta->GetInstanceHandle());
    // The impulse is reported as a change of speed: the contact force divided by the body's mass
    // of 1000.
    EXPECT_NEAR(r.impulseA, r.force / 1000.0f, 1e-3f);
    EXPECT_EQ(r.primA.shape, Sim::Collision::SHAPE_BOX);
    EXPECT_TRUE(a->HasHadObjectCollision() || b->GetLinearVelocity().x > 0.0f);
    EXPECT_LT(a->GetLinearVelocity().x, b->GetLinearVelocity().x) << "they part";
    Sim::Collision::RemoveListener(&heard);
    ta->Kill();
    tb->Kill();
}

TEST_F(RigidBodies, AnAttachedBodyStaysWhileTheOtherTakesItAll) {
    Thing *ta = nullptr, *tb = nullptr;
    // A comes 0.1 into B within its first tick.
    RigidBody *a = OnThing("ordered", {{-1.05f, 0, 0}, {3, 0, 0}}, &ta);
    RigidBody *b = OnThing("ordered", {{1.1f, 0, 0}}, &tb);
    // A force of 0 does not mean that the first blow frees the body: it is expected to be attached
    // still after the hit.
    b->AttachedToWorld(true, 0.0f);
    Heard heard;
    Sim::Collision::AddListener(&heard, static_cast<const UCOM::IUnknown *>(tb->GetRigidBody()), "test");
    Ticks(1);
    EXPECT_EQ(b->GetPosition().x, 1.1f);
    EXPECT_EQ(b->GetLinearVelocity().x, 0.0f);
    EXPECT_NEAR(a->GetPosition().x, -1.1f, 1e-5f) << "the whole depth";
    EXPECT_LT(a->GetLinearVelocity().x, 0.0f) << "bounced back";
    EXPECT_TRUE(b->IsAttachedToWorld()) << "it never broke free";
    ASSERT_FALSE(heard.records.empty());
    const Sim::Collision::Info &r = heard.records.front();
    // Which body is first depends on the sweep's axis; b's bits follow it.
    const bool bFirst = r.objA == tb->GetInstanceHandle();
    EXPECT_EQ(bFirst ? r.objAImmobile : r.objBImmobile, 1u);
    EXPECT_EQ(bFirst ? r.objBImmobile : r.objAImmobile, 0u);
    EXPECT_EQ(r.objADetached | r.objBDetached, 0u);
    EXPECT_NEAR(bFirst ? r.impulseA : r.impulseB, r.force / 1000.0f, 1e-3f) << "by the mobile body's mass";
    EXPECT_NEAR(r.position.x, 0.1f, 1e-5f) << "a's face inside b, before the separation";
    Sim::Collision::RemoveListener(&heard);
    ta->Kill();
    tb->Kill();
}

TEST_F(RigidBodies, SeparationSharesTheDepth) {
    Thing *t[4] = {};
    RigidBody *still = OnThing("unordered", {{0, 0, 0}}, &t[0]);
    RigidBody *runner = OnThing("unordered", {{1, 0, 0}, {-4, 0, 0}}, &t[1]);
    const UMath::Vector3 n(1, 0, 0);
    struct Case {
        bool aImmobile, bImmobile;
        float dA, dB;
    } cases[] = {
        {false, true, 0.2f, 0.0f},  // the mobile one takes it all
        {true, false, 0.0f, -0.2f}, //
        {false, false, 0.2f, 0.0f}, // smackables by approach speed: only the runner came in
    };
    for (const Case &c : cases) {
        // Positions carry over from one case to the next, so each is measured against where the
        // bodies stood just before the call.
        const UMath::Vector3 pa = runner->GetPosition(), pb = still->GetPosition();
        UMath::Vector3 point(0.5f, 0, 0);
        ASSERT_TRUE(RigidBody::Separate(*runner, c.aImmobile, *still, c.bImmobile, n, point, 0.2f, true));
        EXPECT_NEAR(runner->GetPosition().x - pa.x, c.dA, 1e-6f);
        EXPECT_NEAR(still->GetPosition().x - pb.x, c.dB, 1e-6f);
        EXPECT_NEAR(point.x, 0.5f + c.dA, 1e-6f) << "the point moves with the penetrating body";
    }
    UMath::Vector3 point(0, 0, 0);
    EXPECT_FALSE(RigidBody::Separate(*runner, true, *still, true, n, point, 0.2f, true));
    // Between two mobile bodies a depth this small is not worth a move, and the call reports false
    // as it does when both are immobile.
    EXPECT_FALSE(RigidBody::Separate(*runner, false, *still, false, n, point, 1e-7f, true));
    // Other kinds share it by mass.
    RigidBody *x = Add({{0, 0, 0}, {}, {}, {1, 1, 1}, 1000.0f});
    RigidBody *y = Add({{1, 0, 0}, {}, {}, {1, 1, 1}, 3000.0f});
    // The lighter body gives way more: of 0.4, the 3000 body moves 0.4 * 1000 / 4000 = 0.1, to
    // 1.1, and the 1000 body moves 0.3 the other way.
    ASSERT_TRUE(RigidBody::Separate(*y, false, *x, false, n, point, 0.4f, true));
    EXPECT_NEAR(y->GetPosition().x, 1.1f, 1e-6f);
    EXPECT_NEAR(x->GetPosition().x, -0.3f, 1e-6f);
    // Only the first two entries were filled; the others are still null.
    for (Thing *thing : t)
        if (thing)
            thing->Kill();
}

// A female held in place and a male joined to it, with a limit; both go
// when the scope ends.
void JoinAndRelease() {
    using namespace Dynamics::Articulation;
    std::unique_ptr<RigidBody> female(Unowned({{0, 0, 0}, {0, 0, 5}}));
    std::unique_ptr<RigidBody> male(Unowned({{1, 0, 3}, {1, 0, 0}}));
    // In world space the female pivot is at (0, 0, 1) and the male one at (1, 0, 2). With the
    // female immobile, Resolve has to move the male all the way, which the pivot check below
    // expects.
    const HJOINT j = Create(female.get(), UMath::Vector3(0, 0, 1), male.get(), UMath::Vector3(0, 0, -1),
                            JF_IMMOBILE_FEMALE);
    EXPECT_NE(j, HJOINT{});
    Constrain(j, female.get(), UMath::Matrix4::kIdentity, 30, 45, UMath::Vector3(0, 0, -2), HYPERBOLIC);
    Resolve();
    EXPECT_EQ(female->GetPosition().x, 0.0f);
    EXPECT_EQ(female->GetOrientation().w, 1.0f) << "the female side does not turn";
    EXPECT_EQ(female->GetLinearVelocity().z, 5.0f);
    UMath::Vector3 pivot(0, 0, -1);
    male->ConvertLocalToWorld(pivot, true);
    EXPECT_NEAR(pivot.x, 0.0f, 1e-5f);
    EXPECT_NEAR(pivot.z, 1.0f, 1e-5f);
    UMath::Vector3 v;
    // The held female counts as standing still: it keeps its own linear velocity of 5, yet the
    // male pivot ends up at rest.
    male->GetPointVelocity(pivot, v);
    EXPECT_NEAR(UVector3(v).Magnitude(), 0.0f, 1e-3f) << "the male pivot moves with the fixed one";
    EXPECT_TRUE(IsJoined(female.get(), male.get()));
}

TEST_F(RigidBodies, JointsHoldThePivotsTogether) {
    JoinAndRelease();
    EXPECT_TRUE(Dynamics::Articulation::Joints.IsEmpty()) << "destroying a body released its joint";
    // Every later round reuses what the first one took from the fast allocator.
    const uint32_t used = gFastMem.GetUsed();
    for (int round = 0; round < 3; ++round)
        JoinAndRelease();
    EXPECT_EQ(gFastMem.GetUsed(), used);
}

TEST_F(RigidBodies, EqualMassesMeetHalfWay) {
    using namespace Dynamics::Articulation;
    std::unique_ptr<RigidBody> female(Unowned({{0, 0, 0}}));
    std::unique_ptr<RigidBody> male(Unowned({{2, 0, 3}}));
    Create(female.get(), UMath::Vector3(0, 0, 1), male.get(), UMath::Vector3(0, 0, -1), JF_NONE);
    Resolve();
    // The pivots were (0, 0, 1) and (2, 0, 2); both end on the midpoint.
    for (RigidBody *b : {female.get(), male.get()}) {
        // Each body has its own local pivot, +1 on z for the female and -1 for the male. Both must
        // convert to the same world point, (1, 0, 1.5).
        UMath::Vector3 pivot(0, 0, b == female.get() ? 1.0f : -1.0f);
        b->ConvertLocalToWorld(pivot, true);
        EXPECT_NEAR(pivot.x, 1.0f, 1e-5f);
        EXPECT_NEAR(pivot.z, 1.5f, 1e-5f);
    }
    EXPECT_NE(female->GetOrientation().w, 1.0f) << "each turned its arm towards it";
    EXPECT_NE(male->GetOrientation().w, 1.0f);
    // Both flags: nothing moves.
    std::unique_ptr<RigidBody> a(Unowned({{10, 0, 0}})), b(Unowned({{14, 0, 0}}));
    // The pivots start at x 11 and 13, so there is a gap of 2 that Resolve could close, and it
    // must leave it. The cast is needed because combining the two flags yields an integer.
    Create(a.get(), UMath::Vector3(1, 0, 0), b.get(), UMath::Vector3(-1, 0, 0),
           static_cast<eJointFlags>(JF_IMMOBILE_FEMALE | JF_IMMOBILE_MALE));
    Resolve();
    EXPECT_EQ(a->GetPosition().x, 10.0f);
    EXPECT_EQ(b->GetPosition().x, 14.0f);
}

TEST_F(RigidBodies, TheKillJointEventReleasesTheBodysJoint) {
    using namespace Dynamics::Articulation;
    Thing *ta = nullptr, *tb = nullptr;
    RigidBody *a = OnThing("unordered", {}, &ta);
    RigidBody *b = OnThing("unordered", {{0, 0, 3}}, &tb);
    Create(a, UMath::Vector3(0, 0, 1), b, UMath::Vector3(0, 0, -1), JF_NONE);
    ASSERT_TRUE(IsJoined(b));
    // The event names only one of the two bodies and is given a tick to be handled. The joint is
    // shared, so the other body must come out unjoined too.
    EKillJoint::Create(tb->GetInstanceHandle());
    Ticks(1);
    EXPECT_FALSE(IsJoined(a));
    EXPECT_TRUE(Joints.IsEmpty());
    ta->Kill();
    tb->Kill();
}

TEST_F(RigidBodies, AnArmPointingAwayTurnsHalfWay) {
    using namespace Dynamics::Articulation;
    // The male's arm points straight away from the fixed pivot.
    std::unique_ptr<RigidBody> female(Unowned({}));
    std::unique_ptr<RigidBody> male(Unowned({{0, 0, 3}}));
    Create(female.get(), UMath::Vector3(0, 0, 1), male.get(), UMath::Vector3(0, 0, 1), JF_IMMOBILE_FEMALE);
    Resolve();
    const UMath::Vector4 &q = male->GetOrientation();
    // Opposite directions have a zero cross product and so give no turning axis. The unit length
    // shows that the half turn still produced a valid rotation.
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    UMath::Vector3 arm(0, 0, 1);
    // With false the vector is only rotated, not moved by the body's position, so this reads the
    // direction of the arm: -1 on z after half a turn. The male then sits at 1 + 1 = 2.
    male->ConvertLocalToWorld(arm, false);
    EXPECT_NEAR(arm.z, -1.0f, 1e-5f) << "now it points at the pivot";
    EXPECT_NEAR(male->GetPosition().z, 2.0f, 1e-5f);
}

TEST_F(RigidBodies, AHyperbolicLimitSwingsTheMaleBack) {
    using namespace Dynamics::Articulation;
    struct Case {
        float spin, after;
    } cases[] = {{1.0f, 0.0f}, {-1.0f, -1.0f}}; // outward spin dropped, inward kept
    for (const Case &c : cases) {
        std::unique_ptr<RigidBody> female(Unowned({}));
        std::unique_ptr<RigidBody> male(Unowned({{0, 0, 0}, {0, 0, 0}, {0, c.spin, 0}}));
        // The angle is in full turns, so this is 40 degrees about y, 10 beyond the limit. Both
        // pivots lie at the body centres, so Resolve has no offset to close and only the swing is
        // tested.
        const float a = 40.0f / 360.0f;
        male->SetOrientation(UMath::Vector4(0, UMath::Sina(a * 0.5f), 0, UMath::Cosa(a * 0.5f)));
        const HJOINT j = Create(female.get(), UMath::Vector3(0, 0, 0), male.get(), UMath::Vector3(0, 0, 0),
                                JF_IMMOBILE_FEMALE);
        Constrain(j, female.get(), UMath::Matrix4::kIdentity, 30, 45, UMath::Vector3(0, 0, 2), HYPERBOLIC);
        Resolve();
        UMath::Vector3 tip(0, 0, 2);
        male->ConvertLocalToWorld(tip, false);
        // The arm of length 2 ends at 2 * sin(30) = 1 and 2 * cos(30) = 1.732. Without the
        // correction it would still be at about 1.286 and 1.532.
        EXPECT_NEAR(tip.x, 1.0f, 1e-4f) << "back to 30 degrees";
        EXPECT_NEAR(tip.z, 1.7320508f, 1e-4f);
        EXPECT_NEAR(male->GetAngularVelocity().y, c.after, 1e-5f);
    }
}

} // namespace
} // namespace PhysicsTest
