// The software GS: one layer of bilinear, CLUT-textured, depth-tested and
// blended triangle strips over a 512 x 512 frame (goal: 4 ms on one core),
// beside a memset of the frame buffer ("vs_memset": how many memsets one
// layer costs); and the upload and readback of a 512 x 512 32-bit image
// through the swizzle (goal: 1 GB/s), beside memcpy ("vs_memcpy"); and
// the two clears a frame starts with (the frame under a depth test that
// writes depth, then the depth buffer through a colour view of it), the
// part of the sample-model frame they are.
#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace Host::Gs;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

constexpr uint32_t kSize = 512, kTexture = 9000, kClut = 12000, kZPage = 128;

struct Packet {
    std::vector<uint64_t> Q;
    void Ad(uint32_t reg, uint64_t value) {
        Q.push_back(value);
        Q.push_back(reg);
    }
};

uint64_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// State, texture, CLUT and the strips as one packet of A+D writes.
std::vector<uint64_t> BuildLayer(uint32_t quadWidth = 16, uint32_t rowHeight = 32) {
    std::vector<uint8_t> texels(256 * 256);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>((i * 7) ^ (i >> 8));
    std::vector<uint32_t> clut(256);
    for (uint32_t i = 0; i < 256; ++i)
        clut[i] = i | (255 - i) << 8 | ((i * 3) & 0xFF) << 16 | 0x60u << 24;
    UploadImage(PSMT8, kTexture, 4, 0, 0, 256, 256, texels.data(), static_cast<uint32_t>(texels.size()));
    UploadImage(PSMCT32, kClut, 1, 0, 0, 16, 16, clut.data(), 1024);
    Packet p;
    p.Ad(REG_FRAME_1, 0 | uint64_t(kSize / 64) << 16);
    p.Ad(REG_ZBUF_1, kZPage | uint64_t(PSMZ24 & 0xF) << 24);
    p.Ad(REG_XYOFFSET_1, 0);
    p.Ad(REG_SCISSOR_1, uint64_t(kSize - 1) << 16 | uint64_t(kSize - 1) << 48);
    p.Ad(REG_TEST_1, 1 << 16 | 2 << 17);             // depth GEQUAL
    p.Ad(REG_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6); // (Cs - Cd) As + Cd
    p.Ad(REG_TEX0_1, kTexture | uint64_t(4) << 14 | uint64_t(PSMT8) << 20 | uint64_t(8) << 26 |
                         uint64_t(8) << 30 | uint64_t(1) << 34 | uint64_t(kClut) << 37 | uint64_t(1) << 61);
    p.Ad(REG_TEX1_1, 1 << 5 | 1 << 6); // bilinear
    p.Ad(REG_CLAMP_1, 0);
    p.Ad(REG_PRMODECONT, 1);
    // 16 strips of 32 pixels, each 33 vertex pairs; depth rises to the
    // right, so every pixel passes and is written; Q varies for perspective.
    for (uint32_t row = 0; row < kSize / rowHeight; ++row) {
        p.Ad(REG_PRIM, PRIM_TRISTRIP | 8 | 16 | 64);
        for (uint32_t col = 0; col <= kSize / quadWidth; ++col) {
            for (uint32_t k = 0; k < 2; ++k) {
                float x = float(col * quadWidth), y = float(row * rowHeight + k * rowHeight);
                float q = 1.0f - x / 2048.0f;
                p.Ad(REG_ST, FloatBits(x / 400.0f * q) | FloatBits(y / 400.0f * q) << 32);
                p.Ad(REG_RGBAQ,
                     (100 + col) | (128u << 8) | (200u << 16) | 0x70ull << 24 | FloatBits(q) << 32);
                p.Ad(REG_XYZ2,
                     uint64_t(x * 16) | uint64_t(y * 16) << 16 | uint64_t(row * 1000 + col * 30) << 32);
            }
        }
    }
    std::vector<uint64_t> packet = {(p.Q.size() / 2) | 1ull << 15 | 1ull << 60, 0xE};
    packet.insert(packet.end(), p.Q.begin(), p.Q.end());
    return packet;
}

double MemsetFrameSeconds() {
    const int rounds = 32;
    uint8_t *frame = Memory().Bytes();
    std::memset(frame, 0, kSize * kSize * 4);
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memset(frame, i, kSize * kSize * 4);
        benchmark::ClobberMemory();
    }
    return Seconds(t0, Clock::now()) / rounds;
}

