// The dynamometer on the drive rig: the sample coupe driven through the
// programme of each mode, the figures it sends to "yo", a run cut short, and
// a car too slow for the speeds the programme waits for.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DriveRigSupport.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FEOptions.hpp"
#include "Generated/Messages/MDynoResults.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PVehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Physics/PerformanceMatching.hpp"
#include "Physics/behaviors/Dynometer.hpp"
#include "eventsys/Zodeze.hpp"

namespace {

using namespace DriveRigTest;
using Physics::ePerformanceType;

constexpr float kMph = 2.23699f;
constexpr int kNoBlueprint = 4;

UCrc32 DynoMechanic() {
    return UCrc32(stringhash32("BEHAVIOR_MECHANIC_DYNOMETER"));
}

std::vector<MDynoResults> gResults;
int gElsewhere = 0;

class InputPlayer : public IInputPlayer {
public:
    explicit InputPlayer(UCOM::Object *o) : IInputPlayer(o) {}
    void FetchInput() override {}
    void ClearInput() override { ++clears; }
    void BlockInput(bool block) override { blocked = block; }
    int clears = 0;
    bool blocked = false;
};

// The coupe with a player, the player's input and the dynamometer loaded on
// the switches as the vehicle loads it.
struct DynoRig : Rig {
    explicit DynoRig(int mode,
                     const Attrib::Gen::pvehicle &car = Attrib::Gen::pvehicle(Attrib::StringToKey("vantor")))
        : Rig(car) {
        Tweak_DynoOptimization = mode;
        Tweak_RunDyno = 1;
        vehicle->live = true;
        driver = new PhysicsTest::Driver;
        driver->mPlayer.mPlayerSettings = &settings;
        thing->AttachEntity(driver);
        input = std::make_unique<InputPlayer>(thing);
        dyno =
            static_cast<Dynometer *>(thing->LoadBehavior(DynoMechanic(), UCrc32("Dynometer"), Sim::Param()));
        driving = dyno;
    }
    ~DynoRig() { Unload(); }
    void Unload() {
        if (!dyno)
            return;
        thing->ReleaseBehavior(DynoMechanic());
        dyno = nullptr;
        driving = nullptr;
        EventSys::Flush(0);
    }

    PlayerSettings settings;
    std::unique_ptr<InputPlayer> input;
    Dynometer *dyno = nullptr;
};

// A test the programme entered: when, and the car's speed then.
struct Entered {
    Dynometer::Test test;
    float time;
    float mph;
};

// The figures as the behaviour held them when its message arrived.
struct Held {
    float figure[9];
};

constexpr ePerformanceType kMessageOrder[9] = {
    Physics::PERFORMANCE_SIMPLE_TOPSPEED,
    Physics::PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH,
    Physics::PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH,
    Physics::PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH,
    Physics::PERFORMANCE_SIMPLE_TIME_100_TO_0_MPH,
    Physics::PERFORMANCE_SIMPLE_TIME_70_TO_150_MPH,
    Physics::PERFORMANCE_SIMPLE_TIME_60_FEET,
    Physics::PERFORMANCE_SIMPLE_TIME_QUARTER_MILE,
    Physics::PERFORMANCE_SIMPLE_SPEED_QUARTER_MILE_MPH,
};

class DynoBench : public DriveRig {
protected:
    void SetUp() override {
        DriveRig::SetUp();
        gResults.clear();
        gElsewhere = 0;
        mYo = Zodeze::Handler::StaticHandler<MDynoResults>([](const MDynoResults &m) {
                  gResults.push_back(m);
              })._AddToPort("yo");
        mGameplay = Zodeze::Handler::StaticHandler<MDynoResults>([](const MDynoResults &) {
                        ++gElsewhere;
                    })._AddToPort("Gameplay");
    }
    void TearDown() override {
        Zodeze::Handler::Destroy(mYo);
        Zodeze::Handler::Destroy(mGameplay);
        Tweak_RunDyno = 0;
        Tweak_DynoOptimization = kNoBlueprint;
        DriveRig::TearDown();
    }
    std::string Vault(const std::string &sample) const override {
        if (mVehicleChange.empty())
            return sample;
        std::string text = sample;
        const std::string car = "collection vehicle vantor\n";
        const size_t at = text.find(car);
        if (at != std::string::npos)
            text.insert(at + car.size(), mVehicleChange);
        return text;
    }
    // Ticks until `results` messages have arrived, or for `seconds`. The
    // vehicle unloads the behaviour once its switch drops, as the game's does.
    std::vector<Entered> Run(DynoRig &rig, float seconds, size_t results = 1) {
        std::vector<Entered> entered;
        int last = -1;
        for (int i = 0; i < static_cast<int>(seconds * 60.0f) && gResults.size() < results; ++i) {
            const size_t before = gResults.size();
            rig.Tick();
            if (!rig.dyno)
                break;
            if (gResults.size() > before) {
                Held h;
                for (int f = 0; f < 9; ++f)
                    h.figure[f] = rig.dyno->GetPerformance(kMessageOrder[f]).outputValue;
                mHeld.push_back(h);
            }
            if (rig.dyno->GetTest() != last) {
                last = rig.dyno->GetTest();
                entered.push_back(
                    {rig.dyno->GetTest(), Sim::GetTime(), std::fabs(rig.vehicle->GetSpeed()) * kMph});
            }
            if (Tweak_RunDyno == 0)
                rig.Unload();
        }
        return entered;
    }
    static const Entered *Find(const std::vector<Entered> &entered, Dynometer::Test test, size_t from = 0) {
        for (size_t i = from; i < entered.size(); ++i)
            if (entered[i].test == test)
                return &entered[i];
        return nullptr;
    }
    // The speed (mph) one tick after the programme entered a test.
    static float SpeedAfterEntering(DynoRig &rig, Dynometer::Test test, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f) && rig.dyno; ++i) {
            rig.Tick();
            if (rig.dyno && rig.dyno->GetTest() == test) {
                rig.Tick();
                return rig.vehicle->GetSpeed() * kMph;
            }
        }
        return -1.0f;
    }

    std::string mVehicleChange;
    std::vector<Held> mHeld;
    Zodeze::HHANDLER mYo{}, mGameplay{};
};

