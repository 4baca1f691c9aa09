/*
 * Declares a device that works in two directions: through InputDevice it is polled for scalars,
 * and through IFeedback it takes reports about the car for its rumble. IOModule creates one for
 * port 0 and one for port 1, initializes it, and polls it before its values are compared. The
 * global arrays at the end hold the state of the pad layer by slot, outside the device objects.
 */
#pragma once
// The input device of one console controller port: the pad's sticks and
// pressure buttons, the USB keyboard's keys and the companion wheel's
// controls as 75 scalars, and the pad's rumble mix.

#include "Input/GameDeviceScalars.hpp"
#include "Input/IFeedback.hpp"
#include "Input/InputDevice.hpp"
#include "Input/InputEffectState.hpp"

class SteeringWheelDevice;
class ISteeringWheel;

namespace OvurInput {
class Device;
class Effect;
class Interface;
} // namespace OvurInput

class GameDevice : public InputDevice, public IFeedback {
public:
    static InputDevice *Construct(int port);
    explicit GameDevice(int port);
    ~GameDevice() override;

    bool IsConnected() override;
    bool IsWheel() override;
    void Initialize() override;
    void PollDevice() override;
    // The loops in InputDevice run to this count, so it bounds what is read from the value arrays
    // and must not exceed kNumPadScalars.
    int GetNumDeviceScalar() override { return mNumScalars; }
    void StartVibration() override;
    void StopVibration() override;
    UCOM::IUnknown *GetInterfaces() override;
    UCOM::IUnknown *GetSecondaryDevice() override;
    virtual void UpdateDrifting(float) {}

    void PauseEffects() override;
    void ResumeEffects() override;
    void ResetEffects() override;
    void BeginUpdate() override;
    void EndUpdate() override {}
    void UpdateRoadNoise(bool flag, const Attrib::Gen::simsurface &surface, float k) override;
    void UpdateTireSkid(const Attrib::Gen::simsurface &surface, float s, float a, float b, float e) override;
    void UpdateTireSlip(const Attrib::Gen::simsurface &surface, float s, float a) override;
    // The pad drops this report. IFeedback declares it pure virtual, so without an override
    // GameDevice would be abstract and could not be created; the same goes for the other empty
    // overrides.
    void UpdateRPM(float, float, float) override {}
    void UpdateShiftPotential(ShiftPotential p) override;
    void UpdateNOS(bool on, float x) override;
    void UpdateEngineBlown(bool on) override;
    void UpdateShifting(bool on) override;
    void UpdateDrafting(const IDrafter &) override {}
    void UpdateDrifSlip(const Attrib::Gen::simsurface &surface, float s, float a) override;
    void UpdateDrifSkid(const Attrib::Gen::simsurface &surface, float angle, float lo, float hi) override;
    void UpdateSteering(float) override {}
    void UpdateShockDigression(int wheel, float v, const Attrib::Gen::simsurface &surface) override;
    void ReportCollision(const Sim::Collision::Info &info, bool isA, UVector3 v) override;

    SteeringWheelDevice *GetWheelDevice() const { return mWheelDevice; }
    InputEffectState *GetEffectState() const;

    OvurInput::Effect *mEffect;
    // Indexes 0 to 37 lie below kFirstWheelScalar; 38 to 74 are the 37 wheel scalars.
    DeviceScalar fPS2DeviceScalars[kNumPadScalars];
    // InputDevice keeps bare pointers to values and frees none. These arrays are part of the
    // object, so they end with it and need no delete.
    float fPS2PrevValues[kNumPadScalars];
    float fPS2CurrentValues[kNumPadScalars];
    int mNumScalars;
    bool mNOSEngaged;
    bool mEngineBlown;
    bool mShifting;
    ShiftPotential mShiftPotential;
    SteeringWheelDevice *mWheelDevice;

    // Shared by every GameDevice, unlike the members above.
    static int mCount;
};

// The pad layer shared by both ports.
void InitPads();
void InitEffects();
void UpdatePads(float dt);
void ReleasePads();
int MyEnumDeviceCallback(OvurInput::Device *device, void *userData, OvurInput::Interface *iface);
bool IsPadSupported(const OvurInput::Device &device);

// Valid slots are 0 to 7, although IOModule makes pad devices for ports 0 and 1 only.
enum { kNumPadSlots = 8 };

extern OvurInput::Interface *inputsys;
extern OvurInput::Device *input_devices[kNumPadSlots];
extern OvurInput::Effect *input_effects[kNumPadSlots];
extern bool input_connected[kNumPadSlots];
extern float input_buzz[kNumPadSlots];
extern InputEffectState effect_states[kNumPadSlots];
extern float PS2Keys[30];
extern unsigned int pad_ticker;
