// The statistics screen on the sample disc's "FeEventRecords.fng": the rows
// it binds, the scroll bar and table scripts for a row count, the jumps of
// up and down with their sounds, the toggles, the label bounds and a slot
// given no datum.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEMessageIds.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/FEStatsScreen.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Controls;

// Runs the statistics screen on the sample package's text description, from which a test can leave
// out objects to see how the screen copes. Open adds and pushes the package and returns the
// screen's static instance; Fill then gives it numbered data and sets the position. Tests call the
// screen directly or send it messages, then read cells, scripts, sounds and sent messages back.
constexpr const char *kPkg = "FeEventRecords.fng";

// The sample package's description, without the objects named in `drop`.
std::vector<std::string> Package(const std::vector<std::string> &drop = {}) {
    // Without the variable the path starts at the working directory. A file that cannot be opened
    // gives no lines.
    const char *source = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/data/frontend/FeEventRecords.fng.txt");
    std::vector<std::string> lines;
    bool skipping = false;
    for (std::string line; std::getline(in, line);) {
        // Matches only at the start of the line, so "endobject" does not count. The spaces around
        // the name keep COLUMN_2_DATA_1 from matching COLUMN_2_DATA_11.
        if (line.rfind("object ", 0) == 0) {
            skipping = false;
            for (const std::string &d : drop)
                skipping = skipping || line.find(" " + d + " ") != std::string::npos;
        }
        if (!skipping)
            lines.push_back(line);
        // Skipping ends only after the line was left out, so a dropped object takes its closing
        // line with it.
        if (line == "endobject")
            skipping = false;
    }
    return lines;
}

std::string Text(unsigned hash) {
    return TextOf(kPkg, hash);
}

// Columns and rows count from 1, so the datum at index 0 appears in row 1.
std::string Cell(int column, int row) {
    return Text(FE::String::HashString("COLUMN_%d_DATA_%d", column, row));
}

// 0 stands both for a missing object and for one with no current script.
unsigned Script(unsigned hash) {
    FEObject *obj = FE::Object::FindObject(kPkg, hash);
    return obj && obj->pCurrentScript ? obj->pCurrentScript->ID : 0;
}

class StatsScreenTest : public ::testing::Test {
protected:
    // The result is null if no screen was built, so each test asserts on it first.
    FEStatsScreen *Open(const std::vector<std::string> &drop = {}) {
        EXPECT_TRUE(mRig.Add(Package(drop)));
        EXPECT_NE(mRig.Push(kPkg), nullptr);
        return FEStatsScreen::sInstance;
    }
    static void Fill(FEStatsScreen *s, int n) {
        for (int i = 0; i < n; ++i) {
            auto *d = new CareerStatDatum();
            d->SetLabel(("L" + std::to_string(i + 1)).c_str());
            d->SetSubLabel(("V" + std::to_string(i + 1)).c_str());
            s->AddDatum(d);
        }
        // The position is set once the data are in, so that index 0 has a datum to refer to.
        s->SetInitialPosition(0, -1);
        s->RefreshHeader();
    }
    static int Current(FEStatsScreen *s) { return s->GetIndex(s->GetCurrentDatum()); }
    Rig mRig;
};

TEST_F(StatsScreenTest, OnlyCompleteRowGroupsGetSlots) {
    std::vector<std::string> drop;
    // Only column 2 is removed from rows 6 to 11. Their column 1 remains, yet a row with a part
    // missing gets no slot, which leaves 5 of 11.
    for (int n = 6; n <= 11; ++n)
        drop.push_back("COLUMN_2_DATA_" + std::to_string(n));
    FEStatsScreen *s = Open(drop);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetNumSlots(), 5);
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), bStringHash("PLATFORM_NOTWII")));
    Fill(s, 7);
    EXPECT_EQ(Cell(1, 5), "L5");
    // The sixth datum and the cell in column 1 both exist; only the slot joining them is absent.
    EXPECT_EQ(Cell(1, 6), "") << "row 6 has no slot";
}

TEST_F(StatsScreenTest, TheRowCountPicksTheScrollBarAndTheTableScript) {
    FEStatsScreen *s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetNumSlots(), 11);
    struct Case {
        int n;
        const char *bar;
        const char *table;
    };
    // The bar appears once there are more rows than the 11 slots, and the table script stops at
    // SET_11: 11 rows still hide the bar, 12 show it.
    for (const Case &c : {Case{3, "HIDE", "SET_3"}, Case{11, "HIDE", "SET_11"}, Case{15, "SHOW", "SET_11"},
                          Case{12, "SHOW", "SET_11"}}) {
        // Drops the messages of the case before, so an earlier SET_11 cannot satisfy this one.
        mRig.TakePackageMessages();
        s->SetNumSlotsVisible(c.n);
        EXPECT_EQ(Script(FEStatsScreen::kScrollBar), FEHashUpper(c.bar)) << c.n;
        EXPECT_EQ(Script(FEStatsScreen::kTable), FEHashUpper(c.table)) << c.n;
        EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEHashUpper(c.table))) << c.n;
    }
}

