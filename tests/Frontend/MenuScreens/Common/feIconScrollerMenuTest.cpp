// The vector scroller over option objects made in the test: book-ends,
// moves and their refusals, layout (clipping, weights, fades), the offset
// animation and its phases, the counters; the scroller menus' handling of
// pad, accept, keyboard and sound messages.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/Fe2DScrollerMenu.hpp"
#include "Frontend/MenuScreens/Common/feIconScrollerMenu.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Nokra/bStringHash.hpp"
#include "tests/Frontend/MenuScreens/Customize/FakeSelectablePart.hpp"
#include "Misc/Timer.hpp"
#include "UTL/UFoundation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Controls;

constexpr const char *kPkg = "Scroller.fng";
// Sent by Scroll when there is nothing further in that direction. ScrollWrapped on a single option
// sends nothing, and the tests use this to tell the two apart.
constexpr unsigned kEndOfScroller = 0x43B6310Fu;
constexpr unsigned kPadLeft = 0x9120409Eu;
constexpr unsigned kPadRight = 0xB5971BF1u;
constexpr unsigned kPadUp = 0x72619778u;
constexpr unsigned kPadDown = 0x911C0A4Bu;
constexpr unsigned kPadAccept = 0x406415E3u;
constexpr unsigned kPadBack = 0x911AB364u;
constexpr unsigned kButtonPressed = 0x0C407210u;
constexpr unsigned kMoveRightSound = 0x4AC5E165u;

// Appends the package lines of one object. Text objects alone get a font resource, a text and a
// buffer for 64 characters; the empty scripts are there so that a test can see which one the
// scroller or the menu has set.
void Object(std::vector<std::string> &l, const std::string &kind, const std::string &name, float x, float y,
            float w, float h, const std::string &text = "") {
    l.push_back("object " + kind + " " + name + (kind == "String" ? " resource 0" : ""));
    l.push_back("  data Color 255 255 255 255");
    l.push_back("  data Position " + std::to_string(x) + " " + std::to_string(y) + " 1");
    l.push_back("  data Size " + std::to_string(w) + " " + std::to_string(h) + " 1");
    if (kind == "String") {
        l.push_back("  text \"" + text + "\"");
        l.push_back("  buffer 64");
    }
    for (const char *s : {"INIT", "GREY", "NORMAL", "INACTIVE", "SHOW", "HIDE"}) {
        l.push_back(std::string("  script ") + s + " length 10");
        l.push_back("  endscript");
    }
    l.push_back("endobject");
}

// Eight text options, four image options, book-ends, a 200 × 40 region at
// the origin, the counters and the header arrows.
std::vector<std::string> ScrollerPackage() {
    std::vector<std::string> l = {"package Scroller.fng", "resource 0 Font 0 C:\\Fonts\\FONT_BODY.ffn"};
    // Centred on the origin, the region reaches from -100 to 100 across and from -20 to 20 down.
    // The expected clip edges, fades and icon alphas in the tests are worked out from these
    // limits.
    Object(l, "Image", "ICON_SCROLL_REGION", 0, 0, 200, 40);
    Object(l, "Image", "OPTION_MASTER", 0, 0, 1, 1);
    for (int i = 1; i <= 8; ++i)
        Object(l, "String", "OPTION_" + std::to_string(i), 0, 0, 1, 1);
    for (int i = 1; i <= 4; ++i) {
        Object(l, "Image", "ICON_" + std::to_string(i), 0, 0, 20, 20);
        Object(l, "String", "SUB_OPTION_" + std::to_string(i), 0, 0, 1, 1);
    }
    Object(l, "Image", "SUB_SCROLL_REGION", 0, 0, 40, 200);
    for (int i = 1; i <= 2; ++i)
        Object(l, "Image", "SUB_OPTION_bookend_" + std::to_string(i), 0, 0, 20, 20);
    // Text book-ends have separate names for top and bottom, while picture book-ends are just
    // numbered. The names must match what a scroller builds from its prefix, or it finds no
    // book-end.
    for (int i = 1; i <= 2; ++i) {
        Object(l, "Image", "OPTION_bookend_top_" + std::to_string(i), 0, 0, 20, 20);
        Object(l, "Image", "OPTION_bookend_bottom_" + std::to_string(i), 0, 0, 20, 20);
        Object(l, "Image", "ICON_bookend_" + std::to_string(i), 0, 0, 20, 20);
    }
    // The car-part options' icons and the stat line their hint goes to.
    for (int i = 1; i <= 2; ++i) {
        Object(l, "Image", "Locked_Fabricator_New_Icon_" + std::to_string(i), 0, 0, 8, 8);
        Object(l, "Image", "Check_Mark_" + std::to_string(i), 0, 0, 8, 8);
    }
    Object(l, "String", "GROUP_TEXT_PLAYER_STAT", 0, 120, 1, 1);
    for (const char *s : {"X_OF_TEXT", "OF_X_TEXT", "TITLE"})
        Object(l, "String", s, 0, 100, 1, 1);
    for (const char *s : {"LEFT_ARROW", "RIGHT_ARROW", "BOTTOM_ARROW"})
        Object(l, "Image", s, 0, 100, 4, 4);
    return l;
}

