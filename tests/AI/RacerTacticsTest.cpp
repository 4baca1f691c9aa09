// The strategy's choice of tactic and the race tactic: how it resolves
// predicted contacts, when it fires nitrous and how it nudges its line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AI/common/AICollisionInfo.hpp"
#include "Math/SimRandom.hpp"
#include "RacerSupport.hpp"
#include "Sim/common/Sim.hpp"

namespace {

using namespace RacerTest;
using vec2 = driveline::math::vector_2<float>;

// Two parts share this code: stub tactics that test how a strategy picks among its tactics, and
// the race tactic run on two cars of the oval. The stubs read their scores from one global vector
// and log their calls to another, so a test sets scores, runs the strategy and compares the log.
// The race tests call Make first, then set speeds, gates or the fields of a contact record and
// call one method of the tactic directly. They step no frames themselves, so what they check comes
// from that single call.
std::vector<std::string> gCalls;
// ScoredTactic::GetScore indexes this without a bounds check, so it needs an entry for each tactic
// before the strategy asks for scores.
std::vector<float> gScores;

// The overrides do not call AITactic's own versions, so the test's IsCurrentTactic check shows
// that the mark is kept outside the begin and finish calls.
class ScoredTactic : public AITactic {
public:
    ScoredTactic(AITacticParams *p, int index) : AITactic(p), mIndex(index) {}
    float GetScore() override { return gScores[mIndex]; }
    void BeginTactic() override { gCalls.push_back("begin " + std::to_string(mIndex)); }
    void FinishTactic() override { gCalls.push_back("finish " + std::to_string(mIndex)); }
    void Update(float) override { gCalls.push_back("update " + std::to_string(mIndex)); }
    int mIndex;
};

// A prototype holds a plain function pointer and can pass no index, so the index is a template
// argument and each one gives its own function.
template <int I> AITactic *MakeTactic(AITacticParams *p) {
    return new ScoredTactic(p, I);
}

class ThreeTactics : public AIStrategy {
public:
    explicit ThreeTactics(AIStrategyParams *p) : AIStrategy(p) {
        // The order of adding is the order in which ties are settled, and it matches the indices 0
        // to 2. AddTactic looks the name up among the registered prototypes, so these must exist
        // before the strategy is built.
        AddTactic("TestTactic0");
        AddTactic("TestTactic1");
        AddTactic("TestTactic2");
    }
};

TEST(RacerStrategy, TheBestPositiveScoreRunsTiesToTheFirstAndNoneAtZero) {
    AITactic::Prototype p0{UCrc32("TestTactic0"), &MakeTactic<0>}, p1{UCrc32("TestTactic1"), &MakeTactic<1>},
        p2{UCrc32("TestTactic2"), &MakeTactic<2>};
    AIStrategyParams params{nullptr, nullptr};
    ThreeTactics s(&params);
    ASSERT_EQ(s.GetTactics().size(), 3u);
    struct Step {
        std::vector<float> scores;
        std::vector<std::string> calls;
        int current; // -1: none
    };
    // One strategy runs through all the rows, so a row's expected calls depend on the tactic the
    // row before left running. The last row logs no finish call because the two rows before it
    // left no tactic current.
    const Step steps[] = {
        {{0.0f, 0.0f, 0.0f}, {}, -1},
        {{0.5f, 1.0f, 1.0f}, {"begin 1", "update 1"}, 1},
        // Kept while best: not restarted.
        {{0.5f, 1.0f, 0.2f}, {"update 1"}, 1},
        {{0.5f, 0.2f, 0.9f}, {"finish 1", "begin 2", "update 2"}, 2},
        // All 0: dropped without its finish call.
        {{0.0f, 0.0f, 0.0f}, {}, -1},
        {{-1.0f, -0.5f, 0.0f}, {}, -1},
        {{0.3f, 0.3f, 0.3f}, {"begin 0", "update 0"}, 0},
    };
    for (const Step &step : steps) {
        gScores = step.scores;
        gCalls.clear();
        s.DoStrategy(0.1f);
        EXPECT_EQ(gCalls, step.calls) << step.scores[0] << " " << step.scores[1] << " " << step.scores[2];
        // The cast holds because the three names added to this strategy all build a ScoredTactic.
        const ScoredTactic *cur = static_cast<const ScoredTactic *>(s.GetCurrentTactic());
        EXPECT_EQ(cur ? cur->mIndex : -1, step.current);
        if (cur) {
            EXPECT_TRUE(cur->IsCurrentTactic());
        }
    }
    // An unknown name adds nothing.
    EXPECT_EQ(s.AddTactic("NoSuchTactic"), nullptr);
    EXPECT_EQ(s.GetTactics().size(), 3u);
}

class RaceTactic : public RacerFixture {
protected:
    // The cars go first, while the race status and the chassis fixture they were made in still
    // stand; the base call clears both away.
    void TearDown() override {
        me.reset();
        him.reset();
        RacerFixture::TearDown();
    }
    // Called by each test instead of from SetUp. Racer gives null when the car has no driver, so
    // the tests assert on a (and b where they use it) before going on.
    void Make() {
        me = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car",
                                   UMath::Vector3(0.0f, 0.0f, -50.0f));
        him = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car",
                                    UMath::Vector3(0.0f, 0.0f, -40.0f));
        a = Racer(*me);
        b = Racer(*him);
        // Declared before tactic, so it is destroyed after it and the address handed over stays
        // valid for the tactic's whole life.
        params = AITacticParams{me->thing, nullptr, a};
        tactic = std::make_unique<AIRaceTactic>(&params);
    }
    // A record of the other car `ahead` metres ahead and `aside` to the right.
    AI::CollisionInfo Record(float ahead, float aside, float mySpeed, float hisSpeed) {
        // My car starts at z = -50 with the road running along +z, so 10 ahead puts the other at z
        // = -40. Place and speeds are set before the two future-info calls below, which describe
        // the drivers as they are then.
        him->body->mPosition = UMath::Vector3(aside, 0.0f, -50.0f + ahead);
        me->SetSpeed(mySpeed);
        him->SetSpeed(hisSpeed);
        AI::CollisionInfo c{};
        SetAIVehicleFutureInfo(a, c.my_info);
        SetAIVehicleFutureInfo(b, c.his_info);
        c.current_distance = ahead;
        c.collision_start_time = 0.3f;
        c.collision_end_time = 1.0f;
        c.time_of_hit = 0.5f;
        c.gap_left = c.gap_right = 1.2f;
        c.distance_left = 1.0f;
        c.distance_right = -1.0f;
        c.weight = 1.0f;
        return c;
    }
    std::unique_ptr<Car> me, him;
    RaceDriver *a = nullptr, *b = nullptr;
    AITacticParams params{};
    std::unique_ptr<AIRaceTactic> tactic;
};