// The coupe with a limiter of 200 mph, above its own top speed, that its
// engine computer leaves alone.
class LimiterDynoBench : public DynoBench {
protected:
    LimiterDynoBench() { mVehicleChange = "SPEED_LIMITER 0 190\n"; }
};

// A coupe whose engine computer holds it near 92 mph: past the brake test's
// 80 mph, under the 100 mph the common end of the acceleration waits for.
class DragDynoBench : public DynoBench {
protected:
    DragDynoBench() { mVehicleChange = "SPEED_LIMITER 90 95\n"; }
};

// A coupe whose engine computer holds it near 72 mph: it never reaches the
// 100 mph the acceleration waits for, nor the 80 mph of the brake test.
class SlowDynoBench : public DynoBench {
protected:
    SlowDynoBench() { mVehicleChange = "SPEED_LIMITER 70 75\n"; }
};

TEST_F(DynoBench, GripBrakesFrom62MphSkipsTheTopSpeedReportsItAs0AndHandsTheCarBack) {
    {
        DynoRig rig(BLUEPRINT_GRIP);
        ASSERT_NE(rig.dyno, nullptr);
        const float braking = SpeedAfterEntering(rig, Dynometer::TEST_BRAKE, 60.0f);
        EXPECT_NEAR(braking, 62.0f, 0.5f);
        Run(rig, 60.0f);
        ASSERT_EQ(gResults.size(), 1u);
        EXPECT_EQ(rig.dyno, nullptr) << "the switch dropped and the car let the dyno go";
        EXPECT_EQ(Tweak_RunDyno, 0);
        EXPECT_EQ(Tweak_DynoOptimization, kNoBlueprint);
        EXPECT_FALSE(rig.input->blocked);
        const MDynoResults &r = gResults[0];
        EXPECT_EQ(r.fTopSpeed, 0.0f);
        EXPECT_GT(r.fTime0To100, r.fTime0To60);
        // The stop measured from 100 mph starts at 62 mph.
        EXPECT_GT(r.fTime100To0, 1.0f);
        EXPECT_LT(r.fTime100To0, 5.0f);
        EXPECT_GT(r.fDistance60To0, 10.0f);
    }
    EXPECT_EQ(gResults.size(), 1u) << "nothing more once the results were out";
}

