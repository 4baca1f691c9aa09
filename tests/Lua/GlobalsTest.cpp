// Globals made on first use: events fired and messages posted by name, other
// names answered by the bindable objects, and what a heap restore undoes.

#include "EventSys/EventTestSupport.hpp"
#include "Generated/Messages/MNotifyEscaped.hpp"
#include "Lua/Core/LuaBindery.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "eventsys/EventRegistry.hpp"
#include "eventsys/ZodezeSystem.hpp"
#include "generated/Events/EExampleEvent.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each test gets its own event system and Lua runtime, started in that order. L is borrowed from
// the runtime: the fixture never closes it, and it must not be used once Shutdown has run. The
// helpers differ in how they touch the global table. Get may cause a global to be made, RawType
// only looks, and Call goes through Get and so may also make one.
struct Globals : ::testing::Test {
    lua_State *L = nullptr;
    void SetUp() override {
        EventTest::Start();
        LuaRuntime::Init(0x40000);
        L = LuaRuntimeBase::mObj->GetState();
    }
    void TearDown() override {
        // A test may end with its event still queued, since only the message test flushes.
        // Emptying the queues here keeps such an event from being the first one the next test's
        // Queued finds.
        EventSys::ClearQueues(-1);
        LuaRuntime::Shutdown();
    }

    // The global by an ordinary read (through "__index" when missing).
    void Get(const char *name) {
        // The key is replaced by the value, so one value is left on the stack and the caller has
        // to remove it.
        lua_pushstring(L, name);
        lua_gettable(L, LUA_GLOBALSINDEX);
    }
    int RawType(const char *name) {
        // A raw read does not run "__index", so asking for the type cannot create the global that
        // the test is asking about. The stack is left as it was.
        lua_pushstring(L, name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        const int t = lua_type(L, -1);
        lua_pop(L, 1);
        return t;
    }
    // Calls the global with the arguments the pusher leaves on the stack.
    int Call(const char *name, const std::function<int()> &push) {
        // The function has to lie below its arguments, so the lookup comes before the pusher. The
        // pusher answers how many values it left. On success the stack is back where it began; on
        // failure the error message stays on top.
        Get(name);
        const int n = push();
        return lua_pcall(L, n, 0, 0);
    }
    // Answers the front event of queue 0, or null when the front is something else or the queue is
    // empty. The name check is what justifies the cast. The pointer leads into the queue's own
    // memory, so it is good only until the queue is flushed or cleared.
    const EExampleEvent *Queued() {
        if (EventTest::PeekNext(0) != "EExampleEvent")
            return nullptr;
        return reinterpret_cast<const EExampleEvent *>(EventTest::Q(0).mDeletionPoint);
    }
};

// EExampleEvent's thirteen fields: text, hash, float, int, unsigned, text,
// hash, int, float, unsigned, text, hash, hash.
int PushExample(lua_State *L, const char *text, int extra = 0) {
    lua_pushstring(L, text);
    lua_pushstring(L, "crc");
    lua_pushnumber(L, 1.5f);
    // The int field receives -7: the fraction is cut toward zero, where rounding down would give
    // -8.
    lua_pushnumber(L, -7.9f);
    // Above the largest int, 2147483647, so a conversion by way of int would lose it. The value is
    // exact in single precision, so the test can compare it for equality.
    lua_pushnumber(L, 3000000000.0f);
    lua_pushnumber(L, 5); // a number for a text field: its text
    lua_pushstring(L, "lower");
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 0.25f);
    lua_pushnumber(L, 1);
    lua_pushnil(L); // no text
    lua_pushstring(L, "fixed");
    lua_pushstring(L, "attr");
    // Only a positive extra changes what is pushed. With -1 nothing would be removed while the
    // count fell to 12, so a caller that wants fewer arguments pops one itself.
    for (int i = 0; i < extra; ++i)
        lua_pushnumber(L, 0);
    return 13 + extra;
}

