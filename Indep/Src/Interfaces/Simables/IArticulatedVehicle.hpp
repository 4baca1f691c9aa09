#pragma once
// The rigid body of a tractor that pulls a trailer.

#include "UCOM/UCOM.hpp"

class IVehicle;

class IArticulatedVehicle : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IArticulatedVehicle)

    explicit IArticulatedVehicle(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IArticulatedVehicle() override {}

    // The trailer's vehicle, or null.
    virtual IVehicle *GetTrailer() const = 0;
    // Joins (true) or lets go of the trailer.
    virtual void SetHitch(bool hitched) = 0;
    // Puts the trailer behind the tractor; false when it cannot.
    virtual bool Pose() = 0;
    virtual bool IsHitched() const = 0;
};
