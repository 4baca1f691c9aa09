/*
 * Loads solid lists in place from chunks, indexes their solids by name hash, and undoes this on
 * unload. A list header comes first and owns the sorted index; the solids after it are checked,
 * pointed at their own data, and entered in the index and in SolidList, or put on InvalidSolidList
 * when a part is faulty. Models are told once the solids are in. Texture packs that come, go or
 * move reach the solids through two fix-up lists kept per header, where a NumTexturePacks of -1
 * asks for a rebuild. Streamed solids take the same load and unload path one entry at a time, and
 * the rest poses morphs and smooths normals across solids.
 */
#include "Lumivex/eSolid.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bTicker.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/LoadedTable.hpp"

#include <cmath>
#include <cstring>
#include <vector>

// eFindSolid moves the header it hits to the front, so the order here is not load order.
bTList32<eSolidListHeader> SolidListHeaderList;
bTList32<eSolid> SolidList;
// Solids with a faulty part wait here, out of reach of eFindSolid, so that the unloader can still
// find and release them.
bTList32<eSolid> InvalidSolidList;
// Tells eFindSolid quickly that a hash is not loaded. Add and Remove must stay paired per valid
// solid, which is why the unloader checks InvalidSolidList before it removes a hash.
LoadedTable SolidLoadedTable;
int AllowDuplicateSolids = 0;
int LoadedSolidStats[6] = {};
float TotalFindSolidTime = 0.0f;

namespace {

bool IsAligned4(const void *p) {
    return (reinterpret_cast<uintptr_t>(p) & 3) == 0;
}

bool Terminated(const char *text, int size) {
    return std::memchr(text, 0, static_cast<size_t>(size)) != nullptr;
}

// Copies up to the first zero, the end of the field or N - 1 characters, whichever comes first,
// and terminates the copy. With N = 61 at most 60 characters are taken, so a field that fills its
// whole width is still printable.
template <size_t N> const char *CopyName(char (&out)[N], const char *field, size_t fieldSize) {
    size_t n = 0;
    while (n < fieldSize && n + 1 < N && field[n])
        ++n;
    std::memcpy(out, field, n);
    out[n] = 0;
    return out;
}

// The header record of a solid-list header container that can be used in
// place, or null with the fault (the same verdict at load and unload, since
// it reads only what loading does not change).
eSolidListHeader *CheckedHeader(bChunk *chunk, eSolidIndexEntry **index, const char **fault, char *buffer,
                                int size) {
    eSolidListHeader *header = nullptr;
    *index = nullptr;
    int indexSize = 0;
    // When a record or an index occurs more than once, the last one wins.
    // InternalUnloaderSolidHeaderChunks follows the same rule for the record.
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        // Past a child of an odd size the rest lies misaligned: not read.
        if (!bChunkIsAligned(child, 4))
            break;
        if (child->GetID() == BCHUNK_SOLID_LIST_HEADER_RECORD) {
            if (child->GetSize() >= static_cast<int>(sizeof(eSolidListHeader)) &&
                IsAligned4(child->GetData()))
                header = reinterpret_cast<eSolidListHeader *>(child->GetData());
        } else if (child->GetID() == BCHUNK_SOLID_LIST_INDEX) {
            *index = reinterpret_cast<eSolidIndexEntry *>(child->GetData());
            indexSize = child->GetSize();
        }
    }
    *fault = nullptr;
    if (!header) {
        *fault = "it has no list header";
        return nullptr;
    }
    if (*index && !IsAligned4(*index)) {
        *fault = "its index is not on a 4-byte boundary";
        return nullptr;
    }
    // Dividing the byte size, rather than multiplying the count, cannot overflow, and a partial
    // entry at the end does not count. A list of zero solids may come without an index.
    if (header->NumSolids < 0 || (header->NumSolids > 0 && !*index) ||
        (*index && header->NumSolids > indexSize / static_cast<int>(sizeof(eSolidIndexEntry)))) {
        bSNPrintf(buffer, size, "%d solids but an index of %d bytes", header->NumSolids,
                  *index ? indexSize : 0);
        *fault = buffer;
        return nullptr;
    }
    // The hashes must ascend; equal neighbours pass.
    for (int i = 1; i < header->NumSolids; ++i)
        if ((*index)[i].NameHash < (*index)[i - 1].NameHash) {
            bSNPrintf(buffer, size, "index entry %d (0x%08X) is out of order", i, (*index)[i].NameHash);
            *fault = buffer;
            return nullptr;
        }
    return header;
}

// The solid record of a solid container, or null.
eSolid *SolidRecordOf(bChunk *chunk) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    bChunk *first = walker.Next();
    // The record has to be the first child, since the later children are checked against its
    // counts. Size and address are both taken after alignment to 16, so padding in front of the
    // record is not counted as part of it.
    if (!first || !bChunkIsAligned(first, 4) || first->GetID() != BCHUNK_SOLID_RECORD)
        return nullptr;
    if (first->GetAlignedSize(16) < static_cast<int>(sizeof(eSolid)))
        return nullptr;
    return reinterpret_cast<eSolid *>(first->GetAlignedData(16));
}

const char *SolidName(const eSolid *solid, char (&out)[61]) {
    return CopyName(out, solid->Name, sizeof(solid->Name));
}

