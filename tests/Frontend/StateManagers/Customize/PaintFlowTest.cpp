// The paint flow over the sample disc's paint and dialog packages on a
// customised coupe whose body, hood, rim and tint swatch slots list a
// colour in several kits: the game mode each paint state answers (none in the
// showcase), the screen each mode builds, leaving after only scrolling,
// leaving after an apply (the question, either answer), the window tint's
// apply that does nothing while accept still carts the tint, and the
// showcase's way back to the colour the player had.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Frontend/MenuScreens/Customize/CustomizedCar.hpp"

#include "FEng/FEMessageIds.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePaint.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/GroupSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "Frontend/StateManagers/Customize/FECustomizePaintStateManager.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/FEPhotoModeStateManager.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Controls;
using Flow = FECustomizePaintStateManager;

constexpr const char *kPkg = "FePaint.fng";

// The parent the flow is pushed under. Tests send back, accept and dialog buttons to it and ask it
// for the game mode, so those calls have to find their way down to the flow.
class Root : public FEManager {
public:
    void Enter(FEStateManager *flow) { PushChildManager(flow, 0); }
};

// Compares package names without regard to case. The length check comes first so that b is never
// read past its end, and the casts keep toupper from being given a negative char.
bool SamePackage(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Builds the part classes and a coupe whose four swatch slots each list the one colour, red, for
// kits 0 to 40. The panel part is in no slot; the carbon test looks it up by name to make hoods,
// bumpers and skirts.
std::string SwatchDatabase() {
    std::string db = "type CCarSlotEntry 12 refs text\n"
                     "class car_part layout 12\n"
                     "field name char*\n"
                     "field kit_min int\n"
                     "field kit_max int\n"
                     "class car_parts\n";
    // One list drives both the class fields and the coupe's values, so a slot added here gets
    // both.
    const char *slots[] = {"BODY_PAINT_SWATCH", "HOOD_PAINT_SWATCH", "WHEEL_SPOKE_FRONT_PAINT_SWATCH",
                           "WINDOW_TINT_SWATCH"};
    for (const char *slot : slots)
        db += std::string("field ") + slot + " CCarSlotEntry\n";
    db += "collection car_part red\nname RED\nkit_min 0\nkit_max 40\n"
          "collection car_part panel\nname PANEL\ncollection car_parts coupe\n";
    // The coupe collection must be the last one opened above, since these lines become its fields.
    // The first reads "BODY_PAINT_SWATCH 1 car_part red BODY_PAINT_SWATCH".
    for (const char *slot : slots)
        db += std::string(slot) + " 1 car_part red " + slot + "\n";
    return db;
}

// Runs the flow under a root manager with the packages it pushes built by the rig. A test calls
// Begin, drives the screen or the flow, and calls End before it begins again; TearDown cleans up
// after a test that stops halfway.
class PaintFlowTest : public CustomizedCar::Fixture {
protected:
    PaintFlowTest() : CustomizedCar::Fixture(SwatchDatabase()) {}
    // For fixtures that need further fields in the classes as well as more collections.
    PaintFlowTest(const std::string &collections, const std::string &classes)
        : CustomizedCar::Fixture(collections, CustomizedCar::CoupeCarInfo(), classes) {}
    void SetUp() override {
        EventTest::Start();
        CustomizedCar::Fixture::SetUp();
        for (const char *p : {"FeSharedLib.fng", kPkg, "FeDialog.fng"})
            ASSERT_TRUE(mRig.AddSample(p)) << p;
        mRoot = std::make_unique<Root>();
    }
    void TearDown() override {
        // Null if SetUp stopped before making the root. The flow goes first, while the screens it
        // pushed are still there, and the root is freed only after the events are flushed.
        if (mRoot)
            mRoot->DeleteChildManagers(false);
        CloseScreens();
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
        mRoot.reset();
        CustomizedCar::Fixture::TearDown();
    }
    // Pops the dialog before the paint screen, the reverse of the order they were pushed in.
    // Clearing each pointer lets TearDown call this again after End without popping a package
    // twice.
    void CloseScreens() {
        for (FEPackage **p : {&mDialog, &mScreen})
            if (*p) {
                mRig.Pop(*p);
                *p = nullptr;
            }
    }
    // The flow in a paint state; the package it pushes is built.
    FECustomizePaint *Begin(eFEPaintState state) {
        // mFlow is only a borrowed pointer: nothing here deletes it directly, and End and TearDown
        // get rid of the flow through the root's DeleteChildManagers.
        mFlow = new Flow(mRoot.get(), state);
        mRoot->Enter(mFlow);
        // The flow merely queues its push. Checking the name first shows that the flow asked for
        // this package, since the rig's Push below would build it regardless.
        EXPECT_TRUE(SamePackage(mRig.LastQueuedPush(), kPkg)) << mRig.LastQueuedPush();
        mScreen = mRig.Push(kPkg);
        EXPECT_NE(mScreen, nullptr);
        // Null when the screen was not built, so callers assert on it before use.
        return FECustomizePaint::sInstance;
    }
    // Returns to a clean start so that one test can run several flows. The preview stack and the
    // carts are globals, and parts left in them would change what the next screen offers or finds
    // on top.
    void End() {
        mRoot->DeleteChildManagers(false);
        CloseScreens();
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        ShoppingCart::ClearAllCarts();
        // The flow is gone by now; a null pointer makes Exiting answer false instead of reading
        // it.
        mFlow = nullptr;
    }
    bool Exiting() const { return mFlow && mFlow->GetSubState() == FEStateManager::FESUBSTATE_EXITING; }

    Rig mRig;
    std::unique_ptr<Root> mRoot;
    Flow *mFlow = nullptr;
    FEPackage *mScreen = nullptr;
    FEPackage *mDialog = nullptr;
};

TEST_F(PaintFlowTest, EachPaintStateAnswersItsModeAndBuildsItsScreen) {
    struct Case {
        eFEPaintState state;
        int mode;
        CAR_SLOT_ID slot;
        CAR_SLOT_ID groupSlot;
        int kinds;
        // -1 leaves the count unchecked, as the body's areas depend on the fitted panels and have
        // their own test. 1 also means that the category row is expected to be hidden.
        int areas;
    } cases[] = {
        {PAINT_BODY, FE_GAME_MODE_COLOUR_CHOOSER_PAINT, CARSLOTID_BODY_PAINT_SWATCH,
         CARSLOTID_BODY_PAINT_GROUP, 7, -1},
        {PAINT_WHEELS, FE_GAME_MODE_COLOUR_CHOOSER_RIM_PAINT, CARSLOTID_WHEEL_SPOKE_FRONT_PAINT_SWATCH,
         CARSLOTID_WHEEL_SPOKE_FRONT_PAINT_GROUP, 3, 3},
        {PAINT_WINDOWS, FE_GAME_MODE_COLOUR_CHOOSER_WINDOW_TINT, CARSLOTID_WINDOW_TINT_SWATCH,
         CARSLOTID_WINDOW_TINT_GROUP, 3, 1},
    };
    for (const Case &c : cases) {
        // Drops earlier messages, so that those taken after Begin belong to this screen alone.
        mRig.TakePackageMessages();
        FECustomizePaint *screen = Begin(c.state);
        ASSERT_NE(screen, nullptr) << c.state;
        // Asks for all four chooser modes, so a flow that answered its own mode and another one
        // too would fail. The vinyl mode matches none of the cases.
        for (int mode : {FE_GAME_MODE_COLOUR_CHOOSER_VINYLS, FE_GAME_MODE_COLOUR_CHOOSER_PAINT,
                         FE_GAME_MODE_COLOUR_CHOOSER_RIM_PAINT, FE_GAME_MODE_COLOUR_CHOOSER_WINDOW_TINT})
            EXPECT_EQ(mRoot->IsGameMode(mode), mode == c.mode) << c.state << " mode " << mode;
        EXPECT_EQ(screen->mSlot, c.slot) << c.state;
        EXPECT_EQ(screen->mGroupSlot, c.groupSlot) << c.state;
        EXPECT_EQ(screen->mGroup.GetNumOptions(), c.kinds) << c.state;
        if (c.areas > 0) {
            EXPECT_EQ(screen->mFilter.GetNumOptions(), c.areas) << c.state;
        }
        const std::vector<unsigned> messages = mRig.TakePackageMessages();
        // Holds in both directions: the window tint, with its single area, must send the message,
        // and the body and the rims must not.
        EXPECT_EQ(Has(messages, FEHash("HIDE_CATEGORY")), c.areas == 1) << c.state;
        EXPECT_TRUE(Has(messages, FEHash("ISNOTWII"))) << c.state;
        End();
    }
}

// The body screen's areas by the panels the player has made carbon (in the
// cart, or previewed on top, which counts first); with no spoiler fitted
// there is never a spoiler area.
TEST_F(PaintFlowTest, CarbonPanelsAndNoSpoilerLeaveTheBodyAreasThatTakePaint) {
    using P = std::pair<CAR_SLOT_ID, bool>;
    const uint32_t *h = FECustomizePaint::kFilterHashes;
    const uint32_t body = h[BODY_FILTER_BODY], hood = h[BODY_FILTER_HOOD], front = h[BODY_FILTER_FRONT_BUMPER],
                   rear = h[BODY_FILTER_REAR_BUMPER], skirts = h[BODY_FILTER_SIDE_SKIRTS];
    // A carbon panel takes its own area away and leaves the rest in order. In the fourth case the
    // hood, front bumper and left skirt are carbon, which leaves body and rear: one carbon skirt
    // is enough to drop the shared skirts area.
    const struct {
        std::vector<P> cart;       // slot, carbon
        std::vector<P> previewed;  // pushed in this order
        std::vector<uint32_t> areas;
    } cases[] = {
        {{}, {}, {body, hood, front, rear, skirts}},
        {{{CARSLOTID_HOOD, true}}, {}, {body, front, rear, skirts}},
        {{{CARSLOTID_HOOD, false}}, {}, {body, hood, front, rear, skirts}},
        {{{CARSLOTID_HOOD, true}, {CARSLOTID_BUMPER_FRONT, true}, {CARSLOTID_SKIRT_LEFT, true}}, {}, {body, rear}},
        {{{CARSLOTID_HOOD, true}, {CARSLOTID_BUMPER_REAR, true}}, {}, {body, front, skirts}},
        // A painted hood previewed over a carbon one in the cart takes paint.
        {{{CARSLOTID_HOOD, true}}, {{CARSLOTID_HOOD, false}}, {body, hood, front, rear, skirts}},
        {{}, {{CARSLOTID_HOOD, true}}, {body, front, rear, skirts}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cart.size() << " in the cart, " << c.previewed.size() << " previewed");
        // The cart and the preview stack are filled before Begin, because the list of areas is
        // compared as soon as the screen is built.
        for (const P &p : c.cart) {
            auto *part = new StandardSelectablePart(CustomizedCar::Handle("panel"), p.first);
            ASSERT_TRUE(part->SetCarbon(p.second));
            ShoppingCart::sCarts[PLAYER_1].AddPartToCart(part, true);
        }
        for (const P &p : c.previewed) {
            auto *part = new StandardSelectablePart(CustomizedCar::Handle("panel"), p.first);
            ASSERT_TRUE(part->SetCarbon(p.second));
            ASSERT_TRUE(gCarCustomizeManager.PushPart(part, PLAYER_1));
        }
        FECustomizePaint *screen = Begin(PAINT_BODY);
        ASSERT_NE(screen, nullptr);
        std::vector<uint32_t> areas;
        for (int i = 0; i < screen->mFilter.GetNumOptions(); ++i)
            areas.push_back(screen->mFilter.mHashArray[i]);
        EXPECT_EQ(areas, c.areas);
        // The areas step in that order and wrap.
        for (size_t i = 1; i <= c.areas.size(); ++i) {
            screen->NotificationMessage(PAD_BUTTON1, nullptr, 0, 0);
            // The screen starts on area 0, so step i lands on i modulo the count. With body and
            // rear, step 1 gives rear and step 2 is back on body.
            EXPECT_EQ(screen->GetFilterHash(), c.areas[i % c.areas.size()]) << i;
        }
        End();
    }
}

TEST_F(PaintFlowTest, TheRimAreasAreFrontRearAndAllAndTheKindsMetallicChromeMatte) {
    FECustomizePaint *screen = Begin(PAINT_WHEELS);
    ASSERT_NE(screen, nullptr);
    // Both tables are in the order of the screen's option arrays, so this pins the order as well
    // as the values.
    const uint32_t areas[] = {0x72A9EE4Bu, 0x7F9EE68Cu, 0x3F1B5300u};
    const uint32_t kinds[] = {0x6F64DE4Fu, 0x9EB32602u, 0x2488099Fu};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(screen->mFilter.mHashArray[i], areas[i]);
        EXPECT_EQ(screen->mGroup.mHashArray[i], kinds[i]);
    }
    // The all-rims area reads the front rim slots.
    screen->NotificationMessage(PAD_BUTTON0, nullptr, 0, 0);
    // PAD_BUTTON0 steps backwards, so from the first of the three areas it wraps to the third.
    EXPECT_EQ(screen->GetFilterHash(), areas[2]);
    EXPECT_EQ(screen->mSlot, CARSLOTID_WHEEL_SPOKE_FRONT_PAINT_SWATCH);

    // The all-rims area twice: the second colour goes into the same group.
    EXPECT_TRUE(screen->mAllWheelGroupCreated);
    // Moving the selection previews another colour while the all-rims area stays chosen. That must
    // overwrite the two axles in the existing group, not add two more parts or push another group.
    screen->NotificationMessage(PAD_DOWN, nullptr, 0, 0);
    screen->NotificationMessage(PAD_RIGHT, nullptr, 0, 0);
    auto *group = dynamic_cast<GroupSelectablePart *>(gCarCustomizeManager.GetTopPart(PLAYER_1));
    // The cast gives null if a single part is on top, so this also shows that the pick was
    // previewed as a group.
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->CartComparisonValue(), FECustomizePaint::kWheelPaintGroup);
    EXPECT_EQ(group->GetNumParts(), 2) << "the rear and the front rims, each once";
    // Both axles carry the last pick.
    const FeCust::ColourPartData picked = screen->GetSelectedColour();
    // The group is asked for each axle by slot, so a group holding the same axle twice would fail
    // here even though its count is 2.
    for (CAR_SLOT_ID slot : {CARSLOTID_WHEEL_SPOKE_FRONT_PAINT_SWATCH, CARSLOTID_WHEEL_SPOKE_REAR_PAINT_SWATCH}) {
        auto *axle = dynamic_cast<PaintSelectablePart *>(group->GetPart(slot));
        ASSERT_NE(axle, nullptr) << slot;
        EXPECT_EQ(axle->GetSaturation(), picked.s) << slot;
        EXPECT_EQ(axle->GetBrightness(), picked.b) << slot;
    }
    // Below it only the front rims' group the screen started with.
    int rimGroups = 0;
    // Empties the stack from the top and counts the rim groups: the all-rims one and the one from
    // the start make 2. A new group for the second pick would make 3. The part is examined before
    // the pop, after which the pointer may no longer be good.
    while (ISelectablePart *top = gCarCustomizeManager.GetTopPart(PLAYER_1)) {
        rimGroups += top->CartComparisonValue() == FECustomizePaint::kWheelPaintGroup;
        gCarCustomizeManager.PopPart(PLAYER_1);
    }
    EXPECT_EQ(rimGroups, 2);
}

