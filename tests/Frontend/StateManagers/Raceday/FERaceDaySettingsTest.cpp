// The race-day settings over the sample settings package: the plain form
// the game runs, the full form (switched on by the test), row locks, the
// one-time warnings, refreshes and option steps.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALRaceDay.hpp"
#include "Database/DAL/DALRaceDayCommands.hpp"
#include "Database/DAL/DALRaceDayKeys.hpp"
#include "Database/FEStats.hpp"
#include "Support/DALSupport.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/FEStreamedIcon.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayMoreInfoScreen.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDaySettingsScreen.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDaySettingsStateManager.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Controls;

constexpr const char *kPkg = "FE_RaceDayEventSettings_New.fng";

class Settings : public FERaceDaySettingsStateManager {
public:
    // The form is set after the base constructor has run, so it governs Start and the screen but
    // nothing the base decides while being built.
    Settings(FEStateManager *parent, int entry, eOrigin origin, bool leader, bool full)
        : FERaceDaySettingsStateManager(parent, entry, origin, leader) {
        mIsNextGen = full;
    }
};

// Rows are counted from one here, as in the package, while the screen's own calls count from zero:
// Data(1) is the text of row 0.
std::string Data(int row) {
    char name[32];
    std::snprintf(name, sizeof name, "SCROLL_DATA_%d", row);
    return TextOf(kPkg, FEHashUpper(name));
}

// The settings are stored in the profile and outlast each flow, so the tests start from known
// values and check through the data layer what was stored. Flows call for Open where a screen is
// wanted; the plain form returns from Start without one.
class RaceDayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The data layer is global to the process and is set up by the first test that finds it
        // missing.
        if (!gTheDALManager.Exists())
            gTheDALManager.Init();
        FE::Stats::FEStats::CreateInstance();
        // The two warning marks outlive the test, so they are read before a test can change them
        // and are written back at the end.
        mSaved[0] = DALInt(INT_CAREER_RACEDAY_RANKED_WARNING_SEEN);
        mSaved[1] = DALInt(INT_CAREER_RACEDAY_UNRANKED_WARNING_SEEN);
        // The settings live in the profile: all off to start with.
        RaceDaySettings &settings = DALTest::EnsureProfile().mRaceDaySettings;
        settings = RaceDaySettings{};
        // 0 lies outside the 2 to 8 the list offers, so it cannot be mistaken for a choice made on
        // the screen.
        settings.mMinNumPlayers = 0;
        // A free-style hub takes the lead from the player and locks the rows. The tests that do
        // not ask for it must not find it set.
        DALTest::ClearInt(DALHub::INT_IS_FREESTYLE);
        ASSERT_TRUE(mRig.AddSample(kPkg));
        // Some tests check that nothing was pushed, so the queue has to be empty at the start.
        mRig.TakeQueuedCommands();
    }
    void TearDown() override {
        // The data layer only ever sets a warning seen; the statistics clear it.
        FE::Stats::FEStats::sInstance->SetStat(FE::Stats::PROFILE_RACEDAY_RANKED_WARNING_SEEN,
                                               static_cast<float>(mSaved[0]));
        FE::Stats::FEStats::sInstance->SetStat(FE::Stats::PROFILE_RACEDAY_UNRANKED_WARNING_SEEN,
                                               static_cast<float>(mSaved[1]));
        DALTest::ClearInt(DALHub::INT_IS_FREESTYLE);
    }
    // Starts the flow and builds the screen it pushed.
    FERaceDaySettingsScreen *Open(FERaceDaySettingsStateManager &flow) {
        flow.Start();
        // A function that returns a value cannot use the fatal assertions, so it notes the failure
        // and returns null. The callers then stop on that null.
        EXPECT_FALSE(mRig.QueuedPushes().empty());
        if (mRig.QueuedPushes().empty())
            return nullptr;
        EXPECT_EQ(mRig.LastQueuedPush(), kPkg);
        EXPECT_NE(mRig.Push(kPkg), nullptr);
        // Fills the rows and sets their locks. Before this call the screen is built but has no
        // settings from the flow.
        flow.HandleScreenConstructed();
        return FERaceDaySettingsScreen::spInstance;
    }
    // Widens the text one character at a time, which is right for plain ASCII and not for anything
    // beyond it.
    static LanguageWriter::Label L(uint32_t key, const std::string &text) {
        return LanguageWriter::MakeLabel(key, std::u16string(text.begin(), text.end()));
    }
    Rig mRig;
    // The Off text would print the number it is given were it a format.
    Texts mTexts{{L(RaceDayKeys::kLabelOff, "OFF %d%s"), L(RaceDayKeys::kLabelOn, "ON"),
                  L(RaceDayKeys::kGameTypeUnranked, "UNRANKED"), L(RaceDayKeys::kGameTypeRanked, "RANKED"),
                  L(RaceDayKeys::kLabelNo, "NO"), L(RaceDayKeys::kLabelYes, "YES")}};
    int mSaved[2] = {};
};

