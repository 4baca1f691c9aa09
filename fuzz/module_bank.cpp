// Sound-module banks over arbitrary bytes: the check refuses what does not
// fit its image, and a bank it passes is added, bound, instantiated, ticked
// by the interpreter and removed without anything read or written outside
// the memory the bank and its instances were given.
#include "Host/audio/Audio.hpp"
#include "Host/iop/snddrv.hpp"
#include "fuzz/support/SoundStart.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/sndaems.hpp"
#include "tools/lib/RuriImageWriter.hpp"
#include "fuzz/support/KeptInputs.hpp"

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

uint8_t *gImage = nullptr;

bool Started() {
    static const bool started = [] {
        Ruri::System::SetAllocator(GetRuriCoreAllocator());
        if (Ruri::System::Init() != 0 || Snd::System::VectorToRuriMutex() != 0)
            return false;
        if (!TwStartSoundOnce(0x40000))
            return false;
        const std::vector<uint8_t> image =
            RuriImage::Build({"FrontEnd", {}, {"PlayCommonSample", "PlayFrontEndSample"}, {}, {}});
        gImage = static_cast<uint8_t *>(bMalloc(static_cast<int>(image.size()), bMemoryAlignmentFlags(16)));
        std::memcpy(gImage, image.data(), image.size());
        return Ruri::System::Subscribe(gImage, static_cast<int>(image.size())) == 0;
    }();
    return started;
}

void *Relocate(void *, int size, int) {
    return size > 0 && size < (1 << 22) ? bMalloc(size, bMemoryAlignmentFlags(64)) : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (256u << 10) || !Started())
        return 0;
    auto *image = static_cast<uint8_t *>(bMalloc(static_cast<int>(size) + 4, bMemoryAlignmentFlags(64)));
    if (size != 0)
        std::memcpy(image, data, size);
    auto *bank = reinterpret_cast<DaruDef::ModuleBank *>(image);
    char problem[200];
    const int checked = SNDAEMSI_checkmodulebank(bank, static_cast<int>(size), problem, sizeof(problem));
    Check(checked == 0 || checked == -7);
    if (checked == 0) {
        const int h = SNDAEMS_addmodulebank(bank, nullptr, 0, Relocate);
        if (h > 0) {
            auto *kept = bPtr32<DaruDef::ModuleBank>{sndaems.modulebank}.get();
            Check(kept && kept->modulebankhandle == h);
            auto *ids = static_cast<Ruri::InterfaceId *>(bMalloc(sizeof(Ruri::InterfaceId) + 32, 0));
            auto *handle = static_cast<Ruri::ClassHandle *>(bMalloc(sizeof(Ruri::ClassHandle), 0));
            char *name = reinterpret_cast<char *>(ids + 1);
            for (const char *cls : {"PlayCommonSample", "PlayFrontEndSample"}) {
                std::strcpy(name, cls);
                ids->pString.set(name);
                ids->systemCrc = Ruri::NameCrc("FrontEnd");
                ids->interfaceCrc = Ruri::NameCrc(cls);
                *handle = Ruri::ClassHandle();
                if (handle->Set(ids) != 0)
                    continue;
                Ruri::Parameter p[5] = {};
                p[0].intVal = static_cast<int32_t>(size % 5);
                p[1].intVal = 32767;
                p[2].intVal = 4096;
                Ruri::Class *instance = nullptr;
                if (Ruri::Class::CreateInstance(handle, p, 5, &instance) == 0 && instance)
                    instance->Release();
            }
            for (int t = 0; t < 4; ++t) {
                SNDSYS_entercritical();
                SNDAEMSI_timerupdate(nullptr);
                SNDSYS_leavecritical();
            }
            Check(SNDAEMS_removemodulebank(h) == 0);
            bFree(handle);
            bFree(ids);
            bFree(kept);
        }
    }
    bFree(image);
    return 0;
}

// The disc's front-end bank, which the build makes beside this program.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::string dir = ".";
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n > 0) {
        dir.assign(self, static_cast<size_t>(n));
        dir = dir.substr(0, dir.rfind('/'));
    }
    std::ifstream in(dir + "/SOUND/FE/FE_MODULES.DMB", std::ios::binary);
    const std::vector<uint8_t> bank((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!bank.empty())
        add(bank.data(), bank.size());
    std::vector<uint8_t> header(92, 0);
    header[20] = 92;
    header[24] = 92;
    header[28] = 92;
    add(header.data(), header.size());
    TwAddKeptInputs("module_bank", add);
}
