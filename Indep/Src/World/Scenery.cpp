/*
 * Reads scenery chunks in place, checks them and links them into tables that the lookups search.
 * The loader and unloader dispatch on the chunk ID; a section is first gathered and checked by
 * ReadSection, and only then does LoadSection write to it. The tables of sections, hierarchies and
 * overrides point into chunk memory, so a chunk must be unloaded before its bytes go. A non-zero
 * ChunkMovementOffset marks a move, during which a section's models are kept. Hierarchies and
 * override infos need to be loaded before the sections that name them, because LoadSection links
 * them once.
 */
#include "World/Scenery.hpp"
#include "World/WorldModel.hpp"

#include "Nokra/bChunk.hpp"
#include "Nokra/bMatrix.hpp"
#include "Lumivex/eModel.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/VisibleSection.hpp"

#include <cstring>

SceneryOverrideInfo *SceneryOverrideInfoTable = nullptr;
int NumSceneryOverrideInfos = 0;

// The mask names the bits to keep and value is then added with OR: flags 0x0808 with mask 0xFFF7
// and value 0 become 0x0800. The new flags reach the instance at once if its section is loaded.
void SceneryOverrideInfo::SetExcludeFlags(uint16_t mask, uint16_t value) {
    ExcludeFlags = static_cast<uint16_t>((ExcludeFlags & mask) | value);
    AssignOverrides();
}

// When the section is not loaded, nothing is written; the flags stay in this record, and
// LoadSection applies them later through the section's hookups.
void SceneryOverrideInfo::AssignOverrides() {
    if (ScenerySectionHeader *header = GetScenerySectionHeader(SectionNumber))
        AssignOverrides(header);
}

// Copies the exclude flags into the instance's low 16 flag bits. It can be run again with the same
// flags, since the axis is flipped only on a change of the 0x800 bit.
void SceneryOverrideInfo::AssignOverrides(ScenerySectionHeader *header) {
    if (!header || InstanceNumber < 0 || InstanceNumber >= header->NumSceneryInstances)
        return;
    SceneryInstance *instance = header->pSceneryInstance.get();
    if (!instance)
        return;
    instance += InstanceNumber;
    // Mirrored about the local x axis only when the wanted state differs.
    if ((instance->InstanceFlags & 0x800000u) && ((instance->InstanceFlags ^ ExcludeFlags) & 0x800u))
        for (float &x : instance->Rotation0)
            x = -x;
    // This must follow the mirror test, which needs the old 0x800 bit. The low half is cleared
    // first, so the addition cannot carry: 0x00800808 with ExcludeFlags 0x0010 becomes 0x00800010.
    instance->InstanceFlags = (instance->InstanceFlags & 0xFFFF0000u) + ExcludeFlags;
    // A world model standing in for the instance draws it instead.
    if (WorldModel *model = instance->SceneryGUID ? FindWorldModel(instance->SceneryGUID) : nullptr) {
        // If the override itself hides the instance, the world model is hidden too. Otherwise the
        // model is shown and only the instance gets 0x8, so the two are not drawn together. That
        // mark is not kept in ExcludeFlags, so the next call again tests the wanted state.
        if (instance->InstanceFlags & 0x8u) {
            model->SetExcludeFlags(8);
        } else {
            model->SetExcludeFlags(0);
            instance->InstanceFlags |= 0x8u;
        }
    }
}

SceneryOverrideInfo *GetSceneryOverrideInfo(int number) {
    if (!SceneryOverrideInfoTable || number < 0 || number >= NumSceneryOverrideInfos)
        return nullptr;
    return SceneryOverrideInfoTable + number;
}

// The three axes get w = 0 and the position w = 1, so the translation moves points but not
// directions.
void GetSceneryInstanceMatrix(const SceneryInstance *instance, bMatrix4 *m) {
    m->v0 = bVector4(instance->Rotation0[0], instance->Rotation0[1], instance->Rotation0[2], 0.0f);
    m->v1 = bVector4(instance->Rotation1[0], instance->Rotation1[1], instance->Rotation1[2], 0.0f);
    m->v2 = bVector4(instance->Rotation2[0], instance->Rotation2[1], instance->Rotation2[2], 0.0f);
    m->v3 = bVector4(instance->Position[0], instance->Position[1], instance->Position[2], 1.0f);
}

// The first NumScenerySections entries are in use, with no gaps. They point at headers inside the
// chunks, not at copies.
ScenerySectionHeader *ScenerySectionHeaderList[kMaxScenerySections];
int NumScenerySections = 0;

int32_t ScenerySectionHeader::NumVectorizedInstanceInfos() const {
    return NumSceneryInstances;
}

