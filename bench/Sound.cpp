// The sound library and the host's sound processor. Goals: one 512-frame
// tick of 48 ADPCM voices at mixed pitches with reverb within 0.5 ms on one
// core ("times_copy": the tick's time over a copy of its 48 x 512 source
// samples); the 100 Hz voice server over 60 voices within 20 us; a voice
// allocation that steals in a full range at 2 M/s or more; a synchronous add
// of a 256 KB bank within 3 ms.
#include "Host/audio/Audio.hpp"
#include "Host/iop/snddrv.hpp"
#include "Host/spu/Spu.hpp"
#include "Nokra/bMemory.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "tools/lib/SoundBankWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void BM_SpuTick48VoicesWithReverb(benchmark::State &state) {
    auto spu = std::make_unique<Host::Spu::SoundProcessor>();
    spu->Reset();
    Host::Spu::TickCommand command{};
    // Four second-long sounds, each voice at its own pitch.
    const std::vector<std::vector<uint8_t>> sounds = {
        SoundBank::EncodeAdpcmLoop(SoundSynth::Engine(110, 48000, 48020, 20000)),
        SoundBank::EncodeAdpcmLoop(SoundSynth::Tone(440, 48000, 48020, 16000)),
        SoundBank::EncodeAdpcmLoop(SoundSynth::Noise(3, 54880, 12000, 0.5)),
        SoundBank::EncodeAdpcmLoop(SoundSynth::Engine(55, 48000, 48020, 20000))};
    // The sounds lie one after another from 0x6000, each size rounded up to a multiple of 64: 100
    // bytes take (100 + 63) & ~63 = 128. So every start is a multiple of 64 too.
    uint32_t at = 0x6000;
    uint32_t starts[4];
    for (int k = 0; k < 4; ++k) {
        std::memcpy(spu->Ram() + at, sounds[k].data(), sounds[k].size());
        starts[k] = at;
        at += static_cast<uint32_t>(sounds[k].size() + 63) & ~63u;
    }
    // The four sounds are shared out by v % 4, and the pitch rises from 1200 for voice 0 to 1200 +
    // 173 * 47 = 9331 for voice 47.
    for (int v = 0; v < Host::Spu::kVoices; ++v)
        command.voice[v] = {starts[v % 4] | 0x800000u, static_cast<uint16_t>(1200 + 173 * v), 60, -50};
    command.dryMask = ~0ull;
    command.wetMask = 0x5555555555555555ull;
    command.reverbType = 5;
    command.reverbVolLeft = command.reverbVolRight = 20000;
    std::vector<int16_t> out(2 * Host::Spu::kTickFrames);
    // A first tick before the clock starts keeps the voices' start out of the measured time.
    spu->Tick(command, nullptr, out.data());
    const Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        spu->Tick(command, nullptr, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    const double each = std::chrono::duration<double>(Clock::now() - t0).count() / double(state.iterations());
    // The yardstick is a copy of 48 * 512 = 24576 samples, 49152 bytes, averaged over 2000 rounds.
    // The clobber stops the compiler from dropping the repeated copies.
    std::vector<int16_t> source(48 * 512), copy(48 * 512);
    const int rounds = 2000;
    const Clock::time_point c0 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        std::memcpy(copy.data(), source.data(), source.size() * 2);
        benchmark::ClobberMemory();
    }
    const double copyEach = std::chrono::duration<double>(Clock::now() - c0).count() / rounds;
    state.counters["tick_us"] = each * 1e6;
    state.counters["times_copy"] = each / copyEach;
}
BENCHMARK(BM_SpuTick48VoicesWithReverb);

// The library started as the tests start it: 12 mixer voices, 48 hardware.
bool StartLibrary() {
    // The static local runs the start once, on the first call; later callers get the same result,
    // even a failure. The heap is not freed, because the library keeps using it between
    // benchmarks.
    static const bool started = [] {
        Host::Iop::StartSoundDriverModule();
        SNDSYSOPTS o;
        SNDSYS_getopts(&o);
        o.set.loadiopmodules = 0;
        o.set.voicesmaincpu = 12;
        o.set.voicesiopcpu = 0;
        SNDSYS_setopts(&o);
        Snd::System::SetOutputMode(Snd::OUTPUTMODE_STEREO);
        void *heap = bMalloc(0x60000, bMemoryAlignmentFlags(64));
        Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, 0x60000);
        return Snd::System::Init(0x90A00) == 0;
    }();
    return started;
}