TEST_F(RaceTactic, ContactsAreIgnoredPassedOrBrakedBehindByTheirPlaceAndRoom) {
    Make();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->SetObstacleAvoidanceSafetyMargin(0.5f);
    a->SetPassingAggression(1.0f);
    // Plans far apart at ten gates ahead: a clear speed edge, so no squeeze brakes.
    for (std::size_t i = 0; i < a->GetDriveGates().size(); ++i)
        a->GetDriveGates()[i].speed = 30.0f;
    for (std::size_t i = 0; i < b->GetDriveGates().size(); ++i)
        b->GetDriveGates()[i].speed = 10.0f;
    // The decision in old is put into the record before the call and want is read back from the
    // same field, so a row can also show a standing decision being dropped, as LEFT is in the
    // third.
    struct Case {
        const char *what;
        float ahead, aside, mySpeed, hisSpeed;
        float gapL, gapR, distL, distR;
        AI::Passing old, want;
    };
    // In the faster-car row 21.5 is above 1.05 * 20 = 21, so the contact is ignored although its
    // gaps of 0.2 give BRAKE in the next row. In the last row both gaps of 0.55 lie between the
    // margin of 0.5 and 1.2 times it, 0.6; there the shorter move wins, 0.001 to the right against
    // 1 to the left.
    const Case cases[] = {
        {"alongside, a little behind, on my right", -0.5f, 2.0f, 20, 20, 1.2f, 1.2f, 1, -1,
         AI::IGNORE_VEHICLE, AI::LEFT},
        {"alongside on my left", 1.0f, -2.0f, 20, 20, 1.2f, 1.2f, 1, -1, AI::IGNORE_VEHICLE, AI::RIGHT},
        {"further behind", -3.0f, 2.0f, 20, 20, 1.2f, 1.2f, 1, -1, AI::LEFT, AI::IGNORE_VEHICLE},
        {"ahead and 5 % faster", 10.0f, 0.0f, 20, 21.5f, 0.2f, 0.2f, 1, -1, AI::IGNORE_VEHICLE,
         AI::IGNORE_VEHICLE},
        {"both gaps narrow", 10.0f, 0.0f, 20, 10, 0.2f, 0.2f, 1, -1, AI::IGNORE_VEHICLE, AI::BRAKE},
        {"room on the left", 10.0f, 0.0f, 20, 10, 1.2f, 1.2f, 1, -1, AI::IGNORE_VEHICLE, AI::LEFT},
        {"room on the right only", 10.0f, 0.0f, 20, 10, 0.2f, 1.2f, 1, -1, AI::IGNORE_VEHICLE, AI::RIGHT},
        {"both between w and 1.2 w", 10.0f, 0.0f, 20, 10, 0.55f, 0.55f, 1, -0.001f, AI::IGNORE_VEHICLE,
         AI::RIGHT},
    };
    for (const Case &c : cases) {
        AI::CollisionInfo r = Record(c.ahead, c.aside, c.mySpeed, c.hisSpeed);
        r.gap_left = c.gapL;
        r.gap_right = c.gapR;
        r.distance_left = c.distL;
        r.distance_right = c.distR;
        r.passing = c.old;
        tactic->ResolveCollision(r);
        EXPECT_EQ(r.passing, c.want) << c.what;
        EXPECT_GE(r.weight, 0.0f) << c.what;
        EXPECT_LE(r.weight, 1.0f) << c.what;
        EXPECT_LE(r.collision_duration, 1.0f) << c.what;
    }
    // Already touching: a car ahead keeps the old decision, one beside is ignored.
    for (float ahead : {10.0f, 1.0f}) {
        // The two distances fall on either side of the 4.4 m length: at 10 m the old RIGHT must
        // survive, at 1 m it must go. The weight depends on the duration in both cases, 1 - 2 *
        // 0.2 = 0.6.
        AI::CollisionInfo r = Record(ahead, 0.0f, 20, 10);
        r.passing = AI::RIGHT;
        r.time_since_collision = 0.1f;
        r.collision_duration = 0.2f;
        tactic->ResolveCollision(r);
        EXPECT_EQ(r.passing, ahead > 4.4f ? AI::RIGHT : AI::IGNORE_VEHICLE);
        EXPECT_FLOAT_EQ(r.weight, 1.0f - 2.0f * 0.2f);
    }
    // Standing behind a car standing still, both sides blocked: the squeeze test has no speed to divide by.
    for (bool planned : {true, false}) {
        // With the plan at 0 as well as both cars' speeds, neither the closing speed nor the
        // planned speed can serve as a divisor. The second pass sets the gate index to the number
        // of gates, one past the last, so there is no planned gate to read.
        for (std::size_t i = 0; i < a->GetDriveGates().size(); ++i)
            a->GetDriveGates()[i].speed = 0.0f;
        AI::CollisionInfo r = Record(10.0f, 0.0f, 0.0f, 0.0f);
        if (!planned)
            r.my_info.gates_idx = static_cast<unsigned int>(a->GetDriveGates().size());
        r.distance_left = -1.0f;
        r.distance_right = 1.0f;
        tactic->ResolveCollision(r);
        // A division by zero would show here as an infinite or NaN weight. Either side is accepted
        // below, since the gaps of 1.2 from Record still leave room to pass.
        EXPECT_TRUE(std::isfinite(r.weight));
        EXPECT_TRUE(r.passing == AI::LEFT || r.passing == AI::RIGHT) << r.passing;
    }
}

