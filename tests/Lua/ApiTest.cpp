// The C-level interface and the auxiliary functions: the three functions
// that differ from 5.0.1, the state's life in the host's hooks, and what
// host code relies on.

#include "Lua/source/lmem.hpp"
#include "Lua/source/lstate.hpp"
#include "ScriptTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace ScriptTest;

namespace {

// These tests drive the Lua C interface directly from C++, each on a state of its own, so stack
// indexes and byte counts start from a known point. State opens a ready state, while tests about
// memory use LuaHeap, which supplies the state's allocation hooks and counts requests and bytes. A
// typical test pushes values, calls one function, then checks both its result and what it left on
// the stack. Some also read the global state through G(L) to compare Lua's own bookkeeping with
// the heap's.
TEST(Api, UserdataLength) {
    State s;
    lua_State *L = s.L;
    int x = 0;
    lua_pushlightuserdata(L, &x);
    // A light userdata carries a native pointer here.
    EXPECT_EQ(lua_userdatalen(L, -1), sizeof(void *));
    std::memset(lua_newuserdata(L, 10), 0xAB, 10);
    EXPECT_EQ(lua_userdatalen(L, -1), 10u);
    lua_pushnumber(L, 3);
    // A number has no userdata length, and the indexes 10 and -10 lie outside the three slots in
    // use. Both cases answer 0 and raise no error.
    EXPECT_EQ(lua_userdatalen(L, -1), 0u);
    EXPECT_EQ(lua_userdatalen(L, 10), 0u);
    EXPECT_EQ(lua_userdatalen(L, -10), 0u);
}

TEST(Api, GcThresholdOnlyStoresANumber) {
    State s;
    lua_State *L = s.L;
    size_t inUse = s.heap.InUse();
    struct Case {
        int kilobytes;
        lu_mem stored;
    } cases[] = {{0x400000, 0xFFFFFFFFu}, {1, 1024}, {0x100000, 0x40000000u}, {0x3FFFFF, 0xFFFFFC00u}};
    for (const Case &c : cases) {
        lua_setgcthreshold(L, c.kilobytes);
        EXPECT_EQ(G(L)->GCthreshold, c.stored) << c.kilobytes;
    }
    // The bytes in use must not move, although a threshold of only 1024 bytes was set on the way.
    EXPECT_EQ(s.heap.InUse(), inUse);
}

TEST(Api, TostringConvertsTheSlotInPlace) {
    State s;
    lua_State *L = s.L;
    lua_pushnumber(L, 0.5f);
    EXPECT_STREQ(lua_tostring(L, -1), "0.5");
    EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
    // The float nearest 0.1 is about 0.100000001490116, and fourteen significant digits of it give
    // the text below.
    lua_pushnumber(L, 0.1f);
    EXPECT_STREQ(lua_tostring(L, -1), "0.10000000149012");
    lua_newtable(L);
    EXPECT_EQ(lua_tostring(L, -1), nullptr);
    EXPECT_EQ(lua_isstring(L, 1), 1);
    EXPECT_EQ(lua_isnumber(L, 1), 1); // "0.5" converts back
    EXPECT_EQ(lua_tonumber(L, 3), 0);
}

// Strings convert by a decimal reading: sign, digits, fraction, a decimal
// exponent, blanks after; anything else left over fails.
TEST(Api, StringsConvertToNumbersByADecimalReading) {
    State s;
    lua_State *L = s.L;
    const struct {
        const char *text;
        bool converts;
        float value;
    } cases[] = {{"12", true, 12.0f},     {"-4.25", true, -4.25f}, {"1.5  ", true, 1.5f},
                 {"1e2", true, 100.0f},   {"2E-1", true, 0.2f},    {"1e+3", true, 1000.0f},
                 {" 1.5", false, 0.0f},   {"0x10", false, 0.0f},   {"12abc", false, 0.0f},
                 {"1e0x10", false, 0.0f}, {"1E0x", false, 0.0f},   {"", false, 0.0f}};
    // Blanks are accepted after the number but not before it. In "1e0x10" the reading stops at the
    // x, and the leftover text makes the whole string fail. The value is checked only where a
    // conversion is expected.
    for (const auto &c : cases) {
        lua_pushstring(L, c.text);
        EXPECT_EQ(lua_isnumber(L, -1), c.converts ? 1 : 0) << c.text;
        if (c.converts) {
            EXPECT_FLOAT_EQ(lua_tonumber(L, -1), c.value) << c.text;
        }
        lua_pop(L, 1);
    }
}

TEST(Api, CheckudataRaisesNoError) {
    State s;
    lua_State *L = s.L;
    ASSERT_EQ(luaL_newmetatable(L, "GRaceStatus"), 1);
    void *block = lua_newuserdata(L, 4);
    // The metatable lies under the new block, so a copy goes on top for lua_setmetatable to take.
    // The original stays on the stack.
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    int top = lua_gettop(L);
    EXPECT_EQ(luaL_checkudata(L, -1, "GRaceStatus"), block);
    EXPECT_EQ(luaL_checkudata(L, -1, "GRacerInfo"), nullptr);
    lua_newuserdata(L, 4); // only the default metatable
    EXPECT_EQ(luaL_checkudata(L, -1, "GRaceStatus"), nullptr);
    lua_pushnumber(L, 1);
    EXPECT_EQ(luaL_checkudata(L, -1, "GRaceStatus"), nullptr);
    // Only the second block and the number were added since top was read. The checks push nothing,
    // even when they fail.
    EXPECT_EQ(lua_gettop(L), top + 2);
}

TEST(Api, NamedMetatables) {
    State s;
    lua_State *L = s.L;
    EXPECT_EQ(luaL_newmetatable(L, "GEvent"), 1);
    const void *first = lua_topointer(L, -1);
    // A second call with the same name returns 0 but still pushes the existing table, so the
    // caller finds a table on the stack either way.
    EXPECT_EQ(luaL_newmetatable(L, "GEvent"), 0);
    EXPECT_EQ(lua_topointer(L, -1), first);
    // registry[metatable] = name
    lua_rawget(L, LUA_REGISTRYINDEX);
    EXPECT_STREQ(lua_tostring(L, -1), "GEvent");
    luaL_getmetatable(L, "GEvent");
    EXPECT_EQ(lua_topointer(L, -1), first);
    luaL_getmetatable(L, "GTier");
    EXPECT_TRUE(lua_isnil(L, -1));
}

TEST(Api, MetatablesOfValues) {
    State s;
    lua_State *L = s.L;
    lua_newtable(L);
    EXPECT_EQ(lua_getmetatable(L, -1), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_newtable(L);
    EXPECT_EQ(lua_setmetatable(L, 1), 1);
    EXPECT_EQ(lua_getmetatable(L, 1), 1);
    lua_pop(L, 1);
    lua_pushnil(L);
    // Setting nil takes the metatable away again.
    EXPECT_EQ(lua_setmetatable(L, 1), 1);
    EXPECT_EQ(lua_getmetatable(L, 1), 0);
    lua_pushnumber(L, 1);
    lua_newtable(L);
    // A number cannot be given a metatable here, so the call returns 0. It still pops the table,
    // which leaves two values.
    EXPECT_EQ(lua_setmetatable(L, -2), 0);
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST(Api, OpenFailsCleanlyAtEveryRequest) {
    long needed;
    {
        LuaHeap heap;
        lua_State *L = heap.Open();
        ASSERT_NE(L, nullptr);
        // Read before anything else is made, so that it counts the requests of opening alone.
        needed = heap.Requests();
        EXPECT_TRUE(heap.LastStateNull()); // the hooks see no state while it is made
        lua_newtable(L);
        EXPECT_FALSE(heap.LastStateNull());
        lua_close(L);
        EXPECT_TRUE(heap.LastStateNull());
    }
    // Every n below needed makes a different request of the opening fail, from the first to the
    // last. Open must then return null each time.
    for (long n = 0; n < needed; n++) {
        LuaHeap heap;
        heap.FailAfter(n);
        EXPECT_EQ(heap.Open(), nullptr) << n;
    }
}

TEST(Api, ByteCountAndThreshold) {
    LuaHeap heap;
    lua_State *L = heap.Open();
    EXPECT_EQ(G(L)->nblocks, heap.InUse());
    // Right after opening, the threshold is four times the bytes in use. The count must equal the
    // heap's own tally both here and after more objects are made.
    EXPECT_EQ(G(L)->GCthreshold, 4 * G(L)->nblocks);
    lua_pushstring(L, "a string of some length");
    lua_newtable(L);
    EXPECT_EQ(G(L)->nblocks, heap.InUse());
    heap.Close(L);
}

TEST(Api, RequestsNameTheirKind) {
    LuaHeap heap;
    lua_State *L = heap.Open();
    struct Case {
        const char *what;
        std::function<void()> act;
        std::vector<LuaAllocType> kinds;
    } cases[] = {
        {"table", [&] { lua_newtable(L); }, {LUAALLOC_TABLE}},
        {"string", [&] { lua_pushstring(L, "fresh text"); }, {LUAALLOC_TSTRINGPTR}},
        {"userdata", [&] { lua_newuserdata(L, 12); }, {LUAALLOC_UDATA}},
        {"closure", [&] { lua_pushcclosure(L, nullptr, 0); }, {LUAALLOC_CLOSURE}},
        {"chunk",
         [&] {
             // This chunk has a local, a constant, line numbers and a nested function, so loading
             // it has to request each of the kinds listed below.
             luasm::Bytes image = luasm::Write(Asm("function\n source \"=c\"\n local \"v\" 0 1\n const 1\n"
                                                   " LOADK 0 K0 @1\n CLOSURE 1 P0\n RETURN 0 2 @1\n"
                                                   " function\n  RETURN 0 1\n end\nend"));
             luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "=c");
         },
         {LUAALLOC_PROTO, LUAALLOC_INSTRUCTION, LUAALLOC_INT, LUAALLOC_LOCVAR, LUAALLOC_TOBJECT,
          LUAALLOC_PROTOPTR, LUAALLOC_TSTRINGPTR, LUAALLOC_CLOSURE}},
    };
    for (const Case &c : cases) {
        // Kinds serve as indexes up to and including LUAALLOC_LAST, hence the extra element.
        long before[LUAALLOC_LAST + 1];
        for (int k = 0; k <= LUAALLOC_LAST; k++)
            before[k] = heap.Requests(static_cast<LuaAllocType>(k));
        c.act();
        for (LuaAllocType k : c.kinds)
            EXPECT_GT(heap.Requests(k), before[k]) << c.what << " " << luaM_gettypename(k);
        // The kinds not listed must stay at their old counts, so a request made under a wrong kind
        // fails the test even when the expected ones also appear.
        for (int k = 0; k <= LUAALLOC_LAST; k++) {
            if (std::find(c.kinds.begin(), c.kinds.end(), k) == c.kinds.end()) {
                EXPECT_EQ(heap.Requests(static_cast<LuaAllocType>(k)), before[k])
                    << c.what << " " << luaM_gettypename(k);
            }
        }
    }
    heap.Close(L);
}

TEST(Api, KindNames) {
    EXPECT_STREQ(luaM_gettypename(LUAALLOC_CHAR), "CHAR");
    EXPECT_STREQ(luaM_gettypename(LUAALLOC_GCOBJECTPTR), "GCOBJECTPTR");
    EXPECT_STREQ(luaM_gettypename(LUAALLOC_NODE), "NODE");
    EXPECT_STREQ(luaM_gettypename(0), "INVALID");
    EXPECT_STREQ(luaM_gettypename(18), "INVALID");
}

TEST(Api, BlocksAboveTheLimitAreRefusedAsTooBig) {
    State s;
    // The request is made inside a protected call because the refusal is raised as a Lua error. It
    // arrives as a run-time error with a message, not as LUA_ERRMEM.
    lua_pushcfunction(s.L, [](lua_State *L) {
        lua_newuserdata(L, size_t(0xFFFFFFF0u));
        return 0;
    });
    EXPECT_EQ(lua_pcall(s.L, 0, 0, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(s.L, -1), "memory allocation error: block too big");
}

TEST(Api, FormattedStrings) {
    State s;
    lua_State *L = s.L;
    EXPECT_STREQ(
        lua_pushfstring(L, "%d %f %s %c %% %s", 7, 0.1, "x", 'c', static_cast<const char *>(nullptr)),
        "7 0.10000000149012 x c % (null)");
    EXPECT_STREQ(lua_pushfstring(L, "plain"), "plain");
    EXPECT_EQ(lua_gettop(L), 2);
    // Joining zero values pushes an empty string, which brings the stack to three values.
    lua_concat(L, 0);
    EXPECT_STREQ(lua_tostring(L, -1), "");
    lua_pushnumber(L, 1);
    lua_pushstring(L, "+");
    lua_pushnumber(L, 2.5f);
    // Numbers join as their text. Three values are popped and one pushed, so the six on the stack
    // become four.
    lua_concat(L, 3);
    EXPECT_STREQ(lua_tostring(L, -1), "1+2.5");
    EXPECT_EQ(lua_gettop(L), 4);
}

TEST(Api, StackOperations) {
    State s;
    lua_State *L = s.L;
    for (int i = 1; i <= 3; i++)
        lua_pushnumber(L, static_cast<float>(i));
    lua_pushstring(L, "x");
    // The string moves under 2 and 3, so the stack reads 1, "x", 2, 3, and index 5 is just past
    // its end.
    lua_insert(L, 2);
    EXPECT_STREQ(lua_tostring(L, 2), "x");
    EXPECT_EQ(lua_tonumber(L, 3), 2);
    EXPECT_EQ(lua_type(L, 5), LUA_TNONE);
    EXPECT_EQ(lua_type(L, -5), LUA_TNONE);
    // A far top is made room for, filled with nil.
    lua_settop(L, 5000);
    EXPECT_EQ(lua_gettop(L), 5000);
    EXPECT_TRUE(lua_isnil(L, 4999));
    EXPECT_EQ(lua_tonumber(L, 4), 3);
    lua_settop(L, 2);
    lua_pushvalue(L, 1);
    EXPECT_EQ(lua_tonumber(L, -1), 1);
    lua_pushvalue(L, 40); // no value: nil
    EXPECT_TRUE(lua_isnil(L, -1));
}

// Its upvalue plus one, and the type of an upvalue it does not have.
int Counter(lua_State *L) {
    // With 41 as the upvalue the first result is 42. The second upvalue index is valid to ask
    // about, and its type reads as LUA_TNONE.
    lua_pushnumber(L, lua_tonumber(L, lua_upvalueindex(1)) + 1);
    lua_pushnumber(L, static_cast<float>(lua_type(L, lua_upvalueindex(2))));
    return 2;
}

TEST(Api, HostClosureUpvalues) {
    State s;
    lua_State *L = s.L;
    lua_pushnumber(L, 41);
    // The closure takes the number off the stack and keeps it as its upvalue.
    lua_pushcclosure(L, Counter, 1);
    ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -2), 42);
    EXPECT_EQ(lua_tonumber(L, -1), LUA_TNONE);
}

// Fills LUA_MINSTACK slots without asking for room first, relying on the call to have provided
// them.
int Pushes(lua_State *L) {
    for (int i = 0; i < LUA_MINSTACK; i++)
        lua_pushnumber(L, static_cast<float>(i));
    return LUA_MINSTACK;
}

TEST(Api, HostFunctionsHaveTheirFreeSlots) {
    State s;
    // The script function has only two slots of its own, so the room for Pushes must come from the
    // call itself. CALL keeps every result and RETURN passes all of them on.
    Function f =
        Asm("function\n maxstack 2\n const \"pushes\"\n GETGLOBAL 0 K0\n CALL 0 1 0\n RETURN 0 0\nend");
    SetGlobal(s.L, "pushes", Pushes);
    Outcome o = Call(s.L, f);
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.values.size(), static_cast<size_t>(LUA_MINSTACK));
}

