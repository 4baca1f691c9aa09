// Bundle state managers: the flow starts when its own manager's bundle has
// loaded, waits under an error screen for the error-cleared event, starts
// once however often the load is reported, and hands its exit on.

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/StateManagers/FEBundleStateManager.hpp"
#include "tests/EventSys/EventTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ErrorScreens : public cFEng {
public:
    int GetNumErrorScreenPackages() const override { return mErrors; }
    int mErrors = 0;
};

class Flow : public FEStateManager {
public:
    Flow(FEStateManager *parent, int *starts) : FEStateManager(parent), mStarts(starts) {}
    void Start() override { ++*mStarts; }
    using FEStateManager::Exit;
    int *mStarts;
};

class Root : public FEStateManager {
public:
    Root() : FEStateManager(nullptr) {}
    void Start() override {}
    void HandleChildFlowDone(int exitPoint) override { mDone.push_back(exitPoint); }
    using FEStateManager::PushChildManager;
    std::vector<int> mDone;
};

class FEBundleStateManagerTest : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override {
        root.reset();
        EventSys::Flush(0);
    }
    // A bundle manager under the root whose load has not been started.
    FEBundleStateManager *Make(int *starts) {
        auto *b = new FEBundleStateManager(root.get(), "GLOBAL\\NoSuch.bun", 0);
        b->mpNextStateManager = new Flow(b, starts);
        return b;
    }
    ErrorScreens eng;
    std::unique_ptr<Root> root = std::make_unique<Root>();
};

TEST_F(FEBundleStateManagerTest, AnErrorScreenDefersTheFlowToTheErrorClearedEvent) {
    int starts = 0;
    FEBundleStateManager *b = Make(&starts);
    root->PushChildManager(b, 1);
    eng.mErrors = 1;
    FEBundleStateManager::BundleLoaderCallback(b);
    EXPECT_EQ(b->GetCurState(), FEBundleStateManager::STATE_WAITING_FOR_ERROR);
    EXPECT_EQ(starts, 0);
    // A second report while waiting changes nothing.
    const int prev = b->GetPrevState();
    FEBundleStateManager::BundleLoaderCallback(b);
    EXPECT_EQ(b->GetPrevState(), prev);
    // Other events do not retry; the cleared error does.
    eng.mErrors = 0;
    root->OnEvent(FEEVENT_GARAGE_CAR_LOADED);
    EXPECT_EQ(starts, 0);
    root->OnEvent(FEEVENT_CONTROLLER_ERROR_CLEARED);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(b->GetCurState(), FEBundleStateManager::STATE_BUNDLE_LOADED);
    FEBundleStateManager::BundleLoaderCallback(b);
    EXPECT_EQ(starts, 1);
}

TEST_F(FEBundleStateManagerTest, TheCallbackActsOnTheManagerThatStartedTheLoad) {
    int firstStarts = 0, secondStarts = 0;
    FEBundleStateManager *first = Make(&firstStarts);
    root->PushChildManager(first, 1);
    // A newer bundle manager exists while the first one's load ends.
    std::unique_ptr<FEBundleStateManager> second(Make(&secondStarts));
    ASSERT_EQ(FEBundleStateManager::spInstance, second.get());
    FEBundleStateManager::BundleLoaderCallback(first);
    EXPECT_EQ(firstStarts, 1);
    EXPECT_EQ(secondStarts, 0);
}

TEST_F(FEBundleStateManagerTest, TheFlowsExitPointReachesTheParentUnchanged) {
    int starts = 0;
    FEBundleStateManager *b = Make(&starts);
    root->PushChildManager(b, 1);
    FEBundleStateManager::BundleLoaderCallback(b);
    auto *flow = static_cast<Flow *>(b->GetChildManager());
    ASSERT_NE(flow, nullptr);
    flow->Exit(42, false);
    ASSERT_EQ(root->mDone.size(), 1u);
    EXPECT_EQ(root->mDone[0], 42);
    EXPECT_EQ(b->GetSubState(), FEStateManager::FESUBSTATE_INVALID);
}

} // namespace
