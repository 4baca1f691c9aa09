// The career overview and the marker shop over their sample packages: the
// king counts and the all-kings message, the overview closing by itself
// only for the crown animation, the shop's limit of 25 markers of a kind,
// its cash check, leaving with a basket, and a checkout that takes only the
// cost off the career's cash.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Frontend/MenuScreens/Career/FECareerOverview.hpp"
#include "Frontend/MenuScreens/Career/FEMarkerManagement.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/StateManagers/Hub/FECareerOverviewStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEMarkerManagementStateManager.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Controls;

// The career's cash, with a log of how it is written.
class Cash : public DALInterface {
public:
    // Takes the career slot of the data layer. The flows under test reach the cash through that
    // slot and not through this object, so what they write can be watched here.
    Cash() : DALInterface(DAL_INTERFACE_CAREER) {}
    bool GetInt(int id, int &out, int, int, int) override {
        // Returning false reports the value as not available and leaves the output untouched, so
        // no other career value is made up for the screens.
        if (id != DAL_CAREER_CASH)
            return false;
        out = sCash;
        return true;
    }
    bool SetInt(int id, int value, int, int, int) override {
        // Only a write of the whole amount is counted. IncrementInt below changes the same cash
        // without counting, which lets the checkout test tell the two ways of paying apart.
        if (id == DAL_CAREER_CASH) {
            sCash = value;
            ++sSets;
        }
        return id == DAL_CAREER_CASH;
    }
    bool IncrementInt(int id, int amount, int, int, int) override {
        // A negative amount is how a cost is taken off. No lower bound is kept here, so a purchase
        // beyond the cash would show as a negative sum.
        if (id == DAL_CAREER_CASH)
            sCash += amount;
        return id == DAL_CAREER_CASH;
    }
    bool GetFloat(int, float &, int, int, int) override { return false; }
    // Static, so it outlives the fixture and carries over from test to test. SetUp resets the
    // write counter but not the cash, so a test that depends on the cash sets it first.
    static inline int sCash = 0;
    static inline int sSets = 0;
};

// The flow has ended (or is ending).
bool Left(const FEStateManager &flow) {
    // Leaving takes more than one step, so a flow counts as left while it is still exiting as well
    // as when it has ended.
    return flow.GetSubState() == FEStateManager::FESUBSTATE_EXITING ||
           flow.GetSubState() == FEStateManager::FESUBSTATE_INVALID;
}

class CareerScreens : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        if (!gTheDALManager.Exists())
            gTheDALManager.Init();
        // The real interface is kept for TearDown. mCash is a member of the fixture, so the
        // manager must not hold its address once the test is over.
        mSaved = gTheDALManager.mInterfaces[DAL_INTERFACE_CAREER];
        gTheDALManager.mInterfaces[DAL_INTERFACE_CAREER] = &mCash;
        Cash::sSets = 0;
        FEMarkerManager::Init();
        FEMarkerManager::sInstance->Default();
        for (const char *p : {"FECareerOverview.fng", "FEMarkerManagement.fng", "FeDialog.fng"})
            ASSERT_TRUE(mRig.AddSample(p));
        mRig.TakeQueuedCommands();
        mKeptTimer = RealTimer;
        // The clock counts 4000 units to the second, so the tests start at one second and move
        // time on by replacing RealTimer. Nothing waits for real time.
        RealTimer = Timer(4000);
    }
    void TearDown() override {
        gTheDALManager.mInterfaces[DAL_INTERFACE_CAREER] = mSaved;
        RealTimer = mKeptTimer;
        FEMarkerManager::sInstance->Default();
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    // Follows the engine's order: Start queues the package, the push builds the screen, and only
    // then is the flow told that its screen exists. Telling it earlier would let it set up a
    // screen that is not there.
    template <class F> void Build(F &flow, const char *package) {
        flow.Start();
        ASSERT_EQ(mRig.LastQueuedPush(), package);
        ASSERT_NE(mRig.Push(package), nullptr);
        flow.HandleScreenConstructed();
    }
    Rig mRig;
    Cash mCash;
    DALInterface *mSaved = nullptr;
    Timer mKeptTimer;
};

