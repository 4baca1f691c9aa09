// The library's frame: project slots, identity flags and handles, named
// values, the lock, destroying and shutting down.

#include "PathTestSupport.hpp"

#include "Host/kernel/Kernel.hpp"
#include "QivThread/QivMutex.hpp"

#include <atomic>

namespace {

using PathTest::Build;
using PathTest::Loop;

class PathSlots : public PathTest::Engine {};

TEST_F(PathSlots, FourProjectsFillTheSlotsAndAFifthIsRefused) {
    for (int id = 0; id < 4; ++id)
        ASSERT_EQ(Add(Build(Loop(2, id))), id);
    // This image repeats project 1's build, which would be accepted as a second instance if a slot
    // were free. The refusal therefore comes from the full table.
    EXPECT_EQ(Add(Build(Loop(2, 1))), -1);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(Path::rwstates[i], nullptr);
        // The top four bits tell instances of one project apart and the next four hold the
        // project: project 3 gets 0x18000000.
        EXPECT_EQ(Path::rwstates[i]->idflags, 0x10000000u | (0x01000000u << i));
        // The slot points into the caller's buffer, so the image has to stay in memory for as long
        // as the project is loaded.
        EXPECT_EQ(Path::rwstates[i]->pmap, Image(static_cast<size_t>(i))) << "the image is used where it is";
    }
}

TEST_F(PathSlots, OneImageTwiceIsTwoInstancesAndAnotherBuildIsRefused) {
    const std::vector<uint8_t> bytes = Build(Loop(2, 0, 7));
    ASSERT_EQ(Add(bytes), 0);
    ASSERT_EQ(Add(bytes), 0);
    EXPECT_EQ(Path::rwstates[0]->idflags, 0x11000000u);
    EXPECT_EQ(Path::rwstates[1]->idflags, 0x21000000u);
    EXPECT_EQ(Add(Build(Loop(2, 0, 8))), -1) << "same project id, another generateID";
    EXPECT_EQ(Path::rwstates[2], nullptr);
    // These intervals are what the timed pauses are measured against: a pass acts half an interval
    // early, 25 ms for the task and 5 ms for the timer.
    EXPECT_EQ(Path::rwstates[0]->taskinterval, 50u);
    EXPECT_EQ(Path::rwstates[0]->timerinterval, 10u);
}

TEST_F(PathSlots, ATagOrVersionOfAnotherKindIsRefused) {
    struct Case {
        size_t at;
        uint8_t value;
    };
    // The version bytes swapped (3, 5 for 5, 3), another minor, the tag.
    for (const Case c : {Case{4, 3}, Case{5, 5}, Case{5, 4}, Case{0, 'y'}}) {
        std::vector<uint8_t> bytes = Build(Loop());
        // The swapped case needs two bytes changed, but a Case holds one, so the second is written
        // here.
        if (c.at == 4)
            bytes[5] = 5;
        bytes[c.at] = c.value;
        EXPECT_EQ(Add(bytes), -1) << c.at << " " << int(c.value);
    }
    EXPECT_EQ(Path::rwstates[0], nullptr);
    // The unchanged image is accepted afterwards, so the refusals came from the altered bytes and
    // left nothing behind.
    EXPECT_EQ(Add(Build(Loop())), 0);
}

