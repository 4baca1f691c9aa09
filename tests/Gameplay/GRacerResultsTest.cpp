// Racer finishes: the reason a finish comes to by race kind, results made up
// for racers still on the road, and the results handed to the event.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "AttribSys/VaultFixture.hpp"
#include "Database/DAL/DALManager.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Support/HudRaceSupport.hpp"
#include "Support/MessageCatch.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Support/RaceSupport.hpp"
#include "eventsys/EventSys.hpp"

namespace {

// Stands in for race data of one race type, with the type number narrowed to eight bits. Get
// returns a pointer into this object, so a status may use it only while the TypedRace lives.
struct TypedRace {
    explicit TypedRace(int type) { mSummary.mIndex.mRaceType = static_cast<int8_t>(type); }
    const GRaceParameters *Get() const { return &mSummary.mRace; }
    RaceTest::SummaryRace mSummary;
};

// Each test gets an opponent manager with no opponents and a known random seed. Most tests build
// racers by hand on a GRaceStatus and write their stats directly, so a result depends on the
// numbers in the test and not on a simulated drive.
class RacerResults : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // SkipFE is a global that outlives the test, so its value is kept here for TearDown to put
        // back.
        mSkipFE = SkipFE;
        SkipFE = 0;
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
        // The spread tests assert on random draws; one fixed seed makes whatever is drawn from the
        // default generator repeat from run to run.
        bSetRandomSeed(77, &bDefaultSeed);
    }
    void TearDown() override {
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
        // Done here and not in the statistics test, because a failed ASSERT there returns early
        // and TearDown still runs.
        GEvent::Shutdown();
        SkipFE = mSkipFE;
        EventSys::ClearQueues(-1);
    }
    // A computer racer of the race with its opponent.
    GRacerInfo *Computer(GRaceStatus &status, unsigned int id) {
        // The racer is made without a simable; the opponent attached next is what marks it as a
        // computer racer. Callers pass a different id for each opponent they keep at the same
        // time.
        GRacerInfo *r = status.AddRacer(nullptr);
        r->SetOpponent(GOpponentManager::sOpponentManager->CreateLocalAI(0, id, 1));
        return r;
    }
    int mSkipFE = 0;
};

// The estimate is elapsed time over the share of the race done: 50 s at 50 % gives 100 s. At 5 %
// that sum would give 3 / 0.05 = 60 s, but the opponent's target time of 120 s is expected
// instead.
TEST_F(RacerResults, AnExtrapolatedTimeSpreadsAroundItsEstimate) {
    GRaceStatus status;
    TypedRace circuit(6);
    status.SetRaceParameters(circuit.Get());
    GRacerInfo *r = Computer(status, 1);
    r->GetOpponent()->SetDynamicTargetTime(120.0f);
    // The spread is the full width in percent of the estimate, half to each side. Near the end it
    // narrows to the percentage still to go: 3 at 97 %.
    const struct {
        float pct, elapsed, estimate, spreadPercent;
    } cases[] = {{5.0f, 3.0f, 120.0f, 5.0f}, {50.0f, 50.0f, 100.0f, 5.0f}, {97.0f, 97.0f, 100.0f, 3.0f}};
    for (const auto &c : cases) {
        float widest = 0.0f;
        for (int i = 0; i < 200; ++i) {
            // ExtrapolateTime overwrites the race time with its result, so the inputs are set
            // again for each draw; otherwise the second draw would extrapolate from the first
            // one's answer.
            r->mStats.mLocal.mPctRaceComplete = c.pct;
            r->SetRaceTime(c.elapsed);
            EXPECT_EQ(r->ExtrapolateTime(GRacerInfo::kReason_CrossedFinish),
                      GRacerInfo::kReason_CrossedFinish);
            // Signed distance from the estimate in percent. With a 5 % spread around 100 s, times
            // run from 97.5 to 102.5 s, so the size stays below 2.5, plus a little for float
            // rounding.
            const float off = (r->GetRaceTime() - c.estimate) / c.estimate * 100.0f;
            ASSERT_LT(std::fabs(off), c.spreadPercent * 0.5f + 1e-3f) << c.pct;
            widest = std::max(widest, std::fabs(off));
        }
        // The bound above would also pass with no spread at all. Of 200 draws the widest must
        // therefore pass four fifths of the half width, 2.0 out of 2.5 for a 5 % spread.
        EXPECT_GT(widest, c.spreadPercent * 0.4f) << "the spread is " << c.spreadPercent << " % at " << c.pct;
    }
}

