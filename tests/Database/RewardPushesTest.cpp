// Rewards after a race day: the repair, free-car and cash rewards of a push
// by hub, group and win-screen marker; part levels and the slots a part
// reward tries; the push waiting for the front end's attributes; the
// reward values of the layer.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AttribSys/AttribHash.hpp"
#include "Database/CarDatabaseSupport.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Database/FECareer.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Misc/AttribAsset.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameplaySupport.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSlotID.hpp"
#include "eventsys/EventSys.hpp"

namespace {

using Attrib::StringToKey;
using M = FEMarkerManager;
namespace R = DALRewardsCommands;

// The rewards in the data below are typed under RewardMarkerType, while the reward code looks that
// field up by its hash. Pinning the two together at compile time turns a changed key into a build
// error instead of rewards that quietly have no type.
static_assert(Attrib::StringToKeyConst("RewardMarkerType") == R::kRewardNameKey);

// A plain tier pays no luck; the lucky one always gives the free car and
// the total repair. Groups keyed as the game's, and one without cash.
const char *kRewards = R"(
collection gameplay cash_a
RewardMarkerType cash
CashReward 750
collection gameplay cash_b
RewardMarkerType cash_bonus
CashReward 1500
collection gameplay cash_c
RewardMarkerType cash
CashReward 3000
collection gameplay repair_entry
RewardMarkerType freerepair
collection gameplay 0x35C5F78F
RewardMarkerType freerepair
collection gameplay 0xC056B6F6
RewardMarkerType freetotalrepair
collection gameplay 0xBD02F558
RewardMarkerType freecar
collection gameplay 0xD0C994E5
RewardMarkerType performancepart
collection gameplay 0x090ED3E0
Children cash_a cash_b
collection gameplay 0x91AA8510
Children cash_b repair_entry cash_c
collection gameplay 0xDFBF952F
Children cash_c
collection gameplay no_cash
Children repair_entry
collection gameplay tier_plain
0xBAFADF61 0
0xD40E01C0 0
collection gameplay tier_lucky
0xBAFADF61 100
0xD40E01C0 100
collection gameplay day
HubType 6
collection gameplay challenge
HubType 6
ChallengeHub 1
collection gameplay lucky
HubType 6
collection gameplay parts_day
HubType 6
0x3C0C67DB 100
)";

// One marker read back from a basket. The second parameter is left out, and kind is a plain int so
// that rows can be compared with literal lists of marker constants.
struct Row {
    int kind;
    uint32_t param1;
    bool operator==(const Row &) const = default;
};

// Builds a small career, two tiers and three hubs over the text above, and publishes it through
// the global game pointer. The marker manager, career, random seed, event queues and load callback
// are process-wide, so whatever SetUp or a test changes there has to be undone in TearDown.
class RewardPushes : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        DALTest::EnsureMemcard();
        mData = std::make_unique<GameplayTest::GameplayData>(kRewards);
        // parts_day is not added here: the one test that needs it adds it and gives it a tier
        // itself.
        for (const char *day : {"day", "challenge", "lucky"})
            mGame.AddHub(StringToKey(day));
        mGame.AddTier(StringToKey("tier_plain"));
        mGame.AddTier(StringToKey("tier_lucky"));
        // Hubs and tiers must both have been added by now, because Hub dereferences its lookup
        // without a check. day and challenge share the plain tier, so a difference between their
        // results comes from the hub and not from the tier.
        Hub("day").SetTier(mGame.GetTier(StringToKey("tier_plain")));
        Hub("challenge").SetTier(mGame.GetTier(StringToKey("tier_plain")));
        Hub("lucky").SetTier(mGame.GetTier(StringToKey("tier_lucky")));
        // The code under test finds the current hub through this global, so the double has to be
        // published before a push.
        GTorquewayGame::mObj = &mGame;
        mMarkers = M::sInstance;
        mMarkers->Default();
        FE::Career::FECareer::sInstance->Default();
        // Two race-day cars: no part can be found for them, so each part
        // reward becomes cash.
        FE::Career::FECareer::sInstance->SetCarHandle(0x100, 0, FE::Career::HUBTYPE_CAREER,
                                                      FE::Career::INT_GRIP_CAR);
        FE::Career::FECareer::sInstance->SetCarHandle(0x200, 0, FE::Career::HUBTYPE_CAREER,
                                                      FE::Career::INT_DRAG_CAR);
        // Several tests write the global seed to force known draws. The value found here is put
        // back in TearDown so that later tests do not depend on which of these ran.
        mSeed = bDefaultSeed;
    }
    void TearDown() override {
        bDefaultSeed = mSeed;
        // A test that stops in the middle of a wait leaves the push callback installed. The
        // previous callback is held in the waiting record, so it must be reinstalled before the
        // next statement wipes that record.
        if (R::mWaitingForVEVaule.mWaiting)
            SetFEVaultLoadCallback(R::mWaitingForVEVaule.mPreviousCallback);
        R::mWaitingForVEVaule = {};
        mMarkers->Default();
        FE::Career::FECareer::sInstance->Default();
        GameplayTest::ForgetCareer();
        // Hubs and tiers are keyed to collections of the loaded data, so they are dropped before
        // the data is released.
        mGame.Clear();
        mData.reset();
        // Awards leave events in the queues; emptying them keeps the next test from peeking at
        // these.
        EventSys::ClearQueues(-1);
    }
    // The name must belong to a hub already added to the game, since the lookup result is
    // dereferenced as it is.
    GHub &Hub(const char *name) { return *mGame.GetHub(StringToKey(name)); }
    // Reads the basket by index and keeps that order, so a test that compares the rows also checks
    // the order in which the rewards were added.
    std::vector<Row> Basket(M::BasketType basket) const {
        std::vector<Row> rows;
        for (int i = 0; i < mMarkers->GetNumMarkersForLaterSelection(basket); ++i) {
            M::ePossibleMarker kind = M::MARKER_NONE;
            uint32_t p1 = 0, p2 = 0;
            mMarkers->GetMarkerForLaterSelection(basket, i, &kind, &p1, &p2);
            rows.push_back({kind, p1});
        }
        return rows;
    }
    // Drops the amounts, so the sequence of kinds can be compared exactly while the cash values,
    // which may differ with the draw, are checked on their own.
    static std::vector<int> Kinds(const std::vector<Row> &rows) {
        std::vector<int> kinds;
        for (const Row &r : rows)
            kinds.push_back(r.kind);
        return kinds;
    }
    // The braces zero the rest of the record, so the marker's type is the one thing a case sets.
    void SelectOnWinScreen(M::ePossibleMarker kind) {
        M::WinScreenSelectedMarker selected{};
        selected.mMarkerSelected.markerType = kind;
        mMarkers->SetWinSelectedMarker(selected);
    }

    // Held by pointer so that SetUp can load it after the event system and memory card are ready,
    // and TearDown can release it at a chosen point.
    std::unique_ptr<GameplayTest::GameplayData> mData;
    GameplayTest::CareerGame mGame;
    M *mMarkers = nullptr;
    uint32_t mSeed = 0;
};

