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

const char *sCurrentChunkFile = nullptr;
const char *sCurrentChunkEnd = nullptr;

// Names the file for the loaders while its chunks are handed over.
struct CurrentChunkFile {
    const char *mPrevious;
    explicit CurrentChunkFile(const char *name) : mPrevious(sCurrentChunkFile) { sCurrentChunkFile = name; }
    ~CurrentChunkFile() { sCurrentChunkFile = mPrevious; }
};

int OffsetOf(const bChunk *chunk, const bChunk *start) {
    return static_cast<int>(reinterpret_cast<const char *>(chunk) - reinterpret_cast<const char *>(start));
}
} // namespace

bool EndianSwapChunksIfNeeded(bChunk *chunks, int size, const char *name) {
    // This platform has the data's byte order; only the sizes need checking.
    return bVerifyChunks(chunks, size, NameOf(name));
}

namespace {

enum class Dispatch { Handled, NoLoader, Misaligned };

// The registered loader of the chunk's identifier, else the fixed table;
// neither sees a chunk off the boundary it reads the header on.
Dispatch CallLoader(bChunk *chunk, bool load) {
    const unsigned int id = IdOf(chunk);
    if (id == 0)
        return Dispatch::Handled;
    bChunkLoader *loader = bChunkLoader::FindLoader(id);
    bChunkLoaderFunction function =
        loader ? (load ? loader->GetLoaderFunction() : loader->GetUnloaderFunction()) : nullptr;
    if (!bChunkIsAligned(chunk, function ? loader->GetAlignment() : kChunkHeaderAlignment))
        return Dispatch::Misaligned;
    bool handled = function ? function(chunk) != 0
                            : (load ? CallFixedChunkLoader(chunk) : CallFixedChunkUnloader(chunk));
    return handled ? Dispatch::Handled : Dispatch::NoLoader;
}

int AlignmentFor(const bChunk *chunk) {
    bChunkLoader *loader = bChunkLoader::FindLoader(IdOf(chunk));
    return loader && loader->GetLoaderFunction() ? loader->GetAlignment() : kChunkHeaderAlignment;
}

} // namespace

const char *GetCurrentChunkFileName() {
    return NameOf(sCurrentChunkFile);
}

const void *GetCurrentChunksEnd() {
    return sCurrentChunkEnd;
}

bool CallChunkLoader(bChunk *chunk) {
    return CallLoader(chunk, true) == Dispatch::Handled;
}

bool CallChunkLoader(bChunk *chunk, const char *name) {
    CurrentChunkFile current(name);
    return CallChunkLoader(chunk);
}

bool CallChunkUnloader(bChunk *chunk) {
    return CallLoader(chunk, false) == Dispatch::Handled;
}

bool LoadChunks(bChunk *chunks, int size, const char *name) {
    if (!chunks || size <= 0)
        return size == 0;
    if (!EndianSwapChunksIfNeeded(chunks, size, name))
        return false;
    CurrentChunkFile current(name);
    const char *previousEnd = sCurrentChunkEnd;
    sCurrentChunkEnd = reinterpret_cast<const char *>(chunks) + size;
    bool ok = true;
    bChunkWalker walker(chunks, size);
    while (bChunk *chunk = walker.Next()) {
        Dispatch d = CallLoader(chunk, true);
        if (d == Dispatch::Misaligned)
            bReleasePrintf("ERROR: %s: chunk 0x%08X at offset 0x%X is not on a %d-byte boundary; refused\n",
                           NameOf(name), IdOf(chunk), OffsetOf(chunk, chunks), AlignmentFor(chunk));
        else if (d == Dispatch::NoLoader)
            bReleasePrintf("ERROR: %s: no loader for chunk 0x%08X at offset 0x%X\n", NameOf(name),
                           IdOf(chunk), OffsetOf(chunk, chunks));
        ok = ok && d == Dispatch::Handled;
    }
    sCurrentChunkEnd = previousEnd;
    return ok;
}

bool UnloadChunks(bChunk *chunks, int size, const char *name) {
    if (!chunks || size <= 0)
        return size == 0;
    // Loaders resolve their chunks in place, a container's sub-chunks among
    // them, so only the top level, which no loader writes, is walked again:
    // refusing the whole unload for a rewritten sub-chunk would leave every
    // loader's records pointing into the freed bundle.
    bChunkWalker top(chunks, size);
    while (top.Next()) {
    }
    if (top.Failed()) {
        bReleasePrintf("ERROR: %s: chunk 0x%08X at offset 0x%X: %s; not unloaded\n", NameOf(name),
                       top.GetErrorID(), top.GetErrorOffset(), top.GetErrorText());
        return false;
    }
    CurrentChunkFile current(name);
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
            // A chunk refused for its place was never loaded.
            Dispatch d = CallLoader(chunk, false);
            if (d == Dispatch::NoLoader) {
                bReleasePrintf("ERROR: %s: no unloader for chunk 0x%08X at offset 0x%X\n", NameOf(name),
                               IdOf(chunk), OffsetOf(chunk, chunks));
                ok = false;
            }
        }
        end = OffsetOf(ring[(count - batch) % kBatch], chunks);
    }
    return ok;
}