// Returns an empty string for a null object and for one that is not a text object. Each 16-bit
// character is cut down to a char, which is enough for the plain ASCII labels used here.
std::string Shown(FEObject *obj) {
    std::string out;
    const FEString *s = obj && obj->Type == FE_String ? static_cast<FEString *>(obj) : nullptr;
    for (const short *p = s ? s->GetString() : nullptr; p && *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

float CentreX(FEObject *obj) {
    float x = 0, y = 0;
    FE::Object::GetCenter(obj, x, y);
    return x;
}

bool ScriptIs(const char *object, const char *script) {
    return FE::Object::IsScriptSet(FE::Object::FindObject(kPkg, FEHashUpper(object)), FEHashUpper(script));
}

// The real-time clock and the frame's elapsed time, put back afterwards.
class Clock {
public:
    // The initialisers copy the two globals before the body sets the timer to its fixed start, and
    // the destructor writes the copies back.
    Clock() : mTimer(RealTimer), mElapsed(RealTimeElapsed) { RealTimer.PackedTime = 400000; }
    ~Clock() {
        RealTimer = mTimer;
        RealTimeElapsed = mElapsed;
    }
    // Copying is ruled out because each copy would write the saved time back when it is destroyed,
    // possibly in the middle of a test.
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;
    // Moves the timer and the frame time together, as a real frame would. The timer counts 4000
    // units a second, so 0.31 seconds adds 1240.
    void Advance(float seconds) {
        RealTimer.PackedTime += static_cast<int32_t>(seconds * 4000.0f);
        RealTimeElapsed = seconds;
    }

private:
    Timer mTimer;
    float mElapsed;
};

// The assert hook is a plain function pointer and cannot carry any state, so the texts are
// collected in a global. A test has to clear it before it counts them.
std::vector<std::string> gAsserts;
void RecordAssert(const char *text) {
    gAsserts.emplace_back(text);
}

class VectorScrollerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mRig.Add(ScrollerPackage()));
        ASSERT_NE(mRig.Push(kPkg), nullptr);
        // Drops the messages caused by pushing the package, so the tests can compare the exact
        // messages of a single scroll.
        mRig.TakePackageMessages();
    }
    // A text scroller with n options labelled by the given texts.
    static void Fill(VectorScroller &s, int n, const std::string &text = "abc") {
        // The order of the calls gives the list its shape: front book-ends, then content, then
        // back book-ends. Option i gets the id 100 + i, by which the tests find it again.
        s.AddInitialBookEnds(0);
        for (int i = 0; i < n; ++i)
            s.AddOption(new TextOption(text.c_str(), 100 + static_cast<unsigned>(i), true, false));
        s.AddFinalBookEnds(0);
    }
    Rig mRig;
    Clock mClock;
};

TEST_F(VectorScrollerTest, WithoutOptionsNothingHappensAndOneOptionCannotMove) {
    VectorScroller empty(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT, 0, 0);
    empty.Initialize();
    empty.Update();
    empty.Scroll(eSD_NEXT);
    empty.ScrollWrapped(eSD_NEXT);
    EXPECT_EQ(empty.GetCurrentOption(), nullptr);
    EXPECT_TRUE(mRig.TakePackageMessages().empty());

    VectorScroller one(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT, 0, 0);
    one.Initialize();
    Fill(one, 1);
    ScrollOption *only = one.GetCurrentOption();
    ASSERT_NE(only, nullptr);
    // Both directions are tried because a single option is head and tail at once. Scroll reports
    // the end each time, while ScrollWrapped would only come back to the same option and stays
    // silent.
    for (eScrollDir d : {eSD_PREV, eSD_NEXT}) {
        one.Scroll(d);
        EXPECT_EQ(mRig.TakePackageMessages(), std::vector<unsigned>{kEndOfScroller});
        one.ScrollWrapped(d);
        EXPECT_TRUE(mRig.TakePackageMessages().empty());
        EXPECT_EQ(one.GetCurrentOption(), only);
    }
}

