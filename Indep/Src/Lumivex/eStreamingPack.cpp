/*
 * Reads streaming packs, files whose header holds a table of entries sorted by name hash, and
 * brings single entries in and out of memory by reference count. CreateStreamingPack takes the
 * header through LoadingPhase1 to LoadingPhase3, each called directly or by a finished read.
 * LoadStreamingEntry gathers the reads of one request in a load table, whose callback runs when
 * the last of them has landed. Unloading frees a block when its last reference goes, or leaves
 * that to the read still in flight. When a block is moved, the functions at the end detach the
 * entry from its client, move the data and attach it again.
 */
#include "Lumivex/eStreamingPack.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Misc/LZCompress.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bString.hpp"
#include "Render/DefragFixer.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VehicleRenderConn.hpp"
#include "ovurcore/filesys/filesys.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

// Null until InitStreamingPacks has run; before that CreateStreamingPack gives up as it does when
// memory is short.
SlotPool *eStreamingPackSlotPool = nullptr;
// The one pool that may hold the read blocks of compressed entries. While it is -1, a request for
// any pool numbered 0 or higher has its compressed reads sent to pool 0.
int AllowCompressedStreamingTexturesInThisPoolNum = -1;

namespace {

// The start of the header chunk has to fall within this first read. A header that lies wholly
// inside it is copied out, which saves a second read.
constexpr int kFirstReadSize = 32768;
constexpr int kMinPackFileSize = 65;
constexpr int kBlockAlignmentFlags = 0x2000; // 128 bytes
// No entry is larger than this; a size above it is a damaged table.
constexpr int kMaxEntrySize = 0x4000000;

// The reservations of one load request until its reads have completed.
struct eStreamingPackLoadTable {
    int8_t MemoryPoolNum;
    int8_t OverflowMemoryPoolNum;
    // The only mark of a table in use. TakeFreeTable looks at nothing else, so it stays set from
    // the start of a request until ReleaseTable.
    int8_t Locked;
    uint8_t NumLoadsPending;
    void (*Callback)(void *);
    void *Param;
    eStreamPackLoader *StreamPackLoader;
};

constexpr int kLoadTablesPerBlock = 64;
eStreamingPackLoadTable QueuedLoadingTables[kLoadTablesPerBlock];

// More tables when all are busy, so that no request is dropped.
struct LoadTableBlock {
    eStreamingPackLoadTable Tables[kLoadTablesPerBlock];
    LoadTableBlock *Next;
};
// Blocks stay linked for reuse once their tables are released. A table's address travels with its
// queued reads, so tables must not move; a chain of blocks can grow without moving the earlier
// ones.
LoadTableBlock *ExtraLoadTables = nullptr;

eStreamingPackLoadTable *TakeFreeTable(eStreamingPackLoadTable *tables) {
    for (int i = 0; i < kLoadTablesPerBlock; ++i)
        if (!tables[i].Locked)
            return &tables[i];
    return nullptr;
}

// Finds a table but does not lock it; the caller must set Locked before another table is taken, or
// the same one is handed out twice.
eStreamingPackLoadTable *TakeLoadTable() {
    if (eStreamingPackLoadTable *t = TakeFreeTable(QueuedLoadingTables))
        return t;
    // Walks the links and not the blocks: when every table is busy, link ends on the null pointer
    // that closes the chain, or on ExtraLoadTables itself if there are no blocks yet, and the new
    // block is hooked in there.
    LoadTableBlock **link = &ExtraLoadTables;
    for (; *link; link = &(*link)->Next)
        if (eStreamingPackLoadTable *t = TakeFreeTable((*link)->Tables))
            return t;
    auto *block = static_cast<LoadTableBlock *>(bMalloc(sizeof(LoadTableBlock), MEMORY_FLAG_TOP));
    if (!block)
        return nullptr;
    // Zeroing leaves each table unlocked and Next null, which ends the chain.
    std::memset(static_cast<void *>(block), 0, sizeof(LoadTableBlock));
    *link = block;
    return &block->Tables[0];
}

void ReleaseTable(eStreamingPackLoadTable *t) {
    t->Callback = nullptr;
    t->Param = nullptr;
    t->StreamPackLoader = nullptr;
    t->Locked = 0;
    t->NumLoadsPending = 0;
}

struct eStreamPackLoadEntryInfo {
    eStreamingPack *StreamingPack;
    eStreamingEntry *StreamingEntry;
    uint32_t FileOffset;
};

// Copies the bytes, so the address need not be aligned. A stored value above 0x7FFFFFFF comes back
// negative, which callers have to reject or cast back to unsigned.
int ReadU32(const void *p) {
    int v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

bool IsCompressed(const eStreamingEntry *e) {
    return (e->Flags & ESTREAMENTRY_COMPRESSED) != 0;
}

// Bytes of the block that an entry is read into.
int ReadBlockSize(const eStreamingEntry *e, int alignment) {
    // An entry unpacked in place needs room for the larger of its two forms. With 3000 bytes
    // stored, 10000 unpacked and an alignment of 128, the block is 10128 bytes; without the flag
    // it is 3128. The added alignment lets GetAlignedChunkDataPtr move the start up without the
    // data running off the end.
    if (e->Flags & ESTREAMENTRY_COMPRESSED_IN_PLACE)
        return std::max(e->UncompressedSize, e->ChunkByteSize) + alignment;
    return e->ChunkByteSize + alignment;
}

// The pool an entry's read block comes from, as allocation flags; with
// fallback false, -1 when neither the pool nor the overflow pool has room.
int ReadBlockFlags(const eStreamingEntry *e, int pool, int overflow, int size, bool fallback) {
    int top = 0;
    // The read block of a compressed entry lives only until it is unpacked, so it is taken from
    // the top and, unless the requested pool is the permitted one, from pool 0. An entry that
    // carries only the in-place flag keeps its read block and so uses the requested pool.
    if (IsCompressed(e)) {
        if (pool != AllowCompressedStreamingTexturesInThisPoolNum)
            pool = 0;
        top = MEMORY_FLAG_TOP;
    }
    // The comparison is strict: a block exactly as large as the largest free one counts as not
    // fitting.
    if (size < bLargestMalloc(pool))
        return pool | top | kBlockAlignmentFlags;
    // A negative overflow number means there is no overflow pool. Compressed entries skip this
    // choice, their block being temporary.
    if (!IsCompressed(e) && overflow >= 0 && bLargestMalloc(overflow) > size)
        return overflow | MEMORY_FLAG_TOP | kBlockAlignmentFlags;
    // TestLoadStreamingEntry passes false, because it wants to learn of the shortage and not have
    // it hidden by pool 0.
    if (!fallback)
        return -1;
    if (pool != 0)
        PrintStreamingPackMemoryWarning("streaming entry", pool, size);
    // No pool number in the flags means pool 0. The allocation can still fail there, so the caller
    // has to test for null.
    return kBlockAlignmentFlags;
}

// The pool of the block an entry is unpacked into; -1 as above.
int UnpackBlockFlags(int pool, int overflow, int size, bool fallback) {
    // The unpacked block is the one that stays, so even for a compressed entry the requested pool
    // comes first here.
    if (bLargestMalloc(pool) > size)
        return pool | kBlockAlignmentFlags;
    if (overflow >= 0 && bLargestMalloc(overflow) > size)
        return overflow | kBlockAlignmentFlags;
    if (!fallback)
        return -1;
    if (pool != 0)
        PrintStreamingPackMemoryWarning("unpacked streaming entry", pool, size);
    return kBlockAlignmentFlags;
}

// The order in which the loaders are asked about a moved block; the search stops at the first one
// that reports a completed move.
eStreamPackLoader *const kLoaders[] = {&StreamingTexturePackLoader, &StreamingSolidPackLoader};

// Uses memmove because a block may slide by less than its own length, so that the old and new
// ranges overlap. Returning dst tells DefragmentAllocation that the move took place.
void *MyOverlappedMemCpy(void *dst, void *src, int size) {
    std::memmove(dst, src, static_cast<size_t>(size));
    return dst;
}

template <class Key>
void *ScanHashTable(Key key_value, void *table_start, int table_length, int entry_key_offset,
                    int entry_size) {
    // An empty table finds nothing, and neither does a layout whose key would reach past the end
    // of an entry. A 4-byte key at offset 0 needs entries of at least 4 bytes.
    if (!table_start || table_length < 1 || entry_key_offset < 0 ||
        entry_size < entry_key_offset + static_cast<int>(sizeof(Key)))
        return nullptr;
    uint8_t *table = static_cast<uint8_t *>(table_start);
    auto keyAt = [&](int i) {
        Key k;
        std::memcpy(&k, table + static_cast<size_t>(i) * entry_size + entry_key_offset, sizeof(Key));
        return k;
    };
    // A binary search, so the table must be in ascending order of unsigned key; in an unsorted
    // table, entries that exist could be missed.
    int low = 0;
    int high = table_length - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const Key k = keyAt(mid);
        if (key_value > k) {
            low = mid + 1;
        } else if (key_value < k) {
            high = mid - 1;
        } else {
            // With equal keys the search may land anywhere in the run, so it steps back to the
            // first. For keys 5, 7, 7, 7, 9 and a search for 7, mid is 2 and the result is entry
            // 1.
            int first = mid;
            while (first > 0 && keyAt(first - 1) == key_value)
                --first;
            return table + static_cast<size_t>(first) * entry_size;
        }
    }
    return nullptr;
}

} // namespace

