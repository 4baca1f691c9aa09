/*
 * Covers the way from a controller configuration to queued actions: names become entries, device
 * values are scaled by dead zones, and the update type decides when an action is sent. Most tests
 * set values on the fake device and then step one queue through Frame. The last two put a
 * FakeRecorder behind the queues, first recording live frames and replaying them, then feeding in
 * a log written by hand.
 */
#include "InputTestSupport.hpp"

#include "Input/ActionQueue.hpp"
#include "Input/IOModule.hpp"

namespace {

class MappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ActionSetRecorder is given the address of an object on a test's stack, so it is reset
        // before and after each test.
        ActionSetRecorder(nullptr);
        IOModule::GetIOModule().ReleaseDevices();
        mDevice = new FakeDevice(0, {"Cross", "L1", "ALX_L", "L2", "R2", "Circle"});
        ASSERT_TRUE(IOModule::GetIOModule().AttachDevice(0, mDevice));
    }
    void TearDown() override {
        ActionSetRecorder(nullptr);
        IOModule::GetIOModule().ReleaseDevices();
    }
    // Runs one device update of q and returns what it queued.
    std::vector<ActionData> Frame(ActionQueue &q) {
        q.IO_UpdateFromDevice();
        std::vector<ActionData> out;
        while (!q.IsEmpty()) {
            out.push_back(*q.GetAction());
            q.PopAction();
        }
        return out;
    }
    FakeDevice *mDevice = nullptr;
    // Values follow the order of the names given to the device in SetUp; change both lists
    // together.
    enum { kCross, kL1, kStick, kL2, kR2, kCircle };
};

} // namespace

TEST_F(MappingTest, BuildsEntriesInActionOrder) {
    Attrib::Key cfg = InputAttribClasses::Get().MakeController(
        "order_cfg", {{"GAMEACTION_NOS", "Cross", kPress, 0, 0},
                      {"GAMEACTION_GAS", "R2", kUpdate, 0, 0},
                      {"GAMEACTION_GAS", "ALX_L", kUpdate, 0, 0},
                      {"GAMEACTION_BRAKE", "Nothing", kPress, 0, 0},
                      {"GAMEACTION_HANDBRAKE", "L1+Missing", kPress, 0, 0},
                      {"GAMEACTION_RESET", "", kPress, 0, 0}});
    ActionQueue q(0, cfg, "order", false);
    ASSERT_NE(q.GetMappings(), nullptr);
    const InputMapping::EntryList &e = q.GetMappings()->GetEntries();
    // Six bindings leave four entries sorted by action, not by the order written: NOS comes first
    // in the list but last here. R2 stays ahead of ALX_L because both serve GAS and keep their
    // listed order.
    ASSERT_EQ(e.size(), 4u) << "unknown scalars and empty names bind nothing";
    EXPECT_EQ(e[0].Action, GAMEACTION_GAS);
    EXPECT_EQ(e[0].DeviceScalarIndex, kR2);
    EXPECT_EQ(e[1].DeviceScalarIndex, kStick);
    EXPECT_EQ(e[2].Action, GAMEACTION_HANDBRAKE);
    EXPECT_EQ(e[2].DeviceScalarIndex, kL1);
    EXPECT_EQ(e[2].ComboDeviceScalarIndex, -1) << "a missing second control leaves a plain binding";
    EXPECT_EQ(e[3].Action, GAMEACTION_NOS);
    EXPECT_FLOAT_EQ(e[3].PreviousValue, -1.0f);
}

TEST_F(MappingTest, DeadZonesScaleAnalogueValues) {
    Attrib::Key cfg =
        InputAttribClasses::Get().MakeController("dz_cfg", {{"GAMEACTION_GAS", "R2", kUpdate, 0.2f, 0.1f}});
    ActionQueue q(0, cfg, "dz", false);
    // Between the zones the value is (in - lower) / (1 - lower - upper): for 0.55 that is 0.35 /
    // 0.7 = 0.5. Results are clamped to 0 and 1, so 0.1 gives 0 and 1.0 gives 1.
    const struct {
        float in, out;
    } cases[] = {{0.2f, 0.0f}, {0.55f, 0.5f}, {0.9f, 1.0f}, {1.0f, 1.0f}, {0.1f, 0.0f}};
    for (const auto &c : cases) {
        mDevice->Set(kR2, c.in);
        q.FetchCurrentValues(mDevice);
        EXPECT_NEAR(q.GetMappings()->GetEntries()[0].CurrentValue, c.out, 1e-6f) << c.in;
    }
}

