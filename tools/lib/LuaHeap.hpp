#pragma once
// A heap for the script states that tools, tests and benchmarks open. The
// game's script host owns its own pool; this one takes its blocks from the
// base library and drops every block at once when it goes away, as the
// machine expects of its host. It can refuse requests on demand, for
// memory-failure tests.

#include "Lua/source/lmem.hpp"

#include <cstddef>
#include <cstdint>

class LuaHeap {
public:
    // Requests that would take more than `limit` bytes in all are refused.
    explicit LuaHeap(size_t limit = size_t(256) << 20);
    ~LuaHeap();
    LuaHeap(const LuaHeap &) = delete;
    LuaHeap &operator=(const LuaHeap &) = delete;

    // Installs this heap's hooks and opens a state in it (null when refused).
    lua_State *Open();
    // Closes the state and drops every block.
    void Close(lua_State *L);

    // The request after `n` more succeed is refused, and every one after it
    // (n < 0: none is).
    void FailAfter(long n) { mFailAfter = n; }
    void SetLimit(size_t limit) { mLimit = limit; }
    size_t InUse() const { return mInUse; }
    size_t Peak() const { return mPeak; }
    long Requests() const { return mRequests; }
    // The largest single request seen.
    size_t LargestRequest() const { return mLargest; }
    // Requests of one kind (fresh blocks and resizes).
    long Requests(LuaAllocType kind) const { return mKinds[kind]; }
    // True when the state argument of the last request was null.
    bool LastStateNull() const { return mLastStateNull; }

private:
    struct Block;
    static void *Realloc(lua_State *L, void *block, lua_size_t oldsize, lua_size_t size, LuaAllocType kind);
    static void Free(lua_State *L, void *block, lua_size_t oldsize, LuaAllocType kind);
    void *Take(size_t size);
    void Drop(void *p);
    void DropAll();

    LuaHeap *mPrevious;
    Block *mBlocks = nullptr;
    size_t mLimit;
    size_t mInUse = 0;
    size_t mPeak = 0;
    size_t mLargest = 0;
    long mRequests = 0;
    long mFailAfter = -1;
    long mKinds[LUAALLOC_LAST + 1] = {};
    bool mLastStateNull = false;
};
