// The small script tables, called as scripts call them, grouped by what they
// reach: events queued with their fields, messages sent or posted, and the
// state of the services they switch.

#include "Lua/Torqueway/LuaGameTables.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Animation/AnimChooser.hpp"
#include "Animation/AnimDirectory.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Generated/Messages/MDriverNISComplete.hpp"
#include "Generated/Messages/MFreezeCamera.hpp"
#include "Generated/Messages/MGamePlayMoment.hpp"
#include "Generated/Messages/MNISComplete.hpp"
#include "Generated/Messages/MNISFlagGirlStart.hpp"
#include "Generated/Messages/MNotifyAudioTransitionDone.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "Generated/Messages/MStateEnter.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Lua/Core/LuaBindery.hpp"
#include "Lua/Core/LuaMessageBindings.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/Torqueway/LuaGameTableData.hpp"
#include "Misc/Startup.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"
#include "Render/EmitterSystem.hpp"
#include "Speech/SoundAI.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "Support/ArenaChunk.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/LanguageSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/ScriptedHandlers.hpp"
#include "World/TrackStreamer.hpp"
#include "generated/Events/ECinematicMoment.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/EHideLoopingFlasherGeneric.hpp"
#include "generated/Events/EPlayRaceNIS.hpp"
#include "generated/Events/EShowTimeExtension.hpp"
#include "generated/Events/ESndGameState.hpp"

namespace {

using EventSys::Hash32;

// A script argument.
struct V {
    // The kind decides which member counts: mNumber for numbers and, as 1 or 0, for booleans,
    // mText for texts. The text is a borrowed pointer, so its characters must live until the call
    // has pushed them.
    enum Kind { kNil, kNumber, kText, kBool, kTable } mKind;
    float mNumber = 0;
    const char *mText = nullptr;
};
V Num(float n) {
    return {V::kNumber, n, nullptr};
}
V Str(const char *s) {
    return {V::kText, 0, s};
}
V Bool(bool b) {
    return {V::kBool, b ? 1.0f : 0.0f, nullptr};
}
const V kNil{V::kNil};
// Pushed as a new empty table each time; it stands in for an argument of the wrong type.
const V kTable{V::kTable};

// The records waiting in queue 0, oldest first, left unprocessed.
std::vector<const EventSys::Event *> Queued() {
    // The deletion point marks the oldest record and the creation point the end of the newest, so
    // reading straight from one to the other needs an unwrapped queue. The check only reports a
    // wrap; the reading below goes on regardless.
    EventSys::Internal::Queue &q = EventTest::Q(0);
    EXPECT_LE(q.mDeletionPoint, q.mCreationPoint) << "the queue wrapped";
    return EventTest::Queued(0);
}

using EventTest::QueuedOf;

// Every message of one class on one port while it lives; several may watch
// the same class on different ports.
template <class M> struct PortCatch {
    // Copies of the messages in order of delivery. A pointer inside a copied message still points
    // at the sender's text, which may be gone by the time a test looks.
    std::vector<M> mGot;
    Zodeze::HHANDLER mHandle;
    // The handler keeps this object's address, so the destructor must destroy it before the object
    // goes.
    explicit PortCatch(Hash32 port) {
        mHandle = Zodeze::Handler::MemberHandler<M, PortCatch>(this, &PortCatch::On)._AddToPort(port);
    }
    ~PortCatch() { Zodeze::Handler::Destroy(mHandle); }
    // A copy would not be registered itself, and both objects would destroy the same handler.
    PortCatch(const PortCatch &) = delete;
    PortCatch &operator=(const PortCatch &) = delete;
    void On(const M &m) {
        mGot.push_back(m);
        // Texts are read at delivery: a posted copy's own texts go with it.
        if constexpr (requires { m.fNISName; })
            mNames.push_back(m.fNISName ? m.fNISName : "(null)");
    }
    // One entry for each message in mGot when the class has an fNISName, and empty for other
    // classes. A null name is kept as "(null)" to tell it from an empty one. A test that clears
    // mGot must clear this too.
    std::vector<std::string> mNames;
};

// A cinematic that is playing: it counts what it is told.
class TestNIS : public INIS {
public:
    CAnimScene *GetAnimScene() const override { return nullptr; }
    void Release() override { mCalls.push_back("Release"); }
    void Unload() override { mCalls.push_back("Unload"); }
    // Names in the order they were called, so a test can check the order as well as the calls.
    std::vector<std::string> mCalls;
};

// Gives each test its own Lua state with the tables bound, and puts back the globals the tests
// change. Tests that need a player or a race ask for them through LocalPlayer and Race; without
// that the scripts find neither.
class GameTables : public ::testing::Test {
protected:
    // The order matters: the runtime makes the Lua state, so it must be up before GetState, and
    // the bindery must exist before it binds to that state.
    void SetUp() override {
        EventTest::Start();
        LuaRuntime::Init(0x40000);
        LuaBindery::Init();
        L = LuaRuntimeBase::mObj->GetState();
        LuaBindery::fObj->BindToGameCode(L);
        mSavedRace = GRaceStatus::fObj;
        // Each test starts with no race, whatever ran before it; Race() installs one on demand.
        GRaceStatus::fObj = nullptr;
        mSavedSound = IsSoundEnabled;
        IsSoundEnabled = 1;
        g_ActiveCtlStates = 0;
    }
    // Pending events are dropped first, while the services they might refer to still exist, and
    // the bindery goes before the runtime whose state it bound. The race pointer is restored here
    // because mRace is destroyed with the fixture, after this method.
    void TearDown() override {
        EventSys::ClearQueues(-1);
        LuaBindery::Shutdown();
        LuaRuntime::Shutdown();
        GRaceStatus::fObj = mSavedRace;
        IsSoundEnabled = mSavedSound;
        g_ActiveCtlStates = 0;
        // A test that sets this can return early from a failed ASSERT, so it is cleared here as
        // well.
        CAnimChooser::kDisableNIS = 0;
    }

