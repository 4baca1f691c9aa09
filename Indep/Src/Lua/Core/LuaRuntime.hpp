#pragma once
// The script runtime's entry points for the gameplay activity: the runtime
// with its script state, the post office, and the game-class and attribute
// bindings. Each is up between its Init and Shutdown.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Lua/Core/LuaAttributes.hpp"
#include "Lua/Core/LuaBindery.hpp"
#include "Lua/Core/LuaPostOffice.hpp"

struct lua_State;
class GRaceParameters;

class LuaRuntimeBase {
public:
    static LuaRuntimeBase *mObj;
    // Free space behind the mark under which a restore is requested.
    static constexpr unsigned int kDefaultResetReserve = 0x3000;

    explicit LuaRuntimeBase(unsigned int poolSize, unsigned int resetReserve = kDefaultResetReserve);
    virtual ~LuaRuntimeBase();
    LuaRuntimeBase(const LuaRuntimeBase &) = delete;
    LuaRuntimeBase &operator=(const LuaRuntimeBase &) = delete;

    // Makes the instance current, its pool and then its state.
    static void Init(LuaRuntimeBase *singleton);
    static void Shutdown();

    lua_State *GetState() const { return mState; }
    // The heap state every restore goes back to; taken once the game is bound.
    // Refused (false, with the reason printed) when the bound state spilled
    // out of the pool or leaves less than the reserve free: a restore would
    // then free blocks the snapshot still points to, or run at every delivery.
    bool TakeResetSnapshot();
    // The pool size the state bound so far needs with the reserve.
    unsigned int GetRequiredPoolSize() const;
    void FreeResetSnapshot();
    bool HasResetSnapshot() const { return mHeapSnapshot != nullptr; }
    bool IsSnapshotCompressed() const { return mHeapSnapshotCompressed; }
    unsigned int GetSnapshotSize() const { return mHeapSnapshotSize; }
    // Puts the pool back to the snapshot once no delivery is open.
    void ResetHeap();
    void ResetHeapWhenSafe();
    void BeginDelivery() { ++mMessagesBeingDelivered; }
    void EndDelivery();
    int GetDeliveryDepth() const { return mMessagesBeingDelivered; }
    unsigned int GetResetCount() const { return mResetCount; }

    unsigned int GetPoolSize() const { return mMemPoolSize; }
    unsigned int GetPoolUsed() const { return mMemPoolUsed; }
    const unsigned char *GetPool() const { return mMemPoolBlock; }
    bool NeedsHeapReset() const { return mNeedToResetHeap; }
    bool InPool(const void *block) const;
    size_t GetNumLargeFreeChains() const { return mLargeFreeBlocks.size(); }
    size_t GetNumEmergencyBlocks() const { return mEmergencyBlocks.size(); }

    // The machine's memory hooks land here; the kind is not used.
    void *Realloc(lua_State *L, void *block, unsigned int oldsize, unsigned int size, int type);

    // Activity variables in and out of the heap: the table on top of the stack.
    static unsigned int SerializeTable(lua_State *L, unsigned char *out, bool allowUserData);
    static unsigned int DeserializeTable(lua_State *L, const unsigned char *in, unsigned int size,
                                         bool allowUserData);
    static unsigned int PackIdentifier(const char *text, unsigned char *out);
    static unsigned int UnpackIdentifier(const unsigned char *in, unsigned int size, char *out);

    // The globals table's "__index": functions for event and message names
    // made on first use, other names from the bindable objects.
    static int HandleGlobalIndex(lua_State *L);
    static void InstallGlobalIndex(lua_State *L);

    static int LuaPanic(lua_State *L);
    static void DumpStack(lua_State *L);
    static void DebugPrintTable(lua_State *L, int index, int depth = 0);
    static const char *GetLuaTypeName(int type);

protected:
    virtual void InitializeInternalData();
    virtual void *AllocateMemoryPool(unsigned int size) = 0;
    virtual void *AllocateEmergencyMemory(unsigned int size) = 0;
    virtual void *AllocateSnapshotCompressionBuffer(unsigned int size) = 0;
    virtual void *AllocateSnapshotBuffer(unsigned int size) = 0;

private:
    void CreateState();
    void *Alloc(unsigned int size);
    void Free(void *block, unsigned int size);
    void FreeEmergencyAllocations();
    // Free blocks and guards of the snapshot poisoned again (sanitizer builds).
    void PoisonAsInSnapshot(unsigned int used);

    lua_State *mState = nullptr;
    unsigned int mMemPoolSize;
    unsigned int mMemPoolUsed = 0;
    unsigned char *mMemPoolBlock = nullptr;
    // Released blocks by granule count (8 bytes), linked through their first word.
    void *mSmallFreeBlockChain[16] = {};
    std::map<unsigned int, void *> mLargeFreeBlocks;
    std::vector<void *> mEmergencyBlocks;
    uint64_t mEmergencyBytes = 0;
    bool mReportedNoSnapshot = false;
    unsigned char *mHeapSnapshot = nullptr;
    unsigned int mHeapSnapshotSize = 0;
    unsigned int mHeapSnapshotLength = 0;
    bool mHeapSnapshotCompressed = false;
    bool mNeedToResetHeap = false;
    int mMessagesBeingDelivered = 0;
    unsigned int mResetReserve;
    unsigned int mResetCount = 0;
#if defined(TW_ASAN)
    // Which granules of the snapshot were live, so a restore poisons the rest again.
    std::vector<bool> mSnapshotLive;
#endif
};

// The game's runtime: its blocks come from main memory.
class LuaRuntime : public LuaRuntimeBase {
public:
    using LuaRuntimeBase::LuaRuntimeBase;
    static void Init(unsigned int poolSize, unsigned int resetReserve = kDefaultResetReserve);
    static void Shutdown();

protected:
    void *AllocateMemoryPool(unsigned int size) override;
    void *AllocateEmergencyMemory(unsigned int size) override;
    void *AllocateSnapshotCompressionBuffer(unsigned int size) override;
    void *AllocateSnapshotBuffer(unsigned int size) override;
};

// Whether the race opens with an in-game cinematic; no race has one yet.
bool IsGoingToPlayIntroNIS(const GRaceParameters *race);
