// The race day's screens on the sample disc's packages: the hub screen's
// score bar, damage gauge, raced marks and preview, the progress screen,
// the reward markers, the reward car, the repair screen and the
// celebration.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Support/DALSupport.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/MenuScreens/Common/FEStreamedIcon.hpp"
#include "Frontend/MenuScreens/Hub/FEHubChallengeCarRewardScreen.hpp"
#include "Frontend/MenuScreens/Hub/FEHubProgress.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/MenuScreens/Hub/FEMarkerSelectionScreen.hpp"
#include "Frontend/MenuScreens/Hub/FeFESdominate.hpp"
#include "Frontend/MenuScreens/Hub/FeForcedCarRepairScreen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Controls;

// The fixture loads the sample packages, and each test opens a screen through the rig, feeds it
// data or pad messages and reads the result back from the package's objects. Results show up as
// visibility, running scripts, text, texture coordinates, queued messages and sounds. Many objects
// are addressed by hash alone. Some state outlives a screen, such as the marker manager, the
// stored career values and the sound counters, so tests that use it set it, reset it or compare it
// with an earlier reading.
constexpr const char *kHub = "FEHubOnline.fng";
constexpr unsigned kWinBar = 0xB23FC76Au;
constexpr unsigned kDominateBar = 0xFD10FF86u;
constexpr unsigned kWinGroup = 0x3D3582F4u;
constexpr unsigned kWinFigure = 0xA148A926u;
constexpr unsigned kDominateFigure = 0x86B8AA09u;
constexpr unsigned kCrownDefault = 0x86F72F5Cu;
constexpr unsigned kCrownDominate = 0x271D8BECu;

// Bit 0 of Flags marks an object as hidden. An object that is not found also counts as not
// visible.
bool Visible(const char *pkg, unsigned hash) {
    const FEObject *o = FE::Object::FindObject(pkg, hash);
    return o && (o->Flags & 1u) == 0;
}

bool ScriptIs(const char *pkg, unsigned hash, const char *script) {
    return FE::Object::IsScriptSet(pkg, hash, FEHashUpper(script));
}

bool ScriptIs(const char *pkg, const std::string &name, const char *script) {
    return ScriptIs(pkg, FEHashUpper(name.c_str()), script);
}

// The bars fill by sliding their texture: the left u is kBarSlide when a bar is empty and 0 when
// it is full, so this one number tells how far a bar has come.
float LeftU(unsigned hash) {
    float u = -1.0f, v = 0.0f;
    FE::Object::GetTopLeftUV(FE::Image::FindImage(kHub, hash), u, v);
    return u;
}

// The sample disc's seven hub packages with their screens' texts.
class HubScreens : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *name : {"FeSharedLib.fng", "FEHubOnline.fng", "FEHubProgress.fng",
                                 "FEMarkerSelection.fng", "FE_SelectRewardCar.fng",
                                 "FEHubForcedCarRepair.fng", "FESdominate.fng", "FESSHubWinDialog.fng"})
            ASSERT_TRUE(mRig.AddSample(name)) << name;
    }
    // Pushes a package; its screen comes from the factory's row.
    template <class Screen> Screen *Open(const char *name) {
        // EXPECT is used because a gtest ASSERT can't return from a function that yields a value.
        // On failure the caller gets null, which is why most tests check the pointer with
        // ASSERT_NE before using it.
        EXPECT_NE(mRig.Push(name), nullptr) << name;
        auto *screen = dynamic_cast<Screen *>(mRig.Screen(name));
        EXPECT_NE(screen, nullptr) << name << " has another screen class";
        return screen;
    }
    // The formats the screens fill in, keyed by label hash. With 4 repair markers the third gives
    // x4, and with 750 the fourth gives You get $750. Declared before the rig, the texts are also
    // destroyed after it, so they are there as long as any screen is.
    Texts mTexts{{LanguageWriter::MakeLabel(0x62C864E4u, u"DAMAGE"),
                  LanguageWriter::MakeLabel(0xE97F5CFCu, u"${0:d}"),
                  LanguageWriter::MakeLabel(0xD6245D5Cu, u"x{0:d}"),
                  LanguageWriter::MakeLabel(0xEAD7915Du, u"You get ${0:d}"),
                  LanguageWriter::MakeLabel(0xBD60322Eu, u"CASH")}};
    Rig mRig;
    // The bars' textures, whose width the texture window is measured in.
    Drawing::Loaded mBars{
        {Drawing::White("HUB_BAR_WIN", 256, 16), Drawing::White("HUB_BAR_DOMINATE", 256, 16)}, {}};
};

// Each of these screen classes publishes its live object in a static pointer, so comparing Open's
// result with that pointer checks both the factory's class and the registration.
TEST_F(HubScreens, EveryHubPackageGetsItsScreenAndTheInstancesFollowTheScreens) {
    FEHubScreen *hub = Open<FEHubScreen>(kHub);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(FEHubScreen::spInstance, hub);
    ASSERT_NE(hub->GetScoreBar(), nullptr);
    EXPECT_EQ(Open<FEHubProgress>("FEHubProgress.fng"), FEHubProgress::spInstance);
    EXPECT_EQ(Open<FeMarkerSelectionScreen>("FEMarkerSelection.fng"), FeMarkerSelectionScreen::mInstance);
    EXPECT_EQ(Open<FEHubChallengeCarRewardScreen>("FE_SelectRewardCar.fng"),
              FEHubChallengeCarRewardScreen::sInstance);
    EXPECT_EQ(Open<FeForcedCarRepairScreen>("FEHubForcedCarRepair.fng"), FeForcedCarRepairScreen::mInstance);
    EXPECT_EQ(Open<FeFESdominate>("FESdominate.fng"), FeFESdominate::mInstance);
    EXPECT_NE(mRig.Push("FESSHubWinDialog.fng"), nullptr);
    // The reward car screen's logos are streamed icons on the package's images.
    EXPECT_NE(FEHubChallengeCarRewardScreen::sInstance->GetStreamedIconHandle(0), 0);
    // Popping the hub's package destroys its screen and clears the pointer, even with other
    // packages pushed after it.
    mRig.Pop(FEHubScreen::spInstance->GetPackage());
    EXPECT_EQ(FEHubScreen::spInstance, nullptr);
}

