// The racer's mistakes and actions: rolls and the running mistake, the
// racing action's start, aim and after-race behaviour, and the recovery
// actions (stunned, wrecked, jammed, airborne).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AI/actions/AIActionRace.hpp"
#include "AI/actions/AIActionRecovery.hpp"
#include "Generated/Messages/MNotifyRacerReady.hpp"
#include "Generated/Messages/MNotifyRacerStarted.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "RacerSupport.hpp"
#include "Sim/common/Sim.hpp"
#include "Support/GameFakes.hpp"

namespace {

using namespace RacerTest;

// The port the race's start messages come on.
const EventSys::Hash32 kGameplay("Gameplay");
// One step of 60 a second, used wherever an action or mistake is updated by hand.
const float kDt = 1.0f / 60.0f;

class RacerActions : public RacerFixture {
protected:
    // The car goes before the base fixture, so it is destroyed while the world it was made in
    // still stands.
    void TearDown() override {
        car.reset();
        RacerFixture::TearDown();
    }
    // The default place is 50 m before the origin on the line x = 0. The result is null if the car
    // did not get the test driver, so callers assert on it.
    RaceDriver *Make(const UMath::Vector3 &at = UMath::Vector3(0.0f, 0.0f, -50.0f)) {
        car = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car", at);
        return Racer(*car);
    }
    // Looks a mistake up by its letter and returns null if the container has none of that kind.
    // The tests use L, S, B and T.
    AIMistake *Mistake(AIVehicle *ai, char tag) {
        for (AIMistake *m : ai->GetMistakeContainer()->GetMistakes())
            if (m->GetAbbreviation() == tag)
                return m;
        return nullptr;
    }
    // Sets the racer goal by name and returns its running action. Null covers both a goal that was
    // not made and an action of another kind.
    AIActionRaceBase *RacingAction(AIVehicle *ai) {
        ai->SetGoal(UCrc32(stringhash32("AIGoalRacer")));
        AIGoal *goal = ai->GetGoal();
        return goal ? dynamic_cast<AIActionRaceBase *>(goal->GetCurrentAction()) : nullptr;
    }
    std::unique_ptr<Car> car;
};

TEST_F(RacerActions, TheFirstRollComesFiveToSevenSecondsAfterTheContainerIsMade) {
    RaceDriver *ai = Make();
    ASSERT_NE(ai, nullptr);
    // The clock is run on first so that a roll counted from time 0 would already be past; only one
    // counted from the making of the container can lie 5 to 7 s ahead.
    while (Sim::GetTime() < 10.0f)
        Ticks(30, {});
    const float made = Sim::GetTime();
    ai->SetMistakeLevel(GRace::kMistake_Rookie);
    // The level is set before the reset, and the container is asked for only afterwards, so what
    // is checked is the one that belongs to this level.
    ai->Reset();
    AIMistakeContainer *box = ai->GetMistakeContainer();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetMistakes().size(), 4u);
    EXPECT_GE(box->GetNextMistakeTime(), made + 5.0f);
    EXPECT_LE(box->GetNextMistakeTime(), made + 7.0f);
    // Before it the late-brake and bumping mistakes cannot run.
    for (char tag : {'L', 'S', 'B'}) {
        EXPECT_FALSE(Mistake(ai, tag)->IsEnabled()) << tag;
    }
    // The fourth mistake does not wait for the roll.
    EXPECT_TRUE(Mistake(ai, 'T')->IsEnabled());
    const float roll = box->GetNextMistakeTime();
    while (Sim::GetTime() < roll)
        Ticks(30, {});
    // The clock has passed the roll but nothing has acted on it yet; this one update rolls,
    // enables, picks the mistake to run and sets the time of the next roll.
    box->Update(kDt);
    EXPECT_GE(box->GetNextMistakeTime(), roll + 5.0f);
    // Probability 1: enabled at every roll; the bend ahead makes it run.
    EXPECT_TRUE(Mistake(ai, 'L')->IsEnabled());
    EXPECT_EQ(box->GetCurrentMistake(), Mistake(ai, 'L'));
    // The running late brake raises both aggressions, which is how it reaches the driving.
    EXPECT_GE(ai->GetBrakeAggression(), 4.0f);
    EXPECT_GE(ai->GetCornerAggression(), 2.5f);
    // A collision stops it and holds the next roll off for 1 s.
    ai->OnCollision(Sim::Collision::Info{});
    EXPECT_EQ(box->GetCurrentMistake(), nullptr);
    EXPECT_FALSE(Mistake(ai, 'L')->IsEnabled());
    // No tick runs between the collision and this line, so the time can be compared with the clock
    // directly.
    EXPECT_FLOAT_EQ(box->GetNextMistakeTime(), Sim::GetTime() + 1.0f);
}

