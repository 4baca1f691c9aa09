// The hub interface, the hub commands and the map's tiers and hub icons, on
// a small career of race days written in the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALHubCommands.hpp"
#include "Database/FECareer.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Misc/Startup.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/DALSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "World/RaceStarter.hpp"

namespace {

using Attrib::StringToKey;
using namespace DALHubCommands;

// These repeat the hexadecimal collection names in kCareer, and the tier lines at its end decide
// which hubs belong to which tier. A number changed in one place has to change in the other.
constexpr uint32_t kShowdown = 0xD8243C7Cu, kStage2 = 0xB417E552u, kFirstTier = 0x446F3129u,
                   kKingTier = 0xF76227D9u, kFirstHub = 0x055DB9CAu, kOtherHub = 0x0000F00Du;

// The Races lines are deliberately out of the order the screens show, and the showdown has eight
// events so that the limit of five can be seen. Hash 0x964EAFBE holds the reward for winning (750
// and 5000) and 0x2DF84207 the one for dominating (9000).
const char *kCareer = R"(
collection gameplay r_grip parent race
Template 0
EventID t.grip
collection gameplay r_drift parent race
Template 0
EventID t.drift
collection gameplay r_drift2 parent race
Template 0
EventID t.drift2
collection gameplay r_drag parent race
Template 0
EventID t.drag
collection gameplay r_speed parent race
Template 0
EventID t.speed
collection gameplay grip_drift
HubType 6
Races r_drift r_grip r_drift2
collection gameplay all_modes
HubType 6
Races r_drift r_speed r_drag r_grip
collection gameplay freestyle
HubType 2
DifficultyLevel 3
Organization 0
collection gameplay hard
HubType 6
DifficultyLevel 7
collection gameplay custom
HubType 8
collection gameplay custom_freestyle
HubType 10
collection gameplay 0x055DB9CA
hub_id ws.1.1
HubType 6
CareerMapLocation 4
Races r_grip r_drag
WinThreshold 100
DominateThreshold 200
0x964EAFBE 750
collection gameplay 0x0000F00D
hub_id ws.1.2
HubType 6
CareerMapLocation 5
Races r_grip
collection gameplay 0xD8243C7C
hub_id king.1
HubType 6
ShowDownHub 1
ShowdownSequenceHub 1
0x964EAFBE 5000
0x2DF84207 9000
Races r_grip r_grip r_drift r_drift r_drag r_drag r_speed r_speed
collection gameplay 0xB417E552
hub_id king.2
HubType 6
ShowDownHub 1
ShowdownSequenceHub 1
Races r_speed
collection gameplay 0xB1C976EF
hub_id king.drift
HubType 6
Races r_grip r_drift
collection gameplay 0x882A5A72
hub_id king.drag
HubType 6
Races r_grip r_drift
collection gameplay 0xFA5D360A
hub_id king.speed
HubType 6
Races r_grip r_drift
collection gameplay 0x258D62FC
hub_id king.grip
HubType 6
Races r_grip r_drift
collection gameplay 0x446F3129
Hubs 0x055DB9CA 0x0000F00D
collection gameplay 0xF76227D9
Hubs 0xD8243C7C 0xB417E552
)";

// Event modes (1 grip, 2 drift, 3 drag, 4 speed) by event hash, as the
// event interface gives them.
class EventModes : public DALInterface {
public:
    EventModes() : DALInterface(DAL_INTERFACE_EVENT) {}
    // Only id 3057, the event mode, is answered, and only for a race entered in mModes. Otherwise
    // the call returns false and out keeps its value. The numbers start at 1, while the race modes
    // in the hub commands start at 0.
    bool GetInt(int id, int &out, int i1, int, int) override {
        auto it = mModes.find(static_cast<uint32_t>(i1));
        if (id != 3057 || it == mModes.end())
            return false;
        out = it->second;
        return true;
    }
    std::map<uint32_t, int> mModes;
};

