#pragma once
// The game's file layer: bFile handles with synchronous and asynchronous
// reads, buffered writes, a small cache of open read-only handles and memory
// files. Everything sits on the asynchronous file system; completions arrive
// on device threads and are handed back to the caller's thread by
// bServiceFileSystem.

#include "Nokra/bList.hpp"
#include "Nokra/bPtr32.hpp"

#include <atomic>
#include <cstdint>

enum bFileOpenMode {
    BOPEN_MODE_READONLY = 1,
    BOPEN_MODE_APPEND = 2,
    BOPEN_MODE_WRITE = 6,
};

// Priority of every file-system operation of this layer.
constexpr int BFILE_PRIORITY = 100;
constexpr int BFILE_WRITE_BUFFER_SIZE = 8192;

typedef void (*bFileCallback)(void *param);
// Asynchronous read completion with the number of bytes that arrived.
typedef void (*bFileResultCallback)(void *param, int numBytesRead);

class bFile;

struct CachedOvurFileHandle : public bTNode<CachedOvurFileHandle> {
    int NumReferences;
    int FileHandle;
    int FileSize;
    const char *Filename; // shared string

    // Least recently used first.
    static bTList<CachedOvurFileHandle> HandleList;
    static int NumInstances;
};

struct bFileCallbackEntry : public bTNode<bFileCallbackEntry> {
    bFile *File;
    void *Buf;
    int Position;
    int NumBytes;
    bFileCallback Callback;
    void *CallbackParam;
    int FileHandleToClose; // surplus handle to close after this read, or 0
    bFileResultCallback ResultCallback;
    int NumBytesRead;
};

class bFile : public bTNode<bFile> {
public:
    bFileOpenMode OpenMode;
    int FileSize; // -1 when the file could not be opened
    int Position;
    int FileHandle; // 0 while not opened
    CachedOvurFileHandle *pCachedOvurFileHandle;
    int CloseAfterCallbacks;
    int NumPendingCallbacks;
    const char *Filename; // shared string
    int WriteBufferPos;
    int WriteBufferNumBytes;
    int WriteBufferSize;
    uint8_t *WriteBuffer;

    static bTList<bFileCallbackEntry> PendingCallbackList;
    static bTList<bFileCallbackEntry> CompletedCallbackList;
    static int TotalNumPendingCallbacks;

    bFile(const char *name, bFileOpenMode mode);
    ~bFile();
    bFile(const bFile &) = delete;
    bFile &operator=(const bFile &) = delete;

    void ReadAsync(void *buf, int n, bFileCallback callback, void *param,
                   bFileResultCallback resultCallback = nullptr);
    void Write(const void *data, int n);
    void Flush();
    void MaybeAddCachedHandle();

    // Records come from the layer's slot pool; null when it is full.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p);
};

extern bTList<bFile> bFileList;
extern int bFileNumInstances;
// Handles closed asynchronously and not yet collected.
extern std::atomic<int> bFileNumPendingCloses;

bFile *bOpen(const char *name, int mode, int unused = 0);
void bClose(bFile *file);
void bReadAsync(bFile *file, void *buf, int count, bFileCallback callback, void *param);
// The same, the callback learning how many bytes arrived (fewer than asked
// when the device failed).
void bReadAsyncWithResult(bFile *file, void *buf, int count, bFileResultCallback callback, void *param);
int bRead(bFile *file, void *buf, int count);
bool bIsAsyncDone(bFile *file);
void bWaitUntilAsyncDone(bFile *file);
// For wait loops over the file layer: read FILESYS_activity(), service and
// look at what is awaited, then call this. It sleeps until a read completes
// after that reading, and only while reads are in flight.
void bWaitForFileWork(uint32_t seen);
void bSeek(bFile *file, int position, int mode);
int bWrite(bFile *file, const void *data, int count);
int bFileSize(bFile *file);
int bFileSize(const char *name);
int bFileExists(const char *name);
void *bGetFile(const char *name, int *size, int allocationFlags);
[[gnu::format(printf, 2, 3)]] void bFPrintf(bFile *file, const char *format, ...);
void bAppendToFile(const char *name, const void *data, int count);
void ServiceFileStats();
void bServiceFileSystem();
// When set, bServiceFileSystem first waits for every read in flight, so a
// read started in one pass is handed back in the next whatever the devices'
// timing (headless runs).
extern int bFileServiceWaitsForReads;
void bFileFlushCachedFiles();
void bFileFlushCacheFile(const char *name);

// Upper-cases 'a'-'z', turns '/' into '\', then bStringHash.
unsigned int bFileGetFilenameHash(const char *name);

// Memory files: packed sets of files already in memory.
struct MemoryFileEntry {
    uint32_t Hash;
    int32_t Offset; // from the start of the image
    int32_t FileSize;
    int32_t MemorySize; // bytes of the file present in the image
    bPtr32<uint8_t> Data;
};
static_assert(sizeof(MemoryFileEntry) == 20);

struct MemoryFileHeader {
    uint32_t Links[2]; // the console's list links; unused here
    uint32_t Magic;
    int32_t NumFileEntries;
    // NumFileEntries entries follow the header.
    MemoryFileEntry *Entries() { return reinterpret_cast<MemoryFileEntry *>(this + 1); }
};
static_assert(sizeof(MemoryFileHeader) == 16);
constexpr int MEMORY_FILE_HEADER_SIZE = 16;
constexpr int MEMORY_FILE_MAX_ENTRIES = 8192;

// Registers an image of `size` bytes (-1: the size of its bMalloc block).
// A damaged image is refused with a message naming `name` (false).
bool AddMemoryFile(void *image, int size = -1, const char *name = nullptr);
void RemoveMemoryFile(void *image);
MemoryFileEntry *FindMemoryFileEntry(const char *name);
