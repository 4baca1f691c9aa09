// The car loader's pool: sizing, making room by unloading what nobody holds,
// and compacting it by moving live blocks down into the holes.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Lumivex/Texture.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bDebug.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bTicker.hpp"
#include "Psx2/src/Lumivex/LumivexE.hpp"
#include "Render/DefragFixer.hpp"
#include "World/CarLoader.hpp"
#include "World/CarSkinManager.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VehicleRenderConn.hpp"

// Scratch state of one compaction pass. DefragmentPool clears it at the start and again at the
// end, so outside a pass CopyStorageSize is 0 and MoveDefragmentAllocation can do only moves that
// need no copy storage. The first NumCopyStorage entries of the two arrays are in use, and their
// sizes add up to CopyStorageSize.
struct _DefragmentParams {
    int NumCopyStorage;
    int CopyStorageSize;
    int CopyStorageSizes[8];
    void *CopyStorageMem[8];
    int LargestAllocationSize;
    char LargestAllocationName[64];
    void *pFirstHole;
    int NumHoleFillingAllocations;
    int NumDefrags;
    void *pAllocation;
    void *pNewAllocation;
    char AllocationName[64];
};

_DefragmentParams DefragmentParams;

namespace {

constexpr int kMaxPoolAllocations = 1152;
constexpr int kMaxHoleFillers = 1152;

// Freed small blocks wait in the pool's cache; probes for the lowest free
// address must see them as free.
void ReturnCached() {
    if (CarLoaderMemoryPoolNumber >= 0 && MemoryPools[CarLoaderMemoryPoolNumber])
        MemoryPools[CarLoaderMemoryPoolNumber]->ReturnCachedBlocks();
}

// Without top the block comes from the low end of the pool, which the compaction probes depend on;
// with top it comes from the high end. Callers test for pool number -1 first, because ORing -1 in
// would set every flag bit.
int Flags128(bool top = false) {
    return CarLoaderMemoryPoolNumber | 0x2000 | (top ? MEMORY_FLAG_TOP : 0);
}

// A null name becomes an empty string and a long one is cut to 63 characters plus the terminator.
void CopyName(char (&out)[64], const char *name) {
    std::snprintf(out, sizeof(out), "%.63s", name ? name : "");
}

} // namespace

// The old pool is closed before a new one is made, so a size of zero or less just closes it, and a
// failure further down leaves the loader with no pool at all.
void CarLoader::SetMemoryPoolSize(int bytes) {
    if (bytes == MemoryPoolSize)
        return;
    if (MemoryPoolMem) {
        UnloadUnallocatedRideInfos(0);
        // Data of a configuration that is still loaded lies in this block, so the pool keeps its
        // old size rather than pull the memory away from under it.
        if (NumLoadedRideInfos > 0) {
            bReleasePrintf("CarLoader: %d configuration(s) still held; the car pool stays\n",
                           NumLoadedRideInfos);
            return;
        }
        // The pool is closed while its backing block still exists, and only then does the block go
        // back to the track-streaming pool. The number returns to -1 because the other pool
        // functions test for that before they touch MemoryPools or allocate.
        bCloseMemoryPool(CarLoaderMemoryPoolNumber);
        bFree(MemoryPoolMem);
        MemoryPoolMem = nullptr;
        MemoryPoolSize = 0;
        CarLoaderMemoryPoolNumber = -1;
    }
    if (bytes <= 0)
        return;
    // The block comes from the top of the track-streaming pool, where lent
    // blocks go; without that pool there is no car pool.
    if (TheTrackStreamer.GetMemoryPoolSize() == 0 ||
        !TheTrackStreamer.MakeSpaceInPool(bytes, true, FORCE_DEFRAG_TOP)) {
        bReleasePrintf("CarLoader: no room for the %d-byte car pool in the track-streaming pool\n", bytes);
        return;
    }
    void *block = bMalloc(bytes, TrackStreamer::kPoolNumber | MEMORY_FLAG_TOP | bMemoryAlignmentFlags(128));
    // A missing block yields -1 here, so the one test below covers both a failed allocation and
    // the lack of a free pool number. The members are set only after it, so neither failure leaves
    // them half filled.
    const int pool = block ? bGetFreeMemoryPoolNum() : -1;
    if (pool <= 0) {
        bFree(block);
        return;
    }
    MemoryPoolMem = block;
    MemoryPoolSize = bytes;
    CarLoaderMemoryPoolNumber = pool;
    bInitMemoryPool(pool, block, bytes, "Cars");
    bSetMemoryPoolDebugFill(pool, false);
    // Reversed: an allocation without the top flag takes the lowest address.
    bSetMemoryPoolTopDirection(pool, !MemoryPoolInfoTable[pool].TopMeansLargerAddress);
}

