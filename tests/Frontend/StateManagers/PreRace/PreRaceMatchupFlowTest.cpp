// The pre-race matchup flow over the sample matchup screen: no race, no
// screen; the heat title counts heats from one; online, continue is hidden,
// accept does nothing and the screen closes five seconds after it was built.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Support/DALSupport.hpp"
#include "tests/Support/MessageCatch.hpp"

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEManagerTables.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/StateManagers/FEBundleStateManager.hpp"
#include "Generated/Messages/MNotifyExitMatchup.hpp"
#include "Generated/Messages/MNotifyHudLoaded.hpp"
#include "Host/display/Display.hpp"
#include "Misc/Startup.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Ingame/FEEventMatchup.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/PreRace/FEPreRaceMatchupStateManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Controls;

constexpr const char *kScreen = FEPreRaceMatchupStateManager::kPackageName;

// A parent that records how its child flow ended.
class Parent : public FEStateManager {
public:
    // The null parent makes this the top of the chain, so a flow's end stops here.
    Parent() : FEStateManager(nullptr) {}
    void Start() override {}
    // Overrides the handling of a child's end with a plain record, so a test can count how often a
    // flow ended: a second end shows as size 2.
    void HandleChildFlowDone(int exitPoint) override { mDone.push_back(exitPoint); }
    std::vector<int> mDone;
};

// Bit 0 of the flags hides an object. An object that is not found also counts as not visible, so a
// false result does not prove that the object exists.
bool Visible(unsigned hash) {
    const FEObject *o = FE::Object::FindObject(kScreen, hash);
    return o && (o->Flags & 1u) == 0;
}

// Keeps what the tests change outside themselves (race pointer, world time, data-layer integers)
// from leaking into the next test. Flows are locals of the tests and point at mParent, so they are
// gone before the fixture's members are.
class PreRaceMatchupFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The data-layer manager is global to the process, so a test that runs after another finds
        // it already initialised.
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        ASSERT_TRUE(mRig.AddSample(kScreen));
        mSavedRace = GRaceStatus::fObj;
        // Without a race, Start ends the flow at once. Tests that need the screen therefore build
        // it with Show and call the flow's handlers directly.
        GRaceStatus::fObj = nullptr;
        mSavedWorld = WorldTimer;
    }
    void TearDown() override {
        // A test that pops its screen itself must set mScreen to null, or the same package would
        // be popped twice here.
        if (mScreen)
            mRig.Pop(mScreen);
        // The integers outlive the test. An online flag left at 1 would change what a later
        // matchup screen shows.
        for (int id : {static_cast<int>(INT_EVENT_IS_ONLINE), static_cast<int>(INT_EVENT_CURRENT_HEAT),
                       static_cast<int>(INT_NUM_HEATS)})
            DALTest::ClearInt(id);
        GRaceStatus::fObj = mSavedRace;
        WorldTimer = mSavedWorld;
        EventSys::Flush(0);
    }
    // The assertions leave this helper, not the test that called it. A test goes on after a failed
    // Show.
    void Show() {
        mScreen = mRig.Push(kScreen);
        ASSERT_NE(mScreen, nullptr);
        ASSERT_NE(FEEventMatchup::mpInstance, nullptr);
    }

    Rig mRig;
    Parent mParent;
    FEPackage *mScreen = nullptr;
    GRaceStatus *mSavedRace = nullptr;
    Timer mSavedWorld;
};

TEST_F(PreRaceMatchupFlowTest, WithoutARaceTheFlowEndsAtOnceAndShowsNothing) {
    {
        // The inner block ends the flow's life before the last check, which needs the destructor
        // to have run. The instance pointer is already set by the constructor, before Start.
        FEPreRaceMatchupStateManager flow(&mParent, 0);
        EXPECT_EQ(FEPreRaceMatchupStateManager::sInstance, &flow);
        EXPECT_TRUE(flow.HandleIsGameMode(FE_GAME_MODE_PRERACE_MATCHUP));
        EXPECT_FALSE(flow.HandleIsGameMode(FE_GAME_MODE_PAUSE));
        flow.Start();
        // Exactly one end is expected: none would leave the parent waiting, two would report the
        // same flow twice.
        EXPECT_EQ(mParent.mDone.size(), 1u);
        EXPECT_TRUE(mRig.QueuedPushes().empty());
    }
    EXPECT_EQ(FEPreRaceMatchupStateManager::sInstance, nullptr);
}