TEST_F(DynoBench, GripMeasuresTheStopsFrom100And80MphBothFromTheSet62) {
    DynoRig rig(BLUEPRINT_GRIP);
    Dynometer *dyno = rig.dyno;
    float dist1 = -1.0f, dist2 = -2.0f, dist3 = -3.0f;
    for (int i = 0; i < 60 * 60 && gResults.empty(); ++i) {
        rig.Tick();
        if (dyno->HasStat(Dynometer::STAT_BRAKE_DIST1)) {
            dist1 = dyno->GetStat(Dynometer::STAT_BRAKE_DIST1);
            dist2 = dyno->GetStat(Dynometer::STAT_BRAKE_DIST2);
            dist3 = dyno->GetStat(Dynometer::STAT_BRAKE_DIST3);
        }
    }
    ASSERT_EQ(gResults.size(), 1u);
    EXPECT_GT(dist1, 10.0f);
    EXPECT_EQ(dist1, dist2);
    EXPECT_LT(dist3, dist2);
}

TEST_F(DragDynoBench, DragEndsTheRunAtTheQuarterMileAndTheBrakeTestDropsTheCarAndEndsAtOnce) {
    DynoRig rig(BLUEPRINT_DRAG);
    const std::vector<Entered> entered = Run(rig, 60.0f);
    ASSERT_EQ(gResults.size(), 1u);
    const MDynoResults &r = gResults[0];
    const Entered *top = Find(entered, Dynometer::TEST_TOPSPEED);
    const Entered *brake = Find(entered, Dynometer::TEST_BRAKE);
    const Entered *end = Find(entered, Dynometer::TEST_END);
    ASSERT_TRUE(top && brake && end);
    // The coupe is under 100 mph at the quarter mile: the distance ended it.
    EXPECT_GT(r.fTimeQuarterMile, r.fTime0To60);
    EXPECT_LT(r.fSpeedQuarterMile, 100.0f);
    EXPECT_GE(r.fSpeedQuarterMile, 80.0f);
    EXPECT_NEAR(top->mph, r.fSpeedQuarterMile, 1.0f);
    EXPECT_LE(end->time - brake->time, 2.5f / 60.0f);
    EXPECT_EQ(r.fTopSpeed, 0.0f);
    EXPECT_EQ(r.fTime100To0, 0.0f);
    EXPECT_EQ(r.fDistance60To0, 0.0f);
}

TEST_F(LimiterDynoBench, SpeedChallengeJumpsToTheLimiterAndEndsTheTopSpeedOnceTheSpeedStopsFalling) {
    DynoRig rig(BLUEPRINT_SPEED_CHALLENGE);
    // The speeds the behaviour read on its top-speed ticks.
    std::vector<float> read;
    for (int i = 0; i < 60 * 90 && gResults.empty() && rig.dyno; ++i) {
        const float mph = rig.vehicle->GetSpeed() * kMph;
        const bool top = rig.dyno->GetTest() == Dynometer::TEST_TOPSPEED;
        rig.Tick();
        if (top)
            read.push_back(mph);
    }
    ASSERT_EQ(gResults.size(), 1u);
    ASSERT_GE(read.size(), 3u);
    // Above its own top speed the car loses speed after the jump.
    EXPECT_NEAR(read[0], 190.0f, 1.0f);
    for (size_t i = 1; i + 1 < read.size(); ++i)
        EXPECT_LT(read[i], read[i - 1]) << i;
    // It ends when the speed stops falling, or when the top-speed window
    // holds: for 0.5 s the speed stays within 1 mph under where the window
    // started, as the car closes on its own top speed.
    const size_t n = read.size();
    const bool stopped = read.back() >= read[n - 2];
    const bool held = n > 30 && read[n - 31] - read.back() <= 1.0f;
    EXPECT_TRUE(stopped || held) << read[n - 2] << " " << read.back();
    EXPECT_GT(n, 30u) << "a car above its top speed slows for a while";
    EXPECT_LT(gResults[0].fTopSpeed, 190.0f);
    EXPECT_NEAR(gResults[0].fTopSpeed, read.back(), 1.0f);
}

