// Globals made on first use: a name beginning with 'E' fires the exported
// event of that name, one beginning with 'M' posts the message of that name;
// the rest go to the bindable objects.

#include "Lua/Core/LuaBindery.hpp"
#include "Lua/Core/LuaEventFields.hpp"
#include "Lua/Core/LuaMessageBindings.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Nokra/bPtr32.hpp"
#include "eventsys/EventData.hpp"
#include "eventsys/EventRegistry.hpp"

#include <cstdint>
#include <cstring>

static_assert(LuaEventFields::kRows[8].mType == EventSys::FieldType::Float);
static_assert(LuaEventFields::kRows[5].mType == EventSys::FieldType::Int32);
static_assert(LuaEventFields::kRows[4].mType == EventSys::FieldType::UInt32);
static_assert(LuaEventFields::kRows[10].mType == EventSys::FieldType::Hash32);
static_assert(LuaEventFields::kRows[12].mType == EventSys::FieldType::Text);
static_assert(LuaEventFields::kRows[1].mType == EventSys::FieldType::UInt8);
static_assert(LuaEventFields::kRows[2].mType == EventSys::FieldType::UInt16);

namespace {

using LuaBind::Arg;

// Defined results for numbers out of range or NaN, as the 32-bit thunks give.
int64_t ToInt64(float n) {
    if (!(n > -9.2233720e18f))
        return n != n ? 0 : INT64_MIN;
    return n >= 9.2233720e18f ? INT64_MAX : static_cast<int64_t>(n);
}

uint64_t ToUInt64(float n) {
    if (!(n > 0.0f))
        return n <= -1.0f ? static_cast<uint64_t>(ToInt64(n)) : 0u;
    return n >= 1.8446744e19f ? UINT64_MAX : static_cast<uint64_t>(n);
}

const LuaEventFields::Row *EventFieldRow(uint32_t type) {
    for (const LuaEventFields::Row &r : LuaEventFields::kRows)
        if (r.mType == type)
            return &r;
    return nullptr;
}

// Writes one event field from argument `arg`; false for a type scripts
// cannot give.
bool WriteEventField(lua_State *L, int arg, const LuaEventFields::Row &row, uint8_t *at) {
    using namespace LuaEventFields;
    uint64_t bits = 0;
    switch (row.mConversion) {
    case kTruncated:
        bits = row.mBytes == 8 ? static_cast<uint64_t>(ToInt64(lua_tonumber(L, arg)))
                               : static_cast<uint64_t>(static_cast<int64_t>(Arg<int>::Get(L, arg)));
        break;
    case kUnsigned:
        bits = row.mBytes == 8 ? ToUInt64(lua_tonumber(L, arg)) : Arg<unsigned int>::Get(L, arg);
        break;
    case kFloat: {
        const float f = lua_tonumber(L, arg);
        uint32_t w;
        std::memcpy(&w, &f, 4);
        bits = w;
        break;
    }
    case kDouble: {
        const double d = lua_tonumber(L, arg);
        std::memcpy(&bits, &d, 8);
        break;
    }
    case kHash32: {
        const char *s = Arg<const char *>::Get(L, arg);
        bits = s ? EventSys::Hash32(s).Value : 0;
        break;
    }
    case kHash64: {
        const char *s = Arg<const char *>::Get(L, arg);
        bits = s ? EventSys::Hash64(s).Value : 0;
        break;
    }
    case kText:
        // The event copies the text when it is made, from an arena offset:
        // the script heap lies in the arena, and may be restored before the
        // event queue is flushed.
        bits = bArenaOffset(Arg<const char *>::Get(L, arg));
        break;
    default:
        return false;
    }
    std::memcpy(at, &bits, row.mBytes); // little-endian: the low bytes
    return true;
}

// Events are put together here before they are made.
alignas(16) uint8_t gEventStaticData[256];

int LuaEventBinding(lua_State *L) {
    const char *name = lua_tostring(L, lua_upvalueindex(1));
    if (!name || name[0] != 'E')
        return 0;
    const EventSys::EventDef *def = EventSys::Registry::LookupEvent(EventSys::Hash32(name));
    if (!def || !def->Construct || !(def->Properties & EventSys::kEventDef_Scriptable) ||
        static_cast<uint32_t>(lua_gettop(L)) != def->StaticFieldsCount || def->StaticDataSize > 256)
        return 0;
    uint8_t *data = gEventStaticData;
    std::memset(data, 0, sizeof gEventStaticData);
    std::memcpy(data, &def->ID, 4);
    uint32_t at = 4;
    for (uint32_t i = 0; i < def->StaticFieldsCount; ++i) {
        const EventSys::FieldDef &f = def->StaticFields[i];
        const LuaEventFields::Row *row = f.Type ? EventFieldRow(f.Type) : nullptr;
        if (!row || at + row->mBytes > sizeof gEventStaticData ||
            !WriteEventField(L, static_cast<int>(i) + 1, *row, data + at))
            return 0;
        at += f.Size;
    }
    EventSys::DynamicData dynamic;
    std::memset(static_cast<void *>(&dynamic), 0, sizeof dynamic);
    def->Construct(reinterpret_cast<const EventSys::StaticData *>(data), &dynamic);
    return 0;
}

} // namespace

int LuaRuntimeBase::HandleGlobalIndex(lua_State *L) {
    lua_CFunction fn = nullptr;
    const int type = lua_type(L, -1);
    const char *name = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, -1) : nullptr;
    if (name && name[0] == 'E') {
        fn = &LuaEventBinding;
    } else if (name && name[0] == 'M') {
        if (const GMessageKey *row = FindMessageKey(EventSys::Hash32(name).Value))
            fn = row->mMessageCallback;
    }
    if (fn) {
        const int key = lua_gettop(L);
        lua_pushvalue(L, key);
        lua_pushvalue(L, key);
        lua_pushcclosure(L, fn, 1);
        lua_settable(L, LUA_GLOBALSINDEX);
        lua_pushvalue(L, key);
        lua_rawget(L, LUA_GLOBALSINDEX);
        return 1;
    }
    const int n = LuaBindery::DoCustomLookup(L);
    if (n > 0)
        return n;
    lua_pushnil(L);
    return 1;
}

void LuaRuntimeBase::InstallGlobalIndex(lua_State *L) {
    lua_newtable(L);
    lua_pushstring(L, "__index");
    lua_pushcfunction(L, &HandleGlobalIndex);
    lua_rawset(L, -3);
    lua_setmetatable(L, LUA_GLOBALSINDEX);
}
