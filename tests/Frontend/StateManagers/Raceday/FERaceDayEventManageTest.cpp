// The race-day editor's event flow over the sample
// "FE_RaceDayDefineEvents_New.fng", with the races a slot may hold given as
// the race-day commands fill them: rows up to eight and no ninth, a mode
// without types refused, back restoring a row, deleting the only event,
// the laps of a race, and abandoning a challenge's car choice.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayEventManageScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDayEventManageStateManager.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Controls;
// A child switched to but never started (no screen leaves here) is deleted
// with the flow.
class Flow : public FERaceDayEventManageStateManager {
public:
    using FERaceDayEventManageStateManager::FERaceDayEventManageStateManager;
    // A flow that is going back has its parent as the next manager. The parent belongs to the rig,
    // so it must not be deleted here. The pointer is then cleared, so that the base destructor
    // does not meet a deleted child.
    ~Flow() override {
        if (mNextManager && mNextManager != mParentManager)
            delete mNextManager;
        mNextManager = nullptr;
    }
};
constexpr const char *kPackage = Flow::kPackage;

// Drives the flow by its pad handlers, with the rig standing in for the screen stack. The slot is
// the fixture's and is passed by pointer, so a test can read there what the flow writes. The usual
// order is: construct the flow, Open it, then send pad input.
class RaceDayEventsFlow : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        ASSERT_TRUE(mRig.AddSample(kPackage));
        ASSERT_TRUE(mRig.AddSample("FeDialog.fng"));
        // Drops the commands queued so far, so that the last push seen later is the flow's own.
        mRig.TakeQueuedCommands();
        for (FERaceDayManageListOptionInfo &list : mSlot.mScreenOptions) {
            // The option count is kept apart from the vector, and the two have to agree.
            list.mOptionData = {{0, 0x10}, {1, 0x11}};
            list.mNumOptions = 2;
        }
    }
    void TearDown() override {
        // Delivers what the test queued and then empties the queues, so nothing reaches the next
        // test's flow.
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    // Grip: one type of two races, the second with three lap choices. Drift: no types.
    static void Give(Flow &flow) {
        // Clears each mode first, because a mode not filled below must have no types. That is mode
        // 1, the one a test expects to be refused.
        for (FERaceDayEventManageModeData &m : flow.mAvailableEvents.mModeData)
            m.mTypesData.clear();
        FERaceDayEventManageEventTypes type;
        FERaceDayEventData a, b;
        a.mData = 1;
        // The two races have different labels, 0xA1 and 0xB2, so the text of a row tells which
        // race it holds.
        a.mAltDisplayStringHash = 0xA1;
        a.mNumLapsOrHeats = 1;
        a.mCurrNumLapsOrHeats = 2;
        b.mData = 2;
        b.mAltDisplayStringHash = 0xB2;
        // Three lap choices are numbered 0 to 2 in the flow and written to the slot as 1 to 3.
        b.mNumLapsOrHeats = 3;
        b.mLapsHeatMode = 1;
        type.mEvents = {a, b};
        type.mNumEvents = 2;
        flow.mAvailableEvents.mModeData[0].mTypesData = {type};
        flow.mAvailableEvents.mModeData[0].mNumTypes = 1;
        // Modes 2 and 3 are copies of mode 0, including its count of types, so it must be complete
        // before this loop.
        for (int m : {2, 3})
            flow.mAvailableEvents.mModeData[m] = flow.mAvailableEvents.mModeData[0];
    }
    void Open(Flow &flow) {
        // The races are given before the flow starts, so they are in place when the screen is
        // filled.
        Give(flow);
        flow.Start();
        ASSERT_EQ(mRig.LastQueuedPush(), kPackage);
        // Start only queues the push, so the test builds the screen. If one is already there, it
        // is used.
        if (!FERaceDayEventManageScreen::spInstance) {
            ASSERT_NE(mRig.Push(kPackage), nullptr);
        }
        // The flow waits for this call before it takes input. It stands for the screen reporting
        // that it is built.
        flow.HandleScreenConstructed();
        ASSERT_EQ(flow.GetCurState(), Flow::STATE_CHOOSING_EVENT);
    }
    // Rows count from zero and the screen's objects from one: row 0 is "EVENT_LIST_DATA_1". A
    // missing string gives 0, which none of the expected labels equals.
    unsigned RowName(int row) {
        FEString *s = FE::String::FindString(kPackage, FE::String::HashString("EVENT_LIST_DATA_%d", row + 1));
        return s ? s->LabelHash : 0;
    }
    // Accepts the current row with the grip mode's first race.
    void AddRow(Flow &flow) {
        // The first accept opens the mode choice, the second takes the mode as it stands. The
        // state after that is left to the caller, since it depends on the row: the next row, or
        // the save line after the eighth.
        flow.HandlePadAccept();
        ASSERT_EQ(flow.GetCurState(), Flow::STATE_CHOOSING_MODE);
        flow.HandlePadAccept();
    }
    Rig mRig;
    FERaceDayManageScreenOptions mSlot;
};

