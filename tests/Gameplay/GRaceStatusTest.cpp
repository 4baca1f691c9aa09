// The race status with test racers that follow traces: racer states and
// their race-wide messages, finish reasons, laps and splits, the per-tick
// measurements, the field's weighted progress, time limits, ranking rules
// and the route on networks built in code.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Nokra/bStringHash.hpp"
#include "Generated/Messages/MLoadingComplete.hpp"
#include "Generated/Messages/MNotifyRaceFinished.hpp"
#include "Generated/Messages/MNotifyRaceTimeExpired.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifyRacerTimer.hpp"
#include "Generated/Messages/MNotifyVehicleDestroyed.hpp"
#include "Generated/Messages/MPlayerStateEnter.hpp"
#include "Generated/Messages/MPlayerStateExit.hpp"
#include "Generated/Messages/MRaceStateEnter.hpp"
#include "Generated/Messages/MRaceStateExit.hpp"
#include "Generated/Messages/MStartHurryUpTimer.hpp"
#include "Generated/Messages/MStopHurryUpTimer.hpp"
#include "Generated/Messages/MWheelieStart.hpp"
#include "Sim/common/Sim.hpp"
#include "Support/GameFakes.hpp"
#include "Support/LanguageSupport.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/RoadSupport.hpp"
#include "World/CarLoader.hpp"
#include "World/WRoadNetwork/WPathFinder.hpp"
#include "World/WorldModel.hpp"
#include "eventsys/EventSys.hpp"
#include "generated/Events/EFlasherGeneric.hpp"

namespace {

using Fakes::Log;

// The simulation step, 60 per second. Tests pass the same value to a car's Step and to Tick, so
// distance driven and race time advance together: 30 ticks are 0.5 s.
constexpr float kTick = 1.0f / 60.0f;

// A summary race of one type; laps and looping as given.
struct TypedRace {
    // The looping flag is handed to the summary's constructor, while type and laps are written
    // into its index afterwards. Both are narrowed, the type to a signed byte and the laps to an
    // unsigned one, so a lap count above 255 would wrap.
    explicit TypedRace(int type, int laps = 1, bool looping = false)
        : mSummary(looping ? GRaceIndexData::kFlag_LoopingRace : 0u) {
        mSummary.mIndex.mRaceType = static_cast<int8_t>(type);
        mSummary.mIndex.mNumLaps = static_cast<uint8_t>(laps);
    }
    // The pointer leads into mSummary, so it is valid only while this TypedRace lives. A test
    // declares the TypedRace before it runs the race status that reads it.
    const GRaceParameters *Get() const { return &mSummary.mRace; }
    RaceTest::SummaryRace mSummary;
};

// A test racer: a car that follows a trace, optionally a player's.
struct TestRacer {
    // The car comes first because Drive ties the player entity to it. A computer racer is simply a
    // car with no player, so mPlayer stays null.
    TestRacer(Log &log, bool human, int settings = 0) : mCar(log) {
        if (human) {
            mPlayer = std::make_unique<Fakes::PlayerEntity>(log, true, settings);
            Fakes::Drive(*mPlayer, mCar);
        }
    }
    Fakes::TraceCar mCar;
    std::unique_ptr<Fakes::PlayerEntity> mPlayer;
};

// The race status is made on the first call of Race, and racers and cars share one index: Car(0)
// belongs to the first racer added. Time is the global Sim::Internal::mTime, which tests may also
// set directly to jump ahead without running the ticks between.
class RaceStatusTest : public ::testing::Test {
protected:
    // The clock and fObj are global and outlive a test, so each test begins at time 0 and
    // remembers the race status that was current before it.
    void SetUp() override {
        EventTest::Start();
        Sim::Internal::mTime = 0.0f;
        mSaved = GRaceStatus::fObj;
    }
    // The racers go while the race status still exists, and the queues are emptied after them so
    // that no message is left for the next test. mRace itself is destroyed later, with the
    // fixture, when fObj already has its old value back.
    void TearDown() override {
        mRacers.clear();
        EventSys::ClearQueues(-1);
        Sim::Internal::mTime = 0.0f;
        GRaceStatus::fObj = mSaved;
    }
    // After mRace.reset() the next call builds a fresh race status, which is how the tests with
    // several cases start over. References taken from the earlier one must not be used after that.
    GRaceStatus &Race() {
        if (!mRace)
            mRace = std::make_unique<GRaceStatus>();
        return *mRace;
    }
    // The racer's index is read before the push, so the first racer gets settings 0, the second 1.
    // The returned record belongs to the current race status; a test that resets the race has to
    // add its racers again.
    GRacerInfo &Add(bool human) {
        mRacers.push_back(std::make_unique<TestRacer>(mLog, human, static_cast<int>(mRacers.size())));
        GRacerInfo *r = Race().AddSimablePlayer(&mRacers.back()->mCar.mSimable);
        EXPECT_NE(r, nullptr);
        return *r;
    }
    Fakes::TraceCar &Car(int i) { return mRacers[static_cast<size_t>(i)]->mCar; }
    // The order matters: the clock moves first so that Update sees the new time, and the flush
    // afterwards delivers what Update posted, so a Catch holds a tick's messages as soon as Tick
    // returns. A test that sets the time to 59 and ticks therefore updates at 59.017.
    void Tick(float dT = kTick) {
        Sim::Internal::mTime += dT;
        Race().Update(dT);
        EventSys::Flush(0);
    }

