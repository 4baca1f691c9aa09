/*
 * Sets up a view's precipitation and works out how the wind sways scenery. Init copies the RAIN
 * tuning values into a Rain, so a later change to them shows there only after another Init.
 * UpdateWind advances the shared windAng, and CreateWindRotMatrix turns that angle into a rotation
 * for one object, about the prevailing wind of the view's Rain.
 */
#include "World/Rain.hpp"

#include "Lumivex/Texture.hpp"
#include "Lumivex/eMathE.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"

#include <cmath>

float RAINRadiusX = 0.01f;
float RAINRadiusY = 0.45f;
float RAINRadiusZ = 0.05f;
float RAINX = 0.02f;
float RAINY = 0.02f;
float RAINZ = 0.03f;
float RAINZconstant = 0.35f;
float RAINwindEffect = 0.3f;
float twkCloudsMinAmount = 0.0f;
float rainOverrideIntensity = 0.0f;

float windAng = 0.0f;
float wspeed = 10.0f;
float swayMax = 0.5f;
int WSpeedMultiplier = 0;
int SwayMaxMultiplier = 0;
bVector3 windAxis(1.0f, 0.0f, 0.0f);

namespace {
// Degrees as a 16-bit angle, in whole numbers.
unsigned short Angle16(float degrees) {
    // Going through int lets angles wrap: 450 degrees gives 81920, kept as 16384, and -90 gives
    // 49152.
    return static_cast<unsigned short>(static_cast<int>(degrees * 65536.0f / 360.0f));
}

void SetColours(ePoly &poly, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (auto &c : poly.Colours) {
        c[0] = r;
        c[1] = g;
        c[2] = b;
        c[3] = a;
    }
}
} // namespace

void OnScreenRain::GetData(int, float *, float *, float *, float *, int *) const {}

Rain::Rain(View *view, RainType type) : MyView(view), CloudIntensity(twkCloudsMinAmount) {
    if (type >= 0 && type < NUMTYPES)
        percentPrecip[type] = 1.0f;
    for (ePoly &poly : PRECIPpoly) {
        // The quad spans the full texture width but only a tenth of its height.
        const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.1f}, {0.0f, 0.1f}};
        for (int i = 0; i < 4; ++i) {
            poly.UVs[i][0] = uv[i][0];
            poly.UVs[i][1] = uv[i][1];
        }
    }
    SetColours(PRECIPpoly[0], 127, 127, 127, 127);
    SetColours(PRECIPpoly[1], 100, 100, 100, 28);
}

void Rain::Init(RainType type, float) {
    AccumulatedWorldTimeSeconds = static_cast<float>(bRandom(5400));
    texture_info[0] = GetTextureInfo(bStringHash("RAINDROP"), 0, 0);
    NumRainPoints = 350;
    for (int i = 0; i < NUMTYPES; ++i)
        NumOfType[i] = DesiredNumOfType[i] = 0;
    // A type out of range leaves the counts at 0.
    if (type >= 0 && type < NUMTYPES)
        NumOfType[type] = 350;
    precipRadius[0] = bVector4(RAINRadiusX, RAINRadiusY, RAINRadiusZ, 0.0f);
    precipSpeedRange[0] = bVector4(RAINX, RAINY, RAINZ, 0.0f);
    precipZconstant[0] = RAINZconstant;
    precipWindEffect[0][0] = RAINwindEffect;
    precipWindEffect[0][1] = 0.5f * RAINwindEffect;
    precipWindEffect[1][0] = 1.0f;
    precipWindEffect[1][1] = 1.0f;
    NewSwapBuffer = 0;
    OldSwapBuffer = 1;
    windType[0] = 1;
    windTime = 0.0f;
    windSpeed = bVector3(0.0f, 0.0f, 0.0f);
}

void SetRainBase() {
    for (int id : {EVIEW_PLAYER1, EVIEW_PLAYER2}) {
        Rain *rain = View::GetView(id)->Precipitation;
        if (!rain)
            continue;
        // Init does not touch the dampness, so it is cleared here.
        rain->RoadDampness = 0.0f;
        rain->Init(INACTIVE, 1.0f);
    }
}

void Rain::UpdateWind() {
    // With no world time elapsed the angle still creeps, by 0.01 degrees a call at a wspeed of 10.
    const float elapsed = WorldTimeElapsed != 0.0f ? WorldTimeElapsed : 0.001f;
    windAng += elapsed * wspeed;
    // The speed factors are whole numbers, so 360 degrees ends on a full sine turn (five turns at
    // factor 5) and restarting at 0 loses only the small excess.
    if (windAng > 360.0f)
        windAng = 0.0f;
}

void CreateWindRotMatrix(View *view, bMatrix4 *out, int phase, bMatrix4 *object, unsigned char swayMul,
                         unsigned char speedMul) {
    // A non-zero global wins, then the instance's own factor, then the default.
    const int speed = WSpeedMultiplier ? WSpeedMultiplier : speedMul ? speedMul : 5;
    const int sway = SwayMaxMultiplier ? SwayMaxMultiplier : swayMul ? swayMul : 3;
    // Peak sway in degrees: 0.5 * 0.5 * 3 = 0.75 with the default values.
    const float amplitude = swayMax * 0.5f * static_cast<float>(sway);
    const float s =
        bSin(static_cast<bAngle>(Angle16(windAng * static_cast<float>(speed) + static_cast<float>(phase))));

    // The X axis stands when there is no view, no Rain or no wind; the length test below also
    // prevents a division by zero.
    windAxis = bVector3(1.0f, 0.0f, 0.0f);
    if (Rain *rain = view ? view->Precipitation : nullptr) {
        const bVector3 &w = rain->PrevailingWindSpeed;
        const float length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        if (length > 0.0f)
            windAxis = bVector3(w.x / length, w.y / length, w.z / length);
    }
    // Into the object's frame: the transpose of its turn about the vertical.
    bMatrix4 turn = *object;
    turn.v3 = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
    // Only these two signs differ in the transpose of a pure Z turn, so the object is taken to
    // have no tilt.
    turn.v0.y = -turn.v0.y;
    turn.v1.x = -turn.v1.x;
    bVector3 axis;
    bRotateVector(&axis, &turn, &windAxis);

    // A full swing of 0.75 degrees gives 136 units; negative swings wrap to the top of the 16-bit
    // range.
    const unsigned short a = Angle16(s * amplitude);
    bMatrix4 rotation;
    eCreateAxisRotationMatrix(&rotation, axis, a);
    eRotateZ(out, &rotation, a);
}