    // Pushes exactly one value for each kind, nil included; Call relies on that when it passes
    // args.size() as the argument count.
    void Push(const V &v) {
        switch (v.mKind) {
        case V::kNil:
            lua_pushnil(L);
            break;
        case V::kNumber:
            lua_pushnumber(L, v.mNumber);
            break;
        case V::kText:
            lua_pushstring(L, v.mText);
            break;
        case V::kBool:
            lua_pushboolean(L, v.mNumber != 0);
            break;
        case V::kTable:
            lua_newtable(L);
            break;
        }
    }
    // table.name(args...): the call's status, results left on the stack.
    int Call(const char *table, const char *name, std::vector<V> args = {}, int results = 0) {
        // The lookup leaves [table, function] on the stack. The insert turns that into [function,
        // table] and the pop drops the table, so the arguments land right above the function. The
        // table must exist: indexing a nil global here would raise an error outside the protected
        // call.
        lua_pushstring(L, table);
        lua_gettable(L, LUA_GLOBALSINDEX);
        lua_pushstring(L, name);
        lua_gettable(L, -2);
        lua_insert(L, -2);
        lua_pop(L, 1);
        for (const V &v : args)
            Push(v);
        // Returns 0 on success. On an error the stack holds one message instead of the results
        // asked for.
        return lua_pcall(L, static_cast<int>(args.size()), results, 0);
    }
    // The one result of table.name(args...) as a number (booleans as 0 or 1).
    float Result(const char *table, const char *name, std::vector<V> args = {}) {
        // A failed call is reported but not stopped on, so the value read next may come from the
        // error message.
        EXPECT_EQ(Call(table, name, std::move(args), 1), 0) << table << "." << name;
        // lua_tonumber reads a boolean as 0, true included, so booleans are converted on their
        // own. A nil result reads as 0 too.
        const float r =
            lua_type(L, -1) == LUA_TBOOLEAN ? static_cast<float>(lua_toboolean(L, -1)) : lua_tonumber(L, -1);
        // Empties the whole stack, not just the result, so a caller must keep nothing of its own
        // there.
        lua_settop(L, 0);
        return r;
    }

    // A local player with a HUD slot, and the race status it races in.
    Fakes::PlayerEntity &LocalPlayer(int slot = 2) {
        // A second call replaces the player, and references from the first one are then dead.
        mPlayer = std::make_unique<Fakes::PlayerEntity>(mLog, true, slot);
        return *mPlayer;
    }
    // The object is made once and reused, but the global is set on every call. A test can
    // therefore null GRaceStatus::fObj to play without a race and bring the same object back
    // later.
    GRaceStatus &Race() {
        if (!mRace)
            mRace = std::make_unique<GRaceStatus>();
        GRaceStatus::fObj = mRace.get();
        return *mRace;
    }

    lua_State *L = nullptr;
    // Declared before the player that is given it, so it is destroyed after it.
    Fakes::Log mLog;
    std::unique_ptr<Fakes::PlayerEntity> mPlayer;
    std::unique_ptr<GRaceStatus> mRace;
    GRaceStatus *mSavedRace = nullptr;
    int mSavedSound = 0;
    // Control states switch only while the audio root exists.
    QivXSound mSound;
};

// Binding.

TEST_F(GameTables, EveryNameOfTheNineteenTablesIsAFunctionAndBindingLeavesTheStack) {
    // The stack is emptied first, so a depth of 0 afterwards shows that binding left nothing
    // behind. SetUp has already bound the tables, so this binds them a second time.
    lua_settop(L, 0);
    BindGameTables(L);
    EXPECT_EQ(lua_gettop(L), 0);
    // There is one entry for each function, so table names repeat; the set counts each table once
    // for the comparison at the end.
    std::set<std::string> tables;
    for (const LuaGameTableData::Entry &e : LuaGameTableData::kEntries) {
        tables.insert(e.mTable);
        lua_pushstring(L, e.mTable);
        lua_gettable(L, LUA_GLOBALSINDEX);
        // This has to stop the test, because indexing something that is not a table would raise a
        // Lua error outside any protected call.
        ASSERT_EQ(lua_type(L, -1), LUA_TTABLE) << e.mTable;
        lua_pushstring(L, e.mName);
        lua_gettable(L, -2);
        EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION) << e.mTable << "." << e.mName;
        lua_settop(L, 0);
    }
    EXPECT_EQ(static_cast<int>(tables.size()), LuaGameTableData::kNumTables);
}

TEST_F(GameTables, WrongArgumentsOrNoneGiveNeutralResultsAndNoScriptError) {
    // With a player present, the HUD functions get past their player check and really look at the
    // arguments.
    LocalPlayer();
    for (const LuaGameTableData::Entry &e : LuaGameTableData::kEntries) {
        if (std::strcmp(e.mName, "ResetHeap") == 0)
            continue; // resets the heap under this very call
        // Three lists are tried: nothing at all, seven tables, which is one more than NIS.Play
        // takes, and a large negative number followed by an empty text.
        for (const std::vector<V> &args :
             {std::vector<V>{}, std::vector<V>(7, kTable), {Num(-1e9f), Str("")}}) {
            // One result is requested even from functions that return none. Lua fills the gap with
            // nil, which the number check below passes over.
            EXPECT_EQ(Call(e.mTable, e.mName, args, 1), 0) << e.mTable << "." << e.mName;
            // Counts are 0; only the draw answers a number of its own.
            if (lua_type(L, -1) == LUA_TNUMBER && std::strcmp(e.mName, "RandomInt") != 0) {
                EXPECT_EQ(lua_tonumber(L, -1), 0.0f) << e.mTable << "." << e.mName;
            }
            lua_settop(L, 0);
        }
        // Some calls may still queue an event, so the queue is emptied before the next function.
        EventSys::ClearQueues(-1);
    }
}

// Events with their fields.

TEST_F(GameTables, ShowMessageQueuesTheKeyWithoutItsLanguagePrefixOnTheFirstLocalPlayersSlot) {
    // The prefix goes only when the key starts with it, so "XLANGUAGE_A" stays whole. "LANGUAGE_"
    // alone leaves an empty text that is still queued, while a key that is empty to begin with
    // queues nothing.
    struct Case {
        V key;
        bool tutorial;
        const char *shown; // null: nothing queued
    } cases[] = {
        {Str("LANGUAGE_GO_FASTER"), false, "GO_FASTER"},
        {Str("GO_FASTER"), true, "GO_FASTER"},
        {Str("LANGUAGE_"), false, ""},
        {Str("XLANGUAGE_A"), false, "XLANGUAGE_A"},
        {Str(""), false, nullptr},
        {kNil, false, nullptr},
        {kTable, false, nullptr},
    };
    LocalPlayer(2);
    RaceTest::SummaryRace race(0);
    RaceTest::SummaryRace tutorial(GRaceIndexData::kFlag_TutorialRace);
    for (const Case &c : cases) {
        // The race is switched for each case because its tutorial flag decides which flasher
        // script the event names.
        Race().SetRaceParameters(c.tutorial ? &tutorial.mRace : &race.mRace);
        ASSERT_EQ(Call("HUD", "ShowMessage", {c.key}), 0);
        const auto got = QueuedOf<EFlasherGeneric>();
        if (!c.shown) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.shown;
        const EFlasherGeneric &e = *got[0];
        EXPECT_EQ(e.fPlayerIndex, 2);
        EXPECT_STREQ(e.fString, c.shown);
        EXPECT_EQ(e.fIconHash, 0);
        EXPECT_EQ(static_cast<unsigned>(e.fScript), bStringHash(c.tutorial ? "ZOOMINTUTORIAL" : "ZOOMIN"));
        EXPECT_EQ(e.fMessageMode, 1);
        EXPECT_EQ(e.fMessagePlacement, 1);
        EXPECT_EQ(e.fMessagePriority, 3);
        EventSys::ClearQueues(-1);
    }
}

