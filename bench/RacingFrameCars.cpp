// A racing frame of the sample track with eight sample cars on its grid:
// the start straight's scenery (section A1 of the track bundle's
// description) under the sky, the kestrel and the vantor in turn on a
// two-by-four grid ahead of the player's camera, each drawn through
// CarRenderInfo::Render (lit, with its shadow, glass and glows) by a module
// of the player view's world pass, through every step of the frame display
// and the software GS at 512 x 448 on one core (goal: 14 ms). Reported with
// the same frame without the cars, the cars' GS primitives (triangles and
// sprites) and the fill-rate ceiling of the same run: one layer of large
// bilinear, depth-tested sprites as many pixels as the frame
// ("frame_in_layers" is the frame's time in such layers). Run from the
// build directory (or with TW_BUILD_DIR), which holds disc.iso, with
// TW_SOURCE_DIR naming the source tree (the track bundle's description).

#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Support/RaceGrid.hpp"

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

void BM_RacingFrameEightCars(benchmark::State &state) {
    std::string error;
    if (!RaceGrid::Start(8, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RaceGrid::Grid().Draw = true;
    for (int i = 0; i < 3; ++i)
        eDisplayFrame();
    eWaitUntilRenderingDone();
    FrameMallocFailed = 0;
    RaceGrid::Grid().Drawn = 0;
    const uint64_t p0 = Host::Gs::PrimitivesDrawn();
    MeasuredFrame();
    const uint64_t withCars = Host::Gs::PrimitivesDrawn() - p0;
    if (RaceGrid::Grid().Drawn != 8) {
        state.SkipWithError("not every car of the grid was drawn");
        return;
    }
    for (auto _ : state)
        MeasuredFrame();
    if (FrameMallocFailed)
        state.SkipWithError("frame memory ran out");
    // The same frame without the cars, its primitives and time.
    RaceGrid::Grid().Draw = false;
    MeasuredFrame();
    const uint64_t p1 = Host::Gs::PrimitivesDrawn();
    MeasuredFrame();
    const uint64_t withoutCars = Host::Gs::PrimitivesDrawn() - p1;
    const double bare = FrameMs(10);
    RaceGrid::Grid().Draw = true;
    const double cars = FrameMs(10);
    const double layer = FillLayerMs();
    state.counters["ms_with_cars"] = cars;
    state.counters["ms_without_cars"] = bare;
    state.counters["car_primitives"] = static_cast<double>(withCars - withoutCars);
    state.counters["fill_layer_ms"] = layer;
    state.counters["frame_in_layers"] = layer > 0 ? cars / layer : 0;
}
BENCHMARK(BM_RacingFrameEightCars)->Unit(benchmark::kMillisecond);

} // namespace
