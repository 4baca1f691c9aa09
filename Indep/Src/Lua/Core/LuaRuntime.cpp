#include "Lua/Core/LuaRuntime.hpp"

#include <cstring>

#include "Lua/source/lmem.hpp"
#include "Lua/source/lua.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSanitize.hpp"

LuaRuntimeBase *LuaRuntimeBase::mObj = nullptr;
LuaPostOffice *LuaPostOffice::fObj = nullptr;
LuaBindery *LuaBindery::fObj = nullptr;
LuaAttributes *LuaAttributes::fObj = nullptr;

namespace {

constexpr unsigned int kGranule = 8;
// Free space behind the mark under which the heap asks to be reset.
constexpr unsigned int kResetReserve = 0x3000;
// In the sanitizer build the pool is poisoned but for the blocks handed
// out, and every block carved is followed by a granule that stays poisoned,
// so that an overrun into the next block is reported; release builds carve
// the blocks with no gap.
#if defined(TW_ASAN)
constexpr unsigned int kGuard = kGranule;
#else
constexpr unsigned int kGuard = 0;
#endif

void *LuaRealloc(lua_State *L, void *block, lua_size_t oldsize, lua_size_t size, LuaAllocType type) {
    LuaRuntimeBase *runtime = LuaRuntimeBase::mObj;
    return runtime ? runtime->Realloc(L, block, oldsize, size, type) : nullptr;
}

void LuaFree(lua_State *L, void *block, lua_size_t oldsize, LuaAllocType type) {
    if (LuaRuntimeBase *runtime = LuaRuntimeBase::mObj)
        runtime->Realloc(L, block, oldsize, 0, type);
}

} // namespace

LuaRuntimeBase::LuaRuntimeBase(unsigned int poolSize) : mMemPoolSize(poolSize) {}

LuaRuntimeBase::~LuaRuntimeBase() {
    if (mState)
        lua_close(mState);
    mState = nullptr;
    if (mMemPoolBlock)
        bFree(mMemPoolBlock);
    mMemPoolBlock = nullptr;
    mMemPoolSize = 0;
    FreeEmergencyAllocations();
}

void LuaRuntimeBase::Init(LuaRuntimeBase *singleton) {
    mObj = singleton;
    singleton->InitializeInternalData();
    singleton->CreateState();
}

void LuaRuntimeBase::Shutdown() {
    delete mObj;
    mObj = nullptr;
}

void LuaRuntimeBase::InitializeInternalData() {
    mMemPoolBlock = static_cast<unsigned char *>(AllocateMemoryPool(mMemPoolSize));
    if (mMemPoolBlock) {
        std::memset(mMemPoolBlock, 0, mMemPoolSize);
        bPoisonMemory(mMemPoolBlock, mMemPoolSize);
    } else
        mMemPoolSize = 0; // every request then goes to emergency blocks
    mMemPoolUsed = 0;
    std::memset(mSmallFreeBlockChain, 0, sizeof mSmallFreeBlockChain);
    luaM_setallocator(&LuaRealloc, &LuaFree);
}

void LuaRuntimeBase::CreateState() {
    mState = lua_open();
}

bool LuaRuntimeBase::InPool(const void *block) const {
    const auto *p = static_cast<const unsigned char *>(block);
    return mMemPoolBlock && p >= mMemPoolBlock && p < mMemPoolBlock + mMemPoolSize;
}

