// The hub map flow on the sample map packages: the first unlock animation
// followed once by the career's autosave and once by the map's
// introduction, back on the career's map and on the race day's, a king hub
// opening its flow only until it is beaten, and the not-eligible screen's
// numbered lines and eligible icons.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "Support/DALSupport.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/FEStats.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MenuScreens/HubMap/FEHubNotEligible.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEShowdownKingStateManager.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Flow = FEHubMapStateManager;

// The flow with its state reachable, to stand where a screen or child answers.
class Open : public Flow {
public:
    using Flow::Flow;
    // ChangeState is reached through the derived class, so a test can place the flow in a state
    // directly instead of playing through the transitions that lead there.
    void Enter(int s) { ChangeState(s); }
};

// Stands as the flow's parent. The value a child flow ends with is appended to Done instead of
// steering another state, so a test can compare the whole history of exits.
class Root : public Controls::RecordingRoot {
public:
    void Begin(FEStateManager *flow) { PushChildManager(flow, 99); }
    void HandleChildFlowDone(int e) override { Done.push_back(e); }
    std::vector<int> Done;
};

// The key is derived from the id, so Hub(3) has key 0x3003 on every call. The king test relies on
// this: it builds Hub(3) twice and needs the tier's first hub and the listed hub to agree.
FEMapHubData Hub(uint32_t id) {
    FEMapHubData d;
    d.mHubId = id;
    d.mHubKey = 0x3000u + id;
    d.SetHubName("SAMPLE");
    return d;
}

class HubMapFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        DALTest::EnsureProfile();
        EventTest::Start();
        // The card switch is static and outlives the test, so its old value is kept here for
        // TearDown to put back.
        mCardWas = Qiv::Memcard::MemcardManager::IsMemcardEnabled();
        Qiv::Memcard::MemcardManager::SetMemcardEnabled(false);
        ASSERT_TRUE(mRig.AddSample("FeSharedLib.fng"));
        ASSERT_TRUE(mRig.AddSample("FEHubMap.fng"));
        ASSERT_TRUE(mRig.AddSample("FEHubNotEligible.fng"));
        DALTest::SetInt(INT_CAREER_MAP_SEEN, 0);
        DALTest::SetInt(INT_CAREER_IS_MOVIE_TO_PLAY, 0);
        mStats = FE::Stats::FEStats::sInstance;
        ASSERT_NE(mStats, nullptr);
        // The stats object is shared as well. Its value is kept for TearDown, and the zero written
        // next is what makes the one-time autosave due.
        mSavedOnceWas = mStats->GetStat(FE::Stats::CAREER_HAS_SAVED_ONCE);
        mStats->SetStat(FE::Stats::CAREER_HAS_SAVED_ONCE, 0.0f);
    }
    void TearDown() override {
        // Flows go before the packages are popped, so that no flow is left running over a screen
        // that has gone.
        mRoot.DeleteChildManagers(false);
        for (FEPackage *p : mPushed)
            mRig.Pop(p);
        mStats->SetStat(FE::Stats::CAREER_HAS_SAVED_ONCE, mSavedOnceWas);
        DALTest::ClearInt(INT_CAREER_MAP_SEEN);
        DALTest::ClearInt(INT_CAREER_IS_MOVIE_TO_PLAY);
        Qiv::Memcard::MemcardManager::SetMemcardEnabled(mCardWas);
        EventSys::Flush(0);
    }
    Open *Begin(int entry) {
        // The root takes the flow over and deletes it in DeleteChildManagers, so the returned
        // pointer is borrowed and must not be used after that call.
        auto *flow = new Open(&mRoot, entry);
        mRoot.Begin(flow);
        return flow;
    }
    // Remembers the package so that TearDown pops it. The screen is reached through its static
    // instance, which callers check for null before use.
    FEMapScreen *PushMap() {
        mPushed.push_back(mRig.Push("FEHubMap.fng"));
        return FEMapScreen::sInstance;
    }

    // Declared before mRoot, so it is destroyed after it and the packages outlast the flow's
    // parent.
    Controls::Rig mRig;
    Root mRoot;
    std::vector<FEPackage *> mPushed;
    FE::Stats::FEStats *mStats = nullptr;
    float mSavedOnceWas = 0.0f;
    bool mCardWas = true;
};

