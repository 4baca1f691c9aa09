// The cars a hub offers and the hub cars the career sets up, over a stable
// of two cars with presets of several tiers and a few race days.
#include <algorithm>
#include <cstring>
#include <tuple>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALVehicle.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/CarDatabaseSupport.hpp"
#include "Database/FECareer.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "FEng/FEHash.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Misc/Startup.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/DALSupport.hpp"
#include "Support/LanguageSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "tools/lib/StartupDisc.hpp"

namespace {

using Attrib::StringHash32;
using Attrib::StringToKey;
using namespace DALVehicleCommands;
using namespace FE::Career;

// These must equal the hexadecimal collection names in kHubs below, where the first challenge hub
// and its tier are known by hash alone.
constexpr uint32_t kFirstHub = 0x055DB9CAu, kFirstTier = 0x446F3129u;
// The same number names a preset in Stable(), which is what allows the fallback to be found in the
// car database.
constexpr uint32_t kDragFallback = 0x4C23A33Cu;

// The blueprint number follows the race mode: 0 grip, 1 drift, 2 drag. The tier is stored as
// written, and the hub's tier check counts it one higher.
std::string Preset(const char *name, const char *car, int blueprint, int tier) {
    return CarDatabase::Preset(name, car, 0) + "BluePrint " + std::to_string(blueprint) + "\nTier " +
           std::to_string(tier) + "\n";
}

// The gameplay class in the cars' database, without the types it has.
std::string GameplayClass() {
    // Lines other than type lines pass unchanged. For a type line the text up to the space after
    // its name is looked up with a space added, so that a type whose name merely begins the same
    // way does not count as known.
    const std::string known = CarDatabase::Classes();
    std::istringstream in(StartupDisc::kGameplayClassText);
    std::string out, line;
    while (std::getline(in, line))
        if (line.rfind("type ", 0) != 0 ||
            known.find(line.substr(0, line.find(' ', 5)) + " ") == std::string::npos)
            out += line + "\n";
    return out;
}

// The classes come before the cars and presets that use them, and car_list comes last. Both
// vehicles must stand in StockCars, because Buy starts from a stock car record.
std::string Stable() {
    std::string classes = GameplayClass() + CarDatabase::Car("coupe", 0) + CarDatabase::Car("hatch", 2) +
                          Preset("grip_t1", "coupe", 0, 1) + Preset("grip_t2", "hatch", 0, 2) +
                          Preset("drift_t0", "coupe", 1, 0) + Preset("0x4C23A33C", "hatch", 2, 9) +
                          Preset("backup", "hatch", 2, 9) + Preset("drag_t9", "coupe", 2, 9);
    for (const char *hubCar : {"0x54C61724", "0xA49599E5", "0x087AE035", "0x0003F292"})
        classes += Preset(hubCar, "coupe", 0, 9);
    return classes + "collection car_list 0xCDCA884C\nStockCars pvehicle coupe pvehicle hatch\n";
}

// The challenge hub names a grip and a drag preset, and its last two lines give the backup car:
// mode 3, which reads back as the drag slot, and the preset called backup. The raceday's level of
// 1 is what gives the car tier 2 the first test relies on.
const char *kHubs = R"(
collection gameplay r_grip parent race
Template 0
EventID t.grip
collection gameplay r_drag parent race
Template 0
EventID t.drag
collection gameplay r_wheelie parent race
Template 0
EventID t.wheelie
collection gameplay raceday
HubType 2
DifficultyLevel 1
Races r_grip r_drag
collection gameplay wheelies
HubType 2
Races r_grip r_wheelie
collection gameplay career_hub
HubType 6
Races r_grip r_drag
collection gameplay 0x055DB9CA
HubType 6
ChallengeHub 1
Races r_drag r_grip
GripCar grip_t2
DragCar drag_t9
0xE9467937 3
0x6762B873 backup
collection gameplay 0x446F3129
Hubs 0x055DB9CA
)";

