// The environment map: the five faces redrawn at rest composed into the
// 256 x 256 16-bit sphere map on the software GS, the writing of their mesh
// packets included (goal: 0.5 ms on one core); once over faces whose
// texels are cached, once over faces drawn anew before each compose.
#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Lumivex/eEnvMapE.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <vector>

namespace {

using namespace Host::Gs;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kMap = 256, kFaceBlock = 4096;

void Ad(std::vector<uint64_t> &q, std::initializer_list<std::pair<uint32_t, uint64_t>> writes) {
    q.push_back(writes.size() | 1ull << 15 | 1ull << 60);
    q.push_back(0xE);
    for (auto &w : writes) {
        q.push_back(w.second);
        q.push_back(w.first);
    }
}

void UploadFaces(const std::vector<uint16_t> &face) {
    for (int f = 0; f < ENVMAP_NUM_FACES; ++f)
        UploadImage(PSMCT16, kFaceBlock + 32 * f, 1, 0, 0, 64, 64, face.data(), 64 * 64 * 2);
}

// redrawn: the faces' texels written anew through the GS before each
// compose (untimed), as a frame draws them, so every compose decodes them.
void ComposeFiveFaces(benchmark::State &state, bool redrawn) {
    PowerOnReset();
    CreateRefSampleTable();
    std::vector<uint16_t> face(64 * 64);
    for (size_t i = 0; i < face.size(); ++i)
        face[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
    UploadFaces(face);
    std::vector<uint64_t> packet;
    const uint64_t offset = uint64_t(2048 - kMap / 2) * 16;
    Ad(packet, {{REG_FRAME_1, uint64_t(kMap / 64) << 16 | uint64_t(PSMCT16) << 24},
                {REG_SCISSOR_1, uint64_t(kMap - 1) << 16 | uint64_t(kMap - 1) << 48},
                {REG_XYOFFSET_1, offset | offset << 32},
                {REG_TEST_1, 0x30000},
                {REG_ZBUF_1, 1ull << 32},
                {REG_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6},
                {REG_TEX1_1, state.range(0) ? 1 << 5 | 1 << 6 : 0}}); // bilinear or nearest
    const size_t setup = packet.size();
    const int faces[] = {ENVMAP_F, ENVMAP_R, ENVMAP_L, ENVMAP_U, ENVMAP_D};
    std::vector<uint64_t> mesh(kEnvMapMeshBytes / 8);
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    double total = 0;
    for (auto _ : state) {
        if (redrawn)
            UploadFaces(face);
        const Clock::time_point t0 = Clock::now();
        packet.resize(setup);
        for (int f : faces) {
            Ad(packet, {{REG_TEX0_1, (kFaceBlock + 32u * f) | 1ull << 14 | uint64_t(PSMCT16) << 20 |
                                         6ull << 26 | 6ull << 30 | 1ull << 34}});
            WriteEnvMapMesh(f, float(kMap), float(kMap), mesh.data());
            packet.insert(packet.end(), mesh.begin(), mesh.end());
        }
        const uint32_t qw = static_cast<uint32_t>(packet.size() / 2);
        GifBeginUnit(GIF_PATH2, qw);
        GifFeed(GIF_PATH2, reinterpret_cast<const uint8_t *>(packet.data()), qw);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["compose_ms"] = total / static_cast<double>(state.iterations()) * 1000.0;
}

void BM_ComposeFiveFaces(benchmark::State &state) {
    ComposeFiveFaces(state, false);
}
void BM_ComposeFiveFacesRedrawn(benchmark::State &state) {
    ComposeFiveFaces(state, true);
}
BENCHMARK(BM_ComposeFiveFaces)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeFiveFacesRedrawn)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
