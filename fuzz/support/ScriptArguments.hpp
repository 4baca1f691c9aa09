#pragma once
// The gameplay script targets' runtime, and script arguments read from a fuzz input: nil, a boolean, a raw
// 32-bit float (NaN and infinities included), a text, a light userdata, a full userdata of any size with one
// of the given classes (or none), or a table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Lua/Core/LuaBindery.hpp"
#include "Lua/Core/LuaPostOffice.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lua.hpp"
#include "fuzz/support/GameplayStart.hpp"

// The script runtime the gameplay script targets share, made once: the
// gameplay start, a 256 KiB pool and the post office, with the game's
// bindings when asked, then the reset snapshot.
inline lua_State *TwFuzzScriptRuntime(bool bindGame) {
    if (!LuaRuntimeBase::mObj) {
        TwStartGameplayOnce();
        LuaRuntime::Init(0x40000);
        LuaPostOffice::Init();
        if (bindGame) {
            LuaBindery::Init();
            LuaBindery::fObj->BindToGameCode(LuaRuntimeBase::mObj->GetState());
        }
        LuaRuntimeBase::mObj->TakeResetSnapshot();
    }
    return LuaRuntimeBase::mObj->GetState();
}

// Reads one argument from the input and pushes it; false at the input's end.
// classes[0] may be null: a userdata with no metatable.
inline bool TwFuzzPushArgument(lua_State *L, const uint8_t *&at, const uint8_t *end,
                               const char *const *classes, size_t numClasses) {
    if (at >= end)
        return false;
    const uint8_t kind = *at++ % 8;
    switch (kind) {
    case 0:
        lua_pushnil(L);
        return true;
    case 1:
        lua_pushboolean(L, at < end && (*at++ & 1));
        return true;
    case 2: {
        float n = 0;
        if (end - at < 4)
            return false;
        std::memcpy(&n, at, 4);
        at += 4;
        lua_pushnumber(L, n);
        return true;
    }
    case 3: {
        if (at >= end)
            return false;
        const size_t want = *at++;
        const size_t length = std::min<size_t>(want, static_cast<size_t>(end - at));
        lua_pushlstring(L, reinterpret_cast<const char *>(at), length);
        at += length;
        return true;
    }
    case 4:
        lua_pushlightuserdata(L, const_cast<uint8_t *>(at));
        return true;
    case 7:
        lua_newtable(L);
        return true;
    default: {
        if (end - at < 2)
            return false;
        const size_t want = *at++ % 17;
        const size_t length = std::min<size_t>(want, static_cast<size_t>(end - at - 1));
        const char *cls = classes[*at++ % numClasses];
        void *block = lua_newuserdata(L, length);
        std::memcpy(block, at, length);
        at += length;
        if (cls)
            LuaBindery::AttachMetatable(L, cls);
        return true;
    }
    }
}