TEST_F(PathSlots, HandlesAndMasksSelectByInstanceProjectAndTrack) {
    const std::vector<uint8_t> bytes = Build(Loop());
    ASSERT_EQ(Add(bytes), 0);
    ASSERT_EQ(Add(bytes), 0);
    // Track bits map to array places by position: 0x2 is place 1 and 0x8 is place 3.
    ASSERT_EQ(PATH_createstreamtrack(0x11000002, "A.MUS", 100), 0);
    ASSERT_EQ(PATH_createstreamtrack(0x21000008, "B.MUS", 100), 0);
    PATHTRACK *first = Path::rwstates[0]->track[1];
    PATHTRACK *second = Path::rwstates[1]->track[3];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    struct Case {
        uint32_t handle;
        PATHTRACK *track;
    };
    // A handle needs an instance, a project and a track bit that match together. 0x21000002 finds
    // nothing because the second instance lacks that track, and 0x01000002 because it names no
    // instance. With several bits set, as in 0xF100000A, the first slot with a match answers.
    const Case cases[] = {
        {0x11000002, first},   {0x21000008, second},  {0x31000002, first}, // the first slot that answers
        {0x21000002, nullptr}, {0x12000002, nullptr}, {0x01000002, nullptr},
        {0x11000000, nullptr}, {0xF100000A, first},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PATHI_gettrackptr(c.handle), c.track) << std::hex << c.handle;
    // The slot bits of a mask count tracks; a mask without them counts none.
    EXPECT_EQ(PATH_numtracks(0x01000000), 1);
    // Here bit 24 stands for slot 0 and bit 25 for slot 1, not for project ids: both slots hold
    // project 0, yet 0x01000000 counts one track and 0x03000000 two.
    EXPECT_EQ(PATH_numtracks(0x03000000), 2);
    EXPECT_EQ(PATH_numtracks(0x00FFFFFF), 0);
    EXPECT_EQ(PATH_numtracks(-1), 2);
    EXPECT_TRUE(first->mainvoice);
    EXPECT_FALSE(second->mainvoice);
}

TEST_F(PathSlots, NamedValuesMatchByTheirLowerCaseNames) {
    MusicProject::Project p = Loop();
    // The literal is split because a hex escape takes in all hex digits that follow, and 'b' is
    // one of them.
    p.named = {{"tempo", 0},
               {"a\x7f"
                "b",
                0},
               {"a_b", 0},
               {"sixteencharacter", 0},
               {"", 0}};
    ASSERT_EQ(Add(Build(p)), 0);
    auto value = [&](int i) { return Path::rwstates[0]->pnamedvars[i].Get(Path::kNamedVar_value); };
    EXPECT_EQ(PATH_setnamedvalue(-1, "Tempo", 120), 0);
    EXPECT_EQ(value(0), 120);
    // Bit 0x20 goes into every character: '_' becomes 0x7F.
    EXPECT_EQ(PATH_setnamedvalue(-1, "A_B", 5), 0);
    // The request is folded but the stored name is compared as it is. 0x5F | 0x20 is 0x7F, so
    // "A_B" finds the entry with 0x7F and misses the one spelled "a_b".
    EXPECT_EQ(value(1), 5);
    EXPECT_EQ(value(2), 0);
    EXPECT_EQ(PATH_setnamedvalue(-1, "SixteenCharacter", 16), 0);
    EXPECT_EQ(value(3), 16);
    EXPECT_EQ(PATH_setnamedvalue(-1, "SixteenCharacterPlus", 17), 0) << "16 characters compared";
    EXPECT_EQ(value(3), 17);
    EXPECT_EQ(PATH_setnamedvalue(-1, "nothing", 1), -8);
    // The table does have an entry with an empty name, so the refusal must come before any
    // comparison.
    EXPECT_EQ(PATH_setnamedvalue(-1, "", 1), -8) << "an empty name is no named value";
    EXPECT_EQ(PATH_setnamedvalue(-1, nullptr, 1), -8);
    EXPECT_EQ(PATH_setnamedvalue(0x02000000, "tempo", 99), -8) << "another project id";
    EXPECT_EQ(value(0), 120);
}

