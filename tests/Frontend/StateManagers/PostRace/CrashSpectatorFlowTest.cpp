// The crash and spectator flows the front-end manager opens on the game's
// request: each comes over the race as the manager's child with its
// overlay; accept leaves it (kept until the overlay is built, carried out
// once), the crash flow then lets the race go on to its outro, and the
// spectator view also ends when its twenty seconds run out.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/PostRace/CrashFlowStateManager.hpp"
#include "Frontend/StateManagers/PostRace/SpectatorViewStateManager.hpp"
#include "Generated/Messages/MFlowReadyForOutro.hpp"
#include "Misc/Timer.hpp"
#include "Support/MessageCatch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Controls;

class CrashSpectatorFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        for (const char *p : {CrashFlowStateManager::kOverlayPackage, SpectatorViewStateManager::kOverlayPackage})
            ASSERT_TRUE(mRig.Add({std::string("package ") + p, std::string("file C:") + p})) << p;
        mRoot = std::make_unique<FEManager>();
        mElapsed = RealTimeElapsed;
    }
    void TearDown() override {
        RealTimeElapsed = mElapsed;
        if (mScreen)
            mRig.Pop(mScreen);
        mRoot->DeleteChildManagers(false);
        mRoot.reset();
        EventSys::Flush(0);
        while (DALPauseStates::IsPaused())
            DALPauseStates::RequestUnPause();
    }
    // The engine builds the overlay the flow pushed.
    void BuildOverlay(const char *package) {
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        ASSERT_EQ(mRig.LastQueuedPush(), package);
        mScreen = mRig.Push(package);
        ASSERT_NE(mScreen, nullptr);
    }
    // The engine takes the overlay down as the flow leaves it; the events
    // and messages sent on the way.
    std::vector<std::string> Leave() {
        EventTest::FlushRecorded(0);
        if (mScreen)
            mRig.Pop(mScreen);
        mScreen = nullptr;
        return EventTest::FlushRecorded(0);
    }

    Rig mRig;
    std::unique_ptr<FEManager> mRoot;
    FEPackage *mScreen = nullptr;
    float mElapsed = 0.0f;
};

TEST_F(CrashSpectatorFlowTest, EachRequestOpensItsFlowWithItsOverlayAsTheManagersChild) {
    struct Case {
        bool crash;
        int state;
        const char *package;
    };
    for (const Case c : {Case{true, FESTATE_CRASHFLOW, CrashFlowStateManager::kOverlayPackage},
                         Case{false, FESTATE_SPECTATOR, SpectatorViewStateManager::kOverlayPackage}}) {
        const unsigned before = mRoot->mPauseFlowsRequested;
        if (c.crash)
            mRoot->OnCrashFlowRequest(1, true, 0);
        else
            mRoot->OnSpectatorModeRequest(1, true, 0);
        EXPECT_EQ(mRoot->GetCurState(), c.state) << c.package;
        EXPECT_EQ(mRoot->mPauseFlowsRequested, before + 1);
        FEStateManager *child = mRoot->GetChildManager();
        ASSERT_NE(child, nullptr) << c.package;
        EXPECT_EQ(dynamic_cast<CrashFlowStateManager *>(child) != nullptr, c.crash);
        EXPECT_EQ(dynamic_cast<SpectatorViewStateManager *>(child) != nullptr, !c.crash);
        EXPECT_TRUE(child->IsGameMode(FE_GAME_MODE_POSTRACE));
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        EXPECT_EQ(mRig.LastQueuedPush(), c.package);
        mRoot->DeleteChildManagers(false);
        EventSys::Flush(0);
    }
}