TEST_F(PaintFlowTest, BackAfterScrollingDiscardsSilentlyAndAfterAnApplyAsks) {
    // Only scrolling: out at once, the previews gone.
    FECustomizePaint *screen = Begin(PAINT_BODY);
    ASSERT_NE(screen, nullptr);
    // Scrolling does put previews on the stack, which is what makes the empty stack after back
    // worth checking.
    screen->NotificationMessage(PAD_DOWN, nullptr, 0, 0);
    screen->NotificationMessage(PAD_RIGHT, nullptr, 0, 0);
    mRoot->OnPadBack();
    EXPECT_EQ(mFlow->GetCurState(), STATE_CHANGES_CANCELLED);
    EXPECT_TRUE(Exiting());
    // The last queued push is still the paint package, so no question was asked.
    EXPECT_FALSE(SamePackage(mRig.LastQueuedPush(), "FeDialog.fng"));
    EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1), nullptr);
    End();

    // An apply, then back: the question; no returns to the paint state.
    struct Case {
        // Index of the dialog button pressed: 0 stays in the paint state, 1 drops the changes and
        // leaves.
        int button;
        bool leaves;
    } cases[] = {{0, false}, {1, true}};
    for (const Case &c : cases) {
        screen = Begin(PAINT_BODY);
        ASSERT_NE(screen, nullptr);
        // This is the apply. It marks the change on both the flow and the screen, and that turns
        // the next back into a question.
        mFlow->HandlePadButton5();
        EXPECT_TRUE(mFlow->IsChangeMade());
        EXPECT_TRUE(screen->mPaintApplied);
        mRoot->OnPadBack();
        EXPECT_EQ(mFlow->GetCurState(), STATE_CONFIRM_CANCEL);
        ASSERT_TRUE(SamePackage(mRig.LastQueuedPush(), "FeDialog.fng")) << mRig.LastQueuedPush();
        // The dialog has to be built before the answer, because its buttons have no hashes until
        // then.
        mDialog = mRig.Push("FeDialog.fng");
        ASSERT_NE(mDialog, nullptr);
        mRoot->OnButtonPressed(FEDialogScreen::GetButtonHash(c.button));
        mRig.Pop(mDialog);
        // Already popped, so the pointer is cleared to keep End from popping it again.
        mDialog = nullptr;
        if (c.leaves) {
            EXPECT_EQ(mFlow->GetCurState(), STATE_CHANGES_CANCELLED);
            EXPECT_TRUE(Exiting());
        } else {
            EXPECT_EQ(mFlow->GetCurState(), PAINT_BODY);
            EXPECT_FALSE(Exiting());
        }
        End();
    }
}

