/*
 * Runs the input library against a virtual SDL joystick, so no real controller is needed. Creating
 * the interface offers its devices to a callback, which stores them for the tests to look up by
 * port. Each update polls the devices and queues events, which the fixture drains into a vector.
 * Motor commands are checked through a record kept by the host pad layer. SDL must be running
 * before the interface is created, and the interface goes before SDL does.
 */
#include "Host/pad/libpad.hpp"
#include "Support/VirtualPadSupport.hpp"
#include "ovurcore/input/OvurInputImp.hpp"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

using namespace OvurInput;

namespace {

std::vector<Device *> gOffered;

int Keep(Device *d, void *, Interface *) {
    gOffered.push_back(d);
    return 1;
}

class CoreInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TestSupport::StartHeadlessSDL(), 0);
        // The list is global, and its pointers belong to the interface of the previous test.
        gOffered.clear();
        HostPad_ClearMotorRecord();
    }
    void TearDown() override {
        if (mInterface) {
            // Release returns the references left, so the loop also copes with a test that took
            // extra ones.
            while (mInterface->Release() > 0) {
            }
            mInterface = nullptr;
        }
        EXPECT_EQ(gInterface, nullptr);
        if (mPad) {
            SDL_JoystickClose(mPad);
        }
        SDL_Quit();
    }
    // The argument is the number of effect slots, which lets a test run with a single one.
    void Create(int effects = 2) {
        ConfigOptions o;
        o.mpEnumDevicesCallback = Keep;
        o.mEventQueueSize = 32;
        o.mMaxNumEffects = effects;
        mInterface = Interface::CreateInstance(o);
        ASSERT_NE(mInterface, nullptr);
    }
    void AttachPad() {
        mPad = TestSupport::AttachVirtualPad(&mPadIndex);
        ASSERT_GE(mPadIndex, 0);
    }
    Device *Pad(int port) {
        for (Device *d : gOffered) {
            if (d->mInfo.mType == Device::TYPE_PAD && d->mInfo.mPortNum == port) {
                return d;
            }
        }
        return nullptr;
    }
    // Events of one update.
    std::vector<Event> Update() {
        // Drains the queue completely, so the next call sees only its own events. They are copied
        // because GetEvent returns a pointer, not an event of the caller's own.
        mInterface->Update();
        std::vector<Event> out;
        while (Event *e = mInterface->GetEvent()) {
            out.push_back(*e);
        }
        return out;
    }
    static int Count(const std::vector<Event> &events, Device *d, Event::Type type) {
        int n = 0;
        for (const Event &e : events) {
            n += (e.mpDevice == d && e.mType == type) ? 1 : 0;
        }
        return n;
    }

    Interface *mInterface = nullptr;
    SDL_Joystick *mPad = nullptr;
    int mPadIndex = -1;
};

} // namespace

TEST(EventQueue, HoldsOneLessThanItsSize) {
    EventQueue q(32);
    for (int i = 0; i < 32; ++i) {
        Event e;
        e.mObjectIndex = i;
        q.AddEvent(e);
    }
    int n = 0;
    int last = -1;
    while (Event *e = q.GetEvent()) {
        last = e->mObjectIndex;
        ++n;
    }
    // Of the events 0 to 31, the first 31 are kept and number 31 is dropped; the older ones are
    // not overwritten.
    EXPECT_EQ(n, 31);
    EXPECT_EQ(last, 30) << "events beyond the room are dropped";
    Event e;
    q.AddEvent(e);
    q.Clear();
    EXPECT_EQ(q.GetEvent(), nullptr);
}

TEST_F(CoreInput, OneInterfaceCountedByReference) {
    Create();
    ConfigOptions o;
    // A second CreateInstance returns the existing interface without adding a reference: the
    // AddRef below gives 2, not 3.
    EXPECT_EQ(Interface::CreateInstance(o), mInterface);
    EXPECT_EQ(mInterface->AddRef(), 2);
    EXPECT_EQ(mInterface->Release(), 1);
    // Two pads and this host's keyboard were offered.
    ASSERT_NE(Pad(0), nullptr);
    ASSERT_NE(Pad(1), nullptr);
    EXPECT_NE(mInterface->GetKeyboard(), nullptr);
    EXPECT_EQ(mInterface->GetMouse(), nullptr);
    EXPECT_EQ(Pad(0)->mInfo.mControllerID, CONTROLLER_TYPENOTCONNECTED);
}

