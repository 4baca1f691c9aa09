/*
 * Builds small vault images from text, spoils one detail in each, and checks that loading refuses
 * the whole vault for the expected reason. A table of named edits drives the main test: an edit
 * patches the vault bytes or the data bytes before LoadImages, using offset helpers that walk the
 * chunk list and the export table. The other tests load the same image unspoilt, spoil a vault
 * loaded on top of a live database, and leave out a type that a later vault needs. Database::sThis
 * is global, so each test unloads what it loaded, the database vault last.
 */
#include "AttribSys/AttribExportPolicies.hpp"
#include "VaultFixture.hpp"

#include <functional>
#include <string>
#include <gtest/gtest.h>

using namespace Attrib;

namespace {

// Copies through memcpy because an offset need not be aligned for a 32-bit read. The offset is not
// checked here, so a lookup that returned ~0u must not be passed on.
uint32_t U32(const std::vector<uint8_t> &v, uint32_t at) {
    uint32_t x;
    std::memcpy(&x, &v[at], 4);
    return x;
}
void SetU32(std::vector<uint8_t> &v, uint32_t at, uint32_t x) {
    std::memcpy(&v[at], &x, 4);
}
void SetU16(std::vector<uint8_t> &v, uint32_t at, uint16_t x) {
    std::memcpy(&v[at], &x, 2);
}

// Steps from chunk to chunk: the type is at +0 and the size, which counts the 8-byte header too,
// at +4. Returns ~0u when the type is absent. A size of 0 would keep the walk in place, so an edit
// looks up its chunk before it spoils a size.
uint32_t Chunk(const std::vector<uint8_t> &v, uint32_t type) {
    for (uint32_t off = 0; off + 8 <= v.size(); off += U32(v, off + 4))
        if (U32(v, off) == type)
            return off;
    return ~0u;
}

// Offset of the i-th export entry's record of a type.
uint32_t ExportData(const std::vector<uint8_t> &v, uint32_t type, uint32_t nth = 0) {
    // nth counts matching entries only, since the decrement sits behind the type test: with nth =
    // 2 the first two matches bring it to 0 and the third is returned. The result is the offset of
    // the 16-byte table entry itself, whose size word is at +8 and whose data offset is at +12.
    uint32_t e = Chunk(v, kChunkExpN);
    uint32_t n = U32(v, e + 8);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at = e + 12 + 16 * i;
        if (U32(v, at + 4) == type && nth-- == 0)
            return at;
    }
    return ~0u;
}

// Looks at multiples of 4 only, which suits words and floats that the data keeps aligned; a
// pattern at another offset is missed. Returns ~0u when nothing matches.
uint32_t Find(const std::vector<uint8_t> &v, const void *bytes, size_t n) {
    for (size_t i = 0; i + n <= v.size(); i += 4)
        if (std::memcmp(&v[i], bytes, n) == 0)
            return static_cast<uint32_t>(i);
    return ~0u;
}

// One row of the damage table. edit changes freshly written images before they are loaded, and
// problem is matched as a substring, so a row can leave out the rest of the message.
struct Damage {
    const char *what;
    std::function<void(VaultImages &)> edit;
    const char *problem = ""; // part of the refusal message
};

Key K(const char *s) {
    return StringToKey(s);
}

// Offsets the rows use: a collection record has its key at +0, parent key at +8, entry count at
// +20, type list length at +26 and a 32-byte header; the type list follows at 4 bytes a type, then
// 12-byte entries with key at +0, value or pointer at +4, type index at +8 and a flag byte at +10.
// Fix-up records start 8 bytes into PtrN, 12 bytes each: offset at +0, kind at +4, index at +6,
// target offset at +8.
const Damage kDamages[] = {
    {"reference kept by value",
     [](VaultImages &im) {
         // The third collection is sport. With 2 types, say, its entries start at rec + 40, so the
         // second entry's flag byte is at rec + 40 + 12 + 10 = rec + 62.
         uint32_t rec = U32(im.mVault, ExportData(im.mVault, kCollectionLoadDataType, 2) + 12);
         uint16_t typesLen;
         std::memcpy(&typesLen, &im.mVault[rec + 26], 2);
         im.mVault[rec + 32 + 4 * typesLen + 12 * 1 + 10] = Node::kByValue;
     },
     "by-value entry larger than 4 bytes"},
    {"collection its own parent",
     [](VaultImages &im) {
         uint32_t rec = U32(im.mVault, ExportData(im.mVault, kCollectionLoadDataType, 1) + 12);
         SetU32(im.mVault, rec + 8, U32(im.mVault, rec));
     },
     "collection is its own parent"},
    {"handled type declared too small",
     [](VaultImages &im) {
         uint32_t rec = U32(im.mVault, ExportData(im.mVault, kDatabaseLoadDataType) + 12);
         // Type sizes are 4-byte words from +16 of the database record, so this shrinks the fourth
         // type to 4 bytes while its handler works on a larger record.
         SetU32(im.mVault, rec + 16 + 4 * 3, 4);
     },
     "below the size of its record"},
    {"chunk size below 8", [](VaultImages &im) { SetU32(im.mVault, Chunk(im.mVault, kChunkDatN) + 4, 4); },
     "size below 8"},
    {"chunk size zero", [](VaultImages &im) { SetU32(im.mVault, 4, 0); }, "size below 8"},
    {"chunk past the end",
     [](VaultImages &im) { SetU32(im.mVault, Chunk(im.mVault, kChunkPtrN) + 4, 0x100000); },
     "runs past the end"},
    {"no DepN", [](VaultImages &im) { SetU32(im.mVault, Chunk(im.mVault, kChunkDepN), 0x12345678); },
     "DepN at 0x0: missing"},
    {"DepN count too large",
     [](VaultImages &im) { SetU32(im.mVault, Chunk(im.mVault, kChunkDepN) + 8, 1000); }, "DepN at"},
    {"ExpN count too large",
     [](VaultImages &im) { SetU32(im.mVault, Chunk(im.mVault, kChunkExpN) + 8, 1000); }, "ExpN at"},
    {"fix-up before its target",
     [](VaultImages &im) { SetU16(im.mVault, Chunk(im.mVault, kChunkPtrN) + 8 + 4, PtrDepRelative); },
     "before any PtrSetFixupTarget"},
    {"fix-up index past the dependencies",
     [](VaultImages &im) { SetU16(im.mVault, Chunk(im.mVault, kChunkPtrN) + 8 + 12 + 6, 9); }, "mIndex past"},
    {"fix-up offset outside its target",
     [](VaultImages &im) { SetU32(im.mVault, Chunk(im.mVault, kChunkPtrN) + 8 + 12, 0x7FFFFFF0); },
     "mFixupOffset outside"},
    {"fix-up into the export table",
     [](VaultImages &im) {
         // Aims the fix-up's destination at the export count, so applying it would overwrite a
         // table the loader itself depends on.
         SetU32(im.mVault, Chunk(im.mVault, kChunkPtrN) + 8 + 12, Chunk(im.mVault, kChunkExpN) + 8);
     },
     "inside the vault's own tables"},
    {"fix-up pointing past its dependency",
     [](VaultImages &im) { SetU32(im.mVault, Chunk(im.mVault, kChunkPtrN) + 8 + 12 + 8, 0x7FFFFFF0); },
     "mOffset outside"},
    {"fix-up list without end",
     [](VaultImages &im) {
         uint32_t p = Chunk(im.mVault, kChunkPtrN);
         // The last 12-byte record of the chunk ends the list; turned into PtrNull it leaves a
         // list that reaches the end of its chunk with no terminator.
         uint32_t end = p + U32(im.mVault, p + 4) - 12;
         SetU16(im.mVault, end + 4, PtrNull);
     },
     "no end record"},
    {"export data past the image",
     [](VaultImages &im) {
         SetU32(im.mVault, ExportData(im.mVault, kCollectionLoadDataType) + 12, 0x7FFFFF00);
     },
     "outside the image"},
    {"export data not aligned",
     [](VaultImages &im) {
         uint32_t e = ExportData(im.mVault, kClassLoadDataType);
         SetU32(im.mVault, e + 12, U32(im.mVault, e + 12) + 1);
     },
     "not aligned"},
    {"class record too short",
     [](VaultImages &im) { SetU32(im.mVault, ExportData(im.mVault, kClassLoadDataType) + 8, 16); },
     "shorter than its record"},
    {"collection entries past the record",
     [](VaultImages &im) {
         uint32_t rec = U32(im.mVault, ExportData(im.mVault, kCollectionLoadDataType, 2) + 12);
         SetU32(im.mVault, rec + 20, 5000);
     },
     "mNumEntries past"},
    {"entry type past the type list",
     [](VaultImages &im) {
         uint32_t rec = U32(im.mVault, ExportData(im.mVault, kCollectionLoadDataType, 2) + 12);
         uint16_t typesLen;
         std::memcpy(&typesLen, &im.mVault[rec + 26], 2);
         SetU16(im.mVault, rec + 32 + 4 * typesLen + 8, 40);
     },
     "type past the type list"},
    {"database type count past the record",
     [](VaultImages &im) {
         uint32_t rec = U32(im.mVault, ExportData(im.mVault, kDatabaseLoadDataType) + 12);
         SetU32(im.mVault, rec + 8, 100000);
     },
     "mNumTypes past"},
    {"type names outside the data",
     [](VaultImages &im) {
         // The names are the first bytes of the data; cut their terminators.
         for (size_t i = 0; i < 64 && i < im.mBin.size(); ++i)
             if (im.mBin[i] == 0)
                 im.mBin[i] = 'x';
         // The shorter data also leaves fix-ups with offsets beyond its new end, and that is the
         // reason expected here.
         im.mBin.resize(64);
     },
     "mOffset outside"},
    {"array count above capacity",
     [](VaultImages &im) {
         // speeds of "base": 1 2 3.
         float v[3] = {1, 2, 3};
         uint32_t at = Find(im.mBin, v, sizeof(v));
         // The 8-byte array header sits just before the elements: capacity at +0, count at +2 and
         // element size at +4, each 16 bits wide. The count becomes 40 for an array of three.
         SetU16(im.mBin, at - 8 + 2, 40);
     },
     "count above its capacity"},
    {"array element size differs from its type",
     [](VaultImages &im) {
         float v[3] = {1, 2, 3};
         uint32_t at = Find(im.mBin, v, sizeof(v));
         SetU16(im.mBin, at - 8 + 4, 64);
     },
     "element size differs"},
    {"cached reference set in data",
     [](VaultImages &im) {
         uint32_t r[2] = {K("car"), K("base")};
         uint32_t at = Find(im.mBin, r, sizeof(r));
         // A reference is three words: class key, collection key and the cached collection
         // pointer. Stored data must have 0 in the last, as any other value would pass for a
         // collection already looked up.
         SetU32(im.mBin, at + 8, 0x1234);
     },
     "bad reference"},
    {"definitions out of order",
     [](VaultImages &im) {
         uint32_t rec = U32(im.mVault, ExportData(im.mVault, kClassLoadDataType) + 12);
         (void)rec;
         // Find the definition block by the first definition key and swap the first two.
         for (size_t i = 0; i + 32 <= im.mBin.size(); i += 16) {
             uint32_t a = U32(im.mBin, static_cast<uint32_t>(i)),
                      b = U32(im.mBin, static_cast<uint32_t>(i + 16));
             // Definitions are 16 bytes with the key first. Testing both neighbours catches the
             // pair whether this key is its first or second member, and the swap breaks the key
             // order.
             if (a == K("CollectionName") || b == K("CollectionName")) {
                 std::vector<uint8_t> t(im.mBin.begin() + i, im.mBin.begin() + i + 16);
                 std::copy(im.mBin.begin() + i + 16, im.mBin.begin() + i + 32, im.mBin.begin() + i);
                 std::copy(t.begin(), t.end(), im.mBin.begin() + i + 16);
                 return;
             }
         }
     },
     "not sorted"},
    {"layout outside the data", [](VaultImages &im) { im.mBin.resize(im.mBin.size() - 64); },
     "mOffset outside"},
    {"array in the vault image, which goes once the vault is loaded",
     [](VaultImages &im) {
         // Point base's speeds at sport's record, where mTableKeyShift (0) and
         // mNumEntries (4 entries) read as an empty float array header: the
         // collection would keep it after the image is released.
         uint32_t base = U32(im.mVault, ExportData(im.mVault, kCollectionLoadDataType, 1) + 12);
         uint32_t sport = U32(im.mVault, ExportData(im.mVault, kCollectionLoadDataType, 2) + 12);
         // Read as 16-bit halves, the word 0 gives capacity 0 and count 0, and the word 4 gives
         // element size 4 with a zero half after it. With other values here the header would not
         // look plausible and the case would test something else.
         ASSERT_EQ(U32(im.mVault, sport + 16), 0u);
         ASSERT_EQ(U32(im.mVault, sport + 20), 4u);
         uint16_t typesLen;
         std::memcpy(&typesLen, &im.mVault[base + 26], 2);
         uint32_t entry = base + 32 + 4 * typesLen;
         // Has no bound: it relies on base having a speeds entry of its own, and the loop below on
         // a fix-up existing for that entry.
         while (U32(im.mVault, entry) != K("speeds"))
             entry += 12;
         uint32_t p = Chunk(im.mVault, kChunkPtrN) + 8;
         while (U32(im.mVault, p) != entry + 4)
             p += 12;
         // Index 0 names the vault image itself, 1 its first dependency, the data.
         SetU16(im.mVault, p + 6, 0);
         SetU32(im.mVault, p + 8, sport + 16);
     },
     "array header outside its data"},
    {"array header past the end of the data",
     [](VaultImages &im) {
         // base's speeds pointer moved to the last four bytes of the data:
         // the header is refused before any of it is read.
         uint32_t base = U32(im.mVault, ExportData(im.mVault, kCollectionLoadDataType, 1) + 12);
         uint16_t typesLen;
         std::memcpy(&typesLen, &im.mVault[base + 26], 2);
         uint32_t entry = base + 32 + 4 * typesLen;
         while (U32(im.mVault, entry) != K("speeds"))
             entry += 12;
         uint32_t p = Chunk(im.mVault, kChunkPtrN) + 8;
         while (U32(im.mVault, p) != entry + 4)
             p += 12;
         // The header takes 8 bytes, so half of it would lie past the end.
         SetU32(im.mVault, p + 8, static_cast<uint32_t>(im.mBin.size() - 4));
     },
     "array header outside its data"},
};

} // namespace

TEST(AttribVaultDamage, DamagedDatabaseVaultIsRefusedWhole) {
    // Each row must end with no database, as a leftover one would change what the next row loads
    // into.
    for (const Damage &d : kDamages) {
        SCOPED_TRACE(d.what);
        CountingGC gc;
        VaultImages damaged = Write(kCarsVault);
        d.edit(damaged);
        LoadedVault lv = LoadImages(damaged, gc, [](VaultImages &) {});
        EXPECT_FALSE(lv.mOk);
        const std::string problem = lv.mVault->GetProblem();
        EXPECT_NE(problem.find(d.problem), std::string::npos) << problem;
        EXPECT_EQ(Database::sThis, nullptr) << "nothing of a refused vault stays";
        EXPECT_EQ(lv.mVault->GetNumExports(), 0u);
        EXPECT_EQ(gc.mReleased, 1) << "the image still goes back to its owner";
        // Its bytes are as they were, so a second try meets the same fault.
        EXPECT_EQ(std::memcmp(lv.mVlt, damaged.mVault.data(), damaged.mVault.size()), 0);
        EXPECT_EQ(std::memcmp(lv.mBin, damaged.mBin.data(), damaged.mBin.size()), 0);
        Attrib::Vault again(Database::GetExportPolicies(), StringToAssetID(damaged.mVaultName.c_str()),
                            lv.mVlt, static_cast<uint32_t>(damaged.mVault.size()), 1, &gc,
                            damaged.mVaultName.c_str());
        uint32_t n = 0;
        again.GetDependencyList(n);
        // The row without a DepN chunk yields an empty list, so there is nothing to resolve for
        // it.
        if (n >= 1)
            again.ResolveDependency(0, lv.mBin, static_cast<uint32_t>(damaged.mBin.size()), 1);
        EXPECT_FALSE(again.Initialize());
        EXPECT_EQ(std::string(again.GetProblem()), problem);
        // Ends the second vault while lv still holds the buffers it was built on.
        again.Deinitialize();
        Unload(lv);
    }
}

// The control for the damage table: the same text with no edit loads, so each refusal there comes
// from its edit.
TEST(AttribVaultDamage, UndamagedImageLoads) {
    CountingGC gc;
    LoadedVault lv = LoadImages(Write(kCarsVault), gc, [](VaultImages &) {});
    EXPECT_TRUE(lv.mOk);
    Unload(lv);
    EXPECT_EQ(Database::sThis, nullptr);
}

TEST(AttribVaultDamage, DamagedSecondVaultAddsNothing) {
    CountingGC gc;
    LoadedVault db = Load(kCarsVault, gc);
    ASSERT_TRUE(db.mOk);
    const Class *car = Database::sThis->GetClass(K("car"));
    uint32_t before = car->GetNumCollections();
    LoadedVault extra =
        LoadImages(Write(R"(
vault extra
database no
type float 4
class car layout 32
field power float
collection car one
power 1
collection car two
power 2
)"),
                   gc, [](VaultImages &im) {
                       // Only the second collection, two, is spoilt, by an entry count of 999.
                       // Collection one is sound and comes before it, so its absence afterwards
                       // shows that a refused vault does not stay half loaded.
                       uint32_t rec = U32(im.mVault, ExportData(im.mVault, kCollectionLoadDataType, 1) + 12);
                       SetU32(im.mVault, rec + 20, 999);
                   });
    EXPECT_FALSE(extra.mOk);
    EXPECT_EQ(car->GetNumCollections(), before);
    EXPECT_EQ(FindCollection(K("car"), K("one")), nullptr);
    // The later vault goes first, as it builds on the class that the database vault brought in.
    Unload(extra, db.mVault);
    Unload(db);
    EXPECT_EQ(Database::sThis, nullptr);
}

// Value types are the database vault's. A later vault's reference of a type
// the database never declared is refused, saying so; declared, the same
// reference loads outside its class's layout and finds its collection.
TEST(AttribVaultDamage, AReferenceOfATypeTheDatabaseLacksIsRefusedByItsCause) {
    const char *kExtra = R"(
vault extra
database no
type Attrib::RefSpec 12
class boat
field rival Attrib::RefSpec
collection boat two
rival boat default
)";
    // Each round builds its own database and takes it down, so the declared round owes nothing to
    // the refused one.
    for (const bool declared : {false, true}) {
        SCOPED_TRACE(declared ? "declared" : "not declared");
        CountingGC gc;
        LoadedVault db =
            Load(std::string("vault base\ntype float 4\n") + (declared ? "type Attrib::RefSpec 12\n" : "") +
                     "class boat\nfield speed float\ncollection boat default\nspeed 1\n",
                 gc);
        ASSERT_TRUE(db.mOk);
        LoadedVault extra = Load(kExtra, gc);
        EXPECT_EQ(extra.mOk, declared);
        if (declared) {
            const Collection *two = FindCollection(K("boat"), K("two"));
            ASSERT_NE(two, nullptr);
            // Lives in this block only, so it lets go of the collection before the vaults are
            // unloaded.
            Instance boat(two, 0);
            EXPECT_EQ(boat.Get(K("rival")).Get<RefSpec>(0).GetCollection(),
                      FindCollection(K("boat"), K("default")));
        } else {
            EXPECT_NE(
                std::string(extra.mVault->GetProblem()).find("a type the database vault does not declare"),
                std::string::npos)
                << extra.mVault->GetProblem();
            EXPECT_EQ(FindCollection(K("boat"), K("two")), nullptr);
        }
        Unload(extra, db.mVault);
        Unload(db);
        EXPECT_EQ(Database::sThis, nullptr);
    }
}