// Event types and modes (1 grip, 2 drift, 3 drag, 4 speed) by event hash.
class Events : public DALInterface {
public:
    Events() : DALInterface(DAL_INTERFACE_EVENT) {}
    // Only INT_EVENT_TYPE and 3057, the event mode, are answered. Any other id looks into the mode
    // table first but is refused by the test on the id, and a refusal leaves out untouched.
    bool GetInt(int id, int &out, int i1, int, int) override {
        const auto &table = id == INT_EVENT_TYPE ? mTypes : mModes;
        auto it = table.find(static_cast<uint32_t>(i1));
        if ((id != INT_EVENT_TYPE && id != 3057) || it == table.end())
            return false;
        out = it->second;
        return true;
    }
    std::map<uint32_t, int> mModes, mTypes;
};

// The commands under test work on globals: the manager's interface slots, FECareer::sInstance, the
// career game and the profile's stable. SetUp points them at this fixture's own objects, and
// TearDown has to undo each one because the fixture's members die after it.
class HubCars : public ::testing::Test {
protected:
    void SetUp() override {
        // The database was loaded when mDb was constructed, before SetUp. A bad description stops
        // the test here with the loader's message instead of failing later on a missing car.
        ASSERT_TRUE(mDb.Ok()) << mDb.mError;
        EventTest::Start();
        DALTest::EnsureMemcard();
        mStable = &DALTest::EnsureProfile().GetCarStable();
        // The stable belongs to the shared profile, so it is reset before use and emptied again in
        // TearDown.
        mStable->Default();
        mRaces = std::make_unique<RaceTest::RaceData>(kHubs);
        for (const char *h : {"raceday", "wheelies", "career_hub"})
            mGame.AddHub(StringToKey(h));
        mGame.AddHub(kFirstHub);
        mGame.AddTier(kFirstTier);
        // The tier's Hubs line only names the hub; the link from the hub back to its tier is made
        // by hand.
        mGame.GetHub(kFirstHub)->SetTier(mGame.GetTier(kFirstTier));
        // The global game pointer is set before GCareer::Init and UnlockTier, which work on the
        // career it holds.
        GTorquewayGame::mObj = &mGame;
        GCareer::Init();
        GCareer::UnlockTier(mGame.GetTier(kFirstTier));
        // Each row gives race, mode and event type. Mode 3 covers both drag races, and only type
        // 30 counts as a wheelie, which is what tells r_wheelie from r_drag.
        for (const auto &[race, mode, type] :
             {std::tuple{"r_grip", 1, 17}, std::tuple{"r_drag", 3, 26}, std::tuple{"r_wheelie", 3, 30}}) {
            const uint32_t hash = mRaces->Race(race)->GetEventHash();
            mEvents.mModes[hash] = mode;
            mEvents.mTypes[hash] = type;
        }
        // The real event interface is kept so that it can be put back. mEvents is a member, so a
        // slot left pointing at it would dangle once the fixture is gone.
        mSavedEvent = gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT];
        gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT] = &mEvents;
    }
    void TearDown() override {
        gTheDALManager.mInterfaces[DAL_INTERFACE_EVENT] = mSavedEvent;
        SkipCareerIntro = 0;
        // This static flag outlives the test that raised it; left set, the next CreateHubCars
        // would create nothing.
        DALHubCommands::CreateHubCars::careersHubCarsAlreadyCreated = false;
        // The loop counts on the slot values running without a gap from the grip car to the backup
        // car. FECareer is shared, so handles of cars deleted below must not stay behind.
        for (int slot = INT_GRIP_CAR; slot <= INT_BACKUP_CAR; ++slot)
            FECareer::sInstance->SetCarHandle(FECareer::kNoCar, 0, HUBTYPE_CAREER,
                                              static_cast<DAL_HUB_CARS>(slot));
        GameplayTest::ForgetCareer();
        mGame.Clear();
        mRaces.reset();
        mStable->DeleteAllCars();
        EventSys::ClearQueues(-1);
    }
    // Buys a car through the real command, then writes the tier straight into the active
    // blueprint, since the tests need exact tiers rather than ones earned by upgrades. The vehicle
    // has to be one of the StockCars. The returned handle stays valid until the stable is emptied.
    uint32_t Buy(const char *vehicle, RaceMode mode, int tier) {
        CreateCustomizableCar buy(mStable->GetStockCarRecord(StringHash32(vehicle))->Handle, mode);
        gTheDALManager.HandleCommand(&buy, -1);
        FECustomizationRecord *record = mStable->GetCarRecordByHandle(buy.newCar)->GetCustomizationRec();
        record->mBlueprintTier[record->mActiveBlueprint] = static_cast<uint8_t>(tier);
        return buy.newCar;
    }
    GetCarsForHub Cars(const char *hub, RaceMode mode) {
        GetCarsForHub cars(StringToKey(hub), mode);
        gTheDALManager.HandleCommand(&cars, -1);
        // The two lists run in parallel: mCarType[i] tells where mVector[i] comes from, so their
        // lengths must agree.
        EXPECT_EQ(cars.mVector.size(), cars.mCarType.size());
        return cars;
    }
    // Reads the career kind of slots for player 0. The race-day kind is separate and is not seen
    // here.
    uint32_t HubCar(DAL_HUB_CARS slot) const {
        return FECareer::sInstance->GetCarHandle(0, HUBTYPE_CAREER, slot);
    }

    // Declared first, so it is destroyed last and the car data outlives the races and the career
    // game built on top of it.
    CarDatabase::Loaded mDb{Stable()};
    FEPlayerCarDB *mStable = nullptr;
    std::unique_ptr<RaceTest::RaceData> mRaces;
    GameplayTest::CareerGame mGame;
    Events mEvents;
    DALInterface *mSavedEvent = nullptr;
};

