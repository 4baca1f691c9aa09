// The animated tree menu over a package made in the test: wrapping
// highlights and their sounds, forced highlights, the options slider and
// its cancel, the title backing, the drop-down's first choice, empty levels.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuOptionsLevel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Controls;

// Drives FEAnimMenu with messages sent by hand, over a package written as text lines, and checks
// what the player would see or hear. The fixture adds and pushes the package first, because the
// menu and its parts look up their objects in it by name or hash. Open then gives the menu its
// rows and brings it to rest, since pad input is ignored while it animates. Results are read back
// from the sounds played, the ids reported to the rig's root, and the size, flags and scripts of
// the package's objects.
constexpr const char *kPkg = "Tree.fng";

// Appends one object to the description. A String also gets the font resource, an empty text and a
// buffer of 64. The four scripts have a length but no content, so a test can ask which one is set
// without anything else about the object changing.
void Object(std::vector<std::string> &l, const std::string &kind, const std::string &name, float x, float y,
            float w, float h, const std::string &extra = "") {
    // `extra` is joined straight onto the name, so it must bring its own leading space, as " hash
    // 0x0D555245" does.
    l.push_back("object " + kind + " " + name + extra + (kind == "String" ? " resource 0" : ""));
    l.push_back("  data Color 255 255 255 255");
    l.push_back("  data Position " + std::to_string(x) + " " + std::to_string(y) + " 1");
    l.push_back("  data Size " + std::to_string(w) + " " + std::to_string(h) + " 1");
    if (kind == "String") {
        l.push_back("  text \"\"");
        l.push_back("  buffer 64");
    }
    for (const char *sc : {"HIGHLIGHT", "UNHIGHLIGHT", "SHOW", "HIDE"}) {
        l.push_back(std::string("  script ") + sc + " length 10");
        l.push_back("  endscript");
    }
    l.push_back("endobject");
}

// Nine rows stand 20 units apart, so row 1 is at y 20 and row 9 at y 180. Names count from 1 while
// the menu's indices count from 0: index 0 is drawn by ITEM_GROUP_1 and ITEM_DATA_1.
std::vector<std::string> TreePackage() {
    std::vector<std::string> l = {"package Tree.fng", "resource 0 Font 0 C:\\Fonts\\FONT_BODY.ffn"};
    for (int i = 1; i <= 9; ++i) {
        const std::string n = std::to_string(i);
        Object(l, "String", "ITEM_GROUP_" + n, -100, 20.0f * static_cast<float>(i), 1, 1);
        Object(l, "Image", "ITEM_DATA_" + n, -100, 20.0f * static_cast<float>(i), 80, 16);
        Object(l, "String", "OPTION_HEADER_" + n, 100, 20.0f * static_cast<float>(i), 1, 1);
        Object(l, "String", "OPTION_DATA_" + n, 150, 20.0f * static_cast<float>(i), 1, 1);
    }
    for (int i = 1; i <= 5; ++i)
        Object(l, "String", "LIST_OPTION_TEXT_1_" + std::to_string(i), 150, 20.0f * static_cast<float>(i), 1,
               1);
    // These four carry an explicit hash; the title test finds the first two by these same numbers,
    // so both places must change together.
    Object(l, "String", "TITLE_TEXT", 0, -100, 1, 1, " hash 0x0D555245");
    Object(l, "Image", "TITLE_BACKING", 0, -100, 200, 20, " hash 0x7CB4791E");
    Object(l, "Image", "SLIDER_BACKING", 0, 0, 100, 10, " hash 0x1DECFF80");
    Object(l, "Image", "SLIDER_HANDLE", 0, 0, 10, 10, " hash 0x4E4963DD");
    return l;
}

// Ids run from 1000, which makes a highlighted id easy to turn back into an index: 1004 is index
// 4. The caller owns the list.
FETreeDataList *Rows(int n) {
    auto *list = new FETreeDataList;
    for (int i = 0; i < n; ++i)
        list->AddTail(new FETreeDataNode(1000 + i, ("row" + std::to_string(i)).c_str(), 0, 0xFFFFFFFFu));
    return list;
}

class FEAnimMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mRig.Add(TreePackage()));
        ASSERT_NE(mRig.Push(kPkg), nullptr);
    }
    // A menu whose root level of n rows has finished drawing.
    void Open(FEAnimMenu &menu, int n) {
        // The list is destroyed when Open returns, while the tests go on using the menu.
        std::unique_ptr<FETreeDataList> rows(Rows(n));
        menu.SetRootLevel(rows.get());
        // A failed ASSERT in a helper leaves only the helper; the calling test carries on.
        ASSERT_TRUE(menu.mIsAnimating);
        // The message number is the base plus the row index, so five rows end with kRowDrawn + 4.
        // With no rows n - 1 would be negative and wrap as unsigned, hence the guard.
        if (n > 0)
            menu.NotificationMessage(FEAnimMenu::kRowDrawn + static_cast<unsigned>(n - 1), nullptr, 0, 0);
        // Cleared by hand so that pad input is accepted, also for an empty level, where no row
        // message is sent.
        menu.mIsAnimating = false;
    }
    // Gives 0 for silence, so expected ids must be other than 0.
    static int Sound(const std::function<void()> &f) {
        const Played p = Play(f);
        return p.Count ? p.Id : 0;
    }
    Rig mRig;
    ScreenConstructorData mData{kPkg, nullptr, 0};
};

TEST_F(FEAnimMenuTest, UpAndDownWrapWithTheirSounds) {
    FEAnimMenu menu(&mData);
    Open(menu, 5);
    ASSERT_EQ(menu.GetOptionHighlighted(), 1000);
    // Up from index 0 wraps to 4, a higher index, and sound 5 is expected. Down then wraps from 4
    // to 0, a lower one, and expects 6.
    EXPECT_EQ(Sound([&] { menu.NotificationMessage(PAD_UP, nullptr, 0, 0); }), 5) << "the new index is above";
    EXPECT_EQ(menu.GetOptionHighlighted(), 1004);
    EXPECT_EQ(Sound([&] { menu.NotificationMessage(PAD_DOWN, nullptr, 0, 0); }), 6);
    EXPECT_EQ(menu.GetOptionHighlighted(), 1000);
    // The root is told the row's id, not its index.
    EXPECT_EQ(mRig.mRoot.Highlighted.back(), 1000u);
    // While animating, pad input is ignored.
    menu.mIsAnimating = true;
    menu.NotificationMessage(PAD_DOWN, nullptr, 0, 0);
    EXPECT_EQ(menu.GetOptionHighlighted(), 1000);
}

TEST_F(FEAnimMenuTest, AnUnforcedHighlightOfTheCurrentRowDoesNothingAndAForcedOneRerunsIt) {
    FEAnimMenu menu(&mData);
    Open(menu, 3);
    // Opening the menu may already have reported a highlight, so only the growth from here on is
    // compared.
    const std::size_t told = mRig.mRoot.Highlighted.size();
    FEAnimMenuLevel *level = menu.GetCurrentLevel();
    level->SetHighlighted(0, false);
    EXPECT_EQ(mRig.mRoot.Highlighted.size(), told);
    level->SetHighlighted(0, true);
    EXPECT_EQ(mRig.mRoot.Highlighted.size(), told + 1);
    EXPECT_TRUE(FE::Object::IsScriptSet(kPkg, FEHashUpper("ITEM_DATA_1"), FEHashUpper("HIGHLIGHT")));
}

TEST_F(FEAnimMenuTest, AnEmptyLevelShowsNoRowsAndIgnoresMoves) {
    FEAnimMenu menu(&mData);
    Open(menu, 0);
    for (unsigned m : {PAD_UP, PAD_DOWN, PAD_ACCEPT, PAD_RIGHT})
        menu.NotificationMessage(m, nullptr, 0, 0);
    // With no rows there is nothing to wrap to, and -1 stands for no highlight.
    EXPECT_EQ(menu.GetOptionHighlighted(), -1);
    const FEObject *row = FE::Object::FindObject(kPkg, FEHashUpper("ITEM_GROUP_1"));
    ASSERT_NE(row, nullptr);
    // Bit 0 of Flags set means the object is hidden.
    EXPECT_NE(row->Flags & 1u, 0u) << "hidden";
}

