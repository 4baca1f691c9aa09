// The career values of the data layer and the career's commands: cash net
// of the cart, flags, names, tips, repair markers, damage and its price,
// the progression figure over a career of race days and tiers, and leaving
// a career hub.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Database/DAL/DALCareer.hpp"
#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALRaceDay.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FECareer.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Database/DataLogic/EasterEggs.hpp"
#include "Database/FEStats.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Misc/GameFlow.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/LanguageSupport.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "World/TrackInfo.hpp"

using Attrib::StringToKey;
using FE::Career::FECareer;

namespace {

// A part of the cart with a price.
class PricedPart : public ISelectablePart {
public:
    // Stands in for a shop part so a test can put a known price in the cart; apart from the price,
    // the overrides are fixed answers or do nothing.
    explicit PricedPart(int price) : mPrice(price) {}
    uint32_t CartComparisonValue() override { return 1; }
    // Each call allocates a new object with the same price, and nothing in this class keeps track
    // of it, so whoever asks for the copy has to dispose of it.
    ISelectablePart *CopyPart() override { return new PricedPart(mPrice); }
    bool Install(FECustomizationRecord *, BLUEPRINT_NUMBER) override { return true; }
    bool Install(RideInfo *) override { return true; }
    uint32_t GetCategoryHash() override { return 0; }
    uint32_t GetUniquePartID() override { return 1; }
    void Preview(bool) override {}
    uint32_t GetHALIDHash() override { return 1; }
    int GetPrice() override { return mPrice; }
    bool GetIsStock() override { return false; }
    bool GetIsInInventory(FECustomizationRecord *) override { return false; }
    bool GetIsInstalled(FECustomizationRecord *, BLUEPRINT_NUMBER) override { return false; }
    int mPrice;
};

// Reads an integer value through the manager and drops the success result. A getter that leaves
// its output alone therefore shows as -777, which the tests use to recognise an index that was
// turned down. A getter may also write a value and still report failure; tests that care about
// that call GetInt directly.
int Int(int id, int i1 = -1, int i2 = -1) {
    int v = -777;
    gTheDALManager.GetInt(id, v, i1, i2);
    return v;
}

// Shares the process-wide career record, marker manager, carts and game flow state among its
// tests, so whatever a test changes there has to be undone in TearDown or the next test starts
// from it.
class CareerValues : public ::testing::Test {
protected:
    // Remembers the game flow state because several tests switch between the front end and racing
    // without switching back.
    void SetUp() override {
        DALTest::EnsureMemcard();
        mCareer = FECareer::sInstance;
        mSavedState = TheGameFlowManager.CurrentGameFlowState;
    }
    // Puts the shared singletons back to a neutral state. The tests depend on this: some compare
    // the whole flag word or expect no markers to be held without clearing them first.
    void TearDown() override {
        ShoppingCart::ClearAllCarts();
        mCareer->Default();
        FEMarkerManager::sInstance->Default();
        // Defaulting the record leaves its repair markers.
        for (int p = 0; p < FECareer::kNumPlayers; ++p)
            mCareer->mRepairMarkers[p] = mCareer->mTotalRepairMarkers[p] = 0;
        // Restored here rather than in each test, so that a test leaving early on a failed ASSERT
        // still gives the state back.
        TheGameFlowManager.CurrentGameFlowState = mSavedState;
        DALTest::ClearInt(INT_IS_CAREER);
        gTheDALManager.SetString(DAL_CAREER_CAR_NAME, "", 0);
    }
    // Borrowed from the singleton and valid from SetUp on; the fixture never deletes it.
    FECareer *mCareer = nullptr;
    GameFlowState mSavedState = GAMEFLOW_STATE_NONE;
};

TEST_F(CareerValues, ValuesOfTheCareerRecord) {
    // Cash shows what the cart's parts will leave.
    gTheDALManager.SetInt(DAL_CAREER_CASH, 1500);
    // The cart receives a raw pointer and the test never deletes it; TearDown empties the carts.
    // With 1500 stored and a part of 400, the getter reports 1100.
    ShoppingCart::sCarts[0].AddPartToCart(new PricedPart(400), false);
    EXPECT_EQ(Int(DAL_CAREER_CASH), 1100);
    // Setting goes to the stored cash and ignores the cart: 2000 is stored, and only the reading
    // takes off the 400 to give 1600.
    EXPECT_TRUE(gTheDALManager.SetInt(DAL_CAREER_CASH, 2000));
    EXPECT_EQ(mCareer->CurrentCash, 2000);
    EXPECT_EQ(Int(DAL_CAREER_CASH), 1600);
    // The increment also works on the stored figure: 2000 - 300 = 1700. Working from the net 1600
    // would charge the cart's parts to the player twice.
    EXPECT_TRUE(gTheDALManager.IncrementInt(DAL_CAREER_CASH, -300));
    EXPECT_EQ(mCareer->CurrentCash, 1700);

    // The difficulty is kept as a signed 16-bit fraction of 32767 and clamped to -1..1 first. So
    // 2.0 is stored as 32767 and -3.0 as -32767, not -32768, while 0.5 gives 16383.5, cut to
    // 16383, and reads back slightly below one half.
    struct Case {
        float set;
        int16_t stored;
        float read;
    } adaptive[] = {{2.0f, 32767, 1.0f}, {-3.0f, -32767, -1.0f}, {0.5f, 16383, 16383.0f / 32767.0f}};
    for (const Case &c : adaptive) {
        EXPECT_TRUE(gTheDALManager.SetFloat(DAL_CAREER_ADAPTIVE_DIFFICULTY, c.set));
        EXPECT_EQ(mCareer->AdaptiveDifficulty, c.stored) << c.set;
        // Starts outside the -1..1 range, so a getter that returned true without writing would be
        // noticed.
        float out = -9.0f;
        EXPECT_TRUE(gTheDALManager.GetFloat(DAL_CAREER_ADAPTIVE_DIFFICULTY, out));
        EXPECT_FLOAT_EQ(out, c.read) << c.set;
    }

    // Flags: only a non-zero value sets; nothing clears.
    EXPECT_FALSE(gTheDALManager.SetInt(DAL_CAREER_GAME_OVER, 0));
    EXPECT_EQ(Int(DAL_CAREER_GAME_OVER), 0);
    // Any non-zero number will do, and the number itself is lost: the flag is a single bit, so 5
    // reads back as 1.
    EXPECT_TRUE(gTheDALManager.SetInt(DAL_CAREER_GAME_OVER, 5));
    // Compares the whole flag word, which also shows that no other bit was touched. It needs the
    // record to start with no flags set.
    EXPECT_EQ(mCareer->SpecialFlags, uint32_t{FECareer::kFlag_GameOver});
    EXPECT_FALSE(gTheDALManager.SetInt(DAL_CAREER_GAME_OVER, 0));
    // Still 1 after the refused 0, so the refusal leaves the bit as it was.
    EXPECT_EQ(Int(DAL_CAREER_GAME_OVER), 1);
    EXPECT_TRUE(gTheDALManager.SetInt(INT_CAREER_LAST_GRIP_DEFEATED, 1));
    // Masked, unlike the check above, because the game over bit is still set in the same word.
    EXPECT_EQ(mCareer->SpecialFlags & 0x200u, 0x200u);
    EXPECT_TRUE(gTheDALManager.SetInt(DAL_CAREER_COMPLETED, 0)) << "completes whatever the value";
    EXPECT_EQ(Int(DAL_CAREER_COMPLETED), 1);

    // Players: -1 names player 0.
    gTheDALManager.SetInt(DAL_CAREER_CAR, 0x51, 1);
    // Player 1 is written first, so the two reads below show both that -1 landed in slot 0 and
    // that it left slot 1 alone.
    gTheDALManager.SetInt(DAL_CAREER_CAR, 0x50, -1);
    EXPECT_EQ(Int(DAL_CAREER_CAR), 0x50);
    EXPECT_EQ(Int(DAL_CAREER_CAR, 1), 0x51);
    // The getter does not write for an index past the last player, so the helper's starting value
    // comes through.
    EXPECT_EQ(Int(DAL_CAREER_CAR, 2), -777) << "no third player";
    // Only the low 8 bits survive: 0x1FF reads back as 0xFF.
    gTheDALManager.SetInt(DAL_CAREER_BIN, 0x1FF);
    EXPECT_EQ(Int(DAL_CAREER_BIN), 0xFF);
    gTheDALManager.SetInt(DAL_CAREER_TUTORIAL, 0x5);
    // Tutorial bits accumulate instead of replacing each other: 0x5 | 0x10 = 0x15.
    gTheDALManager.SetInt(DAL_CAREER_TUTORIAL, 0x10);
    EXPECT_EQ(Int(DAL_CAREER_TUTORIAL), 0x15);
    // Here the first index acts as a mask and not as a player: 0x15 & 0x4 = 0x4. Without an index
    // the whole word is returned.
    EXPECT_EQ(Int(DAL_CAREER_TUTORIAL, 0x4), 0x4);
    // Cash has no decrement; spending goes through an increment with a negative amount, as above.
    EXPECT_FALSE(gTheDALManager.DecrementInt(DAL_CAREER_CASH, 1));

    // Tips outside the 66 read 0 and set nothing.
    for (int tip : {0, 65, 66, -1}) {
        // The tip number is passed as the value when setting but as the index when reading. The
        // list takes both ends of the valid range, 0 and 65, and the first number beyond each end.
        gTheDALManager.SetInt(INT_TIP_HAS_BEEN_SHOWN, tip);
        EXPECT_EQ(Int(INT_TIP_HAS_BEEN_SHOWN, tip), tip >= 0 && tip < 66 ? 1 : 0) << tip;
    }
}

TEST_F(CareerValues, NamesForDisplay) {
    const std::string name64(64, 'n');
    const std::string name65(65, 'n');
    // 64 characters is the longest name accepted; one more is refused outright rather than cut.
    EXPECT_FALSE(gTheDALManager.SetString(DAL_CAREER_CAR_NAME, name65.c_str(), 65));
    EXPECT_TRUE(gTheDALManager.SetString(DAL_CAREER_CAR_NAME, name64.c_str(), 64));
    // Larger than the 64 bytes the getter asks for, and filled with a known word so that a refused
    // read which still wrote something would show.
    char buffer[80] = "untouched";
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    EXPECT_FALSE(gTheDALManager.GetString(DAL_CAREER_CAR_NAME, buffer, 64)) << "only while racing";
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    // The state is already racing at this point, so the refusal can only come from the buffer's
    // size.
    EXPECT_FALSE(gTheDALManager.GetString(DAL_CAREER_CAR_NAME, buffer, 32)) << "a buffer below 64";
    EXPECT_EQ(std::string(buffer), "untouched");
    EXPECT_TRUE(gTheDALManager.GetString(DAL_CAREER_CAR_NAME, buffer, 80));
    // The stored 64 characters come back as 63 although the buffer has room for 80: the name is
    // limited to 64 bytes including its terminator.
    EXPECT_EQ(std::string(buffer), std::string(63, 'n'));

    // A profile name filling its 32 bytes is read terminated.
    UserProfile &profile = DALTest::EnsureProfile();
    // The profile is shared with other tests, so its name is kept here and put back once the reads
    // are done.
    char saved[40];
    profile.GetName(saved, sizeof saved);
    // 26 letters and 6 digits make exactly 32 characters, leaving no room for a terminator within
    // 32 bytes.
    profile.SetName("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    char out[64];
    EXPECT_TRUE(gTheDALManager.GetString(DAL_CAREER_PROFILE_NAME, out, sizeof out));
    EXPECT_EQ(std::string(out), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    // Unlike the car name, a short buffer is not refused here. The text is cut to fit: 5 bytes
    // hold 4 characters and the terminator.
    EXPECT_TRUE(gTheDALManager.GetString(DAL_CAREER_PROFILE_NAME, out, 5));
    EXPECT_EQ(std::string(out), "ABCD");
    profile.SetName(saved);

    TrackInfo track{};
    // Copies 4 bytes so that the terminator goes along with the three letters.
    std::memcpy(track.RegionName, "L6R", 4);
    TrackInfo *savedTrack = TrackInfo::LoadedTrackInfo;
    // The global now points at an object on this function's stack, so it has to be put back before
    // the test returns. The checks in between are EXPECTs, which do not leave the function when
    // they fail.
    TrackInfo::LoadedTrackInfo = &track;
    EXPECT_TRUE(gTheDALManager.GetString(DAL_CAREER_MINIMAP_FILENAME, out, sizeof out));
    EXPECT_EQ(std::string(out), "MINI_MAPS\\L6R_MINI_MAP.BIN");
    // Ten bytes take the nine characters of the folder name and the terminator, so the cut falls
    // just before the separator.
    EXPECT_TRUE(gTheDALManager.GetString(DAL_CAREER_MINIMAP_FILENAME, out, 10));
    EXPECT_EQ(std::string(out), "MINI_MAPS");
    TrackInfo::LoadedTrackInfo = savedTrack;
}

TEST_F(CareerValues, RepairMarkersInAndOutOfACareerHub) {
    FEMarkerManager &markers = *FEMarkerManager::sInstance;
    // Outside a career hub: the record's per-player counts.
    EXPECT_TRUE(gTheDALManager.SetInt(INT_NUM_REPAIR_MARKERS, 4, 1));
    // The record accepts a step of any size shown here, 4 - 3 = 1, in contrast to the marker
    // manager further down, which takes only -1.
    EXPECT_TRUE(gTheDALManager.IncrementInt(INT_NUM_REPAIR_MARKERS, -3, 1));
    // The total-repair count is separate from the ordinary one, and -1 again selects player 0.
    EXPECT_TRUE(gTheDALManager.IncrementInt(INT_NUM_TOTAL_REPAIR_MARKERS, 2, -1));
    EXPECT_EQ(Int(INT_NUM_REPAIR_MARKERS, 1), 1);
    EXPECT_EQ(Int(INT_NUM_TOTAL_REPAIR_MARKERS), 2);
    // In a career hub: the marker manager's, spent one at a time.
    DALTest::SetInt(INT_IS_CAREER, 1);
    EXPECT_EQ(Int(INT_NUM_REPAIR_MARKERS), 0);
    EXPECT_FALSE(gTheDALManager.IncrementInt(INT_NUM_REPAIR_MARKERS, -1)) << "none held";
    // Two markers are added so that spending two would be affordable; the refusal of -2 below is
    // then about the size of the step and not about the stock.
    markers.AddPlayerMarker(FEMarkerManager::MARKER_FREEREPAIR, 0, 0, FEMarkerManager::BASKET_GENERAL);
    markers.AddPlayerMarker(FEMarkerManager::MARKER_FREEREPAIR, 0, 0, FEMarkerManager::BASKET_GENERAL);
    EXPECT_EQ(Int(INT_NUM_REPAIR_MARKERS), 2);
    EXPECT_FALSE(gTheDALManager.IncrementInt(INT_NUM_REPAIR_MARKERS, 1));
    EXPECT_FALSE(gTheDALManager.IncrementInt(INT_NUM_REPAIR_MARKERS, -2));
    // While in a hub the count cannot be assigned either; markers enter through the manager, and
    // the data layer only spends them.
    EXPECT_FALSE(gTheDALManager.SetInt(INT_NUM_REPAIR_MARKERS, 9));
    EXPECT_TRUE(gTheDALManager.IncrementInt(INT_NUM_REPAIR_MARKERS, -1));
    EXPECT_EQ(markers.GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR), 1);
    // Player 1 still has the 1 left over from 4 - 3, so the hub's spending went to the manager
    // alone.
    EXPECT_EQ(mCareer->mRepairMarkers[1], 1) << "the record's counts stay";
}

TEST_F(CareerValues, DamageLevelsAndTheGaragesRepairs) {
    using DALCareerHelpers::DamageFloatToLevel;
    // Levels change at whole numbers and the fraction is dropped: 0.99 still counts as repaired,
    // 2.99 as level 2, and 3.0 is totaled.
    struct Case {
        float damage;
        DALCareer::eCarDamageLevel level;
    } cases[] = {{0.0f, DALCareer::DAMAGE_REPAIRED}, {0.99f, DALCareer::DAMAGE_REPAIRED},
                 {1.0f, DALCareer::DAMAGE_LEVEL1},   {2.0f, DALCareer::DAMAGE_LEVEL2},
                 {2.99f, DALCareer::DAMAGE_LEVEL2},  {3.0f, DALCareer::DAMAGE_TOTALED}};
    for (const Case &c : cases) {
        EXPECT_EQ(DamageFloatToLevel(c.damage), c.level) << c.damage;
        // For the damaged levels, converting to a float and back has to return the same level. The
        // repaired level is left out of this round trip.
        if (c.level != DALCareer::DAMAGE_REPAIRED) {
            EXPECT_EQ(DamageFloatToLevel(DALCareerHelpers::DamageLevelToFloat(c.level)), c.level);
        }
    }
    // A 7 forced into the other enum does not pass through as a number; it comes back as repaired.
    EXPECT_EQ(DALCareerHelpers::DamageVehicleDBToDALCareerLevel(static_cast<VehicleDB::eCarDamageLevel>(7)),
              DALCareer::DAMAGE_REPAIRED);

    // A garage car with a career record: damage, its cost, and both repairs.
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    FECarRecord *car = stable.CreateNewCarRecord();
    FECareerRecord *record = stable.CreateNewCareerRecord();
    // An ASSERT and not an EXPECT, because both pointers are dereferenced from here on.
    ASSERT_TRUE(car && record);
    // The car finds its career record through this handle. Without the link the damage value and
    // its price would have no record to come from.
    car->CareerHandle = static_cast<uint8_t>(record->Handle);
    const int h = static_cast<int>(car->Handle);
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    FEMarkerManager &markers = *FEMarkerManager::sInstance;
    // One attempted repair at a price of 500. Cash of 600 covers it and 499 falls one short; an
    // ordinary marker mends damage of 1.5 but not a totaled car at 3.0.
    struct Repair {
        float damage;
        DALCareerCommands::CarDamageInfoFromFE::eRepairType type;
        int cash;
        int markers;
        bool repaired;
    } repairs[] = {
        {2.5f, DALCareerCommands::CarDamageInfoFromFE::USE_CASH, 600, 0, true},
        {2.5f, DALCareerCommands::CarDamageInfoFromFE::USE_CASH, 499, 0, false},
        {1.5f, DALCareerCommands::CarDamageInfoFromFE::USE_MARKER, 0, 1, true},
        {3.0f, DALCareerCommands::CarDamageInfoFromFE::USE_MARKER, 0, 1, false},
    };
    for (const Repair &r : repairs) {
        EXPECT_TRUE(gTheDALManager.SetFloat(DAL_CAREER_FLOAT_DAMAGE_CARHANDLE, r.damage, h));
        // Written straight into the record after the damage is set, so each row works with a price
        // of exactly 500 whatever its damage.
        record->DamageCost = 500;
        mCareer->CurrentCash = r.cash;
        // Every row sets damage, price, cash and markers anew, so no row depends on whether the
        // one before it was repaired.
        markers.ClearPlayerMarkers();
        for (int i = 0; i < r.markers; ++i)
            markers.AddPlayerMarker(FEMarkerManager::MARKER_FREEREPAIR, 0, 0,
                                    FEMarkerManager::BASKET_GENERAL);
        float damage = -1.0f;
        EXPECT_TRUE(gTheDALManager.GetFloat(DAL_CAREER_FLOAT_DAMAGE_CARHANDLE, damage, h));
        EXPECT_EQ(damage, r.damage);
        DALCareerCommands::CarDamageInfoFromFE info(car->Handle);
        // Handling the command fills in the price, cash and level fields checked below. It has to
        // come before Repair, which is called on the same filled object.
        gTheDALManager.HandleCommand(&info, -1);
        EXPECT_EQ(info.mDamageCost, 500u);
        EXPECT_EQ(info.mCashAvailable, static_cast<uint32_t>(r.cash));
        EXPECT_EQ(info.mDamageLevel, static_cast<uint32_t>(DamageFloatToLevel(r.damage)));
        info.Repair(r.type);
        // A repair sets the damage to exactly zero, so comparing the float directly is sound here.
        EXPECT_EQ(record->DamageLevel == 0.0f, r.repaired) << r.damage << " " << r.type;
        if (r.repaired && r.type == DALCareerCommands::CarDamageInfoFromFE::USE_CASH) {
            // For the first row 600 - 500 leaves 100.
            EXPECT_EQ(mCareer->CurrentCash, r.cash - 500);
        }
        if (r.repaired && r.type == DALCareerCommands::CarDamageInfoFromFE::USE_MARKER) {
            EXPECT_EQ(markers.GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR), 0);
        }
        // A refused repair must not charge anything: the 499 stays whole, and a marker repair that
        // fails does not fall back on cash.
        if (!r.repaired) {
            EXPECT_EQ(mCareer->CurrentCash, r.cash);
        }
    }
    // Outside the front end the garage repairs nothing.
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    // The last row was refused, so this car is still totaled; the price of 0 comes from the game
    // state and not from an undamaged car.
    DALCareerCommands::CarDamageInfoFromFE away(car->Handle);
    gTheDALManager.HandleCommand(&away, -1);
    EXPECT_EQ(away.mDamageCost, 0u);
    // The record's links go with it: a later test may take the same slot.
    car->CareerHandle = 255;
    stable.Default();
}

// ---- A career of race days and tiers

// Collections named by the keys the progression and the quit rows know.
std::string Collection(uint32_t key, const std::string &lines) {
    // Room for "0x", eight digits and the terminator, 11 bytes in all. The padding to eight digits
    // keeps leading zeros, as in 0x055DB9CA.
    char name[16];
    std::snprintf(name, sizeof name, "0x%08X", key);
    return std::string("collection gameplay ") + name + "\n" + lines;
}

// Builds the vault text for the fixture: the hubs first, then the tiers that list them by name.
// The fixture's SetUp must register the same names and keys with the game double, so a hub added
// here needs adding there too.
std::string CareerText() {
    std::string t;
    // Appends one career hub to the text by reference. The extra argument is pasted in unchanged,
    // so it has to consist of whole lines, each with its newline.
    auto hub = [&t](const char *name, const char *extra) {
        t += std::string("collection gameplay ") + name + "\nHubType 6\n" + extra;
    };
    hub("r1", "");
    // This hub and s2 are showdowns, which the progression leaves out of the regular race day
    // counts.
    hub("r2", "ShowDownHub 1\n");
    hub("r3", "");
    hub("s1", "");
    hub("s2", "ShowDownHub 1\n");
    for (int i = 1; i <= 5; ++i)
        hub(("g" + std::to_string(i)).c_str(), "");
    hub("f1", "");
    t += Collection(0x7ACAB1AF, "Hubs r1 r2 r3\n");
    t += Collection(0xF76227D9, "Hubs s1 s2\n");
    // Five hubs, one more than the progression counts for this tier, so that the cap of 4 is put
    // to use.
    t += Collection(0xB770D315, "Hubs g1 g2 g3 g4 g5\n");
    t += Collection(0xC48E4F03, "Hubs f1\n");
    // Many dominated race days of the second regular tier: past 100.
    std::string many = "Hubs";
    // Enough race days to push the uncapped figure beyond 100 once they are dominated and their
    // tier is known to the game.
    for (int i = 0; i < 80; ++i) {
        hub(("m" + std::to_string(i)).c_str(), "");
        many += " m" + std::to_string(i);
    }
    t += Collection(0x446F3129, many + "\n");
    // The six king hubs and the five quit rows' king hubs.
    for (uint32_t key : {0xB1C976EFu, 0x882A5A72u, 0xD8243C7Cu, 0xFA5D360Au, 0xB417E552u, 0x258D62FCu,
                         0x5DD504CFu, 0xF4F1EED5u, 0x113C58BBu, 0xCDD4355Au, 0x08F5565Du, 0x055DB9CAu})
        t += Collection(key, "HubType 6\n");
    // Two hubs that are not career hubs, types 2 and 8. Tests stand at them to see the career's
    // values and commands hold back.
    t += "collection gameplay plain\nHubType 2\ncollection gameplay custom_day\nHubType 8\n";
    return t;
}

// Adds a whole career to the base fixture: the vault text, a game double with its hubs and tiers,
// the movie player and the career save data that the commands read.
class CareerCommands : public CareerValues {
protected:
    // Builds from the bottom up: events, then the vault data, then the hubs and tiers named in it.
    // The game double is made current before the career data is initialised.
    void SetUp() override {
        CareerValues::SetUp();
        EventTest::Start();
        mData = std::make_unique<GameplayTest::GameplayData>(CareerText());
        // The keys are hashes of the names used in the text, so the spelling has to match there
        // exactly.
        for (const char *n : {"r1", "r2", "r3", "s1", "s2", "g1", "g2", "g3", "g4", "g5", "f1"})
            mGame.AddHub(StringToKey(n));
        for (int i = 0; i < 80; ++i)
            mGame.AddHub(StringToKey(("m" + std::to_string(i)).c_str()));
        for (uint32_t key : {0xB1C976EFu, 0x882A5A72u, 0xD8243C7Cu, 0xFA5D360Au, 0xB417E552u, 0x258D62FCu,
                             0x5DD504CFu, 0xF4F1EED5u, 0x113C58BBu, 0xCDD4355Au, 0x08F5565Du, 0x055DB9CAu})
            mGame.AddHub(key);
        mGame.AddHub(StringToKey("plain"));
        mGame.AddHub(StringToKey("custom_day"));
        // The tier 0x446F3129 is in the text but is left out here on purpose; the progression test
        // adds it later to see the figure rise to its limit.
        for (uint32_t key : {0x7ACAB1AFu, 0xF76227D9u, 0xB770D315u, 0xC48E4F03u})
            mGame.AddTier(key);
        GTorquewayGame::mObj = &mGame;
        GMoviePlayer::Initialize();
        GCareer::Init();
    }
    // Takes things down in roughly the reverse order. The global game pointer is cleared first,
    // since it points into this fixture, and the base class goes last.
    void TearDown() override {
        GTorquewayGame::mObj = nullptr;
        GCareer::sHubData.clear();
        GCareer::sTierData.clear();
        GCareer::ResetCareerData();
        mGame.Clear();
        mData.reset();
        EventSys::ClearQueues(-1);
        CareerValues::TearDown();
    }
    // Marks the hub as dominated in its save data only. The tier's own count of dominated hubs
    // does not follow, so tests that need it set it by hand. The key must belong to a registered
    // hub, as the result is used without a check.
    void Dominate(uint32_t key) {
        GCareer::GetHubSaveFromKey(key)->mFlags |= GCareerItemSaveInfo::kFlag_Dominated;
    }
    void Dominate(const char *name) { Dominate(StringToKey(name)); }

