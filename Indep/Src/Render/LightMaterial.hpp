#pragma once
// Light materials: the shading parameters of a surface kind, by name.

#include "UTL/UTLListable.hpp"

struct eLightMaterialData {
    float EnvmapMinScale, EnvmapMinR, EnvmapMinG, EnvmapMinB;
    float EnvmapMaxScale, EnvmapMaxR, EnvmapMaxG, EnvmapMaxB;
};

class eLightMaterial : public UTL::Listable<eLightMaterial, 64> {
public:
    // nameHash: bStringHash of the material's name.
    explicit eLightMaterial(unsigned int nameHash) : NameHash(nameHash), Data() {}

    unsigned int NameHash;
    eLightMaterialData Data;
};

// The material of that name; with useDefault 1 the "DEFAULT" material when
// there is none of that name; null when neither exists.
eLightMaterial *elGetLightMaterial(unsigned int nameHash, int useDefault);

// The material the cinematic looks edit.
extern eLightMaterial *TweakLightMaterial;
