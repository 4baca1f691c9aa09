// World events: delivery by stream mask in registration order, events
// raised while delivering wait for the next pass, locked events stay,
// the pools' limits, and trigger packs loaded onto their sections (damaged
// ones refused with a message, other versions ignored) and asked which
// triggers surround a point.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Support/ArenaChunk.hpp"
#include "World/EventManager.hpp"
#include "World/VisibleSection.hpp"
#include "tools/lib/WorldEventWriter.hpp"

namespace {

// Handlers are plain function pointers with no context argument, so what they saw is kept at file
// scope for the tests to read. SetUp clears it after draining the queue, since draining can itself
// deliver events.
std::vector<std::string> gLog;

void Sound(emEvent *e) {
    gLog.push_back("sound " + std::to_string(e->ID));
}
void Pursuit(emEvent *e) {
    gLog.push_back("pursuit " + std::to_string(e->ID));
}
void Both(emEvent *e) {
    gLog.push_back("both " + std::to_string(e->ID));
}
// Raises a siren event for each event it sees.
void Raiser(emEvent *e) {
    gLog.push_back("raiser " + std::to_string(e->ID));
    // Without this check the siren would raise another siren on its own delivery, and the queue
    // would hold an event after any number of passes.
    if (e->ID != TRIGGER_EVENT_START_SIREN)
        emAddEvent(TRIGGER_EVENT_START_SIREN);
}

class WorldEvents : public ::testing::Test {
protected:
    void SetUp() override {
        emEventManagerInit();
        Drain();
        gLog.clear();
    }
    void TearDown() override {
        // A function can be registered more than once and one call takes back one registration,
        // hence the inner loop. Handlers go before the drain, so that Raiser cannot queue new
        // events while it runs.
        for (emEventHandlerFunction f : {Sound, Pursuit, Both, Raiser})
            while (Registered(f))
                emRemoveHandler(f);
        Drain();
        // The unloader is handed the chunk, so it has to run before mLoaded frees it. A test may
        // already have unloaded a chunk itself, and refused or ignored packs pass through here
        // too.
        for (auto &c : mLoaded)
            CaughtPrints([&] { UnloaderEventManager(c->Chunk()); });
        mLoaded.clear();
    }
    // Empties the queue (every event unlocked).
    static void Drain() {
        // Zeroing the counts releases locked events, which a pass would otherwise leave queued.
        // The first pass may raise new events that wait for the second; a siren makes Raiser raise
        // nothing more, so two passes are enough.
        for (emEvent *e : MasterEventQueue)
            e->ReferenceCount = 0;
        emProcessAllEvents();
        emProcessAllEvents();
    }
    static bool Registered(emEventHandlerFunction f) {
        for (emEventHandler *h : EventHandlerList)
            if (h->HandlerFunction == f)
                return true;
        return false;
    }
    // Loads the pack; the text printed.
    std::string Load(const EventTriggerPackSource &src) {
        ChunkWriter w;
        WriteEventTriggerPack(w, src);
        return LoadBytes(w.Bytes());
    }
    std::string LoadBytes(const std::vector<uint8_t> &bytes) {
        // The chunk is stored before it is loaded and is held by pointer, so it stays in place
        // when the vector grows. The loader is expected to return 1 for accepted, refused and
        // ignored packs alike; the printed text and PackOf tell them apart.
        mLoaded.push_back(std::make_unique<ArenaChunk>(bytes));
        bChunk *c = mLoaded.back()->Chunk();
        return CaughtPrints([&] { EXPECT_EQ(LoaderEventManager(c), 1); });
    }
    static void *PackOf(int section) {
        VisibleSectionUserInfo *info = TheVisibleSectionManager.GetUserInfo(section);
        return info ? info->pEventTriggerPack : nullptr;
    }
    std::vector<std::unique_ptr<ArenaChunk>> mLoaded;
};

TEST_F(WorldEvents, HandlersHearTheirStreamsInRegistrationOrder) {
    ASSERT_TRUE(emAddHandler(Pursuit, 0x20000));
    ASSERT_TRUE(emAddHandler(Both, 0x7));
    ASSERT_TRUE(emAddHandler(Sound, 0x10000));
    EXPECT_FALSE(emAddHandler(nullptr, 1));
    EXPECT_FALSE(emAddHandler(Sound, 0));
    ASSERT_NE(emAddEvent(TRIGGER_EVENT_COLLISION), nullptr);
    ASSERT_NE(emAddEvent(TRIGGER_EVENT_SOUND), nullptr);
    emProcessAllEvents();
    // In hexadecimal 131076 is 0x20004 and 65543 is 0x10007. Mask 0x7 shares bits with both,
    // 0x20000 with the first and 0x10000 with the second. The order is by event first and by
    // registration second.
    const std::vector<std::string> want = {"pursuit 131076", "both 131076", "both 65543", "sound 65543"};
    EXPECT_EQ(gLog, want);
    EXPECT_TRUE(MasterEventQueue.IsEmpty());
    EXPECT_EQ(CurrentEventQueue, &MasterEventQueue);
    EXPECT_EQ(CurrentlyHandlingEvent, nullptr);
}

TEST_F(WorldEvents, TwiceRegisteredOnceRemovedStaysAndKeepsItsMask) {
    ASSERT_TRUE(emAddHandler(Sound, 0x10000));
    ASSERT_TRUE(emAddHandler(Sound, 0x20000));
    emRemoveHandler(Sound);
    EXPECT_TRUE(Registered(Sound));
    emAddEvent(TRIGGER_EVENT_COLLISION);
    emAddEvent(TRIGGER_EVENT_SOUND);
    emProcessAllEvents();
    // The collision event, 0x20004, would match the second mask, 0x20000. Its absence shows that
    // the second registration was counted but its mask dropped, and that one removal left the
    // first mask working.
    EXPECT_EQ(gLog, std::vector<std::string>{"sound 65543"});
    emRemoveHandler(Sound);
    EXPECT_FALSE(Registered(Sound));
    emRemoveHandler(Sound); // not registered: nothing
    emRemoveHandler(Pursuit);
}

TEST_F(WorldEvents, EventsRaisedWhileDeliveringWaitForTheNextPass) {
    ASSERT_TRUE(emAddHandler(Raiser, 0xFFFFFFFFu));
    emAddEvent(TRIGGER_EVENT_SOUND);
    emProcessAllEvents();
    EXPECT_EQ(gLog, std::vector<std::string>{"raiser 65543"});
    EXPECT_EQ(MasterEventQueue.CountElements(), 1);
    emProcessAllEvents();
    EXPECT_EQ(gLog, (std::vector<std::string>{"raiser 65543", "raiser 262144"}));
    EXPECT_TRUE(MasterEventQueue.IsEmpty());
}

TEST_F(WorldEvents, LockedEventsStayBeforeTheNewOnes) {
    ASSERT_TRUE(emAddHandler(Raiser, 0xFFFFFFFFu));
    emEvent *kept = emAddEvent(TRIGGER_EVENT_COLLISION);
    ASSERT_NE(kept, nullptr);
    // A count above zero keeps the event in the queue through the pass. It is delivered all the
    // same, which is why a siren is raised for it and queued behind it.
    kept->ReferenceCount = 1;
    emProcessAllEvents();
    ASSERT_EQ(MasterEventQueue.CountElements(), 2);
    EXPECT_EQ(MasterEventQueue.GetHead(), kept);
    EXPECT_EQ(MasterEventQueue.GetTail()->ID, static_cast<uint32_t>(TRIGGER_EVENT_START_SIREN));
    kept->ReferenceCount = 0;
}

// The pool grows block by block past its first 60 slots; every delivered
// event is given back.
TEST_F(WorldEvents, QueuedEventsAreCountedAndFreedOnceDelivered) {
    for (int i = 0; i < 150; ++i)
        ASSERT_NE(emAddEvent(TRIGGER_EVENT_SOUND), nullptr) << i;
    EXPECT_EQ(EventManagerStats.NumEvents, 150);
    EXPECT_GE(EventManagerStats.EventQueueHighWaterMark, 150);
    emProcessAllEvents();
    EXPECT_EQ(EventManagerStats.NumEvents, 0);
    EXPECT_TRUE(MasterEventQueue.IsEmpty());
}

class WorldEventTriggers : public WorldEvents {};

TEST_F(WorldEventTriggers, OverlappingSpheresRaiseTheirEventsInLeafOrder) {
    EventTriggerPackSource src;
    src.Section = 105;
    // The centres are at x = 0, 3 and 40. The point at x = 1.5 lies 1.5 from the first two, inside
    // their radius of 5, and 38.5 from the third, outside its radius of 2.
    src.Triggers = {MakeEventTrigger(TRIGGER_EVENT_SOUND, 0, 0, 0, 5.0f, 7),
                    MakeEventTrigger(TRIGGER_EVENT_COLLISION, 3, 0, 0, 5.0f, 8),
                    MakeEventTrigger(TRIGGER_EVENT_START_SIREN, 40, 0, 0, 2.0f, 9)};
    EXPECT_EQ(Load(src), "WorldEvents: section 105: 3 trigger(s)\n");
    auto *pack = static_cast<EventTriggerPack *>(PackOf(105));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->EndianSwapped, 1);
    EXPECT_TRUE(EventTriggerPackList.IsInList(pack));
    const bVector3 inBoth(1.5f, 0.0f, 0.0f);
    emEvent **hits = emTriggerEventsInSection(&inBoth, 105);
    // The result is a list ended by a null pointer, or a null list when no sphere contains the
    // point, so the list must be tested before its elements.
    ASSERT_NE(hits, nullptr);
    ASSERT_NE(hits[0], nullptr);
    ASSERT_NE(hits[1], nullptr);
    EXPECT_EQ(hits[2], nullptr);
    EXPECT_EQ(hits[0]->ID, static_cast<uint32_t>(TRIGGER_EVENT_SOUND));
    EXPECT_EQ(hits[0]->pEventTrigger.get()->Parameter, 7u);
    EXPECT_EQ(hits[1]->ID, static_cast<uint32_t>(TRIGGER_EVENT_COLLISION));
    // On a sphere's surface is outside it; outside every sphere or in
    // another section, nothing.
    const bVector3 edge(5.0f, 0.0f, 0.0f), none(20.0f, 0.0f, 0.0f);
    // The point at x = 5 is exactly 5 from the first centre, which does not count as inside, and 2
    // from the second, so one event comes back.
    emEvent **one = emTriggerEventsInSection(&edge, 105);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[0]->ID, static_cast<uint32_t>(TRIGGER_EVENT_COLLISION));
    EXPECT_EQ(one[1], nullptr);
    EXPECT_EQ(emTriggerEventsInSection(&none, 105), nullptr);
    EXPECT_EQ(emTriggerEventsInSection(&inBoth, 106), nullptr);
    // The raised events are delivered with the next pass.
    ASSERT_TRUE(emAddHandler(Sound, 0x10000));
    emProcessAllEvents();
    // Three events are queued by now: a sound and a collision from the first query, a collision
    // from the second. Sound's mask picks one, and registering after they were raised is early
    // enough.
    EXPECT_EQ(gLog, std::vector<std::string>{"sound 65543"});
}

