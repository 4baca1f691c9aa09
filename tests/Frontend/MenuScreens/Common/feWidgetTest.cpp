// Widgets, the scroll bar and the sliders over a package made in the test:
// scripts preferred and their fallbacks, visibility that touches only what
// changes, slider stepping with its sounds and arrows, the input field's
// messages, the scroll bar's handle and the marquee's cycle.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEMessageIds.hpp"
#include "FEng/FEScript.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/SelectSlider.hpp"
#include "Frontend/MenuScreens/Common/Slider.hpp"
#include "Frontend/MenuScreens/Common/feWidget.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Controls;

// Must match the "package" line in WidgetPackage. The anonymous namespace keeps this constant and
// the helpers below private to this file, so the same names can be used in other tests.
constexpr const char *kPkg = "Widgets.fng";

// An object with empty scripts of the given names.
void Object(std::vector<std::string> &l, const std::string &type, const std::string &name,
            const std::vector<std::string> &scripts, const std::string &extra = "", float x = 0, float y = 0,
            float w = 10, float h = 10) {
    // The extra text is joined straight onto the name, so callers must begin it with a space, as
    // in " resource 0".
    l.push_back("object " + type + " " + name + extra);
    l.push_back("  data Color 255 255 255 255");
    l.push_back("  data Position " + std::to_string(x) + " " + std::to_string(y) + " 1");
    l.push_back("  data Size " + std::to_string(w) + " " + std::to_string(h) + " 1");
    for (const std::string &s : scripts) {
        // A length of 100 leaves room for a test to move a script's time to 50 and later see
        // whether it was restarted.
        l.push_back("  script " + s + " length 100");
        l.push_back("  endscript");
    }
    l.push_back("endobject");
}

// The script lists differ because the tests rely on the gaps: VALUE has no GREY, so a disabled
// widget must fall back, and BLINK_MARK has nothing but BLINK. Adding a script here can change
// which branch a test reaches.
std::vector<std::string> WidgetPackage() {
    std::vector<std::string> l = {"package Widgets.fng", "resource 0 Font 0 C:\\Fonts\\FONT_BODY.ffn"};
    const std::vector<std::string> all = {"HIGHLIGHT", "UNHIGHLIGHT", "INIT", "GREY", "DISABLE"};
    Object(l, "String", "TITLE", all, " resource 0");
    Object(l, "String", "VALUE", {"HIGHLIGHT", "UNHIGHLIGHT", "INIT"}, " resource 0");
    Object(l, "String", "DATA", {"HIGHLIGHT", "UNHIGHLIGHT", "INIT", "GREY"}, " resource 0");
    for (const char *a : {"LEFT", "RIGHT"})
        Object(l, "Image", std::string(a) + "_ARROW", {"NORMAL", "INACTIVE", "HIDE"});
    Object(l, "Image", "BLINK_MARK", {"BLINK"});
    // A slider of the name "S": a base 100 wide at x from -50.
    Object(l, "Image", "BASE_S", {"HIGHLIGHT"}, "", 0, 0, 100, 10);
    Object(l, "Image", "FILLBAR_S", {}, "", -50, 0, 100, 10);
    Object(l, "Image", "FILLBAREND_S", {}, "", 0, 0, 6, 10);
    Object(l, "Image", "SELECTOR_S", {"HIDE", "SHOW"}, "", 0, 0, 4, 4);
    Object(l, "Image", "PREVIEWBAR_S", {}, "", 0, 20, 10, 10);
    Object(l, "Image", "HANDLE_S", {}, "", 0, 0, 4, 10);
    Object(l, "String", "VALUE_S", {}, " resource 0");
    // A vertical scroll bar: backing 200 high from y = -100.
    Object(l, "Image", "scrollbar_Backing", {"SHOW", "HIDE"}, "", 0, 0, 10, 200);
    // The 20 height is only a starting size; the scroll bar test expects Update to replace it with
    // 60.
    Object(l, "Image", "scrollbar_Handle", {"SHOW", "HIDE"}, "", 0, 0, 10, 20);
    Object(l, "Image", "scrollbar_Arrow_1", {"SHOW", "HIDE", "DIM", "NORMAL"});
    Object(l, "Image", "scrollbar_Arrow_2", {"SHOW", "HIDE", "DIM", "NORMAL"});
    // The marquee: a region from x = -50 to 50 and its text group.
    Object(l, "Image", "REGION", {}, " hash 0x4B9E7C57", 0, 0, 100, 20);
    l.push_back("object Group TEXT_GROUP hash 0x74D409DF");
    l.push_back("  data Color 255 255 255 255");
    l.push_back("endobject");
    l.push_back("object String MARQUEE parent TEXT_GROUP hash 0xA6D27C83 resource 0");
    l.push_back("  data Color 255 255 255 255");
    l.push_back("  data Size 1 1 1");
    l.push_back("  text \"\"");
    l.push_back("  buffer 600");
    l.push_back("endobject");
    return l;
}

