// Module bundles over arbitrary bytes: every module header is checked
// against its chunk before an image is sent, so nothing is read outside the
// bundle whatever its chunks and headers claim; the start-up check of a
// whole bundle reads within it too.
#include "Host/iop/sif.hpp"
#include "PSX2Platform.hpp"
#include "tools/lib/StartupDisc.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::vector<uint8_t> bundle;
    StartupDisc::AddModule(bundle, "A.IRX", "x=1");
    StartupDisc::AddModule(bundle, "SMAP.IRX", "");
    add(bundle.data(), bundle.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    // The loader gets its bundles 128-byte aligned; the copy is exact-size
    // behind that so an over-read is seen.
    size_t padded = (size + 127) / 128 * 128;
    uint8_t *block = static_cast<uint8_t *>(std::aligned_alloc(128, padded ? padded : 128));
    if (!block)
        return 0;
    if (size)
        std::memcpy(block, data, size);
    Host::Iop::Reset();
    // The start-up check and the loader agree: a bundle the check takes
    // loads every module of it.
    char problem[160];
    const bool whole = CheckIRXBundle(block, static_cast<int>(size), problem, sizeof(problem));
    const bool loaded = LoadIRXModulesFromBundleFile(block, static_cast<int>(size), "fuzz.bun");
    if (whole && !loaded)
        std::abort();
    std::free(block);
    return 0;
}
