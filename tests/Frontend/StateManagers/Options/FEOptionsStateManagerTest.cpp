// The options flow over the sample main menu: values written as widgets
// change them, the save on leaving after a change, the filters of the hub
// and of a pad, the defaults, the assist dialog and the display
// confirmation that declines by itself.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Frontend/StateManagers/Options/OptionsTestSupport.hpp"
#include "tests/Support/DALSupport.hpp"

#include "Database/DAL/DALOptions.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/Options/FePCControlsDialog.hpp"
#include "Frontend/MenuScreens/Options/FePCOptions.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Misc/Startup.hpp"
#include "Frontend/StateManagers/Options/FEOptionsStateManager.hpp"
#include "Input/InputDevice.hpp"
#include "Input/IOModule.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Controls;

using OptionsTest::FakeDevice;
using OptionsTest::Parent;

class FEOptionsFlow : public ::testing::Test {
protected:
    int mMemcardWas = 1;
    void SetUp() override {
        EventTest::Start();
        mProfile = &DALTest::EnsureOptions();
        // Defaults are restored here and again in TearDown, because the profile outlives the test
        // and later checks count on known starting values, such as autosave being 0.
        mProfile->mOptionsSettings.Default();
        for (const char *p : {"FeSharedLib.fng", "FeMainMenu.fng", "FeDialog.fng"})
            ASSERT_TRUE(mRig.AddSample(p)) << p;
        // The menu has to exist before a flow is opened, since the flow works on the menu's
        // current level and highlighted row.
        ASSERT_NE(mRig.Push("FeMainMenu.fng"), nullptr);
        ASSERT_NE(FeMainMenu::Get(), nullptr);
        // The save records are static. Cleared here, they let a test expect exactly 0 or 1 saves.
        FEMemcardStateManager::ResetSaves();
        // The saves asked for are watched in memory, not on a card.
        mMemcardWas = IsMemcardEnabled;
        IsMemcardEnabled = 0;
        // Starts with empty ports, so what is plugged in is decided by each test alone.
        IOModule::GetIOModule().ReleaseDevices();
        // Player 0 controls and sits at port 0, player 1 at port 1. The force feedback test relies
        // on this when it attaches its device to port 0.
        mRig.mRoot.mCurrControllingPlayer = 0;
        mRig.mRoot.SetPlayersJoystickPort(0, 0);
        mRig.mRoot.SetPlayersJoystickPort(1, 1);
    }
    void TearDown() override {
        // Flows deleted later (a save's flow when it is done) go now, not
        // with the next test's emptied queues.
        EventSys::Flush(0);
        IsMemcardEnabled = mMemcardWas;
        mProfile->mOptionsSettings.Default();
        IOModule::GetIOModule().ReleaseDevices();
        DALTest::ClearInt(FEOptionsStateManager::kIntIsCustom);
        DALTest::ClearInt(FEOptionsStateManager::kIntIsFreestyle);
    }
    // The options flow as the menu's child, started.
    FEOptionsStateManager *Open(int mode = 0) {
        // The parent owns the flow once it is pushed, and the flow's exit value ends up in
        // mParent.Done. Tests that create a flow without pushing it hold it in a unique_ptr
        // instead.
        auto *flow = FEOptionsStateManager::CreateInstance(&mParent, mode);
        mParent.PushChildManager(flow, 1);
        return flow;
    }
    // The menu shows these rows, the first highlighted.
    FEAnimMenuLevel *ShowRows(eFEStaticTreeOptionId parent) {
        // This fills the menu but leaves the flow's state alone. A test that depends on the
        // level's depth must also call HandleOptionSelected on the flow.
        FETreeDataList rows;
        FETreeData::GetChildren(parent, &rows);
        FeMainMenu::Get()->SetRootLevel(&rows);
        FEAnimMenuLevel *level = FeMainMenu::Get()->GetCurrentLevel();
        EXPECT_NE(level, nullptr);
        return level;
    }
    // SetHighlighted takes a position in the level, not an option id, so the id is looked up by
    // walking the rows. If it is missing the test is marked failed but carries on with the
    // highlight where it was.
    void Highlight(FEAnimMenuLevel *level, int option) {
        int index = 0;
        for (FETreeDataNode *n : level->GetNodes()) {
            if (n->mId == option) {
                level->SetHighlighted(index, true);
                return;
            }
            ++index;
        }
        ADD_FAILURE() << "no row " << option;
    }
    static int Int(int id, int player = 0) {
        // If the data layer does not know the id, -99 stays and the comparison fails, where a zero
        // could pass for a real value. Float does the same.
        int v = -99;
        gTheDALManager.GetInt(id, v, player, -1, -1);
        return v;
    }
    static float Float(int id, int player = 0) {
        float v = -99.0f;
        gTheDALManager.GetFloat(id, v, player, -1, -1);
        return v;
    }
    Rig mRig;
    Parent mParent;
    UserProfile *mProfile = nullptr;
};

