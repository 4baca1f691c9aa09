// The event queue: copies in the project's heap, competition by priority,
// expiry, release with compaction, and projects that move between slots.

#include "PathTestSupport.hpp"

namespace {

using PathTest::Build;
using PathTest::Current;
using namespace Path;

// An event that waits at its only action (an action for no track never ends).
MusicProject::Event Waiting(int id, int priority = 0, int expiry = 0, int actions = 1) {
    MusicProject::Event e;
    e.fields.Set("eventID", id).Set("priority", priority).Set("expiry", expiry);
    // At least one action is needed, because the next line writes actions[0]. Further actions keep
    // their defaults and serve to make the event larger.
    e.actions.resize(static_cast<size_t>(actions));
    e.actions[0].fields.Set("type", PATHACTION_WAITTIME).Set("waittime_millisecs", 100);
    return e;
}

class PathQueue : public PathTest::Engine {
protected:
    // The result is the project id, or -1 for a refused image, and not the slot: project 1 loaded
    // into an empty table returns 1 and sits in slot 0.
    int Load(const std::vector<MusicProject::Event> &events, int projectID = 0) {
        MusicProject::Project p = PathTest::Loop(2, projectID);
        p.events = events;
        return Add(Build(p));
    }
    static uint32_t Id(int id, int projectID = 0) {
        // The project's bit lies just above a 24-bit event id: Id(5, 1) is 0x02000005.
        return (0x01000000u << projectID) | static_cast<uint32_t>(id);
    }
    // The event ids queued in a slot, in queue order.
    static std::vector<int> Queued(int slot) {
        // The ids are read through the queue's references into the heap, so a reference left
        // behind by a move shows up as a wrong id.
        std::vector<int> ids;
        ROUTEWEAVERSTATE *s = Path::rwstates[slot];
        for (int i = 0; i < s->eventindex; ++i)
            ids.push_back(
                reinterpret_cast<PATHEVENT *>(PATHI_eventptr(s->eventqueue[i]))->Get(kEvent_eventID));
        return ids;
    }
};

TEST_F(PathQueue, TheLaterOfTwoEventsWithOneIdIsQueued) {
    // The differing expiries tell which of the two events with id 5 was copied.
    std::vector<MusicProject::Event> events = {Waiting(5, 0, 1000), Waiting(5, 0, 2000), Waiting(6)};
    ASSERT_EQ(Load(events), 0);
    EXPECT_EQ(PATH_event(0x11000000, Id(5)), 0);
    ASSERT_EQ(Path::rwstates[0]->eventindex, 1);
    const auto *copy = reinterpret_cast<PATHEVENT *>(PATHI_eventptr(Path::rwstates[0]->eventqueue[0]));
    EXPECT_EQ(copy->Get(kEvent_expiry), 2000);
    EXPECT_EQ(copy->Get(kEvent_project), 0);
    EXPECT_EQ(PATH_event(0x11000000, 5), -8) << "no project id in the event's id";
    EXPECT_EQ(PATH_event(0x11000000, Id(7)), -8) << "no such event";
    // The mask names project 1 while the event id carries project 0. None of the three refusals
    // adds to the queue.
    EXPECT_EQ(PATH_event(0x12000000, Id(6)), -8) << "no such project";
    EXPECT_EQ(Path::rwstates[0]->eventindex, 1);
}

TEST_F(PathQueue, AFilteredEventIsRefused) {
    MusicProject::Event e = Waiting(5);
    e.fields.Set("beingFiltered", 1);
    ASSERT_EQ(Load({e}), 0);
    EXPECT_EQ(PATH_event(-1, Id(5)), -8);
    EXPECT_EQ(Path::rwstates[0]->eventindex, 0);
}

TEST_F(PathQueue, SixteenEventsFillTheQueue) {
    ASSERT_EQ(Load({Waiting(5)}), 0);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(PATH_event(-1, Id(5)), 0) << i;
    // A copy with one action takes 32 bytes, so sixteen take 512. The snapshots are made before
    // the seventeenth call to show that a refusal changes neither the references nor the copies.
    uint8_t queued[16 * 32];
    std::memcpy(queued, Path::rwstates[0]->eventheap, sizeof(queued));
    PATHEVENTREF queue[16];
    std::memcpy(queue, Path::rwstates[0]->eventqueue, sizeof(queue));
    EXPECT_EQ(PATH_event(-1, Id(5)), -13);
    EXPECT_EQ(Path::rwstates[0]->eventindex, 16);
    EXPECT_EQ(std::memcmp(queue, Path::rwstates[0]->eventqueue, sizeof(queue)), 0);
    EXPECT_EQ(std::memcmp(queued, Path::rwstates[0]->eventheap, sizeof(queued)), 0);
    // The copies lie back to back.
    EXPECT_EQ(Path::rwstates[0]->eventqueue[15] & 0xFFFF, 15u * 32);
}

TEST_F(PathQueue, The255ActionEventFitsAnEmptyHeapOnce) {
    ASSERT_EQ(Load({Waiting(5, 0, 0, 255), Waiting(6)}), 0);
    // The compaction test shows 32, 44 and 56 bytes for one, two and three actions, so 12 bytes an
    // action. At that rate 255 actions take 3,080 bytes: two such copies do not fit, but one and a
    // 32-byte copy do. Lack of heap gives -8, where a full queue gives -13.
    EXPECT_EQ(PATH_event(-1, Id(5)), 0);
    EXPECT_EQ(PATH_event(-1, Id(5)), -8) << "no room for a second copy";
    EXPECT_EQ(PATH_event(-1, Id(6)), 0) << "a small one still fits";
    EXPECT_EQ(Queued(0), (std::vector<int>{5, 6}));
}

TEST_F(PathQueue, APendingEventExpiresAtTheFirstPassPastItsExpiry) {
    ASSERT_EQ(Load({Waiting(5, 0, 100)}), 0);
    PathTest::SetClock(5000);
    ASSERT_EQ(PATH_event(-1, Id(5)), 0);
    // Expiry counts from the queuing: 5000 + 100 = 5100. A pass at exactly 5100 keeps the event,
    // so the limit itself is not yet past.
    PathTest::SetClock(5100);
    PATHI_servicetask();
    EXPECT_EQ(Path::rwstates[0]->eventindex, 1) << "100 ms after queuing it is still there";
    PathTest::SetClock(5110);
    PATHI_servicetask();
    EXPECT_EQ(Path::rwstates[0]->eventindex, 0);
}

TEST_F(PathQueue, PrioritiesDecideWhichOfTwoEventsStays) {
    struct Case {
        int first, second;
        std::vector<int> left;
    };
    const Case cases[] = {
        {3, 2, {1}},    // the first purges the second
        {2, 2, {1, 2}}, // both run
        {-2, 3, {2}},   // the first loses
        {0, 5, {1, 2}}, // no priority handling for the first
        {1, -1, {1}},   // T = 2
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Load({Waiting(1, c.first), Waiting(2, c.second)}), 0);
        ASSERT_EQ(PATH_event(-1, Id(1)), 0);
        ASSERT_EQ(PATH_event(-1, Id(2)), 0);
        PATHI_servicetask();
        EXPECT_EQ(Queued(0), c.left) << c.first << " then " << c.second;
        // Each round has to give up its project, or the next one would not find slot 0 free.
        // PATH_destroy returns the number of tracks it destroyed, hence 0 here although the
        // project goes.
        EXPECT_EQ(PATH_clearallevents(-1), 0);
        EXPECT_EQ(Path::rwstates[0]->eventindex, 0);
        EXPECT_EQ(PATH_destroy(-1), 0);
        EXPECT_EQ(Path::rwstates[0], nullptr);
    }
    EXPECT_EQ(PATH_clearallevents(-1), -8) << "no project";
}

