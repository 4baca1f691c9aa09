// The event records and the personal statistics over the sample statistics
// package: selectors over a race database made in the test, the figures of
// race records written through the career's save file, the preview that
// waits for the latest wish, and the career totals.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FEStats.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Support/DALSupport.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MenuScreens/Common/FEStatsScreen.hpp"
#include "Frontend/StateManagers/Statistics/FECareerStatsStateManager.hpp"
#include "Frontend/StateManagers/Statistics/FEPersonalStatsStateManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sequencer/PrintCapture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace Controls;

constexpr const char *kPkg = "FeEventRecords.fng";

// One row of the race table a test asks for. A type of -1 or a layout of 0 makes a race without
// that property, which the selector test uses for races that must stay hidden; mFlags may be left
// out.
struct RaceSpec {
    const char *mId;
    uint32_t mTrack;
    int mType;
    uint32_t mLayout;
    uint32_t mFlags = 0;
};

// A race database of summaries only, with a loc tag per layout, and a
// statistics table sized for it.
class Races {
public:
    // Shuts down whatever database an earlier test left, then fills a new one row by row. The
    // pointer is not kept, because the destructor gets at the database through the static
    // Shutdown.
    explicit Races(const std::vector<RaceSpec> &races) {
        GRaceDatabase::Shutdown();
        auto *db = new GRaceDatabase();
        db->mRaceCountStatic = static_cast<unsigned>(races.size());
        db->mRaceParameters = new GRaceParameters *[races.size()];
        for (size_t i = 0; i < races.size(); ++i) {
            GRaceIndexData &x = mIndex.emplace_back();
            // The summary is filled once the race is made, which builds it.
            db->mRaceParameters[i] = new GRaceParameters(0, &x);
            std::memset(static_cast<void *>(&x), 0, sizeof x);
            // The stored id is cut to its array while the hash is taken from the whole string, so
            // ids have to be short enough for the two to agree.
            std::snprintf(x.mEventID, sizeof x.mEventID, "%s", races[i].mId);
            x.mRaceHash = Hash(races[i].mId);
            x.mTrack = races[i].mTrack;
            x.mRaceType = static_cast<int8_t>(races[i].mType);
            x.mTrackLayout = races[i].mLayout;
            x.mFlags = races[i].mFlags;
            // The tag is the layout's last two decimal digits: 0x211 is 529, so its tag is 29 and
            // the screen shows the text of TRACK_CONFIG_029. A layout of 0 gets no tag.
            if (races[i].mLayout)
                db->mTrackLayoutLocTags[races[i].mLayout] = static_cast<int>(races[i].mLayout % 100);
        }
        // Comes after the loop because the table is sized from the races entered above.
        GRaceStatistics::Init();
    }
    ~Races() { GRaceDatabase::Shutdown(); }
    static uint32_t Hash(const char *id) { return bStringHash(id); }

private:
    // Every GRaceParameters is given the address of its entry here. A deque keeps those addresses
    // valid as it grows at the end, whereas a vector would move its elements.
    std::deque<GRaceIndexData> mIndex;
};

std::string Text(unsigned hash) {
    return TextOf(kPkg, hash);
}

// Widens byte by byte, which is right for ASCII text only; a multi-byte UTF-8 character would come
// out as several units.
std::u16string U(const std::string &s) {
    return std::u16string(s.begin(), s.end());
}

LanguageWriter::Label L(uint32_t hash, const std::string &text) {
    return {"", hash, U(text)};
}

class StatsFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The managers and the profile are made once and stay for the following tests, so a test
        // has to put back any setting it changes in them.
        if (!gTheDALManager.Exists())
            gTheDALManager.Init();
        FE::Stats::FEStats::CreateInstance();
        // The options live in the first profile; the career file is the
        // memory-card layer's.
        if (!UserProfile::spUserProfiles[0])
            UserProfile::Init();
        // The career file with its records, as start-up registers them.
        DALTest::EnsureMemcard();
        Qiv::Memcard::MemcardManager::spInstance->LoadOvurmcMessages(Localize::eLANGUAGE_ENGLISH);
        ASSERT_TRUE(mRig.AddSample("FeEventRecords.fng"));
        // The speed unit decides whether the drag table says 0-60 (unit 0) or 0-100 (unit 1). It
        // is kept here and set to 0 so that the labels do not depend on an earlier test.
        mSavedUnits = DALInt(DAL_OPTIONS_SPEEDO_UNITS);
        gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, 0);
    }
    void TearDown() override {
        gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, mSavedUnits);
        // Lets preview loads that a test left under way come in while the rig and its package
        // still exist; the members are destroyed after TearDown.
        for (int i = 0; i < 4; ++i)
            ServiceResourceLoading();
    }
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. The
    // result may be null, so the tests assert on it themselves.
    FEStatsScreen *Open() {
        EXPECT_NE(mRig.Push(kPkg), nullptr);
        return FEStatsScreen::sInstance;
    }
    // The rows shown: label and value of each datum.
    static std::vector<std::pair<std::string, std::string>> Rows() {
        std::vector<std::pair<std::string, std::string>> v;
        // Without a screen the loop does not run and the result is empty. The cast below is
        // unchecked, so it relies on the screen holding nothing but CareerStatDatum rows.
        FEStatsScreen *s = FEStatsScreen::sInstance;
        for (int i = 0; s && i < s->GetNumData(); ++i) {
            auto *d = static_cast<CareerStatDatum *>(s->GetDatumAt(i));
            v.emplace_back(d->GetLabel(), d->GetSubLabel());
        }
        return v;
    }
    // The id of the sound that f plays, or 0 when it plays none, so an expected 0 means silence.
    static int Sound(const std::function<void()> &f) {
        const Played p = Play(f);
        return p.Count ? p.Id : 0;
    }
    Rig mRig;
    int mSavedUnits = 0;
    Texts mTexts{{L(0xDEB33B6C, "EVENT RECORDS"), L(0x17910BF0, "CIRCUIT"), L(0x17910BEA, "DRAG"),
                  L(0x17910C33, "WHEELIE"), L(0x17910BED, "DRIFT"), L(0xBF28518F, "BEST LAP"),
                  L(0x4B3C37FF, "BEST TIME"), L(0xCBDF22A7, "REACTION"), L(0xCAE8154B, "0-100"),
                  L(0x5E50E68B, "0-60"), L(0x8AF7C5F6, "LONGEST"), L(0xB249AA0B, "ANGLE"),
                  L(0x5E97A9AE, "STATISTICS"), L(0x87B5EABA, "GENERAL"), L(0xD07408C9, "TOTALLED"),
                  L(bStringHash("TRACK_CONFIG_029"), "LOOP")}};
};

constexpr uint32_t kTrackA = 0x1000, kTrackB = 0x2000;

