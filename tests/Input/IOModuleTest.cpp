/*
 * Checks how the shared IOModule routes two FakeDevices to ActionQueues while pads are attached,
 * pulled out, put back or lack a needed type. A test changes fields of a fake, runs
 * UpdateAllDevices or CheckUnplugged, and then drains the queues to see which actions arrived.
 * Queues created as required can hold back input for the others, which the last test follows up to
 * the front end's joystick watcher. The module outlives every test, so devices are released both
 * before and after each one.
 */
#include "InputTestSupport.hpp"

#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/IOModule.hpp"

namespace {

class IOModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActionSetRecorder(nullptr);
        IOModule &io = IOModule::GetIOModule();
        // A port that still held a device would refuse the attach calls below.
        io.ReleaseDevices();
        mPad0 = new FakeDevice(0, {"Cross"});
        mPad1 = new FakeDevice(1, {"Cross"});
        ASSERT_TRUE(io.AttachDevice(0, mPad0));
        ASSERT_TRUE(io.AttachDevice(1, mPad1));
        // Both refusals offer a pad that port 0 already holds, and the tests go on using that pad
        // afterwards.
        EXPECT_FALSE(io.AttachDevice(1, mPad0)) << "the port is taken";
        EXPECT_FALSE(io.AttachDevice(16, mPad0)) << "out of range";
        mConfig =
            InputAttribClasses::Get().MakeController("io_cfg", {{"GAMEACTION_NOS", "Cross", kPress, 0, 0}});
        mMaskConfig = InputAttribClasses::Get().MakeController(
            "io_mask_cfg", {{"GAMEACTION_NOS", "Cross", kPress, 0, 0}}, 0x4);
    }
    void TearDown() override { IOModule::GetIOModule().ReleaseDevices(); }
    // Empties the queue while counting, so actions with other ids are dropped and a second call
    // finds nothing left.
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
    // The result is ignored; the call only empties b so that the final count starts from nothing.
    Count(b, ACTION_PLUGGED);
    mPad0->mConnected = false;
    // Neither queue was created as required, so the missing pad blocks nothing, yet a still gets
    // its unplug notice.
    EXPECT_FALSE(io.CheckUnplugged());
    EXPECT_EQ(Count(a, ACTION_UNPLUGGED), 1);
    // A press needs a low reading before the high one, hence an update after each value.
    mPad1->Set(0, 0.0f);
    io.UpdateAllDevices();
    mPad1->Set(0, 1.0f);
    io.UpdateAllDevices();
    EXPECT_EQ(Count(b, GAMEACTION_NOS), 1) << "the other port still works";
}

TEST_F(IOModuleTest, RequiredControllerFreezesOthersAndReplugFlushes) {
    IOModule &io = IOModule::GetIOModule();
    // The last argument marks port 0 as required, which lets its missing pad freeze the queue on
    // port 1.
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
    // Written straight to mCur so that port 1 has a live value when port 0 returns; the clearing
    // must reach both devices.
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
    // The pad stays connected throughout: 0x1 shares no bit with the required 0x4, while 0x5 does.
    mPad0->mTypeMask = 0x1;
    EXPECT_TRUE(io.CheckUnplugged());
    EXPECT_FALSE(menu.IsConnected());
    mPad0->mTypeMask = 0x5;
    EXPECT_FALSE(io.CheckUnplugged());
    EXPECT_TRUE(menu.IsConnected());
}

// The front end's own queues decide, through their required marks, whether
// the module feeds the other queues: a screen's queue (the map's) hears the
// pad when one pad plays for "any port", and freezes only while a player's
// own pad is missing, with that pad's prompt wished for.
TEST_F(IOModuleTest, AScreensQueueHearsThePadUnlessAPlayersOwnPadIsMissing) {
    struct Case {
        const char *what;
        bool pad0, pad1; // plugged in
        // Port 4 plays for any port, and -1 means no second player.
        int p0, p1;      // the players' ports
        int mapPort;     // the port of the screen's queue
        bool heard, required0, required1, wish0, wish1;
    };
    const Attrib::Key config = InputAttribClasses::Get().MakeController(
        "io_map_cfg", {{"FRONTENDACTION_RIGHT", "Cross", kPress, 0, 0}});
    IOModule &io = IOModule::GetIOModule();
    for (const Case c : {
             Case{"one pad, any port", true, false, 4, -1, 0, true, false, false, false, false},
             Case{"two pads, any port", true, true, 4, -1, 1, true, false, false, false, false},
             Case{"one pad, its own port", true, false, 0, -1, 0, true, true, false, false, false},
             Case{"two players", true, true, 0, 1, 1, true, true, true, false, false},
             Case{"the required pad unplugged", false, true, 0, -1, 1, false, true, false, true, false},
             Case{"player two's pad unplugged", true, false, 0, 1, 0, false, true, true, false, true},
         }) {
        // The previous row's devices still hold ports 0 and 1.
        io.ReleaseDevices();
        auto *pad0 = new FakeDevice(0, {"Cross"}, c.pad0);
        auto *pad1 = new FakeDevice(1, {"Cross"}, c.pad1);
        ASSERT_TRUE(io.AttachDevice(0, pad0)) << c.what;
        ASSERT_TRUE(io.AttachDevice(1, pad1)) << c.what;
        FEManager root;
        root.SetPlayersJoystickPort(0, c.p0);
        root.SetPlayersJoystickPort(1, c.p1);
        cFEngJoyInput joy;
        ActionQueue map(c.mapPort, config, "FEMapScreen", false);
        // The main loop's order: the module, then the front end's watcher.
        auto frame = [&] {
            io.UpdateAllDevices();
            joy.CheckUnplugged();
        };
        // The watcher runs after the module, so a required mark it sets can affect updates only
        // from the next frame on.
        for (int i = 0; i < 3; ++i)
            frame();
        Count(map, ACTION_PLUGGED);
        FakeDevice *pad = c.mapPort == 0 ? pad0 : pad1;
        pad->Set(0, 0.0f);
        frame();
        pad->Set(0, 1.0f);
        frame();
        EXPECT_EQ(Count(map, FRONTENDACTION_RIGHT) == 1, c.heard) << c.what;
        EXPECT_EQ(joy.IsRequiredJoy(0), c.required0) << c.what;
        EXPECT_EQ(joy.IsRequiredJoy(1), c.required1) << c.what;
        EXPECT_EQ(joy.bWantControllerError[0], c.wish0) << c.what;
        EXPECT_EQ(joy.bWantControllerError[1], c.wish1) << c.what;
    }
}
