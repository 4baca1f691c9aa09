#pragma once
// The script machine's C-level interface: the part of the Lua 5.0.1
// interface the game uses, with single-precision numbers, plus
// lua_pushlightuserfunc and lua_userdatalen. Host code works on the state
// only through these functions.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

typedef float lua_Number;
typedef uint32_t lua_size_t;

struct lua_State;
typedef int (*lua_CFunction)(lua_State *L);
// Hands out the next block of a chunk (its size in *size), or null or an
// empty block at the end. A block stays valid until the next call.
typedef const char *(*lua_Chunkreader)(lua_State *L, void *data, size_t *size);
// Any host function, carried as a light userdata.
typedef void (*lua_UserFunc)();

constexpr int LUA_MULTRET = -1;
constexpr int LUA_REGISTRYINDEX = -10000;
constexpr int LUA_GLOBALSINDEX = -10001;
constexpr int lua_upvalueindex(int i) {
    return LUA_GLOBALSINDEX - i;
}

// Status codes.
constexpr int LUA_ERRRUN = 1;
constexpr int LUA_ERRFILE = 2;
constexpr int LUA_ERRSYNTAX = 3;
constexpr int LUA_ERRMEM = 4;
constexpr int LUA_ERRERR = 5;

// Type tags.
constexpr int LUA_TNONE = -1;
constexpr int LUA_TNIL = 0;
constexpr int LUA_TBOOLEAN = 1;
constexpr int LUA_TLIGHTUSERDATA = 2;
constexpr int LUA_TNUMBER = 3;
constexpr int LUA_TSTRING = 4;
constexpr int LUA_TTABLE = 5;
constexpr int LUA_TFUNCTION = 6;
constexpr int LUA_TUSERDATA = 7;
constexpr int LUA_TTHREAD = 8;

// Free stack slots a host function may count on.
constexpr int LUA_MINSTACK = 20;

// State.
lua_State *lua_open();
void lua_close(lua_State *L);
lua_CFunction lua_atpanic(lua_State *L, lua_CFunction panicf);

// Stack.
int lua_gettop(lua_State *L);
void lua_settop(lua_State *L, int idx);
void lua_insert(lua_State *L, int idx);
void lua_pushvalue(lua_State *L, int idx);

// Access.
int lua_type(lua_State *L, int idx);
int lua_iscfunction(lua_State *L, int idx);
int lua_isnumber(lua_State *L, int idx);
int lua_isstring(lua_State *L, int idx);
lua_Number lua_tonumber(lua_State *L, int idx);
int lua_toboolean(lua_State *L, int idx);
const char *lua_tostring(lua_State *L, int idx);
lua_CFunction lua_tocfunction(lua_State *L, int idx);
void *lua_touserdata(lua_State *L, int idx);
const void *lua_topointer(lua_State *L, int idx);
size_t lua_userdatalen(lua_State *L, int idx);

// Push.
void lua_pushnil(lua_State *L);
void lua_pushnumber(lua_State *L, lua_Number n);
void lua_pushlstring(lua_State *L, const char *s, size_t len);
void lua_pushstring(lua_State *L, const char *s);
const char *lua_pushvfstring(lua_State *L, const char *fmt, va_list argp);
const char *lua_pushfstring(lua_State *L, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void lua_pushcclosure(lua_State *L, lua_CFunction fn, int n);
void lua_pushboolean(lua_State *L, int b);
void lua_pushlightuserdata(lua_State *L, void *p);
void lua_pushlightuserfunc(lua_State *L, lua_UserFunc f);

// Get and set.
void lua_gettable(lua_State *L, int idx);
void lua_rawget(lua_State *L, int idx);
void lua_rawgeti(lua_State *L, int idx, int n);
void lua_newtable(lua_State *L);
int lua_getmetatable(lua_State *L, int idx);
void lua_settable(lua_State *L, int idx);
void lua_rawset(lua_State *L, int idx);
void lua_rawseti(lua_State *L, int idx, int n);
int lua_setmetatable(lua_State *L, int idx);

// Calls and loading.
void lua_call(lua_State *L, int nargs, int nresults);
int lua_pcall(lua_State *L, int nargs, int nresults, int errfunc);
int lua_load(lua_State *L, lua_Chunkreader reader, void *data, const char *chunkname);

// Collection control: only stores the threshold; there is no collector.
void lua_setgcthreshold(lua_State *L, int newthreshold);

// Miscellaneous.
int lua_error(lua_State *L);
int lua_next(lua_State *L, int idx);
void lua_concat(lua_State *L, int n);
void *lua_newuserdata(lua_State *L, size_t size);

// Debug.
constexpr int LUA_IDSIZE = 60;
struct lua_Debug {
    int event;
    const char *name;     // (n)
    const char *namewhat; // (n) "global", "local", "field", "method" or ""
    const char *what;     // (S) "Lua", "C" or "main"
    const char *source;   // (S)
    int currentline;      // (l)
    int nups;             // (u)
    int linedefined;      // (S)
    char short_src[LUA_IDSIZE];
    int i_ci; // the call record, for lua_getinfo
};
int lua_getstack(lua_State *L, int level, lua_Debug *ar);
int lua_getinfo(lua_State *L, const char *what, lua_Debug *ar);

// Shorthands of the interface.
inline void lua_pop(lua_State *L, int n) {
    lua_settop(L, -n - 1);
}
inline void lua_pushcfunction(lua_State *L, lua_CFunction f) {
    lua_pushcclosure(L, f, 0);
}
inline bool lua_isnil(lua_State *L, int idx) {
    return lua_type(L, idx) == LUA_TNIL;
}
inline bool lua_isnone(lua_State *L, int idx) {
    return lua_type(L, idx) == LUA_TNONE;
}
inline bool lua_istable(lua_State *L, int idx) {
    return lua_type(L, idx) == LUA_TTABLE;
}
inline bool lua_isfunction(lua_State *L, int idx) {
    return lua_type(L, idx) == LUA_TFUNCTION;
}
