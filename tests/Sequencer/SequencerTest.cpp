/*
 * Drives the event sequencer from small images built in memory and checks the events it posts and
 * the states it reaches. The usual path is a builder, Register, Create, then Update or
 * ProcessStimulus with an explicit time, and Take to read the markers. Take also empties the
 * queue, so the next expectation sees just what was posted since. Later tests cover events fired
 * from data, the bounds on firings, refused images, loading from a chunk, and DynamicContext,
 * which needs no fixture.
 */
#include <cstring>

#include "Nokra/FastMem.hpp"
#include "Support/GameFakes.hpp"
#include "generated/Events/EProcessAreaStimulus.hpp"
#include "generated/Events/EProcessStimulus.hpp"
#include "generated/Events/EResetSequencer.hpp"
#include "generated/Events/EResetSystem.hpp"
#include "Nokra/bChunk.hpp"
#include "eventsys/EventSequenceLoader.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "eventsys/EventSeqData.hpp"
#include "tests/Sequencer/PrintCapture.hpp"
#include "tests/Sequencer/SequencerFixture.hpp"

namespace SeqTest {
namespace {

using EventSequencer::QUEUE_ABORT;
using EventSequencer::QUEUE_ALLOW;
using EventSequencer::QUEUE_DISABLE;
using EventSequencer::QUEUE_FLUSH;
using EventSequencer::QUEUE_SHALLOW;
using EventSys::Data::kActionFlag_Loop;
using EventSys::Data::kActionFlag_State;

// One engine, one system, one state holding a state action with the given
// timed lists (marker = time * 10).
void TimedEngine(SequencerWriter &w, const char *name, float duration, uint32_t flags,
                 std::vector<float> times) {
    std::vector<SequencerWriter::TimeList> lists;
    // Adding 0.5 before the cast rounds to the nearest marker, as the cast alone truncates: 0.5
    // gives 5.5 and then 5, and a product that lands slightly below 10 still gives 10.
    for (float t : times)
        lists.push_back({t, w.AddEventList({Example(static_cast<int>(t * 10.0f + 0.5f))})});
    // The image is built from the bottom up, because the tag returned by one Add call goes into
    // the record that refers to it: lists, action, state, system, engine. The tests pass a
    // duration of -1.0f for an action that must keep running while its later lists come due.
    uint32_t action = w.AddAction(duration, {}, lists);
    uint32_t state = w.AddState(action, flags, {});
    uint32_t system = w.AddSystem(H("idle"), H("idle"), {{H("idle"), state}});
    w.AddEngine(name, {{H("main"), system}});
}

TEST_F(SequencerTest, TimedListsFireAsActionTimePasses) {
    SequencerWriter w;
    TimedEngine(w, "timed", -1.0f, kActionFlag_State, {0.0f, 0.5f, 1.0f});
    Register(w);
    // Sets the clock to the time the engine is created at, so action time starts at 0 and clock
    // time 10.5 means action time 0.5.
    EventSequencer::Reset(10.0f);
    ASSERT_NE(Create("timed", 10.0f), nullptr);
    // Create has already posted the 0.0 list; no Update is needed for it.
    EXPECT_EQ(Take(), (std::vector<int>{0}));
    EventSequencer::Update(10.5f);
    EXPECT_EQ(Take(), (std::vector<int>{5}));
    // A second update to the same time must not fire the 0.5 list again.
    EventSequencer::Update(10.5f);
    EXPECT_EQ(Take(), (std::vector<int>{}));
    EventSequencer::Update(11.0f);
    EXPECT_EQ(Take(), (std::vector<int>{10}));
    EXPECT_EQ(EventSequencer::GetTime(), 11.0f);
}

TEST_F(SequencerTest, RateScalesActionTime) {
    SequencerWriter w;
    TimedEngine(w, "fast", -1.0f, kActionFlag_State, {0.0f, 0.5f, 1.0f});
    Register(w);
    EventSequencer::Reset(10.0f);
    ASSERT_NE(Create("fast", 10.0f, 2.0f), nullptr);
    Take();
    // Half a second of clock time at rate 2 is (10.5 - 10.0) * 2 = 1.0 of action time. The lists
    // at 0.5 and 1.0 therefore both come due in this one update, and they must be posted in order
    // of their times.
    EventSequencer::Update(10.5f);
    EXPECT_EQ(Take(), (std::vector<int>{5, 10}));
}

TEST_F(SequencerTest, UpdateDeltaIgnoresStepsThatAreNotForward) {
    SequencerWriter w;
    TimedEngine(w, "delta", -1.0f, kActionFlag_State, {0.0f, 0.5f});
    Register(w);
    EventSequencer::Reset(1.0f);
    ASSERT_NE(Create("delta", 1.0f), nullptr);
    Take();
    // A zero or negative step must leave the clock at 1.0. If the -1.0 were applied, the 0.5 step
    // below would bring the clock back to just 0.5 and the list would not come due.
    EventSequencer::UpdateDelta(0.0f);
    EventSequencer::UpdateDelta(-1.0f);
    EXPECT_EQ(EventSequencer::GetTime(), 1.0f);
    EventSequencer::UpdateDelta(0.5f);
    EXPECT_EQ(Take(), (std::vector<int>{5}));
}

// With a duration of 1.0, the update to 1.0 wraps the action to time 0 instead of ending it. The
// 0.0 list fires on the first start but not on the restart, so the markers run 0, 5, none, 5.
TEST_F(SequencerTest, LoopingStateActionRestartsWithoutItsStartEvents) {
    SequencerWriter w;
    TimedEngine(w, "loop", 1.0f, kActionFlag_State | kActionFlag_Loop, {0.0f, 0.5f});
    Register(w);
    EventSequencer::IEngine *e = Create("loop", 0.0f);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->GetSystemByIndex(0)->IsActionLooping());
    EXPECT_EQ(Take(), (std::vector<int>{0}));
    EventSequencer::Update(0.5f);
    EXPECT_EQ(Take(), (std::vector<int>{5}));
    EventSequencer::Update(1.0f);
    EXPECT_EQ(Take(), (std::vector<int>{}));
    EXPECT_EQ(e->GetSystemByIndex(0)->mActionTime, 0.0f);
    EventSequencer::Update(1.5f);
    EXPECT_EQ(Take(), (std::vector<int>{5}));
}

TEST_F(SequencerTest, PausedSystemHoldsItsActionTime) {
    SequencerWriter w;
    TimedEngine(w, "pause", -1.0f, kActionFlag_State, {0.0f, 0.5f, 1.0f});
    Register(w);
    EventSequencer::Reset(10.0f);
    EventSequencer::IEngine *e = Create("pause", 10.0f);
    ASSERT_NE(e, nullptr);
    Take();
    // The action has run for 0.2 when it is paused. The time from 10.2 to 11.0 does not count, so
    // the 0.5 list needs another 0.3 and comes due at 11.3. The checks at 11.29 and 11.31 lie on
    // either side of that point, which keeps float rounding at 11.3 itself out of the result.
    EventSequencer::Update(10.2f);
    e->Pause(10.2f, nullptr);
    EXPECT_TRUE(e->GetSystemByIndex(0)->IsPaused());
    EventSequencer::Update(10.9f);
    EXPECT_EQ(Take(), (std::vector<int>{}));
    e->Resume(11.0f, nullptr);
    EventSequencer::Update(11.29f);
    EXPECT_EQ(Take(), (std::vector<int>{}));
    EventSequencer::Update(11.31f);
    EXPECT_EQ(Take(), (std::vector<int>{5}));
}

// Idle state "a" answers "go" with a transition of `duration` (time 0 list
// marker 1, "end" tag marker 99) into state "b", whose state action fires 7.
void TransitionEngine(SequencerWriter &w, const char *name, float duration, uint32_t endState) {
    uint32_t endList = w.AddEventList({Example(99)});
    uint32_t startList = w.AddEventList({Example(1)});
    // The "end" list hangs on a tag, not on a time: marker 99 shows that the transition ended
    // normally, while marker 1 shows that it started.
    uint32_t transition = w.AddAction(duration, {{H("end"), endList}}, {{0.0f, startList}});
    uint32_t bAction = w.AddAction(-1.0f, {}, {{0.0f, w.AddEventList({Example(7)})}});
    // State "a" has no action (tag 0), so nothing is posted until a stimulus arrives. Both states
    // answer "go" with the same transition and end state. endState goes in unchecked, which lets a
    // caller name a state the system doesn't have.
    uint32_t a = w.AddState(0, 0, {{H("go"), endState, transition}});
    uint32_t b = w.AddState(bAction, kActionFlag_State, {{H("go"), endState, transition}});
    uint32_t system = w.AddSystem(H("a"), H("a"), {{H("a"), a}, {H("b"), b}});
    w.AddEngine(name, {{H("main"), system}});
}

TEST_F(SequencerTest, TransitionEndsByTimeAndEntersItsEndState) {
    SequencerWriter w;
    TransitionEngine(w, "trans", 1.0f, H("b"));
    Register(w);
    EventSequencer::Reset(10.0f);
    EventSequencer::IEngine *e = Create("trans", 10.0f);
    ASSERT_NE(e, nullptr);
    EventSequencer::System *s = e->GetSystemByIndex(0);
    EXPECT_EQ(s->mCurrentState, H("a"));
    // A stimulus the state has no response for returns false and leaves the system idle, so the
    // "go" that follows still starts from "a".
    EXPECT_FALSE(e->ProcessStimulus(H("nothing"), 10.0f, nullptr, QUEUE_ALLOW));
    EXPECT_TRUE(e->ProcessStimulus(H("go"), 10.0f, nullptr, QUEUE_ALLOW));
    EXPECT_TRUE(s->IsInTransition());
    EXPECT_EQ(Take(), (std::vector<int>{1}));
    EventSequencer::Update(10.9f);
    EXPECT_TRUE(s->IsInTransition());
    // The elapsed time is now exactly the duration, 11.0 - 10.0 = 1.0, and that is enough to end
    // the transition. At 10.9 it was still running.
    EventSequencer::Update(11.0f);
    EXPECT_FALSE(s->IsInTransition());
    EXPECT_EQ(s->mCurrentState, H("b"));
    // Order matters here: the transition's "end" list is posted before the new state's action
    // fires its 0.0 list.
    EXPECT_EQ(Take(), (std::vector<int>{99, 7}));
    EXPECT_EQ(EventSequencer::GetNumActiveSystems(), 1); // b's state action
}

TEST_F(SequencerTest, UnknownStateFallsBackToTheDefault) {
    SequencerWriter w;
    TransitionEngine(w, "fallback", 0.5f, H("nowhere"));
    Register(w);
    EventSequencer::IEngine *e = Create("fallback", 0.0f);
    ASSERT_NE(e, nullptr);
    e->ProcessStimulus(H("go"), 0.0f, nullptr, QUEUE_ALLOW);
    // This goes past the 0.5 duration. "nowhere" is not among the system's two states, so the
    // system lands in "a", the state AddSystem was given as its default.
    EventSequencer::Update(1.0f);
    EXPECT_EQ(e->GetSystemByIndex(0)->mCurrentState, H("a"));
}

TEST_F(SequencerTest, QueueModesDuringATransition) {
    struct Case {
        EventSequencer::QueueMode mode;
        int accepted; // of six stimuli sent during the first transition
    };
    const Case cases[] = {{QUEUE_DISABLE, 0}, {QUEUE_SHALLOW, 1}, {QUEUE_ALLOW, 4}, {QUEUE_FLUSH, 0}};
    for (const Case &c : cases) {
        SequencerWriter w;
        // The transition leads back to "a", which answers "go" again, so a queued stimulus finds a
        // response as soon as the running transition ends.
        TransitionEngine(w, "queue", 1.0f, H("a"));
        Register(w);
        EventSequencer::Reset(0.0f);
        EventSequencer::IEngine *e = Create("queue", 0.0f);
        ASSERT_NE(e, nullptr);
        EventSequencer::System *s = e->GetSystemByIndex(0);
        // Occupies the system with a transition, so that the six stimuli below meet the queue mode
        // and not an idle state.
        ASSERT_TRUE(s->ProcessStimulus(H("go"), 0.0f, nullptr, QUEUE_ALLOW));
        int accepted = 0;
        for (int i = 0; i < 6; ++i)
            accepted += s->ProcessStimulus(H("go"), 0.0f, nullptr, c.mode);
        // The return value and the queue length must agree: a stimulus reported as accepted is one
        // that waits. With QUEUE_ALLOW the first four of the six are kept and the last two are
        // turned away.
        EXPECT_EQ(accepted, c.accepted) << c.mode;
        EXPECT_EQ(s->NumQueuedStimuli(), c.accepted) << c.mode;
        // Drops marker 1 of the first transition, so that the count below covers transitions
        // started from the queue.
        Take();
        // Each queued stimulus starts the next transition as one ends.
        int transitions = 0;
        // A transition lasts 1.0, so one update per second ends one and starts the next. With four
        // queued, new ones start at t = 1, 2, 3 and 4, the last ends at 5, and by 6 the system is
        // idle. Marker 99 also turns up as transitions end, hence the test for marker 1.
        for (int t = 1; t <= 6; ++t) {
            EventSequencer::Update(static_cast<float>(t));
            for (int m : Take())
                transitions += m == 1;
        }
        EXPECT_EQ(transitions, c.accepted) << c.mode;
        EXPECT_FALSE(s->IsInTransition());
        // Clears up before the next mode reuses the name "queue". The fixture's Release takes the
        // engine out of mEngines, and pop_back keeps TearDown from unregistering this image a
        // second time.
        Release(e);
        EventSequencer::UnregisterEngines(mImages.back()->Data(), mImages.back()->Size());
        mImages.pop_back();
    }
}

TEST_F(SequencerTest, AbortStopsTheTransitionAndInvokesAtOnce) {
    SequencerWriter w;
    TransitionEngine(w, "abort", 5.0f, H("b"));
    Register(w);
    EventSequencer::IEngine *e = Create("abort", 0.0f);
    ASSERT_NE(e, nullptr);
    EventSequencer::System *s = e->GetSystemByIndex(0);
    s->ProcessStimulus(H("go"), 0.0f, nullptr, QUEUE_ALLOW);
    Take();
    // Stopping enters "b" (fires 7); "go" then starts the transition again.
    EXPECT_TRUE(s->ProcessStimulus(H("go"), 1.0f, nullptr, QUEUE_ABORT));
    // Marker 99 is absent: an aborted transition goes to its end state without firing its "end"
    // list. The 1 comes from state "b", which answers "go" with the same transition as "a".
    EXPECT_EQ(Take(), (std::vector<int>{7, 1}));
    EXPECT_TRUE(s->IsInTransition());
}

TEST_F(SequencerTest, CompleteFiresTheRestAndEnds) {
    SequencerWriter w;
    uint32_t t = w.AddAction(2.0f, {},
                             {{0.0f, w.AddEventList({Example(0)})},
                              {1.0f, w.AddEventList({Example(10)})},
                              {2.0f, w.AddEventList({Example(20)})}});
    uint32_t a = w.AddState(0, 0, {{H("go"), H("a"), t}});
    w.AddEngine("complete", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), a}})}});
    Register(w);
    EventSequencer::IEngine *e = Create("complete", 0.0f);
    ASSERT_NE(e, nullptr);
    e->ProcessStimulus(H("go"), 0.0f, nullptr, QUEUE_ALLOW);
    EXPECT_EQ(Take(), (std::vector<int>{0}));
    // At 0.5 the lists at 1.0 and 2.0 are not yet due. Complete must post them in order and at
    // once, without repeating the 0.0 list that has already fired, and must leave the system with
    // no running action.
    e->Complete(0.5f, true, nullptr);
    EXPECT_EQ(Take(), (std::vector<int>{10, 20}));
    EXPECT_FALSE(e->AnySystemInAction());
}

