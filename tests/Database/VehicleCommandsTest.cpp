// The car screens' commands over a stable of two stock cars with prices and
// two preset cars: lists, buying up to the limit, selling, blueprints,
// records of a blueprint, detuning and the mode, slot and level keys; the
// easter egg that makes one car free.
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALCareer.hpp"
#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/DataLogic/EasterEggs.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FECareer.hpp"
#include "Database/CarDatabaseSupport.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Support/DALSupport.hpp"
#include "Support/LanguageSupport.hpp"
#include "World/VehicleCustomizations.hpp"

namespace {

using namespace DALVehicleCommands;
using Attrib::StringHash32;

// A stock car with its price on its frontend collection.
std::string PricedCar(const char *name, int region, int cost) {
    // The insertion point is just behind the IsCustomizable line, so the cost joins the same
    // collection as that line. This relies on CarDatabase::Car writing that line exactly as
    // spelled here, line breaks included.
    std::string car = CarDatabase::Car(name, region);
    const std::string at = "\nIsCustomizable 1\n";
    car.insert(car.find(at) + at.size(), "Cost " + std::to_string(cost) + "\n");
    return car;
}

// Body kits of type 2 priced by number (kit 0's entry does not count, which
// a kit's price ignores), and a kit of type 3 without prices.
std::string Kits() {
    // The eight numbers after the price key are two entries of four: 0 0 1000 0 prices kit 0 at
    // 1000, and 0 0 1500 1 prices kit 1 at 1500. The third number is the price and the fourth the
    // kit number. The widebody kit points to these prices by reference, while the unpriced kit has
    // no such reference.
    return "type PriceEntry 16 u32 u32 u32 u32\n"
           "class pricing\nfield 0x3EF64943 PriceEntry array\n"
           "class car_kit layout 16\nfield pricing Attrib::RefSpec layout 0\nfield kit_type int layout 12\n"
           "collection pricing kit_prices\n0x3EF64943 0 0 1000 0 0 0 1500 1\n"
           "collection car_kit unpriced\nkit_type 3\n"
           "collection car_kit widebody\npricing pricing kit_prices\nkit_type 2\n";
}

// The order of the pieces matters. A loose "BluePrint 1" line belongs to the preset text directly
// before it, so moving a preset away from its line would give the number to another car. The order
// within StockCars is also the row order that the list tests index by. Five presets go in, and the
// list test expects four rows back.
std::string Cars() {
    return PricedCar("coupe", 0, 10000) + PricedCar("hatch", 2, 2500) +
           CarDatabase::Preset("COBALTFPBLUE", "coupe", 2) + CarDatabase::Preset("coupe_drift", "coupe", 0) +
           "BluePrint 1\n" + CarDatabase::Preset("hatch_odd", "hatch", 0) + "BluePrint 9\n" +
           CarDatabase::Preset("0x54C61724", "coupe", 0) + CarDatabase::Preset("0xAA55E9BC", "hatch", 0) +
           "collection car_list 0xCDCA884C\nStockCars pvehicle coupe pvehicle hatch\n" + Kits();
}

// Fixture for the command tests. Googletest builds a new object for each test, so mDb loads the
// car data afresh each time, and SetUp then resets the profile's stable on top of that data. The
// tests act through Buy and Run, and look into mStable directly to check or prepare what the
// commands see.
class VehicleCommands : public ::testing::Test {
protected:
    // The data has to be loaded before Default() resets the stable. If the load fails, the fatal
    // assertion leaves mStable null and the test body is skipped, yet googletest still calls
    // TearDown, which is why that one checks the pointer.
    void SetUp() override {
        ASSERT_TRUE(mDb.Ok()) << mDb.mError;
        UserProfile &profile = DALTest::EnsureProfile();
        mStable = &profile.GetCarStable();
        mStable->Default();
    }
    // TearDown runs before the fixture's members are destroyed, so the cars are deleted while the
    // database they came from is still loaded.
    void TearDown() override {
        if (mStable)
            mStable->DeleteAllCars();
    }
    // The record is dereferenced without a check, so the name has to be one of the cars in the
    // StockCars list.
    uint32_t Stock(const char *name) const { return mStable->GetStockCarRecord(StringHash32(name))->Handle; }
    // Buys a copy of a stock car and returns the handle the command wrote into newCar, or
    // 0xFFFFFFFF if the purchase was refused. With the default MODE_MAX the caller asks for no
    // particular mode.
    uint32_t Buy(const char *name, RaceMode mode = MODE_MAX) {
        CreateCustomizableCar buy(Stock(name), mode);
        gTheDALManager.HandleCommand(&buy, -1);
        return buy.newCar;
    }
    // The command is taken by value and the handled copy is returned, so a result can be read in
    // the same expression. The caller's own object keeps the values it had, which lets one
    // prepared command be adjusted and run again, as the drag records below do.
    template <class C> static C Run(C command) {
        gTheDALManager.HandleCommand(&command, -1);
        return command;
    }

