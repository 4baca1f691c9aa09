// Parts tied to an easter egg are offered only while the egg is unlocked.
#include <gtest/gtest.h>

#include "AttribSys/AttribSys.hpp"
#include "Database/CarDatabaseSupport.hpp"
#include "Database/DataLogic/EasterEggs.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "Misc/Startup.hpp"
#include "World/RideInfo.hpp"

#include <memory>
#include <string>
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarPartDatabase.hpp"

namespace {

// Three parts are written into an in-memory car-info image, loaded, and put to CheckOnlineParts
// twice, before and after egg 2 is unlocked. The order of the AddPart calls fixes the indices used
// below: parts[0] carries the egg's value, parts[1] another value under the same key, and parts[2]
// a different key altogether. Between them they show that the key and the value must both match
// before a part is held back.
TEST(SelectableParts, AnEggsPartIsOfferedOnlyWhileItsEggIsUnlocked) {
    using CarInfoWriter::PartPack;
    PartPack pack;
    const uint8_t type = pack.AddTypeName(bStringHash("vantor"));
    const uint32_t key = bStringHash("VINYLLANGUAGEHASH");
    pack.AddPart(type, pack.AddAttributeList({{key, 0x3A2AA062u}})); // egg 2's
    pack.AddPart(type, pack.AddAttributeList({{key, 0x12345678u}}));
    pack.AddPart(type, pack.AddAttributeList({{bStringHash("X"), 1}}));
    ChunkWriter w;
    CarInfoWriter::AddCarTypeChunk(w,
                                   {CarInfoWriter::MakeCarType("vantor", CAR_USAGE_TYPE_RACING, "Racing")});
    CarInfoWriter::AddSlotTypeChunk(w, CarInfoWriter::OwnTypeSlotRows(), {});
    pack.Write(w);
    // The global parts table is read after this load, and the loaded object stays in scope for as
    // long as the test uses the table.
    LoadedCarInfo info(w.Bytes());
    DBCarPart *parts = CarPartPartsTable;
    ASSERT_NE(parts, nullptr);

    // The egg table is a global shared with other tests, so it is cleared before the first check;
    // an unlock left over from elsewhere would make the locked case fail.
    gEasterEggs.ResetTable();
    EXPECT_FALSE(ISelectablePart::CheckOnlineParts(&parts[0])) << "egg 2 is locked";
    EXPECT_TRUE(ISelectablePart::CheckOnlineParts(&parts[1])) << "not an egg's value";
    EXPECT_TRUE(ISelectablePart::CheckOnlineParts(&parts[2])) << "no such attribute";
    // A null part is refused, unlike a part that merely has no egg attribute.
    EXPECT_FALSE(ISelectablePart::CheckOnlineParts(nullptr));
    gEasterEggs.SetUnlockedField(2, true);
    EXPECT_TRUE(ISelectablePart::CheckOnlineParts(&parts[0]));
    // Clears the unlock of egg 2 again so that it does not reach tests run later in the same
    // process.
    gEasterEggs.ResetTable();
}

} // namespace

// A part's front-end data per kit from its collection's layout reference:
// prices, tiers, names (carbon and nameless) and race modes; the tier-4
// lock; an entry the list lacks reads as zeros.
namespace {

// Sample data for the front-end test below. The hood's list has three rows, STOCK, SPORT and
// ELITE, and a part's kit number picks the row. Within a row the first two numbers are the plain
// and the carbon name, the third is the price and the fourth the tier: SPORT reads as nameless,
// 0x333, 500, 1. The collection "bare" sets no fe_data, which gives the test a part without any
// front-end data. A change to the number of columns in the type line must be made in all three
// rows too.
std::string PartDataDatabase() {
    return R"(type FEPartData 68 u32 u32 i32 u8 u8 u8 u8 u32 u32 u32 u32 u32 u32 u8 u8 u8 u8 u32 u32 u32 u32 u32 text
class part_fedata
field 0x3EF64943 FEPartData array
class car_part layout 12
field fe_data Attrib::RefSpec layout 0
field name char*
field kit_min int
field kit_max int
collection part_fedata hood_data
0x3EF64943 0x111 0x222 0 0 0 0 0 1 1 1 1 7 8 0 0 0 0 0 0 0 9 0 STOCK 0xFFFFFFFF 0x333 500 1 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 SPORT 0x444 0x555 9000 4 0 0 0 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 ELITE
collection car_part hood
fe_data part_fedata hood_data
name HOOD
kit_min 0
kit_max 2
collection car_part bare
name BARE
)";
}

} // namespace