// ---- Start-up and the pack object

void InitStreamingPacks() {
    // Unlocks all the fixed tables at once, so this must not run while a request is in flight.
    std::memset(static_cast<void *>(QueuedLoadingTables), 0, sizeof(QueuedLoadingTables));
    // A repeated call keeps the existing pool and with it the packs already allocated from it.
    if (!eStreamingPackSlotPool)
        eStreamingPackSlotPool =
            bNewSlotPool(static_cast<int>(sizeof(eStreamingPack)), 64, "eStreamingPackSlotPool", 0);
}

void PrintStreamingPackMemoryWarning(const char *, int, int) {}

void eLocateStreamingPackHeader(eStreamingPackHeaderLoadingInfoPhase1 *info) {
    // Zeros are the answer for "not found"; each early return below leaves them, and LoadingPhase1
    // reports the failure.
    info->NextLoadPosition = 0;
    info->NextLoadAmount = 0;
    const uint8_t *first = reinterpret_cast<const uint8_t *>(info->TempHeaderChunks);
    if (!first || info->TempHeaderSize < 16)
        return;
    // Skips the chunk that starts at offset 8, whose size is at offset 12 and whose data starts at
    // 16. A size of 112 puts the header chunk at 128. The sum is made in 64 bits from an unsigned
    // size, so a huge value fails the range check instead of wrapping round.
    const int64_t position = 16 + static_cast<int64_t>(static_cast<uint32_t>(ReadU32(first + 12)));
    // The size of the header chunk is read from memory next, so its first 8 bytes must be inside
    // the part already read.
    if (position + 8 > info->TempHeaderSize)
        return;
    const int size = ReadU32(first + position + 4);
    if (size < 0 || size > 0x7FFFFFFF - 16)
        return;
    // The amount covers the 8-byte chunk header, the data and 8 bytes beyond it: a size of 1000
    // gives 1016. The upper limit on size above keeps this sum within an int.
    info->NextLoadPosition = static_cast<int>(position);
    info->NextLoadAmount = size + 16;
}

void *ScanHashTableKey32(unsigned int key_value, void *table_start, int table_length, int entry_key_offset,
                         int entry_size) {
    return ScanHashTable<uint32_t>(key_value, table_start, table_length, entry_key_offset, entry_size);
}

void *ScanHashTableKey8(unsigned char key_value, void *table_start, int table_length, int entry_key_offset,
                        int entry_size) {
    return ScanHashTable<uint8_t>(key_value, table_start, table_length, entry_key_offset, entry_size);
}

// Appends to a list that may already have entries and returns the new count, so calls can be
// chained. Once max_entries is reached, further blocks are left out without a message.
int eStreamingPack::GetHeaderMemoryEntries(void **memory_entries, int num_memory_entries, int max_entries) {
    if (HeaderChunks && num_memory_entries < max_entries)
        memory_entries[num_memory_entries++] = HeaderChunks;
    if (pResourceFile && pResourceFile->pFirstChunk && num_memory_entries < max_entries)
        memory_entries[num_memory_entries++] = pResourceFile->pFirstChunk;
    return num_memory_entries;
}

eStreamPackLoader::eStreamPackLoader(int alignment, EntryCallback loaded, EntryCallback unloaded,
                                     Phase1Callback phase1, Phase2Callback phase2,
                                     PackCallback unloading_header)
    : RequiredChunkAlignment(alignment), LoadedStreamingEntryCallback(loaded),
      UnloadedStreamingEntryCallback(unloaded), LoadingHeaderPhase1Callback(phase1),
      LoadingHeaderPhase2Callback(phase2), UnloadingHeaderCallback(unloading_header), PrintLoading(0),
      PrintInventory(0), DebugGetNameFunc(nullptr), NumLoadedStreamingPacks(0), NumLoadedStreamingEntries(0),
      NumLoadedBytes(0) {}

