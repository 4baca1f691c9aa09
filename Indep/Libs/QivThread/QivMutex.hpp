#pragma once

// Recursive mutex whose lock can give up at a deadline (a GetThreadTime value).

#include <cstdint>

namespace Qiv {
namespace Thread {

struct QivMutexData {
    int mSemaphore;
    int mnThreadId;
    int mnLockCount;
    int mnWaitCount;
};

struct MutexParameters {
    int mbIntraProcess;
    char mName[16];

    MutexParameters() : mbIntraProcess(1), mName{} {}
};

class Mutex {
public:
    static constexpr int kLockTimedOut = -2;

    explicit Mutex(const MutexParameters *parameters = nullptr, bool useDefaults = true);
    ~Mutex();
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    bool Init(const MutexParameters *parameters);
    int Lock(uint32_t deadline = 0xFFFFFFFFu);
    int Unlock();
    int GetLockCount() const { return mData.mnLockCount; }

private:
    QivMutexData mData;
};

} // namespace Thread
} // namespace Qiv