void BM_StripLayer(benchmark::State &state) {
    PowerOnReset();
    std::vector<uint64_t> layer =
        BuildLayer(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    uint32_t qw = static_cast<uint32_t>(layer.size() / 2);
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    double total = 0;
    for (auto _ : state) {
        // The depth buffer starts clear each time, so the layer draws in
        // full; the clear is not part of the layer's time.
        std::memset(Memory().Bytes() + kZPage * 8192, 0, kSize * kSize * 4);
        Clock::time_point t0 = Clock::now();
        GifBeginUnit(GIF_PATH2, qw);
        GifFeed(GIF_PATH2, reinterpret_cast<const uint8_t *>(layer.data()), qw);
        const double seconds = Seconds(t0, Clock::now());
        state.SetIterationTime(seconds);
        total += seconds;
    }
    double each = total / static_cast<double>(state.iterations());
    state.counters["layer_ms"] = each * 1000.0;
    state.counters["vs_memset"] = each / MemsetFrameSeconds();
}
BENCHMARK(BM_StripLayer)->Args({16, 32})->Args({512, 512})->UseManualTime()->Unit(benchmark::kMillisecond);

double MemcpySeconds(size_t bytes) {
    static std::vector<uint8_t> a(bytes, 1), b(bytes);
    const int rounds = 32;
    std::memcpy(b.data(), a.data(), bytes);
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    return Seconds(t0, Clock::now()) / rounds;
}

void BM_UploadAndReadback512(benchmark::State &state) {
    PowerOnReset();
    const uint32_t bytes = kSize * kSize * 4;
    std::vector<uint32_t> image(kSize * kSize), back(kSize * kSize);
    for (uint32_t i = 0; i < image.size(); ++i)
        image[i] = i * 2654435761u;
    Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        UploadImage(PSMCT32, 0, kSize / 64, 0, 0, kSize, kSize, image.data(), bytes);
        DownloadImage(PSMCT32, 0, kSize / 64, 0, 0, kSize, kSize, back.data(), bytes);
        benchmark::DoNotOptimize(back.data());
    }
    double each = Seconds(t0, Clock::now()) / static_cast<double>(state.iterations());
    if (back != image)
        state.SkipWithError("the image did not come back");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * bytes);
    state.counters["vs_memcpy"] = 2 * MemcpySeconds(bytes) / each;
}
BENCHMARK(BM_UploadAndReadback512)->Unit(benchmark::kMicrosecond);

void BM_FrameClears512(benchmark::State &state) {
    PowerOnReset();
    Packet p;
    const uint64_t corner = 0, far = uint64_t(kSize * 16) | uint64_t(kSize * 16) << 16;
    p.Ad(REG_FRAME_1, 0 | uint64_t(kSize / 64) << 16);
    p.Ad(REG_ZBUF_1, kZPage | uint64_t(PSMZ24 & 0xF) << 24);
    p.Ad(REG_XYOFFSET_1, 0);
    p.Ad(REG_SCISSOR_1, uint64_t(kSize - 1) << 16 | uint64_t(kSize - 1) << 48);
    p.Ad(REG_TEST_1, 1 << 16 | 2 << 17); // depth GEQUAL
    p.Ad(REG_PRMODECONT, 1);
    p.Ad(REG_PRIM, PRIM_SPRITE);
    p.Ad(REG_RGBAQ, 0x80000000u);
    p.Ad(REG_XYZ2, corner);
    p.Ad(REG_XYZ2, far);
    p.Ad(REG_FRAME_1, kZPage | uint64_t(kSize / 64) << 16);
    p.Ad(REG_XYZ2, corner);
    p.Ad(REG_XYZ2, far);
    p.Ad(REG_FRAME_1, 0 | uint64_t(kSize / 64) << 16);
    std::vector<uint64_t> packet = {(p.Q.size() / 2) | 1ull << 15 | 1ull << 60, 0xE};
    packet.insert(packet.end(), p.Q.begin(), p.Q.end());
    const uint32_t qw = static_cast<uint32_t>(packet.size() / 2);
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        GifBeginUnit(GIF_PATH2, qw);
        GifFeed(GIF_PATH2, reinterpret_cast<const uint8_t *>(packet.data()), qw);
    }
    const double each = Seconds(t0, Clock::now()) / static_cast<double>(state.iterations());
    uint32_t word;
    std::memcpy(&word, Memory().Bytes() + kZPage * 8192, 4);
    if ((word & 0xFFFFFF) != 0)
        state.SkipWithError("the depth buffer was not cleared");
    state.counters["vs_memset"] = each / MemsetFrameSeconds();
}
BENCHMARK(BM_FrameClears512)->Unit(benchmark::kMicrosecond);

} // namespace
