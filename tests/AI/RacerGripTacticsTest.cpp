// The grip racer's draft, block and pass tactics on hand-laid contacts and
// gates: when each starts, how long it keeps, and what it does to the line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "AI/common/AICollisionInfo.hpp"
#include "RacerSupport.hpp"
#include "Sim/common/Sim.hpp"

namespace {

using namespace RacerTest;
using vec2 = driveline::math::vector_2<float>;

// A strategy that holds one tactic, so the tactic runs as the current one.
class OneTactic : public AIStrategy {
public:
    OneTactic(AIStrategyParams *p, const char *name) : AIStrategy(p) { AddTactic(name); }
    AITactic *Only() const { return GetTactics().front(); }
};

std::string GripVault(float blockBias) {
    std::string v = RacerVault();
    const std::string head = "collection aggression griprace_intermediate\n";
    const std::size_t at = v.find(head);
    if (at == std::string::npos)
        return "";
    v.insert(at + head.size(), "DraftBias 1\nDraftProximity 1\nBlockBias " + std::to_string(blockBias) +
                                   "\nBlockAggression 1\n");
    return v;
}

class GripTactics : public RacerFixture {
protected:
    std::string Vault() const override { return GripVault(2.0f); }
    void TearDown() override {
        for (RaceDriver *d : {a, b, c})
            if (d)
                d->Contacts().clear();
        strategy.reset();
        me.reset();
        him.reset();
        third.reset();
        RacerFixture::TearDown();
    }
    // Me at z = -50 on straight gates, the others ahead, all facing +z.
    void Make(const char *tactic) {
        me = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car",
                                   UMath::Vector3(0.0f, 0.0f, -50.0f));
        him = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car",
                                    UMath::Vector3(0.0f, 0.0f, -40.0f));
        third = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car",
                                      UMath::Vector3(0.0f, 0.0f, 100.0f));
        a = Racer(*me);
        b = Racer(*him);
        c = Racer(*third);
        ASSERT_TRUE(a && b && c);
        LayStraight(a->GetDriveGates(), -50.0f, 40, 30.0f);
        LayStraight(b->GetDriveGates(), -40.0f, 40, 30.0f);
        LayStraight(c->GetDriveGates(), 100.0f, 40, 30.0f);
        params = AIStrategyParams{me->thing, a};
        strategy = std::make_unique<OneTactic>(&params, tactic);
        ASSERT_EQ(strategy->GetTactics().size(), 1u);
    }
    // A contact with `other` at `ahead` metres (negative: behind), `aside`
    // to the right, at the speeds given.
    AI::CollisionInfo Record(Car &other, RaceDriver *ai, float ahead, float aside, float mySpeed,
                             float hisSpeed) {
        other.body->mPosition = UMath::Vector3(aside, 0.0f, -50.0f + ahead);
        me->vehicle->SetSpeed(mySpeed);
        other.vehicle->SetSpeed(hisSpeed);
        AI::CollisionInfo r{};
        SetAIVehicleFutureInfo(a, r.my_info);
        SetAIVehicleFutureInfo(ai, r.his_info);
        r.current_distance = ahead;
        r.collision_start_time = 0.5f;
        r.collision_end_time = 1.0f;
        r.weight = 1.0f;
        return r;
    }
    std::unique_ptr<Car> me, him, third;
    RaceDriver *a = nullptr, *b = nullptr, *c = nullptr;
    AIStrategyParams params{};
    std::unique_ptr<OneTactic> strategy;
};