// A filter that turns the stimulus whose bits are 1.0f into "go".
std::vector<uint8_t> GoFilter() {
    float one = 1.0f;
    uint32_t oneBits;
    // Copies the bit pattern of the float. A cast would convert the value and give the integer 1,
    // which is a different stimulus.
    std::memcpy(&oneBits, &one, 4);
    ExpressionWriter x;
    // The expression is written with operands ahead of the operator that uses them. The stimulus
    // is read twice, once for the comparison and once as the result for a value that does not
    // match.
    x.Input(H("stim")).LiteralBits(oneBits).Op(12).LiteralBits(H("go")).Input(H("stim")).Op(18);
    return WriteStimulusFilter({{0, H("stim"), 0, 1, {}}}, x.Bytes());
}

TEST_F(SequencerTest, StimulusFilterChoosesTheResponse) {
    SequencerWriter w;
    uint32_t t = w.AddAction(1.0f, {}, {{0.0f, w.AddEventList({Example(1)})}});
    // The filter belongs to the state, so it runs on stimuli that arrive while the system is in
    // "a".
    uint32_t a = w.AddState(0, 0, {{H("go"), H("a"), t}}, w.AddFilter(GoFilter()));
    w.AddEngine("filter", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), a}})}});
    Register(w);
    EventSequencer::IEngine *e = Create("filter", 0.0f);
    ASSERT_NE(e, nullptr);
    float one = 1.0f, two = 2.0f;
    uint32_t oneBits, twoBits;
    std::memcpy(&oneBits, &one, 4);
    std::memcpy(&twoBits, &two, 4);
    // "a" has a response to "go" alone. The bits of 2.0f are not turned into "go" and are refused;
    // the bits of 1.0f are accepted, which shows that the filter's result is looked up and not the
    // raw stimulus.
    EXPECT_FALSE(e->ProcessStimulus(twoBits, 0.0f, nullptr, QUEUE_ALLOW));
    EXPECT_TRUE(e->ProcessStimulus(oneBits, 0.0f, nullptr, QUEUE_ALLOW));
    EXPECT_EQ(Take(), (std::vector<int>{1}));
}

