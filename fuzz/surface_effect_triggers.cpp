// The surface effect trigger chunk's loader over arbitrary payloads: the
// first input byte places the chunk off a 16-byte boundary by 0, 4, 8 or 12
// bytes (the chunk system hands over headers on 4-byte boundaries),
// the next four are the size the header claims (a truthful size when it
// claims more than there is, as the chunk walker guarantees), the rest the
// payload. Every record the loader takes is read whole from arena memory
// that ends with the chunk; the unloader must forget them all.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "World/WorldConn.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5 || size > (1u << 16))
        return 0;
    const int shift = (data[0] & 3) * 4;
    int32_t claimed;
    std::memcpy(&claimed, data + 1, 4);
    const int payload = static_cast<int>(size - 5);
    const int bytes = shift + static_cast<int>(sizeof(bChunk)) + payload;
    auto *block = static_cast<uint8_t *>(bMalloc(bytes, bMemoryAlignmentFlags(16)));
    if (!block)
        return 0;
    auto *chunk = reinterpret_cast<bChunk *>(block + shift);
    chunk->ID = BCHUNK_SURFACE_EFFECT_TRIGGER;
    chunk->Size = claimed > payload ? payload : claimed;
    std::memcpy(block + shift + sizeof(bChunk), data + 5, static_cast<size_t>(payload));
    if (LoaderSurfaceEffectTriggers(chunk) != 1)
        std::abort();
    const uint8_t *end = block + bytes;
    if (gNumSETriggers < 0 || (gNumSETriggers > 0 && !gSETriggerTable))
        std::abort();
    uint32_t sum = 0;
    for (int i = 0; i < gNumSETriggers; ++i) {
        const WSurfaceEffectTrigger &t = gSETriggerTable[i];
        if (reinterpret_cast<const uint8_t *>(&t + 1) > end)
            std::abort();
        uint8_t record[sizeof(WSurfaceEffectTrigger)];
        std::memcpy(record, &t, sizeof record);
        for (uint8_t b : record)
            sum += b;
    }
    volatile uint32_t sink = sum;
    (void)sink;
    if (UnloaderSurfaceEffectTriggers(chunk) != 1 || gNumSETriggers != 0 || gSETriggerTable)
        std::abort();
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    for (int shift : {0, 1, 2, 3}) {
        for (int records : {0, 1, 2, 5}) {
            const int payload = records * 96 + 16;
            std::vector<uint8_t> seed(5 + static_cast<size_t>(payload), 0);
            seed[0] = static_cast<uint8_t>(shift);
            std::memcpy(seed.data() + 1, &payload, 4);
            for (int i = 0; i < payload; ++i)
                seed[5 + static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37);
            add(seed.data(), seed.size());
        }
    }
    const uint8_t negative[] = {4, 0x70, 0xFE, 0xFF, 0xFF, 1, 2, 3};
    add(negative, sizeof negative);
}