TEST_F(VectorScrollerTest, ABudgetOfThreeAddsOneBookEndEachEndAndNumbersContentFromOne) {
    // The last argument is the number of book-ends wanted for both ends together. Of 3, one goes
    // to each end and the odd one is dropped, so three options make five elements.
    VectorScroller s(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT, 0, 3);
    s.Initialize();
    Fill(s, 3);
    EXPECT_EQ(s.CountElements(), 5);
    EXPECT_EQ(s.GetHead()->GetType(), SCROLL_BOOKEND);
    EXPECT_EQ(s.GetHead()->GetFEngObject(),
              FE::Object::FindObject(kPkg, FEHashUpper("OPTION_bookend_top_1")));
    EXPECT_EQ(s.OptionsList.GetTail()->GetFEngObject(),
              FE::Object::FindObject(kPkg, FEHashUpper("OPTION_bookend_bottom_1")));
    // GetOption counts from the first content option and not from the head of the list. Index 3
    // therefore reaches the tail book-end, and -1 and 4 give null although a front book-end stands
    // before index 0.
    ASSERT_NE(s.GetOption(0), nullptr);
    EXPECT_EQ(s.GetOption(0)->GetFEngObject(), FE::Object::FindObject(kPkg, FEHashUpper("OPTION_1")));
    EXPECT_EQ(s.GetOption(2)->GetFEngObject(), FE::Object::FindObject(kPkg, FEHashUpper("OPTION_3")));
    EXPECT_EQ(s.GetCurrentOption(), s.GetOption(0));
    EXPECT_EQ(s.GetOption(3)->GetType(), SCROLL_BOOKEND) << "past the content: the tail book-end";
    EXPECT_EQ(s.GetOption(-1), nullptr);
    EXPECT_EQ(s.GetOption(4), nullptr);
    // This looks an option up by its id: 102 was given to the third option, so the index is 2, and
    // an unknown id gives -1.
    EXPECT_EQ(s.GetOptionIndex(102), 2);
    EXPECT_EQ(s.GetOptionIndex(999), -1);

    // A missing book-end costs one at each end.
    VectorScroller icons(kPkg, "OPTION_MASTER", "ICON_", "ICON_SCROLL_REGION", SCROLL_ICON, 0, 4);
    icons.Initialize();
    icons.AddInitialBookEnds(0);
    EXPECT_EQ(icons.GetNumBookends(), 4) << "ICON_bookend_1 and _2 exist";
    // The package has no book-end objects under this prefix, so none is added and the scroller
    // stays empty.
    VectorScroller none(kPkg, "OPTION_MASTER", "NOTHING_", "ICON_SCROLL_REGION", SCROLL_ICON, 0, 2);
    none.Initialize();
    none.AddInitialBookEnds(0);
    EXPECT_EQ(none.GetNumBookends(), 0);
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(VectorScrollerTest, MovesStopAtTheEndsOrWrapAndTheCountersFollow) {
    VectorScroller s(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT, 0, 2);
    s.Initialize();
    Fill(s, 3);
    // The counters show the position from one and the number of content options. Index 0 of three
    // reads "1" and "3"; the two book-ends are not counted.
    s.SetInitialOption(0);
    EXPECT_EQ(Shown(s.m_pIndexString), "1");
    EXPECT_EQ(Shown(s.m_pTotalItemsString), "3");
    s.Scroll(eSD_PREV);
    EXPECT_EQ(mRig.TakePackageMessages(), std::vector<unsigned>{kEndOfScroller});
    // From the same place where Scroll was refused, the wrapping move goes from index 0 to 2, and
    // the next one back to 0.
    s.ScrollWrapped(eSD_PREV);
    EXPECT_EQ(s.GetCurrentIndex(), 2);
    EXPECT_EQ(Shown(s.m_pIndexString), "3");
    EXPECT_TRUE(s.AtTail());
    s.ScrollWrapped(eSD_NEXT);
    EXPECT_TRUE(s.AtHead());
    s.Scroll(eSD_NEXT);
    EXPECT_EQ(s.GetCurrentIndex(), 1);
    EXPECT_EQ(s.pPrevSelectedNode, s.GetOption(0));
    EXPECT_EQ(Shown(s.m_pIndexString), "2");
    EXPECT_EQ(mRig.mRoot.Highlighted.back(), 101u);

    gAsserts.clear();
    // The hook is replaced just for this one call and put back before the first ASSERT, since a
    // failing ASSERT returns at once and would leave the replacement in place for later tests.
    UFoundationAssertFunction old = UFoundation_AssertMessage;
    UFoundation_AssertMessage = RecordAssert;
    EXPECT_FALSE(s.SetSelection(nullptr));
    UFoundation_AssertMessage = old;
    ASSERT_EQ(gAsserts.size(), 1u);
    EXPECT_EQ(gAsserts[0], "VectorScroller: Try to set the NULL option. Check your item addition.");
    EXPECT_EQ(s.GetCurrentIndex(), 1);
}

TEST_F(VectorScrollerTest, InitialOptionOnABookEndTakesTheLastContentWithoutAnimating) {
    VectorScroller s(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT, 0, 2);
    s.Initialize();
    Fill(s, 3);
    s.SetInitialOption(3); // the back book-end
    EXPECT_EQ(s.GetCurrentOption(), s.GetOption(2));
    // An initial selection places the offset at its target at once instead of starting the curve.
    // The target is the negated position of the option, which brings that option to the centre.
    EXPECT_EQ(s.GetCurve().state, tCubic1D::STATE_IDLE);
    EXPECT_FLOAT_EQ(s.GetCurve().Val, -s.GetOption(2)->XPos);
    // Laid out at once: the current option stands at the centre.
    EXPECT_NEAR(CentreX(s.GetOption(2)->GetFEngObject()), 0.0f, 0.01f);
    s.SetInitialOption(-5);
    EXPECT_EQ(s.GetCurrentOption(), s.GetOption(2));
}

TEST_F(VectorScrollerTest, ATooWideTextIsShortenedFromTheLeftAndRestoredBeforeTheNextClip) {
    VectorScroller s(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT, 0, 0);
    s.Initialize();
    // 30 characters of 8 units: 240 units in a 200-unit region.
    Fill(s, 1, "abcdefghijklmnopqrstuvwxyz0123");
    ScrollOption *o = s.GetCurrentOption();
    ASSERT_NE(o, nullptr);
    // The right edge is noted before the layout because clipping reduces OrigWidth. The text is
    // 240 wide and centred, so its edges are at -120 and 120, and the left one lies outside the
    // region.
    const float fullRight = o->OrigWidth / 2.0f;
    s.SetInitialOption(0);
    const std::string clipped = Shown(o->GetFEngObject());
    EXPECT_TRUE(o->bClipped);
    ASSERT_LT(clipped.size(), 30u);
    // The remaining text must be the end of the original: if 27 of the 30 characters are left,
    // they are those from position 3 on.
    EXPECT_EQ(std::string("abcdefghijklmnopqrstuvwxyz0123").substr(30 - clipped.size()), clipped);
    // Only the left edge is brought in: the left end now lies within the
    // region less half the spacing, one character short of it no more.
    EXPECT_GE(fullRight - o->OrigWidth, -100.0f + s.GetSpacing() / 2.0f);
    EXPECT_LT(fullRight - o->OrigWidth - 8.0f, -100.0f + s.GetSpacing() / 2.0f);
    EXPECT_NEAR(CentreX(o->GetFEngObject()) + o->OrigWidth / 2.0f, fullRight, 0.01f) << "right edge kept";
    // Widened region: the next layout puts the whole text back.
    s.fScrollRegionWidth = 1000.0f;
    s.SetOptionsPosition();
    EXPECT_EQ(Shown(o->GetFEngObject()), "abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_FALSE(o->bClipped);
    // The label buffer is bounded.
    TextOption longText(std::string(200, 'x').c_str(), 1, true, false);
    // The label has room for 64 characters including the terminator, so 63 of the 200 remain.
    EXPECT_EQ(std::string(longText.m_szText), std::string(63, 'x'));
}

TEST_F(VectorScrollerTest, WeightsAreOneNearTheCentreAndZeroOnTheEdge) {
    struct Case {
        float pos;
        bool linear;
        float expected;
    } cases[] = {
        {1.4f, true, 1.0f},  {-1.5f, false, 1.0f}, {50.0f, true, 0.0f},   {-50.0f, false, 0.0f},
        {60.0f, true, 0.0f}, {25.0f, true, 0.5f},  {-37.5f, true, 0.25f}, {-37.5f, false, 0.5f},
    };
    // The third argument is the full width, so the edge lies at 50. At -37.5 the linear weight is
    // 1 - 37.5 / 50 = 0.25, and the other form is its square root, 0.5. Positions within 1.5 of
    // the centre count as the centre, and at 60 the weight is held at 0, where the formula alone
    // would give -0.2.
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(VectorScroller::Scale(c.pos, 0.0f, 100.0f, c.linear), c.expected) << c.pos;
}

TEST_F(VectorScrollerTest, ThreeVisibleItemsFadeByTheSquareRootAndAGreyOptionIsAt150) {
    for (int visible : {3, 4}) {
        VectorScroller s(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT, SS_SCALE_ALPHA,
                         0);
        s.Initialize();
        Fill(s, 2);
        s.m_nVisibleItems = visible;
        s.SetInitialOption(0);
        // A quarter of the way in from the right edge of the 200-unit region.
        ScrollOption *o = s.GetOption(1);
        s.UpdateFade(o, 75.0f, 1.0f);
        // The edge is at 100, so the position 75 gives (100 - 75) / 100 = 0.25. With three visible
        // items the root 0.5 makes the alpha 127; with four, 0.25 makes it 63. The cast to an
        // integer cuts off the fraction.
        const float r = 0.25f;
        const float t = visible == 3 ? std::sqrt(r) : r;
        EXPECT_EQ(static_cast<uint32_t>(FE::Object::GetObjectColor(o->GetFEngObject())) >> 24,
                  static_cast<uint32_t>(255.0f * t))
            << visible;
        // The grey alpha replaces the fade altogether: the same position now gives 150 for both
        // numbers of visible items.
        o->SetGreyedOut(true);
        s.UpdateFade(o, 75.0f, 1.0f);
        EXPECT_EQ(static_cast<uint32_t>(FE::Object::GetObjectColor(o->GetFEngObject())) >> 24, 150u);
    }
}

// The cast is right just for names of Image objects in the package, which is what the tests pass.
FEImage *Icon(const std::string &name) {
    return static_cast<FEImage *>(FE::Object::FindObject(kPkg, FEHashUpper(name.c_str())));
}

// Car-part options over parts whose answers the test sets; the cart and the
// manager are emptied around each test.
class CarPartOptionTest : public VectorScrollerTest {
protected:
    void SetUp() override {
        // The base class has to run first, because it loads the package in which the options find
        // their icons.
        VectorScrollerTest::SetUp();
        ShoppingCart::ClearAllCarts();
    }
    void TearDown() override { ShoppingCart::ClearAllCarts(); }
    // A vertical sculpt-style scroller with two car-part options.
    void Fill(VectorScroller &s, bool previewSelection) {
        s.Initialize();
        s.AddInitialBookEnds(0);
        for (int i = 0; i < 2; ++i) {
            // The options own the parts, and mParts merely keeps pointers so that a test can
            // change the answers. They are valid until the scroller's options are removed, and
            // each Fill replaces them.
            mParts[i] = new FakeSelectablePart(mState, 10u + static_cast<unsigned>(i));
            s.AddOption(new CarPartTextOption(0, 200 + static_cast<unsigned>(i), mParts[i], true, false,
                                              previewSelection));
        }
        s.AddFinalBookEnds(0);
        s.SetInitialOption(0);
    }
    // The cast holds for the two options added in Fill and not for a book-end, so the index should
    // be 0 or 1.
    static CarPartTextOption *Option(VectorScroller &s, int index) {
        return static_cast<CarPartTextOption *>(s.GetOption(index));
    }
    FakePartState mState;
    FakeSelectablePart *mParts[2] = {};
};

TEST_F(CarPartOptionTest, TheLockAndTheCheckMarkFollowTheParts) {
    struct Case {
        bool unlocked, installed, inCart, owned;
        bool lockShown;
        uint32_t check; // 0: hidden
    };
    // The lock depends on the unlocked answer alone. The check mark takes the first answer that
    // applies: installed or in the cart, then owned, else hidden. In the last row both are true,
    // so the installed colour wins, and the lock is shown beside it.
    const Case cases[] = {
        {true, false, false, false, false, 0},
        {false, false, false, false, true, 0},
        {true, true, false, false, false, CarPartTextOption::kInstalledColor},
        // The cart's own look never shows: the installed test answers first.
        {true, false, true, false, false, CarPartTextOption::kInstalledColor},
        {true, false, false, true, false, CarPartTextOption::kOwnedColor},
        {false, true, false, true, true, CarPartTextOption::kInstalledColor},
    };
    VectorScroller s(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT, SS_VERTICAL_DIR, 0);
    Fill(s, true);
    CarPartTextOption *o = Option(s, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetSubType(), SCROLL_CARPART);
    EXPECT_EQ(o->GetType(), SCROLL_TEXT);
    // The icons are paired with the option by number: the option at index 0 uses the objects whose
    // names end in 1.
    ASSERT_EQ(o->mLeftIcon, Icon("Locked_Fabricator_New_Icon_1"));
    ASSERT_EQ(o->mCheckMarkIcon, Icon("Check_Mark_1"));
    for (const Case &c : cases) {
        FakeSelectablePart *p = mParts[0];
        p->Unlocked = c.unlocked;
        p->Installed = c.installed;
        p->Inventory = c.owned;
        p->HasPart = c.inCart;
        if (c.inCart) {
            // The cart gets a second part of the same kind rather than mParts[0], because that one
            // is deleted by its option.
            FakeSelectablePart *same = new FakeSelectablePart(mState, p->Kind);
            same->HasPart = true;
            ShoppingCart::sCarts[PLAYER_1].AddPartToCart(same, true);
        }
        // The option does not follow its part by itself; the icons change when this call asks the
        // part again.
        o->ResetFengContents();
        EXPECT_EQ(o->IsLocked(), !c.unlocked);
        EXPECT_EQ((o->mLeftIcon->Flags & 1u) == 0, c.lockShown) << c.unlocked;
        if (c.lockShown) {
            EXPECT_EQ(o->mLeftIcon->Handle, bStringHash("Locked_Icon_Small"));
            EXPECT_EQ(static_cast<uint32_t>(FE::Object::GetObjectColor(o->mLeftIcon)),
                      CarPartTextOption::kLockedColor);
            // The colour is also stored in the option, and the fade later starts from this stored
            // value rather than from what the image shows.
            EXPECT_EQ(o->mLeftIconColor, CarPartTextOption::kLockedColor);
        }
        EXPECT_EQ((o->mCheckMarkIcon->Flags & 1u) == 0, c.check != 0) << c.installed << c.inCart << c.owned;
        if (c.check) {
            EXPECT_EQ(o->mCheckMarkIcon->Handle, bStringHash("Check_Mark"));
            EXPECT_EQ(static_cast<uint32_t>(FE::Object::GetObjectColor(o->mCheckMarkIcon)), c.check);
            EXPECT_EQ(o->mCheckMarkIconColor, c.check);
        }
        // Empties the cart so that the part added in one case does not count as being in the cart
        // in the next.
        ShoppingCart::ClearAllCarts();
    }
}

TEST_F(CarPartOptionTest, MovesPreviewThePartAndShowItsHintAcceptRefreshesTheOption) {
    for (bool preview : {true, false}) {
        VectorScroller s(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT, SS_VERTICAL_DIR,
                         0);
        Fill(s, preview);
        CarPartTextOption *o = Option(s, 0);
        ASSERT_NE(o, nullptr);
        mParts[0]->Action = 0x5A5A5A5Au;
        FEString *hint = FE::String::FindString(kPkg, FEHashUpper("GROUP_TEXT_PLAYER_STAT"));
        ASSERT_NE(hint, nullptr);
        // The hash is set to 0 before each message, so finding the part's own hint afterwards
        // proves that this message wrote it.
        hint->SetLabelHash(0);
        int previews = mState.Previews;
        // These messages each write the hint, but they preview the part only if the option was
        // made with previewing on. The count is taken anew after each message, so exactly one
        // preview per message is allowed.
        for (unsigned m : {kPadUp, kPadDown, kPadLeft, kPadRight, 0x5B481ED5u}) {
            o->React(kPkg, m, nullptr, 0, 0);
            EXPECT_EQ(mState.Previews, previews + (preview ? 1 : 0)) << std::hex << m;
            previews = mState.Previews;
            EXPECT_EQ(hint->LabelHash, 0x5A5A5A5Au) << std::hex << m;
            hint->SetLabelHash(0);
        }
        if (preview) {
            EXPECT_TRUE(mState.LastReset);
        }
        // The base action hint when the part has none of its own.
        mParts[0]->Action = 0;
        o->RefreshButtonHint(kPkg);
        EXPECT_EQ(hint->LabelHash, ISelectablePart::kDefaultActionLanguageHash);
        // Accept and a press refresh the icons and show the option, without a preview.
        for (unsigned m : {kPadAccept, kButtonPressed}) {
            // The part is marked as installed to give the check mark a reason to appear. The
            // option and its mark are then hidden by hand, so seeing them again shows that the
            // message refreshed both.
            mParts[0]->Installed = true;
            o->Hide();
            FE::Object::SetInvisible(o->mCheckMarkIcon);
            o->React(kPkg, m, nullptr, 0, 0);
            EXPECT_TRUE(o->IsVisible()) << std::hex << m;
            EXPECT_EQ(o->mCheckMarkIcon->Flags & 1u, 0u) << std::hex << m;
            EXPECT_EQ(mState.Previews, previews);
            mParts[0]->Installed = false;
        }
        // Other messages do nothing more.
        hint->SetLabelHash(0);
        o->React(kPkg, kPadBack, nullptr, 0, 0);
        EXPECT_EQ(hint->LabelHash, 0u);
        EXPECT_EQ(mState.Previews, previews);
        // The count is compared with its earlier value because the state is shared by both rounds
        // of the loop. After RemoveAll the pointers in mParts are no longer valid until the next
        // Fill.
        const int deleted = mState.Deleted;
        s.RemoveAll();
        EXPECT_EQ(mState.Deleted, deleted + 2) << "each option deletes its part";
    }
}

TEST_F(CarPartOptionTest, TheIconsKeepTheirColoursWhenCurrentAndFadeOtherwise) {
    VectorScroller s(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT,
                     SS_VERTICAL_DIR | SS_AUTOSCULPT, 0);
    Fill(s, false);
    // The two colours differ in their alpha, 0xC0 at the centre and 0x20 at the edge, so the blend
    // can be read from the top byte.
    s.SetIdleColor(0xC0FFFFFFu);
    s.SetFadeColor(0x20FFFFFFu);
    for (FakeSelectablePart *p : mParts) {
        p->Unlocked = false;
        p->Installed = true;
    }
    CarPartTextOption *current = Option(s, 0);
    CarPartTextOption *other = Option(s, 1);
    ASSERT_NE(current, nullptr);
    ASSERT_NE(other, nullptr);
    // The icon colours are stored in this step. It has to come before the fades, which build on
    // the stored values.
    current->ResetFengContents();
    other->ResetFengContents();
    auto colour = [](FEImage *i) { return static_cast<uint32_t>(FE::Object::GetObjectColor(i)); };
    // Current: the stored colours wherever it stands.
    s.UpdateFade(current, 19.0f, 1.0f);
    EXPECT_EQ(colour(current->mLeftIcon), CarPartTextOption::kLockedColor);
    EXPECT_EQ(colour(current->mCheckMarkIcon), CarPartTextOption::kInstalledColor);
    // Not current: the stored colour under the blend of the idle and fade alphas.
    struct Case {
        float pos;
        uint32_t alpha;
    };
    // The region is 40 high, so 0 is the centre and 20 the edge: the first gives the idle alpha
    // unchanged, the second the fade alpha. The lower three bytes still come from the stored
    // colour.
    for (const Case &c : {Case{0.0f, 0xC0u}, Case{20.0f, 0x20u}}) {
        s.UpdateFade(other, c.pos, 1.0f);
        EXPECT_EQ(colour(other->mLeftIcon), c.alpha << 24 | 0xFFFFFFu) << c.pos;
        EXPECT_EQ(colour(other->mCheckMarkIcon),
                  c.alpha << 24 | (CarPartTextOption::kInstalledColor & 0xFFFFFFu))
            << c.pos;
    }
}

TEST_F(VectorScrollerTest, AnInertiaScrollOvershootsThenSettlesAndLaterPhasesLastHalfASecond) {
    VectorScroller s(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT, SS_APPLY_INERTIA,
                     0);
    s.Initialize();
    Fill(s, 3);
    s.SetInitialOption(0);
    s.Scroll(eSD_NEXT);
    ScrollOption *o = s.GetCurrentOption();
    // The overshoot is a quarter of the option's width. The text "abc" is 24 units wide at 8 units
    // a character, which makes it 6.
    EXPECT_FLOAT_EQ(s.m_fInertiaValue, 0.25f * o->OrigWidth);
    s.Update();
    // The curve starts with the first Update after the scroll, not with Scroll itself. Its first
    // target lies beyond the option by the overshoot and is to be reached in 0.3 seconds.
    EXPECT_FLOAT_EQ(s.GetCurve().ValDesired, -(o->XPos + s.m_fInertiaValue));
    EXPECT_FLOAT_EQ(s.GetCurve().duration, 0.3f);
    // Just over the 0.3 seconds ends the first phase, and the next Update starts the way back to
    // the option itself.
    mClock.Advance(0.31f);
    s.Update();
    EXPECT_FLOAT_EQ(s.GetCurve().duration, 0.5f);
    EXPECT_FLOAT_EQ(s.GetCurve().ValDesired, -o->XPos);
    // Settle, then a second scroll keeps the half-second duration.
    for (int i = 0; i < 10; ++i) {
        // Ten steps make two seconds, well over the half second that the way back takes.
        mClock.Advance(0.2f);
        s.Update();
    }
    EXPECT_FLOAT_EQ(s.GetCurve().Val, -o->XPos);
    EXPECT_TRUE(s.IsIdle());
    s.Scroll(eSD_NEXT);
    s.Update();
    // The short duration belongs to the first scroll alone: the half second set by the settling
    // phase is kept for this one as well.
    EXPECT_FLOAT_EQ(s.GetCurve().duration, 0.5f);
}

TEST_F(VectorScrollerTest, ASettledScrollerLaysNothingOut) {
    VectorScroller s(kPkg, "OPTION_MASTER", "OPTION_", "ICON_SCROLL_REGION", SCROLL_TEXT, 0, 0);
    s.Initialize();
    Fill(s, 3);
    s.SetInitialOption(0);
    s.Scroll(eSD_NEXT);
    for (int i = 0; i < 10; ++i) {
        mClock.Advance(0.1f);
        s.Update();
    }
    FEObject *obj = s.GetCurrentOption()->GetFEngObject();
    EXPECT_NEAR(CentreX(obj), 0.0f, 0.01f) << "the animation reached the option";
    ASSERT_TRUE(s.IsIdle());
    // The object is moved by hand as a marker. A layout would bring it back to the centre, so
    // finding it still at 33 after the Update proves that an idle scroller leaves its objects
    // alone.
    FE::Object::SetCenter(obj, 33.0f, 0.0f);
    mClock.Advance(0.1f);
    s.Update();
    EXPECT_FLOAT_EQ(CentreX(obj), 33.0f);
}

// ---- menus ----

class Menu : public VectorScrollerMenu {
public:
    // Wrapping is set before the options are added, and FinishAddingOptions comes last, when the
    // content is complete. The ids start at 300, so the second option is recorded as 301.
    Menu(ScreenConstructorData *d, int style, int options, bool wrap = false)
        : VectorScrollerMenu(d, SCROLL_TEXT, style, 5.0f, 0) {
        Options.SetWrap(wrap);
        for (int i = 0; i < options; ++i)
            AddOption(new TextOption("opt", 300 + static_cast<unsigned>(i), true, false));
        FinishAddingOptions();
    }
};

class InputField : public FEInputWidget {
public:
    using FEInputWidget::FEInputWidget;
    void Draw() override { ++Draws; }
    // Counts the redraws. It needs its own initial value because the constructors are inherited
    // and know nothing of this member.
    int Draws = 0;
};

class VectorScrollerMenuTest : public VectorScrollerTest {
protected:
    ScreenConstructorData mData{kPkg, nullptr, 0};
};

TEST_F(VectorScrollerMenuTest, HorizontalMenusStopAtTheEndsEvenWithWrapAndIgnoreUpAndDown) {
    // Wrapping is asked for, but a horizontal menu does not use it: left at the first option and
    // right at the last one leave the index where it is.
    Menu m(&mData, 0, 3, true);
    ASSERT_EQ(m.Options.GetCurrentIndex(), 0);
    EXPECT_TRUE(ScriptIs("LEFT_ARROW", "INACTIVE"));
    m.NotificationMessage(kPadLeft, nullptr, 0, 0);
    EXPECT_EQ(m.Options.GetCurrentIndex(), 0);
    EXPECT_TRUE(mRig.TakePackageMessages().empty()) << "no message before a scroll that does not happen";
    for (unsigned msg : {kPadUp, kPadDown}) {
        m.NotificationMessage(msg, nullptr, 0, 0);
        EXPECT_EQ(m.Options.GetCurrentIndex(), 0);
    }
    m.NotificationMessage(kPadRight, nullptr, 0, 0);
    EXPECT_EQ(m.Options.GetCurrentIndex(), 1);
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), 0xC5DAD458u));
    EXPECT_TRUE(ScriptIs("LEFT_ARROW", "NORMAL"));
    // The first of these two moves reaches index 2, and the second is refused there, so the index
    // stays and the right arrow goes inactive.
    m.NotificationMessage(kPadRight, nullptr, 0, 0);
    m.NotificationMessage(kPadRight, nullptr, 0, 0);
    EXPECT_EQ(m.Options.GetCurrentIndex(), 2) << "no wrap at the last option";
    EXPECT_TRUE(ScriptIs("RIGHT_ARROW", "INACTIVE"));

    // The vertical style swaps the roles: down moves the selection, and right has no effect.
    Menu v(&mData, SS_VERTICAL_DIR, 3);
    v.NotificationMessage(kPadDown, nullptr, 0, 0);
    EXPECT_EQ(v.Options.GetCurrentIndex(), 1);
    v.NotificationMessage(kPadRight, nullptr, 0, 0);
    EXPECT_EQ(v.Options.GetCurrentIndex(), 1);
}

