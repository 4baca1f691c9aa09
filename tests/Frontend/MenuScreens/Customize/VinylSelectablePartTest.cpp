// Vinyl and decal layer choices and the pending layer commands, on a
// customised coupe whose part pack holds vinyls of several groups, makers
// and cars, a decal with colours and one without, and an easter egg's vinyl:
// growing the layer list, refused layers and blueprints, decal colours, the
// black or white decal, rigid vinyls, colour areas, what is listed, and the
// commands' replay, record writes and price.

#include "tests/Frontend/MenuScreens/Customize/CustomizedCar.hpp"

#include "Database/DataLogic/EasterEggs.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylCommandInvoker.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"
#include "Nokra/bStringHash.hpp"
#include "VinylSystem/VinylData.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RideInfo.hpp"

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylLayerManagement.hpp"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRigidGroup = 0xB231A087u; // non-deformable, not colourable
constexpr uint32_t kFixedGroup = 0x37BC5DC1u; // not transformable
constexpr uint32_t kEggVinyl = 0x3A2AA062u;   // easter egg 2's vinyl
constexpr uint32_t kMaker = 0x0BADCAFEu;

// One row becomes one part in VinylCarInfo. A maker of 0 is written as the hash of "GENERIC",
// while other maker values go in unchanged. The car and label values are written as they stand.
struct VinylRow {
    const char *name;
    int group;
    bool decal;
    // The group name decides more than the heading shown. Rows that share kRigidGroup or
    // kFixedGroup answer the colour, move and shear questions differently from the rest, whatever
    // their colour count is.
    uint32_t groupName, maker, car, label;
    // The number of leading colour areas that get a label, from 0 to 4.
    int colours;
};

// flames: two colour areas; stripes of group 19 and 20 are never offered.
const VinylRow kVinyls[] = {
    {"FLAMES", 1, false, 0x1111, 0, 0, 0xF1, 2},
    {"TRIBAL", 2, false, kRigidGroup, 0xFFFFFFFFu, 0, 0xF2, 1},
    {"BADGE", 2, false, kFixedGroup, kMaker, 0xFFFFFFFFu, 0xF3, 0},
    {"STRIPE19", 19, false, 0x1111, 0, 0, 0xF4, 1},
    {"STRIPE20", 20, false, 0x1111, 0, 0, 0xF5, 1},
    {"OTHERMAKER", 1, false, 0x1111, 0x12345, 0, 0xF6, 1},
    {"OTHERCAR", 1, false, 0x1111, 0, 0x999, 0xF7, 1},
    {"EGG", 1, false, 0x1111, 0, 0, kEggVinyl, 1},
    {"STAR", 3, true, 0x2222, 0, 0, 0xF8, 4},
    {"PLATE", 3, true, kRigidGroup, 0, 0, 0xF9, 1}, // a decal that takes no colours
};

// Turns kVinyls into a part pack and hands it to the coupe's car info. The parts carry the type
// name "coupe", and Vinyl() later finds them by the hash of their row's name.
std::vector<uint8_t> VinylCarInfo() {
    CarInfoWriter::PartPack pack;
    const uint8_t type = pack.AddTypeName(bStringHash("coupe"));
    for (const VinylRow &v : kVinyls) {
        std::vector<CarInfoWriter::Attribute> a = {
            {bStringHash("PARTID_UPGRADE_GROUP"),
             CarInfoWriter::PartIdUpgradeGroup(GetCarPartFromSlot(CARSLOTID_VECTORVINYL), 0, v.group)},
            {bStringHash("PART_NAME_BASE_HASH"), bStringHash(v.name)},
            {bStringHash("ISDECAL"), v.decal ? 1u : 0u},
            {bStringHash("GROUPLANGUAGEHASH"), v.groupName},
            {bStringHash("VINYLLANGUAGEHASH"), v.label},
            {0xEBB03E66u, v.maker ? v.maker : bStringHash("GENERIC")},
            {bStringHash("SPECIFICCARNAME"), v.car},
        };
        // Four labels are written for each row, with zero marking an area the vinyl does not have.
        // FLAMES, with two colours, gets 0xC0, 0xC1, 0, 0, and its choice then answers two colour
        // areas.
        for (int c = 0; c < 4; ++c)
            a.push_back({bStringHash(("COLOR" + std::to_string(c) + "LANGUAGEHASH").c_str()),
                         c < v.colours ? 0xC0u + static_cast<uint32_t>(c) : 0u});
        pack.AddPart(type, pack.AddAttributeList(a));
    }
    return CustomizedCar::CoupeCarInfo(&pack);
}

// The coupe's vinyl list (one reference for the slot), the layer price.
std::string VinylDatabase() {
    // The fields that the last collection fills, the layer price and the full-body camera, are
    // declared by Classes() below, so the two texts have to change together. The 150 here is the
    // figure the price test multiplies by the number of layers, and vinyl_hue is the paint the
    // black or white decal is shown in.
    return "type CCarSlotEntry 12 refs text\nclass car_part\nfield name char*\nfield part_type int\n"
           "class car_parts\nfield VECTORVINYL CCarSlotEntry\nfield VINYL_PAINT CCarSlotEntry\n"
           "collection car_part coupe_vinyls\nname VECTORVINYL\npart_type 2\n"
           "collection car_part vinyl_hue\nname VINYL_HUE\n"
           "collection car_parts coupe\nVECTORVINYL 1 car_part coupe_vinyls VECTORVINYL\n"
           "VINYL_PAINT 1 car_part vinyl_hue VINYL_PAINT\n"
           "collection frontend customization\n0xA01FD81A 150\nvinylFullBodyCamera fecameras full_body\n";
}

