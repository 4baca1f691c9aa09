/*
 * Brings bundles from disc into memory, hands their chunks to loaders and later takes them out
 * again. LoadResourceFile creates a ResourceFile, appends it to ResourceFileList and queues its
 * read; the rest happens in ServiceResourceLoading, which pumps the read queue and works on the
 * oldest unfinished file. The read's completion only records the outcome, while unpacking,
 * checking and loading belong to the service call. Progress is tracked in globals, so service has
 * to keep being called, as the wait loops do. A second part relocates loaded bundles by unloading,
 * copying and reloading them range by range.
 */
#include "Misc/ResourceFile.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Misc/LZCompress.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bTicker.hpp"
#include "PSX2Platform.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/bFile.hpp"
#include "ovurcore/filesys/filesys.hpp"

#include <cstring>

bTList<ResourceFile> ResourceFileList;
// Raised in BeginLoading and lowered in ServiceResourceLoading, so empty and failed files count as
// well until they are finished.
int NumResourcesBeingLoaded = 0;
bool CallingDelayedResourceCallbacks = false;
int CurrentlyHotChunking = 0;
intptr_t ChunkMovementOffset = 0;
int PostLoadFixupDisabled = 0;
float MoveChunkMemcpyTime = 0.0f;
int MoveChunkMemcpyAmount = 0;
int PrintChunkLoading = 0;

namespace {

SlotPool *ResourceFileSlotPool = nullptr;

struct DelayedCallback {
    void (*Function)(void *);
    void *Argument;
};

constexpr int kMaxDelayed = 8;
DelayedCallback DelayedResourceCallbacks[kMaxDelayed];
int NumDelayedResourceCallbacks = 0;
DelayedCallback DelayedResourceCallbacksNonRecursive[kMaxDelayed];
int NumDelayedResourceCallbacksNonRecursive = 0;

// The size of a file, -1 when it cannot be opened.
int FileSizeOf(const char *name) {
    return bFileSize(name);
}

// The read keeps a pointer to the file and its buffer, so both must live until
// FileTransferCallback has run; UnloadResourceFile waits for that.
void QueueBundleRead(ResourceFile *file) {
    AddQueuedFile(file->pFirstChunk, file->Filename, file->FileOffset, file->SizeofChunks,
                  ResourceFile::FileTransferCallback, file, nullptr);
}

void RunDelayedCallbacks() {
    CallingDelayedResourceCallbacks = true;
    while (NumDelayedResourceCallbacks > 0) {
        DelayedCallback c = DelayedResourceCallbacks[0];
        for (int i = 1; i < NumDelayedResourceCallbacks; ++i)
            DelayedResourceCallbacks[i - 1] = DelayedResourceCallbacks[i];
        // The entry leaves the list before its function runs, so its slot is free for a callback
        // registered from inside it, and that new one runs in this same loop.
        NumDelayedResourceCallbacks -= 1;
        c.Function(c.Argument);
    }
    CallingDelayedResourceCallbacks = false;
    // The main list is empty at this point, so the held-back callbacks fill it from index 0. If A
    // registers B as nonRecursive, B first runs at the next pass.
    for (int i = 0; i < NumDelayedResourceCallbacksNonRecursive; ++i)
        DelayedResourceCallbacks[i] = DelayedResourceCallbacksNonRecursive[i];
    NumDelayedResourceCallbacks = NumDelayedResourceCallbacksNonRecursive;
    NumDelayedResourceCallbacksNonRecursive = 0;
}

// A bundle that does not walk cleanly cannot be loaded or unloaded safely.
void CheckBundle(const void *chunks, int size, const char *name) {
    unsigned int id = 0;
    int offset = 0;
    const char *text = "";
    if (!bVerifyChunks(chunks, size, &id, &offset, &text))
        PlatformAbort("\"%s\": damaged bundle: chunk 0x%08X at offset 0x%X %s", name ? name : "(unnamed)", id,
                      offset, text ? text : "does not fit");
}

void DestroyResourceFile(ResourceFile *file) {
    // Unloaders run while the chunks and the name still exist, and only for a bundle whose loading
    // finished. A file freed after loading has no pFirstChunk left, so its unloaders are not
    // called.
    if (file->pFirstChunk && file->LoadingFinishedFlag && !file->TransferFailed)
        UnloadChunks(file->pFirstChunk, file->SizeofChunks, file->Filename);
    file->FreeMemory();
    if (file->Filename)
        bFreeSharedString(file->Filename);
    if (file->HotFilename)
        bFreeSharedString(file->HotFilename);
    if (file->AllocationName)
        bFreeSharedString(file->AllocationName);
    delete file;
}

} // namespace

