// Racing frames of the sample track with eight sample cars on its grid
// (tests/Support/RaceGrid.hpp: the start straight under the sky, the
// kestrel and the vantor in turn on a two-by-four grid ahead of the player
// camera, each drawn lit through CarRenderInfo::Render with its shadow,
// glass and glows), through every step of the frame display and the
// software GS at 512 x 448 on one core: the cars alone (goal: 14 ms), with
// a full particle load and skid marks (goal: 16 ms) and with the screen
// treatment (goal: 20 ms). Each reported with the same frame without the
// cars and the extra, the GS primitives (triangles and sprites) the cars
// and the extra add, and the fill-rate ceiling of the same run: one layer
// of large bilinear, depth-tested sprites as many pixels as the frame
// ("frame_in_layers" is the frame's time in such layers). Run from the
// build directory (or with TW_BUILD_DIR), which holds disc.iso, with
// TW_SOURCE_DIR naming the source tree (the track bundle's description).

#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/AcidParticleCloud.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/VisualTreatmentPlat.hpp"
#include "Support/RaceGrid.hpp"
#include "World/SkidMaker.hpp"
#include "World/Clans.hpp"
#include "World/SunAndSky.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[gnu::noinline]] void MeasuredFrame() {
    eDisplayFrame();
    eWaitUntilRenderingDone();
}

// Mean milliseconds of one frame over `frames` timed frames.
double FrameMs(int frames) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < frames; ++i)
        MeasuredFrame();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames;
}

