// The career's records: a visit's progress, unlocks and their markers, the
// counts, and the career part read back with more stored race days than
// the game has.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MHubNotifyProgress.hpp"
#include "Support/GameFakes.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/MessageCatch.hpp"
#include "UCOM/UCOMFactory.hpp"

namespace {

using Attrib::StringToKey;

const char *kCareer = R"(
collection gameplay day_1
HubType 6
WinThreshold 100
DominateThreshold 200
RecordThreshold 300
collection gameplay day_2
HubType 6
collection gameplay day_3
HubType 6
collection gameplay day_4
HubType 6
collection gameplay day_ce
HubType 6
CEOnly 1
collection gameplay day_extra
HubType 6
IsDLC 1
collection gameplay day_plain
HubType 2
collection gameplay tier_four
Hubs day_1 day_2 day_3 day_4 day_ce
)";

class Game : public GTorquewayGame {
public:
    GHub *GetHub(uint32_t key) const override {
        auto it = mHubs.find(key);
        return it == mHubs.end() ? nullptr : it->second.get();
    }
    GTier *GetTier(uint32_t key) const override {
        auto it = mTiers.find(key);
        return it == mTiers.end() ? nullptr : it->second.get();
    }
    int GetHubCount() const override { return static_cast<int>(mHubOrder.size()); }
    GHub *GetHubFromIndex(int i) const override { return GetHub(mHubOrder[static_cast<size_t>(i)]); }
    int GetTierCount() const override { return static_cast<int>(mTierOrder.size()); }
    GTier *GetTierFromIndex(int i) const override { return GetTier(mTierOrder[static_cast<size_t>(i)]); }
    void AddHub(uint32_t key) {
        mHubs[key] = std::make_unique<GHub>(key);
        mHubOrder.push_back(key);
    }
    void AddTier(uint32_t key) {
        mTiers[key] = std::make_unique<GTier>(key);
        mTierOrder.push_back(key);
    }
    std::map<uint32_t, std::unique_ptr<GHub>> mHubs;
    std::map<uint32_t, std::unique_ptr<GTier>> mTiers;
    std::vector<uint32_t> mHubOrder, mTierOrder;
};

class Career : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mData = std::make_unique<GameplayTest::GameplayData>(kCareer);
        FEMarkerManager::Init();
        for (const char *day : {"day_1", "day_2", "day_3", "day_4", "day_ce", "day_extra", "day_plain"})
            mGame.AddHub(StringToKey(day));
        mGame.AddTier(StringToKey("tier_four"));
        // Tiers that hand out markers when first opened; their collections need not exist.
        for (uint32_t key : {0xC48E4F03u, 0xE74EA27Bu})
            mGame.AddTier(key);
        for (const char *day : {"day_1", "day_2", "day_3", "day_4", "day_ce"})
            Hub(day).SetTier(mGame.GetTier(StringToKey("tier_four")));
        GTorquewayGame::mObj = &mGame;
        GMoviePlayer::Initialize();
        GCareer::Init();
    }
    void TearDown() override {
        GTorquewayGame::mObj = nullptr;
        GCareer::sHubData.clear();
        GCareer::sTierData.clear();
        GCareer::ResetCareerData();
        mPlayers.clear();
        mData.reset();
        EventSys::ClearQueues(-1);
    }
    GHub &Hub(const char *name) { return *mGame.GetHub(StringToKey(name)); }
    GTier &Tier(uint32_t key) { return *mGame.GetTier(key); }
    int Markers(FEMarkerManager::ePlayerMarker kind) { return FEMarkerManager::mObj->GetNumMarkers(kind); }

    std::unique_ptr<GameplayTest::GameplayData> mData;
    Game mGame;
    Fakes::Log mLog;
    UCOM::Object mObject;
    std::vector<std::unique_ptr<Fakes::Player>> mPlayers;
};

