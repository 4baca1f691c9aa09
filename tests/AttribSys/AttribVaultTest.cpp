/*
 * Loads vaults written as text and checks how the loaded database behaves: lookup through parents,
 * layout fields, references and their counts, private collections made by Modify, several vaults
 * at once, fix-ups, generated accessors and hash table growth. The usual path runs from text
 * through Write to images, through LoadImages or Load to a Vault, then to reads by Class,
 * Collection and Instance, and ends with Unload. Some tests patch the images in between. The tests
 * share the global Database::sThis, so a vault that uses another's classes is unloaded first and
 * the database vault last.
 */
#include "AttribSys/AttribExportPolicies.hpp"
#include "Generated/AttribSys/AttribGen.hpp"
#include "VaultFixture.hpp"

#include <gtest/gtest.h>

using namespace Attrib;

namespace {

Key K(const char *s) {
    return StringToKey(s);
}

// Gives each test the cars vault as the only database. Instances made in a test body are locals,
// so they have let go of their collections by the time TearDown unloads the vault and expects no
// database to remain.
class AttribVault : public ::testing::Test {
protected:
    CountingGC gc;
    LoadedVault cars;
    void SetUp() override {
        // A failed ASSERT here makes gtest skip the test body, so a database left by an earlier
        // test shows up at once instead of mixing with this one.
        ASSERT_EQ(Database::sThis, nullptr);
        cars = Load(kCarsVault, gc);
        ASSERT_TRUE(cars.mOk);
        ASSERT_NE(Database::sThis, nullptr);
    }
    void TearDown() override {
        Unload(cars);
        EXPECT_EQ(Database::sThis, nullptr);
    }
    // Null when the car class has no collection of that name.
    const Collection *Car(const char *name) { return FindCollection(K("car"), K(name)); }
};

} // namespace

TEST_F(AttribVault, LoadsClassesAndCollections) {
    const Class *car = Database::sThis->GetClass(K("car"));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetNumCollections(), 4u);
    EXPECT_EQ(car->GetNumDefinitions(), 9u);
    EXPECT_NE(car->GetDefinition(K("mass")), nullptr);
    EXPECT_EQ(car->GetDefinition(K("nothing")), nullptr);
    EXPECT_EQ(cars.mVault->GetNumExports(), 1u) << "only the database is a registered export";
    EXPECT_EQ(gc.mReleased, 1) << "the image is given back after initialising";
    EXPECT_EQ(cars.mVault->GetVersion(), 1u);
    // An index past the table gives a descriptor of type 0, and an unlisted type one of index 0,
    // so a caller gets an object to read and has to test its fields.
    EXPECT_EQ(Database::sThis->GetIndexedTypeDesc(999).mType, 0u);
    EXPECT_EQ(Database::sThis->GetTypeDesc(0x1234).mIndex, 0u);
    EXPECT_STREQ(Database::sThis->GetTypeDesc(K("float")).mName, "float");
    EXPECT_NE(Database::sThis->GetTypeDesc(K("Attrib::RefSpec")).mHandler, nullptr);
}

TEST_F(AttribVault, InheritanceThroughThreeLevels) {
    // The parent chain is race, sport, base, default; a lookup takes the nearest collection that
    // has its own value.
    Instance race(Car("race"), 0);
    // power: sport; speeds: base; grip: default.
    EXPECT_FLOAT_EQ(race.Get(K("power")).Get<float>(0), 250.0f);
    EXPECT_EQ(race.Get(K("grip")).Get<int>(0), 7);
    EXPECT_EQ(race.Get(K("grip")).GetCollection(), Car("default"));
    EXPECT_TRUE(race.Get(K("grip")).IsInherited());
    // Contains asks about the collection itself, so a field that Get finds in a parent does not
    // count.
    EXPECT_FALSE(race.Contains(K("grip")));
    EXPECT_TRUE(race.Contains(K("mass"))) << "layout fields are always contained";
    Attribute speeds = race.Get(K("speeds"));
    ASSERT_EQ(speeds.GetLength(), 3u);
    EXPECT_FLOAT_EQ(speeds.Get<float>(2), 3.0f);
    EXPECT_FLOAT_EQ(speeds.Get<float>(3), 0.0f) << "past the count reads the default area";
    EXPECT_FLOAT_EQ(race.Get(K("power")).Get<float>(1), 0.0f) << "index 1 of a single value";
    // Layout values come from the collection's own block.
    Attribute mass = race.Get(K("mass"));
    EXPECT_FLOAT_EQ(mass.Get<float>(0), 1200.0f);
    EXPECT_EQ(mass.GetCollection(), Car("race"));
    EXPECT_FALSE(mass.IsInherited());
    Attribute gears = race.Get(K("gears"));
    ASSERT_EQ(gears.GetLength(), 2u);
    EXPECT_FLOAT_EQ(gears.Get<float>(1), 0.25f);
    // The stored field is a 32-bit pointer, so the attribute's address is that of the bPtr32, and
    // get() turns it into the address of the text.
    const char *name =
        static_cast<const bPtr32<const char> *>(race.GetAttributePointer(K("CollectionName"), 0))->get();
    EXPECT_STREQ(name, "race");
    EXPECT_EQ(race.GetParent(), K("sport"));
    EXPECT_FALSE(race.IsDynamic());
    // A loaded collection takes no new attributes; the instance has to be made dynamic with Modify
    // first.
    EXPECT_FALSE(race.Add(K("power"), 1));
}

TEST_F(AttribVault, CountAndIteration) {
    const Collection *sport = Car("sport");
    // Own: power, rival, rivals, tint; layout nodes: CollectionName, mass, gears.
    EXPECT_EQ(sport->LocalCount(), 4u);
    EXPECT_EQ(sport->Count(), 7u);
    int n = 0;
    // The walk covers the 4 table entries and the 3 layout fields, so it has to agree with
    // Count().
    for (AttributeIterator it(sport); it.Valid(); it.Advance())
        ++n;
    EXPECT_EQ(n, 7);
}

