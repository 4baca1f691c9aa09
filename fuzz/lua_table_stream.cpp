// Table streams over arbitrary bytes: each is read in both flavours into a
// runtime whose heap is restored after every input. A refused stream leaves
// the stack as it was; an accepted one pushes one table, which writes out
// again into a stream that reads back to the same length.
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lib/lauxlib.hpp"
#include "Lua/source/lua.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

lua_State *Runtime() {
    if (!LuaRuntimeBase::mObj) {
        LuaRuntime::Init(0x100000);
        lua_State *L = LuaRuntimeBase::mObj->GetState();
        luaL_newmetatable(L, "GRuntimeInstance");
        lua_pop(L, 1);
        LuaRuntimeBase::mObj->TakeResetSnapshot();
    }
    return LuaRuntimeBase::mObj->GetState();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    lua_State *L = Runtime();
    const std::vector<unsigned char> in(data, data + size);
    for (bool allowUserData : {false, true}) {
        const int top = lua_gettop(L);
        const unsigned int used = LuaRuntimeBase::DeserializeTable(
            L, in.data(), static_cast<unsigned int>(in.size()), allowUserData);
        if (used == 0) {
            Check(lua_gettop(L) == top);
            continue;
        }
        Check(used <= size && lua_gettop(L) == top + 1 && lua_type(L, -1) == LUA_TTABLE);
        std::vector<unsigned char> out(LuaRuntimeBase::SerializeTable(L, nullptr, allowUserData));
        Check(LuaRuntimeBase::SerializeTable(L, out.data(), allowUserData) == out.size());
        lua_pop(L, 1);
        Check(LuaRuntimeBase::DeserializeTable(L, out.data(), static_cast<unsigned int>(out.size()),
                                               allowUserData) == out.size());
        lua_settop(L, top);
    }
    LuaRuntimeBase::mObj->ResetHeap();
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    static const std::vector<std::vector<uint8_t>> seeds = {
        {0xE4, 0xE4, 0xB9, 0x02, 0x00, 0x91, 0x00},
        {0xC4, 'd', 'o', 'n', 'e', 0x00, 0x91, 0x00},
        {0xC4, 'k', 0, 0x83, 0x00, 0x00, 0x48, 0x43, 0xC3, 0x00, 0, 0, 0x40, 0xA3, 0xFF, 0x00},
        {0xC4, 't', 0, 0x85, 0xE3, 0x05, 0x84, 'x', 0, 0x00, 0x00},
        {0xC4, 'u', 0, 0x87, 4, 1, 2, 3, 4, 0, 0, 0, 0, 0xC1, 0x82, 1, 2, 3, 4, 5, 6, 7, 8, 0x00},
        {0x00},
    };
    for (const auto &s : seeds)
        add(s.data(), s.size());
}
