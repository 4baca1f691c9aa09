/* The sweetener bank's modules (system Engine): the clutch and throttle
 * sweeteners (CAR_SWTN, one-shots: 1 engage, 0 release, pitched by the
 * engine's rpm) and the spark chatter (CAR_Sputter: crackles struck while
 * `sputter`, the more often the stronger its intensity) and the gear whine
 * (CAR_WHINE, pitched by rpm). Patches of the bank's own samples: 0 engage,
 * 1 release, 2 a crackle, 3 the whine. */
#include "carvoice.h"

static const OnePatch sEngage = PATCH(0), sRelease = PATCH(1), sCrackle = PATCH(2), sWhine = PATCH(3);

static inline int32_t ByRpm(int32_t rpm) {
    return 2048 + Clamp(rpm, 0, 10000) * 4096 / 8000;
}

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    CAR_SWTNStruct values;
    CreateState create;
    int32_t playing;
    Voice voices[2];
    DestroyState destroy;
} SweetNodes;

SweetNodes CAR_SWTN_template = {HEAD(7), {0}, {1}, 0, {VOICE(sRelease), VOICE(sEngage)}, {0, 0, 0, 0}};

void CAR_SWTN_update(SweetNodes *n) {
    Released(&n->destructor, &n->destroy);
    if (SNDAEMSI_updatecreate(&n->create))
        n->playing = 1;
    const CAR_SWTNStruct *v = &n->values;
    const int id = v->id != 0;
    n->playing = Sound(&n->voices[id], n->playing && !n->destroy.triggered, v->vOL, ByRpm(v->rPM));
    if (!n->playing)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo CAR_SWTN_info DARU_INFO = {
    1,
    32,
    0,
    0,
    2,
    1,
    1,
    0,
    offsetof(SweetNodes, destroy),
    {offsetof(SweetNodes, voices[0]), offsetof(SweetNodes, voices[1])}};

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    CAR_SputterStruct values;
    CreateState create;
    int32_t wait; /* updates to the next crackle */
    int32_t count;
    Voice voice;
    DestroyState destroy;
} SputterNodes;

SputterNodes CAR_Sputter_template = {HEAD(13), {0}, {1}, 0, 0, VOICE(sCrackle), {0, 0, 0, 0}};

void CAR_Sputter_update(SputterNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const CAR_SputterStruct *v = &n->values;
    int strike = 0;
    if (v->sputter && !n->destroy.triggered) {
        if (n->wait <= 0) {
            strike = 1;
            /* From every 12th update at no intensity to every 3rd at full,
             * never quite even. */
            n->count += 1;
            n->wait = 12 - Clamp(v->intensity, 0, 32767) * 9 / 32767 + (n->count & 1);
        }
        n->wait -= 1;
    } else {
        n->wait = 0;
    }
    if (strike) {
        n->voice.player.playcontrol = 0;
        SNDAEMSI_updateplayer(&n->voice.player);
    }
    Sound(&n->voice, strike || (v->sputter && n->voice.player.playcontrol), v->dry_Sput,
          (v->pitch * (3584 + (n->count & 3) * 256)) >> 12);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo CAR_Sputter_info DARU_INFO = {
    2, 32, 0, 0, 1, 1, 1, 0, offsetof(SputterNodes, destroy), {offsetof(SputterNodes, voice)}};

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    CAR_WHINEStruct values;
    CreateState create;
    Voice voice;
    DestroyState destroy;
} WhineNodes;

WhineNodes CAR_WHINE_template = {HEAD(9), {0}, {1}, VOICE(sWhine), {0, 0, 0, 0}};

void CAR_WHINE_update(WhineNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const CAR_WHINEStruct *v = &n->values;
    Sound(&n->voice, !n->destroy.triggered && v->vOL > 0, v->vOL,
          1024 + Clamp(v->rPM, 0, 10000) * 4096 / 6000);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo CAR_WHINE_info DARU_INFO = {
    3, 32, 0, 0, 1, 1, 1, 0, offsetof(WhineNodes, destroy), {offsetof(WhineNodes, voice)}};
