// Both `for' loops as the compiler lays them out: numeric loops through
// SUB, JMP and FORLOOP, generic loops through TFORPREP and TFORLOOP.

#include "ScriptTestSupport.hpp"

#include <gtest/gtest.h>

using namespace ScriptTest;

namespace {

// A chunk in text form, an optional pusher that prepares globals and leaves the chunk's arguments,
// and the results or failure expected.
struct Row {
    const char *name;
    std::string text;
    Pusher args;
    Outcome expected;
};
void PrintTo(const Row &r, std::ostream *out) {
    *out << r.name;
}

// gen(s, c): c + 1, (c + 1) * 10, (c + 1) * 100 while c < 3, then nil.
int Gen(lua_State *L) {
    // Argument 1, the state, is not used. Starting from a control value of 0, three rounds add
    // 111, 222 and 333, which is the 666 expected below; control value 3 gives 4 and ends the loop
    // with nil.
    float c = lua_tonumber(L, 2) + 1;
    if (c > 3) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, c);
    lua_pushnumber(L, c * 10);
    lua_pushnumber(L, c * 100);
    return 3;
}

int Next(lua_State *L) {
    // Cuts or pads to the table and a key. A missing key becomes nil, which is where lua_next
    // begins.
    lua_settop(L, 2);
    // lua_next replaces the key with the next key and value. At the end it pushes nothing, so the
    // nil that stops the loop has to be pushed separately.
    if (lua_next(L, 1))
        return 2;
    lua_pushnil(L);
    return 1;
}

// Closures made in the loop body capture v; afterwards the loop's
// closures are called in order. With `close`, the body ends in CLOSE.
std::string CapturingLoop(bool close) {
    // Register 0 is a table and register 1 the loop variable; the body stores a closure under the
    // variable's value, and afterwards closures 1 and 3 are called. Without CLOSE both refer to
    // the same live register, which stays at 3 because FORLOOP does not store the value that
    // passed the limit. With CLOSE 1 each closure keeps its own copy, hence 1 and 3.
    return std::string(R"(
function
  maxstack 8
  const 1
  const 3
  NEWTABLE 0 2 0
  LOADK 1 K0
  LOADK 2 K1
  LOADK 3 K0
  SUB 1 1 3
  JMP L2
L1:
  CLOSURE 4 P0
  MOVE 0 1
  SETTABLE 0 1 4
)") + (close ? "  CLOSE 1\n" : "") +
           R"(L2:
  FORLOOP 1 L1
  GETTABLE 5 0 K0
  CALL 5 1 2
  LOADK 6 K1
  GETTABLE 6 0 6
  CALL 6 1 2
  RETURN 5 3
  function
    nups 1
    GETUPVAL 0 0
    RETURN 0 2
  end
end)";
}

