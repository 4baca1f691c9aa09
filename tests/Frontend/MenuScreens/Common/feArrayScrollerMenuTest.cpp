// The array scroller over a grid of slot objects made in the test: window
// moves by rows or by one datum, refused moves and their sounds, disabled
// data skipped, the cursor placed on the slot, text slots; drop-down lists
// and the drop-down menu; streamed icons and statistic bars.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEMessageIds.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/FEStatsBar.hpp"
#include "Frontend/MenuScreens/Common/FEStreamedIcon.hpp"
#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Controls;

constexpr const char *kPkg = "Grid.fng";

// Appends the package lines of one text object. The extra text lands between the name and the
// flags, which lets a caller give the object an explicit hash instead of the one that follows from
// its name.
void Slot(std::vector<std::string> &l, const std::string &name, float x, float y,
          const std::string &extra = "") {
    l.push_back("object String " + name + extra + " flags button resource 0");
    l.push_back("  data Color 255 255 255 255");
    l.push_back("  data Position " + std::to_string(x) + " " + std::to_string(y) + " 1");
    l.push_back("  data Size 1 1 1");
    l.push_back("  text \"\"");
    l.push_back("  buffer 64");
    // The scripts are empty but must exist under these names, since the tests ask which of them is
    // set on an object.
    for (const char *s : {"INIT", "HIGHLIGHT", "UNHIGHLIGHT", "GREY", "SHOW", "HIDE"}) {
        l.push_back(std::string("  script ") + s + " length 10");
        l.push_back("  endscript");
    }
    l.push_back("endobject");
}

std::vector<std::string> GridPackage() {
    std::vector<std::string> l = {"package Grid.fng", "resource 0 Font 0 C:\\Fonts\\FONT_BODY.ffn"};
    // Lays the slots out as four columns by three rows, 100 apart across and 40 apart down. SLOT7
    // has (7 - 1) % 4 = 2 and (7 - 1) / 4 = 1, so it stands at 200, 40.
    for (int i = 1; i <= 12; ++i)
        Slot(l, "SLOT" + std::to_string(i), static_cast<float>(((i - 1) % 4) * 100),
             static_cast<float>(((i - 1) / 4) * 40));
    l.push_back("object Image CURSOR hash 0xB1142291");
    l.push_back("  data Color 255 255 255 255");
    l.push_back("  data Size 4 4 1");
    l.push_back("endobject");
    // A drop-down list of five lines and its header.
    for (int i = 1; i <= 5; ++i) {
        Slot(l, "SLOT_TEXT" + std::to_string(i), 0, 100.0f + 20.0f * static_cast<float>(i),
             " hash " + std::to_string(bStringHash(("SLOT_TEXT" + std::to_string(i)).c_str())));
        // The names SLOT1 to SLOT5 are taken by the grid, so the drop-down's lines are called LINE
        // and carry the bStringHash of the slot name. Looking up FEHashUpper("SLOT1") thus finds
        // the grid slot, and bStringHash("SLOT1") finds the line.
        Slot(l, "LINE" + std::to_string(i), 0, 100.0f + 20.0f * static_cast<float>(i),
             " hash " + std::to_string(bStringHash(("SLOT" + std::to_string(i)).c_str())));
    }
    Slot(l, "HEADER", 0, 90);
    l.push_back("object Image ICON");
    l.push_back("  data Color 255 255 255 255");
    l.push_back("  data Size 32 32 1");
    l.push_back("endobject");
    return l;
}

class Grid : public ArrayScroller {
public:
    // Adds one slot for each cell, stopping at the twelve slot objects in the package. The objects
    // are looked up by package name, so the package has to be loaded before a Grid is made.
    Grid(int w, int h, bool hwrap, bool codeCenter = false)
        : ArrayScroller(kPkg, w, h, true, codeCenter, hwrap) {
        for (int i = 1; i <= w * h && i <= 12; ++i)
            AddSlot(new StringArraySlot(
                FE::Object::FindObject(kPkg, FEHashUpper(("SLOT" + std::to_string(i)).c_str()))));
    }
    // Datum i gets no language hash, the id 100 + i and the text "D" followed by i. The ids are
    // what the rig records on a highlight, so datum 5 appears there as 105.
    void Fill(int n) {
        for (int i = 0; i < n; ++i)
            AddDatum(
                new StringArrayDatum(0, 100 + static_cast<unsigned>(i), ("D" + std::to_string(i)).c_str()));
    }
    int Current() { return GetIndex(GetCurrentDatum()); }
};