TEST_F(AttribVault, ReferencesResolveAndAreCleaned) {
    Instance sport(Car("sport"), 0);
    // Bound to the value in the vault's data, not to a copy, so its cached pointer can be read
    // again after Clean below.
    const RefSpec &rival = sport.Get(K("rival")).Get<RefSpec>(0);
    const Collection *base = Car("base");
    uint32_t before = base->GetRefCount();
    // The first GetCollection looks the keys up, stores the result and takes one reference on it.
    // The second finds the stored pointer and leaves the count as it is.
    EXPECT_EQ(rival.GetCollection(), base);
    EXPECT_EQ(base->GetRefCount(), before + 1);
    EXPECT_EQ(rival.GetCollection(), base) << "cached";
    EXPECT_EQ(base->GetRefCount(), before + 1);
    Attribute rivals = sport.Get(K("rivals"));
    ASSERT_EQ(rivals.GetLength(), 2u);
    EXPECT_EQ(rivals.Get<RefSpec>(0).GetCollection(), Car("default"));
    // Gives back the references cached in the vault's data and zeroes the cached pointers; without
    // it base would stay counted for as long as rival kept its pointer.
    cars.mVault->Clean();
    EXPECT_EQ(base->GetRefCount(), before);
    EXPECT_EQ(rival.mCollectionPtr.Offset, 0u);
}

TEST_F(AttribVault, RefSpecWithDefault) {
    // Collection key 0 gives null from the plain lookup, while the other falls back to the class's
    // default collection and stores it. The copy made below therefore starts with its pointer
    // already set.
    RefSpec none(K("car"), 0);
    EXPECT_EQ(none.GetCollection(), nullptr);
    EXPECT_EQ(none.GetCollectionWithDefault(), Car("default"));
    RefSpec copy(none);
    EXPECT_EQ(copy.mCollectionPtr.get(), Car("default"));
    RefSpec other;
    other = copy;
    EXPECT_EQ(other.GetClass(), Database::sThis->GetClass(K("car")));
}

TEST_F(AttribVault, ModifyAddUnmodify) {
    Instance inst(Car("sport"), 5);
    // Moves the instance onto a new private collection with the key mine whose parent is sport, so
    // values it does not own still come from sport.
    ASSERT_TRUE(inst.Modify(K("mine"), 2));
    EXPECT_TRUE(inst.IsDynamic());
    EXPECT_EQ(inst.GetParent(), K("sport"));
    EXPECT_FLOAT_EQ(inst.Get(K("power")).Get<float>(0), 250.0f) << "inherited through the private collection";
    // power is inherited until Add gives the private collection an entry of its own. Set writes to
    // that entry and leaves sport's 250 alone, which is what the instance reads again after
    // Unmodify.
    ASSERT_TRUE(inst.Add(K("power"), 1));
    Attribute power = inst.Get(K("power"));
    EXPECT_TRUE(power.IsMutable());
    EXPECT_TRUE(power.Set<float>(0, 99.0f));
    EXPECT_FLOAT_EQ(inst.Get(K("power")).Get<float>(0), 99.0f);
    // Arrays: 3 floats get room for 14; growing past regrows.
    ASSERT_TRUE(inst.Add(K("speeds"), 3));
    Attribute speeds = inst.Get(K("speeds"));
    const Array *a =
        static_cast<const Array *>(NodeDataAddress(speeds.mInternal, speeds.mCollection, nullptr));
    // The 8-byte header and 14 floats of 4 bytes make 64 bytes. A length of 15 no longer fits, so
    // the array has to be regrown; a may be stale after that and is not used again.
    EXPECT_EQ(a->mAlloc, 14);
    EXPECT_TRUE(speeds.SetLength(15));
    EXPECT_EQ(inst.Get(K("speeds")).GetLength(), 15u);
    // A big single value gets its own block.
    ASSERT_TRUE(inst.Add(K("tint"), 1));
    // A node has 4 bytes for its value: the float fits in place, while the larger tint is reached
    // by pointer.
    EXPECT_FALSE(inst.Get(K("tint")).mInternal->IsByValue());
    EXPECT_TRUE(inst.Get(K("power")).mInternal->IsByValue());
    // Passes whether the second Modify is refused or accepted; what it rules out is a success that
    // leaves the instance without a private collection.
    EXPECT_FALSE(inst.Modify(K("other"), 0) && !inst.IsDynamic());
    inst.Unmodify();
    EXPECT_FALSE(inst.IsDynamic());
    EXPECT_FLOAT_EQ(inst.Get(K("power")).Get<float>(0), 250.0f);
    EXPECT_NE(Car("mine"), nullptr) << "queued until the next collection pass";
    Database::sThis->CollectGarbage();
    EXPECT_EQ(Car("mine"), nullptr);
}

TEST_F(AttribVault, ModifyWithTakenKeyFails) {
    Instance inst(Car("sport"), 0);
    // The key base is already taken in this class, so no private collection is made and the
    // instance stays on sport.
    EXPECT_FALSE(inst.Modify(K("base"), 0));
    EXPECT_FALSE(inst.IsDynamic());
    EXPECT_EQ(inst.GetCollection(), K("sport"));
}

TEST_F(AttribVault, RemoveLayoutFieldRevertsToParent) {
    Instance inst(Car("race"), 0);
    ASSERT_TRUE(inst.Modify(K("edit"), 0));
    Attribute mass = inst.Get(K("mass"));
    // mass lies in the layout block and the private collection has a block of its own, so it can
    // be set without an Add.
    ASSERT_TRUE(mass.Set<float>(0, 5.0f));
    EXPECT_FLOAT_EQ(inst.Get(K("mass")).Get<float>(0), 5.0f);
    // The cast is needed because the instance hands out a const pointer. After Modify this is the
    // private collection, not a loaded one, so changing it is allowed.
    Collection *c = const_cast<Collection *>(inst.GetConstCollection());
    // A layout field keeps its place in the block even when removed; its value goes back to the
    // parent's, from 5 to 1200 here.
    EXPECT_TRUE(c->RemoveAttribute(K("mass")));
    EXPECT_FLOAT_EQ(inst.Get(K("mass")).Get<float>(0), 1200.0f);
    EXPECT_FALSE(c->RemoveAttribute(K("power"))) << "inherited";
    // The class has no definition of that name, so there is no type to store a value by.
    EXPECT_FALSE(c->AddAttribute(K("nothing"), 1));
    inst.Unmodify();
}