TEST_F(FEOptionsFlow, BackingOutWithNothingChangedExitsWithoutASave) {
    FEOptionsStateManager *flow = Open();
    EXPECT_EQ(flow->GetCurState(), FEOptionsStateManager::STATE_MAIN);
    flow->HandlePadBack();
    EXPECT_EQ(FEMemcardStateManager::GetNumSaves(), 0);
    EXPECT_EQ(mParent.Done, (std::vector<int>{0}));
}

TEST_F(FEOptionsFlow, AChangedVolumeIsWrittenAndSavedWithTheProfileOnLeaving) {
    FEOptionsStateManager *flow = Open();
    FEAnimMenuLevel *level = ShowRows(FEOPTION_OPTIONS_AUDIO);
    Highlight(level, FEOPTION_OPTIONS_AUDIO_SOUND_EFFECTS_VOLUME);
    // The handler is given only ids, so the new value must already be in the highlighted row's
    // node. That is why the row is highlighted and its value set before the call.
    level->GetHighlightedNode()->mValue = 0.35f;
    flow->HandleWidgetValueChanged(FEOPTION_OPTIONS_AUDIO_SOUND_EFFECTS_VOLUME,
                                   DAL_OPTIONS_SOUND_EFFECTS_VOL);
    EXPECT_FLOAT_EQ(Float(DAL_OPTIONS_SOUND_EFFECTS_VOL), 0.35f);
    EXPECT_TRUE(flow->CanSave());
    flow->HandlePadBack();
    ASSERT_EQ(FEMemcardStateManager::GetNumSaves(), 1) << "the save runs before the exit";
    EXPECT_EQ(FEMemcardStateManager::GetLastEntryPoint(), FEOptionsStateManager::kMemcardSaveProfile);
    // The card is off, so the save's flow ends within HandlePadBack and the exit has already
    // reached the parent.
    EXPECT_EQ(mParent.Done, (std::vector<int>{0}));
    // The saved body holds the new volume.
    gTheDALManager.SetFloat(DAL_OPTIONS_SOUND_EFFECTS_VOL, 0.9f, 0, -1, -1);
    // The live volume has just been overwritten with 0.9, so the 0.35 expected at the end can only
    // come from loading this body. Without the overwrite the check would pass even if the load did
    // nothing.
    std::vector<char> body = FEMemcardStateManager::GetLastSavedProfile();
    Qiv::Memcard::MemcardProfile file;
    file.LoadSavableData(body.data(), 0);
    EXPECT_FLOAT_EQ(Float(DAL_OPTIONS_SOUND_EFFECTS_VOL), 0.35f);
}

