#include "World/CarEffects.hpp"

#include "Nokra/bStringHash.hpp"
#include "World/CarRenderInfo.hpp"

namespace {
#include "World/CarLightTables.inc"
} // namespace

void InitCarEffects() {
    for (int i = 0; i < 29; ++i)
        CarEffectParameters[i] = {kCarEffectNames[i], bStringHash(kCarEffectNames[i])};
    CarScaleMatrix = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
}

void CloseCarEffects() {}
