// The game-tip choice: the table's known rows, the tip of each loading
// direction, the first-time tips of the event kinds, the random choice's
// region rules, and the loading package of each tip.

#include "Database/DAL/DALManager.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenSelector.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/DALSupport.hpp"
#include "Support/RaceSupport.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A hub whose id and event keys the test sets directly. Any index outside the list, negative ones
// included, gives key 0, and the bool argument makes no difference.
class TestHub : public GHub {
public:
    const char *GetHubID() const override { return mId.c_str(); }
    uint32_t GetEventKey(int index, bool) const override {
        return index >= 0 && index < static_cast<int>(mEvents.size()) ? mEvents[index] : 0;
    }
    std::string mId;
    std::vector<uint32_t> mEvents;
};

// Makes the inherited entry point public so that the tests can set it.
class TestFE : public FEManager {
public:
    using FEManager::mEntryPoint;
};

class TipChoice : public ::testing::Test {
protected:
    // The selector keeps state between choices, such as the previous tip and which first-time tips
    // were shown, so each test starts from Reset. SkipFE is a global and is saved here for
    // TearDown to put back.
    void SetUp() override {
        FELoadingScreenSelector::Reset();
        mSkipFE = SkipFE;
        SkipFE = 0;
        mFE = new TestFE();
        mFE->mEntryPoint = 0;
    }
    // Undoes the online setting here and not in the test that makes it, so that a test which stops
    // early cannot leave later ones online.
    void TearDown() override {
        delete mFE;
        SkipFE = mSkipFE;
        DALTest::ClearInt(INT_EVENT_IS_ONLINE);
        FELoadingScreenSelector::Reset();
    }
    // The tips a choice gives over many seeds.
    template <class F> std::set<int> Over(int seeds, F choose) {
        std::set<int> seen;
        for (int s = 1; s <= seeds; ++s) {
            // The product wraps at 32 bits and the multiplier is odd, so different values of s
            // give different seeds that lie far apart: 1 gives 2654435761 and 2 gives 1013904226.
            bDefaultSeed = static_cast<uint32_t>(s) * 2654435761u;
            seen.insert(choose());
        }
        return seen;
    }
    TestFE *mFE = nullptr;
    int mSkipFE = 0;
    // The career game that stands at the race days the tests make.
    GameplayTest::StandAloneCareer mCareer;
};

// The rows of the random choice, from the table's own columns.
std::set<int> AllRowsCandidates() {
    // Works out the expected set from the table rather than from a fixed list, so it follows
    // changes to the rows. The mask 0x3E0000 covers five flags, among them 0x100000 of the Italian
    // mobile tip in row 63. Tips tied to a region are thus left out, and a caller adds the one it
    // expects.
    std::set<int> rows;
    for (int i = 0; i < NUM_GAME_TIPS; ++i)
        if (GameTipInfoTable[i].Category == GT_TYPE_ALL &&
            (GameTipInfoTable[i].Flags & (0x800 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x400000)) == 0 &&
            (GameTipInfoTable[i].Flags & 0x3E0000) == 0)
            rows.insert(i);
    return rows;
}

TEST(GameTipTable, KnownRowsAndTipsOutsideTheTableAreTheEmptyTip) {
    struct Row {
        int tip;
        const char *name;
        uint32_t category, flags;
    } rows[] = {{0, "TIP_STRIKEOUT", 0, 0x400},
                {9, "TIP_NONE", 0, 0x100},
                {10, "LOAD_TIP_001", 0x200, 0x200},
                {21, "LOAD_TIP_012", 0xFFFF, 0x200},
                {26, "LOAD_TIP_017", 0xFFFF, 0x800000},
                {35, "LOAD_TIP_027", 0xFFFF, 0x200},
                {55, "LOAD_TIP_047", 0x180, 0x200},
                {59, "LOAD_TIP_ONLINE_NEWS", 0xFFFF, 0x400000},
                {63, "LOAD_TIP_MOBILE_ITLY_PAL", 0xFFFF, 0x100000},
                {65, "CONTROLLER_CONFIG", 0x7FE, 0x200}};
    for (const Row &r : rows) {
        const GameTipInfo *t = FELoadingScreenSelector::GetGameTip(r.tip);
        EXPECT_STREQ(t->Name, r.name);
        EXPECT_EQ(t->Category, r.category) << r.name;
        EXPECT_EQ(t->Flags, r.flags) << r.name;
    }
    EXPECT_EQ(GameTipInfoTable[21].Level, 0xFFFFFFFFu);
    EXPECT_EQ(GameTipInfoTable[65].Level, 0u);
    EXPECT_EQ(GT_TYPE_GRIP, 30u);
    // 2046 is 0x7FE, the same category that row 65 has in the list above.
    EXPECT_EQ(GT_TYPE_CONTROLLER_CONFIG, 2046u);
    // Takes in both neighbours of the valid range, -1 and 66, and the extreme ints. The comparison
    // is by address: the result must be the table's own empty row, not a copy.
    for (int bad : {-1, 66, 1000, INT_MIN, INT_MAX})
        EXPECT_EQ(FELoadingScreenSelector::GetGameTip(bad), &GameTipInfoTable[GAME_TIP_NONE]) << bad;
}