TEST_F(PathQueue, AReleaseCompactsTheHeapAndEveryQueueFollows) {
    const std::vector<uint8_t> bytes = Build([] {
        MusicProject::Project p = PathTest::Loop(2);
        p.events = {Waiting(1, 0, 0, 3), Waiting(2), Waiting(3, 0, 0, 2)};
        return p;
    }());
    ASSERT_EQ(Add(bytes), 0);
    ASSERT_EQ(Add(bytes), 0);
    {
        // Copies are made in the heap of the current project, here slot 0. The mask 0xF1000000 has
        // all four instance bits, so one copy is queued in both slots.
        Current current(0);
        // Queued in both instances, the copies in the first's heap.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(PATHI_addevent(0xF1000000u, PATHI_copyevent(PATHI_getevent(i))), 0);
        ASSERT_EQ(Path::rwstates[1]->eventqueue[2] & 0xFFFF, 56u + 32u);
        // Index 0 is the 56-byte copy. Without it the second copy moves from 56 to 0 and the third
        // from 88 to 32. Slot 1 refers to the same heap, so its references must change too.
        PATHI_releaseevent(0, PATHEVENT_PURGED);
    }
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(Queued(slot), (std::vector<int>{2, 3})) << slot;
        EXPECT_EQ(Path::rwstates[slot]->eventqueue[0] & 0xFFFF, 0u) << slot;
        EXPECT_EQ(Path::rwstates[slot]->eventqueue[1] & 0xFFFF, 32u) << slot;
        EXPECT_EQ(Path::rwstates[slot]->eventqueue[2], 0u) << slot;
    }
    // The freed space is at the end: the next copy follows the last.
    Current current(0);
    // PATHI_getevent takes an index, not an id. The two copies left take 32 + 44 = 76 bytes, where
    // the new one must start.
    uint8_t *next = PATHI_copyevent(PATHI_getevent(1));
    EXPECT_EQ(next, Path::rwstates[0]->eventheap + 32 + 44);
}