TEST_F(RacerResults, AnExtrapolatedRacerNeverBeatsAFinishedHuman) {
    GRaceStatus status;
    TypedRace circuit(6);
    status.SetRaceParameters(circuit.Get());
    GRacerInfo *human = status.AddRacer(nullptr);
    human->SetOpponent(GOpponentManager::sOpponentManager->CreateLocalHuman("me", 0));
    // The reason and the time together make this a finished human, whose 100 s is the floor for
    // the computer racer's made-up time.
    human->SetFinishReason(GRacerInfo::kReason_CrossedFinish);
    human->SetRaceTime(100.0f);
    GRacerInfo *ai = Computer(status, 1);
    for (int i = 0; i < 100; ++i) {
        ai->mStats.mLocal.mPctRaceComplete = 50.0f;
        ai->SetRaceTime(47.5f); // an estimate of 95 s
        ai->ExtrapolateTime(GRacerInfo::kReason_CrossedFinish);
        // The spread is 4.75 s, so an unbounded draw would end at 97.375 s at the latest. Every
        // round is thus below the human's 100 s and has to be lifted, to less than 100 + 2.375 s.
        const float spread = 95.0f * 0.05f;
        EXPECT_GE(ai->GetRaceTime(), 100.0f);
        EXPECT_LT(ai->GetRaceTime(), 100.0f + spread / 2.0f);
    }
}

// A car driven at a steady 25 m/s round three laps of the oval, its time
// extrapolated on every lap from where it is: the time the rest of the
// route takes at its pace, and a car 50 m from the line on its last lap
// finishes two seconds on.
TEST_F(RacerResults, AnExtrapolatedTimeIsTheCarsOwnPaceOverTheRouteLeft) {
    HudRace::OvalRace race(GRace::kRaceType_Circuit_HeadsUp, 2, 1, 3);
    // The percentage of the race done is read from progress along the route, so nothing below
    // means anything without one.
    ASSERT_TRUE(race.Routed());
    // From the grid, 20 m behind the line, round three laps.
    const float speed = 25.0f, length = 20.0f + 3.0f * HudRace::OvalRace::kLap;
    // The status must count the run from the grid to the line as well as the three laps, or the
    // percentages would not match the distances used here.
    ASSERT_GT(race.Status().GetRaceLength(), 3.0f * HudRace::OvalRace::kLap);
    GRacerInfo &car = race.Racer(1);
    float last = 0.0f;
    // Distances are metres from the grid, in rising order because the car is driven on from one to
    // the next. The last leaves 50 m, which is 50 / 25 = 2 s.
    for (float at : {250.0f, 500.0f, 800.0f, 1100.0f, 1400.0f, length - 50.0f}) {
        while (race.Along(1) - HudRace::OvalRace::kGrid < at)
            race.Tick({30.0f, speed});
        const float pct = car.mStats.mLocal.mPctRaceComplete;
        // Progress has to grow across the line too; a percentage that started again on each lap
        // would fail here.
        EXPECT_GT(pct, last) << at;
        last = pct;
        // The running time is read before ExtrapolateTime replaces it, both for the expected value
        // and for putting it back afterwards.
        const float now = car.GetRaceTime(), left = (length - at) / speed;
        car.ExtrapolateTime(GRacerInfo::kReason_CrossedFinish);
        // Half of a 5 % spread is 2.5 %, so the 3 % covers the random part and the half second
        // covers the coarse steps of the drive.
        EXPECT_NEAR(car.GetRaceTime(), now + left, 0.03f * (now + left) + 0.5f)
            << at << " m round, " << pct << " % of the race";
        // The race goes on from its real clock; with the extrapolated finish left in place, the
        // next stop would start from a time that has not yet passed.
        car.SetRaceTime(now);
    }
    EXPECT_NEAR(last, 100.0f * (length - 50.0f) / length, 1.0f);
}

