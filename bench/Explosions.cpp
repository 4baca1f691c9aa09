// The per-tick work of 96 growing explosions, each overlapping all 64 full
// bodies of explodeable objects (the simable table's 160 are then full).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Interfaces/Simables/IExplosion.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Explosion.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchActivity.hpp"

namespace {

// An explodeable object with a full body of 1 m.
class Target : public PhysicsObject, public IExplodeable {
public:
    explicit Target(const UMath::Vector3 &at)
        : PhysicsObject("explosion", "default", SIMABLE_SMACKABLE, HSIMABLE{}, 0), IExplodeable(this) {
        // Half extents of 0.5 give the 1 m body, so neighbours on the 1 m grid meet face to face.
        const UMath::Vector3 zero = UMath::Vector3::kZero, half(0.5f, 0.5f, 0.5f), moment(1, 1, 1);
        RBComplexParams p(at, zero, zero, UMath::Matrix4::kIdentity, 100.0f, moment, half, true, nullptr, 0);
        LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32(stringhash32("RigidBody")), p);
    }
    void OnTaskSimulate(float) override {}
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
    // Only counts the call, so the time measured is the explosion's own work and not a target's
    // reaction.
    bool OnExplosion(const UMath::Vector3 &, const UMath::Vector3 &, float, IExplosion *) override {
        ++mTold;
        return true;
    }
    unsigned int mTold = 0;
};

constexpr int kTargets = 64;
constexpr int kExplosions = 96;

struct Scene {
    std::vector<Target *> targets;
    std::vector<Explosion *> explosions;
};

// Makes the scene once and keeps it for every later run of the benchmark. The targets come before
// the explosions, and nothing is destroyed afterwards.
const Scene &Build() {
    static const Scene scene = [] {
        BenchSupport::StartEvents(65536, 65536);
        Sim::Init(BenchSupport::kActive, false);
        Scene s;
        // An 8 by 8 grid in x and z: target 10 stands at (2, 0, 1). The explosions sit at its
        // middle, (3.5, 0, 3.5), so the farthest target centres, at the corners, are 3.5 times the
        // root of 2, about 4.95 m, away.
        for (int i = 0; i < kTargets; ++i)
            s.targets.push_back(
                new Target(UMath::Vector3(static_cast<float>(i % 8), 0, static_cast<float>(i / 8))));
        for (int i = 0; i < kExplosions; ++i) {
            const UMath::Vector3 at(3.5f, 0, 3.5f);
            // Slow enough never to reach its maximum during the run.
            ExplosionParams params(&at, 1e-6f, 1000.0f, 6.0f, HMODEL{}, true, true, 7);
            auto *e = static_cast<Explosion *>(
                static_cast<PhysicsObject *>(UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(
                    UCrc32(stringhash32("Explosion")), params)));
            // The casts keep a null result null. Stopping here leaves a short list, which the
            // benchmark notices by its size and reports, so a smaller load is never timed as the
            // full one.
            if (!e)
                break;
            auto *body = e->GetRigidBody()->QueryInterface<ISimpleBody>();
            // Sets 64 bits by hand, as many as there are targets. The timed loop calls only the
            // explosions' tasks, so no collision pass runs there to fill the map.
            body->GetCollisionMap()->fBitMap[0] = ~uint64_t{0};
            s.explosions.push_back(e);
        }
        return s;
    }();
    return scene;
}

void BM_ExplosionsTick(benchmark::State &state) {
    const Scene &scene = Build();
    if (scene.explosions.size() != kExplosions || scene.targets.size() != kTargets) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    // Collected before timing and in the order of the explosions, so tasks[i] always belongs to
    // explosions[i].
    std::vector<HSIMTASK> tasks;
    for (Explosion *e : scene.explosions)
        tasks.push_back(e->GetSimulateTask());
    for (auto _ : state) {
        // Calls the tasks directly instead of through the scheduler, which keeps its cost and the
        // targets' own ticks out of the measurement.
        for (std::size_t i = 0; i < scene.explosions.size(); ++i)
            scene.explosions[i]->OnTask(tasks[i], Sim::kTickDuration);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(scene.targets.front()->mTold);
    // One item: a tick of every explosion, 96 x 64 overlaps.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExplosionsTick);

} // namespace
