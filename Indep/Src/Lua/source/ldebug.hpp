#pragma once
// Error messages with names and positions, and the byte-code verifier.

#include "Lua/source/lstate.hpp"

[[noreturn]] void luaG_typeerror(lua_State *L, const TObject *o, const char *opname);
[[noreturn]] void luaG_concaterror(lua_State *L, StkId p1, StkId p2);
[[noreturn]] void luaG_aritherror(lua_State *L, const TObject *p1, const TObject *p2);
[[noreturn]] void luaG_ordererror(lua_State *L, const TObject *p1, const TObject *p2);
// Raises the formatted message, with the position prefix while a script runs.
[[noreturn]] void luaG_runerror(lua_State *L, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Raises the value on top: runs the error handler first, if any.
[[noreturn]] void luaG_errormsg(lua_State *L);
// True when the prototype's code is safe to run.
bool luaG_checkcode(const Proto *pt);
// What the last refused function broke: the rule, the instruction (pc -1
// when the function as a whole is refused) and where the function starts.
struct LuaCodeRefusal {
    const char *rule = nullptr;
    int pc = -1;
    Instruction instruction = 0;
    int lineDefined = 0;
};
const LuaCodeRefusal &luaG_lastcoderefusal();
void luaG_clearcoderefusal();
int luaG_currentline(const CallInfo *ci);
int luaG_currentpc(const CallInfo *ci);
