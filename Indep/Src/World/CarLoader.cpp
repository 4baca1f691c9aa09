#include "World/CarLoader.hpp"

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