void CarLoader::FreeUserMemory(void *p) {
    bFree(p);
}

// Keeps servicing the resource loader until nothing is outstanding, since making room may end in
// DefragmentPool, which refuses to run while LoadingInProgress is 1.
bool CarLoader::MakeSpaceInPool(int bytes) {
    bool waited = false;
    while (LoadingInProgress != 0) {
        waited = true;
        ServiceResourceLoading();
    }
    if (waited)
        bPrintf("CarLoader::MakeSpaceInPool() blocking because loading is in progress!\n");
    return MakeSpaceInCarMemoryPool(bytes, 0, false);
}

// Succeeds when two things hold: total free memory reaches min_free (or bytes when min_free is 0),
// and one block of bytes fits. With bytes 1000 and min_free 5000, a pool with 6000 free but a
// largest block of 800 still fails the second test. Nothing is reserved; the caller allocates
// afterwards.
bool CarLoader::MakeSpaceInCarMemoryPool(int bytes, int min_free, bool defrag_check) {
    if (CarLoaderMemoryPoolNumber < 0)
        return false;
    const int need = min_free != 0 ? min_free : bytes;
    auto short_of_room = [&] {
        return bCountFreeMemory(CarLoaderMemoryPoolNumber) < need || bLargestMalloc(Flags128()) < bytes;
    };
    // Each round gives up one thing and measures again, so no more is unloaded than needed. The
    // loop also ends when nothing is left to remove, which is why the test is repeated after it.
    while (short_of_room())
        if (!RemoveSomethingFromCarMemoryPool(true, true))
            break;
    if (short_of_room())
        return false;
    // Looks for free space that lies wholly below the streaming pack headers. The probe allocates
    // from the top end, so if even that lands beneath the lowest header, compaction can bring the
    // headers down. With a probe ending at 0x1000, a lowest header at 0x1081 triggers it and one
    // at 0x1080 does not.
    if (defrag_check) {
        void *lowest = nullptr;
        auto consider = [&](eStreamPackLoader &loader) {
            for (eStreamingPack *p : loader.LoadedStreamingPackList) {
                void *entries[2];
                const int n = p->GetHeaderMemoryEntries(entries, 0, 2);
                for (int i = 0; i < n; ++i)
                    if (bIsInMemoryPool(CarLoaderMemoryPoolNumber, entries[i]) &&
                        (!lowest || entries[i] < lowest))
                        lowest = entries[i];
            }
        };
        consider(StreamingTexturePackLoader);
        consider(StreamingSolidPackLoader);
        ReturnCached();
        void *probe = bytes > 0 ? bMalloc(bytes, Flags128(true)) : nullptr;
        const char *probeEnd = probe ? static_cast<char *>(probe) + bytes : nullptr;
        bFree(probe);
        if (lowest && probe && static_cast<char *>(lowest) >= probeEnd + 129)
            DefragmentPool();
    }
    return true;
}

// Gives things up in order of cost: first a configuration nobody holds, then skin temporaries
// followed by compaction, then permanent skin layers of a loaded configuration. True means
// something changed and the caller should measure again; false means this call found nothing more
// it was allowed to give up.
bool CarLoader::RemoveSomethingFromCarMemoryPool(bool allow_skins_and_defrag, bool allow_permanent_skins) {
    for (LoadedRideInfo *r : LoadedRideInfoList)
        if (r->NumInstances == 0 && UnloadRideInfo(r, false))
            return true;
    if (!allow_skins_and_defrag)
        return false;
    // The temporaries go first so that the compaction can also close the gaps they leave.
    // DefragmentPool clears MayNeedDefragmentation, so a repeated call falls through to the next
    // stage unless something has set the flag again.
    UnloadAllSkinTemporaries();
    if (DefragmentPool())
        return true;
    if (!allow_permanent_skins)
        return false;
    // The first pass skips high-priority configurations and the second considers all of them, so a
    // high-priority car loses its skin layers only after no other car had any to give.
    for (int pass = 0; pass < 2; ++pass)
        for (LoadedRideInfo *r : LoadedRideInfoList) {
            if (pass == 0 && r->HighPriority)
                continue;
            LoadedSkin *skin = &r->TheLoadedSkin;
            if (skin->LoadStatePerm != CARLOADSTATE_LOADED || skin->NumLoadedSkinLayersPerm == 0)
                continue;
            if (UnloadSkinPerms(skin) > 0) {
                eFixupReplacementTextureTables();
                RefreshAllRenderInfo(static_cast<int>(r->TheRideInfo.Type));
                return true;
            }
        }
    // Exhausted: the callers place the data elsewhere or go without it.
    PrintMemoryUsage(false);
    return false;
}

