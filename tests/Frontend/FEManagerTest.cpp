// The front-end manager as the root flow: the gradient screen first, then
// the boot flow for entry point 1 (which ends at once) and the main menu.

#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "tests/EventSys/EventTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(FEManagerTest, EntryOnePushesTheBootFlowThenTheMainMenuAndClearsIt) {
    EventTest::Start();
    for (int entry : {1, 0}) {
        cFEng feng;
        auto root = std::make_unique<FEManager>();
        root->OnQuitToFE(entry);
        root->StartFE();
        ASSERT_FALSE(feng.mPushed.empty());
        EXPECT_EQ(feng.mPushed.back(), "FEICEGradient.fng");
        EXPECT_EQ(root->GetCurState(), FESTATE_ICE_GRADIENT);
        // The gradient screen is constructed: the flows start.
        root->OnScreenConstructed(nullptr);
        EXPECT_EQ(feng.mPushed.back(), "FeMainMenu.fng") << entry;
        EXPECT_EQ(root->GetCurState(), FESTATE_MAIN_MENU) << entry;
        EXPECT_EQ(root->GetEntryPoint(), 0) << entry;
        ASSERT_NE(root->GetActiveChild(), nullptr);
        EXPECT_STREQ(root->GetActiveChild()->GetNameOfLastScreenPushed(), "FeMainMenu.fng");
        // A second screen does not start the flows again.
        const size_t pushed = feng.mPushed.size();
        root->OnScreenConstructed(nullptr);
        EXPECT_EQ(feng.mPushed.size(), pushed);
        root.reset();
        EventSys::Flush(0);
    }
}

} // namespace

namespace {

TEST(FEManagerTest, EveryonesLastUsedPortIsSetForAllFourPlayers) {
    FEManager root;
    root.mCurrControllingPlayer = 4;
    root.SetLastUsedFeJoyport(2);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(root.mLastUsedFeJoyport[p], 2) << p;
    EXPECT_EQ(root.GetLastUsedFeJoyport(), -1);
    root.mCurrControllingPlayer = 1;
    root.SetLastUsedFeJoyport(3);
    EXPECT_EQ(root.mLastUsedFeJoyport[1], 3);
    EXPECT_EQ(root.mLastUsedFeJoyport[0], 2);
    EXPECT_EQ(root.GetLastUsedFeJoyport(), 3);
}

} // namespace

namespace {

TEST(FEManagerTest, PortsBelongToPlayersZeroToThreeAndStartGivesPlayerOneEveryPort) {
    EventTest::Start();
    cFEng feng;
    FEManager root;
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(root.GetPlayersJoystickPort(p), -1) << p;
    root.SetPlayersJoystickPort(4, 2); // ignored
    EXPECT_EQ(root.GetPlayersJoystickPort(4), -1);
    root.SetPlayersJoystickPort(1, 3);
    EXPECT_EQ(root.GetJoystickPortsPlayer(3), 1);
    EXPECT_EQ(root.GetJoystickPortsPlayer(2), 0);
    root.mCurrControllingPlayer = 1;
    EXPECT_EQ(root.GetCurrControllingPlayerJoyPort(), 3);
    root.mCurrControllingPlayer = 4;
    EXPECT_EQ(root.GetCurrControllingPlayerJoyPort(), -1);
    root.StartFE();
    root.OnScreenConstructed(nullptr);
    EXPECT_EQ(root.GetPlayersJoystickPort(0), 4);
    EXPECT_EQ(root.GetPlayersJoystickPort(1), -1);
    EXPECT_EQ(root.mCurrControllingPlayer, 0);
    EXPECT_TRUE(feng.IsPackagePushed("FeGarageMain.fng"));
    root.StopFE();
    EXPECT_EQ(root.mLastUsedFeJoyport[0], 4);
    EventSys::Flush(0);
}

// A flow that says it is in one game mode.
class ModeFlow : public FEStateManager {
public:
    ModeFlow(FEStateManager *parent, int mode) : FEStateManager(parent, 0), mMode(mode) {}
    void Start() override {}
    bool HandleIsGameMode(int mode) override { return mode == mMode; }
    int mMode;
};

class ModeRoot : public FEManager {
public:
    void Enter(int mode) { PushChildManager(new ModeFlow(this, mode), FESTATE_POSTRACE); }
};

TEST(FEManagerTest, APostRacePauseInAPostRaceModeAsksForNoFlow) {
    EventTest::Start();
    struct Case {
        int mode;
        int reason;
        bool asked;
    };
    for (const Case c : {Case{FE_GAME_MODE_POSTRACE, 3, false}, Case{FE_GAME_MODE_POSTRACE, 4, true},
                         Case{FE_GAME_MODE_CAREER, 3, true}, Case{FE_GAME_MODE_PAUSE, 0, false},
                         Case{FE_GAME_MODE_CAREER, 0, true}}) {
        ModeRoot root;
        root.Enter(c.mode);
        root.OnPauseRequest(c.reason, true, 2);
        EXPECT_EQ(root.mPauseFlowsRequested, c.asked ? 1u : 0u) << c.mode << " " << c.reason;
        EXPECT_EQ(root.mPendingPauseReason, c.reason);
        root.DeleteChildManagers(false);
    }
    EventSys::Flush(0);
}

} // namespace
