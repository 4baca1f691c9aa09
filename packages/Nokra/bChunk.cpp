/*
 * Walks and checks nested chunk data, and keeps the table that maps chunk identifiers to loaders.
 * A walker steps over the siblings of one level and checks each header before handing the chunk
 * out; Children opens the level below. bVerifyChunks recurses through containers this way and
 * reports the first fault with its offset from the start of the file. Loaders enter themselves
 * into a hash table on construction, and FindLoader searches it.
 */
#include "Nokra/bChunk.hpp"

#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstring>

// Works byte by byte, so p needs no alignment.
void bEndianSwap16(void *p) {
    unsigned char *b = static_cast<unsigned char *>(p);
    unsigned char t = b[0];
    b[0] = b[1];
    b[1] = t;
}

void bEndianSwap32(void *p) {
    unsigned char *b = static_cast<unsigned char *>(p);
    unsigned char t0 = b[0], t1 = b[1];
    b[0] = b[3];
    b[1] = b[2];
    b[2] = t1;
    b[3] = t0;
}

void bChunk::EndianSwap() {
    bEndianSwap32(&ID);
    bEndianSwap32(&Size);
}

// Counts direct children only and stops at the first damaged one, so the result then covers just
// those before it.
int bChunk::CountChildren() {
    bChunkWalker walker(this, GetData(), Size < 0 ? 0 : Size);
    int n = 0;
    while (walker.Next())
        ++n;
    return n;
}

// fileStart serves only for error offsets, which keep counting from the file's beginning even on
// nested levels. A negative size gives an empty range.
bChunkWalker::bChunkWalker(const void *fileStart, const void *data, int size)
    : mFileStart(static_cast<const char *>(fileStart)), mPos(static_cast<const char *>(data)),
      mEnd(static_cast<const char *>(data) + (size > 0 ? size : 0)), mFailed(false), mErrorID(0),
      mErrorOffset(0), mErrorText(nullptr) {}

bChunk *bChunkWalker::Next() {
    // A failure is final: the walker yields nothing more and keeps its first error.
    if (mFailed || mPos >= mEnd)
        return nullptr;
    intptr_t left = mEnd - mPos;
    bChunk header;
    if (left < static_cast<intptr_t>(sizeof(bChunk))) {
        mFailed = true;
        mErrorID = 0;
        mErrorText = "bytes after the last chunk are too few for a chunk header";
        // The identifier is reported when at least its four bytes are there, otherwise as 0.
        if (left >= 4)
            std::memcpy(&mErrorID, mPos, 4);
    } else {
        std::memcpy(&header, mPos, sizeof(header));
        // Compared with the space left rather than added to the position, so a huge size cannot
        // overflow. A chunk that exactly fills the rest is accepted.
        if (header.Size < 0 || header.Size > left - static_cast<intptr_t>(sizeof(bChunk))) {
            mFailed = true;
            mErrorID = header.ID;
            mErrorText = header.Size < 0 ? "chunk size is negative" : "chunk overruns its parent";
        }
    }
    if (mFailed) {
        mErrorOffset = static_cast<int>(mPos - mFileStart);
        return nullptr;
    }
    bChunk *chunk = reinterpret_cast<bChunk *>(const_cast<char *>(mPos));
    // The header is added even when Size is 0, so every accepted chunk moves the walk forward.
    mPos += sizeof(bChunk) + static_cast<size_t>(header.Size);
    return chunk;
}

// Expects a chunk that Next returned, because its size is not checked against the parent again
// here.
bChunkWalker bChunkWalker::Children(const bChunk *chunk) const {
    // Read through a copy: a chunk of a damaged file may sit at any address.
    bChunk header;
    std::memcpy(&header, chunk, sizeof(header));
    return bChunkWalker(mFileStart, reinterpret_cast<const char *>(chunk) + sizeof(bChunk), header.Size);
}

void bChunkWalker::ReportError(const char *filename) const {
    if (!mFailed)
        return;
    bReleasePrintf("ERROR: %s: chunk 0x%08X at offset 0x%X: %s\n", filename ? filename : "(unnamed)",
                   mErrorID, mErrorOffset, mErrorText);
}

// Lets a caller reject a chunk whose header Next had accepted; the walk ends there.
void bChunkWalker::Fail(const bChunk *chunk, const char *text) {
    mFailed = true;
    std::memcpy(&mErrorID, chunk, sizeof(mErrorID));
    mErrorOffset = static_cast<int>(reinterpret_cast<const char *>(chunk) - mFileStart);
    mErrorText = text;
}

