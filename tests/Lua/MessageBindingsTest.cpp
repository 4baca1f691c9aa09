// Messages posted by scripts under their class's name and the tables scripts
// receive them as: the binding table, argument conversions, the records
// queued, the table values, the handlers registered, and posted texts kept
// across a heap restore.

#include "EventSys/EventTestSupport.hpp"
#include "Generated/Messages/MFreezeCamera.hpp"
#include "Generated/Messages/MHubEventStart.hpp"
#include "Generated/Messages/MHubLeaderChanged.hpp"
#include "Generated/Messages/MNotifyEscaped.hpp"
#include "Generated/Messages/MNotifyRacePlacement.hpp"
#include "Generated/Messages/MNotifyRacerReady.hpp"
#include "Generated/Messages/MNotifySpeechStatus.hpp"
#include "Generated/Messages/MNotifySurfaceFX.hpp"
#include "Generated/Messages/MNotifyTimer.hpp"
#include "Generated/Messages/MPlayJukeboxSong.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Generated/Messages/MSpawnCop.hpp"
#include "Lua/Core/LuaMessageBindings.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lib/lauxlib.hpp"
#include "Support/GameFakes.hpp"
#include "eventsys/ZodezeSystem.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Gives each test a fresh message system and Lua runtime, then drives the bindings from both
// sides. Post calls a script global the way a script would, and Queued or QueuedAs inspects the
// record it left on queue 0. Field and Entries inspect a table built from a message. The helpers
// leave the Lua stack balanced except Field, which leaves its value on top of the table.
struct MessageBindings : ::testing::Test {
    lua_State *L = nullptr;
    void SetUp() override {
        // The message system starts before the runtime, and L can only be fetched once Init has
        // created mObj. TearDown runs the other way round, dropping queued records while the
        // runtime still exists.
        EventTest::Start();
        LuaRuntime::Init(0x40000);
        L = LuaRuntimeBase::mObj->GetState();
    }
    void TearDown() override {
        EventSys::ClearQueues(-1);
        LuaRuntime::Shutdown();
    }

    // Calls the global by name with what `push` leaves; the number of values
    // it returned.
    int Post(const char *name, const std::function<int()> &push) {
        // The height before the function is pushed. lua_pcall removes the function and its
        // arguments, so whatever stands above base afterwards is the results.
        const int base = lua_gettop(L);
        lua_pushstring(L, name);
        lua_gettable(L, LUA_GLOBALSINDEX);
        // push must return exactly the number of values it pushed. A wrong count would make
        // lua_pcall take the wrong slot for the function.
        const int n = push();
        EXPECT_EQ(lua_pcall(L, n, LUA_MULTRET, 0), 0);
        const int results = lua_gettop(L) - base;
        // Drops results, or the error message of a failed call, so slots the caller holds below
        // base stay valid.
        lua_settop(L, base);
        return results;
    }
    // The record queued first on queue 0, or null.
    const Zodeze::Message *Queued() const {
        if (EventTest::Used(0) == 0)
            return nullptr;
        // Points into the queue itself, not at a copy, so read it before the queue is cleared or
        // flushed.
        return reinterpret_cast<const Zodeze::EPostman *>(EventTest::Q(0).mDeletionPoint)->mMessage;
    }
    template <class M> const M *QueuedAs() const {
        const Zodeze::Message *m = Queued();
        // The kind is compared before the downcast, so a record of another class gives null just
        // as an empty queue does. Tests therefore assert non-null before reading fields.
        return m && m->mKind == M::_GetKind() ? static_cast<const M *>(m) : nullptr;
    }
    void PushUserdata(const void *bytes, size_t size, const char *metatable = nullptr) {
        void *block = lua_newuserdata(L, size);
        // Lua owns the block and the bytes are copied in, so the source may be a local. Without a
        // metatable the userdata carries no class.
        std::memcpy(block, bytes, size);
        if (metatable)
            LuaBindery::AttachMetatable(L, metatable);
    }
    // The type of table[name] of the table on top, left on the stack.
    int Field(const char *name) {
        lua_pushstring(L, name);
        // The raw read bypasses metamethods, so only what the table itself stores is seen. The key
        // is replaced by the value, which must be popped before the next Field or Entries call, as
        // both expect the table on top.
        lua_rawget(L, -2);
        return lua_type(L, -1);
    }
    size_t Entries() {
        size_t n = 0;
        // A nil key starts the traversal. Each round pops the value but keeps the key for the next
        // step, and the last lua_next pops that key, leaving just the table.
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            ++n;
            lua_pop(L, 1);
        }
        return n;
    }
};

