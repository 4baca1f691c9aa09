#pragma once
// The in-game cinematic's activity. Cinematics come with the animation
// subsystem; until then the activity exists by name and plays nothing (it
// offers no INIS, so no cinematic is ever running).

#include "Sim/common/SimActivity.hpp"

class NISActivity : public Sim::Activity {
public:
    NISActivity() : Sim::Activity(0) {}
    static Sim::IActivity *Construct(Sim::Param params);
    // Puts the controls of every car a cinematic can drive back to neutral.
    static void ResetCars();
};
