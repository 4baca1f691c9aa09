#pragma once
// A scenery prop that can be woken into a physical object.

#include "UCOM/UCOM.hpp"

class ISceneryModel : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ISceneryModel)

    explicit ISceneryModel(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void WakeUp() = 0;
    virtual int GetWakeCount() const = 0;
};
