// Errors: the named forms of type errors, positions, the error handler,
// statuses 1, 4 and 5, and what a protected call leaves behind.

#include "Lua/source/lstate.hpp"
#include "ScriptTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace ScriptTest;

namespace {

// One case of the table: the script is assembled from text, called with whatever args pushes, and
// must fail with exactly message. An empty args pushes nothing. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct Row {
    const char *name;
    std::string text;
    Pusher args;
    std::string message;
};
// googletest finds this through Row's namespace and prints a failing row by its name instead of
// its raw bytes.
void PrintTo(const Row &r, std::ostream *out) {
    *out << r.name;
}

// luaL_argerror raises and does not return, so the complaint comes whatever was passed. A plain
// call reports it as #2; in a method call self is left out of the count and it becomes #1.
int BadArg2(lua_State *L) {
    return luaL_argerror(L, 2, "number expected");
}

// In a method call, argument 1 less the uncounted self gives 0, which is reported as a bad self
// and not as a numbered argument.
int BadArg1(lua_State *L) {
    return luaL_argerror(L, 1, "number expected");
}

// luaL_error puts the calling function's position in front of the text. Where the script has no
// line above 0 the prefix is left out and plain boom 7 remains.
int Boom(lua_State *L) {
    return luaL_error(L, "boom %d", 7);
}

int CallNil(lua_State *L) {
    lua_pushnil(L);
    lua_call(L, 0, 0);
    return 0;
}