void *ResourceFile::operator new(size_t) {
    return bMalloc(ResourceFileSlotPool);
}

void ResourceFile::operator delete(void *p) {
    if (p)
        bFree(ResourceFileSlotPool, p);
}

void InitResourceLoader() {
    InitResourceLoaderTable();
    if (!ResourceFileSlotPool)
        ResourceFileSlotPool =
            bNewSlotPool(static_cast<int>(sizeof(ResourceFile)), 80, "ResourceFileSlotPool", 0);
}

void ResourceFile::SetAllocationParams(int params, const char *name) {
    AllocationParams = params;
    const char *old = AllocationName;
    // The new string is taken before the old one is released, so name may be the current
    // AllocationName itself.
    AllocationName = bAllocateSharedString(name ? name : "");
    if (old)
        bFreeSharedString(old);
}

void ResourceFile::SetFilename(const char *name) {
    const char *old = Filename;
    Filename = bAllocateSharedString(name ? name : "");
    if (old)
        bFreeSharedString(old);
}

ResourceFile *CreateResourceFile(const char *name, ResourceFileType type, int flags, int fileOffset,
                                 int fileSize) {
    InitResourceLoader();
    ResourceFile *file = ResourceFileSlotPool ? new ResourceFile : nullptr;
    if (!file) {
        PlatformAbort("\"%s\": no resource-file slot left", name);
    }
    // Clearing comes before anything is set: SetAllocationParams releases the previous
    // AllocationName, which must be null here, and the list links are wiped too, so AddTail has to
    // follow.
    std::memset(static_cast<void *>(file), 0, sizeof(ResourceFile));
    file->mEnableFreeMemory = true;
    file->Type = type;
    file->Flags = flags;
    file->FileOffset = fileOffset;
    file->FileSize = fileSize;
    file->Filename = bAllocateSharedString(name);
    file->SetAllocationParams(bMemoryAlignmentFlags(128), name);
    int size = FileSizeOf(file->Filename);
    if (size < 0)
        ReportFileProblem("ResourceLoader", name, "missing from the disc; nothing is loaded from it");
    else if (size < 8)
        ReportFileProblem("ResourceLoader", name,
                          "%d bytes, too short for a bundle; nothing is loaded from it", size);
    // Size 0 marks a file with nothing to load. It still joins the list and completes like the
    // others, so its callback runs.
    file->SizeofChunks = size < 8 ? 0 : size;
    if (file->SizeofChunks != 0 && file->FileSize != 0) {
        // Subtracting instead of adding offset and size avoids overflow, and the earlier tests
        // keep the difference from going negative. With 1000 bytes in the file, offset 900 and
        // size 200 are refused because 200 exceeds the 100 left.
        if (file->FileOffset < 0 || file->FileSize < 0 || file->FileOffset > file->SizeofChunks ||
            file->FileSize > file->SizeofChunks - file->FileOffset) {
            bReleasePrintf("ERROR: \"%s\": range %d+%d lies outside the file (%d bytes)\n", name,
                           file->FileOffset, file->FileSize, file->SizeofChunks);
            file->SizeofChunks = 0;
        } else {
            file->SizeofChunks = file->FileSize;
        }
    }
    file->pFirstChunk = nullptr;
    ResourceFileList.AddTail(file);
    return file;
}

void ResourceFile::AllocateMemory(bool loading_compressed_file) {
    if (SizeofChunks == 0)
        return;
    int p = AllocationParams;
    // The low five bits select the pool. A packed block, which is released again after unpacking,
    // goes to pool 0; an ordinary one falls back to pool 0 only when its own pool has no free
    // block large enough.
    int pool = p & 31;
    if (loading_compressed_file || (Flags & RESOURCE_FLAG_TOP))
        p |= MEMORY_FLAG_TOP;
    if (loading_compressed_file) {
        if (pool != 0)
            p &= ~31;
    } else if (pool != 0 && bLargestMalloc(p) < SizeofChunks) {
        p &= ~31;
    }
    pFirstChunk = static_cast<bChunk *>(bMalloc(SizeofChunks, p));
    if (!pFirstChunk)
        PlatformAbort("\"%s\": no memory for %d bytes", Filename, SizeofChunks);
}

void ResourceFile::FreeMemory() {
    if (pFirstChunk && mEnableFreeMemory)
        bFree(pFirstChunk);
    pFirstChunk = nullptr;
}

