// The widget menu over rows made in the test: rows attach their widgets,
// left and right reach the slider after its arrow's "Pressed" restarts,
// refused moves play their sounds, and back closes the keyboard.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/feUIWidgetMenu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Controls;

// Pushes and object lookups in these tests go by this string, so it must equal the name on the
// "package" line that WidgetPackage writes.
constexpr const char *kPkg = "Widgets.fng";

// Appends one object as package text. A String needs more than an Image: font resource 0, an empty
// text and a 64 buffer. The scripts hold no tracks, so a test can tell only which one is set.
void Object(std::vector<std::string> &l, const std::string &kind, const std::string &name, float y) {
    l.push_back("object " + kind + " " + name + (kind == "String" ? " resource 0" : ""));
    l.push_back("  data Color 255 255 255 255");
    l.push_back("  data Position 0 " + std::to_string(y) + " 1");
    l.push_back("  data Size 10 10 1");
    if (kind == "String") {
        l.push_back("  text \"\"");
        l.push_back("  buffer 64");
    }
    for (const char *s : {"INIT", "HIGHLIGHT", "UNHIGHLIGHT", "GREY", "Pressed"}) {
        l.push_back(std::string("  script ") + s + " length 10");
        l.push_back("  endscript");
    }
    l.push_back("endobject");
}

// Builds three rows at y 30, 60 and 90. Name suffixes start at 1 while the menu's indexes start at
// 0, so the option at index 0 attaches to LEFT_ARROW_1 and OPTION_DATA_1.
std::vector<std::string> WidgetPackage() {
    std::vector<std::string> l = {"package Widgets.fng", "resource 0 Font 0 C:\\Fonts\\FONT_BODY.ffn"};
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        const float y = 30.0f * static_cast<float>(i);
        Object(l, "Image", "WIDGET_HIGHLIGHT_" + n, y);
        Object(l, "Image", "LEFT_ARROW_" + n, y);
        Object(l, "Image", "RIGHT_ARROW_" + n, y);
        Object(l, "String", "OPTION_NAME_" + n, y);
        Object(l, "String", "OPTION_DATA_" + n, y);
    }
    return l;
}

// A slider that records whether its arrow's script was restarted when the
// move reached it.
class WatchedSlider : public FESliderWidget {
public:
    WatchedSlider() : FESliderWidget(0u, true, 0) {}
    // The arrow is inspected before the base Act runs, so a script that the base sets cannot be
    // mistaken for one the menu had already set. With no arrow attached the flag stays false.
    void Act(const char *package, unsigned message) override {
        Messages.push_back(message);
        ArrowPressedFirst = m_pLeftArrow && FE::Object::IsScriptSet(m_pLeftArrow, FEHashUpper("Pressed"));
        FESliderWidget::Act(package, message);
    }
    std::vector<unsigned> Messages;
    bool ArrowPressedFirst = false;
};

class Field : public FEInputWidget {
public:
    Field() : FEInputWidget(0, nullptr, true, false, 0) {}
    void Draw() override {}
};

class ArrayWidgetMenuTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on the
    // package being on screen.
    void SetUp() override {
        ASSERT_TRUE(mRig.Add(WidgetPackage()));
        ASSERT_NE(mRig.Push(kPkg), nullptr);
    }
    // Returns 0 when nothing was played, so a silent move cannot match the expected ids 20 and 21.
    static int Sound(const std::function<void()> &f) {
        const Played p = Play(f);
        return p.Count ? p.Id : 0;
    }
    Rig mRig;
    ScreenConstructorData mData{kPkg, nullptr, 0};
};

TEST_F(ArrayWidgetMenuTest, LeftOnASliderRowRestartsItsArrowFirstAndTheEndsRefuseWithSounds) {
    ArrayWidgetMenu menu(&mData, 3);
    auto *slider = new WatchedSlider;
    // Starting at 0.5 leaves room to step left, so the slider itself has no reason to refuse the
    // move.
    slider->SetSliderValues(0.0f, 1.0f, 0.1f, 0.5f);
    menu.AddSliderOption(slider);
    // Only two of the package's three rows get an option. Index 1 is therefore the last one, and
    // the second PAD_DOWN below is refused.
    menu.AddButtonOption(new FEButtonWidget(0u, nullptr, true, false, 0));
    menu.SetInitialPosition(0, -1);
    EXPECT_EQ(slider->m_pLeftArrow, FE::Object::FindObject(kPkg, FEHashUpper("LEFT_ARROW_1")));
    EXPECT_EQ(slider->m_pDataString, FE::String::FindString(kPkg, FEHashUpper("OPTION_DATA_1")));

    menu.NotificationMessage(PAD_LEFT, nullptr, 0, 0);
    ASSERT_EQ(slider->Messages, std::vector<unsigned>{PAD_LEFT});
    EXPECT_TRUE(slider->ArrowPressedFirst);
    EXPECT_EQ(menu.GetIndex(menu.GetCurrentDatum()), 0) << "left never moves between columns";

    EXPECT_EQ(Sound([&] { menu.NotificationMessage(PAD_UP, nullptr, 0, 0); }), 21);
    EXPECT_EQ(menu.GetIndex(menu.GetCurrentDatum()), 0) << "no wrap";
    menu.NotificationMessage(PAD_DOWN, nullptr, 0, 0);
    EXPECT_EQ(menu.GetIndex(menu.GetCurrentDatum()), 1);
    EXPECT_EQ(Sound([&] { menu.NotificationMessage(PAD_DOWN, nullptr, 0, 0); }), 20);

    // A disabled widget ignores its row's reactions.
    slider->Disable();
    menu.SetInitialPosition(0, -1);
    menu.NotificationMessage(PAD_RIGHT, nullptr, 0, 0);
    // The one message is the earlier PAD_LEFT; PAD_RIGHT on the disabled slider added none.
    EXPECT_EQ(slider->Messages.size(), 1u);
}

TEST_F(ArrayWidgetMenuTest, BackWithTheKeyboardOpenLeavesEditingAndClearsTheLastButton) {
    ArrayWidgetMenu menu(&mData, 3);
    auto *field = new Field;
    menu.AddInputOption(field);
    menu.SetInitialPosition(0, -1);
    // Field state, menu flag and last button are all set by hand, so that PAD_BACK has each of
    // them to undo. The button is 4 because the 0 expected later must come from a reset.
    field->SetEditingState(true);
    menu.mKeyboardInputEditing = true;
    FE::Button::SetLastButton(kPkg, 4);
    menu.NotificationMessage(PAD_BACK, nullptr, 0, 0);
    EXPECT_FALSE(menu.mKeyboardInputEditing);
    EXPECT_FALSE(field->IsEditing());
    EXPECT_EQ(FE::Button::FindScreenButtonDatum(FEHashUpper(kPkg))->LastButton, 0);
}

} // namespace