TEST_F(CareerScreens, EveryKingCountedSendsTheAllKingsMessageAfterTheFiveCounts) {
    ASSERT_NE(mRig.Push("FECareerOverview.fng"), nullptr);
    FECareerOverview *screen = FECareerOverview::sInstance;
    ASSERT_NE(screen, nullptr);
    struct Case {
        uint8_t speed, drift, grip, drag, showdown;
        // The second row goes past the maxima: 9 speed hubs are sent as 4 and 7 showdown hubs as
        // 5, and both still count as complete. The third row has 4 in the showdown count, one
        // short of its 5, so the message must not come.
        bool all;
    } cases[] = {
        {4, 4, 4, 4, 5, true}, {9, 4, 4, 4, 7, true}, {4, 4, 4, 4, 4, false}, {0, 0, 0, 0, 0, false}};
    for (const Case &c : cases) {
        DALCareerCommands::CalcCareerProgression progress;
        progress.mCareerProgression = 37;
        progress.mSpeedKingHubsDefeated = c.speed;
        progress.mDriftKingHubsDefeated = c.drift;
        progress.mGripKingHubsDefeated = c.grip;
        progress.mDragKingHubsDefeated = c.drag;
        progress.mShowdownKingHubsDefeated = c.showdown;
        // Drops what earlier cases and the push sent, so that the list taken after Init holds this
        // case's messages alone.
        mRig.TakePackageMessages();
        screen->Init(progress, false);
        const std::vector<unsigned> sent = mRig.TakePackageMessages();
        EXPECT_TRUE(Has(sent, FE::String::HashString("SPEED_DEFEATED_%d", c.speed > 4 ? 4 : c.speed)));
        EXPECT_TRUE(
            Has(sent, FE::String::HashString("SHOWDOWN_DEFEATED_%d", c.showdown > 5 ? 5 : c.showdown)));
        EXPECT_EQ(Has(sent, FEHashUpper("ALL_KINGS_DEFEAT")), c.all)
            << int(c.speed) << " " << int(c.showdown);
        if (c.all) {
            // The message must be the last one sent, after the separate counts.
            EXPECT_EQ(sent.back(), FEHashUpper("ALL_KINGS_DEFEAT"));
        }
    }
}

// Ticks before and after the crown animation's 1.45 s: whether the flow left.
void CheckAutoClose(CareerScreens &, FECareerOverviewStateManager &flow, bool closes) {
    FECareerOverview *screen = FECareerOverview::sInstance;
    ASSERT_NE(screen, nullptr);
    // The clock is moved before the tick, since the tick is when the screen looks at the time. The
    // two ticks at 1.25 s and 1.5 s enclose the 1.45 s, so closing too early and not closing at
    // all both fail.
    RealTimer = Timer(4000 + 5000); // 1.25 s on
    screen->NotificationMessage(FECareerOverview::kTick, nullptr, 0, 0);
    EXPECT_FALSE(Left(flow));
    RealTimer = Timer(4000 + 6000); // 1.5 s
    screen->NotificationMessage(FECareerOverview::kTick, nullptr, 0, 0);
    EXPECT_EQ(Left(flow), closes);
}

TEST_F(CareerScreens, TheOverviewClosesByItselfForTheCrownAnimation) {
    FECareerOverviewStateManager flow(&mRig.mRoot, 1);
    Build(flow, "FECareerOverview.fng");
    CheckAutoClose(*this, flow, true);
}

TEST_F(CareerScreens, OtherwiseTheOverviewStaysUntilBack) {
    FECareerOverviewStateManager flow(&mRig.mRoot, 0);
    Build(flow, "FECareerOverview.fng");
    CheckAutoClose(*this, flow, false);
    flow.HandlePadAccept();
    EXPECT_FALSE(Left(flow)) << "accept does nothing";
    flow.HandlePadBack();
    EXPECT_TRUE(Left(flow));
}

