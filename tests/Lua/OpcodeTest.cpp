// Instructions one by one: each row a small chunk, its arguments and what
// it returns.

#include "ScriptTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace ScriptTest;

namespace {

// A row passes when running `text` on the values pushed by `args` gives exactly `expected`, be it
// a list of results or an error with its message. Rows with `{}` for `args` take no arguments.
struct Row {
    const char *name;
    std::string text;
    Pusher args;
    Outcome expected;
};
// Lets gtest show a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const Row &r, std::ostream *out) {
    *out << r.name;
}

// The array behind an initializer_list ends with the full expression that made it, while the
// pusher runs much later. The values are therefore copied into a vector that the lambda owns.
Pusher Numbers(std::initializer_list<float> v) {
    std::vector<float> copy(v);
    return [copy](lua_State *L) {
        for (float n : copy)
            lua_pushnumber(L, n);
    };
}

// `lua_pushstring` reads up to the first zero byte, so these strings cannot contain one. Bytes
// above 127, such as "\xff", pass unchanged.
Pusher Strings(std::vector<std::string> v) {
    return [v](lua_State *L) {
        for (const std::string &s : v)
            lua_pushstring(L, s.c_str());
    };
}

// A comparison compiled as `x = a OP b`: the test jumps to "true" when
// its result equals A.
std::string Compare(const char *op, int a) {
    // For the operands 1 and 1, EQ with A = 1 matches and takes the JMP, giving true. With A = 0
    // the same comparison does not match, the JMP is skipped and the result is false. Rows with A
    // = 0 thus expect the opposite of the plain comparison.
    return std::string("function\n params 2\n maxstack 3\n ") + op + " " + std::to_string(a) +
           " 0 1\n JMP T\n LOADBOOL 2 0 1\nT:\n LOADBOOL 2 1 0\n RETURN 2 2\nend\n";
}

// Installed as the global `__pow`, which the POW instruction calls with both operands: 2 and 10
// give 1024. The row without that global expects an error.
int Pow(lua_State *L) {
    lua_pushnumber(L, std::pow(lua_tonumber(L, 1), lua_tonumber(L, 2)));
    return 1;
}

// The return value is the number of results, taken from the top of the stack in push order, so the
// caller sees "x" and then 2.
int TwoValues(lua_State *L) {
    lua_pushstring(L, "x");
    lua_pushnumber(L, 2);
    return 2;
}

// f returns 1, 2, 3.
const char *kThreeValues = R"(
  function
    const 1
    const 2
    const 3
    maxstack 3
    LOADK 0 K0
    LOADK 1 K1
    LOADK 2 K2
    RETURN 0 4
  end
)";

// g returns arg.n, arg[1], arg[2].
const char *kCountArgs = R"(
  function
    vararg 1
    maxstack 4
    const "n"
    const 1
    const 2
    GETTABLE 1 0 K0
    GETTABLE 2 0 K1
    GETTABLE 3 0 K2
    RETURN 1 4
  end
)";

