// The race-day editor's slot flow over the sample "FE_RaceDayCreation.fng",
// with slots given as the race-day commands fill them: the slot ends, a
// filled slot offering only deletion, an empty slot's settings and events
// rows, the event editor's way back, deleting a slot re-reading only that
// slot, and an entry slot outside the five.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayManageScreen.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDayEventManageStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDayManageStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDayStateManager.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Controls;
// The flow as the tests drive it: a child switched to but never started
// (no screen leaves here) is deleted with the flow.
class Flow : public FERaceDayManageStateManager {
public:
    using FERaceDayManageStateManager::FERaceDayManageStateManager;
    ~Flow() override { DropPending(); }
    // The parent can be the next manager when the flow goes back, and it is not the flow's to
    // delete. Clearing the pointer afterwards lets this run again without a second delete.
    void DropPending() {
        if (mNextManager && mNextManager != mParentManager)
            delete mNextManager;
        mNextManager = nullptr;
    }
};
constexpr const char *kPackage = Flow::kPackage;

// Drives the five-slot editor by its handlers. The flow holds the slots itself, so Give writes
// straight into it. Child flows are not run: a test reports their end through HandleChildFlowDone
// with the exit it wants to try.
class RaceDayEditorFlow : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        ASSERT_TRUE(mRig.AddSample(kPackage));
        ASSERT_TRUE(mRig.AddSample("FeDialog.fng"));
        // Drops the commands queued so far, so that pushes seen later come from the flow.
        mRig.TakeQueuedCommands();
    }
    void TearDown() override {
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    // Slot 1 filled with three events; the others empty with two choices per setting.
    static void Give(Flow &flow) {
        // Labels and data carry the slot number: slot 3 has labels 0x103 and 0x203 and data 30 and
        // 31. A text on the screen therefore tells which slot it was read from.
        for (int s = 0; s < Flow::kNumSlots; ++s) {
            FERaceDayManageScreenOptions &slot = flow.mRaceDays[s];
            for (FERaceDayManageListOptionInfo &list : slot.mScreenOptions) {
                // Starts from a cleared list, so the selected option and the count do not depend
                // on what the flow had before.
                list.Clear();
                list.mOptionData = {{10 * s, 0x100u + s}, {10 * s + 1, 0x200u + s}};
                list.mNumOptions = 2;
            }
            slot.mIsFilled = s == 1;
            slot.mLastEvent = s == 1 ? 3 : 0;
            // Each slot gets three event labels, filled or not. How many of them count is decided
            // by mLastEvent, which is 0 in the empty slots.
            for (int e = 0; e < 3; ++e)
                slot.mEvents[e].mAltDisplayStringHash = 0xE000u + e;
        }
    }
    // The expected state is a parameter because a flow given an entry slot opens in that slot's
    // settings, not in the choice of slots.
    void Open(Flow &flow, int expected = Flow::STATE_CHOOSING_SLOT) {
        Give(flow);
        flow.Start();
        ASSERT_EQ(mRig.LastQueuedPush(), kPackage);
        // The flow's push is only queued. The test builds the screen, unless one is already up.
        if (!FERaceDayManageScreen::spInstance) {
            ASSERT_NE(mRig.Push(kPackage), nullptr);
        }
        flow.HandleScreenConstructed();
        ASSERT_EQ(flow.GetCurState(), expected);
    }
    // Gives the label hash and not the text. A missing string gives 0, which no expected label
    // equals.
    unsigned Shown(unsigned object) {
        FEString *s = FE::String::FindString(kPackage, object);
        return s ? s->LabelHash : 0;
    }
    unsigned Shown(const char *object) { return Shown(FEHashUpper(object)); }
    Rig mRig;
};

TEST_F(RaceDayEditorFlow, SlotsStopAtBothEndsAndAFilledSlotOffersOnlyDeletion) {
    // An entry slot of -1 means none: the flow starts at slot 0 and lets the player choose.
    Flow flow(&mRig.mRoot, 0, -1);
    Open(flow);
    EXPECT_EQ(Play([&] { flow.HandlePadLeft(0); }).Id, 22);
    EXPECT_EQ(flow.mCurrRaceDay, 0);
    // Four steps lead from slot 0 to slot 4, the last of the five. The fifth is refused and the
    // slot stays.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Play([&] { flow.HandlePadRight(0); }).Id, 8);
    EXPECT_EQ(Play([&] { flow.HandlePadRight(0); }).Id, 23);
    EXPECT_EQ(flow.mCurrRaceDay, 4);
    EXPECT_EQ(Play([&] { flow.HandlePadUp(); }).Id, 21);
    // Three steps back from slot 4 reach slot 1, the one Give filled.
    for (int i = 0; i < 3; ++i)
        flow.HandlePadLeft(0);
    ASSERT_EQ(flow.mCurrRaceDay, 1);
    // The filled slot: its events page with the triggers, its settings stay shut.
    EXPECT_EQ(Shown(FERaceDayManageScreen::kEventName), 0xE000u);
    EXPECT_EQ(Play([&] { flow.HandleRTrigger(); }).Id, 14);
    EXPECT_EQ(Shown(FERaceDayManageScreen::kEventName), 0xE001u);
    // Moves on to the third and last event, index 2, so the next press has nowhere to go.
    flow.HandleRTrigger();
    EXPECT_EQ(Play([&] { flow.HandleRTrigger(); }).Count, 0) << "no fourth event";
    // Down would open the settings of an empty slot. A filled one refuses it and stays in the
    // choice of slots.
    EXPECT_EQ(Play([&] { flow.HandlePadDown(); }).Id, 20);
    EXPECT_EQ(Play([&] { flow.HandlePadButton5(); }).Count, 0);
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_CHOOSING_SLOT);
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_CONFIRM_DELETE_RACEDAY);
    EXPECT_EQ(mRig.LastQueuedPush(), FEDialogScreen::kPackageName);
    flow.HandlePadBack();
    // Back leaves the dialog first, so the choice of slots is the pending state and not yet the
    // current one.
    EXPECT_EQ(flow.GetNextState(), Flow::STATE_CHOOSING_SLOT);
}

