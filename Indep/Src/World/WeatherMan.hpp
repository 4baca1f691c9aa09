#pragma once
// Weather regions of a track: spheres with a kind (rain, fog, tunnel,
// horizon colour...) loaded in place from their chunk into one list per
// kind, and the horizon colour the fog mesh asks for at a screen position.

#include "Nokra/bList32.hpp"

#include <cstdint>

struct bChunk;
class eView;

enum : uint32_t {
    BCHUNK_WEATHER_MAN = 0x34250,
};

enum RegionType {
    REGION_RAIN = 0,
    REGION_FOG = 1,
    REGION_SNOW = 2,
    REGION_WIND = 3,
    REGION_CLEAR = 4,
    REGION_TUNNEL = 5,
    REGION_HORIZON_COLOUR = 6,
    REGION_FOG_VOLUME = 7,
    REGION_BLOOM = 8,
    NUM_REGION_TYPES = 9,
    ALL_REGIONS = 10,
    NULL_REGION = -1,
};

struct GenericRegion : public bTNode32<GenericRegion> {
    char Name[32];
    char GroupName[32];
    int32_t Type;       // RegionType
    uint32_t FogColour; // byte 0 red, 1 green, 2 blue
    float FogStart;
    float Parameter1;
    float PositionX, PositionY, PositionZ;
    float Radius;
    float Intensity;
    float FarFalloffStart;
    float FogFalloff;
    float FogFalloffX;
    float FogFalloffY;
    float ScreenPosX, ScreenPosY;
    uint32_t NameHash;
    uint32_t GroupNameHash;
    int32_t Shape;
    int32_t Blend;
    float modifier; // a horizon region's strength; 0 or less disables it
    uint32_t inFlags;
    float effect;
    int32_t dynamic;
};
static_assert(sizeof(GenericRegion) == 164);

struct WeatherManHeader {
    uint32_t Unused[2];
    int32_t Version; // 2
    int32_t NumRegions;
};
static_assert(sizeof(WeatherManHeader) == 16);
constexpr int kWeatherManVersion = 2;

extern bTList32<GenericRegion> RegionLists[NUM_REGION_TYPES];
extern float distfall;
extern float distColAff;

int LoaderWeatherMan(bChunk *chunk);
int UnloaderWeatherMan(bChunk *chunk);
void AddRegion(GenericRegion *region);
void RemoveRegion(GenericRegion *region);
// The horizon colour at a screen position into r, g and b; a is scaled by
// the colour's brightness.
void getHorizonColour(eView *view, int x, int y, unsigned int *r, unsigned int *g, unsigned int *b,
                      unsigned int *a);
