// Tables: integer keys and the array part, hashing of number keys, the
// node layout that traversal order follows, and the sizes of the tables
// the state and the instructions make.

#include "Lua/source/lstate.hpp"
#include "Lua/source/ltable.hpp"
#include "ScriptTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace ScriptTest;

namespace {

LuaTable *TableOnTop(lua_State *L) {
    return hvalue(L->top - 1);
}

void RawSetString(lua_State *L, const char *key, float v) {
    lua_pushstring(L, key);
    lua_pushnumber(L, v);
    lua_rawset(L, -3);
}

// Every key of the table on top, in traversal order, as "key=value".
std::vector<std::string> Traverse(lua_State *L) {
    std::vector<std::string> out;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        out.push_back(luasm::ValueText(L, -2) + "=" + luasm::ValueText(L, -1));
        lua_pop(L, 1);
    }
    return out;
}

TEST(Tables, TraversalFollowsTheInsertionRules) {
    // Worked out by hand from the sizing and insertion rules: one-letter
    // keys hash to (len ^ ((len << 5) + (len >> 2) + byte)), masked by the
    // node count; the number 1 in the hash part by the bits of 2.0f modulo 7.
    //   a     into the empty table: rehash to 2 nodes, a at 0
    //   b     main position 1 taken last free node: rehash to 4 nodes; b 3, a 0
    //   c     at 2;  d at 1, the last free node: rehash to 8 nodes: b 3, c 2, d 5, a 0
    //   [1]   at 1;  e at 4;  i collides with a at 0 and is chained into 7
    //   f     main position 7 holds i, which moves to 6; no free node is left:
    //         rehash with key 1 in a one-slot array part: f 7, i 0, d 5, e 4,
    //         b 3, c 2, a collides with i and goes to 6
    State s;
    lua_State *L = s.L;
    lua_newtable(L);
    RawSetString(L, "a", 1);
    RawSetString(L, "b", 2);
    RawSetString(L, "c", 3);
    RawSetString(L, "d", 4);
    lua_pushstring(L, "x");
    lua_rawseti(L, -2, 1);
    RawSetString(L, "e", 5);
    RawSetString(L, "i", 6);
    EXPECT_EQ(Traverse(L), (std::vector<std::string>{"a=1", "1=x", "c=3", "b=2", "e=5", "d=4", "i=6"}));
    RawSetString(L, "f", 7);
    EXPECT_EQ(Traverse(L),
              (std::vector<std::string>{"1=x", "i=6", "c=3", "b=2", "e=5", "d=4", "a=1", "f=7"}));
    EXPECT_EQ(TableOnTop(L)->sizearray, 1);
    EXPECT_EQ(sizenode(TableOnTop(L)), 8);
}

TEST(Tables, FieldsSetToNilDuringTraversalKeepTheirPlace) {
    State s;
    lua_State *L = s.L;
    lua_newtable(L);
    const char *keys[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; i++)
        RawSetString(L, keys[i], static_cast<float>(i));
    std::vector<std::string> before = Traverse(L);
    std::vector<std::string> seen;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        seen.push_back(luasm::ValueText(L, -2) + "=" + luasm::ValueText(L, -1));
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, -4);
    }
    EXPECT_EQ(seen, before);
    EXPECT_TRUE(Traverse(L).empty());
}

int NextOfAnUnknownKey(lua_State *L) {
    lua_newtable(L);
    lua_pushstring(L, "absent");
    lua_next(L, -2);
    return 0;
}

