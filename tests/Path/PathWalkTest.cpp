// The node walk: branches by control value, routers, control nodes, the
// queueing of the node reached, beats and the random generator.

#include "PathTestSupport.hpp"

namespace {

using PathTest::Build;
using PathTest::Current;
using PathTest::FakeTrack;
using namespace Path;

class PathWalk : public PathTest::Engine {
protected:
    // Node 0 (on track 1) with the given branches; nodes 1-9 playable.
    int Load(const std::vector<MusicProject::Branch> &branches, int index = 1) {
        MusicProject::Project p = PathTest::Loop(10);
        p.nodes[0].fields.Set("index", index);
        p.nodes[0].branches = branches;
        return Add(Build(p));
    }
};

TEST_F(PathWalk, TheBranchOfTheControlValueOrTheClosestIsTaken) {
    struct Case {
        std::vector<MusicProject::Branch> branches;
        int control;
        int next;
    };
    const Case cases[] = {
        {{{0, 63, 5}, {64, 127, 9}}, 100, 9},   {{{0, 63, 5}, {64, 127, 9}}, 63, 5},
        {{{10, 20, 5}, {40, 50, 9}}, 35, 9}, // 40 is 5 away
        {{{10, 20, 5}, {40, 50, 9}}, 30, 5}, // 10 away from both: the first
        {{{-20, -10, 4}, {10, 20, 6}}, -15, 4}, {{}, 50, -1},
        {{{0, 127, 0xFFFF}}, 50, 0xFFFF}, // ends: no node of that number
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Load(c.branches), 0);
        ASSERT_EQ(PATH_createstreamtrack(0x11000002, "M.MUS", 100), 0);
        {
            Current current;
            EXPECT_EQ(PATHI_nextnode(0, c.control, true), c.next) << c.control;
            if (c.next == 0xFFFF) {
                EXPECT_EQ(PATHI_enternode(0, c.next, c.control, true), -1);
            }
        }
        EXPECT_EQ(PATH_destroy(-1), 1);
    }
    ASSERT_EQ(Load({{0, 127, 2}}), 0);
    Current current;
    EXPECT_EQ(PATHI_nextnode(0, 50, true), -1) << "the node's track does not exist";
    EXPECT_EQ(PATHI_nextnode(40, 50, true), -1) << "no such node";
}

TEST_F(PathWalk, RoutersReplaceDestinationsEntryAfterEntry) {
    MusicProject::Project p = PathTest::Loop(10);
    p.nodes[0].fields.Set("routerID", 1);
    p.nodes[1].fields.Set("routerID", 2);
    p.routers = {{0x00070009, 0x00090002}, {}};
    ASSERT_EQ(Add(Build(p)), 0);
    Current current;
    EXPECT_EQ(PATHI_routenode(0, 7), 2);
    EXPECT_EQ(PATHI_routenode(0, 9), 2);
    EXPECT_EQ(PATHI_routenode(0, 3), 3);
    EXPECT_EQ(PATHI_routenode(1, 7), 7) << "a router without entries";
    EXPECT_EQ(PATHI_routenode(2, 7), 7) << "no router";
    EXPECT_EQ(PATHI_routenode(-1, 7), 7);
}

TEST_F(PathWalk, ControlNodesActOnTheWayOnlyWhenCommitted) {
    // 0 entry (random control) -> 1 random-control -> by control: 2 or 3.
    MusicProject::Project p = PathTest::Loop(4);
    p.nodes[0].fields.Set("index", 0).Set("controller", 1);
    p.nodes[0].branches = {{0, 127, 1}};
    p.nodes[1].fields.Set("index", -2);
    p.nodes[1].branches = {{0, 63, 2}, {64, 127, 3}};
    ASSERT_EQ(Add(Build(p)), 0);
    ASSERT_EQ(PATH_createstreamtrack(0x11000002, "M.MUS", 100), 0);
    std::vector<int> progress;
    static std::vector<int> *sProgress;
    sProgress = &progress;
    PATH_callbacks([](int, int node) { sProgress->push_back(node); }, nullptr, nullptr);
    Current current;
    uint32_t words[6];
    std::memcpy(words, randomwords, sizeof(words));
    // Uncommitted: no draw, no progress, the caller's control decides.
    EXPECT_EQ(PATHI_enternode(-1, 0, 100, false), 3);
    EXPECT_EQ(std::memcmp(words, randomwords, sizeof(words)), 0);
    EXPECT_TRUE(progress.empty());
    // Committed: the entry node's draw is for its own branches only; the
    // random-control node draws the value that picks the destination.
    PATHI_random();
    const uint32_t expected = PATHI_random() & 127;
    std::memcpy(randomwords, words, sizeof(words));
    const int node = PATHI_enternode(-1, 0, 100, true);
    EXPECT_EQ(node, expected < 64 ? 2 : 3);
    EXPECT_EQ(progress, std::vector<int>{0});
    EXPECT_EQ(Path::rwstates[0]->track[1]->entryinfo, PATHI_getnode(0));
}