TEST_F(PathSlots, ShutdownWithATrackLeftKeepsTheAdaptersAndTheLock) {
    ASSERT_EQ(Add(Build(Loop(2, 0))), 0);
    ASSERT_EQ(Add(Build(Loop(2, 1))), 1);
    ASSERT_EQ(PATH_createstreamtrack(0x12000002, "A.MUS", 100), 0);
    Path::IPathToOvur *ovur = Path::IPathToOvur::ovurimp;
    Path::IPathToSnd *snd = Path::IPathToSnd::sndimp;
    // A result of 0 means the shutdown stopped short because a track is still there; 1 further
    // down means it was completed. Both adapters must stay in the first case, since the remaining
    // track may still need them.
    EXPECT_EQ(PATH_shutdown(), 0);
    EXPECT_EQ(Path::IPathToOvur::ovurimp, ovur);
    EXPECT_EQ(Path::IPathToSnd::sndimp, snd);
    EXPECT_NE(pathmutex.load(), nullptr);
    EXPECT_TRUE(Path::inited);
    // The project without tracks went; the one with its track stays.
    EXPECT_EQ(Path::rwstates[0], nullptr);
    ASSERT_NE(Path::rwstates[1], nullptr);
    EXPECT_EQ(Path::rwstates[1]->idflags, 0x12000000u);
    EXPECT_EQ(PATH_destroy(-1), 1);
    EXPECT_EQ(PATH_shutdown(), 1);
    EXPECT_EQ(Path::IPathToOvur::ovurimp, nullptr);
    EXPECT_EQ(Path::IPathToSnd::sndimp, nullptr);
    EXPECT_EQ(pathmutex.load(), nullptr);
    EXPECT_FALSE(Path::inited);
    EXPECT_EQ(PATH_destroy(-1), 0) << "nothing to destroy when not initialised";
}

TEST_F(PathSlots, ADestroyOrdersTheSlotsByFlagsAndFreesEmptyProjects) {
    ASSERT_EQ(Add(Build(Loop(2, 1))), 1);
    ASSERT_EQ(Add(Build(Loop(2, 0))), 0);
    ASSERT_EQ(PATH_createstreamtrack(0x12000002, "A.MUS", 100), 0);
    ASSERT_EQ(PATH_createstreamtrack(0x12000004, "A.MUS", 100), 0);
    ASSERT_EQ(PATH_createstreamtrack(0x11000002, "B.MUS", 100), 0);
    ROUTEWEAVERSTATE *high = Path::rwstates[0], *low = Path::rwstates[1];
    // Project 1 still has its other track, so both projects stay and the call just shows the
    // reordering: 0x11000000 sorts before 0x12000000.
    EXPECT_EQ(PATH_destroy(0x12000004), 1);
    EXPECT_EQ(Path::rwstates[0], low) << "the lower flags come first";
    EXPECT_EQ(Path::rwstates[1], high);
    // Without instance bits PATH_destroy takes all instances, unlike PATHI_gettrackptr, which
    // finds nothing for such a handle. Project 1 loses its last track and its slot with it.
    EXPECT_EQ(PATH_destroy(0x02000002), 1) << "no instance bit: every instance";
    EXPECT_EQ(Path::rwstates[1], nullptr);
    EXPECT_EQ(PATH_destroy(0x11FFFFFF), 1);
    EXPECT_EQ(Path::rwstates[0], nullptr);
}

// Runs a body on a kernel thread (the mutex knows kernel threads).
struct Thread {
    void (*body)(Thread *);
    // The state goes up from 0: the bodies set 1 and 2 at points of their own, and Entry sets 3
    // once the body has returned. It must not go down, because Wait accepts any value at or above
    // the one asked for.
    std::atomic<int> state{0};
    int id = 0;
    static void Entry(void *p) {
        auto *t = static_cast<Thread *>(p);
        t->body(t);
        t->state = 3;
    }
    void Start() {
        id = KernelCreateThread(Entry, 0x8000, 100);
        ASSERT_GT(id, 0);
        ASSERT_EQ(KernelStartThread(id, this), id);
    }
    bool Wait(int s) {
        // The limit is 20,000 waits of 1 ms, about 20 seconds, so a stuck thread fails the test
        // instead of hanging it.
        for (int i = 0; i < 20000 && state < s; ++i)
            KernelDelayThreadUs(1000);
        return state >= s;
    }
    ~Thread() {
        // State 3 is set while the thread is still running its last instructions. The loop
        // therefore waits until the kernel reports it dormant before deleting it. The object must
        // not go earlier, as the thread writes to it.
        if (id > 0 && Wait(3)) {
            for (int i = 0; i < 2000; ++i) {
                int status = 0;
                KernelReferThreadStatus(id, &status, nullptr);
                if (status == KERNEL_THS_DORMANT)
                    break;
                KernelDelayThreadUs(1000);
            }
            KernelDeleteThread(id);
        }
    }
};