TEST_F(WorldEventTriggers, ManyTriggersSpreadOverLeaves) {
    EventTriggerPackSource src;
    src.Section = 205;
    // Spheres of radius 1 stand 10 apart, so a centre lies in one sphere. A leaf holds at most 10
    // triggers, so 25 need at least three leaves; the probes take both ends and the neighbours 9
    // and 10.
    for (int i = 0; i < 25; ++i)
        src.Triggers.push_back(MakeEventTrigger(TRIGGER_EVENT_SOUND, 10.0f * static_cast<float>(i), 0, 0,
                                                1.0f, static_cast<uint32_t>(i)));
    Load(src);
    for (int i : {0, 9, 10, 24}) {
        const bVector3 at(10.0f * static_cast<float>(i), 0.0f, 0.0f);
        emEvent **hits = emTriggerEventsInSection(&at, 205);
        ASSERT_NE(hits, nullptr) << i;
        EXPECT_EQ(hits[0]->pEventTrigger.get()->Parameter, static_cast<uint32_t>(i));
    }
}

TEST_F(WorldEventTriggers, PacksWithoutTriggersOrTreeAreKeptApart) {
    EventTriggerPackSource src;
    src.Section = 305;
    EXPECT_EQ(Load(src), "");
    auto *pack = static_cast<EventTriggerPack *>(PackOf(305));
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(EmptyEventTriggerPackList.IsInList(pack));
    src.Section = 306;
    src.Triggers = {MakeEventTrigger(TRIGGER_EVENT_SOUND, 0, 0, 0, 5.0f)};
    src.WithTree = false;
    Load(src);
    const bVector3 at(0.0f, 0.0f, 0.0f);
    // The point is the sphere's centre, so the missing tree accounts for the null answer: the
    // query does not fall back on the trigger array.
    EXPECT_EQ(emTriggerEventsInSection(&at, 306), nullptr);
    CaughtPrints([&] { UnloaderEventManager(mLoaded.front()->Chunk()); });
    EXPECT_EQ(PackOf(305), nullptr);
    EXPECT_FALSE(EmptyEventTriggerPackList.IsInList(pack));
}