TEST_F(GripTactics, ADraftStartsBehindALikeCarStraightAheadWithinFifteenMetres) {
    Make("AIDraftTactic");
    AIDraftTactic *draft = static_cast<AIDraftTactic *>(strategy->Only());
    const float L = 4.4f;
    struct Case {
        const char *what;
        float ahead, aside, mySpeed, hisSpeed, score;
    } cases[] = {
        {"10 m ahead, like speed", 10.0f, 0.0f, 35.0f, 35.0f, 1.0f},
        {"exactly L ahead", L, 0.0f, 35.0f, 35.0f, 0.0f},
        {"exactly 15 m ahead", 15.0f, 0.0f, 35.0f, 35.0f, 0.0f},
        {"too slow to draft", 10.0f, 0.0f, 30.0f, 30.0f, 0.0f},
        {"he pulls away", 10.0f, 0.0f, 35.0f, 37.6f, 0.0f},
        {"I close in too fast", 10.0f, 0.0f, 41.0f, 35.0f, 0.0f},
        {"off to one side", 10.0f, 3.0f, 35.0f, 35.0f, 0.0f},
    };
    for (const Case &k : cases) {
        AI::CollisionInfo r = Record(*him, b, k.ahead, k.aside, k.mySpeed, k.hisSpeed);
        a->Contacts() = {&r};
        EXPECT_EQ(draft->GetScore(), k.score) << k.what;
        a->Contacts().clear();
    }
    // A car alongside within 3 m both ways leaves no room.
    AI::CollisionInfo r = Record(*him, b, 10.0f, 0.0f, 35.0f, 35.0f);
    third->body->mPosition = UMath::Vector3(2.5f, 0.0f, -48.0f);
    a->SetAvoidableRadius(50.0f);
    AIAvoidable::UpdateAllAvoidables(0.25f);
    AIAvoidable::UpdateAllAvoidables(0.25f);
    ASSERT_FALSE(a->GetAvoidableNeighbors().empty());
    a->Contacts() = {&r};
    EXPECT_FALSE(draft->HasEnoughSpace());
    EXPECT_EQ(draft->GetScore(), 0.0f);
    third->body->mPosition = UMath::Vector3(3.5f, 0.0f, -48.0f);
    EXPECT_TRUE(draft->HasEnoughSpace());
}

TEST_F(GripTactics, TheDraftsKeepingLimitsWidenOverItsFirstSecond) {
    Make("AIDraftTactic");
    AIDraftTactic *draft = static_cast<AIDraftTactic *>(strategy->Only());
    auto start = [&](float dt) {
        AI::CollisionInfo r = Record(*him, b, 10.0f, 0.0f, 35.0f, 35.0f);
        a->Contacts() = {&r};
        strategy->DoStrategy(dt);
        a->Contacts().clear();
        return strategy->GetCurrentTactic() == draft;
    };
    // 17 m behind him, 6 m/s faster: out of the starting limits, inside
    // the keeping ones after a second.
    auto keep = [&](float ahead, float mySpeed) {
        Record(*him, b, ahead, 0.0f, mySpeed, 35.0f);
        return draft->GetRemainingScore();
    };
    ASSERT_TRUE(start(0.0f));
    EXPECT_EQ(draft->GetTimeDrafting(), 0.0f);
    EXPECT_EQ(draft->GetTarget(), static_cast<IVehicleAI *>(b));
    EXPECT_EQ(keep(14.0f, 35.0f), 1.0f);
    EXPECT_EQ(keep(17.0f, 35.0f), 0.0f);
    EXPECT_EQ(keep(10.0f, 41.0f), 0.0f);
    EXPECT_EQ(keep(10.0f, 32.4f), 0.0f);
    EXPECT_EQ(keep(10.0f, 32.6f), 1.0f);
    // Dropped (no contact, him out of reach), then started again with a
    // second's step.
    Record(*him, b, 30.0f, 0.0f, 35.0f, 35.0f);
    strategy->DoStrategy(0.0f);
    ASSERT_EQ(strategy->GetCurrentTactic(), nullptr);
    ASSERT_TRUE(start(1.0f));
    EXPECT_EQ(draft->GetTimeDrafting(), 1.0f);
    EXPECT_EQ(keep(17.0f, 35.0f), 1.0f);
    EXPECT_EQ(keep(10.0f, 41.0f), 1.0f);
    EXPECT_EQ(keep(10.0f, 45.5f), 0.0f);
    // The lower speed limit is half the upper one: -5 m/s.
    EXPECT_EQ(keep(10.0f, 30.1f), 1.0f);
    EXPECT_EQ(keep(10.0f, 29.9f), 0.0f);
    EXPECT_EQ(keep(25.0f, 35.0f), 0.0f);
}