std::vector<Row> Rows() {
    // The name in a message is found by going back from the failing instruction to the one that
    // loaded the register: GETGLOBAL gives a global, GETTABLE a field, SELF a method, and a MOVE
    // is followed to its source. Long sources are cut: the path of 69 characters keeps its last 52
    // behind three dots (43 d and /race.lua), the text of 50 x keeps its first 43.
    return {
        {"Local",
         "function\n source \"=Handler\"\n local \"x\" 0 3\n LOADNIL 0 0 @1\n CALL 0 1 1 @2\nend",
         {},
         "Handler:2: attempt to call local `x' (a nil value)"},
        {"Global",
         "function\n source \"=Handler\"\n const \"nosuch\"\n GETGLOBAL 0 K0 @5\n CALL 0 1 1 @5\nend",
         {},
         "Handler:5: attempt to call global `nosuch' (a nil value)"},
        {"Field",
         "function\n source \"=Handler\"\n const \"b\"\n const \"c\"\n NEWTABLE 0 0 0 @1\n GETTABLE 1 0 K0 "
         "@1\n"
         " GETTABLE 1 1 K1 @1\nend",
         {},
         "Handler:1: attempt to index field `b' (a nil value)"},
        {"FieldWithARegisterKey",
         "function\n source \"=Handler\"\n const \"b\"\n NEWTABLE 0 0 0\n LOADK 2 K0\n GETTABLE 1 0 2\n"
         " CALL 1 1 1\nend",
         {},
         "Handler:0: attempt to call field `?' (a nil value)"},
        {"Method",
         "function\n source \"=Handler\"\n maxstack 3\n const \"m\"\n NEWTABLE 0 0 0 @3\n SELF 1 0 K0 @3\n"
         " CALL 1 2 1 @3\nend",
         {},
         "Handler:3: attempt to call method `m' (a nil value)"},
        {"Unnamed",
         "function\n source \"=Handler\"\n const 1\n LOADK 0 K0\n CALL 0 1 1\nend",
         {},
         "Handler:0: attempt to call a number value"},
        {"NameThroughAMove",
         "function\n source \"=Handler\"\n const \"g\"\n GETGLOBAL 0 K0\n MOVE 1 0\n CALL 1 1 1\nend",
         {},
         "Handler:0: attempt to call global `g' (a nil value)"},
        {"ArithmeticNamesTheSecondWhenTheFirstConverts",
         "function\n source \"=Handler\"\n maxstack 3\n const \"10\"\n const \"x\"\n LOADK 0 K0\n GETGLOBAL "
         "1 K1\n"
         " ADD 2 0 1\nend",
         {},
         "Handler:0: attempt to perform arithmetic on global `x' (a nil value)"},
        {"ArithmeticNamesTheFirstWhenItDoesNotConvert",
         "function\n source \"=Handler\"\n maxstack 3\n const \"y\"\n const \"abc\"\n GETGLOBAL 0 K0\n LOADK "
         "1 K1\n"
         " ADD 2 0 1\nend",
         {},
         "Handler:0: attempt to perform arithmetic on global `y' (a nil value)"},
        {"ArithmeticOnAConstantHasNoName",
         "function\n source \"=Handler\"\n const \"abc\"\n const 1\n ADD 0 K0 K1\nend",
         {},
         "Handler:0: attempt to perform arithmetic on a string value"},
        {"ConcatNamesTheValueThatIsNoString",
         "function\n source \"=Handler\"\n maxstack 3\n const \"t\"\n const \"a\"\n GETGLOBAL 0 K0\n LOADK 1 "
         "K1\n"
         " CONCAT 2 0 1\nend",
         {},
         "Handler:0: attempt to concatenate global `t' (a nil value)"},
        {"IndexANumber",
         "function\n source \"=Handler\"\n const 1\n const \"a\"\n LOADK 0 K0\n GETTABLE 1 0 K1\nend",
         {},
         "Handler:0: attempt to index a number value"},
        {"NilKey",
         "function\n source \"=Handler\"\n maxstack 3\n NEWTABLE 0 0 0\n LOADNIL 1 1\n SETTABLE 0 1 1\nend",
         {},
         "Handler:0: table index is nil"},
        {"NaNKey",
         "function\n source \"=Handler\"\n const 0\n NEWTABLE 0 0 0\n DIV 1 K0 K0\n SETTABLE 0 1 K0\nend",
         {},
         "Handler:0: table index is NaN"},
        {"FileSource",
         "function\n source \"@scripts/race.lua\"\n LOADNIL 0 0 @7\n CALL 0 1 1 @7\nend",
         {},
         "scripts/race.lua:7: attempt to call a nil value"},
        {"LongFileSourceKeepsItsEnd",
         "function\n source \"@" + std::string(60, 'd') + "/race.lua\"\n LOADNIL 0 0 @7\n CALL 0 1 1 @7\nend",
         {},
         "..." + std::string(43, 'd') + "/race.lua:7: attempt to call a nil value"},
        {"TextSourceShowsItsFirstLine",
         "function\n source \"x = 1\\ny = 2\"\n LOADNIL 0 0 @2\n CALL 0 1 1 @2\nend",
         {},
         "[string \"x = 1...\"]:2: attempt to call a nil value"},
        {"LongTextSourceIsCut",
         "function\n source \"" + std::string(50, 'x') + "\"\n LOADNIL 0 0 @2\n CALL 0 1 1 @2\nend",
         {},
         "[string \"" + std::string(43, 'x') + "...\"]:2: attempt to call a nil value"},
        {"AbsentSource",
         "function\n LOADNIL 0 0 @2\n CALL 0 1 1 @2\nend",
         {},
         "?:2: attempt to call a nil value"},
        {"ArgumentError",
         "function\n source \"=Handler\"\n const \"check\"\n GETGLOBAL 0 K0 @4\n CALL 0 1 1 @4\nend",
         [](lua_State *L) { SetGlobal(L, "check", BadArg2); },
         "Handler:4: bad argument #2 to `check' (number expected)"},
        {"ArgumentErrorOfAMethodDoesNotCountSelf",
         "function\n source \"=Handler\"\n maxstack 3\n const \"check\"\n params 1\n SELF 1 0 K0 @4\n"
         " CALL 1 2 1 @4\nend",
         [](lua_State *L) {
             // The table goes in as parameter 1, register 0. SELF copies it to register 2 and puts
             // the method in register 1, so check gets the table as its one argument. lua_rawset
             // takes key and value off again, leaving just the table for the call.
             lua_newtable(L);
             lua_pushstring(L, "check");
             lua_pushcfunction(L, BadArg2);
             lua_rawset(L, -3);
         },
         "Handler:4: bad argument #1 to `check' (number expected)"},
        {"BadSelf",
         "function\n source \"=Handler\"\n maxstack 3\n const \"check\"\n params 1\n SELF 1 0 K0 @4\n"
         " CALL 1 2 1 @4\nend",
         [](lua_State *L) {
             lua_newtable(L);
             lua_pushstring(L, "check");
             lua_pushcfunction(L, BadArg1);
             lua_rawset(L, -3);
         },
         "Handler:4: calling `check' on bad self (number expected)"},
        {"ArgumentErrorInAnIndexHandlerHasNoName",
         "function\n source \"=Handler\"\n params 1\n const \"k\"\n GETTABLE 1 0 K0 @6\nend",
         [](lua_State *L) {
             PushWithMeta(L, "__index", [](lua_State *S) { lua_pushcfunction(S, BadArg1); });
         },
         "Handler:6: bad argument #1 to `?' (number expected)"},
        {"HostErrorWithPosition",
         "function\n source \"=Handler\"\n const \"boom\"\n GETGLOBAL 0 K0 @9\n CALL 0 1 1 @9\nend",
         [](lua_State *L) { SetGlobal(L, "boom", Boom); }, "Handler:9: boom 7"},
        {"HostErrorWithoutLineHasNoPosition",
         "function\n source \"=Handler\"\n const \"boom\"\n GETGLOBAL 0 K0\n CALL 0 1 1\nend",
         [](lua_State *L) { SetGlobal(L, "boom", Boom); }, "boom 7"},
        {"CallFromHostCodeHasNoNameNorPosition",
         "function\n source \"=Handler\"\n const \"callnil\"\n GETGLOBAL 0 K0 @3\n CALL 0 1 1 @3\nend",
         [](lua_State *L) { SetGlobal(L, "callnil", CallNil); }, "attempt to call a nil value"},
        {"ForLimit",
         "function\n source \"=Handler\"\n maxstack 3\n const 1\n LOADK 0 K0\n LOADNIL 1 1\n LOADK 2 K0\n"
         " SUB 0 0 2\n JMP L\nB:\nL:\n FORLOOP 0 B\nend",
         {},
         "Handler:0: `for' limit must be a number"},
        {"ForStep",
         "function\n source \"=Handler\"\n maxstack 3\n const 1\n const \"x\"\n LOADK 0 K0\n LOADK 1 K0\n"
         " LOADK 2 K1\n JMP L\nB:\nL:\n FORLOOP 0 B\nend",
         {},
         "Handler:0: `for' step must be a number"},
    };
}

