// The colour chooser over the sample "FePaint.fng" on a customised coupe
// whose body swatch slot lists one colour in many kits: palette steps and
// their rendering bytes, the swatch of given steps and the nearest swatch
// of given fractions, the swatch colours of the hue, moving between the
// palette and the hue bar, wrapping the bar, an empty hue list, a palette
// not of 126, more hue parts than the bar holds, and the multi toggle.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Frontend/MenuScreens/Customize/CustomizedCar.hpp"

#include "FEng/FEMessageIds.hpp"
#include "Frontend/MenuScreens/Customize/FeColourChooser.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Controls;

constexpr const char *kPaint = "FePaint.fng";

// A single swatch collection, red, spans kits 0 to kits - 1, and the chooser gets one hue part per
// kit: 90 kits give GetNumHues() 90. WINDOW_TINT_SWATCH is declared as a field, but the coupe
// gives it no value, so that slot lists nothing.
std::string SwatchDatabase(int kits) {
    return "type CCarSlotEntry 12 refs text\n"
           "class car_part layout 12\n"
           "field name char*\n"
           "field kit_min int\n"
           "field kit_max int\n"
           "class car_parts\n"
           "field BODY_PAINT_SWATCH CCarSlotEntry\n"
           "field WINDOW_TINT_SWATCH CCarSlotEntry\n"
           "collection car_part red\n"
           "name RED\n"
           "kit_min 0\n"
           "kit_max " +
           std::to_string(kits - 1) +
           "\n"
           "collection car_parts coupe\n"
           "BODY_PAINT_SWATCH 1 car_part red BODY_PAINT_SWATCH\n";
}

// The chooser with a preview that only counts.
class Chooser : public FeColourChooser {
public:
    Chooser(ScreenConstructorData *data, CAR_SLOT_ID slot)
        : FeColourChooser(data, slot, CARSLOTID_BODY_PAINT_GROUP, 0) {}
    // Calls the base constructor makes do not reach this override, so mPreviews counts only from
    // the end of construction.
    void UpdatePreviewColour() override { ++mPreviews; }
    int mPreviews = 0;
};

// Answers 0 when there is no slot at i, which cannot pass for an opaque swatch because those have
// 0xFF in the top byte.
uint32_t SwatchColour(const FeColourChooser &c, int i) {
    ArraySlot *slot = const_cast<FeColourChooser &>(c).GetSlotAt(i);
    return slot ? static_cast<uint32_t>(FE::Object::GetObjectColor(slot->GetFEngObject())) : 0;
}

// TEST_F default-constructs its fixture, so the number of kits has to be part of the type. The
// aliases below give TEST_F the plain names it needs.
template <int Kits> class ChooserTest : public CustomizedCar::Fixture {
protected:
    ChooserTest() : CustomizedCar::Fixture(SwatchDatabase(Kits)) {}
    // The database and the customised car come first, then the package. mData is filled last
    // because it carries the package pointer that Push returns.
    void SetUp() override {
        CustomizedCar::Fixture::SetUp();
        ASSERT_TRUE(mRig.AddSample(kPaint));
        mPackage = mRig.Push(kPaint);
        ASSERT_NE(mPackage, nullptr);
        mData = {kPaint, mPackage, 0};
    }
    // Undoes SetUp in reverse: the rig goes while the car and the database are still there. A
    // chooser from Make is a local of the test body, so it is already gone by now.
    void TearDown() override {
        mRig.Clear();
        CustomizedCar::Fixture::TearDown();
    }
    // The chooser is handed the address of the fixture's mData, so it must not outlive the
    // fixture.
    std::unique_ptr<Chooser> Make(CAR_SLOT_ID slot = CARSLOTID_BODY_PAINT_SWATCH) {
        return std::make_unique<Chooser>(&mData, slot);
    }
    Rig mRig;
    FEPackage *mPackage = nullptr;
    ScreenConstructorData mData;
};

using Chooser90 = ChooserTest<90>;
using Chooser91 = ChooserTest<91>;

