/* What the car-effect modules share: a voice playing one patch of the
 * in-game bank while asked, at a volume and pitch (4096 = 1.0), and the
 * node area's head and tail. */
#ifndef CARVOICE_H
#define CARVOICE_H
#include "daru.h"
#include "SoundModuleClasses.h"

typedef struct {
    int32_t numentries;
    SampleEntry entries[1];
} OnePatch;

#define PATCH(p)                                                                                             \
    {                                                                                                        \
        1, {                                                                                                 \
            { 0, 50, {0, 0}, p, 0 }                                                                          \
        }                                                                                                    \
    }

typedef struct {
    PlayerState player;
    PlayerInput inputs[2];
} Voice;

#define VOICE(samples)                                                                                       \
    {                                                                                                        \
        {0, &samples, -1, {0, 0}, 2, 0, -1, 0, {0, 0}, 0, 0},                                                \
            {{INPUT_VOLUME, {0, 0, 0}, 0, 32767}, {INPUT_PITCH, {0, 0, 0}, 0, 4096}},                        \
    }

#define HEAD(members)                                                                                        \
    {{{0, 0}, 0, 0}, 0}, {                                                                                   \
        {{0, 0}, 0, 0}, members, {                                                                           \
            0, 0, 0                                                                                          \
        }                                                                                                    \
    }

static inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

/* Plays `v` while `on`; whether it sounds. */
static inline int Sound(Voice *v, int on, int32_t volume, int32_t pitch) {
    v->player.playcontrol = on ? 1 : 0;
    v->inputs[0].value = Clamp(volume, 0, 32767);
    v->inputs[1].value = Clamp(pitch, 0, 65535);
    return SNDAEMSI_updateplayer(&v->player) == 1;
}

/* A share of the way from lo to hi, 0..32767. */
static inline int32_t Over(int32_t v, int32_t lo, int32_t hi) {
    return v <= lo ? 0 : v >= hi ? 32767 : (v - lo) * 32767 / (hi - lo);
}

#define SCALE(a, b) (((a) * (b)) >> 15)

/* The class destructor input tells of the release once (it clears its flag
 * as it reads it): the release is kept in the instance's own destroy node
 * (the destructor node is the runtime's, not the module's to write), so that
 * a released instance stops its voices and destroys itself rather than play
 * on with nothing to hear it. */
static inline int Released(ClassDestructorState *d, DestroyState *x) {
    if (SNDAEMSI_UpdateClassDestructor(d))
        x->triggered = 1;
    return x->triggered;
}

#endif
