#pragma once
// A car's breakable-part system: it hears the car's collisions and keeps the
// car's overall damage value.

#include "Sim/common/SimCollision.hpp"
#include "UCOM/UCOM.hpp"

class IAttachmentSystem : public UCOM::IUnknown, public Sim::Collision::IListener {
public:
    UCOM_DECLARE_INTERFACE(IAttachmentSystem)

    explicit IAttachmentSystem(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IAttachmentSystem() override {}

    // Told after a reset moved the car.
    virtual void OnResetVehiclePosition() = 0;
    // 0 intact; 3 for a car hit while lying on its roof.
    virtual float GetCarDamageValue() = 0;
};
