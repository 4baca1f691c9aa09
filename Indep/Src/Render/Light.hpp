#pragma once
// Lights placed in the track (per scenery section, in light packs loaded in
// place), dynamic light packs, the light database query and the filling of
// dynamic light contexts from a shaper rig and the lights around a point.

#include "Math/vAABB.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bVector.hpp"
#include "UTL/UTLListable.hpp"

#include <cstdint>

struct bChunk;
class eView;
struct eDynamicLightContext;
struct eShaperLightRig;

enum : uint32_t {
    BCHUNK_LIGHT_PACK = 0x80135000,
    BCHUNK_LIGHT_PACK_HEADER = 0x135001,
    BCHUNK_LIGHT_PACK_TREE = 0x135002,
    BCHUNK_LIGHT_PACK_LIGHTS = 0x135003,
    BCHUNK_LIGHT_MATERIAL = 0x135200,
};

enum eLightType {
    ELIGHT_AMBIENT = 0,
    ELIGHT_FREE_DIRECTIONAL = 1,
    ELIGHT_OMNI = 2,
    ELIGHT_FREE_SPOT = 3,
    ELIGHT_EXCLUDE = 4,
    ELIGHT_FREE_SPOT_HEADLIGHT = 5,
    ELIGHT_NUM_LIGHTTYPES = 6,
};
enum eLightAttenuation {
    ELIGHT_ATTENUATION_NONE = 0,
    ELIGHT_ATTENUATION_NEAR = 1,
    ELIGHT_ATTENUATION_FAR = 2,
    ELIGHT_ATTENUATION_INVERSE = 4,
    ELIGHT_ATTENUATION_INVERSE_SQUARE = 8,
};
enum eLightShape {
    ELIGHT_SHAPE_CIRCLE = 0,
    ELIGHT_SHAPE_RECTANGLE = 1,
    ELIGHT_SHAPE_SPHERE = 2,
    ELIGHT_SHAPE_AABB = 3,
};
enum eLightState {
    ELIGHT_STATE_OFF = 0,
    ELIGHT_STATE_ON = 1,
};

struct eLight {
    uint32_t NameHash;
    uint8_t Type;
    uint8_t AttenuationType;
    uint8_t Shape;
    uint8_t State;
    uint32_t ExcludeNameHash;
    uint32_t Colour; // red bits 0-7, green 8-15, blue 16-23
    float PositionX, PositionY, PositionZ;
    float Size; // radius of influence
    float DirectionX, DirectionY, DirectionZ;
    float Intensity;
    float FarStart;
    float FarEnd; // a spot light's full cone angle, radians
    float Falloff;
    int16_t ScenerySectionNumber;
    char Name[34];
};
static_assert(sizeof(eLight) == 96);

struct eLightPack {
    uint32_t Next, Prev; // list links of the file; the run-time list is LightPackList
    int16_t Version;
    int8_t EndianSwapped;
    int8_t Pad;
    int32_t ScenerySectionNumber;
    bPtr32<vAABBTree> LightTree;
    int32_t NumTreeNodes;
    bPtr32<eLight> LightArray;
    int32_t NumLights;
};
static_assert(sizeof(eLightPack) == 32);
constexpr int kLightPackVersion = 4;

// The packs loaded, in load order.
constexpr int kMaxLightPacks = 256;
extern eLightPack *LightPackList[kMaxLightPacks];
extern int NumLightPacks;

struct eDynamicLight : UTL::Listable<eDynamicLight, 64> {
    eLight Light;
};
struct eDynamicLightPack : UTL::Listable<eDynamicLightPack, 16> {
    const char *Name = nullptr;
    int32_t Enabled = 0;
    eDynamicLight *Lights[16] = {};
    int NumLights = 0;
};

struct eLightQuery {
    static constexpr int kMaxLights = 24;
    eLight *Lights[kMaxLights];
    float Influences[kMaxLights];
    float AmbientR, AmbientG, AmbientB, LightScale;
    int NumLights;
};

// Lights past the 24 a query records, by kind.
extern int LightQueryOmniOverflow;
extern int LightQuerySpotOverflow;
// Debug switch: lights count whatever their distance.
extern int QueryLightHelperIgnoreDistance;

int elQueryLightDatabase(eLightQuery *query, const bVector3 *position);

void SphericalToCartesian(bVector3 *out, float theta, float phi, float radius);
// (angle about z, angle from the vertical, both in 16-bit turns, length).
void CartesianToSpherical(bVector3 *out, float x, float y, float z);

void elResetLightContext(eDynamicLightContext *context);
int elSetupEnvMap(eDynamicLightContext *context, const bMatrix4 *object, const bMatrix4 *view,
                  const bVector4 *eye);
int elSetupLights(eDynamicLightContext *context, eShaperLightRig *rig, const bVector3 *position,
                  const bMatrix4 *object, const bMatrix4 *view, eView *view_of);
void elRotateLightContext(eDynamicLightContext *out, const eDynamicLightContext *in, const bMatrix4 *object);
int elCloneLightContext(eDynamicLightContext *out, const bMatrix4 *object, const bMatrix4 *view,
                        const bVector4 *eye, eView *view_of, const eDynamicLightContext *in);

eShaperLightRig *GetShaperLightsCars();
eShaperLightRig *GetShaperLightsCarsInGame();
eShaperLightRig *GetShaperLightsCarsFrontEnd();
inline void SetSelectCarLighting(int, float, int) {}
inline void AdjustQuickDynamicLight(eShaperLightRig *, bVector3 *) {}

// The light pack and light material chunks; 0 for other chunks.
int LoaderLights(bChunk *chunk);
int UnloaderLights(bChunk *chunk);
