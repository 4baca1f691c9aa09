// Effect descriptions (".fx") of arbitrary bytes: the check refuses what
// does not fit, and a description it passes builds a graph on a bus that
// runs slices and goes again, reading nothing outside the description.
#include "Host/iop/snddrv.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "Nokra/bMemory.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/mix/mix.hpp"
#include "snd/source/library/mix/mixfx.hpp"
#include "tools/lib/FxWriter.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The sound system is started once, without its driver modules, and later inputs share it. A
// description is copied and checked, and only one that passes is built into a graph on bus 0, fed
// an impulse per slice for three slices, and torn down again. Building, running and removal happen
// inside one critical section.
void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The result is kept, so a failed start is not tried again and later inputs return at once.
// Options, output mode, voice count and heap are all set before Init, which runs with them.
bool Started() {
    static const bool started = [] {
        Host::Iop::StartSoundDriverModule();
        SNDSYSOPTS o;
        SNDSYS_getopts(&o);
        o.set.loadiopmodules = 0;
        SNDSYS_setopts(&o);
        Snd::System::SetOutputMode(Snd::OUTPUTMODE_STEREO);
        Snd::System::SetVoices(Snd::DEVICE_MAIN, 4);
        void *heap = bMalloc(0x40000, bMemoryAlignmentFlags(64));
        Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, 0x40000);
        return Snd::System::Init(0x90A00) == 0 && sndmix.smv != nullptr;
    }();
    return started;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (16u << 10) || !Started())
        return 0;
    auto *copy = static_cast<uint8_t *>(bMalloc(static_cast<int>(size) + 1, 0));
    std::memcpy(copy, data, size);
    char problem[160];
    const int checked = MIX_checkfx(copy, static_cast<int>(size), problem, sizeof(problem));
    // Zero is a pass and -7 the refusal; any other result aborts.
    Check(checked == 0 || checked == -7);
    if (checked == 0) {
        SNDSYS_entercritical();
        // A description that passed may still give no instance, and that is accepted. Only an
        // instance that was built is run and restored.
        BUSNODE_INSTANCE *inst = MIX_initreverb(48000, 0, copy);
        if (inst) {
            int16_t l[512], r[512];
            int16_t *outs[2] = {l, r};
            for (int k = 0; k < 3; ++k) {
                MIX_fxsent();
                // Slice k gets its impulse at sample k, so the three slices start the graph with
                // slightly different input.
                MIX_wetbuffer(0)[k] = 1000.0f;
                MIX_audioslice(outs, 512);
            }
            // The graph is removed before the copy is freed, because it was built from those
            // bytes.
            Check(MIX_restorereverb(0, inst) == 0);
        }
        SNDSYS_leavecritical();
    }
    bFree(copy);
    return 0;
}

// Two sections cover a plain chain with an echo and a split whose branches use several filters. If
// the lines do not compile, no built-in seed is added, but the kept inputs still are.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const std::vector<std::string> lines = {"section 1",
                                            "module source",
                                            "module rc a=3000 g=256",
                                            "module echo fb=200 delay=20",
                                            "module amp g=200 head=1",
                                            "connect 0.1 1.1",
                                            "connect 1.1 2.1",
                                            "connect 2.1 3.1",
                                            "section 2",
                                            "module source",
                                            "module split head=0x21",
                                            "module reson f=800 bw=200 g=256",
                                            "module bandfir low=300 high=3000 head=0",
                                            "connect 0.1 1.1",
                                            "module mixer",
                                            "module highfir f=200",
                                            "module lowfir f=5000"};
    std::vector<uint8_t> bytes;
    std::string error;
    if (Fx::CompileDescription(lines, bytes, error))
        add(bytes.data(), bytes.size());
    TwAddKeptInputs("fx_description", add);
}