void ResourceFile::BeginLoading(void (*callback)(void *), void *param) {
    Callback = callback;
    CallbackParam = param;
    // Counted before the early return, because a file of size 0 is also finished by
    // ServiceResourceLoading, which lowers the count again.
    NumResourcesBeingLoaded += 1;
    if (!pFirstChunk)
        AllocateMemory((Flags & RESOURCE_FLAG_COMPRESSED) != 0);
    if (SizeofChunks == 0)
        return;
    FileTransfersInProgress += 1;
    QueueBundleRead(this);
}

void ResourceFile::FileTransferCallback(void *param, int error) {
    ResourceFile *file = static_cast<ResourceFile *>(param);
    file->FileTransfersInProgress -= 1;
    if (error) {
        // A failed or short read loads nothing.
        bReleasePrintf("ERROR: \"%s\": the read failed; nothing is loaded from it\n", file->Filename);
        // The file is emptied rather than removed: the load step then finds no chunks, marks it
        // loaded and its callback still runs, so files behind it are not held up.
        file->TransferFailed = 1;
        file->FreeMemory();
        file->SizeofChunks = 0;
    }
}

void ResourceFile::LoadResourceIfFileTransferFinished() {
    if (!LoadingFinishedFlag && FileTransfersInProgress == 0) {
        // The flag alone does not decide: a block too short for a header, or without a valid one,
        // is loaded as it stands.
        if ((Flags & RESOURCE_FLAG_COMPRESSED) && pFirstChunk && SizeofChunks >= LZ_HEADER_SIZE) {
            LZHeader header = LZReadHeader(pFirstChunk);
            if (LZValidHeader(&header)) {
                bChunk *compressed = pFirstChunk;
                int compressedSize = SizeofChunks;
                // The sizes the header claims are checked against the file and
                // memory: a bad header is an error of this file, never a skip.
                int claimedBlock = 0, claimedUnpacked = 0;
                if (!LZClaimedSizes(header, claimedBlock, claimedUnpacked) || claimedBlock > compressedSize)
                    PlatformAbort("\"%s\": damaged compressed block: its header claims %u packed and %u "
                                  "unpacked bytes, the file has %d",
                                  Filename, header.CompressedSize, header.UncompressedSize, compressedSize);
                if (claimedUnpacked > bLargestMalloc(0))
                    PlatformAbort(
                        "\"%s\": its compressed block claims %d unpacked bytes, more than memory holds",
                        Filename, claimedUnpacked);
                // AllocateMemory takes its size from SizeofChunks and overwrites pFirstChunk, so
                // the packed block is held in `compressed` and freed after unpacking.
                pFirstChunk = nullptr;
                SizeofChunks = claimedUnpacked;
                if (SizeofChunks != 0) {
                    AllocateMemory(false);
                    int n = LZDecompressBounded(compressed, compressedSize, pFirstChunk, SizeofChunks);
                    if (n != SizeofChunks) {
                        bFree(compressed);
                        PlatformAbort("\"%s\": damaged compressed block", Filename);
                    }
                }
                bFree(compressed);
            }
        }
        if (pFirstChunk && SizeofChunks > 0) {
            CheckBundle(pFirstChunk, SizeofChunks, Filename);
            if (PrintChunkLoading)
                bPrintf("ResourceLoader: loading \"%s\" (%d chunks)\n", Filename,
                        CountTopLevelChunks(pFirstChunk, SizeofChunks));
        }
        LoadTempPermChunks(&pFirstChunk, &SizeofChunks, AllocationParams, AllocationName);
        LoadingFinishedFlag = 1;
    }
    if (LoadingFinishedFlag && !CleanupCompleted)
        CleanupLoadedResource();
}

void ResourceFile::CleanupLoadedResource() {
    // Only the memory goes; the unloaders are not called, so loaders must not keep pointers into
    // such a bundle.
    if (Flags & RESOURCE_FLAG_FREE_AFTER_LOAD) {
        FreeMemory();
        SizeofChunks = 0;
    }
    CleanupCompleted = 1;
}

// The buffer is not freed here, and SizeofChunks is kept because ManualReload uses it as the
// length of the block it is given.
void ResourceFile::ManualUnload() {
    if (pFirstChunk)
        UnloadChunks(pFirstChunk, SizeofChunks, Filename);
    pFirstChunk = nullptr;
}

void ResourceFile::ManualReload(bChunk *chunks) {
    pFirstChunk = chunks;
    if (chunks) {
        CheckBundle(chunks, SizeofChunks, Filename);
        LoadChunks(chunks, SizeofChunks, Filename);
    }
}

ResourceFile *LoadResourceFile(const char *name, ResourceFileType type, int flags, void (*callback)(void *),
                               void *param, int fileOffset, int fileSize) {
    ResourceFile *file = CreateResourceFile(name, type, flags, fileOffset, fileSize);
    file->BeginLoading(callback, param);
    return file;
}