TEST_F(HubCars, ARaceDayOffersCarsAndPresetsWithinTheCurrentHubsTier) {
    mGame.StandAt(mGame.GetHub(StringToKey("raceday")));
    int tier = 0;
    ASSERT_TRUE(gTheDALManager.GetInt(DALHub::INT_HUB_MAXCARTIER, tier));
    // Checked up front because each count below depends on it: level 1 gives tier 2.
    ASSERT_EQ(tier, 2);
    // One car passes and two fail for different reasons: the hatch of tier 3 is above the limit,
    // and the tier-0 hatch is low enough but built for drift.
    const uint32_t within = Buy("coupe", MODE_GRIP, 2);
    Buy("hatch", MODE_GRIP, 3);
    Buy("hatch", MODE_DRIFT, 0);

    // The player's tier-2 car, and of the presets only the tier-1 one
    // (a preset's tier counts one more).
    const GetCarsForHub grip = Cars("raceday", MODE_GRIP);
    ASSERT_EQ(grip.mVector.size(), 2u);
    EXPECT_EQ(grip.mVector[0].handle, within);
    EXPECT_EQ(grip.mCarType[0], kHubCarType_Career);
    // Preset grip_t1 counts as tier 2 and fits; grip_t2 counts as 3 and does not. The player's
    // cars come before the presets.
    EXPECT_EQ(grip.mVector[1].handle, StringHash32("grip_t1"));
    EXPECT_EQ(grip.mCarType[1], kHubCarType_Preset);
    EXPECT_EQ(grip.mCarTypesInList, kHubCarType_Career | kHubCarType_Preset);

    // Nothing within the tier for drag: the mode's fallback preset.
    const GetCarsForHub drag = Cars("raceday", MODE_DRAG);
    // The drag presets all have tier 9, and so has the fallback itself, so it is offered without
    // regard to the tier limit.
    ASSERT_EQ(drag.mVector.size(), 1u);
    EXPECT_EQ(drag.mVector[0].handle, kDragFallback);
    EXPECT_EQ(drag.mVector[0].mode, MODE_DRAG);
    EXPECT_EQ(drag.mCarTypesInList, kHubCarType_Preset);
    EXPECT_FALSE(drag.mHashWheelieEvents) << "no wheelie event on this hub";
    // The two are the tier-2 grip coupe and the tier-0 drift hatch. Presets are not added for
    // MODE_MAX, or drift_t0 would make a third.
    EXPECT_EQ(Cars("raceday", MODE_MAX).mVector.size(), 2u)
        << "the player's cars of any mode within the tier";
}

