#pragma once
// Explosions and what they act on. A growing explosion hands every object it
// overlaps that is explodeable the contact; the object reads what it needs
// from the explosion's interface.

#include "Sim/common/SimHandles.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLListable.hpp"

// Every live explosion is listed (at most 96).
class IExplosion : public UCOM::IUnknown, public UTL::Listable<IExplosion, 96> {
public:
    UCOM_DECLARE_INTERFACE(IExplosion)

    explicit IExplosion(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IExplosion() override {}

    // The body's position; zero without a body.
    virtual const UMath::Vector3 &GetOrigin() const = 0;
    virtual float GetExpansionSpeed() const = 0;
    virtual float GetMaximumRadius() const = 0;
    // The body's radius; 0 without a body.
    virtual float GetRadius() const = 0;
    virtual HCAUSE GetCausality() const = 0;
    virtual float GetCausalityTime() const = 0;
    virtual bool HasDamage() const = 0;
    // ExplosionTargets bits.
    virtual unsigned int GetTargets() const = 0;
    virtual HMODEL GetSource() const = 0;
};

class IExplodeable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IExplodeable)

    explicit IExplodeable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IExplodeable() override {}

    // Whether the object reacted; the explosion does not look.
    virtual bool OnExplosion(const UMath::Vector3 &normal, const UMath::Vector3 &point, float dT,
                             IExplosion *explosion) = 0;
};
