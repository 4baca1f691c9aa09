#pragma once
// Objects that may be removed to make room for a rigid body; every one is
// listed while it exists (at most 160).

#include "UCOM/UCOM.hpp"
#include "UTL/UTLListable.hpp"

class IDisposable : public UCOM::IUnknown, public UTL::Listable<IDisposable, 160> {
public:
    UCOM_DECLARE_INTERFACE(IDisposable)

    explicit IDisposable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IDisposable() override {}

    // Whether the object must not be removed.
    virtual bool IsRequired() const = 0;
};
