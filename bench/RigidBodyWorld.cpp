// Full bodies against the static world: one tick of the rigid-body task
// with 64 car bodies (two ground boxes, 16 points each) on the sample track
// among its walls and its box (goal: at most 400 us), a box against a list
// of 25 walls (at least 500,000 per second), and the ground pass of one
// body on a warm collider (at least 500,000 per second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Nokra/bStringHash.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/behaviors/RBVehicle.hpp"
#include "Physics/dynamics/DynamicsCollision.hpp"
#include "Sim/common/SimSurface.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchVault.hpp"
#include "tests/Support/WorldSupport.hpp"

namespace {

const char *const kVault = R"(vault benchrbworld
type float 4 f32
type vec4 16 f32 f32 f32 f32
class rigidbodyspecs
field GRAVITY float
field SLEEP_VELOCITY float
field WORLD_MOMENT_SCALE vec4
field GROUND_MOMENT_SCALE vec4
field WALL_ELASTICITY vec4
field GROUND_ELASTICITY vec4
field WALL_FRICTION float array
field GROUND_FRICTION float array
field OBJ_FRICTION float array
collection rigidbodyspecs default
GRAVITY -9.81
SLEEP_VELOCITY 0.01
WORLD_MOMENT_SCALE 1 1 1 0
GROUND_MOMENT_SCALE 1 1 1 0
WALL_ELASTICITY 0.1 0.1 0.1 0
GROUND_ELASTICITY 0.1 0.1 0.1 0
WALL_FRICTION 0.5 0.4
GROUND_FRICTION 0.9 0.8
OBJ_FRICTION 0.5 0.4
)";

std::string SourceDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

class Car : public PhysicsObject {
public:
    Car() : PhysicsObject("pvehicle", "default", SIMABLE_VEHICLE, HSIMABLE{}, 0) {}
    void OnTaskSimulate(float) override {}
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
};

using StatePool = ScratchPtr<RigidBody::State, RigidBody::kMaxBodies>;
alignas(64) unsigned char gWorkspace[16 * 1024];

struct Yard {
    std::vector<RBVehicle *> bodies;
    std::vector<unsigned char> start;
};

// An 8 x 8 grid of cars sunk 1 cm into the ground and drifting; the outer
// columns lean into the walls at x = -15 and 15 and drive on into them, and
// one car of the last row into the box's side.
const Yard &Cars() {
    static const Yard yard = [] {
        BenchSupport::StartEvents(262144, 65536);
        BenchSupport::LoadVault(kVault);
        std::string error;
        new LoadedWorld(SampleTrackWorld(SourceDir(), error));
        if (!error.empty())
            std::abort();
        Yard y;
        const UMath::Vector3 half(0.9f, 0.5f, 2.2f), moment(2500, 2700, 700), zero(0, 0, 0);
        for (int i = 0; i < 64; ++i) {
            Car *car = new Car;
            const int col = i % 8, row = i / 8;
            UMath::Vector3 at(-14.0f + 4.0f * static_cast<float>(col), 0.49f,
                              -20.0f + 7.1f * static_cast<float>(row));
            UMath::Vector3 vel(i % 2 ? 0.5f : -0.5f, -0.2f, i % 3 ? 0.3f : -0.3f);
            // The outer columns drive into the walls, one car into the box's side.
            if (col == 0 || col == 7)
                vel.x = col == 0 ? -3.0f : 3.0f;
            if (i == 62) {
                at.x = 10.2f;
                vel.x = 3.0f;
            }
            // Turned a little, as cars against a wall are: a corner leads.
            const float a = i % 2 ? 0.05f : -0.05f;
            UMath::Matrix4 heading = UMath::Matrix4::kIdentity;
            heading.v0 = UMath::Vector4(std::cos(a), 0, -std::sin(a), 0);
            heading.v2 = UMath::Vector4(std::sin(a), 0, std::cos(a), 0);
            RBComplexParams body(at, vel, zero, heading, 1400.0f, moment, half, true, nullptr, 0);
            auto *rb = static_cast<RBVehicle *>(
                car->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("RBVehicle"), body));
            if (!rb)
                std::abort();
            // The cabin: a second ground box.
            rb->AddCollisionBox(UMath::Vector3(0.8f, 0.3f, 1.0f), UMath::Vector3(0, 0.6f, -0.3f),
                                SimSurface(nullptr), UMath::Vector4::kIdentity,
                                RigidBody::Primitive::VSWORLD | RigidBody::Primitive::VSOBJECTS |
                                    RigidBody::Primitive::VSGROUND,
                                UCrc32());
            y.bodies.push_back(rb);
        }
        y.start.resize(StatePool::kBlockSize);
        std::memcpy(y.start.data(), StatePool::mRAMBuffer, y.start.size());
        return y;
    }();
    return yard;
}

