/*
 * Runs the Lua state in one fixed memory pool that can be rolled back to a snapshot. Lua's
 * requests arrive through LuaRealloc and LuaFree, reach the runtime through mObj, and are served
 * from free chains, then from the uncarved end of the pool, then from emergency blocks outside it.
 * Running low sets mNeedToResetHeap, and the restore waits until no message is being delivered.
 * TakeResetSnapshot must have succeeded before ResetHeap can restore anything. Stack and table
 * dumps and a check on a race's intro complete the code.
 */
#include "Lua/Core/LuaRuntime.hpp"

#include <cstring>

#include "Gameplay/GActivity.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Lua/source/ldo.hpp"
#include "Lua/source/lmem.hpp"
#include "Lua/source/lstate.hpp"
#include "Lua/source/lua.hpp"
#include "Misc/LZCompress.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSanitize.hpp"

LuaRuntimeBase *LuaRuntimeBase::mObj = nullptr;

namespace {

constexpr unsigned int kGranule = 8;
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

LuaRuntimeBase::LuaRuntimeBase(unsigned int poolSize, unsigned int resetReserve)
    : mMemPoolSize(poolSize), mResetReserve(resetReserve) {}

// lua_close comes first because it frees its blocks through LuaFree into the pool, which must
// still exist. Emergency blocks left after that are released last.
LuaRuntimeBase::~LuaRuntimeBase() {
    if (mState)
        lua_close(mState);
    mState = nullptr;
    if (mMemPoolBlock) {
        bUnpoisonMemory(mMemPoolBlock, mMemPoolSize);
        bFree(mMemPoolBlock);
    }
    mMemPoolBlock = nullptr;
    mMemPoolSize = 0;
    FreeResetSnapshot();
    FreeEmergencyAllocations();
}

void LuaRuntimeBase::Init(LuaRuntimeBase *singleton) {
    mObj = singleton;
    singleton->InitializeInternalData();
    singleton->CreateState();
}

// The pointer is cleared only after the delete: the destructor closes the Lua state, and LuaFree
// reaches the pool through mObj. For the same reason Init sets mObj before it creates the state.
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
    // Address keys hash by their offset in the pool, so a restored heap
    // finds its entries where the snapshot left them.
    luaM_setpoolbase(mMemPoolBlock);
    mState = lua_open();
    if (!mState)
        return;
    lua_atpanic(mState, &LuaPanic);
    InstallGlobalIndex(mState);
    lua_setgcthreshold(mState, 0x100000);
}

bool LuaRuntimeBase::InPool(const void *block) const {
    const auto *p = static_cast<const unsigned char *>(block);
    return mMemPoolBlock && p >= mMemPoolBlock && p < mMemPoolBlock + mMemPoolSize;
}

// Sizes are counted in granules of 8 bytes: 13 bytes give n = 2. A free block of exactly that
// count is reused first, from an array slot for n below 16 (up to 120 bytes) and from the map
// above that; blocks are neither split nor merged. Failing that, the request is carved from the
// pool or comes from an emergency block. Null is returned only when that last source fails too.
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
        // With the mark at 16 and a size of 13, the new mark is (16 + 13 + 7) / 8 * 8 = 32, plus
        // the guard, so the next block starts on a granule.
        mMemPoolUsed = static_cast<unsigned int>(
            (uint64_t(mMemPoolUsed) + size + kGranule - 1) / kGranule * kGranule + kGuard);
        bUnpoisonMemory(block, size);
        // The flag rises before the pool is exhausted, so that scripts can go on until a restore
        // is possible.
        if (mMemPoolSize - mMemPoolUsed < mResetReserve)
            mNeedToResetHeap = true;
        return block;
    }
    mNeedToResetHeap = true;
    void *block = AllocateEmergencyMemory(size);
    if (block) {
        mEmergencyBlocks.push_back(block);
        mEmergencyBytes += uint64_t(size) + kGuard;
    }
    return block;
}