    CarDatabase::Loaded mDb{Cars()};
    FEPlayerCarDB *mStable = nullptr;
};

TEST_F(VehicleCommands, ListsPerFilter) {
    const auto stock = Run(GetStockCars{}).mVector;
    ASSERT_EQ(stock.size(), 2u);
    EXPECT_EQ(stock[0].handle, Stock("coupe"));
    EXPECT_EQ(stock[0].carCost, 10000u);
    EXPECT_EQ(stock[1].carCost, 2500u);
    // In a row, MODE_MAX stands for a car without a mode, as for these stock cars.
    EXPECT_EQ(stock[0].mode, MODE_MAX);
    EXPECT_EQ(stock[0].carNameHash, mStable->GetCarRecordByHandle(Stock("coupe"))->GetNameHash());

    // Preset modes: the preset's blueprint when 0-3, else none.
    const auto presets = Run(GetPresetCars{}).mVector;
    ASSERT_EQ(presets.size(), 4u);
    for (const CarInfo &row : presets) {
        // The expected modes come from Cars(): coupe_drift carries BluePrint 1, which reads as
        // drift, and hatch_odd carries 9, which lies outside 0-3 and reads as MODE_MAX. The start
        // car and 0xAA55E9BC get no extra BluePrint line there and are expected as grip.
        const RaceMode expected = row.handle == StringHash32("coupe_drift") ? MODE_DRIFT
                                  : row.handle == DALCareer::kStartCarPreset || row.handle == 0xAA55E9BC
                                      ? MODE_GRIP
                                      : MODE_MAX;
        EXPECT_EQ(row.mode, expected);
        EXPECT_EQ(row.carCost, 0u);
    }

    const uint32_t drift = Buy("coupe", MODE_DRIFT);
    const uint32_t grip = Buy("hatch", MODE_GRIP);
    ASSERT_NE(drift, 0xFFFFFFFFu);
    ASSERT_NE(grip, 0xFFFFFFFFu);
    EXPECT_EQ(Run(GetCustomizableCars{}).mVector.size(), 2u);
    // The two arguments narrow the list separately: 0xFFFFFFFF leaves the car open and MODE_MAX
    // leaves the mode open. With one drift coupe and one grip hatch owned, either filter alone
    // must cut the two rows to one.
    const auto drifts = Run(GetCustomizableCars(0xFFFFFFFF, MODE_DRIFT)).mVector;
    ASSERT_EQ(drifts.size(), 1u);
    EXPECT_EQ(drifts[0].handle, drift);
    // An owned car's row still shows the price of its stock car.
    EXPECT_EQ(drifts[0].carCost, 10000u);
    const auto sameVehicle = Run(GetCustomizableCars(grip, MODE_MAX)).mVector;
    ASSERT_EQ(sameVehicle.size(), 1u);
    EXPECT_EQ(sameVehicle[0].handle, grip);
    EXPECT_TRUE(Run(IsCustomizableCar(drift)).mbFound);
    EXPECT_FALSE(Run(IsCustomizableCar(Stock("coupe"))).mbFound);

    // Damage from the car's career record.
    const FECarRecord *bought = mStable->GetCarRecordByHandle(drift);
    FECareerRecord *career = mStable->GetCareerRecordByHandle(bought->CareerHandle);
    ASSERT_NE(career, nullptr);
    // The damage is written straight into the career record that the car reaches through
    // CareerHandle. The list row and the single description must both show it on their next run,
    // and 0.5 is exact as a float, so plain equality will do.
    career->DamageLevel = 0.5f;
    EXPECT_EQ(Run(GetCustomizableCars(0xFFFFFFFF, MODE_DRIFT)).mVector[0].damage, 0.5f);
    GetCareerOrSharedCarInfo info(drift);
    gTheDALManager.HandleCommand(&info, -1);
    EXPECT_EQ(info.mCarInfo.handle, drift);
    EXPECT_EQ(info.mCarInfo.mode, MODE_DRIFT);
    EXPECT_EQ(info.mCarInfo.damage, 0.5f);
    GetCareerOrSharedCarInfo stockInfo(Stock("coupe"));
    gTheDALManager.HandleCommand(&stockInfo, -1);
    EXPECT_EQ(stockInfo.mCarInfo.handle, 0u) << "a stock car is neither";

    // A preset's row takes the asked mode, else the preset's; a key naming
    // no preset falls back to a preset this data does not have: untouched.
    const uint32_t preset = StringHash32("coupe_drift");
    EXPECT_EQ(Run(GetPresetCarInfo(preset, MODE_MAX)).mCarInfo.mode, MODE_DRIFT);
    const CarInfo asked = Run(GetPresetCarInfo(preset, MODE_DRAG)).mCarInfo;
    EXPECT_EQ(asked.mode, MODE_DRAG);
    EXPECT_EQ(asked.handle, preset);
    EXPECT_EQ(Run(GetPresetCarInfo(0x1234, MODE_MAX)).mCarInfo.handle, 0u);
    EXPECT_EQ(Run(GetPVehicleKey(drift)).pvehicleKey, StringHash32("coupe"));
}

TEST_F(VehicleCommands, BuyingUpToTheLimitAndSelling) {
    // Stopping at 22 tests both sides of the limit of 23: there must still be room here, the coupe
    // then fills the last place, and the next purchase must be refused. The count only works
    // because SetUp leaves the stable without bought cars.
    for (int i = 0; i < 22; ++i)
        ASSERT_NE(Buy("hatch"), 0xFFFFFFFFu) << i;
    auto reached = Run(MaximumPurchasedCarsReached{});
    EXPECT_FALSE(reached.mIsAtMaximum);
    EXPECT_EQ(reached.mNumAllowed, 23);
    const uint32_t last = Buy("coupe");
    ASSERT_NE(last, 0xFFFFFFFFu);
    reached = Run(MaximumPurchasedCarsReached{});
    EXPECT_TRUE(reached.mIsAtMaximum);
    EXPECT_EQ(Buy("hatch"), 0xFFFFFFFFu) << "a 24th is refused";

    // Resale: 40% of the base value (these cars carry no priced parts).
    EXPECT_EQ(Run(GetResaleValue(last, BLUEPRINT1)).mValue, 0.4f * 10000.0f);
    // The same coupe is worth its full 10000 here, against 4000 as resale above.
    EXPECT_EQ(Run(GetCarTotalValue(last, BLUEPRINT1)).mValue, 10000.0f);
    EXPECT_EQ(Run(GetPurchaseBlueprintCost(last)).cost, 10000);
    GetResaleValue stockCar(Stock("coupe"), BLUEPRINT1);
    // A planted -1 tells a written 0 from an output left alone. The stock car exists but has no
    // record, so 0 is written, whereas the unknown handle further down must leave the -1 standing.
    stockCar.mValue = -1.0f;
    gTheDALManager.HandleCommand(&stockCar, -1);
    EXPECT_EQ(stockCar.mValue, 0.0f) << "a car without a record has no base value";
    GetResaleValue none(0xABCDEF, BLUEPRINT1);
    none.mValue = -1.0f;
    gTheDALManager.HandleCommand(&none, -1);
    EXPECT_EQ(none.mValue, -1.0f) << "untouched without a car";

    // Removing one car brings the count from 23 back to 22, so the limit must no longer be
    // reported.
    Run(RemoveCustomizableCar(last));
    EXPECT_FALSE(Run(IsCustomizableCar(last)).mbFound);
    EXPECT_FALSE(Run(MaximumPurchasedCarsReached{}).mIsAtMaximum);
}

TEST_F(VehicleCommands, Blueprints) {
    const uint32_t car = Buy("coupe", MODE_DRAG);
    ASSERT_NE(car, 0xFFFFFFFFu);
    auto info = Run(GetBlueprintInfo(car)).mVector;
    ASSERT_EQ(info.size(), 3u);
    EXPECT_TRUE(info[0].active);
    EXPECT_EQ(Run(GetActiveBlueprintNumber(car)).Number, BLUEPRINT1);

    // Blueprint numbers run from 0 to 2, so -1 and 3 are the nearest values on either side that
    // must be refused.
    for (int8_t bad : {int8_t(-1), int8_t(3)}) {
        EXPECT_FALSE(Run(SetActiveBlueprint(car, bad)).result) << int(bad);
        EXPECT_FALSE(Run(SetBlueprintToStock(car, bad)).result) << int(bad);
        EXPECT_FALSE(Run(ClearBlueprint(car, bad)).result) << int(bad);
    }
    EXPECT_EQ(Run(GetActiveBlueprintNumber(car)).Number, BLUEPRINT1) << "refused numbers change nothing";
    // The command counts from zero, so number 2 is BLUEPRINT3.
    EXPECT_TRUE(Run(SetActiveBlueprint(car, 2)).result);
    EXPECT_EQ(Run(GetActiveBlueprintNumber(car)).Number, BLUEPRINT3);
    EXPECT_FALSE(Run(SetActiveBlueprint(0xABCDEF, 1)).result);
    EXPECT_EQ(Run(GetActiveBlueprintNumber(0xABCDEF)).Number, BLUEPRINT_MAX);
    // The commands refuse a number like 7, so it is written directly into the record. Reading it
    // must give BLUEPRINT_MAX, the same answer as for an unknown car.
    mStable->GetCarRecordByHandle(car)->GetCustomizationRec()->mActiveBlueprint = 7;
    EXPECT_EQ(Run(GetActiveBlueprintNumber(car)).Number, BLUEPRINT_MAX) << "none active";

    // A mode change leaves the first blueprint stock and active, the others cleared.
    FECustomizationRecord *record = mStable->GetCarRecordByHandle(car)->GetCustomizationRec();
    // The second blueprint is marked used and the third locked beforehand, and the active number
    // is still 7 from above. Without these starting values the checks after the mode change would
    // pass even if it cleared nothing.
    record->SetBlueprintUsed(BLUEPRINT2, true);
    record->SetBlueprintLocked(BLUEPRINT3, true);
    Run(ChangeCarMode(car, MODE_SPEED));
    EXPECT_EQ(record->mActiveBlueprint, static_cast<uint32_t>(BLUEPRINT1));
    EXPECT_EQ(mStable->GetCarRecordByHandle(car)->GetMode(), BLUEPRINT_SPEED_CHALLENGE);
    EXPECT_FALSE(record->IsBlueprintUsed(BLUEPRINT2));
    EXPECT_FALSE(record->GetBlueprintLocked(BLUEPRINT3));
    EXPECT_EQ(Run(GetCustomizableCars(0xFFFFFFFF, MODE_SPEED)).mVector.size(), 1u);
}

TEST_F(VehicleCommands, RecordsOfABlueprint) {
    const uint32_t car = Buy("coupe", MODE_GRIP);
    // This reference points into the car's own record, so each command's effect shows in it
    // without fetching it again.
    FEBlueprintStats &stats = mStable->GetCarRecordByHandle(car)->GetCustomizationRec()->mBlueprintStats[0];
    // The two flags are the win and the total loss. This run counts a win and the next a total
    // loss, which together give two races, one win and one totaled car.
    SetGripStats first(car, BLUEPRINT1, true, false);
    first.mTime0to60 = 5.2f;
    first.mTime0to100 = 0.0f;
    Run(first);
    EXPECT_EQ(stats.Content[0], 5.2f) << "a first time replaces the stored 0";
    SetGripStats zero(car, BLUEPRINT1, false, true);
    zero.mTime0to60 = 0.0f;
    Run(zero);
    EXPECT_EQ(stats.Content[0], 5.2f) << "a time of 0 replaces nothing";
    EXPECT_EQ(stats.NumRaces, 2);
    EXPECT_EQ(stats.NumWins, 1);
    EXPECT_EQ(stats.NumTotaled, 1);

    // The modes share the same record places: grip's 0 to 60 time used Content[0], while drag's
    // quarter mile goes to Content[1] and its wheelie to Content[3]. The reset removes the grip
    // results and the race count before the drag runs start.
    stats.Reset();
    SetDragStats drag(car, BLUEPRINT1, false, false);
    drag.mFastestQuarterMile = 12.0f;
    drag.mLongestWheelie = 3.0f;
    Run(drag);
    // Each record is judged by itself, a time by the lower value and a wheelie by the higher. The
    // second run is slower, 13 against 12, but its wheelie is longer, 4 against 3, so 12 and 4
    // must remain.
    drag.mFastestQuarterMile = 13.0f;
    drag.mLongestWheelie = 4.0f;
    Run(drag);
    EXPECT_EQ(stats.Content[1], 12.0f);
    EXPECT_EQ(stats.Content[3], 4.0f) << "a longer wheelie counts though the time is worse";

    // The two drag runs made the race count 2. A blueprint number past the last one must not even
    // count as a race.
    SetSpeedStats bad(car, BLUEPRINT_MAX, true, false);
    Run(bad);
    EXPECT_EQ(stats.NumRaces, 2) << "no blueprint 3";

    FECustomizationRecord *record = mStable->GetCarRecordByHandle(car)->GetCustomizationRec();
    // Detuning is stored as a negative fraction and read back as a positive whole percentage:
    // -0.155 is 15.5 percent and must come back as 16, not cut to 15. Index 1 of the array belongs
    // to BLUEPRINT2.
    for (float stored : {-0.155f, 0.0f}) {
        record->mPerformanceDetuning[1] = stored;
        EXPECT_EQ(Run(GetPerformanceDetuning(car, BLUEPRINT2)).PerformanceDetuning, stored == 0.0f ? 0 : 16);
    }
    record->mPerformanceDetuning[1] = -0.3f;
    Run(ResetPerformanceDetuning(car, BLUEPRINT2));
    EXPECT_EQ(record->mPerformanceDetuning[1], 0.0f);
}

TEST_F(VehicleCommands, ModeSlotAndLevelKeys) {
    const auto grip = Run(GetModeHashes(MODE_GRIP));
    EXPECT_EQ(grip.mIconHash, FE::String::HashString("MODE_ICON_GRIP"));
    EXPECT_EQ(grip.mDarkIconHash, FE::String::HashString("MODE_ICON_GRIP_CUSTOMIZE"));
    // -1 and MODE_MAX share an icon but have different texts, so the two must not be treated as
    // one case.
    const auto none = Run(GetModeHashes(-1));
    const auto max = Run(GetModeHashes(MODE_MAX));
    EXPECT_EQ(none.mIconHash, max.mIconHash);
    EXPECT_NE(none.mLanguageHash, max.mLanguageHash);
    // Mode 9 is outside the known modes. It takes MODE_MAX's text but does not write the dark
    // icon, so the planted 77 must survive.
    GetModeHashes other(9);
    other.mDarkIconHash = 77;
    gTheDALManager.HandleCommand(&other, -1);
    EXPECT_EQ(other.mDarkIconHash, 77u) << "unchanged for an unknown mode";
    EXPECT_EQ(other.mLanguageHash, max.mLanguageHash);

    // Slots 8 and 9 share the body kit icon under different names.
    const auto body = Run(GetSlotHashes(8));
    const auto slot9 = Run(GetSlotHashes(9));
    EXPECT_EQ(slot9.mIconHash, FEHashUpper("VISUALS_BODY_KIT"));
    EXPECT_EQ(body.mIconHash, slot9.mIconHash);
    EXPECT_NE(body.mLanguageHash, slot9.mLanguageHash);
    // Slots 85 and 86 have one name between them, slot 13 has its own brakes icon, and slot 14
    // goes by the same name as slot 9.
    EXPECT_EQ(Run(GetSlotHashes(86)).mLanguageHash, Run(GetSlotHashes(85)).mLanguageHash);
    EXPECT_EQ(Run(GetSlotHashes(13)).mIconHash, FEHashUpper("PARTS_BRAKES"));
    EXPECT_EQ(Run(GetSlotHashes(14)).mLanguageHash, slot9.mLanguageHash);

    const FEColor level2 = Run(GetLevelColour(2)).Colour;
    EXPECT_GT(level2.r, level2.b);
    EXPECT_EQ(level2.a, 255);
    // These levels have no colour of their own and must come out as opaque white: four channels at
    // 255 add up to 1020.
    for (int level : {-1, 4, 100}) {
        const FEColor c = Run(GetLevelColour(level)).Colour;
        EXPECT_EQ(c.r + c.g + c.b + c.a, 4 * 255) << level;
    }
}

TEST_F(VehicleCommands, CareerStepsTakeTheCommands) {
    using namespace FE::Career;
    // The career's records as the game registers them.
    DALTest::EnsureMemcard();
    // The career is a shared instance, not part of the fixture, so what this test changes in it
    // has to be put back by hand at the end.
    FECareer &career = *FECareer::sInstance;
    // The opening day's end leaves a customisable grip copy of the start car.
    ASSERT_NE(mStable->GetPresetCarRecord(DALCareer::kStartCarPreset), nullptr);
    // The stable must start without owned cars, since the counts of one and later three are taken
    // as the result of the steps in between.
    ASSERT_TRUE(Run(GetCustomizableCars{}).mVector.empty());
    DALCareerCommands::DDayFlowDone done;
    gTheDALManager.HandleCommand(&done, -1);
    const auto cars = Run(GetCustomizableCars(0xFFFFFFFF, MODE_GRIP)).mVector;
    ASSERT_EQ(cars.size(), 1u);
    EXPECT_EQ(Run(GetPVehicleKey(cars[0].handle)).pvehicleKey, StringHash32("coupe"));

    // A hub car's worth is its active blueprint's value; none without a car.
    career.SetCarHandle(cars[0].handle, 0, HUBTYPE_CAREER, INT_DRAG_CAR);
    // Despite the method's name, the result is the full 10000, not the 40 percent that
    // GetResaleValue gives.
    EXPECT_EQ(career.GetCarResaleValue(0, HUBTYPE_CAREER, INT_DRAG_CAR), 10000.0f);
    career.SetCarHandle(Stock("hatch"), 0, HUBTYPE_CAREER, INT_DRAG_CAR);
    EXPECT_EQ(career.GetCarResaleValue(0, HUBTYPE_CAREER, INT_DRAG_CAR), 0.0f) << "no blueprint";
    // The hub is emptied again so that it does not keep the handle of a car after the test.
    career.SetCarHandle(FECareer::kNoCar, 0, HUBTYPE_CAREER, INT_DRAG_CAR);
    // Egg 4's preset car and a challenge-car marker's car, as owned cars.
    gEasterEggs.AwardEasterEggActivated(4);
    FEMarkerManager::sInstance->AddPlayerMarker(FEMarkerManager::MARKER_CHALLENGECAR, Stock("coupe"),
                                                MODE_DRAG, FEMarkerManager::BASKET_GENERAL);
    const auto owned = Run(GetCustomizableCars{}).mVector;
    // The three cars are the start car's copy, the egg's car and the marker's car, listed in the
    // order they were given. The indexes below depend on that order.
    ASSERT_EQ(owned.size(), 3u);
    EXPECT_EQ(Run(GetPVehicleKey(owned[1].handle)).pvehicleKey, StringHash32("hatch"));
    EXPECT_EQ(owned[2].mode, MODE_DRAG);
    EXPECT_EQ(Run(GetPVehicleKey(owned[2].handle)).pvehicleKey, StringHash32("coupe"));

    // What the opening day's end gave besides.
    FEMarkerManager::sInstance->ClearPlayerMarkers();
    // The markers, the statistic and the hub flag live outside the stable, so deleting the cars in
    // TearDown would not undo them.
    FE::Stats::FEStats::sInstance->SetStat(FE::Stats::CAREER_STARTED, 0.0f);
    career.mHubEnteredFromCarSelect = false;
}

TEST_F(VehicleCommands, ABlueprintSummaryHasTheRecordsAndTheWinShare) {
    const uint32_t car = Buy("coupe", MODE_DRAG);
    FEBlueprintStats &stats = mStable->GetCarRecordByHandle(car)->GetCustomizationRec()->mBlueprintStats[1];
    // Four races, three wins and one total loss, followed by the four drag records. Three wins out
    // of four give the 75 percent expected below. Array index 1 is the BLUEPRINT2 that the summary
    // asks for.
    stats = FEBlueprintStats{4, 3, 1, {10.5f, 12.25f, 130.0f, 2.5f}};
    GetBlueprintSummary summary(car, BLUEPRINT2);
    // The mode and the name are already filled in by the constructor, before the command is
    // handled.
    EXPECT_EQ(summary.mMode, MODE_DRAG);
    EXPECT_EQ(summary.mCarNameHash, mStable->GetCarRecordByHandle(car)->GetNameHash());
    gTheDALManager.HandleCommand(&summary, -1);
    EXPECT_EQ(summary.GetPlayerNumRaces(), 4);
    EXPECT_EQ(summary.GetPlayerNumTotaled(), 1);
    EXPECT_EQ(summary.GetPlayerWinPercentage(), 75.0f);
    EXPECT_EQ(summary.GetPlayerDragFastest60ft(), 10.5f);
    EXPECT_EQ(summary.GetPlayerDragLongestWheelie(), 2.5f);
    EXPECT_STREQ(summary.mCreatorName, "UNKNOWN PLAYER");

    // A grip car shows two records; the drag records' places hold figures.
    Run(ChangeCarMode(car, MODE_GRIP));
    mStable->GetCarRecordByHandle(car)->GetCustomizationRec()->mBlueprintStats[0] =
        FEBlueprintStats{1, 0, 0, {4.5f, 9.0f, 77.0f, 88.0f}};
    // A new summary is built after the mode change because the mode is taken at construction; the
    // earlier object would still say drag.
    GetBlueprintSummary grip(car, BLUEPRINT1);
    gTheDALManager.HandleCommand(&grip, -1);
    EXPECT_EQ(grip.GetPlayerGripFastest0to100(), 9.0f);
    EXPECT_NE(grip.GetPhysicsGripTime0to60(), 77.0f) << "a figure, not the third record";
    // One race without a win is 0 percent.
    EXPECT_EQ(grip.GetPlayerWinPercentage(), 0.0f);

    // No car: zeros and the unknown creator.
    GetBlueprintSummary none(0xABCDEF, BLUEPRINT1);
    EXPECT_EQ(none.mCustRec, nullptr);
    // The planted 9 shows that handling the command without a car writes zeros over old values
    // instead of leaving them alone.
    none.mPlayerNumRaces = 9;
    gTheDALManager.HandleCommand(&none, -1);
    EXPECT_EQ(none.GetPlayerNumRaces(), 0);
    EXPECT_EQ(none.GetPhysicsHorsepowerValue(), 0.0f);
    EXPECT_EQ(none.mMode, MODE_MAX);
    EXPECT_STREQ(none.mCreatorName, "UNKNOWN PLAYER");
}

TEST_F(VehicleCommands, KitsArePricedAndASharedBlueprintCostsWhatIsNotOwned) {
    ASSERT_EQ(Attrib::StringToKey("car_kit"), 0x837E2233u);
    const uint32_t from = Buy("coupe", MODE_DRIFT);
    const uint32_t to = Buy("hatch", MODE_GRIP);
    FECustomizationRecord *shared = mStable->GetCarRecordByHandle(from)->GetCustomizationRec();
    FECustomizationRecord *mine = mStable->GetCarRecordByHandle(to)->GetCustomizationRec();
    // Kits 1 and 0 take their prices from the two entries in Kits(). Kit 7 has no entry and must
    // cost 0 rather than borrow another kit's price.
    for (const auto &[number, price] : {std::pair{1u, 1500}, std::pair{0u, 1000}, std::pair{7u, 0}}) {
        shared->SetBodykitInstalled(BLUEPRINT1, 2, number);
        EXPECT_EQ(GetCarBodyKitsValue(from, BLUEPRINT1), price) << number;
    }
    shared->SetBodykitInstalled(BLUEPRINT1, 3, 0);
    EXPECT_EQ(GetCarBodyKitsValue(from, BLUEPRINT1), 0) << "a kit without prices";
    // Kit 1 goes back on because the values from here on build on its 1500. Resale pays 40 percent
    // of the car and a tenth of the kit, 4000 + 150 = 4150, while the total value counts both in
    // full.
    shared->SetBodykitInstalled(BLUEPRINT1, 2, 1);
    EXPECT_EQ(Run(GetResaleValue(from, BLUEPRINT1)).mValue, 0.4f * 10000.0f + 0.1f * 1500.0f);
    EXPECT_EQ(Run(GetCarTotalValue(from, BLUEPRINT1)).mValue, 11500.0f);

    // Applying costs the kit until the receiving car owns it.
    EXPECT_EQ(Run(GetApplySharedBlueprintCost(from, to, BLUEPRINT3)).cost, 1500);
    // Without a receiving car the cost is 0, although applying the same blueprint to a real one
    // costs 1500.
    EXPECT_EQ(Run(GetApplySharedBlueprintCost(from, 0xABCDEF, BLUEPRINT3)).cost, 0);
    EXPECT_FALSE(Run(ApplySharedBlueprintToCar(0xABCDEF, to, BLUEPRINT3)).result);
    EXPECT_FALSE(mine->GetBlueprintLocked(BLUEPRINT3)) << "a refused apply changes nothing";
    // Changing the ride height makes the source differ from an untouched blueprint, so the byte
    // comparison below cannot pass merely because both sides hold the same defaults.
    shared->mBluePrint[0].RideHeight = 1.25f;
    EXPECT_TRUE(Run(ApplySharedBlueprintToCar(from, to, BLUEPRINT3)).result);
    EXPECT_TRUE(mine->GetBlueprintLocked(BLUEPRINT3));
    EXPECT_EQ(std::memcmp(&mine->mBluePrint[2], &shared->mBluePrint[0], sizeof(VehicleCustomizations)), 0);
    // The kit now belongs to the receiving car rather than to the blueprint it arrived with, which
    // is why applying to BLUEPRINT2 costs nothing either.
    EXPECT_TRUE(mine->IsBodykitInInventory(2, 1));
    EXPECT_EQ(Run(GetApplySharedBlueprintCost(from, to, BLUEPRINT2)).cost, 0) << "the kit is owned now";
}

// Egg 16's car: the stock car whose name is language key 0x66479D2F, here a
// maker "MARBLE" and a car whose name label "CARNAME_MARBLE_FIDDLEADOA5VRN"
// hashes to that key, beside a coupe. While the egg is unlocked the car lot
// lists it for nothing and its resale counts no base value, only its parts
// and kit; its worth and every other car stay as they were.
TEST(VehicleCommandsEggCar, Egg16sCarIsFreeAndSellsWithoutItsBaseValue) {
    constexpr uint32_t kEggName = 0x66479D2F;
    ASSERT_EQ(FEHashUpper("CARNAME_MARBLE_FIDDLEADOA5VRN"), kEggName);
    std::string egg = PricedCar("FIDDLEADOA5VRN", 0, 30000);
    const std::string frontend = "collection frontend FIDDLEADOA5VRN\n";
    // The car's frontend collection is rewritten to inherit from marble, which is how it gets the
    // maker name MARBLE that its label needs. The search text must match the generated line
    // exactly, since replace throws if it is not found.
    egg.replace(egg.find(frontend), frontend.size(), "collection frontend FIDDLEADOA5VRN parent marble\n");
    CarDatabase::Loaded db(
        PricedCar("coupe", 0, 10000) + "collection frontend marble\nCollectionName MARBLE\n" + egg +
        "collection car_list 0xCDCA884C\nStockCars pvehicle coupe pvehicle FIDDLEADOA5VRN\n" + Kits());
    ASSERT_TRUE(db.Ok()) << db.mError;
    TestSupport::LanguageTable texts({{kEggName, "Marble Fiddle"}});
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    stable.Default();
    const FECarRecord *eggStock = stable.GetStockCarRecord(StringHash32("FIDDLEADOA5VRN"));
    const FECarRecord *coupeStock = stable.GetStockCarRecord(StringHash32("coupe"));
    ASSERT_NE(eggStock, nullptr);
    ASSERT_NE(coupeStock, nullptr);
    // Checks that the data really produced the egg's name. Otherwise the car would count as an
    // ordinary one and the unlocked case would fail for a reason that is hard to see.
    ASSERT_EQ(eggStock->GetNameHash(), kEggName);
    auto buy = [](uint32_t handle) {
        CreateCustomizableCar command(handle, MODE_GRIP);
        gTheDALManager.HandleCommand(&command, -1);
        return command.newCar;
    };
    const uint32_t eggCar = buy(eggStock->Handle), coupe = buy(coupeStock->Handle);
    ASSERT_NE(stable.GetCarRecordByHandle(eggCar), nullptr);
    ASSERT_NE(stable.GetCarRecordByHandle(coupe), nullptr);
    // A kit of 1500 on the egg car: a tenth of it is paid back.
    stable.GetCarRecordByHandle(eggCar)->GetCustomizationRec()->SetBodykitInstalled(BLUEPRINT1, 2, 1);

    // The list is requested anew on each call, so it reflects the egg's state at that moment. Its
    // costs come in StockCars order, the coupe first and the egg car second.
    auto costs = [] {
        GetStockCars list;
        gTheDALManager.HandleCommand(&list, -1);
        std::vector<uint32_t> out;
        for (const CarInfo &row : list.mVector)
            out.push_back(row.carCost);
        return out;
    };
    auto resale = [](uint32_t handle) {
        GetResaleValue value(handle, BLUEPRINT1);
        gTheDALManager.HandleCommand(&value, -1);
        return value.mValue;
    };
    // Locked, the egg car brings 12000 for its base value plus 150 for the kit, 12150 in all.
    // Unlocked, only the 150 remains and its list price drops to 0.
    const struct {
        bool unlocked;
        std::vector<uint32_t> costs;
        float eggResale;
    } cases[] = {{false, {10000, 30000}, 0.4f * 30000.0f + 0.1f * 1500.0f},
                 {true, {10000, 0}, 0.1f * 1500.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unlocked ? "egg 16 unlocked" : "egg 16 locked");
        // The cars are not bought again between the cases, so a change in resale comes from the
        // flag being consulted when the value is asked for, not from anything stored at purchase.
        gEasterEggs.SetUnlockedField(16, c.unlocked);
        EXPECT_EQ(costs(), c.costs);
        EXPECT_EQ(resale(eggCar), c.eggResale);
        EXPECT_EQ(resale(coupe), 0.4f * 10000.0f);
        EXPECT_EQ(GetCarFullValue(eggCar, BLUEPRINT1), 30000 + 1500) << "its worth stays";
    }
    // The egg state is global and this test has no fixture to clean up after it, so the flag and
    // the bought cars are both cleared here.
    gEasterEggs.SetUnlockedField(16, false);
    stable.DeleteAllCars();
}

// A row's drivetrain by the car's torque split: all to the front is front
// drive, none rear drive, anything between all-wheel drive.
TEST(VehicleCommandsDrivetrain, RowsTakeTheDrivetrainOfTheCarsTorqueSplit) {
    const struct {
        const char *car;
        const char *split;
        DriveTrain drivetrain;
    } cases[] = {
        {"front", "1", DRIVETRAIN_FWD}, {"rear", "0", DRIVETRAIN_RWD}, {"four", "0.4", DRIVETRAIN_AWD}};
    // Declares a vehicle class with just the torque split, the one field of it that the cars below
    // fill in.
    std::string cars = "class vehicle layout 352\nfield TORQUE_SPLIT float layout 280\n", list;
    for (const auto &c : cases) {
        // The appended text starts with a field line, so it joins the collection that PricedCar's
        // text leaves open and links it to the vehicle collection that follows, where the split is
        // stored.
        cars += PricedCar(c.car, 0, 1000) + "vehicle vehicle " + c.car + "\ncollection vehicle " + c.car +
                "\nTORQUE_SPLIT " + c.split + "\n";
        // The cars are listed in the order of the cases, so row i of the stock list can be
        // compared with case i.
        list += std::string(" pvehicle ") + c.car;
    }
    CarDatabase::Loaded db(cars + "collection car_list 0xCDCA884C\nStockCars" + list + "\n");
    ASSERT_TRUE(db.Ok()) << db.mError;
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    stable.Default();
    GetStockCars stock;
    gTheDALManager.HandleCommand(&stock, -1);
    // Fatal on purpose: the loop below indexes the rows by the number of cases.
    ASSERT_EQ(stock.mVector.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(stock.mVector[i].handle, stable.GetStockCarRecord(StringHash32(cases[i].car))->Handle);
        EXPECT_EQ(stock.mVector[i].drivetrain, cases[i].drivetrain) << cases[i].car;
    }
    // A bought car's row and a description say the same.
    CreateCustomizableCar buy(stable.GetStockCarRecord(StringHash32("four"))->Handle, MODE_GRIP);
    gTheDALManager.HandleCommand(&buy, -1);
    GetCareerOrSharedCarInfo info(buy.newCar);
    gTheDALManager.HandleCommand(&info, -1);
    EXPECT_EQ(info.mCarInfo.handle, buy.newCar);
    EXPECT_EQ(info.mCarInfo.drivetrain, DRIVETRAIN_AWD);
    stable.DeleteAllCars();
}

} // namespace
