// Collision bounds: the bounds chunk loaded in place, found by name, checked
// at load, walked into a body's shapes, joined at joint nodes, and a car's
// flags rewritten from its nodes' names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "NokraMemory/PoolTestSupport.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/dynamics/Articulation.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Support/BoundsSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Support/SurfaceSupport.hpp"

namespace {

namespace CG = CollisionGeometry;
using Fakes::Boundable;
using Fakes::Log;
using Fakes::V;

// kBox names a shape and nothing it collides with, which is enough for tests that only load and
// look up. kSolid adds the two primitive collision flags, for nodes that are handed to bodies.
constexpr uint16_t kBox = CG::kBounds_Box;
constexpr uint16_t kSolid = CG::kBounds_Box | CG::kBounds_PrimVsWorld | CG::kBounds_PrimVsObjects;

// Collections and nodes are stored under the hash of their name, so lookups take the hash and not
// the text.
UCrc32 Name(const char *name) {
    return UCrc32(stringhash32(name));
}

// The Put helpers write into a chunk's raw bytes, to damage or rearrange it before it is loaded.
// They copy with memcpy because the offset need not suit the type's alignment. The offset is not
// checked: the caller must keep it and the value's width inside the vector.
void PutI32(std::vector<uint8_t> &b, size_t at, int32_t v) {
    std::memcpy(&b[at], &v, 4);
}
void PutI16(std::vector<uint8_t> &b, size_t at, int16_t v) {
    std::memcpy(&b[at], &v, 2);
}
void PutU8(std::vector<uint8_t> &b, size_t at, uint8_t v) {
    b[at] = v;
}

// Offsets inside a record.
constexpr size_t kNumChildrenAt = 22, kPCloudIndexAt = 23, kChildIndexAt = 30;

// Works on a copy and returns it, so calls can be chained. The node's cloud index is taken before
// the push: the first call gives index 0, the second index 1.
BoundsCollection WithCloud(BoundsCollection c, int node, std::vector<std::array<float, 4>> cloud) {
    c.mNodes[node].mCloud = static_cast<int>(c.mClouds.size());
    c.mClouds.push_back(std::move(cloud));
    return c;
}

class CollisionBounds : public ::testing::Test {
protected:
    // The packs a test loads are locals of its body and are gone before this runs. A list that
    // still holds something therefore means that an unload did not take its pack away, and the
    // next test would find stale names.
    void TearDown() override { EXPECT_TRUE(CG::TheCollections.IsEmpty()); }
};

TEST_F(CollisionBounds, CollectionsLieOnTheFirst16ByteBoundaryOfTheirPayload) {
    std::vector<BoundsCollection> sets;
    for (int i = 0; i < 40; ++i)
        sets.push_back(MakeCollection(("c" + std::to_string(i)).c_str(), {MakeNode("root", -1, kBox)}));
    LoadedBounds b(sets);
    ASSERT_EQ(b.mLoaded, 1);
    // Collects the padding seen in front of each collection, so that the check after the loop can
    // prove that both alignments were met and not just one of them forty times.
    std::set<uintptr_t> gaps;
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(i);
        // The payload starts after the sub-chunk's own 8 byte header.
        const uint8_t *payload = b.Bytes() + b.mPlacements[i].mSubChunk + 8;
        const uintptr_t gap = reinterpret_cast<uintptr_t>(b.At(i)) - reinterpret_cast<uintptr_t>(payload);
        gaps.insert(gap);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.At(i)) % 16, 0u);
        // The outer remainder turns a gap of 16 into 0 for a payload that is already aligned. A
        // payload at 8 past a multiple gives (16 - 8) % 16 = 8.
        EXPECT_EQ(gap, (16 - reinterpret_cast<uintptr_t>(payload) % 16) % 16);
        EXPECT_EQ(CG::Lookup(Name(("c" + std::to_string(i)).c_str())), b.At(i));
        EXPECT_EQ(b.At(i)->fIsResolved, 1);
        EXPECT_EQ(b.At(i)->GetRoot()->fCollection.get(), b.At(i));
    }
    // Both kinds occur: a payload on a multiple of 16, and one 8 bytes past it.
    EXPECT_EQ(gaps, (std::set<uintptr_t>{0, 8}));
    // The names run from c0 to c39, so c40 is the first one that was not loaded.
    EXPECT_EQ(CG::Lookup(Name("c40")), nullptr);
    EXPECT_EQ(CG::Lookup(UCrc32::kNull), nullptr);
}

TEST_F(CollisionBounds, OfTwoCollectionsOfOneNameInAChunkTheFirstIsFound) {
    LoadedBounds b({MakeCollection("twin", {MakeNode("one", -1, kBox)}),
                    MakeCollection("twin", {MakeNode("two", -1, kBox)})});
    EXPECT_EQ(CG::Lookup(Name("twin")), b.At(0));
    // The second is left as it lies: not resolved.
    EXPECT_EQ(b.At(1)->fIsResolved, 0);
    // An offset still at 0 shows that the loader wrote no pointer into the second collection's
    // record either.
    EXPECT_EQ(b.Record(1, 0)->fCollection.Offset, 0u);
}