// Adds to the customised car a vinyl metadata table of its own, put in place of the vinyl
// manager's for the length of one test, and short ways to get at the vinyls by name.
class Vinyls : public CustomizedCar::Fixture {
protected:
    Vinyls() : Fixture(VinylDatabase(), VinylCarInfo(), Classes()) {}
    // The stable's classes, the front end's with its layer price.
    static std::string Classes() {
        std::string c = CarDatabase::Classes();
        // The new fields are inserted right behind this line, so the base text has to contain it
        // word for word, line end included.
        const std::string at = "field performance_detuning_factor float\n";
        c.insert(c.find(at) + at.size(), "field 0xA01FD81A int\nfield vinylFullBodyCamera Attrib::RefSpec\n");
        return c;
    }
    // The base fixture comes first, then the easter eggs are locked again, so that a vinyl
    // unlocked by an earlier test is not listed in this one.
    void SetUp() override {
        Fixture::SetUp();
        gEasterEggs.ResetTable();
        // The vinyls' numbers (a record keeps a vinyl by it), sorted by name.
        for (const VinylRow &v : kVinyls)
            mMetadata.push_back({bStringHash(v.name), 1.0f});
        // The order is by name hash, not by the text of the name, so the rows end up in another
        // order than in kVinyls.
        std::sort(mMetadata.begin(), mMetadata.end(),
                  [](const auto &a, const auto &b) { return a.vinylNameHash < b.vinylNameHash; });
        // The manager's own table and count are kept here for TearDown. The manager then gets a
        // bare pointer into mMetadata, so the vector must not grow or be reassigned after this
        // point.
        mSavedMetadata = VinylSystem::gVinylManager.m_MetadataTable;
        mSavedEntries = VinylSystem::gVinylManager.m_NumMetadataEntries;
        VinylSystem::gVinylManager.m_MetadataTable = mMetadata.data();
        VinylSystem::gVinylManager.m_NumMetadataEntries = static_cast<int32_t>(mMetadata.size());
    }
    // Pending commands are dropped before the base fixture goes, and the metadata pointers are put
    // back last, so whatever the base teardown does still sees this test's table. mMetadata itself
    // lives until the fixture object is destroyed, which is after the pointers have been restored.
    void TearDown() override {
        gCarCustomizeManager.ClearVinylCommands();
        gEasterEggs.ResetTable();
        Fixture::TearDown();
        VinylSystem::gVinylManager.m_MetadataTable = mSavedMetadata;
        VinylSystem::gVinylManager.m_NumMetadataEntries = mSavedEntries;
    }
    // Owns the rows the vinyl manager points at between SetUp and TearDown.
    std::vector<VinylSystem::VinylMetadata> mMetadata;
    VinylSystem::VinylMetadata *mSavedMetadata = nullptr;
    int32_t mSavedEntries = 0;
    // Looks a part up by its name's hash among the vinyls of this car's type. The part is not the
    // caller's to free, and since some tests dereference the answer directly, the name has to be
    // one of kVinyls.
    DBCarPart *Vinyl(const char *name) {
        return CarPartDB.GetCarPart("test", mCar->GetType(), CARSLOTID_VECTORVINYL, bStringHash(name),
                                    nullptr, -1);
    }
    // Makes a new choice on each call, owned by the caller, so that changes to one never show in
    // another. The layer is passed on unchecked, which lets the tests ask for layers past the
    // maximum or below zero.
    std::unique_ptr<VinylSelectablePart> Choice(const char *name, int layer) {
        DBCarPart *p = Vinyl(name);
        EXPECT_NE(p, nullptr) << name;
        return std::make_unique<VinylSelectablePart>(layer, p);
    }
    // Returns the labels in list order, so callers check the order as well as the content. A group
    // of -1 asks for all groups, and the layer 3 is an arbitrary one, used to see that each entry
    // carries the layer the list was built for.
    static std::vector<uint32_t> Listed(bool decals, int group, uint32_t maker = 0, uint32_t car = 0) {
        bTList<VinylSelectablePart> list;
        VinylSelectablePart::GetPartsList(3, list, maker, car, decals, group);
        std::vector<uint32_t> labels;
        for (VinylSelectablePart *p : list) {
            EXPECT_EQ(p->GetCurrentEditingLayer(), 3);
            labels.push_back(p->GetLabelNameHash());
        }
        // The list holds its entries by pointer, so they are deleted here once their labels have
        // been copied out.
        list.DeleteAllElements();
        return labels;
    }
};

TEST_F(Vinyls, TheVinylFileIsRead) {
    ASSERT_NE(Vinyl("FLAMES"), nullptr);
    EXPECT_EQ(Choice("FLAMES", 0)->GetLabelNameHash(), 0xF1u);
    EXPECT_EQ(Choice("STAR", 0)->IsDecal(), true);
}

