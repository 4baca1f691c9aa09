// The human driver: the player's controller actions, as they reach the
// player's action queue, become the car's controls each step, with the
// head-start check, the camera buttons, automatic reverse, the shifting
// rules, force stops and the hand-over to the computer.

#include <cmath>
#include <memory>
#include <vector>

#include "AI/common/AIVehicleHuman.hpp"
#include "ChassisSupport.hpp"
#include "Database/FEOptions.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Support/DALSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "Sim/common/Sim.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"
#include "eventsys/EventSys.hpp"

namespace {

using namespace ChassisTest;

// A vehicle whose force-stop bits the test sets.
class StoppableVehicle : public CarVehicle {
public:
    using CarVehicle::CarVehicle;
    char GetForceStop() override { return forceStop; }
    char forceStop = 0;
};

class SlotChassis : public Fakes::Chassis {
public:
    using Fakes::Chassis::Chassis;
    bool IsSlotCar() const override { return slot; }
    bool slot = false;
};

class HumanDriver : public ChassisFixture {
protected:
    void SetUp() override {
        ChassisFixture::SetUp();
        mThing = new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")), 0);
        mVehicle = std::make_unique<StoppableVehicle>(mThing, mLog, mThing);
        mVehicle->driver = DRIVER_HUMAN;
        mBox = std::make_unique<Gearbox>(mThing);
        mChassis = std::make_unique<SlotChassis>(mThing, mLog);
        mDriver = static_cast<AIVehicleHuman *>(
            mThing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_AI), UCrc32("AIVehicleHuman"), AIParams()));
        mEntity = new PhysicsTest::Driver;
        mEntity->mPlayer.mControllerPort = 0;
        mEntity->mPlayer.mPlayerSettings = &mSettings;
        mThing->AttachEntity(mEntity);
    }
    void TearDown() override {
        DALTest::ClearInt(INT_IS_NOS_ENABLED);
        mThing->DetachEntity();
        mThing->ReleaseBehaviors();
        mChassis.reset();
        mBox.reset();
        mVehicle.reset();
        mThing->Kill();
        mEntity->Kill();
        ChassisFixture::TearDown();
    }
    // The actions of one step, then the step's read.
    void Step(std::initializer_list<std::pair<int, float>> actions) {
        mDriver->FetchInput(); // binds the queue to the player's port
        for (const auto &a : actions) {
            ActionData d(a.first, a.second, 0);
            mDriver->GetActionQueue()->ReceiveAction(d, false);
        }
        mDriver->FetchInput();
    }
    Thing *mThing = nullptr;
    Fakes::Log mLog;
    PlayerSettings mSettings;
    std::unique_ptr<StoppableVehicle> mVehicle;
    std::unique_ptr<Gearbox> mBox;
    std::unique_ptr<SlotChassis> mChassis;
    AIVehicleHuman *mDriver = nullptr;
    PhysicsTest::Driver *mEntity = nullptr;
};