    // Declared before mRacers, so it is destroyed after the racers that were built with it.
    Log mLog;
    std::vector<std::unique_ptr<TestRacer>> mRacers;
    std::unique_ptr<GRaceStatus> mRace;
    GRaceStatus *mSaved = nullptr;
};

// Racer records.

TEST_F(RaceStatusTest, StateChangesArePostedAndTheRaceEntersWithItsFirstRacerAndLeavesWithItsLast) {
    // The numbers checked below are racer states: Initial is 1, Countdown 7 and Racing 8. Each
    // racer's change posts an exit and an enter of its own. The race posts an enter only when the
    // first racer arrives in a state, and an exit only when the last one leaves it.
    GRacerInfo &a = Add(true), &b = Add(false), &c = Add(false);
    Catch<MPlayerStateEnter> enter("Gameplay");
    Catch<MPlayerStateExit> exit("Gameplay");
    Catch<MRaceStateEnter> raceEnter("Gameplay");
    Catch<MRaceStateExit> raceExit("Gameplay");
    // Three racers go from 1 to 7. That makes three exits and three enters, but one race enter
    // (with a, the first into 7) and one race exit (with c, the last out of 1).
    for (GRacerInfo *r : {&a, &b, &c})
        r->SetState(GRacerInfo::kState_Countdown);
    EventSys::Flush(0);
    ASSERT_EQ(enter.mGot.size(), 3u);
    EXPECT_EQ(exit.mGot.size(), 3u);
    EXPECT_EQ(exit.mGot[0].fState, static_cast<unsigned int>(GRacerInfo::kState_Initial));
    EXPECT_EQ(enter.mGot[0].fRacer, Car(0).Handle());
    ASSERT_EQ(raceEnter.mGot.size(), 1u) << "the first racer into 7";
    EXPECT_EQ(raceEnter.mGot[0].fState, 7u);
    ASSERT_EQ(raceExit.mGot.size(), 1u) << "the last racer out of 1";
    EXPECT_EQ(raceExit.mGot[0].fState, 1u);
    // Only the race-wide catches are emptied. The racers' enters keep counting, which is why the
    // last check expects six: three into Countdown and three into Racing.
    raceEnter.mGot.clear();
    raceExit.mGot.clear();
    // The first racer into 8 makes the race enter it, while b and c keep the race from leaving 7.
    a.SetState(GRacerInfo::kState_Racing); // two left in 7
    EventSys::Flush(0);
    ASSERT_EQ(raceEnter.mGot.size(), 1u);
    EXPECT_EQ(raceEnter.mGot[0].fState, 8u);
    EXPECT_TRUE(raceExit.mGot.empty());
    a.SetState(GRacerInfo::kState_Racing); // no change, no messages
    // The race already entered 8 with a, so b and c add no race enter. The race leaves 7 when c,
    // the last one there, moves on.
    b.SetState(GRacerInfo::kState_Racing);
    c.SetState(GRacerInfo::kState_Racing);
    EventSys::Flush(0);
    EXPECT_EQ(raceEnter.mGot.size(), 1u);
    ASSERT_EQ(raceExit.mGot.size(), 1u);
    EXPECT_EQ(raceExit.mGot[0].fState, 7u);
    EXPECT_EQ(enter.mGot.size(), 6u);
}

// The reason is written straight into the record for the bit checks, which posts nothing. The
// second half goes through SetFinishReason, where the messages are made.
TEST_F(RaceStatusTest, FinishReasonsAreBitSetsAndTheSixFailuresCarryTheDidNotFinishBit) {
    struct Case {
        int reason;
        bool failed;
    } cases[] = {
        {GRacerInfo::kReason_CrossedFinish, false}, {GRacerInfo::kReason_ChallengeCompleted, false},
        {GRacerInfo::kReason_KnockedOut, true},     {GRacerInfo::kReason_Totalled, true},
        {GRacerInfo::kReason_EngineBlown, true},    {GRacerInfo::kReason_Busted, true},
        {GRacerInfo::kReason_Disconnected, true},   {GRacerInfo::kReason_FalseStart, true},
    };
    for (const Case &c : cases) {
        // A new record has no finish reason and so counts as still racing. The record is made anew
        // for each case, because a reason once set would end that state for the cases after it.
        GRacerInfo r;
        EXPECT_TRUE(r.GetIsStillRacing());
        r.mStats.mArbitrated.mFinishReason = c.reason;
        // IsFinishReason tests for bits rather than for an equal value, so a knock-out also
        // answers to DidNotFinish, and a crossed finish line does not.
        EXPECT_EQ(r.IsFinishReason(GRacerInfo::kReason_DidNotFinish), c.failed) << c.reason;
        EXPECT_TRUE(r.HasFinishReason()) << "every finish has the completed bit: " << c.reason;
        EXPECT_FALSE(r.GetIsStillRacing());
    }
    // A second reason is ignored, and the first is told to the adapter.
    GRacerInfo &r = Add(true);
    Catch<MNotifyRacerFinished> adapter("Adapter");
    // The first reason stands. A car that has crossed the line and is then busted remains a
    // finisher, and the adapter gets one message, with the first reason.
    r.SetFinishReason(GRacerInfo::kReason_CrossedFinish);
    r.SetFinishReason(GRacerInfo::kReason_Busted);
    EventSys::Flush(0);
    EXPECT_EQ(r.GetFinishReason(), static_cast<int>(GRacerInfo::kReason_CrossedFinish));
    ASSERT_EQ(adapter.mGot.size(), 1u);
    EXPECT_EQ(adapter.mGot[0].fReason, static_cast<int>(GRacerInfo::kReason_CrossedFinish));
}

TEST_F(RaceStatusTest, LapsUnderASecondAreNotRecordedAndBestLapsBelowASecondAreReplaced) {
    // The clock is moved by hand and no update runs, so the laps follow from StartRace and
    // StartLap alone: they start at 0, 0.9, 30.9 and 70.9 s.
    GRacerInfo &r = Add(true);
    r.StartRace();
    r.StartRace(); // once only
    EXPECT_TRUE(r.IsFlagSet(GRacerInfo::kFlag_StartedRace));
    Sim::Internal::mTime += 0.9f;
    // The short lap still counts as completed, and the next lap is timed from here. Only its time
    // is dropped, so the last lap time keeps its initial -1.
    r.StartLap(2);
    EXPECT_EQ(r.mStats.mLocal.mLastLapTime, -1.0f) << "0.9 s is no lap";
    EXPECT_EQ(r.GetLapsCompleted(), 1);
    // A planted best of 0.5 s is lower than the 30 s to come, so a plain minimum would keep it.
    // Times below a second are treated as no best lap at all.
    r.mStats.mArbitrated.mBestLapTime = 0.5f;
    Sim::Internal::mTime += 30.0f;
    r.StartLap(3);
    EXPECT_NEAR(r.mStats.mLocal.mLastLapTime, 30.0f, 1e-3f);
    EXPECT_NEAR(r.mStats.mArbitrated.mBestLapTime, 30.0f, 1e-3f) << "a best below a second is replaced";
    Sim::Internal::mTime += 40.0f;
    // The 40 s lap is slower, so the best stays at 30 s. The race time still includes the
    // unrecorded lap: 0.9 + 30 + 40 = 70.9 s.
    r.StartLap(4);
    EXPECT_NEAR(r.mStats.mArbitrated.mBestLapTime, 30.0f, 1e-3f);
    EXPECT_NEAR(r.GetRaceTime(), 70.9f, 1e-3f);
}

TEST_F(RaceStatusTest, OneSplitIsTakenPerTickHighestMissingFirst) {
    // The race starts at time 0, so split times equal the clock. At 85 % all four splits are due
    // at once, yet each call fills one, from index 3 down to 0: index 3 gets 10 s, and 2, 1 and 0
    // get 11 s from the three calls that follow.
    GRacerInfo &r = Add(true);
    r.StartRace();
    r.SetRanking(2);
    r.mStats.mLocal.mPctRaceComplete = 85.0f;
    Sim::Internal::mTime = 10.0f;
    r.UpdateSplits();
    EXPECT_FLOAT_EQ(r.mStats.mLocal.mSplitTimes[3], 10.0f);
    EXPECT_EQ(r.mStats.mLocal.mSplitTimes[2], 0.0f);
    Sim::Internal::mTime = 11.0f;
    r.UpdateSplits();
    EXPECT_FLOAT_EQ(r.mStats.mLocal.mSplitTimes[2], 11.0f);
    EXPECT_EQ(r.mStats.mLocal.mSplitTimes[0], 0.0f);
    r.UpdateSplits();
    r.UpdateSplits();
    EXPECT_FLOAT_EQ(r.mStats.mLocal.mSplitTimes[0], 11.0f);
    // The ranking is stored along with the split time, as it stands when the split is taken.
    EXPECT_EQ(r.mStats.mLocal.mSplitRankings[0], 2);
}

TEST_F(RaceStatusTest, OneNamedTimerAtATime) {
    GRacerInfo &r = Add(true);
    Catch<MNotifyRacerTimer> timers("Gameplay");
    // The first timer is set for 1 s and then restarted with 0.5 s. The 40 ticks below are 0.67 s,
    // past the new end but short of the old one, so a message proves that the restart replaced the
    // time.
    ASSERT_TRUE(r.SetTimer("first", 1.0f));
    EXPECT_FALSE(r.SetTimer("second", 1.0f)) << "the one slot is taken";
    ASSERT_TRUE(r.SetTimer("first", 0.5f)) << "the same name restarts";
    for (int i = 0; i < 40; ++i)
        Tick();
    ASSERT_EQ(timers.mGot.size(), 1u);
    EXPECT_STREQ(timers.mGot[0].fName, "first");
    EXPECT_EQ(timers.mGot[0].fRacer, Car(0).Handle());
    EXPECT_TRUE(r.SetTimer("second", 1.0f)) << "free once elapsed";
    // Killing the timer by its name frees the slot before the time is up.
    r.KillTimer("second");
    EXPECT_FALSE(r.mTimers[0].IsRunning());
}

TEST_F(RaceStatusTest, ADragRacerThatCreptMoreThan35CentimetresFalseStarts) {
    TypedRace drag(GRace::kRaceType_Drag_HeadsUp);
    for (float moved : {0.35f, 0.36f}) {
        // Every case gets a new race and new racers, so distances, finish reasons and Car(0) start
        // afresh.
        mRace.reset();
        mRacers.clear();
        Race().mRaceParms = drag.Get();
        GRacerInfo &r = Add(true);
        Catch<MNotifyRacerFinished> scripts("Gameplay");
        // Staging: 0.5 s creeping forward.
        for (int i = 0; i < 30; ++i) {
            // Half a second at twice the distance per second covers just that distance: 0.36 m is
            // 0.72 m/s for 30 ticks.
            Car(0).Step(moved * 2.0f, kTick);
            Tick();
        }
        // The car stands still before the start, so the distance driven stays at what it crept.
        Car(0).Step(0.0f, kTick);
        // The false start is judged here, from the distance driven while staging. No tick follows,
        // so the message has to be flushed by hand.
        r.StartRace();
        EventSys::Flush(0);
        EXPECT_NEAR(r.mStats.mLocal.mDistanceDriven, moved, 1e-4f);
        // The limit itself is still allowed: exactly 0.35 m passes and 0.36 m is a false start.
        EXPECT_EQ(scripts.mGot.size(), moved > 0.35f ? 1u : 0u) << moved;
        if (!scripts.mGot.empty()) {
            EXPECT_EQ(scripts.mGot[0].fReason, static_cast<int>(GRacerInfo::kReason_FalseStart));
        }
    }
}

// The per-tick measurements.

TEST_F(RaceStatusTest, SeventyToHundredFiftyRestartsWhenTheCarDropsBelowSeventy) {
    // In m/s, 70 mph is about 31.3 and 150 mph about 67.1. So 40 m/s lies inside the measured
    // range, 20 m/s below it and 70 m/s above it.
    TypedRace circuit(GRace::kRaceType_Circuit_HeadsUp);
    Race().mRaceParms = circuit.Get();
    GRacerInfo &r = Add(true);
    r.SetState(GRacerInfo::kState_Racing);
    r.StartRace();
    // The car moves before the tick, so the update measures the speed of this step and not of the
    // one before.
    auto drive = [&](float speed, int ticks) {
        for (int i = 0; i < ticks; ++i) {
            Car(0).Step(speed, kTick);
            Tick();
        }
    };
    drive(40.0f, 60); // 1 s above 70 mph
    drive(20.0f, 1);  // below: restarts
    EXPECT_EQ(r.mCurrent70To150, 0.0f);
    drive(40.0f, 120);
    // One tick above 150 mph closes the recording. The result is the 2 s of the second run; had
    // the count gone on from the first run, it would be about 3 s.
    drive(70.0f, 1);
    EXPECT_EQ(r.mRecording70To150, GRacerInfo::kRecording_Done);
    // The count restarted with the second run: its 120 ticks, not the first run's.
    EXPECT_NEAR(r.mStats.mLocal.mSeventyToHundredFiftyTime, 120.0f * kTick, 1e-3f);
}

TEST_F(RaceStatusTest, DragDistancesAndAccelerationTimesAreTheRaceTimesOfFirstReach) {
    // The expected times are not computed from a formula. The loop notes the race time of the
    // first tick at which the measured distance or speed reaches a threshold, and the race's own
    // records must agree with that.
    TypedRace drag(GRace::kRaceType_Drag_HeadsUp);
    Race().mRaceParms = drag.Get();
    GRacerInfo &r = Add(true);
    r.SetState(GRacerInfo::kState_Racing);
    r.StartRace();
    // Constant acceleration of 5 m/s² from rest, sampled per tick.
    float speed = 0.0f;
    // Pairs a time the race records with the threshold that should trigger it. firstTime is the
    // test's own note, where 0 means not reached yet.
    struct Reach {
        const char *what;
        float *time;
        float threshold;
        bool byDistance;
        float firstTime = 0.0f;
    } reach[] = {
        {"60 ft", &r.mStats.mLocal.mSixtyFeetTime, 18.287952f, true},
        {"eighth", &r.mStats.mLocal.mEighthMileTime, 201.1675f, true},
        {"quarter", &r.mStats.mLocal.mQuarterMileTime, 402.335f, true},
        {"0-60", &r.mStats.mLocal.mZeroToSixtyTime, 26.8218f, false},
        {"0-100", &r.mStats.mLocal.mZeroToHundredTime, 44.703f, false},
    };
    // Twenty seconds at 5 m/s² reach 100 m/s and about 1000 m, so every threshold is met. The
    // quarter mile takes the longest, about 12.7 s, and 100 mph comes at about 8.9 s.
    for (int i = 0; i < 60 * 20; ++i) {
        speed += 5.0f * kTick;
        Car(0).Step(speed, kTick);
        Tick();
        for (Reach &x : reach) {
            // The top speed can stand for the current speed because the car speeds up on every
            // tick.
            const float measured =
                x.byDistance ? r.mStats.mLocal.mDistanceDriven : r.mStats.mArbitrated.mTopSpeed;
            if (x.firstTime == 0.0f && measured >= x.threshold)
                x.firstTime = r.GetRaceTime();
        }
    }
    // Checking that firstTime is above 0 comes first: without it, a threshold that was not reached
    // and a time that was not recorded would both be 0 and would match.
    for (const Reach &x : reach) {
        EXPECT_GT(x.firstTime, 0.0f) << x.what;
        EXPECT_FLOAT_EQ(*x.time, x.firstTime) << x.what;
    }
    EXPECT_LT(r.mStats.mLocal.mSixtyFeetTime, r.mStats.mLocal.mEighthMileTime);
}

TEST_F(RaceStatusTest, AWheelieNeedsAPitchOverOneDegreeAndBothFrontWheelsUnloaded) {
    TypedRace wheelie(GRace::kRaceType_Drag_Wheelie_HeadsUp);
    Race().mRaceParms = wheelie.Get();
    GRacerInfo &r = Add(true);
    r.SetState(GRacerInfo::kState_Racing);
    Catch<MWheelieStart> starts("Gameplay");
    // The cases vary one condition at a time: one front wheel still loaded, a pitch just under one
    // degree and one just over it. Two of the four are wheelies, which is the number of start
    // messages expected at the end.
    struct Case {
        float pitchDegrees;
        float front0, front1;
        bool wheelie;
    } cases[] = {{5.0f, 0.0f, 0.0f, true},
                 {5.0f, 0.0f, 0.2f, false},
                 {0.9f, 0.0f, 0.0f, false},
                 {1.2f, 0.0f, 0.0f, true}};
    for (const Case &c : cases) {
        // Degrees to radians. The forward vector is tilted up by this angle, so its y part is the
        // sine of the pitch.
        const float p = c.pitchDegrees / 57.29578f;
        Car(0).mBody.mForward = UMath::Vector3(0.0f, std::sin(p), std::cos(p));
        Car(0).mChassis.mCompression[0] = c.front0;
        Car(0).mChassis.mCompression[1] = c.front1;
        Car(0).Step(10.0f, kTick);
        Tick();
        EXPECT_EQ(r.mCarIsInWheelie, c.wheelie) << c.pitchDegrees << " " << c.front1;
        // A second tick in the same pose gives the wheelie some distance. It must not post another
        // start message.
        Car(0).Step(10.0f, kTick);
        Tick();
        // Back on four wheels.
        Car(0).mChassis.mCompression[0] = Car(0).mChassis.mCompression[1] = 0.1f;
        // The race has to see the loaded wheels in an update of its own, so that the wheelie ends
        // and the next case starts from a car that is not in one. The pitch is left as it is; the
        // wheels alone end it.
        Tick();
    }
    EXPECT_EQ(starts.mGot.size(), 2u);
    EXPECT_GT(r.mStats.mArbitrated.mDragWheelieDistance, 0.0f);
}

// The flasher's queued event keeps a pointer to its text, so the text of a
// finished wheelie must outlive the update that wrote it.
TEST_F(RaceStatusTest, AFinishedWheeliesFlasherTextOutlivesTheUpdate) {
    TypedRace wheelie(GRace::kRaceType_Drag_Wheelie_HeadsUp);
    Race().mRaceParms = wheelie.Get();
    GRacerInfo &r = Add(true);
    r.SetState(GRacerInfo::kState_Racing);
    // A pitch of 5 degrees with both front wheels unloaded, well over the one degree a wheelie
    // needs. Two ticks give it a distance before it ends.
    const float p = 5.0f / 57.29578f;
    Car(0).mBody.mForward = UMath::Vector3(0.0f, std::sin(p), std::cos(p));
    Car(0).mChassis.mCompression[0] = Car(0).mChassis.mCompression[1] = 0.0f;
    Car(0).Step(10.0f, kTick);
    Tick();
    Car(0).Step(10.0f, kTick);
    Tick();
    ASSERT_TRUE(r.mCarIsInWheelie);
    Car(0).mChassis.mCompression[0] = Car(0).mChassis.mCompression[1] = 0.1f;
    // Emptied so that the search below sees just what the update ending the wheelie puts in the
    // queue.
    EventSys::ClearQueues(-1);
    // Update is called directly because Tick would flush the queue and the event could no longer
    // be looked at.
    Race().Update(kTick); // queued, not yet delivered
    // The text has to lie inside the racer's own memory, since the racer is still there when the
    // event is delivered. A buffer on the stack of the update would be gone by then.
    const char *begin = reinterpret_cast<const char *>(&r), *end = begin + sizeof(GRacerInfo);
    bool flasher = false;
    // Walks the queue from the front by event name and pops each entry after looking at it. An
    // empty name means the queue is empty.
    while (!EventTest::PeekNext(0).empty()) {
        if (EventTest::PeekNext(0) == "EFlasherGeneric") {
            // The cast is valid only because the name was checked first. The event is read before
            // Pop takes it off the queue.
            const auto *e = reinterpret_cast<const EFlasherGeneric *>(EventTest::Q(0).mDeletionPoint);
            EXPECT_TRUE(e->fString >= begin && e->fString < end) << "the text lies outside the racer";
            EXPECT_NE(std::string(e->fString).find('\n'), std::string::npos);
            flasher = true;
        }
        if (!EventSys::Pop(0))
            break;
    }
    EXPECT_TRUE(flasher);
}

TEST_F(RaceStatusTest, AComputerCarIsTotalledAtOnceAHumanAfterItSettlesAndTwoSecondsMore) {
    GRacerInfo &human = Add(true);
    GRacerInfo &ai = Add(false);
    Catch<MNotifyRacerFinished> scripts("Gameplay");
    Catch<MNotifyVehicleDestroyed> destroyed("Gameplay");
    // Both cars are totalled before the same tick, so the difference in when they are reported
    // comes from who drives them.
    human.TotalVehicle();
    ai.TotalVehicle();
    Car(0).mSimable.mVelocity = UMath::Vector3(0, 0, 5); // still sliding
    Tick();
    ASSERT_EQ(scripts.mGot.size(), 1u) << "the computer car in its crash's tick";
    EXPECT_EQ(scripts.mGot[0].fRacer, Car(1).Handle());
    EXPECT_EQ(scripts.mGot[0].fReason, static_cast<int>(GRacerInfo::kReason_Totalled));
    EXPECT_EQ(destroyed.mGot.size(), 1u);
    // One tick has already run, so the count starts at kTick to stay level with the clock.
    float t = kTick;
    // The limit of 10 s makes the test fail rather than hang if the human's message does not come.
    for (; t < 10.0f && scripts.mGot.size() < 2; t += kTick) {
        // While the car slides its wait does not begin. It is stopped from 4 s on, and with two
        // seconds more the message comes at about 6 s; the tolerance of 0.05 s is three ticks.
        if (t > 4.0f)
            Car(0).mSimable.mVelocity = UMath::Vector3(0, 0, 0); // settled at 4 s
        Tick();
    }
    ASSERT_EQ(scripts.mGot.size(), 2u);
    EXPECT_EQ(scripts.mGot[1].fRacer, Car(0).Handle());
    EXPECT_NEAR(t, 6.0f, 0.05f) << "settled after 4 s, two seconds more";
}

// The race status.

TEST_F(RaceStatusTest, OneHumanWeighsAsMuchAsAllComputerRacers) {
    TypedRace circuit(GRace::kRaceType_Circuit_HeadsUp);
    // With one human and n computer racers the average is (n * human + sum of the others) / 2n.
    // For three at 10 % and the human at 40 % that is (120 + 30) / 6 = 25, where a plain average
    // would give 17.5. With no computer racers the human's own figure is used.
    struct Case {
        int ais;
        float human, ai, want;
    } cases[] = {
        {3, 40.0f, 10.0f, (3.0f * 40.0f + 30.0f) / 6.0f}, {0, 40.0f, 0.0f, 40.0f}, {1, 20.0f, 60.0f, 40.0f}};
    for (const Case &c : cases) {
        mRace.reset();
        mRacers.clear();
        Race().mRaceParms = circuit.Get();
        // The completion is written into the record before the tick, and the update then forms the
        // average from it.
        Add(true).mStats.mLocal.mPctRaceComplete = c.human;
        for (int i = 0; i < c.ais; ++i)
            Add(false).mStats.mLocal.mPctRaceComplete = c.ai;
        // The update keeps completion unchanged without a route.
        Tick();
        EXPECT_NEAR(Race().fAveragePercentComplete, c.want, 1e-4f) << c.ais;
    }
}

TEST_F(RaceStatusTest, TimeRunsOutOnlyForRacersStillRacingAndRemainingTimeNeverGoesNegative) {
    // A race with a limit of 60 s. It runs twice, once with both racers finished and once with
    // both still racing.
    RaceTest::RaceData races(
        "collection gameplay timed parent race\nTemplate 0\nTemplateBinding 1\nTimeLimit 60\n");
    for (bool allDone : {true, false}) {
        mRace.reset();
        mRacers.clear();
        // The pass before leaves the clock beyond 75 s, so it goes back to 0 before the master
        // timer starts.
        Sim::Internal::mTime = 0.0f;
        Race().mRaceParms = races.Race("timed");
        ASSERT_NE(Race().mRaceParms, nullptr);
        GRacerInfo &a = Add(true), &b = Add(false);
        if (allDone) {
            a.mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_CrossedFinish;
            b.mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_CrossedFinish;
        }
        Catch<MNotifyRaceTimeExpired> expired("Gameplay");
        Catch<MNotifyRacerFinished> scripts("Gameplay");
        Race().StartMasterTimer();
        EXPECT_FLOAT_EQ(Race().GetRaceTimeRemaining(), 60.0f);
        Sim::Internal::mTime = 59.0f;
        Tick();
        EXPECT_TRUE(expired.mGot.empty());
        // Jumps 15 s past the limit. Two ticks follow so that an expiry or a stop posted on each
        // tick would show up as a count of 2.
        Sim::Internal::mTime = 75.0f;
        Tick();
        Tick();
        EXPECT_EQ(Race().GetRaceTimeRemaining(), 0.0f);
        EXPECT_EQ(expired.mGot.size(), allDone ? 0u : 1u) << allDone;
        // The human still racing is stopped as not finished, once.
        EXPECT_EQ(scripts.mGot.size(), allDone ? 0u : 1u);
        // Bonus time is added to the limit and not to the clamped remainder: 60 + 20 - 75.03
        // leaves about 5 s. Had it been added to the 0 just read, 20 s would remain.
        Race().AwardBonusTime(20.0f);
        EXPECT_NEAR(Race().GetRaceTimeRemaining(), 60.0f + 20.0f - Sim::Internal::mTime, 1e-3f);
    }
    // Without a limit the time remaining is 0 unless bonus time makes it positive.
    TypedRace untimed(GRace::kRaceType_Circuit_HeadsUp);
    // The race of the last pass is reused here, with its 20 s of bonus and over 75 s on the clock.
    // The bonus does not cover the elapsed time, so the result is 0 and not negative.
    Race().mRaceParms = untimed.Get();
    EXPECT_EQ(Race().GetRaceTimeRemaining(), 0.0f);
    Race().mRaceParms = nullptr;
    EXPECT_EQ(Race().GetRaceTimeRemaining(), 0.0f);
    EXPECT_EQ(Race().GetRaceTimeElapsed(), 0.0f);
}

TEST_F(RaceStatusTest, TheFinishFlaresOfAThreeLapRaceStayHiddenAt3Point2PercentAndShowForGoodAt3Point4) {
    RaceTest::RaceData races(
        "collection gameplay finishline parent trigger\nTemplate 1\n"
        "collection gameplay flare_race parent race\nTemplate 0\nTemplateBinding 1\n"
        "IsLoopingRace 1\nNumLaps 3\nTrackLayout flare_layout\n"
        "collection gameplay flare_layout parent track_layout\nTemplate 0\n"
        "racefinish flare_line\n"
        "collection gameplay flare_line parent finishline\nTemplate 0\nTemplateBinding 6\n"
        "Width 10\n");
    // The trigger exists as an object between BeginGameplay and EndGameplay, so the race's finish
    // trigger is looked up inside that pair.
    races.Manager().BeginGameplay();
    Race().mRaceParms = races.Race("flare_race");
    ASSERT_NE(Race().mRaceParms, nullptr);
    GTrigger *line = Race().mRaceParms->GetFinishTrigger();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->mFlags & GTrigger::kFlag_FinishLine, 0);
    // Enabled by hand first, so that the first step shows the race switching the line off rather
    // than finding it off already.
    line->Enable(true);
    GRacerInfo &r = Add(true);
    // The steps build on each other. State 1 goes with a hidden line and state 2 with a shown one.
    // The switch lies between 3.2 and 3.4 %, and the last step falls back to 1 % to show that the
    // line is not hidden again.
    const struct {
        float pct;
        bool enabled;
        unsigned int state;
    } steps[] = {{3.2f, false, 1}, {3.2f, false, 1}, {3.4f, true, 2}, {1.0f, true, 2}};
    for (const auto &step : steps) {
        r.mStats.mLocal.mPctRaceComplete = step.pct;
        Tick();
        EXPECT_EQ(line->IsEnabled(), step.enabled) << step.pct;
        EXPECT_EQ(Race().mFinishFlareState, step.state) << step.pct;
    }
    line->Enable(false);
    races.Manager().EndGameplay();
}

