// Race definitions: the summary's number encodings, race types and their
// families, getters from the summary and from the record, course geometry,
// and the vaults a race streams in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GRaceKeys.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Support/RaceSupport.hpp"

namespace {

using Attrib::StringToKey;
using GameplayTest::Vault;
using RaceTest::RaceData;

// Checks race definitions by writing small gameplay collections as text, loading them through
// RaceData and asking the GRaceParameters found by name. Race() builds the text of one race;
// layouts, triggers and markers are added beside it as a test needs them. The RaceNumbers tests
// need no database and check the number encodings and the type tables alone. The later tests
// spread the records over several vaults, and NotingManager lists each load, which tells the
// getters that answer from the summary from those that stream the race in.
class GRaces : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

// A decimal16 reads as mantissa times ten to the exponent, with the mantissa cut to three digits
// and not rounded: 0.5 is 500 * 10^-3, -25 is -250 * 10^-1, and 99999 becomes 999 * 10^2 = 99900.
TEST(RaceNumbers, CashKeepsThreeDigitsAndRivalTimesHundredths) {
    const struct {
        float cash;
        int mantissa, exponent;
        float reads;
    } cash[] = {{123.4f, 123, 0, 123.0f},    {0.5f, 500, -3, 0.5f},      {0.0f, 0, 0, 0.0f},
                {-0.0f, 0, 0, 0.0f},         {-25.0f, -250, -1, -25.0f}, {1500.0f, 150, 1, 1500.0f},
                {99999.0f, 999, 2, 99900.0f}};
    for (const auto &c : cash) {
        const decimal16 d(c.cash);
        EXPECT_EQ(d.Mantissa(), c.mantissa) << c.cash;
        EXPECT_EQ(d.Exponent(), c.exponent) << c.cash;
        EXPECT_FLOAT_EQ(static_cast<float>(d), c.reads) << c.cash;
    }
    EXPECT_EQ(decimal16(0.0f).Raw(), 0);
    // Negative zero must give the same raw 0 as positive zero, with no sign left in the bits.
    EXPECT_EQ(decimal16(-0.0f).Raw(), 0);
    const udecfix16 rival(1.239f);
    // 1.239 is 123.9 hundredths; the fraction is dropped, so the count is 123 and not 124.
    EXPECT_EQ(rival.Raw(), 123);
    EXPECT_FLOAT_EQ(static_cast<float>(rival), 1.23f);
    // Outside what 16 bits hold the count stays at its ends.
    EXPECT_EQ(udecfix16(-3.0f).Raw(), 0);
    EXPECT_EQ(udecfix16(1.0e6f).Raw(), 65535);
}

TEST(RaceNumbers, EveryTypeHasItsVariantModeAndScoreUnit) {
    using namespace GRace;
    // Per type 0..37, then -1.
    const int variants[] = {1, 1, 1,  2, 2, 2, 3, 3, 3, 4,  4,  4,  5,  5, 5, -1, 6,  6,  6, 7,
                            7, 7, -1, 8, 8, 8, 9, 9, 9, 10, 10, 10, -1, 3, 2, 3,  -1, -1, -1};
    // The mode does not always follow the variant: type 15 has mode 1 without a variant, while
    // types 33 to 35 have variants 3, 2 and 3 but mode 0.
    const int modes[] = {2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3,
                         3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0};
    const ScoreUnitType T = kScore_Time, S = kScore_Speed, P = kScore_Points, N = kScore_None;
    // The unit does follow the variant: speed for variant 2, points for 7 to 10, time for the
    // other variants, and none where the variant is -1.
    const ScoreUnitType units[] = {T, T, T, S, S, S, T, T, T, T, T, T, T, T, T, N, T, T, T, P,
                                   P, P, N, P, P, P, P, P, P, P, P, P, N, T, S, T, N, N, N};
    for (int i = 0; i <= 38; ++i) {
        // The last entry of each table, index 38, belongs to type -1.
        const Type t = static_cast<Type>(i == 38 ? -1 : i);
        EXPECT_EQ(GRaceParameters::GetRaceVariant(t), variants[i]) << t;
        EXPECT_EQ(GRaceParameters::GetRaceMode(t), modes[i]) << t;
        GRaceIndexData index{};
        // The race keeps a pointer to the summary, so the type written into it on the next line,
        // after construction, is the one GetScoreUnitType sees.
        GRaceParameters race(0, &index);
        index.mRaceType = static_cast<int8_t>(t);
        EXPECT_EQ(race.GetScoreUnitType(), units[i]) << t;
    }
}

// The caller's fields must end with a line break, because the text of the next collection is
// appended straight after them.
std::string Race(const std::string &name, const std::string &fields, const std::string &parent = "race") {
    return "collection gameplay " + name + " parent " + parent + "\nTemplate 0\n" + fields;
}

TEST_F(GRaces, VariantAndHandicapGiveTheType) {
    // The first type of each variant's run of three; variants 0 and 11 have none. Handicap mode 1
    // adds one and mode 3 adds two, so v4h3 gives 9 + 2 = 11, while v4h0 and v4h2 both give 9.
    const int base[] = {-1, 0, 3, 6, 9, 12, 16, 19, 23, 26, 29, -1};
    std::string core;
    for (int v = 0; v <= 11; ++v)
        for (int h = 0; h <= 3; ++h)
            core += Race("v" + std::to_string(v) + "h" + std::to_string(h),
                         "Variant " + std::to_string(v) + "\nHandicapMode " + std::to_string(h) + "\n");
    RaceData races(core);
    for (int v = 0; v <= 11; ++v)
        for (int h = 0; h <= 3; ++h) {
            const std::string name = "v" + std::to_string(v) + "h" + std::to_string(h);
            // A group handicap reads as none: heads-up, not class.
            const int want = base[v] < 0 ? -1 : base[v] + (h == 1 ? 1 : h == 3 ? 2 : 0);
            const GRaceParameters *race = races.Race(name.c_str());
            ASSERT_NE(race, nullptr) << name;
            EXPECT_EQ(race->GetRaceType(), want) << name;
            // With a null summary the type has to be worked out from the record's Variant and
            // HandicapMode, and it must agree with the one the summary holds.
            const GRaceParameters record(StringToKey(name.c_str()), nullptr);
            EXPECT_EQ(record.GetRaceType(), want) << name << " from the record";
        }
    // The table gives 19 + 1 = 20 for v7h1 and 19 for v7h2; checking them by enum name ties the
    // bare numbers above to the enum.
    EXPECT_EQ(races.Race("v7h1")->GetRaceType(), GRace::kRaceType_Drag_Wheelie_Mixed);
    EXPECT_EQ(races.Race("v7h2")->GetRaceType(), GRace::kRaceType_Drag_Wheelie_HeadsUp);
}

TEST_F(GRaces, TagsDifficultiesAndLengthsReadAsTheRulesSay) {
    RaceData races(Race("t10", "LocalizationTag 10\nDifficultyLevel 33\n") +
                   Race("t11", "LocalizationTag 11\nDifficultyLevel 34\n") +
                   Race("t12", "LocalizationTag 12\nDifficultyLevel 66\n") +
                   Race("hard", "DifficultyLevel 67\nTrackLayout loop_layout\nIsLoopingRace 1\nNumLaps 3\n") +
                   Race("once", "TrackLayout loop_layout\nNumLaps 3\n") +
                   "collection gameplay loop_layout parent track_layout\nTemplate 0\nTrackLength 300\n");
    // The levels sit on both sides of each limit: 33 is still easy, 34 and 66 are medium, 67 is
    // hard. Tags 10 and 11 read as 7 and 8, tag 12 comes through unchanged, and a race without a
    // tag reads 0.
    const struct {
        const char *race;
        int tag;
        GRace::Difficulty difficulty;
    } cases[] = {{"t10", 7, GRace::kRaceDifficulty_Easy},
                 {"t11", 8, GRace::kRaceDifficulty_Medium},
                 {"t12", 12, GRace::kRaceDifficulty_Medium},
                 {"hard", 0, GRace::kRaceDifficulty_Hard}};
    for (const auto &c : cases) {
        EXPECT_EQ(races.Race(c.race)->GetLocalizationTag(), c.tag) << c.race;
        EXPECT_EQ(races.Race(c.race)->GetDifficulty(), c.difficulty) << c.race;
    }
    // Laps multiply the length only for a looping race: 300 * 3 = 900 here, while the race below
    // has NumLaps 3 as well but does not loop and stays at 300.
    EXPECT_FLOAT_EQ(races.Race("hard")->GetRaceLengthMeters(), 900.0f);
    EXPECT_FLOAT_EQ(races.Race("once")->GetRaceLengthMeters(), 300.0f);
    EXPECT_TRUE(races.Race("hard")->GetIsLoopingRace());
    EXPECT_FALSE(races.Race("once")->GetIsLoopingRace());
}

TEST_F(GRaces, BarriersAreNamedAndFlippedAndNamesAreCutToTheBuffer) {
    // One index runs over both lists, Barriers first: 0 and 1 are the numbers, 2 and 3 the names.
    // A minus sign or a leading asterisk means flipped and does not appear in the name.
    RaceData races(Race("r", "TrackLayout bl\n") + "collection gameplay bl parent track_layout\nTemplate 0\n"
                                                   "Barriers -7 12\nBarriersExtra *harbour_gate wall\n");
    const GRaceParameters *r = races.Race("r");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetBarrierCount(), 4u);
    const struct {
        unsigned int i;
        const char *name;
        bool flipped;
    } cases[] = {{0, "BARRIER_SPLINE_7", true},
                 {1, "BARRIER_SPLINE_12", false},
                 {2, "harbour_gate", true},
                 {3, "wall", false},
                 {4, "", false}};
    for (const auto &c : cases) {
        char name[64];
        // Filled with a letter so that the terminator has to come from GetBarrierName and not from
        // zeros that happened to be in the buffer.
        std::memset(name, 'x', sizeof(name));
        r->GetBarrierName(c.i, name, sizeof(name));
        EXPECT_STREQ(name, c.name) << c.i;
        EXPECT_EQ(r->GetBarrierIsFlipped(c.i), c.flipped) << c.i;
    }
    char small[8];
    std::memset(small, 'x', sizeof(small));
    // Eight bytes hold seven characters and the terminator, which leaves BARRIER of
    // BARRIER_SPLINE_7.
    r->GetBarrierName(0, small, sizeof(small));
    EXPECT_STREQ(small, "BARRIER") << "cut to fit, terminated";
    std::memset(small, 'x', sizeof(small));
    // The size passed is smaller than the buffer, so the bytes after the fourth show whether the
    // limit is respected.
    r->GetBarrierName(2, small, 4);
    EXPECT_STREQ(small, "har");
    EXPECT_EQ(small[4], 'x') << "nothing written past the size given";
}

