// The tuning flow over the sample disc's tuning and dialog packages: a
// preset car or a handle without a car only shows the refusal, the pause
// entry writes into the saved car (a reset at once), the garage entry
// always carts its part on leaving, and the triggers change the group in
// any state.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Frontend/SampleDatabase.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeTuning.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/TuningSelectablePart.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeTuningStateManager.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Controls;
using Attrib::StringToKey;
using Flow = FECustomizeTuningStateManager;

// Compared through SamePackage, so the case of the name the flow queues does not matter.
constexpr const char *kPkg = "FeCustomization_TUNING.fng";

// The top of the manager chain. The tests send pad and button input here, as the game's input
// would arrive, and read the outcome from the flow underneath.
class Root : public FEManager {
public:
    void Enter(FEStateManager *flow) { PushChildManager(flow, 0); }
};

// Compares without regard to case. The length check comes first so that b[i] stays inside b, and
// the casts to unsigned char are needed because toupper is undefined for negative char values.
bool SamePackage(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Holds one custom car in the profile's stable and a root without a flow. Each test picks the
// entry and calls Begin, which builds whichever package the flow asked for. The stable, the car,
// the flow and the packages are raw pointers that the fixture does not own.
class TuningFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDb.Load());
        Physics::Info::Init();
        // The manager is a global that outlives a single test, so only the first test to get here
        // initialises it.
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        for (const char *p : {"FeSharedLib.fng", kPkg, "FeDialog.fng"})
            ASSERT_TRUE(mRig.AddSample(p)) << p;
        UserProfile &profile = DALTest::EnsureProfile();
        mStable = &profile.GetCarStable();
        mStable->Default();
        const FECarRecord *stock = mStable->GetStockCarRecord(StringToKey("vantor"));
        ASSERT_NE(stock, nullptr);
        // A custom car is made from the stock one because the tests need a customization record to
        // write to.
        mCar = mStable->CreateNewCustomCar(stock->Handle);
        ASSERT_NE(mCar, nullptr);
        ASSERT_NE(mCar->GetCustomizationRec(), nullptr);
        DALTest::SetInt(INT_IS_CAREER, 0);
        mRoot = std::make_unique<Root>();
    }
    // Runs even when an ASSERT in SetUp stopped early, hence the null checks. The flow goes first,
    // then its packages, then the global state that would otherwise leak into the next test.
    void TearDown() override {
        if (mRoot)
            mRoot->DeleteChildManagers(false);
        // The dialog is popped before the screen it was opened over. A pointer that was never set,
        // or that CloseDialog reset, is skipped.
        for (FEPackage *p : {mDialog, mScreen})
            if (p)
                mRig.Pop(p);
        mRoot.reset();
        gCarCustomizeManager.DeActivate();
        // The manager's car data must go before this test's database does.
        gCarCustomizeManager.ThePVehicle =
            Attrib::Gen::pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        gCarCustomizeManager.TuningCar = nullptr;
        // Carts are static and shared by the whole process, so a part carted by one test must not
        // be found by the next.
        ShoppingCart::ClearAllCarts();
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        DALTest::ClearInt(DAL_CAREER_CAR);
        DALTest::ClearInt(INT_IS_CAREER);
        if (mStable)
            mStable->DeleteAllCars();
    }
    // The flow starts with the entry; the package it pushes is built.
    void Begin(int entry, const DALVehicleCommands::CarInfo *info = nullptr) {
        // Entry 1 is the pause menu, which finds its car through DAL_CAREER_CAR; entry 0 is the
        // garage, which is given a CarInfo. The flow belongs to the root's chain once entered and
        // goes with DeleteChildManagers.
        mFlow = new Flow(mRoot.get(), entry, info);
        mRoot->Enter(mFlow);
        // An ASSERT in a helper returns from the helper only, which is why the tests check the
        // screen instance again after Begin.
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        const std::string pushed = mRig.LastQueuedPush();
        // The queued package tells which way the flow went: the dialog alone means the refusal,
        // and mScreen then stays null.
        if (SamePackage(pushed, "FeDialog.fng")) {
            mDialog = mRig.Push("FeDialog.fng");
            ASSERT_NE(mDialog, nullptr);
            return;
        }
        ASSERT_TRUE(SamePackage(pushed, kPkg)) << pushed;
        mScreen = mRig.Push(kPkg);
        ASSERT_NE(mScreen, nullptr);
        ASSERT_NE(FECustomizeTuning::sInstance, nullptr);
    }
    // The flow only queues its dialog. This builds the package, after checking that the dialog
    // really was the last push.
    void OpenDialog() {
        ASSERT_TRUE(SamePackage(mRig.LastQueuedPush(), "FeDialog.fng")) << mRig.LastQueuedPush();
        mDialog = mRig.Push("FeDialog.fng");
        ASSERT_NE(mDialog, nullptr);
    }
    void CloseDialog() {
        if (mDialog)
            mRig.Pop(mDialog);
        // Reset so that TearDown does not pop the same package a second time.
        mDialog = nullptr;
    }
    FECustomizationRecord *Record() { return mCar->GetCustomizationRec(); }
    static Attrib::RefSpec Slider(const char *cls, const char *name) {
        return Attrib::RefSpec(StringToKey(cls), StringToKey(name));
    }

    // Members are destroyed in reverse order, so the database, declared first, outlives the rig
    // and the root.
    SampleDatabase mDb;
    Rig mRig;
    std::unique_ptr<Root> mRoot;
    FEPlayerCarDB *mStable = nullptr;
    FECarRecord *mCar = nullptr;
    Flow *mFlow = nullptr;
    FEPackage *mScreen = nullptr;
    FEPackage *mDialog = nullptr;
};

