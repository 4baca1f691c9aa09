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

#include "Nokra/bVector.hpp"

class eView;

// A screen rectangle over one world point (a character's face) that the
// renderer pixelates in player view 1.
class FacePixelation {
public:
    static int mPixelationOn;
    static float mWidth;
    static float mHeight;
    static bVector3 mWorldPos;

    explicit FacePixelation(eView *view) : MyView(view) {}
    void SetLocation(const bVector3 &world) { mWorldPos = world; }
    // While racing with pixelation on: the screen position of the point.
    void Render();
    void GetData(float *x, float *y, float *w, float *h) const;

    eView *MyView;
    float mScreenX = 0.0f;
    float mScreenY = 0.0f;
};