// Null covers both a section with no user info and one whose user info holds no scenery.
ScenerySectionHeader *GetScenerySectionHeader(int section) {
    const VisibleSectionUserInfo *info = TheVisibleSectionManager.GetUserInfo(section);
    return info ? static_cast<ScenerySectionHeader *>(info->pScenerySectionHeader) : nullptr;
}

namespace {

// Hierarchies by name hash, in load order.
constexpr int kMaxHeirarchies = 256;
ModelHeirarchy *sHeirarchies[kMaxHeirarchies];
int sNumHeirarchies = 0;

// The sky renderer draws these models itself.
bool IsSkyModel(uint32_t hash) {
    return hash == 0xBE43EDBBu || hash == 0x72923C81u || hash == 0xED85BA82u || hash == 0xEC6185C8u ||
           hash == 0x90F70174u;
}

// The caller owns the model and must call UnInit before deleting it, as DeleteModels and the
// hierarchy unload do.
eModel *NewModel(uint32_t hash, int lod) {
    eModel *m = new eModel();
    if (!m)
        return nullptr;
    m->Init(hash);
    m->LodLevel = static_cast<int16_t>(lod);
    return m;
}

// Only prints; the caller still has to give up on the section itself.
void Refuse(int section, const char *record, int index, const char *problem) {
    bReleasePrintf("Scenery: section %d refused: %s %d %s\n", section, record, index, problem);
}

// What ReadSection found in one section. Pointers lead into the chunk, and a null pointer or zero
// count means the part was absent. Counts come from the sizes of the sub-chunks, not from numbers
// stored in the header.
struct SectionParts {
    ScenerySectionHeader *Header = nullptr;
    SceneryInfo *Infos = nullptr;
    int NumInfos = 0;
    SceneryInstance *Instances = nullptr;
    int NumInstances = 0;
    SceneryTreeNode *Nodes = nullptr;
    int NumNodes = 0;
    tPrecullerInfo *Precullers = nullptr;
    int NumPrecullers = 0;
    SceneryOverrideInfoHookup *Hookups = nullptr;
    int NumHookups = 0;
    eVectorizedInstanceInfo *Vectorized = nullptr;
    int NumVectorized = 0;
    eVectorizedCullHeader *CullHeader = nullptr;
    eVectorizedCullInfo *CullInfos = nullptr;
    eVectorizedCullInfo4 *CullInfos4 = nullptr;
    int NumCullInfos4 = 0;
    char *BBs = nullptr;
};

// A section loaded before whose bytes moved: its culling records already
// hold offsets, which move with it.
bool SectionMoved(const ScenerySectionHeader *h) {
    // ChunksLoaded lies in the section's own bytes, is set at the end of LoadSection and is not
    // cleared by UnloadSection, so it travels with a move. The offset alone is not enough, since a
    // section may be loaded for the first time while it is non-zero.
    return ChunkMovementOffset != 0 && h->ChunksLoaded != 0;
}

// A culling record's field names one of `count` records at `table`: as a
// number, or (moved) as the offset the load gave it plus the movement.
template <class T> bool InSection(uint32_t field, const T *table, int count, bool moved) {
    // The field is unsigned, so one comparison bounds it on both sides.
    if (!moved)
        return field < static_cast<uint32_t>(count);
    if (!table || count <= 0)
        return false;
    // Gives the byte distance into the table at its new place. With 64-byte records, a table now
    // at 0x5000, a movement of 0x1000 and a field of 0x4080, it is 0x80, which is record 2. A
    // field that points before the table wraps to a huge number and fails the count test.
    const uint32_t at = field + static_cast<uint32_t>(ChunkMovementOffset) - bArenaOffset(table);
    return at % sizeof(T) == 0 && at / sizeof(T) < static_cast<uint32_t>(count);
}

// Every view list the vectorised culler would read lies inside the
// section's four-instance and instance records; -1 when so, else the first
// view whose list does not.
int BadVectorizedView(const SectionParts &p) {
    if (!p.CullHeader)
        return -1;
    for (int v = 0; v < eVectorizedCullHeader::kNumViews; ++v) {
        const eVectorizedViewCullInfo &e = p.CullHeader->mViewCullInfo[v];
        // The culler adds the two counts in 32 bits: both are bounded first.
        if (e.mCount < 0 || e.mCount > 0x100000 || e.mPadCount < 0 || e.mPadCount > 0x100000)
            return v;
        if (e.mCount + e.mPadCount < 4)
            continue; // never read
        if (e.mCullInfoOffset < 0 || e.mInstanceInfosOffset < 0)
            return v;
        // The sums are done in 64 bits so that a large offset cannot overflow and pass. With 16
        // entries and offsets 2 (cull infos) and 8 (instances), the section needs at least 6
        // four-instance records and 24 instance records.
        const int64_t entries = e.EntriesRead();
        if (e.mCullInfoOffset + entries / 4 > p.NumCullInfos4 ||
            e.mInstanceInfosOffset + entries > p.NumVectorized)
            return v;
    }
    return -1;
}

// The tree's codes name instances and nodes of the section, and no node is
// reached twice from the root (a cycle would overrun the culler's stack).
bool CheckTree(const SectionParts &p, int *bad_node, const char **problem) {
    // A section without a tree is valid, and leaving here also keeps the walk from reading a root
    // that does not exist.
    if (p.NumNodes == 0)
        return true;
    // One byte per node, so NumNodes must be at most 32768, which ReadSection checks before
    // calling. The buffer is static, hence shared: two checks must not run at the same time.
    static uint8_t seen[32768];
    std::memset(seen, 0, static_cast<size_t>(p.NumNodes));
    int stack[64];
    int depth = 0;
    stack[depth++] = 0;
    seen[0] = 1;
    while (depth > 0) {
        const int n = stack[--depth];
        const SceneryTreeNode &node = p.Nodes[n];
        if (node.NumChildren < 0 || node.NumChildren > 10) {
            *bad_node = n;
            *problem = "has more than 10 children";
            return false;
        }
        for (int c = 0; c < node.NumChildren; ++c) {
            // A code of zero or more is an instance number, and a negative one is minus a node
            // number: 5 is instance 5, -5 is node 5. Node 0 is the root and cannot be named as a
            // child, because code 0 means instance 0.
            const int code = node.ChildCodes[c];
            if (code >= 0) {
                if (code >= p.NumInstances) {
                    *bad_node = n;
                    *problem = "names an instance outside the section";
                    return false;
                }
                continue;
            }
            const int child = -code;
            if (child >= p.NumNodes) {
                *bad_node = n;
                *problem = "names a tree node outside the section";
                return false;
            }
            // Nodes are marked when pushed, so this refuses a node shared by two parents as well
            // as a true cycle. It also ends the walk after at most NumNodes pushes.
            if (seen[child]) {
                *bad_node = n;
                *problem = "reaches a tree node twice";
                return false;
            }
            seen[child] = 1;
            // The limit counts nodes waiting on the stack, siblings included. If each node popped
            // has 10 node children, the stack grows by 9 a level: seven levels fill it to exactly
            // 64, and the eighth is refused.
            if (depth >= 64) {
                *bad_node = n;
                *problem = "is nested deeper than 64 nodes";
                return false;
            }
            stack[depth++] = child;
        }
    }
    return true;
}

// Gathers the parts into p, then checks each number that later code uses as an index. It writes
// nothing to the chunk, so a refused section is left as it was. Unknown parts are skipped, and if
// a part occurs twice the later one counts.
bool ReadSection(bChunk *chunk, SectionParts &p) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    bool first = true;
    while (bChunk *sub = walker.Next()) {
        // Records are read in place: a part off its word boundary ends the walk.
        if (!bChunkIsAligned(sub, 4)) {
            walker.Fail(sub, "a part is not on a 4-byte boundary");
            break;
        }
        const unsigned int id = sub->GetID();
        // Some parts start at the next 16-byte boundary and others right at the start of their
        // data. Each case below must use the matching pair of pointer and size, or its records
        // would be read from the wrong place.
        char *aligned = sub->GetAlignedData(16);
        const int aligned_size = sub->GetAlignedSize(16);
        char *plain = sub->GetData();
        const int size = sub->GetSize();
        // The header has to come first, and UnloadSection relies on that: it looks only at the
        // first sub-chunk to find the section again.
        if (first) {
            first = false;
            if (id != BCHUNK_SCENERY_SECTION_HEADER ||
                aligned_size < static_cast<int>(sizeof(ScenerySectionHeader))) {
                bReleasePrintf(
                    "Scenery: a scenery section of %d bytes refused: it does not begin with its header\n",
                    chunk->GetSize());
                return false;
            }
            p.Header = reinterpret_cast<ScenerySectionHeader *>(aligned);
            continue;
        }
        switch (id) {
        case BCHUNK_SCENERY_INFOS:
            p.Infos = reinterpret_cast<SceneryInfo *>(plain);
            // The division drops an incomplete record at the end, so each counted record lies
            // wholly inside its part.
            p.NumInfos = size / static_cast<int>(sizeof(SceneryInfo));
            break;
        case BCHUNK_SCENERY_INSTANCES:
            p.Instances = reinterpret_cast<SceneryInstance *>(aligned);
            p.NumInstances = aligned_size / static_cast<int>(sizeof(SceneryInstance));
            break;
        case BCHUNK_SCENERY_TREE_NODES:
            p.Nodes = reinterpret_cast<SceneryTreeNode *>(aligned);
            p.NumNodes = aligned_size / static_cast<int>(sizeof(SceneryTreeNode));
            break;
        case BCHUNK_SCENERY_PRECULLER_INFOS:
            p.Precullers = reinterpret_cast<tPrecullerInfo *>(plain);
            p.NumPrecullers = size / static_cast<int>(sizeof(tPrecullerInfo));
            break;
        case BCHUNK_SCENERY_OVERRIDE_HOOKUPS:
            p.Hookups = reinterpret_cast<SceneryOverrideInfoHookup *>(plain);
            p.NumHookups = size / static_cast<int>(sizeof(SceneryOverrideInfoHookup));
            break;
        case BCHUNK_VECTORIZED_INSTANCE_INFOS:
            p.Vectorized = reinterpret_cast<eVectorizedInstanceInfo *>(aligned);
            p.NumVectorized = aligned_size / static_cast<int>(sizeof(eVectorizedInstanceInfo));
            break;
        case BCHUNK_SCENERY_SECTION_BBS:
            p.BBs = aligned;
            break;
        case BCHUNK_VECTORIZED_CULL_HEADER:
            // A header that is too short is treated as absent. The section then loads without
            // vectorised culling.
            p.CullHeader = aligned_size >= static_cast<int>(sizeof(eVectorizedCullHeader))
                               ? reinterpret_cast<eVectorizedCullHeader *>(aligned)
                               : nullptr;
            break;
        case BCHUNK_VECTORIZED_CULL_INFOS:
            p.CullInfos = reinterpret_cast<eVectorizedCullInfo *>(aligned);
            break;
        case BCHUNK_VECTORIZED_CULL_INFOS4:
            p.CullInfos4 = reinterpret_cast<eVectorizedCullInfo4 *>(aligned);
            p.NumCullInfos4 = aligned_size / static_cast<int>(sizeof(eVectorizedCullInfo4));
            break;
        default:
            break;
        }
    }
    // The walk can fail before a header is seen; -1 then stands in for the section number in the
    // message.
    const int section = p.Header ? p.Header->SectionNumber : -1;
    // Tested after the loop because a failed walk simply ends it, and the parts gathered so far
    // may be incomplete.
    if (walker.Failed()) {
        Refuse(section, "sub-chunk at", walker.GetErrorOffset(), "runs past the section");
        return false;
    }
    if (!p.Header)
        return false;
    // Has to come before CheckTree, whose table of visited nodes has 32768 entries.
    if (p.NumNodes > 32768) {
        Refuse(section, "tree of", p.NumNodes, "nodes is too large");
        return false;
    }
    // FindSceneryInstance later indexes the infos by SceneryInfoNumber without a test of its own,
    // so the bound is kept here.
    for (int i = 0; i < p.NumInstances; ++i) {
        const SceneryInstance &in = p.Instances[i];
        if (in.SceneryInfoNumber < 0 || in.SceneryInfoNumber >= p.NumInfos) {
            Refuse(section, "instance", i, "names a scenery info outside the section");
            return false;
        }
        // -1 is accepted as well as the numbers of the section's preculler records.
        if (in.PrecullerInfoIndex >= p.NumPrecullers || in.PrecullerInfoIndex < -1) {
            Refuse(section, "instance", i, "names a preculler record outside the section");
            return false;
        }
    }
    int bad_node = 0;
    const char *problem = nullptr;
    if (!CheckTree(p, &bad_node, &problem)) {
        Refuse(section, "tree node", bad_node, problem);
        return false;
    }
    // Override numbers can be checked only once an override table is loaded. Without one,
    // GetSceneryOverrideInfo returns null and LoadSection passes over the hookup.
    for (int i = 0; i < p.NumHookups; ++i)
        if (p.Hookups[i].InstanceNumber >= p.NumInstances ||
            (SceneryOverrideInfoTable && p.Hookups[i].OverrideInfoNumber >= NumSceneryOverrideInfos)) {
            Refuse(section, "override hookup", i, "names an instance or override outside its table");
            return false;
        }
    // Culling records hold numbers, or in a section being moved the offsets
    // of its earlier load, shifted here: either way they must name this
    // section's instances and infos, whatever the file's flag says.
    const bool moved = SectionMoved(p.Header);
    for (int i = 0; i < p.NumVectorized; ++i)
        if (!InSection(p.Vectorized[i].mSceneryInstance, p.Instances, p.NumInstances, moved) ||
            !InSection(p.Vectorized[i].mSceneryInfo, p.Infos, p.NumInfos, moved)) {
            Refuse(section, "culling record", i, "names an instance or info outside the section");
            return false;
        }
    // A bad view list costs the section its vectorised culling, not its scenery.
    const int bad_view = BadVectorizedView(p);
    if (bad_view >= 0) {
        bReleasePrintf("Scenery: section %d: view %d's culling list runs past its records: the vectorised "
                       "culler skips the section\n",
                       section, bad_view);
        // Clearing the header makes LoadSection store a null pVectorizedInfo, while the instance
        // records stay linked.
        p.CullHeader = nullptr;
    }
    return true;
}

