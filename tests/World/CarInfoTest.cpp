/*
 * Builds car-info chunks in memory, loads them through LoadedCarInfo and checks the global tables
 * the loader fills: car types, memory costs, slot types, part packs and paint counts. A test
 * describes its data with CarInfoWriter, turns it into bytes through a ChunkWriter, and reads the
 * results back through CarPartDB and the free lookup functions. The tables are shared state, so
 * the lifetime of a LoadedCarInfo matters: destroying it unloads its data, and scopes decide when
 * that happens. Damaged and foreign chunks take the same path and are judged by the loader's
 * answer and, for damage, the printed message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSlotID.hpp"

namespace {

using CarInfoWriter::Attribute;
using CarInfoWriter::PartPack;

// Offsets of the pack header's counts.
constexpr size_t kNumAttributesAt = 32, kNumTypeNamesAt = 40, kNumModelTablesAt = 48, kNumPartsAt = 56;

uint32_t H(const char *s) {
    return bStringHash(s);
}

std::vector<uint8_t> Bytes(const std::function<void(ChunkWriter &)> &write) {
    ChunkWriter w;
    write(w);
    return w.Bytes();
}

std::vector<CarTypeInfo> SampleTypes() {
    std::vector<CarTypeInfo> t = {CarInfoWriter::MakeCarType("vantor", CAR_USAGE_TYPE_RACING, "Racing"),
                                  CarInfoWriter::MakeCarType("kestrel", CAR_USAGE_TYPE_RACING, "Racing"),
                                  CarInfoWriter::MakeCarType("warden", CAR_USAGE_TYPE_COP, "Cop")};
    return t;
}

// A pack of parts of one car type: (part id, level, name) each, with a
// name hash of their own ("PART_NAME_BASE_HASH").
struct PartSpec {
    int Id;
    int Level;
    const char *Name;
};

// The type name is added first because each part refers to it by the index AddTypeName returns. A
// part gets an attribute list of two entries, the part id first and the name hash second; the
// damage cases further down overwrite bytes in that order.
PartPack MakePack(const char *type, const std::vector<PartSpec> &parts) {
    PartPack p;
    const uint8_t t = p.AddTypeName(H(type));
    for (const PartSpec &s : parts)
        p.AddPart(t, p.AddAttributeList(
                         {{H("PARTID_UPGRADE_GROUP"), CarInfoWriter::PartIdUpgradeGroup(s.Id, s.Level, 0)},
                          {H("PART_NAME_BASE_HASH"), H(s.Name)}}));
    return p;
}

std::vector<uint8_t> PackBytes(const PartPack &p) {
    return Bytes([&](ChunkWriter &w) { p.Write(w); });
}

TEST(CarInfo, CarTypesStartAtTheFirstSixteenByteBoundaryAndAreFoundByHash) {
    // The chunk lies at a 128-byte boundary: its payload starts 8 bytes
    // before a 16-byte one.
    const std::vector<CarTypeInfo> types = SampleTypes();
    {
        // The inner scope ends the load: when loaded is destroyed the types are unloaded, and the
        // checks after the brace see that. The types vector stays outside, so its hashes can still
        // be asked for afterwards.
        LoadedCarInfo loaded(types);
        ASSERT_EQ(loaded.Answers(), std::vector<int>{1});
        EXPECT_EQ(NUM_CARTYPES, 3);
        // The chunk header takes 8 bytes, so the payload starts at offset 8. The next multiple of
        // 16 is 16, so 8 bytes of padding come before the first record.
        EXPECT_EQ(reinterpret_cast<uint8_t *>(CarTypeInfoArray), loaded.Bytes() + 16);
        for (const CarTypeInfo &t : types) {
            const CarTypeInfo *found = GetCarTypeInfoFromHash(t.CarTypeNameHash);
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found->CarTypeName, t.CarTypeName);
            // This compares addresses, not text: the name must be the one stored inside the loaded
            // record.
            EXPECT_EQ(GetCarTypeName(t.CarTypeNameHash), found->CarTypeName);
            EXPECT_TRUE(ValidCarType(t.CarTypeNameHash));
            EXPECT_EQ(CarPartDB.GetCarType(t.CarTypeNameHash), static_cast<CarType>(found->Type));
            // The answer is the hash of the base model name, not the type's own hash that was
            // passed in.
            EXPECT_EQ(CarPartDB.GetCarTypeNameHash(static_cast<int>(t.CarTypeNameHash)), H(t.BaseModelName));
        }
        // An unknown hash gives null from the record lookup but 0 from the two database lookups,
        // so callers must test for different values.
        EXPECT_EQ(GetCarTypeInfo(H("nothing")), nullptr);
        EXPECT_EQ(CarPartDB.GetCarType(H("nothing")), 0u);
        EXPECT_EQ(CarPartDB.GetCarTypeNameHash(0), 0u);
    }
    // Unloaded: nothing is found.
    EXPECT_EQ(NUM_CARTYPES, 0);
    EXPECT_EQ(GetCarTypeInfo(types[0].CarTypeNameHash), nullptr);
    EXPECT_FALSE(ValidCarType(types[0].CarTypeNameHash));
}

TEST(CarInfo, ResourceCostsComeFromTheMemoryProfiles) {
    LoadedCarInfo loaded(SampleTypes());
    const CarType vantor = H("vantor"), warden = H("warden");
    // Finds a profile's row by name and turns its first size from kilobytes into bytes; a profile
    // without a row gives 0. The 650 below is written out instead and comes to 665600 bytes.
    auto kb = [](const char *profile) {
        for (const CarMemoryInfo &row : CarMemoryInfoTable)
            if (std::strcmp(row.CarMemType, profile) == 0)
                return static_cast<uint32_t>(row.Sizes[0]) * 1024u;
        return 0u;
    };
    // One car type is asked with different flags. The second argument replaces the type's own
    // Racing profile with Player, adding the third gives the fixed 650 KB, and the last one turns
    // Racing into RacingLite.
    EXPECT_EQ(CarInfo_GetResourceCost(vantor, true, true, false), 650u * 1024u);
    EXPECT_EQ(CarInfo_GetResourceCost(vantor, true, false, false), kb("Player"));
    EXPECT_EQ(CarInfo_GetResourceCost(vantor, false, false, false), kb("Racing"));
    EXPECT_EQ(CarInfo_GetResourceCost(vantor, false, false, true), kb("RacingLite"));
    EXPECT_EQ(CarInfo_GetResourceCost(warden, false, false, false), kb("Cop"));
    EXPECT_EQ(CarInfo_GetResourceCost(H("nothing"), true, false, false), 0u);
    // A profile no row has costs nothing.
    std::vector<CarTypeInfo> odd = {CarInfoWriter::MakeCarType("odd", CAR_USAGE_TYPE_RACING, "Hovercraft")};
    LoadedCarInfo other(odd);
    EXPECT_EQ(CarInfo_GetResourceCost(H("odd"), false, false, false), 0u);
    // The row is checked by position, so putting a new row in front of it fails here.
    EXPECT_EQ(std::string(CarMemoryInfoTable[4].CarMemType), "SplitScreen");
}

TEST(CarInfo, TheSkinnedFlagHasItsKey) {
    EXPECT_EQ(Attrib::StringToKey("IsSkinned"), 0xD9102C65u);
}

TEST(CarInfo, SlotTypesReplaceTheOwnTypeAndOverridesWin) {
    std::vector<uint32_t> rows = CarInfoWriter::OwnTypeSlotRows();
    // The rows lie flat, kNumSlotTypeNames entries to a slot, so slot times that count plus 1 is
    // the slot's second name. The first keeps the own-type entry, which the lookup swaps for the
    // type asked about.
    rows[CARSLOTID_WHEEL_FRONT * kNumSlotTypeNames + 1] = H("WHEEL");
    // Zeroed first, so the names after the first stay 0 in the override.
    SlotTypeOverrideTable o{};
    o.CarTypeNameHash = H("kestrel");
    o.Slot = CARSLOTID_HOOD;
    o.TypeNames[0] = H("vantor");
    std::vector<uint8_t> bytes = LoadedCarInfo::TypesChunk(SampleTypes());
    const std::vector<uint8_t> slots =
        Bytes([&](ChunkWriter &w) { CarInfoWriter::AddSlotTypeChunk(w, rows, {o}); });
    // Both chunks go into one buffer and are loaded together, the car types ahead of the slot
    // types.
    bytes.insert(bytes.end(), slots.begin(), slots.end());
    LoadedCarInfo loaded(bytes);
    EXPECT_EQ(NumSlotTypeOverrides, 1);
    // The three names are read before the next lookup, because the calls share one result buffer
    // and a later call overwrites it.
    const uint32_t *t = GetTypesFromSlot(CARSLOTID_WHEEL_FRONT, static_cast<int>(H("vantor")));
    EXPECT_EQ(t[0], H("vantor"));
    EXPECT_EQ(t[1], H("WHEEL"));
    EXPECT_EQ(t[2], 0u);
    // The override is tied to kestrel and the hood: kestrel is told to use vantor's parts there,
    // while vantor gets its own type from the ordinary row.
    EXPECT_EQ(GetTypesFromSlot(CARSLOTID_HOOD, static_cast<int>(H("kestrel")))[0], H("vantor"));
    EXPECT_EQ(GetTypesFromSlot(CARSLOTID_HOOD, static_cast<int>(H("vantor")))[0], H("vantor"));
    // A type without a record asks with its own number.
    EXPECT_EQ(GetTypesFromSlot(CARSLOTID_HOOD, 1234)[0], 1234u);
    // The buffer is shared.
    EXPECT_EQ(GetTypesFromSlot(CARSLOTID_BODY, 1), GetTypesFromSlot(CARSLOTID_HOOD, 2));
}

TEST(CarInfo, TwoPacksAreNumberedAndTheMasterFallsBackWhenItGoes) {
    const PartPack a = MakePack("vantor", {{CARPARTID_HOOD, 1, "HOOD_A"}, {CARPARTID_BODY, 1, "BODY_A"}});
    const PartPack b = MakePack("kestrel", {{CARPARTID_HOOD, 1, "HOOD_B"}});
    LoadedCarInfo first(PackBytes(a));
    ASSERT_EQ(first.Answers(), std::vector<int>{1});
    CarPartPack *packA = MasterCarPartPack;
    ASSERT_NE(packA, nullptr);
    // Noted while only the first pack is loaded, so the end of the test can show that unloading
    // the second gives back exactly the bytes it added.
    const int bytesA = CarPartDB.NumBytes;
    {
        LoadedCarInfo second(PackBytes(b));
        CarPartPack *packB = MasterCarPartPack;
        ASSERT_NE(packB, packA);
        EXPECT_EQ(CarPartDB.NumPacks, 2);
        EXPECT_EQ(CarPartDB.NumParts, 3);
        EXPECT_EQ(packA->StartIndex, 0);
        // A pack's start index is the number of parts before it. The first pack holds 2, so this
        // one starts at 2 and its only part has index 2 + 0 = 2, while the second part of the
        // first pack has 0 + 1 = 1.
        EXPECT_EQ(packB->StartIndex, 2);
        EXPECT_EQ(CarPartTypeNameHashTable[0], H("kestrel"));
        EXPECT_EQ(CarPartPartsTable, packB->PartsTable.get());
        EXPECT_EQ(CarPartDB.GetPartIndex(packB->PartsTable.get()), 2);
        EXPECT_EQ(CarPartDB.GetPartIndex(packA->PartsTable.get() + 1), 1);
        // Parts are recognised by their address in a pack's table, not by content, so an equal
        // copy on the stack has no index and gives -1.
        DBCarPart copy = packA->PartsTable.get()[0];
        EXPECT_EQ(CarPartDB.GetPartIndex(&copy), -1);
    }
    // The master went: the previous pack's tables are used again.
    EXPECT_EQ(MasterCarPartPack, packA);
    EXPECT_EQ(CarPartTypeNameHashTable[0], H("vantor"));
    EXPECT_EQ(CarPartDB.NumPacks, 1);
    EXPECT_EQ(CarPartDB.NumParts, 2);
    EXPECT_EQ(CarPartDB.NumBytes, bytesA);
}

TEST(CarInfo, UnloadingTheFirstPackLeavesTheOthersNumberingUntilTheNextLoad) {
    // Held by pointer so that the first pack can be unloaded before the second, which nested
    // scopes would not allow.
    auto first = std::make_unique<LoadedCarInfo>(
        PackBytes(MakePack("vantor", {{CARPARTID_HOOD, 1, "A"}, {CARPARTID_HOOD, 1, "B"}})));
    auto second = std::make_unique<LoadedCarInfo>(PackBytes(MakePack("kestrel", {{CARPARTID_HOOD, 1, "C"}})));
    CarPartPack *packB = MasterCarPartPack;
    EXPECT_EQ(packB->StartIndex, 2);
    first.reset();
    // Unloading does not renumber: the remaining pack still starts at 2 although nothing precedes
    // it. The load below closes the gap, giving this pack 0 and the new one 1.
    EXPECT_EQ(packB->StartIndex, 2);
    EXPECT_EQ(MasterCarPartPack, packB);
    {
        LoadedCarInfo third(PackBytes(MakePack("vantor", {{CARPARTID_HOOD, 1, "D"}})));
        EXPECT_EQ(packB->StartIndex, 0);
        EXPECT_EQ(MasterCarPartPack->StartIndex, 1);
    }
    second.reset();
    // Every pack gone: no master.
    EXPECT_EQ(MasterCarPartPack, nullptr);
    EXPECT_EQ(CarPartTypeNameHashTable, nullptr);
    EXPECT_EQ(CarPartDB.NumPacks, 0);
}

TEST(CarInfo, PaintPartsAreCountedByKindAndLevel) {
    // The counts live in the global database, so they are cleared first; otherwise paints counted
    // earlier could add to the totals expected below.
    for (auto &kind : CarPartDB.PaintParts)
        for (CarPartIndex &e : kind)
            e = CarPartIndex{};
    PartPack p;
    const uint8_t t = p.AddTypeName(H("PAINT"));
    // The expected counts fit an index of level minus one held between 0 and 2: levels 0 and 1
    // share index 0, level 2 goes to 1 and level 5 to 2. The attribute after the part id picks the
    // kind, gloss or caliper.
    const int levels[] = {0, 1, 5, 2};
    for (int level : levels)
        p.AddPart(t, p.AddAttributeList({{H("PARTID_UPGRADE_GROUP"),
                                          CarInfoWriter::PartIdUpgradeGroup(CARPARTID_PAINT, level, 0)},
                                         {0xEBB03E66u, H("GLOSS")}}));
    p.AddPart(t, p.AddAttributeList(
                     {{H("PARTID_UPGRADE_GROUP"), CarInfoWriter::PartIdUpgradeGroup(CARPARTID_PAINT, 1, 0)},
                      {0xEBB03E66u, H("CALIPER")}}));
    // Not a paint: not counted.
    p.AddPart(t, p.AddAttributeList(
                     {{H("PARTID_UPGRADE_GROUP"), CarInfoWriter::PartIdUpgradeGroup(CARPARTID_HOOD, 1, 0)},
                      {0xEBB03E66u, H("GLOSS")}}));
    LoadedCarInfo loaded(PackBytes(p));
    EXPECT_EQ(CarPartDB.PaintParts[PaintPart_Gloss][0].NumParts, 2);
    EXPECT_EQ(CarPartDB.PaintParts[PaintPart_Gloss][1].NumParts, 1);
    EXPECT_EQ(CarPartDB.PaintParts[PaintPart_Gloss][2].NumParts, 1);
    EXPECT_EQ(CarPartDB.PaintParts[PaintPart_Caliper][0].NumParts, 1);
    EXPECT_EQ(CarPartDB.PaintParts[PaintPart_Metallic][0].NumParts, 0);
}

// Each damage refuses the chunk with one message naming it; nothing is taken.
TEST(CarInfo, DamagedChunksAreRefusedWithAMessage) {
    struct Case {
        const char *What;
        std::function<std::vector<uint8_t>()> Make;
        const char *Message;
    };
    // Starts from a valid pack with one part, two attributes, one type name, one string and no
    // model table, then lets the case spoil it. Each wrong count or index below is wrong against
    // these numbers.
    auto pack = [](const std::function<void(std::vector<uint8_t> &, size_t header)> &damage) {
        PartPack p = MakePack("vantor", {{CARPARTID_HOOD, 1, "A"}});
        p.AddString("LOD");
        std::vector<uint8_t> bytes = PackBytes(p);
        // Container header 8, then the pack header's sub-chunk header 8.
        damage(bytes, 16);
        return bytes;
    };
    auto put32 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    // Walks the sub-chunks from offset 8, just after the container header. Each step adds the
    // 8-byte sub-chunk header and the size stored at its fourth byte. With n = 0 it returns 16,
    // the same place pack passes as the header.
    auto subPayload = [](const std::vector<uint8_t> &b, int n) {
        size_t at = 8;
        for (int i = 0; i < n; ++i) {
            uint32_t size;
            std::memcpy(&size, b.data() + at + 4, 4);
            at += 8 + size;
        }
        return at + 8;
    };
    const Case cases[] = {
        {"slot table short",
         [&] {
             return Bytes([](ChunkWriter &w) {
                 std::vector<uint8_t> zero(21116, 0);
                 w.AddChunk(kSlotTypeTableChunk, zero);
             });
         },
         "slot-type table shorter"},
        {"hide tables short",
         [&] {
             return Bytes(
                 [](ChunkWriter &w) { w.AddChunk(kSlotAnimHideChunk, std::vector<uint8_t>(200, 0)); });
         },
         "hide tables shorter"},
        {"car type name unterminated",
         [&] {
             std::vector<CarTypeInfo> t = SampleTypes();
             // The whole field is filled, which leaves no room for a terminating zero. The second
             // record is spoiled so that checking just the first would not be enough.
             std::memset(t[1].CarTypeName, 'x', sizeof(t[1].CarTypeName));
             return LoadedCarInfo::TypesChunk(t);
         },
         "not terminated"},
        {"six sub-chunks",
         [&] {
             return Bytes([](ChunkWriter &w) {
                 w.BeginChunk(kCarPartPackChunk);
                 for (int i = 0; i < 6; ++i)
                     w.AddChunk(0x34603, std::vector<uint8_t>(64, 0));
                 w.EndChunk();
             });
         },
         "seven sub-chunks"},
        {"part count",
         [&] { return pack([&](std::vector<uint8_t> &b, size_t h) { put32(b, h + kNumPartsAt, 2); }); },
         "part count"},
        {"attribute count",
         [&] { return pack([&](std::vector<uint8_t> &b, size_t h) { put32(b, h + kNumAttributesAt, 3); }); },
         "attribute count"},
        {"type-name count",
         [&] { return pack([&](std::vector<uint8_t> &b, size_t h) { put32(b, h + kNumTypeNamesAt, 9); }); },
         "type-name count"},
        {"model-table count",
         [&] { return pack([&](std::vector<uint8_t> &b, size_t h) { put32(b, h + kNumModelTablesAt, 1); }); },
         "model-table count"},
        {"list length",
         [&] {
             return pack([&](std::vector<uint8_t> &b, size_t) {
                 const size_t at = subPayload(b, 2);
                 // The list's first byte is its length, raised here to 40 although the list has
                 // two entries.
                 b[at] = 40;
             });
         },
         "attribute list past"},
        {"attribute index",
         [&] {
             return pack([&](std::vector<uint8_t> &b, size_t) {
                 const size_t at = subPayload(b, 2);
                 // Only attributes 0 and 1 exist, so 7 points past the table.
                 b[at + 2] = 7;
             });
         },
         "attribute index outside"},
        {"attribute twice",
         [&] {
             return pack([&](std::vector<uint8_t> &b, size_t) {
                 const size_t at = subPayload(b, 2);
                 // Copies the first entry's index over the second, so the list names one attribute
                 // twice while both indexes stay in range.
                 b[at + 4] = b[at + 2];
             });
         },
         "named twice"},
        {"type-name index",
         [&] {
             return pack([&](std::vector<uint8_t> &b, size_t) {
                 const size_t at = subPayload(b, 6);
                 b[at + 1] = 3;
             });
         },
         "type-name index outside"},
        {"list position",
         [&] {
             return pack([&](std::vector<uint8_t> &b, size_t) {
                 const size_t at = subPayload(b, 6);
                 // Position 1 falls inside the only list instead of at its start.
                 b[at + 2] = 1;
             });
         },
         "attribute-list position"},
        {"string position",
         [&] {
             PartPack p;
             const uint8_t t = p.AddTypeName(H("vantor"));
             p.AddPart(t, p.AddAttributeList({{H("NAME_OFFSET"), 99}}));
             return PackBytes(p);
         },
         "string position outside"},
        {"model-table number",
         [&] {
             PartPack p;
             const uint8_t t = p.AddTypeName(H("vantor"));
             // With no model table in the pack, even number 0 is out of range.
             p.AddPart(t, p.AddAttributeList({{H("MODEL_TABLE_OFFSET"), 0}}));
             return PackBytes(p);
         },
         "model-table number outside"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // The capture must be in place before the load, since the message is printed while the
        // chunk is read.
        PrintCapture capture;
        const int packsBefore = CarPartDB.NumPacks;
        {
            LoadedCarInfo loaded(c.Make());
            // A damaged chunk is still answered with 1, because the loader knows its kind; 0 is
            // for chunks it does not handle at all.
            EXPECT_EQ(loaded.Answers(), std::vector<int>{1});
            EXPECT_EQ(CarPartDB.NumPacks, packsBefore);
            EXPECT_EQ(DefaultSlotTypeNameTable, nullptr);
            EXPECT_EQ(CarSlotAnimHideOpenTable, nullptr);
            EXPECT_EQ(NUM_CARTYPES, 0);
        }
        EXPECT_NE(capture.Get().find("LoaderCarInfo: chunk 0x"), std::string::npos) << capture.Get();
        EXPECT_NE(capture.Get().find(c.Message), std::string::npos) << capture.Get();
        // The first newline must be the last character, which means one line. Empty output would
        // pass as well, since npos equals size() - 1 when the size is 0, so the two searches above
        // are needed too.
        EXPECT_EQ(capture.Get().find('\n'), capture.Get().size() - 1) << "one message";
    }
}

TEST(CarInfo, OtherChunksAreDeclined) {
    LoadedCarInfo loaded(Bytes([](ChunkWriter &w) { w.AddChunk(0x34026, "x", 1); }));
    EXPECT_EQ(loaded.Answers(), std::vector<int>{0});
}

} // namespace

namespace {

TEST(CarInfoCosts, TheCostTableGrowsWithTheTypesAndNamesNoMissingFile) {
    {
        LoadedCarInfo one(
            std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("vantor", CAR_USAGE_TYPE_RACING, "")});
        CarInfo_InitResourceCost();
        ASSERT_NE(CarInfoResourceCost, nullptr);
        EXPECT_EQ(CarInfoResourceCost[0], 0u);
    }
    std::vector<CarTypeInfo> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back(CarInfoWriter::MakeCarType("car" + std::to_string(i), CAR_USAGE_TYPE_RACING, ""));
        std::strcpy(many.back().GeometryFilename, "CARS\\NONE\\GEOMETRY.BIN");
    }
    LoadedCarInfo loaded(many);
    // The table was first made for one type and is now asked to serve 40. Without growing, the
    // loop below would read past its end.
    CarInfo_InitResourceCost();
    ASSERT_NE(CarInfoResourceCost, nullptr);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(CarInfoResourceCost[i], 0u) << "a file that is not there costs nothing";
}

} // namespace
