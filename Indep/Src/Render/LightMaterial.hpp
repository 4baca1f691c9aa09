#pragma once
// Light materials: the shading parameters of a surface kind, by name; the
// light start-up and the dynamic light contexts the renderer fills per
// object and per view.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "UTL/UTLListable.hpp"

#include <cstdint>

struct eShaperLightRig;
class eView;
struct eLightMaterialPlatInfo;

struct eLightMaterialData {
    float EnvmapMinScale, EnvmapMinR, EnvmapMinG, EnvmapMinB;
    float EnvmapMaxScale, EnvmapMaxR, EnvmapMaxG, EnvmapMaxB;
};

// Base of eLightMaterial: the material's platform data (null until the
// material's upload data is built).
struct eLightMaterialPlatInterface {
    eLightMaterialPlatInfo *PlatInfo = nullptr;
};

class eLightMaterial : public eLightMaterialPlatInterface, public UTL::Listable<eLightMaterial, 64> {
public:
    // nameHash: bStringHash of the material's name.
    explicit eLightMaterial(unsigned int nameHash) : NameHash(nameHash), Data() {}

    unsigned int NameHash;
    eLightMaterialData Data;
};

// The material of that name; with useDefault 1 the default material when
// there is none of that name; null when neither exists.
eLightMaterial *elGetLightMaterial(unsigned int nameHash, int useDefault);
// The "DEFAULT" material when one is loaded, else the one elInit makes.
eLightMaterial *elGetDefaultLightMaterial();

// The material the cinematic looks edit.
extern eLightMaterial *TweakLightMaterial;

// The lights' start-up, once from the renderer's: the platform part, then
// the default material (in the arena, where solids' tables can point).
void elInit();
void elInitPlat();
void elBeginFrame();

// The lights of one object or view for the microprograms (224 bytes).
struct alignas(16) eDynamicLightContext {
    uint8_t Data[224];
};
static_assert(sizeof(eDynamicLightContext) == 224);

extern eShaperLightRig ShaperLightsDefault;
extern bMatrix4 hack_man_matrix;

// Fills a context from a rig around the object; 0 for a null context, rig
// or object matrix. The context is cleared; lights are added when the
// light database is there.
int elSetupLightContext(eDynamicLightContext *context, eShaperLightRig *rig, bMatrix4 *local_world,
                        bMatrix4 *world, bVector4 *vectors, eView *view, unsigned short flags);
