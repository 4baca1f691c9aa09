#pragma once
// The car loader and its memory pool "Cars", carved from the
// track-streaming pool, with the car types of the car database and the
// memory each kind of car costs. Cars are not loaded yet: the loader holds
// only its pool and loading mode.

#include <cstdint>

enum eLoadingMode {
    MODE_FRONT_END = 0,
    MODE_LOADING_GAME = 1,
    MODE_IN_GAME = 2,
};

// Number of the pool the car loader made for car data; -1 while it has none.
extern int CarLoaderMemoryPoolNumber;

class CarLoader {
public:
    // Creates, re-creates or (0) removes the pool; nothing when unchanged.
    void SetMemoryPoolSize(int bytes);
    void SetLoadingMode(eLoadingMode mode, int two_player_flag);
    void UnloadEverything() {}
    void DefragmentPool() {}
    // The headers of the shared part geometry packs on the disc.
    void LoadStreamingHeaders();

    void *MemoryPoolMem = nullptr;
    int MemoryPoolSize = 0;
    int LoadingInProgress = 0;
    eLoadingMode LoadingMode = MODE_FRONT_END;
    int TwoPlayerFlag = 0;
};

extern CarLoader TheCarLoader;

using CarType = uint32_t;

enum CarUsageType {
    CAR_USAGE_TYPE_RACING = 0,
    CAR_USAGE_TYPE_COP = 1,
    CAR_USAGE_TYPE_TRAFFIC = 2,
    CAR_USAGE_TYPE_WHEELS = 3,
    CAR_USAGE_TYPE_UNIVERSAL = 4,
};

// A car type of the car database.
struct CarTypeInfo {
    const char *CarTypeName;
    CarType Type; // bStringHash of the name
    CarUsageType UsageType;
    uint32_t CarMemTypeHash; // bStringHash of the memory profile's name
};

namespace CarPartDatabase {
// The car types the database holds: the sample disc's cars, or (a test's
// seam) the given records; null puts the sample cars back.
void SetCarTypes(const CarTypeInfo *types, int count);
// The car type whose name hash is the given one; 0 when none.
CarType GetCarType(uint32_t nameHash);
} // namespace CarPartDatabase

bool ValidCarType(CarType type);
// Whether the front end knows a preset skin of this key (the skins come
// with the car customisation screens: none yet).
bool FindFEPresetSkin(uint32_t skinKey);
// Null for a type the database does not hold.
const CarTypeInfo *GetCarTypeInfo(CarType type);
// Bytes of the car pool a car of the type takes; 0 when no memory profile fits.
unsigned int CarInfo_GetResourceCost(CarType type, bool isPlayer, bool splitScreen, bool lowRez);
// The car pool's size in bytes.
unsigned int CarInfo_GetResourcePool(bool needsCompositing);
// Whether the ecar collection of the key marks its car as skinned.
bool ECar_IsSkinned(uint32_t ecarKey);
