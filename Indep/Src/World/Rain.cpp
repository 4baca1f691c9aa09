#include "World/Rain.hpp"

#include "Misc/Timer.hpp"

float windAng = 0.0f;
float wspeed = 10.0f;
float twkCloudsMinAmount = 0.0f;

void OnScreenRain::GetData(int, float *, float *, float *, float *, int *) const {}

Rain::Rain(View *view, RainType type) : MyView(view), CloudIntensity(twkCloudsMinAmount) {
    if (type >= 0 && type < NUMTYPES)
        percentPrecip[type] = 1.0f;
}

void Rain::UpdateWind() {
    const float elapsed = WorldTimeElapsed != 0.0f ? WorldTimeElapsed : 0.001f;
    windAng += elapsed * wspeed;
    if (windAng > 360.0f)
        windAng = 0.0f;
}
