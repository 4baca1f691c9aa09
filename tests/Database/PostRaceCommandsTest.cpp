// The post-race commands: statistics pages per race family, the stat
// formatter with its buffer size, a player's rewards, series standings,
// practice lines, matchup tables and their kind, the post-race flow kind,
// and the spectator, crash and photo commands.

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Database/DAL/DALCrashModeCommands.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOpponent.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALPhotoModeCommands.hpp"
#include "Database/DAL/DALPostRaceCommands.hpp"
#include "Database/DAL/DALPostRaceTables.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "Database/DAL/DALSpectatorViewCommands.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bString.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Support/LanguageSupport.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Support/RaceDayEventSupport.hpp"
#include "Support/RaceSupport.hpp"

namespace {

namespace Keys = PostRaceTables;

// Keys made up for this test. Units() gives them to the data layer as its answers, and Texts()
// maps them to "km/h", "ft" and "2nd", so a wrong lookup shows up as a wrong unit in the output.
constexpr unsigned int kMetricSpeedKey = 0x11110001;
constexpr unsigned int kImperialDistanceKey = 0x11110002;
constexpr unsigned int kPositionKey = 0x11110003;

// Values of the racer and opponent interfaces by identifier and indices,
// standing in the slots for the test's length.
class IndexedValues : public DALInterface {
public:
    // The previous interface is read in the initializer list, before the body puts this object in
    // the slot. Reading it later would save the object itself and lose the real one.
    explicit IndexedValues(int slot)
        : DALInterface(slot), mSlot(slot), mPrevious(gTheDALManager.mInterfaces[slot]) {
        gTheDALManager.mInterfaces[slot] = this;
    }
    // Puts back whatever stood in the slot at construction. The object must therefore go before
    // the manager's slot is used again by code that expects the real interface.
    ~IndexedValues() override { gTheDALManager.mInterfaces[mSlot] = mPrevious; }
    using Key = std::tuple<int, int, int>;
    // The third index is ignored, and the key is the identifier with the first two. The tests
    // store -1 where an index isn't used, so a value entered under another second index isn't
    // found.
    bool GetFloat(int id, float &out, int i1, int i2, int) override { return Find(mFloats, id, i1, i2, out); }
    bool GetInt(int id, int &out, int i1, int i2, int) override { return Find(mInts, id, i1, i2, out); }
    bool GetString(int id, char *buffer, int size, int i1, int i2, int) override {
        std::string text;
        if (!Find(mTexts, id, i1, i2, text))
            return false;
        bStrNCpy(buffer, text.c_str(), size);
        // The last byte is set to zero in any case, so a name longer than the buffer is cut and
        // still terminated. It needs a size of at least 1.
        buffer[size - 1] = '\0';
        return true;
    }
    // Shared by all three getters. A key that was never entered returns false and leaves the
    // output untouched, which is how a test makes a value unanswered.
    template <class M, class T> static bool Find(const M &map, int id, int i1, int i2, T &out) {
        auto it = map.find(Key(id, i1, i2));
        if (it == map.end())
            return false;
        out = it->second;
        return true;
    }
    int mSlot;
    DALInterface *mPrevious;
    std::map<Key, float> mFloats;
    std::map<Key, int> mInts;
    std::map<Key, std::string> mTexts;
};

// Turns a key into a text that names it, for example 0x5229AA74 into "L5229AA74". That takes 10
// bytes with the terminator, so the 16-byte buffer has room.
std::string Label(unsigned int key) {
    char b[16];
    std::snprintf(b, sizeof b, "L%08X", key);
    return b;
}

// Every key of the commands' tables reads "L" and its number; patterns
// and units read as the test needs them.
std::vector<TestSupport::LanguageText> Texts() {
    std::vector<TestSupport::LanguageText> t;
    // Several pages share labels, such as the one in the last row of many of them. The set lets
    // each key into the table once.
    std::set<unsigned int> added;
    auto add = [&](unsigned int key) {
        if (added.insert(key).second)
            t.push_back({key, Label(key)});
    };
    for (const Keys::StatsPage &page : Keys::kStatsPages) {
        for (int i = 0; i < page.mCount; ++i)
            add(page.mRows[i].mLabel);
        // The metric rows may have a label of 0, which marks a row with no text of its own, so
        // those are skipped.
        for (const Keys::StatsPageRow &row : page.mMetric)
            if (row.mLabel)
                add(row.mLabel);
    }
    for (unsigned int key : Keys::kDamageTexts)
        add(key);
    for (const Keys::ReasonText &r : Keys::kMatchupReasonTexts)
        add(r.mText);
    for (unsigned int key : {Keys::kCrashText1,         Keys::kCrashText2,         Keys::kRankingPointsTitle,
                             Keys::kDamagePointsTitle,  Keys::kTimePointsTitle,    Keys::kTargetTitle,
                             Keys::kResultTitle,        Keys::kSectorTimeTitle,    Keys::kDragResultTitle,
                             Keys::kWheelieTargetTitle, Keys::kWheelieTimeTitle,   Keys::kRoundNotRaced,
                             Keys::kPlaceColumnTitle,   Keys::kRound1Name,         Keys::kRound2Name,
                             Keys::kRound3Name,         Keys::kWheelieColumnTitle, Keys::kDriftColumnTitle,
                             Keys::kOtherColumnTitle,   Keys::kFinalRoundName,     Keys::kDriftScoreLabel,
                             Keys::kTableTitle,         Keys::kClassTitle1,        Keys::kClassTitle2})
        add(key);
    // These texts bypass the add helper because they need real patterns and units instead of a
    // label. Adding one of these keys to the lists above as well would enter it twice.
    t.push_back({Keys::kPercentPattern, "{0:d}%"});
    t.push_back({Keys::kPlacementPattern, "{0:d}/{1:d}"});
    t.push_back({Keys::kCashPattern, "${0:d}"});
    t.push_back({Keys::kPlacePattern, "#{0:d}"});
    t.push_back({Keys::kHeatTitlePattern, "Heat {0:d}"});
    t.push_back({Keys::kDragStatPattern, "{0:s} @ {1:s}"});
    t.push_back({Keys::kBonusPatterns[0], "First {0:d}"});
    t.push_back({Keys::kBonusPatterns[1], "Second {0:d}"});
    t.push_back({Keys::kBonusPatterns[2], "Third {0:d} {1:s}"}); // a placeholder with no argument
    t.push_back({Keys::kBonusPatterns[3], "Place {0:d}"});
    t.push_back({Keys::kPointsUnitText, "pts"});
    t.push_back({Keys::kImperialSpeedKey, "mph"});
    t.push_back({kMetricSpeedKey, "km/h"});
    t.push_back({Keys::kMetricDistanceKey, "m"});
    t.push_back({kImperialDistanceKey, "ft"});
    t.push_back({kPositionKey, "2nd"});
    return t;
}

// A race whose type can be changed between commands. It starts at -1, a type for which the
// statistics test expects no page, and the type is stored in eight bits, so values must stay
// within -128 to 127.
struct TypedRace : RaceTest::SummaryRace {
    TypedRace() { mIndex.mRaceType = -1; }
    void SetType(int type) { mIndex.mRaceType = static_cast<int8_t>(type); }
};

struct RunningRace : GRaceStatus {};

// Expected times are printed by the game's own Timer, so the tests pin down which time and which
// flags a command uses, not the layout of the text. Ticks are 1/4000 s.
std::string TimerText(int32_t ticks, int flags = 0) {
    char b[64] = "";
    Timer(ticks).PrintToString(b, sizeof b, flags);
    return b;
}

// Goes through SetTime so that seconds become ticks the way Timer does it: 1.0 s and 4000 ticks
// have to give the same text.
std::string SecondsText(float seconds) {
    Timer t;
    t.SetTime(seconds);
    return TimerText(t.PackedTime);
}

// The base of the tests here. It swaps the racer and opponent interfaces for ones filled by hand,
// keeps the running race under its control, and answers the event's settings through DALTest. A
// command then sees exactly what the test entered, and TearDown gives all of it back.
class PostRace : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        DALTest::EnsureOptions();
        // Only now take the slots: the manager's start fills them, and each
        // stand-in gives back what it found when the test ends.
        mRacer.emplace(DAL_INTERFACE_RACER);
        mOpponent.emplace(DAL_INTERFACE_OPPONENT);
        mSavedRace = GRaceStatus::fObj;
        // Tests start without a running race. Race() sets one, and the cases for no race set the
        // pointer back to null.
        GRaceStatus::fObj = nullptr;
        Units(true);
    }
    void TearDown() override {
        mOpponent.reset();
        mRacer.reset();
        // The global may point at mRace, a member of this fixture, so it has to be restored before
        // the fixture is destroyed.
        GRaceStatus::fObj = mSavedRace;
        // Values given through DALTest::SetInt stay after a test. An identifier newly set in these
        // tests must be added here, unless the test clears it itself, or later tests will read it.
        for (int id : std::initializer_list<int>{
                 INT_LOCUNITS_KPH, INT_LOCUNITS_METERS, INT_LOC_RACE_POSITION, INT_EVENT_IS_ONLINE,
                 INT_EVENT_IS_SPLITSCREEN, INT_EVENT_IS_PRACTICE_RACE, INT_EVENT_HAS_CASH,
                 INT_EVENT_CURRENT_HEAT, INT_EVENT_IS_CAREER, INT_NUM_RACERS, INT_NUM_RACERS_IN_SAME_CLASS,
                 DAL_OPTIONS_SPEEDO_UNITS, DAL_CAREER_CAR})
            DALTest::ClearInt(id);
        EventSys::ClearQueues(-1);
    }
    // Sets the unit keys the player's settings would give. With metric false, speed reads "mph"
    // and distance "ft", and the formatter converts; with metric true, the figures keep their
    // size.
    static void Units(bool metric) {
        DALTest::SetInt(INT_LOCUNITS_KPH,
                        static_cast<int>(metric ? kMetricSpeedKey : Keys::kImperialSpeedKey));
        DALTest::SetInt(INT_LOCUNITS_METERS,
                        static_cast<int>(metric ? Keys::kMetricDistanceKey : kImperialDistanceKey));
        DALTest::SetInt(INT_LOC_RACE_POSITION, static_cast<int>(kPositionKey));
    }
    // Makes a race of the given type the running one. Calls reuse the same mRace, so racers and
    // counts set earlier stay while only the type changes.
    void Race(int type) {
        mParams.SetType(type);
        mRace.mRaceParms = &mParams.mRace;
        GRaceStatus::fObj = &mRace;
    }
    // Sends the command through the manager, so the tests cover its handling of the command as
    // well as the command itself.
    static void Run(DLCommandObject &c) { gTheDALManager.HandleCommand(&c, -1); }

    TestSupport::LanguageTable mTexts{Texts()};
    GRaceStatus *mSavedRace = nullptr;
    TypedRace mParams;
    RunningRace mRace;
    std::optional<IndexedValues> mRacer;
    std::optional<IndexedValues> mOpponent;
};

