#pragma once
// AI interfaces of simulated objects and models.

#include "UCOM/UCOM.hpp"

class ISimable;

class IPursuitAI : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IPursuitAI)

    explicit IPursuitAI(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void EndPursuit() = 0;
    virtual void StartPursuit(ISimable *target, ISimable *player) = 0;
    virtual void StartRoadBlock() = 0;
};

class ITrafficAI : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ITrafficAI)

    explicit ITrafficAI(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
};

namespace AI {

class IAvoidable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IAvoidable)

    explicit IAvoidable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // Whether AI drivers are to avoid the object.
    virtual void MakeAIAvoidable(bool avoidable) = 0;
};

} // namespace AI
