// The C-level interface. Indices outside the stack read as no value; a
// push grows the stack when it reaches its limit, so host code cannot
// write past it.
#include "Lua/source/ldebug.hpp"
#include "Lua/source/ldo.hpp"
#include "Lua/source/lfunc.hpp"
#include "Lua/source/lgc.hpp"
#include "Lua/source/lmem.hpp"
#include "Lua/source/lstate.hpp"
#include "Lua/source/lstring.hpp"
#include "Lua/source/ltable.hpp"
#include "Lua/source/ltm.hpp"
#include "Lua/source/lvm.hpp"
#include "Nokra/bDebug.hpp"

#include <cstring>

namespace {

// What an index outside the stack refers to. Never written: writers
// check validity first.
TObject gNone = {LUA_TNONE, {nullptr}};

// Compares the address and not the type, since the shared gNone object stands for every index that
// refers to nothing.
inline bool IsNone(const TObject *o) {
    return o == &gNone;
}

// Positive indices count up from base, negative ones down from top. With three values, 3 and -1
// both give base + 2, while 4 and -4 give gNone. The result may point into the stack, so it goes
// stale once the stack grows.
TObject *index2adr(lua_State *L, int idx) {
    if (idx > 0) {
        TObject *o = L->base + (idx - 1);
        return o >= L->top ? &gNone : o;
    }
    if (idx > LUA_REGISTRYINDEX) {
        if (-idx > L->top - L->base)
            return &gNone;
        return L->top + idx;
    }
    if (idx == LUA_REGISTRYINDEX)
        return registry(L);
    if (idx == LUA_GLOBALSINDEX)
        return gt(L);
    // Upvalues of the running host function.
    Closure *func = clvalue(L->base - 1);
    // Upvalue indices run downwards from LUA_GLOBALSINDEX: LUA_GLOBALSINDEX - 2 gives n = 2, which
    // is array slot 1.
    int n = LUA_GLOBALSINDEX - idx;
    if (L->ci == L->base_ci || !func->c.isC || n > func->c.nupvalues)
        return &gNone;
    return &cupvalues(&func->c)[n - 1];
}

inline void api_incr_top(lua_State *L) {
    incr_top(L);
}

// A table operand: null (after an assertion) when the value is none.
LuaTable *TableAt(lua_State *L, int idx) {
    TObject *t = index2adr(L, idx);
    if (!bAssert(ttistable(t)))
        return nullptr;
    return hvalue(t);
}

} // namespace

lua_CFunction lua_atpanic(lua_State *L, lua_CFunction panicf) {
    lua_CFunction old = G(L)->panic;
    G(L)->panic = panicf;
    return old;
}

int lua_gettop(lua_State *L) {
    return static_cast<int>(L->top - L->base);
}

// A non-negative index sets the height counted from base and fills new slots with nil. A negative
// one pops: -1 changes nothing, -3 drops two values.
void lua_settop(lua_State *L, int idx) {
    if (idx >= 0) {
        // One growth step need not be enough, so the room is measured again each time, from the
        // base that the growth has moved.
        while (L->stack_last - L->base < idx)
            luaD_growstack(L, idx);
        while (L->top < L->base + idx)
            setnilvalue(L->top++);
        L->top = L->base + idx;
    } else {
        // Popping more than there is empties the frame instead: with three values, -6 becomes -4
        // and top falls back to base.
        if (!bAssert(-(idx + 1) <= L->top - L->base))
            idx = -static_cast<int>(L->top - L->base) - 1;
        L->top += idx + 1;
    }
}

// Moves the top value down to idx. The shift copies it into the slot at top first and then fetches
// it from there: a b c with idx 1 becomes c a b.
void lua_insert(lua_State *L, int idx) {
    StkId p = index2adr(L, idx);
    if (!bAssert(p >= L->base && p < L->top))
        return;
    for (StkId q = L->top; q > p; q--)
        setobj(q, q - 1);
    setobj(p, L->top);
}

void lua_pushvalue(lua_State *L, int idx) {
    const TObject *o = index2adr(L, idx);
    // A none value is pushed as nil, so LUA_TNONE does not get onto the stack.
    if (IsNone(o))
        setnilvalue(L->top);
    else
        setobj(L->top, o);
    api_incr_top(L);
}