TEST_F(HubCars, WheelieEventsAreMarkedOnlyInDragMode) {
    // The hub holds r_grip and r_wheelie, so the same hub gives the mark in one mode and not in
    // the other.
    EXPECT_TRUE(Cars("wheelies", MODE_DRAG).mHashWheelieEvents);
    EXPECT_FALSE(Cars("wheelies", MODE_GRIP).mHashWheelieEvents);
}

TEST_F(HubCars, ACareerHubOffersTheUndamagedCarsAndAChallengeItsCar) {
    const uint32_t fine = Buy("coupe", MODE_GRIP, 3);
    const uint32_t wrecked = Buy("hatch", MODE_GRIP, 0);
    // Damage is kept in the career record, which is reached through the car record's CareerHandle.
    // The wrecked car has the lower tier, so it is the damage and not the tier that keeps it out.
    mStable->GetCareerRecordByHandle(mStable->GetCarRecordByHandle(wrecked)->CareerHandle)->DamageLevel =
        1.0f;
    const GetCarsForHub career = Cars("career_hub", MODE_GRIP);
    ASSERT_EQ(career.mVector.size(), 1u);
    EXPECT_EQ(career.mVector[0].handle, fine);
    EXPECT_TRUE(Cars("career_hub", MODE_DRIFT).mVector.empty()) << "no fallback on a career hub";

    // Built directly because Cars() takes a name and this hub has only a hash. The undamaged coupe
    // is still owned here but is not offered: a challenge hub gives its own car only.
    GetCarsForHub challenge(kFirstHub, MODE_GRIP);
    gTheDALManager.HandleCommand(&challenge, -1);
    ASSERT_EQ(challenge.mVector.size(), 1u);
    EXPECT_EQ(challenge.mVector[0].handle, StringHash32("grip_t2"));
    EXPECT_EQ(challenge.mCarType[0], kHubCarType_Preset);

    // The cars a hub needs: grip and drag races, a car for grip only.
    DALHubCommands::GetRequiredCarsToRaceHub required;
    required.mHubKey = StringToKey("career_hub");
    gTheDALManager.HandleCommand(&required, -1);
    // The arrays are indexed by race mode: grip, drift, drag, speed. The hub's races need 0 and 2,
    // and the player's two cars are both grip cars, so only index 0 is met.
    const bool needs[4] = {true, false, true, false}, has[4] = {true, false, false, false};
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(required.mRequiredCars[m], needs[m]) << m;
        EXPECT_EQ(required.mHasCars[m], has[m]) << m;
    }
}