// A context for engines under test: it puts a recognisable velocity into the dynamic data of a
// firing and can then veto that firing.
class TestContext : public EventSequencer::IContext {
public:
    // The result of GetDynamicData. False cancels the firing, even though fVelocity has been
    // written by then.
    bool mAllow = true;
    UCOM::IUnknown *GetContextOwner() override { return nullptr; }
    bool GetDynamicData(const EventSequencer::System *, EventSys::DynamicData *d) override {
        d->fVelocity = UMath::Vector4(3.0f, 0.0f, 0.0f, 0.0f);
        return mAllow;
    }
    bool GetContextDebugName(char *buffer, unsigned int size) override {
        std::snprintf(buffer, size, "test");
        return true;
    }
};

TEST_F(SequencerTest, ContextFillsOrCancelsTheFiring) {
    SequencerWriter w;
    TimedEngine(w, "context", -1.0f, kActionFlag_State, {0.0f, 0.5f});
    Register(w);
    TestContext context;
    EventSequencer::IEngine *e = Create("context", 0.0f, 1.0f, &context);
    ASSERT_NE(e, nullptr);
    EventSys::Internal::Queue &q = EventTest::Q(0);
    // Create must have posted a record before the front of the queue can be read as an
    // EExampleEvent. The record is read in place, ahead of the Take that flushes it.
    ASSERT_LT(q.mDeletionPoint, q.mCreationPoint);
    // Example writes zeros after the marker, so a velocity of 3.0 can come from the context alone.
    EXPECT_EQ(reinterpret_cast<EExampleEvent *>(q.mDeletionPoint)->fVelocity.x, 3.0f);
    Take();
    context.mAllow = false;
    // The 0.5 list comes due here, but the context now refuses, so no record reaches the queue.
    EventSequencer::Update(0.5f);
    EXPECT_EQ(Take(), (std::vector<int>{}));
}

