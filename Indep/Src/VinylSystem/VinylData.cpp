/*
 * Puts vinyl, metadata and skin-region chunks to use where they lie in memory, without copying
 * their tables. LoaderVinyl runs Vinyl::Load, Vinyl::Verify and the colour conversion, then links
 * the vinyl into gVinylManager; a chunk that has merely moved goes to MoveVinyl instead. The
 * skin-region database checks its whole image before pointing its tables into it, then answers
 * queries through one-entry caches. Since these structures hold addresses inside the chunks, the
 * matching unloader must run before a chunk's memory goes away. The last part takes bitmap memory
 * from two pools and maps livery ids to names and hashes.
 */
#include "VinylSystem/VinylData.hpp"

#include <cstring>

#include "Misc/ResourceFile.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "VinylSystem/BitMap.hpp"
#include "World/CarLoader.hpp"

namespace VinylSystem {

VinylManager gVinylManager;
SkinRegionDatabase TheSkinRegionDatabase;
// GetPlacement hands this quad out for a livery's own vinyl, which belongs to no region and so has
// no quad in the region table.
const Quad SkinRegionDatabase::m_sBaseRegionQuad = {bVector2(0.5f, 0.5f), 1.0f, 1.0f, 0.0f};

namespace {

// The id is copied out bytewise, so a sub-chunk off a 4-byte boundary can still be identified and
// then reported or skipped.
unsigned int IDOf(const bChunk *chunk) {
    unsigned int id;
    std::memcpy(&id, chunk, 4);
    return id;
}

void VinylProblem(unsigned int record, const char *problem) {
    ReportFileProblem("VinylSystem", "vinyl chunk 0x8003CE00", "record 0x%05X: %s", record, problem);
}

bool Usable(const bChunk *chunk) {
    return chunk && bChunkIsAligned(chunk, 4) && chunk->GetID() == kVinylChunkID && chunk->GetSize() > 0;
}

// Looks only for a record of the right size and alignment, so a null result covers both a missing
// and a malformed record. Load does its own walk because it has to report which of the two it met.
Vinyl *FindHeader(bChunk *chunk) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next())
        if (IDOf(sub) == kVinylHeaderID && bChunkIsAligned(sub, 4) && sub->GetSize() == sizeof(Vinyl))
            return reinterpret_cast<Vinyl *>(sub->GetData());
    return nullptr;
}

bChunk *FindSub(bChunk *chunk, unsigned int id) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next())
        if (IDOf(sub) == id && bChunkIsAligned(sub, 4))
            return sub;
    return nullptr;
}

// Zero means no target and must stay zero; adding the delta would turn it into a false address.
// With a delta of -0x800, 0x2000 becomes 0x1800.
template <class T> void Move(bPtr32<T> &ref, intptr_t delta) {
    if (ref.Offset)
        ref.Offset = static_cast<uint32_t>(static_cast<intptr_t>(ref.Offset) + delta);
}

// Whether the last Vinyl::Load only moved the references of a loaded vinyl.
bool gLastLoadMovedOnly = false;

// Path-set names in messages: the vinyl's hash.
struct VinylName {
    char text[32];
    explicit VinylName(const Vinyl *v) {
        bSNPrintf(text, sizeof(text), "vinyl 0x%08X", v ? v->m_NameHash : 0u);
    }
};

} // namespace

// The conversion changes the path sets in place, so it must run once per loaded vinyl; LoaderVinyl
// sees to that. Empty table slots are passed over.
void Vinyl::PlatConvertColors() {
    for (uint32_t i = 0; i < m_NumPathSets; ++i)
        if (PathSet *set = GetPathSet(static_cast<int>(i)))
            set->PlatConvertColors();
}

