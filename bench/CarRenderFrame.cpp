// A sample car's frame through CarRenderInfo::Render at the most detailed
// level: the CPU side (lighting, tables, shadow, the passes handing models
// to the strip lists) timed inside a drawn frame, before the GS runs; the
// time reported is one call's. Run from the build directory (the sample
// cars' descriptions are found from there).
#include "Lumivex/RenderDataSupport.hpp"
#include "Render/View.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/RideInfo.hpp"
#include "bench/SampleCars.hpp"
#include "tools/lib/CarGen.hpp"
#include "tools/lib/ModelPicture.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

void BM_CarRenderCpuLevelA(benchmark::State &state) {
    RenderData::StartRenderer();
    InitCarRender();
    SampleCarInfo cars;
    CarInfoWriter::CarDescription car;
    std::string error;
    if (!CarInfoWriter::ReadCar("kestrel", ReadCar("kestrel"), car, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::unique_ptr<RenderData::Bundle>> packs;
    packs.push_back(
        std::make_unique<RenderData::Bundle>(RenderData::SolidBytes(CarGen::BuildCarGeometry(car))));
    for (const CarGen::SharedPack &p : CarGen::BuildSharedGeometry())
        packs.push_back(std::make_unique<RenderData::Bundle>(RenderData::SolidBytes(p.Solids)));
    for (auto &p : packs)
        if (!p->Load()) {
            state.SkipWithError("a car pack did not load");
            return;
        }
    RideInfo ride(static_cast<int>(car.Type.CarTypeNameHash), 0, 0, 0, nullptr);
    if (CarGen::InstallGeneratedParts(ride) == 0) {
        state.SkipWithError("no parts");
        return;
    }
    ride.mMinLodLevel = ride.mMaxLodLevel = CARPART_LOD_A;
    CarRenderInfo info(&ride);
    ModelPicture::Start();
    ModelPicture::Camera camera;
    camera.Eye = bVector3(5.0f, 3.5f, 2.0f);
    camera.Target = bVector3(0.0f, 0.0f, 0.6f);
    camera.Up = bVector3(0.0f, 0.0f, 1.0f);
    camera.NearZ = 0.1f;
    bMatrix4 tyres[4];
    for (int i = 0; i < 4; ++i) {
        tyres[i] = kIdentity;
        tyres[i].v3 = bVector4(info.TireOffsets[i].x, info.TireOffsets[i].y, info.TireOffsets[i].z, 1.0f);
    }
    constexpr int kCallsPerFrame = 8; // the eight cars of a race frame
    int drawn = 0;
    for (auto _ : state) {
        double seconds = 0.0;
        ModelPicture::Picture picture;
        const bool ok = ModelPicture::DrawScene(
            [&](View *view, std::string *) {
                view->PixelMinSize = 0;
                const bVector3 at(0.0f, 0.0f, 0.0f);
                const auto t0 = std::chrono::steady_clock::now();
                for (int k = 0; k < kCallsPerFrame; ++k)
                    drawn += info.Render(view, &at, &kIdentity, &kIdentity, tyres, tyres, tyres, 0, 0, 0, 0,
                                         1.0f, CARPART_LOD_A, CARPART_LOD_A);
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                return true;
            },
            camera, 256, 224, &picture, &error);
        if (!ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds / kCallsPerFrame);
    }
    if (drawn != static_cast<int>(state.iterations()) * kCallsPerFrame)
        state.SkipWithError("the car was not drawn every time");
}
// Each timed call sits in a whole drawn frame: a fixed count keeps the run short.
BENCHMARK(BM_CarRenderCpuLevelA)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace
