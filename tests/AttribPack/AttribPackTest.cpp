/*
 * Tests how attribute vaults are packed, loaded, registered and unloaded, and the allocators
 * behind them. Descriptions are turned into pack bytes, copied into an aligned arena block and
 * loaded by name; the tests then look up collections, reference counts and registered files.
 * Vaults are unloaded newest first, because cars builds on db's collections and data. Global vault
 * pointers, the file registry and the database are shared by the tests, so each fixture test must
 * begin and end without a database. Damaged packs must be refused without leaving anything
 * registered, and front-end vaults are also loaded through chunks and memory files.
 */
#include "Misc/AttribAllocator.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Misc/bFile.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Math/Table.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "Nokra/bSanitize.hpp"
#include <string>
#include <vector>

using Attrib::StringToKey;

namespace {

// The array in table_data takes 8 bytes and 100 floats, 408 in all, so argMin and argMax follow at
// 408 and 412 and the layout ends at 416. torque is given in base alone, which makes it the value
// to look for through several levels of parents.
const char *kDbVault = R"(
vault db
type float 4
type int 4
class car layout 8
field mass float layout 0
field grip int layout 4
field power float
field torque float
class table_data layout 416
field data float array max 100 layout 0
field argMin float layout 408
field argMax float layout 412
collection car default
mass 1000
grip 3
collection car base parent default
mass 1200
power 90
torque 400
collection table_data launch
data 0 10 20 40
argMin 0
argMax 2
)";

// Builds on "db": its collections inherit from db's and it names db's data.
const char *kCarsVault = R"(
vault cars
database no
depends db.bin
type float 4
type int 4
class car layout 8
field mass float layout 0
field grip int layout 4
field power float
collection car sport parent base
power 250
collection car race parent sport
mass 900
)";

// The two alpha values differ, so reading the wrong collection would show.
const char *kFrontEndVault = R"(
vault frontend
database no
type float 4
class frontend
field alpha float
collection frontend menu
alpha 0.5
collection frontend pause
alpha 0.25
)";

// A failed write is reported but does not stop the test, since a function returning a value cannot
// use the fatal assertions.
std::vector<uint8_t> Pack(const std::vector<std::string> &descriptions) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(WriteVaultPack(descriptions, out, error)) << error;
    return out;
}

// The pack's data must be aligned in memory, so the copy starts on a 64-byte boundary. The caller
// frees the block.
void *ArenaCopy(const std::vector<uint8_t> &bytes) {
    void *p = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

uint32_t Size(const std::vector<uint8_t> &v) {
    return static_cast<uint32_t>(v.size());
}

// Every free byte of a small-block heap: the uncarved rest and every piece
// on the free lists, with the guard carved behind it (sanitizer builds), so
// that carving a piece changes nothing.
uint64_t HeapFreeBytes(const FastMem &heap) {
    // List i holds pieces of (i + 1) * 16 bytes, so list 2 holds 48-byte pieces. Carving one takes
    // 48 bytes and its guard from the rest; once freed, the piece adds the same amount back
    // through its list, and the sum stays level.
    uint64_t n = heap.mBytes - heap.GetUsed();
    for (int i = 0; i < FastMem::NUM_LISTS; ++i)
        for (void *p = heap.GetFreeListHead(i); p; p = bLoadHiddenLink(p))
            n += static_cast<uint64_t>(i + 1) * 16 + FastMem::GUARD;
    return n;
}

struct MemoryState {
    int64_t attribBytes;
    uint64_t heapFree;
    int pool0Free;
    bool operator==(const MemoryState &o) const {
        return attribBytes == o.attribBytes && heapFree == o.heapFree && pool0Free == o.pool0Free;
    }
};

// The heap figure is 0 when the current allocator is not an AttribAllocator, so two measurements
// compare well only under the same allocator.
MemoryState Measure() {
    auto *heap = dynamic_cast<AttribAllocator *>(AttribAlloc::GetAllocator());
    return MemoryState{Attrib::gCurrMemory, heap ? HeapFreeBytes(heap->mHeap) : 0, bCountFreeMemory(0)};
}

// The database goes away with its last vault, so there may be nothing to collect.
void CollectGarbage() {
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
}

// Takes one pack vault out again, the way the front-end vault goes.
void UnloadPackVault(Attrib::Vault *&vault, const std::string &name) {
    // When another vault is unloaded, the database vault is cleaned first. When the database vault
    // itself goes, the call below does that once.
    if (gDatabaseVault && gDatabaseVault != vault)
        gDatabaseVault->Clean();
    vault->Clean();
    vault->Deinitialize();
    CollectGarbage();
    vault->Release();
    // The pointer is taken by reference, so the caller's variable, often a global, is cleared as
    // well.
    vault = nullptr;
    // The registry refuses to drop a file that is still referenced, so a result of 1 also shows
    // that the vault let go of its data.
    EXPECT_EQ(RemoveDepFile((name + ".bin").c_str()), 1) << name;
    EXPECT_EQ(RemoveVault((name + ".vlt").c_str()), 1) << name;
    CollectGarbage();
}

// Checks on both sides of each test that no database exists, so a vault left loaded is reported by
// the test that left it and not by a later one.
class AttribPackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AttribAlloc::Init(); }
    void SetUp() override { ASSERT_EQ(Attrib::Database::sThis, nullptr); }
    void TearDown() override {
        EXPECT_EQ(Attrib::Database::sThis, nullptr);
        EXPECT_EQ(sFrontEndVault, nullptr);
    }

    // Loads "db" and "cars" from one pack and unloads them again, newest first.
    void LoadAndUnloadTwoVaults(const std::function<void()> &whileLoaded) {
        // db is loaded first because cars names db.bin as a dependency and inherits from db's
        // collections.
        const std::vector<uint8_t> bytes = Pack({kDbVault, kCarsVault});
        void *pack = ArenaCopy(bytes);
        void *dbData = nullptr;
        void *carsData = nullptr;
        gDatabaseVault =
            InitializeSingleAttributeVault(pack, Size(bytes), "db", &dbData, 0, true, "test pack");
        ASSERT_NE(gDatabaseVault, nullptr);
        Attrib::Vault *cars = InitializeSingleAttributeVault(pack, Size(bytes), "cars", &carsData, 0, true);
        ASSERT_NE(cars, nullptr);
        // Copied registrations do not need the pack.
        bFree(pack);

        // db's data is referenced by both vaults.
        ASSERT_NE(FindDepFile("db.bin"), nullptr);
        // One reference is db's own and the other comes from cars through "depends db.bin". That
        // is why removing db.bin is refused here.
        EXPECT_EQ(FindDepFile("db.bin")->mRefCount, 2u);
        EXPECT_EQ(FindDepFile("cars.bin")->mRefCount, 1u);
        EXPECT_EQ(FindDepFile("db.vlt")->mRefCount, 0u);
        // Its image went back with the load: a vault naming it as a
        // dependency must not be handed the freed bytes.
        EXPECT_EQ(FindDepFile("db.vlt")->mData, nullptr);
        EXPECT_EQ(FindVault("cars.vlt"), cars);
        EXPECT_EQ(RemoveDepFile("db.bin"), 0);

        // A fatal assertion inside the callback leaves the callback alone, so the unloading below
        // still runs.
        whileLoaded();

        UnloadPackVault(cars, "cars");
        EXPECT_EQ(FindDepFile("db.bin")->mRefCount, 1u);
        UnloadPackVault(gDatabaseVault, "db");
        EXPECT_EQ(FindDepFile("db.bin"), nullptr);
        EXPECT_EQ(FindVault("db.vlt"), nullptr);
        // The data blocks are freed after both vaults are gone, because the collections read from
        // them.
        bFree(dbData);
        bFree(carsData);
    }
};

TEST_F(AttribPackTest, TwoVaultsWithADependencyLoadAndUnloadWithoutLeaking) {
    // The export manager is made once, on first use, and stays for the run
    // (16 bytes and its 48-byte table of policies): the rest of what a round
    // takes it gives back, the first round as every other.
    Attrib::Database::GetExportPolicies();
    // Taken once, before the first load, so both rounds are held against the same figures.
    const MemoryState before = Measure();
    LoadAndUnloadTwoVaults([] {
        const Attrib::Collection *race = Attrib::FindCollection(StringToKey("car"), StringToKey("race"));
        ASSERT_NE(race, nullptr);
        Attrib::Instance car(race, 0);
        // The three values come from three depths: mass from race itself, power from its parent
        // sport, and torque from further up.
        EXPECT_FLOAT_EQ(car.Get(StringToKey("mass")).Get<float>(0), 900.0f);
        EXPECT_FLOAT_EQ(car.Get(StringToKey("power")).Get<float>(0), 250.0f);
        // Found in db's base through sport.
        EXPECT_FLOAT_EQ(car.Get(StringToKey("torque")).Get<float>(0), 400.0f);
    });
    // Each pass measures first; the first pass then loads and unloads once more, so the second
    // pass catches a loss that shows only on a repeated load.
    for (int round = 1; round <= 2; ++round) {
        const MemoryState after = Measure();
        EXPECT_EQ(after.attribBytes, before.attribBytes) << "round " << round;
        EXPECT_EQ(after.heapFree, before.heapFree) << "round " << round;
        EXPECT_EQ(after.pool0Free, before.pool0Free) << "round " << round;
        if (round == 1)
            LoadAndUnloadTwoVaults([] {});
    }
}

TEST_F(AttribPackTest, TableValueReadsAVaultCurve) {
    LoadAndUnloadTwoVaults([] {
        const Attrib::Key launch = StringToKey("launch");
        // n = 4 entries over 0 ... 2: two entries per unit, the first interval held.
        EXPECT_FLOAT_EQ(TableValue(-1.0f, launch), 0.0f);
        // 0.2 falls at position 0.4, where interpolation would give 4, but the first interval is
        // held at 0. 0.75 falls at position 1.5, halfway between 10 and 20. Arguments outside the
        // range take the end values, and an unknown table gives 0.
        EXPECT_FLOAT_EQ(TableValue(0.2f, launch), 0.0f);
        EXPECT_FLOAT_EQ(TableValue(0.75f, launch), 15.0f);
        EXPECT_FLOAT_EQ(TableValue(1.0f, launch), 20.0f);
        EXPECT_FLOAT_EQ(TableValue(2.0f, launch), 40.0f);
        EXPECT_FLOAT_EQ(TableValue(1.0f, StringToKey("missing")), 0.0f);
    });
}

// Offsets into a written pack, for damaging it.
struct PackLayout {
    // The header is four words: among them the entry count at 4, the string block's offset at 8
    // and the name block's size at 12. Entries of 20 bytes follow it.
    static constexpr size_t kEntry0 = 16;
    // Positions of the words within an entry. The bin and vlt offsets count from the start of the
    // pack, the name offset from the string block.
    static constexpr size_t kNameOffset = 0, kBinSize = 4, kVltSize = 8, kBinOffset = 12, kVltOffset = 16;
};

// Copies the bytes because the position need not be aligned. Four bytes must be present from it
// on; the index is not checked.
uint32_t Read32(const std::vector<uint8_t> &v, size_t at) {
    uint32_t x;
    std::memcpy(&x, &v[at], 4);
    return x;
}

void Write32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    std::memcpy(&v[at], &x, 4);
}

TEST_F(AttribPackTest, PacksWithBadEntriesAreRefused) {
    const std::vector<uint8_t> good = Pack({kDbVault, kFrontEndVault});
    const size_t e0 = PackLayout::kEntry0;
    const size_t e1 = PackLayout::kEntry0 + 20;
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> damage;
    };
    // Each case breaks one rule. The wrapping size shows why a plain 32-bit sum would not do: an
    // offset of 64 plus 0xFFFFFFF0 comes to 48, which looks in range. In the second-entry case, a
    // single bad entry is enough to refuse the whole pack.
    const Case cases[] = {
        {"too many entries", [](std::vector<uint8_t> &v) { Write32(v, 4, 0x10000000u); }},
        {"entry table past the end",
         [](std::vector<uint8_t> &v) { Write32(v, 4, static_cast<uint32_t>(v.size() / 20)); }},
        {"bin offset past the end",
         [&](std::vector<uint8_t> &v) {
             Write32(v, e0 + PackLayout::kBinOffset, static_cast<uint32_t>(v.size()));
         }},
        {"bin size wraps",
         [&](std::vector<uint8_t> &v) { Write32(v, e0 + PackLayout::kBinSize, 0xFFFFFFF0u); }},
        {"vlt size past the end",
         [&](std::vector<uint8_t> &v) {
             Write32(v, e0 + PackLayout::kVltSize, static_cast<uint32_t>(v.size()));
         }},
        {"vlt offset misaligned",
         [&](std::vector<uint8_t> &v) { Write32(v, e0 + PackLayout::kVltOffset, Read32(v, e0 + 16) + 4); }},
        {"bad second entry",
         [&](std::vector<uint8_t> &v) { Write32(v, e1 + PackLayout::kVltOffset, 0xFFFFFF00u); }},
        {"name offset past the end",
         [&](std::vector<uint8_t> &v) { Write32(v, e0 + PackLayout::kNameOffset, 0x7FFFFFFFu); }},
        {"string block past the end", [](std::vector<uint8_t> &v) { Write32(v, 8, 0xFFFFFFF0u); }},
        {"name without its end",
         [](std::vector<uint8_t> &v) {
             // Point the name at the last byte, which is not zero.
             v.back() = 'x';
             // With the string block at 0, name offsets count from the start of the pack, so the
             // size less one names the last byte, and no NUL follows it within the pack.
             Write32(v, 8, 0);
             Write32(v, PackLayout::kEntry0, static_cast<uint32_t>(v.size() - 1));
         }},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so the damage does not add up.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        void *pack = ArenaCopy(bytes);
        EXPECT_EQ(InitializeSingleAttributeVault(pack, Size(bytes), "db", nullptr, 0, true, c.what), nullptr)
            << c.what;
        // A refusal must leave neither the data file nor the vault registered.
        EXPECT_EQ(FindDepFile("db.bin"), nullptr) << c.what;
        EXPECT_EQ(FindVault("db.vlt"), nullptr) << c.what;
        bFree(pack);
    }
    // A pack shorter than its header.
    void *tiny = ArenaCopy(good);
    // The copy is whole, but the stated size of 12 is less than the 16-byte header.
    EXPECT_EQ(InitializeSingleAttributeVault(tiny, 12, "db", nullptr, 0, true, "tiny"), nullptr);
    bFree(tiny);
}

// Registering reads each name where it lies in the pack, never the name
// block's size (word 12), nor the order of the names.
TEST_F(AttribPackTest, EveryEntryRegistersWhateverTheNameBlocksSizeSays) {
    const std::vector<uint8_t> good = Pack({kDbVault, kFrontEndVault});
    const size_t e0 = PackLayout::kEntry0, e1 = PackLayout::kEntry0 + 20;
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> change;
    };
    const Case cases[] = {
        {"word 12 zero", [](std::vector<uint8_t> &v) { Write32(v, 12, 0); }},
        {"word 12 junk", [](std::vector<uint8_t> &v) { Write32(v, 12, 0xFFFFFFFFu); }},
        {"entries swapped",
         [&](std::vector<uint8_t> &v) { std::swap_ranges(v.begin() + e0, v.begin() + e1, v.begin() + e1); }},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        EXPECT_TRUE(VerifyPack(bytes.data(), Size(bytes), c.what)) << c.what;
        void *pack = ArenaCopy(bytes);
        void *dbData = nullptr, *feData = nullptr;
        Attrib::Vault *db = InitializeSingleAttributeVault(pack, Size(bytes), "db", &dbData, 0, true, c.what);
        Attrib::Vault *fe =
            InitializeSingleAttributeVault(pack, Size(bytes), "frontend", &feData, 0, true, c.what);
        // Both vaults have their data in blocks of their own by now, so the pack goes before the
        // assertions, which could leave the test early.
        bFree(pack);
        ASSERT_NE(db, nullptr) << c.what;
        ASSERT_NE(fe, nullptr) << c.what;
        // The front-end vault comes from the other entry, so finding it shows that both entries
        // are usable after the change.
        EXPECT_NE(Attrib::FindCollection(StringToKey("frontend"), StringToKey("pause")), nullptr) << c.what;
        UnloadPackVault(fe, "frontend");
        UnloadPackVault(db, "db");
        bFree(feData);
        bFree(dbData);
    }
    // What a name must be: a string that starts after the entry table and
    // ends within the pack.
    const uint32_t strings = Read32(good, 8);
    const Case refused[] = {
        {"name in the header", [&](std::vector<uint8_t> &v) { Write32(v, e0, 0u - strings); }},
        {"name in the entry table", [&](std::vector<uint8_t> &v) { Write32(v, e0, e1 - strings); }},
        {"name at the pack's end",
         [&](std::vector<uint8_t> &v) { Write32(v, e0, static_cast<uint32_t>(v.size()) - strings); }},
    };
    for (const Case &c : refused) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        EXPECT_FALSE(VerifyPack(bytes.data(), Size(bytes), c.what)) << c.what;
        void *pack = ArenaCopy(bytes);
        EXPECT_EQ(InitializeSingleAttributeVault(pack, Size(bytes), "db", nullptr, 0, true, c.what), nullptr)
            << c.what;
        EXPECT_EQ(FindDepFile("db.bin"), nullptr) << c.what;
        bFree(pack);
    }
    // A streamed pack reads its name block whole: there word 12 counts.
    std::vector<uint8_t> unsized = good;
    Write32(unsized, 12, 0);
    EXPECT_TRUE(VerifyStreamedPack(good.data(), Size(good), "sized"));
    EXPECT_FALSE(VerifyStreamedPack(unsized.data(), Size(unsized), "unsized"));
}

TEST_F(AttribPackTest, DamagedVaultImageInAPackIsUndone) {
    std::vector<uint8_t> bytes = Pack({kDbVault});
    // Scramble the vault image's chunk sizes.
    const uint32_t vlt = Read32(bytes, PackLayout::kEntry0 + PackLayout::kVltOffset);
    // The second word of the vault image is its first chunk's size. The pack's own entries stay
    // intact, so the failure comes from the image and not from the entry checks.
    Write32(bytes, vlt + 4, 0x7FFFFFF0u);
    void *pack = ArenaCopy(bytes);
    void *data = nullptr;
    EXPECT_EQ(InitializeSingleAttributeVault(pack, Size(bytes), "db", &data, 0, true, "damaged"), nullptr);
    // No data block may be handed to the caller after a failed load, and both files and the
    // database must be gone.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(FindDepFile("db.bin"), nullptr);
    EXPECT_EQ(FindDepFile("db.vlt"), nullptr);
    EXPECT_EQ(Attrib::Database::sThis, nullptr);
    bFree(pack);
}

// Names are compared to their full length and by case: a shorter prefix, a longer name and a
// different capital all miss.
TEST_F(AttribPackTest, EntryNamesMatchWholly) {
    const std::vector<uint8_t> bytes = Pack({kFrontEndVault});
    EXPECT_NE(FindAttribVaultPackEntry(bytes.data(), Size(bytes), "frontend", nullptr), nullptr);
    EXPECT_EQ(FindAttribVaultPackEntry(bytes.data(), Size(bytes), "front", nullptr), nullptr);
    EXPECT_EQ(FindAttribVaultPackEntry(bytes.data(), Size(bytes), "frontend2", nullptr), nullptr);
    EXPECT_EQ(FindAttribVaultPackEntry(bytes.data(), Size(bytes), "Frontend", nullptr), nullptr);
}

TEST_F(AttribPackTest, FileRegistryCountsReferences) {
    int a = 0;
    int b = 0;
    EXPECT_EQ(AddDepFile("x.bin", &a, 4), 1);
    // The first registration of a name stands; the second is refused and its pointer is not taken.
    EXPECT_EQ(AddDepFile("x.bin", &b, 4), 0);
    EXPECT_EQ(FindDepFile("x.bin")->mData, &a);
    const uint32_t id = Attrib::StringToAssetID("x.bin");
    EXPECT_TRUE(TheAttribGarbageCollector.ReleaseData(1, id, &a, 4));
    // Releasing at a count of 0 succeeds and leaves it at 0 instead of wrapping round.
    EXPECT_EQ(FindDepFile("x.bin")->mRefCount, 0u);
    // Sets the count directly to act as a vault's reference, which blocks the removal.
    const_cast<FileRecord *>(FindDepFile("x.bin"))->mRefCount = 1;
    EXPECT_EQ(RemoveDepFile("x.bin"), 0);
    // With 2 as its first argument the release still reports success but does not lower the count;
    // with 1 it does.
    EXPECT_TRUE(TheAttribGarbageCollector.ReleaseData(2, id, &a, 4));
    EXPECT_EQ(FindDepFile("x.bin")->mRefCount, 1u);
    EXPECT_TRUE(TheAttribGarbageCollector.ReleaseData(1, id, &a, 4));
    EXPECT_EQ(RemoveDepFile("x.bin"), 1);
    EXPECT_EQ(RemoveDepFile("x.bin"), 0);
    // Not a vault, but its file goes.
    EXPECT_EQ(AddDepFile("y.vlt", &a, 4), 1);
    EXPECT_EQ(RemoveVault("y.vlt"), 1);
    EXPECT_EQ(FindDepFile("y.vlt"), nullptr);
}

// Shared by several tests. Each resets the call count before its loads, while the last result
// keeps whatever the latest callback set.
int gCallbackCalls = 0;
bool gCallbackLast = false;
void CountCallback(bool loaded) {
    ++gCallbackCalls;
    gCallbackLast = loaded;
}

TEST_F(AttribPackTest, FrontEndVaultFromAChunkAndAgain) {
    const std::vector<uint8_t> bytes = Pack({kDbVault});
    void *dbPack = ArenaCopy(bytes);
    void *dbData = nullptr;
    gDatabaseVault = InitializeSingleAttributeVault(dbPack, Size(bytes), "db", &dbData, 0, true);
    ASSERT_NE(gDatabaseVault, nullptr);
    bFree(dbPack);

    // The previous callback is kept and put back at the end, since the setting is global.
    FEVaultLoadedCallback previous = SetFEVaultLoadCallback(CountCallback);
    gCallbackCalls = 0;
    // The chunk the resource loader hands over; the data stays in it.
    const std::vector<uint8_t> fe = Pack({kFrontEndVault});
    std::vector<uint8_t> chunk(8 + fe.size() + 56);
    Write32(chunk, 0, ATTRIB_FE_VAULT_CHUNK_ID);
    Write32(chunk, 4, static_cast<uint32_t>(fe.size()));
    std::memcpy(&chunk[8], fe.data(), fe.size());
    // The pack's data must be aligned in memory: put the payload on 64 bytes.
    auto *block =
        static_cast<uint8_t *>(bMalloc(static_cast<int>(chunk.size() + 64), bMemoryAlignmentFlags(64)));
    // The chunk header is 8 bytes, so starting it at 56 puts the payload at 64, on the boundary
    // that the block itself has.
    bChunk *c = reinterpret_cast<bChunk *>(block + 56);
    // Leaves out the 56 spare bytes at the end of the vector and copies just the header and the
    // pack.
    std::memcpy(c, chunk.data(), chunk.size() - 56);
    bChunkLoader *loader = bChunkLoader::FindLoader(ATTRIB_FE_VAULT_CHUNK_ID);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetLoaderFunction()(c), 1);
    ASSERT_NE(sFrontEndVault, nullptr);
    EXPECT_TRUE(sFrontEndVaultHigh);
    // A null data pointer shows that the vault reads from the chunk itself, so the block has to
    // stay until the vault is unloaded.
    EXPECT_EQ(sFrontEndVaultData, nullptr);
    EXPECT_EQ(gCallbackCalls, 1);
    EXPECT_TRUE(gCallbackLast);
    EXPECT_NE(Attrib::FindCollection(StringToKey("frontend"), StringToKey("pause")), nullptr);

    // Asking again while it exists only reports that nothing was loaded.
    LoadFrontEndVault(false, false, false);
    EXPECT_EQ(gCallbackCalls, 2);
    EXPECT_FALSE(gCallbackLast);

    UnloadFrontEndVault();
    EXPECT_EQ(sFrontEndVault, nullptr);
    EXPECT_FALSE(sFrontEndVaultHigh);
    EXPECT_EQ(FindDepFile("frontend.bin"), nullptr);
    EXPECT_EQ(FindDepFile("frontend.vlt"), nullptr);
    EXPECT_EQ(Attrib::FindCollection(StringToKey("frontend"), StringToKey("pause")), nullptr);
    // The chunk's unloader also succeeds when the vault has already gone.
    EXPECT_EQ(loader->GetUnloaderFunction()(c), 1);
    // The database's tables may have grown on the first round; not after.
    const MemoryState before = Measure();

    // Made again from a copied image, in the default heap this time.
    void *image = ArenaCopy(fe);
    CreateFrontEndVault(image, Size(fe), false, false, false);
    ASSERT_NE(sFrontEndVault, nullptr);
    // This time the vault has a data block of its own, which unloading frees and clears.
    EXPECT_NE(sFrontEndVaultData, nullptr);
    EXPECT_EQ(gCallbackCalls, 3);
    EXPECT_TRUE(gCallbackLast);
    UnloadFrontEndVault();
    EXPECT_EQ(sFrontEndVaultData, nullptr);
    EXPECT_EQ(Measure().attribBytes, before.attribBytes);

    SetFEVaultLoadCallback(previous);
    bFree(block);
    UnloadPackVault(gDatabaseVault, "db");
    bFree(dbData);
}

// After an odd-sized chunk the front-end vault chunk sits off every
// boundary: the vault is made from an aligned copy and the chunk stays as
// it was.
TEST_F(AttribPackTest, FrontEndVaultChunkOffItsBoundaryIsReadFromACopy) {
    const std::vector<uint8_t> bytes = Pack({kDbVault});
    void *dbPack = ArenaCopy(bytes);
    void *dbData = nullptr;
    gDatabaseVault = InitializeSingleAttributeVault(dbPack, Size(bytes), "db", &dbData, 0, true);
    ASSERT_NE(gDatabaseVault, nullptr);
    bFree(dbPack);

    const std::vector<uint8_t> fe = Pack({kFrontEndVault});
    // A 1-byte filler chunk, then the vault chunk at offset 9.
    std::vector<uint8_t> file(9 + 8 + fe.size(), 0);
    Write32(file, 4, 1);
    Write32(file, 9, ATTRIB_FE_VAULT_CHUNK_ID);
    Write32(file, 13, Size(fe));
    std::memcpy(&file[17], fe.data(), fe.size());
    void *block = ArenaCopy(file);
    const int n = static_cast<int>(file.size());
    ASSERT_TRUE(LoadChunks(static_cast<bChunk *>(block), n, "FRONTEND.BUN"));
    ASSERT_NE(sFrontEndVault, nullptr);
    EXPECT_NE(sFrontEndVaultData, nullptr);
    const Attrib::Collection *pause = Attrib::FindCollection(StringToKey("frontend"), StringToKey("pause"));
    ASSERT_NE(pause, nullptr);
    EXPECT_FLOAT_EQ(Attrib::Instance(pause, 0).Get(StringToKey("alpha")).Get<float>(0), 0.25f);
    // The whole file is compared after the load, which shows that the vault was not fixed up
    // inside the chunk.
    EXPECT_EQ(std::memcmp(block, file.data(), file.size()), 0);
    EXPECT_TRUE(UnloadChunks(static_cast<bChunk *>(block), n, "FRONTEND.BUN"));
    UnloadFrontEndVault();
    EXPECT_EQ(sFrontEndVaultData, nullptr);
    bFree(block);
    UnloadPackVault(gDatabaseVault, "db");
    bFree(dbData);
}

// A bundle with two front-end vault chunks keeps the first vault; the
// second is refused whichever of them is read in place.
TEST_F(AttribPackTest, ASecondFrontEndVaultChunkIsRefused) {
    const std::vector<uint8_t> bytes = Pack({kDbVault});
    void *dbPack = ArenaCopy(bytes);
    void *dbData = nullptr;
    gDatabaseVault = InitializeSingleAttributeVault(dbPack, Size(bytes), "db", &dbData, 0, true);
    ASSERT_NE(gDatabaseVault, nullptr);
    bFree(dbPack);
    const std::vector<uint8_t> fe = Pack({kFrontEndVault});
    FEVaultLoadedCallback previous = SetFEVaultLoadCallback(CountCallback);
    // The first chunk's pack on a 16-byte boundary or not, the second the other way.
    for (bool firstInPlace : {true, false}) {
        std::vector<uint8_t> file;
        auto addChunk = [&](bool inPlace) {
            // A filler before the chunk puts its payload where asked.
            size_t at = (file.size() + 8 + 15) / 16 * 16 - 8 + (inPlace ? 0 : 8);
            // For an empty file and an aligned payload the chunk starts at 8, so the filler is 8
            // bytes and the payload falls at 16. For the other kind the chunk starts at 16 and the
            // payload falls at 24.
            size_t filler = at - file.size();
            if (filler) {
                // A filler is a chunk too and needs 8 bytes for its header. Adding 16 makes room
                // without changing the alignment.
                while (filler < 8)
                    filler += 16;
                file.resize(file.size() + filler, 0);
                // The new bytes are zero, so the filler's id is 0. Its size word leaves out the
                // header, so an 8-byte filler says 0.
                Write32(file, file.size() - filler + 4, static_cast<uint32_t>(filler - 8));
            }
            size_t chunk = file.size();
            file.resize(chunk + 8 + fe.size());
            Write32(file, chunk, ATTRIB_FE_VAULT_CHUNK_ID);
            Write32(file, chunk + 4, Size(fe));
            std::memcpy(&file[chunk + 8], fe.data(), fe.size());
        };
        addChunk(firstInPlace);
        addChunk(!firstInPlace);
        void *block = ArenaCopy(file);
        const int n = static_cast<int>(file.size());
        gCallbackCalls = 0;
        ASSERT_TRUE(LoadChunks(static_cast<bChunk *>(block), n, "FRONTEND.BUN")) << firstInPlace;
        ASSERT_NE(sFrontEndVault, nullptr);
        // One call reports the vault that was loaded and the other the refusal; the load of the
        // file as a whole still succeeds.
        EXPECT_EQ(gCallbackCalls, 2);
        EXPECT_FALSE(gCallbackLast);
        // Shows which chunk the vault came from: there is no separate data block exactly when the
        // first chunk was read in place.
        EXPECT_EQ(sFrontEndVaultData == nullptr, firstInPlace);
        EXPECT_NE(Attrib::FindCollection(StringToKey("frontend"), StringToKey("menu")), nullptr);
        EXPECT_TRUE(UnloadChunks(static_cast<bChunk *>(block), n, "FRONTEND.BUN"));
        UnloadFrontEndVault();
        EXPECT_EQ(sFrontEndVault, nullptr);
        EXPECT_EQ(sFrontEndVaultData, nullptr);
        bFree(block);
    }
    SetFEVaultLoadCallback(previous);
    UnloadPackVault(gDatabaseVault, "db");
    bFree(dbData);
}

TEST(AttribAllocators, HighAllocatorSplitsBySize) {
    HighAttribAlloc high;
    void *small = high.Allocate(100, "small");
    void *large = high.Allocate(4096, "large");
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(bGetMallocPool(large), 0);
    EXPECT_EQ(bGetMallocSize(large) >= 4096, true);
    EXPECT_EQ(high.AmountFree(), static_cast<std::size_t>(bCountFreeMemory(0)));
    // Blocks are given back with the size they were asked for, since the allocator divides its
    // requests by size.
    high.Free(large, 4096, "large");
    high.Free(small, 100, "small");
    EXPECT_EQ(high.Allocate(0, "none"), nullptr);
}

// Small requests come from the allocator's own heap block in the arena and large ones from pool 0.
TEST(AttribAllocators, DefaultAllocatorServesFromItsHeap) {
    AttribAlloc::Init();
    auto *a = dynamic_cast<AttribAllocator *>(AttribAlloc::GetAllocator());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mHeap.mBytes, AttribAllocator::kHeapBytes);
    ASSERT_NE(a->mHeap.GetBlock(), nullptr);
    EXPECT_TRUE(bArenaContains(a->mHeap.GetBlock()));
    const std::size_t free0 = a->AmountFree();
    void *p = a->Allocate(48, "piece");
    ASSERT_NE(p, nullptr);
    const auto *q = static_cast<const uint8_t *>(p);
    EXPECT_TRUE(q >= a->mHeap.GetBlock() && q < a->mHeap.GetBlock() + AttribAllocator::kHeapBytes);
    EXPECT_LE(a->AmountFree(), free0);
    a->Free(p, 48, "piece");
    // Blocks over a piece's size come from the pools through the allocator.
    void *big = a->Allocate(5000, "big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(bGetMallocPool(big), 0);
    a->Free(big, 5000, "big");
    // Overriding hands back the current one.
    HighAttribAlloc high;
    IAttribAllocator *previous = AttribAlloc::OverrideAllocator(&high);
    EXPECT_EQ(previous, a);
    EXPECT_EQ(AttribAlloc::OverrideAllocator(previous), &high);
}

} // namespace

namespace {

// A memory-file image holding one file, the way start-up's memory files serve reads.
void *MemoryFileWith(const char *name, const std::vector<uint8_t> &bytes, int &size) {
    // The header and its one entry lie in the first 64 bytes, which are zeroed, and the file's
    // bytes keep the 64-byte alignment of the image.
    const int dataAt = 64;
    size = dataAt + static_cast<int>(bytes.size());
    auto *image = static_cast<uint8_t *>(bMalloc(size, bMemoryAlignmentFlags(64)));
    std::memset(image, 0, dataAt);
    auto *header = reinterpret_cast<MemoryFileHeader *>(image);
    header->NumFileEntries = 1;
    MemoryFileEntry &e = header->Entries()[0];
    // The entry carries a hash and not the name itself, so the name given here has to match the
    // one the loader asks for.
    e.Hash = bFileGetFilenameHash(name);
    e.Offset = dataAt;
    e.FileSize = e.MemorySize = static_cast<int32_t>(bytes.size());
    std::memcpy(image + dataAt, bytes.data(), bytes.size());
    return image;
}

TEST_F(AttribPackTest, CarsAndFrontEndPacksAreReadByName) {
    // Opened files keep their names in the shared string pool.
    if (!gSharedStringPool.StringTable)
        bInitSharedStringPool(64 * 1024);
    const std::vector<uint8_t> db = Pack({kDbVault});
    void *dbPack = ArenaCopy(db);
    void *dbData = nullptr;
    gDatabaseVault = InitializeSingleAttributeVault(dbPack, Size(db), "db", &dbData, 0, true);
    ASSERT_NE(gDatabaseVault, nullptr);
    bFree(dbPack);

    int carsSize = 0;
    // The database vault is already loaded at this point, which cars needs for its dependency and
    // its parents.
    void *cars = MemoryFileWith("GLOBAL\\cars_vault.BIN", Pack({kCarsVault}), carsSize);
    ASSERT_TRUE(AddMemoryFile(cars, carsSize, "cars memory file"));
    int feSize = 0;
    void *fe = MemoryFileWith("GLOBAL\\FE_ATTRIB.BIN", Pack({kFrontEndVault}), feSize);
    ASSERT_TRUE(AddMemoryFile(fe, feSize, "front-end memory file"));

    LoadCarsVault();
    ASSERT_NE(sCarsVault, nullptr);
    EXPECT_NE(sCarsVaultData, nullptr);
    EXPECT_NE(Attrib::FindCollection(StringToKey("car"), StringToKey("race")), nullptr);
    Attrib::Vault *same = sCarsVault;
    // Loading again while the vault exists keeps the same one.
    LoadCarsVault();
    EXPECT_EQ(sCarsVault, same);

    FEVaultLoadedCallback previous = SetFEVaultLoadCallback(CountCallback);
    gCallbackCalls = 0;
    LoadFrontEndVault(true, false, false);
    ASSERT_NE(sFrontEndVault, nullptr);
    EXPECT_TRUE(sFrontEndVaultHigh);
    EXPECT_NE(sFrontEndVaultData, nullptr);
    EXPECT_EQ(gCallbackCalls, 1);
    EXPECT_TRUE(gCallbackLast);
    UnloadFrontEndVault();
    SetFEVaultLoadCallback(previous);

    // The images are taken off the list of memory files before they are freed. The cars vault is
    // still loaded then, but its data lies in its own block.
    RemoveMemoryFile(fe);
    RemoveMemoryFile(cars);
    bFree(fe);
    bFree(cars);
    UnloadPackVault(sCarsVault, "cars");
    bFree(sCarsVaultData);
    // UnloadPackVault clears the vault pointer but knows nothing of the data block, so this global
    // is cleared by hand.
    sCarsVaultData = nullptr;
    UnloadPackVault(gDatabaseVault, "db");
    bFree(dbData);
}

} // namespace
