#pragma once
// Builds a package from the bytes of an interface package (".fng") in one
// pass. Everything is copied out of the data (names, texts, keys, resource
// names), so nothing points into it once the load returns. Every chunk and
// tag is bounded by its parent and every count, offset and index is checked;
// a refusal prints one line naming the package and the chunk or tag.

#include "FEng/FEPackageFormat.hpp"

#include <cstdint>

class FEGameInterface;
class FEngine;
class FEGroup;
class FEKeyTrack;
class FEMessageResponse;
class FEObject;
class FEPackage;
class FEScript;

struct FETypeSize {
    uint32_t ID;
    uint32_t Size;
};

// A span of the package's bytes: a chunk's or tag's payload.
struct FEByteSpan {
    const unsigned char *p = nullptr;
    uint32_t n = 0;
};

class FEPackageReader {
public:
    // Libraries loading libraries nest at most this deep.
    static constexpr int MAX_LIBRARY_DEPTH = 8;
    static constexpr uint32_t MAX_TRACKS = 64;
    static constexpr uint32_t MAX_COMMANDS = 1024;

    FEPackageReader();
    FEPackageReader(const FEPackageReader &) = delete;
    FEPackageReader &operator=(const FEPackageReader &) = delete;
    ~FEPackageReader();

    // The new package, or null (with the reason in GetError()).
    FEPackage *Load(const void *pData, uint32_t size, FEGameInterface *pInterface, FEngine *pEngine,
                    bool bLoadObjectNames, bool bLoadScriptNames, bool bIsLibrary);
    FEObject *CreateObject(unsigned int type);
    bool FindReferencedObject(unsigned int GUID, FEObject **ppObj, FEPackage **ppPack);
    uint32_t GetTypeSize(unsigned int type) const;
    const char *GetError() const { return mError; }
    static int GetLoadDepth() { return sLoadDepth; }

private:
    void Reset();
    bool Fail(const char *format, ...) __attribute__((format(printf, 2, 3)));

    bool ReadHeaderChunk();
    bool ReadTypeSizes();
    bool ReadReferencedPackagesChunk();
    bool ReadLibraryRefsChunk();
    bool ReadResourceChunk();
    bool ReadObjectChunk();
    bool ReadPackageResponseChunk();
    bool ReadMessageTargetListChunk();
    bool ReadOneObject(FEByteSpan chunk);
    bool ReadObjectTags(FEByteSpan tags);
    bool ReadMessageResponseTags(FEByteSpan tags, bool bPackageLevel);
    bool ReadScriptTags(FEByteSpan tags);
    bool ProcessImageTag(uint16_t id, FEByteSpan tag);
    bool ProcessMultiImageTag(uint16_t id, FEByteSpan tag);
    bool ProcessStringTag(uint16_t id, FEByteSpan tag);
    bool ProcessListBoxTag(uint16_t id, FEByteSpan tag);
    bool ProcessCodeListBoxTag(uint16_t id, FEByteSpan tag);
    bool FinishObject();
    bool InsertTrack(FEScript *script, unsigned int index, FEKeyTrack **ppTrack);
    bool CheckTrackFits(const char *tag);
    void GiveBackLibraries();
    // The first child with that identifier inside the span (null payload when none).
    FEByteSpan FindChild(FEByteSpan container, uint32_t id) const;

    FEPackage *pPack = nullptr;
    FEByteSpan pChunk;
    bool bIsLibrary = false;
    bool bLoadObjectNames = true;
    bool bLoadScriptNames = true;
    FEObject *pObj = nullptr;
    FEObject *pLastParent = nullptr;
    FEObject *pParent = nullptr;
    bool bIsReference = false;
    FEObject *pRefObj = nullptr;
    FEPackage *pRefPack = nullptr;
    int32_t CurListCol = -1;
    int32_t CurListRow = -1;
    int32_t CurListCell = -1;
    uint32_t TypeSizeCount = 0;
    const unsigned char *TypeSizeList = nullptr;
    FEGameInterface *pInterface = nullptr;
    FEngine *pEngine = nullptr;
    uint32_t ResourceCount = 0;
    uint32_t ObjectCount = 0;
    uint32_t ButtonCount = 0;
    uint32_t CurButton = 0;

    // Script reading state.
    FEScript *pScript = nullptr;
    FEKeyTrack *pTrack = nullptr;
    int32_t CurTrack = -1;
    uint32_t RunningOffset = 0;
    bool bScriptOwned = false;
    FEMessageResponse *pResponse = nullptr;
    int32_t CurCommand = -1;
    // Libraries this load took: loaded (and so owned by the load) or counted.
    FEPackage *mTaken[32] = {};
    bool mTakenLoaded[32] = {};
    int mNumTaken = 0;
    const char *mWhere = "";
    char mError[256] = {};
    // The refusal is already said by a library's own load.
    bool mQuiet = false;
    static int sLoadDepth;
    // The name hashes of the packages loading, outermost first.
    static uint32_t sLoading[MAX_LIBRARY_DEPTH];
};