TEST_F(SequencerTest, EnginesByNameAndHandle) {
    SequencerWriter w;
    TimedEngine(w, "named", -1.0f, kActionFlag_State, {});
    Register(w);
    // An unknown name yields null. The fixture's Create doesn't store a null result, so TearDown
    // has nothing to release for it.
    EXPECT_EQ(Create("unknown", 0.0f), nullptr);
    EventSequencer::IEngine *e = Create("named", 0.0f);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->Name(), "named");
    EXPECT_EQ(EventSequencer::Find(e->GetHandle()), e);
    EXPECT_EQ(e->GetSystemID(0), H("main"));
    // The engine has one system, so index 1 is out of range and reports ID 0 instead of reading
    // past the list.
    EXPECT_EQ(e->GetSystemID(1), 0u);
    EXPECT_EQ(e->FindSystem(H("main")), e->GetSystemByIndex(0));
    EXPECT_EQ(e->FindSystem(H("other")), nullptr);
    EventSequencer::IEngine *f = Create("named", 0.0f);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->GetHandle(), e->GetHandle());
    // The handle is copied first because f must not be used after Release. Looking up the handle
    // of a released engine then has to give null.
    HENGINE h = f->GetHandle();
    Release(f);
    EXPECT_EQ(EventSequencer::Find(h), nullptr);
    // The instance list holds at most the limit.
    std::vector<EventSequencer::IEngine *> more;
    // Calls the sequencer directly, so these engines are not in mEngines and have to be released
    // below. The loop ends when Create returns null at the limit; "e" is still alive and counts
    // towards it.
    while (EventSequencer::IEngine *x = EventSequencer::Create(nullptr, Hash32("named"), 0.0f, 1.0f))
        more.push_back(x);
    EXPECT_EQ(EventSequencer::GetInstanceCount(), EventSequencer::GetInstanceLimit());
    for (EventSequencer::IEngine *x : more)
        x->Release();
}

TEST_F(SequencerTest, LaterImageKeepsTheNameAndUnloadingRemovesOnlyItsOwn) {
    SequencerWriter first, second;
    TimedEngine(first, "shared", -1.0f, kActionFlag_State, {0.0f});
    // The two images differ in their single list, 0.0 against 0.5, so what an engine posts on
    // creation tells which image it was built from.
    TimedEngine(second, "shared", -1.0f, kActionFlag_State, {0.5f});
    ArenaImage *one = Register(first);
    Register(second);
    int before = EventSequencer::GetRegisteredImageCount();
    EventSequencer::IEngine *old = Create("shared", 0.0f);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(Take(), (std::vector<int>{})); // the later image's action starts without a 0.0 list
    // The engine came from the second image, so removing the first must leave it loaded and the
    // name still available.
    EventSequencer::UnregisterEngines(one->Data(), one->Size());
    EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), before - 1);
    EXPECT_TRUE(old->IsLoaded());
    EventSequencer::IEngine *e = Create("shared", 0.0f);
    ASSERT_NE(e, nullptr);
    ArenaImage *two = mImages.back().get();
    // The engine object outlives its image: it stays valid until released, but it has no name and
    // refuses stimuli. The name is now gone as well, since the first image was removed earlier and
    // there is none to fall back to.
    EventSequencer::UnregisterEngines(two->Data(), two->Size());
    EXPECT_FALSE(e->IsLoaded());
    EXPECT_EQ(e->Name(), nullptr);
    EXPECT_FALSE(e->ProcessStimulus(H("go"), 0.0f, nullptr, QUEUE_ALLOW));
    EXPECT_EQ(Create("shared", 0.0f), nullptr);
    // Both images are already unregistered, so they are dropped before TearDown would unregister
    // them again. The engines stay in mEngines and are released there.
    mImages.clear();
}

// --- events fired from data act as when fired from code

TEST_F(SequencerTest, ProcessStimulusFromDataMovesTheFiringSystem) {
    // The same event is sent in two ways: posted by the state's own action, and created in code
    // with the engine handle and system filled in by hand. "this" must resolve to the firing
    // system in both cases.
    for (bool fromData : {true, false}) {
        SequencerWriter w;
        uint32_t transition = w.AddAction(1.0f, {}, {{0.0f, w.AddEventList({Example(1)})}});
        Ev poke = Ev::Named("EProcessStimulus");
        poke.Hash("this").Hash("go").U32(0);
        uint32_t holdAction = w.AddAction(-1.0f, {}, {{0.0f, w.AddEventList({poke})}});
        // When the event comes from code the state gets tag 0, no action, so the data can't send
        // the stimulus as well. Both passes use the name "poke"; the second gets its own image
        // because the one registered last keeps the name.
        uint32_t a =
            w.AddState(fromData ? holdAction : 0, kActionFlag_State, {{H("go"), H("b"), transition}});
        uint32_t b = w.AddState(0, 0, {});
        w.AddEngine("poke", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), a}, {H("b"), b}})}});
        Register(w);
        EventSequencer::IEngine *e = Create("poke", 0.0f);
        ASSERT_NE(e, nullptr);
        if (!fromData)
            EProcessStimulus::Create(Hash32("this"), Hash32("go"), Hash32(), e->GetHandle(), Hash32("main"));
        EventSequencer::System *s = e->GetSystemByIndex(0);
        // The event has been posted but not processed. The system moves when the queue is flushed,
        // not when the record is created.
        EXPECT_FALSE(s->IsInTransition());
        EventSys::Flush(0);
        EXPECT_TRUE(s->IsInTransition()) << fromData;
        EXPECT_EQ(s->mEndState, H("b")) << fromData;
    }
}