// The lookup must agree with the registry in both directions: a row for each exported class and
// none for the others, with the first and last rows checked by value.
TEST_F(MessageBindings, TheBindingTableIsSortedAndFindsExactlyItsRows) {
    // Strictly ascending, so a duplicate key fails as well as a misplaced one.
    for (unsigned i = 1; i < kNumMessageBindings; ++i)
        ASSERT_LT(lua_bindings[i - 1].mMessageKey, lua_bindings[i].mMessageKey) << i;
    unsigned exported = 0;
    for (unsigned i = 0; i < Zodeze::Registry::kNumMessages; ++i) {
        const Zodeze::MessageDef *def = Zodeze::Registry::gMessageDefs[i];
        const GMessageKey *row = FindMessageKey(def->Kind);
        EXPECT_EQ(row != nullptr, def->IsExported()) << def->Name;
        exported += def->IsExported();
    }
    // The loop shows that exported kinds have rows. Equal totals then show that no row is left
    // over for a kind the registry doesn't export.
    EXPECT_EQ(exported, kNumMessageBindings);
    EXPECT_EQ(FindMessageKey(MNotifyTimer::_GetKind().Value), &lua_bindings[0]);
    EXPECT_EQ(lua_bindings[0].mMessageKey, 0x029084E4u);
    EXPECT_EQ(lua_bindings[0].mMessageCallback, &MNotifyTimer_PostMessage_LuaBinding);
    EXPECT_EQ(FindMessageKey(0xFE0718B6u), &lua_bindings[kNumMessageBindings - 1]);
    EXPECT_EQ(lua_bindings[kNumMessageBindings - 1].mMessageCallback,
              &MHubLeaderChanged_PostMessage_LuaBinding);
    // The first key plus one, 0x029084E5, is a gap only if the second row lies above it, hence the
    // assertion before it is used as an absent key.
    unsigned between = lua_bindings[0].mMessageKey + 1;
    ASSERT_LT(between, lua_bindings[1].mMessageKey);
    // One key below the first row, one between two rows, one just past the last row and the
    // largest value: the places where a search over sorted rows can run off an end or settle on a
    // neighbour.
    for (unsigned key : {0u, between, 0xFE0718B7u, 0xFFFFFFFFu})
        EXPECT_EQ(FindMessageKey(key), nullptr) << std::hex << key;
    // An internal class's name resolves to nothing.
    lua_pushstring(L, "MNotifyCollision");
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

// The count includes the port, so a class with n fields takes n + 1 arguments. Any other count
// tried here queues nothing, yet raises no error, since Post expects lua_pcall to succeed.
TEST_F(MessageBindings, APostOfTheRightArgumentCountQueuesTheRecordAndReturnsNothing) {
    const EventSys::Hash32 gameplay("Gameplay");
    // MNotifyEscaped takes two arguments, the port and one field. With -1 only the port is pushed,
    // and with 1 the port and two numbers, so the calls carry one and three.
    for (int extra : {-1, 1}) {
        SCOPED_TRACE(extra);
        EXPECT_EQ(Post("MNotifyEscaped",
                       [&] {
                           lua_pushstring(L, "Gameplay");
                           if (extra > 0)
                               lua_pushnumber(L, 1);
                           if (extra >= 0)
                               lua_pushnumber(L, 1);
                           return 1 + (extra > 0 ? 2 : 0);
                       }),
                  0);
        EXPECT_EQ(EventTest::Used(0), 0u);
    }
    EXPECT_EQ(Post("MRestartRace",
                   [&] {
                       lua_pushstring(L, "Gameplay");
                       return 1;
                   }),
              0);
    const MRestartRace *restart = QueuedAs<MRestartRace>();
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(restart->mSize, 16u);
    EXPECT_EQ(restart->mPort, gameplay);
    EXPECT_EQ(restart->mID, 0u);
    EventSys::ClearQueues(0);

    const uint32_t handle = 41;
    EXPECT_EQ(Post("MNotifyRacePlacement",
                   [&] {
                       lua_pushstring(L, "Gameplay");
                       lua_pushstring(L, "anything");
                       // The three fields convert differently: text is no collection key and gives
                       // 0, the userdata gives the handle 41 it holds, and 3.9 is truncated to 3.
                       PushUserdata(&handle, sizeof handle, "ISimable");
                       lua_pushnumber(L, 3.9f);
                       return 4;
                   }),
              0);
    const MNotifyRacePlacement *placement = QueuedAs<MNotifyRacePlacement>();
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->mSize, 28u);
    EXPECT_EQ(placement->fActivity.GetCollectionKey(), 0u);
    EXPECT_EQ(placement->fRacer, static_cast<HSIMABLE>(handle));
    EXPECT_EQ(placement->fPlacing, 3);
    EventSys::ClearQueues(0);

    // A port that is no text, or an empty one, is port 0.
    for (int port : {0, 1}) {
        Post("MRestartRace", [&] {
            if (port)
                lua_pushstring(L, "");
            else
                lua_newtable(L);
            return 1;
        });
        ASSERT_NE(QueuedAs<MRestartRace>(), nullptr);
        EXPECT_EQ(QueuedAs<MRestartRace>()->mPort, EventSys::Hash32());
        EventSys::ClearQueues(0);
    }
}