TEST_F(RaceDayTest, ThePlainFormAppliesDefaultsFromTheMapOnlyAndReturnsAtOnce) {
    // The entry point is the race day's play mode: a split-screen day is
    // unranked and without AI opponents.
    RaceDaySettings &settings = DALTest::EnsureProfile().mRaceDaySettings;
    // The profile's own settings, by reference: what a flow stores can be read here directly.
    struct Case {
        int entry;
        bool ranked, ai;
    } cases[] = {{0, true, true}, {1, false, false}, {2, true, true}};
    for (const Case &c : cases) {
        // Each field starts opposite to, or apart from, what is expected, so a default that was
        // not written shows. For entry 1 the day starts ranked with AI opponents, no collisions,
        // seven players and private. It must end unranked without AI opponents, with collisions,
        // two players and not private.
        settings = {!c.ranked, false, !c.ai, 7, true};
        Settings map(&mRig.mRoot, c.entry, FERaceDaySettingsStateManager::ORIGIN_MAP, true, false);
        EXPECT_FALSE(map.GetIsNextGen());
        map.Start();
        EXPECT_EQ(DALInt(INT_RACEDAY_GAME_TYPE), c.ranked ? 1 : 0) << c.entry;
        EXPECT_EQ(DALInt(INT_RACEDAY_AI_OPPONENTS), c.ai ? 1 : 0) << c.entry;
        EXPECT_EQ(DALInt(INT_RACEDAY_COLLISIONS), 1) << c.entry;
        EXPECT_EQ(DALInt(INT_RACEDAY_MIN_PLAYERS), 2) << c.entry;
        EXPECT_EQ(DALInt(INT_RACEDAY_PRIVATE_RACE), 0) << c.entry;
        // The plain form ends inside Start, so no screen and no accept come between the defaults
        // and the exit.
        EXPECT_EQ(map.GetExitPoint(), 1);
        EXPECT_TRUE(mRig.QueuedPushes().empty()) << "no screen";
    }

    // Again values the defaults would change. Here all five must still stand after Start.
    settings = {true, false, false, 7, true};
    Settings hub(&mRig.mRoot, 0, FERaceDaySettingsStateManager::ORIGIN_HUB, true, false);
    hub.Start();
    EXPECT_TRUE(settings.mRanked && !settings.mCollisions && !settings.mAIOpponents &&
                settings.mMinNumPlayers == 7 && settings.mPrivateRace)
        << "nothing is written from the hub";
    EXPECT_EQ(hub.GetExitPoint(), 1);
    EXPECT_TRUE(mRig.QueuedPushes().empty());
}

TEST_F(RaceDayTest, AFreeStyleHubTakesTheLeadAwayAndLocksEveryRow) {
    // Set before the flow is constructed, because the constructor already decides who leads: the
    // check below comes before Start.
    DALTest::SetInt(DALHub::INT_IS_FREESTYLE, 1);
    Settings hub(&mRig.mRoot, 2, FERaceDaySettingsStateManager::ORIGIN_HUB, true, true);
    EXPECT_FALSE(hub.GetIsPlayerLeader());
    // Empties the record of package messages, so the one looked for below comes from opening this
    // screen.
    mRig.TakePackageMessages();
    FERaceDaySettingsScreen *s = Open(hub);
    ASSERT_NE(s, nullptr);
    for (int r = 0; r < 5; ++r)
        EXPECT_TRUE(s->GetLocked(r)) << r;
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), bStringHash("UNHIGHLIGHT")));
    // With every row locked neither search finds a row, and neither loops.
    EXPECT_EQ(s->FindNextUnlockedPos(), s->GetSelectedSettingIndex());
    EXPECT_EQ(s->FindPrevUnlockedPos(), s->GetSelectedSettingIndex());
    // Bit 0 of the flags hides an object, so the part for leaders must have it set.
    EXPECT_NE(FE::Object::FindObject(kPkg, FERaceDaySettingsScreen::kLeaderOnly)->Flags & 1u, 0u);
    EXPECT_EQ(Play([&] { s->NotificationMessage(PAD_DOWN, nullptr, 0, 0); }).Count, 0)
        << "no sounds for a player who does not lead";
    // From the map the flag holds.
    DALTest::SetInt(DALHub::INT_IS_FREESTYLE, 1);
    Settings map(&mRig.mRoot, 2, FERaceDaySettingsStateManager::ORIGIN_MAP, true, true);
    // The free-style mark is set, yet the lead passed to the constructor stays: it is taken away
    // for the hub origin alone.
    EXPECT_TRUE(map.GetIsPlayerLeader());
}

