// Game functions and objects in scripts: function tables made on first use,
// argument and result conversions, receivers checked against their class,
// the core functions and the fallback lookup of the bindable objects.

#include "Lua/Core/LuaBindery.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Nokra/bMath.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Widget and Gadget stand for game classes: the tests bind their methods and some plain functions
// into Lua, call these from the C side, and check what reached C++ and what came back. Record
// notes its converted arguments in gSeen, while Widget counts its own calls, so a refused call can
// be told from one that ran. The fixture gives each test a fresh runtime and resets gSeen. Tests
// of LuaBindery itself also initialise it, bind it to the state, and shut it down before the
// runtime goes.
struct Widget {
    int mValue = 0;
    int mCalls = 0;
    int Add(int n) {
        ++mCalls;
        return mValue += n;
    }
    void Bump() { ++mCalls; }
    bool IsBig() const { return mValue > 10; }
};
// Has no members, as it only serves as a receiver of another class.
struct Gadget {};

} // namespace

// The names tie each C++ type to its Lua metatable. The unnamed namespace is closed around these
// lines because a specialisation must stand in a namespace that encloses its template.
template <> struct LuaClass<Widget> { static constexpr const char *kName = "Widget"; };
template <> struct LuaClass<Gadget> { static constexpr const char *kName = "Gadget"; };

namespace {

// The starting values differ from what a missing argument converts to, so a test can tell a
// neutral value from a field that was never written. The text is also copied, because Lua may free
// the string behind s after the call.
struct Seen {
    int calls = 0;
    bool b = true;
    int i = -1;
    unsigned int u = 1;
    float f = -1;
    const char *s = "unset";
    std::string text;
};
Seen gSeen;

void Record(bool b, int i, unsigned int u, float f, const char *s) {
    ++gSeen.calls;
    // The whole struct is replaced, so the count raised above is carried over by hand. A null s
    // becomes an empty text, since std::string must not be built from null.
    gSeen = {gSeen.calls, b, i, u, f, s, s ? s : ""};
}
float Half(float f) {
    return f / 2;
}
const char *NoText() {
    return nullptr;
}

struct Bindery : ::testing::Test {
    lua_State *L = nullptr;
    void SetUp() override {
        LuaRuntime::Init(0x40000);
        L = LuaRuntimeBase::mObj->GetState();
        gSeen = {};
    }
    void TearDown() override { LuaRuntime::Shutdown(); }

