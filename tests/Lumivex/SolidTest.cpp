// Solid lists in place: lookups, texture and light-material tables that
// follow packs as they come, go and move, duplicate names, position
// markers, models across loads, unloads and moves, and damaged lists.
#include "tests/Lumivex/RenderDataSupport.hpp"

#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>
#include <memory>

using namespace RenderData;

namespace {

// Solids refer to textures by name hash, so these must be hashes of the same names that Pack is
// given.
const unsigned int kChecker = bStringHash("CHECKER");
const unsigned int kGrey = bStringHash("SOLIDGREY");

// Tests keep their bundles and models in locals. Those are destroyed before TearDown, and a bundle
// takes its solids out when it goes, so anything still listed in TearDown was left behind by the
// loader.
class SolidTest : public ::testing::Test {
protected:
    void SetUp() override { StartRenderer(); }
    void TearDown() override {
        EXPECT_TRUE(SolidList.IsEmpty());
        EXPECT_TRUE(InvalidSolidList.IsEmpty());
        EXPECT_TRUE(SolidListHeaderList.IsEmpty());
        EXPECT_EQ(SolidLoadedTable.NumLoaded, 0);
    }

    // Builds a pack in which every texture gets its own salt, 1 for the default and 2 upwards for
    // the named ones. Leaving the default out lets a test load a second pack without a second
    // default texture.
    static TexturePackSource Pack(const std::string &name, std::vector<std::string> textures,
                                  bool withDefault) {
        TexturePackSource p;
        p.Name = name;
        p.Filename = name + ".BIN";
        if (withDefault) {
            TextureSource def = Texture32("DEFAULT_TEXTURE", 4, 4, 1);
            // The default texture is looked up by this fixed hash, so the one made from its name
            // is replaced.
            def.NameHash = kDefaultTextureNameHash;
            p.Textures.push_back(def);
        }
        uint32_t salt = 2;
        for (const std::string &t : textures)
            p.Textures.push_back(Texture32(t, 4, 4, salt++));
        return p;
    }