// Rounds up to the next multiple of the alignment, which must be a power of two. At 128, address
// 0x1010 becomes 0x1080 and 0x1080 stays as it is. ChunkData keeps the unrounded block address,
// because that is what has to be freed, so the data address is worked out afresh at each use.
unsigned char *eStreamPackLoader::GetAlignedChunkDataPtr(unsigned char *p) const {
    const uintptr_t a = static_cast<uintptr_t>(RequiredChunkAlignment);
    return reinterpret_cast<unsigned char *>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

// The result may point into the caller's buffer and is then valid only as long as that buffer. The
// hexadecimal form needs 11 of its 16 bytes, the terminator included.
const char *eStreamPackLoader::EntryName(unsigned int name_hash, char (&buffer)[16]) const {
    if (DebugGetNameFunc)
        if (const char *name = DebugGetNameFunc(name_hash))
            return name;
    bSNPrintf(buffer, sizeof(buffer), "0x%08X", name_hash);
    return buffer;
}

// ---- Header loading

eStreamingPack *eStreamPackLoader::CreateStreamingPack(const char *filename,
                                                       void (*callback_function)(void *), void *param,
                                                       int header_memory_pool) {
    if (!filename)
        return nullptr;
    // A pack that is already loaded only gains a reference, so it takes as many calls of
    // DeleteStreamingPack as there were successful calls here to remove it.
    if (eStreamingPack *pack = GetLoadedStreamingPack(filename)) {
        pack->RefCount += 1;
        return pack;
    }
    const int size = bFileSize(filename);
    if (size < kMinPackFileSize) {
        // A negative size returns null without a message; only a file that has a size but is too
        // short is reported.
        if (size >= 0)
            bReleasePrintf("ERROR: streaming pack \"%s\": %d bytes, too short for a streaming pack\n",
                           filename, size);
        return nullptr;
    }
    auto *info = static_cast<eStreamingPackHeaderLoadingInfo *>(
        bMalloc(static_cast<int>(sizeof(eStreamingPackHeaderLoadingInfo)), MEMORY_FLAG_TOP));
    eStreamingPack *pack =
        eStreamingPackSlotPool ? static_cast<eStreamingPack *>(bOMalloc(eStreamingPackSlotPool)) : nullptr;
    const int first = std::min(size, kFirstReadSize);
    auto *firstRead = static_cast<uint8_t *>(bMalloc(first, MEMORY_FLAG_TOP | kBlockAlignmentFlags));
    // The three allocations are tested together and nothing has been linked yet, so undoing a
    // partial success means only freeing those that were obtained.
    if (!info || !pack || !firstRead) {
        bReleasePrintf("ERROR: streaming pack \"%s\": no memory to load its header\n", filename);
        if (info)
            bFree(info);
        if (pack)
            bFree(eStreamingPackSlotPool, pack);
        if (firstRead)
            bFree(firstRead);
        return nullptr;
    }
    // The zeroed fields carry meaning: a null entry table makes lookups fail, and HeaderLoaded at
    // 0 makes IsLoading report the pack until phase 3.
    std::memset(static_cast<void *>(pack), 0, sizeof(eStreamingPack));
    info->HeaderChunksSize = first;
    info->HeaderChunksMemCopied = 0;
    info->LoadingDoneCallback = callback_function;
    info->LoadingDoneCallbackParam = param;
    info->FirstRead = firstRead;
    info->ResourcePosition = info->ResourceAmount = 0;
    info->ResourceCheckRead = nullptr;
    // The pack holds its own name string, so the caller's may go away while reads are queued.
    // DeleteStreamingPack releases it.
    pack->Filename = bAllocateSharedString(filename);
    pack->RefCount = 1;
    pack->HeaderMemoryPoolNum = static_cast<int16_t>(header_memory_pool);
    pack->LoadingInfo = info;
    pack->FileSize = size;
    pack->Loader = this;
    // Linked before its first read is queued, so that IsLoading and the waiting loop can find the
    // pack at any point of its loading.
    LoadedStreamingPackList.AddTail(pack);
    NumLoadedStreamingPacks += 1;
    if (PrintLoading)
        bPrintf("StreamingPack: loading the header of \"%s\" (%d bytes)\n", filename, size);
    AddQueuedFile(firstRead, pack->Filename, 0, first, HeaderPhase1Bridge, pack, nullptr);
    return pack;
}

// The file queue calls a plain function with one pointer, so the loader is recovered from the
// pack. The bridges that follow do the same.
void eStreamPackLoader::HeaderPhase1Bridge(void *param, int status) {
    auto *pack = static_cast<eStreamingPack *>(param);
    pack->Loader->LoadingPhase1(pack, status);
}

void eStreamPackLoader::HeaderPhase2Bridge(void *param, int status) {
    auto *pack = static_cast<eStreamingPack *>(param);
    pack->Loader->LoadingPhase2(pack, status);
}

void eStreamPackLoader::HeaderPhase3Bridge(void *param) {
    auto *pack = static_cast<eStreamingPack *>(param);
    pack->Loader->LoadingPhase3(pack);
}

// Failure also ends in phase 3, so the caller's callback still runs and nobody waits for this
// header for ever. The pack stays in the list with its reference and has to be deleted like any
// other; with a null table its lookups find nothing.
void eStreamPackLoader::FinishHeaderWithoutEntries(eStreamingPack *pack, const char *problem) {
    bReleasePrintf("ERROR: streaming pack \"%s\": %s; none of its entries can be loaded\n", pack->Filename,
                   problem);
    pack->StreamingEntryTable = nullptr;
    pack->StreamingEntryNumEntries = 0;
    LoadingPhase3(pack);
}

void eStreamPackLoader::LoadingPhase1(eStreamingPack *pack, int status) {
    eStreamingPackHeaderLoadingInfo *info = pack->LoadingInfo;
    // From here this function owns the buffer, and it has to free it on each way out.
    uint8_t *firstRead = info->FirstRead;
    info->FirstRead = nullptr;
    if (status != 0) {
        bFree(firstRead);
        FinishHeaderWithoutEntries(pack, "the first read failed");
        return;
    }
    eStreamingPackHeaderLoadingInfoPhase1 phase1{pack->Filename, reinterpret_cast<bChunk *>(firstRead),
                                                 info->HeaderChunksSize, 0, 0};
    if (LoadingHeaderPhase1Callback)
        LoadingHeaderPhase1Callback(&phase1);
    const int position = phase1.NextLoadPosition;
    const int amount = phase1.NextLoadAmount;
    // The header chunk itself must lie in the file; the 16 bytes read after
    // it may run past the end.
    if (position < 16 || amount < 16 || position > pack->FileSize || amount - 8 > pack->FileSize - position) {
        bFree(firstRead);
        char problem[120];
        // An amount of 0 means no header chunk was located; any other refused value did come from
        // the pack and is shown in the message.
        if (amount == 0)
            bSNPrintf(problem, sizeof(problem), "its header chunk does not start within its first %d bytes",
                      info->HeaderChunksSize);
        else
            bSNPrintf(problem, sizeof(problem),
                      "its header chunk (%d bytes at %d) lies outside the file (%d bytes)", amount - 16,
                      position, pack->FileSize);
        FinishHeaderWithoutEntries(pack, problem);
        return;
    }
    // Take a 10000-byte file with a header at 9000 and an amount of 1008. The chunk needs 1000
    // bytes and just fits, so 1000 bytes are present and the last 8 of the block are filled with
    // zeros below.
    const int present = std::min(amount, pack->FileSize - position);
    pack->HeaderSize = amount;
    int flags = kBlockAlignmentFlags;
    // The header goes to its own pool only if that has more room than needed; otherwise it goes to
    // pool 0, as it does when no pool was named.
    if (pack->HeaderMemoryPoolNum != 0 && bLargestMalloc(pack->HeaderMemoryPoolNum) > amount)
        flags = pack->HeaderMemoryPoolNum | MEMORY_FLAG_TOP | kBlockAlignmentFlags;
    auto *block = static_cast<uint8_t *>(bMalloc(amount, flags));
    if (!block) {
        bFree(firstRead);
        pack->HeaderSize = 0;
        FinishHeaderWithoutEntries(pack, "no memory for its header");
        return;
    }
    std::memset(block + present, 0, static_cast<size_t>(amount - present));
    // At position 128 with 1016 bytes the header ends at 1144, well inside the first 32768, so it
    // is copied and phase 2 runs at once. Otherwise a second read starts phase 2.
    if (position + present <= info->HeaderChunksSize) {
        std::memcpy(block, firstRead + position, static_cast<size_t>(present));
        info->HeaderChunksMemCopied = 1;
    }
    bFree(firstRead);
    pack->HeaderChunks = reinterpret_cast<bChunk *>(block);
    if (info->HeaderChunksMemCopied)
        LoadingPhase2(pack, 0);
    else
        AddQueuedFile(block, pack->Filename, position, present, HeaderPhase2Bridge, pack, nullptr);
}

void eStreamPackLoader::LoadingPhase2(eStreamingPack *pack, int status) {
    if (status != 0) {
        FinishHeaderWithoutEntries(pack, "the read of its header failed");
        return;
    }
    // The header chunk alone (not the bytes read after it) is walked.
    const int chunkBytes = ReadU32(reinterpret_cast<uint8_t *>(pack->HeaderChunks) + 4) + 8;
    if (!EndianSwapChunksIfNeeded(pack->HeaderChunks, chunkBytes, pack->Filename)) {
        FinishHeaderWithoutEntries(pack, "its header chunks do not nest");
        return;
    }
    // The header loaders read their chunks in place.
    if (!eChunksOnBoundaries(pack->HeaderChunks)) {
        FinishHeaderWithoutEntries(pack, "a chunk of its header is not on a 4-byte boundary");
        return;
    }
    // Zeroed, so that without a client callback, or for fields the callback leaves alone, the pack
    // ends up with no entries, no headers and no resource region.
    eStreamingPackHeaderLoadingInfoPhase2 phase2{};
    phase2.Filename = pack->Filename;
    phase2.HeaderChunks = pack->HeaderChunks;
    phase2.HeaderChunksSize = chunkBytes;
    phase2.HeaderChunksMemCopied = pack->LoadingInfo->HeaderChunksMemCopied;
    phase2.pStreamingPack = pack;
    if (LoadingHeaderPhase2Callback)
        LoadingHeaderPhase2Callback(&phase2);
    pack->SolidListHeader = phase2.SolidListHeader;
    pack->pTexturePackHeader = phase2.pTexturePackHeader;
    // The entry table is used where it lies in the header, so it must start inside it on a 4-byte
    // boundary and end within the chunk. The multiplication is done in 64 bits so that a large
    // count cannot wrap into range. A count of 0 is accepted whatever the pointer says.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(pack->HeaderChunks);
    const uintptr_t table = reinterpret_cast<uintptr_t>(phase2.StreamingEntryTable);
    const int64_t count = phase2.StreamingEntryNumEntries;
    if (count != 0 && (count < 0 || !table || table < begin || (table & 3) != 0 ||
                       table - begin + static_cast<uint64_t>(count) * sizeof(eStreamingEntry) >
                           static_cast<uint64_t>(chunkBytes))) {
        FinishHeaderWithoutEntries(pack, "its entry table is not inside its header");
        return;
    }
    pack->StreamingEntryTable = count ? phase2.StreamingEntryTable : nullptr;
    pack->StreamingEntryNumEntries = static_cast<int>(count);
    for (int i = 0; i < pack->StreamingEntryNumEntries; ++i) {
        eStreamingEntry &e = pack->StreamingEntryTable[i];
        // The state kept in an entry is loaded from the file with it and is reset here, because
        // LoadEntryForTable decides from the flags and the reference count whether to read. The
        // compression bits are kept.
        e.Flags &= static_cast<uint8_t>(~(ESTREAMENTRY_LOADING | ESTREAMENTRY_QUEUED_UNLOAD));
        e.RefCount = 0;
        e.ChunkData.Offset = 0;
    }
    const int position = phase2.LoadResourceFilePosition;
    const int amount = phase2.LoadResourceFileAmount;
    // An amount of 0 means the pack has no such region. If the region is out of range, or there is
    // no memory to check it, loading goes on to phase 3 without it and the entries remain usable.
    if (amount != 0) {
        if (position < 0 || amount < 8 || position > pack->FileSize || amount > pack->FileSize - position) {
            bReleasePrintf(
                "ERROR: streaming pack \"%s\": its resource region (%d bytes at %d) lies outside the "
                "file (%d bytes); it is not loaded\n",
                pack->Filename, amount, position, pack->FileSize);
        } else if (auto *check =
                       static_cast<uint8_t *>(bMalloc(amount, MEMORY_FLAG_TOP | kBlockAlignmentFlags))) {
            // A damaged region would stop the resource loader: it is read and
            // checked here first.
            eStreamingPackHeaderLoadingInfo *info = pack->LoadingInfo;
            info->ResourcePosition = position;
            info->ResourceAmount = amount;
            info->ResourceCheckRead = check;
            AddQueuedFile(check, pack->Filename, position, amount, ResourceCheckedBridge, pack, nullptr);
            // Phase 3 is now reached through LoadResourceRegion, so it must not be run here as
            // well.
            return;
        }
    }
    LoadingPhase3(pack);
}

void eStreamPackLoader::ResourceCheckedBridge(void *param, int status) {
    auto *pack = static_cast<eStreamingPack *>(param);
    pack->Loader->LoadResourceRegion(pack, status);
}

void eStreamPackLoader::LoadResourceRegion(eStreamingPack *pack, int status) {
    eStreamingPackHeaderLoadingInfo *info = pack->LoadingInfo;
    uint8_t *check = info->ResourceCheckRead;
    info->ResourceCheckRead = nullptr;
    // The contents are examined only if the read succeeded; after a failed one the buffer holds
    // nothing worth walking.
    const bool sound = status == 0 && bVerifyChunks(check, info->ResourceAmount, pack->Filename);
    // The checked copy is only a trial. The resource file reads the same region again into its own
    // memory, so this one is freed first to make room.
    bFree(check);
    if (!sound) {
        bReleasePrintf("ERROR: streaming pack \"%s\": its resource region %s; it is not loaded\n",
                       pack->Filename, status == 0 ? "is not a sound bundle" : "cannot be read");
        LoadingPhase3(pack);
        return;
    }
    ResourceFile *file = CreateResourceFile(pack->Filename, RESOURCE_FILE_CAR, 0, info->ResourcePosition,
                                            info->ResourceAmount);
    int flags = kBlockAlignmentFlags;
    if (pack->HeaderMemoryPoolNum != 0 && bLargestMalloc(pack->HeaderMemoryPoolNum) > info->ResourceAmount)
        flags = pack->HeaderMemoryPoolNum | MEMORY_FLAG_TOP | kBlockAlignmentFlags;
    char name[96];
    bSNPrintf(name, sizeof(name), "%s: StrmHdrRes", pack->Filename);
    file->SetAllocationParams(flags, name);
    // Stored before loading begins, so that the pack already has its resource file whenever phase
    // 3 and the caller's callback run.
    pack->pResourceFile = file;
    file->BeginLoading(HeaderPhase3Bridge, pack);
}

// All headers finish here, sound or not. What the callback needs is copied out, and the loading
// information freed, before it is called. The pack is not touched afterwards, so the callback may
// delete it.
void eStreamPackLoader::LoadingPhase3(eStreamingPack *pack) {
    pack->HeaderLoaded = 1;
    eStreamingPackHeaderLoadingInfo *info = pack->LoadingInfo;
    pack->LoadingInfo = nullptr;
    void (*callback)(void *) = info ? info->LoadingDoneCallback : nullptr;
    void *param = info ? info->LoadingDoneCallbackParam : nullptr;
    if (info)
        bFree(info);
    if (PrintLoading)
        bPrintf("StreamingPack: \"%s\" has %d entries\n", pack->Filename, pack->StreamingEntryNumEntries);
    if (callback)
        callback(param);
}

int eStreamPackLoader::DeleteStreamingPack(const char *filename) {
    eStreamingPack *pack = GetLoadedStreamingPack(filename);
    if (!pack)
        return 0;
    // Only the last reference goes further. The result is 0 only if no pack of that name is
    // loaded.
    pack->RefCount -= 1;
    if (pack->RefCount > 0)
        return 1;
    // Reads in flight write into the pack's blocks: they land first.
    if (!pack->HeaderLoaded || pack->NumLoadsPending > 0)
        WaitForLoadingToFinish(pack->Filename);
    // Lookups find nothing in a disabled pack, and UnloadStreamingEntry looks each entry up again
    // by hash. Without this the entries of a disabled pack would keep their blocks.
    pack->DisabledFlag = 0;
    UnloadAllStreamingEntries(pack->Filename);
    // The client is told while the header memory still exists, since the headers it was given may
    // lie inside it.
    if (UnloadingHeaderCallback)
        UnloadingHeaderCallback(pack);
    LoadedStreamingPackList.Remove(pack);
    // The entry table is part of this block, so it may go only after all entries have been
    // unloaded.
    if (pack->HeaderChunks)
        bFree(pack->HeaderChunks);
    if (pack->pResourceFile)
        UnloadResourceFile(pack->pResourceFile);
    bFreeSharedString(pack->Filename);
    bFree(eStreamingPackSlotPool, pack);
    NumLoadedStreamingPacks -= 1;
    return 1;
}

bool eStreamPackLoader::IsLoading(const char *filename) {
    for (eStreamingPack *pack : LoadedStreamingPackList) {
        // A null filename asks about all packs of this loader.
        if (filename && bStrICmp(pack->Filename, filename) != 0)
            continue;
        if (!pack->HeaderLoaded || pack->NumLoadsPending > 0)
            return true;
    }
    return false;
}

void eStreamPackLoader::WaitForLoadingToFinish(const char *filename) {
    for (;;) {
        // Taken before the servicing and the check, so that work finishing between them and the
        // wait shows as a change from this count and is not slept through.
        const uint32_t seen = FILESYS_activity();
        ServiceResourceLoading();
        if (!IsLoading(filename))
            return;
        bWaitForFileWork(seen);
    }
}

// ---- Lookups

eStreamingPack *eStreamPackLoader::GetLoadedStreamingPack(const char *filename) {
    if (!filename)
        return nullptr;
    for (eStreamingPack *pack : LoadedStreamingPackList)
        if (bStrICmp(pack->Filename, filename) == 0) {
            // Moves the pack to the front so that the next search finds it first. The list has
            // then changed under the loop, which is why the function returns straight away.
            LoadedStreamingPackList.Remove(pack);
            LoadedStreamingPackList.AddHead(pack);
            return pack;
        }
    return nullptr;
}

eStreamingPack *eStreamPackLoader::GetLoadedStreamingPack(unsigned int name_hash) {
    // If several packs hold the same hash, the one nearest the front wins, and that is usually the
    // one last used. Disabled packs are passed over by GetStreamingEntry.
    for (eStreamingPack *pack : LoadedStreamingPackList)
        if (GetStreamingEntry(name_hash, pack)) {
            LoadedStreamingPackList.Remove(pack);
            LoadedStreamingPackList.AddHead(pack);
            return pack;
        }
    return nullptr;
}

eStreamingEntry *eStreamPackLoader::GetStreamingEntry(unsigned int name_hash, eStreamingPack *pack) {
    if (!pack || pack->DisabledFlag || !pack->StreamingEntryTable)
        return nullptr;
    // The key offset of 0 requires the name hash to remain the first field of an entry.
    return static_cast<eStreamingEntry *>(ScanHashTableKey32(name_hash, pack->StreamingEntryTable,
                                                             pack->StreamingEntryNumEntries, 0,
                                                             static_cast<int>(sizeof(eStreamingEntry))));
}

eStreamingEntry *eStreamPackLoader::GetStreamingEntry(unsigned int name_hash) {
    // Unlike the pack lookup, this search leaves the order of the list alone.
    for (eStreamingPack *pack : LoadedStreamingPackList)
        if (eStreamingEntry *e = GetStreamingEntry(name_hash, pack))
            return e;
    return nullptr;
}

int eStreamPackLoader::GetMemoryEntries(unsigned int *name_hash_table, int num_hashes, void **memory_entries,
                                        int num_memory_entries, int max_entries) {
    for (int i = 0; i < num_hashes; ++i) {
        // A zero hash marks an unused place in the table. An entry whose read is still in flight
        // is included below, because its block is set when the read is queued.
        if (name_hash_table[i] == 0)
            continue;
        eStreamingEntry *e = GetStreamingEntry(name_hash_table[i]);
        if (e && e->ChunkData && num_memory_entries < max_entries)
            memory_entries[num_memory_entries++] = e->ChunkData.get();
    }
    return num_memory_entries;
}

// ---- Entries

namespace {

// The requested entries that exist, by pack (pack object address) and
// file offset, so that each file is read in one sweep.
std::vector<eStreamPackLoadEntryInfo> CollectEntries(eStreamPackLoader *loader, unsigned int *hashes, int n) {
    std::vector<eStreamPackLoadEntryInfo> list;
    // A negative count must not reach the cast, where it would become an enormous size.
    list.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        eStreamingPack *pack = loader->GetLoadedStreamingPack(hashes[i]);
        eStreamingEntry *e = pack ? loader->GetStreamingEntry(hashes[i], pack) : nullptr;
        // Unknown hashes are dropped without a message. A hash asked for twice stays twice in the
        // list: the first starts the read and the second adds a reference, so loads and unloads by
        // the same table balance.
        if (e)
            list.push_back(eStreamPackLoadEntryInfo{pack, e, e->ChunkByteOffset});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const eStreamPackLoadEntryInfo &a, const eStreamPackLoadEntryInfo &b) {
                         const uintptr_t pa = reinterpret_cast<uintptr_t>(a.StreamingPack);
                         const uintptr_t pb = reinterpret_cast<uintptr_t>(b.StreamingPack);
                         if (pa != pb)
                             return pa < pb;
                         return a.FileOffset < b.FileOffset;
                     });
    return list;
}

