#pragma once
// Bundles in memory: read asynchronously, unpacked when compressed, every
// top-level chunk handed to its loader (and on unload to its unloader, in
// reverse). Files complete in creation order, at most one per service.

#include "Nokra/bList.hpp"

#include <cstdint>

struct bChunk;

enum ResourceFileType {
    RESOURCE_FILE_NONE = 0,
    RESOURCE_FILE_GLOBAL = 1,
    RESOURCE_FILE_FRONTEND = 2,
    RESOURCE_FILE_INGAME = 3,
    RESOURCE_FILE_TRACK = 4,
    RESOURCE_FILE_NIS = 5,
    RESOURCE_FILE_CAR = 6,
    RESOURCE_FILE_LANGUAGE = 7,
    RESOURCE_FILE_REPLAY = 8,
};

enum {
    RESOURCE_FLAG_BUNDLE = 0x1,
    RESOURCE_FLAG_TOP = 0x2,
    RESOURCE_FLAG_FREE_AFTER_LOAD = 0x4,
    RESOURCE_FLAG_COMPRESSED = 0x8,
    RESOURCE_FLAG_MOVABLE = 0x10,
};

struct LoadedHotFileEntry {
    bChunk *pChunk;
    int OriginalSize;
    int MaxSize;
    unsigned int Checksum;
};

class ResourceFile : public bTNode<ResourceFile> {
public:
    bool mEnableFreeMemory;
    ResourceFileType Type;
    int Flags;
    int FileOffset;
    int FileSize;
    const char *Filename;
    const char *HotFilename;
    const char *AllocationName;
    int AllocationParams;
    int FileTransfersInProgress;
    int CleanupCompleted;
    int LoadingFinishedFlag;
    void (*Callback)(void *);
    void *CallbackParam;
    bChunk *pFirstChunk;
    int SizeofChunks;
    LoadedHotFileEntry *pLoadedHotFileEntries;
    int NumLoadedHotFileEntries;
    int HotFileNumber;
    // Set when the read failed or came back short: nothing is loaded.
    int TransferFailed;

    void SetAllocationParams(int params, const char *name);
    void SetFilename(const char *name);
    void BeginLoading(void (*callback)(void *), void *param);
    void AllocateMemory(bool loading_compressed_file);
    void LoadResourceIfFileTransferFinished();
    void CleanupLoadedResource();
    void ManualUnload();
    void ManualReload(bChunk *chunks);
    bool IsLoaded() const { return LoadingFinishedFlag && CleanupCompleted; }
    void FreeMemory();

    static void FileTransferCallback(void *param, int error);
    static void DefragmentFunction(void *newAddress, void *oldAddress, int size);

    // Slots of the resource-file pool.
    static void *operator new(size_t size);
    static void operator delete(void *p);
};

extern bTList<ResourceFile> ResourceFileList;
extern int NumResourcesBeingLoaded;
extern bool CallingDelayedResourceCallbacks;
extern int CurrentlyHotChunking;
extern intptr_t ChunkMovementOffset;
extern int PostLoadFixupDisabled;
extern float MoveChunkMemcpyTime;
extern int MoveChunkMemcpyAmount;
// When set, every chunk handed to a loader or unloader is printed.
extern int PrintChunkLoading;

void InitResourceLoader();
// Registers the loaders the resource loader owns (colour cube, stubs).
void InitResourceLoaderTable();
ResourceFile *CreateResourceFile(const char *name, ResourceFileType type, int flags, int fileOffset,
                                 int fileSize);
ResourceFile *LoadResourceFile(const char *name, ResourceFileType type, int flags, void (*callback)(void *),
                               void *param, int fileOffset, int fileSize);
void UnloadResourceFile(ResourceFile *file);
ResourceFile *FindResourceFile(const char *name);
ResourceFile *FindResourceFile(ResourceFileType type);
int ServiceResourceLoading();
bool IsResourceLoadingComplete();
void WaitForResourceLoadingComplete();
// False when the list was full (the callback is refused with a message).
bool SetDelayedResourceCallback(void (*fn)(void *), void *arg, bool nonRecursive);
void PostLoadFixup();
bool LoadTempPermChunks(bChunk **chunks, int *size, int allocParams, const char *name);
void MoveChunks(void *newAddress, void *oldAddress, int size, const char *name);
void MoveChunksRange(void *start, int length, intptr_t offset, const char *name);
bool IsCurrentlyHotChunking();
const char *GetChunkName(unsigned int id);
// Number of top-level chunks (0 for a block that does not walk cleanly).
int CountTopLevelChunks(const void *chunks, int size);