TEST_F(VectorScrollerMenuTest, AMoveSoundIsSilencedWhenTheScrollerDidNotMove) {
    Menu m(&mData, 0, 2);
    m.NotificationMessage(0xC98356BAu, nullptr, 0, 0); // a tick consumes the first selection
    // The value -1 means that no sound is to be played. After a move that did happen, the trigger
    // passed in comes back unchanged.
    EXPECT_EQ(m.NotifySoundMessage(kMoveRightSound, UISND_NONE), static_cast<eMenuSoundTriggers>(-1));
    m.NotificationMessage(kPadRight, nullptr, 0, 0);
    EXPECT_EQ(m.NotifySoundMessage(kMoveRightSound, UISND_NONE), UISND_NONE);
    EXPECT_EQ(m.NotifySoundMessage(0x12345678u, UISND_NONE), UISND_NONE) << "other messages keep theirs";
}

TEST_F(VectorScrollerMenuTest, AcceptPressesTheCurrentButtonAndOtherButtonsAreIgnored) {
    Menu m(&mData, 0, 3);
    m.NotificationMessage(kPadRight, nullptr, 0, 0);
    // The accept is turned into a press of the current option's button. The flow is therefore told
    // of a button press and not of an accept, and the option's index, 1, is kept as the last
    // button.
    m.NotificationMessage(kPadAccept, nullptr, 0, 0);
    ASSERT_EQ(mRig.mRoot.Selected.size(), 1u);
    EXPECT_EQ(mRig.mRoot.Selected[0].first, 301u);
    EXPECT_EQ(mRig.mRoot.Selected[0].second, FEStateManager::PAD_BUTTON_PRESSED);
    EXPECT_EQ(FE::Button::FindScreenButtonDatum(FEHashUpper(kPkg))->LastButton, 1);
    // A press names the object it came from. Option 0 is not current, so its press is dropped; the
    // same message from the current option's object goes through.
    m.NotificationMessage(kButtonPressed, m.Options.GetOption(0)->GetFEngObject(), 0, 0);
    EXPECT_EQ(mRig.mRoot.Selected.size(), 1u);
    m.NotificationMessage(kButtonPressed, m.Options.GetCurrentOption()->GetFEngObject(), 0, 0);
    EXPECT_EQ(mRig.mRoot.Selected.size(), 2u);
}