TEST_F(StatsFlowTest, SelectorsStepThroughTracksModesAndLayoutsInOrder) {
    // Track A: a circuit on two layouts and a drag; track B: one drift race.
    // Tutorial and D-Day races, and races without type or layout, never show.
    Races races({{"cir_b", kTrackA, 6, 0x212},
                 {"cir_a", kTrackA, 6, 0x211},
                 {"drag", kTrackA, 16, 0x311},
                 {"tut", kTrackA, 3, 0x411, GRaceIndexData::kFlag_TutorialRace},
                 {"dday", 0x500, 6, 0x511, GRaceIndexData::kFlag_DDayRace},
                 {"none", 0x600, -1, 0x611},
                 {"nolay", 0x700, 6, 0},
                 {"drift", kTrackB, 26, 0x411}});
    // The state manager exists before the screen is pushed and fills it in
    // HandleScreenConstructed; the other flow tests keep this order.
    FECareerStatsStateManager flow(&mRig.mRoot, 0);
    ASSERT_NE(Open(), nullptr);
    flow.HandleScreenConstructed();
    // The three sets narrow step by step: tracks over all races that may show, types on the
    // current track only (so no 26), layouts of the current track and type only (so no 0x311).
    EXPECT_EQ(flow.GetTrackSet(), (std::set<uint32_t>{kTrackA, kTrackB}));
    EXPECT_EQ(flow.GetRaceTypeSet(), (std::set<int>{6, 16}));
    EXPECT_EQ(flow.GetConfigSet(), (std::set<uint32_t>{0x211, 0x212}));
    // cir_b comes first in the table, but cir_a has the lower layout and is the one selected.
    EXPECT_EQ(flow.GetCurrentRace(), Races::Hash("cir_a"));
    EXPECT_EQ(Text(FEStatsScreen::kTitle), "EVENT RECORDS");
    EXPECT_EQ(Text(FEStatsScreen::kToggle1Data), "CIRCUIT");
    EXPECT_EQ(Text(FEStatsScreen::kToggle2Data), "LOOP");
    EXPECT_EQ(Rows().size(), 2u);

    // A step and a refusal have different sounds, so the sound tells whether the selector moved.
    // Button 1 plays 10 going from 0x211 to 0x212, then 25, because the layouts do not wrap round.
    EXPECT_EQ(Sound([&] { flow.HandlePadButton1(); }), 10);
    EXPECT_EQ(flow.GetCurrentRace(), Races::Hash("cir_b"));
    EXPECT_EQ(Sound([&] { flow.HandlePadButton1(); }), 25);
    EXPECT_EQ(Sound([&] { flow.HandleRTrigger(); }), 14);
    EXPECT_EQ(flow.GetCurrentConfig(), 0x311u) << "a new mode starts on its lowest layout";
    EXPECT_EQ(Text(FEStatsScreen::kToggle1Data), "DRAG");
    EXPECT_EQ(Sound([&] { flow.HandleRTrigger(); }), 29);

    EXPECT_EQ(Sound([&] { flow.HandlePadRight(0); }), 8);
    EXPECT_EQ(flow.GetCurrentTrack(), kTrackB);
    EXPECT_EQ(flow.GetCurrentRaceType(), 26);
    EXPECT_EQ(flow.GetCurrentRace(), Races::Hash("drift"));
    EXPECT_TRUE(Rows().empty()) << "a drift race shows an empty table";
    EXPECT_EQ(Text(FEStatsScreen::kToggle1Data), "DRIFT");
    EXPECT_EQ(Text(FEStatsScreen::kTitle), "EVENT RECORDS");
    // One race type and one layout: every selector refuses.
    EXPECT_EQ(Sound([&] { flow.HandlePadRight(0); }), 23);
    EXPECT_EQ(Sound([&] { flow.HandleLTrigger(); }), 28);
    EXPECT_EQ(Sound([&] { flow.HandleRTrigger(); }), 29);
    EXPECT_EQ(Sound([&] { flow.HandlePadButton0(); }), 24);
    EXPECT_EQ(Sound([&] { flow.HandlePadButton1(); }), 25);
    EXPECT_EQ(flow.GetCurrentTrack(), kTrackB);
    EXPECT_EQ(flow.GetCurrentRace(), Races::Hash("drift"));

    // Track A was left on type 16 and layout 0x311. Coming back gives 6 and 0x211, so the earlier
    // choice is not remembered per track.
    EXPECT_EQ(Sound([&] { flow.HandlePadLeft(0); }), 7);
    EXPECT_EQ(flow.GetCurrentRaceType(), 6) << "a new track resets mode and layout to its lowest";
    EXPECT_EQ(flow.GetCurrentConfig(), 0x211u);
    EXPECT_EQ(Sound([&] { flow.HandlePadLeft(0); }), 22);
}

// Records written into the table, saved through the career file and loaded
// back after the table was cleared.
void SaveAndReload() {
    using namespace Qiv::Memcard;
    // A failing ASSERT in this helper ends the helper alone; the calling test carries on to its
    // own comparisons.
    ASSERT_NE(JyxMemcardInterface::sInstance, nullptr);
    MemcardCareer &career = JyxMemcardInterface::sInstance->mCareer;
    // Memory from the aligned form of operator new has to go back through the aligned operator
    // delete with the same alignment, as at the end of this function.
    auto *body = static_cast<char *>(::operator new(MemcardCareer::kSaveSize, std::align_val_t(16)));
    ASSERT_GT(career.GenerateSavableData(body), 0);
    GRaceStatistics::Get()->Reset();
    // Collects what the load prints. The check below takes the word "Unable" in that text as the
    // sign of a failed load, and shows the text if it fails.
    PrintCapture quiet;
    career.LoadSavableData(body, 0);
    EXPECT_EQ(quiet.Get().find("Unable"), std::string::npos) << quiet.Get();
    ::operator delete(body, std::align_val_t(16));
}

