/*
 * Keeps up to sixteen devices in an array indexed by port and drives them once per update. Update
 * polls the devices first, then compares their new values with the previous ones, checks for
 * unplugged controllers and finally lets the action queues read. The bits of fDisconnected carry
 * the plug state from one check to the next, which is how a change is noticed. Slots may be null,
 * so loops over the array test each one.
 */
#include "Input/IOModule.hpp"

#include "Input/ActionQueue.hpp"
#include "Input/InputDevice.hpp"

IOModule &IOModule::GetIOModule() {
    static IOModule sModule;
    return sModule;
}

// Updating starts disabled, so Update does nothing until EnableUpdating(true) is called.
IOModule::IOModule() : fUpdateEnabled(false), fNumDevices(0), fDevices(), fDisconnected(0) {
    LastTimeDeviceChanged = ActionGetRealTime();
}

IOModule::~IOModule() {
    ReleaseDevices();
}

void IOModule::Initialize() {
    CreateDevices();
}

void IOModule::Release() {
    ReleaseDevices();
}

InputDevice *IOModule::GetDevice(int port) const {
    return (port >= 0 && port < kMaxDevices) ? fDevices[port] : nullptr;
}

bool IOModule::IsUnplugged(int port) const {
    return port >= 0 && port < kMaxDevices && (fDisconnected & (1 << port)) != 0;
}

// On false the caller still owns the device. The count becomes the highest port plus one:
// attaching at port 5 when it is 4 makes it 6 and leaves port 4 null.
bool IOModule::AttachDevice(int port, InputDevice *device) {
    if (port < 0 || port >= kMaxDevices || fDevices[port] || !device) {
        return false;
    }
    fDevices[port] = device;
    if (port >= fNumDevices) {
        fNumDevices = port + 1;
    }
    return true;
}

void IOModule::CreateDevices() {
    // Created once; a second call starts over rather than leak.
    ReleaseDevices();
    for (int port = 0; port < 2; ++port) {
        InputDevice *device = InputDevice::CreateInstance(UCrc32("GameDevice"), port);
        if (device) {
            device->Initialize();
            fDevices[port] = device;
            // Both pads start out marked as disconnected, so the first check that finds a required
            // pad present sees a change and flushes its queues.
            fDisconnected |= 1 << port;
        }
        // The port counts even if creation failed, which keeps ports 0 and 1 for pads. The mouse
        // then gets port 2 and the keyboard 3, or 2 if there is no mouse.
        ++fNumDevices;
    }
    const char *const others[] = {"MouseDevice", "KeyboardDevice"};
    for (const char *name : others) {
        if (fNumDevices >= kMaxDevices) {
            break;
        }
        InputDevice *device = InputDevice::CreateInstance(UCrc32(name), fNumDevices);
        if (device) {
            fDevices[fNumDevices] = device;
            ++fNumDevices;
        }
    }
}

void IOModule::ReleaseDevices() {
    for (int i = 0; i < kMaxDevices; ++i) {
        delete fDevices[i];
        // Clearing the slot lets this run again, as Release followed by the destructor does,
        // without deleting a device twice.
        fDevices[i] = nullptr;
    }
    fNumDevices = 0;
    fDisconnected = 0;
}

void IOModule::Update() {
    if (!fUpdateEnabled) {
        return;
    }
    ActionQueue::BeginRideroFrame();
    // During a replay the devices are neither polled nor read, but the frame is still opened and
    // closed.
    if (!ActionIsReplaying()) {
        PollDevices();
        UpdateAllDevices();
    }
    ActionQueue::EndRideroFrame();
}

void IOModule::PollDevices() {
    for (int i = 0; i < kMaxDevices; ++i) {
        if (fDevices[i]) {
            fDevices[i]->PollDevice();
        }
    }
}

bool IOModule::HaveAnyDevicesChanged() {
    for (int i = 0; i < kMaxDevices; ++i) {
        if (fDevices[i] && fDevices[i]->IsConnected() && fDevices[i]->DeviceHasChanged()) {
            return true;
        }
    }
    return false;
}

void IOModule::UpdateAllDevices() {
    if (HaveAnyDevicesChanged()) {
        LastTimeDeviceChanged = ActionGetRealTime();
    }
    bool unplugged = CheckUnplugged();
    for (ActionQueue *q : ActionQueue::GetList()) {
        // While a required controller is missing, only required queues with a port of 0 or more
        // are still read; the others get no input.
        if (unplugged && !(q->IsRequired() && q->GetPort() >= 0)) {
            continue;
        }
        q->IO_UpdateFromDevice();
    }
}

bool IOModule::CheckUnplugged() {
    int required = 0;
    int unplugged = 0;
    for (ActionQueue *q : ActionQueue::GetList()) {
        InputDevice *device = GetDevice(q->GetPort());
        if (!device || !q->IsRequired() || !q->IsEnabled()) {
            continue;
        }
        int bit = 1 << q->GetPort();
        required |= bit;
        unsigned int m = q->GetControllerTypeMask();
        // The device must have every bit the queue asks for. With m = 6 and a device mask of 2,
        // the result is 2, not 6, so the port counts as unplugged. A mask of 0 accepts any device.
        if (m != 0 && (device->GetControllerTypeMask() & m) != m) {
            unplugged |= bit;
        }
    }
    for (int i = 0; i < kMaxDevices; ++i) {
        if (fDevices[i] && !fDevices[i]->IsConnected()) {
            unplugged |= 1 << i;
        }
    }
    // Only required ports matter. With required = 1 and unplugged = 2, the result is 0 and all are
    // present. The old bits are tested against today's required set, so both answers concern the
    // same ports.
    bool allPresent = (unplugged & required) == 0;
    bool wasPresent = (fDisconnected & required) == 0;
    bool changed = required != 0 && allPresent != wasPresent;
    for (ActionQueue *q : ActionQueue::GetList()) {
        int port = q->GetPort();
        if (!GetDevice(port)) {
            continue;
        }
        if (changed && q->IsEnabled()) {
            q->IO_Flush();
        }
        q->IO_SetConnected((unplugged & (1 << port)) == 0);
    }
    // Values from before the change are zeroed on all devices, so a control held at that moment
    // does not stay held.
    if (changed) {
        for (int i = 0; i < kMaxDevices; ++i) {
            InputDevice *device = fDevices[i];
            if (!device || !device->fCurrentValues) {
                continue;
            }
            int n = device->GetNumDeviceScalar();
            for (int k = 0; k < n; ++k) {
                device->fCurrentValues[k] = 0.0f;
            }
        }
    }
    fDisconnected = unplugged;
    return required != 0 && !allPresent;
}

bool IsJoystickTypeWheel(JoystickPort port) {
    IOModule &io = IOModule::GetIOModule();
    // JOYSTICK_PORT_ALL is 4 and gets no special treatment: with four devices it fails this test.
    if (port < 0 || port >= io.fNumDevices) {
        return false;
    }
    InputDevice *device = io.GetDevice(port);
    return device && device->IsWheel();
}
