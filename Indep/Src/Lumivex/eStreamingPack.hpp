#pragma once
// Streaming packs: files of a permanent header and many separately loadable
// entries (one texture or one solid each). The header is read once, in
// three queued phases; entries are then read on request into memory of a
// chosen pool, decompressed when packed, reference-counted and handed to
// the client's callbacks. Entry blocks may be moved by the track streamer.

#include "Nokra/bList.hpp"
#include "Nokra/bPtr32.hpp"

#include <cstdint>

struct bChunk;
class ResourceFile;
struct eSolidListHeader;
struct TexturePackHeader;

enum eStreamingEntryFlags {
    ESTREAMENTRY_COMPRESSED = 1,
    ESTREAMENTRY_COMPRESSED_IN_PLACE = 2,
    ESTREAMENTRY_LOADING = 16,
    ESTREAMENTRY_QUEUED_UNLOAD = 32,
};

struct eStreamingEntry {
    uint32_t NameHash;
    uint32_t ChunkByteOffset;
    int32_t ChunkByteSize;
    int32_t UncompressedSize;
    uint8_t UserFlags;
    uint8_t Flags;
    uint16_t RefCount;
    bPtr32<uint8_t> ChunkData;
};
static_assert(sizeof(eStreamingEntry) == 24);

struct SlotPool;
extern SlotPool *eStreamingPackSlotPool;

struct eStreamingPackHeaderLoadingInfo {
    int HeaderChunksSize;
    int HeaderChunksMemCopied;
    void (*LoadingDoneCallback)(void *);
    void *LoadingDoneCallbackParam;
    uint8_t *FirstRead; // the first read, until phase 1 is done
    // The resource region, read once to be checked before it is loaded.
    int ResourcePosition;
    int ResourceAmount;
    uint8_t *ResourceCheckRead;
};

class eStreamingPack : public bTNode<eStreamingPack> {
public:
    const char *Filename; // shared string
    int16_t HeaderMemoryPoolNum;
    int8_t DisabledFlag;
    eStreamingPackHeaderLoadingInfo *LoadingInfo;
    int HeaderLoaded;
    int HeaderSize;
    bChunk *HeaderChunks;
    ResourceFile *pResourceFile;
    eStreamingEntry *StreamingEntryTable;
    int StreamingEntryNumEntries;
    int NumLoadsPending;
    int NumLoadedStreamingEntries;
    int NumLoadedBytes;
    int RefCount;
    eSolidListHeader *SolidListHeader;
    TexturePackHeader *pTexturePackHeader;
    // Bytes of the file on the disc, against which every entry is checked.
    int FileSize;
    class eStreamPackLoader *Loader;

    int GetHeaderMemoryEntries(void **memory_entries, int num_memory_entries, int max_entries);
};

// What the loader gives a client after the first read; the client names
// where the permanent header lies. TempHeaderSize bytes of the file are
// in TempHeaderChunks.
struct eStreamingPackHeaderLoadingInfoPhase1 {
    const char *Filename;
    bChunk *TempHeaderChunks;
    int TempHeaderSize;
    int NextLoadPosition;
    int NextLoadAmount;
};

// The permanent header for the client to parse; the client fills the
// results. The loader checks that the entry table lies in the header.
struct eStreamingPackHeaderLoadingInfoPhase2 {
    const char *Filename;
    bChunk *HeaderChunks;
    int HeaderChunksSize;
    int HeaderChunksMemCopied;
    eStreamingPack *pStreamingPack;
    eStreamingEntry *StreamingEntryTable;
    int StreamingEntryNumEntries;
    eSolidListHeader *SolidListHeader;
    TexturePackHeader *pTexturePackHeader;
    int LoadResourceFilePosition;
    int LoadResourceFileAmount;
};

class eStreamPackLoader {
public:
    typedef void (*EntryCallback)(bChunk *data, eStreamingEntry *entry, eStreamingPack *pack);
    typedef void (*Phase1Callback)(eStreamingPackHeaderLoadingInfoPhase1 *info);
    typedef void (*Phase2Callback)(eStreamingPackHeaderLoadingInfoPhase2 *info);
    typedef void (*PackCallback)(eStreamingPack *pack);