void BM_ServerOver60Voices(benchmark::State &state) {
    if (!StartLibrary()) {
        state.SkipWithError("the library did not start");
        return;
    }
    // Held over setup, timing and stopping. The early return above comes before it, so entry and
    // exit stay paired.
    SNDSYS_entercritical();
    // The channels keep pointers to this envelope and to the LFO table, so both are static and
    // outlive the call.
    static const ENVELOPE envelope[2] = {{1 << 30, 100}, {-1, 127}};
    static SCALINGTABLE lfo;
    for (int i = 0; i < 128; ++i)
        lfo.v[i] = static_cast<int8_t>(64 + (i % 16));
    for (int v = 0; v < sndgs.voicestotal; ++v) {
        int handle = 0;
        // The first 48 voices come from the range that starts at 0 and the rest from 48 upwards,
        // 12 of them when the total is 60; each group gets its own render mode.
        const int first = v < 48 ? 0 : 48;
        const int voice = SNDVOICEI_alloc(1, 101, &handle, first, first == 0 ? 48 : sndgs.voicestotal);
        CHANPUB &c = sndgs.chan[voice];
        c.rendermode = first == 0 ? 0x28 : 0x24;
        c.numchan = 1;
        c.builtinvol = 127;
        c.programmedVol = 1.0f;
        c.fadeTargetVol = 0.0f;
        // A tiny step keeps the fade from finishing: from 1.0 to 0 it would take a billion steps.
        // The envelope below is slow in the same way, with 64 in 16.16 form and a step of 1/65536,
        // so that neither ends during the run.
        c.fadePer100Hz = -1e-9f;
        c.paenvelope = envelope;
        c.numenvelopes = 2;
        c.envvol = 64 << 16;
        c.envduration = 1 << 30;
        c.envpertick = 1;
        c.ppitchlfo = &lfo;
        c.pitchlfolength = 128;
        c.pitchlfodepth = 50;
        c.samplerate = 48000;
        c.progpitch = 4096;
    }
    for (auto _ : state)
        SNDSYSI_100hzserver();
    SNDPROFVOICES voices;
    // Counted before the voices are stopped, so the report shows how many were still active after
    // the last server call.
    state.counters["voices"] = SNDPROFILE_voices(&voices);
    for (int v = 0; v < sndgs.voicestotal; ++v)
        if (sndgs.chan[v].status && sndgs.chan[v].handle >= 0)
            SNDstop(sndgs.chan[v].handle);
    SNDSYS_leavecritical();
}
BENCHMARK(BM_ServerOver60Voices)->Unit(benchmark::kMicrosecond);

void BM_AllocationStealingInAFullRange(benchmark::State &state) {
    if (!StartLibrary()) {
        state.SkipWithError("the library did not start");
        return;
    }
    SNDSYS_entercritical();
    int handle = 0;
    // Fills the range first, so that each timed allocation below has to take a voice already in
    // use.
    for (int v = 0; v < 48; ++v)
        sndgs.chan[SNDVOICEI_alloc(1, 50, &handle, 0, 48)].rendermode = 0x28;
    for (auto _ : state) {
        const int v = SNDVOICEI_alloc(1, 50, &handle, 0, 48);
        sndgs.chan[v].rendermode = 0x28;
        sndgs.chan[v].numchan = 1;
        benchmark::DoNotOptimize(v);
    }
    state.counters["allocs_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Stopped by voice number, because handle holds only the result of the latest allocation.
    for (int v = 0; v < 48; ++v)
        if (sndgs.chan[v].status)
            SNDPLATFORM_stop(v);
    SNDSYS_leavecritical();
}
BENCHMARK(BM_AllocationStealingInAFullRange);

void BM_SynchronousAddOf256KBank(benchmark::State &state) {
    if (!StartLibrary()) {
        state.SkipWithError("the library did not start");
        return;
    }
    SoundBank::BankWriter w;
    const std::vector<int16_t> pcm = SoundSynth::Noise(1, 524288, 10000, 0.5);
    const int sample = w.AddSample(SoundBank::PART_SPU, SoundBank::EncodeAdpcm(pcm));
    w.SetPatch(0,
               SoundBank::Patch{{SoundBank::SpuTimbre(sample, static_cast<int>(pcm.size()), 48000, false)}});
    const std::vector<uint8_t> bytes = w.Build();
    BANKVER5 *bank =
        static_cast<BANKVER5 *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64)));
    std::memcpy(bank, bytes.data(), bytes.size());
    for (auto _ : state) {
        int handle = -1;
        // A result other than 7 counts as failure. The loop is left with break rather than return,
        // so the bank's memory is still freed.
        if (SNDbankadd(&handle, bank) != 7) {
            state.SkipWithError("the bank was not added");
            break;
        }
        // Removal is not timed, but it must happen in every pass so that the next one adds the
        // bank anew.
        state.PauseTiming();
        SNDbankremove(handle);
        state.ResumeTiming();
    }
    state.counters["sound_ram_bytes"] = bank->spusize;
    bFree(bank);
}
BENCHMARK(BM_SynchronousAddOf256KBank)->Unit(benchmark::kMillisecond);

} // namespace
