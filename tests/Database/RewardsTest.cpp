// Unlocks, markers and easter eggs: award collections turned into unlocks,
// markers, basket entries and cash; the held markers' order and caps; the
// egg table, its masks and rewards.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AttribSys/AttribHash.hpp"
#include "Database/DataLogic/EasterEggs.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/DataLogic/UnlockSystem.hpp"
#include "Database/FECareer.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameplaySupport.hpp"

using FE::Career::FECareer;
using M = FEMarkerManager;

namespace {

// Each "collection gameplay" line opens one award, and the lines below it set its fields up to the
// next such line. BRAKES and CaSh_BoNuS must match in spite of their letter case, while
// unknown_name and no_such_marker must match nothing.
const char *kAwards = R"(
collection gameplay gloss
UpgradePartID paint_gloss
collection gameplay brakes
UpgradePartID BRAKES
UpgradeTier 2
UpgradeLevel 3
collection gameplay car_level1
UpgradePartID unknown_name
UpgradeLevel 1
collection gameplay cash_bonus
RewardMarkerType CaSh_BoNuS
CashReward 1500.9
collection gameplay repair
RewardMarkerType freerepair
collection gameplay part
RewardMarkerType performancepart
PartID 41
BBFECarHandle 42
collection gameplay hood
RewardMarkerType hood
UpgradePartID hood
UpgradePartNameHash 77
collection gameplay nothing
RewardMarkerType no_such_marker
)";

// The career, marker and unlock managers, the egg table and AllContentUnlocked outlive a test, so
// whatever one test left in them the next would see. SetUp and TearDown therefore both put the
// three managers back to their defaults.
class Rewards : public ::testing::Test {
protected:
    void SetUp() override {
        DALTest::EnsureMemcard();
        mData = std::make_unique<GameplayTest::GameplayData>(kAwards);
        mCareer = FECareer::sInstance;
        mMarkers = M::sInstance;
        mUnlocks = UnlockSystem::sInstance;
        mCareer->Default();
        mMarkers->Default();
        mUnlocks->ResetUnlocks();
    }
    // The egg table, the unlock-all setting and the profile's egg bits are put back here and not
    // in SetUp. Left at 1, AllContentUnlocked would make IsUnlocked answer true for ids that a
    // later test expects to be locked.
    void TearDown() override {
        mCareer->Default();
        mMarkers->Default();
        mUnlocks->ResetUnlocks();
        gEasterEggs.ResetTable();
        AllContentUnlocked = 0;
        DALTest::EnsureProfile().SetEasterEggs(0);
        mData.reset();
    }
    // The award is found by the hash of its name, so the name has to be one from kAwards and mData
    // has to be loaded still.
    static Attrib::Gen::gameplay Award(const char *name) {
        return Attrib::Gen::gameplay(Attrib::StringToKey(name));
    }

    std::unique_ptr<GameplayTest::GameplayData> mData;
    FECareer *mCareer = nullptr;
    M *mMarkers = nullptr;
    UnlockSystem *mUnlocks = nullptr;
};