TEST(SelectableParts, FrontEndDataGivesPricesTiersNamesAndModes) {
    CarDatabase::Loaded db{PartDataDatabase()};
    ASSERT_TRUE(db.Ok()) << db.mError;
    const Attrib::Collection *hood =
        Attrib::FindCollection(Attrib::StringToKey("car_part"), Attrib::StringToKey("hood"));
    ASSERT_NE(hood, nullptr);
    // Builds a fresh handle for a kit of a given collection. The handle starts zeroed, so
    // validity, collection and kit number are the only things that set one part apart from another
    // here.
    auto part = [&](uint16_t kit, const Attrib::Collection *c) {
        DBCarPart p{};
        p.isValid = 1;
        p.partAttributes.set(c);
        p.kitNum = kit;
        return StandardSelectablePart(p, CARSLOTID_HOOD);
    };
    struct Case {
        uint16_t kit;
        int price, tier;
        uint32_t name;
        bool unlocked, drift;
    };
    const Case cases[] = {
        {0, 0, 0, 0x111, true, true},                             // stock
        {1, 500, 1, ISelectablePart::kNamelessPart, true, false}, // nameless, grip only
        {2, 9000, 4, 0x444, false, true},                         // locked until owned
        {3, 0, 0, ISelectablePart::kNamelessPart, true, false},   // past the list: zeros
    };
    // The customize manager is a global; it is deactivated first so that the lock answers below do
    // not depend on a state left by another test.
    gCarCustomizeManager.DeActivate();
    for (const Case &c : cases) {
        StandardSelectablePart p = part(c.kit, hood);
        // Kit 3 lies past the three rows and still yields a non-null pointer, to an entry of
        // zeros. Null is kept for a part whose collection has no data at all, as checked further
        // down.
        ASSERT_NE(p.GetFEPartData(), nullptr) << c.kit;
        EXPECT_EQ(p.GetTier(), c.tier) << c.kit;
        // Being stock follows from tier 0, so kit 3 with its zeroed entry counts as stock as well.
        EXPECT_EQ(p.GetIsStock(), c.tier == 0);
        EXPECT_EQ(p.GetPrice(), c.price) << c.kit;
        // The name is compared just for the kits that have a row; the table's name for kit 3 is
        // not used.
        if (c.kit != 3) {
            EXPECT_EQ(p.GetHALIDHash(), c.name) << c.kit;
        }
        EXPECT_EQ(p.GetIsUnlocked(), c.unlocked) << c.kit;
        EXPECT_EQ(p.IsValidForMode(BLUEPRINT_DRIFT), c.drift) << c.kit;
        // A mode value of 7 is refused for every kit, including the stock and elite rows, which
        // accept drift.
        EXPECT_FALSE(p.IsValidForMode(static_cast<BluePrintType>(7)));
    }
    // The stock row stores 7, 8 and 9 for brand, logo and detail. Three different numbers make a
    // mix-up of the columns show.
    StandardSelectablePart stock = part(0, hood);
    EXPECT_EQ(stock.GetBrandNameHash(), 7u);
    EXPECT_EQ(stock.GetLogoHash(), 8u);
    EXPECT_EQ(stock.GetDetailHash(), 9u);
    stock.SetCarbon(true);
    EXPECT_EQ(stock.GetHALIDHash(), 0x222u) << "the carbon variant's name";
    // Everything unlocked opens the tier-4 part.
    StandardSelectablePart elite = part(2, hood);
    // Kit 2 was locked in the loop above, so the global switch is what opens it here. The old
    // value is put back afterwards; EXPECT does not leave the function on failure, so the restore
    // still runs.
    const int saved = AllContentUnlocked;
    AllContentUnlocked = 1;
    EXPECT_TRUE(elite.GetIsUnlocked());
    AllContentUnlocked = saved;
    // A part whose collection names no data keeps its neutral answers.
    const Attrib::Collection *bare =
        Attrib::FindCollection(Attrib::StringToKey("car_part"), Attrib::StringToKey("bare"));
    StandardSelectablePart plain = part(0, bare);
    EXPECT_EQ(plain.GetFEPartData(), nullptr);
    EXPECT_EQ(plain.GetPrice(), 0);
    EXPECT_EQ(plain.GetBrandNameHash(), 0u);
    // Two handles of one choice are equal, a different kit is not.
    StandardSelectablePart a = part(1, hood), b = part(1, hood), other = part(2, hood);
    // The two handles are separate objects, so equality has to come from what they hold and not
    // from their addresses.
    EXPECT_TRUE(a.IsEqualTo(&b));
    EXPECT_FALSE(a.IsEqualTo(&other));
}

