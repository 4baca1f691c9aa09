/*
 * Read-only queries on an engine's induction, from its kind and pressure to its valves; nothing
 * here changes the engine.
 */
#pragma once
// The engine's forced induction (answered by the engine behaviour).

#include "Interfaces/Simables/IEngine.hpp"
#include "UCOM/UCOM.hpp"

class IInductable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IInductable)

    explicit IInductable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IInductable() override {}

    // The type includes INDUCTION_NONE, so finding this interface alone does not prove a charger
    // is fitted.
    virtual eInductionType GetInductionType() const = 0;
    virtual float GetSpool() const = 0;
    virtual Psi GetCurrentPSI() const = 0;
    virtual Psi GetMaxPSI() const = 0;
    virtual bool HasBlowoffValve() const = 0;
    virtual bool HasBypassValve() const = 0;
    virtual float GetRelativeTorqueGain() const = 0;
    virtual float GetBypassPosition() const = 0;
    // No default here, unlike IEngine's traction control queries: an implementer without the valve
    // must still answer.
    virtual bool IsBlowoffOpened() const = 0;
    virtual bool IsWastegateOpened() const = 0;
};