TEST_F(Vinyls, AreListedByGroupMakerCarAndKindNeverFromGroups19And20) {
    // With no maker or car, BADGE, OTHERMAKER, OTHERCAR and the locked EGG stay out, which leaves
    // FLAMES and TRIBAL. Naming a maker or a car adds to the general vinyls and does not replace
    // them: kMaker brings in 0xF3 and car 0x999 brings in 0xF7, each after the first two. Groups
    // 19 and 20 stay empty even when asked for directly.
    const struct {
        bool decals;
        int group;
        uint32_t maker, car;
        std::vector<uint32_t> labels;
    } cases[] = {
        {false, -1, 0, 0, {0xF1, 0xF2}},
        {false, -1, kMaker, 0, {0xF1, 0xF2, 0xF3}},
        {false, -1, 0, 0x999, {0xF1, 0xF2, 0xF7}},
        {false, 2, kMaker, 0, {0xF2, 0xF3}},
        {false, 19, 0, 0, {}},
        {false, 20, 0, 0, {}},
        {true, -1, 0, 0, {0xF8, 0xF9}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Listed(c.decals, c.group, c.maker, c.car), c.labels)
            << c.decals << " group " << c.group << " maker " << c.maker << " car " << c.car;
    // Group 1 holds four vinyls, and the unlock lets in just EGG. OTHERMAKER and OTHERCAR still
    // fail the maker and car filters, so the list is FLAMES followed by EGG.
    gEasterEggs.SetUnlockedField(2, true);
    EXPECT_EQ(Listed(false, 1), (std::vector<uint32_t>{0xF1, kEggVinyl})) << "the egg's vinyl once unlocked";
}

TEST_F(Vinyls, ColourAreasTransformsAndFixedAnswers) {
    // TRIBAL has one colour area and is still not colourable, because its group name rules that
    // out, so the area count alone does not answer the question. BADGE sits in the fixed group and
    // has no colours, so it can be neither moved nor coloured.
    const struct {
        const char *name;
        int areas;
        bool colourable, transformable, rigid;
    } cases[] = {
        {"FLAMES", 2, true, true, false},
        {"TRIBAL", 1, false, true, true},
        {"BADGE", 0, false, false, false},
        {"STAR", 4, true, true, false},
    };
    for (const auto &c : cases) {
        std::unique_ptr<VinylSelectablePart> v = Choice(c.name, 0);
        EXPECT_EQ(v->GetNumberOfColourAreas(), c.areas) << c.name;
        EXPECT_EQ(v->IsVinylColourable(), c.colourable) << c.name;
        EXPECT_EQ(v->IsTransformable(), c.transformable) << c.name;
        EXPECT_EQ(v->IsNonDeformable(), c.rigid) << c.name;
        // Editable means that at least one of the two is possible. TRIBAL counts as editable
        // because it can be moved, and BADGE does not.
        EXPECT_EQ(v->IsVinylEditable(), c.colourable || c.transformable) << c.name;
        // From here to the inventory check the answers are the same for each row and do not depend
        // on the vinyl. A choice is free and never reports itself unlocked or owned; what a layer
        // costs is worked out from the pending commands instead.
        EXPECT_EQ(v->CartComparisonValue(), 108u);
        EXPECT_EQ(v->GetSlotId(), CARSLOTID_VECTORVINYL);
        EXPECT_EQ(v->GetPrice(), 0);
        EXPECT_FALSE(v->GetIsUnlocked());
        EXPECT_FALSE(v->GetIsInInventory(mRecord));
        EXPECT_EQ(v->GetUniquePartID(), bStringHash(c.name));
    }
    // An area index below zero answers 0.
    EXPECT_EQ(Choice("BADGE", 0)->GetColourHash(-1), 0u);
    // The cast picks the constructor that takes a part. A choice without a part still answers a
    // label, the nameless one.
    EXPECT_EQ(VinylSelectablePart(0, static_cast<const DBCarPart *>(nullptr)).GetLabelNameHash(),
              ISelectablePart::kNamelessPart);
}

// A rigid vinyl ignores shear and scales both axes alike; another shears.
TEST_F(Vinyls, ARigidVinylIgnoresShearAndScalesProportionally) {
    using T = VinylSystem::VinylTransformPacked;
    // Builds the expected transform by running one of the transform's own steps on a default one,
    // so the tests do not depend on how many units a step is worth.
    auto stepped = [](void (T::*step)(int), int n) {
        T t;
        (t.*step)(n);
        return t;
    };
    // Compares field by field, the proportional flag or scale included, so a step that also
    // touched another field would be noticed.
    auto same = [](const T &a, const T &b) {
        return a.translationX == b.translationX && a.translationY == b.translationY &&
               a.rotation == b.rotation && a.scaleX == b.scaleX && a.scaleY == b.scaleY &&
               a.shear == b.shear && a.proportionalScale == b.proportionalScale;
    };
    std::unique_ptr<VinylSelectablePart> rigid = Choice("TRIBAL", 0), free = Choice("FLAMES", 0);
    for (VINYL_TRANSFORM_TYPE t : {VINYL_SHEARX, VINYL_SHEARY}) {
        rigid->SetTransformData(t, 3);
        EXPECT_TRUE(same(rigid->GetTransform(), T())) << t;
    }
    free->SetTransformData(VINYL_SHEARX, 3);
    EXPECT_TRUE(same(free->GetTransform(), stepped(&T::StepShear, 3)));
    for (VINYL_TRANSFORM_TYPE t : {VINYL_SCALEX, VINYL_SCALEY}) {
        // New choices for each axis, because a choice keeps the steps it has taken. Reusing one
        // would compare the second axis with the result of both, while the expected value starts
        // from a default transform.
        std::unique_ptr<VinylSelectablePart> r = Choice("TRIBAL", 0), f = Choice("FLAMES", 0);
        r->SetTransformData(t, -4);
        f->SetTransformData(t, -4);
        // Either axis leads a rigid vinyl to the same proportional step, so asking for X or Y
        // gives one result. The free vinyl steps just the axis named.
        EXPECT_TRUE(same(r->GetTransform(), stepped(&T::StepScaleProportional, -4))) << t;
        EXPECT_TRUE(same(f->GetTransform(), stepped(t == VINYL_SCALEX ? &T::StepScaleX : &T::StepScaleY, -4)))
            << t;
    }
    // This choice still holds the three shear steps from above, so the comparison shows both that
    // nothing was added and that nothing was reset.
    free->SetTransformData(NUM_VINYL_TRANSFORM, 5);
    EXPECT_TRUE(same(free->GetTransform(), stepped(&T::StepShear, 3))) << "an unknown type changes nothing";
    ASSERT_NE(gCarCustomizeManager.GetTopPart(PLAYER_1), nullptr) << "each step previews";
    EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1)->CartComparisonValue(), 108u);
}

TEST_F(Vinyls, ALayerPastTheRideGrowsTheListAndLayersPastTheMaximumAreRefused) {
    RideInfo ride;
    // Two layers are already there, so installing at layer 5 has to create the missing ones
    // between: the count goes from 2 to 6, the index plus one.
    ride.InsertVinylLayer(0);
    ride.InsertVinylLayer(0);
    std::unique_ptr<VinylSelectablePart> flames = Choice("FLAMES", 5);
    flames->SetMirror(true);
    // A vinyl part stands in for the paint, since the hue takes a car part and the checks here
    // need it to be a valid one. Area 1 is given a colour and area 0 is left without, to tell the
    // two apart after the install.
    FeCust::ColourPartData red;
    red.hue = *Vinyl("FLAMES");
    red.s = 2;
    flames->SetColorData(1, red);
    ASSERT_TRUE(flames->Install(&ride));
    EXPECT_EQ(ride.GetNumVinylLayers(), 6);
    ASSERT_NE(ride.GetVinylPart(5), nullptr);
    EXPECT_EQ(ride.GetVinylPart(5)->GetPartNameHash(), bStringHash("FLAMES"));
    EXPECT_TRUE(ride.GetVinylMirror(5));
    EXPECT_EQ(ride.GetVinylColorHuePart(5, 0), nullptr) << "an area without a hue is left";
    EXPECT_NE(ride.GetVinylColorHuePart(5, 1), nullptr);
    // Reads layer 5 back out of the ride; the last argument says it is a vinyl layer and not a
    // decal.
    VinylSelectablePart back(5, &ride, false);
    FeCust::ColourPartData read;
    back.GetColorData(1, read);
    EXPECT_EQ(read.s, 2) << "the steps come back from the ride's bytes";
    EXPECT_TRUE(back.GetMirror());

    // Layers count from 0, so the maximum itself is the first index refused. With each refused
    // layer neither the ride nor the record may grow, which is why both counts are checked after
    // the failed install.
    for (int layer : {RideInfo::GetMaxVinylLayers(), RideInfo::GetMaxVinylLayers() + 3, -1}) {
        std::unique_ptr<VinylSelectablePart> past = Choice("FLAMES", layer);
        RideInfo fresh;
        EXPECT_FALSE(past->Install(&fresh)) << layer;
        EXPECT_EQ(fresh.GetNumVinylLayers(), 0) << layer;
        const int before = mRecord->GetNumVinylSlots(BLUEPRINT1, false);
        EXPECT_FALSE(past->Install(mRecord, BLUEPRINT1)) << layer;
        EXPECT_EQ(mRecord->GetNumVinylSlots(BLUEPRINT1, false), before) << "nothing written, layer " << layer;
    }
}

