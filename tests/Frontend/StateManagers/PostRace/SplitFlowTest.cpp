// The split-screen post-race flow over the sample split rewards screen:
// its state and racer counts, continue to the hub, back restarting at once
// with no question, the first exit kept, and the screen shown again.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceRewardsSplit.hpp"
#include "Frontend/StateManagers/PostRace/SplitPostRaceStateManager.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Controls;

// The flow's own name for its screen, used for loading the sample, checking the push and finding
// objects.
constexpr const char *kScreen = SplitPostRaceStateManager::kpacSplitRewardsScreen;

class Root : public FEManager {
public:
    void Enter(FEStateManager *flow) { PushChildManager(flow, FESTATE_POSTRACE); }
};

// True when the screen's main group exists and bit 0 of its flags, which hides it, is clear.
bool MainVisible() {
    FEObject *obj = FE::Object::FindObject(kScreen, FEPostRaceRewardsSplit::kMainGroup);
    return obj && !(obj->Flags & 1u);
}

class SplitFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        ASSERT_TRUE(mRig.AddSample(kScreen));
        // Set before any flow is created, so the flow sees four racers from its start; TearDown
        // clears it again.
        DALTest::SetInt(INT_NUM_RACERS, 4);
        mRoot = std::make_unique<Root>();
    }
    void TearDown() override {
        mRoot->DeleteChildManagers(false);
        mRoot.reset();
        DALTest::ClearInt(INT_NUM_RACERS);
        EventSys::Flush(0);
        // A flow may leave the game paused, so the pause is lifted until none remains and the next
        // test starts running.
        while (DALPauseStates::IsPaused())
            DALPauseStates::RequestUnPause();
    }
    // Enters the flow, checks that it queued the rewards screen, then builds that screen. Until
    // that last step the flow ignores input.
    void Begin() {
        mFlow = SplitPostRaceStateManager::CreateInstance(mRoot.get());
        mRoot->Enter(mFlow);
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        ASSERT_EQ(mRig.LastQueuedPush(), kScreen);
        mPackage = mRig.Push(kScreen);
        ASSERT_NE(mPackage, nullptr);
        ASSERT_NE(FEPostRaceRewardsSplit::sInstance, nullptr);
    }
    // Ends one round inside a test: the flow first, then its package, then whatever they left in
    // the queue, so that Begin can be called again.
    void End() {
        mRoot->DeleteChildManagers(false);
        mRig.Pop(mPackage);
        mPackage = nullptr;
        EventSys::Flush(0);
    }

    Rig mRig;
    std::unique_ptr<Root> mRoot;
    SplitPostRaceStateManager *mFlow = nullptr;
    FEPackage *mPackage = nullptr;
};

TEST_F(SplitFlowTest, TheRewardsScreenComesUpWithTheRacerCountsAndIsShownAgain) {
    Begin();
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_SPLIT_REWARDS);
    EXPECT_TRUE(mFlow->mbScreenConstructed);
    EXPECT_EQ(mFlow->mnMinNumberRacers, 2u);
    EXPECT_EQ(mFlow->mnMaxNumberRacers, 5u);
    EXPECT_EQ(FEPostRaceRewardsSplit::sInstance->mnIndexOfPlayer, 0);
    // Hidden first so that the show request has something to undo; the check after it would
    // otherwise pass even if the request did nothing.
    FEPostRaceRewardsSplit::sInstance->ShowScreen(false);
    EXPECT_FALSE(MainVisible());
    mRoot->OnShowScreen();
    EXPECT_TRUE(MainVisible());
}

// Accept and back are each tried as the first answer, with the other one pressed after it.
TEST_F(SplitFlowTest, ContinueGoesToTheHubAndBackRestartsAtOnceTheFirstAnswerKept) {
    struct Case {
        bool accept;
        int state;
        int sound;
    };
    for (const Case c : {Case{true, FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HUB, 1},
                         Case{false, FEPostRaceStateManager::POSTRACESTATE_EXIT_RESTART, 2}}) {
        Begin();
        // The number of pushes before the answer. If back asked a question first, as the
        // race-result flow does for a wreck, its dialog would raise this number.
        const size_t pushed = mRig.QueuedPushes().size();
        Played p = Play([&] {
            if (c.accept)
                mRoot->OnPadAccept();
            else
                mRoot->OnPadBack();
        });
        EXPECT_EQ(p.Id, c.sound) << c.accept;
        EXPECT_EQ(mFlow->GetCurState(), c.state) << c.accept;
        EXPECT_TRUE(mFlow->mbExited);
        EXPECT_EQ(mRig.QueuedPushes().size(), pushed) << "no dialog";
        // The opposite answer is pressed, since it asks for the other exit: after accept, back
        // would turn the hub into a restart if the first answer were not kept.
        if (c.accept)
            mRoot->OnPadBack();
        else
            mRoot->OnPadAccept();
        EXPECT_EQ(mFlow->GetCurState(), c.state) << "a second answer keeps the first";
        End();
    }
}

// Begin is not used here, because it would build the screen. The push stays queued, and both
// presses must pass without a sound, an exit or a change of state.
TEST_F(SplitFlowTest, BeforeItsScreenIsUpTheFlowAnswersNothing) {
    mFlow = SplitPostRaceStateManager::CreateInstance(mRoot.get());
    mRoot->Enter(mFlow);
    Played p = Play([&] {
        mRoot->OnPadAccept();
        mRoot->OnPadBack();
    });
    EXPECT_EQ(p.Count, 0);
    EXPECT_FALSE(mFlow->mbExited);
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_SPLIT_REWARDS);
}

} // namespace