// A pack whose vault declares the barrier lists of other types than the
// database's class does: a byte is no spline number and an int no text
// pointer, so neither list counts.
TEST_F(GRaces, BarrierListsOfAnotherTypeCountForNothing) {
    std::string classText = StartupDisc::kGameplayClassText;
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"field Barriers short array",
                                                                       "field Barriers unsigned_char array"},
                                   {"field BarriersExtra char* array", "field BarriersExtra int array"}}) {
        const size_t at = classText.find(from);
        // If the class text is ever reworded, the search fails; this names the field instead of
        // letting replace throw at npos.
        ASSERT_NE(at, std::string::npos) << from;
        classText.replace(at, from.size(), to);
    }
    std::string text = classText + "vault gpcore\nversion 1\ndatabase no\n";
    // The whole pack is put together here, so it also has to contain the parent collections, such
    // as track_layout, which the layout below names.
    for (const char *kind :
         {"activity", "messagehandler", "state", "character", "trigger", "marker", "track_layout"})
        text += std::string("collection gameplay ") + kind + "\nTemplate 1\n";
    text += RaceTest::kRaceTemplates + Race("r", "TrackLayout bl\n") +
            "collection gameplay bl parent track_layout\nTemplate 0\nBarriers 7 12 3\nBarriersExtra 5 6\n";
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(WriteVaultPackFromFile(text, pack, error)) << error;
    RaceData races(pack);
    const GRaceParameters *r = races.Race("r");
    ASSERT_NE(r, nullptr);
    const Attrib::Gen::gameplay layout(StringToKey("bl"));
    // Without these two length checks a barrier count of 0 could simply mean that the layout never
    // loaded.
    ASSERT_EQ(layout.Get(RaceKeys::kBarriers).GetLength(), 3u) << "the layout and its lists are loaded";
    ASSERT_EQ(layout.Get(RaceKeys::kBarriersExtra).GetLength(), 2u);
    EXPECT_EQ(r->GetBarrierCount(), 0u);
    char name[64];
    std::memset(name, 'x', sizeof(name));
    r->GetBarrierName(0, name, sizeof(name));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(r->GetBarrierIsFlipped(0));
}

