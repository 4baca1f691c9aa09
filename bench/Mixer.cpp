// The software mixer. Goals: QivXA decoding at 150 M samples/s or more, MT
// at 20 M/s, the resampler at 200 M/s, the 9-tap FIR at 100 M/s (each with
// "times_copy", its time over a float copy of the same samples); a 384-frame
// tick at 36,000 Hz of 12 QivXA voices through resampler, RC low pass and
// FIR high pass into stereo, plus one reverb graph, within 0.3 ms.
#include "Host/iop/snddrv.hpp"
#include "Nokra/bMemory.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/extern/zodu/zodu.hpp"
#include "snd/source/library/mix/mix.hpp"
#include "snd/source/library/mix/mixfx.hpp"
#include "tools/lib/FxWriter.hpp"
#include "tools/lib/SoundBankWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per float copy of n samples.
double CopyTime(int n) {
    // Both buffers are allocated and filled before the clock starts, so the copies alone are
    // timed.
    std::vector<float> a(static_cast<size_t>(n), 1.0f), b(static_cast<size_t>(n));
    const int rounds = 2000;
    const Clock::time_point t0 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        // Makes the compiler assume that memory is read here; otherwise it could drop copies whose
        // result is never used.
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / rounds;
}

// Turns a total time into two figures. For 10 iterations of 28,000 samples in 0.001 s, the rate is
// 280 M samples/s, and each call took 0.1 ms, which is divided by the copy time for perCall
// samples. perCall must therefore be the samples of one iteration, while samples is the total.
void Report(benchmark::State &state, double seconds, int64_t samples, int perCall) {
    const double each = seconds / double(state.iterations());
    state.counters["Msamples_per_s"] = double(samples) / seconds / 1e6;
    state.counters["times_copy"] = each / CopyTime(perCall);
}

// Both hooks are set together, so that memory taken through bMalloc is given back through bFree.
// The decoder benchmarks call this before they create a decoder.
void Hooks() {
    Snd::ZODUSetNew([](unsigned s) { return bMalloc(static_cast<int>(s), 0); });
    Snd::ZODUSetDelete([](void *p) { bFree(p); });
}

void BM_QivXADecode(benchmark::State &state) {
    Hooks();
    const std::vector<uint8_t> data =
        SoundBank::EncodeQivXA(SoundSynth::Engine(110, 24000, 28 * 1000, 18000));
    // One decoder serves all iterations and is fed the same data again in each, so its
    // construction is not timed.
    Snd::CQivXABLKDecf *d = new Snd::CQivXABLKDecf;
    std::vector<float> out(28 * 1000);
    const Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        d->Feed(const_cast<uint8_t *>(data.data()), static_cast<int>(data.size()), 28 * 1000);
        // Decode receives the address of this pointer, so it is set to the start of the buffer in
        // each pass.
        float *p = out.data();
        benchmark::DoNotOptimize(d->Decode(&p, 28 * 1000));
    }
    Report(state, std::chrono::duration<double>(Clock::now() - t0).count(),
           int64_t(state.iterations()) * 28000, 28000);
    delete d;
}
BENCHMARK(BM_QivXADecode);

void BM_MtDecode(benchmark::State &state) {
    Hooks();
    // Frames of pseudo-random bits: every code path is taken.
    std::vector<uint8_t> data(20000);
    uint32_t x = 12345;
    for (uint8_t &b : data) {
        // Each byte comes from the top eight bits of the generator, since the low bits of such a
        // generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    data[0] = 0x40;
    // 17,280 samples. Feed, Decode and the report all use this count.
    const int samples = 432 * 40;
    Snd::CMTBLKDecf *d = new Snd::CMTBLKDecf;
    std::vector<float> out(static_cast<size_t>(samples));
    const Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        // The state and the codec version are set anew before each feed, so that every pass
        // decodes from the same starting point and does not carry on from the last one.
        Snd::MTFSTATE st{0, 0, 1};
        d->SetState(&st, 0);
        d->SetCodecVersion(0);
        d->Feed(data.data(), static_cast<int>(data.size()), samples);
        float *p = out.data();
        benchmark::DoNotOptimize(d->Decode(&p, samples));
    }
    Report(state, std::chrono::duration<double>(Clock::now() - t0).count(),
           int64_t(state.iterations()) * samples, samples);
    delete d;
}
BENCHMARK(BM_MtDecode);

// A source for the resampler that costs little itself: it writes 0 to 255 over and over (frame 256
// is 0 again), starts from 0 on each call and always delivers the full number of frames asked for.
struct Ramp {
    SFILTERNODE sfn{};
    static int Fn(void *, int frames, float *, float *b, int) {
        for (int i = 0; i < frames; ++i)
            b[i] = static_cast<float>(i & 255);
        return frames;
    }
    Ramp() { sfn.filterfn = Fn; }
};

void BM_Resampler(benchmark::State &state) {
    Ramp src;
    RSFSTATE r{};
    SFILTER_rsfinit(&r, 0, 0);
    // The pitch is a ratio in 1/65536 steps: 89478 / 65536 is about 1.3653. For 512 frames out
    // that takes about 699 in, which the buffers of 1100 can hold.
    SFILTER_rsfsetpitch(&r, 89478); // 1.365
    // The ramp becomes the resampler's input, so each SFILTER_rsf call pulls its frames from
    // Ramp::Fn and the time includes that.
    SFILTER_connect(&src.sfn, &r.sfn, 1, 1);
    std::vector<float> a(1100), b(1100);
    const Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        SFILTER_rsf(&r, 512, a.data(), b.data(), 0);
        benchmark::DoNotOptimize(b.data());
    }
    Report(state, std::chrono::duration<double>(Clock::now() - t0).count(), int64_t(state.iterations()) * 512,
           512);
}
BENCHMARK(BM_Resampler);

