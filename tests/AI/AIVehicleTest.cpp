// The AI behaviour on the point-mass car: what it builds by driver class and
// style, the shared heap, goals, the think tick (landing, heading, glue),
// the driving queries, the navigator kept to its route's way, the driver
// levels, the simple controls, and a drive along the oval.

#include <cmath>
#include <functional>

#include "AI/common/AIGoal.hpp"
#include "AI/common/AIVehicleController.hpp"
#include "AIVehicleSupport.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Support/DALSupport.hpp"
#include "Generated/AttribSys/aggression.hpp"
#include "Generated/AttribSys/collisionreactions.hpp"
#include "Generated/AttribSys/mistakes.hpp"
#include "Generated/AttribSys/pvehicle.hpp"

namespace {

using namespace AITest;
using PointMass::Car;

// The AI behaviour with its state in view, and a hook for what a driver
// would decide after each think.
class Exposed : public AIVehicle {
public:
    explicit Exposed(const BehaviorParams &bp) : AIVehicle(bp, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new Exposed(bp); }
    // The hook runs after the base update, so the target, speed and drive flags it sets replace
    // what that update left. The test for an empty hook is needed because calling an empty
    // std::function throws.
    void Update(float dT) override {
        AIVehicle::Update(dT);
        if (decide)
            decide(*this);
    }
    // Returns a plain field, so the glue test can put two cars a chosen distance apart in the race
    // without driving them.
    float GetPercentRaceComplete() const override { return percent; }
    float LandTimer() const { return mLandReactTimer; }
    float AirTimer() const { return mAirTimer; }
    WRoadNav *Nav() const { return mDriveToNav; }
    std::function<void(Exposed &)> decide;
    float percent = 0.0f;
};

// A body that counts the reactions it is given, by collection.
class Reactions : public Fakes::RBVehicle {
public:
    Reactions(UCOM::Object *o, Fakes::Log &log) : Fakes::RBVehicle(o, log) {}
    // The driver class is ignored: one goal hands over reactions for several classes, so a single
    // change of goal can raise the count by more than one, while last holds just the latest
    // collection.
    void SetReactions(DriverClass, const Attrib::Gen::collisionreactions &r) override {
        ++count;
        last = r.GetCollection();
    }
    int count = 0;
    Attrib::Key last = 0;
};

class AIVehicleTest : public AIFixture {
protected:
    // The cast is unchecked. The car must have been made under the name "ExposedAIVehicle"; on one
    // made as plain "AIVehicle" the result would point at an object of the wrong type.
    Exposed *Brain(Car &c) { return static_cast<Exposed *>(c.driver_); }
    // Ties the name to the factory for as long as the fixture lives. Cars are locals of the test
    // bodies, so they are gone before this member is destroyed.
    Behavior::Prototype mExposed{UCrc32("ExposedAIVehicle"), &Exposed::Construct};
};

TEST_F(AIVehicleTest, IsMadeByNameAndPublishesItsInterfaces) {
    Car car("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    ASSERT_NE(car.driver_, nullptr);
    AIVehicle *ai = static_cast<AIVehicle *>(car.driver_);
    // Casting to the interface shifts the pointer to that base, so equality shows that the car's
    // brain is this very behaviour and not another object with the same interface.
    EXPECT_EQ(car.brain, static_cast<IVehicleAI *>(ai));
    EXPECT_EQ(car.input, static_cast<IInput *>(ai));
    EXPECT_EQ(car.thing->Find<AI::IAvoidable>(), static_cast<AI::IAvoidable *>(ai));
    EXPECT_EQ(ai->GetPriority(), -10);
    // The traffic style drives by the simple controller.
    ASSERT_NE(ai->GetController(), nullptr);
    EXPECT_EQ(ai->GetController()->GetHash(), stringhash32("AIVehicleControllerSimple"));
    EXPECT_EQ(ai->GetController()->GetControls().size(), 2u);
    // No target has been set yet, so the drive target starts at the car's own place.
    EXPECT_EQ(ai->GetDriveTarget().z, car.body->mPosition.z);
    // The plain behaviour has a name of its own too.
    Car empty("AIVehicleEmpty", DRIVER_NONE, STYLE_NONE);
    ASSERT_NE(empty.driver_, nullptr);
    EXPECT_EQ(static_cast<AIVehicle *>(empty.driver_)->GetController()->GetHash(),
              stringhash32("AIVehicleControllerNone"));
}

TEST_F(AIVehicleTest, TheNavigatorFollowsTheDriverClass) {
    // One row for each pairing of driver and vehicle class. The last two rows show that the
    // chopper class outranks the driver: a racer, who has a trail and decisions in a car, has
    // neither in a chopper.
    struct Case {
        DriverClass driver;
        UCrc32 vclass;
        WRoadNav::EPathType path;
        bool trail, decisions;
    } cases[] = {
        {DRIVER_HUMAN, VehicleClass::CAR, WRoadNav::kPathPlayer, true, true},
        {DRIVER_REMOTE, VehicleClass::CAR, WRoadNav::kPathPlayer, true, true},
        {DRIVER_RACER, VehicleClass::CAR, WRoadNav::kPathRacer, true, true},
        {DRIVER_REMOTE_RACER, VehicleClass::CAR, WRoadNav::kPathRacer, true, true},
        {DRIVER_COP, VehicleClass::CAR, WRoadNav::kPathCop, true, false},
        {DRIVER_TRAFFIC, VehicleClass::CAR, WRoadNav::kPathNone, true, false},
        {DRIVER_NONE, VehicleClass::CAR, WRoadNav::kPathNone, false, false},
        // A chopper whatever its driver.
        {DRIVER_COP, VehicleClass::CHOPPER, WRoadNav::kPathChopper, false, false},
        {DRIVER_RACER, VehicleClass::CHOPPER, WRoadNav::kPathChopper, false, false},
    };
    for (const Case &c : cases) {
        // A new car for each row, destroyed at the end of the pass, so the navigator is read as
        // construction left it and nothing carries over from the row before.
        Car car("ExposedAIVehicle", c.driver, STYLE_NONE, "car", UMath::Vector3(0, 0, 0), c.vclass);
        ASSERT_NE(car.driver_, nullptr);
        const WRoadNav *nav = Brain(car)->Nav();
        ASSERT_NE(nav, nullptr);
        EXPECT_EQ(nav->GetPathType(), c.path) << c.driver;
        EXPECT_EQ(nav->HasCookieTrail(), c.trail) << c.driver;
        EXPECT_EQ(nav->GetDecisionFilter(), c.decisions) << c.driver;
        // The navigator refers back to the brain that owns it, through the same interface pointer
        // the car publishes.
        EXPECT_EQ(nav->GetVehicle(), car.brain);
    }
}

TEST_F(AIVehicleTest, TheStyleGivesTheStrategyAndMistakes) {
    {
        // The car lives in its own block, so its strategy and mistake container are gone before
        // the drag car is made.
        Car grip("AIVehicle", DRIVER_RACER, STYLE_RACING);
        AIVehicle *ai = static_cast<AIVehicle *>(grip.driver_);
        ASSERT_NE(ai->GetStrategy(), nullptr);
        ASSERT_NE(ai->GetMistakeContainer(), nullptr);
        // The cast relies on the fixture supplying TestStrategy under the game's strategy names;
        // each one keeps the name it was made by.
        EXPECT_EQ(static_cast<TestStrategy *>(ai->GetStrategy())->mName, "AIGripStrategy");
        EXPECT_EQ(static_cast<TestMistakes *>(ai->GetMistakeContainer())->mName, "AIGripMistakeContainer");
        // gMade is a log shared by the test strategies and mistake containers. It is cleared
        // before each measured step, or the entries from construction would come first.
        gMade.clear();
        ai->DoStrategy(0.1f);
        ai->DoMistakes(0.1f);
        ai->OnCollision(Sim::Collision::Info{});
        EXPECT_EQ(gMade,
                  (std::vector<std::string>{"AIGripStrategy.DoStrategy", "AIGripMistakeContainer.Update",
                                            "AIGripMistakeContainer.StopMistake"}));
        // A strategy handed over replaces (and deletes) the one it had.
        gMade.clear();
        // The argument is built before the call, so "handed" is logged ahead of the deletion.
        // Ownership passes to the vehicle with the call, and the test must not delete the new
        // strategy itself.
        ai->SetStrategy(new TestStrategy("handed"));
        EXPECT_EQ(gMade, (std::vector<std::string>{"handed", "AIGripStrategy deleted"}));
    }
    {
        Car drag("AIVehicle", DRIVER_RACER, STYLE_DRAG);
        AIVehicle *ai = static_cast<AIVehicle *>(drag.driver_);
        ASSERT_NE(ai->GetStrategy(), nullptr);
        EXPECT_EQ(static_cast<TestStrategy *>(ai->GetStrategy())->mName, "AIDragStrategy");
        EXPECT_EQ(static_cast<TestMistakes *>(ai->GetMistakeContainer())->mName, "AIDragMistakeContainer");
    }
    Car drift("AIVehicle", DRIVER_RACER, STYLE_DRIFT);
    AIVehicle *ai = static_cast<AIVehicle *>(drift.driver_);
    EXPECT_EQ(ai->GetStrategy(), nullptr);
    EXPECT_EQ(ai->GetMistakeContainer(), nullptr);
    // With neither a strategy nor a mistake container, the same three calls must get through null
    // pointers and leave the log empty.
    gMade.clear();
    ai->DoStrategy(0.1f);
    ai->DoMistakes(0.1f);
    ai->OnCollision(Sim::Collision::Info{});
    EXPECT_TRUE(gMade.empty());
}

TEST_F(AIVehicleTest, TheFirstCarMakesTheHeapAndTheLastDropsIt) {
    // Holds only while no other car with this behaviour is alive, which is why the cars below are
    // held by pointers and dropped in a chosen order.
    EXPECT_EQ(misc::singleton_ptr<AIHeap>::instance(), nullptr);
    auto a = std::make_unique<Car>("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    AIHeap *heap = misc::singleton_ptr<AIHeap>::instance();
    ASSERT_NE(heap, nullptr);
    EXPECT_GE(heap->block.capacity(), AIHeap::kRecords * sizeof(AI::CollisionInfo));
    auto b = std::make_unique<Car>("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    EXPECT_EQ(misc::singleton_ptr<AIHeap>::instance(), heap);
    // The car that made the heap goes first. The heap stays for the second car, so its life hangs
    // on the last user and not on its maker.
    a.reset();
    EXPECT_EQ(misc::singleton_ptr<AIHeap>::instance(), heap);
    b.reset();
    EXPECT_EQ(misc::singleton_ptr<AIHeap>::instance(), nullptr);
    // After the last drop a further car has to make the heap afresh; a count left off by one would
    // show here as a null instance.
    Car c("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    EXPECT_NE(misc::singleton_ptr<AIHeap>::instance(), nullptr);
}

TEST_F(AIVehicleTest, TheSameGoalNameKeepsTheGoalAndItsReactions) {
    Car car("AIVehicle", DRIVER_RACER, STYLE_NONE);
    // Put on the car's object after the car is complete, so the count starts at 0 and takes in
    // just what the SetGoal calls below hand over.
    Reactions body(car.thing, car.log);
    AIVehicle *ai = static_cast<AIVehicle *>(car.driver_);
    const UCrc32 racer(stringhash32("AIGoalRacer"));
    ai->SetGoal(racer);
    AIGoal *goal = ai->GetGoal();
    ASSERT_NE(goal, nullptr);
    EXPECT_TRUE(ai->IsCurrentGoal(racer));
    // A racer's own goal has its reactions (four driver classes); another goal the default.
    EXPECT_EQ(body.count, 4);
    EXPECT_EQ(body.last, Attrib::StringToKey("racer"));
    // Setting the name already held is a no-op: the goal keeps its address, and so its progress,
    // and the reactions are not handed over again (the count stays 4).
    ai->SetGoal(racer);
    EXPECT_EQ(ai->GetGoal(), goal);
    EXPECT_EQ(body.count, 4);
    ai->SetGoal(UCrc32(stringhash32("AIGoalNone")));
    EXPECT_NE(ai->GetGoal(), nullptr);
    EXPECT_EQ(body.last, Attrib::StringToKey("default"));
    // A goal name nothing is registered under is kept, without a goal.
    const UCrc32 traffic(stringhash32("AIGoalPatrol"));
    ai->SetGoal(traffic);
    // The name and the goal part company here, so a matching goal name does not prove that GetGoal
    // gives a pointer. IsGoalAccomplished must cope with the null goal and answer false.
    EXPECT_EQ(ai->GetGoal(), nullptr);
    EXPECT_EQ(ai->GetGoalName(), traffic);
    EXPECT_FALSE(ai->IsGoalAccomplished());
}

TEST_F(AIVehicleTest, LandingAfterAJumpSetsTheReactionTimer) {
    InRace(0); // point to point
    // Both rows fit twice the time in the air with a ceiling of 2 s: 0.4 s gives 0.8, while 1.5 s
    // would give 3.0 and is held at 2.0.
    struct Case {
        float airborne;
        float timer;
    } cases[] = {{0.4f, 0.8f}, {1.5f, 2.0f}};
    for (const Case &c : cases) {
        Car car("ExposedAIVehicle", DRIVER_RACER, STYLE_NONE);
        Exposed *ai = Brain(car);
        car.chassis->onGround = false;
        // Ticks until the air timer reaches the row's value. The small margin stops a sum that
        // falls just short through rounding from costing an extra tick, and the limit of 600 ends
        // the loop if the timer does not run.
        for (int i = 0; i < 600 && ai->AirTimer() < c.airborne - 1e-4f; ++i)
            Ticks(1, {});
        EXPECT_NEAR(ai->AirTimer(), c.airborne, 1e-3f);
        // One tick on the ground is enough: that tick turns the air time into the landing timer
        // and clears the air timer.
        car.chassis->onGround = true;
        Ticks(1, {});
        EXPECT_NEAR(ai->LandTimer(), c.timer, 2e-3f) << c.airborne;
        EXPECT_EQ(ai->AirTimer(), 0.0f);
        EXPECT_LE(ai->GetLandReactFactor(), 1.0f);
    }
    // Outside point-to-point races there is no landing reaction.
    InRace(6);
    Car car("ExposedAIVehicle", DRIVER_RACER, STYLE_NONE);
    // The same jump as above with a different race, so the race alone accounts for the timer
    // staying at zero.
    car.chassis->onGround = false;
    Ticks(24, {});
    car.chassis->onGround = true;
    Ticks(1, {});
    EXPECT_EQ(Brain(car)->LandTimer(), 0.0f);
}

TEST_F(AIVehicleTest, TheDampedHeadingSnapsAcrossTheSeam) {
    Car car("ExposedAIVehicle", DRIVER_TRAFFIC, STYLE_NONE);
    // Headings here are atan2(x, z), measured from +z, so the sine is the x part and the cosine
    // the z part.
    car.Face(std::sin(3.1f), std::cos(3.1f));
    // The damped angle closes on the real heading over many ticks; 600 let it settle to within
    // 0.01 rad before the turn.
    Ticks(600, {});
    EXPECT_NEAR(Brain(car)->GetDampedAngle(), 3.1f, 0.01f);
    // From 3.1 to -3.1 is a turn of about 0.08 rad through the seam at pi, yet the numbers differ
    // by 6.2. Damping the raw numbers would swing the angle the long way round through zero.
    car.Face(std::sin(-3.1f), std::cos(-3.1f));
    Ticks(1, {});
    UMath::Vector3 f;
    car.body->GetForwardVector(f);
    // Compared exactly, with the heading worked out again from the body: after the snap the damped
    // angle is the raw heading itself, not a value close to it.
    EXPECT_EQ(Brain(car)->GetDampedAngle(), std::atan2(f.x, f.z));
}

TEST_F(AIVehicleTest, TheGlueFollowsTheLeadAssistAndDifficulty) {
    Car human("", DRIVER_HUMAN, STYLE_RACING, "car", UMath::Vector3(10, 0, 0));
    Exposed *humanAI = nullptr;
    Car me("ExposedAIVehicle", DRIVER_RACER, STYLE_NONE);
    Car player("ExposedAIVehicle", DRIVER_HUMAN, STYLE_NONE, "car", UMath::Vector3(20, 0, 0));
    humanAI = Brain(player);
    // The glue measures the racer against human players. The fake vehicle is pointed at its brain
    // and put in the player list, so that the percent set on humanAI can be found from there.
    player.vehicle->ai = humanAI;
    ASSERT_TRUE(player.vehicle->AddToList(VEHICLE_PLAYERS));
    PhysicsTest::Driver *entity = new PhysicsTest::Driver;
    PlayerSettings settings{};
    // The player holds a bare pointer to this local, so the driver is detached and killed at the
    // end of the test while the settings still exist.
    entity->mPlayer.mPlayerSettings = &settings;
    player.thing->AttachEntity(entity);
    Career career;
    GTorquewayGame::mObj = &career;
    // With a race of 1000 m, one percent of the race is 10 m, which the loop below uses to turn a
    // lead into a percent.
    mStatus.fRaceLength = 1000.0f;
    humanAI->percent = 5.0f;
    // Rows three and four differ in the race variant alone: the same 100 m lead gives 1.0 on a
    // circuit and 0.9 in a drag race.
    struct Case {
        int assist, difficulty;
        float lead; // metres ahead of the farthest human
        GRace::Variant variant;
        float glue;
    } cases[] = {
        {2, 3, 100.0f, GRace::kRaceVariant_Circuit, 0.0f},
        {0, 1, 50.0f, GRace::kRaceVariant_Circuit, 0.97485f},
        {0, 1, 100.0f, GRace::kRaceVariant_Circuit, 1.0f},
        {0, 1, 100.0f, GRace::kRaceVariant_Drag, 0.9f},
        {1, 2, 0.0f, GRace::kRaceVariant_Circuit, 0.5f},
        {2, 2, 100.0f, GRace::kRaceVariant_Circuit, 0.1f},
        {2, 0, 0.0f, GRace::kRaceVariant_Circuit, 0.475f},
    };
    for (const Case &c : cases) {
        InRace(6, c.variant);
        DALTest::SetInt(DAL_OPTIONS_ASSIST_LEVEL, c.assist);
        career.difficulty = c.difficulty;
        // A lead of 50 m is 5 percent of the race, so the racer stands at 10 against the human's
        // 5.
        Brain(me)->percent = humanAI->percent + c.lead / 10.0f;
        Brain(me)->UpdateGlue(0.1f);
        EXPECT_NEAR(Brain(me)->GetGlueFactor(), c.glue, 1e-5f)
            << c.assist << " " << c.difficulty << " " << c.lead;
    }
    // The last row left an assist level of 2 behind; clearing it keeps that value from reaching
    // later code that reads the option.
    DALTest::ClearInt(DAL_OPTIONS_ASSIST_LEVEL);
    GRaceStatus::fObj = nullptr;
    // With no race status the factor must be written as zero. The last row left 0.475, so a mere
    // early return would be seen.
    Brain(me)->UpdateGlue(0.1f);
    EXPECT_EQ(Brain(me)->GetGlueFactor(), 0.0f);
    player.thing->DetachEntity();
    entity->Kill();
}

TEST_F(AIVehicleTest, TheWorldTestGivesUpBeyond200Metres) {
    Car car("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    AIVehicle *ai = static_cast<AIVehicle *>(car.driver_);
    const UMath::Vector3 from(0, 0, 0);
    // True means blocked, and here it comes from the distance alone: the 250 m line crosses
    // nothing, but it is past the limit. A caller cannot tell this answer from a real hit.
    EXPECT_TRUE(ai->WorldCollision(from, UMath::Vector3(0, 0, 250), 0.5f, 0.5f));
    // Over the flat plane a nearer point is in the clear.
    EXPECT_FALSE(ai->WorldCollision(from, UMath::Vector3(0, 0, 150), 0.5f, 0.5f));
    EXPECT_FALSE(ai->HasWorldCollision(UMath::Vector3(30, 0, 30)));
}

TEST_F(AIVehicleTest, AZeroWidthCrossSectionGivesNoRoadOffset) {
    Car car("ExposedAIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC, "car", UMath::Vector3(3, 0, 0));
    // A reference into the navigator, not a copy, so the edges written below are the ones
    // GetRoadOffset works with.
    NavCookie &c = Brain(car)->Nav()->mCurrentCookie;
    c.Forward = bVector2(0, 1);
    // The edges are offsets from the road's centre. The car at x = 3 against a right edge at 2
    // gives 3 / 2 = 1.5, so the result is not held to the range from -1 to 1.
    c.Left = bVector2(-2, 0);
    c.Right = bVector2(2, 0);
    // Three metres right of the centre of a 4 m road: past its right edge.
    EXPECT_NEAR(Brain(car)->GetRoadOffset(), 1.5f, 1e-6f);
    // With both edges on the centre the half width is zero, and dividing by it would give infinity
    // or NaN; the answer is exactly 0 instead.
    c.Left = c.Right = bVector2(0, 0);
    EXPECT_EQ(Brain(car)->GetRoadOffset(), 0.0f);
}

TEST_F(AIVehicleTest, TheLevelsSelectTheRaceModesCollections) {
    Car car("AIVehicle", DRIVER_RACER, STYLE_NONE);
    AIVehicle *ai = static_cast<AIVehicle *>(car.driver_);
    const Attrib::Key def = Attrib::StringToKey("default");
    // No race has been set up in this test yet, so there is no race mode to choose by and each of
    // the three levels reads the default collection.
    for (int level = 0; level < 3; ++level) {
        ai->SetAggressionLevel(static_cast<GRace::AI_AggressionLevel>(level));
        ai->SetMistakeLevel(static_cast<GRace::AI_MistakeLevel>(level));
        EXPECT_EQ(ai->GetAggressionAttributes()->GetCollection(), def);
        EXPECT_EQ(ai->GetMistakesAttributes()->GetCollection(), def);
    }
    InRace(16); // a drag race
    ai->SetAggressionLevel(GRace::kAggression_Careful);
    EXPECT_EQ(ai->GetAggressionLevel(), GRace::kAggression_Careful);
    // The collection name joins the race mode and the level: "dragrace" with "careful" here,
    // "griprace" with "rookie" further down.
    EXPECT_EQ(ai->GetAggressionAttributes()->GetCollection(), Attrib::StringToKey("dragrace_careful"));
    ai->SetMistakeLevel(GRace::kMistake_Veteran);
    EXPECT_EQ(ai->GetMistakesAttributes()->GetCollection(), Attrib::StringToKey("dragrace_veteran"));
    InRace(6);
    ai->SetMistakeLevel(GRace::kMistake_Rookie);
    EXPECT_EQ(ai->GetMistakesAttributes()->GetCollection(), Attrib::StringToKey("griprace_rookie"));
    // A level from a racer's data beyond the table reads the default.
    ai->SetAggressionLevel(static_cast<GRace::AI_AggressionLevel>(5));
    EXPECT_EQ(ai->GetAggressionAttributes()->GetCollection(), def);
    // The range is checked at the lower end as well. A negative level used as an index would read
    // ahead of the table.
    ai->SetMistakeLevel(static_cast<GRace::AI_MistakeLevel>(-1));
    EXPECT_EQ(ai->GetMistakesAttributes()->GetCollection(), def);
}

TEST_F(AIVehicleTest, TheHandlingFiguresOfACarWithoutPhysicsAreZero) {
    ai_handling_stats s;
    // The key names no car, so the figures the factors are worked from are missing. Dividing by a
    // missing mass or speed would give infinity or NaN, which would then spread through the
    // driving sums.
    s.setup(Attrib::Gen::pvehicle(Attrib::StringToKey("no such car")));
    for (float f : {s.nosenginefactor, s.enginefactor, s.downfactor, s.dragfactor}) {
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_EQ(f, 0.0f);
    }
    // The same object is set up again on purpose: setup has to replace the zeros left by the car
    // without data.
    s.setup(Attrib::Gen::pvehicle(Attrib::StringToKey("car")));
    EXPECT_GT(s.enginefactor, 0.0f);
    EXPECT_GT(s.dragfactor, 0.0f);
    EXPECT_EQ(s.curvaturequadraticterm, 2.25f);
}

TEST_F(AIVehicleTest, TheInputSettersAndAggressionFloors) {
    Car car("AIVehicle", DRIVER_RACER, STYLE_NONE);
    AIVehicle *ai = static_cast<AIVehicle *>(car.driver_);
    // The floor does not pull a value down: the aggression is already 1.0, above 0.2, and stays
    // there. SetCornerAggression below does lower it.
    ai->SetMinCornerAggression(0.2f);
    EXPECT_EQ(ai->GetCornerAggression(), 1.0f);
    ai->SetCornerAggression(0.2f);
    EXPECT_EQ(ai->GetCornerAggression(), 0.2f);
    ai->SetControlNOS(true);
    EXPECT_TRUE(ai->GetControlNOS());
    // While staging, a request for NOS is not just ignored but switches it off: the control was
    // true from the call before and reads false after this one.
    car.vehicle->dragStaging = true;
    ai->SetControlNOS(true);
    EXPECT_FALSE(ai->GetControlNOS());
    // The gears go the other way while backing out.
    car.box->gear = G_REVERSE;
    ai->SetReverseOverride(1.0f);
    EXPECT_EQ(car.box->gear, G_FIRST);
    EXPECT_TRUE(ai->GetReverseOverride());
    // The step of 1.5 is longer than the 1.0 the override was given, so it must end in one call
    // even though the remaining time does not land on zero.
    ai->UpdateReverseOverride(1.5f);
    EXPECT_FALSE(ai->GetReverseOverride());
    // Its data store hands out a slot per name.
    IDataRepository *store = ai->GetDataRepository();
    // The store keeps the addresses given to it, and the checks below compare pointers, not the
    // values 1 and 2.
    int a = 1, b = 2;
    store->SetData(7u, &a);
    store->SetData(9u, &b);
    EXPECT_EQ(store->GetData(store->GetDataIndex(7u)), &a);
    EXPECT_EQ(store->GetData(store->GetDataIndex(9u)), &b);
    // The name stored first still has slot 0 after another name was added and after it was looked
    // up before, so a lookup does not move a name or give it a second slot.
    EXPECT_EQ(store->GetDataIndex(7u), 0u);
}

// Gates on a circle of radius 50 about the origin (a quarter turn over the
// ring), or on a straight line along +z; each 4 m wide about its position.
void FillGates(driveline::gate_vector<78> &gates, int n, bool straight) {
    // Emptied first, so a second call replaces the gates of the first. The vector has room for 78,
    // which bounds n.
    gates.clear();
    for (int i = 0; i < n; ++i) {
        driveline::road_gate g;
        // Dividing by n and not by n - 1 leaves the last gate short of the quarter turn: with 12
        // gates the step is 7.5 degrees and the last stands at 82.5.
        const float a = 1.5707963f * static_cast<float>(i) / static_cast<float>(n);
        if (straight) {
            g.position = driveline::road_gate::vec2(0.0f, 5.0f * static_cast<float>(i));
            // The direction points across the road, not along it: +x for a road that runs along
            // +z, and outwards from the centre on the circle. The left and right limits are
            // distances along it.
            g.direction = driveline::road_gate::vec2(1.0f, 0.0f);
        } else {
            g.position = driveline::road_gate::vec2(50.0f * std::cos(a), 50.0f * std::sin(a));
            g.direction = driveline::road_gate::vec2(std::cos(a), std::sin(a));
        }
        // The limits start equal to the road's borders; a test can then narrow left and right
        // alone and leave the borders where they are.
        g.left = g.leftborder = -2.0f;
        g.right = g.rightborder = 2.0f;
        gates.push_back(g);
    }
}

TEST_F(AIVehicleTest, CurvatureAndCornerAngleOfTheGatesAhead) {
    Car car("AIVehicle", DRIVER_RACER, STYLE_NONE);
    AIVehicle *ai = static_cast<AIVehicle *>(car.driver_);
    driveline::gate_vector<78> &gates = ai->GetDriveGates();
    FillGates(gates, 12, false);
    // In spite of its name this is a radius in metres, 50 for the circle, while GetGateCurvature
    // below gives one over the radius, 0.02. The sign depends on the side the road bends to and is
    // not checked.
    EXPECT_NEAR(std::fabs(ai->GetRoadCurvature()), 50.0f, 0.05f);
    EXPECT_NEAR(std::fabs(ai->GetGateCurvature(6, 1000.0f)), 1.0f / 50.0f, 1e-4f);
    // Near the ring's start the first gate is the first point; at its end the last is the third.
    EXPECT_NEAR(std::fabs(ai->GetGateCurvature(2, 1000.0f)), 1.0f / 50.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(ai->GetGateCurvature(10, 1000.0f)), 1.0f / 50.0f, 1e-4f);
    // A radius beyond the limit counts as straight.
    EXPECT_EQ(ai->GetGateCurvature(6, 40.0f), 0.0f);
    // The first and the last of the 12 gates have no neighbour on one side, so no circle can be
    // laid through three points there and the answer is 0.
    EXPECT_EQ(ai->GetGateCurvature(0, 1000.0f), 0.0f);
    EXPECT_EQ(ai->GetGateCurvature(11, 1000.0f), 0.0f);
    // The corner angle hangs on the sign of the road curvature: just a positive one gives an
    // angle. The test takes whichever sign the arc has and checks the branch that goes with it.
    const float r = ai->GetRoadCurvature();
    if (r > 0.0001f)
        EXPECT_GT(ai->GetCornerAngle(), 0.0f);
    else
        EXPECT_EQ(ai->GetCornerAngle(), 0.0f);
    // Straight: nothing; nine gates or fewer: nothing.
    FillGates(gates, 12, true);
    // Zero stands for no bend. As the value is otherwise a radius, a caller must not read 0 as a
    // very tight corner.
    EXPECT_EQ(ai->GetRoadCurvature(), 0.0f);
    EXPECT_EQ(ai->GetCornerAngle(), 0.0f);
    EXPECT_EQ(ai->GetGateCurvature(6, 1000.0f), 0.0f);
    // These nine gates lie on the same circle that gave 50 above, so the zero comes from there
    // being too few of them and not from their shape.
    FillGates(gates, 9, false);
    EXPECT_EQ(ai->GetRoadCurvature(), 0.0f);
    EXPECT_EQ(ai->GetCornerAngle(), 0.0f);
}

TEST_F(AIVehicleTest, TheDriftLineLeansTowardsTheBestLineBySkill) {
    Car car("AIVehicle", DRIVER_RACER, STYLE_NONE);
    AIVehicle *ai = static_cast<AIVehicle *>(car.driver_);
    driveline::gate_vector<78> &gates = ai->GetDriveGates();
    FillGates(gates, 3, true);
    for (std::size_t i = 0; i < gates.size(); ++i)
        gates[i].bestline = 1.0f;
    // The offset is the skill times the best line's 1 m, with skill held at 1 from above: 3.0
    // gives 1.0 and 0.5 gives 0.5. It is not held at 0 from below, so -1.0 gives -1.0, the other
    // side of the centre.
    struct Case {
        float skill, x;
    } cases[] = {{1.0f, 1.0f}, {3.0f, 1.0f}, {0.0f, 0.0f}, {-1.0f, -1.0f}, {0.5f, 0.5f}};
    UMath::Vector3 p, d;
    for (const Case &c : cases) {
        ASSERT_TRUE(ai->GetDriftLinePoint(1, c.skill, 0.0f, p));
        EXPECT_FLOAT_EQ(p.x, c.x) << c.skill;
        EXPECT_FLOAT_EQ(p.z, 5.0f);
    }
    // The direction is the step from this gate's point to the next, not a unit vector: the gates
    // are 5 m apart, so z is 5.
    ASSERT_TRUE(ai->GetDriftLine(0, 1.0f, 0.0f, p, d));
    EXPECT_FLOAT_EQ(d.z, 5.0f);
    // Gate 2 has a point of its own but no gate after it to give a direction, so the line fails
    // one index earlier than the point does.
    EXPECT_FALSE(ai->GetDriftLine(2, 1.0f, 0.0f, p, d));
    EXPECT_FALSE(ai->GetDriftLinePoint(3, 1.0f, 0.0f, p));
    // Limits narrowed off the road's centre: their middle, whatever the skill.
    gates[1].left = 1.0f;
    // The limits now run from 1 to 3, so their middle is (1 + 3) / 2 = 2. The best line at 1 m no
    // longer counts.
    gates[1].right = 3.0f;
    for (float skill : {-1.0f, 0.0f, 1.0f}) {
        ASSERT_TRUE(ai->GetDriftLinePoint(1, skill, 0.0f, p));
        EXPECT_FLOAT_EQ(p.x, 2.0f);
    }
}

TEST_F(AIVehicleTest, ItIsAvoidedOverTwiceItsSpeed) {
    Car car("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC, "car", UMath::Vector3(3, 0, 4));
    AIVehicle *ai = static_cast<AIVehicle *>(car.driver_);
    UMath::Vector3 p;
    float radius = 0.0f;
    EXPECT_TRUE(ai->IsAIAvoidable());
    ASSERT_TRUE(ai->OnUpdateAvoidable(p, radius));
    // No speed has been given, and twice nothing would be 0, yet the radius is 20. At 15 m/s below
    // it is 2 * 15 = 30.
    EXPECT_EQ(radius, 20.0f);
    EXPECT_EQ(p.x, 3.0f);
    car.SetSpeed(15.0f);
    ASSERT_TRUE(ai->OnUpdateAvoidable(p, radius));
    EXPECT_FLOAT_EQ(radius, 30.0f);
    ai->MakeAIAvoidable(false);
    EXPECT_FALSE(ai->IsAIAvoidable());
    EXPECT_FALSE(ai->OnUpdateAvoidable(p, radius));
    // Switched back on first, so that the zero radius alone makes the car not avoidable in the
    // next check.
    ai->MakeAIAvoidable(true);
    ai->SetAvoidableRadius(0.0f);
    EXPECT_FALSE(ai->IsAIAvoidable());
    // The look-ahead: half the length plus 7.5 m, or half the speed, at most 15 m.
    EXPECT_LE(ai->GetLookAhead(), 15.0f);
    car.SetSpeed(0.0f);
    // mDimension.z is already half the length, so it is added as it stands and not halved again.
    EXPECT_FLOAT_EQ(ai->GetLookAhead(), car.body->mDimension.z + 7.5f);
}

TEST_F(AIVehicleTest, TheNavigatorIsPlacedOnTheRoadAtTheCar) {
    // On the oval's first straight (x = 0, z from -50 to 50), facing along it.
    Car car("ExposedAIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC, "car", UMath::Vector3(1, 0, -10));
    Exposed *ai = Brain(car);
    ai->ResetDriveToNav(SELECT_CURRENT_LANE);
    WRoadNav *nav = ai->GetDriveToNav();
    ASSERT_TRUE(nav->IsValid());
    EXPECT_EQ(nav->GetSegmentInd(), 0);
    // The navigator sits on the road near the car and need not match its z exactly, hence the 3 m
    // margin. The car itself is compared exactly further down, since it is put on the very point
    // given.
    EXPECT_NEAR(nav->GetPosition().z, -10.0f, 3.0f);
    // Nothing stands between the car and the road over the plane.
    EXPECT_TRUE(ai->GetDrivableToDriveToNav());
    // Put back on the road elsewhere: the car and its navigator move there.
    EXPECT_TRUE(ai->ResetVehicleToRoadPos(UMath::Vector3(0, 0, 20), UMath::Vector3(0, 0, 1)));
    EXPECT_EQ(car.body->mPosition.z, 20.0f);
    // The pointer taken before the move is still good: the same navigator was placed again, not
    // replaced by a new one.
    EXPECT_NEAR(nav->GetPosition().z, 20.0f, 3.0f);
    EXPECT_FALSE(ai->IsCopVehicle());
    // Without a path or a target there is no distance left.
    EXPECT_EQ(ai->GetPathDistanceRemaining(), 0.0f);
    // The acceleration table covers both directions of travel.
    ASSERT_GT(ai->GetTopSpeed(), 0.0f);
    EXPECT_EQ(ai->GetAcceleration(-10.0f), ai->GetAcceleration(10.0f));
    EXPECT_GT(ai->GetAcceleration(0.0f), 0.0f);
}

TEST_F(AIVehicleTest, ACarTurnedRoundGoesOnTheWayItsRouteWent) {
    // On the first straight, which runs along +z, facing along it.
    Car car("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC, "car", UMath::Vector3(2.0f, 0.0f, -10.0f));
    IVehicleAI *ai = car.brain;
    ai->ResetDriveToNav(SELECT_VALID_LANE);
    WRoadNav *nav = ai->GetDriveToNav();
    ASSERT_TRUE(nav->IsValid());
    // The forward vector's z is near 1 when the route runs up the straight and near -1 when it
    // runs back, so 0.9 tells the two ways apart with room for a slight slant.
    EXPECT_GT(nav->GetForwardVector().z, 0.9f);
    // A spin leaves it facing back down the straight: its route still runs on.
    car.Face(0.0f, -1.0f);
    // The navigator is valid from the first reset, and that is what lets its old direction win
    // over the car's heading.
    ai->ResetDriveToNav(SELECT_VALID_LANE);
    ASSERT_TRUE(nav->IsValid());
    EXPECT_GT(nav->GetForwardVector().z, 0.9f);
    // A car whose navigator was never placed goes the way it faces.
    Car other("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC, "car", UMath::Vector3(-2.0f, 0.0f, 10.0f));
    other.Face(0.0f, -1.0f);
    // The precondition for the other case: with no earlier route to keep, the heading is all there
    // is to go by. Without this check, the last line could pass for the wrong reason.
    ASSERT_FALSE(other.brain->GetDriveToNav()->IsValid());
    other.brain->ResetDriveToNav(SELECT_VALID_LANE);
    ASSERT_TRUE(other.brain->GetDriveToNav()->IsValid());
    EXPECT_LT(other.brain->GetDriveToNav()->GetForwardVector().z, -0.9f);
}

// Controls of the simple controller, run straight after the drive intent.
class SimpleControls : public AIVehicleTest {
protected:
    // Sets the speed and the intent, then runs one controller step by hand. No world tick comes
    // between them, so the behaviour's own think cannot change the target or speed before the
    // controls read them.
    void Drive(Car &car, float speed, float desired, const UMath::Vector3 &target) {
        AIVehicle *ai = static_cast<AIVehicle *>(car.driver_);
        car.SetSpeed(speed);
        ai->DoDriving(AIVehicle::kDriveSteering | AIVehicle::kDriveGasBrake);
        ai->SetDriveSpeed(desired);
        ai->SetDriveTarget(target);
        ai->GetController()->Update(Sim::kTickDuration);
    }
};

TEST_F(SimpleControls, GasAndBrakeFollowTheWantedSpeed) {
    // How far the car may run over the wanted speed depends on that speed: 0.5 over a wanted 4
    // already brakes, 1 over a wanted 9 coasts, and 3 over a wanted 7 brakes.
    struct Case {
        float speed, desired, gas, brake;
    } cases[] = {
        {4.5f, 4.0f, 0.0f, 1.0f},   // slow wanted: brakes rather than coasting
        {10.0f, 12.0f, 1.0f, 0.0f}, // too slow
        {10.0f, 9.0f, 0.0f, 0.0f},  // a little fast: coasts
        {10.0f, 7.0f, 0.0f, 1.0f},  // much too fast
        {3.0f, 0.2f, 0.0f, 1.0f},   // stop
    };
    Car car("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    // One car serves all the rows, so each also checks that the last row's pedals are released:
    // the brake at 1 after the first row must be 0 in the second.
    for (const Case &c : cases) {
        Drive(car, c.speed, c.desired, UMath::Vector3(0, 0, 50));
        EXPECT_EQ(car.input->GetControlGas(), c.gas) << c.speed << " -> " << c.desired;
        EXPECT_EQ(car.input->GetControlBrake(), c.brake) << c.speed << " -> " << c.desired;
        EXPECT_EQ(car.input->GetControlHandBrake(), 0.0f);
        EXPECT_NEAR(car.input->GetControlSteering(), 0.0f, 1e-6f);
    }
}

TEST_F(SimpleControls, ATargetBehindGivesFullLockGasAndHandBrake) {
    Car car("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    for (float side : {1.0f, -1.0f}) {
        // The car faces +z, so z = -30 is behind it, and the sign of x picks the side of the full
        // lock: +5 gives 1 and -5 gives -1.
        Drive(car, 5.0f, 10.0f, UMath::Vector3(side * 5.0f, 0, -30));
        EXPECT_EQ(car.input->GetControlSteering(), side);
        EXPECT_EQ(car.input->GetControlGas(), 1.0f);
        EXPECT_EQ(car.input->GetControlHandBrake(), 1.0f);
        EXPECT_TRUE(static_cast<AIVehicle *>(car.driver_)->IsSteeringBehind());
    }
    // A target ahead to the right steers right, less than full lock.
    Drive(car, 5.0f, 10.0f, UMath::Vector3(5, 0, 30));
    EXPECT_GT(car.input->GetControlSteering(), 0.0f);
    EXPECT_LT(car.input->GetControlSteering(), 1.0f);
}

TEST_F(SimpleControls, ATrafficCarInShockSelectsNeutral) {
    Car car("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    car.vehicle->shock = true;
    // Gas is put on beforehand so that the zero checked below must have been written by the
    // controller and is not just the starting value.
    car.input->SetControlGas(0.5f);
    Drive(car, 5.0f, 10.0f, UMath::Vector3(0, 0, 30));
    EXPECT_EQ(car.box->gear, G_NEUTRAL);
    EXPECT_EQ(car.input->GetControlGas(), 0.0f);
    EXPECT_EQ(car.input->GetControlBrake(), 0.0f);
    car.vehicle->shock = false;
    // The same call as before with the shock over: neutral has to be left again, and 5 m/s against
    // a wanted 10 asks for full gas.
    Drive(car, 5.0f, 10.0f, UMath::Vector3(0, 0, 30));
    EXPECT_EQ(car.box->gear, G_FIRST);
    EXPECT_EQ(car.input->GetControlGas(), 1.0f);
}

TEST_F(SimpleControls, NoSteeringWithoutAWheelAngle) {
    Car car("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    // With a largest wheel angle of zero, a share of full lock cannot be worked out by division.
    // The exact comparison with 0 would also fail on a NaN.
    car.chassis->maxSteering = 0.0f;
    Drive(car, 5.0f, 10.0f, UMath::Vector3(5, 0, 30));
    EXPECT_EQ(car.input->GetControlSteering(), 0.0f);
    // Standing still with nothing wanted, it does not steer either.
    car.chassis->maxSteering = 0.1f;
    // The wheel angle is back, so the zero steering now comes from the speeds. The same target
    // with the car moving is one it would steer towards.
    Drive(car, 0.0f, 0.0f, UMath::Vector3(5, 0, 30));
    EXPECT_EQ(car.input->GetControlSteering(), 0.0f);
}

TEST_F(SimpleControls, TheReverseControlBacksUpOnlyWhenSlow) {
    Car car("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    AIVehicle *ai = static_cast<AIVehicle *>(car.driver_);
    AIVehicleControlParams params(ai);
    // Made by hashed name and held by the test, outside the car's own controller, so it runs when
    // Update is called on it here.
    std::unique_ptr<AIVehicleControl> reverse(
        AIVehicleControl::CreateInstance(UCrc32(stringhash32("AIVehicleControlReverse")), params));
    ASSERT_NE(reverse, nullptr);
    ai->DoDriving(AIVehicle::kDriveReverse);
    ai->SetDriveTarget(UMath::Vector3(2, 0, -30)); // within 45 degrees of straight behind
    ASSERT_TRUE(reverse->CanProcess());
    // The limit lies between the two rows: at 15 m/s the car stays in first and does not count as
    // at reversing speed, at 14 it changes to reverse.
    struct Case {
        float speed;
        GearID gear;
        bool reversingSpeed;
    } cases[] = {{15.0f, G_FIRST, false}, {14.0f, G_REVERSE, true}};
    for (const Case &c : cases) {
        // Back to first before each row, so that the gear read afterwards is the control's own
        // choice and not left from the row before.
        car.box->gear = G_FIRST;
        car.SetSpeed(c.speed);
        reverse->Update(Sim::kTickDuration);
        EXPECT_EQ(car.box->gear, c.gear) << c.speed;
        EXPECT_EQ(ai->IsReversingSpeed(), c.reversingSpeed) << c.speed;
    }
    // Reversing with the target ahead again: first gear.
    ai->SetDriveTarget(UMath::Vector3(0, 0, 30));
    reverse->Update(Sim::kTickDuration);
    EXPECT_EQ(car.box->gear, G_FIRST);
    // Not while a reverse override runs.
    ai->SetReverseOverride(1.0f);
    EXPECT_FALSE(reverse->CanProcess());
}

TEST_F(SimpleControls, TheDriftControllerWritesNothing) {
    Car car("AIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC);
    AIVehicle *ai = static_cast<AIVehicle *>(car.driver_);
    ai->SetController("AIVehicleControllerDrift");
    ASSERT_NE(ai->GetController(), nullptr);
    EXPECT_TRUE(ai->GetController()->GetControls().empty());
    // Neither value is 0 or full, so a controller that cleared the controls would be caught as
    // well as one that drove them. The target behind would make the simple controller use full
    // lock and gas.
    car.input->SetControlGas(0.25f);
    car.input->SetControlSteering(0.5f);
    Drive(car, 5.0f, 10.0f, UMath::Vector3(0, 0, -30));
    EXPECT_EQ(car.input->GetControlGas(), 0.25f);
    EXPECT_EQ(car.input->GetControlSteering(), 0.5f);
    // Asked for again, the same controller stays.
    AIVehicleController *c = ai->GetController();
    ai->SetController("AIVehicleControllerDrift");
    EXPECT_EQ(ai->GetController(), c);
}

TEST_F(AIVehicleTest, ATrafficCarDrivesAlongTheOvalAndStops) {
    Car car("ExposedAIVehicle", DRIVER_TRAFFIC, STYLE_TRAFFIC, "car", UMath::Vector3(0, 0, -50));
    Exposed *ai = Brain(car);
    const float goal = 200.0f;
    // Distance covered along the oval, kept from one think to the next because the hook captures
    // it by reference. It starts at 0, which must agree with where the car is placed.
    float along = 0.0f;
    bool finite = true;
    ai->decide = [&](Exposed &me) {
        // The car's place on the oval: the nearest centre point a little ahead of the last.
        const UMath::Vector3 p = car.body->mPosition;
        float best = along, bestD = 1e9f;
        // The search looks ahead by at most 10 m, so progress cannot go backwards or jump to
        // another part of the oval. At 15 m/s the car takes about 0.67 s to cover that, so thinks
        // must come more often than this or the place falls behind.
        for (float s = along; s < along + 10.0f; s += 0.25f) {
            const UMath::Vector3 q = Oval(s);
            const float d = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
            if (d < bestD) {
                bestD = d;
                best = s;
            }
        }
        along = best;
        // Goes negative once the car is past the goal; the check for less than 1 m below then
        // gives 0 before a square root of a negative number is taken.
        const float left = goal - along;
        // Told to keep 15 m/s, slowing to stop at 200 m.
        me.SetDriveTarget(Oval(along + 8.0f));
        // The speed from which a steady 3 m/s² stops the car in the distance left. It passes 15
        // m/s at 37.5 m, where slowing begins; with 6 m left it asks for 6 m/s.
        me.SetDriveSpeed(left < 1.0f ? 0.0f : std::min(15.0f, std::sqrt(2.0f * 3.0f * left)));
        me.DoDriving(AIVehicle::kDriveSteering | AIVehicle::kDriveGasBrake);
    };
    // 2400 ticks, written as 60 a second for 40 seconds. Driving 200 m at 15 m/s takes about 13
    // seconds, which leaves time to stop and to show that the car stays stopped.
    for (int i = 0; i < 60 * 40; ++i) {
        Ticks(1, {&car});
        // Looked at after each tick, since a NaN could come and go before the end. The results are
        // gathered in one flag, so a bad value gives one failure and not thousands.
        for (float v : {car.input->GetControlSteering(), car.input->GetControlGas(),
                        car.input->GetControlBrake(), car.input->GetControlHandBrake()})
            finite = finite && std::isfinite(v);
    }
    EXPECT_TRUE(finite);
    const UMath::Vector3 end = Oval(goal), p = car.body->mPosition;
    EXPECT_LT(std::sqrt((end.x - p.x) * (end.x - p.x) + (end.z - p.z) * (end.z - p.z)), 5.0f);
    // Needed beside the distance check: a car passing through the goal at speed on the last tick
    // would meet that one alone.
    EXPECT_LT(car.body->GetSpeed(), 1.0f);
}

} // namespace