TEST(ColourPartData, StepsAndRenderingBytesConvertBothWays) {
    struct Case {
        uint8_t s, b, renderS, renderB;
    } toRendering[] = {{13, 1, 0, 224}, {0, 0, 255, 255}, {13, 8, 0, 0}, {2, 3, 216, 160}};
    // Step 0 is the full byte and the last step (13 for s, 8 for b) is 0. For b = 3, 3 * 255 / 8
    // is 95.6, cut to 95, and 255 - 95 = 160.
    for (const Case &c : toRendering) {
        uint8_t s = 0, b = 0;
        FeCust::ColourPartData::ConvertFromFEToRendering(c.s, c.b, s, b);
        // The product is truncated before it is subtracted: s = 2 gives 39.23, then 39, then 216.
        // Truncating the difference instead would give 215.
        EXPECT_EQ(s, 255 - static_cast<int>(static_cast<float>(c.s) * (255.0f / 13.0f)));
        EXPECT_EQ(s, c.renderS) << int(c.s);
        EXPECT_EQ(b, c.renderB) << int(c.b);
    }
    struct Back {
        uint8_t renderS, renderB, s, b;
    } toFE[] = {{255, 255, 0, 0}, {0, 0, 13, 8}};
    for (const Back &c : toFE) {
        uint8_t s = 0, b = 0;
        FeCust::ColourPartData::ConvertFromRenderingToFE(c.renderS, c.renderB, s, b);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(b, c.b);
    }
}

TEST_F(Chooser90, PaletteStepsSwatchesAndColoursFollowTheHue) {
    auto chooser = Make();
    ASSERT_EQ(chooser->GetNumHues(), 90);
    EXPECT_TRUE(chooser->hueSelected);
    EXPECT_EQ(FeColourChooser::mInstance, chooser.get());

    // Given steps put the cursor on their swatch and select the palette.
    FeCust::ColourPartData data{};
    data.s = 2;
    data.b = 3;
    // The kits share one collection and so one colour. Matching by colour alone would stop at hue
    // 0, and taking part 17 tells the two apart.
    data.hue = *chooser->GetHuePart(17)->GetPart();
    chooser->Setup(&data, -1.0f, -1.0f, -1.0f);
    EXPECT_FALSE(chooser->hueSelected);
    EXPECT_EQ(chooser->GetHuePosition(), 17) << "the part itself, not the first of equal hues";
    // Row 3 of 14 columns plus column 2: 3 * 14 + 2 = 44.
    EXPECT_EQ(chooser->GetPaletteIndex(), 44);

    // Index 27 is column 13, row 1.
    FeCust::ColourPartData nearest{};
    nearest.s = 13;
    nearest.b = 1;
    chooser->BuildSVPalette(0, &nearest, -1.0f, -1.0f);
    // Reads the steps back from the cursor, so this checks the way from index to steps as well as
    // from steps to index.
    const FeCust::ColourPartData chosen = chooser->GetSelectedColour();
    EXPECT_EQ(chooser->GetPaletteIndex(), 27);
    EXPECT_EQ(chosen.s, 13);
    EXPECT_EQ(chosen.b, 1);

    // Fractions: s 0.5 is column 7; v 5/9 (row 4) and 4/9 (row 5) are as far
    // from 0.5, and the first wins.
    chooser->BuildSVPalette(0, nullptr, 0.5f, 0.5f);
    // 7 + 14 * 4 = 63; letting the later of two equal distances win would give row 5, index 77.
    EXPECT_EQ(chooser->GetPaletteIndex(), 7 + 14 * 4);

    // The hue parts carry no colour: hue 0, so the swatches are reds.
    for (int i : {0, 13, 44, 63, 125}) {
        // Saturation falls by 1/14 a column and value by 1/9 a row, and neither reaches 0: the
        // last swatch, 125, is column 13, row 8, with s = 1/14 and v = 1/9.
        const float s = 1.0f - static_cast<float>(i % 14) / 14.0f;
        const float v = 1.0f - static_cast<float>(i / 14) / 9.0f;
        uint8_t r = 0, g = 0, b = 0;
        FeColourChooser::HSV2RGB(0.0f, s, v, r, g, b);
        EXPECT_EQ(SwatchColour(*chooser, i), 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b) << i;
    }
    // The loop takes its expected colours from the class's own HSV2RGB; this fixed value, full red
    // at s = 1 and v = 1, does not depend on it.
    EXPECT_EQ(SwatchColour(*chooser, 0), 0xFFFF0000u);
}