TEST_F(RaceStatusTest, StateChecksFilterHumansAndComputerRacers) {
    // One human and one computer racer are racing and a second computer racer is in the countdown,
    // so each check below has a different answer for humans, for computer racers and for all.
    GRacerInfo &h = Add(true), &a1 = Add(false), &a2 = Add(false);
    h.SetState(GRacerInfo::kState_Racing);
    a1.SetState(GRacerInfo::kState_Racing);
    a2.SetState(GRacerInfo::kState_Countdown);
    GRaceStatus &race = Race();
    // StateCheckFirst holds when exactly one of the selected racers is in the state. Two are
    // racing, so it fails for everyone, yet it holds for humans and for computer racers taken
    // apart, with one each.
    EXPECT_FALSE(race.StateCheckFirst(GRacerInfo::kState_Racing)) << "two racers";
    EXPECT_FALSE(race.StateCheckFirst(GRacerInfo::kState_Done)) << "nobody";
    EXPECT_TRUE(race.StateCheckFirst(GRacerInfo::kState_Countdown));
    EXPECT_TRUE(race.StateCheckFirst(GRacerInfo::kState_Racing, GRaceStatus::kWho_Human));
    EXPECT_TRUE(race.StateCheckFirst(GRacerInfo::kState_Racing, GRaceStatus::kWho_AI));
    EXPECT_FALSE(race.StateCheckAny(GRacerInfo::kState_Racing, 3)) << "3 selects nobody";
    // StateCheck asks whether all the selected racers are in the state. The human is; of the
    // computer racers one is still in the countdown.
    EXPECT_TRUE(race.StateCheck(GRacerInfo::kState_Racing, GRaceStatus::kWho_Human));
    EXPECT_FALSE(race.StateCheck(GRacerInfo::kState_Racing, GRaceStatus::kWho_AI));
    EXPECT_FALSE(race.StateCheckAll(GRacerInfo::kState_Racing));
    // Countdown is state 7, so a2 falls into the range 6 to 7, whose upper end is included.
    EXPECT_TRUE(race.StateRangeCheckAny(6, 7, GRaceStatus::kWho_AI));
    // Moves the racer still in the countdown on to racing, after which all three agree.
    race.StateCatchupAll(GRacerInfo::kState_Countdown, GRacerInfo::kState_Racing);
    EXPECT_TRUE(race.StateCheckAll(GRacerInfo::kState_Racing));
    EXPECT_STREQ(race.GetCacheName(), "GRaceStatus");
}