void Native() {}

TEST(Api, LightUserFunctions) {
    State s;
    lua_State *L = s.L;
    lua_pushlightuserfunc(L, Native);
    lua_pushlightuserdata(L, reinterpret_cast<void *>(Native));
    EXPECT_EQ(lua_type(L, 1), LUA_TLIGHTUSERDATA);
    EXPECT_EQ(lua_touserdata(L, 1), reinterpret_cast<void *>(Native));
    // The same value as a light userdata of the address: one table key.
    lua_newtable(L);
    lua_pushvalue(L, 1);
    lua_pushnumber(L, 5);
    // Stored under the function's value and read back below under the plain pointer's, so 5 comes
    // out only if both are the same key.
    lua_rawset(L, -3);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    EXPECT_EQ(lua_tonumber(L, -1), 5);
}

TEST(Api, DebugInfoOfHostAndScriptFrames) {
    State s;
    lua_State *L = s.L;
    lua_Debug ar;
    EXPECT_EQ(lua_getstack(L, 0, &ar), 0); // nothing runs
    // Level 0 is the running function itself. A host function has no source lines, so its current
    // line is -1 and its source reads "[C]".
    lua_pushcfunction(L, [](lua_State *S) {
        lua_Debug d;
        lua_getstack(S, 0, &d);
        lua_getinfo(S, "Sl", &d);
        lua_pushfstring(S, "%s %d %s", d.what, d.currentline, d.short_src);
        return 1;
    });
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "C -1 [C]");
}

} // namespace
