#pragma once
// Scripted gameplay in tests: handler chunks built from a list of calls,
// wrapped so that running the chunk defines the handler's global function
// "h_%08X", as vault data for the vault writer; and the script host of a
// gameplay session (runtime, post office, bindings, snapshot) with "Log" and
// "Dump", host functions through which handlers report what they saw.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Gameplay/GRuntimeInstance.hpp"
#include "Lua/Core/LuaAttributes.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lua.hpp"
#include "tools/lib/LZWriter.hpp"
#include "tools/lib/LuaAssembler.hpp"
#include "tools/lib/LuaRun.hpp"

namespace ScriptedHandlers {

// One argument of a call: a text, a number, a boolean, or a handler
// parameter (0 the activity, 1 the message table, 2 the variables).
struct Arg {
    enum Kind { kText, kNumber, kParam, kBool } mKind;
    std::string mText;
    float mNumber = 0;
    int mParam = 0;
};
inline Arg T(const std::string &text) {
    return {Arg::kText, text, 0, 0};
}
inline Arg N(float n) {
    return {Arg::kNumber, {}, n, 0};
}
inline Arg P(int param) {
    return {Arg::kParam, {}, 0, param};
}
inline Arg B(bool b) {
    return {Arg::kBool, {}, 0, b ? 1 : 0};
}

// A call of a global function, or of "Table.Function".
struct Call {
    std::string mFunction;
    std::vector<Arg> mArgs;
};

// Log(tag, message, variables, activity): the usual report.
inline Call Log(const std::string &tag) {
    return {"Log", {T(tag), P(1), P(2), P(0)}};
}

// function(activity, message, vars) making the calls in order.
inline luasm::Function Body(const std::vector<Call> &calls) {
    luasm::Function f;
    f.numparams = 3;
    size_t widest = 0;
    for (const Call &c : calls)
        widest = std::max(widest, c.mArgs.size());
    f.maxStack = static_cast<int>(4 + widest);
    for (const Call &c : calls) {
        const size_t dot = c.mFunction.find('.');
        f.ABx(OP_GETGLOBAL, 3, f.K(c.mFunction.substr(0, dot)));
        if (dot != std::string::npos)
            f.ABC(OP_GETTABLE, 3, 3, luasm::Function::RK(f.K(c.mFunction.substr(dot + 1))));
        int r = 4;
        for (const Arg &a : c.mArgs) {
            if (a.mKind == Arg::kText)
                f.ABx(OP_LOADK, r, f.K(a.mText));
            else if (a.mKind == Arg::kNumber)
                f.ABx(OP_LOADK, r, f.K(a.mNumber));
            else if (a.mKind == Arg::kBool)
                f.ABC(OP_LOADBOOL, r, a.mParam, 0);
            else
                f.ABC(OP_MOVE, r, a.mParam, 0);
            ++r;
        }
        f.ABC(OP_CALL, 3, static_cast<int>(c.mArgs.size()) + 1, 1);
    }
    return f;
}

inline std::string FunctionName(uint32_t key) {
    return luasm::HandlerGlobal(key);
}

// The chunk whose main function assigns the body to "h_%08X" of the key, as
// the disc builder wraps it.
inline luasm::Bytes Wrapped(uint32_t key, const luasm::Function &body) {
    luasm::Bytes image;
    std::string error;
    // An empty chunk: the handler then never runs, which its test sees.
    if (!luasm::WrapHandler(body, key, "=Handler", {}, image, error))
        std::fprintf(stderr, "ScriptedHandlers: the handler cannot be wrapped: %s\n", error.c_str());
    return image;
}

inline std::string Hex(const std::vector<uint8_t> &bytes) {
    static const char *const kDigits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out.empty() ? "-" : out;
}

// A handler collection of the vault writer: state and owner by collection
// name, the message kind, the chunk as one LZ block.
inline std::string HandlerWithChunk(const std::string &name, const std::string &state,
                                    const std::string &owner, uint32_t kind, const luasm::Bytes &chunk,
                                    const std::string &more = "") {
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", kind);
    return "collection gameplay " + name +
           " parent messagehandler\nTemplate 0\nTemplateBinding 2\nstateref " + state + "\nhandler_owner " +
           owner + "\nmessage_id " + id + "\nbytecode " + Hex(LZWriteBlock(chunk)) + "\n" + more;
}

// The same with the chunk of a body making the calls.
inline std::string Handler(const std::string &name, const std::string &state, const std::string &owner,
                           uint32_t kind, const std::vector<Call> &calls, const std::string &more = "") {
    return HandlerWithChunk(name, state, owner, kind, Wrapped(Attrib::StringToKey(name.c_str()), Body(calls)),
                            more);
}

// What the handlers reported, one line each: the tag, then ":" and the
// message's Name when it has one, ":" and the variables' count (which Log
// raises by one), "@" and the activity's Name.
struct Report {
    std::vector<std::string> mLines;
    std::vector<const void *> mMessageTables, mVariables;
    // Called with each tag before it is noted.
    std::function<void(const std::string &)> mHook;
};
inline Report *&CurrentReport() {
    static Report *report = nullptr;
    return report;
}

inline int LogFromScript(lua_State *L) {
    Report *report = CurrentReport();
    if (!report)
        return 0;
    std::string line = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "?";
    if (report->mHook)
        report->mHook(line);
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushstring(L, "Name");
        lua_rawget(L, 2);
        if (lua_type(L, -1) == LUA_TSTRING)
            line += std::string(":") + lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    report->mMessageTables.push_back(lua_topointer(L, 2));
    report->mVariables.push_back(lua_topointer(L, 3));
    if (lua_type(L, 3) == LUA_TTABLE) {
        lua_pushstring(L, "count");
        lua_rawget(L, 3);
        const int count = static_cast<int>(lua_tonumber(L, -1)) + 1;
        lua_pop(L, 1);
        lua_pushstring(L, "count");
        lua_pushnumber(L, static_cast<float>(count));
        lua_rawset(L, 3);
        line += ":" + std::to_string(count);
    }
    if (GRuntimeInstance *activity = LuaBind::ToObject<GRuntimeInstance>(L, 4))
        line += std::string("@") + (activity->Name() ? activity->Name() : "?");
    report->mLines.push_back(line);
    return 0;
}

// Dump(tag, message): the line "tag{key=value,...}" of the message table's
// entries in key order (numbers as %g).
inline Call Dump(const std::string &tag) {
    return {"Dump", {T(tag), P(1)}};
}

inline int DumpFromScript(lua_State *L) {
    Report *report = CurrentReport();
    if (!report || lua_type(L, 2) != LUA_TTABLE)
        return 0;
    std::vector<std::string> entries;
    lua_pushnil(L);
    while (lua_next(L, 2)) {
        std::string entry = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "?";
        char number[32];
        switch (lua_type(L, -1)) {
        case LUA_TNUMBER:
            std::snprintf(number, sizeof number, "%g", static_cast<double>(lua_tonumber(L, -1)));
            entry += std::string("=") + number;
            break;
        case LUA_TBOOLEAN:
            entry += lua_toboolean(L, -1) ? "=true" : "=false";
            break;
        case LUA_TSTRING:
            entry += std::string("=\"") + lua_tostring(L, -1) + "\"";
            break;
        case LUA_TUSERDATA:
            // A userdata by the class its metatable is registered under.
            if (lua_getmetatable(L, -1)) {
                lua_rawget(L, LUA_REGISTRYINDEX);
                entry +=
                    std::string("=<") + (lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "?") + ">";
                lua_pop(L, 1);
            } else {
                entry += "=<>";
            }
            break;
        default:
            entry += "=?";
            break;
        }
        entries.push_back(entry);
        lua_pop(L, 1);
    }
    std::sort(entries.begin(), entries.end());
    std::string line = (lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "?") + std::string("{");
    for (size_t i = 0; i < entries.size(); ++i)
        line += (i ? "," : "") + entries[i];
    report->mLines.push_back(line + "}");
    return 0;
}

// The script side of a gameplay session, made in the game's order; the
// snapshot is taken with "Log" bound.
class ScriptHost {
public:
    // With `attributes`, scripts also read runtime objects' attributes by
    // field, as the game's scripts do.
    explicit ScriptHost(unsigned int pool = 204800, unsigned int reserve = 12288, bool attributes = false)
        : mAttributes(attributes) {
        CurrentReport() = &mReport;
        LuaRuntime::Init(pool, reserve);
        LuaPostOffice::Init();
        LuaBindery::Init();
        if (attributes)
            LuaAttributes::Init();
        lua_State *L = State();
        LuaBindery::fObj->BindToGameCode(L);
        if (attributes && LuaAttributes::fObj)
            LuaAttributes::fObj->BindAccessors(L);
        lua_pushstring(L, "Log");
        lua_pushcclosure(L, &LogFromScript, 0);
        lua_rawset(L, LUA_GLOBALSINDEX);
        lua_pushstring(L, "Dump");
        lua_pushcclosure(L, &DumpFromScript, 0);
        lua_rawset(L, LUA_GLOBALSINDEX);
        LuaRuntimeBase::mObj->TakeResetSnapshot();
    }
    ~ScriptHost() {
        if (mAttributes)
            LuaAttributes::Shutdown();
        LuaBindery::Shutdown();
        LuaPostOffice::Shutdown();
        LuaRuntime::Shutdown();
        CurrentReport() = nullptr;
    }
    ScriptHost(const ScriptHost &) = delete;
    ScriptHost &operator=(const ScriptHost &) = delete;

    static lua_State *State() { return LuaRuntimeBase::mObj->GetState(); }
    Report mReport;
    bool mAttributes = false;
};

} // namespace ScriptedHandlers