TEST_F(TuningFlowTest, APresetCarOrAHandleWithoutACarOnlyShowsTheRefusal) {
    // May come back null. The preset case is then left out and the last line of the test reports
    // it, so the other cases still run.
    FECarRecord *preset = mStable->CreateNewPresetCar("garage_vantor");
    struct Case {
        const char *what;
        uint32_t handle;
        bool back;
    };
    // Both ways of answering the dialog, pad back and its first button, have to end the flow.
    std::vector<Case> cases = {{"no car", 0xBADu, true}, {"no car, a button", 0xBADu, false}};
    if (preset)
        cases.push_back({"a preset car", preset->Handle, false});
    for (const Case &c : cases) {
        DALTest::SetInt(DAL_CAREER_CAR, static_cast<int>(c.handle));
        Begin(1);
        EXPECT_NE(mDialog, nullptr) << c.what;
        EXPECT_EQ(mScreen, nullptr) << c.what << ": the tuning screen is never pushed";
        EXPECT_EQ(mFlow->GetCurState(), Flow::TUNING_CANNOT_TUNE_PRESET) << c.what;
        // Looks through the whole queue, since a tuning push followed by the dialog would not show
        // in the last entry.
        for (const std::string &p : mRig.QueuedPushes())
            EXPECT_FALSE(SamePackage(p, kPkg)) << c.what;
        if (c.back)
            mRoot->OnPadBack();
        else
            mRoot->OnButtonPressed(FEDialogScreen::GetButtonHash(0));
        EXPECT_EQ(mFlow->GetSubState(), FEStateManager::FESUBSTATE_EXITING) << c.what << ": the flow ends";
        // The same flow and mDialog serve each case, so both are cleared here; a stale dialog
        // would satisfy the next round's check.
        mRoot->DeleteChildManagers(false);
        CloseDialog();
    }
    EXPECT_NE(preset, nullptr) << "the sample disc has the garage preset";
}

TEST_F(TuningFlowTest, ThePauseEntryWritesTheSavedCarAndAResetAtOnce) {
    const Attrib::RefSpec gearing = Slider("physics_tuning_slider", "gearing");
    // Both values differ from what a reset leaves (0.0 for the slider, 0.5 for the ride height),
    // so the reset is visible in the record.
    Record()->SetTuning(BLUEPRINT1, gearing, 0.3f);
    Record()->SetRideHeight(BLUEPRINT1, 0.7f);
    DALTest::SetInt(DAL_CAREER_CAR, static_cast<int>(mCar->Handle));
    Begin(1);
    EXPECT_EQ(mFlow->GetCarRecord(), mCar);
    FECustomizeTuning *screen = FECustomizeTuning::sInstance;
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetTuningPart(), nullptr);
    EXPECT_FALSE(screen->ShouldPreviewPart()) << "the pause entry tunes the running car";
    EXPECT_FLOAT_EQ(screen->GetTuningPart()->GetTuningValue(gearing), 0.3f) << "the stored values";
    // The default question: yes empties every slider and writes it at once.
    mRoot->OnPadButton(static_cast<FEStateManager::ePadButton>(5));
    EXPECT_EQ(mFlow->GetCurState(), Flow::TUNING_DEFAULT_CONFIRM);
    OpenDialog();
    // Index 1 is the confirming button. The record is read right after it, before any pad back,
    // which proves the write does not wait for leaving.
    mRoot->OnButtonPressed(FEDialogScreen::GetButtonHash(1));
    EXPECT_FLOAT_EQ(Record()->GetTuning(BLUEPRINT1, gearing), 0.0f) << "written before leaving";
    EXPECT_FLOAT_EQ(Record()->GetRideHeight(BLUEPRINT1), 0.5f);
    CloseDialog();
    // A change and back: the saved car takes it.
    screen->SetTuningGroup(TuningSelectablePart::SLIDER_DRIVETRAIN);
    ASSERT_GT(screen->GetNumData(), 0);
    WMTuningSlider *slider = screen->SliderAt(0);
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(slider->GetRef().GetCollectionKey(), gearing.GetCollectionKey());
    screen->NotificationMessage(PAD_RIGHT, nullptr, 0, 0);
    // Taken from the slider instead of written as a number, so the test does not depend on the
    // step size. It is read before pad back ends the flow.
    const float moved = slider->GetCursorPos();
    mRoot->OnPadBack();
    EXPECT_FLOAT_EQ(Record()->GetTuning(BLUEPRINT1, gearing), moved);
    EXPECT_EQ(mFlow->GetSubState(), FEStateManager::FESUBSTATE_EXITING);
}

