/*
 * Builds the name tables for car slots and car parts and answers lookups between ids, names and
 * hashes, plus the part kind of a slot. A static object fills ids and names before main, along
 * with the part hashes; slot hashes wait for InitializeCarSlotIDNamesTable. Lookups by id index
 * the tables directly, while those by name or hash scan the slot table from the front.
 */
#include "World/CarSlotID.hpp"

#include <cstring>

#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

// Position is the id, so the list must follow the enum's order. Too many names fail to compile;
// too few leave null names at the end.
const char *const kCarSlotNames[CARSLOTID_NUM] = {
#define CAR_SLOT_NAMES
#include "World/CarSlotIDTables.inc"
#undef CAR_SLOT_NAMES
};

const char *const kCarPartNames[CARPARTID_NUM] = {
#define CAR_PART_NAMES
#include "World/CarSlotIDTables.inc"
#undef CAR_PART_NAMES
};

// Slot keys stay 0 until start-up fills them; part keys are there at once.
struct NameTablesInit {
    NameTablesInit() {
        for (int i = 0; i < CARSLOTID_NUM; ++i) {
            CarSlotIDNames[i] = CarPartIDName{};
            CarSlotIDNames[i].mID = i;
            CarSlotIDNames[i].mName = kCarSlotNames[i];
        }
        for (int i = 0; i < CARPARTID_NUM; ++i) {
            CarPartIDNames[i] = CarPartIDName{};
            CarPartIDNames[i].mID = i;
            CarPartIDNames[i].mName = kCarPartNames[i];
            CarPartIDNames[i].mKey = stringhash32(kCarPartNames[i]);
        }
    }
};

template <int N> const char *NameFromID(const CarPartIDName (&table)[N], int id) {
    if (id < 0 || id >= N)
        return nullptr;
    // The constructor puts each entry at its own id, so this hits unless the table has since been
    // changed; the scan below covers that case.
    if (table[id].mID == id)
        return table[id].mName;
    for (const CarPartIDName &entry : table)
        if (entry.mID == id)
            return entry.mName;
    return nullptr;
}

} // namespace

CarPartIDName CarSlotIDNames[CARSLOTID_NUM];
CarPartIDName CarPartIDNames[CARPARTID_NUM];
// Stays below both tables: start-up initialisation within a file runs in definition order, so a
// table initialised later could overwrite the fill.
static NameTablesInit sNameTablesInit;

const CAR_PART_ID CarPartSlotMap[CARSLOTID_NUM] = {
#define CAR_PART_SLOT_MAP
#include "World/CarSlotIDTables.inc"
#undef CAR_PART_SLOT_MAP
};

const CarPartCullingPlaneInfo CarPartCullingPlaneInfoTable[NUM_CULLABLE_CAR_PARTS] = {
#define CAR_PART_CULLING_PLANES
#include "World/CarSlotIDTables.inc"
#undef CAR_PART_CULLING_PLANES
};

int GetNumCarSlotIDNames() {
    return CARSLOTID_NUM;
}

int GetNumCarPartIDNames() {
    return CARPARTID_NUM;
}

const char *GetCarSlotNameFromID(int id) {
    return NameFromID(CarSlotIDNames, id);
}

const char *GetCarPartNameFromID(int id) {
    return NameFromID(CarPartIDNames, id);
}

int GetCarSlotIDFromName(const char *name) {
    if (!name)
        return CARSLOTID_INVALID;
    for (const CarPartIDName &entry : CarSlotIDNames)
        if (entry.mName && bStrCmp(entry.mName, name) == 0)
            return entry.mID;
    return CARSLOTID_INVALID;
}

// Before InitializeCarSlotIDNamesTable runs, the stored keys are 0 and a nonzero key finds
// nothing.
int GetCarSlotIDFromHashName(UCrc32 key) {
    for (const CarPartIDName &entry : CarSlotIDNames)
        if (entry.mKey == key.GetValue())
            return entry.mID;
    return CARSLOTID_INVALID;
}

void InitializeCarSlotIDNamesTable() {
    for (CarPartIDName &entry : CarSlotIDNames)
        entry.mKey = stringhash32(entry.mName);
}

CAR_PART_ID GetCarPartFromSlot(CAR_SLOT_ID slot) {
    // Slots come from data; one outside the table has no part kind.
    if (slot < 0 || slot >= CARSLOTID_NUM)
        return CARPARTID_INVALID;
    return CarPartSlotMap[slot];
}
