/*
 * Tests the queue that carries input actions to a listener: its fresh state, its limit of fifty,
 * what it refuses, when it flushes, how its ids are reused and what makes it active. Several tests
 * set a port and feed ReceiveAction by hand, with no device; the activation test attaches a fake
 * device and builds a configuration for it. Recorder, clock and devices are global, so the fixture
 * puts them in a known state around each of its tests.
 */
#include "InputTestSupport.hpp"

#include "Input/ActionQueue.hpp"
#include "Input/IOModule.hpp"

#include <cstring>

namespace {

class ActionQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActionSetRecorder(nullptr);
        // A fixed clock lets the tests compare recorded times exactly.
        RealTimer.PackedTime = 4000;
    }
    void TearDown() override {
        ActionSetRecorder(nullptr);
        // A device left at port 0 would give a mapping to the queues that expect none.
        IOModule::GetIOModule().ReleaseDevices();
    }
};

} // namespace

TEST(ActionNames, TableHoldsTheNamedActions) {
    int rows = 0;
    // The table ends at a row with a null string. It has 112 rows for 150 ids, so a lookup can
    // return null even for a valid id.
    while (GameActionToStringTable[rows].string) {
        ++rows;
    }
    EXPECT_EQ(rows, 112);
    EXPECT_EQ(MAX_ACTIONID, 150);
    EXPECT_STREQ(getActionIDString(NULL_ACTION), "NULL_ACTION");
    EXPECT_STREQ(getActionIDString(GAMEACTION_CLUTCH_KICK), "GAMEACTION_CLUTCH_KICK");
    EXPECT_STREQ(getActionIDString(DEBUGACTION_TOGGLEDEMOCAMERAS), "DEBUGACTION_TOGGLEDEMOCAMERAS");
    EXPECT_STREQ(getActionIDString(ACTION_FLUSH), "ACTION_FLUSH");
    EXPECT_EQ(ACTION_FLUSH, 149);
    EXPECT_EQ(ICE_ACTION_START, 108);
    EXPECT_EQ(getActionIDString(ICE_ACTION_START), nullptr) << "camera-editing actions have no name";
    EXPECT_EQ(getActionIDString(ICE_ACTION_RIGHTSTICK_UP), nullptr);
    EXPECT_EQ(getActionIDString(150), nullptr);
}

TEST_F(ActionQueueTest, FreshQueue) {
    ActionQueue q(false);
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.GetPort(), -1);
    EXPECT_TRUE(q.IsEnabled());
    EXPECT_FALSE(q.IsConnected());
    EXPECT_STREQ(q.GetName(), "Unnamed");
    // An empty queue has its head one step behind its tail.
    EXPECT_EQ(q.fQueue.Head, -1);
    EXPECT_EQ(q.fQueue.Tail, 0);
    EXPECT_EQ(q.fQueue.MaxSize, 50);
    // Reading an empty queue gives an invalid reference, so callers test IsValid or IsEmpty before
    // they use the action.
    EXPECT_FALSE(q.GetAction().IsValid());
    EXPECT_EQ(q.GetControllerTypeMask(), 0u);
}

TEST_F(ActionQueueTest, OverflowKeepsTheNewestFifty) {
    ActionQueue q(false);
    q.SetPort(0);
    // One more than fits. The values 0 to 50 go in, every call reports success, and 0, the oldest,
    // is dropped to make room.
    for (int i = 0; i < 51; ++i) {
        ActionData a(GAMEACTION_GAS, static_cast<float>(i), 0);
        ASSERT_TRUE(q.ReceiveAction(a, false));
    }
    EXPECT_EQ(q.fQueue.Size, 50);
    ASSERT_TRUE(q.GetAction().IsValid());
    EXPECT_FLOAT_EQ(q.GetAction()->data, 1.0f) << "the second received";
    for (int i = 1; i <= 50; ++i) {
        ASSERT_FALSE(q.IsEmpty());
        EXPECT_FLOAT_EQ(q.GetAction()->data, static_cast<float>(i));
        q.PopAction();
    }
    EXPECT_TRUE(q.IsEmpty());
    // Popping an empty queue must do nothing; the size stays 0 and does not go negative.
    q.PopAction();
    EXPECT_EQ(q.fQueue.Size, 0);
}

TEST_F(ActionQueueTest, RefusesOtherPortsAndUnknownIds) {
    ActionQueue q(false);
    q.SetPort(1);
    ActionData other(GAMEACTION_GAS, 1.0f, 0);
    EXPECT_FALSE(q.ReceiveAction(other, false));
    // This one and the next carry the queue's own port, so only the id can be the reason for
    // refusal: 150 is the first past the end, -3 lies below the start.
    ActionData bad(150, 1.0f, 1);
    EXPECT_FALSE(q.ReceiveAction(bad, false));
    ActionData negative(-3, 1.0f, 1);
    EXPECT_FALSE(q.ReceiveAction(negative, false));
    EXPECT_TRUE(q.IsEmpty());
}

