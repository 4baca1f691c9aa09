/*
 * Builds car part packs in memory, loads them as chunks and checks what the part database answers
 * about attributes, name hashes, model names and searches. A test fills one or more PartPacks,
 * hands them to Load, and only then reads the global tables or CarPartDB, which hold nothing of
 * the packs before that. Those globals are shared by the tests, so the fixture drops its loaded
 * data after each one. PackSearch builds on the same fixture with two packs and changed slot rows,
 * to show the order in which types and packs are searched. A search also writes to the part it
 * returns, so the parts table is not read-only data.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSlotID.hpp"

namespace {

using CarInfoWriter::Attribute;
using CarInfoWriter::PartPack;

uint32_t H(const char *s) {
    return bStringHash(s);
}

// Packs a part id, an upgrade level and a group number into the one value that
// PARTID_UPGRADE_GROUP holds. GetPartID, GetUpgradeLevel and GetGroupNumber take it apart again.
uint32_t Group(int id, int level, int group = 0) {
    return CarInfoWriter::PartIdUpgradeGroup(id, level, group);
}

// Writes the car types, then the slot rows, then the packs in the order given. That order matters
// to the searches: the first pack written becomes the head of the database's pack list.
std::vector<uint8_t> Chunks(const std::vector<CarTypeInfo> &types, const std::vector<uint32_t> &rows,
                            const std::vector<const PartPack *> &packs) {
    ChunkWriter w;
    CarInfoWriter::AddCarTypeChunk(w, types);
    CarInfoWriter::AddSlotTypeChunk(w, rows, {});
    for (const PartPack *p : packs)
        p->Write(w);
    return w.Bytes();
}

class PartDatabase : public ::testing::Test {
protected:
    // Empty rows stand for the default table, so a test that wants other rows starts from
    // OwnTypeSlotRows and edits it. Both car types are loaded whether or not a pack has parts for
    // them.
    void Load(const std::vector<const PartPack *> &packs, std::vector<uint32_t> rows = {}) {
        if (rows.empty())
            rows = CarInfoWriter::OwnTypeSlotRows();
        // Call this once per test. The new LoadedCarInfo is constructed before the assignment
        // destroys an old one, so a second call would have both alive at once over the same
        // globals.
        mLoaded = std::make_unique<LoadedCarInfo>(
            Chunks({CarInfoWriter::MakeCarType("vantor", CAR_USAGE_TYPE_RACING, "Racing"),
                    CarInfoWriter::MakeCarType("kestrel", CAR_USAGE_TYPE_RACING, "Racing")},
                   rows, packs));
    }
    void TearDown() override { mLoaded.reset(); }
    // The searches take a car type as an int, so the unsigned name hash is cast here; the bits
    // stay the same.
    int Vantor() const { return static_cast<int>(H("vantor")); }
    int Kestrel() const { return static_cast<int>(H("kestrel")); }
    std::unique_ptr<LoadedCarInfo> mLoaded;
};

TEST_F(PartDatabase, AttributesOfAPartAndTheirDefaults) {
    PartPack p;
    const uint8_t t = p.AddTypeName(H("vantor"));
    const uint32_t name = p.AddString("Sport hood");
    // X appears twice on purpose, with 5 and then 6, to show that a list may repeat a key and that
    // the walk returns the entries in list order.
    p.AddPart(t, p.AddAttributeList({{H("PARTID_UPGRADE_GROUP"), Group(CARPARTID_HOOD, 3, 17)},
                                     {H("NAME_OFFSET"), name},
                                     {H("KITNOTPAINT02"), 1},
                                     {H("X"), 5},
                                     {H("X"), 6}}));
    // 0xFFFF in place of a list index means that the part has no attribute list.
    p.AddPart(t, 0xFFFF);
    p.AddPart(t, p.AddAttributeList({{H("PARTID_UPGRADE_GROUP"), Group(-2, 0)}}));
    Load({&p});
    DBCarPart *parts = CarPartPartsTable;
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts[0].GetPartID(), CARPARTID_HOOD);
    EXPECT_EQ(parts[0].GetUpgradeLevel(), 3);
    EXPECT_EQ(parts[0].GetGroupNumber(), 17);
    EXPECT_STREQ(parts[0].GetName(), "Sport hood");
    EXPECT_EQ(parts[0].GetCarTypeNameHash(), H("vantor"));
    const CarPartAttribute *x = parts[0].GetFirstAppliedAttribute(H("X"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->Params.iParam, 5);
    // The search resumes after the entry passed in, so x must be a pointer into this part's own
    // list, not a copy of an entry.
    const CarPartAttribute *x2 = parts[0].GetNextAppliedAttribute(H("X"), x);
    ASSERT_NE(x2, nullptr);
    EXPECT_EQ(x2->Params.iParam, 6);
    EXPECT_EQ(parts[0].GetNextAppliedAttribute(H("X"), x2), nullptr);
    // Key 0 is any attribute; a previous attribute from elsewhere is not in the list.
    EXPECT_EQ(parts[0].GetAttribute(0, nullptr)->NameHash, H("PARTID_UPGRADE_GROUP"));
    CarPartAttribute elsewhere{};
    EXPECT_EQ(parts[0].GetAttribute(H("X"), &elsewhere), nullptr);
    EXPECT_FALSE(parts[0].IsNotPaintable());
    // The kit number selects which attribute counts: KITNOTPAINT02 has no effect while kitNum is 0
    // and makes the part unpaintable once it is 2.
    parts[0].kitNum = 2;
    EXPECT_TRUE(parts[0].IsNotPaintable());
    // No attributes: every default.
    EXPECT_EQ(parts[1].GetPartID(), 0);
    EXPECT_EQ(parts[1].GetUpgradeLevel(), 0);
    EXPECT_EQ(parts[1].GetAppliedAttributeIParam(H("X"), -7), -7);
    EXPECT_EQ(parts[1].GetAppliedAttributeFParam(H("X"), 2.5f), 2.5f);
    EXPECT_STREQ(parts[1].GetAppliedAttributeString(H("X"), "none"), "none");
    EXPECT_EQ(parts[1].GetName(), nullptr);
    EXPECT_EQ(parts[1].GetPartNameHash(), 0xFFFFFFFFu);
    // The part id is a signed 16-bit field.
    EXPECT_EQ(parts[2].GetPartID(), -2);
}

TEST_F(PartDatabase, PartNameHashesBySelector) {
    PartPack p;
    const uint8_t t = p.AddTypeName(H("vantor"));
    const uint32_t n0 = p.AddString("KIT00"), n1 = p.AddString("HOOD");
    // One value carries two name offsets, the first in the low 16 bits and the second in the high
    // 16. Offsets 4 and 10, for example, pack to 0x000A0004. A half of 0xFFFF means no name there,
    // so the second form has only its first name.
    const uint32_t both = n0 | (n1 << 16), one = n0 | 0xFFFF0000u;
    // Selector 0 starts from the part's car type name, and each name is then added after an
    // underscore.
    p.AddPart(t, p.AddAttributeList({{H("PART_NAME_SELECTOR"), 0}, {H("PART_NAME_OFFSETS"), both}}));
    // Selector 1 takes the starting hash from the attribute with key 0xEBB03E66 instead of the car
    // type.
    p.AddPart(t,
              p.AddAttributeList(
                  {{H("PART_NAME_SELECTOR"), 1}, {0xEBB03E66u, H("GLOSS")}, {H("PART_NAME_OFFSETS"), one}}));
    // Selector 2 starts from PART_NAME_BASE_HASH. The expected hash passes 77 as the seed and goes
    // on with "_KIT00", so no text for the prefix is needed.
    p.AddPart(t, p.AddAttributeList({{H("PART_NAME_SELECTOR"), 2},
                                     {H("PART_NAME_BASE_HASH"), 77},
                                     {H("PART_NAME_OFFSETS"), one}}));
    // Without a selector the base hash is the whole answer and nothing is added to it.
    p.AddPart(t, p.AddAttributeList({{H("PART_NAME_BASE_HASH"), 1234}}));
    p.AddPart(t, p.AddAttributeList({{H("PART_NAME_SELECTOR"), 9}}));
    Load({&p});
    DBCarPart *parts = CarPartPartsTable;
    EXPECT_EQ(parts[0].GetPartNameHash(), H("vantor_KIT00_HOOD"));
    EXPECT_EQ(parts[1].GetPartNameHash(), H("GLOSS_KIT00"));
    EXPECT_EQ(parts[2].GetPartNameHash(), bStringHash("_KIT00", 77));
    EXPECT_EQ(parts[3].GetPartNameHash(), 1234u);
    // No names: the seed alone.
    EXPECT_EQ(parts[4].GetPartNameHash(), bStringHash("", 0xFFFFFFFFu));
}

TEST_F(PartDatabase, ModelNameHashes) {
    PartPack p;
    const uint8_t t = p.AddTypeName(H("vantor"));
    uint32_t names[5][12];
    // Filling with 0xFF bytes makes each entry 0xFFFFFFFF, the mark for no model. Only the entry
    // for level 1, morph 0 is then set.
    std::memset(names, 0xFF, sizeof(names));
    names[1][0] = 4242;
    const uint32_t table = p.AddModelTable(names);
    const uint32_t lods = p.AddString("ABC"), base = p.AddString("KIT00"), middle = p.AddString("HOOD");
    p.AddPart(t, p.AddAttributeList({{H("MODEL_TABLE_OFFSET"), table}}));
    // Without a table the name is put together from pieces: prefix, base names, an optional morph
    // part and the level's character.
    p.AddPart(t, p.AddAttributeList({{H("LOD_NAME_PREFIX_SELECTOR"), 0},
                                     {H("MAX_LOD"), 2},
                                     {H("MORPHTARGET_NUM"), 3},
                                     {H("LOD_CHARACTERS_OFFSET"), lods},
                                     {H("LOD_BASE_NAME"), base | (middle << 16)}}));
    p.AddPart(t, p.AddAttributeList({{H("LOD_NAME_PREFIX_SELECTOR"), 2},
                                     {H("LOD_NAME_PREFIX_NAMEHASH"), 99},
                                     {H("MAX_LOD"), 4},
                                     {H("LOD_CHARACTERS_OFFSET"), lods},
                                     {H("LOD_BASE_NAME"), base | 0xFFFF0000u}}));
    Load({&p});
    DBCarPart *parts = CarPartPartsTable;
    // The arguments are model, level and morph. The table has 5 levels of 12 morphs for a single
    // model, so model 1, level 5, level -1 and morph 12 lie outside it and give 0 instead of
    // reading past the table.
    EXPECT_EQ(parts[0].GetModelNameHash(0, 1, 0), 4242u);
    EXPECT_EQ(parts[0].GetModelNameHash(0, 0, 0), 0u); // -1: none
    EXPECT_EQ(parts[0].GetModelNameHash(1, 1, 0), 0u); // one model wide
    EXPECT_EQ(parts[0].GetModelNameHash(0, 5, 0), 0u);
    EXPECT_EQ(parts[0].GetModelNameHash(0, 1, 12), 0u);
    EXPECT_EQ(parts[0].GetModelNameHash(0, -1, 0), 0u);
    EXPECT_EQ(parts[1].GetModelNameHash(0, 0, 0), bStringHash("_KIT00_HOOD_A", H("vantor")));
    // Level 2 picks the third character of "ABC", which is C. Morph 0 adds nothing to the name and
    // morph n adds T followed by n - 1, so morph 2 becomes T1.
    EXPECT_EQ(parts[1].GetModelNameHash(0, 2, 2), bStringHash("_KIT00_HOOD_T1_C", H("vantor")));
    EXPECT_EQ(parts[1].GetModelNameHash(0, 3, 0), 0u); // past MAX_LOD
    EXPECT_EQ(parts[2].GetModelNameHash(0, 1, 0), bStringHash("_KIT00_B", 99));
    EXPECT_EQ(parts[2].GetModelNameHash(0, 1, 1), 0u); // no morphs
    // MAX_LOD is 4 here, but "ABC" has characters for levels 0 to 2 only. The shorter of the two
    // limits decides.
    EXPECT_EQ(parts[2].GetModelNameHash(0, 3, 0), 0u); // past the level characters
    EXPECT_EQ(GetCarPartLODChar(4), 'E');
    EXPECT_EQ(GetCarPartLODChar(5), '?');
    EXPECT_EQ(GetCarPartLODChar(-1), '?');
}

TEST_F(PartDatabase, TemplatedModelTablesBecomeStringsAndGiveNoHash) {
    PartPack p;
    const uint8_t t = p.AddTypeName(H("vantor"));
    uint32_t names[5][12];
    std::memset(names, 0xFF, sizeof(names));
    // The entry holds a string offset at first, not a hash. Loading replaces it in place with a
    // 32-bit pointer to the text.
    names[0][0] = p.AddString("%s_BODY_A");
    const uint32_t table = p.AddModelTable(names, true);
    p.AddPart(t, p.AddAttributeList({{H("MODEL_TABLE_OFFSET"), table}}));
    Load({&p});
    const CarPartModelTable &m = CarPartModelsTable[0];
    bPtr32<const char> s{m.ModelNames[0][0][0]};
    ASSERT_NE(s.get(), nullptr);
    EXPECT_STREQ(s.get(), "%s_BODY_A");
    // Entries marked as having no model are left alone by the load; adding a base address to them
    // would make a false pointer.
    EXPECT_EQ(m.ModelNames[0][0][1], 0xFFFFFFFFu);
    // The entry now holds a pointer, so returning it as a hash would be meaningless; the lookup
    // gives 0.
    EXPECT_EQ(CarPartPartsTable[0].GetModelNameHash(0, 0, 0), 0u);
    // A moved chunk is unloaded, copied and loaded again: its names too.
    bChunk *chunk = nullptr;
    // Walks the loaded bytes, because the loader and unloader work on the chunk in place.
    bChunkWalker walk(mLoaded->Bytes(), mLoaded->Size());
    while (bChunk *c = walk.Next())
        if (c->GetID() == kCarPartPackChunk)
            chunk = c;
    ASSERT_NE(chunk, nullptr);
    // Unloading has to turn the pointers back into offsets. If it did not, the next load would
    // treat pointers as offsets and the string check at the end would fail.
    EXPECT_EQ(UnloaderCarInfo(chunk), 1);
    EXPECT_EQ(CarPartDB.NumPacks, 0);
    EXPECT_EQ(LoaderCarInfo(chunk), 1);
    EXPECT_EQ(CarPartDB.NumPacks, 1);
    EXPECT_STREQ(bPtr32<const char>{CarPartModelsTable[0].ModelNames[0][0][0]}.get(), "%s_BODY_A");
}

// Parts of two types in two packs, served to vantor's hood by vantor, then
// a shared group; the wheel by a universal group.
class PackSearch : public PartDatabase {
protected:
    void SetUp() override {
        std::vector<uint32_t> rows = CarInfoWriter::OwnTypeSlotRows();
        // The rows form one flat array with kNumSlotTypeNames columns per slot, searched from
        // column 0 on. Column 1 adds SHARED after the car's own type for hoods.
        rows[CARSLOTID_HOOD * kNumSlotTypeNames + 1] = H("SHARED");
        // Replacing column 0 takes the car's own type out of the wheel slot, so its wheels come
        // from WHEEL alone.
        rows[CARSLOTID_WHEEL_FRONT * kNumSlotTypeNames + 0] = H("WHEEL");
        // The name is stored as a base hash without a selector, so GetPartNameHash returns it
        // unchanged and Walk can tell the parts apart.
        auto add = [](PartPack &p, const char *type, int id, int level, const char *name) {
            const uint8_t t = p.AddTypeName(H(type));
            p.AddPart(t, p.AddAttributeList({{H("PARTID_UPGRADE_GROUP"), Group(id, level)},
                                             {H("PART_NAME_BASE_HASH"), H(name)}}));
        };
        // The second pack's tables extend the first's, as packs of one disc
        // do: the master's tables serve every part.
        for (const char *type : {"kestrel", "vantor", "SHARED", "WHEEL"})
            mA.AddTypeName(H(type));
        add(mA, "kestrel", CARPARTID_HOOD, 1, "K_HOOD");
        add(mA, "vantor", CARPARTID_HOOD, 1, "V_HOOD1");
        add(mA, "vantor", CARPARTID_BODY, 1, "V_BODY");
        add(mA, "vantor", CARPARTID_HOOD, 2, "V_HOOD2");
        add(mA, "SHARED", CARPARTID_HOOD, 1, "S_HOOD");
        // The copy brings the tables of mA along, and ClearParts then removes the parts, leaving
        // mB with just the three added below.
        mB = mA;
        mB.ClearParts();
        add(mB, "vantor", CARPARTID_HOOD, 3, "V_HOOD3");
        add(mB, "WHEEL", CARPARTID_WHEEL, 1, "RIM5");
        add(mB, "SHARED", CARPARTID_HOOD, 1, "S_HOOD_B");
        Load({&mA, &mB}, rows);
    }
    // Collects the name hashes of a whole walk. A hash of 0 and a level of -1 match anything. Both
    // calls must get the same filters, and the limit of 20 ends a walk that would otherwise go
    // round forever.
    std::vector<uint32_t> Walk(int type, int slot, uint32_t hash, int upg) {
        std::vector<uint32_t> names;
        for (DBCarPart *p = CarPartDB.GetFirstCarPart("test", type, slot, hash, upg); p && names.size() < 20;
             p = CarPartDB.GetNextCarPart("test", p, type, slot, hash, upg))
            names.push_back(p->GetPartNameHash());
        return names;
    }
    PartPack mA, mB;
};

TEST_F(PackSearch, FindsInTypeOrderThenPackOrder) {
    // A first search looks through every pack in list order; a next search
    // goes on only in the previous part's pack for that part's type, then
    // takes the slot's next type from the first pack that has it.
    EXPECT_EQ(Walk(Vantor(), CARSLOTID_HOOD, 0, -1),
              (std::vector<uint32_t>{H("V_HOOD1"), H("V_HOOD2"), H("S_HOOD")}));
    // Level 1 drops V_HOOD2 and the walk still moves on to the shared type. V_HOOD3 is missing
    // from the walk above because its pack is not visited after a vantor match in the first.
    EXPECT_EQ(Walk(Vantor(), CARSLOTID_HOOD, 0, 1), (std::vector<uint32_t>{H("V_HOOD1"), H("S_HOOD")}));
    // No vantor hood in the first pack has level 3, so the first search goes on to the second
    // pack. Nothing in SHARED has that level either, and the walk ends after one part.
    EXPECT_EQ(Walk(Vantor(), CARSLOTID_HOOD, 0, 3), (std::vector<uint32_t>{H("V_HOOD3")}));
    EXPECT_EQ(Walk(Vantor(), CARSLOTID_HOOD, H("V_HOOD3"), -1), std::vector<uint32_t>{H("V_HOOD3")});
    // Neither pack has a vantor hood of this name, so the search falls through to SHARED, passes
    // S_HOOD in the first pack and matches in the second.
    EXPECT_EQ(Walk(Vantor(), CARSLOTID_HOOD, H("S_HOOD_B"), -1), std::vector<uint32_t>{H("S_HOOD_B")});
    EXPECT_EQ(Walk(Vantor(), CARSLOTID_WHEEL_FRONT, 0, -1), std::vector<uint32_t>{H("RIM5")});
    // The second column was changed for the slot, not for one car, so kestrel gets the shared hood
    // too.
    EXPECT_EQ(Walk(Kestrel(), CARSLOTID_HOOD, 0, -1), (std::vector<uint32_t>{H("K_HOOD"), H("S_HOOD")}));
    EXPECT_TRUE(Walk(Vantor(), CARSLOTID_TRUNK, 0, -1).empty());
}

TEST_F(PackSearch, AMatchIsMarkedInPlace) {
    DBCarPart *p = CarPartDB.GetCarPart("test", Vantor(), CARSLOTID_BODY, 0, nullptr, -1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->isValid, 1);
    EXPECT_EQ(p->kitNum, 0);
    // The pack is found from the part's address. V_BODY was added to mA, which was loaded first
    // and so heads the list.
    EXPECT_EQ(CarPartDB.FindPack(p), CarPartDB.CarPartPackList.GetHead());
    // Spoils both fields to show that a repeated search returns the same entry and resets them. A
    // kit number set by a caller is therefore lost when the part is matched again.
    p->kitNum = 5;
    p->isValid = 0;
    EXPECT_EQ(CarPartDB.GetCarPart("test", Vantor(), CARSLOTID_BODY, 0, nullptr, -1), p);
    EXPECT_EQ(p->kitNum, 0);
    EXPECT_EQ(p->isValid, 1);
}

TEST_F(PackSearch, APreviousPartOfATypeTheSlotDoesNotListEndsTheWalk) {
    DBCarPart *kestrelHood =
        CarPartDB.GetCarPart("test", Kestrel(), CARSLOTID_HOOD, H("K_HOOD"), nullptr, -1);
    ASSERT_NE(kestrelHood, nullptr);
    // The hood slot lists vantor's own type and SHARED for this car. A kestrel part has no place
    // in that row, so there is no next type to go on to.
    EXPECT_EQ(CarPartDB.GetNextCarPart("test", kestrelHood, Vantor(), CARSLOTID_HOOD, 0, -1), nullptr);
    // A copy is held by no pack.
    DBCarPart copy = *kestrelHood;
    // The fields are equal but the address lies in no pack's parts, so the walk cannot continue.
    // Callers must keep the pointer they were given, not a copy of the part.
    EXPECT_EQ(CarPartDB.GetNextCarPart("test", &copy, Kestrel(), CARSLOTID_HOOD, 0, -1), nullptr);
}

TEST(PartDatabaseMisc, TypeIndexAndVinylGroups) {
    // No fixture loads car types for this test, and 255 is the answer for no index.
    EXPECT_EQ(MapCarTypeNameHashToIndex(H("anything")), 255);
    const int ones[] = {1, 3, 6, 8, 10, 13};
    for (int g : ones)
        EXPECT_EQ(ConvertVinylGroupNumberToVinylType(g), 1);
    EXPECT_EQ(ConvertVinylGroupNumberToVinylType(15), 4);
    EXPECT_EQ(ConvertVinylGroupNumberToVinylType(16), 3);
    EXPECT_EQ(ConvertVinylGroupNumberToVinylType(18), 3);
    EXPECT_EQ(ConvertVinylGroupNumberToVinylType(17), 2);
    // Group 2 lies between two groups of type 1, so the mapping goes by single numbers, not by
    // ranges, and gives 0 here.
    EXPECT_EQ(ConvertVinylGroupNumberToVinylType(2), 0);
}

} // namespace