// One argument pushed; the field it gives, read off the queued record.
struct ArgCase {
    const char *mName;
    const char *mMessage;
    std::function<void(MessageBindings &)> mPush;
    // Receives the base class and downcasts unchecked, so the test compares the kind before
    // calling it.
    std::function<uint64_t(const Zodeze::Message &)> mRead;
    // Wide enough for the 64-bit keys; narrower fields are widened to it, signed ones through
    // Bits.
    uint64_t mExpected;
};

uint64_t Bits(int v) {
    // Passing through uint32_t keeps the upper half zero: -2 becomes 0xFFFFFFFE, not
    // 0xFFFFFFFFFFFFFFFE.
    return static_cast<uint32_t>(v);
}

TEST_F(MessageBindings, ArgumentsBecomeFieldsWithDefinedConversions) {
    const float kNaN = std::nanf("");
    // These helpers push nothing when the table is built. They return closures that push later,
    // inside Post, when the port is already on the stack.
    auto num = [](float n) { return [n](MessageBindings &t) { lua_pushnumber(t.L, n); }; };
    auto text = [](const char *s) { return [s](MessageBindings &t) { lua_pushstring(t.L, s); }; };
    auto nil = [](MessageBindings &t) { lua_pushnil(t.L); };
    auto boolean = [](bool b) { return [b](MessageBindings &t) { lua_pushboolean(t.L, b); }; };
    auto light = [](MessageBindings &t) { lua_pushlightuserdata(t.L, &t); };
    auto block = [](std::vector<uint8_t> bytes, const char *meta = nullptr) {
        return [bytes, meta](MessageBindings &t) { t.PushUserdata(bytes.data(), bytes.size(), meta); };
    };
    // Signed fields truncate toward zero, saturate at the 32-bit limits and take NaN as 0. Numeric
    // text is converted first, so "7.5" gives 7.
    auto reason = [](const Zodeze::Message &m) {
        return Bits(static_cast<const MNotifyEscaped &>(m).fReason);
    };
    // Unsigned fields behave as if converted to a signed int first: -1 arrives as 0xFFFFFFFF,
    // while 1e30 stops at 0x7FFFFFFF rather than at the unsigned maximum.
    auto index = [](const Zodeze::Message &m) {
        return static_cast<uint64_t>(static_cast<const MHubEventStart &>(m).fEventIndex);
    };
    // Booleans follow Lua truth, not C truth: 0 and empty text are true, and only nil and false
    // are false.
    auto frozen = [](const Zodeze::Message &m) {
        return static_cast<uint64_t>(static_cast<const MFreezeCamera &>(m).fIsFrozen);
    };
    // A handle comes only from full userdata of at least four bytes. Two bytes give 0, while five
    // bytes give the first four, 0x2A, with the trailing 7 ignored. No metatable is needed for
    // this.
    auto racer = [](const Zodeze::Message &m) {
        return static_cast<uint64_t>(static_cast<const MNotifyRacerReady &>(m).fRacer);
    };
    // Keys are stricter than handles: the wrapper must have the right class and the exact width,
    // so eight bytes under the 32-bit wrapper's name give 0. A plain number is truncated, but text
    // gives 0 even when numeric, unlike an int field.
    auto key = [](const Zodeze::Message &m) {
        return static_cast<uint64_t>(static_cast<const MNotifySurfaceFX &>(m).fKey);
    };
    // The eight wrapper bytes are read in little-endian order. A plain number still saturates at
    // 0x7FFFFFFF, although the field could hold far more.
    auto song = [](const Zodeze::Message &m) {
        return static_cast<uint64_t>(static_cast<const MPlayJukeboxSong &>(m).fAttribKey);
    };
    const std::vector<ArgCase> cases = {
        {"int -2.9", "MNotifyEscaped", num(-2.9f), reason, Bits(-2)},
        {"int NaN", "MNotifyEscaped", num(kNaN), reason, 0},
        {"int 1e30", "MNotifyEscaped", num(1e30f), reason, Bits(INT32_MAX)},
        {"int -1e30", "MNotifyEscaped", num(-1e30f), reason, Bits(INT32_MIN)},
        {"int from text", "MNotifyEscaped", text("7.5"), reason, 7},
        {"int from nil", "MNotifyEscaped", nil, reason, 0},
        {"unsigned 5.7", "MHubEventStart", num(5.7f), index, 5},
        {"unsigned NaN", "MHubEventStart", num(kNaN), index, 0},
        {"unsigned 1e30", "MHubEventStart", num(1e30f), index, 0x7FFFFFFFu},
        {"unsigned -1", "MHubEventStart", num(-1.0f), index, 0xFFFFFFFFu},
        {"bool 0", "MFreezeCamera", num(0), frozen, 1},
        {"bool empty text", "MFreezeCamera", text(""), frozen, 1},
        {"bool nil", "MFreezeCamera", nil, frozen, 0},
        {"bool false", "MFreezeCamera", boolean(false), frozen, 0},
        {"bool true", "MFreezeCamera", boolean(true), frozen, 1},
        {"handle nil", "MNotifyRacerReady", nil, racer, 0},
        {"handle number", "MNotifyRacerReady", num(12), racer, 0},
        {"handle text", "MNotifyRacerReady", text("12"), racer, 0},
        {"handle light userdata", "MNotifyRacerReady", light, racer, 0},
        {"handle short userdata", "MNotifyRacerReady", block({9, 9}), racer, 0},
        {"handle userdata", "MNotifyRacerReady", block({0x2A, 0, 0, 0, 7}), racer, 0x2A},
        {"key wrapper", "MNotifySurfaceFX", block({0x34, 0x12, 0, 0}, "GWrapper<unsigned int>"), key, 0x1234},
        {"key other class", "MNotifySurfaceFX", block({0x34, 0x12, 0, 0}, "ISimable"), key, 0},
        {"key wider wrapper", "MNotifySurfaceFX", block({1, 0, 0, 0, 0, 0, 0, 0}, "GWrapper<unsigned int>"),
         key, 0},
        {"key number", "MNotifySurfaceFX", num(12.9f), key, 12},
        {"key text", "MNotifySurfaceFX", text("12"), key, 0},
        {"key NaN", "MNotifySurfaceFX", num(kNaN), key, 0},
        {"64-bit wrapper", "MPlayJukeboxSong", block({1, 2, 3, 4, 5, 6, 7, 8}, "GWrapper<uint64_t>"), song,
         0x0807060504030201ull},
        {"64-bit number", "MPlayJukeboxSong", num(77), song, 77},
        {"64-bit 1e30", "MPlayJukeboxSong", num(1e30f), song, 0x7FFFFFFFu},
    };
    for (const ArgCase &c : cases) {
        SCOPED_TRACE(c.mName);
        // Queued returns the oldest record, so the previous case's record must go first or it
        // would be read again.
        EventSys::ClearQueues(0);
        Post(c.mMessage, [&] {
            lua_pushstring(L, "Gameplay");
            c.mPush(*this);
            return 2;
        });
        const Zodeze::Message *m = Queued();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->mKind, EventSys::Hash32(c.mMessage));
        EXPECT_EQ(c.mRead(*m), c.mExpected);
    }
}