// In the chunks RETURN and CALL encode counts plus one: RETURN 0 4 returns three values, and CALL
// 0 1 0 passes none. A zero stands for "up to the top", which an earlier open call has set.
// Numbers are single precision, so 16777216 + 1 stays 16777216, as 24 bits of significand cannot
// hold the sum. Text conversion shows 14 digits of the widened float, which is why 0.1 reads
// 0.10000000149012.
std::vector<Row> Rows() {
    // Several later rows leave the top below the register that uses it. Calling "none" in register
    // 0 gives no results, so the top falls to register 0. CALL 3 0 2 must then pass no arguments,
    // RETURN 3 0 return nothing and SETLISTO 2 0 store nothing, instead of working with a negative
    // count. In the closure row, the word after CLOSURE describes its upvalue; reached by a jump
    // it runs as an ordinary MOVE and copies the 5.
    std::vector<Row> rows = {
        {"LoadboolSkipsTheNext",
         "function\n LOADBOOL 0 1 1\n LOADBOOL 0 0 0\n RETURN 0 2\nend",
         {},
         Results({"true"})},
        {"LoadboolWithoutSkip",
         "function\n LOADBOOL 0 1 0\n LOADBOOL 1 0 0\n RETURN 0 3\nend",
         {},
         Results({"true", "false"})},
        {"LoadnilClearsItsRange",
         "function\n maxstack 4\n const 1\n LOADK 0 K0\n LOADK 1 K0\n LOADK 2 K0\n LOADK 3 K0\n LOADNIL 1 2\n"
         " RETURN 0 5\nend",
         {},
         Results({"1", "nil", "nil", "1"})},
        {"LoadnilBelowAClearsRBOnly",
         "function\n maxstack 4\n const 1\n LOADK 0 K0\n LOADK 1 K0\n LOADK 2 K0\n LOADK 3 K0\n LOADNIL 2 1\n"
         " RETURN 0 5\nend",
         {},
         Results({"1", "nil", "1", "1"})},
        // x = a or b
        {"TestCopiesATrueValue",
         "function\n params 2\n maxstack 3\n TEST 2 0 1\n JMP L\n MOVE 2 1\nL:\n RETURN 2 2\nend",
         Numbers({7, 5}), Results({"7"})},
        {"TestSkipsOnNil",
         "function\n params 2\n maxstack 3\n TEST 2 0 1\n JMP L\n MOVE 2 1\nL:\n RETURN 2 2\nend",
         [](lua_State *L) {
             // Nil does not match C = 1, so TEST copies nothing and skips the JMP; the MOVE then
             // supplies the second operand, 5.
             lua_pushnil(L);
             lua_pushnumber(L, 5);
         },
         Results({"5"})},
        // x = a and b
        {"TestCopiesAFalseValue",
         "function\n params 2\n maxstack 3\n TEST 2 0 0\n JMP L\n MOVE 2 1\nL:\n RETURN 2 2\nend",
         [](lua_State *L) {
             // False matches C = 0, so TEST copies it to register 2 and the JMP passes over the
             // MOVE. The result is the operand itself.
             lua_pushboolean(L, 0);
             lua_pushnumber(L, 5);
         },
         Results({"false"})},
        {"TestSkipsOnTrue",
         "function\n params 2\n maxstack 3\n TEST 2 0 0\n JMP L\n MOVE 2 1\nL:\n RETURN 2 2\nend",
         Numbers({3, 5}), Results({"5"})},
        {"EqWithA1Equal", Compare("EQ", 1), Numbers({1, 1}), Results({"true"})},
        {"EqWithA1Different", Compare("EQ", 1), Numbers({1, 2}), Results({"false"})},
        {"EqWithA0Equal", Compare("EQ", 0), Numbers({1, 1}), Results({"false"})},
        {"EqWithA0Different", Compare("EQ", 0), Numbers({1, 2}), Results({"true"})},
        {"EqDoesNotCoerce", Compare("EQ", 1),
         [](lua_State *L) {
             // Different types are unequal without any conversion, although ADD accepts the string
             // "10" as a number.
             lua_pushnumber(L, 1);
             lua_pushstring(L, "1");
         },
         Results({"false"})},
        {"EqZeroAndMinusZero", Compare("EQ", 1), Numbers({0.0f, -0.0f}), Results({"true"})},
        {"EqNaNIsNeverEqual", Compare("EQ", 1), Numbers({NAN, NAN}), Results({"false"})},
        {"LtWithA1", Compare("LT", 1), Numbers({1, 2}), Results({"true"})},
        {"LtWithA1Reversed", Compare("LT", 1), Numbers({2, 1}), Results({"false"})},
        {"LtWithA0Equal", Compare("LT", 0), Numbers({2, 2}), Results({"true"})},
        {"LeWithA1Equal", Compare("LE", 1), Numbers({2, 2}), Results({"true"})},
        {"LeWithA1Greater", Compare("LE", 1), Numbers({3, 2}), Results({"false"})},
        {"LeWithA0Greater", Compare("LE", 0), Numbers({3, 2}), Results({"true"})},
        {"LtNaNIsFalse", Compare("LT", 1), Numbers({NAN, 1}), Results({"false"})},
        {"LtStringsByteWise", Compare("LT", 1), Strings({"a", "b"}), Results({"true"})},
        {"LtPrefixFirst", Compare("LT", 1), Strings({"ab", "a"}), Results({"false"})},
        {"LtBytesAreUnsigned", Compare("LT", 1), Strings({"\xff", "a"}), Results({"false"})},
        {"LeSameString", Compare("LE", 1), Strings({"car", "car"}), Results({"true"})},
        {"CallWithCZeroKeepsAllResults",
         std::string("function\n maxstack 4\n CLOSURE 0 P0\n CALL 0 1 0\n RETURN 0 0\n") + kThreeValues +
             "end",
         {},
         Results({"1", "2", "3"})},
        {"CallWithBZeroPassesUpToTop",
         std::string(
             "function\n maxstack 4\n CLOSURE 0 P1\n CLOSURE 1 P0\n CALL 1 1 0\n CALL 0 0 4\n RETURN 0 4\n") +
             kThreeValues + kCountArgs + "end",
         {},
         Results({"3", "1", "2"})},
        {"CallPadsMissingResults",
         std::string("function\n maxstack 4\n CLOSURE 0 P0\n CALL 0 1 5\n RETURN 0 5\n") +
             "  function\n const 1\n LOADK 0 K0\n RETURN 0 2\n  end\nend",
         {},
         Results({"1", "nil", "nil", "nil"})},
        {"VarargTableHoldsTheExtraArguments", kCountArgs, Numbers({5, 6, 7}), Results({"3", "5", "6"})},
        {"MissingParametersAreNil", "function\n params 3\n maxstack 3\n RETURN 0 4\nend", Numbers({1}),
         Results({"1", "nil", "nil"})},
        {"DivisionByZero",
         "function\n maxstack 3\n const 1\n const 0\n const -1\n DIV 0 K0 K1\n DIV 1 K1 K1\n DIV 2 K2 K1\n"
         " RETURN 0 4\nend",
         {},
         Results({"inf", "nan", "-inf"})},
        {"PowCallsTheGlobalPow", "function\n const 2\n const 10\n POW 0 K0 K1\n RETURN 0 2\nend",
         [](lua_State *L) { SetGlobal(L, "__pow", Pow); }, Results({"1024"})},
        {"PowWithoutGlobalPow",
         "function\n source \"=Handler\"\n const 2\n const 10\n POW 0 K0 K1\n RETURN 0 2\nend",
         {},
         Failure(LUA_ERRRUN, "Handler:0: `__pow' (`^' operator) is not a function")},
        {"NumericStringsAdd",
         "function\n const \"10\"\n const 1\n ADD 0 K0 K1\n RETURN 0 2\nend",
         {},
         Results({"11"})},
        {"NumericStringWithTrailingBlanks",
         "function\n const \"1.5  \"\n const 1\n ADD 0 K0 K1\n RETURN 0 2\nend",
         {},
         Results({"2.5"})},
        {"StringWithLeadingBlankIsNoNumber",
         "function\n source \"=Handler\"\n const \" 1.5\"\n const 1\n ADD 0 K0 K1\n RETURN 0 2\nend",
         {},
         Failure(LUA_ERRRUN, "Handler:0: attempt to perform arithmetic on a string value")},
        {"HexIsNoNumber",
         "function\n source \"=Handler\"\n const \"0x10\"\n const 1\n ADD 0 K0 K1\n RETURN 0 2\nend",
         {},
         Failure(LUA_ERRRUN, "Handler:0: attempt to perform arithmetic on a string value")},
        {"UnmOfANumericString", "function\n params 1\n UNM 0 0\n RETURN 0 2\nend", Strings({"2"}),
         Results({"-2"})},
        {"NotOfNilZeroAndEmptyString",
         "function\n maxstack 3\n const 0\n const \"\"\n LOADNIL 0 0\n NOT 0 0\n LOADK 1 K0\n NOT 1 1\n "
         "LOADK 2 K1\n"
         " NOT 2 2\n RETURN 0 4\nend",
         {},
         Results({"true", "false", "false"})},
        {"SinglePrecisionSum",
         "function\n const 16777216\n const 1\n ADD 0 K0 K1\n RETURN 0 2\nend",
         {},
         Results({"16777216"})},
        {"OneThirdAsText",
         "function\n const 1\n const 3\n const \"\"\n DIV 0 K0 K1\n LOADK 1 K2\n CONCAT 0 0 1\n RETURN 0 "
         "2\nend",
         {},
         Results({"0.33333334326744"})},
        {"ConcatJoinsStringsAndNumbers",
         "function\n maxstack 3\n const 1\n const \"x\"\n const 0.1\n LOADK 0 K0\n LOADK 1 K1\n LOADK 2 K2\n"
         " CONCAT 0 0 2\n RETURN 0 2\nend",
         {},
         Results({"1x0.10000000149012"})},
        {"SetlistStoresItsItems",
         "function\n maxstack 5\n const 7\n const 8\n const 9\n const 3\n NEWTABLE 0 3 0\n LOADK 1 K0\n "
         "LOADK 2 K1\n"
         " LOADK 3 K2\n SETLIST 0 2\n GETTABLE 4 0 K3\n RETURN 4 2\nend",
         {},
         Results({"9"})},
        {"SetlistoTakesTheOpenCall",
         std::string(
             "function\n maxstack 5\n const 3\n NEWTABLE 0 3 0\n CLOSURE 1 P0\n CALL 1 1 0\n SETLISTO 0 0\n"
             " GETTABLE 4 0 K0\n RETURN 4 2\n") +
             kThreeValues + "end",
         {},
         Results({"3"})},
        {"TailcallOfAHostFunction",
         "function\n const \"two\"\n GETGLOBAL 0 K0\n TAILCALL 0 1 0\n RETURN 0 0\nend",
         [](lua_State *L) { SetGlobal(L, "two", TwoValues); }, Results({"x", "2"})},
        {"SelfPassesTheObject",
         "function\n params 1\n maxstack 3\n const \"m\"\n SELF 1 0 K0\n CALL 1 2 2\n RETURN 1 2\nend",
         [](lua_State *L) {
             // SELF puts the method in register 1 and a copy of the object in register 2, so the
             // call that follows passes the table without the chunk moving it. The recorder
             // confirms one argument, a table.
             lua_newtable(L);
             lua_pushstring(L, "m");
             PushRecorder(L, "m");
             lua_rawset(L, -3);
         },
         Results({"m(table)"})},
        {"SetlistOnANonTableIsAnError",
         "function\n source \"=Handler\"\n LOADNIL 0 1\n SETLIST 0 0\nend",
         {},
         Failure(LUA_ERRRUN, "Handler:0: attempt to index a nil value")},
        // Code a compiler never makes but the verifier lets through.
        {"ArgumentsToTopBelowTheCallee",
         std::string(
             "function\n maxstack 6\n const \"none\"\n const 7\n GETGLOBAL 0 K0\n LOADK 1 K1\n CLOSURE 3 P0\n"
             " CALL 0 1 0\n CALL 3 0 2\n RETURN 1 4\n") +
             kCountArgs + "end",
         [](lua_State *L) { SetGlobal(L, "none", [](lua_State *) { return 0; }); },
         Results({"7", "nil", "0"})},
        {"ReturnToTopBelowItsFirstValue",
         "function\n maxstack 5\n CLOSURE 0 P0\n CALL 0 1 0\n RETURN 3 0\n  function\n  end\nend",
         {},
         Results({})},
        {"SetlistoToTopBelowItsTable",
         "function\n maxstack 5\n const 1\n const \"none\"\n NEWTABLE 2 0 0\n GETGLOBAL 0 K1\n CALL 0 1 0\n"
         " SETLISTO 2 0\n GETTABLE 3 2 K0\n RETURN 3 2\nend",
         [](lua_State *L) { SetGlobal(L, "none", [](lua_State *) { return 0; }); }, Results({"nil"})},
        {"JumpIntoTheUpvalueWordsOfAClosure",
         "function\n maxstack 3\n const 5\n LOADK 2 K0\n JMP W\n CLOSURE 1 P0\nW:\n MOVE 0 2\n RETURN 0 2\n"
         "  function\n   nups 1\n   GETUPVAL 0 0\n   RETURN 0 2\n  end\nend",
         {},
         Results({"5"})},
    };
    return rows;
}