// The instantiated suite is called Script/Errors, which keeps it apart from the plain tests below
// that use the name Errors without this fixture.
class Errors : public ::testing::TestWithParam<Row> {};

TEST_P(Errors, HaveTheirExactText) {
    State s;
    const Row &row = GetParam();
    EXPECT_EQ(Call(s.L, Asm(row.text), row.args), Failure(LUA_ERRRUN, row.message)) << row.text;
}

INSTANTIATE_TEST_SUITE_P(Script, Errors, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row> &info) {
                             return std::string(info.param.name);
                         });

// A table constructor in an endless loop fills any pool.
const char *kEndlessTables = "function\n L:\n NEWTABLE 0 0 0\n JMP L\nend";

TEST(Errors, MemoryExhaustionIsStatus4AndLeavesAWorkingState) {
    State s(1 << 20);
    EXPECT_EQ(Call(s.L, Asm(kEndlessTables)), Failure(LUA_ERRMEM, "not enough memory"));
    // The same state goes on with its limit raised from 1 MiB to 64 MiB, so the second script has
    // room whatever the first left behind.
    s.heap.SetLimit(size_t(64) << 20);
    EXPECT_EQ(Call(s.L, Asm("function\n const 2\n ADD 0 K0 K0\n RETURN 0 2\nend")), Results({"4"}));
}

// The number at index 1 would turn a runtime error into status 5, as in the next test. Status 4
// with the plain message shows that the handler was not tried.
TEST(Errors, MemoryErrorSkipsTheHandler) {
    State s(1 << 20);
    lua_State *L = s.L;
    lua_pushnumber(L, 0); // a handler that is no function
    luasm::Bytes image = luasm::Write(Asm(kEndlessTables));
    ASSERT_EQ(luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "=x"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRMEM);
    EXPECT_STREQ(lua_tostring(L, -1), "not enough memory");
}

TEST(Errors, HandlerThatIsNoFunctionGivesStatus5) {
    State s;
    lua_State *L = s.L;
    lua_pushnumber(L, 0);
    luasm::Bytes image = luasm::Write(Asm("function\n LOADNIL 0 0\n CALL 0 1 1\nend"));
    ASSERT_EQ(luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "=x"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRERR);
    EXPECT_STREQ(lua_tostring(L, -1), "error in error handling");
    // The number at index 1 stays, and the message takes the chunk's slot, index 2.
    EXPECT_EQ(lua_gettop(L), 2);
}