TEST_F(RewardPushes, WhatAPushHandsOutByHubGroupAndWinScreenMarker) {
    constexpr int repair = M::MARKER_FREEREPAIR, total = M::MARKER_FREETOTALREPAIR, cash = M::MARKER_CASH,
                  car = M::MARKER_FREECAR;
    // kinds is matched in exact order. amounts is the set of values a cash row may carry, because
    // a group with two cash entries can pay either of them.
    struct Case {
        const char *what;
        const char *hub;
        uint32_t group;
        M::ePossibleMarker selected;
        std::vector<int> kinds;
        std::set<uint32_t> amounts;
    };
    // The plain domination gives five rows: one repair, one cash and three parts turned into cash.
    // The second and fourth cases both end with four rows but for different reasons: a part on the
    // win screen leaves two parts to convert, while cash there removes the first cash and keeps
    // three parts. In the last case even the failed parts add nothing, as there is no cash entry
    // to pay them with.
    const Case cases[] = {
        {"a dominated day: a repair, cash, and three parts paid as cash",
         "day",
         R::kDominateGroup,
         M::MARKER_NONE,
         {repair, cash, cash, cash, cash},
         {1500, 3000}},
        {"a performance part on the win screen: two parts wanted",
         "day",
         R::kDominateGroup,
         M::MARKER_PERFORMANCEPART,
         {repair, cash, cash, cash},
         {1500, 3000}},
        {"a free repair on the win screen: no repair",
         "day",
         R::kDominateGroup,
         M::MARKER_FREEREPAIR,
         {cash, cash, cash, cash},
         {1500, 3000}},
        {"cash on the win screen: no first cash",
         "day",
         R::kDominateGroup,
         M::MARKER_CASH,
         {repair, cash, cash, cash},
         {1500, 3000}},
        {"a challenge never awards parts and clears the win screen's marker",
         "challenge",
         R::kDominateGroup,
         M::MARKER_PERFORMANCEPART,
         {repair, cash, cash, cash, cash},
         {1500, 3000}},
        {"the lucky tier after a domination: total repair and the free car",
         "lucky",
         R::kDominateGroup,
         M::MARKER_NONE,
         {total, car, cash, cash, cash},
         {3000, 1500}},
        {"the lucky tier after a win: the win group gives neither",
         "lucky",
         R::kWinGroup,
         M::MARKER_NONE,
         {repair, cash, cash, cash, cash},
         {750, 1500}},
        {"a group without cash: cash key 0 is never awarded",
         "day",
         StringToKey("no_cash"),
         M::MARKER_NONE,
         {repair},
         {}},
    };
    for (const Case &c : cases) {
        // The fixture is set up once for the whole table, so each case clears the baskets before
        // choosing its win-screen marker, then moves to its hub and empties the queues. Otherwise
        // rows and events of the case before would be counted again.
        mMarkers->Default();
        SelectOnWinScreen(c.selected);
        mGame.StandAt(&Hub(c.hub));
        EventSys::ClearQueues(-1);
        R::PushRewards(M::BASKET_DOMINATE, c.group);
        const std::vector<Row> rows = Basket(M::BASKET_DOMINATE);
        EXPECT_EQ(Kinds(rows), c.kinds) << c.what;
        // Each reward is an award event in queue 0.
        EXPECT_EQ(EventTest::PeekNext(0), "EAwardMarker") << c.what;
        // Awards must not spill into the second queue.
        EXPECT_EQ(EventTest::Used(1), 0u) << c.what;
        for (const Row &r : rows)
            if (r.kind == cash) {
                // With an empty set of amounts, as in the case without cash, a single cash row is
                // enough to fail here.
                EXPECT_TRUE(c.amounts.count(r.param1)) << c.what << ": " << r.param1;
            }
        // A win push and a challenge hub must end with no marker selected, while a domination
        // elsewhere leaves the selection as it was. The challenge case is the one that starts with
        // a marker to clear.
        if (c.group == R::kWinGroup || Hub(c.hub).IsChallenge()) {
            EXPECT_EQ(mMarkers->GetWinSelectedMarker().mMarkerSelected.markerType, M::MARKER_NONE) << c.what;
        } else {
            EXPECT_EQ(mMarkers->GetWinSelectedMarker().mMarkerSelected.markerType, c.selected) << c.what;
        }
        // The rewards go to the basket passed to the push: the dominate basket fills and the win
        // basket stays empty, even when the win group is used.
        EXPECT_TRUE(Basket(M::BASKET_WIN).empty()) << c.what;
    }
}