    std::unique_ptr<GameplayTest::GameplayData> mData;
    GameplayTest::CareerGame mGame;
};

TEST_F(CareerCommands, ProgressionCountsTiersKingsAndBodiesWithinZeroToOneHundred) {
    for (const char *n : {"r1", "r2", "s1", "s2", "g1", "g2", "g3", "g4", "g5", "f1"})
        Dominate(n);
    // 0x105 is 261; only the low byte, 5, should be reported, which is checked below.
    mGame.GetTier(0xB770D315)->mHubDominatedCount = 0x105;
    mGame.GetTier(0xF76227D9)->mHubDominatedCount = 2;
    DALCareerCommands::CalcCareerProgression p;
    gTheDALManager.HandleCommand(&p, -1);
    // R: r1 (r2 is a showdown); S: s1, and g1-g5 capped at 4; O: every body
    // but r3's; A: the further tier of f1; K: the showdown and grip kings.
    const int R = 1, S = 1 + 4, O = 6, A = 1, K = 2;
    // With these hubs the sum is 1 + 5 + 3 * 6 + 2 * 1 + 5 * 2 = 36: other bodies count three
    // points each, the further tier two and each king five.
    EXPECT_EQ(p.mCareerProgression, R + S + 3 * O + 2 * A + 5 * K);
    EXPECT_EQ(p.mGripKingHubsDefeated, 5) << "the low 8 bits";
    // The further tier's dominated race day is added to the tier's own count of 2, giving 3.
    EXPECT_EQ(p.mShowdownKingHubsDefeated, 2 + A);
    EXPECT_EQ(p.mSpeedKingHubsDefeated, 0) << "a tier the game does not know";
    float percent = -1.0f;
    // The float value and the command have to agree, since both report the same progress to
    // different callers.
    EXPECT_TRUE(gTheDALManager.GetFloat(DAL_CAREER_COMPLETE_PERCENT, percent));
    EXPECT_EQ(percent, static_cast<float>(p.mCareerProgression));

    for (int i = 0; i < 80; ++i)
        Dominate(("m" + std::to_string(i)).c_str());
    // The 80 dominated days belong to this tier, which the game does not know until now. Once it
    // does, their sum would go far past the limit and is held at 100.
    mGame.AddTier(0x446F3129);
    DALCareerCommands::CalcCareerProgression full;
    gTheDALManager.HandleCommand(&full, -1);
    EXPECT_EQ(full.mCareerProgression, 100);
}

// The career file's header and its name on the card carry the progress
// figure of a career with race days won.
TEST_F(CareerCommands, TheCareerSaveCarriesTheProgressOfItsWonRaceDays) {
    // One race day from each of three tiers is enough for a figure above zero without reaching the
    // limit.
    for (const char *n : {"r1", "s1", "g1"})
        Dominate(n);
    DALCareerCommands::CalcCareerProgression p;
    gTheDALManager.HandleCommand(&p, -1);
    // Guards the checks below: with a progress of 0, a header that was never filled in could pass
    // by accident.
    ASSERT_GT(p.mCareerProgression, 0);
    // Supplies the text for the progress format, which shows no decimals; the expected name ending
    // below is built from the plain integer to match.
    const TestSupport::LanguageTable texts({{Qiv::Memcard::MemcardCareer::kProgressFormatHash, "{0:f.0} %"}});
    Qiv::Memcard::MemcardCareer &file = Qiv::Memcard::JyxMemcardInterface::sInstance->mCareer;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    file.InitFileNameWithSlot(1);
    // No card to write to here; the save's header is built all the same.
    file.SaveData();
    // Must stop the test on failure, because the next step reads from this buffer.
    ASSERT_NE(file.mpHeaderBuffer, nullptr);
    uint32_t percent = 0;
    // The figure is a 4-byte value at byte 20 of the header. Copying it out avoids any assumption
    // about alignment.
    std::memcpy(&percent, file.mpHeaderBuffer + 20, 4);
    EXPECT_EQ(percent, static_cast<uint32_t>(p.mCareerProgression));
    EXPECT_EQ(std::string(file.GetSavePostFix()), " - " + std::to_string(p.mCareerProgression) + " %");
    file.OnExitFlow();
}

TEST_F(CareerCommands, RepairPricesAndTheKingsMakeThemFree) {
    // Declared before the vault and handed to it, so it is destroyed after it.
    CountingGC gc;
    LoadedVault tuning =
        Load("vault tuning\ntype float 4 f32\nclass damage_global\nfield Cost_Level1_Min float\n"
             "collection damage_global 0x0089CC0B\nCost_Level1_Min 3\n",
             gc);
    ASSERT_TRUE(tuning.mOk);
    // 12345 * 0.03 = 370.35, and the price is cut down to a multiple of ten, giving 370.
    EXPECT_EQ(DALCareerCommands::GetCarRepairCost::PriceRepair(12345.0f, 1.0f), 370) << "3% of 12,345";
    // Damage below 1.0 still counts as repaired, so it costs nothing.
    EXPECT_EQ(DALCareerCommands::GetCarRepairCost::PriceRepair(12345.0f, 0.5f), 0);
    // The unset values keep their defaults: 7% and 30%.
    EXPECT_EQ(DALCareerCommands::GetCarRepairCost::PriceRepair(10000.0f, 2.99f),
              static_cast<int>(10000.0f * (0.05f + 0.99f * (0.07f - 0.05f))) / 10 * 10);
    // Worked out in float step by step and not written as a plain number: 30 * 0.01 need not be
    // exactly 0.3 in float, and cutting to tens can turn a tiny shortfall into a price ten lower.
    EXPECT_EQ(DALCareerCommands::GetCarRepairCost::PriceRepair(10000.0f, 3.0f),
              static_cast<int>(10000.0f * (30.0f * 0.01f)) / 10 * 10);

    // In a career hub the car's value is its hub slot's.
    mGame.StandAt(mGame.GetHub(StringToKey("r1")));
    DALTest::SetInt(INT_IS_CAREER, 1);
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    // The car sits in slot 2 and not in the first one, so the command has to look it up by its
    // handle. The resale value below must use the same indices.
    mCareer->mHubCarInfoStruct[0].mCarHandle[2][0] = 0x77;
    mCareer->mHubCarInfoStruct[0].mCarResaleValue[2][0] = 12345.0f;
    DALCareerCommands::GetCarRepairCost cost(0x77, 1.0f, 0);
    gTheDALManager.HandleCommand(&cost, -1);
    EXPECT_EQ(cost.RepairCost, 370);
    // Taken before any king is beaten, so that the 1 further down is known to come from the six
    // hubs marked there.
    EXPECT_EQ(Int(INT_CAREER_ALL_KINGS_DEFEATED), 0);
    // A garage car's stored repair cost, as the hub's repair screen reads it.
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    FECarRecord *car = stable.CreateNewCarRecord();
    FECareerRecord *record = stable.CreateNewCareerRecord();
    ASSERT_TRUE(car && record);
    car->CareerHandle = record->Handle;
    record->DamageCost = 500;
    EXPECT_EQ(Int(DAL_CAREER_DAMAGE_COST_CARHANDLE, static_cast<int>(car->Handle)), 500);
    for (uint32_t key : {0xB1C976EFu, 0x882A5A72u, 0xD8243C7Cu, 0xFA5D360Au, 0xB417E552u, 0x258D62FCu})
        Dominate(key);
    EXPECT_EQ(Int(INT_CAREER_ALL_KINGS_DEFEATED), 1);
    // By the rates above, damage of 2.5 would cost 6% of 12345, cut to 740; the 0 therefore comes
    // from the kings and not from the damage.
    DALCareerCommands::GetCarRepairCost free(0x77, 2.5f, 0);
    gTheDALManager.HandleCommand(&free, -1);
    EXPECT_EQ(free.RepairCost, 0);
    EXPECT_EQ(record->GetCareerRecordDamageCost(), 0) << "every king defeated: repairs are free";
    EXPECT_EQ(Int(DAL_CAREER_DAMAGE_COST_CARHANDLE, static_cast<int>(car->Handle)), 0);
    // The waiver is applied on reading, so the record never loses the price it was given.
    EXPECT_EQ(record->DamageCost, 500) << "the stored cost stays";
    car->CareerHandle = 255;
    stable.Default();
    Unload(tuning);
}

TEST_F(CareerCommands, QuittingAHubDominatedForTheFirstTime) {
    // What quitting a hub should do on its first domination: which "last king" flag it raises,
    // with 0 for none, and the menu entry it leads to. Rows without a flag check the entry alone.
    struct Row {
        uint32_t hub;
        int flag;
        int entry;
    } rows[] = {
        {0x5DD504CF, INT_CAREER_LAST_SHOWDOWN_DEFEATED, 28},
        {0xF4F1EED5, INT_CAREER_LAST_SPEED_DEFEATED, 31},
        {0x113C58BB, INT_CAREER_LAST_DRIFT_DEFEATED, 32},
        {0xCDD4355A, INT_CAREER_LAST_DRAG_DEFEATED, 33},
        {0x08F5565D, INT_CAREER_LAST_GRIP_DEFEATED, 34},
        {0xD8243C7C, 0, 29},
        {0xB417E552, 0, 30},
        {0x258D62FC, 0, 30},
        {0xB1C976EF, 0, 30},
        {0xFA5D360A, 0, 30},
        {0x882A5A72, 0, 30},
        {0x605EDDD2, 0, 25},
    };
    for (const Row &r : rows) {
        GHub *hub = mGame.GetHub(r.hub);
        // Stands in when the game has no hub for the key, as with the last row's, so that every
        // row has a hub to stand at.
        GHub plain(r.hub);
        if (!hub)
            hub = &plain;
        mGame.StandAt(hub);
        // Dominated on an earlier visit: straight to the map.
        DALCareerCommands::CareerHubQuitToFE earlier;
        gTheDALManager.HandleCommand(&earlier, -1);
        EXPECT_EQ(earlier.mEntryPoint, 25) << std::hex << r.hub;
        hub->SetFlag(GHub::kFlag_DominatedFirstTime);
        // The row's entry applies only to career hubs; any other type goes to 25 even when just
        // dominated.
        const bool career = hub->GetHubType() == GHub::kType_Career;
        DALCareerCommands::CareerHubQuitToFE first;
        gTheDALManager.HandleCommand(&first, -1);
        EXPECT_EQ(first.mEntryPoint, career ? r.entry : 25) << std::hex << r.hub;
        if (r.flag) {
            EXPECT_EQ(Int(r.flag), 1) << std::hex << r.hub;
            // The hub still has its first-time flag here. What changes the outcome is the king's
            // flag raised by the run before, so the special entry is reached once only.
            DALCareerCommands::CareerHubQuitToFE again;
            gTheDALManager.HandleCommand(&again, -1);
            EXPECT_EQ(again.mEntryPoint, 25) << "the king was already defeated";
        }
    }
}

TEST_F(CareerCommands, TheRaceWeekendShowsOnceTheFirstChallengeIsWon) {
    GHub *first = mGame.GetHub(0x055DB9CA);
    // Starts at -1 because this getter writes 0 even though it reports failure, which the Int
    // helper could not tell apart from success.
    int none = -1;
    EXPECT_FALSE(gTheDALManager.GetInt(DAL_CAREER_RACEWEEKEND_CAN_SHOW, none)) << "no current hub";
    EXPECT_EQ(none, 0);
    // Each of the first four rows but the last lacks exactly one condition or meets them all: a
    // career hub other than the first, the first challenge won, and the weekend not yet shown.
    struct Case {
        const char *current;
        bool firstWon;
        bool shown;
        int value;
    } cases[] = {
        {nullptr, true, false, 0}, // the first challenge hub itself
        {"r1", false, false, 0},   {"plain", true, false, 0}, {"r1", true, false, 1}, {"r1", true, true, 0},
    };
    for (const Case &c : cases) {
        mGame.StandAt(c.current ? mGame.GetHub(StringToKey(c.current)) : first);
        // Assigns the whole flag word instead of adding a bit, so a win from an earlier row does
        // not carry over.
        GCareer::GetHubSaveFromKey(0x055DB9CA)->mFlags =
            c.firstWon ? uint32_t{GCareerItemSaveInfo::kFlag_Won} : 0u;
        mCareer->SpecialFlags = c.shown ? uint32_t{FECareer::kFlag_RaceWeekendShown} : 0u;
        int v = -1;
        // With a hub current the getter succeeds in every row; whether the weekend may be shown is
        // told by the value alone.
        EXPECT_TRUE(gTheDALManager.GetInt(DAL_CAREER_RACEWEEKEND_CAN_SHOW, v))
            << (c.current ? c.current : "first");
        EXPECT_EQ(v, c.value) << (c.current ? c.current : "first");
    }
    EXPECT_TRUE(gTheDALManager.SetInt(DAL_CAREER_RACEWEEKEND_CAN_SHOW, 1));
    EXPECT_TRUE(mCareer->IsFlagSet(FECareer::kFlag_RaceWeekendShown));
}

TEST_F(CareerCommands, StartingACareerAndEndingItsOpeningDay) {
    UserProfile &profile = DALTest::EnsureProfile();
    profile.SetEasterEggs(1u << 7);
    gEasterEggs.SetUnlockedField(7, true);
    // Kept to measure the reward as a difference: the single egg unlocked above is worth 2000.
    const int cash = mCareer->CurrentCash;
    // The career's own new start: the movie queue empties and the career can no longer resume.
    GMoviePlayer::Get()->Queue("left_from_before");
    GCareer::sCareerSaveInfo.mDDayFlowDone = 1;
    DALCareerCommands::StartCareer start;
    gTheDALManager.HandleCommand(&start, -1);
    EXPECT_FALSE(GMoviePlayer::Get()->IsQueued("left_from_before"));
    EXPECT_FALSE(GCareer::CanResumeCareer());
    EXPECT_EQ(Int(DAL_CAREER_STARTED), 1);
    EXPECT_EQ(GIMessageAdapter::Get(), 1u);
    EXPECT_EQ(mCareer->mEasterEggs, 1u << 7) << "the profile's eggs";
    EXPECT_EQ(mCareer->CurrentCash, cash + 2000) << "and their rewards";
    // The egg table and the profile's eggs lie outside what the fixture resets, so they are
    // cleared here.
    gEasterEggs.ResetTable();
    profile.SetEasterEggs(0);

    FEMarkerManager &markers = *FEMarkerManager::sInstance;
    // Markers, the stat and the car select mark are all set to the opposite of what the command
    // should leave, so the checks below cannot pass on old values.
    markers.ClearPlayerMarkers();
    FE::Stats::FEStats::sInstance->SetStat(FE::Stats::CAREER_STARTED, 0.0f);
    mCareer->mHubEnteredFromCarSelect = false;
    DALCareerCommands::DDayFlowDone done;
    gTheDALManager.HandleCommand(&done, -1);
    EXPECT_EQ(markers.GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR), 5);
    EXPECT_EQ(markers.GetNumMarkers(FEMarkerManager::MARKER_FREETOTALREPAIR), 5);
    EXPECT_EQ(FE::Stats::FEStats::sInstance->GetStat(FE::Stats::CAREER_STARTED), 1.0f);
    EXPECT_TRUE(mCareer->mHubEnteredFromCarSelect);
    // Whether the stable holds the start car is left open here: if it does, that car becomes the
    // career car, otherwise the record must say there is none.
    int start_car = 0;
    const bool has = gTheDALManager.GetInt(INT_CAREER_START_CAR, start_car);
    EXPECT_EQ(mCareer->CurrentCar[0], has ? static_cast<uint32_t>(start_car) : FECareer::kNoCar);

