/* A sample-playing sound module: each instance plays sample Id of the
 * bank's effects bank at its Volume and Pitch, and goes when the sound has
 * played out. The including source defines sSamples (its sample table)
 * first, then one SAMPLE_MODULE(CLASS, ID) per class it implements. */
#ifndef SAMPLEMODULE_H
#define SAMPLEMODULE_H
#include "daru.h"

/* The node area of one instance: the registry-facing inputs first. */
typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    int32_t values[5]; /* Id, Volume, Pitch, Azimuth, Destroy */
    CreateState create;
    PlayerState player;
    PlayerInput inputs[2];
    DestroyState destroy;
} SampleNodes;

#define SAMPLE_TEMPLATE                                                                                        \
    {                                                                                                          \
        {{{0, 0}, 0, 0}, 0}, {{{0, 0}, 0, 0}, 5, {0, 0, 0}}, {0, 32767, 4096, 0, 0}, {1},                      \
            {0, &sSamples, -1, {0, 0}, 2, 0, -1, 0, {0, 0}, 0, 0}, {{INPUT_VOLUME, {0, 0, 0}, 0, 32767},       \
                                                                    {INPUT_PITCH, {0, 0, 0}, 0, 4096}},        \
            {0, 0, 0, 0},                                                                                      \
    }

static inline void Update(SampleNodes *n) {
    SNDAEMSI_UpdateClassDestructor(&n->destructor);
    if (SNDAEMSI_updatecreate(&n->create))
        n->player.playcontrol = 1;
    n->player.sampleselect = n->values[0];
    n->inputs[0].value = n->values[1];
    n->inputs[1].value = n->values[2];
    if (!SNDAEMSI_updateplayer(&n->player))
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

#define SAMPLE_MODULE(NAME, ID)                                                                                \
    SampleNodes NAME##_template = SAMPLE_TEMPLATE;                                                             \
    void NAME##_update(SampleNodes *n) {                                                                       \
        Update(n);                                                                                             \
    }                                                                                                          \
    const DaruModuleInfo NAME##_info DARU_INFO = {                                                             \
        ID, 32, 0, 0, 1, 1, 1, 0, offsetof(SampleNodes, destroy), {offsetof(SampleNodes, player)}};


#endif
