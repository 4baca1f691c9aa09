// The race-day flows over the test's own data-layer values: the post-race
// sequence, the race launch and its dialogs, car switching, previews and
// the track icon, the root's saves and quits, and the split-screen hub.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALMemcard.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Hub/FEHubChallengeCarRewardScreen.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/MenuScreens/Hub/FEMarkerSelectionScreen.hpp"
#include "Frontend/MenuScreens/Hub/FeForcedCarRepairScreen.hpp"
#include "Frontend/MenuScreens/Hub/FESSHubWinDialog.hpp"
#include "Frontend/StateManagers/Hub/FEHubRootStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Frontend/StateManagers/Hub/FESSHubStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Generated/Messages/MHubEventChanged.hpp"
#include "Generated/Messages/MHubEventLoad.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/MessageCatch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace Controls;
using FE::Career::FECareer;

// Values by identifier and first two indices (a value stored without
// indices answers every index), with a log of what is written.
class HubData : public DALInterface {
public:
    // The slot only tells the base class which interface this is. The values are static and shared
    // by all instances, so a value set once is found through whichever of the replaced slots it is
    // asked for.
    explicit HubData(int slot) : DALInterface(slot) {}
    using Key = std::tuple<int, int, int>;
    // Looks for the exact key first, then for one stored with the first index only, then for one
    // stored without indices. With a score of 10 stored without indices and 4 stored for index 1,
    // index 1 reads 4 and index 0 reads 10. The third index is ignored.
    bool GetInt(int id, int &out, int i1, int i2, int) override {
        auto it = sInts.find({id, i1, i2});
        if (it == sInts.end())
            it = sInts.find({id, i1, -1});
        if (it == sInts.end())
            it = sInts.find({id, -1, -1});
        // A value nobody has set is reported as missing and the output is left alone. Tests rely
        // on this, for instance for an event without an icon.
        if (it == sInts.end())
            return false;
        out = it->second;
        return true;
    }
    // Logs the key even when the value does not change, so a needless write shows up in the
    // counts.
    bool SetInt(int id, int value, int i1, int i2, int) override {
        sInts[{id, i1, i2}] = value;
        sWrites.push_back({id, i1, i2});
        return true;
    }
    // Reads with the fallbacks of GetInt but writes under the exact key. From 1000 stored without
    // indices, adding -300 for index 0 stores 700 for index 0, while the value without indices
    // stays 1000. A missing value counts as 0, and the change is logged as one write.
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override {
        int v = 0;
        GetInt(id, v, i1, i2, i3);
        return SetInt(id, v + amount, i1, i2, i3);
    }
    bool DecrementInt(int id, int amount, int i1, int i2, int i3) override {
        return IncrementInt(id, -amount, i1, i2, i3);
    }
    bool GetFloat(int, float &, int, int, int) override { return false; }
    // Static, so the contents survive from one test to the next until SetUp clears them.
    static inline std::map<Key, int> sInts;
    static inline std::vector<Key> sWrites;
};

// SetUp replaces these slots and TearDown puts them back from the same list, so a slot added here
// is handled on both sides.
constexpr int kSlots[] = {DAL_INTERFACE_EVENT, DAL_INTERFACE_OPTIONS, DAL_INTERFACE_CAREER,
                          DAL_INTERFACE_HUB,   DAL_INTERFACE_REWARDS, DAL_INTERFACE_MEMCARD};

// Stores directly, past the interfaces, so that preparing a test's data leaves no trace in the
// write log. The default -1 marks an index as not given, and such a value answers for indices that
// have no entry of their own.
void Set(int id, int value, int i1 = -1, int i2 = -1) {
    HubData::sInts[{id, i1, i2}] = value;
}

// Reads through the manager, the way the code under test does. A value that is missing reads as 0,
// so an expected 0 does not prove that something was written.
int Get(int id, int i1 = -1, int i2 = -1) {
    int v = 0;
    gTheDALManager.GetInt(id, v, i1, i2);
    return v;
}

// Counts by identifier whatever the indices, so a write for the wrong player or car is counted
// too.
int Writes(int id) {
    int n = 0;
    for (const HubData::Key &k : HubData::sWrites)
        n += std::get<0>(k) == id;
    return n;
}

// The flow's protected state changes, as the framework would make them.
class Hub : public FEHubStateManager {
public:
    using FEHubStateManager::FEHubStateManager;
    // Lets a test jump straight to a state. The entry actions of that state run as usual, but the
    // states that would normally come before it are skipped, so a test has to prepare what they
    // would have left behind.
    void Go(int state) { ChangeState(state); }
};

class SplitHub : public FESSHubStateManager {
public:
    using FESSHubStateManager::FESSHubStateManager;
    void Go(int state) { ChangeState(state); }
};

class Root : public FESDHubRootStateManager {
public:
    using FESDHubRootStateManager::FESDHubRootStateManager;
    void Go(int state) { ChangeState(state); }
};

// One handle for each kind of car, all different, so that a handle found in a result tells which
// car was picked. Player two's cars in the split-screen tests are these plus 100.
constexpr int kGrip = 101, kDrift = 102, kDrag = 103, kSpeed = 104, kBackup = 105;

class HubFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // No card: an autosave's body is made in memory and counted.
        mMemcardWas = IsMemcardEnabled;
        IsMemcardEnabled = 0;
        if (!gTheDALManager.Exists())
            gTheDALManager.Init();
        // The fakes are owned by mFakes and the manager only gets their addresses. The interfaces
        // found there are kept, because TearDown must put them back before the fixture and its
        // fakes are destroyed.
        for (int slot : kSlots) {
            mSaved[slot] = gTheDALManager.mInterfaces[slot];
            mFakes.emplace_back(std::make_unique<HubData>(slot));
            gTheDALManager.mInterfaces[slot] = mFakes.back().get();
        }
        HubData::sInts.clear();
        HubData::sWrites.clear();
        FECareer::CreateInstance();
        FEMarkerManager::Init();
        FECareer &career = *FECareer::sInstance;
        career.Default();
        const int cars[5] = {kGrip, kDrift, kDrag, kSpeed, kBackup};
        // The position in the array is the car's type, so the order of the handles has to follow
        // the order of DAL_HUB_CARS.
        for (int t = 0; t < 5; ++t)
            career.SetCarHandle(static_cast<uint32_t>(cars[t]), 0, FE::Career::HUBTYPE_CAREER,
                                static_cast<FE::Career::DAL_HUB_CARS>(t));
        career.SetBackupCarType(FE::Career::INT_GRIP_CAR, 0, FE::Career::HUBTYPE_CAREER);
        career.mHubEnteredFromCarSelect = false;
        // The icon state is static in the manager and would otherwise leak from one test into the
        // next.
        FEHubStateManager::mLoadingIcon = 0;
        FEHubStateManager::mIsLoadingIcon = false;
        // The default is a career hub with one player. Tests for other kinds switch this flag off
        // and set their own before creating the hub.
        Set(DALHub::INT_IS_CAREER, 1);
        Set(DALHub::INT_NUM_PLAYERS, 1);
        // Two events: a grip race (icon 0x1111) and a drag race (icon 0x2222).
        Set(DALHub::INT_NUM_EVENTS, 2);
        // Events are found in two steps: the position gives a hash, and mode and icon are stored
        // under that hash. A test that adds an event at a new position must therefore also give
        // the hash its values, or the event has none.
        Set(DALHub::INT_EVENT_HASH, 0xA0, 0);
        Set(DALHub::INT_EVENT_HASH, 0xB0, 1);
        Set(INT_EVENT_MODE, 1, 0xA0);
        Set(INT_EVENT_MODE, 3, 0xB0);
        Set(INT_TRACKINFO_ICON, 0x1111, 0xA0);
        Set(INT_TRACKINFO_ICON, 0x2222, 0xB0);
        Set(DAL_CAREER_CAR, kGrip, 0);
        RealTimer = Timer(1000);
        // Empties the command queue, so that the pushes counted in a test start from zero.
        mRig.TakeQueuedCommands();
    }
    // The order matters: the real interfaces go back before the career is reset and the queue is
    // run, so neither of them works on the fakes any more.
    void TearDown() override {
        IsMemcardEnabled = mMemcardWas;
        for (int slot : kSlots)
            gTheDALManager.mInterfaces[slot] = mSaved[slot];
        FECareer::sInstance->Default();
        if (FEMarkerManager::sInstance)
            FEMarkerManager::sInstance->Default();
        // This flag is static and some tests clear it, so it is set again for whatever runs next.
        GCareer::SetActiveHubKeyOnSave(true);
        // Replaced hub managers are deleted by a queued event: run it, so
        // that none outlives the test with its handlers.
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    // Gives an empty string when nothing has been pushed, so that a comparison fails with a
    // message where LastQueuedPush would have no push to name.
    std::string LastPushed() const { return mRig.QueuedPushes().empty() ? "" : mRig.LastQueuedPush(); }
    // The hub screen over a package without objects.
    FEHubScreen *BuildHubScreen() {
        // Reuses a screen that is already up, so a test can call this more than once without
        // stacking a second hub screen.
        if (!FEPackageManager::mInstance->FindScreen(FEHubStateManager::kHubPackage)) {
            EXPECT_TRUE(mRig.Add({"package FEHubOnline.fng", "file C:FEHubOnline.fng"}));
            EXPECT_NE(mRig.Push(FEHubStateManager::kHubPackage), nullptr);
        }
        return FEHubScreen::spInstance;
    }
    // The screen the factory builds for a package without objects.
    MenuScreen *BuildEmpty(const char *name) {
        if (!FEPackageManager::mInstance->FindScreen(name)) {
            EXPECT_TRUE(mRig.Add({std::string("package ") + name, std::string("file C:") + name}));
            EXPECT_NE(mRig.Push(name), nullptr);
        }
        return FEPackageManager::mInstance->FindScreen(name);
    }
    FEDialogScreen *BuildDialog() {
        // The sample packages are added once for each test, although the dialog may be built
        // several times in it.
        if (!mDialogAdded) {
            EXPECT_TRUE(mRig.AddSample("FeSharedLib.fng"));
            EXPECT_TRUE(mRig.AddSample("FeDialog.fng"));
            mDialogAdded = true;
        }
        // A dialog up already takes the new question in place.
        if (!FEDialogScreen::Get())
            mRig.Push("FeDialog.fng");
        return FEDialogScreen::Get();
    }
    // Counts over the pushes still in the queue. The tests that use it do not empty the queue, so
    // the count covers everything since SetUp.
    int CountPushed(const std::string &name) const {
        int n = 0;
        for (const std::string &p : mRig.QueuedPushes())
            n += p == name;
        return n;
    }

    Rig mRig;
    std::vector<std::unique_ptr<HubData>> mFakes;
    DALInterface *mSaved[DAL_INTERFACE_TOTAL] = {};
    bool mDialogAdded = false;
    int mMemcardWas = 1;
};

