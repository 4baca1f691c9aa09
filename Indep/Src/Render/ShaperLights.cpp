#include "Render/ShaperLights.hpp"

eShaperLightRig ShaperLightsCharacter1;
eShaperLightRig ShaperLightsCharacter2;
eShaperLightRig ShaperLightsCarsInGame1;
int Tweak_DisableRoadNoise = 0;