class ArrayScrollerTest : public ::testing::Test {
protected:
    // Both steps are asserted because the slot lookups in the tests need a loaded and pushed
    // package; a failure here ends the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(mRig.Add(GridPackage()));
        ASSERT_NE(mRig.Push(kPkg), nullptr);
    }
    // Turns silence into 0, so one comparison checks both that a sound was played and which one it
    // was.
    static int Sound(const std::function<void()> &f) {
        const Played p = Play(f);
        return p.Count ? p.Id : 0;
    }
    Rig mRig;
};

TEST_F(ArrayScrollerTest, AStripScrollsByOneDatumSinglyAndByRowsOtherwise) {
    Grid single(4, 1, true);
    single.Fill(10);
    ASSERT_TRUE(single.EnableSingleScrolling());
    single.SetInitialPosition(0, -1);
    // Four moves go from datum 0 to datum 4. The window shows data 0 to 3, so the first three
    // moves leave it alone and the fourth shifts its start to 1; the next move shifts it to 2.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Sound([&] { single.ScrollRight(); }), 8);
    EXPECT_EQ(single.Current(), 4);
    EXPECT_EQ(single.GetStartDatum(), 1);
    single.ScrollRight();
    EXPECT_EQ(single.GetStartDatum(), 2);

    Grid rows(4, 1, true);
    rows.Fill(10);
    // Moving by one datum is for strips: a grid with three rows refuses the mode, and the return
    // value is the way to find out.
    EXPECT_FALSE(Grid(4, 3, true).EnableSingleScrolling());
    // Without single scrolling the window starts at a multiple of the width: datum 5 lies in the
    // row 4 to 7, which gives 4, and datum 9 lies in the row that starts at 8.
    rows.SetInitialPosition(5, -1);
    EXPECT_EQ(rows.GetStartDatum(), 4) << "the window starts at the datum's row";
    EXPECT_EQ(rows.ForceSelectionOnScreen(9, 0), 8);
    // The last highlight reported is still that of datum 5, so bringing datum 9 on screen did not
    // report a highlight of 109.
    EXPECT_EQ(mRig.mRoot.Highlighted.back(), 105u);
}

TEST_F(ArrayScrollerTest, TheLastColumnRefusesOrWrapsWithinItsRow) {
    Grid plain(4, 3, false);
    plain.Fill(12);
    // Datum 3 ends the first row and datum 4 begins the second. Although they are neighbours in
    // the list, neither sideways move crosses from one row to the other.
    plain.SetInitialPosition(3, -1);
    EXPECT_EQ(Sound([&] { plain.ScrollRight(); }), 23);
    EXPECT_EQ(plain.Current(), 3);
    plain.SetInitialPosition(4, -1);
    EXPECT_EQ(Sound([&] { plain.ScrollLeft(); }), 22);

    Grid wrap(4, 3, true);
    wrap.Fill(12);
    // Datum 7 ends the row 4 to 7. Wrapping right goes back to 4 and not on to 8, and wrapping
    // left from 4 returns to 7.
    wrap.SetInitialPosition(7, -1);
    EXPECT_EQ(Sound([&] { wrap.ScrollRight(); }), 8);
    EXPECT_EQ(wrap.Current(), 4);
    EXPECT_EQ(Sound([&] { wrap.ScrollLeft(); }), 7);
    EXPECT_EQ(wrap.Current(), 7);

    // A single column plays no refusal for sideways moves.
    Grid column(1, 3, false);
    column.Fill(3);
    column.SetInitialPosition(0, -1);
    EXPECT_EQ(Play([&] { column.ScrollRight(); }).Count, 0);
}