// Sets the solid's pointers from one child; the fault, or null.
const char *LoadSolidChild(eSolid *solid, bChunk *child, char *buffer, int size) {
    char *data = child->GetData();
    const int bytes = child->GetSize();
    // Checks that count records fit in the child. The product is taken in 64 bits: 0x20000000
    // entries of 8 bytes would wrap to 0 in 32 bits and pass for a table of any size.
    auto needs = [&](int count, int recordSize) {
        return count >= 0 && IsAligned4(data) && static_cast<int64_t>(count) * recordSize <= bytes;
    };
    switch (child->GetID()) {
    case BCHUNK_SOLID_TEXTURE_TABLE:
        if (!needs(solid->NumTextureTableEntries, sizeof(eTextureEntry)))
            return "its texture table is shorter than its count";
        solid->pTextureTable.set(reinterpret_cast<eTextureEntry *>(data));
        LoadedSolidStats[LOADED_SOLID_TEXTURE_ENTRIES] += solid->NumTextureTableEntries;
        return nullptr;
    case BCHUNK_SOLID_LIGHT_MATERIALS:
        if (!needs(solid->NumLightMaterials, sizeof(eLightMaterialEntry)))
            return "its light-material table is shorter than its count";
        solid->LightMaterialTable.set(reinterpret_cast<eLightMaterialEntry *>(data));
        return nullptr;
    case BCHUNK_SOLID_TEXTURE_TYPES: {
        auto *table = reinterpret_cast<eTextureTypeTable *>(data);
        // The layout is a count, then that many 4-byte offsets, then the strings. For 40 bytes and
        // a count of 3, there is room for 9 offsets, the strings start at byte 16, and 24 bytes
        // are left for them.
        if (bytes < 4 || !IsAligned4(data) || table->NumTextureTypes < 0 ||
            table->NumTextureTypes > (bytes - 4) / 4)
            return "its texture-type table is shorter than its count";
        const int n = table->NumTextureTypes;
        char *strings = data + 4 + 4 * n;
        const int stringBytes = bytes - 4 - 4 * n;
        // Names hold offsets only while EndianSwapped is 0. The conversion overwrites them with
        // pointers and the solid loader then sets the flag, so a second load does not take a
        // pointer for an offset.
        if (solid->EndianSwapped == 0) {
            // Every name is checked before the first is converted, so a fault leaves the table
            // wholly as offsets.
            for (int i = 0; i < n; ++i) {
                const uint32_t offset = table->Names[i].Offset;
                if (offset >= static_cast<uint32_t>(stringBytes) ||
                    !Terminated(strings + offset, stringBytes - static_cast<int>(offset)))
                    return "a texture-type name lies outside its table";
            }
            for (int i = 0; i < n; ++i)
                table->Names[i].set(strings + table->Names[i].Offset);
        }
        solid->pTextureTypeTable.set(table);
        return nullptr;
    }
    case BCHUNK_SOLID_NORMAL_SMOOTHER:
        if (!needs(1, sizeof(eNormalSmoother)))
            return "its normal smoother is cut short";
        solid->NormalSmoother.set(reinterpret_cast<eNormalSmoother *>(data));
        LoadedSolidStats[LOADED_SOLID_SMOOTHING_BYTES] += bytes;
        return nullptr;
    case BCHUNK_SOLID_SMOOTH_VERTICES:
    case BCHUNK_SOLID_SMOOTH_VERTICES_PLAT: {
        // The smoother's record holds the counts for both vertex tables and receives their
        // pointers, so its chunk must come before them.
        eNormalSmoother *smoother = solid->NormalSmoother.get();
        if (!smoother)
            return "smoothing vertices come without a normal smoother";
        const bool plat = child->GetID() == BCHUNK_SOLID_SMOOTH_VERTICES_PLAT;
        const int count = plat ? smoother->NumSmoothVertexPlat : smoother->NumSmoothVertex;
        if (!needs(count, plat ? sizeof(eSmoothVertexPlat) : sizeof(eSmoothVertex)))
            return "a smoothing-vertex table is shorter than its count";
        if (plat)
            smoother->SmoothVertexPlatTable.set(reinterpret_cast<eSmoothVertexPlat *>(data));
        else
            smoother->SmoothVertexTable.set(reinterpret_cast<eSmoothVertex *>(data));
        LoadedSolidStats[LOADED_SOLID_SMOOTHING_BYTES] += bytes;
        return nullptr;
    }
    case BCHUNK_SOLID_POSITION_MARKERS: {
        const int count = child->GetAlignedSize(16) / static_cast<int>(sizeof(ePositionMarker));
        // The chunk may hold more markers than the record counts; the surplus is ignored because
        // lookups stop at the record's count.
        if (solid->NumPositionMarkerTableEntries < 0 || solid->NumPositionMarkerTableEntries > count)
            return "its position-marker table is shorter than its count";
        solid->PositionMarkerTable.set(reinterpret_cast<ePositionMarker *>(child->GetAlignedData(16)));
        return nullptr;
    }
    case BCHUNK_SOLID_MORPH_TARGETS: {
        if (!IsAligned4(data))
            return "its morph targets are not on a 4-byte boundary";
        // Posing reads all eleven entries.
        if (bytes < kMaxMorphTargets * static_cast<int>(sizeof(eMorphTarget))) {
            eReportBadData("solid", solid->Name, "its morph table holds %d of the %d targets; it is not used",
                           bytes / static_cast<int>(sizeof(eMorphTarget)), kMaxMorphTargets);
            // A short morph table is reported but is no fault: the solid stays valid, and with a
            // null list GetMorphTarget returns null and posing does nothing.
            return nullptr;
        }
        auto *targets = reinterpret_cast<eMorphTarget *>(data);
        // Stored values are dropped. Targets stay null until InitMorph looks them up, and a blend
        // of 0 keeps a target out of the pose.
        for (int i = 0; i < bytes / static_cast<int>(sizeof(eMorphTarget)); ++i) {
            targets[i].mBlendAmnt = 0.0f;
            targets[i].mTarget.Offset = 0;
        }
        solid->mMorphTargetList.set(targets);
        return nullptr;
    }
    case BCHUNK_SOLID_SELECTION_SET:
        if (!needs(1, sizeof(eSelectionSet)))
            return "its selection set is cut short";
        solid->mSelectionSetList.set(reinterpret_cast<eSelectionSet *>(data));
        return nullptr;
    case BCHUNK_SOLID_EDGE_LISTS: {
        // The selection set gives the number of edge lists, and the edge chunks below look their
        // list up through it, so the order must be set, lists, edges.
        eSelectionSet *set = solid->mSelectionSetList.get();
        if (!set)
            return "edge lists come without a selection set";
        if (!needs(set->mEdgeListNum, sizeof(eEdgeList)))
            return "its edge-list table is shorter than its count";
        set->mEdgeList.set(reinterpret_cast<eEdgeList *>(data));
        return nullptr;
    }
    case BCHUNK_SOLID_EDGES: {
        eSelectionSet *set = solid->mSelectionSetList.get();
        eEdgeList *lists = set ? set->mEdgeList.get() : nullptr;
        if (!lists || bytes < 6)
            return "edges come without their edge lists";
        // Bytes 4 and 5 of the edge data name the list the edges belong to, hence the test for at
        // least 6 bytes above.
        uint16_t which;
        std::memcpy(&which, data + 4, 2);
        if (which >= set->mEdgeListNum) {
            bSNPrintf(buffer, size, "edges name edge list %u of %u", which, set->mEdgeListNum);
            return buffer;
        }
        if (!needs(lists[which].EdgeNum, sizeof(eEdge)) || (reinterpret_cast<uintptr_t>(data) & 1))
            return "an edge table is shorter than its count";
        lists[which].Edges.set(reinterpret_cast<eEdge *>(data));
        return nullptr;
    }
    case BCHUNK_PCA_WEIGHTS_RECORD:
        if (child->GetAlignedSize(16) < static_cast<int>(sizeof(ePcaWeights)))
            return "its PCA weights are cut short";
        solid->PcaWeights.set(reinterpret_cast<ePcaWeights *>(child->GetAlignedData(16)));
        return nullptr;
    case BCHUNK_PCA_WEIGHTS_MEAN:
    case BCHUNK_PCA_WEIGHTS_FRAMES: {
        ePcaWeights *w = solid->PcaWeights.get();
        if (!w)
            return "PCA data comes without its weights record";
        // Drawing reads a frame's mean and weights by the record's counts.
        const bool mean = child->GetID() == BCHUNK_PCA_WEIGHTS_MEAN;
        // The mean table has one float per frame and channel, the frame table one per frame and
        // weight. With 10 frames and 9 channels the mean needs 90 floats, 360 bytes. Two 16-bit
        // counts can multiply past the range of a 32-bit int, so the product is 64-bit.
        const int64_t floats =
            static_cast<int64_t>(w->NumFrames) * (mean ? w->NumChannels : w->NumWeightsPerFrame);
        if (floats * 4 > child->GetAlignedSize(16))
            return mean ? "its PCA mean table is shorter than its counts"
                        : "its PCA frame table is shorter than its counts";
        float *p = reinterpret_cast<float *>(child->GetAlignedData(16));
        if (mean)
            w->Mean.set(p);
        else
            w->Frames.set(p);
        return nullptr;
    }
    default:
        // An unknown chunk is skipped without making the solid invalid.
        return nullptr;
    }
}

void UnlinkSolid(eSolid *solid) {
    // A loaded solid is on exactly one of the two lists, and removing it from the wrong one would
    // leave that list's own links unchanged.
    if (InvalidSolidList.IsInList(solid))
        InvalidSolidList.Remove(solid);
    else
        SolidList.Remove(solid);
}

bool IsMoving() {
    return ChunkMovementOffset != 0;
}

