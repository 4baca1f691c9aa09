#pragma once
// The game's gameplay manager.

#include <cstdint>

#include "Gameplay/Core/GManagerBase.hpp"

// The gameplay manager proper.
class GManager : public GManagerBase {
public:
    static GManager *Get() { return dynamic_cast<GManager *>(mObj); }

    // Dispatches the text-message ids 20, 21, 22 and 24; ignores others.
    virtual void AddSMS(int number) { (void)number; }
    virtual void BeforeQuitToFE() {}
    // Shows again the pursuit-breaker icons of a scenery section (all for -1);
    // the sample content has none.
    virtual void RestorePursuitBreakerIcons(int section) { (void)section; }

    int mQuitToFE = 0;
    uint32_t mRestartEventHash = 0; // race to restart
};
