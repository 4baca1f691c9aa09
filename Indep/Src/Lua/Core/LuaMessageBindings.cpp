/*
 * Moves handles, wrapped integers and object pointers across the script boundary as raw bytes
 * inside Lua userdata. The reading functions give 0 for an argument of an unsuitable type, and the
 * pushing functions turn 0 or null into nil, so an absent value stays absent in both directions.
 * The two sides must agree on the block size, and wrappers also on the metatable name, which both
 * take from WrapperName.
 */
#include "Lua/Core/LuaMessageBindings.hpp"

#include <cstring>

#include "Interfaces/Simables/ISimable.hpp"
#include "Lua/Core/LuaBindery.hpp"
#include "Lua/source/lib/lauxlib.hpp"
#include "Nokra/bFloatToInt.hpp"

EventSys::Hash32 LuaMessagePort(lua_State *L) {
    const char *port = LuaBind::Arg<const char *>::Get(L, 1);
    return port && *port ? EventSys::Hash32(port) : EventSys::Hash32();
}

HSIMABLE LuaMessageHandleArg(lua_State *L, int arg) {
    uint32_t handle = 0;
    // Only a full userdata has a block to read; a light one is a bare address.
    if (lua_type(L, arg) == LUA_TUSERDATA && lua_userdatalen(L, arg) >= sizeof handle)
        std::memcpy(&handle, lua_touserdata(L, arg), sizeof handle);
    return static_cast<HSIMABLE>(handle);
}

namespace {

const char *WrapperName(size_t width) {
    return width == 8 ? "GWrapper<uint64_t>" : "GWrapper<unsigned int>";
}

} // namespace

uint64_t LuaMessageWrappedArg(lua_State *L, int arg, size_t width) {
    if (width != 4 && width != 8)
        return 0;
    switch (lua_type(L, arg)) {
    case LUA_TUSERDATA: {
        uint64_t value = 0;
        // Size and metatable must both match the asked width: an 8-byte wrapper read with width 4
        // gives 0, not its low half.
        if (lua_userdatalen(L, arg) == width && luaL_checkudata(L, arg, WrapperName(width)))
            std::memcpy(&value, lua_touserdata(L, arg), width);
        return value;
    }
    case LUA_TNUMBER:
        return bFloatToUInt(lua_tonumber(L, arg));
    default:
        return 0;
    }
}

void LuaPushMessageHandle(lua_State *L, HSIMABLE handle) {
    if (handle == HSIMABLE{} || !ISimable::FindInstance(handle)) {
        lua_pushnil(L);
        return;
    }
    void *block = lua_newuserdata(L, sizeof handle);
    std::memcpy(block, &handle, sizeof handle);
    LuaBindery::AttachMetatable(L, "ISimable");
}

void LuaPushMessageObject(lua_State *L, const void *object, const char *className) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    // The block holds the pointer, not a copy of the object, so the script's value is usable only
    // as long as the object lives.
    void *block = lua_newuserdata(L, sizeof object);
    std::memcpy(block, &object, sizeof object);
    LuaBindery::AttachMetatable(L, className);
}

void LuaPushMessageWrapped(lua_State *L, uint64_t value, size_t width) {
    if ((width != 4 && width != 8) || value == 0) {
        lua_pushnil(L);
        return;
    }
    void *block = lua_newuserdata(L, width);
    std::memcpy(block, &value, width); // little-endian: the low bytes for 4
    LuaBindery::AttachMetatable(L, WrapperName(width));
}
