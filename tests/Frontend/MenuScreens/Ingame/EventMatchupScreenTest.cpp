// The event matchup screen on the sample disc's "FeEventMatchup.fng": the
// rows each layout binds, what a row shows and highlights, the titles and
// row counts by layout and part, and the label bound.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEMessageIds.hpp"
#include "Frontend/MenuScreens/Ingame/FEEventMatchup.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Controls;

// Pushes the matchup package and reads the screen back through its objects' texts, scripts and
// flags, and through the messages it sends to the package. The table type is a static that must be
// set before the push, because the screen binds its rows to one layout while it is being built.
// Racers are then added as datums, and SetInitialPosition and RefreshHeader are called before the
// rows are read. Object names are formats with a row number that starts at 1.
constexpr const char *kPkg = "FeEventMatchup.fng";

std::string Text(const char *format, int row) {
    return TextOf(kPkg, FE::String::HashString(format, row));
}

// Gives 0 for a missing object or one with no current script, so a check for a named script fails
// instead of crashing.
unsigned Script(const char *format, int row) {
    FEObject *obj = FE::Object::FindObject(kPkg, FE::String::HashString(format, row));
    return obj && obj->pCurrentScript ? obj->pCurrentScript->ID : 0;
}

// Bit 0 of the flags hides an object; a missing object counts as not visible.
bool Visible(const char *format, int row) {
    FEObject *obj = FE::Object::FindObject(kPkg, FE::String::HashString(format, row));
    return obj && !(obj->Flags & 1u);
}

class EventMatchupScreenTest : public ::testing::Test {
protected:
    // The table type is static and outlives the screen, so it is put back for the next test.
    void TearDown() override { FEEventMatchup::keTableType = FEEventMatchup::eMode_SingleLine; }
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. The
    // result may therefore be null, and the callers check it.
    FEEventMatchup *Open(FEEventMatchup::eEventTableType type) {
        FEEventMatchup::keTableType = type;
        EXPECT_TRUE(mRig.AddSample(kPkg));
        EXPECT_NE(mRig.Push(kPkg), nullptr);
        return FEEventMatchup::mpInstance;
    }
    Rig mRig;
};

TEST_F(EventMatchupScreenTest, EachLayoutBindsItsEightRowsAndShowsARacerARowWithItsHighlight) {
    struct Case {
        FEEventMatchup::eEventTableType type;
        const char *layoutScript, *row, *backing, *icon, *one, *three;
    };
    for (const Case &c :
         {Case{FEEventMatchup::eMode_SingleLine, "SINGLE", "SINGLE_LINE_DATA_ROW_%d", "BG_R%d",
               "ORG_ICON_R%d", "COLUMN_ONE_R%d", "COLUMN_THREE_R%d"},
          Case{FEEventMatchup::eMode_Divided, "DIVIDED", "DIVIDED_TABLE_DATA_ROW_%d", "DIVIDED_TABLE_BG_R%d",
               "DIV_ORG_ICON_R%d", "DIV_COLUMN_ONE_R%d", "DIV_COLUMN_THREE_R%d"}}) {
        Rig rig;
        FEEventMatchup::keTableType = c.type;
        ASSERT_TRUE(rig.AddSample(kPkg));
        ASSERT_NE(rig.Push(kPkg), nullptr);
        FEEventMatchup *s = FEEventMatchup::mpInstance;
        ASSERT_NE(s, nullptr) << c.layoutScript;
        EXPECT_EQ(s->GetNumSlots(), 8) << c.layoutScript;
        FEObject *table = FE::Object::FindObject(kPkg, FEEventMatchup::kMainGroup);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->pCurrentScript ? table->pCurrentScript->ID : 0, FEHashUpper(c.layoutScript));
        // The fourth argument picks the row's look: 1 and 2 give the two players' highlights, 3
        // starts the rival's icon and 0 does none of these. Four racers fill rows 1 to 4, so row 5
        // must be hidden.
        s->AddDatum(new FEEventMatchupDatum("1st", "Ana", "1:02.50", 1, 0));
        s->AddDatum(new FEEventMatchupDatum("2nd", "Bo", "1:03.00", 2, 1));
        s->AddDatum(new FEEventMatchupDatum("3rd", "Cy", "1:04.00", 3, 2));
        s->AddDatum(new FEEventMatchupDatum("4th", "Di", "1:05.00", 0, 3));
        s->SetInitialPosition(0, -1);
        s->RefreshHeader();
        EXPECT_EQ(Text(c.one, 1), "1st") << c.layoutScript;
        EXPECT_EQ(Text(c.three, 2), "1:03.00") << c.layoutScript;
        EXPECT_TRUE(Visible(c.row, 4)) << c.layoutScript;
        EXPECT_FALSE(Visible(c.row, 5)) << "a row without a racer is hidden";
        EXPECT_EQ(Script(c.backing, 1), FEHashUpper("HIGHLIGHT_P1")) << c.layoutScript;
        EXPECT_EQ(Script(c.backing, 2), FEHashUpper("HIGHLIGHT_P2")) << c.layoutScript;
        EXPECT_EQ(Script(c.icon, 3), FEHashUpper("INIT")) << "a rival's row starts its icon";
        EXPECT_NE(Script(c.backing, 4), FEHashUpper("HIGHLIGHT_P1")) << c.layoutScript;
        EXPECT_NE(Script(c.backing, 4), FEHashUpper("HIGHLIGHT_P2")) << c.layoutScript;
        EXPECT_EQ(Script(c.row, 1), FEHashUpper("UNHIGHLIGHT")) << "rows never stay highlighted";
    }
}