// Each paint screen set up on its sample package and moved across its
// palette, hue bar and rows finds every object and script it looks up.
TEST_F(PaintFlowTest, ThePaintScreensFindEveryObjectTheyBindInTheirSamplePackage) {
    for (eFEPaintState state : {PAINT_BODY, PAINT_WHEELS, PAINT_WINDOWS}) {
        // Set up before Begin so that lookups made while the screen is being built are caught too,
        // and made anew for each state so that one screen's misses don't count against the next.
        FengRig::MissedLookups missed;
        FECustomizePaint *screen = Begin(state);
        ASSERT_NE(screen, nullptr) << state;
        // Goes up three times in a row and then down three times, so the selection passes through
        // the rows above the palette and comes back, running the lookups made on the way.
        for (unsigned message :
             {PAD_RIGHT, PAD_DOWN, PAD_LEFT, PAD_UP, PAD_UP, PAD_UP, PAD_LEFT, PAD_DOWN, PAD_DOWN, PAD_DOWN})
            screen->NotificationMessage(message, nullptr, 0, 0);
        mFlow->HandlePadButton5();
        EXPECT_EQ(missed.TakeBesidesTheOptionalOnes(), std::set<std::string>{}) << state;
        End();
    }
}

TEST_F(PaintFlowTest, TheTintsApplyDoesNothingAndAcceptCartsTheTint) {
    FECustomizePaint *screen = Begin(PAINT_WINDOWS);
    ASSERT_NE(screen, nullptr);
    // Apply is off for the tint, so pressing it must leave the flow with no change recorded. The
    // preview on the stack is the sole trace of the pick until accept.
    EXPECT_TRUE(mFlow->IsApplyDisabled());
    FEObject *apply = FE::Object::FindObject(kPkg, FECustomizePaint::kApplyButton);
    ASSERT_NE(apply, nullptr);
    EXPECT_NE(apply->Flags & 1u, 0u) << "the apply prompt is hidden";
    mFlow->HandlePadButton5();
    EXPECT_FALSE(mFlow->IsChangeMade());
    ISelectablePart *top = gCarCustomizeManager.GetTopPart(PLAYER_1);
    ASSERT_NE(top, nullptr) << "the tint is previewed";
    EXPECT_EQ(top->GetSlotId(), CARSLOTID_WINDOW_TINT_SWATCH);
    mRoot->OnPadAccept();
    EXPECT_TRUE(Exiting());
    // Accept takes the tint off the preview stack and puts it in the cart, so both ends are
    // checked: a tint left on the stack would fail as surely as one missing from the cart.
    EXPECT_EQ(gCarCustomizeManager.GetTopPart(PLAYER_1), nullptr);
    EXPECT_NE(ShoppingCart::sCarts[PLAYER_1].IsPartTypeInCart(CARSLOTID_WINDOW_TINT_SWATCH), nullptr);
}

