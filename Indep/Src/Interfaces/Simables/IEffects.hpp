#pragma once
// The effects behaviour of a simulated object.

#include "UCOM/UCOM.hpp"

class IEffects : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IEffects)

    explicit IEffects(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IEffects() override {}

    // Stops every running effect.
    virtual void Purge() = 0;
};