// Compares addresses, not section numbers, so it tells whether this very chunk is in the list.
bool IsLoadedSection(const ScenerySectionHeader *header) {
    for (int i = 0; i < NumScenerySections; ++i)
        if (ScenerySectionHeaderList[i] == header)
            return true;
    return false;
}

// Makes the models for each detail level. Levels with the same name hash share one model: hashes
// A, B, A give two models, and level 2 points at that of level 0, whose LodLevel stays 0. Sky
// models and zero hashes leave a level null.
void CreateModels(SceneryInfo *infos, int count) {
    for (int i = 0; i < count; ++i) {
        SceneryInfo &info = infos[i];
        for (int d = 0; d < SCENERY_NUM_DETAIL_LEVELS; ++d) {
            // Whatever the file held here is cleared first, since DeleteModels frees any pointer
            // it finds.
            info.pModel[d].set(nullptr);
            const uint32_t hash = info.NameHash[d];
            if (!hash || IsSkyModel(hash))
                continue;
            eModel *shared = nullptr;
            for (int lower = 0; lower < d && !shared; ++lower)
                if (info.NameHash[lower] == hash)
                    shared = info.pModel[lower].get();
            info.pModel[d].set(shared ? shared : NewModel(hash, d));
        }
        // Low and high fall back to the medium model when they have none. This shares the pointer
        // and creates nothing, so the same model can now sit in all these levels.
        if (!info.pModel[SCENERY_DETAIL_LOW].get())
            info.pModel[SCENERY_DETAIL_LOW] = info.pModel[SCENERY_DETAIL_MEDIUM];
        if (!info.pModel[SCENERY_DETAIL_HIGH].get())
            info.pModel[SCENERY_DETAIL_HIGH] = info.pModel[SCENERY_DETAIL_MEDIUM];
    }
}