TEST_F(TuningFlowTest, BackFromTheGarageAlwaysCartsTheTuning) {
    // The garage entry works on the car the customize manager has active, so this comes before the
    // flow starts.
    gCarCustomizeManager.Activate(mCar->Handle, BLUEPRINT1);
    ASSERT_TRUE(CarCustomizeManager::IsCustomizeManagerActive());
    DALVehicleCommands::CarInfo info;
    info.handle = mCar->Handle;
    info.mode = DALVehicleCommands::MODE_GRIP;
    Begin(0, &info);
    FECustomizeTuning *screen = FECustomizeTuning::sInstance;
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->ShouldPreviewPart());
    ShoppingCart &cart = ShoppingCart::sCarts[PLAYER_1];
    // Emptied after the flow has started, so the single item counted below can only come from
    // leaving the screen.
    cart.DeleteCartElements();
    mRoot->OnPadBack(); // nothing changed
    // Never put in the cart; it only tells the lookup which type of part to find.
    TuningSelectablePart probe(nullptr, BLUEPRINT1);
    ShoppingCartItem *item = cart.IsPartTypeInCart(&probe);
    ASSERT_NE(item, nullptr) << "the unchanged tuning is in the cart";
    EXPECT_EQ(cart.GetNumItems(), 1);
    EXPECT_FLOAT_EQ(Record()->GetRideHeight(BLUEPRINT1), mCar->GetRideHeight(BLUEPRINT1))
        << "nothing is written before checkout";
}

TEST_F(TuningFlowTest, TheTriggersChangeTheGroupInEveryState) {
    DALTest::SetInt(DAL_CAREER_CAR, static_cast<int>(mCar->Handle));
    Begin(1);
    FECustomizeTuning *screen = FECustomizeTuning::sInstance;
    ASSERT_NE(screen, nullptr);
    // The groups are 0 to 3 and the flow starts in 0, so four presses to the right visit each
    // other group and wrap round to 0.
    const std::vector<int> forward = {1, 2, 3, 0};
    for (int expect : forward) {
        mRoot->OnPadButton(FEStateManager::PAD_RTRIGGER);
        EXPECT_EQ(mFlow->GetCurrentGroup(), expect);
        // Flow and screen each answer for the current group, and the two must agree after each
        // press.
        EXPECT_EQ(screen->GetCurrentGroup(), expect);
    }
    mRoot->OnPadButton(FEStateManager::PAD_LTRIGGER);
    EXPECT_EQ(mFlow->GetCurrentGroup(), 3) << "0 goes back to 3";
    // Under the help dialog the triggers still switch.
    mRoot->OnPadButton(static_cast<FEStateManager::ePadButton>(4));
    EXPECT_EQ(mFlow->GetCurState(), Flow::TUNING_HELP);
    EXPECT_NE(mFlow->GetTuningHelpText(), 0u) << "the highlighted slider's help";
    OpenDialog();
    mRoot->OnPadButton(FEStateManager::PAD_LTRIGGER);
    // The left trigger above wrapped to 3, so one more gives 2, this time with the help dialog
    // open.
    EXPECT_EQ(mFlow->GetCurrentGroup(), 2);
    EXPECT_EQ(screen->GetCurrentGroup(), 2);
    // With help open, back only closes the question and returns to the main tuning state; it does
    // not leave the flow.
    mRoot->OnPadBack();
    CloseDialog();
    EXPECT_EQ(mFlow->GetCurState(), Flow::TUNING_MAIN);
}

} // namespace