// The input field leaves drawing to the menu that owns it.
class InputField : public FEInputWidget {
public:
    using FEInputWidget::FEInputWidget;
    void Draw() override {}
};

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mRig.Add(WidgetPackage()));
        ASSERT_NE(mRig.Push(kPkg), nullptr);
    }
    FEObject *Find(const char *name) { return FE::Object::FindObject(kPkg, FEHashUpper(name)); }
    static bool Is(FEObject *obj, const char *script) {
        return FE::Object::IsScriptSet(obj, FEHashUpper(script));
    }
    // Bit 0 of Flags means hidden. Only the object's own bit is read, so a hidden parent does not
    // show up here.
    static bool Visible(const FEObject *obj) { return (obj->Flags & 1u) == 0; }
    // Attaches the screen objects by hand, as no menu row does it in these tests. It needs the
    // package pushed first. VALUE and DATA are separate strings with different scripts, which lets
    // a test swap one for the other to reach another fallback.
    void Wire(FEWidget &w) {
        w.m_pPackageName = kPkg;
        w.m_pTitle = Find("TITLE");
        w.m_pData = Find("DATA");
        w.m_pDataString = FE::String::FindString(kPkg, FEHashUpper("VALUE"));
        w.m_pLeftArrow = Find("LEFT_ARROW");
        w.m_pRightArrow = Find("RIGHT_ARROW");
    }
    Rig mRig;
};

TEST_F(WidgetTest, ASliderAtItsEndRefusesWithTheSoundAndTheArrowDimmed) {
    FESliderWidget slider(0u, true, 0);
    Wire(slider);
    // The "S" is the ending of the object names, so BASE_S, FILLBAR_S and the rest are found
    // through it.
    slider.SetSlider(nullptr, nullptr, nullptr, nullptr, "S");
    slider.Show();
    ASSERT_NE(slider.GetSlider().GetFillBar(), nullptr);
    EXPECT_TRUE(Is(slider.m_pLeftArrow, "INACTIVE")) << "at its minimum";
    EXPECT_TRUE(Is(slider.m_pRightArrow, "NORMAL"));

    // No values were set, and the slider stands at its minimum. Left is refused with sound 22 and
    // leaves the change flag false; the right step that follows goes from 0 to 0.1 with sound 8.
    Played p = Play([&] { slider.UpdateSlider(PAD_LEFT); });
    EXPECT_EQ(p.Id, 22);
    EXPECT_FALSE(slider.DidWidgetValueChange());
    EXPECT_TRUE(Is(slider.m_pLeftArrow, "INACTIVE"));

    p = Play([&] { slider.UpdateSlider(PAD_RIGHT); });
    EXPECT_EQ(p.Id, 8);
    EXPECT_TRUE(slider.DidWidgetValueChange());
    EXPECT_FLOAT_EQ(slider.GetSlider().GetValue(), 0.1f);
    EXPECT_TRUE(Is(slider.m_pLeftArrow, "NORMAL"));

    // Jumps to the maximum without stepping. Right is then refused with sound 23, and the step
    // back left plays 7 and lights the right arrow again.
    slider.SetValue(1.0f);
    p = Play([&] { slider.UpdateSlider(PAD_RIGHT); });
    EXPECT_EQ(p.Id, 23);
    EXPECT_TRUE(Is(slider.m_pRightArrow, "INACTIVE"));
    p = Play([&] { slider.UpdateSlider(PAD_LEFT); });
    EXPECT_EQ(p.Id, 7);
    EXPECT_TRUE(Is(slider.m_pRightArrow, "NORMAL"));

    // The fill is the value's share of the base less the end cap's room.
    slider.SetValue(0.5f);
    slider.Draw();
    float w = 0, h = 0;
    FE::Object::GetSize(slider.GetSlider().GetFillBar(), w, h);
    // The base is 100 wide and the end cap 6, so half of the remaining 94 gives 47.
    EXPECT_FLOAT_EQ(w, 47.0f);
    float fx = 0, fy = 0, ex = 0, ey = 0;
    FE::Object::GetTopLeft(slider.GetSlider().GetFillBar(), fx, fy);
    FE::Object::GetTopLeft(slider.GetSlider().GetFillBarEnd(), ex, ey);
    // The cap begins where the fill ends, which is why its width had to be kept free.
    EXPECT_FLOAT_EQ(ex, fx + 47.0f);
}

