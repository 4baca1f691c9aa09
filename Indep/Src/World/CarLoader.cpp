#include "World/CarLoader.hpp"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Lumivex/Texture.hpp"
#include "Lumivex/eSolid.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/RideInfo.hpp"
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
    InFrontEndFlag = mode == MODE_FRONT_END;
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

const char *const kSharedTexturePacks[] = {
    "CARS\\TEXTURES.BIN",          "CARS\\SPOILER\\TEXTURES.BIN",    "CARS\\EXHAUST\\TEXTURES.BIN",
    "CARS\\SEAT\\TEXTURES.BIN",    "CARS\\GROUP01\\TEXTURES.BIN",    "CARS\\GROUP02\\TEXTURES.BIN",
    "CARS\\GROUP03\\TEXTURES.BIN", "CARS\\GROUP04\\TEXTURES.BIN",    "CARS\\GROUP05\\TEXTURES.BIN",
    "CARS\\GROUP06\\TEXTURES.BIN", "CARS\\GROUP07\\TEXTURES.BIN",    "CARS\\GROUP08\\TEXTURES.BIN",
    "CARS\\BRAKE\\TEXTURES.BIN",   "CARS\\BRAKEROTOR\\TEXTURES.BIN", "CARS\\VINYLS\\LIVERYTEXTURES.BIN",
};

const char kCarHeadersFile[] = "Global\\CarHeadersMemoryFile.bin";

// The licence plates: bundles loaded whole, kept for the program.
const char *const kPlateFiles[] = {"CARS\\PLATES\\GEOMETRY.BIN", "CARS\\PLATES\\TEXTURES.BIN"};

// Every entry of a loaded pack, by hash.
std::vector<unsigned int> EntryHashes(eStreamingPack *pack) {
    std::vector<unsigned int> hashes;
    if (pack)
        for (int i = 0; i < pack->StreamingEntryNumEntries; ++i)
            hashes.push_back(pack->StreamingEntryTable[i].NameHash);
    return hashes;
}

// A pack counts as resident when its header and every entry are.
bool PackResident(eStreamingPack *pack) {
    if (!pack || !pack->HeaderLoaded)
        return false;
    for (int i = 0; i < pack->StreamingEntryNumEntries; ++i) {
        const eStreamingEntry &e = pack->StreamingEntryTable[i];
        if (e.RefCount == 0 || !e.ChunkData.get() || (e.Flags & ESTREAMENTRY_LOADING))
            return false;
    }
    return true;
}

int HeaderPool() {
    return CarLoaderMemoryPoolNumber >= 0 ? CarLoaderMemoryPoolNumber : 0;
}

// The shared packs are loaded whole once and stay: a pack is asked for
// again only while some entry of it has never been asked for.
void RequestSharedEntries(void (*callback)(void *), void *param, int pool, int overflow) {
    auto shared = [&](eStreamPackLoader &loader, const char *name, bool solids) {
        eStreamingPack *p = loader.GetLoadedStreamingPack(name);
        if (!p || !p->HeaderLoaded)
            return;
        bool asked = true;
        for (int i = 0; i < p->StreamingEntryNumEntries; ++i)
            asked = asked && p->StreamingEntryTable[i].RefCount > 0;
        if (asked)
            return;
        std::vector<unsigned int> h = EntryHashes(p);
        if (solids)
            eLoadStreamingSolid(h.data(), static_cast<int>(h.size()), callback, param, pool, overflow);
        else
            eLoadStreamingTexture(h.data(), static_cast<int>(h.size()), callback, param, pool, overflow);
    };
    for (const char *name : kSharedGeometryPacks)
        shared(StreamingSolidPackLoader, name, true);
    for (const char *name : kSharedTexturePacks)
        shared(StreamingTexturePackLoader, name, false);
}

} // namespace

void CarLoader::LoadStreamingHeaders() {
    // Packs that are not on the disc are skipped.
    for (const char *name : kSharedTexturePacks)
        eLoadStreamingTexturePack(name, nullptr, nullptr, 0);
    for (const char *name : kPlateFiles)
        if (!FindResourceFile(name))
            LoadResourceFile(name, RESOURCE_FILE_CAR, 0, nullptr, nullptr, 0, 0);
    // The shared geometry packs' headers are read from one memory file.
    int size = 0;
    void *headers = bFileSize(kCarHeadersFile) > 0
                        ? bGetFile(kCarHeadersFile, &size, MEMORY_FLAG_TOP | bMemoryAlignmentFlags(64))
                        : nullptr;
    const bool registered = headers && AddMemoryFile(headers, size, kCarHeadersFile);
    for (const char *name : kSharedGeometryPacks)
        eLoadStreamingSolidPack(name, nullptr, nullptr, 0);
    eWaitForStreamingSolidPackLoading(nullptr);
    eWaitForStreamingTexturePackLoading(nullptr);
    if (registered)
        RemoveMemoryFile(headers);
    if (headers)
        bFree(headers);
    // Their entries come now, with the global data, so that loading a car
    // for a race reads only the car's own packs.
    RequestSharedEntries(nullptr, nullptr, 0, -1);
    eWaitForStreamingSolidPackLoading(nullptr);
    eWaitForStreamingTexturePackLoading(nullptr);
}

LoadedRideInfo *CarLoader::FindLoadedRideInfo(int id) {
    for (LoadedRideInfo &r : mRides)
        if (id != 0 && r.ID == id)
            return &r;
    return nullptr;
}