TEST_F(GRaces, SectorShootoutsAddTheirSectorSelectionSets) {
    // Both races share this layout, so only the variant can account for the difference: variant 4
    // appends the sector names after the others, which puts s1 at index 2, while variant 1 stops
    // after b.
    const std::string layout = "collection gameplay sl parent track_layout\nTemplate 0\n"
                               "EnableSelectionSet a b\nSectorSelectionSet s1 s2 s3\n";
    RaceData races(Race("shootout", "Variant 4\nTrackLayout sl\n") +
                   Race("sprint", "Variant 1\nTrackLayout sl\n") + layout);
    const struct {
        const char *race;
        std::vector<std::string> names;
    } cases[] = {{"shootout", {"a", "b", "s1", "s2", "s3"}}, {"sprint", {"a", "b"}}};
    for (const auto &c : cases) {
        const GRaceParameters *r = races.Race(c.race);
        ASSERT_EQ(r->GetEnabledSelectionSetCount(), c.names.size()) << c.race;
        for (unsigned int i = 0; i < c.names.size(); ++i)
            EXPECT_STREQ(r->GetEnabledSelectionSetName(i), c.names[i].c_str()) << c.race << i;
        // One past the last name answers null, not an empty string.
        EXPECT_EQ(r->GetEnabledSelectionSetName(static_cast<unsigned int>(c.names.size())), nullptr);
    }
}