// The flasher reads its text when the queue is flushed, after the script's
// string may have been collected: the event holds a copy, not the string.
TEST_F(GameTables, FlasherMessagesHoldACopyOfTheScriptsText) {
    LocalPlayer(0);
    RaceTest::SummaryRace race(0);
    Race().SetRaceParameters(&race.mRace);
    // The fifth letter tells the two functions apart: "ShowMessage" has 'M' there and
    // "ShowScreenMessage" has 'S'.
    for (const char *function : {"ShowMessage", "ShowScreenMessage"}) {
        const char *table = function[4] == 'M' ? "HUD" : "Debug";
        // The call is built by hand because the test needs the address of Lua's own copy of the
        // text, which Call would not give out.
        lua_pushstring(L, table);
        lua_gettable(L, LUA_GLOBALSINDEX);
        lua_pushstring(L, function);
        lua_gettable(L, -2);
        lua_pushstring(L, "LANGUAGE_GO_FASTER");
        // Points into Lua's string. After the call it is used as an address only, since the string
        // may have been collected by then.
        const char *script = lua_tostring(L, -1);
        // A second argument for ShowScreenMessage; ShowMessage gets it as well and works the same.
        lua_pushnumber(L, 1);
        ASSERT_EQ(lua_pcall(L, 2, 0, 0), 0) << function;
        // The protected call removed the function and its two arguments, which leaves the table to
        // drop.
        lua_pop(L, 1);
        const auto got = QueuedOf<EFlasherGeneric>();
        ASSERT_EQ(got.size(), 1u) << function;
        const char *text = got[0]->fString;
        ASSERT_NE(text, nullptr) << function;
        // The script's text has 18 characters, so addresses from script to script + 18 belong to
        // it. An event that just skipped the prefix would hold script + 9 and fail here.
        EXPECT_TRUE(text < script || text > script + std::strlen("LANGUAGE_GO_FASTER")) << function;
        EXPECT_STREQ(text, function[4] == 'M' ? "GO_FASTER" : "LANGUAGE_GO_FASTER") << function;
        EventSys::ClearQueues(-1);
    }
}

TEST_F(GameTables, HudFunctionsDoNothingWithoutALocalPlayer) {
    ASSERT_EQ(Call("HUD", "ShowMessage", {Str("KEY")}), 0);
    ASSERT_EQ(Call("HUD", "ShowLoopingMessage", {Str("KEY"), Num(3)}), 0);
    ASSERT_EQ(Call("HUD", "HideLoopingMessage"), 0);
    ASSERT_EQ(Call("HUD", "ShowTimeExtension", {Num(5)}), 0);
    ASSERT_EQ(Call("Debug", "ShowScreenMessage", {Str("hello"), Num(1)}), 0);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(GameTables, LoopingMessagesCarryTheTimeAndAreCutToThirtyTwoCharacters) {
    LocalPlayer(1);
    const std::string longText = "A LOOPING TEXT WELL PAST THE FLASHER'S WIDTH";
    // The texts are stored under the hash of the key without its prefix, so "LANGUAGE_HURRY" and
    // "HURRY" both find "HURRY UP".
    TestSupport::LanguageTable texts({{bStringHash("HURRY"), "HURRY UP"}, {bStringHash("LONG"), longText}});
    // Negative seconds give the bare text, with no line feed after it. The long text has 44
    // characters and is cut to "A LOOPING TEXT WELL PAST THE FLA", so a time added behind it at 3
    // seconds is lost in the cut.
    struct Case {
        const char *key;
        float seconds;
        std::string shown; // the time is checked apart
        bool timed;
    } cases[] = {
        {"LANGUAGE_HURRY", 65, "HURRY UP\n", true},
        {"HURRY", -1, "HURRY UP", false},
        {"LONG", -0.5f, longText.substr(0, 32), false},
        {"LONG", 3, longText.substr(0, 32), false}, // the time falls past the cut
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Call("HUD", "ShowLoopingMessage", {Str(c.key), Num(c.seconds)}), 0);
        const auto got = QueuedOf<EFlasherGeneric>();
        ASSERT_EQ(got.size(), 1u) << c.key;
        const EFlasherGeneric &e = *got[0];
        EXPECT_EQ(e.fPlayerIndex, 1);
        // The cast makes the comparison unsigned, which a value with its top bit set needs.
        EXPECT_EQ(static_cast<unsigned>(e.fScript), 0xA6797F23u);
        EXPECT_EQ(e.fMessageMode, 2);
        EXPECT_EQ(e.fMessagePlacement, 1);
        EXPECT_EQ(e.fMessagePriority, 3);
        const std::string text = e.fString;
        EXPECT_LE(text.size(), 32u) << text;
        // The exact layout of the time is left open: the text must start with the words and the
        // line feed, and a colon must follow somewhere after them.
        if (c.timed) {
            ASSERT_EQ(text.rfind(c.shown, 0), 0u) << text;
            EXPECT_NE(text.find(':', c.shown.size()), std::string::npos) << "a printed time: " << text;
        } else
            EXPECT_EQ(text, c.shown);
        EventSys::ClearQueues(-1);
    }
}

TEST_F(GameTables, TheOtherHudEventsAndTheDebugFlasherCarryTheirFields) {
    Fakes::PlayerEntity &p = LocalPlayer(3);
    ASSERT_EQ(Call("HUD", "HideLoopingMessage"), 0);
    ASSERT_EQ(Call("HUD", "ShowTimeExtension", {Num(7.5f)}), 0);
    ASSERT_EQ(Call("Debug", "ShowScreenMessage", {Str("hello"), Num(9)}), 0);
    const auto hide = QueuedOf<EHideLoopingFlasherGeneric>();
    ASSERT_EQ(hide.size(), 1u);
    EXPECT_EQ(hide[0]->fPlayerIndex, 3);
    EXPECT_EQ(hide[0]->fMessagePlacement, 1);
    EXPECT_EQ(hide[0]->fPriority, 3);
    const auto ext = QueuedOf<EShowTimeExtension>();
    ASSERT_EQ(ext.size(), 1u);
    // This event carries the player itself, where the flasher events carry the HUD slot number.
    EXPECT_EQ(ext[0]->fPlayer, &p.mPlayer);
    EXPECT_EQ(ext[0]->fTimeToShow, 7.5f);
    // Compared with HUD.ShowMessage, the placement is 2 instead of 1; the mode, the priority and
    // the script of an ordinary race are the same.
    const auto debug = QueuedOf<EFlasherGeneric>();
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0]->fPlayerIndex, 3);
    EXPECT_EQ(static_cast<unsigned>(debug[0]->fScript), bStringHash("ZOOMIN"));
    EXPECT_EQ(debug[0]->fMessageMode, 1);
    EXPECT_EQ(debug[0]->fMessagePlacement, 2);
    EXPECT_EQ(debug[0]->fMessagePriority, 3);
}