TEST_F(PreRaceMatchupFlowTest, TheHeatTitleCountsFromOneAndAnEmptyFieldShowsNoRow) {
    // The stored heat counts from zero and the number of heats is a plain count, so 0 and 3 must
    // read "HEAT 1 OF 3".
    DALTest::SetInt(INT_EVENT_CURRENT_HEAT, 0);
    DALTest::SetInt(INT_NUM_HEATS, 3);
    Show();
    // The first label has numbered places: {0:d} takes the heat plus one, {1:d} the number of
    // heats.
    Texts texts({LanguageWriter::MakeLabel(0xC314B4EEu, u"HEAT {0:d} OF {1:d}"),
                 LanguageWriter::MakeLabel(0xBCA0A23Du, u"GROUP A"),
                 LanguageWriter::MakeLabel(0x311D133Eu, u"GROUP B")});
    FEPreRaceMatchupStateManager flow(&mParent, 0);
    // The table type is a static of the screen and is set before the setup that belongs to it. The
    // two setups write different titles, so one screen serves both.
    FEEventMatchup::keTableType = FEEventMatchup::eMode_DoubleLine;
    flow.SetupDoubleLineTable();
    EXPECT_EQ(TextOf(kScreen, FEEventMatchup::kDoubleTitle), "HEAT 1 OF 3");
    // With no race there are no racers to list, so the title is written while the table stays at
    // zero rows.
    EXPECT_EQ(FEEventMatchup::mpInstance->GetNumData(), 0);
    FEEventMatchup::keTableType = FEEventMatchup::eMode_Divided;
    flow.SetupSplitGroupTable();
    // Leaves the static on the single-line type, so the divided one does not carry over to later
    // tests. The titles read below were already written by the setup.
    FEEventMatchup::keTableType = FEEventMatchup::eMode_SingleLine;
    EXPECT_EQ(TextOf(kScreen, FEEventMatchup::kDividedTopTitle), Localize::GetLocalizedString(0xBCA0A23Du));
    EXPECT_EQ(TextOf(kScreen, FEEventMatchup::kDividedBottomTitle),
              Localize::GetLocalizedString(0x311D133Eu));
}

TEST_F(PreRaceMatchupFlowTest, OnlineTheScreenHasNoContinueAndClosesAfterFiveSeconds) {
    struct Case {
        int online;
        bool continueShown, timerShown;
    };
    // Both cases run through one fixture, offline first. What the first leaves behind has to be
    // cleared before the second.
    for (const Case c : {Case{0, true, false}, Case{1, false, true}}) {
        DALTest::SetInt(INT_EVENT_IS_ONLINE, c.online);
        Show();
        // The parent is shared by both cases, and the offline one ends with a recorded exit.
        mParent.mDone.clear();
        {
            FEPreRaceMatchupStateManager flow(&mParent, 0);
            // The world time is set before the screen is reported as constructed, because the
            // countdown is measured from that moment. A world second is 4000 units here.
            WorldTimer = Timer(400000);
            flow.HandleScreenConstructed();
            EXPECT_EQ(Visible(FEEventMatchup::kContinueButton), c.continueShown) << c.online;
            EXPECT_FALSE(Visible(FEEventMatchup::kDetailsButton)) << c.online;
            EXPECT_EQ(Visible(FEEventMatchup::kTimerGroup), c.timerShown) << c.online;
            if (c.online) {
                // Online the countdown alone may end the screen, so accept must leave the parent's
                // record empty.
                flow.HandlePadAccept();
                EXPECT_TRUE(mParent.mDone.empty()) << "online, accept does nothing";
                // 400000 + 16000 is four seconds on, one short of the end.
                WorldTimer = Timer(400000 + 4 * 4000);
                flow.OnScreenTick();
                EXPECT_TRUE(mParent.mDone.empty()) << "a second is left";
                EXPECT_NE(TextOf(kScreen, FEEventMatchup::kTimerText), "");
                // 400000 + 20000 is five seconds exactly: reaching the limit is enough, it need
                // not be passed.
                WorldTimer = Timer(400000 + 5 * 4000);
                flow.OnScreenTick();
                EXPECT_EQ(mParent.mDone.size(), 1u) << "the countdown ends the screen";
                EXPECT_FALSE(flow.mOnlineTimer.IsSet());
                // The timer was unset by the tick before, so another tick at the same expired time
                // must not report a second end.
                flow.OnScreenTick();
                EXPECT_EQ(mParent.mDone.size(), 1u) << "once";
            } else {
                flow.OnScreenTick();
                EXPECT_TRUE(mParent.mDone.empty()) << "offline, no countdown";
                flow.HandlePadAccept();
                EXPECT_EQ(mParent.mDone.size(), 1u) << "offline, accept ends the screen";
            }
        }
        // The flow's block is closed by now, so the screen goes after the flow. Setting the
        // pointer to null keeps TearDown from popping it again.
        mRig.Pop(mScreen);
        mScreen = nullptr;
        EventSys::Flush(0);
    }
}