    // The file name is a parameter so that two lists with the same solids can be told apart.
    static SolidListSource List(std::vector<SolidSource> solids, const std::string &file = "SOLIDS.BIN") {
        SolidListSource l;
        l.Filename = file;
        l.Solids = std::move(solids);
        return l;
    }
};

TEST_F(SolidTest, SolidsAreFoundAndResolveTheirTables) {
    // The textures go in first, so the solid's table can resolve while it loads; the next test
    // covers the opposite order.
    Bundle textures(PackBytes(Pack("TEX", {"CHECKER", "SOLIDGREY"}, true)));
    ASSERT_TRUE(textures.Load());
    // The third hash belongs to no loaded texture and must end up on the default one, not on null.
    SolidSource box = Solid("BOX", {kChecker, kGrey, bStringHash("MISSING")});
    box.LightMaterials = {bStringHash("DEFAULT"), bStringHash("NOT_A_MATERIAL")};
    box.Flags = ESOLID_ISLIT;
    SolidListLayout layout;
    Bundle solids(SolidBytes(List({box, Solid("CONE", {kGrey})}), &layout));
    ASSERT_TRUE(solids.Load());
    eSolid *s = eFindSolid(bStringHash("BOX"));
    ASSERT_NE(s, nullptr);
    // Solids are used in place: the pointer found is the record inside the bundle's own bytes, so
    // it holds only until the bundle moves or unloads.
    EXPECT_EQ(reinterpret_cast<uint8_t *>(s), solids.Bytes() + layout.Solids[0].Record);
    EXPECT_STREQ(eGetSolidName(bStringHash("CONE")), "CONE");
    EXPECT_EQ(eFindSolid(bStringHash("NEVER_LOADED")), nullptr);
    EXPECT_EQ(eGetSolidName(bStringHash("NEVER_LOADED")), nullptr);
    ASSERT_EQ(s->NumTextureTableEntries, 3);
    EXPECT_EQ(s->GetTextureTable()[0].pTextureInfo.get(), GetTextureInfo(kChecker, 0, 0));
    EXPECT_EQ(s->GetTextureTable()[1].pTextureInfo.get(), GetTextureInfo(kGrey, 0, 0));
    EXPECT_EQ(s->GetTextureTable()[2].pTextureInfo.get(), DefaultTextureInfo);
    // Both light materials resolve, the unknown one to the default.
    EXPECT_EQ(s->LightMaterialTable.get()[0].LightMaterial.get(), elGetDefaultLightMaterial());
    EXPECT_EQ(s->LightMaterialTable.get()[1].LightMaterial.get(), elGetDefaultLightMaterial());
    ASSERT_NE(s->GetPlatInfo(), nullptr);
    // The source was given three textures and has one strip for each.
    EXPECT_EQ(s->GetPlatInfo()->NumStrips, 3);
    bVector4 min, max;
    s->GetBoundingBox(&min, &max);
    EXPECT_EQ(min.x, -1.0f);
    EXPECT_EQ(max.y, 1.0f);
    EXPECT_EQ(min.w, 1.0f);
    EXPECT_EQ(SolidLoadedTable.NumLoaded, 2);
    EXPECT_EQ(s->EndianSwapped, 1);
    solids.Unload();
    EXPECT_EQ(eFindSolid(bStringHash("BOX")), nullptr);
}

TEST_F(SolidTest, TexturesArrivingLaterRepointTheDefaultEntries) {
    // With only the default texture loaded, both of the solid's entries start out on it.
    Bundle base(PackBytes(Pack("BASE", {}, true)));
    ASSERT_TRUE(base.Load());
    Bundle solids(SolidBytes(List({Solid("BOX", {kChecker, kGrey})})));
    ASSERT_TRUE(solids.Load());
    eSolid *s = eFindSolid(bStringHash("BOX"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetTextureTable()[0].pTextureInfo.get(), DefaultTextureInfo);
    eSolidListHeader *header = SolidListHeaderList.GetHead();
    // Recounts the entries standing on the default texture, two here. The count has to go down as
    // real textures arrive, as it does to 1 further on.
    RebuildSolidTextureFixupInfo(header);
    EXPECT_EQ(header->NumDefaultTextures, 2);
    {
        Bundle later(PackBytes(Pack("LATER", {"CHECKER"}, false)));
        ASSERT_TRUE(later.Load());
        TextureInfo *checker = GetTextureInfo(kChecker, 0, 0);
        EXPECT_EQ(s->GetTextureTable()[0].pTextureInfo.get(), checker);
        EXPECT_EQ(s->GetTextureTable()[1].pTextureInfo.get(), DefaultTextureInfo);
        EXPECT_EQ(header->NumDefaultTextures, 1);
        // The header remembers which packs its solids use; that is how it can tell later that a
        // departing pack concerns it.
        EXPECT_TRUE(header->TexturePackList.Find(checker->GetTexturePack()));
        // Another pack with the same texture, then the first one leaves.
        Bundle copy(PackBytes(Pack("COPY", {"CHECKER"}, false)));
        ASSERT_TRUE(copy.Load());
        // The entry pointed into this pack. As COPY holds a texture with the same hash, it must
        // move there and not drop back to the default.
        later.Unload();
        TextureInfo *other = GetTextureInfo(kChecker, 0, 0);
        ASSERT_NE(other, nullptr);
        EXPECT_STREQ(other->GetTexturePack()->GetName(), "COPY");
        EXPECT_EQ(s->GetTextureTable()[0].pTextureInfo.get(), other);
        copy.Unload();
        EXPECT_EQ(s->GetTextureTable()[0].pTextureInfo.get(), DefaultTextureInfo);
    }
    // The default pack leaving leaves the entries without a texture, not
    // pointing into it; its return gives them the default again.
    base.Unload();
    EXPECT_EQ(s->GetTextureTable()[0].pTextureInfo.get(), nullptr);
    ASSERT_TRUE(base.Load());
    EXPECT_EQ(s->GetTextureTable()[0].pTextureInfo.get(), DefaultTextureInfo);
}

TEST_F(SolidTest, MovingATexturePackMovesTheEntriesThatUseIt) {
    Bundle textures(PackBytes(Pack("TEX", {"CHECKER"}, true)));
    ASSERT_TRUE(textures.Load());
    Bundle solids(SolidBytes(List({Solid("BOX", {kChecker})})));
    ASSERT_TRUE(solids.Load());
    eSolid *s = eFindSolid(bStringHash("BOX"));
    // Moving gives the texture descriptions new addresses, so an entry left alone would point at
    // the old place.
    textures.Move();
    EXPECT_EQ(s->GetTextureTable()[0].pTextureInfo.get(), GetTextureInfo(kChecker, 0, 0));
    // The moved pack is a new object: the solid follows it out again.
    textures.Unload();
    EXPECT_EQ(s->GetTextureTable()[0].pTextureInfo.get(), nullptr);
}

TEST_F(SolidTest, DuplicateNamesAreFlaggedAndModelsMoveToTheRemainingCopy) {
    // Both lists have the same contents and differ in file name alone, so their records lie at
    // equal offsets.
    Bundle first(SolidBytes(List({Solid("TWIN", {})}, "A.BIN")));
    Bundle second(SolidBytes(List({Solid("TWIN", {})}, "B.BIN")));
    ASSERT_TRUE(first.Load());
    auto model = std::make_unique<eModel>();
    model->Init(bStringHash("TWIN"));
    eSolid *a = model->GetSolid();
    ASSERT_NE(a, nullptr);
    // The flag describes a clash, not the solid itself: it is clear while one copy is loaded and
    // set on both once the second arrives.
    EXPECT_EQ(a->Flags & ESOLID_DUPLICATE_NAME, 0);
    ASSERT_TRUE(second.Load());
    // A lookup by name gives one of the two, so the second copy is reached by applying the first
    // one's offset to the second bundle's bytes.
    eSolid *b = reinterpret_cast<eSolid *>(second.Bytes() + (reinterpret_cast<uint8_t *>(a) - first.Bytes()));
    for (eSolid *s : {a, b}) {
        EXPECT_NE(s->Flags & ESOLID_DUPLICATE_NAME, 0);
        EXPECT_NE(s->Flags & ESOLID_DUPLICATE_NAME_ERROR, 0);
    }
    // A new copy must not take over a model that already has a solid; the model moves when its own
    // copy leaves.
    EXPECT_EQ(model->GetSolid(), a);
    first.Unload();
    EXPECT_EQ(model->GetSolid(), b);
    EXPECT_EQ(b->ModelList.GetHead(), model.get());
    second.Unload();
    EXPECT_EQ(model->GetSolid(), nullptr);
    // With no copy left the model goes back to the waiting list, where a later load can find it.
    EXPECT_EQ(UnattachedModelList.GetHead(), model.get());
}

TEST_F(SolidTest, ModelsConnectOnLoadAndFollowAMove) {
    // Made before any solid is loaded, so it has to wait on the unattached list until BOX arrives.
    auto early = std::make_unique<eModel>();
    early->Init(bStringHash("BOX"));
    auto idle = std::make_unique<eModel>();
    EXPECT_EQ(idle->GetNameHash(), 0u);
    // A model that was never given a name hash has nothing to wait for, so connecting it to null
    // must not put it on the unattached list.
    idle->ConnectSolid(nullptr);
    EXPECT_FALSE(UnattachedModelList.IsInList(idle.get()));
    auto stranger = std::make_unique<eModel>();
    stranger->Init(bStringHash("NOT_THERE"));
    EXPECT_EQ(early->GetSolid(), nullptr);
    EXPECT_EQ(early->GetName(), nullptr);
    // Filled with 9 so that the check can tell a box that was zeroed from one that was left
    // unwritten.
    bVector3 min(9, 9, 9), max(9, 9, 9);
    EXPECT_EQ(early->GetBoundingBox(&min, &max), 0);
    EXPECT_EQ(min.x, 0.0f);

    SolidSource box = Solid("BOX", {});
    box.Strips.clear();
    // The pivot matrix counts only when the solid is not marked as identity. Its last row is the
    // position (5, 6, 7), which gives the y of 6 checked below.
    box.Identity = false;
    box.Pivot =
        bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(5, 6, 7, 1)};
    box.Flags = ESOLID_WANT_SPOTLIGHT_CONTEXT;
    Bundle solids(SolidBytes(List({box, Solid("CONE", {})})));
    ASSERT_TRUE(solids.Load());
    eSolid *s = eFindSolid(bStringHash("BOX"));
    // Loading connects the waiting model without another call to Init; `late`, made after the
    // load, connects inside Init.
    ASSERT_EQ(early->GetSolid(), s);
    EXPECT_STREQ(early->GetName(), "BOX");
    EXPECT_TRUE(early->IsLit());
    EXPECT_EQ(early->GetPivotPosition()->y, 6.0f);
    auto late = std::make_unique<eModel>();
    late->Init(bStringHash("BOX"));
    EXPECT_EQ(late->GetSolid(), s);

    // Taken before the move, because Bytes() changes with it while the offset inside the bundle
    // stays the same.
    const ptrdiff_t at = reinterpret_cast<uint8_t *>(s) - solids.Bytes();
    solids.Move();
    eSolid *moved = reinterpret_cast<eSolid *>(solids.Bytes() + at);
    EXPECT_EQ(eFindSolid(bStringHash("BOX")), moved);
    EXPECT_EQ(early->GetSolid(), moved);
    EXPECT_EQ(late->GetSolid(), moved);
    EXPECT_EQ(moved->ModelList.CountElements(), 2);
    // No model may be left on this list when the move is over: both are back on the solid, and the
    // unattached list still holds just the one whose solid does not exist.
    EXPECT_TRUE(MovedModelList.IsEmpty());
    EXPECT_EQ(UnattachedModelList.CountElements(), 1);
    EXPECT_EQ(UnattachedModelList.GetHead(), stranger.get());
    // Re-targeting a connected model takes it off its solid first.
    late->Init(bStringHash("CONE"));
    EXPECT_EQ(moved->ModelList.CountElements(), 1);
    EXPECT_STREQ(late->GetName(), "CONE");
    solids.Unload();
    // Three are waiting: `early`, `late` and `stranger`. The idle model is not among them, as it
    // has no hash.
    EXPECT_EQ(UnattachedModelList.CountElements(), 3);
    // Destroying a waiting model has to take it off the list, or the list would keep a pointer to
    // freed memory.
    late.reset();
    early.reset();
    stranger.reset();
    EXPECT_TRUE(UnattachedModelList.IsEmpty());
}

TEST_F(SolidTest, PositionMarkersAreWalkedInOrder) {
    SolidSource s = Solid("MARKED", {});
    // Hashes run from 0x100 to 0x102 and iParam0 from 0 to 2, so a marker's parameter tells its
    // place in the table.
    for (uint32_t i = 0; i < 3; ++i) {
        PositionMarkerSource m;
        m.NameHash = 0x100 + i;
        m.iParam0 = static_cast<int32_t>(i);
        s.Markers.push_back(m);
    }
    Bundle solids(SolidBytes(List({s})));
    ASSERT_TRUE(solids.Load());
    eSolid *solid = eFindSolid(bStringHash("MARKED"));
    int visited = 0;
    // Passing null gives the first marker, passing a marker gives the one after it, and null ends
    // the walk. The cast picks the pointer overload over the one that looks up a hash.
    for (ePositionMarker *m = solid->GetPostionMarker(static_cast<ePositionMarker *>(nullptr)); m;
         m = solid->GetPostionMarker(m))
        EXPECT_EQ(m->iParam0, visited++);
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(solid->GetPostionMarker(0x102u)->iParam0, 2);
    EXPECT_EQ(solid->GetPostionMarker(0x999u), nullptr);
}

TEST_F(SolidTest, ReplacementTexturesApplyForADrawAndRestore) {
    Bundle textures(PackBytes(Pack("TEX", {"CHECKER", "SOLIDGREY"}, true)));
    ASSERT_TRUE(textures.Load());
    Bundle solids(SolidBytes(List({Solid("CAR", {kChecker, kGrey})})));
    ASSERT_TRUE(solids.Load());
    auto owned = std::make_unique<eModel>();
    eModel &model = *owned;
    model.ApplyReplacementTextureTable(true); // no table: nothing
    model.Init(bStringHash("CAR"));
    eSolid *s = model.GetSolid();
    eTextureEntry *own = s->GetTextureTable();
    eReplacementTextures::Entry entries[2];
    // The table works on the caller's array, so `entries` has to live as long as the table is
    // attached.
    eReplacementTextures table(entries, 2);
    table.SetOldNameHash(0, kChecker);
    table.SetNewNameHash(0, kGrey);
    // Only the old hash is set here, which leaves the new one at 0.
    table.SetOldNameHash(1, kGrey);
    model.AttachReplacementTextureTable(&table);
    model.ApplyReplacementTextureTable(true);
    eTextureEntry *applied = s->GetTextureTable();
    // Applying does not edit the solid's own entries: it points the solid at a static table that
    // any model would use. Restore therefore has to come before another model applies its
    // replacements.
    EXPECT_EQ(applied, eReplacementTextures::msReplacementTable);
    EXPECT_EQ(applied[0].pTextureInfo.get(), GetTextureInfo(kGrey, 0, 0));
    // An entry whose new hash is 0 replaces nothing.
    EXPECT_EQ(applied[1].pTextureInfo.get(), GetTextureInfo(kGrey, 0, 0));
    EXPECT_EQ(applied[1].NameHash, kGrey);
    model.RestoreReplacementTextureTable();
    EXPECT_EQ(s->GetTextureTable(), own);
    // The original entry still names CHECKER, so the replacement did not reach the loaded data.
    EXPECT_EQ(own[0].pTextureInfo.get(), GetTextureInfo(kChecker, 0, 0));
    // The table and its entries are declared after the model and are destroyed before it, so the
    // model is detached while they still exist.
    model.UnInit();
}

// One edge in the first list and three in the second, so that a mixed-up count or pointer shows.
SelectionSetSource Edges() {
    SelectionSetSource set;
    set.Hash = 0x5E7;
    set.EdgeLists.resize(2);
    set.EdgeLists[0].push_back({1, 2, 0, 0});
    set.EdgeLists[1] = {{2, 3, 1, 0}, {3, 4, 1, 0}, {4, 1, 2, 0}};
    return set;
}

TEST_F(SolidTest, SelectionSetsPointAtTheirEdges) {
    SolidSource s = Solid("SELECTED", {});
    s.SelectionSets.push_back(Edges());
    SolidListLayout layout;
    Bundle solids(SolidBytes(List({s}), &layout));
    ASSERT_TRUE(solids.Load());
    eSolid *solid = eFindSolid(bStringHash("SELECTED"));
    ASSERT_NE(solid, nullptr);
    eSelectionSet *set = solid->mSelectionSetList.get();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->mHash, 0x5E7u);
    ASSERT_EQ(set->mEdgeListNum, 2);
    eEdgeList *lists = set->mEdgeList.get();
    EXPECT_EQ(lists[1].EdgeNum, 3);
    // The edge pointer has to land on the list's place in the file bytes, since the edges are used
    // where they were loaded.
    EXPECT_EQ(reinterpret_cast<uint8_t *>(lists[1].Edges.get()),
              solids.Bytes() + layout.Solids[0].EdgeLists[1]);
    // The third edge of list 1 is {4, 1, ...} and the first of list 0 is {1, 2, ...}, hence 4 at
    // index 0 here and 2 at index 1 below.
    EXPECT_EQ(lists[1].Edges.get()[2].VertexIndex[0], 4);
    EXPECT_EQ(lists[0].Edges.get()[0].VertexIndex[1], 2);
}

