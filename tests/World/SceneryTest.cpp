// Scenery sections loaded in place: models per detail level (fallbacks,
// sharing, sky models left to the sky), moved sections keeping their
// models, damaged sections refused naming section and record; overrides
// and groups (mirroring once, race-specific sections, the enabled table).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Lumivex/eModel.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/Scenery.hpp"
#include "World/WorldModel.hpp"
#include "World/WorldScenery.hpp"
#include "Support/ArenaChunk.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/SceneryWriter.hpp"

namespace {

using Loaded = ArenaChunk;

// Runs a loader and hands back what it printed. The loaders return 1 even for a chunk they refuse,
// so a refusal is seen in this text and in the tables, not in the result. An empty string means
// the load had nothing to report.
std::string Load(bChunk *chunk, int (*loader)(bChunk *) = LoaderScenery) {
    return CaughtPrints([&] { EXPECT_EQ(loader(chunk), 1); });
}

const uint32_t kRoad = bStringHash("ROAD_A1"), kTree = bStringHash("TREE"),
               kTreeLow = bStringHash("TREE_LOW");

// The section the tests below start from. Instance i uses info i, stands at x = 10 * i and has
// GUID 100 + i, so instance 2 is the sky's, at x = 20 with GUID 102. The tests rely on these
// indices, and on the section answering to number 101.
ScenerySectionSource Section() {
    ScenerySectionSource s;
    SceneryInfoSource road;
    road.Name = "road";
    road.Models[SCENERY_DETAIL_MEDIUM] = kRoad; // no high, no low
    SceneryInfoSource tree;
    tree.Name = "tree";
    tree.Models[0] = kTree;
    tree.Models[1] = kTree; // shared with the high level
    tree.Models[2] = kTreeLow;
    SceneryInfoSource sky;
    sky.Name = "sky";
    sky.Models[0] = 0xBE43EDBBu; // SKYDOME
    s.Infos = {road, tree, sky};
    for (int i = 0; i < 3; ++i) {
        SceneryInstanceSource in;
        in.Info = i;
        in.Position[0] = 10.0f * i;
        in.GUID = 100 + i;
        in.Flags = i == 1 ? 0x800000u : 0;
        s.Instances.push_back(in);
    }
    return s;
}

std::vector<uint8_t> Bytes(const ScenerySectionSource &s) {
    ChunkWriter w;
    WriteScenerySection(w, s);
    return w.Bytes();
}

TEST(ScenerySections, ModelsPerDetailLevelWithFallbacksAndSharing) {
    Loaded chunk(Bytes(Section()));
    EXPECT_EQ(Load(chunk.Chunk()), "");
    ASSERT_EQ(NumScenerySections, 1);
    ScenerySectionHeader *h = GetScenerySectionHeader(101);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->ChunksLoaded, 1);
    ASSERT_EQ(h->NumSceneryInfo, 3);
    ASSERT_EQ(h->NumSceneryInstances, 3);
    const SceneryInfo *infos = h->pSceneryInfo.get();
    const SceneryInfo &road = infos[0], &tree = infos[1], &sky = infos[2];
    ASSERT_NE(road.pModel[SCENERY_DETAIL_MEDIUM].get(), nullptr);
    EXPECT_EQ(road.pModel[SCENERY_DETAIL_HIGH].get(), road.pModel[SCENERY_DETAIL_MEDIUM].get())
        << "medium at high";
    EXPECT_EQ(road.pModel[SCENERY_DETAIL_LOW].get(), road.pModel[SCENERY_DETAIL_MEDIUM].get())
        << "medium at low";
    // The fallback covers high and low only: a missing reflection model stays null, so code using
    // that level has to check for it.
    EXPECT_EQ(road.pModel[SCENERY_DETAIL_REFLECTION].get(), nullptr);
    EXPECT_EQ(road.pModel[SCENERY_DETAIL_MEDIUM].get()->LodLevel, SCENERY_DETAIL_MEDIUM);
    EXPECT_EQ(tree.pModel[0].get(), tree.pModel[1].get()) << "one model for two levels of one name";
    EXPECT_NE(tree.pModel[2].get(), tree.pModel[0].get());
    EXPECT_EQ(sky.pModel[0].get(), nullptr) << "the sky draws its dome itself";
    EXPECT_EQ(FindSceneryInfo(kTree), &tree);
    // The search goes by the name the info gives for its high level, not by the model the fallback
    // put there, so kRoad finds nothing although its model is loaded.
    EXPECT_EQ(FindSceneryInfo(kRoad), nullptr) << "the road's high model is its medium one's name";
    EXPECT_EQ(FindSceneryInstanceGUID(102), h->pSceneryInstance.get() + 2);
    EXPECT_EQ(FindSceneryInstance(101, 3), nullptr);
    // Culling records point at their instance and info.
    const eVectorizedInstanceInfo &v = h->pVectorizedInstanceInfo.get()[1];
    // The culling record keeps its instance as a plain 4-byte number. Copying those bytes into a
    // bPtr32 turns it back into an address that can be compared.
    bPtr32<SceneryInstance> in;
    std::memcpy(&in, &v.mSceneryInstance, 4);
    EXPECT_EQ(in.get(), h->pSceneryInstance.get() + 1);