// An entry on the default texture, or on none while no default is loaded,
// waits for a pack that supplies its texture.
bool IsWaitingForTexture(const TextureInfo *info) {
    return !info || info == DefaultTextureInfo;
}

// Visits the solids reachable through the index. Empty entries are passed over, which leaves out
// invalid solids and streamed ones that are not loaded.
template <class Visit> void ForEachSolidOf(eSolidListHeader *header, Visit visit) {
    eSolidIndexEntry *index = header->SolidIndexEntryTable.get();
    for (int i = 0; index && i < header->NumSolids; ++i)
        if (eSolid *solid = index[i].Solid.get())
            visit(solid);
}

// The value -1 marks the fix-up lists as out of date. Loaders and unloaders just set the mark, so
// many solids can change at the cost of one rebuild at the next texture event.
void RebuildIfNeeded(eSolidListHeader *header) {
    if (header->NumTexturePacks == -1)
        RebuildSolidTextureFixupInfo(header);
}

} // namespace

void eInitSolids() {
    for (int &s : LoadedSolidStats)
        s = 0;
    InitStreamingPacks();
    StreamingSolidPackLoader.DebugGetNameFunc = eGetSolidName;
}

// Registered with the other loaders before the program starts.
bChunkLoader bChunkLoaderSolidList(BCHUNK_SOLID_LIST, LoaderSolidList, UnloaderSolidList);

// ---- Headers

eSolidListHeader *InternalLoaderSolidHeaderChunks(bChunk *chunk) {
    eSolidIndexEntry *index = nullptr;
    const char *fault = nullptr;
    char problem[120];
    eSolidListHeader *header = CheckedHeader(chunk, &index, &fault, problem, sizeof(problem));
    if (!header) {
        eReportBadData("solid list", "", "%s; its solids are not loaded", fault);
        return nullptr;
    }
    // The record lies in file data and no constructor runs on it, so the links are cleared here
    // and the two fix-up lists are initialised further down.
    header->Next.Offset = header->Prev.Offset = 0;
    SolidListHeaderList.AddTail(header);
    LoadedSolidStats[LOADED_SOLID_HEADERS] += 1;
    header->SolidIndexEntryTable.set(index);
    // Each solid sets its entry as it loads; what the file holds is never used.
    for (int i = 0; i < header->NumSolids; ++i)
        index[i].Solid.Offset = 0;
    // The stream table is optional. If it stays null, the streaming loader reports zero entries
    // for the pack.
    header->SolidStreamEntryTable.Offset = 0;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        // Past a child of an odd size the rest lies misaligned: not read.
        if (!bChunkIsAligned(child, 4))
            break;
        if (child->GetID() == BCHUNK_SOLID_LIST_STREAM_ENTRIES && IsAligned4(child->GetData()))
            header->SolidStreamEntryTable.set(reinterpret_cast<eStreamingEntry *>(child->GetData()));
        else if (child->GetID() == BCHUNK_SOLID_LIST_PLAT)
            eLoadSolidListPlatChunks(child);
    }
    header->EndianSwapped = 1;
    header->TexturePackList.InitList();
    header->DefaultTextureList.InitList();
    header->NumTexturePacks = 0;
    header->NumDefaultTextures = 0;
    return header;
}

void InternalUnloaderSolidHeaderChunks(bChunk *chunk) {
    // Found, not checked again: a streaming pack's entries live in these
    // chunks and change as they load, so a second verdict could differ from
    // the load's and leave a freed header in the list. Being in the list is
    // what says it was loaded.
    eSolidListHeader *header = nullptr;
    bChunkWalker finder(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = finder.Next())
        if (bChunkIsAligned(child, kChunkHeaderAlignment) &&
            child->GetID() == BCHUNK_SOLID_LIST_HEADER_RECORD &&
            child->GetSize() >= static_cast<int>(sizeof(eSolidListHeader)) && IsAligned4(child->GetData())) {
            header = reinterpret_cast<eSolidListHeader *>(child->GetData()); // the last, as at load
        }
    if (!header || !SolidListHeaderList.IsInList(header))
        return;
    SolidListHeaderList.Remove(header);
    // The fix-up nodes are allocated apart from the chunk and would outlive the header, so they
    // are released while it can still be read.
    EmptySolidTextureFixupInfo(header);
    LoadedSolidStats[LOADED_SOLID_HEADERS] -= 1;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        if (!bChunkIsAligned(child, 4))
            break;
        if (child->GetID() == BCHUNK_SOLID_LIST_PLAT)
            eUnloadSolidListPlatChunks(child);
    }
}

// ---- Solids

eSolid *InternalLoaderSolidChunks(bChunk *solid_chunk, eSolidListHeader *header) {
    // Null means that nothing was linked. A solid with a faulty part is still returned, on
    // InvalidSolidList, and has to be unloaded like a valid one.
    if (solid_chunk->GetID() != BCHUNK_SOLID)
        return nullptr;
    eSolid *solid = SolidRecordOf(solid_chunk);
    if (!solid) {
        eReportBadData("solid", "", "its container has no whole solid record; nothing is loaded");
        return nullptr;
    }
    char name[61];
    if (!Terminated(solid->Name, sizeof(solid->Name)))
        solid->Name[sizeof(solid->Name) - 1] = 0;
    const bool moving = IsMoving();
    // Stored pointer values are discarded before the children are read. LoadSolidChild relies on a
    // null NormalSmoother, mSelectionSetList or PcaWeights to notice a child that comes before the
    // record it depends on. Models of a moving solid are not lost here, as they wait on
    // MovedModelList.
    solid->ModelList.InitList();
    solid->mMorphTargetList.Offset = 0;
    solid->pTextureTypeTable.Offset = 0;
    solid->pTextureTable.Offset = 0;
    solid->LightMaterialTable.Offset = 0;
    solid->PositionMarkerTable.Offset = 0;
    solid->NormalSmoother.Offset = 0;
    solid->mSelectionSetList.Offset = 0;
    solid->PcaWeights.Offset = 0;
    solid->PlatInfo.Offset = 0;
    bool valid = true;
    bool platSeen = false;
    char problem[120];
    bChunkWalker walker(solid_chunk->GetData(), solid_chunk->GetSize());
    // Skips the record itself, which SolidRecordOf has already taken as the first child.
    walker.Next();
    while (bChunk *child = walker.Next()) {
        // A child after one of an odd size lies misaligned: its header is
        // not read, and what follows it is not trusted.
        if (!bChunkIsAligned(child, 4)) {
            eReportBadData("solid", SolidName(solid, name),
                           "a part lies at a misaligned place; it is loaded invalid");
            valid = false;
            break;
        }
        if (child->GetID() == BCHUNK_SOLID_PLAT) {
            // The flag is settled before the first platform chunk is loaded, and once per solid.
            // Its own index entry is not set until the end, so the lookup inside looks for a
            // namesake that is already loaded.
            if (!platSeen)
                SetESolidDuplicateFlag(solid);
            platSeen = true;
            // After a fault the platform parts are passed over, while the other children are still
            // read so that their faults are reported as well.
            if (valid && !solid->LoaderPlatChunks(child))
                valid = false;
            continue;
        }
        if (const char *fault = LoadSolidChild(solid, child, problem, sizeof(problem))) {
            eReportBadData("solid", SolidName(solid, name), "%s; it is loaded invalid", fault);
            valid = false;
        }
    }
    if (!platSeen)
        SetESolidDuplicateFlag(solid);
    solid->EndianSwapped = 1;
    // The header's fix-up lists do not yet know this solid's texture entries, so they are marked
    // for a rebuild.
    header->NumTexturePacks = -1;
    // In a move the texture pointers came along with the table and are kept;
    // eSolidNotifyTextureMoving adjusts them when it is the textures that move.
    if (!moving)
        solid->FixTextureTable();
    solid->FixLightMaterialTable();
    // The platform fix-up can still turn the solid invalid, so it has to run before AutoKit and
    // before the choice of list.
    if (valid && !solid->FixPlatInfo())
        valid = false;
    if (valid)
        eSolidPlatInfo::AutoKit(solid);
    eSolidIndexEntry *entry = GetSolidIndexEntry(header, solid->NameHash);
    solid->Next.Offset = solid->Prev.Offset = 0;
    // A solid missing from the index still joins SolidList, but eFindSolid cannot return it. An
    // invalid solid gets no index entry and is not added to SolidLoadedTable.
    if (valid) {
        if (entry)
            entry->Solid.set(solid);
        SolidList.AddTail(solid);
        SolidLoadedTable.Add(solid->NameHash);
    } else {
        if (entry)
            entry->Solid.Offset = 0;
        InvalidSolidList.AddTail(solid);
    }
    eDirtySolids = 1;
    LoadedSolidStats[LOADED_SOLID_SOLIDS] += 1;
    LoadedSolidStats[LOADED_SOLID_BYTES] += solid_chunk->GetSize();
    return solid;
}

