/*
 * Drives the pads, their vibration and the USB keyboard. Ps2Interface starts the pad library,
 * builds the effect table, then makes the devices and offers them to the options' callback. On an
 * update, a pad runs UpdateControllerBuf, a phase machine that identifies the controller over
 * several frames and then reads its raw bytes into mCntrlbuff; Update compares those with mData
 * and queues an event for each difference. Effects live in the interface's table and pads borrow
 * them, so pads must go before the table, and both before scePadEnd.
 */
#include "Host/keyboard/Keyboard.hpp"
#include "Host/pad/libpad.hpp"
#include "ovurcore/input/OvurInputImp.hpp"

#include <cstring>
#include <new>

namespace OvurInput {

bool gIOPMtapInitialized = false;
bool gAlwaysUseAnalog = true;
// Maps bytes of the actuator data to motors: byte 0 drives actuator 0, byte 1 drives actuator 1,
// and 0xFF leaves a byte unassigned.
const unsigned char gAct_Align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
int (*gpInitMTap)() = nullptr;
int (*gpMTapPortOpen)(int port) = nullptr;
int (*gpMTapPortClose)(int port) = nullptr;
// Creation hooks are read once, in the Ps2Interface constructor, so they must be set before it
// runs. A null hook means no such device.
DeviceImp *(*gpCreatePs2KeyboardDevice)(InterfaceImp *iface, int port, int slot) = CreateHostKeyboardDevice;
DeviceImp *(*gpCreatePs2MouseDevice)(InterfaceImp *iface, int port, int slot) = nullptr;

namespace {

// Phases of UpdateControllerBuf. The Req phases wait for the answer to a request sent in the phase
// before them. A pad that first reports mode 4 and then 7 can pass through 0, 40, 41, 10, 0, 70,
// 71, 99.
enum {
    kPhaseStart = 0,
    kPhaseModeWait = 10,
    kPhaseAnalog = 40,
    kPhaseAnalogReq = 41,
    kPhasePressure = 70,
    kPhasePressureReq = 71,
    kPhaseReady = 99,
};

// Constructs an object in library memory with the alignment its type demands, which Ps2Pad needs
// for its 64-byte members. The arguments are passed by value. Returns null when memory runs out.
template <class T, class... A> T *Make(const char *name, A... args) {
    void *p = AllocateMemSize(name, sizeof(T), static_cast<int>(alignof(T)));
    return p ? new (p) T(args...) : nullptr;
}

} // namespace

Ps2Device::Ps2Device(InterfaceImp *iface, int port, int slot)
    : mpInterface(iface), mPortNum(port), mSlotNum(slot) {
    mInfo.mPlatform = PLATFORM_PS2;
    mInfo.mPortNum = port;
    mInfo.mSlotNum = slot;
}

// Pads.

Ps2Pad::Ps2Pad(InterfaceImp *iface, int port, int slot)
    : Ps2Device(iface, port, slot), mCntrlbuff(), mInitialized(false), mPadBuffer(), mpEffect(nullptr) {
    mInfo.mType = TYPE_PAD;
    mInfo.mJoypadID = port + 2 * slot;
    mInfo.mControllerID = CONTROLLER_TYPENOTCONNECTED;
    if (iface) {
        iface->RegisterDevice(this);
    }
}

Ps2Pad::~Ps2Pad() {
    // The motors are stopped while the port is still open, and the slot is given back so another
    // pad can take it.
    if (mpEffect) {
        mpEffect->Stop();
        mpEffect->ReleaseEffect();
        mpEffect = nullptr;
    }
    if (mInitialized) {
        scePadPortClose(mPortNum, mSlotNum);
    }
    if (mpInterface) {
        mpInterface->UnRegisterDevice(this);
    }
}

void Ps2Pad::ClearData() {
    std::memset(&mData.mPad, 0, sizeof(mData.mPad));
    // Sticks rest at their centre.
    for (AXES &a : mData.mPad.mDirection) {
        a.mX = 128;
        a.mY = 128;
        a.mZ = 0;
    }
}

void Ps2Pad::SetCapabilities() {
    // Derived from the type alone, so this must run again whenever the type changes.
    int type = mCntrlbuff.type;
    mCapabilities.mAttached = type != CONTROLLER_TYPENOTCONNECTED ? 1u : 0u;
    mCapabilities.mForceFeedback = type >= CONTROLLER_TYPEDUALSHOCK ? 1u : 0u;
    mCapabilities.mNumDigitalButtons = type >= CONTROLLER_TYPESTANDARD ? 16 : 0;
    mCapabilities.mNumAnalogButtons = type == CONTROLLER_TYPEDUALSHOCK2 ? 12 : 0;
}

// Advances at most one phase per call and never waits. Type is written when a phase settles it, so
// Update reports no new controller while identification is still running. A disconnect restarts it
// from any phase.
void Ps2Pad::UpdateControllerBuf() {
    CONTROLLER &c = mCntrlbuff;
    int state = scePadGetState(mPortNum, mSlotNum);
    if (state == PAD_STATE_DISCONNECTED) {
        c.type = CONTROLLER_TYPENOTCONNECTED;
        c.phase = kPhaseStart;
        return;
    }
    bool ready = state == PAD_STATE_FINDING || state == PAD_STATE_STABLE;
    switch (c.phase) {
    case kPhaseStart: {
        if (!ready) {
            break;
        }
        int id = scePadInfoMode(mPortNum, mSlotNum, PAD_MODE_CURID, 0);
        int ext = scePadInfoMode(mPortNum, mSlotNum, PAD_MODE_CUREXID, 0);
        c.term_id = static_cast<uint8_t>(id);
        c.extid = static_cast<uint8_t>(ext);
        // The extended id picks the path: 4 has its actuators set up and may be switched to
        // analog, 7 is checked for pressure buttons, other positive values are unsupported.
        // Without an extended id, a plain id of 4 is a standard pad.
        if (ext == 4) {
            c.phase = kPhaseAnalog;
        } else if (ext == 7) {
            c.phase = kPhasePressure;
        } else if (ext > 0) {
            c.type = CONTROLLER_TYPEUNSUPPORTED;
            c.phase = kPhaseReady;
        } else {
            c.type = id == 4 ? CONTROLLER_TYPESTANDARD : CONTROLLER_TYPEUNSUPPORTED;
            c.phase = kPhaseReady;
        }
        break;
    }
    // After a mode switch the controller may report another id, so identification starts over once
    // the request is no longer busy.
    case kPhaseModeWait:
        if (state != PAD_STATE_EXECCMD && scePadGetReqState(mPortNum, mSlotNum) != PAD_REQ_BUSY) {
            c.phase = kPhaseStart;
        }
        break;
    case kPhaseAnalog:
        if (state != PAD_STATE_STABLE) {
            break;
        }
        // With -1 this asks for the number of actuators; a pad without any is treated as a
        // standard one.
        if (scePadInfoAct(mPortNum, mSlotNum, -1, 0) <= 0) {
            c.type = CONTROLLER_TYPESTANDARD;
            // When the request is not accepted, the phase stays the same and the next call tries
            // again.
            c.phase = kPhaseReady;
        } else if (scePadSetActAlign(mPortNum, mSlotNum, gAct_Align) == 1) {
            c.phase = kPhaseAnalogReq;
        }
        break;
    case kPhaseAnalogReq: {
        int req = scePadGetReqState(mPortNum, mSlotNum);
        if (req == PAD_REQ_FAILED) {
            c.phase = kPhaseAnalog;
        } else if (req == PAD_REQ_COMPLETE) {
            if (!gAlwaysUseAnalog) {
                c.type = CONTROLLER_TYPEDUALSHOCK;
                c.phase = kPhaseReady;
            } else if (scePadSetMainMode(mPortNum, mSlotNum, 1, 3) == 1) {
                c.phase = kPhaseModeWait;
            } else {
                c.phase = kPhaseAnalog;
            }
        }
        break;
    }
    case kPhasePressure:
        if (state != PAD_STATE_STABLE) {
            break;
        }
        if (scePadInfoPressMode(mPortNum, mSlotNum) != 1) {
            c.type = CONTROLLER_TYPEDUALSHOCKANALOG;
            c.phase = kPhaseReady;
        } else if (scePadEnterPressMode(mPortNum, mSlotNum) == 1) {
            c.phase = kPhasePressureReq;
        }
        break;
    case kPhasePressureReq: {
        int req = scePadGetReqState(mPortNum, mSlotNum);
        if (req == PAD_REQ_FAILED) {
            c.phase = kPhasePressure;
        } else if (req == PAD_REQ_COMPLETE) {
            c.type = CONTROLLER_TYPEDUALSHOCK2;
            c.phase = kPhaseReady;
        }
        break;
    }
    case kPhaseReady: {
        if (!ready) {
            break;
        }
        unsigned char data[kPadReadBytes];
        int n = scePadRead(mPortNum, mSlotNum, data);
        // Needs the status byte, the id byte and the two button bytes; a nonzero status means the
        // read holds no valid data, and the old state is kept.
        if (n < 4 || n > kPadReadBytes || data[0] != 0) {
            break;
        }
        // The controller sends 0 for a pressed button, so the word is inverted: bytes 0xFF and
        // 0xBF give 0x0040, one button down.
        c.DigitalButtonFlags = static_cast<uint16_t>(~((data[2] << 8) | data[3]));
        // Halfwords after the button word, never more than the stick and
        // pressure bytes, never more than were read.
        int count = 2 * (data[1] & 0x0F) - 2;
        if (count > 16) {
            count = 16;
        }
        if (count > n - 4) {
            count = n - 4;
        }
        // Cleared first so that a shorter report leaves no old pressures behind. An id byte of
        // 0x79 gives 2 * 9 - 2 = 16 bytes, 0x73 gives 4 and 0x41 gives 0.
        std::memset(c.StickInfo, 0, sizeof(c.StickInfo));
        if (count > 0) {
            std::memcpy(c.StickInfo, data + 4, static_cast<size_t>(count));
        }
        // The first report after a connect just records the id byte. A later difference means the
        // controller changed its mode, so it is identified again.
        if (data[1] != c.id) {
            bool first = c.id == 0;
            c.id = data[1];
            if (!first) {
                c.phase = kPhaseStart;
            }
        }
        break;
    }
    default:
        c.phase = kPhaseStart;
        break;
    }
}

// Opens the port on the first call and retries on later ones if that fails. After that it turns
// the difference between the controller bytes and mData into events; unchanged values queue
// nothing.
bool Ps2Pad::Update() {
    if (!mInitialized) {
        if (scePadPortOpen(mPortNum, mSlotNum, mPadBuffer) != 1) {
            return false;
        }
        UpdateControllerBuf();
        SetCapabilities();
        // Centres the sticks before the first comparison.
        ClearData();
        mInitialized = true;
    }
    Event e;
    e.mpDevice = this;
    e.mTimestamp = ITimer::GetTime();
    UpdateControllerBuf();
    int type = mCntrlbuff.type;
    // mControllerID remembers the type last reported, so a change is reported once.
    if (type != mInfo.mControllerID) {
        mInfo.mControllerID = type;
        SetCapabilities();
        if (type == CONTROLLER_TYPENOTCONNECTED) {
            ClearData();
            // Lets the next controller's first report count as a first one. Held buttons were
            // cleared without release events; the disconnect event covers them.
            mCntrlbuff.id = 0;
        }
        e.mType = type == CONTROLLER_TYPENOTCONNECTED ? Event::TYPE_DISCONNECTED : Event::TYPE_CONNECTED;
        e.mObject = Event::OBJECT_UNKNOWN;
        e.mObjectIndex = 0;
        mpInterface->AddEvent(e);
    }
    if (type == CONTROLLER_TYPENOTCONNECTED || type == CONTROLLER_TYPEUNSUPPORTED) {
        return true;
    }
    uint16_t bits = mCntrlbuff.DigitalButtonFlags;
    int *buttons = mData.mPad.mButtons;
    // These four have no pressure byte, so they are 0 or 255 on every pad type. Their position
    // here is their index in mButtons.
    const uint16_t digital[4] = {PAD_SELECT, PAD_L3, PAD_R3, PAD_START};
    for (int i = 0; i < 4; ++i) {
        int v = (bits & digital[i]) ? 255 : 0;
        if (v != buttons[i]) {
            buttons[i] = v;
            e.mType = v ? Event::TYPE_PRESSED : Event::TYPE_RELEASED;
            e.mObject = Event::OBJECT_BUTTON;
            e.mObjectIndex = i;
            mpInterface->AddEvent(e);
        }
    }
    // A standard pad sends no stick bytes, so its sticks keep their centre values.
    if (type != CONTROLLER_TYPESTANDARD) {
        const uint8_t *s = mCntrlbuff.StickInfo;
        AXES &right = mData.mPad.mDirection[1];
        AXES &left = mData.mPad.mDirection[0];
        if (right.mX != s[0] || right.mY != s[1]) {
            right.mX = s[0];
            right.mY = s[1];
            e.mType = Event::TYPE_CHANGE;
            e.mObject = Event::OBJECT_DIRECTIONRIGHT;
            e.mObjectIndex = 1;
            mpInterface->AddEvent(e);
        }
        if (left.mX != s[2] || left.mY != s[3]) {
            left.mX = s[2];
            left.mY = s[3];
            e.mType = Event::TYPE_CHANGE;
            e.mObject = Event::OBJECT_DIRECTIONLEFT;
            e.mObjectIndex = 0;
            mpInterface->AddEvent(e);
        }
    }
    // Same order as the pressure bytes, so one index serves StickInfo[4 + i] and buttons[4 + i];
    // changing it would mix up the buttons.
    const uint16_t order[12] = {PAD_RIGHT, PAD_LEFT,   PAD_UP, PAD_DOWN, PAD_TRIANGLE, PAD_CIRCLE,
                                PAD_CROSS, PAD_SQUARE, PAD_L1, PAD_R1,   PAD_L2,       PAD_R2};
    for (int i = 0; i < 12; ++i) {
        int v =
            type == CONTROLLER_TYPEDUALSHOCK2 ? mCntrlbuff.StickInfo[4 + i] : ((bits & order[i]) ? 255 : 0);
        int &b = buttons[4 + i];
        if (v != b) {
            // Decided before b takes the new value: 0 to 120 is a press, 120 to 200 a change, 200
            // to 0 a release.
            e.mType = b == 0 ? Event::TYPE_PRESSED : (v == 0 ? Event::TYPE_RELEASED : Event::TYPE_CHANGE);
            b = v;
            e.mObject = Event::OBJECT_BUTTON;
            e.mObjectIndex = 4 + i;
            mpInterface->AddEvent(e);
        }
    }
    return true;
}

Effect *Ps2Pad::CreateEffect(Effect::Info *info) {
    if (!mInitialized || !mCapabilities.mAttached || !mCapabilities.mForceFeedback) {
        return nullptr;
    }
    // A pad has at most one effect. Giving up the old one first frees its slot, so a table of one
    // entry is enough to replace it.
    if (mpEffect) {
        mpEffect->Stop();
        mpEffect->ReleaseEffect();
        mpEffect = nullptr;
    }
    // Relies on the owner being a Ps2Interface, because the cast is not checked.
    Ps2Interface *iface = static_cast<Ps2Interface *>(mpInterface);
    Ps2Effect *effect = iface ? iface->GetUnusedEffectSlot() : nullptr;
    if (!effect) {
        return nullptr;
    }
    effect->Init(this, info);
    mpEffect = effect;
    return effect;
}

// Effects.

Ps2Effect::~Ps2Effect() {
    // Slots that are not playing send nothing to the pad library.
    if (mPlaying) {
        Stop();
    }
}

bool Ps2Effect::Init(Device *device, Info *info) {
    EffectImp::Init(device, info);
    std::memset(mActuators, 0, sizeof(mActuators));
    // Must come before SetInfo, which would otherwise send the new strengths to the pad at once.
    // The effect stays silent until Start.
    mPlaying = false;
    Ps2Device *d = static_cast<Ps2Device *>(device);
    mPort = d ? d->mPortNum : 0;
    mSlot = d ? d->mSlotNum : 0;
    return SetInfo(&mInfo);
}

bool Ps2Effect::SetInfo(Info *info) {
    if (!info) {
        return false;
    }
    mInfo = *info;
    mMagLeft = info->mMagnitudeLeft;
    mMagRight = info->mMagnitudeRight;
    // Limits a magnitude to one byte, so 300 becomes 255 and -5 becomes 0. mInfo keeps the values
    // as given.
    auto byte = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    mActuators[1] = byte(mMagLeft);
    mActuators[0] = byte(mMagRight);
    // A running effect changes strength immediately; a stopped one picks it up at the next Start.
    if (mPlaying) {
        scePadSetActDirect(mPort, mSlot, mActuators);
    }
    return true;
}

bool Ps2Effect::Start() {
    scePadSetActDirect(mPort, mSlot, mActuators);
    mPlaying = true;
    mStatus = STATUS_PLAYING;
    return true;
}

bool Ps2Effect::Stop() {
    // Sends zeros from a local array and leaves mActuators alone, so Start resumes with the same
    // strengths.
    const unsigned char zero[6] = {0, 0, 0, 0, 0, 0};
    scePadSetActDirect(mPort, mSlot, zero);
    mPlaying = false;
    mStatus = STATUS_STOPPED;
    return true;
}

// The interface.

Ps2Interface::Ps2Interface(const ConfigOptions &options) : InterfaceImp(options), mpEffectTable(nullptr) {
    gIOPModulePath = options.mIOPModulePath ? options.mIOPModulePath : "host0:IOP\\";
    // Must precede the pads, whose updates open ports in this library.
    scePadInit(0);
    int slots = 1;
    if (gpInitMTap && gpMTapPortOpen) {
        gIOPMtapInitialized = gpInitMTap() != 0;
        if (gIOPMtapInitialized) {
            gpMTapPortOpen(0);
            gpMTapPortOpen(1);
            // With the multitap started, both ports get four slots, which makes 8 pads instead of
            // 2.
            slots = 4;
        }
    }
    if (options.mMaxNumEffects > 0) {
        void *p = AllocateMemSize("OvurInput::Ps2Effect",
                                  sizeof(Ps2Effect) * static_cast<size_t>(options.mMaxNumEffects), 16);
        // Without memory the table stays null and CreateEffect returns null, while the pads still
        // work.
        if (p) {
            mpEffectTable = static_cast<Ps2Effect *>(p);
            for (int i = 0; i < options.mMaxNumEffects; ++i) {
                new (&mpEffectTable[i]) Ps2Effect();
            }
        }
    }
    // The device has already registered itself when the callback sees it, so a refused one is
    // taken out of the table before it is destroyed. gInterface is not set yet; the callback must
    // use the interface it is passed.
    auto offer = [this, &options](DeviceImp *d) {
        if (!d) {
            return;
        }
        int keep = options.mpEnumDevicesCallback
                       ? options.mpEnumDevicesCallback(d, options.mEnumDevicesCallbackUserData, this)
                       : 1;
        if (keep <= 0) {
            UnRegisterDevice(d);
            d->~DeviceImp();
            FreeMemSize(d, 0);
        }
    };
    for (int port = 0; port < 2; ++port) {
        for (int slot = 0; slot < slots; ++slot) {
            offer(Make<Ps2Pad>("OvurInput::Ps2Pad", static_cast<InterfaceImp *>(this), port, slot));
        }
    }
    if (gpCreatePs2KeyboardDevice) {
        offer(gpCreatePs2KeyboardDevice(this, 0, 0));
    }
    if (gpCreatePs2MouseDevice) {
        offer(gpCreatePs2MouseDevice(this, 0, 0));
    }
}

Ps2Interface::~Ps2Interface() {
    // Pads release their effects first.
    DestroyDevices();
    if (mpEffectTable) {
        for (int i = 0; i < mOptions.mMaxNumEffects; ++i) {
            mpEffectTable[i].~Ps2Effect();
        }
        FreeMemSize(mpEffectTable, sizeof(Ps2Effect) * static_cast<size_t>(mOptions.mMaxNumEffects));
        mpEffectTable = nullptr;
    }
    // The ports are closed after the pads that use them are gone.
    if (gIOPMtapInitialized && gpMTapPortClose) {
        gpMTapPortClose(0);
        gpMTapPortClose(1);
        gIOPMtapInitialized = false;
    }
    scePadEnd();
}

bool Ps2Interface::Update() {
    // Refreshes the host's pad state before the devices read it in the base class's Update.
    HostPad_Update();
    return InterfaceImp::Update();
}

// Finds a free slot but does not claim it; Init sets mInUse, so it must follow before another
// search.
Ps2Effect *Ps2Interface::GetUnusedEffectSlot() {
    for (int i = 0; mpEffectTable && i < mOptions.mMaxNumEffects; ++i) {
        if (!mpEffectTable[i].mInUse) {
            return &mpEffectTable[i];
        }
    }
    return nullptr;
}

// The USB keyboard.

namespace {

// Feeds host key events into the library as button events, with the usage code as index. Key state
// is kept in mData between updates, so only presses and releases alter it.
class HostKeyboardDevice : public Ps2Device {
public:
    HostKeyboardDevice(InterfaceImp *iface, int port, int slot) : Ps2Device(iface, port, slot) {
        mInfo.mType = TYPE_KEYBOARD;
        // Also tells the destructor whether there is a keyboard to shut down.
        mCapabilities.mAttached = HostKeyboard_Init() ? 1u : 0u;
        mCapabilities.mNumDigitalButtons = 256;
        if (iface) {
            iface->RegisterDevice(this);
        }
    }
    ~HostKeyboardDevice() override {
        if (mpInterface) {
            mpInterface->UnRegisterDevice(this);
        }
        if (mCapabilities.mAttached) {
            HostKeyboard_Shutdown();
        }
    }
    bool Update() override {
        // Must run first, since the loop below reads the events it gathers.
        HostKeyboard_Update();
        Event e;
        e.mpDevice = this;
        e.mTimestamp = ITimer::GetTime();
        e.mObject = Event::OBJECT_BUTTON;
        for (int i = 0; i < HostKeyboard_NumEvents(); ++i) {
            const HostKeyEvent *k = HostKeyboard_GetEvent(i);
            mData.mKeyboard.mKeys[k->UsageCode] = k->Pressed ? 1 : 0;
            e.mType = k->Pressed ? Event::TYPE_PRESSED : Event::TYPE_RELEASED;
            e.mObjectIndex = k->UsageCode;
            e.mVirtKey = k->UsageCode;
            e.mASCIIKey = static_cast<unsigned char>(k->Character);
            e.mKeyState = k->Pressed ? 1 : 0;
            mpInterface->AddEvent(e);
        }
        return true;
    }
    // Keys outside the 256-entry table read as not pressed.
    int GetKeyState(unsigned int key) override { return key < 256 ? mData.mKeyboard.mKeys[key] : 0; }
};

} // namespace

DeviceImp *CreateHostKeyboardDevice(InterfaceImp *iface, int port, int slot) {
    return Make<HostKeyboardDevice>("OvurInput::Keyboard", iface, port, slot);
}

} // namespace OvurInput