TEST_F(GripTactics, ABetterLeaderDropsTheDraftForOneUpdateAndItFollowsHisLine) {
    Make("AIDraftTactic");
    AIDraftTactic *draft = static_cast<AIDraftTactic *>(strategy->Only());
    AI::CollisionInfo r = Record(*him, b, 12.0f, 0.0f, 35.0f, 35.0f);
    a->Contacts() = {&r};
    strategy->DoStrategy(0.5f);
    ASSERT_EQ(strategy->GetCurrentTactic(), draft);
    // Following: the contact is braked behind and the line pulled onto his.
    EXPECT_EQ(r.passing, AI::BRAKE);
    EXPECT_EQ(r.weight, 1.0f);
    b->GetDriveGates()[1].cross = 2.0f;
    strategy->DoStrategy(0.5f);
    ASSERT_EQ(strategy->GetCurrentTactic(), draft);
    const driveline::gate_vector<78> &g = a->GetDriveGates();
    const float ramp = 0.25f; // half a second drafting, two to full
    EXPECT_FLOAT_EQ(g[6].target, 2.0f);
    EXPECT_FLOAT_EQ(g[6].targetweight, 0.1f * ramp);
    EXPECT_FLOAT_EQ(g[7].targetweight, 0.0f);
    EXPECT_FLOAT_EQ(g[8].targetweight, -0.1f * ramp);
    EXPECT_FLOAT_EQ(g[9].targetweight, -0.2f * ramp);
    EXPECT_EQ(a->GetDynamicGateCount(), 20);

    // He drops back out of reach while a third car sits 8 m ahead.
    him->body->mPosition = UMath::Vector3(0.0f, 0.0f, -50.0f + 40.0f);
    AI::CollisionInfo closer = Record(*third, c, 8.0f, 0.0f, 35.0f, 35.0f);
    a->Contacts() = {&r, &closer};
    strategy->DoStrategy(0.1f);
    EXPECT_EQ(strategy->GetCurrentTactic(), nullptr);
    strategy->DoStrategy(0.1f);
    EXPECT_EQ(strategy->GetCurrentTactic(), draft);
    EXPECT_EQ(draft->GetTarget(), static_cast<IVehicleAI *>(c));
    EXPECT_NEAR(draft->GetTimeDrafting(), 0.1f, 1e-6f);
}

class BlockTactics : public GripTactics {
protected:
    void SetUp() override {
        GripTactics::SetUp();
        // Blocks wait 10 s after the last one ended; the first is measured
        // from the start of the simulation.
        while (Sim::GetTime() < 10.5f)
            Frame(0.2f);
    }
};

TEST_F(BlockTactics, AFasterCarClosingFromBehindIsBlockedWithinReason) {
    Make("AIBlockTactic");
    AIBlockTactic *block = static_cast<AIBlockTactic *>(strategy->Only());
    struct Case {
        const char *what;
        float behind, aside, mySpeed, hisSpeed, score;
    } cases[] = {
        {"10 m behind, 3 m aside, closing", -10.0f, 3.0f, 30.0f, 35.0f, 1.0f},
        {"slower than me", -10.0f, 3.0f, 30.0f, 28.0f, 0.0f},
        {"over 25 m/s faster", -10.0f, 3.0f, 30.0f, 55.5f, 0.0f},
        {"straight behind already", -10.0f, 0.5f, 30.0f, 35.0f, 0.0f},
        {"too far to the side", -10.0f, 12.0f, 30.0f, 35.0f, 0.0f},
        {"more than 40 m behind", -41.0f, 3.0f, 30.0f, 35.0f, 0.0f},
        {"alongside", -4.0f, 3.0f, 30.0f, 35.0f, 0.0f},
    };
    for (const Case &k : cases) {
        AI::CollisionInfo r = Record(*him, b, k.behind, k.aside, k.mySpeed, k.hisSpeed);
        a->Contacts() = {&r};
        EXPECT_EQ(block->GetScore(), k.score) << k.what;
        a->Contacts().clear();
    }
    // Blocking: his contact is not avoided and the line is set where he is
    // expected, as hard as the aggression asks (0.5 cubed).
    AI::CollisionInfo r = Record(*him, b, -10.0f, 3.0f, 30.0f, 35.0f);
    r.passing = AI::LEFT;
    a->Contacts() = {&r};
    strategy->DoStrategy(0.5f);
    ASSERT_EQ(strategy->GetCurrentTactic(), block);
    EXPECT_EQ(r.passing, AI::IGNORE_VEHICLE);
    EXPECT_FLOAT_EQ(a->GetTargetLineOffset(), (3.0f + 3.0f) / 6.0f);
    EXPECT_FLOAT_EQ(a->GetTargetLineOffsetForce(), 0.125f);
    // A block lasts at most 6 s; the next waits 10 s.
    for (int i = 0; i < 13 && strategy->GetCurrentTactic() == block; ++i)
        strategy->DoStrategy(0.5f);
    EXPECT_EQ(strategy->GetCurrentTactic(), nullptr);
    EXPECT_GT(block->GetBlockingTime(), 6.0f);
    block->FinishTactic();
    EXPECT_EQ(block->GetAttemptingScore(r), 0.0f);
}