TEST_F(StatsFlowTest, FiguresComeFromTheSavedRaceRecords) {
    Races races({{"cir", kTrackA, 6, 0x211}, {"drag", kTrackA, 16, 0x311}, {"wheel", kTrackA, 19, 0x312}});
    GRaceStatistics &stats = *GRaceStatistics::Get();
    // The second number is the best lap and the first the best time: 65.25 seconds is shown as
    // 1:05.25.
    stats.GetScoreInfo(Races::Hash("cir"))->mHighScores.mGripCircuitData = {-1.0f, 65.25f};
    // Stored as best time, reaction, 0-60, but shown with the reaction first.
    stats.GetScoreInfo(Races::Hash("drag"))->mHighScores.mDragDragData = {12.5f, 0.5f, 4.0f};
    // The first number has no row in the wheelie table. The other two lose their fraction, 2.5
    // becoming 2 and 37.9 becoming 37.
    stats.GetScoreInfo(Races::Hash("wheel"))->mHighScores.mDragWheelieData = {0.0f, 2.5f, 37.9f};
    SaveAndReload();

    FECareerStatsStateManager flow(&mRig.mRoot, 0);
    ASSERT_NE(Open(), nullptr);
    flow.HandleScreenConstructed();
    using Rows_t = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Rows(), (Rows_t{{"BEST LAP", "1:05.25"}, {"BEST TIME", "0:00.00"}}))
        << "a stored -1 shows as 0";
    flow.HandleRTrigger();
    EXPECT_EQ(Rows(), (Rows_t{{"REACTION", "0:00.50"}, {"BEST TIME", "0:12.50"}, {"0-60", "0:04.00"}}));
    gTheDALManager.SetInt(DAL_OPTIONS_SPEEDO_UNITS, 1);
    // The rows are built when a mode is entered, so the test steps on to the wheelie mode and back
    // to have the drag labels made again with the new unit.
    flow.HandleRTrigger();
    flow.HandleLTrigger();
    EXPECT_EQ(Rows().at(2).first, "0-100");
    flow.HandleRTrigger();
    EXPECT_EQ(Rows(), (Rows_t{{"LONGEST", "2"}, {"ANGLE", "37"}}));
}

TEST_F(StatsFlowTest, ARaceTableOfAnotherSizeIsRefused) {
    Races races({{"cir", kTrackA, 6, 0x211}});
    GRaceStatistics &stats = *GRaceStatistics::Get();
    stats.GetScoreInfo(Races::Hash("cir"))->mPoints = 77;
    // One image is 28 bytes too short and one a single byte too long, so the size has to match
    // exactly and not merely be large enough.
    std::vector<uint8_t> small(stats.GetSaveSize() - 28), large(stats.GetSaveSize() + 1);
    const char *problem = nullptr;
    EXPECT_FALSE(stats.LoadImage(small.data(), static_cast<unsigned>(small.size()), problem));
    ASSERT_NE(problem, nullptr);
    EXPECT_FALSE(stats.LoadImage(large.data(), static_cast<unsigned>(large.size()), problem));
    EXPECT_EQ(stats.GetScoreInfo(Races::Hash("cir"))->mPoints, 77u) << "a refused table changes nothing";
    // The table holds one race, yet asking for 0 finds nothing and reports failure.
    GRaceSaveInfo out{};
    EXPECT_FALSE(stats.GetRaceData(0, out));
}