TEST_F(Vinyls, ADecalKeepsOnlyItsFirstColourArea) {
    std::unique_ptr<VinylSelectablePart> star = Choice("STAR", 0);
    for (int a = 0; a < 4; ++a) {
        FeCust::ColourPartData c;
        // Area 0 gets another part than the rest and each area its own step, 1 to 4, so the part
        // and step read back show which area was kept.
        c.hue = *Vinyl(a == 0 ? "FLAMES" : "TRIBAL");
        c.s = static_cast<uint8_t>(a + 1);
        star->SetColorData(a, c);
    }
    RideInfo ride;
    ASSERT_TRUE(star->Install(&ride));
    // Decal layers and vinyl layers are counted apart: the decal's layer 0 takes no place among
    // the vinyls.
    EXPECT_EQ(ride.GetNumDecalLayers(), 1);
    EXPECT_EQ(ride.GetNumVinylLayers(), 0);
    ASSERT_NE(ride.GetDecalColorHuePart(0), nullptr);
    EXPECT_EQ(ride.GetDecalColorHuePart(0)->GetPartNameHash(), bStringHash("FLAMES"));
    VinylSelectablePart back(0, &ride, true);
    EXPECT_TRUE(back.IsDecal());
    for (int a = 0; a < 4; ++a) {
        FeCust::ColourPartData c;
        back.GetColorData(a, c);
        // Areas 1 to 3 were given a hue above and come back without a valid one, since the install
        // carried over the first area alone.
        EXPECT_EQ(c.hue.isValid != 0, a == 0) << a;
    }
    FeCust::ColourPartData first;
    back.GetColorData(0, first);
    EXPECT_EQ(first.s, 1);
}

TEST_F(Vinyls, CommandsOnTheRecordRefuseBlueprintThreeAndAnswerWhatTheRecordDid) {
    // The choice is destroyed at the end of this line, so the command has to work from its own
    // copy of it when it is executed further down.
    EditLayerCommand edit(*Choice("FLAMES", 0));
    DeleteLayerCommand remove(0, false);
    // The arguments are the layer, whether it moves up, and whether it is a decal.
    MoveLayerCommand move(0, true, false);
    // Blueprints run from 0 to 2, so 3 is the first number past them.
    const auto third = static_cast<BLUEPRINT_NUMBER>(3);
    EXPECT_FALSE(edit.Execute(mRecord, third));
    EXPECT_FALSE(remove.Execute(mRecord, third));
    EXPECT_FALSE(move.Execute(mRecord, third));
    for (int bp = 0; bp < 3; ++bp)
        EXPECT_EQ(mRecord->GetNumVinylSlots(bp, false), 0) << "blueprint 3 wrote nothing";
    // The answers for a missing target differ. Without a record the edit reports success while the
    // delete and the move report failure, and an edit without a ride fails. The casts choose
    // between the record and the ride form of Execute.
    EXPECT_TRUE(edit.Execute(static_cast<FECustomizationRecord *>(nullptr), BLUEPRINT1));
    EXPECT_FALSE(remove.Execute(static_cast<FECustomizationRecord *>(nullptr), BLUEPRINT1));
    EXPECT_FALSE(move.Execute(static_cast<FECustomizationRecord *>(nullptr), BLUEPRINT1));
    EXPECT_FALSE(edit.Execute(static_cast<RideInfo *>(nullptr)));

    EXPECT_TRUE(edit.Execute(mRecord, BLUEPRINT2));
    EXPECT_EQ(mRecord->GetNumVinylSlots(BLUEPRINT2, false), 1);
    // Installed means that this vinyl is on this layer: TRIBAL on the same layer 0 answers no.
    EXPECT_TRUE(Choice("FLAMES", 0)->GetIsInstalled(mRecord, BLUEPRINT2));
    EXPECT_FALSE(Choice("TRIBAL", 0)->GetIsInstalled(mRecord, BLUEPRINT2));
    EXPECT_FALSE(move.Execute(mRecord, BLUEPRINT2)) << "one layer cannot move up";
    EXPECT_TRUE(remove.Execute(mRecord, BLUEPRINT2));
    EXPECT_EQ(mRecord->GetNumVinylSlots(BLUEPRINT2, false), 0);
}

