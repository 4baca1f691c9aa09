/*
 * Gives script states their memory from the base library and keeps each block on a list, so that
 * whatever a state leaves behind can be dropped at once. The hooks get no heap argument and find
 * theirs through gCurrent; heaps may nest, but must be destroyed in reverse order of creation.
 */
#include "tools/lib/LuaHeap.hpp"

#include "Nokra/bMemory.hpp"

#include <cstring>

struct LuaHeap::Block {
    Block *prev;
    Block *next;
    size_t size;
    size_t pad; // keeps the block after it 16-byte aligned
};

namespace {

LuaHeap *gCurrent = nullptr;

} // namespace

LuaHeap::LuaHeap(size_t limit) : mPrevious(gCurrent), mLimit(limit) {
    gCurrent = this;
}

LuaHeap::~LuaHeap() {
    DropAll();
    gCurrent = mPrevious;
}

lua_State *LuaHeap::Open() {
    gCurrent = this;
    luaM_setallocator(Realloc, Free);
    luaM_setpoolbase(nullptr);
    return lua_open();
}

void LuaHeap::Close(lua_State *L) {
    if (L)
        lua_close(L);
    DropAll();
}

void *LuaHeap::Take(size_t size) {
    // The second test keeps size plus record within the int that bMalloc takes.
    if (size > mLimit - mInUse || size > 0x7FFFFFFFu - sizeof(Block))
        return nullptr;
    Block *b =
        static_cast<Block *>(bMalloc(static_cast<int>(size + sizeof(Block)), bMemoryAlignmentFlags(16)));
    if (!b)
        return nullptr;
    b->prev = nullptr;
    b->next = mBlocks;
    b->size = size;
    if (mBlocks)
        mBlocks->prev = b;
    mBlocks = b;
    mInUse += size;
    if (mInUse > mPeak)
        mPeak = mInUse;
    return b + 1;
}

void LuaHeap::Drop(void *p) {
    Block *b = static_cast<Block *>(p) - 1;
    if (b->prev)
        b->prev->next = b->next;
    else
        mBlocks = b->next;
    if (b->next)
        b->next->prev = b->prev;
    mInUse -= b->size;
    bFree(b);
}

void LuaHeap::DropAll() {
    while (mBlocks)
        Drop(mBlocks + 1);
}

void *LuaHeap::Realloc(lua_State *L, void *block, lua_size_t oldsize, lua_size_t size, LuaAllocType kind) {
    LuaHeap *h = gCurrent;
    h->mRequests++;
    if (kind >= 0 && kind <= LUAALLOC_LAST)
        h->mKinds[kind]++;
    h->mLastStateNull = L == nullptr;
    if (size > h->mLargest)
        h->mLargest = size;
    // After FailAfter(2) two requests pass and count down to 0, where the counter stays and
    // refuses; -1 never gets there.
    if (h->mFailAfter == 0)
        return nullptr;
    if (h->mFailAfter > 0)
        h->mFailAfter--;
    // The old block is dropped after the copy, so a refused resize leaves it intact; until then
    // both count towards the limit.
    void *fresh = h->Take(size);
    if (!fresh)
        return nullptr;
    if (block) {
        std::memcpy(fresh, block, oldsize < size ? oldsize : size);
        h->Drop(block);
    }
    return fresh;
}

void LuaHeap::Free(lua_State *L, void *block, lua_size_t, LuaAllocType) {
    gCurrent->mLastStateNull = L == nullptr;
    gCurrent->Drop(block);
}
