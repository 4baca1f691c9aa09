#pragma once
// Calls, the stack and error unwinding. An error throws ScriptThrow with
// its status to the innermost protected call; the error object stays on
// the script stack. Outside any protected call an error runs the panic
// function and ends the program.

#include "Lua/source/lstate.hpp"

#include <cstddef>
#include <type_traits>

// Not derived from std::exception, so generic handlers leave it alone.
struct ScriptThrow {
    int status;
};

inline ptrdiff_t savestack(lua_State *L, const TObject *p) {
    return reinterpret_cast<const char *>(p) - reinterpret_cast<const char *>(L->stack);
}
inline StkId restorestack(lua_State *L, ptrdiff_t n) {
    return reinterpret_cast<StkId>(reinterpret_cast<char *>(L->stack) + n);
}
inline ptrdiff_t saveci(lua_State *L, const CallInfo *ci) {
    return ci - L->base_ci;
}
inline CallInfo *restoreci(lua_State *L, ptrdiff_t n) {
    return L->base_ci + n;
}

void luaD_reallocstack(lua_State *L, int newsize);
void luaD_growstack(lua_State *L, int n);
// Room for n more slots above top.
inline void luaD_checkstack(lua_State *L, int n) {
    if (L->stack_last - L->top <= n)
        luaD_growstack(L, n);
}
// Pushes one slot, growing the stack when top reaches its limit.
inline void incr_top(lua_State *L) {
    if (++L->top > L->stack_last)
        luaD_growstack(L, 1);
}
void luaD_reallocCI(lua_State *L, int newsize);

// Sets up a call of func with its arguments above it. A script function
// gets a new frame (PCRLUA): the interpreter runs it. A host function runs
// at once (PCRC) and its results are in place.
constexpr int PCRLUA = 0;
constexpr int PCRC = 1;
int luaD_precall(lua_State *L, StkId func, int nresults);
// Moves the results of the current frame from firstResult to its
// function's slot, adjusted to the count its caller wants, and pops it.
void luaD_poscall(lua_State *L, StkId firstResult);
// A host-level call: counts one nested call.
void luaD_call(lua_State *L, StkId func, int nresults);

[[noreturn]] void luaD_throw(lua_State *L, int status);

// Runs body protected: on an error restores the call record, nesting
// count and handler, closes upvalues on oldtop and above and leaves the
// error object at oldtop.
int luaD_pcallimpl(lua_State *L, void (*body)(lua_State *, void *), void *ud, ptrdiff_t oldtop, ptrdiff_t ef);

template <class F> int luaD_pcall(lua_State *L, F &&body, ptrdiff_t oldtop, ptrdiff_t ef) {
    using Body = std::remove_reference_t<F>;
    return luaD_pcallimpl(
        L, [](lua_State *, void *ud) { (*static_cast<Body *>(ud))(); }, &body, oldtop, ef);
}

// Loads a chunk image under protection: the main closure on top and 0, or
// the message on top and the status.
int luaD_protectedload(lua_State *L, const char *image, size_t size, const char *chunkname);