std::atomic<bool> gRelease{false};

void HoldTheLock(Thread *t) {
    PATHI_lock("test", 0x7FFFFFFF);
    // Set after the lock is taken, so a caller that has seen state 1 knows the lock is held.
    t->state = 1;
    while (!gRelease)
        KernelDelayThreadUs(1000);
    PATHI_unlock();
}

void DestroyAll(Thread *t) {
    // Here 1 means about to call and 2 means the call has returned. A state that stays at 1 shows
    // the call waiting inside.
    t->state = 1;
    PATH_destroy(-1);
    t->state = 2;
}

TEST_F(PathSlots, ACallerWaitsForTheLockAndAPassSkipsItsWork) {
    ASSERT_EQ(Add(Build(Loop())), 0);
    ASSERT_EQ(PATH_createstreamtrack(0x11000002, "A.MUS", 100), 0);
    gRelease = false;
    Thread holder{HoldTheLock};
    holder.Start();
    ASSERT_TRUE(holder.Wait(1));
    Path::bankservice = 'x';
    PATHI_servicetask();
    PATHI_servicetimer();
    EXPECT_EQ(Path::bankservice, 'x') << "a pass ran while the lock was held";
    Thread caller{DestroyAll};
    caller.Start();
    ASSERT_TRUE(caller.Wait(1));
    // The caller gets 50 ms to reach the lock; without the delay, state 1 could simply mean that
    // it had not got that far.
    KernelDelayThreadUs(50000);
    EXPECT_EQ(caller.state.load(), 1) << "the entry point did not wait";
    EXPECT_NE(Path::rwstates[0], nullptr);
    gRelease = true;
    ASSERT_TRUE(caller.Wait(2));
    EXPECT_EQ(Path::rwstates[0], nullptr);
    // The holder must be past its unlock before the next pass, which does not wait for a held lock
    // but skips its work.
    ASSERT_TRUE(holder.Wait(3));
    PATHI_servicetask();
    EXPECT_EQ(Path::bankservice, ' ') << "a free lock lets the pass run";
}

TEST_F(PathSlots, TheLockNestsAndRecordsItsLockersToItsDepth) {
    ASSERT_EQ(PATHI_lock("outer", 0x7FFFFFFF), 1);
    EXPECT_STREQ(Path::mutexlockers[0], "outer");
    // A pass refuses a held lock even on the holder's thread.
    EXPECT_EQ(PATHI_lock("pass", 0), 0);
    // These 39 locks make 40 with the outer one. The name table is checked up to entry 31, while
    // the mutex counts on beyond it.
    for (int i = 1; i < 40; ++i)
        ASSERT_EQ(PATHI_lock("inner", 0x7FFFFFFF), 1);
    EXPECT_EQ(pathmutex.load()->GetLockCount(), 40);
    EXPECT_STREQ(Path::mutexlockers[31], "inner");
    // Undoing 39 of the 40 leaves the outer lock. An unlock must clear its own name, or entry 1
    // would still read "inner".
    for (int i = 1; i < 40; ++i)
        PATHI_unlock();
    EXPECT_EQ(Path::mutexlockers[1], nullptr);
    EXPECT_STREQ(Path::mutexlockers[0], "outer");
    PATHI_unlock();
    EXPECT_EQ(pathmutex.load()->GetLockCount(), 0);
    EXPECT_EQ(Path::mutexlockers[0], nullptr);
}

} // namespace