TEST_F(RewardPushes, WithoutACurrentHubOrItsTierNothingIsHandedOut) {
    // No StandAt has been called yet, so the game has no current hub.
    R::PushRewards(M::BASKET_DOMINATE, R::kDominateGroup);
    EXPECT_TRUE(Basket(M::BASKET_DOMINATE).empty());
    // This hub shares the key of day but is built directly and never given a tier, so the push has
    // a current hub and must still stop before adding a reward.
    GHub orphan(StringToKey("day"));
    mGame.StandAt(&orphan);
    R::PushRewards(M::BASKET_DOMINATE, R::kDominateGroup);
    EXPECT_TRUE(Basket(M::BASKET_DOMINATE).empty());
}

TEST_F(RewardPushes, APartLevelIsTheHighestWhoseChanceReachesTheRoll) {
    struct Case {
        int p[4];
        int r;
        int level;
    };
    // With chances 100, 50, 20 and 5, a roll of 30 is reached by 100 and 50 but not by 20, which
    // gives level 2. A roll of 3 is reached by all four and gives 4. The rolls of 100 and 50 show
    // that a chance equal to the roll counts as reached, and level 0 means that no part was won.
    for (const Case &c :
         {Case{{100, 50, 20, 5}, 30, 2}, Case{{100, 50, 20, 5}, 3, 4}, Case{{100, 50, 20, 5}, 100, 1},
          Case{{100, 50, 20, 5}, 50, 2}, Case{{10, 5, 0, 0}, 50, 0}, Case{{0, 0, 0, 0}, 1, 0}})
        EXPECT_EQ(R::GetPartLevel(c.r, c.p), c.level) << c.r;
    // A roll above all four wins no part: the award is not made (and the
    // push pays cash in its place). The first draw of seed 49 is r = 50.
    bDefaultSeed = 49;
    EXPECT_FALSE(R::AwardPartForCar(M::BASKET_DOMINATE, 0x100, 10, 5, 0, 0));
    // The function itself adds nothing when it fails. Paying cash instead is the caller's job, so
    // calling it directly leaves the basket empty.
    EXPECT_TRUE(Basket(M::BASKET_DOMINATE).empty());
}

TEST_F(RewardPushes, APartRewardTriesSixteenRandomSlotsThenEachInOrder) {
    bDefaultSeed = 12345;
    // A private copy of the seed replays the same generator. The comparison holds only if each
    // random attempt takes exactly one draw from seven, so an extra draw in the code under test
    // would put the two out of step.
    uint32_t mirror = 12345;
    for (int attempt = 0; attempt < R::kNumRandomSlotAttempts; ++attempt)
        EXPECT_EQ(R::GetSlotForAttempt(attempt), R::PossibleSlotIDs[bRandom(7, &mirror)]) << attempt;
    // Taken after the sixteen random attempts, to show below that the ordered ones leave the
    // generator alone.
    const uint32_t after = bDefaultSeed;
    std::vector<int> ordered;
    for (int attempt = R::kNumRandomSlotAttempts; attempt < R::kNumSlotAttempts; ++attempt)
        ordered.push_back(R::GetSlotForAttempt(attempt));
    // Seven ordered attempts follow the sixteen random ones, 23 in all. A slot that the draws
    // happened to miss is therefore still tried before the reward gives up.
    EXPECT_EQ(ordered, (std::vector<int>{124, 125, 147, 123, 149, 10, 131}));
    EXPECT_EQ(bDefaultSeed, after) << "the ordered slots draw nothing";
    // The first attempt number past the end, 23, yields the invalid slot, not a read beyond the
    // table.
    EXPECT_EQ(R::GetSlotForAttempt(R::kNumSlotAttempts), CARSLOTID_INVALID);
}