TEST(Tables, NextOfAnUnknownKeyFails) {
    State s;
    lua_pushcfunction(s.L, NextOfAnUnknownKey);
    EXPECT_EQ(lua_pcall(s.L, 0, 0, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(s.L, -1), "invalid key for `next'");
}

TEST(Tables, IntegralNumbersAreOneKey) {
    State s;
    // t[3/3] reads what t[1] stored; t[16777217] is t[16777216].
    Function f = Asm(R"(
function
  maxstack 4
  const 1
  const 3
  const "one"
  const 16777216
  const 16777217
  const "big"
  NEWTABLE 0 0 0
  SETTABLE 0 K0 K2
  DIV 1 K1 K1
  GETTABLE 1 0 1
  SETTABLE 0 K3 K5
  GETTABLE 2 0 K4
  RETURN 1 3
end)");
    EXPECT_EQ(Call(s.L, f), Results({"one", "big"}));
}

TEST(Tables, KeysAboveTwoTo24LiveInTheHashPart) {
    State s;
    lua_State *L = s.L;
    lua_newtable(L);
    for (int i = 1; i <= 4; i++) {
        lua_pushnumber(L, static_cast<float>(i));
        lua_rawseti(L, -2, i);
    }
    lua_pushnumber(L, 33554432.0f);
    lua_pushstring(L, "far");
    lua_rawset(L, -3);
    LuaTable *t = TableOnTop(L);
    EXPECT_EQ(t->sizearray, 4);
    TObject key;
    setnvalue(&key, 33554432.0f);
    const TObject *v = luaH_getany(t, &key);
    ASSERT_TRUE(ttisstring(v));
    EXPECT_STREQ(svalue(v), "far");
    lua_pushnumber(L, 33554432.0f);
    lua_rawget(L, -2);
    EXPECT_STREQ(lua_tostring(L, -1), "far");
}

TEST(Tables, NonIntegralKeysHashFromTheirFloatBits) {
    State s;
    lua_State *L = s.L;
    LuaTable *t = luaH_new(L, 0, 2);
    TObject key;
    // 2.5 + 1.0 = 3.5f = 0x40600000; 1080033280 mod ((4 - 1) | 1) = 1.
    setnvalue(&key, 2.5f);
    EXPECT_EQ(luaH_mainposition(t, &key) - t->node, 1);
    // 1.25 + 1 = 2.25f = 0x40100000 = 1074790400; mod 3 = 2.
    setnvalue(&key, 1.25f);
    EXPECT_EQ(luaH_mainposition(t, &key) - t->node, 2);
}

TEST(Tables, NilAndNaNKeysReadAsNilButCannotBeStored) {
    State s;
    lua_State *L = s.L;
    lua_newtable(L);
    lua_pushnil(L);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    lua_pushnumber(L, NAN);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(Call(L, Asm("function\n params 1\n const 0\n DIV 1 K0 K0\n SETTABLE 0 1 K0\nend"),
                   [](lua_State *S) { lua_pushvalue(S, 1); }),
              Failure(LUA_ERRRUN, "?:0: table index is NaN"));
}

int KeyedNodes(const LuaTable *t) {
    int n = 0;
    for (int i = 0; i < sizenode(t); i++)
        n += !ttisnil(&t->node[i].i_key);
    return n;
}

TEST(Tables, RehashDropsNilValuedEntries) {
    State s;
    lua_State *L = s.L;
    lua_newtable(L);
    const char *keys[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (const char *k : keys)
        RawSetString(L, k, 1);
    for (const char *k : keys) {
        lua_pushstring(L, k);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    // Cleared keys still hold their nodes until the next rehash.
    EXPECT_EQ(KeyedNodes(TableOnTop(L)), 8);
    Node *before = TableOnTop(L)->node;
    char name[3] = "k0";
    int added = 0;
    while (TableOnTop(L)->node == before && added < 20) {
        name[1] = static_cast<char>('0' + added++);
        RawSetString(L, name, 2);
    }
    ASSERT_NE(TableOnTop(L)->node, before);
    EXPECT_EQ(KeyedNodes(TableOnTop(L)), added);
    EXPECT_EQ(Traverse(L).size(), static_cast<size_t>(added));
}

TEST(Tables, SizesOfTheTablesOfTheState) {
    State s;
    lua_State *L = s.L;
    EXPECT_EQ(hvalue(gt(L))->sizearray, 0);
    EXPECT_EQ(sizenode(hvalue(gt(L))), 16);
    EXPECT_EQ(hvalue(registry(L))->sizearray, 4);
    EXPECT_EQ(sizenode(hvalue(registry(L))), 16);
    LuaTable *meta = hvalue(defaultmeta(L));
    EXPECT_EQ(meta->metatable, meta);
    lua_newtable(L);
    EXPECT_EQ(TableOnTop(L)->sizearray, 0);
    EXPECT_EQ(TableOnTop(L)->node, G(L)->dummynode);
    EXPECT_EQ(lua_getmetatable(L, -1), 0);
}

int TableSizes(lua_State *L) {
    LuaTable *t = hvalue(L->base);
    lua_pushnumber(L, static_cast<float>(t->sizearray));
    lua_pushnumber(L, static_cast<float>(sizenode(t)));
    return 2;
}

TEST(Tables, NewtableCodesItsSizes) {
    State s;
    SetGlobal(s.L, "sizes", TableSizes);
    struct Case {
        int b, c;
        std::vector<std::string> sizes;
    } cases[] = {
        {0, 0, {"0", "1"}}, {12, 0, {"8", "1"}}, {7 + (4 << 3), 3, {"112", "8"}}, {1, 1, {"1", "2"}}};
    for (const Case &c : cases) {
        Function f;
        int k = f.K("sizes");
        f.ABC(OP_NEWTABLE, 1, c.b, c.c).ABx(OP_GETGLOBAL, 0, k).ABC(OP_CALL, 0, 2, 3).ABC(OP_RETURN, 0, 3, 0);
        EXPECT_EQ(Call(s.L, f), Results(c.sizes)) << c.b << " " << c.c;
    }
    // Parts beyond 2^24 are refused, however the size is coded.
    for (int b : {1 + (25 << 3), 0x1FF}) {
        Function f;
        f.source = "=Handler";
        f.ABC(OP_NEWTABLE, 0, b, 0);
        EXPECT_EQ(Call(s.L, f), Failure(LUA_ERRRUN, "Handler:0: table overflow")) << b;
    }
    Function f;
    f.source = "=Handler";
    f.ABC(OP_NEWTABLE, 0, 0, 25);
    EXPECT_EQ(Call(s.L, f), Failure(LUA_ERRRUN, "Handler:0: table overflow"));
}

TEST(Tables, VarargTableSizes) {
    State s;
    SetGlobal(s.L, "sizes", TableSizes);
    Function f = Asm("function\n vararg 1\n maxstack 3\n const \"sizes\"\n GETGLOBAL 1 K0\n MOVE 2 0\n"
                     " CALL 1 2 3\n RETURN 1 3\nend");
    EXPECT_EQ(Call(s.L, f,
                   [](lua_State *L) {
                       for (int i = 0; i < 5; i++)
                           lua_pushnumber(L, static_cast<float>(i));
                   }),
              Results({"5", "2"}));
}

TEST(Tables, GetnPrefersTheNFieldThenTheSizesTableThenCounts) {
    State s;
    lua_State *L = s.L;
    lua_newtable(L);
    for (int i = 1; i <= 3; i++) {
        lua_pushnumber(L, 1);
        lua_rawseti(L, -2, i);
    }
    lua_pushnumber(L, 1);
    lua_rawseti(L, -2, 5);
    EXPECT_EQ(luaL_getn(L, -1), 3);
    // An explicit size in the registry's sizes table.
    lua_rawgeti(L, LUA_REGISTRYINDEX, 2);
    ASSERT_TRUE(lua_istable(L, -1));
    lua_pushvalue(L, -2);
    lua_pushnumber(L, 9);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    EXPECT_EQ(luaL_getn(L, -1), 9);
    RawSetString(L, "n", 2);
    EXPECT_EQ(luaL_getn(L, -1), 2);
    EXPECT_EQ(lua_gettop(L), 1);
}

} // namespace