class NoBlockTactics : public BlockTactics {
protected:
    std::string Vault() const override { return GripVault(0.0f); }
};

TEST_F(NoBlockTactics, ABlockBiasOfZeroNeverBlocks) {
    Make("AIBlockTactic");
    AIBlockTactic *block = static_cast<AIBlockTactic *>(strategy->Only());
    for (int i = 0; i < 20; ++i) {
        Frame(0.5f);
        AI::CollisionInfo r = Record(*him, b, -10.0f, 3.0f, 30.0f, 35.0f);
        a->Contacts() = {&r};
        EXPECT_EQ(block->GetScore(), 0.0f);
        EXPECT_FALSE(block->IsEnabled());
        // Only the draw keeps it off.
        EXPECT_EQ(block->GetAttemptingScore(r), 1.0f);
        a->Contacts().clear();
    }
}

class PassTactics : public GripTactics {
protected:
    // My gates: a straight of `straight` gates, a gentle first corner gate,
    // then a sharper turn (left when turn > 0).
    void Corner(int straight, float turn) {
        mStraight = straight;
        mTurn = turn;
        driveline::gate_vector<78> &g = a->GetDriveGates();
        g.clear();
        vec2 p(0.0f, -50.0f);
        for (int i = 0; i < 40; ++i) {
            const float angle = i < straight ? 0.0f : (i == straight ? 0.3f * turn : 0.7f * turn);
            driveline::road_gate r;
            r.direction = vec2(std::cos(angle), std::sin(angle));
            r.position = p;
            r.left = r.leftborder = -6.0f;
            r.right = r.rightborder = 6.0f;
            r.leftline = -5.0f;
            r.rightline = 5.0f;
            r.speed = 30.0f;
            g.push_back(r);
            p += r.get_forward() * 3.0f;
        }
    }
    // Him at (aside, ahead of me) after a frame that finds the neighbours
    // (the avoidables' update).
    float Score(float aside, float ahead) {
        him->body->mPosition = UMath::Vector3(aside, 0.0f, -50.0f + ahead);
        AIAvoidable::UpdateAllAvoidables(0.25f);
        AIAvoidable::UpdateAllAvoidables(0.25f);
        me->vehicle->SetSpeed(20.0f);
        return static_cast<AIPassTactic *>(strategy->Only())->GetScore();
    }
    int mStraight = 20;
    float mTurn = 1.0f;
};