TEST_F(RewardPushes, APushWaitsForTheFrontEndsAttributesAndAnotherMeanwhileIsDropped) {
    mGame.StandAt(&Hub("day"));
    // The setter returns the callback it replaces, so the current one is read by swapping in null
    // and then putting it straight back.
    const FEVaultLoadedCallback before = SetFEVaultLoadCallback(nullptr);
    SetFEVaultLoadCallback(before);
    // The argument is a set of flags: 1 asks for the win rewards and 2 for those of a domination.
    R::DL_RW_PushRewards win(1);
    gTheDALManager.HandleCommand(&win, -1);
    R::DL_RW_PushRewards dominate(2);
    gTheDALManager.HandleCommand(&dominate, -1);
    EXPECT_EQ(R::mWaitingForVEVaule.mWaiting, 1);
    // The flags stay 1 and do not become 2 or 3: the second command neither replaces nor joins the
    // request that is waiting.
    EXPECT_EQ(R::mWaitingForVEVaule.mRewardsFlags, 1) << "the second push is dropped";
    EXPECT_TRUE(Basket(M::BASKET_WIN).empty()) << "nothing before the attributes load";
    // The front end's attributes load: the callback runs and gives way.
    const FEVaultLoadedCallback installed = SetFEVaultLoadCallback(before);
    ASSERT_EQ(installed, &R::PushRewardsFEVaultLoadCallBack);
    // Taking the callback out was just for inspection. It goes back in before it is called, so
    // that the check after the call proves that the callback itself restored the earlier one.
    SetFEVaultLoadCallback(installed);
    installed(true);
    EXPECT_EQ(SetFEVaultLoadCallback(before), before) << "the previous callback is back";
    // A win on the plain day gives the same five rows as a domination there: the repair, the cash
    // and three parts paid as cash.
    EXPECT_EQ(Kinds(Basket(M::BASKET_WIN)),
              (std::vector<int>{M::MARKER_FREEREPAIR, M::MARKER_CASH, M::MARKER_CASH, M::MARKER_CASH,
                                M::MARKER_CASH}));
    // The dropped push is not made up for once the attributes have loaded.
    EXPECT_TRUE(Basket(M::BASKET_DOMINATE).empty());
    EXPECT_EQ(R::mWaitingForVEVaule.mWaiting, 0);
    // A failed load hands out nothing and ends the wait.
    mMarkers->Default();
    // The finished wait accepts a new push. 6 combines flag 2 with flag 4, the showdown's.
    R::DL_RW_PushRewards again(6);
    gTheDALManager.HandleCommand(&again, -1);
    R::PushRewardsFEVaultLoadCallBack(false);
    EXPECT_TRUE(Basket(M::BASKET_DOMINATE).empty());
    EXPECT_EQ(R::mWaitingForVEVaule.mWaiting, 0);
    // The flags must be cleared on failure too, or the rewards of the failed request could be paid
    // by a later one.
    EXPECT_EQ(R::mWaitingForVEVaule.mRewardsFlags, 0);
    // Domination takes the place of a showdown's.
    R::DL_RW_PushRewards both(6);
    gTheDALManager.HandleCommand(&both, -1);
    R::PushRewardsFEVaultLoadCallBack(true);
    for (const Row &r : Basket(M::BASKET_DOMINATE))
        if (r.kind == M::MARKER_CASH) {
            // 1500 and 3000 are the two cash entries of the domination group, so a cash row from
            // another group's 750 would fail.
            EXPECT_TRUE(r.param1 == 1500 || r.param1 == 3000) << r.param1;
        }
}

TEST_F(RewardPushes, CashOfAGroupCountsOnlyItsCashEntries) {
    // The group lists cash_b, repair_entry and cash_c. The repair between them is skipped and does
    // not use up an index, so index 1 is cash_c, and index 2 is past the end and gives key 0.
    EXPECT_EQ(R::GetNumCashRewardsFromGroup(R::kDominateGroup), 2);
    EXPECT_EQ(R::GetCashRewardFromGroupIndex(R::kDominateGroup, 0), StringToKey("cash_b"));
    EXPECT_EQ(R::GetCashRewardFromGroupIndex(R::kDominateGroup, 1), StringToKey("cash_c"));
    EXPECT_EQ(R::GetCashRewardFromGroupIndex(R::kDominateGroup, 2), 0u);
    EXPECT_EQ(R::GetNumCashRewardsFromGroup(StringToKey("no_cash")), 0);
    // A group with no cash and a group that does not exist both give key 0, which the push takes
    // as nothing to pay.
    EXPECT_EQ(R::GetCashRewardFromGroup(StringToKey("no_cash")), 0u);
    EXPECT_EQ(R::GetCashRewardFromGroup(StringToKey("nowhere")), 0u);
}