    int RequiredChunkAlignment;
    EntryCallback LoadedStreamingEntryCallback;
    EntryCallback UnloadedStreamingEntryCallback;
    Phase1Callback LoadingHeaderPhase1Callback;
    Phase2Callback LoadingHeaderPhase2Callback;
    PackCallback UnloadingHeaderCallback;
    bTList<eStreamingPack> LoadedStreamingPackList;
    int PrintLoading;
    int PrintInventory;
    const char *(*DebugGetNameFunc)(unsigned int name_hash);
    int NumLoadedStreamingPacks;
    int NumLoadedStreamingEntries;
    int NumLoadedBytes;

    eStreamPackLoader(int alignment, EntryCallback loaded, EntryCallback unloaded, Phase1Callback phase1,
                      Phase2Callback phase2, PackCallback unloading_header);

    eStreamingPack *CreateStreamingPack(const char *filename, void (*callback_function)(void *), void *param,
                                        int header_memory_pool);
    int DeleteStreamingPack(const char *filename);
    bool IsLoading(const char *filename);
    void WaitForLoadingToFinish(const char *filename);

    void LoadStreamingEntry(unsigned int *name_hash_table, int num_hashes, void (*callback)(void *),
                            void *param0, int memory_pool_num, int overflow_memory_pool_num);
    void UnloadStreamingEntry(unsigned int name_hash, eStreamingPack *pack);
    void UnloadStreamingEntry(unsigned int *name_hash_table, int num_hashes);
    void UnloadAllStreamingEntries(const char *filename);
    int TestLoadStreamingEntry(unsigned int *name_hash_table, int num_hashes, int memory_pool_num,
                               int overflow_memory_pool_num);

    eStreamingPack *GetLoadedStreamingPack(const char *filename);
    eStreamingPack *GetLoadedStreamingPack(unsigned int name_hash);
    eStreamingEntry *GetStreamingEntry(unsigned int name_hash, eStreamingPack *pack);
    eStreamingEntry *GetStreamingEntry(unsigned int name_hash);
    int GetMemoryEntries(unsigned int *name_hash_table, int num_hashes, void **memory_entries,
                         int num_memory_entries, int max_entries);
    int DefragmentAllocation(void *new_address, void *old_address, int size,
                             void *(*mem_move_func)(void *, void *, int));
    unsigned char *GetAlignedChunkDataPtr(unsigned char *p) const;
    // The entry's name for messages, or its hash written into buffer.
    const char *EntryName(unsigned int name_hash, char (&buffer)[16]) const;

    // Read completions and header phases (queued-file callbacks).
    static void LoadedStreamingEntryCallbackBridge(void *entry, int status, void *table);
    static void HeaderPhase1Bridge(void *pack, int status);
    static void HeaderPhase2Bridge(void *pack, int status);
    static void HeaderPhase3Bridge(void *pack);
    static void ResourceCheckedBridge(void *pack, int status);

private:
    void LoadingPhase1(eStreamingPack *pack, int status);
    void LoadingPhase2(eStreamingPack *pack, int status);
    void LoadingPhase3(eStreamingPack *pack);
    void LoadResourceRegion(eStreamingPack *pack, int status);
    void FinishHeaderWithoutEntries(eStreamingPack *pack, const char *problem);
    void UnloadEntryNow(eStreamingEntry *entry, eStreamingPack *pack, bool notify);
    void FreeEntryBlock(eStreamingEntry *entry);
};

// The texture and solid clients.
extern eStreamPackLoader StreamingTexturePackLoader;
extern eStreamPackLoader StreamingSolidPackLoader;
// Compressed entries may stay in this pool instead of pool 0 (-1: none).
extern int AllowCompressedStreamingTexturesInThisPoolNum;

void InitStreamingPacks();
// The phase-1 rule of both clients: the permanent header is the chunk at
// 16 + the size at bytes 12-15, read with 16 bytes more. Both results stay
// 0 when that chunk's header is not in the first read.
void eLocateStreamingPackHeader(eStreamingPackHeaderLoadingInfoPhase1 *info);
// The mover registered for every entry block.
void GlobalStreamPackLoaderDefragmentAllocation(void *new_address, void *old_address, int size);
void PrintStreamingPackMemoryWarning(const char *text, int pool, int size);

// Binary searches of a table sorted by an unsigned key at entry_key_offset;
// the first entry with the key, or null.
void *ScanHashTableKey32(unsigned int key_value, void *table_start, int table_length, int entry_key_offset,
                         int entry_size);
void *ScanHashTableKey8(unsigned char key_value, void *table_start, int table_length, int entry_key_offset,
                        int entry_size);
