#pragma once

// Recursive mutex of the core system library. The semaphore only parks
// waiters; ownership is kept with interrupts masked.

namespace OvurSystem {

struct MutexPrivate {
    int mSemaphore;
    int mnThreadId;
    int mnLockCount;
    int mnWaitCount;
};

class Mutex {
public:
    Mutex();
    bool Create();
    void Destroy();
    void Lock();
    void Unlock();
    int GetLockCount() const { return mData.mnLockCount; }

private:
    MutexPrivate mData;
};

} // namespace OvurSystem
