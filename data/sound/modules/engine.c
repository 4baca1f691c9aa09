/* The engine bank's module (system Engine): the car's engine loop (CAR),
 * pitched by rpm and the pitch offset, its level from the attenuation and
 * its brightness from the torque: patch 0 the engine's note, patch 1 its
 * harsher layer under load. A granular engine (sPU_or_EE 1) keeps only a
 * quiet exhaust layer under its voices. The transmission's whir (CAR_TRANNY)
 * is the gear-shift bank's, which is always in. */
#include "carvoice.h"

static const OnePatch sNote = PATCH(0), sLoad = PATCH(1);

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    CARStruct values;
    CreateState create;
    Voice voices[2];
    DestroyState destroy;
} EngineNodes;

EngineNodes CAR_template = {HEAD(26), {0}, {1}, {VOICE(sNote), VOICE(sLoad)}, {0, 0, 0, 0}};

void CAR_update(EngineNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const CARStruct *v = &n->values;
    const int on = !n->destroy.triggered;
    /* The note is recorded at 2500 rpm; the offset bends it by up to a half. */
    const int32_t rpm = Clamp(v->rPM, 0, 10000);
    const int32_t offset = Clamp(v->cOMMON_PARAMETERS_PITCH_OFFSET, -16383, 16383);
    const int32_t base = rpm * 4096 / 2500;
    const int32_t pitch = base + ((base * (offset >> 4)) >> 11);
    int32_t level = Clamp(32767 + Clamp(v->vOL_ENG, -32767, 0), 0, 32767);
    if (v->sPU_or_EE == 1)
        level >>= 3;
    const int32_t torque = Clamp(v->tORQUE, 0, 1024);
    Sound(&n->voices[0], on && level > 0, level - SCALE(level, torque * 12), pitch);
    Sound(&n->voices[1], on && level > 0 && torque > 0, SCALE(level, torque * 24), pitch);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo CAR_info DARU_INFO = {
    1,
    32,
    0,
    0,
    2,
    1,
    1,
    0,
    offsetof(EngineNodes, destroy),
    {offsetof(EngineNodes, voices[0]), offsetof(EngineNodes, voices[1])}};