TEST_F(HubFlowTest, AWonAndDominatedCareerHubPlaysItsRewardsInOrderAndTheDominatedLeaveDialogOnce) {
    // Every kind of reward is pending at once: a broken record, a win, a domination and a car. The
    // order in which they are played is then the flow's own choice and not an effect of the data.
    Set(DALHub::INT_EVENT_RECORD_JUST_BROKEN, 1);
    Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, 2, FEMarkerManager::BASKET_WIN);
    Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, 3, FEMarkerManager::BASKET_DOMINATE);
    Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, 1, FEMarkerManager::BASKET_CARS);
    Hub hub(&mRig.mRoot, ENTRY_NONE);
    hub.Start();
    struct Step {
        const char *pkg;
        int state;
        int fes;
    };
    std::vector<Step> seen;
    auto record = [&] { seen.push_back({"", hub.GetCurState(), hub.GetFEStype()}); };
    record();
    // Start plays the first celebration, and these two steps the others, which makes the three
    // records checked below. The state is the same for all three, so only the type tells them
    // apart.
    for (int i = 0; i < 2; ++i) {
        hub.Go(FEHubStateManager::STATE_NEXTSTEP_INFLOW);
        record();
    }
    ASSERT_EQ(seen.size(), 3u);
    const int fesStates[3] = {FES_TRACK_RECORD_BROKEN, FES_HUB_WON, FES_HUB_DOMINATED};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].state, FEHubStateManager::STATE_FES_DOMINATE_LOADING) << i;
        EXPECT_EQ(seen[i].fes, fesStates[i]) << i;
    }
    EXPECT_EQ(CountPushed(FEHubStateManager::kCelebrationPackage), 3);
    // The win basket first, then (emptied) the dominate basket.
    hub.Go(FEHubStateManager::STATE_NEXTSTEP_INFLOW);
    EXPECT_EQ(LastPushed(), FEHubStateManager::kMarkerPackage);
    EXPECT_FALSE(hub.GetMarkerScreenDominated());
    // Emptying the basket stands for the player having chosen a marker. The flow looks at the
    // baskets again at each step, so with the win basket at 0 it turns to the dominate basket.
    Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, 0, FEMarkerManager::BASKET_WIN);
    hub.Go(FEHubStateManager::STATE_NEXTSTEP_INFLOW);
    EXPECT_EQ(LastPushed(), FEHubStateManager::kMarkerPackage);
    EXPECT_TRUE(hub.GetMarkerScreenDominated());
    Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, 0, FEMarkerManager::BASKET_DOMINATE);
    hub.Go(FEHubStateManager::STATE_NEXTSTEP_INFLOW);
    EXPECT_EQ(LastPushed(), FEHubStateManager::kRewardCarPackage);
    Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, 0, FEMarkerManager::BASKET_CARS);
    // Without an exit-after-rewards hub: the dominated-leave dialog, never the won one.
    hub.Go(FEHubStateManager::STATE_NEXTSTEP_INFLOW);
    EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_DIALOG_DOMINATEHUB_LEAVE_CONFIRM);
    // Taken while the dialog is up. The two steps that follow each push the hub screen, so the
    // count must grow by exactly 2; another dialog or celebration would make it more.
    const size_t pushes = mRig.QueuedPushes().size();
    // Declining moves on: the hub screen, and no leave dialog again.
    hub.Go(FEHubStateManager::STATE_NEXTSTEP_INFLOW);
    EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_INITIALIZING);
    EXPECT_EQ(LastPushed(), FEHubStateManager::kHubPackage);
    hub.Go(FEHubStateManager::STATE_NEXTSTEP_INFLOW);
    EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_INITIALIZING);
    EXPECT_EQ(mRig.QueuedPushes().size(), pushes + 2) << "two hub screens, no dialog";
    EXPECT_EQ(CountPushed(FEHubStateManager::kCelebrationPackage), 3) << "each celebration once";
}

TEST_F(HubFlowTest, AWonOnlyHubAsksWithTheWonLeaveDialogAndTheRecordNeedsACareerHub) {
    Set(DALHub::INT_IS_CAREER, 0);
    // The record is set on purpose although this is no career hub, to show that the flow passes
    // over it and starts with the win.
    Set(DALHub::INT_EVENT_RECORD_JUST_BROKEN, 1);
    Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, 1, FEMarkerManager::BASKET_WIN);
    Hub hub(&mRig.mRoot, ENTRY_NONE);
    hub.Start();
    EXPECT_EQ(hub.GetFEStype(), FES_HUB_WON) << "no record celebration outside career hubs";
    hub.Go(FEHubStateManager::STATE_NEXTSTEP_INFLOW);
    EXPECT_EQ(LastPushed(), FEHubStateManager::kMarkerPackage);
    Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, 0, FEMarkerManager::BASKET_WIN);
    hub.Go(FEHubStateManager::STATE_NEXTSTEP_INFLOW);
    EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_DIALOG_WONHUB_LEAVE_CONFIRM);
}

TEST_F(HubFlowTest, AHubThatEndsAfterItsRewardsLeavesInPlaceOfTheLeaveDialog) {
    // A challenge hub, and a hub that ends when dominated (dominated for
    // the first time in this visit), leave once the rewards are chosen; a
    // plain won hub asks instead.
    // The career game goes after the race days' data.
    GameplayTest::StandAloneCareer game;
    // Four hubs share one race and differ only in what may end them: being a challenge, ending
    // when dominated, or neither. The race is listed because the hubs name it, and it plays no
    // part in the result.
    RaceTest::RaceData races("collection gameplay exit_race parent race\nTemplate 0\nEventID exit.1\n"
                             "collection gameplay exit_challenge\nhub_id ws.9.1\nHubType 6\nChallengeHub 1\n"
                             "Races exit_race\n"
                             "collection gameplay exit_dominated\nhub_id ws.9.2\nHubType 6\n"
                             "ExitWhenDominated 1\nRaces exit_race\n"
                             "collection gameplay exit_plain\nhub_id ws.9.3\nHubType 6\nRaces exit_race\n");
    // The two rows for exit_dominated show that the hub's setting is not enough without a
    // domination in this visit. The last row shows the reverse: a domination does not end a hub
    // that lacks the setting.
    const struct {
        const char *hub;
        bool dominatedNow;
        bool exits;
    } cases[] = {{"exit_challenge", false, true},
                 {"exit_dominated", true, true},
                 {"exit_dominated", false, false},
                 {"exit_plain", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.hub) + (c.dominatedNow ? ", dominated now" : ""));
        const uint32_t key = Attrib::StringToKey(c.hub);
        // exit_dominated comes twice, and its first run sets the flag for a first domination.
        // Stepping away and adding the hub again gives a record without that flag; with the old
        // record the second run would exit too.
        game.StandAt(nullptr);
        game.AddHub(key); // a new visit's record
        GHub *record = game.GetHub(key);
        game.StandAt(record);
        if (c.dominatedNow)
            record->SetFlag(GHub::kFlag_DominatedFirstTime);
        // One pending win reward makes the flow pass through the marker screen first, since the
        // decision to leave falls after the rewards.
        Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, 1, FEMarkerManager::BASKET_WIN);
        Hub hub(&mRig.mRoot, ENTRY_NONE);
        hub.Start();
        EXPECT_EQ(hub.GetFEStype(), FES_HUB_WON);
        hub.Go(FEHubStateManager::STATE_NEXTSTEP_INFLOW);
        EXPECT_EQ(LastPushed(), FEHubStateManager::kMarkerPackage);
        Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, 0, FEMarkerManager::BASKET_WIN);
        hub.Go(FEHubStateManager::STATE_NEXTSTEP_INFLOW);
        if (c.exits) {
            EXPECT_EQ(hub.GetHubExitPoint(), EXIT_AFTER_REWARDS);
            EXPECT_NE(hub.GetCurState(), FEHubStateManager::STATE_DIALOG_WONHUB_LEAVE_CONFIRM);
        } else {
            EXPECT_NE(hub.GetHubExitPoint(), EXIT_AFTER_REWARDS);
            EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_DIALOG_WONHUB_LEAVE_CONFIRM);
        }
    }
    // Empties the career game before the race data it refers to goes out of scope.
    game.Clear();
}