// Fills the chunk's own records in and returns a pointer into the chunk. The sub-chunks must come
// in the order vinyl record, path-set table, path sets, because each step writes into what the one
// before it set up. A null return can leave the chunk half filled, so the caller must follow it
// with Unload.
Vinyl *Vinyl::Load(bChunk *chunk) {
    gLastLoadMovedOnly = false;
    if (!Usable(chunk))
        return nullptr;
    if (ChunkMovementOffset != 0) {
        // The chunk was checked when it first came in: only the references
        // move, and only when they still name this chunk's own table.
        Vinyl *moved = FindHeader(chunk);
        bChunk *tableChunk = FindSub(chunk, kVinylPathSetTableID);
        const intptr_t delta = ChunkMovementOffset;
        // The stored reference still holds the address from before the move. If the table now lies
        // at 0x5000 and the delta is 0x1000, the reference must read 0x4000. A mismatch means
        // these references were not made by a load at the old place, and the full load below runs
        // instead.
        if (moved && tableChunk && moved->m_PathSets.Offset &&
            static_cast<intptr_t>(moved->m_PathSets.Offset) + delta ==
                static_cast<intptr_t>(bArenaOffset(tableChunk->GetData())) &&
            tableChunk->GetSize() == static_cast<int>(4 * moved->m_NumPathSets)) {
            // The table reference has to move first, since the slots are reached through it. The
            // slots themselves are shifted afterwards rather than refilled, so empty ones stay
            // empty.
            Move(moved->m_PathSets, delta);
            bPtr32<PathSet> *table = moved->m_PathSets.get();
            bChunkWalker walker(chunk->GetData(), chunk->GetSize());
            while (bChunk *sub = walker.Next())
                if (IDOf(sub) == kPathSetChunkID)
                    PathSet::Load(sub);
            for (uint32_t i = 0; i < moved->m_NumPathSets; ++i)
                Move(table[i], delta);
            gLastLoadMovedOnly = true;
            return moved;
        }
    }
    Vinyl *vinyl = nullptr;
    uint32_t tableSlots = 0;
    uint32_t next = 0;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next()) {
        const unsigned int id = IDOf(sub);
        if (id == kVinylHeaderID) {
            if (vinyl) {
                VinylProblem(id, "second vinyl record");
                return nullptr;
            }
            if (!bChunkIsAligned(sub, 4) || sub->GetSize() != static_cast<int>(sizeof(Vinyl))) {
                VinylProblem(id, "the vinyl record is not 32 bytes on a 4-byte boundary");
                return nullptr;
            }
            vinyl = reinterpret_cast<Vinyl *>(sub->GetData());
            // What the file holds in these fields is no reference. The zero also lets the table
            // branch below tell a first path-set table from a second.
            vinyl->m_PathSets.Offset = 0;
            vinyl->m_Link[0].Offset = vinyl->m_Link[1].Offset = 0;
            // The limit keeps the table's byte size, at most 4 * 65535 = 262140, well inside an
            // int for the comparison with GetSize.
            if (vinyl->m_NumPathSets > 0xFFFF) {
                VinylProblem(id, "path-set count out of range");
                return nullptr;
            }
        } else if (id == kVinylPathSetTableID) {
            if (!vinyl || vinyl->m_PathSets.Offset) {
                VinylProblem(id, vinyl ? "second path-set table" : "path-set table before the vinyl record");
                return nullptr;
            }
            if (!bChunkIsAligned(sub, 4) || sub->GetSize() != static_cast<int>(4 * vinyl->m_NumPathSets)) {
                VinylProblem(id, "path-set table does not hold the vinyl's path-set count");
                return nullptr;
            }
            vinyl->m_PathSets.set(reinterpret_cast<bPtr32<PathSet> *>(sub->GetData()));
            tableSlots = vinyl->m_NumPathSets;
        } else if (id == kPathSetChunkID) {
            if (!vinyl || !vinyl->m_PathSets.Offset) {
                VinylProblem(id, "path set before the vinyl record and its table");
                return nullptr;
            }
            if (next >= tableSlots) {
                VinylProblem(id, "more path sets than the vinyl's count");
                return nullptr;
            }
            bPtr32<PathSet> *table = vinyl->m_PathSets.get();
            // Slots must be zero on entry. Unload leaves them so by wiping the table.
            if (table[next].Offset) {
                VinylProblem(id, "path-set table slot is not empty");
                return nullptr;
            }
            const VinylName name(vinyl);
            PathSet *set = PathSet::Load(sub, name.text);
            if (!set)
                return nullptr;
            // Path sets take slots in the order they occur in the chunk, which makes that order
            // the drawing order. The slot is filled only after the path set has loaded, so a
            // failure leaves it zero.
            table[next++].set(set);
        }
    }
    // The walk stops in the same way at the end of the chunk and at a sub-chunk that does not fit,
    // so the two have to be told apart here.
    if (walker.Failed()) {
        VinylProblem(walker.GetErrorID(), "sub-chunk does not fit in the vinyl chunk");
        return nullptr;
    }
    // Slots no path set filled keep what the file held there: cleared, so
    // that nothing reaches through them.
    if (bPtr32<PathSet> *table = vinyl ? vinyl->m_PathSets.get() : nullptr)
        for (uint32_t i = next; i < tableSlots; ++i)
            table[i].Offset = 0;
    if (!vinyl)
        VinylProblem(kVinylHeaderID, "no vinyl record");
    return vinyl;
}

