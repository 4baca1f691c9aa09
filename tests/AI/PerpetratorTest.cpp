// The perpetrator behaviour under the racer and player drivers: think
// phases, its record, the base skill from the race set-up, and the
// causality it hands to what it hits.

#include "AI/common/AIPerpVehicle.hpp"
#include "AIVehicleSupport.hpp"
#include "Sim/common/Sim.hpp"

namespace {

using namespace AITest;
using PointMass::Car;

// The using declaration makes ComputeSkill callable from the tests, which run it by hand after
// each change of the race.
class Perp : public AIPerpVehicle {
public:
    explicit Perp(const BehaviorParams &bp) : AIPerpVehicle(bp) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new Perp(bp); }
    using AIPerpVehicle::ComputeSkill;
};

// Something hit: it keeps the cause and time it is given.
class Victim : public Fakes::Simable {
public:
    // The time starts at -7, which no case hands over, so a thing never given a cause can be told
    // from one given the time 0.
    Victim(UCOM::Object *o, Fakes::Log &log) : Fakes::Simable(o, log) {}
    void SetCausality(HCAUSE cause, float time) override {
        mCause = cause;
        mTime = time;
    }
    float GetCausalityTime() const override { return mTime; }
    float mTime = -7.0f;
};

// Sits on the struck object to mark it as traffic; it has no behaviour of its own.
class Traffic : public ITrafficAI {
public:
    explicit Traffic(UCOM::Object *o) : ITrafficAI(o) {}
    void StartDriving(float) override {}
};

class Perpetrator : public AIFixture {
protected:
    // The cast is unchecked and holds only for cars made with the PerpAIVehicle behaviour. A
    // missing driver comes through as null, which the tests assert against.
    Perp *Brain(Car &c) { return static_cast<Perp *>(c.driver_); }
    // A member of the fixture, so the name is known before a test body makes its first car.
    Behavior::Prototype mPerp{UCrc32("PerpAIVehicle"), &Perp::Construct};
};

TEST_F(Perpetrator, SuccessivePerpetratorsThinkAtPhasesZeroHalfOneThenZero) {
    // The stagger is shared by all perpetrators and keeps its value between tests, so it is set to
    // a known start.
    AIPerpVehicle::mStagger = 0.0f;
    const float expected[] = {0.0f, 0.5f, 1.0f, 0.0f, 0.5f};
    for (float e : expected) {
        // Read before the car is made, because making one moves the stagger on by 0.5; after 1.0
        // it goes back to 0. Destroying the car at the end of the pass does not give the phase
        // back.
        EXPECT_EQ(AIPerpVehicle::mStagger, e);
        Car car("PerpAIVehicle", DRIVER_RACER, STYLE_RACING);
        ASSERT_NE(car.driver_, nullptr);
    }
}

TEST_F(Perpetrator, TheRecordKeepsTheLatestCallAndIgnoresCostAdded) {
    Car car("PerpAIVehicle", DRIVER_RACER, STYLE_RACING);
    Perp *ai = Brain(car);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(car.thing->Find<IPerpetrator>(), static_cast<IPerpetrator *>(ai));
    EXPECT_EQ(car.thing->Find<ICheater>(), static_cast<ICheater *>(ai));
    EXPECT_EQ(car.thing->Find<ICause>(), static_cast<ICause *>(ai));
    ai->Set911CallTime(5.0f);
    // The earlier time comes second and is ignored: the record keeps the greater of the two, not
    // the last one set.
    ai->Set911CallTime(3.0f);
    EXPECT_EQ(ai->Get911CallTime(), 5.0f);
    ai->SetCostToState(40);
    ai->AddCostToState(100);
    EXPECT_EQ(ai->GetCostToState(), 40);
    EXPECT_EQ(ai->GetHeat(), 1.0f);
    EXPECT_EQ(ai->GetLastTrafficHitTime(), -1.0f);
    EXPECT_EQ(ai->GetCatchupCheat(), 0.0f);
    EXPECT_EQ(ai->GetSkill(), 1.0f);
    // Without a race there are no pending points to add.
    ai->AddToPendingRepPointsNormal(10);
    EXPECT_EQ(ai->GetPendingRepPointsNormal(), 0);
    // Starts at 2 so that the 0 written by the call can be seen.
    float f = 2.0f;
    EXPECT_FALSE(ai->IsPartiallyHidden(f));
    EXPECT_EQ(f, 0.0f);
}

TEST_F(Perpetrator, QuickRaceSkillsByDifficultyHeldToTheTable) {
    // The table has entries 0 to 3. Difficulties 3 and 7 both read entry 3, and -2 reads entry 0.
    struct Case {
        int difficulty;
        bool catchUp;
        int entry; // of the table the difficulty reads
    } cases[] = {{0, true, 0}, {1, true, 1}, {2, true, 2},  {2, false, 2},
                 {3, true, 3}, {7, true, 3}, {-2, false, 0}};
    for (const Case &c : cases) {
        const float want = AIPerpVehicle::QuickRaceSkill(c.entry, c.catchUp);
        EXPECT_EQ(AIPerpVehicle::QuickRaceSkill(c.difficulty, c.catchUp), want) << c.difficulty;
    }
    // With catch-up the hard entry is the full skill, without it less.
    EXPECT_GT(AIPerpVehicle::QuickRaceSkill(2, true), AIPerpVehicle::QuickRaceSkill(2, false));
    // Difficulty 1 with catch-up: 0.4, lifted to (0.4 + 0.2) x 0.5 = 0.3 for the racer.
    EXPECT_FLOAT_EQ((AIPerpVehicle::QuickRaceSkill(1, true) + 0.2f) * 0.5f, 0.3f);
}