// The fault of an entry that cannot be read as its table says, or null.
const char *EntryFault(const eStreamingEntry *e, const eStreamingPack *pack, char *buffer, int size) {
    if (e->ChunkByteSize < 0 || e->UncompressedSize < 0) {
        bSNPrintf(buffer, size, "a negative size (%d stored, %d unpacked)", e->ChunkByteSize,
                  e->UncompressedSize);
        return buffer;
    }
    // The limit is 67108864 bytes. It also keeps the later sum of size and alignment within an
    // int.
    if (e->ChunkByteSize > kMaxEntrySize || e->UncompressedSize > kMaxEntrySize) {
        bSNPrintf(buffer, size, "an oversized entry (%d stored, %d unpacked)", e->ChunkByteSize,
                  e->UncompressedSize);
        return buffer;
    }
    // Added in 64 bits: an offset of 4294967000 plus 1000 bytes would wrap to 704 in 32 bits and
    // seem to lie inside the file.
    if (static_cast<int64_t>(e->ChunkByteOffset) + e->ChunkByteSize > pack->FileSize) {
        bSNPrintf(buffer, size, "%d bytes at %u lie past the end of the file (%d bytes)", e->ChunkByteSize,
                  e->ChunkByteOffset, pack->FileSize);
        return buffer;
    }
    // Without a compression flag the stored bytes are used as they are, so the two sizes have to
    // agree.
    if (!(e->Flags & (ESTREAMENTRY_COMPRESSED | ESTREAMENTRY_COMPRESSED_IN_PLACE)) &&
        e->UncompressedSize != e->ChunkByteSize) {
        bSNPrintf(buffer, size, "an unpacked size of %d for %d stored bytes", e->UncompressedSize,
                  e->ChunkByteSize);
        return buffer;
    }
    return nullptr;
}

