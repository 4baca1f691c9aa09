#pragma once
// The precipitation of a player view: its settings, the prevailing wind and
// the count of drops the frame display draws over the view.

#include "Nokra/bVector.hpp"

class View;

enum RainType {
    RAIN = 0,
    INACTIVE = 1,
    NUMTYPES = 2,
};

// The drops on the screen; none are raised in this build.
struct OnScreenRain {
    int NumOnScreen = 0;
    // Writes nothing: no drop data exists.
    void GetData(int index, float *x, float *y, float *amount, float *size, int *) const;
};

class Rain {
public:
    Rain(View *view, RainType type);
    // The wind angle moves with the elapsed world time.
    static void UpdateWind();

    OnScreenRain OSrain;
    int NoRain = 0;
    int NoRainAhead = 0;
    int inTunnel = 0;
    int inOverpass = 0;
    View *MyView;
    float intensity = 0.0f;
    float CloudIntensity;
    float RoadDampness = 0.0f;
    float percentPrecip[NUMTYPES] = {};
    bVector3 PrevailingWindSpeed{0.0f, 0.0f, 0.0f};
};

extern float windAng; // degrees
extern float wspeed;  // degrees per second
extern float twkCloudsMinAmount;