TEST_F(RaceDayTest, TheRankedWarningShowsOnce) {
    FE::Stats::FEStats::sInstance->SetStat(FE::Stats::PROFILE_RACEDAY_RANKED_WARNING_SEEN, 0.0f);
    Settings first(&mRig.mRoot, 2, FERaceDaySettingsStateManager::ORIGIN_MAP, true, true);
    FERaceDaySettingsScreen *s = Open(first);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(first.GetCurState(), FERaceDaySettingsStateManager::STATE_SETTINGS);
    // Written to the data layer directly, so that accept finds a ranked day whatever the row
    // shows.
    gTheDALManager.SetInt(INT_RACEDAY_GAME_TYPE, 1);
    first.HandlePadAccept();
    EXPECT_EQ(first.GetCurState(), FERaceDaySettingsStateManager::STATE_RANKED_WARNING);
    // The warning is marked as seen when it appears, not when it is answered.
    EXPECT_EQ(DALInt(INT_CAREER_RACEDAY_RANKED_WARNING_SEEN), 1);
    // Answering the warning ends the flow with the same exit as an accept without a warning.
    first.HandleButtonPressed(0);
    EXPECT_EQ(first.GetExitPoint(), 1);

    // The first flow's screen is still open, so this one starts on it and the test builds no
    // other. The mark in the profile is what the two flows share.
    Settings second(&mRig.mRoot, 2, FERaceDaySettingsStateManager::ORIGIN_MAP, true, true);
    second.Start();
    second.HandleScreenConstructed();
    gTheDALManager.SetInt(INT_RACEDAY_GAME_TYPE, 1);
    second.HandlePadAccept();
    EXPECT_EQ(second.GetExitPoint(), 1) << "seen once: the second accept exits at once";
    EXPECT_NE(second.GetCurState(), FERaceDaySettingsStateManager::STATE_RANKED_WARNING);
}