TEST_F(HubFlowTest, TheRepairEntryOpensTheRepairScreenFirstAndBackLeavesTheHub) {
    Hub hub(&mRig.mRoot, ENTRY_REPAIRSCREEN);
    hub.Start();
    EXPECT_EQ(LastPushed(), FEHubStateManager::kRepairPackage);
    // Jumps to the state the repair screen has once it is up, so that back is handled as it would
    // be there.
    hub.Go(FEHubStateManager::STATE_MAINREPAIRSCREEN_ACTIVE);
    hub.HandlePadBack();
    // This hub was opened for its repair screen, so back does not return to the hub menu but
    // leaves for the front end, which the loading state confirms.
    EXPECT_EQ(hub.GetHubExitPoint(), EXIT_TO_FE);
    EXPECT_EQ(FEManager::mInstance->mCurrentLoadingState, FEManager::LS_LOADING_FE_FROM_HUB);
}

TEST_F(HubFlowTest, TheRaceOptionNeedsTheEventPreview) {
    Hub hub(&mRig.mRoot, ENTRY_NONE);
    hub.Go(FEHubStateManager::STATE_MAIN);
    hub.HandleOptionSelected(FEOPTION_HUB_RACE, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_MAIN) << "no screen, no preview";
    FEHubScreen *screen = BuildHubScreen();
    ASSERT_NE(screen, nullptr);
    // The menu now exists, but nothing has been highlighted yet. The preview is still missing, so
    // the race option is refused just as it was without a screen.
    hub.InitMainRootMenu();
    ASSERT_EQ(screen->GetPreviewLevel(), nullptr);
    hub.HandleOptionSelected(FEOPTION_HUB_RACE, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_MAIN);
    // Highlighting the race option lists the two events as its preview.
    hub.HandleOptionHighlighted(FEOPTION_HUB_RACE);
    ASSERT_NE(screen->GetPreviewLevel(), nullptr);
    EXPECT_EQ(screen->GetPreviewLevel()->GetNumNodes(), 2);
    hub.HandleOptionSelected(FEOPTION_HUB_RACE, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_SELECTING_RACE);
}

TEST_F(HubFlowTest, TheMenuHasTheRowsOfTheHubsKindAndTheOptionsPreviewIsFiltered) {
    FEHubScreen *screen = BuildHubScreen();
    ASSERT_NE(screen, nullptr);
    // Reads the identifiers in the order shown, so the comparisons below check order as well as
    // content. Without a menu level the list is empty and the comparison fails.
    auto rows = [&] {
        std::vector<int> ids;
        if (FEAnimMenuLevel *level = screen->GetCurrentLevel())
            for (FETreeDataNode *n : level->GetNodes())
                ids.push_back(n->mId);
        return ids;
    };
    {
        // Kept in its own scope, so that this hub is gone before the data turns into that of a
        // challenge hub and the next manager builds its menu on the same screen.
        Hub career(&mRig.mRoot, ENTRY_NONE);
        career.InitMainRootMenu();
        EXPECT_EQ(rows(), (std::vector<int>{FEOPTION_HUB_PROGRESS, FEOPTION_HUB_RACE, FEOPTION_HUB_CAR_SELECT,
                                            FEOPTION_HUB_REPAIR_DAMAGE, FEOPTION_OPTIONS,
                                            FEOPTION_MEMCARD_SAVE_CAREER, FEOPTION_HUB_EXIT_CAREER,
                                            FEOPTION_HUB_QUIT}));
        career.Go(FEHubStateManager::STATE_MAIN);
        career.HandleOptionHighlighted(FEOPTION_OPTIONS);
        ASSERT_NE(screen->GetPreviewLevel(), nullptr);
        // These entries belong to the full options menu but must not appear in the preview inside
        // a hub. The identifier is printed on failure to show which one slipped through.
        for (FETreeDataNode *n : screen->GetPreviewLevel()->GetNodes())
            EXPECT_TRUE(n->mId != FEOPTION_OPTIONS_CREDITS && n->mId != FEOPTION_OPTIONS_GRAPHICS &&
                        n->mId != FEOPTION_OPTIONS_AUDIO_MODE && n->mId != FEOPTION_RESOLUTION)
                << n->mId;
    }
    Set(DALHub::INT_IS_CAREER, 0);
    Set(DALHub::INT_IS_CHALLENGE, 1);
    Hub challenge(&mRig.mRoot, ENTRY_NONE);
    challenge.InitMainRootMenu();
    EXPECT_EQ(rows(), (std::vector<int>{FEOPTION_HUB_RACE, FEOPTION_HUB_CAR_SELECT, FEOPTION_OPTIONS,
                                        FEOPTION_HUB_QUIT}));
}

TEST_F(HubFlowTest, ATotalledCarGetsTheOkDialogADamagedOneAsksAndConfirmingLaunches) {
    // Collects the event-changed messages. They arrive by way of the event queue, so the queue is
    // flushed before each look; without that, an empty list would prove nothing.
    Catch<MHubEventChanged> changed(EventSys::Hash32(0x4B505784u));
    Hub hub(&mRig.mRoot, ENTRY_NONE);
    hub.Go(FEHubStateManager::STATE_SELECTING_RACE);
    // Event 1 is the drag race. Choosing the event and then the normal mode leads to the car list,
    // where the rest of the test takes place.
    hub.HandleOptionSelected(1, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(hub.GetEventIndex(), 1u);
    hub.HandleOptionSelected(FEOPTION_HUB_RACE_MODE_NORMAL, FEStateManager::PAD_ACCEPT);
    ASSERT_EQ(hub.GetCurState(), FEHubStateManager::STATE_SELECTING_RACE_CAR);

    // Damage 3 is a totalled car, 1 a damaged one and 0 an undamaged one. The three values lead to
    // the OK dialog, the question and the immediate launch.
    Set(DAL_CAREER_DAMAGE_CURRENTCAR, 3, 0);
    hub.HandleOptionSelected(kDrag, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_DIALOG_TOTALED_CAR_FOR_EVENT);
    FEDialogScreen *dialog = BuildDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetNumButtons(), 1) << "OK only";
    hub.HandleButtonPressed(FEDialogScreen::GetButtonHash(0));
    // The dialog only sets the state to follow. The test then makes the change itself with Go, as
    // the framework would once the dialog is gone.
    EXPECT_EQ(hub.GetNextState(), FEHubStateManager::STATE_SELECTING_RACE_CAR) << "back to car selection";
    EventSys::Flush(0);
    EXPECT_TRUE(changed.mGot.empty());

    hub.Go(FEHubStateManager::STATE_SELECTING_RACE_CAR);
    Set(DAL_CAREER_DAMAGE_CURRENTCAR, 1, 0);
    hub.HandleOptionSelected(kDrag, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_DIALOG_DAMAGED_CAR_FOR_EVENT);
    dialog = BuildDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetNumButtons(), 2) << "a question";
    // The first button, "No", goes back to the cars and launches nothing.
    FEManager::mInstance->mCurrentLoadingState = FEManager::LS_LOADING_NONE;
    hub.HandleButtonPressed(FEDialogScreen::GetButtonHash(0));
    EXPECT_EQ(hub.GetNextState(), FEHubStateManager::STATE_SELECTING_RACE_CAR);
    EventSys::Flush(0);
    EXPECT_TRUE(changed.mGot.empty());
    EXPECT_EQ(FEManager::mInstance->mCurrentLoadingState, FEManager::LS_LOADING_NONE);
    hub.Go(FEHubStateManager::STATE_SELECTING_RACE_CAR);
    hub.HandleOptionSelected(kDrag, FEStateManager::PAD_ACCEPT);
    ASSERT_EQ(hub.GetCurState(), FEHubStateManager::STATE_DIALOG_DAMAGED_CAR_FOR_EVENT);
    dialog = BuildDialog();
    ASSERT_NE(dialog, nullptr);
    // The second, "Yes", launches.
    hub.HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    EventSys::Flush(0);
    ASSERT_EQ(changed.mGot.size(), 1u);
    // Both the message and the front end manager must carry the event chosen at the start. The
    // trips through the dialogs and back to the car list must not lose it.
    EXPECT_EQ(changed.mGot[0].fEventIndex, 1u);
    EXPECT_EQ(changed.mGot[0].fMinPlayers, 2);
    EXPECT_EQ(FEManager::mInstance->mCurrentLoadingState, FEManager::LS_LOADING_EVENT_FROM_HUB);
    EXPECT_EQ(FEManager::mInstance->mEventIndex, 1u);

    // An undamaged car launches at once.
    changed.mGot.clear();
    hub.Go(FEHubStateManager::STATE_SELECTING_RACE_CAR);
    Set(DAL_CAREER_DAMAGE_CURRENTCAR, 0, 0);
    hub.HandleOptionSelected(kDrag, FEStateManager::PAD_ACCEPT);
    EventSys::Flush(0);
    EXPECT_EQ(changed.mGot.size(), 1u);
}

