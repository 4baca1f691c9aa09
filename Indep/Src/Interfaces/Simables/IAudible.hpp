#pragma once
// The sound of a simulated object (answered by its audio behaviour).

#include "UCOM/UCOM.hpp"

class IAudible : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IAudible)

    explicit IAudible(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IAudible() override {}

    // The sounds are loaded.
    virtual bool IsAudible() const = 0;
};