TEST_F(RaceDayTest, OptionsStepWithWrapAndReachTheDataLayer) {
    Settings flow(&mRig.mRoot, 2, FERaceDaySettingsStateManager::ORIGIN_MAP, true, true);
    FERaceDaySettingsScreen *s = Open(flow);
    ASSERT_NE(s, nullptr);
    // Entry 2 starts ranked: AI opponents, collisions and private race stay locked.
    EXPECT_EQ(s->GetSelectedSettingIndex(), 0);
    EXPECT_EQ(Data(1), "RANKED");
    // A ranked day fixes these three, while the game type (row 0) and the number of players (row
    // 3) can be changed.
    for (int r : {1, 2, 4})
        EXPECT_TRUE(s->GetLocked(r)) << r;
    // Unranked through the row's own step: every row opens.
    s->ScrollLeft();
    ASSERT_FALSE(mRig.mRoot.Selected.empty());
    // The step went to the rig's root and not to the flow, so the test passes it on by hand.
    // Storing it also refreshes the screen, which is where the new text and the opened locks come
    // from.
    flow.HandleOptionSelected(mRig.mRoot.Selected.back().first, FEStateManager::PAD_BUTTON_UNDEFINED);
    EXPECT_EQ(DALInt(INT_RACEDAY_GAME_TYPE), 0);
    EXPECT_EQ(Data(1), "UNRANKED");
    for (int r = 0; r < 5; ++r)
        EXPECT_FALSE(s->GetLocked(r)) << r;
    // A refused step keeps the position, with its sound.
    EXPECT_EQ(Play([&] { s->NotificationMessage(PAD_UP, nullptr, 0, 0); }).Id, 21);
    EXPECT_EQ(Play([&] { s->NotificationMessage(PAD_DOWN, nullptr, 0, 0); }).Id, 5);
    ASSERT_EQ(s->GetSelectedSettingIndex(), 1);
    // Row 1 (AI opponents: off, on) stands on "on" after the defaults.
    ASSERT_EQ(s->mpOptions[1].size(), 2u);
    // Option 1 is "on" because the defaults for entry 2 turn the AI opponents on, and going
    // unranked did not change that.
    EXPECT_EQ(s->GetSelectedOption(1), 1);
    s->ScrollRight();
    EXPECT_EQ(s->GetSelectedOption(1), 0) << "right on the last option shows the first";
    EXPECT_EQ(Data(2), "OFF %d%s") << "the text as it stands";
    // The step is reported as a selection (here to the test's root, which
    // stands first in the chain), which the flow stores.
    ASSERT_FALSE(mRig.mRoot.Selected.empty());
    // The selection carries the index of the option, 0 for "off", and not the row. The flow takes
    // the row from the screen.
    EXPECT_EQ(mRig.mRoot.Selected.back().first, 0u);
    EXPECT_EQ(mRig.mRoot.Selected.back().second, FEStateManager::PAD_BUTTON_UNDEFINED);
    flow.HandleOptionSelected(mRig.mRoot.Selected.back().first, FEStateManager::PAD_BUTTON_UNDEFINED);
    EXPECT_EQ(DALInt(INT_RACEDAY_AI_OPPONENTS), 0);
    // From index 0, left goes to index 1, the last of the two. Unlike the rows, options have no
    // end that refuses a step.
    s->ScrollLeft();
    EXPECT_EQ(s->GetSelectedOption(1), 1) << "left on the first shows the last";
    // The row numbers of locks: 7 stands for row 0, a negative row for none.
    s->SetLocked(7, true);
    EXPECT_TRUE(s->GetLocked(0));
    s->SetLocked(-3, true);
    s->SetVisible(-1, false);
    EXPECT_FALSE(s->GetLocked(4));
}

TEST_F(RaceDayTest, AStoredValueWithoutAnOptionStopsTheRefresh) {
    Settings flow(&mRig.mRoot, 2, FERaceDaySettingsStateManager::ORIGIN_MAP, true, true);
    FERaceDaySettingsScreen *s = Open(flow);
    ASSERT_NE(s, nullptr);
    // The text is kept before it is overwritten, and is checked at the end to show that the screen
    // had been drawn.
    const std::string shown = Data(1);
    // A mark in row 0: any drawing by the refresh would replace it.
    FE::String::Printf(kPkg, FEHashUpper("SCROLL_DATA_1"), "{0:s}", "unchanged");
    // The values stand in row order. 99 is not among the players' options 2 to 8, while the other
    // four are valid. Row 0 comes before the bad one and still must not be drawn.
    int values[5] = {0, 0, 0, 99, 0};
    s->Refresh(values);
    EXPECT_EQ(Data(1), "unchanged") << "nothing is drawn";
    // The same values with 8 in place of 99, so the bad value alone had stopped the refresh. Row 3
    // then shows "8", which Data counts as 4.
    int good[5] = {0, 0, 0, 8, 0};
    s->Refresh(good);
    EXPECT_EQ(Data(1), "UNRANKED");
    EXPECT_EQ(Data(4), "8");
    EXPECT_EQ(shown, "RANKED");
}

