// Metamethods: which operand's handler runs and with what, the equality
// and order rules, index chains and __call. Handlers are host closures
// that report their arguments.

#include "ScriptTestSupport.hpp"

#include <gtest/gtest.h>

using namespace ScriptTest;

namespace {

// One parameterized case: `args` pushes the call's arguments, `text` is assembled and run on them,
// and the outcome is compared with `expected`. `name` becomes part of the gtest name, so it has to
// be unique among the rows and made of letters, digits or underscores.
struct Row {
    const char *name;
    std::string text;
    Pusher args;
    Outcome expected;
};
// gtest finds this overload through the argument's namespace. Without it a failing row would be
// printed as the raw bytes of the struct.
void PrintTo(const Row &r, std::ostream *out) {
    *out << r.name;
}

// Applies `op` to the two arguments in registers 0 and 1, puts the result in register 2 and
// returns that one value (RETURN's second operand is the count plus one). The source name
// "=Handler" is what makes runtime errors start with "Handler:0:", the text the Failure rows
// expect.
std::string Binary(const char *op) {
    return std::string("function\n source \"=Handler\"\n params 2\n maxstack 3\n ") + op +
           " 2 0 1\n RETURN 2 2\nend\n";
}

// Turns a conditional jump into a boolean. With A = 1 a true comparison runs the JMP to T, which
// loads true. A false one skips the JMP, loads false, and the 1 at the end of that LOADBOOL skips
// the load at T.
std::string Compare(const char *op) {
    return std::string("function\n source \"=Handler\"\n params 2\n maxstack 3\n ") + op +
           " 1 0 1\n JMP T\n LOADBOOL 2 0 1\nT:\n LOADBOOL 2 1 0\n RETURN 2 2\nend\n";
}

// Returns the argument's field "k". The lookup obeys metatables, so a table without its own "k"
// goes on to `__index`.
const char *kIndex =
    "function\n source \"=Handler\"\n params 1\n maxstack 2\n const \"k\"\n GETTABLE 1 0 K0\n"
    " RETURN 1 2\nend\n";

// As a handler its answer differs from what the comparison would give without it, so a row can
// tell whether it ran.
int ReturnFalse(lua_State *L) {
    lua_pushboolean(L, 0);
    return 1;
}

// a < b by their fields "v".
int LessByField(lua_State *L) {
    // Each raw get replaces the key on top with the field's value, while the operands keep their
    // absolute indexes 1 and 2. Raw access also keeps further metamethods out of the handler.
    lua_pushstring(L, "v");
    lua_rawget(L, 1);
    lua_pushstring(L, "v");
    lua_rawget(L, 2);
    // Here a's "v" lies at -2 and b's at -1.
    lua_pushboolean(L, lua_tonumber(L, -2) < lua_tonumber(L, -1));
    return 1;
}

// Stores a description of its arguments in the global "log".
int LogArgs(lua_State *L) {
    // The count has to be read before the recorder is pushed, or the recorder would be passed on
    // as an extra argument.
    int n = lua_gettop(L);
    PushRecorder(L, "set");
    // `lua_call` wants the function below its arguments, so the recorder moves from the top to the
    // bottom of the stack.
    lua_insert(L, 1);
    lua_call(L, n, 1);
    lua_pushstring(L, "log");
    // `lua_settable` takes the key from below the value, so "log" slides under the recorded text.
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

// The returned pusher keeps only the pointer, so `name` must outlive it, as a string literal does.
// What the recorder returns shows up in results as the name with the arguments it got, such as
// "left(table,table)".
Pusher Recorder(const char *name) {
    return [name](lua_State *L) { PushRecorder(L, name); };
}

// Serves as a handler value that is present but cannot be called.
Pusher Number(float n) {
    return [n](lua_State *L) { lua_pushnumber(L, n); };
}

// Stores a metatable in the registry under `key`, with fields set by `fill`.
void MakeMeta(lua_State *L, const char *key, const std::function<void(lua_State *)> &fill) {
    lua_pushstring(L, key);
    lua_newtable(L);
    // `fill` finds the new table on top and must leave the stack at the same height, because the
    // raw set below takes the table as value and `key` from just under it.
    fill(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Needs the target table on top of the stack and leaves it there. The two pushes move it to -3,
// and the raw set pops them again.
void SetField(lua_State *L, const char *field, lua_CFunction f) {
    lua_pushstring(L, field);
    lua_pushcfunction(L, f);
    lua_rawset(L, -3);
}

// A table {v = value} with the registered metatable `key` (none for null).
void PushValued(lua_State *L, float v, const char *key) {
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_pushnumber(L, v);
    lua_rawset(L, -3);
    if (key) {
        lua_pushstring(L, key);
        // The raw get swaps the key for the metatable, and `lua_setmetatable` pops that, so the
        // new table ends up on top.
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_setmetatable(L, -2);
    }
}

// Two tables whose metatables hold one handler value under `event`
// (shared) or two different ones.
Pusher PairWith(const char *event, bool sameMeta, bool sameHandler) {
    // The recorders return text, which counts as true. An equality row that yields "true"
    // therefore means the handler ran, since the two tables are never the same object.
    return [=](lua_State *L) {
        // Each recorder is pushed once and copied from then on, so metatables meant to share a
        // handler hold the identical function value.
        PushRecorder(L, "first");
        PushRecorder(L, "second");
        // An absolute index is needed here: the pushes inside MakeMeta and the fill callbacks
        // would shift a relative one.
        int first = lua_gettop(L) - 1;
        MakeMeta(L, "m1", [&](lua_State *S) {
            lua_pushstring(S, event);
            lua_pushvalue(S, first);
            lua_rawset(S, -3);
        });
        MakeMeta(L, "m2", [&](lua_State *S) {
            lua_pushstring(S, event);
            // With `sameHandler` "m2" gets the same function as "m1", so the metatables differ but
            // their handlers are equal.
            lua_pushvalue(S, sameHandler ? first : first + 1);
            lua_rawset(S, -3);
        });
        // Drops the two recorders so that only the operands remain as arguments. The registry
        // keeps the metatables, and through them the handlers, alive.
        lua_settop(L, first - 1);
        PushValued(L, 1, "m1");
        PushValued(L, 2, sameMeta ? "m1" : "m2");
    };
}

// Both operands share the one metatable "m", so they agree on the handler, which order comparisons
// require. `a` becomes the left operand.
Pusher Ordered(std::function<void(lua_State *)> fill, float a, float b) {
    return [=](lua_State *L) {
        MakeMeta(L, "m", fill);
        PushValued(L, a, "m");
        PushValued(L, b, "m");
    };
}

// The rows that lack `__le` get a <= b from not (b < a). For 1 and 1 that is not (1 < 1), so true;
// for 3 and 1 it is not (1 < 3), so false.
std::vector<Row> Rows() {
    return {
        {"AddUsesTheFirstOperandsHandler", Binary("ADD"),
         [](lua_State *L) {
             // Both operands have a handler under different names, so the name in the result tells
             // which was chosen.
             PushWithMeta(L, "__add", Recorder("left"));
             PushWithMeta(L, "__add", Recorder("right"));
         },
         Results({"left(table,table)"})},
        {"AddFallsBackToTheSecondOperand", Binary("ADD"),
         [](lua_State *L) {
             // A number has no handler of its own, so the right operand's runs. The arguments
             // still keep their written order, with 1 first.
             lua_pushnumber(L, 1);
             PushWithMeta(L, "__add", Recorder("right"));
         },
         Results({"right(1,table)"})},
        {"ArithmeticHandlerGetsTheOriginalOperands", Binary("SUB"),
         [](lua_State *L) {
             // "10" could be converted to a number, yet the handler must see it as the string it
             // was, hence the quotes in the expected text.
             lua_pushstring(L, "10");
             PushWithMeta(L, "__sub", Recorder("sub"));
         },
         Results({"sub(\"10\",table)"})},
        {"NonFunctionHandlerIsAnErrorAndTheSecondIsNotTried", Binary("MUL"),
         [](lua_State *L) {
             // The 5 is not nil, so it counts as the handler found and ends the search, although
             // the right operand has one that would work.
             PushWithMeta(L, "__mul", Number(5));
             PushWithMeta(L, "__mul", Recorder("right"));
         },
         Failure(LUA_ERRRUN, "Handler:0: attempt to call a number value")},
        {"UnmPassesNilAsSecondArgument", "function\n params 1\n UNM 1 0\n RETURN 1 2\nend",
         [](lua_State *L) { PushWithMeta(L, "__unm", Recorder("neg")); }, Results({"neg(table,nil)"})},
        {"ConcatUsesTheSecondWhenTheFirstHasNone", Binary("CONCAT"),
         [](lua_State *L) {
             lua_pushstring(L, "a");
             PushWithMeta(L, "__concat", Recorder("cat"));
         },
         Results({"cat(\"a\",table)"})},
        {"EqWithSharedMetatable", Compare("EQ"), PairWith("__eq", true, true), Results({"true"})},
        {"EqWithTheSameHandlerInTwoMetatables", Compare("EQ"), PairWith("__eq", false, true),
         Results({"true"})},
        {"EqWithDifferentHandlersIsFalse", Compare("EQ"), PairWith("__eq", false, false), Results({"false"})},
        {"EqWithoutHandlerOnTheFirstIsFalse", Compare("EQ"),
         [](lua_State *L) {
             // Unlike arithmetic, equality does not settle for a handler on the second operand
             // alone. Had the recorder run, its text would have made the result true.
             lua_newtable(L);
             PushWithMeta(L, "__eq", Recorder("eq"));
         },
         Results({"false"})},
        {"EqOfATableWithItselfCallsNothing", Compare("EQ"),
         [](lua_State *L) {
             // The handler would answer false, so "true" can only come from the identity test made
             // before any handler is looked up.
             PushWithMeta(L, "__eq", [](lua_State *S) { lua_pushcfunction(S, ReturnFalse); });
             lua_pushvalue(L, -1);
         },
         Results({"true"})},
        {"EqOfDifferentTypesCallsNothing", Compare("EQ"),
         [](lua_State *L) {
             PushWithMeta(L, "__eq", Recorder("eq"));
             lua_pushnumber(L, 1);
         },
         Results({"false"})},
        {"LtWithTheSameHandler", Compare("LT"),
         Ordered([](lua_State *L) { SetField(L, "__lt", LessByField); }, 1, 2), Results({"true"})},
        {"LtWithTheSameHandlerReversed", Compare("LT"),
         Ordered([](lua_State *L) { SetField(L, "__lt", LessByField); }, 2, 1), Results({"false"})},
        {"LeFallsBackToNotLtSwapped", Compare("LE"),
         Ordered([](lua_State *L) { SetField(L, "__lt", LessByField); }, 1, 1), Results({"true"})},
        {"LeFallsBackToNotLtSwappedGreater", Compare("LE"),
         Ordered([](lua_State *L) { SetField(L, "__lt", LessByField); }, 3, 1), Results({"false"})},
        {"LeUsesItsOwnHandlerFirst", Compare("LE"),
         Ordered(
             [](lua_State *L) {
                 // For 1 and 2 the `__lt` fallback would give not (2 < 1), which is true. The
                 // expected false proves that `__le` was preferred.
                 SetField(L, "__lt", LessByField);
                 SetField(L, "__le", ReturnFalse);
             },
             1, 2),
         Results({"false"})},
        {"LtWithDifferentHandlers", Compare("LT"), PairWith("__lt", false, false),
         Failure(LUA_ERRRUN, "Handler:0: attempt to compare two table values")},
        {"LtOfNumberAndString", Compare("LT"),
         [](lua_State *L) {
             // Order comparisons do not convert numeric strings, though arithmetic does. The
             // message names the types in operand order.
             lua_pushnumber(L, 1);
             lua_pushstring(L, "2");
         },
         Failure(LUA_ERRRUN, "Handler:0: attempt to compare number with string")},
        {"IndexThroughATable", kIndex,
         [](lua_State *L) {
             // The callback leaves one value, the table {k = 5}, to serve as `__index`.
             PushWithMeta(L, "__index", [](lua_State *S) {
                 lua_newtable(S);
                 lua_pushstring(S, "k");
                 lua_pushnumber(S, 5);
                 lua_rawset(S, -3);
             });
         },
         Results({"5"})},
        {"IndexThroughAFunction", kIndex, [](lua_State *L) { PushWithMeta(L, "__index", Recorder("idx")); },
         Results({"idx(table,\"k\")"})},
        {"IndexOfAPresentFieldCallsNothing", kIndex,
         [](lua_State *L) {
             // The raw set stores "k" in the table itself, so the result is 1 and not the
             // recorder's text.
             PushWithMeta(L, "__index", Recorder("idx"));
             lua_pushstring(L, "k");
             lua_pushnumber(L, 1);
             lua_rawset(L, -3);
         },
         Results({"1"})},
        {"IndexCycleOfTwoTables", kIndex,
         [](lua_State *L) {
             // t1 -> t2 -> t1 through __index.
             lua_newtable(L);
             lua_newtable(L);
             // The first round works on the stack t1, t2, meta, "__index": -3 is t2, which becomes
             // the link, and once the pair is stored -3 is t1, which receives the metatable. The
             // second round picks t1 with -4 and attaches to t2 with -2.
             for (int i = 0; i < 2; i++) {
                 lua_newtable(L);
                 lua_pushstring(L, "__index");
                 lua_pushvalue(L, i == 0 ? -3 : -4);
                 lua_rawset(L, -3);
                 lua_setmetatable(L, i == 0 ? -3 : -2);
             }
             // Leaves t1 as the only argument. t2 stays reachable through t1's metatable.
             lua_settop(L, lua_gettop(L) - 1);
         },
         Failure(LUA_ERRRUN, "Handler:0: loop in gettable")},
        {"NewindexThroughATable",
         "function\n params 2\n maxstack 4\n const \"k\"\n const 7\n SETTABLE 0 K0 K1\n GETTABLE 2 1 K0\n"
         " GETTABLE 3 0 K0\n RETURN 2 3\nend",
         [](lua_State *L) {
             // Builds an empty table whose `__newindex` is a second table, and passes both. The
             // chunk stores 7 through the first, then reads "k" from each: the second has it, the
             // first still has nothing.
             lua_newtable(L);
             lua_newtable(L);
             lua_pushstring(L, "__newindex");
             lua_newtable(L);
             lua_pushvalue(L, -1);
             // Puts a copy of the target at the very bottom, giving target, table, metatable, key,
             // target. The raw set then consumes the top two.
             lua_insert(L, -5);
             lua_rawset(L, -3);
             lua_setmetatable(L, -2);
             // Swaps the pair so that the table with the metatable is the first argument.
             lua_insert(L, -2);
         },
         Results({"7", "nil"})},
        {"NewindexThroughAFunction",
         "function\n params 1\n maxstack 2\n const \"k\"\n const 7\n const \"log\"\n SETTABLE 0 K0 K1\n"
         " GETGLOBAL 1 K2\n RETURN 1 2\nend",
         [](lua_State *L) {
             // A store discards what its handler returns, so the handler leaves its report in the
             // global "log", which the chunk reads next.
             PushWithMeta(L, "__newindex", [](lua_State *S) { lua_pushcfunction(S, LogArgs); });
         },
         Results({"set(table,\"k\",7)"})},
        {"NewindexCycleOfTwoTables",
         "function\n source \"=Handler\"\n params 1\n const \"k\"\n SETTABLE 0 K0 K0\n RETURN 0 1\nend",
         [](lua_State *L) {
             lua_newtable(L);
             lua_newtable(L);
             // Links the two tables in a ring as in the `__index` row. Neither holds "k", so the
             // store finds no place to end.
             for (int i = 0; i < 2; i++) {
                 lua_newtable(L);
                 lua_pushstring(L, "__newindex");
                 lua_pushvalue(L, i == 0 ? -3 : -4);
                 lua_rawset(L, -3);
                 lua_setmetatable(L, i == 0 ? -3 : -2);
             }
             lua_settop(L, lua_gettop(L) - 1);
         },
         Failure(LUA_ERRRUN, "Handler:0: loop in settable")},
        {"CallShiftsTheArguments",
         "function\n params 1\n maxstack 4\n const 1\n const 2\n LOADK 1 K0\n LOADK 2 K1\n CALL 0 3 2\n"
         " RETURN 0 2\nend",
         [](lua_State *L) { PushWithMeta(L, "__call", Recorder("call")); }, Results({"call(table,1,2)"})},
        {"CallIsNotChained", "function\n source \"=Handler\"\n params 1\n CALL 0 1 1\n RETURN 0 1\nend",
         [](lua_State *L) {
             // The handler is itself a callable table. Only a function is accepted as `__call`, so
             // the inner recorder never runs.
             PushWithMeta(L, "__call", [](lua_State *S) { PushWithMeta(S, "__call", Recorder("call")); });
         },
         Failure(LUA_ERRRUN, "Handler:0: attempt to call a table value")},
    };
}

class Metamethods : public ::testing::TestWithParam<Row> {};

// Each row gets a new State, so registry names such as "m1" and the global "log" cannot carry over
// from another row.
TEST_P(Metamethods, Apply) {
    State s;
    const Row &row = GetParam();
    EXPECT_EQ(Call(s.L, Asm(row.text), row.args), row.expected) << row.text;
}

INSTANTIATE_TEST_SUITE_P(Script, Metamethods, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row> &info) {
                             // Names each test after its row and not its position, so adding a row
                             // does not rename the others.
                             return std::string(info.param.name);
                         });

// A chain of n tables linked by __index tables, the value in the last.
void PushChain(lua_State *L, int n) {
    lua_newtable(L);
    lua_pushstring(L, "k");
    lua_pushstring(L, "found");
    lua_rawset(L, -3);
    // Every round starts and ends with just the head of the chain on the stack. A new table gets a
    // metatable whose `__index` is the old head at -4, then takes its place. With n = 1 the loop
    // does not run and the value is in the head itself.
    for (int i = 1; i < n; i++) {
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, "__index");
        lua_pushvalue(L, -4);
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
        lua_insert(L, -2);
        lua_pop(L, 1);
    }
}

// The two lengths pin the limit from both sides: the value in the 100th table is found, and one
// more link turns the same read into an error.
TEST(Metamethods, IndexChainsReadAtMostOneHundredTables) {
    State s;
    EXPECT_EQ(Call(s.L, Asm(kIndex), [](lua_State *L) { PushChain(L, 100); }), Results({"found"}));
    EXPECT_EQ(Call(s.L, Asm(kIndex), [](lua_State *L) { PushChain(L, 101); }),
              Failure(LUA_ERRRUN, "Handler:0: loop in gettable"));
}

// The store happens in the table when the key exists, and the absence
// cache of the metatable is dropped when the metatable changes.
TEST(Metamethods, NewindexOnlyForAbsentKeysAndAfterTheMetatableChanges) {
    State s;
    lua_State *L = s.L;
    Function f = Asm("function\n params 1\n maxstack 2\n const \"k\"\n const 7\n const \"log\"\n"
                     " SETTABLE 0 K0 K1\n GETGLOBAL 1 K2\n RETURN 1 2\nend");
    // mt has no __newindex yet: the first store goes into the table and
    // teaches the cache that the event is absent.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "mt");
    // The copy goes into the registry and the original stays on the stack for `lua_setmetatable`.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_setmetatable(L, -2);
    lua_pushstring(L, "t");
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // Fetches the same table for each call, so stores made by one call are seen by the next.
    auto pushT = [](lua_State *S) {
        lua_pushstring(S, "t");
        lua_rawget(S, LUA_REGISTRYINDEX);
    };
    // The chunk returns the global "log", which stays nil because no handler ran; "k" is now
    // present in the table.
    EXPECT_EQ(Call(L, f, pushT), Results({"nil"}));
    // Now a handler: an existing key still stores raw, a fresh one calls it.
    lua_pushstring(L, "mt");
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "__newindex");
    lua_pushcfunction(L, LogArgs);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    // "k" was stored by the first call, so the handler is passed over and "log" is still nil.
    EXPECT_EQ(Call(L, f, pushT), Results({"nil"}));
    // The same chunk with the key "j", which the table lacks. If the remembered absence had
    // outlived the change to the metatable, this store would go in raw and "log" would still be
    // nil.
    Function g = Asm("function\n params 1\n maxstack 2\n const \"j\"\n const 8\n const \"log\"\n"
                     " SETTABLE 0 K0 K1\n GETGLOBAL 1 K2\n RETURN 1 2\nend");
    EXPECT_EQ(Call(L, g, pushT), Results({"set(table,\"j\",8)"}));
}

} // namespace
