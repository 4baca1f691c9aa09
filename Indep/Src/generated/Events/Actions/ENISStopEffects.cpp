/*
 * Kills every emitter, then refreshes the world effects, in that order so the refreshed ones
 * survive.
 */
#include "generated/Events/ENISStopEffects.hpp"

#include "Render/EmitterSystem.hpp"

void ENISStopEffects::OnConstruct() {
    if (!gEmitterSystem)
        return;
    gEmitterSystem->KillEverything();
    gEmitterSystem->RefreshWorldEffects();
}
