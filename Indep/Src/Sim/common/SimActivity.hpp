#pragma once
// Simulation activities, made by name through their factory.

#include "Sim/common/SimParam.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCOMFactory.hpp"

namespace Sim {

class IActivity : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IActivity)

    explicit IActivity(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};

using ActivityFactory = UCOM::Factory<Param, IActivity, UCrc32>;

} // namespace Sim
