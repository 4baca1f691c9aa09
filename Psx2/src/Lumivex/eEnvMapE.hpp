#pragma once
// Environment maps: the six faces rendered around the followed car and
// composed into one sphere map, the car's reflection texture.

#include "Camera/Camera.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "Render/LightMaterial.hpp" // hack_man_matrix

enum ENVMAP_FACES {
    ENVMAP_F = 0,
    ENVMAP_R = 1,
    ENVMAP_B = 2,
    ENVMAP_L = 3,
    ENVMAP_U = 4,
    ENVMAP_D = 5,
    ENVMAP_NUM_FACES = 6,
};

struct eRenderTarget;
class eView;

// One grid point of a face mesh: direction (unnormalised), sphere-map
// position, face texture coordinate.
struct RefSample {
    float Rx, Ry, Rz;
    float Rs, Rt;
    float Fs, Ft;
};
static_assert(sizeof(RefSample) == 28);

constexpr int kEnvMapGrid = 6;
extern RefSample ReflectionSamples[ENVMAP_NUM_FACES][kEnvMapGrid][kEnvMapGrid];
extern const int EnableFace[ENVMAP_NUM_FACES];
extern const int EnableEnvMapFaces[5][ENVMAP_NUM_FACES];
extern const int EnvMapClearRGB[ENVMAP_NUM_FACES];
// Bytes of one face mesh packet.
constexpr unsigned int kEnvMapMeshBytes = 1248;

class eEnvMap {
public:
    eView *Views[ENVMAP_NUM_FACES] = {};
    Camera Cameras[ENVMAP_NUM_FACES];

    // viewer: where the player camera looks from; envmap_world_position:
    // the car centre (moved in place for the hood view).
    void UpdateCameras(bVector3 *viewer_world_position, bVector3 *envmap_world_position);
};

eEnvMap *eGetEnvMap();
int eInitEnvMap();
int IsFaceEnabled(int face);
int GetEnvmapTargetID(int face);
int GetEnvmapViewID(int face);
int GetEnvmapFace(int view_id);
// Normalises *r in place and writes its sphere-map coordinate.
void ComputeReflectionST(bVector3 *r, bVector2 *st);
void CreateRefSampleTable();
// Writes the mesh packet of one face (kEnvMapMeshBytes) for a destination
// of w x h pixels.
void WriteEnvMapMesh(int envmap_face, float w, float h, void *packet);
void CreateEnvMap(int envmap_face, eRenderTarget *source_target, eRenderTarget *destination);
void eCreateEnvMapPrims(eRenderTarget *destination);
void eDisplayEnvRenderTargets(eView *view);
