/*
 * Gives storage to three render globals; particles start enabled, radial blur at zero.
 */
#include "Render/Flares.hpp"

#include "Render/EmitterSystem.hpp"

int EnableParticleSystem = 1;
LightStreakManager gLightStreakManager;
float gRadialBlur = 0.0f;
