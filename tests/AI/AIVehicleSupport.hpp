#pragma once
// AI cars under test: the point-mass car with its vault (the car, its AI
// attributes, aggression and mistake collections), a flat world with roads,
// a race status whose parameters the test sets, and test stand-ins for the
// strategies and mistake containers that record what they are asked.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AI/common/AIVehicle.hpp"
#include "AI/common/mistakes/AIMistakeContainer.hpp"
#include "AI/common/tactics/AIStrategy.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/PointMassCar.hpp"
#include "Support/RoadSupport.hpp"

namespace AITest {

// The oval's centre line at arc length s (OvalRoads of that straight).
inline UMath::Vector3 Oval(float s, float straight = 100.0f) {
    return OvalCentre(s, straight);
}

// The collections the levels select: every one keyed by its own name.
inline std::string LevelCollections() {
    std::string out;
    for (const char *mode : {"griprace", "speedchallenge", "dragrace", "driftrace"}) {
        for (const char *level : {"careful", "intermediate", "aggressive"})
            out += std::string("collection aggression ") + mode + "_" + level + "\nCornerAggression 1\n";
        for (const char *level : {"rookie", "intermediate", "veteran"})
            out += std::string("collection mistakes ") + mode + "_" + level + "\nObstacleAvoidanceSkill 1\n";
    }
    return out + "collection aggression default\ncollection mistakes default\n";
}

inline std::string AIVault() {
    std::string v = ChassisTest::ChassisVault();
    const std::string pv = "class pvehicle layout 8\nfield MODEL Attrib::StringKey layout 0\nfield vehicle "
                           "Attrib::RefSpec array\n";
    const size_t at = v.find(pv);
    v.insert(at + pv.size(), "field aivehicle Attrib::RefSpec\nfield RacingClass int\n");
    const std::string classes = R"(type CollisionReactionRecord 24 f32 f32 f32 f32 f32 f32
type AICollisionReactionRecord 16 hash ref
class collisionreactions layout 96
field REARSIDE_REACTION CollisionReactionRecord layout 0
field REAR_REACTION CollisionReactionRecord layout 24
field FRONTSIDE_REACTION CollisionReactionRecord layout 48
field FRONT_REACTION CollisionReactionRecord layout 72
class aivehicle
field PlayerCollisions AICollisionReactionRecord array
field PlayerCollisionsDefault Attrib::RefSpec
class aggression layout 44
field SideBumpBias float layout 0
field RearBumpBias float layout 4
field PassingDistance float layout 8
field PassingAggression float layout 12
field DragLanchAbilityMax float layout 16
field DraftProximity float layout 20
field DraftBias float layout 24
field CornerAggression float layout 28
field BrakeAggression float layout 32
field BlockBias float layout 36
field BlockAggression float layout 40
class mistakes layout 12
field ObstacleAvoidanceSkill float layout 0
field LateBrakeProbability float layout 4
field BrakeTooMuchProbability float layout 8
)";
    v.insert(v.find("class simsurface"), classes);
    const std::string car = "collection pvehicle car\nvehicle vehicle car\n";
    v.replace(v.find(car), car.size(),
              car + "aivehicle aivehicle default\n"
                    "collection pvehicle exotic parent car\nRacingClass 1\n");
    return v +
           "collection collisionreactions default\ncollection collisionreactions racer\n"
           "collection collisionreactions player\n"
           "collection aivehicle default\n"
           "PlayerCollisions AIGoalRacer collisionreactions racer\n"
           "PlayerCollisionsDefault collisionreactions default\n" +
           LevelCollections();
}

// Curves flat at one value.
inline std::string FlatCurve(float v) {
    char buf[96];
    std::snprintf(buf, sizeof(buf), "0 200 %g %g 2 0 200 %g %g 0 0", v, v, v, v);
    return buf;
}

// The AI vault with what the PID controls and the handling figures read:
// steering gains, tyres and the two steering curves.
inline std::string DrivingVault() {
    std::string v = AIVault();
    const std::string after = "field LIFT_HEIGHT_RATIO float\n";
    v.insert(v.find(after) + after.size(),
             "field SteeringPID_P float\nfield SteeringPID_I float\nfield SteeringPID_D float\n");
    v.insert(v.find("class simsurface"),
             "class aicurves\nfield SPEED_PROGRESSION_ERROR_SCALING Curve\nfield SPEED_TO_STEERING Curve\n");
    const std::string car = "collection vehicle car\n";
    v.insert(v.find(car) + car.size(),
             "SteeringPID_P 1\nSteeringPID_I 0\nSteeringPID_D 0.05\n"
             // The tyres the handling figures read.
             "Tw 8 9\nTp 30 30\nKmu 0.124 0.124\nKa 0.05 0.05\nFzt 1000 1100\nCSvsFZ 17 17\nC1 1 1\n"
             "C2 0.34 0.34\nC3 0.57 0.57\nC4 0.32 0.32\nA0 1068 1068\nA1 11.3 11.3\nA2 2442 2442\n");
    return v + "collection aicurves steering_error_scaling\nSPEED_PROGRESSION_ERROR_SCALING " +
           FlatCurve(0.25f) + "\ncollection aicurves steering_speed_limits\nSPEED_TO_STEERING " +
           FlatCurve(1.0f) + "\n";
}

