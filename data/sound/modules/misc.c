/* The in-game miscellaneous modules: the camera shot (its shutter at
 * `volume`, and while asked its beep and its whine), the UVES sweep and the
 * pursuit breaker's start and end (FX_UVES by iD: 0 the sweep, rising in
 * pitch until it ends or `stop`; 1 the end, 2 the start), and the weather. */
#include "daru.h"
#include "SoundModuleClasses.h"

/* The in-game bank's patches: 0-7 engine notes and noises, 9 the shutter,
 * 10 the beep, 11 the whine, 12 the sweep, 13 the breaker's end, 14 its
 * start. */
#define E(p)                                                                                                 \
    { 0, 50, {0, 0}, p, 0 }
static const struct {
    int32_t numentries;
    SampleEntry entries[1];
} sShutter = {1, {E(9)}}, sBeep = {1, {E(10)}}, sWhine = {1, {E(11)}};
static const struct {
    int32_t numentries;
    SampleEntry entries[3];
} sUves = {3, {E(12), E(13), E(14)}};

typedef struct {
    PlayerState player;
    PlayerInput inputs[2];
} Voice;

#define VOICE(samples)                                                                                       \
    {                                                                                                        \
        {0, &samples, -1, {0, 0}, 2, 0, -1, 0, {0, 0}, 0, 0},                                                \
            {{INPUT_VOLUME, {0, 0, 0}, 0, 32767}, {INPUT_PITCH, {0, 0, 0}, 0, 4096}},                        \
    }

static inline int32_t Pitch(int32_t offset) {
    const int32_t p = 4096 + offset;
    return p < 0 ? 0 : p > 65535 ? 65535 : p;
}

/* Plays `v` while `on`, at `volume` and `pitch`; whether it sounds. */
static inline int Sound(Voice *v, int on, int32_t volume, int32_t pitch) {
    v->player.playcontrol = on ? 1 : 0;
    v->inputs[0].value = volume;
    v->inputs[1].value = pitch;
    return SNDAEMSI_updateplayer(&v->player) == 1;
}

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_CameraStruct values;
    CreateState create;
    int32_t shutter; /* the shutter is still to play out */
    Voice voices[3]; /* shutter, beep, whine */
    DestroyState destroy;
} CameraNodes;

CameraNodes FX_Camera_template = {{{{0, 0}, 0, 0}, 0},
                                  {{{0, 0}, 0, 0}, 8, {0, 0, 0}},
                                  {0, 32767, 0, 0, 0, 0, 0, 0},
                                  {1},
                                  0,
                                  {VOICE(sShutter), VOICE(sBeep), VOICE(sWhine)},
                                  {0, 0, 0, 0}};

void FX_Camera_update(CameraNodes *n) {
    SNDAEMSI_UpdateClassDestructor(&n->destructor);
    if (SNDAEMSI_updatecreate(&n->create))
        n->shutter = 1;
    const int32_t pitch = Pitch(n->values.pitch_Offset);
    n->shutter = Sound(&n->voices[0], n->shutter, n->values.volume, pitch);
    const int beep = Sound(&n->voices[1], n->values.cam_beep != 0, n->values.cam_beep_Volume, pitch);
    const int whine = Sound(&n->voices[2], n->values.cam_whine != 0, n->values.cam_whine_Volume, pitch);
    if (!n->shutter && !beep && !whine)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_Camera_info DARU_INFO = {
    1,
    32,
    0,
    0,
    3,
    1,
    1,
    0,
    offsetof(CameraNodes, destroy),
    {offsetof(CameraNodes, voices[0]), offsetof(CameraNodes, voices[1]), offsetof(CameraNodes, voices[2])}};

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_UVESStruct values;
    CreateState create;
    int32_t playing;
    int32_t rise; /* the sweep's pitch rise so far */
    Voice voice;
    DestroyState destroy;
} UvesNodes;

UvesNodes FX_UVES_template = {
    {{{0, 0}, 0, 0}, 0}, {{{0, 0}, 0, 0}, 6, {0, 0, 0}}, {0, 32767, 0, 0, 0, 0}, {1}, 0, 0, VOICE(sUves),
    {0, 0, 0, 0}};

void FX_UVES_update(UvesNodes *n) {
    SNDAEMSI_UpdateClassDestructor(&n->destructor);
    if (SNDAEMSI_updatecreate(&n->create))
        n->playing = 1;
    const int32_t id = n->values.iD;
    n->voice.player.sampleselect = id < 0 ? 0 : id > 2 ? 2 : id;
    /* The sweep climbs an octave over its length. */
    if (id == 0 && n->playing && n->rise < 4096)
        n->rise += 64;
    n->playing = Sound(&n->voice, n->playing && !n->values.stop, n->values.volume,
                       Pitch(n->values.pitch_Offset + (id == 0 ? n->rise : 0)));
    if (!n->playing)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_UVES_info DARU_INFO = {
    2, 32, 0, 0, 1, 1, 1, 0, offsetof(UvesNodes, destroy), {offsetof(UvesNodes, voice)}};

/* The weather plays the in-game bank's patch of its Id. */
static const struct {
    int32_t numentries;
    SampleEntry entries[8];
} sSamples = {8, {E(0), E(1), E(2), E(3), E(4), E(5), E(6), E(7)}};

#include "samplemodule.h"

SAMPLE_MODULE(FX_Weather, 3)