void UnloadResourceFile(ResourceFile *file) {
    if (!file)
        return;
    for (;;) {
        // Sampled before the checks, so file work that arrives during this pass is newer than the
        // value handed to the wait. Files created earlier have to finish first, since service
        // works in list order.
        uint32_t seen = FILESYS_activity();
        if (file->IsLoaded())
            break;
        ServiceResourceLoading();
        if (file->IsLoaded())
            break;
        bWaitForFileWork(seen);
    }
    if (PrintChunkLoading)
        bPrintf("ResourceLoader: unloading \"%s\"\n", file->Filename);
    ResourceFileList.Remove(file);
    DestroyResourceFile(file);
}

ResourceFile *FindResourceFile(const char *name) {
    // Searching from the tail returns the most recently created file when several share a name.
    for (ResourceFile *f = ResourceFileList.GetTail(); f != ResourceFileList.EndOfList(); f = f->GetPrev())
        if (bStrICmp(f->Filename, name) == 0)
            return f;
    return nullptr;
}

ResourceFile *FindResourceFile(ResourceFileType type) {
    for (ResourceFile *f = ResourceFileList.GetTail(); f != ResourceFileList.EndOfList(); f = f->GetPrev())
        if (f->Type == type)
            return f;
    return nullptr;
}

int ServiceResourceLoading() {
    RunDelayedCallbacks();
    ServiceQueuedFiles();
    if (NumResourcesBeingLoaded == 0)
        return 0;
    // Only the first unfinished file is looked at: with A before B, a B whose read ends first
    // still waits until A is loaded, and is finished in a later call.
    ResourceFile *file = ResourceFileList.GetHead();
    while (file != ResourceFileList.EndOfList() && file->IsLoaded())
        file = file->GetNext();
    if (file != ResourceFileList.EndOfList()) {
        file->LoadResourceIfFileTransferFinished();
        if (file->IsLoaded()) {
            // The count drops before the callback, so it no longer includes this file when the
            // callback looks at it or starts another load. The file is not touched afterwards,
            // which lets the callback unload it.
            NumResourcesBeingLoaded -= 1;
            if (file->Callback)
                file->Callback(file->CallbackParam);
        }
    }
    return NumResourcesBeingLoaded;
}

bool IsResourceLoadingComplete() {
    return NumResourcesBeingLoaded == 0 && NumDelayedResourceCallbacks == 0 &&
           NumDelayedResourceCallbacksNonRecursive == 0;
}

void WaitForResourceLoadingComplete() {
    for (;;) {
        uint32_t seen = FILESYS_activity();
        ServiceResourceLoading();
        if (IsResourceLoadingComplete())
            return;
        bWaitForFileWork(seen);
    }
}

bool SetDelayedResourceCallback(void (*fn)(void *), void *arg, bool nonRecursive) {
    DelayedCallback *list = DelayedResourceCallbacks;
    int *count = &NumDelayedResourceCallbacks;
    if (nonRecursive && CallingDelayedResourceCallbacks) {
        list = DelayedResourceCallbacksNonRecursive;
        count = &NumDelayedResourceCallbacksNonRecursive;
    }
    if (*count >= kMaxDelayed) {
        bReleasePrintf("ERROR: more than %d delayed resource callbacks; one refused\n", kMaxDelayed);
        return false;
    }
    list[*count] = {fn, arg};
    *count += 1;
    return true;
}

// The renderer's table fix-up runs here once it exists.
void PostLoadFixup() {
    if (!PostLoadFixupDisabled)
        eFixUpTables();
}

bool LoadTempPermChunks(bChunk **chunks, int *size, int, const char *name) {
    if (!chunks || !*chunks || !size || *size == 0)
        return false;
    // No chunk is temporary on this platform: the whole block loads in place.
    LoadChunks(*chunks, *size, name);
    PostLoadFixup();
    return false;
}

void ResourceFile::DefragmentFunction(void *newAddress, void *oldAddress, int size) {
    for (ResourceFile *f = ResourceFileList.GetTail(); f != ResourceFileList.EndOfList(); f = f->GetPrev()) {
        if (f->pFirstChunk == oldAddress) {
            // The pointer is updated before the chunks move; an address that belongs to no listed
            // file moves nothing.
            f->pFirstChunk = static_cast<bChunk *>(newAddress);
            MoveChunks(newAddress, oldAddress, size, f->Filename);
            return;
        }
    }
}