TEST_F(HumanDriver, ActionsBecomeTheCarsControls) {
    ASSERT_NE(mDriver, nullptr);
    ASSERT_EQ(mThing->Find<IInput>(), static_cast<IInput *>(mDriver));
    ASSERT_NE(mThing->Find<IHumanAI>(), nullptr);
    ASSERT_EQ(mThing->Find<IRacer>(), static_cast<IRacer *>(mDriver));
    EXPECT_TRUE(mThing->Find<IHumanAI>()->IsPlayerSteering());
    DALTest::SetInt(INT_IS_NOS_ENABLED, 1);
    Step({{GAMEACTION_GAS, 0.97f}, {GAMEACTION_STEERRIGHT, 0.5f}, {GAMEACTION_STEERLEFT, 0.2f}});
    // Within the dead zone of full, gas reads full.
    EXPECT_EQ(mDriver->GetControlGas(), 1.0f);
    EXPECT_FLOAT_EQ(mDriver->GetControlSteering(), 0.3f);
    mVehicle->speed = 10.0f;
    Step({{GAMEACTION_GAS, 0.02f},
          {GAMEACTION_BRAKE, 0.6f},
          {GAMEACTION_HANDBRAKE, 0.7f},
          {GAMEACTION_NOS, 1.0f}});
    EXPECT_EQ(mDriver->GetControlGas(), 0.0f);
    EXPECT_FLOAT_EQ(mDriver->GetControlBrake(), 0.6f);
    EXPECT_FLOAT_EQ(mDriver->GetControlHandBrake(), 0.7f);
    EXPECT_TRUE(mDriver->GetControlNOS());
    // Values hold until the next action; nitrous is asked for each step.
    Step({});
    EXPECT_FLOAT_EQ(mDriver->GetControlBrake(), 0.6f);
    EXPECT_FALSE(mDriver->GetControlNOS());
    // With the data layer's nitrous switch off the button asks for nothing.
    DALTest::SetInt(INT_IS_NOS_ENABLED, 0);
    Step({{GAMEACTION_NOS, 1.0f}});
    EXPECT_FALSE(mDriver->GetControlNOS());
    // Blocked, the queue is flushed and the controls stay.
    mDriver->BlockInput(true);
    EXPECT_TRUE(mDriver->IsBlocked());
    Step({{GAMEACTION_BRAKE, 0.0f}});
    EXPECT_FLOAT_EQ(mDriver->GetControlBrake(), 0.6f);
    mDriver->BlockInput(false);
    mDriver->ClearInput();
    EXPECT_EQ(mDriver->GetControlBrake(), 0.0f);
    EXPECT_EQ(mDriver->GetControlSteering(), 0.0f);
}

TEST_F(HumanDriver, WithoutAPlayerOrItsSettingsNothingIsRead) {
    mEntity->mPlayer.mPlayerSettings = nullptr;
    Step({{GAMEACTION_GAS, 1.0f}});
    EXPECT_EQ(mDriver->GetControlGas(), 0.0f);
    EXPECT_EQ(mDriver->GetActionQueue()->GetPort(), -1);
    mEntity->mPlayer.mPlayerSettings = &mSettings;
    mThing->DetachEntity();
    Step({{GAMEACTION_GAS, 1.0f}});
    EXPECT_EQ(mDriver->GetControlGas(), 0.0f);
}

TEST_F(HumanDriver, AFirstPedalAfterTenSecondsGaveAHeadStart) {
    struct Case {
        float wait;
        int action;
        bool headStart;
    } cases[] = {
        {10.5f, GAMEACTION_GAS, true}, {9.0f, GAMEACTION_GAS, false}, {10.5f, GAMEACTION_BRAKE, true}};
    for (const Case &c : cases) {
        mDriver->StartRace(STYLE_RACING);
        mDriver->SetAiControl(false);
        for (float t = 0.0f; t < c.wait - 0.25f; t += 0.5f)
            mDriver->Update(0.5f);
        Step({{c.action, 1.0f}});
        EXPECT_EQ(mDriver->GaveHeadStart(), c.headStart) << c.wait;
        // Later presses change nothing.
        mDriver->Update(5.0f);
        Step({{c.action, 0.0f}, {c.action, 1.0f}});
        EXPECT_EQ(mDriver->GaveHeadStart(), c.headStart) << c.wait;
    }
}

TEST_F(HumanDriver, TheCameraButtons) {
    Step({{CAMERAACTION_PULLBACK, 1.0f}});
    EXPECT_TRUE(mDriver->IsPullBackButtonPressed());
    Step({{CAMERAACTION_PULLBACK, 1.0f}});
    EXPECT_FALSE(mDriver->IsPullBackButtonPressed()) << "the second press clears it";
    Step({{CAMERAACTION_LOOKBACK, 1.0f}, {CAMERAACTION_ROT_LEFT, 0.4f}});
    EXPECT_TRUE(mDriver->IsLookBackButtonPressed());
    EXPECT_FLOAT_EQ(mDriver->GetCameraRotInput(), -0.4f);
    Step({{CAMERAACTION_ROT_RIGHT, 0.7f}});
    EXPECT_FLOAT_EQ(mDriver->GetCameraRotInput(), 0.7f);
    EXPECT_FALSE(mDriver->IsWingmanActivationButtonPressed());
}

