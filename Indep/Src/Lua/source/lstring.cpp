/*
 * Interns strings in the state's bucket table and allocates full userdata. luaS_newlstr hashes the
 * bytes, searches one bucket and returns the string found there, or has NewString make and link a
 * new one, which doubles the table once it holds more strings than buckets. A bucket index is hash
 * & (size - 1), so the size must stay a power of two.
 */
#include "Lua/source/lstring.hpp"

#include "Lua/source/lgc.hpp"
#include "Lua/source/lmem.hpp"
#include "Lua/source/lstate.hpp"

// The length seeds the hash and bytes are mixed in from the end. With len 100 the step is 4 and 25
// bytes count; no string has more than 31 bytes read. The value also places string keys in tables,
// so changing it changes traversal order.
lu_hash luaS_hash(const char *str, size_t len) {
    lu_hash h = static_cast<lu_hash>(len);
    // Long strings hash every step-th byte only.
    size_t step = (len >> 5) + 1;
    for (size_t l1 = len; l1 >= step; l1 -= step)
        h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(str[l1 - 1]));
    return h;
}

void luaS_resize(lua_State *L, int newsize) {
    // Allocated before the old buckets are touched, so a failure leaves the table as it was.
    GCObject **newhash = luaM_newvector<GCObject *>(L, static_cast<uint64_t>(newsize), LUAALLOC_GCOBJECTPTR);
    stringtable *tb = &G(L)->strt;
    for (int i = 0; i < newsize; i++)
        newhash[i] = nullptr;
    for (int i = 0; i < tb->size; i++) {
        GCObject *p = tb->hash[i];
        while (p) {
            GCObject *next = p->next;
            lu_hash h = static_cast<TString *>(p)->hash;
            int h1 = static_cast<int>(h & static_cast<lu_hash>(newsize - 1));
            p->next = newhash[h1];
            newhash[h1] = p;
            p = next;
        }
    }
    luaM_freevector(L, tb->hash, static_cast<uint64_t>(tb->size), LUAALLOC_GCOBJECTPTR);
    tb->size = newsize;
    tb->hash = newhash;
}

namespace {

TString *NewString(lua_State *L, const char *str, size_t len, lu_hash h) {
    TString *ts = static_cast<TString *>(
        luaM_realloc(L, nullptr, 0, sizeof(TString) + static_cast<uint64_t>(len) + 1, LUAALLOC_TSTRINGPTR));
    ts->tt = LUA_TSTRING;
    ts->marked = 0;
    ts->reserved = 0;
    ts->hash = h;
    ts->len = static_cast<lua_size_t>(len);
    if (len > 0)
        std::memcpy(getstr(ts), str, len);
    getstr(ts)[len] = '\0';
    stringtable *tb = &G(L)->strt;
    int h1 = static_cast<int>(h & static_cast<lu_hash>(tb->size - 1));
    // The next field chains the bucket. luaC_link would reset it to null, so it is not called for
    // strings.
    ts->next = tb->hash[h1];
    tb->hash[h1] = ts;
    tb->nuse++;
    // The cap keeps the doubled size at 2^30 or below, inside int.
    if (tb->nuse > static_cast<lua_size_t>(tb->size) && tb->size <= (1 << 29))
        luaS_resize(L, tb->size * 2);
    return ts;
}

} // namespace

TString *luaS_newlstr(lua_State *L, const char *str, size_t len) {
    // The limit is reduced instead of len being increased, so a huge len cannot wrap the sum.
    if (len > MAX_BLOCK_SIZE - sizeof(TString) - 1)
        luaM_toobig(L);
    lu_hash h = luaS_hash(str, len);
    stringtable *tb = &G(L)->strt;
    for (GCObject *o = tb->hash[h & static_cast<lu_hash>(tb->size - 1)]; o; o = o->next) {
        TString *ts = static_cast<TString *>(o);
        if (ts->len == len && std::memcmp(str, getstr(ts), len) == 0)
            return ts;
    }
    return NewString(L, str, len, h);
}

Udata *luaS_newudata(lua_State *L, size_t size) {
    if (size > MAX_BLOCK_SIZE - UDATA_HEADER)
        luaM_toobig(L);
    Udata *u = static_cast<Udata *>(
        luaM_realloc(L, nullptr, 0, UDATA_HEADER + static_cast<uint64_t>(size), LUAALLOC_UDATA));
    u->tt = LUA_TUSERDATA;
    u->marked = 0;
    u->next = nullptr;
    u->metatable = hvalue(defaultmeta(L));
    u->len = static_cast<lua_size_t>(size);
    luaC_link(L, u, LUA_TUSERDATA);
    return u;
}

void luaS_freeall(lua_State *L) {
    stringtable *tb = &G(L)->strt;
    luaM_freevector(L, tb->hash, static_cast<uint64_t>(tb->size), LUAALLOC_TSTRINGPTR);
    tb->hash = nullptr;
    tb->size = 0;
    tb->nuse = 0;
}