TEST_F(RewardPushes, TheLayersRewardValuesAndCommands) {
    // The win basket gets two markers and the player one free car. These are the counts that
    // values 16000 and 16002 are expected to report below.
    mMarkers->AddMarkerForLaterSelection(M::BASKET_WIN, M::MARKER_CASH, 750, 0);
    mMarkers->AddMarkerForLaterSelection(M::BASKET_WIN, M::MARKER_FREEREPAIR, 1, 0);
    mMarkers->AddPlayerMarker(M::MARKER_FREECAR, 0, 0, M::BASKET_GENERAL);
    struct Case {
        int id, index;
        bool answers;
        int value;
    };
    // Value 16000 counts a basket's markers and refuses an index outside the baskets, such as 4 or
    // -1. Value 16002 counts the markers the player holds of a kind, and 16003 gives the hash of a
    // kind's icon name, refusing a kind without one, such as the hood. An empty basket is a valid
    // answer of 0, not a refusal.
    const Case cases[] = {
        {16000, M::BASKET_WIN, true, 2},
        {16000, M::BASKET_CARS, true, 0},
        {16000, 4, false, -7},
        {16000, -1, false, -7},
        {16001, 0, false, -7},
        {16002, M::MARKER_FREECAR, true, 1},
        {16002, M::MARKER_PINK_SLIP, true, 0},
        {16003, M::MARKER_CASH, true, static_cast<int>(bStringHashUpper("CASH_ICON"))},
        {16003, M::MARKER_FREEREPAIR, true, static_cast<int>(bStringHashUpper("MARKER_REPAIR_CAR"))},
        {16003, M::MARKER_FREETOTALREPAIR, true, static_cast<int>(bStringHashUpper("MARKER_TOTAL_CAR"))},
        {16003, M::MARKER_FREECAR, true, static_cast<int>(bStringHashUpper("MARKER_FREE_CAR"))},
        {16003, M::MARKER_PERFORMANCEPART, true, static_cast<int>(bStringHashUpper("MARKER_FREE_PACKAGE"))},
        {16003, M::MARKER_HOOD, false, -7},
    };
    for (const Case &c : cases) {
        // A number that no answer here produces. Finding it unchanged after a refused read shows
        // that the caller's variable was not written.
        int value = -7;
        EXPECT_EQ(gTheDALManager.GetInt(c.id, value, c.index), c.answers) << c.id << " " << c.index;
        EXPECT_EQ(value, c.value) << c.id << " " << c.index;
    }
    // The value can be read as an integer but neither set nor read as a float.
    EXPECT_FALSE(gTheDALManager.SetInt(16000, 1, 0));
    float f = 2.0f;
    EXPECT_FALSE(gTheDALManager.GetFloat(16000, f, 0));

    // The command carries its own result: the handler fills its count and array, in the order in
    // which the markers were added.
    R::DL_RW_GetListOfRewards list(M::BASKET_WIN);
    gTheDALManager.HandleCommand(&list, -1);
    ASSERT_EQ(list.mNumMarkers, 2);
    EXPECT_EQ(list.mTheMarkers[0].markerType, M::MARKER_CASH);
    EXPECT_EQ(list.mTheMarkers[0].param1, 750u);
    EXPECT_EQ(list.mTheMarkers[1].markerType, M::MARKER_FREEREPAIR);
    // Using up the one free car added above leaves the player with none of that kind.
    R::DL_RW_UtilizePlayerMarker use(M::MARKER_FREECAR);
    gTheDALManager.HandleCommand(&use, -1);
    EXPECT_FALSE(mMarkers->HasMarker(M::MARKER_FREECAR));
    R::DL_RW_AwardChallengeCar challengeCar(M::BASKET_CARS);
    gTheDALManager.HandleCommand(&challengeCar, -1);
    EXPECT_EQ(Kinds(Basket(M::BASKET_CARS)), std::vector<int>{M::MARKER_CHALLENGECAR});
}

// A stable car whose engine slot lists a part "STAGE<n>" of each tier n
// from 1 to tiers, each found in the part pack by its name (its art says it
// is there): with one, a part reward of any level finds it and awards the
// part itself.
std::string TieredCarDatabase(int tiers = 1) {
    std::string car = CarDatabase::Car("coupe", 0);
    // Links the car to its part list right after its standard-definition line. 16 is the length of
    // the text replaced, newline included. If the support text ever loses that line, find returns
    // npos and replace throws.
    car.replace(car.find("isStandardDef 1\n"), 16, "isStandardDef 1\nparts car_parts coupe\n");
    std::string parts, list;
    // Builds two texts in step: the part collections themselves, and the references by which the
    // engine slot lists them.
    for (int n = 1; n <= tiers; ++n) {
        const std::string stage = std::to_string(n);
        parts += "collection car_part coupe_stage" + stage + "\nname STAGE" + stage +
                 "\npart_type 0\nkit_min 0\nkit_max 0\nart part_art plain\n";
        list += " car_part coupe_stage" + stage;
    }
    // The slot entry is written as a count, that many references and then the slot's text. Two
    // tiers give: ENGINE_PACKAGE 2 car_part coupe_stage1 car_part coupe_stage2 ENGINE_PACKAGE. The
    // count must match the references appended in the loop.
    return R"(type CCarSlotEntry 12 refs text
class car_part
field name char*
field part_type int
field kit_min int
field kit_max int
field art Attrib::RefSpec
class part_art
field lod_min int
class car_parts
field ENGINE_PACKAGE CCarSlotEntry
collection part_art plain
lod_min 0
)" + parts +
           "collection car_parts coupe\nENGINE_PACKAGE " + std::to_string(tiers) + list +
           " ENGINE_PACKAGE\n" + car + "collection car_list 0xCDCA884C\nStockCars pvehicle coupe\n";
}

