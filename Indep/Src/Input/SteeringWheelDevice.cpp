/*
 * Reads a force-feedback wheel and drives its motors through one LGWheels object that all
 * instances share by a static pointer. InitWheelSupport creates that object and PollWheels
 * refreshes it; an instance adds only its port and a little state of its own. ReadInput turns the
 * port's axes and buttons into the caller's scalar array. UpdateForces fetches the car's state,
 * and UpdateForcesFromState turns it into spring, constant, damper and surface forces. While the
 * shared pointer is null the wheel counts as disconnected and its controls read zero.
 */
#include "Input/SteeringWheelDevice.hpp"

#include "Generated/AttribSys/simsurface.hpp"
#include "Input/GameDeviceScalars.hpp"
#include "LGWheels.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <cmath>
#include <cstring>

float Tweak_FFBOverallGain = 1.0f;
LGWheels *SteeringWheelDevice::lgwheels = nullptr;
// Brings a raw pedal value of 0 to 65535 into the range 0 to 1.
float SteeringWheelDevice::sPedalScale = 1.0f / 65535.0f;

namespace {

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}

int Force(float x) {
    return bFloatToInt(x);
}

// Copies sizeof(T) bytes out of the attribute, so T must match the type stored under the key. A
// null surface or a missing attribute gives zero.
template <class T> T SurfaceValue(const Attrib::Gen::simsurface *surface, Attrib::Key key) {
    T v{};
    const void *p = surface ? surface->GetAttributePointer(key, 0) : nullptr;
    if (p) {
        std::memcpy(&v, p, sizeof(T));
    }
    return v;
}

} // namespace

SteeringWheelDevice::SteeringWheelDevice(int port)
    : UCOM::Object(), ISteeringWheel(this), mDeviceIndex(port), mManualTransmission(false),
      isActivated(false), mTimeLastSurfaceForcePlayed(0.0f), mPlayingSurfaceForces(false) {}

void SteeringWheelDevice::InitWheelSupport() {
    if (lgwheels) {
        return;
    }
    lgwheels = new LGWheels();
    lgwheels->ReadAll();
    for (int port = 0; port < 2; ++port) {
        if (lgwheels->IsConnected(port)) {
            lgwheels->PlaySpringForce(port, 0, 180, 180);
        }
    }
}

void SteeringWheelDevice::PollWheels() {
    if (lgwheels) {
        lgwheels->ReadAll();
    }
}

void SteeringWheelDevice::ShutdownWheelSupport() {
    delete lgwheels;
    lgwheels = nullptr;
}

bool SteeringWheelDevice::IsConnected() {
    return lgwheels && lgwheels->IsConnected(mDeviceIndex);
}

bool SteeringWheelDevice::HasGatedShifter() {
    return lgwheels && lgwheels->IsGatedShifterPresent(mDeviceIndex);
}

bool SteeringWheelDevice::IsGatedShifterActive() {
    return HasGatedShifter() && lgwheels->IsGatedShifterSet(mDeviceIndex);
}

bool SteeringWheelDevice::HasClutch() {
    return lgwheels && lgwheels->IsClutchPresent(mDeviceIndex);
}

int SteeringWheelDevice::GetWheelType(int port) {
    if (!lgwheels) {
        return 0;
    }
    // Class B is tested first: a multiturn wheel gives 3 with a clutch and 0 without, and any
    // other class B wheel gives 1. Class A gives 2.
    if (lgwheels->IsWheelClassB(port)) {
        if (lgwheels->IsMultiturnCapable(port)) {
            return lgwheels->IsClutchPresent(port) ? 3 : 0;
        }
        return 1;
    }
    return lgwheels->IsWheelClassA(port) ? 2 : 0;
}

float SteeringWheelDevice::ConvertWheelRotation() const {
    const lgDevPosition *p = lgwheels ? lgwheels->GetPosition(mDeviceIndex) : nullptr;
    if (!p) {
        return 0.0f;
    }
    // The factor is 1/32000, so a raw 16000 gives 0.5 and anything past 32000 is held at 1.
    float v = Clamp(static_cast<float>(p->X1) * 3.125e-5f, -1.0f, 1.0f);
    // The cubic blend softens the middle and keeps the ends: 0.5 becomes 0.4 + 0.025 = 0.425,
    // while 1 stays 1.
    return 0.8f * v + 0.2f * v * v * v;
}

float SteeringWheelDevice::ConvertAcceleratorPosition() const {
    const lgDevPosition *p = lgwheels ? lgwheels->GetPosition(mDeviceIndex) : nullptr;
    return p ? Clamp01(static_cast<float>(p->Accelerator) * sPedalScale) : 0.0f;
}

