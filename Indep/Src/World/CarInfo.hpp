#pragma once
// Car types, the car part packs and the slot-type tables, as the
// car-information chunks of the global bundle bring them, and the memory a
// car of each type costs. Every record is used in place in chunk memory.

#include <cstddef>
#include <cstdint>

#include "Nokra/bList32.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPtr32.hpp"

struct bChunk;
struct DBCarPart;

// A car type is the name hash of its record (CarTypeNameHash).
using CarType = uint32_t;

enum CarUsageType : int32_t {
    CAR_USAGE_TYPE_RACING = 0,
    CAR_USAGE_TYPE_COP = 1,
    CAR_USAGE_TYPE_TRAFFIC = 2,
    CAR_USAGE_TYPE_WHEELS = 3,
    CAR_USAGE_TYPE_UNIVERSAL = 4,
};

struct CarTypeVector {
    float x, y, z, pad;
};

struct CarTypeInfo {
    char CarTypeName[16];
    char BaseModelName[16];
    char GeometryFilename[32];
    char ManufacturerName[16];
    uint32_t CarTypeNameHash;
    float HeadlightFOV;
    int8_t padHighPerformance;
    int8_t NumAvailableSkinNumbers;
    int8_t WhatGame;
    int8_t ConvertableFlag;
    int8_t WheelOuterRadius;
    int8_t WheelInnerRadiusMin;
    int8_t WheelInnerRadiusMax;
    int8_t pad0;
    CarTypeVector HeadlightPosition;
    CarTypeVector DriverRenderingOffset;
    CarTypeVector InCarSteeringWheelRenderingOffset;
    int32_t Type;
    CarUsageType UsageType;
    uint32_t CarMemTypeHash;
    int8_t MaxInstances[5];
    int8_t WantToKeepLoaded[5];
    int8_t pad4[2];
    float MinTimeBetweenUses[5];
    char AvailableSkinNumbers[10];
    int8_t DefaultSkinNumber;
    int8_t Skinnable;
    int32_t Padding;
    uint32_t DefaultBasePaint;
};
static_assert(sizeof(CarTypeInfo) == 208);
static_assert(offsetof(CarTypeInfo, CarTypeNameHash) == 80 &&
              offsetof(CarTypeInfo, HeadlightPosition) == 96 && offsetof(CarTypeInfo, Type) == 144 &&
              offsetof(CarTypeInfo, MaxInstances) == 156 &&
              offsetof(CarTypeInfo, MinTimeBetweenUses) == 168 &&
              offsetof(CarTypeInfo, AvailableSkinNumbers) == 188 && offsetof(CarTypeInfo, Skinnable) == 199 &&
              offsetof(CarTypeInfo, DefaultBasePaint) == 204);

// One attribute of a part: a name hash and a 32-bit value.
struct CarPartAttribute {
    uint32_t NameHash;
    union {
        float fParam;
        int32_t iParam;
        uint32_t uParam;
    } Params;
};
static_assert(sizeof(CarPartAttribute) == 8);

struct CarPartModelTable {
    int8_t TemplatedNameHashes;
    int8_t pad;
    uint16_t MiddleStringOffset;
    // Name hashes, -1 for none; in a templated table, string offsets.
    uint32_t ModelNames[1][5][12];

    uint32_t GetModelNameHash(uint32_t prefix_namehash, int model_num, int lod, int morph) const;
};
static_assert(sizeof(CarPartModelTable) == 244);

struct CarPartPack : bTNode32<CarPartPack> {
    uint32_t Version;
    bPtr32<const char> StringTable;
    uint32_t StringTableSize;
    bPtr32<const int16_t> AttributeTableTable;
    uint32_t NumAttributeTables;
    bPtr32<const CarPartAttribute> AttributesTable;
    uint32_t NumAttributes;
    bPtr32<const uint32_t> TypeNameTable;
    uint32_t NumTypeNames;
    bPtr32<CarPartModelTable> ModelTable;
    uint32_t NumModelTables;
    bPtr32<DBCarPart> PartsTable;
    uint32_t NumParts;
    int32_t StartIndex;
};
static_assert(sizeof(CarPartPack) == 64);

constexpr int kNumSlotTypeNames = 32;
constexpr int kDefaultSlotTypeTableBytes = 165 * kNumSlotTypeNames * 4;
static_assert(kDefaultSlotTypeTableBytes == 21120);

struct SlotTypeOverrideTable {
    uint32_t CarTypeNameHash;
    uint32_t Slot;
    uint32_t TypeNames[kNumSlotTypeNames];
};
static_assert(sizeof(SlotTypeOverrideTable) == 136);

// Chunk identifiers of the car information.
constexpr uint32_t kCarTypeInfoChunk = 0x34600;
constexpr uint32_t kCarPartPackChunk = 0x80034602;
constexpr uint32_t kSlotTypeTableChunk = 0x34607;
constexpr uint32_t kSlotAnimHookupChunk = 0x34608;
constexpr uint32_t kSlotAnimHideChunk = 0x34609;

extern CarTypeInfo *CarTypeInfoArray;
extern int NUM_CARTYPES;
extern const uint32_t *DefaultSlotTypeNameTable; // 165 rows of 32, null when not loaded
extern const SlotTypeOverrideTable *SlotTypeOverrides;
extern int NumSlotTypeOverrides;
extern const void *CarSlotAnimHookupTable;
extern const void *CarSlotAnimHideOpenTable;
extern const void *CarSlotAnimHideClosedTable;

// The tables of the master pack (the pack loaded last); null or 0 without one.
extern CarPartPack *MasterCarPartPack;
extern const char *CarPartStringTable;
extern uint32_t CarPartStringTableSize;
extern CarPartModelTable *CarPartModelsTable;
extern const uint32_t *CarPartTypeNameHashTable;
extern uint32_t CarPartTypeNameHashTableSize;
extern DBCarPart *CarPartPartsTable;

// 1 for a car-information chunk taken (or, on unload, let go), 0 otherwise.
// A damaged chunk is refused with a message and answers 1, so no other
// loader takes it.
int LoaderCarInfo(bChunk *chunk);
int UnloaderCarInfo(bChunk *chunk);

// Null when no record has the name hash.
CarTypeInfo *GetCarTypeInfoFromHash(uint32_t hash);
CarTypeInfo *GetCarTypeInfo(CarType type);
const char *GetCarTypeNameFromHash(uint32_t hash);
const char *GetCarTypeName(CarType type);
bool ValidCarType(CarType type);

struct CarMemoryInfo {
    const char *CarMemType;
    int Sizes[7]; // kilobytes
};
extern const CarMemoryInfo CarMemoryInfoTable[5];
extern uint32_t *CarInfoResourceCost;

void CarInfo_InitResourceCost();
// Bytes of the car pool a car of the type takes; 0 when no profile fits.
uint32_t CarInfo_GetResourceCost(CarType type, bool isPlayer, bool isSplitScreen, bool isLite);
int CarInfo_GetResourcePool(bool);
bool CarInfo_IsSkinned(CarType type);
// The IsSkinned flag of an ecar collection; false when it does not exist.
bool ECar_IsSkinned(uint32_t ecarCollectionKey);
