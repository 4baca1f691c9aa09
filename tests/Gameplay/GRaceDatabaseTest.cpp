// The race database: which collections are races and bins, the layouts'
// tags, vault roles, lookups, custom races and the start-up race; and the
// settings of custom races.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GRaceKeys.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/RaceSupport.hpp"

namespace {

using Attrib::StringToKey;
using GameplayTest::Vault;
using RaceTest::RaceData;

// Sets up the event system for each test and drops queued messages afterwards, so none reaches the
// next test.
class GRaceDb : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

const char *kCatalogue = R"(
collection gameplay plain_race parent race
Template 0
EventID plain
TrackLayout lay_one
collection gameplay race_kind parent race
Template 1
collection gameplay deep_race parent race_kind
Template 0
EventID deep
TrackLayout lay_one
collection gameplay still_a_kind parent race_kind
Template 1
collection gameplay not_a_race parent activity
Template 0
EventID plain
collection gameplay lost_race parent race
Template 0
EventID lost
TrackLayout no_such_layout
collection gameplay lay_one parent track_layout
Template 0
LocalizationTag 4
collection gameplay event_one
races deep_race plain_race
collection gameplay event_lost
races no_such_race
collection gameplay bin_a parent race_bin
BinIndex 3
collection gameplay bin_b parent race_bin
BinIndex 8
)";

TEST_F(GRaceDb, RacesAreCollectionsBelowTheRaceTemplateThatAreNoTemplates) {
    RaceData races(kCatalogue);
    GRaceDatabase &db = races.Database();
    // plain_race, deep_race and lost_race. deep_race counts although its direct parent is a
    // template, and lost_race counts although its layout does not exist.
    EXPECT_EQ(db.GetStaticRaceCount(), 3u);
    const struct {
        const char *name;
        bool race;
    } cases[] = {{"plain_race", true},    {"deep_race", true},   {"lost_race", true}, {"race_kind", false},
                 {"still_a_kind", false}, {"not_a_race", false}, {"race", false},     {"lay_one", false}};
    for (const auto &c : cases)
        EXPECT_EQ(races.Race(c.name) != nullptr, c.race) << c.name;
    EXPECT_EQ(db.GetRaceFromHash(Attrib::StringHash32("deep")), races.Race("deep_race"));
    EXPECT_EQ(db.GetRaceFromHash(Attrib::StringHash32("nothing")), nullptr);
    // Valid indices end at the count minus one, so the count itself is the first index without a
    // race.
    EXPECT_EQ(db.GetRaceParameters(db.GetRaceCount()), nullptr);
    // An event key may name a race itself or a collection with a list of races; for a list the
    // first entry is taken, and if that is no race the answer is null.
    EXPECT_EQ(db.GetRaceFromEventKey(StringToKey("plain_race")), races.Race("plain_race"));
    EXPECT_EQ(db.GetRaceFromEventKey(StringToKey("event_one")), races.Race("deep_race")) << "its first race";
    EXPECT_EQ(db.GetRaceFromEventKey(StringToKey("event_lost")), nullptr);
    EXPECT_EQ(db.GetRaceFromEventKey(StringToKey("nowhere")), nullptr);
    // A layout's tag is read from the layout; one without a collection is not kept.
    EXPECT_EQ(db.GetLocTagForTrackLayout(StringToKey("lay_one")), 4);
    EXPECT_EQ(db.GetLocTagForTrackLayout(StringToKey("no_such_layout")), -1);
    // Two races share lay_one, yet it is held once.
    EXPECT_EQ(db.mTrackLayoutLocTags.size(), 1u);
}

