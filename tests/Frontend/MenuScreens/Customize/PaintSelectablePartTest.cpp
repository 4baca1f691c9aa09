// Paint choices on a customised coupe whose body swatch slot lists a colour
// of three kits and one the part packs lack, with a finish group that has a
// price and mirror slots holding parts of the same names: the factors of
// the steps, listing, price and inventory, unique ids, installs into the
// record (the mirrors painted alike) and the ride, areas without a paint
// slot, and the colour the paint screens start from.

#include "tests/Frontend/MenuScreens/Customize/CustomizedCar.hpp"

#include "Frontend/MenuScreens/Customize/SelectableParts/GroupSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"
#include "World/RideInfo.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Runs paint parts over a small in-memory database and checks what they list, cost, identify as
// and write. The Paints fixture hands the database text to the customised-car fixture; Listed asks
// for a slot's paints, and Red picks one of them and gives it the gloss group and two steps before
// a test installs it. Results are read back from the stored record, from a RideInfo or through the
// manager's preview lookup. The customise manager, the carts and the career switch are globals, so
// the tests that disturb them do it last or put the old value back.
extern int g_bTestCareerCustomization;

namespace {

using CustomizedCar::PartCollection;

// The mirror parts carry the names RED and GLOSS but are collections of their own, so a test can
// tell a part found by name in the mirror slot from the body's part reused. Only blue names art,
// and it is the one swatch the listing test expects to be invalid. The roof scoop slot lists red,
// so its refusal cannot come from an empty slot.
std::string PaintDatabase() {
    // A slot row is a count, that many part references and the slot's name as text. A part's kit
    // range is inclusive: red with 0 to 2 gives three paints and blue with 0 to 0 gives one. The
    // third value of the gloss row is the price, 700.
    return R"(type CCarSlotEntry 12 refs text
type FEPartData 68 u32 u32 i32 u8 u8 u8 u8 u32 u32 u32 u32 u32 u32 u8 u8 u8 u8 u32 u32 u32 u32 u32 text
class part_fedata
field 0x3EF64943 FEPartData array
class car_part layout 12
field fe_data Attrib::RefSpec layout 0
field name char*
field kit_min int
field kit_max int
field art Attrib::RefSpec
class part_art
field lod_min int
class car_parts
field BODY_PAINT_SWATCH CCarSlotEntry
field BODY_PAINT_GROUP CCarSlotEntry
field SIDE_MIRROR_PAINT_SWATCH CCarSlotEntry
field SIDE_MIRROR_PAINT_GROUP CCarSlotEntry
field ROOF_SCOOP_PAINT_SWATCH CCarSlotEntry
collection part_art plain
lod_min 0
collection part_fedata gloss_data
0x3EF64943 0x600D 0 700 1 0 0 0 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 GLOSS
collection car_part red
name RED
kit_min 0
kit_max 2
collection car_part blue
name BLUE
kit_min 0
kit_max 0
art part_art plain
collection car_part gloss
fe_data part_fedata gloss_data
name GLOSS
kit_min 0
kit_max 0
collection car_part mirror_red
name RED
kit_min 0
kit_max 2
collection car_part mirror_gloss
name GLOSS
kit_min 0
kit_max 0
collection car_parts coupe
BODY_PAINT_SWATCH 2 car_part red car_part blue BODY_PAINT_SWATCH
BODY_PAINT_GROUP 1 car_part gloss BODY_PAINT_GROUP
SIDE_MIRROR_PAINT_SWATCH 1 car_part mirror_red SIDE_MIRROR_PAINT_SWATCH
SIDE_MIRROR_PAINT_GROUP 1 car_part mirror_gloss SIDE_MIRROR_PAINT_GROUP
ROOF_SCOOP_PAINT_SWATCH 1 car_part red ROOF_SCOOP_PAINT_SWATCH
)";
}

