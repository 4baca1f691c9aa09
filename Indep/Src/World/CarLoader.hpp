#pragma once
// The car loader: brings what one configured car needs on screen into the
// "Cars" pool a step at a time (geometry pack, models, texture pack and
// skin textures, vinyls, pose, rims, rasterised skin) and takes it away
// again. The pool is carved from the top of the track-streaming pool and
// compacted by moving live blocks down.

#include <cstdint>

#include "Nokra/bList.hpp"
#include "World/CarInfo.hpp"
#include "World/RideInfo.hpp"

class eStreamingPack;
class ResourceFile;

enum eLoadingMode {
    MODE_FRONT_END = 0,
    MODE_LOADING_GAME = 1,
    MODE_IN_GAME = 2,
};

enum CarLoadState {
    CARLOADSTATE_QUEUED = 0,
    CARLOADSTATE_LOADING = 1,
    CARLOADSTATE_LOADED = 2,
    CARLOADSTATE_UNLOADED = 3,
};

enum CarStreamingHeaderAction {
    CAR_STREAMING_HEADER_LOAD = 0,
    CAR_STREAMING_HEADER_UNLOAD = 1,
    CAR_STREAMING_HEADER_HIBERNATE = 2,
    CAR_STREAMING_HEADER_UNHIBERNATE = 3,
};

// Number of the pool the car loader made for car data; -1 while it has none.
extern int CarLoaderMemoryPoolNumber;

namespace VinylSystem {

// Where each vinyl's piece lies in "CARS\VINYLS\VINYLS.BIN", sorted by hash.
struct VectorDataOffsetTable {
    struct Entry {
        uint32_t hash;
        uint32_t offset;
        uint32_t size;
    };
    static_assert(sizeof(Entry) == 12);
    static constexpr int kMaxEntries = 2048;

    Entry *m_TableEntries;
    int32_t m_NumEntries;

    const Entry *Find(uint32_t hash) const;
    // Rebuilt from the pieces of a file of file_size bytes; read(offset, n,
    // out) gives n bytes of it (false when it cannot). Bad pieces are refused
    // with a message naming the file and offset. The entries kept.
    int Build(const char *filename, int file_size, bool (*read)(void *ctx, int offset, int n, uint8_t *out),
              void *ctx);
};

extern VectorDataOffsetTable gVinylOffsetTable;

} // namespace VinylSystem

struct LoadedSolidPack : public bTNode<LoadedSolidPack> {
    const char *Filename;
    eStreamingPack *pStreamingPack;
    ResourceFile *pResourceFile;
    int16_t NumInstances;
    int8_t LoadState;
};

struct LoadedTexturePack : public bTNode<LoadedTexturePack> {
    const char *Filename;
    int16_t NumInstances;
    int8_t LoadState;
    int MaxHeaderSize;
    eStreamingPack *pStreamingPack;
};

struct LoadedSkinLayer : public bTNode<LoadedSkinLayer> {
    uint32_t NameHash;
    int16_t NumInstances;
    int8_t LoadState;
};

struct LoadedVinylLayer : public bTNode<LoadedVinylLayer> {
    uint32_t NameHash;
    ResourceFile *VinylFile;
    int16_t NumInstances;
    int8_t LoadState;
    // It did not fit in the pool: the skin is built without it and the next
    // BeginLoading tries again.
    int8_t Skipped;
};

struct LoadedRideInfo;

struct LoadedCar : public bTNode<LoadedCar> {
    CarType Type;
    LoadedRideInfo *pRideInfo;
    int InFrontEnd;
    int IsTwoPlayer;
    CarLoadState LoadStatePerm;
    CarLoadState LoadStateTemp;
    LoadedSolidPack *pLoadedSolidPack;

    int GetModelHashes(uint32_t *out, int *slots_out, int max, bool permanent, bool loaded_only);
    int GatherModelHashes(uint32_t *out, int *slots_out, int count, int max, int first, int last,
                          bool loaded_only);
    int GatherAutoSculptPoseHashes(uint32_t *out, int max, int level);
    int GatherNormalSmoothHashes(RideInfo *ride, uint32_t *out, int max, int level);
};

