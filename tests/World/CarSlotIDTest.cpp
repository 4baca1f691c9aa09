/*
 * Checks the tables that give car slots and car parts their names and hash keys, the mapping from
 * a slot to its part kind, the range aliases and the culling planes. Lookups run from id to name,
 * from name to id and from hash to id, and the tests send each slot round these paths and expect
 * its own id back. The slot keys are shared, writable state: one test zeroes them and then runs
 * InitializeCarSlotIDNamesTable, which leaves them filled. The other tests neither look up by hash
 * nor run that pass, so they do not depend on its order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Nokra/bStringHash.hpp"
#include "World/CarSlotID.hpp"

TEST(CarSlotID, NamesByIdAndCounts) {
    EXPECT_EQ(GetNumCarSlotIDNames(), 165);
    EXPECT_EQ(GetNumCarPartIDNames(), 113);
    // The valid ids are 0 to 164, so 165 is the first one past the end. Both ends are probed
    // because the id is a signed int.
    EXPECT_EQ(GetCarSlotNameFromID(165), nullptr);
    EXPECT_EQ(GetCarSlotNameFromID(-1), nullptr);
    EXPECT_EQ(GetCarPartNameFromID(113), nullptr);
    EXPECT_EQ(GetCarPartNameFromID(-1), nullptr);
    EXPECT_STREQ(GetCarPartNameFromID(112), "WINDOW_TINT_GROUP");
    // These names are in text order, which puts TYPE10 before TYPE2. A type's number therefore
    // cannot be added to a base id to find its slot.
    EXPECT_STREQ(GetCarSlotNameFromID(104), "WINDTUNNEL_TYPE10");
    EXPECT_STREQ(GetCarSlotNameFromID(105), "WINDTUNNEL_TYPE2");
    EXPECT_STREQ(GetCarSlotNameFromID(0), "BADGING_BUMPER_SET_FRONT");
    EXPECT_STREQ(GetCarSlotNameFromID(164), "WINDOW_TINT_SWATCH");
    EXPECT_STREQ(GetCarPartNameFromID(91), "WINDTUNNEL");
    EXPECT_EQ(GetCarSlotIDFromName("WINDTUNNEL_TYPE10"), 104);
    // The name lookup is case-sensitive, and an unknown name gives -1, the same as a null one.
    EXPECT_EQ(GetCarSlotIDFromName("windtunnel_type10"), -1);
    EXPECT_EQ(GetCarSlotIDFromName(nullptr), -1);
    EXPECT_EQ(GetCarSlotIDFromName("HOOD"), CARSLOTID_HOOD);
    // One name has different ids in the two tables, 79 as a slot and 68 as a part, so a slot id
    // must go through GetCarPartFromSlot before it is used as a part id.
    EXPECT_EQ(CARSLOTID_HOOD, 79);
    EXPECT_EQ(CARPARTID_HOOD, 68);
}

TEST(CarSlotID, EveryEntryHoldsItsOwnIdAndDistinctName) {
    std::set<std::string> slots, parts;
    for (int i = 0; i < CARSLOTID_NUM; ++i) {
        // A row's position must equal its id, so an entry inserted in the middle has to renumber
        // those after it.
        EXPECT_EQ(CarSlotIDNames[i].mID, i);
        ASSERT_NE(GetCarSlotNameFromID(i), nullptr);
        slots.insert(GetCarSlotNameFromID(i));
        EXPECT_EQ(GetCarSlotIDFromName(GetCarSlotNameFromID(i)), i);
    }
    for (int i = 0; i < CARPARTID_NUM; ++i) {
        EXPECT_EQ(CarPartIDNames[i].mID, i);
        ASSERT_NE(GetCarPartNameFromID(i), nullptr);
        parts.insert(GetCarPartNameFromID(i));
        // Part keys are there from the start.
        EXPECT_EQ(CarPartIDNames[i].mKey, stringhash32(GetCarPartNameFromID(i)));
    }
    // The sets drop repeated names, so a full count proves that all are distinct.
    EXPECT_EQ(slots.size(), 165u);
    EXPECT_EQ(parts.size(), 113u);
}

TEST(CarSlotID, KeysWorkOnlyAfterTheKeyPass) {
    // The state static initialisation leaves: every slot key 0.
    for (CarPartIDName &entry : CarSlotIDNames)
        entry.mKey = 0;
    const UCrc32 hood(stringhash32("HOOD"));
    EXPECT_EQ(GetCarSlotIDFromHashName(hood), -1);
    EXPECT_EQ(GetCarSlotIDFromHashName(UCrc32(stringhash32("WINDOW_TINT_SWATCH"))), -1);
    // While every key is 0, a hash of 0 matches the very first row and returns slot 0 instead of
    // -1.
    EXPECT_EQ(GetCarSlotIDFromHashName(UCrc32(0u)), 0);
    InitializeCarSlotIDNamesTable();
    EXPECT_EQ(GetCarSlotIDFromHashName(hood), 79);
    // The pass has replaced every zero key, so the same lookup now fails.
    EXPECT_EQ(GetCarSlotIDFromHashName(UCrc32(0u)), -1);
    for (int i = 0; i < CARSLOTID_NUM; ++i) {
        // Getting each slot's own id back also shows that no two slot names share a key.
        EXPECT_EQ(GetCarSlotIDFromHashName(UCrc32(stringhash32(GetCarSlotNameFromID(i)))), i);
    }
}

TEST(CarSlotID, PartOfSlot) {
    // Slots are plain ints so that the list can hold values outside the enum, such as -1, 165 and
    // 100000, which must all give -1.
    struct Case {
        int slot;
        int part;
    } cases[] = {{95, 83},
                 {96, 84},
                 {164, 101},
                 {79, 68},
                 {0, 0},
                 {10, CARPARTID_BRAKE},
                 {13, CARPARTID_BRAKEROTOR},
                 {39, CARPARTID_BODY},
                 {45, CARPARTID_DOOR_RIGHT},
                 {80, CARPARTID_PLATES},
                 {86, CARPARTID_SEAT},
                 {103, 91},
                 {112, 91},
                 {113, CARPARTID_PAINT},
                 {114, CARPARTID_BODY_PAINT_GROUP},
                 {117, CARPARTID_BODY_PAINT_GROUP},
                 {134, CARPARTID_PAINT_SWATCH},
                 {153, CARPARTID_RIM_PAINT},
                 {157, CARPARTID_WHEEL_PAINT_GROUP},
                 {148, CARPARTID_TIRE},
                 {-1, -1},
                 {165, -1},
                 {100000, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(c.slot)), c.part);
    }
    // Slots of the same name map to that part kind, and every kind is used.
    std::set<int> used;
    for (int s = 0; s < CARSLOTID_NUM; ++s) {
        const int part = GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(s));
        ASSERT_GE(part, 0);
        ASSERT_LT(part, CARPARTID_NUM);
        used.insert(part);
        // A slot need not share a name with a part: the ten WINDTUNNEL_TYPE slots, 103 to 112, all
        // map to part 91, WINDTUNNEL. Where the names are equal, as with HOOD, the mapping must
        // agree with them.
        for (int p = 0; p < CARPARTID_NUM; ++p)
            if (std::strcmp(GetCarPartNameFromID(p), GetCarSlotNameFromID(s)) == 0) {
                EXPECT_EQ(part, p) << GetCarSlotNameFromID(s);
            }
    }
    EXPECT_EQ(used.size(), 113u);
}

TEST(CarSlotID, RangeAliases) {
    // Both ends of a range are inclusive, hence the + 1.
    EXPECT_EQ(CARSLOTID_MODEL_LAST - CARSLOTID_MODEL_FIRST + 1, CARSLOTID_MODEL_NUM);
    EXPECT_EQ(CARSLOTID_LAST_NONRENDER - CARSLOTID_FIRST_NONRENDER + 1, CARSLOTID_NONRENDER_NUM);
    EXPECT_EQ(CARSLOTID_DAMAGE_MODEL_LAST - CARSLOTID_DAMAGE_MODEL_FIRST + 1, CARSLOTID_DAMAGE_MODEL_NUM);
    EXPECT_EQ(CARSLOTID_DAMAGE_PLAYER_MODEL_FIRST, CARSLOTID_DAMAGE0_FRONT);
    EXPECT_EQ(CARSLOTID_DAMAGE_PLAYER_MODEL_LAST, CARSLOTID_DAMAGE0_REARRIGHT);
    EXPECT_EQ(CARSLOTID_DECAL_MODEL_FIRST, CARSLOTID_DECAL_FRONT_WINDOW);
    // TYPE9 is last because text order puts TYPE10 near the front of its group.
    EXPECT_EQ(CARSLOTID_MODEL_LAST, CARSLOTID_WINDTUNNEL_TYPE9);
    EXPECT_EQ(CARPARTID_MODEL_LAST, CARPARTID_WINDTUNNEL);
    EXPECT_EQ(CARPARTID_FIRST_NONRENDER, CARPARTID_BODY_PAINT_GROUP);
    EXPECT_EQ(CARPARTID_LAST_NONRENDER - CARPARTID_FIRST_NONRENDER + 1, CARPARTID_NONRENDER_NUM);
}

TEST(CarSlotID, CullingPlanes) {
    for (int i = 0; i < NUM_CULLABLE_CAR_PARTS; ++i) {
        const CarPartCullingPlaneInfo &row = CarPartCullingPlaneInfoTable[i];
        // The table is indexed directly by the part enum, so its rows must stay in enum order.
        EXPECT_EQ(row.Type, i);
        // The prefix is 18 characters long, the count compared here.
        EXPECT_EQ(std::strncmp(row.Name, "CULLABLE_CAR_PART_", 18), 0);
        EXPECT_GE(row.NumPlanes, 1);
        EXPECT_LE(row.NumPlanes, 3);
    }
    const CarPartCullingPlaneInfo &fl = CarPartCullingPlaneInfoTable[CULLABLE_CAR_PART_TIRE_FL];
    EXPECT_STREQ(fl.Name, "CULLABLE_CAR_PART_TIRE_FL");
    EXPECT_EQ(fl.Polarity, CULLING_POLARITY_ANY_VISIBLE);
    EXPECT_EQ(fl.NumPlanes, 3);
    EXPECT_FLOAT_EQ(fl.Normal[0].x, -0.01f);
    // Equal amounts of about 0.707 in x and z, with opposite signs, tilt this plane 45 degrees
    // between the two axes.
    EXPECT_FLOAT_EQ(fl.Normal[2].x, -0.707f);
    EXPECT_FLOAT_EQ(fl.Normal[2].z, 0.707f);
    EXPECT_FLOAT_EQ(fl.NormalDistance[2], -0.298f);
    const CarPartCullingPlaneInfo &brake = CarPartCullingPlaneInfoTable[CULLABLE_CAR_PART_BRAKE_RL];
    EXPECT_EQ(brake.Polarity, CULLING_POLARITY_ALL_MUST_BE_VISIBLE);
    EXPECT_EQ(brake.NumPlanes, 2);
    // With y at -1 this normal is slightly longer than 1, about 1.02, so code using the table
    // cannot assume unit normals.
    EXPECT_FLOAT_EQ(brake.Normal[1].x, -0.22f);
    EXPECT_FLOAT_EQ(brake.Normal[1].y, -1.0f);
    EXPECT_FLOAT_EQ(brake.NormalDistance[1], 0.05f);
    const CarPartCullingPlaneInfo &under = CarPartCullingPlaneInfoTable[CULLABLE_CAR_PART_UNDERNEATH];
    EXPECT_STREQ(under.Name, "CULLABLE_CAR_PART_UNDERNEATH");
    EXPECT_FLOAT_EQ(under.Normal[1].x, 0.07f);
    EXPECT_EQ(CarPartCullingPlaneInfoTable[CULLABLE_CAR_PART_SIDE_REAR].NumPlanes, 1);
    EXPECT_FLOAT_EQ(CarPartCullingPlaneInfoTable[CULLABLE_CAR_PART_SIDE_REAR].Normal[0].x, 1.0f);
}