TEST_F(GRaces, CourseObjectsComeFromTheLayout) {
    std::string core = Race("course", "TrackLayout cl\n") +
                       "collection gameplay cl parent track_layout\nTemplate 0\nTemplateBinding 7\n"
                       "Checkpoint c0 c1 c2 c3 c4\nracefinish fin\nracestart go\n";
    for (const char *t : {"c0", "c1", "c2", "c3", "c4", "fin", "elsewhere"})
        core += std::string("collection gameplay ") + t + " parent trigger\nTemplate 0\nTemplateBinding 6\n";
    core += "collection gameplay go parent marker\nTemplate 0\nTemplateBinding 5\nPosition 10 -4 2\nRotation "
            "90\n";
    RaceData races(core);
    // The course objects are looked up as live triggers, so gameplay begins before the first
    // lookup and is ended again at the close of the test.
    races.Manager().BeginGameplay();
    const GRaceParameters *r = races.Race("course");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetNumCheckpoints(), 5u);
    const GTrigger *finish = FindObject<GTrigger>(StringToKey("fin"));
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(r->GetFinishTrigger(), finish);
    EXPECT_TRUE(r->HasFinishLine());
    // The finish takes the index after the last checkpoint: c0 to c4 are 0 to 4, so it is 5, the
    // same as the number of checkpoints.
    EXPECT_EQ(r->GetCheckpointIndex(finish), 5u);
    EXPECT_EQ(r->GetCheckpoint(2), FindObject<GTrigger>(StringToKey("c2")));
    EXPECT_EQ(r->GetCheckpointIndex(r->GetCheckpoint(3)), 3u);
    // A trigger that is not on the course also reads as 0, so an index of 0 alone does not tell it
    // from the first checkpoint.
    EXPECT_EQ(r->GetCheckpointIndex(FindObject<GTrigger>(StringToKey("elsewhere"))), 0u);
    EXPECT_EQ(r->GetCheckpoint(5), nullptr);
    UMath::Vector3 p, d;
    r->GetStartPosition(p);
    EXPECT_FLOAT_EQ(p.x, 4.0f); // world (10, -4, 2) is (-y, z, x)
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 10.0f);
    r->GetStartDirection(d);
    // Only the length is checked here: whatever the marker's rotation, the direction comes out as
    // a unit vector.
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f, 1e-5f);
    r->GetFinishDirection(d);
    EXPECT_NEAR(d.z, 1.0f, 1e-5f) << "no rotation: straight along z";
    races.Manager().EndGameplay();
}

TEST_F(GRaces, MissingLayoutsCheckpointsAndVaultsReadZeroAndNull) {
    // The race itself exists, but the layout and the vault it names do not. NumLaps is the race's
    // own field and still reads 2.
    RaceData races(Race("lost", "TrackLayout no_such_layout\ngameplayvault no_such_vault\nNumLaps 2\n"));
    const GRaceParameters *r = races.Race("lost");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetChildVault(), nullptr);
    EXPECT_EQ(r->GetNumCheckpoints(), 0u);
    EXPECT_EQ(r->GetCheckpoint(0), nullptr);
    EXPECT_EQ(r->GetFinishTrigger(), nullptr);
    EXPECT_FALSE(r->HasFinishLine());
    EXPECT_FLOAT_EQ(r->GetRaceLengthMeters(), 0.0f);
    EXPECT_EQ(r->GetBarrierCount(), 0u);
    // Starts at (1, 1, 1) so that a getter which left its output alone would show up as a sum of
    // 3.
    UMath::Vector3 p(1.0f, 1.0f, 1.0f);
    r->GetCheckpointPosition(3, p);
    EXPECT_FLOAT_EQ(p.x + p.y + p.z, 0.0f);
    EXPECT_EQ(r->GetNumLaps(), 2);
    // An unknown layout gives -1, which keeps it apart from the 0 a race without a tag reads.
    EXPECT_EQ(races.Database().GetLocTagForTrackLayout(StringToKey("no_such_layout")), -1);
}