// Models with an engine inside the radius get the stimulus; the edge is out.
TEST_F(SequencerTest, AreaStimulusReachesTheEnginesOfModelsInsideTheRadius) {
    SequencerWriter w;
    uint32_t transition = w.AddAction(1.0f, {}, {{0.0f, w.AddEventList({Example(1)})}});
    uint32_t a = w.AddState(0, kActionFlag_State, {{H("go"), H("b"), transition}});
    uint32_t b = w.AddState(0, 0, {});
    w.AddEngine("area", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), a}, {H("b"), b}})}});
    Register(w);
    EventSequencer::IEngine *nearEngine = Create("area", 0.0f);
    EventSequencer::IEngine *edgeEngine = Create("area", 0.0f);
    ASSERT_TRUE(nearEngine && edgeEngine);
    // A fake model whose engine can be set freely. "plain" keeps the null default, so a model
    // without an engine is present too.
    struct SeqModel : Fakes::Model {
        EventSequencer::IEngine *mEngine = nullptr;
        SeqModel(UCOM::Object *o, Fakes::Log &log) : Fakes::Model(o, log) {}
        EventSequencer::IEngine *GetEventSequencer() const override { return mEngine; }
    };
    Fakes::Log log;
    UCOM::Object o1, o2, o3;
    SeqModel nearModel(&o1, log), edgeModel(&o2, log), plain(&o3, log);
    nearModel.mEngine = nearEngine;
    // With a radius of 10 around the origin, 9.99 is inside. The other model sits at exactly 10.0
    // along another axis, so the distance comparison has to be strict.
    nearModel.mTransform.v3 = UMath::Vector4(9.99f, 0.0f, 0.0f, 1.0f);
    edgeModel.mEngine = edgeEngine;
    edgeModel.mTransform.v3 = UMath::Vector4(0.0f, 10.0f, 0.0f, 1.0f);
    EProcessAreaStimulus::Create(Hash32("main"), Hash32("go"), Hash32(), 10.0f, UMath::Vector4(0, 0, 0, 1));
    EventSys::Flush(0);
    EXPECT_TRUE(nearEngine->GetSystemByIndex(0)->IsInTransition());
    EXPECT_FALSE(edgeEngine->GetSystemByIndex(0)->IsInTransition());
}

TEST_F(SequencerTest, FireEventTagActsAtOnceOrWhenProcessed) {
    // Value 0 fires the tag while the list is being posted, so marker 42 is there before any
    // processing. Value 1 fires it when the record is popped. Value 2 fires it at neither point.
    for (int delayed : {0, 1, 2}) {
        SequencerWriter w;
        Ev tag = Ev::Named("EFireEventTag");
        tag.Hash("ping").U32(static_cast<uint32_t>(delayed)).U32(0);
        uint32_t action =
            w.AddAction(-1.0f, {{H("ping"), w.AddEventList({Example(42)})}}, {{0.0f, w.AddEventList({tag})}});
        uint32_t a = w.AddState(action, kActionFlag_State, {});
        w.AddEngine("ping", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), a}})}});
        Register(w);
        ASSERT_NE(Create("ping", 0.0f), nullptr);
        EXPECT_EQ(Pending(), delayed == 0 ? std::vector<int>{42} : std::vector<int>{}) << delayed;
        // The tag's record lies ahead of marker 42 even when the tag fires at once, so a single
        // Pop removes that record and leaves the marker.
        EXPECT_TRUE(EventSys::Pop(0)); // the EFireEventTag record
        EXPECT_EQ(Pending(), delayed == 2 ? std::vector<int>{} : std::vector<int>{42}) << delayed;
        EventSys::Flush(0);
    }
}

TEST_F(SequencerTest, ResetSequencerReturnsToTheInitialState) {
    SequencerWriter w;
    TransitionEngine(w, "reset", 1.0f, H("b"));
    Register(w);
    EventSequencer::IEngine *e = Create("reset", 0.0f);
    ASSERT_NE(e, nullptr);
    e->ProcessStimulus(H("go"), 0.0f, nullptr, QUEUE_ALLOW);
    EventSequencer::Update(1.0f);
    EXPECT_EQ(e->GetSystemByIndex(0)->mCurrentState, H("b"));
    Take();
    // Creating the event just posts it; the engine returns to "a" when the queue is flushed.
    EResetSequencer::Create(e->GetHandle());
    EventSys::Flush(0);
    EXPECT_EQ(e->GetSystemByIndex(0)->mCurrentState, H("a"));
}

// One system of an engine goes back to its initial state, named directly or
// as "this", the system that fired the event.
TEST_F(SequencerTest, ResetSystemReturnsOneSystemToItsInitialState) {
    SequencerWriter w;
    TransitionEngine(w, "resys", 1.0f, H("b"));
    Register(w);
    EventSequencer::IEngine *e = Create("resys", 0.0f);
    ASSERT_NE(e, nullptr);
    EventSequencer::System *main = e->GetSystemByIndex(0);
    struct Case {
        const char *what;
        // "name" is the system to reset and "firing" is the one that "this" stands for. When the
        // name or the engine can't be found, the event must change nothing, so the system is
        // expected to stay in "b".
        Hash32 name, firing;
        HENGINE engine;
        uint32_t expected;
    } cases[] = {
        {"by name", Hash32("main"), Hash32(), e->GetHandle(), H("a")},
        {"this system", Hash32("this"), Hash32("main"), e->GetHandle(), H("a")},
        {"no such system", Hash32("other"), Hash32("main"), e->GetHandle(), H("b")},
        {"no name", Hash32(), Hash32("main"), e->GetHandle(), H("b")},
        {"no such engine", Hash32("main"), Hash32(), e->GetHandle() + 100, H("b")},
    };
    float time = 0.0f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case has to begin in "a" and reach "b" first. The transition takes 1.0, so the
        // time moves on by that much: the first case runs from 0 to 1, the second from 1 to 2.
        e->ProcessStimulus(H("go"), time, nullptr, QUEUE_ALLOW);
        time += 1.0f;
        EventSequencer::Update(time);
        ASSERT_EQ(main->mCurrentState, H("b"));
        ASSERT_TRUE(main->IsInAction()); // b's own action runs
        Take();
        EResetSystem::Create(c.name, c.engine, c.firing);
        EventSys::Flush(0);
        EXPECT_EQ(main->mCurrentState, c.expected);
        // "b" has an action and "a" has none. This catches a reset that changes the state but
        // leaves the old action running, and an ignored one that stops it.
        EXPECT_EQ(main->IsInAction(), c.expected == H("b"));
        // After an ignored reset the system is still in "b", so it is put back for the next case.
        // The Take below discards what is left in the queue.
        if (main->mCurrentState != H("a"))
            main->SetState(time, H("a"));
        Take();
    }
}