TEST_F(HubMapFlowTest, TheFirstAnimationIsFollowedOnceByTheAutosaveAndOnceByTheIntroduction) {
    Open *flow = Begin(Flow::HUBMAP_ENTER_CAREER);
    ASSERT_NE(PushMap(), nullptr);
    // The map's animation is over (the screen has nothing to animate).
    flow->Enter(Flow::HUBMAP_ANIMATION_VIEW);
    // One tick runs through the end of the animation, the autosave and the autosave's exit. When
    // it returns, the autosave can be seen only as the previous state and in the stat it sets.
    flow->HandleScreenTick();
    // Without a card the autosave's flow ends at once: the introduction follows.
    EXPECT_EQ(flow->GetPrevState(), Flow::HUBMAP_MEMCARD_AUTOSAVE_ONE_TIME) << "the autosave";
    EXPECT_NE(mStats->GetStat(FE::Stats::CAREER_HAS_SAVED_ONCE), 0.0f);
    EXPECT_EQ(flow->GetCurState(), Flow::HUBMAP_CAREER_INTRO_DIALOG);
    // The map counts as seen as soon as the introduction is up, before the player accepts it.
    EXPECT_EQ(DALInt(INT_CAREER_MAP_SEEN), 1);
    // Accept on the introduction goes back to the map.
    flow->HandlePadAccept();
    // Accept leaves a switch pending. Telling the root that the screen is gone lets it finish, so
    // the state is read after this call.
    mRoot.OnScreenDestructed();
    EXPECT_EQ(flow->GetCurState(), Flow::HUBMAP_MAIN);

    // A later animation goes straight to the map: no second save, no dialog.
    flow->DeleteChildManagers(false);
    flow->Enter(Flow::HUBMAP_ANIMATION_VIEW);
    flow->HandleScreenTick();
    EXPECT_EQ(flow->GetCurState(), Flow::HUBMAP_MAIN);
    EXPECT_EQ(flow->GetChildManager(), nullptr);
    // The autosave state is forced here, although the flow would now skip it, to test its exit
    // alone. With INT_CAREER_MAP_SEEN at 1 the child's end leads to the map and not to the dialog.
    flow->Enter(Flow::HUBMAP_MEMCARD_AUTOSAVE_ONE_TIME);
    flow->HandleChildFlowDone(0);
    EXPECT_EQ(flow->GetCurState(), Flow::HUBMAP_MAIN) << "the introduction is shown once";
}

TEST_F(HubMapFlowTest, BackOnTheCareersMapGoesToTheTreeAndOnTheRaceDaysMapLeavesTheFlow) {
    Open *career = Begin(Flow::HUBMAP_ENTER_CAREER);
    career->Enter(Flow::HUBMAP_MAIN);
    // A key other than zero, so that the zero read after back proves it was cleared.
    career->mActiveHubKey = 0x1234u;
    const Controls::Played back = Controls::Play([&] { career->HandlePadBack(); });
    EXPECT_EQ(back.Id, 2);
    // Checked before the screen is reported gone: back clears the key at once, not when the state
    // changes.
    EXPECT_EQ(career->mActiveHubKey, 0u);
    mRoot.OnScreenDestructed();
    EXPECT_EQ(career->GetCurState(), Flow::HUBMAP_OPTIONS_VIEW);
    EXPECT_TRUE(mRoot.Done.empty());
    // Back on the tree leaves with 0.
    career->HandlePadBack();
    mRoot.OnScreenDestructed();
    EXPECT_EQ(mRoot.Done, std::vector<int>{0});

    // Without this the first flow's exit would stay in the list and the race day's single back
    // would give {0, 0}.
    mRoot.Done.clear();
    mRoot.DeleteChildManagers(false);
    Open *raceDay = Begin(Flow::HUBMAP_ENTER_RACEDAY);
    raceDay->Enter(Flow::HUBMAP_MAIN);
    raceDay->HandlePadBack();
    mRoot.OnScreenDestructed();
    EXPECT_EQ(mRoot.Done, std::vector<int>{0});
}