// A manager that notes each vault it streams in.
class NotingManager : public GManager {
public:
    NotingManager() : GManager(GameplayKeys::kVaultPackName) {}
    // The name is noted before the base class does its own work, so mLoads holds the vaults in the
    // order their loads begin.
    void BeforeLoadVault(GVault *vault) override {
        mLoads.push_back(vault->GetName());
        GManager::BeforeLoadVault(vault);
    }
    std::vector<std::string> mLoads;
};

// Two races of one bin on one layout, each with a vault of its own.
std::vector<std::string> StreamedRaces() {
    // bin_v holds both race records, and each race names a vault of its own. Both use the layout
    // lay, whose record is in region_v and which names track_v. Everything race_a needs is
    // therefore bin_v, region_v, track_v and race_a_v; race_b differs only in the last.
    return {
        Vault("bin_v",
              Race("race_a", "EventID race_a\nTrackLayout lay\ngameplayvault race_a_v\nIsLoopingRace 1\n"
                             "NumLaps 3\nCashValue 0.5\nRivalBestTime 1.239\nTrafficLevel 40\nTimeLimit 75\n"
                             "Variant 3\n") +
                  Race("race_b", "EventID race_b\nTrackLayout lay\ngameplayvault race_b_v\n")),
        Vault("race_a_v", "collection gameplay a_thing parent marker\nTemplateBinding 5\n"),
        Vault("race_b_v", "collection gameplay b_thing parent marker\nTemplateBinding 5\n"),
        Vault("region_v", "collection gameplay lay parent track_layout\nTemplate 0\nTemplateBinding 7\n"
                          "gameplayvault track_v\nTrackLength 250\n"),
        Vault("track_v", "collection gameplay t_thing parent marker\nTemplateBinding 5\n"),
    };
}
// The bin ties itself to the race records through gameplayvault. Children lists race_a alone, yet
// race_b can be looked up as well, since it is in the same vault.
const char *kStreamedCore = "collection gameplay bin parent race_bin\nTemplate 0\ngameplayvault bin_v\n"
                            "Children race_a\nBinIndex 4\n";