// The price is the layers left on a fresh car, not the commands given.
TEST_F(Vinyls, PendingCommandsArePricedByTheLayersTheyLeave) {
    VinylCommandInvoker &invoker = gCarCustomizeManager.GetVinylInvoker();
    // Layers from bottom to top after each command: FLAMES; TRIBAL, which replaced it; TRIBAL,
    // FLAMES; FLAMES, TRIBAL after the move; TRIBAL after the delete; and still TRIBAL, as the
    // decal is counted apart. At 150 a layer that makes 150, 150, 300, 300, 150, 150.
    const struct {
        VinylCommand *command;
        int layers;
    } steps[] = {
        {new EditLayerCommand(*Choice("FLAMES", 0)), 1},
        {new EditLayerCommand(*Choice("TRIBAL", 0)), 1}, // the same layer again
        {new EditLayerCommand(*Choice("FLAMES", 1)), 2},
        {new MoveLayerCommand(1, false, false), 2},
        {new DeleteLayerCommand(0, false), 1},
        {new EditLayerCommand(*Choice("STAR", 0)), 1}, // a decal
    };
    for (const auto &s : steps) {
        // The command is handed over as a bare pointer and not freed here. Each is added before
        // the next count is taken, so the figures are those after that step.
        EXPECT_TRUE(gCarCustomizeManager.AddVinylCommand(s.command));
        EXPECT_EQ(invoker.GetNumLayers(false), s.layers);
        EXPECT_EQ(gCarCustomizeManager.GetVinylCost(false), 150 * s.layers);
    }
    // Commands that cancel each other out are kept, so six remain although one vinyl layer and one
    // decal layer are left to pay for.
    EXPECT_EQ(invoker.GetNumCommands(), 6);
    EXPECT_EQ(gCarCustomizeManager.GetVinylCost(true), 150);

    // The preview runs them after the stored car and the cart.
    EXPECT_EQ(gCarCustomizeManager.GetNumVinylLayers(false), 1);
    EXPECT_EQ(gCarCustomizeManager.GetVinylLayerNameHash(0, false), 0xF2u)
        << "flames moved down, then deleted";
    EXPECT_EQ(gCarCustomizeManager.GetVinylLayerGroupHash(0, false), kRigidGroup);
    // There is no layer 4, and the answer is the nameless label.
    EXPECT_EQ(gCarCustomizeManager.GetVinylLayerNameHash(4, false), ISelectablePart::kNamelessPart);
    // The caller owns the part returned. It is held to the end of the test on purpose: a layer
    // choice clears the fast-vinyl drawing when it is destroyed, which would spoil the check
    // below.
    std::unique_ptr<VinylSelectablePart> layer(gCarCustomizeManager.GetPreviewCarVinylPart(0, true));
    EXPECT_EQ(layer->GetLabelNameHash(), 0xF8u);

    // Written into the blueprint being edited; ending customisation drops them.
    invoker.ExecuteCommands(mRecord, BLUEPRINT1);
    EXPECT_EQ(mRecord->GetNumVinylSlots(BLUEPRINT1, false), 1);
    EXPECT_EQ(mRecord->GetNumVinylSlots(BLUEPRINT1, true), 1);
    // Dropping the edits leaves the stored car's fast-vinyl drawing as it was.
    mRecord->SetFastVinyl(true);
    gCarCustomizeManager.DeActivate();
    EXPECT_EQ(invoker.GetNumCommands(), 0);
    RideInfo stored;
    mRecord->WriteRecordIntoRide(BLUEPRINT1, &stored);
    EXPECT_EQ(stored.GetFastVinyl(), 1);
    Choice("FLAMES", 0); // a layer choice going clears it
    mRecord->WriteRecordIntoRide(BLUEPRINT1, &stored);
    EXPECT_EQ(stored.GetFastVinyl(), 0);
}

} // namespace

namespace {

// The layer list over three vinyl layers of the saved car (no package: rows
// without objects).
TEST_F(Vinyls, TheLayerListRowsDeletesAndRefusedMoves) {
    for (int layer = 0; layer < 3; ++layer)
        ASSERT_TRUE(Choice("FLAMES", layer)->Install(mRecord, BLUEPRINT1)) << layer;
    std::unique_ptr<FESound> sound;
    // The sound player is created just when none exists yet, and declared ahead of the screen so
    // that it outlives it.
    if (!FESound::mInstance)
        sound = std::make_unique<FESound>(FESound::kInitialTemplate);
    ScreenConstructorData data{"FeVinylsLayerList.fng", nullptr, 0};
    FeVinylLayerManagement list(&data);
    EXPECT_EQ(FeLayerManagement::sInstance, &list);
    EXPECT_FALSE(list.GetHasNoLayers());
    list.Setup(false, -1);
    auto layers = [&] {
        std::vector<int> v;
        for (int i = 0; i < list.GetNumData(); ++i)
            v.push_back(static_cast<VinylArrayDatum *>(list.GetDatumAt(i))->mLayer);
        return v;
    };
    // The add row is -1, and under it the layers run from the top one down. With three layers, row
    // r shows layer 3 - r, so row 1 is layer 2 and row 3 is layer 0.
    EXPECT_EQ(layers(), (std::vector<int>{-1, 2, 1, 0}));
    EXPECT_EQ(list.GetCurrentLayer(), -1) << "the add row first";

    // The top layer row cannot go up, layer 0 cannot go down.
    list.SetInitialPosition(1, -1);
    const int queued = gCarCustomizeManager.GetVinylInvoker().GetNumCommands();
    // The left trigger asks to move the layer up and the right one to move it down. Each refusal
    // plays its own sound, 28 and 29, and the command count stays as it was.
    EXPECT_EQ(Controls::Play([&] { list.NotificationMessage(PAD_LTRIGGER, nullptr, 0, 0); }).Id, 28);
    list.SetInitialPosition(3, -1);
    EXPECT_EQ(Controls::Play([&] { list.NotificationMessage(PAD_RTRIGGER, nullptr, 0, 0); }).Id, 29);
    EXPECT_EQ(gCarCustomizeManager.GetVinylInvoker().GetNumCommands(), queued) << "nothing queued";

    // Deleting layer 2 (row 1) leaves the cursor on row 1, now layer 1.
    list.SetInitialPosition(1, -1);
    list.DeleteCurrentLayer();
    EXPECT_EQ(layers(), (std::vector<int>{-1, 1, 0}));
    EXPECT_EQ(list.GetCursorRow(), 1);
    EXPECT_EQ(list.GetCurrentLayer(), 1);
    // Deleting layer 0 (the last row) puts it on the add row.
    list.SetInitialPosition(2, -1);
    // Row 2 held layer 0. The layer above it is renumbered from 1 to 0, the list shrinks to two
    // rows, and row 2 no longer exists, so the cursor goes to row 0.
    list.DeleteCurrentLayer();
    EXPECT_EQ(layers(), (std::vector<int>{-1, 0}));
    EXPECT_EQ(list.GetCursorRow(), 0);
}

} // namespace

#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeDataTable.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeStateManager.hpp"