uint64_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// One layer of eight bilinear, depth-tested (GEQUAL, written) sprites of
// 64 x 448 covering a 512 x 448 frame, from a 256 x 256 texture, blended;
// milliseconds a layer. The frame lies far above the game's buffers.
double FillLayerMs() {
    using namespace Host::Gs;
    constexpr uint32_t kFrame = 4096, kZ = 7680, kTexture = 11264; // blocks of 256 bytes
    std::vector<uint32_t> texels(256 * 256);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint32_t>(i * 2654435761u) | 0x80000000u;
    UploadImage(Host::Gs::PSMCT32, kTexture, 4, 0, 0, 256, 256, texels.data(),
                static_cast<uint32_t>(texels.size() * 4));
    std::vector<uint64_t> q;
    auto ad = [&](uint32_t reg, uint64_t v) {
        q.push_back(v);
        q.push_back(reg);
    };
    ad(REG_FRAME_1, kFrame / 32 | uint64_t(8) << 16);
    ad(REG_ZBUF_1, kZ / 32 | uint64_t(Host::Gs::PSMZ24 & 0xF) << 24);
    ad(REG_XYOFFSET_1, 0);
    ad(REG_SCISSOR_1, uint64_t(511) << 16 | uint64_t(447) << 48);
    ad(REG_TEST_1, 1 << 16 | 2 << 17);
    ad(REG_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);
    ad(REG_TEX0_1, kTexture | uint64_t(4) << 14 | uint64_t(Host::Gs::PSMCT32) << 20 | uint64_t(8) << 26 |
                       uint64_t(8) << 30 | uint64_t(1) << 34);
    ad(REG_TEX1_1, 1 << 5 | 1 << 6);
    ad(REG_CLAMP_1, 0);
    ad(REG_PRMODECONT, 1);
    for (uint32_t x = 0; x < 512; x += 64) {
        ad(REG_PRIM, Host::Gs::PRIM_SPRITE | 16 | 64);
        for (uint32_t k = 0; k < 2; ++k) {
            const float sx = float(x + 64 * k), sy = float(448 * k);
            ad(REG_ST, FloatBits(sx / 300.0f) | FloatBits(sy / 300.0f) << 32);
            ad(REG_RGBAQ, 0x80808080ull | FloatBits(1.0f) << 32);
            ad(REG_XYZ2, uint64_t(sx * 16) | uint64_t(sy * 16) << 16 | uint64_t(1000 + x) << 32);
        }
    }
    std::vector<uint64_t> packet = {(q.size() / 2) | 1ull << 15 | 1ull << 60, 0xE};
    packet.insert(packet.end(), q.begin(), q.end());
    const uint32_t qw = static_cast<uint32_t>(packet.size() / 2);
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    constexpr int kLayers = 20;
    double total = 0;
    for (int i = 0; i < kLayers; ++i) {
        std::memset(Memory().Bytes() + size_t(kZ) * 256, 0, 512 * 448 * 4);
        const Clock::time_point t0 = Clock::now();
        GifBeginUnit(GIF_PATH2, qw);
        GifFeed(GIF_PATH2, reinterpret_cast<const uint8_t *>(packet.data()), qw);
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    return total / kLayers;
}

// What a case adds to the frame beside the cars, on and off.
struct Extra {
    const char *Name;
    bool (*Start)(std::string *error);
    void (*Switch)(bool on);
};

// The eight cars' frame with the extra, timed; reported with the same
// frame without cars nor extra, the primitives the cars and the extra add
// and the fill-rate ceiling of the same run.
void EightCarFrame(benchmark::State &state, const Extra *extra) {
    std::string error;
    if (!RaceGrid::Start(8, &error) || (extra && !extra->Start(&error))) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto frameWith = [&](bool cars, bool more) {
        RaceGrid::Grid().Draw = cars;
        if (extra)
            extra->Switch(more);
    };
    auto primitives = [&](bool cars, bool more) {
        frameWith(cars, more);
        MeasuredFrame();
        const uint64_t p0 = Host::Gs::PrimitivesDrawn();
        MeasuredFrame();
        return Host::Gs::PrimitivesDrawn() - p0;
    };
    frameWith(true, true);
    for (int i = 0; i < 3; ++i)
        eDisplayFrame();
    eWaitUntilRenderingDone();
    FrameMallocFailed = 0;
    RaceGrid::Grid().Drawn = 0;
    MeasuredFrame();
    if (RaceGrid::Grid().Drawn != 8) {
        state.SkipWithError("not every car of the grid was drawn");
        return;
    }
    for (auto _ : state)
        MeasuredFrame();
    if (FrameMallocFailed)
        state.SkipWithError("frame memory ran out");
    const uint64_t all = primitives(true, true), carsOnly = primitives(true, false),
                   none = primitives(false, false);
    frameWith(false, false);
    const double bare = FrameMs(10);
    frameWith(true, true);
    const double cars = FrameMs(10);
    const double layer = FillLayerMs();
    frameWith(true, false);
    state.counters["ms_with_cars"] = cars;
    state.counters["ms_without_cars"] = bare;
    state.counters["car_primitives"] = static_cast<double>(carsOnly - none);
    if (extra)
        state.counters[std::string(extra->Name) + "_primitives"] = static_cast<double>(all - carsOnly);
    state.counters["fill_layer_ms"] = layer;
    state.counters["frame_in_layers"] = layer > 0 ? cars / layer : 0;
}

void BM_RacingFrameEightCars(benchmark::State &state) {
    EightCarFrame(state, nullptr);
}
BENCHMARK(BM_RacingFrameEightCars)->Unit(benchmark::kMillisecond);

// A full particle load over the grid: 1,024 blended smoke sprites in 25
// clouds (41 each, the last 40) drifting round and above the cars, and a
// skid mark of eight cross-sections behind each of the 32 tyres.
std::vector<std::unique_ptr<EmitterDataAttribWrapper>> gSmoke;
std::unique_ptr<EmitterSystem> gParticles;
SkidMaker gSkids[32];

bool StartParticles(std::string *error) {
    if (gParticles)
        return true;
    gParticles = std::make_unique<EmitterSystem>();
    int n = 0;
    for (int c = 0; c < EmitterSystem::kNumClouds; ++c) {
        gSmoke.push_back(std::make_unique<EmitterDataAttribWrapper>(nullptr));
        EmitterDataAttribWrapper &data = *gSmoke.back();
        data.mStaticData.Life = 60.0f;
        data.mStaticData.Texture.mEnum = bStringHash("PARTICLE_SMOKE");
        data.mColourBasis.v3 = bVector4(0.7f, 0.7f, 0.7f, 0.6f);
        data.mSizeBasis = bVector4(0.0f, 0.0f, 0.0f, 1.5f);
        AcidParticleCloud *cloud = gParticles->RequestUnusedParticleCloud(&data);
        if (!cloud) {
            *error = "no particle cloud for the smoke";
            return false;
        }
        for (int i = 0; i < 41 && n < 1024; ++i, ++n) {
            EmitterParticle p{};
            p.mPosX = -4.0f + 30.0f * static_cast<float>(n % 64) / 64.0f;
            p.mPosY = -4.0f + 8.0f * static_cast<float>(n / 64) / 16.0f;
            p.mPosZ = 0.5f + static_cast<float>(n % 5) * 0.5f;
            p.mLife = 60000;
            p.mUVEnd = 0xFFFFFFFFu;
            p.SetVariance(false, 0, 1.0f, 1.0f, 1.0f);
            cloud->AddParticle(p);
        }
    }
    if (n != 1024) {
        *error = "the clouds took " + std::to_string(n) + " particles";
        return false;
    }
    InitClans();
    SkidSet::InitSkids(SkidSet::kMaxSets);
    return true;
}

// A skid mark of eight 1 m cross-sections behind each tyre.
void LaySkids() {
    int t = 0;
    for (const RaceGrid::Car &car : RaceGrid::Grid().Cars)
        for (int w = 0; w < 4; ++w, ++t) {
            for (int k = 0; k < SkidSet::kMaxSegments; ++k) {
                const bVector4 &o = car.Info->TireOffsets[w];
                bVector3 centre(car.Place.v3.x + o.x - static_cast<float>(k), car.Place.v3.y + o.y, 0.01f);
                bVector3 half(0.0f, 0.12f, 0.0f);
                gSkids[t].MakeSkid(nullptr, &centre, &half, DECAL_TYPE_SKID, SKID_TEXTURE_CONCRETE, 1.0f);
            }
            gSkids[t].MakeNoSkid();
        }
}

void SwitchParticles(bool on) {
    gEmitterSystem = on ? gParticles.get() : nullptr;
    SkidSet::DeleteAllSkids();
    if (on)
        LaySkids();
}

void BM_RacingFrameEightCarsParticles(benchmark::State &state) {
    static const Extra particles = {"particle_and_skid", StartParticles, SwitchParticles};
    EightCarFrame(state, &particles);
    if (gParticles)
        SwitchParticles(false);
}
BENCHMARK(BM_RacingFrameEightCarsParticles)->Unit(benchmark::kMillisecond);

// The screen treatment over the frame: its three channel remaps, the
// pre-car bloom, a half fade and the radial-blur mask.
IVisualTreatmentPlat *gTreatment = nullptr;

bool StartTreatment(std::string *error) {
    OpenVisualTreatment();
    gTreatment = pVisualTreatmentPlat;
    if (!gTreatment)
        *error = "no screen treatment";
    return gTreatment != nullptr;
}

// Without it the frame display draws no treatment.
void SwitchTreatment(bool on) {
    pVisualTreatmentPlat = on ? gTreatment : nullptr;
    gTreatment->RadialBlur = 0.5f;
    gTreatment->vFadeColour = bVector4(0.0f, 0.0f, 0.0f, 0.5f);
    SunAndSky::Get()->mBloomIntensity = on ? 0.3f : 0.0f;
    SunAndSky::Get()->mBloomThreshold = 0.8f;
}

void BM_RacingFrameEightCarsTreatment(benchmark::State &state) {
    static const Extra treatment = {"treatment", StartTreatment, SwitchTreatment};
    EightCarFrame(state, &treatment);
    if (gTreatment)
        SwitchTreatment(false);
}
BENCHMARK(BM_RacingFrameEightCarsTreatment)->Unit(benchmark::kMillisecond);

} // namespace