TEST_F(PaintFlowTest, TheShowcaseAndBackRestoreAreaKindHueAndSwatch) {
    FECustomizePaint *screen = Begin(PAINT_BODY);
    ASSERT_NE(screen, nullptr);
    // With a single area the step below would wrap back to the body, and the restored area could
    // not be told from the default.
    ASSERT_GE(screen->mFilter.GetNumOptions(), 2);
    screen->NotificationMessage(PAD_BUTTON1, nullptr, 0, 0);
    screen->NotificationMessage(PAD_RTRIGGER, nullptr, 0, 0);
    screen->NotificationMessage(PAD_RTRIGGER, nullptr, 0, 0);
    // Picks swatch 31, the index expected again after the showcase, so that a screen opening at
    // its default place would not pass.
    screen->SetInitialPosition(31, 0);
    const uint32_t area = screen->GetFilterHash();
    const uint32_t kind = screen->GetGroupHash();
    const FeCust::ColourPartData colour = screen->GetSelectedColour();
    // Makes sure that the step really left the body area, without which the comparison at the end
    // would prove little.
    ASSERT_NE(area, FECustomizePaint::kFilterHashes[BODY_FILTER_BODY]);

    mFlow->HandlePadButton4();
    EXPECT_EQ(mFlow->GetCurState(), STATE_SHOWCASE);
    ASSERT_NE(FEPhotoModeStateManager::sInstance, nullptr);
    for (int mode : {FE_GAME_MODE_COLOUR_CHOOSER_PAINT, FE_GAME_MODE_COLOUR_CHOOSER_RIM_PAINT,
                     FE_GAME_MODE_COLOUR_CHOOSER_WINDOW_TINT})
        EXPECT_FALSE(mRoot->IsGameMode(mode)) << mode;
    // Closing the package destroys the screen, as the null instance shows. What the player had
    // chosen must therefore be kept outside the screen for the new one to pick up.
    mRig.Pop(mScreen);
    mScreen = nullptr;
    EXPECT_EQ(FECustomizePaint::sInstance, nullptr);

    // The showcase done: the paint package again, as the player left it.
    mFlow->OnChildFlowDone(0);
    EXPECT_EQ(mFlow->GetCurState(), PAINT_BODY);
    ASSERT_TRUE(SamePackage(mRig.LastQueuedPush(), kPkg)) << mRig.LastQueuedPush();
    mScreen = mRig.Push(kPkg);
    screen = FECustomizePaint::sInstance;
    ASSERT_NE(screen, nullptr);
    // This is a newly built screen, compared with values copied out of the old one before it was
    // closed.
    EXPECT_EQ(screen->GetFilterHash(), area);
    EXPECT_EQ(screen->GetGroupHash(), kind);
    const FeCust::ColourPartData back = screen->GetSelectedColour();
    EXPECT_EQ(back.s, colour.s);
    EXPECT_EQ(back.b, colour.b);
    EXPECT_TRUE(back.hue == colour.hue);
    EXPECT_EQ(screen->GetPaletteIndex(), 31);
}

} // namespace

