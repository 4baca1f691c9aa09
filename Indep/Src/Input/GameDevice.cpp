/*
 * Reads pads, keyboard and wheel into each device's scalars and drives the pads' vibration. The
 * first GameDevice starts the input library and the last one releases it; in between, the devices
 * share the per-slot arrays below. Polling device 0 pumps the library for all slots, after which
 * each device copies its own slot, so device 0 has to be polled first for the others to see fresh
 * data. For feedback, BeginUpdate clears the waves, the Update methods raise them, and UpdatePads
 * runs the state and pushes it to the pad's effect.
 */
#include "Input/GameDevice.hpp"

#include "Generated/AttribSys/simsurface.hpp"
#include "Input/IOModule.hpp"
#include "Input/InputGameState.hpp"
#include "Input/SteeringWheelDevice.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bTicker.hpp"
#include "ovurcore/input/OvurInput.hpp"

#include <cmath>
#include <cstring>

// Null outside the lifetime of the devices, and also when the library could not be created.
OvurInput::Interface *inputsys = nullptr;
OvurInput::Device *input_devices[kNumPadSlots];
OvurInput::Effect *input_effects[kNumPadSlots];
bool input_connected[kNumPadSlots];
// Time left of a StartVibration, in the unit of UpdatePads' dt. While it is above 0, the slot's
// effect state is neither pushed nor run.
float input_buzz[kNumPadSlots];
InputEffectState effect_states[kNumPadSlots];
// Key states by row: entry k belongs to device_infos[kFirstPadRow + k].
float PS2Keys[30];
// Ticker of the last poll; 0 means there has been none.
unsigned int pad_ticker = 0;
int GameDevice::mCount = 0;

namespace {

OvurInput::Device *gKeyboard = nullptr;
// A pad has been connected in that slot since the pads started.
static bool gPadSeen[kNumPadSlots];
OvurInput::Device *gMouse = nullptr;

// Rows 0 to 7 are the stick directions: two sticks, two axes, two directions each.
constexpr int kFirstPadRow = 8;
constexpr int kNumKeyRows = 30;

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}

bool IsPadDevice(const OvurInput::Device *d) {
    return d && d->mInfo.mType == OvurInput::Device::TYPE_PAD;
}

// A surface's wave record of one channel, sampled at key k.
bool SampleWave(const Attrib::Gen::simsurface &surface, Attrib::Key key, int channel, float k,
                float &frequency, float &amplitude, float &offset) {
    // A missing record counts as all zeros, which the width test below rejects, so the channel
    // stays silent.
    const void *p = surface.GetAttributePointer(key, static_cast<uint32_t>(channel));
    FFBWaveRecord r;
    if (p) {
        std::memcpy(&r, p, sizeof(r));
    } else {
        std::memset(&r, 0, sizeof(r));
    }
    // The three outputs are not written on this path, so a caller may use them only after a true
    // result.
    if (k < r.Threshold_A || r.Threshold_B <= r.Threshold_A) {
        return false;
    }
    // With thresholds of 0.2 and 0.6, a key of 0.4 gives t = 0.5, halfway between the A and B
    // values. Keys above Threshold_B hold the B values.
    float t = (k - r.Threshold_A) / (r.Threshold_B - r.Threshold_A);
    if (t > 1.0f) {
        t = 1.0f;
    }
    frequency = r.Frequency_A + (r.Frequency_B - r.Frequency_A) * t;
    amplitude = r.Amplitude_A + (r.Amplitude_B - r.Amplitude_A) * t;
    offset = r.Offset_A + (r.Offset_B - r.Offset_A) * t;
    return true;
}

// Channels whose threshold is not reached keep what earlier calls of the same update put there.
void RaiseWaves(EffectWave *waves, const Attrib::Gen::simsurface &surface, Attrib::Key key, float k) {
    for (int c = 0; c < CHANNEL_MAX; ++c) {
        float f, a, o;
        if (SampleWave(surface, key, c, k, f, a, o)) {
            waves[c].Raise(f, a, o);
        }
    }
}

float SurfaceFloat(const Attrib::Gen::simsurface &surface, Attrib::Key key) {
    const void *p = surface.GetAttributePointer(key, 0);
    // A missing attribute reads as 0.
    float v = 0.0f;
    if (p) {
        std::memcpy(&v, p, sizeof(v));
    }
    return v;
}