TEST_F(AttribVault, CloneCopiesAnotherInstance) {
    Instance src(Car("sport"), 0);
    Instance dst(Car("default"), 0);
    ASSERT_TRUE(dst.Modify(K("copy"), 0));
    // Clone gives the private collection the attributes sport owns and also sport's parent, so dst
    // ends up beside sport, under base, and no longer directly under default.
    ASSERT_TRUE(dst.Clone(src));
    EXPECT_FLOAT_EQ(dst.Get(K("power")).Get<float>(0), 250.0f);
    EXPECT_EQ(dst.Get(K("power")).GetCollection(), dst.GetConstCollection());
    EXPECT_EQ(dst.GetParent(), K("base"));
    EXPECT_EQ(dst.Get(K("rivals")).GetLength(), 2u);
    dst.Unmodify();
}

TEST_F(AttribVault, ChangeAndReleaseToZero) {
    const Collection *base = Car("base");
    Instance inst(base, 0);
    // Read after inst took its reference. Changing to the same collection has to balance out, and
    // changing to null gives exactly that one reference back.
    uint32_t count = base->GetRefCount();
    inst.Change(base);
    EXPECT_EQ(base->GetRefCount(), count);
    inst.Change(static_cast<const Collection *>(nullptr));
    EXPECT_EQ(base->GetRefCount(), count - 1);
    // With no collection the layout pointer still leads to zeros, so layout fields can be read
    // without a null test.
    EXPECT_FLOAT_EQ(*static_cast<const float *>(inst.GetLayoutPointer()), 0.0f);
    EXPECT_EQ(inst.Get(K("mass")).GetLength(), 0u);
}

TEST_F(AttribVault, DeinitialiseKeepsReferencedCollection) {
    LoadedVault extra = Load(R"(
vault extra
database no
type float 4
class car layout 32
field power float
collection car extracar parent base
power 7
)",
                             gc);
    ASSERT_TRUE(extra.mOk);
    Instance held(Car("extracar"), 0);
    EXPECT_FLOAT_EQ(held.Get(K("power")).Get<float>(0), 7.0f);
    // Called with true, this leaves the two images for the test to free at the end, because held
    // goes on reading extracar's values after its vault has been unloaded.
    Unload(extra, cars.mVault, true);
    ASSERT_NE(Car("extracar"), nullptr) << "the instance still holds it";
    EXPECT_FLOAT_EQ(held.Get(K("power")).Get<float>(0), 7.0f);
    held.Change(static_cast<const Collection *>(nullptr));
    // The last reference is gone, so this pass can remove the collection. The images are freed
    // only after it, since the collection's values may lie in them.
    Database::sThis->CollectGarbage();
    EXPECT_EQ(Car("extracar"), nullptr);
    bFree(extra.mVlt);
    bFree(extra.mBin);
}

TEST_F(AttribVault, SecondVaultKeepsFirstCollection) {
    LoadedVault extra = Load(R"(
vault extra2
database no
type float 4
class car layout 32
field power float
collection car base
power 1
)",
                             gc);
    // A key that is already taken does not fail the load: the later collection is left out, and
    // the first one keeps its source and its power of 100 against the 1 given here.
    ASSERT_TRUE(extra.mOk);
    Instance base(Car("base"), 0);
    EXPECT_EQ(base.GetConstCollection()->GetSource(), cars.mVault);
    EXPECT_FLOAT_EQ(base.Get(K("power")).Get<float>(0), 100.0f);
    base.Change(static_cast<const Collection *>(nullptr));
    Unload(extra, cars.mVault);
}

TEST(AttribVaultFormat, FixupWritesDependencyAddress) {
    VaultImages images = Write("vault fx\ntype float 4\nclass a\ncollection a x\n");
    // A tiny hand-made PtrN: SetFixupTarget(0), DepRelative(1, 0x40) at 16, End.
    images.mBin.resize(0x100);
    std::vector<uint8_t> &v = images.mVault;
    // Find the PtrN chunk and rewrite its records.
    uint32_t off = 0;
    // Sizes include the 8-byte chunk header, so adding one leads to the next chunk; reaching the
    // end means there is no PtrN.
    while (off + 8 <= v.size()) {
        uint32_t type, size;
        std::memcpy(&type, &v[off], 4);
        std::memcpy(&size, &v[off + 4], 4);
        if (type == kChunkPtrN)
            break;
        off += size;
    }
    ASSERT_LT(off, v.size());
    CountingGC gc;
    PtrRef refs[3] = {};
    refs[0].mPtrType = PtrSetFixupTarget;
    refs[1].mFixupOffset = 8; // the Vers chunk's version word
    refs[1].mPtrType = PtrDepRelative;
    refs[1].mIndex = 1;
    refs[1].mOffset = 0x40;
    // Insert the relative fix-up right after the list's first target record.
    v.insert(v.begin() + off + 8 + 12, reinterpret_cast<uint8_t *>(&refs[1]),
             reinterpret_cast<uint8_t *>(&refs[2]));
    uint32_t size;
    std::memcpy(&size, &v[off + 4], 4);
    // The chunk grows by the 12 bytes of the new record, or a walk by sizes would land inside the
    // list instead of after it.
    size += 12;
    std::memcpy(&v[off + 4], &size, 4);
    // Returns true and leaves the image where it is, so the patched word can still be read from
    // lv.mVlt after loading.
    struct KeepImage : CountingGC {
        bool ReleaseData(uint32_t, uint32_t, void *, uint32_t) override { return true; }
    } keep;
    LoadedVault lv = LoadImages(images, keep, [](VaultImages &) {});
    ASSERT_TRUE(lv.mOk);
    uint32_t word;
    std::memcpy(&word, static_cast<uint8_t *>(lv.mVlt) + 8, 4);
    // A fix-up stores a 32-bit arena offset, not a native address, so the expected word is the
    // offset of byte 0x40 of the data.
    EXPECT_EQ(word, bArenaOffset(static_cast<uint8_t *>(lv.mBin) + 0x40));
    Unload(lv);
    EXPECT_EQ(Database::sThis, nullptr);
}