TEST_F(FEOptionsFlow, AValueRowOffersTheDefaultsButtonAndABranchHidesIt) {
    FEOptionsStateManager *flow = Open();
    ShowRows(FEOPTION_OPTIONS_AUDIO);
    const unsigned yHelp = FeMainMenu::kYHelp;
    // The button counts as hidden when bit 0 of its flags is set, and a missing object counts as
    // not shown.
    auto shown = [&] {
        const FEObject *o = FE::Object::FindObject("FeMainMenu.fng", yHelp);
        return o && (o->Flags & 1u) == 0;
    };
    flow->HandleOptionHighlighted(FEOPTION_OPTIONS_AUDIO_CAR_VOLUME);
    EXPECT_TRUE(shown()) << "a slider";
    flow->HandleOptionHighlighted(FEOPTION_OPTIONS_GAMEPLAY);
    EXPECT_FALSE(shown()) << "a branch";
    // Coming after the branch, this also shows that the button returns once it has been hidden.
    flow->HandleOptionHighlighted(FEOPTION_OPTIONS_AUTOSAVE);
    EXPECT_TRUE(shown()) << "a list";
    // An id that stands for no option falls back to the standard type.
    EXPECT_EQ(FETreeData::GetNodeType(FEOPTION_NULL), FETreeDataNode::STANDARD);
}

TEST_F(FEOptionsFlow, TheHighlightBackOnTheOptionsEntryLeavesLikeBack) {
    FEOptionsStateManager *flow = Open();
    FEAnimMenuLevel *level = ShowRows(FEOPTION_OPTIONS_AUDIO);
    Highlight(level, FEOPTION_OPTIONS_AUDIO_CAR_VOLUME);
    // The row's value is not altered here. The report of a change is enough by itself to make a
    // save due on leaving.
    flow->HandleWidgetValueChanged(FEOPTION_OPTIONS_AUDIO_CAR_VOLUME, DAL_OPTIONS_CAR_VOL);
    flow->HandleOptionHighlighted(FEOPTION_OPTIONS);
    EXPECT_EQ(FEMemcardStateManager::GetNumSaves(), 1);
    EXPECT_EQ(mParent.Done, (std::vector<int>{0}));
}

TEST_F(FEOptionsFlow, TheHubHidesAudioModeAndQualityAndTheSpeechVolumeOfCustomAndFreestyleHubs) {
    // Two flows that are neither pushed nor started: mode 2 is the hub and mode 0 the main menu.
    // The filter answers from the mode and the data layer, so both can be asked side by side.
    std::unique_ptr<FEOptionsStateManager> hub(FEOptionsStateManager::CreateInstance(&mParent, 2));
    std::unique_ptr<FEOptionsStateManager> main(FEOptionsStateManager::CreateInstance(&mParent, 0));
    for (unsigned o : {FEOPTION_OPTIONS_AUDIO_MODE, FEOPTION_OPTIONS_AUDIO_QUALITY, FEOPTION_RESOLUTION,
                       FEOPTION_CARS_DAMAGE, FEOPTION_OPTIONS_ONLINE_TOS}) {
        EXPECT_TRUE(hub->IsFiltered(o)) << o;
        EXPECT_FALSE(main->IsFiltered(o)) << o;
    }
    EXPECT_FALSE(hub->IsFiltered(FEOPTION_OPTIONS_AUDIO_SPEECH_VOLUME));
    // One flag at a time, set back to 0 after its turn, so each is shown to hide the speech volume
    // without the other.
    for (int id : {FEOptionsStateManager::kIntIsCustom, FEOptionsStateManager::kIntIsFreestyle}) {
        DALTest::SetInt(id, 1);
        EXPECT_TRUE(hub->IsFiltered(FEOPTION_OPTIONS_AUDIO_SPEECH_VOLUME)) << id;
        EXPECT_FALSE(main->IsFiltered(FEOPTION_OPTIONS_AUDIO_SPEECH_VOLUME)) << id;
        DALTest::SetInt(id, 0);
    }
    FETreeDataList audio;
    FETreeData::GetChildren(FEOPTION_OPTIONS_AUDIO, &audio);
    const int all = audio.CountElements();
    // Filters the list in place. Both flags are 0 again by now, so the speech volume stays and the
    // count drops by one.
    hub->FilterOptions(&audio);
    EXPECT_EQ(audio.CountElements(), all - 1) << "the audio mode goes";
}