int lua_type(lua_State *L, int idx) {
    return index2adr(L, idx)->tt;
}

int lua_iscfunction(lua_State *L, int idx) {
    const TObject *o = index2adr(L, idx);
    return ttisfunction(o) && clvalue(o)->c.isC;
}

int lua_isnumber(lua_State *L, int idx) {
    TObject n;
    return luaV_tonumber(index2adr(L, idx), &n) != nullptr;
}

int lua_isstring(lua_State *L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TSTRING || t == LUA_TNUMBER;
}

// Gives 0 when the value does not convert, so a caller that must tell this from a real zero asks
// lua_isnumber first.
lua_Number lua_tonumber(lua_State *L, int idx) {
    TObject n;
    const TObject *o = luaV_tonumber(index2adr(L, idx), &n);
    return o ? nvalue(o) : 0;
}

int lua_toboolean(lua_State *L, int idx) {
    const TObject *o = index2adr(L, idx);
    // The none type is neither nil nor false, so without the first test an absent argument would
    // read as true.
    return !IsNone(o) && !l_isfalse(o);
}

// A number is converted in its own slot and is a string from then on. Doing this to a key during a
// lua_next walk changes the key that the next step looks up.
const char *lua_tostring(lua_State *L, int idx) {
    StkId o = index2adr(L, idx);
    if (ttisstring(o))
        return svalue(o);
    if (ttisnumber(o) && luaV_tostring(L, o))
        return svalue(o);
    return nullptr;
}

lua_CFunction lua_tocfunction(lua_State *L, int idx) {
    const TObject *o = index2adr(L, idx);
    return (ttisfunction(o) && clvalue(o)->c.isC) ? clvalue(o)->c.f : nullptr;
}

void *lua_touserdata(lua_State *L, int idx) {
    const TObject *o = index2adr(L, idx);
    switch (o->tt) {
    case LUA_TUSERDATA:
        return udatablock(uvalue(o));
    case LUA_TLIGHTUSERDATA:
        return pvalue(o);
    default:
        return nullptr;
    }
}

const void *lua_topointer(lua_State *L, int idx) {
    const TObject *o = index2adr(L, idx);
    switch (o->tt) {
    case LUA_TTABLE:
    case LUA_TFUNCTION:
        return o->value.gc;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
        return lua_touserdata(L, idx);
    default:
        return nullptr;
    }
}

size_t lua_userdatalen(lua_State *L, int idx) {
    const TObject *o = index2adr(L, idx);
    switch (o->tt) {
    case LUA_TUSERDATA:
        return uvalue(o)->len;
    case LUA_TLIGHTUSERDATA:
        return sizeof(void *);
    default:
        return 0;
    }
}

void lua_pushnil(lua_State *L) {
    setnilvalue(L->top);
    api_incr_top(L);
}

void lua_pushnumber(lua_State *L, lua_Number n) {
    setnvalue(L->top, n);
    api_incr_top(L);
}

void lua_pushlstring(lua_State *L, const char *s, size_t len) {
    setsvalue(L->top, luaS_newlstr(L, s, len));
    api_incr_top(L);
}

void lua_pushstring(lua_State *L, const char *s) {
    if (!s)
        lua_pushnil(L);
    else
        lua_pushlstring(L, s, std::strlen(s));
}

const char *lua_pushvfstring(lua_State *L, const char *fmt, va_list argp) {
    return luaO_pushvfstring(L, fmt, argp);
}

const char *lua_pushfstring(lua_State *L, const char *fmt, ...) {
    va_list argp;
    va_start(argp, fmt);
    const char *ret = luaO_pushvfstring(L, fmt, argp);
    va_end(argp);
    return ret;
}

// Takes n upvalues from the top, the first pushed becoming upvalue 1, and leaves the closure in
// their place. A count that does not fit is replaced by 0, and the values then stay below the
// closure.
void lua_pushcclosure(lua_State *L, lua_CFunction fn, int n) {
    if (!bAssert(n >= 0 && n <= 255 && n <= L->top - L->base))
        n = 0;
    Closure *cl = luaF_newCclosure(L, n);
    cl->c.f = fn;
    // Popped after the closure is allocated, so the values are still on the stack during the
    // allocation. The slots keep their contents until they are copied below.
    L->top -= n;
    TObject *up = cupvalues(&cl->c);
    for (int i = 0; i < n; i++)
        setobj(&up[i], L->top + i);
    setclvalue(L->top, cl);
    api_incr_top(L);
}

