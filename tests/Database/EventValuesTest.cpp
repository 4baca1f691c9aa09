// Event values and language keys over a small race catalogue: a circuit, a
// drift race, a record of 0, a race day and a track with a location.
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"
#include "Support/DALSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/CareerGameDouble.hpp"

namespace {
namespace Tables {
#include "Database/DAL/DALEventTables.inc"
}

using Attrib::StringToKey;

// The two layouts differ on purpose: lay_a carries a CollectionName, which the minimap prefix is
// built from, and region 6022, while lay_b has region 6030 only. The circuit alone has a
// LocalizationTag and a TrackRecord of 0, and the day hub refers to both races by name, so
// renaming a race here means changing its Races line as well.
const char *kRaces = R"(
collection gameplay lay_a
CollectionName layouts/l6r_a
TrackRegion 6022
collection gameplay lay_b
TrackRegion 6030
collection gameplay circuit parent race
Template 0
EventID 1.2.3
Variant 3
NumLaps 3
NumHeats 1
TrackLength 1000
CashValue 1500
LocalizationTag 7
TrackLayout lay_a
TrackRecord 0
collection gameplay drift parent race
Template 0
EventID 4.5.6
Variant 8
NumLaps 1
NumHeats 2
TrackLayout lay_a
TrackRecord 900
collection gameplay day
HubType 6
Races circuit drift
)";

// Values are asked of the global gTheDALManager, so the fixture's work is mostly to set up what
// that manager reads and to put it back. Settings written by a test live outside the fixture and
// do not vanish with it.
class EventValues : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mSkipFE = SkipFE;
        SkipFE = 0;
        // The races are built before the event scope and released after it. TearDown keeps the
        // reverse order by resetting mEvents first.
        mRaces = std::make_unique<RaceTest::RaceData>(kRaces);
        mEvents = std::make_unique<DALTest::EventScope>();
    }
    void TearDown() override {
        // These three are the settings the tests write through DALTest::SetInt. A test that sets
        // another one has to clear it here too, or the value reaches the next test.
        DALTest::ClearInt(INT_IS_SPLIT_SCREEN);
        DALTest::ClearInt(14021);
        DALTest::ClearInt(INT_DISTANCE_UNITS);
        mEvents.reset();
        mRaces.reset();
        SkipFE = mSkipFE;
        EventSys::ClearQueues(-1);
    }
    // The hash is unsigned, but GetInt takes and returns int, so it is cast here, and the checks
    // against text hashes cast the result back to unsigned.
    int Hash(const char *race) const { return static_cast<int>(mRaces->Race(race)->GetEventHash()); }
    // Leaving i1 at -1 asks for the running race or the current state; a race hash, an event type
    // or a plain number in i1 asks about that instead.
    static bool Get(int id, int &out, int i1 = -1) { return gTheDALManager.GetInt(id, out, i1, -1, -1); }

    std::unique_ptr<RaceTest::RaceData> mRaces;
    std::unique_ptr<DALTest::EventScope> mEvents;
    int mSkipFE = 0;
    // The career game that stands at the race days the tests make.
    GameplayTest::StandAloneCareer mCareer;
};

// A race running for the scope's life.
struct Running : GRaceStatus {
    // Pointing mRaceParms at the race is enough for the queries without a hash to answer from it:
    // laps and splits fail before a Running exists and succeed while one does.
    explicit Running(const GRaceParameters *race) { mRaceParms = race; }
};