    // A move keeps the models and shifts the culling records.
    eModel *kept = tree.pModel[0].get();
    // The copy is taken after the load, so it carries the resolved pointers of the old place, not
    // fresh file data. That is the state a section is in when its memory is moved.
    Loaded moved(std::vector<uint8_t>(chunk.at, chunk.at + chunk.size));
    // New place minus old: a section moved from 0x1000 to 0x5000 gives 0x4000, and a record that
    // pointed at 0x1100 must then point at 0x5100. The offset is a global, so it has to be 0 again
    // before any load or unload that is not part of a move.
    ChunkMovementOffset = reinterpret_cast<intptr_t>(moved.at) - reinterpret_cast<intptr_t>(chunk.at);
    EXPECT_EQ(UnloaderScenery(chunk.Chunk()), 1);
    EXPECT_EQ(Load(moved.Chunk()), "");
    ChunkMovementOffset = 0;
    ScenerySectionHeader *h2 = GetScenerySectionHeader(101);
    ASSERT_NE(h2, nullptr);
    EXPECT_NE(h2, h);
    // The very same model object is expected, not another one of the same name: the move neither
    // frees it nor makes it anew.
    EXPECT_EQ(h2->pSceneryInfo.get()[1].pModel[0].get(), kept);
    std::memcpy(&in, &h2->pVectorizedInstanceInfo.get()[1].mSceneryInstance, 4);
    EXPECT_EQ(in.get(), h2->pSceneryInstance.get() + 1);
    EXPECT_EQ(UnloaderScenery(moved.Chunk()), 1);
    EXPECT_EQ(NumScenerySections, 0);
    EXPECT_EQ(GetScenerySectionHeader(101), nullptr);
}