// GetBin takes a position from 0 up to the count, while GetBinNumber looks for a BinIndex. The
// bins here are numbered 3 and 8, so neither number is a valid position.
TEST_F(GRaceDb, BinsAreFoundByNumberAndOutsideTheirCountThereIsNone) {
    RaceData races(kCatalogue);
    GRaceDatabase &db = races.Database();
    ASSERT_EQ(db.GetBinCount(), 2u);
    EXPECT_NE(db.GetBin(0), nullptr);
    EXPECT_NE(db.GetBin(1), nullptr);
    // 2 is the first position past the end, 3 is a bin's number but not a position, and the last
    // value is what -1 becomes as unsigned.
    for (unsigned int i : {2u, 3u, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(db.GetBin(i), nullptr) << i;
    ASSERT_NE(db.GetBinNumber(8), nullptr);
    EXPECT_EQ(db.GetBinNumber(8)->GetCollectionKey(), StringToKey("bin_b"));
    // 5 lies between the two numbers in use; there is no nearest match.
    EXPECT_EQ(db.GetBinNumber(5), nullptr);
}

// A vault's role comes from the kind of collection that names it. The bin names bin_v, whose race
// names race_v; the race track names region_v, whose layout names track_v. quiet_v is named by a
// bin without Children and gets no role.
TEST_F(GRaceDb, VaultsGetTheirRolesFromTheCatalogue) {
    const std::string core = R"(
collection gameplay bin parent race_bin
gameplayvault bin_v
Children a_race
collection gameplay empty_bin parent race_bin
gameplayvault quiet_v
collection gameplay a_track parent race_track
gameplayvault region_v
)";
    RaceData races(core,
                   {Vault("bin_v", "collection gameplay a_race parent race\nTemplate 0\n"
                                   "gameplayvault race_v\nTrackLayout lay\n"),
                    Vault("race_v", "collection gameplay r_thing parent marker\nTemplateBinding 5\n"),
                    Vault("quiet_v", "collection gameplay q_thing parent marker\nTemplateBinding 5\n"),
                    Vault("region_v", "collection gameplay lay parent track_layout\nTemplate 0\n"
                                      "gameplayvault track_v\n"),
                    Vault("track_v", "collection gameplay t_thing parent marker\nTemplateBinding 5\n")});
    const struct {
        const char *vault;
        uint32_t flag;
    } cases[] = {{"bin_v", GVault::kFlag_RaceBin},
                 {"race_v", GVault::kFlag_Race},
                 {"region_v", GVault::kFlag_Region},
                 {"track_v", GVault::kFlag_Track},
                 {"quiet_v", 0}};
    // Only the four role bits are compared, so other flags on a vault do not affect the result.
    const uint32_t roles =
        GVault::kFlag_RaceBin | GVault::kFlag_Race | GVault::kFlag_Region | GVault::kFlag_Track;
    for (const auto &c : cases)
        EXPECT_EQ(races.Vault(c.vault)->mFlags & roles, c.flag) << c.vault;
    EXPECT_EQ(races.Vault("gpcore")->mFlags & roles, 0u) << "a resident vault keeps no role";
}

// Custom races sit in the table without gaps, and their indices follow those of the static races:
// with three static races, the first custom one has index 3.
TEST_F(GRaceDb, CustomRacesFillTheSlotsAndTheLastTakesAFreedSlot) {
    RaceData races(kCatalogue);
    GRaceDatabase &db = races.Database();
    const GRaceParameters *from = races.Race("plain_race");
    EXPECT_EQ(db.AllocCustomRace(nullptr), nullptr);
    GRaceCustom *a = db.AllocCustomRace(from);
    GRaceCustom *b = db.AllocCustomRace(from);
    GRaceCustom *c = db.AllocCustomRace(from);
    ASSERT_EQ(db.GetCustomRaceCount(), 3u);
    EXPECT_EQ(db.GetRaceCount(), db.GetStaticRaceCount() + 3);
    EXPECT_EQ(db.GetRaceParameters(db.GetStaticRaceCount()), a);
    // The last race, c, moves into the freed slot 0, leaving c, b and an empty slot. Order is not
    // kept, so an index held across a destroy can mean another race afterwards; a pointer or key
    // still finds the same one.
    db.DestroyCustomRace(a);
    ASSERT_EQ(db.GetCustomRaceCount(), 2u);
    EXPECT_EQ(db.mRaceCustom[0], c);
    EXPECT_EQ(db.mRaceCustom[1], b);
    EXPECT_EQ(db.mRaceCustom[2], nullptr);
    EXPECT_EQ(db.GetRaceFromKey(c->GetCollectionKey()), c);
    db.FreeCustomRaces();
    EXPECT_EQ(db.GetCustomRaceCount(), 0u);
}

// FreeCustomRace and FreeCustomRaces both spare the start-up race. Once its owner has freed it,
// clearing or replacing it is what destroys it, and the table below runs one round for each of
// those endings.
TEST_F(GRaceDb, TheStartUpRaceOutlivesItsOwnerUntilItIsCleared) {
    RaceData races(kCatalogue);
    GRaceDatabase &db = races.Database();
    const GRaceParameters *from = races.Race("plain_race");
    const struct {
        const char *what;
        void (*end)(GRaceDatabase &, const GRaceParameters *);
    } ends[] = {{"cleared", [](GRaceDatabase &d, const GRaceParameters *) { d.ClearStartupRace(); }},
                {"replaced", [](GRaceDatabase &d, const GRaceParameters *f) {
                     // The new race is allocated while the old start-up race is still alive, so
                     // the two cannot share an address and the pointer comparison after the call
                     // is meaningful.
                     GRaceCustom *next = d.AllocCustomRace(f);
                     d.SetStartupRace(next, GRace::kRaceContext_QuickRace);
                     d.FreeCustomRace(next);
                 }}};
    for (const auto &e : ends) {
        SCOPED_TRACE(e.what);
        // Clearing has to come before freeing, because FreeCustomRaces would leave a start-up race
        // in the table.
        db.ClearStartupRace();
        db.FreeCustomRaces();
        GRaceCustom *startup = db.AllocCustomRace(from);
        // An ordinary race beside the start-up one: FreeCustomRaces must remove this and keep the
        // other, taking the count from 2 to 1.
        db.AllocCustomRace(from);
        db.SetStartupRace(startup, GRace::kRaceContext_Career);
        db.FreeCustomRace(startup);
        EXPECT_EQ(db.GetCustomRaceCount(), 2u) << "kept while it is the start-up race";
        db.FreeCustomRaces();
        ASSERT_EQ(db.GetCustomRaceCount(), 1u);
        EXPECT_EQ(db.mRaceCustom[0], startup);
        EXPECT_EQ(db.GetStartupRaceContext(), GRace::kRaceContext_Career);
        e.end(db, from);
        // Compares addresses only; startup may already be destroyed here and must not be
        // dereferenced.
        for (unsigned int i = 0; i < db.GetCustomRaceCount(); ++i)
            EXPECT_NE(db.mRaceCustom[i], startup) << "destroyed";
    }
    // The last round leaves its replacement as the start-up race. Its owner has already freed it,
    // so clearing empties the table.
    db.ClearStartupRace();
    EXPECT_EQ(db.GetCustomRaceCount(), 0u);
    EXPECT_EQ(db.GetStartupRace(), nullptr);
}

TEST_F(GRaceDb, NineCustomRacesLiveBesideTheStartUpRaceAndATenthIsRefused) {
    RaceData races(kCatalogue);
    GRaceDatabase &db = races.Database();
    const GRaceParameters *from = races.Race("plain_race");
    GRaceCustom *startup = db.AllocCustomRace(from);
    db.SetStartupRace(startup, GRace::kRaceContext_Career);
    db.FreeCustomRace(startup);
    // Nothing goes here, since the start-up race is the only one in the table; it keeps its slot
    // and eight more make up the maximum of nine.
    db.FreeCustomRaces();
    // A race day of eight events.
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(db.AllocCustomRace(from), nullptr) << i;
    EXPECT_EQ(db.GetCustomRaceCount(), GRaceDatabase::kMaxCustomRaces);
    // Created after the table is full, so it captures only what the refused allocation prints.
    PrintCapture print;
    EXPECT_EQ(db.AllocCustomRace(from), nullptr);
    EXPECT_NE(print.Get().find("table full"), std::string::npos) << print.Get();
    EXPECT_EQ(db.GetCustomRaceCount(), GRaceDatabase::kMaxCustomRaces);
    // Eight races go and the start-up race stays, which is why the count falls to 1 and not 0.
    db.FreeCustomRaces();
    EXPECT_EQ(db.GetCustomRaceCount(), 1u);
    EXPECT_NE(db.AllocCustomRace(from), nullptr) << "room again";
}

// A custom race is built on a static race whose data lives in a vault. Unloading that vault must
// take the start-up race along, or it would be left resting on data that is gone.
TEST_F(GRaceDb, TheStartUpRaceGoesWithItsVault) {
    RaceData races("collection gameplay bin parent race_bin\ngameplayvault bin_v\nChildren r\n",
                   {Vault("bin_v", "collection gameplay r parent race\nTemplate 0\nEventID r\n")});
    GRaceDatabase &db = races.Database();
    GRaceCustom *startup = db.AllocCustomRace(races.Race("r"));
    ASSERT_NE(startup, nullptr);
    db.SetStartupRace(startup, GRace::kRaceContext_QuickRace);
    // After this only the database holds the race, so its removal below cannot be put down to the
    // owner.
    db.FreeCustomRace(startup);
    ASSERT_TRUE(races.Vault("bin_v")->IsLoaded());
    ASSERT_TRUE(races.Manager().UnloadSlot(0));
    EXPECT_EQ(db.GetStartupRace(), nullptr);
    EXPECT_EQ(db.GetCustomRaceCount(), 0u);
}

// Custom races' settings.

const char *kOpponentRaces = R"(
collection gameplay two parent race
Template 0
Opponents opp_a opp_b
collection gameplay none parent race
Template 0
collection gameplay six parent race
Template 0
Opponents o1 o2 o3 o4 o5 o6
collection gameplay boss parent race
Template 0
BossRace 1
Opponents opp_a opp_b opp_c
collection gameplay heat parent race
Template 0
ForceHeatLevel 3
collection gameplay course parent race
Template 0
TrackLayout cl
collection gameplay cl parent track_layout
Template 0
Checkpoint c0 c1 c2 c3 c4
collection gameplay c0 parent trigger
Position 0 1 0
Rotation 0
collection gameplay c1 parent trigger
Position 0 2 0
collection gameplay c2 parent trigger
Position 0 3 0
collection gameplay c3 parent trigger
Position 0 4 0
collection gameplay c4 parent trigger
Position 0 5 0
Rotation 30
)";