TEST_F(RaceStatusTest, OutOfRangeRacersSectorsTrapsAndTablesAreRefused) {
    Add(true);
    GRaceStatus &race = Race();
    EXPECT_EQ(race.GetRacerInfo(7), nullptr);
    EXPECT_EQ(race.GetRacerInfo(-1), nullptr);
    EXPECT_EQ(race.GetRacerInfo(1), nullptr) << "past the racers in use";
    // These calls return nothing to check. They are made to show that a racer or sector out of
    // range does no harm, and the getters below confirm that nothing was stored.
    race.ShowTurnIndicator(7, nullptr);
    race.HideTurnIndicator(7);
    race.SetSectorOwner(9, 1);
    race.SetSectorTime(0, 5.0f);
    race.SetSectorBestPoints(5, 5.0f);
    race.SetNumSectors(9);
    // A count of nine sectors is cut down to four rather than ignored.
    EXPECT_EQ(race.GetNumSectors(), 4u);
    // All bits set is the answer for a sector without an owner, since 0 is a racer's index.
    EXPECT_EQ(race.GetSectorOwner(9), 0xFFFFFFFFu);
    EXPECT_EQ(race.GetSectorTime(0), 0.0f);
    // The tables are addressed by lap and then racer, or by lap, checkpoint and racer. Lap 10,
    // racer 7 and checkpoint 16 lie outside them: the writes are dropped and the reads give 0.
    race.SetLapTime(10, 0, 5.0f);
    race.SetLapTime(0, 7, 5.0f);
    race.SetCheckpointTime(0, 16, 0, 5.0f);
    EXPECT_EQ(race.GetLapTime(10, 0, false), 0.0f);
    EXPECT_EQ(race.GetCheckpointTime(0, 16, 0), 0.0f);
    GRacerInfo *r = race.GetRacerInfo(0);
    r->NotifySpeedTrapTriggered(16, 50.0f);
    r->NotifySpeedTrapTriggered(-1, 50.0f);
    EXPECT_EQ(r->mStats.mLocal.mSpeedTrapsCrossed, 0);
    // A trap crossed again updates its speed, here from 50 to 60, without raising the number of
    // traps crossed.
    r->NotifySpeedTrapTriggered(3, 50.0f);
    r->NotifySpeedTrapTriggered(3, 60.0f);
    EXPECT_EQ(r->mStats.mLocal.mSpeedTrapsCrossed, 1) << "the same trap counts once";
    EXPECT_EQ(r->mStats.mLocal.mSpeedTrapSpeed[3], 60.0f);
    EXPECT_EQ(r->GetSectorDynamicTargetTime(4), 0.0f);
    EXPECT_EQ(r->GetSectorDynamicTargetTimeBaseOne(0), 0.0f);
    r->SetSectorDynamicTargetTime(9, 1.0f);
    // The setter counts sectors from 0 and the BaseOne getter from 1, so what is stored under 1 is
    // read back as 2. That is also why the BaseOne getter refuses 0.
    r->SetSectorDynamicTargetTime(1, 12.0f);
    EXPECT_EQ(r->GetSectorDynamicTargetTimeBaseOne(2), 12.0f);
    // Twenty crossings are reported, and the count stops at 16.
    for (int i = 0; i < 20; ++i)
        r->NotifyTollboothCrossed(float(i));
    EXPECT_EQ(r->mStats.mLocal.mTollboothsCrossed, 16);
    // A layout of 20 checkpoints is not routed.
    UMath::Vector4 points[22] = {};
    // The 20 checkpoints need 22 points with the start and the finish. The route is given up as a
    // whole: the flag is set and no segment is made, rather than the first checkpoints being used.
    race.DoDetermineRaceLength(20, points, points, false, 1, true, -1, false);
    EXPECT_TRUE(race.GetRaceRouteFlags() & GRaceStatus::kRoute_NoPath);
    EXPECT_EQ(race.GetNumRaceSegments(), 0);
}