TEST_F(HubFlowTest, QuittingAnUndominatedCareerHubAsksItsOwnQuestionAndQuitsOnConfirm) {
    Hub hub(&mRig.mRoot, ENTRY_NONE);
    hub.Go(FEHubStateManager::STATE_MAIN);
    // The hub has no domination set, so quitting asks the question about giving it up. Confirming
    // with button 1 then ends the hub.
    hub.HandleOptionSelected(FEOPTION_HUB_QUIT, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_DIALOG_CONFIRM_RETIRE_NOTDOMINATED);
    ASSERT_NE(BuildDialog(), nullptr);
    hub.HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    EXPECT_EQ(hub.GetHubExitPoint(), EXIT_TO_FE);

    // Dominated: the plain quit question; cancelling stays.
    Set(DALHub::INT_DOMINATED_BYSCORE, 1);
    Hub dominated(&mRig.mRoot, ENTRY_NONE);
    dominated.Go(FEHubStateManager::STATE_MAIN);
    dominated.HandleOptionSelected(FEOPTION_HUB_QUIT, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(dominated.GetCurState(), FEHubStateManager::STATE_DIALOG_CONFIRM_QUIT);
    ASSERT_NE(BuildDialog(), nullptr);
    dominated.HandleButtonPressed(FEDialogScreen::GetButtonHash(0));
    EXPECT_EQ(dominated.GetHubExitPoint(), EXIT_NONE);

    // A damaged career car makes the quit go through the repair screen.
    Set(DAL_CAREER_DAMAGE_CARHANDLE, 2, kDrift, 0);
    Hub damaged(&mRig.mRoot, ENTRY_NONE);
    // Start is needed here and not in the cases above, because it collects the cars whose damage
    // decides where the quit leads.
    damaged.Start();
    damaged.Go(FEHubStateManager::STATE_DIALOG_CONFIRM_QUIT);
    ASSERT_NE(BuildDialog(), nullptr);
    damaged.HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    EXPECT_EQ(damaged.GetHubExitPoint(), EXIT_RESTART_STATE_MANAGER_TO_REPAIR_SCREEN);
}

TEST_F(HubFlowTest, ScrollingOverCarsSelectsOnlyTheLastOneAfterTheDelay) {
    Hub hub(&mRig.mRoot, ENTRY_NONE);
    hub.Start();
    // Start leaves its own choice of car pending. Applying it at once gives a known current car,
    // and clearing the log afterwards leaves only the writes made by scrolling.
    hub.ProcessPendingCarChanges(true);
    ASSERT_EQ(hub.GetSelectedCarHandle(0), kGrip);
    HubData::sWrites.clear();
    hub.Go(FEHubStateManager::STATE_SELECTING_RACE_CAR);
    for (int car : {kDrift, kDrag, kSpeed}) {
        // The clock runs at 4000 units to the second, so 200 units are 0.05 s. Each highlight
        // starts the delay anew, which is why the ticks in between apply nothing.
        RealTimer = Timer(RealTimer.GetPackedTime() + 200); // 0.05 s apart
        hub.HandleOptionHighlighted(static_cast<unsigned>(car));
        hub.HandleScreenTick();
    }
    EXPECT_EQ(Writes(DAL_CAREER_CAR), 0) << "nothing while scrolling";
    RealTimer = Timer(RealTimer.GetPackedTime() + 1160); // 0.29 s after the last
    hub.HandleScreenTick();
    EXPECT_EQ(Writes(DAL_CAREER_CAR), 0);
    // 1160 units are 0.29 s and the further 80 make 1240, or 0.31 s, after the last highlight. The
    // two ticks enclose the delay, and just one write must follow, for the last of the three cars.
    RealTimer = Timer(RealTimer.GetPackedTime() + 80); // 0.31 s
    hub.HandleScreenTick();
    EXPECT_EQ(Writes(DAL_CAREER_CAR), 1);
    EXPECT_EQ(Get(DAL_CAREER_CAR, 0), kSpeed);
    EXPECT_EQ(hub.GetSelectedCarHandle(0), kSpeed);

    // Re-highlighting the current car runs no command.
    hub.HandleOptionHighlighted(kSpeed);
    // A whole second, far beyond the delay, so the missing write is not a matter of waiting too
    // briefly.
    RealTimer = Timer(RealTimer.GetPackedTime() + 4000);
    hub.HandleScreenTick();
    EXPECT_EQ(Writes(DAL_CAREER_CAR), 1);

    // Confirming before the delay applies the highlighted car at once.
    hub.HandleOptionHighlighted(kDrag);
    // With damage 3 the choice ends in the totalled dialog and no launch follows. The car must
    // still have been changed before the damage was looked at, and nothing may stay pending that
    // could change it again later.
    Set(DAL_CAREER_DAMAGE_CURRENTCAR, 3, 0);
    hub.HandleOptionSelected(kDrag, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(Get(DAL_CAREER_CAR, 0), kDrag);
    EXPECT_EQ(hub.GetPendingChangeCarHandle(0), FEHubStateManager::kNoCar);
}

TEST_F(HubFlowTest, CountsFromDataAreClampedAndTheCarsFollowTheEventsMode) {
    // The number of players comes from data and is used for each player's values, so it is held
    // between 1 and 2: 7 becomes 2 and -3 becomes 1.
    Set(DALHub::INT_NUM_PLAYERS, 7);
    FECareer::sInstance->SetBackupCarType(9, 0, FE::Career::HUBTYPE_CAREER);
    Hub hub(&mRig.mRoot, ENTRY_NONE);
    EXPECT_EQ(hub.GetNumPlayers(), 2);
    hub.Start();
    EXPECT_EQ(hub.GetBackupCarType(0), FE::Career::INT_INVALID_CARTYPE) << "an unknown backup type is none";
    Set(DALHub::INT_NUM_PLAYERS, -3);
    Hub one(&mRig.mRoot, ENTRY_NONE);
    EXPECT_EQ(one.GetNumPlayers(), 1);

    EXPECT_EQ(FEHubStateManager::GetDALHubCarTypeFromDALEventModeType(3), FE::Career::INT_DRAG_CAR);
    // The value 5 means that no type fits. It is one past the last of the five cars, and an
    // unknown mode, an unknown handle and the handle -1 all give it, so callers have to check
    // before using it as an index.
    EXPECT_EQ(FEHubStateManager::GetDALHubCarTypeFromDALEventModeType(9), 5u);
    EXPECT_EQ(hub.GetCarTypeFromHandle(kSpeed, 0), static_cast<unsigned>(FE::Career::INT_SPEED_CAR));
    EXPECT_EQ(hub.GetCarTypeFromHandle(999, 0), 5u);
    EXPECT_EQ(hub.GetCarTypeFromHandle(-1, 0), 5u);
    // The drag event's car, immediately.
    hub.ChangeCarBasedOnEventIndex(1, 0, true);
    EXPECT_EQ(Get(DAL_CAREER_CAR, 0), kDrag);
}

TEST_F(HubFlowTest, OnlyTheLastTrackIconWishIsLoadedAndLeavingTheListReleasesIt) {
    FEHubScreen *screen = BuildHubScreen();
    ASSERT_NE(screen, nullptr);
    Hub hub(&mRig.mRoot, ENTRY_NONE);
    hub.Go(FEHubStateManager::STATE_SELECTING_RACE);
    hub.HandleOptionHighlighted(0);
    EXPECT_TRUE(FEHubStateManager::mIsLoadingIcon);
    // Two values describe the icon: the one wanted last, and whether a load is running. After the
    // second highlight they differ in meaning, because the wish has moved on while the first load
    // still runs.
    EXPECT_EQ(FEHubStateManager::mLoadingIcon, 0x1111u);
    // B while A is still loading: A goes on, B becomes the wish.
    hub.HandleOptionHighlighted(1);
    EXPECT_EQ(FEHubStateManager::mLoadingIcon, 0x2222u);
    EXPECT_TRUE(FEHubStateManager::mIsLoadingIcon);
    // A arrives: it is released and B's load starts.
    FEHubStateManager::OnLoadStreamingTextureComplete(reinterpret_cast<void *>(uintptr_t{0x1111}));
    EXPECT_TRUE(FEHubStateManager::mIsLoadingIcon) << "B is loading";
    EXPECT_EQ(FEHubStateManager::mLoadingIcon, 0x2222u);
    FEHubStateManager::OnLoadStreamingTextureComplete(reinterpret_cast<void *>(uintptr_t{0x2222}));
    EXPECT_FALSE(FEHubStateManager::mIsLoadingIcon);
    EXPECT_EQ(FEHubStateManager::mLoadingIcon, 0x2222u) << "B is shown";
    // An event without an icon keeps the icon state.
    Set(DALHub::INT_EVENT_HASH, 0xC0, 2);
    hub.HandleOptionHighlighted(2);
    EXPECT_EQ(FEHubStateManager::mLoadingIcon, 0x2222u);
    // Leaving the race list must release the icon and hide the track panel; otherwise both would
    // stay over the main menu.
    hub.Go(FEHubStateManager::STATE_MAIN);
    EXPECT_EQ(FEHubStateManager::mLoadingIcon, 0u);
    EXPECT_FALSE(screen->IsTrackInfoVisible());
}

TEST_F(HubFlowTest, TrackInformationIsCollectedPerEventAndAHubWithoutEventsHasNone) {
    FEHubScreen *screen = BuildHubScreen();
    ASSERT_NE(screen, nullptr);
    // Emptied first, so that entries made earlier cannot hide what this call adds.
    screen->mTrackInfoVector.clear();
    Set(DALHub::INT_NUM_EVENTS, 0);
    Hub none(&mRig.mRoot, ENTRY_NONE);
    none.InitTrackPreviewWindowInfo();
    EXPECT_TRUE(screen->mTrackInfoVector.empty());
    FETreeDataList names;
    none.GenerateEventNamesPreview(names);
    EXPECT_TRUE(names.IsEmpty());
}

TEST_F(HubFlowTest, TheScoreBarGetsTheThresholdsAndCrownOfTheHubsKind) {
    FEHubScreen *screen = BuildHubScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetScoreBar(), nullptr);
    // 900 is past the domination mark of 800. The 600 set further down lies between 500 and 800,
    // so it wins without dominating. The manager reads the score anew at each update.
    Set(DALHub::INT_SCORE, 900);
    Set(DALHub::INT_WIN_CONDITION, 500);
    Set(DALHub::INT_DOMINATE_CONDITION, 800);
    Hub career(&mRig.mRoot, ENTRY_NONE);
    career.UpdateScoresAndConditions();
    EXPECT_EQ(screen->GetScoreBar()->GetCrownStatus(), FEHubBarWidget::CROWNSTATUS_DOMINATED);
    EXPECT_EQ(screen->GetScoreBar()->GetWinThreshold(), 500);
    EXPECT_EQ(screen->GetScoreBar()->GetDominateThreshold(), 800);
    Set(DALHub::INT_SCORE, 600);
    career.UpdateScoresAndConditions();
    EXPECT_EQ(screen->GetScoreBar()->GetCrownStatus(), FEHubBarWidget::CROWNSTATUS_WON);

    // Challenge hubs have no win mark.
    Set(DALHub::INT_IS_CHALLENGE, 1);
    Hub challenge(&mRig.mRoot, ENTRY_NONE);
    challenge.UpdateScoresAndConditions();
    EXPECT_EQ(screen->GetScoreBar()->GetWinThreshold(), 0);
    EXPECT_EQ(screen->GetScoreBar()->GetCrownStatus(), FEHubBarWidget::CROWNSTATUS_NONE);

    // Another hub: without a saved best the score is the bar's end and is crowned.
    Set(DALHub::INT_IS_CHALLENGE, 0);
    Set(DALHub::INT_IS_CAREER, 0);
    // A custom hub has no fixed marks. With no saved best, the current score of 600 itself becomes
    // the upper end of the bar, so the score is at its end and gets the crown.
    Set(DALHub::INT_IS_CUSTOM, 1);
    Hub custom(&mRig.mRoot, ENTRY_NONE);
    custom.UpdateScoresAndConditions();
    EXPECT_EQ(screen->GetScoreBar()->GetDominateThreshold(), 600);
    EXPECT_EQ(screen->GetScoreBar()->GetCrownStatus(), FEHubBarWidget::CROWNSTATUS_JUST_DOMINATED);
    // Score 0 and no best: a zero threshold, no crown.
    Set(DALHub::INT_SCORE, 0);
    custom.UpdateScoresAndConditions();
    EXPECT_EQ(screen->GetScoreBar()->GetDominateThreshold(), 0);
    EXPECT_EQ(screen->GetScoreBar()->GetCrownStatus(), FEHubBarWidget::CROWNSTATUS_NONE);
}

TEST_F(HubFlowTest, TheMessageHandlersLiveWithTheManagerAndTheLoadMessageStartsTheEvent) {
    // Held by a pointer so that the test can destroy the manager midway and then send the same
    // message again.
    auto hub = std::make_unique<Hub>(&mRig.mRoot, ENTRY_NONE);
    EXPECT_EQ(hub->CountRegisteredHandlers(), 5);
    hub->Go(FEHubStateManager::STATE_SELECTING_RACE);
    hub->HandleOptionSelected(1, FEStateManager::PAD_ACCEPT);
    // Cleared, so that the loading state checked below is the work of the message and not of the
    // selection before it.
    FEManager::mInstance->mCurrentLoadingState = 0;
    // No flush comes before the checks, so the handler must act while the message is being sent.
    MHubEventLoad().Send(EventSys::Hash32("Gameplay"));
    EXPECT_EQ(hub->GetHubExitPoint(), EXIT_START_EVENT);
    EXPECT_EQ(FEManager::mInstance->mCurrentLoadingState, FEManager::LS_LOADING_EVENT_FROM_HUB);
    EXPECT_EQ(FEManager::mInstance->mEventIndex, 1u);
    hub.reset();
    // Cleared again: with the manager gone the state has to stay 0. A handler left registered
    // would run on a destroyed object.
    FEManager::mInstance->mCurrentLoadingState = 0;
    MHubEventLoad().Send(EventSys::Hash32("Gameplay"));
    EXPECT_EQ(FEManager::mInstance->mCurrentLoadingState, 0) << "no handler after the manager";
}

// ---- The root

TEST_F(HubFlowTest, AWonCareerHubSavesAfterTheRewardsWithTheActiveHubKeyCleared) {
    Catch<MControlRouteweaver> music(EventSys::Hash32("FrontendScreen"));
    // A pending reward puts off the save on entry, since the reward is not chosen yet. The save
    // comes when the child flow reports that the rewards are done.
    Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, 1, FEMarkerManager::BASKET_WIN);
    // The save counter is static, so it is reset before the part of a test that counts saves.
    FEMemcardStateManager::ResetSaves();
    Root root(&mRig.mRoot);
    root.Start();
    EventSys::Flush(0);
    ASSERT_EQ(music.mGot.size(), 1u);
    EXPECT_EQ(music.mGot[0].fPathControl, 8u);
    EXPECT_EQ(FEMemcardStateManager::GetNumSaves(), 0) << "no save on entry";
    EXPECT_EQ(root.GetCurState(), FEHubRootStateManager::STATE_HUBSTATEMANAGER);
    EXPECT_NE(dynamic_cast<FEHubStateManager *>(root.GetChildManager()), nullptr);
    GCareer::SetActiveHubKeyOnSave(true);
    // Calling this takes the place of playing the hub to its end: the root sees only the exit
    // point its child reports.
    root.HandleChildFlowDone(EXIT_AFTER_REWARDS);
    EXPECT_EQ(FEMemcardStateManager::GetNumSaves(), 1);
    // The entry point shows that this was an autosave, and not a save the player asked for.
    EXPECT_EQ(FEMemcardStateManager::GetLastEntryPoint(), FEHubRootStateManager::kMemcardEntryAutosave);
    EXPECT_TRUE(GCareer::sSetActiveHubKeyOnSave) << "set again once saved";
}

