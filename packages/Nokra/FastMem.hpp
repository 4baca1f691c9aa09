#pragma once
// The small-block allocator: 64 free lists of 16-byte size classes up to
// 1,024 bytes, carved from large blocks and never given back to the pools.
// Pieces carry no header, so Free needs the size the caller allocated.

#include "Nokra/bAllocator.hpp"

#include <cstddef>
#include <cstdint>

class FastMem {
public:
    static constexpr int NUM_LISTS = 64;
    static constexpr uint32_t MAX_PIECE = 1024;
    // In the sanitizer build every piece carved or donated is followed by
    // 16 bytes that stay poisoned, so that an overrun into the next piece is
    // reported; release builds carve the pieces with no gap.
#if defined(TW_ASAN)
    static constexpr uint32_t GUARD = 16;
#else
    static constexpr uint32_t GUARD = 0;
#endif

    constexpr FastMem() = default;
    FastMem(Qiv::Allocator::IAllocator *allocator, uint32_t bytes, const char *name, uint32_t expansionSize,
            uint32_t trackMax);
    ~FastMem();
    FastMem(const FastMem &) = delete;
    FastMem &operator=(const FastMem &) = delete;

    void Init();
    void *Alloc(uint32_t size, const char *name);
    void Free(void *p, uint32_t size, const char *name = nullptr);
    // Hands foreign memory (reclaimed code space) to the size-class lists for good.
    void DonateExtra(void *p, uint32_t size);
    void Deinit();
    void DumpRecord();

    bool IsInited() const {
        return mInited;
    }
    void *GetFreeListHead(int i) const {
        return mFreeLists[i];
    }
    uint8_t *GetBlock() const {
        return mBlock;
    }
    uint32_t GetUsed() const {
        return mUsed;
    }
    uint32_t GetDonated() const {
        return mDonated;
    }

    void *mFreeLists[NUM_LISTS] = {};
    const char *mName = nullptr;
    uint32_t mExpansionSize = 0;
    // While non-zero the allocator does not grow.
    uint32_t mLocks = 0;
    bool mInited = false;
    uint8_t *mBlock = nullptr;
    uint32_t mBytes = 0;
    uint32_t mUsed = 0;
    uint32_t mDonated = 0;
    uint32_t mAlloc[NUM_LISTS] = {};
    uint32_t mAvail[NUM_LISTS] = {};
    uint32_t mAllocOver = 0;
    Qiv::Allocator::IAllocator *mAllocator = nullptr;
    void *mTrack = nullptr;
    uint32_t mTrackMax = 0;
    uint32_t mTrackCount = 0;

private:
    void *CoreAlloc(uint32_t size, const char *name);
    void CoreFree(void *p);
    void CoreSetup();
    bool CreateBlock(int i);
    bool AssignToFree(uint32_t s);
    bool SplitOrExpand();
    void Give(uint32_t s);
};

class ConsoleDumpRecorder {
public:
    void ReportBlockSize(uint32_t) {}
    void ReportBlockKind(const char *) {}
};

extern FastMem gFastMem;

// Defines Class's operator new and delete on gFastMem, the blocks named
// after the class.
#define FASTMEM_CLASS_OPERATORS(Class)                                                                       \
    void *Class::operator new(std::size_t size) noexcept {                                                   \
        return gFastMem.Alloc(static_cast<uint32_t>(size), #Class);                                          \
    }                                                                                                        \
    void Class::operator delete(void *p, std::size_t size) {                                                 \
        if (p)                                                                                               \
            gFastMem.Free(p, static_cast<uint32_t>(size), #Class);                                           \
    }

namespace UMemory {
void Free(void *p);
}