float Length(const UMath::Vector3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

UMath::Vector3 Sub(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return UMath::Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

} // namespace

// The pad layer.

bool IsPadSupported(const OvurInput::Device &device) {
    return device.mInfo.mControllerID == OvurInput::CONTROLLER_TYPEDUALSHOCK2;
}

int MyEnumDeviceCallback(OvurInput::Device *device, void *, OvurInput::Interface *) {
    if (!device) {
        return 1;
    }
    const OvurInput::Device::DeviceInfo &info = device->mInfo;
    if (info.mType == OvurInput::Device::TYPE_KEYBOARD && info.mPortNum == 0 && info.mSlotNum == 0) {
        gKeyboard = device;
    } else if (info.mType == OvurInput::Device::TYPE_MOUSE && info.mPortNum == 0 && info.mSlotNum == 0) {
        gMouse = device;
    } else if (info.mType == OvurInput::Device::TYPE_PAD && info.mPortNum >= 0 && info.mPortNum < 2 &&
               info.mSlotNum >= 0 && info.mSlotNum < 4) {
        // Port 1, slot 2 gives index 5; the checks above keep the result within 0 to 7. UpdatePads
        // has to use the same formula to find the device again.
        int slot = info.mPortNum + 2 * info.mSlotNum;
        input_devices[slot] = device;
        // An unsupported pad keeps its device entry but never counts as connected here.
        input_connected[slot] = IsPadSupported(*device) ? device->mCapabilities.mAttached != 0 : false;
    }
    return 1;
}

// The arrays are cleared before the library is created, because MyEnumDeviceCallback fills them;
// clearing them afterwards would lose the devices found.
void InitPads() {
    for (int i = 0; i < kNumPadSlots; ++i) {
        input_devices[i] = nullptr;
        input_effects[i] = nullptr;
        input_connected[i] = false;
        gPadSeen[i] = false;
        input_buzz[i] = 0.0f;
        effect_states[i] = InputEffectState();
    }
    for (float &k : PS2Keys) {
        k = 0.0f;
    }
    pad_ticker = 0;
    gKeyboard = nullptr;
    gMouse = nullptr;
    OvurInput::ConfigOptions options;
    options.mAllocator = gMemoryAllocator;
    options.mIOPModulePath = nullptr;
    options.mpEnumDevicesCallback = MyEnumDeviceCallback;
    options.mEnumDevicesCallbackUserData = nullptr;
    options.mEventQueueSize = 32;
    options.mMaxNumEffects = 8;
    inputsys = OvurInput::Interface::CreateInstance(options);
    if (inputsys) {
        inputsys->Update();
    }
    SteeringWheelDevice::InitWheelSupport();
}

// Needs the devices that InitPads found. A pad that connects later gets its effect from the event
// loop in UpdatePads.
void InitEffects() {
    for (int i = 0; i < kNumPadSlots; ++i) {
        input_effects[i] = nullptr;
        if (IsPadDevice(input_devices[i]) && input_connected[i]) {
            OvurInput::Effect::Info info;
            info.mMagnitudeLeft = 0;
            info.mMagnitudeRight = 0;
            input_effects[i] = input_devices[i]->CreateEffect(&info);
        }
    }
}

void ReleasePads() {
    if (inputsys) {
        inputsys->Release();
        inputsys = nullptr;
    }
    // The device and effect pointers came from the library and must not be used once it is
    // released.
    for (int i = 0; i < kNumPadSlots; ++i) {
        input_devices[i] = nullptr;
        input_effects[i] = nullptr;
        input_connected[i] = false;
        input_buzz[i] = 0.0f;
    }
    gKeyboard = nullptr;
    gMouse = nullptr;
}

namespace {

void HandleKeyboardEvent(const OvurInput::Event &e) {
    IInputGameState &game = InputGameState();
    bool pressed = e.mType == OvurInput::Event::TYPE_PRESSED;
    if (!pressed && e.mType != OvurInput::Event::TYPE_RELEASED) {
        return;
    }
    // Without the on-screen keyboard, a key event sets every digital row with that key's index, so
    // one key may drive several rows.
    if (!game.IsOnScreenKeyboardOpen()) {
        for (int k = 0; k < kNumKeyRows; ++k) {
            const DeviceScalarInfo &row = device_infos[kFirstPadRow + k];
            if (row.type == kDigitalButton && row.system_index == e.mObjectIndex) {
                PS2Keys[k] = pressed ? 1.0f : 0.0f;
            }
        }
        return;
    }
    if (pressed) {
        switch (e.mObjectIndex) {
        case 44:
            game.EditOnScreenKeyboard(OSK_ADD_SPACE, ' ');
            break;
        case 40:
            game.EditOnScreenKeyboard(OSK_ACCEPT, 0);
            break;
        case 41:
            game.EditOnScreenKeyboard(OSK_CANCEL, 0);
            break;
        case 42:
            game.EditOnScreenKeyboard(OSK_DELETE, 0);
            break;
        case 79:
            game.EditOnScreenKeyboard(OSK_CURSOR_RIGHT, 0);
            break;
        case 80:
            game.EditOnScreenKeyboard(OSK_CURSOR_LEFT, 0);
            break;
        default:
            game.EditOnScreenKeyboard(OSK_ADD_CHARACTER, static_cast<char>(e.mASCIIKey));
            break;
        }
    }
    // While text is being typed no key may act on the game, so both presses and releases clear all
    // key states. That also lets go of a key that was held when the on-screen keyboard opened.
    for (float &k : PS2Keys) {
        k = 0.0f;
    }
}

} // namespace

void UpdatePads(float dt) {
    if (!inputsys) {
        return;
    }
    inputsys->Update();
    int wheelPort = -1;
    InputDevice *first = IOModule::GetIOModule().GetDevice(0);
    GameDevice *pad0 = dynamic_cast<GameDevice *>(first);
    // An activated wheel on device 0 takes over the feedback of its player's pad slot; -1 means
    // that no slot is taken. In the frontend the slot is that player's joystick port, otherwise 0.
    if (pad0 && pad0->GetWheelDevice() && pad0->GetWheelDevice()->IsActivated()) {
        IInputGameState &game = InputGameState();
        wheelPort = game.FrontendExists() ? game.GetPlayersJoystickPort(0) : 0;
    }
    for (int i = 0; i < kNumPadSlots; ++i) {
        OvurInput::Device *pad = input_devices[i];
        if (!pad) {
            continue;
        }
        bool effectsRun = !(wheelPort >= 0 && i == wheelPort);
        if (!pad->mCapabilities.mAttached) {
            // Only the loss is noted here. The way back to connected is the connect event below,
            // which also makes sure there is an effect.
            input_connected[i] = false;
            continue;
        }
        if (!IsPadDevice(pad)) {
            continue;
        }
        InputEffectState &state = effect_states[i];
        if (input_buzz[i] > 0.0f) {
            input_buzz[i] -= dt;
            // Stop is called once, as the time runs out: a buzz of 10 with a dt of 16 drops to -6,
            // and the next pass returns to the effect state.
            if (input_buzz[i] <= 0.0f && input_effects[i]) {
                input_effects[i]->Stop();
            }
        } else if (effectsRun) {
            state.Push(input_effects[i]);
            state.Run(dt);
        } else if (i == 0 && state.Enabled) {
            state.Reset();
            state.Push(input_effects[i]);
        }
    }
    // Events come after the effects, so a pad that connects now is first driven on the next pass.
    while (OvurInput::Event *e = inputsys->GetEvent()) {
        OvurInput::Device *d = e->mpDevice;
        if (!d) {
            continue;
        }
        if (d->mInfo.mType == OvurInput::Device::TYPE_PAD) {
            int slot = d->mInfo.mPortNum + 2 * d->mInfo.mSlotNum;
            // The index comes from the library's port and slot numbers and is checked before it
            // reaches the arrays.
            if (slot < 0 || slot >= kNumPadSlots) {
                continue;
            }
            if (e->mType == OvurInput::Event::TYPE_CONNECTED) {
                if (IsPadSupported(*d)) {
                    input_connected[slot] = true;
                    input_buzz[slot] = 0.0f;
                    // A disconnect leaves the effect in place, so a returning pad goes on with the
                    // one it had.
                    if (!input_effects[slot]) {
                        OvurInput::Effect::Info info;
                        info.mMagnitudeLeft = 0;
                        info.mMagnitudeRight = 0;
                        input_effects[slot] = d->CreateEffect(&info);
                    }
                } else {
                    input_connected[slot] = false;
                }
            } else if (e->mType == OvurInput::Event::TYPE_DISCONNECTED) {
                input_connected[slot] = false;
                input_buzz[slot] = 0.0f;
            }
        } else if (d->mInfo.mType == OvurInput::Device::TYPE_KEYBOARD) {
            HandleKeyboardEvent(*e);
        }
    }
    // Polled before PollDevice calls ReadInput on the wheel.
    SteeringWheelDevice::PollWheels();
}

// The device.

InputDevice *GameDevice::Construct(int port) {
    // Only the two console ports have pads.
    if (port < 0 || port > 1) {
        return nullptr;
    }
    return new GameDevice(port);
}

// The first device brings up the library, and effects come second because they need the devices
// found. The wheel object follows, since InitPads also initialises wheel support. The scalars get
// their types and names only in Initialize.
GameDevice::GameDevice(int port)
    : IFeedback(this), mEffect(nullptr), fPS2DeviceScalars(), fPS2PrevValues(), fPS2CurrentValues(),
      mNumScalars(0), mNOSEngaged(false), mEngineBlown(false), mShifting(false),
      mShiftPotential(SHIFT_POTENTIAL_NONE), mWheelDevice(nullptr) {
    fDeviceIndex = port;
    if (mCount == 0) {
        InitPads();
        InitEffects();
    }
    mWheelDevice = new SteeringWheelDevice(port);
    // The base class pointers aim at arrays inside this object.
    fDeviceScalar = fPS2DeviceScalars;
    fPrevValues = fPS2PrevValues;
    fCurrentValues = fPS2CurrentValues;
    ++mCount;
}

GameDevice::~GameDevice() {
    // The wheel goes before ReleasePads may shut the library down.
    delete mWheelDevice;
    mWheelDevice = nullptr;
    if (--mCount == 0) {
        ReleasePads();
    }
}

void GameDevice::Initialize() {
    int n = 0;
    // Stops at the first row without a name or at the array's end. Row n describes scalar n and
    // both of its values, so the order of device_infos fixes the layout that PollDevice fills.
    while (n < kNumPadScalars && device_infos[n].name) {
        const DeviceScalarInfo &row = device_infos[n];
        fPS2DeviceScalars[n].InitializeDeviceScalar(row.type, UCrc32(row.name), &fPS2PrevValues[n],
                                                    &fPS2CurrentValues[n]);
        ++n;
    }
    mNumScalars = n;
    mNOSEngaged = false;
    mEngineBlown = false;
    mShifting = false;
    mShiftPotential = SHIFT_POTENTIAL_NONE;
}

UCOM::IUnknown *GameDevice::GetInterfaces() {
    return static_cast<IFeedback *>(this);
}

UCOM::IUnknown *GameDevice::GetSecondaryDevice() {
    return mWheelDevice ? static_cast<ISteeringWheel *>(mWheelDevice) : nullptr;
}

bool GameDevice::IsConnected() {
    if (mWheelDevice) {
        if (mWheelDevice->IsConnected()) {
            return true;
        }
        // A wheel that was activated and is now gone reports a lost controller, even if a pad is
        // attached to the same port.
        if (mWheelDevice->IsActivated()) {
            return false;
        }
    }
    if (fDeviceIndex < 0 || fDeviceIndex >= kNumPadSlots)
        return false;
    if (input_connected[fDeviceIndex]) {
        // Asking has a side effect: once a pad has been seen on port 0, the keyboard no longer
        // stands in for it. Only InitPads clears this.
        gPadSeen[fDeviceIndex] = true;
        return true;
    }
    // On this computer the keyboard plays port 0 until a pad has been seen
    // there: a player at the keyboard has a controller, a pulled pad is missed.
    return fDeviceIndex == 0 && !gPadSeen[0] && gKeyboard && gKeyboard->mCapabilities.mAttached;
}

bool GameDevice::IsWheel() {
    return mWheelDevice && mWheelDevice->IsConnected();
}

// The null result also protects the feedback methods' use of input_effects[fDeviceIndex], which
// has the same range.
InputEffectState *GameDevice::GetEffectState() const {
    return (fDeviceIndex >= 0 && fDeviceIndex < kNumPadSlots) ? &effect_states[fDeviceIndex] : nullptr;
}

void GameDevice::StartVibration() {
    if (IsWheel() || fDeviceIndex < 0 || fDeviceIndex >= kNumPadSlots) {
        return;
    }
    OvurInput::Device *pad = input_devices[fDeviceIndex];
    if (!IsPadDevice(pad)) {
        return;
    }
    OvurInput::Effect::Info info;
    info.mMagnitudeLeft = 255;
    info.mMagnitudeRight = 1;
    input_effects[fDeviceIndex] = pad->CreateEffect(&info);
    if (input_effects[fDeviceIndex]) {
        input_effects[fDeviceIndex]->Start();
    }
    // UpdatePads counts this down and then stops the effect, if StopVibration has not cut it
    // short.
    input_buzz[fDeviceIndex] = 500.0f;
}

void GameDevice::StopVibration() {
    if (fDeviceIndex >= 0 && fDeviceIndex < kNumPadSlots && input_buzz[fDeviceIndex] > 0.0f) {
        // A tiny remainder instead of 0, because UpdatePads calls Stop only when the time falls
        // from above 0. The next pass with a larger dt ends the vibration.
        input_buzz[fDeviceIndex] = 1e-5f;
    }
}

void GameDevice::PollDevice() {
    if (fDeviceIndex == 0) {
        unsigned int now = bGetTicker();
        // The first poll has nothing to measure from and passes 0. A ticker that really reads 0 is
        // stored as 1, so it is not taken for a first poll.
        float dt = pad_ticker ? bGetTickerDifference(pad_ticker, now) : 0.0f;
        pad_ticker = now ? now : 1;
        UpdatePads(dt);
    }
    if (fDeviceIndex < 0 || fDeviceIndex >= kNumPadSlots || !input_devices[fDeviceIndex]) {
        return;
    }
    float *cur = fPS2CurrentValues;
    // Saved before the current values are overwritten; otherwise a change between two polls could
    // not be seen.
    std::memcpy(fPS2PrevValues, fPS2CurrentValues, sizeof(fPS2PrevValues));
    if (!input_connected[fDeviceIndex]) {
        // Zeroing lets go of whatever was held when the pad was pulled.
        for (int i = 0; i < kNumPadScalars; ++i) {
            cur[i] = 0.0f;
        }
        // Without a pad the keyboard still drives the first port.
        if (fDeviceIndex == 0) {
            for (int i = kFirstPadRow; i < kFirstWheelScalar; ++i) {
                if (device_infos[i].devicetype == kDTKeyboard) {
                    cur[i] = PS2Keys[i - kFirstPadRow];
                }
            }
        }
        if (mWheelDevice) {
            mWheelDevice->ReadInput(&cur[kFirstWheelScalar]);
        }
        return;
    }
    const OvurInput::DeviceData *data = input_devices[fDeviceIndex]->GetData();
    const OvurInput::PadData &pad = data->mPad;
    IInputGameState &game = InputGameState();
    // While a wheel is activated in a running race, the pad's sticks and buttons read 0. Keyboard
    // rows and the wheel still count, and the pad works again in a pause.
    bool suppressed = mWheelDevice && mWheelDevice->IsActivated() && game.IsRacing() && !game.IsPaused();
    for (int stick = 0; stick < 2; ++stick) {
        const int raw[2] = {pad.mDirection[stick].mX, pad.mDirection[stick].mY};
        for (int axis = 0; axis < 2; ++axis) {
            // Maps a raw 0 to 1 and 255 to -1, with the middle near 0. Each axis fills two scalars
            // that are not negative, one per direction: raw 0 gives 1 and 0, raw 255 gives 0 and
            // 1. Stick 1, axis 1 lands in rows 6 and 7.
            float a = (static_cast<float>(raw[axis]) / 255.0f - 0.5f) * -2.0f;
            int row = stick * 4 + axis * 2;
            cur[row] = suppressed ? 0.0f : Clamp(a, 0.0f, 1.0f);
            cur[row + 1] = suppressed ? 0.0f : -Clamp(a, -1.0f, 0.0f);
        }
    }
    for (int i = kFirstPadRow; i < kFirstWheelScalar && !device_infos[i].wheel; ++i) {
        const DeviceScalarInfo &row = device_infos[i];
        if (row.devicetype == kDTKeyboard) {
            cur[i] = PS2Keys[i - kFirstPadRow];
            continue;
        }
        if (suppressed) {
            cur[i] = 0.0f;
            continue;
        }
        int index = row.system_index;
        // An index outside the button array reads as not pressed.
        int raw = (index >= 0 && index < 64) ? pad.mButtons[index] : 0;
        if (row.type == kAnalogButton) {
            float p = static_cast<float>(raw) / 255.0f;
            // With a ramp of 0.2 to 0.8, a raw 128 is about 0.502 and becomes about 0.503; a raw
            // 40, about 0.157, becomes 0. A ramp without width leaves the plain reading.
            if (row.ramp_min < row.ramp_max) {
                p = Clamp01((p - row.ramp_min) / (row.ramp_max - row.ramp_min));
            }
            cur[i] = p;
        } else if (row.type == kDigitalButton) {
            cur[i] = raw != 0 ? 1.0f : 0.0f;
        }
    }
    if (mWheelDevice) {
        // Wheel scalars have their own block from kFirstWheelScalar on, so they do not overwrite
        // the pad and key rows.
        mWheelDevice->ReadInput(&cur[kFirstWheelScalar]);
    }
}

// Feedback.

void GameDevice::PauseEffects() {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled) {
        return;
    }
    // Cleared before Push, so the state handed over is already the disabled one. Until
    // ResumeEffects sets it again, BeginUpdate and the Update methods return at once.
    s->Enabled = false;
    s->Push(input_effects[fDeviceIndex]);
    SteeringWheels_StopAllForces();
}

