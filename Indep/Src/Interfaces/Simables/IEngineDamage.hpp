#pragma once
// A blown or sabotaged engine (answered by the engine behaviour).

#include "UCOM/UCOM.hpp"

class IEngineDamage : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IEngineDamage)

    explicit IEngineDamage(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IEngineDamage() override {}

    virtual bool IsBlown() const = 0;
    virtual bool Blow() = 0;
    virtual void Sabotage(float time) = 0;
    virtual bool IsSabotaged() const = 0;
    virtual void Repair() = 0;
};