// Each case breaks one field of an otherwise good section, so the message can only come from that
// field. A refused section must leave no entry in the section table.
TEST(ScenerySections, DamagedSectionsAreRefusedNamingSectionAndRecord) {
    struct Case {
        const char *what;
        void (*edit)(ScenerySectionSource &);
        const char *message;
    } cases[] = {
        {"info index", [](ScenerySectionSource &s) { s.Instances[2].Info = 7; },
         "instance 2 names a scenery info"},
        {"preculler index", [](ScenerySectionSource &s) { s.Instances[0].Preculler = 3; },
         "instance 0 names a preculler record"},
        {"hookup",
         [](ScenerySectionSource &s) {
             s.Hookups.push_back({0, 9});
         },
         "override hookup 0"},
    };
    for (const Case &c : cases) {
        ScenerySectionSource s = Section();
        c.edit(s);
        Loaded chunk(Bytes(s));
        const std::string printed = Load(chunk.Chunk());
        EXPECT_NE(printed.find("section 101 refused: " + std::string(c.message)), std::string::npos)
            << c.what << ": " << printed;
        EXPECT_EQ(NumScenerySections, 0) << c.what;
        // The unloader is run on the refused section too. The count is already 0 by then, so its
        // result is not checked.
        UnloaderScenery(chunk.Chunk());
    }
    // A tree whose node names itself as a child, and one naming a missing node.
    for (int16_t code : {int16_t(-1), int16_t(-5), int16_t(40)}) {
        ScenerySectionSource s = Section();
        // Twelve more copies of instance 0 make 15 instances. The edit below writes into tree node
        // 1, so the tree has to have grown beyond its first node.
        for (int i = 0; i < 12; ++i)
            s.Instances.push_back(s.Instances[0]);
        std::vector<uint8_t> bytes = Bytes(s);
        Loaded chunk(bytes);
        // The nodes are edited in the arena copy, before the load, because their aligned start is
        // found from where the chunk lies in memory.
        bChunkWalker walker(chunk.Chunk()->GetData(), chunk.Chunk()->GetSize());
        while (bChunk *sub = walker.Next())
            if (sub->GetID() == BCHUNK_SCENERY_TREE_NODES)
                reinterpret_cast<SceneryTreeNode *>(sub->GetAlignedData(16))[1].ChildCodes[0] = code;
        const std::string printed = Load(chunk.Chunk());
        EXPECT_NE(printed.find("section 101 refused: tree node 1"), std::string::npos)
            << code << ": " << printed;
        EXPECT_EQ(NumScenerySections, 0);
    }
    // Parts running past the section.
    std::vector<uint8_t> bytes = Bytes(Section());
    // Only the size in the outer header shrinks; the inner parts keep theirs, so the last of them
    // now reach beyond the section's end.
    reinterpret_cast<bChunk *>(bytes.data())->Size -= 64;
    Loaded cut(bytes);
    EXPECT_NE(Load(cut.Chunk()).find("refused"), std::string::npos);
    EXPECT_EQ(NumScenerySections, 0);
}

// The first part of the given kind in a loaded-in-place section.
template <class T> T *PartOf(Loaded &chunk, unsigned int id) {
    // The result points into the chunk itself, so writing through it changes what the loader will
    // read. The caller must pair the id with the right T, as nothing checks it, and gets null when
    // the section has no such part.
    bChunkWalker walker(chunk.Chunk()->GetData(), chunk.Chunk()->GetSize());
    while (bChunk *sub = walker.Next())
        if (sub->GetID() == id)
            return reinterpret_cast<T *>(sub->GetAlignedData(16));
    return nullptr;
}

TEST(ScenerySections, CullingRecordsAreCheckedWhateverTheFileSaysWasLoaded) {
    // A file that claims its records were resolved already still has them checked.
    {
        Loaded chunk(Bytes(Section()));
        // A real load leaves ChunksLoaded at 1, so this file looks as if its pointers were
        // resolved already. The 9 written into record 1 is no instance's address, and trusting the
        // flag would let it through.
        PartOf<ScenerySectionHeader>(chunk, BCHUNK_SCENERY_SECTION_HEADER)->ChunksLoaded = 1;
        PartOf<eVectorizedInstanceInfo>(chunk, BCHUNK_VECTORIZED_INSTANCE_INFOS)[1].mSceneryInstance = 9;
        const std::string printed = Load(chunk.Chunk());
        EXPECT_NE(printed.find("section 101 refused: culling record 1"), std::string::npos) << printed;
        EXPECT_EQ(NumScenerySections, 0);
        UnloaderScenery(chunk.Chunk());
    }
    // A moved section's records must still name its own instances once shifted.
    Loaded chunk(Bytes(Section()));
    EXPECT_EQ(Load(chunk.Chunk()), "");
    // Two ways to miss: 4 bytes on lands inside an instance instead of at its start, and 1 << 20
    // lands about a million bytes past an array of three. A range check alone would let the first
    // one pass.
    for (uint32_t shift : {4u, 1u << 20}) {
        SCOPED_TRACE(shift);
        // Unlike the move in the first test, the old place is not unloaded first. Each round
        // copies the same loaded section, which has to survive both refusals and still unload at
        // the end.
        Loaded moved(std::vector<uint8_t>(chunk.at, chunk.at + chunk.size));
        PartOf<eVectorizedInstanceInfo>(moved, BCHUNK_VECTORIZED_INSTANCE_INFOS)[2].mSceneryInstance += shift;
        ChunkMovementOffset = reinterpret_cast<intptr_t>(moved.at) - reinterpret_cast<intptr_t>(chunk.at);
        const std::string printed = Load(moved.Chunk());
        ChunkMovementOffset = 0;
        EXPECT_NE(printed.find("section 101 refused: culling record 2"), std::string::npos) << printed;
        EXPECT_EQ(NumScenerySections, 1) << "the section where it was stays";
    }
    EXPECT_EQ(UnloaderScenery(chunk.Chunk()), 1);
    EXPECT_EQ(NumScenerySections, 0);
}