void BM_Fir9(benchmark::State &state) {
    LPFSTATE f{};
    SFILTER_createLPFFIR8(&f);
    // Both values are passed multiplied by 256.
    const int p[2] = {5000 * 256, 48000 * 256};
    SFILTER_modifyLPFFIR8(&f, p);
    std::vector<float> in(512), out(512);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i % 97);
    const Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        // The filter routine is called directly with the coefficients prepared above, so computing
        // them is outside the timing.
        SNDI_fir8(&f.fir, 512, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, std::chrono::duration<double>(Clock::now() - t0).count(), int64_t(state.iterations()) * 512,
           512);
}
BENCHMARK(BM_Fir9);

void BM_MixerTick12VoicesWithReverb(benchmark::State &state) {
    // The benchmark library may enter this function several times while it looks for an iteration
    // count, so the sound library is started once and the outcome kept for later entries.
    static const bool started = [] {
        Host::Iop::StartSoundDriverModule();
        SNDSYSOPTS o;
        // The options are read first and only some of them changed, so the others keep the values
        // the library gave.
        SNDSYS_getopts(&o);
        o.set.loadiopmodules = 0;
        o.set.voicesmaincpu = 12;
        o.set.voicesiopcpu = 0;
        o.set.outputrate = 36000;
        SNDSYS_setopts(&o);
        Snd::System::SetOutputMode(Snd::OUTPUTMODE_STEREO);
        // The heap is handed over before Init and is not freed here, because the library stays up
        // after this benchmark returns.
        void *heap = bMalloc(0x60000, bMemoryAlignmentFlags(64));
        Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, 0x60000);
        return Snd::System::Init(0x90A00) == 0 && sndmix.smv != nullptr;
    }();
    if (!started) {
        state.SkipWithError("the library did not start");
        return;
    }
    const std::vector<int16_t> pcm = SoundSynth::Engine(80, 24000, 28 * 800, 16000);
    const std::vector<uint8_t> xa = SoundBank::EncodeQivXA(pcm, false);
    // The voices play from this copy, so it is freed at the very end, after they have been
    // stopped.
    auto *data = static_cast<uint8_t *>(bMalloc(static_cast<int>(xa.size()), 0));
    std::memcpy(data, xa.data(), xa.size());
    Fx::Section s[6];
    // The graph refers to modules by their index in this list: source 0 feeds low pass 1 and then
    // split 2; the split feeds echoes 3 and 4, and each echo ends in its own amplifier, 5 and 6.
    // Reordering the modules means renumbering the connections.
    s[1].modules = {{Fx::SOURCE, 0, {}},         {Fx::LOWRC, 0, {3000, 256, 0}}, {Fx::SPLIT, 0, {}},
                    {Fx::ECHO, 0, {220, 29, 0}}, {Fx::ECHO, 0, {220, 47, 0}},    {Fx::AMP, 1, {170, 0, 0}},
                    {Fx::AMP, 2, {170, 0, 0}}};
    s[1].connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {2, 3, 1, 1}, {2, 4, 2, 1}, {3, 5, 1, 1}, {4, 6, 1, 1}};
    const std::vector<uint8_t> fx = Fx::Build(s);
    void *description = bMalloc(static_cast<int>(fx.size()), 0);
    std::memcpy(description, fx.data(), fx.size());
    // Held from before the reverb is built until after it is taken down, so the whole measurement
    // runs inside one critical section.
    SNDSYS_entercritical();
    BUSNODE_INSTANCE *inst = MIX_initreverb(36000, 0, description);
    const int frames = static_cast<int>(pcm.size());
    for (int v = 0; v < 12; ++v) {
        MIX_playinit(v, 10, 1, data, nullptr, nullptr, 1, frames, 0, frames - 1, 0, 0, 2, 0);
        // Each voice gets its own settings: the pitch runs from 30000 to 63000, the low pass from
        // 0.15 to 0.26 and the high pass from 200 to 310, so the twelve voices do not do identical
        // work.
        MIX_setpitch(v, 30000 + 3000 * v);
        MIX_setlowpass(v, 0.15f + 0.01f * static_cast<float>(v));
        MIX_sethighpass(v, 200 + 10 * v);
        MIX_play(v);
        SNDMIX_setdrygain(v, 0, 0.3f);
        SNDMIX_setdrygain(v, 1, 0.2f);
        SNDMIX_setwetgain(v, 0, 0.1f);
    }
    // 512 samples per side leave room for the 384 that a tick writes.
    int16_t l[512], r[512];
    int16_t *outs[2] = {l, r};
    // One tick runs before the clock starts, so that work done only on the first slice is not
    // counted.
    MIX_audioslice(outs, 384);
    const Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        MIX_audioslice(outs, 384);
        benchmark::DoNotOptimize(l);
    }
    // At 36,000 Hz a tick of 384 frames lasts about 10.7 ms of sound, so the 0.3 ms goal is under
    // 3% of real time.
    const double each = std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
    state.counters["tick_ms"] = each * 1e3;
    // Compared with copying 12 x 384 = 4608 floats, the samples of all voices in one tick.
    state.counters["times_copy"] = each / CopyTime(12 * 384);
    // Taken down in reverse order: the voices stop and the reverb is restored before the memory
    // behind them, the sample data and the effect description, is freed.
    for (int v = 0; v < 12; ++v)
        MIX_stop(v);
    MIX_restorereverb(0, inst);
    SNDSYS_leavecritical();
    bFree(description);
    bFree(data);
}
BENCHMARK(BM_MixerTick12VoicesWithReverb);

} // namespace