TEST_F(RaceStatusTest, TheHurryUpTimerRepeatsTheFinishUntilStopped) {
    // The race must exist before the message is posted, as it is the race that takes it and starts
    // its timer.
    GRaceStatus &race = Race();
    Catch<MNotifyRaceFinished> finished("Gameplay");
    MStartHurryUpTimer(0.05f).Post(EventSys::Hash32("Gameplay"));
    EventSys::Flush(0);
    MStartHurryUpTimer(30.0f).Post(EventSys::Hash32("Gameplay"));
    EventSys::Flush(0);
    EXPECT_TRUE(race.mHurryUpTimer.IsRunning());
    EXPECT_FLOAT_EQ(race.mHurryUpTimer.GetTimeRemaining(), 0.05f) << "a second start changes nothing";
    // The 0.05 s run out with the third tick, and ticks 3, 4, 5 and 6 each post the finish, which
    // makes four messages.
    for (int i = 0; i < 6; ++i)
        Tick();
    // Out of time after three ticks, then once per tick.
    ASSERT_EQ(finished.mGot.size(), 4u);
    EXPECT_EQ(finished.mGot[0].fFinishType, static_cast<int>(GRaceStatus::kFinish_HurryUp));
    // Finishing stops the timer and with it the repeated message, so neither the flush nor the
    // next tick adds a fifth.
    race.Finish(GRaceStatus::kFinish_HurryUp);
    EventSys::Flush(0);
    EXPECT_FALSE(race.mHurryUpTimer.IsRunning()) << "finishing stops it";
    Tick();
    EXPECT_EQ(finished.mGot.size(), 4u);
}

// The event interface of the data layer as a multiplayer event answers it.
struct MultiplayerEvent : DALInterface {
    MultiplayerEvent() : DALInterface(DAL_INTERFACE_EVENT) {}
    // Answers the multiplayer question with 1 and refuses all other ids, leaving out untouched for
    // them.
    bool GetInt(int id, int &out, int, int, int) override {
        if (id != INT_EVENT_IS_MULTIPLAYER)
            return false;
        out = 1;
        return true;
    }
};

TEST_F(RaceStatusTest, AMultiplayerDragRaceStartsTheHurryUpAtThirtySeconds) {
    TypedRace drag(GRace::kRaceType_Drag_HeadsUp), circuit(GRace::kRaceType_Circuit_HeadsUp);
    MultiplayerEvent event;
    DALInterface *saved = gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT];
    gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT] = &event;
    ASSERT_EQ(DALInt(INT_EVENT_IS_MULTIPLAYER), 1);
    for (const TypedRace *race : {&circuit, &drag}) {
        mRace.reset();
        mRacers.clear();
        Sim::Internal::mTime = 0.0f;
        Race().mRaceParms = race->Get();
        Add(true);
        Catch<MStartHurryUpTimer> starts("Gameplay");
        Race().StartMasterTimer();
        // The ticks then land at 29.995, 30.005 and 30.015 s: one before the limit, one just after
        // it, and one more to show that the start is posted once.
        Sim::Internal::mTime = 29.99f;
        Tick(0.005f);
        EXPECT_TRUE(starts.mGot.empty());
        Tick(0.01f); // passes 30 s
        Tick(0.01f);
        // The same clock and the same multiplayer answer give no hurry-up in a circuit race, so
        // the race type decides.
        EXPECT_EQ(starts.mGot.size(), race == &drag ? 1u : 0u);
        if (!starts.mGot.empty()) {
            EXPECT_FLOAT_EQ(starts.mGot[0].fCountdownTime, 30.0f);
            EXPECT_TRUE(Race().mHurryUpTimer.IsRunning()) << "the race's own timer took it";
        }
    }
    gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT] = saved;
}

TEST_F(RaceStatusTest, SelectionSetNamesResolveWithThePrefixOnce) {
    // The suffix is added to each name that resolves. The prefix is left out for a name that
    // already has it and for the bare word SCENERY, whereas SCENERY_X merely begins alike and gets
    // the whole prefix. A want of null stands for a name that selects nothing.
    struct Case {
        const char *name;
        const char *want;
    } cases[] = {{"NONE", nullptr},
                 {"barriers", "SCENERY_GROUP_barriers_SD"},
                 {"SCENERY_GROUP_gates", "SCENERY_GROUP_gates_SD"},
                 {"SCENERY", "SCENERY_SD"},
                 {"SCENERY_X", "SCENERY_GROUP_SCENERY_X_SD"}};
    for (const Case &c : cases) {
        char out[64] = "";
        EXPECT_EQ(GPresentationController::ResolveSelectionSetName(c.name, out, sizeof(out)),
                  c.want != nullptr)
            << c.name;
        if (c.want) {
            EXPECT_STREQ(out, c.want);
        }
        // The second function gives the hash of the same resolved name, with all bits set in place
        // of a name that selects nothing.
        EXPECT_EQ(GPresentationController::ResolveSelectionSet(c.name),
                  c.want ? bStringHash(c.want) : 0xFFFFFFFFu);
    }
}

// Ranking.

TEST_F(RaceStatusTest, RankingRulesByVariant) {
    struct Setup {
        float pct, toStart, best, points;
        int reason;
    };
    // In most cases the winner's other figures are not better, so that the named rule has to
    // decide. A finisher at 90 % beats 95 % still driving, 500 points at 10 % beat 100 points at
    // 90 %, and a racer at 50 % without a best lap, marked by -1, loses to one at 10 % that has
    // one.
    struct Case {
        const char *what;
        int type;
        Setup a, b;
        bool aInFront;
    } cases[] = {
        {"nearer the start at 0 %",
         GRace::kRaceType_Circuit_HeadsUp,
         {0, 5, 0, 0, 0},
         {0, 12, 0, 0, 0},
         true},
        {"crossed the finish", GRace::kRaceType_Circuit_HeadsUp, {90, 0, 0, 0, 6}, {95, 0, 0, 0, 0}, true},
        {"no best lap", GRace::kRaceType_TimeAttack_HeadsUp, {50, 0, -1, 0, 0}, {10, 0, 70, 0, 0}, false},
        {"points", GRace::kRaceType_Drift_Solo_HeadsUp, {10, 0, 0, 500, 0}, {90, 0, 0, 100, 0}, true},
        {"no variant ranks by progress",
         GRace::kRaceType_Challenge,
         {30, 0, 0, 0, 0},
         {20, 0, 0, 0, 0},
         true},
    };
    for (const Case &c : cases) {
        TypedRace type(c.type);
        mRace.reset();
        mRacers.clear();
        Race().mRaceParms = type.Get();
        // b is added before a, so a racer that wins as a does so by the rule and not by coming
        // first in the list.
        GRacerInfo &b = Add(false), &a = Add(false);
        for (auto [r, s] : {std::pair<GRacerInfo *, Setup>{&a, c.a}, {&b, c.b}}) {
            r->mStats.mLocal.mPctRaceComplete = s.pct;
            r->mStats.mLocal.mDistanceToStartLine = s.toStart;
            r->mStats.mArbitrated.mBestLapTime = s.best;
            r->mStats.mArbitrated.mPointTotal = s.points;
            r->mStats.mArbitrated.mFinishReason = s.reason;
        }
        Race().CalculateRankings();
        EXPECT_EQ(a.GetRanking(), c.aInFront ? 1 : 2) << c.what;
        EXPECT_EQ(b.GetRanking(), c.aInFront ? 2 : 1) << c.what;
    }
    // Knocked out is last whatever the variant.
    for (int type : {0, 3, 6, 9, 12, 16, 19, 23, 26, 29, 36}) {
        TypedRace t(type);
        mRace.reset();
        mRacers.clear();
        Race().mRaceParms = t.Get();
        // The knocked-out racer has every advantage, being first in the list with 99 % and a
        // million points, and must still come second for each type tried.
        GRacerInfo &out = Add(false), &slow = Add(false);
        out.mStats.mLocal.mPctRaceComplete = 99.0f;
        out.mStats.mArbitrated.mPointTotal = 1e6f;
        out.mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_KnockedOut;
        slow.mStats.mLocal.mPctRaceComplete = 1.0f;
        Race().CalculateRankings();
        EXPECT_EQ(out.GetRanking(), 2) << type;
    }
}

TEST_F(RaceStatusTest, ComputerRanksSkipHumansAndGroupsRankApart) {
    TypedRace circuit(GRace::kRaceType_Circuit_HeadsUp);
    Race().mRaceParms = circuit.Get();
    // Completion falls in the order the racers are added, so the overall ranks before grouping are
    // simply 1 to 4.
    const float pct[] = {90, 80, 70, 60};
    GRacerInfo &ai1 = Add(false), &human = Add(true), &ai3 = Add(false), &ai4 = Add(false);
    GRacerInfo *all[] = {&ai1, &human, &ai3, &ai4};
    for (int i = 0; i < 4; ++i)
        all[i]->mStats.mLocal.mPctRaceComplete = pct[i];
    Race().CalculateRankings();
    EXPECT_EQ(human.GetRanking(), 2);
    // A human has computer rank 0 and leaves no gap: the racers ranked 1, 3 and 4 overall are
    // numbered 1, 2 and 3.
    EXPECT_EQ(human.GetAiRanking(), 0);
    EXPECT_EQ(ai1.GetAiRanking(), 1);
    EXPECT_EQ(ai3.GetAiRanking(), 2);
    EXPECT_EQ(ai4.GetAiRanking(), 3);
    // The last two move to group 1 and are ranked from 1 there, while ai1 and the human keep ranks
    // 1 and 2 in their own group. The human's rank stays at 2, so its change is 0.
    ai3.mStats.mLocal.mRacerGroup = ai4.mStats.mLocal.mRacerGroup = 1;
    Race().CalculateRankings();
    EXPECT_EQ(ai3.GetRanking(), 1);
    EXPECT_EQ(ai4.GetRanking(), 2);
    EXPECT_EQ(ai1.GetRanking(), 1);
    EXPECT_EQ(human.GetRanking(), 2);
    EXPECT_EQ(human.mRankChange, 0);
}