TEST(ScenerySections, ViewListCountsThatOverflowCostOnlyTheVectorisedCulling) {
    // Count and pad count are added. The first, third and fourth sums do not fit 32 bits: 5 +
    // INT32_MAX would wrap to -2147483644, and 0x100000 + 0x7FFFF000 is 0x800FF000. The second is
    // simply negative. A plain "sum no larger than the records" test would accept such negative
    // values.
    const int32_t counts[][2] = {{INT32_MIN, -1}, {-8, 0}, {5, INT32_MAX}, {0x100000, 0x7FFFF000}};
    for (const auto &c : counts) {
        SCOPED_TRACE(testing::Message() << c[0] << " + " << c[1]);
        Loaded chunk(Bytes(Section()));
        auto *lists = PartOf<eVectorizedCullHeader>(chunk, BCHUNK_VECTORIZED_CULL_HEADER);
        ASSERT_NE(lists, nullptr);
        lists->mViewCullInfo[7].mCount = c[0];
        lists->mViewCullInfo[7].mPadCount = c[1];
        const std::string printed = Load(chunk.Chunk());
        EXPECT_NE(printed.find("view 7's culling list runs past its records"), std::string::npos) << printed;
        ScenerySectionHeader *h = GetScenerySectionHeader(101);
        ASSERT_NE(h, nullptr) << "the scenery itself loads";
        // A bad list count only drops the vectorised data, leaving this pointer null, while a bad
        // culling record refuses the whole section. Users of the pointer must allow for null.
        EXPECT_EQ(h->pVectorizedInfo.get(), nullptr);
        EXPECT_EQ(UnloaderScenery(chunk.Chunk()), 1);
    }
}

// A hierarchy is marked and its nodes' models are set in place: a part that
// is a container would have its chunk headers written over, the file's
// check would then refuse the unload and the table would keep hierarchies
// whose memory is gone. Such a part is refused; a record beside it loads
// and unloads.
TEST(SceneryHeirarchies, APartThatIsAContainerIsRefusedAndTheFileUnloadsWhole) {
    const uint32_t kKept = bStringHash("LAMP_HEIRARCHY"), kInner = 0x3410D;
    ChunkWriter w;
    w.BeginChunk(BCHUNK_SCENERY_HEIRARCHIES);
    {
        ModelHeirarchy h{};
        h.mNameHash = kKept;
        h.mNumNodes = 1;
        ModelHeirarchy::Node node{};
        // A hierarchy record is its header with the nodes right behind it, so the size has to
        // agree with mNumNodes, here one node.
        std::vector<uint8_t> record(sizeof(h) + sizeof(node));
        std::memcpy(record.data(), &h, sizeof(h));
        std::memcpy(record.data() + sizeof(h), &node, sizeof(node));
        w.AddChunk(0x3410C, record);
    }
    // Read as a hierarchy it would name kInner and hold no nodes, its flags
    // over the inner chunk's size.
    w.BeginChunk(0x8003410C);
    w.AddChunk(kInner, nullptr, 0);
    w.EndChunk();
    w.EndChunk();
    Loaded file(w.Bytes());
    const int size = static_cast<int>(file.size);
    bool loaded = false;
    // The whole file goes through LoadChunks rather than one loader, because the unload later
    // walks the same chunk headers and would notice any that were written over. Comparing the full
    // text also shows that the good record printed nothing.
    const std::string printed = CaughtPrints([&] { loaded = LoadChunks(file.Chunk(), size, "HEIR.BUN"); });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(printed, "Scenery: model hierarchy part 0x8003410C refused: it is a container, not a record\n");
    EXPECT_NE(FindSceneryHeirarchyByName(kKept), nullptr);
    EXPECT_EQ(FindSceneryHeirarchyByName(kInner), nullptr);
    bool unloaded = false;
    EXPECT_EQ(CaughtPrints([&] { unloaded = UnloadChunks(file.Chunk(), size, "HEIR.BUN"); }), "");
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(FindSceneryHeirarchyByName(kKept), nullptr);
}