void InternalUnloaderSolidChunks(bChunk *solid_chunk, eSolidListHeader *header) {
    eSolid *solid = solid_chunk->GetID() == BCHUNK_SOLID ? SolidRecordOf(solid_chunk) : nullptr;
    if (!solid)
        return;
    // These flags survive a move, because the same solid is loaded again at its new address.
    if (!IsMoving())
        solid->Flags &= static_cast<uint16_t>(~(ESOLID_SKININFO_CREATED | ESOLID_PIXELDAMAGE_CLEARED));
    solid->DeInitMorph();
    solid->UnFixPlatInfo();
    bChunkWalker walker(solid_chunk->GetData(), solid_chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        if (!bChunkIsAligned(child, 4))
            break;
        if (child->GetID() == BCHUNK_SOLID_PLAT)
            solid->UnloaderPlatChunks(child);
    }
    // Read before UnlinkSolid takes the solid off its list, since afterwards nothing tells whether
    // its hash was added to SolidLoadedTable.
    const bool wasValid = !InvalidSolidList.IsInList(solid);
    if (header) {
        eSolidIndexEntry *entry = GetSolidIndexEntry(header, solid->NameHash);
        // Two solids of one name share an entry, and the later one took it. The entry is cleared
        // only if it still points at the solid that leaves.
        if (entry && entry->Solid.get() == solid)
            entry->Solid.Offset = 0;
        if (wasValid)
            SolidLoadedTable.Remove(solid->NameHash);
        // DefaultTextureList holds addresses inside this solid's texture table, which is about to
        // go, so the lists must be rebuilt before they are walked again.
        header->NumTexturePacks = -1;
    }
    // Must follow the clearing of the index entry, or the search for a replacement could return
    // the leaving solid itself.
    NotifySolidUnloader(solid);
    UnlinkSolid(solid);
    eDirtySolids = 1;
    LoadedSolidStats[LOADED_SOLID_SOLIDS] -= 1;
    LoadedSolidStats[LOADED_SOLID_BYTES] -= solid_chunk->GetSize();
}

// Returns 0 for a chunk of another kind. A solid list returns 1 even when it is refused, because
// the chunk has been dealt with.
int LoaderSolidList(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_SOLID_LIST)
        return 0;
    if (!eChunksOnBoundaries(chunk)) {
        eReportBadData("solid list", "", "a chunk inside it is not on a 4-byte boundary; it is not loaded");
        return 1;
    }
    eSolidListHeader *header = nullptr;
    bool headerSeen = false;
    bool reported = false;
    int solids = 0;
    int invalid = 0;
    char name[57];
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        // Past a child of an odd size the rest lies misaligned: not read.
        if (!bChunkIsAligned(child, 4)) {
            eReportBadData("solid list", "", "a part lies at a misaligned place; the rest is not read");
            break;
        }
        if (child->GetID() == BCHUNK_SOLID_LIST_HEADER) {
            // One chunk may hold several headers, each followed by its solids. Models are matched
            // to the finished group before the next header takes its place; the last group is
            // handled after the loop.
            if (header)
                NotifySolidLoader(header);
            header = InternalLoaderSolidHeaderChunks(child);
            headerSeen = true;
            reported = false;
        } else if (child->GetID() == BCHUNK_SOLID) {
            if (header) {
                const int before = InvalidSolidList.CountElements();
                if (InternalLoaderSolidChunks(child, header)) {
                    solids += 1;
                    // InternalLoaderSolidChunks returns invalid solids too, so the growth of
                    // InvalidSolidList tells which kind was added.
                    invalid += InvalidSolidList.CountElements() - before;
                }
            } else if (!reported) {
                // A header that was refused (or none) leaves its solids out.
                if (!headerSeen)
                    eReportBadData("solid list", "",
                                   "solids come before any list header; they are not loaded");
                // One message covers the whole run of solids left out. A refused header was
                // already reported by InternalLoaderSolidHeaderChunks, so nothing is added for it
                // here.
                reported = true;
            }
        }
    }
    if (header)
        NotifySolidLoader(header);
    if (PrintChunkLoading)
        bPrintf("Lumivex: loaded solid list \"%s\" (%d solids, %d of them invalid)\n",
                header ? CopyName(name, header->Filename, sizeof(header->Filename)) : "", solids, invalid);
    return 1;
}

int UnloaderSolidList(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_SOLID_LIST)
        return 0;
    if (!eChunksOnBoundaries(chunk))
        return 1; // refused whole when loaded
    eSolidListHeader *header = nullptr;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *child = walker.Next()) {
        // Past a child of an odd size the rest lies misaligned: not read.
        if (!bChunkIsAligned(child, 4))
            break;
        if (child->GetID() == BCHUNK_SOLID_LIST_HEADER) {
            eSolidIndexEntry *index = nullptr;
            const char *fault = nullptr;
            char problem[120];
            // The header is looked up before the next call takes it off the list. Its solids are
            // unloaded after that, so a search for a replacement no longer passes through this
            // list and cannot attach a model to a solid that is about to leave as well.
            header = CheckedHeader(child, &index, &fault, problem, sizeof(problem));
            if (header && !SolidListHeaderList.IsInList(header))
                header = nullptr;
            InternalUnloaderSolidHeaderChunks(child);
        } else if (child->GetID() == BCHUNK_SOLID && header) {
            InternalUnloaderSolidChunks(child, header);
        }
    }
    if (PrintChunkLoading)
        bPrintf("Lumivex: unloaded solid list (%d solids left)\n", SolidList.CountElements());
    return 1;
}

// ---- Lookups

eSolidIndexEntry *GetSolidIndexEntry(eSolidListHeader *header, unsigned int name_hash) {
    if (!header)
        return nullptr;
    return static_cast<eSolidIndexEntry *>(ScanHashTableKey32(name_hash, header->SolidIndexEntryTable.get(),
                                                              header->NumSolids, 0,
                                                              static_cast<int>(sizeof(eSolidIndexEntry))));
}

eSolid *eFindSolid(unsigned int name_hash) {
    return eFindSolid(name_hash, nullptr);
}

