#pragma once
// The script runtime's entry points for the gameplay activity: the runtime
// with its script state, the post office, and the game-class and attribute
// bindings. Each is up between its Init and Shutdown.

#include <map>
#include <vector>

struct lua_State;
class GRaceParameters;

class LuaRuntimeBase {
public:
    static LuaRuntimeBase *mObj;

    explicit LuaRuntimeBase(unsigned int poolSize);
    virtual ~LuaRuntimeBase();
    LuaRuntimeBase(const LuaRuntimeBase &) = delete;
    LuaRuntimeBase &operator=(const LuaRuntimeBase &) = delete;

    // Makes the instance current, its pool and then its state.
    static void Init(LuaRuntimeBase *singleton);
    static void Shutdown();

    lua_State *GetState() const { return mState; }
    // Records the heap state the runtime is reset to.
    void TakeResetSnapshot() { mHasResetSnapshot = true; }
    bool HasResetSnapshot() const { return mHasResetSnapshot; }
    unsigned int GetPoolSize() const { return mMemPoolSize; }
    unsigned int GetPoolUsed() const { return mMemPoolUsed; }
    bool NeedsHeapReset() const { return mNeedToResetHeap; }
    bool InPool(const void *block) const;

    // The machine's memory hooks land here; the kind is not used.
    void *Realloc(lua_State *L, void *block, unsigned int oldsize, unsigned int size, int type);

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

    lua_State *mState = nullptr;
    unsigned int mMemPoolSize;
    unsigned int mMemPoolUsed = 0;
    unsigned char *mMemPoolBlock = nullptr;
    // Released blocks by granule count (8 bytes), linked through their first word.
    void *mSmallFreeBlockChain[16] = {};
    std::map<unsigned int, void *> mLargeFreeBlocks;
    std::vector<void *> mEmergencyBlocks;
    bool mNeedToResetHeap = false;
    bool mHasResetSnapshot = false;
};

// The game's runtime: its blocks come from main memory.
class LuaRuntime : public LuaRuntimeBase {
public:
    using LuaRuntimeBase::LuaRuntimeBase;
    static void Init(unsigned int poolSize);
    static void Shutdown();

protected:
    void *AllocateMemoryPool(unsigned int size) override;
    void *AllocateEmergencyMemory(unsigned int size) override;
    void *AllocateSnapshotCompressionBuffer(unsigned int size) override;
    void *AllocateSnapshotBuffer(unsigned int size) override;
};

class LuaPostOffice {
public:
    static LuaPostOffice *fObj;
    static void Init();
    static void Shutdown();
};

class LuaBindery {
public:
    static LuaBindery *fObj;
    static void Init();
    static void Shutdown();
    void BindToGameCode(lua_State *state) { mBoundTo = state; }
    lua_State *mBoundTo = nullptr;
};

class LuaAttributes {
public:
    static LuaAttributes *fObj;
    static void Init();
    static void Shutdown();
    void BindAccessors(lua_State *state) { mBoundTo = state; }
    lua_State *mBoundTo = nullptr;
};

// Whether the race opens with an in-game cinematic; no race has one yet.
bool IsGoingToPlayIntroNIS(const GRaceParameters *race);