// Runs after Load, since it needs the table reference that Load sets. It changes nothing in the
// vinyl itself; the caller decides what to do with a vinyl that fails.
bool Vinyl::Verify(bChunk *chunk) {
    if (!Usable(chunk))
        return false;
    Vinyl *vinyl = FindHeader(chunk);
    if (!vinyl || !vinyl->m_PathSets.Offset) {
        VinylProblem(kVinylPathSetTableID, "no path-set table");
        return false;
    }
    uint32_t count = 0;
    const VinylName name(vinyl);
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next()) {
        const unsigned int id = IDOf(sub);
        if (id == kVinylPathSetTableID && sub->GetSize() != static_cast<int>(4 * vinyl->m_NumPathSets)) {
            VinylProblem(id, "path-set table does not hold the vinyl's path-set count");
            return false;
        }
        if (id == kPathSetChunkID) {
            if (!PathSet::Verify(sub, name.text))
                return false;
            ++count;
        }
    }
    // Load has already refused a surplus, so a difference here means that too few path sets came
    // in and some slots are empty.
    if (count != vinyl->m_NumPathSets) {
        VinylProblem(kPathSetChunkID, "fewer path sets than the vinyl's count");
        return false;
    }
    return true;
}

// Also serves to clean up after a failed Load, so it relies on nothing Load may have left undone
// and finds the record and the table by walking the chunk again.
Vinyl *Vinyl::Unload(bChunk *chunk) {
    if (!Usable(chunk))
        return nullptr;
    Vinyl *vinyl = FindHeader(chunk);
    if (!vinyl)
        return nullptr;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next())
        if (IDOf(sub) == kPathSetChunkID)
            PathSet::Unload(sub);
    // The table is cleared where it lies in this chunk, never through the
    // reference, which a vinyl that never loaded may hold from the file.
    if (bChunk *table = FindSub(chunk, kVinylPathSetTableID))
        std::memset(table->GetData(), 0, static_cast<size_t>(table->GetSize()) & ~size_t{3});
    vinyl->m_PathSets.Offset = 0;
    // The list links and the name hash are left as they are, because RemoveVinyl still needs the
    // links to join the neighbours.
    return vinyl;
}

// The loaded vinyls.

Vinyl *VinylManager::GetVinyl(unsigned int nameHash) {
    // The list runs in loading order, so of two vinyls with the same hash the one loaded first is
    // found.
    for (Vinyl *v = m_LoadedVinyls[0]; v; v = v->m_Link[0].get())
        if (v->m_NameHash == nameHash)
            return v;
    return nullptr;
}

int VinylManager::GetNumLoadedVinyls() const {
    int n = 0;
    for (Vinyl *v = m_LoadedVinyls[0]; v; v = v->m_Link[0].get())
        ++n;
    return n;
}

// Appends at the tail. m_LoadedVinyls[0] is the head and [1] the tail; both are null when the list
// is empty, and then both become this vinyl. A vinyl must not be added twice, as resetting its
// links would cut the list.
void VinylManager::AddVinyl(Vinyl *vinyl) {
    vinyl->m_Link[0].Offset = 0;
    vinyl->m_Link[1].set(m_LoadedVinyls[1]);
    if (m_LoadedVinyls[1])
        m_LoadedVinyls[1]->m_Link[0].set(vinyl);
    else
        m_LoadedVinyls[0] = vinyl;
    m_LoadedVinyls[1] = vinyl;
}

void VinylManager::RemoveVinyl(Vinyl *vinyl) {
    // Membership is settled by address before the vinyl's own links are used, because a vinyl that
    // was never added may hold links that mean nothing. Removing such a vinyl does nothing.
    bool listed = false;
    for (Vinyl *v = m_LoadedVinyls[0]; v && !listed; v = v->m_Link[0].get())
        listed = v == vinyl;
    if (!listed)
        return;
    Vinyl *next = vinyl->m_Link[0].get();
    Vinyl *prev = vinyl->m_Link[1].get();
    // A missing neighbour means that the vinyl was the head or the tail, so the list's own end
    // pointer is changed in its place. Removing the sole vinyl sets both ends to null.
    if (prev)
        prev->m_Link[0].set(next);
    else
        m_LoadedVinyls[0] = next;
    if (next)
        next->m_Link[1].set(prev);
    else
        m_LoadedVinyls[1] = prev;
    vinyl->m_Link[0].Offset = vinyl->m_Link[1].Offset = 0;
}

