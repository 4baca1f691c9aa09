#pragma once
// A force-feedback steering wheel as a companion of a pad device.

#include "UCOM/UCOM.hpp"

class IPlayer;

class ISteeringWheel : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ISteeringWheel)

    explicit ISteeringWheel(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~ISteeringWheel() override {}

    virtual void UpdateForces(IPlayer *player) = 0;
    // Fills the 37 wheel scalars.
    virtual void ReadInput(float *out) = 0;
    virtual bool IsConnected() = 0;
    virtual int GetWheelType() = 0;
    virtual int GetSteeringType() = 0;
    virtual bool HasGatedShifter() = 0;
    virtual bool IsGatedShifterActive() = 0;
    virtual bool HasClutch() = 0;
};