// With a header, only that list is searched, and an empty entry gives null even if another list
// has the solid. Without one, the first list with a filled entry wins, so for duplicate names the
// result depends on the current list order.
eSolid *eFindSolid(unsigned int name_hash, eSolidListHeader *header) {
    if (!SolidLoadedTable.MayBeLoaded(name_hash))
        return nullptr;
    if (header) {
        eSolidIndexEntry *entry = GetSolidIndexEntry(header, name_hash);
        return entry ? entry->Solid.get() : nullptr;
    }
    for (eSolidListHeader *h = SolidListHeaderList.GetHead(); h; h = h->GetNext()) {
        eSolidIndexEntry *entry = GetSolidIndexEntry(h, name_hash);
        if (entry && entry->Solid) {
            if (h != SolidListHeaderList.GetHead()) {
                // Lookups tend to repeat within one list, so the hit goes to the front. This
                // reorders SolidListHeaderList during a plain lookup, so code that is walking that
                // list should not call in here.
                SolidListHeaderList.Remove(h);
                SolidListHeaderList.AddHead(h);
            }
            return entry->Solid.get();
        }
    }
    return nullptr;
}

// The result points into the solid's own record and is good only while that solid stays loaded and
// in place.
const char *eGetSolidName(unsigned int name_hash) {
    eSolid *solid = eFindSolid(name_hash);
    return solid ? solid->Name : nullptr;
}

// ---- Solid services

void eSolid::GetBoundingBox(bVector4 *min, bVector4 *max) const {
    *min = bVector4(AABBMin[0], AABBMin[1], AABBMin[2], 1.0f);
    *max = bVector4(AABBMax[0], AABBMax[1], AABBMax[2], 1.0f);
}

// Resolves the names against loaded textures. One that is not found gets the default texture,
// which is what marks its entry as waiting for a later pack.
void eSolid::FixTextureTable() {
    eTextureEntry *table = pTextureTable.get();
    for (int i = 0; table && i < NumTextureTableEntries; ++i)
        table[i].pTextureInfo.set(GetTextureInfo(table[i].NameHash, 1, 0));
}

void eSolid::FixLightMaterialTable() {
    eLightMaterialEntry *table = LightMaterialTable.get();
    for (int i = 0; table && i < NumLightMaterials; ++i)
        table[i].LightMaterial.set(elGetLightMaterial(table[i].NameHash, 1));
}

// Changes every entry with that hash, as a name may occur more than once. A null material is
// ignored, so this cannot clear an entry. The change lasts until FixLightMaterialTable resolves
// the names again.
void eSolid::ReplaceLightMaterial(unsigned int name_hash, eLightMaterial *material) {
    eLightMaterialEntry *table = LightMaterialTable.get();
    if (!material)
        return;
    for (int i = 0; table && i < NumLightMaterials; ++i)
        if (table[i].NameHash == name_hash)
            table[i].LightMaterial.set(material);
}

// Steps through the table: null gives the first marker, the last one gives null. With 3 markers,
// passing the second returns the third, and passing the third ends the walk. A pointer from
// outside the table also gives null.
ePositionMarker *eSolid::GetPostionMarker(ePositionMarker *previous) {
    ePositionMarker *table = PositionMarkerTable.get();
    if (!table || NumPositionMarkerTableEntries <= 0)
        return nullptr;
    if (!previous)
        return table;
    if (previous >= table && previous < table + NumPositionMarkerTableEntries - 1)
        return previous + 1;
    return nullptr;
}

// A linear search in table order, so the first of several markers with the same hash is returned.
ePositionMarker *eSolid::GetPostionMarker(unsigned int name_hash) {
    for (ePositionMarker *m = GetPostionMarker(static_cast<ePositionMarker *>(nullptr)); m;
         m = GetPostionMarker(m))
        if (m->NameHash == name_hash)
            return m;
    return nullptr;
}

// Returns whether an entry changed, so that the caller passes only changed solids on to the
// platform code.
bool eSolid::NotifyTextureLoading(TexturePack *pack) {
    bool changed = false;
    eTextureEntry *table = pTextureTable.get();
    for (int i = 0; table && i < NumTextureTableEntries; ++i) {
        TextureInfo *info = table[i].pTextureInfo.get();
        if (!IsWaitingForTexture(info))
            continue;
        // The default is passed in place of the entry's own value, so a null entry is treated like
        // one on the default. If the pack does not supply the name, a null entry can still move to
        // the default once there is one.
        TextureInfo *fixed = FixupTextureInfo(DefaultTextureInfo, table[i].NameHash, pack, true);
        if (fixed != info) {
            table[i].pTextureInfo.set(fixed);
            changed = true;
        }
    }
    return changed;
}

// Only entries whose texture belongs to the leaving pack are touched. The new value may be another
// texture, the default or null; in the last two cases the entry waits for a pack again.
bool eSolid::NotifyTextureUnloading(TexturePack *pack) {
    bool changed = false;
    eTextureEntry *table = pTextureTable.get();
    for (int i = 0; table && i < NumTextureTableEntries; ++i) {
        TextureInfo *info = table[i].pTextureInfo.get();
        if (!info || info->GetTexturePack() != pack)
            continue;
        TextureInfo *fixed = FixupTextureInfo(info, table[i].NameHash, pack, false);
        // The default texture of a pack that leaves is no texture to keep.
        if (fixed && fixed->GetTexturePack() == pack && !pack->GetLoadedTexture(fixed->NameHash))
            fixed = nullptr;
        if (fixed != info) {
            table[i].pTextureInfo.set(fixed);
            changed = true;
        }
    }
    return changed;
}

void eSolid::NotifyTextureMoving(TexturePack *pack) {
    NotifyTextureMoving(pack, nullptr);
}

void eSolid::NotifyTextureMoving(TexturePack *pack, TextureInfo *texture) {
    eTextureEntry *table = pTextureTable.get();
    for (int i = 0; table && i < NumTextureTableEntries; ++i) {
        TextureInfo *info = table[i].pTextureInfo.get();
        if (!info)
            continue;
        // With a texture given, only entries on that texture are shifted; otherwise those of the
        // whole pack are. The pack is read through the old record address, so this has to run
        // while the old records are still readable.
        const bool moves = texture ? info == texture : info->GetTexturePack() == pack;
        if (moves)
            table[i].pTextureInfo.set(
                reinterpret_cast<TextureInfo *>(reinterpret_cast<char *>(info) + ChunkMovementOffset));
    }
}

// ---- Morphs

void eMorphTarget::Init() {
    // Gives null when the target solid is not loaded, and posing then passes the target over. The
    // pointer is not refreshed by itself when that solid comes or goes later.
    mTarget.set(eFindSolid(mNameHash));
}

eMorphTarget *eSolid::GetMorphTarget(int k) const {
    eMorphTarget *table = mMorphTargetList.get();
    return table && k >= 0 && k < kMaxMorphTargets ? &table[k] : nullptr;
}

void eSolid::InitMorph() {
    eMorphTarget *table = mMorphTargetList.get();
    if (!table)
        return;
    bool any = false;
    for (int k = 0; k < kMaxMorphTargets; ++k) {
        table[k].Init();
        // One target found is enough to set the flag. It is also what lets DeInitMorph do its
        // work.
        any |= static_cast<bool>(table[k].mTarget);
    }
    if (any)
        Flags |= ESOLID_MORPH_INITIALIZED;
    ValidateMorph();
}