TEST_F(SequencerTest, TextsFromDataOutliveTheirImage) {
    auto w = std::make_unique<SequencerWriter>();
    uint32_t text = w->AddText("hello");
    uint32_t action = w->AddAction(-1.0f, {}, {{0.0f, w->AddEventList({Example(3, text)})}});
    uint32_t a = w->AddState(action, kActionFlag_State, {});
    w->AddEngine("text", {{H("main"), w->AddSystem(H("a"), H("a"), {{H("a"), a}})}});
    ArenaImage *image = Register(*w);
    EventSequencer::IEngine *e = Create("text", 0.0f);
    ASSERT_NE(e, nullptr);
    EventSys::Internal::Queue &q = EventTest::Q(0);
    // The record is left in the queue for the whole test, because fString is read again once the
    // image is gone.
    auto *record = reinterpret_cast<EExampleEvent *>(q.mDeletionPoint);
    ASSERT_NE(record->fString, nullptr);
    EXPECT_STREQ(record->fString, "hello");
    // The text must lie outside the image's memory. A pointer into the image would still read
    // "hello" at this point and go bad later.
    EXPECT_FALSE(record->fString >= reinterpret_cast<char *>(image->Data()) &&
                 record->fString < reinterpret_cast<char *>(image->Data()) + image->Size());
    Release(e);
    EventSequencer::UnregisterEngines(image->Data(), image->Size());
    // Overwriting the image makes a leftover pointer into it show up: the text would no longer
    // read "hello". The clear then frees the memory and keeps TearDown from unregistering the
    // image again.
    std::memset(image->Data(), 0, static_cast<size_t>(image->Size()));
    mImages.clear();
    EXPECT_STREQ(record->fString, "hello");
}

TEST_F(SequencerTest, EndlessZeroLengthTransitionsAreCut) {
    SequencerWriter w;
    // "a" answers "go" with an instant transition to "a", whose own action
    // is an instant transition into "a" again.
    uint32_t instant = w.AddAction(0.0f, {}, {});
    // Flags of 0 leave out kActionFlag_State, so the state's own action is treated as a
    // transition. It takes no time and leads back to "a", which starts it again.
    uint32_t a = w.AddState(instant, 0, {{H("go"), H("a"), instant}});
    w.AddEngine("spin", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), a}})}});
    Register(w);
    // Must exist before Create, because entering the initial state already runs into the endless
    // chain. The chain has to be cut with a message, and Create still returns an engine.
    PrintCapture capture;
    EventSequencer::IEngine *e = Create("spin", 0.0f);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(capture.Get().find("chain cut"), std::string::npos);
}

// A state action whose tag "t" fires the given list and whose first list
// fires "t" the way `kick` says.
void TagEngine(SequencerWriter &w, const char *name, const std::vector<Ev> &onTag, const Ev &kick) {
    // The kick sits in the 0.0 list, so creating the engine is enough to set off the tag.
    uint32_t action = w.AddAction(-1.0f, {{H("t"), w.AddEventList(onTag)}}, {{0.0f, w.AddEventList({kick})}});
    uint32_t a = w.AddState(action, kActionFlag_State, {});
    w.AddEngine(name, {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), a}})}});
}

Ev FireTag(const char *tag, int delayed) {
    Ev e = Ev::Named("EFireEventTag");
    // The second word selects when the tag fires: 0 while its list is being posted, 1 when the
    // record is processed.
    e.Hash(tag).U32(static_cast<uint32_t>(delayed)).U32(0);
    return e;
}

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    // The search resumes one character after the last match, so it moves forward and ends at npos.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Each firing of "t" fires "t" twice more at once: without a bound the
// records of one stimulus would fill the queue.
TEST_F(SequencerTest, TagsFiringTagsAreBoundedInNumberPerStimulus) {
    SequencerWriter w;
    // One firing posts two tag records and one marker, and both tags fire again at once.
    // Unchecked, the firings would double from level to level: 1, 2, 4, 8.
    TagEngine(w, "fan", {FireTag("t", 0), FireTag("t", 0), Example(1)}, FireTag("t", 0));
    Register(w);
    PrintCapture capture;
    EventSequencer::IEngine *e = Create("fan", 0.0f);
    ASSERT_NE(e, nullptr);
    std::vector<int> fired = Pending();
    // The bounds are loose on purpose of the check: the cut must leave a useful number of firings,
    // yet stay under the limit and within the queue. Pending counts markers and not the tag
    // records.
    EXPECT_GT(fired.size(), 8u);
    EXPECT_LT(fired.size(), static_cast<size_t>(EventSequencer::kMaxFiringsPerStimulus));
    EXPECT_LT(EventTest::Used(0), static_cast<size_t>(EventTest::kQueueBytes));
    // However many firings are dropped, the message is printed once.
    EXPECT_EQ(Count(capture.Get(), "EventSequencer: fan: "), 1u) << capture.Get();
    EXPECT_NE(capture.Get().find("further firings dropped"), std::string::npos);
    // Tags with value 0 fired when they were posted. Processing their records must not fire them
    // again, so one flush leaves the queue empty.
    EventSys::Flush(0);
    EXPECT_EQ(EventTest::Used(0), 0u);
    // Once the queue has drained the engine fires again.
    EXPECT_TRUE(e->FireEventTag(H("t"), nullptr));
    EXPECT_FALSE(Pending().empty());
    EventSys::Flush(0);
}

// A record that fires "t" when processed, whose list posts such a record
// again: the queue would never drain.
TEST_F(SequencerTest, TagsFiredFromProcessedRecordsCountToTheSameStimulus) {
    SequencerWriter w;
    TagEngine(w, "chain", {FireTag("t", 1), Example(2)}, FireTag("t", 1));
    Register(w);
    PrintCapture capture;
    ASSERT_NE(Create("chain", 0.0f), nullptr);
    // Flush also handles records posted while it runs, so it returns here just because the chain
    // is cut. The firings happen inside processed records and must still count towards the
    // stimulus that began them.
    int processed = EventSys::Flush(0);
    EXPECT_EQ(EventTest::Used(0), 0u);
    EXPECT_GT(processed, 8);
    // A firing of "t" posts two records, a tag record and a marker, hence twice the limit.
    EXPECT_LE(processed, 2 * EventSequencer::kMaxFiringsPerStimulus);
    EXPECT_EQ(Count(capture.Get(), "EventSequencer: chain: "), 1u) << capture.Get();
}

// Lists of one small record each, fired from the records they post: the
// queue keeps room for hundreds, so only the count of firings per stimulus
// ends the chain.
TEST_F(SequencerTest, FiringsOfSmallListsAreBoundedByTheirCount) {
    SequencerWriter w;
    TagEngine(w, "drip", {FireTag("t", 1)}, FireTag("t", 1));
    Register(w);
    PrintCapture capture;
    ASSERT_NE(Create("drip", 0.0f), nullptr);
    const int processed = EventSys::Flush(0);
    EXPECT_EQ(EventTest::Used(0), 0u);
    // With one record per list, the number of records processed follows the number of lists fired.
    // The margin of one either way allows for the kick and for the firing at the limit.
    EXPECT_GE(processed, EventSequencer::kMaxFiringsPerStimulus - 1);
    EXPECT_LE(processed, EventSequencer::kMaxFiringsPerStimulus + 1);
    // The wording matters: this message names the share of event lists as the reason, which
    // separates the count limit from a lack of queue space.
    EXPECT_NE(
        capture.Get().find("EventSequencer: drip: fired its share of event lists before the event queue "
                           "drained; further firings dropped"),
        std::string::npos)
        << capture.Get();
}

