#pragma once
// Environment maps: the six faces rendered around the followed car.

enum ENVMAP_FACES {
    ENVMAP_FACE_F = 0,
    ENVMAP_FACE_R = 1,
    ENVMAP_FACE_B = 2,
    ENVMAP_FACE_L = 3,
    ENVMAP_FACE_U = 4,
    ENVMAP_FACE_D = 5,
    NUM_ENVMAP_FACES = 6,
};

void eInitEnvMap();
// No face is drawn until the environment map is built.
int IsFaceEnabled(int face);
// The view of a face (EVIEW_ENVMAP0F + face).
int GetEnvmapViewID(int face);
// The face of a face view (id - EVIEW_ENVMAP0F).
int GetEnvmapFace(int view_id);

struct eRenderTarget;
class eView;
// The enabled faces drawn into the environment target; the environment
// targets shown (debug). Empty until the environment map is built.
void eCreateEnvMapPrims(eRenderTarget *target);
void eDisplayEnvRenderTargets(eView *view);