TEST_F(Rewards, UnlocksOfAwardsAndTheirIdentifiers) {
    // Ties the two literals used below to their texts first. Gloss paint is held under "PAINT_1",
    // and brakes of tier 2 and level 3 under "PUT_BRAKES_2_3", with the tier before the level.
    ASSERT_EQ(bStringHash("PAINT_1"), 0xBEE5AC6Bu);
    ASSERT_EQ(bStringHash("PUT_BRAKES_2_3"), 0x543DF832u);
    EXPECT_FALSE(mUnlocks->IsPaintUnlocked(UnlockSystem::PAINT_LEVEL_GLOSS));
    mUnlocks->AwardUnlockUpgrade(Award("gloss"));
    EXPECT_TRUE(mUnlocks->IsUnlocked(0xBEE5AC6B));
    EXPECT_TRUE(mUnlocks->IsPaintUnlocked(UnlockSystem::PAINT_LEVEL_GLOSS));
    EXPECT_EQ(mUnlocks->GetUnlockedVisualCount(), 1);

    mUnlocks->AwardUnlockUpgrade(Award("brakes"));
    EXPECT_TRUE(mUnlocks->IsUnlocked(0x543DF832));
    EXPECT_EQ(mUnlocks->GetUnlockedPerfCount(), 1);
    // The total takes in both kinds: one visual part and one performance part make 2. The refused
    // calls below are measured against this number.
    EXPECT_EQ(mUnlocks->GetUnlockableCount(), 2);

    // A car of level 1 unlocks nothing in this edition; unknown names nothing.
    mUnlocks->UnlockUpgrade(UNLOCKABLE_CAR, 0x99, 1, 0, true);
    mUnlocks->AwardUnlockUpgrade(Award("car_level1"));
    EXPECT_EQ(mUnlocks->GetUnlockableCount(), 2);
    // The same id 0x99 is taken once the third argument is 0, so it was the level of 1, not the
    // id, that kept the car out above.
    mUnlocks->UnlockUpgrade(UNLOCKABLE_CAR, 0x99, 0, 0, true);
    EXPECT_TRUE(mUnlocks->IsUnlocked(0x99));
    EXPECT_EQ(mUnlocks->GetUnlockedCarCount(), 1);

    struct Name {
        const char *name;
        eUnlockableEntity entity;
    } names[] = {{"Brakes", UNLOCKABLE_THING_PUT_BRAKES},
                 {"numbers", UNLOCKABLE_DECAL_NUMBERS},
                 {"RIM_PAINT_CANDY", UNLOCKABLE_THING_PAINT_RIM_CANDY},
                 {"decals", UNLOCKABLE_DECAL_HOOD},
                 {"spoilers", UNLOCKABLE_THING_UNKNOWN},
                 {nullptr, UNLOCKABLE_THING_UNKNOWN}};
    // Letter case does not matter, "decals" stands for the hood decal, and both an unlisted name
    // and a null pointer give UNLOCKABLE_THING_UNKNOWN.
    for (const Name &n : names)
        EXPECT_EQ(UnlockSystem::ConvertBigBangUpgradeAward(n.name), n.entity) << (n.name ? n.name : "null");
    // With 21 the hash passed in comes back unchanged. With 4 that hash plays no part, and the id
    // is made from "VINYLS_" and the number.
    EXPECT_EQ(UnlockSystem::GetVinylID(21, 0x1234), 0x1234u);
    EXPECT_EQ(UnlockSystem::GetVinylID(4, 0x1234), bStringHash("VINYLS_4"));
    // The 9 leaves no trace in this id: ride height is a single unlock, without a number in its
    // text.
    EXPECT_EQ(UnlockSystem::GetCategoryUnlockableID(UnlockSystem::CATEGORY_UNLOCKABLE_RIDE_HEIGHT, 9),
              bStringHash("RIDEHEIGHT"));
    // The id is a hash over the exact text, so "PUT_CHASIS" has to keep this spelling to go on
    // giving the same id.
    EXPECT_EQ(UnlockSystem::GetPerfUpgradeId(UNLOCKABLE_THING_PUT_CHASSIS, 1, 2),
              bStringHash("PUT_CHASIS_1_2"));
    // A body kit is not a performance part and has no such id; the answer is 0 whatever the tier
    // and level.
    EXPECT_EQ(UnlockSystem::GetPerfUpgradeId(UNLOCKABLE_THING_BODY_KIT, 1, 2), 0u);
    // Package 6 still maps to a part, while 7 lies past the mapping and gives the unknown entity
    // instead of an error.
    EXPECT_EQ(UnlockSystem::MapPerfPkgToUnlockable(6), UNLOCKABLE_THING_PUT_NOS);
    EXPECT_EQ(UnlockSystem::MapPerfPkgToUnlockable(7), UNLOCKABLE_THING_UNKNOWN);

    // The unlock-all setting answers every question.
    AllContentUnlocked = 1;
    // 0x5151 was not unlocked by anything here. The answer turns back to false with the setting,
    // so the setting is looked at on each question and adds nothing to the held unlocks.
    EXPECT_TRUE(mUnlocks->IsUnlocked(0x5151));
    AllContentUnlocked = 0;
    EXPECT_FALSE(mUnlocks->IsUnlocked(0x5151));
}