TEST_F(GameTables, SetFlagQueuesTheFlagsValueAndSwitchesItsSoundStateOnlyForAnExactName) {
    for (const LuaGameTableData::Flag &f : LuaGameTableData::kFlags) {
        for (bool on : {true, false}) {
            // The mask starts as the opposite of what is switched: empty before turning on, all 24
            // bits set before turning off. A bit that fails to change then shows up in either
            // direction.
            g_ActiveCtlStates = on ? 0u : 0xFFFFFFu;
            ASSERT_EQ(Call("Audio", "SetFlag", {Str(f.mName), Bool(on)}), 0);
            const auto got = QueuedOf<ESndGameState>();
            ASSERT_EQ(got.size(), 1u) << f.mName;
            EXPECT_EQ(got[0]->fState, f.mValue);
            EXPECT_EQ(got[0]->fTurningOn != 0, on);
            // A negative mCtlState means the flag has no control state and the mask must stay as
            // it was. Otherwise one bit changes: for state 3, turning on gives 0x8 and turning off
            // gives 0xFFFFF7.
            const unsigned expected = f.mCtlState < 0
                                          ? (on ? 0u : 0xFFFFFFu)
                                          : (on ? 1u << f.mCtlState : 0xFFFFFFu & ~(1u << f.mCtlState));
            EXPECT_EQ(g_ActiveCtlStates, expected) << f.mName << " " << on;
            EventSys::ClearQueues(-1);
        }
    }
    g_ActiveCtlStates = 0;
    // One trailing space is enough for a name not to match. A rejected name must neither queue an
    // event nor touch the mask.
    for (const V &name : {Str("ESYS_ERROR"), Str("eFE_DemoCongrats "), Str(""), kNil, kTable}) {
        ASSERT_EQ(Call("Audio", "SetFlag", {name, Bool(true)}), 0);
        EXPECT_TRUE(Queued().empty());
        EXPECT_EQ(g_ActiveCtlStates, 0u);
    }
}

TEST_F(GameTables, AGenericCameraIsQueuedAndTheChallengeCameraAlsoSendsItsMoment) {
    // The moment is a message and the camera an event, so they are watched in different ways: this
    // catches the message as it is sent, and the queue is read further down.
    PortCatch<MGamePlayMoment> moments(Hash32("MomentStrm"));
    ASSERT_EQ(Call("Camera", "SetGenericCamera", {Str("Orbit"), Num(2)}), 0);
    EXPECT_TRUE(moments.mGot.empty());
    ASSERT_EQ(Call("Camera", "SetGenericCamera", {Str("Challenge"), Num(0)}), 0);
    ASSERT_EQ(moments.mGot.size(), 1u) << "sent at once";
    EXPECT_EQ(moments.mGot[0].fAttribKey, 0x76221F3Du);
    EXPECT_EQ(moments.mGot[0].fWorldID, 0u);
    EXPECT_EQ(moments.mGot[0].fPosition.x, 0.0f);
    // A threshold of 0 makes Lua collect at once. An event that had kept a pointer to a script's
    // text would now be reading freed memory in the comparisons below.
    lua_setgcthreshold(L, 0); // the script's texts may go before the queue is processed
    const auto got = QueuedOf<ECinematicMoment>();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(got[0]->fGenericGroupName, "Orbit");
    EXPECT_EQ(got[0]->fGenericTrackIndex, 2);
    EXPECT_EQ(got[0]->fGenericContextID, 13);
    EXPECT_STREQ(got[1]->fGenericGroupName, "Challenge");

    // Set to the opposite first, so that finding it true shows the call did it.
    TheICEManager.bSmoothExit = false;
    ASSERT_EQ(Call("Camera", "SetSmoothExit", {Bool(true)}), 0);
    EXPECT_TRUE(TheICEManager.bSmoothExit);
    // A nil argument counts as false and switches the smooth exit off.
    ASSERT_EQ(Call("Camera", "SetSmoothExit", {kNil}), 0);
    EXPECT_FALSE(TheICEManager.bSmoothExit);
}

// Cinematics.

namespace {
// A scene directory listing the named scenes, so the chooser keeps them.
struct ListedScenes {
    // Writes a directory chunk in memory and loads it as the game's loader would. The scenes stay
    // listed for the life of this object, so it has to be alive when the script asks for one.
    explicit ListedScenes(std::initializer_list<std::string> names) {
        std::vector<AnimDirectoryScene> scenes;
        for (const std::string &n : names)
            scenes.push_back({n, {"NIS\\SCENE.BUN"}});
        ChunkWriter w;
        WriteAnimDirectory(w, scenes);
        mChunk = std::make_unique<ArenaChunk>(w.Bytes());
        LoaderAnimDirectoryData(Chunk());
    }
    // This runs before mChunk is freed, so the directory is unloaded while its bytes still exist.
    ~ListedScenes() { UnloaderAnimDirectoryData(Chunk()); }
    bChunk *Chunk() {
        // When the buffer starts with a chunk whose ID is 0, the directory is the chunk after it.
        // Loading and unloading both go through here, so they get the same chunk.
        bChunk *first = reinterpret_cast<bChunk *>(mChunk->at);
        return first->GetID() == 0 ? first->GetNext() : first;
    }
    std::unique_ptr<ArenaChunk> mChunk;
};
} // namespace

TEST_F(GameTables, PlayingANamedSceneQueuesItsEventWithTheMarkersKey) {
    // The second name is exactly what a longer run of 'n' becomes once it is cut to the chooser's
    // buffer, so the cut name below is a listed one too.
    ListedScenes listed{"IntroScene", std::string(CAnimChooser::kSceneNameSize - 1, 'n')};
    // The arguments are the start marker, the scene, its type, the camera track, and the movies
    // before and after it.
    ASSERT_EQ(Call("NIS", "Play", {kNil, Str("IntroScene"), Str("Intro"), Num(3), Str("pre"), Str("post")}),
              0);
    const auto got = QueuedOf<EPlayRaceNIS>();
    ASSERT_EQ(got.size(), 1u);
    // With nil as the marker, the event gets the key 0.
    EXPECT_EQ(got[0]->fStartMarker, Hash32(0u));
    EXPECT_STREQ(got[0]->fSceneName, "IntroScene");
    EXPECT_STREQ(got[0]->fSceneType, "Intro");
    EXPECT_EQ(got[0]->fPlayerIdx, 0);
    EXPECT_EQ(got[0]->fCameraTrack, 3);
    EXPECT_STREQ(got[0]->fPreMovie, "pre");
    EXPECT_STREQ(got[0]->fPostMovie, "post");
    EventSys::ClearQueues(-1);
    // A name longer than the chooser's buffer is cut to fit it.
    const std::string longName(100, 'n');
    ASSERT_EQ(Call("NIS", "Play", {kNil, Str(longName.c_str()), Str("Moment"), Num(0), Str(""), Str("")}), 0);
    const auto cut = QueuedOf<EPlayRaceNIS>();
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(std::string(cut[0]->fSceneName), longName.substr(0, CAnimChooser::kSceneNameSize - 1));
}