// A part's sculpt cameras per region come from its front-end data's lists,
// within each list's length.
TEST(SelectableParts, SculptCamerasComeFromTheListsWithinTheirLengths) {
    // The three "words" columns each start with their own count: "2 0xA1 0xA2" is a list of two
    // keys, "1 0xB1" a list of one and "0" an empty list. The bytes "2 1 0" before them repeat
    // these lengths and must be kept in step with the lists.
    CarDatabase::Loaded db{
        R"(type FEPartData 68 u32 u32 i32 u8 u8 u8 u8 u32 u32 u32 u32 u32 u32 u8 u8 u8 u8 words words words u32 u32 text
class part_fedata
field 0x3EF64943 FEPartData array
class car_part layout 12
field fe_data Attrib::RefSpec layout 0
field name char*
collection part_fedata hood_data
0x3EF64943 0x111 0x222 0 0 0 0 0 1 1 1 1 7 8 2 1 0 0 2 0xA1 0xA2 1 0xB1 0 9 0 STOCK
collection car_part hood
fe_data part_fedata hood_data
name HOOD
)"};
    ASSERT_TRUE(db.Ok()) << db.mError;
    DBCarPart handle{};
    handle.isValid = 1;
    handle.partAttributes.set(
        Attrib::FindCollection(Attrib::StringToKey("car_part"), Attrib::StringToKey("hood")));
    // Most cases below expect key 0, which a failed lookup could also produce, so a missing
    // collection stops the test here.
    ASSERT_NE(handle.partAttributes.get(), nullptr);
    AutosculptSelectablePart part(handle, CARSLOTID_HOOD);
    // Key 0 stands for no camera. The cases probe one past the end of a list of two (0, 2) and of
    // a list of one (1, 1), the empty list (2, 0), a negative index, and regions on both sides of
    // 0 to 2.
    const struct {
        int region, index;
        uint32_t key;
    } cases[] = {
        {0, 0, 0xA1}, {0, 1, 0xA2}, {0, 2, 0}, {1, 0, 0xB1}, {1, 1, 0},
        {2, 0, 0},    {0, -1, 0},   {3, 0, 0}, {-1, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(part.GetCameraKey(static_cast<FeCust::SELECTABLE_REGION>(c.region), c.index), c.key)
            << c.region << " " << c.index;
    // A zeroed handle has no collection to read from and must also answer 0.
    DBCarPart none{};
    EXPECT_EQ(AutosculptSelectablePart(none, CARSLOTID_HOOD).GetCameraKey(FeCust::REGION_FRONT_BUMPER, 0),
              0u);
}

// Sculpt regions outside 0 to 2 are ignored; a wide-body kit has one region
// (the front bumper), other kits three; the front tyres' regions map to no
// car region and are never written.
TEST(SelectableParts, SculptRegionsAreGuardedAndMapped) {
    DBCarPart handle{};
    handle.isValid = 1;
    AutosculptSelectablePart hood(handle, CARSLOTID_HOOD);
    EXPECT_EQ(hood.mRegionId, RegionHoods);
    // The 0.5 must survive the two writes that follow. Without the range check, regions 3 and -1
    // would index outside the three stored regions; reading them back gives 0.0, not the 0.7 or
    // 0.9 that was passed in.
    hood.SetSculptZoneAmount(AutoSculptRegion::SculptZone3, 0.5f, FeCust::REGION_FRONT_BUMPER);
    hood.SetSculptZoneAmount(AutoSculptRegion::SculptZone3, 0.7f, static_cast<FeCust::SELECTABLE_REGION>(3));
    hood.SetSculptZoneAmount(AutoSculptRegion::SculptZone3, 0.9f, static_cast<FeCust::SELECTABLE_REGION>(-1));
    EXPECT_EQ(hood.GetSculptZoneAmount(AutoSculptRegion::SculptZone3, FeCust::REGION_FRONT_BUMPER), 0.5f);
    EXPECT_EQ(
        hood.GetSculptZoneAmount(AutoSculptRegion::SculptZone3, static_cast<FeCust::SELECTABLE_REGION>(3)),
        0.0f);
    EXPECT_EQ(
        hood.GetSculptZoneAmount(AutoSculptRegion::SculptZone3, static_cast<FeCust::SELECTABLE_REGION>(-1)),
        0.0f);
    // CopyPart hands back a new object that the caller owns, hence the unique_ptr. The sculpt
    // amounts travel with the copy.
    std::unique_ptr<ISelectablePart> copy(hood.CopyPart());
    EXPECT_EQ(copy->GetSculptZoneAmount(AutoSculptRegion::SculptZone3, FeCust::REGION_FRONT_BUMPER), 0.5f);

    // Both kits sit in the body slot and differ in their material flags alone, so the flags decide
    // the number of regions and the mapping. For the wide-body kit even region 2 leads to the
    // front bumper's slot; for the other kit region 2 is the skirt, and region 3 gives RegionNum,
    // the answer for no region.
    DBCarPart wide = handle, kit = handle;
    wide.materialFlags = KIT_TYPE_WIDEBODY;
    kit.materialFlags = KIT_TYPE_AUTOSCULPT;
    AutosculptSelectablePart wideKit(wide, CARSLOTID_BODY), sculptKit(kit, CARSLOTID_BODY);
    EXPECT_EQ(wideKit.GetNumRegionsForThisPart(), 1);
    EXPECT_EQ(wideKit.MapSelectableRegionToRegion(0), RegionFrontBumper);
    EXPECT_EQ(wideKit.MapSelectableRegionToSlot(2), CARSLOTID_BUMPER_FRONT);
    EXPECT_EQ(sculptKit.GetNumRegionsForThisPart(), 3);
    EXPECT_EQ(sculptKit.MapSelectableRegionToRegion(2), RegionSkirtLeft);
    EXPECT_EQ(sculptKit.MapSelectableRegionToRegion(3), RegionNum);
    EXPECT_EQ(sculptKit.GetKitType(), static_cast<uint32_t>(KIT_TYPE_AUTOSCULPT));
    EXPECT_EQ(hood.GetKitType(), 0u);

    AutosculptSelectablePart tyre(handle, CARSLOTID_TIRE_FRONT);
    EXPECT_EQ(tyre.GetNumRegionsForThisPart(), 2);
    EXPECT_EQ(tyre.MapSelectableRegionToRegion(1), RegionNum);
    EXPECT_EQ(tyre.MapSelectableRegionToSlot(1), CARSLOTID_TIRE_REAR);
    RideInfo ride;
    // An amount is set first so that Install has something it could write. The tyre's region maps
    // to RegionNum, which is no valid place to write to, and Install must pass over it and still
    // report success.
    tyre.SetSculptZoneAmount(AutoSculptRegion::SculptZone0, 1.0f, FeCust::REGION_FRONT_TIRE);
    EXPECT_TRUE(tyre.Install(&ride)) << "the regions without a car region are skipped";
    // The reverse mapping folds sides together: the right skirt's slot leads to the one skirt
    // region, whose forward mapping above names the left skirt.
    EXPECT_EQ(AutosculptSelectablePart::MapSlotToSelectableRegion(CARSLOTID_SKIRT_RIGHT),
              FeCust::REGION_SKIRT);
    EXPECT_EQ(AutosculptSelectablePart::MapSlotToSelectableRegion(CARSLOTID_WHEEL_REAR),
              FeCust::REGION_REAR_WHEEL);
    // A stock roof scoop is never really sculptable.
    AutosculptSelectablePart scoop(handle, CARSLOTID_ROOFSCOOP);
    EXPECT_FALSE(scoop.IsReallyAutosculptable());
}