TEST_F(ActionQueueTest, UnpluggedFlushesAndDoesNotCountAsInput) {
    ActionQueue q(false);
    q.SetPort(0);
    ActionData plug(ACTION_PLUGGED, 0.0f, 0);
    q.ReceiveAction(plug, false);
    EXPECT_TRUE(q.IsConnected());
    ActionData gas(GAMEACTION_GAS, 0.5f, 0);
    q.ReceiveAction(gas, false);
    EXPECT_EQ(ActionQueue::mLastAnyActionTime.PackedTime, 4000);
    // Moving the clock tells the two times apart. The unplug updates the queue's own action time
    // to 8000, while the static time of the last input, shared by all queues, stays at 4000.
    RealTimer.PackedTime = 8000;
    ActionData unplug(ACTION_UNPLUGGED, 0.0f, 0);
    q.ReceiveAction(unplug, false);
    EXPECT_FALSE(q.IsConnected());
    // The earlier actions were flushed first and the unplug was added after, so the listener still
    // learns of it.
    EXPECT_EQ(q.fQueue.Size, 1);
    EXPECT_EQ(q.GetAction()->id, ACTION_UNPLUGGED);
    EXPECT_EQ(ActionQueue::mLastAnyActionTime.PackedTime, 4000);
    EXPECT_EQ(q.mActionTime.PackedTime, 8000);
}

TEST_F(ActionQueueTest, EnableFlushesOnlyOnChange) {
    ActionQueue q(false);
    q.SetPort(0);
    ActionData gas(GAMEACTION_GAS, 0.5f, 0);
    q.ReceiveAction(gas, false);
    // The queue is already enabled, so this changes nothing and the waiting action survives.
    // Disabling it is a real change and empties it.
    q.Enable(true);
    EXPECT_EQ(q.fQueue.Size, 1);
    q.Enable(false);
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_FALSE(q.IsEnabled());
}

TEST_F(ActionQueueTest, UniqueIdsReuseTheLowestFree) {
    // On the heap, so the test decides when each id is given back: deleting a frees its id for c
    // while b keeps its own.
    ActionQueue *a = new ActionQueue(false);
    ActionQueue *b = new ActionQueue(false);
    int idA = a->GetUniqueID();
    int idB = b->GetUniqueID();
    EXPECT_NE(idA, idB);
    delete a;
    ActionQueue c(false);
    EXPECT_EQ(c.GetUniqueID(), idA);
    EXPECT_EQ(ActionQueue::FindActionQueue(idB), b);
    delete b;
    EXPECT_EQ(ActionQueue::FindActionQueue(idB), nullptr);
}

TEST_F(ActionQueueTest, ActivationNeedsMappingConnectionAndEnable) {
    InputAttribClasses &db = InputAttribClasses::Get();
    Attrib::Key cfg = db.MakeController("activation_cfg", {{"GAMEACTION_GAS", "R2", kUpdate, 0.0f, 0.0f}});
    FakeDevice *dev = new FakeDevice(0, {"R2"});
    // The device has to be at the port before the queue is built, since a queue built without one
    // gets no mappings.
    ASSERT_TRUE(IOModule::GetIOModule().AttachDevice(0, dev));
    ActionQueue q(0, cfg, "player", false);
    ASSERT_NE(q.GetMappings(), nullptr);
    // The mapping alone is not enough. Connecting completes the conditions and stamps the
    // activation time; disabling sets that time back to 0.
    EXPECT_FALSE(q.IsActive());
    q.IO_SetConnected(true);
    EXPECT_TRUE(q.IsActive());
    EXPECT_EQ(q.mActivationTime.PackedTime, 4000);
    q.Enable(false);
    EXPECT_FALSE(q.IsActive());
    EXPECT_EQ(q.mActivationTime.PackedTime, 0);
}

TEST_F(ActionQueueTest, NoMappingWithoutDeviceOrConfiguration) {
    InputAttribClasses &db = InputAttribClasses::Get();
    Attrib::Key cfg = db.MakeController("nodevice_cfg", {{"GAMEACTION_GAS", "R2", kUpdate, 0.0f, 0.0f}});
    ActionQueue q(0, cfg, "player", false);
    // A mapping that can't be made shows as a null pointer; the queue itself is still built.
    EXPECT_EQ(q.GetMappings(), nullptr) << "no device at the port";
    ActionQueue r(0, Attrib::StringToKey("no_such_config"), "player", false);
    EXPECT_EQ(r.GetMappings(), nullptr);
    ActionQueue s(-1, cfg, "player", false);
    EXPECT_EQ(s.GetMappings(), nullptr);
}
