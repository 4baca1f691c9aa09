// The part list over its sample package and a customised grip coupe whose
// hood slot lists a stock hood, three priced hoods, a drift-only hood and
// a tier-4 hood: rows blanked for short and empty lists, the status texts
// with the cart's highlight rule, and the package titles and stat lines.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Frontend/MenuScreens/Customize/CustomizedCar.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePartList.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Controls;

// A hood's front-end data: name, price, tier and whether grip cars take it.
std::string HoodData(const std::string &name, uint32_t label, int price, int tier, bool grip) {
    // The values follow the FEPartData type line in the database below: 22 numbers and a text, in
    // that order. Label, price and tier are the first, third and fourth, and the grip flag is the
    // tenth. A change to that type line has to be matched here.
    return "collection part_fedata " + name + "\n0x3EF64943 " + std::to_string(label) + " 0 " +
           std::to_string(price) + " " + std::to_string(tier) + " 0 0 0 1 1 " + (grip ? "1" : "0") +
           " 1 0 0 0 0 0 0 0 0 0 0 0 X\n";
}

// Kit 0 is the whole range, so each collection gives one part. The bumpers are built with this
// too, as only the slot list that names a part makes it a hood.
std::string Hood(const std::string &name, const std::string &data) {
    return "collection car_part " + name + "\nfe_data part_fedata " + data + "\nname " + name +
           "\nkit_min 0\nkit_max 0\n";
}

std::string PartListDatabase() {
    std::string db = R"(type CCarSlotEntry 12 refs text
type CPartsPackageEntry 16 ref u8
type FEPartData 68 u32 u32 i32 u8 u8 u8 u8 u32 u32 u32 u32 u32 u32 u8 u8 u8 u8 u32 u32 u32 u32 u32 text
class part_fedata
field 0x3EF64943 FEPartData array
field 0x70755671 FEPartData array
class car_part layout 12
field fe_data Attrib::RefSpec layout 0
field name char*
field kit_min int
field kit_max int
class car_parts
field HOOD CCarSlotEntry
field SPOILER CCarSlotEntry
field BUMPER_FRONT CCarSlotEntry
class package layout 16
field fe_data Attrib::RefSpec layout 0
field type int layout 12
field 0xE3DF4BFD Attrib::RefSpec array
field 0xB30E8B4B CPartsPackageEntry array
)";
    // With a grip car, drift_data drops out by its grip flag of 0 and elite_data by its tier of 4.
    // The others differ in label, so a row or highlight can be told by its label alone.
    db += HoodData("stock_data", 0xA1, 0, 0, true) + HoodData("b_data", 0xB1, 800, 1, true) +
          HoodData("c_data", 0xC1, 1200, 2, true) + HoodData("f_data", 0xF1, 950, 1, true) +
          HoodData("drift_data", 0xD1, 500, 1, false) + HoodData("elite_data", 0xE1, 9000, 4, true);
    db += Hood("hood_a", "stock_data") + Hood("hood_b", "b_data") + Hood("hood_c", "c_data") +
          Hood("hood_f", "f_data") + Hood("hood_d", "drift_data") + Hood("hood_e", "elite_data") +
          Hood("bumper_1", "b_data") + Hood("bumper_2", "c_data");
    // The number after a slot's name counts the car_part pairs that follow, and their order is the
    // order of the rows. SPOILER names just the two parts that get left out, so its list comes out
    // empty though the slot has entries.
    db += "collection car_parts coupe\n"
          "HOOD 6 car_part hood_a car_part hood_b car_part hood_c car_part hood_f car_part hood_d car_part "
          "hood_e HOOD\n"
          "SPOILER 2 car_part hood_d car_part hood_e SPOILER\n"
          "BUMPER_FRONT 2 car_part bumper_1 car_part bumper_2 BUMPER_FRONT\n";
    return db;
}

// Widens the text char by char, which is right for ASCII only.
LanguageWriter::Label L(uint32_t hash, const std::string &text) {
    return LanguageWriter::MakeLabel(hash, std::u16string(text.begin(), text.end()));
}