// Reads the opponent keys from the race's own record, in order; a race without a record gives an
// empty list.
std::vector<uint32_t> OpponentsOf(const GRaceCustom &race) {
    std::vector<uint32_t> out;
    const Attrib::Gen::gameplay *record = race.GetGameplayObj();
    const unsigned int n = record ? record->Get(RaceKeys::kOpponents).GetLength() : 0;
    for (unsigned int i = 0; i < n; ++i)
        out.push_back(*static_cast<const uint32_t *>(record->GetAttributePointer(RaceKeys::kOpponents, i)));
    return out;
}

// Turns names into keys so that the expected lists can be written as text.
std::vector<uint32_t> Keys(std::initializer_list<const char *> names) {
    std::vector<uint32_t> out;
    for (const char *n : names)
        out.push_back(StringToKey(n));
    return out;
}

// A list that is too short is repeated from its start, so two opponents wanted as four give a, b,
// a, b; one that is too long is cut. An empty list is filled with the default opponent, as is a
// boss's list in a quick race. With none wanted the list is left as it was, and five wanted become
// four.
TEST_F(GRaceDb, OpponentListsAreFinalisedWhenTheActivityIsMade) {
    RaceData races(kOpponentRaces);
    GRaceStatus status;
    // Round brackets make three copies of the key; braces would make a list of the two numbers.
    const std::vector<uint32_t> d(3, RaceKeys::kDefaultOpponent);
    const struct {
        const char *race;
        GRace::Context context;
        unsigned int wanted;
        std::vector<uint32_t> list;
        // The wanted count read back once the activity exists. It can differ from what was asked
        // for, as 5 becomes 4, and from the list's length, as 0 stays 0 beside three listed
        // opponents.
        unsigned int kept;
    } cases[] = {
        {"two", GRace::kRaceContext_Career, 4, Keys({"opp_a", "opp_b", "opp_a", "opp_b"}), 4},
        {"none", GRace::kRaceContext_Career, 3, d, 3},
        {"six", GRace::kRaceContext_Career, 6, Keys({"o1", "o2", "o3", "o4", "o5", "o6"}), 6},
        {"six", GRace::kRaceContext_Career, 5, Keys({"o1", "o2", "o3", "o4"}), 4},
        {"two", GRace::kRaceContext_Career, 1, Keys({"opp_a"}), 1},
        {"boss", GRace::kRaceContext_QuickRace, 2, std::vector<uint32_t>(2, RaceKeys::kDefaultOpponent), 2},
        {"boss", GRace::kRaceContext_QuickRace, 0, Keys({"opp_a", "opp_b", "opp_c"}), 0},
        {"boss", GRace::kRaceContext_Career, 3, Keys({"opp_a", "opp_b", "opp_c"}), 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.race) + " wanting " + std::to_string(c.wanted));
        // Set before the activity is made, because the context decides whether a boss keeps its
        // own opponents.
        status.mRaceContext = c.context;
        GRaceCustom *custom = races.Database().AllocCustomRace(races.Race(c.race));
        ASSERT_NE(custom, nullptr);
        // Has to come before CreateRaceActivity, which settles the list from this number.
        custom->SetNumOpponents(c.wanted);
        custom->CreateRaceActivity();
        EXPECT_EQ(OpponentsOf(*custom), c.list);
        EXPECT_EQ(custom->GetWantedOpponents(), c.kept);
        ASSERT_NE(custom->GetRaceActivity(), nullptr);
        // The activity is made from the custom race's own collection, so both answer to one key.
        EXPECT_EQ(custom->GetRaceActivity()->GetCollectionKey(), custom->GetCollectionKey());
        races.Database().FreeCustomRace(custom);
    }
}