TEST_F(ArrayScrollerTest, VerticalMovesNeedADatumInTheNextRowAndMoveTheWindow) {
    Grid g(4, 3, true);
    g.Fill(18); // five rows, the last with two data
    // Each move down adds the width, so three moves lead from datum 1 through 5 and 9 to 13. That
    // is row 3, and with three rows shown the window then starts at row 1, which is datum 4.
    g.SetInitialPosition(1, -1);
    EXPECT_EQ(Sound([&] { g.ScrollUp(); }), 21);
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(Sound([&] { g.ScrollDown(); }), 5);
    EXPECT_EQ(g.Current(), 13);
    EXPECT_EQ(g.GetStartDatum(), 4) << "the current row is the last shown";
    // Datum 13 has datum 17 below it; datum 15 has none.
    EXPECT_EQ(Sound([&] { g.ScrollDown(); }), 5);
    EXPECT_EQ(g.Current(), 17);
    // The datum below 15 would be 19, but the data end at 17. The fifth row exists, yet the move
    // is refused because its cell in this column is empty.
    g.SetInitialPosition(15, -1);
    EXPECT_EQ(Sound([&] { g.ScrollDown(); }), 20);
    EXPECT_EQ(g.Current(), 15);
    EXPECT_EQ(Sound([&] { g.ScrollUp(); }), 6);
    EXPECT_EQ(g.Current(), 11);
    // The scroll bar follows: five rows, three shown (the package has no
    // bar objects; the state is kept all the same).
    EXPECT_TRUE(g.GetScrollBar().IsVisible());
}

TEST_F(ArrayScrollerTest, DisabledDataAreSkippedAndARowWithoutOthersIsRefusedAfterOneTurn) {
    Grid g(4, 3, true);
    g.Fill(12);
    // With datum 1 disabled, one move right from datum 0 has to pass over it and stop at 2.
    g.GetDatumAt(1)->SetEnabled(false);
    g.SetInitialPosition(0, -1);
    g.ScrollRight();
    EXPECT_EQ(g.Current(), 2);
    // Row 2: only datum 8 enabled.
    for (int i : {9, 10, 11})
        g.GetDatumAt(i)->SetEnabled(false);
    // The search for another enabled datum in the row 8 to 11 comes back to its starting point.
    // That counts as a refusal with the usual sounds, even though this grid wraps.
    g.SetInitialPosition(8, -1);
    EXPECT_EQ(Sound([&] { g.ScrollRight(); }), 23);
    EXPECT_EQ(Sound([&] { g.ScrollLeft(); }), 22);
    EXPECT_EQ(g.Current(), 8);
    // A disabled datum cannot be selected.
    g.SetSelection(g.GetDatumAt(9), 0);
    EXPECT_EQ(g.Current(), 8);
    // A row holding neither an enabled datum nor the current one ends too.
    Grid h(4, 1, true);
    h.Fill(4);
    // The position is set while the data are still enabled, so datum 0 is current when the loop
    // disables it with the others. The search can then not end on an enabled datum and has to stop
    // by itself after one turn.
    h.SetInitialPosition(0, -1);
    for (int i = 0; i < 4; ++i)
        h.GetDatumAt(i)->SetEnabled(false);
    EXPECT_EQ(Sound([&] { h.ScrollRight(); }), 23);
}

TEST_F(ArrayScrollerTest, SlotsShowTheirDataAndTheCursorJumpsToTheSelectedSlot) {
    // The last argument turns on placing the cursor from code. With it the selected slot keeps its
    // INIT script; the second grid below leaves it off, and its slots run HIGHLIGHT and
    // UNHIGHLIGHT instead.
    Grid g(4, 3, true, true);
    ASSERT_NE(g.GetCursor(), nullptr);
    g.Fill(6);
    // This is the seventh datum, so it is shown in SLOT7. Its nonzero language hash takes
    // precedence over its text, which is why the label hash is checked there and not the string.
    g.AddDatum(new StringArrayDatum(0xABCDu, 7, "ignored"));
    g.SetInitialPosition(5, -1);
    // The cursor is placed before the slot's text is written: a second
    // refresh centres it on the text.
    g.UpdateSlots();
    FEObject *slot6 = g.GetSlotAt(5)->GetFEngObject();
    float sx = 0, sy = 0, cx = 0, cy = 0;
    FE::Object::GetCenter(slot6, sx, sy);
    FE::Object::GetCenter(g.GetCursor(), cx, cy);
    EXPECT_FLOAT_EQ(cx, sx);
    EXPECT_FLOAT_EQ(cy, sy);
    EXPECT_TRUE(FE::Object::IsScriptSet(slot6, FEHashUpper("INIT"))) << "the slot keeps its normal script";
    // Text slots: the datum's own text without a language hash, else the hash.
    const FEString *s1 = FE::String::FindString(kPkg, FEHashUpper("SLOT1"));
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1->GetString()[0], 'D');
    EXPECT_EQ(s1->GetString()[1], '0');
    EXPECT_EQ(FE::String::FindString(kPkg, FEHashUpper("SLOT7"))->LabelHash, 0xABCDu);
    // Slots past the data are hidden.
    EXPECT_NE(g.GetSlotAt(7)->GetFEngObject()->Flags & 1u, 0u);

    Grid lit(4, 3, true);
    lit.Fill(3);
    lit.SetInitialPosition(1, -1);
    FEObject *slot2 = lit.GetSlotAt(1)->GetFEngObject();
    EXPECT_TRUE(FE::Object::IsScriptSet(slot2, FEHashUpper("HIGHLIGHT")));
    lit.ScrollRight();
    EXPECT_TRUE(FE::Object::IsScriptSet(slot2, FEHashUpper("UNHIGHLIGHT")));
    // The two are the slot that loses the selection and the one that gains it. A full update
    // counts the twelve slots of the window, including those that have no datum.
    EXPECT_EQ(lit.GetLastSlotsUpdated(), 2) << "a move within the window redraws two slots";
    lit.UpdateSlots();
    EXPECT_EQ(lit.GetLastSlotsUpdated(), 12);
}