TEST_F(RaceDayTest, TheListsOfBothFormsAndTheirStoredValues) {
    using Option = std::pair<std::string, int>;
    // Turns a list into pairs of text and value, which can be compared whole, order included.
    auto options = [](const FESettingsList &list) {
        std::vector<Option> out;
        for (const FESettingsListOption &o : list)
            out.emplace_back(o.mString, o.mData);
        return out;
    };
    FESettingsList lists[5];
    // An entry left from before: the full command must clear a list before filling it, or the
    // players' options would begin with this one.
    lists[3].push_back(FESettingsListOption{"stale", 1});
    DALRaceDayCommands::GetRaceDaySettingsScreenOptions full(lists);
    gTheDALManager.HandleCommand(&full, -1);
    // Two rows share these options. The text with the percent signs must come through as it is,
    // not be read as a format.
    const std::vector<Option> offOn{{"OFF %d%s", 0}, {"ON", 1}};
    EXPECT_EQ(options(lists[0]), (std::vector<Option>{{"UNRANKED", 0}, {"RANKED", 1}}));
    EXPECT_EQ(options(lists[1]), offOn);
    EXPECT_EQ(options(lists[2]), offOn);
    EXPECT_EQ(options(lists[3]),
              (std::vector<Option>{{"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}}));
    EXPECT_EQ(options(lists[4]), (std::vector<Option>{{"NO", 0}, {"YES", 1}}));
    // The split-screen form refills list 0 only.
    DALRaceDayCommands::GetRaceDaySettingsScreenOptionsSD plain(lists);
    // Uses the lists the full command filled. List 0 changes from the game types to off and on,
    // and the seven entries of list 3 stay.
    gTheDALManager.HandleCommand(&plain, -1);
    EXPECT_EQ(options(lists[0]), offOn);
    EXPECT_EQ(lists[3].size(), 7u);

    // The stored values in row order; the split-screen form writes the AI opponents alone.
    DALTest::EnsureProfile().mRaceDaySettings = {true, false, true, 6, true};
    // None of the stored values is -1, so a -1 left over shows a row that was not written.
    int values[5] = {-1, -1, -1, -1, -1};
    DALRaceDayCommands::GetRaceDaySettingsScreenData data(values);
    gTheDALManager.HandleCommand(&data, -1);
    // Row order differs from the order of the fields: game type, AI opponents, collisions,
    // players, private. The AI opponents' 1 therefore stands before the collisions' 0.
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{1, 1, 0, 6, 1}));
    int split[5] = {-1, -1, -1, -1, -1};
    DALRaceDayCommands::GetRaceDaySettingsScreenDataSD plainData(split);
    gTheDALManager.HandleCommand(&plainData, -1);
    EXPECT_EQ(std::vector<int>(split, split + 5), (std::vector<int>{1, -1, -1, -1, -1}));
}

TEST_F(RaceDayTest, ThePlainFormsRowIsTheAIOpponents) {
    Settings flow(&mRig.mRoot, 0, FERaceDaySettingsStateManager::ORIGIN_MAP, true, false);
    // The plain form never pushes its screen; the screen is built here.
    ASSERT_NE(mRig.Push(kPkg), nullptr);
    // Start is left out because the plain form would end in it. This call alone gives the screen
    // its rows.
    flow.HandleScreenConstructed();
    FERaceDaySettingsScreen *s = FERaceDaySettingsScreen::spInstance;
    ASSERT_NE(s, nullptr);
    // The plain form has a single row. Row 0 means the AI opponents here and the game type in the
    // full form, so the same option index is stored under another setting.
    EXPECT_TRUE(s->GetVisible(0));
    EXPECT_FALSE(s->GetVisible(1));
    flow.HandleOptionSelected(0, FEStateManager::PAD_BUTTON_UNDEFINED);
    EXPECT_EQ(DALInt(INT_RACEDAY_AI_OPPONENTS), 0);
    // Both options are tried, since one alone could match a value that was already stored.
    flow.HandleOptionSelected(1, FEStateManager::PAD_BUTTON_UNDEFINED);
    EXPECT_EQ(DALInt(INT_RACEDAY_AI_OPPONENTS), 1);
}

TEST_F(RaceDayTest, ThePreviewScreenStreamsItsPicture) {
    ASSERT_TRUE(mRig.AddSample("FE_ShareRaceDayPreview.fng"));
    FEPackage *p = mRig.Push("FE_ShareRaceDayPreview.fng");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(FERaceDayMoreInfoScreen::spInstance, nullptr);
    // The handle is read while the screen exists, because the instance pointer is null once it is
    // popped.
    const int handle = FERaceDayMoreInfoScreen::spInstance->GetStreamedIconHandle();
    EXPECT_NE(FEStreamedIcon::Get(handle), nullptr);
    mRig.Pop(p);
    EXPECT_EQ(FERaceDayMoreInfoScreen::spInstance, nullptr);
    // The screen gives its icon back when it goes, so the old handle must find nothing.
    EXPECT_EQ(FEStreamedIcon::Get(handle), nullptr);
}

} // namespace