void DeleteModels(SceneryInfo *infos, int count) {
    for (int i = 0; i < count; ++i) {
        SceneryInfo &info = infos[i];
        for (int d = 0; d < SCENERY_NUM_DETAIL_LEVELS; ++d) {
            eModel *m = info.pModel[d].get();
            if (!m)
                continue;
            // Clears each level that shares the model before it is freed; otherwise a later pass
            // of the loop would free it a second time. Levels before d need no look, as they are
            // already null.
            for (int later = d; later < SCENERY_NUM_DETAIL_LEVELS; ++later)
                if (info.pModel[later].get() == m)
                    info.pModel[later].set(nullptr);
            m->UnInit();
            delete m;
        }
    }
}

// Returns 1 even when the section is refused or already listed: the result says that the chunk was
// recognised, not that its scenery is in use.
int LoadSection(bChunk *chunk) {
    SectionParts p;
    if (!ReadSection(chunk, p))
        return 1;
    ScenerySectionHeader *h = p.Header;
    if (IsLoadedSection(h))
        return 1;
    if (NumScenerySections >= kMaxScenerySections) {
        Refuse(h->SectionNumber, "section list of", kMaxScenerySections, "is full");
        return 1;
    }
    // Taken before ChunksLoaded is set at the end. The same answer must steer both the culling
    // records and the model creation below.
    const bool moved = SectionMoved(h);
    if (VisibleSectionUserInfo *info = TheVisibleSectionManager.AllocateUserInfo(h->SectionNumber))
        info->pScenerySectionHeader = h;
    // True for sections 2600 to 2699, since 26 + 64 is 90, the code of 'Z'. They are put at the
    // front of the list, so the searches by name and GUID see them first.
    if (h->SectionNumber / 100 + 64 == 'Z') {
        for (int i = NumScenerySections; i > 0; --i)
            ScenerySectionHeaderList[i] = ScenerySectionHeaderList[i - 1];
        ScenerySectionHeaderList[0] = h;
        ++NumScenerySections;
    } else {
        ScenerySectionHeaderList[NumScenerySections++] = h;
    }
    // Tables are set anew on each load, which also corrects them after a move. An empty part is
    // stored as null with count 0, so the lookups can test the pointer.
    h->pSceneryInfo.set(p.NumInfos ? p.Infos : nullptr);
    h->NumSceneryInfo = p.NumInfos;
    h->pSceneryInstance.set(p.NumInstances ? p.Instances : nullptr);
    h->NumSceneryInstances = p.NumInstances;
    h->SceneryTreeNodeTable.set(p.NumNodes ? p.Nodes : nullptr);
    h->NumSceneryTreeNodes = p.NumNodes;
    h->PrecullerInfoTable.set(p.NumPrecullers ? p.Precullers : nullptr);
    h->NumPrecullerInfos = p.NumPrecullers;
    h->pVectorizedInstanceInfo.set(p.NumVectorized ? p.Vectorized : nullptr);
    // The cull header is published only when there are also instance records and four-instance
    // records for its view lists to refer to.
    h->pVectorizedInfo.set(p.CullHeader && p.NumVectorized && p.NumCullInfos4 ? p.CullHeader : nullptr);
    h->pVectorizedCullInfo.set(p.CullInfos);
    h->pVectorizedCullInfo4.set(p.NumCullInfos4 ? p.CullInfos4 : nullptr);
    // The link is made by name at this moment. A hierarchy that is not yet loaded leaves null, and
    // its later arrival does not fill it in.
    for (int i = 0; i < p.NumInfos; ++i)
        p.Infos[i].mHeirarchy.set(p.Infos[i].mHeirarchyNameHash
                                      ? FindSceneryHeirarchyByName(p.Infos[i].mHeirarchyNameHash)
                                      : nullptr);
    // Runs after the instance table is stored, because AssignOverrides reads it from the header.
    // The hookup and the override record must agree on instance and section, so an override meant
    // for another place is not applied.
    for (int i = 0; i < p.NumHookups; ++i) {
        SceneryOverrideInfo *o = GetSceneryOverrideInfo(p.Hookups[i].OverrideInfoNumber);
        if (o && o->InstanceNumber == p.Hookups[i].InstanceNumber && o->SectionNumber == h->SectionNumber)
            o->AssignOverrides(h);
    }
    // Culling records: numbers become offsets of this load; a moved section
    // shifts them with its bytes.
    for (int i = 0; i < p.NumVectorized; ++i) {
        eVectorizedInstanceInfo &v = p.Vectorized[i];
        // On a first load, instance number 3 becomes the 32-bit offset of the fourth record. The
        // number is overwritten, so doing this twice would take an offset for a number; that is
        // why a moved section goes the other way.
        if (!moved) {
            bPtr32<SceneryInstance> in;
            in.set(p.Instances + v.mSceneryInstance);
            bPtr32<SceneryInfo> info;
            info.set(p.Infos + v.mSceneryInfo);
            std::memcpy(&v.mSceneryInstance, &in, sizeof(uint32_t));
            std::memcpy(&v.mSceneryInfo, &info, sizeof(uint32_t));
        } else {
            // Unsigned addition also handles a move to a lower address, since a negative movement
            // wraps round to the right offset.
            v.mSceneryInstance += static_cast<uint32_t>(ChunkMovementOffset);
            v.mSceneryInfo += static_cast<uint32_t>(ChunkMovementOffset);
        }
    }
    // A moved section still has the models of its first load, which UnloadSection left alone.
    // Creating them again would drop the only pointers to them.
    if (!moved)
        CreateModels(p.Infos, p.NumInfos);
    h->ChunksLoaded = 1;
    return 1;
}