TEST_F(MappingTest, PressFiresOnceAndNotAfterFlush) {
    Attrib::Key cfg = InputAttribClasses::Get().MakeController(
        "press_cfg",
        {{"GAMEACTION_NOS", "Cross", kPress, 0, 0}, {"GAMEACTION_SHIFTUP", "Cross", kRelease, 0, 0}});
    ActionQueue q(0, cfg, "press", false);
    EXPECT_TRUE(Frame(q).empty()) << "first frame after a flush only learns the values";
    mDevice->Set(kCross, 1.0f);
    std::vector<ActionData> a = Frame(q);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].id, GAMEACTION_NOS);
    EXPECT_EQ(a[0].slot, 0);
    EXPECT_FLOAT_EQ(a[0].data, 1.0f);
    EXPECT_TRUE(Frame(q).empty()) << "held";
    mDevice->Set(kCross, 0.0f);
    a = Frame(q);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].id, GAMEACTION_SHIFTUP);
    // Cross is down before the flush, so the next update learns 1.0 as the starting value and sees
    // no change from low to high.
    mDevice->Set(kCross, 1.0f);
    q.Flush();
    EXPECT_TRUE(Frame(q).empty()) << "no press right after a flush";
}

TEST_F(MappingTest, ComboClaimsItsControl) {
    Attrib::Key cfg =
        InputAttribClasses::Get().MakeController("combo_cfg", {{"GAMEACTION_RESET", "L1+Cross", kPress, 0, 0},
                                                               {"GAMEACTION_NOS", "Cross", kPress, 0, 0}});
    ActionQueue q(0, cfg, "combo", false);
    Frame(q);
    mDevice->Set(kL1, 1.0f);
    Frame(q);
    // With L1 already held, Cross matches both bindings, and the combo must keep the plain NOS
    // binding silent.
    mDevice->Set(kCross, 1.0f);
    std::vector<ActionData> a = Frame(q);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].id, GAMEACTION_RESET);
    mDevice->Set(kCross, 0.0f);
    mDevice->Set(kL1, 0.0f);
    // The queue has to see Cross at 0 once, or the next 1.0 would not count as a press.
    Frame(q);
    mDevice->Set(kCross, 1.0f);
    a = Frame(q);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].id, GAMEACTION_NOS);
}

TEST_F(MappingTest, StrongestAnalogueBindingWins) {
    Attrib::Key cfg = InputAttribClasses::Get().MakeController(
        "strong_cfg", {{"GAMEACTION_GAS", "R2", kUpdate, 0, 0}, {"GAMEACTION_GAS", "ALX_L", kUpdate, 0, 0}});
    ActionQueue q(0, cfg, "strong", false);
    mDevice->Set(kR2, 0.3f);
    mDevice->Set(kStick, 0.8f);
    // No learning frame is needed, since a kUpdate binding reports on its first update. Two
    // bindings of one action still queue one action, carrying 0.8 rather than 0.3 or the sum.
    std::vector<ActionData> a = Frame(q);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_FLOAT_EQ(a[0].data, 0.8f);
}

TEST_F(MappingTest, DebouncingAbsorbsOneFrame) {
    Attrib::Key cfg =
        InputAttribClasses::Get().MakeController("debounce_cfg", {{"GAMEACTION_GAS", "R2", kUpdate, 0, 0}});
    ActionQueue q(0, cfg, "debounce", false);
    mDevice->Set(kR2, 0.7f);
    q.SetDebouncing(true);
    // The update takes in 0.7 without an action and turns debouncing off again; the second frame
    // is quiet because the value has not changed.
    EXPECT_TRUE(Frame(q).empty());
    EXPECT_FALSE(q.mDebouncing);
    EXPECT_TRUE(Frame(q).empty()) << "value already absorbed";
    mDevice->Set(kR2, 0.4f);
    ASSERT_EQ(Frame(q).size(), 1u);
}