namespace {
bool VerifyLevel(bChunkWalker &walker, int depth, bChunkWalker &failed) {
    while (bChunk *chunk = walker.Next()) {
        unsigned int id;
        std::memcpy(&id, chunk, sizeof(id));
        // The top bit of the identifier marks a container; other chunks hold plain data and are
        // not entered.
        if (!(id & 0x80000000u))
            continue;
        // Bounds the recursion, so that a file cannot exhaust the stack by nesting.
        if (depth + 1 >= kMaxChunkDepth) {
            walker.Fail(chunk, "containers nested too deep");
            break;
        }
        bChunkWalker children = walker.Children(chunk);
        if (!VerifyLevel(children, depth + 1, failed))
            return false;
    }
    if (walker.Failed()) {
        // Copied out at the level where the fault occurred, since that walker is a local of the
        // caller above; outer levels pass false on without overwriting it.
        failed = walker;
        return false;
    }
    return true;
}
} // namespace

bool bVerifyChunks(const void *data, int size, unsigned int *errorID, int *errorOffset,
                   const char **errorText) {
    // Null with a positive size fails without touching the outputs, which is why the overload
    // below presets its text to "no chunk data".
    if (!data)
        return size <= 0;
    bChunkWalker walker(data, size);
    bChunkWalker failed(data, 0);
    if (VerifyLevel(walker, 0, failed))
        return true;
    if (errorID)
        *errorID = failed.GetErrorID();
    if (errorOffset)
        *errorOffset = failed.GetErrorOffset();
    if (errorText)
        *errorText = failed.GetErrorText();
    return false;
}

bool bVerifyChunks(const void *data, int size, const char *filename) {
    unsigned int id = 0;
    int offset = 0;
    const char *text = "no chunk data";
    if (bVerifyChunks(data, size, &id, &offset, &text))
        return true;
    bReleasePrintf("ERROR: %s: chunk 0x%08X at offset 0x%X: %s; file refused\n",
                   filename ? filename : "(unnamed)", id, offset, text);
    return false;
}

// Zeroed before any constructor runs, so global loaders can register in any order.
bChunkLoader *bChunkLoader::sLoaderTable[64];
unsigned char bChunkLoader::sNumLoaders[64];

bChunkLoader::bChunkLoader(unsigned int id, bChunkLoaderFunction loader, bChunkLoaderFunction unloader,
                           int alignment) {
    Init(id, loader, unloader, alignment);
}

bChunkLoader::bChunkLoader(const char *name, bChunkLoaderFunction loader, bChunkLoaderFunction unloader,
                           int alignment) {
    Init(bStringHash(name) & 0x7FFFFFFFu, loader, unloader, alignment);
}

void bChunkLoader::Init(unsigned int id, bChunkLoaderFunction loader, bChunkLoaderFunction unloader,
                        int alignment) {
    LoaderFunction = loader;
    UnloaderFunction = unloader;
    Alignment = alignment > 0 ? alignment : kChunkHeaderAlignment;
    // The container bit is dropped here and in FindLoader, so an identifier matches with or
    // without it.
    ID = id & 0x7FFFFFFFu;
    unsigned int bucket = GetHash(ID);
    // Entered at the head of the list: of two loaders with the same identifier, the later one is
    // found.
    Next = sLoaderTable[bucket];
    sLoaderTable[bucket] = this;
    ++sNumLoaders[bucket];
}

bChunkLoader *bChunkLoader::FindLoader(unsigned int id) {
    unsigned int key = id & 0x7FFFFFFFu;
    for (bChunkLoader *loader = sLoaderTable[GetHash(key)]; loader; loader = loader->Next)
        if (loader->ID == key)
            return loader;
    return nullptr;
}

int bChunkLoaderFunctionNull(bChunk *chunk) {
    // Fillers sit anywhere: the identifier is copied out.
    unsigned int id;
    std::memcpy(&id, chunk, sizeof(id));
    // Identifier 0x80000000 also leads to this loader, as the lookup ignores the top bit, but it
    // gets 0 here.
    return id == 0 ? 1 : 0;
}

// The suffix in 0u selects the identifier constructor; a plain 0 would fit the name constructor
// equally well and not compile.
bChunkLoader bChunkLoaderNull(0u, bChunkLoaderFunctionNull, bChunkLoaderFunctionNull, kChunkAnyAlignment);