TEST_F(ArrayScrollerTest, TheMenuPassesMessagesToItsScrollerAndTheCurrentDatum) {
    ScreenConstructorData data;
    data.PackageFilename = kPkg;
    ArrayScrollerMenu menu(&data, 4, 3, true, false);
    for (int i = 1; i <= 12; ++i)
        menu.AddSlot(new StringArraySlot(
            FE::Object::FindObject(kPkg, FEHashUpper(("SLOT" + std::to_string(i)).c_str()))));
    for (int i = 0; i < 5; ++i)
        menu.AddDatum(new StringArrayDatum(0, 200 + static_cast<unsigned>(i), "X"));
    // The position is set after the slots and data are in place. The move right then makes datum 1
    // current, which is why the accept below reports the id 201.
    menu.SetInitialPosition(0, -1);
    menu.NotificationMessage(PAD_RIGHT, nullptr, 1, 0);
    EXPECT_EQ(menu.GetIndex(menu.GetCurrentDatum()), 1);
    EXPECT_TRUE(menu.bShouldPlaySound);
    // The current datum tells the flow it was chosen, with the pad's button.
    menu.NotificationMessage(PAD_ACCEPT, nullptr, 1, 0);
    ASSERT_EQ(mRig.mRoot.Selected.size(), 1u);
    EXPECT_EQ(mRig.mRoot.Selected[0].first, 201u);
    EXPECT_EQ(mRig.mRoot.Selected[0].second, FEStateManager::PAD_ACCEPT);
    // The move's sound message clears the flag and keeps its trigger.
    EXPECT_EQ(menu.NotifySoundMessage(0x4AC5E165u, UISND_NONE), UISND_NONE);
    EXPECT_FALSE(menu.bShouldPlaySound);
}

// ---- drop-down lists ----

class DropDowns : public FEDropDownMenu {
public:
    // CreateDropDowns is called here because a virtual call made while the base class is being
    // constructed would not reach the override in this class.
    explicit DropDowns(ScreenConstructorData *data) : FEDropDownMenu(data, 2) { CreateDropDowns(); }
    void CreateDropDowns() override {
        for (int i = 0; i < 2; ++i)
            mDropDowns[i] = new FEDropDownWidget(kPkg, FEHashUpper("HEADER"), 5);
    }
};