// The vinyl's links moved along with its bytes, but its neighbours and the list ends still name
// the old address. Only those references to this vinyl are rewritten, and each only if it really
// holds the old address.
void VinylManager::MoveVinyl(Vinyl *vinyl, intptr_t delta) {
    // The old address serves for comparison alone and is never read through, since that memory may
    // already hold something else.
    Vinyl *old = reinterpret_cast<Vinyl *>(reinterpret_cast<char *>(vinyl) - delta);
    Vinyl *next = vinyl->m_Link[0].get();
    Vinyl *prev = vinyl->m_Link[1].get();
    if (m_LoadedVinyls[0] == old)
        m_LoadedVinyls[0] = vinyl;
    else if (prev && prev->m_Link[0].get() == old)
        prev->m_Link[0].set(vinyl);
    if (m_LoadedVinyls[1] == old)
        m_LoadedVinyls[1] = vinyl;
    else if (next && next->m_Link[1].get() == old)
        next->m_Link[1].set(vinyl);
}

// The table is used where it lies in the chunk. A refused chunk leaves the previous table in
// place.
bool VinylManager::LoadMetadata(bChunk *chunk) {
    if (!chunk->VerifyAlignment(4)) {
        ReportFileProblem("VinylSystem", "vinyl metadata chunk 0x3CE13", "table off a 4-byte boundary");
        return false;
    }
    // Trailing bytes are reported but do not stop the load; the division below rounds down, so the
    // whole records before them are still used.
    if (chunk->GetSize() % static_cast<int>(sizeof(VinylMetadata)) != 0)
        ReportFileProblem("VinylSystem", "vinyl metadata chunk 0x3CE13",
                          "%d bytes after the last whole record",
                          chunk->GetSize() % static_cast<int>(sizeof(VinylMetadata)));
    VinylMetadata *table = reinterpret_cast<VinylMetadata *>(chunk->GetData());
    const int count = chunk->GetSize() / static_cast<int>(sizeof(VinylMetadata));
    // Indices are stored as shorts.
    if (count > 0x7FFF) {
        ReportFileProblem("VinylSystem", "vinyl metadata chunk 0x3CE13", "%d records, more than 32767",
                          count);
        return false;
    }
    m_MetadataTable = table;
    m_NumMetadataEntries = count;
    return true;
}

// Only the reference is dropped; the memory belongs to the chunk. Lookups then give their
// defaults: ratio 1, hash 0, index -1.
bool VinylManager::UnLoadMetadata(bChunk *) {
    m_MetadataTable = nullptr;
    m_NumMetadataEntries = 0;
    return true;
}

// An unknown vinyl counts as square, so callers need no separate test for missing metadata.
float VinylManager::GetVinylAspectRatio(unsigned int nameHash) {
    if (!m_MetadataTable)
        return 1.0f;
    VinylMetadata *m = FindInSortedTable(m_MetadataTable, 0, m_NumMetadataEntries, nameHash);
    return m ? m->aspectRatio : 1.0f;
}

unsigned int VinylManager::GetNameHashFromIndex(short index) {
    if (!m_MetadataTable || index < 0 || index >= m_NumMetadataEntries)
        return 0;
    return m_MetadataTable[index].vinylNameHash;
}

// The index is the record's position in the sorted table, so it holds only for the table now
// loaded. The limit in LoadMetadata makes 32766 the highest index, which fits the short.
short VinylManager::GetIndexFromNameHash(unsigned int nameHash) {
    if (!m_MetadataTable)
        return -1;
    VinylMetadata *m = FindInSortedTable(m_MetadataTable, 0, m_NumMetadataEntries, nameHash);
    return m ? static_cast<short>(m - m_MetadataTable) : static_cast<short>(-1);
}

// Chunk loaders.

int LoaderVinyl(bChunk *chunk) {
    const bool moved = ChunkMovementOffset != 0;
    Vinyl *vinyl = Vinyl::Load(chunk);
    if (!vinyl) {
        // What a failed load filled in is cleared, so a later move finds nothing to move.
        Vinyl::Unload(chunk);
        return 0;
    }
    // A vinyl that only moved is still in the list and already converted. Adding it again would
    // break the links, and converting it again would change its colours twice.
    if (gLastLoadMovedOnly) {
        gVinylManager.MoveVinyl(vinyl, ChunkMovementOffset);
        return 1;
    }
    // Checked before anything converts what the path sets hold.
    if (!Vinyl::Verify(chunk)) {
        Vinyl::Unload(chunk);
        return 0;
    }
    // Colours are converted only when the chunk arrives without a move in progress; a full load
    // made during a move skips this step.
    if (!moved) {
        vinyl->PlatEndianSwap();
        vinyl->PlatConvertColors();
    }
    gVinylManager.AddVinyl(vinyl);
    if (PrintChunkLoading)
        bPrintf("VinylSystem: loaded vinyl 0x%08X (%u path sets)\n", vinyl->m_NameHash, vinyl->m_NumPathSets);
    return 1;
}