TEST_F(Rewards, TheThousandthUnlockIsTheLast) {
    // The ids are all different, so each needs a place of its own: 1 to 1000 fill the table and
    // 1001 is dropped. The 0 and the repeated 5 that follow must not move the count either.
    for (UPID id = 1; id <= 1001; ++id)
        mUnlocks->Unlock(id);
    mUnlocks->Unlock(0);
    mUnlocks->Unlock(5);
    EXPECT_EQ(mUnlocks->GetUnlockableCount(), UnlockSystem::kMaxUnlockables);
    EXPECT_TRUE(mUnlocks->IsUnlocked(1000));
    EXPECT_FALSE(mUnlocks->IsUnlocked(1001));
    EXPECT_FALSE(mUnlocks->IsUnlocked(0));
}

TEST_F(Rewards, AwardsBecomeBasketEntriesOrTheirEffects) {
    M::ePossibleMarker m = M::MARKER_NONE;
    // Both start at 9, so the 0 expected in p2 for cash has to be written by the call.
    uint32_t p1 = 9, p2 = 9;
    // The last argument picks the path: false puts the reward into the basket for a later choice,
    // true applies it at once.
    mMarkers->AwardMarker(M::BASKET_WIN, Award("cash_bonus"), false);
    ASSERT_TRUE(mMarkers->GetMarkerForLaterSelection(M::BASKET_WIN, 0, &m, &p1, &p2));
    EXPECT_EQ(m, M::MARKER_CASH);
    // The award's 1500.9 loses its fraction; rounding would have given 1501.
    EXPECT_EQ(p1, 1500u);
    EXPECT_EQ(p2, 0u);
    mMarkers->AwardMarker(M::BASKET_WIN, Award("repair"), false);
    mMarkers->AwardMarker(M::BASKET_WIN, Award("part"), false);
    mMarkers->AwardMarker(M::BASKET_WIN, Award("hood"), false);
    mMarkers->AwardMarker(M::BASKET_WIN, Award("nothing"), false);
    // Five awards were given, but the one with the unknown marker name adds no entry, which leaves
    // cash, repair, part and hood.
    ASSERT_EQ(mMarkers->GetNumMarkersForLaterSelection(M::BASKET_WIN), 4);
    // Each row is the marker and its two parameters. A free repair carries 1, a performance part
    // its PartID and car handle, and a hood the hash of its UpgradePartID text, not the 77 of
    // UpgradePartNameHash.
    const uint32_t expected[][3] = {{M::MARKER_FREEREPAIR, 1, 0},
                                    {M::MARKER_PERFORMANCEPART, 41, 42},
                                    {M::MARKER_HOOD, bStringHash("hood"), 0}};
    // Entries keep the order in which they were awarded. Cash sits at 0, hence the i + 1.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(mMarkers->GetMarkerForLaterSelection(M::BASKET_WIN, i + 1, &m, &p1, &p2));
        EXPECT_EQ(static_cast<uint32_t>(m), expected[i][0]) << i;
        EXPECT_EQ(p1, expected[i][1]) << i;
        EXPECT_EQ(p2, expected[i][2]) << i;
    }
    // This fills the fifth and last place, although cash is in the basket already: duplicates are
    // allowed, and only the number of entries is limited.
    EXPECT_TRUE(mMarkers->AddMarkerForLaterSelection(M::BASKET_WIN, M::MARKER_CASH, 1, 0));
    EXPECT_FALSE(mMarkers->AddMarkerForLaterSelection(M::BASKET_WIN, M::MARKER_CASH, 1, 0)) << "five at most";
    mMarkers->ClearMarkersForLaterSelection(M::BASKET_WIN);
    EXPECT_EQ(mMarkers->GetNumMarkersForLaterSelection(M::BASKET_WIN), 0);

    // At once: cash, a held marker, an unlock; no marker for cash.
    mCareer->CurrentCash = 0;
    mMarkers->AwardMarker(M::BASKET_WIN, Award("cash_bonus"), true);
    EXPECT_EQ(mCareer->CurrentCash, 1500);
    mMarkers->AwardMarker(M::BASKET_GENERAL, Award("repair"), true);
    mMarkers->AwardMarker(M::BASKET_GENERAL, Award("hood"), true);
    // Only the repair is held afterwards. Cash went to CurrentCash and the hood to the unlocks,
    // where it counts under 77, unlike the text hash its basket entry carried.
    EXPECT_EQ(mMarkers->GetPlayerMarkers(), std::vector<M::ePossibleMarker>{M::MARKER_FREEREPAIR});
    EXPECT_TRUE(mUnlocks->IsUnlocked(77)) << "the hood's part class";
    // A kept reward is its own collection under the award's parent.
    const Attrib::Gen::gameplay award = Award("part");
    MarkerPerformancePartReward reward(award);
    EXPECT_TRUE(reward.IsDynamic());
    EXPECT_NE(reward.GetCollection(), award.GetCollection());
    EXPECT_EQ(reward.GetParent(), award.GetParent());
    // Reading PartID from the reward itself gives the award's 41, so the new collection answers
    // for the award's fields too.
    EXPECT_EQ(reward.Get(Attrib::StringToKey("PartID")).Get<int>(0), 41);
}