TEST_F(WorldEventTriggers, AnotherVersionIsIgnoredOnLoadAndUnload) {
    EventTriggerPackSource src;
    src.Section = 405;
    src.Version = 1;
    src.Triggers = {MakeEventTrigger(TRIGGER_EVENT_SOUND, 0, 0, 0, 5.0f)};
    EXPECT_EQ(Load(src), "");
    EXPECT_EQ(PackOf(405), nullptr);
    CaughtPrints([&] { EXPECT_EQ(UnloaderEventManager(mLoaded.back()->Chunk()), 1); });
}

// Damaged packs: each refused with one message naming the section and the
// problem, and left off the section.
TEST_F(WorldEventTriggers, DamagedPacksAreRefused) {
    EventTriggerPackSource src;
    src.Section = 505;
    src.Triggers = {MakeEventTrigger(TRIGGER_EVENT_SOUND, 0, 0, 0, 5.0f),
                    MakeEventTrigger(TRIGGER_EVENT_SOUND, 2, 0, 0, 5.0f)};
    ChunkWriter w;
    WriteEventTriggerPack(w, src);
    const std::vector<uint8_t> good = w.Bytes();
    // Offsets: container header 8, header sub-chunk header 8, payload at 16.
    const size_t header = 16;
    // Walks the sub-chunks behind the container header: a 4-byte id, a 4-byte size, then that many
    // bytes. Zero means not found and cannot be a real position, because the walk starts at 8.
    auto find = [&](uint32_t id) {
        for (size_t at = 8; at + 8 <= good.size();) {
            uint32_t cid, size;
            std::memcpy(&cid, &good[at], 4);
            std::memcpy(&size, &good[at + 4], 4);
            if (cid == id)
                return at;
            at += 8 + size;
        }
        return size_t(0);
    };
    const size_t tree = find(BCHUNK_EVENT_TRIGGER_PACK_TREE);
    ASSERT_NE(tree, 0u);
    // The tree's data begins at the next multiple of 16 after its 8-byte header: a header at 100
    // would put the data at 112.
    const size_t tree_data = (tree + 8 + 15) & ~size_t(15);
    struct Case {
        const char *Why;
        std::vector<uint8_t> Bytes;
        const char *Message;
    };
    std::vector<Case> cases;
    // Each case damages one field in a fresh copy. With a width of 2, memcpy takes the first two
    // bytes of the value, which on a little-endian machine are its low half, so -11 arrives as a
    // 16-bit -11.
    auto edit = [&](const char *why, size_t at, int32_t value, size_t width, const char *message) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &value, width);
        cases.push_back({why, b, message});
    };
    // The array holds two triggers, so 3 is the smallest count that overruns it. The count is
    // signed, and -1 must be caught by the same refusal.
    edit("count past the array", header + 16, 3, 4, "its trigger count runs past its trigger array");
    edit("negative count", header + 16, -1, 4, "its trigger count runs past its trigger array");
    // The single leaf's first index (node at 16 past the tree start; indices at 28).
    edit("leaf index past the array", tree_data + 16 + 28, 2, 2,
         "a leaf of its tree names a trigger outside the trigger array");
    edit("nodes past the chunk", tree_data + 8, 4, 2, "its tree's nodes run past the chunk");
    // A leaf's trigger count is stored negated, so -11 means eleven triggers, one over the limit.
    edit("leaf of 11", tree_data + 16 + 14, -11, 2, "a leaf of its tree holds more than 10 triggers");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Why);
        const std::string text = LoadBytes(c.Bytes);
        EXPECT_EQ(text, std::string("WorldEvents: trigger pack of section 505 refused: ") + c.Message + "\n");
        EXPECT_EQ(PackOf(505), nullptr);
    }
    // A pack whose first part is not its header.
    ChunkWriter bad;
    bad.BeginChunk(BCHUNK_EVENT_TRIGGER_PACK);
    bad.BeginChunk(BCHUNK_EVENT_TRIGGER_PACK_TRIGGERS);
    bad.AlignData(16);
    bad.Write(src.Triggers.data(), sizeof(EventTrigger));
    bad.EndChunk();
    bad.EndChunk();
    // The trigger part comes first here, so no header has given a section number and the message
    // shows -1.
    EXPECT_EQ(LoadBytes(bad.Bytes()),
              "WorldEvents: trigger pack of section -1 refused: its first part is not the pack header\n");
    // The undamaged pack still loads.
    EXPECT_EQ(LoadBytes(good), "WorldEvents: section 505: 2 trigger(s)\n");
    EXPECT_NE(PackOf(505), nullptr);
}

} // namespace
