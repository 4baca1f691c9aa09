#pragma once
// Game audio's own memory pool, carved once out of the main pool at start-up:
// long-lived audio objects, bank images and stream buffers live there. A
// request that does not fit is served from the main pool instead.

#include <cstdint>

enum eAUDMEMPOOLTYPE {
    AUD_MAIN_MEM_POOL = 0,
    AUD_SND11_MEM_POOL = 1,
};

class AudioMemoryManager {
public:
    void InitMemoryPool(eAUDMEMPOOLTYPE type, int size);
    void CloseMemoryPool();
    int GetMemoryPoolSize() const { return m_memoryPoolSize; }
    int GetNumberOfAllocations() const { return m_numMemoryAllocations; }
    void *AllocateMemory(int size, const char *name, bool top);
    char *AllocateMemoryChar(int size, const char *name, bool top);
    void FreeMemory(void *p);
    void *GetMemoryPoolStart() const { return m_pMemoryPoolMem; }

    // The largest block the audio pool can still give (0 without a pool).
    int LargestFree() const;
    // Most bytes in use at once since the pool was made.
    int HighWater() const { return mHighWater; }
    // Blocks that had to come from the main pool.
    int Fallbacks() const { return mFallbacks; }

    void *m_pMemoryPoolMem = nullptr;
    void *m_pSnd11PoolMem = nullptr;
    int32_t m_memoryPoolSize = 0;
    int32_t m_Snd11MemPoolSize = 0;
    int32_t m_numMemoryAllocations = 0;

private:
    void NoteUse();
    int mHighWater = 0;
    int mFallbacks = 0;
};

extern AudioMemoryManager gAudioMemoryManager;
// The number of the memory pool the audio pool occupies (-1 before it exists).
extern int AudioMemoryPool;