TEST_F(CollisionBounds, TheNewestPackIsFoundFirstAndTheOlderAfterItGoes) {
    LoadedBounds older({MakeCollection("shared", {MakeNode("old", -1, kBox)}),
                        MakeCollection("old only", {MakeNode("old", -1, kBox)})});
    {
        // The inner scope ends the newer pack while the older stays loaded. The older "shared" was
        // only hidden, so the same lookup must give it back afterwards.
        LoadedBounds newer({MakeCollection("shared", {MakeNode("new", -1, kBox)})});
        EXPECT_EQ(CG::Lookup(Name("shared")), newer.At(0));
        EXPECT_EQ(CG::Lookup(Name("old only")), older.At(1));
    }
    EXPECT_EQ(CG::Lookup(Name("shared")), older.At(0));
    // Another chunk is left to other loaders; a chunk no pack came from unloads as handled.
    bChunk other{0x0003B900u, 0};
    EXPECT_EQ(LoaderBounds(&other), 0);
    EXPECT_EQ(UnloaderBounds(&other), 0);
    // A well formed bounds chunk that was not loaded: unloading it reports 1, and the lookup below
    // shows that no other pack was removed in its place.
    GuardedBytes stray(BoundsChunkBytes({MakeCollection("stray", {MakeNode("x", -1, kBox)})}, 0));
    EXPECT_EQ(UnloaderBounds(reinterpret_cast<bChunk *>(stray.Data())), 1);
    EXPECT_EQ(CG::Lookup(Name("shared")), older.At(0));
}

// Loads a pack, keeps a copy of its resolved bytes, unloads it, clears its pointers and loads the
// same memory again. The byte comparison at the end proves both that the pointers are restored and
// that nothing is converted a second time.
TEST_F(CollisionBounds, LoadingResolvedDataAgainRefixesThePointersOnly) {
    BoundsCollection c = MakeCollection("clouds", {MakeNode("root", -1, kBox), MakeNode("a", 0, kBox)});
    c = WithCloud(c, 0, {{1, 2, 3, 1}, {4, 5, 6, 1}});
    c = WithCloud(c, 1, {{7, 8, 9, 1}});
    LoadedBounds b({c});
    const CG::Collection *loaded = b.At(0);
    // Clouds differ in length, so the second one can only be found past the first one's vertices.
    // Its single vertex with z = 9 tells it apart.
    const CG::PCloud *second = loaded->GetPointCloud(b.Record(0, 1));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->fNumVerts, 1);
    EXPECT_EQ(second->fPList.get()[0].z, 9.0f);
    // The vertices follow directly on the cloud's header, which is where the resolved pointer must
    // lead.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(second->fPList.get()),
              reinterpret_cast<const uint8_t *>(second + 1));
    // Taken while the pack is loaded and resolved; this is the state the second load has to
    // reproduce byte for byte.
    const std::vector<uint8_t> resolved(b.Bytes(), b.Bytes() + b.mMemory->Size());
    b.Unload();
    // Pointers spoiled while unloaded come back; nothing else changes.
    const_cast<CG::PCloud *>(second)->fPList.Offset = 0;
    b.Record(0, 0)->fCollection.Offset = 0;
    b.Record(0, 1)->fCollection.Offset = 0;
    ASSERT_EQ(LoaderBounds(b.Chunk()), 1);
    // The loader was called directly and not through b, so b has to be told by hand that its chunk
    // is loaded again.
    b.mLoaded = 1;
    EXPECT_EQ(std::memcmp(resolved.data(), b.Bytes(), resolved.size()), 0);
    EXPECT_EQ(CG::Lookup(Name("clouds")), loaded);
    EXPECT_EQ(loaded->fIsResolved, 1);
}

TEST_F(CollisionBounds, TreeAccessStopsAtTheEdges) {
    // The number after a node's name is its parent's index, -1 for the root. The second "a" is a
    // child of the first, so a search by name has two candidates.
    BoundsCollection c = MakeCollection("tree", {MakeNode("root", -1, kBox), MakeNode("a", 0, kBox),
                                                 MakeNode("b", 0, kBox), MakeNode("a", 1, kBox)});
    c = WithCloud(c, 2, {{1, 1, 1, 1}});
    LoadedBounds b({c, MakeCollection("empty", {})});
    const CG::Collection *tree = b.At(0);
    const CG::Bounds *root = tree->GetRoot();
    ASSERT_EQ(root, b.Record(0, 0));
    EXPECT_EQ(root->fNumChildren, 2);
    EXPECT_EQ(tree->GetChild(root, 1u), b.Record(0, 2));
    // The root has two children, so index 1 is the last valid one and an index equal to the count
    // must give null.
    EXPECT_EQ(tree->GetChild(root, 2u), nullptr);
    EXPECT_EQ(tree->GetChild(root, Name("b")), b.Record(0, 2));
    EXPECT_EQ(tree->GetChild(root, Name("c")), nullptr);
    EXPECT_EQ(tree->GetChild(b.Record(0, 2), 0u), nullptr); // no children
    // By name the first record in the array answers (a node before its namesake below).
    EXPECT_EQ(tree->GetBounds(Name("a")), b.Record(0, 1));
    EXPECT_EQ(tree->GetBounds(UCrc32::kNull), nullptr);
    EXPECT_EQ(b.At(1)->GetRoot(), nullptr);
    EXPECT_EQ(b.At(1)->GetBounds(Name("root")), nullptr);
    EXPECT_EQ(tree->GetPointCloud(root), nullptr);
    ASSERT_NE(tree->GetPointCloud(b.Record(0, 2)), nullptr);
    // An index at the cloud count names no cloud.
    b.Record(0, 2)->fPCloudIndex = 1;
    EXPECT_EQ(tree->GetPointCloud(b.Record(0, 2)), nullptr);
    b.Record(0, 2)->fPCloudIndex = 0;
}