TEST_F(RacerResults, DragFalseStartsFollowTheirChance) {
    GRaceStatus status;
    TypedRace drag(16);
    status.SetRaceParameters(drag.Get());
    GRacerInfo *r = Computer(status, 1);
    // Early in a race the estimate is this target, so times fall within 2.5 % of 12 s.
    r->GetOpponent()->SetDynamicTargetTime(12.0f);
    // The two extremes take the luck out of the draw: at 100 every start is false, at 0 none is.
    for (int chance : {100, 0}) {
        // Declared before the vault that is loaded with it, and so destroyed after it.
        CountingGC gc;
        LoadedVault v = Load("vault sim\nversion 1\ntype int 4 i32\nclass resultsimulation\n"
                             "field DragFalseStartChance int\ncollection resultsimulation default\n"
                             "DragFalseStartChance " +
                                 std::to_string(chance) + "\n",
                             gc);
        ASSERT_TRUE(v.mOk);
        for (int i = 0; i < 50; ++i) {
            // At 5 % the estimate comes from the target time, so the race time left by the
            // previous round does not have to be reset.
            r->mStats.mLocal.mPctRaceComplete = 5.0f;
            const int reason =
                r->ResolveRace(GRacerInfo::kResolve_Extrapolate, GRacerInfo::kReason_CrossedFinish);
            EXPECT_EQ(reason,
                      chance == 100 ? GRacerInfo::kReason_FalseStart : GRacerInfo::kReason_CrossedFinish);
            if (chance == 100) {
                // A false start has no time made up for it; the racer ends with zero.
                EXPECT_EQ(r->GetRaceTime(), 0.0f);
            } else {
                // The lowest draw is 12 * 0.975 = 11.7 s, so 11 tells a made-up time from zero
                // without depending on the spread.
                EXPECT_GT(r->GetRaceTime(), 11.0f);
            }
        }
        // The next pass loads the same collection with the other chance, so this one has to go
        // first.
        Unload(v);
    }
}

TEST_F(RacerResults, FinishesComeToTheirReasonByRaceKind) {
    GRaceStatus status;
    // A given reason of 0 sends the case through ResolveRace as a race without a finish; any other
    // is handed to FinishRace. An expected reason of 0 means that the racer is left without one.
    const struct {
        const char *what;
        int type;
        bool lap, totalled, split;
        int given, reason;
        float result; // the race time, or the checkpoint speeds of top speed
    } cases[] = {
        {"time attack without a lap", 12, false, false, false, 0, GRacerInfo::kReason_DidNotFinish, 0.0f},
        {"time attack with a lap", 12, true, false, false, 0, 0, 0.0f},
        {"a totalled circuit car", 6, false, true, false, GRacerInfo::kReason_CrossedFinish,
         GRacerInfo::kReason_Totalled, 0.0f},
        {"split screen keeps the reason", 6, false, true, true, GRacerInfo::kReason_CrossedFinish,
         GRacerInfo::kReason_CrossedFinish, 80.0f},
        {"top speed has no resolver", 3, false, true, false, GRacerInfo::kReason_CrossedFinish,
         GRacerInfo::kReason_CrossedFinish, 0.0f},
    };
    unsigned int id = 1;
    for (const auto &c : cases) {
        TypedRace race(c.type);
        status.SetRaceParameters(race.Get());
        // The status is shared by all cases, so the last case's racer is dropped and the new one
        // is alone in the race.
        status.ClearRacers();
        // The opponents of earlier cases stay in the manager until TearDown, hence a new id for
        // each case.
        GRacerInfo *r = Computer(status, id++);
        // A negative best lap stands for no lap driven, which is what separates the two time
        // attack cases.
        r->mStats.mArbitrated.mBestLapTime = c.lap ? 60.0f : -1.0f;
        // A damage level of 3 counts as totalled. The split screen and top speed cases set it as
        // well, to show that their finishes keep the given reason in spite of it.
        r->GetOpponent()->SetDamageLevel(c.totalled ? 3.0f : 0.0f);
        if (c.split)
            DALTest::SetInt(INT_EVENT_IS_SPLITSCREEN, 1);
        if (c.given == 0)
            EXPECT_EQ(r->ResolveRace(GRacerInfo::kResolve_NoFinish, 0), c.reason) << c.what;
        else {
            // Set before the finish so that the result shows whether it was used: 80 for the split
            // screen circuit, 0 for the totalled car, and 0 for top speed, whose result is made of
            // checkpoint speeds this racer does not have.
            r->SetRaceTime(80.0f);
            r->FinishRace(c.given);
            EXPECT_EQ(r->GetFinishReason(), c.reason) << c.what;
            EXPECT_EQ(r->mStats.mArbitrated.mRaceResult, c.result) << c.what;
        }
        // The setting lives in the data layer and not in the status, so it would carry over into
        // the top speed case.
        DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);
    }
}