    // Leaving the car select forwards outside a career race day gives nothing.
    mCareer->mHubEnteredFromCarSelect = false;
    mGame.StandAt(mGame.GetHub(StringToKey("plain")));
    DALCareerCommands::ExitForwardFromCarSelect forward;
    gTheDALManager.HandleCommand(&forward, -1);
    // The mark is set even at a hub that is not a career one; only the markers are held back, so
    // their number stays at 5.
    EXPECT_TRUE(mCareer->mHubEnteredFromCarSelect);
    EXPECT_EQ(markers.GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR), 5);
}

TEST_F(CareerCommands, RaceDaySavesAndTheGamesAIDrivers) {
    UserProfile &profile = DALTest::EnsureProfile();
    EXPECT_TRUE(gTheDALManager.SetInt(INT_RACEDAY_NUM_SAVES, 3));
    EXPECT_TRUE(gTheDALManager.IncrementInt(INT_RACEDAY_NUM_SAVES, 2));
    EXPECT_EQ(Int(INT_RACEDAY_NUM_SAVES), 5);
    EXPECT_EQ(profile.GetNumRaceDaySaves(), 5);
    profile.SetNumRaceDaySaves(0);

    // A full copy, written back at the end, because the loops below change the shared profile's
    // settings.
    const RaceDaySettings saved = profile.mRaceDaySettings;
    // Without a hub, or at a career hub, the answer is 1 even with the setting off. Only the
    // custom day follows the setting.
    struct Case {
        const char *hub;
        int ai;
        int value;
    } cases[] = {{nullptr, 0, 1}, {"r1", 0, 1}, {"custom_day", 0, 0}, {"custom_day", 1, 1}};
    for (const Case &c : cases) {
        mGame.StandAt(c.hub ? mGame.GetHub(StringToKey(c.hub)) : nullptr);
        gTheDALManager.SetInt(INT_RACEDAY_AI_OPPONENTS, c.ai);
        EXPECT_EQ(Int(INT_RACEDAY_AI_OPPONENTS_FROM_GAME), c.value)
            << (c.hub ? c.hub : "none") << " " << c.ai;
    }
    mGame.StandAt(nullptr);

    // Ranked takes any non-zero value; collisions, AI and private only 1.
    struct Setting {
        int id;
        // A pointer to member, so that one loop can check a different bool of the settings for
        // each id.
        bool RaceDaySettings::*field;
        bool two;
    } settings[] = {{INT_RACEDAY_GAME_TYPE, &RaceDaySettings::mRanked, true},
                    {INT_RACEDAY_COLLISIONS, &RaceDaySettings::mCollisions, false},
                    {INT_RACEDAY_AI_OPPONENTS, &RaceDaySettings::mAIOpponents, false},
                    {INT_RACEDAY_PRIVATE_RACE, &RaceDaySettings::mPrivateRace, false}};
    for (const Setting &st : settings) {
        EXPECT_TRUE(gTheDALManager.SetInt(st.id, 1));
        EXPECT_TRUE(profile.mRaceDaySettings.*st.field) << st.id;
        // Follows a write of 1, so for the settings that accept only 1 this has to turn a true
        // field back to false.
        EXPECT_TRUE(gTheDALManager.SetInt(st.id, 2));
        EXPECT_EQ(profile.mRaceDaySettings.*st.field, st.two) << st.id;
        EXPECT_EQ(Int(st.id), st.two ? 1 : 0) << st.id;
        float f = -1.0f;
        EXPECT_FALSE(gTheDALManager.GetFloat(st.id, f));
    }
    EXPECT_TRUE(gTheDALManager.SetInt(INT_RACEDAY_MIN_PLAYERS, 6));
    EXPECT_EQ(Int(INT_RACEDAY_MIN_PLAYERS), 6);
    EXPECT_FALSE(gTheDALManager.IncrementInt(INT_RACEDAY_MIN_PLAYERS, 1));
    // The loop left ranked on and the minimum at 6, so both checks below show a real change.
    profile.mRaceDaySettings.Default();
    EXPECT_EQ(profile.mRaceDaySettings.mMinNumPlayers, 2);
    EXPECT_FALSE(profile.mRaceDaySettings.mRanked);
    profile.mRaceDaySettings = saved;
}