TEST_F(RaceDayEditorFlow, AnEmptySlotWalksItsSettingsThenItsEventsAndBack) {
    Flow flow(&mRig.mRoot, 0, -1);
    Open(flow);
    flow.HandlePadAccept();
    ASSERT_EQ(flow.GetCurState(), Flow::STATE_SETTINGS);
    EXPECT_EQ(flow.mSettingsState, Flow::STATE_SETTING_LOCATION);
    // The location is the first settings row, and the rows on the screen count from one.
    EXPECT_TRUE(FE::Object::IsScriptSet(kPackage, FEHashUpper("UNDER_SCROLL_1"), FEHashUpper("HIGHLIGHT")));
    EXPECT_EQ(Play([&] { flow.HandlePadLeft(0); }).Id, 22) << "the first option";
    EXPECT_EQ(Play([&] { flow.HandlePadRight(0); }).Id, 8);
    EXPECT_EQ(flow.mRaceDays[0].mScreenOptions[0].mCurrOption, 1u);
    // 0x200 is the second label of slot 0, so the step reached the screen as well as the slot.
    EXPECT_EQ(Shown("SCROLL_DATA_1"), 0x200u);
    EXPECT_EQ(Play([&] { flow.HandlePadRight(0); }).Id, 23);
    // A copy, not a reference: it is compared below with the slot after the event editor has been
    // left.
    const FERaceDayManageListOptionInfo kept = flow.mRaceDays[0].mScreenOptions[0];
    // Up from the location goes back to the slots; down from the markers to the events.
    flow.HandlePadUp();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_CHOOSING_SLOT);
    // From an empty slot, down enters the settings just as accept does.
    flow.HandlePadDown();
    ASSERT_EQ(flow.GetCurState(), Flow::STATE_SETTINGS);
    // Three steps from the location reach the repair markers, the last row. One more leaves the
    // settings for the events.
    for (int i = 0; i < 3; ++i)
        flow.HandlePadDown();
    EXPECT_EQ(flow.mRaceDays[0].mCurrSetting, SETTINGS_OPTION_REPAIR_MARKERS);
    flow.HandlePadDown();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_EVENTS);
    EXPECT_EQ(Play([&] { flow.HandlePadDown(); }).Id, 20);
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_SETTINGS);
    // Accept in the settings leads on to the events as well, so down is not the only way.
    flow.HandlePadAccept();
    ASSERT_EQ(flow.GetCurState(), Flow::STATE_EVENTS);
    // The event editor; leaving it without saving brings the rows back as they were.
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_EVENTS_DEFINE);
    // The event editor's constructor stores the slot it was given. This shows that it was created
    // for slot 0 without being started.
    EXPECT_EQ(FERaceDayEventManageStateManager::mRaceDaySlotId, 0);
    // Exit 1 stands for leaving without saving: the flow shows its own screen again. Exit 0,
    // further down, ends it.
    flow.HandleChildFlowDone(1);
    EXPECT_EQ(mRig.LastQueuedPush(), kPackage);
    flow.HandleScreenConstructed();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_EVENTS);
    EXPECT_EQ(flow.mRaceDays[0].mScreenOptions[0].mCurrOption, kept.mCurrOption);
    EXPECT_EQ(flow.mRaceDays[0].mScreenOptions[0].mOptionData.size(), kept.mOptionData.size());
    // Leaving the event editor forward ends the editor.
    flow.HandlePadAccept();
    flow.HandleChildFlowDone(0);
    EXPECT_EQ(flow.GetExitPoint(), 1);
}