TEST_F(Chooser90, TheCursorMovesBetweenPaletteAndHueBarAndTheBarWraps) {
    auto chooser = Make();
    chooser->Setup(chooser->GetHuePart(0)->GetPart(), 1.0f, 1.0f);
    ASSERT_FALSE(chooser->hueSelected);
    chooser->BuildSVPalette(0, nullptr, -1.0f, -1.0f);
    // Index 5 lies in the top row, so up has no palette row to go to and leaves for the hue bar.
    chooser->SetInitialPosition(5, 0);
    ASSERT_EQ(chooser->GetPaletteIndex(), 5);

    Played up = Play([&] { chooser->NotificationMessage(PAD_UP, nullptr, 0, 0); });
    EXPECT_TRUE(chooser->hueSelected);
    EXPECT_EQ(up.Id, 6);
    EXPECT_EQ(chooser->GetPaletteIndex(), 0);

    chooser->mHueScroller.SetCurrentValue(0.0f);
    // Setup and the moves so far may have previewed too, so only the difference is checked.
    const int previews = chooser->mPreviews;
    Played left = Play([&] { chooser->NotificationMessage(PAD_LEFT, nullptr, 0, 0); });
    EXPECT_EQ(left.Id, 7);
    EXPECT_EQ(chooser->GetHuePosition(), 89);
    EXPECT_EQ(chooser->mPreviews, previews + 1) << "every move previews";
    chooser->NotificationMessage(PAD_RIGHT, nullptr, 0, 0);
    EXPECT_EQ(chooser->GetHuePosition(), 0);

    // Index 30 shows that coming down from the hue bar enters the palette at 0 and not at the
    // place set before.
    chooser->SetInitialPosition(30, 0);
    Played down = Play([&] { chooser->NotificationMessage(PAD_DOWN, nullptr, 0, 0); });
    EXPECT_FALSE(chooser->hueSelected);
    EXPECT_EQ(down.Id, 5);
    EXPECT_EQ(chooser->GetPaletteIndex(), 0);

    // Down on the palette remembers where it was.
    chooser->NotificationMessage(PAD_DOWN, nullptr, 0, 0);
    EXPECT_EQ(chooser->mPrevDatumNum, 0);
    // One row down is 14 indices on, from 0 to 14.
    EXPECT_EQ(chooser->GetPaletteIndex(), 14);
}

TEST_F(Chooser90, AnEmptyHueListAnswersMinusOneAndAPaletteNotOf126IsNotColoured) {
    auto chooser = Make(CARSLOTID_WINDOW_TINT_SWATCH);
    EXPECT_EQ(chooser->GetNumHues(), 0);
    // With no hue to paint with, neither Setup nor BuildSVPalette may change this colour.
    const uint32_t before = SwatchColour(*chooser, 3);
    EXPECT_EQ(chooser->BuildHueList(0, nullptr, 0.5f), -1);
    chooser->Setup(0);
    chooser->BuildSVPalette(0, nullptr, -1.0f, -1.0f);
    EXPECT_EQ(SwatchColour(*chooser, 3), before);

    auto other = Make();
    other->BuildSVPalette(0, nullptr, -1.0f, -1.0f);
    const uint32_t red = SwatchColour(*other, 3);
    // A marker colour no red swatch has. If the next build painted the palette, it would overwrite
    // the marker.
    FE::Object::SetColor(other->GetSlotAt(3)->GetFEngObject(), 0xFF123456u);
    // One datum more than 14 * 9 = 126 makes the count wrong, so the build below must leave the
    // swatches alone.
    other->AddDatum(new ArrayDatum(0, 0));
    other->BuildSVPalette(0, nullptr, -1.0f, -1.0f);
    EXPECT_EQ(SwatchColour(*other, 3), 0xFF123456u);
    EXPECT_NE(red, 0xFF123456u);
}

