#pragma once
// What the game activity may expose to the simulation clock, which asks it
// every tick for the simulation's speed and state.

#include "Sim/common/Sim.hpp"
#include "UCOM/UCOM.hpp"

namespace Sim {

class ITimeManager : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ITimeManager)

    explicit ITimeManager(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~ITimeManager() override {}

    // The new speed, given the tick's wall-clock time and the current speed.
    virtual float OnManageTime(float dT, float speed) = 0;
};

class IStateManager : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IStateManager)

    explicit IStateManager(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IStateManager() override {}

    virtual State OnManageState(State current) = 0;
    virtual bool ShouldPauseInput() = 0;
};

} // namespace Sim