// The automatic reverse: pedals and speed step by step, with the gear and
// the pedals the car gets.
TEST_F(HumanDriver, AutomaticReverseNeedsAStopAReleaseAndASecondPress) {
    struct Row {
        float speed, gas, brake;
        GearID gear;  // after the step
        float gasOut; // what the car gets
        float brakeOut;
    } rows[] = {
        {10.0f, 1.0f, 0.0f, G_FIRST, 1.0f, 0.0f},    // driving forward
        {3.0f, 0.0f, 1.0f, G_FIRST, 0.0f, 1.0f},     // braking
        {0.0f, 0.0f, 1.0f, G_FIRST, 0.0f, 1.0f},     // stopped, brake held: stays in gear
        {0.0f, 0.0f, 1.0f, G_FIRST, 0.0f, 1.0f},     //   and held
        {0.0f, 0.0f, 0.0f, G_FIRST, 0.0f, 1.0f},     // released (the standstill hold brakes)
        {0.0f, 0.0f, 1.0f, G_REVERSE, 1.0f, 0.0f},   // pressed again: reverse, the brake drives
        {-3.0f, 0.0f, 1.0f, G_REVERSE, 1.0f, 0.0f},  // backing up
        {-6.0f, 0.0f, 0.0f, G_REVERSE, 0.0f, 0.25f}, // released at -6 m/s: still reverse, a light hold
        {-4.0f, 0.0f, 0.0f, G_FIRST, 0.0f, 1.0f},    // at -4 m/s: first, held
    };
    mBox->gear = G_FIRST;
    int i = 0;
    for (const Row &r : rows) {
        mVehicle->speed = r.speed;
        Step({{GAMEACTION_GAS, r.gas}, {GAMEACTION_BRAKE, r.brake}});
        EXPECT_EQ(mBox->gear, r.gear) << "row " << i;
        EXPECT_EQ(mDriver->GetControlGas(), r.gasOut) << "row " << i;
        EXPECT_EQ(mDriver->GetControlBrake(), r.brakeOut) << "row " << i;
        ++i;
    }
}

TEST_F(HumanDriver, RollingToAStopWithoutPedalsReversesAtTheFirstBrake) {
    mBox->gear = G_FIRST;
    mVehicle->speed = 10.0f;
    Step({{GAMEACTION_GAS, 1.0f}});
    mVehicle->speed = 0.6f;
    Step({{GAMEACTION_GAS, 0.0f}, {GAMEACTION_BRAKE, 0.0f}});
    EXPECT_EQ(mBox->gear, G_FIRST);
    mVehicle->speed = 0.2f;
    Step({{GAMEACTION_BRAKE, 1.0f}});
    EXPECT_EQ(mBox->gear, G_REVERSE);
}

TEST_F(HumanDriver, AManualGearboxNeverSelectsReverseAtAStandstill) {
    // The option of a grip race: manual.
    RaceTest::SummaryRace race;
    race.mIndex.mRaceType = static_cast<int8_t>(GRace::kRaceType_Circuit_HeadsUp);
    GRaceStatus status;
    status.mRaceParms = &race.mRace;
    GRaceStatus::fObj = &status;
    mSettings.GripTransmission = 1;
    EXPECT_FALSE(mDriver->IsAutomaticShift());
    EXPECT_FALSE(mDriver->IsManualClutch());
    mBox->gear = G_FIRST;
    mVehicle->speed = 0.0f;
    for (float brake : {1.0f, 0.0f, 1.0f, 0.0f, 1.0f})
        Step({{GAMEACTION_BRAKE, brake}});
    EXPECT_EQ(mBox->gear, G_FIRST);
    EXPECT_EQ(mDriver->GetControlBrake(), 1.0f);
    mSettings.GripTransmission = 2;
    EXPECT_TRUE(mDriver->IsManualClutch());
    GRaceStatus::fObj = nullptr;
}

TEST_F(HumanDriver, ShiftsAreRefusedWhileDragStagingOrOutOfReverseInAnAutomatic) {
    mBox->gear = G_FIRST;
    mVehicle->dragStaging = true;
    EXPECT_FALSE(mDriver->DoShifting(1));
    mVehicle->dragStaging = false;
    mVehicle->staging = true;
    EXPECT_FALSE(mDriver->DoShifting(1)) << "staging, second gear and up";
    mVehicle->staging = false;
    mBox->gear = G_REVERSE;
    EXPECT_FALSE(mDriver->DoShifting(1));
    mBox->gear = G_FIRST;
    EXPECT_FALSE(mDriver->DoShifting(0));
}