void MoveChunksRange(void *start, int length, intptr_t offset, const char *name) {
    // Unloading at the old address and loading at the new one lets loaders treat the move as an
    // ordinary unload and load. Source and target overlap whenever the shift is smaller than
    // length, hence the overlapping copy.
    UnloadChunks(static_cast<bChunk *>(start), length, name);
    unsigned int t = bGetTicker();
    bOverlappedMemCpy(static_cast<char *>(start) + offset, start, length);
    MoveChunkMemcpyTime += bGetTickerDifference(t);
    MoveChunkMemcpyAmount += length;
    LoadChunks(reinterpret_cast<bChunk *>(static_cast<char *>(start) + offset), length, name);
}

namespace {

struct ChunkRange {
    char *Start;
    int Length;
};

// Cuts the top-level chunks of [base, base + size) into the ranges that move
// together and hands each to `visit`, first to last. A range begins at every
// change of kind and at every solid list and texture pack.
template <typename Visit> void ForEachChunkRange(char *base, int size, const char *name, Visit visit) {
    bChunkWalker walker(base, size);
    char *rangeStart = base;
    bool first = true;
    int currentKind = 0;
    while (bChunk *chunk = walker.Next()) {
        unsigned int id;
        std::memcpy(&id, chunk, sizeof(id));
        // Kind 2 covers two ids that may share a range. A null chunk inherits the kind before it,
        // so it never causes a cut: the ids 0x80134000, 0, 0x80134000 give two ranges, with the
        // null chunk in the first.
        int k = id == 0x80134000u ? 1 : (id == 0xB3300000u || id == 0xB0300100u) ? 2 : 0;
        if (id == 0)
            k = currentKind;
        char *at = reinterpret_cast<char *>(chunk);
        if (!first && (k != currentKind || id == 0x80134000u || id == 0xB3300000u)) {
            // The walker is already at the next chunk and that chunk's id has been read, so a
            // visitor may move the finished range down without disturbing the walk.
            visit(ChunkRange{rangeStart, static_cast<int>(at - rangeStart)});
            rangeStart = at;
        }
        first = false;
        currentKind = k;
    }
    if (walker.Failed())
        PlatformAbort("\"%s\": damaged bundle while moving it", name);
    if (!first)
        visit(ChunkRange{rangeStart, static_cast<int>(base + size - rangeStart)});
}

} // namespace

void MoveChunks(void *newAddress, void *oldAddress, int size, const char *name) {
    char *base = static_cast<char *>(oldAddress);
    // The offset stays set while the unloaders and loaders run and returns to 0 afterwards.
    ChunkMovementOffset = static_cast<char *>(newAddress) - base;
    if (ChunkMovementOffset < 0) {
        // Moving down: first to last, each range lands below the ones not yet moved.
        ForEachChunkRange(base, size, name, [&](ChunkRange r) {
            MoveChunksRange(r.Start, r.Length, ChunkMovementOffset, name);
        });
    } else {
        // Moving up: last to first, in batches of the last ranges of what
        // has not moved yet (the ranges of a prefix are the same ranges).
        constexpr int kBatch = 64;
        ChunkRange ring[kBatch];
        int end = size;
        while (end > 0) {
            int count = 0;
            // The ring keeps the last 64 ranges of the unmoved prefix. With 150 ranges, counted
            // from 0, the first walk leaves 86 to 149, moved from 149 down; the second leaves 22
            // to 85 and the third 0 to 21. Moved ranges never land below `end`, so each walk reads
            // intact chunks.
            ForEachChunkRange(base, end, name, [&](ChunkRange r) { ring[count++ % kBatch] = r; });
            if (count == 0)
                break;
            int batch = count < kBatch ? count : kBatch;
            for (int i = 0; i < batch; ++i) {
                const ChunkRange &r = ring[(count - 1 - i) % kBatch];
                MoveChunksRange(r.Start, r.Length, ChunkMovementOffset, name);
            }
            end = static_cast<int>(ring[(count - batch) % kBatch].Start - base);
        }
    }
    ChunkMovementOffset = 0;
}

bool IsCurrentlyHotChunking() {
    return false;
}

const char *GetChunkName(unsigned int id) {
    static char names[4][20];
    static int next = 0;
    if ((id & 0x7FFFFFFFu) == 0)
        return "BCHUNK_NULL";
    // Four buffers rotate, so a returned name holds until the fourth later call that formats one.
    char *out = names[next];
    next = (next + 1) & 3;
    bSNPrintf(out, 20, "BCHUNK_0x%08X", id);
    return out;
}

int CountTopLevelChunks(const void *chunks, int size) {
    int n = 0;
    bChunkWalker walker(chunks, size);
    while (walker.Next())
        ++n;
    return walker.Failed() ? 0 : n;
}