TEST(SceneryGroups, MirroredOnceRaceSpecificSectionsAndTheTable) {
    Loaded section(Bytes(Section()));
    ChunkWriter ow;
    // The order is crossed on purpose: override 0 is instance 1, the tree, and override 1 is
    // instance 0, the road. Groups list override numbers, not instance numbers, so group {0}
    // switches the tree.
    WriteSceneryOverrides(ow, {{101, 1, 0}, {101, 0, 0}});
    Loaded overrides(ow.Bytes());
    ChunkWriter gw;
    WriteSceneryGroups(gw,
                       {{"BARRIER_SHORTCUT", 3, {0}, true, true, 0}, {"RACE_Z", 4, {1}, false, false, 2650}});
    Loaded groups(gw.Bytes());
    ASSERT_EQ(Load(overrides.Chunk()), "");
    ASSERT_EQ(Load(section.Chunk()), "");
    ASSERT_EQ(Load(groups.Chunk(), LoaderSceneryGroup), "");
    ASSERT_EQ(NumSceneryGroups, 2);
    SceneryInstance *tree = FindSceneryInstance(101, 1);
    ASSERT_NE(tree, nullptr);
    const float x = tree->Rotation0[0];

    EnableSceneryGroup(bStringHash("BARRIER_SHORTCUT"), true);
    // The table is indexed by the group's number, 3 here, and holds a set of bits, 7 in this case,
    // so test it against 0 rather than 1.
    EXPECT_EQ(SceneryGroupEnabledTable[3], 1 | 2 | 4);
    EXPECT_FLOAT_EQ(tree->Rotation0[0], -x);
    EXPECT_NE(tree->InstanceFlags & 0x800u, 0u);
    // The 0x800 bit remembers that the instance is mirrored. Without it a second call would negate
    // the rotation again and bring x back.
    EnableSceneryGroup(bStringHash("BARRIER_SHORTCUT"), true);
    EXPECT_FLOAT_EQ(tree->Rotation0[0], -x) << "mirrored twice stays mirrored";
    DisableSceneryGroup(bStringHash("BARRIER_SHORTCUT"));
    EXPECT_EQ(SceneryGroupEnabledTable[3], 0);
    EXPECT_EQ(tree->InstanceFlags & 0x18u, 0x18u);
    EXPECT_FLOAT_EQ(tree->Rotation0[0], -x) << "hiding keeps the mirror";
    EXPECT_TRUE(IsSceneryGroupDisabled(bStringHash("BARRIER_SHORTCUT")));
    // Asking for the unmirrored group while 0x800 is still set negates the rotation once more,
    // from -x to x. The mask 0x818 below checks the mirror bit and both hiding bits together.
    EnableSceneryGroup(bStringHash("BARRIER_SHORTCUT"), false);
    EXPECT_FLOAT_EQ(tree->Rotation0[0], x) << "the mirror is undone with the 0x800 bit";
    EXPECT_EQ(tree->InstanceFlags & 0x818u, 0u);

    SceneryInstance *road = FindSceneryInstance(101, 0);
    const uint32_t flags = road->InstanceFlags;
    EnableSceneryGroup(bStringHash("RACE_Z"), false);
    EXPECT_EQ(road->InstanceFlags, flags) << "section 2650 streams instead";
    int sections[4];
    // Both groups are on at this point, yet only one section is reported: BARRIER_SHORTCUT has
    // section number 0, which stands for none.
    ASSERT_EQ(GetEnabledRaceSpecificSections(sections, 4), 1);
    EXPECT_EQ(sections[0], 2650);
    DisableAllSceneryGroups(false);
    EXPECT_EQ(GetEnabledRaceSpecificSections(sections, 4), 0);
    // An unknown name must be ignored; the count of table entries below would show a stray mark.
    EnableSceneryGroup(bStringHash("NO_SUCH_GROUP"), false);

    EXPECT_EQ(UnloaderSceneryGroup(groups.Chunk()), 1);
    EXPECT_EQ(NumSceneryGroups, 0);
    int enabled = 0;
    for (unsigned char e : SceneryGroupEnabledTable)
        enabled += e != 0;
    EXPECT_EQ(enabled, 1);
    // Unloading the groups clears their entries but leaves entry 0 on, so number 0 counts as
    // enabled even with no groups loaded.
    EXPECT_EQ(SceneryGroupEnabledTable[0], 1);
    UnloaderScenery(section.Chunk());
    UnloaderScenery(overrides.Chunk());
    EXPECT_EQ(GetSceneryOverrideInfo(0), nullptr);
}

