/*
 * Publishes the latest instance through a global pointer; destruction frees both buffers and
 * clears the pointer if it still names this instance.
 */
#include "QivXSound/SFXCTL/NIS_RevManager.hpp"

#include "QivXSound/memory/AudioMemoryManager.hpp"

NIS_RevManager *g_pNISRevMgr = nullptr;

NIS_RevManager::NIS_RevManager() {
    g_pNISRevMgr = this;
}

NIS_RevManager::~NIS_RevManager() {
    gAudioMemoryManager.FreeMemory(pRevData);
    gAudioMemoryManager.FreeMemory(pBuffer);
    pRevData = pBuffer = nullptr;
    RecordingCount = 0;
    if (g_pNISRevMgr == this)
        g_pNISRevMgr = nullptr;
}