// Script text lives in the Lua heap, which can be rolled back between post and flush, so a record
// posted by a script must not point into it.
TEST_F(MessageBindings, TextArgumentsAreTheirTextAndTheQueuedCopyOwnsIt) {
    // A post made by game code keeps its pointer: its text is the caller's to keep.
    static const char kGameText[] = "game code";
    MNotifyTimer(kGameText).Post(EventSys::Hash32("Gameplay"));
    ASSERT_NE(QueuedAs<MNotifyTimer>(), nullptr);
    // Compares addresses, not characters: the record holds the very pointer the game code passed.
    EXPECT_EQ(QueuedAs<MNotifyTimer>()->fName, kGameText);
    EventSys::ClearQueues(0);
    LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
    // Taken before the posts, so strings the scripts push later are not part of what ResetHeap
    // brings back.
    rt.TakeResetSnapshot();
    const std::string name = "a name made after the snapshot";
    // Must be longer than kMaxOwnedText for the cut to be exercised; otherwise substr below would
    // return the whole name.
    const std::string longName(400, 'n');
    struct Case {
        std::function<void()> mPush;
        const char *mExpected;
    };
    // A number becomes its text, while nil and a table give a null pointer. The name case must
    // stay last, because its record is left on the queue and is the first one the handler sees
    // after the reset.
    const Case cases[] = {
        {[&] { lua_pushnumber(L, 5); }, "5"},
        {[&] { lua_pushnil(L); }, nullptr},
        {[&] { lua_newtable(L); }, nullptr},
        {[&] { lua_pushstring(L, name.c_str()); }, name.c_str()},
    };
    for (const Case &c : cases) {
        EventSys::ClearQueues(0);
        Post("MNotifyTimer", [&] {
            lua_pushstring(L, "Gameplay");
            c.mPush();
            return 2;
        });
        const MNotifyTimer *timer = QueuedAs<MNotifyTimer>();
        ASSERT_NE(timer, nullptr);
        if (!c.mExpected) {
            EXPECT_EQ(timer->fName, nullptr);
            continue;
        }
        ASSERT_NE(timer->fName, nullptr);
        EXPECT_STREQ(timer->fName, c.mExpected);
        EXPECT_FALSE(rt.InPool(timer->fName)) << "the queued copy holds its own text";
    }
    // The heap goes back to the snapshot before the flush; the handler gets
    // the text as posted, and a text longer than a copy keeps is cut.
    std::vector<std::string> seen;
    struct Catch {
        std::vector<std::string> *mSeen;
        // Copies the text, as the record need not outlive the flush. Null is replaced because a
        // std::string can't be built from it.
        void On(const MNotifyTimer &m) { mSeen->push_back(m.fName ? m.fName : "(null)"); }
    } catcher{&seen};
    // Registered after the name record was queued and still receives it, since delivery happens at
    // Flush.
    const Zodeze::HHANDLER h =
        Zodeze::Handler::MemberHandler<MNotifyTimer, Catch>(&catcher, &Catch::On)._AddToPort("Gameplay");
    Post("MNotifyTimer", [&] {
        lua_pushstring(L, "Gameplay");
        lua_pushstring(L, longName.c_str());
        return 2;
    });
    rt.ResetHeap();
    // Proves that the heap really was restored, without which the texts below would show nothing.
    ASSERT_EQ(rt.GetResetCount(), 1u);
    EventSys::Flush(0);
    // The handler refers to the local catcher, so it is removed before that goes out of scope.
    Zodeze::Handler::Destroy(h);
    EXPECT_EQ(seen, (std::vector<std::string>{name, longName.substr(0, Zodeze::Message::kMaxOwnedText)}));
}

