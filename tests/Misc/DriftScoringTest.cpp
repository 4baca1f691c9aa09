// Drift scoring on a test racer's car: slip thresholds by input device,
// spin-outs, sections linking or breaking drifts, the one-off high-speed
// bonus and the scaled views of the score.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Generated/Messages/MMiscSound.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Input/ISteeringWheel.hpp"
#include "Misc/DriftScoring.hpp"
#include "Sim/common/Sim.hpp"
#include "Support/GameFakes.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/RoadSupport.hpp"
#include "eventsys/EventSys.hpp"

namespace {

using Fakes::Log;

constexpr float kTick = 1.0f / 60.0f;

// Slip is kept in turns, not degrees: 90 degrees is 0.25.
float Turns(float degrees) {
    return degrees / 360.0f;
}

// Reports itself connected and otherwise does nothing. Pointing a player's mWheel at it is what
// makes that player a wheel user.
struct Wheel : UCOM::Object, ISteeringWheel {
    Wheel() : UCOM::Object(1), ISteeringWheel(this) {}
    void UpdateForces(IPlayer *) override {}
    void ReadInput(float *) override {}
    bool IsConnected() override { return true; }
    int GetWheelType() override { return 0; }
    int GetSteeringType() override { return 0; }
    bool HasGatedShifter() override { return false; }
    bool IsGatedShifterActive() override { return false; }
    bool HasClutch() override { return false; }
};

// A player's drifting car with a driving aid, racing in a drift race.
struct DriftCar : Fakes::TraceCar {
    struct AI : IVehicleAI {
        explicit AI(UCOM::Object *o) : IVehicleAI(o) {}
        void SetDriverStyle(DriverStyle) override {}
        bool GetForceBrakeLightsOn() const override { return false; }
    };
    explicit DriftCar(Log &log) : Fakes::TraceCar(log), mAI(this), mMe(log, true, 0) {
        // Done in the constructor body because it joins the player to the car, and both must exist
        // by then.
        Fakes::Drive(mMe, *this);
    }
    AI mAI;
    Fakes::PlayerEntity mMe;
};

// Puts one car into a drift race and scores it with a separate scorer, mScorer, rather than the
// racer's own. Tests can therefore feed ticks by hand without updating the race.
class DriftScoringTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        Sim::Internal::mTime = 0.0f;
        // The global race pointer is kept before the test's race is built, so that TearDown can
        // put it back once that race is gone.
        mSaved = GRaceStatus::fObj;
        mRace = std::make_unique<GRaceStatus>();
        mRace->mRaceParms = mDrift.Get();
        mCar = std::make_unique<DriftCar>(mLog);
        mRacer = mRace->AddSimablePlayer(&mCar->mSimable);
        mRacer->mStats.mLocal.mPctRaceComplete = 10.0f;
        // The section maxima are static and outlive a test, so they are set afresh here. With
        // 3000, a score point shows as one scaled point.
        for (int s = 0; s < DriftScoring::kMaxSections; ++s)
            DriftScoring::SetMaxScoreForSection(s, 3000);
        mScorer.Reset();
        // Has to follow Reset, which turns the use of sections back on. Without it, drifting
        // outside a section would not engage at all.
        DriftScoring::UseSectionsInDrift(false);
    }
    void TearDown() override {
        // The car goes before the race it was added to, and the global pointer is restored only
        // when both are destroyed.
        mCar.reset();
        mRace.reset();
        GRaceStatus::fObj = mSaved;
        EventSys::ClearQueues(-1);
    }
    // Ticks of sliding at a slip (degrees) and speed.
    void Slide(float degrees, float speed, int ticks) {
        // Slip is written before each step and the score is updated after it, so the scorer sees
        // the speed and slip of the same tick. Sixty ticks make one second.
        for (int i = 0; i < ticks; ++i) {
            mCar->mVehicle.mSlip = Turns(degrees);
            mCar->Step(speed, kTick);
            mScorer.UpdateScore(kTick, &mCar->mVehicle, false);
        }
    }
    int Flashers() {
        int n = 0;
        // Reading the recorded events also empties them, so a second call counts only the flashers
        // raised since the first.
        for (const std::string &name : EventTest::FlushRecorded(0))
            n += name == "EFlasherGeneric" ? 1 : 0;
        return n;
    }

    // Holds the race description that mRace points to, so it must live longer than the race.
    // TearDown destroys the race while this member still exists.
    struct DriftRace {
        DriftRace() { mSummary.mIndex.mRaceType = GRace::kRaceType_Drift_Solo_HeadsUp; }
        const GRaceParameters *Get() const { return &mSummary.mRace; }
        RaceTest::SummaryRace mSummary;
    } mDrift;
    Log mLog;
    std::unique_ptr<GRaceStatus> mRace;
    std::unique_ptr<DriftCar> mCar;
    GRacerInfo *mRacer = nullptr;
    DriftScoring mScorer;
    GRaceStatus *mSaved = nullptr;
};