TEST_F(Career, AVisitsProgressCountsOnceAndFirstTimesOnlyOnce) {
    mPlayers.push_back(std::make_unique<Fakes::Player>(&mObject, mLog, true, 0));
    Catch<MHubNotifyProgress> progress(EventSys::Hash32("Gameplay"));
    GHub &day = Hub("day_1");
    GTier &tier = Tier(StringToKey("tier_four"));
    day.AppendScore(0, 250); // won and dominated, no record
    EXPECT_EQ(GCareer::UpdateData(&day), uint32_t{4 | 32 | 8 | 64});
    EXPECT_EQ(GCareer::UpdateData(&day), 0u) << "a second call in the visit";
    EXPECT_EQ(tier.GetHubWonCount(), 1u);
    EXPECT_EQ(tier.GetHubDominatedCount(), 1u);
    EXPECT_EQ(GCareer::GetHubSaveFromKey(day.GetCollectionKey())->mPoints, 250u);
    EventSys::Flush(0);
    EXPECT_EQ(progress.mGot.size(), 2u) << "a career race day tells of its progress each time";

    // A later visit won again: 4 without 32, the tier not counted again.
    GHub again(StringToKey("day_1"));
    again.SetTier(&tier);
    again.AppendScore(0, 150);
    EXPECT_EQ(GCareer::UpdateData(&again), 4u);
    EXPECT_EQ(tier.GetHubWonCount(), 1u);
    EXPECT_EQ(GCareer::GetHubSaveFromKey(day.GetCollectionKey())->mPoints, 250u) << "the best score stays";
    EXPECT_EQ(GCareer::UpdateData(static_cast<GHub *>(nullptr)), 0u);
}

TEST_F(Career, UnlockingGivesMarkersTheFirstTimeOnly) {
    // The marker manager lives for the run: count what this test adds.
    const int repairs = Markers(FEMarkerManager::MARKER_FREEREPAIR);
    const int totals = Markers(FEMarkerManager::MARKER_FREETOTALREPAIR);
    GTier &gift = Tier(0xC48E4F03u);
    GCareer::UnlockTier(&gift);
    EXPECT_TRUE(GCareer::IsTierUnlocked(&gift));
    EXPECT_EQ(Markers(FEMarkerManager::MARKER_FREEREPAIR) - repairs, 3);
    EXPECT_EQ(Markers(FEMarkerManager::MARKER_FREETOTALREPAIR) - totals, 1);
    GCareer::UnlockTier(&gift);
    EXPECT_EQ(Markers(FEMarkerManager::MARKER_FREEREPAIR) - repairs, 3) << "already open";
    GCareer::UnlockTier(&Tier(0xE74EA27Bu));
    EXPECT_EQ(Markers(FEMarkerManager::MARKER_FREETOTALREPAIR) - totals, 3);

    // Race days: closed while their tier is, open once unlocked; a second unlock adds nothing.
    GTier &four = Tier(StringToKey("tier_four"));
    GHub &day = Hub("day_2");
    GCareer::UnlockHub(&day);
    EXPECT_FALSE(GCareer::IsHubUnlocked(&day)) << "its tier is locked";
    GCareer::UnlockTier(&four);
    EXPECT_TRUE(GCareer::IsHubUnlocked(&day));
    GCareer::ClearNewHubUnlocks();
    GCareer::UnlockHub(&day);
    EXPECT_TRUE(GCareer::GetNewHubUnlocks().empty());
    EXPECT_TRUE(GCareer::IsHubUnlocked(&Hub("day_plain"))) << "not a career race day";
    EXPECT_TRUE(GCareer::IsHubUnlocked(&Hub("day_extra"))) << "a career race day without tier";
    EXPECT_FALSE(GCareer::IsHubUnlocked(StringToKey("no_such_day")));
}

TEST_F(Career, CEOnlyAndExtraRaceDaysDoNotCount) {
    const uint32_t four = StringToKey("tier_four");
    auto dominate = [](const char *day) {
        GCareer::GetHubSaveFromKey(StringToKey(day))->mFlags |=
            GCareerItemSaveInfo::kFlag_Won | GCareerItemSaveInfo::kFlag_Dominated;
    };
    for (const char *day : {"day_1", "day_2", "day_3"})
        dominate(day);
    EXPECT_FALSE(GCareer::IsTierDominated(four));
    dominate("day_4");
    EXPECT_TRUE(GCareer::IsTierDominated(four)) << "day_ce is not dominated and does not count";
    EXPECT_FALSE(GCareer::IsTierDominated(StringToKey("no_such_tier")));
    EXPECT_EQ(GCareer::GetNumCareerHubs(), 4);
    dominate("day_extra");
    EXPECT_EQ(GCareer::GetNumWonHubs(), 4);
    EXPECT_EQ(GCareer::GetNumDominatedHubs(), 4);
    EXPECT_TRUE(GCareer::IsHubWon(StringToKey("day_1")));
    EXPECT_FALSE(GCareer::IsHubWon(StringToKey("no_such_day")));
}

