// The computer drag racer's strategy and tactic: when it takes over, the
// lane it keeps, the weave, and the one nitrous decision of the race.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Generated/AttribSys/aggression.hpp"
#include "RacerSupport.hpp"
#include "Sim/common/Sim.hpp"

namespace {

using namespace RacerTest;

// Extends the racer vault with the drag fields. The field declarations go in before the `mistakes`
// class, so they join the class declared ahead of it, and each of the three aggression collections
// then gets its values.
std::string DragVault(const std::string &chance) {
    std::string v = RacerVault();
    const std::size_t classes = v.find("class mistakes layout 12");
    if (classes == std::string::npos)
        return "";
    v.insert(classes, "field DragSteeringAbilityMin float\nfield DragSteeringAbilityMax float\n"
                      "field DragUseNOSChance float\nfield DragStagingAbilityMin float\n"
                      "field DragStagingAbilityMax float\n");
    for (const char *level : {"careful", "intermediate", "aggressive"}) {
        const std::string head = std::string("collection aggression dragrace_") + level + "\n";
        // Searched anew for each level, because the insertions before it have moved the text.
        // `head` ends with the line break, so the values land on the line right after the
        // collection's name.
        const std::size_t at = v.find(head);
        if (at == std::string::npos)
            return "";
        v.insert(at + head.size(),
                 "DragSteeringAbilityMin 0.4\nDragSteeringAbilityMax 0.7\nDragStagingAbilityMin 0.6\n"
                 "DragStagingAbilityMax 0.8\nDragUseNOSChance " +
                     chance + "\n");
    }
    return v;
}

// The chance is part of the type because the Vault() override takes no arguments. A whole
// percentage is used, and 50 becomes the text 0.500000.
template <int ChancePercent> class DragTacticT : public RacerFixture {
protected:
    std::string Vault() const override { return DragVault(std::to_string(ChancePercent / 100.0f)); }
    void SetUp() override {
        RacerFixture::SetUp();
        // The race type comes before the car, so that the driver is built for a drag race and has
        // the drag strategy looked up below.
        InRace(GRace::kRaceType_Drag_HeadsUp);
        // x = 0.6 is also 0.6 of the way across the lane scale, (0.6 + 3) / 6, the offset the
        // tactic is expected to measure.
        me = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_DRAG, "car",
                                   UMath::Vector3(0.6f, 0.0f, -50.0f));
        a = Racer(*me);
        ASSERT_NE(a, nullptr);
        racer = mStatus.GetRacerInfo(me->thing);
        ASSERT_NE(racer, nullptr);
        LayStraight(a->GetDriveGates(), -50.0f, 40, 30.0f);
        // Strategy and tactic are reached through the driver and are not owned here; they may not
        // be used after `me` is reset.
        strategy = dynamic_cast<AIDragStrategy *>(a->GetStrategy());
        ASSERT_NE(strategy, nullptr);
        ASSERT_EQ(strategy->GetTactics().size(), 1u);
        tactic = dynamic_cast<AIDragTactic *>(strategy->GetTactics().front());
        ASSERT_NE(tactic, nullptr);
    }
    void TearDown() override {
        me.reset();
        RacerFixture::TearDown();
    }
    // Shifts through the gears at speed: whether nitrous was asked for.
    bool ShiftThrough() {
        me->engine->mHasNOS = true;
        me->engine->mNOSStages = 2;
        me->vehicle->SetSpeed(20.0f);
        bool asked = false;
        for (GearID g : {G_NEUTRAL, G_FIRST, G_SECOND, G_THIRD, G_FOURTH}) {
            me->box->gear = g;
            // Cleared before each gear, so a request seen afterwards comes from this call.
            a->SetControlNOS(false);
            tactic->DoNOS(0.1f);
            asked = asked || a->GetControlNOS();
        }
        return asked;
    }
    std::unique_ptr<Car> me;
    RaceDriver *a = nullptr;
    GRacerInfo *racer = nullptr;
    AIDragStrategy *strategy = nullptr;
    AIDragTactic *tactic = nullptr;
};

using DragTactic = DragTacticT<50>;
using DragNeverNOS = DragTacticT<100>;
using DragAlwaysNOS = DragTacticT<0>;