class Paints : public CustomizedCar::Fixture {
protected:
    Paints() : Fixture(PaintDatabase()) {}
    // The body paints of the swatch slot as listed.
    std::vector<std::unique_ptr<PaintSelectablePart>> Listed(CAR_SLOT_ID slot) {
        // The elements come back as raw pointers, so they move into unique_ptrs that free them
        // when the caller is done. Their order is kept, because Red picks by position.
        bTList<PaintSelectablePart> list;
        PaintSelectablePart::GetPartsList(slot, list);
        std::vector<std::unique_ptr<PaintSelectablePart>> out;
        // RemoveHead unlinks an element before the unique_ptr takes it, so list and vector do not
        // hold the same element, and the loop ends when the list is empty.
        while (!list.IsEmpty())
            out.emplace_back(list.RemoveHead());
        return out;
    }
    // A body paint of red at a kit in the gloss group.
    std::unique_ptr<PaintSelectablePart> Red(uint16_t kit, uint8_t s = 0, uint8_t b = 0) {
        // Red's kits are listed first and in order, so the index equals the kit: 0, 1 and 2 are
        // red, while 3 would be blue.
        std::vector<std::unique_ptr<PaintSelectablePart>> all = Listed(CARSLOTID_BODY_PAINT_SWATCH);
        EXPECT_GT(all.size(), kit);
        // EXPECT_GT only records a failure and goes on, so the size is tested again before
        // indexing. Callers check for the null this returns.
        if (all.size() <= kit)
            return nullptr;
        std::unique_ptr<PaintSelectablePart> p = std::move(all[kit]);
        bTList<PaintSelectablePart> groups;
        PaintSelectablePart::GetPartsList(CARSLOTID_BODY_PAINT_GROUP, groups);
        EXPECT_FALSE(groups.IsEmpty());
        // The group part belongs to the list's first element, so it is handed over before the
        // elements are deleted below.
        if (!groups.IsEmpty())
            p->SetGroup(CARSLOTID_BODY_PAINT_GROUP, *groups.GetHead()->GetPart());
        groups.DeleteAllElements();
        p->SetSaturation(s);
        p->SetBrightness(b);
        return p;
    }
};

TEST(PaintFactors, StepsRunFromFullToNothing) {
    // The values follow 1 - step/13 for saturation and 1 - step/8 for brightness. Step 4 gives
    // 9/13 and 0.5; step 13 gives 0 and 1 - 1.625 = -0.625, so brightness runs on below zero after
    // step 8.
    const struct {
        uint8_t step;
        float saturation, brightness;
    } cases[] = {
        {0, 1.0f, 1.0f}, {13, 0.0f, -0.625f}, {8, 1.0f - 8.0f / 13.0f, 0.0f}, {4, 1.0f - 4.0f / 13.0f, 0.5f}};
    for (const auto &c : cases) {
        EXPECT_NEAR(PaintSelectablePart::SaturationFactor(c.step), c.saturation, 1e-6f) << int(c.step);
        EXPECT_NEAR(PaintSelectablePart::BrightnessFactor(c.step), c.brightness, 1e-6f) << int(c.step);
    }
    // The zero points are compared exactly, since the tolerance above would let a tiny remainder
    // pass.
    EXPECT_EQ(PaintSelectablePart::SaturationFactor(13), 0.0f);
    EXPECT_EQ(PaintSelectablePart::BrightnessFactor(8), 0.0f);
}