// Children may lie before their parents: such a tree is checked the long way and loads.
TEST_F(CollisionBounds, ATreeInAnyOrderLoads) {
    // root, a, b, c (a child of a) laid out as root, c, a, b.
    LoadedBounds b({MakeCollection("any order", {MakeNode("root", -1, kBox), MakeNode("a", 0, kBox),
                                                 MakeNode("b", 0, kBox), MakeNode("c", 1, kBox)})},
                   [](std::vector<uint8_t> &bytes, const std::vector<BoundsPlacement> &p) {
                       // All four records are copied out before any is written back. Moved one by
                       // one, a would land on record 2 and destroy b before b had been read.
                       std::vector<uint8_t> r[4];
                       for (int i = 0; i < 4; ++i)
                           r[i].assign(bytes.begin() + static_cast<long>(p[0].RecordAt(i)),
                                       bytes.begin() + static_cast<long>(p[0].RecordAt(i) + 48));
                       // Read as node i goes to record place[i]: a to 2, b to 3 and c to 1. The
                       // siblings a and b stay neighbours, which the child run of the root needs.
                       const int place[4] = {0, 2, 3, 1}; // node to its new record
                       for (int i = 0; i < 4; ++i)
                           std::copy(r[i].begin(), r[i].end(),
                                     bytes.begin() + static_cast<long>(p[0].RecordAt(0) + 48 * place[i]));
                       // The root's run of two children now begins at record 2, and a, itself in
                       // record 2, has its one child c in record 1. The child counts moved along
                       // with the records and still hold.
                       PutI16(bytes, p[0].RecordAt(0) + kChildIndexAt, 2);
                       PutI16(bytes, p[0].RecordAt(0) + 48 * 2 + kChildIndexAt, 1);
                   });
    const CG::Collection *c = CG::Lookup(Name("any order"));
    ASSERT_NE(c, nullptr);
    const CG::Bounds *a = c->GetChild(c->GetRoot(), 0u);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->fNameHash, Name("a").GetValue());
    EXPECT_EQ(c->GetChild(c->GetRoot(), 1u)->fNameHash, Name("b").GetValue());
    EXPECT_EQ(c->GetChild(a, 0u)->fNameHash, Name("c").GetValue());
}

// Every way a collection's counts, offsets and indices can point outside
// it: the collection is refused by name, the one before it in the chunk
// still loads, and the checks read nothing past the chunk (which ends at an
// inaccessible page, the damaged collection last).
TEST_F(CollisionBounds, DamagedCollectionsAreRefusedAndTheOthersLoad) {
    BoundsCollection sound = MakeCollection("sound", {MakeNode("root", -1, kSolid)});
    // A tree with one of everything the cases damage: root with children a and b, c below a, and a
    // cloud of two vertices on c. Its records 0 to 3 are root, a, b and c.
    BoundsCollection target =
        MakeCollection("target", {MakeNode("root", -1, kSolid), MakeNode("a", 0, kSolid),
                                  MakeNode("b", 0, kSolid), MakeNode("c", 1, kSolid)});
    target = WithCloud(target, 3, {{1, 2, 3, 1}, {4, 5, 6, 1}});
    using Edit = void (*)(std::vector<uint8_t> &, const BoundsPlacement &);
    // Each edit breaks the target in one way, and the message is what the loader must print for
    // it. The edits use fixed numbers that fit the tree above, so a change to that tree has to be
    // carried through to them. For example, 0x7FFFFFFF records of 48 bytes come to -48 in 32-bit
    // arithmetic, which a size check done in that width would accept.
    struct Case {
        const char *name;
        Edit edit;
        const char *message;
    };
    const Case cases[] = {
        {"negative record count",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) { PutI32(b, p.mCollection + 4, -1); },
         "its record count is negative"},
        {"records past the end",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) { PutI32(b, p.mCollection + 4, 1000); },
         "its records lie past the end of its sub-chunk"},
        {"huge record count",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) { PutI32(b, p.mCollection + 4, 0x7FFFFFFF); },
         "its records lie past the end of its sub-chunk"},
        {"negative cloud count",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) { PutI32(b, p.mClouds, -2); },
         "its point cloud count is negative"},
        {"clouds past the end",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) { PutI32(b, p.mClouds, 9); },
         "a point cloud lies past the end of its sub-chunk"},
        {"negative vertex count",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) { PutI32(b, p.mClouds + 16, -1); },
         "a point cloud's vertex count is negative"},
        {"vertices past the end",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) { PutI32(b, p.mClouds + 16, 3); },
         "a point cloud's vertices lie past the end of its sub-chunk"},
        {"children past the records",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) {
             // The root's children start at record 1, so a count of 4 would take in records 1 to
             // 4, while the last record is 3.
             PutU8(b, p.RecordAt(0) + kNumChildrenAt, 4);
         },
         "a node's children lie outside the collection"},
        {"cloud index past the clouds",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) {
             // There is one cloud, with index 0, so 1 is the first index outside.
             PutU8(b, p.RecordAt(1) + kPCloudIndexAt, 1);
         },
         "a node's point cloud index lies outside the collection"},
        {"a record with two parents",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) {
             // Node a now claims record 2, which is b and already one of the root's children. The
             // index itself is within range, so only counting parents can find this.
             PutI16(b, p.RecordAt(1) + kChildIndexAt, 2);
         },
         "a record is the child of two nodes"},
        {"the root as a child",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) {
             // The leaf c gets record 0 as its only child. The index is in range here too, but the
             // root may have no parent.
             PutI16(b, p.RecordAt(3) + kChildIndexAt, 0);
             PutU8(b, p.RecordAt(3) + kNumChildrenAt, 1);
         },
         "the root is a node's child"},
        // b and c (records 2 and 3) made each other's only child, cut off from the root.
        {"a loop",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) {
             PutU8(b, p.RecordAt(0) + kNumChildrenAt, 1);
             PutU8(b, p.RecordAt(1) + kNumChildrenAt, 0);
             PutI16(b, p.RecordAt(2) + kChildIndexAt, 3);
             PutU8(b, p.RecordAt(2) + kNumChildrenAt, 1);
             PutI16(b, p.RecordAt(3) + kChildIndexAt, 2);
             PutU8(b, p.RecordAt(3) + kNumChildrenAt, 1);
         },
         "its child links go round in a loop"},
        {"a sub-chunk too small for a header",
         [](std::vector<uint8_t> &b, const BoundsPlacement &p) {
             // The sub-chunk shrinks to 4 bytes; the container ends after it.
             PutI32(b, p.mSubChunk + 4, 4);
             // The container's size leaves out its own 8 byte header. The sub-chunk now takes 12
             // bytes, 8 of header and 4 of payload, so the container's contents end at mSubChunk +
             // 12.
             PutI32(b, 4, static_cast<int32_t>(p.mSubChunk + 12 - 8));
             b.resize(p.mSubChunk + 12);
         },
         "sub-chunk 1 refused: it is too small for a collection header"},
    };
    const uint32_t key = stringhash32("target");
    char named[64];
    // The target is the second collection and sub-chunks are counted from 0, hence sub-chunk 1.
    // The name is printed as its hash because the data holds no text.
    std::snprintf(named, sizeof(named), "collection 0x%08X (sub-chunk 1) refused: ", key);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the pack is loaded, so that the refusal printed during the load is caught.
        // The inner scope ends the pack before the next case loads the same names.
        ReleasePrintCapture capture;
        {
            LoadedBounds b({sound, target},
                           [&](std::vector<uint8_t> &bytes, const std::vector<BoundsPlacement> &p) {
                               // Placement 0 belongs to the sound collection, which stays
                               // unharmed; only placement 1 is edited.
                               c.edit(bytes, p[1]);
                           });
            // One refused collection does not fail the chunk as a whole.
            EXPECT_EQ(b.mLoaded, 1);
            EXPECT_EQ(CG::Lookup(Name("sound")), b.At(0));
            EXPECT_EQ(CG::Lookup(Name("target")), nullptr);
            // A refused collection is left as it lies: nothing points at it.
            const size_t size = b.mMemory->Size();
            for (int node = 0; node < 4; ++node) {
                // The case with the shrunken sub-chunk cuts the bytes off, so these records may no
                // longer exist. Reading them without this test would run past the memory. The same
                // holds for the 16 byte header below.
                if (b.mPlacements[1].RecordAt(node) + 48 <= size) {
                    EXPECT_EQ(b.Record(1, node)->fCollection.Offset, 0u) << node;
                }
            }
            if (b.mPlacements[1].mCollection + 16 <= size) {
                EXPECT_EQ(b.At(1)->fIsResolved, 0);
            }
        }
        const std::string text = capture.Text();
        EXPECT_NE(text.find("Bounds: bounds chunk 0x8003B900, "), std::string::npos) << text;
        // Without a header there is no name to report, so the message of that case begins with
        // "sub-chunk" and is searched for as it stands. The others must follow the named prefix.
        const bool byName = std::strncmp(c.message, "sub-chunk", 9) != 0;
        EXPECT_NE(text.find(byName ? std::string(named) + c.message : std::string(c.message)),
                  std::string::npos)
            << text;
    }
    // Unharmed, the same collection loads.
    LoadedBounds whole({sound, target});
    EXPECT_EQ(CG::Lookup(Name("target")), whole.At(1));
}