using Units_ = DL_PR_GetStatsList;

// The buffer starts full of 'x', so a missing terminator shows up as extra letters. The size must
// be from 1 to 64, because the result is read as a C string; Raw() is there for a size of 0.
std::string Format(float v, Units_::eDALUnits unit, int size = 32) {
    char b[64];
    std::memset(b, 'x', sizeof b);
    DL_PR_GetStatsList::FormatStatString(b, size, v, unit);
    return b;
}
// The overload decides the meaning of the figure as well as its type: for UNIT_TIME the float is
// in seconds and this one is in ticks.
std::string Format(int v, Units_::eDALUnits unit, int size = 32) {
    char b[64];
    std::memset(b, 'x', sizeof b);
    DL_PR_GetStatsList::FormatStatString(b, size, v, unit);
    return b;
}

TEST_F(PostRace, TheStatFormatterWritesEachUnitInThePlayersUnits) {
    // Each row uses f or i, depending on isInt. In the row for a distance past the range,
    // 987654321 x 3.28084 is about 3.24 billion, more than an int can hold, so the highest int is
    // expected. Plain numbers and percentages are cut, 7.9 to 7, while a distance of 10.6 m rounds
    // to 11.
    struct Case {
        bool metric;
        bool isInt;
        float f;
        int i;
        Units_::eDALUnits unit;
        std::string expected;
    } cases[] = {
        {false, false, 10.0f, 0, Units_::UNIT_DISTANCE, "33 ft"}, // 10 x 3.28084 + 0.5
        {false, true, 0, 10, Units_::UNIT_DISTANCE, "32 ft"},     // no rounding
        {true, false, 10.0f, 0, Units_::UNIT_DISTANCE, "10 m"},
        {true, true, 0, 10, Units_::UNIT_DISTANCE, "10 m"},
        {true, false, 10.6f, 0, Units_::UNIT_DISTANCE, "11 m"},
        {false, false, 100.0f, 0, Units_::UNIT_SPEED, "62 mph"}, // km/h to mph
        {true, false, 100.0f, 0, Units_::UNIT_SPEED, "100 km/h"},
        {true, true, 0, 88, Units_::UNIT_SPEED, "88 km/h"},
        {false, false, 123.4f, 0, Units_::UNIT_SPEED_LOC, "123 mph"},
        {true, false, 7.9f, 0, Units_::UNIT_NUMBER, "7"},
        {true, true, 0, -3, Units_::UNIT_NUMBER, "-3"},
        {true, false, 55.9f, 0, Units_::UNIT_PERCENT, "55%"},
        {true, true, 12, 12, Units_::UNIT_PERCENT, "12%"},
        {true, false, 1234.0f, 0, Units_::UNIT_POINTS, "1,234 pts"},
        {true, true, 0, 1234, Units_::UNIT_POINTS, "1,234 pts"},
        {true, false, 1.0f, 0, Units_::UNIT_FLOAT, "---"},
        {true, true, 0, 1, Units_::UNIT_PERC, "---"},
        {true, false, 1.0f, 0, static_cast<Units_::eDALUnits>(10), "---"},
        {true, true, 0, 1, static_cast<Units_::eDALUnits>(-1), "---"},
        // Figures past an int's range print its ends; one that is no number prints 0.
        {false, true, 0, 987654321, Units_::UNIT_DISTANCE, "2,147,483,647 ft"},
        {true, false, 5e9f, 0, Units_::UNIT_NUMBER, "2,147,483,647"},
        {true, false, -5e9f, 0, Units_::UNIT_PERCENT, "-2,147,483,648%"},
        {true, false, std::numeric_limits<float>::quiet_NaN(), 0, Units_::UNIT_NUMBER, "0"},
    };
    for (const Case &c : cases) {
        Units(c.metric);
        EXPECT_EQ(c.isInt ? Format(c.i, c.unit) : Format(c.f, c.unit), c.expected)
            << "unit " << c.unit << (c.isInt ? " int " : " float ") << c.f << c.i;
    }
    // Times: seconds in the float form, ticks of 1/4000 s in the integer form.
    EXPECT_EQ(Format(4000, Units_::UNIT_TIME), Format(1.0f, Units_::UNIT_TIME));
    EXPECT_EQ(Format(1.0f, Units_::UNIT_TIME), SecondsText(1.0f));
    EXPECT_EQ(Format(65.25f, Units_::UNIT_TIME), SecondsText(65.25f));
}

