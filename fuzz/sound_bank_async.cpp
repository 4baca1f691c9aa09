// Asynchronous bank loads of damaged files: a file of arbitrary bytes is
// streamed into a bank slot; the load ends (bounded) with the bank or a
// failure, and a failed load leaves its slot and device memory free.
#include "Host/audio/Audio.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Host/iop/snddrv.hpp"
#include "Nokra/bMemory.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/filesysopts.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "snd/source/library/cmn/sndbankasync.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "tools/lib/SoundBankWriter.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

std::string gDir;

bool Started() {
    static const bool started = [] {
        // Any failure here stops the run: a target that starts nothing tests nothing.
        char tmpl[] = "/tmp/tw_fuzz_sndasync_XXXXXX";
        if (!mkdtemp(tmpl))
            return false;
        gDir = tmpl;
        Host::HostFiles::SetRoot(gDir.c_str());
        FILESYSOPTS fo = gFileSysOpts;
        THREAD_init();
        TIMER_setvideomode(1);
        TIMER_init(100);
        fo.DiscType = 0;
        FILE_setopts(&fo);
        if (FILE_init(nullptr, 0) != 1)
            return false;
        Host::Iop::StartSoundDriverModule();
        SNDSYSOPTS o;
        SNDSYS_getopts(&o);
        o.set.loadiopmodules = 0;
        SNDSYS_setopts(&o);
        Snd::System::SetOutputMode(Snd::OUTPUTMODE_STEREO);
        void *heap = bMalloc(0x29000, bMemoryAlignmentFlags(64));
        Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, 0x29000);
        return Snd::System::Init(0x90A00) == 0;
    }();
    Check(started);
    return started;
}

// The header memory a load takes stays the caller's: the last is kept to free it.
void *gHeader = nullptr;
void *Header(int size) {
    gHeader = size > 0 && size < (1 << 20) ? bMalloc(size, 64) : nullptr;
    return gHeader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (64u << 10) || !Started())
        return 0;
    {
        std::ofstream f(gDir + "/F.BNK", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    int largest = 0;
    const int freeBefore = SNDPLATFORM_memlargestunused(&largest);
    const int mem = 504 + 4 * 256;
    void *instance = bMalloc(mem, 64);
    gHeader = nullptr;
    const int h = SNDBANK_asyncload(const_cast<char *>("F.BNK"), 0, instance, mem, Header);
    for (int k = 0; k < 3000 && SNDBANK_asyncdone() == 0; ++k) {
        SNDSYS_service();
        Host::Audio::AdvanceTicks(1);
    }
    const int done = SNDBANK_asyncdone();
    Check(done != 0);
    if (done == 1) {
        Check(h >= 0 && SNDbankheadersize(h) > 0);
        SNDPLAYOPTS o;
        SNDplaysetdef(&o);
        SNDBANK_play(h, 0, &o);
        Host::Audio::AdvanceTicks(1);
        Check(SNDbankremove(h) == 0);
    } else {
        Check(SNDPLATFORM_memlargestunused(&largest) == freeBefore);
    }
    if (gHeader)
        bFree(gHeader);
    bFree(instance);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    for (const char *line :
         {"patch 0 tone hz=500 seconds=0.05", "patch 0 tone hz=500 seconds=0.05 mixer=1"}) {
        std::vector<uint8_t> bank;
        std::string error;
        if (SoundBank::CompileBankDescription({line}, bank, error))
            add(bank.data(), bank.size());
    }
}
