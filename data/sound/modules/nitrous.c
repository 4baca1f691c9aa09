/* The nitrous bank's modules (system Engine): the hiss (FX_NITROUS, until
 * `nIT_STOP`) and the purge (FX_PURGE, a one-shot). Patches of the bank's
 * own samples: 0 the hiss, 1 the purge. */
#include "carvoice.h"

static const OnePatch sHiss = PATCH(0), sPurge = PATCH(1);

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_NITROUSStruct values;
    CreateState create;
    Voice voice;
    DestroyState destroy;
} NitrousNodes;

NitrousNodes FX_NITROUS_template = {HEAD(9), {0}, {1}, VOICE(sHiss), {0, 0, 0, 0}};

void FX_NITROUS_update(NitrousNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const FX_NITROUSStruct *v = &n->values;
    const int on = !n->destroy.triggered && !v->nIT_STOP;
    Sound(&n->voice, on, v->nIT_volume, v->pitch > 0 ? v->pitch : 4096);
    if (!on)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_NITROUS_info DARU_INFO = {
    1, 32, 0, 0, 1, 1, 1, 0, offsetof(NitrousNodes, destroy), {offsetof(NitrousNodes, voice)}};

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_PURGEStruct values;
    CreateState create;
    int32_t playing;
    Voice voice;
    DestroyState destroy;
} PurgeNodes;

PurgeNodes FX_PURGE_template = {HEAD(8), {0}, {1}, 0, VOICE(sPurge), {0, 0, 0, 0}};

void FX_PURGE_update(PurgeNodes *n) {
    Released(&n->destructor, &n->destroy);
    if (SNDAEMSI_updatecreate(&n->create))
        n->playing = 1;
    const FX_PURGEStruct *v = &n->values;
    /* The game sends the purge's level from the frame after its start. */
    n->playing = Sound(&n->voice, n->playing && !n->destroy.triggered, v->pURGE_volume,
                       v->pURGE_pitch > 0 ? v->pURGE_pitch : 4096);
    if (!n->playing)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_PURGE_info DARU_INFO = {
    2, 32, 0, 0, 1, 1, 1, 0, offsetof(PurgeNodes, destroy), {offsetof(PurgeNodes, voice)}};