TEST_F(WidgetTest, DisabledButtonsPreferGreyAndTheBaseWidgetPrefersUnhighlight) {
    // Built disabled, so the first two updates take the disabled choice of scripts until
    // Enable(true) below.
    FEButtonWidget button(0u, nullptr, false, false, 0);
    Wire(button);
    button.UpdateForSelectedProperty();
    // VALUE has no GREY script: the fallback.
    EXPECT_TRUE(Is(button.m_pDataString, "UNHIGHLIGHT"));
    EXPECT_TRUE(Is(button.m_pLeftArrow, "HIDE"));
    // DATA does have a GREY script, so the same update now finds its first choice instead of the
    // fallback.
    button.m_pDataString = FE::String::FindString(kPkg, FEHashUpper("DATA"));
    button.UpdateForSelectedProperty();
    EXPECT_TRUE(Is(button.m_pDataString, "GREY"));
    button.Enable(true);
    button.UpdateForSelectedProperty();
    EXPECT_TRUE(Is(button.m_pDataString, "HIGHLIGHT"));

    FEStatWidget stat(0u, nullptr, false, false, 0);
    Wire(stat);
    stat.m_pData = Find("VALUE");
    stat.UpdateForSelectedProperty();
    EXPECT_TRUE(Is(stat.m_pTitle, "UNHIGHLIGHT"));
    // The base falls back to GREY only where UNHIGHLIGHT is missing.
    stat.m_pTitle = Find("BLINK_MARK");
    // BLINK_MARK has neither UNHIGHLIGHT nor GREY, so the update must get through with no script
    // to set on the title.
    stat.UpdateForSelectedProperty();
    EXPECT_FALSE(Is(stat.m_pTitle, "UNHIGHLIGHT"));
    stat.Enable(true);
    stat.m_pTitle = Find("TITLE");
    stat.UpdateForSelectedProperty();
    EXPECT_TRUE(Is(stat.m_pTitle, "HIGHLIGHT"));
    // VALUE has HIGHLIGHT as well, so INIT is picked here by preference and not for want of
    // another script.
    EXPECT_TRUE(Is(stat.m_pData, "INIT")) << "an enabled value prefers INIT";
}