namespace {

// Opens the manager's state change to the tests, so a flow can be put straight into a state
// without walking the menus to it.
class VinylFlow : public FECustomizeStateManager {
public:
    using FECustomizeStateManager::FECustomizeStateManager;
    void Go(int state) { ChangeState(state); }
};

// The vinyl chosen on the vinyl choice goes on to its colours when it has
// colour areas, to its place when it can only be moved, and is committed
// as a layer edit at once when it can do neither; back from the colours or
// the place drops only the copy the flow pushed.
TEST_F(Vinyls, AChosenVinylGoesToItsColoursItsPlaceOrStraightIntoTheLayers) {
    Controls::Rig rig;
    const struct {
        const char *name;
        int next;
        bool committed;
    } cases[] = {
        {"FLAMES", CUSTSTATE_VINYL_COLOUR_FROMADD, false},
        {"TRIBAL", CUSTSTATE_VINYL_TRANSFORM_FROMADD_NOCOLOUR, false},
        {"BADGE", CUSTSTATE_VINYL_LAYERS, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each flow lets the customisation manager go when it ends.
        gCarCustomizeManager.Activate(mCar->Handle, BLUEPRINT1);
        // The flow is made anew for each vinyl and ends with the pass, which is why the
        // customisation is activated again at the top of the loop.
        VinylFlow flow(&rig.mRoot, mCar->Handle, false, false);
        flow.mInDecalMode = false;
        flow.Go(CUSTSTATE_VINYL_ADD);
        // The release hands the choice to the preview stack, which owns it from here on.
        ASSERT_TRUE(gCarCustomizeManager.PushPart(Choice(c.name, 0).release(), PLAYER_1));
        const int queued = gCarCustomizeManager.GetVinylInvoker().GetNumCommands();
        flow.HandlePadAccept();
        EXPECT_EQ(flow.GetNextState(), c.next);
        EXPECT_EQ(gCarCustomizeManager.GetVinylInvoker().GetNumCommands(), queued + (c.committed ? 1 : 0));
        if (c.committed) {
            EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1), nullptr) << "the stack is emptied";
            EXPECT_EQ(gCarCustomizeManager.GetNumVinylLayers(false), 1) << "the layer the command leaves";
        } else {
            // After the accept the stack holds the chosen vinyl with its copy above it. Both
            // answer the same part ID, so the proof of two parts is that one is still there after
            // going back.
            ISelectablePart *copy = gCarCustomizeManager.GetTopPart(PLAYER_1);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetUniquePartID(), bStringHash(c.name)) << "a copy goes on top";
            flow.Go(c.next);
            flow.HandlePadBack();
            EXPECT_EQ(flow.GetNextState(), CUSTSTATE_VINYL_ADD);
            ISelectablePart *left = gCarCustomizeManager.GetTopPart(PLAYER_1);
            ASSERT_NE(left, nullptr) << "the chosen vinyl stays under its copy";
            EXPECT_EQ(left->GetUniquePartID(), bStringHash(c.name));
        }
        // Leaves no part and no command to the next vinyl, whose layer count would otherwise
        // include them.
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        gCarCustomizeManager.ClearVinylCommands();
    }
}

// The vinyl rows open the layer list when the car has layers of the kind,
// else the vinyl choice for layer 0; the layer list's add row is refused
// at the most layers a car takes.
TEST_F(Vinyls, TheVinylRowsOpenTheListOrTheChoiceAndTheAddRowStopsAtTheMostLayers) {
    Controls::Rig rig;
    ASSERT_TRUE(rig.AddSample("FeVinylsLayerList.fng"));
    ASSERT_TRUE(rig.AddSample("FeDialog.fng"));
    VinylFlow flow(&rig.mRoot, mCar->Handle, false, false);
    flow.Go(CUSTSTATE_VISUAL_MENU);
    flow.HandleOptionSelected(FEOPTION_CUST_VINYLS, FEStateManager::PAD_BUTTON_PRESSED);
    EXPECT_EQ(flow.GetNextState(), CUSTSTATE_VINYL_ADD);
    EXPECT_EQ(flow.mSelectedVinylLayer, 0);
    EXPECT_FALSE(flow.mInDecalMode);
    // Fills the car to the maximum, which serves both checks that follow: the vinyl row now finds
    // layers to list, and the add row has no room left.
    for (int layer = 0; layer < RideInfo::GetMaxVinylLayers(); ++layer)
        ASSERT_TRUE(Choice("FLAMES", layer)->Install(mRecord, BLUEPRINT1)) << layer;
    flow.Go(CUSTSTATE_VISUAL_MENU);
    flow.HandleOptionSelected(FEOPTION_CUST_VINYLS, FEStateManager::PAD_BUTTON_PRESSED);
    EXPECT_EQ(flow.GetNextState(), CUSTSTATE_VINYL_LAYERS);
    flow.HandleOptionSelected(FEOPTION_CUST_DECALS, FEStateManager::PAD_BUTTON_PRESSED);
    EXPECT_TRUE(flow.mInDecalMode);

    // On the add row of a full list: the most-layers dialog.
    flow.mInDecalMode = false;
    flow.Go(CUSTSTATE_VINYL_LAYERS);
    ASSERT_NE(rig.Push("FeVinylsLayerList.fng"), nullptr);
    ASSERT_NE(FeLayerManagement::sInstance, nullptr);
    // Setup puts the cursor on the add row, where the current layer is -1, and accepting there is
    // what asks for one more layer.
    FeLayerManagement::sInstance->Setup(false, -1);
    ASSERT_EQ(FeLayerManagement::sInstance->GetCurrentLayer(), -1);
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), CUSTSTATE_VINYL_MAX_LAYERS_DIALOG);

    // The delete question: yes queues the deletion of the layer under the
    // cursor, no leaves the layers alone.
    FeLayerManagement::sInstance->SetInitialPosition(1, -1);
    ASSERT_GE(FeLayerManagement::sInstance->GetCurrentLayer(), 0);
    ASSERT_NE(rig.Push(FEDialogScreen::kPackageName), nullptr);
    // "No" is answered first, while the cursor still stands on an untouched layer. The dialog
    // state is entered again on each pass because either answer leads back to the layer list.
    for (const bool yes : {false, true}) {
        const int queued = gCarCustomizeManager.GetVinylInvoker().GetNumCommands();
        flow.Go(CUSTSTATE_VINYL_NOT_ADDABLE_DIALOG);
        flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(yes ? 1 : 0));
        EXPECT_EQ(gCarCustomizeManager.GetVinylInvoker().GetNumCommands(), queued + (yes ? 1 : 0)) << yes;
        EXPECT_EQ(flow.GetNextState(), CUSTSTATE_VINYL_LAYERS) << yes;
    }
}

} // namespace

