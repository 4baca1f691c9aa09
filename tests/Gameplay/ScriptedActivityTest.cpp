// Activities whose states run handler scripts: messages through the post
// office, state changes through EChangeState, filters, attaching chunks,
// protected calls and the variables across heap restores.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Generated/Messages/MNotifyPlayerRanking.hpp"
#include "Generated/Messages/MNotifyRacePlacement.hpp"
#include "Generated/Messages/MNotifyRaceTime.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifyTimer.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Generated/Messages/MStateEnter.hpp"
#include "Generated/Messages/MStateExit.hpp"
#include "Generated/Messages/MTriggerEnter.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Misc/LZCompress.hpp"
#include "Nokra/bSanitize.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/ScriptedHandlers.hpp"

namespace {

using namespace ScriptedHandlers;
using Lines = std::vector<std::string>;

// Turns a collection name into the key the attribute data uses, for comparing with
// GetCollectionKey() and for building the expected error texts.
uint32_t Key(const char *name) {
    return Attrib::StringToKey(name);
}
// The message kinds as plain numbers, the form the handler text takes. The post office wants them
// wrapped in UCrc32.
const uint32_t kEnter = MStateEnter::_GetKind().Value;
const uint32_t kExit = MStateExit::_GetKind().Value;
const uint32_t kTimer = MNotifyTimer::_GetKind().Value;
const uint32_t kRestart = MRestartRace::_GetKind().Value;
const EventSys::Hash32 kGameplayPort("Gameplay");

// An activity of its own template with the states "initial" and "done".
std::string Activity(const std::string &name, const std::string &more = "") {
    // For "walker" this writes four collections: walker_t, walker, walker_initial and walker_done.
    // Both states refer to the template walker_t, not to the instance. The extra text lands among
    // the instance's own fields, before the next collection starts, so it has to end with a
    // newline.
    return "collection gameplay " + name + "_t parent activity\ncollection gameplay " + name + " parent " +
           name + "_t\nName " + name + "\nCollectionName activities/" + name +
           "\nTemplate 0\nTemplateBinding 1\n" + more + "collection gameplay " + name +
           "_initial parent state\nName initial\nTemplate 0\n" + "TemplateBinding 3\ntemplateref " + name +
           "_t\ncollection gameplay " + name +
           "_done parent state\nName done\nTemplate 0\nTemplateBinding 3\ntemplateref " + name + "_t\n";
}

// Gameplay data with its script host, made in the game's order.
class Session {
public:
    // The queues are cleared after BeginGameplay, so whatever starting the game posted is dropped
    // and a test sees just the events it causes itself. No activity of the data is running yet;
    // each test calls Run().
    explicit Session(const std::string &collections, unsigned int pool = 204800, unsigned int reserve = 12288)
        : mData(collections), mHost(pool, reserve) {
        mData.Manager().BeginGameplay();
        EventSys::ClearQueues(-1);
    }
    // Runs before the members are destroyed, so the game ends while both the data and the script
    // host still exist.
    ~Session() { mData.Manager().EndGameplay(); }

    template <class T> T *Get(const char *name) const { return mData.Get<T>(name); }
    Lines &Log() { return mHost.mReport.mLines; }
    Report &Reported() { return mHost.mReport; }
    static lua_State *L() { return ScriptHost::State(); }
    // Delivers a message on "Gameplay" at once.
    template <class M> static void Send(M message) { message.Send(kGameplayPort); }