TEST_F(RacerActions, TheLateBrakeWaitsInsideItsGateAndStopsAfterFifteenSeconds) {
    RaceDriver *ai = Make();
    ASSERT_NE(ai, nullptr);
    AIMistake *late = Mistake(ai, 'L');
    ASSERT_NE(late, nullptr);
    // The score depends on where the car is, not on the mistake being enabled, so it can be asked
    // for before any roll.
    EXPECT_EQ(late->GetScore(kDt), 0.5f);
    // Off the road beside its first gate: nothing.
    car->body->mPosition = UMath::Vector3(5.0f, 0.0f, -50.0f);
    EXPECT_EQ(late->GetScore(kDt), 0.0f);
    car->body->mPosition = UMath::Vector3(0.0f, 0.0f, -50.0f);
    // Running: scores until 15 s of it.
    AIMistakeContainer *box = ai->GetMistakeContainer();
    // Enabled by hand, since no roll has done it. The container then picks it because it scores.
    late->SetEnabled(true);
    box->Update(kDt);
    ASSERT_EQ(box->GetCurrentMistake(), late);
    // 898 steps are 14.97 s. Even with the container's own update counted as one more step this
    // stays under 15 s, and the three steps added below take it past.
    for (int i = 0; i < 15 * 60 - 2; ++i)
        late->Update(kDt);
    EXPECT_EQ(late->GetScore(kDt), 0.5f);
    late->Update(3.0f * kDt);
    EXPECT_EQ(late->GetScore(kDt), 0.0f);
    // Nothing scoring: the running one is dropped without its finish.
    box->Update(kDt);
    EXPECT_EQ(box->GetCurrentMistake(), nullptr);
    // A staging racer checks nothing.
    car->vehicle->staging = true;
    EXPECT_FALSE(box->ShouldCheckForMistakes());
}

