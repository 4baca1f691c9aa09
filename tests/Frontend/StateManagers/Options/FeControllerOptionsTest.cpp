// The controller options over the sample package: the lists a pad and a
// wheel get, a wheel plugged in and pulled out while the screen is up, the
// defaults, the exit points, the picture per device and the 17 button rows
// of the chosen preset.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"
#include "tests/Frontend/StateManagers/Options/OptionsTestSupport.hpp"
#include "tests/Frontend/SampleDatabase.hpp"
#include "tests/Support/DALSupport.hpp"

#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEngFrontend.hpp"
#include "Frontend/MenuScreens/Options/FeControllerConfigHashes.hpp"
#include "Frontend/MenuScreens/Options/FeControllerConfigPsx2.hpp"
#include "Frontend/StateManagers/Options/FeControllerOptionsStateManager.hpp"
#include "Input/InputDevice.hpp"
#include "Input/IOModule.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Controls;
using namespace FeControllerConfigHashes;

// Runs the controller options flow and its screen together over process-wide state: the data layer
// holding the options and the input module holding one device per port. The fixture resets both
// around each test, swaps fake devices on a port, and stands in for the engine by building the
// screen that the flow asks for. Tests then change an option or a device, let the flow or a frame
// tick react, and read the result back from the data layer, the lists and the picture. A device
// has to be on its port before the screen opens if the opening itself is to depend on it.
constexpr const char *kPkg = "FEControllerConfig.fng";

using OptionsTest::FakeDevice;
using OptionsTest::Parent;

// Members are destroyed in reverse order, so the parent flow goes before the rig and the rig
// before the database. Keep that order when adding members that refer to one another.
class ControllerOptions : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        ASSERT_TRUE(mDb.Load());
        mProfile = &DALTest::EnsureOptions();
        mProfile->mOptionsSettings.Default();
        ASSERT_TRUE(mRig.AddSample("FeDialog.fng"));
        ASSERT_TRUE(mRig.AddSample("FEControllerConfig.fng"));
        // Empties the ports so that a test sees just the devices it plugs in. Players 0 and 1 are
        // then mapped to ports 0 and 1, which the tests below take for granted.
        IOModule::GetIOModule().ReleaseDevices();
        mRig.mRoot.mCurrControllingPlayer = 0;
        mRig.mRoot.SetPlayersJoystickPort(0, 0);
        mRig.mRoot.SetPlayersJoystickPort(1, 1);
    }
    void TearDown() override {
        // The options outlive the fixture, so a changed preset or vibration setting would
        // otherwise leak into the next test.
        mProfile->mOptionsSettings.Default();
        IOModule::GetIOModule().ReleaseDevices();
    }
    // Swaps whatever sits on the port for a new fake device. The screen is not told: it finds out
    // at its next frame tick or when the flow updates it. The ASSERT leaves just this helper, not
    // the calling test.
    void Plug(int port, bool wheel) {
        IOModule &io = IOModule::GetIOModule();
        if (io.GetDevice(port)) {
            // The old device is deleted here, so whatever is attached must come from new. The slot
            // is cleared at once so that it never holds a dangling pointer.
            delete io.fDevices[port];
            io.fDevices[port] = nullptr;
        }
        ASSERT_TRUE(io.AttachDevice(port, new FakeDevice(wheel)));
    }
    // The flow started with the entry point and its screen built.
    FeControllerOptionsStateManager *Open(int entry = 1) {
        auto *flow = FeControllerOptionsStateManager::CreateInstance(&mParent, entry);
        mParent.PushChildManager(flow, 16);
        // These checks are EXPECT because an ASSERT returns without a value, which a function
        // returning a pointer does not allow.
        EXPECT_EQ(flow->GetNameOfLastScreenPushed(), std::string(kPkg));
        EXPECT_NE(mRig.Push(kPkg), nullptr);
        // The instance is read after the push, since building the package is what creates the
        // screen. A second Open therefore repoints mScreen to the newer screen.
        mScreen = static_cast<FeControllerConfigPsx2 *>(FeControllerConfigConsoleBase::sInstance);
        EXPECT_NE(mScreen, nullptr);
        // Called by hand, after the screen exists, because the test and not the engine built it.
        flow->HandleScreenConstructed();
        return flow;
    }
    static int Int(int id, int player = 0) {
        // A read that leaves v alone comes back as -99, which matches no value the tests expect,
        // so a failed read cannot pass for a setting of 0 or 1.
        int v = -99;
        gTheDALManager.GetInt(id, v, player, -1, -1);
        return v;
    }
    // List 0 is the player, 1 the vibration and 2 the preset. A missing list gives -1, which keeps
    // it apart from one that is there but empty, which gives 0.
    int NumChoices(int list) const {
        FEDropDownWidget *d = mScreen->GetDropDown(list);
        return d ? d->GetNumData() : -1;
    }
    // Writes the data layer directly and so skips what the flow does on a change, such as the
    // pulse in UpdateVibration.
    static void Set(int id, int v, int player = 0) { gTheDALManager.SetInt(id, v, player, -1, -1); }
    SampleDatabase mDb;
    Rig mRig;
    Parent mParent;
    UserProfile *mProfile = nullptr;
    // Borrowed from the screen's own instance pointer; null until Open has run.
    FeControllerConfigPsx2 *mScreen = nullptr;
};

