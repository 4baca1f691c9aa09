#pragma once
// Damage interfaces of simulated objects.

#include <cstdint>

#include "UCOM/UCOM.hpp"

class IDamageable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IDamageable)

    explicit IDamageable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // Wrecks the object.
    virtual void Destroy() = 0;
};

class IDamageableVehicle : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IDamageableVehicle)

    explicit IDamageableVehicle(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // Sets or clears a light's bit (a VehicleFX::ID) in the broken-lights mask.
    virtual void DamageLight(uint32_t id, bool broken) = 0;
};

// The car's attachment system: clears the attachments and repairs the car.
class IDamageReset : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IDamageReset)

    explicit IDamageReset(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void ResetDamage() = 0;
};