TEST_F(HumanDriver, ForceStopBitsBrakeTheCarCoastingWins) {
    struct Case {
        char bits;
        float brake;
    } cases[] = {{0x1, 1.0f}, {0x10, 1.0f}, {0x4, 0.5f}, {0x1 | 0x4, 0.5f}};
    for (const Case &c : cases) {
        mVehicle->forceStop = c.bits;
        mDriver->SetControlGas(1.0f);
        mDriver->OnTaskSimulate(Sim::kTickDuration);
        EXPECT_EQ(mDriver->GetControlBrake(), c.brake) << int(c.bits);
        EXPECT_EQ(mDriver->GetControlGas(), 0.0f) << int(c.bits);
    }
    // The input step of a stopped car brakes fully.
    mVehicle->forceStop = 0x4;
    Step({{GAMEACTION_GAS, 1.0f}});
    EXPECT_EQ(mDriver->GetControlBrake(), 1.0f);
}

TEST_F(HumanDriver, ASlotCarNeverSteersAndTakesGasFromItsOwnAction) {
    mChassis->slot = true;
    Step({{GAMEACTION_STEERRIGHT, 1.0f}, {GAMEACTION_GAS, 1.0f}});
    EXPECT_EQ(mDriver->GetControlSteering(), 0.0f);
    EXPECT_EQ(mDriver->GetControlGas(), 0.0f);
    Step({{GAMEACTION_GAS_SLOTCAR, 1.0f}});
    EXPECT_EQ(mDriver->GetControlGas(), 1.0f);
    mChassis->slot = false;
    Step({{GAMEACTION_GAS_SLOTCAR, 0.0f}, {GAMEACTION_STEERRIGHT, 1.0f}});
    EXPECT_EQ(mDriver->GetControlGas(), 1.0f) << "the slot car's gas is not this car's";
    EXPECT_EQ(mDriver->GetControlSteering(), 1.0f);
}

TEST_F(HumanDriver, AIControlIsHandedOverWithAnEvent) {
    EXPECT_FALSE(mDriver->GetAiControl());
    mLog.clear();
    mDriver->SetAiControl(true);
    EventSys::Flush(0);
    EXPECT_TRUE(mDriver->GetAiControl());
    EXPECT_FALSE(mDriver->IsPlayerSteering());
    EXPECT_TRUE(mDriver->IsCurrentGoal(UCrc32(stringhash32("AIGoalRacer"))));
    const std::string suspension = std::to_string(stringhash32("BEHAVIOR_MECHANIC_SUSPENSION"));
    int overrides = 0;
    for (const std::string &l : mLog)
        overrides += l.rfind("SetBehaviorOverride(" + suspension + ",", 0) == 0;
    EXPECT_EQ(overrides, 1) << "EEnableAIPhysics reached the car";
    // Under AI control the pad's pedals do not reach the car.
    mDriver->SetControlGas(0.25f);
    Step({{GAMEACTION_GAS, 1.0f}});
    EXPECT_EQ(mDriver->GetControlGas(), 0.25f);
    // Unchanged: nothing is posted.
    mLog.clear();
    mDriver->SetAiControl(true);
    EventSys::Flush(0);
    EXPECT_TRUE(mLog.empty());
    // The switch gives the car to the computer from the start.
    const int saved = AIControlPlayerCar;
    AIControlPlayerCar = 1;
    mThing->ReleaseBehaviors();
    AIVehicleHuman *started = static_cast<AIVehicleHuman *>(
        mThing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_AI), UCrc32("AIVehicleHuman"), AIParams()));
    AIControlPlayerCar = saved;
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->GetAiControl());
}