TEST_F(HubFlowTest, AHubWithoutRewardsSavesOnEntryThenStartsTheHub) {
    FEMemcardStateManager::ResetSaves();
    Root root(&mRig.mRoot);
    // Without rewards the save on entry runs to its end within Start, because no card is used in
    // these tests. The root therefore already stands in the hub state when Start returns.
    root.Start();
    EXPECT_EQ(FEMemcardStateManager::GetNumSaves(), 1);
    EXPECT_EQ(root.GetCurState(), FEHubRootStateManager::STATE_HUBSTATEMANAGER);
    EXPECT_EQ(LastPushed(), FEHubStateManager::kHubPackage);
}

// The hub's arrival takes down the loading screen that covered the way in
// (a race left from its pause menu puts one up with the race-over request),
// whether the hub saves on entry or plays its rewards first.
TEST_F(HubFlowTest, TheHubsArrivalTakesDownTheLoadingScreenOfTheWayIn) {
    // The monitor is made for the test when the program has none, and goes with it.
    const bool hadMonitor = LoadingMonitor::mInstance != nullptr;
    // The flags are shared with the rest of the program, so a monitor that was there before gets
    // its old flags back at the end.
    const uint32_t kept = hadMonitor ? LoadingMonitor::mInstance->mLoadingStatesBitMask : 0u;
    LoadingMonitor::Initialize();
    // With 0 rewards the root saves on entry, with 1 it plays the reward first. Both ways must
    // take the loading screen down, which is why the save count is checked at the end of each
    // round as well.
    for (const int rewards : {0, 1}) {
        Set(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, rewards, FEMarkerManager::BASKET_WIN);
        // Two reasons to show the loading screen are set together. The arrival must clear them
        // both, or the monitor would still report loading.
        LoadingMonitor::mInstance->SetLoadingFlag(LoadingMonitor::eLOADING_RACE_OVER);
        LoadingMonitor::mInstance->SetLoadingFlag(LoadingMonitor::eLOADING_GAME_TO_FE);
        FEMemcardStateManager::ResetSaves();
        Root root(&mRig.mRoot);
        // Empties the queue before Start, so that the events recorded afterwards are its own. It
        // also shows that creating the root queues nothing.
        EXPECT_TRUE(EventTest::FlushRecorded(0).empty());
        root.Start();
        const std::vector<std::string> events = EventTest::FlushRecorded(0);
        // Exactly one event: none would leave the screen covered, and a second would switch off
        // something that is already gone.
        EXPECT_EQ(std::count(events.begin(), events.end(), std::string("ELoadingScreenOff")), 1) << rewards;
        EXPECT_FALSE(LoadingMonitor::mInstance->IsLoading()) << rewards;
        EXPECT_EQ(root.GetCurState(), FEHubRootStateManager::STATE_HUBSTATEMANAGER) << rewards;
        EXPECT_EQ(FEMemcardStateManager::GetNumSaves(), rewards == 0 ? 1 : 0) << rewards;
    }
    // Puts the monitor back as it was found. One made for this test is deleted and its pointer
    // cleared, because other code takes a pointer that is not null as a sign that there is a
    // monitor.
    if (hadMonitor) {
        LoadingMonitor::mInstance->mLoadingStatesBitMask = kept;
    } else {
        delete LoadingMonitor::mInstance;
        LoadingMonitor::mInstance = nullptr;
    }
}

