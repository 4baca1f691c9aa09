#include "World/CarLoader.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eSolid.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/TrackStreamer.hpp"

int CarLoaderMemoryPoolNumber = -1;
CarLoader TheCarLoader;

void CarLoader::SetMemoryPoolSize(int bytes) {
    if (bytes == MemoryPoolSize)
        return;
    if (MemoryPoolMem) {
        bCloseMemoryPool(CarLoaderMemoryPoolNumber);
        bFree(MemoryPoolMem);
        MemoryPoolMem = nullptr;
        MemoryPoolSize = 0;
        CarLoaderMemoryPoolNumber = -1;
    }
    if (bytes <= 0)
        return;
    // The block comes from the top of the track-streaming pool, where lent
    // blocks go; without that pool there is no car pool.
    if (TheTrackStreamer.GetMemoryPoolSize() == 0 ||
        !TheTrackStreamer.MakeSpaceInPool(bytes, true, FORCE_DEFRAG_TOP)) {
        bReleasePrintf("CarLoader: no room for the %d-byte car pool in the track-streaming pool\n", bytes);
        return;
    }
    int pool = bGetFreeMemoryPoolNum();
    if (pool <= 0)
        return;
    void *block = bMalloc(bytes, TrackStreamer::kPoolNumber | MEMORY_FLAG_TOP | bMemoryAlignmentFlags(128));
    if (!block)
        return;
    MemoryPoolMem = block;
    MemoryPoolSize = bytes;
    CarLoaderMemoryPoolNumber = pool;
    bInitMemoryPool(pool, block, bytes, "Cars");
    bSetMemoryPoolDebugFill(pool, false);
    bSetMemoryPoolTopDirection(pool, !MemoryPoolInfoTable[pool].TopMeansLargerAddress);
}

void CarLoader::SetLoadingMode(eLoadingMode mode, int two_player_flag) {
    LoadingMode = mode;
    TwoPlayerFlag = two_player_flag;
}

namespace {

// The sample disc's cars.
const CarTypeInfo kCarTypes[] = {
    {"vantor", 0, CAR_USAGE_TYPE_RACING, 0},
    {"kestrel", 0, CAR_USAGE_TYPE_RACING, 0},
};

struct MemoryProfile {
    const char *Name;
    unsigned int KBytes;
};

// The five profiles; a player's car or a low-resolution one takes its own.
const MemoryProfile kMemoryProfiles[5] = {
    {"Player", 1000}, {"SplitScreen", 650}, {"Racing", 700}, {"RacingLite", 400}, {"Traffic", 300},
};

const CarTypeInfo *gTypes = nullptr;
int gNumTypes = 0;

const CarTypeInfo *Find(CarType type) {
    static CarTypeInfo made[sizeof(kCarTypes) / sizeof(kCarTypes[0])];
    static bool ready = false;
    if (!ready) {
        for (unsigned int i = 0; i < sizeof(kCarTypes) / sizeof(kCarTypes[0]); ++i) {
            made[i] = kCarTypes[i];
            made[i].Type = bStringHash(made[i].CarTypeName);
            made[i].CarMemTypeHash = bStringHash("Racing");
        }
        ready = true;
    }
    const CarTypeInfo *types = gTypes ? gTypes : made;
    const int count = gTypes ? gNumTypes : static_cast<int>(sizeof(made) / sizeof(made[0]));
    for (int i = 0; i < count; ++i)
        if (type != 0 && types[i].Type == type)
            return &types[i];
    return nullptr;
}

} // namespace

void CarPartDatabase::SetCarTypes(const CarTypeInfo *types, int count) {
    gTypes = types && count > 0 ? types : nullptr;
    gNumTypes = gTypes ? count : 0;
}

CarType CarPartDatabase::GetCarType(uint32_t nameHash) {
    const CarTypeInfo *info = Find(nameHash);
    return info ? info->Type : 0;
}

bool ValidCarType(CarType type) {
    return Find(type) != nullptr;
}

const CarTypeInfo *GetCarTypeInfo(CarType type) {
    return Find(type);
}

unsigned int CarInfo_GetResourceCost(CarType type, bool isPlayer, bool splitScreen, bool lowRez) {
    const CarTypeInfo *info = Find(type);
    if (!info)
        return 0;
    uint32_t wanted = info->CarMemTypeHash;
    if (isPlayer)
        wanted = bStringHash(splitScreen ? "SplitScreen" : "Player");
    else if (lowRez)
        wanted = bStringHash("RacingLite");
    for (const MemoryProfile &p : kMemoryProfiles)
        if (bStringHash(p.Name) == wanted)
            return p.KBytes * 1024u;
    return 0;
}

unsigned int CarInfo_GetResourcePool(bool) {
    return TheCarLoader.MemoryPoolSize > 0 ? static_cast<unsigned int>(TheCarLoader.MemoryPoolSize) : 0u;
}

bool ECar_IsSkinned(uint32_t ecarKey) {
    const Attrib::Collection *ecar = Attrib::FindCollection(Attrib::StringToKey("ecar"), ecarKey);
    if (!ecar)
        return false;
    const Attrib::Instance instance(ecar, 0);
    const void *skinned = instance.GetAttributePointer(Attrib::StringToKey("Skinned"), 0);
    return skinned && *static_cast<const uint8_t *>(skinned) != 0;
}

namespace {
const char *const kSharedGeometryPacks[] = {
    "CARS\\GROUP01\\GEOMETRY.BIN",    "CARS\\GROUP02\\GEOMETRY.BIN", "CARS\\GROUP03\\GEOMETRY.BIN",
    "CARS\\GROUP04\\GEOMETRY.BIN",    "CARS\\GROUP05\\GEOMETRY.BIN", "CARS\\GROUP06\\GEOMETRY.BIN",
    "CARS\\GROUP07\\GEOMETRY.BIN",    "CARS\\GROUP08\\GEOMETRY.BIN", "CARS\\BRAKE\\GEOMETRY.BIN",
    "CARS\\BRAKEROTOR\\GEOMETRY.BIN", "CARS\\SPOILER\\GEOMETRY.BIN", "CARS\\ROOFSCOOP\\GEOMETRY.BIN",
    "CARS\\EXHAUST\\GEOMETRY.BIN",    "CARS\\SEAT\\GEOMETRY.BIN",
};
} // namespace

void CarLoader::LoadStreamingHeaders() {
    // Packs that are not on the disc are skipped.
    for (const char *name : kSharedGeometryPacks)
        eLoadStreamingSolidPack(name, nullptr, nullptr, 0);
    eWaitForStreamingSolidPackLoading(nullptr);
    eWaitForStreamingTexturePackLoading(nullptr);
}

bool FindFEPresetSkin(uint32_t) {
    return false;
}