TEST(AttribVaultFormat, DependencyListAndExportCounts) {
    CountingGC gc;
    VaultImages images = Write("vault deps\ndepends other.bin\ntype float 4\nclass a\nclass b\n"
                               "collection a x\ncollection a y\ncollection b z\n");
    void *vlt = ArenaCopy(images.mVault);
    // The vault is not initialised in this test: the dependency list and the counts come from the
    // tables of its image alone.
    Vault *v =
        new Vault(Database::GetExportPolicies(), 1, vlt, static_cast<uint32_t>(images.mVault.size()), 1, &gc);
    uint32_t n = 0;
    const uint32_t *ids = v->GetDependencyList(n);
    // The vault's own data file comes first, ahead of the one named by depends.
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(ids[0], StringToAssetID("deps.bin"));
    EXPECT_EQ(ids[1], StringToAssetID("other.bin"));
    EXPECT_EQ(v->CountExportInstances(kCollectionLoadDataType), 3u);
    EXPECT_EQ(v->CountExportInstances(kClassLoadDataType), 2u);
    // Only the database takes an export slot; the two classes and three collections counted above
    // take none.
    EXPECT_EQ(v->mNumAllocExports, 1u);
    v->Release();
    // The test made this copy, so it frees it, once the vault that reads it is gone.
    bFree(vlt);
}

TEST(AttribGenerated, AccessorsReadThroughLayoutAndDefaults) {
    CountingGC gc;
    // The layout numbers of table_data fit together: an 8-byte array header and 100 floats of 4
    // bytes take 408 bytes, so argMin is at 408, argMax at 412 and the record ends at 416.
    LoadedVault lv = Load(R"(
vault gen
type float 4
type unsigned_int 4
type bool 1
type char* 4
class table_data layout 416
field data float array max 100 layout 0
field argMin float layout 408
field argMax float layout 412
class simsurface
field STICK float
class controller layout 8
field CollectionName char* layout 0
field Pauseable bool layout 4
field ControllerTypeMask unsigned_int
collection table_data t1
data 1 2 4
argMin -1
argMax 3
collection simsurface puddle
STICK 2.5
collection controller pad
CollectionName pad
Pauseable 1
ControllerTypeMask 6
)",
                          gc);
    ASSERT_TRUE(lv.mOk);
    {
        // The block around these instances ends before Unload, so they let go of their collections
        // first. A wrong class key would select key 0 here and fail the reads below.
        Gen::table_data t(Gen::table_data::ClassKey() == K("table_data") ? K("t1") : 0);
        EXPECT_EQ(t.Num_data(), 3u);
        EXPECT_FLOAT_EQ(t.data(2), 4.0f);
        EXPECT_FLOAT_EQ(t.data(3), 0.0f);
        EXPECT_FLOAT_EQ(t.argMax(), 3.0f);
        Gen::simsurface d(K("puddle"));
        EXPECT_FLOAT_EQ(d.STICK(), 2.5f);
        EXPECT_FALSE(d.Set_STICK(1.0f)) << "loaded collections are read-only";
        ASSERT_TRUE(d.Modify(K("puddle2"), 1));
        // STICK is inherited from puddle until it is added; only then is there an entry of its own
        // to write.
        ASSERT_TRUE(d.Add(Gen::simsurface::STICK_Key(), 1));
        EXPECT_TRUE(d.Set_STICK(1.0f));
        EXPECT_FLOAT_EQ(d.STICK(), 1.0f);
        d.Unmodify();
        // CollectionName and Pauseable come from the layout block, while ControllerTypeMask has no
        // layout offset and comes from the table. The accessors hide the difference.
        Gen::controller c(K("pad"));
        EXPECT_STREQ(c.CollectionName(), "pad");
        EXPECT_TRUE(c.Pauseable());
        EXPECT_EQ(c.ControllerTypeMask(), 6u);
        // Absent collections read zeros everywhere.
        Gen::table_data none(K("missing"));
        EXPECT_EQ(none.GetConstCollection(), nullptr);
        EXPECT_EQ(none.Num_data(), 0u);
        EXPECT_FLOAT_EQ(none.argMin(), 0.0f);
        EXPECT_FLOAT_EQ(none.data(0), 0.0f);
        Gen::simsurface dnone(K("missing"));
        EXPECT_FLOAT_EQ(dnone.STICK(), 0.0f);
        float out = 9;
        // STICK() gives 0 for an absent value as well as for a real 0; this form tells them apart
        // by its result.
        EXPECT_FALSE(dnone.STICK(out));
    }
    Unload(lv);
}

TEST(AttribGenerated, CloneOfRecordReferencesAgain) {
    CountingGC gc;
    LoadedVault lv = Load("vault h\ntype float 4\nclass s\ncollection s road\ncollection s fx\n", gc);
    ASSERT_TRUE(lv.mOk);
    {
        const Collection *road = FindCollection(K("s"), K("road"));
        const Collection *fx = FindCollection(K("s"), K("fx"));
        // Two references of 12 bytes and two floats make 24 + 8 = 32 bytes, the size handed to
        // AttribDelete below.
        struct Rec {
            RefSpec a, b;
            float lo, hi;
        } rec{RefSpec(K("s"), K("road")), RefSpec(K("s"), K("fx")), 1, 2};
        // Resolved before the counts are read, so r0 and f0 already include rec's own references
        // and the differences below belong to the copy.
        rec.a.GetCollection();
        rec.b.GetCollection();
        uint32_t r0 = road->GetRefCount(), f0 = fx->GetRefCount();
        ITypeHandler *h = TypeDesc::Lookup(StringToTypeID("EffectLinkageRecord"));
        ASSERT_NE(h, nullptr);
        void *copy = h->Clone(&rec);
        EXPECT_EQ(road->GetRefCount(), r0 + 1);
        EXPECT_EQ(fx->GetRefCount(), f0 + 1);
        // Gives back the copy's references but not its memory, so AttribDelete has to follow.
        h->Release(copy);
        EXPECT_EQ(road->GetRefCount(), r0);
        EXPECT_EQ(fx->GetRefCount(), f0);
        AttribDelete(copy, 32, "test");
    }
    Unload(lv);
}

