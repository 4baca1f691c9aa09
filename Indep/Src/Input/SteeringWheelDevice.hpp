#pragma once
// A USB force-feedback wheel read and driven through the wheel glue: its
// controls become the pad device's wheel scalars, and the car's state
// becomes spring, constant, damper and periodic forces.

#include "Input/ISteeringWheel.hpp"
#include "Input/InputGameState.hpp"

class LGWheels;

extern float Tweak_FFBOverallGain;

class SteeringWheelDevice : public UCOM::Object, public ISteeringWheel {
public:
    explicit SteeringWheelDevice(int port);
    ~SteeringWheelDevice() override {}

    static void InitWheelSupport();
    static void PollWheels();
    // Drops the glue (tests, shutdown); the next InitWheelSupport makes a new one.
    static void ShutdownWheelSupport();
    static LGWheels *GetWheels() { return lgwheels; }

    void UpdateForces(IPlayer *player) override;
    // The same from a filled car state (null: the car has no vehicle or chassis).
    void UpdateForcesFromState(const SteeringWheelCarState *state);
    void ReadInput(float *out) override;
    bool IsConnected() override;
    int GetWheelType() override { return GetWheelType(mDeviceIndex); }
    int GetSteeringType() override { return IsConnected() ? 2 : 0; }
    bool HasGatedShifter() override;
    bool IsGatedShifterActive() override;
    bool HasClutch() override;

    static int GetWheelType(int port);
    float ConvertWheelRotation() const;
    float ConvertAcceleratorPosition() const;
    float ConvertBrakePosition() const;
    float ConvertClutchPosition() const;
    float GetShiftUpValue() const;
    float GetShiftDownValue() const;
    float GetNOSValue() const;
    float GetHandbrakeValue() const;
    float GetGameBrakerValue() const;
    float GetLookBackvalue() const;
    static float ScaledForceParam(float x);
    void StopAllForces();
    bool IsActivated() const { return isActivated; }

    int mDeviceIndex;
    bool mManualTransmission;
    bool isActivated;
    float mTimeLastSurfaceForcePlayed;
    bool mPlayingSurfaceForces;

    static LGWheels *lgwheels;
    static float sPedalScale;

private:
    float Button(unsigned long mask) const;
    float ClassAButton(unsigned long mask) const;
};

// Stops the forces of every connected wheel.
void SteeringWheels_StopAllForces();