void LoadEntryForTable(eStreamPackLoader *loader, eStreamingPack *pack, eStreamingEntry *e,
                       eStreamingPackLoadTable *table) {
    // A referenced entry already has its block, or is having it filled. Only the reference is
    // added, and nothing is counted in the table.
    if (e->RefCount > 0) {
        e->RefCount += 1;
        return;
    }
    if (e->Flags & ESTREAMENTRY_LOADING) {
        // Its last user let go while the read was in flight; the read
        // stays counted, so it is not counted again.
        e->Flags &= static_cast<uint8_t>(~ESTREAMENTRY_QUEUED_UNLOAD);
        e->RefCount = 1;
        return;
    }
    char problem[120];
    if (const char *fault = EntryFault(e, pack, problem, sizeof(problem))) {
        char name[16];
        bReleasePrintf("ERROR: streaming pack \"%s\": entry %s has %s; it is not loaded\n", pack->Filename,
                       loader->EntryName(e->NameHash, name), fault);
        return;
    }
    const int size = ReadBlockSize(e, loader->RequiredChunkAlignment);
    const int flags = ReadBlockFlags(e, table->MemoryPoolNum, table->OverflowMemoryPoolNum, size, true);
    auto *block = static_cast<uint8_t *>(bMalloc(size, flags));
    if (!block) {
        bReleasePrintf(
            "ERROR: streaming pack \"%s\": no memory for entry 0x%08X (%d bytes); it is not loaded\n",
            pack->Filename, e->NameHash, size);
        return;
    }
    // Set before the read is queued, because the completion callback finds the data through the
    // entry. The block is also registered with the function that updates the entry if the memory
    // is moved.
    e->ChunkData.set(block);
    TheTrackStreamer.SetUserMemoryIsDefragmentable(block, GlobalStreamPackLoaderDefragmentAllocation);
    // The pack and the table both count the read before it is queued, and
    // LoadedStreamingEntryCallbackBridge takes both counts down again.
    pack->NumLoadsPending += 1;
    e->RefCount += 1;
    table->NumLoadsPending += 1;
    e->Flags |= ESTREAMENTRY_LOADING;
    // The data goes to the aligned address inside the block. The entry and the table travel with
    // the read, so neither may be freed or reused until it lands.
    AddQueuedFile2(loader->GetAlignedChunkDataPtr(block), pack->Filename,
                   static_cast<int>(e->ChunkByteOffset), e->ChunkByteSize,
                   eStreamPackLoader::LoadedStreamingEntryCallbackBridge, e, table, nullptr);
    // The pack's totals rise here, when the read is queued, while the loader's rise only once the
    // entry has arrived. The failure path therefore takes back the pack's totals alone.
    pack->NumLoadedStreamingEntries += 1;
    pack->NumLoadedBytes += e->ChunkByteSize;
}