TEST_F(RaceDayEditorFlow, DeletingASlotReadsOnlyThatSlotAgain) {
    Flow flow(&mRig.mRoot, 0, -1);
    Open(flow);
    // One step right goes to slot 1, which is filled, so accept asks about deletion.
    flow.HandlePadRight(0);
    flow.HandlePadAccept();
    ASSERT_EQ(flow.GetCurState(), Flow::STATE_CONFIRM_DELETE_RACEDAY);
    // The dialog's push is only queued, and it has to be built before its button can be pressed.
    ASSERT_NE(mRig.Push(FEDialogScreen::kPackageName), nullptr);
    flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_MEMCARD_DELETE_INPROGRESS);
    // Nothing is deleted by the button alone. The slot is read again once the child reports its
    // end.
    flow.HandleChildFlowDone(1);
    // Without a saved race day the data layer gives slot 1 no options; slot 2 keeps what it had.
    EXPECT_EQ(flow.mRaceDays[1].mScreenOptions[0].mNumOptions, 0u);
    // The two options from Give serve as a mark: had the flow read all slots again, slot 2 would
    // have lost them too.
    EXPECT_EQ(flow.mRaceDays[2].mScreenOptions[0].mNumOptions, 2u);
    EXPECT_EQ(mRig.LastQueuedPush(), kPackage);
}

TEST_F(RaceDayEditorFlow, AnEntrySlotOpensItsSettingsAndOneOutsideTheFiveOpensNothing) {
    Flow flow(&mRig.mRoot, 0, 3);
    Open(flow, Flow::STATE_SETTINGS);
    EXPECT_EQ(flow.mCurrRaceDay, 3);
    // 0x100 plus slot 3: the settings shown are those of the entry slot, not of slot 0.
    EXPECT_EQ(Shown("SCROLL_DATA_1"), 0x103u);

    // The first flow has pushed its screen, and the loop below checks for no push at all.
    mRig.TakeQueuedCommands();
    // The values lie just past the last slot, just below the -1 that means no entry slot, and far
    // outside.
    for (int8_t outside : {int8_t{5}, int8_t{-2}, int8_t{100}}) {
        Flow none(&mRig.mRoot, 0, outside);
        none.Start();
        // The flow ends inside Start, before it uses the number as an index. It is the same exit
        // as after leaving the event editor forward.
        EXPECT_EQ(none.GetExitPoint(), 1) << int(outside);
        EXPECT_TRUE(mRig.QueuedPushes().empty()) << int(outside);
    }
}

TEST_F(RaceDayEditorFlow, EveryObjectTheScreenNamesIsInItsPackage) {
    // The lookups need the package on the stack, but no flow.
    ASSERT_NE(mRig.Push(kPackage), nullptr);
    using S = FERaceDayManageScreen;
    // Seventeen hashes stand here and the loops add 5, 16 and 16 names, so 54 objects are looked
    // up.
    std::vector<unsigned> hashes = {
        S::kPreviewImage, S::kTitle,      S::kPlayModeLine, S::kPrevArrow, S::kNextArrow, S::kHubImage,
        S::kHubHighlight, S::kSlotNumber, S::kHelpLine,     S::kEventName, 0x5B2F50BDu,   0x55FA05C3u,
        0xBF49ECECu,      0xE0788A4Du,    0xE3C1CF5Fu,      0x1BE6E97Du,   0x5E7899F1u};
    for (const char *format : {"SLOT_%d_SUB"})
        for (int n = 1; n <= 5; ++n)
            hashes.push_back(FE::String::HashString(format, n));
    for (const char *format :
         {"UNDER_SCROLL_%d", "SCROLL_DATA_%d", "SCROLL_ARROW_LEFT_%d", "SCROLL_ARROW_RIGHT_%d"})
        for (int n = 1; n <= 4; ++n)
            hashes.push_back(FE::String::HashString(format, n));
    for (const char *format : {"EVENT_GROUP_%d", "EVENT_ICON_%d"})
        for (int n = 1; n <= 8; ++n)
            hashes.push_back(FE::String::HashString(format, n));
    // Goes on after a missing object, so one run names them all.
    for (unsigned h : hashes)
        EXPECT_NE(FE::Object::FindObject(kPackage, h), nullptr) << std::hex << h;
}

TEST_F(RaceDayEditorFlow, TheOuterFlowGivesThePlayModeAndEndsWithTheEditorsResult) {
    FERaceDayStateManager outer(&mRig.mRoot, 1);
    outer.Start();
    ASSERT_NE(FERaceDayManageStateManager::sInstance, nullptr);
    // The play mode given to the outer flow must reach the editor, which exists as soon as Start
    // returns.
    EXPECT_EQ(FERaceDayManageStateManager::sInstance->mPlayMode, 1);
    // An exit the outer flow does not know leaves its own exit point at -1. The 2 after it is
    // known and handed on unchanged.
    outer.HandleChildFlowDone(7);
    EXPECT_EQ(outer.GetExitPoint(), -1) << "not a result of the editor";
    outer.HandleChildFlowDone(2);
    EXPECT_EQ(outer.GetExitPoint(), 2);
}

} // namespace
