/*
 * Declares the chunk loaders and the two globals they serve, gVinylManager and
 * TheSkinRegionDatabase, both queried by 32-bit name hash. In the database a skin entry holds
 * index ranges into the layout and livery tables, a layout entry holds a range of regions, and a
 * livery entry holds a range of placements. A placement names its region and vinyl by hash, while
 * the region entry carries the quad. The allocator takes requests one by one through AddAllocation
 * and has separate calls that allocate and free the whole set.
 */
#pragma once
// The loading side of vinyls: the loaded vinyls and their metadata, the
// skin-region database that places vinyls and liveries on each car's skin,
// the allocator of the vinyl bitmaps and the livery numbers.

#include <cstdint>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bVector.hpp"
#include "VinylSystem/Vinyl.hpp"
#include "VinylSystem/VinylTransform.hpp"

namespace VinylSystem {

constexpr unsigned int kVinylChunkID = 0x8003CE00;
constexpr unsigned int kVinylHeaderID = 0x3CE01;
constexpr unsigned int kVinylPathSetTableID = 0x3CE02;
constexpr unsigned int kSkinRegionDatabaseID = 0x3CE12;
constexpr unsigned int kVinylMetadataID = 0x3CE13;

// The table is a plain array of these, so the size is the stride between entries; a new field
// would trip the assertion below.
struct VinylMetadata {
    uint32_t vinylNameHash;
    float aspectRatio;
};
static_assert(sizeof(VinylMetadata) == 8);

class VinylManager {
public:
    Vinyl *GetVinyl(unsigned int nameHash);
    float GetVinylAspectRatio(unsigned int nameHash);
    unsigned int GetNameHashFromIndex(short index);
    // Indices are shorts and so stop at 32767, although m_NumMetadataEntries is a 32-bit count.
    short GetIndexFromNameHash(unsigned int nameHash);
    void AddVinyl(Vinyl *vinyl);
    void RemoveVinyl(Vinyl *vinyl);
    // A vinyl whose memory moved by delta bytes: its neighbours are told.
    void MoveVinyl(Vinyl *vinyl, intptr_t delta);
    bool LoadMetadata(bChunk *chunk);
    bool UnLoadMetadata(bChunk *chunk);
    int GetNumLoadedVinyls() const;
    int GetNumMetadataEntries() const { return m_NumMetadataEntries; }

    // First and last of the loaded vinyls, in load order.
    Vinyl *m_LoadedVinyls[2] = {nullptr, nullptr};
    VinylMetadata *m_MetadataTable = nullptr;
    int32_t m_NumMetadataEntries = 0;
};

extern VinylManager gVinylManager;

class SkinRegionDatabase {
public:
    // Six 32-bit fields, 24 bytes. ImageSize returns 64 bits because entry sizes times these
    // counts can pass the 32-bit range: 100,000,000 skin entries of 28 bytes already make
    // 2,800,000,000.
    struct BlockDataHeader {
        uint32_t signature;
        int32_t numSkinEntries;
        int32_t numLayoutEntries;
        int32_t numRegionEntries;
        int32_t numLiveryEntries;
        int32_t numPlacementEntries;
    };
    struct SkinTableEntry {
        uint32_t skinNameHash;
        int32_t layoutStartIndex;
        int32_t layoutEndIndex;
        int32_t liveryStartIndex;
        int32_t liveryEndIndex;
        bVector2 scale;
    };
    struct LayoutTableEntry {
        uint32_t layoutNameHash;
        int32_t regionStartIndex;
        int32_t regionEndIndex;
    };
    struct RegionTableEntry {
        uint32_t regionNameHash;
        Quad regionQuad;
    };
    // A livery has a vinyl hash of its own besides those in its placements, hence both
    // GetLiveryVinyl and GetPlacement hand one out.
    struct LiveryTableEntry {
        uint32_t liveryNameHash;
        uint32_t layoutNameHash;
        uint32_t vinylNameHash;
        int32_t placementStartIndex;
        int32_t placementEndIndex;
    };
    // Holds no quad. GetRegionEntry takes skin and layout as well as the region hash, so the hash
    // alone does not pick out a region entry.
    struct PlacementTableEntry {
        uint32_t regionNameHash;
        uint32_t vinylNameHash;
    };

    static constexpr uint32_t kSignature = 0x5757DA1A;
    static const Quad m_sBaseRegionQuad;

    // The payload size an image with these counts has.
    static int64_t ImageSize(const BlockDataHeader &header);