TEST_F(FEAnimMenuTest, BackWhileASliderIsOpenRestoresTheValueAndTurnsNavigationBackOn) {
    FEAnimMenu menu(&mData);
    FETreeDataList root;
    root.AddTail(FETreeData::GetDataNode(FEOPTION_OPTIONS_AUDIO));
    menu.SetRootLevel(&root);
    // The root has one row, so the last index is 0 and the bare base message ends the drawing.
    menu.NotificationMessage(FEAnimMenu::kRowDrawn, nullptr, 0, 0);
    FETreeDataList audio;
    FETreeData::GetChildren(FEOPTION_OPTIONS_AUDIO, &audio);
    // The preview has to be in place before the pad moves right, as it is the level that right
    // opens.
    menu.SetPreview(&audio);
    ASSERT_NE(menu.GetPreviewLevel(), nullptr);
    EXPECT_EQ(Sound([&] { menu.NotificationMessage(PAD_RIGHT, nullptr, 0, 0); }), 8);
    ASSERT_EQ(menu.GetNumOpenLevels(), 2);
    menu.NotificationMessage(FEAnimMenu::kOptionsTransitionComplete, nullptr, 0, 0);
    // The cast is unchecked and relies on the level just opened being the options level.
    auto *options = static_cast<FEAnimMenuOptionsLevel *>(menu.GetCurrentLevel());
    ASSERT_EQ(options->GetHighlightedNode()->mType, FETreeDataNode::SLIDER);
    // A known value away from the ends leaves room for a step and something definite to restore.
    options->GetHighlightedNode()->mValue = 0.5f;

    menu.NotificationMessage(PAD_ACCEPT, nullptr, 0, 0);
    ASSERT_EQ(options->GetEditMode(), FEAnimMenuOptionsLevel::EDIT_SLIDER);
    EXPECT_FALSE(menu.IsNavEnabled());
    EXPECT_EQ(Sound([&] { menu.NotificationMessage(PAD_LEFT, nullptr, 0, 0); }), 7);
    // One step to the left takes 0.05 off: 0.5 becomes 0.45.
    EXPECT_FLOAT_EQ(menu.GetCurOptionValue(), 0.45f);
    EXPECT_EQ(menu.GetNumOpenLevels(), 2) << "left only stepped the slider";
    // The first back ends only the edit: the node holds 0.5 again, not 0.45, and both levels stay
    // open.
    EXPECT_EQ(Sound([&] { menu.NotificationMessage(PAD_BACK, nullptr, 0, 0); }), 2);
    EXPECT_EQ(options->GetEditMode(), FEAnimMenuOptionsLevel::EDIT_NONE);
    EXPECT_FLOAT_EQ(options->GetHighlightedNode()->mValue, 0.5f);
    EXPECT_TRUE(menu.IsNavEnabled());
    // Back again closes the options level, which stays as the preview.
    menu.NotificationMessage(PAD_BACK, nullptr, 0, 0);
    EXPECT_EQ(menu.GetNumOpenLevels(), 1);
    EXPECT_NE(menu.GetPreviewLevel(), nullptr);
}

TEST_F(FEAnimMenuTest, AZeroRangeSliderStandsAtItsStart) {
    FEAnimMenuSlider slider(kPkg);
    // Value, minimum and maximum are all 3, so the fraction (value - min) / (max - min) would be 0
    // / 0. The handle must come out with width 0. Starting w at -1 shows that the size was really
    // read.
    slider.Show(1, 2, 1, 3.0f, 3.0f, 3.0f, 0.1f);
    float w = -1, h = 0;
    FE::Object::GetSize(slider.mpHandle, w, h);
    EXPECT_FLOAT_EQ(w, 0.0f);
    // A quarter of the range on the 100 unit wide backing gives a handle width of 25.
    slider.Show(1, 2, 1, 0.25f, 0.0f, 1.0f, 0.1f);
    FE::Object::GetSize(slider.mpHandle, w, h);
    EXPECT_FLOAT_EQ(w, 25.0f);
    slider.Hide();
}