// A list whose records alone would not fit is not fired at all.
TEST_F(SequencerTest, AListTooBigForTheQueueIsNotFired) {
    const size_t record = EventSys::RoundEventSize(sizeof(EExampleEvent));
    // The division rounds down, so these records take at most kQueueBytes and leave less than one
    // record of room. A list of that size is already refused.
    const int many = static_cast<int>(EventTest::kQueueBytes / record);
    SequencerWriter w;
    std::vector<Ev> events;
    for (int i = 0; i < many; ++i)
        events.push_back(Example(i));
    uint32_t action =
        w.AddAction(-1.0f, {}, {{0.0f, w.AddEventList(events)}, {1.0f, w.AddEventList({Example(7)})}});
    uint32_t a = w.AddState(action, kActionFlag_State, {});
    w.AddEngine("big", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), a}})}});
    Register(w);
    PrintCapture capture;
    ASSERT_NE(Create("big", 0.0f), nullptr);
    // The size is checked for the list as a whole: not even its first records are posted, so the
    // queue stays empty.
    EXPECT_EQ(EventTest::Used(0), 0u);
    EXPECT_NE(capture.Get().find("EventSequencer: big: an event list of " + std::to_string(many * record) +
                                 " bytes does not fit in the event queue"),
              std::string::npos)
        << capture.Get();
    // The engine goes on: its next list fires.
    EventSequencer::Update(1.0f);
    EXPECT_EQ(Take(), (std::vector<int>{7}));
}

// --- damaged images

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b(words.size() * 4);
    size_t i = 0;
    // Copies the words in the machine's own byte order; i counts bytes, so it moves on by 4 per
    // word.
    for (uint32_t x : words) {
        std::memcpy(b.data() + i, &x, 4);
        i += 4;
    }
    return b;
}

TEST_F(SequencerTest, DamagedImagesAreRefusedWithAMessage) {
    struct Case {
        const char *what;
        // A plain function pointer is enough because the builders capture nothing. Each adds one
        // fault to a fresh writer, and the message must name that fault.
        void (*build)(SequencerWriter &);
        const char *message;
    };
    const Case cases[] = {
        {"system count past the record",
         [](SequencerWriter &w) {
             // Claims 1000 systems in a record of three words. The count has to be checked against
             // the record's size before any system is read.
             w.AddRaw(0x65450000, Words({w.AddText("x"), 1000, 1}), true);
         },
         "shorter than its counts"},
        {"state count past the record",
         [](SequencerWriter &w) {
             w.AddRaw(0x65540000, Words({5, 0, 0, 1}), true);
         },
         "shorter than its counts"},
        {"unterminated name",
         [](SequencerWriter &w) {
             // Four non-zero bytes fill the whole record, so no terminator lies inside it. A check
             // that reads on until it finds a zero would leave the record.
             w.AddRaw(0x74780000, Words({0x64636261}), true);
             w.AddRaw(0x65450000, Words({0x74780000, 0, 1}), true);
         },
         "not terminated"},
        {"system reference to a state",
         [](SequencerWriter &w) {
             // The state's tag exists, so the reference resolves, but it stands where an engine
             // expects a system.
             uint32_t state = w.AddState(0, 0, {});
             w.AddEngine("wrong", {{H("main"), state}});
         },
         "wrong kind"},
        {"event data outside its list",
         [](SequencerWriter &w) {
             // The record is eight words long, 32 bytes, so data placed at 4096 lies outside it.
             w.AddRaw(0x656C0000, Words({1, 0, 0, 0, H("EExampleEvent"), 56, 4096, 0}), true);
         },
         "outside its record"},
        {"event entry shorter than its event",
         [](SequencerWriter &w) { w.AddEventList({Ev::Named("EExampleEvent").U32(0)}); },
         "shorter than its event's data"},
        {"event data naming another event",
         [](SequencerWriter &w) {
             // The entry names EExampleEvent while the data itself, the last word here, names
             // EPause. The two must agree.
             w.AddRaw(0x656C0000, Words({1, 0, 0, 0, H("EExampleEvent"), 4, 16, 0, H("EPause")}), true);
         },
         "names another event"},
        {"filter past its record",
         [](SequencerWriter &w) {
             // The first word claims far more than the 16 bytes the record has.
             w.AddFilter(Words({1000, 0, 0, 0}));
         },
         "runs past its record"},
    };
    for (const Case &c : cases) {
        SequencerWriter w;
        c.build(w);
        // A separate copy of the bytes, to compare with the image after the refusal. The image is
        // made directly and not through Register, which expects success and would hand it to
        // TearDown.
        const std::vector<uint8_t> bytes = w.Bytes();
        ArenaImage image(bytes);
        int before = EventSequencer::GetRegisteredImageCount();
        std::string first;
        // A refused image keeps every byte: trying again meets the same fault.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Made anew for both attempts, because the constructor empties the shared text. The
            // second message can then be compared with the first on its own.
            PrintCapture capture;
            EXPECT_FALSE(EventSequencer::RegisterEngines(image.Data(), image.Size())) << c.what;
            EXPECT_EQ(EventSequencer::GetRegisteredImageCount(), before) << c.what;
            EXPECT_NE(capture.Get().find("refused"), std::string::npos) << c.what;
            EXPECT_NE(capture.Get().find(c.message), std::string::npos) << c.what << ": " << capture.Get();
            // References resolved before the fault was found must be put back. A half-resolved
            // image would fail differently, or not at all, on the next attempt.
            EXPECT_EQ(std::memcmp(image.Data(), bytes.data(), bytes.size()), 0) << c.what;
            if (attempt == 0)
                first = capture.Get();
            else
                EXPECT_EQ(capture.Get(), first) << c.what;
        }
        EventSequencer::UnregisterEngines(image.Data(), image.Size()); // not registered: nothing happens
    }
    // Bytes that are no tagged group at all.
    ArenaImage junk(Words({1, 2 | (1000u << 5), 0, 1}));
    PrintCapture capture;
    EXPECT_FALSE(EventSequencer::RegisterEngines(junk.Data(), junk.Size()));
    EXPECT_NE(capture.Get().find("run past the image"), std::string::npos) << capture.Get();
}

