#pragma once
// An object taking part in articulated dynamics (joints).

#include "UCOM/UCOM.hpp"

class IDynamicsEntity : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IDynamicsEntity)

    explicit IDynamicsEntity(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};

namespace Dynamics {
using IEntity = IDynamicsEntity;
}