TEST_F(ArrayScrollerTest, ADropDownOpensWithItsChoicesAndWritesTheAcceptedOne) {
    FEDropDownWidget list(kPkg, FEHashUpper("HEADER"), 5);
    FEDropDownData data;
    data.AddOption("Low", 1);
    data.AddOption("High", 2);
    data.AddOption("Also high", 2);
    // Two options carry the value 2, and the last match wins: index 2, "Also high", whose first
    // letter is then seen in the header.
    data.mSelected = 2;
    list.InitDropDownData(data);
    EXPECT_EQ(list.GetIndex(list.GetCurrentDatum()), 2) << "the later match is current";
    const FEString *header = FE::String::FindString(kPkg, FEHashUpper("HEADER"));
    EXPECT_EQ(header->GetString()[0], 'A');
    // Takes away the messages sent so far, so that the check after opening sees just those that
    // ShowDropDown sent.
    mRig.TakePackageMessages();
    EXPECT_EQ(Sound([&] { list.ShowDropDown(2); }), 1);
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), bStringHash("SHOW_DROPDOWN_POS2")));
    // Three options fill the first three lines of the list, and the two lines left over are
    // hidden.
    for (int i = 1; i <= 5; ++i) {
        FEObject *line = FE::Object::FindObject(kPkg, bStringHash(("SLOT" + std::to_string(i)).c_str()));
        EXPECT_TRUE(FE::Object::IsScriptSet(line, FEHashUpper(i <= 3 ? "SHOW" : "HIDE"))) << i;
    }
    list.ShowDropDown(2);
    EXPECT_TRUE(mRig.TakePackageMessages().empty()) << "opening an open list does nothing";
    // Moving up leads from index 2 to index 1. Both options have the value 2, so the returned
    // value cannot tell them apart; the header's first letter, now that of "High", shows which one
    // was taken.
    list.NotificationMessage(PAD_UP, nullptr, 1, 0);
    EXPECT_EQ(list.AcceptDropDown(), 2);
    EXPECT_EQ(header->GetString()[0], 'H');
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEDropDownWidget::kHideMessage));
    // Closed lists take no moves; a value matching nothing selects the first.
    list.NotificationMessage(PAD_UP, nullptr, 1, 0);
    EXPECT_EQ(list.GetIndex(list.GetCurrentDatum()), 1);
    // No option has the value 9, so the selection falls back to index 0 instead of keeping the 1
    // from before.
    data.mSelected = 9;
    list.InitDropDownData(data);
    EXPECT_EQ(list.GetIndex(list.GetCurrentDatum()), 0);
    EXPECT_EQ(Sound([&] { list.CancelDropDown(); }), 2);
}

TEST_F(ArrayScrollerTest, TheDropDownMenuMovesItsHighlightBetweenItsLists) {
    ScreenConstructorData data;
    data.PackageFilename = kPkg;
    DropDowns menu(&data);
    EXPECT_EQ(Sound([&] { menu.ScrollPos(eSD_PREV); }), 22);
    mRig.TakePackageMessages();
    // A move to another list sends two messages in a fixed order: the old list is unhighlighted
    // first, then the new one highlighted. The number in the name is the list's index plus one, so
    // index 1 sends HIGHLIGHT2.
    EXPECT_EQ(Sound([&] { menu.ScrollPos(eSD_NEXT); }), 8);
    const std::vector<unsigned> sent = mRig.TakePackageMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], bStringHash("UNHIGHLIGHT"));
    EXPECT_EQ(sent[1], bStringHash("HIGHLIGHT2"));
    EXPECT_EQ(Sound([&] { menu.ScrollPos(eSD_NEXT); }), 23);
    EXPECT_EQ(menu.GetCurDropDown(), 1);
    EXPECT_TRUE(mRig.TakePackageMessages().empty());

    // More data than lists fills the lists there are.
    std::vector<FEDropDownData> all(3);
    // Set i holds the one option "Opt" followed by i, with i as its value. The menu has two lists,
    // so the third set is left out, and accepting in list 1 returns 1.
    for (int i = 0; i < 3; ++i)
        all[static_cast<size_t>(i)].AddOption(("Opt" + std::to_string(i)).c_str(), i);
    menu.UpdateDropDowns(all);
    EXPECT_EQ(menu.GetDropDown(1)->GetNumData(), 1);
    EXPECT_STREQ(menu.GetDropDown(1)->GetCurrentDatum()->GetString(), "Opt1");
    menu.ShowDropDown();
    EXPECT_TRUE(menu.IsDropDownShowing());
    EXPECT_EQ(menu.AcceptDropDown(), 1);
    EXPECT_FALSE(menu.IsDropDownShowing());
}

// ---- streamed icons and statistic bars ----

class StreamedIconTest : public ArrayScrollerTest {
protected:
    // The icon slots are static and outlive a test. Destroying the recorded handles and then
    // servicing the loads frees slots that were still waiting for a texture, so the next test can
    // use them. The list may hold zeros and handles already destroyed in the test.
    void TearDown() override {
        for (int h : mHandles)
            FEStreamedIcon::DestroyStreamedIcon(h);
        Complete();
    }
    FEImage *Image() { return FE::Image::FindImage(kPkg, FEHashUpper("ICON")); }
    int Create() {
        const int h = FEStreamedIcon::CreateStreamedIcon(Image());
        mHandles.push_back(h);
        return h;
    }
    // The renderer's completions arrive when loading is serviced.
    static void Complete() {
        // Several passes are made because one completion may start another load, as when a newer
        // icon was asked for in the meantime.
        for (int i = 0; i < 4; ++i)
            ServiceResourceLoading();
    }
    std::vector<int> mHandles;
};