TEST_F(GRaceDb, CustomSettingsLandInTheRecordAndTheSummary) {
    RaceData races(kOpponentRaces);
    GRaceDatabase &db = races.Database();
    GRaceCustom *r = db.AllocCustomRace(races.Race("two"));
    ASSERT_NE(r, nullptr);
    // Densities are held to the range 0 to 100: 150 is stored as 100 and -5 as 0.
    const struct { int set, stored; } traffic[] = {{150, 100}, {-5, 0}, {40, 40}};
    for (const auto &t : traffic) {
        r->SetTrafficDensity(t.set);
        EXPECT_EQ(r->GetTrafficDensity(), t.stored) << t.set;
    }
    // Easy, Medium and Hard read back as they were set; Insane reads back as Easy.
    const struct {
        GRace::Difficulty set, reads;
    } difficulty[] = {{GRace::kRaceDifficulty_Easy, GRace::kRaceDifficulty_Easy},
                      {GRace::kRaceDifficulty_Medium, GRace::kRaceDifficulty_Medium},
                      {GRace::kRaceDifficulty_Hard, GRace::kRaceDifficulty_Hard},
                      {GRace::kRaceDifficulty_Insane, GRace::kRaceDifficulty_Easy}};
    for (const auto &d : difficulty) {
        r->SetDifficulty(d.set);
        EXPECT_EQ(r->GetDifficulty(), d.reads) << d.set;
    }
    r->SetCopsEnabled(true);
    r->SetIsPracticeMode(true);
    r->SetIsSlotcarRace(true);
    EXPECT_TRUE(r->GetCopsEnabled());
    EXPECT_TRUE(r->GetIsPracticeMode());
    EXPECT_TRUE(r->GetIsSlotcarRace());
    // Switched off again after being on, so the setter is seen to write both values.
    r->SetCopsEnabled(false);
    EXPECT_FALSE(r->GetCopsEnabled());
    EXPECT_FALSE(races.Race("two")->GetIsPracticeMode()) << "the static race is untouched";
    r->SetNumLaps(7);
    EXPECT_EQ(r->GetNumLaps(), 7);
    // GetEventID returns only the first nine characters, but the hash is taken from the full text.
    // Hashing the string that GetEventID returns would therefore not find this race.
    r->SetEventId("twelve_chars");
    EXPECT_STREQ(r->GetEventID(), "twelve_ch");
    EXPECT_EQ(r->GetEventHash(), Attrib::StringHash32("twelve_chars"));
    EXPECT_EQ(db.GetCustomRaceFromHash(Attrib::StringHash32("twelve_chars")), r);
    EXPECT_EQ(db.GetRaceFromHash(Attrib::StringHash32("twelve_chars")), r);
    db.FreeCustomRace(r);
}