TEST_F(Chooser91, MoreHuePartsThanTheBarHoldsKeepTheFirst90WithOneMessage) {
    // The message comes while the chooser is constructed, so the capture has to start before Make.
    testing::internal::CaptureStdout();
    auto chooser = Make();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(chooser->GetNumHues(), 90);
    EXPECT_NE(out.find("91 hue parts; the first 90"), std::string::npos) << out;
    // First and last match at the same place means one message. Both would also agree on npos,
    // which is why the text is looked for first.
    EXPECT_EQ(out.find("91 hue parts"), out.rfind("91 hue parts"));
    // The scroller's maximum is the last index, 89, not the count of 90.
    EXPECT_FLOAT_EQ(chooser->mHueScroller.GetMax(), 89.0f);
}

TEST_F(Chooser90, TheMultiToggleStepsWrapsAndHidesItsArrowsForOneOption) {
    auto chooser = Make();
    // Drops the messages sent during construction, so that the HIDE_CATEGORY found below comes
    // from SetHashArray.
    mRig.TakePackageMessages();
    FEButtonMultiToggle &toggle = chooser->mGroup;
    const uint32_t one[] = {0x2421696Cu};
    toggle.SetHashArray(one, 1);
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEHash("HIDE_CATEGORY")));
    toggle.Act(kPaint, PAD_RTRIGGER);
    EXPECT_EQ(toggle.GetCurrentHash(), one[0]);
    toggle.SetHashArray(one, 0);
    EXPECT_EQ(toggle.GetNumOptions(), 1) << "a count of 0 changes nothing";

    const uint32_t three[] = {0x6F64DE4Fu, 0x9EB32602u, 0x2488099Fu};
    toggle.SetHashArray(three, 3);
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEHash("SHOW_CATEGORY")));
    struct Step {
        unsigned message;
        uint32_t expected;
    } steps[] = {{PAD_LTRIGGER, three[2]},
                 {PAD_BUTTON1, three[0]},
                 {PAD_RTRIGGER, three[1]},
                 {PAD_BUTTON0, three[0]},
                 {PAD_UP, three[0]}};
    // From index 0 the steps go back to 2 by wrapping, forward to 0 by wrapping, forward to 1,
    // back to 0, and PAD_UP leaves it at 0.
    for (const Step &s : steps) {
        toggle.Act(kPaint, s.message);
        EXPECT_EQ(toggle.GetCurrentHash(), s.expected) << std::hex << s.message;
    }
    // A hash not in the array is refused and the current option stays.
    EXPECT_FALSE(toggle.SetToHash(0x12345678u));
    EXPECT_EQ(toggle.GetCurrentHash(), three[0]);
    EXPECT_TRUE(toggle.SetToHash(three[2]));
    EXPECT_EQ(toggle.GetIndex(), 2);

    // With a button of its own only that button steps it, forward.
    FEButtonMultiToggle own(0, kPaint, 0xD03E7116u, PAD_BUTTON4);
    own.SetHashArray(three, 3);
    own.Act(kPaint, PAD_RTRIGGER);
    EXPECT_EQ(own.GetIndex(), 0);
    // Three presses go 1, 2 and back to 0. The fourth, to 1, shows that the toggle did move and
    // was not simply standing at 0.
    own.Act(kPaint, PAD_BUTTON4);
    own.Act(kPaint, PAD_BUTTON4);
    own.Act(kPaint, PAD_BUTTON4);
    EXPECT_EQ(own.GetIndex(), 0);
    own.Act(kPaint, PAD_BUTTON4);
    EXPECT_EQ(own.GetIndex(), 1);
}

} // namespace
