#pragma once
// The evaluator pool and factory. Evaluators and their small arrays come
// from one block taken at start-up: a bump area refilled by a free list per
// animation type and by 256 size-class lists of 16-byte steps, so nothing
// calls the heap once the game runs. The manager also builds the evaluator
// of an animation type and prepares each animation of a newly linked bank.
//
// A request the pool cannot meet (a type past the last, a general block
// above 4,095 bytes, no room left) gives null with one message; every
// caller takes null as no evaluator.

#include <cstdint>

#include "QivGL4Anim/AnimTypes.hpp"

namespace QivGL4Anim {

class FnAnim;

class MemoryPoolManager {
public:
    static constexpr int kNumTypes = AnimTypeId::ANIM_MAX;
    static constexpr int kNumSizeClasses = 256;
    static constexpr unsigned int kLargestBlock = kNumSizeClasses * 16 - 1;

    virtual ~MemoryPoolManager() {}
    virtual void InitAux(unsigned int size);
    virtual void CleanupAux();
    virtual unsigned int GetMemoryPoolUsageAux();
    virtual unsigned int GetFreePoolSizeAux();
    virtual void *NewBlockAux(unsigned int size);
    virtual void DeleteBlockAux(void *block);
    virtual void *NewBlockByIdxAux(unsigned short type);
    virtual void DeleteBlockByIdxAux(unsigned short type, void *block);
    virtual FnAnim *NewFnAnimAux(AnimTypeId::Type type);
    virtual FnAnim *NewFnAnimAux(AnimMemoryMap *map);
    virtual void DeleteFnAnimAux(FnAnim *fn);
    virtual void InitAnimMemoryMapAux(AnimMemoryMap *map);
    virtual void ResetPoolAux();

    static void Init(unsigned int size) { gMemoryManager->InitAux(size); }
    static void Cleanup() { gMemoryManager->CleanupAux(); }
    static unsigned int GetMemoryPoolUsage() { return gMemoryManager->GetMemoryPoolUsageAux(); }
    static unsigned int GetFreePoolSize() { return gMemoryManager->GetFreePoolSizeAux(); }
    static void *NewBlock(unsigned int size) { return gMemoryManager->NewBlockAux(size); }
    static void DeleteBlock(void *block) { gMemoryManager->DeleteBlockAux(block); }
    static void *NewBlockByIdx(unsigned short type) { return gMemoryManager->NewBlockByIdxAux(type); }
    static FnAnim *NewFnAnim(AnimTypeId::Type type) { return gMemoryManager->NewFnAnimAux(type); }
    static FnAnim *NewFnAnim(AnimMemoryMap *map) { return gMemoryManager->NewFnAnimAux(map); }
    static void DeleteFnAnim(FnAnim *fn) { gMemoryManager->DeleteFnAnimAux(fn); }
    static void InitAnimMemoryMap(AnimMemoryMap *map) { gMemoryManager->InitAnimMemoryMapAux(map); }
    static void ResetPool() { gMemoryManager->ResetPoolAux(); }
    static void SetMemoryPoolManager(MemoryPoolManager *manager) { gMemoryManager = manager; }
    static MemoryPoolManager *GetMemoryPoolManager() { return gMemoryManager; }

    static MemoryPoolManager *gDefaultMemoryManager;
    static MemoryPoolManager *gMemoryManager;
    static uint8_t *gMemoryPool;
    static unsigned int gMemoryPoolSize;
    static uint8_t *gMemoryPoolFree;
    static void *gFreeList[kNumTypes];
    static unsigned int gFreeListSize[kNumTypes - 1];
    static void *gSizeFreeList[kNumSizeClasses];
    // The most the pool was ever used (bytes carved from the bump area).
    static unsigned int gPeakUsage;
    // Records a bank's preparation may visit (reset for each bank).
    static constexpr int kPrepareBudget = 1 << 16;
    static int gPrepareBudget;

private:
    void *Carve(unsigned int bytes);
};

// Evaluators that the bank itself keeps (types 22, 23 and 25): host objects
// do not fit the bytes the bank reserves in front of the header, so they
// live here, one per animation, found by the header's arena offset, and
// die with the bank that made them.
class InBankEvaluators {
public:
    static FnAnim *Find(const AnimMemoryMap *map);
    // Keeps fn for map; false when there is no room (fn is not kept).
    static bool Add(const AnimMemoryMap *map, FnAnim *fn, const void *owner);
    // Destroys and forgets every evaluator made for owner.
    static void RemoveOwner(const void *owner);
    static int Count();
    // Takes the table's first room (32 evaluators) when the library starts,
    // so banks linked later take none while the main pool lends from another.
    static bool Reserve();
    static int Capacity();
    // The bank being prepared (owner of what is added meanwhile).
    static const void *gCurrentOwner;
};

struct ScratchBuffer {
    void *mBuffer;
    unsigned int mSize;
    int mRefCount;

    static ScratchBuffer &GetScratchBuffer(int i);
    void FreeBuffer();
};

struct ScratchBufferHelper {
    static constexpr int kNumBuffers = 3;
    static ScratchBuffer mScratchBuffers[kNumBuffers];
};

class Initializer {
public:
    static void InitInternal(unsigned int poolSize, bool flag);
};

void Init(unsigned int poolSize, bool flag);

} // namespace QivGL4Anim
