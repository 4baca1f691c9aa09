#pragma once
// The handling a damaged body gives (answered by the damage-physics behaviour).

#include "UCOM/UCOM.hpp"

class IDamagePhysics : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IDamagePhysics)

    explicit IDamagePhysics(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IDamagePhysics() override {}

    virtual float CalcDamagedDownforceCoef(float coefficient) const = 0;
    virtual float CalcDamagedDragCoef(float coefficient) const = 0;
    virtual void SetDamageLevel(int level) = 0;
};
