#pragma once
// Chunk files: an 8-byte header (identifier, payload size) and the payload;
// bit 31 of the identifier marks a container of child chunks, identifier 0
// an alignment filler. Every walk over chunks goes through bChunkWalker,
// which refuses a chunk that does not fit inside its parent.

#include <cstdint>

struct bChunk {
    unsigned int ID;
    int Size;

    unsigned int GetID() const { return ID; }
    int GetSize() const { return Size; }
    bool IsNestedChunk() const { return (ID & 0x80000000u) != 0; }
    bool IsDataChunk() const { return !IsNestedChunk(); }
    char *GetData() { return reinterpret_cast<char *>(this) + 8; }
    const char *GetData() const { return reinterpret_cast<const char *>(this) + 8; }
    // Data placed on an a-byte boundary (a power of two) inside the payload.
    char *GetAlignedData(int a) {
        uintptr_t data = reinterpret_cast<uintptr_t>(GetData());
        uintptr_t mask = static_cast<uintptr_t>(a) - 1;
        return reinterpret_cast<char *>((data + mask) & ~mask);
    }
    int GetAlignedSize(int a) {
        int skipped = static_cast<int>(GetAlignedData(a) - GetData());
        return Size > skipped ? Size - skipped : 0;
    }
    bool VerifyAlignment(int a) const {
        return a > 0 && (reinterpret_cast<uintptr_t>(GetData()) & static_cast<uintptr_t>(a - 1)) == 0;
    }
    // Address arithmetic only; walks go through bChunkWalker.
    bChunk *GetFirstChunk() { return reinterpret_cast<bChunk *>(GetData()); }
    bChunk *GetLastChunk() { return reinterpret_cast<bChunk *>(GetData() + Size); }
    bChunk *GetNext() { return reinterpret_cast<bChunk *>(GetData() + Size); }
    // Children that lie inside this chunk's payload, up to the first one that
    // does not. The chunk itself must have come from a walker.
    int CountChildren();
    bool MatchID(unsigned int id) const { return ID == id; }
    // Swaps the header's two fields between byte orders.
    void EndianSwap();
};
static_assert(sizeof(bChunk) == 8);

void bEndianSwap16(void *p);
void bEndianSwap32(void *p);

// Visits the chunks of a byte range in order. Next() returns only chunks
// that lie wholly inside the range; at the first one that does not (or at
// trailing bytes too short for a header) the walk stops and records the
// chunk's identifier and its offset from the start of the file.
class bChunkWalker {
public:
    bChunkWalker(const void *data, int size) : bChunkWalker(data, data, size) {}
    bChunkWalker(const void *fileStart, const void *data, int size);

    bChunk *Next();
    // A walker over the payload of a chunk this walker returned.
    bChunkWalker Children(const bChunk *chunk) const;

    bool Failed() const { return mFailed; }
    bool Done() const { return mPos >= mEnd || mFailed; }
    unsigned int GetErrorID() const { return mErrorID; }
    int GetErrorOffset() const { return mErrorOffset; }
    const char *GetErrorText() const { return mErrorText; }
    // Prints what went wrong, naming the file.
    void ReportError(const char *filename) const;
    // Stops the walk at a chunk that a caller found to be bad.
    void Fail(const bChunk *chunk, const char *text);

private:
    const char *mFileStart;
    const char *mPos;
    const char *mEnd;
    bool mFailed;
    unsigned int mErrorID;
    int mErrorOffset;
    const char *mErrorText;
};

// Walks the whole tree, containers included (at most kMaxChunkDepth deep);
// false with a message naming the file when any chunk does not fit.
constexpr int kMaxChunkDepth = 32;
bool bVerifyChunks(const void *data, int size, const char *filename);
// The same, handing back the first fault instead of printing it.
bool bVerifyChunks(const void *data, int size, unsigned int *errorID, int *errorOffset,
                   const char **errorText);

typedef int (*bChunkLoaderFunction)(bChunk *chunk);

// A chunk follows its predecessor directly, so after an odd-sized one it
// sits at any address. Loaders that read the header (or more) in place
// need it on a boundary; those that copy what they read take any address.
constexpr int kChunkHeaderAlignment = alignof(bChunk);
constexpr int kChunkAnyAlignment = 1;
inline bool bChunkIsAligned(const void *chunk, int alignment) {
    return alignment > 0 && (reinterpret_cast<uintptr_t>(chunk) & static_cast<uintptr_t>(alignment - 1)) == 0;
}

class bChunkLoader {
public:
    bChunkLoader *Next;
    unsigned int ID;
    bChunkLoaderFunction LoaderFunction;
    bChunkLoaderFunction UnloaderFunction;
    // The boundary the chunk header must lie on before the functions see it.
    int Alignment;

    static bChunkLoader *sLoaderTable[64];
    static unsigned char sNumLoaders[64];

    bChunkLoader(unsigned int id, bChunkLoaderFunction loader, bChunkLoaderFunction unloader,
                 int alignment = kChunkHeaderAlignment);
    bChunkLoader(const char *name, bChunkLoaderFunction loader, bChunkLoaderFunction unloader,
                 int alignment = kChunkHeaderAlignment);
    bChunkLoader(const bChunkLoader &) = delete;
    bChunkLoader &operator=(const bChunkLoader &) = delete;

    void Init(unsigned int id, bChunkLoaderFunction loader, bChunkLoaderFunction unloader,
              int alignment = kChunkHeaderAlignment);
    static unsigned int GetHash(unsigned int id) { return (id + (id >> 6) + (id >> 12)) & 63; }
    static bChunkLoader *FindLoader(unsigned int id);
    bChunkLoaderFunction GetLoaderFunction() const { return LoaderFunction; }
    bChunkLoaderFunction GetUnloaderFunction() const { return UnloaderFunction; }
    int GetAlignment() const { return Alignment; }
};

int bChunkLoaderFunctionNull(bChunk *chunk);