TEST_F(StatsFlowTest, OnlyTheLatestPreviewWishIsShown) {
    Races races({{"cir_a", kTrackA, 6, 0x211}, {"cir_b", kTrackA, 6, 0x212}, {"cir_c", kTrackA, 6, 0x213}});
    FECareerStatsStateManager flow(&mRig.mRoot, 0);
    ASSERT_NE(Open(), nullptr);
    // The number is printed in decimal, so layout 0x211 gives PREVIEW_529 and 0x213 gives
    // PREVIEW_531.
    flow.HandleScreenConstructed();
    // The event interface's preview of a race is its layout's.
    const unsigned a = FE::String::HashString("PREVIEW_%u", 0x211u);
    const unsigned c = FE::String::HashString("PREVIEW_%u", 0x213u);
    EXPECT_EQ(flow.GetLoadingPreview(), a);
    // No resource is serviced between the two steps, so the first preview is still loading. The
    // wish for 0x212 is overwritten by the one for 0x213 before it can start.
    flow.HandlePadButton1();
    flow.HandlePadButton1();
    EXPECT_EQ(flow.GetDesiredLoadingPreview(), c) << "the later wish replaces the earlier";
    FEImage *preview = FE::Image::FindImage(kPkg, FEStatsScreen::kTrackPreview);
    std::vector<unsigned> shown;
    // A fixed number of rounds, so a load that does not finish fails the checks below rather than
    // hanging the test. The handle is noted only while bit 0 of the flags, which hides the image,
    // is clear.
    for (int i = 0; i < 8; ++i) {
        ServiceResourceLoading();
        if (!(preview->Flags & 1u))
            shown.push_back(preview->Handle);
    }
    // Without this the loop below would pass even if no preview had ever been shown.
    ASSERT_FALSE(shown.empty());
    for (unsigned s : shown)
        EXPECT_EQ(s, c) << "the first preview is never shown";
    EXPECT_EQ(flow.GetLoadedPreview(), c);
    EXPECT_EQ(flow.GetLoadingPreview(), FECareerStatsStateManager::kNone);
}

TEST_F(StatsFlowTest, PersonalStatisticsShowTheCareerTotals) {
    FE::Stats::FEStats &stats = *FE::Stats::FEStats::sInstance;
    const float saved = stats.GetStat(FE::Stats::CAREER_TOTALLED_COUNT);
    // 2.9 shows that the figure is cut and not rounded: the row reads 2.
    stats.SetStat(FE::Stats::CAREER_TOTALLED_COUNT, 2.9f);
    FEPersonalStatsStateManager flow(&mRig.mRoot, 0);
    flow.Start();
    FEStatsScreen *s = Open();
    ASSERT_NE(s, nullptr);
    flow.HandleScreenConstructed();
    // The rows already hold their text, so the total goes back at once, before the row checks can
    // end the test early and leave 2.9 to later tests.
    stats.SetStat(FE::Stats::CAREER_TOTALLED_COUNT, saved);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"TOTALLED", "2"}));
    EXPECT_EQ(Text(FEStatsScreen::kTitle), "STATISTICS");
    EXPECT_EQ(Text(FEStatsScreen::kSubTitle), "GENERAL");
    // The id of the script an object is running, or 0 if there is no such object or no script, so
    // a missing object fails the comparison instead of crashing.
    auto script = [](unsigned h) {
        FEObject *o = FE::Object::FindObject(kPkg, h);
        return o && o->pCurrentScript ? o->pCurrentScript->ID : 0u;
    };
    EXPECT_EQ(script(FEStatsScreen::kToggle1Group), FEHashUpper("HIDE"));
    EXPECT_EQ(script(FEStatsScreen::kToggle2Group), FEHashUpper("HIDE"));
    EXPECT_EQ(script(FEStatsScreen::kScrollBar), FEHashUpper("HIDE")) << "ten visible of eleven";
    EXPECT_NE(FE::Object::FindObject(kPkg, FEStatsScreen::kTrackPreview)->Flags & 1u, 0u);
    EXPECT_NE(FE::Object::FindObject(kPkg, FEStatsScreen::kScrollArrows)->Flags & 1u, 0u);
    // A single press is enough to reach index 10, the eleventh row counted from 0, which lies
    // beyond the ten visible ones.
    s->NotificationMessage(PAD_DOWN, nullptr, 0, 0);
    EXPECT_EQ(s->GetIndex(s->GetCurrentDatum()), 10) << "down reaches row 11";
    // Personal statistics ignore this button: no sound, the same filter and the same eleven rows.
    EXPECT_EQ(Sound([&] { flow.HandlePadButton4(); }), 0);
    EXPECT_EQ(flow.GetCurrentStatTypeId(), FEPersonalStatsStateManager::eStatFilter_General);
    EXPECT_EQ(Rows().size(), 11u);
}

} // namespace