int UnloaderVinyl(bChunk *chunk) {
    // Unload comes first because it finds the vinyl inside the chunk. It returns null when there
    // is no usable record, and then there is nothing to take off the list.
    if (Vinyl *vinyl = Vinyl::Unload(chunk))
        gVinylManager.RemoveVinyl(vinyl);
    return 1;
}

// Returns 1 even when the table is refused; LoadMetadata has reported the problem by then.
int VinylMetadataLoader(bChunk *chunk) {
    if (gVinylManager.LoadMetadata(chunk) && PrintChunkLoading)
        bPrintf("VinylSystem: loaded vinyl metadata (%d vinyls)\n", gVinylManager.GetNumMetadataEntries());
    return 1;
}

int VinylMetadataUnloader(bChunk *chunk) {
    gVinylManager.UnLoadMetadata(chunk);
    return 1;
}

// Returns 1 whether or not the image was accepted, so a bad image shows up as a report and failed
// queries, not as a failed chunk.
int SkinRegionDatabaseLoader(bChunk *chunk) {
    SkinRegionDatabase &db = TheSkinRegionDatabase;
    if (db.LoadMemoryImage(chunk->GetData(), static_cast<unsigned int>(chunk->GetSize())) &&
        PrintChunkLoading)
        bPrintf(
            "VinylSystem: loaded the skin-region database (%d skins, %d layouts, %d regions, %d liveries, %d "
            "placements)\n",
            db.m_NumSkinEntries, db.m_NumLayoutEntries, db.m_NumRegionEntries, db.m_NumLiveryEntries,
            db.m_NumPlacementEntries);
    return 1;
}

int SkinRegionDatabaseUnloader(bChunk *) {
    TheSkinRegionDatabase.Reset();
    return 1;
}

void RegisterVinylLoaders() {
    // Function-local statics are built on the first call only, so calling this again registers
    // nothing twice.
    static bChunkLoader vinyls(kVinylChunkID, LoaderVinyl, UnloaderVinyl);
    static bChunkLoader metadata(kVinylMetadataID, VinylMetadataLoader, VinylMetadataUnloader);
    static bChunkLoader regions(kSkinRegionDatabaseID, SkinRegionDatabaseLoader, SkinRegionDatabaseUnloader);
}

namespace {
// Registered at static initialisation, before options are read; start-up
// calls RegisterVinylLoaders too, which keeps this unit in the link.
const bool gRegistered = (RegisterVinylLoaders(), true);
} // namespace

// The skin-region database.

void SkinRegionDatabase::Reset() {
    // Assigning a fresh object clears the table pointers and the lookup caches together. That
    // matters because cached entries point into the old image. The search counter alone is carried
    // over.
    const int searches = mSearches;
    *this = SkinRegionDatabase();
    mSearches = searches;
}

// The region term is a 24-byte record plus a 4-byte draw-order index, and the placement term 8
// plus 4. One skin, one layout, two regions, one livery and three placements give 24 + 28 + 12 +
// 56 + 20 + 36 = 176 bytes. The sum is 64-bit so that huge counts cannot wrap round to the chunk's
// size.
int64_t SkinRegionDatabase::ImageSize(const BlockDataHeader &h) {
    return 24 + 28LL * h.numSkinEntries + 12LL * h.numLayoutEntries + 28LL * h.numRegionEntries +
           20LL * h.numLiveryEntries + 12LL * h.numPlacementEntries;
}

namespace {

// Ranges are half-open, so an empty one may sit at the very end. With a count of 5, 5 to 5 passes
// and 3 to 6 fails.
bool Range(int32_t start, int32_t end, int32_t count) {
    return start >= 0 && start <= end && end <= count;
}

// Always returns false, so that a check can report and leave in one statement.
bool ImageProblem(const char *table, int record, const char *problem) {
    ReportFileProblem("VinylSystem", "skin-region database chunk 0x3CE12", "%s record %d: %s", table, record,
                      problem);
    return false;
}

} // namespace