#include "Frontend/MenuScreens/Customize/FeVinylSelection.hpp"

namespace {

// With no vinyl under the cursor the vinyl choice frames the whole car: the
// customisation settings' full-body camera.
TEST_F(Vinyls, TheVinylChoiceWithoutAVinylTakesTheFullBodyCamera) {
    ScreenConstructorData data{"FeVinylSelect.fng", nullptr, 0};
    FeVinylSelection screen(&data);
    // The screen has not been set up, so there is no vinyl under its cursor. The camera name
    // expected below comes from the customisation settings in VinylDatabase.
    ASSERT_EQ(screen.GetCurrentVinyl(), nullptr);
    screen.SetVinylRegionCamera();
    EXPECT_EQ(screen.GetCurrentRegionCam(), Attrib::StringToKey("full_body"));
}

} // namespace

#include "FEng/FEMessageIds.hpp"
#include "Frontend/MenuScreens/Customize/FeLayerManagement.hpp"

namespace {

// A press on the vinyl screens sounds as the state says: the layer list
// wrong when it has no layers and an install otherwise, the vinyl choice and
// its colours the vinyl install; other states and messages keep the sound
// proposed, and the silent message none.
TEST_F(Vinyls, ThePressesOnTheVinylScreensSoundAsTheirStateSays) {
    Controls::Rig rig;
    std::unique_ptr<FESound> sound;
    if (!FESound::mInstance)
        sound = std::make_unique<FESound>(FESound::kInitialTemplate);
    VinylFlow flow(&rig.mRoot, mCar->Handle, false, false);
    constexpr unsigned kVinylMessage = FECustomizeStateManager::kVinylSoundMessage;
    // The layers column says whether the car needs a vinyl layer beforehand, and the choice column
    // whether the vinyl choice screen exists. In the add state a missing choice screen gives the
    // wrong sound too. Rows that expect UISND_COMMON_SELECT are those where the proposed sound
    // passes through unchanged.
    const struct {
        int state;
        bool layers, choice;
        unsigned message;
        eMenuSoundTriggers sound;
    } cases[] = {
        {CUSTSTATE_VINYL_LAYERS, false, false, BUTTON_PRESSED, UISND_COMMON_WRONG},
        {CUSTSTATE_VINYL_LAYERS, false, false, kVinylMessage, UISND_COMMON_WRONG},
        {CUSTSTATE_VINYL_ADD, false, true, kVinylMessage, UISND_MAIN_CUST_VINYL_INSTALL},
        {CUSTSTATE_VINYL_ADD, false, false, kVinylMessage, UISND_COMMON_WRONG},
        {CUSTSTATE_VINYL_COLOUR_FROMLAYERS, false, false, BUTTON_PRESSED, UISND_MAIN_CUST_VINYL_INSTALL},
        {CUSTSTATE_VINYL_COLOUR_FROMADD, false, false, kVinylMessage, UISND_MAIN_CUST_VINYL_INSTALL},
        {CUSTSTATE_VINYL_TRANSFORM_FROMADD, false, false, BUTTON_PRESSED, UISND_COMMON_SELECT},
        {CUSTSTATE_VISUAL_MENU, false, false, kVinylMessage, UISND_COMMON_SELECT},
        {CUSTSTATE_VINYL_LAYERS, true, false, BUTTON_PRESSED, UISND_CUST_INST_GENERIC},
        {CUSTSTATE_VINYL_LAYERS, true, false, PAD_UP, UISND_COMMON_SELECT},
        {CUSTSTATE_VINYL_LAYERS, true, false, FECustomizeStateManager::kSilentMessage, UISND_NONE},
    };
    bool installed = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", message 0x" << std::hex << c.message);
        // The cases without layers come first.
        if (c.layers && !installed) {
            installed = Choice("FLAMES", 0)->Install(mRecord, BLUEPRINT1);
            ASSERT_TRUE(installed);
        }
        // The screens are built after the state change and after the install, and last for one
        // case, so the list sees the layers the car has now and no screen is left over from the
        // case before.
        flow.Go(c.state);
        ScreenConstructorData listData{"FeVinylsLayerList.fng", nullptr, 0};
        std::unique_ptr<FeVinylLayerManagement> list;
        if (c.state == CUSTSTATE_VINYL_LAYERS)
            list = std::make_unique<FeVinylLayerManagement>(&listData);
        ScreenConstructorData choiceData{"FeVinylSelect.fng", nullptr, 0};
        std::unique_ptr<FeVinylSelection> choice;
        if (c.choice)
            choice = std::make_unique<FeVinylSelection>(&choiceData);
        EXPECT_EQ(flow.OnNotifySound(c.message, UISND_COMMON_SELECT), c.sound);
    }
}

} // namespace

#include "Frontend/MenuScreens/Customize/FeVinylTransform.hpp"
#include "tests/Support/FengRig.hpp"