TEST_F(RaceStatusTest, SectorPercentsAndTheTimeGap) {
    GRaceStatus &race = Race();
    race.SetNumSectors(2);
    // The distances are the ends of the sectors, counted from the start, and each sector has an
    // equal share of the percentage. 500 m is half of the first, so 25 %; 2000 m is halfway from
    // 1000 to 3000, so 50 + 25 = 75 %. Beyond the last end it stays at 100 %.
    race.mSectorDistance[0] = 1000.0f;
    race.mSectorDistance[1] = 3000.0f;
    const std::pair<float, float> cases[] = {{500, 25}, {2000, 75}, {0, 0}, {3500, 100}};
    for (auto [d, want] : cases)
        EXPECT_FLOAT_EQ(race.GetSectorDistancePercent(d), want) << d;
    // Without sectors there is nothing to divide by, so the sign of the distance decides between 0
    // and 100 %.
    race.SetNumSectors(0);
    EXPECT_EQ(race.GetSectorDistancePercent(-1.0f), 0.0f);
    EXPECT_EQ(race.GetSectorDistancePercent(1.0f), 100.0f);
    // 40 % and 41 % of 5 km, the trailing car at 10 m/s: the 30 m/s floor.
    race.fRaceLength = 5000.0f;
    GRacerInfo &a = Add(false), &b = Add(false);
    a.mStats.mLocal.mPctRaceComplete = 41.0f;
    b.mStats.mLocal.mPctRaceComplete = 40.0f;
    // Car(1) is b, the trailing one. The gap is 1 % of 5000 m, or 50 m. At its own 10 m/s that
    // would be 5 s, but the floor of 30 m/s makes it 1.67 s.
    Car(1).mBody.mSpeed = 10.0f;
    float gap = 0.0f;
    ASSERT_TRUE(GRace::EstimateTimeAhead(gap, &a, &b));
    EXPECT_NEAR(gap, 50.0f / 30.0f, 1e-3f);
    // Far apart the percent times decide; at 100 % the last entry is read.
    a.mStats.mLocal.mPctRaceComplete = 100.0f;
    // The trailing racer is at 40 %, so the times at which both passed 40 % are compared: 23.5 -
    // 20 = 3.5 s.
    a.mStats.mLocal.mPercentTimes[40] = 20.0f;
    b.mStats.mLocal.mPercentTimes[40] = 23.5f;
    ASSERT_TRUE(GRace::EstimateTimeAhead(gap, &a, &b));
    EXPECT_FLOAT_EQ(gap, 3.5f);
    // The percent 100 would read past the entries used here, so index 99 serves instead: 61 - 60 =
    // 1 s.
    a.mStats.mLocal.mPctRaceComplete = b.mStats.mLocal.mPctRaceComplete = 100.0f;
    a.mStats.mLocal.mPercentTimes[99] = 60.0f;
    b.mStats.mLocal.mPercentTimes[99] = 61.0f;
    ASSERT_TRUE(GRace::EstimateTimeAhead(gap, &a, &b));
    EXPECT_FLOAT_EQ(gap, 1.0f);
    // At half a percent the trailing racer has no percent time to compare yet, so there is no
    // estimate.
    b.mStats.mLocal.mPctRaceComplete = 0.5f;
    EXPECT_FALSE(GRace::EstimateTimeAhead(gap, &a, &b));
    EXPECT_FALSE(GRace::EstimateTimeAhead(gap, nullptr, &b));
}

TEST_F(RaceStatusTest, LapTablesSumPlaceAndPickTheBestLap) {
    TypedRace circuit(GRace::kRaceType_Circuit_HeadsUp, 3, true);
    Race().mRaceParms = circuit.Get();
    Add(true);
    Add(false);
    GRaceStatus &race = Race();
    // The arguments are lap, racer and time, all counted from 0. Lap 2 is recorded before lap 1 to
    // leave a hole.
    race.SetLapTime(0, 0, 30.0f);
    race.SetLapTime(2, 0, 28.0f);
    // With true the laps up to this one are added up. A missing lap makes the sum 0 instead of a
    // total that is too small; once lap 1 is there it is 30 + 29 + 28 = 87.
    EXPECT_EQ(race.GetLapTime(2, 0, true), 0.0f) << "lap 1 unrecorded";
    race.SetLapTime(1, 0, 29.0f);
    EXPECT_FLOAT_EQ(race.GetLapTime(2, 0, true), 87.0f);
    EXPECT_FLOAT_EQ(race.GetBestLapTime(0), 28.0f);
    race.SetLapTime(0, 1, 31.0f);
    // Places on a lap go by its time: 30 s comes before the other racer's 31 s.
    EXPECT_EQ(race.GetLapPosition(0, 0, false), 1);
    EXPECT_EQ(race.GetLapPosition(0, 1, false), 2);
}

// The route, on networks built in code.

struct Finder {
    // Owns a path finder for the length of a test. The tests that work out a route keep one alive
    // while they do so, after the road world has started.
    Finder() { mFinder = static_cast<PathFinder *>(PathFinder::Construct(Sim::Param())); }
    ~Finder() { delete mFinder; }
    PathFinder *mFinder;
};

// A point on flat ground, with height 0. The same helper makes the directions, so P(0, 1) means
// facing +z.
UMath::Vector4 P(float x, float z) {
    return UMath::Vector4(x, 0.0f, z, 0.0f);
}

// An oval: the right-hand straight (x = 0, driven toward +z) in five 20 m
// segments from z = -50 to 50, a bend to the left-hand straight at x = -100
// and a bend back.
const char *kLoop = "rprofile 1  1 4 2  1 4 2\n"
                    "rnode 0 0 -50 0\nrnode 0 0 -30 0\nrnode 0 0 -10 0\nrnode 0 0 10 0\nrnode 0 0 30 0\n"
                    "rnode 0 0 50 0\nrnode -100 0 50 0\nrnode -100 0 -50 0\n"
                    "rroad\n"
                    "rsegment 0 1 road 0\nrsegment 1 2 road 0\nrsegment 2 3 road 0\nrsegment 3 4 road 0\n"
                    "rsegment 4 5 road 0\n"
                    "rsegment 5 6 road 0 curve 0 0 66.6667 0 0 66.6667\n"
                    "rsegment 6 7 road 0\n"
                    "rsegment 7 0 road 0 curve 0 0 -66.6667 0 0 -66.6667\n";