    // Pushes table.name (or the global name when table is null).
    void PushFunction(const char *table, const char *name) {
        // The value found replaces its key and is then moved under the table, which is popped.
        // Only the function stays on the stack, as in the global case.
        if (table) {
            lua_pushstring(L, table);
            lua_gettable(L, LUA_GLOBALSINDEX);
            lua_pushstring(L, name);
            lua_gettable(L, -2);
            lua_insert(L, -2);
            lua_pop(L, 1);
        } else {
            lua_pushstring(L, name);
            lua_gettable(L, LUA_GLOBALSINDEX);
        }
    }
    // Each pusher must push exactly one value, since their number is passed as the argument count.
    // The comma fold runs them from left to right, after the function is in place. The return
    // value is the status of lua_pcall, and any results stay on the stack.
    template <class... P> int Call(const char *table, const char *name, int results, P... pushers) {
        PushFunction(table, name);
        (pushers(), ...);
        return lua_pcall(L, static_cast<int>(sizeof...(P)), results, 0);
    }
};

TEST_F(Bindery, FunctionTablesAreMadeOnFirstUseAndKeptAfter) {
    const int top = lua_gettop(L);
    BindVoidFunction(L, "Record", &Record, "Test");
    BindFunction(L, "Half", &Half, "Test");
    // A null table name binds the function as a global. The earlier entry in Test stays.
    BindFunction(L, "Half", &Half, nullptr);
    EXPECT_EQ(lua_gettop(L), top);
    PushFunction("Test", "Record");
    EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
    PushFunction("Test", "Half");
    EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
    PushFunction(nullptr, "Half");
    EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
    lua_settop(L, top);
}

TEST_F(Bindery, ArgumentsConvertAsTheirTypesSayAndMissingOnesAreNeutral) {
    BindVoidFunction(L, "Record", &Record, "Test");
    // A call without arguments still reaches the function, with false, zeros and null in place of
    // the five values.
    ASSERT_EQ(Call("Test", "Record", 0), 0);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_FALSE(gSeen.b);
    EXPECT_EQ(gSeen.i, 0);
    EXPECT_EQ(gSeen.u, 0u);
    EXPECT_EQ(gSeen.f, 0.0f);
    EXPECT_EQ(gSeen.s, nullptr);

    // Six values are passed for five parameters, and the last one, 99, is dropped without an
    // error.
    ASSERT_EQ(Call(
                  "Test", "Record", 0, [&] { lua_pushnumber(L, 0); }, [&] { lua_pushnumber(L, -2.75f); },
                  [&] { lua_pushnumber(L, 3e9f); }, [&] { lua_pushnumber(L, 1.5f); },
                  [&] { lua_pushnumber(L, 7); }, [&] { lua_pushnumber(L, 99); }),
              0);
    EXPECT_TRUE(gSeen.b); // 0 is true in scripts
    // The fraction is cut toward zero, so -2.75 gives -2 and not -3.
    EXPECT_EQ(gSeen.i, -2);
    // 3e9 is above INT32_MAX but fits an unsigned int, so the conversion must not go through a
    // signed one.
    EXPECT_EQ(gSeen.u, 3000000000u);
    EXPECT_EQ(gSeen.f, 1.5f);
    EXPECT_EQ(gSeen.text, "7");

    // A table where a string is wanted is null; out-of-range numbers stay defined.
    ASSERT_EQ(Call(
                  "Test", "Record", 0, [&] { lua_pushnil(L); }, [&] { lua_pushnumber(L, 1e12f); },
                  [&] { lua_pushnumber(L, -1e12f); }, [&] { lua_pushboolean(L, 1); },
                  [&] { lua_newtable(L); }),
              0);
    EXPECT_FALSE(gSeen.b);
    // 1e12 is held at the largest int. A boolean given for a number, as for the float below,
    // converts to 0.
    EXPECT_EQ(gSeen.i, INT32_MAX);
    EXPECT_EQ(gSeen.f, 0.0f);
    EXPECT_EQ(gSeen.s, nullptr);

    BindFunction(L, "Half", &Half, "Test");
    BindFunction(L, "NoText", &NoText, "Test");
    ASSERT_EQ(Call("Test", "Half", 1, [&] { lua_pushnumber(L, 5); }), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 2.5f);
    ASSERT_EQ(Call("Test", "NoText", 1), 0);
    // A null string result reaches the script as nil, not as an empty string.
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
}

TEST_F(Bindery, MethodsRunOnlyOnAReceiverOfTheirOwnClass) {
    BindMethod(L, "Widget", "Add", &Widget::Add);
    BindVoidMethod(L, "Widget", "Bump", &Widget::Bump);
    BindMethod(L, "Widget", "IsBig", &Widget::IsBig);
    Widget w;
    Gadget g;
    LuaBind::PushObject(L, &w);
    const int widget = lua_gettop(L);
    LuaBind::PushObject(L, &g);
    const int gadget = lua_gettop(L);
    // The class metatable's __index is itself: methods are found on the value.
    auto method = [&](int self, const char *name) {
        // Looks the method up on the given value and leaves just the function on the stack, ready
        // for a receiver and arguments.
        lua_pushstring(L, name);
        lua_gettable(L, self);
    };
    struct Case {
        const char *what;
        int receiver; // 0: none (a dot call passing a number)
        int calls;
        float result;
    };
    // Add is fetched from the widget in every round and only the receiver changes. The widget
    // gives 0 + 4 = 4. The gadget and the number must leave the call count as it was, with a
    // result that reads as 0 and no Lua error.
    for (Case c : {Case{"own", widget, 1, 4}, Case{"other class", gadget, 0, 0}, Case{"dot call", 0, 0, 0}}) {
        const int before = w.mCalls;
        method(widget, "Add");
        if (c.receiver)
            lua_pushvalue(L, c.receiver);
        else
            lua_pushnumber(L, 1);
        lua_pushnumber(L, 4);
        ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0) << c.what;
        EXPECT_EQ(w.mCalls - before, c.calls) << c.what;
        EXPECT_EQ(lua_tonumber(L, -1), c.result) << c.what;
        lua_pop(L, 1);
        // Put back to 0 so that each round's sum starts from the same value.
        w.mValue = 0;
    }
    method(widget, "Bump");
    lua_pushvalue(L, widget);
    ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0);
    // One call came from the Add round with the right receiver, the second from Bump.
    EXPECT_EQ(w.mCalls, 2);
    // IsBig tests for more than 10, so 11 is the smallest value that gives true.
    w.mValue = 11;
    method(widget, "IsBig");
    lua_pushvalue(L, widget);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    EXPECT_EQ(lua_toboolean(L, -1), 1);
    lua_settop(L, 0);
    // A value from a too-small block of the class's metatable is no object.
    lua_newuserdata(L, 4);
    LuaBindery::AttachMetatable(L, "Widget");
    EXPECT_EQ(LuaBind::ToObject<Widget>(L, -1), nullptr);
    lua_settop(L, 0);
}