float SteeringWheelDevice::ConvertBrakePosition() const {
    const lgDevPosition *p = lgwheels ? lgwheels->GetPosition(mDeviceIndex) : nullptr;
    return p ? Clamp01(static_cast<float>(p->Brake) * sPedalScale) : 0.0f;
}

float SteeringWheelDevice::ConvertClutchPosition() const {
    const lgDevPosition *p = lgwheels ? lgwheels->GetPosition(mDeviceIndex) : nullptr;
    return p ? Clamp01(static_cast<float>(p->Clutch) * sPedalScale) : 0.0f;
}

float SteeringWheelDevice::Button(unsigned long mask) const {
    return (lgwheels && lgwheels->ButtonIsPressed(mDeviceIndex, mask)) ? 1.0f : 0.0f;
}

float SteeringWheelDevice::ClassAButton(unsigned long mask) const {
    // On a wheel that is not class A these controls read 0, whatever is pressed.
    return (lgwheels && lgwheels->IsWheelClassA(mDeviceIndex)) ? Button(mask) : 0.0f;
}

float SteeringWheelDevice::GetShiftUpValue() const {
    return Button(0x2);
}
float SteeringWheelDevice::GetShiftDownValue() const {
    return Button(0x1);
}
float SteeringWheelDevice::GetNOSValue() const {
    return ClassAButton(0x20);
}
float SteeringWheelDevice::GetHandbrakeValue() const {
    return ClassAButton(0x10);
}
float SteeringWheelDevice::GetGameBrakerValue() const {
    return ClassAButton(0x8);
}
float SteeringWheelDevice::GetLookBackvalue() const {
    return ClassAButton(0x4);
}

float SteeringWheelDevice::ScaledForceParam(float x) {
    return x * Tweak_FFBOverallGain * 0.85f;
}

void SteeringWheelDevice::StopAllForces() {
    if (!lgwheels) {
        return;
    }
    int port = mDeviceIndex;
    lgwheels->StopConstantForce(port);
    lgwheels->StopSurfaceEffect(port);
    lgwheels->StopDamperForce(port);
    lgwheels->StopSlipperyRoadEffect(port);
    // The spring is not stopped but set to pull to offset 0 at about 187 (220 * 0.85 with a gain
    // of 1), so the wheel still centres itself.
    lgwheels->PlaySpringForce(port, 0, Force(ScaledForceParam(220.0f)), Force(ScaledForceParam(220.0f)));
}

void SteeringWheels_StopAllForces() {
    for (int port = 0; port < 2; ++port) {
        if (SteeringWheelDevice::lgwheels && SteeringWheelDevice::lgwheels->IsConnected(port)) {
            // A temporary device is enough, since StopAllForces uses nothing but the port and the
            // shared object.
            SteeringWheelDevice wheel(port);
            wheel.StopAllForces();
        }
    }
}

void SteeringWheelDevice::ReadInput(float *out) {
    if (!out) {
        return;
    }
    IInputGameState &game = InputGameState();
    bool activate = !game.IsPortOneUnpluggedShowing() &&
                    ((mDeviceIndex == 0 && game.IsRequiredJoy(0)) || game.IsLoadingRegionOrTrack());
    // Clearing comes before the connection check, so an unplugged wheel reports zeros and not old
    // values. The array must hold kNumWheelScalars floats.
    for (int i = 0; i < kNumWheelScalars; ++i) {
        out[i] = 0.0f;
    }
    if (!IsConnected()) {
        // While disconnected, a wheel can lose its activation but not gain it.
        if (!activate) {
            isActivated = false;
        }
        return;
    }
    isActivated = activate;
    float r = ConvertWheelRotation();
    // The signed rotation is split into two scalars that are never negative: -0.4 gives 0 in the
    // first and 0.4 in the second.
    out[0] = Clamp(r, 0.0f, 1.0f);
    out[1] = -Clamp(r, -1.0f, 0.0f);
    out[2] = ConvertBrakePosition();
    out[3] = ConvertAcceleratorPosition();
    out[28] = HasClutch() ? ConvertClutchPosition() : 0.0f;
    out[4] = GetShiftDownValue();
    out[5] = GetShiftUpValue();
    out[6] = GetNOSValue();
    out[7] = GetHandbrakeValue();
    out[8] = GetGameBrakerValue();
    out[9] = GetLookBackvalue();
    if (IsGatedShifterActive()) {
        const lgDevPosition *p = lgwheels->GetPosition(mDeviceIndex);
        int gear = p ? p->Gear : 0;
        // 29 neutral, 30-35 first to sixth, 36 reverse.
        int index = gear == -1 ? 36 : (gear >= 0 && gear <= 6 ? 29 + gear : -1);
        // A gear outside -1 to 6 leaves every gear scalar at zero, as does a shifter that is not
        // active.
        if (index >= 0) {
            out[index] = 1.0f;
        }
    }
    out[10] = Button(0x80000);
    out[11] = Button(0x20000);
    out[12] = Button(0x40000);
    out[13] = Button(0x10000);
    out[14] = Button(0x2000000);
    out[15] = Button(0x1000000);
    out[16] = Button(0x200000);
    out[17] = Button(0x400000);
    out[18] = Button(0x800000);
    out[19] = out[21] = Button(LG_DPAD_LEFT);
    out[20] = out[22] = Button(LG_DPAD_RIGHT);
    out[23] = Button(0x4000000);
    out[24] = Button(0x8000000);
    out[25] = Button(LG_DPAD_DOWN);
    out[26] = Button(LG_DPAD_UP);
    out[27] = Button(0x100000);
    // Must come after the plain mapping, as it overwrites part of it. Scalars 12 and 14 swap their
    // buttons, and the button of 15 moves to 13.
    if (!game.ShouldPauseInput() && game.AnyRacerStartingOrRacing() &&
        lgwheels->IsMultiturnCapable(mDeviceIndex) && HasGatedShifter()) {
        out[14] = Button(0x40000);
        out[12] = Button(0x2000000);
        out[13] = Button(0x1000000);
        out[15] = 0.0f;
    }
}