void GameDevice::ResumeEffects() {
    InputEffectState *s = GetEffectState();
    if (!s) {
        return;
    }
    s->Enabled = true;
    s->Push(input_effects[fDeviceIndex]);
}

void GameDevice::ResetEffects() {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled || !input_effects[fDeviceIndex]) {
        return;
    }
    s->Reset();
    s->Push(input_effects[fDeviceIndex]);
}

// Call this before the update's noise, skid and slip calls, or their waves are wiped. The ramps
// for collisions, shifting, boost and the like are left alone, since they last longer than one
// update.
void GameDevice::BeginUpdate() {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled) {
        return;
    }
    s->Volume_QuietScale = 1.0f;
    for (int c = 0; c < CHANNEL_MAX; ++c) {
        s->RoadNoise[c].Clear();
        s->SkidNoise[c].Clear();
        s->SlipNoise[c].Clear();
        s->DraftNoise[c].Clear();
    }
}

void GameDevice::UpdateRoadNoise(bool, const Attrib::Gen::simsurface &surface, float k) {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled || IsWheel()) {
        return;
    }
    RaiseWaves(s->RoadNoise, surface, Attrib::Gen::simsurface::FFB_ROAD_NOISE_Key(), k);
}

void GameDevice::UpdateTireSkid(const Attrib::Gen::simsurface &surface, float sv, float a, float b, float e) {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled || IsWheel()) {
        return;
    }
    float x;
    // Rises from a to b, then falls back to 0 over a width of a. With a = 2 and b = 6, an sv of 4
    // gives 0.5, 7 gives 0.5 again, and 8 or more gives 0. The width tests avoid a division by
    // zero.
    if (sv < b) {
        x = (b - a <= 1e-6f) ? 0.0f : Clamp01((sv - a) / (b - a));
    } else {
        x = 1.0f - ((a <= 1e-6f) ? 0.0f : Clamp01((sv - b) / a));
    }
    // e both scales and shapes the result. With x = 0.5 and e = 0.5 the exponent is 1 and the key
    // 0.25; a smaller e bends low values down further.
    float key = std::pow(x, 2.0f * (1.0f - e)) * e;
    RaiseWaves(s->SkidNoise, surface, Attrib::Gen::simsurface::FFB_SKID_Key(), key);
}

