/*
 * Sends new and delete of the audio classes to the one audio memory manager; the form without a
 * top argument allocates as if it were false.
 */
#include "QivXSound/memory/AudioMemBase.hpp"

#include "QivXSound/memory/AudioMemoryManager.hpp"

void *AudioMemBase::operator new(std::size_t size, const char *name, bool top) {
    return gAudioMemoryManager.AllocateMemory(static_cast<int>(size), name, top);
}

void *AudioMemBase::operator new(std::size_t size, const char *name) {
    return gAudioMemoryManager.AllocateMemory(static_cast<int>(size), name, false);
}

void AudioMemBase::operator delete(void *p) {
    gAudioMemoryManager.FreeMemory(p);
}