// The finish camera plays the winner's scene while the data layer places
// the first racer first, or places no racer, and the loser's otherwise.
TEST_F(GameTables, TheFinishCameraPlaysTheWinnersOrTheLosersScene) {
    ListedScenes listed{"Won", "Lost"};
    const struct {
        // At 0 no position is set, and the chooser must then treat the player as the winner.
        int position; // 0: the data layer answers nothing
        const char *scene;
    } cases[] = {{0, "Won"}, {1, "Won"}, {2, "Lost"}, {4, "Lost"}};
    for (const auto &c : cases) {
        if (c.position)
            DALTest::SetInt(DAL_RACER_POSITION, c.position);
        EXPECT_EQ(CAnimChooser::PlayerWon(), c.scene[0] == 'W') << c.position;
        ASSERT_EQ(Call("Game", "PlayFinishCamera", {Str("Won"), Str("Lost")}), 0);
        // Cleared before the checks on the event, since a failed ASSERT there returns early and
        // would leave the position set for later tests.
        if (c.position)
            DALTest::ClearInt(DAL_RACER_POSITION);
        const auto got = QueuedOf<EPlayRaceNIS>();
        ASSERT_EQ(got.size(), 1u) << c.position;
        EXPECT_STREQ(got[0]->fSceneName, c.scene) << c.position;
        EXPECT_STREQ(got[0]->fSceneType, "FinishCam");
        EXPECT_EQ(got[0]->fCameraTrack, 0);
        EventSys::ClearQueues(-1);
    }
}

TEST_F(GameTables, AnEmptyOrDisabledSceneCompletesAtOnceAndAnUnchosenCountdownStartsTheFlagGirl) {
    // Both classes arrive on the same port, so each needs its own catcher to show which of the two
    // was posted.
    PortCatch<MNISComplete> complete(Hash32("Gameplay"));
    PortCatch<MNISFlagGirlStart> girl(Hash32("Gameplay"));
    ASSERT_EQ(Call("NIS", "Play", {kNil, Str(""), Str("FinishCam"), Num(0), Str(""), Str("")}), 0);
    ASSERT_EQ(Call("NIS", "Play", {kNil, kNil, Str("Intro"), Num(0), Str(""), Str("")}), 0);
    // With cinematics disabled, a scene that does have a name completes without playing as well.
    CAnimChooser::kDisableNIS = 1;
    ASSERT_EQ(Call("NIS", "Play", {kNil, Str("Named"), Str("Countdown"), Num(0), Str(""), Str("")}), 0);
    CAnimChooser::kDisableNIS = 0;
    EXPECT_TRUE(QueuedOf<EPlayRaceNIS>().empty());
    // The script's texts are collected before the posted messages are delivered, so the names
    // checked below must have been kept apart from Lua's strings.
    lua_setgcthreshold(L, 0);
    EventSys::Flush(0);
    ASSERT_EQ(complete.mGot.size(), 3u);
    // The type's name reaches the message as a number: 12 for "FinishCam", 1 for "Intro" and 9 for
    // "Countdown", in the order of the calls.
    EXPECT_EQ(complete.mGot[0].fSceneType, 12);
    EXPECT_EQ(complete.mNames, (std::vector<std::string>{"", "(null)", "Named"}));
    EXPECT_EQ(complete.mGot[1].fSceneType, 1);
    EXPECT_EQ(complete.mGot[2].fSceneType, 9);
    EXPECT_TRUE(girl.mGot.empty());

    // No intro linked a countdown: the automatic one has no scene.
    complete.mGot.clear();
    complete.mNames.clear();
    // The type is written in lower case here and must still be taken as a countdown.
    ASSERT_EQ(Call("NIS", "Play", {kNil, Str("(Automatic)"), Str("countdown"), Num(4), Str(""), Str("")}), 0);
    EXPECT_TRUE(QueuedOf<EPlayRaceNIS>().empty());
    EventSys::Flush(0);
    EXPECT_EQ(girl.mGot.size(), 1u);
    EXPECT_TRUE(complete.mGot.empty());

    // A linked countdown is played with its camera.
    ListedScenes listed{"Count01"};
    // The link is written straight into the chooser instead of being left by an intro. Its camera,
    // 2, must win over the 4 passed by the script.
    std::strcpy(TheAnimChooser.mLinkedCountdown, "Count01");
    TheAnimChooser.mLinkedCountdownCamera = 2;
    ASSERT_EQ(Call("NIS", "Play", {kNil, Str("(Automatic)"), Str("Countdown"), Num(4), Str(""), Str("")}), 0);
    // The chooser is global, so the link is removed before any check can end the test. The event
    // is read after this and must still give "Count01", so it cannot be pointing at this buffer.
    TheAnimChooser.mLinkedCountdown[0] = 0;
    TheAnimChooser.mLinkedCountdownCamera = -1;
    const auto got = QueuedOf<EPlayRaceNIS>();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0]->fSceneName, "Count01");
    EXPECT_EQ(got[0]->fCameraTrack, 2);
}

TEST_F(GameTables, EndingReleasesAPlayingCinematicOrCompletesWhenNoneRuns) {
    // None runs, whatever cinematic an earlier test's events made.
    struct NoCinematic {
        // The destructor puts the saved pointer back even when a failed ASSERT leaves the test
        // early.
        INIS *saved = INIS::mInstance;
        NoCinematic() { INIS::mInstance = nullptr; }
        ~NoCinematic() { INIS::mInstance = saved; }
    } none;
    PortCatch<MNISComplete> complete(Hash32("Gameplay"));
    ASSERT_EQ(Call("NIS", "End"), 0);
    EventSys::Flush(0);
    ASSERT_EQ(complete.mGot.size(), 1u);
    EXPECT_EQ(complete.mNames, (std::vector<std::string>{"(null)"}));
    // With no cinematic there is nothing to name, so the completion carries a null name and type
    // 0.
    EXPECT_EQ(complete.mGot[0].fSceneType, 0);
    {
        // Constructing it is enough to make it the running cinematic; nothing else here registers
        // it.
        TestNIS nis;
        ASSERT_EQ(Call("NIS", "End"), 0);
        EventSys::Flush(0);
        EXPECT_EQ(nis.mCalls, (std::vector<std::string>{"Release", "Unload"}));
    }
    // The count stays at the one from before: ending a playing cinematic releases it and posts no
    // completion of its own.
    EXPECT_EQ(complete.mGot.size(), 1u);
}