// Sections that were refused at load also arrive here, so the header is checked again and the
// section must be in the list before anything is undone.
int UnloadSection(bChunk *chunk) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    bChunk *sub = walker.Next();
    if (!sub || !bChunkIsAligned(sub, 4) || sub->GetID() != BCHUNK_SCENERY_SECTION_HEADER ||
        sub->GetAlignedSize(16) < static_cast<int>(sizeof(ScenerySectionHeader)))
        return 1;
    auto *h = reinterpret_cast<ScenerySectionHeader *>(sub->GetAlignedData(16));
    if (!IsLoadedSection(h))
        return 1;
    if (VisibleSectionUserInfo *info = TheVisibleSectionManager.GetUserInfo(h->SectionNumber)) {
        // Cleared before the entry is released, so that GetScenerySectionHeader cannot hand out a
        // header whose chunk is going away.
        info->pScenerySectionHeader = nullptr;
        TheVisibleSectionManager.UnallocateUserInfo(h->SectionNumber);
    }
    for (int i = 0; i < NumScenerySections; ++i)
        if (ScenerySectionHeaderList[i] == h) {
            // Closes the gap by shifting, which keeps the order and so leaves the sections that
            // LoadSection put in front where they are.
            for (int k = i + 1; k < NumScenerySections; ++k)
                ScenerySectionHeaderList[k - 1] = ScenerySectionHeaderList[k];
            --NumScenerySections;
            break;
        }
    // During a move the models stay alive, and their pointers travel in the scenery infos to the
    // next LoadSection.
    if (ChunkMovementOffset == 0)
        DeleteModels(h->pSceneryInfo.get(), h->NumSceneryInfo);
    return 1;
}

