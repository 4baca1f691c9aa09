#include "Frontend/MemoryCard/MemcardThread.hpp"

#include "Nokra/bMemory.hpp"

namespace MemcardAlloc {

bMemoryAllocator gMemcardMemoryAllocator("gMemcardMemoryAllocator", 0, 0, true);

Qiv::Allocator::IAllocator *GetDefaultAllocator() {
    return &gMemcardMemoryAllocator;
}

} // namespace MemcardAlloc

namespace Qiv::Memcard {

// On for library users (the tests read the lines); the program turns it off
// unless asked for with --log-memcard.
bool gLogMemcard = true;

int MemcardThread::Release() {
    if (--mRefcount > 0)
        return mRefcount;
    delete this;
    return 0;
}

void MemcardThread::EntryProc(void *arg) {
    auto *self = static_cast<MemcardThread *>(arg);
    // The thread may run before Begin has marked it active.
    while (!self->mActive)
        THREAD_yield(1);
    self->mEntryFunc(arg);
}

bool MemcardThread::Begin(int (*entry)(void *)) {
    mEntryFunc = entry;
    mStackBuffer = new unsigned char[mStackSize];
    THREAD_create(&mThreadData, &EntryProc, this, mStackBuffer, static_cast<int>(mStackSize), mPriority);
    mActive = true;
    return true;
}

int MemcardThread::WaitForEnd(int) {
    THREAD_waitexit(&mThreadData, 0);
    delete[] mStackBuffer;
    mStackBuffer = nullptr;
    mActive = false;
    return 0;
}

void MemcardThread::SetPriority(int priority) {
    mPriority = priority;
    THREAD_setpriority(&mThreadData, priority);
}

MemcardThread::~MemcardThread() {
    // A thread object never started makes no kernel call.
    if (mActive) {
        WaitForEnd(0);
        THREAD_destroy(&mThreadData);
    }
}

MemcardMutex::MemcardMutex() {
    mMutex.Create();
}

int MemcardMutex::Release() {
    if (--mRefcount > 0)
        return mRefcount;
    delete this;
    return 0;
}

} // namespace Qiv::Memcard