TEST_F(HubMapFlowTest, AKingHubOpensItsFlowOnlyUntilItIsBeaten) {
    Open *flow = Begin(Flow::HUBMAP_ENTER_CAREER);
    FEMapScreen *map = PushMap();
    ASSERT_NE(map, nullptr);
    struct Case {
        int state;
        bool kingFlow;
    };
    // The first three flags apart from kHub_Won and kHub_Dominated are the same in each case, so
    // those two alone decide. Either one is enough to close the king flow.
    const Case cases[] = {
        {kHub_Unlocked | kHub_DefeatOneTimeOnly | kHub_Showdown, true},
        {kHub_Unlocked | kHub_Won | kHub_DefeatOneTimeOnly | kHub_Showdown, false},
        {kHub_Unlocked | kHub_Dominated | kHub_DefeatOneTimeOnly | kHub_Showdown, false},
    };
    for (const Case &c : cases) {
        FEMapTierList tiers;
        auto *tier = new FEMapTier;
        tier->mTierId = 1;
        tier->mFirstHub = Hub(3).mHubKey;
        tier->mHubList.push_back(new FEMapHub("FEHubMap.fng", c.state, Hub(3)));
        tiers.push_back(tier);
        map->HubsLoaded(&tiers, false);
        map->SelectHub(tier->mHubList.front());
        // Removes the child of the round before. The first case leaves a king flow behind, which
        // would make the second look as if it had opened one.
        flow->DeleteChildManagers(false);
        flow->Enter(Flow::HUBMAP_MAIN);
        flow->HandlePadAccept();
        mRoot.OnScreenDestructed();
        // The cast gives null both for no child and for a child of another type, so the beaten
        // cases hold whichever of the two accept leads to.
        const bool king = dynamic_cast<FEShowdownKingStateManager *>(flow->GetChildManager()) != nullptr;
        EXPECT_EQ(king, c.kingFlow) << std::hex << c.state;
        EXPECT_EQ(flow->GetCurState() == Flow::HUBMAP_SPECIAL_KING_FLOW_INTRO, c.kingFlow)
            << std::hex << c.state;
        // The map gives up its hubs before the tier that lists them is freed. The other way round
        // it could be left holding deleted hubs.
        map->ReleaseHubs();
        KillFEMapScreenTier(tier);
    }
}

TEST_F(HubMapFlowTest, TheNotEligibleScreenListsOnlyTheMissingModesNumberedFromOne) {
    mPushed.push_back(mRig.Push("FEHubNotEligible.fng"));
    FEHubNotEligible *screen = FEHubNotEligible::sInstance;
    ASSERT_NE(screen, nullptr);
    const char *pkg = "FEHubNotEligible.fng";
    const char *const icons[4] = {"MODE_ICON_GRIP", "MODE_ICON_DRIFT", "MODE_ICON_DRAG", "MODE_ICON_SPEED"};
    struct Case {
        bool missing[4];
    };
    const Case cases[] = {
        {{true, false, true, false}},
        {{false, false, false, true}},
        {{true, true, true, true}},
    };
    for (const Case &c : cases) {
        // All cases share one screen, so labels go back to 0 and icons to INIT first. Otherwise a
        // line or icon set by an earlier case could satisfy a later one.
        for (int line = 1; line <= 4; ++line) {
            const std::string name = "MODE_" + std::to_string(line) + "_DATA";
            FE::String::SetLanguageHash(pkg, FEHashUpper(name.c_str()), 0);
        }
        for (const char *icon : icons)
            FE::Object::SetScript(pkg, FEHashUpper(icon), FEHashUpper("INIT"), true);
        // Drops messages already sent, so that the SET_ message found below comes from this Init.
        mRig.TakePackageMessages();
        screen->Init(c.missing[0], c.missing[1], c.missing[2], c.missing[3]);
        int line = 0;
        for (int m = 0; m < 4; ++m) {
            if (c.missing[m]) {
                // Lines are packed without gaps. For {true, false, true, false} mode 0 takes
                // MODE_1_DATA and mode 2 takes MODE_2_DATA, the drift and speed icons turn
                // ELIGIBLE, and line ends at 2, the expected number missing.
                const std::string name = "MODE_" + std::to_string(++line) + "_DATA";
                FEObject *obj = FE::Object::FindObject(pkg, FEHashUpper(name.c_str()));
                ASSERT_NE(obj, nullptr) << name;
                EXPECT_EQ(static_cast<FEString *>(obj)->LabelHash, FEHubNotEligible::kModeNames[m]) << name;
                EXPECT_TRUE(FE::Object::IsScriptSet(obj, FEHashUpper("SHOW"))) << name;
            }
            EXPECT_EQ(FE::Object::IsScriptSet(pkg, FEHashUpper(icons[m]), FEHashUpper("ELIGIBLE")),
                      !c.missing[m])
                << icons[m];
        }
        EXPECT_EQ(screen->GetNumMissing(), line);
        // The exact count is left to the screen and only its range is fixed. The message must
        // agree with it: 3 lines need SET_3.
        const int lines = screen->GetNumMessageLines();
        EXPECT_GE(lines, 2);
        EXPECT_LE(lines, 4);
        const std::string set = "SET_" + std::to_string(lines);
        EXPECT_TRUE(Controls::Has(mRig.TakePackageMessages(), FEHashUpper(set.c_str()))) << set;
    }
}

} // namespace