// The size must give the same granule count as at allocation, since it alone picks the chain: 13
// bytes go to slot 2, 121 bytes to map entry 16. Emergency blocks are recognised by address first
// and go back to bFree; other blocks outside the pool are ignored.
void LuaRuntimeBase::Free(void *block, unsigned int size) {
    if (!block)
        return;
    for (auto it = mEmergencyBlocks.begin(); it != mEmergencyBlocks.end(); ++it)
        if (*it == block) {
            bFree(block);
            mEmergencyBlocks.erase(it);
            const uint64_t bytes = uint64_t(size) + kGuard;
            mEmergencyBytes = mEmergencyBytes > bytes ? mEmergencyBytes - bytes : 0;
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

// Moves the block on each call with a non-zero size, shrinking included: a new block is taken, the
// smaller of the two sizes is copied, and the old block is freed last. If no new block can be had,
// null is returned and the old one stays as it was. Size 0 only frees.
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
    mEmergencyBytes = 0;
}

void LuaRuntimeBase::FreeResetSnapshot() {
    if (mHeapSnapshot)
        bFree(mHeapSnapshot);
    mHeapSnapshot = nullptr;
    mHeapSnapshotSize = 0;
    mHeapSnapshotLength = 0;
    mHeapSnapshotCompressed = false;
}

// Marks the pool as it stood when the snapshot was taken: the space past the used part and each
// granule recorded as not live are poisoned again. mSnapshotLive has one entry per 8-byte granule.
void LuaRuntimeBase::PoisonAsInSnapshot(unsigned int used) {
#if defined(TW_ASAN)
    bPoisonMemory(mMemPoolBlock + used, mMemPoolSize - used);
    for (unsigned int g = 0; g < used / kGranule && g < mSnapshotLive.size(); ++g)
        if (!mSnapshotLive[g])
            bPoisonMemory(mMemPoolBlock + g * kGranule, kGranule);
#else
    (void)used;
#endif
}

unsigned int LuaRuntimeBase::GetRequiredPoolSize() const {
    // The pool's last bytes are never carved, hence the one granule more.
    const uint64_t need = uint64_t(mMemPoolUsed) + mEmergencyBytes + mResetReserve + kGranule;
    return need > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(need);
}

bool LuaRuntimeBase::TakeResetSnapshot() {
    FreeResetSnapshot();
    if (!mMemPoolBlock)
        return false;
    // Only the pool is copied, so a heap with parts in emergency blocks cannot be kept: a restore
    // frees those blocks while the copied pool could still point to them.
    if (!mEmergencyBlocks.empty() || uint64_t(mMemPoolUsed) + mResetReserve > mMemPoolSize) {
        bPrintf(
            "LuaRuntime: no restore snapshot: the pool of %u bytes cannot hold the bound state (%llu bytes) "
            "and the reset reserve (%u bytes); it needs at least %u bytes\n",
            mMemPoolSize, static_cast<unsigned long long>(mMemPoolUsed + mEmergencyBytes), mResetReserve,
            GetRequiredPoolSize());
        return false;
    }
    const unsigned int used = mMemPoolUsed;
#if defined(TW_ASAN)
    // The copy reads free blocks and guards too; remember what was live.
    mSnapshotLive.assign(used / kGranule, false);
    for (unsigned int g = 0; g < used / kGranule; ++g)
        mSnapshotLive[g] = !__asan_address_is_poisoned(mMemPoolBlock + g * kGranule);
    bUnpoisonMemory(mMemPoolBlock, mMemPoolSize);
#endif
    // The compressor's buffer is sized for the worst case and lies in the unused end of the pool
    // if it fits there, else in a temporary block. With neither, the heap is stored uncompressed.
    const uint64_t worst = uint64_t(LZGetMaxCompressedSize(static_cast<int>(used)));
    unsigned char *buffer = nullptr;
    bool temporary = false;
    if (worst <= mMemPoolSize - used) {
        buffer = mMemPoolBlock + used;
    } else if (worst <= uint64_t(bLargestMalloc(0))) {
        buffer =
            static_cast<unsigned char *>(AllocateSnapshotCompressionBuffer(static_cast<unsigned int>(worst)));
        temporary = buffer != nullptr;
    }
    const unsigned char *source = mMemPoolBlock;
    unsigned int length = used;
    if (buffer) {
        length = static_cast<unsigned int>(LZCompress(mMemPoolBlock, static_cast<int>(used), buffer));
        source = buffer;
        mHeapSnapshotCompressed = true;
    }
    mHeapSnapshotSize = used;
    mHeapSnapshot = static_cast<unsigned char *>(AllocateSnapshotBuffer(length ? length : 1));
    if (mHeapSnapshot) {
        std::memcpy(mHeapSnapshot, source, length);
        mHeapSnapshotLength = length;
    } else {
        bPrintf("LuaRuntime: no memory for the heap snapshot (%u bytes); the heap cannot be reset\n", length);
        mHeapSnapshotSize = 0;
        mHeapSnapshotCompressed = false;
    }
    const bool taken = mHeapSnapshot != nullptr;
    // The pool's end was only borrowed, so it is zeroed again; this write must come before the
    // poisoning below.
    if (buffer == mMemPoolBlock + used)
        std::memset(buffer, 0, static_cast<size_t>(worst));
    if (temporary)
        bFree(buffer);
    PoisonAsInSnapshot(used);
    return taken;
}

// Rolls the heap back to the snapshot. During a delivery it returns with mNeedToResetHeap
// untouched, so that EndDelivery can run it later. The order matters: activities serialize while
// their variables still exist, handlers are notified, and only then are the emergency blocks freed
// and the pool overwritten.
void LuaRuntimeBase::ResetHeap() {
    if (mMessagesBeingDelivered > 0)
        return;
    if (!mHeapSnapshot) {
        if (!mReportedNoSnapshot)
            bPrintf("LuaRuntime: a heap reset without a snapshot was skipped\n");
        mReportedNoSnapshot = true;
        mNeedToResetHeap = false;
        return;
    }
    // Keeping the variables may itself run out of memory: that activity's
    // variables are lost, the others and the restore go on.
    for (GObjectIterator<GActivity> it; it.IsValid(); it.Advance()) {
        GActivity *activity = it.GetInstance();
        const int status = mState ? luaD_pcall(
                                        mState, [activity] { activity->SerializeVars(true); },
                                        savestack(mState, mState->top), 0)
                                  : 0;
        if (status != 0) {
            const char *name = activity->CollectionName();
            bPrintf("LuaRuntime: the variables of \"%s\" could not be kept through a heap restore (%s)\n",
                    name ? name : "?", status == LUA_ERRMEM ? "not enough memory" : "script error");
            activity->mVarsInLuaVM = false;
        }
    }
    for (GObjectIterator<GHandler> it; it.IsValid(); it.Advance())
        it.GetInstance()->NotifyBytecodeFlushed();
    FreeEmergencyAllocations();
    // The chains lead to blocks of the discarded heap, which may lie beyond the restored
    // mMemPoolUsed, so they are emptied before carving resumes at the snapshot's end.
    std::memset(mSmallFreeBlockChain, 0, sizeof mSmallFreeBlockChain);
    mLargeFreeBlocks.clear();
    bUnpoisonMemory(mMemPoolBlock, mMemPoolSize);
    if (mHeapSnapshotCompressed)
        LZDecompressBounded(mHeapSnapshot, static_cast<int>(mHeapSnapshotLength), mMemPoolBlock,
                            static_cast<int>(mHeapSnapshotSize));
    else
        std::memcpy(mMemPoolBlock, mHeapSnapshot, mHeapSnapshotSize);
    PoisonAsInSnapshot(mHeapSnapshotSize);
    mNeedToResetHeap = false;
    mMemPoolUsed = mHeapSnapshotSize;
    ++mResetCount;
}

void LuaRuntimeBase::ResetHeapWhenSafe() {
    if (mMessagesBeingDelivered <= 0)
        ResetHeap();
    else
        mNeedToResetHeap = true;
}

// Only the last of nested deliveries restores: with a reset pending, going from 2 to 1 does
// nothing and from 1 to 0 calls ResetHeap.
void LuaRuntimeBase::EndDelivery() {
    --mMessagesBeingDelivered;
    if (mNeedToResetHeap && mMessagesBeingDelivered <= 0)
        ResetHeap();
}

int LuaRuntimeBase::LuaPanic(lua_State *L) {
    bPrintf("LuaRuntime: unprotected script error\n");
    DumpStack(L);
    return 0;
}

const char *LuaRuntimeBase::GetLuaTypeName(int type) {
    static const char *const kNames[] = {"NIL",   "BOOL", "LUD", "NUMBER", "STRING",
                                         "TABLE", "FUNC", "UD",  "THREAD"};
    return type >= 0 && type < 9 ? kNames[type] : "(?)";
}

namespace {

// One value as the diagnostics show it, cut to 8 characters.
void RenderValue(lua_State *L, int index, char (&out)[9]) {
    char text[64];
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        bSNPrintf(text, sizeof text, "nil");
        break;
    case LUA_TBOOLEAN:
        bSNPrintf(text, sizeof text, "%s", lua_toboolean(L, index) ? "true" : "false");
        break;
    case LUA_TNUMBER:
        // lua_tonumber leaves the value as it is, whereas lua_tostring would turn a number into a
        // string in place and upset lua_next when the value is a key. 123456.789 shows as
        // 123456.7.
        bSNPrintf(text, sizeof text, "%.2f", static_cast<double>(lua_tonumber(L, index)));
        break;
    case LUA_TSTRING:
        bSNPrintf(text, sizeof text, "%s", lua_tostring(L, index));
        break;
    default:
        bSNPrintf(text, sizeof text, "%08X", luaM_pooloffset(lua_topointer(L, index)));
        break;
    }
    std::memcpy(out, text, 8);
    out[8] = 0;
}

} // namespace