// Points the tables into the image, which must therefore stay in memory until Reset or the next
// load. The name hashes are expected in sorted order within each range, because the queries use
// FindInSortedTable.
bool SkinRegionDatabase::LoadMemoryImage(void *image, unsigned int size) {
    if (size < sizeof(BlockDataHeader) || (reinterpret_cast<uintptr_t>(image) & 3) != 0) {
        ReportFileProblem("VinylSystem", "skin-region database chunk 0x3CE12",
                          "%u bytes, no header on a 4-byte boundary", size);
        return false;
    }
    const BlockDataHeader *h = static_cast<const BlockDataHeader *>(image);
    if (h->signature != kSignature) {
        ReportFileProblem("VinylSystem", "skin-region database chunk 0x3CE12",
                          "signature 0x%08X is not 0x%08X", h->signature, kSignature);
        return false;
    }
    // From here on the old tables are gone. An image refused above leaves the previous database in
    // use; one refused below leaves an empty one.
    Reset();
    if (h->numSkinEntries < 0 || h->numLayoutEntries < 0 || h->numRegionEntries < 0 ||
        h->numLiveryEntries < 0 || h->numPlacementEntries < 0)
        return ImageProblem("header", 0, "a negative count");
    if (ImageSize(*h) != static_cast<int64_t>(size)) {
        ReportFileProblem("VinylSystem", "skin-region database chunk 0x3CE12",
                          "%u bytes where the counts give %lld", size, static_cast<long long>(ImageSize(*h)));
        return false;
    }
    // The tables follow the header without gaps, and each draw-order list comes straight after its
    // table. This order must agree with the sizes in ImageSize.
    char *p = static_cast<char *>(image) + sizeof(BlockDataHeader);
    auto *skins = reinterpret_cast<SkinTableEntry *>(p);
    p += 28 * h->numSkinEntries;
    auto *layouts = reinterpret_cast<LayoutTableEntry *>(p);
    p += 12 * h->numLayoutEntries;
    auto *regions = reinterpret_cast<RegionTableEntry *>(p);
    p += 24 * h->numRegionEntries;
    auto *regionOrder = reinterpret_cast<int32_t *>(p);
    p += 4 * h->numRegionEntries;
    auto *liveries = reinterpret_cast<LiveryTableEntry *>(p);
    p += 20 * h->numLiveryEntries;
    auto *placements = reinterpret_cast<PlacementTableEntry *>(p);
    p += 8 * h->numPlacementEntries;
    auto *placementOrder = reinterpret_cast<int32_t *>(p);
    // Every range and draw-order entry is checked, so no query reads past a table.
    for (int i = 0; i < h->numSkinEntries; ++i) {
        if (!Range(skins[i].layoutStartIndex, skins[i].layoutEndIndex, h->numLayoutEntries))
            return ImageProblem("skin", i, "layout range outside the layout table");
        if (!Range(skins[i].liveryStartIndex, skins[i].liveryEndIndex, h->numLiveryEntries))
            return ImageProblem("skin", i, "livery range outside the livery table");
    }
    for (int i = 0; i < h->numLayoutEntries; ++i)
        if (!Range(layouts[i].regionStartIndex, layouts[i].regionEndIndex, h->numRegionEntries))
            return ImageProblem("layout", i, "region range outside the region table");
    for (int i = 0; i < h->numRegionEntries; ++i)
        if (regionOrder[i] < 0 || regionOrder[i] >= h->numRegionEntries)
            return ImageProblem("region draw-order", i, "index outside the region table");
    for (int i = 0; i < h->numLiveryEntries; ++i)
        if (!Range(liveries[i].placementStartIndex, liveries[i].placementEndIndex, h->numPlacementEntries))
            return ImageProblem("livery", i, "placement range outside the placement table");
    for (int i = 0; i < h->numPlacementEntries; ++i)
        if (placementOrder[i] < 0 || placementOrder[i] >= h->numPlacementEntries)
            return ImageProblem("placement draw-order", i, "index outside the placement table");
    // The members are set only after the last check, so a refused image never becomes partly
    // visible.
    m_SkinTable = skins;
    m_NumSkinEntries = h->numSkinEntries;
    m_LayoutTable = layouts;
    m_NumLayoutEntries = h->numLayoutEntries;
    m_RegionTable = regions;
    m_RegionDrawOrderTable = regionOrder;
    m_NumRegionEntries = h->numRegionEntries;
    m_LiveryTable = liveries;
    m_NumLiveryEntries = h->numLiveryEntries;
    m_PlacementTable = placements;
    m_PlacementDrawOrderTable = placementOrder;
    m_NumPlacementEntries = h->numPlacementEntries;
    return true;
}

// A miss is cached as well: asking twice for an unknown skin searches once. mSearches counts table
// searches, not queries answered from the cache.
SkinRegionDatabase::SkinTableEntry *SkinRegionDatabase::GetSkinEntry(unsigned int skin) {
    if (skin == m_CachedSkinKey)
        return m_CachedSkinEntry;
    ++mSearches;
    m_CachedSkinEntry = m_SkinTable ? FindInSortedTable(m_SkinTable, 0, m_NumSkinEntries, skin) : nullptr;
    m_CachedSkinKey = skin;
    return m_CachedSkinEntry;
}