TEST_F(Perpetrator, TheBaseSkillFollowsTheRaceContextAndTutorials) {
    Car car("PerpAIVehicle", DRIVER_RACER, STYLE_RACING);
    Perp *ai = Brain(car);
    ASSERT_NE(ai, nullptr);
    // No race: 0.
    ai->ComputeSkill();
    // Exactly 0: the lift is not applied without a race, as it would give (0 + 0.2) x 0.5 = 0.1.
    EXPECT_EQ(ai->GetBaseSkill(), 0.0f);
    // A quick race of the easiest difficulty without catch-up.
    InRace(GRace::kRaceType_Circuit_Min);
    mStatus.SetRaceContext(GRace::kRaceContext_QuickRace);
    ai->ComputeSkill();
    EXPECT_FLOAT_EQ(ai->GetBaseSkill(), (AIPerpVehicle::QuickRaceSkill(0, false) + 0.2f) * 0.5f);
    // Career: the adaptive skill is set back before the lift, as intended.
    mStatus.SetRaceContext(GRace::kRaceContext_Career);
    ai->ComputeSkill();
    // 0.1 is what the lift makes of a skill of 0.
    EXPECT_FLOAT_EQ(ai->GetBaseSkill(), 0.1f);
    mRace.mIndex.mFlags |= GRaceIndexData::kFlag_TutorialRace;
    ai->ComputeSkill();
    // A tutorial gives the full 1 with no lift after it, which would have made it (1 + 0.2) x 0.5
    // = 0.6.
    EXPECT_EQ(ai->GetBaseSkill(), 1.0f);
}

TEST_F(Perpetrator, RammingTrafficCountsAboveFourMetresASecond) {
    // The first two cases bracket the 4 m/s limit. The third is fast enough but is caused through
    // another object, not by the perpetrator's own car.
    struct Case {
        float closing;
        bool self;
        bool counts;
    } cases[] = {{4.5f, true, true}, {3.9f, true, false}, {4.5f, false, false}};
    for (const Case &c : cases) {
        Car car("PerpAIVehicle", DRIVER_RACER, STYLE_RACING);
        Perp *ai = Brain(car);
        ASSERT_NE(ai, nullptr);
        Fakes::Log log;
        UCOM::Object hit, other;
        Victim to(&hit, log), from(&other, log);
        Traffic traffic(&hit);
        // The other object's chain starts now, so in the third case its age is 0.
        from.mTime = Sim::GetTime();
        Sim::Collision::Info info{};
        info.objA = car.thing->GetInstanceHandle();
        info.objB = to.GetInstanceHandle();
        info.normal = UMath::Vector3(0, 0, 1);
        info.objAVel = UMath::Vector3(0, 0, c.closing);
        info.closingVel = UMath::Vector3(0, 0, c.closing);
        // The two choices have different types, so one is cast to the common interface for the
        // conditional to compile.
        ai->OnCausedCollision(info, c.self ? static_cast<ISimable *>(car.thing) : &from, &to);
        // The hit time is -1 until traffic is hit, so 0 or more means that this hit counted.
        EXPECT_EQ(ai->GetLastTrafficHitTime() >= 0.0f, c.counts) << c.closing << " " << c.self;
        // The cause is handed over in all three cases, whether or not the hit counts as ramming.
        EXPECT_EQ(to.mCause, ai->GetInstanceHandle());
    }
}

TEST_F(Perpetrator, CausalityTimesWithinAndPastTheTwoSecondChain) {
    Car car("PerpAIVehicle", DRIVER_RACER, STYLE_RACING);
    Perp *ai = Brain(car);
    ASSERT_NE(ai, nullptr);
    // A vehicle takes over the chain's start only when the chain is older than two seconds: 2.5 s
    // does, 1 s gives 0. A smackable takes the start even at 1 s.
    struct Case {
        float age; // seconds since the chain started
        SimableType type;
        bool chainTime; // the chain's start, else 0
    } cases[] = {
        {2.5f, SIMABLE_VEHICLE, true}, {1.0f, SIMABLE_VEHICLE, false}, {1.0f, SIMABLE_SMACKABLE, true}};
    for (const Case &c : cases) {
        Fakes::Log log;
        UCOM::Object hit, other;
        Victim to(&hit, log), from(&other, log);
        to.mType = c.type;
        // Both the age and the expected result come from this one value, so the comparison below
        // can be exact.
        const float start = Sim::GetTime() - c.age;
        from.mTime = start;
        Sim::Collision::Info info{};
        info.objA = from.GetInstanceHandle();
        info.objB = to.GetInstanceHandle();
        ai->OnCausedCollision(info, &from, &to);
        EXPECT_EQ(to.mCause, ai->GetInstanceHandle()) << c.age;
        EXPECT_EQ(to.mTime, c.chainTime ? start : 0.0f) << c.age << " " << c.type;
    }
    // An immovable thing struck is left alone.
    Fakes::Log log;
    UCOM::Object hit;
    Victim post(&hit, log);
    // A type that was given a time above, so it is not the type that spares this one.
    post.mType = SIMABLE_SMACKABLE;
    Sim::Collision::Info info{};
    info.objB = post.GetInstanceHandle();
    info.objBImmobile = 1;
    ai->OnCausedCollision(info, car.thing, &post);
    // Still the starting value: SetCausality was not called.
    EXPECT_EQ(post.mTime, -7.0f);
}

} // namespace