TEST_F(FEOptionsFlow, ForceFeedbackIsListedOnlyForAWheel) {
    std::unique_ptr<FEOptionsStateManager> flow(FEOptionsStateManager::CreateInstance(&mParent, 0));
    EXPECT_TRUE(flow->IsFiltered(FEOPTION_OPTIONS_FORCE_FEEDBACK)) << "nothing at the port";
    // FakeDevice's argument tells a wheel from a pad. The module keeps the device until
    // ReleaseDevices, which also empties the port for the wheel that follows.
    ASSERT_TRUE(IOModule::GetIOModule().AttachDevice(0, new FakeDevice(false)));
    EXPECT_TRUE(flow->IsFiltered(FEOPTION_OPTIONS_FORCE_FEEDBACK)) << "a pad";
    IOModule::GetIOModule().ReleaseDevices();
    ASSERT_TRUE(IOModule::GetIOModule().AttachDevice(0, new FakeDevice(true)));
    EXPECT_FALSE(flow->IsFiltered(FEOPTION_OPTIONS_FORCE_FEEDBACK)) << "a wheel";
}

TEST_F(FEOptionsFlow, ATransmissionIsWrittenForTheControllingPlayerAndPlayerOneEvenForEveryone) {
    mRig.mRoot.mCurrControllingPlayer = 4; // "everyone" reads and writes player 0
    FEOptionsStateManager *flow = Open();
    FEAnimMenuLevel *level = ShowRows(FEOPTION_MODE_OPTIONS_GRIP);
    Highlight(level, FEOPTION_MODE_GRIP_TRANSMISSION);
    ASSERT_EQ(level->GetHighlightedNode()->mType, FETreeDataNode::LIST);
    // Nodes hold their value as a float even for lists. The 2.0 set here is written to the data
    // layer as the integer 2.
    level->GetHighlightedNode()->mValue = 2.0f;
    flow->HandleWidgetValueChanged(FEOPTION_MODE_GRIP_TRANSMISSION, DAL_GRIP_TRANSMISSION);
    EXPECT_EQ(Int(DAL_GRIP_TRANSMISSION, 0), 2);
    // Player 1 gets the transmission too, although only player 0 stands for the controlling player
    // here.
    EXPECT_EQ(Int(DAL_GRIP_TRANSMISSION, 1), 2);
    // Another list is written for the controlling player only.
    gTheDALManager.SetInt(DAL_GRIP_CAR_CAMERA, 3, 1, -1, -1);
    // Player 1's camera was just set to 3, which differs from the 1 written below. Finding 3
    // afterwards proves that player 1 was left alone.
    Highlight(level, FEOPTION_MODE_GRIP_CAMERA);
    level->GetHighlightedNode()->mValue = 1.0f;
    flow->HandleWidgetValueChanged(FEOPTION_MODE_GRIP_CAMERA, DAL_GRIP_CAR_CAMERA);
    EXPECT_EQ(Int(DAL_GRIP_CAR_CAMERA, 0), 1);
    EXPECT_EQ(Int(DAL_GRIP_CAR_CAMERA, 1), 3);
}

TEST_F(FEOptionsFlow, TheWideScreenValueTurnsTheScreensAspect) {
    FEOptionsStateManager *flow = Open();
    FEAnimMenuLevel *level = ShowRows(FEOPTION_OPTIONS_INTERFACE);
    // The minimap row only lends a highlighted node. What gets written is chosen by the value id
    // passed to the handler, here DAL_OPTIONS_WIDESCREEN.
    Highlight(level, FEOPTION_MINIMAP);
    ASSERT_NE(level->GetHighlightedNode(), nullptr);
    level->GetHighlightedNode()->mValue = 1.0f;
    // Empties the recorded messages so that the one found below was sent by the change. The check
    // itself empties them again for the second half.
    mRig.TakePackageMessages();
    flow->HandleWidgetValueChanged(FEOPTION_MINIMAP, DAL_OPTIONS_WIDESCREEN);
    EXPECT_TRUE(eIsWidescreen()) << "the renderer reads it";
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), MenuScreen::kSetWidescreen));
    FeMainMenu::Get()->GetCurrentLevel()->GetHighlightedNode()->mValue = 0.0f;
    flow->HandleWidgetValueChanged(FEOPTION_MINIMAP, DAL_OPTIONS_WIDESCREEN);
    EXPECT_FALSE(eIsWidescreen());
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), MenuScreen::kSetStandard));
}

