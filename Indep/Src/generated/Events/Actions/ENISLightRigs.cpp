/*
 * Sets one light in a shaper rig; rig numbers other than 2 and 3 fall back to the first character
 * rig.
 */
#include "generated/Events/ENISLightRigs.hpp"

#include "Render/ShaperLights.hpp"

void ENISLightRigs::OnProcess() {
    eShaperLightRig &rig = fRig == 2   ? ShaperLightsCharacter2
                           : fRig == 3 ? ShaperLightsCarsInGame1
                                       : ShaperLightsCharacter1;
    // Lights count from 1, so 1 to 4 give index 0 to 3; 0 wraps to a huge unsigned value and is
    // rejected.
    unsigned int index = fLight - 1;
    if (index > 3)
        return;
    eShaperLight &light = rig.Lights[index];
    light.CameraSpace = fMode == 1 ? 1 : 0;
    light.Theta = fTheta;
    light.Phi = fPhi;
    light.Red = fRed;
    light.Green = fGreen;
    light.Blue = fBlue;
    light.Scale = fIntensity;
}
