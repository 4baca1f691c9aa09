/*
 * Switches the cinematic light on or off. Switching off leaves the last intensity and position in
 * their globals.
 */
#include "generated/Events/ENISCopLights.hpp"

#include "Animation/NIS.hpp"

void ENISCopLights::OnConstruct() {
    gTWEAKER_NISLightEnabled = fEnable != 0 ? 1 : 0;
    if (fEnable == 0)
        return;
    gTWEAKER_NISLightIntensity = fLightIntensity;
    gTWEAKER_NISLightPosX = fLightPosX;
    gTWEAKER_NISLightPosY = fLightPosY;
    gTWEAKER_NISLightPosZ = fLightPosZ;
}
