#pragma once
// A car that can be put back on the road: by its driver, the race, the
// reset events or on its own when it has left the drivable world.

#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"

class IResetable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IResetable)

    explicit IResetable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // A safe position is known to reset to.
    virtual bool HasResetPosition() = 0;
    // True when the car was reset.
    virtual bool ResetVehicle(bool manual) = 0;
    // The next reset goes there as given, facing the direction.
    virtual void SetResetPosition(const UMath::Vector3 &position, const UMath::Vector3 &direction) = 0;
    virtual void ClearResetPosition() = 0;
};