// Puts a career double, its races and a replacement event interface behind the global manager.
// Several values live in statics that outlast a test (the split-screen flag, the reward already
// paid, the track number), so SetUp resets or saves them and TearDown puts them back.
class HubValues : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The career's records in the game's order, whichever test makes them first.
        DALTest::EnsureMemcard();
        mRaces = std::make_unique<RaceTest::RaceData>(kCareer);
        // The order of adding is the hub index the manager uses: grip_drift becomes 0 and
        // all_modes 1, which the test on choosing a hub relies on. New hubs belong at the end.
        for (const char *h : {"grip_drift", "all_modes", "freestyle", "hard", "custom", "custom_freestyle"})
            mGame.AddHub(StringToKey(h));
        for (uint32_t k : {kFirstHub, kOtherHub, kShowdown, kStage2})
            mGame.AddHub(k);
        mGame.AddTier(kFirstTier);
        mGame.AddTier(kKingTier);
        // The career double does not take the links from the Hubs lines, so each hub is told its
        // tier here.
        for (uint32_t k : {kFirstHub, kOtherHub})
            mGame.GetHub(k)->SetTier(mGame.GetTier(kFirstTier));
        for (uint32_t k : {kShowdown, kStage2})
            mGame.GetHub(k)->SetTier(mGame.GetTier(kKingTier));
        // The global career game has to be in place before GCareer::Init and the unlock that
        // follows it.
        GTorquewayGame::mObj = &mGame;
        GCareer::Init();
        GCareer::UnlockTier(mGame.GetTier(kFirstTier));
        // Setting up may leave news of unlocked hubs behind. It is dropped here so that a test
        // sees only the unlocks it makes itself.
        GCareer::ClearNewHubUnlocks();
        const std::pair<const char *, int> modes[] = {
            {"r_grip", 1}, {"r_drift", 2}, {"r_drift2", 2}, {"r_drag", 3}, {"r_speed", 4}};
        // The event hash is taken from the built race, so the table keeps matching if an EventID
        // in the text changes.
        for (const auto &[race, mode] : modes)
            mModes.mModes[mRaces->Race(race)->GetEventHash()] = mode;
        mSavedEvent = gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT];
        gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT] = &mModes;
        DALHub::m_IsSplitScreen = 0;
        // The command remembers in a static which award it has paid. Without this, a repeated run
        // of the reward test would find its award already paid and the cash unchanged.
        GetKingHubRewardData::ForgetPaidReward();
        mSavedTrack = TheRaceParameters.TrackNumber;
    }
    void TearDown() override {
        // The slot must stop pointing at mModes before the fixture's members are destroyed.
        gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT] = mSavedEvent;
        // Choosing a hub names its track to the race parameters.
        mGame.SetCurrentHub(nullptr);
        TheRaceParameters.TrackNumber = mSavedTrack;
        DALHub::m_IsSplitScreen = 0;
        SkipFENumPlayerScreens = 0;
        GameplayTest::ForgetCareer();
        mGame.Clear();
        mRaces.reset();
        EventSys::ClearQueues(-1);
    }
    GHub *Hub(const char *name) { return mGame.GetHub(StringToKey(name)); }
    // The start value of -99 tells an output that was never written from one that was set to 0.
    // Callers who care whether the query was answered pass a flag for it.
    static int Int(int id, int i1 = -1, bool *answered = nullptr) {
        int v = -99;
        const bool ok = gTheDALManager.GetInt(id, v, i1);
        if (answered)
            *answered = ok;
        return v;
    }
    // Marks the saved record of the hub directly, without racing for a score. The flags are added
    // to those already there.
    static void Won(uint32_t hub, uint32_t flags) { GCareer::GetHubSaveFromKey(hub)->mFlags |= flags; }

    std::unique_ptr<RaceTest::RaceData> mRaces;
    GameplayTest::CareerGame mGame;
    EventModes mModes;
    DALInterface *mSavedEvent = nullptr;
    int mSavedTrack = 0;
};