// The pack's name of the tier's part.
uint32_t TieredPartName(int tier) {
    // Tier 2 gives the hash of coupe_KIT00_STAGE2, made of the car, the kit and the part's name in
    // the database. The pack and the expectations both take the name from here, so they cannot
    // drift apart.
    return bStringHash(("coupe_KIT00_STAGE" + std::to_string(tier)).c_str());
}

// Builds the binary side of the same parts: the car type, the slot table and a pack with one part
// per tier. It should be given the same number of tiers as the database text, or some parts will
// have no counterpart.
std::vector<uint8_t> TieredCarInfo(int tiers = 1) {
    using namespace CarInfoWriter;
    ChunkWriter w;
    AddCarTypeChunk(w, {MakeCarType("coupe", CAR_USAGE_TYPE_RACING, "Racing")});
    AddSlotTypeChunk(w, OwnTypeSlotRows(), {});
    PartPack pack;
    const uint8_t type = pack.AddTypeName(bStringHash("coupe"));
    // The tier is stored in the upgrade group attribute, next to the hash of the part's name. Tier
    // 1 is added first, so its attributes are the first list in the pack, which the artless test
    // at the end relies on.
    for (int n = 1; n <= tiers; ++n)
        pack.AddPart(type,
                     pack.AddAttributeList({{bStringHash("PARTID_UPGRADE_GROUP"),
                                             PartIdUpgradeGroup(CARPARTID_ENGINE_PACKAGE, n, 0)},
                                            {bStringHash("PART_NAME_SELECTOR"), static_cast<uint32_t>(-1)},
                                            {bStringHash("PART_NAME_BASE_HASH"), TieredPartName(n)}}));
    pack.Write(w);
    return w.Bytes();
}

// Reward pushes with a car database of tiered parts: the fixtures differ
// only in the database; each buys the stock coupe as a grip car.
class RewardPushesWithCars : public RewardPushes {
protected:
    // The car stable belongs to a profile that outlives the test, so the bought car is deleted
    // before the shared state is taken down.
    void TearDown() override {
        DALTest::EnsureProfile().GetCarStable().DeleteAllCars();
        RewardPushes::TearDown();
    }
    // The new car's handle, 0 when the purchase failed (asserted).
    uint32_t BuyCoupe() {
        // Starts from a reset stable and buys through the game's own command, so the car is a
        // customised copy with a handle of its own. The car database and car info must already be
        // loaded.
        FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
        stable.Default();
        const FECarRecord *stock = stable.GetStockCarRecord(Attrib::StringHash32("coupe"));
        // The fatal ASSERT macros need a function returning void, so this one records the failure,
        // returns 0 and leaves it to the test to stop.
        EXPECT_NE(stock, nullptr);
        if (!stock)
            return 0;
        DALVehicleCommands::CreateCustomizableCar buy(stock->Handle, DALVehicleCommands::MODE_GRIP);
        gTheDALManager.HandleCommand(&buy, -1);
        EXPECT_NE(stable.GetCarRecordByHandle(buy.newCar), nullptr);
        return stable.GetCarRecordByHandle(buy.newCar) ? buy.newCar : 0;
    }
};

class RewardPushesOfParts : public RewardPushesWithCars {
protected:
    // Being a member, the database is loaded when the fixture is constructed, before SetUp runs,
    // and is released after TearDown has finished.
    CarDatabase::Loaded mDb{TieredCarDatabase()};
};

