#pragma once
// World settings that cinematics override: scenery detail and groups,
// precipitation and face pixelation.

// The scenery detail level forced on every section; -1 forces none.
extern int ForceAllSceneryDetailLevels;
void DisableSceneryGroup(unsigned int nameHash);
bool IsSceneryGroupDisabled(unsigned int nameHash);

extern int PrecipitationEnable;
// Forces the rain intensity; below 0 ends the override.
void SetOverRideRainIntensity(float intensity);
float GetOverRideRainIntensity();

class FacePixelation {
public:
    static int mPixelationOn;
    static float mWidth;
    static float mHeight;
};
