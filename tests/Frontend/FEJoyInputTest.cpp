// The front end's pad input: actions of a port's queue become the engine's
// pad bits, held from a value of 0.5 up; an unplugged port reads nothing.

#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Input/ActionQueue.hpp"
#include "Misc/GameFlow.hpp"
#include "Support/DALSupport.hpp"
#include "Support/MessageCatch.hpp"
#include "tests/EventSys/EventTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Puts one action into a queue and fails if the queue refuses it. ASSERT_TRUE returns from this
// helper only, so the calling test carries on after such a failure.
void Send(ActionQueue *q, int id, float value, int port) {
    ActionData a(id, value, port);
    ASSERT_TRUE(q->ReceiveAction(a, false));
}

// An action of 0.4 is taken from the queue but sets no bit, while exactly 0.5 does. Port 7 is
// asked for as well and must read 0.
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
    // Down gives 0x2 and the alternative cancel 0x20, together 0x22.
    EXPECT_EQ(joy.GetJoyPadMask(0), 0x2u | 0x20u);
    EXPECT_EQ(joy.GetJoyPadMask(1), 0u);
    EXPECT_EQ(joy.GetJoyPadMask(7), 0u);
    // A value of 0 releases down alone. Cancel got no new action and stays held, so 0x22 becomes
    // 0x20.
    Send(q, FRONTENDACTION_DOWN, 0.0f, 0);
    joy.HandleJoy();
    EXPECT_EQ(joy.GetJoyPadMask(0), 0x20u);
    // Clears the held bits too, without any release having been sent.
    joy.FlushActions();
    EXPECT_EQ(joy.GetJoyPadMask(0), 0u);
}

// Input on port 1 moves the front end's last used port from 0 to 1. After unplugging, the accept
// bit held until then disappears, and the new action for up is not read.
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
    // The number 4 is switched off here and must stay off when port 1 alone is enabled below.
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
    // Going from unplugged to plugged makes a connection change whatever state the queue began in.
    // HandleJoy acts on that change and takes it out of the queue.
    q->IO_SetConnected(false);
    q->IO_SetConnected(true);
    joy.HandleJoy();
    EXPECT_TRUE(joy.IsJoyEnabled(0));
    EXPECT_FALSE(joy.IsJoyEnabled(1));
    EXPECT_TRUE(q->IsEmpty());
}

// In split screen a controller plugged into one player's port brings the
// other player's port back as well, when that player has one.
TEST(FEJoyInputTest, APluggedControllerInSplitScreenAlsoEnablesTheOtherPlayersPort) {
    // A player port of -1 means that the player has none. With split screen on and ports 0 and -1,
    // plugging in port 0 enables that port alone; with ports 0 and 1 either plug enables both.
    struct Case {
        int split, p0, p1, plugged;
        bool enabled0, enabled1;
    };
    for (const Case c :
         {Case{1, 0, 1, 0, true, true}, Case{1, 0, 1, 1, true, true}, Case{1, 1, 0, 1, true, true},
          Case{1, 0, -1, 0, true, false}, Case{1, -1, 1, 1, false, true}, Case{0, 0, 1, 1, false, true}}) {
        DALTest::SetInt(INT_EVENT_IS_SPLITSCREEN, c.split);
        // The manager and the input object are made anew for each case, so ports enabled in one
        // case do not carry over to the next.
        FEManager root;
        root.SetPlayersJoystickPort(0, c.p0);
        root.SetPlayersJoystickPort(1, c.p1);
        cFEngJoyInput joy;
        joy.JoyDisable(4, false);
        ActionQueue *q = joy.GetQueue(c.plugged);
        ASSERT_NE(q, nullptr);
        q->IO_SetConnected(false);
        q->IO_SetConnected(true);
        joy.HandleJoy();
        const std::string what = std::to_string(c.split) + " " + std::to_string(c.p0) + " " +
                                 std::to_string(c.p1) + " " + std::to_string(c.plugged);
        EXPECT_EQ(joy.IsJoyEnabled(0), c.enabled0) << what;
        EXPECT_EQ(joy.IsJoyEnabled(1), c.enabled1) << what;
        EXPECT_TRUE(q->IsEmpty()) << what;
        // The setting lives outside the test and is removed so that later tests do not run as
        // split screen.
        DALTest::ClearInt(INT_EVENT_IS_SPLITSCREEN);
    }
}

// The first button's flag follows its press and release. The second button sends a message only in
// the front end and only at full value.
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
    EventTest::Start();
    Catch<MControlRouteweaver> sent(EventSys::Hash32("Routeweaver5"));
    const GameFlowState saved = TheGameFlowManager.GetState();
    // Outside the front end the second button asks nothing; in it, a
    // press (not a half press) tells the music player at once.
    for (const GameFlowState flow : {GAMEFLOW_STATE_RACING, GAMEFLOW_STATE_IN_FRONTEND}) {
        TheGameFlowManager.SetState(flow);
        // The half press sets the pad bit but must not send. Over both rounds four actions go in,
        // and only the 1.0 sent in the front end may produce a message, hence the single one
        // expected below.
        Send(q, FRONTENDACTION_BUTTON2, 0.5f, 0);
        Send(q, FRONTENDACTION_BUTTON2, 1.0f, 0);
        joy.HandleJoy();
        EXPECT_EQ(joy.GetJoyPadMask(0), 0x800u);
    }
    // Put back before the assertions, so a failing one cannot leave the changed state to other
    // tests.
    TheGameFlowManager.SetState(saved);
    ASSERT_EQ(sent.mGot.size(), 1u);
    EXPECT_TRUE(sent.mGot[0].GetLicenced());
    EXPECT_EQ(sent.mGot[0].GetPathEvent(), 0xFFFFFFFFu);
    EXPECT_EQ(sent.mGot[0].GetPathControl(), 0u);
    EXPECT_EQ(sent.mGot[0].GetPartID(), 0u);
}

} // namespace