// The front-end manager's request: the matchup in its own bundle under
// the root, unless the start-up switch skips it (by default a headless
// run does, nobody being there to accept it); skipped, the game hears at
// once that it is over, as from the screen's exit, and the heads-up display
// reports its own load later. Ending the shown flow tells the game too.
TEST_F(PreRaceMatchupFlowTest, TheRequestShowsTheMatchupInItsBundleUnlessTheSwitchOrAHeadlessRunSkipsIt) {
    struct Case {
        int skipSwitch;
        bool headless, skipped;
    };
    // The switch has three values: -1 follows the headless state, 0 shows the matchup even in a
    // headless run, and 1 skips it even with a display.
    const Case cases[] = {{-1, true, true},  {-1, false, false}, {0, true, false},
                          {0, false, false}, {1, true, true},    {1, false, true}};
    // Both settings belong to the whole process and are put back after the loop.
    const int savedSwitch = SkipPreRaceMatchup;
    const bool savedHeadless = Host::Display::IsHeadless();
    class Root : public FEManager {};
    for (const Case &c : cases) {
        SkipPreRaceMatchup = c.skipSwitch;
        Host::Display::SetHeadless(c.headless);
        // Delivers what is still queued before the catches exist, so that a message from the case
        // before is not counted in this one.
        EventSys::Flush(0);
        Catch<MNotifyExitMatchup> exit(EventSys::Hash32("Gameplay"));
        Catch<MNotifyHudLoaded> loaded(EventSys::Hash32("Gameplay"));
        Root root;
        // Kept to show that a skipped request leaves the manager's state as it was.
        const int before = root.GetCurState();
        EXPECT_EQ(FEManager::IsPreRaceMatchupSkipped(), c.skipped) << c.skipSwitch << c.headless;
        root.OnPreRaceMatchupRequest();
        // The messages are queued, not delivered on the spot. Without this flush the catches would
        // be empty in each case.
        EventSys::Flush(0);
        // The cast gives null both for no child and for a child of another type. Either way no
        // bundle was opened.
        auto *bundle = dynamic_cast<FEBundleStateManager *>(root.GetActiveChild());
        if (c.skipped) {
            EXPECT_EQ(bundle, nullptr) << c.skipSwitch << c.headless;
            EXPECT_EQ(root.GetCurState(), before);
            EXPECT_EQ(exit.mGot.size(), 1u) << c.skipSwitch << c.headless;
            EXPECT_TRUE(loaded.mGot.empty()) << c.skipSwitch << c.headless;
            // A skipped request has no child to end or delete, so the rest of the loop does not
            // apply.
            continue;
        }
        ASSERT_NE(bundle, nullptr) << c.skipSwitch << c.headless;
        EXPECT_EQ(root.GetCurState(), FESTATE_PRERACE);
        EXPECT_EQ(bundle->mTrackStreamingSize, 0);
        EXPECT_NE(dynamic_cast<FEPreRaceMatchupStateManager *>(bundle->mpNextStateManager), nullptr);
        EXPECT_TRUE(exit.mGot.empty()) << "the matchup waits for its player";
        EXPECT_TRUE(loaded.mGot.empty());
        // The flow's end reaches the manager through its bundle.
        root.HandleChildFlowDone(0);
        // The exit message is queued by the flow's end too, so it is counted after a flush.
        EventSys::Flush(0);
        EXPECT_EQ(exit.mGot.size(), 1u) << c.skipSwitch << c.headless;
        // Deletes the bundle and its flow while this case's manager still exists, before the next
        // case builds its own.
        root.DeleteChildManagers(false);
    }
    SkipPreRaceMatchup = savedSwitch;
    Host::Display::SetHeadless(savedHeadless);
}

} // namespace
