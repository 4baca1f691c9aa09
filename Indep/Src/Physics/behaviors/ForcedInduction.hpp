#pragma once
// A turbocharger or supercharger: the torque gain it gives over the rev
// range and throttle, with spool-up lag, wastegate, bypass and blow-off
// valves, and the boost pressure that gauges and sound show.

#include "Generated/AttribSys/forced_induction.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "UCOM/UCOM.hpp"

namespace Attrib::Gen {
class vehicle;
}

class ForcedInduction : public UCOM::Object {
public:
    explicit ForcedInduction(const Attrib::Collection *params);
    ~ForcedInduction() override {}

    // One engine tick, with the engine's reported rpm and its throttle.
    void Update(const Attrib::Gen::vehicle &vehicle, Rpm rpm, float throttle, float dT);

    eInductionType GetInductionType() const { return mInductionType; }
    float GetRelativeTorqueGain() const { return mRelTorqueGain; }
    float GetSpool() const { return mSpool; }
    Psi GetBoostPSI() const { return mPsi; }
    float GetBypassPosition() const { return mBypassPosition; }
    bool IsBypassOpened() const { return mBypassPosition > 0.0f; }
    bool IsBlowoffOpened() const { return mBlowoffOpened; }
    bool IsWastegateOpened() const { return mWastegateOpened; }
    void SetParameters(const Attrib::Collection *params) { mParams.Change(params); }
    const Attrib::Gen::forced_induction &GetParameters() const { return mParams; }

private:
    float BypassFromThrottle(float throttle) const;
    void UpdateBlowoff(float throttle, bool needsSpool);

    Attrib::Gen::forced_induction mParams;
    float mBypassPosition;
    bool mBlowoffOpened;
    bool mWastegateOpened;
    float mRelTorqueGain;
    float mSpool;
    float mTargetSpool;
    Psi mPsi;
    eInductionType mInductionType;
    float mTimeSinceBlowoffOpened;
    float mTimeSinceBlowoffClosed;
};