TEST(GameTipTable, EachTipHasItsPackage) {
    for (int tip = 0; tip < NUM_GAME_TIPS; ++tip) {
        // Tips 3, 4, 9 and 65 are the exceptions; every other row has to give the common tips
        // package.
        const char *want = tip == 9 || tip == 4    ? "Loading.fng"
                           : tip == 3 || tip == 65 ? "Loading_Controller.fng"
                                                   : "Loading_Tips.fng";
        EXPECT_STREQ(FELoadingScreenSelector::GetPackageForTip(tip), want) << tip;
    }
}

TEST_F(TipChoice, TheDirectionsGiveTheirTips) {
    struct Case {
        int direction;
        int tip;
    } cases[] = {{LS_LOADING_QUICK_LOAD, 9}, {LS_LOADING_DDAY, 65}};
    for (const Case &c : cases)
        EXPECT_EQ(FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(c.direction), c.tip)
            << c.direction;
    // The first boot and the skipped front end show no tip, whatever the load.
    for (int d = LS_LOADING_FE; d <= LS_LOADING_DDAY; ++d) {
        mFE->mEntryPoint = FESTATE_BOOTFLOW;
        EXPECT_EQ(FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(d), 9) << d;
        mFE->mEntryPoint = 0;
        SkipFE = 1;
        EXPECT_EQ(FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(d), 9) << d;
        SkipFE = 0;
    }
}

TEST_F(TipChoice, LoadingTheFrontEndRepeatsThePreviousTipAndTheFirstDayIsNotKept) {
    const std::set<int> candidates = AllRowsCandidates();
    bDefaultSeed = 12345;
    const int random = FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(LS_LOADING_FE_FROM_HUB);
    // Rows from 60 up are allowed as well, because which mobile tip can be drawn depends on the
    // current language and the candidate set holds none of them.
    EXPECT_TRUE(candidates.count(random) || random >= 60) << random;
    // These two directions return the kept tip and draw no new one, so both must equal the first
    // choice.
    EXPECT_EQ(FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(LS_LOADING_FE), random);
    EXPECT_EQ(FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(LS_LOADING_GAME_FROM_FE), random);
    // The pending state outranks the direction passed in: a load of the hub gives 65. It works
    // once, as the choice sets the state back to none.
    mFE->mCurrentLoadingState = FEManager::LS_LOADING_DDAY;
    EXPECT_EQ(FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(LS_LOADING_HUB_FROM_FE), 65);
    EXPECT_EQ(mFE->mCurrentLoadingState, FEManager::LS_LOADING_NONE);
    // The tip from before comes back, so the 65 in between did not replace it.
    EXPECT_EQ(FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(LS_LOADING_FE), random);
}

