#pragma once
// The handling a damaged body gives (answered by the damage-physics behaviour).

#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimParam.hpp"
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

// The parameter block of the damage-physics behaviour: nothing beyond its type.
struct DamagePhysicsParams : Sim::Param {
    DamagePhysicsParams() : Sim::Param(TypeName(), this) {}
    static UCrc32 TypeName() {
        static const UCrc32 key(stringhash32("DamagePhysicsParams"));
        return key;
    }
};