TEST_F(VectorScrollerMenuTest, BackWithTheKeyboardOpenCancelsTheEntryAndClearsTheLastButton) {
    VectorScrollerMenu m(&mData, SCROLL_WIDGET, 0, 5.0f, 0);
    auto *input = new InputField(0, nullptr, true, false, 7);
    ASSERT_NE(m.AddOption(new WidgetOption(0, input)), nullptr);
    m.FinishAddingOptions();
    // The editing state is kept in two places, the widget and the menu, and both are set by hand
    // here. Back has to clear both, or one would still take the keyboard as open.
    input->SetEditingState(true);
    m.m_bKeyboardInputEditing = true;
    // A value other than 0 is stored first, so that the 0 found after the back message must have
    // come from that message.
    FE::Button::SetLastButton(kPkg, 5);
    m.NotificationMessage(kPadBack, nullptr, 0, 0);
    EXPECT_FALSE(m.m_bKeyboardInputEditing);
    EXPECT_FALSE(input->IsEditing());
    EXPECT_GT(input->Draws, 0) << "the widget is redrawn";
    EXPECT_EQ(FE::Button::FindScreenButtonDatum(FEHashUpper(kPkg))->LastButton, 0);
    // Without the keyboard, back still clears it.
    FE::Button::SetLastButton(kPkg, 5);
    m.NotificationMessage(kPadBack, nullptr, 0, 0);
    EXPECT_EQ(FE::Button::FindScreenButtonDatum(FEHashUpper(kPkg))->LastButton, 0);
}