TEST_F(EventValues, FreeRoamSplitsCashAndDamage) {
    // The value -7 is none of the expected answers, so an output that was never written shows up.
    // It is set again before the laps because the calls above have left 1 in it.
    int v = -7;
    EXPECT_TRUE(Get(INT_IS_FREE_ROAM, v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(Get(INT_EVENT_ALLOWS_RESET, v));
    EXPECT_EQ(v, 1);
    v = -7;
    EXPECT_FALSE(Get(INT_NUM_LAPS, v));
    EXPECT_FALSE(Get(INT_NUM_SPLITS, v));
    EXPECT_EQ(v, -7) << "untouched without a race";

    struct Case {
        const char *race;
        int splits, laps, type, mode;
    };
    // Splits are not laps: the circuit has 3 laps and answers 4 splits. The drift race has 2
    // heats, yet its lap count stays 1.
    for (const Case &c : {Case{"drift", 1, 1, DAL_EVENT_TYPE_DRIFT_SOLO_HEADSUP, DAL_EVENT_MODE_DRIFT},
                          Case{"circuit", 4, 3, DAL_EVENT_TYPE_CIRCUIT_HEADSUP, DAL_EVENT_MODE_GRIP}}) {
        SCOPED_TRACE(c.race);
        Running running(mRaces->Race(c.race));
        EXPECT_TRUE(Get(INT_NUM_SPLITS, v));
        EXPECT_EQ(v, c.splits);
        EXPECT_TRUE(Get(INT_NUM_LAPS, v));
        EXPECT_EQ(v, c.laps);
        EXPECT_TRUE(Get(INT_EVENT_TYPE, v));
        EXPECT_EQ(v, c.type);
        // The mode is asked by event hash, while the type above is read from the running race with
        // no argument.
        EXPECT_TRUE(Get(INT_EVENT_MODE, v, Hash(c.race)));
        EXPECT_EQ(v, c.mode);
        EXPECT_TRUE(Get(INT_IS_FREE_ROAM, v));
        EXPECT_EQ(v, 0);
        EXPECT_TRUE(Get(INT_EVENT_HASH, v));
        EXPECT_EQ(v, Hash(c.race));
    }

    // Rules by hub kind: {split screen, custom} -> {cash, damage}.
    struct Rule {
        // Split screen takes away both cash and damage; a custom event loses the cash but keeps
        // the damage.
        int split, custom, cash, damage;
    };
    for (const Rule &r : {Rule{0, 0, 1, 1}, Rule{1, 0, 0, 0}, Rule{0, 1, 0, 1}}) {
        // The trace number packs the two flags into one: 10 is the split-screen row, 1 the custom
        // row and 0 the plain one.
        SCOPED_TRACE(r.split * 10 + r.custom);
        DALTest::SetInt(INT_IS_SPLIT_SCREEN, r.split);
        DALTest::SetInt(14021, r.custom);
        EXPECT_TRUE(Get(INT_EVENT_HAS_CASH, v));
        EXPECT_EQ(v, r.cash);
        EXPECT_TRUE(Get(INT_EVENT_HAS_DAMAGE, v));
        EXPECT_EQ(v, r.damage);
    }
    DALTest::SetInt(INT_IS_SPLIT_SCREEN, 0);
    // The custom flag is still 1 from the last row, which gave damage 1, so the 0 that follows
    // comes from SkipFE alone.
    SkipFE = 1;
    EXPECT_TRUE(Get(INT_EVENT_HAS_DAMAGE, v));
    EXPECT_EQ(v, 0) << "no damage in a race started straight from the switches";
}

TEST_F(EventValues, SplitScreenOnlineAndMultiplayer) {
    int split = -1, online = -1, multi = -1;
    EXPECT_TRUE(Get(INT_EVENT_IS_SPLITSCREEN, split));
    EXPECT_TRUE(Get(INT_EVENT_IS_ONLINE, online));
    EXPECT_TRUE(Get(INT_EVENT_IS_MULTIPLAYER, multi));
    EXPECT_EQ(split + online + multi, 0);
    mEvents->TwoPlayerHub(true);
    EXPECT_TRUE(Get(INT_EVENT_IS_SPLITSCREEN, split));
    EXPECT_TRUE(Get(INT_EVENT_IS_MULTIPLAYER, multi));
    EXPECT_EQ(split, 1);
    EXPECT_EQ(multi, 1);
    // The two-player hub is switched off before going online, so that the multiplayer answer of 1
    // can only come from the online state.
    mEvents->TwoPlayerHub(false);
    mEvents->Online(true);
    EXPECT_TRUE(Get(INT_EVENT_IS_ONLINE, online));
    EXPECT_TRUE(Get(INT_EVENT_IS_MULTIPLAYER, multi));
    EXPECT_EQ(online, 1);
    EXPECT_EQ(multi, 1);
    int breaker = -1;
    EXPECT_TRUE(Get(INT_EVENT_ALLOWS_SPEED_BREAKER, breaker));
    EXPECT_EQ(breaker, 0) << "none in a multiplayer event";
    mEvents->Online(false);

    // Setting the flag keeps it and tells the hub.
    DALTest::SetInt(INT_IS_SPLIT_SCREEN, 0);
    // Any nonzero value counts as on and is stored as 1: the 3 reads back as 1 both from the
    // static flag and through INT_IS_SPLIT_SCREEN.
    EXPECT_TRUE(gTheDALManager.SetInt(INT_EVENT_IS_SPLITSCREEN, 3));
    EXPECT_EQ(DALEvent::m_IsSplitScreen, 1);
    EXPECT_TRUE(Get(INT_IS_SPLIT_SCREEN, split));
    EXPECT_EQ(split, 1);
    EXPECT_TRUE(gTheDALManager.SetInt(INT_EVENT_IS_SPLITSCREEN, 0));
    EXPECT_EQ(DALEvent::m_IsSplitScreen, 0);
    EXPECT_TRUE(Get(INT_IS_SPLIT_SCREEN, split));
    EXPECT_EQ(split, 0);
}

TEST_F(EventValues, NamesIconsFamiliesAndRecords) {
    const int circuit = Hash("circuit");
    int v = 0;
    EXPECT_TRUE(Get(INT_EVENT_NAME_HASH, v, circuit));
    // The LocalizationTag is padded to three digits, so tag 7 gives RACE_NAME_007, the same stem
    // the short name uses below.
    EXPECT_EQ(static_cast<unsigned>(v), FE::String::HashString("RACE_NAME_%03d", 7));
    EXPECT_TRUE(Get(INT_EVENT_NAME_HASH_SHORT, v, circuit));
    EXPECT_EQ(static_cast<unsigned>(v), FE::String::HashString("RACE_NAME_007_SHORT"));
    EXPECT_TRUE(Get(INT_TRACKINFO_ICON, v, circuit));
    // The icon's name holds the layout's key printed as an unsigned decimal, not the layout's
    // name.
    EXPECT_EQ(static_cast<unsigned>(v), FE::String::HashString("PREVIEW_%u", StringToKey("lay_a")));

    // Families: the first and last of each row, and the gaps.
    for (const Tables::FamilyRow &row : Tables::kTypeFamilies)
        for (int type : {row.mFirst, row.mLast}) {
            // Clearing v for each type keeps the previous row's name from passing for this one,
            // since both ends of a row expect the same mName.
            v = 0;
            EXPECT_TRUE(Get(INT_EVENT_TYPE_NAME_LANG_HASH, v, type));
            EXPECT_EQ(static_cast<uint32_t>(v), row.mName);
        }
    // Types 15 and 22 lie between families, -1 and 37 outside them all. The call fails but still
    // writes 0 over the 5, unlike the lap count, which leaves its output alone on failure.
    for (int type : {15, 22, -1, 37}) {
        v = 5;
        EXPECT_FALSE(Get(INT_EVENT_TYPE_NAME_LANG_HASH, v, type)) << type;
        EXPECT_EQ(v, 0);
    }
    // Event types back to race types, and to modes.
    for (int type = 0; type < DAL_EVENT_TYPE_NUM_TYPES; ++type) {
        // From DAL_EVENT_TYPE_SPEEDCHALLENGE_HEADSUP on, each type must survive the trip to a race
        // type and back unchanged. Types below it may have no race type; a new type without one
        // placed after it fails here.
        const int race = DALEvent::ConvertDALEventTypeToGRaceType(type);
        if (race != GRace::kRaceType_None)
            EXPECT_EQ(DALEvent::ConvertRaceTypeToDALEventType(race), type);
        else
            EXPECT_LT(type, DAL_EVENT_TYPE_SPEEDCHALLENGE_HEADSUP);
    }
    EXPECT_TRUE(Get(INT_EVENT_MODE_FROM_EVENT_TYPE, v, DAL_EVENT_TYPE_DRAG_WHEELIE_MIXED));
    EXPECT_EQ(v, DAL_EVENT_MODE_DRAG);
    // v still holds the drag mode from the call above, so reading 0 afterwards shows that the
    // failed lookup writes its output.
    EXPECT_FALSE(Get(INT_EVENT_MODE_FROM_EVENT_TYPE, v, DAL_EVENT_TYPE_CHECKPOINT));
    EXPECT_EQ(v, 0);

    // Newly completed: only a clear is taken.
    EXPECT_FALSE(gTheDALManager.SetInt(INT_EVENT_IS_NEWLY_COMPLETED, 1, circuit, -1, -1));
    // Setting 1 was refused just before, so the flag cannot be raised through this interface;
    // writing 0 succeeds and reads back as 0.
    EXPECT_TRUE(gTheDALManager.SetInt(INT_EVENT_IS_NEWLY_COMPLETED, 0, circuit, -1, -1));
    EXPECT_TRUE(Get(INT_EVENT_IS_NEWLY_COMPLETED, v, circuit));
    EXPECT_EQ(v, 0);

    // Texts, cut to the buffer.
    char text[8];
    // A size of 4 leaves room for three characters and the terminator, so 4.5.6 becomes 4.5.
    EXPECT_TRUE(gTheDALManager.GetString(STR_EVENT_ID, text, 4, Hash("drift"), -1, -1));
    EXPECT_STREQ(text, "4.5");
    char prefix[64];
    {
        // The texture prefix takes no race argument, so a race has to be running. The inner block
        // ends it again before the next query, which names its race by hash.
        Running running(mRaces->Race("circuit"));
        EXPECT_TRUE(gTheDALManager.GetString(STR_MINIMAP_TEXTURE_PREFIX, prefix, sizeof(prefix)));
        // The part after the slash of layouts/l6r_a is put in upper case behind MM_LAYOUT_.
        EXPECT_STREQ(prefix, "MM_LAYOUT_L6R_A");
    }
    EXPECT_TRUE(gTheDALManager.GetString(STR_TRACK_MINIMAP, prefix, sizeof(prefix), circuit, -1, -1));
    EXPECT_EQ(std::string(prefix), "MINIMAP_" + std::to_string(StringToKey("lay_a")));
}

TEST_F(EventValues, SeededPreviewNames) {
    for (uint32_t seed : {1u, 77u, 0xDEADBEEFu}) {
        uint32_t copy = seed;
        // The draw runs on a copy of the seed, which gives the expected index and leaves in the
        // copy the state after exactly one draw.
        const int pick = bRandom(10, &copy);
        bDefaultSeed = seed;
        int v = 0;
        EXPECT_TRUE(Get(INT_TRACK_ICON, v));
        EXPECT_EQ(static_cast<unsigned>(v), FE::String::HashString("%s", Tables::kPreviewNames[pick]));
        // If the query drew twice, or not at all, the shared seed would differ from the copy even
        // when the name happened to match.
        EXPECT_EQ(bDefaultSeed, copy) << "one draw";
    }
}

TEST_F(EventValues, RecordOfZeroBelongsToThePlayer) {
    GHub hub(StringToKey("day"));
    // The career double keeps a pointer to a hub that lives on this test's stack, so the hub has
    // to be taken away again before the test returns.
    mCareer.StandAt(&hub);
    struct Case {
        const char *race;
        uint32_t expectedRecord, expectedOwner;
    };
    // A record of 0 means nobody has set one, and the player's name text is given as owner; the
    // drift record of 900 has an owner with the empty text.
    for (const Case &c : {Case{"circuit", 0, Tables::kPlayerNameText}, Case{"drift", 900, kEmptyTextKey}}) {
        SCOPED_TRACE(c.race);
        // The command takes the key of the race's collection name, not the event hash that GetInt
        // uses.
        DALEventCommands::GetEventScoresRecordsInfo info(StringToKey(c.race));
        gTheDALManager.HandleCommand(&info, -1);
        EXPECT_EQ(info.EventRecord, c.expectedRecord);
        EXPECT_EQ(info.OwnerNameHash, c.expectedOwner);
        EXPECT_EQ(info.AIRecordHolderNameHash, kEmptyTextKey);
        EXPECT_FALSE(info.HasRaced);
    }
    mCareer.StandAt(nullptr);
    DALEventCommands::GetEventScoresRecordsInfo none(StringToKey("circuit"));
    // The 5 stands in for an old value: without a current hub the command returns before writing
    // any owner.
    none.OwnerNameHash = 5;
    gTheDALManager.HandleCommand(&none, -1);
    EXPECT_EQ(none.OwnerNameHash, 5u) << "untouched without a hub";
}

TEST_F(EventValues, LanguageKeysAndUnits) {
    int v = 0;
    struct Case {
        int units, speed, distance;
    };
    // The inputs are metres per second and metres. With units 1, 10 gives 36 km/h and 100 stays
    // 100; with units 0, 10 gives 22 mph (22.37 cut) and 100 gives 328 feet (328.08 cut).
    for (const Case &c : {Case{1, 36, 100}, Case{0, 22, 328}}) {
        DALTest::SetInt(INT_DISTANCE_UNITS, c.units);
        EXPECT_TRUE(Get(INT_CONVERT_TO_LOCALIZED_SPEED, v, 10));
        EXPECT_EQ(v, c.speed);
        EXPECT_TRUE(Get(INT_CONVERT_TO_LOCALIZED_DISTANCE, v, 100));
        EXPECT_EQ(v, c.distance);
        int kph = 0, meters = 0;
        EXPECT_TRUE(Get(INT_LOCUNITS_KPH, kph));
        EXPECT_TRUE(Get(INT_LOCUNITS_METERS, meters));
        // Comparing two truth values checks both directions: the key must match in one unit
        // setting and must differ in the other.
        EXPECT_EQ(kph == static_cast<int>(0x61279EDDu), c.units != 1);
        EXPECT_EQ(meters == static_cast<int>(0xA33BBF05u), c.units == 1);
    }
    v = 1;
    // Out-of-range lookups fail in different ways, and callers see the difference: the race
    // position writes the empty text key, the upgrade label writes nothing, and the ranking and
    // package slot write 0.
    EXPECT_FALSE(Get(INT_LOC_RACE_POSITION, v, 13));
    EXPECT_EQ(static_cast<uint32_t>(v), kEmptyTextKey);
    EXPECT_TRUE(Get(INT_LOC_RACE_POSITION, v, 1));
    EXPECT_NE(static_cast<uint32_t>(v), kEmptyTextKey);
    v = 9;
    EXPECT_FALSE(Get(INT_LOC_PHYSICS_UPGRADE_LABEL, v, 7));
    EXPECT_EQ(v, 9) << "nothing written";
    EXPECT_FALSE(Get(INT_LOC_PLAYER_RANKING, v, 9));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(Get(INT_LOC_PACKAGE_SLOTID_HASH, v, 9));
    EXPECT_EQ(v, 0);

    // Location 6022 has a name only; 6030 all three; no track: false.
    int name = 0, mixed = 0, desc = 0;
    EXPECT_TRUE(Get(INT_LOC_TRACK_LOCATION, name, static_cast<int>(StringToKey("lay_a"))));
    // With region 6022 the two calls below answer true and still leave 42 in place, so true does
    // not promise that a text was written.
    mixed = desc = 42;
    EXPECT_TRUE(Get(INT_LOC_TRACK_LOCATION_MC, mixed, static_cast<int>(StringToKey("lay_a"))));
    EXPECT_TRUE(Get(INT_LOC_TRACK_LOCATION_DESC, desc, static_cast<int>(StringToKey("lay_a"))));
    EXPECT_NE(name, 0);
    EXPECT_EQ(mixed, 42);
    EXPECT_EQ(desc, 42);
    int other = 0;
    EXPECT_TRUE(Get(INT_LOC_TRACK_LOCATION, other, static_cast<int>(StringToKey("lay_b"))));
    EXPECT_TRUE(Get(INT_LOC_TRACK_LOCATION_DESC, desc, static_cast<int>(StringToKey("lay_b"))));
    EXPECT_NE(other, name);
    EXPECT_NE(desc, 42);
    EXPECT_FALSE(Get(INT_LOC_TRACK_LOCATION, other, static_cast<int>(StringToKey("no_such_track"))));

    char ticker[4] = "abc";
    // The query fails but empties the buffer first, so the old text is not left to be shown.
    EXPECT_FALSE(gTheDALManager.GetString(STR_GET_QIV_TUNQ_TICKER, ticker, sizeof(ticker)));
    EXPECT_STREQ(ticker, "");
}

} // namespace
