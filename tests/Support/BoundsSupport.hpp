#pragma once
// Bounds chunks for tests: written by the bounds writer and loaded in arena
// memory the way a bundle is, ending right before a page that cannot be
// touched, so a read past the chunk faults even where the sanitizers do not
// look (inside the arena's pools).

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "tools/lib/BoundsWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

// Arena memory whose bytes start `lead` bytes past a multiple of 16 and end
// where an inaccessible page begins (or as near before it as that start allows).
class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<uint8_t> &bytes, size_t lead = 0) {
        Place(bytes.data(), bytes.size(), lead);
    }
    GuardedBytes(const uint8_t *data, size_t size, size_t lead) { Place(data, size, lead); }
    ~GuardedBytes() {
        if (mGuard)
            mprotect(mGuard, mPage, PROT_READ | PROT_WRITE);
        bFree(mBlock);
    }
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;

    uint8_t *Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    void Place(const uint8_t *data, size_t size, size_t lead) {
        mPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t room = (size + 15) / 16 * 16 + 16;
        // Data pages and the guard page, whole pages inside the block.
        const size_t pages = (room + mPage - 1) / mPage + 1;
        mBlock = bMalloc(static_cast<int>((pages + 1) * mPage), bMemoryAlignmentFlags(16));
        const uintptr_t base = (reinterpret_cast<uintptr_t>(mBlock) + mPage - 1) / mPage * mPage;
        mGuard = reinterpret_cast<uint8_t *>(base + (pages - 1) * mPage);
        mData = mGuard - size;
        while (reinterpret_cast<uintptr_t>(mData) % 16 != lead % 16)
            --mData;
        mSize = size;
        if (size)
            std::memcpy(mData, data, size);
        mprotect(mGuard, mPage, PROT_NONE);
    }

    void *mBlock = nullptr;
    uint8_t *mGuard = nullptr;
    uint8_t *mData = nullptr;
    size_t mSize = 0;
    size_t mPage = 0;
};

// Bytes of a bounds chunk laid out for a chunk that starts `lead` bytes past
// a multiple of 16 (the writer counts alignment from its first byte).
inline std::vector<uint8_t> BoundsChunkBytes(const std::vector<BoundsCollection> &collections, size_t lead,
                                             std::vector<BoundsPlacement> *placements = nullptr) {
    ChunkWriter w;
    for (size_t i = 0; i < lead; ++i)
        w.WriteU8(0);
    std::string error;
    std::vector<BoundsPlacement> placed;
    if (!WriteBoundsChunk(w, collections, &placed, error))
        return {};
    for (BoundsPlacement &p : placed) {
        p.mSubChunk -= lead;
        p.mCollection -= lead;
        p.mClouds -= lead;
    }
    if (placements)
        *placements = std::move(placed);
    return std::vector<uint8_t>(w.Bytes().begin() + static_cast<long>(lead), w.Bytes().end());
}

// The same, for a chunk that ends on a multiple of 16 (as in GuardedBytes);
// lead gets the start modulo 16 that it is laid out for.
inline std::vector<uint8_t> BoundsChunkEndingOn16(const std::vector<BoundsCollection> &collections,
                                                  size_t &lead,
                                                  std::vector<BoundsPlacement> *placements = nullptr) {
    std::vector<uint8_t> bytes;
    for (lead = 0; lead < 16; lead += 4) {
        bytes = BoundsChunkBytes(collections, lead, placements);
        if ((lead + bytes.size()) % 16 == 0)
            return bytes;
    }
    lead = 0;
    return BoundsChunkBytes(collections, 0, placements);
}

// A bounds chunk in guarded arena memory, loaded by the chunk's loader for
// as long as the object lives. Edit may damage the bytes before loading.
class LoadedBounds {
public:
    template <class Edit> LoadedBounds(const std::vector<BoundsCollection> &collections, Edit edit) {
        // The chunk ends on a page boundary, so its start modulo 16 follows
        // from its size; the writer lays it out for that start.
        size_t lead = 0;
        std::vector<uint8_t> bytes = BoundsChunkEndingOn16(collections, lead, &mPlacements);
        edit(bytes, mPlacements);
        mMemory = new GuardedBytes(bytes, lead);
        mLoaded = LoaderBounds(Chunk());
    }
    explicit LoadedBounds(const std::vector<BoundsCollection> &collections)
        : LoadedBounds(collections, [](std::vector<uint8_t> &, const std::vector<BoundsPlacement> &) {}) {}
    ~LoadedBounds() {
        Unload();
        delete mMemory;
    }
    LoadedBounds(const LoadedBounds &) = delete;
    LoadedBounds &operator=(const LoadedBounds &) = delete;

    void Unload() {
        if (mLoaded)
            UnloaderBounds(Chunk());
        mLoaded = 0;
    }
    bChunk *Chunk() const { return reinterpret_cast<bChunk *>(mMemory->Data()); }
    uint8_t *Bytes() const { return mMemory->Data(); }
    const CollisionGeometry::Collection *At(size_t collection) const {
        return reinterpret_cast<const CollisionGeometry::Collection *>(Bytes() +
                                                                       mPlacements[collection].mCollection);
    }
    CollisionGeometry::Bounds *Record(size_t collection, int node) const {
        return reinterpret_cast<CollisionGeometry::Bounds *>(Bytes() +
                                                             mPlacements[collection].RecordAt(node));
    }

    std::vector<BoundsPlacement> mPlacements;
    GuardedBytes *mMemory = nullptr;
    int mLoaded = 0;
};

// A node of a test collection; positions and sizes in metres.
inline BoundsNode MakeNode(const char *name, int parent, uint16_t flags, float x = 0, float y = 0,
                           float z = 0, float hx = 0.5f, float hy = 0.5f, float hz = 0.5f) {
    BoundsNode n;
    n.mName = name && *name ? stringhash32(name) : 0;
    n.mParent = parent;
    n.mFlags = flags;
    n.mPosition[0] = x;
    n.mPosition[1] = y;
    n.mPosition[2] = z;
    n.mHalf[0] = hx;
    n.mHalf[1] = hy;
    n.mHalf[2] = hz;
    return n;
}

inline BoundsCollection MakeCollection(const char *name, std::vector<BoundsNode> nodes) {
    BoundsCollection c;
    c.mName = stringhash32(name);
    c.mNodes = std::move(nodes);
    return c;
}
