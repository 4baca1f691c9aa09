// Object-state blocks: state that outlives a runtime object, kept by
// collection key in one fixed buffer, allocated by bumping a free pointer
// and compacted when an allocation does not fit.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Gameplay/Core/GManagerBase.hpp"

namespace {

constexpr uint32_t kHeaderBytes = sizeof(GManagerBase::ObjectStateBlockHeader);

// Header, data and padding to a multiple of 16.
uint32_t PaddedBlockBytes(uint32_t size) {
    // A header and data of 20 bytes together take 32, and 32 stay 32. SavePersistentStateBlocks
    // and DefragObjectStateStorage both step by this length.
    return static_cast<uint32_t>((uint64_t(size) + kHeaderBytes + 15) & ~uint64_t(15));
}

} // namespace

void *GManagerBase::AllocObjectStateBlock(uint32_t key, uint32_t size, bool persistent) {
    if (!mObjectStateBuffer)
        return nullptr;
    // Both maps are indexed by the shifted key, while the header keeps the full one, so code that
    // starts from a header has to shift again before a lookup.
    const uint32_t mapKey = key >> mCollectionKeyShiftTo32;
    ObjectStateMap &map = persistent ? mPersistentStateBlocks : mSessionStateBlocks;
    auto it = map.find(mapKey);
    if (it != map.end()) {
        ObjectStateBlockHeader *h = it->second;
        // A block that is large enough is reused with its contents left as they were. Its recorded
        // size shrinks with the request: a 64-byte block reused for 40 bytes is replaced, not
        // reused, when 60 are asked for later.
        if (h->mSize >= size) {
            h->mSize = size;
            return h + 1;
        }
        ClearObjectStateBlock(key);
    }
    // The sum is made in 64 bits. In 32 bits a size of 0xFFFFFFF0 plus 23 would wrap to 7, round
    // down to 0 and seem to fit.
    const uint64_t needed = (uint64_t(size) + 23) & ~uint64_t(15);
    auto freeBytes = [this] {
        return static_cast<uint64_t>(mObjectStateBuffer + mObjectStateBufferSize - mObjectStateBufferFree);
    };
    if (needed > freeBytes()) {
        DefragObjectStateStorage();
        if (needed > freeBytes())
            return nullptr;
    }
    auto *h = reinterpret_cast<ObjectStateBlockHeader *>(mObjectStateBufferFree);
    mObjectStateBufferFree += needed;
    // SavePersistentStateBlocks copies padding along with the data, so a new persistent block
    // starts zeroed. A session block starts with whatever bytes the buffer held there.
    if (persistent)
        std::memset(h, 0, static_cast<size_t>(needed));
    h->mKey = key;
    h->mSize = size;
    map[mapKey] = h;
    return h + 1;
}

// Session blocks are searched first. The pointer stays good only until the storage is next
// compacted, which any allocation may cause.
void *GManagerBase::GetObjectStateBlock(uint32_t key) const {
    const uint32_t mapKey = key >> mCollectionKeyShiftTo32;
    auto it = mSessionStateBlocks.find(mapKey);
    if (it != mSessionStateBlocks.end())
        return it->second + 1;
    it = mPersistentStateBlocks.find(mapKey);
    return it != mPersistentStateBlocks.end() ? it->second + 1 : nullptr;
}

// Only the map entries go. The bytes stay occupied until DefragObjectStateStorage next runs.
void GManagerBase::ClearObjectStateBlock(uint32_t key) {
    const uint32_t mapKey = key >> mCollectionKeyShiftTo32;
    mSessionStateBlocks.erase(mapKey);
    mPersistentStateBlocks.erase(mapKey);
}

void GManagerBase::ClearAllSessionData() {
    mSessionStateBlocks.clear();
    DefragObjectStateStorage();
}

// Slides the live blocks down to the start of the buffer, in address order, and sets the free
// pointer behind the last one. Data pointers handed out earlier may then point at other bytes and
// have to be fetched again.
void GManagerBase::DefragObjectStateStorage() {
    if (!mObjectStateBuffer)
        return;
    std::vector<ObjectStateBlockHeader *> blocks;
    blocks.reserve(mSessionStateBlocks.size() + mPersistentStateBlocks.size());
    for (const auto &kv : mSessionStateBlocks)
        blocks.push_back(kv.second);
    for (const auto &kv : mPersistentStateBlocks)
        blocks.push_back(kv.second);
    // In address order a block's destination is never above its source, so a move cannot overwrite
    // a block that is still waiting.
    std::sort(blocks.begin(), blocks.end());
    uint8_t *to = mObjectStateBuffer;
    for (ObjectStateBlockHeader *h : blocks) {
        const uint32_t bytes = PaddedBlockBytes(h->mSize);
        // Size and key are read before the move, because source and destination may overlap and
        // the old header may be overwritten.
        const uint32_t mapKey = h->mKey >> mCollectionKeyShiftTo32;
        auto *moved = reinterpret_cast<ObjectStateBlockHeader *>(to);
        if (moved != h) {
            std::memmove(to, h, bytes);
            auto s = mSessionStateBlocks.find(mapKey);
            if (s != mSessionStateBlocks.end() && s->second == h)
                s->second = moved;
            auto p = mPersistentStateBlocks.find(mapKey);
            if (p != mPersistentStateBlocks.end() && p->second == h)
                p->second = moved;
        }
        to += bytes;
    }
    mObjectStateBufferFree = to;
}

bool GManagerBase::SavePersistentStateBlocks(uint8_t *&position, const uint8_t *base, uint32_t size,
                                             uint32_t &count) const {
    // The count covers every persistent block and is set before the first is written, so it does
    // not tell how many were written when the result is false.
    count = static_cast<uint32_t>(mPersistentStateBlocks.size());
    for (const auto &kv : mPersistentStateBlocks) {
        const uint32_t bytes = PaddedBlockBytes(kv.second->mSize);
        if (position < base || position + bytes > base + size)
            return false;
        std::memcpy(position, kv.second, bytes);
        position += bytes;
    }
    return true;
}

// Stops at the first block that does not fit before `end`; blocks restored up to then remain. A
// block that gets no storage is skipped, and reading goes on with the next.
void GManagerBase::LoadPersistentStateBlocks(const uint8_t *&position, const uint8_t *end, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        ObjectStateBlockHeader h;
        if (!position || end - position < static_cast<ptrdiff_t>(kHeaderBytes))
            return;
        std::memcpy(&h, position, sizeof(h));
        // In 64 bits: a size near 4 GiB must not wrap to a short block.
        const uint64_t bytes = (uint64_t(h.mSize) + kHeaderBytes + 15) & ~uint64_t(15);
        if (static_cast<uint64_t>(end - position) < bytes)
            return;
        if (void *data = AllocObjectStateBlock(h.mKey, h.mSize, true))
            std::memcpy(data, position + kHeaderBytes, h.mSize);
        position += bytes;
    }
}