TEST_F(EventMatchupScreenTest, TheDoubleTablePairsRacersAndARightRivalStartsTheRowsOneIcon) {
    FEEventMatchup *s = Open(FEEventMatchup::eMode_DoubleLine);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetNumSlots(), 8);
    // The first two numbers belong to the left and right racers, and the next two are their
    // highlights. The left 0 leaves its backing plain; the right 3 starts the row's icon, though
    // that object has LEFT in its name.
    s->AddDatum(new FEDoubleLineDatum(4, 7, 0, 3, "Ana", "9.81", "VS", "hidden", "Bo", "10.02"));
    s->SetInitialPosition(0, -1);
    s->RefreshHeader();
    EXPECT_EQ(Text("DL_COLUMN_TWO_TEXT1_R%d", 1), "Ana");
    EXPECT_EQ(Text("DL_COLUMN_TWO_TEXT2_R%d", 1), "9.81");
    EXPECT_EQ(Text("DL_COLUMN_THREE_TEXT1_R%d", 1), "VS");
    EXPECT_EQ(Text("DL_COLUMN_FOUR_TEXT1_R%d", 1), "Bo");
    EXPECT_EQ(Text("DL_COLUMN_FOUR_TEXT2_R%d", 1), "10.02");
    EXPECT_EQ(Script("DL_ORG_ICON_LEFT_R%d", 1), FEHashUpper("INIT"));
    EXPECT_NE(Script("DL_BG_LEFT_R%d", 1), FEHashUpper("HIGHLIGHT_P1"));
    EXPECT_EQ(s->GetDatumAt(0)->GetDesc(), 4u) << "the left racer's number describes the row";
}

TEST_F(EventMatchupScreenTest, ARowMissingAnObjectGetsNoSlotButTheDoubleRowsFirstColumnMayBeMissing) {
    std::vector<std::string> lines;
    {
        std::ifstream in(std::string(std::getenv("TW_SOURCE_DIR")) + "/data/frontend/FeEventMatchup.fng.txt");
        bool skipping = false;
        for (std::string line; std::getline(in, line);) {
            // Three objects are cut from the package text. The single layout loses row 3; the
            // double layout loses row 5 but keeps row 2, whose missing object is allowed, so both
            // end with 7 of 8 slots. The spaces around each name keep longer names with the same
            // ending from matching.
            if (line.rfind("object ", 0) == 0)
                skipping = line.find(" COLUMN_TWO_R3 ") != std::string::npos ||
                           line.find(" DL_COLUMN_TWO_TEXT1_R2 ") != std::string::npos ||
                           line.find(" DL_COLUMN_FOUR_TEXT2_R5 ") != std::string::npos;
            if (!skipping)
                lines.push_back(line);
            // Cleared only after the line was tested, so a dropped object's endobject goes with it
            // and the text that follows is kept.
            if (line == "endobject")
                skipping = false;
        }
    }
    for (auto [type, slots] :
         {std::pair{FEEventMatchup::eMode_SingleLine, 7}, std::pair{FEEventMatchup::eMode_DoubleLine, 7}}) {
        Rig rig;
        FEEventMatchup::keTableType = type;
        ASSERT_TRUE(rig.Add(lines));
        ASSERT_NE(rig.Push(kPkg), nullptr);
        ASSERT_NE(FEEventMatchup::mpInstance, nullptr);
        EXPECT_EQ(FEEventMatchup::mpInstance->GetNumSlots(), slots) << type;
    }
}