TEST_F(RaceDayEventsFlow, EightRowsAndNoNinthThenTheSaveLine) {
    mSlot.mLastEvent = 5; // the editor always starts from an empty list
    Flow flow(&mRig.mRoot, &mSlot, 3);
    EXPECT_EQ(Flow::mRaceDaySlotId, 3);
    // The constructor already resets the count, so the 5 left in the slot is gone before Open.
    EXPECT_EQ(mSlot.mLastEvent, 0);
    Open(flow);
    EXPECT_EQ(Play([&] { flow.HandlePadDown(); }).Id, 20) << "no events: no save line";
    EXPECT_EQ(RowName(0), FERaceDayEventManageScreen::kNewEventText);
    for (int i = 0; i < 7; ++i) {
        AddRow(flow);
        ASSERT_EQ(flow.GetCurState(), Flow::STATE_CHOOSING_EVENT);
    }
    // mLastEvent works as a count: seven rows filled give 7, which is also the index of the row
    // that now offers a new event.
    EXPECT_EQ(mSlot.mLastEvent, 7);
    EXPECT_EQ(RowName(6), 0xA1u);
    EXPECT_EQ(RowName(7), FERaceDayEventManageScreen::kNewEventText);
    AddRow(flow);
    EXPECT_EQ(mSlot.mLastEvent, 8);
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_SAVE_RACEDAY) << "the eighth row goes on to the save line";
    flow.HandlePadUp();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_CHOOSING_EVENT);
    // Rows count from zero, so 7 is the eighth. Going up from the save line lands on a filled row,
    // as there is no ninth.
    EXPECT_EQ(mSlot.mCurrEvent, 7);
    flow.HandlePadDown();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_SAVE_RACEDAY);
    // Saving commits the rows to the slot.
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_SAVE_CONFIRM);
    // The flow has only queued its dialog, so the test builds it before pressing the button at
    // index 1, which confirms the save.
    ASSERT_NE(mRig.Push(FEDialogScreen::kPackageName), nullptr);
    flow.HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    EXPECT_EQ(mSlot.mEvents[7].mData, 1);
    // The change is still pending here, so the next state is read and not the current one.
    EXPECT_EQ(flow.GetNextState(), Flow::STATE_MEMCARD_SAVE_POP_BACK);
}