TEST(AttribVaultFormat, ExportFixupsResolveThroughLiveVaultsOnly) {
    CountingGC gc;
    LoadedVault db = Load(kCarsVault, gc);
    ASSERT_TRUE(db.mOk);
    // The data file leads the dependency list, so in fix-ups index 1 is this vault's data and
    // index 2 is cars.vlt.
    VaultImages images = Write("vault user\ndatabase no\ndepends cars.vlt\n");
    uint32_t binEnd = static_cast<uint32_t>(images.mBin.size());
    // Filled with 0xFF so that a null result must have been written; zeros could just as well be
    // bytes that no fix-up touched.
    images.mBin.resize(binEnd + 16, 0xFF);
    // Append to the fix-up list, just before its end record.
    std::vector<uint8_t> &v = images.mVault;
    uint32_t off = 0, type = 0, size = 0;
    for (; off + 8 <= v.size(); off += size) {
        std::memcpy(&type, &v[off], 4);
        std::memcpy(&size, &v[off + 4], 4);
        if (type == kChunkPtrN)
            break;
    }
    // type still holds the last chunk's type if the loop ran out, so this also catches an image
    // without a fix-up list.
    ASSERT_EQ(type, kChunkPtrN);
    PtrRef refs[4] = {};
    refs[0].mPtrType = PtrSetFixupTarget;
    refs[0].mIndex = 1;
    const uint32_t kExists = StringToKey("cars"), kMissing = 12345;
    // Pairs of dependency index and export key: an export that exists, one that does not, and an
    // existing key asked of plain data.
    uint32_t what[3][2] = {{2, kExists}, {2, kMissing}, {1, kExists}};
    for (int i = 0; i < 3; ++i) {
        refs[i + 1].mFixupOffset = binEnd + 4 * i;
        refs[i + 1].mPtrType = PtrExport;
        refs[i + 1].mIndex = static_cast<uint16_t>(what[i][0]);
        refs[i + 1].mExportID = what[i][1];
    }
    // The end record is the last 12 bytes of the chunk, and the new records have to go in front of
    // it because the list stops there.
    uint32_t endAt = off + size - 12;
    v.insert(v.begin() + endAt, reinterpret_cast<uint8_t *>(refs), reinterpret_cast<uint8_t *>(refs + 4));
    // Four records of 12 bytes, so the size rises by 48.
    size += sizeof(refs);
    std::memcpy(&v[off + 4], &size, 4);

    LoadedVault lv;
    lv.mVlt = ArenaCopy(images.mVault);
    lv.mBin = ArenaCopy(images.mBin);
    lv.mVault = new Vault(Database::GetExportPolicies(), 2, lv.mVlt,
                          static_cast<uint32_t>(images.mVault.size()), 1, &gc, "user.vlt");
    ASSERT_TRUE(lv.mVault->ResolveDependency(0, lv.mBin, static_cast<uint32_t>(images.mBin.size()), 1));
    // ResolveDependency counts from 0 and fix-ups from 1, as their 0 means the vault itself;
    // dependency 1 here is fix-up index 2. It is given the live Vault object instead of bytes,
    // with a size of 0.
    ASSERT_TRUE(lv.mVault->ResolveDependency(1, db.mVault, 0, 1));
    ASSERT_TRUE(lv.mVault->Initialize());
    uint32_t words[3];
    std::memcpy(words, static_cast<uint8_t *>(lv.mBin) + binEnd, sizeof(words));
    EXPECT_EQ(words[0], bArenaOffset(Database::sThis));
    EXPECT_EQ(words[1], 0u) << "a vault without that export gives null";
    EXPECT_EQ(words[2], 0u) << "plain data is not a vault";
    Unload(lv, db.mVault);
    Unload(db);
    EXPECT_EQ(Database::sThis, nullptr);
}

TEST_F(AttribVault, CollectionTableReserveAndBuffer) {
    Class *car = Database::sThis->GetClass(K("car"));
    uint32_t n = car->GetNumCollections();
    // Reserve adds room on top of what is used: 4 collections and 10 more give 14 slots. A key's
    // slot depends on the table size, so the lookup that follows checks that the entries were
    // placed again.
    EXPECT_TRUE(car->Reserve(10));
    EXPECT_EQ(car->mPrivates->mCollections.mTableSize, n + 10);
    EXPECT_EQ(car->GetCollection(K("sport")), Car("sport"));
    // A node takes 12 bytes, so this buffer makes a table of 32 slots.
    void *buffer = AttribNew(12 * 32, "test");
    EXPECT_TRUE(car->SetTableBuffer(buffer, 12 * 32));
    EXPECT_EQ(car->mPrivates->mCollections.mTableSize, 32);
    EXPECT_EQ(car->GetCollection(K("race")), Car("race"));
    EXPECT_EQ(car->GetNumCollections(), n);
    // Passing null moves the table off the buffer, which has to happen before the buffer is freed.
    EXPECT_TRUE(car->SetTableBuffer(nullptr, 12 * 8));
    AttribDelete(buffer, 12 * 32, "test");
    EXPECT_EQ(car->GetCollectionWithDefault(K("missing")), Car("default"));
}

TEST(AttribGenerated, RecordArraysWithText) {
    CountingGC gc;
    // A ControllerDataRecord takes four values and 20 bytes: 8 for the text with its key, then 4 +
    // 4 + 4. The eight values given make two records.
    LoadedVault lv = Load(R"(
vault pads
type char* 4
type bool 1
type unsigned_int 4
type ControllerDataRecord 20 stringkey u32 f32 f32
class controller layout 8
field CollectionName char* layout 0
field Pauseable bool layout 4
field CAMERAACTION_360 ControllerDataRecord array
collection controller pad
CollectionName pad
CAMERAACTION_360 Cross 1 0.25 0.75 L1+Square 0 0 1
)",
                          gc);
    ASSERT_TRUE(lv.mOk);
    {
        Gen::controller c(K("pad"));
        ASSERT_EQ(c.Num_CAMERAACTION_360(), 2u);
        const ControllerDataRecord &r = c.CAMERAACTION_360(1);
        EXPECT_STREQ(r.mDeviceID.GetString(), "L1+Square");
        EXPECT_EQ(r.mDeviceID.GetHash32(), StringToKey("L1+Square"));
        EXPECT_FLOAT_EQ(c.CAMERAACTION_360(0).mLowerDZ, 0.25f);
        EXPECT_EQ(c.CAMERAACTION_360(0).mUpdateType, 1u);
        EXPECT_FALSE(c.Pauseable());
        EXPECT_EQ(c.CAMERAACTION_360(2).mDeviceID.GetString(), nullptr) << "past the end reads zeros";
    }
    Unload(lv);
}