TEST_F(DynoBench, TheFullProgrammeSettles3sRunsEveryTestAndRepeatsMeasuringAfresh) {
    DynoRig rig(kNoBlueprint);
    const float start = Sim::GetTime();
    const std::vector<Entered> entered = Run(rig, 150.0f, 2);
    ASSERT_EQ(gResults.size(), 2u);
    const Entered *accel = Find(entered, Dynometer::TEST_ACCELERATION);
    ASSERT_NE(accel, nullptr);
    EXPECT_GT(accel->time - start, 3.0f);
    EXPECT_LT(accel->time - start, 3.0f + 3.0f / 60.0f);
    const Dynometer::Test order[] = {Dynometer::TEST_WAITFORCARTOSETTLE,
                                     Dynometer::TEST_ACCELERATION,
                                     Dynometer::TEST_TOPSPEED,
                                     Dynometer::TEST_BRAKE,
                                     Dynometer::TEST_END,
                                     Dynometer::TEST_ALL,
                                     Dynometer::TEST_WAITFORCARTOSETTLE,
                                     Dynometer::TEST_ACCELERATION};
    size_t at = 0;
    for (const Dynometer::Test t : order) {
        const Entered *e = Find(entered, t, at);
        ASSERT_NE(e, nullptr) << "test " << t;
        at = static_cast<size_t>(e - entered.data()) + 1;
    }
    // The second programme measures the car again, not against the first.
    const float *first = &gResults[0].fTopSpeed, *second = &gResults[1].fTopSpeed;
    for (int f = 0; f < 9; ++f) {
        EXPECT_GT(second[f], 0.0f) << f;
        EXPECT_NEAR(second[f], first[f], 0.03f * first[f]) << f;
    }
}

// Matched to the level of its stock body, the coupe becomes a run-time copy
// with a key of its own and the same attributes: on the dynamometer it gives
// the stored car's figures to the bit, its body keeping the specs of the
// collection it was copied from.
TEST_F(DynoBench, AMatchedCarGivesTheFiguresOfItsAttributesInTheCarItself) {
    const Attrib::Gen::pvehicle stored(Attrib::StringToKey("vantor"));
    Attrib::Gen::pvehicle matched(stored);
    Physics::Info::Init();
    const Physics::Info::PerformanceMatching stock{Physics::PERFORMANCE_COMPLEX_GRIP, 1, 0.0f};
    ASSERT_TRUE(Refactor::Physics::Upgrades::MatchPerformance(matched, stock, BLUEPRINT_GRIP));
    ThePerformanceRangeMap.clear();
    global_GroupDefinitionPerMode.clear();
    ASSERT_TRUE(matched.IsDynamic());
    ASSERT_NE(matched.GetCollection(), stored.GetCollection());
    const Attrib::Gen::vehicle body(matched.vehicle(0)), own(stored.vehicle(0));
    ASSERT_NE(body.GetConstCollection(), nullptr);
    EXPECT_EQ(body.MASS(), own.MASS());
    float figures[2][9];
    const Attrib::Gen::pvehicle *cars[2] = {&stored, &matched};
    // Both from the same clock, so that the timed figures round alike.
    const auto start = Sim::Internal::mTime;
    for (int c = 0; c < 2; ++c) {
        gResults.clear();
        Sim::Internal::mTime = start;
        DynoRig rig(kNoBlueprint, *cars[c]);
        Run(rig, 90.0f);
        ASSERT_EQ(gResults.size(), 1u) << c;
        std::memcpy(figures[c], reinterpret_cast<const unsigned char *>(&gResults[0]) + 16,
                    sizeof(figures[c]));
    }
    for (int f = 0; f < 9; ++f)
        EXPECT_EQ(figures[1][f], figures[0][f]) << f;
    EXPECT_GT(figures[0][0], 100.0f) << "the stored car's top speed";
}

TEST_F(DynoBench, TheNineFiguresGoToYoInTheirOrder) {
    DynoRig rig(kNoBlueprint);
    Run(rig, 90.0f);
    ASSERT_EQ(gResults.size(), 1u);
    ASSERT_EQ(mHeld.size(), 1u);
    EXPECT_EQ(gElsewhere, 0);
    const MDynoResults &r = gResults[0];
    EXPECT_EQ(r.GetSize(), 52u);
    EXPECT_EQ(r.GetKind(), EventSys::Hash32("MDynoResults"));
    EXPECT_EQ(r.GetID(), 0u);
    float sent[9];
    std::memcpy(sent, reinterpret_cast<const unsigned char *>(&r) + 16, sizeof(sent));
    for (int f = 0; f < 9; ++f) {
        // 70-150 mph stands at 50 s for a car that never reached 150.
        const float held = f == 5 && mHeld[0].figure[f] == 0.0f ? 50.0f : mHeld[0].figure[f];
        EXPECT_EQ(sent[f], held) << f;
    }
    EXPECT_GT(r.fTopSpeed, 100.0f);
    EXPECT_GT(r.fTime0To60, r.fTime60Ft);
    EXPECT_GT(r.fTime0To100, r.fTime0To60);
    EXPECT_GT(r.fTimeQuarterMile, r.fTime0To60);
    EXPECT_GT(r.fTime100To0, 0.0f);
    EXPECT_GT(r.fDistance60To0, 0.0f);
    EXPECT_EQ(r.fTime70To150, 50.0f);
}

