// The service passes and the track controls: master tracks, timed pauses,
// which pass advances which kind of track, pause, stop and play status.

#include "PathTestSupport.hpp"

namespace {

using PathTest::Build;
using PathTest::Current;
using PathTest::FakeTrack;
using namespace Path;

class PathService : public PathTest::Engine {
protected:
    void SetUp() override {
        PathTest::Engine::SetUp();
        ASSERT_EQ(Add(Build(PathTest::Loop(4))), 0);
    }
    // A positioned track (its node 1) on a fake implementation.
    FakeTrack *Positioned(uint32_t handle, int latency) {
        // Fake comes first, because the track must exist before its handle is looked up.
        // PATHI_getnode works on the current project, so Current must be in place before it is
        // called.
        FakeTrack *fake = Fake(handle, latency);
        PATHTRACK *t = PATHI_gettrackptr(handle);
        Current current;
        t->node = 1;
        t->entryinfo = PATHI_getnode(0);
        return fake;
    }
};

TEST_F(PathService, TheMasterIsTheFirstPositionedTrackOfTheLongestLatency) {
    struct Case {
        std::vector<int> latencies;
        int master;
    };
    // The longest latency wins wherever it stands, and a tie goes to the lower track. Latency 0
    // never qualifies, so two zeros leave -1.
    const Case cases[] = {{{200, 200, 500}, 2}, {{500, 500}, 0}, {{0, 0}, -1}, {{300, 0, 300}, 0}};
    for (const Case &c : cases) {
        for (size_t i = 0; i < c.latencies.size(); ++i)
            Positioned(0x10000000u | 0x01000000u | (1u << i), c.latencies[i])->remaining = 100000;
        {
            // The block ends this use of the project before PATH_destroy frees it below.
            Current current;
            PATHI_getmastertrack();
            EXPECT_EQ(Path::rwstate->mastertrack, c.master) << c.latencies.size();
        }
        // The mask covers all 24 track bits of project 0. Losing its last track frees the project
        // too, so the next case starts on a new one with no old tracks.
        PATH_destroy(0x11FFFFFF);
        ASSERT_EQ(Add(Build(PathTest::Loop(4))), 0);
    }
    // A paused or unpositioned track is no master.
    Positioned(0x11000001, 900)->remaining = 100000;
    // This track has the longest latency but no node, and the other one is paused. Either would be
    // master if its condition were not checked.
    Fake(0x11000002, 1000);
    PATH_pause(0x11000001, 1);
    Current current;
    PATHI_getmastertrack();
    EXPECT_EQ(Path::rwstate->mastertrack, -1);
}

TEST_F(PathService, APauseFallsDueHalfAPassIntervalEarly) {
    FakeTrack *fake = Positioned(0x11000002, 100);
    fake->remaining = 100000;
    PATHTRACK *t = PATHI_gettrackptr(0x11000002);
    t->pauseat = 1000;
    // The task interval is 50 ms, so a pass looks 25 ms ahead: 970 gives 995 and does nothing,
    // while 980 gives 1005 and pauses. A pause that was carried out resets pauseat to 0.
    PathTest::SetClock(970);
    PATHI_servicetask();
    EXPECT_TRUE(fake->pauses.empty()) << "970 + 25 is before 1,000";
    PathTest::SetClock(980);
    PATHI_servicetask();
    EXPECT_EQ(fake->pauses, std::vector<int>{1});
    EXPECT_EQ(t->pauseat, 0u);
    EXPECT_TRUE(t->paused);
    // A resume in the same pass as a pause comes last.
    t->pauseat = 1500;
    t->resumeat = 1505;
    // The timer interval is 10 ms, so this pass looks 5 ms ahead, to 1495, short of the pause at
    // 1500.
    PathTest::SetClock(1490);
    PATHI_servicetimer(); // half of 10 ms: 1495 + 5 is before 1505... not due
    EXPECT_EQ(fake->pauses, std::vector<int>{1});
    // Looking ahead to 1505 makes both times due at once. The pause must be sent before the
    // resume, or the track would stay paused.
    PathTest::SetClock(1500);
    PATHI_servicetimer();
    EXPECT_EQ(fake->pauses, (std::vector<int>{1, 1, 0}));
    EXPECT_FALSE(t->paused);
}

TEST_F(PathService, StreamTracksAdvanceInTaskPassesAndBankTracksInTimerPasses) {
    FakeTrack *stream = Positioned(0x11000002, 1000);
    FakeTrack *bank = Positioned(0x11000004, 1000);
    // The ramtrack field alone decides which pass serves the track; both fakes are set up alike.
    PATHI_gettrackptr(0x11000004)->ramtrack = 1;
    PATHI_servicetimer();
    EXPECT_TRUE(stream->plays.empty());
    EXPECT_EQ(bank->plays.size(), 1u);
    PATHI_servicetask();
    EXPECT_EQ(stream->plays.size(), 1u);
    EXPECT_EQ(bank->plays.size(), 1u);
    // Enough music queued, or not ready: no seek.
    stream->remaining = 1000;
    stream->plays.clear();
    PATHI_servicetask();
    EXPECT_TRUE(stream->plays.empty()) << "1,000 ms queued is the latency";
    // One millisecond below the latency the track wants more music, but with ready at 0 the pass
    // must still leave it alone. Only both conditions together lead to a play.
    stream->remaining = 999;
    stream->ready = 0;
    PATHI_servicetask();
    EXPECT_TRUE(stream->plays.empty());
    stream->ready = 1;
    PATHI_servicetask();
    EXPECT_EQ(stream->plays.size(), 1u);
}

TEST_F(PathService, AGlobalPauseStopsBothPasses) {
    // The -8 reports that no track matched, yet the global flag is set all the same.
    EXPECT_EQ(PATH_pause(-1, 1), -8) << "no track";
    EXPECT_EQ(Path::paused, 1);
    FakeTrack *fake = Positioned(0x11000002, 1000);
    EXPECT_EQ(PATH_pause(-1, 1), 0);
    EXPECT_EQ(fake->pauses, std::vector<int>{1});
    // A task pass that does its work leaves a space here, so a surviving 'x' proves that it
    // returned early.
    Path::bankservice = 'x';
    PATHI_servicetask();
    PATHI_servicetimer();
    EXPECT_EQ(Path::bankservice, 'x');
    EXPECT_EQ(PATH_trackstatus(0x11000002), PATHTRACK_PAUSED);
    EXPECT_EQ(PATH_pause(-1, 0), 0);
    PATHI_servicetask();
    EXPECT_EQ(Path::bankservice, ' ');
    EXPECT_EQ(PATH_pause(0x11000004, 1), -8);
}

TEST_F(PathService, PlayStatusFollowsTheTrack) {
    EXPECT_EQ(PATH_trackstatus(0x11000002), PATHTRACK_INVALID);
    FakeTrack *fake = Positioned(0x11000002, 1000);
    struct Case {
        int ready, remaining, buffered;
        PATHTRACKPLAYSTATUS status;
    };
    // The latency is 1,000. A ready track with no more than that left wants its next node; with
    // 1,500 left it is playing, or queueing while just 200 of them are buffered. One that is not
    // ready counts as playing even with 200 left.
    const Case cases[] = {
        {1, 1000, 1000, PATHTRACK_READYFORNEXT},
        {1, 1500, 1500, PATHTRACK_PLAYING},
        {1, 1500, 200, PATHTRACK_QUEUEING},
        {0, 200, 200, PATHTRACK_PLAYING},
    };
    for (const Case &c : cases) {
        fake->ready = c.ready;
        fake->remaining = c.remaining;
        fake->buffered = c.buffered;
        EXPECT_EQ(PATH_trackstatus(0x11000002), c.status)
            << c.ready << " " << c.remaining << " " << c.buffered;
        // The query also stores its answer in the track.
        EXPECT_EQ(PATHI_gettrackptr(0x11000002)->status, c.status);
    }
    EXPECT_EQ(PATH_stop(0x11000002), 0);
    EXPECT_EQ(fake->stops, 1);
    EXPECT_EQ(PATH_trackstatus(0x11000002), PATHTRACK_STOPPED);
    EXPECT_EQ(PATH_stop(0x11000004), -8);
    PATHSTATUS s{};
    EXPECT_EQ(PATH_status(0x11000002, &s), 1);
    EXPECT_EQ(PATH_status(0x11000004, &s), -8);
    // This track is created without an implementation, which gives -14 and so differs from a
    // missing track's -8.
    ASSERT_EQ(PATH_createstreamtrack(0x11000008, "B.MUS", 100), 0);
    EXPECT_EQ(PATH_status(0x11000008, &s), -14) << "no implementation";
}

} // namespace