// Returns all 64 bytes, including those after the terminator, so the caller can see whether
// anything was written beyond the given size.
template <class T> std::string Raw(T v, Units_::eDALUnits unit, int size) {
    char b[64];
    std::memset(b, 'x', sizeof b);
    DL_PR_GetStatsList::FormatStatString(b, size, v, unit);
    return std::string(b, sizeof b);
}

TEST_F(PostRace, TheStatFormatterStaysInsideTheBufferItIsGiven) {
    Units(false);
    for (Units_::eDALUnits unit :
         {Units_::UNIT_TIME, Units_::UNIT_NUMBER, Units_::UNIT_DISTANCE, Units_::UNIT_SPEED,
          Units_::UNIT_SPEED_LOC, Units_::UNIT_PERCENT, Units_::UNIT_POINTS, Units_::UNIT_FLOAT}) {
        for (const std::string &text : {Raw(98765432.0f, unit, 8), Raw(987654321, unit, 8)}) {
            // strlen stops at the first zero byte, so a length below 8 proves that the terminator
            // lies within the 8 bytes.
            EXPECT_LT(std::strlen(text.c_str()), 8u) << "unit " << unit << " ends inside its 8 bytes";
            // The buffer has 64 bytes and 8 were offered, so the other 56 must still hold their
            // 'x'.
            EXPECT_EQ(text.substr(8), std::string(56, 'x')) << "unit " << unit << " writes nothing past them";
        }
    }
    // "1,234" needs 6 bytes. With 4 it is cut to three characters and a terminator.
    EXPECT_EQ(Format(1234.0f, Units_::UNIT_NUMBER, 4), "1,2");
    // A size of 0 writes nothing.
    EXPECT_EQ(Raw(5.0f, Units_::UNIT_NUMBER, 0), std::string(64, 'x'));
}

TEST_F(PostRace, TheStatisticsPageFollowsTheRaceFamily) {
    const int racer = 3;
    // The race time and the total time differ on purpose, so the first value tells which one a
    // page takes: types 0 and 5 show the total of 130 s, types 2, 6 and 14 the race time of 65.5
    // s.
    mRacer->mFloats[{DAL_RACER_RACE_TIME, racer, -1}] = 65.5f;
    mRacer->mFloats[{DAL_RACER_TOTAL_TIME, racer, -1}] = 130.0f;
    mRacer->mFloats[{DAL_RACER_TOP_SPEED, racer, -1}] = 201.4f;
    mRacer->mFloats[{DAL_RACER_AVG_SPEED, racer, -1}] = 150.6f;
    mRacer->mInts[{DAL_RACER_DRIFT_NUM_DRIFTS, racer, -1}] = 17;
    mRacer->mInts[{DAL_RACER_DRIFT_TOTAL_POINTS, racer, -1}] = 9000;
    mRacer->mTexts[{DAL_RACER_NAME, racer, -1}] = "Vesna";
    const std::string kTime = SecondsText(65.5f), kTotal = SecondsText(130.0f);
    // One row per race type, with the labels its page must show in order. Types 4 and 10 start
    // with "0 km/h" and "0 pts" because no value was entered for that row, so a missing figure
    // counts as 0. Types 16 and 18 belong to pages that change labels with the units. An empty
    // list means the type has no page.
    struct Case {
        int type;
        bool imperial;
        std::vector<unsigned int> labels;
        std::string firstValue;
    } cases[] = {
        {0, false, {0x23699915, 0x79D34FB7, 0x5229AA74}, kTotal},
        {5, false, {0x23699915, 0x79D34FB7, 0x5229AA74}, kTotal},
        {2, false, {0xEBC52B1E, 0x236B8FF2, 0x5229AA74}, kTime},
        {4, false, {0x105F165D, 0xEBC52B1E, 0x049D3C57, 0xA2211C6C, 0x236B8FF2, 0x5229AA74}, "0 km/h"},
        {6, false, {0xEBC52B1E, 0x033DDF25, 0x236B8FF2, 0x5229AA74}, kTime},
        {14, false, {0xEBC52B1E, 0x033DDF25, 0x236B8FF2, 0x5229AA74}, kTime},
        {10, false, {0xD021646E, 0xC144C2D0, 0xF8596C7C, 0x033DDF25, 0x236B8FF2, 0x5229AA74}, "0 pts"},
        {16, true, {0xEBC52B1E, 0x236B8FF2, 0x5DF8E5EC, 0x338DCECB, 0x1ABC2914, 0x6EF4E2BB}, kTime},
        {18, false, {0xEBC52B1E, 0x236B8FF2, 0x5DF8E5EC, 0xADF7B18E, 0x79027FB7, 0x9002F77E}, kTime},
        {20, false, {0x93217273}, "9,000 pts"},
        {27, false, {0x83EF9AC4, 0x236B8FF2}, "17"},
        {15, false, {}, ""},
        {22, false, {}, ""},
        {32, false, {}, ""},
        {-1, false, {}, ""},
    };
    for (const Case &c : cases) {
        Race(c.type);
        Units(!c.imperial);
        DL_PR_GetStatsList stats;
        // This number is the first index of the keys entered above. With another one, the name and
        // the figures would not be found.
        stats.mnPlayerID = racer;
        Run(stats);
        EXPECT_STREQ(stats.macPlayerName, "Vesna");
        // An ASSERT, because the loop below compares one row for each expected label.
        ASSERT_EQ(stats.GetNumRows(), static_cast<int>(c.labels.size())) << "type " << c.type;
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(stats.GetStatsData(static_cast<int>(i), 0), Label(c.labels[i]))
                << c.type << " row " << i;
            // Column 0 is the label and column 2 the value. Column 1 stays empty for these pages.
            EXPECT_STREQ(stats.GetStatsData(static_cast<int>(i), 1), "");
        }
        if (!c.labels.empty()) {
            EXPECT_EQ(stats.GetStatsData(0, 2), c.firstValue) << "type " << c.type;
        }
        // One row past the end, a row of -1 and a column of -1 all give the dashes, so a caller
        // may ask for a cell without checking the count first.
        EXPECT_STREQ(stats.GetStatsData(static_cast<int>(c.labels.size()), 0), "----");
        EXPECT_STREQ(stats.GetStatsData(-1, 0), "----");
        EXPECT_STREQ(stats.GetStatsData(0, -1), "----");
    }
    // Without a running race, nothing.
    GRaceStatus::fObj = nullptr;
    DL_PR_GetStatsList none;
    Run(none);
    EXPECT_EQ(none.GetNumRows(), 0);
    EXPECT_STREQ(none.GetStatsData(0, 0), "----");
}