// Collects scratch memory outside the car pool, always from the pool with the largest free block,
// until it matches the largest block to be moved. For a 900 KB block and pools offering 500, 300
// and 200 KB, the pieces are 500, 300 and 100. The total may fall short; DefragmentPool then
// leaves the bigger blocks where they are.
void CarLoader::AllocateDefragmentStorage() {
    static const char *const kPools[] = {"Main Pool", "Track Streaming", "Audio Memory Pool",
                                         "Speech Cache Memory Pool", "FEngMemoryPool"};
    _DefragmentParams &d = DefragmentParams;
    while (d.CopyStorageSize < d.LargestAllocationSize && d.NumCopyStorage < 8) {
        int bestPool = -1, best = 0;
        for (const char *name : kPools) {
            const int n = bGetMemoryPoolNum(name);
            if (n < 0 || n == CarLoaderMemoryPoolNumber)
                continue;
            const int largest = bLargestMalloc(n);
            if (largest > best) {
                best = largest;
                bestPool = n;
            }
        }
        if (bestPool < 0 || best <= 0)
            break;
        const int size = std::min(d.LargestAllocationSize - d.CopyStorageSize, best);
        void *mem = bMalloc(size, bestPool);
        if (!mem)
            break;
        d.CopyStorageMem[d.NumCopyStorage] = mem;
        d.CopyStorageSizes[d.NumCopyStorage] = size;
        d.CopyStorageSize += size;
        ++d.NumCopyStorage;
    }
}

void CarLoader::FreeDefragmentStorage() {
    _DefragmentParams &d = DefragmentParams;
    for (int i = 0; i < d.NumCopyStorage; ++i)
        bFree(d.CopyStorageMem[i]);
    d.NumCopyStorage = 0;
    d.CopyStorageSize = 0;
}

void *MoveDefragmentAllocation(void *new_address, void *allocation, int size) {
    _DefragmentParams &d = DefragmentParams;
    const int pool = bGetMallocPool(allocation);
    // A direct move needs the old block to start at least size + 1152 bytes above the target, so
    // that both can exist at once. For 4096 bytes going to 0x10000 that means an old address of
    // 0x11480 or higher. Anything nearer goes through the copy storage.
    const bool direct = static_cast<char *>(allocation) >= static_cast<char *>(new_address) + size + 1152;
    if (!direct) {
        // Tested before anything is freed, so a null result here leaves the allocation untouched.
        if (size > d.CopyStorageSize)
            return nullptr;
        int left = size;
        const char *from = static_cast<const char *>(allocation);
        for (int i = 0; i < d.NumCopyStorage && left > 0; ++i) {
            const int n = std::min(left, d.CopyStorageSizes[i]);
            std::memcpy(d.CopyStorageMem[i], from, static_cast<size_t>(n));
            from += n;
            left -= n;
        }
        // The old block can overlap the target range, so it has to be freed before the new address
        // can be claimed. From here until the copy back, the bytes exist for certain only in the
        // copy storage.
        bFree(allocation);
        d.pAllocation = nullptr;
    }
    void *moved = bMallocAt(new_address, size, pool | 0x2000);
    if (moved != new_address) {
        bReleasePrintf("CarLoader: a moved block cannot land at 0x%08x (%d bytes)\n",
                       static_cast<unsigned>(bArenaOffset(new_address)), size);
        bMemoryPrintAllocationsByAddress(pool, 0, 0x7FFFFFFF);
        if (!direct) {
            // Put the data back where it came from, so nothing is lost.
            void *back = bMallocAt(allocation, size, pool | 0x2000);
            if (back) {
                int left = size;
                char *to = static_cast<char *>(back);
                for (int i = 0; i < d.NumCopyStorage && left > 0; ++i) {
                    const int n = std::min(left, d.CopyStorageSizes[i]);
                    std::memcpy(to, d.CopyStorageMem[i], static_cast<size_t>(n));
                    to += n;
                    left -= n;
                }
            }
        }
        return nullptr;
    }
    // In a direct move the old block stays allocated until its bytes have been copied. That is
    // also why the failure path above has nothing to restore for it.
    if (direct) {
        std::memmove(new_address, allocation, static_cast<size_t>(size));
        bFree(allocation);
        d.pAllocation = nullptr;
    } else {
        int left = size;
        char *to = static_cast<char *>(new_address);
        for (int i = 0; i < d.NumCopyStorage && left > 0; ++i) {
            const int n = std::min(left, d.CopyStorageSizes[i]);
            std::memcpy(to, d.CopyStorageMem[i], static_cast<size_t>(n));
            to += n;
            left -= n;
        }
    }
    return new_address;
}