TEST_F(CollisionBounds, ASubChunkThatOverrunsItsChunkEndsTheWalk) {
    ReleasePrintCapture capture;
    {
        LoadedBounds b({MakeCollection("first", {MakeNode("r", -1, kBox)}),
                        MakeCollection("second", {MakeNode("r", -1, kBox)})},
                       [](std::vector<uint8_t> &bytes, const std::vector<BoundsPlacement> &p) {
                           // The second sub-chunk claims 64 KiB, more than its container holds.
                           // The place of anything after it depends on that size, so the walk has
                           // to stop there, while the first collection has already been taken.
                           PutI32(bytes, p[1].mSubChunk + 4, 0x10000);
                       });
        EXPECT_NE(CG::Lookup(Name("first")), nullptr);
        EXPECT_EQ(CG::Lookup(Name("second")), nullptr);
    }
    EXPECT_NE(
        capture.Text().find("its sub-chunk list is damaged after sub-chunk 1: chunk overruns its parent"),
        std::string::npos)
        << capture.Text();
}

TEST_F(CollisionBounds, AChunkOutsideTheArenaIsRefused) {
    std::vector<uint8_t> bytes = BoundsChunkBytes({MakeCollection("outside", {MakeNode("r", -1, kBox)})}, 0);
    // The container header and the sub-chunk header take 8 bytes each, so with the array aligned
    // to 16 the collection lies at offset 16 with no padding. The look at fIsResolved below relies
    // on that.
    alignas(16) static uint8_t outside[512];
    ASSERT_LE(bytes.size(), sizeof(outside));
    std::memcpy(outside, bytes.data(), bytes.size());
    LoadedBounds inside({MakeCollection("inside", {MakeNode("r", -1, kBox)})});
    ReleasePrintCapture capture;
    // The chunk counts as handled even though it is refused; only the lookup and the printed text
    // tell the difference.
    EXPECT_EQ(LoaderBounds(reinterpret_cast<bChunk *>(outside)), 1);
    EXPECT_EQ(CG::Lookup(Name("outside")), nullptr);
    EXPECT_NE(capture.Text().find("refused: it does not lie in the memory arena"), std::string::npos);
    EXPECT_EQ(reinterpret_cast<CG::Collection *>(outside + 16)->fIsResolved, 0);
    // Its unload takes nothing: the loaded pack is still found.
    EXPECT_EQ(UnloaderBounds(reinterpret_cast<bChunk *>(outside)), 1);
    EXPECT_EQ(CG::Lookup(Name("inside")), inside.At(0));
}