// The skin's record gives the slice of the layout table to search, so one layout hash can occur
// under several skins. An unknown skin returns null and leaves the layout cache as it was.
SkinRegionDatabase::LayoutTableEntry *SkinRegionDatabase::GetLayoutEntry(unsigned int skin,
                                                                         unsigned int layout) {
    if (skin == m_CachedLayoutKeys[0] && layout == m_CachedLayoutKeys[1])
        return m_CachedLayoutEntry;
    SkinTableEntry *s = GetSkinEntry(skin);
    if (!s)
        return nullptr;
    ++mSearches;
    m_CachedLayoutEntry = FindInSortedTable(m_LayoutTable, s->layoutStartIndex, s->layoutEndIndex, layout);
    m_CachedLayoutKeys[0] = skin;
    m_CachedLayoutKeys[1] = layout;
    return m_CachedLayoutEntry;
}

SkinRegionDatabase::LiveryTableEntry *SkinRegionDatabase::GetLiveryEntry(unsigned int skin,
                                                                         unsigned int livery) {
    if (skin == m_CachedLiveryKeys[0] && livery == m_CachedLiveryKeys[1])
        return m_CachedLiveryEntry;
    // A found skin also proves that the tables are loaded, since they are all set together, so the
    // livery table needs no null test of its own.
    SkinTableEntry *s = GetSkinEntry(skin);
    if (!s)
        return nullptr;
    ++mSearches;
    m_CachedLiveryEntry = FindInSortedTable(m_LiveryTable, s->liveryStartIndex, s->liveryEndIndex, livery);
    m_CachedLiveryKeys[0] = skin;
    m_CachedLiveryKeys[1] = livery;
    return m_CachedLiveryEntry;
}

SkinRegionDatabase::RegionTableEntry *
SkinRegionDatabase::GetRegionEntry(unsigned int skin, unsigned int layout, unsigned int region) {
    // The result is not cached, but the layout lookup is, so asking for several regions of one
    // layout repeats only this last search.
    LayoutTableEntry *l = GetLayoutEntry(skin, layout);
    if (!l)
        return nullptr;
    return FindInSortedTable(m_RegionTable, l->regionStartIndex, l->regionEndIndex, region);
}

// The scale is always written, with 1 by 1 for an unknown skin; the return value tells the two
// cases apart.
bool SkinRegionDatabase::GetSkinScale(unsigned int skin, bVector2 &scale) {
    if (SkinTableEntry *s = GetSkinEntry(skin)) {
        scale = s->scale;
        return true;
    }
    scale = bVector2(1.0f, 1.0f);
    return false;
}

int SkinRegionDatabase::GetNumRegions(unsigned int skin, unsigned int layout) {
    LayoutTableEntry *l = GetLayoutEntry(skin, layout);
    return l ? l->regionEndIndex - l->regionStartIndex : 0;
}

// Here n is a place in the drawing order, not in the region table, which is sorted by hash for
// searching. The outputs are written only on success.
bool SkinRegionDatabase::GetRegion(unsigned int skin, unsigned int layout, int n,
                                   unsigned int &regionNameHash, Quad &quad) {
    LayoutTableEntry *l = GetLayoutEntry(skin, layout);
    if (!l || n < 0 || n >= l->regionEndIndex - l->regionStartIndex)
        return false;
    // Draw-order entries index the whole region table, not the layout's slice. For a layout
    // covering 4 to 7, n = 1 reads order slot 5; if that holds 6, region record 6 is returned.
    const RegionTableEntry &r = m_RegionTable[m_RegionDrawOrderTable[l->regionStartIndex + n]];
    regionNameHash = r.regionNameHash;
    quad = r.regionQuad;
    return true;
}

bool SkinRegionDatabase::GetLiveryVinyl(unsigned int skin, unsigned int livery, unsigned int &vinylNameHash) {
    LiveryTableEntry *v = GetLiveryEntry(skin, livery);
    if (!v)
        return false;
    vinylNameHash = v->vinylNameHash;
    return true;
}

int SkinRegionDatabase::GetNumPlacements(unsigned int skin, unsigned int livery) {
    LiveryTableEntry *v = GetLiveryEntry(skin, livery);
    if (!v)
        return 0;
    // A livery's own vinyl counts as one extra placement. Three placements and a non-zero vinyl
    // hash give 4.
    return v->placementEndIndex - v->placementStartIndex + (v->vinylNameHash != 0 ? 1 : 0);
}

