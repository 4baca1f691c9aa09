#pragma once
// The car loader and its memory pool "Cars", carved from the
// track-streaming pool. Cars are not loaded yet: the loader holds
// only its pool and loading mode.

#include <cstdint>

#include "World/CarInfo.hpp"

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
    bool IsTwoPlayer() const { return TwoPlayerFlag != 0; }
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