TEST_F(Rewards, HeldMarkersTheirCapAndPackages) {
    for (auto m : {M::MARKER_FREEREPAIR, M::MARKER_ADD_IMPOUND_BOX, M::MARKER_REDUCE_HEAT})
        mMarkers->AddPlayerMarker(m, 0, 0, M::BASKET_GENERAL);
    mMarkers->UtilizeMarker(M::MARKER_FREEREPAIR);
    // The impound box was added before the heat marker but is listed after it, so the list must
    // not be read as the order of adding.
    EXPECT_EQ(mMarkers->GetPlayerMarkers(),
              (std::vector<M::ePossibleMarker>{M::MARKER_REDUCE_HEAT, M::MARKER_ADD_IMPOUND_BOX}));
    // No free car is held, so using one changes nothing and the two others stay.
    mMarkers->UtilizeMarker(M::MARKER_FREECAR);
    EXPECT_EQ(mMarkers->GetPlayerMarkers().size(), 2u);
    // The three free kinds are capped one by one: filling the repairs leaves full room for total
    // repairs and cars. Tries beyond kMaxFreeMarkers are dropped.
    for (auto kind : {M::MARKER_FREEREPAIR, M::MARKER_FREETOTALREPAIR, M::MARKER_FREECAR}) {
        for (int i = 0; i < 26; ++i)
            mMarkers->AddPlayerMarker(kind, 0, 0, M::BASKET_GENERAL);
        EXPECT_EQ(mMarkers->GetNumMarkers(kind), M::kMaxFreeMarkers) << kind;
    }
    for (int i = 0; i < 30; ++i)
        mMarkers->AddPlayerMarker(M::MARKER_REDUCE_HEAT, 0, 0, M::BASKET_GENERAL);
    // The one heat marker left from the start plus 30 more make 31.
    EXPECT_EQ(mMarkers->GetNumMarkers(M::MARKER_REDUCE_HEAT), 31) << "other kinds have no cap";
    mCareer->CurrentCash = 10;
    // A cash marker turns into money even when it is added directly: 10 + 250 = 260, and no marker
    // is held for it.
    mMarkers->AddPlayerMarker(M::MARKER_CASH, 250, 0, M::BASKET_GENERAL);
    EXPECT_EQ(mCareer->CurrentCash, 260);
    EXPECT_FALSE(mMarkers->HasMarker(M::MARKER_CASH));

    M::PackageMarkerInfo info{3, 4, 5}, out{};
    // Neither this call nor the next one stores anything: the general basket takes no package
    // info, and 0xFFFFFFFF is refused as a package id. Only the third call leaves an entry to
    // read.
    mMarkers->SetPackageMarkerInfo(M::BASKET_GENERAL, 7, info);
    mMarkers->SetPackageMarkerInfo(M::BASKET_DOMINATE, 0xFFFFFFFF, info);
    mMarkers->SetPackageMarkerInfo(M::BASKET_DOMINATE, 7, info);
    EXPECT_FALSE(mMarkers->GetPackageMarkerInfo(M::BASKET_GENERAL, 7, out));
    EXPECT_FALSE(mMarkers->GetPackageMarkerInfo(M::BASKET_DOMINATE, 0xFFFFFFFF, out));
    ASSERT_TRUE(mMarkers->GetPackageMarkerInfo(M::BASKET_DOMINATE, 7, out));
    EXPECT_EQ(out.slotID, 4);
    // Clearing a basket's entries also drops the package info kept for it.
    mMarkers->ClearMarkersForLaterSelection(M::BASKET_DOMINATE);
    EXPECT_FALSE(mMarkers->GetPackageMarkerInfo(M::BASKET_DOMINATE, 7, out));
}