TEST_F(HubScreens, TheScoreBarsMarksAndFiguresFollowTheThresholds) {
    FEHubScreen *hub = Open<FEHubScreen>(kHub);
    ASSERT_NE(hub, nullptr);
    // A null winFigure means the screen must not write that text at all, so the placeholder has to
    // survive.
    struct Case {
        int score, win, dominate;
        bool winBar, dominateBar, winMark;
        const char *winFigure, *dominateFigure;
    };
    const Case cases[] = {
        {30, 50, 100, true, false, true, "50", "100"},
        {70, 50, 100, true, true, true, "50", "100"},
        // A win threshold at or above the dominate one is none.
        {70, 100, 100, false, true, false, nullptr, "100"},
        {70, 150, 100, false, true, false, nullptr, "100"},
        // No score: no bars, the threshold still shows.
        {0, 50, 100, false, false, true, "50", "100"},
        // Above the threshold the figure is the score.
        {140, 50, 100, true, true, true, "50", "140"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << "/" << c.win << "/" << c.dominate);
        // Both are put into a known state before each row. The group starts visible, so a row
        // expecting no mark proves that the screen hid it, and the dash shows whether the win
        // figure was written.
        FE::Object::SetVisible(kHub, kWinGroup);
        FE::String::Printf(kHub, kWinFigure, "{0:s}", "-");
        hub->UpdateScoreWinDominateInfo(c.score, c.win, c.dominate, FEHubBarWidget::CROWNSTATUS_NONE);
        EXPECT_EQ(Visible(kHub, kWinBar), c.winBar);
        EXPECT_EQ(Visible(kHub, kDominateBar), c.dominateBar);
        EXPECT_EQ(Visible(kHub, kWinGroup), c.winMark);
        EXPECT_EQ(TextOf(kHub, kWinFigure), c.winFigure ? c.winFigure : "-");
        EXPECT_EQ(TextOf(kHub, kDominateFigure), c.dominateFigure);
    }
}

TEST_F(HubScreens, TheWinMarkSitsAtItsShareOfTheBar) {
    FEHubScreen *hub = Open<FEHubScreen>(kHub);
    ASSERT_NE(hub, nullptr);
    float left = 0, top = 0, end = 0, y = 0;
    FE::Object::GetTopLeft(FE::Object::FindObject(kHub, 0x75C56F86u), left, top);
    FE::Object::GetCenter(FE::Object::FindObject(kHub, 0x0A1996C9u), end, y);
    // The bar must have some length, or every share of it would fall on the same point and the
    // check would prove nothing.
    ASSERT_LT(left, end);
    // A win threshold of 25 against 100 puts the mark at a quarter of the bar; the score of 10
    // plays no part in its place.
    hub->UpdateScoreWinDominateInfo(10, 25, 100, FEHubBarWidget::CROWNSTATUS_NONE);
    float x = 0;
    FE::Object::GetCenter(FE::Object::FindObject(kHub, kWinGroup), x, y);
    EXPECT_FLOAT_EQ(x, left + 0.25f * (end - left));
}

TEST_F(HubScreens, AScoreAboveDominateFillsTheBarWholeAndPlaysTheCrown) {
    FEHubScreen *hub = Open<FEHubScreen>(kHub);
    ASSERT_NE(hub, nullptr);
    FEHubBarWidget *bar = hub->GetScoreBar();
    // With a threshold of 200 each step is worth 10 points, so ten messages reach 100 and half the
    // slide, and twenty fill the bar. The win threshold is 40 of 200, a fifth, so the win bar
    // stops with 0.8 of its slide left.
    hub->UpdateScoreWinDominateInfo(250, 40, 200, FEHubBarWidget::CROWNSTATUS_JUST_DOMINATED);
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEHubBarWidget::kDominatedMessage));
    EXPECT_FALSE(bar->IsAnimationDone());
    // Steps of 5 % of the threshold, one per message the screen gets.
    int messages = 0;
    // The cap of 100 ends the loop if the animation never finishes; the count is then wrong and
    // the check on 21 fails.
    while (!bar->IsAnimationDone() && messages < 100) {
        hub->NotificationMessage(0x12345678u, nullptr, 0, 0);
        ++messages;
        if (messages == 10) {
            EXPECT_EQ(bar->GetScoreCurrent(), 100);
            EXPECT_FLOAT_EQ(LeftU(kDominateBar), 0.5f * FEHubBarWidget::kBarSlide);
            // Halfway through, the crown must not be playing yet, under either script.
            EXPECT_FALSE(ScriptIs(kHub, kCrownDominate, "ANIMATE") ||
                         FE::Object::IsScriptSet(kHub, kCrownDominate, FEHubBarWidget::kCrownAnimate));
        }
    }
    EXPECT_EQ(messages, 21) << "20 steps fill the bar, the next starts the crown";
    EXPECT_FLOAT_EQ(LeftU(kDominateBar), 0.0f);
    float u = 0, v = 0;
    FE::Object::GetBottomRightUV(FE::Image::FindImage(kHub, kDominateBar), u, v);
    EXPECT_FLOAT_EQ(u, FEHubBarWidget::kBarWidthUV);
    // The win bar stops at its own share.
    EXPECT_FLOAT_EQ(LeftU(kWinBar), 0.8f * FEHubBarWidget::kBarSlide);
    // The dominate crown plays and the default one is hidden, so the two don't show together.
    EXPECT_TRUE(FE::Object::IsScriptSet(kHub, kCrownDominate, FEHubBarWidget::kCrownAnimate));
    EXPECT_TRUE(ScriptIs(kHub, kCrownDefault, "HIDE"));
    // Once done the bar stays.
    const int reached = bar->GetScoreCurrent();
    hub->NotificationMessage(0x12345678u, nullptr, 0, 0);
    EXPECT_EQ(bar->GetScoreCurrent(), reached);
    // The counter may lie past the threshold of 200, but never past the score of 250 it counts
    // towards.
    EXPECT_LE(reached, 250);
}