TEST(AttribVaultDamageText, TextPointerOutsideDataIsRefused) {
    CountingGC gc;
    VaultImages images = Write(R"(
vault pads2
type char* 4
type ControllerDataRecord 20 stringkey u32 f32 f32
class controller
field CAMERAACTION_360 ControllerDataRecord array
collection controller pad
CAMERAACTION_360 Cross 1 0.25 0.75
)");
    // Cut the text's terminator off: the data ends inside the name.
    LoadedVault lv = LoadImages(images, gc, [](VaultImages &im) {
        // Compares six bytes to include the terminator, and tries each offset because text need
        // not be aligned. Keeping i + 5 bytes leaves the five letters and drops the 0 after them.
        for (size_t i = 0; i + 5 < im.mBin.size(); ++i)
            if (std::memcmp(&im.mBin[i], "Cross", 6) == 0) {
                im.mBin.resize(i + 5);
                return;
            }
    });
    EXPECT_FALSE(lv.mOk);
    EXPECT_EQ(Database::sThis, nullptr);
    Unload(lv);
}

TEST(AttribVaultDamageBlob, BlobsReachingPastTheDataAreRefused) {
    const char *text = R"(
vault blobs
type Attrib::Blob 8 blob
class thing
field code Attrib::Blob
collection thing one
code 0102030405060708090a0b
)";
    // The blob's size word, then its pointer (still 0 before the fix-ups).
    auto sizeWord = [](VaultImages &im) -> uint8_t * {
        // 11 is the number of bytes in the hex text above, stored low byte first.
        const uint8_t pattern[8] = {11, 0, 0, 0, 0, 0, 0, 0};
        for (size_t i = 0; i + 8 <= im.mBin.size(); i += 4)
            if (std::memcmp(&im.mBin[i], pattern, 8) == 0)
                return &im.mBin[i];
        return nullptr;
    };
    // 11 is the true size and has to load, which shows that patching as such does not cause the
    // refusal. The last value is close to 2^31: with an offset of 16 added it becomes 0x80000000,
    // so a bounds check in signed 32-bit arithmetic would go wrong.
    for (uint32_t size : {11u, 0x10000u, 0x7FFFFFF0u}) {
        SCOPED_TRACE(size);
        CountingGC gc;
        bool found = false;
        LoadedVault lv = LoadImages(Write(text), gc, [&](VaultImages &im) {
            uint8_t *w = sizeWord(im);
            // Kept for a test outside, because an ASSERT inside the lambda would leave the lambda
            // only and the load would go on.
            found = w != nullptr;
            if (w)
                std::memcpy(w, &size, 4);
        });
        ASSERT_TRUE(found);
        EXPECT_EQ(lv.mOk, size == 11u);
        Unload(lv);
    }
}

// A part's front-end data holds three camera lists counted by bytes of its
// own: a count that reaches past the loaded data refuses the vault.
TEST(AttribVaultDamageWordList, CameraListsReachingPastTheDataAreRefused) {
    // In the data line the bytes 2, 0 and 1 are the counts kept in the record. After them each
    // list is written with its own length: 2 with 0x11 0x22, then 0, then 1 with 0x33.
    const char *text = R"(
vault cams
type FEPartData 68 u32 u32 i32 u8 u8 u8 u8 u32 u32 u32 u32 u32 u32 u8 u8 u8 u8 words words words u32 u32 u32
class part_fedata
field 0x3EF64943 FEPartData array
collection part_fedata one
0x3EF64943 0x0A11CA7E 0 0 0 0 0 0 0 0 0 0 0 0 2 0 1 0 2 0x11 0x22 0 1 0x33 0 0 0
)";
    // The record's first word, then its first list's count byte.
    auto countByte = [](VaultImages &im) -> uint8_t * {
        const uint32_t mark = 0x0A11CA7E;
        // The first count byte is at +40, as three words, four bytes and six words come before it:
        // 12 + 4 + 24.
        for (size_t i = 0; i + 68 <= im.mBin.size(); i += 4)
            if (std::memcmp(&im.mBin[i], &mark, 4) == 0)
                return &im.mBin[i + 40];
        return nullptr;
    };
    // 2 is the value already there, so that round is the control; 255 claims far more than the two
    // words the list has.
    for (uint8_t count : {2, 255}) {
        SCOPED_TRACE(count);
        CountingGC gc;
        bool found = false;
        LoadedVault lv = LoadImages(Write(text), gc, [&](VaultImages &im) {
            uint8_t *c = countByte(im);
            found = c != nullptr;
            if (c)
                *c = count;
        });
        ASSERT_TRUE(found);
        EXPECT_EQ(lv.mOk, count == 2);
        Unload(lv);
    }
}

TEST_F(AttribVault, ArraysLearnTheirTypeOnLoad) {
    // The database hands out the type indexes, so the expected ones are asked from it and not
    // written as numbers.
    const uint32_t floatIndex = Database::sThis->GetTypeDesc(K("float")).mIndex;
    const uint32_t refIndex = Database::sThis->GetTypeDesc(K("Attrib::RefSpec")).mIndex;
    struct Case {
        const char *collection, *field;
        uint32_t index;
    } cases[] = {
        {"base", "speeds", floatIndex}, // own table, by pointer
        {"sport", "rivals", refIndex},
        {"base", "gears", floatIndex}, // layout
        {"default", "gears", floatIndex},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.collection) + " " + c.field);
        // GetNode sets this to the collection that has the node, which may be a parent, and the
        // node's data has to be asked from that one.
        const Collection *owner = nullptr;
        const Node *n = Car(c.collection)->GetNode(K(c.field), owner);
        ASSERT_NE(n, nullptr);
        ASSERT_TRUE(n->IsArray());
        const Array *a = static_cast<const Array *>(owner->GetNodeData(n));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetTypeIndex(), c.index);
    }
}

namespace {

// Pool 0 blocks that come filled with other bytes, as reused memory does;
// counts what goes back by size.
class ReusedMemory : public IAttribAllocator {
public:
    std::vector<std::size_t> mFreed;
    // The fill makes a member that a constructor leaves unset show up as 0xA5 bytes, where fresh
    // memory might happen to hold zeros.
    void *Allocate(std::size_t size, const char *) override {
        void *p = bMalloc(static_cast<int>(size), 0);
        if (p)
            std::memset(p, 0xA5, size);
        return p;
    }
    void Free(void *block, std::size_t size, const char *) override {
        mFreed.push_back(size);
        bFree(block);
    }
    std::size_t AmountFree() override { return 0; }
};

} // namespace