TEST_F(Bindery, ASingletonIsAValueOfItsClassMadeOnce) {
    Widget w;
    w.mValue = 3;
    BindMethod(L, "Widget", "Add", &Widget::Add);
    BindSingleton(L, "TheWidget", &w, "Widget");
    EXPECT_EQ(lua_gettop(L), 0);
    lua_pushstring(L, "TheWidget");
    lua_gettable(L, LUA_GLOBALSINDEX);
    // Unwrapping the global gives the address of w itself, so scripts work on the host's object
    // and not on a copy.
    EXPECT_EQ(LuaBind::ToObject<Widget>(L, -1), &w);
    lua_settop(L, 0);
}

// Counts its binding and answers lookups for one name. The key is on top of the stack. A return of
// 0 says the name is not known here, and 1 says a value was pushed.
struct Finder : ILuaBindable {
    Widget *mCurrent = nullptr;
    int mBound = 0;
    void BindStaticMethods(lua_State *) override { ++mBound; }
    int DoCustomLookup(lua_State *L) override {
        const char *name = lua_tostring(L, -1);
        if (!name || std::string(name) != "Widget")
            return 0;
        LuaBind::PushObject(L, mCurrent);
        return 1;
    }
};

TEST_F(Bindery, TheCoreFunctionsAndTheBindableObjects) {
    // Made before BindToGameCode, which reaches it with no further registration and binds it once.
    Finder finder;
    LuaBindery::Init();
    LuaBindery::fObj->BindToGameCode(L);
    EXPECT_EQ(finder.mBound, 1);
    for (auto [table, name] : std::vector<std::pair<const char *, const char *>>{{"Table", "Randomize"},
                                                                                 {"LuaDebug", "ExecuteLine"},
                                                                                 {"Lua", "ResetHeap"},
                                                                                 {"Debug", "Print"},
                                                                                 {"Debug", "PrintInstance"},
                                                                                 {"Debug", "Assert"},
                                                                                 {"Platform", "IsNextGen"},
                                                                                 {"Game", "SetTimer"},
                                                                                 {"Game", "KillTimer"}}) {
        PushFunction(table, name);
        EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION) << table << "." << name;
        lua_pop(L, 1);
    }
    ASSERT_EQ(Call("Platform", "IsNextGen", 1), 0);
    EXPECT_EQ(lua_type(L, -1), LUA_TBOOLEAN);
    EXPECT_EQ(lua_toboolean(L, -1), 0);
    lua_pop(L, 1);
    // Without a manager the timer functions do nothing.
    EXPECT_EQ(Call(
                  "Game", "SetTimer", 0, [&] { lua_pushstring(L, "t"); }, [&] { lua_pushnumber(L, 1); }),
              0);

    // The fallback lookup: nil while there is no object, a new value at each access.
    lua_pushstring(L, "Widget");
    // The name is recognised even while mCurrent is null, so the lookup still returns 1, with nil
    // as its value.
    EXPECT_EQ(LuaBindery::DoCustomLookup(L), 1);
    EXPECT_TRUE(lua_isnil(L, -1));
    Widget w;
    finder.mCurrent = &w;
    lua_settop(L, 0);
    lua_pushstring(L, "Widget");
    ASSERT_EQ(LuaBindery::DoCustomLookup(L), 1);
    lua_pushstring(L, "Widget");
    ASSERT_EQ(LuaBindery::DoCustomLookup(L), 1);
    // The stack holds name, value, name, value, so -1 and -3 are the two values. They are separate
    // Lua objects, though both unwrap to w.
    EXPECT_NE(lua_topointer(L, -1), lua_topointer(L, -3));
    EXPECT_EQ(LuaBind::ToObject<Widget>(L, -1), &w);
    lua_settop(L, 0);
    lua_pushstring(L, "Nobody");
    EXPECT_EQ(LuaBindery::DoCustomLookup(L), 0);
    lua_settop(L, 0);
    LuaBindery::Shutdown();
}