TEST_F(FEOptionsFlow, SwitchingAutosaveOnStartsTheCardFlowInAutosaveMode) {
    FEOptionsStateManager *flow = Open();
    // Moves the flow from the main state to level 1, so that returning to the level afterwards can
    // be told apart from falling back to the start.
    flow->HandleOptionSelected(FEOPTION_OPTIONS_MEMORY_CARD, FEStateManager::PAD_ACCEPT);
    ASSERT_EQ(flow->GetCurState(), FEOptionsStateManager::STATE_LEVEL_1);
    FEAnimMenuLevel *level = ShowRows(FEOPTION_OPTIONS_MEMORY_CARD);
    Highlight(level, FEOPTION_OPTIONS_AUTOSAVE);
    level->GetHighlightedNode()->mValue = 1.0f;
    flow->HandleWidgetValueChanged(FEOPTION_OPTIONS_AUTOSAVE, DAL_OPTIONS_AUTOSAVE_ON);
    EXPECT_EQ(Int(DAL_OPTIONS_AUTOSAVE_ON), 1);
    EXPECT_EQ(FEMemcardStateManager::GetLastEntryPoint(), FEOptionsStateManager::kMemcardEnableAutosave);
    EXPECT_EQ(flow->GetCurState(), FEOptionsStateManager::STATE_LEVEL_1) << "back where it was";
    // Tree input must be on again once the card flow is over, or the player could no longer move
    // through the menu.
    EXPECT_TRUE(FeMainMenu::Get()->IsTreeInputEnabled());
    // Switching it off starts nothing.
    FEMemcardStateManager::ResetSaves();
    level->GetHighlightedNode()->mValue = 0.0f;
    flow->HandleWidgetValueChanged(FEOPTION_OPTIONS_AUTOSAVE, DAL_OPTIONS_AUTOSAVE_ON);
    // ResetSaves has put the entry point back to -1, so this value means that no card flow was
    // started.
    EXPECT_EQ(FEMemcardStateManager::GetLastEntryPoint(), -1);
}

TEST_F(FEOptionsFlow, RestoringTheMemoryCardDefaultsWritesAutosaveOnAndStartsTheFlowOnTheStateChange) {
    FEOptionsStateManager *flow = Open();
    flow->HandleOptionSelected(FEOPTION_OPTIONS_MEMORY_CARD, FEStateManager::PAD_ACCEPT);
    FEAnimMenuLevel *level = ShowRows(FEOPTION_OPTIONS_MEMORY_CARD);
    Highlight(level, FEOPTION_OPTIONS_AUTOSAVE);
    // The profile's own defaults leave autosave off while the row's default is on. The reset is
    // therefore a real change from 0 to 1, and not a rewrite of the same value.
    ASSERT_EQ(Int(DAL_OPTIONS_AUTOSAVE_ON), 0);
    flow->HandleReset();
    EXPECT_EQ(Int(DAL_OPTIONS_AUTOSAVE_ON), 1);
    EXPECT_EQ(FEMemcardStateManager::GetLastEntryPoint(), -1) << "not before the state changes";
    // Back changes the state, and that is when the card flow left waiting by the reset is started.
    // The reset alone only writes the value.
    flow->HandlePadBack();
    EXPECT_EQ(FEMemcardStateManager::GetLastEntryPoint(), FEOptionsStateManager::kMemcardEnableAutosave);
}

