#pragma once
// The sun of a track: a table of descriptions, one per time of day, each
// with the sun's position, the light position for car shadows and the
// textured layers the sky renderer draws. The table is used in place in
// its chunk.

#include "Nokra/bVector.hpp"

#include <cstdint>

struct bChunk;
struct TextureInfo;
class View;

enum : uint32_t {
    BCHUNK_SUN = 0x34202,
};

enum SUN_TEXTURE {
    SUNTEX_CENTER = 0,
    SUNTEX_HALO = 1,
    SUNTEX_MAJORRAYS = 2,
    SUNTEX_MINORRAYS = 3,
    SUNTEX_RING = 4,
    NUM_SUN_TEXTURES = 5,
};

enum SUN_ALPHA {
    SUNALPHA_BLEND = 0,
    SUNALPHA_ADD = 1,
};

struct SunLayer {
    int32_t Texture; // SUN_TEXTURE
    int32_t AlphaType; // SUN_ALPHA
    float IntensityScale;
    float Size;
    float OffsetX;
    float OffsetY;
    uint8_t Colour[4];
    int32_t Angle;
    float SweepAngleAmount;
};
static_assert(sizeof(SunLayer) == 36);

struct SunChunkInfo {
    int32_t Version; // 2 for a usable record
    uint32_t NameHash;
    char Name[24];
    float PositionX, PositionY, PositionZ;
    float CarShadowPositionX, CarShadowPositionY, CarShadowPositionZ;
    SunLayer SunLayers[6];
};
static_assert(sizeof(SunChunkInfo) == 272);

constexpr int kSunInfoVersion = 2;

extern SunChunkInfo *SunInfoTable;
extern int NumSunInfo;
extern SunChunkInfo *SunInfo;
extern bVector3 SunPosition;
extern TextureInfo *SunTextures[NUM_SUN_TEXTURES];
// Name hashes of the five sun textures, in SUN_TEXTURE order.
extern const unsigned int SunTextureNameHashes[NUM_SUN_TEXTURES];

int LoaderSun(bChunk *chunk);
int UnloaderSun(bChunk *chunk);
void SetCurrentSunInfo(unsigned int name_hash);
// The record of the current time of day.
void SetCurrentSunInfo();
void SunTrackLoader();
void SunTrackUnloader();
float GetSunIntensity(View *view);
// The sky renderer draws the sun.
inline void RenderSunAsFlare() {}
