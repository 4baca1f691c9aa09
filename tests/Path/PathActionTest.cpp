// The action interpreter: blocks of conditions, loops, waits, branches,
// values and arithmetic, run by the task pass for the tracks they name.

#include "PathTestSupport.hpp"

#include <initializer_list>

namespace {

using PathTest::Build;
using PathTest::FakeTrack;
using namespace Path;

// The default track goes in before the caller's pairs, and a test that needs other tracks sets
// "track" again on the finished action.
MusicProject::Action A(std::initializer_list<std::pair<const char *, int64_t>> fields) {
    MusicProject::Action a;
    a.fields.Set("track", 0x01000002); // track 1 of project 0
    for (const auto &[name, value] : fields)
        a.fields.Set(name, value);
    return a;
}

MusicProject::Event E(int id, std::vector<MusicProject::Action> actions) {
    MusicProject::Event e;
    e.fields.Set("eventID", id);
    e.actions = std::move(actions);
    return e;
}

// The meaning of value depends on valuetype: with PATH_VALUE_INTEGER it is the number reported,
// with PATH_VALUE_VARIABLE it is the index of a named value whose content is reported. Callback(7,
// PATH_VALUE_VARIABLE, 0) thus reports what named value 0 holds when the action runs.
MusicProject::Action Callback(int id, int valuetype = PATH_VALUE_INTEGER, int value = 0) {
    return A({{"type", PATHACTION_CALLBACK},
              {"callback_id", id},
              {"leftvaluetype", valuetype},
              {"callback_value", value},
              {"rightvaluetype", PATH_VALUE_INTEGER}});
}

// An action for no track: the event waits at it for ever.
MusicProject::Action Hold() {
    // Built by hand and not through A(), which would give it a track. Tests put it last in an
    // event so that the event is still in the queue when they look at it after the pass.
    MusicProject::Action a;
    a.fields.Set("type", PATHACTION_WAITTIME);
    return a;
}

// One run of a callback action. The handle is that of the track it ran for, so an action for two
// tracks leaves two entries.
struct Call {
    int handle, id, value;
    bool operator==(const Call &o) const { return handle == o.handle && id == o.id && value == o.value; }
};
// The recording lambda captures nothing, so it can reach the calls only through a global. SetUp
// must empty it, or a test would see the calls of the one before.
std::vector<Call> gCalls;

class PathAction : public PathTest::Engine {
protected:
    // The base class is set up first, since the callbacks and the clock set here belong to the
    // engine it prepares.
    void SetUp() override {
        PathTest::Engine::SetUp();
        gCalls.clear();
        PATH_callbacks(nullptr, nullptr, [](int h, int id, int value) { gCalls.push_back({h, id, value}); });
        clock = 100000;
        PathTest::SetClock(clock);
    }
    // Loads a project of the Loop with these events and named values, and
    // a fake implementation on track 1.
    FakeTrack *Load(std::vector<MusicProject::Event> events, std::vector<MusicProject::NamedValue> named = {},
                    MusicProject::Project p = PathTest::Loop(6)) {
        p.events = std::move(events);
        p.named = std::move(named);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pointer does not allow.
        EXPECT_EQ(Add(Build(p)), 0);
        FakeTrack *fake = Fake(0x11000002);
        // Music enough that the pass queues no node of its own.
        fake->remaining = 100000;
        return fake;
    }
    // A task pass 10 ms after the last.
    void Pass() {
        // The clock moves before the pass, because the time matters to the interpreter: a loop
        // does not go round again in a pass at the same time.
        clock += 10;
        PathTest::SetClock(clock);
        PATHI_servicetask();
    }
    // Gives the ids in the order of the calls and empties the record, so each use covers only what
    // ran since the last one. A test that also needs handles or values must read gCalls first.
    std::vector<int> Ids() {
        std::vector<int> ids;
        for (const Call &c : gCalls)
            ids.push_back(c.id);
        gCalls.clear();
        return ids;
    }
    // Reads slot 0 directly, so the project under test has to be the one loaded there.
    int32_t Named(int i) { return Path::rwstates[0]->pnamedvars[i].Get(kNamedVar_value); }
    uint64_t clock = 0;
};

// Assess 1 opens the block, 3 starts the other branch and 4 closes it. With x = 1 the callbacks
// are 1 and 3, with x = 0 they are 2 and 3; callback 3 stands after the block and runs either way.
TEST_F(PathAction, AnIfBlockRunsOneBranch) {
    const std::vector<MusicProject::Action> block = {
        A({{"type", PATHACTION_CONDITION},
           {"assess", 1},
           {"comparison", PATH_COMPARE_EQUALS},
           {"leftvaluetype", PATH_VALUE_VARIABLE},
           {"only_value", 0},
           {"only_compareValue", 1}}),
        Callback(1),
        A({{"type", PATHACTION_CONDITION}, {"assess", 3}}),
        Callback(2),
        A({{"type", PATHACTION_CONDITION}, {"assess", 4}}),
        Callback(3),
    };
    Load({E(5, block)}, {{"x", 0}});
    // The second 1 shows that the same event can be queued and run again after it has finished and
    // after the other branch was taken.
    for (const int x : {1, 0, 1}) {
        PATH_setnamedvalue(-1, "x", x);
        ASSERT_EQ(PATH_event(-1, 0x01000005), 0);
        Pass();
        EXPECT_EQ(Ids(), (std::vector<int>{x == 1 ? 1 : 2, 3})) << x;
        Pass();
        // An index of 0 means an empty queue, so the next round starts without a leftover event.
        EXPECT_EQ(Path::rwstates[0]->eventindex, 0) << "finished";
    }
}

// Assess 0 opens a loop that assess 4 closes. From n = 0 the first three passes find 0, 1 and 2
// below 3 and raise n to 1, 2 and 3; the fourth finds 3 < 3 false, skips the body and runs
// callback 9.
TEST_F(PathAction, AWhileLoopRoundsOncePerPass) {
    const std::vector<MusicProject::Action> loop = {
        A({{"type", PATHACTION_CONDITION},
           {"assess", 0},
           {"comparison", PATH_COMPARE_LESS_THAN},
           {"leftvaluetype", PATH_VALUE_VARIABLE},
           {"only_value", 0},
           {"only_compareValue", 3}}),
        A({{"type", PATHACTION_CALC},
           {"leftvaluetype", PATH_VALUE_VARIABLE},
           {"calc_value", 0},
           {"calc_op", PATH_OPERATOR_ADD},
           {"calc_by", 1}}),
        Callback(7, PATH_VALUE_VARIABLE, 0),
        A({{"type", PATHACTION_CONDITION}, {"assess", 4}}),
        Callback(9),
    };
    Load({E(5, loop)}, {{"n", 0}});
    ASSERT_EQ(PATH_event(-1, 0x01000005), 0);
    Pass();
    // The value is 1 and not 0 because the addition stands before the callback in the body.
    EXPECT_EQ(gCalls, (std::vector<Call>{{0x11000002, 7, 1}}));
    gCalls.clear();
    // Called directly and not through Pass(), which would move the clock and let the loop go
    // round.
    PATHI_servicetask();
    EXPECT_TRUE(gCalls.empty()) << "not again in a pass at the same time";
    Pass();
    Pass();
    EXPECT_EQ(Ids(), (std::vector<int>{7, 7}));
    EXPECT_EQ(Named(0), 3);
    Pass();
    EXPECT_EQ(Ids(), (std::vector<int>{9})) << "the loop ended; the event went on after it";
    Pass();
    EXPECT_EQ(Path::rwstates[0]->eventindex, 0);
}

// The low bits of "track" are a mask: 0x01000002 names track 1 alone, 0x01000003 names tracks 0
// and 1. The callbacks come in track order, with handles ending in 1 and 2.
TEST_F(PathAction, AnActionForTwoTracksRunsForEach) {
    MusicProject::Action both = Callback(4);
    both.fields.Set("track", 0x01000003);
    MusicProject::Action queue = A({{"type", PATHACTION_EVENT}, {"event_eventid", 6}});
    queue.fields.Set("track", 0x01000003);
    MusicProject::Project p = PathTest::Loop(6);
    p.nodes[0].fields.Set("trackID", 0);
    Load({E(5, {both, queue, Hold()}), E(6, {Hold()})}, {}, p);
    // Load fakes track 1 only, so track 0 needs its own implementation with as much music left.
    Fake(0x11000001)->remaining = 100000;
    ASSERT_EQ(PATH_event(-1, 0x01000005), 0);
    Pass();
    EXPECT_EQ(gCalls, (std::vector<Call>{{0x11000001, 4, 0}, {0x11000002, 4, 0}}));
    // Event 5 is held by its last action and counts as one; the queue action ran once for each of
    // its two tracks and added event 6 twice, which makes three.
    EXPECT_EQ(Path::rwstates[0]->eventindex, 3) << "two copies of event 6";
}

TEST_F(PathAction, ABranchFindsTheEntryNodeOfItsSection) {
    // Entry nodes of section 2: nodes 2 and 4, each followed by a playable node.
    MusicProject::Project p = PathTest::Loop(6);
    // Index 0 makes an entry node. Node 0 is one too, but it lies in section 0 and so must not be
    // counted when section 2 is searched.
    for (int n : {0, 2, 4})
        p.nodes[static_cast<size_t>(n)].fields.Set("index", 0).Set("sectionID", n ? 2 : 0);
    FakeTrack *fake = Load(
        {E(5, {A({{"type", PATHACTION_BRANCHTO}, {"branch_node", 2}, {"branch_ofsection", 2}}), Callback(1)}),
         E(6, {A({{"type", PATHACTION_BRANCHTO}, {"branch_node", 3}, {"branch_ofsection", 2}}), Callback(2)}),
         E(7, {A({{"type", PATHACTION_BRANCHTO},
                  {"branch_node", -1},
                  {"branch_ofsection", -1},
                  {"branch_immediate", 1}}),
               Callback(3)})},
        {}, p);
    // With a section given, branch_node is not a node number but a count from 1 among that
    // section's entry nodes: 2 means the second of nodes 2 and 4.
    PATHTRACK *t = Path::rwstates[0]->track[1];
    ASSERT_EQ(PATH_event(-1, 0x01000005), 0);
    Pass();
    // Fatal on failure, as the next line reads the first element.
    ASSERT_EQ(fake->plays.size(), 1u);
    EXPECT_EQ(fake->plays[0].node, 5) << "the second entry node (4) leads to 5";
    EXPECT_EQ(t->node, 5);
    // The callback after the branch ran in the same pass, so a branch that succeeds does not hold
    // the event up.
    EXPECT_EQ(Ids(), (std::vector<int>{1}));
    // There is no third entry node of section 2: the branch waits.
    ASSERT_EQ(PATH_event(-1, 0x01000006), 0);
    // Two passes, so that a branch merely put off by one pass would show.
    Pass();
    Pass();
    EXPECT_TRUE(Ids().empty());
    EXPECT_EQ(fake->plays.size(), 1u);
    // Event 6 would otherwise stay in the queue at its branch, which never finds a third entry
    // node.
    EXPECT_EQ(PATH_clearallevents(-1), 0);
    // To no node, at once: the track stops and stays without a node.
    ASSERT_EQ(PATH_event(-1, 0x01000007), 0);
    Pass();
    EXPECT_EQ(fake->stops, 1);
    EXPECT_EQ(t->node, -1);
    EXPECT_EQ(Ids(), (std::vector<int>{3}));
    EXPECT_EQ(fake->plays.size(), 1u);
}

// With section -1, branch_node is the node number itself. Three passes meet a track that is not
// ready, then a request that fails, then one that succeeds; only the last may move the track and
// let the event go on.
TEST_F(PathAction, ABranchThatCannotBeQueuedIsUndoneAndTriedAgain) {
    FakeTrack *fake = Load({E(
        5, {A({{"type", PATHACTION_BRANCHTO}, {"branch_node", 2}, {"branch_ofsection", -1}}), Callback(1)})});
    PATHTRACK *t = Path::rwstates[0]->track[1];
    fake->ready = 0;
    ASSERT_EQ(PATH_event(-1, 0x01000005), 0);
    Pass();
    EXPECT_TRUE(fake->plays.empty());
    EXPECT_EQ(t->node, -1);
    fake->ready = 1;
    fake->result = -3;
    Pass();
    // The fake records a request even when it answers with a failure, so this proves that the
    // branch was tried and not just put off.
    EXPECT_FALSE(fake->plays.empty());
    EXPECT_EQ(t->node, -1) << "the failed request was undone";
    // The callback after the branch has not run: the event still stands at the branch and repeats
    // it in the next pass.
    EXPECT_TRUE(Ids().empty());
    fake->result = 0;
    Pass();
    EXPECT_EQ(t->node, 2);
    EXPECT_EQ(Ids(), (std::vector<int>{1}));
}

// Priorities end up within -7 to 7, so 12 becomes 7 and -9 becomes -7. The values of event 7
// belong to the track, and a volume of 200 must reach both the track's field and its
// implementation as 127.
TEST_F(PathAction, ValuesAreSetInTheirRanges) {
    auto set = [](int what, int value) {
        return A({{"type", PATHACTION_SETVALUE},
                  {"leftvaluetype", PATH_VALUE_SPECIAL},
                  {"setval_setwhat", what},
                  {"rightvaluetype", PATH_VALUE_INTEGER},
                  {"setval_towhat", value}});
    };
    Load({E(5, {set(PATH_EVENTPRIORITY, 12), Hold()}), E(6, {set(PATH_EVENTPRIORITY, -9), Hold()}),
          E(7, {set(PATH_CONTROLLER, 300), set(PATH_FXBUS, 9), set(PATH_VOLUME, 200),
                set(PATH_NOBRANCHING, 5), Hold()})});
    PATHTRACK *t = Path::rwstates[0]->track[1];
    // -7 before 7: neither purges the other.
    for (int id : {6, 5, 7})
        ASSERT_EQ(PATH_event(-1, 0x01000000u | static_cast<uint32_t>(id)), 0);
    Pass();
    // Takes the priority from the event in the queue, where the action wrote it, by the event's
    // place in the queue. Event 6 was queued first and so is at 0, event 5 at 1.
    auto priority = [](int i) {
        return reinterpret_cast<PATHEVENT *>(PATHI_eventptr(Path::rwstates[0]->eventqueue[i]))
            ->Get(kEvent_priority);
    };
    EXPECT_EQ(priority(0), -7);
    EXPECT_EQ(priority(1), 7);
    // The controller keeps its low seven bits and is not clamped: 300 is 2 * 128 + 44, so 44 is
    // stored.
    EXPECT_EQ(t->control, 300 & 127);
    EXPECT_EQ(t->sfxbus, 1);
    EXPECT_EQ(t->volume, 127);
    EXPECT_EQ(t->trackimp->GetVolume(), 127);
    EXPECT_EQ(t->nobranch, 1);
}

TEST_F(PathAction, CalculationsWrapAndLeaveAValueAloneOnADivisionByZero) {
    // The operation changes the named value with index `named`, and `by` is a plain integer, so
    // each case controls both operands.
    auto calc = [](int op, int by, int named = 0) {
        return A({{"type", PATHACTION_CALC},
                  {"leftvaluetype", PATH_VALUE_VARIABLE},
                  {"calc_value", named},
                  {"calc_op", op},
                  {"rightvaluetype", PATH_VALUE_INTEGER},
                  {"calc_by", by}});
    };
    struct Case {
        int start, op, by, result;
    };
    // Division and remainder truncate toward zero as in C++: -7 / 2 is -3 and -7 % 3 is -1.
    // INT32_MIN / -1 has no 32-bit result and must give INT32_MIN back. Operator 9 leaves the 6 as
    // it was.
    const Case cases[] = {
        {-7, PATH_OPERATOR_MOD, 3, -1},
        {7, PATH_OPERATOR_MOD, -3, 1},
        {-7, PATH_OPERATOR_DIV, 2, -3},
        {10, PATH_OPERATOR_DIV, 0, 10},
        {10, PATH_OPERATOR_MOD, 0, 10},
        {5, PATH_OPERATOR_SUB, 8, -3},
        {0x7FFFFFFF, PATH_OPERATOR_ADD, 1, INT32_MIN},
        {INT32_MIN, PATH_OPERATOR_DIV, -1, INT32_MIN},
        {6, PATH_OPERATOR_MULT, -4, -24},
        {6, 9, 4, 6},
    };
    for (const Case &c : cases) {
        Load({E(5, {calc(c.op, c.by), calc(PATH_OPERATOR_ADD, 1, 3)})}, {{"x", c.start}});
        // The copy is taken after loading and before the event, so that a difference later can
        // only come from the actions.
        const std::vector<uint8_t> before(Image(images.size() - 1),
                                          Image(images.size() - 1) + images.back()->size);
        ASSERT_EQ(PATH_event(-1, 0x01000005), 0);
        Pass();
        EXPECT_EQ(Named(0), c.result) << c.start << " op " << c.op << " " << c.by;
        // Named value 3 is not in the image: it reads 0 and nothing is written.
        std::vector<uint8_t> after(Image(images.size() - 1), Image(images.size() - 1) + images.back()->size);
        // The value of entry 0 lies 16 bytes into the table. Putting its old four bytes back into
        // the later copy hides the one change that is allowed, and the comparison then covers the
        // rest of the image.
        const uint32_t at = MapGetBits(before.data(), kHeader_namedvars) + 16;
        std::memcpy(after.data() + at, before.data() + at, 4);
        EXPECT_TRUE(after == before) << "a byte outside named value 0 changed";
        // Frees slot 0 for the next case; Named() and the priority of "rwstates[0]" lookups depend
        // on the new project landing there.
        PATH_destroy(-1);
    }
}

// The wait goes by the direction in which the time left moves, not by its size. It falls through
// 700, 400 and 100 without ending the wait, and ends it when it rises to 950.
TEST_F(PathAction, AWaitOnTheTimeToTheNextBarEndsWhenTheBarLinePasses) {
    MusicProject::Project p = PathTest::Loop(2);
    FakeTrack *fake = Load({E(5, {A({{"type", PATHACTION_WAITTIME},
                                     {"rightvaluetype", PATH_VALUE_SPECIAL},
                                     {"waittime_millisecs", PATH_TIMETONEXTBAR}}),
                                  Callback(1)})},
                           {}, p);
    fake->mStatus.playingnode = 0;
    fake->mStatus.nodeduration = 1000;
    ASSERT_EQ(PATH_event(-1, 0x01000005), 0);
    for (const unsigned int left : {700u, 400u, 100u}) {
        fake->mStatus.timeleftinnode = left;
        Pass();
        EXPECT_TRUE(Ids().empty()) << left;
    }
    fake->mStatus.timeleftinnode = 950;
    Pass();
    EXPECT_EQ(Ids(), (std::vector<int>{1})) << "the time left jumped up: the bar line passed";
}

// Passes are 10 ms apart. Callback 1 runs at 100010, so the wait is over at 100055; the passes
// from 100020 to 100050 are too early, and the sixth, at 100060, is the first to run callback 2.
TEST_F(PathAction, AWaitOfATimeEndsThatLongAfterThePreviousAction) {
    Load({E(5, {Callback(1), A({{"type", PATHACTION_WAITTIME}, {"waittime_millisecs", 45}}), Callback(2)})});
    ASSERT_EQ(PATH_event(-1, 0x01000005), 0);
    std::vector<std::vector<int>> passes;
    for (int i = 0; i < 6; ++i) {
        Pass();
        passes.push_back(Ids());
    }
    EXPECT_EQ(passes, (std::vector<std::vector<int>>{{1}, {}, {}, {}, {}, {2}}));
}

} // namespace
