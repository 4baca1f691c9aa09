// Full rigid bodies: one tick of 64 awake boxes in a loose pile (goal: at
// most 150 us), box-against-box contact tests (at least 20 million/s), a
// two-body reaction of 32 passes (at least 1.5 million/s), and the state
// pool's copy into the workspace and back against two 12 KB copies (at most
// 1.2 times as long).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/dynamics/DynamicsCollision.hpp"
#include "Physics/dynamics/Moment.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchEvents.hpp"

namespace {

void StartEvents() {
    static bool started = [] {
        BenchSupport::StartEvents(262144, 65536);
        return true;
    }();
    (void)started;
}

struct Rng {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    float Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((s >> 40) & 0xFFFFFF) / 16777216.0f;
    }
};

const Sim::Param kNoParams;
const UCrc32 kNoKey;
const BehaviorParams kUnowned{kNoParams, nullptr, kNoKey, kNoKey};

using StatePool = ScratchPtr<RigidBody::State, RigidBody::kMaxBodies>;

alignas(64) unsigned char gWorkspace[16 * 1024];

// Four layers of 4 x 4 boxes of 1 m, a little apart or a little into each
// other (about 100 touching pairs), drifting slowly.
void BM_RigidBodyUpdate64(benchmark::State &state) {
    constexpr float kSpacing = 0.99f;
    StartEvents();
    Rng r;
    std::vector<std::unique_ptr<RigidBody>> bodies;
    const UMath::Vector3 half(0.5f, 0.5f, 0.5f), moment(100, 100, 100);
    for (int i = 0; i < 64; ++i) {
        const UMath::Vector3 pos(static_cast<float>(i % 4) * kSpacing + 0.06f * (r.Next() - 0.5f),
                                 static_cast<float>(i / 16) * kSpacing + 0.06f * (r.Next() - 0.5f),
                                 static_cast<float>((i / 4) % 4) * kSpacing + 0.06f * (r.Next() - 0.5f));
        const UMath::Vector3 vel(r.Next() - 0.5f, r.Next() - 0.5f, r.Next() - 0.5f),
            spin(0, r.Next() - 0.5f, 0);
        bodies.emplace_back(new RigidBody(kUnowned, RBComplexParams(pos, vel, spin, UMath::Matrix4::kIdentity,
                                                                    200.0f, moment, half, true, nullptr, 0)));
    }
    // The pairs that touch at the start.
    long pairs = 0;
    for (size_t i = 0; i < bodies.size(); ++i)
        for (size_t j = i + 1; j < bodies.size(); ++j) {
            Dynamics::Collision::Geometry a, b;
            bodies[i]->GetPrimitives().GetHead()->SetCollision(bodies[i]->GetState(), a);
            bodies[j]->GetPrimitives().GetHead()->SetCollision(bodies[j]->GetState(), b);
            a.mDelta = b.mDelta = UMath::Vector3(0, 0, 0);
            pairs += Dynamics::Collision::Geometry::FindIntersection(&a, &b, &a) && a.mOverlap < 0.0f;
        }
    state.counters["touching_pairs"] = static_cast<double>(pairs);
    std::vector<unsigned char> start(StatePool::kBlockSize);
    std::memcpy(start.data(), StatePool::mRAMBuffer, start.size());
    long touching = 0, ticks = 0; // bodies with a contact in the tick
    for (auto _ : state) {
        RigidBody::PushSP(gWorkspace);
        RigidBody::Update(1.0f / 60.0f);
        RigidBody::PopSP();
        state.PauseTiming();
        for (const auto &b : bodies)
            touching += b->HasHadObjectCollision();
        ++ticks;
        // Back to the pile, so that every tick sees the same contacts.
        std::memcpy(StatePool::mRAMBuffer, start.data(), start.size());
        EventSys::ClearQueues(-1);
        state.ResumeTiming();
    }
    state.counters["bodies_touching"] =
        static_cast<double>(touching) / static_cast<double>(ticks ? ticks : 1);
}
BENCHMARK(BM_RigidBodyUpdate64)->Unit(benchmark::kMicrosecond);