void GameDevice::UpdateTireSlip(const Attrib::Gen::simsurface &surface, float sv, float a) {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled || IsWheel()) {
        return;
    }
    float key = 0.0f;
    // Strong negative slip gives the full key. Positive slip climbs from a to 2: with a = 0.5, an
    // sv of 1.25 gives 0.5. Anything between -0.75 and a gives 0.
    if (sv < -0.75f) {
        key = 1.0f;
    } else if (a < sv && 2.0f - a > 1e-6f) {
        key = Clamp01((sv - a) / (2.0f - a));
    }
    RaiseWaves(s->SlipNoise, surface, Attrib::Gen::simsurface::FFB_SLIP_Key(), key);
}

void GameDevice::UpdateDrifSlip(const Attrib::Gen::simsurface &surface, float sv, float a) {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled) {
        return;
    }
    float key = 0.0f;
    if (sv < -0.75f) {
        key = 1.0f;
    } else if (a < sv && sv < 0.3f) {
        // The key peaks towards 0.4 near an sv of 0.3 and fades out at 1. With a = 0.1, both 0.2
        // and 0.65 give 0.2.
        key = (0.3f - a <= 1e-6f) ? 0.0f : 0.4f * Clamp01((sv - a) / (0.3f - a));
    } else if (sv > 0.3f) {
        key = 0.4f * (1.0f - Clamp01((sv - 0.3f) / 0.7f));
    }
    RaiseWaves(s->SlipNoise, surface, Attrib::Gen::simsurface::FFB_SLIP_Key(), key);
}