TEST_F(FEAnimMenuTest, TheTitleBackingWidensOnlyWhenTheTextComesNearItsEdge) {
    FEObject *backing = FE::Object::FindObject(kPkg, 0x7CB4791Eu);
    FEObject *title = FE::Object::FindObject(kPkg, 0x0D555245u);
    ASSERT_NE(backing, nullptr);
    ASSERT_NE(title, nullptr);
    float bl = 0, bt = 0, br = 0, bb = 0;
    FE::Object::GetTopLeft(backing, bl, bt);
    FE::Object::GetBottomRight(backing, br, bb);
    FEAnimMenu menu(&mData);
    // The text's right edge is measured for growing texts, not assumed.
    auto rightOf = [&](const std::string &text) {
        // Setting a title can also widen the backing, so each measurement has to begin from the
        // original rectangle.
        menu.SetTitle(text.c_str());
        float l = 0, t = 0, r = 0, b = 0;
        FE::Object::GetBottomRight(title, r, b);
        (void)l;
        (void)t;
        return r;
    };
    // Find texts whose right edges end 30 and about 5 units inside.
    std::string far, near;
    for (int n = 1; n < 40 && (far.empty() || near.empty()); ++n) {
        FE::Object::SetSize(backing, br - bl, bb - bt);
        // The corner is set after the size, so it ends up in the recorded place whatever the
        // resize did to it.
        FE::Object::SetTopLeft(backing, bl, bt);
        const float inside = br - rightOf(std::string(static_cast<std::size_t>(n), 'a'));
        // `far` takes the first text ending more than 10 and up to 30 units inside the edge,
        // `near` the first one less than 10 inside. Exactly 10 is the border and is used for
        // neither.
        if (far.empty() && inside <= 30.0f && inside > 10.0f)
            far = std::string(static_cast<std::size_t>(n), 'a');
        if (near.empty() && inside < 10.0f && inside > 0.0f)
            near = std::string(static_cast<std::size_t>(n), 'a');
    }
    ASSERT_FALSE(far.empty());
    ASSERT_FALSE(near.empty());
    // Undoes what the last measured text did to the backing.
    FE::Object::SetSize(backing, br - bl, bb - bt);
    FE::Object::SetTopLeft(backing, bl, bt);
    rightOf(far);
    float r = 0, b = 0;
    FE::Object::GetBottomRight(backing, r, b);
    EXPECT_FLOAT_EQ(r, br) << "left alone";
    const float textRight = rightOf(near);
    FE::Object::GetBottomRight(backing, r, b);
    // The edge is kept 10 units beyond the text: a text ending 5 units inside the old edge pushes
    // it out by 5.
    EXPECT_NEAR(r, textRight + 10.0f, 0.01f);
    float l = 0, t = 0;
    FE::Object::GetTopLeft(backing, l, t);
    EXPECT_FLOAT_EQ(l, bl) << "its top-left corner kept";
}

TEST_F(FEAnimMenuTest, ADropDownWithAnUnknownValueStartsAtTheFirstChoice) {
    FEAnimMenuDropdown drop(kPkg);
    FETreeOptionItemList choices;
    choices.AddTail(new FETreeOptionItem("Low", 3.0f));
    choices.AddTail(new FETreeOptionItem("High", 4.0f));
    // 9 matches neither 3 nor 4, so index 0 is chosen. Below, 4 finds index 1, and Accept returns
    // the choice's value 4 rather than its index.
    drop.Show(2, 9, &choices);
    ASSERT_NE(drop.GetCurrentDatum(), nullptr);
    EXPECT_EQ(drop.GetIndex(drop.GetCurrentDatum()), 0);
    drop.Show(2, 4, &choices);
    EXPECT_EQ(drop.GetIndex(drop.GetCurrentDatum()), 1);
    EXPECT_EQ(drop.Accept(), 4);
}

} // namespace