TEST_F(HubFlowTest, AFreeStyleHubLeavesUnsavedToTheRaceDayEntry) {
    Set(DALHub::INT_IS_CAREER, 0);
    Set(DALHub::INT_IS_FREESTYLE, 1);
    Root root(&mRig.mRoot);
    root.Go(FEHubRootStateManager::STATE_HUBSTATEMANAGER);
    // Reset after the root has entered the hub, so that only saves caused by the exit count.
    FEMemcardStateManager::ResetSaves();
    EventTest::Start();
    root.HandleChildFlowDone(EXIT_TO_FE);
    EXPECT_EQ(FEMemcardStateManager::GetNumSaves(), 0);
    // The quit event must be the very next one in the queue, which leaves no room for a save or
    // another flow before it.
    EXPECT_EQ(EventTest::PeekNext(0), "EQuitToFE");
}

TEST_F(HubFlowTest, ExitingACareerHubToTheMainMenuSavesWithTheKeyKept) {
    Root root(&mRig.mRoot);
    root.Go(FEHubRootStateManager::STATE_HUBSTATEMANAGER);
    FEMemcardStateManager::ResetSaves();
    // Set to false first, so that finding it true afterwards shows that this exit turned it on.
    GCareer::SetActiveHubKeyOnSave(false);
    EventTest::Start();
    root.HandleChildFlowDone(EXIT_TO_MAIN_MENU);
    EXPECT_EQ(FEMemcardStateManager::GetNumSaves(), 1);
    EXPECT_TRUE(GCareer::sSetActiveHubKeyOnSave);
    const std::vector<std::string> events = EventTest::FlushRecorded(0);
    EXPECT_NE(std::find(events.begin(), events.end(), "EQuitToFE"), events.end());
    // A career hub's plain exit saves too, with the key cleared.
    Root again(&mRig.mRoot);
    again.Go(FEHubRootStateManager::STATE_HUBSTATEMANAGER);
    again.HandleChildFlowDone(EXIT_TO_FE);
    // The counter was not reset in between: one save from the first root and one from this one
    // make 2.
    EXPECT_EQ(FEMemcardStateManager::GetNumSaves(), 2);
}

TEST_F(HubFlowTest, TheRootRestartsTheHubAsAskedAndEndsOnAnEventStart) {
    Root root(&mRig.mRoot);
    root.Go(FEHubRootStateManager::STATE_HUBSTATEMANAGER);
    root.HandleChildFlowDone(EXIT_RESTART_STATE_MANAGER_TO_REPAIR_SCREEN);
    auto *hub = dynamic_cast<FEHubStateManager *>(root.GetChildManager());
    ASSERT_NE(hub, nullptr);
    // The new hub has to be told where to begin. Its entry point and the pushed package together
    // show that the request was passed on and acted upon.
    EXPECT_EQ(hub->GetEntryPoint(), ENTRY_REPAIRSCREEN);
    EXPECT_EQ(LastPushed(), FEHubStateManager::kRepairPackage);
    // A replay without a current hub ends the root.
    root.Go(FEHubRootStateManager::STATE_HUBSTATEMANAGER);
    // A replay needs a current hub to run again. There is none here, so the root ends and does not
    // start a hub without data.
    root.HandleChildFlowDone(EXIT_RESTART_STATE_MANAGER_SPLITSCREEN_REPLAY);
    EXPECT_EQ(root.GetSubState(), FEStateManager::FESUBSTATE_INVALID) << "ended";
}

// ---- Split screen

TEST_F(HubFlowTest, SplitScreenWithALoadedProfileAsksOnlyPlayerTwo) {
    Set(DALHub::INT_IS_SPLIT_SCREEN, 1);
    Set(DALHub::INT_NUM_PLAYERS, 2);
    Set(DAL_MEMCARD_IS_ALIAS_LOADED, 1);
    FECareer::sInstance->mHubEnteredFromCarSelect = true;
    {
        // The factory is tried in a scope of its own, so its manager is gone before the one the
        // test works with is created.
        std::unique_ptr<FEHubStateManager> made(
            FEHubStateManager::CreateHubStateManager(&mRig.mRoot, ENTRY_NONE));
        ASSERT_NE(dynamic_cast<FESSHubStateManager *>(made.get()), nullptr)
            << "split screen gets its own hub";
    }
    auto made = std::make_unique<SplitHub>(&mRig.mRoot, ENTRY_NONE);
    SplitHub *hub = made.get();
    hub->Go(FEHubStateManager::STATE_MAIN);
    // The result is false because a question is put first. The usual highlight has to wait until
    // player two has answered.
    EXPECT_FALSE(hub->InitialOptionHighlightAction());
    EXPECT_EQ(hub->GetCurState(), FEHubStateManager::STATE_DIALOG_SELECT_ASSIST);
    // Players are counted from 0, so 1 is player two. The front end must listen to that player's
    // controller while the questions are up.
    EXPECT_EQ(FEManager::mInstance->mCurrControllingPlayer, 1);
    ASSERT_NE(BuildDialog(), nullptr);
    hub->HandleButtonPressed(FEDialogScreen::GetButtonHash(2));
    // The button's index is the level stored: button 2 gives level 2, written for player index 1.
    EXPECT_EQ(Get(DAL_OPTIONS_ASSIST_LEVEL, 1), 2);
    // The framework's pop lands back in the assist state: nobody is left.
    hub->Go(FEHubStateManager::STATE_SELECT_ASSIST);
    EXPECT_EQ(hub->GetCurState(), FEHubStateManager::STATE_DIALOG_SELECT_TRANSMISSION);
    ASSERT_NE(BuildDialog(), nullptr);
    hub->HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    // One answer sets two values for player two: the grip transmission and the drag clutch. Button
    // 1 gives 1 for the first and 0 for the second.
    EXPECT_EQ(Get(DAL_GRIP_TRANSMISSION, 1), 1);
    EXPECT_EQ(Get(DAL_DRAG_CLUTCH, 1), 0);
    hub->Go(FEHubStateManager::STATE_SELECT_TRANSMISSION);
    EXPECT_EQ(hub->GetCurState(), FEHubStateManager::STATE_MAIN);
    // Control must go back to the first player once the questions are done, or player two would be
    // left steering the shared menu.
    EXPECT_EQ(FEManager::mInstance->mCurrControllingPlayer, 0);
    EXPECT_EQ(Writes(DAL_OPTIONS_ASSIST_LEVEL), 1) << "player 1 keeps the profile's settings";
}

