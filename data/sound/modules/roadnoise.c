/* The road-noise modules. */
#include "daru.h"

/* Ids 0-7 are the in-game bank's patches 0-7. */
#define E(p)                                                                                                 \
    { 0, 50, {0, 0}, p, 0 }
/* Indexed by Id, and numentries has to match the array. SAMPLE_TEMPLATE takes the table's address,
   so it must be defined before the modules below. */
static const struct {
    int32_t numentries;
    SampleEntry entries[8];
} sSamples = {8, {E(0), E(1), E(2), E(3), E(4), E(5), E(6), E(7)}};

#include "samplemodule.h"

SAMPLE_MODULE(FX_ROADNOISE, 1)
SAMPLE_MODULE(FX_ROADNOISE_TRANS, 2)

/* The player car's roll, transitions, rumble strips and stones, one side
 * each (SoundModuleClasses.h comes with carvoice.h). */
#include "carvoice.h"

static const OnePatch sRollPaved = PATCH(16), sRollLoose = PATCH(17), sTransition = PATCH(18),
                      sRumble = PATCH(19), sRocks = PATCH(20), sWobble = PATCH(30);

/* Louder and higher with speed (hundredths of a mile per hour). */
static inline int32_t BySpeed(int32_t volume, int32_t speed, int32_t full) {
    /* `full` is in the same unit as speed, so a caller's 6000 means 60 mph. */
    return SCALE(volume, Over(speed, 100, full));
}

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_ROLLStruct values;
    CreateState create;
    Voice voices[3]; /* paved, loose, wobble */
    DestroyState destroy;
} RollNodes;

RollNodes FX_ROLL_template = {
    HEAD(18), {0}, {1}, {VOICE(sRollPaved), VOICE(sRollLoose), VOICE(sWobble)}, {0, 0, 0, 0}};

/* Each voice gets its own on/off condition on every update, so a change of surface switches one
   roll off and the other on in the same pass. */
void FX_ROLL_update(RollNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const FX_ROLLStruct *v = &n->values;
    const int on = !n->destroy.triggered && v->speed > 100;
    const int32_t volume = BySpeed(v->dry_Road, v->speed, 6000);
    /* 4096 leaves the pitch unchanged. At speed 6000 the factor is 4096 + 750 = 4846, so a
       pitch_RT of 4096 comes out as 4846, about 1.18 times as high. */
    const int32_t pitch = (v->pitch_RT * (4096 + v->speed / 8)) >> 12;
    /* Surfaces 1 and 2 are paved, 3 and up loose; 0 or below plays neither roll. */
    Sound(&n->voices[0], on && v->surface_ID > 0 && v->surface_ID < 3, volume, pitch);
    Sound(&n->voices[1], on && v->surface_ID >= 3, volume, pitch);
    Sound(&n->voices[2], on && v->wobble, BySpeed(v->dry_Wobble, v->speed, 3000), pitch);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

/* The fifth field matches the number of voice offsets at the end: 3 here, 1 in the single-voice
   modules. */
const DaruModuleInfo FX_ROLL_info DARU_INFO = {
    11,
    32,
    0,
    0,
    3,
    1,
    1,
    0,
    offsetof(RollNodes, destroy),
    {offsetof(RollNodes, voices[0]), offsetof(RollNodes, voices[1]), offsetof(RollNodes, voices[2])}};

/* A surface transition: one thump, then the instance goes. */
typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_ROLL_TRANSStruct values;
    CreateState create;
    int32_t playing;
    /* Starts at 0 in the template, so the first positive number counts as new. */
    int32_t last; /* the transition number last played */
    Voice voice;
    DestroyState destroy;
} TransNodes;

TransNodes FX_ROLL_TRANS_template = {HEAD(9), {0}, {1}, 0, 0, VOICE(sTransition), {0, 0, 0, 0}};

void FX_ROLL_TRANS_update(TransNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const FX_ROLL_TRANSStruct *v = &n->values;
    /* Each new transition number strikes again. */
    if (v->transition != n->last && v->transition > 0) {
        /* Remembered so that a number held over many updates strikes once. A return to 0 does not
           clear it: 3, 0, 3 gives one thump, 3, 4 gives two. */
        n->last = v->transition;
        n->playing = 1;
        /* Running the player once with playcontrol 0 puts a stop ahead of the Sound call below, so
           a thump still sounding starts over. */
        n->voice.player.playcontrol = 0;
        SNDAEMSI_updateplayer(&n->voice.player);
    }
    /* Keeping Sound's result leaves the voice off once the thump has ended, until a new number
       sets `playing` again. The end of the thump does not trigger destroy here. */
    n->playing = Sound(&n->voice, n->playing && !n->destroy.triggered, v->dry_Trans,
                       (v->pitch_Trans * (4096 + v->speed / 8)) >> 12);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_ROLL_TRANS_info DARU_INFO = {
    12, 32, 0, 0, 1, 1, 1, 0, offsetof(TransNodes, destroy), {offsetof(TransNodes, voice)}};

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_RUMBLEStruct values;
    CreateState create;
    Voice voice;
    DestroyState destroy;
} RumbleNodes;

RumbleNodes FX_RUMBLE_template = {HEAD(9), {0}, {1}, VOICE(sRumble), {0, 0, 0, 0}};

void FX_RUMBLE_update(RumbleNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const FX_RUMBLEStruct *v = &n->values;
    /* Needs more than 5 mph. The pitch climbs twice as steeply as the roll's: at speed 4000 the
       factor is 4096 + 1000 = 5096. */
    Sound(&n->voice, !n->destroy.triggered && v->rumbleStrip > 0 && v->speed > 500,
          BySpeed(v->dry_Rumble, v->speed, 4000), (v->pitch_Rumble * (4096 + v->speed / 4)) >> 12);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_RUMBLE_info DARU_INFO = {
    13, 32, 0, 0, 1, 1, 1, 0, offsetof(RumbleNodes, destroy), {offsetof(RumbleNodes, voice)}};

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_BODYStruct values;
    CreateState create;
    Voice voice;
    DestroyState destroy;
} BodyNodes;

BodyNodes FX_BODY_template = {HEAD(12), {0}, {1}, VOICE(sRocks), {0, 0, 0, 0}};

/* Uses the same surface limit as FX_ROLL's loose voice but a higher starting speed, 500 against
   100. Speed shapes only the volume; pitch_Rocks is passed as it stands. */
void FX_BODY_update(BodyNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const FX_BODYStruct *v = &n->values;
    /* Loose ground only: grass and what lies beyond it. */
    Sound(&n->voice, !n->destroy.triggered && v->surface_ID >= 3 && v->speed > 500,
          BySpeed(v->dry_Rocks, v->speed, 5000), v->pitch_Rocks);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_BODY_info DARU_INFO = {
    14, 32, 0, 0, 1, 1, 1, 0, offsetof(BodyNodes, destroy), {offsetof(BodyNodes, voice)}};