struct LoadedSkin : public bTNode<LoadedSkin> {
    static constexpr int kMaxSkinLayers = 113;
    static constexpr int kMaxVinylLayers = 200;

    LoadedRideInfo *pRideInfo;
    CarLoadState LoadStatePerm;
    CarLoadState LoadStateTemp;
    CarLoadState LoadStateVinyls;
    uint8_t DoneComposite;
    uint8_t DoneRasterize;
    int IsPlayerSkin;
    int InFrontEnd;
    LoadedTexturePack *pLoadedTexturesPack;
    int NumLoadedSkinLayersPerm;
    LoadedSkinLayer *LoadedSkinLayersPerm[kMaxSkinLayers];
    int NumLoadedSkinLayersTemp;
    LoadedSkinLayer *LoadedSkinLayersTemp[kMaxSkinLayers];
    int NumLoadedVinylLayers;
    LoadedVinylLayer *LoadedVinylLayers[kMaxVinylLayers];
};

struct LoadedRideInfo : public bTNode<LoadedRideInfo> {
    int NumInstances = 0;
    CarLoadState LoadState = CARLOADSTATE_QUEUED;
    int HighPriority = 0;
    int PrintedLoading = 0;
    int IsPlayerCar = 0;
    RideInfo TheRideInfo;
    const CarTypeInfo *pCarTypeInfo = nullptr;
    char Name[24] = {};
    LoadedCar *pLoadedCar = nullptr;
    LoadedSkin *pLoadedSkin = nullptr;
    LoadedCar TheLoadedCar{};
    LoadedSkin TheLoadedSkin{};
    int ID = 0;
    int FECar = 0;

    static int sNextID;
};

class CarLoader {
public:
    static constexpr int kMaxRideInfos = 8;
    static constexpr int kMaxQueuedCallbacks = 8;

    CarLoader();

    void SetLoadingMode(eLoadingMode mode, int two_player_flag);
    bool IsTwoPlayer() const { return TwoPlayerFlag != 0; }
    void LoadStreamingHeaders();
    void HandleCarStreamingHeaders(CarStreamingHeaderAction action);

    // Queues a configuration and returns its id; 0 (with a message) when its
    // car type is unknown or its texture pack is not on the disc.
    int Load(RideInfo *ride);
    int Unload(int id);
    int IsLoaded(int id);
    int IsLoaded(LoadedRideInfo *entry);
    void BeginLoading(void (*callback)(void *), void *param);
    void ServiceLoading();

    void UnloadEverything();
    void UnloadUnallocatedRideInfos(int keep);
    void UnloadAllSkinTemporaries();
    void UnloadCarTemporary(LoadedRideInfo *entry);
    LoadedRideInfo *FindLoadedRideInfo(int id);

    // The pool.
    void SetMemoryPoolSize(int bytes);
    bool MakeSpaceInPool(int bytes);
    // A block another loader took from the pool (a cinematic's scene files).
    void FreeUserMemory(void *p);
    bool DefragmentPool();
    bool MakeSpaceInCarMemoryPool(int bytes, int min_free, bool defrag_check);
    bool RemoveSomethingFromCarMemoryPool(bool allow_skins_and_defrag, bool allow_permanent_skins);
    void AllocateDefragmentStorage();
    void FreeDefragmentStorage();
    bool DefragmentAllocation(void *allocation);
    void PrintMemoryUsage(bool force);

    int CountFreeRideInfoSlots() const;

    void (*pCallback)(void *) = nullptr;
    void *Param = nullptr;
    eLoadingMode LoadingMode = MODE_FRONT_END;
    int InFrontEndFlag = 1;
    int TwoPlayerFlag = 0;
    int LoadingInProgress = 0;
    float StartLoadingTime = 0.0f;
    int NumLoadedRideInfos = 0;
    int NumAllocatedRideInfos = 0;
    int MayNeedDefragmentation = 0;
    bTList<LoadedSolidPack> LoadedSolidPackList;
    bTList<LoadedTexturePack> LoadedTexturePackList;
    bTList<LoadedSkinLayer> LoadedSkinLayerList;
    bTList<LoadedVinylLayer> LoadedVinylLayerList;
    bTList<LoadedSkin> LoadedSkinList;
    bTList<LoadedCar> LoadedCarList;
    bTList<LoadedRideInfo> LoadedRideInfoList;
    void *MemoryPoolMem = nullptr;
    int MemoryPoolSize = 0;

