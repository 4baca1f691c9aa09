/*
 * Drives the simulation's task scheduler one pass at a time and checks which tasks ran, in what
 * order and with what step. Passes calls RunTasks directly for a single level, so the queues of a
 * whole frame stay out of the way; the test of removal at the tick goes through Frame instead.
 * Tasks report to a TaskLog, which notes tag and step, or to a Meddler, which can also change the
 * scheduler from inside its own run. Removal is in two steps, a mark at once and deletion by a
 * later walk or tick, and the count checks rest on that.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Sim/SimTestSupport.hpp"

namespace {

using namespace SimTest;

class SimScheduler : public SimFixture {
protected:
    // n passes over one level with a fixed step of dT.
    static void Passes(int n, Schedule level = Schedule::Physics, float dT = 0.1f) {
        for (int i = 0; i < n; ++i)
            Sim::Internal::RunTasks(static_cast<int>(level), dT, 0.0f);
    }
};

// An offset of 1 holds back the first run by one whole period: rate 0.25 alone first runs on pass
// 4, with the offset on pass 8. A negative offset changes nothing, and a rate of 2 behaves as 1
// when given to AddTask.
TEST_F(SimScheduler, RatesAndOffsetsPickThePasses) {
    struct Case {
        float rate, offset;
        std::vector<int> passes; // the first passes it runs on
        float step;              // what it is handed, for a pass step of 0.1
    } const cases[] = {
        {1.0f, 0.0f, {1, 2, 3}, 0.1f},     {0.5f, 0.0f, {2, 4, 6}, 0.2f},    {0.25f, 0.0f, {4, 8, 12}, 0.4f},
        {0.125f, 0.0f, {8, 16, 24}, 0.8f}, {0.1f, 0.0f, {10, 20, 30}, 1.0f}, {0.25f, 1.0f, {8, 12, 16}, 0.4f},
        {2.0f, 0.0f, {1, 2, 3}, 0.1f},     {0.5f, -3.0f, {2, 4, 6}, 0.2f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " offset " << c.offset);
        TaskLog log;
        HSIMTASK h = log.Add(0, Schedule::Physics, c.rate, c.offset);
        std::vector<int> ran;
        // The latest third run in the table is on pass 30, so the cap of 40 only ends a case that
        // fails.
        for (int pass = 1; pass <= 40 && ran.size() < 3; ++pass) {
            size_t before = log.mRuns.size();
            Passes(1);
            if (log.mRuns.size() > before)
                ran.push_back(pass);
        }
        EXPECT_EQ(ran, c.passes);
        ASSERT_FALSE(log.mRuns.empty());
        // The step is the pass step divided by the rate, compared bit for bit: 0.1 / 0.25 gives
        // 0.4. The looser check below compares it with the decimal written in the table.
        EXPECT_EQ(Bits(log.mRuns[0].dT), Bits(0.1f / (c.rate < 1.0f ? c.rate : 1.0f)));
        EXPECT_NEAR(log.mRuns[0].dT, c.step, 1e-6f);
        // The log dies with this turn of the loop, so its task has to go first; the extra pass
        // deletes the marked record.
        Sim::RemoveTask(h, &log);
        Passes(1);
    }
}

// 0.1f has no exact binary form, so a plain running sum could drift over this many passes and gain
// or lose a run.
TEST_F(SimScheduler, ATenthRateRunsExactlyOnceInTenPasses) {
    TaskLog log;
    log.Add(0, Schedule::Physics, 0.1f);
    Passes(20000);
    EXPECT_EQ(log.mRuns.size(), 2000u);
}

TEST_F(SimScheduler, TasksOfALevelRunInTheOrderAdded) {
    TaskLog log;
    log.Add(1, Schedule::Physics, 1.0f);
    log.Add(2, Schedule::Physics, 1.0f);
    // On another level, so passes over Physics must leave tag 3 out.
    log.Add(3, Schedule::Hud, 1.0f);
    log.Add(4, Schedule::Physics, 1.0f);
    Passes(2);
    EXPECT_EQ(log.Tags(), (std::vector<int>{1, 2, 4, 1, 2, 4}));
}

TEST_F(SimScheduler, ModifyStopsAndResumesKeepingTheAccumulator) {
    TaskLog log;
    HSIMTASK h = log.Add(0, Schedule::Physics, 0.1f);
    // Five passes at rate 0.1 bring the accumulator to about one half, short of a run.
    Passes(5);
    Sim::ModifyTask(h, 0.0f);
    // At the old rate these 50 passes would have given five runs.
    Passes(50);
    EXPECT_TRUE(log.mRuns.empty());
    Sim::ModifyTask(h, 0.1f);
    // Half the way was made before the pause.
    Passes(4);
    EXPECT_TRUE(log.mRuns.empty());
    Passes(1);
    EXPECT_EQ(log.mRuns.size(), 1u);
    Passes(10);
    EXPECT_EQ(log.mRuns.size(), 2u);
    // A rate above 1 is taken as given: every pass, a shorter step.
    Sim::ModifyTask(h, 2.0f);
    log.mRuns.clear();
    Passes(1);
    ASSERT_EQ(log.mRuns.size(), 1u);
    // ModifyTask does not cap the rate as AddTask does: 0.1 / 2 gives 0.05.
    EXPECT_EQ(log.mRuns[0].dT, 0.05f);
}

// A handler whose run does something to the scheduler.
class Meddler : public Sim::ITaskable {
public:
    bool OnTask(HSIMTASK task, float) override {
        // Noted before the action, so a task that removes itself still shows up as having run.
        mRan.push_back(task);
        // Calling an empty std::function throws, so a Meddler without an action just records.
        if (mAct)
            mAct(task);
        return true;
    }
    std::function<void(HSIMTASK)> mAct;
    std::vector<HSIMTASK> mRan;
};

TEST_F(SimScheduler, RemovalDuringAWalkTakesEffectAtOnce) {
    Meddler m;
    HSIMTASK a = Sim::AddTask(Schedule::Physics, 1.0f, &m, 0.0f, Sim::TASK_FRAME_FIXED);
    HSIMTASK b = Sim::AddTask(Schedule::Physics, 1.0f, &m, 0.0f, Sim::TASK_FRAME_FIXED);
    HSIMTASK c = Sim::AddTask(Schedule::Physics, 1.0f, &m, 0.0f, Sim::TASK_FRAME_FIXED);
    // Later counts are compared with this one, because the simulation has tasks of its own.
    uint32_t live = SimTask::Count();
    // a removes itself and c; b is left.
    m.mAct = [&](HSIMTASK t) {
        // c stands after a in the walk, so it would still run in this pass if the removal had to
        // wait for the end.
        if (t == a) {
            Sim::RemoveTask(a, &m);
            Sim::RemoveTask(c, &m);
            EXPECT_EQ(SimTask::Count(), live); // marked, not yet deleted
            EXPECT_NE(SimTask::Find(a), nullptr);
        }
    };
    Passes(1);
    EXPECT_EQ(m.mRan, (std::vector<HSIMTASK>{a, b}));
    // The pass's second walk deleted both.
    EXPECT_EQ(SimTask::Count(), live - 2);
    EXPECT_EQ(SimTask::Find(a), nullptr);
    EXPECT_EQ(SimTask::Find(c), nullptr);
    m.mRan.clear();
    Passes(1);
    EXPECT_EQ(m.mRan, (std::vector<HSIMTASK>{b}));
}

TEST_F(SimScheduler, ATaskAddedDuringAWalkRunsInTheSamePass) {
    Meddler m;
    HSIMTASK added{};
    HSIMTASK first = Sim::AddTask(Schedule::Physics, 1.0f, &m, 0.0f, Sim::TASK_FRAME_FIXED);
    m.mAct = [&](HSIMTASK t) {
        // The check on added limits this to one new task; without it each run of first would add
        // another.
        if (t == first && added == HSIMTASK{})
            added = Sim::AddTask(Schedule::Physics, 1.0f, &m, 0.0f, Sim::TASK_FRAME_FIXED);
    };
    // The new task joins behind first, where the walk has yet to come, and so runs in the same
    // pass.
    Passes(1);
    EXPECT_EQ(m.mRan, (std::vector<HSIMTASK>{first, added}));
}

TEST_F(SimScheduler, RemovedTasksGoAtTheNextTickOnEveryLevel) {
    TaskLog log;
    HSIMTASK h = log.Add(0, Schedule::Speech, 1.0f);
    uint32_t live = SimTask::Count();
    Sim::RemoveTask(h, &log);
    Frame(1.0f / 60.0f); // the tick's collection deletes it before the level runs
    EXPECT_EQ(SimTask::Count(), live - 1);
    EXPECT_TRUE(log.mRuns.empty());
    // Removing a handle twice or one that names nothing changes nothing.
    Sim::RemoveTask(h, &log);
    Sim::ModifyTask(HSIMTASK{987654321u}, 1.0f);
    EXPECT_EQ(SimTask::Count(), live - 1);
}

TEST_F(SimScheduler, HandlesCountUpAndAreNeverReused) {
    TaskLog log;
    HSIMTASK a = log.Add(0, Schedule::Physics, 1.0f);
    Sim::RemoveTask(a, &log);
    Passes(1);
    HSIMTASK b = log.Add(0, Schedule::Physics, 1.0f);
    // No other task is added between the two, so the difference is exactly one although a is
    // already deleted.
    EXPECT_EQ(static_cast<uint32_t>(b), static_cast<uint32_t>(a) + 1);
    // Not even by a new simulation.
    Sim::Shutdown();
    Sim::Init(KernelName(), false);
    HSIMTASK c = log.Add(0, Schedule::Physics, 1.0f);
    // The counter survives the shutdown, and the new simulation's own tasks take at least four
    // handles before c.
    EXPECT_GT(static_cast<uint32_t>(c), static_cast<uint32_t>(b) + 4);
}

TEST_F(SimScheduler, FullSchedulerAndUnknownLevelsAreRefused) {
    Meddler m;
    PrintCapture print;
    struct Case {
        int level;
        const char *text;
    } const bad[] = {{18, "level 18"}, {-1, "level -1"}, {1000, "level 1000"}};
    for (const Case &c : bad) {
        EXPECT_EQ(Sim::AddTask(static_cast<Schedule>(c.level), 1.0f, &m, 0.0f, Sim::TASK_FRAME_FIXED),
                  HSIMTASK{});
        // The captured text grows over all cases, which works because none of the three messages
        // contains another.
        EXPECT_TRUE(print.Has(c.text)) << print.sText;
    }
    // Levels outside the table run nothing either.
    Sim::Internal::RunTasks(99, 0.1f, 0.0f);
    Sim::Internal::RunTasks(-3, 0.1f, 0.0f);
    std::vector<HSIMTASK> made;
    while (SimTask::Count() < SimTask::kMaxTasks) {
        made.push_back(Sim::AddTask(Schedule::FX, 1.0f, &m, 0.0f, Sim::TASK_FRAME_FIXED));
        // A refused task would not raise the count, so going on after a failure could loop
        // forever.
        ASSERT_NE(made.back(), HSIMTASK{});
    }
    EXPECT_EQ(Sim::AddTask(Schedule::FX, 1.0f, &m, 0.0f, Sim::TASK_FRAME_FIXED), HSIMTASK{});
    // A removed record still counts until it is deleted.
    Sim::RemoveTask(made.back(), &m);
    EXPECT_EQ(Sim::AddTask(Schedule::FX, 1.0f, &m, 0.0f, Sim::TASK_FRAME_FIXED), HSIMTASK{});
    Passes(1, Schedule::FX);
    EXPECT_NE(Sim::AddTask(Schedule::FX, 1.0f, &m, 0.0f, Sim::TASK_FRAME_FIXED), HSIMTASK{});
    EXPECT_EQ(m.mRan.size(), made.size() - 1); // all but the removed one
}

} // namespace