// How hard a pass cuts: by the time to close the gap, nothing for a car out of
// reach, and alongside only the slower car keeps clear (L = 4.4).
TEST_F(RaceTactic, APassCutsHarderAsTheGapClosesAndAlongsideOnlyTheSlowerCarKeepsClear) {
    Make();
    ASSERT_NE(a, nullptr);
    a->SetObstacleAvoidanceSafetyMargin(0.5f);
    struct Case {
        const char *what;
        float ahead, aside, mySpeed, hisSpeed, weight;
    };
    // The first three weights fit 1 - t / 10, held at 0, where t is the gap over the closing
    // speed: 10 / 10 = 1 s gives 0.9, 10 / 2 = 5 s gives 0.5 and 30 / 2 = 15 s gives 0. At equal
    // speeds the gap never closes. At 2 m the cars overlap, so the weight is all or nothing by
    // which of them is slower.
    const Case cases[] = {
        {"closing at 10 m/s from 10 m", 10.0f, 0.0f, 20, 10, 0.9f},
        {"closing at 2 m/s from 10 m", 10.0f, 0.0f, 12, 10, 0.5f},
        {"closing at 2 m/s from 30 m: out of reach", 30.0f, 0.0f, 12, 10, 0.0f},
        {"same speed", 10.0f, 0.0f, 10, 10, 0.0f},
        {"alongside and faster", 2.0f, 2.0f, 20, 19, 0.0f},
        {"alongside and slower", 2.0f, 2.0f, 19, 20, 1.0f},
    };
    for (const Case &c : cases) {
        AI::CollisionInfo r = Record(c.ahead, c.aside, c.mySpeed, c.hisSpeed);
        tactic->ResolveCollision(r);
        EXPECT_EQ(r.passing, AI::LEFT) << c.what;
        EXPECT_NEAR(r.weight, c.weight, 1e-5f) << c.what;
    }
}

