// A car's customisation and career records as the garage and the data layer
// change them: blueprint numbers, kits, paint steps, sculpting, ride height
// and detuning, the car record's forwarding to its record, the career
// record's heat, impound and infractions, a blueprint's statistics, and the
// part pool's element as it is stored.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Database/CarDatabaseSupport.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/MenuScreens/Customize/FeColourChooser.hpp"
#include "Support/DALSupport.hpp"
#include "World/CarSlotID.hpp"

namespace {

// A record as the stable hands one out: defaulted, with its handle.
std::unique_ptr<FECustomizationRecord> NewRecord(int carType) {
    auto r = std::make_unique<FECustomizationRecord>();
    // Handle 255 marks a record nobody holds, and kEnd as first index means an empty part list.
    // EXPECT is used because the ASSERT macros return void and would not compile in a function
    // that returns a value.
    EXPECT_EQ(r->GetHandle(), 255) << "made free";
    EXPECT_EQ(r->FirstCarPartRecordIndex, FECarPartRecord::kEnd);
    r->SetHandle(7);
    r->SetCarType(carType);
    return r;
}

bool Same(const FECustomizationRecord &a, const FECustomizationRecord &b) {
    // Comparing the raw bytes also catches a change in a field that no expectation names.
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(CustomizationRecord, BlueprintNumbersAboveTwoAreRefusedAndChangeNothing) {
    auto r = NewRecord(0);
    // Moved off the default BLUEPRINT1, so a refused call that reset the active blueprint would
    // show against the snapshot.
    r->SetActiveBlueprint(BLUEPRINT2);
    const FECustomizationRecord before = *r;
    VinylSystem::VinylTransformPacked t{};
    DBCarPart part{};
    FeCust::ColourPartData colour;
    // The 9s are markers: a refused GetInstalledBodykit must leave its output alone, as the last
    // expectation checks for type.
    uint32_t type = 9, num = 9;
    // Most rows pass blueprint 3, one past the last. The others keep to a valid blueprint, or take
    // none, and are refused for another argument: paint slot 12, kit number 32, or a null part or
    // transform. The lambdas capture by reference, so all of them act on the same record.
    const struct {
        const char *what;
        std::function<bool()> op;
    } cases[] = {
        {"SetActiveBlueprint", [&] { return r->SetActiveBlueprint(3); }},
        {"SetBlueprintLocked", [&] { return r->SetBlueprintLocked(3, true); }},
        {"GetBlueprintLocked", [&] { return r->GetBlueprintLocked(3); }},
        {"ClearBlueprint", [&] { return r->ClearBlueprint(3); }},
        {"SetBodykitInstalled", [&] { return r->SetBodykitInstalled(3, KIT_TYPE_WIDEBODY, 1); }},
        {"IsBodykitInstalled", [&] { return r->IsBodykitInstalled(3, KIT_TYPE_STOCK, 0); }},
        {"GetInstalledBodykit", [&] { return r->GetInstalledBodykit(3, type, num); }},
        {"SetInstalledPart", [&] { return r->SetInstalledPart(CARSLOTID_BODY, &part, 3); }},
        {"SetPaintSV", [&] { return r->SetPaintSV(3, 0, 1, 1); }},
        {"SetPaintSV slot 12", [&] { return r->SetPaintSV(0, 12, 1, 1); }},
        {"SetInstalledVinyl", [&] { return r->SetInstalledVinyl(3, 0, &part, false); }},
        {"SetVinylTransform", [&] { return r->SetVinylTransform(3, 0, &t, true); }},
        {"SetVinylTransform null", [&] { return r->SetVinylTransform(0, 0, nullptr, false); }},
        {"SetVinylSlotColour",
         [&] { return r->SetVinylSlotColour(3, 0, FeCust::VINYL_COLOUR0, colour, false); }},
        {"MoveVinylLayer", [&] { return r->MoveVinylLayer(3, true, 0, false); }},
        {"DeleteVinylSlot", [&] { return r->DeleteVinylSlot(3, 0, true); }},
        {"AddBodykitToInventory kit 32", [&] { return r->AddBodykitToInventory(KIT_TYPE_STOCK, 32); }},
        {"SetInstalledVinyl null", [&] { return r->SetInstalledVinyl(0, 0, nullptr, false); }},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(c.op()) << c.what;
        // Compared after each call, so the first row to fail names the operation that wrote. Later
        // rows would fail too, since the record is shared.
        EXPECT_TRUE(Same(*r, before)) << c.what;
    }
    // The answers without a change.
    r->SetVinylMirror(3, 0, true, false);
    r->SetSculptZoneAmount(3, 0, 0, 0.5f);
    r->SetRideHeight(3, 0.1f);
    r->SetPerformanceDelta(3, 1.0f);
    // No result is looked at for the four calls above, so the unchanged bytes are the evidence
    // that they were ignored.
    EXPECT_TRUE(Same(*r, before));
    EXPECT_EQ(r->GetActiveBlueprint(), BLUEPRINT2);
    EXPECT_EQ(r->GetNumVinylSlots(3, false), 0);
    EXPECT_EQ(r->GetRideHeight(3), 0.0f);
    EXPECT_EQ(r->GetSculptZoneAmount(3, 0, 0), 0.0f);
    EXPECT_FALSE(r->GetInstalledVinyl(3, 0, part, false));
    EXPECT_EQ(r->GetCreatorName(0), nullptr);
    EXPECT_EQ(type, 9u);
}

TEST(CustomizationRecord, ActiveBlueprintKitsAndPaintSteps) {
    auto r = NewRecord(0);
    EXPECT_EQ(r->GetActiveBlueprint(), BLUEPRINT1);
    EXPECT_TRUE(r->SetActiveBlueprint(BLUEPRINT3));
    EXPECT_EQ(r->GetActiveBlueprint(), BLUEPRINT3);
    // The handle given by NewRecord survives a change of active blueprint.
    EXPECT_EQ(r->GetHandle(), 7);

    EXPECT_TRUE(r->IsBodykitInstalled(1, KIT_TYPE_STOCK, 0)) << "every blueprint starts stock";
    EXPECT_TRUE(r->SetBodykitInstalled(1, KIT_TYPE_WIDEBODY, 4));
    EXPECT_TRUE(r->IsBodykitInstalled(1, KIT_TYPE_WIDEBODY, 4));
    // A kit matches on type and number together, within one blueprint.
    EXPECT_FALSE(r->IsBodykitInstalled(1, KIT_TYPE_WIDEBODY, 5));
    EXPECT_FALSE(r->IsBodykitInstalled(0, KIT_TYPE_WIDEBODY, 4)) << "another blueprint";
    EXPECT_EQ(r->mBluePrint[1].kitNum, 4u);

    // Steps to the blueprint's paint: s = 13, v = 8 are saturation and value 0.
    EXPECT_TRUE(r->SetPaintSV(0, 3, 13, 8));
    // Steps count down from full: step 0 is stored as 1.0 and the last step, 13 or 8, as 0.0.
    // Slots 3 and 2 take the two ends of the scale.
    EXPECT_TRUE(r->SetPaintSV(0, 2, 0, 0));
    EXPECT_EQ(r->mBluePrint[0].customPaints[3].saturation, 0.0f);
    EXPECT_EQ(r->mBluePrint[0].customPaints[3].variance, 0.0f);
    EXPECT_EQ(r->mBluePrint[0].customPaints[2].saturation, 1.0f);
    EXPECT_EQ(r->mBluePrint[0].customPaints[2].variance, 1.0f);
    uint8_t s = 0, v = 0;
    EXPECT_TRUE(r->GetPaintSV(0, 3, s, v));
    EXPECT_EQ(s, 13);
    EXPECT_EQ(v, 8);
    // The blueprint read back into another turns the paints into steps again.
    VehicleCustomizations game;
    // Blueprint 0 goes out to the game's form and comes back into blueprint 2, so fractions have
    // to become steps again without drifting.
    r->WriteToGame(0, &game);
    r->WriteGameToRecord(2, &game);
    EXPECT_TRUE(r->GetPaintSV(2, 3, s, v));
    EXPECT_EQ(s, 13);
    EXPECT_EQ(v, 8);
    // s and v still hold 13 and 8 from slot 3, so the zeros must come from this call.
    EXPECT_TRUE(r->GetPaintSV(2, 2, s, v));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 0);
}

// The palette's steps as the renderer's bytes and back (255/13 and 255/8 a
// step, truncated), and a layer colour whose hue is no part of the car is
// refused and left without one.
TEST(CustomizationRecord, VinylColourStepsAndAHueTheCarHasNot) {
    const struct {
        uint8_t s, b, renderS, renderB;
    } steps[] = {{0, 0, 255, 255}, {13, 8, 0, 0}, {1, 1, 236, 224}, {6, 4, 138, 128}, {12, 7, 20, 32}};
    // Step 6 of saturation: 6 * 255 / 13 = 117.7, cut to 117, and 255 - 117 = 138. Step 4 of
    // brightness: 4 * 255 / 8 = 127.5, cut to 127, giving 128. The cut is made before the
    // subtraction; cutting afterwards would give 137 and 127.
    for (const auto &c : steps) {
        uint8_t s = 0, b = 0;
        FeCust::ColourPartData::ConvertFromFEToRendering(c.s, c.b, s, b);
        EXPECT_EQ(s, c.renderS) << int(c.s);
        EXPECT_EQ(b, c.renderB) << int(c.b);
        // The way back cannot simply truncate: 255 - 138 = 117, and 117 / (255 / 13) is 5.96,
        // which must come out as 6. The 99s lie outside both scales, so an output left unwritten
        // shows.
        uint8_t backS = 99, backB = 99;
        FeCust::ColourPartData::ConvertFromRenderingToFE(s, b, backS, backB);
        EXPECT_EQ(backS, c.s) << int(c.s);
        EXPECT_EQ(backB, c.b) << int(c.b);
    }
    auto r = NewRecord(0);
    // With one layer counted, layer 0 is in use. Its hue is preset to 5 so that the -1 below can
    // be told from a value left untouched.
    r->mBluePrint[0].NumVinylLayers = 1;
    r->mBluePrint[0].VinylLayers[0].colors[1].huePart = 5;
    FeCust::ColourPartData colour;
    colour.s = 3;
    // Unlike the refusals for a bad blueprint number, this one returns false and still changes the
    // record: the old hue is dropped.
    EXPECT_FALSE(r->SetVinylSlotColour(0, 0, FeCust::VINYL_COLOUR1, colour, false));
    EXPECT_EQ(r->mBluePrint[0].VinylLayers[0].colors[1].huePart, -1);
}

TEST(CustomizationRecord, SculptRideHeightAndDetuningOfOneBlueprint) {
    // The detuning factor comes from this collection, so the data must be loaded before
    // SetPerformanceDelta is called.
    CarDatabase::Loaded db("collection frontend customization\nperformance_detuning_factor 0.5\n");
    ASSERT_TRUE(db.Ok()) << db.mError;
    auto r = NewRecord(0);
    r->SetSculptZoneAmount(1, 3, 4, 0.5f);
    EXPECT_FLOAT_EQ(r->GetSculptZoneAmount(1, 3, 4), 0.5f);
    // The amount belongs to blueprint 1, and the same zone of blueprint 0 stays at zero.
    EXPECT_EQ(r->GetSculptZoneAmount(0, 3, 4), 0.0f);
    r->SetRideHeight(2, 0.25f);
    EXPECT_EQ(r->GetRideHeight(2), 0.25f);
    // A valid blueprint with no height set reads 0.5, whereas a refused blueprint number reads
    // 0.0.
    EXPECT_EQ(r->GetRideHeight(0), 0.5f) << "the default";
    // Only a gain detunes, by the front end's factor.
    r->SetPerformanceDelta(1, 0.2f);
    r->SetPerformanceDelta(1, -0.3f);
    r->SetPerformanceDelta(1, 0.0f);
    // The gain of 0.2 is stored as 0.2 * 0.5 = 0.1. The later -0.3 and 0.0 leave that value
    // standing instead of resetting it.
    EXPECT_FLOAT_EQ(r->mPerformanceDetuning[1], 0.1f);
    EXPECT_EQ(r->mPerformanceDetuning[0], 0.0f);
    r->SetFastVinyl(true);
    EXPECT_EQ(r->mFastVinyl, 1u);
}

TEST(CustomizationRecord, TheCarRecordForwardsToItsCustomisationRecord) {
    CarDatabase::Loaded db(CarDatabase::Car("coupe", 0));
    ASSERT_TRUE(db.Ok()) << db.mError;
    // The stable belongs to the profile and not to this test, so what is created here has to be
    // removed at the end.
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    FECarRecord *car = stable.CreateNewCarRecord();
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->SetActiveBlueprint(BLUEPRINT2)) << "no customisation record";
    EXPECT_FALSE(car->ClearBlueprint(BLUEPRINT1));
    // Without a customisation record the height is 0.0, not the 0.5 a fresh record gives.
    EXPECT_EQ(car->GetRideHeight(BLUEPRINT1), 0.0f);
    // The text lets the test see that a failed GetBlueprintName leaves the caller's buffer alone.
    char name[64] = "kept";
    EXPECT_FALSE(car->GetBlueprintName(BLUEPRINT1, name, sizeof(name)));
    EXPECT_STREQ(name, "kept");
    FECustomizationRecord *record = stable.CreateNewCustomizationRecord();
    ASSERT_NE(record, nullptr);
    // The car refers to its record by handle, not by pointer. Setting it is enough to make the
    // calls refused above succeed.
    car->Customization = record->Handle;
    EXPECT_TRUE(car->SetActiveBlueprint(BLUEPRINT2));
    EXPECT_EQ(car->GetActiveBlueprint(), BLUEPRINT2);
    // A number past the last blueprint is refused through the car as well, and the active one
    // stays.
    EXPECT_FALSE(car->SetActiveBlueprint(BLUEPRINT_MAX));
    EXPECT_EQ(car->GetActiveBlueprint(), BLUEPRINT2);
    // Written on the record and read through the car, which shows that the car looks the value up
    // and keeps no copy of its own.
    record->SetRideHeight(BLUEPRINT3, 0.75f);
    EXPECT_EQ(car->GetRideHeight(BLUEPRINT3), 0.75f);
    record->SetBlueprintUsed(BLUEPRINT2, true);
    record->SetBlueprintLocked(BLUEPRINT2, true);
    EXPECT_TRUE(car->IsBlueprintUsed(BLUEPRINT2));
    EXPECT_TRUE(car->GetBlueprintLocked(BLUEPRINT2));
    // The blueprint was locked just above, and clearing it still succeeds and takes its used mark
    // away. The lock does not hold ClearBlueprint back.
    EXPECT_TRUE(car->ClearBlueprint(BLUEPRINT2));
    EXPECT_FALSE(car->IsBlueprintUsed(BLUEPRINT2));
    EXPECT_TRUE(car->GetBlueprintName(BLUEPRINT2, name, sizeof(name)));
    // The record's links go with it: a later test may take the same slot.
    car->Customization = 255;
    stable.Default();
}