TEST_F(HubScreens, ADominateThresholdOfZeroLeavesTheBarsEmptyWithoutDividing) {
    FEHubScreen *hub = Open<FEHubScreen>(kHub);
    ASSERT_NE(hub, nullptr);
    // The two scores cover both bad divisions: 0 / 0 would give a NaN and 30 / 0 an infinity, and
    // either would end up in the texture coordinates.
    for (int score : {0, 30}) {
        SCOPED_TRACE(score);
        hub->UpdateScoreWinDominateInfo(score, 0, 0, FEHubBarWidget::CROWNSTATUS_JUST_DOMINATED);
        EXPECT_FALSE(Visible(kHub, kWinGroup));
        // With a threshold of 0 the figure shown is the score itself, 0 or 30.
        EXPECT_EQ(TextOf(kHub, kDominateFigure), std::to_string(score));
        for (int i = 0; i < 5; ++i)
            hub->NotificationMessage(0x12345678u, nullptr, 0, 0);
        // The animation must still come to an end, although there is nothing to fill.
        EXPECT_TRUE(hub->GetScoreBar()->IsAnimationDone());
        EXPECT_FLOAT_EQ(LeftU(kDominateBar), FEHubBarWidget::kBarSlide) << "empty, and a number";
        EXPECT_FALSE(std::isnan(LeftU(kWinBar)));
    }
}

TEST_F(HubScreens, TheBarCountsUpToTheLargestScoresWithoutWrapping) {
    FEHubScreen *hub = Open<FEHubScreen>(kHub);
    ASSERT_NE(hub, nullptr);
    const int top = std::numeric_limits<int>::max();
    // In whole numbers 5 % of the largest int is 107374182, and twenty such steps make 2147483640,
    // 7 short of the top. A further unchecked step would run past the range of int and wrap.
    hub->UpdateScoreWinDominateInfo(top, 0, top, FEHubBarWidget::CROWNSTATUS_NONE);
    // Thirty messages are more than the 21 a full bar takes, so steps after the end are covered
    // too.
    for (int i = 0; i < 30; ++i)
        hub->NotificationMessage(0x12345678u, nullptr, 0, 0);
    EXPECT_EQ(hub->GetScoreBar()->GetScoreCurrent(), top);
    EXPECT_TRUE(hub->GetScoreBar()->IsAnimationDone());
    EXPECT_FLOAT_EQ(LeftU(kDominateBar), 0.0f);
    // A negative score leaves the bar empty.
    hub->UpdateScoreWinDominateInfo(-40, 0, 100, FEHubBarWidget::CROWNSTATUS_NONE);
    // One step is enough to show that a score below zero doesn't push the bar past its empty
    // position.
    hub->NotificationMessage(0x12345678u, nullptr, 0, 0);
    EXPECT_FLOAT_EQ(LeftU(kDominateBar), FEHubBarWidget::kBarSlide);
}

