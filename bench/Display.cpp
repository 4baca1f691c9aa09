// The display's readout of a PAL frame as the game shows it, one frame's
// PNG file, and a headless race of 300 frames with frame capture against
// the same run without it.

#include "Host/display/FrameCapture.hpp"
#include "Host/display/Readout.hpp"
#include "Host/gs/Gs.hpp"
#include "support/BenchPrograms.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Host::Gs;

// A 512 by 512 frame of a scene-like picture at block 0, shown by both
// circuits a line apart at half alpha (the game's PAL display environment).
DisplaySettings PalFrame() {
    LocalMemory &m = Memory();
    const PsmLayout &l = LayoutOf(PSMCT32);
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            const uint32_t sky = 0x804020u + (y / 4),
                           ground = ((x / 16 + y / 16) & 1) ? 0x606060u : 0x303838u;
            m.Write(l, 0, 8, x, y, (y < 200 ? sky : ground + (x & 7)) | 0x80000000u);
        }
    DisplaySettings s{};
    s.Pmode = 0x8023;
    s.Smode2 = 1;
    s.Dispfb[0] = uint64_t(8) << 9;
    s.Dispfb[1] = uint64_t(8) << 9 | uint64_t(1) << 43;
    s.Display[0] = s.Display[1] =
        708 | uint64_t(77) << 12 | uint64_t(4) << 23 | uint64_t(2560) << 32 | uint64_t(507) << 44;
    s.Pal = true;
    return s;
}

void BM_ReadOutPalFrame(benchmark::State &state) {
    const DisplaySettings s = PalFrame();
    Host::Display::Picture p;
    for (auto _ : state) {
        Host::Display::ReadOut(s, Memory(), &p);
        benchmark::DoNotOptimize(p.Pixels.data());
    }
    state.counters["pixels"] = static_cast<double>(p.Pixels.size());
}
BENCHMARK(BM_ReadOutPalFrame)->Unit(benchmark::kMicrosecond);

void BM_WritePngOfAPalFrame(benchmark::State &state) {
    const DisplaySettings s = PalFrame();
    Host::Display::Picture p;
    Host::Display::ReadOut(s, Memory(), &p);
    const std::string path = "/tmp/tw-bench-frame-" + std::to_string(getpid()) + ".png";
    for (auto _ : state)
        if (!Host::Display::WritePng(path.c_str(), p)) {
            state.SkipWithError("the PNG file cannot be written");
            break;
        }
    std::error_code ec;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, ec));
    std::filesystem::remove(path, ec);
}
BENCHMARK(BM_WritePngOfAPalFrame)->Unit(benchmark::kMillisecond);

// The race of --SkipFE 1, 300 frames headless, with and without
// --capture-frames, alternated so that both see the same load. The goal
// is a ratio of at most 1.5.
void BM_HeadlessRunWithCaptureVsWithout(benchmark::State &state) {
    const std::string build = BenchSupport::BuildDir();
    const std::string frames = "/tmp/tw-bench-capture-" + std::to_string(getpid());
    const std::vector<std::string> plain = {build + "/torqueway", "--headless", "--SkipFE", "1",
                                            "--frames",           "300",        "--disc",   build + "/disc"};
    std::vector<std::string> captured = plain;
    captured.insert(captured.end(), {"--capture-frames", frames});
    std::vector<double> with, without;
    for (auto _ : state) {
        std::error_code ec;
        std::filesystem::remove_all(frames, ec);
        const double c = BenchSupport::RunSeconds(captured);
        const double p = BenchSupport::RunSeconds(plain);
        if (c < 0.0 || p < 0.0) {
            state.SkipWithError("torqueway or the sample disc is missing, or a run failed");
            break;
        }
        with.push_back(c);
        without.push_back(p);
        state.SetIterationTime(c);
    }
    std::error_code ec;
    std::filesystem::remove_all(frames, ec);
    if (with.empty())
        return;
    // Medians: a run disturbed by the machine's other work counts once.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double c = median(with), p = median(without);
    state.counters["capture_ms"] = c * 1000.0;
    state.counters["plain_ms"] = p * 1000.0;
    state.counters["ratio"] = p > 0.0 ? c / p : 0.0;
}
BENCHMARK(BM_HeadlessRunWithCaptureVsWithout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