TEST_F(VectorScrollerMenuTest, WithoutContentEveryArrowIsInactiveAndMovesAreIgnored) {
    // FinishAddingOptions has to cope with an empty list. No option is current then, so the moves
    // and the accept that follow must not rely on one.
    Menu m(&mData, 0, 0);
    for (const char *a : {"LEFT_ARROW", "RIGHT_ARROW", "BOTTOM_ARROW"})
        EXPECT_TRUE(ScriptIs(a, "INACTIVE")) << a;
    for (unsigned msg : {kPadLeft, kPadRight, kPadUp, kPadDown, kPadAccept})
        m.NotificationMessage(msg, nullptr, 0, 0);
    EXPECT_EQ(m.Options.GetCurrentOption(), nullptr);
    EXPECT_TRUE(mRig.mRoot.Selected.empty());
}

// ---- the two-dimensional menu ----

// Three main options across; the first and the third own three sub-options
// down, the first with sub-option 1 as its initial one.
class TwoD : public Fe2DTextScrollerMenu {
public:
    TwoD(ScreenConstructorData *d, bool store) : Fe2DTextScrollerMenu(d, store) {
        // The main options have to be added first, because the sub-lists are attached to them
        // through GetOption.
        for (int i = 0; i < 3; ++i)
            AddOption(new TextOption("main", 400 + static_cast<unsigned>(i), true, false));
        for (int m : {0, 2}) {
            // A sub-list is built between CreateSubOptions and FinishAddingSubOptions, and what
            // AddSubOption is given goes to the list opened last. The ids follow the owner: 500 to
            // 502 for the first main option, 520 to 522 for the third.
            CreateSubOptions(Options.GetOption(m), 3);
            for (int i = 0; i < 3; ++i)
                AddSubOption(new TextOption("sub", 500 + static_cast<unsigned>(10 * m + i), true, false));
            SetInitialSubOption(m == 0 ? 1 : 0);
            FinishAddingSubOptions();
        }
        FinishAddingOptions();
    }
    // Gives -1 when the sub-scroller has no current option, so an empty sub-list cannot be
    // mistaken for one that stands at index 0.
    int Sub() { return SubOptionsScroller.GetCurrentOption() ? SubOptionsScroller.GetCurrentIndex() : -1; }
};

