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

// The surface's response to light, as loaded (50 floats).
struct eLightMaterialData {
    float DiffusePower, DiffuseClamp, DiffuseFlakes, DiffuseVinylScale, DiffuseMinScale;
    float DiffuseMinR, DiffuseMinG, DiffuseMinB, DiffuseMaxScale, DiffuseMaxR;
    float DiffuseMaxG, DiffuseMaxB, DiffuseMinA, DiffuseMaxA, SpecularPower;
    float SpecularFlakes, SpecularVinylScale, SpecularMinScale, SpecularMinR, SpecularMinG;
    float SpecularMinB, SpecularMaxScale, SpecularMaxR, SpecularMaxG, SpecularMaxB;
    float Specular1Power, Specular1Flakes, Specular1VinylScale, Specular1MinScale, Specular1MinR;
    float Specular1MinG, Specular1MinB, Specular1MaxScale, Specular1MaxR, Specular1MaxG;
    float Specular1MaxB, EnvmapPower, EnvmapClamp, EnvmapVinylScale, EnvmapMinScale;
    float EnvmapMinR, EnvmapMinG, EnvmapMinB, EnvmapMaxScale, EnvmapMaxR;
    float EnvmapMaxG, EnvmapMaxB, VinylLuminanceMinScale, VinylLuminanceMaxScale, MultiTextured;
};
static_assert(sizeof(eLightMaterialData) == 200);

// Base of eLightMaterial: the material's block for the strip microcode
// (null when the pool had none).
struct eLightMaterialPlatInterface {
    eLightMaterialPlatInfo *PlatInfo = nullptr;

    void CreatePlatInfo();
    void DeletePlatInfo();
    // Rewrites the block from the material's data.
    void UpdatePlatInfo();
};

class eLightMaterial : public eLightMaterialPlatInterface, public UTL::Listable<eLightMaterial, 64> {
public:
    // nameHash: bStringHash of the material's name.
    explicit eLightMaterial(unsigned int nameHash) : NameHash(nameHash), feData() {
        CreatePlatInfo();
        BuildData();
    }
    ~eLightMaterial() { DeletePlatInfo(); }
    eLightMaterial(const eLightMaterial &) = delete;
    eLightMaterial &operator=(const eLightMaterial &) = delete;

    // After any change of feData.
    void BuildData() { UpdatePlatInfo(); }

    unsigned int NameHash;
    eLightMaterialData feData;
};

// The global specular scale.
float GetSpecularScale();
// Every material's block rebuilt from its data; the specular scale back to
// 1.0 (the flag is not used).
void eRebuildLightMaterials(bool);

// The material of that name; with useDefault 1 the default material when
// there is none of that name; null when neither exists.
eLightMaterial *elGetLightMaterial(unsigned int nameHash, int useDefault);
// The "DEFAULT" material when one is loaded, else the one elInit makes.
eLightMaterial *elGetDefaultLightMaterial();

// A light material chunk's record: platform word, list links, name hash,
// version (3), name and data.
struct eLightMaterialRecord {
    uint32_t PlatInfo;
    uint32_t Next, Prev;
    uint32_t NameHash;
    int32_t Version;
    char Name[64];
    eLightMaterialData feData;
};
static_assert(sizeof(eLightMaterialRecord) == 284);
constexpr int kLightMaterialVersion = 3;
constexpr unsigned int kDefaultLightMaterialHash = 0x2C420D64u; // "DEFAULT"

struct bChunk;
// A light material chunk loaded or unloaded (1); a record of another
// version is ignored.
int LoadLightMaterialChunk(bChunk *chunk);
int UnloadLightMaterialChunk(bChunk *chunk);
// out = a + t (b - a) for t clamped to [0, 1]; the colour groups with a
// scale blend premultiplied and get scale 1; MultiTextured comes from a.
void elInterpolateLightMaterial(eLightMaterial *out, const eLightMaterial *a, const eLightMaterial *b,
                                float t);

// The material the cinematic looks edit.
extern eLightMaterial *TweakLightMaterial;

// The lights' start-up, once from the renderer's: the platform part, then
// the default material (in the arena, where solids' tables can point).
void elInit();
void elInitPlat();
void elBeginFrame();

// A light context as the microcode takes it: its Type word, then the body
// from byte 16 (type 0 dynamic, 13 quadwords; type 2 particle, 3).
struct eLightContext {
    int32_t Type;
};

// The lights of one object or view for the microprograms (224 bytes), in
// the object's own space: row i of the colour matrix is light i's colour,
// column i of the direction matrix its unit direction (towards the light).
struct alignas(16) eDynamicLightContext : eLightContext {
    bMatrix4 LocalColourMatrix;
    bMatrix4 LocalDirectionMatrix;
    bVector4 LocalEyePosition;
    bMatrix4 EnvMapMatrix;
};
static_assert(sizeof(eDynamicLightContext) == 224);

extern bMatrix4 hack_man_matrix;

// Fills a context from a rig and the lights around the object; 0 for a
// null context, rig or object matrix (the context is cleared first).
int elSetupLightContext(eDynamicLightContext *context, eShaperLightRig *rig, bMatrix4 *local_world,
                        bMatrix4 *world, bVector4 *vectors, eView *view, unsigned short flags);
