#pragma once
// Light flares (the pool the scenery fills, the packs of track sections,
// one camera-facing quad per flare), and the particles, light streaks,
// sprites and visual treatment as the frame display calls them; those
// belong to their modules and, until they exist, each call is recorded in
// the frame trace.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bVector.hpp"
#include "Render/LightStreak.hpp"

#include <cstdint>

class View;
class eView;
struct eDmaChain;
struct eRenderTarget;
struct bChunk;
struct TextureInfo;

enum flareType {
    FLARE_NORM = 0,
    FLARE_ENV = 1,
    FLARE_REFLECT = 2,
    FLARE_CAT_P1 = 3,
    FLARE_CAT_P2 = 4,
};

enum eLightReflexionType {
    REF_NONE = 0,
    REF_TOPO = 1,
    REF_FAST = 2,
};

enum : uint32_t {
    BCHUNK_LIGHT_FLARE_PACK = 0x80135100,
    BCHUNK_LIGHT_FLARE_PACK_HEADER = 0x135101,
    BCHUNK_LIGHT_FLARE_PACK_FLARES = 0x135102,
};

enum eLightFlareType {
    ELF_CAR_HEADLIGHT = 0,
    ELF_CAR_BRAKELIGHT = 1,
    ELF_CAR_TRAFFIC_BRAKELIGHT = 2,
    ELF_CAR_REVERSELIGHT = 3,
    ELF_CAR_FOGLIGHT = 4,
    ELF_CAR_COPLIGHTRED = 5,
    ELF_CAR_COPLIGHTBLUE = 6,
    ELF_CAR_COPLIGHTWHITE = 7,
    ELF_CAR_COPHEADLIGHTRIGHT = 8,
    ELF_CAR_COPHEADLIGHTLEFT = 9,
    ELF_CAR_COPLIGHTBRIGHTRED = 10,
    ELF_CAR_COPLIGHTBRIGHTBLUE = 11,
    ELF_CAR_COPLIGHTORANGE = 12,
    ELF_LAMPPOST = 13,
    ELF_CATSEYE_ORANGE = 14,
    ELF_CATSEYE_RED = 15,
    ELF_CATSEYE_BLUE = 16,
    ELF_BLINKING_AMBER = 17,
    ELF_BLINKING_RED = 18,
    ELF_BLINKING_GREEN = 19,
    ELF_HAND_FLARE = 20,
    ELF_SUN_FLARE = 21,
    ELF_GENERIC_1 = 22,
    ELF_GENERIC_2 = 23,
    ELF_GENERIC_8 = 29,
    ELF_GENERIC_10 = 31,
    ELF_1ST_COPLIGHT = 5,
    ELF_LST_COPLIGHT = 12,
    ELF_NUM_TYPES = 32,
};

enum eLightFlareFlags {
    ELF_BIDIRECTIONAL = 1,
    ELF_N_DIRECTIONAL = 2,
    ELF_UNI_DIRECTIONAL = 4,
};

enum eLightFlareTextures {
    ESLF_TEX_HEADLIGHT_INNER = 0,
    ESLF_TEX_HEADLIGHT_OUTER = 1,
    ESLF_TEX_HEADLIGHT_GLOW = 2,
    ESLF_TEX_CATSEYE = 3,
    ESLF_TEX_LAMPPOSTFLARE = 4,
    ESLF_TEX_COUNT = 5,
};

enum eSingleLightFlares {
    ESLF_HEADLIGHT_INNER = 0,
    ESLF_HEADLIGHT_OUTER = 1,
    ESLF_LAMPPOST_INNER = 12,
    ESLF_LAMPPOST_OUTER = 13,
    ESLF_SUN_FLARE = 21,
    ESLF_COUNT = 32,
};

// A flare: the on-disc record, used in place.
struct eLightFlare {
    uint32_t Next, Prev; // run time
    uint32_t NameHash;
    uint32_t ColourTint;
    float PositionX, PositionY, PositionZ;
    float ReflectPosZ; // mirror height; 999.0 not computed, 999.0 or 9999.0 not reflected
    float DirectionX, DirectionY, DirectionZ;
    uint8_t Type;  // eLightFlareType
    uint8_t Flags; // eLightFlareFlags
    int16_t ScenerySectionNumber;
};
static_assert(sizeof(eLightFlare) == 48);