TEST_F(GameTables, CameraFreezeAndPictureInPictureMessages) {
    PortCatch<MFreezeCamera> freeze(Hash32("CameraMessagePort"));
    PortCatch<MDriverNISComplete> driver(Hash32("Gameplay"));
    ASSERT_EQ(Call("NIS", "FreezeCamera", {Bool(true)}), 0);
    ASSERT_EQ(Call("NIS", "LaunchPIP", {Str("Driver01")}), 0);
    ASSERT_EQ(driver.mGot.size(), 1u) << "at once";
    // The name passed by the script is not handed on; the message arrives with a null one.
    EXPECT_EQ(driver.mGot[0].fNISName, nullptr);
    EXPECT_TRUE(freeze.mGot.empty()) << "posted";
    EventSys::Flush(0);
    ASSERT_EQ(freeze.mGot.size(), 1u);
    EXPECT_NE(freeze.mGot[0].fIsFrozen, 0u);
    EXPECT_EQ(Result("NIS", "IsPIPLoaded"), 1.0f);
    // A call that returned nothing would read as 0 here too.
    EXPECT_EQ(Result("NIS", "WaitForPIP"), 0.0f);
}

TEST_F(GameTables, MovieReplacedCinematicsAreFoundWithoutRegardToCase) {
    for (const char *movie : LuaGameTableData::kMovieNIS) {
        std::string upper = movie;
        // The cast to unsigned char is required, since toupper is undefined for negative values
        // other than EOF.
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(Result("NIS", "IsNISReplacedByMovie", {Str(movie)}), 1.0f) << movie;
        EXPECT_EQ(Result("NIS", "IsNISReplacedByMovie", {Str(upper.c_str())}), 1.0f) << upper;
    }
    for (const V &v : {Str("End05"), Str("End0"), Str(""), kNil, kTable})
        EXPECT_EQ(Result("NIS", "IsNISReplacedByMovie", {v}), 0.0f);
}

// Music and speech.

TEST_F(GameTables, ForcedMusicCuesAndTheWaitStateAreSentAtOnce) {
    // The same message class is sent to different ports, and the port decides what it controls, so
    // each port has its own catcher.
    PortCatch<MControlRouteweaver> force(Hash32("Force"));
    PortCatch<MControlRouteweaver> wait(Hash32("Wait"));
    const struct {
        const char *name;
        unsigned control;
    } cues[] = {{"ForceCrewMusic", 8},
                {"ForceCanyonMusic", 16},
                {"ForcePursuitMusic", 4},
                {"ForceLicensedMusic", 1},
                {"ForceKillMusic", 0}};
    for (const auto &c : cues) {
        // The catcher lives across the whole loop, so the previous cue has to go before the next
        // is counted.
        force.mGot.clear();
        ASSERT_EQ(Call("Music", c.name), 0);
        ASSERT_EQ(force.mGot.size(), 1u) << c.name;
        EXPECT_EQ(force.mGot[0].fPathControl, c.control) << c.name;
        EXPECT_EQ(force.mGot[0].fLicenced, 0u);
        EXPECT_EQ(force.mGot[0].fPathEvent, 0u);
        EXPECT_EQ(force.mGot[0].fPartID, 0u);
    }
    ASSERT_EQ(Call("Music", "SetWaitState", {Bool(true)}), 0);
    ASSERT_EQ(wait.mGot.size(), 1u);
    // The wait state travels in fLicenced, the field the forced cues leave at 0, and the path
    // control stays 0.
    EXPECT_NE(wait.mGot[0].fLicenced, 0u);
    EXPECT_EQ(wait.mGot[0].fPathControl, 0u);
}

TEST_F(GameTables, ATransitionRequestAnswersByTheKindOfRace) {
    struct Case {
        const char *what;
        uint32_t flags;
        const char *event;
        bool sound;
        // The counts fit a sum: 1 in every case, 1 more with no race or with a tutorial, D-Day or
        // race wars event, and 1 more with the sound off. So "race wars, no sound" gives 1 + 1 + 1
        // = 3.
        int done;        // MNotifyAudioTransitionDone posted
        // The pursuit cue, 4, is forced by the race's flag or by an event ID such as "1.escape",
        // and the licensed cue, 1, by "sf.1.1". "sf.2.1" matches neither, so it is the one case
        // that goes through the "Transition" port.
        int forced;      // path control of the forced cue, -1 none
        bool transition; // routeweaver and music flow on "Transition"
    } cases[] = {
        {"no race", 0, nullptr, true, 2, -1, false},
        {"no race, no sound", 0, nullptr, false, 3, -1, false},
        {"plain race", 0, "sf.2.1", true, 1, -1, true},
        {"pursuit", GRaceIndexData::kFlag_PursuitRace, "x", true, 1, 4, false},
        {"escape event", 0, "1.escape", true, 1, 4, false},
        {"licensed event", 0, "sf.1.1", true, 1, 1, false},
        {"tutorial", GRaceIndexData::kFlag_TutorialRace, "t", true, 2, -1, false},
        {"D-Day", GRaceIndexData::kFlag_DDayRace, "d", true, 2, -1, false},
        {"race wars, no sound", GRaceIndexData::kFlag_RaceWarsRace, "w", false, 3, -1, false},
    };
    for (const Case &c : cases) {
        // The catchers are made anew for each case, so their counts start at 0.
        PortCatch<MNotifyAudioTransitionDone> done(Hash32("Gameplay"));
        PortCatch<MControlRouteweaver> force(Hash32("Force"));
        PortCatch<MControlRouteweaver> transition(Hash32("Transition"));
        PortCatch<MNotifyMusicFlow> flow(Hash32("Transition"));
        RaceTest::SummaryRace race(c.flags);
        if (c.event)
            std::snprintf(race.mIndex.mEventID, sizeof race.mIndex.mEventID, "%s", c.event);
        // Race() left its object installed in the previous case, so the global is nulled first; a
        // case without an event then really runs without a race.
        GRaceStatus::fObj = nullptr;
        if (c.event)
            Race().SetRaceParameters(&race.mRace);
        IsSoundEnabled = c.sound;
        ASSERT_EQ(Call("Music", "RequestTransition"), 0);
        EventSys::Flush(0);
        EXPECT_EQ(static_cast<int>(done.mGot.size()), c.done) << c.what;
        std::vector<int> forced;
        for (const MControlRouteweaver &m : force.mGot)
            forced.push_back(static_cast<int>(m.fPathControl));
        EXPECT_EQ(forced, c.forced < 0 ? std::vector<int>{} : std::vector<int>{c.forced}) << c.what;
        EXPECT_EQ(transition.mGot.size(), c.transition ? 1u : 0u) << c.what;
        EXPECT_EQ(flow.mGot.size(), c.transition ? 1u : 0u) << c.what;
        // The race record belongs to this turn of the loop while mRace lives on, so the pointer is
        // taken back before the record is destroyed.
        if (mRace)
            mRace->SetRaceParameters(nullptr);
    }
}

