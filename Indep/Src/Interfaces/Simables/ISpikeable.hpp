#pragma once
// Punctured and blown tyres (answered by the racers' damage behaviour).
// Wheels are numbered 0 front left, 1 front right, 2 rear left, 3 rear right.

#include "Interfaces/Simables/IEngine.hpp"
#include "UCOM/UCOM.hpp"
#include "UTL/UTLListable.hpp"

// Every car that has one is listed while it exists (at most 4).
class ISpikeable : public UCOM::IUnknown, public UTL::Listable<ISpikeable, 4> {
public:
    UCOM_DECLARE_INTERFACE(ISpikeable)

    explicit ISpikeable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~ISpikeable() override {}

    virtual eTireDamage GetTireDamage(unsigned int wheel) const = 0;
    virtual int GetNumBlowouts() const = 0;
    virtual void Puncture(unsigned int wheel) = 0;
};