void SteeringWheelDevice::UpdateForces(IPlayer *player) {
    if (!IsConnected()) {
        return;
    }
    SteeringWheelCarState state;
    bool ok = InputGameState().GetWheelCarState(player, state);
    UpdateForcesFromState(ok ? &state : nullptr);
}

void SteeringWheelDevice::UpdateForcesFromState(const SteeringWheelCarState *car) {
    // Passing this check also proves that lgwheels is not null, so the code below uses it
    // directly.
    if (!IsConnected()) {
        return;
    }
    IInputGameState &game = InputGameState();
    int port = mDeviceIndex;
    bool racing = game.AnyRacerRacing();
    if (game.ShouldPauseInput() || !car) {
        StopAllForces();
        return;
    }
    float speed = car->speed;
    // Grows from 0 at standstill to 1 at a speed of 6 in either direction. The spring strengthens
    // with it while the damper weakens.
    float sf = std::fabs(speed) / 6.0f;
    sf = sf < 1.0f ? sf : 1.0f;
    // With wheels 0 and 1 both off the ground the steering goes loose: even the spring stops,
    // unlike in StopAllForces.
    if (!car->wheelOnGround[0] && !car->wheelOnGround[1]) {
        lgwheels->StopSpringForce(port);
        lgwheels->StopConstantForce(port);
        lgwheels->StopSurfaceEffect(port);
        lgwheels->StopDamperForce(port);
        return;
    }
    float now = game.GetWorldTime();
    int saturation = Force(ScaledForceParam(220.0f));
    int coefficient = Force(ScaledForceParam(220.0f) * sf);
    if (std::fabs(speed) > 1.0f) {
        if (car->isCounterSteering) {
            // Moves the spring's centre towards the ideal angle on the side being steered to: 0.2
            // of a maximum of 0.5 gives 0.4, an offset of about 102. A maximum near zero would
            // break the division, so it gives 0.
            float ratio = car->absoluteMaxSteering <= 1e-6f
                              ? 0.0f
                              : Clamp01(car->idealSteeringRange / car->absoluteMaxSteering);
            if (car->currenSteering <= 0.0f) {
                ratio = -ratio;
            }
            lgwheels->PlaySpringForce(port, Force(ratio * 255.0f), saturation, coefficient);
        } else {
            float lat = -(car->wheelLateralForce[0] + car->wheelLateralForce[1]) / 15000.0f;
            float c = std::fabs(car->currenSteering);
            float i = std::fabs(car->idealSteeringRange);
            float x, y;
            if (c < i) {
                lgwheels->PlaySpringForce(port, 0, saturation, coefficient);
                // The extra pull is full 0.02 before the ideal range ends. With a range of 0.3 and
                // steering at 0.14, x is 0.14 / 0.28 = 0.5.
                float divisor = i - 0.02f > 0.0f ? i - 0.02f : 0.0f;
                x = divisor <= 1e-6f ? 0.0f : Clamp01(c / divisor);
                y = 1.0f;
            } else {
                // Past the ideal range the spring lets go and the constant force fades out over
                // 0.05: with a range of 0.3, half is left at 0.325 and nothing at 0.35.
                lgwheels->StopSpringForce(port);
                x = 0.0f;
                y = 1.0f - Clamp01((c - i) / 0.05f);
            }
            // With lat and x at 0.5 and y at 1 this is 100 + 27.5 = 127.5. The sign then follows
            // lat, and the clamp comes before the overall gain.
            float force = (std::fabs(lat) * 200.0f + x * 55.0f) * y;
            if (lat <= 0.0f) {
                force = -force;
            }
            force = Clamp(force, -255.0f, 255.0f);
            lgwheels->PlayConstantForce(port, Force(ScaledForceParam(force)), 270);
        }
        for (int w = 0; w < 2; ++w) {
            // A wheel in the air reads as a null surface, whose values are all zero, so its effect
            // has strength 0.
            const Attrib::Gen::simsurface *surface = car->wheelOnGround[w] ? car->wheelSurface[w] : nullptr;
            float g = car->suspensionDigression[w];
            float t = SurfaceValue<float>(surface, Attrib::Gen::simsurface::FFB_SHOCK_THRESHOLD_Key());
            if (!(g > t)) {
                continue;
            }
            int effectKind = SurfaceValue<int32_t>(surface, Attrib::Gen::simsurface::WHEEL_EFFECT_KIND_Key());
            int kind = effectKind == 2 ? 4 : (effectKind == 1 ? 3 : 2);
            float base = SurfaceValue<uint8_t>(surface, Attrib::Gen::simsurface::WheelEffectIntensity_Key());
            int period = SurfaceValue<uint16_t>(surface, Attrib::Gen::simsurface::WheelEffectFrequency_Key());
            float s =
                Clamp01(g * SurfaceValue<float>(surface, Attrib::Gen::simsurface::FFB_SHOCK_SCALE_Key()));
            // Tells how far the scaled shock lies between the threshold and 1: a threshold of 0.2
            // and a shock of 0.6 give 0.5, which lifts a base of 55 to 155 before the gain. A
            // threshold close to 1 would divide by nearly zero.
            float u = 1.0f - t <= 1e-6f ? 0.0f : Clamp01((s - t) / (1.0f - t));
            lgwheels->PlaySurfaceEffect(port, kind, Force(ScaledForceParam(base + (255.0f - base) * u)),
                                        period, 0xFFFFFFFFul);
            mPlayingSurfaceForces = true;
            mTimeLastSurfaceForcePlayed = now;
        }
        if (car->hasNitrous && car->nitrousEngaged) {
            lgwheels->PlaySurfaceEffect(port, 2, Force(ScaledForceParam(150.0f)), 100, 0xFFFFFFFFul);
            mPlayingSurfaceForces = true;
            mTimeLastSurfaceForcePlayed = now;
        }
        // The effect is held for 0.3 seconds of world time after it was last played, so short gaps
        // between bumps do not cut it off.
        if (mPlayingSurfaceForces && now - mTimeLastSurfaceForcePlayed > 0.3f) {
            lgwheels->StopSurfaceEffect(port);
            mPlayingSurfaceForces = false;
        }
    } else {
        lgwheels->StopConstantForce(port);
        lgwheels->StopSurfaceEffect(port);
        lgwheels->StopSpringForce(port);
    }
    // Runs at low speed too: about 170 at standstill with a gain of 1, half of that at speed 3 and
    // none from 6 on.
    lgwheels->PlayDamperForce(port, Force(ScaledForceParam(200.0f) * (1.0f - sf)));
    if (car->dragStyle) {
        if (car->dragStaging) {
            float level = car->maxRpm <= 1e-6f ? 0.0f : Clamp01(car->rpm / car->maxRpm);
            lgwheels->PlaySurfaceEffect(port, 2, Force(ScaledForceParam(100.0f * level)), 60, 0xFFFFFFFFul);
        } else if (racing) {
            // Rumble follows the average slip of wheels 2 and 3 and peaks at 255 for a slip of 1.
            // Before the gain, 0.75 gives 0.5 * 200 + 55 = 155, 2 gives 0.5 * 210 + 45 = 150, and
            // from 3 on it stays at 45.
            float w = (car->wheelSlipRatio[2] + car->wheelSlipRatio[3]) * 0.5f;
            float u, base;
            if (w <= 0.5f) {
                u = 0.0f;
                base = 55.0f;
            } else if (w <= 1.0f) {
                u = Clamp01((w - 0.5f) / 0.5f);
                base = 55.0f;
            } else {
                u = 1.0f - Clamp01((w - 1.0f) / 2.0f);
                base = 45.0f;
            }
            lgwheels->PlaySurfaceEffect(port, 2, Force(ScaledForceParam(u * (255.0f - base) + base)), 60,
                                        0xFFFFFFFFul);
        }
    }
}