TEST_F(GameTables, RaceOverSpeechFlowsOnlyForARacingLocalPlayer) {
    PortCatch<MNotifyMusicFlow> flow(Hash32("PostRaceFlow"));
    Fakes::PlayerEntity &p = LocalPlayer();
    Fakes::Car car(mLog);
    // The conditions are added one at a time: first a player with no car, then a car that is not
    // in the race, then a car that is. The flow message may come only at the last step.
    ASSERT_EQ(Call("Speech", "RaceOver"), 0);
    Fakes::Drive(p, car);
    ASSERT_EQ(Call("Speech", "RaceOver"), 0);
    EXPECT_TRUE(flow.mGot.empty()) << "a car but no race";
    ASSERT_NE(Race().AddSimablePlayer(&car.mSimable), nullptr);
    ASSERT_EQ(Call("Speech", "RaceOver"), 0);
    ASSERT_EQ(flow.mGot.size(), 1u);
    EXPECT_EQ(flow.mGot[0].fPart, 0);
    EXPECT_EQ(flow.mGot[0].fMusicType, -1);

    // The playing state is global, so it is set to a known value first and cleared again at the
    // end.
    Speech::Manager::SetPlaying(1, false);
    EXPECT_EQ(Result("Audio", "IsCopSpeechPlaying"), 0.0f);
    Speech::Manager::SetPlaying(1, true);
    EXPECT_EQ(Result("Audio", "IsCopSpeechPlaying"), 1.0f);
    Speech::Manager::SetPlaying(1, false);
}

// A sector record posted shows the points at stake (on the wide screen's
// flasher when the screen is wide), a record missed shows by how much on a
// line of its own; each texts' format gets only its one value. Neither
// shows for a racer that is not the player.
TEST_F(GameTables, SectorRecordFlashersShowTheirOneValueToThePlayerOnly) {
    // Both formats have a second place, {1:s}, that gets no value. It must come out empty, which
    // is why the expected texts end in a space.
    TestSupport::LanguageTable texts(
        {{0x20F8B2DDu, "{0:d} POINTS AT STAKE {1:s}"}, {0xC92D1E93u, "MISSED BY {0:d} {1:s}"}});
    Fakes::PlayerEntity &p = LocalPlayer(1);
    Fakes::Car car(mLog), other(mLog);
    Fakes::Drive(p, car);
    GRaceStatus &race = Race();
    ASSERT_NE(race.AddSimablePlayer(&car.mSimable), nullptr);
    ASSERT_NE(race.AddSimablePlayer(&other.mSimable), nullptr);
    // Adding racers may queue events of its own; they are dropped so the count below is about the
    // flashers.
    EventSys::ClearQueues(-1);
    // Just the second argument, the racer's number, varies. One of the three values names the
    // player's racer, so a single flasher is expected from the three calls.
    ASSERT_EQ(Call("Game", "NotifySectorRecordPosted", {Num(0), Num(1), Num(0)}), 0);
    ASSERT_EQ(Call("Game", "NotifySectorRecordPosted", {Num(0), Num(2), Num(0)}), 0);
    ASSERT_EQ(Call("Game", "NotifySectorRecordPosted", {Num(0), Num(9), Num(0)}), 0);
    auto got = QueuedOf<EFlasherGeneric>();
    ASSERT_EQ(got.size(), 1u) << "the player's racer only";
    EXPECT_EQ(got[0]->fPlayerIndex, 1);
    EXPECT_EQ(std::string(got[0]->fString), "0 POINTS AT STAKE ");
    EXPECT_EQ(static_cast<unsigned>(got[0]->fScript), bStringHash("SECTORPOINTS"));
    EXPECT_EQ(got[0]->fMessagePriority, 2);
    EventSys::ClearQueues(-1);
    // Game.NotifyFailedToPostSectorRecord(car, sector, record, time)
    const auto missed = [this](const Fakes::Car &c, float record, float time) {
        // Built by hand because the first argument is a car's handle, which V cannot express. The
        // stack steps are those of Call.
        lua_pushstring(L, "Game");
        lua_gettable(L, LUA_GLOBALSINDEX);
        lua_pushstring(L, "NotifyFailedToPostSectorRecord");
        lua_gettable(L, -2);
        lua_insert(L, -2);
        lua_pop(L, 1);
        LuaPushMessageHandle(L, c.Handle());
        lua_pushnumber(L, 2);
        lua_pushnumber(L, record);
        lua_pushnumber(L, time);
        return lua_pcall(L, 4, 0, 0);
    };
    ASSERT_EQ(missed(other, 40, 43), 0);
    EXPECT_TRUE(QueuedOf<EFlasherGeneric>().empty()) << "not the player";
    ASSERT_EQ(missed(car, 40, 43), 0);
    got = QueuedOf<EFlasherGeneric>();
    ASSERT_EQ(got.size(), 1u);
    // The value shown is the difference between the time and the record, 43 - 40 = 3. The line
    // feed in front puts the text on a line of its own.
    EXPECT_EQ(std::string(got[0]->fString), "\nMISSED BY 3 ");
    EXPECT_EQ(static_cast<unsigned>(got[0]->fScript), bStringHash("REDGREEN"));
    EXPECT_EQ(got[0]->fMessagePriority, 2);
    EventSys::ClearQueues(-1);
}

// State the tables switch.

