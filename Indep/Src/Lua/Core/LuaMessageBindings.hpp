#pragma once
// What the generated message bindings share: the sorted table of post
// functions scripts call by a message class's name, and the conversions
// between script values and the fields that need more than a cast.

#include <cstddef>
#include <cstdint>

#include "Lua/source/lua.hpp"
#include "Sim/common/SimHandles.hpp"
#include "eventsys/EventHash.hpp"

// One exported message class: its kind key and its post function.
struct GMessageKey {
    unsigned int mMessageKey;
    lua_CFunction mMessageCallback;
};

inline constexpr unsigned kNumMessageBindings = 150;

// Ascending by kind key, no key twice.
extern const GMessageKey lua_bindings[kNumMessageBindings];

// The row of the class whose kind key this is, or null.
const GMessageKey *FindMessageKey(unsigned int key);

// The port a post goes to: the hash of argument 1's text; 0 for no text or
// an empty one.
EventSys::Hash32 LuaMessagePort(lua_State *L);

// The handle a full userdata of at least 4 bytes holds; 0 for any other value.
HSIMABLE LuaMessageHandleArg(lua_State *L, int arg);

// A wrapped value of `width` bytes (4 or 8): a "GWrapper" userdata of that
// width gives its raw value, a number its integer value, anything else 0.
uint64_t LuaMessageWrappedArg(lua_State *L, int arg, size_t width);

// Table values: a handle of a live simable as an "ISimable" userdata, an
// object pointer as a userdata of its class, a non-zero wrapped value as a
// "GWrapper" userdata of its width; nil otherwise.
void LuaPushMessageHandle(lua_State *L, HSIMABLE handle);
void LuaPushMessageObject(lua_State *L, const void *object, const char *className);
void LuaPushMessageWrapped(lua_State *L, uint64_t value, size_t width);