void GameDevice::UpdateDrifSkid(const Attrib::Gen::simsurface &surface, float angle, float lo, float hi) {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled) {
        return;
    }
    // Angles past a right angle are folded back, so 3.0 counts as about 0.14; a negative angle
    // counts by its size.
    float g = angle > 1.5707964f ? 3.14159265f - angle : std::fabs(angle);
    float key;
    // Three zones. With lo = 0.1 and hi = 0.3, g = 0.2 gives 0.35 on the rise; g = 0.35 gives 0.45
    // on the fall, which levels out at 0.1. From 0.785385, about 45 degrees, the key starts again
    // at 0 and reaches 1 some 10 degrees later.
    if (g < hi) {
        key = (hi - lo <= 1e-6f) ? 0.0f : 0.7f * Clamp01((g - lo) / (hi - lo));
    } else if (g < 0.785385f) {
        float term = lo <= 1e-6f ? 0.0f : Clamp01((g - hi) / lo);
        key = 0.7f * (1.0f - term) + 0.1f;
    } else {
        key = Clamp01((g - 0.785385f) / 0.17452997f);
    }
    RaiseWaves(s->SkidNoise, surface, Attrib::Gen::simsurface::FFB_DRIFT_SKID_Key(), key);
}

void GameDevice::UpdateShockDigression(int wheel, float v, const Attrib::Gen::simsurface &surface) {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled) {
        return;
    }
    // Written as a negated comparison so that a NaN is turned away too.
    if (!(v > SurfaceFloat(surface, Attrib::Gen::simsurface::FFB_SHOCK_THRESHOLD_Key()))) {
        return;
    }
    float amplitude = Clamp01(v * SurfaceFloat(surface, Attrib::Gen::simsurface::FFB_SHOCK_SCALE_Key()));
    // Even wheel numbers shake the left channel, odd ones the right; other numbers do nothing.
    if (wheel == 0 || wheel == 2) {
        s->SuspensionDigression[TWO_CHANNEL_LEFT].Set(0.3f, 0.3f, amplitude, 0.1f);
    } else if (wheel == 1 || wheel == 3) {
        s->SuspensionDigression[TWO_CHANNEL_RIGHT].Set(0.3f, 0.3f, amplitude, 0.1f);
    }
}

