#pragma once
// The car loader and its memory pool "Cars", carved from the
// track-streaming pool. A ride is loaded whole: its car type's geometry and
// texture packs, and the shared car packs, each with every entry resident.

#include <cstdint>

#include "World/CarInfo.hpp"

enum eLoadingMode {
    MODE_FRONT_END = 0,
    MODE_LOADING_GAME = 1,
    MODE_IN_GAME = 2,
};

// Number of the pool the car loader made for car data; -1 while it has none.
extern int CarLoaderMemoryPoolNumber;

class RideInfo;

// One queued configuration (at most kMaxRides at once).
struct LoadedRideInfo {
    int ID = 0;
    int NumInstances = 0;
    CarType Type = 0;
    char GeometryFilename[32] = {};
    char TexturesFilename[48] = {};
    // 0 queued, 1 packs requested, 2 entries requested.
    int Step = 0;
    int PendingLoads = 0;
};

class CarLoader {
public:
    static constexpr int kMaxRides = 8;
    // Queues the ride's packs; its id, or 0 when its car type is unknown or
    // its packs are not on the disc (nothing will load for it).
    int Load(RideInfo *ride);
    // Releases one hold; the packs go with the last hold of the last ride
    // that uses them. The holds left.
    int Unload(int id);
    // 1 once every entry of the ride's packs and of the shared packs is
    // resident; 0 for an unknown id or one without holds.
    int IsLoaded(int id);
    // Starts the queued loads; the callback (when given) runs once all are
    // loaded.
    void BeginLoading(void (*callback)(void *), void *param);
    LoadedRideInfo *FindLoadedRideInfo(int id);

    // Creates, re-creates or (0) removes the pool; nothing when unchanged.
    void SetMemoryPoolSize(int bytes);
    void SetLoadingMode(eLoadingMode mode, int two_player_flag);
    bool IsTwoPlayer() const { return TwoPlayerFlag != 0; }
    void UnloadEverything();
    void DefragmentPool() {}
    // The shared texture packs, the licence-plate bundles and the headers of
    // the shared part geometry packs on the disc.
    void LoadStreamingHeaders();

    void *MemoryPoolMem = nullptr;
    int MemoryPoolSize = 0;
    int LoadingInProgress = 0;
    eLoadingMode LoadingMode = MODE_FRONT_END;
    int TwoPlayerFlag = 0;
    int InFrontEndFlag = 1;

private:
    void ServiceLoading();
    void Release(LoadedRideInfo &r);
    static void PackLoaded(void *param);
    static void EntriesLoaded(void *param);
    LoadedRideInfo mRides[kMaxRides];
    int mNextID = 1;
    void (*mCallback)(void *) = nullptr;
    void *mCallbackParam = nullptr;
};

extern CarLoader TheCarLoader;
