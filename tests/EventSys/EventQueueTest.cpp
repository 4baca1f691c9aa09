/*
 * Checks how event records are laid out in the two fixed queue buffers, run and discarded.
 * Allocate hands out room, a record is built there in place, and Pop or Flush later destroys it;
 * the destructor is the record's action. TestEvent logs its tag in gLog from that destructor, so
 * the log shows the order of execution. Queue 1 depends on queue 0, which is emptied first. The
 * fixture starts the event system before each test and clears the queues afterwards, which drops
 * leftovers without running them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "EventSys/EventTestSupport.hpp"
#include "eventsys/EventData.hpp"

namespace {

using EventSys::Event;

std::vector<std::string> gLog;

// The stop's message goes to the console (standard output); the death test
// reads standard error.
template <class F> void Full(F f) {
    // Runs in the child process of a death test, so redirecting standard output to standard error
    // does not disturb the other tests.
    dup2(2, 1);
    f();
}
const char kQueue0Full[] = "ERROR: EventSys::Internal::Queue 0 is full \\(16384 bytes\\)";

// A record of a chosen size whose action logs its tag and may post more.
class TestEvent : public Event {
public:
    char mTag[8];
    int mQueue;
    int mPostInQueue; // -1: post nothing
    char *mText = nullptr;

    TestEvent(const char *tag, int queue, int postInQueue = -1) : mQueue(queue), mPostInQueue(postInQueue) {
        // The size leads to the next record, so it has to be the rounded size of the whole object,
        // and a derived class must set its own.
        fEventSize = static_cast<uint32_t>(EventSys::RoundEventSize(sizeof(TestEvent)));
        size_t n = strnlen(tag, sizeof(mTag) - 1);
        std::memcpy(mTag, tag, n);
        mTag[n] = 0;
    }
    // Posts at most one follow-up, as the new record gets the default of -1: "a" yields "a+" and
    // stops there. The temporary string may go out of scope because the constructor copies the
    // tag.
    ~TestEvent() override {
        gLog.push_back(mTag);
        if (mPostInQueue >= 0) {
            std::string late = std::string(mTag) + "+";
            Post(late.c_str(), mPostInQueue);
        }
    }
    const void *Print() const override { return reinterpret_cast<const uint8_t *>(this) + fEventSize; }
    const char *GetEventName() const override { return "TestEvent"; }

    static TestEvent *Post(const char *tag, int queue, int postInQueue = -1) {
        // The queue owns the memory, so the record is built with placement new and must not be
        // deleted.
        return new (Allocate(sizeof(TestEvent), queue)) TestEvent(tag, queue, postInQueue);
    }
};

class EventQueue : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        gLog.clear();
    }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

TEST_F(EventQueue, StartsEmptyOnSixteenByteBoundary) {
    for (int q = 0; q < 2; ++q) {
        auto &queue = EventTest::Q(q);
        EXPECT_EQ(queue.mID, q);
        EXPECT_EQ(queue.mEventCount, 0);
        EXPECT_EQ(queue.mCreationPoint, queue.mDeletionPoint);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(queue.mCreationPoint) % 16, 0u);
        EXPECT_EQ(queue.mEventBufferSize, size_t(EventTest::kQueueBytes));
    }
    EXPECT_EQ(EventTest::Q(1).mDependant, 0);
    EXPECT_EQ(EventTest::Q(0).mDependant, -1);
    EXPECT_TRUE(EventTest::Allocator().mLabels.count("EventSys::Internal::Queue"));
}

TEST_F(EventQueue, AllocateRoundsToSixteenAndRefusesZero) {
    auto &q = EventTest::Q(0);
    uint8_t *start = q.mCreationPoint;
    EXPECT_EQ(Event::Allocate(0, 0), nullptr);
    EXPECT_EQ(q.mCreationPoint, start);
    EXPECT_EQ(q.mEventCount, 0);
    // These records are raw memory with no object in it, so they must be cleared, not popped.
    // Sizes 1, 17 and 16 take 16, 32 and 16 bytes, which puts the starts at 0, 16 and 48.
    void *a = Event::Allocate(1, 0);
    void *b = Event::Allocate(17, 0);
    void *c = Event::Allocate(16, 0);
    EXPECT_EQ(a, start);
    EXPECT_EQ(b, start + 16);
    EXPECT_EQ(c, start + 48);
    EXPECT_EQ(q.mEventCount, 3);
}

TEST_F(EventQueue, EmbeddedFieldGrowsTheRecord) {
    TestEvent *e = TestEvent::Post("emb", 0);
    uint32_t own = e->fEventSize;
    char bytes[20];
    std::memset(bytes, 'x', sizeof(bytes));
    void *copy = e->EmbedField(0, bytes, sizeof(bytes));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy, reinterpret_cast<uint8_t *>(e) + own);
    EXPECT_EQ(std::memcmp(copy, bytes, sizeof(bytes)), 0);
    // 20 bytes round up to 32. The copy joins the same record, so the count of records stays 1.
    EXPECT_EQ(e->fEventSize, own + 32);
    EXPECT_EQ(EventTest::Q(0).mEventCount, 1);
    EXPECT_EQ(e->EmbedField(0, nullptr, 4), nullptr);
    EXPECT_EQ(e->EmbedField(0, bytes, 0), nullptr);
    EXPECT_EQ(e->fEventSize, own + 32);
    // The next record starts behind the copy.
    TestEvent *next = TestEvent::Post("next", 0);
    EXPECT_EQ(e->Print(), next);
    EXPECT_EQ(EventSys::Flush(0), 2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"emb", "next"}));
}

TEST_F(EventQueue, RecordNotInTheQueueKeepsTheCallersBytes) {
    // A record built as a local object has nowhere to embed: it keeps the source.
    alignas(16) unsigned char local[sizeof(TestEvent)];
    TestEvent *e = new (local) TestEvent("local", 0);
    const char text[] = "text";
    EXPECT_EQ(e->EmbedField(0, text, sizeof(text)), text);
    EXPECT_EQ(EventTest::Used(0), 0u);
    e->~TestEvent();
}

TEST_F(EventQueue, RecordEndingAtTheBufferEndDoesNotFit) {
    auto &q = EventTest::Q(0);
    size_t room = static_cast<size_t>(q.mMemoryBuffer + q.mEventBufferSize - q.mCreationPoint);
    // One byte less than the room, rounded, ends exactly at the end.
    EXPECT_DEATH(Full([&] { Event::Allocate(room, 0); }), kQueue0Full);
    // No more than 16 bytes remain after this. One more byte rounds to 16 and reaches the end,
    // which already counts as full.
    ASSERT_NE(Event::Allocate(room - 16, 0), nullptr);
    EXPECT_DEATH(Full([] { Event::Allocate(1, 0); }), kQueue0Full);
}

TEST_F(EventQueue, UnknownQueueStops) {
    EXPECT_DEATH(Full([] { Event::Allocate(16, 2); }), "ERROR: EventSys: no event queue 2");
}

TEST_F(EventQueue, PopRunsInOrderAndRewinds) {
    TestEvent::Post("a", 0);
    TestEvent::Post("b", 0);
    auto &q = EventTest::Q(0);
    uint8_t *start = q.mDeletionPoint;
    EXPECT_TRUE(EventSys::Pop(0));
    EXPECT_EQ(q.mEventCount, 1);
    EXPECT_NE(q.mDeletionPoint, start);
    EXPECT_TRUE(EventSys::Pop(0));
    EXPECT_EQ(q.mDeletionPoint, start);
    EXPECT_EQ(q.mCreationPoint, start);
    EXPECT_FALSE(EventSys::Pop(0));
    EXPECT_EQ(gLog, (std::vector<std::string>{"a", "b"}));
}

TEST_F(EventQueue, DependantQueueDrainsFirst) {
    TestEvent::Post("q1", 1);
    TestEvent::Post("q0", 0);
    // Queue 1 empty but queue 0 holding a record still pops.
    EventSys::ClearQueues(1);
    EXPECT_TRUE(EventSys::Pop(1));
    EXPECT_EQ(gLog, (std::vector<std::string>{"q0"}));
    gLog.clear();
    TestEvent::Post("one", 1, 0); // its action posts in queue 0
    TestEvent::Post("two", 1);
    TestEvent::Post("zero", 0);
    // "one" posts "one+" into queue 0 while queue 1 is being flushed, so that record runs before
    // "two" and counts in the total of 4.
    EXPECT_EQ(EventSys::Flush(1), 4);
    EXPECT_EQ(gLog, (std::vector<std::string>{"zero", "one", "one+", "two"}));
}

TEST_F(EventQueue, LateRecordsRunInTheSameFlush) {
    TestEvent::Post("a", 0, 0);
    TestEvent::Post("b", 0);
    auto &q = EventTest::Q(0);
    uint8_t *start = q.mDeletionPoint;
    EXPECT_TRUE(EventSys::Pop(0));
    EXPECT_TRUE(EventSys::Pop(0));
    // "a+" is still pending: no rewind yet.
    EXPECT_NE(q.mDeletionPoint, start);
    EXPECT_EQ(q.mEventCount, 1);
    EXPECT_TRUE(EventSys::Pop(0));
    EXPECT_EQ(q.mDeletionPoint, start);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a", "b", "a+"}));
}

class SelfFlushingEvent : public TestEvent {
public:
    SelfFlushingEvent() : TestEvent("self", 0) {
        fEventSize = static_cast<uint32_t>(EventSys::RoundEventSize(sizeof(SelfFlushingEvent)));
    }
    // The derived destructor runs before the base one logs "self". An inner flush that ran "after"
    // would put it first in the log; the expected result is 0 records run.
    ~SelfFlushingEvent() override { mFlushed = EventSys::Flush(0); }
    static int mFlushed;
};
int SelfFlushingEvent::mFlushed = -1;

TEST_F(EventQueue, ActionFlushingItsOwnQueueDoesNotRunItselfAgain) {
    new (Event::Allocate(sizeof(SelfFlushingEvent), 0)) SelfFlushingEvent();
    TestEvent::Post("after", 0);
    EXPECT_EQ(EventSys::Flush(0), 2);
    EXPECT_EQ(SelfFlushingEvent::mFlushed, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"self", "after"}));
}

TEST_F(EventQueue, ClearRunsNoAction) {
    TestEvent::Post("a", 0);
    TestEvent::Post("b", 1);
    EventSys::ClearQueues(-1);
    EXPECT_EQ(EventSys::Flush(1), 0);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(EventTest::Used(0), 0u);
    EXPECT_EQ(EventTest::Used(1), 0u);
}

TEST_F(EventQueue, DependencyCycleIsRefused) {
    // Queue 1 already depends on 0, so the reverse link would close a circle. A queue cannot
    // depend on itself either, nor on one that does not exist, such as 7; the expected values are
    // unchanged in each case.
    EventSys::SetQueueDependancy(0, 1);
    EXPECT_EQ(EventTest::Q(0).mDependant, -1);
    EventSys::SetQueueDependancy(1, 1);
    EXPECT_EQ(EventTest::Q(1).mDependant, 0);
    EventSys::SetQueueDependancy(0, 7);
    EXPECT_EQ(EventTest::Q(0).mDependant, -1);
}

TEST_F(EventQueue, FiringUnknownIdsAndEmptyLists) {
    EventSys::StaticData s{EventSys::Hash32("ENoSuchEvent")};
    EXPECT_EQ(EventSys::FireEvent(&s, nullptr, false), nullptr);
    EventSys::Data::EventList list{0, 0, {0, 0}};
    EXPECT_EQ(EventSys::Internal::FireEventList(&list, nullptr, false), 1);
    EXPECT_EQ(EventTest::Used(0), 0u);
}

} // namespace

namespace {

TEST_F(EventQueue, QueuedRecordThatIsNotLastGetsNoCopy) {
    TestEvent *first = TestEvent::Post("first", 0);
    TestEvent::Post("second", 0);
    const char text[] = "late";
    uint32_t size = first->fEventSize;
    // A copy would land on "second", so the call gives null and leaves the size alone.
    EXPECT_EQ(first->EmbedField(0, text, sizeof(text)), nullptr);
    EXPECT_EQ(first->fEventSize, size);
    EXPECT_EQ(EventSys::Flush(0), 2);
}

TEST_F(EventQueue, HugeSizeStops) {
    // Rounding the largest size_t up to a multiple of 16 would wrap to 0; the request must stop as
    // full instead of passing for a small one.
    EXPECT_DEATH(Full([] { Event::Allocate(~size_t(0), 0); }), kQueue0Full);
}

} // namespace