TEST_F(FEOptionsFlow, DefaultsAreOfferedOnOptionLevelsOnlyAndNeverOnTheGameplayBranches) {
    FEOptionsStateManager *flow = Open();
    EXPECT_FALSE(flow->CanDefaultOption(FEOPTION_OPTIONS_AUDIO_CAR_VOLUME)) << "the options' first level";
    flow->HandleOptionSelected(FEOPTION_OPTIONS_AUDIO, FEStateManager::PAD_ACCEPT);
    // Each pass checks one depth and then selects another option to go one deeper, so five passes
    // lead from level 1 to level 6. The loop needs the level states to have consecutive values.
    for (int state = FEOptionsStateManager::STATE_LEVEL_1; state <= FEOptionsStateManager::STATE_LEVEL_5;
         ++state) {
        ASSERT_EQ(flow->GetCurState(), state);
        EXPECT_TRUE(flow->CanDefaultOption(FEOPTION_OPTIONS_AUDIO_CAR_VOLUME)) << state;
        for (int branch : {FEOPTION_GAMEPLAY_GLOBAL_OPTIONS, FEOPTION_GAMEPLAY_MODE_OPTIONS,
                           FEOPTION_MODE_OPTIONS_GRIP, FEOPTION_OPTIONS_ASSISTS, FEOPTION_OPTIONS})
            EXPECT_FALSE(flow->CanDefaultOption(branch)) << branch;
        EXPECT_FALSE(flow->CanDefaultOption(FEOPTION_MAIN_ROOT)) << "no parent";
        // An id below the valid range must be refused like any other option that has no defaults.
        EXPECT_FALSE(flow->CanDefaultOption(-1));
        // The same option is selected at every depth. The state moves on by one level each time,
        // whatever rows the menu shows.
        flow->HandleOptionSelected(FEOPTION_OPTIONS_INTERFACE, FEStateManager::PAD_ACCEPT);
    }
    EXPECT_EQ(flow->GetCurState(), FEOptionsStateManager::STATE_LEVEL_6);
    EXPECT_TRUE(flow->CanDefaultOption(FEOPTION_MINIMAP));
}

TEST_F(FEOptionsFlow, RestoringALevelWritesEachRowsDefault) {
    FEOptionsStateManager *flow = Open();
    flow->HandleOptionSelected(FEOPTION_OPTIONS_AUDIO, FEStateManager::PAD_ACCEPT);
    // Both volumes are moved to known values first. The highlight is on the car volume alone, so
    // the effects volume returning to its default shows that the reset covers the whole level and
    // not just the current row.
    gTheDALManager.SetFloat(DAL_OPTIONS_CAR_VOL, 0.1f, 0, -1, -1);
    gTheDALManager.SetFloat(DAL_OPTIONS_SOUND_EFFECTS_VOL, 0.2f, 0, -1, -1);
    FEAnimMenuLevel *level = ShowRows(FEOPTION_OPTIONS_AUDIO);
    Highlight(level, FEOPTION_OPTIONS_AUDIO_CAR_VOLUME);
    flow->HandleReset();
    float d = 0.0f;
    // The expected value is asked of the data layer instead of being written out here, so the test
    // keeps holding if a default is changed.
    ASSERT_TRUE(gTheDALManager.GetDefaultFloat(DAL_OPTIONS_CAR_VOL, d, 0, -1, -1));
    EXPECT_FLOAT_EQ(Float(DAL_OPTIONS_CAR_VOL), d);
    ASSERT_TRUE(gTheDALManager.GetDefaultFloat(DAL_OPTIONS_SOUND_EFFECTS_VOL, d, 0, -1, -1));
    EXPECT_FLOAT_EQ(Float(DAL_OPTIONS_SOUND_EFFECTS_VOL), d);
    // The level is built again, its highlight kept.
    FEAnimMenuLevel *shown = FeMainMenu::Get()->GetCurrentLevel();
    // The level is fetched anew because the reset replaced it. The pointer taken before the reset
    // is not used again from there on.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetHighlightedId(), FEOPTION_OPTIONS_AUDIO_CAR_VOLUME);
    EXPECT_FLOAT_EQ(shown->GetHighlightedValue(), Float(DAL_OPTIONS_CAR_VOL));
}