    // Declared before mHost on purpose: members are built in this order and destroyed in reverse,
    // so the data outlives the script host.
    GameplayTest::GameplayData mData;
    ScriptHost mHost;
};

// Holds no session of its own, since the tests need different collections and pool sizes. Clearing
// the queues afterwards keeps an undelivered event from reaching the next test's objects.
class ScriptedActivity : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

TEST_F(ScriptedActivity, EntersInitialThenRunsItsHandlersUntilItLeaves) {
    Session s(
        Activity("walker") +
        Handler("w_enter", "walker_initial", "walker", kEnter,
                {Log("enter"), {"Game.SetTimer", {T("tick"), N(0.5f)}}}) +
        Handler("w_timer", "walker_initial", "walker", kTimer, {Log("timer"), {"ChangeState", {T("done")}}}) +
        Handler("w_exit", "walker_initial", "walker", kExit, {Log("exit")}) +
        Handler("w_done", "walker_done", "walker", kEnter, {Log("done")}));
    GActivity *walker = s.Get<GActivity>("walker");
    ASSERT_NE(walker, nullptr);
    walker->Run();
    EXPECT_TRUE(walker->GetIsRunning());
    EXPECT_EQ(walker->GetCurrentState(), nullptr) << "the state is entered as the queue runs";
    EventSys::Flush(0);
    ASSERT_EQ(walker->GetCurrentState(), s.Get<GState>("walker_initial"));
    // A log line is the handler's tag, the message's text if it has one, then a count and the
    // activity's name. The count is kept in the activity's script variables and rises with each
    // logged call, so it also proves that the variables last from one handler to the next.
    EXPECT_EQ(s.Log(), (Lines{"enter:1@walker"}));
    // 0.6 seconds is past the 0.5 the enter handler set, so the timer is due in one update.
    s.mData.Manager().Update(0.6f);
    EventSys::Flush(0); // the timer's message, then the state change it asked for
    EventSys::Flush(0);
    EXPECT_EQ(s.Log(), (Lines{"enter:1@walker", "timer:tick:2@walker", "exit:3@walker", "done:4@walker"}));
    EXPECT_EQ(walker->GetCurrentState(), s.Get<GState>("walker_done"));
    // The done state's handlers alone listen now.
    s.Send(MNotifyTimer("tick"));
    // walker_done has no timer handler, so a fifth line would mean that the initial state's
    // handler was still subscribed.
    EXPECT_EQ(s.Log().size(), 4u);
    const LuaPostOffice::ActivityList *timers = LuaPostOffice::fObj->GetSubscribers(UCrc32(kTimer));
    ASSERT_NE(timers, nullptr);
    // The list exists because the initial state had subscribed to this kind; leaving that state
    // took the walker out but kept the list.
    EXPECT_TRUE(timers->empty());
}

TEST_F(ScriptedActivity, HandlersPostMessagesByName) {
    Session s(Activity("poster") +
              Handler("p_enter", "poster_initial", "poster", kEnter,
                      {{"MRestartRace", {T("Gameplay")}}, {"MNotifyTimer", {T("Gameplay"), T("by name")}}}) +
              Handler("p_restart", "poster_initial", "poster", kRestart, {Log("restart")}) +
              Handler("p_timer", "poster_initial", "poster", kTimer, {Log("timer")}));
    s.Get<GActivity>("poster")->Run();
    EventSys::Flush(0); // the state change, then the messages its handler posted
    // The handlers run in the order the posts were made, and the count goes on from one to the
    // other because both belong to the same activity.
    EXPECT_EQ(s.Log(), (Lines{"restart:1@poster", "timer:by name:2@poster"}));
}

TEST_F(ScriptedActivity, MessageTablesHoldTheFieldsScriptsReadByName) {
    const uint32_t kRaceTime = MNotifyRaceTime::_GetKind().Value,
                   kRanking = MNotifyPlayerRanking::_GetKind().Value,
                   kFinished = MNotifyRacerFinished::_GetKind().Value;
    Session s(Activity("reader") + Handler("r_time", "reader_initial", "reader", kRaceTime, {Dump("time")}) +
              Handler("r_rank", "reader_initial", "reader", kRanking, {Dump("rank")}) +
              Handler("r_done", "reader_initial", "reader", kFinished, {Dump("finished")}) +
              Handler("r_enter", "reader_initial", "reader", kEnter, {Dump("enter")}));
    s.Get<GActivity>("reader")->Run();
    EventSys::Flush(0);
    // 12.5 and -3.25 have exact binary forms, so the dumped text carries no rounding digits.
    s.Send(MNotifyRaceTime(12.5f, true, -3.25f));
    // The arguments are player index then placement, while the dump lists fields by name:
    // Placement=-7 comes out ahead of PlayerIndex=1.
    s.Send(MNotifyPlayerRanking(1, -7));
    s.Send(MNotifyRacerFinished(HSIMABLE{}, 6));
    // A local message has no table; the handle field is no plain value.
    EXPECT_EQ(s.Log(), (Lines{"time{TimeElapsed=12.5,TimeIsLimited=true,TimeRemaining=-3.25}",
                              "rank{Placement=-7,PlayerIndex=1}", "finished{Reason=6}"}));
}

TEST_F(ScriptedActivity, AMessageTextInTheScriptHeapIsReadNoFurtherThanThePool) {
    Session s(Activity("reader") + Handler("r_timer", "reader_initial", "reader", kTimer, {Log("timer")}));
    s.Get<GActivity>("reader")->Run();
    EventSys::Flush(0);
    // What a restore may leave where a posted text was: no terminator before the end.
    auto *pool = const_cast<unsigned char *>(LuaRuntimeBase::mObj->GetPool());
    // The last four bytes of the pool, so a read that went on looking for a terminator would leave
    // the pool at once.
    unsigned char *tail = pool + LuaRuntimeBase::mObj->GetPoolSize() - 4;
    // Free heap bytes may be marked as off limits for the address sanitizer, which would report
    // the write below before the code under test ran.
    bUnpoisonMemory(tail, 4);
    std::memset(tail, 'x', 4);
    s.Send(MNotifyTimer(reinterpret_cast<const char *>(tail)));
    // Exactly four characters: the text is cut at the pool's end although no zero byte was found.
    EXPECT_EQ(s.Log(), Lines{"timer:xxxx:1@reader"});
}

TEST_F(ScriptedActivity, StateChangesThatChangeNothingDeliverNothing) {
    Session s(Activity("walker") + Handler("w_enter", "walker_initial", "walker", kEnter, {Log("enter")}) +
              Handler("w_exit", "walker_initial", "walker", kExit, {Log("exit")}) +
              Handler("w_name", "walker_initial", "walker", kRestart, {{"ChangeState", {T("nowhere")}}}) +
              Activity("stateless"));
    GActivity *walker = s.Get<GActivity>("walker");
    walker->Run();
    EventSys::Flush(0);
    ASSERT_EQ(s.Log(), Lines{"enter:1@walker"});
    // Called directly and not through the queue, so an exit or enter handler would have logged by
    // the next line.
    walker->EnterState(walker->GetCurrentState());
    EXPECT_EQ(s.Log(), Lines{"enter:1@walker"}) << "the current state entered again";
    s.Send(MRestartRace());
    // The handler does run and asks for the state "nowhere", but the name is looked up before
    // anything is queued, so the flush has nothing to record.
    EXPECT_EQ(EventTest::FlushRecorded(0), std::vector<std::string>{}) << "no state has that name";
    // Suspending unregisters; running again with a current state registers it
    // again without entering it.
    walker->Suspend();
    s.Send(MRestartRace());
    EXPECT_FALSE(walker->GetIsRunning());
    walker->Run();
    EventSys::Flush(0);
    EXPECT_EQ(s.Log(), Lines{"enter:1@walker"});
    ASSERT_NE(LuaPostOffice::fObj->GetSubscribers(UCrc32(kExit)), nullptr);
    // Compares the whole list, so it also shows that running again added the walker once and not a
    // second time.
    EXPECT_EQ(*LuaPostOffice::fObj->GetSubscribers(UCrc32(kExit)), LuaPostOffice::ActivityList{walker});
    // A template's states are its instances', so the template itself has no "initial".
    GActivity orphan(Key("stateless_t"));
    orphan.Run();
    // With no "initial" to be found, Run() queues no state change and the current state stays
    // null.
    EXPECT_EQ(EventTest::FlushRecorded(0), std::vector<std::string>{});
    EXPECT_EQ(orphan.GetCurrentState(), nullptr);
}

TEST_F(ScriptedActivity, SubscriptionsHoldEachActivityOnceInTheOrderItCame) {
    Session s(Activity("first") + Activity("second"));
    GActivity *first = s.Get<GActivity>("first"), *second = s.Get<GActivity>("second");
    LuaPostOffice &office = *LuaPostOffice::fObj;
    // A number that none of the session's handlers use, so the list holds just what this test
    // registers.
    const UCrc32 kind(0x1234u);
    office.RegisterHandler(kind, second);
    office.RegisterHandler(kind, first);
    office.RegisterHandler(kind, second);
    // The repeated registration of second neither adds an entry nor moves it: second, first,
    // second gives {second, first}.
    EXPECT_EQ(*office.GetSubscribers(kind), (LuaPostOffice::ActivityList{second, first}));
    office.UnregisterHandler(kind, second);
    EXPECT_EQ(*office.GetSubscribers(kind), (LuaPostOffice::ActivityList{first}));
    office.UnregisterHandler(kind, first);
    ASSERT_NE(office.GetSubscribers(kind), nullptr) << "an emptied list stays";
    EXPECT_TRUE(office.GetSubscribers(kind)->empty());
    // A kind nobody listens to gets an empty list and costs no stack.
    const UCrc32 unheard(0x4321u);
    EXPECT_EQ(office.GetSubscribers(unheard), nullptr);
    // The stack height is taken before the delivery and compared after it, because a value left
    // behind by each message would pile up over a game.
    const int top = lua_gettop(s.L());
    {
        LuaMessageDeliveryInfo info(unheard, nullptr, nullptr);
        // No EndDelivery is called by hand here. The depth is back at 0 once this block has
        // closed, which is why the checks on stack and depth stand outside it.
        LuaRuntimeBase::mObj->BeginDelivery();
        office.RouteMessage(info);
        EXPECT_FALSE(info.mLuaTableBuilt);
    }
    // Routing a kind for the first time creates its list even when there is nobody to put in it.
    EXPECT_NE(office.GetSubscribers(unheard), nullptr);
    EXPECT_EQ(lua_gettop(s.L()), top);
    EXPECT_EQ(LuaRuntimeBase::mObj->GetDeliveryDepth(), 0);
    // The game's messages to scripts each have a binding on "Gameplay".
    EXPECT_EQ(office.GetNumBindingHandlers(), 150u);
}

TEST_F(ScriptedActivity, ActivitiesGetAMessageInSubscriptionOrderSharingOneTable) {
    Session s(Activity("first") + Activity("second") +
              Handler("f_timer", "first_initial", "first", kTimer, {Log("f1")}) +
              Handler("f_timer2", "first_initial", "first", kTimer, {Log("f2")}) +
              Handler("s_timer", "second_initial", "second", kTimer, {Log("s")}));
    GActivity *first = s.Get<GActivity>("first"), *second = s.Get<GActivity>("second");
    // Run in the reverse of the order in the data, so the result shows that the time of
    // subscribing decides and not the position in the collections.
    second->Run();
    first->Run();
    EventSys::Flush(0);
    s.Send(MNotifyTimer("go"));
    // Two handlers of one state run in the state's (ring) order.
    std::vector<std::string> ring;
    // The order of two handlers in one state is not fixed by the text above, so it is read from
    // the same instance ring and the expected lines are built from it.
    for (GObjectIterator<GHandler> it; it.IsValid(); it.Advance())
        if (it.GetInstance()->GetStateRef() == Key("first_initial"))
            ring.push_back(it.GetInstance()->GetCollectionKey() == Key("f_timer") ? "f1" : "f2");
    ASSERT_EQ(ring.size(), 2u);
    // Each activity has its own count: second logs 1, while the two handlers of first log 1 and 2.
    EXPECT_EQ(s.Log(), (Lines{"s:go:1@second", ring[0] + ":go:1@first", ring[1] + ":go:2@first"}));
    const Report &r = s.Reported();
    ASSERT_EQ(r.mMessageTables.size(), 3u);
    EXPECT_NE(r.mMessageTables[0], nullptr);
    // Equal pointers mean that the three handler calls, across two activities, were given one and
    // the same message table.
    EXPECT_EQ(r.mMessageTables[0], r.mMessageTables[1]);
    EXPECT_EQ(r.mMessageTables[1], r.mMessageTables[2]);
    EXPECT_EQ(r.mVariables[1], r.mVariables[2]) << "one set of activity tables per delivery";
    // The message table is shared between activities, but their variables are not.
    EXPECT_NE(r.mVariables[0], r.mVariables[1]);
}

// Three changes made from inside a handler, by way of the report's hook: an activity suspends
// itself, one is deleted before its turn, and one leaves its state. Routing has to work from a
// copy of the subscriber list and still notice which entries have gone.
TEST_F(ScriptedActivity, ChangingSubscriptionsOrDestroyingAnActivityMidDelivery) {
    Session s(Activity("first") + Activity("second") + Activity("third") +
              Handler("f_go", "first_initial", "first", kRestart, {Log("first")}) +
              Handler("s_go", "second_initial", "second", kRestart, {Log("second")}) +
              Handler("t_go", "third_initial", "third", kRestart, {Log("third")}) +
              Handler("t_exit", "third_initial", "third", kExit, {Log("third left")}));
    GActivity *first = s.Get<GActivity>("first"), *second = s.Get<GActivity>("second"),
              *third = s.Get<GActivity>("third");
    for (GActivity *a : {first, second, third})
        a->Run();
    EventSys::Flush(0);
    // The first unsubscribes itself: the others still get the message.
    s.Reported().mHook = [&](const std::string &tag) {
        if (tag == "first")
            first->Suspend();
    };
    s.Send(MRestartRace());
    // The suspended activity finishes the handler it was in, and removing it from the list does
    // not make the walk skip its neighbour.
    EXPECT_EQ(s.Log(), (Lines{"first:1@first", "second:1@second", "third:1@third"}));
    // An activity destroyed by an earlier handler is not called from the copy.
    s.Log().clear();
    // A run-time copy of the third: its handlers are the third's.
    auto *extra = new GActivity(static_cast<const Attrib::Instance &>(*third));
    extra->Run();
    EventSys::Flush(0);
    // The copy has to come after second in the list; otherwise it would be served before the hook
    // deletes it.
    ASSERT_EQ(LuaPostOffice::fObj->GetSubscribers(UCrc32(kRestart))->back(), extra);
    s.Reported().mHook = [&](const std::string &tag) {
        if (tag == "second" && extra) {
            delete extra;
            // Cleared so that the hook cannot delete it twice, and so that the check after routing
            // can tell that the deletion happened.
            extra = nullptr;
        }
    };
    const MRestartRace restart;
    {
        // Built by hand instead of through Send, so that the delivery record can still be asked
        // which activity it served last. The null is the table builder: none is given for this
        // message.
        LuaMessageDeliveryInfo info(UCrc32(kRestart), &restart, nullptr);
        LuaRuntimeBase::mObj->BeginDelivery();
        LuaPostOffice::fObj->RouteMessage(info);
        EXPECT_EQ(extra, nullptr);
        EXPECT_EQ(info.GetActivity(), third) << "the last activity served";
    }
    // first is still suspended, so it is missing here. A call to the deleted copy would have added
    // a third line.
    EXPECT_EQ(s.Log(), (Lines{"second:2@second", "third:2@third"}));
    // Leaving a state while its message goes round ends that activity's walk.
    s.Log().clear();
    s.Reported().mHook = [&](const std::string &tag) {
        // Enters the state at once, in the middle of third's own handler, so the exit handler runs
        // nested inside the delivery.
        if (tag == "third")
            third->EnterState(s.Get<GState>("third_done"));
    };
    s.Send(MRestartRace());
    // The hook runs before the line is noted: the state's exit comes first.
    EXPECT_EQ(s.Log(), (Lines{"second:3@second", "third left:3@third", "third:4@third"}));
    EXPECT_EQ(LuaRuntimeBase::mObj->GetDeliveryDepth(), 0);
}

// A filter block: value offset, argument offset, byte count, flag, function
// word, query id, then the argument area.
std::string Filter(uint8_t from, uint8_t to, uint8_t count, uint32_t query, size_t args) {
    // A 12-byte header followed by a zeroed argument area. Bytes 3 to 7, the flag and the function
    // word, stay zero; the query id fills bytes 8 to 11. With args = 8 the block is 20 bytes long.
    std::vector<uint8_t> b(12 + args, 0);
    b[0] = from;
    b[1] = to;
    b[2] = count;
    std::memcpy(&b[8], &query, 4);
    return Hex(b);
}

TEST_F(ScriptedActivity, FiltersDecideWhichMessagesAHandlerSees) {
    // MNotifyTimer carries 8 bytes after its header.
    const std::string unknown = Filter(0, 0, 8, 0xDEAD0001u, 8);
    // Reads 8 bytes from offset 4 of the message, up to 4 + 8 = 12, but the message carries 8.
    const std::string pastMessage = Filter(4, 0, 8, 0xDEAD0001u, 8);
    // Here the read is in range, but the copy goes to argument bytes 4 to 12 and the area ends at
    // 8.
    const std::string pastBlock = Filter(0, 4, 8, 0xDEAD0001u, 8);
    // Sixteen hex digits are 8 bytes, fewer than the 12 of the header, so not even the query id
    // can be read.
    const std::string shortBlock = "0000000000000000";
    // Each case gives the filter text, the combining mode and whether the handler should run. A
    // malformed block refuses the message in both modes, even after a block that passed, while a
    // well-formed block with an unknown query lets it through.
    struct Case {
        const char *name;
        std::string filters;
        bool passAll, passes;
    } cases[] = {
        {"no filter", "", false, true},
        {"an empty element is skipped", "FilterBlocks -\n", true, true},
        {"no query function: the result stays true", "FilterBlocks " + unknown + "\n", true, true},
        {"the same in pass-any mode", "FilterBlocks " + unknown + " " + unknown + "\n", false, true},
        {"a value past the message's end", "FilterBlocks " + pastMessage + "\n", true, false},
        {"a copy past the block's end", "FilterBlocks " + unknown + " " + pastBlock + "\n", true, false},
        {"a block shorter than its header", "FilterBlocks " + shortBlock + "\n", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case, so the count starts at 1 again and a handler that has
        // already reported its filter is not carried over.
        Session s(Activity("picky") +
                  Handler("p_timer", "picky_initial", "picky", kTimer, {Log("seen")},
                          c.filters + "FilterModePassAll " + (c.passAll ? "1" : "0") + "\n"));
        s.Get<GActivity>("picky")->Run();
        EventSys::Flush(0);
        PrintCapture printed;
        const int top = lua_gettop(s.L());
        s.Send(MNotifyTimer("t"));
        // Sent a second time to show that the outcome holds for later messages and that the report
        // is not repeated.
        s.Send(MNotifyTimer("t"));
        EXPECT_EQ(lua_gettop(s.L()), top);
        EXPECT_EQ(s.Log(), c.passes ? (Lines{"seen:t:1@picky", "seen:t:2@picky"}) : Lines{});
        // A bad filter is reported once.
        const std::string &text = printed.Get();
        const size_t first = text.find("GHandler"), last = text.rfind("GHandler");
        EXPECT_EQ(first != std::string::npos, !c.passes) << text;
        // The first and last match being the same means one report. For the cases that pass, both
        // searches fail and are equal as well.
        EXPECT_EQ(first, last) << text;
    }
}

TEST_F(ScriptedActivity, ScriptErrorsAndRefusedChunksLeaveTheOtherHandlersRunning) {
    // A chunk the loader refuses: the opcode field of its only word is past the last.
    luasm::Function bad;
    bad.Raw(0x3Fu);
    // Keeps the writer from adding a return instruction, which would give the chunk a second,
    // valid word.
    bad.appendReturn = false;
    const luasm::Bytes badChunk = luasm::Write(bad);
    Session s(Activity("mixed") +
              Handler("m_broken", "mixed_initial", "mixed", kRestart, {{"NoSuchFunction", {}}}) +
              Handler("m_fine", "mixed_initial", "mixed", kRestart, {Log("fine")}) +
              HandlerWithChunk("m_refused", "mixed_initial", "mixed", kRestart, badChunk));
    s.Get<GActivity>("mixed")->Run();
    EventSys::Flush(0);
    PrintCapture printed;
    // Two messages, because a handler that failed must neither stop the others nor spoil the next
    // delivery: "fine" has to reach a count of 2.
    s.Send(MRestartRace());
    s.Send(MRestartRace());
    EXPECT_EQ(s.Log(), (Lines{"fine:1@mixed", "fine:2@mixed"}));
    const std::string &text = printed.Get();
    char broken[48], refused[48];
    // The text takes 11 + 8 + 14 = 33 characters and a terminator, which fits in 48.
    std::snprintf(broken, sizeof broken, "GHandler 0x%08X: script error", Key("m_broken"));
    std::snprintf(refused, sizeof refused, "GHandler 0x%08X: script error", Key("m_refused"));
    EXPECT_NE(text.find(broken), std::string::npos) << text;
    EXPECT_NE(text.find(refused), std::string::npos) << text;
    EXPECT_NE(text.find("bad code in Handler"), std::string::npos) << text;
    EXPECT_FALSE(s.Get<GHandler>("m_refused")->mAttached) << "tried again at the next message";
    EXPECT_EQ(LuaRuntimeBase::mObj->GetDeliveryDepth(), 0);
}

TEST_F(ScriptedActivity, ChunksDecodeWithinThePoolAndDetachClearsTheirFunction) {
    const luasm::Bytes chunk = Wrapped(Key("big_claim"), Body({Log("never")}));
    // The block is compressed correctly and then only its size field is changed, so the claimed
    // size is the single thing wrong with it.
    std::vector<uint8_t> block = LZWriteBlock(chunk);
    // 2147483392, just below the limit of a signed 32-bit integer. It is far more than the pool of
    // 204800 bytes, yet does not turn negative if read as signed.
    const uint32_t huge = 0x7FFFFF00u;
    std::memcpy(&block[8], &huge, 4); // the unpacked size the header claims
    Session s(Activity("loader") + Handler("plain", "loader_initial", "loader", kRestart, {Log("plain")}) +
              "collection gameplay big_claim parent messagehandler\nTemplate 0\nTemplateBinding 2\n"
              "stateref loader_initial\nhandler_owner loader\nbytecode " +
              Hex(block) + "\n");
    GHandler *plain = s.Get<GHandler>("plain");
    GHandler *claim = s.Get<GHandler>("big_claim");
    ASSERT_TRUE(plain && claim);
    PrintCapture printed;
    // Attached directly, without a message, so the refusal can be seen apart from any delivery.
    claim->Attach(s.L());
    EXPECT_FALSE(claim->mAttached);
    EXPECT_NE(printed.Get().find("unpacked"), std::string::npos) << printed.Get();
    plain->Attach(s.L());
    ASSERT_TRUE(plain->mAttached);
    const std::string name = FunctionName(Key("plain"));
    // Looks up the handler's global function with a raw read, so that no metamethod takes part,
    // and pops the result again to leave the stack as it was.
    auto global = [&] {
        lua_pushstring(s.L(), name.c_str());
        lua_rawget(s.L(), LUA_GLOBALSINDEX);
        const int type = lua_type(s.L(), -1);
        lua_pop(s.L(), 1);
        return type;
    };
    EXPECT_EQ(global(), LUA_TFUNCTION);
    plain->Detach(s.L());
    EXPECT_FALSE(plain->mAttached);
    // Detaching has to clear the global as well as the flag; a function still named there would
    // stay reachable and keep its memory in the pool.
    EXPECT_EQ(global(), LUA_TNIL);
}

TEST_F(ScriptedActivity, VariablesAndFunctionsComeBackAfterARestoreForcedMidDelivery) {
    Session s(Activity("keeper") + Handler("k_go", "keeper_initial", "keeper", kRestart,
                                           {Log("before"), {"Lua.ResetHeap", {}}, Log("after")}));
    GActivity *keeper = s.Get<GActivity>("keeper");
    keeper->Run();
    EventSys::Flush(0);
    const unsigned int resets = LuaRuntimeBase::mObj->GetResetCount();
    s.Send(MRestartRace());
    // The script's call only asks for the restore. Doing it at once would pull the heap from under
    // the handler that is still running, and "after" could not be logged.
    EXPECT_EQ(LuaRuntimeBase::mObj->GetResetCount(), resets + 1) << "once the delivery ended";
    // After a restore neither the variables nor the function are in the script heap. Both flags
    // drop, so the next message puts them back.
    EXPECT_FALSE(keeper->mVarsInLuaVM);
    EXPECT_FALSE(s.Get<GHandler>("k_go")->mAttached);
    s.Send(MRestartRace());
    // The count goes on to 3 and 4 in the second delivery: the values were kept outside the heap
    // and did not start again from the snapshot.
    EXPECT_EQ(s.Log(), (Lines{"before:1@keeper", "after:2@keeper", "before:3@keeper", "after:4@keeper"}));
    EXPECT_EQ(LuaRuntimeBase::mObj->GetResetCount(), resets + 2);
}

TEST_F(ScriptedActivity, ASmallPoolRestoresOftenAndKeepsTheVariables) {
    const std::string data =
        Activity("busy") + Handler("b_go", "busy_initial", "busy", kRestart, {Log("go")});
    // A pool the bound game fills but for the reserve and a little more, so
    // that the deliveries fill it fast.
    unsigned int bound = 0;
    {
        // A pool of 262144 bytes is roomy enough to measure what the bound game takes. The inner
        // block ends this session before the next begins, since both are reached through
        // LuaRuntimeBase::mObj.
        Session probe(data, 0x40000, 8192);
        bound = LuaRuntimeBase::mObj->GetSnapshotSize();
    }
    ASSERT_GT(bound, 0u);
    // The measured size, 8192 bytes of working room and the reserve of 8192.
    Session s(data, bound + 8192 + 8192, 8192);
    ASSERT_TRUE(LuaRuntimeBase::mObj->HasResetSnapshot()) << LuaRuntimeBase::mObj->GetRequiredPoolSize();
    s.Get<GActivity>("busy")->Run();
    EventSys::Flush(0);
    const unsigned int resets = LuaRuntimeBase::mObj->GetResetCount();
    for (int i = 0; i < 400; ++i)
        s.Send(MRestartRace());
    ASSERT_EQ(s.Log().size(), 400u);
    // A count of 400 after 400 messages means that no restore on the way lost or repeated an
    // update.
    EXPECT_EQ(s.Log().back(), "go:400@busy");
    EXPECT_GT(LuaRuntimeBase::mObj->GetResetCount(), resets);
}

// A two-state activity that a message sends back and forth: a restore that
// falls between leaving one state and entering the next (forced by the exit
// handler, or where a small pool runs low) must not take the change back.
TEST_F(ScriptedActivity, AStateChangeSurvivesARestoreBetweenTheExitAndTheEnter) {
    auto data = [](bool forced) {
        std::vector<Call> exit = {Log("exit")};
        // The request comes from the exit handler, so the restore falls due after the old state is
        // left and before the new one is entered.
        if (forced)
            exit.push_back({"Lua.ResetHeap", {}});
        // One message serves both directions: initial answers it with "done" and done answers it
        // with "initial". Only initial has an exit handler, so a round trip logs exit, done,
        // initial.
        return Activity("swing") +
               Handler("s_go", "swing_initial", "swing", kRestart, {{"ChangeState", {T("done")}}}) +
               Handler("s_back", "swing_done", "swing", kRestart, {{"ChangeState", {T("initial")}}}) +
               Handler("s_exit", "swing_initial", "swing", kExit, exit) +
               Handler("s_in", "swing_initial", "swing", kEnter, {Log("initial")}) +
               Handler("s_done", "swing_done", "swing", kEnter, {Log("done")});
    };
    // The states entered and the restores made over 60 changes.
    auto run = [&](bool forced, unsigned int pool) {
        Session s(data(forced), pool, 8192);
        GActivity *swing = s.Get<GActivity>("swing");
        swing->Run();
        EventSys::Flush(0);
        const unsigned int resets = LuaRuntimeBase::mObj->GetResetCount();
        for (int i = 0; i < 60; ++i) {
            s.Send(MRestartRace());
            // ChangeState only queues the change. Without a flush after each message, the next one
            // would still find the old state.
            EventSys::Flush(0);
        }
        Lines states;
        for (const std::string &l : s.Log())
            states.push_back(l.substr(0, l.find(':')));
        return std::make_pair(states, LuaRuntimeBase::mObj->GetResetCount() - resets);
    };
    unsigned int bound = 0;
    {
        Session probe(data(false), 0x40000, 8192);
        bound = LuaRuntimeBase::mObj->GetSnapshotSize();
    }
    ASSERT_GT(bound, 0u);
    // The reference run, in a pool large enough that no restore happens; the check that it made
    // none is what lets the other runs be compared with it.
    const auto [expected, none] = run(false, 204800);
    // 30 changes out of initial log two lines each and 30 back log one: 60 + 30, and the first
    // enter makes 91.
    ASSERT_EQ(expected.size(), 91u) << "60 enters and 30 exits besides the first enter";
    EXPECT_EQ(expected[1], "exit");
    EXPECT_EQ(expected[2], "done");
    EXPECT_EQ(expected.back(), "initial");
    EXPECT_EQ(none, 0u);
    const auto [forced, forcedRestores] = run(true, 204800);
    EXPECT_EQ(forced, expected);
    // One restore for each exit from initial, which happens on every second one of the 60 changes.
    EXPECT_EQ(forcedRestores, 30u);
    // Leaves 4096 bytes beyond the snapshot and the reserve, so restores come from low memory and
    // not from a request. Where they fall is not fixed, hence the check for at least one.
    const auto [small, smallRestores] = run(false, bound + 8192 + 4096);
    EXPECT_EQ(small, expected);
    EXPECT_GT(smallRestores, 0u) << "the pool is small enough to be restored";
}

TEST_F(ScriptedActivity, APoolThatCannotHoldTheBoundGameTakesNoSnapshotAndNeverRestores) {
    // The bound game spills past pools of these sizes; a restore would free
    // what the snapshot points to.
    for (unsigned int pool : {32768u, 65536u}) {
        Session s(Activity("busy") + Handler("b_go", "busy_initial", "busy", kRestart, {Log("go")}), pool,
                  8192);
        LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
        EXPECT_FALSE(rt.HasResetSnapshot()) << pool;
        // The size the runtime says it needs must be above the one given, or the report would be
        // no help in choosing a pool.
        EXPECT_GT(rt.GetRequiredPoolSize(), pool);
        s.Get<GActivity>("busy")->Run();
        EventSys::Flush(0);
        for (int i = 0; i < 200; ++i)
            s.Send(MRestartRace());
        // Without a snapshot the deliveries go on, all 200 of them, and the count is right
        // although the heap is never wound back.
        ASSERT_EQ(s.Log().size(), 200u) << pool;
        EXPECT_EQ(s.Log().back(), "go:200@busy");
        EXPECT_EQ(rt.GetResetCount(), 0u);
    }
}

TEST_F(ScriptedActivity, RunningHoldsTheTriggersTheActivityReaches) {
    // The guard lists gate directly and inner_gate through holder, a marker flagged with
    // ContainsActivityTriggers. far_gate hangs under a marker that the guard does not list and
    // that has no such flag.
    Session s(Activity("guard", "Children gate holder\n") +
              "collection gameplay gate parent trigger\nTemplate 0\nTemplateBinding 6\n"
              "collection gameplay inner_gate parent trigger\nTemplate 0\nTemplateBinding 6\n"
              "collection gameplay far_gate parent trigger\nTemplate 0\nTemplateBinding 6\n"
              "collection gameplay holder parent marker\nTemplate 0\nTemplateBinding 5\n"
              "ContainsActivityTriggers 1\nChildren inner_gate\n"
              "collection gameplay plain_marker parent marker\nTemplate 0\nTemplateBinding 5\n"
              "Children far_gate\n");
    GActivity *guard = s.Get<GActivity>("guard");
    GTrigger *gate = s.Get<GTrigger>("gate"), *inner = s.Get<GTrigger>("inner_gate"),
             *far = s.Get<GTrigger>("far_gate");
    ASSERT_TRUE(guard && gate && inner && far);
    guard->Run();
    // One reference for one running activity; it is this count, and not the enabled flag alone,
    // that records who needs the trigger.
    EXPECT_EQ(gate->mActivationReferences, 1);
    EXPECT_EQ(inner->mActivationReferences, 1);
    EXPECT_EQ(far->mActivationReferences, 0) << "not reached from the activity";
    EXPECT_TRUE(gate->mEnabled && inner->mEnabled);
    guard->Suspend();
    EXPECT_EQ(gate->mActivationReferences, 0);
    EXPECT_EQ(inner->mActivationReferences, 0);
    EXPECT_FALSE(gate->mEnabled || inner->mEnabled);
    // Releasing with no reference left disables and keeps the count at 0.
    gate->Enable(true);
    // The count is already 0 after the suspend, so this is one release too many. It must not go to
    // -1, or the next activity to run would only bring it back to 0.
    gate->RemoveActivationReference();
    EXPECT_EQ(gate->mActivationReferences, 0);
    EXPECT_FALSE(gate->mEnabled);
}

TEST_F(ScriptedActivity, ScriptPostsReachTheSubscribersAtTheNextFlushAsTables) {
    const uint32_t kPlacement = MNotifyRacePlacement::_GetKind().Value,
                   kRaceTime = MNotifyRaceTime::_GetKind().Value;
    Session s(
        Activity("poster") +
        Handler("p_enter", "poster_initial", "poster", kEnter,
                {{"MNotifyRaceTime", {T("Gameplay"), N(12.5f), B(true), N(47.5f)}}}) +
        Handler("p_time", "poster_initial", "poster", kRaceTime, {Dump("time")}) +
        Handler("p_place", "poster_initial", "poster", kPlacement, {Dump("place")}) +
        Handler("p_trigger", "poster_initial", "poster", MTriggerEnter::_GetKind().Value, {Dump("trigger")}));
    GActivity *poster = s.Get<GActivity>("poster");
    poster->Run();
    // The flush goes on to events posted while it runs, so one call is enough for both steps.
    EventSys::Flush(0); // the state entered, then the message its handler posted
    EXPECT_EQ(s.Log(), Lines{"time{TimeElapsed=12.5,TimeIsLimited=true,TimeRemaining=47.5}"});
    // A post made outside any delivery waits for the flush as well.
    lua_State *L = Session::L();
    lua_pushstring(L, "MNotifyRacePlacement");
    // Finds the posting function by name among the globals, as a script would, and then calls it
    // from outside any handler.
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "Gameplay");
    lua_pushstring(L, "anything");
    lua_pushnil(L);
    lua_pushnumber(L, 3.9f);
    // Four arguments: the port, then the message's three fields. A result of 0 means that the call
    // raised no error, even with a text and a nil given where the message has a key and a handle.
    ASSERT_EQ(lua_pcall(L, 4, 0, 0), 0);
    EXPECT_EQ(s.Log().size(), 1u) << "a post never delivers at once";
    EventSys::Flush(0);
    // The field is an integer, so 3.9 is cut to 3 and not rounded to 4.
    EXPECT_EQ(s.Log().back(), "place{Placing=3}");
    // Only "Gameplay" reaches scripts, whatever the message's identifier.
    MNotifyRacePlacement elsewhere(GCollectionKey(), HSIMABLE{}, 1);
    elsewhere.Send(EventSys::Hash32("Elsewhere"));
    MNotifyRacePlacement identified(GCollectionKey(), HSIMABLE{}, 2);
    identified.SetID(7);
    identified.Send(kGameplayPort);
    EXPECT_EQ(s.Log().back(), "place{Placing=2}");
    // The time, then the placements 3 and 2. The message sent to "Elsewhere" with placement 1 left
    // no line.
    EXPECT_EQ(s.Log().size(), 3u);
    // An instance key that names a runtime instance is one; otherwise nil.
    s.Send(MTriggerEnter(GCollectionKey(poster), HSIMABLE{}));
    s.Send(MTriggerEnter(GCollectionKey(0x1234u), HSIMABLE{}));
    EXPECT_EQ(s.Log().size(), 5u);
    EXPECT_EQ(s.Log()[3], "trigger{Sender=<GRuntimeInstance>}");
    // A key that names nothing gives nil, and a table field set to nil does not exist, so the dump
    // is empty.
    EXPECT_EQ(s.Log()[4], "trigger{}");
}

TEST_F(ScriptedActivity, APostedTextSurvivesAHeapRestoreBeforeTheFlush) {
    const std::string posted = "posted by the enter handler";
    Session s(Activity("poster") +
              Handler("p_enter", "poster_initial", "poster", kEnter,
                      {{"MNotifyTimer", {T("Gameplay"), T(posted)}}, {"Lua.ResetHeap", {}}}) +
              Handler("p_timer", "poster_initial", "poster", kTimer, {Log("timer")}));
    const unsigned resets = LuaRuntimeBase::mObj->GetResetCount();
    s.Get<GActivity>("poster")->Run();
    EventSys::Flush(0);
    EXPECT_GT(LuaRuntimeBase::mObj->GetResetCount(), resets) << "the restore ran between post and flush";
    // The full text arrives, and the count of 1 shows that the enter handler's restore did not
    // cause a second delivery.
    EXPECT_EQ(s.Log(), Lines{"timer:" + posted + ":1@poster"});
}

// Kept at namespace scope because the table builder is passed as a plain function pointer, which
// cannot capture a local counter.
int gTablesBuilt = 0;
// Counts the call and hands on to the real builder, so the handlers still get a proper table.
void CountedTimerTable(lua_State *L, const Zodeze::Message *message) {
    ++gTablesBuilt;
    MNotifyTimer_BuildMessageTable(L, message);
}

TEST_F(ScriptedActivity, TablesAreBuiltOnceForAcceptedMessagesAndARestoreWaitsForTheOutermostDelivery) {
    // MNotifyTimer carries 8 bytes after its header: this filter reads past them.
    const std::string refuses = "FilterBlocks " + Filter(4, 0, 8, 0xDEAD0001u, 8) + "\nFilterModePassAll 1\n";
    Session s(Activity("picky") + Activity("keen") +
              Handler("p_timer", "picky_initial", "picky", kTimer, {Log("picky")}, refuses) +
              Handler("k_timer", "keen_initial", "keen", kTimer, {Log("keen1"), {"Lua.ResetHeap", {}}}) +
              Handler("k_timer2", "keen_initial", "keen", kTimer, {Log("keen2")}));
    LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
    const MNotifyTimer message("counted");
    // Does what a normal delivery does, but with the counting builder in place of the real one.
    auto deliver = [&] {
        LuaMessageDeliveryInfo info(UCrc32(kTimer), &message, &CountedTimerTable);
        rt.BeginDelivery();
        LuaPostOffice::fObj->RouteMessage(info);
    };
    s.Get<GActivity>("picky")->Run();
    EventSys::Flush(0);
    // The counter lasts for the whole process, so it is set to zero right before the part that is
    // measured.
    gTablesBuilt = 0;
    deliver();
    EXPECT_EQ(gTablesBuilt, 0) << "no handler accepted the message";
    EXPECT_TRUE(s.Log().empty());

    s.Get<GActivity>("keen")->Run();
    EventSys::Flush(0);
    const unsigned resets = rt.GetResetCount();
    // Raises the depth to 1 by hand, as if a handler further out were still running. The delivery
    // inside then ends at depth 1 and not at 0.
    rt.BeginDelivery(); // an outer delivery under way
    deliver();
    EXPECT_EQ(gTablesBuilt, 1) << "one table for both handlers";
    // picky is still subscribed and still refuses, so the two lines both come from keen.
    EXPECT_EQ(s.Log().size(), 2u);
    EXPECT_EQ(rt.GetResetCount(), resets) << "the restore waits while a delivery is open";
    // Closes the outer delivery. The depth reaches 0 here, and the restore asked for by the first
    // keen handler is carried out, once.
    rt.EndDelivery();
    EXPECT_EQ(rt.GetResetCount(), resets + 1);
    EXPECT_EQ(rt.GetDeliveryDepth(), 0);
}

} // namespace
