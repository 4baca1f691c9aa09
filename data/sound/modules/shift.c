/* The gear-shift bank's modules (system Engine): the shift clunk and the
 * brake mash (FX_SHIFTING_01, one-shots by id: 0 down, 1 up, 2 the brake)
 * and the transmission whir (CAR_TRANNY, pitched by road speed). Patches of
 * the bank's own samples: 0 the clunk, 1 the brake mash, 3 the whir. (The
 * gear whine lives in the sweetener bank: both here would not fit the
 * player's gear slot.) */
#include "carvoice.h"

static const OnePatch sClunk = PATCH(0), sMash = PATCH(1), sWhir = PATCH(3);

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_SHIFTING_01Struct values;
    CreateState create;
    int32_t playing;
    Voice voices[2];
    DestroyState destroy;
} ShiftNodes;

ShiftNodes FX_SHIFTING_01_template = {HEAD(6), {0}, {1}, 0, {VOICE(sClunk), VOICE(sMash)}, {0, 0, 0, 0}};

void FX_SHIFTING_01_update(ShiftNodes *n) {
    Released(&n->destructor, &n->destroy);
    if (SNDAEMSI_updatecreate(&n->create))
        n->playing = 1;
    const FX_SHIFTING_01Struct *v = &n->values;
    const int mash = v->id == 2;
    /* A downshift's clunk is lower. */
    const int32_t pitch = (v->pitch * (v->id == 0 ? 3480 : 4096)) >> 12;
    n->playing = Sound(&n->voices[mash], n->playing && !n->destroy.triggered, v->volume, pitch);
    if (!n->playing)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_SHIFTING_01_info DARU_INFO = {
    1,
    32,
    0,
    0,
    2,
    1,
    1,
    0,
    offsetof(ShiftNodes, destroy),
    {offsetof(ShiftNodes, voices[0]), offsetof(ShiftNodes, voices[1])}};

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    CAR_TRANNYStruct values;
    CreateState create;
    Voice voice;
    DestroyState destroy;
} TrannyNodes;

TrannyNodes CAR_TRANNY_template = {HEAD(9), {0}, {1}, VOICE(sWhir), {0, 0, 0, 0}};

void CAR_TRANNY_update(TrannyNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const CAR_TRANNYStruct *v = &n->values;
    Sound(&n->voice, !n->destroy.triggered && v->magnitude > 30,
          SCALE(v->vOL, Over(v->magnitude, 30, 900)), 1024 + Clamp(v->magnitude, 0, 10000) * 3072 / 900);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo CAR_TRANNY_info DARU_INFO = {
    2, 32, 0, 0, 1, 1, 1, 0, offsetof(TrannyNodes, destroy), {offsetof(TrannyNodes, voice)}};
