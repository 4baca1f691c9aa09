// Vinyl path sets over arbitrary bytes: the input is a path set chunk's
// payload, copied to a 16-byte boundary with nothing after it. What loads
// is drawn into a small target (mirrored, and through 256 colours), so the
// rasteriser only ever meets path sets that passed verification.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Nokra/bPrintf.hpp"
#include "VinylSystem/PathSet.hpp"
#include "tools/lib/VinylPicture.hpp"
#include "tools/lib/VinylWriter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    EnableReleasePrintf = 0;
    std::vector<uint8_t> bytes(8 + size);
    const uint32_t id = VinylSystem::kPathSetChunkID;
    const int32_t length = static_cast<int32_t>(size);
    std::memcpy(bytes.data(), &id, 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    if (size)
        std::memcpy(bytes.data() + 8, data, size);
    bChunk *chunk = reinterpret_cast<bChunk *>(bytes.data());
    VinylSystem::PathSet *set = VinylSystem::PathSet::Load(chunk, "fuzz");
    if (!set)
        return 0;
    bPtr32<VinylSystem::PathSet> table[1];
    table[0].set(set);
    VinylSystem::Vinyl vinyl{};
    vinyl.m_NumPathSets = 1;
    vinyl.m_PathSets.set(table);
    VinylCanvas canvas(32, 32);
    VinylDrawOptions options;
    options.Mirror = (size & 1) != 0;
    canvas.Draw(&vinyl, options);
    std::vector<unsigned int> reduced;
    canvas.Through8Bit(&reduced, 1 + static_cast<int>(size % 256));
    VinylSystem::PathSet::Unload(chunk);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::string error;
    const char *texts[] = {
        "pathset\nfill 1 2 3 255\nstroke 9 9 9 255 0.05 outside\nmove 0.1 0.1\nline 0.9 0.2\nline 0.5 0.9\n",
        "pathset\ngradient 45 255 0 0 0 0 255 255 255 255 0 1 0 1 0 0\ninnerglow 1 1 1 200 1 0.1 0.5\n"
        "innershadow 0 0 0 200 0.02 0.02 0.1 0.2\nmove 0.2 0.2\ncurve 1 0 1 1 0.2 0.8\n",
    };
    for (const char *text : texts) {
        VinylSource source;
        if (!ParseVinylText(text, &source, &error))
            continue;
        ChunkWriter w;
        WriteVinylPathSet(w, source.PathSets[0]);
        const std::vector<uint8_t> &b = w.Bytes();
        // The writer may put a filler before the path set chunk.
        bChunkWalker walker(b.data(), static_cast<int>(b.size()));
        while (bChunk *c = walker.Next())
            if (c->GetID() == VinylSystem::kPathSetChunkID)
                add(reinterpret_cast<const uint8_t *>(c->GetData()), static_cast<size_t>(c->GetSize()));
    }
}