TEST_F(VectorScrollerMenuTest, TwoDLeftOnTheFirstMainOptionDoesNothingAndSubListsFollowTheMain) {
    TwoD m(&mData, false);
    ASSERT_TRUE(m.HaveSubOptions(m.Options.GetOption(0)));
    EXPECT_FALSE(m.HaveSubOptions(m.Options.GetOption(1)));
    EXPECT_EQ(m.Sub(), 1) << "the first list starts at its initial sub-option";
    mRig.TakePackageMessages();
    m.NotificationMessage(kPadLeft, nullptr, 0, 0);
    EXPECT_EQ(m.Options.GetCurrentIndex(), 0);
    EXPECT_EQ(m.Sub(), 1);
    EXPECT_TRUE(mRig.TakePackageMessages().empty()) << "not even the main menu's own handling";
    m.NotificationMessage(kPadDown, nullptr, 0, 0);
    EXPECT_EQ(m.Sub(), 2);
    m.NotificationMessage(kPadDown, nullptr, 0, 0);
    EXPECT_EQ(m.Sub(), 2) << "the last sub-option stays";
    // A main option without sub-options empties the sub-scroller.
    m.NotificationMessage(kPadRight, nullptr, 0, 0);
    EXPECT_EQ(m.Options.GetCurrentIndex(), 1);
    // The sub-scroller is shared by the main options, so the entries of the first one must be gone
    // here, or the accept below would still reach one of them.
    EXPECT_EQ(m.Sub(), -1);
    // Accept then goes to the main option.
    m.NotificationMessage(kPadAccept, nullptr, 0, 0);
    ASSERT_FALSE(mRig.mRoot.Selected.empty());
    EXPECT_EQ(mRig.mRoot.Selected.back().first, 401u);
}