TEST_F(GameTables, RandomIntDrawsFromOneToN) {
    // With n at 1 the only right answer is 1, so a draw that could also give 0 or 2 would soon
    // show.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Result("Math", "RandomInt", {Num(1)}), 1.0f);
    std::set<float> seen;
    // If the four values are equally likely, 300 draws miss one of them with a chance of about 4 x
    // 0.75^300, far below anything a test run would meet.
    for (int i = 0; i < 300; ++i) {
        const float r = Result("Math", "RandomInt", {Num(4)});
        EXPECT_GE(r, 1.0f);
        EXPECT_LE(r, 4.0f);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(GameTables, RacerOverridesNumberRacersFromZero) {
    std::vector<std::unique_ptr<Fakes::Car>> cars;
    // Each car writes to its own log, which shows which racer a call reached.
    Fakes::Log logs[2];
    for (Fakes::Log &log : logs) {
        cars.push_back(std::make_unique<Fakes::Car>(log));
        ASSERT_NE(Race().AddSimablePlayer(&cars.back()->mSimable), nullptr);
    }
    ASSERT_EQ(Call("Racer", "ForceCoast", {Num(0)}), 0);
    // With two racers the valid numbers are 0 and 1. So 2, one past the last, 99 and -1 must reach
    // nobody, which the single entry in each log confirms.
    ASSERT_EQ(Call("Racer", "ForceCoast", {Num(2)}), 0);
    ASSERT_EQ(Call("Racer", "ForceCoast", {Num(99)}), 0);
    ASSERT_EQ(Call("Racer", "ForceCoast", {Num(-1)}), 0);
    ASSERT_EQ(Call("Racer", "EndForceStop", {Num(1)}), 0);
    EXPECT_EQ(logs[0], (Fakes::Log{"ForceStopOn(4)"}));
    EXPECT_EQ(logs[1], (Fakes::Log{"ForceStopOff(0)"}));
}

TEST_F(GameTables, MovieTrackAndEffectSwitches) {
    ASSERT_EQ(Call("Movie", "RefreshTrackAfterPlaying", {Num(1)}), 0);
    EXPECT_TRUE(MoviePlayer::GetRefreshTrackWhenDone());
    ASSERT_EQ(Call("Movie", "RefreshTrackAfterPlaying", {Num(0)}), 0);
    EXPECT_FALSE(MoviePlayer::GetRefreshTrackWhenDone());

    ASSERT_EQ(Call("Track", "EnableZoneSwitching", {Num(0)}), 0);
    ASSERT_NE(TheTrackStreamer.mZoneSwitchingDisabledBy, nullptr);
    EXPECT_STREQ(TheTrackStreamer.mZoneSwitchingDisabledBy, "gameplay");
    // A value other than 1 is used on purpose: any nonzero number should enable switching, and a
    // null name means nobody is holding it off.
    ASSERT_EQ(Call("Track", "EnableZoneSwitching", {Num(2)}), 0);
    EXPECT_EQ(TheTrackStreamer.mZoneSwitchingDisabledBy, nullptr);

    // Smoke goes only when there is a particle system.
    EmitterSystem *saved = gEmitterSystem;
    gEmitterSystem = nullptr;
    ASSERT_EQ(Call("Render", "KillSmoke"), 0);
    EmitterSystem particles;
    gEmitterSystem = &particles;
    ASSERT_EQ(Call("Render", "KillSmoke"), 0);
    // The global is restored before the check and before the local system is destroyed, so it
    // never points at a dead object.
    gEmitterSystem = saved;
    EXPECT_EQ(particles.mKills, 1);

    EXPECT_EQ(Result("Bin", "GetNumChallengesPassed", {Num(3)}), 0.0f);
    EXPECT_EQ(Result("Bin", "GetNumRacesWon", {Num(3)}), 0.0f);
    EXPECT_EQ(Result("Debug", "IsDebugScriptActive"), 0.0f);
    EXPECT_EQ(Result("Platform", "IsNextGen"), 0.0f);
}

// From an activity's own handler, as the sample scripts call them: the
// activity is the marker of its cinematic and the argument of the activity
// controls; Activity.Run starts it again from "initial".
TEST(GameTablesFromHandlers, AnActivitysHandlerPlaysItsCinematicSetsAFlagAndSuspendsItself) {
    using namespace ScriptedHandlers;
    EventTest::Start();
    QivXSound sound;
    // The handler is attached to the message sent on entering a state, found by the value of its
    // kind.
    const uint32_t enter = MStateEnter::_GetKind().Value;
    // Describes one activity, "walker", with one state, "initial". On entering the state its
    // handler logs a line, sets the pause menu flag, plays the cinematic and finally suspends the
    // activity; P(0) is the activity itself.
    GameplayTest::GameplayData data(
        "collection gameplay walker_t parent activity\ncollection gameplay walker parent walker_t\nName "
        "walker\nCollectionName activities/walker\nTemplate 0\nTemplateBinding 1\n"
        "collection gameplay walker_initial parent state\nName initial\nTemplate 0\nTemplateBinding 3\n"
        "templateref walker_t\n" +
        Handler("w_enter", "walker_initial", "walker", enter,
                {Log("enter"),
                 {"Audio.SetFlag", {T("eFE_PauseMenu"), B(true)}},
                 {"NIS.Play", {P(0), T("WalkIntro"), T("Intro"), N(1), T(""), T("")}},
                 {"Activity.Suspend", {P(0)}}}));
    ScriptHost host;
    ListedScenes listed{"WalkIntro"};
    data.Manager().BeginGameplay();
    // Starting the gameplay may queue events or switch states, so both are cleared; what is seen
    // later comes from the walker's own run.
    EventSys::ClearQueues(-1);
    g_ActiveCtlStates = 0;
    GActivity *walker = data.Get<GActivity>("walker");
    ASSERT_NE(walker, nullptr);
    walker->Run();
    // The queue runs record by record, so the cinematic's event is seen before it is processed.
    std::vector<std::string> scenes;
    uint32_t marker = 0;
    int track = 0;
    // The limit of 64 ends the loop even if processing records keeps queueing new ones.
    for (int i = 0; i < 64 && !EventTest::PeekNext(0).empty(); ++i) {
        if (EventTest::PeekNext(0) == "EPlayRaceNIS") {
            // The deletion point is where the oldest record starts, and the name was just checked,
            // so the cast fits. The fields are copied out because Pop consumes the record.
            const auto *e = reinterpret_cast<const EPlayRaceNIS *>(EventTest::Q(0).mDeletionPoint);
            scenes.push_back(e->fSceneName);
            marker = e->fStartMarker.Value;
            track = e->fCameraTrack;
        }
        EventSys::Pop(0);
    }
    EXPECT_EQ(host.mReport.mLines, std::vector<std::string>{"enter:1@walker"});
    EXPECT_FALSE(walker->GetIsRunning()) << "it suspended itself";
    EXPECT_TRUE(IsSoundControlStateActive(SNDSTATE_PAUSE));
    EXPECT_EQ(scenes, std::vector<std::string>{"WalkIntro"});
    // An activity passed as the marker reaches the event as its collection key, where a nil marker
    // gives 0.
    EXPECT_EQ(marker, walker->GetCollectionKey());
    EXPECT_EQ(track, 1);
    EventSys::ClearQueues(-1);

    // Run resets it: its variables go and it enters "initial" again.
    lua_State *L = ScriptHost::State();
    lua_pushstring(L, "Activity");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "Run");
    lua_gettable(L, -2);
    // The activity is pushed as its base type, GRuntimeInstance, so this call too is built by hand
    // instead of from V arguments.
    LuaBind::PushObject<GRuntimeInstance>(L, walker);
    ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0);
    lua_settop(L, 0);
    // This must be checked before the flush: the flush enters "initial" again, and its handler
    // suspends the activity once more.
    EXPECT_TRUE(walker->GetIsRunning());
    EventSys::Flush(0);
    EXPECT_EQ(host.mReport.mLines, (std::vector<std::string>{"enter:1@walker", "enter:1@walker"}));
    // There is no fixture to tidy up after this test, so it empties the queues and the mask itself
    // before ending the gameplay.
    EventSys::ClearQueues(-1);
    g_ActiveCtlStates = 0;
    data.Manager().EndGameplay();
}

} // namespace
