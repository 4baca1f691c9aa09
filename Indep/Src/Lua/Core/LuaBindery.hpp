#pragma once
// Game functions and objects as script values: function tables, class
// metatables kept in the registry under the class name, and the thunks that
// turn script arguments into native ones and results back.

#include <cstring>
#include <type_traits>
#include <utility>

#include "Lua/source/lib/lauxlib.hpp"
#include "Lua/source/lua.hpp"
#include "UTL/UTLListable.hpp"

class GRuntimeInstance;

// An object that binds its own class and answers for names of its own.
class ILuaBindable : public UTL::Listable<ILuaBindable, 20> {
public:
    static const char *_IIDName() { return "ILuaBindable"; }
    virtual ~ILuaBindable() = default;
    virtual void BindStaticMethods(lua_State *L) = 0;
    // Pushes the value of the name on top of the stack and returns how many
    // values it pushed; 0 when the name is not its own.
    virtual int DoCustomLookup(lua_State *L) = 0;
};

class LuaBindery {
public:
    static LuaBindery *fObj;
    static void Init();
    static void Shutdown();

    void BindToGameCode(lua_State *L);
    void BindCustomMethods(lua_State *L);
    lua_State *mBoundTo = nullptr;

    static void LoadMetatable(lua_State *L, const char *className);
    static void AttachMetatable(lua_State *L, const char *className);
    static void GetGlobalTable(lua_State *L, const char *tableName);
    static void SetInGlobalTable(lua_State *L, const char *tableName);
    static int DoCustomLookup(lua_State *L);
};

// An object value carries the object's native address.
template <class T> struct LuaClass;
template <> struct LuaClass<GRuntimeInstance> { static constexpr const char *kName = "GRuntimeInstance"; };

namespace LuaBind {

// The object of an object value of class T, or null: no userdata, another
// class's userdata or a block too small for an address.
template <class T> T *ToObject(lua_State *L, int index) {
    void *block = luaL_checkudata(L, index, LuaClass<T>::kName);
    if (!block || lua_userdatalen(L, index) < sizeof(T *))
        return nullptr;
    T *object;
    std::memcpy(&object, block, sizeof object);
    return object;
}

// Pushes a new object value for the object, or nil for null.
template <class T> void PushObject(lua_State *L, T *object) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    void *block = lua_newuserdata(L, sizeof(T *));
    std::memcpy(block, &object, sizeof object);
    LuaBindery::AttachMetatable(L, LuaClass<std::remove_cv_t<T>>::kName);
}

template <class T> struct Arg;
template <> struct Arg<bool> {
    static bool Get(lua_State *L, int i) { return lua_toboolean(L, i) != 0; }
    static void Push(lua_State *L, bool v) { lua_pushboolean(L, v); }
};
template <> struct Arg<int> {
    static int Get(lua_State *L, int i) {
        const float n = lua_tonumber(L, i);
        // Out of range truncates to the nearest end instead of undefined.
        if (!(n > -2147483648.0f))
            return n != n ? 0 : INT32_MIN;
        return n >= 2147483648.0f ? INT32_MAX : static_cast<int>(n);
    }
    static void Push(lua_State *L, int v) { lua_pushnumber(L, static_cast<float>(v)); }
};
template <> struct Arg<unsigned int> {
    static unsigned int Get(lua_State *L, int i) {
        const float n = lua_tonumber(L, i);
        if (!(n > 0.0f))
            return n <= -1.0f ? static_cast<unsigned int>(Arg<int>::Get(L, i)) : 0u;
        return n >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<unsigned int>(n);
    }
    static void Push(lua_State *L, unsigned int v) { lua_pushnumber(L, static_cast<float>(v)); }
};
template <> struct Arg<float> {
    static float Get(lua_State *L, int i) { return lua_tonumber(L, i); }
    static void Push(lua_State *L, float v) { lua_pushnumber(L, v); }
};
template <> struct Arg<const char *> {
    static const char *Get(lua_State *L, int i) {
        const int t = lua_type(L, i);
        return t == LUA_TSTRING || t == LUA_TNUMBER ? lua_tostring(L, i) : nullptr;
    }
    static void Push(lua_State *L, const char *v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
};
template <class T>
requires std::is_enum_v<T>
struct Arg<T> {
    static T Get(lua_State *L, int i) { return static_cast<T>(Arg<int>::Get(L, i)); }
    static void Push(lua_State *L, T v) { Arg<int>::Push(L, static_cast<int>(v)); }
};
template <class T> struct Arg<T *> {
    static T *Get(lua_State *L, int i) { return ToObject<std::remove_cv_t<T>>(L, i); }
    static void Push(lua_State *L, T *v) { PushObject(L, v); }
};

template <class T> using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

// Arguments come from positions first, first + 1, ...; extras are ignored.
template <class... A> struct Args {};
template <class F, class... A, size_t... I>
decltype(auto) CallWith([[maybe_unused]] lua_State *L, [[maybe_unused]] int first, F &f, Args<A...>,
                        std::index_sequence<I...>) {
    return f(Arg<Plain<A>>::Get(L, first + static_cast<int>(I))...);
}

template <class T> T LoadUpvalue(lua_State *L) {
    T value;
    std::memcpy(&value, lua_touserdata(L, lua_upvalueindex(1)), sizeof value);
    return value;
}

template <class R, class... A> int FunctionThunk(lua_State *L) {
    using Fn = R (*)(A...);
    Fn fn = reinterpret_cast<Fn>(reinterpret_cast<lua_UserFunc>(lua_touserdata(L, lua_upvalueindex(1))));
    auto call = [&](auto... a) { return fn(a...); };
    if constexpr (std::is_void_v<R>) {
        CallWith(L, 1, call, Args<A...>{}, std::index_sequence_for<A...>{});
        return 0;
    } else {
        Arg<Plain<R>>::Push(L, CallWith(L, 1, call, Args<A...>{}, std::index_sequence_for<A...>{}));
        return 1;
    }
}

// The receiver is argument 1 and must be an object value of its class; a dot
// call or another class's value gets the neutral result and no call.
template <class C, class M, class R, class... A> int MethodThunk(lua_State *L) {
    const M member = LoadUpvalue<M>(L);
    C *receiver = ToObject<std::remove_cv_t<C>>(L, 1);
    if constexpr (std::is_void_v<R>) {
        if (receiver) {
            auto call = [&](auto... a) { (receiver->*member)(a...); };
            CallWith(L, 2, call, Args<A...>{}, std::index_sequence_for<A...>{});
        }
        return 0;
    } else {
        if (!receiver) {
            Arg<Plain<R>>::Push(L, Plain<R>{});
            return 1;
        }
        auto call = [&](auto... a) { return (receiver->*member)(a...); };
        Arg<Plain<R>>::Push(L, CallWith(L, 2, call, Args<A...>{}, std::index_sequence_for<A...>{}));
        return 1;
    }
}

void PushClosure(lua_State *L, const char *name, lua_CFunction thunk, lua_UserFunc fn, const char *table);

} // namespace LuaBind