TEST_F(HubValues, ARecordJustBrokenReadsOnceAndTheDifficultyGivesTheCarTier) {
    mGame.StandAt(Hub("hard"));
    mGame.GetCurrentHub()->SetTrackRecordHasBeenBroken();
    // Reading the value also clears it, so a second reader gets 0. Two places that both need the
    // answer have to share one read.
    EXPECT_EQ(Int(DALHub::INT_EVENT_RECORD_JUST_BROKEN), 1);
    EXPECT_EQ(Int(DALHub::INT_EVENT_RECORD_JUST_BROKEN), 0);

    // Level 7 is held down to tier 4, a hub without a level gives 1, and the freestyle hub's level
    // 3 gives 3. With no hub the call writes 4 but answers false.
    const struct {
        const char *hub;
        int tier;
        bool answered;
    } cases[] = {{"freestyle", 3, true}, {"hard", 4, true}, {"grip_drift", 1, true}, {nullptr, 4, false}};
    for (const auto &c : cases) {
        mGame.StandAt(c.hub ? Hub(c.hub) : nullptr);
        bool answered = !c.answered;
        EXPECT_EQ(Int(DALHub::INT_HUB_MAXCARTIER, -1, &answered), c.tier) << (c.hub ? c.hub : "no hub");
        EXPECT_EQ(answered, c.answered);
    }
}

TEST_F(HubValues, KindsOfHubAndTheirPlayers) {
    // The three kinds exclude one another. HubType 10 counts as custom and not as freestyle,
    // although it also describes a freestyle event by its name here.
    const struct {
        const char *hub;
        int career, freestyle, custom;
    } cases[] = {{"grip_drift", 1, 0, 0}, {"freestyle", 0, 1, 0}, {"custom_freestyle", 0, 0, 1}};
    for (const auto &c : cases) {
        mGame.StandAt(Hub(c.hub));
        EXPECT_EQ(Int(DALHub::INT_IS_CAREER), c.career) << c.hub;
        EXPECT_EQ(Int(DALHub::INT_IS_FREESTYLE), c.freestyle) << c.hub;
        EXPECT_EQ(Int(DALHub::INT_IS_CUSTOM), c.custom) << c.hub;
    }
    // Split screen: a career hub by the flag, a custom hub by its record.
    mGame.StandAt(Hub("grip_drift"));
    EXPECT_EQ(Int(DALHub::INT_NUM_PLAYERS), 1);
    // Any nonzero value switches the flag on and reads back as 1.
    EXPECT_TRUE(gTheDALManager.SetInt(DALHub::INT_IS_SPLIT_SCREEN, 7));
    EXPECT_EQ(Int(DALHub::INT_NUM_PLAYERS), 2);
    EXPECT_EQ(Int(DALHub::INT_IS_SPLIT_SCREEN), 1);
    GHub *custom = Hub("custom");
    mGame.StandAt(custom);
    // The split-screen flag is still on from the lines above, so the single player shows that a
    // custom hub does not look at it.
    EXPECT_EQ(Int(DALHub::INT_NUM_PLAYERS), 1) << "the custom hub's record plays solo";
    Gameplay::GHubRecord record;
    record.SetPlayMode(PLAY_MODE_SPLIT);
    custom->LoadCustomizationData(record);
    EXPECT_EQ(Int(DALHub::INT_NUM_PLAYERS), 2);
    // The opposite check: with the flag off, the custom hub keeps its two players from the record.
    DALHub::m_IsSplitScreen = 0;
    EXPECT_EQ(Int(DALHub::INT_NUM_PLAYERS), 2);
    // A nonzero SkipFENumPlayerScreens goes before both the flag and the record, so it is set back
    // to 0 before the next case.
    SkipFENumPlayerScreens = 3;
    EXPECT_EQ(Int(DALHub::INT_NUM_PLAYERS), 3);
    // Without a hub: the current-hub values answer false with 0.
    SkipFENumPlayerScreens = 0;
    mGame.StandAt(nullptr);
    bool answered = true;
    // The 0 is written by the failed call, since Int starts from -99.
    EXPECT_EQ(Int(DALHub::INT_NUM_EVENTS, -1, &answered), 0);
    EXPECT_FALSE(answered);
    // The number of players has an answer even without a hub.
    EXPECT_EQ(Int(DALHub::INT_NUM_PLAYERS), 1);
}

