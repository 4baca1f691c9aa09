#include "Misc/ResourceLoader.hpp"

#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

namespace {
const char *NameOf(const char *name) {
    return name ? name : "(unnamed)";
}

// A chunk of an odd-sized predecessor may sit at any address.
unsigned int IdOf(const bChunk *chunk) {
    unsigned int id;
    std::memcpy(&id, chunk, sizeof(id));
    return id;
}

int OffsetOf(const bChunk *chunk, const bChunk *start) {
    return static_cast<int>(reinterpret_cast<const char *>(chunk) - reinterpret_cast<const char *>(start));
}
} // namespace

bool EndianSwapChunksIfNeeded(bChunk *chunks, int size, const char *name) {
    // This platform has the data's byte order; only the sizes need checking.
    return bVerifyChunks(chunks, size, NameOf(name));
}

bool CallChunkLoader(bChunk *chunk) {
    if (IdOf(chunk) == 0)
        return true;
    bChunkLoader *loader = bChunkLoader::FindLoader(IdOf(chunk));
    if (loader && loader->GetLoaderFunction())
        return loader->GetLoaderFunction()(chunk) != 0;
    return CallFixedChunkLoader(chunk);
}

bool CallChunkUnloader(bChunk *chunk) {
    if (IdOf(chunk) == 0)
        return true;
    bChunkLoader *loader = bChunkLoader::FindLoader(IdOf(chunk));
    if (loader && loader->GetUnloaderFunction())
        return loader->GetUnloaderFunction()(chunk) != 0;
    return CallFixedChunkUnloader(chunk);
}

bool LoadChunks(bChunk *chunks, int size, const char *name) {
    if (!chunks || size <= 0)
        return size == 0;
    if (!EndianSwapChunksIfNeeded(chunks, size, name))
        return false;
    bool ok = true;
    bChunkWalker walker(chunks, size);
    while (bChunk *chunk = walker.Next()) {
        if (!CallChunkLoader(chunk)) {
            bReleasePrintf("ERROR: %s: no loader for chunk 0x%08X at offset 0x%X\n", NameOf(name),
                           IdOf(chunk), OffsetOf(chunk, chunks));
            ok = false;
        }
    }
    return ok;
}

bool UnloadChunks(bChunk *chunks, int size, const char *name) {
    if (!chunks || size <= 0)
        return size == 0;
    if (!EndianSwapChunksIfNeeded(chunks, size, name))
        return false;
    bool ok = true;
    // The last 64 chunks of what remains, unloaded last first; then the
    // range ends at the earliest of them and the walk starts again.
    constexpr int kBatch = 64;
    bChunk *ring[kBatch];
    int end = size;
    while (end > 0) {
        int count = 0;
        bChunkWalker walker(chunks, end);
        while (bChunk *chunk = walker.Next())
            ring[count++ % kBatch] = chunk;
        if (count == 0)
            break;
        int batch = count < kBatch ? count : kBatch;
        for (int i = 0; i < batch; ++i) {
            bChunk *chunk = ring[(count - 1 - i) % kBatch];
            if (!CallChunkUnloader(chunk)) {
                bReleasePrintf("ERROR: %s: no unloader for chunk 0x%08X at offset 0x%X\n", NameOf(name),
                               IdOf(chunk), OffsetOf(chunk, chunks));
                ok = false;
            }
        }
        end = OffsetOf(ring[(count - batch) % kBatch], chunks);
    }
    return ok;
}