// ---------------------------------------------------------------- bodies

const char *kSurfaces = R"(
vault boundsurfaces
type unsigned_char 1 u8
class simsurface
field WheelEffectIntensity unsigned_char
collection simsurface default
collection simsurface null
collection simsurface unknown
collection simsurface road
collection simsurface asphalt parent road
)";

// Adds a small surface vault and a body's owner to the empty-list check of its base. The fake body
// writes each piece of geometry it is given to mLog, and the tests compare that log with lines
// built by Primitive and Mesh.
class BoundsOnBodies : public CollisionBounds {
protected:
    void SetUp() override {
        // The surface collections the tests name live in this vault, so it has to be loaded before
        // the surface system is started.
        mVault = Load(kSurfaces, mGC);
        ASSERT_TRUE(mVault.mOk);
        SimSurface::InitSystem();
    }
    void TearDown() override {
        ForgetSurfaces();
        Unload(mVault);
        // This override replaces the base version, so the check that no pack is left has to be
        // called by name.
        CollisionBounds::TearDown();
    }
    static const Attrib::Collection *Surface(const char *name) {
        return Attrib::FindCollection(SimSurface::ClassKey(), Attrib::StringToKey(name));
    }
    // Builds the text the fake body logs for a primitive. Vectors come in as finished text, so the
    // expected numbers must be spelled exactly as the log prints them.
    std::string Primitive(const char *name, const char *half, const char *radius, const char *offset,
                          const char *axis, const char *w, unsigned flags) {
        return "Primitive(" + std::to_string(stringhash32(name)) + "," + half + "," + radius + "," + offset +
               "," + axis + "," + w + "," + std::to_string(flags) + ")";
    }
    // "in place" stands for vertices read straight from the pack, "copy" for vertices first moved
    // into the node's frame.
    std::string Mesh(const char *name, int count, unsigned flags, bool inPlace) {
        return "Mesh(" + std::to_string(stringhash32(name)) + "," + std::to_string(count) + "," +
               std::to_string(flags) + "," + (inPlace ? "in place" : "copy") + ")";
    }
    // Declared before the vault that is loaded with it, so it is destroyed after the vault.
    CountingGC mGC;
    LoadedVault mVault;
    Log mLog;
    UCOM::Object mOwner;
};

// The same node is added twice. AddTo makes it the body's frame, so its offset and turn vanish and
// its vertices are moved to match. AddNode treats it as a child, so all three are kept.
TEST_F(BoundsOnBodies, ARootIsTheBodysFrameAndAChildKeepsItsPlace) {
    constexpr uint16_t both = kSolid | CG::kBounds_MeshVsGround;
    BoundsNode root = MakeNode("body", -1, both, 1, 2, 3, 0.5f, 0.25f, 1);
    root.mOrientation[1] = 0.6f; // a turn about y, 0.6 / 0.8
    root.mOrientation[3] = 0.8f;
    BoundsCollection c = MakeCollection(
        "car", {root, MakeNode("skirt", 0, CG::kBounds_Internal | kSolid), MakeNode("badge", 0, 0)});
    // The first vertex lies on the node's position and the second 1 away along z, so in the node's
    // frame they should come out as the origin and a point at distance 1.
    c = WithCloud(c, 0, {{1, 2, 3, 1}, {1, 2, 4, 0}});
    LoadedBounds b({c});
    const CG::Collection *car = b.At(0);
    const SimSurface road(Surface("road"));
    Boundable body(&mOwner, mLog);

    // Its children are all internal or empty: the node itself is added as the root.
    ASSERT_EQ(car->AddTo(&body, car->GetRoot(), road, true), 1);
    EXPECT_EQ(mLog, (Log{Primitive("body", "(0.5,0.25,1)", "1", "(0,0,0)", "(0,0,0)", "1", both),
                         Mesh("body", 2, both, false)}));
    // The vertices are moved into the node's frame: its position becomes the origin.
    ASSERT_EQ(body.mMeshVertices.size(), 1u);
    const UMath::Vector4 &v0 = body.mMeshVertices[0][0], &v1 = body.mMeshVertices[0][1];
    EXPECT_NEAR(v0.x, 0, 1e-5f);
    EXPECT_NEAR(v0.y, 0, 1e-5f);
    EXPECT_NEAR(v0.z, 0, 1e-5f);
    EXPECT_EQ(v0.w, 1.0f);
    EXPECT_NEAR(std::sqrt(v1.x * v1.x + v1.y * v1.y + v1.z * v1.z), 1.0f, 1e-4f);
    EXPECT_NEAR(v1.y, 0, 1e-5f);
    // Only the direction changes. With y = 0.6 and w = 0.8 the cosine of the turn is 0.64 - 0.36 =
    // 0.28, so z goes from 1 to 0.28 whichever way the turn is applied.
    EXPECT_NE(v1.z, 1.0f); // turned with the node
    EXPECT_EQ(body.mSurfaces[0], Surface("road"));

    // Added as a child, the same node keeps its offset, its turn and its vertices.
    mLog.clear();
    ASSERT_EQ(car->AddNode(&body, car->GetRoot(), road, true), 1);
    // The turn does not come back as exactly 0.6 and 0.8. The logged values are 19660 / 32767 and
    // 26214 / 32767, the nearest steps of a signed 16-bit fraction.
    EXPECT_EQ(mLog,
              (Log{Primitive("body", "(0.5,0.25,1)", "1", "(1,2,3)", "(0,0.599994,0)", "0.800012", both),
                   Mesh("body", 2, both, true)}));
    // No copy is made in this case: the body holds the pack's own vertex pointer, which is good
    // only while the pack stays loaded.
    EXPECT_EQ(body.mMeshes.back(), car->GetPointCloud(car->GetRoot())->fPList.get());

    // A body that takes no primitive still takes the mesh.
    body.mAccept = 0;
    EXPECT_EQ(car->AddNode(&body, car->GetRoot(), road, true), 1);
    EXPECT_EQ(car->AddNode(&body, b.Record(0, 2), road, true), 0); // nothing to add
    EXPECT_EQ(car->AddTo(&body, nullptr, road, true), 0);
}

