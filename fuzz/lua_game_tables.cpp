// Script calls of the small game tables with arbitrary arguments: each input
// is a list of calls {entry index, argument count, arguments} (arguments as
// fuzz/support/ScriptArguments.hpp reads them). Every call must
// return without a script error and leave the stack as it was (each runs
// inside a delivery, as scripts do, so a heap reset waits); the queued
// events and posts are then processed.
#include "Lua/Core/LuaBindery.hpp"
#include "Lua/Core/LuaPostOffice.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/Torqueway/LuaGameTableData.hpp"
#include "Lua/source/lua.hpp"
#include "eventsys/EventSys.hpp"
#include "fuzz/support/GameplayStart.hpp"
#include "fuzz/support/ScriptArguments.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

constexpr unsigned kNumEntries = sizeof LuaGameTableData::kEntries / sizeof LuaGameTableData::kEntries[0];

// Userdata a script can be handed: no class, a handle, an attribute key. A
// value holding an object's address is made only by the game for its own
// objects, so no input forges one.
const char *const kClasses[] = {nullptr, "ISimable", "GWrapper<unsigned int>"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096)
        return 0;
    lua_State *L = TwFuzzScriptRuntime(true);
    const int top = lua_gettop(L);
    const uint8_t *at = data, *end = data + size;
    for (int calls = 0; end - at >= 2 && calls < 32; ++calls) {
        const LuaGameTableData::Entry &e = LuaGameTableData::kEntries[*at++ % kNumEntries];
        const int count = *at++ % 8;
        lua_pushstring(L, e.mTable);
        lua_gettable(L, LUA_GLOBALSINDEX);
        lua_pushstring(L, e.mName);
        lua_gettable(L, -2);
        lua_insert(L, -2);
        lua_pop(L, 1);
        Check(lua_type(L, -1) == LUA_TFUNCTION);
        int pushed = 0;
        while (pushed < count &&
               TwFuzzPushArgument(L, at, end, kClasses, sizeof kClasses / sizeof kClasses[0]))
            ++pushed;
        // Scripts run inside a message's delivery: a heap reset they ask for
        // waits for its end.
        LuaRuntimeBase::mObj->BeginDelivery();
        const int status = lua_pcall(L, pushed, 0, 0);
        if (status)
            std::fprintf(stderr, "%s.%s: %s\n", e.mTable, e.mName, lua_tostring(L, -1));
        Check(status == 0);
        Check(lua_gettop(L) == top);
        LuaRuntimeBase::mObj->EndDelivery();
    }
    LuaRuntimeBase::mObj->ResetHeap();
    EventSys::Flush(0);
    Check(lua_gettop(L) == top && LuaRuntimeBase::mObj->GetDeliveryDepth() == 0);
    EventSys::ClearQueues(-1);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    auto index = [](const char *table, const char *name) -> uint8_t {
        for (unsigned i = 0; i < kNumEntries; ++i)
            if (!std::strcmp(LuaGameTableData::kEntries[i].mTable, table) &&
                !std::strcmp(LuaGameTableData::kEntries[i].mName, name))
                return static_cast<uint8_t>(i);
        return 0;
    };
    const uint8_t play = index("NIS", "Play"), flag = index("Audio", "SetFlag"),
                  looping = index("HUD", "ShowLoopingMessage"), random = index("Math", "RandomInt"),
                  coast = index("Racer", "ForceCoast");
    const std::vector<std::vector<uint8_t>> seeds = {
        {play, 4, 0, 3, 0, 3, 9, 'C', 'o', 'u', 'n', 't', 'd', 'o', 'w', 'n', 2, 0, 0, 0x80, 0xBF},
        {play, 3, 5, 4, 1, 3, 5, 'I', 'n', 't', 'r', 'o', 3, 5, 'I', 'n', 't', 'r', 'o'},
        {flag, 2, 3, 10, 'e', 'S', 'Y', 'S', '_', 'E', 'r', 'r', 'o', 'r', 1, 1},
        {looping, 2, 3, 9, 'L', 'A', 'N', 'G', 'U', 'A', 'G', 'E', '_', 2, 0x00, 0x00, 0xC0, 0x7F},
        {random, 1, 2, 0x00, 0x00, 0x80, 0xCF, random, 1, 2, 0, 0, 0, 0},
        {coast, 1, 2, 0x00, 0x00, 0xC6, 0x42},
    };
    for (const auto &s : seeds)
        add(s.data(), s.size());
}
