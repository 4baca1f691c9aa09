#include "InputTestSupport.hpp"

#include "Input/ActionQueue.hpp"
#include "Input/IOModule.hpp"

namespace {

class IOModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActionSetRecorder(nullptr);
        IOModule &io = IOModule::GetIOModule();
        io.ReleaseDevices();
        mPad0 = new FakeDevice(0, {"Cross"});
        mPad1 = new FakeDevice(1, {"Cross"});
        ASSERT_TRUE(io.AttachDevice(0, mPad0));
        ASSERT_TRUE(io.AttachDevice(1, mPad1));
        EXPECT_FALSE(io.AttachDevice(1, mPad0)) << "the port is taken";
        EXPECT_FALSE(io.AttachDevice(16, mPad0)) << "out of range";
        mConfig =
            InputAttribClasses::Get().MakeController("io_cfg", {{"GAMEACTION_NOS", "Cross", kPress, 0, 0}});
        mMaskConfig = InputAttribClasses::Get().MakeController(
            "io_mask_cfg", {{"GAMEACTION_NOS", "Cross", kPress, 0, 0}}, 0x4);
    }
    void TearDown() override { IOModule::GetIOModule().ReleaseDevices(); }
    static int Count(ActionQueue &q, int id) {
        int n = 0;
        while (!q.IsEmpty()) {
            n += q.GetAction()->id == id ? 1 : 0;
            q.PopAction();
        }
        return n;
    }
    FakeDevice *mPad0 = nullptr;
    FakeDevice *mPad1 = nullptr;
    Attrib::Key mConfig = 0;
    Attrib::Key mMaskConfig = 0;
};

} // namespace

TEST_F(IOModuleTest, DevicePortsAreChecked) {
    IOModule &io = IOModule::GetIOModule();
    EXPECT_EQ(io.GetDevice(-1), nullptr);
    EXPECT_EQ(io.GetDevice(16), nullptr);
    EXPECT_EQ(io.GetDevice(1), mPad1);
    EXPECT_FALSE(IsJoystickTypeWheel(JOYSTICK_PORT_NONE));
    EXPECT_FALSE(IsJoystickTypeWheel(JOYSTICK_PORT1));
}

TEST_F(IOModuleTest, UnplugWithoutRequiredQueuesBlocksNothing) {
    IOModule &io = IOModule::GetIOModule();
    ActionQueue a(0, mConfig, "a", false);
    ActionQueue b(1, mConfig, "b", false);
    io.UpdateAllDevices();
    EXPECT_EQ(Count(a, ACTION_PLUGGED), 1);
    Count(b, ACTION_PLUGGED);
    mPad0->mConnected = false;
    EXPECT_FALSE(io.CheckUnplugged());
    EXPECT_EQ(Count(a, ACTION_UNPLUGGED), 1);
    mPad1->Set(0, 0.0f);
    io.UpdateAllDevices();
    mPad1->Set(0, 1.0f);
    io.UpdateAllDevices();
    EXPECT_EQ(Count(b, GAMEACTION_NOS), 1) << "the other port still works";
}

TEST_F(IOModuleTest, RequiredControllerFreezesOthersAndReplugFlushes) {
    IOModule &io = IOModule::GetIOModule();
    ActionQueue menu(0, mConfig, "menu", true);
    ActionQueue game(1, mConfig, "game", false);
    io.UpdateAllDevices();
    Count(menu, ACTION_PLUGGED);
    Count(game, ACTION_PLUGGED);
    mPad0->mConnected = false;
    io.UpdateAllDevices();
    EXPECT_TRUE(io.IsUnplugged(0));
    mPad1->Set(0, 0.0f);
    io.UpdateAllDevices();
    mPad1->Set(0, 1.0f);
    io.UpdateAllDevices();
    EXPECT_EQ(Count(game, GAMEACTION_NOS), 0) << "gameplay is frozen while the pad is missing";
    mPad0->mConnected = true;
    mPad1->mCur[0] = 1.0f;
    EXPECT_FALSE(io.CheckUnplugged());
    EXPECT_EQ(mPad1->mCur[0], 0.0f) << "a returning controller clears every value";
    EXPECT_EQ(Count(game, ACTION_FLUSH), 1);
    EXPECT_TRUE(menu.IsConnected());
}

TEST_F(IOModuleTest, TypeMaskTheDeviceLacksCountsAsUnplugged) {
    IOModule &io = IOModule::GetIOModule();
    ActionQueue menu(0, mMaskConfig, "menu", true);
    EXPECT_EQ(menu.GetControllerTypeMask(), 0x4u);
    mPad0->mTypeMask = 0x1;
    EXPECT_TRUE(io.CheckUnplugged());
    EXPECT_FALSE(menu.IsConnected());
    mPad0->mTypeMask = 0x5;
    EXPECT_FALSE(io.CheckUnplugged());
    EXPECT_TRUE(menu.IsConnected());
}