TEST_F(CoreInput, PadConnectsAfterModeDetectionAndDisconnectsOnce) {
    Create();
    Device *pad = Pad(0);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(Count(Update(), pad, Event::TYPE_CONNECTED), 0) << "nothing plugged in";
    AttachPad();
    int connected = 0;
    int frames = 0;
    // The mode changes are spread over several updates. frames ends as the number of updates used,
    // including the one that connected, and 12 is the limit before the test gives up.
    for (; frames < 12 && connected == 0; ++frames) {
        connected = Count(Update(), pad, Event::TYPE_CONNECTED);
    }
    ASSERT_EQ(connected, 1);
    EXPECT_GT(frames, 3) << "digital, then analogue, then pressure mode";
    EXPECT_EQ(pad->mInfo.mControllerID, CONTROLLER_TYPEDUALSHOCK2);
    EXPECT_TRUE(pad->mCapabilities.mAttached);
    EXPECT_TRUE(pad->mCapabilities.mForceFeedback);
    EXPECT_EQ(Count(Update(), Pad(1), Event::TYPE_CONNECTED), 0);

    SDL_JoystickSetVirtualButton(mPad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(mPad, SDL_CONTROLLER_BUTTON_START, 1);
    // The axis runs from -32768 to 32767, so -16384 lies a quarter of the way up: about 64 of 255.
    SDL_JoystickSetVirtualAxis(mPad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -16384); // a quarter
    SDL_JoystickSetVirtualAxis(mPad, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    Update();
    std::vector<Event> ev = Update();
    const PadData &d = pad->GetData()->mPad;
    EXPECT_EQ(d.mButtons[10], 255) << "cross: full pressure";
    EXPECT_EQ(d.mButtons[3], 255) << "start";
    EXPECT_NEAR(d.mButtons[15], 64, 1) << "R2: the trigger's pressure";
    EXPECT_EQ(d.mButtons[8], 0);
    EXPECT_EQ(d.mDirection[1].mY, 0) << "right stick up";
    // An untouched stick rests at 128, the middle of 0 to 255.
    EXPECT_EQ(d.mDirection[0].mX, 128);

    SDL_JoystickClose(mPad);
    // Cleared so that TearDown does not close the joystick a second time.
    mPad = nullptr;
    SDL_JoystickDetachVirtual(mPadIndex);
    int disconnected = 0;
    // Summing over three updates shows that the event marks the change and is not repeated while
    // the pad stays away.
    for (int i = 0; i < 3; ++i) {
        disconnected += Count(Update(), pad, Event::TYPE_DISCONNECTED);
    }
    EXPECT_EQ(disconnected, 1);
    EXPECT_EQ(pad->mInfo.mControllerID, CONTROLLER_TYPENOTCONNECTED);
    EXPECT_EQ(pad->GetData()->mPad.mButtons[10], 0) << "data cleared";
}

TEST_F(CoreInput, EffectsDriveTheMotors) {
    Create(1);
    AttachPad();
    // Effects need a connected pad, so this allows as many updates as the detection limit in the
    // connection test.
    for (int i = 0; i < 12; ++i) {
        Update();
    }
    Device *pad = Pad(0);
    ASSERT_EQ(pad->mInfo.mControllerID, CONTROLLER_TYPEDUALSHOCK2);
    EXPECT_EQ(Pad(1)->CreateEffect(nullptr), nullptr) << "no pad there";
    Effect::Info info;
    info.mMagnitudeLeft = 200;
    info.mMagnitudeRight = 1;
    Effect *e = pad->CreateEffect(&info);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetStatus(), Effect::STATUS_STOPPED);
    e->Start();
    HostPadMotorRecord m = HostPad_GetMotorRecord(0);
    EXPECT_EQ(m.LargeMotor, 200) << "left magnitude: large motor";
    EXPECT_EQ(m.SmallMotor, 1);
    // Changing a playing effect takes SetInfo alone, with no second Start.
    info.mMagnitudeLeft = 90;
    e->SetInfo(&info);
    EXPECT_EQ(HostPad_GetMotorRecord(0).LargeMotor, 90) << "re-sent while playing";
    e->Stop();
    EXPECT_EQ(HostPad_GetMotorRecord(0).LargeMotor, 0);
    EXPECT_EQ(e->GetStatus(), Effect::STATUS_STOPPED);
    // The only slot is taken again by the same pad.
    Effect *again = pad->CreateEffect(&info);
    EXPECT_EQ(again, e);
}