class Accept : public WCollisionMgr::ICollisionHandler {
public:
    bool OnWCollide(const WCollisionMgr::WorldCollisionInfo &, const UMath::Vector3 &, void *) override {
        ++mCalls;
        return true;
    }
    long mCalls = 0;
};

void BM_RigidBodyTask64Cars(benchmark::State &state) {
    const Yard &yard = Cars();
    long ground = 0, walls = 0, objects = 0, ticks = 0;
    for (auto _ : state) {
        RigidBody::PushSP(gWorkspace);
        RigidBody::Update(1.0f / 60.0f);
        RigidBody::PopSP();
        state.PauseTiming();
        for (const RBVehicle *b : yard.bodies) {
            ground += b->HasHadGroundCollision();
            walls += b->HasHadWorldCollision();
            objects += b->HasHadObjectCollision();
        }
        ++ticks;
        // Back to the start, so that every tick sees the same contacts.
        std::memcpy(StatePool::mRAMBuffer, yard.start.data(), yard.start.size());
        EventSys::ClearQueues(-1);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(ticks ? ticks : 1);
    state.counters["on_ground"] = static_cast<double>(ground) / n;
    state.counters["hit_world"] = static_cast<double>(walls) / n;
    state.counters["hit_objects"] = static_cast<double>(objects) / n;
    if (ground == 0)
        state.SkipWithError("no body met the ground");
}
BENCHMARK(BM_RigidBodyTask64Cars)->Unit(benchmark::kMicrosecond);

// 25 walls of 4 m in two rows; the box leans into the first.
void BM_CollideBoxWith25Barriers(benchmark::State &state) {
    WCollisionBarrierList list;
    for (int i = 0; i < 25; ++i) {
        WCollisionBarrierListEntry e{};
        const float x = -10.0f + 4.0f * static_cast<float>(i % 5),
                    z = i < 5 ? -10.0f : 10.0f + static_cast<float>(i);
        e.fB.fPts[0] = UMath::Vector4(x, 0, z, 0);
        e.fB.fPts[1] = UMath::Vector4(x + 4.0f, 3, z, 0.25f);
        e.fDistanceToSq = static_cast<float>(i);
        list.push_back(e);
    }
    const WCollisionMgr mgr(0);
    Accept handler;
    // Turned a little, one corner 0.1 into the wall.
    UMath::Matrix4 yaw = UMath::Matrix4::kIdentity;
    const float c = std::cos(0.3f), sn = std::sin(0.3f);
    yaw.v0 = UMath::Vector4(c, 0, -sn, 0);
    yaw.v2 = UMath::Vector4(sn, 0, c, 0);
    const float reach = 0.9f * sn + 0.5f * c;
    const Dynamics::Collision::Geometry start(yaw, UMath::Vector3(-7.5f, 1.0f, -10.0f - reach + 0.1f),
                                              UMath::Vector3(0.9f, 0.5f, 0.5f), Sim::Collision::SHAPE_BOX,
                                              UMath::Vector3(0, 0, 0));
    long hits = 0;
    for (auto _ : state) {
        Dynamics::Collision::Geometry g = start;
        hits += mgr.Collide(&g, &list, &handler, nullptr, false);
        benchmark::DoNotOptimize(g.mPosition);
    }
    if (hits != static_cast<long>(state.iterations()))
        state.SkipWithError("the box did not touch its wall");
    state.counters["collides_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CollideBoxWith25Barriers);

// One car body sunk into the ground and falling, on its own warm collider.
void BM_GroundPassOneBody(benchmark::State &state) {
    const Yard &yard = Cars();
    RBVehicle *b = yard.bodies[20];
    const RigidBody::State saved = b->GetState();
    long contacts = 0, n = 0;
    for (auto _ : state) {
        b->GetState() = saved;
        b->DoInstanceCollision2d(1.0f / 60.0f);
        contacts += b->GetState().leversInContact;
        if ((++n & 511) == 0)
            EventSys::ClearQueues(-1);
    }
    b->GetState() = saved;
    EventSys::ClearQueues(-1);
    state.counters["points"] = static_cast<double>(contacts) / static_cast<double>(n ? n : 1);
    if (contacts == 0)
        state.SkipWithError("no point below the ground");
    state.counters["passes_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GroundPassOneBody);

} // namespace