// Finds the owner of a block and lets it move to DefragmentParams.pNewAllocation: a car's solid
// pack file, a vinyl file, or one of the two streaming pack loaders. False means that no owner
// claimed the block or that the move failed, and the block is then treated as staying where it
// was.
bool CarLoader::DefragmentAllocation(void *allocation) {
    _DefragmentParams &d = DefragmentParams;
    const int size = bGetMallocSize(allocation);
    // The file is unloaded before its bytes move and reloaded at the address where they ended up,
    // so nothing set up from the old address stays in use. After a failed move it is reloaded at
    // the old address.
    auto move_resource = [&](ResourceFile *file) {
        file->ManualUnload();
        void *moved = MoveDefragmentAllocation(d.pNewAllocation, allocation, size);
        file->ManualReload(static_cast<bChunk *>(moved ? moved : allocation));
        return moved != nullptr;
    };
    for (LoadedRideInfo *r : LoadedRideInfoList) {
        LoadedSolidPack *p = r->TheLoadedCar.pLoadedSolidPack;
        if (p && p->pResourceFile && p->pResourceFile->pFirstChunk == allocation)
            return move_resource(p->pResourceFile);
    }
    for (LoadedVinylLayer *l : LoadedVinylLayerList)
        if (l->VinylFile && l->VinylFile->pFirstChunk == allocation)
            return move_resource(l->VinylFile);
    eStreamPackLoader *first = LastDefragWasTexture ? &StreamingTexturePackLoader : &StreamingSolidPackLoader;
    eStreamPackLoader *second =
        LastDefragWasTexture ? &StreamingSolidPackLoader : &StreamingTexturePackLoader;
    if (first->DefragmentAllocation(d.pNewAllocation, allocation, size, MoveDefragmentAllocation)) {
        LastDefragWasTexture = first == &StreamingTexturePackLoader;
        return true;
    }
    if (second->DefragmentAllocation(d.pNewAllocation, allocation, size, MoveDefragmentAllocation)) {
        LastDefragWasTexture = second == &StreamingTexturePackLoader;
        return true;
    }
    return false;
}