TEST_F(HubFlowTest, SplitScreenRefusesAnEventAPlayerCannotRaceWithItsReason) {
    Set(DALHub::INT_IS_SPLIT_SCREEN, 1);
    Set(DALHub::INT_NUM_PLAYERS, 2);
    // Player 1's drag car is totalled and has no markers.
    FECareer::sInstance->SetCarHandle(kDrag + 100, 1, FE::Career::HUBTYPE_CAREER, FE::Career::INT_DRAG_CAR);
    // Damage by handle is stored with the car first and the player second. In this test 203 is
    // player two's drag car, so the drag event at index 1 is affected and the grip event at index
    // 0 is not.
    Set(DAL_CAREER_DAMAGE_CARHANDLE, 3, kDrag + 100, 1);
    SplitHub hub(&mRig.mRoot, ENTRY_NONE);
    hub.Start();
    EXPECT_TRUE(hub.EventPlayable(0, 1));
    EXPECT_FALSE(hub.EventPlayable(1, 1));
    // The marker is given straight to the career and taken back afterwards, so the refusal that
    // follows rests on the totalled car alone.
    FECareer::sInstance->mRepairMarkers[1] = 1;
    EXPECT_TRUE(hub.EventPlayable(1, 1)) << "a marker can repair it";
    FECareer::sInstance->mRepairMarkers[1] = 0;
    hub.Go(FEHubStateManager::STATE_SELECTING_RACE);
    hub.HandleOptionSelected(1, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(hub.GetCurState(), FEHubStateManager::STATE_SPLIT_SCREEN_DIALOG_EVENT_NA);
    EXPECT_EQ(hub.GetLangHashEventNotAvailable(), 0xE7F95C2Du);
    // The car is still totalled, so two reasons to refuse now apply. An event that has been played
    // is the one reported, because no repair could open it again.
    FECareer::sInstance->SetSSEventsPlayed(1);
    hub.Go(FEHubStateManager::STATE_SELECTING_RACE);
    hub.HandleOptionSelected(1, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(hub.GetLangHashEventNotAvailable(), 0x15000E28u) << "played first";
}

TEST_F(HubFlowTest, TheSplitScreenWinnerIsTheHigherScoreAndEqualScoresTie) {
    Set(DALHub::INT_IS_SPLIT_SCREEN, 1);
    Set(DALHub::INT_NUM_PLAYERS, 2);
    SplitHub hub(&mRig.mRoot, ENTRY_NONE);
    // The value without indices answers for player index 0, while index 1 has an entry of its own.
    // The later changes to index 1 therefore leave the first player at 10.
    Set(DALHub::INT_SCORE, 10);
    Set(DALHub::INT_SCORE, 10, 1);
    // The result is 0 for a tie, 1 for the first player and 2 for the second. It is not a player
    // index: against 10, a score of 4 gives 1 and a score of 40 gives 2.
    EXPECT_EQ(hub.GetWinner(), 0);
    char tie[256];
    hub.GetWinnerText(tie, sizeof tie);
    EXPECT_STREQ(tie, Localize::GetLocalizedString(0xEA518AF7u));
    Set(DALHub::INT_SCORE, 4, 1);
    EXPECT_EQ(hub.GetWinner(), 1);
    Set(DALHub::INT_SCORE, 40, 1);
    EXPECT_EQ(hub.GetWinner(), 2);
}

TEST_F(HubFlowTest, TheWinDialogScreenShowsBothScoresAndTheText) {
    // Builds a small package with just the three strings the dialog writes to. Each one refers to
    // the font resource and carries a placeholder text that the dialog has to replace.
    std::vector<std::string> lines = {"package FESSHubWinDialog.fng", "file C:FESSHubWinDialog.fng",
                                      "resource 0 Font 0 C:\\Fonts\\FONT_BODY.ffn"};
    for (const char *object : {"HEADER hash 0x00C80982", "P1 hash 0xD64F1944", "P2 hash 0xC290EE25"})
        for (const std::string &line : {std::string("object String ") + object + " resource 0",
                                        std::string("  text \"..........\""), std::string("endobject")})
            lines.push_back(line);
    ASSERT_TRUE(mRig.Add(lines));
    ASSERT_NE(mRig.Push(FESSHubWinDialog::kPackageName), nullptr);
    FESSHubWinDialog *dialog = FESSHubWinDialog::sInstance;
    ASSERT_NE(dialog, nullptr);
    dialog->ShowFESSHubWinDialog(1200, 800, "TIED");
    EXPECT_EQ(TextOf(FESSHubWinDialog::kPackageName, FESSHubWinDialog::sPlayer1ScoreNameHash), "1,200")
        << "grouped digits";
    EXPECT_EQ(TextOf(FESSHubWinDialog::kPackageName, FESSHubWinDialog::sPlayer2ScoreNameHash), "800");
    EXPECT_EQ(TextOf(FESSHubWinDialog::kPackageName, FESSHubWinDialog::sHeaderNameHash), "TIED");
    // No current button: the highlight sound is dropped.
    EXPECT_EQ(dialog->NotifySoundMessage(0x480DF13Fu, static_cast<eMenuSoundTriggers>(5)), UISND_NONE);
    // Any other message must hand back the sound it was given, so the filter stays limited to the
    // highlight.
    EXPECT_EQ(dialog->NotifySoundMessage(0x12345678u, static_cast<eMenuSoundTriggers>(5)),
              static_cast<eMenuSoundTriggers>(5));
}

// ---- Repairs and rewards

TEST_F(HubFlowTest, RepairsNeedTheRightMarkerAndAnUndamagedCarCannotBeRepaired) {
    ASSERT_NE(BuildEmpty(FEHubStateManager::kRepairPackage), nullptr);
    FeForcedCarRepairScreen *screen = FeForcedCarRepairScreen::mInstance;
    ASSERT_NE(screen, nullptr);
    // Damage is stored for the car and then the player, but the cost only for the car. That is
    // enough, since a value without the second index answers for both players.
    Set(DAL_CAREER_DAMAGE_CARHANDLE, 3, kGrip, 0);  // totalled
    Set(DAL_CAREER_DAMAGE_CARHANDLE, 1, kDrift, 0); // damaged
    Set(DAL_CAREER_DAMAGE_COST_CARHANDLE, 300, kDrift);
    Set(DAL_CAREER_CASH, 1000);
    Set(INT_NUM_REPAIR_MARKERS, 1, 0);
    Set(INT_NUM_TOTAL_REPAIR_MARKERS, 0, 0);
    Hub hub(&mRig.mRoot, ENTRY_NONE);
    hub.Start();
    hub.InitRepairCarsScreen();
    const FeForcedCarRepairScreen::ScreenData &data = screen->GetScreenData();
    // The list keeps undamaged cars too, so an index in it matches the position among the cars
    // brought in: 0 is the grip car, 1 the drift car.
    ASSERT_EQ(data.numCarsForRepair, 5) << "every car brought in is listed";
    EXPECT_EQ(data.carsForRepair[0].damageLevel, FeForcedCarRepairScreen::DAMAGE_TOTALED);
    // The one marker held is an ordinary repair marker, which fits the damaged car but not the
    // totalled one. The two kinds are never exchanged for each other.
    EXPECT_FALSE(data.carsForRepair[0].canUseMarker) << "a totalled car needs a total-repair marker";
    EXPECT_TRUE(data.carsForRepair[1].canUseMarker);
    EXPECT_TRUE(data.carsForRepair[1].canUseCash);
    EXPECT_FALSE(data.carsForRepair[2].canUseMarker || data.carsForRepair[2].canUseCash) << "undamaged";
    // Only the drift car has a cost stored. A cost that is missing must add nothing to the total.
    EXPECT_EQ(data.totalCost, 300);
    // The damaged car with its marker.
    hub.Go(FEHubStateManager::STATE_MAINREPAIRSCREEN_ACTIVE);
    screen->MoveHighlightDown();
    ASSERT_EQ(screen->GetIndexHighlighted(), 1);
    hub.HandleOptionSelected(1, FEStateManager::PAD_ACCEPT);
    EXPECT_EQ(Get(INT_NUM_REPAIR_MARKERS, 0), 0);
    EXPECT_EQ(Get(DAL_CAREER_DAMAGE_CARHANDLE, kDrift, 0), 0);
    // The totalled one: no total-repair marker, so nothing; with one, it is used.
    const int writes = static_cast<int>(HubData::sWrites.size());
    hub.RepairFromMainRepairScreen(FEHubStateManager::REPAIR_USEMARKER);
    EXPECT_EQ(static_cast<int>(HubData::sWrites.size()), writes) << "refused without a change";
    Set(INT_NUM_TOTAL_REPAIR_MARKERS, 1, 0);
    // The markers were changed from outside, so the screen's data is built again before the repair
    // that is now allowed.
    hub.InitRepairCarsScreen();
    hub.RepairFromMainRepairScreen(FEHubStateManager::REPAIR_USEMARKER);
    EXPECT_EQ(Get(INT_NUM_TOTAL_REPAIR_MARKERS, 0), 0);
    EXPECT_EQ(Get(DAL_CAREER_DAMAGE_CARHANDLE, kGrip, 0), 0);
    EXPECT_EQ(Get(DAL_CAREER_CASH), 1000) << "markers cost no cash";
}

TEST_F(HubFlowTest, TheMarkerListDropsPartsForCarsNotBroughtInAndKeepsTheRememberedPlace) {
    ASSERT_NE(BuildEmpty(FEHubStateManager::kMarkerPackage), nullptr);
    FeMarkerSelectionScreen *screen = FeMarkerSelectionScreen::mInstance;
    ASSERT_NE(screen, nullptr);
    FEMarkerManager &markers = *FEMarkerManager::sInstance;
    markers.ClearMarkersForLaterSelection(FEMarkerManager::BASKET_WIN);
    // Three rewards for a screen with five places: the cash, a part for an unknown car and a part
    // for the drift car. The unknown car's part becomes an empty place, which leaves one cash, one
    // part and three empty.
    markers.AddMarkerForLaterSelection(FEMarkerManager::BASKET_WIN, FEMarkerManager::MARKER_CASH, 500, 0);
    markers.AddMarkerForLaterSelection(FEMarkerManager::BASKET_WIN, FEMarkerManager::MARKER_PERFORMANCEPART,
                                       1,
                                       777); // a car not brought in
    markers.AddMarkerForLaterSelection(FEMarkerManager::BASKET_WIN, FEMarkerManager::MARKER_PERFORMANCEPART,
                                       1, kDrift);
    Hub hub(&mRig.mRoot, ENTRY_NONE);
    hub.Start();
    auto count = [&](FEMarkerManager::ePossibleMarker kind) {
        int n = 0;
        for (const auto &m : screen->GetScreenData().allMarkers)
            n += m.markerType == kind;
        return n;
    };
    // The places are shuffled, so one run could pass by luck. The counts have to hold however the
    // markers fall.
    for (int run = 0; run < 8; ++run) {
        hub.InitMarkerSelectionScreen(FEMarkerManager::BASKET_WIN);
        EXPECT_EQ(count(FEMarkerManager::MARKER_CASH), 1);
        EXPECT_EQ(count(FEMarkerManager::MARKER_PERFORMANCEPART), 1) << "the stranger car's part is empty";
        EXPECT_EQ(count(FEMarkerManager::MARKER_NONE), 3);
    }
    // A remembered marker stays at its place whatever the shuffle does.
    FEMarkerManager::WinScreenSelectedMarker won{};
    // A marker remembered from the win screen with its place, 3. The dominate screen must show it
    // there again, so its place is left out of the shuffle.
    won.mMarkerSelected = {FEMarkerManager::MARKER_FREEREPAIR, 0, 0};
    won.mIndex = 3;
    markers.SetWinSelectedMarker(won);
    for (int run = 0; run < 8; ++run) {
        hub.InitMarkerSelectionScreen(FEMarkerManager::BASKET_DOMINATE);
        EXPECT_EQ(screen->GetScreenData().allMarkers[3].markerType, FEMarkerManager::MARKER_FREEREPAIR);
        EXPECT_EQ(screen->GetScreenData().reasonToDisplay, FeMarkerSelectionScreen::REASON_DOMINATE);
    }
    // A saved place outside the five is not used.
    won.mIndex = 9;
    markers.SetWinSelectedMarker(won);
    hub.InitMarkerSelectionScreen(FEMarkerManager::BASKET_DOMINATE);
    EXPECT_EQ(count(FEMarkerManager::MARKER_FREEREPAIR), 0);
    markers.ClearWinSelectedMarker();
    markers.ClearMarkersForLaterSelection(FEMarkerManager::BASKET_WIN);
}

TEST_F(HubFlowTest, WithoutAChallengeCarOrGripCarTheRewardOffersTheFirstOtherCarTwice) {
    // The record is declared before the career that refers to it, so it is destroyed after it.
    GHub hubRecord(0x1234u);
    GameplayTest::StandAloneCareer standing(&hubRecord);
    ASSERT_NE(BuildEmpty(FEHubStateManager::kRewardCarPackage), nullptr);
    FEHubChallengeCarRewardScreen *screen = FEHubChallengeCarRewardScreen::sInstance;
    ASSERT_NE(screen, nullptr);
    // Takes the grip car away. The search then goes on to the next type, the drift car, and with
    // no challenge car to set beside it the same handle fills both places.
    FECareer::sInstance->SetCarHandle(FECareer::kNoCar, 0, FE::Career::HUBTYPE_CAREER,
                                      FE::Career::INT_GRIP_CAR);
    Hub hub(&mRig.mRoot, ENTRY_NONE);
    hub.Start();
    hub.InitChallengeCarSelectionScreen();
    EXPECT_EQ(screen->GetScreenData().mCarHandles[0], static_cast<uint32_t>(kDrift));
    EXPECT_EQ(screen->GetScreenData().mCarHandles[1], static_cast<uint32_t>(kDrift));
    EXPECT_EQ(screen->GetScreenData().mMode, 1) << "the drift race mode";
    // Without the attribute a grip car is the first found, and offered twice.
    FECareer::sInstance->SetCarHandle(kGrip, 0, FE::Career::HUBTYPE_CAREER, FE::Career::INT_GRIP_CAR);
    Hub withGrip(&mRig.mRoot, ENTRY_NONE);
    withGrip.Start();
    withGrip.InitChallengeCarSelectionScreen();
    EXPECT_EQ(screen->GetScreenData().mCarHandles[0], static_cast<uint32_t>(kGrip));
    EXPECT_EQ(screen->GetScreenData().mCarHandles[1], static_cast<uint32_t>(kGrip));
    EXPECT_EQ(screen->GetScreenData().mMode, 0);
    // Choosing a car empties the car basket and moves on.
    FEMarkerManager &markers = *FEMarkerManager::sInstance;
    // A reward is put into the basket so that choosing a car has something to empty. Were the
    // basket left filled, the flow would offer the same reward again at its next step.
    markers.AddMarkerForLaterSelection(FEMarkerManager::BASKET_CARS, FEMarkerManager::MARKER_CHALLENGECAR, 1,
                                       0);
    ASSERT_EQ(markers.GetNumMarkersForLaterSelection(FEMarkerManager::BASKET_CARS), 1);
    withGrip.Go(FEHubStateManager::STATE_CHALLENGECAR_SELECTION_ACTIVE);
    withGrip.HandleOptionSelected(1, FEStateManager::PAD_BUTTON_PRESSED);
    EXPECT_EQ(markers.GetNumMarkersForLaterSelection(FEMarkerManager::BASKET_CARS), 0);
    EXPECT_EQ(withGrip.GetNextState(), FEHubStateManager::STATE_NEXTSTEP_INFLOW);
}

TEST_F(HubFlowTest, ATotalledSplitScreenCarWithoutMarkersGivesTheOtherPlayerTheBonusOnce) {
    GHub hubRecord(0x1234u);
    GameplayTest::StandAloneCareer standing(&hubRecord);
    Set(DALHub::INT_IS_SPLIT_SCREEN, 1);
    Set(DALHub::INT_NUM_PLAYERS, 2);
    FECareer &career = *FECareer::sInstance;
    career.SetCarHandle(kDrag + 100, 1, FE::Career::HUBTYPE_CAREER, FE::Career::INT_DRAG_CAR);
    career.SetCarHandle(kGrip + 100, 1, FE::Career::HUBTYPE_CAREER, FE::Career::INT_GRIP_CAR);
    // These settings live in the career and not in the hub manager, so they are cleared before the
    // test and again at its end.
    career.ClearSSHubSettings();
    career.ssEventIndexToBeLocked = -1;
    Set(DAL_CAREER_DAMAGE_CARHANDLE, 3, kDrag + 100, 1);
    // The bonus is checked against the score held before, so the test does not depend on what a
    // new record starts with.
    const uint32_t before = hubRecord.GetScore(0);
    SplitHub first(&mRig.mRoot, ENTRY_NONE);
    // The cars are collected without calling Start, so that the check runs once, when the test
    // calls it, and its result can be read.
    first.InitCarsBroughtIn();
    EXPECT_TRUE(first.CheckSSPostEventState()) << "the grip race is playable by both";
    // Player two cannot drive the drag event, so player one gets 1000 points for it. The event is
    // then marked as lacking a car for that player.
    EXPECT_EQ(hubRecord.GetScore(0), before + 1000);
    EXPECT_TRUE(career.GetSSEventsNoCars(1, 1));
    // A new manager knows nothing of the first one. That the bonus is not given twice must
    // therefore come from the mark kept in the career.
    SplitHub again(&mRig.mRoot, ENTRY_NONE);
    again.InitCarsBroughtIn();
    again.CheckSSPostEventState();
    EXPECT_EQ(hubRecord.GetScore(0), before + 1000) << "once, also after re-entry";
    // Both events played: nothing is playable and the winner is asked for.
    career.SetSSEventsPlayed(0);
    career.SetSSEventsPlayed(1);
    SplitHub done(&mRig.mRoot, ENTRY_NONE);
    done.InitCarsBroughtIn();
    EXPECT_FALSE(done.CheckSSPostEventState());
    career.ClearSSHubSettings();
}

} // namespace