TEST_F(RewardPushesOfParts, APartRewardAwardsTheTieredPartOfTheStableCar) {
    ASSERT_TRUE(mDb.Ok()) << mDb.mError;
    const uint32_t partName = TieredPartName(1);
    // Must exist before the purchase and stay alive to the end of the test, since the part lookups
    // need the pack.
    LoadedCarInfo info(TieredCarInfo());
    const uint32_t car = BuyCoupe();
    ASSERT_NE(car, 0u);

    // Asks for the parts a marker of level 4 could give in the engine slot. Checking this first
    // separates a fault in the fixture from one in the award.
    DALVehicleCommands::GetMarkerPartList offered(car, CARSLOTID_ENGINE_PACKAGE, 4);
    gTheDALManager.HandleCommand(&offered, -1);
    ASSERT_EQ(offered.mVector.size(), 1u) << "the fixture offers its one tier-1 part";
    EXPECT_EQ(offered.mVector[0].partNameHash, partName);

    // Any roll of 100 % levels wins level 4; the slot tries reach the engine.
    bDefaultSeed = 7;
    EventSys::ClearQueues(-1);
    ASSERT_TRUE(R::AwardPartForCar(M::BASKET_DOMINATE, static_cast<int>(car), 100, 100, 100, 100));
    EXPECT_EQ(EventTest::PeekNext(0), "EAwardMarker");
    ASSERT_EQ(mMarkers->GetNumMarkersForLaterSelection(M::BASKET_DOMINATE), 1);
    M::ePossibleMarker kind = M::MARKER_NONE;
    uint32_t p1 = 0, p2 = 0;
    mMarkers->GetMarkerForLaterSelection(M::BASKET_DOMINATE, 0, &kind, &p1, &p2);
    EXPECT_EQ(kind, M::MARKER_PERFORMANCEPART);
    // For a part marker the first parameter is the part's name hash and the second the handle of
    // the car it was won for.
    EXPECT_EQ(p1, partName);
    EXPECT_EQ(p2, car);
    M::PackageMarkerInfo package{};
    ASSERT_TRUE(mMarkers->GetPackageMarkerInfo(M::BASKET_DOMINATE, car, package));
    // Level 4 was drawn, but the package records the tier of the part found, which is 1.
    EXPECT_EQ(package.partLevel, 1);
    EXPECT_EQ(package.slotID, CARSLOTID_ENGINE_PACKAGE);
    EXPECT_EQ(static_cast<uint32_t>(package.partNameHash), partName);

    // A dominated day with the car as its grip car: one part reward is the
    // part; the other two are paid as cash (the fixture's
    // drag car is in no stable).
    mMarkers->Default();
    // Replaces the placeholder grip car 0x100, so one of the two race-day cars now has a part to
    // be found.
    FE::Career::FECareer::sInstance->SetCarHandle(car, 0, FE::Career::HUBTYPE_CAREER,
                                                  FE::Career::INT_GRIP_CAR);
    // Its own level-1 chance is certain.
    mGame.AddHub(StringToKey("parts_day"));
    Hub("parts_day").SetTier(mGame.GetTier(StringToKey("tier_plain")));
    mGame.StandAt(&Hub("parts_day"));
    R::PushRewards(M::BASKET_DOMINATE, R::kDominateGroup);
    int parts = 0;
    for (int i = 0; i < mMarkers->GetNumMarkersForLaterSelection(M::BASKET_DOMINATE); ++i) {
        mMarkers->GetMarkerForLaterSelection(M::BASKET_DOMINATE, i, &kind, &p1, &p2);
        if (kind == M::MARKER_PERFORMANCEPART) {
            ++parts;
            EXPECT_EQ(p1, partName);
            EXPECT_EQ(p2, car);
        }
    }
    EXPECT_EQ(parts, 1);
    // The part takes the place of one cash row and the total does not change: a repair, the first
    // cash, one part and two parts paid as cash.
    EXPECT_EQ(Kinds(Basket(M::BASKET_DOMINATE)).size(), 5u);

    // A level below the part's tier is offered nothing.
    DALVehicleCommands::GetMarkerPartList none(car, CARSLOTID_ENGINE_PACKAGE, 0);
    gTheDALManager.HandleCommand(&none, -1);
    EXPECT_TRUE(none.mVector.empty());
}

// A car whose engine slot has parts of tiers 1, 2 and 3: the part list of a
// level holds every tier up to it, a part reward keeps the highest tier it
// lists (the level drawn, or the best the car has below it), and using the
// marker puts that part into the car's inventory, after which it is no
// longer offered.
class RewardPushesOfTieredParts : public RewardPushesWithCars {
protected:
    CarDatabase::Loaded mDb{TieredCarDatabase(3)};
};