TEST_F(StreamedIconTest, ANewerRequestWinsAndTheOlderTextureIsReleased) {
    const int h = Create();
    ASSERT_GE(h, 1);
    FEStreamedIcon *icon = FEStreamedIcon::Get(h);
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(Image()->Flags & 1u, 0u) << "hidden until a texture arrives";
    const unsigned a = bStringHash("ICON_A"), b = bStringHash("ICON_B");
    icon->ShowIcon(a);
    EXPECT_EQ(FEStreamedIcon::GetPendingHash(h), a);
    // The second request does not start a load of its own while the first is running. It is
    // remembered, and after the completions the image shows b although a arrived first.
    icon->ShowIcon(b);
    EXPECT_EQ(FEStreamedIcon::GetPendingHash(h), a) << "one load per slot";
    Complete();
    EXPECT_EQ(FEStreamedIcon::GetPendingHash(h), 0u);
    EXPECT_EQ(Image()->Handle, b);
    EXPECT_EQ(Image()->Flags & 1u, 0u);
    EXPECT_EQ(FEStreamedIcon::Get(0), nullptr);
    EXPECT_EQ(FEStreamedIcon::CreateStreamedIcon(nullptr), 0);
}

TEST_F(StreamedIconTest, AnIconDestroyedMidLoadKeepsItsSlotUntilTheCompletion) {
    const int h = Create();
    ASSERT_GE(h, 1);
    FEStreamedIcon::Get(h)->ShowIcon(bStringHash("ICON_A"));
    // Get refuses the handle at once, but the slot stays taken. If it were given out again now,
    // the late completion would reach an icon that had not asked for that texture.
    FEStreamedIcon::DestroyStreamedIcon(h);
    EXPECT_EQ(FEStreamedIcon::Get(h), nullptr);
    EXPECT_EQ(FEStreamedIcon::GetSlotState(h), FEStreamedIcon::SLOT_DESTROYED_LOADING);
    const int other = Create();
    EXPECT_NE(other, h) << "the slot is not reused before its load completes";
    Complete();
    EXPECT_EQ(FEStreamedIcon::GetSlotState(h), FEStreamedIcon::SLOT_FREE);
    // Nineteen handles at most.
    std::vector<int> more;
    for (int i = 0; i < 25; ++i)
        more.push_back(Create());
    int zeros = 0;
    for (int m : more)
        zeros += m == 0;
    // Slot 0 is never given out, as 0 means that no icon was made, and one more slot is held by
    // the icon created above. With nineteen usable handles, 18 of the 25 calls succeed and 7
    // return 0.
    EXPECT_EQ(zeros, 25 - (FEStreamedIcon::kNumSlots - 1 - 1));
}

TEST_F(ArrayScrollerTest, AStatisticBarIsItsShareOfTheBackingFromItsLeftEdge) {
    FEObject *backing = FE::Object::FindObject(kPkg, FEHashUpper("ICON"));
    FEObject *bar = FE::Object::FindObject(kPkg, ArrayScroller::kCursor1);
    ASSERT_NE(bar, nullptr);
    // The value 50 in a range from 0 to 200 is a quarter, so the bar is 25 wide. The backing is
    // centred at 20 with a width of 100, so its left edge is at -30, and the bar has to start
    // there too.
    FE::Object::SetSize(backing, 100, 10);
    FE::Object::SetCenter(backing, 20, 5);
    FEStatsBar stats(bar, backing, 0, 200);
    stats.SetValue(0, 50);
    float w = 0, h = 0, bx = 0, by = 0, x = 0, y = 0, cx = 0, cy = 0, bcx = 0, bcy = 0;
    FE::Object::GetSize(bar, w, h);
    EXPECT_FLOAT_EQ(w, 25.0f);
    FE::Object::GetTopLeft(backing, bx, by);
    FE::Object::GetTopLeft(bar, x, y);
    EXPECT_FLOAT_EQ(x, bx);
    FE::Object::GetCenter(bar, cx, cy);
    FE::Object::GetCenter(backing, bcx, bcy);
    EXPECT_FLOAT_EQ(cy, bcy);
    // No range: an empty bar.
    FEStatsBar flat(bar, backing, 3, 3);
    // With equal ends the share would be 0 divided by 0, so an empty range needs its own case,
    // which gives the width 0.
    flat.SetValue(0, 3);
    FE::Object::GetSize(bar, w, h);
    EXPECT_FLOAT_EQ(w, 0.0f);
}

} // namespace