// A race of a chosen type, answered by its summary: a variant given that is
// not the type's own picks the heads-up type of that variant.
struct Race : RaceTest::SummaryRace {
    void Set(int type, GRace::Variant variant) {
        static constexpr int kHeadsUp[] = {-1, 0, 3, 6, 9, 12, 16, 19, 23, 26, 29};
        if (GRaceParameters::GetRaceVariant(static_cast<GRace::Type>(type)) != variant && variant > 0 &&
            variant < GRace::kRaceVariant_NumTypes)
            type = kHeadsUp[variant];
        mIndex.mRaceType = static_cast<int8_t>(type);
    }
};

class RaceStatus : public GRaceStatus {};

class Career : public GTorquewayGame {
public:
    int GetCurrentHubDifficulty() const override { return difficulty; }
    int difficulty = 0;
};

// What the stand-in strategies and containers were made as and asked.
inline std::vector<std::string> gMade;

class TestStrategy : public AIStrategy {
public:
    explicit TestStrategy(const char *name) : AIStrategy(nullptr), mName(name) { gMade.push_back(mName); }
    ~TestStrategy() override { gMade.push_back(mName + " deleted"); }
    void DoStrategy(float) override { gMade.push_back(mName + ".DoStrategy"); }
    std::string mName;
};

class TestMistakes : public AIMistakeContainer {
public:
    explicit TestMistakes(const char *name) : AIMistakeContainer(nullptr), mName(name) {
        gMade.push_back(mName);
    }
    ~TestMistakes() override { gMade.push_back(mName + " deleted"); }
    void Update(float) override { gMade.push_back(mName + ".Update"); }
    void StopMistake(float) override { gMade.push_back(mName + ".StopMistake"); }
    std::string mName;
};

class AIFixture : public ChassisTest::ChassisFixture {
protected:
    void SetUp() override {
        gMade.clear();
        ChassisTest::ChassisFixture::SetUp();
    }
    void TearDown() override {
        GRaceStatus::fObj = nullptr;
        GTorquewayGame::mObj = nullptr;
        ChassisTest::ChassisFixture::TearDown();
    }
    std::string Vault() const override { return AIVault(); }
    std::string RoadLines() const override { return OvalRoads(); }
    // Whole ticks of the simulation; each car then moves by its controls.
    void Ticks(int n, std::initializer_list<PointMass::Car *> cars) {
        for (int i = 0; i < n; ++i) {
            Frame(Sim::kTickDuration);
            for (PointMass::Car *c : cars)
                c->Drive(Sim::kTickDuration);
        }
    }
    // Without a variant the type's own.
    void InRace(int type, GRace::Variant variant = GRace::kRaceVariant_Invalid) {
        mRace.Set(type, variant);
        mStatus.mRaceParms = &mRace.mRace;
        GRaceStatus::fObj = &mStatus;
    }

    static AIStrategy *Grip(AIStrategyParams *) { return new TestStrategy("AIGripStrategy"); }
    static AIStrategy *Drag(AIStrategyParams *) { return new TestStrategy("AIDragStrategy"); }
    static AIMistakeContainer *GripMistakes(AIMistakeContainerParams *) {
        return new TestMistakes("AIGripMistakeContainer");
    }
    static AIMistakeContainer *DragMistakes(AIMistakeContainerParams *) {
        return new TestMistakes("AIDragMistakeContainer");
    }

    Race mRace;
    RaceStatus mStatus;
    AIStrategy::Prototype mGrip{UCrc32("AIGripStrategy"), &Grip};
    AIStrategy::Prototype mDrag{UCrc32("AIDragStrategy"), &Drag};
    AIMistakeContainer::Prototype mGripMistakes{UCrc32("AIGripMistakeContainer"), &GripMistakes};
    AIMistakeContainer::Prototype mDragMistakes{UCrc32("AIDragMistakeContainer"), &DragMistakes};
};

} // namespace AITest