TEST(RaceRoute, PointToPointAndLoopingRoutesAndTheirLengths) {
    RoadWorld w(kLoop);
    ASSERT_TRUE(w.Start()) << w.mError;
    Finder finder;
    RaceTest::RaceData races("collection gameplay p2p parent race\nTemplate 0\nTemplateBinding 1\n"
                             "collection gameplay loop parent race\nTemplate 0\nTemplateBinding 1\n"
                             "IsLoopingRace 1\nNumLaps 3\n");
    // These tests have no fixture, so each keeps and restores the current race status itself.
    // Every block below has a race status of its own, which is destroyed before the next is made.
    GRaceStatus *saved = GRaceStatus::fObj;
    {
        GRaceStatus race;
        race.mRaceParms = races.Race("p2p");
        ASSERT_NE(race.mRaceParms, nullptr);
        // Start, two checkpoints and the finish up the right-hand straight (x = 0, +z).
        const UMath::Vector4 points[] = {P(0, -40), P(0, -20), P(0, 20), P(0, 40)};
        const UMath::Vector4 dirs[] = {P(0, 1), P(0, 1), P(0, 1), P(0, 1)};
        race.DoDetermineRaceLength(2, points, dirs, false, 1, true, 0, true);
        EXPECT_EQ(race.GetNumRaceSegments(), 3);
        EXPECT_EQ(race.GetRaceRouteFlags() & GRaceStatus::kRoute_NoPath, 0u);
        const float sum = race.mSegmentLengths[0] + race.mSegmentLengths[1] + race.mSegmentLengths[2];
        EXPECT_NEAR(sum, 80.0f, 0.5f);
        EXPECT_FLOAT_EQ(race.GetRaceLength(), sum);
        EXPECT_FLOAT_EQ(race.GetFirstLapLength(), sum);
        EXPECT_FLOAT_EQ(race.GetSubsequentLapLength(), sum);
        float d = -1.0f;
        ASSERT_TRUE(GRace::GetRaceDistanceAtPoint(d, UMath::Vector3(0, 0, -40)));
        EXPECT_NEAR(d, 0.0f, 0.5f) << "the start is at 0";
        // Halfway up, at z = 0, the car is 40 m from the start at z = -40.
        ASSERT_TRUE(GRace::GetRaceDistanceAtPoint(d, UMath::Vector3(0, 0, 0)));
        EXPECT_NEAR(d, 40.0f, 0.5f);
    }
    {
        GRaceStatus race;
        race.mRaceParms = races.Race("loop");
        ASSERT_TRUE(race.IsLoopingRace());
        // The grid 20 m behind the finish line, which is the lap line.
        const UMath::Vector4 points[] = {P(0, -20), P(0, 40), P(-100, 0), P(0, 0)};
        const UMath::Vector4 dirs[] = {P(0, 1), P(0, 1), P(0, -1), P(0, 1)};
        race.DoDetermineRaceLength(2, points, dirs, true, 3, true, -1, false);
        ASSERT_EQ(race.GetNumRaceSegments(), 4);
        EXPECT_EQ(race.GetRaceRouteFlags() & GRaceStatus::kRoute_NoPath, 0u);
        const float *L = race.mSegmentLengths;
        EXPECT_NEAR(L[0], 60.0f, 0.5f) << "start to checkpoint 1";
        EXPECT_NEAR(L[3], 40.0f, 0.5f) << "finish to checkpoint 1";
        EXPECT_FLOAT_EQ(race.GetSubsequentLapLength(), L[3] + L[1] + L[2]);
        EXPECT_FLOAT_EQ(race.GetFirstLapLength(), L[0] + L[1] + L[2]);
        EXPECT_FLOAT_EQ(race.GetRaceLength(),
                        race.GetFirstLapLength() + 2.0f * race.GetSubsequentLapLength());
        // Distances in a looping race are counted from the finish line, so a car on the grid, 20 m
        // short of it, reads nearly a full lap.
        const float lap = race.GetSubsequentLapLength();
        float d = -1.0f;
        ASSERT_TRUE(GRace::GetRaceDistanceAtPoint(d, UMath::Vector3(0, 0, -20)));
        EXPECT_NEAR(d, lap - 20.0f, 0.5f) << "the grid wraps behind the line";
        ASSERT_TRUE(GRace::GetRaceDistanceAtPoint(d, UMath::Vector3(0, 0, 10)));
        EXPECT_NEAR(d, 10.0f, 0.5f) << "past the line";
        // A position on the segment across the line spans lap - behind + ahead.
        const WRoadSegment *s = WRoadNetwork::GetSegment(2);
        float behind = 0.0f, ahead = 0.0f;
        ASSERT_TRUE(race.GetNodeRaceDistance(s->fNodeIndex[0], &behind));
        ASSERT_TRUE(race.GetNodeRaceDistance(s->fNodeIndex[1], &ahead));
        // The segment runs from z = -10 to z = 10, across the line, so its far end has the smaller
        // distance. Plain interpolation between the two would run backwards.
        ASSERT_GT(behind, ahead);
        ASSERT_TRUE(GRace::GetRaceDistance(d, 2, 0.25f, 1));
        EXPECT_NEAR(behind, lap - 10.0f, 0.5f);
        EXPECT_NEAR(ahead, 10.0f, 0.5f);
        // The span is 10 m up to the line plus 10 m after it. A quarter of those 20 m from lap -
        // 10 gives lap - 5; the remainder takes off a lap for positions beyond the line.
        EXPECT_NEAR(d, std::fmod(behind + 0.25f * (lap - behind + ahead), lap), 1e-3f);
    }
    {
        // A racer's completion follows its driver's road position along the route.
        GRaceStatus race;
        race.mRaceParms = races.Race("loop");
        const UMath::Vector4 points[] = {P(0, -20), P(0, 40), P(-100, 0), P(0, 0)};
        const UMath::Vector4 dirs[] = {P(0, 1), P(0, 1), P(0, -1), P(0, 1)};
        race.DoDetermineRaceLength(2, points, dirs, true, 3, true, -1, false);
        // Stands in for the car's driver and supplies the road position from which the race reads
        // the completion.
        struct Driver : IVehicleAI {
            explicit Driver(UCOM::Object *o) : IVehicleAI(o) {}
            void SetDriverStyle(DriverStyle) override {}
            bool GetForceBrakeLightsOn() const override { return false; }
            WRoadNav *GetDriveToNav() override { return &mNav; }
            WRoadNavWithCookies mNav;
        };
        Log log;
        Fakes::TraceCar car(log);
        Driver driver(&car);
        GRacerInfo &racer = *race.AddSimablePlayer(&car.mSimable);
        racer.StartRace();
        // The race starts on the grid at z = -20, so the two positions are 20 m and 40 m into the
        // race. The completion counts from the grid, unlike the lap distance above, which counts
        // from the line. Checkpoint 1 at z = 40 is then 40 m and 20 m away.
        for (float z : {0.0f, 20.0f}) {
            // The position is set and the trail updated before the completion is worked out, as
            // UpdatePctComplete reads what the driver's navigation holds at that moment.
            driver.mNav.SetNavType(WRoadNav::kTypeDirection);
            driver.mNav.InitAtPoint(UMath::Vector3(0, 0, z), UMath::Vector3(0, 0, 1), true, 0.0f);
            driver.mNav.UpdateCookieTrail(1.0f);
            racer.UpdatePctComplete();
            EXPECT_NEAR(racer.mStats.mLocal.mPctRaceComplete, 100.0f * (z + 20.0f) / race.GetRaceLength(),
                        0.05f)
                << z;
            EXPECT_NEAR(racer.mStats.mLocal.mDistToNextCheckpoint, 40.0f - z, 0.5f) << z;
        }
        EXPECT_GT(racer.mStats.mLocal.mPctRaceCompleteHighWaterMark, 0.0f);
    }
    GRaceStatus::fObj = saved;
}

TEST(RaceRoute, AShortcutIsStretchedToTheLengthOfTheLongWay) {
    // A straight (road 0) that forks at z = 50 into a short cut (road 1) and a
    // long way round (road 2), both back on the straight at z = 100.
    const std::string roads =
        "rprofile 1  1 4 2  1 4 2\n"
        "rnode 0 0 0 0\nrnode 0 0 50 0\nrnode 0 0 100 0\nrnode 0 0 150 0\n"
        "rnode -10 0 60 0\nrnode -10 0 90 0\nrnode -80 0 60 0\nrnode -80 0 90 0\n"
        "rroad\nrroad\nrroad\n"
        "rsegment 0 1 road 0\n"
        "rsegment 1 4 road 1 decision\nrsegment 4 5 road 1\nrsegment 5 2 road 1 decision\n"
        "rsegment 2 3 road 0\n"
        "rsegment 1 6 road 2 decision\nrsegment 6 7 road 2\nrsegment 7 2 road 2 decision\n";
    // Taken as straight lines, the cut from (0, 50) to (0, 100) is about 58 m (segments 1 to 3)
    // and the long way about 191 m (segments 5 to 7). The scale expected for the cut is therefore
    // near 3.3.
    RoadWorld w(roads);
    ASSERT_TRUE(w.Start()) << w.mError;
    Finder finder;
    MarkerRace markers;
    GRaceStatus *saved = GRaceStatus::fObj;
    GRaceStatus race;
    // The marker lies on the cut's middle segment, which runs along x = -10 from z = 60 to 90. It
    // has to be added before Build makes the race from the markers.
    markers.mShortcuts.push_back(markers.Marker(-10, 75));
    race.mRaceParms = markers.Build();
    ASSERT_NE(race.mRaceParms, nullptr);
    // No checkpoints, just the start and the finish, both on the straight outside the fork.
    const UMath::Vector4 points[] = {P(0, 10), P(0, 140)};
    const UMath::Vector4 dirs[] = {P(0, 1), P(0, 1)};
    race.DoDetermineRaceLength(0, points, dirs, false, 1, false, 0, true);
    ASSERT_EQ(race.GetRaceRouteFlags() & GRaceStatus::kRoute_NoPath, 0u);
    const WRoad *shortcut = WRoadNetwork::GetRoad(1);
    ASSERT_NE(shortcut, nullptr);
    EXPECT_GT(shortcut->GetScale(), 2.0f) << "the cut is stretched toward the long way";
    // The stretched cut covers as much race as the long way (8.8 fixed point: within 0.2 m).
    auto length = [](int from, int to) {
        float sum = 0.0f;
        for (int i = from; i <= to; ++i)
            sum += WRoadNetwork::GetSegment(i)->GetLength();
        return sum;
    };
    // The cut's segments keep their real length, and the road's scale makes up the difference. A
    // racer on either way thus gains the same race distance by the time the ways join.
    const float longWay = length(5, 7);
    EXPECT_NEAR(shortcut->GetScale() * length(1, 3), longWay, 0.5f);
    EXPECT_FLOAT_EQ(WRoadNetwork::GetRoad(2)->GetScale(), 1.0f) << "the long way keeps its scale";
    float far = 0.0f;
    ASSERT_TRUE(race.GetNodeRaceDistance(2, &far));
    // The fork is 40 m from the start at z = 10, and the joining point lies a whole long way
    // further, about 231 m. Measured along the unstretched cut it would be about 98 m.
    EXPECT_NEAR(far, 40.0f + longWay, 1.0f);
    GRaceStatus::fObj = saved;
}

TEST(RaceRoute, PlaneDistancesAndShortcutLookups) {
    // The normal need not have length 1: the product with (0, 2, 0) is 6 and is divided by the
    // normal's length of 2. The second function drops the sign, so a point 3 m below the plane
    // gives 3 as well.
    EXPECT_FLOAT_EQ(GRace::SignedDistanceToPlane(UMath::Vector3(5, 3, 1), UMath::Vector3(0, 0, 0),
                                                 UMath::Vector3(0, 2, 0)),
                    3.0f);
    EXPECT_FLOAT_EQ(
        GRace::DistanceToPlane(UMath::Vector3(5, -3, 1), UMath::Vector3(0, 0, 0), UMath::Vector3(0, 2, 0)),
        3.0f);
    GRaceStatus *saved = GRaceStatus::fObj;
    GRaceStatus race;
    // 255 stands for no shortcut, here for a negative number and for one past the pairs that
    // exist.
    EXPECT_EQ(race.GetSideRouteShortcutNumber(-1), 255);
    EXPECT_EQ(race.GetShortcutPair(32), 255);
    EXPECT_TRUE(race.IsRevealed(0)) << "shortcuts are revealed until a race hides them";
    GRaceStatus::fObj = saved;
}

} // namespace