// Does nothing without the flag, so a second call has no effect. Dropping the list also ends
// GetMorphTarget's results until the solid is loaded again.
void eSolid::DeInitMorph() {
    if (!(Flags & ESOLID_MORPH_INITIALIZED))
        return;
    ResetMorph();
    mMorphTargetList.Offset = 0;
    Flags &= static_cast<uint16_t>(~ESOLID_MORPH_INITIALIZED);
}

// Adds b times the difference between target c and base a to out, which the caller starts as a
// copy of a. Differences are taken from a and not from out, so the order of targets does not
// change the position. For a = 1, a target of 3 at 0.5 and one of 5 at 0.25 add 1 each, giving 3.
void eMorphBlendVertex(int desc, const eMorphVertex &a, const eMorphVertex &c, float b, eMorphVertex &out,
                       bool &position_modified) {
    if (desc & MORPHVERTEXDESC_HASPOSITION) {
        for (int i = 0; i < 3; ++i)
            out.position[i] += (c.position[i] - a.position[i]) * b;
        // Stays set for the vertex's remaining targets. Normals and tangents are blended only once
        // it is set, so a mesh without positions keeps those of its base.
        position_modified = true;
    }
    if (desc & MORPHVERTEXDESC_HASUV)
        for (int i = 0; i < 2; ++i)
            out.uv[i] += (c.uv[i] - a.uv[i]) * b;
    if ((desc & MORPHVERTEXDESC_HASNORMAL) && position_modified)
        for (int i = 0; i < 3; ++i)
            out.normal[i] += (c.normal[i] - a.normal[i]) * b;
    if ((desc & MORPHVERTEXDESC_HASTANGENT) && position_modified)
        for (int i = 0; i < 3; ++i)
            out.tangent[i] += (c.tangent[i] - a.tangent[i]) * b;
}

void eSolid::PoseMorph() {
    // Target 0 is the source: it supplies the base vertices and receives the blended result.
    // Targets 1 to 10 add their differences to it.
    eMorphTarget *source = GetMorphTarget(0);
    eSolid *s = source ? source->mTarget.get() : nullptr;
    if (!s || !s->GetPlatInfo())
        return;
    for (int m = 0; m < GetMorphMeshNum(); ++m) {
        const int desc = GetMorphMeshVertexDesc(static_cast<unsigned int>(m));
        const int n = GetMorphVertexNum(static_cast<unsigned int>(m));
        for (int v = 0; v < n; ++v) {
            eMorphVertex a{}, b{};
            // A vertex that the source cannot read is left as it is, without a write.
            if (!s->ReadMorphVertex(a, static_cast<unsigned int>(m), static_cast<unsigned int>(v)))
                continue;
            b = a;
            bool moved = false;
            for (int k = 1; k < kMaxMorphTargets; ++k) {
                eMorphTarget *target = GetMorphTarget(k);
                eSolid *t = target->mTarget.get();
                // Written as a negated comparison so that a NaN blend is skipped along with zero
                // and negative ones.
                if (!(target->mBlendAmnt > 0.0f) || !t)
                    continue;
                eMorphVertex c{};
                // A target mesh that lacks this vertex adds nothing, and the other targets still
                // count.
                if (t->ReadMorphVertex(c, static_cast<unsigned int>(m), static_cast<unsigned int>(v)))
                    eMorphBlendVertex(desc, a, c, target->mBlendAmnt, b, moved);
            }
            s->WriteMorphVertex(b, static_cast<unsigned int>(m), static_cast<unsigned int>(v));
        }
    }
    WriteMorphData(s);
}

// Derives the hash of a marker's counterpart in target k by hashing a suffix, "_T3" for k = 3,
// with the marker's own hash passed as the second argument. The counterpart can be found without
// knowing the marker's name.
unsigned int eMorphMarkerHash(unsigned int marker_hash, int k) {
    char suffix[16];
    bSNPrintf(suffix, sizeof(suffix), "_T%d", k);
    return bStringHash(suffix, marker_hash);
}

void eSolid::PosePositionMarkers() {
    eMorphTarget *source = GetMorphTarget(0);
    eSolid *s = source ? source->mTarget.get() : nullptr;
    if (!s)
        return;
    const float *sp = &s->PivotMatrix[0][0];
    for (ePositionMarker *p = GetPostionMarker(static_cast<ePositionMarker *>(nullptr)); p;
         p = GetPostionMarker(p)) {
        ePositionMarker *m0 = s->GetPostionMarker(eMorphMarkerHash(p->NameHash, 0));
        // A marker without a counterpart in the source keeps its matrix, as there is no base to
        // blend from.
        if (!m0)
            continue;
        p->Matrix = m0->Matrix;
        float *out = reinterpret_cast<float *>(&p->Matrix);
        const float *base = reinterpret_cast<const float *>(&m0->Matrix);
        for (int k = 1; k < kMaxMorphTargets; ++k) {
            eMorphTarget *target = GetMorphTarget(k);
            eSolid *t = target->mTarget.get();
            const float b = target->mBlendAmnt;
            ePositionMarker *mk =
                t && b > 0.0f ? t->GetPostionMarker(eMorphMarkerHash(p->NameHash, k)) : nullptr;
            if (!mk)
                continue;
            const float *km = reinterpret_cast<const float *>(&mk->Matrix);
            const float *tp = &t->PivotMatrix[0][0];
            // Both sides are taken relative to their own solid's pivot, so a different pivot alone
            // does not shift the marker. With base 5, source pivot 1, target 9, target pivot 2 and
            // b = 0.5, the step is 0.5 * (7 - 4) = 1.5 and the result 6.5. The sum covers all 16
            // elements and does not renormalise the rotation part.
            for (int i = 0; i < 16; ++i)
                out[i] += b * ((km[i] - tp[i]) - (base[i] - sp[i]));
        }
    }
}

void SetESolidDuplicateFlag(eSolid *solid) {
    // In a move the solid keeps the flags it had. Solids with vertex animation may share a name
    // without being marked.
    if (IsMoving() || (solid->Flags & ESOLID_VERTEX_ANIMATION))
        return;
    eSolid *other = eFindSolid(solid->NameHash);
    if (!other || other == solid)
        return;
    uint16_t flags = ESOLID_DUPLICATE_NAME;
    if (!AllowDuplicateSolids)
        flags |= ESOLID_DUPLICATE_NAME_ERROR;
    // Both solids are marked because either may leave first, and NotifySolidUnloader looks for a
    // replacement only when the leaving solid has the flag.
    solid->Flags |= flags;
    other->Flags |= flags;
}

// ---- Texture fix-up lists

void EmptySolidTextureFixupInfo(eSolidListHeader *header) {
    header->TexturePackList.DeleteAllElements();
    header->DefaultTextureList.DeleteAllElements();
    header->NumTexturePacks = 0;
    header->NumDefaultTextures = 0;
}

// Builds two lists from the solids in the index: the packs their textures come from, and the
// texture entries that still wait for a texture. The counts restart from 0, which also clears the
// -1 mark.
void RebuildSolidTextureFixupInfo(eSolidListHeader *header) {
    EmptySolidTextureFixupInfo(header);
    ForEachSolidOf(header, [header](eSolid *solid) {
        eTextureEntry *table = solid->GetTextureTable();
        for (int i = 0; table && i < solid->NumTextureTableEntries; ++i) {
            TextureInfo *info = table[i].pTextureInfo.get();
            if (IsWaitingForTexture(info)) {
                // The count goes up only when a node was really added, so it keeps matching the
                // list if AddTail fails.
                if (!header->DefaultTextureList.Find(&table[i]) &&
                    header->DefaultTextureList.AddTail(&table[i]))
                    header->NumDefaultTextures += 1;
            }
            // The default texture's pack is listed too, so that its leaving
            // reaches the entries that wait on it.
            if (TexturePack *pack = info ? info->GetTexturePack() : nullptr) {
                if (!header->TexturePackList.Find(pack) && header->TexturePackList.AddTail(pack))
                    header->NumTexturePacks += 1;
            }
        }
    });
}