TEST_F(BoundsOnBodies, WithChildrenOnlyTheAddableChildrenAreAdded) {
    // The leg is the only child that can be added. The internal one is passed over although it is
    // solid, and since one child was added the root itself is not.
    LoadedBounds b({MakeCollection(
        "prop", {MakeNode("root", -1, kSolid), MakeNode("inner", 0, CG::kBounds_Internal | kSolid),
                 MakeNode("leg", 0, kBox | CG::kBounds_PrimVsGround, 0, -1, 0, 0.1f, 1, 0.2f)})});
    Boundable body(&mOwner, mLog);
    const SimSurface road(Surface("road"));
    ASSERT_EQ(b.At(0)->AddTo(&body, b.At(0)->GetRoot(), road, true), 1);
    EXPECT_EQ(mLog, (Log{Primitive("leg", "(0.1,1,0.2)", "1", "(0,-1,0)", "(0,0,0)", "1", kBox | 8)}));
    // Without children requested, the root alone.
    mLog.clear();
    ASSERT_EQ(b.At(0)->AddTo(&body, b.At(0)->GetRoot(), road, false), 1);
    EXPECT_EQ(mLog, (Log{Primitive("root", "(0.5,0.5,0.5)", "0.5", "(0,0,0)", "(0,0,0)", "1", kSolid)}));
}

// The node sits at y = 5 without a turn, so each vertex loses 5 in y and keeps its x. With no
// rotation the results are exact and can be compared without a tolerance.
TEST_F(BoundsOnBodies, ARootCloudOfManyVerticesIsMovedWhole) {
    std::vector<std::array<float, 4>> cloud;
    for (int i = 0; i < 40; ++i)
        cloud.push_back({static_cast<float>(i), 5, 0, 1});
    BoundsCollection c =
        WithCloud(MakeCollection("big", {MakeNode("root", -1, CG::kBounds_MeshVsGround, 0, 5, 0)}), 0, cloud);
    LoadedBounds b({c});
    Boundable body(&mOwner, mLog);
    ASSERT_EQ(b.At(0)->AddTo(&body, b.At(0)->GetRoot(), SimSurface(Surface("road")), false), 1);
    ASSERT_EQ(body.mMeshVertices.size(), 1u);
    ASSERT_EQ(body.mMeshVertices[0].size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(body.mMeshVertices[0][i].x, static_cast<float>(i));
        EXPECT_EQ(body.mMeshVertices[0][i].y, 0.0f);
    }
}

TEST_F(BoundsOnBodies, ANodesOwnSurfaceOrTheCallers) {
    auto node = [](const char *name, const char *surface) {
        BoundsNode n = MakeNode(name, 0, kSolid);
        // A key of 0 means that the node names no surface of its own.
        n.mSurface = surface ? Attrib::StringToKey(surface) : 0;
        return n;
    };
    LoadedBounds b(
        {MakeCollection("surfaces", {MakeNode("root", -1, 0), node("own", "asphalt"), node("none", nullptr),
                                     node("gravel", "gravel"), node("null", "null")})});
    Boundable body(&mOwner, mLog);
    ASSERT_EQ(b.At(0)->AddTo(&body, b.At(0)->GetRoot(), SimSurface(Surface("road")), true), 1);
    // In node order: asphalt is found and used; no key falls back to the caller's road; gravel has
    // a key but no collection in the vault and becomes unknown; null gives way to the caller's
    // road as well.
    EXPECT_EQ(body.mSurfaces, (std::vector<const Attrib::Collection *>{Surface("asphalt"), Surface("road"),
                                                                       Surface("unknown"), Surface("road")}));
}

// ---------------------------------------------------------------- joints

struct JointBody : UCOM::Object {
    JointBody(Log &log, const CG::Bounds *node, bool entity = true) : mBoundable(this, log) {
        mBoundable.mNode = node;
        if (entity)
            mEntity = new Fakes::DynamicsEntity(this);
    }
    ~JointBody() override {
        // Joints sit in a global list and point at their entities, so they are released before the
        // entity is deleted. This also empties the list for the next case.
        Dynamics::Articulation::Release(mEntity);
        delete mEntity;
    }
    Boundable mBoundable;
    IDynamicsEntity *mEntity = nullptr;
};