TEST_F(TipChoice, HubTips) {
    TestHub hub;
    mCareer.StandAt(&hub);
    // Without race modes the choice has no type: no tip.
    EXPECT_EQ(FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(LS_LOADING_HUB_FROM_FE), 9);
    // For these hub ids the result is fixed at tip 21, with no random draw to allow for.
    for (const char *id : {"ws.1.2", "pd.1.2", "ca.1.2", "na.1.1"}) {
        hub.mId = id;
        EXPECT_EQ(FELoadingScreenSelector::HUBTip(), 21) << id;
    }
    // A race day of the career game with one drift race: the drift tips.
    EventTest::Start();
    RaceTest::RaceData races("collection gameplay tip_drift parent race\nTemplate 0\nEventID tip.1\n"
                             "collection gameplay tip_hub\nhub_id ws.1.3\nHubType 6\nRaces tip_drift\n");
    // The hub is found by the key of its collection name, so the race data must be loaded before
    // this line.
    mCareer.AddHub(Attrib::StringToKey("tip_hub"));
    mCareer.StandAt(mCareer.GetHub(Attrib::StringToKey("tip_hub")));
    DALTest::SetInt(3057, 2); // every event's mode: drift
    const std::set<int> seen = Over(300, [] { return FELoadingScreenSelector::HUBTip(); });
    // Cleared before any check runs, so that a failure cannot leave the drift mode set for later
    // tests.
    DALTest::ClearInt(3057);
    // The career double belongs to the fixture and outlives the local race data, so its hub is
    // dropped while that data still exists.
    mCareer.Clear();
    std::set<int> want = AllRowsCandidates();
    want.insert(61); // the European English mobile tip
    // The exact set holds for English only, since the language decides which mobile tip joins it.
    // In other languages only the category and the absence of tip 9 are checked.
    if (Localize::GetCurrentLanguage() == Localize::eLANGUAGE_ENGLISH) {
        EXPECT_EQ(seen, want);
    }
    for (int tip : seen)
        EXPECT_EQ(GameTipInfoTable[tip].Category, GT_TYPE_ALL) << tip;
    EXPECT_FALSE(seen.count(9));
}

TEST_F(TipChoice, TheRandomChoiceFollowsRegionLanguageAndOnlineRules) {
    // The language is global, so it is saved here and put back once the draws that depend on it
    // are done.
    const Localize::eLanguages saved = Localize::GetCurrentLanguage();
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_ITALIAN);
    const std::set<int> italian =
        Over(400, [] { return FELoadingScreenSelector::GetARandomTip(GT_TYPE_ALL); });
    // With 400 seeds, a row that can be drawn is all but certain to turn up, so its absence points
    // to a rule and not to chance.
    EXPECT_TRUE(italian.count(63));
    for (int other : {60, 61, 62, 64})
        EXPECT_FALSE(italian.count(other)) << other;
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_RUSSIAN);
    // Russian has no mobile tip of its own among these rows and falls into the other region, whose
    // tip is 64.
    EXPECT_TRUE(FELoadingScreenSelector::IsMobileRegionOther());
    const std::set<int> russian =
        Over(400, [] { return FELoadingScreenSelector::GetARandomTip(GT_TYPE_ALL); });
    EXPECT_TRUE(russian.count(64));
    EXPECT_FALSE(russian.count(63));
    Localize::SetCurrentLanguage(saved);
    // Category 0 asks for no kind of tip, so the result is the empty tip 9.
    EXPECT_EQ(FELoadingScreenSelector::GetARandomTip(0), 9);
    DALTest::SetInt(INT_EVENT_IS_ONLINE, 1);
    const std::set<int> online =
        Over(400, [] { return FELoadingScreenSelector::GetARandomTip(GT_TYPE_ALL); });
    // The controller tip, row 65, must not appear while the event is online.
    EXPECT_FALSE(online.count(65));
    EXPECT_FALSE(online.empty());
    // The random rows only: nothing that asks for a press or is kept out.
    for (int tip : online)
        EXPECT_EQ(GameTipInfoTable[tip].Flags & (0x400 | 0x2000 | 0x8000 | 0x10000 | 0x400000), 0u) << tip;
}

class EventTips : public TipChoice {
protected:
    // The event system is started before the base fixture, and TearDown goes the opposite way,
    // clearing the event queues last.
    void SetUp() override {
        EventTest::Start();
        TipChoice::SetUp();
    }
    void TearDown() override {
        TipChoice::TearDown();
        EventSys::ClearQueues(-1);
    }
    // Builds the text of one race collection. The variant picks the race kind, and the handicap
    // mode can refine it: variant 3 is a circuit with mode 0 and a class circuit with mode 3.
    static std::string Race(const std::string &name, int variant, int handicap) {
        return "collection gameplay " + name + " parent race\nTemplate 0\nVariant " +
               std::to_string(variant) + "\nHandicapMode " + std::to_string(handicap) + "\n";
    }
    // Stands the career at a hub whose only event is the named race and selects index 0, so the
    // choice takes the same path as a real load from the hub. State is kept between calls, so the
    // order of calls in a test matters.
    int TipFor(const char *race) {
        mHub.mEvents = {Attrib::StringToKey(race)};
        mCareer.StandAt(&mHub);
        mFE->mEventIndex = 0;
        return FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(LS_LOADING_EVENT_FROM_HUB);
    }
    TestHub mHub;
};

