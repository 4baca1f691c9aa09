// A sculpt slider move: the zone amount written into the part on top of the
// preview stack, the preview ride built (stored car, cart, top part) and
// the garage car's fast pose of it; against the fast pose and one preview
// ride alone (goal: the move within 1.5 times that). The car is a
// morphable quad per region with ten targets, as in the sculpt benchmark.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Lumivex/RenderDataSupport.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/AutoSculpt.hpp"
#include "World/RideInfo.hpp"

namespace {

unsigned int H(const std::string &name) {
    return bStringHash(name.c_str());
}

struct Car {
    std::unique_ptr<RenderData::Bundle> bundle;
    AutoSculpt sculpt;
    unsigned int hashes[RegionNum][AutoSculpt::kNumModels] = {};
    AutosculptSelectablePart *part = nullptr;

    Car() {
        RenderData::StartRenderer();
        SolidListSource list;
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
            body.MorphTargets.push_back(H(name + "_SRC"));
            for (int k = 1; k <= 10; ++k) {
                list.Solids.push_back(shape(name + "_T" + std::to_string(k), static_cast<float>(k)));
                body.MorphTargets.push_back(H(name + "_T" + std::to_string(k)));
            }
            list.Solids.push_back(body);
            hashes[r][0] = H(name);
        }
        bundle = std::make_unique<RenderData::Bundle>(RenderData::SolidBytes(list));
        if (!bundle->Load())
            std::abort();
        sculpt.Pose(&hashes[0][0], RegionNum * AutoSculpt::kNumModels, nullptr);
        // A front bumper being sculpted, on top of the preview stack.
        DBCarPart bumper{};
        bumper.isValid = 1;
        part = new AutosculptSelectablePart(bumper, CARSLOTID_BUMPER_FRONT);
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        gCarCustomizeManager.PushPart(part, PLAYER_1);
        AutoSculpt::SetFastSculptOnOff(true);
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    }
};

Car &TheCar() {
    static Car car;
    return car;
}

void BM_FastPoseAndPreviewRide(benchmark::State &state) {
    Car &car = TheCar();
    RideInfo ride;
    for (auto _ : state) {
        gCarCustomizeManager.CreatePreviewRideInfo(&ride);
        car.sculpt.DoFastPose(&ride);
        benchmark::DoNotOptimize(ride.mAutoSculpt);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FastPoseAndPreviewRide);

void BM_SliderMove(benchmark::State &state) {
    Car &car = TheCar();
    RideInfo ride;
    float v = 0.0f;
    for (auto _ : state) {
        v = v >= 1.0f ? 0.0f : v + 0.02f;
        car.part->SetSculptZoneAmount(AutoSculptRegion::SculptZone1, v, FeCust::REGION_FRONT_BUMPER);
        gCarCustomizeManager.CreatePreviewRideInfo(&ride);
        car.sculpt.DoFastPose(&ride);
        benchmark::DoNotOptimize(ride.mAutoSculpt);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SliderMove);

} // namespace