TEST_F(HubScreens, RacedMarksStopAtTheNinthEventAndSplitScreenShowsOnlyTheCheckmarks) {
    // A package with a tenth mark shows that the screen leaves it alone.
    std::vector<std::string> extra = {
        "object Group EVENT_RACED_10",    "  data Color 255 255 255 255", "  data Size 1 1 1", "endobject",
        "object Group RACE_CHECKMARK_10", "  data Color 255 255 255 255", "  data Size 1 1 1", "endobject"};
    FEHubScreen *hub = Open<FEHubScreen>(kHub);
    ASSERT_NE(hub, nullptr);
    // Eleven events are two more than the screen marks, and they are numbered from 0 while the
    // objects count from 1: the event at index 2, the only one not raced, belongs to mark 3.
    for (int i = 0; i < 11; ++i) {
        FEHubScreen::TrackInfo t;
        t.HasRaced = i != 2;
        t.PlayerScore = 100u + static_cast<unsigned>(i);
        hub->GetTrackInfoVector().push_back(t);
    }
    hub->ShowEventsFlyInfos();
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        const char *expect = k == 3 ? "HIDE" : "SHOW";
        EXPECT_TRUE(ScriptIs(kHub, "EVENT_RACED_" + std::to_string(k), expect));
        EXPECT_TRUE(ScriptIs(kHub, "RACE_CHECKMARK_" + std::to_string(k), expect));
        // Mark k shows event k - 1, whose score is 100 + (k - 1), so mark 1 reads 100 and mark 9
        // reads 108. The third mark is hidden, so its score is left out.
        if (k != 3) {
            EXPECT_EQ(TextOf(kHub, FEHashUpper(("EVENT_RACED_SCORE_" + std::to_string(k)).c_str())),
                      std::to_string(99 + k));
        }
    }
    // The sample package has no tenth score, so this half can only show that the extra events do
    // no harm. The second half adds tenth objects that a wrong loop bound would reach.
    EXPECT_EQ(FE::Object::FindObject(kHub, FEHashUpper("EVENT_RACED_SCORE_10")), nullptr);
    hub->HideEventsFlyInfos();
    EXPECT_TRUE(ScriptIs(kHub, "EVENT_RACED_9", "HIDE"));

    // The same with the tenth objects present.
    mRig.Pop(hub->GetPackage());
    std::vector<std::string> lines;
    {
        std::ifstream in(std::string(std::getenv("TW_SOURCE_DIR")) + "/data/frontend/FEHubOnline.fng.txt");
        // Only the line that names the package is replaced; the rest is copied as it is. The new
        // name lets the enlarged copy stand beside the sample already registered.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line == "package FEHubOnline.fng" ? "package HubTen.fng" : line);
    }
    lines.insert(lines.end(), extra.begin(), extra.end());
    ASSERT_TRUE(mRig.Add(lines));
    ASSERT_NE(mRig.Push("HubTen.fng"), nullptr);
    // The screen is built by hand on the renamed package instead of being fetched through Open. As
    // a local it is destroyed before the fixture's rig and texts, and data outlives it as well.
    ScreenConstructorData data{"HubTen.fng", nullptr, 0};
    FEHubScreen ten(&data);
    ten.GetTrackInfoVector() = std::vector<FEHubScreen::TrackInfo>(10);
    for (FEHubScreen::TrackInfo &t : ten.GetTrackInfoVector())
        t.HasRaced = true;
    // Split screen has to be set before the marks are shown, since the mode decides which of the
    // two kinds of mark appears.
    ten.SetSplitScreen();
    ten.ShowEventsFlyInfos();
    EXPECT_TRUE(ScriptIs("HubTen.fng", "RACE_CHECKMARK_9", "SHOW"));
    EXPECT_FALSE(ScriptIs("HubTen.fng", "RACE_CHECKMARK_10", "SHOW"));
    EXPECT_FALSE(ScriptIs("HubTen.fng", "EVENT_RACED_1", "SHOW")) << "split screen shows no scores";
}

TEST_F(HubScreens, TheDamageGaugeFillsItsSegmentsAndSplitScreenKeepsATotalledCarAtTwo) {
    // The stored marker count and damage are set before the screen opens. The count of 4 comes
    // back as the x4 texts.
    DALTest::SetInt(INT_NUM_REPAIR_MARKERS, 4);
    DALTest::SetInt(DAL_CAREER_DAMAGE_CURRENTCAR, 3);
    FEHubScreen *hub = Open<FEHubScreen>(kHub);
    ASSERT_NE(hub, nullptr);
    for (int damage = 0; damage <= 3; ++damage) {
        // The second argument picks the gauge: 0 uses bars 1 to 3, and 1 uses bars 7 to 9 further
        // down. A bar is filled when its number is not above the damage, so damage 2 fills bars 1
        // and 2 and leaves 3 unfilled.
        hub->UpdateDamageLevel(damage, 0);
        for (int bar = 1; bar <= 3; ++bar)
            EXPECT_TRUE(
                ScriptIs(kHub, "DAMAGE_BAR_" + std::to_string(bar), bar <= damage ? "FILLED" : "UNFILLED"))
                << damage << " " << bar;
    }
    EXPECT_EQ(TextOf(kHub, 0x2F71C441u), "x4");
    int stored = -1;
    gTheDALManager.GetInt(DAL_CAREER_DAMAGE_CURRENTCAR, stored, 1);
    // Read before SetSplitScreen, to show that the full damage of 3 alone does not change the
    // stored value.
    EXPECT_EQ(stored, 3) << "outside split screen a totalled car stays totalled";
    hub->SetSplitScreen();
    // Damage 3 is brought down to 2 in the gauge and in the stored value alike: the third bar
    // stays unfilled and the stored 3 becomes 2.
    hub->UpdateDamageLevel(3, 1);
    EXPECT_TRUE(ScriptIs(kHub, "DAMAGE_BAR_7", "FILLED"));
    EXPECT_TRUE(ScriptIs(kHub, "DAMAGE_BAR_8", "FILLED"));
    EXPECT_TRUE(ScriptIs(kHub, "DAMAGE_BAR_9", "UNFILLED"));
    gTheDALManager.GetInt(DAL_CAREER_DAMAGE_CURRENTCAR, stored, 1);
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(TextOf(kHub, FEHashUpper("HEADER_REPAIR_NUMBER_2")), "x4");
    // The stored values outlive the screen, so they are cleared to keep them out of later tests.
    DALTest::ClearInt(DAL_CAREER_DAMAGE_CURRENTCAR);
    DALTest::ClearInt(INT_NUM_REPAIR_MARKERS);
}

