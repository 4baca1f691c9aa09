/*
 * Lets Lua scripts read the attributes of GRuntimeInstance objects through metatable handlers. A
 * field read turns the name into a key, fetches the attribute from the object and goes to
 * PushAttributeValue, which picks a push function by the attribute's type. The type table is
 * filled once, in the constructor, so the attribute database must exist before Init. An array
 * attribute becomes a small userdata of object and key, and is looked up again at each access.
 */
#include "Lua/Core/LuaAttributes.hpp"

#include "AttribSys/AttribStringKey.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Lua/Core/LuaBindery.hpp"
#include "Nokra/bPtr32.hpp"

#include <cstring>

LuaAttributes *LuaAttributes::fObj = nullptr;

namespace {

// Must equal LuaClass<GRuntimeInstance>::kName, under which PushObject attaches its metatable;
// otherwise the handlers would sit on a table that object values do not carry.
constexpr const char *kInstanceMeta = "GRuntimeInstance";
constexpr const char *kArrayMeta = "LuaAttribArrayInfo";

template <class T> T Element(const LuaAttribAccessInfo &info) {
    return info.mAttribute.Get<T>(static_cast<uint32_t>(info.mAttribIndex));
}

// Scripts get numbers as float, so integers beyond 2^24 are rounded: 16777217 arrives as 16777216.
template <class T> void PushNumber(const LuaAttribAccessInfo &info) {
    lua_pushnumber(info.mLuaState, static_cast<float>(Element<T>(info)));
}

void PushAttribValueFloat(const LuaAttribAccessInfo &info) {
    PushNumber<float>(info);
}
void PushAttribValueDouble(const LuaAttribAccessInfo &info) {
    PushNumber<double>(info);
}
void PushAttribValueInt64(const LuaAttribAccessInfo &info) {
    PushNumber<int64_t>(info);
}
void PushAttribValueInt32(const LuaAttribAccessInfo &info) {
    PushNumber<int32_t>(info);
}
void PushAttribValueInt16(const LuaAttribAccessInfo &info) {
    PushNumber<int16_t>(info);
}
void PushAttribValueInt8(const LuaAttribAccessInfo &info) {
    PushNumber<int8_t>(info);
}
void PushAttribValueUInt64(const LuaAttribAccessInfo &info) {
    PushNumber<uint64_t>(info);
}
void PushAttribValueUInt32(const LuaAttribAccessInfo &info) {
    PushNumber<uint32_t>(info);
}
void PushAttribValueUInt16(const LuaAttribAccessInfo &info) {
    PushNumber<uint16_t>(info);
}
void PushAttribValueUInt8(const LuaAttribAccessInfo &info) {
    PushNumber<uint8_t>(info);
}
// Pushed with an explicit length because a lone char has no terminator; a zero char becomes a
// string of length 1, not an empty one.
void PushAttribValueChar(const LuaAttribAccessInfo &info) {
    const char c = Element<char>(info);
    lua_pushlstring(info.mLuaState, &c, 1);
}
// The database's bool is one byte: only its own bytes are read.
void PushAttribValueBool(const LuaAttribAccessInfo &info) {
    // The type's size decides how much is read: 4 bytes or more are tested as a uint32_t, anything
    // smaller as one byte. Without a database one byte is assumed.
    const uint32_t size =
        Attrib::Database::sThis ? Attrib::Database::sThis->GetTypeDesc(info.mAttribute.GetType()).mSize : 1;
    const bool value = size >= 4 ? Element<uint32_t>(info) != 0 : Element<uint8_t>(info) != 0;
    lua_pushboolean(info.mLuaState, value);
}
// Text values hold 32-bit pointers into the loaded data.
void PushAttribValueText(const LuaAttribAccessInfo &info) {
    const char *text = Element<bPtr32<const char>>(info).get();
    if (text)
        lua_pushstring(info.mLuaState, text);
    else
        lua_pushnil(info.mLuaState);
}
// Does not read the stored value: the object comes from the instance's connections, by key and
// element index. No instance or no connection gives nil.
void PushAttribValueRefSpec(const LuaAttribAccessInfo &info) {
    GRuntimeInstance *connected =
        info.mRuntimeInstance ? info.mRuntimeInstance->GetConnectedInstance(
                                    info.mAttribute.GetKey(), static_cast<uint32_t>(info.mAttribIndex))
                              : nullptr;
    LuaBind::PushObject(info.mLuaState, connected);
}
// Unlike a null char*, which becomes nil, a key without text becomes an empty string.
void PushAttribValueStringKey(const LuaAttribAccessInfo &info) {
    const char *text = Element<Attrib::StringKey>(info).GetString();
    lua_pushstring(info.mLuaState, text ? text : "");
}

struct AccessorRow {
    const char *mTypeName;
    void (*mPush)(const LuaAttribAccessInfo &);
    void (*mSet)(const LuaAttribAccessInfo &);
};

// By the names the attribute database gives its types; no type has a set function.
const AccessorRow kAccessorRows[16] = {
    {"float", &PushAttribValueFloat, nullptr},
    {"double", &PushAttribValueDouble, nullptr},
    {"long_long", &PushAttribValueInt64, nullptr},
    {"int", &PushAttribValueInt32, nullptr},
    {"short", &PushAttribValueInt16, nullptr},
    {"signed_char", &PushAttribValueInt8, nullptr},
    {"unsigned_long_long", &PushAttribValueUInt64, nullptr},
    {"unsigned_int", &PushAttribValueUInt32, nullptr},
    {"unsigned_short", &PushAttribValueUInt16, nullptr},
    {"unsigned_char", &PushAttribValueUInt8, nullptr},
    {"char", &PushAttribValueChar, nullptr},
    {"bool", &PushAttribValueBool, nullptr},
    {"char*", &PushAttribValueText, nullptr},
    {"GCollectionKey", &PushAttribValueRefSpec, nullptr},
    {"Attrib::RefSpec", &PushAttribValueRefSpec, nullptr},
    {"Attrib::StringKey", &PushAttribValueStringKey, nullptr},
};

// luaL_argerror raises a Lua error and does not return, so callers use the result without a null
// check.
GRuntimeInstance *CheckInstance(lua_State *L, int arg) {
    GRuntimeInstance *object = LuaBind::ToObject<GRuntimeInstance>(L, arg);
    if (!object)
        luaL_argerror(L, arg, "GRuntimeInstance expected");
    return object;
}

// The size is checked before the cast so that a shorter block is not read past its end.
LuaAttribArrayInfo *CheckArray(lua_State *L, int arg) {
    void *block = luaL_checkudata(L, arg, kArrayMeta);
    if (!block || lua_userdatalen(L, arg) < sizeof(LuaAttribArrayInfo))
        luaL_argerror(L, arg, "LuaAttribArrayInfo expected");
    return static_cast<LuaAttribArrayInfo *>(block);
}

// Numbers count as names, so obj[5] looks up "5"; lua_tostring also turns that stack slot into a
// string. Other types give key 0.
Attrib::Key KeyOf(lua_State *L, int arg) {
    const int type = lua_type(L, arg);
    const char *name = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, arg) : nullptr;
    return name ? Attrib::StringToKey(name) : 0;
}

