#pragma once
// The system services the memory-card library is handed: a thread object
// it never starts (it only sleeps through it while it waits on a card
// check), a recursive mutex, the allocator, and the trace routine.

#include "ovurcore/system/OvurMutex.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

class bMemoryAllocator;

namespace MemcardAlloc {
extern bMemoryAllocator gMemcardMemoryAllocator;
Qiv::Allocator::IAllocator *GetDefaultAllocator();
} // namespace MemcardAlloc

namespace Qiv::Memcard {

// The trace routine prints only while this is set; in the program only
// with --log-memcard.
extern bool gLogMemcard;

class MemcardThread : public Ovurmc::IThread {
public:
    MemcardThread() = default;
    IThread *CreateInstance() override { return new MemcardThread(); }
    int AddRef() override { return ++mRefcount; }
    int Release() override;
    void SetStackSize(unsigned int size) override { mStackSize = size; }
    bool Begin(int (*entry)(void *)) override;
    int WaitForEnd(int timeout) override;
    void Sleep(int milliseconds) override { THREAD_yield(milliseconds); }
    void SetPriority(int priority) override;
    ~MemcardThread() override;

    static void EntryProc(void *arg);
    int (*GetEntryFunc() const)(void *) { return mEntryFunc; }
    bool IsActive() const { return mActive; }
    unsigned GetStackSize() const { return mStackSize; }
    int GetPriority() const { return mPriority; }

private:
    int mRefcount = 1;
    int (*mEntryFunc)(void *) = nullptr;
    volatile bool mActive = false;
    unsigned int mStackSize = 4096;
    int mPriority = 0;
    unsigned char *mStackBuffer = nullptr;
    THREAD mThreadData{};
};

class MemcardMutex : public Ovurmc::IMutex {
public:
    MemcardMutex();
    IMutex *CreateInstance() override { return new MemcardMutex(); }
    int AddRef() override { return ++mRefcount; }
    int Release() override;
    void Lock() override { mMutex.Lock(); }
    void Unlock() override { mMutex.Unlock(); }
    ~MemcardMutex() override { mMutex.Destroy(); }
    int GetLockCount() const { return mMutex.GetLockCount(); }

private:
    OvurSystem::Mutex mMutex;
    int mRefcount = 1;
};

} // namespace Qiv::Memcard