TEST_F(ControllerOptions, APadGetsOffAndOnAndBothPresetsAWheelOnlyOnAndTheFirst) {
    Plug(0, false);
    FeControllerOptionsStateManager *flow = Open();
    EXPECT_EQ(NumChoices(0), 2);
    EXPECT_EQ(NumChoices(1), 2);
    EXPECT_EQ(NumChoices(2), 2);
    EXPECT_EQ(flow->GetNumConfigsListed(), 2);
    // Picks the second preset while a pad allows it, so that the wheel below has a value to push
    // back to 0.
    Set(DAL_OPTIONS_CONTROLLER_CONFIG, 1);
    EXPECT_EQ(mScreen->GetConfig(0, JOYSTICK_PORT1), 1);
    // The same screen for a wheel.
    Plug(0, true);
    // No frame tick is sent here: this call alone has to refill the lists and correct a preset the
    // new device does not offer.
    flow->UpdateControllerConfigScreen();
    EXPECT_EQ(NumChoices(1), 1) << "a wheel's vibration is only on";
    EXPECT_EQ(NumChoices(2), 1) << "a wheel has one preset";
    EXPECT_EQ(mScreen->GetConfig(0, JOYSTICK_PORT1), 0);
    EXPECT_EQ(Int(DAL_OPTIONS_CONTROLLER_CONFIG), 0) << "and it is written as 0";
}

TEST_F(ControllerOptions, AWheelPluggedInSwitchesToTheFirstPresetWithVibrationAndItsPictureAndBack) {
    Plug(0, false);
    // Each setting starts away from what the wheel should force: vibration 0 must become 1, and
    // preset 1, set after opening, must become 0.
    Set(DAL_OPTIONS_RUMBLE_ON, 0);
    Set(DAL_OPTIONS_DRIVE_WITH_ANALOG, 1);
    Open();
    Set(DAL_OPTIONS_CONTROLLER_CONFIG, 1);
    EXPECT_EQ(mScreen->GetControllerTexture(), kPadPictureAnalog);
    Plug(0, true);
    // The tick is where the screen compares the port's device with what it last saw; until then
    // the swap has no effect on the settings.
    mScreen->NotificationMessage(kFrameTick, nullptr, 0, 0);
    EXPECT_EQ(Int(DAL_OPTIONS_CONTROLLER_CONFIG), 0);
    EXPECT_EQ(Int(DAL_OPTIONS_RUMBLE_ON), 1);
    EXPECT_EQ(mScreen->GetControllerTexture(), kWheelPicture);
    EXPECT_TRUE(mScreen->mPlayerHasWheel[0]);
    EXPECT_EQ(mScreen->GetJoyportToRumbleOn(), 0) << "the port itself";
    // Both values are moved off again so that the pad's return has work to do: preset 1 goes to 0
    // and analog 0 goes to 1.
    Set(DAL_OPTIONS_CONTROLLER_CONFIG, 1);
    Set(DAL_OPTIONS_DRIVE_WITH_ANALOG, 0);
    Plug(0, false);
    mScreen->NotificationMessage(kFrameTick, nullptr, 0, 0);
    EXPECT_EQ(Int(DAL_OPTIONS_CONTROLLER_CONFIG), 0);
    EXPECT_EQ(Int(DAL_OPTIONS_DRIVE_WITH_ANALOG), 1);
    EXPECT_EQ(mScreen->GetControllerTexture(), kPadPictureAnalog);
    EXPECT_FALSE(mScreen->mPlayerHasWheel[0]);
}