    // Callbacks given while a step was outstanding, called once all is loaded.
    struct QueuedCallback {
        void (*Callback)(void *);
        void *Param;
    };
    QueuedCallback QueuedCallbacks[kMaxQueuedCallbacks] = {};
    int NumQueuedCallbacks = 0;
    // Which streaming loader moved the last block (texture first next time).
    bool LastDefragWasTexture = false;

    // Steps (public for the completion bridges and the pool's users).
    LoadedRideInfo *AllocateRideInfo(RideInfo *ride, int is_player);
    void UnallocateRideInfo(LoadedRideInfo *entry);
    int UnloadRideInfo(LoadedRideInfo *entry, bool keep_if_loaded);
    LoadedSolidPack *AllocateSolidPack(const char *filename);
    void UnallocateSolidPack(LoadedSolidPack *pack);
    int LoadSolidPack(LoadedSolidPack *pack, bool streamed);
    void UnloadSolidPack(LoadedSolidPack *pack);
    LoadedTexturePack *AllocateTexturePack(const char *filename, int max_header_size);
    void UnallocateTexturePack(LoadedTexturePack *pack);
    int LoadTexturePack(LoadedTexturePack *pack);
    void UnloadTexturePack(LoadedTexturePack *pack);
    int LoadCar(LoadedCar *car, bool permanent);
    void UnloadCar(LoadedCar *car, bool permanent);
    int LoadSkinTextures(LoadedSkin *skin, bool permanent);
    int LoadSkinVinyl(LoadedSkin *skin);
    int LoadVinyl(LoadedVinylLayer *layer);
    int RasterizeVinyl(LoadedSkin *skin);
    int UnloadSkinTemporaries(LoadedSkin *skin, bool force);
    int UnloadSkinPerms(LoadedSkin *skin);
    void UnloadSkinVinyls(LoadedSkin *skin);
    void UnloadSkin(LoadedSkin *skin);
    int AllocateSkinLayers(const uint32_t *hashes, int n, LoadedSkinLayer **out, int out_max,
                           const char *pack_name);
    int UnloadSkinLayers(LoadedSkinLayer **layers, int n, uint32_t *hashes_out, int max);
    int AllocateVinylLayers(const uint32_t *hashes, int n, LoadedVinylLayer **out, int out_max);
    LoadedSolidPack *FindLoadedSolidPack(const char *filename);
    LoadedTexturePack *FindLoadedTexturePack(const char *filename);
    LoadedSkinLayer *FindLoadedSkinLayer(uint32_t hash);
    LoadedVinylLayer *FindLoadedVinylLayer(uint32_t hash);

    void LoadingDoneCallback();
    void CallUserCallback();
    void LoadedSolidPackCallback(LoadedSolidPack *pack);
    void LoadedTexturePackCallback(LoadedTexturePack *pack);
    void LoadedCarCallback(LoadedCar *car);
    void LoadedSkinCallback(LoadedSkin *skin);
    void LoadedVinylCallback(LoadedVinylLayer *layer);
    void VinylRasterizedCallback(LoadedSkin *skin);

private:
    int ServiceDepth = 0;
    unsigned int LastMemoryPrint = 0;
    bool HasPrintedMemory = false;
};

extern CarLoader TheCarLoader;

// Creates the loader's five slot pools.
void InitCarLoader();
// Moves one block of the car pool to exactly new_address; the new address,
// or null (with the pool's allocations printed) when it cannot land there.
void *MoveDefragmentAllocation(void *new_address, void *allocation, int size);
// The temporary model and texture lists' bounds.
constexpr int kCarLoaderMaxModelHashes = 1300;
constexpr int kCarLoaderMaxTextureHashes = 128;