// Loads or unloads the hierarchies of a chunk. Both directions share the same checks, so a record
// skipped on load is skipped again on unload, and only the load prints a message.
int LoadHeirarchies(bChunk *chunk, bool load) {
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next()) {
        // Records are read in place: a part off its word boundary ends the walk.
        if (!bChunkIsAligned(sub, 4)) {
            walker.Fail(sub, "a part is not on a 4-byte boundary");
            break;
        }
        // A hierarchy is written in place (its flags, its nodes' models): over
        // a container's chunk headers it would leave a file that the unload's
        // check refuses, and the hierarchy in the table after its memory goes.
        if (sub->IsNestedChunk()) {
            if (load)
                bReleasePrintf(
                    "Scenery: model hierarchy part 0x%08X refused: it is a container, not a record\n",
                    sub->GetID());
            continue;
        }
        const int size = sub->GetSize();
        auto *h = reinterpret_cast<ModelHeirarchy *>(sub->GetData());
        // The first test makes sure the fixed part is there before mNumNodes is read from it; the
        // second makes sure all the nodes fit in the record.
        if (size < static_cast<int>(sizeof(ModelHeirarchy)) ||
            static_cast<int>(sizeof(ModelHeirarchy) + h->mNumNodes * sizeof(ModelHeirarchy::Node)) > size) {
            if (load)
                bReleasePrintf("Scenery: model hierarchy of %d bytes refused: its nodes run past it\n", size);
            continue;
        }
        int at = -1;
        for (int i = 0; i < sNumHeirarchies; ++i)
            if (sHeirarchies[i]->mNameHash == h->mNameHash)
                at = i;
        if (load) {
            // A full table refuses new names only; a hierarchy whose name is already listed can
            // still take over that entry.
            if (at < 0 && sNumHeirarchies >= kMaxHeirarchies)
                continue;
            h->mFlags |= ModelHeirarchy::F_ENDIANSWAPPED;
            sHeirarchies[at >= 0 ? at : sNumHeirarchies++] = h;
            for (int n = 0; n < h->mNumNodes; ++n) {
                ModelHeirarchy::Node &node = h->GetNodes()[n];
                // The file's own value is replaced in any case, so that the unload finds either a
                // model made here or null.
                node.mModel.set(node.mModelHash ? NewModel(node.mModelHash, 0) : nullptr);
            }
        } else {
            // Only the record that the table points at is undone, so unloading one hierarchy
            // cannot remove another of the same name.
            if (at < 0 || sHeirarchies[at] != h)
                continue;
            for (int n = 0; n < h->mNumNodes; ++n) {
                ModelHeirarchy::Node &node = h->GetNodes()[n];
                if (eModel *m = node.mModel.get()) {
                    m->UnInit();
                    delete m;
                }
                node.mModel.set(nullptr);
            }
            // The last entry fills the gap, so the table stays packed but its order changes. If
            // this is the last entry, it is copied onto itself and dropped by the smaller count.
            sHeirarchies[at] = sHeirarchies[--sNumHeirarchies];
        }
    }
    return 1;
}

} // namespace