TEST_F(CareerCommands, TheStartCarMoviesAndSeenValues) {
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    // The temporary int lives until the end of the statement; only the failure matters, as the
    // stable has no start car yet.
    EXPECT_FALSE(gTheDALManager.GetInt(INT_CAREER_START_CAR, *std::make_unique<int>(0)));
    FECarRecord *car = stable.CreateNewCarRecord();
    ASSERT_NE(car, nullptr);
    // The start car is recognised by its records and not by its handle: this preset key, with the
    // preset filter set as well.
    car->PresetKey = DALCareer::kStartCarPreset;
    car->FilterBits = FE_CAR_FILTER_LIST_PRESET;
    EXPECT_EQ(Int(INT_CAREER_START_CAR), static_cast<int>(car->Handle));
    // The opening day ends with it as the career car.
    DALCareerCommands::DDayFlowDone done;
    gTheDALManager.HandleCommand(&done, -1);
    EXPECT_EQ(mCareer->CurrentCar[0], car->Handle);
    stable.Default();

    // Nothing queued and nothing seen: a movie taken from the queue counts as seen.
    GMoviePlayer::Get()->Reset();
    EXPECT_EQ(Int(INT_CAREER_IS_MOVIE_TO_PLAY), 0);
    // Filled beforehand, so the empty string below shows that the getter clears the buffer even
    // when it fails.
    char name[64] = "x";
    EXPECT_FALSE(gTheDALManager.GetString(DAL_CAREER_NAME_OF_MOVIE_TO_PLAY, name, sizeof name));
    EXPECT_EQ(std::string(name), "");
    GMoviePlayer::Get()->Queue("intro_movie");
    EXPECT_EQ(Int(INT_CAREER_IS_MOVIE_TO_PLAY), 1);
    // Reading the name takes the movie off the queue, so it works once per movie. Asking whether
    // there is one, as just above, leaves the queue alone.
    EXPECT_TRUE(gTheDALManager.GetString(DAL_CAREER_NAME_OF_MOVIE_TO_PLAY, name, sizeof name));
    EXPECT_EQ(std::string(name), "intro_movie");
    EXPECT_EQ(Int(INT_CAREER_IS_MOVIE_TO_PLAY), 0) << "taken from the queue";

    // Cleared first, so that the 1 read below has to come from the call that passes 0.
    FE::Stats::FEStats::sInstance->SetStat(FE::Stats::CAREER_MAP_SEEN, 0.0f);
    EXPECT_TRUE(gTheDALManager.SetInt(INT_CAREER_MAP_SEEN, 0)) << "stores 1 whatever the value";
    EXPECT_EQ(Int(INT_CAREER_MAP_SEEN), 1);
    EXPECT_EQ(Int(INT_CAREER_CROWN_ANIMATION_TO_PLAY), 0);
    EXPECT_EQ(Int(INT_CAREER_IS_CE_HUBS_AVAILABLE), 0) << "not the collector's edition";
}

} // namespace