TEST_F(StatsScreenTest, DownAndUpJumpToTheEndsWithTheirSounds) {
    FEStatsScreen *s = Open();
    ASSERT_NE(s, nullptr);
    Fill(s, 20);
    Played p = Play([&] { s->NotificationMessage(PAD_DOWN, nullptr, 0, 0); });
    // Down goes straight to the last of 20 data, from index 0 to 19, not one row on.
    EXPECT_EQ(Current(s), 19);
    EXPECT_EQ(p.Id, 5);
    p = Play([&] { s->NotificationMessage(PAD_DOWN, nullptr, 0, 0); });
    EXPECT_EQ(Current(s), 19) << "nothing changes on the last datum";
    EXPECT_EQ(p.Id, 20);
    p = Play([&] { s->NotificationMessage(PAD_UP, nullptr, 0, 0); });
    EXPECT_EQ(Current(s), 0);
    EXPECT_EQ(p.Id, 6);
    p = Play([&] { s->NotificationMessage(PAD_UP, nullptr, 0, 0); });
    EXPECT_EQ(Current(s), 0);
    EXPECT_EQ(p.Id, 21);
}

TEST_F(StatsScreenTest, TogglesArrowsAndPreview) {
    FEStatsScreen *s = Open();
    ASSERT_NE(s, nullptr);
    s->SetToggleVisiblity(7, true);
    EXPECT_EQ(Script(FEStatsScreen::kToggle2Group), FEHashUpper("SHOW"));
    s->SetToggleVisiblity(1, false);
    EXPECT_EQ(Script(FEStatsScreen::kToggle1Group), FEHashUpper("HIDE"));
    // Hiding the first toggle must leave the second as it was.
    EXPECT_EQ(Script(FEStatsScreen::kToggle2Group), FEHashUpper("SHOW"));

    s->NotificationMessage(FEStatsScreen::kMouseLeftPress,
                           FE::Object::FindObject(kPkg, FEStatsScreen::kToggleRightArrow), 0, 0);
    s->NotificationMessage(FEStatsScreen::kMouseLeftPress,
                           FE::Object::FindObject(kPkg, FEStatsScreen::kToggleLeftArrow), 0, 0);
    s->NotificationMessage(FEStatsScreen::kMouseLeftPress,
                           FE::Object::FindObject(kPkg, FEStatsScreen::kTitle), 0, 0);
    // The object under the mouse decides: the arrows become pad messages in the order clicked, and
    // the title adds none.
    EXPECT_EQ(mRig.TakeGameMessages(), (std::vector<unsigned>{PAD_RIGHT, PAD_LEFT}));

    FEImage *preview = FE::Image::FindImage(kPkg, FEStatsScreen::kTrackPreview);
    ASSERT_NE(preview, nullptr);
    s->ShowTrackPreviewIcon(0x1234u);
    EXPECT_EQ(preview->Handle, 0x1234u);
    EXPECT_EQ(preview->Flags & 1u, 0u);
    s->HideTrackPreviewIcon();
    EXPECT_NE(preview->Flags & 1u, 0u);
    mRig.TakePackageMessages();
    s->DisableEventScroll();
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEStatsScreen::kDisableScroll));
    EXPECT_NE(FE::Object::FindObject(kPkg, FEStatsScreen::kScrollArrows)->Flags & 1u, 0u);

    s->SetScreenTitle("Records");
    // The text holds format marks on purpose; used as a format, it would ask for arguments nobody
    // passed.
    s->SetToggle2Data("{0:d}%s");
    EXPECT_EQ(Text(FEStatsScreen::kTitle), "Records");
    EXPECT_EQ(Text(FEStatsScreen::kToggle2Data), "{0:d}%s") << "a text is never a format";
}

TEST_F(StatsScreenTest, LabelsAreBoundedAndANullDatumLeavesTheTexts) {
    CareerStatDatum d;
    const std::string sixty(60, 'x');
    d.SetLabel(sixty.c_str());
    d.SetSubLabel(nullptr);
    // Of 60 characters the first 49 are kept, and a null label is stored as an empty text.
    EXPECT_EQ(std::string(d.GetLabel()), sixty.substr(0, 49));
    EXPECT_STREQ(d.GetSubLabel(), "");

    FEStatsScreen *s = Open();
    ASSERT_NE(s, nullptr);
    Fill(s, 1);
    EXPECT_EQ(Cell(1, 1), "L1");
    EXPECT_EQ(Cell(2, 1), "V1");
    // A null datum does not clear the slot; both cells keep what the last real datum wrote.
    s->GetSlotAt(0)->Update(nullptr, false, nullptr);
    EXPECT_EQ(Cell(1, 1), "L1");
    EXPECT_EQ(Cell(2, 1), "V1");
}

} // namespace