void LuaRuntimeBase::DumpStack(lua_State *L) {
    if (!L)
        return;
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        char value[9];
        RenderValue(L, i, value);
        bPrintf("%d/-%d %s %s\n", i, n - i + 1, GetLuaTypeName(lua_type(L, i)), value);
    }
}

// The depth limit ends the recursion for tables that contain themselves, as the globals table
// commonly does.
void LuaRuntimeBase::DebugPrintTable(lua_State *L, int index, int depth) {
    if (!L || lua_type(L, index) != LUA_TTABLE || depth > 16)
        return;
    // A relative index would shift once the nil key is pushed, so -1 with five values on the stack
    // becomes 5; pseudo-indices at or below LUA_REGISTRYINDEX stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        char key[9], value[9];
        RenderValue(L, -2, key);
        RenderValue(L, -1, value);
        bPrintf("%*s%s = %s\n", depth * 2, "", key, value);
        if (lua_type(L, -1) == LUA_TTABLE)
            DebugPrintTable(L, lua_gettop(L), depth + 1);
        lua_pop(L, 1);
    }
}

void LuaRuntime::Init(unsigned int poolSize, unsigned int resetReserve) {
    if (!LuaRuntimeBase::mObj)
        LuaRuntimeBase::Init(new LuaRuntime(poolSize, resetReserve));
}