TEST_F(WidgetTest, ShowingTouchesOnlyWhatChangesAndANewBlinkerBlinks) {
    InputField input(0u, nullptr, true, false, 0);
    Wire(input);
    input.m_pBlinker = static_cast<FEImage *>(Find("BLINK_MARK"));
    FE::Object::SetScript(input.m_pTitle, FEHashUpper("INIT"), true);
    // The time serves as a marker: setting a script again from its start would lose the 50, so
    // finding it unchanged shows that the visible title was left alone.
    input.m_pTitle->pCurrentScript->CurTime = 50;
    // Hidden first, so that entering the editing state has a real change to make on the blinker,
    // which is what starts BLINK.
    FE::Object::SetInvisible(input.m_pBlinker);
    input.SetEditingState(true);
    EXPECT_EQ(input.m_pTitle->pCurrentScript->CurTime, 50) << "already visible: not restarted";
    EXPECT_TRUE(Visible(input.m_pBlinker));
    EXPECT_TRUE(Is(input.m_pBlinker, "BLINK"));
    EXPECT_TRUE(Is(input.m_pDataString, "HIGHLIGHT"));
    input.SetEditingState(false);
    EXPECT_FALSE(Visible(input.m_pBlinker));
    EXPECT_TRUE(Is(input.m_pDataString, "INIT"));
    input.Hide();
    EXPECT_FALSE(Visible(input.m_pTitle));
    EXPECT_FALSE(Visible(input.m_pData));

    // A long prefix is cut to its buffer, terminated.
    input.SetSlider(nullptr, nullptr, nullptr, nullptr, "A_VERY_LONG_SLIDER_PREFIX_OF_FORTY_CHARS");
    // The prefix has 40 characters, of which the first 31 are kept, ending in "OF_FO".
    EXPECT_EQ(std::string(input.GetSliderPrefix()),
              std::string("A_VERY_LONG_SLIDER_PREFIX_OF_FORTY_CHARS").substr(0, 31));
}

TEST_F(WidgetTest, ALocalisedTitleIsFilledWithoutArgumentsAndNeverReadAsPrintf) {
    // The text holds both a numbered slot and a "%s", so it would come out differently if either
    // were handled by the wrong formatter.
    Texts texts({LanguageWriter::MakeLabel(0x777u, u"Boost {0:d} 100%s")});
    FEStatWidget stat(0x777u, nullptr, true, false, 0);
    Wire(stat);
    // The 0 does not blank the title: the text shown still comes from label 0x777, given to the
    // constructor.
    stat.SetTitle(0u);
    const FEString *title = FE::String::FindString(kPkg, FEHashUpper("TITLE"));
    std::string shown;
    // The string's characters are shorts. Narrowing them loses nothing, as the text is plain
    // ASCII, and a null string ends the loop at once and leaves shown empty.
    for (const short *p = title->GetString(); p && *p; ++p)
        shown.push_back(static_cast<char>(*p));
    // The slot has no argument and becomes empty, so the spaces on both sides of it remain as two.
    // The "%s" passes through untouched.
    EXPECT_EQ(shown, "Boost  100%s");
}

TEST_F(WidgetTest, AnIdleInputFieldTurnsMovesIntoTextEntryAndTakesTheAcceptedText) {
    InputField input(0u, nullptr, true, false, 0);
    Wire(input);
    // Drops whatever was queued during set-up, so the next take returns only what the three Act
    // calls send.
    mRig.TakeGameMessages();
    input.Act(kPkg, PAD_UP);
    input.Act(kPkg, PAD_DOWN);
    input.Act(kPkg, BUTTON_PRESSED);
    EXPECT_EQ(mRig.TakeGameMessages(), std::vector<unsigned>(3, FEInputWidget::kBeginTextEntry));
    input.SetEditingState(true);
    // Once editing, moves must not ask for text entry again; the keyboard already has the input.
    input.Act(kPkg, PAD_UP);
    input.Act(kPkg, PAD_LEFT);
    EXPECT_TRUE(mRig.TakeGameMessages().empty());

    input.SetInputText("old");
    gKeyboardManager.BeginInputCapturing(20, MODE_ALL_KEYS, nullptr, 0, 0, "");
    gKeyboardManager.NotifyChar('n');
    gKeyboardManager.NotifyChar('u');
    gKeyboardManager.AcceptInput();
    // By now the keyboard holds the accepted "nu". The cancel message must still leave "old" in
    // place; only the accepted message copies the new text.
    input.Act(kPkg, FEKeyboardInput::kCancelledMessage);
    EXPECT_STREQ(input.InputText, "old");
    input.Act(kPkg, FEKeyboardInput::kAcceptedMessage);
    EXPECT_STREQ(input.InputText, "nu");
    mRig.TakeGameMessages();
}