TEST_F(EventMatchupScreenTest, TitlesAndRowCountsFollowTheLayoutAndThePart) {
    struct Case {
        FEEventMatchup::eEventTableType type;
        int part;
        unsigned title;
        const char *lines;
    };
    // The part matters only to the divided layout: 0 is the top table, while 1 and 4 both lead to
    // the bottom one. The double layout keeps its one title even for part 3.
    for (const Case &c :
         {Case{FEEventMatchup::eMode_SingleLine, 0, FEEventMatchup::kSingleTitle, "SL_LINES_5"},
          Case{FEEventMatchup::eMode_DoubleLine, 3, FEEventMatchup::kDoubleTitle, "DL_LINES_5"},
          Case{FEEventMatchup::eMode_Divided, 0, FEEventMatchup::kDividedTopTitle, "DIV_T_LINES_5"},
          Case{FEEventMatchup::eMode_Divided, 1, FEEventMatchup::kDividedBottomTitle, "DIV_B_LINES_5"},
          Case{FEEventMatchup::eMode_Divided, 4, FEEventMatchup::kDividedBottomTitle, "DIV_B_LINES_5"}}) {
        Rig rig;
        FEEventMatchup::keTableType = c.type;
        ASSERT_TRUE(rig.AddSample(kPkg));
        ASSERT_NE(rig.Push(kPkg), nullptr);
        FEEventMatchup *s = FEEventMatchup::mpInstance;
        ASSERT_NE(s, nullptr);
        s->SetTableTitle("Fin%sal {0:s}", c.part);
        EXPECT_EQ(TextOf(kPkg, c.title), "Fin%sal {0:s}") << "a title is never a format";
        // Drops the messages sent so far, so the check below sees only what SetNumSlotsVisible
        // sends.
        rig.TakePackageMessages();
        s->SetNumSlotsVisible(5, c.part);
        EXPECT_TRUE(Has(rig.TakePackageMessages(), FEHash(c.lines))) << c.lines;
    }
}

TEST_F(EventMatchupScreenTest, LabelsAreCutTo49AndThePadDirectionsDoNotScroll) {
    const std::string sixty(60, 'x');
    FEEventMatchupDatum d(sixty.c_str(), "b", "c", 0, 0);
    EXPECT_EQ(std::string(d.GetLabel(0)), std::string(49, 'x'));
    // The datum was given three labels, 0 to 2; the index past them gives an empty text, not null.
    EXPECT_STREQ(d.GetLabel(3), "");
    FEDoubleLineDatum dl(0, 1, 0, 0, sixty.c_str(), "", "", "", "", "");
    EXPECT_EQ(std::string(dl.macCol2TopLabel).size(), 49u);

    FEEventMatchup *s = Open(FEEventMatchup::eMode_SingleLine);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 3; ++i)
        s->AddDatum(new FEEventMatchupDatum("p", "n", "t", 0, static_cast<unsigned>(i)));
    s->SetInitialPosition(0, -1);
    mRig.mRoot.Pressed.clear();
    // Three racers leave room to move, so an index still at 0 shows that the directions are
    // ignored.
    for (unsigned msg : {PAD_DOWN, PAD_UP, PAD_LEFT, PAD_RIGHT})
        s->NotificationMessage(msg, nullptr, 0, 0);
    EXPECT_EQ(s->GetIndex(s->GetCurrentDatum()), 0);
    mRig.TakePackageMessages();
    s->HighlightSelection(3);
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEHash("HIGHLIGHT_3_P1")));
}

} // namespace