TEST_F(PathQueue, AProjectMovedToAnotherSlotKeepsItsQueuedEvents) {
    // Project 1 is loaded first to take slot 0, ahead of project 0 with its lower flags. The
    // destroy below then has something to reorder.
    ASSERT_EQ(Load({Waiting(5)}, 1), 1);
    ASSERT_EQ(Load({Waiting(7), Waiting(8)}, 0), 0);
    // Project 1 gets two tracks so that it outlives the loss of one. Project 0 needs one as well,
    // since a destroy also frees projects without tracks.
    ASSERT_EQ(PATH_createstreamtrack(0x12000002, "A.MUS", 100), 0);
    ASSERT_EQ(PATH_createstreamtrack(0x12000004, "A.MUS", 100), 0);
    ASSERT_EQ(PATH_createstreamtrack(0x11000002, "B.MUS", 100), 0);
    ASSERT_EQ(PATH_event(-1, Id(8)), 0);
    ASSERT_EQ(PATH_event(-1, Id(7)), 0);
    ASSERT_EQ(PATH_event(-1, Id(5, 1)), 0);
    ROUTEWEAVERSTATE *lower = Path::rwstates[1];
    EXPECT_EQ(PATH_destroy(0x12000004), 1);
    ASSERT_EQ(Path::rwstates[0], lower) << "the lower flags moved to slot 0";
    EXPECT_EQ(Queued(0), (std::vector<int>{8, 7}));
    EXPECT_EQ(Queued(1), (std::vector<int>{5}));
    // After the move the reference must still lead into the project's own heap, where the second
    // copy lies 32 bytes in.
    EXPECT_EQ(PATHI_eventptr(lower->eventqueue[1]), lower->eventheap + 32);
    PATHI_servicetask();
    EXPECT_EQ(Queued(0), (std::vector<int>{8, 7}));
    EXPECT_EQ(PATH_clearallevents(0x01000000), 0);
    EXPECT_TRUE(Queued(0).empty());
    EXPECT_EQ(Queued(1), (std::vector<int>{5}));
}

} // namespace