void eSolidNotifyTextureLoading(TexturePack *pack, TextureInfo *texture, bool loading) {
    if (!pack)
        return;
    if (loading) {
        // Nothing needs resolving in a move, since the pointers were shifted by
        // eSolidNotifyTextureMoving when the old place was given up.
        if (IsMoving())
            return;
        for (eSolidListHeader *header : SolidListHeaderList) {
            RebuildIfNeeded(header);
            bool any = false;
            for (bPNode32 *node = header->DefaultTextureList.GetHead(); node;) {
                // Fetched before Remove can take the node out of the list.
                bPNode32 *next = node->GetNext();
                auto *entry = static_cast<eTextureEntry *>(node->GetObject());
                TextureInfo *info = entry->pTextureInfo.get();
                if (IsWaitingForTexture(info)) {
                    // A trial pass: it finds out whether the pack supplies a waiting name but
                    // leaves the entry's pointer alone. The solids make the change below, where
                    // each can tell that it was altered.
                    TextureInfo *fixed = FixupTextureInfo(DefaultTextureInfo, entry->NameHash, pack, true);
                    any |= fixed != info;
                    // An entry that gets a real texture stops waiting. One that moves only from
                    // null to the default stays listed for a later pack.
                    if (fixed != DefaultTextureInfo) {
                        header->DefaultTextureList.Remove(node);
                        header->NumDefaultTextures -= 1;
                    }
                }
                node = next;
            }
            // Most of the cost lies in visiting the solids, so a header that gains nothing from
            // the pack is left here.
            if (!any)
                continue;
            // The pack is entered now that entries use it; the unload pass skips a header whose
            // list does not have it.
            if (!header->TexturePackList.Find(pack) && header->TexturePackList.AddTail(pack))
                header->NumTexturePacks += 1;
            ForEachSolidOf(header, [pack](eSolid *solid) {
                if (solid->NotifyTextureLoading(pack))
                    eSolidPlatNotifyTextureLoading(solid);
            });
        }
        return;
    }
    if (IsMoving()) {
        eSolidNotifyTextureMoving(pack, texture);
        return;
    }
    for (eSolidListHeader *header : SolidListHeaderList) {
        RebuildIfNeeded(header);
        if (!header->TexturePackList.Find(pack))
            continue;
        bool changed = false;
        ForEachSolidOf(header,
                       [pack, &changed](eSolid *solid) { changed |= solid->NotifyTextureUnloading(pack); });
        // Entries that lost their texture must be back on DefaultTextureList, and the pack off
        // TexturePackList, before the next notice arrives.
        if (changed)
            RebuildSolidTextureFixupInfo(header);
    }
}

void eSolidNotifyTextureMoving(TexturePack *pack, TextureInfo *texture) {
    for (eSolidListHeader *header : SolidListHeaderList) {
        // An out-of-date list could lack the pack, and the solids that use it would then keep
        // their old pointers.
        RebuildIfNeeded(header);
        if (!header->TexturePackList.Find(pack))
            continue;
        ForEachSolidOf(header, [pack, texture](eSolid *solid) { solid->NotifyTextureMoving(pack, texture); });
        // The pack comes back as a new object at the new address.
        header->NumTexturePacks = -1;
    }
}

// ---- Smoothed normals

void eSolid::SmoothNormals(eSmoothVertex **table, int n) {
    // Gives this solid's vertices normals averaged over the vertices that share their hash, also
    // those of other solids. The table must be sorted by ascending VertexHash and hold no null
    // pointers.
    eNormalSmoother *smoother = NormalSmoother.get();
    if (!smoother || !table || n <= 0)
        return;
    const eSmoothVertexPlat *plats = smoother->SmoothVertexPlatTable.get();
    for (int p = 0; plats && p < smoother->NumSmoothVertexPlat; ++p) {
        const uint32_t hash = plats[p].VertexHash;
        int low = 0, high = n - 1, found = -1;
        while (low <= high) {
            const int mid = (low + high) / 2;
            if (hash > table[mid]->VertexHash)
                low = mid + 1;
            else if (hash < table[mid]->VertexHash)
                high = mid - 1;
            else {
                found = mid;
                break;
            }
        }
        if (found < 0)
            continue;
        // The search may land anywhere in a run of equal hashes, so it steps back to the first.
        // For 3, 7, 7, 7, 9 and hash 7 it hits index 2, steps back to 1, and the sum then takes
        // indices 1 to 3.
        while (found > 0 && table[found - 1]->VertexHash == hash)
            --found;
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        for (int k = found; k < n && table[k]->VertexHash == hash; ++k) {
            const eSmoothVertex *v = table[k];
            // A vertex counts if its group number is a set bit in the mask: 0x5 accepts groups 0
            // and 2. Numbers from 32 up are turned away first, because shifting a 32-bit value
            // that far is undefined.
            if (v->SmoothingGroupNumber >= 32 || !(plats[p].SmoothingGroup & (1u << v->SmoothingGroupNumber)))
                continue;
            float nx = static_cast<float>(v->NX) / 127.0f;
            float ny = static_cast<float>(v->NY) / 127.0f;
            float nz = static_cast<float>(v->NZ) / 127.0f;
            // Scaled integer components are rarely of unit length, so each normal is normalised
            // before the sum and all weigh the same. A zero normal is added as it is and changes
            // nothing.
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (len > 0.0f) {
                nx /= len;
                ny /= len;
                nz /= len;
            }
            sx += nx;
            sy += ny;
            sz += nz;
        }
        const float len = std::sqrt(sx * sx + sy * sy + sz * sz);
        // Normals that cancel out, or a hash without a matching group, give a length of 0, and the
        // division is skipped.
        if (len > 0.0f) {
            sx /= len;
            sy /= len;
            sz /= len;
        }
        SetSmoothVertex(plats[p].VertexOffset, sx, sy, sz);
    }
}

// Takes at most the first 256 hashes and ignores the rest. Names that are not loaded go into the
// array as null, which the overload below accepts.
int eSmoothNormals(unsigned int *hashList, unsigned int numHashes) {
    if (!hashList)
        return 0;
    eSolid *solids[256];
    int n = 0;
    for (unsigned int i = 0; i < numHashes && n < 256; ++i)
        solids[n++] = eFindSolid(hashList[i]);
    return eSmoothNormals(solids, n);
}

