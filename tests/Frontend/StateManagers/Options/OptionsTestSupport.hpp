#pragma once
// What the options tests share: a parent flow that records its children's
// exit points, and a controller that is a pad or a wheel.

#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Input/InputDevice.hpp"

#include <vector>

namespace OptionsTest {

class Parent : public FEStateManager {
public:
    Parent() : FEStateManager(nullptr) {}
    void Start() override {}
    void HandleChildFlowDone(int exitPoint) override { Done.push_back(exitPoint); }
    using FEStateManager::PushChildManager;
    std::vector<int> Done;
};

class FakeDevice : public InputDevice {
public:
    explicit FakeDevice(bool wheel) : mWheel(wheel) {}
    bool IsConnected() override { return true; }
    bool IsWheel() override { return mWheel; }
    void Initialize() override {}
    void PollDevice() override {}
    int GetNumDeviceScalar() override { return 0; }
    void StartVibration() override { ++Pulses; }
    void StopVibration() override {}
    bool mWheel;
    int Pulses = 0;
};

} // namespace OptionsTest