bool SkinRegionDatabase::GetPlacement(unsigned int skin, unsigned int livery, int n,
                                      unsigned int &regionNameHash, unsigned int &vinylNameHash, Quad &quad) {
    LiveryTableEntry *v = GetLiveryEntry(skin, livery);
    if (!v)
        return false;
    // The livery's own vinyl comes first, with region hash 0 and the base quad. The others then
    // shift by one: with three placements, n = 3 becomes the last of them, 2. A livery without its
    // own vinyl starts directly at its placements.
    if (v->vinylNameHash != 0) {
        if (n == 0) {
            regionNameHash = 0;
            vinylNameHash = v->vinylNameHash;
            quad = m_sBaseRegionQuad;
            return true;
        }
        --n;
    }
    if (n < 0 || n >= v->placementEndIndex - v->placementStartIndex)
        return false;
    const PlacementTableEntry &p = m_PlacementTable[m_PlacementDrawOrderTable[v->placementStartIndex + n]];
    const uint32_t layout = v->layoutNameHash;
    // A placement names its region only by hash, so the quad comes from the livery's layout. If
    // the layout lacks that region the result is false although GetNumPlacements counts the
    // placement, so a false inside the range does not mean the end.
    RegionTableEntry *r = GetRegionEntry(skin, layout, p.regionNameHash);
    if (!r)
        return false;
    regionNameHash = p.regionNameHash;
    vinylNameHash = p.vinylNameHash;
    quad = r->regionQuad;
    return true;
}

} // namespace VinylSystem

// The vinyl bitmaps' memory.

VinylSystemAllocator::~VinylSystemAllocator() {
    // Drops only the records. Blocks are given back by DeAllocateAll, which has to run before this
    // if any are held.
    m_Allocs.clear();
}

// Only notes the request; the memory comes with AllocateAll. The address ppMem is kept and written
// through later, so the pointer it names must stay in place until DeAllocateAll.
void VinylSystemAllocator::AddAllocation(void **ppMem, unsigned int size, unsigned int params) {
    m_Allocs.push_back(AllocInfo{ppMem, nullptr, size, params, -1});
}

// Takes the requests in order and stops at the first that neither pool can hold. Blocks obtained
// before that stay allocated, so the caller can free them with DeAllocateAll or call again, which
// skips the requests already met.
bool VinylSystemAllocator::AllocateAll() {
    for (AllocInfo &a : m_Allocs) {
        if (a.pMem)
            continue;
        const int pools[2] = {CarLoaderMemoryPoolNumber, kTrackStreamingPoolNumber};
        for (int pool : pools) {
            // A pool that is out of range or not set up is passed over, as is a size that would
            // turn negative when cast to int.
            if (pool < 0 || pool >= NUM_MEMORY_POOLS || !MemoryPools[pool] || a.size > 0x7FFFFFFFu)
                continue;
            // The low five bits of the flags hold the pool number, so whatever the request had
            // there is replaced. With params 0x1043 and pool 7 the flags are 0x1047.
            const int flags = static_cast<int>(a.params & ~0x1Fu) | pool;
            if (bLargestMalloc(flags) < static_cast<int>(a.size))
                continue;
            a.pMem = bMalloc(static_cast<int>(a.size), flags);
            if (a.pMem) {
                a.poolNumber = pool;
                break;
            }
        }
        if (!a.pMem)
            return false;
        *a.ppMem = a.pMem;
    }
    return true;
}

// Also sets each caller's pointer to null, so that none is left naming freed memory. The requests
// are forgotten too and must be added again before another AllocateAll.
void VinylSystemAllocator::DeAllocateAll() {
    for (AllocInfo &a : m_Allocs) {
        if (a.pMem)
            bFree(a.pMem);
        a.pMem = nullptr;
        if (a.ppMem)
            *a.ppMem = nullptr;
    }
    m_Allocs.clear();
}

// Liveries.

namespace {

struct LiveryName {
    const char *name;
    unsigned int hash;
};

// The array is indexed by livery id, so the included entries must stand in the order of eLiveryID.
const LiveryName kLiveries[LIVERYID_MAX] = {
#include "VinylSystem/LiveryNames.inc"
};

} // namespace

// An id outside the table, LIVERYID_NONE included if it lies there, gives hash 0 instead of a read
// past the array.
unsigned int LiveryNameHashFromID(eLiveryID id) {
    return id >= 0 && id < LIVERYID_MAX ? kLiveries[id].hash : 0u;
}

const char *LiveryNameFromID(eLiveryID id) {
    return id >= 0 && id < LIVERYID_MAX ? kLiveries[id].name : nullptr;
}

// Searches from the lowest id, so if two entries shared a hash the lower id would be returned.
eLiveryID LiveryIDFromNameHash(unsigned int hash) {
    for (int i = 0; i < LIVERYID_MAX; ++i)
        if (kLiveries[i].hash == hash)
            return static_cast<eLiveryID>(i);
    return LIVERYID_NONE;
}