TEST_F(HubScreens, TheTrackPreviewShowsItsIconOnlyWhileThePanelIsUp) {
    FEHubScreen *hub = Open<FEHubScreen>(kHub);
    ASSERT_NE(hub, nullptr);
    FEHubScreen::TrackInfo t;
    std::snprintf(t.RouteData, sizeof t.RouteData, "%s", "L6R CIRCUIT");
    t.RecordPoints = 4200;
    hub->GetTrackInfoVector().push_back(t);
    // The icon is hidden first, so the next check proves that giving it a texture while no panel
    // is up does not show it.
    hub->HideTrackPreviewIcon();
    hub->DisplayTrackPreviewIcon(0xABCDu);
    EXPECT_FALSE(Visible(kHub, FEHubScreen::kTrackPreviewIcon)) << "no panel yet";
    // The count is taken before both refreshes. One more at the end therefore means that the
    // refused index 1 made no sound and index 0 made exactly one.
    const int triggers = FESound::sTriggerCount;
    hub->RefreshTrackPreview(1);
    EXPECT_FALSE(hub->IsTrackInfoVisible()) << "an index past the events does nothing";
    hub->RefreshTrackPreview(0);
    EXPECT_TRUE(hub->IsTrackInfoVisible());
    EXPECT_EQ(FESound::sTriggerCount, triggers + 1);
    EXPECT_EQ(FESound::sLastTrigger, UISND_MAIN_MAP_MENU_APPEAR);
    EXPECT_EQ(TextOf(kHub, 0xC23A23A3u), "L6R CIRCUIT");
    EXPECT_EQ(TextOf(kHub, 0x501DD5D7u), "4,200");
    EXPECT_TRUE(ScriptIs(kHub, 0x66C057BAu, "HIDE"));
    // A texture hash of 0 hides the icon even while the panel is up, and a later hash that isn't 0
    // brings it back.
    hub->DisplayTrackPreviewIcon(0);
    EXPECT_FALSE(Visible(kHub, FEHubScreen::kTrackPreviewIcon));
    hub->DisplayTrackPreviewIcon(0xABCDu);
    EXPECT_TRUE(Visible(kHub, FEHubScreen::kTrackPreviewIcon));
    // The toggle switches to the comparison view. Hiding the panel must end that view as well, or
    // the next panel would open in it.
    hub->ToggleTrackDisplayGroup();
    EXPECT_TRUE(hub->IsCompareTrackPreviewShown());
    hub->SetTrackPreviewVisibility(false);
    EXPECT_FALSE(hub->IsCompareTrackPreviewShown());
    EXPECT_FALSE(Visible(kHub, FEHubScreen::kTrackPreviewIcon));
    EXPECT_EQ(FESound::sLastTrigger, UISND_MAIN_MAP_MENU_DISAPPEAR);
}

TEST_F(HubScreens, TheProgressHeaderNamesTheBestReached) {
    FEHubProgress *screen = Open<FEHubProgress>("FEHubProgress.fng");
    ASSERT_NE(screen, nullptr);
    const char *pkg = "FEHubProgress.fng";
    // The label is looked up on every call, since Update changes it between the checks.
    auto header = [&] { return FE::String::FindString(pkg, 0x6AF9734Cu)->LabelHash; };
    // The first three numbers are score, win and dominate thresholds: 50 - 30 leaves 20 to win and
    // 100 - 30 leaves 70 to dominate. The fourth, 80, is shown as given.
    screen->Update({30, 50, 100, 80}, false);
    EXPECT_EQ(header(), 0x6984B5B7u);
    EXPECT_EQ(TextOf(pkg, 0x48E22B08u), "20");
    EXPECT_EQ(TextOf(pkg, 0x5039D68Bu), "70");
    EXPECT_EQ(TextOf(pkg, 0xB5B110D6u), "80");
    // A score of 60 is past 50 but not 100, so the header and the object shown are those of a win.
    screen->Update({60, 50, 100, 80}, false);
    EXPECT_EQ(header(), 0x93613905u);
    EXPECT_TRUE(ScriptIs(pkg, 0x413AC5F1u, "SHOW"));
    screen->Update({120, 50, 100, 120}, false);
    EXPECT_EQ(header(), 0xCE45A946u);
    EXPECT_TRUE(ScriptIs(pkg, 0x9ACB14D4u, "SHOW"));
    // The second argument hides the win object even though the score is past both thresholds,
    // while the header stays the same.
    screen->Update({120, 50, 100, 120}, true);
    EXPECT_TRUE(ScriptIs(pkg, 0x413AC5F1u, "HIDE"));
    EXPECT_EQ(header(), 0xCE45A946u);
}

// The marker manager and the career's cash as the game has them.
class MarkerScreens : public HubScreens {
protected:
    void SetUp() override {
        HubScreens::SetUp();
        DALTest::EnsureMemcard();
        // The manager is one object shared by all tests, so it is reset here and again in
        // TearDown.
        FEMarkerManager::sInstance->Default();
        gTheDALManager.SetInt(DAL_CAREER_CASH, 1000);
    }
    void TearDown() override {
        FEMarkerManager::sInstance->Default();
        gTheDALManager.SetInt(DAL_CAREER_CASH, 0);
    }
    // Place 2 is left at its default, so the row has a gap: the markers stand at places 0, 1 and
    // 3. The tests rely on this to tell a marker's place from its index in the screen's list.
    static FeMarkerSelectionScreen::ScreenData Markers(FeMarkerSelectionScreen::eReasonToDisplay reason,
                                                       int cash) {
        FeMarkerSelectionScreen::ScreenData d;
        d.reasonToDisplay = reason;
        d.allMarkers[0] = {FEMarkerManager::MARKER_FREEREPAIR, 0, 0};
        d.allMarkers[1] = {FEMarkerManager::MARKER_CASH, 750, 0};
        d.allMarkers[3] = {FEMarkerManager::MARKER_FREECAR, 0, 0};
        d.cashRewardHub = cash;
        return d;
    }
    static int Cash() {
        // The -1 is a balance no test expects, so a read that writes nothing would show up as a
        // wrong amount.
        int cash = -1;
        gTheDALManager.GetInt(DAL_CAREER_CASH, cash);
        return cash;
    }
};

