#pragma once
// The single owner of the input devices: polls them each frame, watches for
// unplugged required controllers and lets every action queue turn its
// device's changes into actions.

#include "Input/ActionRecorder.hpp"

class InputDevice;

// int: ports are range-checked against the devices as this type.
enum JoystickPort : int {
    JOYSTICK_PORT_NONE = -1,
    JOYSTICK_PORT1 = 0,
    JOYSTICK_PORT2 = 1,
    JOYSTICK_PORT3 = 2,
    JOYSTICK_PORT4 = 3,
    JOYSTICK_PORT_ALL = 4,
};

class IOModule {
public:
    enum { kMaxDevices = 16 };

    static IOModule &GetIOModule();

    void Initialize();
    void Release();
    void EnableUpdating(bool enable) { fUpdateEnabled = enable; }
    void Update();
    void UpdateAllDevices();
    bool CheckUnplugged();
    void PollDevices();
    bool HaveAnyDevicesChanged();
    void CreateDevices();
    void ReleaseDevices();

    int GetNumDevices() const { return fNumDevices; }
    // The device at a port, or null (also for ports out of range).
    InputDevice *GetDevice(int port) const;
    bool IsUnplugged(int port) const;
    bool MultitapConnected() const { return false; }
    Timer GetLastTimeAnyInputRecieved() const { return LastTimeDeviceChanged; }
    // Puts a device at a port; the module owns it from then on. False when
    // the port is out of range or taken.
    bool AttachDevice(int port, InputDevice *device);

    bool fUpdateEnabled;
    int fNumDevices;
    InputDevice *fDevices[kMaxDevices];
    int fDisconnected;
    Timer LastTimeDeviceChanged;

    IOModule();
    ~IOModule();
    IOModule(const IOModule &) = delete;
    IOModule &operator=(const IOModule &) = delete;
};

bool IsJoystickTypeWheel(JoystickPort port);
