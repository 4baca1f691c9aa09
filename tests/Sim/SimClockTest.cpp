/*
 * Tests that drive the simulation clock with chosen frame lengths and read back what came out: the
 * events in order, the task runs and the time handed on. Time goes in through Sim::QueueEvents,
 * directly or through Frame, is cut into ticks of kTickDuration, and what is left over waits in
 * mTimeBank for the next pass. The knobs in gKnobs set the speed and state the game activity
 * reports, while TaskLog and Pass record the results. Floats are mostly compared by their bits,
 * because the cut is expected to match to the last rounding. Later tests cover subsystem start
 * order, the sound state table and the world timestep, all of which work on globals that outlive a
 * single test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Misc/Timer.hpp"
#include "Generated/AttribSys/system.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "Sim/common/SimSystem.hpp"
#include "Sim/SimTestSupport.hpp"
#include "Support/GameFakes.hpp"
#include "generated/Events/ESimFrameBegin.hpp"
#include "generated/Events/ESndGameState.hpp"
#include "generated/Events/EWorldUpdate.hpp"
#include "generated/Events/GameFlowSndState.hpp"

namespace {

using namespace SimTest;

// What one QueueEvents call queued: the frame's tick count (0 for none).
int QueuedTicks() {
    // Reads queue 1 before anything is popped, so the event at mDeletionPoint is the one just
    // queued. The cast is only meaningful for an ESimFrameBegin, which the name check confirms. A
    // whole frame counts as one event here, because its ticks are held in NumStages.
    auto &q1 = EventTest::Q(1);
    if (q1.mEventCount == 0)
        return 0;
    auto *begin = reinterpret_cast<ESimFrameBegin *>(q1.mDeletionPoint);
    EXPECT_STREQ(begin->GetEventName(), "ESimFrameBegin");
    EXPECT_EQ(q1.mEventCount, 1);
    return begin->fFrame.NumStages;
}

class SimClock : public SimFixture {};

// Each case starts with an empty bank, and its steps then share that bank. In "two short passes"
// the first 0.01 is too short for a tick; the second makes 0.02, which pays one tick of 1/60 and
// leaves 0.00333. Zero and negative advances leave the bank as it was.
TEST_F(SimClock, QueueEventsCutsPassesIntoTicksInSinglePrecision) {
    struct Step {
        float advance;
        int ticks;
        float bank;
        float result;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    const float third = 0.0033333320f;
    const std::vector<Case> cases = {
        {"nothing to pay", {{0.01f, 0, 0.01f, 0.0f}, {0.0f, 0, 0.01f, 0.0f}, {-1.0f, 0, 0.01f, 0.0f}}},
        {"two short passes", {{0.01f, 0, 0.01f, 0.0f}, {0.01f, 1, third, 0.0f}}},
        {"one tick exactly", {{1.0f / 60.0f, 1, 0.0f, 0.0f}}},
        // Just under 60 per second: 0.05 pays two ticks and banks the third.
        {"whole ticks round down", {{0.05f, 2, 0.0166666657f, 0.0f}, {0.05f, 3, 0.0166666582f, 0.0f}}},
        {"capped at eight", {{0.2f, 8, 0.0f, 0.0666666701f}}},
    };
    ASSERT_NE(Sim::Internal::mSystem, nullptr);
    const Sim::State was = Sim::Internal::mSystem->mState;
    // The state is written straight into the system because no frame runs here to update it. The
    // old value goes back before the shutdown below.
    Sim::Internal::mSystem->mState = Sim::STATE_ACTIVE;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sim::Internal::mTimeBank = 0.0f;
        for (const Step &s : c.steps) {
            SCOPED_TRACE(s.advance);
            float result = Sim::QueueEvents(s.advance);
            EXPECT_EQ(QueuedTicks(), s.ticks);
            EXPECT_EQ(Bits(Sim::Internal::mTimeBank), Bits(s.bank));
            EXPECT_EQ(Bits(result), Bits(s.result));
            // Drops the queued frame undispatched, so that the next step finds just its own event
            // in queue 1. The time bank is not touched by this.
            EventSys::ClearQueues(-1);
        }
    }
    // While the simulation starts, passes bank nothing: how many there are
    // follows the disc's reads, and the first active tick must not.
    Sim::Internal::mSystem->mState = Sim::STATE_INITIALIZING;
    Sim::Internal::mTimeBank = 0.0f;
    EXPECT_EQ(Bits(Sim::QueueEvents(0.05f)), Bits(0.0f));
    EXPECT_EQ(QueuedTicks(), 2);
    EXPECT_EQ(Bits(Sim::Internal::mTimeBank), Bits(0.0f));
    EventSys::ClearQueues(-1);
    Sim::Internal::mSystem->mState = was;
    // The constants the cut is made of.
    EXPECT_EQ(Bits(Sim::kTickDuration), 0x3C888889u);
    // With no simulation, even a full second queues nothing, and none of it is returned as unpaid
    // time.
    Sim::Shutdown();
    EXPECT_EQ(Sim::QueueEvents(1.0f), 0.0f);
    EXPECT_EQ(EventTest::Q(1).mEventCount, 0);
}

// Builds the event names of one frame in dispatch order. Each tick is followed by one ESimTask per
// schedule level, so a frame of 3 ticks holds 3 * MAX_SCHEDULES of them. The animation update
// comes before the first tick because it plays the previous frame's time; the camera and crowd
// updates do not depend on the active flag.
std::vector<std::string> ExpectedFrame(int ticks, bool anim, bool active) {
    std::vector<std::string> v{"ESimFrameBegin"};
    if (anim)
        v.push_back("EAnimUpdate");
    for (int t = 0; t < ticks; ++t) {
        v.push_back("ESimTick");
        for (int level = 0; level < MAX_SCHEDULES; ++level)
            v.push_back("ESimTask");
    }
    v.push_back("ESimFrameEnd");
    if (active) {
        v.push_back("EWorldUpdate");
        v.push_back("ESoundUpdate");
        v.push_back("ERenderUpdate");
    }
    v.push_back("ECameraUpdate");
    v.push_back("ECrowdUpdate");
    if (active)
        v.push_back("EAudioWorldTest");
    return v;
}

// One task per level, tagged with its level.
void AddLevelTasks(TaskLog &log, Sim::TaskMode mode = Sim::TASK_FRAME_FIXED) {
    for (int level = 0; level < MAX_SCHEDULES; ++level)
        log.Add(level, static_cast<Schedule>(level), 1.0f, 0.0f, mode);
}

// At speed 0.5 a tick still costs 1/60 s of real time but moves the simulation by 1/120 s. Three
// ticks therefore give the render update 0.025 s, and the camera and crowd 0.05 s.
TEST_F(SimClock, ActiveFrameRunsEveryLevelOfEveryTickInOrder) {
    struct Case {
        float speed;
    } const cases[] = {{1.0f}, {0.5f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        // The simulation is restarted for each speed so that the measured frame is its first one.
        // A frame run earlier would add an EAnimUpdate to the expected names.
        Sim::Shutdown();
        gKnobs.speed = c.speed;
        Sim::Init(KernelName(), false);
        TaskLog log;
        AddLevelTasks(log);
        float step = c.speed * Sim::kTickDuration;
        float before = Sim::GetTime();
        // Three and a half ticks of time: the half stays in the bank, clear of the rounding at a
        // tick boundary. The one-tick frame further down then has one and a half to spend and
        // still runs one tick.
        Pass p = Frame(3.5f / 60.0f);
        EXPECT_EQ(p.names, ExpectedFrame(3, false, true));
        ASSERT_EQ(log.mRuns.size(), 3u * MAX_SCHEDULES);
        for (size_t i = 0; i < log.mRuns.size(); ++i)
            EXPECT_EQ(log.mRuns[i], (TaskRun{static_cast<int>(i % MAX_SCHEDULES), step})) << i;
        // The sums are built by repeated addition, like a clock advancing tick by tick.
        // Multiplying the step by three could round differently and fail the bit comparison.
        float sim = 0.0f, real = 0.0f, time = before;
        for (int i = 0; i < 3; ++i) {
            sim += step;
            real += Sim::kTickDuration;
            time += step;
        }
        EXPECT_EQ(Bits(Sim::GetTime()), Bits(time));
        EXPECT_EQ(Bits(Sim::GetTimeStep()), Bits(step));
        ASSERT_EQ(p.renderSteps.size(), 1u);
        EXPECT_EQ(Bits(p.renderSteps[0]), Bits(sim));
        ASSERT_EQ(p.cameraSteps.size(), 1u);
        EXPECT_EQ(Bits(p.cameraSteps[0]), Bits(real));
        ASSERT_EQ(p.crowdSteps.size(), 1u);
        EXPECT_EQ(Bits(p.crowdSteps[0]), Bits(real));
        EXPECT_EQ(Bits(Sim::Internal::mLastFrameTime), Bits(sim));
        // The next frame plays animation on by the simulated time of this one.
        Pass next = Frame(1.0f / 60.0f);
        EXPECT_EQ(next.names, ExpectedFrame(1, true, true));
        ASSERT_EQ(next.animSteps.size(), 1u);
        EXPECT_EQ(Bits(next.animSteps[0]), Bits(sim));
    }
}

// A TASK_FRAME_VARIABLE task is handed the simulated time of the frame before, not of the tick it
// runs in. The first frame runs two ticks and calls nothing; the second also runs two ticks but
// calls the task once, with the two ticks of the first.
TEST_F(SimClock, VariableTasksGetThePreviousFrameOnceInItsFirstTick) {
    TaskLog log;
    log.Add(1, Schedule::GamePlay, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE);
    Frame(2.5f / 60.0f); // the first frame has no previous frame
    EXPECT_TRUE(log.mRuns.empty());
    float two = Sim::kTickDuration + Sim::kTickDuration;
    Frame(2.0f / 60.0f);
    EXPECT_EQ(log.mRuns, (std::vector<TaskRun>{{1, two}}));
    // A frame without simulated time gives the next frame nothing to offer.
    gKnobs.state = Sim::STATE_IDLE;
    Frame(1.5f / 60.0f);
    gKnobs.state = Sim::STATE_ACTIVE;
    // Forgets the earlier run, so the last check sees just the active frame that follows the idle
    // one.
    log.mRuns.clear();
    Frame(1.5f / 60.0f);
    EXPECT_TRUE(log.mRuns.empty());
}

// Counts destructions in a static, which can still be read after the object itself is gone.
struct Counted : Sim::Activity {
    static inline int sDeleted = 0;
    Counted() : Sim::Activity(0) {}
    ~Counted() override { ++sDeleted; }
};

// Idle ticks are still cut and still queue ESimTick, but no ESimTask follows and simulated time
// stands still. The camera goes on receiving real time, two ticks of it here. EAnimUpdate appears
// because the active frame before had simulated time to play.
TEST_F(SimClock, IdleTicksRunNoTaskButStillCollect) {
    TaskLog log;
    AddLevelTasks(log);
    Frame(1.0f / 60.0f);
    log.mRuns.clear();
    float time = Sim::GetTime();
    gKnobs.state = Sim::STATE_IDLE;
    Counted::sDeleted = 0;
    Counted *released = new Counted;
    // Gives up the reference before the frame, so the count of 1 checked afterwards shows that the
    // released activity was destroyed although the ticks were idle.
    released->Release();
    Pass p = Frame(2.5f / 60.0f);
    std::vector<std::string> want{"ESimFrameBegin", "EAnimUpdate",   "ESimTick",    "ESimTick",
                                  "ESimFrameEnd",   "ECameraUpdate", "ECrowdUpdate"};
    EXPECT_EQ(p.names, want);
    EXPECT_TRUE(log.mRuns.empty());
    EXPECT_EQ(Sim::GetTime(), time);
    EXPECT_EQ(Sim::GetState(), Sim::STATE_IDLE);
    EXPECT_EQ(Counted::sDeleted, 1);
    float real = Sim::kTickDuration + Sim::kTickDuration;
    ASSERT_EQ(p.cameraSteps.size(), 1u);
    EXPECT_EQ(Bits(p.cameraSteps[0]), Bits(real));
    // So slow a speed that a step is at most 1e-6 s stands still as well.
    gKnobs.state = Sim::STATE_ACTIVE;
    gKnobs.speed = 0.00006f;
    Frame(1.0f / 60.0f);
    EXPECT_TRUE(log.mRuns.empty());
    EXPECT_EQ(Sim::GetTime(), time);
}

// An activity name that cannot be found still yields a simulation, with STATE_NONE and a speed of
// 1. Ticks run no tasks in that state, and the frame stops at ECrowdUpdate, without the
// EAudioWorldTest that closes an active one.
TEST_F(SimClock, UnknownGameActivityLeavesTheSimulationWithoutState) {
    Sim::Shutdown();
    Sim::Init(UCrc32(stringhash32("NoSuchActivity")), false);
    ASSERT_TRUE(Sim::Exists());
    TaskLog log;
    AddLevelTasks(log);
    Pass p = Frame(2.0f / 60.0f);
    EXPECT_EQ(Sim::GetState(), Sim::STATE_NONE);
    EXPECT_EQ(Sim::GetSpeed(), 1.0f);
    EXPECT_TRUE(log.mRuns.empty());
    EXPECT_EQ(p.names.back(), "ECrowdUpdate");
}

// Three and a half ticks of time run three ticks, hence three state calls. After shutdown the
// getters fall back to zero and STATE_NONE; the speed reads 0 here, unlike the 1 of a simulation
// whose activity was not found.
TEST_F(SimClock, GameActivityIsAskedOncePerTickAndReleasedAtShutdown) {
    Counted::sDeleted = 0;
    Frame(3.5f / 60.0f);
    EXPECT_EQ(gKnobs.stateCalls, 3);
    EXPECT_EQ(Sim::Activity::GetGC().Size(), 1u);
    Sim::Shutdown();
    EXPECT_EQ(Sim::Activity::GetGC().Size(), 0u);
    EXPECT_FALSE(Sim::Exists());
    EXPECT_EQ(Sim::GetState(), Sim::STATE_NONE);
    EXPECT_EQ(Sim::GetTime(), 0.0f);
    EXPECT_EQ(Sim::GetTimeStep(), 0.0f);
    EXPECT_EQ(Sim::GetSpeed(), 0.0f);
}

TEST_F(SimClock, SimulationEndingMidFrameEndsTheChain) {
    TaskLog log;
    AddLevelTasks(log);
    Sim::QueueEvents(2.0f / 60.0f);
    // Stops with the first task event still waiting in the queue, so the shutdown falls inside a
    // tick. The assertion on Pop ends the test if the queue runs dry, where the loop would
    // otherwise spin forever.
    while (EventTest::PeekNext(1) != "ESimTask")
        ASSERT_TRUE(EventSys::Pop(1));
    Sim::Shutdown();
    Pass p;
    // Dispatches what was queued before the shutdown. The remaining events must cope with a
    // missing simulation: no task runs, and the frame end queues no camera or crowd update after
    // itself.
    p.Run();
    EXPECT_TRUE(log.mRuns.empty());
    ASSERT_FALSE(p.names.empty());
    EXPECT_EQ(p.names.back(), "ESimFrameEnd");
    EXPECT_EQ(EventTest::Used(0), 0u);
}

// The system tasks: input players fetch their controllers every tick, and
// models get the previous frame's time once per frame.
TEST_F(SimClock, SystemTasksFetchInputAndUpdateModels) {
    Fakes::Log events;
    UCOM::Object driver, drawn;
    Fakes::InputPlayer input(&driver, events);
    Fakes::Model model(&drawn, events);
    Frame(2.5f / 60.0f);
    EXPECT_EQ(events, (Fakes::Log{"FetchInput", "FetchInput"}));
    events.clear();
    Frame(1.0f / 60.0f);
    float two = Sim::kTickDuration + Sim::kTickDuration;
    EXPECT_EQ(events, (Fakes::Log{"FetchInput", "OnProcessFrame(" + Fakes::F(two) + ")"}));
}

// Start and stop calls in the order they happen, "+" for a start and "-" for a stop.
std::vector<std::string> gStarts;

void StartA() {
    gStarts.push_back("+A");
}
void StopA() {
    gStarts.push_back("-A");
}
void StartB() {
    gStarts.push_back("+B");
}
void StopB() {
    gStarts.push_back("-B");
}
void StartC() {
    gStarts.push_back("+C");
}
void StartShadowed() {
    gStarts.push_back("+A'");
}

// These records are built in the order written, A, B, C, which differs from the order in the
// test's list. C has no stop function, so it starts but leaves no entry at shutdown.
Sim::SubSystem gSubA("TestSubA", &StartA, &StopA);
Sim::SubSystem gSubB("TestSubB", &StartB, &StopB);
Sim::SubSystem gSubC("TestSubC", &StartC, nullptr);
// A later record of a name comes first; one without a start function is passed over.
Sim::SubSystem gSubAAgain("TestSubA", nullptr, nullptr);
// No list in the tests names this record, so "+A'" must not turn up among the starts.
Sim::SubSystem gSubUnlisted("TestSubUnlisted", &StartShadowed, nullptr);

// The system attributes: their "SimSubSystems" list names what starts.
const Attrib::Collection *MakeSystemCollection(const std::vector<const char *> &names) {
    static Attrib::Definition def = [] {
        Attrib::Definition d;
        std::memset(&d, 0, sizeof(d));
        d.mKey = Attrib::Gen::system::SimSubSystems_Key();
        d.mType = Attrib::StringToKey("Attrib::StringKey");
        d.mSize = 8;
        d.mFlags = Attrib::Definition::kArray;
        d.mAlignment = 4;
        return d;
    }();
    static Attrib::ClassPrivate *cls = [] {
        auto *c = new Attrib::ClassPrivate(Attrib::Gen::system::ClassKey(), 0, 0, 4, 0, 1, &def, nullptr);
        Database().AddClass(c);
        return c;
    }();
    static const Attrib::Collection *made = nullptr;
    if (made) {
        made->Delete();
        made = nullptr;
    }
    auto *c = new Attrib::Collection(cls, nullptr, 0xEEC2271Au, 4);
    // Sizes the array before the loop writes into its elements. An empty list of names gives an
    // array of length 0.
    EXPECT_TRUE(c->AddAttribute(def.mKey, static_cast<uint32_t>(names.size())));
    for (size_t i = 0; i < names.size(); ++i) {
        Attrib::StringKey k{};
        k.mHash32 = Attrib::StringHash32(names[i]);
        std::memcpy(c->GetData(def.mKey, static_cast<uint32_t>(i)), &k, sizeof(k));
    }
    made = c;
    return c;
}

// The list decides the order: B, A, C, whatever order the records were built in. "Nobody" has no
// record and is skipped without stopping those after it. Shutdown walks back over what was
// started, giving "-A" and then "-B".
TEST_F(SimClock, SubsystemsStartInDataOrderAndStopInReverse) {
    Sim::Shutdown();
    MakeSystemCollection({"TestSubB", "Nobody", "TestSubA", "TestSubC"});
    gStarts.clear();
    Sim::Init(KernelName(), false);
    EXPECT_EQ(gStarts, (std::vector<std::string>{"+B", "+A", "+C"}));
    gStarts.clear();
    Sim::Shutdown();
    EXPECT_EQ(gStarts, (std::vector<std::string>{"-A", "-B"}));
    // An empty list takes the test subsystems out of the global attributes again, so that
    // simulations started later do not run them.
    MakeSystemCollection({});
    Sim::Init(KernelName(), false);
}

// An entry is 32767 when set and 0 when cleared. Events with an index outside the table are still
// dispatched, which is why Flush counts both, but they write nothing.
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
    // The flag lets one update through. The first sets the elapsed time to 0.25 and clears the
    // flag, so the 0.5 that follows changes nothing.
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