void GameDevice::UpdateNOS(bool on, float) {
    InputEffectState *s = GetEffectState();
    // Acts only on a change, so a boost that stays on is not set anew at each call. An early
    // return leaves mNOSEngaged alone, so a change made while effects are disabled takes hold at
    // the first enabled call, if it still applies.
    if (!s || !s->Enabled || IsWheel() || on == mNOSEngaged) {
        return;
    }
    for (EffectRamp &r : s->NOSNoise) {
        if (on) {
            r.Set(2.0f, 2.0f, 1.0f, 0.5f);
        } else {
            r.Clear();
        }
    }
    mNOSEngaged = on;
}

void GameDevice::UpdateEngineBlown(bool on) {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled || IsWheel() || on == mEngineBlown) {
        return;
    }
    if (on) {
        s->EngineBlownNoise[TWO_CHANNEL_LEFT].Set(1.0f, 1.0f, 1.0f, 0.6f);
        EffectRamp &right = s->EngineBlownNoise[TWO_CHANNEL_RIGHT];
        right.Set(1.0f, 1.0f, right.Amplitude < 1.0f ? right.Amplitude : 1.0f, 0.6f);
    } else {
        s->EngineBlownNoise[TWO_CHANNEL_LEFT].Clear();
        s->EngineBlownNoise[TWO_CHANNEL_RIGHT].Clear();
    }
    mEngineBlown = on;
}