TEST_F(PathWalk, ARepeatNodeLoopsItsCountThenLeavesAndStartsAfreshNextTime) {
    // 1 playable -> 2 repeat (count 2): the count left is the control value.
    MusicProject::Project p = PathTest::Loop(4);
    p.nodes[1].branches = {{0, 127, 2}};
    p.nodes[2].fields.Set("index", -1).Set("repeat", 2);
    p.nodes[2].branches = {{1, 31, 1}, {0, 0, 3}, {127, 127, 0}};
    ASSERT_EQ(Add(Build(p)), 0);
    ASSERT_EQ(PATH_createstreamtrack(0x11000002, "M.MUS", 100), 0);
    Current current;
    PATHTRACK *t = Path::rwstates[0]->track[1];
    EXPECT_EQ(PATHI_enternode(1, 2, 0, true), 1) << "count 2";
    EXPECT_EQ(t->repeatnode, 2);
    EXPECT_EQ(t->repeat, 1);
    EXPECT_EQ(PATHI_enternode(1, 2, 0, true), 1) << "count 1";
    EXPECT_EQ(PATHI_enternode(1, 2, 0, true), 3) << "count 0 leaves";
    EXPECT_EQ(t->repeatnode, -1);
    EXPECT_EQ(t->repeat, -1);
    EXPECT_EQ(PATHI_enternode(1, 2, 0, true), 1) << "entered afresh, the count starts again";
    EXPECT_EQ(t->repeat, 1);
    // A count of -1 is 127 as a seven-bit control value.
    t->repeat = -1;
    EXPECT_EQ(PATHI_nextnode(2, 0, false), 0);
    EXPECT_EQ(t->repeat, -1) << "an uncommitted look consumes nothing";
}

TEST_F(PathWalk, ASeekQueuesTheNextNodeAndUndoesAFailedRequest) {
    // 0 entry -> 1 -> 2 (an event-sending node) -> 3.
    MusicProject::Project p = PathTest::Loop(4);
    p.nodes[0].fields.Set("index", 0);
    p.nodes[0].branches = {{0, 127, 1}};
    p.nodes[1].branches = {{0, 127, 2}};
    p.nodes[2].fields.Set("index", -3).Set("sendevent_eventID", 77);
    p.nodes[2].branches = {{0, 127, 3}};
    MusicProject::Event e;
    e.fields.Set("eventID", 77);
    p.events.push_back(e);
    ASSERT_EQ(Add(Build(p)), 0);
    FakeTrack *fake = Fake(0x11000002);
    Current current;
    PATHTRACK *t = Path::rwstates[0]->track[1];
    t->node = static_cast<int16_t>(PATHI_enternode(-1, 0, 0, true));
    ASSERT_EQ(t->node, 1);
    ASSERT_EQ(PATHI_queuenode(t), 100);
    ASSERT_EQ(fake->plays.size(), 1u);
    EXPECT_EQ(fake->plays[0].offset, 10u);
    EXPECT_EQ(fake->plays[0].duration, 1000u);
    EXPECT_EQ(t->beattime, 250u);
    EXPECT_EQ(t->bartime, 1000u);
    // A failed request: node, track record and the event the walk queued go back.
    fake->result = -1;
    const PATHTRACK before = *t;
    EXPECT_EQ(PATHI_seeknextnode(t), -1);
    EXPECT_EQ(std::memcmp(&before, t, sizeof(before)), 0);
    EXPECT_EQ(Path::rwstates[0]->eventindex, 0);
    EXPECT_EQ(fake->plays.back().node, 3) << "it was tried";
    // Not yet possible: kept, and retried.
    fake->result = -9999;
    EXPECT_EQ(PATHI_seeknextnode(t), -9999);
    EXPECT_EQ(t->node, 3);
    EXPECT_EQ(Path::rwstates[0]->eventindex, 1);
    fake->result = 0;
    EXPECT_EQ(PATHI_seeknextnode(t), 101);
    EXPECT_EQ(t->node, 1) << "node 3 leads to the entry node 0 and on to 1";
}