TEST_F(DragTactic, ItRunsFromStagedToTheRaceOverWithTheDragThrottle) {
    // Drag staging outweighs the state: Racing scores 0 with the flag set and 1 without it.
    // RaceOver still scores 1, and only Done ends it.
    struct Case {
        GRacerInfo::State state;
        bool dragStaging;
        float score;
    } cases[] = {
        {GRacerInfo::kState_PreStaging, false, 0.0f}, {GRacerInfo::kState_Staging, true, 0.0f},
        {GRacerInfo::kState_Racing, true, 0.0f},      {GRacerInfo::kState_PostStaging, false, 1.0f},
        {GRacerInfo::kState_Handicap, false, 1.0f},   {GRacerInfo::kState_Countdown, false, 1.0f},
        {GRacerInfo::kState_Racing, false, 1.0f},     {GRacerInfo::kState_RaceOver, false, 1.0f},
        {GRacerInfo::kState_Done, false, 0.0f},
    };
    for (const Case &c : cases) {
        racer->SetState(c.state);
        me->vehicle->dragStaging = c.dragStaging;
        // Starts with the throttle switched on in the cases that check it, so PreStaging and Done
        // show that GetScore() itself switches it off.
        a->SetUseDragThrottle(!c.dragStaging);
        EXPECT_EQ(tactic->GetScore(), c.score) << c.state;
        if (!c.dragStaging) {
            EXPECT_EQ(a->UseDragThrottle(), c.score > 0.0f) << c.state;
        }
    }
    // Drag staging: the tactic is out and the staging mistake picks the boost
    // the car stages with.
    racer->SetState(GRacerInfo::kState_Staging);
    me->vehicle->dragStaging = true;
    me->vehicle->staging = true;
    a->SetUseDragThrottle(false);
    strategy->DoStrategy(1.0f / 60.0f);
    EXPECT_EQ(strategy->GetCurrentTactic(), nullptr);
    EXPECT_FALSE(a->UseDragThrottle());
    a->DoMistakes(1.0f / 60.0f);
    // The range is the staging ability minimum and maximum that DragVault() wrote.
    EXPECT_GE(a->GetDragStagingTargetBoost(), 0.6f);
    EXPECT_LE(a->GetDragStagingTargetBoost(), 0.8f);
    me->vehicle->dragStaging = false;
    me->vehicle->staging = false;
    // Staged: it begins by measuring the lane, waits in neutral and shifts by hand.
    me->vehicle->dragStaging = false;
    racer->SetState(GRacerInfo::kState_Countdown);
    // First gear and automatic shifting are set on purpose, so that neutral and manual shifting
    // can only come from the tactic's start.
    me->box->gear = G_FIRST;
    a->SetAutomaticShift(true);
    strategy->DoStrategy(1.0f / 60.0f);
    EXPECT_EQ(strategy->GetCurrentTactic(), tactic);
    EXPECT_EQ(me->box->gear, G_NEUTRAL);
    EXPECT_FALSE(a->IsAutomaticShift());
    EXPECT_TRUE(a->UseDragThrottle());
    EXPECT_FLOAT_EQ(tactic->GetCenterlineOffset(), 0.6f);
    // Standing: the line is the lane.
    EXPECT_FLOAT_EQ(a->GetTargetLineOffset(), 0.6f);
    EXPECT_EQ(a->GetTargetLineOffsetForce(), 1.0f);
    // Ending the tactic has to give back both settings, or the driver would go on without
    // automatic shifting.
    tactic->FinishTactic();
    EXPECT_TRUE(a->IsAutomaticShift());
    EXPECT_FALSE(a->UseDragThrottle());
}