TEST_F(CareerScreens, TheShopStopsAtTwentyFiveOfAKindAndAtTheCash) {
    // The limit covers owned markers and the basket together. With 24 owned, one more reaches 25
    // and the next is refused, although the basket holds just one.
    for (int i = 0; i < 24; ++i)
        FEMarkerManager::sInstance->AddPlayerMarker(FEMarkerManager::MARKER_FREEREPAIR, 0, 0,
                                                    FEMarkerManager::BASKET_GENERAL);
    // Ample cash, so that the refusal below can come from the limit alone.
    Cash::sCash = 100000;
    FEMarkerManagementStateManager flow(&mRig.mRoot);
    Build(flow, "FEMarkerManagement.fng");
    ASSERT_EQ(flow.GetCurState(), FEMarkerManagementStateManager::STATE_REPAIR);
    EXPECT_EQ(flow.mUserRepairMarkers, 24);
    EXPECT_EQ(Play([&] { flow.HandlePadUp(); }).Id, 6);
    EXPECT_EQ(TextOf("FEMarkerManagement.fng", FEMarkerManagement::kOwned[0]), "X 25");
    EXPECT_EQ(Play([&] { flow.HandlePadUp(); }).Id, 21) << "the 26th";
    EXPECT_EQ(flow.mCartRepairMarkers, 1);
    // Down takes markers out of the basket only. The first press empties it and the second is
    // refused with another sound, though 24 owned markers remain.
    EXPECT_EQ(Play([&] { flow.HandlePadDown(); }).Id, 5);
    EXPECT_EQ(Play([&] { flow.HandlePadDown(); }).Id, 20);

    // Cash for exactly one total-repair marker.
    Cash::sCash = FEMarkerManagementStateManager::kTotalledPrice;
    // The cash was changed without the flow's doing, so its headers are refreshed before the next
    // purchase is tried.
    flow.RefreshHeaders();
    flow.HandlePadRight(0);
    ASSERT_EQ(flow.GetCurState(), FEMarkerManagementStateManager::STATE_TOTALLED);
    EXPECT_EQ(Play([&] { flow.HandlePadUp(); }).Id, 6);
    EXPECT_EQ(Play([&] { flow.HandlePadUp(); }).Id, 21);
    flow.HandlePadLeft(0);
    // The basket already costs exactly the cash held. A repair marker is therefore refused on
    // another tab too, which shows that the check adds up the whole basket and not just the kind
    // on show.
    EXPECT_EQ(Play([&] { flow.HandlePadUp(); }).Id, 21) << "the basket has the cash spoken for";
    EXPECT_EQ(flow.PurchaseTotal(), FEMarkerManagementStateManager::kTotalledPrice);
    flow.HandlePadRight(0);
    flow.HandlePadRight(0);
    EXPECT_EQ(flow.GetCurState(), FEMarkerManagementStateManager::STATE_FREECAR);
    EXPECT_EQ(Play([&] { flow.HandlePadUp(); }).Count, 0) << "free-car markers are not for sale";
    // Right on the last tab wraps round to the first.
    flow.HandlePadRight(0);
    EXPECT_EQ(flow.GetCurState(), FEMarkerManagementStateManager::STATE_REPAIR);
}

TEST_F(CareerScreens, BackWithABasketAsksAndLeavingSpendsNothing) {
    Cash::sCash = 20000;
    FEMarkerManagementStateManager flow(&mRig.mRoot);
    Build(flow, "FEMarkerManagement.fng");
    flow.HandlePadUp();
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetCurState(), FEMarkerManagementStateManager::STATE_LEAVE_CONFIRM);
    ASSERT_NE(mRig.Push(FEDialogScreen::kPackageName), nullptr);
    // The button with index 1 confirms leaving. The basket is dropped with the flow: neither the
    // cash nor the owned markers change.
    flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    EXPECT_TRUE(Left(flow));
    EXPECT_EQ(Cash::sCash, 20000);
    EXPECT_EQ(FEMarkerManager::sInstance->GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR), 0);
}

TEST_F(CareerScreens, TheCheckoutTakesTheCostOffWhatTheCareerHolds) {
    Cash::sCash = 20000;
    FEMarkerManagementStateManager flow(&mRig.mRoot);
    Build(flow, "FEMarkerManagement.fng");
    flow.HandlePadUp();
    flow.HandlePadUp();
    flow.HandlePadAccept();
    ASSERT_EQ(flow.GetCurState(), FEMarkerManagementStateManager::STATE_PURCHASE_CONFIRM);
    ASSERT_NE(mRig.Push(FEDialogScreen::kPackageName), nullptr);
    // Cash earned since the screen showed it is kept.
    Cash::sCash = 30000;
    flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    // Two markers cost 10000 together. Taking that off the 30000 now held leaves 20000, whereas
    // writing back a balance worked out from the 20000 shown earlier would leave 10000 and lose
    // what was earned since.
    EXPECT_EQ(Cash::sCash, 20000);
    EXPECT_EQ(Cash::sSets, 0) << "the cash is never written whole";
    EXPECT_EQ(FEMarkerManager::sInstance->GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR), 2);
    EXPECT_EQ(flow.GetCurState(), FEMarkerManagementStateManager::STATE_SAVING);
    EXPECT_TRUE(flow.BasketEmpty());
}

} // namespace