TEST_F(RacerActions, BumpingPicksTheNearestCarAlongsideAndACloseCarAhead) {
    RaceDriver *ai = Make();
    ASSERT_NE(ai, nullptr);
    // This car is 0.5 m back and 2.5 m aside, 2.55 m away. The other is 1 m forward and 2.5 m
    // aside, 2.69 m away, so the one behind is the nearest.
    Car behind("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(2.5f, 0.0f, -50.5f));
    Car ahead("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(-2.5f, 0.0f, -49.0f));
    for (Car *c : {&behind, &ahead})
        ASSERT_NE(Racer(*c), nullptr);
    // The neighbours are filled in by these updates, so both run before the list is read.
    AIAvoidable::UpdateAllAvoidables(0.25f);
    AIAvoidable::UpdateAllAvoidables(0.25f);
    ASSERT_EQ(ai->GetAvoidableNeighbors().size(), 2u);
    auto *side = static_cast<AISideBumpingMistake *>(Mistake(ai, 'S'));
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->GetScore(kDt), 1.0f);
    EXPECT_EQ(side->GetTarget(), behind.brain);
    // Ten or more faster than either: nobody to lean on.
    car->SetSpeed(12.0f);
    EXPECT_EQ(side->GetScore(kDt), 0.0f);
    car->SetSpeed(0.0f);

    auto *back = static_cast<AIBackBumpingMistake *>(Mistake(ai, 'B'));
    ASSERT_NE(back, nullptr);
    struct Case {
        float aside, distance, bumpable;
    };
    // In turn: 12 m is too far ahead, 1.4 m aside at 5 m is near enough, 1.6 m aside is not, a
    // negative distance means behind, and level with the car still counts.
    for (const Case &c : {Case{0.0f, 12.0f, 0.0f}, Case{1.4f, 5.0f, 1.0f}, Case{1.6f, 5.0f, 0.0f},
                          Case{0.0f, -1.0f, 0.0f}, Case{0.9f, 0.0f, 1.0f}}) {
        // For the distance of -1 the car is placed level, not behind, so the refusal comes from
        // the distance passed in.
        ahead.body->mPosition = UMath::Vector3(c.aside, 0.0f, -50.0f + std::max(c.distance, 0.0f));
        EXPECT_EQ(back->IsBumpable(ahead.brain, c.distance), c.bumpable) << c.aside << " " << c.distance;
    }
}

TEST_F(RacerActions, TheDragContainerStagesWithItsOwnMistakeOnlyWhileDragStaging) {
    // The race and the car's style are both set to drag before the container is made, and it then
    // holds one mistake instead of four.
    InRace(GRace::kRaceType_Drag_HeadsUp);
    car = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_DRAG, "car",
                                UMath::Vector3(0.0f, 0.0f, -50.0f));
    RaceDriver *ai = Racer(*car);
    ASSERT_NE(ai, nullptr);
    AIMistakeContainer *box = ai->GetMistakeContainer();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetMistakes().size(), 1u);
    // Plain staging is not enough and checks nothing; only with drag staging added does the
    // container look for a mistake.
    car->vehicle->staging = true;
    EXPECT_FALSE(box->ShouldCheckForMistakes());
    car->vehicle->dragStaging = true;
    EXPECT_TRUE(box->ShouldCheckForMistakes());
    box->Update(kDt);
    ASSERT_NE(box->GetCurrentMistake(), nullptr);
    // The boost lies between the driver's staging abilities (both 0 in this vault).
    EXPECT_EQ(ai->GetDragStagingTargetBoost(), 0.0f);
    // With both flags off the next update drops the running mistake.
    car->vehicle->dragStaging = false;
    car->vehicle->staging = false;
    box->Update(kDt);
    EXPECT_EQ(box->GetCurrentMistake(), nullptr);
    // Dropped without its finish, so the boost stays until a stop ends a running one.
    box->StopMistake(1.0f);
    EXPECT_EQ(box->GetCurrentMistake(), nullptr);
}

TEST(RacerLookAhead, TheStartMessagesComeOnTheGameplayPort) {
    // Pins the hash, because the start messages sent below arrive only if sender and listener use
    // the same port value.
    EXPECT_EQ(kGameplay.Value, 0x20D60DBFu);
}

TEST(RacerLookAhead, TheTargetLiesFurtherAheadTheFasterTheCar) {
    struct Case {
        float speed;
        bool simple;
        float look;
    };
    // Without the simple flag the distance is 0.45 x the speed, held between 2 and 70: 100 gives
    // 45, 200 would give 90 and is held to 70, and 0 is lifted to 2. With the flag it is 20 at
    // both speeds tried; at 30 the rule would have given 13.5.
    for (const Case &c : {Case{0.0f, false, 2.0f}, Case{0.0f, true, 20.0f}, Case{100.0f, false, 45.0f},
                          Case{200.0f, false, 70.0f}, Case{30.0f, true, 20.0f}})
        EXPECT_FLOAT_EQ(AIActionRaceBase::GetLookAhead(c.speed, c.simple), c.look)
            << c.speed << " " << c.simple;
}