namespace {

// The layer list, the vinyl choice and the move screen set up on their
// sample packages find every object they look up.
TEST_F(Vinyls, TheVinylScreensFindEveryObjectTheyBindInTheirSamplePackages) {
    Controls::Rig rig;
    std::unique_ptr<FESound> sound;
    if (!FESound::mInstance)
        sound = std::make_unique<FESound>(FESound::kInitialTemplate);
    for (const char *package : {"FeVinylsLayerList.fng", "FeVinylSelect.fng", "FeVinylModify.fng"})
        ASSERT_TRUE(rig.AddSample(package)) << package;
    ASSERT_TRUE(Choice("FLAMES", 0)->Install(mRecord, BLUEPRINT1));
    // Declared ahead of the first push so that lookups made while the screens are being set up are
    // counted.
    FengRig::MissedLookups missed;
    ASSERT_NE(rig.Push("FeVinylsLayerList.fng"), nullptr);
    ASSERT_NE(FeLayerManagement::sInstance, nullptr);
    FeLayerManagement::sInstance->Setup(false, -1);
    ASSERT_NE(rig.Push("FeVinylSelect.fng"), nullptr);
    ASSERT_NE(FeVinylSelection::sInstance, nullptr);
    FeVinylSelection::sInstance->Setup(0, false);
    ASSERT_NE(rig.Push("FeVinylModify.fng"), nullptr);
    ASSERT_NE(FeVinylTransform::sInstance, nullptr);
    std::unique_ptr<VinylSelectablePart> part = Choice("FLAMES", 0);
    FeVinylTransform::sInstance->SetupForLayer(part.get(), false);
    EXPECT_EQ(missed.TakeBesidesTheOptionalOnes(), std::set<std::string>{});
    // The part is declared after the rig and so is destroyed before it, while the screen lives on
    // in the rig. Clearing the pointer keeps the screen from being left with a part that is gone.
    FeVinylTransform::sInstance->mVinylPart = nullptr;
}

} // namespace

namespace {

// A decal that takes no colours is shown all black or all white in the
// vinyl hue (all four areas at the palest step, darkest or brightest), the
// prompt naming the one shown; button 5 turns it over, and does nothing on
// a decal with colours. Opening on such a decal already white keeps it white.
TEST_F(Vinyls, ADecalWithoutColoursShowsBlackOrWhiteAndButtonFiveTurnsIt) {
    Controls::Rig rig;
    ASSERT_TRUE(rig.AddSample("FeVinylSelect.fng"));
    ASSERT_NE(rig.Push("FeVinylSelect.fng"), nullptr);
    FeVinylSelection *screen = FeVinylSelection::sInstance;
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->GetColourPart().isValid) << "the vinyl hue of the car";
    // Answers the label hash of the prompt's text object, or 0 when the object is missing or is
    // not a string.
    auto prompt = [] {
        FEObject *obj = FE::Object::FindObject("FeVinylSelect.fng", 0x25E4706Bu);
        return obj && obj->Type == FE_String ? static_cast<FEString *>(obj)->LabelHash : 0u;
    };
    // Every area of the decal under the cursor at one brightness step.
    auto shown = [&]() -> int {
        VinylSelectablePart *decal = screen->GetCurrentVinyl();
        if (!decal)
            return -1;
        FeCust::ColourPartData first{};
        decal->GetColorData(0, first);
        for (int a = 0; a < VinylSelectablePart::MaxNumberOfVinylColourAreas; ++a) {
            FeCust::ColourPartData c{};
            decal->GetColorData(a, c);
            if (c.s != 13 || c.b != first.b || !(c.hue == screen->GetColourPart()) || c.group.isValid)
                return -2;
        }
        return first.b;
    };
    screen->Setup(0, true);
    // The two decals of group 3, STAR and then PLATE. The cursor starts on STAR, which takes
    // colours, and one step right reaches PLATE, which takes none.
    ASSERT_EQ(screen->GetGroupSize(), 2);
    ASSERT_EQ(screen->GetCurrentVinyl()->GetLabelNameHash(), 0xF8u);
    // Takes out the messages sent so far, so that the help message looked for next can come only
    // from the move.
    rig.TakePackageMessages();
    screen->NotificationMessage(PAD_RIGHT, nullptr, 0, 0);
    ASSERT_EQ(screen->GetCurrentVinyl()->GetLabelNameHash(), 0xF9u);
    EXPECT_TRUE(Controls::Has(rig.TakePackageMessages(), FEHash("DECAL_HELP")));
    EXPECT_EQ(shown(), 8) << "black";
    EXPECT_EQ(prompt(), FEHash("COMMON_BLACK"));
    // PLATE opened in black, so the first press turns it white. Three presses end on white, and
    // the check on STAR below relies on that: a press that had any effect there would turn the
    // flag back to black.
    const struct {
        int b;
        const char *prompt;
    } presses[] = {{0, "COMMON_WHITE"}, {8, "COMMON_BLACK"}, {0, "COMMON_WHITE"}};
    for (const auto &p : presses) {
        screen->NotificationMessage(PAD_BUTTON5, nullptr, 0, 0);
        EXPECT_EQ(shown(), p.b) << p.prompt;
        EXPECT_EQ(prompt(), FEHash(p.prompt));
        EXPECT_EQ(screen->mDisplayBlackPrompt, p.b == 8);
    }
    // On the decal with colours the press changes nothing and the help is
    // the usual one.
    screen->NotificationMessage(PAD_LEFT, nullptr, 0, 0);
    ASSERT_EQ(screen->GetCurrentVinyl()->GetLabelNameHash(), 0xF8u);
    rig.TakePackageMessages();
    screen->NotificationMessage(PAD_BUTTON5, nullptr, 0, 0);
    EXPECT_FALSE(screen->mDisplayBlackPrompt) << "still white";
    EXPECT_TRUE(Controls::Has(rig.TakePackageMessages(), FEHash("NORMAL_HELP")));
    EXPECT_EQ(shown(), -2) << "its own colours are left";
    // Empties the stack so that the decal pushed next is the one on top, as it is when a layer is
    // being edited.
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);

    // The layer being edited is that decal in white: the choice opens on
    // it, white.
    std::unique_ptr<VinylSelectablePart> edited = Choice("PLATE", 0);
    FeCust::ColourPartData white{};
    white.s = 13;
    white.b = 0;
    white.hue = screen->GetColourPart();
    // Area 0 alone is set to white. The later check that the shown brightness is 0 needs the four
    // areas to match, so opening the choice has to have spread the colour to the others.
    edited->SetColorData(0, white);
    ASSERT_TRUE(gCarCustomizeManager.PushPart(edited.release(), PLAYER_1));
    // Set to the opposite of what is expected, so that finding it false afterwards shows that
    // Setup took the colour from the edited decal and did not just keep the old flag.
    screen->mDisplayBlackPrompt = true;
    screen->Setup(0, true);
    ASSERT_EQ(screen->GetCurrentVinyl()->GetLabelNameHash(), 0xF9u);
    EXPECT_FALSE(screen->mDisplayBlackPrompt);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(prompt(), FEHash("COMMON_WHITE"));
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
}

} // namespace