TEST_F(ControllerOptions, ThePictureFollowsTheDeviceAndTheAnalogSetting) {
    Plug(0, false);
    Open();
    Set(DAL_OPTIONS_DRIVE_WITH_ANALOG, 0);
    // The picture is worked out from the current device and setting on each call, so no tick is
    // needed between the changes.
    EXPECT_EQ(mScreen->CalcControllerTextureToLoad(0, 0), kPadPictureDigital);
    Set(DAL_OPTIONS_DRIVE_WITH_ANALOG, 1);
    EXPECT_EQ(mScreen->CalcControllerTextureToLoad(0, 0), kPadPictureAnalog);
    EXPECT_STREQ(mScreen->GetPlatCButtonLabel(0), "CButton_%d");
    EXPECT_STREQ(mScreen->GetPlatButtonLabel(0), "BUTTON_%d");
    Plug(0, true);
    EXPECT_EQ(mScreen->CalcControllerTextureToLoad(0, 0), kWheelPicture) << "a wheel of no known type";
    EXPECT_STREQ(mScreen->GetPlatCButtonLabel(0), "CButton_%d");
    // Everyone's port and a player without one resolve to ports 0 and 1.
    mRig.mRoot.SetPlayersJoystickPort(0, JOYSTICK_PORT_ALL);
    mRig.mRoot.SetPlayersJoystickPort(1, -1);
    EXPECT_EQ(mScreen->GetResolvedJoystickPortForPlayer(0), 0);
    EXPECT_EQ(mScreen->GetResolvedJoystickPortForPlayer(1), 1);
}

TEST_F(ControllerOptions, RestoringTheDefaultsTurnsVibrationOnForAWheelAndTakesTheDefaultForAPad) {
    Plug(0, false);
    FeControllerOptionsStateManager *flow = Open();
    int rumble = -1;
    // The default is read from the data layer rather than written down here, so the test holds
    // whichever way the default lies.
    ASSERT_TRUE(gTheDALManager.GetDefaultInt(DAL_OPTIONS_RUMBLE_ON, rumble, 0, -1, -1));
    // Stores the opposite of the default; a restore that did nothing would then be caught.
    Set(DAL_OPTIONS_RUMBLE_ON, rumble ? 0 : 1);
    Set(DAL_OPTIONS_CONTROLLER_CONFIG, 1);
    flow->DefaultConfigSelections();
    EXPECT_EQ(Int(DAL_OPTIONS_RUMBLE_ON), rumble);
    int config = -1;
    ASSERT_TRUE(gTheDALManager.GetDefaultInt(DAL_OPTIONS_CONTROLLER_CONFIG, config, 0, -1, -1));
    EXPECT_EQ(Int(DAL_OPTIONS_CONTROLLER_CONFIG), config);
    Plug(0, true);
    // For a wheel the restore has to give 1 whatever the pad's default is, so it starts from 0.
    Set(DAL_OPTIONS_RUMBLE_ON, 0);
    flow->DefaultConfigSelections();
    EXPECT_EQ(Int(DAL_OPTIONS_RUMBLE_ON), 1);
    EXPECT_EQ(flow->GetVibrationSelected(), 1);
}

TEST_F(ControllerOptions, BackExitsWithZeroWhenNothingChangedAndOneAfterAChange) {
    Plug(0, false);
    FeControllerOptionsStateManager *flow = Open();
    EXPECT_TRUE(flow->OptionsDidNotChange());
    // Change is judged by comparing values with those at the opening, not by a flag set on each
    // edit: preset 0 to 1 counts as a change, and back to 0 does not.
    flow->UpdateConfig(1);
    EXPECT_FALSE(flow->OptionsDidNotChange());
    flow->UpdateConfig(0);
    EXPECT_TRUE(flow->OptionsDidNotChange()) << "changed back";
    // Flips the stored vibration, whichever it is, so that exactly one setting differs when the
    // flow is left.
    flow->UpdateVibration(Int(DAL_OPTIONS_RUMBLE_ON) ? 0 : 1);
    const Played p = Play([&] { flow->HandlePadBack(); });
    EXPECT_GE(p.Count, 1) << "the back sound";
    EXPECT_EQ(flow->GetExitPoint(), 1);
    EXPECT_EQ(mParent.Done, (std::vector<int>{1}));
    // The new flow takes the already changed vibration as its starting point, so leaving it
    // untouched reports 0. Done keeps both exit points in order.
    auto *second = FeControllerOptionsStateManager::CreateInstance(&mParent, 1);
    mParent.PushChildManager(second, 16);
    second->HandlePadBack();
    EXPECT_EQ(second->GetExitPoint(), 0);
    EXPECT_EQ(mParent.Done, (std::vector<int>{1, 0}));
}