TEST_F(RaceTactic, TwoPassesOverlappingInTimeAndSpaceMergeIntoTheLater) {
    Make();
    ASSERT_NE(a, nullptr);
    // The times overlap from 0.5 to 0.8 s and the sideways ranges, 1 to 2 and 1.5 to 2.5, from 1.5
    // to 2. The later record should end up with the range covering both, 1 to 2.5.
    AI::CollisionInfo first = Record(10.0f, 0.0f, 20, 10), second = first;
    first.collision_start_time = 0.2f;
    first.collision_end_time = 0.8f;
    second.collision_start_time = 0.5f;
    first.distance_left = 1.0f;
    first.distance_right = 2.0f;
    second.distance_left = 1.5f;
    second.distance_right = 2.5f;
    first.passing = second.passing = AI::LEFT;
    AI::CollisionInfo *firstP = &first, *secondP = &second;
    // Resolved, sorted by start, then merged; the resolution's own choices are kept.
    AI::CollisionVector v{secondP, firstP};
    // The vector holds pointers, so the results are read from the two locals. They were put in
    // latest first, so finding firstP in front shows that the call sorted them.
    tactic->ResolveMultipleCollisions(v);
    ASSERT_EQ(v.front(), firstP);
    // Resolving may change either decision, and the widened range is expected only when both are
    // still passes.
    if ((first.passing == AI::LEFT || first.passing == AI::RIGHT) &&
        (second.passing == AI::LEFT || second.passing == AI::RIGHT)) {
        EXPECT_EQ(second.distance_left, 1.0f);
        EXPECT_EQ(second.distance_right, 2.5f);
    }
}

TEST_F(RaceTactic, ANudgeOffTheEdgeReflectsBack) {
    Make();
    ASSERT_NE(a, nullptr);
    auto &gates = a->GetDriveGates();
    ASSERT_FALSE(gates.empty());
    // The draw the nudge will make, found on a copy of the generator.
    SimRandom &rng = Sim::GetRandom();
    float u = 0.0f;
    // Each draw is looked at on a copy, and the real generator advances only past draws that are
    // too small, so the accepted one is still next when the nudge asks. For example, a raw draw of
    // 49152 gives u = 0.5. Keeping u above 0.1 makes the move go right and the line width below
    // more than 1.
    for (int i = 0; i < 100 && u <= 0.1f; ++i) {
        SimRandom peek = rng;
        u = 2.0f * static_cast<float>(peek.SimRandom_Generate()) / 65536.0f - 1.0f;
        if (u <= 0.1f)
            rng.SimRandom_Generate();
    }
    ASSERT_GT(u, 0.1f);
    // A line width that makes the draw a move of +0.2.
    gates[0].leftline = 0.0f;
    gates[0].rightline = 10.0f * u;
    tactic->NudgeTargetLineOffset(0.95f);
    // The offset runs to 0.95 + 0.2 = 1.15, which is 0.15 past the edge at 1, and comes back by as
    // much to 0.85.
    EXPECT_NEAR(a->GetTargetLineOffset(), 0.85f, 1e-5f);
}

