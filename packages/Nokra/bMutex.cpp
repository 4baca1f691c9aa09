/*
 * Forwards each call to an OvurSystem mutex that Create builds in place inside MutexMemory, so
 * Create must come before the other calls; the assertion below keeps that storage large enough.
 */
#include "Nokra/bMutex.hpp"

#include "ovurcore/system/OvurMutex.hpp"

#include <new>

namespace {
OvurSystem::Mutex *Ovur(uint32_t *memory) {
    return std::launder(reinterpret_cast<OvurSystem::Mutex *>(memory));
}
} // namespace

static_assert(sizeof(OvurSystem::Mutex) <= 48 && alignof(OvurSystem::Mutex) <= alignof(uint32_t));

void bMutex::Create() {
    OvurSystem::Mutex *mutex = new (MutexMemory) OvurSystem::Mutex;
    mutex->Create();
}

void bMutex::Destroy() {
    Ovur(MutexMemory)->Destroy();
}

void bMutex::Lock() {
    Ovur(MutexMemory)->Lock();
}

void bMutex::Unlock() {
    Ovur(MutexMemory)->Unlock();
}
