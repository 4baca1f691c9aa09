// Granular engine synthesis. Goals: decoding granular data at 150 M samples/s
// or more (with "times_copy", its time over a copy of the same 16-bit
// samples); one 11 ms packet refill with a jump and its crossfade within
// 3 us.
#include "Nokra/bMemory.hpp"
#include "QivXSound/Slivra/SlivraSynthData.hpp"
#include "QivXSound/Slivra/SlivraSynthesis.hpp"
#include "tools/lib/SlivraWriter.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> Recording() {
    SoundSynth::EngineSweepSpec spec;
    spec.cylinders = 8;
    spec.startRpm = 900;
    spec.endRpm = 8000;
    spec.seconds = 2.0;
    spec.spread = 0.5;
    return SlivraWriter::Write(SlivraWriter::FromEngineSweep(spec, 22050, 64));
}

// Seconds per copy of n 16-bit samples.
double CopyTime(int n) {
    std::vector<short> a(static_cast<size_t>(n), 1), b(static_cast<size_t>(n));
    const int rounds = 2000;
    const Clock::time_point t0 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / rounds;
}

void BM_SlvrDecode(benchmark::State &state) {
    std::vector<uint8_t> image = Recording();
    SlivraSynthData d;
    if (!d.BindToData(image.data(), static_cast<int>(image.size()))) {
        state.SkipWithError(d.Problem());
        return;
    }
    const int n = d.GetSampleCount();
    std::vector<short> out(static_cast<size_t>(n));
    const Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        d.mCurrentBlock = -1;
        benchmark::DoNotOptimize(d.GetSamples(0, n, out.data()));
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double each = seconds / double(state.iterations());
    state.counters["Msamples_per_s"] = double(n) * double(state.iterations()) / seconds / 1e6;
    state.counters["times_copy"] = each / CopyTime(n);
}
BENCHMARK(BM_SlvrDecode);

// The refill alone: the synthesizer is set running by hand with no packet
// player behind it (the submit is refused at once), and every packet is
// asked to jump a long way with no glide.
void BM_PacketRefillWithJump(benchmark::State &state) {
    std::vector<uint8_t> image = Recording();
    SlivraSynthData d;
    if (!d.BindToData(image.data(), static_cast<int>(image.size()))) {
        state.SkipWithError(d.Problem());
        return;
    }
    void *workspace = bMalloc(SlivraSynthesis::GetMemblockSize(), bMemoryAlignmentFlags(64));
    {
        SlivraSynthesis s(workspace, SlivraSynthesis::GetMemblockSize());
        s.SetSynthData(d);
        s.mSampleRate.store(d.GetSampleRate());
        const int low = d.FrequencyToSample(1500.0f), high = d.FrequencyToSample(7000.0f);
        s.mPlaybackPos = s.mCurrentPos = low;
        int jumps = 0;
        bool up = true;
        for (auto _ : state) {
            state.PauseTiming();
            s.mTargetPos.store(up ? high : low);
            s.mPacketCountdown.store(1);
            s.mCurrentPos = up ? high : low;
            s.mNoJumpRemaining = 0;
            const int before = s.mPlaybackPos;
            up = !up;
            state.ResumeTiming();
            s.HandlePacketRelease(s.mPacketData[0]);
            jumps += s.mPlaybackPos - before != s.mPacketSize;
        }
        state.counters["jumps_share"] = double(jumps) / double(state.iterations());
        s.mSampleRate.store(0);
    }
    bFree(workspace);
}
BENCHMARK(BM_PacketRefillWithJump);

} // namespace