TEST_F(MarkerScreens, TheWonScreenOffersItsMarkersAndRemembersThePlaceChosen) {
    FeMarkerSelectionScreen *screen = Open<FeMarkerSelectionScreen>("FEMarkerSelection.fng");
    ASSERT_NE(screen, nullptr);
    screen->Init(Markers(FeMarkerSelectionScreen::REASON_WIN, 0));
    // The empty place 2 makes no entry, so three can be chosen.
    ASSERT_EQ(screen->GetNumData(), 3);
    EXPECT_EQ(screen->GetSelectedIndex(), 0);
    screen->NotificationMessage(PAD_RIGHT, nullptr, 0, 0);
    EXPECT_EQ(screen->GetSelectedIndex(), 1);
    EXPECT_EQ(screen->GetIndexHighlighted(), 1);
    const Played p = Play([&] { screen->NotificationMessage(PAD_ACCEPT, nullptr, 0, 0); });
    EXPECT_EQ(p.Name, FEHash("SOUND_HUB_MARKER_SELECT"));
    // Called directly, this carries out the choice that the accept button only announced with its
    // sound.
    screen->UtilizeMarker(nullptr);
    EXPECT_TRUE(screen->IsSelectionMade());
    // The sum of cash and repair markers can equal the cash markers alone only if there are no
    // repair markers.
    EXPECT_EQ(FEMarkerManager::sInstance->GetNumMarkers(FEMarkerManager::MARKER_CASH) +
                  FEMarkerManager::sInstance->GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR),
              FEMarkerManager::sInstance->GetNumMarkers(FEMarkerManager::MARKER_CASH))
        << "the repair marker of place 0 is not given";
    const FEMarkerManager::WinScreenSelectedMarker &kept = FEMarkerManager::sInstance->GetWinSelectedMarker();
    EXPECT_EQ(kept.mIndex, 1);
    EXPECT_EQ(kept.mMarkerSelected.markerType, FEMarkerManager::MARKER_CASH);
    EXPECT_EQ(kept.mTextureHash, FEHashUpper("CASH_ICON"));
    EXPECT_EQ(TextOf("FEMarkerSelection.fng", FEHashUpper("FONT_JYX_BODY")), "You get $750");
    // The other markers can no longer be chosen.
    EXPECT_FALSE(screen->GetDatumAt(0)->IsEnabled());
    EXPECT_TRUE(screen->GetDatumAt(1)->IsEnabled());
    EXPECT_FALSE(screen->GetDatumAt(2)->IsEnabled());
    EXPECT_NE(screen->GetStreamedIconHandleSelectedItem(), 0);
    screen->ClearMarkers();
    EXPECT_EQ(screen->GetNumData(), 0);
}

TEST_F(MarkerScreens, TheDominateScreenShowsTheRememberedMarkerFaceUpAndIgnoresABadPlace) {
    FEMarkerManager::WinScreenSelectedMarker kept = {};
    kept.mMarkerSelected = {FEMarkerManager::MARKER_CASH, 750, 0};
    kept.mTextureHash = FEHashUpper("CASH_ICON");
    // Place 1 holds a marker in the row, while 7 and -1 lie outside it and must not be used as an
    // index.
    for (int place : {1, 7, -1}) {
        SCOPED_TRACE(place);
        kept.mIndex = place;
        // The remembered marker has to be stored before Init, which reads it to decide what to
        // show.
        FEMarkerManager::sInstance->SetWinSelectedMarker(kept);
        FeMarkerSelectionScreen *screen = Open<FeMarkerSelectionScreen>("FEMarkerSelection.fng");
        ASSERT_NE(screen, nullptr);
        screen->Init(Markers(FeMarkerSelectionScreen::REASON_DOMINATE, 0));
        if (place == 1) {
            // The marker remembered at place 1 is no longer on offer, so places 0 and 3 remain.
            // Their Desc values keep the original place, not the index in the list.
            ASSERT_EQ(screen->GetNumData(), 2);
            EXPECT_EQ(screen->GetDatumAt(0)->GetDesc(), 0u);
            EXPECT_EQ(screen->GetDatumAt(1)->GetDesc(), 3u);
            FEStreamedIcon *icon = FEStreamedIcon::Get(screen->GetStreamedIconHandle());
            ASSERT_NE(icon, nullptr);
            // The image names count from 1, so place 1 is shown on MARKER_2.
            EXPECT_EQ(icon->GetImage(),
                      FE::Image::FindImage("FEMarkerSelection.fng", FEHashUpper("MARKER_2")));
        } else {
            EXPECT_EQ(screen->GetNumData(), 3) << "a place outside the row is no remembered marker";
            EXPECT_EQ(screen->GetStreamedIconHandle(), 0);
            EXPECT_EQ(screen->GetWinScreenSelectedMarker().mIndex, 0);
        }
        // The dominate screen never remembers its own choice.
        screen->UtilizeMarker(nullptr);
        // The manager must still hold the place stored above, even a bad one; a dominate screen
        // that saved its own choice would have changed it.
        EXPECT_EQ(FEMarkerManager::sInstance->GetWinSelectedMarker().mIndex, place);
        mRig.Pop(screen->GetPackage());
    }
}