TEST_F(DriftScoringTest, EightDegreesScoresWithAWheelNotWithAPadTenWithBoth) {
    Wheel wheel;
    struct Case {
        float degrees;
        bool onWheel;
        float speed;
        bool scores;
    } cases[] = {{8, true, 20, true},
                 {8, false, 20, false},
                 {10, false, 20, true},
                 {10, true, 20, true},
                 {10, false, 4.9f, false}};
    for (const Case &c : cases) {
        mScorer.Reset();
        DriftScoring::UseSectionsInDrift(false);
        mCar->mMe.mPlayer.mWheel = c.onWheel ? &wheel : nullptr;
        Slide(c.degrees, c.speed, 30);
        EXPECT_EQ(mScorer.IsEngaged(), c.scores) << c.degrees << " " << c.onWheel;
        // The last drift of the last chain is the one in progress, so it must hold points exactly
        // when the car is engaged.
        EXPECT_EQ(mScorer.GetChains().back().driftPoints.back() > 0, c.scores)
            << c.degrees << " " << c.onWheel;
    }
    // The wheel is a local object, so the player must not keep its address after the test.
    mCar->mMe.mPlayer.mWheel = nullptr;
}

TEST_F(DriftScoringTest, ASpinOutEndsTheChainAndBlocksDriftingForASecond) {
    RoadWorld w(OvalRoads());
    ASSERT_TRUE(w.Start()) << w.mError;
    // Body and simable both carry a position, and both are moved onto the road so that the car's
    // heading can be compared with the road's direction.
    mCar->mBody.mPosition = mCar->mSimable.mPosition = UMath::Vector3(0, 0, -20);
    Slide(20, 20, 30);
    ASSERT_TRUE(mScorer.IsEngaged());
    // The nose turns back against the road while the car slides on along it.
    mCar->mBody.mForward = UMath::Vector3(0, 0, -1);
    // Slide is not used here, as its step would drive the car; slip and velocity are set by hand
    // to keep it moving forwards while the nose points back.
    mCar->mVehicle.mSlip = Turns(20);
    mCar->mSimable.mVelocity = UMath::Vector3(0, 0, 20);
    mScorer.UpdateScore(kTick, &mCar->mVehicle, false);
    EXPECT_FALSE(mScorer.IsEngaged());
    ASSERT_EQ(mScorer.GetReport().numberOfDriftChains, 1u);
    EXPECT_EQ(mScorer.GetReport().numberOfSpinOuts, 1u);
    EXPECT_EQ(mScorer.GetReport().bestDriftInScore->reason, DriftChainInfo::kSPAN_OUT);
    mCar->mBody.mForward = UMath::Vector3(0, 0, 1);
    int blocked = 0;
    // Counts the ticks until drifting is possible again. The limit of 120 ends the loop after two
    // seconds if it never is. About 60 ticks are expected, give or take two.
    for (int i = 0; i < 120 && !mScorer.IsEngaged(); ++i, ++blocked) {
        mCar->mSimable.mVelocity = UMath::Vector3(0, 0, 20);
        mScorer.UpdateScore(kTick, &mCar->mVehicle, false);
    }
    EXPECT_TRUE(mScorer.IsEngaged());
    EXPECT_NEAR(static_cast<float>(blocked) * kTick, 1.0f, 2.0f * kTick);
}