TEST_F(RacerActions, TheStartWaitsForTheCarsOwnMessagesAndTheCountdown) {
    RaceDriver *ai = Make();
    ASSERT_NE(ai, nullptr);
    AIActionRaceBase *race = RacingAction(ai);
    ASSERT_NE(race, nullptr);
    // The action has a task to reset it as soon as it is made; an empty handle would mean there
    // was none.
    EXPECT_NE(race->GetResetTask(), HSIMTASK{});
    Car other("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(-100.0f, 0.0f, 0.0f));
    // Sent on the same port but with the other car's handle, so this racer must ignore it.
    MNotifyRacerReady(other.thing->GetInstanceHandle()).Send(kGameplay);
    EXPECT_FALSE(ai->ReadyToStart());
    MNotifyRacerReady(car->thing->GetInstanceHandle()).Send(kGameplay);
    EXPECT_TRUE(ai->ReadyToStart());
    EXPECT_FALSE(ai->CanStart());
    // The timer counts up from -3 to 0. Being ready and being allowed to start are separate
    // answers, and only the first is true here.
    EXPECT_EQ(race->GetCountDownTimer(), -3.0f);
    // 170 ticks are too few and 190 are enough; at 60 a second that is 2.83 s and 3.17 s, either
    // side of the countdown.
    Ticks(170, {car.get()});
    EXPECT_FALSE(ai->CanStart());
    Ticks(20, {car.get()});
    EXPECT_TRUE(ai->CanStart());
    // Ready again, then started: at once.
    MNotifyRacerReady(car->thing->GetInstanceHandle()).Send(kGameplay);
    // A second ready message starts the countdown again and takes back the permission already
    // given.
    EXPECT_FALSE(ai->CanStart());
    // The started message ends the wait without any tick: the timer goes straight to 0.
    MNotifyRacerStarted(car->thing->GetInstanceHandle()).Send(kGameplay);
    EXPECT_TRUE(ai->CanStart());
    EXPECT_EQ(race->GetCountDownTimer(), 0.0f);
    // Its racing-line merge record: no lines yet, a cubic of 20 points to fit.
    const VehicleRacingLine &line = race->GetVehicleRacingLine();
    EXPECT_TRUE(line.mRacingLine.empty());
    EXPECT_TRUE(line.mMergeLine.empty());
    EXPECT_EQ(line.mIndexInSmoothedMergeLine, 0);
    EXPECT_FALSE(line.mJustRecomputedMergeLine);
    EXPECT_EQ(line.mCurve.p, 3);
    EXPECT_EQ(line.mCurve.n, 20);
    // For a spline of degree p with n + 1 control points the last knot index is n + p + 1, here 20
    // + 3 + 1 = 24.
    EXPECT_EQ(line.mCurve.m, 24);
    EXPECT_FLOAT_EQ(line.mLineSmoother.MTOL, 1e-7f);
}

TEST_F(RacerActions, TheRacingUpdateAimsAlongTheGatesOrAtTheNavigatorWhileStaging) {
    RaceDriver *ai = Make();
    ASSERT_NE(ai, nullptr);
    AIActionRaceBase *race = RacingAction(ai);
    ASSERT_NE(race, nullptr);
    // The speed sets how far ahead the aim lies, so it is given before the update.
    car->SetSpeed(20.0f);
    race->Update(kDt);
    // 9 m ahead (0.45 x 20) along the straight's line.
    const UMath::Vector3 t = ai->GetDriveTarget();
    EXPECT_NEAR(t.z - car->body->mPosition.z, 9.0f, 0.5f);
    EXPECT_LT(std::fabs(t.x), 4.0f);
    EXPECT_EQ(ai->GetDriveFlags(), IVehicleAI::DF_ALL);
    EXPECT_TRUE(std::isfinite(ai->GetDriveSpeed()));
    // While staging the aim is the navigator's own position, with no look-ahead along the gates.
    car->vehicle->staging = true;
    race->Update(kDt);
    const UMath::Vector3 n = ai->GetDriveToNav()->GetPosition();
    EXPECT_EQ(ai->GetDriveTarget().x, n.x);
    EXPECT_EQ(ai->GetDriveTarget().z, n.z);
    // A wreck is told to stop.
    car->vehicle->staging = false;
    car->vehicle->destroyed = true;
    race->Update(kDt);
    EXPECT_EQ(ai->GetDriveSpeed(), 0.0f);
}

TEST_F(RacerActions, AFinishedDragRacerCoastsDown) {
    InRace(GRace::kRaceType_Drag_HeadsUp);
    RaceDriver *ai = Make();
    ASSERT_NE(ai, nullptr);
    AIActionRaceBase *race = RacingAction(ai);
    ASSERT_NE(race, nullptr);
    // Marked as finished only after the racing action is running, so the next update has to notice
    // it by itself.
    mStatus.GetRacerInfo(car->thing)->mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_Completed;
    car->SetSpeed(20.0f);
    race->Update(kDt);
    // Each update keeps 97 percent of the speed: 20 becomes 19.4, then 18.818. The body's speed is
    // changed directly, while the driver's wanted speed is 0.
    EXPECT_FLOAT_EQ(car->body->GetSpeed(), 20.0f * 0.97f);
    race->Update(kDt);
    EXPECT_FLOAT_EQ(car->body->GetSpeed(), 20.0f * 0.97f * 0.97f);
    EXPECT_EQ(ai->GetDriveSpeed(), 0.0f);
    EXPECT_EQ(ai->GetSpeedLevel(), 0.0f);
}

TEST_F(RacerActions, AKnockedOutRacerPullsAsideOnlyWhenNoPlayerIsNear) {
    RaceDriver *ai = Make();
    ASSERT_NE(ai, nullptr);
    AIActionRaceBase *race = RacingAction(ai);
    ASSERT_NE(race, nullptr);
    // Knocked out, not completed, and not in a drag race: this is the case in which the car is
    // moved instead of slowed.
    mStatus.GetRacerInfo(car->thing)->mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_KnockedOut;
    mStatus.fFirstLapLength = 800.0f;
    Fakes::Log log;
    UCOM::Object owner;
    {
        // A player at the origin, 50 m away: stays.
        Fakes::Player player(&owner, log, true, 0);
        player.AddToList(PLAYER_ALL);
        race->Update(kDt);
        EXPECT_EQ(car->body->mPosition.x, 0.0f);
    }
    // Nobody near: moved to the edge away from the best line, a metre up.
    race->Update(kDt);
    // Read after the update, so the offset is measured from the gate the driver now holds first.
    const auto &g = ai->GetDriveGates()[0];
    // The car's offset from the gate, projected on the gate's direction. Gates are flat, so their
    // y is the world's z.
    const float lateral = (car->body->mPosition.x - g.position.x) * g.direction.x +
                          (car->body->mPosition.z - g.position.y) * g.direction.y;
    // A best line above 0.5 sends the car to the left edge and any other to the right. For
    // instance, 0.7 gives g.left and 0.3 gives g.right.
    EXPECT_NEAR(lateral, g.bestline > 0.5f ? g.left : g.right, 1e-3f);
    EXPECT_NEAR(car->body->mPosition.y, 1.0f, 1e-3f);
    // Near the edge now: not moved again.
    const UMath::Vector3 was = car->body->mPosition;
    race->Update(kDt);
    EXPECT_EQ(car->body->mPosition.x, was.x);
}

TEST_F(RacerActions, TheSteeringTestsFirstUpdateEndsARunAndStartsAtTheOrigin) {
    // Made away from the origin so that the move there can be seen.
    RaceDriver *ai = Make(UMath::Vector3(-50.0f, 0.0f, 20.0f));
    ASSERT_NE(ai, nullptr);
    AIActionParams params{car->thing};
    AIActionSteeringTest test(&params);
    EXPECT_TRUE(test.CanBeAttempted(kDt));
    test.Update(kDt);
    // The first update already ends one run: the steering value has its first step, and the car is
    // set at the origin with a speed of 5.
    EXPECT_FLOAT_EQ(test.GetSteeringValue(), 0.025f);
    EXPECT_EQ(car->body->mPosition.x, 0.0f);
    EXPECT_EQ(car->body->mPosition.z, 0.0f);
    EXPECT_FLOAT_EQ(car->body->GetSpeed(), 5.0f);
    // Then three seconds straight at the study speed, steering 0.
    car->input->SetControlSteering(0.7f);
    test.Update(kDt);
    EXPECT_EQ(car->input->GetControlSteering(), 0.0f);
}

TEST_F(RacerActions, AfterTheRaceACarRunsOnTwentyMetresThenStopsAndARoadBlockStands) {
    RaceDriver *ai = Make();
    ASSERT_NE(ai, nullptr);
    AIActionParams params{car->thing};
    AIActionStopShort stop(&params);
    EXPECT_TRUE(stop.CanBeAttempted(kDt));
    EXPECT_FALSE(stop.IsFinished());
    // Standing still: nothing at all.
    ai->ClearDriveFlags();
    ai->SetDriveSpeed(7.0f);
    stop.Update(kDt);
    EXPECT_EQ(ai->GetDriveFlags(), 0u);
    EXPECT_EQ(ai->GetDriveSpeed(), 7.0f);
    // The first update in motion keeps the current speed and counts the distance from here, z =
    // -50.
    car->SetSpeed(15.0f);
    stop.Update(kDt);
    EXPECT_EQ(ai->GetDriveSpeed(), 15.0f);
    EXPECT_EQ(ai->GetDriveFlags(), IVehicleAI::DF_ALL);
    // 21 m on from z = -50, just past the 20 m, so the wanted speed drops to 0.
    car->body->mPosition = UMath::Vector3(0.0f, 0.0f, -29.0f);
    stop.Update(kDt);
    EXPECT_EQ(ai->GetDriveSpeed(), 0.0f);

    AIActionStaticRoadBlock block(&params);
    ASSERT_TRUE(block.CanBeAttempted(kDt));
    // Gas and nitrous are on beforehand, so the update has to take both off as well as brake.
    car->input->SetControlGas(1.0f);
    car->input->SetControlNOS(true);
    block.Update(kDt);
    EXPECT_EQ(car->input->GetControlGas(), 0.0f);
    EXPECT_EQ(car->input->GetControlBrake(), 1.0f);
    EXPECT_FALSE(car->input->GetControlNOS());
}

TEST_F(RacerActions, AStunOfOneHundredthLastsOneUpdate) {
    RaceDriver *ai = Make();
    ASSERT_NE(ai, nullptr);
    AIActionParams params{car->thing};
    AIActionStunned stunned(&params);
    // Without any stun time there is nothing to attempt.
    EXPECT_FALSE(stunned.CanBeAttempted(kDt));
    // 0.01 s is shorter than the step of 0.0167 s, so the first update uses it up. That update
    // still takes the gas off.
    ai->SetStunTime(0.01f);
    ASSERT_TRUE(stunned.CanBeAttempted(kDt));
    car->input->SetControlGas(1.0f);
    stunned.Update(kDt);
    EXPECT_EQ(car->input->GetControlGas(), 0.0f);
    EXPECT_TRUE(stunned.IsFinished());
    // Long stuns deactivate the car once it has been off screen for over 5 s.
    ai->SetStunTime(1000.0f);
    stunned.Update(kDt);
    EXPECT_FALSE(car->vehicle->deactivated);
    car->vehicle->offscreen = 5.5f;
    stunned.Update(kDt);
    EXPECT_TRUE(car->vehicle->deactivated);
}

TEST_F(RacerActions, AJammedCarBacksOutTurningTowardsItsFirstGate) {
    RaceDriver *ai = Make();
    ASSERT_NE(ai, nullptr);
    for (bool gateOnTheRight : {true, false}) {
        auto &gates = ai->GetDriveGates();
        // All gates are set to the same side before the action is made, so whichever one it reads
        // gives the same answer.
        for (std::size_t i = 0; i < gates.size(); ++i)
            gates[i].cross = gateOnTheRight ? 3.0f : -3.0f;
        // The pass before leaves the override on, and the check below must see it set by this
        // pass.
        ai->ClearReverseOverride();
        AIActionParams params{car->thing};
        // A new action for each side, so no watching time is carried over.
        AIActionGetUnstuck unstuck(&params);
        car->SetSpeed(0.0f);
        // Below half gas: never.
        car->input->SetControlGas(0.4f);
        // 120 calls are 2 s, longer than the 1.5 s that is enough at full gas.
        for (int i = 0; i < 120; ++i) {
            EXPECT_FALSE(unstuck.CanBeAttempted(kDt));
        }
        car->input->SetControlGas(1.0f);
        bool stuck = false;
        int calls = 0;
        // The counter also goes up after the call that succeeds, so it holds the number of calls
        // made: 1.5 s is 90 of them. The cap of 200 ends the loop if the car is never found stuck.
        for (; calls < 200 && !stuck; ++calls) {
            // The action is told of a collision before each attempt, as for a car pressed against
            // something.
            unstuck.OnCollision(Sim::Collision::Info{});
            stuck = unstuck.CanBeAttempted(kDt);
        }
        ASSERT_TRUE(stuck);
        // About 1.5 s of watching.
        EXPECT_NEAR(calls * kDt, 1.5f, 3.0f * kDt);
        // Already set by the attempt that succeeded, before the first update.
        EXPECT_TRUE(ai->GetReverseOverride());
        EXPECT_EQ(unstuck.GetTurnRight(), gateOnTheRight);
        unstuck.Update(kDt);
        // The target is the right vector, negated when the gate lies to the right.
        EXPECT_FLOAT_EQ(ai->GetDriveTarget().x, gateOnTheRight ? -1.0f : 1.0f);
        EXPECT_EQ(ai->GetDriveSpeed(), 3.0f);
        EXPECT_FALSE(unstuck.IsFinished());
        // The steering control reads it as a direction: full lock to its side.
        ai->OnTaskSimulate(kDt);
        EXPECT_EQ(car->input->GetControlSteering(), gateOnTheRight ? -1.0f : 1.0f);
    }
    // A staging car is never stuck.
    ai->ClearReverseOverride();
    // Gas is still full and collisions keep coming, so staging is what holds it back. 200 calls
    // are more than twice what a jam needed above.
    car->vehicle->staging = true;
    AIActionParams params{car->thing};
    AIActionGetUnstuck unstuck(&params);
    for (int i = 0; i < 200; ++i) {
        unstuck.OnCollision(Sim::Collision::Info{});
        EXPECT_FALSE(unstuck.CanBeAttempted(kDt));
    }
}

TEST_F(RacerActions, TheAirborneTimeAddsUpOverJumpsAndAWreckBrakesGently) {
    RaceDriver *ai = Make();
    ASSERT_NE(ai, nullptr);
    AIActionParams params{car->thing};
    AIActionAirborne air(&params);
    // Counts the steps in which the action was willing to run, over both jumps.
    int attemptable = 0;
    for (int jump = 0; jump < 2; ++jump) {
        // The chassis fake holds the ground contact twice, as a flag and as a count, and the two
        // are changed together so they agree.
        car->chassis->onGround = false;
        car->chassis->mOnGround = 0;
        // 48 steps are 0.8 s. One jump is not enough, but two add up to 1.6 s, past the 1.5 s
        // checked at the end.
        for (int i = 0; i < 48; ++i)
            attemptable += air.CanBeAttempted(kDt) ? 1 : 0;
        car->chassis->onGround = true;
        car->chassis->mOnGround = 4;
        if (jump == 0) {
            // 0.8 s in the air, then the landing is seen.
            EXPECT_FALSE(air.CanBeAttempted(kDt));
            EXPECT_EQ(attemptable, 0);
        }
    }
    EXPECT_GT(attemptable, 0);
    EXPECT_GT(air.GetAirborneTimer(), 1.5f);

    AIActionTooDamaged wreck(&params);
    EXPECT_FALSE(wreck.CanBeAttempted(kDt));
    car->vehicle->destroyed = true;
    EXPECT_TRUE(wreck.CanBeAttempted(kDt));
    // Either side of the limit: at 2.4 there is no brake, and from 2.5 on a quarter of it.
    for (float speed : {2.4f, 2.5f}) {
        car->SetSpeed(speed);
        wreck.Update(kDt);
        EXPECT_EQ(car->input->GetControlBrake(), speed >= 2.5f ? 0.25f : 0.0f) << speed;
    }
    // The speed is still 2.5 and the brake still 0.25 from the last pass, so the shock is what
    // makes the update release it.
    car->vehicle->shock = true;
    wreck.Update(kDt);
    EXPECT_EQ(car->input->GetControlBrake(), 0.0f);
}

} // namespace
