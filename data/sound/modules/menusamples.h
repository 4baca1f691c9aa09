/* The menu one-shot modules (common.c, frontend.c): each instance plays
 * entry Id of its sample table (the patch of that id, or the bank's click)
 * at its Volume, Pitch and Azimuth, and goes when the sound has played out
 * (the game releases its handle at once). An id past the table plays its
 * last entry. The including source defines MENU_VALUES (its class's member
 * data: Id, Volume, Pitch, Azimuth, Destroy), then sSamples (its table),
 * then one MENU_MODULE(CLASS, ID). */
#ifndef MENUSAMPLES_H
#define MENUSAMPLES_H
#include "daru.h"
#include "SoundModuleClasses.h"

#define E(p)                                                                                                 \
    { 0, 50, {0, 0}, p, 0 }

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    MENU_VALUES values;
    CreateState create;
    PlayerState player;
    PlayerInput inputs[3];
    DestroyState destroy;
} MenuNodes;

#define MENU_TEMPLATE                                                                                        \
    {                                                                                                        \
        {{{0, 0}, 0, 0}, 0}, {{{0, 0}, 0, 0}, 5, {0, 0, 0}}, {0, 32767, 4096, 0, 0}, {1},                    \
            {0, &sSamples, -1, {0, 0}, 3, 0, -1, 0, {0, 0}, 0, 0},                                           \
            {{INPUT_VOLUME, {0, 0, 0}, 0, 32767},                                                            \
             {INPUT_PITCH, {0, 0, 0}, 0, 4096},                                                              \
             {INPUT_AZIMUTH, {0, 0, 0}, 0, 0}},                                                              \
            {0, 0, 0, 0},                                                                                    \
    }

static inline void MenuUpdate(MenuNodes *n) {
    SNDAEMSI_UpdateClassDestructor(&n->destructor);
    if (SNDAEMSI_updatecreate(&n->create))
        n->player.playcontrol = 1;
    n->player.sampleselect = n->values.Id;
    n->inputs[0].value = n->values.Volume;
    n->inputs[1].value = n->values.Pitch;
    n->inputs[2].value = n->values.Azimuth;
    if (!SNDAEMSI_updateplayer(&n->player))
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

#define MENU_MODULE(NAME, ID)                                                                                \
    MenuNodes NAME##_template = MENU_TEMPLATE;                                                               \
    void NAME##_update(MenuNodes *n) {                                                                       \
        MenuUpdate(n);                                                                                       \
    }                                                                                                        \
    const DaruModuleInfo NAME##_info DARU_INFO = {                                                           \
        ID, 32, 0, 0, 1, 1, 1, 0, offsetof(MenuNodes, destroy), {offsetof(MenuNodes, player)}};

#endif
