#pragma once
// Damage interfaces of simulated objects: the damage state of anything that
// can be wrecked, the lights and windows of a car, and the reset of a car's
// breakable parts.

#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimParam.hpp"
#include "UCOM/UCOM.hpp"
#include "World/DamageZone.hpp"
#include "World/VehicleFX.hpp"

// Answered by the damage behaviours.
class IDamageable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IDamageable)

    explicit IDamageable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IDamageable() override {}

    virtual void SetInShock(float shock) = 0;
    virtual void SetShockForce(float force) = 0;
    virtual float InShock() const = 0;
    virtual void ResetDamagePrivate() = 0;
    virtual float GetHealth() const = 0;
    virtual bool IsDestroyed() const = 0;
    // Wrecks the object.
    virtual void Destroy() = 0;
    virtual DamageZone::Info GetZoneDamage() const = 0;
};

// Answered by the damage behaviour of cars.
class IDamageableVehicle : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IDamageableVehicle)

    explicit IDamageableVehicle(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IDamageableVehicle() override {}

    virtual bool IsLightDamaged(VehicleFX::ID light) const = 0;
    // Sets or clears the lights' bits in the broken-lights mask.
    virtual void DamageLight(VehicleFX::ID light, bool broken) = 0;
    virtual bool IsLightCracked(VehicleFX::ID light) const = 0;
    virtual void CrackLight(VehicleFX::ID light, bool cracked) = 0;
    virtual bool IsWindowDamaged(VehicleFX::WindowFXID window) const = 0;
    virtual void DamageWindow(VehicleFX::WindowFXID window, bool broken) = 0;
    virtual bool IsWindowCracked(VehicleFX::WindowFXID window) const = 0;
    virtual void CrackWindow(VehicleFX::WindowFXID window, bool cracked) = 0;
    virtual void SetHitPointsOverride(float hitPoints) = 0;
};

// The car's attachment system: clears the attachments and repairs the car.
class IDamageReset : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IDamageReset)

    explicit IDamageReset(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void ResetDamage() = 0;
};

// The parameter block of the damage behaviours: nothing beyond its type.
struct DamageParams : Sim::Param {
    DamageParams() : Sim::Param(TypeName(), this) {}
    static UCrc32 TypeName() {
        static const UCrc32 key(stringhash32("DamageParams"));
        return key;
    }
};
