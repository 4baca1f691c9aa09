/*
 * Lays out the objects behind the public interface. InterfaceImp owns the devices and the event
 * queue, and Ps2Interface adds a table of effects that pads borrow. Devices add themselves to the
 * table when constructed and push their events through the interface's AddEvent. Pads keep the raw
 * controller state in CONTROLLER, apart from the DeviceData that callers read.
 */
#pragma once
// The library's shared implementation: the event ring, the device table and
// the console's pads, effects and (on this host) the USB keyboard.

#include "ovurcore/input/OvurInput.hpp"

namespace OvurInput {

class InterfaceImp;

// A ring with one writer end and one reader end. mpHead is the next slot to write, mpTail the next
// to read, and equal pointers mean empty. It has no locking, so both ends belong on one thread.
class EventQueue {
public:
    struct Slot {
        Event mEvent;
        Slot *mpNext;
    };

    explicit EventQueue(int size);
    ~EventQueue();
    EventQueue(const EventQueue &) = delete;
    EventQueue &operator=(const EventQueue &) = delete;

    // Writes at the head; when the ring is full the newest unread slot is overwritten.
    void AddEvent(const Event &e);
    Event *GetEvent();
    // Drops unread events by moving the reader up to the writer; the slots keep their old
    // contents.
    void Clear() { mpTail = mpHead; }

    int mQueueSize;
    Slot *mpQueue;
    Slot *mpHead;
    Slot *mpTail;
};

class DeviceImp : public Device {
public:
    DeviceImp() {}
};

class Ps2Device : public DeviceImp {
public:
    Ps2Device(InterfaceImp *iface, int port, int slot);

    InterfaceImp *mpInterface;
    int mPortNum;
    int mSlotNum;
};

class InterfaceImp : public Interface {
public:
    enum { kMaxDevices = 32 };

    explicit InterfaceImp(const ConfigOptions &options);
    ~InterfaceImp() override;

    int AddRef() override { return ++mRefcount; }
    int Release() override;
    bool Update() override;
    Device *GetPad() override { return mpPad; }
    Device *GetMouse() override { return mpMouse; }
    Device *GetKeyboard() override { return mpKeyboard; }
    Event *GetEvent() override { return mpEventQueue ? mpEventQueue->GetEvent() : nullptr; }

    bool RegisterDevice(DeviceImp *device);
    void UnRegisterDevice(DeviceImp *device);
    void AddEvent(const Event &e) {
        if (mpEventQueue) {
            mpEventQueue->AddEvent(e);
        }
    }
    void DestroyDevices();

    ConfigOptions mOptions;
    int mRefcount;
    // Entries 0 to mNumDevices - 1 are in use without gaps; removal can change their order.
    DeviceImp *mDevices[kMaxDevices];
    int mNumDevices;
    Device *mpMouse;
    Device *mpKeyboard;
    // The pad registered last, not a list; null once that pad is unregistered, even if others
    // remain.
    Device *mpPad;
    EventQueue *mpEventQueue;
};

class EffectImp : public Effect {
public:
    EffectImp() : mpDevice(nullptr), mStatus(STATUS_STOPPED), mInUse(false) {}
    virtual bool Init(Device *device, Info *info);
    virtual void ReleaseEffect() { mInUse = false; }
    Device *GetDevice() override { return mpDevice; }
    bool GetInfo(Info *info) override;

    Info mInfo;
    Device *mpDevice;
    Status mStatus;
    // Marks a table slot as taken. It is cleared by ReleaseEffect, not by Stop, so a stopped
    // effect still belongs to its pad.
    bool mInUse;
};

class Ps2Effect : public EffectImp {
public:
    Ps2Effect() : mPlaying(false), mMagLeft(0), mMagRight(0), mPort(0), mSlot(0), mActuators() {}
    ~Ps2Effect() override;
    bool Init(Device *device, Info *info) override;
    bool Start() override;
    bool Stop() override;
    Status GetStatus() override { return mPlaying ? STATUS_PLAYING : STATUS_STOPPED; }
    bool SetInfo(Info *info) override;

    bool mPlaying;
    int mMagLeft;
    int mMagRight;
    int mPort;
    int mSlot;
    // Bytes sent to the pad: 0 holds the right magnitude, 1 the left, and the rest stay 0.
    unsigned char mActuators[6];
};

struct CONTROLLER {
    // A CONTROLLER_TYPE. It changes when identification ends or the pad is unplugged, and keeps
    // its old value in between.
    uint8_t type;
    uint8_t id;
    uint8_t extid;
    uint8_t term_id;
    // Step of the identification in UpdateControllerBuf; 0 starts it again.
    uint8_t phase;
    uint8_t asyncVBlankDelay;
    uint8_t Motor[2];
    uint16_t DigitalButtonFlags;
    uint16_t eventDigitalButtonFlags;
    // Bytes 0..3 are right X, right Y, left X, left Y; 4..15 are button pressures. Bytes that were
    // not received are 0.
    uint8_t StickInfo[20];
};
static_assert(sizeof(CONTROLLER) == 32);

class alignas(64) Ps2Pad : public Ps2Device {
public:
    Ps2Pad(InterfaceImp *iface, int port, int slot);
    ~Ps2Pad() override;
    bool Update() override;
    Effect *CreateEffect(Effect::Info *info) override;
    Effect *GetEffect() override { return mpEffect; }

    void UpdateControllerBuf();
    void SetCapabilities();
    void ClearData();

    CONTROLLER mCntrlbuff;
    bool mInitialized;
    // Handed to scePadPortOpen, so the port must be closed before the pad's memory is freed.
    alignas(64) unsigned char mPadBuffer[256];
    EffectImp *mpEffect;
};

class Ps2Interface : public InterfaceImp {
public:
    explicit Ps2Interface(const ConfigOptions &options);
    ~Ps2Interface() override;
    bool Update() override;
    Ps2Effect *GetUnusedEffectSlot();

    // Raw block of mOptions.mMaxNumEffects constructed effects, or null. Pads hold pointers into
    // it, so it must outlive them.
    Ps2Effect *mpEffectTable;
};

extern Interface *gInterface;
extern Qiv::Allocator::IAllocator *gAllocator;
extern const char *gIOPModulePath;
extern bool gIOPMtapInitialized;
extern bool gAlwaysUseAnalog;
extern const unsigned char gAct_Align[6];
extern int (*gpInitMTap)();
extern int (*gpMTapPortOpen)(int port);
extern int (*gpMTapPortClose)(int port);
extern DeviceImp *(*gpCreatePs2KeyboardDevice)(InterfaceImp *iface, int port, int slot);
extern DeviceImp *(*gpCreatePs2MouseDevice)(InterfaceImp *iface, int port, int slot);

// The USB keyboard of this host; the creation hook above points to it.
DeviceImp *CreateHostKeyboardDevice(InterfaceImp *iface, int port, int slot);

} // namespace OvurInput