// A world model standing in for an instance (a prop) is shown or hidden by
// the instance's group, and the instance itself is then never drawn.
TEST(SceneryGroups, AWorldModelStandingInForAnInstanceFollowsItsOverride) {
    Loaded section(Bytes(Section()));
    ChunkWriter ow;
    WriteSceneryOverrides(ow, {{101, 2, 0}});
    Loaded overrides(ow.Bytes());
    ChunkWriter gw;
    WriteSceneryGroups(gw, {{"PROPS", 5, {0}, false, false, 0}});
    Loaded groups(gw.Bytes());
    ASSERT_EQ(Load(overrides.Chunk()), "");
    ASSERT_EQ(Load(section.Chunk()), "");
    ASSERT_EQ(Load(groups.Chunk(), LoaderSceneryGroup), "");
    SceneryInstance *sky = FindSceneryInstance(101, 2);
    ASSERT_NE(sky, nullptr);
    ASSERT_EQ(sky->SceneryGUID, 102u);
    WorldModel *prop = new WorldModel(bStringHash("NO_SUCH_ART"), nullptr, false, false);
    ASSERT_NE(prop, nullptr);
    // The GUID is the only tie between prop and instance. Switching the group goes from override 0
    // to instance 2, and by its GUID 102 to this model; the model's art does not exist and is not
    // needed.
    prop->SetSeneryGUID(102);
    DisableSceneryGroup(bStringHash("PROPS"));
    EXPECT_EQ(prop->GetExcludeFlags(), 8u) << "hidden with its instance";
    EnableSceneryGroup(bStringHash("PROPS"), false);
    EXPECT_EQ(prop->GetExcludeFlags(), 0u);
    // In the test above, enabling cleared both hiding bits of the instance. Here 0x8 stays set, or
    // the object would be drawn twice, once by the instance and once by the model.
    EXPECT_NE(sky->InstanceFlags & 0x8u, 0u) << "the model draws it";
    delete prop;
    UnloaderSceneryGroup(groups.Chunk());
    UnloaderScenery(section.Chunk());
    UnloaderScenery(overrides.Chunk());
}

TEST(SceneryGroups, ABadGroupRefusesTheChunk) {
    struct Case {
        const char *what;
        SceneryGroupSource group;
        int cut;
        const char *message;
    } cases[] = {{"group number", {"G", 4096, {0}}, 0, "a group number outside the 4096"},
                 {"objects", {"G", 1, {0, 1, 2}}, 8, "more objects than the chunk holds"}};
    for (const Case &c : cases) {
        ChunkWriter w;
        // A good group comes first, so the bad one is group 1 in the message. The count of 0
        // afterwards shows that the good one is not kept either.
        WriteSceneryGroups(w, {{"FIRST", 1, {}}, c.group});
        std::vector<uint8_t> bytes = w.Bytes();
        reinterpret_cast<bChunk *>(bytes.data())->Size -= c.cut;
        Loaded chunk(bytes);
        const std::string printed = Load(chunk.Chunk(), LoaderSceneryGroup);
        EXPECT_NE(printed.find("group 1 has " + std::string(c.message)), std::string::npos)
            << c.what << ": " << printed;
        EXPECT_EQ(NumSceneryGroups, 0) << c.what;
    }
}

} // namespace