TEST_F(HubCars, ANewCareerTakesTheFirstChallengeHubsCarsAndBackupCar) {
    // A car is put in the drift slot first, a mode the challenge hub has no car for, so that the
    // clearing by StartCareer can be seen.
    FECareer::sInstance->SetCarHandle(Buy("coupe", MODE_DRIFT, 0), 0, HUBTYPE_CAREER, INT_DRIFT_CAR);
    DALHubCommands::GetRaceModeTypesFromHub modes(kFirstHub);
    gTheDALManager.HandleCommand(&modes, -1);
    EXPECT_EQ(modes.mBackupCar, StringHash32("backup"));
    EXPECT_EQ(modes.mBackupCarKey, StringHash32("backup"));
    // The mode number 3 in the hub's data comes out as the slot INT_DRAG_CAR, not as a race mode.
    EXPECT_EQ(modes.mBackupCarType, INT_DRAG_CAR);
    EXPECT_EQ(modes.mBackupCarNameHash, mStable->GetCarRecordByHandle(StringHash32("backup"))->GetNameHash());

    DALCareerCommands::StartCareer start;
    gTheDALManager.HandleCommand(&start, -1);
    EXPECT_EQ(HubCar(INT_GRIP_CAR), StringHash32("grip_t2"));
    EXPECT_EQ(HubCar(INT_DRAG_CAR), StringHash32("drag_t9"));
    EXPECT_EQ(HubCar(INT_DRIFT_CAR), FECareer::kNoCar) << "the old hub cars are cleared";
    EXPECT_EQ(HubCar(INT_BACKUP_CAR), StringHash32("backup"));
    EXPECT_EQ(FECareer::sInstance->GetBackupCarType(0, HUBTYPE_CAREER), INT_DRAG_CAR);
}

TEST_F(HubCars, TheMapNamesAChallengesCarAndBackupCar) {
    FEMapTierList tiers;
    DALHubCommands::GetMapHubs map;
    // The command fills a list the caller provides and the caller frees: each tier goes to
    // KillFEMapScreenTier at the end, after the last use of hub, which points into one of them.
    map.mTierList = &tiers;
    gTheDALManager.HandleCommand(&map, -1);
    const FEMapHub *hub = nullptr;
    for (FEMapTier *tier : tiers)
        for (FEMapHub *h : tier->mHubList)
            if (h->mMapHubData.mHubKey == kFirstHub)
                hub = h;
    ASSERT_NE(hub, nullptr);
    // The reward text of this hub is the short name of the backup car, the one that can be won.
    EXPECT_EQ(hub->mMapHubData.mSpecificReward.mTextHash,
              mStable->GetCarRecordByHandle(StringHash32("backup"))->GetShortNameHash());
    // Backup mode 3 names the drag car.
    EXPECT_EQ(hub->mMapHubData.mAltNameHash,
              mStable->GetCarRecordByHandle(StringHash32("drag_t9"))->GetShortNameHash());
    // The comparison above would also hold if both names were 0, so a real name is asked for
    // separately.
    EXPECT_NE(hub->mMapHubData.mAltNameHash, 0u);
    for (FEMapTier *tier : tiers)
        KillFEMapScreenTier(tier);
}

TEST_F(HubCars, CreatingTheHubCarsTwiceCreatesThemOnce) {
    DALHubCommands::CreateHubCars create;
    gTheDALManager.HandleCommand(&create, -1);
    // Lists the cars the player owns, which is how the test sees whether the command created any.
    GetCustomizableCars none;
    gTheDALManager.HandleCommand(&none, -1);
    EXPECT_TRUE(none.mVector.empty()) << "not without a quick start";

    SkipCareerIntro = 1;
    gTheDALManager.HandleCommand(&create, -1);
    // The second call finds careersHubCarsAlreadyCreated set and does nothing, so four cars are
    // counted and not eight.
    gTheDALManager.HandleCommand(&create, -1);
    GetCustomizableCars owned;
    gTheDALManager.HandleCommand(&owned, -1);
    ASSERT_EQ(owned.mVector.size(), 4u);
    // Slots follow the order of the race modes, so position m is both the mode of the car and the
    // slot that should hold it.
    const DAL_HUB_CARS slots[] = {INT_GRIP_CAR, INT_DRIFT_CAR, INT_DRAG_CAR, INT_SPEED_CAR};
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(owned.mVector[m].mode, static_cast<RaceMode>(m));
        EXPECT_EQ(HubCar(slots[m]), owned.mVector[m].handle) << m;
    }
    // The quick start fills the four mode slots only and leaves the career without a backup car.
    EXPECT_EQ(FECareer::sInstance->GetBackupCarType(0, HUBTYPE_CAREER), INT_INVALID_CARTYPE);
}

} // namespace