TEST_F(RewardPushesOfTieredParts, APartRewardKeepsTheHighestTierItFinds) {
    ASSERT_TRUE(mDb.Ok()) << mDb.mError;
    LoadedCarInfo info(TieredCarInfo(3));
    const uint32_t car = BuyCoupe();
    ASSERT_NE(car, 0u);
    // Lists the tiers offered for the car at a level and checks on the way that each part's name
    // belongs to its tier. The result is sorted because the order of the list is not part of what
    // is tested.
    auto offered = [car](int level) {
        DALVehicleCommands::GetMarkerPartList list(car, CARSLOTID_ENGINE_PACKAGE, level);
        gTheDALManager.HandleCommand(&list, -1);
        std::vector<uint32_t> tiers;
        for (const DALVehicleCommands::CarPartMarkerInfo &part : list.mVector) {
            EXPECT_EQ(part.partNameHash, TieredPartName(static_cast<int>(part.partLevel)));
            tiers.push_back(part.partLevel);
        }
        std::sort(tiers.begin(), tiers.end());
        return tiers;
    };
    EXPECT_EQ(offered(2), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(offered(4), (std::vector<uint32_t>{1, 2, 3}));

    // Level probabilities 100, 100, 0, 0 draw level 2 whatever the roll; 100
    // for every level draws 4, of which the car's best is tier 3.
    const struct {
        // The first two chances are 100 in both cases, so these fields alone decide the level: 0
        // and 0 stop at level 2, while 100 and 100 reach level 4.
        int p3, p4;
        int tier;
    } cases[] = {{0, 0, 2}, {100, 100, 3}};
    // Whatever the draws of the slots and the pick: the seeds vary them.
    for (const auto &c : cases)
        for (unsigned seed = 1; seed <= 16; ++seed) {
            SCOPED_TRACE("tier " + std::to_string(c.tier) + ", seed " + std::to_string(seed));
            // Clears the award of the seed before, so that index 0 and the count of 1 refer to
            // this run. The final run is not cleared, and its tier-3 package is used after the
            // loops.
            mMarkers->Default();
            bDefaultSeed = seed;
            ASSERT_TRUE(R::AwardPartForCar(M::BASKET_DOMINATE, static_cast<int>(car), 100, 100, c.p3, c.p4));
            ASSERT_EQ(mMarkers->GetNumMarkersForLaterSelection(M::BASKET_DOMINATE), 1);
            M::ePossibleMarker kind = M::MARKER_NONE;
            uint32_t p1 = 0, p2 = 0;
            mMarkers->GetMarkerForLaterSelection(M::BASKET_DOMINATE, 0, &kind, &p1, &p2);
            EXPECT_EQ(kind, M::MARKER_PERFORMANCEPART);
            EXPECT_EQ(p1, TieredPartName(c.tier));
            M::PackageMarkerInfo package{};
            ASSERT_TRUE(mMarkers->GetPackageMarkerInfo(M::BASKET_DOMINATE, car, package));
            EXPECT_EQ(package.partLevel, c.tier);
        }

    // A package naming a slot outside the car's slots grants nothing; taking
    // the tier-3 reward grants that part, and only it.
    M::PackageMarkerInfo tier3{};
    // Reads the package left by the last run, so the tier-3 case has to stay last in the table.
    ASSERT_TRUE(mMarkers->GetPackageMarkerInfo(M::BASKET_DOMINATE, car, tier3));
    M::PackageMarkerInfo outside = tier3;
    outside.slotID = CARSLOTID_NUM + 7;
    // The package is stored by basket and car, and adding the player's marker looks it up there.
    // Overwriting it therefore changes what the same call to AddPlayerMarker grants.
    mMarkers->SetPackageMarkerInfo(M::BASKET_DOMINATE, car, outside);
    mMarkers->AddPlayerMarker(M::MARKER_PERFORMANCEPART, TieredPartName(3), car, M::BASKET_DOMINATE);
    EXPECT_EQ(offered(4), (std::vector<uint32_t>{1, 2, 3}));
    mMarkers->SetPackageMarkerInfo(M::BASKET_DOMINATE, car, tier3);
    mMarkers->AddPlayerMarker(M::MARKER_PERFORMANCEPART, TieredPartName(3), car, M::BASKET_DOMINATE);
    // With the genuine slot restored, the same marker puts tier 3 into the inventory, and an owned
    // part is no longer offered.
    EXPECT_EQ(offered(4), (std::vector<uint32_t>{1, 2}));
    mMarkers->Default();
    ASSERT_TRUE(R::AwardPartForCar(M::BASKET_DOMINATE, static_cast<int>(car), 100, 100, 100, 100));
    M::PackageMarkerInfo package{};
    ASSERT_TRUE(mMarkers->GetPackageMarkerInfo(M::BASKET_DOMINATE, car, package));
    // Level 4 is drawn again, but tier 3 is now owned, so the award falls to tier 2.
    EXPECT_EQ(package.partLevel, 2) << "the best the car does not own";
}

// Tier 2's part has no art: it is a part of attributes only, with no pack
// record, so it must not read the pack's first attribute list (tier 1's)
// and be offered again under tier 1's name and level.
std::string ArtlessSecondTierDatabase() {
    std::string db = TieredCarDatabase(2);
    const std::string stage2 = "name STAGE2\npart_type 0\nkit_min 0\nkit_max 0\nart part_art plain\n";
    // Removes the art line from the second part alone. The searched text must match what
    // TieredCarDatabase writes character for character; otherwise find returns npos and replace
    // throws.
    db.replace(db.find(stage2), stage2.size(), "name STAGE2\npart_type 0\nkit_min 0\nkit_max 0\n");
    return db;
}

class RewardPushesOfArtlessParts : public RewardPushesWithCars {
protected:
    CarDatabase::Loaded mDb{ArtlessSecondTierDatabase()};
};

TEST_F(RewardPushesOfArtlessParts, APartOfAttributesOnlyTakesNoOtherPartsPackAttributes) {
    ASSERT_TRUE(mDb.Ok()) << mDb.mError;
    // The pack still holds both tiers, so the missing art in the database is the one thing that
    // keeps tier 2 from its pack record.
    LoadedCarInfo info(TieredCarInfo(2));
    const uint32_t car = BuyCoupe();
    ASSERT_NE(car, 0u);
    DALVehicleCommands::GetMarkerPartList offered(car, CARSLOTID_ENGINE_PACKAGE, 4);
    gTheDALManager.HandleCommand(&offered, -1);
    // If the artless part took the first attribute list of the pack, tier 1 would appear twice and
    // the size would be 2.
    ASSERT_EQ(offered.mVector.size(), 1u) << "only the part found in the pack has a tier";
    EXPECT_EQ(offered.mVector[0].partNameHash, TieredPartName(1));
    EXPECT_EQ(offered.mVector[0].partLevel, 1u);
}

} // namespace
