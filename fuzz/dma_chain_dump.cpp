// The chain dump over arbitrary bytes on the VIF0, VIF1 and GIF channels:
// any tags, VIF codes and GIF tags are printed without a read outside the
// memory the target owns. Addresses that name arena memory are taken as
// offsets into the input; tags carry at most 255 quadwords, which the
// buffer has room for after the input.
#include "DmaChainDump.hpp"

#include "Host/dma/Bus.hpp"
#include "Host/dma/sceDma.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kInput = 16 * 1024;
constexpr uint32_t kTagQuadwords = 255;
constexpr size_t kBuffer = kInput + (kTagQuadwords + 2) * 16;

int Discard(int, const char *) {
    return 1;
}

uint32_t *Buffer() {
    static uint32_t *buffer = [] {
        EnableReleasePrintf = 1;
        bSetUserPutStringFunction(Discard);
        return static_cast<uint32_t *>(bMalloc(kBuffer, bMemoryAlignmentFlags(16)));
    }();
    return buffer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kInput - 16)
        return 0;
    uint32_t *words = Buffer();
    std::memset(words, 0, kBuffer);
    if (size > 0)
        std::memcpy(words, data, size);
    const uint32_t base = Host::Dma::ToBus(words);
    for (size_t q = 0; q < kInput / 16; ++q) {
        words[q * 4] &= ~0xFFFFu | kTagQuadwords;
        uint32_t &address = words[q * 4 + 1];
        if (Host::Dma::FromBus(address & 0x7FFFFFFF, 1))
            address = (address & 0x80000000u) | (base + address % kInput);
    }
    const bool tte = size > 0 && (data[0] & 1);
    for (int channel : {0, 1, 2}) {
        sceDmaGetChan(channel)->chcr.TTE = tte;
        DumpDmaChain(channel, words);
    }
    return 0;
}

namespace {

void Tag(std::vector<uint32_t> &w, uint32_t id, uint32_t qwc, uint32_t address, uint32_t vif0,
         uint32_t vif1) {
    w.insert(w.end(), {qwc | id << 28, address, vif0, vif1});
}

} // namespace

// A frame's chain: the opening NEXT, codes with UNPACK and DIRECT data, a
// REF to a GIF packet, the sentinel; and an UNPACK before any STCYCL.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::vector<uint32_t> w;
    Tag(w, 2, 0, 16, 0x01000101, 0x0700EEEE);
    Tag(w, 1, 3, 0, 0, 0x6C02000A);
    w.insert(w.end(), {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0x50000001});
    w.insert(w.end(), {0x8001, 0x10000000, 0xE, 0});
    Tag(w, 3, 2, 96, 0, 0);
    Tag(w, 7, 1, 0, 0x0700ABCD, 0x13000000);
    w.insert(w.end(), {0, 0, 0, 0x80000000});
    add(reinterpret_cast<const uint8_t *>(w.data()), w.size() * 4);
    std::vector<uint32_t> v;
    Tag(v, 7, 1, 0, 0x6C010000, 0);
    v.insert(v.end(), {0x4A000100, 0x14000000, 0x50000000, 0x20000000});
    add(reinterpret_cast<const uint8_t *>(v.data()), v.size() * 4);
}