TEST_F(MappingTest, RecordedActionsReplayToTheSameQueues) {
    FakeRecorder recorder;
    ActionSetRecorder(&recorder);
    Attrib::Key cfg = InputAttribClasses::Get().MakeController(
        "replay_cfg", {{"GAMEACTION_GAS", "R2", kUpdate, 0, 0}, {"GAMEACTION_NOS", "Cross", kPress, 0, 0}});
    // Two queues with the same configuration produce equal actions, so the replay must use the
    // recorded queue id to fill both.
    ActionQueue a(0, cfg, "a", false);
    ActionQueue b(0, cfg, "b", false);
    IOModule &io = IOModule::GetIOModule();
    io.EnableUpdating(true);
    const float r2[] = {0.0f, 0.25f, 0.5f, 0.5f};
    const float cross[] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<std::vector<ActionData>> live[2];
    for (int f = 0; f < 4; ++f) {
        mDevice->Set(kR2, r2[f]);
        mDevice->Set(kCross, cross[f]);
        io.Update();
        for (int k = 0; k < 2; ++k) {
            ActionQueue &q = k ? b : a;
            live[k].emplace_back();
            while (!q.IsEmpty()) {
                live[k].back().push_back(*q.GetAction());
                q.PopAction();
            }
        }
    }
    int polls = mDevice->mPolls;
    a.Flush();
    b.Flush();
    recorder.StartReplay();
    for (int f = 0; f < 4; ++f) {
        mDevice->Set(kR2, 0.9f); // ignored: devices are not read
        io.Update();
        for (int k = 0; k < 2; ++k) {
            ActionQueue &q = k ? b : a;
            std::vector<ActionData> got;
            while (!q.IsEmpty()) {
                got.push_back(*q.GetAction());
                q.PopAction();
            }
            ASSERT_EQ(got.size(), live[k][static_cast<size_t>(f)].size()) << "frame " << f;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].id, live[k][static_cast<size_t>(f)][i].id);
                EXPECT_EQ(got[i].slot, 0);
                EXPECT_FLOAT_EQ(got[i].data, live[k][static_cast<size_t>(f)][i].data);
            }
        }
    }
    EXPECT_EQ(mDevice->mPolls, polls) << "a replay never reads the devices";
    io.EnableUpdating(false);
}

TEST_F(MappingTest, ReplayRefusesBadRecords) {
    FakeRecorder recorder;
    ActionSetRecorder(&recorder);
    ActionQueue q(false);
    q.SetPort(0);
    // One record is a queue id in 8 bits, an action id in 8 bits and the value's float bits in 32.
    // A refused record must still have all three fields read, or the next one would start at the
    // wrong item.
    auto push = [&recorder](uint32_t v, int bits) {
        recorder.mLog.push_back({v, bits, RIDERO_CHANNEL_JOYEVENTS});
    };
    uint32_t one;
    float f = 1.0f;
    std::memcpy(&one, &f, 4);
    push(static_cast<uint32_t>(q.GetUniqueID()), 8); // an action id out of range
    push(200, 8);
    push(one, 32);
    push(31, 8); // a queue that does not exist
    push(GAMEACTION_GAS, 8);
    push(one, 32);
    push(static_cast<uint32_t>(q.GetUniqueID()), 8);
    push(GAMEACTION_NOS, 8);
    push(one, 32);
    // In the place of a queue id, 0xFF ends the frame.
    push(0xFF, 8);
    push(static_cast<uint32_t>(q.GetUniqueID()), 8); // a log that ends inside a frame
    recorder.StartReplay();
    ActionQueue::BeginRideroFrame();
    ActionQueue::EndRideroFrame();
    ASSERT_EQ(q.fQueue.Size, 1);
    EXPECT_EQ(q.GetAction()->id, GAMEACTION_NOS);
    // The second frame reads the lone queue id, then finds the log empty: GetData returns 0 and
    // ends the replay, and nothing may be queued.
    ActionQueue::BeginRideroFrame();
    ActionQueue::EndRideroFrame();
    EXPECT_EQ(q.fQueue.Size, 1);
    EXPECT_FALSE(recorder.IsReplaying()) << "the log ran out";
}