TEST_F(PostRace, ACrashedRacersPageShowsTheCrashTextsExceptInDrift) {
    const int racer = 2;
    mRacer->mFloats[{DAL_RACER_TOP_SPEED, racer, -1}] = 201.4f;
    Units(true);
    for (int flag :
         {DAL_RACER_IS_CRASHING, DAL_RACER_IS_ENGINE_BLOWN, DAL_RACER_IS_FALSE_START, INT_RACER_DNF}) {
        // Clearing first leaves one flag at a time, which proves that each of the four is enough
        // alone.
        mRacer->mInts.clear();
        mRacer->mInts[{flag, racer, -1}] = 1;
        Race(6);
        DL_PR_GetStatsList circuit;
        circuit.mnPlayerID = racer;
        Run(circuit);
        ASSERT_EQ(circuit.GetNumRows(), 4);
        EXPECT_EQ(circuit.GetStatsData(0, 2), Label(Keys::kCrashText1)) << flag;
        // The first row carries the first crash text and each row below it the second, so the top
        // speed of 201.4 entered above must not appear.
        for (int row = 1; row < 4; ++row)
            EXPECT_EQ(circuit.GetStatsData(row, 2), Label(Keys::kCrashText2)) << flag << " row " << row;
        // The same flag with a drift type: the page has two rows, and the second still shows the
        // speed, 201.4 cut to 201.
        Race(23);
        DL_PR_GetStatsList drift;
        drift.mnPlayerID = racer;
        Run(drift);
        ASSERT_EQ(drift.GetNumRows(), 2);
        EXPECT_STREQ(drift.GetStatsData(1, 2), "201 km/h") << "drift never shows crash texts";
    }
    // Running again replaces the rows.
    mRacer->mInts.clear();
    Race(6);
    DL_PR_GetStatsList again;
    again.mnPlayerID = racer;
    Run(again);
    // The second run on the same object must clear its rows first. If it appended, there would be
    // 8 instead of 4.
    Run(again);
    ASSERT_EQ(again.GetNumRows(), 4);
    EXPECT_STREQ(again.GetStatsData(2, 2), "201 km/h");
}

// A race-day event with local players, their opponent records and final-round statistics.
class PostRaceEvent : public PostRace {
protected:
    void SetUp() override {
        // The base comes first, since it starts the systems and takes the slots. The opponent
        // manager is emptied because its opponents may remain from an earlier test, and the event
        // is made last.
        PostRace::SetUp();
        GOpponentManager::Init();
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
        GEvent::Init();
    }
    void TearDown() override {
        // The event goes first, as it was given pointers to opponents that the next line removes.
        GEvent::Shutdown();
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
        PostRace::TearDown();
    }
    // Creates a local opponent, enters it in the event and fills its total column, the record the
    // commands read as the final round. Pass null for the player to get an opponent that no local
    // player drives.
    GIOpponent *Opponent(const char *name, unsigned int id, Fakes::PlayerEntity *player, int ranking,
                         float result, float time, int reason) {
        GIOpponent *o = GOpponentManager::sOpponentManager->CreateLocalHuman(name, id);
        if (player)
            dynamic_cast<GLocalHumanOpponent *>(o)->SetPlayer(&player->mPlayer);
        GEvent::Get()->AddOpponent(o);
        // The record is asked for after AddOpponent, since it belongs to an opponent the event
        // knows.
        GEvent::HeatStats *s = GEvent::Get()->GetStat(o, GEvent::kTotalColumn);
        s->mRanking = ranking;
        s->mResult = result;
        s->mRaceTime = time;
        s->mReason = reason;
        // The hand-filled interface knows nothing of the opponent object, so the name has to be
        // entered again under the same id.
        mOpponent->mTexts[{DAL_OPPONENT_NAME, static_cast<int>(id), -1}] = name;
        return o;
    }
    Fakes::Log mLog;
};

TEST_F(PostRaceEvent, RewardsNameThePlayersPointsCashTimesAndPlace) {
    Fakes::Car car(mLog);
    Fakes::PlayerEntity player(mLog, true, 0);
    Fakes::Drive(player, car);
    // The result of 61 s and the race time of 62 s differ so that the two kinds of comparison
    // below can be told apart.
    GIOpponent *me = Opponent("Ada", 100, &player, 2, 61.0f, 62.0f, GRacerInfo::kReason_CrossedFinish);
    me->SetDynamicTargetTime(62.0f);
    me->SetDamageLevel(0.0f);
    const int id = 100;
    // The total is entered by itself, not added up by the interface. It is kept equal to its
    // parts, 300 + 100 + 50 = 450.
    mOpponent->mInts[{DAL_OPPONENT_TOTAL_POINTS, id, -1}] = 450;
    mOpponent->mInts[{DAL_OPPONENT_RANKING_POINTS, id, -1}] = 300;
    mOpponent->mInts[{DAL_OPPONENT_DAMAGE_POINTS, id, -1}] = 100;
    mOpponent->mInts[{DAL_OPPONENT_TIME_POINTS, id, -1}] = 50;
    mOpponent->mInts[{DAL_OPPONENT_CASH_REWARD, id, -1}] = 2500;
    DALTest::SetInt(INT_EVENT_HAS_CASH, 1);
    Race(6);
    // This count is the second figure in the placement "2/4"; the first is the ranking from the
    // event's record.
    mRace.mRacerCount = 4;

    // Checks that the manager can get from the player to this opponent. If that link were missing,
    // the reward checks below would fail for a reason that has nothing to do with rewards.
    ASSERT_EQ(GOpponentManager::sOpponentManager->GetOpponent(&player.mPlayer), me);
    DL_PR_GetRewards r;
    Run(r);
    EXPECT_STREQ(r.macPlayerName, "Ada");
    EXPECT_EQ(r.macRewardTitle[0], Label(Keys::kRankingPointsTitle));
    EXPECT_STREQ(r.macRewardValue[0], "300");
    EXPECT_EQ(r.macRewardTitle[1], Label(Keys::kDamagePointsTitle));
    EXPECT_STREQ(r.macRewardValue[1], "100");
    EXPECT_EQ(r.macRewardTitle[2], Label(Keys::kTimePointsTitle));
    EXPECT_STREQ(r.macRewardValue[2], "50");
    EXPECT_STREQ(r.macYourScore, "450");
    EXPECT_EQ(r.muYourScore, 450u);
    EXPECT_STREQ(r.macCashValue, "$2,500");
    EXPECT_EQ(r.macTargetTitle, Label(Keys::kTargetTitle));
    EXPECT_EQ(r.macResultTitle, Label(Keys::kResultTitle));
    EXPECT_EQ(r.macTargetValue, SecondsText(62.0f));
    EXPECT_EQ(r.macResultValue, SecondsText(62.0f)) << "type 6 compares the race time";
    EXPECT_EQ(r.macDifferenceValue, TimerText(0, 0)) << "equal times print with flags 0";
    EXPECT_STREQ(r.macPlacementString, "2/4");
    EXPECT_STREQ(r.macMainTitle, "2nd");
    // The pattern goes by the ranking: place 2 takes the second one and fills in the 2.
    EXPECT_STREQ(r.macPositionDescription, "Second 2");
    EXPECT_EQ(r.macDamageDescription, Label(Keys::kDamageTexts[0]));
    EXPECT_FALSE(r.mbShouldHideTopLine);

    // A time attack (12) compares the target with the result; a slower result prints with flags 10.
    Race(12);
    me->SetDynamicTargetTime(60.0f);
    DL_PR_GetRewards attack;
    Run(attack);
    EXPECT_EQ(attack.macResultValue, SecondsText(61.0f));
    // The difference is target minus result in ticks. 60 s is 240000 and 61 s is 244000, so the
    // player is 4000 ticks behind and the flags are 10.
    EXPECT_EQ(attack.macDifferenceValue, TimerText(240000 - 244000, 10));
    me->SetDynamicTargetTime(63.0f);
    Run(attack);
    // With a target of 63 s, or 252000 ticks, the player is 8000 ticks ahead, and the same field
    // prints with flags 9.
    EXPECT_EQ(attack.macDifferenceValue, TimerText(252000 - 244000, 9));

    // A placeholder the pattern has without an argument prints nothing.
    GEvent::Get()->GetStat(me, GEvent::kTotalColumn)->mRanking = 3;
    Run(attack);
    // The trailing space belongs to the pattern: the second placeholder has no argument and
    // vanishes, but the text around it stays.
    EXPECT_STREQ(attack.macPositionDescription, "Third 3 ");

    // Without cash the cash line goes; a drift race hides the top line.
    DALTest::SetInt(INT_EVENT_HAS_CASH, 0);
    Race(25);
    DL_PR_GetRewards drift;
    Run(drift);
    EXPECT_STREQ(drift.macCashValue, "");
    EXPECT_TRUE(drift.mbShouldHideTopLine);
    EXPECT_EQ(drift.macRewardTitle[2], Label(Keys::kSectorTimeTitle));
    EXPECT_STREQ(drift.macDifferenceValue, "");
    Race(20);
    Units(false);
    // For this type the result is a distance. 10 m gives 10 x 3.28084 + 0.5 = 33.3, which is cut
    // to "33 ft" under the imperial units set above.
    GEvent::Get()->GetStat(me, GEvent::kTotalColumn)->mResult = 10.0f;
    DL_PR_GetRewards wheelie;
    Run(wheelie);
    EXPECT_EQ(wheelie.macTargetTitle, Label(Keys::kWheelieTargetTitle));
    EXPECT_STREQ(wheelie.macDifferenceValue, "33 ft");
}

