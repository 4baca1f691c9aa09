#pragma once
// The game state: the single game activity of a race. Code that must reset
// the race, or know whether the slow-motion power is on, reaches it here;
// with no game state running the calls are skipped.

#include "UCOM/UCOM.hpp"
#include "UTL/UTLSingleton.hpp"

class IGameState : public UCOM::IUnknown, public UTL::Singleton<IGameState> {
public:
    UCOM_DECLARE_INTERFACE(IGameState)

    explicit IGameState(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IGameState() override {}

    // The slow-motion power is on, or time still ramps back from it.
    virtual bool InGameBreaker() const = 0;
    // Puts the race back to its start for a restart.
    virtual void RaceReset() = 0;
};