TEST_F(RaceTactic, NitrousWaitsForTheRightSpeedAStraightPlanAndTheRacesProgress) {
    Make();
    ASSERT_NE(a, nullptr);
    me->engine->mHasNOS = true;
    me->engine->mNOSStages = 2;
    a->SetTopSpeed(60.0f);
    GRacerInfo *racer = mStatus.GetRacerInfo(me->thing);
    ASSERT_NE(racer, nullptr);
    struct Case {
        const char *what;
        float speed;
        float planSlope; // planned speed change per gate
        int stagesLeft;
        float pctComplete;
        bool fires;
    };
    // The speeds sit just beyond the limits: 50 km/h is 13.9 m/s, so 13 is too slow, and 30 km/h
    // under the top speed of 60 is 51.7 m/s, so 52 is too fast. One stage left of the collection's
    // two means half used, which is held back at 30 % of the race but allowed at 45 %.
    const Case cases[] = {
        {"cruising", 30.0f, 0.1f, 2, 0.0f, true},
        {"below 50 km/h", 13.0f, 0.1f, 2, 0.0f, false},
        {"within 30 km/h of top speed", 52.0f, 0.1f, 2, 0.0f, false},
        {"a slow-down ahead", 30.0f, -0.1f, 2, 0.0f, false},
        {"half used at 30 %", 30.0f, 0.1f, 1, 30.0f, false},
        {"half used at 45 %", 30.0f, 0.1f, 1, 45.0f, true},
        {"none left", 30.0f, 0.1f, 0, 90.0f, false},
    };
    for (const Case &c : cases) {
        me->SetSpeed(c.speed);
        auto &gates = a->GetDriveGates();
        for (std::size_t i = 0; i < gates.size(); ++i)
            gates[i].speed = c.speed + c.planSlope * static_cast<float>(i + 1);
        me->engine->mNOSStages = c.stagesLeft;
        racer->mStats.mLocal.mPctRaceComplete = c.pctComplete;
        me->input->SetControlNOS(false);
        // Each decision starts a new wait of at least 3 s, even one not to fire, so the timer is
        // cleared here or the next case would not be decided. The control is released for the same
        // reason: a press left from the case before would pass for a new one.
        tactic->SetNOSTimer(0.0f);
        tactic->DoNOS(0.1f);
        EXPECT_EQ(me->input->GetControlNOS(), c.fires) << c.what;
        // The next decision 3 to 9 s later.
        EXPECT_GE(tactic->GetNOSTimer(), 3.0f) << c.what;
        EXPECT_LT(tactic->GetNOSTimer(), 9.0f) << c.what;
    }
}

class RaceTacticWithoutStages : public RaceTactic {
protected:
    std::string Vault() const override {
        std::string v = RacerVault();
        const std::string stages = "NOS_NUM_STAGES 2\n";
        // The line must be in the vault text: if find gave npos, erase would throw. The other
        // nitrous line stays, so the collection still exists and lacks just its stage count.
        v.erase(v.find(stages), stages.size());
        return v;
    }
};

TEST_F(RaceTacticWithoutStages, NoStagesInTheCollectionGiveNoNitrousDecision) {
    Make();
    ASSERT_NE(a, nullptr);
    // The engine reports two stages, and the speed and plan suit firing, so the engine's own count
    // must not stand in for the one the collection lacks.
    me->engine->mHasNOS = true;
    me->engine->mNOSStages = 2;
    a->SetTopSpeed(60.0f);
    me->SetSpeed(30.0f);
    for (std::size_t i = 0; i < a->GetDriveGates().size(); ++i)
        a->GetDriveGates()[i].speed = 40.0f;
    me->input->SetControlNOS(false);
    tactic->DoNOS(0.1f);
    EXPECT_FALSE(me->input->GetControlNOS());
}

} // namespace