    void Reset();
    bool LoadMemoryImage(void *image, unsigned int size);
    bool GetSkinScale(unsigned int skin, bVector2 &scale);
    int GetNumRegions(unsigned int skin, unsigned int layout);
    bool GetRegion(unsigned int skin, unsigned int layout, int n, unsigned int &regionNameHash, Quad &quad);
    bool GetLiveryVinyl(unsigned int skin, unsigned int livery, unsigned int &vinylNameHash);
    int GetNumPlacements(unsigned int skin, unsigned int livery);
    bool GetPlacement(unsigned int skin, unsigned int livery, int n, unsigned int &regionNameHash,
                      unsigned int &vinylNameHash, Quad &quad);

    SkinTableEntry *GetSkinEntry(unsigned int skin);
    LayoutTableEntry *GetLayoutEntry(unsigned int skin, unsigned int layout);
    LiveryTableEntry *GetLiveryEntry(unsigned int skin, unsigned int livery);
    RegionTableEntry *GetRegionEntry(unsigned int skin, unsigned int layout, unsigned int region);

    // Searches made (not answered from a cache), for tests of the caches.
    int mSearches = 0;

    // The tables are raw pointers and the class declares no destructor, so destroying a database
    // frees none of them.
    SkinTableEntry *m_SkinTable = nullptr;
    int32_t m_NumSkinEntries = 0;
    // Points at an entry instead of copying it, so it must not outlive the table it was found in.
    SkinTableEntry *m_CachedSkinEntry = nullptr;
    uint32_t m_CachedSkinKey = 0;
    LayoutTableEntry *m_LayoutTable = nullptr;
    int32_t m_NumLayoutEntries = 0;
    LayoutTableEntry *m_CachedLayoutEntry = nullptr;
    // Two keys, since a layout is looked up by skin and layout together; the livery cache has a
    // pair for the same reason.
    uint32_t m_CachedLayoutKeys[2] = {0, 0};
    RegionTableEntry *m_RegionTable = nullptr;
    int32_t *m_RegionDrawOrderTable = nullptr;
    int32_t m_NumRegionEntries = 0;
    LiveryTableEntry *m_LiveryTable = nullptr;
    int32_t m_NumLiveryEntries = 0;
    LiveryTableEntry *m_CachedLiveryEntry = nullptr;
    uint32_t m_CachedLiveryKeys[2] = {0, 0};
    PlacementTableEntry *m_PlacementTable = nullptr;
    int32_t *m_PlacementDrawOrderTable = nullptr;
    int32_t m_NumPlacementEntries = 0;
};

extern SkinRegionDatabase TheSkinRegionDatabase;

int LoaderVinyl(bChunk *chunk);
int UnloaderVinyl(bChunk *chunk);
int VinylMetadataLoader(bChunk *chunk);
int VinylMetadataUnloader(bChunk *chunk);
int SkinRegionDatabaseLoader(bChunk *chunk);
int SkinRegionDatabaseUnloader(bChunk *chunk);

// Registers the three loaders (once).
void RegisterVinylLoaders();

} // namespace VinylSystem

class IVinylSystemAllocator {
public:
    // Virtual, so deleting an allocator through this interface also runs the destructor of
    // VinylSystemAllocator.
    virtual ~IVinylSystemAllocator() {}
    virtual void AddAllocation(void **ppMem, unsigned int size, unsigned int params) = 0;
    virtual bool AllocateAll() = 0;
    virtual void DeAllocateAll() = 0;
};

class VinylSystemAllocator : public IVinylSystemAllocator {
public:
    struct AllocInfo {
        // The address of the caller's own pointer variable, which therefore has to stay in place
        // as long as this record is used.
        void **ppMem;
        void *pMem;
        unsigned int size;
        unsigned int params;
        int poolNumber;
    };
    ~VinylSystemAllocator() override;
    void AddAllocation(void **ppMem, unsigned int size, unsigned int params) override;
    bool AllocateAll() override;
    void DeAllocateAll() override;

    std::vector<AllocInfo> m_Allocs;
};

constexpr int kTrackStreamingPoolNumber = 7;

enum eLiveryID {
    LIVERYID_NONE = -1,
#include "VinylSystem/LiveryIDs.inc"
    // A fixed number that does not follow the included list, so it has to be kept in step by hand
    // when liveries are added.
    LIVERYID_MAX = 321,
};

unsigned int LiveryNameHashFromID(eLiveryID id);
eLiveryID LiveryIDFromNameHash(unsigned int hash);
// The livery's name without the enumerator prefix; null out of range.
const char *LiveryNameFromID(eLiveryID id);