TEST_F(PostRaceEvent, AnOnlinePlayerWhoDidNotFinishHasItsRewardsInvalidated) {
    Fakes::Car car(mLog);
    Fakes::PlayerEntity player(mLog, true, 0);
    Fakes::Drive(player, car);
    GIOpponent *me = Opponent("Ada", 100, &player, 4, 0.0f, 0.0f, GRacerInfo::kReason_Totalled);
    // Full damage, so the offline case must pick the last of the five damage texts, at index 4.
    // The online and split-screen cases replace it with their own text.
    me->SetDamageLevel(EventKeys::kTotalledDamage);
    mOpponent->mInts[{DAL_OPPONENT_CASH_REWARD, 100, -1}] = 2500;
    DALTest::SetInt(INT_EVENT_HAS_CASH, 1);
    Race(6);
    mRace.mRacerCount = 2;
    struct Case {
        // Either of the two settings alone is enough to invalidate the rewards of a player who did
        // not finish. With neither, the same result is shown as usual.
        int online, split;
        bool invalid;
        unsigned int damage;
    } cases[] = {
        {0, 0, false, Keys::kDamageTexts[4]},
        {1, 0, true, Keys::kDamageTextMultiplayer},
        {0, 1, true, Keys::kDamageTextMultiplayer},
    };
    for (const Case &c : cases) {
        DALTest::SetInt(INT_EVENT_IS_ONLINE, c.online);
        DALTest::SetInt(INT_EVENT_IS_SPLITSCREEN, c.split);
        DL_PR_GetRewards r;
        Run(r);
        EXPECT_EQ(r.macDamageDescription, Label(c.damage)) << c.online << c.split;
        if (c.invalid) {
            // An invalidated reward has two forms: placement, cash and difference go blank, while
            // score, target, result and position show the invalid text.
            EXPECT_STREQ(r.macPlacementString, "");
            EXPECT_STREQ(r.macCashValue, "");
            EXPECT_STREQ(r.macDifferenceValue, "");
            for (const char *text :
                 {r.macYourScore, r.macTargetValue, r.macResultValue, r.macPositionDescription})
                EXPECT_EQ(text, Label(Keys::kInvalidText));
        } else {
            // The ranking of 4 and the racer count of 2 come from different places and are printed
            // as they are, with no check of one against the other.
            EXPECT_STREQ(r.macPlacementString, "4/2");
            EXPECT_STREQ(r.macCashValue, "$2,500");
        }
    }
    // Without final-round statistics, the command stops after the name.
    GEvent::Shutdown();
    GEvent::Init();
    DL_PR_GetRewards early;
    std::strcpy(early.macYourScore, "keep");
    Run(early);
    EXPECT_STREQ(early.macPlayerName, "Ada");
    EXPECT_STREQ(early.macYourScore, "keep");
}

