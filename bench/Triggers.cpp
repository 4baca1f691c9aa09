// World triggers: one trigger pass of 160 bodies (64 full, 96 light) among
// 2,000 triggers of every shape on the sample track's grid (goal: at most
// 100 us per tick).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WTrigger.hpp"
#include "World/common/WTriggerManager.hpp"
#include "support/BenchEvents.hpp"
#include "tests/Support/WorldSupport.hpp"

namespace {

// Places random triggers and rigid bodies in the loaded sample world, then times
// WTriggerManager::Update alone over that scene. All positions, sizes and speeds come from one
// generator with a fixed seed, so adding or moving a draw changes everything placed after it. The
// bodies belong to local vectors, while the triggers are registered with WCollisionAssets and also
// listed locally so that they can be taken out again. Bodies go first, then triggers, both while
// the world is still loaded.
std::string SourceDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

const Sim::Param kNoParams;
const UCrc32 kNoKey;
const BehaviorParams kUnowned{kNoParams, nullptr, kNoKey, kNoKey};

void BM_WTriggerManagerUpdate(benchmark::State &state) {
    // The library may call this function several times to settle its iteration count; the static
    // initialiser starts the events on the first call only.
    static bool started = [] {
        BenchSupport::StartEvents(262144, 65536);
        return true;
    }();
    (void)started;
    std::string error;
    LoadedWorld world(SampleTrackWorld(SourceDir(), error));
    // Update is called through this pointer below, so a null manager has to end the run here.
    if (!error.empty() || !WTriggerManager::fgTriggerManager) {
        state.SkipWithError(error.empty() ? "no trigger manager" : error.c_str());
        return;
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> xz(-190.0f, 190.0f), unit(0.0f, 1.0f);
    std::vector<WTrigger *> triggers;
    for (int i = 0; i < 2000; ++i) {
        UMath::Matrix4 m = UMath::Matrix4::kIdentity;
        // Separate declarators are evaluated in order, so x always takes the earlier draw and z
        // the later one.
        const float x = xz(rng), z = xz(rng);
        m.v3 = UMath::Vector4(x, 1.0f + 2.0f * unit(rng), z, 1.0f);
        const float size = 1.0f + 3.0f * unit(rng);
        // Trigger 4 gets FireOnExit, trigger 5 UseEntry, trigger 20 both and trigger 1 neither.
        const unsigned int flags = kTriggerFlag_Enabled | kTriggerFlag_BodyActivated |
                                   (i % 4 == 0 ? unsigned(kTriggerFlag_FireOnExit) : 0u) |
                                   (i % 5 == 0 ? unsigned(kTriggerFlag_UseEntry) : 0u);
        auto *t = new WTrigger(m, UMath::Vector3(size, size, size), nullptr, flags);
        // The shapes cycle through 1, 2 and 3: trigger 2 gets 3 and trigger 3 gets 1 again.
        t->fShape = 1 + i % 3;
        WCollisionAssets::Get().AddTrigger(t);
        triggers.push_back(t);
    }
    std::vector<std::unique_ptr<RigidBody>> full;
    const UMath::Vector3 half(1.0f, 0.7f, 2.3f), moment(1500, 1800, 600), zero(0, 0, 0);
    for (int i = 0; i < 64; ++i) {
        const float x = xz(rng), z = xz(rng);
        const UMath::Vector3 pos(x, 1.0f, z), vel(0, 0, 20.0f * unit(rng));
        full.emplace_back(new RigidBody(kUnowned, RBComplexParams(pos, vel, zero, UMath::Matrix4::kIdentity,
                                                                  1400.0f, moment, half, true, nullptr, 0)));
    }
    std::vector<std::unique_ptr<SimpleRigidBody>> light;
    for (int i = 0; i < 96; ++i) {
        const float x = xz(rng), z = xz(rng);
        const UMath::Vector3 pos(x, 1.5f, z), vel(5.0f * unit(rng), 0, 5.0f * unit(rng));
        light.emplace_back(
            new SimpleRigidBody(kUnowned, RBSimpleParams(pos, vel, zero, UMath::Matrix4::kIdentity,
                                                         0.5f + 2.0f * unit(rng), 10.0f)));
        light.back()->ModifyFlags(0, kSimpleBodyFlag_HitsTriggers);
    }
    for (auto _ : state)
        WTriggerManager::fgTriggerManager->Update(1.0f / 60.0f);
    // Both counts are read before the teardown below, while the scene is complete.
    state.counters["bodies"] = static_cast<double>(IRigidBody::Count());
    state.counters["triggers"] = static_cast<double>(WCollisionAssets::Get().NumTriggers());
    light.clear();
    full.clear();
    for (WTrigger *t : triggers)
        WCollisionAssets::Get().RemoveTrigger(t);
}
BENCHMARK(BM_WTriggerManagerUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
