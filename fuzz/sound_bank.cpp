// Sample bank images over arbitrary bytes: the check refuses what does not
// fit its image, and a bank it passes reads, adds, plays and goes without
// anything read or written outside it.
#include "Host/audio/Audio.hpp"
#include "Host/iop/snddrv.hpp"
#include "fuzz/support/SoundStart.hpp"
#include "Nokra/bMemory.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "tools/lib/SoundBankWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool Started() {
    return TwStartSoundOnce(0x29000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (256u << 10) || !Started())
        return 0;
    // An exact-size copy in the arena, so that the sanitizers see any over-read.
    BANKVER5 *bank = static_cast<BANKVER5 *>(bMalloc(static_cast<int>(size) + 1, bMemoryAlignmentFlags(64)));
    if (size != 0) // an empty input has no bytes (and may come as a null pointer)
        std::memcpy(bank, data, size);
    char problem[200];
    const int checked = SNDBANKI_check(bank, static_cast<int>(size), problem, sizeof(problem));
    Check(checked == 0 || checked == -7);
    if (checked == 0) {
        for (int n = 0; n < bank->numpatches; ++n) {
            TAGGEDPATCH *p = SNDBANKI_getppatch(bank, n);
            if (!p)
                continue;
            SNDSAMPLEFORMAT f;
            SNDSAMPLEATTR a;
            SNDSAMPLEDESC d;
            SNDI_patchtohdr(bank, p, &f, &a, &d, nullptr);
            for (void *copy : a.ptsdata)
                SNDMEMI_free(copy);
        }
        int handle = -1;
        const int added = SNDbankadd(&handle, bank);
        Check(added == 7 || added == 8 || added == -6 || added == -9);
        if (added > 0) {
            SNDPLAYOPTS o;
            SNDplaysetdef(&o);
            for (int n = 0; n < bank->numpatches && n < 8; ++n) {
                const int voice = SNDBANK_play(handle, n, &o);
                Check(voice >= 0 || voice == -8 || voice == -9 || voice == -7);
            }
            Host::Audio::AdvanceTicks(1);
            Check(SNDbankremove(handle) == 0);
        }
    }
    bFree(bank);
    return 0;
}

// Banks as the writer makes them: tones, a loop, two timbres, tables.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    SoundBank::BankWriter w;
    const int tone =
        w.AddSample(SoundBank::PART_SPU, SoundBank::EncodeAdpcm(SoundSynth::Tone(800, 48000, 560, 9000)));
    const int loop =
        w.AddSample(SoundBank::PART_SPU, SoundBank::EncodeAdpcmLoop(SoundSynth::Tone(600, 48000, 560, 9000)));
    SoundBank::Timbre a = SoundBank::SpuTimbre(tone, 560, 48000, false);
    a.envelope = {{4, 127}, {-1, 100}};
    a.tables = {{0x12, std::vector<int8_t>(128, 100)}};
    a.userdata = {{1, 2, 3}};
    SoundBank::Timbre b = SoundBank::SpuTimbre(loop, 588, 24000, true);
    b.values = {{0x01, 10}, {0x0C, 20}};
    w.SetPatch(0, SoundBank::Patch{{a, b}});
    w.SetPatch(2, SoundBank::Patch{{b}});
    const std::vector<uint8_t> bytes = w.Build();
    add(bytes.data(), bytes.size());
    std::vector<std::string> lines = {"patch 0 tone hz=500 seconds=0.02",
                                      "patch 1 noise seconds=0.02 loop=1"};
    std::vector<uint8_t> described;
    std::string error;
    if (SoundBank::CompileBankDescription(lines, described, error))
        add(described.data(), described.size());
    TwAddKeptInputs("sound_bank", add);
}
