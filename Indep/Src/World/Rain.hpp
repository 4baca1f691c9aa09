#pragma once
// The precipitation of a player view: its settings, the prevailing wind and
// the count of drops the frame display draws over the view; the wind that
// sways scenery.

#include "Lumivex/ePolyE.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

class View;
struct TextureInfo;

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
    // Back to the type's defaults (the float is not used).
    void Init(RainType type, float);
    // The wind angle moves with the elapsed world time.
    static void UpdateWind();

    OnScreenRain OSrain;
    int NoRain = 0;
    int NoRainAhead = 0;
    int inTunnel = 0;
    int inOverpass = 0;
    int the_zone = 0;
    bVector3 outvex{0.0f, 0.0f, 0.0f};
    bVector2 twoDpos{0.0f, 0.0f};
    bVector3 CamVelLOCAL{0.0f, 0.0f, 0.0f};
    int IsValidRainCurtainPos = 0;
    int renderCount = 0;
    View *MyView;
    float intensity = 0.0f;
    float CloudIntensity;
    unsigned int DesiredActive = 0;
    unsigned int NewSwapBuffer = 0;
    unsigned int OldSwapBuffer = 0;
    int NumRainPoints = -1;
    unsigned int NumOfType[NUMTYPES] = {};
    unsigned int DesiredNumOfType[NUMTYPES] = {};
    float Percentages[NUMTYPES] = {};
    float precipWindEffect[NUMTYPES][2] = {};
    TextureInfo *texture_info[NUMTYPES] = {};
    bVector3 OldCarDirection{0.0f, 0.0f, 0.0f};
    bVector4 precipRadius[NUMTYPES];
    bVector4 precipSpeedRange[NUMTYPES];
    float precipZconstant[NUMTYPES] = {};
    int windType[NUMTYPES] = {};
    float CameraSpeed = 0.0f;
    bVector3 windSpeed{0.0f, 0.0f, 0.0f};
    bVector3 DesiredwindSpeed{0.0f, 0.0f, 0.0f};
    float DesiredWindTime = 0.0f;
    float windTime = 0.0f;
    unsigned int fogR = 0;
    unsigned int fogG = 0;
    unsigned int fogB = 0;
    bVector2 aabbMax{0.0f, 0.0f};
    bVector2 aabbMin{0.0f, 0.0f};
    ePoly PRECIPpoly[NUMTYPES];
    bMatrix4 local2world;
    bMatrix4 world2localrot;
    float LenModifier = 0.0f;
    float DesiredIntensity = 0.0f;
    float DesiredCloudyness = 0.0f;
    float DesiredRoadDampness = 0.0f;
    float RoadDampness = 0.0f;
    float percentPrecip[NUMTYPES] = {};
    bVector3 PrevailingWindSpeed{0.0f, 0.0f, 0.0f};
    float WeatherTime = 0.0f;
    float DesiredWeatherTime = 0.0f;
    bVector3 Velocities[NUMTYPES][10];
    bVector2 ent0{0.0f, 0.0f}, ent1{0.0f, 0.0f}, ext0{0.0f, 0.0f}, ext1{0.0f, 0.0f};
    unsigned char entFLAG = 0;
    unsigned char extFLAG = 0;
};

// The rain of both player views back to no precipitation (world start-up).
void SetRainBase();

extern float RAINRadiusX, RAINRadiusY, RAINRadiusZ;
extern float RAINX, RAINY, RAINZ;
extern float RAINZconstant;
extern float RAINwindEffect;
extern float twkCloudsMinAmount;
extern float rainOverrideIntensity;

extern float windAng; // degrees
extern float wspeed;  // degrees per second
extern float swayMax;
// Non-zero: used for every instance instead of its own factors.
extern int WSpeedMultiplier;
extern int SwayMaxMultiplier;
extern bVector3 windAxis;

// The sway of one scenery instance about the wind: phase in degrees, the
// instance's matrix and its sway and speed factors (0: 3 and 5).
void CreateWindRotMatrix(View *view, bMatrix4 *out, int phase, bMatrix4 *object, unsigned char swayMul,
                         unsigned char speedMul);
