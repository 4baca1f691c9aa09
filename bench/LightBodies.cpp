// Light bodies: one tick of the light-body pass with all 96 light bodies
// (explosions and flying props) among 64 full bodies on a 60 m square
// (goal: at most 60 us), in the simulation workspace.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "support/BenchEvents.hpp"

namespace {

// kUnowned is built from these two constants, so they must stay above it: within one source file,
// globals are initialised in the order they are written.
const Sim::Param kNoParams;
const UCrc32 kNoKey;
const BehaviorParams kUnowned{kNoParams, nullptr, kNoKey, kNoKey};

using LightPool = ScratchPtr<SimpleRigidBody::Volatile, SimpleRigidBody::kMaxBodies>;

alignas(64) unsigned char gWorkspace[16 * 1024];

void BM_SimpleRigidBodyUpdate96(benchmark::State &state) {
    // The library may call this function several times while it settles on an iteration count. The
    // static makes the event system start on the first call only.
    static bool started = [] {
        BenchSupport::StartEvents(262144, 65536);
        return true;
    }();
    (void)started;
    // A fixed seed, so repeated calls build the same scene and their times can be compared.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto next = [&] { return unit(rng); };
    // Picks x and z between -30 and 30, which is the 60 m square, at the height the caller asks
    // for.
    auto at = [&](float y) {
        const float x = 60.0f * next() - 30.0f;
        return UMath::Vector3(x, y, 60.0f * next() - 30.0f);
    };
    std::vector<std::unique_ptr<RigidBody>> full;
    const UMath::Vector3 half(1.0f, 0.7f, 2.3f), moment(1500, 1800, 600);
    for (int i = 0; i < 64; ++i) {
        const UMath::Vector3 pos = at(0.7f), vel(10.0f * next() - 5.0f, 0, 20.0f * next() - 10.0f);
        full.emplace_back(new RigidBody(kUnowned, RBComplexParams(pos, vel, UMath::Vector3(0, 0, 0),
                                                                  UMath::Matrix4::kIdentity, 1400.0f, moment,
                                                                  half, true, nullptr, 0)));
    }
    std::vector<std::unique_ptr<SimpleRigidBody>> light;
    for (int i = 0; i < 96; ++i) {
        // Every third body is an explosion, which makes 32 of them and 64 props. They differ in
        // mass, 3.0 against 0.4, and in the flags set below.
        const bool blast = i % 3 == 0;
        const UMath::Vector3 pos = at(0.5f + next());
        const UMath::Vector3 vel(6.0f * next() - 3.0f, 2.0f * next(), 6.0f * next() - 3.0f);
        const UMath::Vector3 spin(next(), next(), next());
        light.emplace_back(new SimpleRigidBody(
            kUnowned, RBSimpleParams(pos, vel, spin, UMath::Matrix4::kIdentity, blast ? 3.0f : 0.4f, 10.0f)));
        // An explosion as it sets its body up; the rest flying props.
        light.back()->ModifyFlags(0, blast ? 0xC100u : 0x020Cu);
    }
    // Saves the light bodies' pooled state. This has to come after all 96 are created, since the
    // copy is what each tick is reset to.
    std::vector<unsigned char> start(LightPool::kBlockSize);
    std::memcpy(start.data(), LightPool::mRAMBuffer, start.size());
    long overlaps = 0, ticks = 0;
    for (auto _ : state) {
        SimpleRigidBody::Update(1.0f / 60.0f, gWorkspace);
        // Counting overlaps and restoring the pool happen with the clock stopped, so only Update
        // is measured. Without the restore the bodies would drift from tick to tick and the amount
        // of collision work would change with the iteration count.
        state.PauseTiming();
        for (const SimCollisionMap &m : SimpleRigidBody::mCollisionMap)
            overlaps += __builtin_popcountll(m.fBitMap[0]) + __builtin_popcountll(m.fBitMap[1]) +
                        __builtin_popcountll(m.fBitMap[2]);
        ++ticks;
        // Every tick from the same places.
        std::memcpy(LightPool::mRAMBuffer, start.data(), start.size());
        state.ResumeTiming();
    }
    // Average number of collision bits set per tick, which shows that the pass had overlaps to
    // handle. The divisor falls back to 1 if no tick ran.
    state.counters["map_bits"] = static_cast<double>(overlaps) / static_cast<double>(ticks ? ticks : 1);
}
BENCHMARK(BM_SimpleRigidBodyUpdate96)->Unit(benchmark::kMicrosecond);

} // namespace