// The player's car name is the hub car the career drives, in the current
// hub's kind of slots, cut to the caller's buffer.
TEST_F(HubCars, ThePlayersCarNameIsTheHubCarItDrives) {
    // The short names the cars' models give, in the loaded language.
    const uint32_t coupeName = FEHashUpper("CARNAME_coupe_SHORT"),
                   hatchName = FEHashUpper("CARNAME_hatch_SHORT");
    TestSupport::LanguageTable texts({{coupeName, "Coupe"}, {hatchName, "Hatch"}});
    // Both cars are drift cars, yet the hatch goes into the grip slot below: the name is found by
    // looking for the handle among the slots, not by the car's mode.
    const uint32_t coupe = Buy("coupe", MODE_DRIFT, 0), hatch = Buy("hatch", MODE_DRIFT, 0);
    FECareer::sInstance->SetCarHandle(coupe, 0, HUBTYPE_CAREER, INT_DRIFT_CAR);
    FECareer::sInstance->SetCarHandle(hatch, 0, HUBTYPE_CAREER, INT_GRIP_CAR);
    // These confirm that each slot gives its own name text before the query is tested, so a later
    // failure points at the query.
    ASSERT_EQ(FECareer::sInstance->GetCarNameHash(0, HUBTYPE_CAREER, INT_DRIFT_CAR), coupeName);
    ASSERT_EQ(FECareer::sInstance->GetCarNameHash(0, HUBTYPE_CAREER, INT_GRIP_CAR), hatchName);
    // A career hub and a race day in turn.
    struct Restore {
        // A destructor clears the setting even when an ASSERT leaves the test early.
        ~Restore() { DALTest::ClearInt(DAL_CAREER_CAR); }
    } restore;
    auto name = [](int size, bool *answered = nullptr) {
        char b[32];
        // Filling with x makes a missing terminator visible, and strnlen keeps the read within the
        // 32 bytes in that case. The size passed in must not exceed 32.
        std::memset(b, 'x', sizeof b);
        const bool ok = gTheDALManager.GetString(STR_CURRENT_PLAYER_CAR_NAME, b, size, -1, -1, -1);
        if (answered)
            *answered = ok;
        return std::string(b, strnlen(b, sizeof b));
    };
    // The driven car is set before any hub is chosen, so the false answer comes from the missing
    // hub and not from a missing car.
    DALTest::SetInt(DAL_CAREER_CAR, static_cast<int>(coupe));
    bool answered = true;
    name(32, &answered);
    EXPECT_FALSE(answered) << "no current hub";

    mGame.StandAt(mGame.GetHub(StringToKey("career_hub")));
    EXPECT_EQ(name(32, &answered), "Coupe");
    EXPECT_TRUE(answered);
    // Three bytes hold two characters and the terminator.
    EXPECT_EQ(name(3), "Co") << "cut to the buffer";
    DALTest::SetInt(DAL_CAREER_CAR, static_cast<int>(hatch));
    EXPECT_EQ(name(32), "Hatch");
    DALTest::SetInt(DAL_CAREER_CAR, 12345);
    // Not finding the car among the slots is still an answer: the call returns true and writes an
    // empty text, whereas a missing hub returns false.
    EXPECT_EQ(name(32, &answered), "") << "a car that is no hub car";
    EXPECT_TRUE(answered);

    // A race day reads the non-career slots, which hold none of these cars.
    DALTest::SetInt(DAL_CAREER_CAR, static_cast<int>(coupe));
    mGame.StandAt(mGame.GetHub(StringToKey("raceday")));
    EXPECT_EQ(name(32, &answered), "");
    EXPECT_TRUE(answered);
}