// Checks the opposite direction, from message to table, for each kind of field, and ends with a
// value going from a table back into a post.
TEST_F(MessageBindings, TablesHoldEachFieldByItsNameAsItsKindGives) {
    // Plain values; an unsigned field is a 32-bit float number.
    MHubEventStart_BuildMessageTable(L, &static_cast<const Zodeze::Message &>(MHubEventStart(0xFFFFFFFFu)));
    ASSERT_EQ(Field("EventIndex"), LUA_TNUMBER);
    // A float has 24 significant bits, so 4294967295 rounds up to 4294967296. Large unsigned
    // values don't survive exactly.
    EXPECT_EQ(lua_tonumber(L, -1), 4294967296.0f);
    lua_settop(L, 0);
    // Vectors are nil whatever they hold; the rest as given.
    const UMath::Vector3 v(1, 2, 3);
    MSpawnCop_BuildMessageTable(L,
                                &static_cast<const Zodeze::Message &>(MSpawnCop(v, v, "cop", true, false)));
    EXPECT_EQ(Field("InitialPos"), LUA_TNIL);
    lua_pop(L, 1);
    EXPECT_EQ(Field("InitialVec"), LUA_TNIL);
    lua_pop(L, 1);
    ASSERT_EQ(Field("VehicleName"), LUA_TSTRING);
    EXPECT_STREQ(lua_tostring(L, -1), "cop");
    lua_pop(L, 1);
    // Five fields less the two vectors: a nil field leaves no entry, while a false one still
    // counts.
    EXPECT_EQ(Entries(), 3u);
    lua_settop(L, 0);
    // A class without fields: an empty table.
    MRestartRace_BuildMessageTable(L, &static_cast<const Zodeze::Message &>(MRestartRace()));
    ASSERT_EQ(lua_type(L, -1), LUA_TTABLE);
    EXPECT_EQ(Entries(), 0u);
    lua_settop(L, 0);

    // A handle names a live simable or gives nil.
    Fakes::Log log;
    UCOM::Object owner(1);
    auto *simable = new Fakes::Simable(&owner, log);
    // Read while the object exists, so the same value can be tried again after the delete.
    const HSIMABLE live = simable->GetInstanceHandle();
    MNotifyRacerReady_BuildMessageTable(L, &static_cast<const Zodeze::Message &>(MNotifyRacerReady(live)));
    ASSERT_EQ(Field("Racer"), LUA_TUSERDATA);
    ASSERT_NE(luaL_checkudata(L, -1, "ISimable"), nullptr);
    EXPECT_EQ(lua_userdatalen(L, -1), 4u);
    uint32_t held = 0;
    std::memcpy(&held, lua_touserdata(L, -1), 4);
    EXPECT_EQ(held, static_cast<uint32_t>(live));
    lua_settop(L, 0);
    delete simable;
    // Both a stale handle and the zero handle give nil, so a script can't tell a destroyed racer
    // from none.
    for (HSIMABLE h : {live, HSIMABLE{}}) {
        MNotifyRacerReady_BuildMessageTable(L, &static_cast<const Zodeze::Message &>(MNotifyRacerReady(h)));
        EXPECT_EQ(Field("Racer"), LUA_TNIL);
        lua_settop(L, 0);
    }

    // Object pointers and wrapped values: userdata of their class and width, nil for null or zero.
    auto *event = reinterpret_cast<Speech::ScheduledSpeechEvent *>(&log);
    MNotifySpeechStatus_BuildMessageTable(L,
                                          &static_cast<const Zodeze::Message &>(MNotifySpeechStatus(event)));
    ASSERT_EQ(Field("Event"), LUA_TUSERDATA);
    ASSERT_NE(luaL_checkudata(L, -1, "Speech::ScheduledSpeechEvent"), nullptr);
    void *pointer = nullptr;
    ASSERT_EQ(lua_userdatalen(L, -1), sizeof pointer);
    std::memcpy(&pointer, lua_touserdata(L, -1), sizeof pointer);
    EXPECT_EQ(pointer, static_cast<void *>(event));
    lua_settop(L, 0);
    MNotifySpeechStatus_BuildMessageTable(
        L, &static_cast<const Zodeze::Message &>(MNotifySpeechStatus(nullptr)));
    EXPECT_EQ(Field("Event"), LUA_TNIL);
    lua_settop(L, 0);
    MNotifySurfaceFX_BuildMessageTable(L, &static_cast<const Zodeze::Message &>(MNotifySurfaceFX(0)));
    EXPECT_EQ(Field("Key"), LUA_TNIL);
    lua_settop(L, 0);
    // Only bit 32 is set, so the low half is zero. A zero test on 32 bits alone would wrongly give
    // nil here.
    MPlayJukeboxSong_BuildMessageTable(
        L, &static_cast<const Zodeze::Message &>(MPlayJukeboxSong(0x0000000100000000ull)));
    ASSERT_EQ(Field("AttribKey"), LUA_TUSERDATA);
    EXPECT_EQ(lua_userdatalen(L, -1), 8u);
    lua_settop(L, 0);
    // A wrapped key read from a table posts the same key back.
    MNotifySurfaceFX_BuildMessageTable(L, &static_cast<const Zodeze::Message &>(MNotifySurfaceFX(0xBEEF)));
    ASSERT_EQ(Field("Key"), LUA_TUSERDATA);
    // An absolute index, because Post pushes the function and the port first, which would shift a
    // negative one.
    const int wrapper = lua_gettop(L);
    Post("MNotifySurfaceFX", [&] {
        lua_pushstring(L, "Gameplay");
        lua_pushvalue(L, wrapper);
        return 2;
    });
    ASSERT_NE(QueuedAs<MNotifySurfaceFX>(), nullptr);
    EXPECT_EQ(QueuedAs<MNotifySurfaceFX>()->fKey, 0xBEEFu);
    lua_settop(L, 0);
}