// Its own error calls the handler again, which fails again, so the calls nest until the limit on
// host calls ends them with status 5.
int FailingHandler(lua_State *L) {
    return luaL_error(L, "handler fails too");
}

TEST(Errors, HandlerThatFailsEndsInStatus5) {
    State s;
    lua_State *L = s.L;
    lua_pushcfunction(L, FailingHandler);
    luasm::Bytes image = luasm::Write(Asm("function\n LOADNIL 0 0\n CALL 0 1 1\nend"));
    ASSERT_EQ(luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "=x"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRERR);
    EXPECT_STREQ(lua_tostring(L, -1), "error in error handling");
    // The nesting count is back: ordinary calls work again.
    lua_settop(L, 0);
    EXPECT_EQ(Call(L, Asm("function\n const 2\n ADD 0 K0 K0\n RETURN 0 2\nend")), Results({"4"}));
}

// Runs before anything unwinds: the failing script frame is still there.
int InspectingHandler(lua_State *L) {
    lua_Debug ar;
    int level = 0;
    // lua_getstack returns 0 for the first level that does not exist, so level ends as the number
    // of active functions: the handler at 0 and the failed chunk at 1 make 2.
    while (lua_getstack(L, level, &ar))
        level++;
    lua_getstack(L, 1, &ar);
    lua_getinfo(L, "Sl", &ar);
    lua_pushfstring(L, "handled at depth %d line %d: %s", level, ar.currentline, lua_tostring(L, 1));
    return 1;
}

TEST(Errors, HandlerRunsOnTheFailingStackAndReplacesTheMessage) {
    State s;
    lua_State *L = s.L;
    lua_pushcfunction(L, InspectingHandler);
    luasm::Bytes image =
        luasm::Write(Asm("function\n source \"=Handler\"\n LOADNIL 0 0 @4\n CALL 0 1 1 @4\nend"));
    ASSERT_EQ(luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "=x"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "handled at depth 2 line 4: Handler:4: attempt to call a nil value");
}

TEST(Errors, UpvaluesKeepTheirValuesAtTheError) {
    State s;
    lua_State *L = s.L;
    // The MOVE 0 0 after CLOSURE is no copy: it binds upvalue 0 to register 0 of this function.
    // The register holds 5 when f is made and 6 when the call of the nil global fails, and until
    // then the upvalue still points into the stack.
    Function f = Asm(R"(
function
  maxstack 3
  const 5
  const "f"
  const 6
  const "nosuch"
  LOADK 0 K0
  CLOSURE 1 P0
  MOVE 0 0
  SETGLOBAL 1 K1
  LOADK 0 K2
  GETGLOBAL 2 K3
  CALL 2 1 1
  function
    nups 1
    GETUPVAL 0 0
    RETURN 0 2
  end
end)");
    EXPECT_EQ(Call(L, f).status, LUA_ERRRUN);
    // Overwrite the slots the failed frame used.
    for (int i = 0; i < 10; i++)
        lua_pushnumber(L, 99);
    lua_settop(L, 0);
    lua_pushstring(L, "f");
    lua_gettable(L, LUA_GLOBALSINDEX);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    // 6 is the value at the error. 5 would mean a copy taken when the closure was made, 99 an
    // upvalue still pointing at a reused stack slot.
    EXPECT_EQ(lua_tonumber(L, -1), 6);
}

TEST(Errors, StackHeightAfterAProtectedCall) {
    State s;
    lua_State *L = s.L;
    luasm::Bytes ok = luasm::Write(Asm("function\n params 2\n RETURN 0 3\nend"));
    luasm::Bytes bad = luasm::Write(Asm("function\n params 2\n CALL 0 1 1\nend"));
    lua_pushnumber(L, 100); // below the call, untouched
    for (int round = 0; round < 2; round++) {
        const luasm::Bytes &image = round == 0 ? ok : bad;
        ASSERT_EQ(luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "=x"), 0);
        lua_pushnil(L);
        lua_pushnumber(L, 2);
        // The good chunk returns two values to a caller asking for one; the bad one calls its nil
        // parameter while 3 results are asked for. A failed call does not pad its results, so both
        // rounds end at height 2.
        int status = lua_pcall(L, 2, round == 0 ? 1 : 3, 0);
        EXPECT_EQ(status, round == 0 ? 0 : LUA_ERRRUN);
        // One result (truncated), or the message in the function's slot.
        EXPECT_EQ(lua_gettop(L), 2);
        EXPECT_EQ(lua_tonumber(L, 1), 100);
        lua_settop(L, 1);
    }
}

