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

#include "Camera/Camera.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Host/display/Display.hpp"
#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/View.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/SampleScenery.hpp"
#include "World/CarInfo.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/RideInfo.hpp"
#include "World/Scenery.hpp"
#include "World/WorldRender.hpp"
#include "tools/lib/DiscCars.hpp"
#include "tools/lib/DiscMount.hpp"
#include "tools/lib/ModelPicture.hpp"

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

struct GridCar {
    std::unique_ptr<RideInfo> Ride;
    std::unique_ptr<CarRenderInfo> Info;
    bMatrix4 Place;
};

std::vector<GridCar> gCars;
bool gDrawCars = true;
int gCarsDrawn = 0;

void DrawGrid(View *view) {
    if (!gDrawCars || !view || view->GetID() != EVIEW_PLAYER1)
        return;
    for (GridCar &c : gCars)
        gCarsDrawn += DiscCars::Render(*c.Info, view, c.Place, true);
}

[[gnu::noinline]] void MeasuredFrame() {
    eDisplayFrame();
    eWaitUntilRenderingDone();
}

bool Start(std::string *error) {
    static int started = 0;
    static std::string why;
    if (started) {
        *error = why;
        return started > 0;
    }
    started = -1;
    ModelPicture::Start();
    const char *build = std::getenv("TW_BUILD_DIR");
    static DiscMount mount;
    if (!mount.Mount(std::string(build ? build : ".") + "/disc.iso", "bench_RacingFrameCars")) {
        why = *error = "no disc.iso in the working directory (or TW_BUILD_DIR)";
        return false;
    }
    if (!DiscCars::LoadShared(mount, error)) {
        why = *error;
        return false;
    }
    epInitViews();
    eInitViewOverlays();
    Host::Display::SetHeadless(true);
    eAllocateFrameMallocBuffers(4 * 1024 * 1024, 0);
    // The grid: two columns 5 m apart, rows 8 m apart, facing down the straight.
    const char *names[2] = {"kestrel", "vantor"};
    for (int i = 0; i < 8; ++i) {
        const CarTypeInfo *type = DiscCars::FindCarType(names[i % 2]);
        if (!type || !DiscCars::LoadCar(*type, error)) {
            why = *error = type ? *error : std::string("the disc has no ") + names[i % 2];
            return false;
        }
        GridCar c;
        c.Ride = DiscCars::StockRide(*type, 0);
        if (!c.Ride) {
            why = *error = std::string(names[i % 2]) + " has no parts";
            return false;
        }
        // Every level of detail the car's size on screen picks.
        c.Ride->mMinLodLevel = CARPART_LOD_A;
        c.Ride->mMaxLodLevel = CARPART_LOD_D;
        c.Info = std::make_unique<CarRenderInfo>(c.Ride.get());
        DiscCars::SwitchLampsOn(*c.Info);
        c.Place = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                           bVector4(8.0f * static_cast<float>(3 - i / 2), i % 2 ? -2.5f : 2.5f, 0, 1)};
        gCars.push_back(std::move(c));
    }
    static ScenerySectionSource section;
    if (!SampleScenery(section, *error)) {
        why = *error;
        return false;
    }
    ChunkWriter w;
    WriteScenerySection(w, section);
    static ArenaChunk scenery(w.Bytes());
    if (LoaderScenery(scenery.Chunk()) != 1) {
        why = *error = "the sample scenery did not load";
        return false;
    }
    NotifySkyLoader();
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    ViewMode::TweakerViewMode = 0;
    FEngHud::sRvmVisible = false;
    // Behind the last row, a driver's height up, looking down the straight.
    CameraParams &key = Player1Camera.GetCurrentKey();
    const bVector3 eye(-9.0f, 0.0f, 2.2f), at(30.0f, 0.0f, 0.0f);
    eCreateLookAtMatrix(&key.Matrix, eye, at, bVector3(0.0f, 0.0f, 1.0f));
    const bVector3 d(at.x - eye.x, at.y - eye.y, at.z - eye.z);
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    key.Direction = bVector3(d.x / l, d.y / l, d.z / l);
    key.Position = eye;
    key.NearZ = 0.5f, key.FarZ = 1000.0f, key.FieldOfView = 0x4000;
    WorldModelsHook = DrawGrid;
    started = 1;
    return true;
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
    if (!Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    gDrawCars = true;
    for (int i = 0; i < 3; ++i)
        eDisplayFrame();
    eWaitUntilRenderingDone();
    FrameMallocFailed = 0;
    gCarsDrawn = 0;
    const uint64_t p0 = Host::Gs::PrimitivesDrawn();
    MeasuredFrame();
    const uint64_t withCars = Host::Gs::PrimitivesDrawn() - p0;
    if (gCarsDrawn != 8) {
        state.SkipWithError("not every car of the grid was drawn");
        return;
    }
    for (auto _ : state)
        MeasuredFrame();
    if (FrameMallocFailed)
        state.SkipWithError("frame memory ran out");
    // The same frame without the cars, its primitives and time.
    gDrawCars = false;
    MeasuredFrame();
    const uint64_t p1 = Host::Gs::PrimitivesDrawn();
    MeasuredFrame();
    const uint64_t withoutCars = Host::Gs::PrimitivesDrawn() - p1;
    const double bare = FrameMs(10);
    gDrawCars = true;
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