TEST_F(GRaces, SummaryGettersNeedNoVault) {
    // Handed to RaceData and not deleted here; the pointer is kept only to read and empty mLoads.
    auto *manager = new NotingManager();
    RaceData races(kStreamedCore, StreamedRaces(), manager);
    manager->mLoads.clear(); // start-up measures every vault
    GRaceParameters *a = races.Race("race_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetGameplayObj(), nullptr) << "its vault went at start-up";
    EXPECT_FALSE(races.Vault("bin_v")->IsLoaded());
    EXPECT_EQ(a->GetParentVault(), races.Vault("bin_v"));
    EXPECT_EQ(a->GetChildVault(), races.Vault("race_a_v"));
    EXPECT_EQ(a->GetRegionVault(), races.Vault("region_v"));
    EXPECT_EQ(a->GetTrackVault(), races.Vault("track_v"));
    EXPECT_EQ(a->GetCollectionKey(), StringToKey("race_a"));
    EXPECT_STREQ(a->GetEventID(), "race_a");
    EXPECT_EQ(a->GetEventHash(), Attrib::StringHash32("race_a"));
    EXPECT_EQ(a->GetNumLaps(), 3);
    EXPECT_EQ(a->GetRaceType(), GRace::kRaceType_Circuit_HeadsUp);
    // 250 for the layout times 3 laps, answered although neither the race's nor the layout's vault
    // is loaded.
    EXPECT_FLOAT_EQ(a->GetRaceLengthMeters(), 750.0f);
    EXPECT_FLOAT_EQ(a->GetCashValue(), 0.5f);
    // The field says 1.239. The lost last digit is the summary's count of hundredths showing
    // through.
    EXPECT_FLOAT_EQ(a->GetRivalBestTime(), 1.23f);
    EXPECT_TRUE(a->GetIsLoopingRace());
    EXPECT_EQ(a->GetTrackLayout(), StringToKey("lay"));
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(manager->mLoads.empty()) << manager->mLoads.front();
    EXPECT_EQ(a->GetGameplayObj(), nullptr);
    // A getter of the record streams the race in, record and all.
    EXPECT_FLOAT_EQ(a->GetTimeLimit(), 75.0f);
    // The order runs from the vault holding the race's record, through the layout's region and
    // track, to the race's own vault.
    const std::vector<std::string> order = {"bin_v", "region_v", "track_v", "race_a_v"};
    EXPECT_EQ(manager->mLoads, order);
    EXPECT_NE(a->GetGameplayObj(), nullptr);
}

TEST_F(GRaces, BlockUntilLoadedMakesRoomThenLoadsInOrder) {
    auto *manager = new NotingManager();
    RaceData races(kStreamedCore, StreamedRaces(), manager);
    manager->mLoads.clear(); // start-up measures every vault
    GRaceParameters *a = races.Race("race_a");
    GRaceParameters *b = races.Race("race_b");
    ASSERT_NE(b, nullptr);
    a->BlockUntilLoaded();
    const std::vector<std::string> first = {"bin_v", "region_v", "track_v", "race_a_v"};
    EXPECT_EQ(manager->mLoads, first);
    manager->mLoads.clear();
    b->BlockUntilLoaded();
    EXPECT_FALSE(races.Vault("race_a_v")->IsLoaded()) << "the other race's vault went";
    // race_a and race_b share the bin, region and track vaults, which stay loaded; only the vault
    // that differs is streamed.
    EXPECT_EQ(manager->mLoads, std::vector<std::string>{"race_b_v"});
    for (const char *v : {"bin_v", "region_v", "track_v", "race_b_v"})
        EXPECT_TRUE(races.Vault(v)->IsLoaded()) << v;
    manager->mLoads.clear();
    b->BlockUntilLoaded();
    EXPECT_TRUE(manager->mLoads.empty()) << "all there already";
}

TEST_F(GRaces, ACustomRaceGetsItsRecordBackWithItsLaps) {
    RaceData races(kStreamedCore, StreamedRaces());
    GRaceParameters *a = races.Race("race_a");
    GRaceCustom *custom = races.Database().AllocCustomRace(a);
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(races.Vault("bin_v")->IsLoaded());
    // The two settings live in different places: the laps also go into the summary and outlast an
    // unload, while the traffic density is held by the record alone and falls back to race_a's 40
    // once that is rebuilt.
    custom->SetNumLaps(5);
    custom->SetTrafficDensity(90);
    EXPECT_EQ(custom->GetTrafficDensity(), 90);
    // The copy has a key of its own and keeps the source's key as its parent, so it stays tied to
    // race_a after its record has gone.
    EXPECT_NE(custom->GetCollectionKey(), a->GetCollectionKey());
    EXPECT_TRUE(custom->GetIndex()->mFlags & GRaceIndexData::kFlag_Custom);
    EXPECT_EQ(custom->GetIndex()->mParentKey, a->GetCollectionKey());
    // The custom race's record goes together with the bin's vault, although only the slot is named
    // here.
    ASSERT_TRUE(races.Manager().UnloadSlot(0)) << "the bin's slot";
    EXPECT_EQ(custom->GetGameplayObj(), nullptr);
    EXPECT_EQ(a->GetGameplayObj(), nullptr);
    EXPECT_EQ(custom->GetNumLaps(), 5) << "the summary stays";
    // Back with the record: the laps are written again, other settings are the race's.
    EXPECT_EQ(custom->GetTrafficDensity(), 40);
    ASSERT_NE(custom->GetGameplayObj(), nullptr);
    // Read from the rebuilt record directly, since GetNumLaps could answer from the summary and
    // would not show that the laps were written back.
    const auto *laps =
        static_cast<const int32_t *>(custom->GetGameplayObj()->GetAttributePointer(RaceKeys::kNumLaps, 0));
    ASSERT_NE(laps, nullptr);
    EXPECT_EQ(*laps, 5);
    // The rebuilt record goes by the custom race's key, not by that of the race it was copied
    // from.
    EXPECT_EQ(custom->GetGameplayObj()->GetCollection(), custom->GetCollectionKey());
    races.Database().FreeCustomRace(custom);
    EXPECT_EQ(races.Database().GetCustomRaceCount(), 0u);
}

} // namespace