TEST_F(CollisionBounds, AJointAtNamedNodesWithItsConstraints) {
    using namespace Dynamics::Articulation;
    constexpr uint16_t both = CG::kBounds_Constraint_Conical | CG::kBounds_Constraint_Prismatic;
    // Only the flags of the post change between the cases. Both posts are children of their side's
    // hitch and share the name "post", by which the two sides are matched.
    const auto female = [](uint16_t postFlags) {
        return MakeCollection("tractor", {MakeNode("", -1, 0),
                                          MakeNode("hitch", 0, CG::kBounds_Joint_Female, 0, 0.5f, -2),
                                          MakeNode("post", 1, postFlags, 0, 0, 0, 1, 1, 1),
                                          MakeNode("loose", 1, CG::kBounds_Constraint_Prismatic)});
    };
    const BoundsCollection male = MakeCollection(
        "trailer", {MakeNode("", -1, 0), MakeNode("hitch", 0, CG::kBounds_Joint_Male, 0, 0.5f, 2.5f),
                    MakeNode("post", 1, CG::kBounds_Male_Post, 0, 0, 0, 0.1f, 0.5f, 0.1f)});
    struct Case {
        const char *name;
        uint16_t postFlags;
        eConstraint type;
    };
    const Case cases[] = {{"both constraint flags", both, CONICAL},
                          {"conical", CG::kBounds_Constraint_Conical, CONICAL},
                          {"prismatic", CG::kBounds_Constraint_Prismatic, PRISMATIC}};
    Log log;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the bodies, so it is destroyed after them: the joints go first, then the
        // pack whose nodes the bodies refer to.
        LoadedBounds b({female(c.postFlags), male});
        JointBody tractor(log, b.Record(0, 0)), trailer(log, b.Record(1, 0));
        UMath::Vector3 leverF, leverM;
        ASSERT_EQ(CG::CreateJoint(&tractor.mBoundable, Name("hitch"), &trailer.mBoundable, Name("hitch"),
                                  &leverF, &leverM, JF_IMMOBILE_MALE),
                  1);
        // Each lever is the position of the hitch node in its own body.
        EXPECT_EQ(V(leverF), "(0,0.5,-2)");
        EXPECT_EQ(V(leverM), "(0,0.5,2.5)");
        ASSERT_EQ(Joints.CountElements(), 1);
        const Joint *joint = Joints.GetHead();
        EXPECT_EQ(joint->mFemale.GetEntity(), tractor.mEntity);
        EXPECT_EQ(joint->mMale.GetEntity(), trailer.mEntity);
        EXPECT_TRUE(joint->mMale.IsImmobile());
        EXPECT_FALSE(joint->mFemale.IsImmobile());
        // "loose" has no post on the male side and adds nothing.
        ASSERT_EQ(joint->mConstraints.CountElements(), 1);
        const Constraint *k = joint->mConstraints.GetHead();
        // With both flags set, conical wins over prismatic.
        EXPECT_EQ(k->mType, c.type);
        EXPECT_EQ(k->mFemale, &joint->mFemale);
        // atan2(1 m, 2 m) both ways.
        EXPECT_NEAR(k->mInnerA * 360.0f, 26.565f, 0.001f);
        EXPECT_NEAR(k->mOuterA * 360.0f, 26.565f, 0.001f);
        // The post's own y axis, as long as the post (2 x 0.5 m).
        EXPECT_EQ(V(k->mPost), "(0,1,0)");
    }
}

TEST_F(CollisionBounds, NoJointWithoutBothNodesAndBothEntities) {
    LoadedBounds b(
        {MakeCollection("f", {MakeNode("", -1, 0), MakeNode("hitch", 0, CG::kBounds_Joint_Female),
                              MakeNode("ring", 0, 0)}),
         MakeCollection("m", {MakeNode("", -1, 0), MakeNode("hitch", 0, CG::kBounds_Joint_Male)})});
    Log log;
    // noEntity uses the same sound male node as m, and noNode has an entity but no geometry, so
    // each fails for its one lacking part.
    JointBody f(log, b.Record(0, 0)), m(log, b.Record(1, 0)), noEntity(log, b.Record(1, 0), false),
        noNode(log, nullptr);
    struct Case {
        const char *name;
        JointBody &female;
        const char *femaleNode;
        JointBody &male;
        const char *maleNode;
    };
    const Case cases[] = {
        {"male node missing", f, "hitch", m, "tow"},  {"female node without the flag", f, "ring", m, "hitch"},
        {"reversed", m, "hitch", f, "hitch"},         {"no dynamics entity", f, "hitch", noEntity, "hitch"},
        {"no geometry", noNode, "hitch", m, "hitch"},
    };
    for (const Case &c : cases) {
        UMath::Vector3 out(9, 9, 9);
        EXPECT_EQ(CG::CreateJoint(&c.female.mBoundable, Name(c.femaleNode), &c.male.mBoundable,
                                  Name(c.maleNode), &out, nullptr, 0),
                  0)
            << c.name;
        EXPECT_TRUE(Dynamics::Articulation::Joints.IsEmpty()) << c.name;
    }
    // The pair used in the refusals does join when asked properly, which shows that they came from
    // the arguments. The lever outputs may be null.
    EXPECT_EQ(
        CG::CreateJoint(&f.mBoundable, Name("hitch"), &m.mBoundable, Name("hitch"), nullptr, nullptr, 0), 1);
}

// ---------------------------------------------------------------- cars

struct CarCase {
    const char *name;
    std::vector<BoundsNode> nodes;
    std::vector<uint16_t> flags; // by node, after the pass
};

// Loads the nodes as one collection, runs the pass over its root and copies the flags out, because
// the pack is unloaded when this returns. Records are asked for by node number, so the result
// lines up with the input whatever the order in memory.
std::vector<uint16_t> Prepared(const std::vector<BoundsNode> &nodes) {
    LoadedBounds b({MakeCollection("car", nodes)});
    PVehicle::PrepareVehicleCollisionGeometryR(b.Record(0, 0), "test car", UCrc32::kNull);
    std::vector<uint16_t> out;
    for (size_t i = 0; i < nodes.size(); ++i)
        out.push_back(b.Record(0, static_cast<int>(i))->fFlags);
    return out;
}

