// The chunk loader over arbitrary bytes: every image either loads into a
// function or is refused with a message, with the stack one above where it
// was. A chunk that loads and cannot loop (no backward jump, no tail call)
// is run as well, so that verified code is seen to stay inside its frame.
#include "Lua/source/lib/lauxlib.hpp"
#include "Lua/source/lopcodes.hpp"
#include "Lua/source/lstate.hpp"
#include "tools/lib/LuaAssembler.hpp"
#include "tools/lib/LuaHeap.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool Finite(const Proto *p) {
    for (int pc = 0; pc < p->sizecode; pc++) {
        Instruction i = p->code[pc];
        OpCode op = GET_OPCODE(i);
        if (op == OP_TAILCALL)
            return false;
        if ((op == OP_JMP || op == OP_FORLOOP || op == OP_TFORPREP) && GETARG_sBx(i) < 0)
            return false;
    }
    for (int i = 0; i < p->sizep; i++)
        if (!Finite(p->p[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // An exact-size copy, so that the sanitizers see any over-read.
    std::vector<char> image(data, data + size);
    LuaHeap heap(size_t(16) << 20);
    lua_State *L = heap.Open();
    Check(L != nullptr);
    int status = luaL_loadbuffer(L, image.data(), image.size(), "=fuzz");
    Check(lua_gettop(L) == 1);
    if (status != 0) {
        Check(status == LUA_ERRRUN || status == LUA_ERRMEM);
        Check(lua_type(L, -1) == LUA_TSTRING);
    } else {
        Check(lua_type(L, -1) == LUA_TFUNCTION);
        if (Finite(clvalue(L->top - 1)->l.p)) {
            status = lua_pcall(L, 0, LUA_MULTRET, 0);
            Check(status == 0 || status == LUA_ERRRUN || status == LUA_ERRMEM || status == LUA_ERRERR);
        }
    }
    heap.Close(L);
    return 0;
}

namespace {

luasm::Function Parsed(const char *text) {
    luasm::Function f;
    luasm::WriteOptions options;
    std::string error;
    Check(luasm::Parse(text, f, options, error));
    return f;
}

const char *kSeeds[] = {
    "function\n const 1\n const 2\n ADD 0 K0 K1\n RETURN 0 2\nend",
    "function\n maxstack 4\n const 0\n const 1\n const 3\n LOADK 0 K0\n LOADK 1 K1\n LOADK 2 K2\n LOADK 3 "
    "K1\n"
    " SUB 1 1 3\n JMP +1\n ADD 0 0 1\n FORLOOP 1 -2\n RETURN 0 2\nend",
    "function\n maxstack 3\n const 10\n const 20\n LOADK 0 K0\n CLOSURE 1 P0\n MOVE 0 0\n LOADK 0 K1\n MOVE "
    "2 1\n"
    " TAILCALL 2 1 0\n RETURN 2 0\n function\n  nups 1\n  upvalue \"x\"\n  GETUPVAL 0 0\n  RETURN 0 2\n "
    "end\nend",
    "function\n source \"=seed\"\n vararg 1\n maxstack 8\n const \"n\"\n const \"s\"\n const 2.5\n const "
    "nil\n"
    " local \"arg\" 0 9\n GETTABLE 1 0 K0 @1\n NEWTABLE 2 3 1 @2\n LOADK 3 K1 @2\n LOADK 4 K2 @2\n"
    " SETLIST 2 1 @2\n SETTABLE 2 K1 K2 @3\n CONCAT 5 3 4 @3\n EQ 1 3 K1 @4\n JMP +1 @4\n LOADBOOL 6 1 1 @4\n"
    " LOADBOOL 6 0 0 @4\n SELF 6 2 K1 @5\n NOT 7 6 @5\n UNM 7 4 @5\n CALL 6 2 0 @6\n RETURN 6 0 @6\nend",
    // A generator's results asked for past the frame: refused.
    "function\n maxstack 250\n CLOSURE 0 P0\n TFORLOOP 0 0 244\n JMP +0\n function\n end\nend",
};

} // namespace

// Valid chunks in both byte orders for the mutation driver to start from.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    for (const char *text : kSeeds) {
        for (bool big : {false, true}) {
            luasm::WriteOptions options;
            options.bigEndian = big;
            luasm::Bytes b = luasm::Write(Parsed(text), options);
            add(b.data(), b.size());
        }
    }
}