TEST_F(FEOptionsFlow, TheAssistDialogWritesTheLevelOfThePressedButton) {
    FEOptionsStateManager *flow = Open();
    flow->HandleOptionSelected(FEOPTION_OPTIONS_GAMEPLAY, FEStateManager::PAD_ACCEPT);
    flow->HandleOptionSelected(FEOPTION_OPTIONS_ASSISTS, FEStateManager::PAD_ACCEPT);
    ASSERT_EQ(flow->GetCurState(), FEOptionsStateManager::STATE_DIALOG_SELECT_ASSIST);
    // The dialog is only queued by the state change. The engine has to run once before its screen
    // exists and Get can return it.
    mRig.mEngine.Update(20, 0);
    FEDialogScreen *dialog = FEDialogScreen::Get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetNumButtons(), 3);
    // The button's index is the level written. In this order each press asks for a value different
    // from the one before, so a press that wrote nothing would be caught.
    for (int button : {2, 0, 1}) {
        flow->HandleButtonPressed(FEDialogScreen::GetButtonHash(button));
        EXPECT_EQ(Int(DAL_OPTIONS_ASSIST_LEVEL), button);
    }
}

TEST_F(FEOptionsFlow, TheDisplayConfirmationDeclinesByItselfAfterTenSeconds) {
    // A minimal package: one scroll group gives the screen one slot, which is enough for the
    // resolution row.
    ASSERT_TRUE(mRig.Add({"package FePCOptions.fng", "object Group UNDER_SCROLL_1", "endobject"}));
    ASSERT_NE(mRig.Push("FePCOptions.fng"), nullptr);
    FePCOptions *pc = FePCOptions::mInstance;
    ASSERT_NE(pc, nullptr);
    FEOptionsStateManager *flow = Open();
    flow->HandleOptionSelected(FEOPTION_OPTIONS_AUDIO, FEStateManager::PAD_ACCEPT);
    flow->HandleOption(FEOPTION_RESOLUTION);
    ASSERT_EQ(flow->GetCurState(), FEOptionsStateManager::STATE_PC_OPTIONS);
    // The test reports the screen as built, since it pushed the package itself. After this the
    // resolution is the screen's current row.
    flow->HandleScreenConstructed();
    EXPECT_EQ(pc->GetCurrentDALID(), DAL_PC_DISPLAY_SCREEN_RESOLUTION);
    // Accept does not start the countdown yet. It leads to a warning, and button 1 of that dialog
    // moves on to the timed confirmation.
    flow->HandlePadAccept();
    EXPECT_EQ(flow->GetCurState(), FEOptionsStateManager::STATE_PC_SETTING_WARNING);
    mRig.mEngine.Update(20, 0);
    ASSERT_NE(FEDialogScreen::Get(), nullptr);
    // The clock is set by hand before the button is pressed, because the countdown is measured
    // from the time at that press.
    RealTimer = Timer(1000);
    flow->HandleButtonPressed(FEDialogScreen::GetButtonHash(1));
    ASSERT_EQ(flow->GetCurState(), FEOptionsStateManager::STATE_PC_CONFIRM_SETTING);
    ASSERT_TRUE(flow->IsTimerActive());
    // The timer holds a length, not a deadline: started at 1000 it reads kConfirmTicks and not
    // 1000 + kConfirmTicks.
    EXPECT_EQ(flow->GetTimer().GetPackedTime(), FEOptionsStateManager::kConfirmTicks);
    RealTimer = Timer(1000 + FEOptionsStateManager::kConfirmTicks - 1);
    flow->HandleScreenTick();
    EXPECT_TRUE(flow->IsTimerActive()) << "one tick short of 10 s";
    // The limit is inclusive. With exactly kConfirmTicks gone by, the next tick ends the
    // countdown; with one less it was still running.
    RealTimer = Timer(1000 + FEOptionsStateManager::kConfirmTicks);
    flow->HandleScreenTick();
    EXPECT_FALSE(flow->IsTimerActive()) << "declined at 10 s";
}

// What the tree and the data layer are expected to say about one option. mDefault is a float for
// integer values as well, and mPlainDefault set to false leaves the default out of the comparison.
struct OptionRow {
    eFEStaticTreeOptionId mId;
    int mKind;
    unsigned mLabel;
    int mValueId;
    float mDefault;
    bool mPlainDefault;
};
// The included rows fill the fields by position, so changing the order of OptionRow's members
// means changing the rows too.
constexpr OptionRow kOptionRows[] = {
#include "tests/Frontend/StateManagers/Options/OptionsTableRows.inc"
};