TEST_F(Rewards, TheEggTableAndItsMasks) {
    ASSERT_EQ(gEasterEggs.GetNumberOfEasterEggs(), 16u);
    // Ids and row numbers part ways here. Up to 11 more rows precede id 13 than there are...
    EXPECT_EQ(gEasterEggs.GetEasterEggIndex(12), -1) << "no egg 12";
    // Because id 12 is skipped, id 13 sits in row 12. GetRow takes a row number, so an id has to
    // go through GetEasterEggIndex first.
    EXPECT_EQ(gEasterEggs.GetEasterEggIndex(13), 12);
    for (uint32_t i = 0; i < gEasterEggs.GetNumberOfEasterEggs(); ++i) {
        const EasterEggsData *row = gEasterEggs.GetRow(static_cast<int>(i));
        EXPECT_TRUE(row->enabled && row->persistent && !row->unlocked) << i;
        EXPECT_EQ(row->group, EasterEggsData::EASTER_EGG_NO_GROUP);
        EXPECT_GT(std::strlen(row->buttons), 0u);
    }
    UserProfile &profile = DALTest::EnsureProfile();

    // Egg 0: the unlock-all setting on the first activation only.
    EXPECT_TRUE(gEasterEggs.NewActivateEasterEgg(0));
    EXPECT_EQ(AllContentUnlocked, 1);
    AllContentUnlocked = 0;
    // A repeated activation still returns true but gives no reward: the setting cleared by hand
    // stays 0. The mask bit is 1 << id, so egg 0 gives 1 in both the career and the profile.
    EXPECT_TRUE(gEasterEggs.NewActivateEasterEgg(0));
    EXPECT_EQ(AllContentUnlocked, 0) << "already unlocked";
    EXPECT_EQ(mCareer->mEasterEggs, 1u);
    EXPECT_EQ(profile.GetEasterEggs(), 1u);
    // Egg 16 keeps no bit.
    EXPECT_TRUE(gEasterEggs.NewActivateEasterEgg(16));
    EXPECT_EQ(mCareer->mEasterEggs, 1u);
    EXPECT_TRUE(gEasterEggs.IsEasterEggUnlocked(16));
    EXPECT_FALSE(gEasterEggs.NewActivateEasterEgg(12)) << "no such egg";

    struct Cash {
        int egg;
        int cash;
    } cash[] = {{2, 10000},  {7, 2000}, {8, 4000}, {9, 8000}, {10, 10000},
                {13, 10000}, {1, 0},    {3, 0},    {16, 0}};
    // This call does not ask whether the egg is unlocked already, so two calls pay twice: egg 7
    // gives 2 * 2000 = 4000. Guarding against a second reward is left to NewActivateEasterEgg.
    for (const Cash &c : cash) {
        mCareer->CurrentCash = 0;
        gEasterEggs.AwardEasterEggActivated(c.egg);
        gEasterEggs.AwardEasterEggActivated(c.egg);
        EXPECT_EQ(mCareer->CurrentCash, 2 * c.cash) << "on every call: egg " << c.egg;
    }
    // Emptied first, so that the five repairs can come only from the single call for egg 14.
    mMarkers->ClearPlayerMarkers();
    gEasterEggs.AwardEasterEggActivated(14);
    EXPECT_EQ(mMarkers->GetNumMarkers(M::MARKER_FREEREPAIR), 5);
}

TEST_F(Rewards, ANewCareerGetsTheProfilesEggsAgain) {
    UserProfile &profile = DALTest::EnsureProfile();
    gEasterEggs.NewActivateEasterEgg(2);
    gEasterEggs.NewActivateEasterEgg(14);
    EXPECT_EQ(profile.GetEasterEggs(), (1u << 2) | (1u << 14));
    // A new career starts from defaults: no eggs, the configured cash.
    mCareer->Default();
    mMarkers->Default();
    EXPECT_EQ(mCareer->mEasterEggs, 0u);
    // The rewards come back along with the bits: egg 2 adds its 10000 to the starting cash, and
    // egg 14 its five free repairs.
    gEasterEggs.RestoreEntitledEggs();
    EXPECT_EQ(mCareer->mEasterEggs, (1u << 2) | (1u << 14));
    EXPECT_EQ(mCareer->CurrentCash, gStartingCash + 10000);
    EXPECT_EQ(mMarkers->GetNumMarkers(M::MARKER_FREEREPAIR), 5);
}

} // namespace