TEST_F(DriftScoringTest, InsideASectionDirectionChangesLinkDriftsOutsideTheyBreakTheChain) {
    mScorer.Reset(); // sections in use
    Slide(20, 20, 10);
    EXPECT_FALSE(mScorer.IsEngaged()) << "outside every section nothing engages";
    // Entering the section is what lets the next slide engage, and it also opens lap 0 in the
    // report.
    mScorer.DriftSectionEntered(0, 2.0f);
    EXPECT_EQ(mScorer.mCurrentLapIndex, 0);
    Slide(20, 20, 30);
    ASSERT_TRUE(mScorer.IsEngaged());
    Slide(-20, 20, 30); // the other way, inside the section: linked
    EXPECT_TRUE(mScorer.IsEngaged());
    EXPECT_EQ(mScorer.GetChains().size(), 1u);
    EXPECT_EQ(mScorer.mDriftDirection, DriftScoring::kRIGHT);
    mScorer.DriftSectionExited(0);
    Slide(20, 20, 1); // back the first way, outside: broken
    EXPECT_FALSE(mScorer.IsEngaged());
    // The broken chain is closed and a new one opened behind it, so there are two chains while the
    // report counts just the finished one.
    ASSERT_EQ(mScorer.GetChains().size(), 2u);
    const DriftScoreReport &report = mScorer.GetReport();
    ASSERT_EQ(report.numberOfDriftChains, 1u);
    const DriftLapReport *lap = const_cast<DriftScoreReport &>(report).GetDriftLapReport(0);
    ASSERT_NE(lap, nullptr);
    ASSERT_NE(const_cast<DriftLapReport *>(lap)->GetDriftSectionReport(0), nullptr);
    EXPECT_GT(report.totalPoints, 0u);
    // All points were made in a single lap, so that lap's total equals the whole.
    EXPECT_EQ(report.totalPoints, lap->totalScoreAtThisLap);
    EXPECT_EQ(mScorer.GetNumberOfDriftSections(), 1);
}

TEST_F(DriftScoringTest, TheHighSpeedBonusIsGivenOncePerRun) {
    // Events left over from the setup are dropped, so that the flashers counted below come from
    // this slide alone.
    EventSys::ClearQueues(-1);
    EventTest::FlushRecorded(0);
    Slide(20, 40, 20); // 89 mph
    EXPECT_TRUE(mScorer.mHighSpeedBonusAwarded);
    EXPECT_EQ(Flashers(), 1);
    const uint32_t first = mScorer.GetChains().back().driftPoints.back();
    // A score point is five internal points. At a maximum of 3000, the bonus of 250 is worth 250
    // score points, so the drift holds at least 1250.
    EXPECT_GE(first, DriftScoring::GetUnscaledPoints(250.0f) * 5u);
    // Two seconds without slip close the chain. The bonus flag survives this, which is why the
    // faster slide that follows raises no flasher.
    Slide(0, 40, 120); // the chain times out
    EXPECT_FALSE(mScorer.IsEngaged());
    Slide(20, 50, 20); // a faster start
    EXPECT_TRUE(mScorer.IsEngaged());
    EXPECT_EQ(Flashers(), 0);
    mScorer.Reset();
    // Reset has switched sections on again, so they are switched off before sliding.
    DriftScoring::UseSectionsInDrift(false);
    Slide(20, 40, 2);
    EXPECT_EQ(Flashers(), 1) << "a new run may earn it again";
}

TEST_F(DriftScoringTest, ScaledScoresRoundUpAndChainsOfNoPointsLeaveNoTrace) {
    DriftScoring::SetMaxScoreForSection(0, 15000);
    DriftScoring::SetMaxScoreForSection(9, 1); // ignored
    EXPECT_EQ(DriftScoring::GetMaxScore(), 15000);
    // With the maximum at 15000, 61 points scale to 61 * 3000 / 15000 = 12.2. The current total is
    // rounded up to 13, while the plain total keeps its fraction.
    mScorer.AwardExternalPoints(61);
    EXPECT_FLOAT_EQ(mScorer.GetTotalScoreScaled(), 12.2f);
    EXPECT_FLOAT_EQ(mScorer.GetCurrentTotalScoreScaled(), 13.0f);
    EXPECT_EQ(DriftScoring::GetUnscaledPoints(3000.0f), 15000u);
    // A maximum of 0 must give a score of 0 instead of a division by zero.
    DriftScoring::SetMaxScoreForSection(0, 0);
    EXPECT_EQ(mScorer.GetTotalScoreScaled(), 0.0f);
    // Four internal points round down to none: no chain in the report.
    mScorer.mDriftChains.back().driftPoints.back() = 4;
    // Finalising closes the open chain. Its four internal points are less than one score point, so
    // the total stays at 61, and later slides no longer engage.
    mScorer.Finalize();
    EXPECT_EQ(mScorer.GetReport().numberOfDriftChains, 0u);
    EXPECT_EQ(mScorer.GetTotalScore(), 61u);
    Slide(20, 20, 10);
    EXPECT_FALSE(mScorer.IsEngaged()) << "finalised";
}

// The event interface of the data layer answering whether the race is a practice.
struct PracticeEvent : DALInterface {
    PracticeEvent() : DALInterface(DAL_INTERFACE_EVENT) {}
    // Answers a single question and returns false for others, leaving the output untouched.
    bool GetInt(int id, int &out, int, int, int) override {
        if (id != INT_EVENT_IS_PRACTICE_RACE)
            return false;
        out = mPractice;
        return true;
    }
    int mPractice = 0;
};