TEST_F(FEOptionsFlow, EachOptionRowMatchesTheTreeAndTheDataLayersDefault) {
    for (const OptionRow &r : kOptionRows) {
        const FETreeDatum *row = nullptr;
        // Takes the first row with this id and ignores later ones that repeat it.
        for (const FETreeDatum &d : FETreeDataTable)
            if (d.mId == r.mId && !row)
                row = &d;
        ASSERT_NE(row, nullptr) << r.mId;
        EXPECT_EQ(row->mStringId, r.mLabel) << r.mId;
        EXPECT_EQ(row->mParam1, r.mKind) << r.mId;
        EXPECT_EQ(row->mData, r.mValueId) << r.mId;
        EXPECT_EQ(FETreeData::GetNodeType(r.mId), r.mKind) << r.mId;
        // Label, kind and value id have been checked by now, so a row without a plain default
        // skips just the default and the list's choices.
        if (!r.mPlainDefault)
            continue;
        // The default is asked for as an integer first and as a float if that fails. An id that
        // answers to neither is reported as a failure.
        int i = -99;
        float f = -99.0f;
        if (gTheDALManager.GetDefaultInt(r.mValueId, i, 0, -1, -1))
            EXPECT_EQ(static_cast<float>(i), r.mDefault) << r.mId;
        else if (gTheDALManager.GetDefaultFloat(r.mValueId, f, 0, -1, -1))
            EXPECT_FLOAT_EQ(f, r.mDefault) << r.mId;
        else
            ADD_FAILURE() << "no default for " << r.mValueId;
        // A list's choices hold its default.
        if (r.mKind == FETreeDataNode::LIST) {
            // The node is handed over to the caller, hence the delete below. The cast to a list
            // node is valid because the row's kind was just found to be LIST.
            FETreeDataNode *node = FETreeData::GetDataNode(r.mId);
            ASSERT_NE(node, nullptr);
            bool found = false;
            // The comparison is exact, so the expected default has to be one of the choices and
            // not merely lie between two of them.
            for (FETreeOptionItem *o : static_cast<FETreeListDataNode *>(node)->mOptions)
                found = found || o->mValue == r.mDefault;
            EXPECT_TRUE(found) << r.mId;
            delete node;
        }
    }
}

} // namespace

namespace {

TEST(FePCOptionsTest, TwoRowGroupsBindTwoSlotsAndARowKnowsItsValue) {
    Controls::Rig rig;
    ASSERT_TRUE(
        rig.Add({"package PcTest.fng", "resource 0 Font 0 C:\\Fonts\\FONT_BODY.ffn",
                 "object Group UNDER_SCROLL_1", "endobject", "object Group UNDER_SCROLL_2", "endobject",
                 "object String SCROLL_DATA_1 resource 0", "  text \"\"", "  buffer 16", "endobject"}));
    ASSERT_NE(rig.Push("PcTest.fng"), nullptr);
    // The screen is built directly on the pushed package. The data must outlive both the screen
    // and the dialog, which are each given its address.
    ScreenConstructorData data{"PcTest.fng", rig.mEngine.PackList.GetFirstPackage(), 0};
    {
        // The inner block ends the screen's life early, so that the destructor can be seen to
        // clear the static instance.
        FePCOptions screen(&data);
        EXPECT_EQ(FePCOptions::mInstance, &screen);
        EXPECT_EQ(screen.GetNumSlots(), 2) << "the third row is not in the package";
        // With no options added there is no current row, and the id reads -1.
        EXPECT_EQ(screen.GetCurrentDALID(), -1);
        screen.AddOption(5080, 0);
        // The first option added becomes the current one without any selection.
        EXPECT_EQ(screen.GetCurrentDALID(), 5080);
        screen.AddOption(5084, 0);
        EXPECT_EQ(screen.GetNumData(), 2);
    }
    EXPECT_EQ(FePCOptions::mInstance, nullptr);
    // Built on the same package data after the screen is gone; it registers itself in an instance
    // pointer of its own.
    FePCControlsDialog dialog(&data);
    EXPECT_EQ(FePCControlsDialog::mInstance, &dialog);
}

} // namespace
