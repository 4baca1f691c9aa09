// The library's critical section as the interface registry's lock.

#include "snd/source/library/cmn/sndi.hpp"

#include "ruri/source/library/cmn/ruri.hpp"

int Snd::System::VectorToRuriMutex() {
    if (!Ruri::System::IsInited())
        return -4;
    gMutexLockFn = Ruri::System::Lock;
    gMutexUnlockFn = Ruri::System::Unlock;
    return 0;
}