class PartList : public CustomizedCar::Fixture {
protected:
    PartList() : Fixture(PartListDatabase()) {}
    // Pushing the package constructs the list, which is then reached through sInstance; the sample
    // has to be added before the push. mCarInfo takes the bought car's handle, so the base SetUp
    // must have run.
    void SetUp() override {
        Fixture::SetUp();
        ASSERT_TRUE(mRig.AddSample("FeCustomizePart_LIST.fng"));
        mPackage = mRig.Push("FeCustomizePart_LIST.fng");
        ASSERT_NE(mPackage, nullptr);
        ASSERT_NE(FECustomizePartList::sInstance, nullptr);
        mCarInfo.handle = mCar->Handle;
        mCarInfo.mode = DALVehicleCommands::MODE_GRIP;
    }
    // The screen is popped before the base deletes the car it was showing. The test for null
    // covers a SetUp that stopped before the push.
    void TearDown() override {
        if (mPackage)
            mRig.Pop(mPackage);
        Fixture::TearDown();
    }
    FECustomizePartList &List() { return *FECustomizePartList::sInstance; }
    static const char *Pkg() { return "FeCustomizePart_LIST.fng"; }
    // Bit 0 of Flags is the hidden flag. An object that is not found answers false, so a misspelt
    // name fails the checks that expect a hidden one.
    static bool Hidden(const char *format, int n) {
        FEObject *o = FE::Object::FindObject(Pkg(), FE::String::HashString(format, n));
        return o && (o->Flags & 1u);
    }
    // All four parts of a row must be hidden. The stock hood's row hides its stage alone and
    // therefore does not count as blanked.
    static bool Blanked(int n) {
        return FE::Object::IsScriptSet(Pkg(), FE::String::HashString("LIST_MASTER_%d", n),
                                       FEHashUpper("HIDE")) &&
               Hidden("LIST_DATA_%d", n) && Hidden("LIST_STAGE_DATA_%d", n) &&
               Hidden("PART_PRICE_DATA_%d", n);
    }
    // Reads the text itself, for prices and stages, whose numbers are formatted in. Fixed texts
    // and part names are checked by Label instead.
    static std::string Row(const char *format, int n) {
        return TextOf(Pkg(), FE::String::HashString(format, n));
    }
    // The text label a string object was given (0 without one).
    static unsigned Label(const char *format, int n) { return Label(FE::String::HashString(format, n)); }
    static unsigned Label(unsigned hash) {
        FEObject *o = FE::Object::FindObject(Pkg(), hash);
        // The type is tested before the cast, since only a string object has a LabelHash.
        return o && o->Type == FE_String ? static_cast<FEString *>(o)->LabelHash : 0;
    }
    // Gives the label from the part's front-end data, so 0xB1 means hood_b; 0 means that no part
    // is current.
    uint32_t Highlighted() {
        auto *d = static_cast<CustomizePartArrayDatum *>(List().GetCurrentDatum());
        return d && d->GetPart() ? d->GetPart()->GetHALIDHash() : 0;
    }
    // Builds a part from its collection, apart from the list's own. Inside the fixture and its
    // tests this name hides the free Hood that writes database text.
    StandardSelectablePart *Hood(const char *name) {
        DBCarPart p = CustomizedCar::Handle(name);
        p.AttributeTableOffset = 0xFFFF;
        return new StandardSelectablePart(p, CARSLOTID_HOOD);
    }

    Rig mRig;
    Texts mTexts{{L(FECustomizePartList::kInstalledText, "INSTALLED"),
                  L(FECustomizePartList::kOwnedText, "OWNED"), L(FECustomizePartList::kInCartText, "IN CART"),
                  L(0x555558D9u, "STAGE {0:d}")}};
    FEPackage *mPackage = nullptr;
    DALVehicleCommands::CarInfo mCarInfo;
};

TEST_F(PartList, LockedAndOtherModesPartsAreLeftOutAndEmptyRowsBlanked) {
    // Four of the six hoods are left, both bumpers and no spoiler. The counts fall from case to
    // case on the same list, so rows filled by one Setup have to be blanked by the next.
    const struct {
        CAR_SLOT_ID slot;
        int choices;
    } cases[] = {{CARSLOTID_HOOD, 4}, {CARSLOTID_BUMPER_FRONT, 2}, {CARSLOTID_SPOILER, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.slot);
        List().Setup(c.slot, mCarInfo, false, false, CARSLOTID_NUM);
        EXPECT_EQ(List().mNumChoices, c.choices);
        EXPECT_EQ(List().GetNumData(), c.choices);
        // Checks both ways: with two bumpers, rows 1 and 2 must not be blanked and the rest must
        // be.
        for (int n = 1; n <= FECustomizePartList::kRows; ++n)
            EXPECT_EQ(Blanked(n), n > c.choices) << "row " << n;
    }
}