struct eLightFlarePackHeader {
    uint32_t Next, Prev;
    int32_t Version; // 3
    uint32_t NameHash;
    char Name[32];
    float BBoxMin[4];
    float BBoxMax[4];
    uint16_t NumLightFlares;
    int8_t EndianSwapped;
    int8_t Pad;
    uint32_t ScenerySectionNumber;
    // Run time: the pack's flares in place (the list head's two words).
    bPtr32<eLightFlare> Flares;
    int32_t NumUsable;
};
static_assert(sizeof(eLightFlarePackHeader) == 96);
constexpr int kLightFlarePackVersion = 3;

struct eLightFlareParams {
    float MinSize, MaxSize;
    float MaxColour[4]; // 0-255
    float Power, ZBias, MinScale, MaxScale;
    int TextureID; // eLightFlareTextures
};
extern eLightFlareParams SingleLightFlareParameters[ESLF_COUNT];

extern int DrawLightFlares;
extern int poolOFF;
extern int flarelogic;
extern int FGstate;
extern float RainInTheHeadlights;
extern float FlareSweep;
extern float LightFlareEnvmapExpandSize;
extern float MINreflectionStretch, MAXreflectionStretch, reflectionStretch;

constexpr int kLightFlarePoolSize = 300;
extern eLightFlare PoolLightFlareList[kLightFlarePoolSize];
extern unsigned int PoolOfFlaresIncludeView[kLightFlarePoolSize];
extern int ActivePoolIndex;
extern int PoolOverflow;
extern unsigned int FriendViewPoolMask;
extern int blink[4];

constexpr int kMaxLightFlarePacks = 256;
extern eLightFlarePackHeader *LightFlarePackList[kMaxLightFlarePacks];
extern int NumLightFlarePacks;

// The flare pool: set up at start-up, its per-frame parameters refreshed
// before the views are drawn and emptied after the frame.
void eInitLightFlarePool();
void UpdateLightFlareParameters();
void eResestLightFlarePool();
eLightFlare *eGetNextLightFlareInPool(unsigned int view_mask);
eLightFlare *eRemoveCurrentLightFlareInPool();
bool CheckFriendView(unsigned int view_id);
const eLightFlareParams *QueryLightFlareParams(eSingleLightFlares set);
// The up to two parameter sets of a flare type (-1 none).
void GetLightFlareParamSets(int type, int *first, int *second);
float indep_fpow(float x, float p);
// A flare's fade with its squared distance from the camera (0 past the
// cutoff), and its quad colour (alpha << 24 | b << 16 | g << 8 | r) at
// intensity i, with a colour override's low 24 bits instead of the set's.
float eLightFlareFade(float s2, flareType destination);
uint32_t eLightFlareColour(const eLightFlareParams &params, float i, float fade, unsigned int colour_override,
                           bool glow_view);
inline void eBuildAssociatedLight(eLightFlare *, float) {}
// One flare into a view; 1 when it went through, 0 when culled.
int eRenderLightFlare(View *view, eLightFlare *flare, const bMatrix4 *local_world, float intensity_scale,
                      eLightReflexionType reflexion, flareType destination, float horizontal_scale,
                      float reflection_override, unsigned int colour_override, float size_scale);
int LoaderLightFlares(bChunk *chunk);
int UnloaderLightFlares(bChunk *chunk);

void StuffSun(eView *view);
void eRenderLightFlarePool(View *view);
void eRenderWorldLightFlares(View *view, flareType type);
void eRenderOccludedFlares(eDmaChain *dma, eDmaChain *tex);

enum EmitterPostProcessingEffect {
    EmitterPostProcessingEffect_NONE = 0,
    EmitterPostProcessingEffect_SMOKE = 1,
};
extern int EnableParticleSystem;

struct NGParticle;
struct TextureInfo;

// One spark or contrail streak queued for drawing this frame.
struct SpriteDef {
    bVector3 startPos;
    bVector3 endPos;
    uint16_t width;
    uint16_t length;
    TextureInfo *texture_info;
    uint32_t color; // A<<24 | B<<16 | G<<8 | R
};

// The frame's spark sprites, drawn by the first view that draws them.
class XSpriteManager {
public:
    static constexpr int kMaxSprites = 300;
    void AddSpark(const NGParticle &particle, TextureInfo *texture);
    void RenderAll(eView *view);
    int NumSprites() const { return position; }
    const SpriteDef &Sprite(int i) const { return XSpriteBuffer[i]; }

private:
    SpriteDef XSpriteBuffer[kMaxSprites];
    int position = 0;
};
extern XSpriteManager NGSpriteManager;

// The frame display's own radial blur (outside the visual treatment).
extern float gRadialBlur;