// A blown engine is announced to the race's scripts, which finish the
// racer; the racer takes no reason by itself, and a racer that is not this
// console's announces nothing.
TEST_F(RacerResults, ABlownEngineIsAnnouncedForTheScriptsToFinishTheRacer) {
    GRaceStatus status;
    GRacerInfo *local = Computer(status, 1);
    // No opponent and no player at this console.
    GRacerInfo *remote = status.AddRacer(nullptr);
    // The catcher has to be listening before the queue is flushed.
    Catch<MNotifyRacerFinished> gameplay(EventSys::Hash32("Gameplay"));
    local->BlowEngine();
    remote->BlowEngine();
    // The announcements are queued, not delivered at once; until this flush the catcher holds
    // nothing.
    EventSys::Flush(0);
    // Two engines blew but one message came, the local racer's. A fatal check, as the first entry
    // is read next.
    ASSERT_EQ(gameplay.mGot.size(), 1u);
    EXPECT_EQ(gameplay.mGot[0].fRacer, local->GetSimableHandle());
    EXPECT_EQ(gameplay.mGot[0].fReason, GRacerInfo::kReason_EngineBlown);
    // Checked after delivery: neither BlowEngine nor the message itself gives the racer a reason.
    EXPECT_FALSE(local->HasFinishReason());
    // The scripts' finish takes the reason.
    local->FinishRace(gameplay.mGot[0].fReason);
    EXPECT_TRUE(local->IsFinishReason(GRacerInfo::kReason_EngineBlown));
}

TEST_F(RacerResults, StatisticsGoToTheEventInTheCurrentHeat) {
    GEvent::Init();
    GRaceStatus status;
    TypedRace circuit(6);
    status.SetRaceParameters(circuit.Get());
    GRacerInfo *r = Computer(status, 1);
    // The event looks statistics up by opponent and heat, so it has to know the opponent before
    // anything is stored.
    GEvent::Get()->AddOpponent(r->GetOpponent());
    GEvent::Get()->SetHeats(2, true);
    // Called for its effect, not its answer: after two calls the current heat is index 1, where
    // the statistics are looked for below.
    GEvent::Get()->IsValidHeat();
    GEvent::Get()->IsValidHeat();
    r->SetRaceTime(91.5f);
    r->FinishRace(GRacerInfo::kReason_CrossedFinish);
    r->PrePassStatistics();
    // No ranking pass runs here, so the rank is set by hand between the two steps; StoreStatistics
    // then copies it to the event.
    r->mRanking = 2;
    r->StoreStatistics();
    const GRacerInfo::GRacerHeatStats *s = GEvent::Get()->GetStat(r->GetOpponent(), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mRanking, 2);
    // A computer racer has no player index, which is recorded as -1.
    EXPECT_EQ(s->mPlayerIndex, -1);
    EXPECT_FLOAT_EQ(s->mRaceTime, 91.5f);
    // In a circuit the result is the race time itself, so both fields hold 91.5.
    EXPECT_FLOAT_EQ(s->mResult, 91.5f);
    EXPECT_EQ(s->mReason, GRacerInfo::kReason_CrossedFinish);
    EXPECT_EQ(GEvent::Get()->GetStat(r->GetOpponent(), 0)->mRaceTime, 0.0f) << "the first heat untouched";
}

