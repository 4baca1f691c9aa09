// The card layer's task engine: suspended tasks, the count of required
// flows in progress, a full stack and the message timer.
#include <gtest/gtest.h>

#include <vector>

#include "ovurmemcard/source/lib/ps2/Ps2Task.hpp"

using namespace Ovurmc;

namespace {

// A manager whose step records which task ran and lets a scripted task
// start a sub-task once.
struct StepManager : TaskManager {
    std::vector<TaskID> ran;
    Ps2Task *child = nullptr;
    // One step of the current task. A starter goes from TS_START to TS_CHECK_RESULT while it
    // starts child, child succeeds and ends at once, and the starter's next step copies child's
    // result and ends.
    void UpdateCurrentTask() override {
        Task *t = GetCurrentTask();
        if (!t)
            return;
        ran.push_back(t->mID);
        auto *task = static_cast<Ps2Task *>(t);
        if (task == child) {
            // Set before End(), since the starter reads it in its next step.
            task->mTaskResult = RESULT_SUCCESS;
            task->End();
        } else if (task->mState == TS_START && child) {
            // The state must change before StartTask puts child on top: the starter resumes from
            // its stored state, and TS_START would start child again.
            task->mState = TS_CHECK_RESULT;
            child->Init(false);
            StartTask(child);
        } else if (task->mState == TS_CHECK_RESULT) {
            task->mTaskResult = child->mTaskResult;
            task->mState = TS_DONE;
            task->End();
        }
    }
};

// Returns the task by value, so StartTask must be given the address of the caller's own object,
// which has to outlive its time on the stack.
Ps2Task MakeTask(TaskManager &m, TaskID id) {
    Ps2Task t;
    t.mParent = &m;
    t.mID = id;
    t.Init(true);
    return t;
}

TEST(TaskEngine, ASubTaskEndsBeforeItsStarterGoesOnWhereItLeftOff) {
    StepManager m;
    Ps2Task flow = MakeTask(m, TID_TRC_SAVEFILE), sub = MakeTask(m, TID_WRITE);
    m.child = &sub;
    ASSERT_TRUE(m.StartTask(&flow));
    EXPECT_EQ(m.mPublicTrcFunctionRefcount, 1);
    // Three steps are enough; the limit of ten keeps a stuck task from hanging the test.
    for (int i = 0; i < 10 && m.GetCurrentTask(); ++i)
        m.UpdateCurrentTask();
    EXPECT_EQ(m.ran, (std::vector<TaskID>{TID_TRC_SAVEFILE, TID_WRITE, TID_TRC_SAVEFILE}));
    EXPECT_EQ(flow.mState, TS_DONE);
    EXPECT_EQ(flow.mTaskResult, RESULT_SUCCESS) << "the starter read the sub-task's result";
    EXPECT_EQ(m.GetCurrentTask(), nullptr);
    EXPECT_EQ(m.mPublicTrcFunctionRefcount, 0);
}

// Runs every task id through a start and an end on a manager of its own. Only TID_TRC_STARTGAME to
// TID_TRC_DELETEFILE and TID_TRC_LISTFILES raise the count, and ending them brings it back to 0.
TEST(TaskEngine, OnlyTheRequiredFlowsAreCounted) {
    for (int id = TID_NONE; id < TID_TOTAL; ++id) {
        TaskManager m;
        Ps2Task t = MakeTask(m, static_cast<TaskID>(id));
        ASSERT_TRUE(m.StartTask(&t));
        const bool counted = (id >= TID_TRC_STARTGAME && id <= TID_TRC_DELETEFILE) || id == TID_TRC_LISTFILES;
        EXPECT_EQ(m.mPublicTrcFunctionRefcount, counted ? 1 : 0) << id;
        m.EndTask(&t);
        EXPECT_EQ(m.mPublicTrcFunctionRefcount, 0) << id;
    }
}

TEST(TaskEngine, AStartOnAFullStackIsRefusedAndLosesNoTask) {
    TaskManager m;
    std::vector<Ps2Task> tasks;
    // The manager keeps pointers to the tasks, so the vector must not move them; the room is
    // reserved up front.
    tasks.reserve(TaskStack::kCapacity + 2);
    for (int i = 0; i < TaskStack::kCapacity + 2; ++i)
        tasks.push_back(MakeTask(m, TID_READ));
    // One more than kCapacity fits, because the current task is held besides the kCapacity
    // suspended ones.
    for (int i = 0; i <= TaskStack::kCapacity; ++i)
        ASSERT_TRUE(m.StartTask(&tasks[static_cast<size_t>(i)])) << i;
    Ps2Task &extra = tasks.back();
    EXPECT_FALSE(m.StartTask(&extra));
    // A refused start is recorded in the task itself, so code that looks only at the result sees
    // the failure too.
    EXPECT_EQ(extra.mTaskResult, RESULT_FAILED);
    EXPECT_EQ(extra.mCardStatus, STATUS_FAILED);
    EXPECT_EQ(m.GetCurrentTask(), &tasks[TaskStack::kCapacity]) << "the current task stays";
    // Ending the tasks one by one brings them back in reverse order, which shows that the refused
    // start displaced none of them.
    for (int i = TaskStack::kCapacity; i >= 0; --i) {
        ASSERT_EQ(m.GetCurrentTask(), &tasks[static_cast<size_t>(i)]);
        m.EndTask(m.GetCurrentTask());
    }
    EXPECT_EQ(m.GetCurrentTask(), nullptr);
}

TEST(TaskEngine, TheMessageTimerHoldsUntilItsTimeHasPassed) {
    MessageTimer timer;
    timer.Init();
    EXPECT_FALSE(timer.IsHolding()) << "an idle timer holds nothing";
    timer.SetDefault();
    // The default is 3000 ticks: the timer still holds at 2999 and at exactly 3000, and lets go at
    // 3001.
    EXPECT_EQ(timer.mNumTicksToExpire, 3000u);
    timer.AddElapsedTime(2999);
    EXPECT_TRUE(timer.IsHolding());
    timer.AddElapsedTime(1);
    EXPECT_TRUE(timer.IsHolding()) << "holds until the time is exceeded";
    timer.AddElapsedTime(1);
    EXPECT_FALSE(timer.IsHolding());
    EXPECT_FALSE(timer.mIsActive) << "the first step past the time stops it";
    timer.Set(1000);
    // Stopping ends the hold at once, although none of the 1000 ticks have passed.
    timer.Stop();
    EXPECT_FALSE(timer.IsHolding());
}

// Zero and positive results, such as a byte count, are success. Negative codes have their own
// status where one exists; -9 falls to the general failure, and -10 and -200 both mean no card.
TEST(TaskEngine, ConsoleResultsMapToTheLayersStatuses) {
    const struct {
        int result;
        CardStatus status;
    } cases[] = {{0, STATUS_OK},
                 {1234, STATUS_OK},
                 {-1, STATUS_CARD_CHANGED},
                 {-3, STATUS_CARD_FULL},
                 {-7, STATUS_TOO_MANY_OPENED_FILES},
                 {-9, STATUS_FAILED},
                 {-10, STATUS_NO_CARD},
                 {-200, STATUS_NO_CARD}};
    for (const auto &c : cases)
        EXPECT_EQ(SceGeneralStatus(c.result), c.status) << c.result;
}

} // namespace
