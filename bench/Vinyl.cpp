// Vinyl drawing at the skin size of 512 x 512: a vinyl with every effect,
// the distance transform and blur, the palette reduction and the box-
// filtered fill. Each figure carries its ratio to a memset or memcpy of the
// 1 MiB target timed right after it, so runs on a loaded machine compare.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "VinylSystem/BitMap.hpp"
#include "VinylSystem/FloatMap.hpp"
#include "tools/lib/VinylPicture.hpp"
#include "tools/lib/VinylWriter.hpp"

using namespace VinylSystem;

namespace {

// Times the stages of vinyl drawing one by one on a square canvas, all from the same picture text.
// Timed runs a stage under its own clock and reports the mean together with its ratio to the
// memory baseline from TargetCopySeconds. The single-stage benchmarks start from Maps, which draws
// the whole vinyl once so that the bit fields and the blur canvas hold a real picture. The stages
// hand their times over with SetIterationTime, so their registrations need UseManualTime.
constexpr int kSize = 512;

// The path starts at (0.88, 0.5) and its four curves lead back there, forming a near circle of
// radius 0.38 around (0.5, 0.5).
const char *kEveryEffect = R"(pathset
fill 40 160 70 255
stroke 255 255 255 255 0.01 outside
gradient 30 255 200 40 20 255 250 220 20 128 0 1 0 1 0 0
innerglow 255 255 180 230 1 0.06 0.5
innershadow 0 30 0 200 0.02 0.02 0.05 0.3
move 0.88 0.5
curve 0.88 0.71 0.71 0.88 0.5 0.88
curve 0.29 0.88 0.12 0.71 0.12 0.5
curve 0.12 0.29 0.29 0.12 0.5 0.12
curve 0.71 0.12 0.88 0.29 0.88 0.5
)";

// Seconds for one memset (or memcpy) of the target, the best of a few.
double TargetCopySeconds(bool copy) {
    // Filling both buffers at construction touches their memory before the first timing. Each
    // holds 512 * 512 * 4 = 1,048,576 bytes.
    static std::vector<unsigned int> a(kSize * kSize, 1), b(kSize * kSize, 2);
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (copy)
            std::memcpy(b.data(), a.data(), a.size() * 4);
        else
            std::memset(b.data(), i, b.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        // The shortest of the 20 runs is kept, since an interruption can only make a run longer.
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Times only the body, so setup belongs in the caller. The baseline is measured after the loop and
// stays out of the iteration times.
template <class F> void Timed(benchmark::State &state, bool copy, F body) {
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    const double each = total / static_cast<double>(state.iterations());
    state.counters["ms"] = each * 1e3;
    // This divides a mean by a best time: a body averaging 2 ms against a 0.1 ms memset shows 20.
    state.counters[copy ? "vs_memcpy" : "vs_memset"] = each / TargetCopySeconds(copy);
}

void BM_VinylEveryEffect(benchmark::State &state) {
    VinylSource source;
    std::string error;
    ParseVinylText(kEveryEffect, &source, &error);
    LoadedVinyl vinyl;
    vinyl.Load(source, "bench");
    VinylCanvas canvas(kSize, kSize);
    Timed(state, false, [&] { canvas.Draw(vinyl.Get()); });
}
BENCHMARK(BM_VinylEveryEffect)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Maps {
    VinylCanvas canvas{kSize, kSize};
    Maps() {
        VinylSource source;
        std::string error;
        ParseVinylText(kEveryEffect, &source, &error);
        // Static, so the vinyl outlives this constructor; each new Maps loads the picture into it
        // again.
        static LoadedVinyl vinyl;
        vinyl.Load(source, "bench");
        canvas.Draw(vinyl.Get());
    }
};

void BM_VinylDistanceTransform(benchmark::State &state) {
    Maps m;
    Rasterizer &r = m.canvas.GetRasterizer();
    RasterRect all{0, 0, kSize, kSize};
    // The source is the line bit field left by the draw in Maps, sampled over the whole canvas.
    Timed(state, false,
          [&] { r.m_BlurCanvas.DistanceTransform(Sampler4XAAMaxFilter(&r.m_LineBitField), &all); });
}
BENCHMARK(BM_VinylDistanceTransform)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VinylGaussian(benchmark::State &state) {
    Maps m;
    Rasterizer &r = m.canvas.GetRasterizer();
    RasterRect all{0, 0, kSize, kSize};
    const float sigma = static_cast<float>(state.range(0));
    // No separate source is passed, so each pass works on what the previous one left in the blur
    // canvas.
    Timed(state, false, [&] { r.m_BlurCanvas.GaussianSelf(sigma, &all); });
}
// The arguments are the sigma values, giving one narrow and one wide blur.
BENCHMARK(BM_VinylGaussian)->Arg(3)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VinylCompressTo8Bit(benchmark::State &state) {
    Maps m;
    // The result takes one byte per pixel, a quarter of the target's size. The buffers are
    // allocated here to keep allocation out of the timing.
    std::vector<unsigned char> image(kSize * kSize);
    std::vector<unsigned int> palette(256);
    std::vector<uint8_t> work(kCompressWorkspaceSize);
    Timed(state, false, [&] {
        m.canvas.Target().CompressTo8Bit(image.data(), palette.data(), 256, work.data(),
                                         static_cast<int>(work.size()));
    });
}
BENCHMARK(BM_VinylCompressTo8Bit)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VinylBoxFill(benchmark::State &state) {
    Maps m;
    Rasterizer &r = m.canvas.GetRasterizer();
    RasterRect all{0, 0, kSize, kSize};
    Sampler4XAABoxFilter box(&r.m_FillBitField);
    // The fill reads a bit field and writes the target, so memcpy, which also reads and writes, is
    // the baseline here.
    Timed(state, true, [&] { m.canvas.Target().CompositeFill(&box, ColorPlat{1, 2, 3, 4}, &all, false); });
    // An item is one pixel, 262,144 in each pass.
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_VinylBoxFill)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
