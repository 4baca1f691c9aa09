// Posing a car's 41 sculpt regions: each region's mesh is a morphable quad
// with ten loaded targets. Figures for a pose where nothing moved (the fast
// sculpting of every front-end frame) and one where every weight moves (the
// floor: ten blends of the mesh per region).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Lumivex/RenderDataSupport.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/AutoSculpt.hpp"

namespace {

// Builds a single Car, a bundle of synthetic solids with an AutoSculpt posed on it, and times Pose
// on it with weights at rest and with weights changing. Both benchmarks fetch the car through a
// function-local static before their loops, so building it is never timed. Solids refer to each
// other by the hash of their names, so a name given to a solid and the name hashed for it have to
// match.
unsigned int H(const std::string &name) {
    return bStringHash(name.c_str());
}

struct Car {
    std::unique_ptr<RenderData::Bundle> bundle;
    AutoSculpt sculpt;
    unsigned int hashes[RegionNum][AutoSculpt::kNumModels] = {};

    Car() {
        RenderData::StartRenderer();
        SolidListSource list;
        // Only x moves: target k is the source quad shifted by k, so target 3 sits 3 units away
        // and no two targets have equal vertices.
        auto shape = [](const std::string &name, float dx) {
            SolidSource s = RenderData::Solid(name, {kDefaultTextureNameHash});
            s.Morphable = true;
            for (StripVertex &v : s.Strips[0].Vertices)
                v.x += dx;
            return s;
        };
        for (int r = 0; r < RegionNum; ++r) {
            const std::string name = "REGION" + std::to_string(r);
            SolidSource body = shape(name, 0);
            list.Solids.push_back(shape(name + "_SRC", 0));
            // The unshifted source goes in ahead of the ten targets, giving eleven entries; the
            // order of the hashes is the order of the list.
            body.MorphTargets.push_back(H(name + "_SRC"));
            for (int k = 1; k <= 10; ++k) {
                list.Solids.push_back(shape(name + "_T" + std::to_string(k), static_cast<float>(k)));
                body.MorphTargets.push_back(H(name + "_T" + std::to_string(k)));
            }
            list.Solids.push_back(body);
            // Only model 0 of a region gets a hash; the other columns keep the zero from the
            // initialiser.
            hashes[r][0] = H(name);
        }
        bundle = std::make_unique<RenderData::Bundle>(RenderData::SolidBytes(list));
        if (!bundle->Load())
            std::abort();
        // This first call hands over the hash table; the timed calls pass nullptr instead.
        sculpt.Pose(&hashes[0][0], RegionNum * AutoSculpt::kNumModels, nullptr);
    }
};

Car &TheCar() {
    static Car car;
    return car;
}

void BM_PoseUnchanged(benchmark::State &state) {
    Car &car = TheCar();
    for (auto _ : state)
        car.sculpt.Pose(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoseUnchanged);

void BM_PoseEveryWeightMoves(benchmark::State &state) {
    Car &car = TheCar();
    float v = 0.0f;
    for (auto _ : state) {
        // Gives 0.5, 0, 0.5 and so on, so consecutive iterations never set the same amount.
        v = v == 0.0f ? 0.5f : 0.0f;
        for (auto &region : car.sculpt.mRegionList)
            for (int z = 0; z < 10; ++z)
                region.SetSculptZoneAmount(static_cast<SculptZoneID>(z), v);
        car.sculpt.Pose(nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoseEveryWeightMoves);

} // namespace