int ErrorObject(lua_State *L) {
    lua_newtable(L);
    lua_pushstring(L, "code");
    lua_pushnumber(L, 42);
    lua_rawset(L, -3);
    // Raises the table on top of the stack itself, with no position added and no change to text.
    return lua_error(L);
}

TEST(Errors, ErrorObjectsAreRaisedAsTheyAre) {
    State s;
    lua_State *L = s.L;
    lua_pushcfunction(L, ErrorObject);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
    ASSERT_EQ(lua_type(L, -1), LUA_TTABLE);
    lua_pushstring(L, "code");
    lua_rawget(L, -2);
    EXPECT_EQ(lua_tonumber(L, -1), 42);
}

// Each level goes through lua_call and so nests on the host's stack. The function is looked up by
// name, so the global must be set before the first call.
int Recurse(lua_State *L) {
    lua_pushstring(L, "recurse");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_call(L, 0, 0);
    return 0;
}

TEST(Errors, NestedHostCallsStopAtTheLimit) {
    State s;
    lua_State *L = s.L;
    SetGlobal(L, "recurse", Recurse);
    lua_pushcfunction(L, Recurse);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "C stack overflow");
}

// f(n) = f(n) + 1 through an upvalue: never returns.
const char *kDeepRecursion = R"(
function
  source "=Handler"
  maxstack 2
  CLOSURE 0 P0
  MOVE 0 0
  CALL 0 1 2
  RETURN 0 2
  function
    nups 1
    const 1
    GETUPVAL 0 0
    CALL 0 1 2
    ADD 0 0 K0
    RETURN 0 2
  end
end)";

// The closure captures the register it is stored in, which is how it finds itself. The ADD after
// the inner call still needs its frame, so the frames pile up until the limit.
TEST(Errors, ScriptRecursionStopsWithStackOverflowAndRecovers) {
    State s;
    EXPECT_EQ(Call(s.L, Asm(kDeepRecursion)), Failure(LUA_ERRRUN, "Handler:0: stack overflow"));
    // The call records shrank back: the same overflow is an ordinary error again.
    EXPECT_EQ(Call(s.L, Asm(kDeepRecursion)), Failure(LUA_ERRRUN, "Handler:0: stack overflow"));
}

int Throws(lua_State *) {
    throw std::runtime_error("not the machine's");
}

TEST(Errors, ForeignExceptionsPassThroughAndLeaveAWorkingState) {
    State s;
    lua_State *L = s.L;
    Function f = Asm("function\n const \"throws\"\n GETGLOBAL 0 K0\n CALL 0 1 1\nend");
    SetGlobal(L, "throws", Throws);
    EXPECT_THROW(Call(L, f), std::runtime_error);
    // These are what a protected call changes while it runs. If the exception left one of them
    // raised, later calls would start too deep and meet the limits early.
    EXPECT_EQ(L->protectedDepth, 0);
    EXPECT_EQ(L->ci, L->base_ci);
    EXPECT_EQ(L->nCcalls, 0);
    lua_settop(L, 0);
    EXPECT_EQ(Call(L, Asm("function\n const 2\n ADD 0 K0 K0\n RETURN 0 2\nend")), Results({"4"}));
}

// Returning from here resumes nothing: the library then ends the process with a failure code.
int Panic(lua_State *L) {
    std::fprintf(stderr, "panic: %s\n", lua_tostring(L, -1));
    return 0;
}

// EXPECT_EXIT runs the block in a child process, so the exit does not end the test program, and
// matches the pattern against the child's stderr, where Panic writes.
TEST(ErrorsDeathTest, ErrorOutsideAProtectedCallPanicsAndExits) {
    EXPECT_EXIT(
        {
            State s;
            lua_atpanic(s.L, Panic);
            lua_pushnil(s.L);
            lua_call(s.L, 0, 0);
        },
        ::testing::ExitedWithCode(1), "panic: attempt to call a nil value");
}

} // namespace
