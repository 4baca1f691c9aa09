// Arbitrary bytes as scenery chunks: sections, the override table, groups
// and model hierarchies through their loaders. What loaded is then walked
// (instances, infos and their models, the culling tree, groups switched on,
// mirrored and off); nothing may be read outside the input, and after
// unloading no section or group may remain.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/Scenery.hpp"
#include "World/WorldScenery.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/SceneryWriter.hpp"

namespace {

// This is a macro so that __LINE__ gives the line of the failing check and not that of a shared
// helper.
#define Check(ok) TwFuzzCheckAt((ok), "scenery_chunks", __LINE__)

// Values are stored here because a volatile write may not be dropped, which keeps the reads that
// feed it in an optimised build.
volatile float gSink;

// Runs between loading and unloading, while the global section and group lists still point into
// the block. Each table's extent is held against the one end of the whole input, not against the
// end of its own chunk.
void Drive(const char *block, int size) {
    const char *end = block + size;
    for (int s = 0; s < NumScenerySections; ++s) {
        ScenerySectionHeader *h = ScenerySectionHeaderList[s];
        const SceneryInstance *in = h->pSceneryInstance.get();
        const SceneryInfo *infos = h->pSceneryInfo.get();
        // Adding the count gives the address one past the last record, which may equal the end. A
        // section without the table passes, and the loop below then does nothing.
        Check(!in || reinterpret_cast<const char *>(in + h->NumSceneryInstances) <= end);
        Check(!infos || reinterpret_cast<const char *>(infos + h->NumSceneryInfo) <= end);
        for (int i = 0; in && i < h->NumSceneryInstances; ++i) {
            // The index has to be proved before the next line uses it to read an info record.
            Check(in[i].SceneryInfoNumber >= 0 && in[i].SceneryInfoNumber < h->NumSceneryInfo);
            gSink = infos[in[i].SceneryInfoNumber].Radius;
        }
        const SceneryTreeNode *nodes = h->SceneryTreeNodeTable.get();
        Check(!nodes || reinterpret_cast<const char *>(nodes + h->NumSceneryTreeNodes) <= end);
        // Instance 0 is asked for even when the section has none; found and not found are both
        // accepted.
        gSink = FindSceneryInstance(h->SectionNumber, 0) ? 1.0f : 0.0f;
        // Every view list the vectorised culler would read lies in the input
        // and names instances of the section.
        if (const eVectorizedCullHeader *lists = h->pVectorizedInfo.get()) {
            const eVectorizedCullInfo4 *groups = h->pVectorizedCullInfo4.get();
            const eVectorizedInstanceInfo *entries = h->pVectorizedInstanceInfo.get();
            Check(groups && entries);
            for (const eVectorizedViewCullInfo &e : lists->mViewCullInfo) {
                // Real and padding entries count together, since cull data comes in groups of
                // four. A list of 3 with 1 of padding is walked, while 2 with 1 is skipped.
                if (e.mCount + e.mPadCount < 4)
                    continue;
                const int read = e.EntriesRead();
                // One cull record serves four entries, so reading 8 entries needs 2 records from
                // the offset on.
                Check(reinterpret_cast<const char *>(groups + e.mCullInfoOffset + read / 4) <= end);
                Check(reinterpret_cast<const char *>(entries + e.mInstanceInfosOffset + read) <= end);
                for (int k = 0; k < read; ++k) {
                    bPtr32<SceneryInstance> at;
                    // Copying the bytes out avoids relying on the alignment of the field inside
                    // the entry.
                    std::memcpy(&at, &entries[e.mInstanceInfosOffset + k].mSceneryInstance, sizeof(at));
                    Check(at.get() >= in && at.get() < in + h->NumSceneryInstances);
                    // Entry k is in record k / 4 at place k % 4, so entry 5 reads the second
                    // record's radius 1.
                    gSink = groups[e.mCullInfoOffset + k / 4].mRadius[k % 4];
                }
            }
        }
    }
    for (int g = 0; g < NumSceneryGroups; ++g) {
        const SceneryGroup *group = SceneryGroupList[g];
        // A group's length depends on its object count, so the extent is worked out from the count
        // in the record itself.
        Check(reinterpret_cast<const char *>(group) + SceneryGroup::RecordSize(group->NumObjects) <= end);
        // Even-numbered groups are switched on with the flag true and odd ones with it false. Each
        // is switched off again before the next is tried.
        EnableSceneryGroup(group->NameHash, g % 2 == 0);
        DisableSceneryGroup(group->NameHash);
    }
    int sections[8];
    Check(GetEnabledRaceSpecificSections(sections, 8) <= 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    const int n = static_cast<int>(size);
    // An empty input still gets a block of one byte. The fixed alignment makes a chunk's alignment
    // follow from its offset in the input, so a finding repeats on replay.
    void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(64));
    if (size)
        std::memcpy(block, data, size);
    std::vector<bChunk *> loaded, groups;
    bChunkWalker walker(block, n);
    while (bChunk *c = walker.Next()) {
        unsigned int id;
        std::memcpy(&id, c, sizeof(id));
        if (!bChunkIsAligned(c, 16))
            continue;
        // Only chunks a loader accepted are kept for unloading. A group chunk that its own loader
        // turns down falls through and is offered to the scenery loader as well.
        if (id == BCHUNK_SCENERY_GROUP && LoaderSceneryGroup(c))
            groups.push_back(c);
        else if (LoaderScenery(c))
            loaded.push_back(c);
    }
    Drive(static_cast<const char *>(block), n);
    // Loading is undone backwards, groups first and then the other chunks, each list from its
    // latest entry. The block is freed only after this, since the chunks lie inside it.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        UnloaderSceneryGroup(*it);
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        UnloaderScenery(*it);
    // These globals outlive the call, so anything left in them would point into freed memory when
    // the next input runs.
    Check(NumScenerySections == 0 && NumSceneryGroups == 0 && SceneryOverrideInfoTable == nullptr);
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    ChunkWriter w;
    WriteSceneryOverrides(w, {{101, 0, 0}, {101, 1, 0}, {2650, 0, 0}});
    // The padding puts the next chunk on a 16-byte boundary; the walk above skips chunks that fail
    // its alignment test.
    w.AlignChunk(16);
    ScenerySectionSource s;
    SceneryInfoSource info;
    info.Name = "post";
    info.Models[0] = 0x1234;
    info.Models[1] = 0x1234;
    s.Infos = {info};
    // The twelve instances stand at 0 to 11 along the first axis, and the odd ones carry the flag,
    // so both cases occur in one section.
    for (int i = 0; i < 12; ++i) {
        SceneryInstanceSource in;
        in.Position[0] = static_cast<float>(i);
        in.Flags = i % 2 ? 0x800000u : 0;
        s.Instances.push_back(in);
    }
    s.Hookups = {{0, 0}, {1, 1}};
    WriteScenerySection(w, s);
    w.AlignChunk(16);
    WriteSceneryGroups(w, {{"BARRIER", 3, {0, 1}, true, true, 0}, {"RACE", 4, {2}, false, false, 2650}});
    add(w.Bytes().data(), w.Bytes().size());
    TwAddKeptInputs("scenery_chunks", add);
}
