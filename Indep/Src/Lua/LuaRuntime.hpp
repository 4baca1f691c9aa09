#pragma once
// The script runtime's entry points for the gameplay activity: the runtime
// with its script state, the post office, and the game-class and attribute
// bindings. Each is up between its Init and Shutdown.

struct lua_State;
class GRaceParameters;

class LuaRuntimeBase {
public:
    static LuaRuntimeBase *mObj;

    explicit LuaRuntimeBase(unsigned int poolSize);
    virtual ~LuaRuntimeBase();
    LuaRuntimeBase(const LuaRuntimeBase &) = delete;
    LuaRuntimeBase &operator=(const LuaRuntimeBase &) = delete;

    lua_State *GetState() const { return mState; }
    // Records the heap state the runtime is reset to.
    void TakeResetSnapshot() { mHasResetSnapshot = true; }
    bool HasResetSnapshot() const { return mHasResetSnapshot; }
    unsigned int GetPoolSize() const { return mPoolSize; }

private:
    lua_State *mState;
    unsigned int mPoolSize;
    bool mHasResetSnapshot = false;
};

class LuaRuntime {
public:
    static void Init(unsigned int poolSize);
    static void Shutdown();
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