int eSmoothNormals(eSolid **solid_table, int num_solids) {
    if (!solid_table || num_solids < 0)
        return 0;
    if (num_solids == 0)
        return 1;
    // Works on a copy, because solids without a smoother are set to null below and the caller's
    // table should stay as it was.
    std::vector<eSolid *> solids(solid_table, solid_table + num_solids);
    int total = 0;
    for (eSolid *&s : solids) {
        if (s && !s->NormalSmoother)
            s = nullptr;
        if (s)
            total += s->NormalSmoother.get()->NumSmoothVertex;
    }
    // The solids' sorted tables merged; on equal hashes the earlier solid first.
    std::vector<eSmoothVertex *> merged;
    merged.reserve(static_cast<size_t>(total));
    // One cursor per solid into its own table. Each round takes the smallest hash under the
    // cursors, so tables 2, 5 and 2, 4 merge to 2, 2, 4, 5. This needs each table to be sorted
    // already.
    std::vector<int> next(solids.size(), 0);
    for (;;) {
        int best = -1;
        for (size_t i = 0; i < solids.size(); ++i) {
            eNormalSmoother *sm = solids[i] ? solids[i]->NormalSmoother.get() : nullptr;
            if (!sm || next[i] >= sm->NumSmoothVertex || !sm->SmoothVertexTable)
                continue;
            const uint32_t h = sm->SmoothVertexTable.get()[next[i]].VertexHash;
            if (best < 0 ||
                h < solids[best]->NormalSmoother.get()->SmoothVertexTable.get()[next[best]].VertexHash)
                best = static_cast<int>(i);
        }
        if (best < 0)
            break;
        merged.push_back(&solids[best]->NormalSmoother.get()->SmoothVertexTable.get()[next[best]++]);
    }
    // Smoothing starts after the merge is complete, since each solid needs the vertices of all the
    // others.
    for (eSolid *s : solids)
        if (s)
            s->SmoothNormals(merged.data(), static_cast<int>(merged.size()));
    return 1;
}

// ---- Streamed solids

namespace {

void SolidLoadingStreamingPackPhase1(eStreamingPackHeaderLoadingInfoPhase1 *info) {
    eLocateStreamingPackHeader(info);
}

void SolidLoadingStreamingPackPhase2(eStreamingPackHeaderLoadingInfoPhase2 *info) {
    bChunk *chunk = info->HeaderChunks;
    // Leaving early keeps info's list header and entry table unset, so the pack gets no solids
    // from this chunk.
    if (chunk->GetID() != BCHUNK_SOLID_LIST_HEADER) {
        eReportBadData("streaming solid pack", info->Filename,
                       "its header is chunk 0x%08X, not a list header", chunk->GetID());
        return;
    }
    eSolidListHeader *header = InternalLoaderSolidHeaderChunks(chunk);
    if (!header)
        return;
    info->SolidListHeader = header;
    info->StreamingEntryTable = header->SolidStreamEntryTable.get();
    // The entry count is taken from the header's NumSolids and drops to 0 when there is no stream
    // table.
    info->StreamingEntryNumEntries = header->SolidStreamEntryTable ? header->NumSolids : 0;
    // A size of 0 means that there is no further part of the file to load with the pack, and the
    // two fields are left alone.
    if (header->PermChunkByteSize != 0) {
        info->LoadResourceFilePosition = static_cast<int>(header->PermChunkByteOffset);
        info->LoadResourceFileAmount = static_cast<int>(header->PermChunkByteSize);
    }
}

// The solid container an entry holds, or null with a message.
bChunk *StreamedSolidChunk(bChunk *data, eStreamingEntry *entry, eStreamingPack *pack, bool report) {
    // Stays -1 when the entry is too short for a chunk header, which the test below then refuses.
    // Otherwise the size must fit behind the 8 header bytes: an entry of 1000 bytes allows at most
    // 992.
    int size = -1;
    if (entry->UncompressedSize >= 8)
        std::memcpy(&size, reinterpret_cast<char *>(data) + 4, sizeof(size));
    if (!pack->SolidListHeader || data->GetID() != BCHUNK_SOLID || size < 0 ||
        size > entry->UncompressedSize - 8) {
        if (report) {
            char name[16];
            eReportBadStreamedData("streamed solid", pack->Filename,
                                   "entry %s is not a solid container of its %d bytes; it is not loaded",
                                   StreamingSolidPackLoader.EntryName(entry->NameHash, name),
                                   entry->UncompressedSize);
        }
        return nullptr;
    }
    return data;
}

void SolidLoadedStreamingEntryCallback(bChunk *data, eStreamingEntry *entry, eStreamingPack *pack) {
    bChunk *chunk = pack ? StreamedSolidChunk(data, entry, pack, true) : nullptr;
    if (!chunk)
        return;
    // The 8 added bytes are the chunk's own header. This must come before the record is read,
    // since its hash would otherwise be compared in the wrong byte order.
    if (!EndianSwapChunksIfNeeded(chunk, chunk->GetSize() + 8, pack->Filename))
        return;
    const eSolid *record = SolidRecordOf(chunk);
    // The index and the loaded table go by the record's hash, while streaming goes by the entry's.
    // A mismatch would load a solid under a name nobody asked for.
    if (record && record->NameHash != entry->NameHash) {
        char name[16];
        eReportBadStreamedData("streamed solid", pack->Filename,
                               "entry %s holds solid 0x%08X; it is not loaded",
                               StreamingSolidPackLoader.EntryName(entry->NameHash, name), record->NameHash);
        return;
    }
    // Models are notified for an invalid solid as well, but it has no index entry, so they stay
    // unattached.
    if (InternalLoaderSolidChunks(chunk, pack->SolidListHeader))
        NotifySolidLoader(pack->SolidListHeader);
}

void SolidUnloadedStreamingEntryCallback(bChunk *data, eStreamingEntry *entry, eStreamingPack *pack) {
    // Called without a report, because the same test already gave its message when the entry was
    // loaded.
    bChunk *chunk = pack ? StreamedSolidChunk(data, entry, pack, false) : nullptr;
    eSolid *record = chunk ? SolidRecordOf(chunk) : nullptr;
    if (!record)
        return;
    // Only a solid that this entry's container loaded leaves with it, also
    // one that its header does not index.
    if (SolidList.IsInList(record) || InvalidSolidList.IsInList(record))
        InternalUnloaderSolidChunks(chunk, pack->SolidListHeader);
}

void SolidUnloadingStreamingPack(eStreamingPack *pack) {
    if (pack->SolidListHeader && pack->HeaderChunks)
        InternalUnloaderSolidHeaderChunks(pack->HeaderChunks);
    // With this null, StreamedSolidChunk refuses further entries of the pack, so no callback
    // reaches the removed header.
    pack->SolidListHeader = nullptr;
}

} // namespace

// The callbacks go by position: entry loaded, entry unloaded, the two header phases, pack
// unloading.
eStreamPackLoader StreamingSolidPackLoader(16, SolidLoadedStreamingEntryCallback,
                                           SolidUnloadedStreamingEntryCallback,
                                           SolidLoadingStreamingPackPhase1, SolidLoadingStreamingPackPhase2,
                                           SolidUnloadingStreamingPack);

bool eLoadStreamingSolidPack(const char *filename, void (*callback)(void *), void *param,
                             int header_memory_pool) {
    // True says that a pack object was returned, not that its solids are loaded; those are
    // requested by hash through eLoadStreamingSolid.
    return StreamingSolidPackLoader.CreateStreamingPack(filename, callback, param, header_memory_pool) !=
           nullptr;
}

void eUnloadStreamingSolidPack(const char *filename) {
    StreamingSolidPackLoader.DeleteStreamingPack(filename);
}

void eLoadStreamingSolid(unsigned int *name_hash_table, int num_hashes, void (*callback)(void *),
                         void *param0, int memory_pool_num, int overflow_memory_pool_num) {
    StreamingSolidPackLoader.LoadStreamingEntry(name_hash_table, num_hashes, callback, param0,
                                                memory_pool_num, overflow_memory_pool_num);
}

void eUnloadStreamingSolid(unsigned int *name_hash_table, int num_hashes) {
    StreamingSolidPackLoader.UnloadStreamingEntry(name_hash_table, num_hashes);
}

void eWaitForStreamingSolidPackLoading(const char *filename) {
    StreamingSolidPackLoader.WaitForLoadingToFinish(filename);
}