TEST_F(ControllerOptions, EntryPointZeroKeepsThePlayerListClosed) {
    Plug(0, false);
    FeControllerOptionsStateManager *flow = Open(0);
    EXPECT_FALSE(flow->CanSelectPlayer());
    ASSERT_EQ(mScreen->GetCurDropDown(), 0);
    // With entry point 0 an accept on list 0 must leave the flow browsing instead of opening the
    // list.
    flow->HandlePadAccept();
    EXPECT_EQ(flow->GetCurState(), FeControllerOptionsStateManager::STATE_BROWSING);
    // The vibration list opens and its choice is taken.
    mScreen->FinishedLoadingTexture_Callback(mScreen);
    mScreen->NotificationMessage(PAD_RIGHT, nullptr, 0, 0);
    ASSERT_EQ(mScreen->GetCurDropDown(), 1);
    flow->HandlePadAccept();
    EXPECT_EQ(flow->GetCurState(), FeControllerOptionsStateManager::STATE_VIBRATION_LIST);
    // Back has two meanings: with a list open it closes the list, and only while browsing does it
    // end the flow.
    flow->HandlePadBack();
    EXPECT_EQ(flow->GetCurState(), FeControllerOptionsStateManager::STATE_BROWSING) << "back closes the list";
    Open(1);
    EXPECT_EQ(mScreen->GetCurDropDown(), 0);
}

TEST_F(ControllerOptions, APictureThatNeverArrivesDropsOnlyThePadAndLeavesTheFlowExitable) {
    Plug(0, false);
    FeControllerOptionsStateManager *flow = Open();
    ASSERT_TRUE(mScreen->IsLoadingImage()) << "nothing streams the picture in here";
    EXPECT_FALSE(FE::Object::FindObject(kPkg, kPicture1)->Flags == 0) << "hidden while it loads";
    mScreen->NotificationMessage(PAD_RIGHT, nullptr, 0, 0);
    EXPECT_EQ(mScreen->GetCurDropDown(), 0) << "pad dropped";
    // Swapping the device while the picture is pending shows that the loading gate holds back pad
    // messages but lets ticks through.
    Plug(0, true);
    mScreen->NotificationMessage(kFrameTick, nullptr, 0, 0);
    EXPECT_TRUE(mScreen->mPlayerHasWheel[0]) << "the tick still arrives";
    flow->HandlePadAccept();
    EXPECT_EQ(flow->GetCurState(), FeControllerOptionsStateManager::STATE_BROWSING);
    flow->HandlePadBack();
    EXPECT_EQ(mParent.Done, (std::vector<int>{1})) << "the flow ended (the wheel changed the settings)";
    // The picture arriving shows it.
    FeControllerConfigConsoleBase::FinishedLoadingTexture_Callback(mScreen);
    EXPECT_FALSE(mScreen->IsLoadingImage());
    // Bit 0 is the one that hides an object. It is tested alone because the other flags are of no
    // interest here.
    EXPECT_EQ(FE::Object::FindObject(kPkg, kPicture1)->Flags & 1u, 0u);
}

