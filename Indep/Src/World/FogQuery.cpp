/*
 * Copies the current sun-and-sky values into the caller's FogInfo, with the sky falloff and offset
 * taken from the two globals below instead, and packs the fog colour into one word.
 */
#include "World/FogQuery.hpp"

#include "World/SunAndSky.hpp"

FogInfo FogQuery::mFogInfo;
float BaseSkyFogFalloff = 0.000862f;
float BaseSkyFogOffset = 374.0f;

namespace {
uint32_t Byte(float c) {
    // The product is truncated, not rounded: 0.5 gives 127 and 1.0 gives 255.
    return static_cast<uint32_t>(static_cast<uint8_t>(static_cast<int>(c * 255.0f)));
}
} // namespace

bool FogQuery::CalculateFogInfo(FogInfo &info, View *, int) {
    const SunAndSky *sky = SunAndSky::Get();
    info.FogFalloff = sky->GetFogFalloffPs2();
    info.FogFalloffX = sky->GetFogFalloffXPs2();
    info.FogFalloffY = sky->GetFogFalloffYPs2();
    info.DistFogStart = sky->GetFogStart();
    info.DistFogEnd = sky->GetFogEnd();
    info.DistFogExponent = sky->GetFogExponent();
    info.DistFogPower = sky->GetFogMixAmount();
    info.SkyFogFalloff = BaseSkyFogFalloff;
    info.SkyFogOffset = BaseSkyFogOffset;
    const bVector4 *c = sky->GetFogColour();
    info.DistFogColour = Byte(c->x) | Byte(c->y) << 8 | Byte(c->z) << 16 | 0x80u << 24;
    return true;
}