TEST_F(PathWalk, ANodeWithBeatsAndNoBarsIsPlayedWithoutBeats) {
    MusicProject::Project p = PathTest::Loop(2);
    p.nodes[0].fields.Set("bars", 0).Set("beats", 4).Set("beat_playbeats", 1);
    ASSERT_EQ(Add(Build(p)), 0);
    FakeTrack *fake = Fake(0x11000002);
    Current current;
    PATHTRACK *t = Path::rwstates[0]->track[1];
    t->node = 0;
    t->ramtrack = 1;
    ASSERT_GE(PATHI_queuenode(t), 0);
    EXPECT_EQ(t->beattime, 1000u);
    EXPECT_EQ(t->bartime, 1000u);
    ASSERT_EQ(fake->plays.size(), 1u);
    EXPECT_EQ(fake->plays[0].duration, 1000u);
}

TEST_F(PathWalk, ABankTrackPlaysANodeBeatByBeat) {
    MusicProject::Project p = PathTest::Loop(2);
    p.nodes[0].fields.Set("bars", 1).Set("beats", 3).Set("beat_playbeats", 1);
    ASSERT_EQ(Add(Build(p)), 0);
    FakeTrack *fake = Fake(0x11000002);
    Current current;
    PATHTRACK *t = Path::rwstates[0]->track[1];
    t->node = 0;
    t->ramtrack = 1;
    ASSERT_GE(PATHI_queuenode(t), 0);
    for (int i = 0; i < 4; ++i)
        ASSERT_GE(PATHI_seeknextnode(t), 0);
    std::vector<int> beats, nodes;
    for (const FakeTrack::Request &r : fake->plays) {
        beats.push_back(r.beat);
        nodes.push_back(r.node);
    }
    EXPECT_EQ(beats, (std::vector<int>{1, 2, 3, 1, 1}));
    EXPECT_EQ(nodes, (std::vector<int>{0, 0, 0, 1, 0}));
    EXPECT_EQ(fake->plays[0].duration, 333u);
}

TEST_F(PathWalk, AWaitForABeatPositionCountsFromThePositionInTheBar) {
    PATHBEATINFO info{};
    info.notes = 4;
    info.beatduration = 500;
    info.barduration = 2000;
    info.timetonextbar = 1300; // 700 ms into the bar
    struct Case {
        int every, note, offset, wait;
    };
    const Case cases[] = {
        {1, 4, 0, 300},  // the next beat
        {2, 4, 0, 300},  // the next second beat: 1000
        {1, 4, 1, 300},  // beats from the second: 500, 1000
        {4, 4, 0, 1300}, // the next bar's first beat
        {1, 8, 0, 50},   // eighths: 750
        {0, 4, 0, 300},  // every 0 would never end: the next beat
    };
    for (const Case &c : cases)
        EXPECT_EQ(PATHI_calcwaitbeat(c.every, c.note, c.offset, &info), c.wait)
            << c.every << "/" << c.note << "+" << c.offset;
    info.beatduration = 0;
    EXPECT_EQ(PATHI_calcwaitbeat(1, 4, 0, &info), -700) << "no beats: no loop, no hang";
}

TEST_F(PathWalk, TheRandomGeneratorCarriesThroughItsWords) {
    uint32_t saved[6];
    std::memcpy(saved, randomwords, sizeof(saved));
    struct Case {
        uint32_t start[6];
        uint32_t after[6];
    };
    const Case cases[] = {
        // w4 + w5 carries into w3 (the sum is below an addend).
        {{0, 0, 0, 0, 0xFFFFFFFFu, 1}, {1, 1, 1, 1, 0, 2}},
        // w3's sum is below the word it added: a carry into w2.
        {{5, 7, 9, 0xFFFFFFF0u, 0x10, 0x10}, {0x26, 0x21, 0x1A, 0x10, 0x20, 0x11}},
        // w5 wraps: each word wraps in turn and w0 gains one.
        {{0, 0, 0, 0, 0, 0xFFFFFFFFu}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        std::memcpy(randomwords, c.start, sizeof(c.start));
        EXPECT_EQ(PATHI_random(), c.after[0]);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(randomwords[i], c.after[i]) << "word " << i;
    }
    std::memcpy(randomwords, saved, sizeof(saved));
}

} // namespace