TEST(PaintSlots, ElevenSwatchSlotsHaveAPaintSlot) {
    // A result of -1 means the slot has no paint slot. That holds for a group slot, for the roof
    // scoop and whole-wheel swatches, and for the end value CARSLOTID_NUM.
    const struct {
        CAR_SLOT_ID slot;
        int paint;
    } cases[] = {{CARSLOTID_BODY_PAINT_SWATCH, 0},   {CARSLOTID_WHEEL_SPOKE_REAR_PAINT_SWATCH, 2},
                 {CARSLOTID_HOOD_PAINT_SWATCH, 7},   {CARSLOTID_WINDOW_TINT_SWATCH, 10},
                 {CARSLOTID_BODY_PAINT_GROUP, -1},   {CARSLOTID_ROOF_SCOOP_PAINT_SWATCH, -1},
                 {CARSLOTID_WHEEL_PAINT_SWATCH, -1}, {CARSLOTID_NUM, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(PaintSelectablePart::MapCarSlotToPaintSlot(c.slot), c.paint) << c.slot;
    // Counting over the whole enum, end value included, catches a slot mapped by mistake that the
    // table above does not name. The test is >= 0 because 0 is the body's own paint slot.
    int mapped = 0;
    for (int s = 0; s <= CARSLOTID_NUM; ++s)
        mapped += PaintSelectablePart::MapCarSlotToPaintSlot(static_cast<CAR_SLOT_ID>(s)) >= 0;
    EXPECT_EQ(mapped, 11);
}

TEST_F(Paints, EveryKitOfEverySwatchIsListedFoundOrNot) {
    std::vector<std::unique_ptr<PaintSelectablePart>> all = Listed(CARSLOTID_BODY_PAINT_SWATCH);
    // Fatal, because the checks below index up to 3.
    ASSERT_EQ(all.size(), 4u) << "red's three kits and blue's one";
    for (uint16_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(all[k]->GetPart()->isValid) << k;
        EXPECT_EQ(all[k]->GetPart()->kitNum, k);
        EXPECT_EQ(all[k]->GetPart()->partAttributes.get(), PartCollection("red"));
        EXPECT_EQ(all[k]->GetSlotId(), CARSLOTID_BODY_PAINT_SWATCH);
    }
    EXPECT_FALSE(all[3]->GetPart()->isValid) << "blue is not in the packs, yet offered";
    // An id of 0 stands for no id. This part has no group either, and a valid part without a group
    // also gets 0 in the next test.
    EXPECT_EQ(all[3]->GetUniquePartID(), 0u);
    // Comes last because the listing works from the manager's car; with the manager off and the
    // car cleared the list must be empty.
    gCarCustomizeManager.DeActivate();
    gCarCustomizeManager.TuningCar = nullptr;
    EXPECT_TRUE(Listed(CARSLOTID_BODY_PAINT_SWATCH).empty()) << "no customised car";
}

TEST_F(Paints, AreFreeInEveryModeNeverOwnedAndNamedByTheirSteps) {
    std::unique_ptr<PaintSelectablePart> red = Red(1, 3, 2);
    ASSERT_TRUE(red);
    ASSERT_NE(red->GetFEPartData(), nullptr) << "the group's data";
    // The group's data does hold a price, so the 0 expected below is a decision of GetPrice and
    // not a missing value.
    EXPECT_EQ(red->GetFEPartData()->price, 700);
    // The switch is global and outlives the test, so it is put back after both modes have been
    // tried.
    const int saved = g_bTestCareerCustomization;
    for (int career : {0, 1}) {
        g_bTestCareerCustomization = career;
        EXPECT_EQ(red->GetPrice(), 0) << career;
    }
    g_bTestCareerCustomization = saved;
    EXPECT_TRUE(red->Install(mRecord, BLUEPRINT1));
    // Neither the swatch nor its group may enter the inventory, even after an install that
    // succeeded.
    EXPECT_FALSE(mRecord->IsPartInInventory(red->GetPart()));
    EXPECT_FALSE(mRecord->IsPartInInventory(&red->GetGroup()));

    const uint32_t id = red->GetUniquePartID();
    EXPECT_NE(id, 0u);
    // Red builds a new object from a new listing on each call, so equal ids must come from part,
    // group and steps and not from the object's address. The two calls after it change one step
    // each and must change the id.
    EXPECT_EQ(Red(1, 3, 2)->GetUniquePartID(), id);
    EXPECT_NE(Red(1, 3, 3)->GetUniquePartID(), id) << "brightness alone";
    EXPECT_NE(Red(1, 4, 2)->GetUniquePartID(), id);
    // Same part and slot as red but no SetGroup call, so the missing group alone brings the id to
    // 0.
    PaintSelectablePart ungrouped(*red->GetPart(), CARSLOTID_BODY_PAINT_SWATCH);
    EXPECT_EQ(ungrouped.GetUniquePartID(), 0u);
    EXPECT_EQ(red->GetCategoryHash(), red->GetHALIDHash());
    std::unique_ptr<ISelectablePart> copy(red->CopyPart());
    EXPECT_EQ(copy->GetUniquePartID(), id) << "a copy keeps group and steps";
}

TEST_F(Paints, InstallWritesSwatchGroupAndStepsAndPaintsTheSecondAreaAlike) {
    std::unique_ptr<PaintSelectablePart> red = Red(2, 5, 1);
    ASSERT_TRUE(red);
    // With second slots set, one Install also paints the mirrors. The part for them is looked up
    // by name and kit in the mirror slot, so RED at kit 2 becomes mirror_red at kit 2.
    red->SetSecondPaintSlots(CARSLOTID_SIDE_MIRROR_PAINT_SWATCH, CARSLOTID_SIDE_MIRROR_PAINT_GROUP);
    ASSERT_TRUE(red->Install(mRecord, BLUEPRINT2));
    DBCarPart swatch{}, group{}, mirror{}, mirrorGroup{};
    ASSERT_TRUE(mRecord->GetInstalledPart(CARSLOTID_BODY_PAINT_SWATCH, BLUEPRINT2, swatch));
    EXPECT_TRUE(swatch == *red->GetPart());
    ASSERT_TRUE(mRecord->GetInstalledPart(CARSLOTID_BODY_PAINT_GROUP, BLUEPRINT2, group));
    EXPECT_EQ(group.partAttributes.get(), PartCollection("gloss"));
    ASSERT_TRUE(mRecord->GetInstalledPart(CARSLOTID_SIDE_MIRROR_PAINT_SWATCH, BLUEPRINT2, mirror));
    EXPECT_EQ(mirror.partAttributes.get(), PartCollection("mirror_red"));
    EXPECT_EQ(mirror.kitNum, 2) << "the same kit";
    ASSERT_TRUE(mRecord->GetInstalledPart(CARSLOTID_SIDE_MIRROR_PAINT_GROUP, BLUEPRINT2, mirrorGroup));
    EXPECT_EQ(mirrorGroup.partAttributes.get(), PartCollection("mirror_gloss"));
    // Paint slot 0 is the body's and 8 the second area's. Both must hold 5 and 1, which differ
    // from the zeros the outputs start with, so a value left unwritten is noticed.
    for (int paint : {0, 8}) {
        uint8_t s = 0, b = 0;
        ASSERT_TRUE(mRecord->GetPaintSV(BLUEPRINT2, paint, s, b));
        EXPECT_EQ(s, 5) << paint;
        EXPECT_EQ(b, 1) << paint;
    }
    // The same lookup can be asked for without installing; a null output is refused.
    FeCust::ColourPartData second;
    ASSERT_TRUE(red->GetSecondaryColourPartData(&second));
    EXPECT_EQ(second.hue.partAttributes.get(), PartCollection("mirror_red"));
    EXPECT_EQ(second.group.partAttributes.get(), PartCollection("mirror_gloss"));
    EXPECT_EQ(second.s, 5);
    EXPECT_FALSE(red->GetSecondaryColourPartData(nullptr));
    std::unique_ptr<PaintSelectablePart> equivalent(
        red->GetEquivalentPart(CARSLOTID_SIDE_MIRROR_PAINT_SWATCH, CARSLOTID_SIDE_MIRROR_PAINT_GROUP));
    EXPECT_EQ(equivalent->GetPart()->partAttributes.get(), PartCollection("mirror_red"));
    EXPECT_EQ(equivalent->GetBrightness(), 1);

    // A ride takes no blueprint, so this overload has only the ride to fill, again with both
    // areas.
    RideInfo ride;
    ride.Init(mCar->GetType(), CarRenderUsage_Player, 0, 0, 0, nullptr);
    EXPECT_TRUE(red->Install(&ride));
    ASSERT_NE(ride.GetPart(CARSLOTID_BODY_PAINT_SWATCH), nullptr);
    EXPECT_EQ(ride.GetPart(CARSLOTID_BODY_PAINT_SWATCH)->partAttributes.get(), PartCollection("red"));
    ASSERT_NE(ride.GetPart(CARSLOTID_SIDE_MIRROR_PAINT_SWATCH), nullptr);
    EXPECT_EQ(ride.GetPart(CARSLOTID_SIDE_MIRROR_PAINT_SWATCH)->partAttributes.get(),
              PartCollection("mirror_red"));
}

TEST_F(Paints, AnAreaWithoutAPaintSlotInstallsNothing) {
    std::unique_ptr<PaintSelectablePart> red = Red(0);
    ASSERT_TRUE(red);
    // The part is valid and the next line gives it a group, so the only reason left to refuse is
    // that the roof scoop maps to -1.
    PaintSelectablePart scoop(*red->GetPart(), CARSLOTID_ROOF_SCOOP_PAINT_SWATCH);
    scoop.SetGroup(CARSLOTID_BODY_PAINT_GROUP, red->GetGroup());
    EXPECT_FALSE(scoop.Install(mRecord, BLUEPRINT1));
    DBCarPart none{};
    // A lookup that fails and one that returns an invalid part both count as not installed.
    EXPECT_FALSE(mRecord->GetInstalledPart(CARSLOTID_ROOF_SCOOP_PAINT_SWATCH, BLUEPRINT1, none) &&
                 none.isValid);
    // Only the gloss group would prove a partial install; another part in that slot is accepted.
    EXPECT_FALSE(mRecord->GetInstalledPart(CARSLOTID_BODY_PAINT_GROUP, BLUEPRINT1, none) &&
                 none.partAttributes.get() == PartCollection("gloss"));
    RideInfo ride;
    EXPECT_FALSE(scoop.Install(&ride));
    EXPECT_EQ(ride.GetPart(CARSLOTID_ROOF_SCOOP_PAINT_SWATCH), nullptr);
    EXPECT_EQ(ride.GetPart(CARSLOTID_BODY_PAINT_GROUP), nullptr);
    EXPECT_FALSE(red->Install(static_cast<FECustomizationRecord *>(nullptr), BLUEPRINT1));
    PaintSelectablePart ungrouped(*red->GetPart(), CARSLOTID_BODY_PAINT_SWATCH);
    EXPECT_FALSE(ungrouped.Install(&ride)) << "a ride needs the group";
}

// The paint screens start from the body group being previewed, then the
// previewed paint, the cart's, and the stored paint.
TEST_F(Paints, ThePreviewPaintComesFromGroupTopCartThenRecord) {
    // Each source gets its own saturation and kit, so the pair names the source: 2 and 0 for the
    // record, 4 and 1 for the cart, 6 and 2 for the previewed paint, 9 and 1 for the group. They
    // are added from the weakest up, and each new one must win over those before it.
    std::unique_ptr<PaintSelectablePart> stored = Red(0, 2, 2);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->Install(mRecord, BLUEPRINT1));
    auto from = [&] {
        FeCust::ColourPartData data;
        // 99 is not used by any source, so an output left unfilled cannot pass for a real paint.
        data.s = 99;
        EXPECT_TRUE(gCarCustomizeManager.GetPreviewPaint(CARSLOTID_BODY_PAINT_SWATCH,
                                                         CARSLOTID_BODY_PAINT_GROUP, &data, PLAYER_1));
        return std::pair<int, int>(data.s, data.hue.kitNum);
    };
    EXPECT_EQ(from(), std::make_pair(2, 0)) << "the record";
    // release gives the raw pointer away; this test does not delete the part itself.
    ShoppingCart::sCarts[PLAYER_1].AddPartToCart(Red(1, 4, 0).release(), true);
    EXPECT_EQ(from(), std::make_pair(4, 1)) << "the cart";
    gCarCustomizeManager.PushPart(Red(2, 6, 0).release(), PLAYER_1);
    EXPECT_EQ(from(), std::make_pair(6, 2)) << "the previewed paint";
    auto *group = new GroupSelectablePart(0xB398F39Au);
    // The group is given a plain pointer while this unique_ptr keeps the paint, so the paint must
    // outlive the group's time on the preview stack, which is cleared below.
    std::unique_ptr<PaintSelectablePart> grouped = Red(1, 9, 0);
    group->AddPart(grouped.get());
    gCarCustomizeManager.PushPart(group, PLAYER_1);
    EXPECT_EQ(from(), std::make_pair(9, 1)) << "the body group on top";
    FeCust::ColourPartData untouched;
    EXPECT_FALSE(gCarCustomizeManager.GetPreviewPaint(CARSLOTID_BODY_PAINT_SWATCH, CARSLOTID_BODY_PAINT_GROUP,
                                                      nullptr, PLAYER_1));
    // Stack, carts and manager are emptied in turn so that no source is left; the lookup must then
    // fail without touching the output.
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
    ShoppingCart::ClearAllCarts();
    gCarCustomizeManager.DeActivate();
    gCarCustomizeManager.TuningCar = nullptr;
    untouched.s = 77;
    EXPECT_FALSE(gCarCustomizeManager.GetPreviewPaint(CARSLOTID_BODY_PAINT_SWATCH, CARSLOTID_BODY_PAINT_GROUP,
                                                      &untouched, PLAYER_1));
    EXPECT_EQ(untouched.s, 77) << "no record: left as it was";
}

} // namespace
