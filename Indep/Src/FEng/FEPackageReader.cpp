/*
 * Turns the bytes of an interface package into an FEPackage with its objects, scripts, responses
 * and target lists. Load runs one reader after another over the root chunk: each finds its chunk
 * by identifier, checks counts and offsets against the bytes present, and fills pPack. The objects
 * go through ReadOneObject, which passes their tags to a reader for the object's type and hands
 * the result to its group or the package. Member cursors such as pObj, pScript, pTrack and
 * pResponse carry the state between tags, so tag order matters. The first fault is recorded by
 * Fail, stops the chain, and makes Load delete the package and give back the libraries it took.
 */
#include "FEng/FEPackageReader.hpp"

#include "FEng/FECodeListBox.hpp"
#include "FEng/FEGameInterface.hpp"
#include "FEng/FEGroup.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEListBox.hpp"
#include "FEng/FEMessageResponse.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "FEng/FETypeLib.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Static because a library is loaded while the package that needs it is still being read, so the
// nesting is counted across readers. Load raises it once and lowers it once on either outcome.
int FEPackageReader::sLoadDepth = 0;
// Name hashes of the packages being loaded now, outermost first; a load at depth d writes slot d -
// 1. ReadReferencedPackagesChunk searches it for loops.
uint32_t FEPackageReader::sLoading[FEPackageReader::MAX_LIBRARY_DEPTH] = {};