TEST_F(RacerResults, TheAdaptiveBonusFollowsHowTheRaceWent) {
    Fakes::Log log;
    Fakes::Car car(log);
    Fakes::PlayerEntity player(log, true, 0);
    Fakes::Drive(player, car);
    const int H = 1, A = 0; // who
    struct Racer {
        int who;
        float pct;
        int reason, rank;
        float points;
    };
    // The change is the bonus expected from a start of zero, and made says whether the once-a-race
    // gain was spent. For the trap lead, 100 / 1100 = 0.0909; less 0.05, over 0.15, times 0.2
    // gives about 0.0545. A lead of 3 % in the close win earns nothing yet still spends the gain,
    // while a bust or a lone racer leaves it unspent.
    const struct {
        const char *what;
        int type;
        GRaceStatus::eAdaptiveGainReason reason;
        std::vector<Racer> racers;
        float change;
        bool made;
    } cases[] = {
        {"engine blown behind",
         6,
         GRaceStatus::kAdaptiveGain_FromEngineBlown,
         {{H, 40.0f, 0, 2, 0.0f}, {A, 60.0f, 0, 1, 0.0f}},
         -0.16f,
         true},
        {"an easy win",
         6,
         GRaceStatus::kAdaptiveGain_FromRacerFinished,
         {{H, 100.0f, GRacerInfo::kReason_Completed, 1, 0.0f}, {A, 90.0f, 0, 2, 0.0f}},
         0.3f,
         true},
        {"a close win",
         6,
         GRaceStatus::kAdaptiveGain_FromRacerFinished,
         {{H, 100.0f, GRacerInfo::kReason_Completed, 1, 0.0f}, {A, 97.0f, 0, 2, 0.0f}},
         0.0f,
         true},
        {"the computer wins",
         6,
         GRaceStatus::kAdaptiveGain_FromRacerFinished,
         {{H, 80.0f, 0, 2, 0.0f}, {A, 100.0f, GRacerInfo::kReason_Completed, 1, 0.0f}},
         -0.32f,
         true},
        {"speed trap ahead",
         34,
         GRaceStatus::kAdaptiveGain_FromFinalizeRace,
         {{A, 100.0f, GRacerInfo::kReason_Completed, 2, 1000.0f},
          {H, 100.0f, GRacerInfo::kReason_Completed, 1, 1100.0f}},
         0.2f * ((100.0f / 1100.0f - 0.05f) / 0.15f),
         true},
        {"speed trap behind",
         34,
         GRaceStatus::kAdaptiveGain_FromFinalizeRace,
         {{A, 100.0f, GRacerInfo::kReason_Completed, 1, 1000.0f},
          {H, 100.0f, GRacerInfo::kReason_Completed, 2, 900.0f}},
         -0.1f,
         true},
        {"busted",
         6,
         GRaceStatus::kAdaptiveGain_FromRacerFinished,
         {{H, 80.0f, GRacerInfo::kReason_Busted, 2, 0.0f},
          {A, 100.0f, GRacerInfo::kReason_Completed, 1, 0.0f}},
         0.0f,
         false},
        {"one racer", 6, GRaceStatus::kAdaptiveGain_FromRacerFinished, {{H, 80.0f, 0, 1, 0.0f}}, 0.0f, false},
    };
    for (const auto &c : cases) {
        // The career keeps the bonus in the data layer when one is running:
        // every case starts from none.
        gTheDALManager.SetFloat(DAL_CAREER_ADAPTIVE_DIFFICULTY, 0.0f);
        // A new status for each case, because the flag for a spent gain lives in it.
        GRaceStatus status;
        TypedRace race(c.type);
        status.SetRaceParameters(race.Get());
        // No route is loaded to give a length, so one is set by hand.
        status.fRaceLength = 5000.0f;
        unsigned int id = 1;
        for (const Racer &r : c.racers) {
            GRacerInfo *info = status.AddRacer(nullptr);
            GOpponentManager &m = *GOpponentManager::sOpponentManager;
            info->SetOpponent(r.who == H ? m.CreateLocalHuman("me", id++) : m.CreateLocalAI(0, id++, 1));
            // Written straight into the stats and not through FinishRace, so that progress, reason
            // and rank are exactly those of the table.
            info->mStats.mLocal.mPctRaceComplete = r.pct;
            info->mStats.mArbitrated.mFinishReason = r.reason;
            info->mStats.mArbitrated.mPointTotal = r.points;
            info->mRanking = r.rank;
        }
        status.UpdateAdaptiveDifficulty(c.reason, &car.mSimable);
        EXPECT_NEAR(status.fCatchUpAdaptiveBonus, c.change, 1e-5f) << c.what;
        EXPECT_EQ(status.mCaluclatedAdaptiveGain, c.made) << c.what;
        // Once a race.
        const float once = status.fCatchUpAdaptiveBonus;
        status.UpdateAdaptiveDifficulty(c.reason, &car.mSimable);
        // Where no gain was made the flag is still clear and a later call may try again, so only
        // spent gains are held to the rule.
        if (c.made) {
            EXPECT_EQ(status.fCatchUpAdaptiveBonus, once) << c.what;
        }
        // A quick race never changes it.
        if (c.made) {
            // Both are reset so that the quick race context alone can keep the bonus at zero, not
            // the gain spent above.
            status.mCaluclatedAdaptiveGain = false;
            status.fCatchUpAdaptiveBonus = 0.0f;
            status.SetRaceContext(GRace::kRaceContext_QuickRace);
            status.UpdateAdaptiveDifficulty(c.reason, &car.mSimable);
            EXPECT_EQ(status.fCatchUpAdaptiveBonus, 0.0f) << c.what;
            EXPECT_EQ(status.GetAdaptiveDifficutly(), 0.0f);
        }
        // The next case numbers its opponents from 1 again.
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
    }
}