void lua_pushboolean(lua_State *L, int b) {
    setbvalue(L->top, b != 0);
    api_incr_top(L);
}

void lua_pushlightuserdata(lua_State *L, void *p) {
    setpvalue(L->top, p);
    api_incr_top(L);
}

void lua_pushlightuserfunc(lua_State *L, lua_UserFunc f) {
    lua_pushlightuserdata(L, reinterpret_cast<void *>(f));
}

void lua_gettable(lua_State *L, int idx) {
    StkId t = index2adr(L, idx);
    // The key's slot receives the result, so the height of the stack does not change.
    luaV_gettable(L, t, L->top - 1, L->top - 1);
}

void lua_rawget(lua_State *L, int idx) {
    LuaTable *h = TableAt(L, idx);
    setobj(L->top - 1, h ? luaH_get(h, L->top - 1) : &luaO_nilobject);
}

void lua_rawgeti(lua_State *L, int idx, int n) {
    LuaTable *h = TableAt(L, idx);
    setobj(L->top, h ? luaH_getnum(h, n) : &luaO_nilobject);
    api_incr_top(L);
}

void lua_newtable(lua_State *L) {
    sethvalue(L->top, luaH_new(L, 0, 0));
    api_incr_top(L);
}

// The default metatable counts as having none. Nothing is pushed when the result is 0, so the
// caller must pop only after a 1.
int lua_getmetatable(lua_State *L, int idx) {
    const TObject *obj = index2adr(L, idx);
    LuaTable *mt = nullptr;
    if (ttistable(obj))
        mt = hvalue(obj)->metatable;
    else if (ttisuserdata(obj))
        mt = uvalue(obj)->metatable;
    if (!mt || mt == hvalue(defaultmeta(L)))
        return 0;
    sethvalue(L->top, mt);
    api_incr_top(L);
    return 1;
}

void lua_settable(lua_State *L, int idx) {
    StkId t = index2adr(L, idx);
    luaV_settable(L, t, L->top - 2, L->top - 1);
    L->top -= 2;
}

void lua_rawset(lua_State *L, int idx) {
    LuaTable *h = TableAt(L, idx);
    if (h)
        setobj(luaH_set(L, h, L->top - 2), L->top - 1);
    // Key and value are popped even when there was no table to write to, so the caller's stack
    // stays balanced.
    L->top -= 2;
}

void lua_rawseti(lua_State *L, int idx, int n) {
    LuaTable *h = TableAt(L, idx);
    if (h)
        setobj(luaH_setnum(L, h, n), L->top - 1);
    L->top--;
}

// Nil puts the default metatable back, so the field is not set to null here. The operand is popped
// in any case, and 0 reports that nothing was set.
int lua_setmetatable(lua_State *L, int idx) {
    TObject *obj = index2adr(L, idx);
    const TObject *mto = L->top - 1;
    LuaTable *mt = nullptr;
    if (ttisnil(mto))
        mt = hvalue(defaultmeta(L));
    else if (bAssert(ttistable(mto)))
        mt = hvalue(mto);
    int res = 1;
    if (mt && ttistable(obj))
        hvalue(obj)->metatable = mt;
    else if (mt && ttisuserdata(obj))
        uvalue(obj)->metatable = mt;
    else
        res = 0;
    L->top--;
    return res;
}

namespace {

// The function and its arguments must be values of the running function.
int CheckedArgs(lua_State *L, int nargs) {
    // One value is the function itself: four values allow three arguments. An empty frame gives
    // -1, which is turned into 0 below.
    int available = static_cast<int>(L->top - L->base) - 1;
    if (!bAssert(nargs >= 0 && nargs <= available))
        nargs = available < 0 ? 0 : available;
    return nargs;
}

} // namespace

void lua_call(lua_State *L, int nargs, int nresults) {
    nargs = CheckedArgs(L, nargs);
    // Room for the results is made before the function's address is taken, since growing moves the
    // stack.
    if (nresults > 0)
        luaD_checkstack(L, nresults);
    StkId func = L->top - (nargs + 1);
    luaD_call(L, func, nresults);
}