namespace {

// Copied with memcpy since chunk and tag payloads may start at any address: sizes are not padded
// to a multiple of four. The value is taken in the machine's own byte order.
uint32_t U32(const unsigned char *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t U16(const unsigned char *p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
float F32(const unsigned char *p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Walks the chunks of a container: each must fit inside it.
class ChunkWalker {
public:
    // Works on its own copy of the span, so several walkers can go over the same bytes
    // independently.
    explicit ChunkWalker(FEByteSpan s) : span(s) {}
    // False at the end; bad is set when a chunk passes the container's end.
    bool Next(uint32_t &id, FEByteSpan &payload) {
        if (at >= span.n)
            return false;
        // Too few bytes for an identifier and a size. No identifier was read, so badId stays 0.
        // Having ruled this out, the subtraction of 8 in the size test cannot wrap below zero.
        if (span.n - at < 8) {
            bad = true;
            return false;
        }
        id = U32(span.p + at);
        uint32_t size = U32(span.p + at + 4);
        // Compared with the room left rather than by adding to at, which a huge size could
        // overflow. In a 20-byte container a first chunk may hold 20 - 0 - 8 = 12 bytes; 13 sets
        // bad.
        if (size > span.n - at - 8) {
            bad = true;
            badId = id;
            return false;
        }
        payload.p = span.p + at + 8;
        payload.n = size;
        at += 8 + size;
        return true;
    }
    bool bad = false;
    uint32_t badId = 0;

private:
    FEByteSpan span;
    uint32_t at = 0;
};

// The same walk for tags, whose header is a 16-bit identifier and a 16-bit size: 4 bytes in front
// of a payload of at most 65535.
class TagWalker {
public:
    explicit TagWalker(FEByteSpan s) : span(s) {}
    bool Next(uint16_t &id, FEByteSpan &payload) {
        if (at >= span.n)
            return false;
        if (span.n - at < 4) {
            bad = true;
            return false;
        }
        id = U16(span.p + at);
        uint32_t size = U16(span.p + at + 2);
        if (size > span.n - at - 4) {
            bad = true;
            badId = id;
            return false;
        }
        payload.p = span.p + at + 4;
        payload.n = size;
        at += 4 + size;
        return true;
    }
    bool bad = false;
    uint16_t badId = 0;

private:
    FEByteSpan span;
    uint32_t at = 0;
};

// Identifier bytes as text for messages.
const char *Spell(uint32_t id, int bytes, char (&out)[12]) {
    // Takes the lowest byte first, which is the order of the bytes in the data: 0x64486B50 gives
    // "PkHd". A byte that does not print becomes a four-character escape, so 0xE76E4546 gives
    // "FEn" followed by \xE7.
    int n = 0;
    for (int i = 0; i < bytes; ++i) {
        auto c = static_cast<unsigned char>(id >> (8 * i));
        if (c >= 32 && c < 127) {
            out[n++] = static_cast<char>(c);
        } else {
            std::snprintf(out + n, sizeof out - static_cast<size_t>(n), "\\x%02X", c);
            n += 4;
            // An escape needs four characters and the terminator one, so another may only start at
            // n of 7 or less: 7 + 4 + 1 fills the 12 bytes exactly.
            if (n > 7)
                break;
        }
    }
    out[n] = 0;
    return out;
}

// A NUL-terminated text inside the span, starting at offset; null when it runs off.
const char *TextIn(FEByteSpan s, uint32_t offset) {
    // Also covers an empty span, whose pointer may be null, before any address is formed from it.
    if (offset >= s.n)
        return nullptr;
    const void *end = std::memchr(s.p + offset, 0, s.n - offset);
    return end ? reinterpret_cast<const char *>(s.p + offset) : nullptr;
}

// A 16-bit text inside the span; its length (without the terminator) or -1.
int WideIn(FEByteSpan s) {
    // Steps by whole 16-bit units, and an odd last byte is never read. The bytes 41 00 42 00 00 00
    // meet the zero unit at i = 4 and give the length 2.
    for (uint32_t i = 0; i + 1 < s.n; i += 2)
        if (U16(s.p + i) == 0)
            return static_cast<int>(i / 2);
    return -1;
}

// Copies a 16-bit text out of the data, aligned.
short *CopyWide(FEByteSpan s, int len) {
    // Room for len units and the terminator, two bytes each. The callers own the block and release
    // it with bFree once the text has been assigned.
    auto *out = static_cast<short *>(FEngMalloc(static_cast<unsigned int>(len + 1) * 2));
    std::memcpy(out, s.p, static_cast<size_t>(len) * 2);
    out[len] = 0;
    return out;
}

} // namespace

FEPackageReader::FEPackageReader() {
    Reset();
}

// Load leaves pPack null on each return, having handed the package to its caller or deleted it, so
// this normally has nothing to delete.
FEPackageReader::~FEPackageReader() {
    delete pPack;
}

// Overwrites pPack without deleting it, so Load must delete an old package first. It also forgets
// the taken libraries without lowering their use counts, which is right after a successful load:
// the package handed out goes on using them.
void FEPackageReader::Reset() {
    pPack = nullptr;
    pChunk = {};
    bIsLibrary = false;
    bLoadObjectNames = bLoadScriptNames = true;
    pObj = pLastParent = pParent = nullptr;
    bIsReference = false;
    pRefObj = nullptr;
    pRefPack = nullptr;
    // -1 stands for none yet; the readers test counter + 1 against the limit and only then step
    // forward, so the first entry gets index 0.
    CurListCol = CurListRow = CurListCell = -1;
    TypeSizeCount = 0;
    TypeSizeList = nullptr;
    pInterface = nullptr;
    pEngine = nullptr;
    ResourceCount = ObjectCount = ButtonCount = CurButton = 0;
    pScript = nullptr;
    pTrack = nullptr;
    CurTrack = -1;
    RunningOffset = 0;
    bScriptOwned = false;
    pResponse = nullptr;
    CurCommand = -1;
    mNumTaken = 0;
    mWhere = "";
    mError[0] = 0;
    mQuiet = false;
}

// Always returns false so that a reader can report and leave in one statement. Only the first
// message is kept: when a type's tag reader has already given a precise reason, the general "is
// damaged" that its caller adds afterwards is dropped.
bool FEPackageReader::Fail(const char *format, ...) {
    if (mError[0])
        return false;
    char what[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    // Before ReadHeaderChunk has created the package there is no name to give.
    const char *name = pPack && pPack->GetName() ? pPack->GetName() : "(unnamed)";
    std::snprintf(mError, sizeof mError, "%s: %s", name, what);
    // A package refused because a library it loads was refused is not said
    // again at each level: the library's refusal names the fault.
    if (!mQuiet) {
        EnableReleasePrintf = 1;
        bReleasePrintf("FEPackageReader: package %s refused\n", mError);
    }
    return false;
}

// Gives the first chunk with the identifier, or a span with a null p if there is none. A chunk
// that is present but empty has a non-null p and n of 0, which is why callers test p for presence.
// A damaged container merely ends the search; ReadHeaderChunk has refused a damaged root before
// this is used on it.
FEByteSpan FEPackageReader::FindChild(FEByteSpan container, uint32_t id) const {
    ChunkWalker w(container);
    uint32_t cid = 0;
    FEByteSpan payload;
    while (w.Next(cid, payload))
        if (cid == id)
            return payload;
    return {};
}

// The table is read in place as pairs of type and size, 8 bytes each. A type that is not listed
// gets 0, and then a non-empty "SA" tag for it is refused.
uint32_t FEPackageReader::GetTypeSize(unsigned int type) const {
    for (uint32_t i = 0; i < TypeSizeCount; ++i)
        if (U32(TypeSizeList + i * 8) == type)
            return U32(TypeSizeList + i * 8 + 4);
    return 0;
}

// Needs the type size table, so "TypS" has to be read before the objects. Null means no object
// could be made for the type; the object's remaining tags, responses and scripts are then skipped
// and the package loads without it.
FEObject *FEPackageReader::CreateObject(unsigned int type) {
    FEObject *obj = FECreateObject(type, pInterface);
    if (!obj)
        return nullptr;
    obj->Type = type;
    uint32_t size = GetTypeSize(type);
    obj->SetDataSize(size);
    // The data block starts at zero because an "SA" tag may cover only the front part of it.
    if (obj->pData)
        std::memset(obj->pData, 0, obj->DataSize);
    return obj;
}

// Returns a package the caller owns, or null after a refusal. The reader can be used again
// afterwards, since each call starts from Reset.
FEPackage *FEPackageReader::Load(const void *pData, uint32_t size, FEGameInterface *iface, FEngine *engine,
                                 bool loadObjectNames, bool loadScriptNames, bool isLibrary) {
    delete pPack;
    Reset();
    pInterface = iface;
    pEngine = engine;
    bLoadObjectNames = loadObjectNames;
    bLoadScriptNames = loadScriptNames;
    bIsLibrary = isLibrary;
    pChunk.p = static_cast<const unsigned char *>(pData);
    // Null data counts as zero bytes, so the header check refuses it instead of reading through
    // the pointer.
    pChunk.n = pData ? size : 0;

    // Tested before the depth is raised, so this return has nothing to undo, and every load that
    // gets past it has a slot in sLoading.
    if (sLoadDepth >= MAX_LIBRARY_DEPTH) {
        Fail("libraries nest more than %d deep", MAX_LIBRARY_DEPTH);
        return nullptr;
    }
    ++sLoadDepth;
    // The order carries dependencies. The header creates pPack; type sizes, libraries and their
    // references must be known before objects are made or copied from a library; resource counts
    // are checked against by the objects; and the target lists look up finished objects by GUID.
    // The first refusal skips the rest.
    bool ok = ReadHeaderChunk() && ReadTypeSizes() && ReadReferencedPackagesChunk() &&
              ReadLibraryRefsChunk() && ReadResourceChunk() && ReadObjectChunk() &&
              ReadPackageResponseChunk() && ReadMessageTargetListChunk();
    if (ok) {
        pPack->bIsLibrary = bIsLibrary;
        // Comes last because it works on the complete package. A failure here is handled like a
        // damaged chunk.
        ok = pPack->Startup(pInterface);
        if (!ok)
            Fail("its resources cannot be loaded");
    }
    --sLoadDepth;
    if (!ok) {
        // The package goes before its libraries, so that nothing copied from a library object is
        // still around when that library is deleted.
        delete pPack;
        pPack = nullptr;
        GiveBackLibraries();
        return nullptr;
    }
    // pPack is cleared so that neither the destructor nor the next Load deletes what the caller
    // now owns.
    FEPackage *done = pPack;
    pPack = nullptr;
    return done;
}

// Undoes, newest first, the uses counted by ReadReferencedPackagesChunk. A library loaded for this
// package goes from 1 to 0 and is unloaded; one that was found with 2 users went to 3 and returns
// to 2.
void FEPackageReader::GiveBackLibraries() {
    for (int i = mNumTaken - 1; i >= 0; --i) {
        FEPackage *lib = mTaken[i];
        lib->Priority -= 1;
        // A library that was already in the engine's list is never deleted here, whatever its
        // count. One loaded here also stays if its count shows a further user.
        if (mTakenLoaded[i] && lib->Priority < 1 && pEngine) {
            // Taken off the list first so that it can no longer be found, then the host is told,
            // its resources are released and its pending messages purged, all while the object
            // still exists.
            pEngine->RemoveFromLibraryList(lib);
            if (pInterface)
                pInterface->PackageWillUnload(lib);
            lib->Shutdown(pInterface);
            pEngine->PurgeMessagesFor(lib);
            delete lib;
        }
    }
    mNumTaken = 0;
}

// Checks the root, narrows pChunk to its contents for all later readers, and creates pPack. "PkHd"
// holds the version at byte 0, the resource and object counts at 8 and 12, the offset of the file
// name at 16, and the texts from byte 24 on.
bool FEPackageReader::ReadHeaderChunk() {
    mWhere = "PkHd";
    if (pChunk.n < 8 || U32(pChunk.p) != FEChunk_Package)
        return Fail("not an interface package (no root chunk)");
    uint32_t rootSize = U32(pChunk.p + 4);
    // The size test above guarantees at least 8 bytes, so the subtraction cannot wrap. Bytes
    // behind the root chunk are allowed and ignored.
    if (rootSize > pChunk.n - 8)
        return Fail("root chunk of %u bytes passes the end of the %u-byte data", rootSize, pChunk.n);
    pChunk.p += 8;
    pChunk.n = rootSize;
    ChunkWalker w(pChunk);
    uint32_t id = 0;
    FEByteSpan hd;
    if (!w.Next(id, hd) || id != FEChunk_Header)
        return Fail("the first chunk is not \"PkHd\"");
    if (hd.n < 24)
        return Fail("\"PkHd\" of %u bytes is too short", hd.n);
    uint32_t version = U32(hd.p);
    FEByteSpan names{hd.p + 24, hd.n - 24};
    const char *name = TextIn(names, 0);
    // Counted from the start of the texts, not of the chunk. If the package name takes 6 bytes
    // with its terminator, a file name directly behind it has offset 6, which is byte 30 of
    // "PkHd".
    uint32_t fileOffset = U32(hd.p + 16);
    const char *file = TextIn(names, fileOffset);
    if (!name || !file)
        return Fail("\"PkHd\" names run past the chunk");
    pPack = new FEPackage();
    pPack->pCurrentButton = nullptr;
    pPack->SetName(name);
    // Refused by its name: the package is known from here on.
    if (version < FEPackageMinVersion)
        return Fail("\"PkHd\" version 0x%X is below 0x%X", version, FEPackageMinVersion);
    pPack->SetFilename(file);
    pPack->VersionNumber = version;
    pPack->pEnginePtr = pEngine;
    ResourceCount = U32(hd.p + 8);
    ObjectCount = U32(hd.p + 12);
    // Every chunk of the root must fit in it.
    while (w.Next(id, hd)) {
    }
    // FindChild treats a damaged chunk as the end of the data, so without this walk a chunk cut
    // short could pass for one that is simply absent.
    if (w.bad) {
        char s[12];
        return Fail("chunk \"%s\" passes the end of the package", Spell(w.badId, 4, s));
    }
    return true;
}

// Optional. The table stays in the caller's data and is not copied, so it is valid only while Load
// runs. An incomplete last pair is left out by the division.
bool FEPackageReader::ReadTypeSizes() {
    mWhere = "TypS";
    FEByteSpan t = FindChild(pChunk, FEChunk_TypeSizes);
    if (!t.p)
        return true;
    TypeSizeList = t.p;
    TypeSizeCount = t.n / 8;
    return true;
}

// Works in two passes: the names of "LibL" become nodes in LibrariesUsed, then each node's library
// is found or loaded. Every library taken is noted in mTaken at once, so that a later failure can
// give back exactly those.
bool FEPackageReader::ReadReferencedPackagesChunk() {
    // Known as a library by its file's name, as FindLibraryPackage finds it.
    if (sLoadDepth >= 1 && sLoadDepth <= MAX_LIBRARY_DEPTH)
        sLoading[sLoadDepth - 1] = pPack->pFilename && std::strlen(pPack->pFilename) >= 2
                                       ? FEHashUpper(pPack->pFilename + 2)
                                       : pPack->GetNameHash();
    FEByteSpan l = FindChild(pChunk, FEChunk_LibraryList);
    if (!l.p)
        return true;
    if (l.n < 4)
        return Fail("\"LibL\" has no count");
    uint32_t count = U32(l.p);
    // Dividing the room avoids the overflow that multiplying an untested count could cause. A
    // 12-byte chunk has room for (12 - 4) / 4 = 2 offsets.
    if (count > (l.n - 4) / 4)
        return Fail("\"LibL\" count %u does not fit its %u bytes", count, l.n);
    for (uint32_t i = 0; i < count; ++i) {
        // Offsets count from the start of the chunk, including the count and the offsets
        // themselves: with two names the first text can start at byte 12.
        const char *name = TextIn(l, U32(l.p + 4 + i * 4));
        if (!name)
            return Fail("\"LibL\" name %u lies outside the chunk", i);
        auto *node = new FENode();
        node->SetName(name);
        pPack->LibrariesUsed.AddTail(node);
    }
    for (auto *node = static_cast<FENode *>(pPack->LibrariesUsed.head); node; node = node->GetNext()) {
        if (!pEngine)
            return Fail("library \"%s\" needs an engine", node->GetName());
        // Must stay ahead of both ways of taking a library, as each writes to mTaken[mNumTaken].
        if (mNumTaken >= static_cast<int>(sizeof mTaken / sizeof mTaken[0]))
            return Fail("\"LibL\" names more than %d libraries", mNumTaken);
        if (FEPackage *lib = pEngine->FindLibraryPackage(FEHashUpper(node->GetName()))) {
            // For a library, Priority counts the packages using it. It is already loaded, so one
            // more user is all there is to record.
            lib->Priority += 1;
            mTakenLoaded[mNumTaken] = false;
            mTaken[mNumTaken++] = lib;
            continue;
        }
        // A library that is loading further out needs this package in turn:
        // a loop, refused here once rather than nested to the depth limit.
        const uint32_t wanted = FEHashUpper(node->GetName());
        // If A needs B and B needs A, then while B is read sLoading holds A and B, and the wanted
        // A matches level 0. FindLibraryPackage could not have found A, because a library joins
        // the engine's list only after its load has finished.
        for (int level = 0; level < sLoadDepth && level < MAX_LIBRARY_DEPTH; ++level)
            if (sLoading[level] == wanted)
                return Fail("library \"%s\" is loading already and needs this package (a library loop)",
                            node->GetName());
        unsigned char *data = nullptr;
        // Set by the host when the bytes are to be deleted here after use.
        bool release = false;
        unsigned int bytes = 0;
        unsigned char *got =
            pInterface ? pInterface->GetPackageData(node->GetName(), &data, release, bytes) : nullptr;
        if (!got)
            return Fail("library \"%s\" cannot be found", node->GetName());
        FEPackage *lib = pEngine->LoadPackage(got, bytes, true);
        // Freed right after the load, whether it succeeded or not. Therefore a package must not
        // keep pointers into the data it was read from; names and texts have to be copied.
        if (release)
            delete[] data;
        if (!lib) {
            // The nested load has already printed the real reason. The message is still recorded,
            // so this load fails too, but without a second line of output.
            mQuiet = true;
            return Fail("library \"%s\" cannot be loaded", node->GetName());
        }
        if (pInterface)
            pInterface->PackageWasLoaded(lib);
        // This package is the first user. The count replaces whatever Priority held and has to be
        // in place before others can find the library in the list and add to it.
        lib->Priority = 1;
        pEngine->AddToLibraryList(lib);
        mTakenLoaded[mNumTaken] = true;
        mTaken[mNumTaken++] = lib;
    }
    return true;
}

// Records of 12 bytes tie an object's GUID in this package to a library's name hash and the GUID
// of the object there. The chunk may be missing only if no library is named; FindReferencedObject
// depends on it.
bool FEPackageReader::ReadLibraryRefsChunk() {
    FEByteSpan r = FindChild(pChunk, FEChunk_LibraryRefs);
    if (!r.p) {
        if (pPack->LibrariesUsed.GetNumElements() > 0)
            return Fail("\"LibL\" names libraries but there is no \"LibR\"");
        return true;
    }
    if (r.n % 12 != 0)
        return Fail("\"LibR\" size %u is not a multiple of 12", r.n);
    uint32_t n = r.n / 12;
    pPack->SetNumLibraryRefs(n);
    for (uint32_t i = 0; i < n; ++i) {
        pPack->pLibRefs[i].ObjGUID = U32(r.p + i * 12);
        pPack->pLibRefs[i].PackNameHash = U32(r.p + i * 12 + 4);
        pPack->pLibRefs[i].LibGUID = U32(r.p + i * 12 + 8);
    }
    return true;
}

// Required even in a package without resources. It must begin with the file names, followed
// directly by the requests, which refer to the names by offset.
bool FEPackageReader::ReadResourceChunk() {
    FEByteSpan res = FindChild(pChunk, FEChunk_Resources);
    if (!res.p)
        return Fail("there is no resource chunk");
    ChunkWalker w(res);
    uint32_t id1 = 0, id2 = 0;
    FEByteSpan names, reqs;
    if (!w.Next(id1, names) || id1 != FEChunk_ResourceNames)
        return Fail("the resource chunk does not start with \"RsNm\"");
    if (!w.Next(id2, reqs) || id2 != FEChunk_ResourceRequests)
        return Fail("\"RsRq\" does not follow \"RsNm\"");
    if (reqs.n < 4)
        return Fail("\"RsRq\" has no count");
    uint32_t count = U32(reqs.p);
    if (count > (reqs.n - 4) / 24)
        return Fail("\"RsRq\" count %u does not fit its %u bytes", count, reqs.n);
    // Set even when it is 0: object and list box cell indices are checked against it, so with no
    // requests only the value for "no resource" passes.
    pPack->NumRequests = count;
    if (count == 0)
        return true;
    // The names are kept as one block and the requests point into it, so the block has to live as
    // long as they do. At least one byte is asked for, which avoids an allocation of size zero.
    pPack->pResourceNames = static_cast<char *>(FEngMalloc(names.n ? names.n : 1));
    if (names.n)
        std::memcpy(pPack->pResourceNames, names.p, names.n);
    pPack->pRequests = new FEResourceRequest[count];
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char *q = reqs.p + 4 + i * 24;
        FEResourceRequest &r = pPack->pRequests[i];
        r.ID = U32(q);
        uint32_t offset = U32(q + 4);
        // The check is made on the source bytes; because the block is copied unchanged, the same
        // offset is then valid in pResourceNames.
        if (!TextIn(names, offset))
            return Fail("\"RsRq\" request %u names a file outside \"RsNm\"", i);
        r.pFilename = pPack->pResourceNames + offset;
        r.Type = U32(q + 8);
        r.Flags = U32(q + 12);
        r.Handle = U32(q + 16);
        r.UserParam = U32(q + 20);
    }
    return true;
}

// Expects "Butn", if there is one, ahead of the first object. Other chunks before that object are
// skipped; from it onwards each chunk is read as an object, whatever its identifier.
bool FEPackageReader::ReadObjectChunk() {
    FEByteSpan objs = FindChild(pChunk, FEChunk_Objects);
    if (!objs.p)
        return Fail("there is no object chunk");
    ChunkWalker w(objs);
    uint32_t id = 0;
    FEByteSpan c;
    bool inObjects = false;
    while (w.Next(id, c)) {
        if (!inObjects && id == FEChunk_ButtonCount) {
            if (c.n < 4)
                return Fail("\"Butn\" has no count");
            ButtonCount = U32(c.p);
            // Bounds the count before SetCount is given it. Without a "Butn" chunk ButtonCount
            // stays 0, and an object flagged as a button is refused.
            if (ButtonCount > 65536)
                return Fail("\"Butn\" count %u is beyond any package", ButtonCount);
            pPack->ButtonMap.SetCount(ButtonCount);
            continue;
        }
        if (id == FEChunk_Object)
            inObjects = true;
        if (!inObjects)
            continue;
        if (!ReadOneObject(c))
            return false;
    }
    if (w.bad) {
        char s[12];
        return Fail("chunk \"%s\" passes the end of the object chunk", Spell(w.badId, 4, s));
    }
    return true;
}

// pObj belongs to the reader until FinishObject passes it on, so a failure must delete it here.
// pLastParent is deliberately not cleared: it remembers the group of the previous object, and
// neighbours often share one.
bool FEPackageReader::ReadOneObject(FEByteSpan chunk) {
    pObj = nullptr;
    pParent = nullptr;
    bIsReference = false;
    pRefObj = nullptr;
    pRefPack = nullptr;
    ChunkWalker w(chunk);
    uint32_t id = 0;
    FEByteSpan c;
    bool ok = true;
    while (ok && w.Next(id, c)) {
        if (id == FEChunk_ObjectData)
            ok = ReadObjectTags(c);
        else if (id == FEChunk_MessageResponses)
            ok = pObj ? ReadMessageResponseTags(c, false) : true;
        else if (id == FEChunk_Script)
            ok = pObj ? ReadScriptTags(c) : true;
    }
    if (ok && w.bad) {
        char s[12];
        ok = Fail("chunk \"%s\" passes the end of its object", Spell(w.badId, 4, s));
    }
    if (!ok) {
        delete pObj;
        pObj = nullptr;
        return false;
    }
    return FinishObject();
}

// Runs after all chunks of the object, since totals, script chains and the first script depend on
// everything having been read. Does nothing when no object could be made.
bool FEPackageReader::FinishObject() {
    if (!pObj)
        return true;
    if (pObj->Type == FE_List)
        static_cast<FEListBox *>(pObj)->RecalculateCummulative();
    else if (pObj->Type == FE_CodeList)
        static_cast<FECodeListBox *>(pObj)->FillAllCells();
    // Chains are stored as script IDs and resolved only now, because a script may chain to one
    // that comes later in the data. An ID of 0 means no chain.
    for (FEScript *s = pObj->GetFirstScript(); s; s = s->GetNext())
        if (s->ChainToID)
            s->pChainTo = pObj->FindScript(s->ChainToID);
    if (FEScript *init = pObj->FindScript(FEScriptID_Init)) {
        pObj->SetCurrentScript(init);
        init->CurTime = 0;
        // Track values at time 0 are applied to the object so that it starts in the state its
        // first script describes. Objects of a library skip this step. The limit of 256 keeps the
        // cast of the track index exact.
        if (!bIsLibrary)
            for (uint32_t t = 0; t < init->TrackCount && t < 256; ++t)
                FEKeyInterp(init, static_cast<unsigned char>(t), 0, pObj);
    }
    // The group or package owns the object from here. Since the parent is looked up among objects
    // already added, a group must come before its members in the data.
    if (pParent)
        static_cast<FEGroup *>(pParent)->AddObject(pObj);
    else
        pPack->AddObject(pObj);
    pObj = nullptr;
    return true;
}

// Goes from the object's GUID to its "LibR" record, then to the library with that name hash, then
// to the object with the library's own GUID. If one library with a matching name lacks the object,
// the search goes on. On false both outputs are null.
bool FEPackageReader::FindReferencedObject(unsigned int GUID, FEObject **ppObj, FEPackage **ppPack) {
    *ppObj = nullptr;
    *ppPack = nullptr;
    FELibraryRef *ref = pPack ? pPack->FindLibraryReference(GUID) : nullptr;
    if (!ref || !pEngine)
        return false;
    for (auto *lib = static_cast<FEPackage *>(pEngine->LibraryList.head); lib; lib = lib->GetNext()) {
        if (lib->GetNameHash() != ref->PackNameHash)
            continue;
        if (FEObject *obj = lib->FindObjectByGUID(ref->LibGUID)) {
            *ppObj = obj;
            *ppPack = lib;
            return true;
        }
    }
    return false;
}

// "Ot" has to come first, because it creates the object and the other tags are ignored without
// one. "OP" may replace that object with a copy from a library, after which pObj is a different
// object.
bool FEPackageReader::ReadObjectTags(FEByteSpan tags) {
    mWhere = "ObjD";
    TagWalker w(tags);
    uint16_t id = 0;
    FEByteSpan t;
    char s[12];
    while (w.Next(id, t)) {
        switch (id) {
        case FETagObject_Ot:
            if (t.n < 4)
                return Fail("tag \"Ot\" is too short");
            // Only the first "Ot" counts; a second one would otherwise leak the object already
            // made.
            if (!pObj)
                pObj = CreateObject(U32(t.p));
            break;
        case FETagObject_On:
            if (!pObj)
                break;
            if (!TextIn(t, 0))
                return Fail("tag \"On\" has no terminator");
            if (bLoadObjectNames)
                pObj->SetName(reinterpret_cast<const char *>(t.p));
            break;
        case FETagObject_Oh:
            if (t.n < 4)
                return Fail("tag \"Oh\" is too short");
            if (pObj)
                pObj->NameHash = U32(t.p);
            break;
        case FETagObject_OP: {
            if (t.n < 16)
                return Fail("tag \"OP\" is too short");
            if (!pObj)
                break;
            // Only the low 16 bits are the index and 0xFFFF means no resource, so a stored
            // 0xFFFFFFFF is also read as none.
            uint32_t res = U32(t.p + 12) & 0xFFFF;
            if (res != 0xFFFF && res >= pPack->NumRequests)
                return Fail("object 0x%X uses resource %u of %u", U32(t.p), res, pPack->NumRequests);
            pObj->GUID = U32(t.p);
            pObj->NameHash = U32(t.p + 4);
            pObj->Flags = U32(t.p + 8);
            pObj->ResourceIndex = static_cast<uint16_t>(res);
            if (pObj->Flags & FF_UsesLibraryObject) {
                if (!FindReferencedObject(pObj->GUID, &pRefObj, &pRefPack))
                    return Fail("object 0x%X refers to no library object", pObj->GUID);
                bIsReference = true;
                // Flags are joined, not replaced, so a library object that is a button makes this
                // one a button too. The test for FF_IsButton below must therefore come after the
                // copy.
                pObj->Flags |= pRefObj->Flags;
                // Without a resource of its own the object shows the library object's; with one it
                // keeps its own index and gets no handle from the library here.
                if (pObj->ResourceIndex == 0xFFFF) {
                    pObj->Handle = pRefObj->Handle;
                    pObj->pHandle = pRefObj->pHandle;
                    pObj->UserParam = pRefObj->UserParam;
                    pObj->pUserParam = pRefObj->pUserParam;
                }
                FEObject *copy = pRefObj->IsGroup()
                                     ? new FEGroup(*static_cast<FEGroup *>(pRefObj), false, true)
                                     : pRefObj->Clone(true);
                // Type, data, scripts and responses come from the library, while identity and
                // resource come from this package. The object made for "Ot" is deleted next, so
                // whatever "OP" set on it has to be written to the copy.
                copy->GUID = pObj->GUID;
                copy->ResourceIndex = pObj->ResourceIndex;
                copy->NameHash = pObj->NameHash;
                copy->Flags = pObj->Flags;
                copy->Handle = pObj->Handle;
                copy->pHandle = pObj->pHandle;
                copy->UserParam = pObj->UserParam;
                copy->pUserParam = pObj->pUserParam;
                delete pObj;
                pObj = copy;
                for (FEScript *sc = pObj->GetFirstScript(); sc; sc = sc->GetNext()) {
                    // The pointers are turned back into IDs, so that FinishObject looks the chains
                    // up again among this object's own scripts, including those its script chunks
                    // add.
                    sc->ChainToID = sc->pChainTo ? sc->pChainTo->ID : sc->ChainToID;
                    sc->pChainTo = nullptr;
                }
            }
            if (pObj->Flags & FF_IsButton) {
                if (CurButton >= ButtonCount)
                    return Fail("button %u is beyond the \"Butn\" count %u", CurButton + 1, ButtonCount);
                // Buttons get their places in the map in the order they are read.
                pPack->ButtonMap.SetButton(CurButton++, pObj);
            }
            break;
        }
        case FETagObject_PA: {
            if (t.n < 4)
                return Fail("tag \"PA\" is too short");
            if (!pObj)
                break;
            uint32_t guid = U32(t.p);
            // Saves a search of the package when consecutive objects belong to the same group.
            if (pLastParent && pLastParent->GUID == guid) {
                pParent = pLastParent;
                break;
            }
            FEObject *parent = pPack->FindObjectByGUID(guid);
            // FinishObject casts the parent to FEGroup without a further test, so anything else
            // has to be refused here.
            if (!parent || !parent->IsGroup())
                return Fail("tag \"PA\" names 0x%X, which is no group", guid);
            pLastParent = pParent = parent;
            break;
        }
        case FETagObject_SA:
            if (!pObj)
                break;
            // Only whole 4-byte words count: a 10-byte tag is measured, and copied, as 8 bytes. A
            // shorter tag than the block leaves the rest as it was, zero or the library object's
            // values.
            if (t.n / 4 * 4 > pObj->DataSize)
                return Fail("tag \"SA\" of %u bytes passes the %u-byte data block", t.n, pObj->DataSize);
            if (pObj->pData)
                std::memcpy(pObj->pData, t.p, t.n / 4 * 4);
            break;
        default: {
            // The meaning of the remaining tags depends on the type; "Cc", "Cs" and "Lv", for
            // instance, are handled by both list box readers, each in its own way.
            if (!pObj)
                break;
            bool ok = true;
            switch (pObj->Type) {
            case FE_Image:
            case FE_ColoredImage:
            case FE_AnimImage:
                ok = ProcessImageTag(id, t);
                break;
            case FE_MultiImage:
                ok = ProcessMultiImageTag(id, t);
                break;
            case FE_String:
                ok = ProcessStringTag(id, t);
                break;
            case FE_List:
                ok = ProcessListBoxTag(id, t);
                break;
            case FE_CodeList:
                ok = ProcessCodeListBoxTag(id, t);
                break;
            default:
                break;
            }
            if (!ok)
                return Fail("tag \"%s\" is damaged", Spell(id, 2, s));
            break;
        }
        }
        if (mError[0])
            return false;
    }
    if (w.bad)
        return Fail("tag \"%s\" passes the end of \"ObjD\"", Spell(w.badId, 2, s));
    return true;
}

bool FEPackageReader::ProcessImageTag(uint16_t id, FEByteSpan tag) {
    if (id == FETagType_If) {
        if (tag.n < 4)
            return false;
        static_cast<FEImage *>(pObj)->ImageFlags = U32(tag.p);
    }
    return true;
}

// Picks a layer from 0 to 2 and one of two arrays, then stores the value in one place. "M2" writes
// hTexture[1], "Mb" writes TextureFlags[1].
bool FEPackageReader::ProcessMultiImageTag(uint16_t id, FEByteSpan tag) {
    auto *m = static_cast<FEMultiImage *>(pObj);
    int layer = -1;
    bool flags = false;
    switch (id) {
    case FETagType_If:
        return ProcessImageTag(id, tag);
    case FETagType_M1:
        layer = 0;
        break;
    case FETagType_M2:
        layer = 1;
        break;
    case FETagType_M3:
        layer = 2;
        break;
    case FETagType_Ma:
        layer = 0;
        flags = true;
        break;
    case FETagType_Mb:
        layer = 1;
        flags = true;
        break;
    case FETagType_Mc:
        layer = 2;
        flags = true;
        break;
    default:
        // Left before the size test, so an unknown tag is ignored whatever its length.
        return true;
    }
    if (tag.n < 4)
        return false;
    (flags ? m->TextureFlags : m->hTexture)[layer] = U32(tag.p);
    return true;
}

bool FEPackageReader::ProcessStringTag(uint16_t id, FEByteSpan tag) {
    auto *str = static_cast<FEString *>(pObj);
    // Sizes are checked in this first switch, so the second can read its 4 bytes directly. "SL"
    // and "St" carry texts and check their own terminators.
    switch (id) {
    case FETagType_Sj:
    case FETagType_Sb:
    case FETagType_SH:
    case FETagType_Sl:
    case FETagType_Sw:
        if (tag.n < 4)
            return false;
        break;
    default:
        break;
    }
    switch (id) {
    case FETagType_Sj:
        str->Format = U32(tag.p);
        break;
    case FETagType_SL:
        if (!TextIn(tag, 0))
            return false;
        // The label's text is optional like the object names, but a missing terminator is refused
        // either way. The hash comes separately with "SH".
        if (bLoadObjectNames)
            str->SetLabel(reinterpret_cast<const char *>(tag.p));
        break;
    case FETagType_Sb: {
        uint32_t n = U32(tag.p);
        if (n > 65536)
            return Fail("tag \"Sb\" asks for %u characters", n);
        str->string.SetLength(n);
        break;
    }
    case FETagType_SH:
        str->SetLabelHash(U32(tag.p));
        break;
    case FETagType_St: {
        int len = WideIn(tag);
        if (len < 0)
            return false;
        short *text = CopyWide(tag, len);
        str->string = text;
        bFree(text);
        break;
    }
    case FETagType_Sl:
        str->Leading = static_cast<int32_t>(U32(tag.p));
        break;
    case FETagType_Sw:
        str->MaxWidth = U32(tag.p);
        break;
    default:
        break;
    }
    return true;
}

// Follows a cursor: "Ld" sets the shape and returns it to the first cell, each "Cc" begins the
// next cell, and the tags in the first switch then apply to that cell. Columns and rows have
// counters of their own.
bool FEPackageReader::ProcessListBoxTag(uint16_t id, FEByteSpan tag) {
    auto *list = static_cast<FEListBox *>(pObj);
    auto need = [&](uint32_t n) { return tag.n >= n; };
    FEListBoxCell *cell = nullptr;
    switch (id) {
    case FETagType_CT:
    case FETagType_Cr:
    case FETagType_Ci:
    case FETagType_Ct:
    case FETagType_Cs:
        // No "Cc" has been seen since the shape was set, so there is no cell these tags could
        // describe.
        if (CurListCell < 0)
            return Fail("list box tag before its first cell");
        cell = list->GetPCellData(list->mulCurrentColumn, list->mulCurrentRow);
        if (!cell)
            return Fail("list box cell %d is beyond its shape", CurListCell);
        break;
    default:
        break;
    }
    switch (id) {
    case FETagType_Ld:
        if (!need(8))
            return false;
        if (!list->SetNumColumns(U32(tag.p)) || !list->SetNumRows(U32(tag.p + 4)))
            return Fail("list box of %u x %u cells", U32(tag.p), U32(tag.p + 4));
        // A new shape makes the old positions meaningless, so the columns, rows and cells are
        // numbered from the start again.
        CurListCol = CurListRow = CurListCell = -1;
        list->mulCurrentColumn = list->mulCurrentRow = 0;
        break;
    case FETagType_Lc:
    case FETagType_Lr: {
        if (!need(8))
            return false;
        bool col = id == FETagType_Lc;
        int32_t &counter = col ? CurListCol : CurListRow;
        uint32_t limit = col ? list->mulNumColumns : list->mulNumRows;
        // Compares the index about to be used. With 3 columns the counter goes from -1 to 2, and a
        // fourth "Lc" gives 3 >= 3 and is refused. A shape with no columns refuses the first.
        if (static_cast<uint32_t>(counter + 1) >= limit)
            return Fail("list box %s %d is beyond its %u", col ? "column" : "row", counter + 1, limit);
        counter += 1;
        FEListEntryData &e = (col ? list->mpstColumnData : list->mpstRowData)[counter];
        e.fValue = F32(tag.p);
        e.ulJustification = U32(tag.p + 4);
        break;
    }
    case FETagType_Ls:
        if (!need(8))
            return false;
        list->mstSelectionSpeed = {F32(tag.p), F32(tag.p + 4)};
        break;
    case FETagType_Lv:
        if (!need(8))
            return false;
        list->mstViewDimensions = {F32(tag.p), F32(tag.p + 4)};
        break;
    case FETagType_Lw:
        if (!need(4))
            return false;
        list->SetAutoWrap(U32(tag.p) != 0);
        break;
    case FETagType_Cc: {
        if (!need(4))
            return false;
        // In a box of 3 x 2 cells the sixth "Cc" moves the counter from 4 to 5; a seventh would
        // need 6 and is refused.
        if (static_cast<uint32_t>(CurListCell + 1) >= list->mulNumColumns * list->mulNumRows)
            return Fail("list box cell %d is beyond its %u cells", CurListCell + 1,
                        list->mulNumColumns * list->mulNumRows);
        CurListCell += 1;
        // "Ld" has already put the cursor on the first cell, so only the later ones step forward.
        if (CurListCell > 0)
            list->IncrementCellByColumn();
        FEListBoxCell *c = list->GetPCellData(list->mulCurrentColumn, list->mulCurrentRow);
        if (!c)
            return Fail("list box cell %d is beyond its shape", CurListCell);
        c->ulColor = static_cast<uint32_t>(FEColor(U32(tag.p)));
        break;
    }
    case FETagType_CT:
        if (!need(4))
            return false;
        // The old text has to be freed while ulType still says there is one; once the type
        // changes, u may be used for something else. The pointer is cleared for the new use.
        if (cell->ulType == FELBCT_Text && cell->u.string.psString) {
            bFree(cell->u.string.psString);
            cell->u.string.psString = nullptr;
        }
        cell->ulType = U32(tag.p);
        // A text cell must begin with a null pointer, because a later "CT" frees whatever it finds
        // there.
        if (cell->ulType == FELBCT_Text) {
            cell->u.string.psString = nullptr;
            cell->u.string.ulLabelHash = 0xFFFFFFFFu;
        }
        break;
    case FETagType_Cr:
        if (!need(4))
            return false;
        // Here all 32 bits are the index and 0xFFFFFFFF means none, unlike the 16-bit index of an
        // object.
        if (U32(tag.p) != 0xFFFFFFFFu && U32(tag.p) >= pPack->NumRequests)
            return Fail("list box cell uses resource %u of %u", U32(tag.p), pPack->NumRequests);
        cell->stResource.ResourceIndex = U32(tag.p);
        cell->stResource.Handle = 0;
        cell->stResource.UserParam = 0;
        break;
    case FETagType_Ci:
        if (!need(16))
            return false;
        // What u holds depends on ulType, so a rectangle stored in a text cell would not be what
        // the code that frees its text expects. Hence "CT" has to come before "Ci" or "Ct" for the
        // cell.
        if (cell->ulType == FELBCT_Text)
            return Fail("list box text cell given a rectangle");
        cell->u.r = {F32(tag.p), F32(tag.p + 4), F32(tag.p + 8), F32(tag.p + 12)};
        break;
    case FETagType_Ct: {
        int len = WideIn(tag);
        if (len < 0)
            return false;
        if (cell->ulType != FELBCT_Text)
            return Fail("list box cell given a text is no text cell");
        short *text = CopyWide(tag, len);
        list->SetCellString(text);
        bFree(text);
        break;
    }
    case FETagType_Cs:
        if (!need(8))
            return false;
        cell->stScale = {F32(tag.p), F32(tag.p + 4)};
        break;
    default:
        break;
    }
    return true;
}

// "Cc", "Lj" and "Cs" apply one value to the whole visible area, starting at cell 0, 0, so they
// rely on the shape that "LD" has set before them.
bool FEPackageReader::ProcessCodeListBoxTag(uint16_t id, FEByteSpan tag) {
    auto *list = static_cast<FECodeListBox *>(pObj);
    switch (id) {
    case FETagType_LD:
        if (tag.n < 8)
            return false;
        if (!list->Initialize(U32(tag.p), U32(tag.p + 4)))
            return Fail("code list box of %u x %u cells", U32(tag.p), U32(tag.p + 4));
        break;
    case FETagType_SI:
        if (tag.n < 8)
            return false;
        if (!list->AllocateStrings(U32(tag.p), U32(tag.p + 4)))
            return Fail("code list box strings %u x %u", U32(tag.p), U32(tag.p + 4));
        break;
    case FETagType_Cc:
        if (tag.n < 4)
            return false;
        list->SetCellColor(0, 0, FEColor(U32(tag.p)), list->mulNumVisibleColumns, list->mulNumVisibleRows);
        break;
    case FETagType_Lj:
        if (tag.n < 4)
            return false;
        list->SetCellJustification(0, 0, U32(tag.p), list->mulNumVisibleColumns, list->mulNumVisibleRows);
        break;
    case FETagType_Cs:
        if (tag.n < 8)
            return false;
        list->SetCellScale(0, 0, FEPoint{F32(tag.p), F32(tag.p + 4)}, list->mulNumVisibleColumns,
                           list->mulNumVisibleRows);
        break;
    case FETagType_Lt:
        if (tag.n < 4)
            return false;
        // Bit 0 belongs to the list box and survives; the others come from the tag. A stored 7 on
        // a list whose bit 0 is clear gives 6.
        list->mulFlags = (U32(tag.p) & ~1u) | (list->mulFlags & 1u);
        break;
    case FETagType_Lv:
        if (tag.n < 8)
            return false;
        list->mstViewDimensions = {F32(tag.p), F32(tag.p + 4)};
        break;
    default:
        break;
    }
    return true;
}

// Called when keys arrive, not when the track is described, because "To" may still move the track
// in between. LongOffset counts 4-byte words: offset 3 with a 16-byte value ends at byte 3 * 4 +
// 16 = 28, so the data block needs at least 28 bytes.
bool FEPackageReader::CheckTrackFits(const char *tag) {
    if (pTrack->ParamSize > 16 || pTrack->ParamSize % 4 != 0)
        return Fail("tag \"%s\" on a track of %u-byte values", tag, pTrack->ParamSize);
    // The sign is tested first, since the cast would turn a negative offset into a huge one.
    if (pTrack->LongOffset < 0 ||
        static_cast<uint32_t>(pTrack->LongOffset) * 4u + pTrack->ParamSize > pObj->DataSize)
        return Fail("tag \"%s\" animates bytes %d-%d outside the %u-byte data block", tag,
                    pTrack->LongOffset * 4, pTrack->LongOffset * 4 + pTrack->ParamSize, pObj->DataSize);
    return true;
}

// Adds a track for the field at position index in the type's field list, taking its value type,
// size and offset from there. That list comes from the engine's type library, so without an engine
// any index is refused.
bool FEPackageReader::InsertTrack(FEScript *script, unsigned int index, FEKeyTrack **ppTrack) {
    FETypeNode *type = pEngine ? pEngine->TypeLib.FindType(pObj->Type) : nullptr;
    FEFieldNode *field = type ? type->GetFirstField() : nullptr;
    for (unsigned int i = 0; field && i < index; ++i)
        field = field->GetNext();
    if (!field)
        return Fail("tag \"Ti\" names track %u, which type %u has not", index, pObj->Type);
    if (script->TrackCount >= MAX_TRACKS)
        return Fail("script 0x%X has more than %u tracks", script->ID, MAX_TRACKS);
    uint32_t n = script->TrackCount;
    auto *tracks = new FEKeyTrack[n + 1];
    FEKeyTrack fresh;
    fresh.ParamType = static_cast<uint8_t>(field->Type);
    fresh.ParamSize = static_cast<uint8_t>(field->Size);
    fresh.InterpType = 1;
    fresh.InterpAction = 0;
    fresh.Length = script->Length;
    // Field offsets are in bytes, track offsets in 4-byte words.
    fresh.LongOffset = static_cast<int32_t>(field->Offset / 4);
    uint32_t at = n;
    // Tracks stay ordered by offset. Adding offset 5 to tracks at 0, 4 and 8 gives at = 2 and the
    // order 0, 4, 5, 8; a greater offset than all keeps at = n and goes last.
    for (uint32_t i = 0; i < n; ++i)
        if (script->pTracks[i].LongOffset >= fresh.LongOffset) {
            at = i;
            break;
        }
    for (uint32_t i = 0, j = 0; i <= n; ++i)
        if (i == at)
            tracks[i] = fresh;
        else
            tracks[i] = script->pTracks[j++];
    // Pointers into the old array end here. The caller must go on with the one returned through
    // ppTrack.
    delete[] script->pTracks;
    script->pTracks = tracks;
    script->TrackCount = n + 1;
    *ppTrack = &tracks[at];
    return true;
}

// One chunk yields one script: "Sn" or "Sh" starts a new one, "SI" selects one the object already
// has, such as one copied from a library, and the tags after it change that. bScriptOwned tells
// them apart, since only a new script may be deleted on failure and only a new one is added at the
// end.
bool FEPackageReader::ReadScriptTags(FEByteSpan tags) {
    mWhere = "Scrp";
    pScript = nullptr;
    pTrack = nullptr;
    CurTrack = -1;
    RunningOffset = 0;
    bScriptOwned = false;
    TagWalker w(tags);
    uint16_t id = 0;
    FEByteSpan t;
    char s[12];
    // Every refusal after a script was started has to go through this or do the same cleanup, as a
    // new script belongs to nobody else yet.
    auto fail = [&](const char *why) {
        if (bScriptOwned)
            delete pScript;
        pScript = nullptr;
        return Fail("script tag \"%s\" %s", Spell(id, 2, s), why);
    };
    auto newScript = [&]() {
        if (bScriptOwned)
            delete pScript;
        pScript = new FEScript();
        pScript->Init();
        pScript->CurTime = 0;
        bScriptOwned = true;
        pTrack = nullptr;
        CurTrack = -1;
        RunningOffset = 0;
    };
    while (w.Next(id, t)) {
        // The fixed sizes are checked here for all tags at once. Those of "Tb" and "Kd" depend on
        // the track's value size and are checked where they are read.
        uint32_t need = 0;
        switch (id) {
        case FETagScript_Sh:
            need = 16;
            break;
        case FETagScript_Sf:
        case FETagScript_Sl:
        case FETagScript_Sc:
        case FETagScript_SI:
            need = 4;
            break;
        case FETagScript_FI:
            need = 8;
            break;
        case FETagScript_Ti:
        case FETagScript_To:
        case FETagScript_Tt:
        case FETagScript_Ta:
            need = 2;
            break;
        default:
            break;
        }
        if (t.n < need)
            return fail("is too short");
        if (id != FETagScript_Sn && id != FETagScript_Sh && id != FETagScript_SI && !pScript &&
            (id == FETagScript_Sf || id == FETagScript_Sl || id == FETagScript_Sc || id == FETagScript_FI ||
             id == FETagScript_Ti || id == FETagScript_To || id == FETagScript_Tt || id == FETagScript_Ta ||
             id == FETagScript_Tb || id == FETagScript_Kd || id == FETagScript_EV))
            return fail("comes before its script");
        bool trackTag = id == FETagScript_To || id == FETagScript_Tt || id == FETagScript_Ta ||
                        id == FETagScript_Tb || id == FETagScript_Kd;
        if (trackTag && !pTrack)
            return fail("comes before its track");
        switch (id) {
        case FETagScript_Sn:
            if (!TextIn(t, 0))
                return fail("has no terminator");
            newScript();
            if (bLoadScriptNames)
                pScript->SetName(reinterpret_cast<const char *>(t.p));
            else
                pScript->ID = FEHashUpper(reinterpret_cast<const char *>(t.p));
            break;
        case FETagScript_Sh: {
            // After "Sn" the named script is kept and only filled in; without a name this tag
            // starts the script itself.
            if (!pScript)
                newScript();
            uint32_t tracks = U32(t.p + 12);
            if (tracks > MAX_TRACKS)
                return fail("gives more tracks than any type has");
            pScript->ID = U32(t.p);
            pScript->Length = static_cast<int32_t>(U32(t.p + 4));
            pScript->Flags = U32(t.p + 8);
            pScript->SetTrackCount(static_cast<int>(tracks));
            // pTrack pointed into the tracks as they were before the count was set, so it must not
            // be used any more. The "FI" tags then describe the new ones from index 0.
            pTrack = nullptr;
            CurTrack = -1;
            break;
        }
        case FETagScript_Sf:
            pScript->Flags = U32(t.p);
            break;
        case FETagScript_Sl:
            pScript->Length = static_cast<int32_t>(U32(t.p));
            break;
        case FETagScript_Sc:
            pScript->ChainToID = U32(t.p);
            break;
        case FETagScript_SI: {
            FEScript *found = pObj->FindScript(U32(t.p));
            if (!found)
                return fail("names a script the object has not");
            if (bScriptOwned)
                delete pScript;
            pScript = found;
            bScriptOwned = false;
            pTrack = nullptr;
            CurTrack = -1;
            RunningOffset = 0;
            break;
        }
        case FETagScript_FI: {
            // The tracks were set up by "Sh", and each "FI" describes the next one; there is no
            // slot for more.
            if (static_cast<uint32_t>(CurTrack + 1) >= pScript->TrackCount)
                return fail("describes more tracks than \"Sh\" gave");
            CurTrack += 1;
            pTrack = &pScript->pTracks[CurTrack];
            pTrack->ParamType = t.p[0];
            pTrack->ParamSize = t.p[1];
            pTrack->InterpType = t.p[2];
            pTrack->InterpAction = t.p[3];
            // The length is the low 24 bits only: 0x010000C8 gives 0xC8, which is 200.
            pTrack->Length = static_cast<int32_t>(U32(t.p + 4) & 0xFFFFFF);
            if (RunningOffset > 127)
                return fail("animates a field beyond any data block");
            // Tracks described by "FI" lie one behind the other in the data block. Value sizes of
            // 16, 12 and 4 bytes give the word offsets 0, 4 and 7.
            pTrack->LongOffset = static_cast<int32_t>(RunningOffset);
            RunningOffset += pTrack->ParamSize / 4u;
            break;
        }
        case FETagScript_Ti: {
            auto index = static_cast<FEKeyTrack_Indices>(U16(t.p));
            // Tracks below Num_BaseFETracks are looked up in the script first, so an existing one
            // is changed in place. Otherwise the number is used as a field position for a new
            // track.
            FEKeyTrack *found = U16(t.p) < Num_BaseFETracks ? pScript->FindTrack(index) : nullptr;
            if (!found && !InsertTrack(pScript, U16(t.p), &found)) {
                if (bScriptOwned)
                    delete pScript;
                pScript = nullptr;
                return false;
            }
            pTrack = found;
            break;
        }
        case FETagScript_To:
            if (U16(t.p) > 127)
                return fail("animates a field beyond any data block");
            pTrack->LongOffset = U16(t.p);
            break;
        case FETagScript_Tt:
            pTrack->InterpType = static_cast<uint8_t>(U16(t.p));
            break;
        case FETagScript_Ta:
            pTrack->InterpAction = static_cast<uint8_t>(U16(t.p));
            break;
        case FETagScript_Tb:
        case FETagScript_Kd: {
            const char *name = id == FETagScript_Tb ? "Tb" : "Kd";
            if (!CheckTrackFits(name)) {
                if (bScriptOwned)
                    delete pScript;
                pScript = nullptr;
                return false;
            }
            // A key record is a 4-byte time and the value, so 20 bytes for a 16-byte value.
            uint32_t rec = pTrack->ParamSize + 4u;
            if (id == FETagScript_Tb) {
                if (t.n < rec)
                    return fail("is too short");
                pTrack->BaseKey.tTime = static_cast<int32_t>(U32(t.p));
                std::memcpy(pTrack->BaseKey.Val, t.p + 4, pTrack->ParamSize);
                break;
            }
            if (t.n % rec != 0)
                return fail("is not a whole number of keys");
            // The keys may be a reference to another script's list. It has to be detached before
            // keys are added, or they would end up in the list it refers to.
            if (pTrack->DeltaKeys.IsReference())
                pTrack->DeltaKeys.ReferenceList(nullptr);
            for (uint32_t k = 0; k < t.n / rec; ++k) {
                const unsigned char *q = t.p + k * rec;
                // The first record fills the base key inside the track and only the others become
                // nodes: 60 bytes of 20-byte records give the base key and two delta keys. An
                // empty tag leaves the base key as it was.
                FEKeyNode *key = k == 0 ? &pTrack->BaseKey : new FEKeyNode();
                key->tTime = static_cast<int32_t>(U32(q));
                std::memcpy(key->Val, q + 4, pTrack->ParamSize);
                if (k > 0)
                    pTrack->DeltaKeys.AddTail(key);
            }
            break;
        }
        case FETagScript_EV: {
            uint32_t n = t.n / 12;
            if (n > 65536)
                return fail("has too many events");
            // Replaces the event list with this tag's records of 12 bytes each; an incomplete last
            // record is left out.
            pScript->Events.SetCount(static_cast<int>(n));
            for (uint32_t i = 0; i < n; ++i) {
                pScript->Events.pEvent[i].EventID = U32(t.p + i * 12);
                pScript->Events.pEvent[i].Target = U32(t.p + i * 12 + 4);
                pScript->Events.pEvent[i].tTime = U32(t.p + i * 12 + 8);
            }
            break;
        }
        default:
            break;
        }
    }
    if (w.bad)
        return fail("passes the end of \"Scrp\"");
    // A script selected with "SI" is the object's already; a new one joins it.
    if (pScript && bScriptOwned) {
        // The object owns the script from here, so the flag is cleared and no cleanup may delete
        // it any more.
        pObj->AddScript(pScript);
        bScriptOwned = false;
    }
    if (pScript && pScript->ID == FEScriptID_Init)
        pObj->SetCurrentScript(pScript);
    pScript = nullptr;
    return true;
}

// Serves the package's own responses and those of an object. "Mi" starts a response and gives it
// to its owner at once, so a later failure needs no cleanup here: it is deleted along with the
// owner. "MC" sets the number of commands, "Ri" begins the next one, and "Ru", "Rs" and "Rt" fill
// it in.
bool FEPackageReader::ReadMessageResponseTags(FEByteSpan tags, bool bPackageLevel) {
    mWhere = bPackageLevel ? "PkgR" : "MsgR";
    pResponse = nullptr;
    CurCommand = -1;
    TagWalker w(tags);
    uint16_t id = 0;
    FEByteSpan t;
    char s[12];
    while (w.Next(id, t)) {
        if ((id == FETagResponse_Mi || id == FETagResponse_MC || id == FETagResponse_Ri ||
             id == FETagResponse_Ru || id == FETagResponse_Rt) &&
            t.n < 4)
            return Fail("response tag \"%s\" is too short", Spell(id, 2, s));
        if (id != FETagResponse_Mi && !pResponse &&
            (id == FETagResponse_MC || id == FETagResponse_Ri || id == FETagResponse_Ru ||
             id == FETagResponse_Rs || id == FETagResponse_Rt))
            return Fail("response tag \"%s\" comes before \"Mi\"", Spell(id, 2, s));
        // Before the first "Ri" CurCommand is -1 and is passed as 0xFFFFFFFF. The test below
        // relies on GetResponse giving null for an index outside the list.
        FEResponse *cmd = pResponse ? pResponse->GetResponse(static_cast<uint32_t>(CurCommand)) : nullptr;
        if ((id == FETagResponse_Ru || id == FETagResponse_Rs || id == FETagResponse_Rt) && !cmd)
            return Fail("response tag \"%s\" comes before its \"Ri\"", Spell(id, 2, s));
        switch (id) {
        case FETagResponse_Mi: {
            uint32_t msg = U32(t.p);
            CurCommand = -1;
            if (bPackageLevel) {
                pResponse = new FEMessageResponse();
                pResponse->MsgID = msg;
                pPack->AddResponse(pResponse);
            } else if (bIsReference && pObj->FindResponse(msg)) {
                // A copy of a library object already has the library's responses. One for the same
                // message is emptied and filled anew, so that this package's commands replace the
                // library's instead of adding a second response.
                pResponse = pObj->FindResponse(msg);
                pResponse->PurgeResponses();
            } else {
                pResponse = new FEMessageResponse();
                pResponse->MsgID = msg;
                pObj->AddResponse(pResponse);
            }
            break;
        }
        case FETagResponse_MC:
            if (U32(t.p) > MAX_COMMANDS)
                return Fail("response 0x%X has %u commands", pResponse->MsgID, U32(t.p));
            pResponse->SetCount(U32(t.p));
            CurCommand = -1;
            break;
        case FETagResponse_Ri:
            // The list has exactly Count entries, so without an "MC" greater than 0 the first "Ri"
            // is already refused.
            if (static_cast<uint32_t>(CurCommand + 1) >= pResponse->Count)
                return Fail("response 0x%X has more commands than its \"MC\" %u", pResponse->MsgID,
                            pResponse->Count);
            CurCommand += 1;
            pResponse->pResponseList[CurCommand].ResponseID = U32(t.p);
            break;
        case FETagResponse_Ru:
            cmd->ResponseParam = U32(t.p);
            break;
        case FETagResponse_Rs:
            if (!TextIn(t, 0))
                return Fail("response tag \"Rs\" has no terminator");
            cmd->SetParam(reinterpret_cast<const char *>(t.p));
            break;
        case FETagResponse_Rt:
            cmd->ResponseTarget = U32(t.p);
            break;
        default:
            break;
        }
    }
    if (w.bad)
        return Fail("response tag \"%s\" passes the end of \"%s\"", Spell(w.badId, 2, s), mWhere);
    return true;
}

bool FEPackageReader::ReadPackageResponseChunk() {
    FEByteSpan r = FindChild(pChunk, FEChunk_PackageResponses);
    return !r.p || ReadMessageResponseTags(r, true);
}

// Optional. Walks the tags twice: first to count the "Mt" lists, then to fill them. The objects
// must be in the package by now, since targets are stored as GUIDs and kept as pointers. The
// second walk needs no damage test, as the first has covered the same bytes.
bool FEPackageReader::ReadMessageTargetListChunk() {
    FEByteSpan targ = FindChild(pChunk, FEChunk_MessageTargets);
    if (!targ.p)
        return true;
    mWhere = "Targ";
    TagWalker count(targ);
    uint16_t id = 0;
    FEByteSpan t;
    uint32_t lists = 0;
    while (count.Next(id, t))
        lists += id == FETagTarget_Mt;
    if (count.bad) {
        char s[12];
        return Fail("target tag \"%s\" passes the end of \"Targ\"", Spell(count.badId, 2, s));
    }
    TagWalker w(targ);
    uint32_t next = 0;
    while (w.Next(id, t)) {
        if (id == FETagTarget_Tc) {
            if (t.n < 4)
                return Fail("tag \"Tc\" is too short");
            if (pPack->pMsgTargets)
                return Fail("tag \"Tc\" is given twice");
            uint32_t n = U32(t.p);
            if (n < lists)
                return Fail("tag \"Tc\" counts %u target lists, \"Mt\" gives %u", n, lists);
            // A count above the lists present is cut down, so that no empty list is left at the
            // end: "Tc" 5 with three "Mt" tags allocates 3.
            if (n > lists)
                n = lists;
            if (n) {
                pPack->pMsgTargets = new FEMsgTargetList[n];
                pPack->NumMsgTargets = n;
            }
        } else if (id == FETagTarget_Mt) {
            if (!pPack->pMsgTargets || next >= pPack->NumMsgTargets)
                return Fail("tag \"Mt\" comes before \"Tc\"");
            if (t.n < 4)
                return Fail("tag \"Mt\" is too short");
            FEMsgTargetList &list = pPack->pMsgTargets[next++];
            list.MsgID = U32(t.p);
            // The first word is the message, the rest are GUIDs: 20 bytes give 20 / 4 - 1 = 4. The
            // size test above keeps this from wrapping below zero.
            uint32_t guids = t.n / 4 - 1;
            list.Allocate(guids);
            // A GUID that matches no object is passed over, for instance when the object's type
            // could not be created. The list then holds fewer targets than it has room for.
            for (uint32_t i = 0; i < guids; ++i)
                if (FEObject *obj = pPack->FindObjectByGUID(U32(t.p + 4 + i * 4)))
                    list.AppendTarget(obj);
        }
    }
    return true;
}