int CarLoader::Load(RideInfo *ride) {
    const CarTypeInfo *type = ride ? GetCarTypeInfo(ride->Type) : nullptr;
    if (!type)
        return 0;
    LoadedRideInfo *slot = nullptr;
    for (LoadedRideInfo &r : mRides)
        if (r.ID == 0) {
            slot = &r;
            break;
        }
    char textures[sizeof(slot->TexturesFilename)];
    std::snprintf(textures, sizeof(textures), "CARS\\%.15s\\TEXTURES.BIN", type->CarTypeName);
    char geometry[sizeof(type->GeometryFilename) + 1] = {};
    std::memcpy(geometry, type->GeometryFilename, sizeof(type->GeometryFilename));
    if (!slot || bFileSize(geometry) <= 0 || bFileSize(textures) <= 0) {
        bReleasePrintf("CarLoader: car type \"%.15s\" cannot load: %s\n", type->CarTypeName,
                       slot ? "its geometry or texture pack is not on the disc" : "8 rides are held");
        return 0;
    }
    *slot = LoadedRideInfo{};
    slot->ID = mNextID++;
    if (mNextID <= 0)
        mNextID = 1;
    slot->NumInstances = 1;
    slot->Type = ride->Type;
    std::memcpy(slot->GeometryFilename, geometry, sizeof(slot->GeometryFilename) - 1);
    std::memcpy(slot->TexturesFilename, textures, sizeof(textures));
    return slot->ID;
}

void CarLoader::Release(LoadedRideInfo &r) {
    if (r.Step >= 2) {
        std::vector<unsigned int> solids =
            EntryHashes(StreamingSolidPackLoader.GetLoadedStreamingPack(r.GeometryFilename));
        std::vector<unsigned int> textures =
            EntryHashes(StreamingTexturePackLoader.GetLoadedStreamingPack(r.TexturesFilename));
        eUnloadStreamingSolid(solids.data(), static_cast<int>(solids.size()));
        eUnloadStreamingTexture(textures.data(), static_cast<int>(textures.size()));
    }
    if (r.Step >= 1) {
        eUnloadStreamingSolidPack(r.GeometryFilename);
        eUnloadStreamingTexturePack(r.TexturesFilename);
    }
    r = LoadedRideInfo{};
}

int CarLoader::Unload(int id) {
    LoadedRideInfo *r = FindLoadedRideInfo(id);
    if (!r || r->NumInstances == 0)
        return 0;
    if (--r->NumInstances > 0)
        return r->NumInstances;
    Release(*r);
    return 0;
}

int CarLoader::IsLoaded(int id) {
    LoadedRideInfo *r = FindLoadedRideInfo(id);
    if (!r || r->NumInstances == 0 || r->Step < 2)
        return 0;
    if (!PackResident(StreamingSolidPackLoader.GetLoadedStreamingPack(r->GeometryFilename)) ||
        !PackResident(StreamingTexturePackLoader.GetLoadedStreamingPack(r->TexturesFilename)))
        return 0;
    for (const char *name : kSharedGeometryPacks)
        if (eStreamingPack *p = StreamingSolidPackLoader.GetLoadedStreamingPack(name); p && !PackResident(p))
            return 0;
    for (const char *name : kSharedTexturePacks)
        if (eStreamingPack *p = StreamingTexturePackLoader.GetLoadedStreamingPack(name);
            p && !PackResident(p))
            return 0;
    return 1;
}

void CarLoader::BeginLoading(void (*callback)(void *), void *param) {
    if (callback) {
        mCallback = callback;
        mCallbackParam = param;
    }
    ServiceLoading();
}

void CarLoader::PackLoaded(void *param) {
    static_cast<CarLoader *>(param)->ServiceLoading();
}

void CarLoader::EntriesLoaded(void *param) {
    static_cast<CarLoader *>(param)->ServiceLoading();
}

void CarLoader::ServiceLoading() {
    const int pool = HeaderPool();
    // Entries go to the car pool, else the main pool.
    const int overflow = CarLoaderMemoryPoolNumber >= 0 ? 0 : -1;
    // Shared packs that came after start-up.
    RequestSharedEntries(EntriesLoaded, this, pool, overflow);
    bool allLoaded = true;
    for (LoadedRideInfo &r : mRides) {
        if (r.ID == 0 || r.NumInstances == 0)
            continue;
        if (r.Step == 0) {
            r.Step = 1;
            eLoadStreamingSolidPack(r.GeometryFilename, PackLoaded, this, pool);
            eLoadStreamingTexturePack(r.TexturesFilename, PackLoaded, this, pool);
        }
        eStreamingPack *solids = StreamingSolidPackLoader.GetLoadedStreamingPack(r.GeometryFilename);
        eStreamingPack *textures = StreamingTexturePackLoader.GetLoadedStreamingPack(r.TexturesFilename);
        if (r.Step == 1 && solids && textures && solids->HeaderLoaded && textures->HeaderLoaded) {
            r.Step = 2;
            std::vector<unsigned int> h = EntryHashes(solids);
            eLoadStreamingSolid(h.data(), static_cast<int>(h.size()), EntriesLoaded, this, pool, overflow);
            h = EntryHashes(textures);
            eLoadStreamingTexture(h.data(), static_cast<int>(h.size()), EntriesLoaded, this, pool, overflow);
        }
        allLoaded = allLoaded && IsLoaded(r.ID);
    }
    if (allLoaded && mCallback) {
        void (*callback)(void *) = mCallback;
        mCallback = nullptr;
        callback(mCallbackParam);
    }
}

void CarLoader::UnloadEverything() {
    for (LoadedRideInfo &r : mRides)
        if (r.ID != 0)
            Release(r);
}