TEST_F(DynoBench, RemovingTheBehaviourEarlySendsWhatWasRecordedOnce) {
    DynoRig rig(kNoBlueprint);
    // The gearbox is the player's manual one while the engine revs in neutral.
    rig.Tick();
    EXPECT_EQ(rig.settings.Transmission, 1);
    for (int i = 0; i < 60 * 60 && !rig.dyno->HasStat(Dynometer::STAT_ACCEL3); ++i)
        rig.Tick();
    ASSERT_TRUE(rig.dyno->HasStat(Dynometer::STAT_ACCEL3));
    EXPECT_EQ(rig.settings.Transmission, 0);
    EXPECT_TRUE(gResults.empty());
    EXPECT_TRUE(rig.input->blocked);
    const int grounded = rig.vehicle->grounded;
    rig.Unload();
    ASSERT_EQ(gResults.size(), 1u);
    const MDynoResults &r = gResults[0];
    EXPECT_GT(r.fTime0To60, 0.0f);
    EXPECT_EQ(r.fTime0To100, 0.0f);
    EXPECT_EQ(r.fTopSpeed, 0.0f);
    EXPECT_EQ(r.fTime70To150, 50.0f);
    EXPECT_FALSE(rig.input->blocked);
    EXPECT_EQ(rig.vehicle->grounded, grounded + 1) << "the car goes back where the dyno found it";
    for (int i = 0; i < 60; ++i)
        rig.Tick();
    EventSys::Flush(0);
    EXPECT_EQ(gResults.size(), 1u);
}

// A car unloaded with its region leaves its player before its behaviours:
// the run it never finished reports nothing.
TEST_F(DynoBench, ACarThatLeftItsPlayerSendsNothingAsItsDynoGoes) {
    DynoRig rig(kNoBlueprint);
    for (int i = 0; i < 60 * 60 && !rig.dyno->HasStat(Dynometer::STAT_ACCEL3); ++i)
        rig.Tick();
    ASSERT_TRUE(rig.dyno->HasStat(Dynometer::STAT_ACCEL3));
    rig.thing->DetachEntity();
    rig.Unload();
    EXPECT_TRUE(gResults.empty());
}

TEST_F(DynoBench, ComparingResultsDropsTheSwitchOnceTheFiguresAreOut) {
    Tweak_CompareDynoResults = 1;
    DynoRig rig(kNoBlueprint);
    Run(rig, 150.0f, 2);
    Tweak_CompareDynoResults = 0;
    EXPECT_EQ(gResults.size(), 1u);
    EXPECT_EQ(rig.dyno, nullptr);
    EXPECT_EQ(Tweak_RunDyno, 0);
}

TEST_F(SlowDynoBench, ACarTooSlowForItsModeFinishesAndReports) {
    for (const int mode : {kNoBlueprint, int(BLUEPRINT_GRIP), int(BLUEPRINT_DRAG)}) {
        gResults.clear();
        DynoRig rig(mode);
        Run(rig, 120.0f);
        ASSERT_EQ(gResults.size(), 1u) << "mode " << mode;
        const MDynoResults &r = gResults[0];
        EXPECT_GT(r.fTime0To60, 0.0f) << mode;
        EXPECT_EQ(r.fTime0To100, 0.0f) << mode;
        EXPECT_EQ(r.fTime70To150, 50.0f) << mode;
        EXPECT_EQ(r.fTime100To0, 0.0f) << mode << ": 100 mph never reached";
        if (mode == kNoBlueprint) {
            EXPECT_GT(r.fTopSpeed, 65.0f);
            EXPECT_LT(r.fTopSpeed, 76.0f);
            EXPECT_GT(r.fDistance60To0, 10.0f);
        } else {
            EXPECT_EQ(r.fTopSpeed, 0.0f) << mode;
        }
        if (mode == BLUEPRINT_DRAG) {
            EXPECT_GT(r.fTimeQuarterMile, 0.0f);
            EXPECT_LT(r.fSpeedQuarterMile, 80.0f);
        }
    }
}

} // namespace