TEST_F(DragTactic, TheLaneDriftsToTheMiddleOfItsHalfAndTheWeaveStaysSmallAndFades) {
    racer->SetState(GRacerInfo::kState_Racing);
    // The starts lie on either side of 0.5, which decides the half: 0.6 drifts up to 0.78 and 0.4
    // down to 0.22.
    for (float start : {0.6f, 0.4f}) {
        me->body->mPosition = UMath::Vector3(-3.0f + 6.0f * start, 0.0f, -50.0f);
        me->vehicle->SetSpeed(0.0f);
        // An update while standing measures the lane from the car's position again. Without it the
        // second start would go on from the 0.78 of the first.
        tactic->Update(0.1f);
        EXPECT_NEAR(tactic->GetCenterlineOffset(), start, 1e-5f);
        me->vehicle->SetSpeed(20.0f);
        racer->mStats.mLocal.mPctRaceComplete = 50.0f;
        float last = start;
        // 1000 updates of 0.1 s are 100 s, enough for the slow drift to settle within the
        // tolerance.
        for (int i = 0; i < 1000; ++i) {
            tactic->Update(0.1f);
            const float lane = tactic->GetCenterlineOffset();
            EXPECT_LE(std::fabs(tactic->GetOffset()), 0.15f);
            EXPECT_NEAR(a->GetTargetLineOffset(), lane + tactic->GetOffset(), 1e-5f);
            // Moving one way only.
            EXPECT_TRUE(start > 0.5f ? lane >= last - 1e-6f : lane <= last + 1e-6f) << i;
            last = lane;
        }
        EXPECT_NEAR(tactic->GetCenterlineOffset(), start > 0.5f ? 0.78f : 0.22f, 1e-4f);
    }
    // At 95 % the weave is half gone and pulls softly; past the finish none.
    racer->mStats.mLocal.mPctRaceComplete = 95.0f;
    tactic->Update(0.1f);
    EXPECT_NEAR(a->GetTargetLineOffset(), tactic->GetCenterlineOffset() + 0.5f * tactic->GetOffset(), 1e-4f);
    EXPECT_FLOAT_EQ(a->GetTargetLineOffsetForce(), 0.01f);
    racer->mStats.mLocal.mPctRaceComplete = 101.0f;
    tactic->Update(0.1f);
    EXPECT_FLOAT_EQ(a->GetTargetLineOffset(), tactic->GetCenterlineOffset());
    // At exactly 15 m/s: straight to the lane.
    racer->mStats.mLocal.mPctRaceComplete = 50.0f;
    // 15 m/s itself still belongs to the slow side, so the line is the bare lane at full force
    // although the weave would not have faded at 50 %.
    me->vehicle->SetSpeed(15.0f);
    tactic->Update(0.1f);
    EXPECT_FLOAT_EQ(a->GetTargetLineOffset(), tactic->GetCenterlineOffset());
    EXPECT_EQ(a->GetTargetLineOffsetForce(), 1.0f);
}

TEST_F(DragTactic, AWheelieRaceDoesNotWeave) {
    // Set after the car was made, so the tactic has to look at the race type when it updates.
    InRace(GRace::kRaceType_Drag_Wheelie_HeadsUp);
    racer->SetState(GRacerInfo::kState_Racing);
    racer->mStats.mLocal.mPctRaceComplete = 50.0f;
    // Above 15 m/s on purpose: at or below it the line is set to the lane in an ordinary drag
    // race.
    me->vehicle->SetSpeed(20.0f);
    // -7 is no place on the lane scale, so finding it again after 50 updates shows that the line
    // was not written.
    a->SetTargetLineOffset(-7.0f);
    for (int i = 0; i < 50; ++i)
        tactic->Update(0.1f);
    EXPECT_EQ(a->GetTargetLineOffset(), -7.0f);
}

// The chance works against its name: 1 means never and 0 means that nitrous is used.
TEST_F(DragNeverNOS, AChanceOfOneNeverUsesNitrous) {
    EXPECT_FALSE(ShiftThrough());
    EXPECT_FALSE(tactic->GetDoNOS());
}

TEST_F(DragAlwaysNOS, AChanceOfZeroDecidesAtTheShiftIntoSecond) {
    me->engine->mHasNOS = true;
    me->engine->mNOSStages = 2;
    me->vehicle->SetSpeed(20.0f);
    // First gear alone must not decide anything; the decision waits for the shift into second.
    me->box->gear = G_FIRST;
    tactic->DoNOS(0.1f);
    EXPECT_FALSE(tactic->GetDoNOS());
    me->box->gear = G_SECOND;
    tactic->DoNOS(0.1f);
    EXPECT_TRUE(tactic->GetDoNOS());
    EXPECT_TRUE(a->GetControlNOS());
    // Below 50 km/h, or without nitrous in the engine: not asked for.
    a->SetControlNOS(false);
    // 13 m/s is 46.8 km/h, just under the limit of about 13.9 m/s.
    me->vehicle->SetSpeed(13.0f);
    tactic->DoNOS(0.1f);
    EXPECT_FALSE(a->GetControlNOS());
    // Back above the speed limit, so that only the missing nitrous can stop the request.
    me->vehicle->SetSpeed(20.0f);
    me->engine->mHasNOS = false;
    tactic->DoNOS(0.1f);
    EXPECT_FALSE(a->GetControlNOS());
    // The decision stands although the request was held back twice; the two are kept apart.
    EXPECT_TRUE(tactic->GetDoNOS());
}

} // namespace