TEST_F(HubValues, TheCurrentHubIsChosenByIndexOrKey) {
    // The key is unsigned and passes through an int, so it is cast on the way in and back again
    // when read.
    EXPECT_TRUE(gTheDALManager.SetInt(DALHub::INT_CURRENT_HUB_FROM_ATTRIB, static_cast<int>(kFirstHub)));
    ASSERT_EQ(mGame.GetCurrentHub(), mGame.GetHub(kFirstHub));
    EXPECT_EQ(static_cast<uint32_t>(Int(DALHub::INT_CURRENT_HUB_FROM_ATTRIB)), kFirstHub);
    EXPECT_EQ(Int(DALHub::INT_NUM_EVENTS), 2);
    EXPECT_EQ(Int(DALHub::INT_WIN_CONDITION), 100);
    EXPECT_EQ(Int(DALHub::INT_CASHREWARD_WONHUB), 750);
    // Index 1 is the second name on the hub's Races line. The key comes from the race's collection
    // name and the hash from its EventID, so one race has two different identifiers.
    EXPECT_EQ(static_cast<uint32_t>(Int(DALHub::INT_EVENT_KEY, 1)), StringToKey("r_drag"));
    EXPECT_EQ(static_cast<uint32_t>(Int(DALHub::INT_EVENT_HASH, 1)), Attrib::StringHash32("t.drag"));
    char id[8];
    ASSERT_TRUE(gTheDALManager.GetString(DALHub::STR_CURRENT_HUB_ID, id, sizeof(id)));
    EXPECT_STREQ(id, "ws.1.1");
    // Four bytes hold three characters and the terminator, so t.grip is cut to t.g.
    char cut[4];
    ASSERT_TRUE(gTheDALManager.GetString(DALHub::STR_EVENT_ID, cut, sizeof(cut), 0));
    EXPECT_STREQ(cut, "t.g") << "cut to the buffer and terminated";
    // Here the hub is given by its index, the position in which SetUp added it, and not by key.
    EXPECT_TRUE(gTheDALManager.SetInt(DALHub::INT_CURRENT_HUB, 0));
    EXPECT_EQ(mGame.GetCurrentHub(), Hub("grip_drift"));
    EXPECT_EQ(static_cast<uint32_t>(Int(DALHub::INT_HUB_KEY, 1)), StringToKey("all_modes"));
    bool answered = true;
    // An index past the last hub is refused.
    Int(DALHub::INT_HUB_KEY, 99, &answered);
    EXPECT_FALSE(answered);
}

TEST_F(HubValues, RaceModeRowsListGripDragDriftSpeed) {
    const struct {
        const char *hub;
        // The rows come in the fixed order 0, 2, 1, 3 whatever the order of the Races line, and a
        // mode without races gets no row. In grip_drift the two drift races are counted together
        // although a grip race stands between them.
        std::vector<std::pair<int, int>> rows; // mode, races
    } cases[] = {{"grip_drift", {{0, 1}, {1, 2}}}, {"all_modes", {{0, 1}, {2, 1}, {1, 1}, {3, 1}}}};
    for (const auto &c : cases) {
        GetRaceModeTypesFromHub cmd(StringToKey(c.hub));
        gTheDALManager.HandleCommand(&cmd, -1);
        std::vector<std::pair<int, int>> got;
        for (const FEHubRaceModeType &row : cmd.mRaceModeTypeList)
            got.emplace_back(row.mRaceMode, row.mNumRaces);
        EXPECT_EQ(got, c.rows) << c.hub;
        // Neither hub names a backup car, which is reported as all bits set and not as 0.
        EXPECT_EQ(cmd.mBackupCar, 0xFFFFFFFFu);
    }
    // The same hub seen by required cars: it has grip and drift races, so only indices 0 and 1 are
    // needed.
    GetRequiredCarsToRaceHub required;
    required.mHubKey = StringToKey("grip_drift");
    gTheDALManager.HandleCommand(&required, -1);
    EXPECT_TRUE(required.mRequiredCars[0]);
    EXPECT_TRUE(required.mRequiredCars[1]);
    EXPECT_FALSE(required.mRequiredCars[2]);
    EXPECT_FALSE(required.mRequiredCars[3]);
}