TEST_F(PassTactics, APassNeedsAStraightAheadOfACornerAndACarOnItsOutside) {
    Make("AIPassTactic");
    AIPassTactic *pass = static_cast<AIPassTactic *>(strategy->Only());
    a->SetAvoidableRadius(50.0f);
    mStatus.mRaceMasterTimer.SetTime(20.0f);
    auto score = [&](float aside, float ahead) { return Score(aside, ahead); };
    Corner(20, 1.0f);
    EXPECT_EQ(score(2.0f, 5.0f), 1.0f);
    EXPECT_EQ(pass->GetCornerType(), AIPassTactic::left_corner);
    EXPECT_EQ(pass->GetTargetVehicle(), static_cast<IVehicle *>(him->vehicle.get()));
    // On the inside of a left corner: no target.
    EXPECT_EQ(score(-2.0f, 5.0f), 0.0f);
    // Further ahead than half a second, or behind.
    EXPECT_EQ(score(2.0f, 12.0f), 0.0f);
    EXPECT_EQ(score(2.0f, -3.0f), 0.0f);
    // A right corner takes the car on my left.
    Corner(20, -1.0f);
    EXPECT_EQ(score(-2.0f, 5.0f), 1.0f);
    EXPECT_EQ(pass->GetCornerType(), AIPassTactic::right_corner);
    EXPECT_EQ(score(2.0f, 5.0f), 0.0f);
    // The corner too near, the race too young, too few gates.
    Corner(14, 1.0f);
    EXPECT_EQ(score(2.0f, 5.0f), 0.0f);
    Corner(20, 1.0f);
    mStatus.mRaceMasterTimer.SetTime(9.0f);
    EXPECT_EQ(score(2.0f, 5.0f), 0.0f);
    mStatus.mRaceMasterTimer.SetTime(20.0f);
    EXPECT_EQ(score(2.0f, 5.0f), 1.0f);
    while (a->GetDriveGates().size() > 4)
        a->GetDriveGates().pop_front();
    EXPECT_EQ(pass->GetScore(), 0.0f);
    // Standing still: nobody to pass.
    Corner(20, 1.0f);
    him->body->mPosition = UMath::Vector3(2.0f, 0.0f, -45.0f);
    me->vehicle->SetSpeed(0.0f);
    EXPECT_EQ(pass->GetScore(), 0.0f);
}

TEST_F(PassTactics, APassLaysAStraightLineInsideUntilTheRoomRunsOut) {
    Make("AIPassTactic");
    AIPassTactic *pass = static_cast<AIPassTactic *>(strategy->Only());
    a->SetAvoidableRadius(50.0f);
    mStatus.mRaceMasterTimer.SetTime(20.0f);
    Corner(20, 1.0f);
    ASSERT_EQ(Score(2.0f, 5.0f), 1.0f);
    AI::CollisionInfo r = Record(*him, b, 5.0f, 2.0f, 20.0f, 20.0f);
    r.collision_duration = 0.7f;
    a->Contacts() = {&r};
    strategy->DoStrategy(0.1f);
    ASSERT_EQ(strategy->GetCurrentTactic(), pass);
    EXPECT_EQ(r.passing, AI::LEFT);
    EXPECT_FLOAT_EQ(r.collision_duration, 0.0f);
    const driveline::gate_vector<78> &g = a->GetDriveGates();
    // 2.5 m inside him at the first gate, along the straight.
    EXPECT_FLOAT_EQ(g[5].target, -0.5f);
    EXPECT_FLOAT_EQ(g[5].targetweight, 2e-5f);
    EXPECT_EQ(g[0].targetweight, 0.0f);
    EXPECT_FLOAT_EQ(a->GetBrakeAggression(), 1.3f);
    // He moves within 3.5 m of the inside edge: the pass ends at once and
    // the weights are put back.
    him->body->mPosition = UMath::Vector3(-3.0f, 0.0f, -45.0f);
    strategy->DoStrategy(0.1f);
    EXPECT_TRUE(pass->IsTacticFinished());
    EXPECT_EQ(strategy->GetCurrentTactic(), pass);
    strategy->DoStrategy(0.1f);
    EXPECT_EQ(strategy->GetCurrentTactic(), nullptr);
    pass->FinishTactic();
    EXPECT_EQ(g[5].targetweight, 0.0f);
    EXPECT_EQ(g[5].curvatureweight, 1.0f);
}

} // namespace