TEST_F(MarkerScreens, TheRaceDaysCashIsPaidWithTheMarkerOnlyWhenThereIsSome) {
    for (int cash : {0, 500}) {
        SCOPED_TRACE(cash);
        // The balance is set back for each pass, since the pass before may have paid into it.
        gTheDALManager.SetInt(DAL_CAREER_CASH, 1000);
        FeMarkerSelectionScreen *screen = Open<FeMarkerSelectionScreen>("FEMarkerSelection.fng");
        ASSERT_NE(screen, nullptr);
        screen->Init(Markers(FeMarkerSelectionScreen::REASON_WIN, cash));
        // Nothing has been moved, so the repair marker at place 0 is taken. It carries no money,
        // so any change in the balance comes from the race day's cash: 1000 stays 1000, or becomes
        // 1500.
        screen->UtilizeMarker(nullptr);
        EXPECT_EQ(Cash(), 1000 + cash);
        mRig.Pop(screen->GetPackage());
    }
}

TEST_F(MarkerScreens, APerformancePartIsDescribedOnlyWhenItsPackageIsKnown) {
    // These labels are added for this test only. The slot's name is reached through the stored
    // value 0x555 set below, which is the hash of the ENGINE label.
    Texts texts({LanguageWriter::MakeLabel(0x1D541FE6u, u"Level {0:d} {1:s} for [{2:s}]"),
                 LanguageWriter::MakeLabel(0x555u, u"ENGINE")});
    DALTest::SetInt(INT_LOC_PACKAGE_SLOTID_HASH, 0x555);
    const char *pkg = "FEMarkerSelection.fng";
    for (bool known : {true, false}) {
        SCOPED_TRACE(known);
        // The reset forgets the package from the first pass; without it the second pass would
        // still find package 77.
        FEMarkerManager::sInstance->Default();
        if (known)
            FEMarkerManager::sInstance->SetPackageMarkerInfo(FEMarkerManager::BASKET_WIN, 77, {3, 2, 0x999});
        FeMarkerSelectionScreen *screen = Open<FeMarkerSelectionScreen>(pkg);
        ASSERT_NE(screen, nullptr);
        FeMarkerSelectionScreen::ScreenData d;
        // The last field, 77, is the key under which the package was registered, and the level in
        // the text comes from the package's first number, 3.
        d.allMarkers[2] = {FEMarkerManager::MARKER_PERFORMANCEPART, 5, 77};
        screen->Init(d);
        // The dash shows whether the description is written; for an unknown package it must stay.
        FE::String::Printf(pkg, FEHashUpper("FONT_JYX_BODY"), "{0:s}", "-");
        screen->UtilizeMarker(nullptr);
        // Without the hub the car has no name; the rest of the text stands.
        EXPECT_EQ(TextOf(pkg, FEHashUpper("FONT_JYX_BODY")), known ? "Level 3 ENGINE for []" : "-");
        // The remembered texture follows the same rule: the package icon when the package is
        // known, and 0 when it is not.
        EXPECT_EQ(FEMarkerManager::sInstance->GetWinSelectedMarker().mTextureHash,
                  known ? FEHashUpper("MARKER_FREE_PACKAGE") : 0u);
        mRig.Pop(screen->GetPackage());
    }
    DALTest::ClearInt(INT_LOC_PACKAGE_SLOTID_HASH);
}