// A numeric loop first subtracts the step and jumps to FORLOOP, which adds it back before testing:
// for 1 to 3, SUB gives 0 and FORLOOP makes it 1. Changing the variable in the body is therefore
// felt: with a limit of 10 and 3 added in the body, it takes the values 1, 5 and 9, three rounds.
// A step of zero is tested like a negative one, continuing while the variable is at least the
// limit, so 1 against 2 never runs and 2 against 1 runs until the body leaves.
std::vector<Row> Rows() {
    // In the single-precision row, 0.5 - 16777216 has no exact float and rounds to -16777216, so
    // adding the step back gives 0 and not 0.5. That 0 is the only round's value.
    return {
        {"SumOneToThree",
         R"(
function
  maxstack 4
  const 0
  const 1
  const 3
  LOADK 0 K0
  LOADK 1 K1
  LOADK 2 K2
  LOADK 3 K1
  SUB 1 1 3
  JMP +1
  ADD 0 0 1
  FORLOOP 1 -2
  RETURN 0 2
end)",
         {},
         Results({"6"})},
        {"NilInitialFailsInTheSubtraction",
         R"(
function
  source "=Handler"
  maxstack 3
  const "x"
  const 3
  const 1
  GETGLOBAL 0 K0
  LOADK 1 K1
  LOADK 2 K2
  SUB 0 0 2
  JMP L
B:
L:
  FORLOOP 0 B
end)",
         {},
         Failure(LUA_ERRRUN, "Handler:0: attempt to perform arithmetic on global `x' (a nil value)")},
        {"InitialValueMustStayANumber",
         R"(
function
  source "=Handler"
  maxstack 3
  const 1
  const 3
  const "s"
  LOADK 0 K0
  LOADK 1 K1
  LOADK 2 K0
  SUB 0 0 2
  JMP L
B:
  LOADK 0 K2
L:
  FORLOOP 0 B
end)",
         {},
         Failure(LUA_ERRRUN, "Handler:0: `for' initial value must be a number")},
        {"AssigningTheVariableChangesTheIteration",
         R"(
function
  maxstack 4
  const 1
  const 10
  const 0
  const 3
  LOADK 3 K2
  LOADK 0 K0
  LOADK 1 K1
  LOADK 2 K0
  SUB 0 0 2
  JMP L
B:
  ADD 3 3 K0
  ADD 0 0 K3
L:
  FORLOOP 0 B
  RETURN 3 2
end)",
         {},
         Results({"3"})},
        {"StepZeroBelowTheLimitNeverRuns",
         R"(
function
  maxstack 4
  const 1
  const 2
  const 0
  LOADK 3 K2
  LOADK 0 K0
  LOADK 1 K1
  LOADK 2 K2
  SUB 0 0 2
  JMP L
B:
  ADD 3 3 K0
L:
  FORLOOP 0 B
  RETURN 3 2
end)",
         {},
         Results({"0"})},
        {"StepZeroAtTheLimitLoopsUntilLeft",
         R"(
function
  maxstack 4
  const 2
  const 1
  const 0
  const 5
  LOADK 3 K2
  LOADK 0 K0
  LOADK 1 K1
  LOADK 2 K2
  SUB 0 0 2
  JMP L
B:
  ADD 3 3 K1
  EQ 1 3 K3
  JMP out
L:
  FORLOOP 0 B
out:
  RETURN 3 2
end)",
         {},
         Results({"5"})},
        {"FirstValueIsComputedInSinglePrecision",
         R"(
function
  maxstack 5
  const 0.5
  const 1
  const 16777216
  const ""
  LOADK 4 K3
  LOADK 0 K0
  LOADK 1 K1
  LOADK 2 K2
  SUB 0 0 2
  JMP L
B:
  MOVE 3 0
  CONCAT 4 3 4
L:
  FORLOOP 0 B
  RETURN 4 2
end)",
         {},
         Results({"0"})},
        {"ClosuresOfTheLoopShareOneVariable", CapturingLoop(false), {}, Results({"3", "3"})},
        {"CloseGivesEachIterationItsOwnVariable", CapturingLoop(true), {}, Results({"1", "3"})},
        // The sum stays below A: registers above the generator's copy are scratch.
        {"GenericForWithAHostGeneratorAndThreeVariables", R"(
function
  maxstack 9
  const "gen"
  const 0
  LOADK 0 K1
  GETGLOBAL 1 K0
  LOADNIL 2 2
  LOADK 3 K1
  TFORPREP 1 L2
L1:
  ADD 0 0 3
  ADD 0 0 4
  ADD 0 0 5
L2:
  TFORLOOP 1 0 2
  JMP L1
  RETURN 0 2
end)",
         [](lua_State *L) { SetGlobal(L, "gen", Gen); }, Results({"666"})},
        {"OldTableFormWithoutNext", R"(
function
  source "=Handler"
  params 1
  maxstack 7
  LOADNIL 2 2
  TFORPREP 0 L2
L1:
L2:
  TFORLOOP 0 0 1
  JMP L1
end)",
         [](lua_State *L) { lua_newtable(L); },
         Failure(LUA_ERRRUN, "Handler:0: attempt to call a nil value")},
        {"OldTableFormWithABoundNext", R"(
function
  params 1
  maxstack 8
  const 0
  MOVE 1 0
  LOADK 0 K0
  LOADNIL 3 3
  TFORPREP 1 L2
L1:
  ADD 0 0 4
L2:
  TFORLOOP 1 0 1
  JMP L1
  RETURN 0 2
end)",
         [](lua_State *L) {
             // TFORPREP finds a table where the generator should be, moves it up one register as
             // the state and puts the global "next" in its place. That is why this global must
             // exist before the chunk runs.
             SetGlobal(L, "next", Next);
             lua_newtable(L);
             for (int i = 1; i <= 3; i++) {
                 lua_pushnumber(L, static_cast<float>(i * 10));
                 // Stores 10, 20 and 30 under 1 to 3 and pops each value, so only the table is
                 // left as the argument. Their sum is the 60 expected.
                 lua_rawseti(L, -2, i);
             }
         },
         Results({"60"})},
    };
}

// The old table form reads "next" raw: a globals metatable does not supply it.
int NextByIndex(lua_State *L) {
    // Called as "__index" with the table and the key, so the name is argument 2.
    if (std::string(lua_tostring(L, 2)) == "next")
        lua_pushcfunction(L, Next);
    else
        lua_pushnil(L);
    return 1;
}

TEST(Loops, OldTableFormReadsNextRaw) {
    State s;
    lua_State *L = s.L;
    lua_newtable(L);
    lua_pushstring(L, "__index");
    lua_pushcfunction(L, NextByIndex);
    lua_rawset(L, -3);
    // From here on an ordinary read of "next" finds a function, but nothing is stored in the
    // globals themselves.
    lua_setmetatable(L, LUA_GLOBALSINDEX);
    // GETGLOBAL reads "next" the ordinary way, through the metatable. TFORPREP's raw read still
    // finds nil, so TFORLOOP fails when it calls the generator.
    Function f = Asm(R"(
function
  source "=Handler"
  params 1
  maxstack 8
  const "next"
  GETGLOBAL 7 K0
  MOVE 1 0
  LOADNIL 3 3
  TFORPREP 1 L2
L1:
L2:
  TFORLOOP 1 0 1
  JMP L1
  RETURN 0 1
end)");
    EXPECT_EQ(Call(L, f, [](lua_State *S) { lua_newtable(S); }),
              Failure(LUA_ERRRUN, "Handler:0: attempt to call a nil value"));
}

class Loops : public ::testing::TestWithParam<Row> {};

TEST_P(Loops, Run) {
    // A fresh state for each row, so a "gen" or "next" set by one row's pusher cannot help
    // another.
    State s;
    const Row &row = GetParam();
    EXPECT_EQ(Call(s.L, Asm(row.text), row.args), row.expected) << row.text;
}

INSTANTIATE_TEST_SUITE_P(Script, Loops, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