// The table of player inputs holds four: a fifth is never fetched and,
// going, takes only itself out.
TEST_F(HumanDriver, AFifthPlayerInputIsRefusedAndLeavesOnlyItself) {
    class Input : public IInputPlayer {
    public:
        explicit Input(UCOM::Object *o) : IInputPlayer(o) {}
        void FetchInput() override { ++fetched; }
        void ClearInput() override {}
        void BlockInput(bool) override {}
        int fetched = 0;
    };
    typedef UTL::Listable<IInputPlayer, 4> Table;
    std::vector<std::unique_ptr<UCOM::Object>> owners;
    std::vector<std::unique_ptr<Input>> inputs;
    const std::size_t before = Table::Count();
    while (Table::Count() < 4) {
        owners.push_back(std::make_unique<UCOM::Object>(1));
        inputs.push_back(std::make_unique<Input>(owners.back().get()));
    }
    owners.push_back(std::make_unique<UCOM::Object>(1));
    inputs.push_back(std::make_unique<Input>(owners.back().get()));
    Input *fifth = inputs.back().get();
    EXPECT_EQ(Table::Count(), 4u);
    for (IInputPlayer *p : Table::GetList())
        p->FetchInput();
    EXPECT_EQ(fifth->fetched, 0);
    const std::vector<IInputPlayer *> listed(Table::GetList().begin(), Table::GetList().end());
    inputs.pop_back();
    EXPECT_EQ(std::vector<IInputPlayer *>(Table::GetList().begin(), Table::GetList().end()), listed);
    inputs.clear();
    EXPECT_EQ(Table::Count(), before);
}

} // namespace

namespace {
// A best line of runs along +z, 3 m apart, each run 60 m to the side of
// the one before (so each is a range of its own).
void SetBestLine(std::initializer_list<int> runs) {
    WRaceLinePointVector best;
    WRaceLineHeightVector heights;
    float x = 0.0f;
    for (int n : runs) {
        for (int i = 0; i < n; ++i) {
            best.push_back(bVector2(x, 3.0f * static_cast<float>(i)));
            heights.push_back(0.0f);
        }
        x += 60.0f;
    }
    WRaceLine::s_instance->SetLine(1, {}, {}, best, {}, {}, heights);
}
} // namespace

TEST_F(HumanDriver, BestLineSpeedsArePlannedPerPointOfTheLoadedLine) {
    WRaceLine::Init();
    mDriver->CalculateBestLineSpeeds();
    EXPECT_TRUE(mDriver->GetBestLineSpeeds().empty());
    // A run of 200 points, far longer than the 78-point window of the drive
    // gates, and one of 30.
    SetBestLine({200, 30});
    const std::vector<corner_line_range> &ranges = WRaceLine::s_instance->m_corner_line_ranges;
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].count + ranges[1].count, 230);
    IHumanAI *human = mThing->Find<IHumanAI>();
    ASSERT_NE(human, nullptr);
    human->CalculateBestLineSpeeds();
    const std::vector<float> &v = human->GetBestLineSpeeds();
    ASSERT_EQ(v.size(), 230u);
    for (std::size_t i = 0; i < v.size(); ++i) {
        ASSERT_TRUE(std::isfinite(v[i])) << i;
        EXPECT_GE(v[i], 0.0f) << i;
        EXPECT_LE(v[i], 277.7778f) << i;
    }
    // Planning again starts afresh: a shorter line, a shorter plan.
    SetBestLine({10});
    human->CalculateBestLineSpeeds();
    EXPECT_EQ(human->GetBestLineSpeeds().size(), 10u);
    WRaceLine::Shutdown();
}

TEST_F(HumanDriver, ABestLineStartingOnARepeatedPointHasNoStartDirection) {
    WRaceLine::Init();
    WRaceLinePointVector best = {bVector2(0, 0), bVector2(0, 0), bVector2(0, 3), bVector2(0, 6)};
    WRaceLine::s_instance->SetLine(1, {}, {}, best, {}, {}, {0.0f, 0.0f, 0.0f, 0.0f});
    mDriver->CalculateBestLineSpeeds();
    const std::vector<float> &v = mDriver->GetBestLineSpeeds();
    ASSERT_EQ(v.size(), 4u);
    for (float s : v)
        EXPECT_TRUE(std::isfinite(s));
    WRaceLine::Shutdown();
}