class Opcodes : public ::testing::TestWithParam<Row> {};

TEST_P(Opcodes, RunsAsExpected) {
    State s;
    // Stops the row here if no state could be made, before the call would use it.
    ASSERT_NE(s.L, nullptr);
    const Row &row = GetParam();
    // Adds the chunk's text to a failure message, as the row's name alone does not show the
    // instructions.
    EXPECT_EQ(Call(s.L, Asm(row.text), row.args), row.expected) << row.text;
}

// The rows run under "Script/Opcodes" and the plain tests below under "Opcodes", so a gtest filter
// on one prefix leaves out the other.
INSTANTIATE_TEST_SUITE_P(Script, Opcodes, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row> &info) {
                             return std::string(info.param.name);
                         });

TEST(Opcodes, ClosureSeesTheLaterValueOfASharedUpvalue) {
    State s;
    // The MOVE 0 0 after CLOSURE is no copy: it tells the closure to share register 0. The later
    // LOADK changes that register from 10 to 20, and the closure must see the change. The tail
    // call then gives up the frame that held the register, so the value has to survive outside it.
    Function f = Asm(R"(
function
  maxstack 3
  const 10
  const 20
  LOADK 0 K0
  CLOSURE 1 P0
  MOVE 0 0
  LOADK 0 K1
  MOVE 2 1
  TAILCALL 2 1 0
  RETURN 2 0
  function
    nups 1
    GETUPVAL 0 0
    RETURN 0 2
  end
end)");
    EXPECT_EQ(Call(s.L, f), Results({"20"}));
}

TEST(Opcodes, TailCallsUseNoCallRecords) {
    // f(n): if n == 0 return "done" else return f(n - 1), through an upvalue; 10000
    // nested calls would pass the call-record limit.
    State s;
    // The outer chunk's MOVE 0 0 makes register 0, where the closure itself is placed, its
    // upvalue, so the function can find itself. In the body EQ has A = 0: for n = 0 the comparison
    // is true, the JMP is skipped and "done" is returned; otherwise it jumps to `more`, which
    // calls itself with n - 1. C = 0 and the RETURN up to the top pass on whatever the last call
    // returns.
    Function f = Asm(R"(
function
  maxstack 3
  const 10000
  CLOSURE 0 P0
  MOVE 0 0
  MOVE 1 0
  LOADK 2 K0
  CALL 1 2 2
  RETURN 1 2
  function
    nups 1
    params 1
    maxstack 3
    const 0
    const "done"
    const 1
    EQ 0 0 K0
    JMP more
    LOADK 1 K1
    RETURN 1 2
  more:
    GETUPVAL 1 0
    SUB 2 0 K2
    TAILCALL 1 2 0
    RETURN 1 0
  end
end)");
    EXPECT_EQ(Call(s.L, f), Results({"done"}));
}

} // namespace
