#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "generated/Events/EAnimUpdate.hpp"
#include "generated/Events/ECameraUpdate.hpp"
#include "generated/Events/ECrowdUpdate.hpp"
#include "generated/Events/ESndGameState.hpp"
#include "generated/Events/GameFlowSndState.hpp"
#include "generated/Events/ESimFrameBegin.hpp"
#include "generated/Events/EWorldUpdate.hpp"
#include "Misc/Timer.hpp"
#include "Sim/common/Sim.hpp"
#include "UCOM/UCrc32.hpp"

namespace {

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

struct Recorder {
    std::vector<std::string> names; // every record processed, in order
    std::vector<float> cameraSteps, crowdSteps, animSteps;
    std::vector<std::pair<int, float>> tasks; // level, variable step
};

Recorder *gRec = nullptr;

void LevelTask(void *context, float, float variableStep) {
    int level = static_cast<int>(reinterpret_cast<intptr_t>(context));
    gRec->tasks.push_back({level, variableStep});
}

// Flushes queue 1 as the main loop does, noting each record before it runs.
void RunPass(Recorder &r) {
    for (;;) {
        std::string next = EventTest::PeekNext(1);
        auto &q0 = EventTest::Q(0);
        auto &q1 = EventTest::Q(1);
        EventSys::Event *e = reinterpret_cast<EventSys::Event *>(
            q0.mDeletionPoint < q0.mCreationPoint ? q0.mDeletionPoint : q1.mDeletionPoint);
        if (next == "ECameraUpdate")
            r.cameraSteps.push_back(static_cast<ECameraUpdate *>(e)->fRealTimeDelta);
        if (next == "ECrowdUpdate")
            r.crowdSteps.push_back(static_cast<ECrowdUpdate *>(e)->fTimeDelta);
        if (next == "EAnimUpdate")
            r.animSteps.push_back(static_cast<EAnimUpdate *>(e)->fTimeDelta);
        if (!EventSys::Pop(1))
            break;
        r.names.push_back(next);
    }
}

class SimHeartbeat : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        gRec = &mRec;
        Sim::Shutdown();
        Sim::Init(UCrc32(EventSys::Hash32("QuickGame")), false);
        for (int level = 0; level < MAX_SCHEDULES; ++level)
            ASSERT_TRUE(Sim::AddTask(static_cast<Schedule>(level), &LevelTask,
                                     reinterpret_cast<void *>(static_cast<intptr_t>(level))));
    }
    void TearDown() override {
        for (int level = 0; level < MAX_SCHEDULES; ++level)
            Sim::RemoveTask(static_cast<Schedule>(level), &LevelTask,
                            reinterpret_cast<void *>(static_cast<intptr_t>(level)));
        Sim::Shutdown();
        EventSys::ClearQueues(-1);
        gRec = nullptr;
    }
    // The first tick makes the new simulation active.
    void WarmUp() {
        Sim::QueueEvents(1.0f / 60.0f);
        Recorder scratch;
        gRec = &scratch;
        RunPass(scratch);
        gRec = &mRec;
        ASSERT_EQ(Sim::GetState(), Sim::STATE_ACTIVE);
    }
    Recorder mRec;
};

std::vector<std::string> ExpectedFrame(int ticks, bool anim, bool updates) {
    std::vector<std::string> v{"ESimFrameBegin"};
    if (anim)
        v.push_back("EAnimUpdate");
    for (int t = 0; t < ticks; ++t) {
        v.push_back("ESimTick");
        for (int level = 0; level < 18; ++level)
            v.push_back("ESimTask");
    }
    v.push_back("ESimFrameEnd");
    if (updates) {
        v.push_back("EWorldUpdate");
        v.push_back("ESoundUpdate");
        v.push_back("ERenderUpdate");
    }
    v.push_back("ECameraUpdate");
    v.push_back("ECrowdUpdate");
    if (updates)
        v.push_back("EAudioWorldTest");
    return v;
}