TEST_F(EventTips, EachRaceKindHasItsTip) {
    RaceTest::RaceData races(Race("speed", 1, 0) + Race("topspeed", 2, 0) + Race("circuit", 3, 0) +
                             Race("circuit_class", 3, 3) + Race("shootout", 4, 0) + Race("timeattack", 5, 0) +
                             Race("drag", 6, 0) + Race("wheelie", 7, 0) + Race("drift_solo", 8, 0) +
                             Race("drift_race", 9, 0) + Race("tandem", 10, 0));
    ASSERT_NE(races.Race("circuit_class"), nullptr);
    ASSERT_EQ(races.Race("circuit_class")->GetRaceType(), GRace::kRaceType_Circuit_Class);
    // The first race of this group shows the controller tip 65 once; after that "speed" gives its
    // own tip, 51. Top speed, the circuits, the shootout and the time attack follow without
    // another 65, so they share that first time.
    EXPECT_EQ(TipFor("speed"), 65);
    EXPECT_EQ(TipFor("speed"), 51);
    EXPECT_EQ(TipFor("speed"), 51);
    EXPECT_EQ(TipFor("topspeed"), 52);
    EXPECT_EQ(TipFor("circuit"), 47);
    EXPECT_EQ(TipFor("circuit_class"), 48);
    EXPECT_EQ(TipFor("shootout"), 50);
    EXPECT_EQ(TipFor("timeattack"), 49);
    // Drift has a first time of its own, so 65 comes back once. The three drift kinds share it and
    // then all give 55.
    EXPECT_EQ(TipFor("drift_solo"), 65);
    for (const char *drift : {"drift_solo", "drift_race", "tandem"})
        EXPECT_EQ(TipFor(drift), 55) << drift;
    // Drag has its own first time too. The wheelie draws further down start without a 65, so
    // wheelie shares it with drag.
    EXPECT_EQ(TipFor("drag"), 65);
    // Afterwards by the random draw: each of its values gives its tip.
    const int dragTips[] = {10, 43, 44, 53};
    std::set<int> draws;
    // Stops as soon as all four draws have turned up. The bound of 1000 keeps the loop finite if
    // one never does, and the count after the loop then fails.
    for (uint32_t seed = 1; draws.size() < 4 && seed < 1000; ++seed) {
        // bRandom changes the seed it is given, so the prediction runs on a copy and the selector
        // starts from the untouched value. The two agree only while the selector's first draw is
        // also one of 4.
        uint32_t copy = seed;
        const int draw = bRandom(4, &copy);
        bDefaultSeed = seed;
        EXPECT_EQ(TipFor("drag"), dragTips[draw]) << "draw " << draw;
        draws.insert(draw);
    }
    EXPECT_EQ(draws.size(), 4u);
    const int wheelieTips[] = {10, 42, 43, 53, 54};
    std::set<int> wheelies;
    for (uint32_t seed = 1; wheelies.size() < 5 && seed < 1000; ++seed) {
        uint32_t copy = seed;
        // The same prediction with five outcomes. The range has to match the selector's own, since
        // a draw of 4 and a draw of 5 from one seed can differ.
        const int draw = bRandom(5, &copy);
        bDefaultSeed = seed;
        EXPECT_EQ(TipFor("wheelie"), wheelieTips[draw]) << "draw " << draw;
        wheelies.insert(draw);
    }
    EXPECT_EQ(wheelies.size(), 5u);
    // An event the hub does not have, or no hub: no tip.
    EXPECT_EQ(TipFor("no_such_race"), 9);
    // Calls EventTip directly because TipFor would stand the career at a hub again.
    mCareer.StandAt(nullptr);
    EXPECT_EQ(FELoadingScreenSelector::EventTip(), 9);
}

} // namespace
