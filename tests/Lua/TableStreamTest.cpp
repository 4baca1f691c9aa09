// Table streams: the byte forms of each kind of entry, packed identifier
// keys, what is left out, and streams that are refused with the stack
// as it was.

#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lib/lauxlib.hpp"
#include "Lua/source/lua.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct TableStream : ::testing::Test {
    lua_State *L = nullptr;
    void SetUp() override {
        LuaRuntime::Init(0x40000);
        L = LuaRuntimeBase::mObj->GetState();
    }
    void TearDown() override { LuaRuntime::Shutdown(); }

    // The first pass has a null buffer and only counts. The second writes into n + 16 bytes filled
    // with 0xEE, so a byte written just past the count shows up. The table stays on top of the
    // stack.
    Bytes Write(bool allowUserData) {
        const unsigned int n = LuaRuntimeBase::SerializeTable(L, nullptr, allowUserData);
        Bytes out(n + 16, 0xEE);
        EXPECT_EQ(LuaRuntimeBase::SerializeTable(L, out.data(), allowUserData), n);
        EXPECT_EQ(out[n], 0xEE); // the counting pass measured what the writing pass wrote
        out.resize(n);
        return out;
    }
    // A table of one pair; value pushed by the caller's lambda.
    template <class F> void OnePair(const char *key, F pushValue) {
        // pushValue must leave exactly one value, since the raw set expects key and value above
        // the table. The table stays on top for Write.
        lua_newtable(L);
        lua_pushstring(L, key);
        pushValue();
        lua_rawset(L, -3);
    }
    // Gives the number of bytes consumed with the new table pushed, or 0 with nothing pushed when
    // the stream is refused.
    int Read(const Bytes &in, bool allowUserData) {
        return static_cast<int>(LuaRuntimeBase::DeserializeTable(
            L, in.data(), static_cast<unsigned int>(in.size()), allowUserData));
    }
};

TEST_F(TableStream, EntriesHaveTheirByteForms) {
    struct Case {
        const char *name;
        bool persistent;
        float number; // NaN: the value true
        Bytes expected;
    };
    // NaN serves only as a marker here. It never compares equal to itself, so the cases are told
    // apart with isnan.
    const float kTrue = NAN;
    const Case cases[] = {
        {"done", true, kTrue, {0xE4, 0xE4, 0xB9, 0x02, 0x00, 0x91, 0x00}},
        {"done", false, kTrue, {0xC4, 'd', 'o', 'n', 'e', 0x00, 0x91, 0x00}},
        {"k2", false, 5.0f, {0xC4, 'k', '2', 0, 0xA3, 0x05, 0x00}},
        {"k2", false, -1.0f, {0xC4, 'k', '2', 0, 0xA3, 0xFF, 0x00}},
        {"k2", false, 200.0f, {0xC4, 'k', '2', 0, 0x83, 0x00, 0x00, 0x48, 0x43, 0x00}},
        {"k2", false, 2.5f, {0xC4, 'k', '2', 0, 0x83, 0x00, 0x00, 0x20, 0x40, 0x00}},
        {"k2", true, 5.0f, {0xC4, 'k', '2', 0, 0xA3, 0x05, 0x00}},
        {"ab", true, 5.0f, {0xE4, 0x41, 0x00, 0xA3, 0x05, 0x00}},
        {"a", true, 5.0f, {0xC4, 'a', 0, 0xA3, 0x05, 0x00}},
        {"Hi", true, 5.0f, {0xC4, 'H', 'i', 0, 0xA3, 0x05, 0x00}},
    };
    for (const Case &c : cases) {
        OnePair(c.name, [&] {
            if (std::isnan(c.number))
                lua_pushboolean(L, 1);
            else
                lua_pushnumber(L, c.number);
        });
        // A persistent stream is one written with allowUserData false, hence the negation.
        EXPECT_EQ(Write(!c.persistent), c.expected) << c.name << " " << c.number;
        // And the stream reads back into the same pair.
        const int top = lua_gettop(L);
        // Reads the expected bytes and not Write's output, so the reader is checked independently
        // of the writer.
        ASSERT_EQ(Read(c.expected, !c.persistent), static_cast<int>(c.expected.size())) << c.name;
        lua_pushstring(L, c.name);
        lua_rawget(L, -2);
        if (std::isnan(c.number))
            EXPECT_EQ(lua_toboolean(L, -1), 1);
        else
            EXPECT_EQ(lua_tonumber(L, -1), c.number);
        // top still counts the table OnePair made, so top - 1 drops that table, the one read back
        // and the fetched value.
        lua_settop(L, top - 1);
    }
}