TEST_F(RaceDayEventsFlow, AModeWithoutTypesIsRefusedAndBackRestoresTheRow) {
    Flow flow(&mRig.mRoot, &mSlot, 0);
    Open(flow);
    // One row is added first. The flow then stands on the new-event row below it, and up goes back
    // to the filled row 0.
    AddRow(flow);
    flow.HandlePadUp();
    ASSERT_EQ(mSlot.mCurrEvent, 0);
    flow.HandlePadAccept();
    // The second race with its third lap count.
    flow.HandlePadDown();
    flow.HandlePadDown();
    ASSERT_EQ(flow.GetCurState(), Flow::STATE_CHOOSING_RACE);
    // Moves from the first race to the second, the one with a choice of laps.
    flow.HandlePadRight(0);
    flow.HandlePadDown();
    ASSERT_EQ(flow.GetCurState(), Flow::STATE_CHOOSING_LAPS);
    // The lap choice starts at index 0. Two steps reach index 2, the last of three, and the third
    // step is refused.
    flow.HandlePadRight(0);
    flow.HandlePadRight(0);
    EXPECT_EQ(Play([&] { flow.HandlePadRight(0); }).Id, 23) << "three lap counts";
    EXPECT_EQ(flow.mEvents[0].mCurrLaps, 2);
    flow.HandlePadAccept();
    EXPECT_EQ(RowName(0), 0xB2u);
    // Change the mode, then back: the row is as it was.
    flow.HandlePadUp();
    flow.HandlePadAccept();
    flow.HandlePadRight(0);
    // The row itself changes while the mode is being chosen, so back has to restore it from what
    // it held before.
    EXPECT_EQ(flow.mEvents[0].mCurrMode, 1);
    EXPECT_EQ(flow.mEvents[0].mCurEvent, 0) << "a new mode starts its race again";
    EXPECT_EQ(Play([&] { flow.HandlePadAccept(); }).Id, 18) << "drift has no types";
    // With no types there is no line below the mode to go to, and the refusal makes no sound.
    EXPECT_EQ(Play([&] { flow.HandlePadDown(); }).Count, 0);
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_CHOOSING_EVENT);
    // All three choices return, though the new mode had already set the race back to 0.
    EXPECT_EQ(flow.mEvents[0].mCurrMode, 0);
    EXPECT_EQ(flow.mEvents[0].mCurEvent, 1);
    EXPECT_EQ(flow.mEvents[0].mCurrLaps, 2);
    // The flow's own rows are written to the slot by this call: race index 1 gives data 2, and lap
    // index 2 gives 3 laps.
    flow.CommitEvents();
    EXPECT_EQ(mSlot.mEvents[0].mData, 2);
    EXPECT_EQ(mSlot.mEvents[0].mCurrNumLapsOrHeats, 3) << "laps chosen plus one";
}

TEST_F(RaceDayEventsFlow, DeletingTheOnlyEventLeavesTheNewEventRowAndHidesTheHint) {
    Flow flow(&mRig.mRoot, &mSlot, 0);
    Open(flow);
    AddRow(flow);
    // After a row is added the flow stands on the empty row below. Deleting needs a filled one, so
    // it moves up first.
    flow.HandlePadUp();
    ASSERT_EQ(mSlot.mCurrEvent, 0);
    EXPECT_TRUE(
        FE::Object::IsScriptSet(kPackage, FERaceDayEventManageScreen::kDeleteHint, FEHashUpper("SHOW")));
    EXPECT_EQ(Play([&] { flow.HandlePadButton5(); }).Id, 12);
    // Count and position both return to 0, and row 0 offers a new event again, as in an editor
    // just opened.
    EXPECT_EQ(mSlot.mLastEvent, 0);
    EXPECT_EQ(mSlot.mCurrEvent, 0);
    EXPECT_EQ(RowName(0), FERaceDayEventManageScreen::kNewEventText);
    EXPECT_TRUE(
        FE::Object::IsScriptSet(kPackage, FERaceDayEventManageScreen::kDeleteHint, FEHashUpper("HIDE")));
    EXPECT_EQ(Play([&] { flow.HandlePadButton5(); }).Count, 0) << "nothing left to delete";
}

