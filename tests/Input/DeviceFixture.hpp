/*
 * Runs the input module against virtual joysticks. A test attaches one, calls StartInput, moves
 * controls, runs Frames and drains a queue to see which actions came out. The module asks the
 * fixture's own game state about the world, and the test sets the answers directly in its fields.
 * TearDown takes things apart from the module downwards, with SDL last.
 */
#pragma once
// A headless SDL with virtual pads and wheels, the input module's devices
// built on it, and a game state the test controls.

#include "InputTestSupport.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "Host/pad/libpad.hpp"
#include "Host/wheel/liblgdev.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/GameDevice.hpp"
#include "Input/IOModule.hpp"
#include "Input/InputGameState.hpp"
#include "Input/SteeringWheelDevice.hpp"

#include <map>

class TestGameState : public IInputGameState {
public:
    bool IsRacing() override { return mRacing; }
    bool IsPaused() override { return false; }
    // Port 0 is the only one that can be required, and only once the test sets the flag.
    bool IsRequiredJoy(int port) override { return mRequireJoy && port == 0; }
    bool ShouldPauseInput() override { return false; }
    bool AnyRacerStartingOrRacing() override { return mRacing; }
    bool AnyRacerRacing() override { return mRacing; }
    float GetWorldTime() override { return mWorldTime; }
    bool GetObjectVelocity(HSIMABLE h, UMath::Vector3 &v) override {
        auto it = mVelocities.find(h);
        // An object without an entry has no velocity: the call fails and v is left alone. An
        // object at rest therefore needs an explicit zero entry.
        if (it == mVelocities.end()) {
            return false;
        }
        v = it->second;
        return true;
    }
    // Presence of the key decides, not the stored bool, so an entry set to false still counts as a
    // vehicle.
    bool IsVehicle(HSIMABLE h) override { return mVehicles.count(h) != 0; }

    bool mRacing = false;
    bool mRequireJoy = false;
    float mWorldTime = 0.0f;
    std::map<HSIMABLE, UMath::Vector3> mVelocities;
    std::map<HSIMABLE, bool> mVehicles;
};

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TestSupport::StartHeadlessSDL(), 0) << SDL_GetError();
        InputSetGameState(&mGame);
        ActionSetRecorder(nullptr);
        HostPad_ClearMotorRecord();
    }
    void TearDown() override {
        IOModule &io = IOModule::GetIOModule();
        // Updating stops before the devices are released, and the joysticks are closed while SDL
        // is still running.
        io.EnableUpdating(false);
        io.ReleaseDevices();
        SteeringWheelDevice::ShutdownWheelSupport();
        HostWheel_Shutdown();
        for (SDL_Joystick *j : mOpened) {
            SDL_JoystickClose(j);
        }
        mOpened.clear();
        // The game state is a member of the fixture and is destroyed with it, so the module must
        // not keep the pointer.
        InputSetGameState(nullptr);
        SDL_Quit();
    }
    // A virtual pad or wheel, opened so the test can move its controls.
    SDL_Joystick *Attach(SDL_JoystickType type, int axes, int buttons, int hats) {
        // Returns a device index, or a negative number on failure. Indices shift as devices come
        // and go, so the opened handle is what the tests keep.
        int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick *j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr);
        mOpened.push_back(j);
        return j;
    }
    SDL_Joystick *AttachPad() {
        SDL_Joystick *j = TestSupport::AttachVirtualPad();
        EXPECT_NE(j, nullptr) << SDL_GetError();
        mOpened.push_back(j);
        return j;
    }
    void Detach(SDL_Joystick *j) {
        // Detaching needs the current device index, which is looked up here by the instance id
        // that stays with the joystick. The handle remains in mOpened and is closed in TearDown.
        SDL_JoystickID id = SDL_JoystickInstanceID(j);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }
    // Builds the module's devices and runs frames until the pads settle.
    void StartInput() {
        IOModule &io = IOModule::GetIOModule();
        io.Initialize();
        io.EnableUpdating(true);
        Frames(10);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            IOModule::GetIOModule().Update();
        }
    }
    static std::vector<ActionData> Drain(ActionQueue &q) {
        std::vector<ActionData> out;
        while (!q.IsEmpty()) {
            // Copied out before the pop, which gives up the queue's slot.
            out.push_back(*q.GetAction());
            q.PopAction();
        }
        return out;
    }
    // Finds the first, that is the oldest, action with this id. Without a match the value is not
    // written and keeps what an earlier call put there.
    static bool Has(const std::vector<ActionData> &a, int id, float *value = nullptr) {
        for (const ActionData &d : a) {
            if (d.id == id) {
                if (value) {
                    *value = d.data;
                }
                return true;
            }
        }
        return false;
    }
    // Null when the port has no device or one of another kind.
    GameDevice *Pad(int port) { return dynamic_cast<GameDevice *>(IOModule::GetIOModule().GetDevice(port)); }

    TestGameState mGame;
    std::vector<SDL_Joystick *> mOpened;
};