TEST_F(HubValues, KingHubsListFiveRacesAndTheirRows) {
    GetKingHubData king;
    king.mHubKey = kShowdown;
    gTheDALManager.HandleCommand(&king, -1);
    // The screen has room for five entries, so the count is cut and the loop below stays within
    // it.
    EXPECT_EQ(king.mNumRaces, 5) << "eight events, five listed";
    EXPECT_EQ(king.mKingType, kKing_Showdown);
    EXPECT_EQ(king.mBackgroundTexture, FEHashUpper("king_flow_showdown_bg"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(king.mHubRaceData[i].fengStringHash, FE::String::HashString("EVENT_%02d", i + 1)) << i;
    GetKingHubData second;
    second.mHubKey = kStage2;
    gTheDALManager.HandleCommand(&second, -1);
    EXPECT_EQ(second.mKingType, kKing_Showdown_Stage2);
    EXPECT_EQ(second.mNumRaces, 1);
    // The second stage carries on where the showdown stopped: five races took EVENT_01 to
    // EVENT_05, so its first is EVENT_06.
    EXPECT_EQ(second.mHubRaceData[0].fengStringHash, FE::String::HashString("EVENT_%02d", 6));
    GetKingHubData plain;
    plain.mHubKey = kFirstHub;
    gTheDALManager.HandleCommand(&plain, -1);
    EXPECT_EQ(plain.mKingType, kKing_None);
    // In a hub that is no king, entry 1 gets EVENT_01, one lower than the showdown would give it,
    // because the numbering has no starting offset.
    EXPECT_EQ(plain.mHubRaceData[1].fengStringHash, FE::String::HashString("EVENT_%02d", 1));
}

TEST_F(HubValues, EachKingHubHasItsRowAndNumbersItsRaces) {
    // The member first is the number of the hub's first race: 1 for the showdown, 6 for its second
    // stage and 11 for each of the four single-mode kings.
    struct Row {
        uint32_t hub;
        KingType type;
        uint32_t title, help;
        int first;
        const char *background;
    };
    const Row rows[] = {
        {0xD8243C7C, kKing_Showdown, 0x37358751, 0xF6160472, 1, "king_flow_showdown_bg"},
        {0xB417E552, kKing_Showdown_Stage2, 0x37358751, 0xF6160472, 6, "king_flow_showdown_bg"},
        {0xB1C976EF, kKing_Drift, 0x0847EC71, 0x34EA1632, 11, "king_flow_drift_bg"},
        {0x882A5A72, kKing_Drag, 0xB2C55F96, 0x56EFD117, 11, "king_flow_drag_bg"},
        {0xFA5D360A, kKing_Speed, 0x38997109, 0x35F85BCA, 11, "king_flow_speed_bg"},
        {0x258D62FC, kKing_Grip, 0x8D0B064A, 0x56F1774B, 11, "king_flow_grip_bg"},
    };
    for (const Row &row : rows) {
        // SetUp does not add the four single-mode kings to the career game, so the command could
        // not find them without this.
        mGame.AddHub(row.hub);
        GetKingHubData king;
        king.mHubKey = row.hub;
        gTheDALManager.HandleCommand(&king, -1);
        SCOPED_TRACE(testing::Message() << std::hex << row.hub);
        EXPECT_EQ(king.mKingType, row.type);
        EXPECT_EQ(king.mTitleTextHash, row.title);
        EXPECT_EQ(king.mHelpTextHash, row.help);
        EXPECT_EQ(king.mBackgroundTexture, FEHashUpper(row.background));
        // The last entry is read at mNumRaces - 1, so an empty list has to stop the test before
        // that.
        ASSERT_GE(king.mNumRaces, 1);
        EXPECT_EQ(king.mHubRaceData[0].fengStringHash, FE::String::HashString("EVENT_%02d", row.first));
        // Checks the far end of the run: a king with two races starting at 11 ends at EVENT_12,
        // and the showdown's five end at EVENT_05.
        EXPECT_EQ(king.mHubRaceData[king.mNumRaces - 1].fengStringHash,
                  FE::String::HashString("EVENT_%02d", row.first + king.mNumRaces - 1));
    }
}

TEST_F(HubValues, TheKingsRewardIsPaidOnceAndReportedTwice) {
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    // The reward command reports the car and mode last awarded in the stable, so they are planted
    // there first.
    stable.SetLastAwardedKingCar(0x1234u, 1);
    // Career cash is kept outside this fixture, so payments are measured against the starting
    // amount.
    const int before = Int(DAL_CAREER_CASH);
    // Both runs report the same 5000, the car and the mode, but the cash rises only in the first.
    // A screen may therefore ask again without paying twice.
    for (int run = 0; run < 2; ++run) {
        GetKingHubRewardData reward;
        reward.mHubKey = kShowdown;
        gTheDALManager.HandleCommand(&reward, -1);
        EXPECT_FLOAT_EQ(reward.mCashReward, 5000.0f) << run;
        EXPECT_EQ(reward.mCarHandle, 0x1234u);
        EXPECT_EQ(reward.mRaceMode, 1);
        EXPECT_EQ(Int(DAL_CAREER_CASH) - before, 5000) << "paid on the first run only; run " << run;
    }
    // Dominated: the dominate reward, for a new award.
    Won(kShowdown, GCareerItemSaveInfo::kFlag_Dominated);
    // A different car handle makes this a new award, so it is paid: 5000 and then 9000 give 14000.
    // The mode 7 is out of range and is reported as 4.
    stable.SetLastAwardedKingCar(0x5678u, 7);
    GetKingHubRewardData reward;
    reward.mHubKey = kShowdown;
    gTheDALManager.HandleCommand(&reward, -1);
    EXPECT_FLOAT_EQ(reward.mCashReward, 9000.0f);
    EXPECT_EQ(reward.mRaceMode, 4);
    EXPECT_EQ(Int(DAL_CAREER_CASH) - before, 14000);
    // The stable belongs to the shared profile, so the planted award is taken out again.
    stable.SetLastAwardedKingCar(FECarRecord::kFree, 0);
}

TEST_F(HubValues, WonMeansTheScoreReachesTheCondition) {
    GHub *hub = mGame.GetHub(kFirstHub);
    mGame.StandAt(hub);
    // The score equals the WinThreshold of 100 exactly, which is enough to win, and stays below
    // the DominateThreshold of 200. The command has no hub key and reads the current hub.
    hub->AppendScore(0, 100);
    GetHasPlayerWonOrDominated check;
    gTheDALManager.HandleCommand(&check, -1);
    EXPECT_TRUE(check.mWon);
    EXPECT_FALSE(check.mDominated);
}

// The map: tier ids, the garage, the showdown's two stages and the state bits.
class MapHubs : public HubValues {
protected:
    // The tiers on the list are owned by this fixture and are freed before the base class clears
    // the hubs and races they were built from.
    void TearDown() override {
        for (FEMapTier *t : mTiers)
            KillFEMapScreenTier(t);
        mTiers.clear();
        HubValues::TearDown();
    }
    // Makes the map anew from the present state of the career. The old tiers are freed first, so a
    // pointer kept from Find or from mTiers is dead after this call.
    void Build() {
        for (FEMapTier *t : mTiers)
            KillFEMapScreenTier(t);
        mTiers.clear();
        GetMapHubs map;
        map.mTierList = &mTiers;
        map.mCareerHubs = true;
        gTheDALManager.HandleCommand(&map, -1);
    }
    // Returns null when the key is not on the map, and tierOut is then left as it was. The result
    // points into mTiers.
    const FEMapHub *Find(uint32_t key, const FEMapTier **tierOut = nullptr) const {
        for (const FEMapTier *t : mTiers)
            for (const FEMapHub *h : t->mHubList)
                if (h->mMapHubData.mHubKey == key) {
                    if (tierOut)
                        *tierOut = t;
                    return h;
                }
        return nullptr;
    }
    FEMapTierList mTiers;
};

TEST_F(MapHubs, TheSampleCareersTiersAndStateBits) {
    // Unlocking the tier in SetUp does not unlock its hubs: kOtherHub is in the same tier and
    // still shows as locked below.
    GCareer::UnlockHub(mGame.GetHub(kFirstHub));
    Build();
    ASSERT_EQ(mTiers.size(), 2u) << "only the tiers the career game has";
    EXPECT_EQ(mTiers[0]->mTierId, 1);
    EXPECT_EQ(mTiers[1]->mTierId, 11);
    EXPECT_EQ(mTiers[1]->mFirstHub, kShowdown);
    // Two hubs from the tier's Hubs line and the garage, which is added behind them.
    ASSERT_EQ(mTiers[0]->mHubList.size(), 3u);
    const FEMapHub *garage = mTiers[0]->mHubList.back();
    EXPECT_STREQ(garage->mMapHubData.mHubName, "Garage");
    EXPECT_EQ(garage->mHubState, 0x1021);
    const FEMapHub *first = Find(kFirstHub);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mHubState, kHub_Unlocked | kHub_PlayModeSolo);
    EXPECT_FLOAT_EQ(first->mMapHubData.mSpecificReward.mCash, 750.0f);
    // The map id is the CareerMapLocation of the hub, 4 in the text above.
    EXPECT_EQ(first->mMapHubData.mHubId, 4u);
    ASSERT_EQ(first->GetNumEvents(), 2);
    EXPECT_EQ(first->GetEvent(1)->mDisplayData.mEventHash, mRaces->Race("r_drag")->GetEventHash());
    EXPECT_EQ(Find(kOtherHub)->mHubState, kHub_PlayModeSolo) << "locked";
    EXPECT_NE(Find(kShowdown), nullptr);
    EXPECT_EQ(Find(kShowdown)->mHubState, kHub_Showdown | kHub_DefeatOneTimeOnly | kHub_PlayModeSolo);
    // The map keeps all eight events of the showdown; the limit of five belongs to the king
    // screen.
    EXPECT_EQ(Find(kShowdown)->GetNumEvents(), 8);
    EXPECT_EQ(Find(kStage2), nullptr) << "the second stage waits for the showdown";

    Won(kFirstHub, GCareerItemSaveInfo::kFlag_Won);
    // Dominating the showdown takes it off the map and puts the second stage in its place, also as
    // the tier's first hub.
    Won(kShowdown, GCareerItemSaveInfo::kFlag_Dominated);
    // The map is a copy of the state at the time it was built, so the new flags show only after
    // another Build.
    Build();
    EXPECT_EQ(Find(kFirstHub)->mHubState, kHub_Unlocked | kHub_Won | kHub_PlayModeSolo);
    EXPECT_EQ(Find(kShowdown), nullptr);
    ASSERT_NE(Find(kStage2), nullptr);
    EXPECT_EQ(mTiers[1]->mFirstHub, kStage2);
    EXPECT_EQ(Find(kStage2)->mHubState, kHub_Showdown | kHub_DefeatOneTimeOnly | kHub_PlayModeSolo);
}

TEST_F(MapHubs, APreviewKeepsTheUnlockNewsAndASecondRealRunFindsNothing) {
    GCareer::UnlockHub(mGame.GetHub(kFirstHub));
    Build();
    ASSERT_EQ(GCareer::GetNewHubUnlocks().size(), 1u);
    // Two previews in a row show that looking does not use up the news. The real run after them
    // empties it, even though it reports no hub itself.
    for (bool preview : {true, true, false}) {
        GetNewlyUnlockedHubs news;
        news.mTierList = &mTiers;
        news.mPreviewOnly = preview;
        gTheDALManager.HandleCommand(&news, -1);
        ASSERT_EQ(news.mNewlyUnlockedHubs.size(), preview ? 1u : 0u)
            << "a real run counts only hubs on the map, and these have no icon";
        EXPECT_EQ(GCareer::GetNewHubUnlocks().empty(), !preview);
    }
    GetNewlyUnlockedHubs again;
    again.mTierList = &mTiers;
    // With the news used up, even a preview, which would have listed the hub before, finds
    // nothing.
    again.mPreviewOnly = true;
    gTheDALManager.HandleCommand(&again, -1);
    EXPECT_TRUE(again.mNewlyUnlockedHubs.empty());
}

TEST_F(MapHubs, ACustomHubShowsAtMostEightEventsAndItsPlayMode) {
    GHub *custom = Hub("custom");
    FEMapHubData data;
    data.mHubKey = custom->GetCollectionKey();
    // The hub is made by hand without a tier and starts as a preview, the state in which it waits
    // for a saved record.
    FEMapHub hub(nullptr, kHub_Custom | kHub_PreviewOnly, data);
    InitNewCustomMapHub init;
    init.mCustomHub = &hub;
    gTheDALManager.HandleCommand(&init, -1);
    EXPECT_EQ(hub.GetNumEvents(), 0) << "no saved record: no events";
    EXPECT_EQ(hub.mHubState & kHub_PreviewOnly, kHub_PreviewOnly);

    Gameplay::GHubRecord record;
    // Even slots are drag and odd ones grip, each with 2 laps. Only slot 0 has more than one heat,
    // so it alone should be counted in heats.
    for (int i = 0; i < 8; ++i)
        record.mEvents[i] = {StringToKey(i % 2 ? "r_grip" : "r_drag"), 2, i == 0 ? 3u : 1u};
    // The count goes one past the eight slots of the record, so the reader has to hold it to eight
    // to stay inside the array.
    record.SetEventCount(9);
    record.SetSaved(true);
    record.SetDifficulty(2);
    record.SetPlayMode(PLAY_MODE_MULTIPLAYER);
    custom->LoadCustomizationData(record);
    gTheDALManager.HandleCommand(&init, -1);
    EXPECT_EQ(hub.GetNumEvents(), 8) << "a stored count of 9 reads the eight slots";
    // With a saved record the preview bit is gone and the play mode of the record takes its place.
    EXPECT_EQ(hub.mHubState, kHub_Custom | kHub_PlayModeMulti);
    EXPECT_EQ(hub.mMapHubData.mSpecificReward.mTextHash, FE::String::HashString("HUB_DIFFICULTY_%d", 2));
    const EventDisplayData &heats = hub.GetEvent(0)->mDisplayData;
    // Three heats go before two laps in the one number shown, and the kCountsHeats bit tells the
    // screen which of the two it is.
    EXPECT_EQ(heats.mNumLapsOrHeats, 3);
    EXPECT_EQ(heats.mEventData & EventDisplayData::kCountsHeats, EventDisplayData::kCountsHeats);
    EXPECT_EQ(hub.GetEvent(1)->mDisplayData.mNumLapsOrHeats, 2);
    EventDisplayData extra;
    EXPECT_FALSE(hub.AddEvent(1, extra)) << "a ninth event is refused";

    DeleteCustomMapHub del;
    del.mCustomHub = &hub;
    gTheDALManager.HandleCommand(&del, -1);
    EXPECT_EQ(hub.GetNumEvents(), 0);
    // Deleting brings the hub back to the state it was made in: no events, the preview bit set and
    // the play mode gone.
    EXPECT_EQ(hub.mHubState, kHub_Custom | kHub_PreviewOnly);
}

} // namespace