TEST_F(WidgetTest, TheScrollBarHidesWhenEverythingFitsAndPlacesItsHandle) {
    FEScrollBar bar(kPkg, "scrollbar", true, true, false);
    ASSERT_NE(bar.pHandle, nullptr);
    // The arguments begin with rows shown, rows in all and the first row shown, counted from 1.
    // Three of three leaves nothing to scroll, so the bar hides.
    bar.Update(3, 3, 1, -1);
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_FALSE(Visible(bar.pHandle));
    EXPECT_TRUE(Is(bar.pBacking, "HIDE"));

    // With -1 as the last argument the arrows go by the first row. Row 8 is neither 1 nor 10, so
    // both are NORMAL even though the handle is at the end of its travel.
    bar.Update(3, 10, 8, -1);
    EXPECT_TRUE(bar.IsVisible());
    EXPECT_TRUE(Visible(bar.pHandle));
    EXPECT_TRUE(Is(bar.pFirstArrow, "NORMAL"));
    EXPECT_TRUE(Is(bar.pSecondArrow, "NORMAL"));
    float w = 0, h = 0, bx = 0, by = 0, hx = 0, hy = 0;
    FE::Object::GetSize(bar.pHandle, w, h);
    // The handle takes the shown share of the backing: 3 of 10 rows on 200 is 60.
    EXPECT_FLOAT_EQ(h, 60.0f);
    FE::Object::GetTopLeft(bar.pBacking, bx, by);
    FE::Object::GetTopLeft(bar.pHandle, hx, hy);
    // First row 8 of 10 with 3 shown: the end of the travel.
    EXPECT_FLOAT_EQ(hy - by, 200.0f - 60.0f);
    // A last argument other than -1 decides the arrows instead of the first row. Here 10 is the
    // last of ten, so the second arrow dims and the first stays lit although row 1 is on top.
    bar.Update(3, 10, 1, 10);
    EXPECT_TRUE(Is(bar.pFirstArrow, "NORMAL"));
    EXPECT_TRUE(Is(bar.pSecondArrow, "DIM"));
    bar.Update(3, 10, 1, -1);
    EXPECT_TRUE(Is(bar.pFirstArrow, "DIM"));
    FE::Object::GetTopLeft(bar.pHandle, hx, hy);
    // Row 1 is the start of the travel, so the handle lies flush with the top of the backing.
    EXPECT_FLOAT_EQ(hy, by);
}

TEST_F(WidgetTest, AMarqueeEntersFromTheRightAndRestartsAfterLeavingOrALongFrame) {
    // RealTimer is shared beyond this test. The destructor puts its time back on every way out,
    // including the early return of a failed ASSERT.
    struct KeepTime {
        float Saved = RealTimer.GetSeconds();
        ~KeepTime() { RealTimer.SetTime(Saved); }
    } keep;
    RealTimer.SetTime(10.0f);
    FEAnimatedTextWidget marquee(10.0f, 1.0f);
    marquee.SetTextMembers(kPkg, "abcd", 0u);
    ASSERT_NE(marquee.m_pData, nullptr);
    EXPECT_FLOAT_EQ(marquee.m_fLeftLimit, -50.0f);
    EXPECT_FLOAT_EQ(marquee.m_fRightLimit, 50.0f);
    EXPECT_FLOAT_EQ(marquee.m_fOrgWidth, 32.0f);
    // The text moves 10 units a second and waits one second, so it starts 10 units beyond the
    // right limit: 50 + 10 = 60.
    EXPECT_FLOAT_EQ(marquee.m_fImgLeftPosX, 60.0f) << "waits a second off the right edge";
    marquee.Show();
    FEObject *group = marquee.m_pData;
    // The text is 32 wide. With its left edge at 45 it reaches 77 and must be clipped on the
    // right; from 18 down to -50 it lies wholly inside the region.
    bool sawInside = false, sawClipped = false, restarted = false;
    // Starts at the time the clock was set to above, so that the first frame is a quarter second
    // like the others.
    float t = 10.0f;
    // Each frame moves 2.5 units, under the 5 that would restart the marquee. Going from 60 to
    // beyond -82, where the text has left the region, takes about 57 frames; the 400 only stops
    // the loop if no restart comes.
    for (int frame = 0; frame < 400 && !restarted; ++frame) {
        const float before = marquee.m_fImgLeftPosX;
        t += 0.25f;
        RealTimer.SetTime(t);
        marquee.Draw();
        // The position only falls while the text travels left, so a rise can only be the restart.
        if (marquee.m_fImgLeftPosX > before)
            restarted = true;
        else if (marquee.m_fImgLeftPosX < 50.0f && marquee.m_fImgLeftPosX + 32.0f > 50.0f)
            sawClipped = sawClipped || marquee.m_bRightClipped;
        else if (marquee.m_fImgLeftPosX >= -50.0f && marquee.m_fImgLeftPosX + 32.0f <= 50.0f)
            sawInside = sawInside || Visible(group);
        // The restarting frame is left out because its position, back at 60, would meet this
        // condition too.
        if (marquee.m_fImgLeftPosX >= 50.0f && !restarted) {
            EXPECT_FALSE(Visible(group)) << "not entered yet";
        }
    }
    EXPECT_TRUE(sawClipped);
    EXPECT_TRUE(sawInside);
    EXPECT_TRUE(restarted);
    EXPECT_FLOAT_EQ(marquee.m_fImgLeftPosX, 60.0f);

    // A frame that steps more than 5 units starts it over.
    t += 0.25f;
    RealTimer.SetTime(t);
    marquee.Draw();
    ASSERT_LT(marquee.m_fImgLeftPosX, 60.0f);
    // One second would move the text 10 units, past the limit of 5. The quarter-second frame
    // before it took the text off 60, so that the return to 60 can be seen.
    t += 1.0f;
    RealTimer.SetTime(t);
    marquee.Draw();
    EXPECT_FLOAT_EQ(marquee.m_fImgLeftPosX, 60.0f);
    EXPECT_FALSE(Visible(group));
}