// One damaged field per case: one message, no crash; a damaged solid loads
// invalid (found by nothing) and a damaged header loads none of its solids.
TEST_F(SolidTest, DamagedSolidListsLoadInvalidWithOneMessage) {
    // `apply` changes bytes before loading, and `message` is a piece of the text expected.
    // headerRefused tells the two outcomes apart: true means SECOND is missing too, false means
    // that FIRST alone is lost.
    struct Damage {
        const char *what;
        void (*apply)(uint8_t *bytes, const SolidListLayout &l);
        const char *message;
        bool headerRefused;
    };
    const Damage cases[] = {
        {"more solids than the index holds",
         [](uint8_t *b, const SolidListLayout &l) { b[l.HeaderPayload + 12] = 9; }, "solids but an index",
         true},
        {"index out of order",
         [](uint8_t *b, const SolidListLayout &l) {
             // The largest possible key in the first slot puts it above the second, which breaks
             // the ascending order of the index.
             const uint32_t big = 0xFFFFFFFFu;
             std::memcpy(b + l.IndexPayload, &big, 4);
         },
         "out of order", true},
        {"texture count past its table",
         [](uint8_t *b, const SolidListLayout &l) { b[l.Solids[0].Record + 25] = 40; },
         "texture table is shorter", false},
        {"marker count past its table",
         [](uint8_t *b, const SolidListLayout &l) { b[l.Solids[0].Record + 27] = 5; },
         "position-marker table", false},
        {"strip data size past its chunk",
         [](uint8_t *b, const SolidListLayout &l) {
             // 1 MiB, far more than the strip data of this small solid.
             const uint32_t size = 0x100000;
             std::memcpy(b + l.Solids[0].PlatInfo + 8, &size, 4);
         },
         "strip data is shorter", false},
        {"strip count past its table",
         [](uint8_t *b, const SolidListLayout &l) { b[l.Solids[0].PlatInfo + 4] = 60; },
         "strip table is shorter", false},
        {"strip outside the strip data",
         [](uint8_t *b, const SolidListLayout &l) { b[l.Solids[0].StripEntries + 16 + 4] = 200; },
         "is not inside", false},
        {"vertex count past the strip",
         [](uint8_t *b, const SolidListLayout &l) { b[l.Solids[0].StripData + 12] = 250; }, "do not fit",
         false},
        {"texture number past the table",
         [](uint8_t *b, const SolidListLayout &l) { b[l.Solids[0].StripEntries + 12] = 7; }, "uses texture 7",
         false},
        {"second texture 4",
         [](uint8_t *b, const SolidListLayout &l) { b[l.Solids[0].StripEntries + 15] = 4; }, "second texture",
         false},
        {"edges naming an edge list past the table",
         [](uint8_t *b, const SolidListLayout &l) { b[l.Solids[0].EdgeLists[1] + 4] = 2; },
         "edge list 2 of 2", false},
        {"more edges than their chunk holds",
         [](uint8_t *b, const SolidListLayout &l) { b[l.Solids[0].SelectionSet + 24 + 2] = 9; },
         "edge table is shorter", false},
        {"solid record cut to nothing",
         [](uint8_t *b, const SolidListLayout &l) {
             // Changes the chunk's id, so the record is still in the file but is no longer
             // recognised as one.
             const uint32_t id = 0x134099;
             std::memcpy(b + l.Solids[0].Container + 8, &id, 4);
         },
         "no whole solid record", false},
    };
    for (const Damage &d : cases) {
        // FIRST is given textures, markers and a selection set so that the fields the cases damage
        // exist in it; SECOND stays plain and shows whether the rest of the list still loads.
        SolidSource marked = Solid("FIRST", {kChecker, kGrey});
        marked.Markers.resize(2);
        marked.SelectionSets.push_back(Edges());
        SolidListLayout layout;
        std::vector<uint8_t> bytes = SolidBytes(List({marked, Solid("SECOND", {kGrey})}), &layout);
        d.apply(bytes.data(), layout);
        // Models wait for both solids; the file's run-time words name them.
        auto first = std::make_unique<eModel>();
        first->Init(bStringHash("FIRST"));
        auto second = std::make_unique<eModel>();
        second->Init(bStringHash("SECOND"));
        Printed printed;
        {
            // The inner scope unloads the bundle at its end, so the checks after it see what a
            // damaged list leaves behind.
            Bundle b(bytes, "DAMAGED.BUN");
            auto *header = reinterpret_cast<eSolidListHeader *>(b.Bytes() + layout.HeaderPayload);
            // Link words in the file mean nothing until the loader sets them. Here they name live
            // models, so a loader that followed them before writing its own would unlink or move
            // those models, and the checks on the unattached list would fail.
            header->Next.Offset = header->Prev.Offset = bArenaOffset(first.get());
            header->SolidIndexEntryTable.Offset = bArenaOffset(second.get());
            for (const SolidListLayout::Solid &at : layout.Solids) {
                auto *record = reinterpret_cast<eSolid *>(b.Bytes() + at.Record);
                record->Next.Offset = record->Prev.Offset = bArenaOffset(first.get());
                record->ModelList.Head.Offset = record->ModelList.Tail.Offset = bArenaOffset(second.get());
            }
            // The result is not tested, since what counts here is the state afterwards: which
            // solids are found, where the models are and what was printed.
            b.Load();
            EXPECT_EQ(first->GetSolid(), nullptr) << d.what;
            EXPECT_TRUE(UnattachedModelList.IsInList(first.get())) << d.what;
            EXPECT_EQ(second->GetSolid() == nullptr, d.headerRefused) << d.what;
            // Exactly one message per damaged file. A second one would mean that loading went on
            // into data already found to be bad.
            EXPECT_EQ(printed.Count("Lumivex: "), 1) << d.what << "\n" << printed.Text();
            EXPECT_EQ(printed.Count(d.message), 1) << d.what << "\n" << printed.Text();
            EXPECT_EQ(printed.Count("DAMAGED.BUN"), 1) << d.what;
            EXPECT_EQ(eFindSolid(bStringHash("FIRST")), nullptr) << d.what;
            EXPECT_EQ(eFindSolid(bStringHash("SECOND")) == nullptr, d.headerRefused) << d.what;
        }
        EXPECT_TRUE(SolidList.IsEmpty()) << d.what;
        EXPECT_TRUE(InvalidSolidList.IsEmpty()) << d.what;
        EXPECT_TRUE(SolidListHeaderList.IsEmpty()) << d.what;
        for (eModel *m : {first.get(), second.get()}) {
            EXPECT_EQ(m->GetSolid(), nullptr) << d.what;
            EXPECT_TRUE(UnattachedModelList.IsInList(m)) << d.what;
        }
        // Both models are waiting again, once each; a count of 2 also rules out one being added
        // twice.
        EXPECT_EQ(UnattachedModelList.CountElements(), 2) << d.what;
    }
}

TEST(eSmoothNormals, TablesOutsideTheirRangeAreRefused) {
    // The cast chooses between the eModel and eSolid overloads, which a bare null could not do. A
    // null table is refused with 0.
    EXPECT_EQ(eSmoothNormals(static_cast<eModel **>(nullptr), 1), 0);
    eModel *models[256] = {};
    // A count of 256 is refused, whereas a count of 0 is accepted and returns 1, as there is
    // nothing to do.
    EXPECT_EQ(eSmoothNormals(models, 256), 0);
    EXPECT_EQ(eSmoothNormals(models, 0), 1);
    EXPECT_EQ(eSmoothNormals(static_cast<eSolid **>(nullptr), 1), 0);
}

} // namespace