// Callbacks of requests that read nothing wait here for one delayed
// callback of the resource loader, so that its short list never fills.
struct PendingCallback {
    void (*Callback)(void *);
    void *Param;
};
// A plain object: made on first use during a race it would be left in the
// pool that race memory overflows into.
std::vector<PendingCallback> PendingCallbacks;
bool PendingCallbacksQueued = false;

void RunPendingCallbacks(void *) {
    // The flag is cleared and the list swapped out before any callback runs. A callback may hand
    // over another one, which then goes into a fresh list with a delayed call of its own and does
    // not disturb this loop.
    PendingCallbacksQueued = false;
    std::vector<PendingCallback> run;
    run.swap(PendingCallbacks);
    for (const PendingCallback &c : run)
        c.Callback(c.Param);
}

void HandToDelayedService(void (*callback)(void *), void *param) {
    if (!callback)
        return;
    PendingCallbacks.push_back(PendingCallback{callback, param});
    // If the delayed call cannot be placed, the flag stays false and the next hand-over tries
    // again; the waiting callbacks are kept.
    if (!PendingCallbacksQueued)
        PendingCallbacksQueued = SetDelayedResourceCallback(RunPendingCallbacks, nullptr, true);
}

} // namespace

void eStreamPackLoader::LoadStreamingEntry(unsigned int *name_hash_table, int num_hashes,
                                           void (*callback)(void *), void *param0, int memory_pool_num,
                                           int overflow_memory_pool_num) {
    eStreamingPackLoadTable *table = TakeLoadTable();
    if (!table) {
        bReleasePrintf(
            "ERROR: streaming packs: no memory for another load table; %d entries are not loaded\n",
            num_hashes);
        // The caller is still called back, so code waiting for this request goes on even though
        // nothing was loaded.
        HandToDelayedService(callback, param0);
        return;
    }
    // Locked before any entry is handled, so that nothing started meanwhile can take the same
    // table.
    table->Locked = 1;
    table->StreamPackLoader = this;
    table->MemoryPoolNum = static_cast<int8_t>(memory_pool_num);
    table->OverflowMemoryPoolNum = static_cast<int8_t>(overflow_memory_pool_num);
    table->Callback = callback;
    table->Param = param0;
    table->NumLoadsPending = 0;
    for (const eStreamPackLoadEntryInfo &info : CollectEntries(this, name_hash_table, num_hashes))
        LoadEntryForTable(this, info.StreamingPack, info.StreamingEntry, table);
    // Nothing was read: the entries were already held, unknown or refused. With no read to bring
    // the callback, it is handed to the delayed service.
    if (table->NumLoadsPending == 0) {
        ReleaseTable(table);
        HandToDelayedService(callback, param0);
    }
}

