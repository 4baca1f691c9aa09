/*
 * Hands out the blocks and evaluators of the animation library from one pool taken at start-up.
 * Blocks are carved from the front of the pool once and then circulate through free lists, one per
 * animation type and one per size class. To build an evaluator from an animation header, the code
 * checks the header, finds a shared evaluator in a hash table or makes one in a pool block, and
 * binds it to the record. Table entries live until their owner is removed. InitInternal creates
 * the manager and fills the static state that all of this shares.
 */
#include "QivGL4Anim/MemoryPoolManager.hpp"

#include "Nokra/bPrintf.hpp"
#include "Nokra/bSanitize.hpp"
#include "QivGL4Anim/AnimBank.hpp"
#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/DynamicLoader.hpp"
#include "QivGL4Anim/EvaluatorKinds.hpp"
#include "QivGL4Anim/FnAnim.hpp"
#include "QivGL4Anim/QivGL4Internal.hpp"

#include <cstring>
#include <new>

namespace QivGL4Anim {

MemoryPoolManager *MemoryPoolManager::gDefaultMemoryManager = nullptr;
MemoryPoolManager *MemoryPoolManager::gMemoryManager = nullptr;
uint8_t *MemoryPoolManager::gMemoryPool = nullptr;
unsigned int MemoryPoolManager::gMemoryPoolSize = 0;
// First byte not yet carved; Carve moves it forward, and only a reset or a cleanup moves it back.
uint8_t *MemoryPoolManager::gMemoryPoolFree = nullptr;
void *MemoryPoolManager::gFreeList[kNumTypes];
// One entry shorter than the list heads: the last type has no block size, and NewBlockByIdxAux
// refuses it.
unsigned int MemoryPoolManager::gFreeListSize[kNumTypes - 1];
void *MemoryPoolManager::gSizeFreeList[kNumSizeClasses];
unsigned int MemoryPoolManager::gPeakUsage = 0;

ScratchBuffer ScratchBufferHelper::mScratchBuffers[kNumBuffers] = {};
const void *InBankEvaluators::gCurrentOwner = nullptr;

namespace {

// Blocks start on 16-byte boundaries (evaluators may hold 16-byte vectors);
// a general block's size class is the word right in front of it.
constexpr unsigned int kAlign = 16;
// Sixteen bytes for a four-byte word, so that the block behind it stays on a 16-byte step.
constexpr unsigned int kHeader = 16;

// The mask works because kAlign is a power of two: 40 gives (40 + 15) & ~15 = 48, and 48 stays 48.
unsigned int RoundUp(unsigned int n) {
    return (n + kAlign - 1) & ~(kAlign - 1);
}

void Complain(const char *what, int value) {
    bReleasePrintf("QivGL4Anim: %s %d; no evaluator\n", what, value);
}

} // namespace

void MemoryPoolManager::InitAux(unsigned int size) {
    gMemoryPoolSize = size;
    gMemoryPool = static_cast<uint8_t *>(QivGL4Internal::QivGL4Malloc(size, "QivGL4Anim Memory Pool"));
    // With a size of zero Carve refuses every request, so a failed allocation shows up later as
    // null blocks.
    if (!gMemoryPool)
        gMemoryPoolSize = 0;
    for (int type = 0; type < kNumTypes - 1; ++type)
        gFreeListSize[type] = EvaluatorKind::Of(type).size;
    ResetPoolAux();
}

// Every block handed out earlier becomes invalid: the lists forget it, its bytes are poisoned and
// the next Carve starts again at the first byte. The peak is kept.
void MemoryPoolManager::ResetPoolAux() {
    gMemoryPoolFree = gMemoryPool;
    for (void *&head : gSizeFreeList)
        head = nullptr;
    for (void *&head : gFreeList)
        head = nullptr;
    bPoisonMemory(gMemoryPool, gMemoryPoolSize);
}

void MemoryPoolManager::CleanupAux() {
    // The pool goes back to its allocator unpoisoned, as the next user of that memory knows
    // nothing of the marks.
    bUnpoisonMemory(gMemoryPool, gMemoryPoolSize);
    QivGL4Internal::QivGL4Free(gMemoryPool, gMemoryPoolSize);
    gMemoryPool = gMemoryPoolFree = nullptr;
    gMemoryPoolSize = 0;
}

// Counts carved bytes, alignment gaps included; a block waiting on a free list still counts as
// used.
unsigned int MemoryPoolManager::GetMemoryPoolUsageAux() {
    return static_cast<unsigned int>(gMemoryPoolFree - gMemoryPool);
}

unsigned int MemoryPoolManager::GetFreePoolSizeAux() {
    return gMemoryPoolSize - GetMemoryPoolUsageAux();
}

// Bytes from the bump area; null when the pool has no room left.
void *MemoryPoolManager::Carve(unsigned int bytes) {
    // The offset is rounded, not the address, so blocks are aligned only as well as the start of
    // the pool is.
    const unsigned int used = RoundUp(GetMemoryPoolUsageAux());
    // Testing used first keeps the subtraction from wrapping: in a pool of 100 bytes with 97 used,
    // used rounds to 112 and is refused before 100 - 112 is formed.
    if (!gMemoryPool || used > gMemoryPoolSize || bytes > gMemoryPoolSize - used) {
        Complain("the evaluator pool is full; bytes asked for:", static_cast<int>(bytes));
        return nullptr;
    }
    uint8_t *block = gMemoryPool + used;
    gMemoryPoolFree = block + bytes;
    if (GetMemoryPoolUsageAux() > gPeakUsage)
        gPeakUsage = GetMemoryPoolUsageAux();
    return block;
}

void *MemoryPoolManager::NewBlockByIdxAux(unsigned short type) {
    if (type >= kNumTypes - 1 || gFreeListSize[type] == 0) {
        Complain("no evaluator block for animation type", type);
        return nullptr;
    }
    void *block = gFreeList[type];
    if (block) {
        // The link to the next free block lies inside this block, so it is taken out before the
        // caller can overwrite it.
        gFreeList[type] = bLoadHiddenLink(block);
    } else {
        block = Carve(gFreeListSize[type]);
        if (!block)
            return nullptr;
    }
    bUnpoisonMemory(block, gFreeListSize[type]);
    return block;
}

// The block carries no size of its own, so type must be the one it was taken with, or it lands on
// a list of another size.
void MemoryPoolManager::DeleteBlockByIdxAux(unsigned short type, void *block) {
    if (!block || type >= kNumTypes - 1)
        return;
    bPoisonMemory(block, gFreeListSize[type]);
    bStoreHiddenLink(block, gFreeList[type]);
    gFreeList[type] = block;
}

void *MemoryPoolManager::NewBlockAux(unsigned int size) {
    if (size > kLargestBlock) {
        Complain("a work block is larger than the pool's largest (4,095 bytes):", static_cast<int>(size));
        return nullptr;
    }
    // The class is size / 16 and the block holds one step more, so the request fits: 100 gives
    // class 6 and 112 bytes, 4,095 gives class 255 and 4,096 bytes, and an exact 32 gives class 2
    // and 48 bytes.
    const unsigned int c = (size >> 4) & 0xFF;
    const unsigned int usable = (c + 1) * 16;
    uint8_t *block = static_cast<uint8_t *>(gSizeFreeList[c]);
    if (block) {
        gSizeFreeList[c] = bLoadHiddenLink(block);
    } else {
        uint8_t *carved = static_cast<uint8_t *>(Carve(kHeader + usable));
        if (!carved)
            return nullptr;
        block = carved + kHeader;
        // The class word is written once and stays readable while the block is free or in use, so
        // DeleteBlockAux can find the list without being told the size.
        bUnpoisonMemory(block - 4, 4);
        std::memcpy(block - 4, &c, 4);
    }
    bUnpoisonMemory(block, usable);
    return block;
}

void MemoryPoolManager::DeleteBlockAux(void *block) {
    if (!block)
        return;
    uint8_t *at = static_cast<uint8_t *>(block);
    unsigned int c;
    std::memcpy(&c, at - 4, 4);
    c &= 0xFF;
    bPoisonMemory(at, (c + 1) * 16);
    bStoreHiddenLink(at, gSizeFreeList[c]);
    gSizeFreeList[c] = at;
}

FnAnim *MemoryPoolManager::NewFnAnimAux(AnimTypeId::Type type) {
    if (type < 0 || type >= kNumTypes) {
        Complain("no evaluator of animation type", type);
        return nullptr;
    }
    const EvaluatorKind &kind = EvaluatorKind::Of(type);
    // In-bank kinds and kinds not built yet are never made here.
    if (!kind.make)
        return nullptr;
    // Goes through gMemoryManager, so a manager installed with SetMemoryPoolManager supplies the
    // block.
    void *block = gMemoryManager->NewBlockByIdxAux(static_cast<unsigned short>(type));
    if (!block)
        return nullptr;
    FnAnim *fn = kind.make(block);
    // DeleteFnAnimAux picks the free list by this value, so it must stay the type the block was
    // taken for.
    fn->mType = type;
    return fn;
}

FnAnim *MemoryPoolManager::NewFnAnimAux(AnimMemoryMap *map) {
    const ImageSpan image = ImageSpan::Of(map);
    // The type is read from the header below, so the header must first lie whole inside a linked
    // image. A null map gives null without a message.
    if (!image.Holds(map, sizeof(AnimMemoryMap), 4)) {
        if (map)
            bReleasePrintf("QivGL4Anim: an animation header lies outside every linked bank; no evaluator\n");
        return nullptr;
    }
    const int type = map->mAnimTypeId;
    if (type >= kNumTypes) {
        ReportBadRecord(map, "no animation type %d", type);
        return nullptr;
    }
    FnAnim *fn = nullptr;
    if (EvaluatorKind::IsInBank(type)) {
        // The same evaluator goes to every caller that asks for this header; it must have been
        // added before, or the result is null.
        fn = InBankEvaluators::Find(map);
    } else {
        if (!EvaluatorKind::Of(type).readsBank)
            return nullptr;
        fn = gMemoryManager->NewFnAnimAux(static_cast<AnimTypeId::Type>(type));
    }
    if (!fn)
        return nullptr;
    FnAnimMemoryMap *reader = static_cast<FnAnimMemoryMap *>(fn);
    reader->SetAnimMemoryMap(map);
    // A record that does not fit is not bound: no evaluator.
    if (!reader->GetAnimMemoryMap()) {
        // Returns a pool evaluator to its list; an in-bank one is left alone and stays in the
        // table.
        gMemoryManager->DeleteFnAnimAux(fn);
        return nullptr;
    }
    return fn;
}

void MemoryPoolManager::DeleteFnAnimAux(FnAnim *fn) {
    if (!fn || EvaluatorKind::IsInBank(fn->mType))
        return;
    // Copied out first, because the destructor ends the object's life and the type is still needed
    // to choose the list.
    const AnimTypeId::Type type = fn->mType;
    fn->~FnAnim();
    gMemoryManager->DeleteBlockByIdxAux(static_cast<unsigned short>(type), fn);
}

int MemoryPoolManager::gPrepareBudget = MemoryPoolManager::kPrepareBudget;

void MemoryPoolManager::InitAnimMemoryMapAux(AnimMemoryMap *map) {
    // Compounds prepare their channels through here: nesting and the work
    // one bank may ask for are bounded.
    static int depth = 0;
    const ImageSpan image = ImageSpan::Of(map);
    if (depth >= EvaluatorKind::kMaxNesting || gPrepareBudget <= 0 ||
        !image.Holds(map, sizeof(AnimMemoryMap), 4))
        return;
    // Each record visited costs one, even when its kind has nothing to prepare. Unlike depth, the
    // budget is not given back on return.
    --gPrepareBudget;
    const EvaluatorKind &kind = EvaluatorKind::Of(map->mAnimTypeId);
    if (!kind.prepare)
        return;
    ++depth;
    kind.prepare(map);
    --depth;
}

// ---- in-bank evaluators ----

namespace {

// One slot of an open-addressed table: a key sits in its home slot or further along the unbroken
// run of filled slots that follows.
struct InBankEntry {
    uint32_t key; // arena offset of the header
    FnAnim *fn;
    const void *owner;
};

// Arena offsets below the reserved bytes never address a header.
constexpr uint32_t kFree = 0;
constexpr uint32_t kGone = 1;

InBankEntry *gEntries = nullptr;
int gCapacity = 0;
int gLive = 0;
int gUsed = 0; // live and gone

unsigned int SlotFor(uint32_t key, int capacity) {
    return (key * 2654435761u) % static_cast<unsigned int>(capacity);
}

// Needs a free slot to stop at; Add keeps at least half of the table free.
void Place(InBankEntry *table, int capacity, const InBankEntry &entry) {
    unsigned int slot = SlotFor(entry.key, capacity);
    while (table[slot].key != kFree)
        slot = (slot + 1) % static_cast<unsigned int>(capacity);
    table[slot] = entry;
}

// Twice the room (or as much, when most of it is gone), the gone dropped.
bool Grow() {
    // With 64 slots and 32 live entries, 32 * 4 = 128 exceeds 64, so the next table has 128.
    const int capacity = gCapacity == 0 ? 64 : (gLive * 4 > gCapacity ? gCapacity * 2 : gCapacity);
    auto *table = static_cast<InBankEntry *>(QivGL4Internal::QivGL4Malloc(
        static_cast<unsigned int>(capacity * sizeof(InBankEntry)), "QivGL4Anim in-bank evaluators"));
    if (!table)
        return false;
    std::memset(table, 0, static_cast<size_t>(capacity) * sizeof(InBankEntry));
    // Entries are placed anew rather than copied across, since the home slot depends on the
    // capacity.
    for (int i = 0; i < gCapacity; ++i)
        if (gEntries[i].key > kGone)
            Place(table, capacity, gEntries[i]);
    QivGL4Internal::QivGL4Free(gEntries, static_cast<unsigned int>(gCapacity * sizeof(InBankEntry)));
    gEntries = table;
    gCapacity = capacity;
    gUsed = gLive;
    return true;
}

} // namespace

FnAnim *InBankEvaluators::Find(const AnimMemoryMap *map) {
    const uint32_t key = bArenaOffset(map);
    if (key <= kGone || !gCapacity)
        return nullptr;
    for (unsigned int slot = SlotFor(key, gCapacity), n = 0; n < static_cast<unsigned int>(gCapacity);
         slot = (slot + 1) % static_cast<unsigned int>(gCapacity), ++n) {
        // A free slot ends the run and proves the key absent, which holds only because Erase
        // closes the holes it makes.
        if (gEntries[slot].key == kFree)
            return nullptr;
        if (gEntries[slot].key == key)
            return gEntries[slot].fn;
    }
    return nullptr;
}

bool InBankEvaluators::Add(const AnimMemoryMap *map, FnAnim *fn, const void *owner) {
    const uint32_t key = bArenaOffset(map);
    // One evaluator per header: a second is refused and the first stays.
    if (key <= kGone || !fn || Find(map))
        return false;
    // Keeps the table at most half full: 64 slots take 32 entries, and the 33rd makes it grow
    // first.
    if ((gUsed + 1) * 2 > gCapacity && !Grow())
        return false;
    Place(gEntries, gCapacity, {key, fn, owner});
    ++gLive;
    ++gUsed;
    return true;
}

namespace {

// Empties the slot and moves later entries of its run back into the hole,
// so that every run stays whole without gone marks: gone marks would fill
// the table until it is made again, and a table made while a race loads
// comes from the pool the main pool lends from, which closes under it.
void Erase(int hole) {
    const auto cap = static_cast<unsigned int>(gCapacity);
    auto i = static_cast<unsigned int>(hole);
    gEntries[i] = {kFree, nullptr, nullptr};
    for (unsigned int j = (i + 1) % cap; gEntries[j].key != kFree; j = (j + 1) % cap) {
        // With the hole at 5 and an entry at 7, home 6 stays, as a search from 6 never crosses 5;
        // home 4 or 5 moves to 5, and 7 becomes the hole. Wrapped round 64 slots, with the hole at
        // 62 and the entry at 1, homes 63, 0 and 1 stay.
        const unsigned int home = SlotFor(gEntries[j].key, gCapacity);
        // An entry whose home lies after the hole, up to where it stands,
        // is still found from its home.
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays)
            continue;
        gEntries[i] = gEntries[j];
        gEntries[j] = {kFree, nullptr, nullptr};
        i = j;
    }
}

} // namespace

