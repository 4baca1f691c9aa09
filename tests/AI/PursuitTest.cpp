// Police cars: the pursuit state they keep, the goals and lights of a
// pursuit, the quarter-second sight test and the tether to the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "AI/common/AITarget.hpp"
#include "AI/common/AIVehiclePursuit.hpp"
#include "Nokra/bStringHash.hpp"
#include "RacerSupport.hpp"
#include "Sim/common/Sim.hpp"
#include "generated/Events/EBecomePursuitCar.hpp"
#include "generated/Events/EDisablePursuitVehicle.hpp"

namespace {

using namespace RacerTest;

// Goals are kept by the hash of their name, so the expected value is built the same way.
UCrc32 Goal(const char *name) {
    return UCrc32(stringhash32(name));
}

// Matches a whole line of the log, not a part of one.
bool Logged(const Fakes::Log &log, const std::string &line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

class Pursuit : public RacerFixture {
protected:
    // The target is unregistered while its car still exists, then the cars go, and the base
    // fixture comes down last. A test that never called Make has no perpetrator to unregister.
    void TearDown() override {
        if (perp)
            AITarget::UnRegister(perp->thing);
        cop.reset();
        perp.reset();
        RacerFixture::TearDown();
    }
    // The cop stands at the origin and the perpetrator 40 m away at z = -40. The two pointers set
    // at the end lead to the same object, one as the class and one as its pursuit interface.
    void Make() {
        cop = std::make_unique<Car>("AIVehicleCopCar", DRIVER_COP, STYLE_RACING, "car",
                                    UMath::Vector3(0.0f, 0.0f, 0.0f));
        perp =
            std::make_unique<Car>("", DRIVER_HUMAN, STYLE_RACING, "car", UMath::Vector3(0.0f, 0.0f, -40.0f));
        // Cars of the game register as targets as they are made.
        ASSERT_TRUE(AITarget::Register(perp->thing));
        ai = dynamic_cast<AIVehicleCopCar *>(cop->driver_);
        ASSERT_NE(ai, nullptr);
        pursuit = cop->thing->Find<IPursuitAI>();
        ASSERT_EQ(pursuit, static_cast<IPursuitAI *>(ai));
    }
    std::unique_ptr<Car> cop, perp;
    AIVehicleCopCar *ai = nullptr;
    IPursuitAI *pursuit = nullptr;
};

TEST_F(Pursuit, PursuitCarsThinkInEightPhasesInTurn) {
    AIVehiclePursuit::mStagger = 0.0f;
    for (int i = 0; i < 9; ++i) {
        // Read before the car is made, since making one moves the phase on by an eighth. The ninth
        // car, i = 8, is back at 0, and leaves 0.125 behind it.
        EXPECT_FLOAT_EQ(AIVehiclePursuit::mStagger, 0.125f * static_cast<float>(i % 8)) << i;
        Car c("AIVehicleCopCar", DRIVER_COP, STYLE_RACING);
        ASSERT_NE(dynamic_cast<AIVehicleCopCar *>(c.driver_), nullptr);
    }
    EXPECT_FLOAT_EQ(AIVehiclePursuit::mStagger, 0.125f);
}

TEST_F(Pursuit, StartingAPursuitLightsUpTakesTheGivenTargetAndKeepsAnInfluence) {
    Make();
    EXPECT_FALSE(pursuit->GetInPursuit());
    EXPECT_EQ(pursuit->GetSirenState(), IPursuitAI::SIREN_OFF);
    // 99 is the value before any sight test has run.
    EXPECT_EQ(pursuit->GetTimeSinceTargetSeen(), 99.0f);
    EXPECT_EQ(pursuit->GetPursuitTarget(), nullptr);
    // Aimed at the perpetrator through a target, with another simable given.
    Car other("", DRIVER_TRAFFIC, STYLE_RACING, "car", UMath::Vector3(30.0f, 0.0f, 0.0f));
    ASSERT_TRUE(AITarget::Register(other.thing));
    AITarget given(cop->thing);
    given.Aquire(perp->thing);
    ASSERT_TRUE(given.IsValid());
    // Cleared so that the line looked for below can only come from the start of the pursuit.
    cop->log.clear();
    // The two arguments disagree on purpose: the valid target wins over the simable.
    pursuit->StartPursuit(&given, other.thing);
    EXPECT_TRUE(pursuit->GetInPursuit());
    ASSERT_NE(pursuit->GetPursuitTarget(), nullptr);
    EXPECT_EQ(pursuit->GetPursuitTarget()->GetSimable(), static_cast<ISimable *>(perp->thing));
    // Null while a pursuit runs; once it has ended the same call returns something again.
    EXPECT_EQ(pursuit->PursuitRequest(), nullptr);
    EXPECT_TRUE(Logged(cop->log, "GlareOn(28672)"));
    EXPECT_EQ(ai->GetGoalName(), Goal("AIGoalPursuit"));
    WRoadNavInfluence *n = ai->GetNavInfluence();
    EXPECT_TRUE(n->m_IsValid && n->m_IsInfluencer);
    EXPECT_EQ(n->m_Distance, 70.0f);
    EXPECT_EQ(n->m_LeftOffset, -2.0f);
    EXPECT_EQ(n->m_RightOffset, 2.0f);
    // A second start keeps the influence there is.
    n->m_Distance = 12.0f;
    // With no target given, the simable is taken, replacing the perpetrator.
    pursuit->StartPursuit(nullptr, other.thing);
    EXPECT_EQ(n->m_Distance, 12.0f);
    EXPECT_EQ(pursuit->GetPursuitTarget()->GetSimable(), static_cast<ISimable *>(other.thing));
    // The end lets it go and turns the lights off.
    cop->log.clear();
    pursuit->EndPursuit();
    EXPECT_FALSE(pursuit->GetInPursuit());
    // The pointer taken at the start still leads to the car's influence: ending latches it and
    // clears both flags.
    EXPECT_TRUE(n->m_IsLatched);
    EXPECT_FALSE(n->m_IsValid);
    EXPECT_FALSE(n->m_IsInfluencer);
    EXPECT_TRUE(Logged(cop->log, "GlareOff(28672)"));
    EXPECT_NE(pursuit->PursuitRequest(), nullptr);
    // TearDown unregisters only the perpetrator, so this car must be taken out before it is
    // destroyed at the end of the test.
    AITarget::UnRegister(other.thing);
}

TEST_F(Pursuit, FleeingPatrolAndRoadBlocksSetTheirGoalsByName) {
    Make();
    pursuit->StartFlee();
    EXPECT_EQ(ai->GetGoalName(), Goal("AIGoalFleePursuit"));
    // Already fleeing: the goal stays.
    pursuit->StartFlee();
    EXPECT_EQ(ai->GetGoalName(), Goal("AIGoalFleePursuit"));
    // None of these goals has a class: the car is left without one.
    EXPECT_EQ(ai->GetGoal(), nullptr);
    pursuit->StartRoadBlock();
    // A road block counts as being in pursuit; the patrol that follows ends it.
    EXPECT_TRUE(pursuit->GetInPursuit());
    EXPECT_EQ(ai->GetGoalName(), Goal("AIGoalStaticRoadBlock"));
    pursuit->StartPatrol();
    EXPECT_FALSE(pursuit->GetInPursuit());
    EXPECT_EQ(ai->GetGoalName(), Goal("AIGoalPatrol"));
    // False while no support goal has been set. Once one is, starting it makes it the car's goal.
    EXPECT_FALSE(pursuit->StartSupportGoal());
    pursuit->SetSupportGoal(Goal("AIGoalFleePursuit"));
    EXPECT_TRUE(pursuit->StartSupportGoal());
    EXPECT_EQ(ai->GetGoalName(), Goal("AIGoalFleePursuit"));
    EXPECT_TRUE(pursuit->SetWithinEngagementRadius());
    EXPECT_TRUE(pursuit->WasWithinEngagementRadius());
}

TEST_F(Pursuit, SeenAtEveryTestTheTimeSinceStaysNearZero) {
    Make();
    // A single update runs the first sight test, although there is no pursuit yet: the 99 gives
    // way to 0.25 and the timer is set for the next quarter second.
    ai->Update(0.1f);
    EXPECT_EQ(pursuit->GetTimeSinceTargetSeen(), 0.25f);
    EXPECT_EQ(ai->GetVisibilityTestTimer(), 0.25f);
    pursuit->StartPursuit(nullptr, perp->thing);
    // 40 updates of 0.05 s are 2 s, enough for several sight tests. The time since may fall below
    // zero between them, but by no more than a quarter second.
    for (int i = 0; i < 40; ++i) {
        ai->Update(0.05f);
        EXPECT_GE(pursuit->GetTimeSinceTargetSeen(), -0.25f) << i;
        EXPECT_LE(pursuit->GetTimeSinceTargetSeen(), 0.25f) << i;
    }
}

TEST_F(Pursuit, TetheredOnlyFastWithTheTargetCloseBehind) {
    Make();
    struct Case {
        float speed, distance;
        bool tethered;
    } cases[] = {{23.0f, 40.0f, true}, {22.0f, 40.0f, false}, {23.0f, 60.0f, false}};
    // Speed 23 at 40 m is tethered. The other two cases change one value each, the speed to 22 or
    // the distance to 60, and either is enough to break it.
    for (const Case &c : cases) {
        // dot -0.5 with the heading: 120 degrees off it.
        perp->body->mPosition = UMath::Vector3(c.distance * 0.8660254f, 0.0f, -c.distance * 0.5f);
        cop->vehicle->SetSpeed(c.speed);
        pursuit->StartPursuit(nullptr, perp->thing);
        // The targets are tracked after the move and the start, so that the answer rests on the
        // new place.
        AITarget::TrackAll();
        EXPECT_EQ(ai->IsTetheredToTarget(nullptr), c.tethered) << c.speed << " " << c.distance;
        // Passing the target itself gives false even in the case that is tethered.
        EXPECT_FALSE(ai->IsTetheredToTarget(static_cast<ISimable *>(perp->thing)));
    }
    // Out of pursuit: never.
    pursuit->EndPursuit();
    // The same speed and place as the tethered case, so only the ended pursuit makes the
    // difference.
    perp->body->mPosition = UMath::Vector3(40.0f * 0.8660254f, 0.0f, -20.0f);
    cop->vehicle->SetSpeed(23.0f);
    EXPECT_FALSE(ai->IsTetheredToTarget(nullptr));
}

TEST_F(Pursuit, TheEventsTurnACopCarToThePlayerOrToItsRoadBlock) {
    Make();
    Fakes::Log log;
    UCOM::Object owner;
    Fakes::Player player(&owner, log, true, 0);
    // The event carries only the cop's handle; the target is found through the player, whose car
    // is the perpetrator.
    player.mSimable = perp->thing;
    ai->GetNavInfluence()->m_IsValid = false;
    EBecomePursuitCar::Create(cop->thing->GetInstanceHandle());
    // Create only queues the event; the frame delivers it.
    Frame(1.0f / 60.0f);
    EXPECT_TRUE(pursuit->GetInPursuit());
    ASSERT_NE(pursuit->GetPursuitTarget(), nullptr);
    EXPECT_EQ(pursuit->GetPursuitTarget()->GetSimable(), static_cast<ISimable *>(perp->thing));
    EDisablePursuitVehicle::Create(cop->thing->GetInstanceHandle());
    Frame(1.0f / 60.0f);
    EXPECT_EQ(ai->GetGoalName(), Goal("AIGoalStaticRoadBlock"));
    // Turning to the road block also lets go of the target.
    EXPECT_EQ(pursuit->GetPursuitTarget(), nullptr);
}

} // namespace
