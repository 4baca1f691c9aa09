// Script posts of arbitrary messages with arbitrary arguments: each input is
// a list of calls {binding index, argument count, arguments} (arguments as
// fuzz/support/ScriptArguments.hpp reads them). The posts
// are queued, the script heap is restored, then the queue is flushed to the
// script bindings on "Gameplay", which build each message's table.
#include "Lua/Core/LuaBindery.hpp"
#include "Lua/Core/LuaMessageBindings.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lua.hpp"
#include "eventsys/EventSys.hpp"
#include "fuzz/support/GameplayStart.hpp"
#include "fuzz/support/ScriptArguments.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

const char *const kClasses[] = {nullptr, "ISimable", "GWrapper<unsigned int>", "GWrapper<uint64_t>",
                                "GRuntimeInstance"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096)
        return 0;
    lua_State *L = TwFuzzScriptRuntime(false);
    const int top = lua_gettop(L);
    const uint8_t *at = data, *end = data + size;
    for (int calls = 0; end - at >= 2 && calls < 32; ++calls) {
        const GMessageKey &row = lua_bindings[*at++ % kNumMessageBindings];
        const int count = *at++ % 10;
        lua_pushcfunction(L, row.mMessageCallback);
        // Mostly to "Gameplay", where the bindings listen.
        lua_pushstring(L, count % 4 ? "Gameplay" : "Elsewhere");
        int pushed = 1;
        while (pushed < count &&
               TwFuzzPushArgument(L, at, end, kClasses, sizeof kClasses / sizeof kClasses[0]))
            ++pushed;
        Check(lua_pcall(L, pushed, LUA_MULTRET, 0) == 0);
        Check(lua_gettop(L) == top);
    }
    LuaRuntimeBase::mObj->ResetHeap();
    EventSys::Flush(0);
    Check(lua_gettop(L) == top && LuaRuntimeBase::mObj->GetDeliveryDepth() == 0);
    EventSys::ClearQueues(-1);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // Binding 0 is MNotifyTimer (a text), the others found by their rows.
    auto index = [](uint32_t kind) -> uint8_t {
        for (unsigned i = 0; i < kNumMessageBindings; ++i)
            if (lua_bindings[i].mMessageKey == kind)
                return static_cast<uint8_t>(i);
        return 0;
    };
    const uint8_t placement = index(EventSys::Hash32("MNotifyRacePlacement").Value);
    const uint8_t surface = index(EventSys::Hash32("MNotifySurfaceFX").Value);
    const std::vector<std::vector<uint8_t>> seeds = {
        {0, 2, 3, 5, 'h', 'e', 'l', 'l', 'o'},
        {0, 2, 2, 0x00, 0x00, 0xC0, 0x7F},
        {placement, 4, 3, 1, 'x', 6, 4, 1, 2, 3, 4, 5, 2, 0x66, 0x66, 0x7A, 0x40},
        {placement, 4, 0, 4, 2, 0x00, 0x00, 0x80, 0x7F},
        {surface, 2, 6, 4, 2, 0xEF, 0xBE, 0, 0},
        {surface, 2, 2, 0xCA, 0xF2, 0x49, 0x71},
    };
    for (const auto &s : seeds)
        add(s.data(), s.size());
}