TEST_F(ControllerOptions, EachOfTheSeventeenRowsShowsTheGlyphAndActionOfThePreset) {
    // Gives text to five actions only. Label hashes are made with bStringHash, while the package's
    // objects below are found with FEHashUpper; the two are not interchangeable.
    std::vector<LanguageWriter::Label> labels;
    for (const char *name : {"CTRL_GAMEACTION_GAS", "CTRL_GAMEACTION_BRAKE", "CTRL_GAMEACTION_NOS",
                             "CTRL_CAMERAACTION_CHANGE", "CTRL_GAMEACTION_HANDBRAKE"})
        labels.push_back(LanguageWriter::MakeLabel(bStringHash(name), u"An action"));
    Texts texts(labels);
    Plug(0, false);
    FeControllerOptionsStateManager *flow = Open();
    for (int config : {0, 1}) {
        flow->UpdateConfig(config);
        int named = 0;
        for (int i = 0; i < FeControllerConfigConsoleBase::kNumButtons; ++i) {
            // Rows count from 0 but the package names count from 1: row 0 is CButton_1 with
            // BUTTON_1, and row 16 is CButton_17 with BUTTON_17.
            const std::string action = "CButton_" + std::to_string(i + 1);
            const std::string glyph = "BUTTON_" + std::to_string(i + 1);
            FEString *s = FE::String::FindString(kPkg, FEHashUpper(action.c_str()));
            FEImage *g = FE::Image::FindImage(kPkg, FEHashUpper(glyph.c_str()));
            ASSERT_NE(s, nullptr) << action;
            ASSERT_NE(g, nullptr) << glyph;
            // The expected hash comes from the lookup function itself, so this checks that each
            // row is wired to its own entry, not that the preset table is right.
            unsigned expected = FindButtonNameHashForFEString(config, i, JOYSTICK_PORT1);
            // Two cases show the no-action label: a row the lookup has no name for, and the sixth
            // row of the second preset whatever the lookup says.
            if (expected == 0 || (config == 1 && i == 5))
                expected = kNoAction;
            EXPECT_EQ(s->LabelHash, expected) << config << " " << i;
            EXPECT_EQ(g->Handle, FindButtonTextureForLanguage(i)) << i;
            named += s->LabelHash != kNoAction;
        }
        // Guards against an empty pass: if the lookup gave 0 for each row, all the comparisons
        // above would still hold.
        EXPECT_GE(named, 3) << "the preset's actions are named, config " << config;
    }
}

} // namespace

namespace {

// A data layer whose presets never wrap back to the first.
class EndlessPresets : public DALInterface {
public:
    // Sits in the options slot and passes every id but the preset on to the interface it replaced.
    explicit EndlessPresets(DALInterface *previous)
        : DALInterface(DAL_INTERFACE_OPTIONS), mPrevious(previous) {}
    bool GetInt(int id, int &out, int i1, int i2, int i3) override {
        if (id != DAL_OPTIONS_CONTROLLER_CONFIG)
            return mPrevious->GetInt(id, out, i1, i2, i3);
        out = mConfig;
        return true;
    }
    bool SetInt(int id, int value, int i1, int i2, int i3) override {
        if (id != DAL_OPTIONS_CONTROLLER_CONFIG)
            return mPrevious->SetInt(id, value, i1, i2, i3);
        mConfig = value;
        return true;
    }
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override {
        if (id != DAL_OPTIONS_CONTROLLER_CONFIG)
            return mPrevious->IncrementInt(id, amount, i1, i2, i3);
        // The value just grows, so a loop that steps through presets until it is back at its start
        // would not end without a limit of its own.
        mConfig += amount;
        return true;
    }
    // Not owned; also kept so that the test can put it back in the slot.
    DALInterface *mPrevious;
    int mConfig = 0;
};

TEST_F(ControllerOptions, APresetListThatNeverWrapsStopsAtEightAndVibrationPulsesThePort) {
    // Attached directly rather than through Plug, because the test needs the pointer to read the
    // pulse count later.
    auto *pad = new FakeDevice(false);
    ASSERT_TRUE(IOModule::GetIOModule().AttachDevice(0, pad));
    FeControllerOptionsStateManager *flow = Open();
    EndlessPresets endless(gTheDALManager.mInterfaces[DAL_INTERFACE_OPTIONS]);
    gTheDALManager.mInterfaces[DAL_INTERFACE_OPTIONS] = &endless;
    flow->UpdateControllerConfigScreen();
    gTheDALManager.mInterfaces[DAL_INTERFACE_OPTIONS] = endless.mPrevious;
    EXPECT_EQ(flow->GetNumConfigsListed(), FeControllerOptionsStateManager::kMaxConfigs);
    EXPECT_EQ(NumChoices(2), FeControllerOptionsStateManager::kMaxConfigs);
    // Switching vibration on gives the shown player's pad a pulse; off does not.
    mScreen->NotificationMessage(kFrameTick, nullptr, 0, 0);
    // Off comes first, so that the call after it is a real switch from 0 to 1 and the count can be
    // seen to go from 0 to 1.
    flow->UpdateVibration(0);
    EXPECT_EQ(pad->Pulses, 0);
    flow->UpdateVibration(1);
    EXPECT_EQ(pad->Pulses, 1);
}

} // namespace
