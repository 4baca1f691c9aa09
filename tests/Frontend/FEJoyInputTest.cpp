// The front end's pad input: actions of a port's queue become the engine's
// pad bits, held from a value of 0.5 up; an unplugged port reads nothing.

#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Input/ActionQueue.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

void Send(ActionQueue *q, int id, float value, int port) {
    ActionData a(id, value, port);
    ASSERT_TRUE(q->ReceiveAction(a, false));
}

TEST(FEJoyInputTest, ValuesFromAHalfUpAreHeldAndTheRowsBitIsSet) {
    cFEngJoyInput joy;
    ActionQueue *q = joy.GetQueue(0);
    ASSERT_NE(q, nullptr);
    q->IO_SetConnected(true);
    Send(q, FRONTENDACTION_DOWN, 0.4f, 0);
    joy.HandleJoy();
    EXPECT_EQ(joy.GetJoyPadMask(0), 0u);
    EXPECT_TRUE(q->IsEmpty());
    Send(q, FRONTENDACTION_DOWN, 0.5f, 0);
    Send(q, FRONTENDACTION_CANCEL_ALT, 1.0f, 0);
    joy.HandleJoy();
    EXPECT_EQ(joy.GetJoyPadMask(0), 0x2u | 0x20u);
    EXPECT_EQ(joy.GetJoyPadMask(1), 0u);
    EXPECT_EQ(joy.GetJoyPadMask(7), 0u);
    Send(q, FRONTENDACTION_DOWN, 0.0f, 0);
    joy.HandleJoy();
    EXPECT_EQ(joy.GetJoyPadMask(0), 0x20u);
    joy.FlushActions();
    EXPECT_EQ(joy.GetJoyPadMask(0), 0u);
}

TEST(FEJoyInputTest, AnUnpluggedPortClearsItsStateAndTheLastPortFollowsTheInput) {
    FEManager root;
    root.SetLastUsedFeJoyport(0);
    cFEngJoyInput joy;
    ActionQueue *q = joy.GetQueue(1);
    q->IO_SetConnected(true);
    Send(q, FRONTENDACTION_ACCEPT, 1.0f, 1);
    joy.HandleJoy();
    EXPECT_EQ(joy.GetJoyPadMask(1), 0x10u);
    EXPECT_EQ(root.GetLastUsedFeJoyport(), 1);
    q->IO_SetConnected(false);
    Send(q, FRONTENDACTION_UP, 1.0f, 1);
    joy.HandleJoy();
    EXPECT_EQ(joy.GetJoyPadMask(1), 0u);
    EXPECT_FALSE(joy.IsJoyPluggedIn(1));
    joy.JoyDisable(4, true);
    EXPECT_FALSE(joy.IsJoyEnabled(4));
    joy.JoyEnable(1, false);
    EXPECT_TRUE(joy.IsJoyEnabled(1));
    EXPECT_FALSE(joy.IsJoyEnabled(4));
}

} // namespace

namespace {

TEST(FEJoyInputTest, APluggedControllerEnablesOnlyItsOwnPortOutsideSplitScreen) {
    FEManager root;
    root.SetPlayersJoystickPort(0, 0);
    root.SetPlayersJoystickPort(1, 1);
    cFEngJoyInput joy;
    ActionQueue *q = joy.GetQueue(0);
    joy.JoyDisable(4, false);
    q->IO_SetConnected(false);
    q->IO_SetConnected(true);
    joy.HandleJoy();
    EXPECT_TRUE(joy.IsJoyEnabled(0));
    EXPECT_FALSE(joy.IsJoyEnabled(1));
    EXPECT_TRUE(q->IsEmpty());
}

TEST(FEJoyInputTest, TheMusicPlayersButtonsMarkTheFirstAndAskForTheSecond) {
    FEManager root;
    cFEngJoyInput joy;
    ActionQueue *q = joy.GetQueue(0);
    q->IO_SetConnected(true);
    Send(q, FRONTENDACTION_BUTTON3, 1.0f, 0);
    joy.HandleJoy();
    EXPECT_TRUE(root.mQivTunqFirstButton);
    Send(q, FRONTENDACTION_BUTTON3, 0.0f, 0);
    joy.HandleJoy();
    EXPECT_FALSE(root.mQivTunqFirstButton);
    // Outside the front end the second button asks nothing.
    const unsigned before = root.mQivTunqRequests;
    Send(q, FRONTENDACTION_BUTTON2, 1.0f, 0);
    joy.HandleJoy();
    EXPECT_EQ(root.mQivTunqRequests, before);
    EXPECT_EQ(joy.GetJoyPadMask(0), 0x800u);
}

} // namespace