TEST(CareerRecord, HeatImpoundInfractionsAndBlueprintStatistics) {
    FECareerRecord career;
    career.SetVehicleHeat(2.5f);
    EXPECT_EQ(career.GetVehicleHeat(), 2.5f);
    EXPECT_EQ(career.GetCostToReduceHeat(), 1000);
    career.UnservedInfractions.Reckless = 3;
    career.ServedInfractions.Reckless = 1;
    career.ServedInfractions.OffRoad = 2;
    // The first argument is a type bit, 4 for Reckless and 128 for OffRoad, and the flag picks
    // unserved (true) or served (false). A value of 3 has two bits set, matches no single type and
    // counts as 0.
    EXPECT_EQ(career.GetNumInfraction(4, true), 3);
    EXPECT_EQ(career.GetNumInfraction(4, false), 1);
    EXPECT_EQ(career.GetNumInfraction(128, false), 2);
    EXPECT_EQ(career.GetNumInfraction(3, false), 0) << "not one type bit";

    FEImpoundData impound;
    EXPECT_EQ(impound.GetMaxBusted(), 3);
    EXPECT_EQ(impound.GetTimesBusted(), 0);
    // Two increments stay below the maximum of 3, so both are counted.
    impound.IncTimesBusted();
    impound.IncTimesBusted();
    EXPECT_EQ(impound.GetTimesBusted(), 2);

    FEBlueprintStats stats{};
    // Seeded with a plain Set so that SetIfLesser has a known time to beat: 14.0 is slower and
    // ignored, 11.5 replaces 12.0.
    stats.Set(FEBlueprintStats::DragFastestQuarterMile, 12.0f);
    stats.SetIfLesser(FEBlueprintStats::DragFastestQuarterMile, 14.0f);
    EXPECT_EQ(stats.Get(FEBlueprintStats::DragFastestQuarterMile), 12.0f);
    stats.SetIfLesser(FEBlueprintStats::DragFastestQuarterMile, 11.5f);
    EXPECT_EQ(stats.Get(FEBlueprintStats::DragFastestQuarterMile), 11.5f);
    // The braces zeroed the statistics, so the first 3.0 is greater and is taken, while 2.0 is
    // not.
    stats.SetIfGreater(FEBlueprintStats::DragLongestWheelie, 3.0f);
    stats.SetIfGreater(FEBlueprintStats::DragLongestWheelie, 2.0f);
    EXPECT_EQ(stats.Get(FEBlueprintStats::DragLongestWheelie), 3.0f);
    const FEBlueprintStats before = stats;
    // Indices 4 and -1 fall on either side of the valid range. Writes there are dropped, which the
    // byte compare confirms for the whole struct, and a read gives 0.
    stats.Set(4, 9.0f);
    stats.SetIfGreater(-1, 9.0f);
    EXPECT_EQ(std::memcmp(&stats, &before, sizeof(stats)), 0) << "outside Content";
    EXPECT_EQ(stats.Get(4), 0.0f);
}

