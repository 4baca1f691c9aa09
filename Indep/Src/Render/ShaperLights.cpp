/*
 * Pulls in the rig include and defines the road noise switch.
 */
#include "Render/ShaperLights.hpp"

#include "Render/ShaperLightRigs.inc"

int Tweak_DisableRoadNoise = 0;