// A plain record under the tag of engine 0 is no engine: its words are
// never taken for a resolved name (which points outside the image, where the
// sanitizer build reports the read).
TEST_F(SequencerTest, APlainRecordUnderAnEnginesTagIsNoEngine) {
    SequencerWriter w;
    w.AddRaw(0x65450000, Words({0xFFFFFFF0u, 0, 0}), false);
    // A proper engine follows the plain record, so the image also has something valid to register.
    TimedEngine(w, "real", -1.0f, kActionFlag_State, {});
    const std::vector<uint8_t> bytes = w.Bytes();
    ArenaImage image(bytes);
    PrintCapture capture;
    // Either result is accepted: what counts is that the lookup below does not take the plain
    // record for an engine. Register is not used because it expects success, and the image is
    // unregistered here if it got in.
    const bool registered = EventSequencer::RegisterEngines(image.Data(), image.Size());
    // Unresolved, its name word would read as the empty name.
    EXPECT_EQ(Create("", 0.0f), nullptr);
    if (registered)
        EventSequencer::UnregisterEngines(image.Data(), image.Size());
}

TEST_F(SequencerTest, AnImageIsRegisteredOnce) {
    SequencerWriter w;
    TimedEngine(w, "once", -1.0f, kActionFlag_State, {});
    ArenaImage *image = Register(w);
    PrintCapture capture;
    // The same memory is offered a second time. It must be refused with a message, while the first
    // registration stays in place for TearDown to remove once.
    EXPECT_FALSE(EventSequencer::RegisterEngines(image->Data(), image->Size()));
    EXPECT_NE(capture.Get().find("already registered"), std::string::npos);
}

} // namespace
} // namespace SeqTest

namespace SeqTest {
namespace {

using EventSys::Data::kActionFlag_State;

TEST_F(SequencerTest, BundleChunkRegistersAndUnregistersItsEngines) {
    SequencerWriter w;
    // The action has no timed lists, so marker 66 can reach the queue only through the "unload"
    // tag.
    uint32_t action = w.AddAction(-1.0f, {{H("unload"), w.AddEventList({Example(66)})}}, {});
    uint32_t a = w.AddState(action, kActionFlag_State, {});
    w.AddEngine("chunked", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), a}})}});
    std::vector<uint8_t> image = w.Bytes();
    ChunkWriter c;
    c.BeginChunk(BCHUNK_EVENT_SEQUENCE_LIST);
    c.BeginChunk(BCHUNK_EVENT_SEQUENCE);
    // Four words, 16 bytes, follow the alignment: the image size and three zeros. The image
    // therefore starts on a 16-byte boundary as well.
    c.AlignData(16);
    c.WriteU32(static_cast<uint32_t>(image.size()));
    c.WriteU32(0);
    c.WriteU32(0);
    c.WriteU32(0);
    c.Write(image.data(), image.size());
    c.EndChunk();
    c.EndChunk();
    // The chunk is loaded from this copy, which has to stay alive until it is unloaded. It is not
    // in mImages, so the unloader and not TearDown removes the registration.
    ArenaImage file(c.Bytes());
    bChunk *chunk = reinterpret_cast<bChunk *>(file.Data());
    EXPECT_EQ(LoaderEventSequence(chunk), 1);
    EventSequencer::IEngine *e = Create("chunked", 0.0f);
    ASSERT_NE(e, nullptr);
    // The engine must hear "unload" while its data can still be read, and lose its image
    // afterwards. The object itself stays until TearDown releases it.
    EXPECT_EQ(UnloaderEventSequence(chunk), 1);
    EXPECT_FALSE(e->IsLoaded());
    EXPECT_EQ(Take(), (std::vector<int>{66})); // the running action heard "unload"
    EXPECT_EQ(Create("chunked", 0.0f), nullptr);
}

} // namespace
} // namespace SeqTest

namespace SeqTest {
namespace {

EventSys::DynamicData EarlierFiring() {
    EventSys::DynamicData d{};
    // The fields checked later hold values that differ from zero, so one that is not handed on
    // shows up against a zeroed record.
    d.fPosition = UMath::Vector4(1.0f, 2.0f, 3.0f, 1.0f);
    d.fVelocity = UMath::Vector4(0.0f, 4.0f, 0.0f, 0.0f);
    d.fTriggerStimulus = 6;
    d.fhSimable = static_cast<HSIMABLE>(17);
    d.fWorldID = 0x1000011u;
    d.fEventSeqEngine = 9;
    d.fEventSeqSystem = Hash32("main");
    d.fEventSeqState = Hash32("idle");
    return d;
}

TEST(DynamicContext, HandsOnTheWholeEarlierFiring) {
    EventSequencer::DynamicContext context(EarlierFiring());
    EXPECT_EQ(context.GetContextOwner(), nullptr);
    // The context has no name to give: it returns false and must leave the caller's buffer as it
    // was.
    char name[8] = "keep";
    EXPECT_FALSE(context.GetContextDebugName(name, sizeof(name)));
    EXPECT_STREQ(name, "keep");
    // The firing's own engine, system and state give way to the earlier ones.
    EventSys::DynamicData d{};
    // Filled with other values first, to show that they are overwritten and not kept. The system
    // argument is null, so the data has to come from the stored record.
    d.fEventSeqEngine = 1;
    d.fEventSeqSystem = Hash32("other");
    d.fEventSeqState = Hash32("other");
    EXPECT_TRUE(context.GetDynamicData(nullptr, &d));
    // Built afresh, so the expected values do not depend on what the context did with its copy.
    EventSys::DynamicData want = EarlierFiring();
    EXPECT_EQ(d.fPosition.z, want.fPosition.z);
    EXPECT_EQ(d.fVelocity.y, want.fVelocity.y);
    EXPECT_EQ(d.fTriggerStimulus, want.fTriggerStimulus);
    EXPECT_EQ(d.fhSimable, want.fhSimable);
    EXPECT_EQ(d.fWorldID, want.fWorldID);
    EXPECT_EQ(d.fEventSeqEngine, want.fEventSeqEngine);
    EXPECT_EQ(d.fEventSeqSystem, want.fEventSeqSystem);
    EXPECT_EQ(d.fEventSeqState, want.fEventSeqState);
}

TEST(DynamicContext, LivesInTheSmallBlockAllocator) {
    EventSequencer::IContext *context = new EventSequencer::DynamicContext(EarlierFiring());
    // Gives the address of the complete object, which is where its block starts; the IContext
    // pointer may point elsewhere inside it. It has to be taken before the delete.
    void *where = dynamic_cast<void *>(context);
    delete context;
    // The block went back to its size class: the next one of that size is it.
    void *again = gFastMem.Alloc(sizeof(EventSequencer::DynamicContext), "test");
    EXPECT_EQ(again, where);
    gFastMem.Free(again, sizeof(EventSequencer::DynamicContext));
    // A null record is ignored.
    EventSys::DynamicData::operator delete(nullptr, sizeof(EventSys::DynamicData));
}

} // namespace
} // namespace SeqTest