TEST_F(PostRaceEvent, SeriesStandingsShowRoundsRacedCrashesAndThePlayersRows) {
    Fakes::Car car1(mLog), car2(mLog);
    Fakes::PlayerEntity p1(mLog, true, 0), p2(mLog, true, 1);
    Fakes::Drive(p1, car1);
    Fakes::Drive(p2, car2);
    // The ids 100 to 103 become indices for the values below. Cy and Di share ranking 2, so the
    // order between them is left open.
    Opponent("Ada", 100, &p1, 3, 0, 0, 6);
    Opponent("Bo", 101, &p2, 1, 0, 0, 6);
    Opponent("Cy", 102, nullptr, 2, 0, 0, 6);
    Opponent("Di", 103, nullptr, 2, 0, 0, 6);
    // The score is 10 x (id - 99) + round, so each cell has its own value: Ada has 10 to 13 and Di
    // 40 to 43. Round index 3 is the final column.
    for (int id = 100; id < 104; ++id)
        for (int round = 0; round < 4; ++round)
            mOpponent->mFloats[{DAL_OPPONENT_ROUND_SCORE, id, round}] =
                10.0f * static_cast<float>(id - 99) + static_cast<float>(round);
    mOpponent->mFloats.erase({DAL_OPPONENT_ROUND_SCORE, 103, 1}); // a round without a score
    for (int id = 100; id < 104; ++id)
        for (int round = 0; round < 3; ++round)
            mOpponent->mInts[{DAL_OPPONENT_FINISH_REASON, id, round}] = 6;
    // Cy, a non-king, totalled in round 1; Di, the king, too.
    mOpponent->mInts[{DAL_OPPONENT_FINISH_REASON, 102, 0}] = 42;
    mOpponent->mInts[{DAL_OPPONENT_FINISH_REASON, 103, 0}] = 42;
    mOpponent->mInts[{DAL_OPPONENT_IS_KING, 103, -1}] = 1;
    mOpponent->mTexts[{DAL_OPPONENT_FINISH_REASON_STRING, 102, 0}] = "WRECK";
    mOpponent->mTexts[{DAL_OPPONENT_FINISH_REASON_STRING, 103, 0}] = "WRECK";

    DALTest::SetInt(INT_EVENT_CURRENT_HEAT, 2);
    DL_PR_GetSeriesStandings s;
    Run(s);
    EXPECT_EQ(s.macCurrentRoundName, Label(Keys::kRound3Name)) << "heat 2 + 1 = 3 names round 3";
    EXPECT_EQ(s.macColumnTitle[0], Label(Keys::kPlaceColumnTitle));
    EXPECT_EQ(s.macColumnTitle[4], Label(Keys::kOtherColumnTitle));
    ASSERT_EQ(s.mDataVector.size(), 4u);
    EXPECT_EQ(s.GetStanding(4), nullptr);
    // Rows are sorted by ranking: Bo with 1 comes first and Ada with 3 comes last.
    EXPECT_EQ(s.GetStanding(0)->mnOpponentId, 101u);
    EXPECT_EQ(s.GetStanding(3)->mnOpponentId, 100u);
    // These are positions in the sorted list, not ids or player numbers, so the first player's
    // index is 3 and the second player's is 0.
    EXPECT_EQ(s.mnPlayer1Index, 3);
    EXPECT_EQ(s.mnPlayer2Index, 0);
    const SeriesStanding &ada = *s.GetStanding(3);
    EXPECT_STREQ(ada.macPlace, "#3");
    EXPECT_STREQ(ada.macName, "Ada");
    EXPECT_EQ(ada.mnPlayerSettingsIndex, 0);
    EXPECT_STREQ(ada.macRound1Stat, "10.00");
    EXPECT_STREQ(ada.macRound3Stat, "12.00");
    EXPECT_STREQ(ada.macFinalStat, "13.00");
    // Rows 1 and 2 are the tied pair, so each is recognised by its id and not by its position.
    for (unsigned int n = 1; n < 3; ++n) {
        const SeriesStanding &row = *s.GetStanding(n);
        if (row.mnOpponentId == 102) {
            for (const char *text :
                 {row.macRound1Stat, row.macRound2Stat, row.macRound3Stat, row.macFinalStat})
                EXPECT_EQ(text, Label(Keys::kCrashText1)) << "a totalled non-king";
        } else {
            ASSERT_EQ(row.mnOpponentId, 103u);
            EXPECT_EQ(row.macRound1Stat, Label(Keys::kCrashText1)) << "the king: only the round";
            EXPECT_STREQ(row.macRound2Stat, "-1.00") << "a missing score in a circuit series";
            // The final column of the king keeps its score: 10 x (103 - 99) + 3 = 43.
            EXPECT_STREQ(row.macFinalStat, "43.00");
        }
    }

    // The round name follows heat + 1. Heat 1 names round 2, but a set final flag turns that into
    // the final round, and so does heat 3, which lies past the three named rounds. A round column
    // counts as raced once the heat has reached it.
    struct HeatCase {
        int heat;
        bool final;
        unsigned int name;
        bool round2Raced, round3Raced;
    } heats[] = {
        {0, false, Keys::kRound1Name, false, false},   {1, false, Keys::kRound2Name, true, false},
        {1, true, Keys::kFinalRoundName, true, false}, {2, false, Keys::kRound3Name, true, true},
        {3, false, Keys::kFinalRoundName, true, true},
    };
    for (const HeatCase &h : heats) {
        DALTest::SetInt(INT_EVENT_CURRENT_HEAT, h.heat);
        DL_PR_GetSeriesStandings heat;
        heat.mbIsFinal = h.final;
        Run(heat);
        ASSERT_EQ(heat.mDataVector.size(), 4u);
        EXPECT_EQ(heat.macCurrentRoundName, Label(h.name)) << h.heat << h.final;
        // Bo comes first and never crashed, so a cell holds either a score or the not-raced text,
        // never a crash text that would blur the check.
        const SeriesStanding &bo = *heat.GetStanding(0);
        // Label() returns a std::string, so this compares the characters and not two addresses.
        EXPECT_EQ(bo.macRound2Stat == Label(Keys::kRoundNotRaced), !h.round2Raced) << h.heat;
        EXPECT_EQ(bo.macRound3Stat == Label(Keys::kRoundNotRaced), !h.round3Raced) << h.heat;
    }

    // No event: titles, no rows.
    GEvent::Shutdown();
    DL_PR_GetSeriesStandings none;
    Run(none);
    EXPECT_TRUE(none.mDataVector.empty());
    EXPECT_EQ(none.macColumnTitle[1], Label(Keys::kRound1Name));
    // TearDown shuts the event down again, so one is put back for it.
    GEvent::Init();
}

// The events' three-heat event (its races and results tuning), run through
// its messages with the player, a computer rival and a second computer
// racer, the opponent values the data layer's own: the rewards name the
// points the event gave the player, its time and place; the standings list
// each round's result by the event's places.
class PostRaceHeats : public PostRaceEvent {
protected:
    void SetUp() override {
        PostRaceEvent::SetUp();
        // Gives the slots back to the data layer's own interfaces, since this test wants the
        // values the event really produced. The resets in the base's TearDown then find nothing to
        // do.
        mOpponent.reset();
        mRacer.reset();
        mSkipFE = SkipFE;
        SkipFE = 0;
        GIMessageAdapter::Init();
        GIMessageAdapter::Set(1);
        mTuning = Load(RaceDayEvent::kResultsTuning, mGC);
        // The career is tied to the hub, which records the points that are added and so lets the
        // test compare them with the sum shown by the command.
        mCareer.emplace(&mHub);
    }
    // Undoes the setup from the top down. The event is cleaned up while it and the message adapter
    // still exist, the race data goes before the tuning vault loaded ahead of it, and the base
    // comes last because it shuts the event down.
    void TearDown() override {
        mCareer.reset();
        GEvent::Get()->Cleanup();
        GIMessageAdapter::Shutdown();
        mRaces.reset();
        Unload(mTuning);
        SkipFE = mSkipFE;
        PostRaceEvent::TearDown();
    }
    int mSkipFE = 0;
    CountingGC mGC;
    LoadedVault mTuning;
    RaceDayEvent::Hub mHub;
    std::optional<GameplayTest::StandAloneCareer> mCareer;
    std::optional<RaceTest::RaceData> mRaces;
};

