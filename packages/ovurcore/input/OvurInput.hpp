/*
 * Declares what a game sees of the input library. A caller fills ConfigOptions, creates the
 * Interface, calls its Update once a frame and then takes events until GetEvent returns null.
 * Current state can also be read from a Device through GetData, and vibration is driven through an
 * Effect obtained from the device.
 */
#pragma once
// The core library's platform-neutral view of controllers: one interface
// owning the devices, per-device data and vibration effects, and a
// per-frame queue of connection, press, release and change events.

#include "Nokra/bAllocator.hpp"

#include <cstdint>

namespace OvurInput {

enum Platform {
    PLATFORM_PC = 0,
    PLATFORM_PS2 = 1,
    PLATFORM_XBOX = 2,
    PLATFORM_GC = 3,
};

// The order matters: pads compare with >=, so types from CONTROLLER_TYPEDUALSHOCK upwards count as
// having vibration.
enum CONTROLLER_TYPE {
    CONTROLLER_TYPENOTCONNECTED = 0,
    CONTROLLER_TYPEUNSUPPORTED = 1,
    CONTROLLER_TYPESTANDARD = 2,
    CONTROLLER_TYPEDUALSHOCK = 3,
    CONTROLLER_TYPEDUALSHOCKANALOG = 4,
    CONTROLLER_TYPEDUALSHOCK2 = 5,
};

class Device;
class Interface;

class Effect {
public:
    enum Status {
        STATUS_STOPPED = 0,
        STATUS_PLAYING = 1,
    };
    struct Info {
        // Strengths are limited to 0..255 when a pad effect takes them over.
        int mMagnitudeLeft = 255;
        int mMagnitudeRight = 0;
    };

    virtual ~Effect() {}
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual Status GetStatus() = 0;
    virtual Device *GetDevice() = 0;
    virtual bool GetInfo(Info *info) = 0;
    virtual bool SetInfo(Info *info) = 0;
};

struct AXES {
    int mX;
    int mY;
    int mZ;
};

struct PadData {
    AXES mDirection[2]; // left stick, right stick; raw 0..255
    // Pads fill 0..3 with select, L3, R3, start, and 4..15 with right, left, up, down, triangle,
    // circle, cross, square, L1, R1, L2, R2. Values run from 0 (up) to 255.
    int mButtons[64];
};

struct KeyboardData {
    uint8_t mKeys[256];
};

struct MouseData {
    int mX;
    int mY;
    int mZ;
    int mButtons[8];
};

// Which member is valid follows from the device's mInfo.mType.
union DeviceData {
    PadData mPad;
    KeyboardData mKeyboard;
    MouseData mMouse;
};

class Device {
public:
    enum Type {
        TYPE_UNKNOWN = 0,
        TYPE_KEYBOARD = 1,
        TYPE_MOUSE = 2,
        TYPE_PAD = 3,
    };
    struct DeviceInfo {
        Platform mPlatform;
        Type mType;
        // Port + 2 * slot for pads, so port 1 with slot 2 is 5.
        int mJoypadID;
        // For pads, the CONTROLLER_TYPE last reported through an event.
        int mControllerID;
        int mPortNum;
        int mSlotNum;
    };
    struct Capabilities {
        int mNumDigitalButtons;
        int mNumAnalogButtons;
        unsigned int mAttached : 1;
        unsigned int mForceFeedback : 1;
    };

    Device();
    virtual ~Device() {}
    virtual const DeviceData *GetData() { return &mData; }
    virtual bool Acquire() { return false; }
    virtual bool Release() { return false; }
    virtual bool Update() { return false; }
    virtual Effect *CreateEffect(Effect::Info *) { return nullptr; }
    virtual Effect *GetEffect() { return nullptr; }
    virtual int GetKeyState(unsigned int) { return 0; }

    DeviceInfo mInfo;
    Capabilities mCapabilities;
    DeviceData mData;
};

class Event {
public:
    enum Type {
        TYPE_CONNECTED = 0,
        TYPE_DISCONNECTED = 1,
        TYPE_PRESSED = 2,
        TYPE_RELEASED = 3,
        TYPE_CHANGE = 4,
    };
    enum Object {
        OBJECT_UNKNOWN = 0,
        OBJECT_BUTTON = 1,
        OBJECT_MDIRECTION = 2,
        OBJECT_DIRECTIONLEFT = 3,
        OBJECT_DIRECTIONRIGHT = 4,
    };

    Device *mpDevice = nullptr;
    Type mType = TYPE_CONNECTED;
    Object mObject = OBJECT_UNKNOWN;
    // Index into mButtons for a pad button, into mDirection for a stick, or the usage code for a
    // keyboard key.
    int mObjectIndex = 0;
    uint32_t mTimestamp = 0;
    int mVirtKey = 0;
    int mASCIIKey = 0;
    int mKeyState = 0;
};

typedef int (*EnumDevicesCallback)(Device *device, void *userData, Interface *iface);

struct ConfigOptions {
    Qiv::Allocator::IAllocator *mAllocator = nullptr;
    const char *mIOPModulePath = nullptr;
    // Called for a device while the interface is being built. A result of 0 or less destroys that
    // device, so its pointer must not be kept; null keeps them all.
    EnumDevicesCallback mpEnumDevicesCallback = nullptr;
    void *mEnumDevicesCallbackUserData = nullptr;
    // Ring slots, of which one stays unreadable: 32 hold 31 events.
    int mEventQueueSize = 32;
    // Effects shared by the pads; with 0, CreateEffect returns null.
    int mMaxNumEffects = 0;
};

class Interface {
public:
    static Interface *CreateInstance(const ConfigOptions &options);

    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual bool Update() = 0;
    virtual Device *GetPad() = 0;
    virtual Device *GetMouse() = 0;
    virtual Device *GetKeyboard() = 0;
    virtual Event *GetEvent() = 0;
    virtual ~Interface() {}
};

// Memory of the library comes from the allocator of the options.
void SetAllocator(Qiv::Allocator::IAllocator *allocator);
void ReleaseAllocator();
void *AllocateMemSize(const char *name, size_t size, int alignment);
// The size goes to the allocator's Free and is unused when memory came from bMalloc. Null is
// ignored.
void FreeMemSize(void *p, size_t size);

namespace ITimer {
uint32_t GetTime();
}

} // namespace OvurInput
