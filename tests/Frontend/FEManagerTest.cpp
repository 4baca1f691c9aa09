// The front-end manager as the root flow: the gradient screen first, then
// the boot flow for entry point 1 (which ends at once) and the main menu.

#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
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