TEST_F(PostRaceHeats, AThreeHeatEventsRewardsAndStandingsComeFromItsHeats) {
    ASSERT_TRUE(mTuning.mOk);
    mRaces.emplace(RaceDayEvent::kRaces);
    Fakes::Car car(mLog);
    Fakes::PlayerEntity player(mLog, true, 0);
    Fakes::Drive(player, car);
    GOpponentManager &manager = *GOpponentManager::sOpponentManager;
    GIOpponent *me = manager.CreateLocalHuman("Ada", 1);
    dynamic_cast<GLocalHumanOpponent *>(me)->SetPlayer(&player.mPlayer);
    GIOpponent *rival = manager.CreateLocalAI(0, 2, 1);
    GIOpponent *third = manager.CreateLocalAI(0, 3, 1);
    // All three enter the race before the event starts. The count of 3 after Prepare() confirms
    // that the event took them in.
    for (GIOpponent *o : {me, rival, third})
        o->EnterRace();
    GEvent &event = *GEvent::Get();
    event.StartEventFromKey(Attrib::StringToKey("three_heats"), false);
    event.Prepare();
    ASSERT_EQ(event.GetOpponentCount(), 3);
    me->SetDynamicTargetTime(100.0f);
    me->SetDamageLevel(0.0f);
    // Each inner list is one heat, in the order me, rival, third. The player's times are 90, 95
    // and 92, the rival's 93, 91 and 94, so the rival wins the second heat but the player has the
    // best single time.
    ASSERT_EQ(RaceDayEvent::RunHeats({me, rival, third},
                                     {{90.0f, 93.0f, 99.0f}, {95.0f, 91.0f, 98.0f}, {92.0f, 94.0f, 97.0f}}),
              3);
    // The points are given out before the rewards command is run, as the command reads what the
    // event has already awarded.
    event.BestowRewards();
    ASSERT_EQ(mHub.mAdded, (std::vector<int>{350})) << "the events' own sum: 100 + 50 + 200";
    Race(6);
    mRace.mRacerCount = 3;

    DL_PR_GetRewards r;
    Run(r);
    EXPECT_STREQ(r.macPlayerName, "Ada");
    EXPECT_EQ(r.macRewardTitle[0], Label(Keys::kRankingPointsTitle));
    // The places in the array are fixed: ranking first, damage second, time third. The event's
    // 100, 200 and 50 must land in that order.
    EXPECT_STREQ(r.macRewardValue[0], "100");
    EXPECT_STREQ(r.macRewardValue[1], "200");
    EXPECT_STREQ(r.macRewardValue[2], "50");
    EXPECT_STREQ(r.macYourScore, "350");
    EXPECT_EQ(r.muYourScore, 350u);
    EXPECT_EQ(r.macTargetValue, SecondsText(100.0f));
    EXPECT_EQ(r.macResultValue, SecondsText(90.0f)) << "the best heat's time";
    EXPECT_STREQ(r.macPlacementString, "1/3");
    EXPECT_STREQ(r.macPositionDescription, "First 1");

    DL_PR_GetSeriesStandings s;
    Run(s);
    EXPECT_EQ(s.macCurrentRoundName, Label(Keys::kRound3Name)) << "the event's third heat";
    ASSERT_EQ(s.mDataVector.size(), 3u);
    // The final column is the best of the three rounds, 90, 91 and 97, and those also give the
    // places. The last row has its best time in round 3, so neither the first nor the latest round
    // would pass for the best.
    const struct {
        GIOpponent *who;
        const char *place, *round1, *round2, *round3, *final;
    } rows[] = {{me, "#1", "90.00", "95.00", "92.00", "90.00"},
                {rival, "#2", "93.00", "91.00", "94.00", "91.00"},
                {third, "#3", "99.00", "98.00", "97.00", "97.00"}};
    for (size_t n = 0; n < 3; ++n) {
        const SeriesStanding &row = *s.GetStanding(static_cast<unsigned int>(n));
        EXPECT_EQ(row.mnOpponentId, rows[n].who->Id()) << n;
        EXPECT_STREQ(row.macPlace, rows[n].place) << n;
        EXPECT_STREQ(row.macRound1Stat, rows[n].round1) << n;
        EXPECT_STREQ(row.macRound2Stat, rows[n].round2) << n;
        EXPECT_STREQ(row.macRound3Stat, rows[n].round3) << n;
        EXPECT_STREQ(row.macFinalStat, rows[n].final) << n;
    }
    EXPECT_STREQ(s.GetStanding(0)->macName, "Ada");
    EXPECT_EQ(s.mnPlayer1Index, 0);
}

TEST_F(PostRace, PracticeLinesFollowTheRaceMode) {
    mRacer->mFloats[{DAL_RACER_AVG_SPEED, 0, -1}] = 150.4f;
    mRacer->mFloats[{DAL_RACER_TOP_SPEED, 0, -1}] = 210.6f;
    mRacer->mFloats[{DAL_RACER_TOTAL_TIME, 0, -1}] = 75.0f;
    // All values sit under racer 0, the racer the command reads without being told one.
    mRacer->mInts[{DAL_RACER_CURRDRIFT_SCORE, 0, -1}] = 4321;
    // Speeds are rounded here, 150.4 to 150 and 210.6 to 211. The drift type has one line and
    // blanks the second, while type 40 has no lines and must leave all four texts alone.
    struct Case {
        int type;
        std::string label0, value0, label1, value1;
    } cases[] = {
        {6, Label(0x5229AA74), "150 km/h", Label(0xEBC52B1E), SecondsText(75.0f)},
        {3, Label(0x5229AA74), "150 km/h", Label(0xEBC52B1E), SecondsText(75.0f)},
        {17, Label(0x236B8FF2), "211 km/h", Label(0xEBC52B1E), SecondsText(75.0f)},
        {24, Label(Keys::kDriftScoreLabel), "4,321 pts", "", ""},
        {40, "keep", "keep", "keep", "keep"},
    };
    for (const Case &c : cases) {
        Race(c.type);
        DL_PR_GetPracticeResults p;
        // Every text starts as "keep", which separates a field written as empty from one the
        // command never touched.
        for (char *text :
             {p.macResultLabel[0], p.macResultValue[0], p.macResultLabel[1], p.macResultValue[1]})
            std::strcpy(text, "keep");
        Run(p);
        EXPECT_EQ(p.macResultLabel[0], c.label0) << c.type;
        EXPECT_EQ(p.macResultValue[0], c.value0) << c.type;
        EXPECT_EQ(p.macResultLabel[1], c.label1) << c.type;
        EXPECT_EQ(p.macResultValue[1], c.value1) << c.type;
    }
}

class PostRaceMatchup : public PostRaceEvent {
protected:
    // Fills one racer's entry in the running race and gives it an opponent for the grid position.
    // Ids start at 200, so they don't clash with the ids 100 to 103 used elsewhere.
    GRacerInfo &Racer(int index, int ranking, uint32_t group, const char *name, int grid) {
        GRacerInfo &r = mRace.mRacerInfo[index];
        r.mRanking = ranking;
        r.mStats.mLocal.mRacerGroup = group;
        bStrNCpy(r.mName, name, sizeof r.mName);
        GIOpponent *o =
            GOpponentManager::sOpponentManager->CreateLocalHuman(name, 200u + static_cast<unsigned>(index));
        o->SetGridNumber(grid);
        r.mOpponent = o;
        // The count becomes the highest index used plus 1, so racers may be entered in any order,
        // but an index left out would still be counted.
        mRace.mRacerCount = std::max(mRace.mRacerCount, index + 1);
        return r;
    }
};

