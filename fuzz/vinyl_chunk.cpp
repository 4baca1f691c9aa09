// Vinyl chunks over arbitrary bytes: the input is the payload of a vinyl
// container, copied to a 16-byte boundary. What registers is looked up,
// its path sets walked, moved once and unloaded.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Misc/ResourceFile.hpp"
#include "Nokra/bPrintf.hpp"
#include "VinylSystem/VinylData.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/VinylDataWriter.hpp"

namespace {

// Registers the input as a vinyl chunk, walks its path sets, loads the same bytes again at a
// second address as a move, and unloads them there. Place writes the 8-byte header and returns a
// pointer into the caller's vector, which therefore must stay alive and unresized while the chunk
// is in use. The 16 spare bytes cover the alignment: a base address ending in hex 4 is moved on by
// 12.
bChunk *Place(std::vector<uint8_t> &storage, const uint8_t *data, size_t size) {
    storage.assign(8 + size + 16, 0);
    const uintptr_t base = reinterpret_cast<uintptr_t>(storage.data());
    uint8_t *at = storage.data() + ((16 - (base & 15)) & 15);
    const uint32_t id = VinylSystem::kVinylChunkID;
    const int32_t length = static_cast<int32_t>(size);
    std::memcpy(at, &id, 4);
    std::memcpy(at + 4, &length, 4);
    if (size)
        std::memcpy(at + 8, data, size);
    return reinterpret_cast<bChunk *>(at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace VinylSystem;
    if (size > (1u << 16))
        return 0;
    EnableReleasePrintf = 0;
    std::vector<uint8_t> first, second;
    bChunk *chunk = Place(first, data, size);
    if (!LoaderVinyl(chunk))
        return 0;
    Vinyl *vinyl = gVinylManager.m_LoadedVinyls[1];
    int paths = 0;
    for (uint32_t i = 0; vinyl && i < vinyl->m_NumPathSets; ++i)
        if (PathSet *set = vinyl->GetPathSet(static_cast<int>(i)))
            paths += set->m_NumPaths;
    // The loaded bytes move, as the chunk system moves them.
    bChunk *moved = Place(second, reinterpret_cast<uint8_t *>(chunk->GetData()), size);
    // The distance is new address minus old, and is nonzero only around the second LoaderVinyl
    // call. The moved bytes were copied from the loaded chunk and not from the input, so changes
    // made in place go with them.
    ChunkMovementOffset = reinterpret_cast<char *>(moved) - reinterpret_cast<char *>(chunk);
    LoaderVinyl(moved);
    ChunkMovementOffset = 0;
    UnloaderVinyl(moved);
    // Starts the next input with a fresh manager.
    gVinylManager = VinylManager();
    return paths < 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::string error;
    VinylSource source;
    if (!ParseVinylText("pathset\nfill 1 2 3 255\nmove 0.1 0.1\nline 0.9 0.2\nline 0.5 0.9\n"
                        "pathset\nstroke 9 9 9 255 0.05 outside\nmove 0.2 0.2\ncurve 1 0 1 1 0.2 0.8\n",
                        &source, &error))
        return;
    // Variant 0 is plain, variant 1 states three path sets where the source text has two, and
    // variant 2 sets TableFirst.
    for (int variant = 0; variant < 3; ++variant) {
        VinylChunkOptions o;
        o.NameHash = 0x1000u + static_cast<uint32_t>(variant);
        if (variant == 1)
            o.NumPathSetsOverride = 3;
        if (variant == 2)
            o.TableFirst = true;
        ChunkWriter w;
        WriteVinylChunk(w, source, o);
        const std::vector<uint8_t> &b = w.Bytes();
        bChunkWalker walker(b.data(), static_cast<int>(b.size()));
        // Only the payload is added, since Place puts its own header in front.
        while (bChunk *c = walker.Next())
            if (c->GetID() == VinylSystem::kVinylChunkID)
                add(reinterpret_cast<const uint8_t *>(c->GetData()), static_cast<size_t>(c->GetSize()));
    }
    TwAddKeptInputs("vinyl_chunk", add);
}