TEST_F(Globals, AnEventNameGivesAFunctionKeptInTheGlobals) {
    // The raw reads before and after show that the ordinary read in between made the function and
    // stored it.
    ASSERT_EQ(RawType("ENoSuchEvent"), LUA_TNIL);
    Get("ENoSuchEvent");
    EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
    lua_pop(L, 1);
    EXPECT_EQ(RawType("ENoSuchEvent"), LUA_TFUNCTION);
    // The name belongs to no event, yet its function can be called: the call succeeds and the
    // queue's used size stays the same.
    const size_t used = EventTest::Used(0);
    EXPECT_EQ(Call("ENoSuchEvent", [&] { return PushExample(L, "x"); }), 0);
    EXPECT_EQ(EventTest::Used(0), used);
}

TEST_F(Globals, AnExportedEventIsFiredFromTheArgumentsWhenTheyFit) {
    const EventSys::EventDef *def = EventSys::Registry::LookupEvent(EventSys::Hash32("EExampleEvent"));
    ASSERT_NE(def, nullptr);
    // Ties PushExample to the event's definition: if the event gains or loses a field, the test
    // stops here and not in a confusing argument mismatch below.
    ASSERT_EQ(def->StaticFieldsCount, 13u);
    for (int extra : {1, -1}) {
        SCOPED_TRACE(extra);
        EXPECT_EQ(Call("EExampleEvent",
                       [&] {
                           // For 1 this gives 14 arguments. For -1 all 13 are pushed, the last is
                           // popped and 12 is answered, so the count and the stack agree.
                           const int n = PushExample(L, "x", extra > 0 ? extra : 0);
                           if (extra < 0)
                               lua_pop(L, 1);
                           return n + (extra < 0 ? -1 : 0);
                       }),
                  0);
        EXPECT_EQ(Queued(), nullptr) << "a call whose arguments do not fit fires nothing";
    }
    ASSERT_EQ(Call("EExampleEvent", [&] { return PushExample(L, "hello"); }), 0);
    const EExampleEvent *e = Queued();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->fString, "hello");
    EXPECT_EQ(e->fCrc32, EventSys::Hash32("crc"));
    EXPECT_EQ(e->fFloat, 1.5f);
    EXPECT_EQ(e->fInt, -7);
    EXPECT_EQ(e->fUnsigned, 3000000000u);
    EXPECT_STREQ(e->fUpperCase, "5");
    EXPECT_EQ(e->fLowerCase, EventSys::Hash32("lower"));
    EXPECT_EQ(e->fIntSlider, 2);
    EXPECT_EQ(e->fFloatSlider, 0.25f);
    EXPECT_EQ(e->fBoolean, 1u);
    // nil arrives as a null pointer, not as an empty text.
    EXPECT_EQ(e->fList, nullptr);
    EXPECT_EQ(e->fFixedList, EventSys::Hash32("fixed"));
    EXPECT_EQ(e->fAttributes, EventSys::Hash32("attr"));
}

TEST_F(Globals, AnEventsTextOutlivesARestoreBeforeTheFlush) {
    LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
    // The snapshot must come before the call, so that both the text and the function made by the
    // call belong to what the restore undoes.
    rt.TakeResetSnapshot();
    // A text made after the snapshot: the restore takes its bytes back.
    std::string text(40, 'q');
    ASSERT_EQ(Call("EExampleEvent", [&] { return PushExample(L, text.c_str()); }), 0);
    rt.ResetHeap();
    ASSERT_EQ(rt.GetResetCount(), 1u);
    const EExampleEvent *e = Queued();
    ASSERT_NE(e, nullptr);
    // A std::string cannot be built from null, so a lost text is turned into an empty one and
    // shows up as a failed comparison.
    EXPECT_EQ(std::string(e->fString ? e->fString : ""), text);
    // This text was made from the number 5 during the call, so it too must have been copied out of
    // the Lua heap.
    EXPECT_STREQ(e->fUpperCase, "5");
    // The function made after the snapshot is gone with the restore and made again.
    EXPECT_EQ(RawType("EExampleEvent"), LUA_TNIL);
    Get("EExampleEvent");
    EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
    lua_pop(L, 1);
}