TEST_F(PostRaceMatchup, AClassRaceListsGroupsByRankingAndADragRaceByGrid) {
    Race(8);
    // Entered out of order on purpose. Group 0 holds A and B by ranking, group 1 holds C and D, so
    // the sorted list spells "ABCD". The grid numbers would give "CBAD" instead.
    Racer(0, 2, 1, "D", 4);
    Racer(1, 1, 0, "A", 3);
    Racer(2, 1, 1, "C", 1);
    Racer(3, 2, 0, "B", 2);
    GetMatchupResults m;
    Run(m);
    ASSERT_EQ(m.mDataVector.size(), 4u);
    std::string order;
    for (unsigned int n = 0; n < 4; ++n)
        order += m.GetResult(n)->macName;
    EXPECT_EQ(order, "ABCD");
    EXPECT_EQ(m.GetResult(4), nullptr);
    EXPECT_STREQ(m.GetResult(0)->macPlace, "#1");
    EXPECT_EQ(m.GetResult(1)->mnID, 2u);
    EXPECT_EQ(m.macTableTitle1, Label(Keys::kClassTitle1));
    EXPECT_EQ(m.macTableTitle2, Label(Keys::kClassTitle2));
    GetEventMatchupType kind;
    Run(kind);
    EXPECT_EQ(kind.meType, 2u);

    // A drag race: one group, rows in grid order; finish reasons name their texts.
    Race(17);
    // A single group, so the order can no longer come from the groups. By ranking the rows would
    // now read "ACBD", which differs from the grid order the drag race must use.
    for (int i = 0; i < 4; ++i)
        mRace.mRacerInfo[i].mStats.mLocal.mRacerGroup = 0;
    mRace.mRacerInfo[0].mRanking = 4;
    mRace.mRacerInfo[2].mRanking = 2;
    mRace.mRacerInfo[3].mRanking = 3;
    mRace.mRacerInfo[2].mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_Totalled;
    mRace.mRacerInfo[1].mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_DidNotFinish;
    DALTest::SetInt(INT_EVENT_CURRENT_HEAT, 1);
    GetMatchupResults drag;
    Run(drag);
    ASSERT_EQ(drag.mDataVector.size(), 4u);
    order.clear();
    for (unsigned int n = 0; n < 4; ++n)
        order += drag.GetResult(n)->macName;
    EXPECT_EQ(order, "CBAD");
    // The heat answered is 1, counted from 0, so the title shows 2.
    EXPECT_STREQ(drag.macTableTitle1, "Heat 2");
    EXPECT_EQ(drag.GetResult(0)->macStat, Label(0x5ABE2E76))
        << "totalled, though it also holds did-not-finish";
    EXPECT_EQ(drag.GetResult(2)->macStat, Label(Keys::kCrashText1));
    // This row is B, who has no finish reason and so gets the normal drag text built from two
    // parts.
    const std::string stat = drag.GetResult(1)->macStat;
    EXPECT_NE(stat.find(" @ "), std::string::npos) << stat;
    EXPECT_EQ(drag.GetResult(0)->meRacerType, EventMatchupResult::eType_Normal);
}

TEST_F(PostRace, TheMatchupKindFollowsTheRunningRace) {
    // The types sit on both sides of each change: 7, 8 and 9 around the class race, 14 to 16, then
    // 21 to 23 and 31 to 32. An expected 77 means that the command writes nothing for that type
    // and the starting value survives.
    struct Case {
        int type;
        uint32_t expected;
    } cases[] = {{0, 0},  {7, 0},  {8, 2},   {9, 0},  {14, 0}, {15, 77},
                 {16, 1}, {21, 1}, {22, 77}, {23, 0}, {31, 0}, {32, 77}};
    for (const Case &c : cases) {
        Race(c.type);
        GetEventMatchupType kind;
        kind.meType = 77;
        Run(kind);
        EXPECT_EQ(kind.meType, c.expected) << c.type;
    }
    GRaceStatus::fObj = nullptr;
    GetEventMatchupType none;
    none.meType = 77;
    Run(none);
    EXPECT_EQ(none.meType, 77u);
}

TEST_F(PostRace, TheFlowKindFollowsTheSituation) {
    const int savedDemo = SkipFEDemo;
    // The demo setting wins over practice, and practice over online. Any demo value but 0 counts,
    // even -1, whereas practice and online count at exactly 1, so 2 gives the normal flow.
    struct Case {
        int demo, practice, online;
        int expected;
    } cases[] = {
        {1, 1, 1, FEPostRaceStateManager::DemoFlow},     {1, 0, 0, FEPostRaceStateManager::DemoFlow},
        {0, 1, 1, FEPostRaceStateManager::PracticeFlow}, {0, 1, 0, FEPostRaceStateManager::PracticeFlow},
        {0, 0, 1, FEPostRaceStateManager::OnlineFlow},   {0, 0, 0, FEPostRaceStateManager::NormalFlow},
        {0, 2, 2, FEPostRaceStateManager::NormalFlow},   {0, -1, -1, FEPostRaceStateManager::NormalFlow},
        {-1, 0, 0, FEPostRaceStateManager::DemoFlow},
    };
    for (const Case &c : cases) {
        SkipFEDemo = c.demo;
        // A -1 in the table is not passed on as a value. It takes the answers away, so the command
        // has to cope with getting none.
        if (c.practice < 0) {
            DALTest::ClearInt(INT_EVENT_IS_PRACTICE_RACE); // unanswered counts as 0
            DALTest::ClearInt(INT_EVENT_IS_ONLINE);
        } else {
            DALTest::SetInt(INT_EVENT_IS_PRACTICE_RACE, c.practice);
            DALTest::SetInt(INT_EVENT_IS_ONLINE, c.online);
        }
        GetPostRaceInfo info;
        // A value the table never expects, so a command that failed to write the kind could not
        // pass by chance.
        info.meFlowType = -5;
        Run(info);
        EXPECT_EQ(info.meFlowType, c.expected) << c.demo << c.practice << c.online;
    }
    SkipFEDemo = savedDemo;
}

TEST_F(PostRace, SpectatorCrashAndPhotoCommands) {
    RequestSpectatorView spectator;
    RequestCrashMode crash;
    Run(spectator);
    Run(crash);
    EXPECT_TRUE(spectator.mbIsOk);
    EXPECT_TRUE(crash.mbIsOk);

    DALTest::SetInt(DAL_CAREER_CAR, 0x1234);
    DALTakePhoto photo;
    photo.mViewID = 3;
    DALTest::SetInt(INT_EVENT_IS_CAREER, 0);
    Run(photo);
    // Outside a career the photo names no car, and the handle is all ones even though the career
    // car can be read.
    EXPECT_EQ(photo.mCarHandle, 0xFFFFFFFFu);
    DALTest::SetInt(INT_EVENT_IS_CAREER, 1);
    Run(photo);
    EXPECT_EQ(photo.mCarHandle, 0x1234u);
    EXPECT_EQ(photo.mViewID, 3);
    // With the answer gone, the handle of 0x1234 left by the previous run has to be replaced, not
    // kept.
    DALTest::ClearInt(INT_EVENT_IS_CAREER);
    Run(photo);
    EXPECT_EQ(photo.mCarHandle, 0xFFFFFFFFu) << "unanswered is outside a career";

    DALUploadPhoto upload;
    upload.mnCarHandle = 7;
    DALCancelPhoto cancel;
    DALOverwritePhoto overwrite;
    // These three commands are run to show that the manager accepts them. The check after the loop
    // is that the car handle given to the upload comes back unchanged.
    for (DLCommandObject *c : std::initializer_list<DLCommandObject *>{&upload, &cancel, &overwrite})
        Run(*c);
    EXPECT_EQ(upload.mnCarHandle, 7u);
}

TEST(PostRaceStandings, TheStandingsListKeepsWhatItsOwnerPutThere) {
    // An empty list answers every question: null for a row or class result, and an empty text for
    // a title, so a caller has to test the pointers but not the texts.
    DL_PR_GetStandingsList list;
    EXPECT_EQ(list.GetStanding(0), nullptr);
    EXPECT_EQ(list.GetClassResult(0), nullptr);
    EXPECT_STREQ(list.GetSlotTitle(2), "");
    EXPECT_STREQ(list.macMainTitle, "");
    auto *row = new DL_PR_PlayerStanding();
    list.mDataVector.push_back(row);
    // Handling this command must not clear or refill the rows, unlike the statistics command,
    // which rebuilds its rows on every run.
    gTheDALManager.HandleCommand(&list, -1);
    EXPECT_EQ(list.GetStanding(0), row);
    EXPECT_EQ(list.GetStanding(1), nullptr);
    EXPECT_EQ(list.GetClassResult(2), nullptr);
    EXPECT_STREQ(list.GetSlotTitle(3), "");
}

} // namespace