TEST_F(RacerResults, CatchUpCurvesParseToAtMostElevenValues) {
    float out[GRaceStatus::kMaxCatchUpEntries];
    EXPECT_EQ(GRaceStatus::ParseArray("0.25, 0.75", out, 11), 2);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.75f);
    // A single value is doubled into a flat curve, so a curve that has values has at least two to
    // interpolate between.
    EXPECT_EQ(GRaceStatus::ParseArray("0.5", out, 11), 2);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    // Characters that are not part of a number separate the values, so the semicolon and the x are
    // passed over just like the minus.
    EXPECT_EQ(GRaceStatus::ParseArray("-1.5;x7", out, 11), 2) << "a leading minus is stepped over";
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    EXPECT_FLOAT_EQ(out[1], 7.0f);
    // Thirteen values 0..12 resampled over eleven places: 0, 1.2, ..., 12.
    std::string thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen += std::to_string(i) + " ";
    // Eleven places span twelve steps of input, so neighbours lie 12 / 10 = 1.2 apart and both
    // ends are kept.
    ASSERT_EQ(GRaceStatus::ParseArray(thirteen.c_str(), out, 11), 11);
    for (int k = 0; k < 11; ++k)
        EXPECT_NEAR(out[k], 1.2f * static_cast<float>(k), 1e-4f) << k;
    EXPECT_EQ(GRaceStatus::ParseArray("", out, 11), 0);
    GRaceStatus status;
    // The status has been given no race parameters, so these are the values that hold without a
    // race.
    status.MakeCatchUpData();
    EXPECT_EQ(status.nCatchUpSkillEntries, 2);
    EXPECT_FLOAT_EQ(status.aCatchUpSkillData[1], 0.2f);
    EXPECT_FLOAT_EQ(status.aCatchUpSpreadData[0], 1000.0f);
    EXPECT_FLOAT_EQ(status.fCatchUpIntegral, 5e-5f);
}

} // namespace
