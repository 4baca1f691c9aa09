/*
 * Carves one block out of the main pool, makes a memory pool of it and serves audio requests from
 * there, going to the main pool when a request does not fit or no audio pool exists.
 * AudioMemoryPool doubles as the state: it is -1 until InitMemoryPool succeeds and again after
 * CloseMemoryPool, and the methods that allocate or measure test it first.
 */
#include "QivXSound/memory/AudioMemoryManager.hpp"

#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

AudioMemoryManager gAudioMemoryManager;
int AudioMemoryPool = -1;

namespace {
constexpr int kAlignment = 64;
bool sPrintedFallback = false;
} // namespace

void AudioMemoryManager::InitMemoryPool(eAUDMEMPOOLTYPE type, int size) {
    if (type != AUD_MAIN_MEM_POOL || m_pMemoryPoolMem || size <= 0)
        return;
    const int pool = bGetFreeMemoryPoolNum();
    if (pool < 0) {
        bPrintf("AUD: no memory pool number is free; audio allocates from the main pool\n");
        return;
    }
    // An exact fit is refused too: the largest block must exceed the size.
    if (bLargestMalloc(0) <= size) {
        bPrintf("AUD: the main pool cannot hold the %d-byte audio pool; audio allocates from the main pool\n",
                size);
        return;
    }
    m_memoryPoolSize = size;
    m_pMemoryPoolMem = bMalloc(size, bMemoryAlignmentFlags(128));
    AudioMemoryPool = pool;
    bInitMemoryPool(pool, m_pMemoryPoolMem, size, "Audio Memory Pool");
    mHighWater = 0;
    mFallbacks = 0;
    sPrintedFallback = false;
}

void AudioMemoryManager::CloseMemoryPool() {
    if (!m_pMemoryPoolMem)
        return;
    // The pool lies inside the block, so it is closed before the block goes back to the main pool.
    bCloseMemoryPool(AudioMemoryPool);
    bFree(m_pMemoryPoolMem);
    m_pMemoryPoolMem = nullptr;
    m_memoryPoolSize = 0;
    AudioMemoryPool = -1;
}

int AudioMemoryManager::LargestFree() const {
    // Asked with the same alignment AllocateMemory uses, so the fit test there measures the block
    // it will really request.
    return AudioMemoryPool < 0 ? 0 : bLargestMalloc(AudioMemoryPool | bMemoryAlignmentFlags(kAlignment));
}

void AudioMemoryManager::NoteUse() {
    if (AudioMemoryPool < 0)
        return;
    const int used = m_memoryPoolSize - bCountFreeMemory(AudioMemoryPool);
    if (used > mHighWater)
        mHighWater = used;
}

void *AudioMemoryManager::AllocateMemory(int size, const char *name, bool top) {
    // Zero and negative sizes become one byte.
    if (size <= 0)
        size = 1;
    const int placement = bMemoryAlignmentFlags(kAlignment) | (top ? MEMORY_FLAG_TOP : 0);
    if (AudioMemoryPool >= 0 && LargestFree() >= size) {
        void *p = NokraMalloc(size, name, 0, placement | AudioMemoryPool);
        NoteUse();
        return p;
    }
    // Too big for what is left: the main pool serves it, and the first time
    // the audio pool's blocks are listed so the shortfall can be read.
    ++mFallbacks;
    if (AudioMemoryPool >= 0 && !sPrintedFallback) {
        sPrintedFallback = true;
        bPrintf("AUD: %d bytes (%s) do not fit in the audio pool; taken from the main pool\n", size,
                name ? name : "");
        bMemoryPrintAllocationsByAddress(AudioMemoryPool, 0, 0x7FFFFFFF);
    }
    return NokraMalloc(size, name, 0, placement);
}

char *AudioMemoryManager::AllocateMemoryChar(int size, const char *name, bool top) {
    return static_cast<char *>(AllocateMemory(size, name, top));
}

void AudioMemoryManager::FreeMemory(void *p) {
    if (p)
        bFree(p);
}
