// The main menu screen: its single instance, its help texts, and the flow
// that builds its root level from the option tree and previews each row.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/EventSys/EventTestSupport.hpp"

#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/StateManagers/FEMainStateManager.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Controls;

// Describes a small package as lines of text, loads it through the rig, and runs the main menu
// against the objects in it. Results are read back from those objects by hash, or from the menu's
// current and preview levels. The package must be added and pushed before a menu is built, which
// SetUp takes care of. The flow test builds the menu before the state manager, which is never
// handed the menu but still fills its levels.
constexpr const char *kPkg = "MainTest.fng";

std::vector<std::string> MainPackage() {
    std::vector<std::string> l = {"package MainTest.fng", "resource 0 Font 0 C:\\Fonts\\FONT_BODY.ffn"};
    // Appends one object's description. A hash of 0 means the line carries no hash and the object
    // has only its name. Strings also get font resource 0, an empty text and a buffer of 64, so a
    // string with a hash opens as "object String Y_LONG_TEXT hash N resource 0".
    auto obj = [&](const std::string &kind, const std::string &name, unsigned hash) {
        l.push_back("object " + kind + " " + name + (hash ? " hash " + std::to_string(hash) : std::string()) +
                    (kind == "String" ? " resource 0" : ""));
        l.push_back("  data Color 255 255 255 255");
        l.push_back("  data Size 10 10 1");
        if (kind == "String") {
            l.push_back("  text \"\"");
            l.push_back("  buffer 64");
        }
        l.push_back("endobject");
    };
    obj("Image", "BACK_HELP", FeMainMenu::kBackHelp);
    obj("Image", "Y_HELP", FeMainMenu::kYHelp);
    obj("Image", "Y_HELP_LONG", FeMainMenu::kYHelpLong);
    obj("String", "HELP_BACK_TEXT", 0);
    obj("String", "SELECT_TEXT_2", 0);
    obj("String", "Y_LONG_TEXT", FeMainMenu::kYHelpLongText);
    for (int i = 1; i <= 4; ++i)
        obj("String", "ITEM_GROUP_" + std::to_string(i), 0);
    return l;
}

// A missing object counts as not visible, so a false result alone does not prove that the object
// exists.
bool Visible(unsigned hash) {
    const FEObject *o = FE::Object::FindObject(kPkg, hash);
    return o && (o->Flags & 1u) == 0;
}

// Narrows each 16-bit character to a char, which suits the plain ASCII texts used here. A missing
// string gives an empty result.
std::string Shown(unsigned hash) {
    std::string out;
    const FEString *s = FE::String::FindString(kPkg, hash);
    for (const short *p = s ? s->GetString() : nullptr; p && *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

class FeMainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mRig.Add(MainPackage()));
        ASSERT_NE(mRig.Push(kPkg), nullptr);
    }
    Rig mRig;
    ScreenConstructorData mData{kPkg, nullptr, 0};
};

TEST_F(FeMainMenuTest, ASecondMenuReplacesTheInstanceAndDestroyingEitherClearsIt) {
    EventTest::Start();
    // Counted before the first menu exists, so that the growth checked below comes from its
    // construction.
    const size_t before = EventTest::Used(0);
    auto first = std::make_unique<FeMainMenu>(&mData);
    EXPECT_EQ(FeMainMenu::Get(), first.get());
    EXPECT_GT(EventTest::Used(0), before) << "the music cue is queued";
    EXPECT_EQ(EventTest::PeekNext(0), "MControlRouteweaver");
    auto second = std::make_unique<FeMainMenu>(&mData);
    EXPECT_EQ(FeMainMenu::Get(), second.get());
    // Destroying the first menu clears the instance although it already points to the second,
    // which is still alive. Get can therefore return null while a menu exists, and destroying the
    // second must cope with an instance already cleared.
    first.reset();
    EXPECT_EQ(FeMainMenu::Get(), nullptr);
    second.reset();
    EXPECT_EQ(FeMainMenu::Get(), nullptr);
}

TEST_F(FeMainMenuTest, TheShortYHelpHidesTheLongOneUntilTheLongOneIsAskedFor) {
    FeMainMenu menu(&mData);
    EXPECT_FALSE(Visible(FeMainMenu::kYHelp)) << "hidden at construction";
    // The long help is shown first so that the short one has something to hide. The rule runs one
    // way only: showing the long help afterwards leaves the short one up.
    menu.ShowYHelpLong(true);
    menu.ShowYHelp(true);
    EXPECT_TRUE(Visible(FeMainMenu::kYHelp));
    EXPECT_FALSE(Visible(FeMainMenu::kYHelpLong));
    menu.ShowYHelpLong(true);
    EXPECT_TRUE(Visible(FeMainMenu::kYHelp));
    EXPECT_TRUE(Visible(FeMainMenu::kYHelpLong));
    menu.ShowBHelp(false);
    EXPECT_FALSE(Visible(FeMainMenu::kBackHelp));
}

TEST_F(FeMainMenuTest, HelpTextsFillTheirPlaceholdersAndAreNeverFormats) {
    FeMainMenu menu(&mData);
    // The brace placeholder is consumed while "%s%n" comes through as plain characters, so the
    // text is not run through a printf-style format. One call fills both the short and the long
    // help text.
    menu.ChangeYHelpText("Go {0:d}%s%n");
    EXPECT_EQ(Shown(FeMainMenu::kYHelpText), "Go %s%n");
    EXPECT_EQ(Shown(FeMainMenu::kYHelpLongText), "Go %s%n");
    menu.ChangeBHelpText("Back");
    EXPECT_EQ(Shown(FeMainMenu::kBackHelpText), "Back");
}

TEST_F(FeMainMenuTest, TheFlowBuildsTheFourRootRowsAndPreviewsEachRowsChildren) {
    FeMainMenu menu(&mData);
    FEMainStateManager flow(nullptr, FEENTRY_MAIN_MENU);
    flow.Start();
    // The root level is read only after the flow has started and been told that the screen is
    // constructed.
    flow.HandleScreenConstructed();
    FEAnimMenuLevel *root = menu.GetCurrentLevel();
    ASSERT_NE(root, nullptr);
    std::vector<int> ids;
    // The ids are collected in row order, so the comparison checks the order of the rows as well
    // as which ones exist.
    for (FETreeDataNode *n : root->GetNodes())
        ids.push_back(n->mId);
    EXPECT_EQ(ids, (std::vector<int>{FEOPTION_CAREER, FEOPTION_RACE_DAY, FEOPTION_OPTIONS,
                                     FEOPTION_PROFILE_MANAGER}));
    flow.HandleOptionHighlighted(FEOPTION_OPTIONS);
    ASSERT_NE(menu.GetPreviewLevel(), nullptr);
    EXPECT_EQ(menu.GetPreviewLevel()->GetNumNodes(), 7);
    // The options preview is removed first, so the null below shows that highlighting a leaf built
    // no new one.
    menu.DeletePreviewLevel();
    flow.HandleOptionHighlighted(FEOPTION_RACE_DAY);
    EXPECT_EQ(menu.GetPreviewLevel(), nullptr) << "a leaf has nothing to preview";
}

} // namespace