void *LuaRuntimeBase::Alloc(unsigned int size) {
    const unsigned int n = static_cast<unsigned int>((uint64_t(size) + kGranule - 1) / kGranule);
    if (n >= 1 && n < 16 && mSmallFreeBlockChain[n]) {
        void *head = mSmallFreeBlockChain[n];
        mSmallFreeBlockChain[n] = bLoadHiddenLink(head);
        bUnpoisonMemory(head, size);
        return head;
    }
    if (n >= 16) {
        auto it = mLargeFreeBlocks.find(n);
        if (it != mLargeFreeBlocks.end()) {
            void *head = it->second;
            void *next = bLoadHiddenLink(head);
            if (next)
                it->second = next;
            else
                mLargeFreeBlocks.erase(it);
            bUnpoisonMemory(head, size);
            return head;
        }
    }
    if (uint64_t(mMemPoolUsed) + size + kGuard < mMemPoolSize) {
        void *block = mMemPoolBlock + mMemPoolUsed;
        if (size == 0)
            return block;
        mMemPoolUsed = static_cast<unsigned int>(
            (uint64_t(mMemPoolUsed) + size + kGranule - 1) / kGranule * kGranule + kGuard);
        bUnpoisonMemory(block, size);
        if (mMemPoolSize - mMemPoolUsed < kResetReserve)
            mNeedToResetHeap = true;
        return block;
    }
    mNeedToResetHeap = true;
    void *block = AllocateEmergencyMemory(size);
    if (block)
        mEmergencyBlocks.push_back(block);
    return block;
}

void LuaRuntimeBase::Free(void *block, unsigned int size) {
    if (!block)
        return;
    for (auto it = mEmergencyBlocks.begin(); it != mEmergencyBlocks.end(); ++it)
        if (*it == block) {
            bFree(block);
            mEmergencyBlocks.erase(it);
            return;
        }
    const unsigned int n = static_cast<unsigned int>((uint64_t(size) + kGranule - 1) / kGranule);
    if (n == 0 || !InPool(block))
        return;
    void **head = nullptr;
    if (n < 16) {
        head = &mSmallFreeBlockChain[n];
    } else {
        auto it = mLargeFreeBlocks.find(n);
        if (it == mLargeFreeBlocks.end())
            it = mLargeFreeBlocks.emplace(n, nullptr).first;
        head = &it->second;
    }
    // A free block is poisoned whole; its link is kept inside it.
    bPoisonMemory(block, size_t(n) * kGranule);
    bStoreHiddenLink(block, *head);
    *head = block;
}

void *LuaRuntimeBase::Realloc(lua_State *, void *block, unsigned int oldsize, unsigned int size, int) {
    void *fresh = nullptr;
    if (size != 0) {
        fresh = Alloc(size);
        if (!fresh)
            return nullptr;
        if (block)
            std::memcpy(fresh, block, oldsize < size ? oldsize : size);
    }
    Free(block, oldsize);
    return fresh;
}

void LuaRuntimeBase::FreeEmergencyAllocations() {
    for (void *block : mEmergencyBlocks)
        bFree(block);
    mEmergencyBlocks.clear();
}

void LuaRuntime::Init(unsigned int poolSize) {
    if (!LuaRuntimeBase::mObj)
        LuaRuntimeBase::Init(new LuaRuntime(poolSize));
}

void LuaRuntime::Shutdown() {
    LuaRuntimeBase::Shutdown();
}

void *LuaRuntime::AllocateMemoryPool(unsigned int size) {
    return bMalloc(static_cast<int>(size), 0);
}
void *LuaRuntime::AllocateEmergencyMemory(unsigned int size) {
    return bMalloc(static_cast<int>(size), 0x40);
}
void *LuaRuntime::AllocateSnapshotCompressionBuffer(unsigned int size) {
    return bMalloc(static_cast<int>(size), 0x40);
}
void *LuaRuntime::AllocateSnapshotBuffer(unsigned int size) {
    return bMalloc(static_cast<int>(size), 0);
}

void LuaPostOffice::Init() {
    if (!fObj)
        fObj = new LuaPostOffice;
}

void LuaPostOffice::Shutdown() {
    delete fObj;
    fObj = nullptr;
}

void LuaBindery::Init() {
    if (!fObj)
        fObj = new LuaBindery;
}

void LuaBindery::Shutdown() {
    delete fObj;
    fObj = nullptr;
}

void LuaAttributes::Init() {
    if (!fObj)
        fObj = new LuaAttributes;
}

void LuaAttributes::Shutdown() {
    delete fObj;
    fObj = nullptr;
}

bool IsGoingToPlayIntroNIS(const GRaceParameters *) {
    return false;
}