UMath::Matrix4 Yaw(float a) {
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    const float c = std::cos(a), s = std::sin(a);
    m.v0 = UMath::Vector4(c, 0, -s, 0);
    m.v2 = UMath::Vector4(s, 0, c, 0);
    return m;
}

void BM_BoxVsBoxFindIntersection(benchmark::State &state) {
    Rng r;
    std::vector<Dynamics::Collision::Geometry> boxes;
    for (int i = 0; i < 512; ++i) {
        const float d = 0.8f + 2.0f * r.Next();
        const UMath::Vector3 at =
            i % 2 ? UMath::Vector3(d, 0.3f * r.Next(), 0.3f * r.Next()) : UMath::Vector3(0, 0, 0);
        boxes.emplace_back(Yaw(6.28f * r.Next()), at, UMath::Vector3(0.5f + r.Next(), 0.5f, 0.5f + r.Next()),
                           Sim::Collision::SHAPE_BOX, UMath::Vector3(0.05f * r.Next(), 0, 0));
    }
    long hits = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < boxes.size(); i += 2)
            hits += Dynamics::Collision::Geometry::FindIntersection(&boxes[i], &boxes[i + 1], &boxes[i]);
        benchmark::ClobberMemory();
    }
    state.counters["tests_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 256.0, benchmark::Counter::kIsRate);
    state.counters["hit_share"] =
        static_cast<double>(hits) / (static_cast<double>(state.iterations()) * 256.0);
}
BENCHMARK(BM_BoxVsBoxFindIntersection);

void BM_TwoBodyReact32(benchmark::State &state) {
    using namespace Dynamics::Collision;
    const UMath::Vector3 zero(0, 0, 0), inertia(100, 150, 200);
    Plane plane;
    // Close to under both centres: the contact keeps closing through all 32
    // passes. Friction holds it in passes 0-10 and 13 and slides in the
    // other 19, whose measurement waits on a square root and a division.
    plane.point = UVector3(0.1f, 0, 0.05f);
    plane.normal = UVector3(0, 1, 0);
    plane.friction = Friction(0.4f, 0.6f);
    Moment startA(Yaw(0.3f), 1000.0f, inertia, zero, UMath::Vector3(1, -3, 0.5f), UMath::Vector3(0, 0.2f, 0),
                  UMath::Vector3(0, 1, 0));
    const Moment startB(Yaw(1.1f), 1500.0f, inertia, zero, UMath::Vector3(-1, 2, 0), zero,
                        UMath::Vector3(0, -1, 0));
    startA.SetElasticity(0.3f);
    for (auto _ : state) {
        // Each reaction from the same start; a copy is all the setup it needs.
        Moment a = startA, b = startB;
        benchmark::DoNotOptimize(a.React(b, plane, 32));
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
    state.counters["reacts_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoBodyReact32);

void BM_PushPopStatePool(benchmark::State &state) {
    std::vector<std::unique_ptr<RigidBody>> bodies;
    const UMath::Vector3 zero(0, 0, 0), one(1, 1, 1);
    for (int i = 0; i < 64; ++i) {
        const UMath::Vector3 pos(static_cast<float>(i) * 3.0f, 0, 0);
        bodies.emplace_back(
            new RigidBody(kUnowned, RBComplexParams(pos, zero, zero, UMath::Matrix4::kIdentity, 1.0f, one,
                                                    one, true, nullptr, 0)));
    }
    for (auto _ : state) {
        RigidBody::PushSP(gWorkspace);
        RigidBody::PopSP();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PushPopStatePool);

void BM_TwoCopiesOf12KB(benchmark::State &state) {
    for (auto _ : state) {
        std::memcpy(gWorkspace, StatePool::mRAMBuffer, StatePool::kBlockSize);
        benchmark::ClobberMemory();
        std::memcpy(StatePool::mRAMBuffer, gWorkspace, StatePool::kBlockSize);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TwoCopiesOf12KB);

} // namespace
