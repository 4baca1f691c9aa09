/*
 * Serves small requests from free lists, one for each 16-byte size step, and passes requests above
 * MAX_PIECE to the allocator behind it. When a list is empty, Alloc has CreateBlock carve a piece
 * from the current block; the piece goes onto its list through Free and is then taken off it. If
 * the block is used up and expansion is on, a new block is chained to the old one. Pieces carry no
 * size, so the caller must give Free the size it asked Alloc for.
 */
#include "Nokra/FastMem.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSanitize.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Constant-initialised: static constructors may allocate before main.
constinit FastMem gFastMem;

namespace {
// What the start-up code sets up; used when the first Alloc comes earlier.
constexpr uint32_t EMERGENCY_BYTES = 588800;
constexpr const char *EMERGENCY_NAME = "gFastMem";
constexpr uint32_t EMERGENCY_EXPANSION = 8192;
constexpr uint32_t EMERGENCY_TRACK = 412;
constexpr uint32_t BLOCK_HEADER = 16;

// Stands at the front of each block when expansion is on, linking the blocks for Deinit. With
// 8-byte pointers it is 8 + 4 + 4 = 16 bytes, which keeps the first piece on the 16-byte grid.
struct BlockHeader {
    uint8_t *Previous;
    uint32_t Size;
    uint32_t Unused;
};
static_assert(sizeof(BlockHeader) == BLOCK_HEADER);
} // namespace

FastMem::FastMem(Qiv::Allocator::IAllocator *allocator, uint32_t bytes, const char *name,
                 uint32_t expansionSize, uint32_t trackMax)
    : mName(name), mExpansionSize(expansionSize), mBytes(bytes), mAllocator(allocator), mTrackMax(trackMax) {
    CoreSetup();
}

FastMem::~FastMem() {
    if (mBlock)
        Deinit();
}

// Reached from CreateBlock when a small Alloc finds nothing set up, which is also the case after
// Deinit. mAllocator is left as it is.
void FastMem::Init() {
    if (mInited)
        return;
    mBytes = EMERGENCY_BYTES;
    mName = EMERGENCY_NAME;
    mExpansionSize = EMERGENCY_EXPANSION;
    mTrackMax = EMERGENCY_TRACK;
    CoreSetup();
}

void *FastMem::CoreAlloc(uint32_t size, const char *name) {
    if (mAllocator) {
        using namespace Qiv::Allocator;
        TagValuePair nameTag{};
        nameTag.mTag = ATT_NAME;
        nameTag.mValue.mPointer = name;
        nameTag.mNext = nullptr;
        TagValuePair high{};
        high.mTag = ATT_ALLOC_HIGH;
        high.mValue.mInt = 1;
        // The tags form a list, high first and then the name; they live on the stack, for the
        // length of this call.
        high.mNext = &nameTag;
        return mAllocator->Alloc(size, &high);
    }
    // bMalloc takes an int, and a larger size would turn negative.
    if (size > 0x7FFFFFFF)
        return nullptr;
    return bMalloc(static_cast<int>(size), 0);
}

// Takes the same branch as CoreAlloc, so mAllocator must not change while memory from it is still
// held.
void FastMem::CoreFree(void *p) {
    if (mAllocator)
        mAllocator->Free(p, 0);
    else
        bFree(p);
}

// Forgets the lists and the block without freeing them, so it must not run while a block is held.
void FastMem::CoreSetup() {
    for (int i = 0; i < NUM_LISTS; i++) {
        mFreeLists[i] = nullptr;
        mAlloc[i] = mAvail[i] = 0;
    }
    mAllocOver = 0;
    mTrack = nullptr;
    mTrackCount = 0;
    mDonated = 0;
    mUsed = 0;
    mBlock = static_cast<uint8_t *>(mBytes ? CoreAlloc(mBytes, mName) : nullptr);
    if (!mBlock) {
        // Nothing to carve from; growth may still supply a block.
        mBytes = 0;
    } else if (mExpansionSize != 0) {
        BlockHeader *h = reinterpret_cast<BlockHeader *>(mBlock);
        h->Previous = nullptr;
        h->Size = mBytes;
        h->Unused = 0;
        // Carving starts behind the header; without expansion there is none and mUsed stays 0.
        mUsed = BLOCK_HEADER;
    }
    // Set even when no block was obtained, so that CreateBlock does not call Init and overwrite
    // the settings.
    mInited = true;
}

// Every small piece still in use becomes invalid here. mExpansionSize decides whether the blocks
// have headers to follow, so it is cleared after the walk.
void FastMem::Deinit() {
    if (mExpansionSize != 0) {
        uint8_t *b = mBlock;
        while (b) {
            // Read before CoreFree, because the link lies in the block being freed.
            uint8_t *prev = reinterpret_cast<BlockHeader *>(b)->Previous;
            CoreFree(b);
            b = prev;
        }
    } else if (mBlock) {
        CoreFree(mBlock);
    }
    for (int i = 0; i < NUM_LISTS; i++) {
        mFreeLists[i] = nullptr;
        mAlloc[i] = mAvail[i] = 0;
    }
    mBlock = nullptr;
    mName = nullptr;
    mBytes = mUsed = mDonated = mExpansionSize = 0;
    mAllocOver = 0;
    mTrackMax = mTrackCount = 0;
    mInited = false;
}

