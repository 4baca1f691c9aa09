// The vinyl metadata chunk over arbitrary bytes, then every look-up by
// index and by hash.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Nokra/bPrintf.hpp"
#include "VinylSystem/VinylData.hpp"
#include "fuzz/support/FuzzChunk.hpp"
#include "tools/lib/VinylDataWriter.hpp"

// Loads the input as a metadata chunk, queries the manager by index and by hash, and unloads it.
// Indexes run from -1 to count, so with three entries -1 and 3 are asked for as well as 0 to 2.
// The aspect ratio is looked up with hash + 1, which is usually not listed. The sum feeds the
// return value so that the look-ups are not dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace VinylSystem;
    if (size > (1u << 20))
        return 0;
    EnableReleasePrintf = 0;
    std::vector<uint32_t> storage;
    bChunk *chunk = TwFuzzAsChunk(kVinylMetadataID, data, size, storage);
    VinylMetadataLoader(chunk);
    unsigned int sum = 0;
    const int count = gVinylManager.GetNumMetadataEntries();
    for (int i = -1; i <= count; ++i) {
        const unsigned int hash = gVinylManager.GetNameHashFromIndex(static_cast<short>(i));
        sum += static_cast<unsigned int>(gVinylManager.GetIndexFromNameHash(hash));
        sum += static_cast<unsigned int>(gVinylManager.GetVinylAspectRatio(hash + 1) > 0.0f);
    }
    VinylMetadataUnloader(chunk);
    return sum == 0xFFFFFFFFu && count < 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    ChunkWriter w;
    // The hashes are given out of order, 0x30 before 0x10 and 0x20.
    WriteVinylMetadataChunk(w, {{0x30, 2.0f}, {0x10, 0.5f}, {0x20, 1.5f}});
    const std::vector<uint8_t> &b = w.Bytes();
    bChunkWalker walker(b.data(), static_cast<int>(b.size()));
    while (bChunk *c = walker.Next())
        if (c->GetID() == VinylSystem::kVinylMetadataID)
            add(reinterpret_cast<const uint8_t *>(c->GetData()), static_cast<size_t>(c->GetSize()));
}