int GRuntimeInstanceMeta__index(lua_State *L) {
    GRuntimeInstance *object = CheckInstance(L, 1);
    const Attrib::Key key = KeyOf(L, 2);
    const Attrib::Attribute attribute = object->Get(key);
    if (!attribute.IsValid()) {
        // An attribute wins over a connection of the same name, since connections are tried only
        // when the attribute is invalid. If neither exists, PushAttributeValue pushes nil for the
        // invalid attribute.
        if (GRuntimeInstance *connected = object->GetConnectedInstance(key, 0)) {
            LuaBind::PushObject(L, connected);
            return 1;
        }
    }
    if (LuaAttributes::fObj)
        LuaAttributes::fObj->PushAttributeValue({L, object, attribute, 0, 3}, false);
    else
        lua_pushnil(L);
    return 1;
}

int GRuntimeInstanceMeta__newindex(lua_State *L) {
    GRuntimeInstance *object = CheckInstance(L, 1);
    const Attrib::Attribute attribute = object->Get(KeyOf(L, 2));
    if (LuaAttributes::fObj)
        LuaAttributes::fObj->SetAttributeValue({L, object, attribute, 0, 3});
    return 0;
}

// Needed because PushObject creates a new userdata at each push, so two values for one object
// would otherwise compare as different.
int GRuntimeInstanceMeta__eq(lua_State *L) {
    const GRuntimeInstance *a = CheckInstance(L, 1);
    const GRuntimeInstance *b = CheckInstance(L, 2);
    lua_pushboolean(L, IsSameInstance(a, b));
    return 1;
}

int LuaAttribArrayInfoMeta__index(lua_State *L) {
    const LuaAttribArrayInfo *array = CheckArray(L, 1);
    GRuntimeInstance *object = array->mRuntimeInstance;
    const Attrib::Attribute attribute = object ? object->Get(array->mAttributeKey) : Attrib::Attribute();
    // Tests the actual type, so a numeric string is not taken as an index: array["1"] gives nil.
    if (lua_type(L, 2) != LUA_TNUMBER) {
        const char *name = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
        if (name && std::strcmp(name, "Count") == 0)
            lua_pushnumber(L, static_cast<float>(attribute.GetLength()));
        else
            lua_pushnil(L);
        return 1;
    }
    const int i = LuaBind::Arg<int>::Get(L, 2);
    // Scripts count from 1 and the attribute from 0: array[1] reads element 0, array[3] element 2.
    // Zero and negative indexes stop here, before Element casts the index to unsigned.
    if (i >= 1 && LuaAttributes::fObj)
        LuaAttributes::fObj->PushAttributeValue({L, object, attribute, i - 1, 3}, true);
    else
        lua_pushnil(L);
    return 1;
}

// Without this handler Lua would raise an error on assignment to the userdata; with it the
// assignment is ignored.
int LuaAttribArrayInfoMeta__newindex(lua_State *) {
    return 0;
}

