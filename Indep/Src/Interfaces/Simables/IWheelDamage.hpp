#pragma once
// Bent wheels (answered by the racers' damage behaviour). Wheels are numbered
// 0 front left, 1 front right, 2 rear left, 3 rear right.

#include "Interfaces/Simables/IEngine.hpp"
#include "UCOM/UCOM.hpp"
#include "UTL/UTLListable.hpp"

// Every car that has one is listed while it exists (at most 4).
class IWheelDamage : public UCOM::IUnknown, public UTL::Listable<IWheelDamage, 4> {
public:
    UCOM_DECLARE_INTERFACE(IWheelDamage)

    explicit IWheelDamage(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IWheelDamage() override {}

    virtual eWheelDamage GetWheelDamage(unsigned int wheel) const = 0;
    virtual int GetNumDamagedWheels() const = 0;
    virtual void DamageWheel(unsigned int wheel) = 0;
};