TEST_F(TableStream, IdentifiersPackFiveBitsToACharacter) {
    unsigned char out[128];
    char back[128];
    // A null buffer only measures. As plain text with its closing zero this name would take 11
    // bytes.
    EXPECT_EQ(LuaRuntimeBase::PackIdentifier("state_Name", nullptr), 8u);
    for (const char *text : {"done", "ab", "state_Name", "Hi", "a_B_c", "zzzzzzzzzzzzzzzzzzzz"}) {
        const unsigned int n = LuaRuntimeBase::PackIdentifier(text, out);
        // Has to stop the test, because n is unsigned and n - 1 below would wrap round at 0.
        ASSERT_GT(n, 0u) << text;
        EXPECT_EQ(LuaRuntimeBase::UnpackIdentifier(out, n, back), n) << text;
        EXPECT_STREQ(back, text);
        // Cut short, it is refused.
        EXPECT_EQ(LuaRuntimeBase::UnpackIdentifier(out, n - 1, back), 0u) << text;
    }
    // A digit, a space or a hyphen makes the result 0, meaning the text can't be packed. The empty
    // string can be, and takes 1 byte.
    for (const char *text : {"k2", "a b", "", "x-y"})
        EXPECT_EQ(LuaRuntimeBase::PackIdentifier(text, nullptr), text[0] ? 0u : 1u) << text;
    // 128 letters do not end within the limit.
    std::string longName(128, 'q');
    // The first call gives the size and the second fills the buffer. Unpacked, 128 letters and
    // their zero would need 129 bytes, one more than back holds.
    Bytes packed(LuaRuntimeBase::PackIdentifier(longName.c_str(), nullptr));
    LuaRuntimeBase::PackIdentifier(longName.c_str(), packed.data());
    EXPECT_EQ(LuaRuntimeBase::UnpackIdentifier(packed.data(), static_cast<unsigned int>(packed.size()), back),
              0u);
}

TEST_F(TableStream, WhatCannotBeStoredIsLeftOutWithItsPartner) {
    lua_newtable(L);
    lua_pushstring(L, "f");
    lua_pushcfunction(L, [](lua_State *) { return 0; });
    lua_rawset(L, -3);
    lua_newtable(L); // a table as a key
    lua_pushnumber(L, 1);
    lua_rawset(L, -3);
    lua_pushstring(L, "p");
    // Only the address itself is stored as a value, so any pointer would do.
    lua_pushlightuserdata(L, &L);
    lua_rawset(L, -3);
    EXPECT_EQ(Write(false), Bytes{0x00});
    Bytes transient = Write(true);
    // Three bytes for the key "p" and its zero, one before the pointer, the pointer and the
    // closing byte: 13 with 8-byte pointers. The function and the table key are missing even with
    // allowUserData.
    ASSERT_EQ(transient.size(), 3u + 1 + sizeof(void *) + 1);
    EXPECT_EQ(transient[3], 0x82);
    // Not a table at all: the empty stream.
    lua_pushnumber(L, 3);
    EXPECT_EQ(Write(true), Bytes{0x00});
    lua_pop(L, 2);
    // The empty stream reads as an empty table.
    ASSERT_EQ(Read(Bytes{0x00}, false), 1);
    // nil asks lua_next for the first pair. At the end it pops the key and pushes nothing, so the
    // single pop below removes the table.
    lua_pushnil(L);
    EXPECT_EQ(lua_next(L, -2), 0);
    lua_pop(L, 1);
}