void LuaRuntime::Shutdown() {
    // How hard the session worked the pool, for runs without a debugger.
    if (LuaRuntimeBase *runtime = LuaRuntimeBase::mObj)
        bPrintf("LuaRuntime: %u heap restore(s) in a pool of %u bytes\n", runtime->GetResetCount(),
                runtime->GetPoolSize());
    LuaRuntimeBase::Shutdown();
}

// LuaRuntimeBase releases this block and those of the three functions below with bFree, so they
// must come from bMalloc. Null is allowed here: without a pool, requests go to emergency blocks.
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

// Career counts if either the running status or the startup context says so. A boss race in career
// looks only at GetQuickRaceNIS: if that is empty the answer is false, even when GetIntroNIS has a
// name.
bool IsGoingToPlayIntroNIS(const GRaceParameters *race) {
    if (!race)
        return false;
    const GRaceStatus *status = GRaceStatus::fObj;
    const bool career =
        (status && status->GetRaceContext() == GRace::kRaceContext_Career) ||
        (GRaceDatabase::mObj && GRaceDatabase::mObj->GetStartupRaceContext() == GRace::kRaceContext_Career);
    const char *nis = race->GetIsBossRace() && career ? race->GetQuickRaceNIS() : race->GetIntroNIS();
    return nis && *nis;
}