TEST_F(SimHeartbeat, ThreeTickFrame) {
    WarmUp();
    float lastFrame = Sim::Internal::GetCounters().mLastFrame;
    EXPECT_EQ(lastFrame, 0.0f); // the warm-up tick simulated nothing
    // A step of exactly 3/60 makes two ticks (the tick count rounds down);
    // a little more makes three.
    EXPECT_EQ(Sim::QueueEvents(3.5f / 60.0f), 0.0f);
    RunPass(mRec);
    EXPECT_EQ(mRec.names, ExpectedFrame(3, false, true));
    // Tasks ran level by level, the first tick with the last frame's time.
    ASSERT_EQ(mRec.tasks.size(), 54u);
    for (size_t i = 0; i < mRec.tasks.size(); ++i)
        EXPECT_EQ(mRec.tasks[i].first, static_cast<int>(i % 18));
    float step = 1.0f / 60.0f;
    EXPECT_EQ(Bits(step), 0x3C888889u);
    float real = 0.0f;
    for (int i = 0; i < 3; ++i)
        real += step;
    ASSERT_EQ(mRec.cameraSteps.size(), 1u);
    EXPECT_EQ(Bits(mRec.cameraSteps[0]), Bits(real));
    EXPECT_EQ(Bits(mRec.crowdSteps[0]), Bits(real));
    EXPECT_EQ(Bits(Sim::Internal::GetCounters().mLastFrame), Bits(real));
    EXPECT_EQ(Sim::Internal::GetCounters().mTicks, 3);
    EXPECT_EQ(Sim::Internal::GetCounters().mTaskCalls[GamePlay], 3);

    // The next frame animates by the previous frame's simulated time.
    mRec = Recorder{};
    Sim::QueueEvents(1.0f / 60.0f);
    RunPass(mRec);
    EXPECT_EQ(mRec.names, ExpectedFrame(1, true, true));
    ASSERT_EQ(mRec.animSteps.size(), 1u);
    EXPECT_EQ(Bits(mRec.animSteps[0]), Bits(real));
    ASSERT_EQ(mRec.tasks.size(), 18u);
    EXPECT_EQ(Bits(mRec.tasks[0].second), Bits(real));
}

TEST_F(SimHeartbeat, LaterTicksGetNoVariableStep) {
    WarmUp();
    Sim::QueueEvents(2.5f / 60.0f);
    RunPass(mRec);
    mRec = Recorder{};
    Sim::QueueEvents(2.0f / 60.0f);
    RunPass(mRec);
    ASSERT_EQ(mRec.tasks.size(), 36u);
    EXPECT_GT(mRec.tasks[0].second, 0.0f);
    EXPECT_EQ(mRec.tasks[18].second, 0.0f);
}

TEST_F(SimHeartbeat, PausedFrameMovesOnlyCamerasAndCrowds) {
    WarmUp();
    Sim::Internal::SetIdle(true);
    Sim::QueueEvents(2.5f / 60.0f);
    RunPass(mRec);
    // Paused ticks post no tasks and the frame has no simulated time.
    std::vector<std::string> want{"ESimFrameBegin", "ESimTick",      "ESimTick",
                                  "ESimFrameEnd",   "ECameraUpdate", "ECrowdUpdate"};
    EXPECT_EQ(mRec.names, want);
    EXPECT_TRUE(mRec.tasks.empty());
    float real = 1.0f / 60.0f;
    real += 1.0f / 60.0f;
    ASSERT_EQ(mRec.cameraSteps.size(), 1u);
    EXPECT_EQ(Bits(mRec.cameraSteps[0]), Bits(real));
    Sim::Internal::SetIdle(false);
}