TEST_F(Bindery, ResetHeapFromAScriptWaitsForTheDeliveryToEnd) {
    LuaBindery::Init();
    LuaBindery::fObj->BindToGameCode(L);
    LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
    // Taken after the functions are bound, so they are part of the state that a reset returns to.
    rt.TakeResetSnapshot();
    rt.BeginDelivery();
    // Uses some of the pool after the snapshot, so the size check at the end has something to
    // undo.
    lua_newtable(L);
    lua_pop(L, 1);
    ASSERT_EQ(Call("Lua", "ResetHeap", 0), 0);
    // The script that asked is still inside a delivery, so the request is only noted. The reset
    // itself happens in EndDelivery.
    EXPECT_EQ(rt.GetResetCount(), 0u);
    EXPECT_TRUE(rt.NeedsHeapReset());
    rt.EndDelivery();
    EXPECT_EQ(rt.GetResetCount(), 1u);
    // The pool is back at its snapshot size, so what was allocated since then is gone.
    EXPECT_EQ(rt.GetPoolUsed(), rt.GetSnapshotSize());
    LuaBindery::Shutdown();
}

TEST_F(Bindery, RandomizeShufflesTheArrayPartWithNTimesNMinusOneDraws) {
    LuaBindery::Init();
    LuaBindery::fObj->BindToGameCode(L);
    for (int n : {0, 1, 2, 7}) {
        lua_newtable(L);
        for (int i = 1; i <= n; ++i) {
            lua_pushnumber(L, static_cast<float>(i * 10));
            lua_rawseti(L, -2, i);
        }
        const int t = lua_gettop(L);
        bDefaultSeed = 1234;
        uint32_t expected = 1234;
        // Repeats the expected draws on a separate seed: 42 for seven elements, 2 for two, and
        // none for zero or one. Matching seeds afterwards show that Randomize made just as many.
        for (int k = 0; k < n * (n - 1); ++k)
            bRandom(n, &expected);
        // t is an absolute index, so it still names the table after Call has put the function on
        // the stack.
        ASSERT_EQ(Call("Table", "Randomize", 0, [&] { lua_pushvalue(L, t); }), 0) << n;
        EXPECT_EQ(bDefaultSeed, expected) << n;
        // Values run from 1 to n, so slot 0 is unused and the vector has one element more than the
        // table.
        std::vector<int> seen(static_cast<size_t>(n) + 1, 0);
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, t, i);
            // Entry i was stored as i * 10, so dividing by 10 gives back its first position.
            const int v = static_cast<int>(lua_tonumber(L, -1)) / 10;
            lua_pop(L, 1);
            // Checked with ASSERT because v is the index on the next line, and a wrong value would
            // write outside the vector.
            ASSERT_TRUE(v >= 1 && v <= n) << n;
            ++seen[static_cast<size_t>(v)];
        }
        // Finding each value exactly once shows that the shuffle only moved entries and neither
        // lost nor doubled one.
        for (int v = 1; v <= n; ++v)
            EXPECT_EQ(seen[static_cast<size_t>(v)], 1) << n;
        lua_settop(L, 0);
    }
    // A non-table is left alone.
    EXPECT_EQ(Call("Table", "Randomize", 0, [&] { lua_pushnumber(L, 3); }), 0);
    LuaBindery::Shutdown();
}

} // namespace
