/*
 * Builds chunks from assembler text, runs them in a given state and turns what happens into an
 * Outcome that tests can compare and print. Call writes a Function to its byte image and hands it
 * to CallImage, which loads it, pushes the arguments, makes a protected call and reads results or
 * the error message off the stack. The remaining helpers leave one new value on the stack or bind
 * a global.
 */
#include "ScriptTestSupport.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ScriptTest {

bool operator==(const Outcome &a, const Outcome &b) {
    return a.status == b.status && a.values == b.values && a.message == b.message;
}

std::ostream &operator<<(std::ostream &out, const Outcome &o) {
    out << "status " << o.status;
    if (o.status != 0)
        return out << " \"" << o.message << "\"";
    out << " {";
    for (size_t i = 0; i < o.values.size(); i++)
        out << (i ? ", " : "") << o.values[i];
    return out << "}";
}

Function Asm(const std::string &text) {
    Function f;
    luasm::WriteOptions options;
    std::string error;
    if (!luasm::Parse(text, f, options, error)) {
        ADD_FAILURE() << error << "\n" << text;
        return Function();
    }
    return f;
}

int CountPushed(lua_State *L, const Pusher &args) {
    int before = lua_gettop(L);
    // An empty std::function throws when called, so no pusher means no arguments.
    if (args)
        args(L);
    return lua_gettop(L) - before;
}

Outcome CallImage(lua_State *L, const luasm::Bytes &image, const Pusher &args, const char *name) {
    Outcome o;
    int top = lua_gettop(L);
    o.status = luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), name);
    if (o.status == 0) {
        int n = CountPushed(L, args);
        // The protected call removes the function and its n arguments, leaving either all results
        // or one message from top + 1 upwards.
        o.status = lua_pcall(L, n, LUA_MULTRET, 0);
    }
    if (o.status != 0) {
        o.message = luasm::ValueText(L, -1);
    } else {
        for (int i = top + 1; i <= lua_gettop(L); i++)
            o.values.push_back(luasm::ValueText(L, i));
    }
    lua_settop(L, top);
    return o;
}

Outcome Call(lua_State *L, const Function &f, const Pusher &args, const char *name) {
    return CallImage(L, luasm::Write(f), args, name);
}

Outcome Results(std::vector<std::string> values) {
    Outcome o;
    o.values = std::move(values);
    return o;
}

Outcome Failure(int status, std::string message) {
    Outcome o;
    o.status = status;
    o.message = std::move(message);
    return o;
}

namespace {

int Recorder(lua_State *L) {
    std::string s = lua_tostring(L, lua_upvalueindex(1));
    s += "(";
    for (int i = 1; i <= lua_gettop(L); i++) {
        if (i > 1)
            s += ",";
        // The exact type is tested because lua_isstring also accepts numbers, which would then be
        // quoted.
        if (lua_type(L, i) == LUA_TSTRING)
            s += "\"" + std::string(lua_tostring(L, i)) + "\"";
        else
            s += luasm::ValueText(L, i);
    }
    s += ")";
    lua_pushstring(L, s.c_str());
    return 1;
}

} // namespace

void PushRecorder(lua_State *L, const char *name) {
    lua_pushstring(L, name);
    lua_pushcclosure(L, Recorder, 1);
}

void PushWithMeta(lua_State *L, const char *event, const Pusher &handler) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, event);
    // The handler must push exactly one value, or index -3 is no longer the metatable.
    handler(L);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
}

void SetGlobal(lua_State *L, const char *name, lua_CFunction f) {
    lua_pushstring(L, name);
    lua_pushcfunction(L, f);
    lua_settable(L, LUA_GLOBALSINDEX);
}

} // namespace ScriptTest