void InBankEvaluators::RemoveOwner(const void *owner) {
    // An entry moved back may land on a slot already passed: walk again
    // until a walk removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        for (int i = 0; i < gCapacity; ++i) {
            InBankEntry &e = gEntries[i];
            if (e.key > kGone && e.owner == owner) {
                // Taken before Erase, which may refill the slot e refers to with another entry.
                FnAnim *fn = e.fn;
                Erase(i);
                delete fn;
                --gLive;
                --gUsed;
                removed = true;
            }
        }
    }
}

int InBankEvaluators::Count() {
    return gLive;
}

bool InBankEvaluators::Reserve() {
    return gCapacity > 0 || Grow();
}

int InBankEvaluators::Capacity() {
    return gCapacity;
}

// ---- scratch buffers ----

ScratchBuffer &ScratchBuffer::GetScratchBuffer(int i) {
    // Negative numbers give buffer 0 and large ones wrap: with three buffers, 4 gives buffer 1.
    return ScratchBufferHelper::mScratchBuffers[i < 0 ? 0 : i % ScratchBufferHelper::kNumBuffers];
}

void ScratchBuffer::FreeBuffer() {
    --mRefCount;
    // The last user releases the memory: from a count of 2, the first call keeps the buffer and
    // the second frees it.
    if (mBuffer && mRefCount <= 0) {
        QivGL4Internal::QivGL4Free(mBuffer, mSize);
        mBuffer = nullptr;
        mSize = 0;
    }
}