// A race without ForceHeatLevel reads as level 0, and making its activity must not write that 0
// into the record as if it were a forced level.
TEST_F(GRaceDb, HeatLevelsAreForcedOnlyWhenSet) {
    RaceData races(kOpponentRaces);
    GRaceStatus status;
    const struct {
        const char *race;
        int level;
        bool written;
    } cases[] = {{"heat", 3, true}, {"two", 0, false}};
    for (const auto &c : cases) {
        GRaceCustom *r = races.Database().AllocCustomRace(races.Race(c.race));
        EXPECT_EQ(r->GetHeatLevel(), c.level);
        r->CreateRaceActivity();
        // Read after the activity is made, since that is the step that writes the level. The
        // attribute has to be both present and mutable to count as written.
        const Attrib::Attribute own = r->GetGameplayObj()->Get(RaceKeys::kForceHeatLevel);
        EXPECT_EQ(own.IsValid() && own.IsMutable(), c.written) << c.race;
        races.Database().FreeCustomRace(r);
    }
}

// With five checkpoints, index 0 of the reversed course is index 4 of the layout. World y becomes
// negative x, so positions 1 and 5 read as -1 and -5.
TEST_F(GRaceDb, AReversedCourseRunsItsCheckpointsBackwards) {
    RaceData races(kOpponentRaces);
    GRaceCustom *r = races.Database().AllocCustomRace(races.Race("course"));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetNumCheckpoints(), 5u);
    UMath::Vector3 forward, forwardDir, last, lastDir;
    r->GetCheckpointPosition(0, forward);
    // Taken before reversing, because afterwards index 4 would mean the layout's checkpoint 0.
    r->GetCheckpointDirection(4, lastDir);
    r->SetReversed(true);
    r->GetCheckpointPosition(0, last);
    // Filled after SetReversed, so this is the direction at the layout's checkpoint 4 as a
    // reversed race sees it. That checkpoint is turned by 30 degrees, which makes both x and z
    // non-zero, so a flip of only one of them would be noticed.
    r->GetCheckpointDirection(0, forwardDir);
    EXPECT_FLOAT_EQ(forward.x, -1.0f);
    EXPECT_FLOAT_EQ(last.x, -5.0f) << "the layout's checkpoint 4";
    EXPECT_NEAR(forwardDir.x, -lastDir.x, 1e-3f) << "facing the other way";
    EXPECT_NEAR(forwardDir.z, -lastDir.z, 1e-3f);
    races.Database().FreeCustomRace(r);
}

} // namespace
