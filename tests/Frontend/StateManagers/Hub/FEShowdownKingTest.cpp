// The king hub flow over its sample packages: the introduction's five race
// names and banners, a background picture arriving after the flow is gone,
// the reward entry ignoring back, and accept going on to the hub's cars.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALHubCommands.hpp"
#include "Frontend/MenuScreens/Career/FEShowdownKing.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEShowdownKingStateManager.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Controls;
// A child switched to but never started (no screen leaves here) is deleted
// with the flow.
class Flow : public FEShowdownKingStateManager {
public:
    using FEShowdownKingStateManager::FEShowdownKingStateManager;
    ~Flow() override {
        if (mNextManager && mNextManager != mParentManager)
            delete mNextManager;
        mNextManager = nullptr;
    }
};

class KingFlow : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        for (const char *p : {"FEKingFlow.fng", "FEKingFlowRewards.fng", "Car_Select.fng"})
            ASSERT_TRUE(mRig.AddSample(p));
        mRig.TakeQueuedCommands();
    }
    void TearDown() override {
        Flow::sDynamicTexture = 0;
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    Rig mRig;
};

TEST_F(KingFlow, TheIntroductionNamesFiveRacesAndShowsItsKindsBanners) {
    ASSERT_NE(mRig.Push("FEKingFlow.fng"), nullptr);
    DALHubCommands::GetKingHubData king;
    king.mKingType = DALHubCommands::kKing_Drift;
    king.mNumRaces = 5;
    king.mTitleTextHash = 0x7171;
    // A discipline king's races are named from the package's EVENT_11 on,
    // as the data layer gives their objects.
    for (int i = 0; i < 5; ++i)
        king.mHubRaceData[i] = {0x500 + i, FE::String::HashString("EVENT_%02d", i + 11)};
    FEShowdownKing::sInstance->Init(king);
    for (int i = 0; i < 5; ++i) {
        const FEString *race =
            FE::String::FindString("FEKingFlow.fng", FE::String::HashString("EVENT_%02d", i + 11));
        ASSERT_NE(race, nullptr) << i;
        EXPECT_EQ(race->LabelHash, 0x500u + i);
    }
    EXPECT_EQ(FE::String::FindString("FEKingFlow.fng", FEShowdownKing::kTitle)->LabelHash, 0x7171u);
    EXPECT_TRUE(FE::Object::IsScriptSet("FEKingFlow.fng", 0x009DD331u, FEHashUpper("SHOW")));
    EXPECT_TRUE(FE::Object::IsScriptSet("FEKingFlow.fng", 0xD76AD262u, FEHashUpper("FADE")));
    // A kind of no king stops before the races.
    king.mKingType = DALHubCommands::kKing_None;
    king.mHubRaceData[0].trackNameHash = 0x999;
    FEShowdownKing::sInstance->Init(king);
    EXPECT_EQ(FE::String::FindString("FEKingFlow.fng", FE::String::HashString("EVENT_11", 0))->LabelHash,
              0x500u);
}

TEST_F(KingFlow, APictureArrivingAfterTheFlowIsGoneIsNotShown) {
    Flow asked(&mRig.mRoot, 0, 0x1234);
    asked.Start();
    EXPECT_EQ(asked.GetCurState(), Flow::STATE_WAITING_FOR_TEXTURE);
    {
        // A newer king flow is the live one when the first one's picture arrives.
        Flow newer(&mRig.mRoot, Flow::kEntryReward, 0x1234);
        mRig.TakeQueuedCommands();
        Flow::TextureLoaded(&asked);
    }
    EXPECT_TRUE(mRig.QueuedPushes().empty()) << "nothing shown for a flow that is gone";
    EXPECT_EQ(Flow::sDynamicTexture, 0u);

    Flow live(&mRig.mRoot, 0, 0x1234);
    live.Start();
    Flow::TextureLoaded(&live);
    EXPECT_EQ(mRig.LastQueuedPush(), "FEKingFlow.fng");
    EXPECT_EQ(live.GetCurState(), Flow::STATE_INTRO);
    ASSERT_NE(mRig.Push("FEKingFlow.fng"), nullptr);
    live.HandleScreenConstructed();
    live.HandlePadAccept();
    EXPECT_EQ(live.GetCurState(), Flow::STATE_CAR_SELECT) << "on to the hub's cars";
}

TEST_F(KingFlow, EnteredOnTheRewardBackDoesNothing) {
    Flow flow(&mRig.mRoot, Flow::kEntryReward, 0x1234);
    flow.Start();
    EXPECT_EQ(mRig.LastQueuedPush(), "FEKingFlowRewards.fng");
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_REWARD);
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_REWARD);
    EXPECT_EQ(flow.GetExitPoint(), -1);
}

} // namespace