// Accept before the overlay is built is carried out once its entry is
// over, as a normal exit; after, as the player's own. A second accept
// changes nothing; either way the race is told it may go on to its outro.
TEST_F(CrashSpectatorFlowTest, TheCrashOverlayLeavesOnAcceptAndTheRaceGoesOnToItsOutro) {
    for (const bool early : {true, false}) {
        Catch<MFlowReadyForOutro> outro(EventSys::Hash32("Gameplay"));
        mRoot->OnCrashFlowRequest(1, true, 0);
        auto *flow = dynamic_cast<CrashFlowStateManager *>(mRoot->GetChildManager());
        ASSERT_NE(flow, nullptr);
        if (early) {
            mRoot->OnPadAccept();
            EXPECT_TRUE(flow->mbShouldExit);
            EXPECT_FALSE(flow->mbExited);
        }
        BuildOverlay(CrashFlowStateManager::kOverlayPackage);
        EXPECT_TRUE(flow->mbScreenConstructed);
        if (early)
            mRoot->OnEnterComplete();
        else
            mRoot->OnPadAccept();
        EXPECT_TRUE(flow->mbExited) << early;
        const int reason = early ? CrashFlowStateManager::NORMAL_EXIT : CrashFlowStateManager::USER_CANCEL;
        EXPECT_EQ(flow->GetCurState(), reason) << early;
        EXPECT_EQ(flow->GetExitPoint(), reason) << early;
        mRoot->OnPadAccept();
        EXPECT_EQ(flow->GetCurState(), reason) << "a second accept changes nothing";
        EXPECT_TRUE(outro.mGot.empty()) << "told once the overlay has gone";
        Leave();
        EXPECT_EQ(outro.mGot.size(), 1u) << early;
        EXPECT_EQ(mRoot->GetChildManager(), nullptr) << early;
    }
}

TEST_F(CrashSpectatorFlowTest, TheSpectatorViewCyclesOnTheTriggersAndEndsOnAcceptOrAfterTwentySeconds) {
    struct Case {
        const char *what;
        bool accept;
        int reason;
    };
    for (const Case c : {Case{"accept", true, SpectatorViewStateManager::USER_CANCEL},
                         Case{"time", false, SpectatorViewStateManager::TIMER_OVER}}) {
        Catch<MFlowReadyForOutro> outro(EventSys::Hash32("Gameplay"));
        mRoot->OnSpectatorModeRequest(1, true, 0);
        auto *flow = dynamic_cast<SpectatorViewStateManager *>(mRoot->GetChildManager());
        ASSERT_NE(flow, nullptr);
        BuildOverlay(SpectatorViewStateManager::kOverlayPackage);
        EXPECT_EQ(flow->mTimer.GetPackedTime(), 80000) << c.what;
        EventTest::FlushRecorded(0);
        mRoot->OnPadButton(FEStateManager::PAD_LTRIGGER);
        mRoot->OnPadButton(FEStateManager::PAD_RTRIGGER);
        mRoot->OnPadButton(FEStateManager::PAD_LTRIGGER);
        EXPECT_EQ(EventTest::FlushRecorded(0),
                  (std::vector<std::string>{"ESpectatorCycleLeft", "ESpectatorCycleRight", "ESpectatorCycleLeft"}))
            << c.what;
        // Back, up and down do not leave the view.
        mRoot->OnPadBack();
        mRoot->OnPadUp();
        mRoot->OnPadDown();
        RealTimeElapsed = 19.5f;
        mRoot->OnScreenTick();
        EXPECT_FALSE(flow->mbExited) << c.what << ": half a second left";
        if (c.accept) {
            mRoot->OnPadAccept();
        } else {
            RealTimeElapsed = 0.5f;
            mRoot->OnScreenTick();
        }
        EXPECT_TRUE(flow->mbExited) << c.what;
        EXPECT_EQ(flow->GetExitPoint(), c.reason) << c.what;
        Leave();
        EXPECT_TRUE(outro.mGot.empty()) << c.what << ": the spectator view sends the race nothing";
        EXPECT_EQ(mRoot->GetChildManager(), nullptr) << c.what;
    }
}

} // namespace