namespace {

// The marker at the next checkpoint: shown at the trigger, in the render
// axes, for a race whose checkpoints are visible; taken down with no trigger
// or in a race that hides them. The loading check waits for the car loader.
TEST_F(RaceStatusTest, TheNextCheckpointsMarkerStandsAtItsTriggerWhereTheRaceShowsCheckpoints) {
    RaceTest::RaceData races("collection gameplay shown parent race\nTemplate 0\nTemplateBinding 1\n"
                             "CheckpointsVisible 1\n"
                             "collection gameplay hidden parent race\nTemplate 0\nTemplateBinding 1\n"
                             "collection gameplay gate parent trigger\nTemplate 0\nTemplateBinding 6\n"
                             "Position 10 20 3\nWidth 8\n");
    races.Manager().BeginGameplay();
    // The trigger is looked up by the key of its name, after BeginGameplay has made the objects
    // from the data.
    GTrigger *gate = FindObject<GTrigger>(Attrib::StringToKey("gate"));
    ASSERT_NE(gate, nullptr);
    Race().mRaceParms = races.Race("shown");
    ASSERT_NE(Race().mRaceParms, nullptr);
    Race().SetNextCheckpointPos(gate);
    EXPECT_EQ(Race().GetNextCheckpoint(), gate);
    ASSERT_NE(Race().mCheckpointModel, nullptr);
    const bMatrix4 *m = Race().mCheckpointModel->GetMatrix();
    ASSERT_NE(m, nullptr);
    // The position given in the data appears unchanged in the matrix, and the first axis has
    // length 1: the trigger's width of 8 does not scale the marker.
    EXPECT_FLOAT_EQ(m->v3.x, 10.0f);
    EXPECT_FLOAT_EQ(m->v3.y, 20.0f);
    EXPECT_FLOAT_EQ(m->v3.z, 3.0f);
    EXPECT_FLOAT_EQ(m->v0.x, 1.0f);
    // Setting the same checkpoint again must keep the same model rather than make another.
    WorldModel *first = Race().mCheckpointModel;
    Race().SetNextCheckpointPos(gate);
    EXPECT_EQ(Race().mCheckpointModel, first) << "made once";
    Race().SetNextCheckpointPos(nullptr);
    EXPECT_EQ(Race().mCheckpointModel, nullptr);
    EXPECT_EQ(Race().GetNextCheckpoint(), nullptr);
    Race().mRaceParms = races.Race("hidden");
    Race().SetNextCheckpointPos(gate);
    EXPECT_EQ(Race().mCheckpointModel, nullptr);
    // Hiding checkpoints affects the marker alone. The race still knows which one is next.
    EXPECT_EQ(Race().GetNextCheckpoint(), gate);

    // A script waiting for the load hears of its end once the car loader is done too.
    Catch<MLoadingComplete> loaded("Gameplay");
    Race().NotifyScriptWhenLoaded();
    // The loader's flag is set by hand to stand for a load in progress. While it is set, a tick
    // posts nothing and the script stays marked as waiting; the first tick after it clears posts
    // one message and ends the wait.
    TheCarLoader.LoadingInProgress = 1;
    Tick();
    EXPECT_TRUE(loaded.mGot.empty());
    EXPECT_TRUE(Race().GetIsScriptWaitingForLoading());
    TheCarLoader.LoadingInProgress = 0;
    Tick();
    EXPECT_EQ(loaded.mGot.size(), 1u);
    EXPECT_FALSE(Race().GetIsScriptWaitingForLoading());
    // The race still points at the gate as its next checkpoint, so it is destroyed before
    // EndGameplay takes the objects away.
    mRace.reset();
    races.Manager().EndGameplay();
}

} // namespace

namespace {

// A racer's driver that keeps what the race hands it, and a human driver
// that counts its resets.
class PreparedDriver : public IRacer {
public:
    explicit PreparedDriver(UCOM::Object *o) : IRacer(o) {}
    // Keeps a copy, so the test can read the values after the call and count how often it was
    // made.
    void PrepareForRace(const RacePreparationInfo &info) override { mGot.push_back(info); }
    void StartRace(DriverStyle) override {}
    void QuitRace() override {}
    std::vector<RacePreparationInfo> mGot;
};
class HumanDriver : public IHumanAI {
public:
    explicit HumanDriver(UCOM::Object *o) : IHumanAI(o) {}
    bool GetAiControl() const override { return false; }
    void ResetVehicle() override { ++mResets; }
    int mResets = 0;
};
// The car is the base class and is built before its members, so both drivers can attach themselves
// to it through this.
struct DrivenCar : Fakes::TraceCar {
    explicit DrivenCar(Fakes::Log &log) : Fakes::TraceCar(log), mDriver(this), mHuman(this) {}
    PreparedDriver mDriver;
    HumanDriver mHuman;
};

// A restart hands the saved start to the car's driver; a reset puts a local
// human's car back at its last place on the road, and nobody else's.
TEST_F(RaceStatusTest, ARestartHandsTheStartToTheDriverAndAResetGoesBackToTheRoad) {
    Fakes::Log log;
    DrivenCar car(log);
    GRaceStatus &race = Race();
    GRacerInfo *r = race.AddSimablePlayer(&car.mSimable);
    ASSERT_NE(r, nullptr);
    // The position and direction go in through the call, while speed and heat are set on the
    // record. RestoreStartPosition has to hand over all four in a single preparation.
    r->ForceStartPosition(UMath::Vector3(1, 2, 3), UMath::Vector3(0, 0, 1));
    r->mSavedSpeed = 12.0f;
    r->mSavedHeatLevel = 2.5f;
    r->RestoreStartPosition();
    ASSERT_EQ(car.mDriver.mGot.size(), 1u);
    const RacePreparationInfo &got = car.mDriver.mGot[0];
    EXPECT_EQ(got.Position.y, 2.0f);
    EXPECT_EQ(got.Direction.z, 1.0f);
    EXPECT_EQ(got.Speed, 12.0f);
    EXPECT_EQ(got.HeatLevel, 2.5f);
    EXPECT_EQ(got.Flags, 1u);

    // The two fields a reset relies on. They are filled by hand because no update runs here to
    // record the road.
    r->mLastOnRoadPosition = UMath::Vector3(4, 0, 5);
    r->mLastOnRoadDirection = UMath::Vector3(1, 0, 0);
    r->ResetToRoad();
    EXPECT_EQ(car.mHuman.mResets, 0) << "a racer of no local opponent";
    // The manager is shared, so it is emptied before the local human is added. With that opponent
    // set, the same reset call now has an effect.
    GOpponentManager::sOpponentManager->RemoveAllOpponents();
    r->SetOpponent(GOpponentManager::sOpponentManager->CreateLocalHuman("me", 0));
    // Emptied so that the first entry is the first thing the reset does to the car: setting the
    // position must come before anything else.
    log.clear();
    r->ResetToRoad();
    EXPECT_EQ(car.mHuman.mResets, 1);
    ASSERT_FALSE(log.empty());
    // Searching backwards from position 0 can match only at the beginning, so this checks what the
    // entry starts with.
    EXPECT_EQ(log[0].rfind("SetResetPosition", 0), 0u) << log[0];
    // The racer lets go of its opponent before the manager removes it, so that it does not keep a
    // pointer to one that is gone.
    r->SetOpponent(nullptr);
    GOpponentManager::sOpponentManager->RemoveAllOpponents();
}

// Racers added without a name get one: their character's in a career race,
// else a random racer name that no other racer has, else a numbered debug name.
TEST_F(RaceStatusTest, ARacerWithoutANameTakesItsCharactersOrARandomOne) {
    RaceTest::RaceData data("collection gameplay rival parent character\nTemplate 0\nTemplateBinding 4\n"
                            "RacerName RIVAL_NAME\n");
    data.Manager().BeginGameplay();
    GCharacter *rival = FindObject<GCharacter>(Attrib::StringToKey("rival"));
    ASSERT_NE(rival, nullptr);
    // No racer names among the texts: numbered names, 1 to 15 and round again.
    std::vector<std::string> debug;
    // Each name comes from a new race status, yet the numbers go on from one to the next, so the
    // counter is not part of the race status.
    for (int i = 0; i < 16; ++i) {
        GRaceStatus status;
        debug.push_back(status.AddRacer(nullptr)->GetName());
    }
    // Racers added earlier may have moved the counter, so the first number is read rather than
    // assumed. From 14, for example, the sequence is 14, 15, 1, 2.
    const int first = std::atoi(debug[0].c_str() + std::strlen("debug racer "));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(debug[static_cast<size_t>(i)], "debug racer " + std::to_string((first - 1 + i) % 15 + 1));
    std::vector<TestSupport::LanguageText> texts = {{bStringHash("RIVAL_NAME"), "Rival"}};
    // All 162 labels exist, but they hold three different texts. Picking different labels is thus
    // not enough for different names; the texts themselves have to be compared.
    for (int i = 0; i < 162; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "RACERNAME_%03d", i);
        texts.push_back({bStringHash(label), "Name " + std::to_string(i % 3)});
    }
    TestSupport::LanguageTable table(texts);
    {
        GRaceStatus status;
        status.SetRaceContext(GRace::kRaceContext_Career);
        // The character's RacerName is a label, and the racer gets the text the table holds for
        // it.
        EXPECT_STREQ(status.AddRacer(rival)->GetName(), "Rival");
        // Three names for the other three racers, one each.
        std::vector<std::string> names;
        for (int i = 0; i < 3; ++i)
            names.push_back(status.AddRacer(nullptr)->GetName());
        // The names are drawn at random, so they are sorted before the comparison. Each of the
        // three must turn up once.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Name 0", "Name 1", "Name 2"}));
    }
    {
        GRaceStatus status;
        status.SetRaceContext(GRace::kRaceContext_QuickRace);
        // The same character is passed in, but outside a career race its name is not used and the
        // racer gets one of the random names.
        EXPECT_EQ(std::string(status.AddRacer(rival)->GetName()).rfind("Name ", 0), 0u)
            << "a quick race names no character";
    }
    data.Manager().EndGameplay();
}

} // namespace