TEST_F(DriftScoringTest, FeedbackTriggersRateTheScoreAgainstTheirShareOfTheMaximum) {
    PracticeEvent event;
    // The interface table is global and the replacement is local, so the old entry must be put
    // back before the test returns.
    DALInterface *saved = gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT];
    gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT] = &event;
    Catch<MMiscSound> sounds("PlayerDriftProgress");
    // Maximum 3000 shown as 3000; a trigger at 50 % wants 1500.
    const struct {
        uint32_t points;
        // Ratings follow the share of the wanted 1500 points: 1650 is 110 % and rates 1, 1200 is
        // 80 % and rates 2, 750 is 50 % and rates 3. One point less drops to the next rating, and
        // 4 is the lowest.
        int rating;
    } cases[] = {{1650, 1}, {1649, 2}, {1200, 2}, {750, 3}, {749, 4}, {0, 4}};
    for (const auto &c : cases) {
        mScorer.Reset();
        mScorer.AwardExternalPoints(c.points);
        sounds.mGot.clear();
        mScorer.DriftFeedbackTriggerEntered(0, 50.0f, &mCar->mSimable);
        ASSERT_EQ(sounds.mGot.size(), 1u) << c.points;
        EXPECT_EQ(sounds.mGot[0].fSoundID, c.rating) << c.points;
    }
    // Nothing in a practice race, nor for a car without a racer.
    event.mPractice = 1;
    sounds.mGot.clear();
    mScorer.DriftFeedbackTriggerEntered(0, 50.0f, &mCar->mSimable);
    event.mPractice = 0;
    // This car was not added to the race, so no racer can be found for it.
    Fakes::Car stranger(mLog);
    mScorer.DriftFeedbackTriggerEntered(0, 50.0f, &stranger.mSimable);
    EXPECT_TRUE(sounds.mGot.empty());
    gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT] = saved;
}

TEST_F(DriftScoringTest, TheRacerTakesTheScaledTotalInADriftRace) {
    mRacer->SetState(GRacerInfo::kState_Racing);
    // The racer's own scorer is used here, so it needs the same reset and switch as mScorer got in
    // the setup.
    mRacer->mDriftScoring.Reset();
    DriftScoring::UseSectionsInDrift(false);
    // Slide would feed mScorer instead. Here the race update does the scoring, and the simulation
    // time is moved on by hand along with it.
    for (int i = 0; i < 60; ++i) {
        mCar->mVehicle.mSlip = Turns(20);
        mCar->Step(20.0f, kTick);
        Sim::Internal::mTime += kTick;
        mRace->Update(kTick);
    }
    EXPECT_TRUE(mRacer->mDriftScoring.IsEngaged());
    EXPECT_GT(mRacer->mStats.mArbitrated.mPointTotal, 0.0f);
    // The drift is still running, so the total taken by the racer must be the current one, which
    // includes points of the open chain.
    EXPECT_EQ(mRacer->mStats.mArbitrated.mPointTotal, mRacer->mDriftScoring.GetCurrentTotalScoreScaled());
}

} // namespace

// Four sections keep a maximum score each; a section outside them changes
// nothing, and the first one's is the maximum score.
TEST_F(DriftScoringTest, SectionMaximaAreKeptForTheFourSectionsOnly) {
    // A different value for each section shows a write that lands in the wrong one.
    for (int s = 0; s < DriftScoring::kMaxSections; ++s)
        DriftScoring::SetMaxScoreForSection(s, 1000 + s);
    // Covers the indices next to both ends as well as some far outside, where an unchecked write
    // would miss the array by a long way.
    for (int s : {-1, 4, 5, -100, 1 << 30})
        DriftScoring::SetMaxScoreForSection(s, 7);
    for (int s = 0; s < DriftScoring::kMaxSections; ++s)
        EXPECT_EQ(DriftScoring::mSectionMaxScores[s], 1000 + s) << s;
    EXPECT_EQ(DriftScoring::GetMaxScore(), 1000);
    DriftScoring::SetMaxScoreForSection(3, 4000);
    EXPECT_EQ(DriftScoring::mSectionMaxScores[3], 4000);
    // Section 3 now has the largest value, so this also shows that the maximum score is not the
    // highest of the four.
    EXPECT_EQ(DriftScoring::GetMaxScore(), 1000) << "the first section's";
}