TEST_F(Career, ModeCountersAndAResetKeepingKeys) {
    GCareer::CountModeRace(1, true);
    GCareer::CountModeRace(3, false);
    GCareer::CountModeRace(3, true);
    GCareer::CountModeRace(7, true);
    const struct {
        int mode;
        uint32_t races, wins;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {3, 2, 1}, {4, 0, 0}, {5, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(GCareer::GetNumModeRaces(c.mode), c.races) << c.mode;
        EXPECT_EQ(GCareer::GetNumModeRacesWon(c.mode), c.wins) << c.mode;
    }
    // Drag is the third record: grip, drift, drag, speed.
    EXPECT_EQ(GCareer::sCareerSaveInfo.mModeRecords[2].mNumRaces, 2u);
    GCareer::GetHubSaveFromKey(StringToKey("day_plain"))->mFlags = 6;
    GCareer::GetHubSaveFromKey(StringToKey("day_1"))->mFlags = 6;
    GCareer::ResetCareerData();
    EXPECT_EQ(GCareer::GetNumModeRaces(3), 0u);
    EXPECT_EQ(GCareer::GetHubSaveFromKey(StringToKey("day_1"))->mFlags, 0u);
    EXPECT_EQ(GCareer::GetHubSaveFromKey(StringToKey("day_plain"))->mFlags, 6u) << "not a career race day";
}

TEST_F(Career, MoreStoredRaceDaysThanTheGameHasStillReachTheBlocksAfterThem) {
    // A career written with 40 race days, read into one with 7.
    const size_t kept = GCareer::sHubData.size();
    ASSERT_EQ(kept, 7u);
    const std::vector<GCareerItemSaveInfo> mine = GCareer::sHubData;
    GCareer::sHubData.resize(40);
    for (size_t i = 0; i < 40; ++i)
        GCareer::sHubData[i] = GCareerItemSaveInfo{i < kept ? mine[i].mCollection : 1000u + uint32_t(i), 2,
                                                   uint32_t(i)};
    GMoviePlayer::Get()->Queue("FMV09_Nitrocide");
    mGame.mDriftTrackRecordCount = 6;
    std::vector<uint8_t> part(3072);
    uint8_t *p = part.data();
    uint32_t written = 0;
    ASSERT_TRUE(GCareer::SerializeCareerData(p, part.data(), 3072, written));
    GCareer::sHubData = mine;
    mGame.mDriftTrackRecordCount = 0;
    GMoviePlayer::Get()->Reset();
    const uint8_t *q = part.data();
    ASSERT_TRUE(GCareer::DeserializeCareerData(q, 3072));
    EXPECT_EQ(static_cast<uint32_t>(q - part.data()), written);
    ASSERT_EQ(GCareer::sHubData.size(), kept);
    EXPECT_EQ(GCareer::sHubData[6].mPoints, 6u);
    EXPECT_STREQ(GMoviePlayer::Get()->GetSlot(0), "FMV09_Nitrocide");
    EXPECT_EQ(mGame.mDriftTrackRecordCount, 6u);
    // The tier records read back into the tiers' counts.
    EXPECT_EQ(Tier(StringToKey("tier_four")).GetHubWonCount(), 0u);
}

TEST_F(Career, APartThatRunsPastItsBudgetFailsAndLeavesTheCareerReset) {
    GCareer::GetHubSaveFromKey(StringToKey("day_1"))->mPoints = 77;
    std::vector<uint8_t> part(3072);
    uint8_t *p = part.data();
    uint32_t written = 0;
    ASSERT_TRUE(GCareer::SerializeCareerData(p, part.data(), 3072, written));
    EXPECT_FALSE(GCareer::SerializeCareerData(p = part.data(), part.data(), written - 1, written))
        << "one byte short";
    const struct {
        uint32_t at, value;
    } damages[] = {{224, 200}, {224, 0xFFFFFFFFu}};
    for (const auto &d : damages) {
        std::vector<uint8_t> bad = part;
        std::memcpy(bad.data() + d.at, &d.value, 4);
        GCareer::GetHubSaveFromKey(StringToKey("day_1"))->mPoints = 77;
        const uint8_t *q = bad.data();
        const char *problem = nullptr;
        EXPECT_FALSE(GCareer::CheckCareerData(q, 3072, problem));
        EXPECT_STREQ(problem, "the tier count runs past the career data");
        EXPECT_FALSE(GCareer::DeserializeCareerData(q, 3072)) << d.value;
        EXPECT_EQ(q, bad.data());
        EXPECT_EQ(GCareer::GetHubSaveFromKey(StringToKey("day_1"))->mPoints, 0u) << "reset";
    }
    std::vector<uint8_t> other = part;
    other[0] = 7;
    const uint8_t *q = other.data();
    EXPECT_FALSE(GCareer::DeserializeCareerData(q, 3072)) << "another magic";
}

} // namespace