// The element as the career file holds it: the packed value, then one word
// with the carbon bit at bit 0 and the next element above it.
TEST(CarPartPool, AnElementIsStoredAsTheFileHoldsIt) {
    FECarPartRecord e(0x123, 1);
    e.SetNextElement(5);
    uint8_t bytes[4];
    std::memcpy(bytes, &e, 4);
    // The value 0x123 is stored low byte first, as 0x23 0x01. The second word is the next element
    // shifted past the carbon bit: 5 * 2 + 1 = 11, or 0x0B. Changing the field order or widths
    // would break this layout.
    EXPECT_EQ(bytes[0], 0x23);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x0B);
    EXPECT_EQ(bytes[3], 0x00);
    FECarPartRecord copy;
    // The link is set to 9 before the assignment, so it can be told from the 5 that e carries.
    // Value and carbon are copied but the link is not, so filling an element leaves its chain
    // intact.
    copy.SetNextElement(9);
    copy = e;
    EXPECT_EQ(copy.mValue, 0x123);
    EXPECT_EQ(copy.mCarbon, 1);
    EXPECT_EQ(copy.mNextElement, 9) << "assignment keeps the link";
    FECarPartRecord free;
    EXPECT_TRUE(free.IsDefault());
    // A default element links to kEnd, so on its own it already forms a properly ended list.
    EXPECT_EQ(free.GetNextElement(), FECarPartRecord::kEnd);
}

} // namespace
