// The human driver: the player's controller actions, as they reach the
// player's action queue, become the car's controls each step.

#include "AI/common/AIVehicleHuman.hpp"
#include "ChassisSupport.hpp"
#include "Sim/common/Sim.hpp"

namespace {

using namespace ChassisTest;

class HumanDriver : public ChassisFixture {
protected:
    void SetUp() override {
        ChassisFixture::SetUp();
        mThing = new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")), 0);
        mVehicle = std::make_unique<CarVehicle>(mThing, mLog, mThing);
        mDriver = static_cast<AIVehicleHuman *>(
            mThing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_AI), UCrc32("AIVehicleHuman"), AIParams()));
        mEntity = new PhysicsTest::Driver;
        mEntity->mPlayer.mControllerPort = 0;
        mThing->AttachEntity(mEntity);
    }
    void TearDown() override {
        mThing->DetachEntity();
        mThing->ReleaseBehaviors();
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
    std::unique_ptr<CarVehicle> mVehicle;
    AIVehicleHuman *mDriver = nullptr;
    PhysicsTest::Driver *mEntity = nullptr;
};

TEST_F(HumanDriver, ActionsBecomeTheCarsControls) {
    ASSERT_NE(mDriver, nullptr);
    ASSERT_EQ(mThing->Find<IInput>(), static_cast<IInput *>(mDriver));
    ASSERT_NE(mThing->Find<IHumanAI>(), nullptr);
    EXPECT_TRUE(mThing->Find<IHumanAI>()->IsPlayerSteering());
    Step({{GAMEACTION_GAS, 0.97f}, {GAMEACTION_STEERRIGHT, 0.5f}, {GAMEACTION_STEERLEFT, 0.2f}});
    // Within the dead zone of full, gas reads full.
    EXPECT_EQ(mDriver->GetControlGas(), 1.0f);
    EXPECT_FLOAT_EQ(mDriver->GetControlSteering(), 0.3f);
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
    // Blocked, the queue is flushed and the controls stay.
    mDriver->BlockInput(true);
    Step({{GAMEACTION_BRAKE, 0.0f}});
    EXPECT_FLOAT_EQ(mDriver->GetControlBrake(), 0.6f);
    mDriver->BlockInput(false);
    mDriver->ClearInput();
    EXPECT_EQ(mDriver->GetControlBrake(), 0.0f);
    EXPECT_EQ(mDriver->GetControlSteering(), 0.0f);
}

TEST_F(HumanDriver, WithoutAPlayerNothingIsRead) {
    mThing->DetachEntity();
    Step({{GAMEACTION_GAS, 1.0f}});
    EXPECT_EQ(mDriver->GetControlGas(), 0.0f);
    EXPECT_EQ(mDriver->GetActionQueue()->GetPort(), -1);
}

} // namespace