TEST_F(RaceDayEventsFlow, AbandoningAChallengesCarChoiceKeepsTheRows) {
    // With this option at 1, the line below the rows leads to the choice of cars instead of
    // saving.
    mSlot.mScreenOptions[SETTINGS_OPTION_CHALLENGE_HUB].mCurrOption = 1;
    Flow flow(&mRig.mRoot, &mSlot, 2);
    Open(flow);
    AddRow(flow);
    AddRow(flow);
    flow.HandlePadDown();
    ASSERT_EQ(flow.GetCurState(), Flow::STATE_CHALLENGE_PICK_CARS);
    flow.HandlePadAccept();
    ASSERT_EQ(flow.GetCurState(), Flow::STATE_CHALLENGE_PICKING_CARS);
    // Read before the child ends, to show that coming back does not move the selected row.
    const uint8_t current = mSlot.mCurrEvent;
    flow.HandleChildFlowDone(HUBMAP_CARSELECT_EXIT_BACK);
    EXPECT_EQ(mRig.LastQueuedPush(), kPackage);
    // The screen is built anew on the way back. Its rows have to be drawn from what the flow still
    // holds.
    flow.HandleScreenConstructed();
    EXPECT_EQ(flow.GetCurState(), Flow::STATE_CHALLENGE_PICK_CARS);
    EXPECT_EQ(mSlot.mLastEvent, 2);
    EXPECT_EQ(mSlot.mCurrEvent, current);
    EXPECT_EQ(RowName(0), 0xA1u);
    EXPECT_EQ(RowName(1), 0xA1u);
    // The cars picked and saved end the editor as saved.
    flow.HandlePadAccept();
    flow.HandleChildFlowDone(HUBMAP_CARSELECT_EXIT_CUSTOM_CHALLENGE_CARS_PICKED);
    // Saving was part of the car choice here, so the editor ends with no save line of its own.
    EXPECT_EQ(flow.GetExitPoint(), 0);
}

TEST_F(RaceDayEventsFlow, EveryObjectTheScreenNamesIsInItsPackage) {
    // Objects are looked up in a pushed package, so the screen is built first. No flow is needed.
    ASSERT_NE(mRig.Push(kPackage), nullptr);
    using S = FERaceDayEventManageScreen;
    std::vector<unsigned> hashes = {S::kPreviewImage,  S::kRowsAnimation, S::kSaveLine,   S::kSaveLineMark,
                                    S::kSaveLinePlace, S::kSaveLineShown, S::kDeleteHint, S::kNoTypes,
                                    0x73A61D51u,       0x4E4185EBu,       0x19141B1Cu,    0x38EAFBCDu,
                                    0x3A64F111u,       0x392068BBu,       0x33F5A297u,    0x392068BCu,
                                    0x33F5A298u,       0x392068BDu,       0x33F5A299u,    0xD33738A9u};
    // The first three names exist once for each of the eight rows; the next two groups have four
    // and three of each. With the twenty hashes above, 64 objects are looked up.
    for (const char *format : {"EVENT_GROUP_%d", "EVENTS_HIGHLIGHT_%d", "EVENT_LIST_DATA_%d"})
        for (int n = 1; n <= 8; ++n)
            hashes.push_back(FE::String::HashString(format, n));
    for (const char *format : {"EVENT_ICON_GROUP_%d", "MODE_YELLOW_HIGHLIGHT_%d"})
        for (int n = 1; n <= 4; ++n)
            hashes.push_back(FE::String::HashString(format, n));
    for (const char *format :
         {"UNDER_SCROLL_%d", "SCROLL_DATA_%d", "SCROLL_ARROW_LEFT_%d", "SCROLL_ARROW_RIGHT_%d"})
        for (int n = 1; n <= 3; ++n)
            hashes.push_back(FE::String::HashString(format, n));
    // A missing object does not stop the loop, so one run lists all that are missing, by hash in
    // hexadecimal.
    for (unsigned h : hashes)
        EXPECT_NE(FE::Object::FindObject(kPackage, h), nullptr) << std::hex << h;
}

} // namespace