int LuaAttribArrayInfoMeta__eq(lua_State *L) {
    const LuaAttribArrayInfo *a = CheckArray(L, 1);
    const LuaAttribArrayInfo *b = CheckArray(L, 2);
    lua_pushboolean(L, IsSameInstance(a->mRuntimeInstance, b->mRuntimeInstance) &&
                           a->mAttributeKey == b->mAttributeKey);
    return 1;
}

// Expects the metatable on top of the stack and leaves it there. The name and function lie above
// it, hence -3.
void SetMetaFunction(lua_State *L, const char *name, lua_CFunction fn) {
    lua_pushstring(L, name);
    lua_pushcfunction(L, fn);
    lua_rawset(L, -3);
}

} // namespace

void LuaAttributes::Init() {
    if (!fObj)
        fObj = new LuaAttributes;
}

// Handlers already installed in a Lua state stay there, which is why they test fObj before using
// it.
void LuaAttributes::Shutdown() {
    delete fObj;
    fObj = nullptr;
}

LuaAttributes::LuaAttributes() {
    if (Attrib::Database::sThis)
        fGameplayClass = Attrib::Database::sThis->GetClass(Attrib::Gen::gameplay::ClassKey());
    BuildAttributeTypeTable();
}

void LuaAttributes::BuildAttributeTypeTable() {
    const Attrib::Database *db = Attrib::Database::sThis;
    if (!db)
        return;
    for (uint32_t i = 0; i < db->GetNumIndexedTypes(); ++i) {
        const Attrib::TypeDesc &desc = db->GetIndexedTypeDesc(i);
        // Adds an entry for each indexed type even when no row matches its name, so lookups must
        // test the function pointer as well as the presence of the entry.
        LuaAttribAccessors &accessors = fTypeAccessors[desc.mType];
        for (const AccessorRow &row : kAccessorRows)
            if (desc.mName && std::strcmp(desc.mName, row.mTypeName) == 0) {
                accessors.mPushAttrib = row.mPush;
                accessors.mSetAttrib = row.mSet;
            }
    }
}

void LuaAttributes::BindAccessors(lua_State *L) {
    // Creating the metatable points __index at the table itself; the next line replaces that with
    // the handler. A later LoadMetatable finds the table present and leaves the handler alone.
    LuaBindery::LoadMetatable(L, kInstanceMeta);
    SetMetaFunction(L, "__index", &GRuntimeInstanceMeta__index);
    SetMetaFunction(L, "__newindex", &GRuntimeInstanceMeta__newindex);
    SetMetaFunction(L, "__eq", &GRuntimeInstanceMeta__eq);
    lua_pop(L, 1);
    LuaBindery::LoadMetatable(L, kArrayMeta);
    SetMetaFunction(L, "__index", &LuaAttribArrayInfoMeta__index);
    SetMetaFunction(L, "__newindex", &LuaAttribArrayInfoMeta__newindex);
    SetMetaFunction(L, "__eq", &LuaAttribArrayInfoMeta__eq);
    lua_pop(L, 1);
    mBoundTo = L;
}

void LuaAttributes::PushAttributeValue(const LuaAttribAccessInfo &info, bool asElement) const {
    lua_State *L = info.mLuaState;
    if (!info.mAttribute.IsValid()) {
        lua_pushnil(L);
        return;
    }
    const Attrib::Definition *def =
        fGameplayClass ? fGameplayClass->GetDefinition(info.mAttribute.GetKey()) : nullptr;
    // The first read of an array attribute yields a handle; indexing that handle comes back with
    // asElement true and gets the element. Without the flag, array[1] would give another handle.
    // When fGameplayClass is null no attribute counts as an array.
    if (def && def->IsArray() && !asElement) {
        auto *array = static_cast<LuaAttribArrayInfo *>(lua_newuserdata(L, sizeof(LuaAttribArrayInfo)));
        // A plain pointer without ownership: the object must outlive the script's handle.
        array->mRuntimeInstance = info.mRuntimeInstance;
        array->mAttributeKey = info.mAttribute.GetKey();
        LuaBindery::AttachMetatable(L, kArrayMeta);
        return;
    }
    // Uses find, since operator[] would insert an entry for an unknown type and cannot be called
    // in a const method.
    auto it = fTypeAccessors.find(info.mAttribute.GetType());
    if (it == fTypeAccessors.end() || !it->second.mPushAttrib) {
        lua_pushnil(L);
        return;
    }
    it->second.mPushAttrib(info);
}

void LuaAttributes::SetAttributeValue(const LuaAttribAccessInfo &info) const {
    auto it = fTypeAccessors.find(info.mAttribute.GetType());
    if (it != fTypeAccessors.end() && it->second.mSetAttrib)
        it->second.mSetAttrib(info);
}

bool IsSameInstance(const GRuntimeInstance *a, const GRuntimeInstance *b) {
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // Tried in both directions so the order of operands does not matter. A copy equals its parent,
    // but two copies of one parent are unequal, as neither is the other's parent.
    if (a->IsDynamic() && Attrib::GetCollectionParent(a->GetConstCollection()) == b->GetConstCollection())
        return true;
    return b->IsDynamic() && Attrib::GetCollectionParent(b->GetConstCollection()) == a->GetConstCollection();
}