TEST_F(TableStream, UserdataKeepsItsBlockAndNamedMetatable) {
    luaL_newmetatable(L, "GRuntimeInstance");
    // The registry keeps the metatable under its name, so the stack copy isn't needed.
    lua_pop(L, 1);
    OnePair("me", [&] {
        void *block = lua_newuserdata(L, 8);
        std::memset(block, 0x42, 8);
        luaL_getmetatable(L, "GRuntimeInstance");
        lua_setmetatable(L, -2);
    });
    const Bytes stream = Write(true);
    // 4 for the key, 1 for the type, 1 for the block's length, 8 for the block, 4 for the
    // metatable and 1 to close: 19 bytes.
    ASSERT_EQ(stream.size(), 4u + 1 + 1 + 8 + 4 + 1);
    EXPECT_EQ(stream[4], 0x87);
    EXPECT_EQ(stream[5], 8);
    lua_pop(L, 1);
    const int top = lua_gettop(L);
    // Without allowUserData the whole stream is refused, not just the userdata entry.
    EXPECT_EQ(Read(stream, false), 0);
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_EQ(Read(stream, true), static_cast<int>(stream.size()));
    lua_pushstring(L, "me");
    lua_rawget(L, -2);
    auto *block = static_cast<unsigned char *>(luaL_checkudata(L, -1, "GRuntimeInstance"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[7], 0x42);
    lua_settop(L, top);
    // A metatable name the registry does not hold refuses the stream.
    Bytes unknown = stream;
    // 4 + 1 + 1 + 8 = 14 is the offset of the first byte after the block, where the metatable's
    // four bytes begin.
    unknown[14] ^= 0xFF;
    EXPECT_EQ(Read(unknown, true), 0);
    EXPECT_EQ(lua_gettop(L), top);
    // A block over 255 bytes is left out.
    OnePair("big", [&] { lua_newuserdata(L, 256); });
    // The length at offset 5 is a single byte, so 256 is the first size that doesn't fit. The key
    // goes with its value and the stream is empty.
    EXPECT_EQ(Write(true), Bytes{0x00});
    lua_pop(L, 1);
}

TEST_F(TableStream, ATableInsideItselfIsWrittenWithoutItsCycle) {
    lua_newtable(L);
    lua_pushstring(L, "self");
    lua_pushvalue(L, -2);
    lua_rawset(L, -3);
    lua_pushstring(L, "inner");
    lua_newtable(L);
    lua_pushstring(L, "up");
    // From the top down the stack holds "up", the inner table, "inner" and the outer table, so -4
    // makes a cycle through two tables.
    lua_pushvalue(L, -4);
    lua_rawset(L, -3);
    lua_rawset(L, -3);
    const Bytes stream = Write(true);
    // Only the inner table, empty, is kept.
    EXPECT_EQ(stream, (Bytes{0xC4, 'i', 'n', 'n', 'e', 'r', 0, 0x85, 0x00, 0x00}));
    lua_pop(L, 1);
}

TEST_F(TableStream, BadStreamsAreRefusedWithTheStackUnchanged) {
    Bytes deep;
    for (int i = 0; i < 10000; ++i)
        deep.insert(deep.end(), {0xC4, 'k', 0, 0x85});
    // 10000 closing bytes for the nested tables and one for the outermost. The stream is complete,
    // so its depth is the reason for the refusal.
    deep.insert(deep.end(), 10001, 0x00);
    Bytes shallow;
    for (int i = 0; i < 8; ++i)
        shallow.insert(shallow.end(), {0xC4, 'k', 0, 0x85});
    shallow.insert(shallow.end(), 9, 0x00);
    const Bytes nan = {0xC4, 'k', 0, 0x83, 0x00, 0x00, 0xC0, 0x7F, 0x00};
    const struct {
        const char *what;
        Bytes stream;
    } bad[] = {
        {"nested 10000 deep", deep},
        {"ends after a key", {0xC4, 'k', 0, 0x00}},
        {"value first", {0x91, 0x00}},
        {"two keys", {0xC4, 'k', 0, 0xC4, 'j', 0, 0x00}},
        {"table key", {0xC5, 0x00, 0x91, 0x00}},
        {"unknown type", {0xC4, 'k', 0, 0x86, 0x00}},
        {"NaN", nan},
        {"no closing byte", {0xC4, 'k', 0, 0x91}},
        {"string without its zero", {0xC4, 'k', 'k'}},
        {"cut number", {0xC4, 'k', 0, 0x83, 0x00}},
        {"light userdata persistent", {0xC4, 'k', 0, 0x82, 1, 2, 3, 4, 5, 6, 7, 8, 0x00}},
    };
    // A marker below the reads: a refusal that popped too much or overwrote a slot would lose the
    // 7.
    lua_pushnumber(L, 7);
    const int top = lua_gettop(L);
    for (const auto &b : bad) {
        EXPECT_EQ(Read(b.stream, false), 0) << b.what;
        EXPECT_EQ(lua_gettop(L), top) << b.what;
        EXPECT_EQ(lua_tonumber(L, -1), 7.0f) << b.what;
    }
    // The same pattern at 8 levels is accepted: 8 * 4 + 9 = 41 bytes, all consumed.
    EXPECT_EQ(Read(shallow, false), static_cast<int>(shallow.size()));
    EXPECT_EQ(LuaRuntimeBase::DeserializeTable(L, nullptr, 0, true), 0u);
}

} // namespace