void GameDevice::UpdateShifting(bool on) {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled || IsWheel() || on == mShifting) {
        return;
    }
    // Only the start of a shift sets the ramps. Its end just resets the flag, so that the next
    // shift counts as a change.
    if (on) {
        for (EffectRamp &r : s->ShiftNoise) {
            r.Set(0.5f, 0.5f, 0.4f, 0.4f);
        }
    }
    mShifting = on;
}

void GameDevice::UpdateShiftPotential(ShiftPotential p) {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled || IsWheel()) {
        return;
    }
    float level = 0.0f;
    if (p == SHIFT_POTENTIAL_GOOD) {
        level = 0.5f;
    } else if (p == SHIFT_POTENTIAL_PERFECT) {
        level = 0.75f;
    } else if (p == SHIFT_POTENTIAL_MISS) {
        level = 1.0f;
    }
    ShiftPotential previous = mShiftPotential;
    if (previous != SHIFT_POTENTIAL_NONE) {
        for (EffectRamp &r : s->ShiftPotentialNoise) {
            r.Clear();
        }
    }
    mShiftPotential = p;
    // Only a step up is played, so the order of the ShiftPotential enumerators matters here. A
    // step down merely clears the ramps.
    if (level > 0.0f && p > previous) {
        for (EffectRamp &r : s->ShiftPotentialNoise) {
            r.Set(3.0f, 3.0f, level < 1.0f ? level : 1.0f, level);
        }
    }
}