// ---- sliders ----

TEST_F(WidgetTest, SlidersStepToTheirLimitsAndReportWhetherTheyMoved) {
    // Used without any screen objects: stepping, clamping and the percentage need only the
    // numbers.
    cSlider s;
    s.InitValues(0.0f, 1.0f, 0.1f, 1.0f);
    // The result tells whether the value moved. At the maximum, right returns false; PAD_ACCEPT
    // returns false as well, since it is no direction.
    EXPECT_FALSE(s.Update(PAD_RIGHT));
    EXPECT_TRUE(s.Update(PAD_LEFT));
    EXPECT_FLOAT_EQ(s.GetValue(), 0.9f);
    EXPECT_FALSE(s.Update(PAD_ACCEPT));
    s.InitValues(0.0f, 10.0f, 1.0f, 10.0f);
    EXPECT_FALSE(s.Update(PAD_RIGHT));
    // A step of 1 from 9.5 would pass the limit. It stops at 10 but still counts as a move,
    // because the value changed.
    s.InitValues(0.0f, 10.0f, 1.0f, 9.5f);
    EXPECT_TRUE(s.Update(PAD_RIGHT));
    EXPECT_FLOAT_EQ(s.GetValue(), 10.0f);
    // Values are clamped; a zero range is repaired when drawn.
    s.InitValues(2.0f, 4.0f, 1.0f, 9.0f);
    EXPECT_FLOAT_EQ(s.GetValue(), 4.0f);
    // Minimum and maximum are equal, so a share of the range would divide by zero. Draw gives the
    // range a maximum of 1 before it is used.
    s.InitValues(3.0f, 3.0f, 1.0f, 3.0f);
    s.Draw();
    EXPECT_FLOAT_EQ(s.GetMax(), 1.0f);

    struct Case {
        float min, max, value;
        int percent;
    };
    // The percentage is the value over the maximum, not its place in the range: 0 within -1 to 1
    // gives 0, where its place would be 50. It is rounded, with 50.5 giving 50 and 50.6 giving 51.
    for (const Case c :
         {Case{-1, 1, 0, 0}, Case{0, 100, 50.5f, 50}, Case{0, 100, 50.6f, 51}, Case{0, 1, 1, 100}}) {
        s.InitValues(c.min, c.max, 1.0f, c.value);
        EXPECT_EQ(s.GetPercentage(), c.percent) << c.value;
    }
}