// Each expected list gives the flags by node. The starting flags are mostly arbitrary, so a value
// that survives, such as kBox + 1 or 9, marks a node the pass left alone.
TEST_F(CollisionBounds, CarFlagsComeFromTheNodesNames) {
    constexpr uint16_t kSphere = CG::kBounds_Sphere, kMesh = CG::kBounds_MeshVsGround;
    // In the first case the parent's name outweighs the shape: a sphere under TRUNK gets 0x4E, the
    // same as a box under HOOD, while a sphere directly under BODY gets 0x82. Among the unnamed
    // boxes only the first three children take part, so a fourth keeps its flags even when it is
    // the highest and largest. With just two, height is not compared: the first gets 0x46 although
    // the second lies higher. WING, a name of no entry, gets the same 0x46 as an unnamed first
    // child.
    const CarCase cases[] = {
        {"names, and unnamed children by their parent and shape",
         {MakeNode("BODY", -1, 1), MakeNode("HOOD", 0, 1), MakeNode("", 1, kBox), MakeNode("SPOILER", 0, 1),
          MakeNode("", 0, kSphere), MakeNode("", 0, kMesh), MakeNode("TRUNK", 0, 1),
          MakeNode("", 6, kSphere)},
         {0x40, 0x60, 0x4E, 0x6E, 0x82, 0x50, 0x60, 0x4E}},
        // X is highest and largest: the chassis is the larger of the others
        // (Z), the remaining one (Y) the blocker; the last node is left alone.
        {"chassis top, chassis, then the blocker",
         {MakeNode("", -1, 1), MakeNode("", 0, kBox, 0, 2, 0, 1, 1, 1),
          MakeNode("", 0, kBox, 0, 1.5f, 0, 0.2f, 0.5f, 0.2f),
          MakeNode("", 0, kBox, 0, 0, 0, 0.8f, 0.8f, 0.8f), MakeNode("", 0, kBox + 1, 0, 9, 0, 3, 3, 3)},
         {0x40, 0x46, 0x4040, 0x46, kBox + 1}},
        {"two unnamed children: the first is the chassis top",
         {MakeNode("", -1, 1), MakeNode("", 0, kBox, 0, 0, 0), MakeNode("", 0, kBox + 1, 0, 5, 0)},
         {0x40, 0x46, kBox + 1}},
        {"ties go to the first",
         {MakeNode("", -1, 1), MakeNode("", 0, 3), MakeNode("", 0, 5), MakeNode("", 0, 7),
          MakeNode("", 0, 9)},
         {0x40, 0x46, 0x46, 0x4040, 9}},
        {"a name of no entry",
         {MakeNode("", -1, 1), MakeNode("WING", 0, 3), MakeNode("MESH", 0, 5)},
         {0x40, 0x46, 0x50}},
    };
    for (const CarCase &c : cases)
        EXPECT_EQ(Prepared(c.nodes), c.flags) << c.name;
}

TEST_F(CollisionBounds, CarTreesOfAnySizeAndTheSwitch) {
    // More nodes than the original walk could record, and a deep chain.
    std::vector<BoundsNode> wide = {MakeNode("", -1, 1)};
    for (int i = 0; i < 80; ++i)
        wide.push_back(MakeNode(i % 2 ? "SIDE_MIRROR_LEFT" : "EXHAUST", 0, 1));
    // The four unnamed nodes come after 80 named ones, and the named ones do not use up their
    // places: the first is highest, the second the larger of the remaining two, the third the
    // blocker, and the fourth stays as it was.
    wide.push_back(MakeNode("", 0, kBox, 0, 3, 0));
    wide.push_back(MakeNode("", 0, kBox, 0, 1, 0, 2, 2, 2));
    wide.push_back(MakeNode("", 0, kBox));
    wide.push_back(MakeNode("", 0, kBox + 1));
    std::vector<uint16_t> flags = Prepared(wide);
    // Node 0 is the root, so loop step 0 above made node 1. Odd nodes are therefore EXHAUST with
    // 0x68 and even ones SIDE_MIRROR_LEFT with 0x6A.
    for (int i = 1; i <= 80; ++i)
        EXPECT_EQ(flags[i], (i - 1) % 2 ? 0x6A : 0x68) << i;
    EXPECT_EQ(std::vector<uint16_t>(flags.end() - 4, flags.end()),
              (std::vector<uint16_t>{0x46, 0x46, 0x4040, kBox + 1}));

    std::vector<BoundsNode> chain = {MakeNode("", -1, 1)};
    // Each node is the only child of the one before it, giving a tree 3000 levels deep; the last
    // node shows that the pass reached the bottom.
    for (int i = 1; i < 3000; ++i)
        chain.push_back(MakeNode("BUMPER_REAR", i - 1, 1));
    flags = Prepared(chain);
    EXPECT_EQ(flags[0], 0x40);
    EXPECT_EQ(flags[2999], 0x6E);

    // With the switch off the pass must leave the flags as loaded. The switch is global, so it is
    // set back for later tests, and EXPECT is used because an ASSERT that failed would return
    // before that.
    g_FixCarCollisionVolumes = 0;
    EXPECT_EQ(Prepared({MakeNode("", -1, 1), MakeNode("HOOD", 0, 1)}), (std::vector<uint16_t>{1, 1}));
    g_FixCarCollisionVolumes = 1;
}

} // namespace