// Init is expected to walk the binding table from first to last, so the handler keys run parallel
// to its rows.
TEST_F(MessageBindings, ThePostOfficeRegistersOneHandlerPerClassInKeyOrder) {
    // Read before Init, as registering advances the counter. Row i must then get next + i, which
    // also shows that no other handler was registered in between.
    const uint32_t next = Zodeze::Handler::mKeyNext;
    LuaPostOffice::Init();
    // A copy of the vector, independent of the post office's own.
    const ZodezeHandlerVector keys = LuaPostOffice::fObj->mBindingHandlers;
    ASSERT_EQ(keys.size(), kNumMessageBindings);
    auto &map = Zodeze::System::mObj->GetPortKeyMap();
    for (unsigned i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(static_cast<uint32_t>(keys[i]), next + i);
        auto it = map.find(keys[i]);
        ASSERT_NE(it, map.end());
        // The map key joins the port and the message kind, so this shows that handler i listens on
        // "Gameplay" for the class in row i.
        EXPECT_EQ(it->second.key, Zodeze::System::CreateKey(EventSys::Hash32("Gameplay"),
                                                            EventSys::Hash32(lua_bindings[i].mMessageKey)))
            << i;
    }
    // Counted just before Shutdown, so the difference shows that it removes as many handlers as
    // the table has rows, and no more.
    const unsigned before = Zodeze::Handler::Count();
    LuaPostOffice::Shutdown();
    EXPECT_EQ(Zodeze::Handler::Count(), before - kNumMessageBindings);
}

} // namespace