TEST_F(WidgetTest, ATwoStageSliderShowsItsPreviewAsASecondBarWithTheHandleOnIt) {
    TwoStageSlider s;
    s.Init(kPkg, "S", 0, 10, 1, 5, 20, 2);
    EXPECT_FLOAT_EQ(s.GetPreviewValue(), 10.0f) << "clamped";
    // Sets value 5 and preview 8 apart from each other, so the two bars must come out with
    // different widths.
    s.InitValues(0, 10, 1, 5, 8);
    ASSERT_NE(s.GetPreviewBar(), nullptr);
    ASSERT_NE(s.GetHandle(), nullptr);
    s.Draw();
    float bx = 0, by = 0, x = 0, y = 0, w = 0, h = 0;
    FE::Object::GetTopLeft(s.GetBase(), bx, by);
    FE::Object::GetTopLeft(s.GetFillBar(), x, y);
    FE::Object::GetSize(s.GetFillBar(), w, h);
    EXPECT_FLOAT_EQ(x, bx);
    // Half of the base's 100. Unlike the slider widget's 47, no room is taken off for the end cap.
    EXPECT_FLOAT_EQ(w, 50.0f);
    FE::Object::GetSize(s.GetPreviewBar(), w, h);
    // Preview 8 of 10 is 80 on the base, and the further 2 equals the last argument given to Init.
    EXPECT_FLOAT_EQ(w, 82.0f);
    FE::Object::GetTopLeft(s.GetHandle(), x, y);
    // The handle follows the end of the preview bar, while the end cap checked next stays at the
    // end of the value's own bar.
    EXPECT_FLOAT_EQ(x, bx + 82.0f);
    FE::Object::GetTopLeft(s.GetFillBarEnd(), x, y);
    EXPECT_FLOAT_EQ(x, bx + 50.0f);
    s.ToggleVisible(false);
    EXPECT_FALSE(Visible(s.GetPreviewBar()));
}

TEST_F(WidgetTest, SelectSlidersWrapOrStopAndRepairAZeroRangeAfterClamping) {
    // Starts at its maximum of 4, so one step right wraps to 0 and one step left wraps back to 4.
    // The second slider differs only in the wrap flag and stays at 4.
    SelectSlider wrap(kPkg, "S", 0, 4, 1, 4, true, 10.0f);
    wrap.Update(PAD_RIGHT);
    EXPECT_FLOAT_EQ(wrap.GetValue(), 0.0f);
    wrap.Update(PAD_LEFT);
    EXPECT_FLOAT_EQ(wrap.GetValue(), 4.0f);
    SelectSlider stop(kPkg, "S", 0, 4, 1, 4, false, 10.0f);
    stop.Update(PAD_RIGHT);
    EXPECT_FLOAT_EQ(stop.GetValue(), 4.0f);
    // Base from -50 to 50 with margins of 10: value 2 of 0-4 sits at 0.
    stop.SetCurrentValue(2.0f);
    float x = 0, y = 0;
    FE::Object::GetCenter(stop.GetSelectIcon(), x, y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    // SetCurrentValue takes the 7 as it is. The travel runs from -40 to 40 for 0 to 4, so 7 puts
    // the icon at -40 + 80 * 7 / 4 = 100.
    stop.SetCurrentValue(7.0f);
    FE::Object::GetCenter(stop.GetSelectIcon(), x, y);
    EXPECT_GT(x, 40.0f) << "not clamped: past the far margin";
    // The order shows in the result: 3 is first clamped to the range 5 to 5 and becomes 5, and
    // only then is the empty range replaced by 0 to 1. The value is not clamped again and stays at
    // 5, outside the new range.
    stop.InitValues(5, 5, 1, 3);
    EXPECT_FLOAT_EQ(stop.GetValue(), 5.0f);
    EXPECT_FLOAT_EQ(stop.GetMin(), 0.0f);
    EXPECT_FLOAT_EQ(stop.GetMax(), 1.0f);
    stop.HideCursor();
    EXPECT_TRUE(Is(stop.GetSelectIcon(), "HIDE"));
}

} // namespace
