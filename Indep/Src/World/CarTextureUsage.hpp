#pragma once
// The textures a ride uses: the list to keep loaded, its temporary skin
// textures, and which texture names of the shared car geometry the ride's
// own textures replace. Every name is a bStringHash.

#include <cstdint>

class RideInfo;

struct UsedCarTextureInfo {
    uint32_t TexturesToLoadPerm[113];
    uint32_t TexturesToLoadTemp[113];
    int NumTexturesToLoadPerm;
    int NumTexturesToLoadTemp;
    uint32_t MappedSkinHash;
    uint32_t MappedWheelHash[2];
    uint32_t MappedBadging;
    uint32_t MappedSpoilerHash;
    uint32_t MappedRoofScoopHash;
    uint32_t MappedLightHash[11];
    uint32_t MappedTireHash[2];
    uint32_t MappedRimHash;
    uint32_t MappedRimBlurHash;
    uint32_t MappedLicensePlateHash;
    uint32_t MappedRollCageHash;
    uint32_t ReplaceSkinHash;
    uint32_t ReplaceWheelHash[2];
    uint32_t ReplaceSpoilerHash;
    uint32_t ReplaceRoofScoopHash;
    uint32_t ReplaceRollCageHash;
    uint32_t ReplaceHeadlightHash[3];
    uint32_t ReplaceHeadlightGlassHash[3];
    uint32_t ReplaceBrakelightHash[3];
    uint32_t ReplaceBrakelightGlassHash[3];
    uint32_t ReplaceReverselightHash[3];
    uint32_t ShadowHash;
};

// A ride whose car type has no record gets an empty record.
void GetUsedCarTextureInfo(UsedCarTextureInfo *info, RideInfo *ride, int front_end_only);
// 1 when the hash went in at count; 0 for 0, a hash already among the first
// count entries, or a full table.
int UsedCarTextureAddToTable(uint32_t *table, int count, int max, uint32_t hash);
// The skin compositor's temporary textures for a ride: its working
// textures unless the ride's skin is built, and the wheels' textures and masks.
int GetTempCarSkinTextures(uint32_t *table, int count, int max, RideInfo *ride);
