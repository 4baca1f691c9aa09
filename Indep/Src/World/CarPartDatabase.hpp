#pragma once
// The part database: the loaded part packs searched by car type, slot, name
// hash and upgrade level, and the attribute database's per-car slot lists
// and kits on top of them.

#include <cstdint>

#include "Nokra/bList32.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPart.hpp"

namespace Attrib {
class Collection;
}

enum PartType : int32_t {
    PartType_CarSpecific = 0,
    PartType_Universal = 1,
    PartType_Vinyl = 2,
    PartType_Paint = 3,
    PartType_Windtunnel = 4,
    PartType_Damage = 5,
    PartType_DamageSD = 6,
};

struct CarPartIndex {
    int PartIndex;
    int NumParts;
};

enum ePaintPartKind {
    PaintPart_Gloss,
    PaintPart_Metallic,
    PaintPart_Pearl,
    PaintPart_Vinyl,
    PaintPart_Rims,
    PaintPart_Caliper,
    NUM_PAINT_PART_KINDS,
};

class CarPartDatabase {
public:
    CarPartDatabase();
    void Init() {}

    DBCarPart *GetCarPart(const char *name, int car_type, int car_slot_id, uint32_t car_part_namehash,
                          DBCarPart *prev, int upg_level);
    DBCarPart *GetFirstCarPart(const char *name, int car_type, int car_slot_id, uint32_t hash, int upg) {
        return GetCarPart(name, car_type, car_slot_id, hash, nullptr, upg);
    }
    DBCarPart *GetNextCarPart(const char *name, DBCarPart *prev, int car_type, int car_slot_id, uint32_t hash,
                              int upg) {
        return GetCarPart(name, car_type, car_slot_id, hash, prev, upg);
    }
    // The list search: the car's next car_part collection for a slot (after
    // previousPartKey's) and its pack record; true whenever there is such a
    // collection, found or not (out.isValid tells).
    bool GetCarPart(DBCarPart &out, const char *name, int car_type, int car_slot_id, int kit_number,
                    uint32_t previousPartKey);
    bool GetCarPart(DBCarPart &out, const char *name, int car_type, int car_slot_id, int kit_number,
                    DBCarPart *prev_part);
    // The collection-key search.
    bool GetCarPart(DBCarPart &out, const char *name, int car_type, uint32_t partKey, int kit_number,
                    int car_slot_id);
    bool GetCarPartByNameHash(DBCarPart &out, const char *name, int car_type, uint32_t partKey,
                              int car_slot_id, int kit_number, uint32_t car_part_namehash);
    // The first car_part collection a car lists for a slot (after
    // previousPart's), null when none.
    const Attrib::Collection *FindPartAttributes(uint32_t &slotsKey, int car_type, int car_slot_id,
                                                 uint32_t previousPart);
    bool GetPartByIndex(DBCarPart &carPart, int car_type, uint32_t slots_index, uint32_t parts_array_index,
                        uint32_t kit_num, int slotID);
    bool FindPartIndex(const DBCarPart &part, int car_type, uint32_t &slots_index,
                       uint32_t &parts_array_index, uint32_t &kit_num);
    int FindPartIndexInSlot(int car_type, int slot, uint32_t part_namehash);
    int GetNumCarParts(int car_type, int car_slot_id, uint32_t car_part_namehash, int upgrade_level);
    int GetSlotIndex(int car_type, int slot);
    int GetNumCarBodyKits(int car_type, uint32_t kitType);
    int GetNumCarKits(int car_type, int slot, uint32_t part_attribute_index, uint32_t, int);
    int GetPartIndex(const DBCarPart *part) const;
    uint32_t GetCarTypeNameHash(int car_type) const;
    CarType GetCarType(uint32_t nameHash) const;

    // The pack that holds a part record, null for a copy.
    CarPartPack *FindPack(const DBCarPart *part) const;

    bTList32<CarPartPack> CarPartPackList;
    int NumPacks;
    int NumParts;
    int NumBytes;
    CarPartIndex PaintParts[NUM_PAINT_PART_KINDS][3];
    CarPartIndex VinylParts[5][3];
};

extern CarPartDatabase CarPartDB;

// The car types that may supply a slot for a car type: 32 hashes, 0 unused,
// in one shared buffer valid until the next call.
const uint32_t *GetTypesFromSlot(int slot, int car_type);
uint8_t MapCarTypeNameHashToIndex(uint32_t hash);
uint32_t VepkinGetModelNameHash2(const DBCarPart *part, int model_num, int lod, int morph);
int ConvertVinylGroupNumberToVinylType(int group);
char GetCarPartLODChar(int lod);