void eStreamPackLoader::LoadedStreamingEntryCallbackBridge(void *param, int status, void *param2) {
    auto *e = static_cast<eStreamingEntry *>(param);
    auto *table = static_cast<eStreamingPackLoadTable *>(param2);
    eStreamPackLoader *loader = table->StreamPackLoader;
    eStreamingPack *pack = nullptr;
    // The pack is not passed along with the read, so it is found as the one whose entry table
    // contains this entry's address.
    for (eStreamingPack *p : loader->LoadedStreamingPackList)
        if (e >= p->StreamingEntryTable && e < p->StreamingEntryTable + p->StreamingEntryNumEntries) {
            pack = p;
            break;
        }
    e->Flags &= static_cast<uint8_t>(~ESTREAMENTRY_LOADING);
    const char *packName = pack ? pack->Filename : "(unknown)";
    char name[16];
    bool ok = status == 0;
    if (!ok)
        bReleasePrintf("ERROR: streaming pack \"%s\": the read of entry %s failed; it is not loaded\n",
                       packName, loader->EntryName(e->NameHash, name));
    uint8_t *data = ok ? loader->GetAlignedChunkDataPtr(e->ChunkData.get()) : nullptr;
    // An entry whose last user has left is not unpacked, because its block is about to be freed.
    if (ok && !(e->Flags & ESTREAMENTRY_QUEUED_UNLOAD)) {
        if (e->Flags & ESTREAMENTRY_COMPRESSED_IN_PLACE) {
            // A block lent by the track pool has no allocator header: the pool knows its size.
            uint8_t *chunk = e->ChunkData.get();
            // The room runs from the aligned data to the end of the block. For a block of 10128
            // bytes whose data starts 112 bytes in, it is 10016.
            const int room = TheTrackStreamer.IsUserMemory(chunk)
                                 ? TheTrackStreamer.GetUserMemorySize(data)
                                 : bGetMallocSize(chunk) - static_cast<int>(data - chunk);
            if (!DecompressInPlaceBounded(data, room, e->UncompressedSize, false)) {
                bReleasePrintf(
                    "ERROR: streaming pack \"%s\": entry %s does not unpack to %d bytes; it is not "
                    "loaded\n",
                    packName, loader->EntryName(e->NameHash, name), e->UncompressedSize);
                ok = false;
            }
        } else if (IsCompressed(e)) {
            // The packed and unpacked blocks exist side by side until the data has been unpacked,
            // so for a moment both need memory.
            const int size = e->UncompressedSize + loader->RequiredChunkAlignment;
            const int flags =
                UnpackBlockFlags(table->MemoryPoolNum, table->OverflowMemoryPoolNum, size, true);
            auto *unpacked = static_cast<uint8_t *>(bMalloc(size, flags));
            uint8_t *to = unpacked ? loader->GetAlignedChunkDataPtr(unpacked) : nullptr;
            // A missing block takes the same way out as a failed decode; the one comparison below
            // covers both.
            const int n =
                to ? LZDecompressBounded(data, e->ChunkByteSize, to, e->UncompressedSize) : LZ_DECODE_FAILED;
            if (n != e->UncompressedSize) {
                bReleasePrintf(
                    "ERROR: streaming pack \"%s\": entry %s does not unpack to %d bytes; it is not "
                    "loaded\n",
                    packName, loader->EntryName(e->NameHash, name), e->UncompressedSize);
                if (unpacked)
                    bFree(unpacked);
                ok = false;
            } else {
                // The packed block is given up only after a full unpack; until then the entry
                // still points to it, so the failure path can free it. The new block must be
                // registered for moving in its turn, and data is turned to it for the client.
                TheTrackStreamer.FreeUserMemory(e->ChunkData.get());
                e->ChunkData.set(unpacked);
                TheTrackStreamer.SetUserMemoryIsDefragmentable(unpacked,
                                                               GlobalStreamPackLoaderDefragmentAllocation);
                data = to;
            }
        }
    }
    if (!ok) {
        // Nothing reached the client: the block goes and the counts the
        // request added are taken back.
        loader->FreeEntryBlock(e);
        // Drops all references, including any added while the read was in flight. Later unload
        // calls for this entry then find a count of 0 and do nothing.
        e->RefCount = 0;
        e->Flags &= static_cast<uint8_t>(~ESTREAMENTRY_QUEUED_UNLOAD);
        if (pack) {
            pack->NumLoadedStreamingEntries -= 1;
            pack->NumLoadedBytes -= e->ChunkByteSize;
        }
    } else {
        // Counted even if the entry is about to be unloaded, because UnloadEntryNow subtracts the
        // same amounts.
        loader->NumLoadedStreamingEntries += 1;
        loader->NumLoadedBytes += e->ChunkByteSize;
        if (e->Flags & ESTREAMENTRY_QUEUED_UNLOAD) {
            // The client never received this entry, so it is not told of its removal.
            loader->UnloadEntryNow(e, pack, false);
            e->Flags &= static_cast<uint8_t>(~ESTREAMENTRY_QUEUED_UNLOAD);
        } else {
            TheTrackStreamer.SetUserMemoryIsLoaded(e->ChunkData.get());
            if (loader->LoadedStreamingEntryCallback)
                loader->LoadedStreamingEntryCallback(reinterpret_cast<bChunk *>(data), e, pack);
        }
    }
    // Lowered only after the client callback has returned, so IsLoading stays true until the entry
    // has been fully handed over.
    if (pack)
        pack->NumLoadsPending -= 1;
    table->NumLoadsPending -= 1;
    if (table->NumLoadsPending == 0) {
        // The callback is copied and the table released first, because the callback may start
        // another request and be given this same table.
        void (*callback)(void *) = table->Callback;
        void *param0 = table->Param;
        ReleaseTable(table);
        if (callback)
            callback(param0);
    }
}

// Clearing the pointer afterwards is what marks the entry as not loaded for GetMemoryEntries,
// DefragmentAllocation and the trial load.
void eStreamPackLoader::FreeEntryBlock(eStreamingEntry *e) {
    if (e->ChunkData)
        TheTrackStreamer.FreeUserMemory(e->ChunkData.get());
    e->ChunkData.Offset = 0;
}

void eStreamPackLoader::UnloadEntryNow(eStreamingEntry *e, eStreamingPack *pack, bool notify) {
    // The client is told while the data is still in place, so that it can detach whatever refers
    // to it.
    if (notify && UnloadedStreamingEntryCallback && e->ChunkData)
        UnloadedStreamingEntryCallback(reinterpret_cast<bChunk *>(GetAlignedChunkDataPtr(e->ChunkData.get())),
                                       e, pack);
    FreeEntryBlock(e);
    if (pack) {
        pack->NumLoadedStreamingEntries -= 1;
        pack->NumLoadedBytes -= e->ChunkByteSize;
    }
    NumLoadedStreamingEntries -= 1;
    NumLoadedBytes -= e->ChunkByteSize;
}