ModelHeirarchy *FindSceneryHeirarchyByName(unsigned int name_hash) {
    for (int i = 0; i < sNumHeirarchies; ++i)
        if (sHeirarchies[i]->mNameHash == name_hash)
            return sHeirarchies[i];
    return nullptr;
}

// Matches the name of the high detail level, and passes over an info that has no high model even
// if its name fits. The first match in section list order wins.
SceneryInfo *FindSceneryInfo(unsigned int name_hash) {
    for (int s = 0; s < NumScenerySections; ++s) {
        ScenerySectionHeader *h = ScenerySectionHeaderList[s];
        SceneryInfo *infos = h->pSceneryInfo.get();
        for (int i = 0; infos && i < h->NumSceneryInfo; ++i)
            if (infos[i].pModel[SCENERY_DETAIL_HIGH].get() &&
                infos[i].NameHash[SCENERY_DETAIL_HIGH] == name_hash)
                return &infos[i];
    }
    return nullptr;
}

// The section result is set to null up front, so it is valid after a failed search too. Indexing
// the infos needs no test because ReadSection has checked each SceneryInfoNumber.
SceneryInstance *FindSceneryInstance(unsigned int name_hash, ScenerySectionHeader **section) {
    if (section)
        *section = nullptr;
    for (int s = 0; s < NumScenerySections; ++s) {
        ScenerySectionHeader *h = ScenerySectionHeaderList[s];
        SceneryInfo *infos = h->pSceneryInfo.get();
        SceneryInstance *instances = h->pSceneryInstance.get();
        for (int i = 0; instances && infos && i < h->NumSceneryInstances; ++i)
            if (infos[instances[i].SceneryInfoNumber].NameHash[SCENERY_DETAIL_HIGH] == name_hash) {
                if (section)
                    *section = h;
                return &instances[i];
            }
    }
    return nullptr;
}

