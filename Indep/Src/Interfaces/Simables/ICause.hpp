#pragma once
// A cause of damage: an object that answers for the collisions its
// simulated object makes. Causes are listed under handles (at most 4).

#include <cstdint>

#include "Interfaces/Simables/ISimable.hpp"
#include "Sim/common/SimCollision.hpp"

class IExplosion;

class ICause : public UCOM::IUnknown, public UTL::Instanceable<HCAUSE, ICause, 4> {
public:
    UCOM_DECLARE_INTERFACE(ICause)

    explicit ICause(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // Its object hit another.
    virtual void OnCausedCollision(const Sim::Collision::Info &info, ISimable *subject, ISimable *victim) = 0;
    // An explosion it answers for reached an object.
    virtual void OnCausedExplosion(IExplosion *explosion, ISimable *victim) = 0;
};

inline ICause *FindCause(HCAUSE handle) {
    return handle != HCAUSE{} ? ICause::FindInstance(handle) : nullptr;
}
