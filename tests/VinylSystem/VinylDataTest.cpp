/*
 * Loads vinyl, metadata and skin-region chunks built in memory and checks lookups, refusals, moves
 * and unloading, along with livery numbers, the allocator and the text parsers. A test typically
 * describes its data as a source or table struct, has a writer turn it into chunk bytes, holds
 * them aligned in ChunkBytes and passes the chunk found by id to a loader. The results are read
 * through two globals, gVinylManager and TheSkinRegionDatabase, which the fixture resets after
 * each of its tests. Damaged input is made by changing one thing in good data, and the printed
 * message is checked along with the result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../NokraMemory/PoolTestSupport.hpp"
#include "../Sequencer/PrintCapture.hpp"
#include "../Support/CarInfoSupport.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bStringHash.hpp"
#include "VinylSystem/VinylData.hpp"
#include "World/CarLoader.hpp"
#include "tools/lib/VinylDataWriter.hpp"

using namespace VinylSystem;

namespace {

VinylPathSetSource Triangle() {
    VinylPathSetSource s;
    s.Fill = FillEffect{};
    VinylPathSource p;
    // Two segments after the start point: 2 + 2 * 6 = 14 floats, or seven vectors. The shape
    // hardly matters here, as these tests load path sets without drawing them.
    p.Points = {0.1f, 0.1f, 0.4f, 0.1f, 0.6f, 0.1f, 0.9f, 0.1f, 0.7f, 0.5f, 0.6f, 0.7f, 0.5f, 0.9f};
    s.Paths.push_back(p);
    return s;
}

VinylSource TwoSets() {
    VinylSource v;
    v.PathSets = {Triangle(), Triangle()};
    return v;
}

// A chunk file held on a 16-byte boundary, with its first chunk of an id.
struct ChunkBytes {
    std::vector<uint8_t> Storage;
    // Points into Storage, past the bytes skipped for alignment. Moving the struct keeps the heap
    // buffer and so the pointer; a copy would point into the buffer of its source, so hold these
    // by reference or move them.
    uint8_t *Data = nullptr;
    size_t Size = 0;

    explicit ChunkBytes(const std::vector<uint8_t> &bytes) { Place(bytes); }
    void Place(const std::vector<uint8_t> &bytes) {
        // The 16 spare bytes cover the largest skip of 15. With an address ending in 8 the data
        // starts 8 bytes in; an aligned one skips nothing, thanks to the outer mask.
        Storage.assign(bytes.size() + 16, 0);
        const uintptr_t base = reinterpret_cast<uintptr_t>(Storage.data());
        Data = Storage.data() + ((16 - (base & 15)) & 15);
        std::memcpy(Data, bytes.data(), bytes.size());
        Size = bytes.size();
    }
    // Looks at top-level chunks only and starts from the front on each call, so it can be asked
    // again for the same chunk. Returns null if the id does not occur.
    bChunk *Find(unsigned int id) {
        bChunkWalker walker(Data, static_cast<int>(Size));
        while (bChunk *c = walker.Next())
            if (c->GetID() == id)
                return c;
        return nullptr;
    }
};

std::vector<uint8_t> VinylBytes(const VinylSource &source, const VinylChunkOptions &options) {
    ChunkWriter w;
    WriteVinylChunk(w, source, options);
    return w.Bytes();
}

// Searching again one character further on counts overlapping matches too, which does not matter
// for the long messages looked for here.
int Count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class VinylData : public ::testing::Test {
protected:
    // The chunks are locals of the test body and are gone by now, while the globals could still
    // refer to them. Clearing the movement offset also covers a test that an ASSERT ended halfway
    // through a move.
    void TearDown() override {
        gVinylManager = VinylManager();
        TheSkinRegionDatabase.Reset();
        ChunkMovementOffset = 0;
    }
};

TEST_F(VinylData, AVinylLoadsRegistersAndUnloads) {
    VinylChunkOptions o;
    o.NameHash = bStringHash("ORB");
    ChunkBytes bytes(VinylBytes(TwoSets(), o));
    bChunk *chunk = bytes.Find(kVinylChunkID);
    ASSERT_NE(chunk, nullptr);
    ASSERT_EQ(LoaderVinyl(chunk), 1);
    // The vinyl is found by the name hash stored in its record, not by anything given to the
    // loader.
    Vinyl *v = gVinylManager.GetVinyl(o.NameHash);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_NumPathSets, 2u);
    ASSERT_NE(v->GetPathSet(1), nullptr);
    EXPECT_EQ(v->GetPathSet(1)->m_NumPaths, 1);
    // A hash that was not loaded gives null, not a neighbouring vinyl.
    EXPECT_EQ(gVinylManager.GetVinyl(o.NameHash + 1), nullptr);
    UnloaderVinyl(chunk);
    EXPECT_EQ(gVinylManager.GetVinyl(o.NameHash), nullptr);
    EXPECT_EQ(gVinylManager.GetNumLoadedVinyls(), 0);
}

TEST_F(VinylData, VinylsListInLoadOrderAndLeaveFromTheMiddle) {
    std::vector<ChunkBytes> chunks;
    for (uint32_t h : {1u, 2u, 3u}) {
        VinylChunkOptions o;
        o.NameHash = h;
        chunks.emplace_back(VinylBytes(TwoSets(), o));
    }
    // Loading in a second loop means all three chunks are in place before the first is registered.
    for (ChunkBytes &c : chunks)
        ASSERT_EQ(LoaderVinyl(c.Find(kVinylChunkID)), 1);
    EXPECT_EQ(gVinylManager.GetNumLoadedVinyls(), 3);
    // Taking out the middle one checks that the list joins its two neighbours: 1 and 3 must both
    // still be found.
    UnloaderVinyl(chunks[1].Find(kVinylChunkID));
    EXPECT_EQ(gVinylManager.GetNumLoadedVinyls(), 2);
    EXPECT_NE(gVinylManager.GetVinyl(1), nullptr);
    EXPECT_EQ(gVinylManager.GetVinyl(2), nullptr);
    EXPECT_NE(gVinylManager.GetVinyl(3), nullptr);
    // Unloading again leaves the list alone.
    UnloaderVinyl(chunks[1].Find(kVinylChunkID));
    EXPECT_EQ(gVinylManager.GetNumLoadedVinyls(), 2);
}

TEST_F(VinylData, DamagedVinylChunksAreRefusedWithOneMessageEach) {
    struct Case {
        const char *name;
        VinylChunkOptions options;
        int pathSets;
        const char *message;
    };
    // Builds options with a fixed hash and lets the case change them, so an entry in the table
    // states nothing but its damage. The fixed hash is the one looked up below to show that
    // nothing was registered.
    auto with = [](auto f) {
        VinylChunkOptions o;
        o.NameHash = 0x1234;
        f(o);
        return o;
    };
    const Case cases[] = {
        {"fewer path sets than the count", with([](VinylChunkOptions &o) { o.NumPathSetsOverride = 3; }), 2,
         "fewer path sets"},
        {"more path sets than the count", with([](VinylChunkOptions &o) {
             // The table is shortened to match the lowered count. Otherwise the size of the table
             // would disagree as well, and the case would no longer be about the two path sets
             // alone.
             o.NumPathSetsOverride = 1;
             o.TableWordsOverride = 1;
         }),
         2, "more path sets"},
        {"table too short for the count", with([](VinylChunkOptions &o) { o.TableWordsOverride = 1; }), 2,
         "path-set table does not hold"},
        {"table before the record", with([](VinylChunkOptions &o) { o.TableFirst = true; }), 2,
         "table before the vinyl record"},
        {"short record", with([](VinylChunkOptions &o) { o.RecordSizeOverride = 28; }), 2, "not 32 bytes"},
        {"huge count", with([](VinylChunkOptions &o) {
             // At four bytes a slot this count needs 2^32 bytes, which is 0 in 32-bit arithmetic.
             // It has to be refused by its range and not by a product compared with the table
             // size.
             o.NumPathSetsOverride = 0x40000000;
             o.TableWordsOverride = 2;
         }),
         2, "out of range"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VinylSource source = TwoSets();
        source.PathSets.resize(static_cast<size_t>(c.pathSets), Triangle());
        ChunkBytes bytes(VinylBytes(source, c.options));
        PrintCapture capture;
        EXPECT_EQ(LoaderVinyl(bytes.Find(kVinylChunkID)), 0);
        EXPECT_EQ(gVinylManager.GetVinyl(0x1234), nullptr);
        // Exactly one message may name the chunk; a second would mean that the loader went on
        // after refusing it.
        EXPECT_EQ(Count(capture.Get(), "vinyl chunk 0x8003CE00"), 1) << capture.Get();
        EXPECT_NE(capture.Get().find(c.message), std::string::npos) << capture.Get();
    }
    // A damaged path set is named through its vinyl.
    VinylSource bad = TwoSets();
    // A triangle has seven vectors, so a count of 2 contradicts them. The first path set stays
    // good, so the loader must get as far as the second.
    bad.PathSets[1].NumVectorsOverride = 2;
    ChunkBytes bytes(VinylBytes(bad, with([](VinylChunkOptions &) {})));
    PrintCapture capture;
    EXPECT_EQ(LoaderVinyl(bytes.Find(kVinylChunkID)), 0);
    // The hash set by the helper, 0x1234, is printed with eight digits.
    EXPECT_NE(capture.Get().find("vinyl 0x00001234"), std::string::npos) << capture.Get();
    EXPECT_EQ(gVinylManager.GetNumLoadedVinyls(), 0);
}

TEST_F(VinylData, TableSlotsNoPathSetFilledReachNothing) {
    // A count of three with two path sets: the third slot keeps what the file
    // put there, here a misaligned offset into the chunk itself.
    VinylChunkOptions o;
    o.NameHash = 0x1234;
    o.NumPathSetsOverride = 3;
    ChunkBytes bytes(VinylBytes(TwoSets(), o));
    bChunk *chunk = bytes.Find(kVinylChunkID);
    ASSERT_NE(chunk, nullptr);
    bChunk *table = nullptr;
    // Walks the payload of the vinyl chunk, because the table is a sub-chunk and Find would not
    // reach it.
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    while (bChunk *sub = walker.Next())
        if (sub->GetID() == kVinylPathSetTableID)
            table = sub;
    ASSERT_NE(table, nullptr);
    // Three slots of four bytes. The size is checked because the write below goes to byte 8, the
    // third slot.
    ASSERT_EQ(table->GetSize(), 12);
    // An offset to the table itself, plus 2 to put it off its boundary. Reading a path set through
    // it would read table bytes.
    const uint32_t stale = bArenaOffset(table->GetData()) + 2;
    std::memcpy(table->GetData() + 8, &stale, 4);
    // Vinyl::Load is called directly here and accepts the vinyl, so GetPathSet has to answer null
    // for the slot that no path set filled.
    Vinyl *v = Vinyl::Load(chunk);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->GetPathSet(1), nullptr);
    EXPECT_EQ(v->GetPathSet(2), nullptr);
    // After the unload the third slot is written again, so the loader below meets the same value
    // there as the direct load did.
    Vinyl::Unload(chunk);
    // Through the loader it is refused once, before anything converts it.
    std::memcpy(table->GetData() + 8, &stale, 4);
    PrintCapture capture;
    EXPECT_EQ(LoaderVinyl(chunk), 0);
    EXPECT_EQ(Count(capture.Get(), "fewer path sets"), 1) << capture.Get();
    EXPECT_EQ(gVinylManager.GetNumLoadedVinyls(), 0);
}

TEST_F(VinylData, AMovedVinylChunkIsReResolvedWithoutSecondVerification) {
    std::vector<ChunkBytes> chunks;
    for (uint32_t h : {10u, 11u, 12u}) {
        VinylChunkOptions o;
        o.NameHash = h;
        chunks.emplace_back(VinylBytes(TwoSets(), o));
        // Loading while the vector still grows works because a ChunkBytes that is moved keeps its
        // heap buffer; the chunk addresses known to the manager stay valid.
        ASSERT_EQ(LoaderVinyl(chunks.back().Find(kVinylChunkID)), 1);
    }
    // The middle vinyl moves; its old bytes are then wiped.
    ChunkBytes &middle = chunks[1];
    // The copy is taken after loading, so it carries the references and list links as they were
    // set up for the old address.
    std::vector<uint8_t> copy(middle.Data, middle.Data + middle.Size);
    ChunkBytes moved(copy);
    ChunkMovementOffset = moved.Data - middle.Data;
    bChunk *again = moved.Find(kVinylChunkID);
    // The moved vinyl is the registered one plus the distance between the two buffers. The lookup
    // runs before the reload, while the manager still knows the old address.
    Vinyl *movedVinyl =
        reinterpret_cast<Vinyl *>(reinterpret_cast<char *>(gVinylManager.GetVinyl(11)) + ChunkMovementOffset);
    // A second verification would refuse this count.
    movedVinyl->m_NumPathSets = 2;
    ASSERT_EQ(LoaderVinyl(again), 1);
    ChunkMovementOffset = 0;
    // With the old bytes overwritten, a link or reference that still leads there would read 0xEE
    // bytes and fail the checks below.
    std::memset(middle.Data, 0xEE, middle.Size);
    ASSERT_EQ(gVinylManager.GetVinyl(11), movedVinyl);
    // Still three: reloading a moved chunk replaces its entry and does not add a fourth.
    EXPECT_EQ(gVinylManager.GetNumLoadedVinyls(), 3);
    PathSet *set = movedVinyl->GetPathSet(1);
    ASSERT_NE(set, nullptr);
    // Together with the next line this places the path set inside the new buffer, so its table
    // slot was resolved again.
    EXPECT_GE(reinterpret_cast<uint8_t *>(set), moved.Data);
    EXPECT_LT(reinterpret_cast<uint8_t *>(set), moved.Data + moved.Size);
    EXPECT_EQ(set->m_NumPaths, 1);
    // Removing the moved vinyl from the middle and then finding 12 checks the links on both sides
    // of it.
    UnloaderVinyl(again);
    EXPECT_EQ(gVinylManager.GetNumLoadedVinyls(), 2);
    EXPECT_NE(gVinylManager.GetVinyl(12), nullptr);
}

TEST_F(VinylData, MetadataLookups) {
    ChunkWriter w;
    // The hashes are given out of order on purpose. Index 0 is later expected to be 0x10 and the
    // last index 0x30, so the entries must come back sorted by hash.
    WriteVinylMetadataChunk(w, {{0x30, 2.0f}, {0x10, 0.5f}, {0x20, 1.5f}});
    ChunkBytes bytes(w.Bytes());
    // With no metadata loaded the aspect ratio is 1, the same answer an unknown hash gets after
    // loading.
    EXPECT_EQ(gVinylManager.GetVinylAspectRatio(0x20), 1.0f);
    ASSERT_EQ(VinylMetadataLoader(bytes.Find(kVinylMetadataID)), 1);
    const int count = gVinylManager.GetNumMetadataEntries();
    ASSERT_EQ(count, 3);
    EXPECT_EQ(gVinylManager.GetNameHashFromIndex(0), 0x10u);
    EXPECT_EQ(gVinylManager.GetNameHashFromIndex(static_cast<short>(count - 1)), 0x30u);
    // Both ends just outside the range 0 to 2 give hash 0 instead of reading past the entries.
    EXPECT_EQ(gVinylManager.GetNameHashFromIndex(-1), 0u);
    EXPECT_EQ(gVinylManager.GetNameHashFromIndex(static_cast<short>(count)), 0u);
    EXPECT_EQ(gVinylManager.GetIndexFromNameHash(0x20), 1);
    // 0x25 falls between two existing entries, so a search that returned the nearest one would be
    // caught.
    EXPECT_EQ(gVinylManager.GetIndexFromNameHash(0x25), -1);
    EXPECT_EQ(gVinylManager.GetVinylAspectRatio(0x30), 2.0f);
    EXPECT_EQ(gVinylManager.GetVinylAspectRatio(0x31), 1.0f);
    VinylMetadataUnloader(bytes.Find(kVinylMetadataID));
    EXPECT_EQ(gVinylManager.GetIndexFromNameHash(0x20), -1);
}

constexpr uint32_t kSkin = 0x5000, kSkin2 = 0x6000, kLayout = 0x100, kLivery = 0x900;

// One skin with a layout of three regions, a second skin with the same
// layout key, and a livery with a whole-skin vinyl and two placements.
SkinRegionTables SampleTables() {
    using DB = SkinRegionDatabase;
    SkinRegionTables t;
    // After the name come a start and end for the layouts, then a start and end for the liveries,
    // with the end not included. The first skin has layout 0 and livery 0; the second has layout 1
    // and the empty livery range 1 to 1.
    t.Skins = {DB::SkinTableEntry{kSkin, 0, 1, 0, 1, bVector2(2.0f, 0.5f)},
               DB::SkinTableEntry{kSkin2, 1, 2, 1, 1, bVector2(1.0f, 1.0f)}};
    t.Layouts = {DB::LayoutTableEntry{kLayout, 0, 3}, DB::LayoutTableEntry{kLayout, 3, 4}};
    // The centre's x comes from the upper hex digit of the hash: 0x33 gives 0.3. A test can
    // therefore tell from the quad which region it was given.
    for (uint32_t r : {0x11u, 0x22u, 0x33u, 0x44u})
        t.Regions.push_back(DB::RegionTableEntry{
            r, Quad{bVector2(0.1f * static_cast<float>(r >> 4), 0.5f), 0.2f, 0.1f, 0.0f}});
    // Position in this list is draw order, and the value is the index of a region. The first
    // layout draws 0x33, 0x11, 0x22; the second has just entry 3, which is 0x44.
    t.RegionOrder = {2, 0, 1, 3};
    t.Liveries = {DB::LiveryTableEntry{kLivery, kLayout, 0xABC, 0, 2}};
    t.Placements = {DB::PlacementTableEntry{0x11, 0x777}, DB::PlacementTableEntry{0x33, 0x888}};
    // Reverses the two placements, so the one on region 0x33 comes out before the one on 0x11.
    t.PlacementOrder = {1, 0};
    return t;
}

struct LoadedImage {
    std::vector<uint8_t> Bytes;
    ChunkBytes Chunk;
    explicit LoadedImage(const SkinRegionTables &t) : Chunk(Write(t)) {}
    static std::vector<uint8_t> Write(const SkinRegionTables &t) {
        ChunkWriter w;
        WriteSkinRegionChunk(w, t);
        return w.Bytes();
    }
    // Finds the chunk anew on each call, so loading and unloading get the same address.
    bChunk *Get() { return Chunk.Find(kSkinRegionDatabaseID); }
};

TEST_F(VinylData, SkinRegionQueries) {
    LoadedImage image(SampleTables());
    ASSERT_EQ(SkinRegionDatabaseLoader(image.Get()), 1);
    bVector2 scale;
    EXPECT_TRUE(TheSkinRegionDatabase.GetSkinScale(kSkin, scale));
    EXPECT_EQ(scale.x, 2.0f);
    // An unknown skin returns false but still writes the scale. The variable holds 2 and 0.5 from
    // the call before, so the two ones below must come from this call.
    EXPECT_FALSE(TheSkinRegionDatabase.GetSkinScale(0x1, scale));
    EXPECT_EQ(scale.x, 1.0f);
    EXPECT_EQ(scale.y, 1.0f);
    EXPECT_EQ(TheSkinRegionDatabase.GetNumRegions(kSkin, kLayout), 3);
    unsigned int region = 0, vinyl = 0;
    Quad quad{};
    ASSERT_TRUE(TheSkinRegionDatabase.GetRegion(kSkin, kLayout, 0, region, quad));
    EXPECT_EQ(region, 0x33u); // draw order
    // With three regions, 3 is the first index past the end. It, -1 and an unknown layout are all
    // refused.
    EXPECT_FALSE(TheSkinRegionDatabase.GetRegion(kSkin, kLayout, 3, region, quad));
    EXPECT_FALSE(TheSkinRegionDatabase.GetRegion(kSkin, kLayout, -1, region, quad));
    EXPECT_FALSE(TheSkinRegionDatabase.GetRegion(kSkin, 0x101, 0, region, quad));

    EXPECT_TRUE(TheSkinRegionDatabase.GetLiveryVinyl(kSkin, kLivery, vinyl));
    EXPECT_EQ(vinyl, 0xABCu);
    // The whole-skin vinyl counts as a placement: 1 + 2 = 3.
    ASSERT_EQ(TheSkinRegionDatabase.GetNumPlacements(kSkin, kLivery), 3);
    ASSERT_TRUE(TheSkinRegionDatabase.GetPlacement(kSkin, kLivery, 0, region, vinyl, quad));
    EXPECT_EQ(region, 0u);
    EXPECT_EQ(vinyl, 0xABCu);
    // Placement 0 is made up from the livery's own vinyl: region 0 and a quad centred on the skin
    // that covers all of it without rotation.
    EXPECT_EQ(quad.center.x, 0.5f);
    EXPECT_EQ(quad.width, 1.0f);
    EXPECT_EQ(quad.height, 1.0f);
    EXPECT_EQ(quad.rotation, 0.0f);
    // Indices from 1 on go through the draw order one lower: 1 reads order entry 0, which names
    // placement 1. The quad is not in the placement; it comes from the region with the same hash,
    // 0x33, hence x = 0.3.
    ASSERT_TRUE(TheSkinRegionDatabase.GetPlacement(kSkin, kLivery, 1, region, vinyl, quad));
    EXPECT_EQ(region, 0x33u);
    EXPECT_EQ(vinyl, 0x888u);
    EXPECT_FLOAT_EQ(quad.center.x, 0.3f);
    ASSERT_TRUE(TheSkinRegionDatabase.GetPlacement(kSkin, kLivery, 2, region, vinyl, quad));
    EXPECT_EQ(vinyl, 0x777u);
    EXPECT_FALSE(TheSkinRegionDatabase.GetPlacement(kSkin, kLivery, 3, region, vinyl, quad));
    // The livery exists in the table, but the second skin's range is empty, so a lookup must stay
    // within the range of the skin asked about.
    EXPECT_EQ(TheSkinRegionDatabase.GetNumPlacements(kSkin2, kLivery), 0);
    EXPECT_FALSE(TheSkinRegionDatabase.GetLiveryVinyl(kSkin2, kLivery, vinyl));
    SkinRegionDatabaseUnloader(image.Get());
    EXPECT_EQ(TheSkinRegionDatabase.GetNumRegions(kSkin, kLayout), 0);
}

TEST_F(VinylData, LayoutsAreAnsweredFromTheCacheUntilTheSkinChanges) {
    LoadedImage image(SampleTables());
    ASSERT_EQ(SkinRegionDatabaseLoader(image.Get()), 1);
    // mSearches grows when the tables are searched, so the test can tell a cached answer from a
    // fresh one although both have the same value.
    const int before = TheSkinRegionDatabase.mSearches;
    EXPECT_EQ(TheSkinRegionDatabase.GetNumRegions(kSkin, kLayout), 3);
    const int first = TheSkinRegionDatabase.mSearches;
    EXPECT_GT(first, before);
    EXPECT_EQ(TheSkinRegionDatabase.GetNumRegions(kSkin, kLayout), 3);
    EXPECT_EQ(TheSkinRegionDatabase.mSearches, first);
    // Both skins use the same layout key. A cache that compared the layout alone would answer 3
    // here.
    EXPECT_EQ(TheSkinRegionDatabase.GetNumRegions(kSkin2, kLayout), 1);
    EXPECT_GT(TheSkinRegionDatabase.mSearches, first);
}

TEST_F(VinylData, BadSkinRegionImagesAreRefusedWhole) {
    struct Case {
        const char *name;
        void (*damage)(SkinRegionTables &);
        const char *message;
    };
    const Case cases[] = {
        {"one byte longer", [](SkinRegionTables &t) { t.ExtraBytes = 1; }, "where the counts give"},
        {"layout range past the table", [](SkinRegionTables &t) { t.Skins[0].layoutEndIndex = 3; },
         "layout range"},
        {"reversed livery range",
         [](SkinRegionTables &t) {
             // Start and end are each within the table of one livery; only their order is wrong.
             t.Skins[1].liveryStartIndex = 1;
             t.Skins[1].liveryEndIndex = 0;
         },
         "livery range"},
        {"negative region start", [](SkinRegionTables &t) { t.Layouts[1].regionStartIndex = -1; },
         "region range"},
        {"region draw order past the table", [](SkinRegionTables &t) { t.RegionOrder[3] = 4; },
         "region draw-order"},
        {"placement range past the table", [](SkinRegionTables &t) { t.Liveries[0].placementEndIndex = 3; },
         "placement range"},
        {"negative placement draw order", [](SkinRegionTables &t) { t.PlacementOrder[0] = -1; },
         "placement draw-order"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadedImage good(SampleTables());
        // A good image is loaded first, so the zero counts below show that the refused image
        // emptied the database and that no old data was left behind.
        ASSERT_EQ(SkinRegionDatabaseLoader(good.Get()), 1);
        SkinRegionTables t = SampleTables();
        c.damage(t);
        LoadedImage bad(t);
        PrintCapture capture;
        // The loader still returns 1, as the chunk was its own to deal with. The refusal shows in
        // the message and the empty database, not in this result.
        EXPECT_EQ(SkinRegionDatabaseLoader(bad.Get()), 1);
        EXPECT_EQ(Count(capture.Get(), "skin-region database chunk 0x3CE12"), 1) << capture.Get();
        EXPECT_NE(capture.Get().find(c.message), std::string::npos) << capture.Get();
        EXPECT_EQ(TheSkinRegionDatabase.GetNumRegions(kSkin, kLayout), 0);
        EXPECT_EQ(TheSkinRegionDatabase.GetNumPlacements(kSkin, kLivery), 0);
    }
    // A bad signature leaves the database as it was.
    LoadedImage good(SampleTables());
    ASSERT_EQ(SkinRegionDatabaseLoader(good.Get()), 1);
    SkinRegionTables t = SampleTables();
    t.Signature = 0x12345678;
    LoadedImage bad(t);
    PrintCapture capture;
    // The direct call is used because its result tells success from failure. Unlike a bad table, a
    // bad signature is noticed before the loaded data is dropped, so three regions remain.
    EXPECT_FALSE(TheSkinRegionDatabase.LoadMemoryImage(bad.Get()->GetData(), bad.Get()->GetSize()));
    EXPECT_NE(capture.Get().find("signature"), std::string::npos);
    EXPECT_EQ(TheSkinRegionDatabase.GetNumRegions(kSkin, kLayout), 3);
}

TEST_F(VinylData, LiveryNumbers) {
    EXPECT_EQ(LiveryIDFromNameHash(0x7E504B45), 0);
    EXPECT_EQ(LiveryNameHashFromID(LIVERYID_BM_ORGOPP_240SX01), 0x7E504B45u);
    // LIVERYID_MAX is one past the last livery and LIVERYID_NONE stands for no livery; both give
    // hash 0.
    EXPECT_EQ(LiveryNameHashFromID(LIVERYID_MAX), 0u);
    EXPECT_EQ(LiveryNameHashFromID(LIVERYID_NONE), 0u);
    EXPECT_EQ(LiveryIDFromNameHash(bStringHash("NOT_A_LIVERY")), LIVERYID_NONE);
    // Every name hashes to its own id, misspellings included.
    for (int id = 0; id < LIVERYID_MAX; ++id) {
        const char *name = LiveryNameFromID(static_cast<eLiveryID>(id));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(LiveryNameHashFromID(static_cast<eLiveryID>(id)), bStringHash(name));
        // Coming back to the same id also shows that no two names share a hash.
        EXPECT_EQ(LiveryIDFromNameHash(bStringHash(name)), id) << name;
    }
    EXPECT_STREQ(LiveryNameFromID(LIVERYID_SPEED_SUPA), "SPEED_SUPA");
    // Pins one number of the enumeration, so an entry added or removed before it is noticed.
    EXPECT_EQ(LIVERYID_DRIFT_SOLSTICEGXP2, 320);
}

TEST_F(VinylData, TheAllocatorTakesTheCarPoolAndRefusesWhatFitsNowhere) {
    TestPool pool(64 * 1024, "Cars test");
    const int saved = CarLoaderMemoryPoolNumber;
    // The allocator reads this global to choose its pool, so the test's pool stands in for it and
    // the saved number is put back at the end.
    CarLoaderMemoryPoolNumber = pool.Number;
    void *small = nullptr, *huge = nullptr;
    {
        // The inner block ends the allocator before the pool number is restored and before the
        // pool goes away. The two pointers are declared outside, since the allocator keeps their
        // addresses and writes through them.
        VinylSystemAllocator allocator;
        allocator.AddAllocation(&small, 4096, 0x400);
        // One gibibyte, far more than the 64 KiB pool holds. AllocateAll then reports false, but
        // the allocation that did fit is kept until DeAllocateAll.
        allocator.AddAllocation(&huge, 0x40000000u, 0x400);
        EXPECT_FALSE(allocator.AllocateAll());
        ASSERT_NE(small, nullptr);
        EXPECT_TRUE(bIsInMemoryPool(pool.Number, small));
        EXPECT_EQ(allocator.m_Allocs[0].poolNumber, pool.Number);
        EXPECT_EQ(huge, nullptr);
        // Releasing also sets the caller's pointer to null and empties the list of requests.
        allocator.DeAllocateAll();
        EXPECT_EQ(small, nullptr);
        EXPECT_TRUE(allocator.m_Allocs.empty());
    }
    CarLoaderMemoryPoolNumber = saved;
}

TEST_F(VinylData, TheSampleDiscTablesLoadAndPlaceTheSampleLiveries) {
    std::string error;
    std::vector<VinylMetadata> metadata;
    ASSERT_TRUE(ParseVinylMetadataText(ReadSourceFile("data/vinyls/tables/METADATA.txt"), &metadata, &error))
        << error;
    ASSERT_FALSE(metadata.empty()) << "TW_SOURCE_DIR must name the source tree";
    SkinRegionTables tables;
    ASSERT_TRUE(ParseSkinRegionText(ReadSourceFile("data/vinyls/tables/SKINREGIONS.txt"), &tables, &error))
        << error;
    ChunkWriter w;
    WriteVinylMetadataChunk(w, metadata);
    WriteSkinRegionChunk(w, tables);
    // Both chunks lie in one buffer, one after the other, and each loader gets its own by id.
    ChunkBytes bytes(w.Bytes());
    ASSERT_EQ(VinylMetadataLoader(bytes.Find(kVinylMetadataID)), 1);
    ASSERT_EQ(SkinRegionDatabaseLoader(bytes.Find(kSkinRegionDatabaseID)), 1);
    EXPECT_EQ(gVinylManager.GetNumMetadataEntries(), static_cast<int>(metadata.size()));
    // Goes from hash to index and back, so a listed vinyl that could not be found would give index
    // -1 and with it hash 0.
    for (const VinylMetadata &m : metadata)
        EXPECT_EQ(gVinylManager.GetNameHashFromIndex(gVinylManager.GetIndexFromNameHash(m.vinylNameHash)),
                  m.vinylNameHash);
    // The flames livery: a whole-skin stripe, then both doors in the order written.
    const unsigned int skin = bStringHash("kestrel"), livery = bStringHash("KESTREL_FLAMES");
    ASSERT_EQ(TheSkinRegionDatabase.GetNumPlacements(skin, livery), 3);
    unsigned int region = 0, vinyl = 0;
    Quad quad{};
    ASSERT_TRUE(TheSkinRegionDatabase.GetPlacement(skin, livery, 0, region, vinyl, quad));
    EXPECT_EQ(region, 0u);
    EXPECT_EQ(vinyl, bStringHash("STRIPE"));
    ASSERT_TRUE(TheSkinRegionDatabase.GetPlacement(skin, livery, 1, region, vinyl, quad));
    EXPECT_EQ(region, bStringHash("DOOR_LEFT"));
    EXPECT_EQ(vinyl, bStringHash("FLAME"));
    EXPECT_LT(quad.center.x, 0.5f);
    // The vinyl screens' regions: the layout named after the car ("default_<car>").
    const unsigned int layout = bStringHashUpper("default_kestrel");
    ASSERT_EQ(TheSkinRegionDatabase.GetNumRegions(skin, layout), 3);
    ASSERT_TRUE(TheSkinRegionDatabase.GetRegion(skin, layout, 2, region, quad));
    EXPECT_EQ(region, bStringHash("HOOD"));
    EXPECT_GT(TheSkinRegionDatabase.GetNumRegions(bStringHash("vantor"), bStringHashUpper("default_vantor")),
              0);
    // Every vinyl the liveries place is listed in the metadata.
    for (const auto &p : tables.Placements)
        EXPECT_GE(gVinylManager.GetIndexFromNameHash(p.vinylNameHash), 0);
}

TEST(VinylDataText, BadLinesAreRefusedNamingTheLine) {
    // Each text breaks one rule: a layout before its skin, a skin with a single scale, a region
    // before its layout, a region with too few numbers, a placement before its livery, and an
    // unknown word.
    const char *bad[] = {"layout SIDES\n",
                         "skin A 1\n",
                         "skin A 1 1\nregion R 0 0 1 1 0\n",
                         "skin A 1 1\nlayout L\nregion R 0 0 1\n",
                         "skin A 1 1\nplace R V\n",
                         "skin A 1 1\nwhat X\n"};
    for (const char *text : bad) {
        // Tables and error are new for each text, so a message from the one before cannot satisfy
        // the check.
        SkinRegionTables t;
        std::string error;
        EXPECT_FALSE(ParseSkinRegionText(text, &t, &error)) << text;
        EXPECT_NE(error.find("line "), std::string::npos) << text;
    }
    std::vector<VinylMetadata> m;
    std::string error;
    // The second line repeats a name, and the message must point to that line and not to the
    // first.
    EXPECT_FALSE(ParseVinylMetadataText("A 1\nA 2\n", &m, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // An aspect ratio of zero is refused as well.
    EXPECT_FALSE(ParseVinylMetadataText("B 0\n", &m, &error));
}

} // namespace