void eStreamPackLoader::UnloadStreamingEntry(unsigned int name_hash, eStreamingPack *pack) {
    if (!pack)
        pack = GetLoadedStreamingPack(name_hash);
    eStreamingEntry *e = pack ? GetStreamingEntry(name_hash, pack) : nullptr;
    // An unload without a matching reference is ignored, so the count cannot fall below zero.
    if (!e || e->RefCount == 0)
        return;
    e->RefCount -= 1;
    if (e->RefCount > 0)
        return;
    // A frame still being drawn may be using the data, so drawing must finish before the block can
    // go.
    eWaitUntilRenderingDone();
    // The read is still writing into the block, so it cannot be freed yet. The flag leaves the
    // work to the completion callback, and a new request before then clears it and keeps the
    // entry.
    if (e->Flags & ESTREAMENTRY_LOADING)
        e->Flags |= ESTREAMENTRY_QUEUED_UNLOAD;
    else
        UnloadEntryNow(e, pack, !(e->Flags & ESTREAMENTRY_QUEUED_UNLOAD));
}

void eStreamPackLoader::UnloadStreamingEntry(unsigned int *name_hash_table, int num_hashes) {
    for (int i = 0; i < num_hashes; ++i)
        UnloadStreamingEntry(name_hash_table[i], nullptr);
}

void eStreamPackLoader::UnloadAllStreamingEntries(const char *filename) {
    eStreamingPack *pack = GetLoadedStreamingPack(filename);
    if (!pack)
        return;
    for (int i = 0; i < pack->StreamingEntryNumEntries; ++i) {
        eStreamingEntry *e = &pack->StreamingEntryTable[i];
        if (e->RefCount > 0) {
            // Reducing the count to 1 lets a single ordinary unload finish the job, with its wait
            // for rendering and its notice to the client, however many users were left.
            e->RefCount = 1;
            UnloadStreamingEntry(e->NameHash, pack);
        }
    }
}

int eStreamPackLoader::TestLoadStreamingEntry(unsigned int *name_hash_table, int num_hashes,
                                              int memory_pool_num, int overflow_memory_pool_num) {
    // Rehearses the load with real allocations, so pools broken into small pieces are judged as
    // the load would find them. The result is the number of bytes that found no place, 0 if all
    // would fit.
    std::vector<eStreamPackLoadEntryInfo> list = CollectEntries(this, name_hash_table, num_hashes);
    // Entries that are loaded, in flight or asked for twice take no room.
    std::vector<eStreamingEntry *> trial;
    for (const eStreamPackLoadEntryInfo &info : list) {
        eStreamingEntry *e = info.StreamingEntry;
        if (e->RefCount > 0 || (e->Flags & ESTREAMENTRY_LOADING) || e->ChunkData ||
            std::find(trial.begin(), trial.end(), e) != trial.end())
            continue;
        char problem[120];
        if (EntryFault(e, info.StreamingPack, problem, sizeof(problem)))
            continue;
        trial.push_back(e);
    }
    int missing = 0;
    for (eStreamingEntry *e : trial) {
        const int size = ReadBlockSize(e, RequiredChunkAlignment);
        // No fallback to pool 0 here: an entry that fits neither its pool nor the overflow pool
        // counts as missing.
        const int flags = ReadBlockFlags(e, memory_pool_num, overflow_memory_pool_num, size, false);
        void *block = flags >= 0 ? bMalloc(size, flags) : nullptr;
        if (block)
            e->ChunkData.set(static_cast<uint8_t *>(block));
        else
            missing += size;
    }
    // Exchanges each packed block for one of the unpacked size, as a finished load would. A
    // compressed entry can be missing twice: with 3000 bytes stored, 10000 unpacked and an
    // alignment of 128, it adds 3128 and 10128.
    for (eStreamingEntry *e : trial) {
        if (!IsCompressed(e))
            continue;
        if (e->ChunkData)
            bFree(e->ChunkData.get());
        e->ChunkData.Offset = 0;
        const int size = e->UncompressedSize + RequiredChunkAlignment;
        const int flags = UnpackBlockFlags(memory_pool_num, overflow_memory_pool_num, size, false);
        void *block = flags >= 0 ? bMalloc(size, flags) : nullptr;
        if (block)
            e->ChunkData.set(static_cast<uint8_t *>(block));
        else
            missing += size;
    }
    // All trial blocks go back and the pointers are cleared, since an entry left with a pointer
    // would look loaded. The blocks were never registered with the track streamer, so they are
    // freed directly.
    for (eStreamingEntry *e : trial) {
        if (e->ChunkData)
            bFree(e->ChunkData.get());
        e->ChunkData.Offset = 0;
    }
    return missing;
}

// ---- Moves

int eStreamPackLoader::DefragmentAllocation(void *new_address, void *old_address, int size,
                                            void *(*mem_move_func)(void *, void *, int)) {
    for (eStreamingPack *pack : LoadedStreamingPackList) {
        for (int i = 0; i < pack->StreamingEntryNumEntries; ++i) {
            eStreamingEntry *e = &pack->StreamingEntryTable[i];
            // Compares the block address as stored, not the aligned data address.
            if (e->ChunkData.get() != old_address)
                continue;
            // The order matters: the client lets go while the old data is intact, then the data
            // moves, then the client is given the new address. Moving first would leave it with
            // references to memory already overwritten.
            if (UnloadedStreamingEntryCallback)
                UnloadedStreamingEntryCallback(
                    reinterpret_cast<bChunk *>(GetAlignedChunkDataPtr(static_cast<uint8_t *>(old_address))),
                    e, pack);
            // A move that cannot land leaves the data where it was.
            void *moved = mem_move_func(new_address, old_address, size);
            e->ChunkData.set(static_cast<uint8_t *>(moved ? moved : old_address));
            if (LoadedStreamingEntryCallback)
                LoadedStreamingEntryCallback(
                    reinterpret_cast<bChunk *>(GetAlignedChunkDataPtr(e->ChunkData.get())), e, pack);
            // Changes the list being walked, so the function has to return right after. The result
            // is 1 only if the data really moved.
            LoadedStreamingPackList.Remove(pack);
            LoadedStreamingPackList.AddHead(pack);
            return moved ? 1 : 0;
        }
    }
    return 0;
}

void GlobalStreamPackLoaderDefragmentAllocation(void *new_address, void *old_address, int size) {
    // Holds the distance of the move while the client callbacks run, so a block going from 0x5000
    // to 0x4000 gives -0x1000. It is set back to 0 as soon as the loaders are done.
    ChunkMovementOffset = static_cast<char *>(new_address) - static_cast<char *>(old_address);
    gDefragFixer.Init();
    gDefragFixer.Add(old_address, size, ChunkMovementOffset);
    for (eStreamPackLoader *loader : kLoaders)
        if (loader->DefragmentAllocation(new_address, old_address, size, MyOverlappedMemCpy))
            break;
    ChunkMovementOffset = 0;
    // Tables and render information that refer to the moved data are brought up to date after the
    // move, while gDefragFixer still knows the old range. Only then is it cleared.
    eFixupReplacementTextureTables();
    RefreshAllRenderInfo(0);
    gDefragFixer.Init();
}