// Slides live blocks toward the low end so that the free space gathers above them. True means that
// a pass ran, not that any block moved. False means there was nothing to do, no pool, or a load in
// progress.
bool CarLoader::DefragmentPool() {
    if (MayNeedDefragmentation == 0 || CarLoaderMemoryPoolNumber < 0)
        return false;
    if (LoadingInProgress == 1) {
        bAssert(!"car pool defragmentation while a load writes into it");
        return false;
    }
    gCarSkinManager.TaskReset();
    const int pool = CarLoaderMemoryPoolNumber;
    static void *allocations[kMaxPoolAllocations];
    // The list is taken before the hole fillers are allocated, so they never appear in it and the
    // walk does not try to move them.
    const int n = bMemoryGetAllocations(pool, allocations, kMaxPoolAllocations);
    _DefragmentParams &d = DefragmentParams;
    std::memset(&d, 0, sizeof(d));
    for (int i = 0; i < n; ++i)
        if (bGetMallocSize(allocations[i]) > d.LargestAllocationSize) {
            d.LargestAllocationSize = bGetMallocSize(allocations[i]);
            CopyName(d.LargestAllocationName, bGetMallocName(allocations[i]));
        }
    AllocateDefragmentStorage();
    // Blocks are about to change address, so drawing that may still read them has to finish first.
    eWaitUntilRenderingDone();
    gDefragFixer.Init();

    ReturnCached();
    void *hole = bMalloc(128, Flags128());
    d.pFirstHole = hole;
    bFree(hole);
    static void *fillers[kMaxHoleFillers];
    // Plugs gaps below the first 128-byte hole with one-byte blocks; otherwise the small probes in
    // the walk could choose a gap too tight to be useful. With the hole at 0x2000, a filler at
    // 0x1F00 is kept, while one at 0x1F80 is freed and ends the loop.
    for (;;) {
        void *b =
            d.NumHoleFillingAllocations < kMaxHoleFillers ? bMalloc(1, CarLoaderMemoryPoolNumber) : nullptr;
        if (!b)
            break;
        if (static_cast<char *>(b) + 128 < static_cast<char *>(d.pFirstHole)) {
            fillers[d.NumHoleFillingAllocations++] = b;
            continue;
        }
        bFree(b);
        break;
    }

    bool stuck = false;
    for (int i = 0; i < n; ++i) {
        void *a = allocations[i];
        const int s = bGetMallocSize(a);
        if (a <= d.pFirstHole) {
            gDefragFixer.Add(a, s, 0);
            continue;
        }
        if (s > d.CopyStorageSize) {
            stuck = true;
            continue;
        }
        d.pAllocation = a;
        CopyName(d.AllocationName, bGetMallocName(a));
        void *probe = nullptr;
        ReturnCached();
        // While nothing is stuck, the free space below reaches up to this block, so a one-byte
        // probe finds where it starts even if it is smaller than the block. A 4096-byte block at
        // 0x1100 can thus slide into a 256-byte hole at 0x1000. Once a block has stayed put, a
        // hole may end at that block, so the probe must ask for the full size.
        if (stuck)
            probe = bLargestMalloc(Flags128()) >= s ? bMalloc(s, Flags128()) : nullptr;
        else
            probe = bMalloc(1, Flags128());
        bFree(probe);
        // Blocks only ever move down. If the lowest fit lies above this block or there is none, it
        // stays and counts as an obstacle for those after it.
        if (!probe || probe > a) {
            stuck = true;
            continue;
        }
        if (probe == a)
            continue;
        d.pNewAllocation = probe;
        // Signed distance of the move, negative because blocks go down: 0x5000 to 0x3000 gives
        // -0x2000. The global is non-zero only while this one block moves, and the fixer gets 0
        // instead if the move fails.
        ChunkMovementOffset = static_cast<char *>(probe) - static_cast<char *>(a);
        intptr_t offset = ChunkMovementOffset;
        if (!DefragmentAllocation(a)) {
            stuck = true;
            offset = 0;
        }
        ChunkMovementOffset = 0;
        ++d.NumDefrags;
        gDefragFixer.Add(a, s, offset);
    }

    // The fillers had to stay until the walk ended, because every probe relies on those small gaps
    // being taken.
    for (int i = 0; i < d.NumHoleFillingAllocations; ++i)
        bFree(fillers[i]);
    FreeDefragmentStorage();
    std::memset(&d, 0, sizeof(d));
    // Textures and models may have new addresses now, so tables and render info are refreshed. The
    // fixer is initialised again only afterwards, so the moves recorded in the walk are still
    // there during the refresh.
    eFixupReplacementTextureTables();
    RefreshAllRenderInfo(0);
    gDefragFixer.Init();
    MayNeedDefragmentation = 0;
    return true;
}

void CarLoader::PrintMemoryUsage(bool force) {
    const unsigned int now = bGetTicker();
    // Limits the report to one per 2500 on the ticker-difference scale, as a full pool can bring
    // callers here again and again. The first report always passes, and a forced one restarts the
    // interval.
    if (!force && HasPrintedMemory && bGetTickerDifference(LastMemoryPrint, now) < 2500.0f)
        return;
    HasPrintedMemory = true;
    LastMemoryPrint = now;
    if (CarLoaderMemoryPoolNumber < 0) {
        bReleasePrintf("CarLoader: no car pool\n");
        return;
    }
    bReleasePrintf(
        "CarLoader: car pool exhausted: %d of %d bytes free, largest block %d; %d configuration(s), "
        "%d held\n",
        bCountFreeMemory(CarLoaderMemoryPoolNumber), MemoryPoolSize, bLargestMalloc(Flags128()),
        NumLoadedRideInfos, NumAllocatedRideInfos);
    for (LoadedRideInfo *r : LoadedRideInfoList)
        bReleasePrintf("  %s: %d hold(s), state %d, %d skin layer(s), %d vinyl(s)\n", r->Name,
                       r->NumInstances, r->LoadState, r->TheLoadedSkin.NumLoadedSkinLayersPerm,
                       r->TheLoadedSkin.NumLoadedVinylLayers);
}