TEST_F(HubScreens, TheRepairScreenMovesWithinItsCarsAndFillsTheDamageBars) {
    FeForcedCarRepairScreen *screen = Open<FeForcedCarRepairScreen>("FEHubForcedCarRepair.fng");
    ASSERT_NE(screen, nullptr);
    const char *pkg = "FEHubForcedCarRepair.fng";
    FeForcedCarRepairScreen::ScreenData &d = screen->GetScreenData();
    d.numCarsForRepair = 2;
    // The last two flags are swapped between the cars, and the callouts follow them: the first car
    // shows the marker callout and the second the cash callout.
    d.carsForRepair[0] = {0, FeForcedCarRepairScreen::DAMAGE_LEVEL2, 11, 300, true, false};
    d.carsForRepair[1] = {0, FeForcedCarRepairScreen::DAMAGE_TOTALED, 12, 900, false, true};
    d.cash = 1200;
    // The data is written straight into the screen's own structure, so nothing changes on screen
    // until this call.
    screen->RefreshDisplay();
    EXPECT_EQ(TextOf(pkg, FEHashUpper("CASH_DATA")), "$1,200");
    EXPECT_EQ(TextOf(pkg, FEHashUpper("COST_1_DATA")), "$300");
    // Level 2 fills two of the three bars, and the totalled second car fills its third as well.
    EXPECT_TRUE(ScriptIs(pkg, "DAMAGE_BAR_1_1", "FILLED"));
    EXPECT_TRUE(ScriptIs(pkg, "DAMAGE_BAR_1_2", "FILLED"));
    EXPECT_TRUE(ScriptIs(pkg, "DAMAGE_BAR_1_3", "UNFILLED"));
    EXPECT_TRUE(ScriptIs(pkg, "DAMAGE_BAR_2_3", "FILLED"));
    EXPECT_TRUE(ScriptIs(pkg, "UNDER_HIGHLIGHT_1", "HIGHLIGHT"));
    EXPECT_TRUE(ScriptIs(pkg, FeForcedCarRepairScreen::kMarkerCallout, "SHOW"));
    EXPECT_TRUE(ScriptIs(pkg, FeForcedCarRepairScreen::kCashCallout, "HIDE"));

    struct Move {
        unsigned pad;
        int sound, row;
    };
    // With two cars the rows are 0 and 1. Up from row 0 and down from row 1 stay put and play 21
    // and 20, while real moves play 5 and 6. The order matters, since each move starts from the
    // row the last one left.
    for (const Move &m :
         {Move{PAD_UP, 21, 0}, Move{PAD_DOWN, 5, 1}, Move{PAD_DOWN, 20, 1}, Move{PAD_UP, 6, 0}}) {
        const Played p = Play([&] { screen->NotificationMessage(m.pad, nullptr, 0, 0); });
        EXPECT_EQ(p.Id, m.sound);
        EXPECT_EQ(screen->GetIndexHighlighted(), m.row);
    }
    screen->NotificationMessage(PAD_DOWN, nullptr, 0, 0);
    EXPECT_TRUE(ScriptIs(pkg, "UNDER_HIGHLIGHT_2", "HIGHLIGHT"));
    EXPECT_TRUE(ScriptIs(pkg, "UNDER_HIGHLIGHT_1", "UNHIGHLIGHT"));
    EXPECT_TRUE(ScriptIs(pkg, FeForcedCarRepairScreen::kMarkerCallout, "HIDE"));
    EXPECT_TRUE(ScriptIs(pkg, FeForcedCarRepairScreen::kCashCallout, "SHOW"));
    // Earlier selections are dropped, so the single entry checked below is the one this accept
    // reports, with the highlighted row 1 as its first value.
    mRig.mRoot.Selected.clear();
    screen->NotificationMessage(PAD_ACCEPT, nullptr, 0, 0);
    ASSERT_EQ(mRig.mRoot.Selected.size(), 1u);
    EXPECT_EQ(mRig.mRoot.Selected[0].first, 1u);

    // Hidden cash elements stay as they were.
    screen->HideCashElements();
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEHashUpper("HIDE_CASH_ELEMENTS")));
    // A new amount is set after hiding, so a refresh that still wrote the text would show $5 in
    // place of the old $1,200.
    d.cash = 5;
    screen->RefreshDisplay();
    EXPECT_EQ(TextOf(pkg, FEHashUpper("CASH_DATA")), "$1,200");
    EXPECT_EQ(screen->GetIndexHighlighted(), 0) << "a refresh highlights the first car";
}

TEST_F(HubScreens, TheRewardCarScreenHighlightsTheFirstCarAfterEveryRefresh) {
    FEHubChallengeCarRewardScreen *screen = Open<FEHubChallengeCarRewardScreen>("FE_SelectRewardCar.fng");
    ASSERT_NE(screen, nullptr);
    screen->Refresh();
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEHashUpper("HIGHLIGHT1")));
    // The down sound is 5 when the highlight moves. On the next press the last row is already
    // reached, so 20 plays and the row stays at 1.
    Played p = Play([&] { screen->NotificationMessage(PAD_DOWN, nullptr, 0, 0); });
    EXPECT_EQ(p.Id, 5);
    EXPECT_EQ(screen->GetSelectedIndex(), 1);
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEHashUpper("HIGHLIGHT2")));
    p = Play([&] { screen->NotificationMessage(PAD_DOWN, nullptr, 0, 0); });
    EXPECT_EQ(p.Id, 20);
    screen->Refresh();
    // The refresh is made from row 1, so a return to 0 proves that it resets the highlight and
    // does not merely keep it.
    EXPECT_EQ(screen->GetSelectedIndex(), 0);
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEHashUpper("HIGHLIGHT1")));
    // Up on the first row is refused with sound 21, so the accept below still reports row 0.
    p = Play([&] { screen->NotificationMessage(PAD_UP, nullptr, 0, 0); });
    EXPECT_EQ(p.Id, 21);
    mRig.mRoot.Selected.clear();
    p = Play([&] { screen->NotificationMessage(PAD_ACCEPT, nullptr, 0, 0); });
    EXPECT_EQ(p.Id, 1);
    ASSERT_EQ(mRig.mRoot.Selected.size(), 1u);
    EXPECT_EQ(mRig.mRoot.Selected[0].first, 0u);
}

TEST_F(HubScreens, TheCelebrationFillsItsCashAndEndsWhenItsAnimationIsDone) {
    // The plain HubScreens fixture doesn't start the event system, and the celebration queues an
    // event that is checked below.
    EventTest::Start();
    FeFESdominate *screen = Open<FeFESdominate>("FESdominate.fng");
    ASSERT_NE(screen, nullptr);
    const char *pkg = "FESdominate.fng";
    screen->StartDominatedFES(500);
    // The CASH label's text is followed by the amount passed in.
    EXPECT_EQ(TextOf(pkg, 0x94B19B49u), "CASH 500");
    EXPECT_TRUE(ScriptIs(pkg, "DOMINATED_GROUP", "SHOW"));
    EXPECT_EQ(EventTest::PeekNext(0), "MControlRouteweaver");
    // Events sent to the root so far are cleared, so the last check sees only what the end of the
    // animation sends.
    mRig.mRoot.Events.clear();
    screen->NotificationMessage(FE::String::HashString("ANIMATION_DONE"), nullptr, 0, 0);
    // Comparing the whole list requires exactly one event, number 2, and fails on a repeat as well
    // as on a missing one.
    EXPECT_EQ(mRig.mRoot.Events, std::vector<int>{2});
}

} // namespace