TEST_F(SimHeartbeat, QueueEventsBanksAndCaps) {
    WarmUp();
    auto &q1 = EventTest::Q(1);
    // Below one tick: carried, nothing posted.
    EXPECT_EQ(Sim::QueueEvents(0.01f), 0.0f);
    EXPECT_EQ(q1.mEventCount, 0);
    EXPECT_EQ(Sim::QueueEvents(0.0f), 0.0f);
    EXPECT_EQ(Sim::QueueEvents(-1.0f), 0.0f);
    EXPECT_EQ(q1.mEventCount, 0);
    // With the banked 0.01 this makes one tick.
    EXPECT_EQ(Sim::QueueEvents(0.01f), 0.0f);
    ASSERT_EQ(q1.mEventCount, 1);
    auto *begin = reinterpret_cast<ESimFrameBegin *>(q1.mDeletionPoint);
    EXPECT_STREQ(begin->GetEventName(), "ESimFrameBegin");
    EXPECT_EQ(begin->fFrame.Stage, 0);
    EXPECT_EQ(begin->fFrame.NumStages, 1);
    EventSys::ClearQueues(-1);
    // A long pass is cut to eight ticks and the rest is dropped.
    float carried = Sim::Internal::GetCounters().mCarry;
    EXPECT_GT(carried, 0.0f);
    float dropped = Sim::QueueEvents(0.5f);
    EXPECT_NEAR(dropped, 0.5f + carried - 8.0f / 60.0f, 1e-5f);
    begin = reinterpret_cast<ESimFrameBegin *>(q1.mDeletionPoint);
    EXPECT_EQ(begin->fFrame.NumStages, 8);
    EventSys::ClearQueues(-1);
    EXPECT_EQ(Sim::Internal::GetCounters().mCarry, 0.0f);
    // The tick count rounds down: exactly 3/60 s makes two ticks and banks one.
    Sim::QueueEvents(3.0f / 60.0f);
    begin = reinterpret_cast<ESimFrameBegin *>(q1.mDeletionPoint);
    EXPECT_EQ(begin->fFrame.NumStages, 2);
    EXPECT_NEAR(Sim::Internal::GetCounters().mCarry, 1.0f / 60.0f, 1e-6f);
    EventSys::ClearQueues(-1);
    // Without a simulation nothing is queued.
    Sim::Shutdown();
    EXPECT_EQ(Sim::QueueEvents(1.0f), 0.0f);
    EXPECT_EQ(q1.mEventCount, 0);
}

TEST_F(SimHeartbeat, SimulationEndingMidFrame) {
    WarmUp();
    Sim::QueueEvents(2.0f / 60.0f);
    // Run up to the first tick's tasks, then end the simulation.
    while (EventTest::PeekNext(1) != "ESimTask")
        ASSERT_TRUE(EventSys::Pop(1));
    Sim::Shutdown();
    RunPass(mRec);
    // The tasks do nothing, the next tick goes straight to the end, which does nothing.
    EXPECT_TRUE(mRec.tasks.empty());
    ASSERT_FALSE(mRec.names.empty());
    EXPECT_EQ(mRec.names.back(), "ESimFrameEnd");
    EXPECT_EQ(EventTest::Used(0), 0u);
}

TEST_F(SimHeartbeat, TaskLevelsAreBounded) {
    EXPECT_FALSE(Sim::AddTask(static_cast<Schedule>(18), &LevelTask, nullptr));
    EXPECT_FALSE(Sim::AddTask(static_cast<Schedule>(-1), &LevelTask, nullptr));
    Sim::Internal::RunTasks(99, 0.1f, 0.0f);
    Sim::Internal::RunTasks(-3, 0.1f, 0.0f);
    EXPECT_TRUE(mRec.tasks.empty());
}

TEST(SndGameState, SetsAndClearsEntries) {
    EventTest::Start();
    ESndGameState::Create(4, true);
    EventSys::Flush(0);
    EXPECT_EQ(GameFlowSndState[4], 32767);
    ESndGameState::Create(4, false);
    EventSys::Flush(0);
    EXPECT_EQ(GameFlowSndState[4], 0);
    // Indices outside the table are refused.
    ESndGameState::Create(15, true);
    ESndGameState::Create(-1, true);
    EXPECT_EQ(EventSys::Flush(0), 2);
    for (int i = 0; i < kNumGameFlowSndStates; ++i)
        EXPECT_EQ(GameFlowSndState[i], 0) << i;
}

// The frame's world update hands the simulated step to the world clock once.
TEST(WorldUpdate, PreparesTheWorldTimestepOnce) {
    EventTest::Start();
    ResetWorldTime();
    NeedToPrepareWorldTimestep = true;
    EWorldUpdate::Create(0.25f);
    EventSys::Flush(0);
    EXPECT_EQ(WorldTimeElapsed, 0.25f);
    EXPECT_FALSE(NeedToPrepareWorldTimestep);
    EWorldUpdate::Create(0.5f); // already prepared this pass
    EventSys::Flush(0);
    EXPECT_EQ(WorldTimeElapsed, 0.25f);
    AdvanceWorldTime();
    ResetWorldTime();
}

} // namespace