namespace {

// The customisation settings' paint cameras by swatch slot name, two for
// the body (the last wins), and the all-rims entry.
std::string CameraClasses() {
    // Adds the camera type and its array field to the standard classes. The type goes in ahead of
    // the frontend class because the field that uses it is in that class, and both anchor lines
    // must exist for the text to land in the right place.
    std::string c = CarDatabase::Classes();
    c.insert(c.find("class frontend\n"), "type FEPartCamera 16 text ref\n");
    const std::string at = "field performance_detuning_factor float\n";
    c.insert(c.find(at) + at.size(), "field paint_camera FEPartCamera array\n");
    return c;
}

class PaintCameras : public PaintFlowTest {
protected:
    // The body slot is listed first and third, with the hood between, so taking the first match or
    // the neighbouring entry would give a different camera. The front rims have no entry on
    // purpose, and the all-rims name is not one of the database's swatch slots.
    PaintCameras()
        : PaintFlowTest(SwatchDatabase() +
                            "collection frontend customization\n"
                            "paint_camera BODY_PAINT_SWATCH fecameras body_first "
                            "HOOD_PAINT_SWATCH fecameras hood BODY_PAINT_SWATCH fecameras body_last "
                            "WHEEL_SPOKE_ALL_PAINT_SWATCH fecameras all_rims\n",
                        CameraClasses()) {}
};

TEST_F(PaintCameras, EachAreaTakesTheLastCameraOfItsSlotAndAllRimsItsOwnEntry) {
    FECustomizePaint *body = Begin(PAINT_BODY);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mCameraKey, Attrib::StringToKey("body_last"));
    // The hood area reads the hood's swatch slot.
    body->NotificationMessage(PAD_BUTTON1, nullptr, 0, 0);
    // Asserted before the camera, so that a wrong area shows up as such and not as a wrong camera.
    ASSERT_EQ(body->mSlot, CARSLOTID_HOOD_PAINT_SWATCH);
    EXPECT_EQ(body->mCameraKey, Attrib::StringToKey("hood"));
    End();
    FECustomizePaint *rims = Begin(PAINT_WHEELS);
    ASSERT_NE(rims, nullptr);
    // A slot with no entry gives key 0 and does not borrow the all-rims camera, although both
    // belong to the wheels.
    EXPECT_EQ(rims->mCameraKey, 0u) << "no entry for the front rims";
    rims->NotificationMessage(PAD_BUTTON0, nullptr, 0, 0);
    ASSERT_EQ(rims->GetFilterHash(), FECustomizePaint::kAllRims);
    // The all-rims area reads the front rims' slot, so a lookup by slot alone would give 0 here;
    // the area itself has to select this entry.
    EXPECT_EQ(rims->mCameraKey, Attrib::StringToKey("all_rims"));
    End();
}

} // namespace
