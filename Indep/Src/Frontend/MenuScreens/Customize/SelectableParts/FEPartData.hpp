#pragma once
// The front-end data of a part for one kit number, as the attribute
// database holds it: names, price, tier, the race modes that may take it,
// brand and logo, the sculpt cameras of its regions and its details.

#include "Nokra/bPtr32.hpp"

#include <cstddef>
#include <cstdint>

struct FEPartData {
    uint32_t HAL_ID;    // text hash of the name
    uint32_t CF_HAL_ID; // and of the carbon-fibre variant's
    int32_t price;
    uint8_t tier;
    uint8_t pad0[3];
    uint32_t drift, drag, grip, speed; // legal in that race mode
    uint32_t BrandHALId;
    uint32_t LogoTextureId;
    uint8_t mCam1Length, mCam2Length, mCam3Length;
    uint8_t pad1;
    bPtr32<const uint32_t> autosculptCamera1; // camera keys, one array per region
    bPtr32<const uint32_t> autosculptCamera2;
    bPtr32<const uint32_t> autosculptCamera3;
    uint32_t DetailHash;
    bPtr32<const void> PartDetails;
    bPtr32<const char> OfferID;
};
static_assert(sizeof(FEPartData) == 68);
static_assert(offsetof(FEPartData, price) == 8 && offsetof(FEPartData, tier) == 12);
static_assert(offsetof(FEPartData, autosculptCamera1) == 44 && offsetof(FEPartData, OfferID) == 64);