TEST_F(VectorScrollerMenuTest, TwoDStoredSelectionsBothWaysAndAcceptActsOnTheSubOption) {
    for (bool store : {false, true}) {
        TwoD m(&mData, store);
        // Moves the sub-selection from its initial 1 to 2. After going right and back left, a menu
        // that stores selections returns to 2 and one that does not starts at 1 again, so the
        // accept reports 502 or 501.
        m.NotificationMessage(kPadDown, nullptr, 0, 0);
        ASSERT_EQ(m.Sub(), 2);
        m.NotificationMessage(kPadRight, nullptr, 0, 0);
        m.NotificationMessage(kPadLeft, nullptr, 0, 0);
        ASSERT_EQ(m.Options.GetCurrentIndex(), 0);
        EXPECT_EQ(m.Sub(), store ? 2 : 1) << store;
        // Empties the record, so that the entry counted next can only come from the accept.
        mRig.mRoot.Selected.clear();
        m.NotificationMessage(kPadAccept, nullptr, 0, 0);
        ASSERT_EQ(mRig.mRoot.Selected.size(), 1u);
        EXPECT_EQ(mRig.mRoot.Selected[0].first, store ? 502u : 501u) << "the sub-option, not the main one";
        EXPECT_EQ(m.m_pCurrentSubOption, m.SubOptionsScroller.GetCurrentOption());
        // Back stops the sub-list; the next accept goes to the main option.
        m.NotificationMessage(kPadBack, nullptr, 0, 0);
        m.NotificationMessage(kPadAccept, nullptr, 0, 0);
        ASSERT_EQ(mRig.mRoot.Selected.size(), 2u);
        EXPECT_EQ(mRig.mRoot.Selected[1].first, 400u);
    }
}

} // namespace