TEST_F(PartList, RowsShowNameStageAndStatusAndTheCartDecidesTheHighlight) {
    // Installed on the blueprint the manager was activated with, and before Setup, which picks the
    // highlight.
    ASSERT_TRUE(Hood("hood_b")->Install(mRecord, BLUEPRINT1));
    List().Setup(CARSLOTID_HOOD, mCarInfo, false, false, CARSLOTID_NUM);
    ASSERT_EQ(List().mNumChoices, 4);
    EXPECT_EQ(Highlighted(), 0xB1u) << "the installed hood the cart leaves";
    // The row texts are read only after this call; the highlight is there straight after Setup.
    List().UpdateSlots();
    EXPECT_EQ(Label("LIST_DATA_%d", 1), 0xA1u);
    EXPECT_EQ(Label("LIST_DATA_%d", 4), 0xF1u);
    EXPECT_TRUE(Hidden("LIST_STAGE_DATA_%d", 1)) << "stock has no stage";
    // The stage is the part's tier: hood_c has tier 2.
    EXPECT_EQ(Row("LIST_STAGE_DATA_%d", 3), "STAGE 2");
    // The stock hood costs 0 and reads as owned, not as a price.
    EXPECT_EQ(Label("PART_PRICE_DATA_%d", 1), FECustomizePartList::kOwnedText) << "stock";
    EXPECT_EQ(Label("PART_PRICE_DATA_%d", 2), FECustomizePartList::kInstalledText);
    EXPECT_EQ(Row("PART_PRICE_DATA_%d", 3), "1,200");
    EXPECT_EQ(Row("PART_PRICE_DATA_%d", 4), "950");

    // Another hood in the cart: the installed one is only owned, the cart's
    // reads in cart, and the highlight no longer starts on the installed one.
    ShoppingCart::sCarts[PLAYER_1].AddPartToCart(Hood("hood_c"), true);
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1); // the rows previewed the highlight
    List().Setup(CARSLOTID_HOOD, mCarInfo, false, false, CARSLOTID_NUM);
    EXPECT_EQ(Highlighted(), 0xA1u) << "the first choice";
    List().UpdateSlots();
    EXPECT_EQ(Label("PART_PRICE_DATA_%d", 2), FECustomizePartList::kOwnedText);
    EXPECT_EQ(Label("PART_PRICE_DATA_%d", 3), FECustomizePartList::kInCartText);
    // With the cart's hood also on top of the previews, it is highlighted.
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
    // A second object for hood_c, not the one in the cart, so the two are matched by the part they
    // stand for and not by pointer.
    gCarCustomizeManager.PushPart(Hood("hood_c"), PLAYER_1);
    List().Setup(CARSLOTID_HOOD, mCarInfo, false, false, CARSLOTID_NUM);
    EXPECT_EQ(Highlighted(), 0xC1u);
}

TEST_F(PartList, PackageListsTakeTheirTitleAndAnEmptyOneHidesTheStats) {
    const struct {
        ePackageType type;
        DALVehicleCommands::RaceMode mode;
        unsigned title;
    } cases[] = {
        {ePT_QUICK_HANDLING, DALVehicleCommands::MODE_DRAG, 0x86D4D5DFu},
        {ePT_QUICK_HANDLING, DALVehicleCommands::MODE_DRIFT, 0xE92EEDFCu},
        {ePT_QUICK_HANDLING, DALVehicleCommands::MODE_SPEED, 0xC25C2110u},
        {ePT_QUICK_HANDLING, DALVehicleCommands::MODE_GRIP, 0x75819800u},
        {ePT_QUICK_POWER, DALVehicleCommands::MODE_DRAG, 0xD6597228u},
    };
    // The same list is set up again for each case, so each title must replace the one before.
    // Handling has its own title in each of the four modes.
    for (const auto &c : cases) {
        mCarInfo.mode = c.mode;
        List().Setup(c.type, mCarInfo);
        EXPECT_EQ(Label(FEHashUpper("TITLE_DATA")), c.title) << c.type << " " << c.mode;
        EXPECT_EQ(List().mNumChoices, 0) << "the database has no packages";
        // With no packages there are no choices, so the stat lines must be hidden along with the
        // blanked rows.
        for (int n = 1; n <= FECustomizePartList::kRows; ++n) {
            EXPECT_TRUE(Blanked(n));
            EXPECT_TRUE(Hidden("PART_STAT_HEADER_%d", n));
            EXPECT_TRUE(Hidden("PART_STAT_DATA_%d", n));
        }
    }
}

} // namespace