void GameDevice::ReportCollision(const Sim::Collision::Info &info, bool isA, UVector3) {
    InputEffectState *s = GetEffectState();
    if (!s || !s->Enabled || IsWheel()) {
        return;
    }
    IInputGameState &game = InputGameState();
    HSIMABLE me = isA ? info.objA : info.objB;
    HSIMABLE other = isA ? info.objB : info.objA;
    const UMath::Vector3 &rec = isA ? info.objAVel : info.objBVel;
    UMath::Vector3 vMe;
    if (!game.GetObjectVelocity(me, vMe)) {
        return;
    }
    UMath::Vector3 vOther;
    bool hasOther = other != HSIMABLE{} && game.GetObjectVelocity(other, vOther);
    // How far the object's present velocity is from the one recorded in the collision, which
    // serves as the strength of the hit.
    float d = Length(Sub(vMe, rec));
    float sp = Length(vMe);
    float o = hasOther ? Length(Sub(vOther, rec)) : 0.0f;
    float k = 0.0f;
    switch (info.type) {
    case Sim::Collision::WORLD:
        // Grows to full strength at 30: a d of 15 gives 0.5.
        k = d / 30.0f < 1.0f ? d / 30.0f : 1.0f;
        break;
    case Sim::Collision::GROUND:
        // A d of 1 or less gives nothing, 2.5 gives 0.5, and 4 or more gives 1.
        k = (d - 1.0f) / 3.0f < 1.0f ? (d - 1.0f) / 3.0f : 1.0f;
        break;
    case Sim::Collision::OBJECT: {
        // From 5 on, the velocity change alone decides: 15 gives 0.5 and 25 or more gives 1.
        // Smaller changes go through the tests below.
        if (d >= 5.0f) {
            k = (d - 5.0f) * 0.05f < 1.0f ? (d - 5.0f) * 0.05f : 1.0f;
            break;
        }
        bool done = false;
        float la = Length(info.objAVel);
        float lb = Length(info.objBVel);
        if (hasOther && game.IsVehicle(other) && la > 0.0f && lb > 0.0f) {
            float dot = (info.objAVel.x * info.objBVel.x + info.objAVel.y * info.objBVel.y +
                         info.objAVel.z * info.objBVel.z) /
                        (la * lb);
            // Two vehicles moving roughly the same way are judged by half the larger recorded
            // speed: 30 gives h = 15 and k = 0.5. A larger speed of 10 or less falls through to
            // the last rule.
            if (dot > 0.1f) {
                float h = (la > lb ? la : lb) * 0.5f;
                if (h > 5.0f) {
                    k = (h - 5.0f) * 0.05f < 1.0f ? (h - 5.0f) * 0.05f : 1.0f;
                    done = true;
                }
            }
        }
        if (!done) {
            // Both differences from rest and from the recorded velocity must exceed 2; then an sp
            // of 35 gives 0.5, and 20 or less gives 0.
            k = (sp > 2.0f && o > 2.0f) ? Clamp01((sp - 20.0f) / 30.0f) : 0.0f;
        }
        break;
    }
    default:
        return;
    }
    // Drops zero, negative and NaN strengths, so a faint contact cannot disturb a ramp that is
    // still running.
    if (!(k > 0.0f)) {
        return;
    }
    EffectRamp &r = s->CollisionNoise[TWO_CHANNEL_LEFT];
    if (r.Time > 0.0f) {
        // During a running effect each value only grows, so a light knock does not cut a heavy one
        // short.
        r.Time = r.Time > k ? r.Time : k;
        r.MaxTime = r.MaxTime > k ? r.MaxTime : k;
        r.Amplitude = r.Amplitude > k ? r.Amplitude : k;
    } else {
        // Strength serves as both duration and amplitude: harder hits last longer as well.
        r.Time = r.MaxTime = r.Amplitude = k;
    }
    r.MinAmplitude = 0.0f;
}
