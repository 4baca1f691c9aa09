#pragma once
// Reader of precompiled chunks: header, the tree of function records and
// the verifier run on each function as soon as its code is read.

#include "Lua/source/lobject.hpp"

#include <cstddef>

// Reads the image (whose first byte is the signature's escape byte) into
// a prototype tree; raises "... in NAME" errors naming the chunk.
Proto *luaU_undump(lua_State *L, const char *image, size_t size, const char *chunkname);

// The chunk name as messages show it.
const char *luaU_chunkname(const char *chunkname);

constexpr char LUA_SIGNATURE[] = "\x1bLua";
constexpr int LUAC_VERSION = 0x50;
constexpr lua_Number TEST_NUMBER = 31415926.0f;