void FastMem::Free(void *p, uint32_t size, const char *) {
    if (!p)
        return;
    if (size >= 1 && size <= MAX_PIECE) {
        // Sizes 33 to 48 share list 2, so 40 bytes come back as a 48-byte piece. A size from
        // another step would put the piece on the wrong list.
        int i = static_cast<int>((size - 1) / 16);
        // A free piece is poisoned whole; its link is kept inside it.
        bPoisonMemory(p, static_cast<size_t>(i + 1) * 16);
        bStoreHiddenLink(p, mFreeLists[i]);
        mFreeLists[i] = p;
        return;
    }
    if (size > MAX_PIECE)
        CoreFree(p);
}

void FastMem::DonateExtra(void *p, uint32_t size) {
    if (!p)
        return;
    // Foreign memory never reaches CoreFree: it is cut into pieces of at
    // most 1,024 bytes on a 16-byte grid.
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t start = (a + 15) & ~static_cast<uintptr_t>(15);
    // Nothing is left after rounding up; returning here also keeps the subtraction below from
    // wrapping. For address 0x1008 and 100 bytes, start is 0x1010 and left is 92 cut to 80.
    if (start - a >= size)
        return;
    uint32_t left = static_cast<uint32_t>((size - (start - a)) & ~15u);
    uint8_t *q = reinterpret_cast<uint8_t *>(start);
    while (left >= 16 + GUARD) {
        uint32_t piece = left - GUARD > MAX_PIECE ? MAX_PIECE : left - GUARD;
        Free(q, piece);
        bPoisonMemory(q + piece, GUARD);
        mDonated += piece;
        q += piece + GUARD;
        left -= piece + GUARD;
    }
}

// The caller must have made sure that s + GUARD bytes are left in the block.
void FastMem::Give(uint32_t s) {
    uint8_t *piece = mBlock + mUsed;
    mUsed += s + GUARD;
    bPoisonMemory(piece + s, GUARD);
    Free(piece, s);
}

bool FastMem::SplitOrExpand() {
    if (mExpansionSize == 0 || mLocks != 0)
        return false;
    uint8_t *b = static_cast<uint8_t *>(CoreAlloc(mExpansionSize, mName));
    if (!b)
        return false;
    BlockHeader *h = reinterpret_cast<BlockHeader *>(b);
    // From here on mBytes and mUsed describe the new block alone, so whatever was left of the old
    // one must have been handed out before.
    h->Previous = mBlock;
    h->Size = mExpansionSize;
    h->Unused = 0;
    mBlock = b;
    mBytes = mExpansionSize;
    mUsed = BLOCK_HEADER;
    return true;
}

bool FastMem::AssignToFree(uint32_t s) {
    if (mUsed + s + GUARD > mBytes) {
        if (mBlock) {
            // The rest of the block is cut into small pieces for the lists, as carving never
            // returns to it after an expansion. They stay usable even if the expansion then fails.
            if (mBytes - mUsed > 16 + GUARD && mUsed % 32 != 0)
                Give(16);
            while (mBytes - mUsed > 32 + GUARD)
                Give(32);
        }
        if (!SplitOrExpand())
            return false;
        // An expansion smaller than the piece cannot serve it.
        if (mUsed + s + GUARD > mBytes)
            return false;
    }
    Give(s);
    return true;
}

bool FastMem::CreateBlock(int i) {
    if (!mInited)
        Init();
    uint32_t s = static_cast<uint32_t>(i + 1) * 16;
    // True for powers of two: 64 & 63 is 0, while 48 & 47 is 32. Those sizes are moved to a
    // rounder offset in the block first, and the padding is not lost but goes onto the lists of
    // smaller pieces.
    if ((s & (s - 1)) == 0) {
        if (s >= 32 && mUsed % 32 != 0)
            if (!AssignToFree(16))
                return false;
        if (s >= 64)
            for (int k = 0; k < 3 && mUsed % 64 != 0; k++)
                if (!AssignToFree(32))
                    return false;
        if (s >= 128) {
            // s is at least 128 here, so to is 128: a larger power of two also gets a 128-byte
            // offset, not one of its own size.
            uint32_t to = s < 128 ? s : 128;
            while (mUsed % to != 0)
                if (!AssignToFree(64))
                    return false;
        }
    }
    return AssignToFree(s);
}

void FastMem::DumpRecord() {
    ConsoleDumpRecorder recorder;
    recorder.ReportBlockSize(mBytes);
    recorder.ReportBlockKind(mName ? mName : "");
}

// Failure differs by size: a small request that cannot be met ends the program, a large one
// returns null. Size 0 returns null as well.
void *FastMem::Alloc(uint32_t size, const char *name) {
    void *p;
    if (size == 0)
        return nullptr;
    if (size <= MAX_PIECE) {
        int i = static_cast<int>((size - 1) / 16);
        if (!mFreeLists[i] && !CreateBlock(i)) {
            DumpRecord();
            EnableReleasePrintf = 1;
            bReleasePrintf("Out of Fastmem memory\n");
            // abort need not flush open streams, so the message is pushed out first.
            std::fflush(nullptr);
            std::abort();
        }
        p = mFreeLists[i];
        mFreeLists[i] = bLoadHiddenLink(p);
        // Just the requested bytes are opened: for 40 bytes in a 48-byte piece the last 8 stay
        // poisoned.
        bUnpoisonMemory(p, size);
    } else {
        p = CoreAlloc(size, name);
        if (!p)
            return nullptr;
    }
    std::memset(p, 0, size);
    return p;
}

// Goes straight to bFree and past the free lists, so a small piece from FastMem must not be passed
// here.
void UMemory::Free(void *p) {
    bFree(p);
}