// A collection made at run time is no part of a loader's block, whatever
// its memory held: it goes back to the allocator whole.
TEST(AttribCollection, RunTimeCollectionOnReusedMemory) {
    ReusedMemory heap;
    // The override has to be in place before the new, and the previous allocator goes back only
    // after the delete, so the block returns to the allocator it came from and heap is no longer
    // in use when it leaves scope.
    IAttribAllocator *previous = AttribAlloc::OverrideAllocator(&heap);
    Collection *c = new Collection(nullptr, nullptr, K("loose"), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mBlock.Offset, 0u);
    delete c;
    AttribAlloc::OverrideAllocator(previous);
    // Comparing the whole list rules out a second block as well as a missing or partial release.
    EXPECT_EQ(heap.mFreed, (std::vector<std::size_t>{sizeof(Collection)}));
}

// A table given less room than its entries grows out of the vault's block
// into storage of its own; the block's nodes go back with the block only.
TEST(AttribVaultFormat, LoadedTableThatOutgrowsItsRoom) {
    // Made once on first use, and kept.
    Database::GetExportPolicies();
    // Taken after the export policies exist, since they stay allocated and would otherwise look
    // like a leak at the end.
    const int64_t before = gCurrMemory;
    VaultImages images = Write("vault grow\ntype float 4\nclass car\nfield a float\nfield b float\n"
                               "field c float\nfield d float\nfield e float\ncollection car small\n"
                               "a 1\nb 2\nc 3\nd 4\ne 5\ncollection car other\na 6\n");
    CountingGC gc;
    LoadedVault lv = LoadImages(images, gc, [](VaultImages &im) {
        // The first collection's record: its mTableReserve becomes 1.
        uint32_t exp = 0;
        for (uint32_t off = 0; off + 8 <= im.mVault.size();) {
            uint32_t type, size;
            std::memcpy(&type, &im.mVault[off], 4);
            std::memcpy(&size, &im.mVault[off + 4], 4);
            if (type == kChunkExpN)
                exp = off;
            off += size;
        }
        uint32_t n;
        std::memcpy(&n, &im.mVault[exp + 8], 4);
        for (uint32_t i = 0; i < n; ++i) {
            ExportEntry e;
            std::memcpy(&e, &im.mVault[exp + 12 + 16 * i], sizeof(e));
            if (e.mType == kCollectionLoadDataType) {
                uint32_t one = 1;
                // The record still lists five entries, so a table with room for one is full after
                // the first and has to grow during the load.
                std::memcpy(&im.mVault[e.mDataOffset + 12], &one, 4);
                return;
            }
        }
    });
    ASSERT_TRUE(lv.mOk) << lv.mVault->GetProblem();
    const Collection *small = FindCollection(K("car"), K("small"));
    ASSERT_NE(small, nullptr);
    // The table of small must have left the block, while that of other, whose room is as written,
    // must still be inside it. The two are released in different ways, which the memory checks at
    // the end cover.
    EXPECT_FALSE(CollectionBlock::Holds(small->mTable.mTable));
    EXPECT_TRUE(CollectionBlock::Holds(FindCollection(K("car"), K("other"))->mTable.mTable));
    EXPECT_GE(small->mTable.mTableSize, 5u);
    const char *fields[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Instance(small, 0).Get(K(fields[i])).Get<float>(0), float(i + 1)) << fields[i];
    Unload(lv);
    EXPECT_EQ(Database::sThis, nullptr);
    // Shows a table that neither side freed; the pool check below is there for damage such as a
    // node freed apart from its block.
    EXPECT_EQ(gCurrMemory, before);
    EXPECT_TRUE(bVerifyPoolIntegrity(0));
}

TEST(AttribVaultFormat, ManyCollectionsWithoutReserve) {
    // The class declares no reserve: the table grows as the collections come.
    std::string text = "vault many\ntype float 4\nclass car\nfield power float\n";
    const int count = 700;
    for (int i = 0; i < count; ++i)
        text += "collection car c" + std::to_string(i) + "\npower " + std::to_string(i) + "\n";
    CountingGC gc;
    LoadedVault lv = Load(text, gc);
    ASSERT_TRUE(lv.mOk) << lv.mVault->GetProblem();
    const Class *car = Database::sThis->GetClass(K("car"));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetNumCollections(), uint32_t(count));
    EXPECT_GE(car->mPrivates->mCollections.mTableSize, uint32_t(count));
    // Samples c0, c37 and so on up to c666, 19 collections in all; the walk below covers the rest
    // by count.
    for (int i = 0; i < count; i += 37) {
        const Collection *c = FindCollection(K("car"), K(("c" + std::to_string(i)).c_str()));
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(Instance(c, 0).Get(K("power")).Get<float>(0), float(i));
    }
    int seen = 0;
    // Key 0 ends the walk. A growth step that lost or doubled an entry would show in the total.
    for (Key k = car->GetFirstCollection(); k; k = car->GetNextCollection(k))
        ++seen;
    EXPECT_EQ(seen, count);
    Unload(lv);
    EXPECT_EQ(Database::sThis, nullptr);
}

// A class's collection table starts at the class's reserve and grows by
// the growth step when full, so its walk order is the slot order of that
// table: with a reserve of 3, the fourth collection grows it to 4 slots.
TEST(AttribVaultFormat, CollectionsWalkInTheOrderOfTheGrownTable) {
    CountingGC gc;
    LoadedVault lv = Load("vault order\ntype float 4\nclass race reserve 3\nfield laps float\n"
                          "collection race default\nlaps 1\ncollection race circuit\nlaps 2\n"
                          "collection race street\nlaps 3\ncollection race drag\nlaps 4\n",
                          gc);
    ASSERT_TRUE(lv.mOk) << lv.mVault->GetProblem();
    const Class *race = Database::sThis->GetClass(K("race"));
    ASSERT_NE(race, nullptr);
    // Four collections fill the four slots exactly, so the walk order below depends on this size:
    // with more slots the same keys could land elsewhere.
    EXPECT_EQ(race->mPrivates->mCollections.mTableSize, 4u);
    std::vector<Key> walk;
    for (Key k = race->GetFirstCollection(); k; k = race->GetNextCollection(k))
        walk.push_back(k);
    EXPECT_EQ(walk, (std::vector<Key>{K("street"), K("drag"), K("default"), K("circuit")}));
    Unload(lv);
}

