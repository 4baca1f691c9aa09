#pragma once
// Shared by the script machine's tests: a state in its own heap, chunks
// built with luasm and called with arguments pushed by the test, and small
// host functions that scripts use to report what ran.

#include "Lua/source/lib/lauxlib.hpp"
#include "Lua/source/lua.hpp"
#include "tools/lib/LuaAssembler.hpp"
#include "tools/lib/LuaHeap.hpp"
#include "tools/lib/LuaRun.hpp"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace ScriptTest {

using luasm::Function;
using Pusher = std::function<void(lua_State *)>;

struct State {
    LuaHeap heap;
    lua_State *L;
    explicit State(size_t limit = size_t(64) << 20) : heap(limit) { L = heap.Open(); }
    ~State() { heap.Close(L); }
    State(const State &) = delete;
    State &operator=(const State &) = delete;
};

struct Outcome {
    int status = 0;
    std::vector<std::string> values; // results as `luasm run` prints them
    std::string message;             // the error message when status is not 0
};
bool operator==(const Outcome &a, const Outcome &b);
std::ostream &operator<<(std::ostream &out, const Outcome &o);

// The function of an assembler text (a failed test and an empty function
// when it does not parse).
Function Asm(const std::string &text);

// Loads the chunk under `name`, pushes the arguments and calls it (all
// results); the stack is back at its height afterwards.
Outcome Call(lua_State *L, const Function &f, const Pusher &args = {}, const char *name = "=Handler");
// The same with the outcome of the load alone when it fails.
Outcome CallImage(lua_State *L, const luasm::Bytes &image, const Pusher &args = {},
                  const char *name = "=Handler");
int CountPushed(lua_State *L, const Pusher &args);

Outcome Results(std::vector<std::string> values);
Outcome Failure(int status, std::string message);

// A host closure that returns "name(type,type,...)" of its arguments.
void PushRecorder(lua_State *L, const char *name);
// A new table whose metatable has `event` set to what `handler` pushes.
void PushWithMeta(lua_State *L, const char *event, const Pusher &handler);
// Binds f as a global.
void SetGlobal(lua_State *L, const char *name, lua_CFunction f);

} // namespace ScriptTest