int lua_pcall(lua_State *L, int nargs, int nresults, int errfunc) {
    nargs = CheckedArgs(L, nargs);
    ptrdiff_t func = 0;
    if (errfunc != 0) {
        // Only a stack slot can hold the handler.
        TObject *o = index2adr(L, errfunc);
        // The handler is kept as an offset from the start of the stack, which the registry, the
        // globals and upvalues do not have. An unusable index leaves 0, meaning no handler.
        if (bAssert(o >= L->stack && o < L->top))
            func = savestack(L, o);
    }
    if (nresults > 0)
        luaD_checkstack(L, nresults);
    // An offset too: the stack may move before the body runs, and this is also where the error
    // object goes after a failure.
    ptrdiff_t f = savestack(L, L->top - (nargs + 1));
    return luaD_pcall(
        L, [&] { luaD_call(L, restorestack(L, f), nresults); }, f, func);
}

namespace {

// Gathers the reader's blocks into one read buffer.
void ReadWhole(lua_State *L, lua_Chunkreader reader, void *data, Mbuffer *buff, size_t *used) {
    for (;;) {
        size_t size = 0;
        const char *block = reader(L, data, &size);
        if (!block || size == 0)
            return;
        // Summed in 64 bits. The buffer doubles, or grows to the exact need when that is more:
        // from 1000 bytes with 900 used, a block of 300 gives 2000 and one of 1500 gives 2400.
        uint64_t want = static_cast<uint64_t>(*used) + size;
        if (want > buff->size) {
            uint64_t grown = buff->size < LUA_MINBUFFER ? LUA_MINBUFFER : 2ull * buff->size;
            if (grown < want)
                grown = want;
            buff->buffer =
                static_cast<char *>(luaM_realloc(L, buff->buffer, buff->size, grown, LUAALLOC_CHAR));
            buff->size = static_cast<lua_size_t>(grown);
        }
        std::memcpy(buff->buffer + *used, block, size);
        *used += size;
    }
}

} // namespace

// Reading and loading run under two separate protected calls, so a script error in either comes
// back as a status and the buffer is still released. The buffer lives outside both bodies for that
// reason.
int lua_load(lua_State *L, lua_Chunkreader reader, void *data, const char *chunkname) {
    Mbuffer buff = {nullptr, 0};
    size_t used = 0;
    int status = luaD_pcall(
        L, [&] { ReadWhole(L, reader, data, &buff, &used); }, savestack(L, L->top), 0);
    if (status == 0)
        status = luaD_protectedload(L, buff.buffer, used, chunkname);
    luaM_realloc(L, buff.buffer, buff.size, 0, LUAALLOC_CHAR);
    return status;
}

// The threshold comes in units of 1024 bytes. 0x3FFFFF is the largest whose product fits 32 bits
// (4294966272). Anything above, and any negative value once read as unsigned, becomes the 32-bit
// maximum.
void lua_setgcthreshold(lua_State *L, int newthreshold) {
    if (static_cast<unsigned>(newthreshold) > 0x3FFFFFu)
        G(L)->GCthreshold = 0xFFFFFFFFu;
    else
        G(L)->GCthreshold = static_cast<lu_mem>(newthreshold) * 1024u;
}

int lua_error(lua_State *L) {
    luaG_errormsg(L);
}

// Replaces the key on top with the next key and its value. At the end, or without a table, the key
// is popped and 0 returned, so a finished walk leaves nothing behind.
int lua_next(lua_State *L, int idx) {
    LuaTable *h = TableAt(L, idx);
    int more = h ? luaH_next(L, h, L->top - 1) : 0;
    if (more)
        api_incr_top(L);
    else
        L->top -= 1;
    return more;
}

void lua_concat(lua_State *L, int n) {
    if (n >= 2) {
        // The last operand is named by its offset from base. The result is left in the first
        // operand's slot, so for n = 3 two values are dropped. A single value is left as it is.
        luaV_concat(L, n, static_cast<int>(L->top - L->base) - 1);
        L->top -= (n - 1);
    } else if (n == 0) {
        setsvalue(L->top, luaS_newlstr(L, "", 0));
        api_incr_top(L);
    }
}

void *lua_newuserdata(lua_State *L, size_t size) {
    Udata *u = luaS_newudata(L, size);
    setuvalue(L->top, u);
    api_incr_top(L);
    return udatablock(u);
}