// AssignOverrides treats GUID 0 as no GUID, but this search does not: asked for 0, it returns the
// first instance that has none.
SceneryInstance *FindSceneryInstanceGUID(unsigned int guid) {
    for (int s = 0; s < NumScenerySections; ++s) {
        ScenerySectionHeader *h = ScenerySectionHeaderList[s];
        SceneryInstance *instances = h->pSceneryInstance.get();
        for (int i = 0; instances && i < h->NumSceneryInstances; ++i)
            if (instances[i].SceneryGUID == guid)
                return &instances[i];
    }
    return nullptr;
}

// The index counts within the one section and may be out of range; the result is then null, as it
// is for a section that is not loaded.
SceneryInstance *FindSceneryInstance(int section, int index) {
    ScenerySectionHeader *h = GetScenerySectionHeader(section);
    if (!h || index < 0 || index >= h->NumSceneryInstances || !h->pSceneryInstance.get())
        return nullptr;
    return h->pSceneryInstance.get() + index;
}

// Returns 1 for the chunk types handled here and 0 for others or null. Lighting chunks are
// accepted but not read.
int LoaderScenery(bChunk *chunk) {
    if (!chunk)
        return 0;
    switch (chunk->GetID()) {
    case BCHUNK_SCENERY_SECTION:
        return LoadSection(chunk);
    case BCHUNK_SCENERY_OVERRIDE_INFOS:
        // The table is used in place, and a later override chunk replaces it. Sections already
        // loaded are not revisited, so their hookups are not applied to the new table.
        SceneryOverrideInfoTable = reinterpret_cast<SceneryOverrideInfo *>(chunk->GetData());
        NumSceneryOverrideInfos =
            chunk->GetSize() > 0 ? chunk->GetSize() / static_cast<int>(sizeof(SceneryOverrideInfo)) : 0;
        return 1;
    case BCHUNK_SCENERY_HEIRARCHIES:
        return LoadHeirarchies(chunk, true);
    case BCHUNK_SCENERY_LIGHTING:
        return 1;
    default:
        return 0;
    }
}

int UnloaderScenery(bChunk *chunk) {
    if (!chunk)
        return 0;
    switch (chunk->GetID()) {
    case BCHUNK_SCENERY_SECTION:
        return UnloadSection(chunk);
    case BCHUNK_SCENERY_OVERRIDE_INFOS:
        // The table is dropped only if it belongs to this chunk; one that has since replaced it
        // stays in use.
        if (SceneryOverrideInfoTable == reinterpret_cast<SceneryOverrideInfo *>(chunk->GetData())) {
            SceneryOverrideInfoTable = nullptr;
            NumSceneryOverrideInfos = 0;
        }
        return 1;
    case BCHUNK_SCENERY_HEIRARCHIES:
        return LoadHeirarchies(chunk, false);
    case BCHUNK_SCENERY_LIGHTING:
        return 1;
    default:
        return 0;
    }
}

// The debug outline of the visible sections' boundaries: one model, made once.
eModel *pVisibleZoneBoundaryModel = nullptr;

// Calling this again does nothing until CloseVisibleZones has set the pointer back to null.
void InitVisibleZones() {
    if (pVisibleZoneBoundaryModel)
        return;
    pVisibleZoneBoundaryModel = new eModel();
    if (pVisibleZoneBoundaryModel)
        pVisibleZoneBoundaryModel->Init(bStringHash("MARKER_BOUNDARY"));
}

// Works without a model as well, since deleting null does nothing. The reset pointer lets
// InitVisibleZones create a new model later.
void CloseVisibleZones() {
    delete pVisibleZoneBoundaryModel;
    pVisibleZoneBoundaryModel = nullptr;
}