inline void BindRawFunction(lua_State *L, const char *name, lua_CFunction fn, const char *table) {
    LuaBind::PushClosure(L, name, fn, nullptr, table);
}

template <class... A>
void BindVoidFunction(lua_State *L, const char *name, void (*fn)(A...), const char *table) {
    LuaBind::PushClosure(L, name, &LuaBind::FunctionThunk<void, A...>, reinterpret_cast<lua_UserFunc>(fn),
                         table);
}

template <class R, class... A>
void BindFunction(lua_State *L, const char *name, R (*fn)(A...), const char *table) {
    LuaBind::PushClosure(L, name, &LuaBind::FunctionThunk<R, A...>, reinterpret_cast<lua_UserFunc>(fn),
                         table);
}

namespace LuaBind {
template <class M>
void StoreMethod(lua_State *L, const char *className, const char *method, M member, lua_CFunction thunk) {
    LuaBindery::LoadMetatable(L, className);
    lua_pushstring(L, method);
    std::memcpy(lua_newuserdata(L, sizeof member), &member, sizeof member);
    lua_pushcclosure(L, thunk, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}
} // namespace LuaBind

template <class C, class... A>
void BindVoidMethod(lua_State *L, const char *className, const char *method, void (C::*member)(A...)) {
    LuaBind::StoreMethod(L, className, method, member,
                         &LuaBind::MethodThunk<C, decltype(member), void, A...>);
}

// A member whose result scripts do not get.
template <class C, class R, class... A>
void BindVoidMethod(lua_State *L, const char *className, const char *method, R (C::*member)(A...)) {
    LuaBind::StoreMethod(L, className, method, member,
                         &LuaBind::MethodThunk<C, decltype(member), void, A...>);
}

template <class C, class R, class... A>
void BindMethod(lua_State *L, const char *className, const char *method, R (C::*member)(A...)) {
    LuaBind::StoreMethod(L, className, method, member, &LuaBind::MethodThunk<C, decltype(member), R, A...>);
}

template <class C, class R, class... A>
void BindMethod(lua_State *L, const char *className, const char *method, R (C::*member)(A...) const) {
    LuaBind::StoreMethod(L, className, method, member,
                         &LuaBind::MethodThunk<const C, decltype(member), R, A...>);
}

// global[name] = an object value for the object as it is now.
template <class T> void BindSingleton(lua_State *L, const char *name, T *object, const char *className) {
    lua_pushstring(L, name);
    std::memcpy(lua_newuserdata(L, sizeof object), &object, sizeof object);
    LuaBindery::LoadMetatable(L, className);
    lua_setmetatable(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}