namespace {

// The lookup statistics the collection loader keeps: for every entry of the
// image, the 128-byte lines a lookup of its key reads, probe by probe.
uint32_t LinesOfLookup(const HashMap &t, Key key) {
    if (!t.mTableSize)
        return 0;
    uint32_t home = t.Home(key), lines = 0;
    uintptr_t last = ~uintptr_t(0);
    // mMax of the home slot is the farthest probe distance a key starting there may need, so the
    // loop includes it. Slots wrap round the end of the table.
    for (uint32_t i = 0; i <= t.mTable[home].mMax; ++i) {
        const Node &n = t.mTable[(home + i) % t.mTableSize];
        uintptr_t line = reinterpret_cast<uintptr_t>(&n) / 128;
        lines += line != last;
        last = line;
        if (n.mKey == key)
            break;
    }
    return lines;
}

} // namespace

TEST(AttribVaultFormat, LookupStatisticsCountEveryEntry) {
    std::string text = "vault stats\ntype float 4\nclass car\n";
    for (int i = 0; i < 40; ++i)
        text += "field f" + std::to_string(i) + " float\n";
    std::vector<std::vector<std::string>> keys;
    for (int c = 0; c < 30; ++c) {
        text += "collection car c" + std::to_string(c) + "\n";
        keys.emplace_back();
        // Small tables too, whose first and last slots share a line.
        int fields = c % 3 == 0 ? 3 + c % 6 : 40;
        // The step of 1 to 3 gives the collections different mixes of fields; c = 0 takes f0 and
        // f1 and stops at 3. f0 is taken by each collection, which makes the extra f0 below a
        // duplicate.
        for (int i = 0; i < fields; i += 1 + (c + i) % 3) {
            text += "f" + std::to_string(i) + " 1\n";
            keys.back().push_back("f" + std::to_string(i));
        }
        // A key given twice: the second entry is looked up too.
        if (c % 7 == 0) {
            text += "f0 2\n";
            keys.back().push_back("f0");
        }
    }
    // The counter runs on across loads, so only the difference is compared.
    uint32_t before = gSearchCacheLines;
    CountingGC gc;
    LoadedVault lv = Load(text, gc);
    ASSERT_TRUE(lv.mOk) << lv.mVault->GetProblem();
    uint32_t expected = 0;
    for (int c = 0; c < 30; ++c) {
        const Collection *col = FindCollection(K("car"), K(("c" + std::to_string(c)).c_str()));
        ASSERT_NE(col, nullptr);
        // A key given twice stands twice in keys, so its lookup is added twice, as the loader
        // counts by entry.
        for (const std::string &k : keys[c])
            expected += LinesOfLookup(col->mTable, K(k.c_str()));
    }
    // Guards against an empty comparison, where both sides would be 0 and agree.
    EXPECT_GT(expected, 30u * 10u);
    EXPECT_EQ(gSearchCacheLines - before, expected);
    Unload(lv);
}

namespace {

// Two classes name an attribute alike with types of different sizes.
const char *kTwoClasses = R"(
vault two
type float 4
type Attrib::RefSpec 12
class car layout 12
field x float layout 0
field y float layout 4
field z float layout 8
collection car default
x 1
y 2
z 3
class boat
field x Attrib::RefSpec
collection boat default
x car default
)";

// A value copied from another class's attribute of the same name takes no
// more than its own size: the fields laid out after it keep theirs.
TEST(AttribCollection, CopyAttributeCopiesNoMoreThanTheValueHolds) {
    CountingGC gc;
    LoadedVault v = Load(kTwoClasses, gc);
    ASSERT_TRUE(v.mOk);
    const Collection *def = FindCollection(K("car"), K("default"));
    const Collection *boat = FindCollection(K("boat"), K("default"));
    ASSERT_NE(def, nullptr);
    ASSERT_NE(boat, nullptr);
    // The new collection starts with its parent's layout values 1, 2 and 3, so y and z have
    // something to lose.
    auto *c = new Collection(def->GetClass(), def, K("copy"), 4);
    ASSERT_TRUE(c->CopyAttribute(K("x"), boat));
    const float *layout = static_cast<const float *>(c->mLayout);
    uint32_t x = 0;
    std::memcpy(&x, &layout[0], 4);
    EXPECT_EQ(x, K("car")) << "the first word of the reference";
    EXPECT_FLOAT_EQ(layout[1], 2.0f);
    EXPECT_FLOAT_EQ(layout[2], 3.0f);
    // Let go before Unload, as its class and parent belong to the vault.
    c->Release();
    Unload(v);
}

// A parent chain that would come back to the collection is refused, so
// lookups through parents always end.
TEST(AttribCollection, SetParentRefusesALoop) {
    CountingGC gc;
    LoadedVault v = Load(kCarsVault, gc);
    ASSERT_TRUE(v.mOk);
    // FindCollection gives const pointers, while SetParent changes the collection, hence the cast.
    auto collection = [](const char *name) {
        return const_cast<Collection *>(FindCollection(K("car"), K(name)));
    };
    Collection *def = collection("default");
    Collection *race = collection("race");
    ASSERT_NE(def, nullptr);
    ASSERT_NE(race, nullptr);
    ASSERT_NE(race->GetParent(), nullptr);
    const Collection *before = def->GetParent();
    // The test sees the refusal only in the parent being unchanged. If it were accepted, the chain
    // would run default, race, sport, base and back to default, and a lookup of an absent key
    // would not end.
    def->SetParent(K("race")); // race descends from default
    EXPECT_EQ(def->GetParent(), before);
    race->SetParent(K("race"));
    EXPECT_EQ(race->GetParent(), collection("sport"));
    // A parent that is no descendant is taken.
    Collection *base = collection("base");
    race->SetParent(K("base"));
    EXPECT_EQ(race->GetParent(), base);
    // Puts the loaded chain back before the vault is unloaded.
    race->SetParent(K("sport"));
    Unload(v);
}

} // namespace
