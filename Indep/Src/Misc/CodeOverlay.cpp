/*
 * Lends a fixed block of memory to pool 0 for the length of a race. CodeOverlayLoadingGame
 * reserves the block, opens a memory pool on it and makes that the overflow of pool 0;
 * CodeOverlayUnloadingGame undoes this and reports blocks left behind. CodeOverlayMemoryPoolNumber
 * links the two, 0 meaning that no pool is open. The front end's loading call has nothing to wait
 * for and runs its callback before it returns.
 */
#include "Misc/CodeOverlay.hpp"

#include "Nokra/bFunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "PSX2Platform.hpp"

int EnableCodeOverlay = 1;
int EnableCodeOverlayDebuggingOnly = 0;
int CodeOverlayFirstTime = 1;
int CodeOverlayMemoryPoolNumber = 0;
int CodeOverlayLeakedBlocks = 0;

namespace {
unsigned char *gRegion = nullptr;
void (*CodeOverlayCallback)(void *) = nullptr;
} // namespace

// The block is kept for later races once it is had; a failed allocation leaves null, so the next
// call tries again.
unsigned char *GetCodeOverlayRegion() {
    if (!gRegion)
        gRegion = static_cast<unsigned char *>(bMalloc(kCodeOverlaySize, bMemoryAlignmentFlags(128)));
    return gRegion;
}

void CodeOverlayFlushCaches() {
    FlushCaches();
}

void CodeOverlayLoadingFrontend(void (*callback)(void *), void *param) {
    if (!EnableCodeOverlay && !EnableCodeOverlayDebuggingOnly) {
        if (callback)
            callback(param);
        return;
    }
    // The front end's code is always resident: nothing to compare or read.
    CodeOverlayFirstTime = 0;
    if (callback)
        callback(param);
}

void CodeOverlayLoadedFrontendCallback(void *param, int) {
    CodeOverlayFlushCaches();
    if (CodeOverlayCallback) {
        void (*callback)(void *) = CodeOverlayCallback;
        CodeOverlayCallback = nullptr;
        callback(param);
    }
}

void CodeOverlayUnloadingFrontend() {}

void CodeOverlayLoadingGame() {
    if (!EnableCodeOverlay && !EnableCodeOverlayDebuggingOnly)
        return;
    CodeOverlayFirstTime = 0;
    unsigned char *region = GetCodeOverlayRegion();
    if (!region)
        return;
    // In this mode the region is only filled with a pattern. No pool is opened, the pool number
    // stays as it was and unloading finds nothing to close.
    if (EnableCodeOverlayDebuggingOnly) {
        for (int at = 0; at + 16 <= kCodeOverlaySize; at += 8) {
            uint32_t pair[2] = {13, 0x03E00008};
            __builtin_memcpy(region + at, pair, 8);
        }
        CodeOverlayFlushCaches();
        return;
    }
    uint32_t range[2] = {0, static_cast<uint32_t>(kCodeOverlaySize)};
    bFunkCallSync("VANTREL", 55, range, 8, nullptr, 0);
    int pool = bGetFreeMemoryPoolNum();
    if (pool <= 0)
        return;
    CodeOverlayMemoryPoolNumber = pool;
    bInitMemoryPool(pool, region, kCodeOverlaySize, "CodeOverlay");
    CodeOverlayFlushCaches();
    bMemorySetOverflowPoolNumber(0, pool);
}

void CodeOverlayUnloadingGame() {
    if ((!EnableCodeOverlay && !EnableCodeOverlayDebuggingOnly) || CodeOverlayMemoryPoolNumber == 0)
        return;
    // Detached before the count, so pool 0 no longer overflows into a pool that is about to close.
    bMemorySetOverflowPoolNumber(0, -1);
    // A block left in the pool is lost when the code is read back over it:
    // report it as a leak and go on, the game itself is unharmed.
    void *live[64];
    // The list takes 64 blocks, so a count of 64 may stand for more; the first eight are named.
    int count = bMemoryGetAllocations(CodeOverlayMemoryPoolNumber, live, 64);
    CodeOverlayLeakedBlocks = count;
    if (count > 0) {
        bReleasePrintf("CodeOverlay: %s%d block(s) still allocated in the overlay pool are leaked\n",
                       count == 64 ? "at least " : "", count);
        for (int i = 0; i < count && i < 8; ++i)
            bReleasePrintf("CodeOverlay:   leaked %d bytes \"%s\"\n", bGetMallocSize(live[i]),
                           bGetMallocName(live[i]) ? bGetMallocName(live[i]) : "");
    }
    bCloseMemoryPool(CodeOverlayMemoryPoolNumber);
    CodeOverlayMemoryPoolNumber = 0;
}
