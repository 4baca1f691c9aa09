/* A sample-playing sound module: each instance plays sample Id of the
 * bank's effects bank at its Volume and Pitch, and goes when the sound has
 * played out. The including source defines sSamples (its sample table)
 * first, and SAMPLE_VALUES as its class's member data (a struct whose first
 * five members are Id, Volume, Pitch, Azimuth and Destroy) where it has one,
 * then one SAMPLE_MODULE(CLASS, ID) per class it implements. */
#ifndef SAMPLEMODULE_H
#define SAMPLEMODULE_H
#include "daru.h"

#ifndef SAMPLE_VALUES
typedef struct {
    int32_t Id, Volume, Pitch, Azimuth, Destroy;
} SampleValues;
#define SAMPLE_VALUES SampleValues
#endif

/* The node area of one instance: the registry-facing inputs first. */
typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    SAMPLE_VALUES values;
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
    n->player.sampleselect = n->values.Id;
    n->inputs[0].value = n->values.Volume;
    n->inputs[1].value = n->values.Pitch;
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
