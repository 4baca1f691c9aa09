#pragma once
// The cut-scene rev manager: where in-game cinematics would rev the cars'
// engines. This game's cut scenes rev nothing, so its operations are empty;
// the audio root keeps one so that their callers have a target.

#include "QivXSound/memory/AudioMemBase.hpp"

#include <cstdint>

class NIS_RevManager : public AudioMemBase {
public:
    NIS_RevManager();
    ~NIS_RevManager() override;
    NIS_RevManager(const NIS_RevManager &) = delete;
    NIS_RevManager &operator=(const NIS_RevManager &) = delete;

    void OpenNISRevData(unsigned int) {}
    void StartNISReving() {}
    void Start321Reving() {}
    void CloseNIS() {}
    void Update(float) {}

    void *pRevData = nullptr;
    uint32_t mTable[38][2] = {};
    bool IsInitialized = false;
    void *pBuffer = nullptr;
    void *pCurEntry = nullptr;
    int32_t RecordingCount = 0;
};

extern NIS_RevManager *g_pNISRevMgr;