// ---- start-up ----

void Initializer::InitInternal(unsigned int poolSize, bool flag) {
    (void)flag;
    // A repeated call keeps the running pool and ignores its poolSize.
    if (MemoryPoolManager::gMemoryManager)
        return;
    // The allocation override must be installed by now; without it the default answers null and no
    // manager is made.
    void *at = QivGL4Internal::QivGL4Malloc(sizeof(MemoryPoolManager), nullptr);
    if (!at) {
        bReleasePrintf("QivGL4Anim: no memory for the animation library\n");
        return;
    }
    MemoryPoolManager *manager = new (at) MemoryPoolManager();
    MemoryPoolManager::gMemoryManager = manager;
    MemoryPoolManager::gDefaultMemoryManager = manager;
    manager->InitAux(poolSize);
    QivGL4::DynamicLoader::gConsPool.AddType(QivGL4::DynamicLoader::AnimBankType, AnimBank::Constructor,
                                             AnimBank::Destructor);
    InBankEvaluators::Reserve();
    // The reserved description's name lives in the arena like a bank's.
    if (char *name = static_cast<char *>(QivGL4Internal::QivGL4Malloc(4, "QivGL4Anim FPS"))) {
        // Four bytes take in the closing zero.
        std::memcpy(name, "FPS", 4);
        AttributeDictionary::mReservedAttributeMetaData[1].mName.set(name);
    }
}

void Init(unsigned int poolSize, bool flag) {
    Initializer::InitInternal(poolSize, flag);
}

} // namespace QivGL4Anim