// Keeps the reasons in the order of arrival. The handler holds the object's address, so the
// handler must be destroyed before the object goes out of scope.
struct Escapes {
    std::vector<int> mReasons;
    Zodeze::HHANDLER mHandle{};
    void On(const MNotifyEscaped &m) { mReasons.push_back(m.fReason); }
};

TEST_F(Globals, AMessageNameGivesItsPostingFunctionAndAPostArrivesOnTheFlush) {
    Escapes seen;
    seen.mHandle =
        Zodeze::Handler::MemberHandler<MNotifyEscaped, Escapes>(&seen, &Escapes::On)._AddToPort("Gameplay");
    Get("MNotifyEscaped");
    EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
    lua_pop(L, 1);
    EXPECT_EQ(RawType("MNotifyEscaped"), LUA_TFUNCTION);
    // Too few or too many arguments post nothing.
    EXPECT_EQ(Call("MNotifyEscaped",
                   [&] {
                       lua_pushstring(L, "Gameplay");
                       return 1;
                   }),
              0);
    EXPECT_EQ(Call("MNotifyEscaped",
                   [&] {
                       lua_pushstring(L, "Gameplay");
                       lua_pushnumber(L, 1);
                       lua_pushnumber(L, 1);
                       return 3;
                   }),
              0);
    // Without this flush an empty list would prove little, since a post is delivered only by a
    // flush anyway.
    EventSys::Flush(0);
    EXPECT_TRUE(seen.mReasons.empty());
    // 2.9 arrives as 2 and -3.0 as -3, in the order posted.
    for (float reason : {2.9f, -3.0f}) {
        EXPECT_EQ(Call("MNotifyEscaped",
                       [&] {
                           lua_pushstring(L, "Gameplay");
                           lua_pushnumber(L, reason);
                           return 2;
                       }),
                  0);
    }
    // Another port's post is not delivered here.
    EXPECT_EQ(Call("MNotifyEscaped",
                   [&] {
                       lua_pushstring(L, "Elsewhere");
                       lua_pushnumber(L, 4);
                       return 2;
                   }),
              0);
    EXPECT_TRUE(seen.mReasons.empty()) << "a post never delivers at once";
    EventSys::Flush(0);
    EXPECT_EQ(seen.mReasons, (std::vector<int>{2, -3}));
    Zodeze::Handler::Destroy(seen.mHandle);
}

// Constructing the object is all the test does to have it asked. DoCustomLookup finds the wanted
// name on top of the stack and answers how many values it pushed; with 0 the global reads as nil.
struct Answers : ILuaBindable {
    std::vector<std::string> mAsked;
    void BindStaticMethods(lua_State *) override {}
    int DoCustomLookup(lua_State *L) override {
        const char *name = lua_tostring(L, -1);
        mAsked.push_back(name ? name : "?");
        if (mAsked.back() != "Answer")
            return 0;
        lua_pushnumber(L, 42);
        return 1;
    }
};

TEST_F(Globals, OtherNamesGoToTheBindableObjects) {
    Answers answers;
    // An unknown message name makes no function and falls through to the bindable objects, unlike
    // an unknown event name, which does get a function.
    Get("MNoSuchMessage");
    EXPECT_TRUE(lua_isnil(L, -1));
    Get("Answer");
    EXPECT_EQ(lua_tonumber(L, -1), 42);
    Get("Nobody");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
    EXPECT_EQ(answers.mAsked, (std::vector<std::string>{"MNoSuchMessage", "Answer", "Nobody"}));
    // Nothing is stored for them: each read asks again.
    EXPECT_EQ(RawType("MNoSuchMessage"), LUA_TNIL);
    EXPECT_EQ(RawType("Answer"), LUA_TNIL);
    // A number key is read as its text.
    lua_pushnumber(L, 7);
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(answers.mAsked.back(), "7");
    lua_settop(L, 0);
}

} // namespace
